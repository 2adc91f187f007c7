/*
 * Turns the entries of a format into device context settings. Construction first records the
 * context's pen, font, brush, colours and background mode, then takes a format by pointer or by
 * id. The bold, summary and pattern members are read by ApplyFont and ApplyPattern, so they are
 * set before those calls, and ApplyException comes earlier still because it may replace the
 * format. Restore, which the destructor runs, puts the recorded settings back.
 */
#include "FormatPainter.h"

#include "Exceptions.h"
#include "FormatList.h"
#include "MainApp.h"
#include "MainDoc.h"

namespace {
constexpr int kTransparent = 1;
constexpr int kBoldWeight = 700;
constexpr int kLastPattern = 19;
}  // namespace

CFormatPainter::CFormatPainter(CMainDoc *pDoc, CDC *pDC, CFormatAtomCollection *pFormat) : m_pDC(pDC) {
  Save(pDoc);
  m_pFormat = pFormat;
}

CFormatPainter::CFormatPainter(CMainDoc *pDoc, CDC *pDC, DWORD nFormatId) : m_pDC(pDC) {
  // Has to come first: SetFormatId looks the id up in the format list that Save fetches.
  Save(pDoc);
  SetFormatId(nFormatId);
}

CFormatPainter::~CFormatPainter() { Restore(); }

void CFormatPainter::Save(CMainDoc *pDoc) {
  // Without a document there is no list, and the lookups below then answer null or 0.
  m_pFormatList = pDoc ? pDoc->GetFormatList() : nullptr;
  if (!m_pDC) return;
  const CDCSettings &settings = m_pDC->GetSettings();
  m_pSavedPen = settings.pPen;
  m_pSavedFont = settings.pFont;
  m_pSavedBrush = settings.pBrush;
  m_crSavedText = settings.crText;
  m_crSavedBackground = settings.crBk;
  m_nSavedBkMode = settings.nBkMode;
}

BOOL CFormatPainter::SetFormat(CFormatAtomCollection *pFormat) {
  m_pFormat = pFormat;
  m_nAtomSet = kOwnAtoms;
  return m_pFormat != nullptr;
}

BOOL CFormatPainter::SetFormatId(DWORD nFormatId) {
  m_pFormat = m_pFormatList ? m_pFormatList->GetFormat(nFormatId) : nullptr;
  m_nAtomSet = kSecondAtoms;
  return m_pFormat != nullptr;
}

CFontAtom *CFormatPainter::GetFontAtom() const {
  if (!m_pFormatList || !m_pFormat) return nullptr;
  if (m_bRowSummary || m_bColumnSummary) {
    // The row summary wins when both flags are set. If its font is null, the default format's font
    // follows, not the column summary's.
    CFontAtom *pSummary = m_bRowSummary ? m_pRowSummaryFont : m_pColumnSummaryFont;
    if (pSummary) return pSummary;
    const CFormatPalette *pDefault = m_pFormatList->GetDefaultFormat();
    return pDefault ? m_pFormatList->GetFontAtom(pDefault->GetEntryId(ENTRY_FONT)) : nullptr;
  }
  return m_pFormatList->GetFontAtom(m_pFormat->GetEntryId(m_nAtomSet == kSecondAtoms ? ENTRY_FONT2 : ENTRY_FONT));
}

void CFormatPainter::ApplyFont() {
  if (!m_pDC || !m_pFormatList || !m_pFormat) return;
  m_font.DeleteObject();
  m_pen.DeleteObject();
  const CFontAtom *pAtom = GetFontAtom();
  if (!pAtom) return;
  LOGFONTA logFont{};
  const COLORREF color = pAtom->GetLogFont(&logFont);
  if (m_bBold) logFont.lfWeight = kBoldWeight;
  m_font.CreateFontIndirect(&logFont);
  m_pDC->SelectObject(&m_font);
  m_pDC->SetBkMode(kTransparent);
  m_pen.CreatePen(0, 0, color);
  m_pDC->SelectObject(&m_pen);
  // ApplyPattern sets the text colour to the pattern's foreground, so ApplyFont has to run after
  // it or the text would take that colour.
  m_pDC->SetTextColor(color);
}

