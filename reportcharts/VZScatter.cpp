/*
 * Sets up, lays out and feeds two charts of the focus row, both of which read two values from a
 * report column. The scatter chart gives the engine two columns per report column, while the
 * correlation chart gives the two values as engine rows over the report columns. GetLimits sets
 * these counts, LocalToDocument shifts tile positions and GetValue turns an engine cell back into
 * a report cell, so a change to the pairing in one of them must be carried to the others, to
 * ComputeDataRange and to ApplyHiddenCategories. The attribute, axis and layout methods send the
 * chart's members to the engine, and the base classes do the drawing.
 */
#include "VZScatter.h"

#include <algorithm>
#include <cstdint>

#include "AxisMap.h"
#include "DeviceContext.h"
#include "DrawObjects.h"
#include "MainApp.h"
#include "MainDoc.h"
#include "ReportAxes.h"
#include "StateBuffer.h"
#include "core/vz_codes.h"

namespace {

using vzcodes::kAny;

// Graph-wide attribute codes.
constexpr INT16 kAttr6 = 6;
using vzcodes::kAttr16;
using vzcodes::kAttrXLabelAuto;
constexpr INT16 kAttr24 = 24;
constexpr INT16 kAttrGridY2 = 39;
using vzcodes::kAttrGridY1;
constexpr INT16 kAttrGridX = 41;
constexpr INT16 kAttrHiddenPoint = vzcodes::kAttrHiddenRow;
using vzcodes::kAttrMarkerSize;
using vzcodes::kAttrOrientation;
using vzcodes::kAttrDataValuePlaceA;
using vzcodes::kAttrDataValuePlaceB;
using vzcodes::kAttrShowDataValues;
using vzcodes::kAttrAxisMode;
constexpr INT16 kAttr121 = 121;
using vzcodes::kAttr125;
using vzcodes::kAttr126;
constexpr INT16 kAttrXAxisOn = 127;
constexpr INT16 kAttrFormatY2 = 129;
constexpr INT16 kAttrShowSecondAxis = 135;
using vzcodes::kAttrShowPrimeAxis;
constexpr INT16 kAttrShowRightAxis = 137;
constexpr INT16 kAttrSeriesAxis = 140;
constexpr INT16 kAttrManyGridLines = 144;
constexpr INT16 kAttr246 = 246;
constexpr INT16 kAttr96 = 96;
constexpr INT16 kAttrSeriesFlag = 97;
using vzcodes::kAttrCommonLook;
using vzcodes::kAttrGraphType;
using vzcodes::kAttrRowTitleBox;
using vzcodes::kAttrY1TitleBox;
constexpr INT16 kAttrY2TitleBox = 56;
using vzcodes::kAttrFrame;
using vzcodes::kAttrSubtitleBox;

// Per-object attribute codes.
constexpr INT16 kAttr33 = 33;
using vzcodes::kAttrMarkerShape;
using vzcodes::kAttrPlacement;
using vzcodes::kAttrFontColor;
using vzcodes::kAttrLabelMode;
using vzcodes::kAttrLineColor;

// Objects.
using vzcodes::kObjSubTitle;
using vzcodes::kObjMarkers;
using vzcodes::kObjDataValues;
using vzcodes::kObjRisers;
using vzcodes::kObjXLabels;
using vzcodes::kObjXAxisLine;
using vzcodes::kObjX1Title;
using vzcodes::kObjY1Title;
using vzcodes::kObjY2Labels;
constexpr INT16 kObjY2AxisLine = 303;
using vzcodes::kObjY2Title;

constexpr INT16 kLabelLayer = 1;
constexpr INT16 kLabelGap60 = 60;
constexpr COLORREF kBlack = 0;
constexpr COLORREF kLightGrey = ChartRGB(192, 192, 192);
// The full width (and height) of the engine's virtual space.
constexpr int kSpan = 32766;
// Half of kSpan: virtual positions run from -16383 to 16383, so adding kEdge gives a distance from
// the left or bottom edge.
constexpr int kEdge = 16383;

#pragma pack(push, 1)
// Two INT16 the engine reads as one record (graph type, series records).
struct WordPair {
  INT16 first;
  INT16 second;
};
// A box in virtual units: left, top, right, bottom.
struct Box {
  // Virtual y grows upward, so top is the larger number, as in the scatter frame with 10633 over
  // -8433.
  INT16 left;
  INT16 top;
  INT16 right;
  INT16 bottom;
};
#pragma pack(pop)
// The engine is handed these records as raw memory, so padding or a wider field would shift what
// it reads.
static_assert(sizeof(WordPair) == 4);
static_assert(sizeof(Box) == 8);

// The seven words of a grid attribute from a grid record.
struct GridWords {
  INT16 words[7];
};
static_assert(sizeof(GridWords) == 14);

// The second word is 1 for a manual grid and 0 for an automatic one. A manual grid of style 4 with
// 10 lines becomes {0, 1, 1, 4, 0, 10, 0}.
GridWords GridWordsOf(const CVZBase::GridInfo &grid) {
  return {{0, INT16(grid.nAutoGrid ? 0 : 1), 1, INT16(grid.nStyle), 0, grid.nGridLines, 0}};
}

ChartEngine::ScaleRecord ScaleOf(SHORT bManual, double dMax, double dMin) {
  return ChartEngine::ScaleRecord{bManual, dMax, dMin};
}

// Clamps instead of wrapping: 40000 becomes 32767, where a plain cast would turn it into -25536
// and throw a box edge to the other side.
INT16 Short(int n) { return INT16(std::clamp(n, -32768, 32767)); }

// The smallest and largest value a read gives over engine columns (first,
// first + step, ...) below nEnd; 0 and 0 when none has a value.
template <class Read> void ValueRange(int nFirst, int nStep, int nEnd, Read read, double &dMin, double &dMax) {
  bool bAny = false;
  dMin = dMax = 0.0;
  for (int col = nFirst; col < nEnd; col += nStep) {
    double dValue = 0.0;
    if (!read(col, dValue))
      continue;
    // The first value read seeds both ends. Comparing it with the starting 0 would stretch a range
    // of 5 to 9 down to 0.
    dMin = bAny ? std::min(dMin, dValue) : dValue;
    dMax = bAny ? std::max(dMax, dValue) : dValue;
    bAny = true;
  }
}

// The secondary axis takes the primary's scale and grid lines when the
// chart says so. A chart without a document draws the sample values, which
// its data range does not describe: it keeps the engine's own scales.
void FollowPrimaryAxis(CVZBase &chart) {
  if (chart.GetUsePrimeAxisSetting() && chart.GetDocument())
    chart.SetUsePrimeAxisSetting(1);
}

}  // namespace

