/*
 * Connects a report document to the chart engine: it owns the engine's graph, draw environment and
 * selection list, builds the axis maps, and keeps the counts, scroll state and data range the
 * engine draws from. CreateChart makes the chart and runs Initialize, which installs counts,
 * applies the attributes and calls LoadData. LoadData recounts the visible members and passes the
 * sizes from GetVisibleCounts, or from the tile, to InstallCounts. MapToDocument converts indexes
 * between the engine's places and the report's rows and columns. Scroll axis 0 is the columns and
 * 1 the rows, but axis map 0 is the rows and 1 the columns.
 */
#include "VZBase.h"

#include <algorithm>
#include <cstdint>

#include "AxisMap.h"
#include "DeviceContext.h"
#include "MainApp.h"
#include "MainDoc.h"
#include "MessageTables.h"
#include "ReportAxes.h"
#include "VZ3dBar.h"
#include "VZBarLine.h"
#include "VZPie.h"
#include "VZScatter.h"
#include "ZRFont.h"
#include "ZRServerAPI.h"
#include "core/vz_codes.h"

namespace {

// The engine's view attribute and the custom view record it fills.
using vzcodes::kAttrView;
// The constructor has the engine fill m_View as one block, so the record must keep exactly this
// size.
static_assert(sizeof(CVZBase::ViewInfo) == 136);

using vzcodes::kAttrShowDataValues;
using vzcodes::kAttrSingleSeries;
using vzcodes::kAttrOrientation;
constexpr INT16 kAttrShowTies = 245;
constexpr INT16 kAttrDepthOn = 21;
constexpr INT16 kAttrDepthAngle = 18;
constexpr INT16 kAttrDepthSize = 20;
constexpr int kFirstStatCaption = 8097;
// The engine's nested labels reach this many levels.
constexpr int kMaxNestedLevels = 32;

// Port kinds of the engine's draw environment.
constexpr INT16 kPrintPort = 5;

Rect32 ToRect32(const CRect &r) { return Rect32{r.left, r.top, r.right, r.bottom}; }

}  // namespace

// Virtual calls made here would not reach the derived chart, so the setup that depends on the
// chart type waits for Initialize.
CVZBase::CVZBase(CMainDoc *pDoc, int nRows, int nCols) : m_pDoc(pDoc), m_nRows(nRows), m_nCols(nCols) {
  m_pGraph = ChartEngine::AllocGraph();
  m_pDrawEnv = ChartEngine::AllocDrawEnv(nullptr, 0);
  m_hSelList = ChartEngine::AllocSelList();
  InstallDataInfo();
  // Only the column axis scrolls from construction on.
  m_Scroll[1].nUseBar = 0;
  // The 3-D look starts from the view the fresh graph holds.
  ChartEngine::GetAttrSL(m_pGraph, kAttrView, m_View);
  for (TitleInfo &title : m_Titles)
    if (m_pDoc)
      m_pDoc->GetDefaultFont(&title.font);
  for (int i = 0; i < kStatLines; ++i)
    LoadMessageText(m_StatLines[i].caption, kFirstStatCaption + i);
}

// The document is borrowed and not freed. The m_pAxisMap entries point at maps got from
// m_pAxisMaps, so they are not deleted one by one.
CVZBase::~CVZBase() {
  delete m_pCaptionFont;
  ChartEngine::FreeDrawEnv(m_pDrawEnv);
  ChartEngine::FreeSelList(m_hSelList);
  ChartEngine::FreeGraph(m_pGraph);
  delete m_pAxisMaps;
}

// Gives 1 without doing anything while a conversion runs, 0 when the chart is already set up, and
// 1 after the setup. The template is loaded before ApplyAttributes, so the chart's own attributes
// are applied on top of it.
int CVZBase::Initialize() {
  if (IsConversionInProgress())
    return 1;
  if (m_bInitialized)
    return 0;
  if (m_pDoc && !m_pAxisMaps)
    EnsureAxisMaps();
  LoadTemplate();
  int nRows = 0, nCols = 0;
  GetLimits(nRows, nCols);
  InstallCounts(nRows, nCols);
  ChartEngine::SetNumberSL(m_pGraph, kAttrShowDataValues, 0);
  ApplyAttributes();
  // The current counts are passed in, so LoadData cannot take this for first data and does not
  // call AfterLoad itself; hence the call below.
  LoadData(m_pDoc, m_nRows, m_nCols);
  AfterLoad();
  m_bInitialized = 1;
  return 1;
}

