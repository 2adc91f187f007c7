#include "LegendLayout.h"

CLegendLayout::CLegendLayout(int nOrientation, CSectionFrame *pFrame) : CXLabelSection(nOrientation, pFrame) {
  m_bTotalHeader = 1;
  m_nFirst = 0;
}

CLegendLayout::~CLegendLayout() = default;

BOOL CLegendLayout::GetCellRect(CDC *, int, int, CRect *pOut, BOOL) {
  *pOut = CRect(0, 0, 0, 0);
  return 0;
}
void CLegendLayout::Layout(CDC *, const CRect &, int, int) {}
CSize CLegendLayout::GetLabelSize(CDC *, int, int, int) { return CSize(0, 0); }
void CLegendLayout::GetKeyRect(CDC *, int, CRect *pOut) { *pOut = CRect(0, 0, 0, 0); }
int CLegendLayout::GetFitCount(int, BOOL, CDC *) { return 1; }
int CLegendLayout::Paginate(CDC *, const CRect &, CArray<int, int> &, DWORD, int, int) { return 0; }
int16_t CLegendLayout::GetZoomPercent(const CRect &, int, int) { return 100; }
int CLegendLayout::GetLevelOffset(int, int) { return 0; }
BOOL CLegendLayout::GetSpecialLabel(CString &) { return 0; }
BOOL CLegendLayout::CanPlace(CDC *, const CRect &) { return 1; }
int CLegendLayout::GetHeaderExtent() { return CXLabelSection::GetHeaderExtent(); }
void CLegendLayout::GetKeyRect(CDC *, int, int, int, BOOL, CRect *pOut) { *pOut = CRect(0, 0, 0, 0); }
int CLegendLayout::GetKeyIndex() { return 0; }
BOOL CLegendLayout::DrawKey(CDC *, int, int, int) { return 0; }
int CLegendLayout::GetTileGap(int) { return 0; }
BOOL CLegendLayout::NeedsTileGap() { return 0; }
int CLegendLayout::LayoutEntry(CDC *, const CRect &, BOOL) { return 0; }
void CLegendLayout::PlaceTrailingSummaries(CDC *) {}
CXLabelLine *CLegendLayout::MakeLevelLines(CDC *, int, int) { return nullptr; }
void CLegendLayout::DrawLevel(CDC *, int, int, BOOL) {}
void CLegendLayout::DrawSeparator(CDC *, int, int) {}
void CLegendLayout::DrawDimensionLabel(CDC *, int, int) {}
int CLegendLayout::GetEntryLines(int) { return 0; }
CBrush *CLegendLayout::GetKeyBrush(CDC *, int, CBrush &) { return nullptr; }
CVZBase *CLegendLayout::GetChart() const { return nullptr; }
BOOL CLegendLayout::IsSingleLevel() const { return 0; }
BOOL CLegendLayout::FirstGroupHasSummary() const { return 0; }
BOOL CLegendLayout::FirstEntryIsMeasure() const { return 0; }
BOOL CLegendLayout::IsDimensionLine(int) const { return 0; }
