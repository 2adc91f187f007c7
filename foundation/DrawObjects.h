// Drawing objects without a window system: fonts, pens, brushes, bitmaps
// and palettes keep their logical description so that layout code can
// create, select and query them; nothing is ever drawn.
//
// Records that hold pointers (BITMAP, LOGBRUSH) take their natural 64-bit
// layout; GetObject answers the size of the record it copies.
#pragma once

#include <cstddef>

#include "ObjectRoot.h"
#include "wintypes.h"

#pragma pack(push, 1)
struct LOGFONTA {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  char lfFaceName[32];
};
static_assert(sizeof(LOGFONTA) == 60);

struct PALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
};
static_assert(sizeof(PALETTEENTRY) == 4);

struct LOGPEN {
  UINT lopnStyle;
  LONG lopnWidthX;  // the width point: x carries the width, y is unused
  LONG lopnWidthY;
  COLORREF lopnColor;
};
static_assert(sizeof(LOGPEN) == 16);

struct TEXTMETRICA {
  LONG tmHeight, tmAscent, tmDescent, tmInternalLeading, tmExternalLeading, tmAveCharWidth, tmMaxCharWidth,
      tmWeight, tmOverhang, tmDigitizedAspectX, tmDigitizedAspectY;
  BYTE tmFirstChar, tmLastChar, tmDefaultChar, tmBreakChar;
  BYTE tmItalic, tmUnderlined, tmStruckOut, tmPitchAndFamily, tmCharSet;
  BYTE tmPadding[3];
};
static_assert(sizeof(TEXTMETRICA) == 56);
#pragma pack(pop)

struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  void *bmBits;
};

struct LOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  uintptr_t lbHatch;  // a BITMAP pointer for pattern brushes
};

// The logical palette a palette is created from: entry count entries follow.
struct LOGPALETTE {
  WORD palVersion;
  WORD palNumEntries;
  PALETTEENTRY palPalEntry[1];
};

constexpr UINT BS_SOLID = 0;
constexpr UINT BS_PATTERN = 3;
constexpr int kMaxPaletteEntries = 256;

class CGdiObject : public CObject {
public:
  // Copies the object's logical data; the number of bytes written.
  virtual int GetObject(int nCount, void *pOut);
  virtual BOOL DeleteObject();
  ~CGdiObject() override = default;

  DWORD GetSafeHandle() const { return m_hObject; }
  // 0 for a null object.
  static DWORD GetSafeHandle(const CGdiObject *pObject) { return pObject ? pObject->m_hObject : 0; }
  BOOL IsCreated() const { return m_bCreated; }

protected:
  // Copies min(count, record size) bytes; the record size with no output.
  static int CopyOut(int nCount, void *pOut, const void *pRecord, size_t nSize);
  // The same for a created object; 0 while it is not created.
  template <class R> int CopyOutIfCreated(int nCount, void *pOut, const R &record) const {
    return m_bCreated ? CopyOut(nCount, pOut, &record, sizeof record) : 0;
  }
  // Copies the record out when created (and asked); its size, 0 when not created.
  template <class R> int GetRecordIfCreated(R *pOut, const R &record) const {
    if (!m_bCreated) return 0;
    if (pOut) *pOut = record;
    return int(sizeof(R));
  }
  // Forgets the logical data; 1.
  template <class R> BOOL ClearRecord(R &record) {
    record = R{};
    m_bCreated = FALSE;
    return 1;
  }

  DWORD m_hObject = 0;  // always 0: nothing reaches a window system
  BOOL m_bCreated = FALSE;
};

class CBitmap : public CGdiObject {
public:
  CBitmap() = default;
  CBitmap(const CBitmap &) = delete;
  CBitmap &operator=(const CBitmap &) = delete;
  ~CBitmap() override;

  // Copies the header and height x bytes-per-row bytes of bits (zeros for
  // a header without bits). 0 for a null or impossible header.
  BOOL CreateBitmapIndirect(const BITMAP *pBitmap);
  // 0 when not created or without output; the bits pointer is the copy's.
  BOOL GetBitmap(BITMAP *pBitmap) const;
  int GetObject(int nCount, void *pOut) override;
  BOOL DeleteObject() override;
  void CopyFrom(const CBitmap &src);

private:
  BITMAP m_bitmap{};
};