// m_DataInfo points at m_HostRecord inside this object, so the chart must stay at its address
// while the engine holds the graph. The series and group counts are read back after SetDataInfo,
// and the larger one sizes the risers.
void CVZBase::InstallCounts(int nRows, int nCols) {
  // An engine with nothing to show still draws one series and group
  // (two for the charts that plot pairs).
  if (nRows == 0)
    nRows = GetChartType() == CHART_CORRELATION ? 2 : 1;
  if (nCols == 0)
    nCols = GetChartType() == CHART_SCATTER ? 2 : 1;
  m_DataInfo.nRows = ChartEngine::HoldCount(nRows);
  m_DataInfo.nColumns = ChartEngine::HoldCount(nCols);
  m_HostRecord.pDoc = m_pDoc;
  m_HostRecord.pChart = this;
  m_DataInfo.pContext = &m_HostRecord;
  ChartEngine::SetDataInfo(m_pGraph, m_DataInfo);
  INT16 nSeries = 0, nGroups = 0;
  ChartEngine::GetSeriesGroupCount(m_pGraph, 0, nSeries, nGroups);
  ChartEngine::MakeRisers(m_pGraph, std::max(nSeries, nGroups));
}

// A pie loses its summary column whether the mode is turned on or off. The result is the chart
// type, not the earlier mode.
int CVZBase::SetTileMode(BOOL bOn) {
  m_bTileMode = bOn ? 1 : 0;
  if (GetChartType() == CHART_PIE)
    m_bShowSummaryCol = 0;
  return GetChartType();
}

// The pie and the 3-D bar have no orientation to change, so their m_bVertical stays as it was.
void CVZBase::SetVertical(int bVertical) {
  if (GetChartType() == CHART_PIE || GetChartType() == CHART_3DBAR)
    return;
  m_bVertical = SHORT(bVertical);
  ChartEngine::SetNumberSL(m_pGraph, kAttrOrientation, m_bVertical);
  OnOrientationChanged();
}

int CVZBase::ApplyChartOptions() {
  const int nValue = IsSingleRow() && !m_bTileMode ? 1 : 0;
  ChartEngine::SetNumberSL(m_pGraph, kAttrSingleSeries, nValue);
  return nValue;
}

// Negative indexes stand for no row or column and stay as they are. In a tile that starts at
// column 3, local column 2 becomes 5. A single-row chart turns any row into the focus row, as its
// one engine row has no number of its own in the report.
int CVZBase::LocalToDocument(int &nRow, int &nCol) {
  if (!m_bTileMode)
    return 0;
  if (nRow >= 0)
    nRow = IsSingleRow() ? GetFocusRow() : nRow + m_nTileRow;
  if (nCol >= 0)
    nCol += m_nTileCol;
  return 1;
}

// A single-row chart has one engine row, so any document row becomes 0; other charts subtract the
// tile's offset again.
int CVZBase::DocumentToLocal(int &nRow, int &nCol) {
  if (!m_bTileMode)
    return 0;
  if (nRow >= 0)
    nRow = IsSingleRow() ? 0 : nRow - m_nTileRow;
  if (nCol >= 0)
    nCol -= m_nTileCol;
  return nCol < 0 || nRow < -1 ? 0 : 1;
}

BOOL CVZBase::CheckColumnLimit() const { return m_pDoc ? m_pDoc->IsExplorerMode() : 1; }

BOOL CVZBase::CheckRowLimit() const { return m_pDoc ? m_pDoc->IsExplorerMode() : 1; }

// In tile mode just a single-row chart can still show the summary row. LoadData hides the
// summaries by the same rule, so the two must change together.
BOOL CVZBase::IsSummaryRowShown() const { return m_bTileMode && !IsSingleRow() ? 0 : m_bShowSummaryRow; }

BOOL CVZBase::IsSummaryColumnShown() const { return m_bTileMode ? 0 : m_bShowSummaryCol; }

BOOL CVZBase::UsesScrollBar(int nAxis) const {
  return nAxis >= 0 && nAxis < kScrollAxes ? m_Scroll[nAxis].nUseBar : 0;
}

int CVZBase::GetMaxPrinted(int nAxis) const {
  return nAxis >= 0 && nAxis < kScrollAxes ? m_Scroll[nAxis].nMaxPrinted : 0;
}

namespace {

// For any other axis the setters below do nothing and the getters answer 0.
bool IsScrollAxis(int nAxis) { return nAxis == 0 || nAxis == 1; }

}  // namespace

void CVZBase::SetUseScrollBar(int nAxis, int nValue) {
  if (IsScrollAxis(nAxis))
    m_Scroll[nAxis].nUseBar = nValue;
}

int CVZBase::GetMaxVisible(int nAxis) const { return IsScrollAxis(nAxis) ? m_Scroll[nAxis].nMaxVisible : 0; }

void CVZBase::SetMaxVisible(int nAxis, int nValue) {
  if (IsScrollAxis(nAxis))
    m_Scroll[nAxis].nMaxVisible = nValue;
}

void CVZBase::SetMaxPrinted(int nAxis, int nValue) {
  if (IsScrollAxis(nAxis))
    m_Scroll[nAxis].nMaxPrinted = nValue;
}

int CVZBase::GetKeepSummaryVisible(int nAxis) const {
  return IsScrollAxis(nAxis) ? m_Scroll[nAxis].nKeepSummaryVisible : 0;
}

void CVZBase::SetKeepSummaryVisible(int nAxis, int nValue) {
  if (IsScrollAxis(nAxis))
    m_Scroll[nAxis].nKeepSummaryVisible = nValue;
}