// ---- scatter --------------------------------------------------------------------

int CVZScatter::ApplyAttributes() {
  ChartEngine::SetAttrSL(m_pGraph, kAttrGraphType, WordPair{5, 3});
  ChartEngine::SetObjAttr(m_pGraph, kObjY2Title, kAny, kAny, kAttrFontColor, ToEngineColor(kBlack));
  ChartEngine::SetObjAttr(m_pGraph, kObjY2Title, kAny, kAny, kAttrLabelMode, INT16(0));
  ChartEngine::SetNumberSL(m_pGraph, kAttrCommonLook, 1);
  CVZ2dBase::ApplyAttributes();
  // From here on the settings follow the base's attributes, so they hold whatever the base has set
  // for the same members and codes.
  ChartEngine::SetNumberSL(m_pGraph, kAttr126, 1);
  m_nValueSource = 4;
  m_bVertical = 1;
  ChartEngine::SetNumberSL(m_pGraph, kAttrOrientation, 1);
  ChartEngine::SetNumberSL(m_pGraph, kAttrShowPrimeAxis, 0);
  ChartEngine::SetNumberSL(m_pGraph, kAttrShowSecondAxis, 0);
  SetShowDataValues(0);
  ChartEngine::SetNumberSI(m_pGraph, kAttr6, 0);
  ChartEngine::SetNumberSI(m_pGraph, kAttr16, 1);
  ChartEngine::SetLayerAttr(m_pGraph, kLabelLayer, kObjXLabels, kAny, kAny, kAttr33, &kLabelGap60,
                            sizeof kLabelGap60);
  // With the first bar unused, GetLimits cuts a very large number of points outside tile mode.
  m_Scroll[0].nUseBar = m_Scroll[1].nUseBar = 0;
  return 1;
}

void CVZScatter::SetMarkers(int nShape, int nSize) {
  m_nMarkerShape = nShape;
  m_nMarkerSize = SHORT(nSize);
  INT16 nSeries = 0, nGroups = 0;
  ChartEngine::GetSeriesGroupCount(m_pGraph, 1, nSeries, nGroups);
  for (INT16 i = 0; i < nSeries; ++i)
    ChartEngine::SetObjAttr(m_pGraph, kObjMarkers, i, kAny, kAttrMarkerShape, Short(nShape ? nShape : 1));
  ChartEngine::SetNumberSL(m_pGraph, kAttrMarkerSize, nSize ? nSize : 750);
}

void CVZScatter::RefreshOverlays() {
  // The count is asked for anew on each call, because the flag below is set series by series and a
  // series added since the last call would lack it.
  INT16 nSeries = 0, nGroups = 0;
  ChartEngine::GetSeriesGroupCount(m_pGraph, 1, nSeries, nGroups);
  for (INT16 i = 0; i < nSeries; ++i)
    ChartEngine::SetAttrSL(m_pGraph, kAttr96, WordPair{i, 1});
  FollowPrimaryAxis(*this);
  CVZ2dBase::RefreshOverlays();
}

