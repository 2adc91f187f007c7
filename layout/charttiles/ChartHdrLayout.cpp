#include "ChartHdrLayout.h"

CChartHdrLayout::CChartHdrLayout(int nOrientation, CSectionFrame *pFrame) : CXStandardLayout(nOrientation, pFrame) {}

BOOL CChartHdrLayout::DrawCell(CDC *pDC, CRect &rect, BOOL bFill, BOOL bExtend, BOOL bGrid, int nClipMode,
                               CXAxis *pAxis, int nLevel, int nBlank) {
  return CXStandardLayout::DrawCell(pDC, rect, bFill, bExtend, bGrid, nClipMode, pAxis, nLevel, nBlank);
}
BOOL CChartHdrLayout::IsSquareTiles() { return 0; }
void CChartHdrLayout::DrawLabel(CDC *pDC, int x, int y, int nAlong, int nLevel, BOOL bGrid, int nSpan) {
  CXStandardLayout::DrawLabel(pDC, x, y, nAlong, nLevel, bGrid, nSpan);
}
void CChartHdrLayout::DrawLabelText(CXCellText &text) { CXStandardLayout::DrawLabelText(text); }
CXLabelLine *CChartHdrLayout::AddLine(CDC *pDC, int nIndex, int nLevel, int nExtent, BOOL bAtTail) {
  return CXStandardLayout::AddLine(pDC, nIndex, nLevel, nExtent, bAtTail);
}
int CChartHdrLayout::GetFitCount(int nFirst, BOOL bBackwards, CDC *pDC) {
  return CXStandardLayout::GetFitCount(nFirst, bBackwards, pDC);
}
int CChartHdrLayout::Paginate(CDC *pDC, const CRect &rect, CArray<int, int> &breaks, DWORD nOptions, int nHeader,
                              int nTrailer) {
  return CXStandardLayout::Paginate(pDC, rect, breaks, nOptions, nHeader, nTrailer);
}
BOOL CChartHdrLayout::IsSpanningSummary(int nLevel) { return CXStandardLayout::IsSpanningSummary(nLevel); }
BOOL CChartHdrLayout::GetSpecialLabel(CString &) { return 0; }
BOOL CChartHdrLayout::CanPlace() { return 1; }
int CChartHdrLayout::GetLevelExtent(int nLevel) { return CXStandardLayout::GetLevelExtent(nLevel); }
int CChartHdrLayout::GetHeaderExtent() { return CXStandardLayout::GetHeaderExtent(); }
int CChartHdrLayout::LayoutLines(CDC *pDC, int nFirst, int nCount, const CRect &rect, BOOL bAtTail) {
  return CXStandardLayout::LayoutLines(pDC, nFirst, nCount, rect, bAtTail);
}
CExtentMap *CChartHdrLayout::GetChartExtentMap() { return nullptr; }
CVZBase *CChartHdrLayout::GetChart() const { return nullptr; }
BOOL CChartHdrLayout::IsSingleLevel() const { return 0; }
BOOL CChartHdrLayout::GroupHasSummary() const { return 0; }
BOOL CChartHdrLayout::IsFirstColumnMeasure() const { return 0; }
BOOL CChartHdrLayout::IsMeasureTail() const { return 0; }