int CVZBase::GetScrollFlag(int nAxis) const { return IsScrollAxis(nAxis) ? m_Scroll[nAxis].nReserved : 0; }

void CVZBase::SetScrollFlag(int nAxis, int nValue) {
  if (!IsScrollAxis(nAxis))
    return;
  m_Scroll[nAxis].nReserved = nValue;
  if (!nValue)
    m_Scroll[nAxis].nPosition = 0;
}

int CVZBase::IsScrollActive(int nAxis) const { return IsScrollAxis(nAxis) ? m_Scroll[nAxis].nActive : 0; }

int CVZBase::GetScrollPosition(int nAxis) const { return IsScrollAxis(nAxis) ? m_Scroll[nAxis].nPosition : 0; }

// This is also the largest useful scroll position: 50 columns with 12 visible leave 38 hidden, and
// position 38 shows the last 12.
int CVZBase::GetHiddenCount(int nAxis) {
  if (!IsScrollAxis(nAxis))
    return 0;
  int nRows = 0, nCols = 0, nVisibleRows = 0, nVisibleCols = 0;
  GetLimits(nRows, nCols);
  GetVisibleCounts(nVisibleRows, nVisibleCols);
  return nAxis == 0 ? nCols - nVisibleCols : nRows - nVisibleRows;
}

// Needed after the data shrinks or the window grows: position 40 with 38 hidden becomes 38. It
// only lowers a position.
void CVZBase::ClampPosition(int nAxis) {
  if (!IsScrollAxis(nAxis))
    return;
  const int nHidden = GetHiddenCount(nAxis);
  if (m_Scroll[nAxis].nPosition > nHidden)
    m_Scroll[nAxis].nPosition = nHidden;
}

// An axis that scrolls counts with its visible part and is not cut itself; one that does not
// scroll is cut when the cells on show pass 32,767. With 12 columns visible in a scrolling axis,
// 200 rows make 2,400 cells and stay whole.
void CVZBase::GetLimits(int &nRows, int &nCols) {
  nRows = m_nRows;
  nCols = m_nCols;
  if (m_bTileMode)
    return;
  const bool bRowBar = m_Scroll[1].nUseBar != 0;
  const bool bColBar = m_Scroll[0].nUseBar != 0;
  nRows = HoldToCategories(1, nRows);
  nCols = HoldToCategories(0, nCols);
  // When both axes scroll, only the visible window is drawn, so neither full count needs a cut.
  if (bRowBar && bColBar)
    return;
  // Unsigned throughout, as above.
  unsigned nVisibleRows = unsigned(nRows);
  unsigned nVisibleCols = unsigned(nCols);
  if (bRowBar && unsigned(m_Scroll[1].nMaxVisible) < nVisibleRows)
    nVisibleRows = unsigned(m_Scroll[1].nMaxVisible);
  if (bColBar && unsigned(m_Scroll[0].nMaxVisible) < nVisibleCols)
    nVisibleCols = unsigned(m_Scroll[0].nMaxVisible);
  constexpr unsigned long long kMaxCells = 32767;
  constexpr unsigned kCut = 180;
  if (!bRowBar && 1ull * nVisibleRows * nVisibleCols > kMaxCells) {
    nRows = int(std::min(unsigned(nRows), kCut));
    nVisibleRows = unsigned(nRows);
  }
  // The product is taken again with the rows as cut above, so the columns are shortened only if
  // cutting the rows was not enough.
  if (!bColBar && 1ull * nVisibleRows * nVisibleCols > kMaxCells)
    nCols = int(std::min(unsigned(nCols), kCut));
}

int CVZBase::HoldToCategories(int nAxis, int nCount) const {
  // Unsigned: a negative count is as large as any.
  if (IsScrollAxis(nAxis) && !m_Scroll[nAxis].nUseBar && unsigned(nCount) > unsigned(kMaxChartCategories))
    return kMaxChartCategories;
  return nCount;
}

// These are the counts the engine draws at one time: 50 columns with a scroll bar and a maximum of
// 12 give 12. The test is whether a bar is in use, not whether scrolling is active.
void CVZBase::GetVisibleCounts(int &nRows, int &nCols) {
  GetLimits(nRows, nCols);
  if (m_Scroll[1].nUseBar && m_Scroll[1].nMaxVisible < nRows)
    nRows = m_Scroll[1].nMaxVisible;
  if (m_Scroll[0].nUseBar && m_Scroll[0].nMaxVisible < nCols)
    nCols = m_Scroll[0].nMaxVisible;
}

CAxisMapSet *CVZBase::GetAxisMaps() {
  EnsureAxisMaps();
  return m_pAxisMaps;
}

// The maps are built on first need and only with a document, so callers must expect null entries
// in m_pAxisMap until then.
void CVZBase::EnsureAxisMaps() {
  if (m_pAxisMaps || !m_pDoc)
    return;
  m_pAxisMaps = new CAxisMapSet(m_pDoc);
  for (int i = 0; i < CAxisMapSet::kAxes; ++i)
    m_pAxisMap[i] = m_pAxisMaps->GetMap(i);
}

