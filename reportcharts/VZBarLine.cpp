/*
 * Sets the engine up for five bar and line charts and overrides the limits, values and data range
 * where they differ from the two-dimensional base. The simple charts draw one engine series that
 * stands for the focus row, so their values, colour and line width are looked up through
 * GetFocusRow. The other charts draw a series for each shown row. Each ApplyAttributes picks the
 * engine's chart kind, runs the base version and then stores its own value source and flags, and
 * that order must be kept. The OwnRows methods at the end pair the members with the names of their
 * saved settings.
 */
#include "VZBarLine.h"

#include <algorithm>

#include "AxisMap.h"
#include "MainDoc.h"
#include "core/vz_codes.h"

namespace {

// The document's value mode that shows each value as a percent of its
// column's total.
constexpr int kPercentOfColumn = 2;

using vzcodes::kAny;

// Graph attributes.
using vzcodes::kAttrDataValueAuto;
using vzcodes::kAttrGraphType;
using vzcodes::kAttrSingleSeries;
using vzcodes::kAttrRowTitleBox;
using vzcodes::kAttrDataValuePlaceA;
using vzcodes::kAttrDataValuePlaceB;
using vzcodes::kAttrShowDataValues;
using vzcodes::kAttrAxisMode;
using vzcodes::kAttrSeriesColorsOn;
using vzcodes::kAttrSeriesColor;

// Object attributes.
using vzcodes::kAttrPlacement;
using vzcodes::kAttrFontColor;
using vzcodes::kAttrLabelMode;
using vzcodes::kAttrLineColor;
constexpr INT16 kAttrLineWidth = 490;

// Objects.
using vzcodes::kObjDataLine;
using vzcodes::kObjDataValues;
using vzcodes::kObjX1Title;

// Where a simple line chart's data values sit, whatever the setting says.
constexpr INT16 kLineDataValuePlace = 4;
// Line widths: a bold row font draws a heavy line; monochrome lines are
// hairlines.
constexpr INT16 kBoldLineWidth = 225;
constexpr INT16 kLineWidth = 30;
constexpr LONG kBoldWeight = 700;
constexpr COLORREF kWhite = ChartRGB(255, 255, 255);

struct GraphType {
  INT16 nMajor;
  INT16 nMinor;
};
// The record goes to the engine as one block, so it must stay two 16-bit numbers with nothing
// between or after them.
static_assert(sizeof(GraphType) == 4);

struct SeriesColorRecord {
  INT16 nSeries;
  CVZBase::EngineColor color;
};
// Two bytes of series number leave six for the colour; a field added to either type would shift
// what the engine reads.
static_assert(sizeof(SeriesColorRecord) == 8);

void SetChartKind(Graph *pGraph, INT16 nMajor, INT16 nMinor) {
  ChartEngine::SetAttrSL(pGraph, kAttrGraphType, GraphType{nMajor, nMinor});
}

// A row's line (nRow a shown row, -1 none): its width from the row's font;
// its colour, as the series colours give it, palette entry nColorIndex or
// white for a blank tree member.
void ApplyRowLine(CVZBase &chart, int nSeries, int nRow, int nColorIndex) {
  // Without a document row the font stays as constructed, and its weight still picks the width
  // below.
  CFontAtom font;
  CAxisMapSet *pMaps = chart.GetAxisMaps();
  CAxisMap *pRows = pMaps && nRow >= 0 ? pMaps->GetMap(0) : nullptr;
  // The document knows members by actual index and the map by visible index, so GetMemberFont gets
  // nActual while IsBinTreeMember below gets nRow.
  const int nActual = pRows ? pRows->VisibleToActual(nRow) : -1;
  if (nActual >= 0)
    chart.GetDocument()->GetMemberFont(0, nActual, font);
  const BOOL bMono = chart.GetMonochrome();
  // Monochrome is tested first, so a bold row is a hairline there too. In colour a weight of 700
  // or more gives width 225 and a weight of 400 gives 30.
  const INT16 nWidth = bMono ? 0 : font.GetLogFontRef().lfWeight >= kBoldWeight ? kBoldLineWidth : kLineWidth;
  Graph *pGraph = chart.GetGraph();
  ChartEngine::SetObjAttr(pGraph, kObjDataLine, INT16(nSeries), kAny, kAttrLineWidth, nWidth);
  COLORREF color = bMono ? 0 : chart.GetSeriesColor(nColorIndex);
  // This comes after the monochrome choice, so a blank tree member is white in monochrome as well.
  // A non-negative nActual also proves that pRows is not null.
  if (nActual >= 0 && pRows->IsBinTreeMember(nRow, 0))
    color = kWhite;
  ChartEngine::SetObjAttr(pGraph, kObjDataLine, INT16(nSeries), kAny, kAttrLineColor, CVZBase::ToEngineColor(color));
}

// Lines 0 and 1 show the focus row's extremes, 5 and 6 their own values.
void FocusRowStatLineValue(CVZBase &chart, int nLine, int &bHas, double &dValue) {
  // Any other line leaves bHas and dValue as the caller set them, so the caller must initialise
  // both.
  switch (nLine) {
  case 0: dValue = chart.GetMinValue(chart.GetFocusRow()); break;
  case 1: dValue = chart.GetMaxValue(chart.GetFocusRow()); break;
  case 5:
  case 6: dValue = chart.GetStatLine(nLine).dValue; break;
  default: return;
  }
  bHas = 1;
}

}  // namespace

