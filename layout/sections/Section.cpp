/*
 * Works out where a section sits in its frame and how big it is, then clips, fills, borders and
 * writes cells there. Sizes and offsets are not cached here: GetWidth, GetHeight, GetOffsetX and
 * GetOffsetY walk the neighbour and master links again on each call, so a changed link or
 * visibility flag counts from the next call. DrawCell and DrawCellText work in section
 * coordinates, clip against GetExtentRect, and leave the offsets to be added just before the
 * device context or frame draws. DrawCell gets its edge pens from GetEdgePen, which reads levels
 * and blank lines from the axis.
 */
#include "Section.h"

#include "AxisMap.h"
#include "MainDoc.h"
#include "MainView.h"
#include "SectionFrame.h"
#include "XAxis.h"
#include "ZRDatagrid.h"

// The later test wins when both edges stick out: a rectangle 0 to 50 high in bounds 0 to 30 is
// moved by -20 and ends at -20 to 30.
BOOL MoveRectInside(CRect &rect, const CRect &bounds) {
  const CRect before = rect;
  if (rect.top < bounds.top) rect.OffsetRect(0, bounds.top - rect.top);
  if (rect.bottom > bounds.bottom) rect.OffsetRect(0, bounds.bottom - rect.bottom);
  if (rect.left < bounds.left) rect.OffsetRect(bounds.left - rect.left, 0);
  if (rect.right > bounds.right) rect.OffsetRect(bounds.right - rect.right, 0);
  return rect != before;
}

CXSection::CXSection(CSectionFrame *pFrame) { CXSection::Init(pFrame); }

void CXSection::Init(CSectionFrame *pFrame) {
  // Must come first, because GetDocument reads m_pFrame. Without a frame or document, the axes and
  // format list below become null.
  m_pFrame = pFrame;
  CMainDoc *pDoc = GetDocument();
  CZRDatagrid *pGrid = pDoc ? pDoc->GetDatagrid() : nullptr;
  m_pAxes = pGrid ? pGrid->GetAxes() : nullptr;
  m_pFormatList = pDoc ? pDoc->GetFormatList() : nullptr;
  // Links are cleared here, so the frame has to connect neighbours and masters after Init. m_rect,
  // m_bBorder and m_nOrientation are left as they were.
  m_pLeft = m_pRight = m_pAbove = m_pBelow = nullptr;
  m_pHorzMaster = m_pVertMaster = nullptr;
  m_pFloatPartner = nullptr;
  m_bSummaryPart = 0;
  m_pCombinedFormat = nullptr;
  m_pAxisMaps = nullptr;
  m_nFixedWidth = m_nFixedHeight = -1;
  m_bVisible = m_bExtentDown = m_bExtentRight = m_bPlainOffset = 1;
  m_nTextAlign = m_nTextColor = -1;
}

CMainDoc *CXSection::GetDocument() const { return m_pFrame ? m_pFrame->GetDocument() : nullptr; }

BOOL CXSection::IsExplorerMode() const {
  const CMainDoc *pDoc = GetDocument();
  return pDoc ? pDoc->IsExplorerMode() : 0;
}

BOOL CXSection::HasFloatingBoundary() const { return m_pFrame && m_pFrame->HasFloatingBoundary(); }

// The stored partner counts only while the frame has a floating boundary; m_pFloatPartner itself
// stays set.
CXSection *CXSection::GetFloatPartner() const { return HasFloatingBoundary() ? m_pFloatPartner : nullptr; }

void CXSection::SetAxisMaps(CAxisMapSet *pSet) {
  if (!pSet) return;
  m_pAxisMaps = pSet;
  for (int i = 0; i < CAxisMapSet::kAxes; ++i) m_pMaps[i] = pSet->GetMap(i);
}

BOOL CXSection::GetCellRect(CDC *, int, int, CRect *, BOOL) { return 0; }

BOOL CXSection::GetPlacedExtent(CDC *pDC, CRect *pOut, BOOL bForce) {
  // The offsets are applied whatever the answer is, so pOut must hold a valid rectangle even when
  // the content extent answers 0.
  const BOOL answer = GetContentExtent(pDC, pOut, bForce);
  pOut->OffsetRect(GetOffsetX(pDC), GetOffsetY(pDC));
  return answer;
}

BOOL CXSection::IsBeyond(CDC *, int, int) { return 0; }

// ---- geometry ----