// The cast lets const callers such as GetFocusRow build the maps on first use. Without a document
// the result can be null.
CAxisMap *CVZBase::GetRowMap() const {
  const_cast<CVZBase *>(this)->EnsureAxisMaps();
  return m_pAxisMap[0];
}

// The row comes from the tile, from the stored row, or from the document's current position turned
// into a visible index. A tile of 3 rows starting at row 4 focuses row 6, or row 4 if it opens
// with a measure. An empty chart also gives 0, so the result does not prove that a row exists.
int CVZBase::GetFocusRow() const {
  CAxisMap *pRows = GetRowMap();
  int row = -1;
  if (m_bTileMode) {
    // A tile whose rows open with a measure shows its first row, else its
    // last (the summary closing the group).
    row = pRows && pRows->TestMemberCategory(0, 0, 0) ? m_nTileRow : m_nTileRow + m_nTileRows - 1;
  } else if (m_pDoc) {
    row = !m_bFollowDocRow ? m_nStoredRow : pRows ? pRows->ActualToVisible(m_pDoc->GetCurrentPosition(0)) : -1;
  }
  // A hidden or missing row is no row to show: the first one stands in.
  return row < 0 ? 0 : row;
}

// A multi-row chart gets its row offset as an actual index and keeps it as a visible one; a
// single-row chart keeps it as passed. Taking one row off the count also moves the focus row:
// offset 4 with 3 rows focuses 6, with 2 rows 5.
int CVZBase::SetTile(int nRowOffset, int nColOffset, int nRowCount, int nColCount) {
  m_nTileRow = nRowOffset;
  m_nTileCol = nColOffset;
  m_nTileRows = nRowCount;
  m_nTileCols = nColCount;
  CAxisMap *pRows = GetRowMap();
  if (!IsSingleRow() && pRows) {
    m_nTileRow = pRows->ActualToVisible(nRowOffset);
    // Without a group summary the tile's last row is the next group's
    // first, unless the rows open with a measure.
    if (nRowCount > 0 && !pRows->HasGroupSummary() && !pRows->TestMemberCategory(0, 0, 0))
      --m_nTileRows;
  }
  // With a document the counts come from the axis maps; the zeros keep LoadData from treating the
  // tile as first data.
  return LoadData(m_pDoc, 0, 0);
}

// Tells whether the stored counts still match the axis maps, so that RefreshDataRange does not
// read values by outdated indexes. Without a document there is nothing to disagree with and the
// answer is 1.
BOOL CVZBase::IsDataConsistent() {
  if (!m_pDoc)
    return 1;
  if (!m_pAxisMaps || !m_pAxisMap[0] || !m_pAxisMap[1])
    return 0;
  const int nRows = m_pAxisMap[0]->GetVisibleCount();
  const int nCols = m_pAxisMap[1]->GetVisibleCount();
  if (nRows != m_nRows || nCols != m_nCols)
    return 0;
  return m_pAxisMap[0]->ActualToVisible(m_pDoc->GetCurrentPosition(0)) <= nRows &&
         m_pAxisMap[1]->ActualToVisible(m_pDoc->GetCurrentPosition(1)) <= nCols;
}