void CVZScatter::ApplyAxes() {
  m_bVertical = 1;
  ChartEngine::SetNumberSL(m_pGraph, kAttrOrientation, 1);
  ChartEngine::SetNumberSL(m_pGraph, kAttrShowPrimeAxis, m_nShowPrimeAxis);
  ChartEngine::SetNumberSL(m_pGraph, kAttrShowSecondAxis, m_nShowSecondAxis);
  ChartEngine::SetNumberSL(m_pGraph, kAttrXAxisOn, 1);
  ChartEngine::SetObjAttr(m_pGraph, kObjXAxisLine, kAny, kAny, kAttrLineColor, ToEngineColor(kLightGrey));
  ChartEngine::SetObjAttr(m_pGraph, kObjXLabels, kAny, kAny, kAttrFontColor, ToEngineColor(kBlack));
  ChartEngine::SetAttrSL(m_pGraph, ChartEngine::kAttrScale, ScaleOf(m_bManualScale, m_dScaleMax, m_dScaleMin));
  // The second scale belongs to the x axis here. The correlation chart sends the same three
  // members under kAttrScale2 instead.
  ChartEngine::SetAttrSL(m_pGraph, ChartEngine::kAttrScaleX, ScaleOf(m_bManualScale2, m_dScaleMax2, m_dScaleMin2));
}

void CVZScatter::ApplyGrids() {
  ChartEngine::SetAttrSL(m_pGraph, kAttrGridY1, GridWordsOf(m_Grid[0]));
  // The second grid goes out under kAttrGridY2 here and under kAttrGridX in the correlation chart,
  // so the two overrides cannot be merged as they stand.
  ChartEngine::SetAttrSL(m_pGraph, kAttrGridY2, GridWordsOf(m_Grid[1]));
}

int CVZScatter::ApplyAxisTitleFont(int bSecond, CFontAtom *pFont) {
  if (!bSecond)
    return CVZ2dBase::ApplyAxisTitleFont(0, pFont);
  // The second title's font is shared with the x labels, but they follow only once the title has
  // taken it. The result tells of the title alone.
  const int nResult = ApplyFontToObject(kObjY2Title, kAny, kAny, pFont, 1);
  if (nResult == 1)
    ApplyFontToObject(kObjXLabels, kAny, kAny, pFont, 1);
  return nResult;
}

int CVZScatter::ApplyCellLook(int nRow, int nCol, int nStyle, COLORREF crFore, COLORREF crBack, CFontAtom *) {
  // Cells of other rows are not in the picture, so they report 0 and change nothing.
  if (nRow != GetFocusRow())
    return 0;
  return ApplyAreaLook(kObjMarkers, nCol, 0, 0, crFore, crBack, nStyle, nStyle != 0);
}

void CVZScatter::ComputeDataRange() {
  const int nFocus = GetFocusRow();
  // Every row reads the focus row's cells, so one shown row is enough.
  bool bRead = nFocus < m_nRows && m_nCols > 0;
  if (bRead && m_bTileMode) {
    bRead = false;
    // One shown row settles it, so the search stops there. When no row of the tile is shown, the
    // range below comes out as 0 to 0.
    for (int row = 0; row < m_nRows && !bRead; ++row)
      bRead = IsRowShown(row) != 0;
  }
  for (int nAxis = 0; nAxis < 2; ++nAxis) {
    // The flag 1 makes GetValue take nAxis as the value to read, so the engine column serves only
    // to find the report column.
    auto read = [&](int col, double &dValue) { return GetValue(nAxis, col, &dValue, 1) != 0; };
    // Stepping through the odd engine columns meets each report column once: with 3 columns it
    // reads 1, 3 and 5, which halve to 0, 1 and 2.
    ValueRange(1, 2, bRead ? 2 * m_nCols : 0, read, m_dDataMin[nAxis], m_dDataMax[nAxis]);
  }
}

void CVZScatter::ApplyHiddenCategories(BOOL bHide) {
  int nRows = 0, nPoints = 0;
  GetHiddenCategoryCounts(nRows, nPoints, bHide);
  // The tile counts report columns, one point each; the engine's two per
  // point.
  if (!m_bTileMode)
    nPoints /= 2;
  for (int i = 0; i < nPoints; ++i) {
    // A point is looked up by the first of its two engine columns, and halving the mapped column
    // below gives the report column that the ranking knows.
    int nRow = -1, nCol = 2 * i;
    if (!MapToDocument(nRow, nCol, 1))
      continue;
    const bool bRanked = nCol >= 0 && IsRankCategory(1, nCol / 2);
    // The flag is written for points that stay visible too, so a point hidden by an earlier call
    // comes back when the ranking changes or bHide is 0.
    ChartEngine::SetAttrSL(m_pGraph, kAttrHiddenPoint, WordPair{Short(i), INT16(bHide && bRanked ? 1 : 0)});
  }
}

int CVZScatter::DrawInRect(CDC *pDC, int nLeft, int nTop, int nRight, int nBottom, CellPos *pPos,
                           unsigned nOptions) {
  // Bit 0x8000 leaves both switches as they stand. Without it both are rewritten: 0x28 turns both
  // on, and 0 turns both off.
  if (!(nOptions & 0x8000)) {
    ChartEngine::SetNumberSL(m_pGraph, kAttrFormatY2, (nOptions & 0x8) != 0);
    ChartEngine::SetNumberSL(m_pGraph, kAttr126, (nOptions & 0x20) != 0);
  }
  return CVZ2dBase::DrawInRect(pDC, nLeft, nTop, nRight, nBottom, pPos, nOptions);
}