int CXSection::ComputeAlong(CDC *pDC, bool bHorizontal) {
  // The section's own rectangle serves page layout, printing and measuring; otherwise the frame's
  // current drawing rectangle replaces it.
  CRect rect = m_rect;
  if (m_pFrame && !pDC->IsPageLayout() && !pDC->IsPrinting() && !m_pFrame->m_bMeasuring)
    rect = m_pFrame->GetDrawRect(pDC);
  int64_t end = bHorizontal ? rect.right : rect.bottom;
  for (CXSection *p = bHorizontal ? m_pRight : m_pBelow; p; p = bHorizontal ? p->m_pRight : p->m_pBelow)
    if (p->IsVisible()) end -= bHorizontal ? p->GetWidth(pDC, 0) : p->GetHeight(pDC, 0);
  const int64_t start = bHorizontal ? rect.left : rect.top;
  // With a rectangle from 0 to 800, one visible right neighbour 200 wide and an offset of 100, the
  // width is 800 - 200 - 0 - 100 = 500. The result is not held at zero, so it turns negative when
  // the neighbours need more than there is.
  return HoldExtent(end - start - (bHorizontal ? GetOffsetX(pDC) : GetOffsetY(pDC)));
}

// The first rule that applies decides: hidden, summary part outside explorer mode, fixed width,
// master, remaining space. bForce lifts only the first rule and is not passed to the master, so a
// hidden master can still answer 0.
int CXSection::GetWidth(CDC *pDC, BOOL bForce) {
  if (!IsVisible() && !bForce) return 0;
  if (m_bSummaryPart && !IsExplorerMode()) return 0;
  if (m_nFixedWidth != -1) return m_nFixedWidth;
  if (m_pHorzMaster) return m_pHorzMaster->GetWidth(pDC, 0);
  return ComputeAlong(pDC, true);
}

int CXSection::GetHeight(CDC *pDC, BOOL bForce) {
  if (!IsVisible() && !bForce) return 0;
  if (m_bSummaryPart && !IsExplorerMode()) return 0;
  if (m_nFixedHeight != -1) return m_nFixedHeight;
  if (m_pVertMaster) return m_pVertMaster->GetHeight(pDC, 0);
  return ComputeAlong(pDC, false);
}

// A master's offset is taken as it is, and m_bPlainOffset then stays unchanged on this section.
// Otherwise that flag records which of the two branches placed it.
int CXSection::GetOffsetX(CDC *pDC) {
  if (m_pHorzMaster) return m_pHorzMaster->GetOffsetX(pDC);
  const BOOL bExtent = m_pLeft ? m_pLeft->m_bExtentRight : 1;
  const BOOL bFloating = HasFloatingBoundary();
  int64_t offset = 0;
  if (m_bSummaryPart && bExtent) {
    // Pinned summaries sit right after what their neighbours show.
    m_bPlainOffset = 0;
    for (CXSection *p = m_pLeft; p; p = p->m_pLeft) {
      CRect content(0, 0, 0, 0);
      p->GetContentExtent(pDC, &content, 0);
      // A bordered row section without content still takes its full width. With neighbours showing
      // 120 and 300, the offset is 420; under a floating boundary those content widths are left
      // out and only such empty sections count.
      if (content.Width() == 0 && p->m_bBorder && p->m_nOrientation == 0) offset += p->GetWidth(pDC, 0);
      if (!bFloating) offset += content.Width();
    }
  } else {
    m_bPlainOffset = 1;
    // Row labels placed among the columns leave the others at the left.
    if (!bFloating)
      for (CXSection *p = m_pLeft; p; p = p->m_pLeft) offset += p->GetWidth(pDC, 0);
  }
  return HoldExtent(offset);
}

int CXSection::GetOffsetY(CDC *pDC) {
  // Unlike GetOffsetX, this follows the master chain itself and uses the last master's neighbours
  // and flags, so m_bPlainOffset is written there, not on this section. Both offset methods share
  // that flag; it tells of the latest call.
  CXSection *pTop = this;
  while (pTop->m_pVertMaster) pTop = pTop->m_pVertMaster;
  const BOOL bExtent = pTop->m_pAbove ? pTop->m_pAbove->m_bExtentDown : 1;
  int64_t offset = 0;
  if (pTop->m_bSummaryPart && bExtent) {
    pTop->m_bPlainOffset = 0;
    for (CXSection *p = pTop->m_pAbove; p; p = p->m_pAbove) {
      CRect content(0, 0, 0, 0);
      p->GetContentExtent(pDC, &content, 0);
      if (content.Height() == 0 && p->m_bBorder && p->m_nOrientation == 1) offset += p->GetHeight(pDC, 0);
      offset += content.Height();
    }
  } else {
    pTop->m_bPlainOffset = 1;
    for (CXSection *p = pTop->m_pAbove; p; p = p->m_pAbove) offset += p->GetHeight(pDC, 0);
  }
  return HoldExtent(offset);
}