// The passed counts are stored only when there is no document; otherwise the rebuilt maps supply
// them. The hide flags are set before each Rebuild and the visible counts are read after it.
int CVZBase::LoadData(CMainDoc *pDoc, int nRows, int nCols) {
  m_pDoc = pDoc;
  // Must be worked out before m_nRows and m_nCols are overwritten below.
  const bool bFirstData = nRows && nCols && (!m_nRows || !m_nCols);
  const int nType = GetChartType();
  if (m_pDoc) {
    EnsureAxisMaps();
    const BOOL bExplorer = m_pDoc->IsExplorerMode();
    CAxisMap *pRows = m_pAxisMap[0];
    CAxisMap *pCols = m_pAxisMap[1];
    if (pRows) {
      // A single-row chart keeps its summaries in tile mode because GetFocusRow may choose the
      // summary that closes the group.
      pRows->SetHideSummaries(bExplorer && (!m_bShowSummaryRow || (!IsSingleRow() && m_bTileMode)));
      pRows->SetHideSummaryBreakdown(m_bTileMode);
      pRows->SetHideRankMembers(m_bTileMode);
      pRows->Rebuild();
    }
    if (pCols) {
      pCols->SetHideSummaries(bExplorer && (!m_bShowSummaryCol || m_bTileMode));
      pCols->SetHideRankMembers(m_bTileMode);
      pCols->Rebuild();
    }
    m_nRows = pRows ? pRows->GetVisibleCount() : 0;
    m_nCols = pCols ? pCols->GetVisibleCount() : 0;
  } else {
    m_nRows = nRows;
    m_nCols = nCols;
  }

  int nEngineRows = 0, nEngineCols = 0;
  if (m_bTileMode) {
    // The smaller count is stored, so a tile of 12 columns over 8 visible ones stays at 8 until
    // SetTile is called again.
    m_nTileCols = std::min(m_nCols, m_nTileCols);
    nEngineCols = m_nTileCols;
    nEngineRows = IsSingleRow() ? 1 : m_nTileRows;
    // The pair charts need a different engine grid: a correlation always draws two rows, and a
    // scatter takes two engine columns for each report column, so 6 become 12.
    if (nType == CHART_CORRELATION)
      nEngineRows = 2;
    if (nType == CHART_SCATTER)
      nEngineCols *= 2;
  } else {
    GetVisibleCounts(nEngineRows, nEngineCols);
  }

  int nLevels = 0;
  if (m_pDoc && !m_bTileMode && nType != CHART_SCATTER && nType != CHART_3DBAR && nType != CHART_PIE &&
      m_pAxisMap[1] && m_pAxisMaps->GetAxes()) {
    // The whole column axis is searched, not just the part scrolled into view, so the label depth
    // does not change while scrolling.
    for (int i = 0; i < m_nCols; ++i) {
      const int nActual = m_pAxisMap[1]->VisibleToActual(i);
      if (nActual >= 0)
        nLevels = std::max(nLevels, m_pAxisMaps->GetAxes()->GetMemberDepth(1, nActual, 0));
    }
  }
  // A depth of 1 is a flat axis and passes 0 levels to the engine; a depth of 3 passes 3 and a
  // depth of 40 is held to 32.
  m_bNestedLabels = nLevels > 1;
  m_DataInfo.nNestedLevels = INT16(m_bNestedLabels ? std::min(nLevels, kMaxNestedLevels) : 0);

  ChartEngine::SetNumberSI(m_pGraph, kAttrShowTies, m_bShowTies ? 2 : 0);
  // InstallCounts hands over the whole m_DataInfo record, so the nested levels have to be stored
  // before this call.
  InstallCounts(nEngineRows, nEngineCols);
  RefreshDataRange();
  if (bFirstData)
    AfterLoad();
  RefreshOverlays();
  RefreshPreCalc();
  return 1;
}

// Without a document, or with outdated counts, the earlier range is kept.
void CVZBase::RefreshDataRange() {
  if (m_pDoc && IsDataConsistent())
    ComputeDataRange();
}

// Rows and columns outside the scroll window count too, so the axis stays still while scrolling.
// Values from -5 to -2 give -5 to 0, because the maximum is raised to at least 0; values from 3 to
// 9 keep 3 as the minimum.
void CVZBase::ComputeDataRange() {
  double dMin = 0.0, dMax = 0.0;
  bool bAny = false;
  for (int row = 0; row < m_nRows && m_nCols > 0; ++row) {
    for (int col = 0; col < m_nCols; ++col) {
      double dValue = 0.0;
      // The tile flag matters to the simple bar: when set, GetValue reads the row asked for,
      // otherwise the focus row. That is also why one pass is enough for a single-row chart
      // outside tile mode.
      if (!GetValue(row, col, &dValue, m_bTileMode))
        continue;
      if (!bAny) {
        dMin = dMax = dValue;
        bAny = true;
      }
      dMin = std::min(dMin, dValue);
      dMax = std::max(dMax, dValue);
    }
    if (IsSingleRow() && !m_bTileMode)
      break;
  }
  m_dDataMin[0] = dMin;
  m_dDataMax[0] = std::max(dMax, 0.0);
}

namespace {

// The smallest or largest present value of a row.
template <class Better> double RowExtreme(CVZBase &chart, int nRow, int nCols, Better better) {
  // The first present value is taken without comparing, so this starting 0 never competes: a row
  // of 5 and 8 has the minimum 5. A row without values gives 0.
  double dResult = 0.0;
  bool bAny = false;
  for (int col = 0; col < nCols; ++col) {
    double dValue = 0.0;
    if (chart.GetValue(nRow, col, &dValue, 0) && (!bAny || better(dValue, dResult))) {
      dResult = dValue;
      bAny = true;
    }
  }
  return dResult;
}

}  // namespace

// A chart without a document answers with a fixed 300 here and 600 in GetMaxValue, so the two
// still form a range.
double CVZBase::GetMinValue(int nRow) {
  if (!m_pDoc)
    return 300.0;
  return m_nRows ? RowExtreme(*this, nRow, m_nCols, [](double a, double b) { return a < b; }) : 0.0;
}

double CVZBase::GetMaxValue(int nRow) {
  if (!m_pDoc)
    return 600.0;
  return m_nRows ? RowExtreme(*this, nRow, m_nCols, [](double a, double b) { return a > b; }) : 0.0;
}