void CVZScatter::Draw(CDC *pDC, int nLeft, int nTop, int nRight, int nBottom) {
  const GridInfo &grid = m_Grid[1];
  // The line count matters for a manual grid only: 13 lines set the attribute, while 12 lines or
  // an automatic grid clear it. It is sent before the base draws so that it holds for this
  // picture.
  ChartEngine::SetNumberSI(m_pGraph, kAttrManyGridLines, !grid.nAutoGrid && grid.nGridLines > 12);
  CVZ2dBase::Draw(pDC, nLeft, nTop, nRight, nBottom);
}

void CVZScatter::LayoutFrame(CDC *, const CRect &rect) {
  ChartEngine::SetAttrSL(m_pGraph, kAttrRowTitleBox, Box{-16383, 15383, 16383, 12883});
  ChartEngine::SetObjAttr(m_pGraph, kObjX1Title, kAny, kAny, kAttrPlacement, INT16(1));
  // A narrow chart moves its x title left, twice as far on the left edge.
  const int nWidth = rect.Width();
  // At a width of 300 e is 50 * 20 = 1000, so the title box runs from 8883 to 12383 instead of
  // 10883 to 13383. Counting a negative width as 0 holds e to 7000 at most.
  const int e = m_pDoc && nWidth < 350 ? (350 - std::max(nWidth, 0)) * 20 : 0;
  ChartEngine::SetAttrSL(m_pGraph, kAttrY2TitleBox, Box{Short(10883 - 2 * e), -13433, Short(13383 - e), -14633});
  ChartEngine::SetObjAttr(m_pGraph, kObjY2Title, kAny, kAny, kAttrPlacement, INT16(2));
  ChartEngine::SetAttrSL(m_pGraph, kAttrY1TitleBox, Box{-14633, 14633, 16383, 13433});
  ChartEngine::SetObjAttr(m_pGraph, kObjY1Title, kAny, kAny, kAttrPlacement, INT16(0));
  ChartEngine::SetAttrSL(m_pGraph, kAttrFrame, Box{-11633, 10633, 13633, -8433});
}

// ---- correlation ----------------------------------------------------------------

int CVZCorrelation::ApplyAttributes() {
  ChartEngine::SetAttrSL(m_pGraph, kAttrGraphType, WordPair{2, 9});
  CVZ2dBase::ApplyAttributes();
  // Set after the base's attributes, so that the second grid starts with this style whatever the
  // base chose.
  m_Grid[1].nStyle = 4;
  m_bShowMarker = 1;
  ChartEngine::SetNumberSL(m_pGraph, kAttrMarkerSize, m_nMarkerSize);
  ChartEngine::SetObjAttr(m_pGraph, kObjY2Labels, kAny, kAny, kAttrPlacement, INT16(0));
  m_nValueSource = 4;
  ChartEngine::SetNumberSL(m_pGraph, kAttr126, 1);
  ChartEngine::SetObjAttr(m_pGraph, kObjY2Title, kAny, kAny, kAttrFontColor, ToEngineColor(kBlack));
  ChartEngine::SetObjAttr(m_pGraph, kObjY2Title, kAny, kAny, kAttrLabelMode, INT16(0));
  ChartEngine::SetObjAttr(m_pGraph, kObjY2Title, kAny, kAny, kAttrPlacement, INT16(1));
  // The qualified name calls the base's version directly and passes by any override.
  CVZ2dBase::SetShowDataValues(0);
  return 1;
}

void CVZCorrelation::SetMarkers(int nShape, int nSize) {
  m_nMarkerShape = nShape;
  m_nMarkerSize = SHORT(nSize);
  // Only series 1 carries markers. Hidden markers send shape 0 while m_nMarkerShape keeps the
  // chosen one, so a later call with m_bShowMarker set can show it again. Unlike in the scatter
  // chart, a 0 is passed on without a default.
  ChartEngine::SetObjAttr(m_pGraph, kObjMarkers, 1, kAny, kAttrMarkerShape, Short(m_bShowMarker ? nShape : 0));
  ChartEngine::SetNumberSL(m_pGraph, kAttrMarkerSize, m_nMarkerSize);
}

void CVZCorrelation::RefreshOverlays() {
  // Both settings address series 1, the one SetMarkers gives its shape; series 0 is the one whose
  // risers ApplyCellLook colours.
  ChartEngine::SetObjAttr(m_pGraph, kObjRisers, 1, kAny, kAttrSeriesFlag, INT16(1));
  ChartEngine::SetAttrSL(m_pGraph, kAttrSeriesAxis, WordPair{1, 1});
  FollowPrimaryAxis(*this);
  CVZ2dBase::RefreshOverlays();
}