void CXSection::GetExtentRect(CDC *pDC, CRect *pOut, BOOL bForce) {
  pOut->SetRect(0, 0, GetWidth(pDC, bForce), GetHeight(pDC, bForce));
}

BOOL CXSection::ClipToSection(CDC *pDC, CRect &rect) {
  CRect extent;
  GetExtentRect(pDC, &extent, 0);
  // The copy serves as the source of the intersection, whose result overwrites rect, and as the
  // value to compare with.
  const CRect before = rect;
  rect.IntersectRect(before, extent);
  return rect != before;
}

// Adds only the offsets; MoveTo, LineTo and FillCell add the origin of m_rect as well.
void CXSection::ToFrameRect(CDC *pDC, CRect &rect) { rect.OffsetRect(GetOffsetX(pDC), GetOffsetY(pDC)); }

// The sum is formed in 64 bits because saturated offsets plus a coordinate could overflow an int.
// For x 10, m_rect.left 5 and an offset of 100, the pen goes to 115.
void CXSection::MoveTo(CDC *pDC, int x, int y) {
  pDC->MoveTo(HoldExtent(int64_t(x) + m_rect.left + GetOffsetX(pDC)),
              HoldExtent(int64_t(y) + m_rect.top + GetOffsetY(pDC)));
}

void CXSection::LineTo(CDC *pDC, int x, int y) {
  pDC->LineTo(HoldExtent(int64_t(x) + m_rect.left + GetOffsetX(pDC)),
              HoldExtent(int64_t(y) + m_rect.top + GetOffsetY(pDC)));
}

// The pen stays selected afterwards; the caller has to deselect it.
void CXSection::DrawEdge(CDC *pDC, CPen *pPen, int x1, int y1, int x2, int y2) {
  if (!pPen) return;
  pDC->SelectObject(pPen);
  MoveTo(pDC, x1, y1);
  LineTo(pDC, x2, y2);
}

void CXSection::FillCell(CDC *pDC, const CRect &rect) {
  CRect fill = rect;
  fill.OffsetRect(m_rect.left + GetOffsetX(pDC), m_rect.top + GetOffsetY(pDC));
  // The cell's left border stays visible.
  fill.left += 1;
  pDC->FillRect(&fill, pDC->GetSettings().pBrush);
}

void CXSection::DrawOutline(CDC *pDC) {
  CPen pen(6, 1, 0);
  CPen *pOld = pDC->SelectObject(&pen);
  CRect content(0, 0, 0, 0);
  GetContentExtent(pDC, &content, 0);
  ClipToSection(pDC, content);
  MoveTo(pDC, 0, 0);
  LineTo(pDC, content.right, 0);
  LineTo(pDC, content.right, content.bottom);
  LineTo(pDC, 0, content.bottom);
  LineTo(pDC, 0, 0);
  // The local pen must be out of the device context before it is destroyed at the end of this
  // method.
  pDC->SelectObject(pOld);
}

// ---- cells ----

BOOL CXSection::DrawCell(CDC *pDC, CRect &rect, BOOL bFill, BOOL bExtend, BOOL bGrid, int nClipMode, CXAxis *pAxis,
                         int nLevel, int nBlank) {
  // rect belongs to the caller, who gets it back clipped even when the section is hidden and
  // nothing is drawn.
  const BOOL bClipped = ClipToSection(pDC, rect);
  const BOOL answer = !bClipped || (nClipMode == 0 && nLevel != 0);
  if (!IsVisible()) return answer;
  if (bFill) {
    CRect fill = rect;
    // Makes up for the pixel FillCell takes off the left: a cell from 10 to 50 is filled from 11
    // to 51.
    fill.right += 1;
    if (m_bBorder && bExtend) {
      // A label cell's fill reaches back to the section's edge.
      if (m_nOrientation == 1)
        fill.top = 0;
      else
        fill.left = 0;
    }
    FillCell(pDC, fill);
  }
  if (m_bBorder && bGrid) {
    // Level 0 cells of nested entries get only the two edges that separate them along the axis,
    // left and right for columns, top and bottom for rows. Each has its own pen, and a null pen
    // leaves that edge out. Other cells get a full box in the grid pen.
    if (pAxis && nLevel == 0 && pAxis->GetDepth(pAxis->GetCurrent()) > 1) {
      CPen *pStart = GetStartPen(pAxis, -1, 0, nBlank);
      CPen *pEnd = GetEndPen(pAxis, -1, 0, nBlank);
      if (m_nOrientation == 1) {
        DrawEdge(pDC, pStart, rect.left, rect.bottom, rect.left, rect.top);
        DrawEdge(pDC, pEnd, rect.right, rect.top, rect.right, rect.bottom);
      } else {
        DrawEdge(pDC, pStart, rect.left, rect.top, rect.right, rect.top);
        DrawEdge(pDC, pEnd, rect.left, rect.bottom, rect.right, rect.bottom);
      }
    } else if (m_pFrame) {
      pDC->SelectObject(m_pFrame->GetGridPen());
      MoveTo(pDC, rect.left, rect.top);
      LineTo(pDC, rect.right, rect.top);
      LineTo(pDC, rect.right, rect.bottom);
      LineTo(pDC, rect.left, rect.bottom);
      LineTo(pDC, rect.left, rect.top);
    }
  }
  pDC->SelectObject(static_cast<CPen *>(nullptr));
  return answer;
}