class CFont : public CGdiObject {
public:
  CFont() = default;
  CFont(const CFont &) = delete;
  CFont &operator=(const CFont &) = delete;

  BOOL CreateFontIndirect(const LOGFONTA *pLogFont);
  // The height is in tenths of a point: stored as (h / 10) * 100 / 72.
  BOOL CreatePointFontIndirect(const LOGFONTA *pLogFont);
  // 0 when not created, 60 with no output, else copies and answers 60.
  int GetLogFont(LOGFONTA *pLogFont) const;
  int GetObject(int nCount, void *pOut) override;
  BOOL DeleteObject() override;
  BOOL IsPointFont() const { return m_bPointFont; }
  const LOGFONTA &GetLogFontRef() const { return m_logFont; }
  void CopyFrom(const CFont &src);

private:
  LOGFONTA m_logFont{};
  BOOL m_bPointFont = FALSE;
};

class CBrush : public CGdiObject {
public:
  CBrush() = default;
  CBrush(const CBrush &) = delete;
  CBrush &operator=(const CBrush &) = delete;

  BOOL CreateSolidBrush(COLORREF color);
  // A pattern brush's hatch points to a bitmap header, which is copied.
  BOOL CreateBrushIndirect(const LOGBRUSH *pLogBrush);
  BOOL CreatePatternBrush(const CBitmap *pBitmap);
  int GetLogBrush(LOGBRUSH *pLogBrush) const;
  int GetObject(int nCount, void *pOut) override;
  BOOL DeleteObject() override;
  void CopyFrom(const CBrush &src);

private:
  LOGBRUSH m_logBrush{};
  BITMAP m_pattern{};  // the pattern brush's copy of its bitmap header
};

class CPalette : public CGdiObject {
public:
  CPalette() = default;
  CPalette(const CPalette &) = delete;
  CPalette &operator=(const CPalette &) = delete;

  BOOL CreatePalette(const LOGPALETTE *pLogPalette);
  // 0 when not created; the entry count with no buffer; 0 for a start at
  // or past the end; otherwise the entries from the start (count cut to
  // the palette) and their number.
  UINT GetPaletteEntries(UINT nStart, UINT nCount, PALETTEENTRY *pEntries) const;
  UINT SetPaletteEntries(UINT nStart, UINT nCount, const PALETTEENTRY *pEntries);
  int GetObject(int nCount, void *pOut) override;
  BOOL DeleteObject() override;
  WORD GetEntryCount() const { return m_nEntries; }
  void CopyFrom(const CPalette &src);

  DWORD m_dwExtra = 0;

private:
  // The entries a request reaches, 0 when none.
  UINT ClipRange(UINT nStart, UINT nCount) const;

  WORD m_nVersion = 0;
  WORD m_nEntries = 0;
  PALETTEENTRY m_entries[kMaxPaletteEntries]{};
};

class CPen : public CGdiObject {
public:
  CPen() = default;
  CPen(int nStyle, int nWidth, COLORREF color) { CreatePen(nStyle, nWidth, color); }
  CPen(const CPen &) = delete;
  CPen &operator=(const CPen &) = delete;

  BOOL CreatePen(int nStyle, int nWidth, COLORREF color);
  BOOL CreatePenIndirect(const LOGPEN *pLogPen);
  // 1 when created (copies style, width and colour), 0 otherwise.
  BOOL GetLogPen(LOGPEN *pLogPen) const;
  int GetObject(int nCount, void *pOut) override;
  BOOL DeleteObject() override;
  void CopyFrom(const CPen &src);

private:
  LOGPEN m_logPen{};
};

// The stock objects: one of each kind for the process, never created.
CPen *GetStockPen();
CFont *GetStockFont();
CBrush *GetStockBrush();
CBitmap *GetStockBitmap();
CPalette *GetStockPalette();