void CVZCorrelation::ApplyAxes() {
  ChartEngine::SetNumberSL(m_pGraph, kAttrShowPrimeAxis, 0);
  ChartEngine::SetNumberSL(m_pGraph, kAttrShowRightAxis, 1);
  ChartEngine::SetNumberSL(m_pGraph, kAttrXLabelAuto, 0);
  ChartEngine::SetNumberSL(m_pGraph, kAttr24, 0);
  ChartEngine::SetNumberSL(m_pGraph, kAttrFormatY2, 1);
  ChartEngine::SetObjAttr(m_pGraph, kObjY2AxisLine, kAny, kAny, kAttrLineColor, ToEngineColor(kLightGrey));
  ChartEngine::SetObjAttr(m_pGraph, kObjY2Labels, kAny, kAny, kAttrFontColor, ToEngineColor(kBlack));
  ChartEngine::SetAttrSL(m_pGraph, ChartEngine::kAttrScale, ScaleOf(m_bManualScale, m_dScaleMax, m_dScaleMin));
  ChartEngine::SetAttrSL(m_pGraph, ChartEngine::kAttrScale2, ScaleOf(m_bManualScale2, m_dScaleMax2, m_dScaleMin2));
  ChartEngine::SetNumberSI(m_pGraph, kAttrAxisMode, 1);
  ChartEngine::SetNumberSI(m_pGraph, kAttr121, 2);
}

void CVZCorrelation::ApplyGrids() {
  ChartEngine::SetAttrSL(m_pGraph, kAttrGridY1, GridWordsOf(m_Grid[0]));
  ChartEngine::SetAttrSL(m_pGraph, kAttrGridX, GridWordsOf(m_Grid[1]));
}

void CVZCorrelation::ApplyShowDataValues() {
  ChartEngine::SetNumberSL(m_pGraph, kAttrShowDataValues, m_bShowDataValues ? 257 : 0);
  // Turning the values off takes only the 0 sent above. Their placement and colour are sent again
  // each time they are on.
  if (!m_bShowDataValues)
    return;
  ChartEngine::SetAttrSL(m_pGraph, kAttr246, WordPair{0, 1});
  ChartEngine::SetAttrSL(m_pGraph, kAttr246, WordPair{1, 0});
  ChartEngine::SetNumberSI(m_pGraph, kAttrDataValuePlaceA, 0);
  ChartEngine::SetNumberSI(m_pGraph, kAttrDataValuePlaceB, 0);
  ChartEngine::SetObjAttr(m_pGraph, kObjDataValues, kAny, kAny, kAttrFontColor, ToEngineColor(kBlack));
}

int CVZCorrelation::ApplyCellLook(int nRow, int nCol, int nStyle, COLORREF crFore, COLORREF crBack, CFontAtom *) {
  if (nRow != GetFocusRow())
    return 0;
  // The report column is the group within series 0 here, whereas the scatter chart passes it in
  // the series position.
  return ApplyAreaLook(kObjRisers, 0, nCol, 0, crFore, crBack, nStyle, nStyle != 0);
}

void CVZCorrelation::ComputeDataRange() {
  const bool bRead = GetFocusRow() < m_nRows && m_nCols > 0;
  for (int nAxis = 0; nAxis < 2; ++nAxis) {
    auto read = [&](int col, double &dValue) { return GetValue(nAxis, col, &dValue, 0) != 0; };
    ValueRange(0, 1, bRead ? m_nCols : 0, read, m_dDataMin[nAxis], m_dDataMax[nAxis]);
    // Only the upper end is drawn to 0: values from -8 to -3 give a range of -8 to 0, while 4 to 9
    // stays 4 to 9.
    m_dDataMax[nAxis] = std::max(m_dDataMax[nAxis], 0.0);
  }
}

namespace {

// Saves the chart's engine state and draw options for the scope's life.
class KeptState {
public:
  // The chart is borrowed, not owned, and must outlive this object, since the destructor pops the
  // state back into it.
  explicit KeptState(CVZBase *pChart) : m_pChart(pChart) { m_states.Push(pChart); }
  ~KeptState() { m_states.Pop(m_pChart); }
  // A copy would pop the same state a second time, so copying is ruled out.
  KeptState(const KeptState &) = delete;
  KeptState &operator=(const KeptState &) = delete;

private:
  CVZBase *m_pChart;
  CStateBuffer m_states;
};

// A brush selected into a device context for the scope's life.
class SelectedBrush {
public:
  // SelectObject hands back the brush that was selected before, which the destructor needs to
  // leave the device context as it was found.
  SelectedBrush(CDC *pDC, CBrush *pBrush) : m_pDC(pDC), m_pPrevious(pDC->SelectObject(pBrush)) {}
  ~SelectedBrush() { m_pDC->SelectObject(m_pPrevious); }
  SelectedBrush(const SelectedBrush &) = delete;
  SelectedBrush &operator=(const SelectedBrush &) = delete;

private:
  CDC *m_pDC;
  CBrush *m_pPrevious;
};

}  // namespace

