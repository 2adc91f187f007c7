#include "ChartHdrLayout.h"

#include <algorithm>

#include "MainView.h"
#include "ReportAxes.h"
#include "SectionFrame.h"
#include "TileSide.h"
#include "VZBase.h"

CChartHdrLayout::CChartHdrLayout(int nOrientation, CSectionFrame *pFrame) : CXStandardLayout(nOrientation, pFrame) {
  if (CMainView *pView = pFrame ? pFrame->GetView() : nullptr) {
    m_pColumnMap = pView->GetColumnChartExtentMap(FALSE);
    m_pSquareColumnMap = pView->GetColumnChartExtentMap(TRUE);
  }
}

CVZBase *CChartHdrLayout::GetChart() const { return m_pFrame ? m_pFrame->GetChart() : nullptr; }

BOOL CChartHdrLayout::IsSquareTiles() {
  CVZBase *pChart = GetChart();
  if (!pChart) return 0;
  const int nType = pChart->GetChartType();
  return nType == CHART_PIE || nType == CHART_3DBAR || nType == CHART_SCATTER;
}

CExtentMap *CChartHdrLayout::GetChartExtentMap() {
  // A frame given its view after the layout was made.
  if (!m_pColumnMap || !m_pSquareColumnMap) {
    if (CMainView *pView = m_pFrame ? m_pFrame->GetView() : nullptr) {
      m_pColumnMap = pView->GetColumnChartExtentMap(FALSE);
      m_pSquareColumnMap = pView->GetColumnChartExtentMap(TRUE);
    }
  }
  return IsSquareTiles() ? m_pSquareColumnMap : m_pColumnMap;
}

BOOL CChartHdrLayout::IsFirstColumnMeasure() const { return m_pAxis && IsFirstEntryMeasure(*m_pAxis); }

BOOL CChartHdrLayout::IsMeasureTail() const {
  return m_pAxis && IsSingleLevel(*m_pAxis) && IsFirstColumnMeasure() &&
         m_pAxis->GetCurrent() == m_pAxis->GetCount() - 1;
}

// ---- header rows ------------------------------------------------------------------------------

int CChartHdrLayout::GetLevelExtent(int nLevel) {
  // The innermost level's names are the charts' own business.
  if (nLevel == 0 && !IsSingleLevel(*m_pAxis)) return 0;
  int nValue = 0;
  CExtentMap *pMap = GetChartExtentMap();
  if (pMap && pMap->Lookup(nLevel - kLevelKeyOffset, nValue)) return nValue;
  return m_pAxis->GetLevelExtent(m_pAxis->GetCurrent(), nLevel);
}

int CChartHdrLayout::GetHeaderExtent() {
  int64_t sum = 0;
  const int nDepth = m_pAxis->GetDepth(0);
  for (int level = 0; level < nDepth; ++level) sum += GetLevelExtent(level);
  return HoldExtent(sum);
}

// ---- lines and labels -------------------------------------------------------------------------

CXLabelLine *CChartHdrLayout::AddLine(CDC *pDC, int nIndex, int nLevel, int nExtent, BOOL bAtTail) {
  // One chart shows the whole single-level header: one line spans it.
  if (IsSingleLevel(*m_pAxis) && !HasGroupSummary(*m_pAxis)) {
    if (nIndex != m_pAxis->GetCount() - 1) return nullptr;
    nExtent = HoldExtent(int64_t(m_pAxis->GetPosition()) + (IsFirstColumnMeasure() ? nExtent : 0));
  }
  return CXStandardLayout::AddLine(pDC, nIndex, nLevel, nExtent, bAtTail);
}

BOOL CChartHdrLayout::DrawCell(CDC *pDC, CRect &rect, BOOL bFill, BOOL bExtend, BOOL bGrid, int nClipMode,
                               CXAxis *pAxis, int nLevel, int nBlank) {
  if (IsSingleLevel(*m_pAxis)) return 1;
  return CXStandardLayout::DrawCell(pDC, rect, bFill, bExtend, bGrid, nClipMode, pAxis, nLevel, nBlank);
}

void CChartHdrLayout::DrawCellText(CXCellText &text) {
  if (IsSingleLevel(*m_pAxis) && !HasGroupSummary(*m_pAxis) && !IsMeasureTail()) return;
  CXStandardLayout::DrawCellText(text);
}

BOOL CChartHdrLayout::GetSpecialLabel(CString &text) {
  if (!IsMeasureTail()) return 0;
  text = GetDimensionLineLabel(GetDocument());
  return 1;
}

BOOL CChartHdrLayout::IsSpanningSummary(int nLevel) {
  return IsMeasureTail() || CXStandardLayout::IsSpanningSummary(nLevel);
}

void CChartHdrLayout::GetLabelText(CFormatPainter &painter, int nLevel, CString &text, CRect &rect, int &nAlign) {
  CXStandardLayout::GetLabelText(painter, nLevel, text, rect, nAlign);
  CString special;
  if (GetSpecialLabel(special)) text = special;
}

