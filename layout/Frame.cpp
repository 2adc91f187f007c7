/*
 * Gives frames their rectangles per layout mode, their drawing and their XML form. BeginDraw saves
 * the device context and fills the background, EndDraw draws the border and restores the context,
 * so the two must be paired, with the content drawn between them. Writing leaves out flags and
 * colours that equal their defaults. Reading sets a missing flag to 1, while a missing rectangle
 * side or pattern value keeps what the frame already holds.
 */
#include "Frame.h"

#include <algorithm>
#include <cstring>

#include "MainView.h"
#include "PageLayout.h"
#include "XMLDocument.h"

namespace {

FrameAppServices g_services;

constexpr int kHollowBrush = 1;
constexpr int kTransparent = 1;
constexpr int kMapText = 1;

void ReadInt(const CXMLElement *pElement, const char *pszName, LONG &value) {
  // A missing attribute leaves the value alone, so the caller's present value serves as the
  // default.
  if (const CXMLAttribute *a = pElement->FindAttribute(pszName)) {
    int v = 0;
    a->GetValue(v);
    value = v;
  }
}

void ReadColor(const CXMLElement *pElement, const char *pszName, COLORREF &value) {
  if (const CXMLAttribute *a = pElement->FindAttribute(pszName)) {
    ULONG v = 0;
    a->GetValue(v);
    value = v;
  }
}

}  // namespace

void SetFrameAppServices(const FrameAppServices &services) { g_services = services; }
const FrameAppServices &GetFrameAppServices() { return g_services; }

CFrame::CFrame() {
  for (CRect &rect : m_rects) rect.SetRectEmpty();
}

CFrame::~CFrame() { delete m_pOwned; }

void CFrame::SetOwnedObject(CObject *pObject) {
  // Passing the object already held must not delete it; passing null deletes the held one and
  // leaves none.
  if (pObject == m_pOwned) return;
  delete m_pOwned;
  m_pOwned = pObject;
}

int CFrame::SetView(CMainView *pView) {
  m_pView = pView;
  // OnAttach runs after the view is stored, so an override can use m_pView.
  return OnAttach();
}

// Without a view mode 3 stays 3, which lies outside m_rects: GetRect then gives an empty rectangle
// and SetRect stores nothing.
int CFrame::ResolveMode(int nMode) const {
  if (nMode == kCurrentMode && m_pView) return m_pView->GetLayoutMode();
  return nMode;
}

void CFrame::GetRect(CRect *pOut, int nMode) const {
  nMode = ResolveMode(nMode);
  if (nMode >= 0 && nMode < kLayoutModes)
    *pOut = m_rects[nMode];
  else
    pOut->SetRectEmpty();
}

void CFrame::SetRect(const CRect &rect, int nMode) {
  nMode = ResolveMode(nMode);
  if (nMode < 0 || nMode >= kLayoutModes) return;
  // Compared before the new rectangle is stored. Mode 2 never counts as changed, and a change to a
  // mode other than the view's current one is stored without calling OnRectChanged.
  const bool changed = nMode != 2 && m_rects[nMode] != rect;
  m_rects[nMode] = rect;
  if (changed && m_pView && nMode == m_pView->GetLayoutMode()) OnRectChanged();
}

BOOL CFrame::SetPatternIndex(int nIndex) {
  // As unsigned, -1 becomes a huge number, so one test refuses negative indexes as well as those
  // above 18.
  if (unsigned(nIndex) > unsigned(kMaxPatternIndex)) return 0;
  m_nPatternIndex = nIndex;
  return 1;
}

int CFrame::DrawFrame(CDC *pDC, CRect rect) {
  if (!pDC) return 0;
  BeginDraw(pDC, rect);
  EndDraw(pDC, rect);
  return 1;
}

void CFrame::BeginDraw(CDC *pDC, CRect rect) {
  if (!pDC) return;
  pDC->SaveDC();
  // The previous palette is kept in the frame until EndDraw selects it again.
  if ((pDC->IsPrinting() || pDC->IsOutputKind()) && g_services.pfnPalette)
    if (CPalette *pPalette = g_services.pfnPalette()) m_pSavedPalette = pDC->SelectPalette(pPalette, FALSE);
  if (m_bBackground) DrawBackground(pDC, rect);
}