// ---- simple bar ------------------------------------------------------------------

int CVZSimpleBar::ApplyAttributes() {
  // The base version runs between the two steps: the engine has the chart kind before it, and the
  // value source is stored after it so that this chart has the last word. The other charts here
  // keep the same order.
  SetChartKind(m_pGraph, 2, 8);
  const int nResult = CVZ2dBase::ApplyAttributes();
  m_nValueSource = 4;
  return nResult;
}

// Outside tile mode five rows give a limit of 1 and no rows give 0; InstallCounts later turns that
// 0 into one engine row. In tile mode both counts pass through uncut.
void CVZSimpleBar::GetLimits(int &nRows, int &nCols) {
  nCols = m_nCols;
  if (m_bTileMode) {
    nRows = m_nRows;
    return;
  }
  nRows = m_nRows > 0 ? 1 : 0;
  nCols = HoldToCategories(0, nCols);
}

// The engine sees a single series, so the record always names series 0; nColorIndex only selects
// which row's colour it gets.
void CVZSimpleBar::ApplyFocusSeriesColor(int nColorIndex) {
  ChartEngine::SetNumberSL(m_pGraph, kAttrSeriesColorsOn, 1);
  const COLORREF color = m_bMonochrome ? 0 : GetSeriesColor(nColorIndex);
  ChartEngine::SetAttrSL(m_pGraph, kAttrSeriesColor, SeriesColorRecord{0, ToEngineColor(color)});
}

void CVZSimpleBar::ApplySeriesColors() { ApplyFocusSeriesColor(m_bTileMode ? 0 : GetFocusRow()); }

// The flag is used up here and the base is called with 0. A caller that passes flag 0, such as
// GetMinValue, therefore gets the focus row's value whatever row it names.
int CVZSimpleBar::GetValue(int nRow, int nCol, double *pValue, int nFlag) {
  if (!nFlag)
    nRow = GetFocusRow();
  else if (!IsRowShown(nRow))
    return 0;
  return CVZ2dBase::GetValue(nRow, nCol, pValue, 0);
}

// ---- simple line -----------------------------------------------------------------

