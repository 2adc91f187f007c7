/*
 * Draws a frame with a caption at the right and the current layer's name at the left. DrawFrame
 * works out positions and boxes from the rectangle and the caption's size, then draws both texts
 * through CTextInfo records. The boxes stay in the frame, where DrawBackground finds the outer one
 * when printing. The live count and the name's text style are shared by all layer frames.
 */
#include "LayerFrame.h"

#include "AxisMap.h"
#include "MainDoc.h"
#include "MainView.h"
#include "ReportAxes.h"
#include "ZRDatagrid.h"

int CLayerFrame::s_nLiveCount = 0;
int CLayerFrame::s_nTextStyle = 0;

CTextInfo::~CTextInfo() {
  m_strText.Empty();
  m_font.DeleteObject();
}

void CTextInfo::Set(const char *pszText, const CFont &font, CPoint position, int nStyle) {
  m_strText = pszText ? pszText : "";
  m_font.CopyFrom(font);
  m_position = position;
  m_nStyle = nStyle;
}

BOOL CTextInfo::Draw(CDC *pDC) {
  // The old font goes back before returning because the record owns m_font, and a GDI font must
  // not be deleted while selected.
  CFont *pOld = pDC->SelectObject(&m_font);
  const BOOL drawn = pDC->OutputText(m_strText, m_position.x, m_position.y);
  pDC->SelectObject(pOld);
  return drawn;
}

void CTextInfo::DrawDecoration(CDC *pDC) {
  CRect box = m_rect;
  if (box.IsRectEmpty()) {
    CFont *pOld = pDC->SelectObject(&m_font);
    const CSize extent = pDC->GetTextExtent(m_strText);
    pDC->SelectObject(pOld);
    box = CRect(m_position, extent);
  }
  CPen *pOldPen = pDC->SelectObject(&m_pen);
  CFrame::DrawUnderline(pDC, box, m_nStyle, CLayerFrame::kDecorationGap);
  pDC->SelectObject(pOldPen);
}

CLayerFrame::CLayerFrame() : CDataScrollFrame(kKind) {
  // The style is set when no layer frame is live; later frames leave it as it is.
  if (s_nLiveCount == 0)
    s_nTextStyle = 2;
  ++s_nLiveCount;
}

CLayerFrame::~CLayerFrame() { CLayerFrame::ReleaseResources(); }

void CLayerFrame::ReleaseResources() {
  // A frame released before (or never fully made) must not take the count
  // below nothing.
  if (s_nLiveCount > 0)
    --s_nLiveCount;
  CDataScrollFrame::ReleaseResources();
}

CString CLayerFrame::GetLayerName() const {
  CMainDoc *pDoc = m_pView ? m_pView->GetDocument() : nullptr;
  CZRDatagrid *pGrid = pDoc ? pDoc->GetDatagrid() : nullptr;
  CReportAxes *pAxes = pGrid ? pGrid->GetAxes() : nullptr;
  if (!pAxes)
    return CString();
  // A negative current position falls back to layer 0.
  const int layer = pDoc->GetCurrentPosition(2) < 0 ? 0 : pDoc->GetCurrentPosition(2);
  if (!pAxes->HasMember(2, layer, AXIS_LIST_DISPLAYED))
    return CString();
  const char *label =
      pAxes->GetMemberLabel(2, layer, ToAxesLevel(pAxes, 2, layer, 0, AXIS_LIST_DISPLAYED), AXIS_LIST_DISPLAYED, 0);
  return CString(label ? label : "");
}

int CLayerFrame::DrawFrame(CDC *pDC, CRect rect) {
  if (!m_bShown)
    return 0;
  if (!pDC)
    return m_bShown;
  if (!pDC->SaveDC())
    return 0;
  // Declared before End, so it is destroyed after it: EndDraw still finds the context as the
  // drawing left it, and the saved state comes back last.
  struct Restore {
    CDC *pDC;
    ~Restore() { pDC->RestoreDC(-1); }
  } restore{pDC};

  const int height = rect.Height();
  m_nCaptionX = rect.right - kTextInset;
  m_nCaptionY = rect.top + height / 7;
  m_nNameX = rect.left + kTextInset;
  m_nNameY = m_nCaptionY;

  CFont *pOldFont = pDC->SelectObject(&m_font);
  const CSize extent = pDC->GetTextExtent(m_strCaption);
  pDC->SelectObject(pOldFont);
  const int eighth = height / 8;
  // The caption's x is taken as its right edge. For a rectangle 0, 0, 400, 56 and a caption of 80
  // by 16, x is 380, y is 8 and the box is 290, 1, 390, 31.
  m_captionRect = CRect(m_nCaptionX - extent.cx - kBoxMargin, m_nCaptionY - eighth, m_nCaptionX + kBoxMargin,
                        m_nCaptionY + extent.cy + eighth);
  m_nameRect = CRect(m_nNameX - kBoxMargin, m_nCaptionY - eighth, rect.right - kNameBoxEnd,
                     m_nCaptionY + extent.cy + eighth);
  m_boxRect = rect;

  BeginDraw(pDC, rect);
  // EndDraw pairs with BeginDraw on every way out.
  struct End {
    CLayerFrame *pFrame;
    CDC *pDC;
    CRect rect;
    ~End() { pFrame->EndDraw(pDC, rect); }
  } end{this, pDC, rect};

  CTextInfo caption;
  caption.Set(m_strCaption, m_font, CPoint(m_nCaptionX, m_nCaptionY), m_nStyle);
  caption.m_rect = m_captionRect;
  caption.m_pen.CopyFrom(m_pen);
  if (!caption.Draw(pDC))
    return 0;
  caption.DrawDecoration(pDC);
  m_nameInfo.Set(GetLayerName(), m_font, CPoint(m_nNameX, m_nNameY), s_nTextStyle);
  if (!m_nameInfo.Draw(pDC))
    return 0;

  const BOOL pageMode = m_pView && m_pView->GetLayoutMode() != 0;
  // Reached only when both texts were drawn. The border is on for a nonzero layout mode or an
  // output device context.
  SetBorder(pageMode || pDC->IsOutputKind());
  return 1;
}

void CLayerFrame::DrawBackground(CDC *pDC, CRect rect) {
  if (!pDC)
    return;
  if (m_nPrinting < 1) {
    CDataScrollFrame::DrawBackground(pDC, rect);
    return;
  }
  CPen *pOldPen = pDC->SelectObject(&m_pen);
  CBrush *pOldBrush = pDC->SelectObject(&m_brush);
  // Draws the rectangle stored by the last DrawFrame, not the one passed in.
  pDC->Rectangle(&m_boxRect);
  pDC->SelectObject(pOldPen);
  pDC->SelectObject(pOldBrush);
}