void CFrame::EndDraw(CDC *pDC, CRect rect) {
  if (!pDC) return;
  if ((pDC->IsPrinting() || pDC->IsOutputKind()) && m_pSavedPalette) {
    pDC->SelectPalette(m_pSavedPalette, FALSE);
    // Cleared so that a later drawing that selects no palette does not put this one back.
    m_pSavedPalette = nullptr;
  }
  if (m_bBorder) DrawBorder(pDC, rect);
  // Matches the SaveDC in BeginDraw and drops whatever state the drawing in between left behind.
  pDC->RestoreDC(-1);
}

void CFrame::SetDeviceCoordinates(CDC *pDC, CRect &) {
  // The device context converts no coordinates: the rectangle stays.
  pDC->SetMapMode(kMapText);
  pDC->SetViewportOrg(0, 0);
  pDC->SetWindowOrg(0, 0);
}

void CFrame::DrawBorder(CDC *pDC, CRect rect) {
  if (!pDC) return;
  pDC->SaveDC();
  CBrush hollow;
  // A hollow brush lets Rectangle draw the outline alone; the border comes after the content and
  // would otherwise cover it.
  LOGBRUSH logBrush{kHollowBrush, 0, 0};
  hollow.CreateBrushIndirect(&logBrush);
  if (!pDC->IsPageLayout() && !pDC->IsPrinting()) SetDeviceCoordinates(pDC, rect);
  pDC->SetBkMode(kTransparent);
  CBrush *pOldBrush = pDC->SelectObject(&hollow);
  CPen *pOldPen = pDC->SelectObject(&m_pen);
  // The right and bottom are drawn in by one unit: a frame from 0 to 100 is passed as 0 to 99.
  CRect border(rect.left, rect.top, rect.right - 1, rect.bottom - 1);
  pDC->Rectangle(&border);
  // The local brush must leave the device context before it is destroyed at the end of the
  // function.
  pDC->SelectObject(pOldBrush);
  pDC->SelectObject(pOldPen);
  pDC->RestoreDC(-1);
}

void CFrame::DrawBackground(CDC *pDC, CRect rect) {
  if (!pDC) return;
  int index = m_nPatternIndex;
  COLORREF background = m_crBackground, foreground = m_crForeground;
  // The view's pattern replaces the frame's own for this drawing only; the frame's fields stay as
  // they are.
  if (m_bUseDefault && m_pView) {
    const CDisplayPattern &pattern = m_pView->GetDisplayPattern();
    index = pattern.nPatternIndex;
    background = pattern.crBackground;
    foreground = pattern.crForeground;
  }
  CBrush brush;
  COLORREF oldBackground = 0, oldText = 0;
  const bool patterned = index >= 1;
  if (patterned) {
    // A monochrome pattern brush takes its colours from the device context, so they are set before
    // the fill.
    oldBackground = pDC->SetBkColor(background);
    oldText = pDC->SetTextColor(foreground);
    if (index > kLastPatternBitmap) index = 1;
    CBitmap *pBitmap =
        g_services.pfnPatternBitmap ? g_services.pfnPatternBitmap(index, pDC->IsOutputKind()) : nullptr;
    if (!pBitmap || !brush.CreatePatternBrush(pBitmap)) brush.CreateSolidBrush(background);
  } else {
    // An index below 1 fills with white, whatever the background colour is.
    brush.CreateSolidBrush(0xFFFFFF);
  }
  pDC->SaveDC();
  if (!pDC->IsPageLayout() && !pDC->IsPrinting()) SetDeviceCoordinates(pDC, rect);
  pDC->FillRect(&rect, &brush);
  pDC->RestoreDC(-1);
  // The colours were changed before the inner SaveDC, so RestoreDC does not bring them back and
  // they are reset by hand.
  if (patterned) {
    pDC->SetBkColor(oldBackground);
    pDC->SetTextColor(oldText);
  }
  brush.DeleteObject();
}