int CVZSimpleLine::ApplyAttributes() {
  SetChartKind(m_pGraph, 3, 0);
  ChartEngine::SetNumberSL(m_pGraph, kAttrSingleSeries, 1);
  const INT16 rowTitleBox[4] = {-2000, 15383, 2000, 12883};
  ChartEngine::SetAttrSL(m_pGraph, kAttrRowTitleBox, rowTitleBox);
  ChartEngine::SetObjAttr(m_pGraph, kObjX1Title, kAny, kAny, kAttrPlacement, INT16(1));
  // The markers are switched on each time this runs, so a different m_bShowMarker has to be set
  // afterwards to last.
  const int nResult = CVZ2dBase::ApplyAttributes();
  m_nValueSource = 4;
  m_bShowMarker = 1;
  return nResult;
}

// Takes the focus row in tile mode too, where the simple bar uses colour 0, so that the series
// colour agrees with the line colour ApplySeriesTitleFont sets.
void CVZSimpleLine::ApplySeriesColors() { ApplyFocusSeriesColor(GetFocusRow()); }

// The font passed in is ignored: ApplyRowLine asks the document for the focus row's own font.
// Without a document nothing is set and the result is 0.
int CVZSimpleLine::ApplySeriesTitleFont(CFontAtom *) {
  if (!m_pDoc)
    return 0;
  ApplyRowLine(*this, 0, GetFocusRow(), GetFocusRow());
  return 1;
}

// The mode is written after the base has applied its axes, so that it is the value that stays.
void CVZSimpleLine::ApplyAxes() {
  CVZ2dBase::ApplyAxes();
  ChartEngine::SetNumberSL(m_pGraph, kAttrAxisMode, 2);
}

// When the values are off only the show attribute is written; the place and colour are sent again
// when they are next turned on.
void CVZSimpleLine::ApplyShowDataValues() {
  ChartEngine::SetNumberSL(m_pGraph, kAttrShowDataValues, m_bShowDataValues != 0);
  if (!m_bShowDataValues)
    return;
  ChartEngine::SetNumberSL(m_pGraph, kAttrDataValuePlaceA, kLineDataValuePlace);
  ChartEngine::SetNumberSL(m_pGraph, kAttrDataValuePlaceB, kLineDataValuePlace);
  ChartEngine::SetObjAttr(m_pGraph, kObjDataValues, kAny, kAny, kAttrFontColor, ToEngineColor(0));
}

void CVZSimpleLine::LayoutTitles(CDC *pDC, const CRect &rect) {
  SizeCategoryLabels(pDC);
  DecideLabelStagger(pDC, rect.bottom);
  SetValueLabelSize(pDC);
  if (GetShowDataValues()) {
    ChartEngine::SetNumberSI(m_pGraph, kAttrDataValueAuto, 0);
    ChartEngine::SetObjAttr(m_pGraph, kObjDataValues, kAny, kAny, kAttrLabelMode, INT16(0));
  }
  FitValueAxisTitle(pDC);
  FitRowTitle(pDC);
  FitSubtitle(pDC);
}

// ---- clustered bar ---------------------------------------------------------------

int CVZClusteredBar::ApplyAttributes() {
  SetChartKind(m_pGraph, 2, 8);
  ChartEngine::SetNumberSL(m_pGraph, kAttrSingleSeries, 0);
  const int nResult = CVZ2dBase::ApplyAttributes();
  m_nValueSource = 1;
  // Data values start off, but this class keeps the base's setter, so a later SetShowDataValues(1)
  // shows them.
  CVZ2dBase::SetShowDataValues(0);
  return nResult;
}

void CVZClusteredBar::GetStatLineValue(int nLine, int &bHas, double &dValue) {
  FocusRowStatLineValue(*this, nLine, bHas, dValue);
}

// ---- stacked bar -----------------------------------------------------------------

int CVZStackedBar::ApplyAttributes() {
  SetChartKind(m_pGraph, 2, 4);
  ChartEngine::SetNumberSL(m_pGraph, kAttrSingleSeries, 0);
  const int nResult = CVZ2dBase::ApplyAttributes();
  m_nValueSource = 1;
  SetShowDataValues(0);
  m_bShowSummaryRow = 0;
  return nResult;
}