int CVZCorrelation::DrawInRect(CDC *pDC, int nLeft, int nTop, int nRight, int nBottom, CellPos *pPos,
                               unsigned nOptions) {
  // Taken before the option bits are applied, so that the state put back on return is the caller's
  // and not the one written below.
  KeptState kept(this);
  if (!(nOptions & 0x8000)) {
    // This option goes to a member because FitTileEdges reads it to decide whether the right side
    // needs label room. It must be set before the base call.
    m_bFormatY2Labels = (nOptions & 0x8) != 0;
    ChartEngine::SetNumberSL(m_pGraph, kAttr126, (nOptions & 0x20) != 0);
  }
  return CVZ2dBase::DrawInRect(pDC, nLeft, nTop, nRight, nBottom, pPos, nOptions);
}

void CVZCorrelation::Draw(CDC *pDC, int nLeft, int nTop, int nRight, int nBottom) {
  // The base draws first, so the keys are painted over the finished chart and not covered by it.
  CVZ2dBase::Draw(pDC, nLeft, nTop, nRight, nBottom);
  const CRect rect(nLeft, nTop, nRight, nBottom);
  // No keys beside a chart the base did not draw.
  if (!pDC || !IsVisible() || !IsDataConsistent() || rect.Width() <= 0 || rect.Height() <= 0)
    return;
  for (int nAxis = 0; nAxis < 2; ++nAxis)
    DrawColorKey(pDC, nAxis, rect);
}

void CVZCorrelation::DrawColorKey(CDC *pDC, int nAxis, const CRect &rect) {
  INT16 nShown = 0;
  // Each axis has its own switch. The one for axis 1 is kAttr126, which DrawInRect sets from
  // option bit 0x20.
  ChartEngine::GetAttrSL(m_pGraph, nAxis == 0 ? kAttr125 : kAttr126, nShown);
  if (!nShown)
    return;
  // Pattern brushes exist for some numbers only, and a chart may have no
  // document: a key without its brush is left unfilled.
  CBrush solid;
  CBrush *pBrush = nullptr;
  if (!m_bMonochrome) {
    solid.CreateSolidBrush(GetSeriesColor(nAxis));
    pBrush = &solid;
  } else {
    // Pattern brushes are borrowed from the document or, without one, from the application; only
    // the solid brush is owned here.
    pBrush = m_pDoc ? m_pDoc->GetPatternBrush(nAxis) : GetMainApp().GetPatternBrush(nAxis);
  }
  if (!pBrush)
    return;
  INT16 key[4] = {}, title[4] = {};
  // The key's left and right come from this placement, while its top and bottom come from the
  // title box the engine holds, which LayoutFrame sets.
  PlaceAxisTitle(pDC, nAxis == 0 ? 2 : 3, rect, key, 1);
  ChartEngine::GetAttrSL(m_pGraph, nAxis == 0 ? kAttrY1TitleBox : kAttrY2TitleBox, title);
  // Device units inside the output rectangle, counted wide.
  auto x = [&](int v) { return rect.left + int(int64_t(v + kEdge) * rect.Width() / kSpan); };
  // Device y grows downward, so the distance is counted from the top edge. In a rectangle 400
  // high, 16383 lands on its top, 0 lies 200 below it and -16383 lies 400 below it.
  auto y = [&](int v) { return rect.top + int(int64_t(kEdge - v) * rect.Height() / kSpan); };
  const CRect box(x(key[0]), y(title[1]), x(key[2]), y(title[3]));
  // Declared after solid, so it is destroyed first: the old brush is back in the device context
  // before the solid one is deleted, as GDI requires.
  SelectedBrush selected(pDC, pBrush);
  pDC->FillRect(&box, pBrush);
}

namespace {

// The second value-axis title (object 305) fitted above the frame, over
// the chart area's full width or its left half less 20 units.
void FitSecondTitle(CVZBase &chart, CDC *pDC, bool bHalfWidth) {
  const CVZBase::TitleInfo *pTitle = chart.GetTitleRecord(3);
  if (!pTitle->nAutoFont) {
    chart.SetObjectFontHeight(kObjY2Title, 0);
    return;
  }
  CRect frame, area;
  chart.GetFrameRects(frame, area);
  // Only the strip above the frame is left for the title, so the fit depends on where the frame
  // stands at the time of the call.
  area.bottom = frame.top;
  // For an area from 0 to 400 the right edge becomes 0 + 200 - 20 = 180.
  if (bHalfWidth)
    area.right = area.left + area.Width() / 2 - 20;
  chart.FitTextToObject(pDC, chart.GetTitleRecordText(3), 3, area, kObjY2Title, 0);
}

}  // namespace

void CVZScatter::LayoutTitles(CDC *pDC, const CRect &) {
  SetValueLabelSize(pDC);
  SetXLabelSize(pDC, kObjXLabels);
  FitValueAxisTitle(pDC);
  FitSecondTitle(*this, pDC, false);
  FitRowTitle(pDC);
}