// A device context that neither prints nor lays out pages leaves the rectangle untouched, so the
// caller must fill it first, as the overload returning a CRect does with zeros.
void CFrame::GetDrawRect(CDC *pDC, CRect *pOut) {
  if (!pDC || pDC->IsPrinting()) {
    GetRect(pOut, kCurrentMode);
  } else if (pDC->IsPageLayout()) {
    const CReportStyle *pStyle = m_pView ? m_pView->GetReportStyle() : nullptr;
    if (pStyle && pStyle->m_nPageLayout != 0)
      *pOut = m_pView->GetPageRect();
    else
      GetRect(pOut, 1);
  }
}

BOOL CFrame::DrawTextInRect(CDC *pDC, CPoint topLeft, CRect *pRect, const char *pszText, UINT nFlags,
                            int nUnderline, const int *pDx) {
  // The rectangle keeps its size and starts at the point.
  pRect->OffsetRect(topLeft.x - pRect->left, topLeft.y - pRect->top);
  return DrawTextInRect(pDC, pRect, pszText, nFlags, nUnderline, pDx);
}

BOOL CFrame::DrawTextInRect(CDC *pDC, CRect *pRect, const char *pszText, UINT nFlags, int nUnderline,
                            const int *pDx) {
  // Nothing to draw counts as success, and the rectangle keeps its size.
  if (!pszText || !*pszText || !pDC) return 1;
  const int length = int(std::strlen(pszText));
  CSize extent = pDC->GetTextExtent(pszText, length);
  CRect &rect = *pRect;
  bool forceLeft = false;
  // A rectangle with less than about two lines of height gets flag 0x1000: for text 16 high, 29
  // qualifies and 30 does not. If the text is also too wide, it is left-aligned so that its
  // beginning stays in view.
  if (!(nFlags & 0x1000) && rect.Height() + 2 < 2 * extent.cy) {
    nFlags |= 0x1000;
    forceLeft = extent.cx > rect.Width();
  }
  // The alignment sits above the low four bits. Flag 0x1000 shifts down to 0x100 and is masked
  // out, so 0x1010 still gives 1, centred.
  const UINT alignment = (nFlags >> 4) & ~0x100u;
  int startX = rect.left, referenceX = rect.left;
  UINT textAlign = 0;
  if (!forceLeft && alignment == 1) {
    // startX is the text's left edge, used for the resulting box; referenceX is the point
    // ExtTextOut aligns to. In a rectangle from 100 to 200, centred text 40 wide has 130 and 150.
    startX = rect.left + rect.Width() / 2 - extent.cx / 2;
    referenceX = rect.left + rect.Width() / 2;
    textAlign = 6;
  } else if (!forceLeft && alignment == 2) {
    startX = rect.right - extent.cx;
    referenceX = rect.right - 2;
    textAlign = 2;
  }
  const UINT oldAlign = pDC->SetTextAlign(textAlign);
  // The mask keeps the alignment bits, already turned into textAlign, out of the ExtTextOut
  // options.
  pDC->ExtTextOut(referenceX, rect.top, nFlags & 0x1006, &rect, pszText, UINT(length), pDx);
  pDC->SetTextAlign(oldAlign);

  // Centred or right-aligned text wider than the rectangle would start left of it: at width 100,
  // centred text of 140 starts 20 too early, so the box becomes the full width.
  if (startX < rect.left) {
    startX = rect.left;
    extent.cx = rect.Width();
  }
  extent.cx = std::min<LONG>(extent.cx, rect.Width());
  extent.cy = std::min<LONG>(extent.cy, rect.Height());
  rect = CRect(startX, rect.top, startX + extent.cx, rect.top + extent.cy);

  // Runs after the rectangle has shrunk, so the lines span the text and not the whole area.
  if (nUnderline && !rect.IsRectEmpty()) DrawUnderline(pDC, rect, nUnderline, 2);
  return 1;
}

void CFrame::DrawUnderline(CDC *pDC, const CRect &box, int nStyle, int nGap) {
  const auto line = [&](int y) {
    pDC->MoveTo(box.left, y);
    pDC->LineTo(box.right, y);
  };
  if (nStyle == 1 || nStyle == 4 || nStyle == 5) line(box.top);
  if (nStyle == 4) line(box.bottom);
  if (nStyle == 3 || nStyle == 5) {
    line(box.bottom);
    line(box.bottom + nGap);
  }
}