// The percent-of-column step drops the last row from the count, so 5 rows with a shown summary
// become 4. It comes after the cuts, and ComputeDataRange relies on it to keep the summary out of
// the stacks.
void CVZStackedBar::GetLimits(int &nRows, int &nCols) {
  nRows = m_nRows;
  nCols = m_nCols;
  if (m_bTileMode)
    return;
  nRows = HoldToCategories(1, nRows);
  nCols = HoldToCategories(0, nCols);
  // If the category cut leaves 200 rows by 300 columns, that is 60,000 cells, so the rows drop to
  // 180. The 54,000 cells left are still too many, so the columns drop to 180 as well, which makes
  // 32,400 and fits.
  if (!m_Scroll[0].nUseBar && !m_Scroll[1].nUseBar) {
    // Unsigned: a negative count is as large as any.
    constexpr unsigned long long kMaxCells = 32767;
    constexpr unsigned kCut = 180;
    if (1ull * unsigned(nRows) * unsigned(nCols) > kMaxCells)
      nRows = int(std::min(unsigned(nRows), kCut));
    if (1ull * unsigned(nRows) * unsigned(nCols) > kMaxCells)
      nCols = int(std::min(unsigned(nCols), kCut));
  }
  // No summary row to leave out of no rows.
  if (nRows > 0 && m_pDoc && m_pDoc->GetValueMode() == kPercentOfColumn && IsSummaryRowShown() && CheckRowLimit())
    --nRows;
}

// The running sums go back to zero so that the next group stacks from the axis again. Groups of 3
// + 4 and 5 fold to a tallest stack of 7, not 12.
void CVZStackedBar::FoldStackSums(double &dPos, double &dNeg, double &dPosMax, double &dNegMin) {
  dPosMax = std::max(dPosMax, dPos);
  dNegMin = std::min(dNegMin, dNeg);
  dPos = dNeg = 0.0;
}

// Without a row map no row ends a group, and the whole column counts as one stack.
BOOL CVZStackedBar::EndsTileGroup(int nRow) {
  CAxisMap *pRows = GetRowMap();
  return pRows && pRows->GetGroupEndDepth(nRow) > 0;
}

// The range covers both single values and stack sums. A column of 3, 4 and -2 gives -2 to 7; one
// of 3 and 4 gives 3 to 7, since the minimum is not pulled down to zero. The maximum is raised to
// at least 0, and a chart without values gets 0 to 0.
void CVZStackedBar::ComputeDataRange() {
  double dMin = 0.0, dMax = 0.0;
  if (m_nRows > 0 && m_nCols > 0) {
    // The limits are used instead of m_nRows and m_nCols, so rows that are cut off or left out do
    // not stretch the axis.
    int nRows = 0, nCols = 0;
    GetLimits(nRows, nCols);
    bool bAny = false;
    // These carry over from column to column in tile mode, which does no harm because dMax and
    // dMin also span the columns.
    double dPosMax = 0.0, dNegMin = 0.0;
    for (int nCol = 0; nCol < nCols; ++nCol) {
      double dPos = 0.0, dNeg = 0.0;
      bool bPos = false, bNeg = false;
      for (int nRow = 0; nRow < nRows; ++nRow) {
        double dValue = 0.0;
        if (!GetValue(nRow, nCol, &dValue, 0))
          continue;
        (dValue >= 0 ? dPos : dNeg) += dValue;
        (dValue >= 0 ? bPos : bNeg) = true;
        dMin = bAny ? std::min(dMin, dValue) : dValue;
        dMax = bAny ? std::max(dMax, dValue) : dValue;
        bAny = true;
        if (m_bTileMode && EndsTileGroup(nRow))
          FoldStackSums(dPos, dNeg, dPosMax, dNegMin);
      }
      // Folding again after a group that has just closed changes nothing, because both sums are
      // then 0 and the extremes start at 0.
      if (m_bTileMode) {
        // A group the row axis leaves open at the end still stacks.
        FoldStackSums(dPos, dNeg, dPosMax, dNegMin);
        dPos = dPosMax;
        dNeg = dNegMin;
      }
      if (bPos)
        dMax = std::max(dMax, dPos);
      // Without the bNeg test an all-positive column would pull the minimum to 0 through its empty
      // negative sum.
      if (bNeg)
        dMin = std::min(dMin, dNeg);
    }
  }
  m_dDataMin[0] = dMin;
  m_dDataMax[0] = std::max(dMax, 0.0);
}