BOOL CFormatPainter::ApplyPattern() {
  if (!m_pDC) return 0;
  CBrush *pBrush = nullptr;
  if (m_nPatternOverride) {
    // An override needs no format and leaves the context's colours alone.
    if (m_nPatternOverride < 1 || m_nPatternOverride > kLastPattern) return 0;
    pBrush = GetMainApp().GetPatternBrush(m_nPatternOverride);
  } else {
    if (!m_pFormatList || !m_pFormat) return 0;
    const int entry = m_nAtomSet == kSecondAtoms ? ENTRY_PATTERN2 : ENTRY_PATTERN;
    const CPatternAtom *pAtom = m_pFormatList->GetPatternAtom(m_pFormat->GetEntryId(entry));
    if (!pAtom || pAtom->GetStyle() <= 0 || pAtom->GetStyle() >= 20) return 0;
    // Windows paints a monochrome pattern brush in the context's text and background colours, so
    // both are set before the fill.
    m_pDC->SetBkColor(pAtom->GetBackground());
    m_pDC->SetTextColor(pAtom->GetForeground());
    pBrush = m_pDC->IsPrinting() ? pAtom->GetBrush2() : pAtom->GetBrush();
  }
  if (!pBrush) return 0;
  m_pDC->SelectObject(pBrush);
  return 1;
}

COLORREF CFormatPainter::GetTextColor() const {
  const CFontAtom *pAtom = GetFontAtom();
  return pAtom ? pAtom->GetColor() : 0;
}

int CFormatPainter::GetAlignment(int nKind) const {
  if (!m_pFormatList || !m_pFormat) return 0;
  const CAlignAtom *pAtom = m_pFormatList->GetAlignAtom(m_pFormat->GetEntryId(ENTRY_ALIGN));
  if (!pAtom) return 0;
  switch (nKind) {
  case 0:
    return pAtom->GetRow();
  case 1:
    return pAtom->GetColumn();
  case 2:
    return pAtom->GetValue();
  default:
    return 0;
  }
}

void CFormatPainter::ApplyException(int nAxis, int nIndex, int nLevel) {
  if (nLevel != 0 || !m_pFormatList || (nAxis != 0 && nAxis != 1) || nIndex < 0) return;
  const CFormat *pFormat = dynamic_cast<const CFormat *>(m_pFormat);
  // The format names an exception for the list's measure, the name leads to a definition, and the
  // definition's match gives the name of a palette. Any missing link leaves the format as it is.
  const CZRExceptUsed *pUsed = pFormat ? pFormat->FindExceptUsed(DWORD(m_pFormatList->GetMeasureId())) : nullptr;
  CZRException *pDefinition = pUsed ? m_pFormatList->FindException(pUsed->m_strName) : nullptr;
  if (!pDefinition || !pDefinition->IsDrivenFromOtherAxis(nAxis)) return;
  CString style;
  // A label has no cell value, so 0.0 is passed, and only its own axis carries an index: column
  // member 7 is asked for as row 0, column 7.
  if (!pDefinition->MatchValue(0.0, style, nAxis == 0 ? nIndex : 0, nAxis == 1 ? nIndex : 0, 1)) return;
  const CFormatPalette *pPalette = m_pFormatList->FindPalette(style);
  if (!pPalette) return;
  CFormat *pMerged = m_pFormatList->MakeTemporaryFormat(m_pFormat->GetAtoms(), &pPalette->GetAtoms());
  if (!pMerged) return;
  pMerged->AddRef();
  // On a second call m_pFormat is still the earlier temporary and the merge has just read its
  // atoms, so it can be released only now.
  if (m_pTemporary) m_pTemporary->Release();
  m_pTemporary = pMerged;
  m_pFormat = pMerged;
}

BOOL CFormatPainter::HasFontBit(WORD bit) const {
  return m_pFormat && !m_pFormat->IsAdopted() && (m_pFormat->GetPresence() & bit);
}

BOOL CFormatPainter::HasLabelPresence() const { return HasFontBit(PRESENT_FONT2); }
BOOL CFormatPainter::HasCellFontPresence() const { return HasFontBit(PRESENT_FONT); }

void CFormatPainter::Restore() {
  // An explicit call followed by the destructor must not release the temporary or reset the
  // context twice.
  if (m_bRestored) return;
  m_bRestored = true;
  if (m_pDC) {
    // The old objects go back before the members m_pen and m_font are destroyed, because GDI
    // objects should not be deleted while selected.
    m_pDC->SelectObject(m_pSavedPen);
    m_pDC->SelectObject(m_pSavedFont);
    m_pDC->SelectObject(m_pSavedBrush);
    m_pDC->SetTextColor(m_crSavedText);
    m_pDC->SetBkColor(m_crSavedBackground);
    m_pDC->SetBkMode(m_nSavedBkMode);
  }
  if (m_pTemporary) {
    // The pointer would dangle after the release below.
    if (m_pFormat == m_pTemporary) m_pFormat = nullptr;
    m_pTemporary->Release();
    m_pTemporary = nullptr;
  }
}