void CFrame::WriteXml(CXMLElement *pElement) {
  if (!pElement) return;
  const struct {
    const char *name;
    // "FrameVisible" carries the border flag and "FrameDrawborder" the visible flag. ReadXml uses
    // the same pairing, so a change here needs the same change there.
    BOOL value;
  } flags[] = {{"FrameSelected", m_bSelected},
               {"FrameVisible", m_bBorder},
               {"FrameDrawborder", m_bVisible},
               {"FrameDrawBackground", m_bBackground}};
  for (const auto &flag : flags)
    if (!flag.value) pElement->SetAttribute(flag.name, "false");
  if (!(m_pView && m_pView->IsTiling())) {
    // A Rect carries no mode number; its position among the Rect children tells ReadXml which mode
    // it belongs to, so all three are written, empty ones too.
    for (const CRect &rect : m_rects) {
      CXMLElement *pRect = pElement->AddChild("Rect");
      if (!pRect) continue;
      pRect->SetAttribute("T", int(rect.top));
      pRect->SetAttribute("B", int(rect.bottom));
      pRect->SetAttribute("L", int(rect.left));
      pRect->SetAttribute("R", int(rect.right));
    }
  }
  WriteDisplayPattern(pElement);
}

int CFrame::ReadXml(CXMLElement *pElement, int) {
  if (!pElement) return 0;
  m_bSelected = pElement->GetFlagAttribute("FrameSelected", 1);
  m_bBorder = pElement->GetFlagAttribute("FrameVisible", 1);
  m_bVisible = pElement->GetFlagAttribute("FrameDrawborder", 1);
  m_bBackground = pElement->GetFlagAttribute("FrameDrawBackground", 1);
  if (!(m_pView && m_pView->IsTiling())) {
    // A frame has three rectangles: further Rect children are passed over.
    int mode = 0;
    for (CXMLElement *p = pElement->FindChild("Rect"); p && mode < kLayoutModes; p = p->FindNextSibling("Rect")) {
      CRect &rect = m_rects[mode++];
      ReadInt(p, "T", rect.top);
      ReadInt(p, "B", rect.bottom);
      ReadInt(p, "L", rect.left);
      ReadInt(p, "R", rect.right);
    }
  }
  // An answer of 0 only means there was no DisplayPattern child; the flags and rectangles have
  // been read by then.
  return ReadDisplayPattern(pElement);
}

void CFrame::WriteDisplayPattern(CXMLElement *pElement) {
  if (!pElement || m_nPatternIndex == 0) return;
  CXMLElement *pPattern = pElement->AddChild("DisplayPattern");
  if (!pPattern) return;
  pPattern->SetAttribute("PatternIndex", int(m_nPatternIndex));
  // The Color child appears only when a colour differs from white background or black foreground,
  // and then holds just the differing ones.
  if (m_crBackground != 0xFFFFFF || m_crForeground != 0) {
    if (CXMLElement *pColor = pPattern->AddChild("Color")) {
      if (m_crBackground != 0xFFFFFF) pColor->SetAttribute("background", unsigned(m_crBackground));
      if (m_crForeground != 0) pColor->SetAttribute("foreground", unsigned(m_crForeground));
    }
  }
  if (m_bUseDefault != 1) pPattern->SetAttribute("UseDefaultSetting", int(m_bUseDefault));
}

int CFrame::ReadDisplayPattern(CXMLElement *pElement) {
  CXMLElement *pPattern = pElement ? pElement->FindChild("DisplayPattern") : nullptr;
  if (!pPattern) return 0;
  // Kept as read; drawing maps an index without a bitmap to pattern 1.
  LONG index = m_nPatternIndex, useDefault = m_bUseDefault;
  ReadInt(pPattern, "PatternIndex", index);
  ReadInt(pPattern, "UseDefaultSetting", useDefault);
  m_nPatternIndex = index;
  m_bUseDefault = useDefault;
  if (CXMLElement *pColor = pPattern->FindChild("Color")) {
    ReadColor(pColor, "background", m_crBackground);
    ReadColor(pColor, "foreground", m_crForeground);
  }
  return 1;
}