void CXSection::DrawCellText(CXCellText &cell) {
  CDC *pDC = cell.pDC;
  if (!pDC || !m_pFrame) return;
  CRect extent;
  GetExtentRect(pDC, &extent, 0);
  CRect rect;
  // cell.rect stays unclipped, because the IsBeyond test below needs the original corner. A cell
  // 21 high leaves 21 - 8 + 2 = 15 for the text.
  rect.IntersectRect(cell.rect, extent);
  rect.InflateRect(-kTextInset, -kTextInset);
  rect.bottom += 2;

  const CMainView *pView = m_pFrame->GetView();
  const bool bPrinting = pDC->IsPrinting() || (pView && pView->GetLayoutMode() == 2);
  // When printing, a cell whose far corner lies past the content is dropped whole, unless it
  // wraps.
  if (bPrinting && IsBeyond(pDC, cell.rect.right, cell.rect.bottom) && cell.nWrap <= 0) return;

  UINT flags = UINT(cell.nAlign) << 4;
  if (!m_bBorder) flags |= 0x1000;
  if (!cell.bNumeric) {
    flags |= 4;
  } else {
    const CSize size = pDC->GetTextExtent(cell.text);
    const CString overflow('#', kOverflowLength);
    // Width is tested first, since a cut number would read as a different value. The signs
    // overwrite cell.text, so the caller's structure changes too.
    if (size.cx > rect.Width()) {
      cell.text = overflow;
      flags |= 4;
    } else if (size.cy > rect.Height()) {
      flags |= 4;
      // Print gains 3 units of height before giving up: with 15 available, a number 17 high is
      // kept and one 19 high becomes signs. On screen a number that is too tall keeps its digits.
      if (bPrinting) {
        rect.top -= 1;
        rect.bottom += 2;
        if (size.cy > rect.Height()) cell.text = overflow;
      }
    }
  }
  // Comes after the fitting, which needs only the size of the rectangle, not its place in the
  // frame.
  ToFrameRect(pDC, rect);
  const COLORREF previous = pDC->SetTextColor(cell.crColor);
  m_pFrame->DrawTextInRect(pDC, &rect, cell.text, flags, 0, nullptr);
  pDC->SetTextColor(previous);
}

// ---- pens ----

CPen *CXSection::GetStartPen(CXAxis *pAxis, int nIndex, int nLevel, int nBlank) {
  return GetEdgePen(pAxis, nIndex, nLevel, nBlank, false);
}

CPen *CXSection::GetEndPen(CXAxis *pAxis, int nIndex, int nLevel, int nBlank) {
  return GetEdgePen(pAxis, nIndex, nLevel, nBlank, true);
}

CPen *CXSection::GetEdgePen(CXAxis *pAxis, int nIndex, int nLevel, int nBlank, bool bEnd) {
  if (nLevel < 0 || !m_pFrame) return nullptr;
  if (!pAxis) return m_pFrame->GetGridPen();
  const int index = nIndex == -1 ? pAxis->GetCurrent() : nIndex;
  const int blanks = pAxis->GetBlankCount(index, nLevel);
  // A member's own line (not one of its blank lines) takes the level at
  // which its group starts (ends).
  if (blanks == 0 || (bEnd ? nBlank >= blanks : nBlank < 1))
    nLevel = bEnd ? pAxis->GetEndLevel(index) : pAxis->GetStartLevel(index);
  // Tests the level as replaced above, so a nested entry that opens a higher group gets the grid
  // pen. Edges left at level 0 depend on the axis's detail grid switch and have no line when it is
  // off; entries of depth 1 keep the grid pen.
  if (nLevel == 0 && pAxis->GetDepth(index) != 1) {
    const BOOL bDetail = pAxis->IsColumnAxis() ? m_pFrame->m_bColumnDetailGrid : m_pFrame->m_bRowDetailGrid;
    return bDetail ? m_pFrame->GetDetailPen() : nullptr;
  }
  return m_pFrame->GetGridPen();
}