// Tells whether the last place of a scrolled axis is held for the summary. With bLevelTest the
// first visible member must also be at depth 1; MapIndexes asks for that test and ScrollIntoView
// does not.
BOOL CVZBase::KeepsSummary(int nAxis, BOOL bLevelTest) {
  const BOOL bShown = nAxis == 0 ? IsSummaryColumnShown() : IsSummaryRowShown();
  const BOOL bLimit = nAxis == 0 ? CheckColumnLimit() : CheckRowLimit();
  if (!bShown || !bLimit)
    return 0;
  if (!bLevelTest)
    return 1;
  // Scroll axis 0 is the column map (1), axis 1 the row map (0).
  EnsureAxisMaps();
  CAxisMap *pMap = m_pAxisMap[nAxis == 0 ? 1 : 0];
  if (!pMap || !m_pAxisMaps->GetAxes())
    return 0;
  const int nActual = pMap->VisibleToActual(0);
  return nActual >= 0 && m_pAxisMaps->GetAxes()->GetMemberDepth(nAxis == 0 ? 1 : 0, nActual, 0) == 1;
}

// Forward turns an engine place into a report index, backward the reverse. With 50 columns, 12
// visible and position 10, place 3 becomes 13. If the summary is kept visible, place 11 becomes 49
// instead of 21. An axis that is not scrolling passes through unchecked, and a result of 0 can
// leave the indexes already changed.
int CVZBase::MapIndexes(int &nRow, int &nCol, int bForward) {
  if (m_bTileMode)
    return 1;
  int nFullRows = 0, nFullCols = 0, nVisibleRows = 0, nVisibleCols = 0;
  GetLimits(nFullRows, nFullCols);
  GetVisibleCounts(nVisibleRows, nVisibleCols);
  for (int nAxis = 0; nAxis < kScrollAxes; ++nAxis) {
    ScrollInfo &scroll = m_Scroll[nAxis];
    if (!scroll.nActive)
      continue;
    int &index = nAxis == 0 ? nCol : nRow;
    const int nLastFull = (nAxis == 0 ? nFullCols : nFullRows) - 1;
    const int nLastVisible = (nAxis == 0 ? nVisibleCols : nVisibleRows) - 1;
    const bool bKeep = scroll.nKeepSummaryVisible && KeepsSummary(nAxis, 1);
    // While printing, the position is left alone even beyond the last full window; places past the
    // data are then refused by the range tests below.
    if (!IsPrintPort())
      ClampPosition(nAxis);
    // The row of a single-row chart is not scrolled. Columns are axis 0 and have been handled by
    // now, so leaving early loses nothing.
    if (nAxis == 1 && IsSingleRow())
      return 1;
    if (index < 0) {
      index = -1;
      continue;
    }
    if (bForward) {
      if (bKeep && index == nLastVisible) {
        if (scroll.nPosition + nLastVisible > nLastFull)
          return 0;
        index = nLastFull;
      } else {
        index += scroll.nPosition;
      }
      if (index > nLastFull)
        return 0;
    } else {
      if (bKeep && index == nLastFull) {
        index = nLastVisible;
      } else {
        index -= scroll.nPosition;
        // The column that would land on the last place is covered by the summary: in the example
        // above, column 21 comes to place 11 and is refused.
        if (bKeep && index == nLastVisible)
          return 0;
      }
      if (index < 0 || index > nLastVisible)
        return 0;
    }
  }
  return 1;
}

// Tile offsets and scroll positions are never combined: a tile chart maps by its offset alone, any
// other chart by its scroll state.
int CVZBase::MapToDocument(int &nRow, int &nCol, int bForward) {
  if (!m_bTileMode)
    return MapIndexes(nRow, nCol, bForward);
  return bForward ? LocalToDocument(nRow, nCol) : DocumentToLocal(nRow, nCol);
}

// The port is set first because IsPrintPort reads it back from the draw environment, which stays
// changed after the call. Only the column axis can need scrolling, for example when 12 places face
// 50 columns.
BOOL CVZBase::IsScrollNeeded(CDC *pDC, int nAxis) {
  SetPortFromDC(pDC);
  if (nAxis != 0 || !m_Scroll[0].nUseBar)
    return 0;
  const int nSize = IsPrintPort() ? m_Scroll[0].nMaxPrinted : m_Scroll[0].nMaxVisible;
  int nRows = 0, nCols = 0;
  GetLimits(nRows, nCols);
  return nSize < nCols;
}

int CVZBase::UpdateScrollState(CDC *pDC, int nAxis, BOOL bAllow) {
  SetPortFromDC(pDC);
  if (!IsScrollAxis(nAxis))
    return 0;
  m_Scroll[nAxis].nActive = bAllow && IsScrollNeeded(pDC, nAxis);
  int nRows = 0, nCols = 0;
  GetVisibleCounts(nRows, nCols);
  // m_DataInfo stores counts that went through HoldCount, so the new ones must too, or a count it
  // limits would differ and cause a reload each time.
  if (ChartEngine::HoldCount(nRows) != m_DataInfo.nRows || ChartEngine::HoldCount(nCols) != m_DataInfo.nColumns)
    LoadData(m_pDoc, m_nRows, m_nCols);
  return 1;
}

BOOL CVZBase::HasComputedStatLine() const {
  switch (GetChartType()) {
  case CHART_SIMPLE_BAR:
  case CHART_CLUSTERED_BAR:
  case CHART_SIMPLE_LINE:
  case CHART_MULTI_LINE:
  case CHART_CORRELATION:
  case CHART_SCATTER:
    break;
  default:
    return 0;
  }
  // Mean, standard deviation and the two regressions are the engine's.
  for (int nLine : {2, 3, 4, 7})
    if (m_StatLines[nLine].nShow)
      return 1;
  return 0;
}

