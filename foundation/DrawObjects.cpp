/*
 * Stores the records that describe pens, brushes, fonts, bitmaps and palettes, with no system
 * handle behind them. A Create call checks its pointer, copies the record into the object and sets
 * m_bCreated, which CopyFrom then carries over to the target. The bitmap is the one kind here that
 * allocates memory; its Create, Delete and destructor must agree on who owns the bits. The
 * functions at the end supply one shared default object of each kind.
 */
#include "DrawObjects.h"

#include <cstdlib>
#include <cstring>

// ---- CGdiObject --------------------------------------------------------------------

int CGdiObject::GetObject(int, void *) { return 0; }
BOOL CGdiObject::DeleteObject() { return 0; }

// A null pOut asks for the record's full size; otherwise the result is the number of bytes
// written. For a 16-byte record, nCount 10 copies 10 bytes, 40 copies 16, and zero or a negative
// count copies none.
int CGdiObject::CopyOut(int nCount, void *pOut, const void *pRecord, size_t nSize) {
  if (!pOut) return int(nSize);
  size_t n = nCount <= 0 ? 0 : (size_t(nCount) < nSize ? size_t(nCount) : nSize);
  std::memcpy(pOut, pRecord, n);
  return int(n);
}

// ---- CBitmap -----------------------------------------------------------------------

CBitmap::~CBitmap() { std::free(m_bitmap.bmBits); }

// Takes a private copy of the pixel bits. A null record, a negative row width or a failed
// allocation returns 0 before anything is changed, so the bitmap held until then survives.
BOOL CBitmap::CreateBitmapIndirect(const BITMAP *pBitmap) {
  if (!pBitmap || pBitmap->bmWidthBytes < 0) return 0;
  // A negative height counts by its magnitude: height -10 with 4 bytes a row needs 40 bytes. It is
  // widened before negation because the most negative 32-bit value has no positive counterpart.
  size_t rows = size_t(pBitmap->bmHeight < 0 ? -int64_t(pBitmap->bmHeight) : pBitmap->bmHeight);
  size_t bytes = rows * size_t(pBitmap->bmWidthBytes);
  // malloc(0) may return null, which would look like a failure, so an empty bitmap still asks for
  // one byte.
  void *bits = std::malloc(bytes ? bytes : 1);
  if (!bits) return 0;
  if (pBitmap->bmBits) std::memcpy(bits, pBitmap->bmBits, bytes);
  else std::memset(bits, 0, bytes);
  // The old bits are freed only after the copy: a record obtained from this bitmap's GetBitmap
  // still points at them.
  DeleteObject();
  m_bitmap = *pBitmap;
  // Replaces the caller's pointer just copied in with the header. DeleteObject and the destructor
  // free this field, so it must hold the block allocated here.
  m_bitmap.bmBits = bits;
  m_bCreated = TRUE;
  return 1;
}

// The record handed out points at the bits this bitmap still owns: the caller must not free them,
// and they are gone after DeleteObject or a new Create.
BOOL CBitmap::GetBitmap(BITMAP *pBitmap) const {
  if (!m_bCreated || !pBitmap) return 0;
  *pBitmap = m_bitmap;
  return 1;
}

int CBitmap::GetObject(int nCount, void *pOut) { return CopyOutIfCreated(nCount, pOut, m_bitmap); }

// Clearing the record also nulls the bits pointer, so a second call or the destructor frees
// nothing twice.
BOOL CBitmap::DeleteObject() {
  std::free(m_bitmap.bmBits);
  m_bitmap = BITMAP{};
  m_bCreated = FALSE;
  return 1;
}

void CBitmap::CopyFrom(const CBitmap &src) {
  if (src.m_bCreated) CreateBitmapIndirect(&src.m_bitmap);
  else DeleteObject();
}

// ---- CFont -------------------------------------------------------------------------

BOOL CFont::CreateFontIndirect(const LOGFONTA *pLogFont) {
  if (!pLogFont) return 0;
  m_logFont = *pLogFont;
  m_bCreated = TRUE;
  return 1;
}