int CChartHdrLayout::LayoutLines(CDC *pDC, int nFirst, int nCount, const CRect &rect, BOOL bAtTail) {
  for (int i = nFirst; i < nCount; ++i) {
    const int nFits = LayoutEntry(pDC, rect, bAtTail);
    if (i == nCount - 1) return nCount - 1;
    // A single-level header is one tile: it is laid out whole.
    if (!nFits && !IsSingleLevel(*m_pAxis)) return 0;
    m_pAxis->Advance();
  }
  return nCount;
}

// ---- walks over the axis ----------------------------------------------------------------------

int CChartHdrLayout::GetFitCount(int nFirst, BOOL bBackwards, CDC *pDC) {
  if (!bBackwards) return CXStandardLayout::GetFitCount(nFirst, bBackwards, pDC);
  const int nCount = m_pAxis->GetCount();
  const int64_t room = m_pAxis->GetAvailableExtent(pDC);
  CHeaderTileSide side(this);
  side.m_bMeasureStart = 0;
  auto skipSummaries = [&](int i) {
    while (i >= 0 && side.IsTrailingSummary(i)) --i;
    return i;
  };
  int nReached = nCount;
  int64_t sum = 0;
  for (int i = skipSummaries(nCount - 1); i >= 0; i = skipSummaries(side.m_nFirst - 1)) {
    side.Layout(i);
    if (side.m_bEnd || !side.m_bValid) break;
    // Square tiles share a fixed width: once the walk gets to the first
    // tile, the whole axis fits.
    if (side.m_bSquare && side.m_nFirst == 0) {
      nReached = 0;
      break;
    }
    if (sum + side.m_nExtent >= room) break;
    sum += side.m_nExtent;
    nReached = side.m_nFirst;
  }
  return std::max(nCount - nReached, 1);
}

int CChartHdrLayout::Paginate(CDC *, const CRect &rect, CArray<int, int> &breaks, DWORD nOptions, int,
                              int nTrailer) {
  if (m_pAxis->GetCount() == 0) return 0;
  const int64_t width = m_pAxis->AlongSize(rect.Width(), rect.Height());
  const DWORD nTrailerFlag = m_nOrientation == 1 ? LAYOUT_COLUMN_TRAILER : LAYOUT_ROW_TRAILER;
  const BOOL bRepeat = (nOptions & nTrailerFlag) != 0;
  CHeaderTileSide side(this);
  side.m_bMeasureStart = 0;
  side.Layout(0);
  if (side.m_bEnd || !side.m_bValid) return 0;
  int nBreaks = 0;
  auto addBreak = [&](int p) {
    breaks.Add(p);
    ++nBreaks;
  };
  // Moves the side to the next tile; false when there is none.
  auto nextTile = [&]() {
    side.Layout(side.m_nLast + 1);
    return !side.m_bEnd && side.m_bValid;
  };
  for (;;) {
    // The side holds the first tile of a page.
    int p = side.m_nFirst;
    // The trailer is kept on the first page, or on every page.
    int64_t r = width - (side.m_nFirst == 0 || bRepeat ? nTrailer : 0);
    if (side.m_nExtent > r) {
      // A tile wider than a page is cut between its entries, each page
      // holding at least one.
      for (int i = side.m_nFirst; i <= side.m_nLast; ++i) {
        const int nEntry = side.GetEntryExtent(i);
        r -= nEntry;
        if (r <= 0 && i > p) {
          addBreak(p);
          side.m_nMinFirst = i;
          r = width - (bRepeat ? nTrailer : 0) - nEntry;
          p = i;
        }
      }
    } else {
      r -= side.m_nExtent;
    }
    bool bMore = nextTile();
    // Following tiles share the page while they fit.
    while (bMore && r - side.m_nExtent >= 0) {
      r -= side.m_nExtent;
      bMore = nextTile();
    }
    addBreak(p);
    if (!bMore) return nBreaks;
  }
}

BOOL CChartHdrLayout::CanPlace(CDC *pDC, const CRect &rect) {
  if (!pDC || !pDC->IsPageLayout()) return 1;
  const int nIndex = m_pAxis->GetCurrent();
  CHeaderTileSide side(this);
  side.m_nMinFirst = m_nFirst;
  side.Layout(nIndex);
  if (!side.m_bValid) return 1;
  const int nLast = side.m_nLast;
  const int64_t edge = m_pAxis->AlongSize(rect.right, rect.bottom);
  side.FitTo(HoldExtent(edge - side.m_nStart));
  if (nIndex < side.m_nLast) return 1;
  // The tile's last entry on the page: the walk goes on only into a next
  // tile that fits whole.
  side.Layout(nLast + 1);
  return side.m_bValid && !side.m_bEnd && int64_t(side.m_nStart) + side.m_nExtent <= edge;
}