// Positions beyond the last full window are accepted here and lowered when an active axis is next
// mapped on screen: 45 of 50 columns with 12 visible then becomes 38.
int CVZBase::ScrollTo(int nAxis, int nPosition) {
  if (!IsScrollAxis(nAxis))
    return 0;
  if (HasComputedStatLine())
    SetScrollPositionOfAxis(nPosition, nAxis);
  int nRows = 0, nCols = 0;
  GetLimits(nRows, nCols);
  // A position before the data is no more a place to show than one after.
  if (nPosition < 0 || nPosition > (nAxis == 0 ? nCols : nRows))
    return 0;
  m_Scroll[nAxis].nPosition = nPosition;
  RefreshOverlays();
  return 1;
}

// Moves the window just far enough and gives 1 only if it moved. Position 10 with 12 places shows
// 10 to 21: index 25 moves it to 14, so that 25 is last, and index 5 moves it to 5. With a place
// held for the summary, index 25 moves it to 15.
int CVZBase::ScrollIntoView(int nAxis, int nIndex) {
  if (!IsScrollAxis(nAxis) || !m_Scroll[nAxis].nActive)
    return 0;
  ScrollInfo &scroll = m_Scroll[nAxis];
  const int nFirst = scroll.nPosition;
  int nSize = IsPrintPort() ? scroll.nMaxPrinted : scroll.nMaxVisible;
  int nLast = nFirst + nSize - 1;
  if (scroll.nKeepSummaryVisible && KeepsSummary(nAxis, 0)) {
    // The last place shows the summary.
    int nRows = 0, nCols = 0;
    GetLimits(nRows, nCols);
    // When the window already ends at the last member, the summary stands in its natural place and
    // no place has to be given up for it.
    if ((nAxis == 0 ? nCols : nRows) != nLast + 1) {
      --nSize;
      --nLast;
    } else if (nIndex == nLast) {
      return 0;
    }
  }
  if (nIndex >= nFirst && nIndex <= nLast)
    return 0;
  scroll.nPosition = nIndex > nFirst ? nIndex + 1 - nSize : nIndex;
  RefreshOverlays();
  return 1;
}

void CVZBase::ResetScroll(int nAxis) {
  if (IsScrollAxis(nAxis))
    m_Scroll[nAxis].nPosition = 0;
}

void CVZBase::SetShowDepth(int bOn) {
  if (m_bShowDepth == bOn)
    return;
  m_bShowDepth = SHORT(bOn);
  // The stored angle and size are sent again because SetDepthAngles turns them into zeros or real
  // values according to the new flag.
  SetDepthAngles(m_nDepthAngle, m_nDepthSize);
  if (m_pDoc)
    RefreshDepth(1);
}

// An angle outside 0 to 180 rejects the whole call, the size included. With depth off the engine
// gets zeros while the members keep the values, so GetDepthAngles still returns them and turning
// depth on restores them. The line charts never switch the engine's depth attribute on.
void CVZBase::SetDepthAngles(int nAngle, int nSize) {
  if (nAngle < 0 || nAngle > 180)
    return;
  m_nDepthAngle = SHORT(nAngle);
  m_nDepthSize = SHORT(nSize);
  const int nType = GetChartType();
  const bool bDepth = m_bShowDepth && nType != CHART_SIMPLE_LINE && nType != CHART_MULTI_LINE;
  ChartEngine::SetNumberSL(m_pGraph, kAttrDepthOn, bDepth ? 1 : 0);
  ChartEngine::SetNumberSL(m_pGraph, kAttrDepthAngle, m_bShowDepth ? nAngle : 0);
  ChartEngine::SetNumberSL(m_pGraph, kAttrDepthSize, m_bShowDepth ? nSize : 0);
}

void CVZBase::GetDepthAngles(int &nAngle, int &nSize) const {
  nAngle = m_nDepthAngle;
  nSize = m_nDepthSize;
}

void CVZBase::SetShowDataValues(BOOL bOn) {
  m_bShowDataValues = SHORT(bOn ? 1 : 0);
  ApplyShowDataValues();
}

void CVZBase::ApplyShowDataValues() { ChartEngine::SetNumberSL(m_pGraph, kAttrShowDataValues, m_bShowDataValues); }

void CVZBase::SetMarkers(int nShape, int nSize) {
  m_nMarkerShape = nShape;
  m_nMarkerSize = SHORT(nSize);
}

// Answers 1 only for a point left or right of the chart, giving the nearest shown column: with
// position 10 and 12 places, 10 on the left and 21 on the right. A point inside gives 0 and column
// -1, though a single-row chart still gets its row.
int CVZBase::GetCellAtPoint(int &nRow, int &nCol, const int *pX) {
  nRow = nCol = -1;
  if (IsSingleRow())
    nRow = GetFocusRow();
  if (!pX)
    return 0;
  CRect rect;
  GetDestRect(rect);
  if (*pX >= rect.left && *pX <= rect.right)
    return 0;
  const bool bActive = m_Scroll[0].nActive != 0;
  if (bActive)
    ClampPosition(0);
  const int nFirst = bActive ? m_Scroll[0].nPosition : 0;
  nCol = *pX < rect.left ? nFirst : bActive ? nFirst + m_Scroll[0].nMaxVisible - 1 : m_nCols - 1;
  return 1;
}