// The first division drops the last digit before scaling: 120 and 125 both become 12, then 1200 /
// 72 gives 16. A negative height keeps its sign, so -120 gives -16.
BOOL CFont::CreatePointFontIndirect(const LOGFONTA *pLogFont) {
  if (!pLogFont) return 0;
  LOGFONTA font = *pLogFont;
  // Wide arithmetic: heights from a report can be any 32-bit value, and the
  // product would overflow where the result itself always fits.
  font.lfHeight = LONG(int64_t(font.lfHeight / 10) * 100 / 72);
  CreateFontIndirect(&font);
  m_bPointFont = TRUE;
  return 1;
}

int CFont::GetLogFont(LOGFONTA *pLogFont) const { return GetRecordIfCreated(pLogFont, m_logFont); }

int CFont::GetObject(int nCount, void *pOut) { return CopyOutIfCreated(nCount, pOut, m_logFont); }

BOOL CFont::DeleteObject() { return ClearRecord(m_logFont); }

// The stored height is already converted, so the copy uses CreateFontIndirect; the point version
// would scale it a second time. The flag is therefore copied separately.
void CFont::CopyFrom(const CFont &src) {
  if (src.m_bCreated) CreateFontIndirect(&src.m_logFont);
  else DeleteObject();
  m_bPointFont = src.m_bPointFont;
}

// ---- CBrush ------------------------------------------------------------------------

BOOL CBrush::CreateSolidBrush(COLORREF color) {
  LOGBRUSH brush{BS_SOLID, color, 0};
  return CreateBrushIndirect(&brush);
}

BOOL CBrush::CreateBrushIndirect(const LOGBRUSH *pLogBrush) {
  if (!pLogBrush) return 0;
  m_logBrush = *pLogBrush;
  // For a pattern brush lbHatch carries the address of a BITMAP header. The header alone is
  // copied, so its bmBits still refers to the source bitmap's bits.
  if (m_logBrush.lbStyle == BS_PATTERN) {
    const BITMAP *header = reinterpret_cast<const BITMAP *>(pLogBrush->lbHatch);
    m_pattern = header ? *header : BITMAP{};
    // The hatch follows the brush's own copy, not the caller's record.
    m_logBrush.lbHatch = reinterpret_cast<uintptr_t>(&m_pattern);
  }
  m_bCreated = TRUE;
  return 1;
}

// The address of the local header is valid only during this call, which suffices because
// CreateBrushIndirect copies it. A null or uncreated bitmap leaves the header zeroed, and the
// brush is created all the same.
BOOL CBrush::CreatePatternBrush(const CBitmap *pBitmap) {
  BITMAP header{};
  if (pBitmap) pBitmap->GetBitmap(&header);
  LOGBRUSH brush{BS_PATTERN, 0, reinterpret_cast<uintptr_t>(&header)};
  return CreateBrushIndirect(&brush);
}

int CBrush::GetLogBrush(LOGBRUSH *pLogBrush) const { return GetRecordIfCreated(pLogBrush, m_logBrush); }

int CBrush::GetObject(int nCount, void *pOut) { return CopyOutIfCreated(nCount, pOut, m_logBrush); }

BOOL CBrush::DeleteObject() { return ClearRecord(m_logBrush); }

// Rebuilds the brush through CreateBrushIndirect so that lbHatch ends up pointing at this brush's
// own pattern. Copying the field as it stands would tie it to the lifetime of src.
void CBrush::CopyFrom(const CBrush &src) {
  if (!src.m_bCreated) {
    DeleteObject();
    return;
  }
  LOGBRUSH brush = src.m_logBrush;
  if (brush.lbStyle == BS_PATTERN) brush.lbHatch = reinterpret_cast<uintptr_t>(&src.m_pattern);
  CreateBrushIndirect(&brush);
}

// ---- CPalette ----------------------------------------------------------------------

BOOL CPalette::CreatePalette(const LOGPALETTE *pLogPalette) {
  if (!pLogPalette) return 0;
  m_nVersion = pLogPalette->palVersion;
  // The clamped count also bounds the copy below, so the caller's array must hold at least that
  // many entries.
  m_nEntries = pLogPalette->palNumEntries > kMaxPaletteEntries ? WORD(kMaxPaletteEntries)
                                                                : pLogPalette->palNumEntries;
  std::memcpy(m_entries, pLogPalette->palPalEntry, m_nEntries * sizeof(PALETTEENTRY));
  m_bCreated = TRUE;
  return 1;
}