void CVZCorrelation::LayoutTitles(CDC *pDC, const CRect &rect) {
  SizeCategoryLabels(pDC);
  DecideLabelStagger(pDC, rect.bottom);
  SetValueLabelSize(pDC);
  // The second value has its labels on the second value axis here, so this sizing goes to those
  // labels and not to the x labels as in the scatter chart.
  SetXLabelSize(pDC, kObjY2Labels);
  SizeDataValueFont(pDC);
  FitRowTitle(pDC);
  FitValueAxisTitle(pDC);
  FitSecondTitle(*this, pDC, true);
}


void CVZCorrelation::LayoutFrame(CDC *pDC, const CRect &rect) {
  int nLeft = -11633, nTop = 15383, nRight = 11633, nBottom = -11633;
  if (!m_bTileMode) {
    ChartEngine::SetAttrSL(m_pGraph, kAttrRowTitleBox, Box{-16383, 15383, 16383, 12883});
    ChartEngine::SetObjAttr(m_pGraph, kObjX1Title, kAny, kAny, kAttrPlacement, INT16(1));
    nTop = 12383;
  }
  // Makes room for the taller of the two axis titles plus a gap. With a height of 900 the frame's
  // top falls from 12383 to 9983, or in a tile from 15383 to 12983.
  nTop -= std::max(MeasureAxisTitle(pDC, 2, rect, 0).cy, MeasureAxisTitle(pDC, 3, rect, 0).cy) + 1500;
  if (!m_Titles[1].text.IsEmpty()) {
    const Box subtitle{Short(nLeft), Short(nBottom + 2500), Short(nRight), Short(nBottom)};
    ChartEngine::SetAttrSL(m_pGraph, kAttrSubtitleBox, subtitle);
    ChartEngine::SetObjAttr(m_pGraph, kObjSubTitle, kAny, kAny, kAttrPlacement, INT16(1));
    // The subtitle box reaches from -11633 up to -9133, and the frame then starts at -9133 + 4250
    // = -4883, clear of it.
    nBottom = subtitle.top + 4250;
  }
  if (m_bTileMode)
    FitTileEdges(pDC, rect, nLeft, nRight);
  ChartEngine::SetAttrSL(m_pGraph, kAttrFrame, Box{Short(nLeft), Short(nTop), Short(nRight), Short(nBottom)});
  ChartEngine::SetObjAttr(m_pGraph, kObjY1Title, kAny, kAny, kAttrPlacement, INT16(0));
  ChartEngine::SetObjAttr(m_pGraph, kObjY2Title, kAny, kAny, kAttrPlacement, INT16(0));
  Box box{};
  // PlaceAxisTitle takes the address of the first of four INT16, as with the key array in
  // DrawColorKey, so Box must keep its packing and its order of left, top, right, bottom.
  PlaceAxisTitle(pDC, 2, rect, &box.left, 0);
  ChartEngine::SetAttrSL(m_pGraph, kAttrY1TitleBox, box);
  PlaceAxisTitle(pDC, 3, rect, &box.left, 0);
  ChartEngine::SetAttrSL(m_pGraph, kAttrY2TitleBox, box);
}

void CVZCorrelation::FitTileEdges(CDC *pDC, const CRect &rect, int &nLeft, int &nRight) {
  // An empty rectangle counts as one unit wide, because n divides all the conversions below.
  const int n = rect.Width() > 0 ? rect.Width() : 1;
  INT16 nSeries = 0, nGroups = 0;
  ChartEngine::GetSeriesGroupCount(m_pGraph, 1, nSeries, nGroups);
  // At least 1, since the frame's width is divided by it.
  const int nGroupCount = std::max<int>(nGroups, 1);
  // Room for the widest category label, shrunk until each group gets its
  // minimum width.
  int c = std::min(WidestCategoryLabel(pDC) * 3 / 2, kSpan / 2);
  // Labels that need 20 units or less skip the loop and leave the caller's edges alone. If no pass
  // satisfies the group width, the edges of the last pass stand.
  while (c > 20) {
    const int m = 20 * kSpan / n, cw = int(int64_t(c) * kSpan / n);
    int nR = kEdge - m - (m_bFormatY2Labels ? cw : 0);
    int nL = m - kEdge;
    // First-axis labels take the full label room on the left. Without them the room is split, half
    // on the left and half on the right.
    if (m_bFormatY1Labels) {
      nL += cw;
    } else {
      nL += cw / 2;
      nR -= cw / 2;
    }
    // Wide labels in a narrow tile can make the edges cross. A width of 1 keeps them in order and
    // fails the test below, so c shrinks further if it can.
    if (nR < nL)
      nR = nL + 1;
    nLeft = nL;
    nRight = nR;
    // Each group should have more than 20 device units. With a width of 400, 12 groups, both label
    // formats on and c at 90, a group gets 1228 virtual units against the 1638 asked for. At 60 it
    // gets exactly 1638, which is not enough, and at 40 it gets 1911 and the loop ends.
    if ((nR - nL) / nGroupCount > 20 * kSpan / n)
      break;
    c = c * 2 / 3;
  }
}