void CVZBase::SetPortFromDC(CDC *pDC) {
  INT16 nKind = 0;
  void *pPort = nullptr;
  if (pDC) {
    // Index 2 is the GDI device technology: 1 is a raster display, 2 a raster printer, 5 a
    // metafile and 6 a display file. A context that is printing overrides this choice and counts
    // as a printer.
    switch (pDC->GetDeviceCaps(2)) {
    case 1: nKind = 1; break;
    case 2: nKind = 5; break;
    case 5: nKind = 3; break;
    case 6: nKind = 2; break;
    default: nKind = 0; break;
    }
    if (pDC->IsPrinting())
      nKind = kPrintPort;
    pPort = reinterpret_cast<void *>(uintptr_t(pDC->GetOutputHandle()));
  }
  ChartEngine::SetPortInfo(m_pDrawEnv, pPort, nKind);
}

// Reflects the context last given to SetPortFromDC, so that call has to come first.
BOOL CVZBase::IsPrintPort() {
  void *pPort = nullptr;
  INT16 nKind = 0;
  ChartEngine::GetPortInfo(m_pDrawEnv, pPort, nKind);
  return nKind == kPrintPort;
}

void CVZBase::SetDestRect(const CRect &rect) { ChartEngine::SetDestRect(m_pDrawEnv, ToRect32(rect)); }

void CVZBase::GetDestRect(CRect &rect) {
  Rect32 r{0, 0, 0, 0};
  ChartEngine::GetDestRect(m_pDrawEnv, r);
  rect.SetRect(r.left, r.top, r.right, r.bottom);
}

int CVZBase::GetObjectRect(int nObjectId, int nSeries, int nGroup, CRect &out) {
  // The engine names a node but gives no rectangle for it through its
  // interface: a found object answers with an empty one.
  out.SetRectEmpty();
  DetNodeRef ref;
  return ChartEngine::FindDetNode(m_pGraph, INT16(nObjectId), INT16(nSeries), INT16(nGroup), ref) == 1;
}

// ComputeDataRange fills index 0 of the data range. An axis other than 0 or 1 sends a zeroed range
// and still gets the engine's scale for it.
void CVZBase::GetAxisScale(int nAxis, int &nStep, double &dLow, double &dHigh) {
  ScaleRequest request{};
  if (IsScrollAxis(nAxis)) {
    request.fDataMin = m_dDataMin[nAxis];
    request.fDataMax = m_dDataMax[nAxis];
  }
  ChartEngine::ComputeScale(request);
  nStep = request.nResultDivisions;
  dLow = request.fAxisMin;
  dHigh = request.fAxisMax;
}

// The engine is told only about column scrolling; a row position is ignored here.
void CVZBase::SetScrollPositionOfAxis(int nPosition, int nAxis) {
  if (nAxis == 0)
    ChartEngine::SetScrollPos(m_pGraph, ChartEngine::HoldCount(nPosition));
}

// An unknown type gives null; otherwise the caller owns the new chart.
CVZBase *CreateChart(int nType, CMainDoc *pDoc, int nRows, int nCols, int nVertical, int nShowDepth,
                     int nTileMode) {
  CVZBase *pChart = nullptr;
  switch (nType) {
  case CHART_PIE: pChart = new CVZPie(pDoc, nRows, nCols); break;
  case CHART_3DBAR: pChart = new CVZ3dBar(pDoc, nRows, nCols); break;
  case CHART_SIMPLE_BAR: pChart = new CVZSimpleBar(pDoc, nRows, nCols); break;
  case CHART_CLUSTERED_BAR: pChart = new CVZClusteredBar(pDoc, nRows, nCols); break;
  case CHART_STACKED_BAR: pChart = new CVZStackedBar(pDoc, nRows, nCols); break;
  case CHART_SIMPLE_LINE: pChart = new CVZSimpleLine(pDoc, nRows, nCols); break;
  case CHART_MULTI_LINE: pChart = new CVZMultLine(pDoc, nRows, nCols); break;
  case CHART_CORRELATION: pChart = new CVZCorrelation(pDoc, nRows, nCols); break;
  case CHART_SCATTER: pChart = new CVZScatter(pDoc, nRows, nCols); break;
  default: return nullptr;
  }
  // The tile mode must be set before Initialize, because the limits and the load depend on it.
  // Orientation and depth come afterwards, so the template and the chart's attributes cannot
  // replace the caller's choice.
  pChart->SetTileMode(nTileMode);
  pChart->Initialize();
  pChart->SetVertical(nVertical);
  pChart->SetShowDepth(nShowDepth);
  return pChart;
}