// Cuts a range to the entries in use: with 16 entries, start 10 and count 10 give 6, and start 16
// gives 0. The first test keeps the unsigned subtraction from wrapping, and comparing with the
// remainder avoids a start + count sum that could overflow.
UINT CPalette::ClipRange(UINT nStart, UINT nCount) const {
  if (nStart >= m_nEntries) return 0;
  return nCount > m_nEntries - nStart ? m_nEntries - nStart : nCount;
}

UINT CPalette::GetPaletteEntries(UINT nStart, UINT nCount, PALETTEENTRY *pEntries) const {
  if (!m_bCreated) return 0;
  if (!pEntries) return m_nEntries;
  UINT n = ClipRange(nStart, nCount);
  std::memcpy(pEntries, m_entries + nStart, n * sizeof(PALETTEENTRY));
  return n;
}

// Overwrites existing entries but cannot enlarge the palette. As in GetPaletteEntries, a null
// array asks for the number of entries, whatever the range.
UINT CPalette::SetPaletteEntries(UINT nStart, UINT nCount, const PALETTEENTRY *pEntries) {
  if (!m_bCreated) return 0;
  if (!pEntries) return m_nEntries;
  UINT n = ClipRange(nStart, nCount);
  std::memcpy(m_entries + nStart, pEntries, n * sizeof(PALETTEENTRY));
  return n;
}

// The record is the entry count alone, not the colours, and it is given without testing
// m_bCreated.
int CPalette::GetObject(int nCount, void *pOut) { return CopyOut(nCount, pOut, &m_nEntries, sizeof m_nEntries); }

BOOL CPalette::DeleteObject() { return 0; }

// Copies the created flag directly, since DeleteObject clears nothing for a palette: an uncreated
// source makes this one uncreated too.
void CPalette::CopyFrom(const CPalette &src) {
  m_nVersion = src.m_nVersion;
  m_nEntries = src.m_nEntries;
  std::memcpy(m_entries, src.m_entries, sizeof m_entries);
  m_dwExtra = src.m_dwExtra;
  m_bCreated = src.m_bCreated;
}

// ---- CPen --------------------------------------------------------------------------

BOOL CPen::CreatePen(int nStyle, int nWidth, COLORREF color) {
  LOGPEN pen{UINT(nStyle), nWidth, 0, color};
  return CreatePenIndirect(&pen);
}

// The second width field is set to 0 whatever the caller's record holds.
BOOL CPen::CreatePenIndirect(const LOGPEN *pLogPen) {
  if (!pLogPen) return 0;
  m_logPen = LOGPEN{pLogPen->lopnStyle, pLogPen->lopnWidthX, 0, pLogPen->lopnColor};
  m_bCreated = TRUE;
  return 1;
}

// A null pointer is accepted here, so the call can serve as a plain test of whether the pen was
// created.
BOOL CPen::GetLogPen(LOGPEN *pLogPen) const {
  if (!m_bCreated) return 0;
  if (pLogPen) *pLogPen = m_logPen;
  return 1;
}

int CPen::GetObject(int nCount, void *pOut) { return CopyOutIfCreated(nCount, pOut, m_logPen); }

BOOL CPen::DeleteObject() { return ClearRecord(m_logPen); }

void CPen::CopyFrom(const CPen &src) {
  if (src.m_bCreated) CreatePenIndirect(&src.m_logPen);
  else DeleteObject();
}

// ---- stock objects -----------------------------------------------------------------

CPen *GetStockPen() {
  static CPen pen;
  return &pen;
}
CFont *GetStockFont() {
  static CFont font;
  return &font;
}
CBrush *GetStockBrush() {
  static CBrush brush;
  return &brush;
}
CBitmap *GetStockBitmap() {
  static CBitmap bitmap;
  return &bitmap;
}
CPalette *GetStockPalette() {
  static CPalette palette;
  return &palette;
}