// Labels that cannot be mapped or read count as no width. Without groups the result is 0, which
// makes FitTileEdges leave the edges alone.
int CVZCorrelation::WidestCategoryLabel(CDC *pDC) {
  INT16 nSeries = 0, nGroups = 0;
  ChartEngine::GetSeriesGroupCount(m_pGraph, 1, nSeries, nGroups);
  CFontAtom font;
  GetTitleFont(1, font);
  int nWidest = 0;
  for (int j = 0; j < nGroups; ++j) {
    int nRow = -1, nCol = j;
    CString text;
    if (MapToDocument(nRow, nCol, 1) && GetLabelText(-1, nCol, text))
      nWidest = std::max<int>(nWidest, MeasureText(pDC, text, font).cx);
  }
  return nWidest;
}

// ---- data ----------------------------------------------------------------------

void CVZScatter::GetLimits(int &nRows, int &nCols) {
  // Counted wide: twice a huge column count does not fit an int.
  const int64_t nPoints = m_nCols;
  nRows = m_bTileMode ? m_nRows : m_nRows > 0 ? 1 : 0;
  // Two engine columns per point: 3 report columns give 6.
  nCols = int(std::clamp<int64_t>(2 * nPoints, INT32_MIN, INT32_MAX));
  if (m_bTileMode || m_Scroll[0].nUseBar)
    return;
  const int64_t nLimit = std::min(10 * kMaxChartCategories, 5000);
  // The cut must leave an even count, or the last point would have only one of its two values: a
  // maximum of 25 would give 24.
  if (nPoints > nLimit)
    nCols = kMaxChartCategories - kMaxChartCategories % 2;
}

int CVZScatter::LocalToDocument(int &nRow, int &nCol) {
  if (!m_bTileMode)
    return 0;
  if (nRow >= 0)
    nRow += m_nTileRow;
  // Doubling the tile column keeps odd and even apart. With tile column 2, local column 3 becomes
  // 7, the same half of a pair, in report column 3. Negative positions stand for no column and
  // stay unshifted.
  if (nCol >= 0)
    nCol += 2 * m_nTileCol;
  return 1;
}

int CVZScatter::GetValue(int nRow, int nCol, double *pValue, int nFlag) {
  double dummy = 0.0;
  if (!pValue) pValue = &dummy;
  // A negative column is caught before the halving, because -1 / 2 is 0 in C++ and would read the
  // first column.
  const int nFocus = GetFocusRow(), nColumn = nCol < 0 ? -1 : nCol / 2;
  if (nFocus < 0 || nFocus >= m_nRows || nColumn < 0 || nColumn >= m_nCols) {
    *pValue = 1.0;
    // A cell outside the data still counts as read and yields 1.0, so callers cannot tell it from
    // a real value by the result.
    return 1;
  }
  // With nFlag set nRow names the value to read. Otherwise the column's parity does: engine column
  // 6 reads value 1 of report column 3, and column 7 reads its value 0.
  return ReadDocumentValue(nFocus, nColumn, nFlag ? nRow : nCol % 2 == 0 ? 1 : 0, pValue);
}

void CVZCorrelation::GetLimits(int &nRows, int &nCols) {
  nCols = m_nCols;
  // Outside a tile the two engine rows are the focus row's two values, which GetValue tells apart
  // by nRow.
  nRows = m_bTileMode ? m_nRows : m_nRows > 0 ? 2 : 0;
  if (!m_bTileMode)
    nCols = HoldToCategories(0, nCols);
}

int CVZCorrelation::LocalToDocument(int &, int &nCol) {
  if (!m_bTileMode)
    return 0;
  // Only the column is shifted, and by single columns, as there are no pairs here. The row is left
  // as it came.
  if (nCol >= 0)
    nCol += m_nTileCol;
  return 1;
}

int CVZCorrelation::GetValue(int nRow, int nCol, double *pValue, int) {
  double dummy = 0.0;
  if (!pValue) pValue = &dummy;
  const int nFocus = GetFocusRow();
  if (nFocus < 0 || nFocus >= m_nRows || nCol < 0 || nCol >= m_nCols) {
    *pValue = 0.0;
    // As in the scatter chart a cell outside the data counts as read, but it yields 0.0 instead of
    // 1.0.
    return 1;
  }
  return ReadDocumentValue(nFocus, nCol, nRow, pValue);
}

std::vector<ChartSettings::Row> CVZScatter::OwnRows() {
  return ChartSettings::MarkerRows(m_bShowMarker, m_nMarkerSize, m_nMarkerShape);
}

std::vector<ChartSettings::Row> CVZCorrelation::OwnRows() {
  using namespace ChartSettings;
  // The marker rows come from the same helper as the scatter chart's, so a change to MarkerRows
  // alters the settings of both.
  return Join({MarkerRows(m_bShowMarker, m_nMarkerSize, m_nMarkerShape),
               DepthRows(m_bShowDepth, m_nDepthSize, m_nDepthAngle),
               {Number("BarSpacing", m_nBarSpacing, 20, Absent::Keep)}});
}