// ---- multiple line ---------------------------------------------------------------

int CVZMultLine::ApplyAttributes() {
  SetChartKind(m_pGraph, 3, 0);
  ChartEngine::SetNumberSL(m_pGraph, kAttrSingleSeries, 0);
  const int nResult = CVZ2dBase::ApplyAttributes();
  m_nValueSource = 1;
  m_bShowMarker = 1;
  SetShowDataValues(0);
  return nResult;
}

int CVZMultLine::ApplySeriesTitleFont(CFontAtom *) {
  if (!m_pDoc)
    return 0;
  INT16 nSeries = 0, nGroups = 0;
  ChartEngine::GetSeriesGroupCount(m_pGraph, 1, nSeries, nGroups);
  for (int i = 0; i < nSeries; ++i) {
    // An engine series is a place on screen, so MapToDocument turns it into the shown row; column
    // -1 means that no column is asked for. The colour goes by the place i, not by the mapped row.
    // A series without a row passes -1 and gets no member font.
    int nRow = i, nCol = -1;
    ApplyRowLine(*this, i, MapToDocument(nRow, nCol, 1) ? nRow : -1, i);
  }
  return 1;
}

void CVZMultLine::ApplyAxes() {
  CVZ2dBase::ApplyAxes();
  ChartEngine::SetNumberSL(m_pGraph, kAttrAxisMode, 2);
}

void CVZMultLine::GetStatLineValue(int nLine, int &bHas, double &dValue) {
  FocusRowStatLineValue(*this, nLine, bHas, dValue);
}

// ---- saved settings --------------------------------------------------------------

using namespace ChartSettings;

// With one series there are no groups to space, so just the bar spacing is kept here, while the
// clustered bar also has GroupSpacing.
std::vector<Row> CVZSimpleBar::OwnRows() {
  return Join({{Flag("Vertical", m_bVertical, true)}, DepthRows(m_bShowDepth, m_nDepthSize, m_nDepthAngle),
               {Number("BarSpacing", m_nBarSpacing, 20, Absent::Keep)}});
}

std::vector<Row> CVZSimpleLine::OwnRows() { return MarkerRows(m_bShowMarker, m_nMarkerSize, m_nMarkerShape); }

std::vector<Row> CVZClusteredBar::OwnRows() {
  return Join({{Flag("ShowSummaryRow", m_bShowSummaryRow, true)},
               DepthRows(m_bShowDepth, m_nDepthSize, m_nDepthAngle),
               {Number("BarSpacing", m_nBarSpacing, 20, Absent::Keep),
                Number("GroupSpacing", m_nGroupSpacing, 20, Absent::Keep)}});
}

std::vector<Row> CVZStackedBar::OwnRows() {
  return Join({{Flag("ShowSummaryRow", m_bShowSummaryRow, true)},
               DepthRows(m_bShowDepth, m_nDepthSize, m_nDepthAngle)});
}

std::vector<Row> CVZMultLine::OwnRows() {
  return Join({{Flag("ShowSummaryRow", m_bShowSummaryRow, true)},
               MarkerRows(m_bShowMarker, m_nMarkerSize, m_nMarkerShape)});
}
