// The report charts: what the factory makes, the counts each class hands
// the engine, set-up during and outside a conversion, tiles, scrolling and
// the index mapping across it, and the engine calls on their way (the real
// engine, watched by the call recorder).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <algorithm>
#include <memory>
#include <vector>

#include "AxisMap.h"
#include "ChartEngine.h"
#include "Datagrid/axis/report_axes_fixture.h"
#include "DeviceContext.h"
#include "MainApp.h"
#include "MainDoc.h"
#include "VZBarLine.h"
#include "VZBase.h"
#include "ZRServerAPI.h"

namespace {

using Chart = std::unique_ptr<CVZBase>;

// Takes ownership of the factory's raw pointer, so a chart is freed when a failed ASSERT leaves
// the test early. A null from the factory stays a null Chart, which the tests compare directly.
Chart MakeChart(int type, CMainDoc *doc, int rows, int cols, int tileMode = 0) {
  return Chart(CreateChart(type, doc, rows, cols, 1, 1, tileMode));
}

// The conversion flag up for the scope's life.
struct Converting {
  // The flag is set and cleared, not counted: the end of an inner scope would clear it for an
  // outer one too, so these scopes must not be nested.
  Converting() { SetConversionInProgress(1); }
  ~Converting() { SetConversionInProgress(0); }
};

// The recorder installed for the scope's life.
struct Recording {
  // The destructor's body runs before the recorder member is destroyed, so the engine is not left
  // holding a dead pointer. Declare a Recording before the charts it watches: they are then
  // destroyed first and their closing engine calls are still recorded.
  Recording() { ChartEngine::SetRecorder(&recorder); }
  ~Recording() { ChartEngine::SetRecorder(nullptr); }
  ChartEngine::Recorder recorder;
};

// Differs from a plain CDC in this one answer, which makes the chart use its printed maximum
// instead of its visible one.
class PrintDC : public CDC {
public:
  BOOL IsPrinting() override { return 1; }
};

constexpr int kTypes[] = {CHART_PIE,       CHART_3DBAR,      CHART_SIMPLE_BAR,  CHART_CLUSTERED_BAR, CHART_STACKED_BAR,
                          CHART_SIMPLE_LINE, CHART_MULTI_LINE, CHART_CORRELATION, CHART_SCATTER};

TEST(CreateChart, MakesTheNineClassesWithTheirTypeAnswers) {
  // Values outside the chart types, and the legend and none types, give a null chart rather than a
  // default class.
  for (int type : {-1, 0, int(CHART_LEGEND), int(CHART_NONE), 12})
    EXPECT_EQ(MakeChart(type, nullptr, 3, 4), nullptr) << type;
  struct Case {
    int type;
    BOOL singleRow, xy, groupFont, seriesFont;
    int flag;
  } cases[] = {
      {CHART_PIE, 1, 0, 0, 0, 2},         {CHART_3DBAR, 0, 0, 1, 1, 1},      {CHART_SIMPLE_BAR, 1, 0, 1, 0, 2},
      {CHART_CLUSTERED_BAR, 0, 0, 1, 0, 2}, {CHART_STACKED_BAR, 0, 0, 1, 0, 2}, {CHART_SIMPLE_LINE, 1, 0, 1, 1, 2},
      {CHART_MULTI_LINE, 0, 0, 1, 1, 2},  {CHART_CORRELATION, 1, 1, 1, 0, 2}, {CHART_SCATTER, 1, 1, 0, 0, 1},
  };
  for (const Case &c : cases) {
    Chart chart = MakeChart(c.type, nullptr, 3, 4);
    // An ASSERT, not an EXPECT, because the lines below dereference the chart.
    ASSERT_NE(chart, nullptr) << c.type;
    EXPECT_EQ(chart->GetChartType(), c.type);
    EXPECT_EQ(chart->IsSingleRow(), c.singleRow) << c.type;
    EXPECT_EQ(chart->IsXYChart(), c.xy) << c.type;
    EXPECT_EQ(chart->UsesGroupTitleFont(), c.groupFont) << c.type;
    EXPECT_EQ(chart->UsesSeriesTitleFont(), c.seriesFont) << c.type;
    EXPECT_EQ(chart->QueryChartFlag(), c.flag) << c.type;
    // Outside a conversion the factory hands back a chart that is already set up. The next test
    // shows the opposite with the conversion flag raised.
    EXPECT_EQ(chart->IsInitialized(), 1) << c.type;
    // A pie never shows its summary column.
    EXPECT_EQ(chart->IsSummaryColumnShown(), c.type != CHART_PIE) << c.type;
  }
}

// A conversion's frames get the same classes, tiled as asked, their set-up
// left for later.
TEST(CreateChart, GivesTheClassesDuringAConversionToo) {
  // Must be up before the charts are made, since creation is the moment at which set-up is either
  // run or put off.
  Converting converting;
  for (int type : kTypes) {
    Chart chart = MakeChart(type, nullptr, 3, 4, 1);
    ASSERT_NE(chart, nullptr) << type;
    EXPECT_EQ(chart->GetChartType(), type);
    EXPECT_EQ(chart->IsTileMode(), 1) << type;
    EXPECT_EQ(chart->IsInitialized(), 0) << type;
  }
  // The conversion flag does not widen what the factory accepts: a legend still gives null.
  EXPECT_EQ(MakeChart(CHART_LEGEND, nullptr, 3, 4), nullptr);
}

TEST(Initialize, WaitsForTheEndOfTheConversionAndRunsOnce) {
  // The template path names the template the build wrote, which the engine
  // is then given (a file that is not a whole chart file never reaches it).
  GetMainApp().InitConversion();
  Recording rec;
  Chart chart;
  {
    // The chart is declared outside this block so that it outlives the flag and can be set up
    // afterwards.
    Converting converting;
    chart = MakeChart(CHART_CLUSTERED_BAR, nullptr, 4, 6);
    // A return of 1 does not prove that set-up has run: here it is answered while the chart stays
    // uninitialized. IsInitialized tells the two apart, and 0 is the answer once set-up is done.
    EXPECT_EQ(chart->Initialize(), 1);
    EXPECT_EQ(chart->IsInitialized(), 0);
    EXPECT_TRUE(rec.recorder.CallsOf("Load_TIFFGraph").empty()) << "no template during a conversion";
  }
  EXPECT_EQ(chart->Initialize(), 1);
  EXPECT_EQ(chart->IsInitialized(), 1);
  EXPECT_EQ(chart->Initialize(), 0) << "already set up";
  // Tried on a graph of its own, then loaded into the chart's, both from
  // one copy in memory of the file at the application's template path.
  auto loads = rec.recorder.CallsOf("Load_TIFFGraph");
  // Stops the test here if the count is wrong, because loads[0] is indexed below.
  ASSERT_EQ(loads.size(), 2u);
  // Opened as binary so that the bytes are compared without any newline translation.
  std::ifstream in(static_cast<const char *>(GetChartTemplatePath()), std::ios::binary);
  const std::string onDisk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(onDisk.empty());
  // The recorded value of this call holds the bytes of a name, not the template itself. Both loads
  // must carry the same name, and it must still resolve to a memory file now, after both loads
  // have finished.
  for (const auto &load : loads) {
    const std::string name(load.value.begin(), load.value.end());
    EXPECT_EQ(name, std::string(loads[0].value.begin(), loads[0].value.end()));
    RamFile *copy = XlateRamFileName(name.c_str());
    ASSERT_NE(copy, nullptr) << name;
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(GetRamFileBuffer(copy)), onDisk.size()), onDisk);
  }
  // The data are bound with the counts: 4 rows, 6 columns of which 8 show.
  GraphDataInfo info{};
  ASSERT_EQ(ChartEngine::GetDataInfo(chart->GetGraph(), info), 0);
  EXPECT_EQ(info.nRows, 4);
  EXPECT_EQ(info.nColumns, 6);
  // The context bound to the engine's data leads back to the chart and its document. The document
  // is null here because the chart was made without one.
  const auto *host = static_cast<const CVZBase::HostRecord *>(info.pContext);
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->pChart, chart.get());
  EXPECT_EQ(host->pDoc, nullptr);
}

// GetLimits of the base (the clustered bar keeps it) and of every class
// that overrides it; counts are (rows, columns).
TEST(GetLimits, CutsToWhatTheEngineTakes) {
  // The 180 cut depends on both counts together: 500 rows stand beside 40 columns, but 500 by 500
  // comes down to 180 by 180. A column scroll bar lifts that cut, while rows without a bar are
  // still held to 500, so 600 by 500 gives 500 by 500.
  struct Case {
    const char *what;
    int type;
    int rows, cols;
    bool rowBar, colBar;
    int tile;
    int wantRows, wantCols;
  } cases[] = {
      {"base: the category maximum alone", CHART_CLUSTERED_BAR, 600, 40, false, false, 0, 500, 40},
      {"base: both cut to 180", CHART_CLUSTERED_BAR, 500, 500, false, false, 0, 180, 180},
      {"base: columns cut to 180", CHART_CLUSTERED_BAR, 100, 500, false, false, 0, 100, 180},
      {"base: columns scroll", CHART_CLUSTERED_BAR, 600, 500, false, true, 0, 500, 500},
      {"base: both scroll", CHART_CLUSTERED_BAR, 600, 700, true, true, 0, 600, 700},
      {"base: tile counts unchanged", CHART_CLUSTERED_BAR, 600, 500, false, false, 1, 600, 500},
      {"3-D bar as the base", CHART_3DBAR, 500, 500, false, false, 0, 180, 180},
      {"stacked: 180 by 180", CHART_STACKED_BAR, 200, 200, false, false, 0, 180, 180},
      {"stacked: a row bar lifts the cell cut", CHART_STACKED_BAR, 200, 200, true, false, 0, 200, 200},
      {"stacked: a column bar lifts it", CHART_STACKED_BAR, 200, 200, false, true, 0, 200, 200},
      {"simple bar: one row", CHART_SIMPLE_BAR, 10, 600, false, false, 0, 1, 500},
      {"simple bar: no rows", CHART_SIMPLE_BAR, 0, 600, false, false, 0, 0, 500},
      {"simple bar: scrolling categories", CHART_SIMPLE_BAR, 10, 600, false, true, 0, 1, 600},
      {"simple bar: tile", CHART_SIMPLE_BAR, 10, 600, false, false, 1, 10, 600},
      {"simple line as the simple bar", CHART_SIMPLE_LINE, 10, 600, false, false, 0, 1, 500},
      {"pie: one row", CHART_PIE, 10, 600, false, false, 0, 1, 500},
      {"pie: no rows", CHART_PIE, 0, 7, false, false, 0, 0, 7},
      {"pie: scrolling slices", CHART_PIE, 10, 600, false, true, 0, 1, 600},
      {"scatter: two columns a point", CHART_SCATTER, 3, 5000, false, false, 0, 1, 10000},
      {"scatter: above 5000 points", CHART_SCATTER, 3, 5001, false, false, 0, 1, 500},
      {"scatter: scrolling points", CHART_SCATTER, 3, 6000, false, true, 0, 1, 12000},
      {"scatter: tile", CHART_SCATTER, 3, 6000, false, false, 1, 3, 12000},
      {"scatter: no rows", CHART_SCATTER, 0, 4, false, false, 0, 0, 8},
      {"correlation: two rows", CHART_CORRELATION, 3, 600, false, false, 0, 2, 500},
      {"correlation: no rows", CHART_CORRELATION, 0, 600, false, true, 0, 0, 600},
      {"correlation: tile", CHART_CORRELATION, 3, 600, false, false, 1, 3, 600},
  };
  for (const Case &c : cases) {
    Chart chart = MakeChart(c.type, nullptr, c.rows, c.cols, c.tile);
    // In the scroll calls axis 1 is the rows and axis 0 the columns. The bars are switched on
    // after the chart is made, so GetLimits has to work from the present settings and not from
    // those at creation.
    chart->SetUseScrollBar(1, c.rowBar);
    chart->SetUseScrollBar(0, c.colBar);
    // Starting from -1, which no case expects, shows that both counts are really written.
    int rows = -1, cols = -1;
    chart->GetLimits(rows, cols);
    EXPECT_EQ(rows, c.wantRows) << c.what;
    EXPECT_EQ(cols, c.wantCols) << c.what;
  }
}

// Tiles, scrolling and summaries over a document whose rows and columns
// hold products.
class DocCharts : public axes_test::Axes {
public:
  // Rows: Road, City, Bikes (the summary); columns: Road, City, Wheels,
  // Parts, Bikes (the summary).
  void Fill(bool rowSummary = true) {
    // Nest numbers its axes the other way round from the chart's scroll calls: here 0 is the rows
    // and 1 the columns. The last argument is the place of the summary, counted from 0, or -1 for
    // none.
    Nest(0, {"Road", "City", "Bikes"}, rowSummary ? 2 : -1);
    Nest(1, {"Road", "City", "Wheels", "Parts", "Bikes"}, 4);
  }
  ::Chart Load(int type, int tileMode = 0) { return MakeChart(type, doc.get(), 0, 0, tileMode); }
};

// DocCharts is kept apart from the gtest base so that a plain TEST can also build one as a local,
// once per case, with a fresh document each time.
class Charts : public ::testing::Test, public DocCharts {};

TEST_F(Charts, LoadsTheDocumentsCountsAndAnswersTheLayoutEntries) {
  Fill();
  doc->m_bExplorer = 1;
  // Load passes 0 for both counts, so the 3 and 5 expected below can come only from the document.
  auto chart = Load(CHART_CLUSTERED_BAR);
  EXPECT_EQ(chart->GetRowCount(), 3);
  EXPECT_EQ(chart->GetColCount(), 5);
  EXPECT_EQ(chart->CheckRowLimit(), 1) << "explorer mode";
  doc->m_bExplorer = 0;
  // The same chart changes its answer with no reload in between, so the mode is read from the
  // document at each call.
  EXPECT_EQ(chart->CheckRowLimit(), 0) << "reporter mode";
  EXPECT_EQ(chart->CheckColumnLimit(), 0);
  // The focus row follows the document, or stays where it was put.
  doc->SetCurrentPosition(0, 1, 0, 0, 0);
  EXPECT_EQ(chart->GetFocusRow(), 1);
  // The row put here is answered as given and is not held to the chart's row count: 7 comes back
  // although only three rows are loaded.
  chart->SetFollowDocRow(0, 7);
  EXPECT_EQ(chart->GetFocusRow(), 7);
  EXPECT_EQ(MakeChart(CHART_SIMPLE_BAR, nullptr, 3, 4)->GetFocusRow(), 0) << "no document";
}

TEST(CheckRowLimit, IsTheDocumentsModeWhateverTheCount) {
  // The mode alone decides: 10000 rows pass in explorer mode, 3 fail in
  // reporter mode, with the category maximum far below the first.
  struct Case {
    int explorer, rows;
    BOOL want;
  } cases[] = {{1, 10000, 1}, {0, 3, 0}, {1, 3, 1}, {0, 10000, 0}};
  for (const Case &c : cases) {
    CMainDoc doc;
    doc.m_bExplorer = c.explorer;
    // Built directly rather than by the factory, so the base class's own answer is tested.
    CVZBase chart(&doc, c.rows, 4);
    EXPECT_EQ(chart.CheckRowLimit(), c.want) << c.rows;
  }
  EXPECT_EQ(CVZBase(nullptr, 3, 4).CheckRowLimit(), 1) << "no document";
}

TEST_F(Charts, TilesShortenWithoutAGroupSummaryAndHideTheSummaries) {
  Fill(false);
  auto chart = Load(CHART_CLUSTERED_BAR, 1);
  // The arguments are first row, first column, row count and column count. Three rows are asked
  // for and one is dropped, so the tile holds 2 and its last row, the focus row, is 2 - 1 = 1.
  EXPECT_EQ(chart->SetTile(0, 0, 3, 4), 1);
  EXPECT_EQ(chart->GetTileRows(), 2) << "no group summary, no measure first";
  EXPECT_EQ(chart->GetFocusRow(), 1) << "the tile's last row";
  EXPECT_EQ(chart->IsSummaryColumnShown(), 0);
  EXPECT_EQ(chart->IsSummaryRowShown(), 0) << "a multi-row chart in a tile";
  auto single = Load(CHART_SIMPLE_BAR, 1);
  single->SetTile(0, 0, 3, 4);
  EXPECT_EQ(single->GetTileRows(), 3) << "a single-row chart keeps its rows";
  EXPECT_EQ(single->IsSummaryRowShown(), 1);
  EXPECT_EQ(single->IsSummaryColumnShown(), 0);
  // The tile's columns are held to the chart's own: four, the summary
  // column hidden in an explorer-mode tile.
  single->SetTile(0, 2, 3, 40);
  EXPECT_EQ(single->GetColCount(), 4);
  EXPECT_EQ(single->GetTileCols(), 4);
}

// A stacked chart whose summary row is shown: its set-up hides it, a saved
// report (ShowSummaryRow reads true by default) shows it again.
class ShownSummaryStack : public CVZStackedBar {
public:
  // The order matters. Initialize hides the summary row, so the flag is raised after it, and
  // LoadData comes last so that the load runs with the row shown.
  explicit ShownSummaryStack(CMainDoc *doc) : CVZStackedBar(doc, 0, 0) {
    Initialize();
    m_bShowSummaryRow = 1;
    LoadData(doc, 0, 0);
  }
};

TEST(GetLimits, AStackedPercentChartLeavesItsShownSummaryRowOut) {
  // Three rows with the last as summary give 2 in value mode 2, provided that the row limit
  // passes. Reporter mode fails that limit and keeps all 3, and a chart with no rows stays at 0
  // instead of going to -1.
  struct Case {
    const char *what;
    bool rows;
    int valueMode, explorer;
    int want;
  } cases[] = {
      {"percent of the column", true, 2, 1, 2},
      {"plain values", true, 0, 1, 3},
      {"reporter mode fails the row limit", true, 2, 0, 3},
      {"no row to leave out", false, 2, 1, 0},
  };
  for (const Case &c : cases) {
    // A new document for each case, because Nest adds to the axis already there and rows would
    // pile up from case to case.
    DocCharts t;
    if (c.rows)
      t.Nest(0, {"Road", "City", "Bikes"}, 2);
    t.Nest(1, {"Road", "City"});
    t.doc->SetValueMode(c.valueMode);
    t.doc->m_bExplorer = c.explorer;
    // Declared after the fixture, so the chart is destroyed before the document it points to.
    ShownSummaryStack chart(t.doc.get());
    int rows = -1, cols = -1;
    chart.GetLimits(rows, cols);
    EXPECT_EQ(rows, c.want) << c.what;
    EXPECT_EQ(cols, 2) << c.what;
  }
}

TEST(LocalToDocument, AddsTheTileOffsetsByClass) {
  // The tile starts at row 5, column 4 and has 3 rows, so cell (2, 3) of a clustered bar becomes
  // (7, 7). Simple bar and pie answer the focus row, 5 + 3 - 1 = 7, whatever row is given. A
  // scatter has two columns a point, so its offset doubles: 2 x 4 + 3 = 11. Correlation leaves the
  // row alone, and a negative index passes unchanged.
  struct Case {
    int type;
    int row, col;
    int wantRow, wantCol;
  } cases[] = {
      {CHART_CLUSTERED_BAR, 2, 3, 7, 7}, {CHART_CLUSTERED_BAR, -1, -1, -1, -1},
      {CHART_SIMPLE_BAR, 2, 3, 7, 7},    // the focus row: the tile's last without maps
      {CHART_SCATTER, 2, 3, 7, 11},      {CHART_SCATTER, -1, 0, -1, 8},
      {CHART_CORRELATION, 1, 3, 1, 7},   {CHART_PIE, 0, 1, 7, 5},
  };
  for (const Case &c : cases) {
    Chart chart = MakeChart(c.type, nullptr, 0, 0, 1);
    chart->SetTile(5, 4, 3, 6);
    int row = c.row, col = c.col;
    EXPECT_EQ(chart->LocalToDocument(row, col), 1) << c.type;
    EXPECT_EQ(row, c.wantRow) << c.type;
    EXPECT_EQ(col, c.wantCol) << c.type;
    // An assignment yields the variable itself, so this restores the inputs and still passes row
    // and col by reference for the mapping to write.
    EXPECT_EQ(chart->MapToDocument(row = c.row, col = c.col, 1), 1);
    EXPECT_EQ(col, c.wantCol) << "forward mapping of a tile is LocalToDocument";
  }
  // Charts outside tile mode have no offsets to add: both directions answer 0 and leave the
  // indexes as they were, so a 0 here does not mean that the indexes were spoilt.
  for (int type : kTypes) {
    Chart chart = MakeChart(type, nullptr, 3, 4);
    int row = 1, col = 1;
    EXPECT_EQ(chart->LocalToDocument(row, col), 0) << type;
    EXPECT_EQ(chart->DocumentToLocal(row, col), 0) << type;
    EXPECT_EQ(row, 1);
    EXPECT_EQ(col, 1);
  }
  // The way back subtracts the offsets: row 6 - 5 = 1 and column 4 - 4 = 0. Column 3 lies before
  // the tile's first column, 4, and so has no local place.
  Chart chart = MakeChart(CHART_CLUSTERED_BAR, nullptr, 0, 0, 1);
  chart->SetTile(5, 4, 3, 6);
  int row = 6, col = 4;
  EXPECT_EQ(chart->DocumentToLocal(row, col), 1);
  EXPECT_EQ(row, 1);
  EXPECT_EQ(col, 0);
  row = 6, col = 3;
  EXPECT_EQ(chart->DocumentToLocal(row, col), 0) << "a column before the tile";
}

TEST(Scrolling, OnlyTheColumnAxisScrollsAndPositionsStayInTheData) {
  Chart chart = MakeChart(CHART_CLUSTERED_BAR, nullptr, 5, 20);
  CDC dc;
  EXPECT_EQ(chart->IsScrollNeeded(&dc, 1), 0);
  // The row axis gets both a bar and a maximum of 2 below its 5 rows, so the 0 that follows comes
  // from the axis and not from a missing setting.
  chart->SetUseScrollBar(1, 1);
  chart->SetMaxVisible(1, 2);
  EXPECT_EQ(chart->IsScrollNeeded(&dc, 1), 0) << "rows never scroll";
  EXPECT_EQ(chart->IsScrollNeeded(&dc, 0), 1) << "8 of 20 columns";
  // Exactly as many columns as are shown by default needs no scrolling: the count must exceed the
  // maximum.
  EXPECT_EQ(MakeChart(CHART_CLUSTERED_BAR, nullptr, 5, 8)->IsScrollNeeded(&dc, 0), 0);
  PrintDC print;
  // The printed maximum is held apart from the visible one. With 30 the 20 columns fit on paper,
  // while the display still shows 8 and scrolls.
  chart->SetMaxPrinted(0, 30);
  EXPECT_EQ(chart->IsScrollNeeded(&print, 0), 0) << "30 printed";
  EXPECT_EQ(chart->IsScrollNeeded(&dc, 0), 1);

  // Positions from 0 up to and including the column count are taken; anything else answers 0 and
  // leaves the position alone. ScrollTo does not hold the position to the hidden columns: 20 is
  // stored as it is, and ClampPosition then brings it down to 20 - 8 = 12.
  EXPECT_EQ(chart->ScrollTo(0, 21), 0);
  EXPECT_EQ(chart->ScrollTo(0, -1), 0);
  EXPECT_EQ(chart->ScrollTo(2, 0), 0);
  EXPECT_EQ(chart->GetScrollPosition(0), 0);
  EXPECT_EQ(chart->ScrollTo(0, 5), 1);
  EXPECT_EQ(chart->GetScrollPosition(0), 5);
  EXPECT_EQ(chart->GetHiddenCount(0), 12);
  EXPECT_EQ(chart->ScrollTo(0, 20), 1) << "the full count itself";
  chart->ClampPosition(0);
  EXPECT_EQ(chart->GetScrollPosition(0), 12);
  chart->SetScrollFlag(0, 1);
  EXPECT_EQ(chart->GetScrollFlag(0), 1);
  chart->SetScrollFlag(0, 0);
  EXPECT_EQ(chart->GetScrollPosition(0), 0) << "clearing the flag resets the position";
  // Another axis reads 0 and takes nothing.
  chart->SetMaxVisible(2, 9);
  EXPECT_EQ(chart->GetMaxVisible(2), 0);
  EXPECT_EQ(chart->UsesScrollBar(-1), 0);
  EXPECT_EQ(chart->UpdateScrollState(&dc, 2, 1), 0);
}

TEST(Scrolling, UpdatingTheStateReloadsTheVisibleCounts) {
  Chart chart = MakeChart(CHART_CLUSTERED_BAR, nullptr, 5, 20);
  CDC dc;
  // The last argument allows or forbids scrolling. Besides setting the active state the call binds
  // the counts to the engine again, so the engine then holds the 8 shown columns and not all 20.
  EXPECT_EQ(chart->UpdateScrollState(&dc, 0, 1), 1);
  EXPECT_EQ(chart->IsScrollActive(0), 1);
  GraphDataInfo info{};
  ChartEngine::GetDataInfo(chart->GetGraph(), info);
  EXPECT_EQ(info.nColumns, 8);
  chart->SetMaxVisible(0, 6);
  // Forbidding the scroll turns the axis inactive but does not bring back the full count: the
  // engine still gets only the visible maximum, now 6.
  EXPECT_EQ(chart->UpdateScrollState(&dc, 0, 0), 1);
  EXPECT_EQ(chart->IsScrollActive(0), 0) << "not allowed";
  ChartEngine::GetDataInfo(chart->GetGraph(), info);
  EXPECT_EQ(info.nColumns, 6);
}

// Five columns, three shown; the summary (Bikes) is the last.
class Scrolled : public Charts {
public:
  // Explorer mode is needed for the summary to keep its place while scrolling. The chart is a
  // member of this class and the document belongs to a base, so the chart is destroyed first.
  void SetUp() override {
    Fill();
    doc->m_bExplorer = 1;
    chart = Load(CHART_CLUSTERED_BAR);
    chart->SetMaxVisible(0, 3);
    chart->SetMaxPrinted(0, 4);
  }
  // The column's mapping, or -9 when it fails.
  int Map(int col, int forward) {
    // The failure value is -9 because -1 is itself a successful answer for a negative index. The
    // row is given only because the call needs one.
    int row = 0;
    return chart->MapIndexes(row, col, forward) ? col : -9;
  }
  ::Chart chart;
  CDC display;
  PrintDC print;
};

TEST_F(Scrolled, MapIndexesKeepsTheSummaryInTheLastPlace) {
  // The axis has to be made active before the mapping takes any notice of the scroll position.
  ASSERT_EQ(chart->UpdateScrollState(&display, 0, 1), 1);
  ASSERT_EQ(chart->IsScrollActive(0), 1);
  ASSERT_EQ(chart->ScrollTo(0, 1), 1);
  // With position 1 and the summary kept, the three places show columns 1, 2 and 4. Forward, place
  // 2 therefore gives 4; backward, column 4 gives place 2 and column 3 fails. Without keeping it
  // the places show 1, 2 and 3, so column 3 maps back to 2 and column 4 fails.
  struct Case {
    int keep, col, forward, want;
  } cases[] = {
      {1, 0, 1, 1},  {1, 1, 1, 2},  {1, 2, 1, 4},  {1, -3, 1, -1},  // the last place shows the summary
      {1, 4, 0, 2},  {1, 1, 0, 0},  {1, 2, 0, 1},  {1, 3, 0, -9},   // the place the summary takes
      {1, 0, 0, -9}, {1, -2, 0, -1},                              // before the shown columns
      {0, 2, 1, 3},  {0, 4, 0, -9}, {0, 3, 0, 2},  {0, 1, 0, 0},
  };
  for (const Case &c : cases) {
    // Read at each mapping, so the cases can switch it without another UpdateScrollState.
    chart->SetKeepSummaryVisible(0, c.keep);
    EXPECT_EQ(Map(c.col, c.forward), c.want) << "keep " << c.keep << " col " << c.col << " forward " << c.forward;
  }
  // Without the summary's limit (reporter mode) nothing is kept.
  chart->SetKeepSummaryVisible(0, 1);
  doc->m_bExplorer = 0;
  EXPECT_EQ(Map(2, 1), 3);
  // Rows do not move.
  int row = 2, col = 0;
  // Row 2 comes back as 2 although the columns are scrolled by 1.
  EXPECT_EQ(chart->MapIndexes(row, col, 1), 1);
  EXPECT_EQ(row, 2);
}

TEST_F(Scrolled, APositionBeyondTheHiddenColumnsIsClampedOnDisplayOnly) {
  chart->SetKeepSummaryVisible(0, 0);
  ASSERT_EQ(chart->UpdateScrollState(&display, 0, 1), 1);
  ASSERT_EQ(chart->ScrollTo(0, 4), 1);
  // Mapping is not free of side effects: on display it stores the clamped position, here 5 - 3 =
  // 2, as the next check reads back.
  EXPECT_EQ(Map(0, 1), 2) << "display: clamped to the 2 hidden columns";
  EXPECT_EQ(chart->GetScrollPosition(0), 2);

  // Updating with the printing context puts the printed maximum of 4 in force, which leaves one
  // hidden column. Position 4 is kept all the same, so place 0 gives column 4, and place 1 would
  // give 5, past the last column.
  ASSERT_EQ(chart->UpdateScrollState(&print, 0, 1), 1);
  ASSERT_EQ(chart->IsScrollActive(0), 1) << "4 of 5 printed";
  ASSERT_EQ(chart->ScrollTo(0, 4), 1);
  EXPECT_EQ(Map(0, 1), 4) << "print: the position stands";
  EXPECT_EQ(Map(1, 1), -9) << "beyond the data";
}

TEST_F(Scrolled, ScrollIntoViewBringsAColumnToAnEdge) {
  // The result is 1 only when the position moved. Keeping the summary takes one place from the
  // scrolling columns: of three shown, two scroll, so bringing column 3 to the right edge needs
  // position 3 - 2 + 1 = 2. Without it all three scroll and 3 - 3 + 1 = 1 is enough. Four printed
  // places with the summary leave three, which again gives 1.
  struct Case {
    bool printing;
    int keep, position, index;
    int want, wantPosition;
  } cases[] = {
      {false, 1, 0, 1, 0, 0},  // shown: places 0 and 1, the third is the summary's
      {false, 1, 0, 3, 1, 2},  // becomes the last before the summary
      {false, 1, 2, 0, 1, 0},  // becomes the first
      {false, 1, 2, 4, 0, 2},  // the summary's own place at the end
      {false, 0, 0, 3, 1, 1},  {false, 0, 0, 2, 0, 0},
      {true, 1, 0, 3, 1, 1},   // four printed, three before the summary
      {true, 0, 0, 3, 0, 0},
  };
  for (const Case &c : cases) {
    chart->SetKeepSummaryVisible(0, c.keep);
    // Done for every case, since the cases alternate between paper and display and each needs its
    // own number of places in force before the scroll.
    ASSERT_EQ(chart->UpdateScrollState(c.printing ? static_cast<CDC *>(&print) : &display, 0, 1), 1);
    ASSERT_EQ(chart->ScrollTo(0, c.position), 1);
    EXPECT_EQ(chart->ScrollIntoView(0, c.index), c.want) << c.index << (c.printing ? " printed" : " shown");
    EXPECT_EQ(chart->GetScrollPosition(0), c.wantPosition) << c.index << (c.printing ? " printed" : " shown");
  }
  EXPECT_EQ(chart->ScrollIntoView(1, 0), 0) << "rows are never active";
}

TEST(GetCellAtPoint, AnswersTheEdgeColumnsOutsideTheDestination) {
  Chart chart = MakeChart(CHART_SIMPLE_BAR, nullptr, 3, 20);
  // Only x decides here: 150 lies inside 100 to 200 and answers 0 with column -1, while 50 and 250
  // lie outside and answer the first and last column.
  chart->SetDestRect(CRect(100, 0, 200, 50));
  CDC dc;
  // Both start at 9, a value that no check expects, so a value left unwritten would show.
  int row = 9, col = 9;
  int x = 150;
  EXPECT_EQ(chart->GetCellAtPoint(row, col, &x), 0);
  EXPECT_EQ(col, -1);
  EXPECT_EQ(row, 0) << "a single-row chart's focus row";
  x = 50;
  EXPECT_EQ(chart->GetCellAtPoint(row, col, &x), 1);
  EXPECT_EQ(col, 0);
  x = 250;
  EXPECT_EQ(chart->GetCellAtPoint(row, col, &x), 1);
  EXPECT_EQ(col, 19) << "inactive axis: the last column";
  // Once the axis is active the edges are those of the shown part. Position 15 comes down to the
  // 12 hidden columns, so the left edge answers 12 and no longer 0.
  chart->UpdateScrollState(&dc, 0, 1);
  chart->ScrollTo(0, 15);
  EXPECT_EQ(chart->GetCellAtPoint(row, col, &x), 1);
  EXPECT_EQ(col, 12 + 8 - 1) << "the clamped position's last shown column";
  x = 0;
  EXPECT_EQ(chart->GetCellAtPoint(row, col, &x), 1);
  EXPECT_EQ(col, 12);
}

// A clustered chart whose cells hold row x 10 + column (negated when
// asked), counting its reads.
class RangeProbe : public CVZClusteredBar {
public:
  using CVZClusteredBar::CVZClusteredBar;
  using CVZBase::RefreshDataRange;
  // The highest row and column give the largest value, so the range tells which counts were
  // walked: 24 is row 2, column 4 of a 3 by 5 chart.
  int GetValue(int row, int col, double *value, int) override {
    ++reads;
    *value = sign * (row * 10 + col);
    return 1;
  }
  // Neither 1.1 nor 99.9 can come from a cell, since the cells hold whole numbers. Finding them
  // again proves that the range was left alone.
  void ResetRange() {
    m_dDataMin[0] = 1.1;
    m_dDataMax[0] = 99.9;
    reads = 0;
  }
  double sign = 1;
  int reads = 0;
};

TEST_F(Charts, TheRangeIsMadeOnlyWhileTheCountsAgreeWithTheDocument) {
  Fill();
  RangeProbe chart(doc.get(), 0, 0);
  // The load is repeated here because a virtual call made while the base classes are being
  // constructed cannot reach the probe's GetValue. Only a load after construction reads the
  // probe's cells.
  chart.LoadData(doc.get(), 0, 0);
  ASSERT_EQ(chart.IsDataConsistent(), 1);
  EXPECT_EQ(chart.GetDataMin(0), 0.0);
  EXPECT_EQ(chart.GetDataMax(0), 24.0) << "3 rows, 5 columns";
  // The document grows a row the chart has not loaded yet.
  Nest(0, {"Parts"});
  // The chart still counts 3 rows and the document now has 4. Until the next load RefreshDataRange
  // must read no cell and keep the old range. After it the top value is 3 x 10 + 4 = 34.
  EXPECT_EQ(chart.IsDataConsistent(), 0);
  chart.ResetRange();
  chart.RefreshDataRange();
  EXPECT_EQ(chart.reads, 0);
  EXPECT_EQ(chart.GetDataMin(0), 1.1);
  EXPECT_EQ(chart.GetDataMax(0), 99.9);
  chart.LoadData(doc.get(), 0, 0);
  EXPECT_EQ(chart.IsDataConsistent(), 1);
  EXPECT_EQ(chart.GetDataMax(0), 34.0);
  // A range below zero still reaches zero.
  chart.sign = -1;
  chart.LoadData(doc.get(), 0, 0);
  EXPECT_EQ(chart.GetDataMin(0), -34.0);
  EXPECT_EQ(chart.GetDataMax(0), 0.0);
  EXPECT_EQ(CVZBase(nullptr, 0, 0).IsDataConsistent(), 1) << "no document";
}

// Whether a recorded call carries a null graph, environment or list.
bool Skipped(const ChartEngine::Recorder &r, const char *function) {
  auto calls = r.CallsOf(function);
  // The check for no calls comes first because all_of is true of an empty list: a function that
  // was not called at all would otherwise pass as skipped.
  return !calls.empty() && std::all_of(calls.begin(), calls.end(), [](const auto &c) { return c.skipped; });
}

TEST_F(Charts, EveryClassLivesWithOrWithoutADocumentAndAfterAFailedAllocation) {
  Fill();
  // In the order of FailAllocation's index: the loop's number both picks the allocation to fail
  // and finds its name here, so the two must stay in step.
  const char *allocations[] = {"AllocGraphPtr", "AllocDrawEnvPtr", "Select_AllocList"};
  for (int type : kTypes) {
    for (CMainDoc *d : {static_cast<CMainDoc *>(nullptr), doc.get()}) {
      // -1 is the run without a failure. With nine types, with and without a document, four
      // failure choices and two tile modes, the loops build 144 charts.
      for (int fail = -1; fail < 3; ++fail) {
        for (int tile : {0, 1}) {
          Recording rec;
          // Set before the chart is made, as the allocations happen during its creation. Each
          // failure nulls its own handle, and the other two must still be there.
          if (fail >= 0)
            rec.recorder.FailAllocation(fail);
          Chart chart = MakeChart(type, d, 3, 5, tile);
          ASSERT_NE(chart, nullptr);
          EXPECT_EQ(chart->GetGraph() == nullptr, fail == 0);
          EXPECT_EQ(chart->GetDrawEnvironment() == nullptr, fail == 1);
          EXPECT_EQ(chart->GetSelectionList() == nullptr, fail == 2);
          if (fail >= 0) {
            EXPECT_TRUE(rec.recorder.CallsOf(allocations[fail]).at(0).skipped);
          }
          if (tile) {
            EXPECT_EQ(chart->SetTile(0, 1, 2, 3), 1);
          }
          EXPECT_EQ(chart->LoadData(d, 3, 5), 1);
          CDC dc;
          CellPos pos;
          // The results of these calls are not checked: they drive scrolling, orientation and
          // drawing through the wrappers with one handle null, and the recorder is asked
          // afterwards.
          chart->UpdateScrollState(&dc, 0, 1);
          chart->ScrollTo(0, 1);
          chart->SetVertical(0);
          chart->Render(&dc, 0, 0, 100, 100, &pos, 0);
          // Destroyed by hand while the recorder is still installed, because the free calls
          // checked below come only from the destructor.
          chart.reset();
          if (fail == 0) {
            for (const char *f : {"SetGraphDataInfo", "GetSGCount", "CreateRisers", "SetGraphAttrSI", "FreeGraphPtr"})
              EXPECT_TRUE(Skipped(rec.recorder, f)) << f << " type " << type;
          }
          if (fail == 1) {
            EXPECT_TRUE(Skipped(rec.recorder, "DESetPortInfo"));
            EXPECT_TRUE(Skipped(rec.recorder, "FreeDrawEnvPtr"));
          }
          if (fail == 2) {
            EXPECT_TRUE(Skipped(rec.recorder, "Select_FreeList"));
          }
        }
      }
    }
  }
}

TEST(ChartEngine, RecordsEachCallWithItsValueBytesAndStillForwardsIt) {
  Recording rec;
  Chart chart = MakeChart(CHART_CLUSTERED_BAR, nullptr, 3, 4);
  // Drops the calls made while the chart was being created, so the counts below cover SetVertical
  // alone.
  rec.recorder.Clear();
  chart->SetVertical(0);
  auto sets = rec.recorder.CallsOf("SetGraphAttrSL");
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0].code, 62);
  EXPECT_FALSE(sets[0].skipped);
  // The recorded value is as long as the engine's size for code 62, whatever type the caller
  // passed.
  EXPECT_EQ(sets[0].value, std::vector<BYTE>(size_t(GetAttrSize(62)), 0));
  EXPECT_EQ(chart->GetVertical(), 0);
  // The engine took it: read back through the same road.
  INT32 vertical = -1;
  ASSERT_GE(GetAttrSize(62), 1);
  ChartEngine::GetAttrSL(chart->GetGraph(), 62, &vertical, sizeof vertical);
  // The variable starts with all bits set, and the engine may fill just two bytes of it. In that
  // case the upper half stays 0xFFFF, so only the low 16 bits are compared.
  EXPECT_EQ(vertical & (GetAttrSize(62) == 2 ? 0xFFFF : -1), 0);

  // A pie keeps its orientation: no call.
  Chart pie = MakeChart(CHART_PIE, nullptr, 3, 4);
  rec.recorder.Clear();
  pie->SetVertical(0);
  EXPECT_TRUE(rec.recorder.calls.empty());

  // Ties are shown (2) with every load.
  rec.recorder.Clear();
  // The counts are the same as before, yet the attribute is sent again: it goes with the load
  // itself and not with a change of counts.
  chart->LoadData(nullptr, 3, 4);
  auto ties = rec.recorder.CallsOf("SetGraphAttrSI");
  ASSERT_EQ(ties.size(), 1u);
  EXPECT_EQ(ties[0].code, 245);
  ASSERT_FALSE(ties[0].value.empty());
  EXPECT_EQ(ties[0].value[0], 2);

  // A value smaller than the engine reads for its code never reaches it.
  rec.recorder.Clear();
  // Two bytes are fewer than the engine reads for code 337. The call answers kBadValue and is
  // still recorded, marked as skipped, so the recorder also shows the calls that were held back.
  const INT16 small = 0;
  EXPECT_EQ(ChartEngine::SetAttrSL(chart->GetGraph(), 337, small), ChartEngine::kBadValue);
  ASSERT_EQ(rec.recorder.calls.size(), 1u);
  EXPECT_TRUE(rec.recorder.calls[0].skipped);
}

TEST(ChartEngine, CountsAboveTheEnginesRangeAreHeldTo32767) {
  Chart chart = MakeChart(CHART_CLUSTERED_BAR, nullptr, 0, 0, 1);
  // The chart is made with no rows, and the tile's 40000 is taken as asked; the cut to 32767 shows
  // only in what the engine is given.
  ASSERT_EQ(chart->SetTile(0, 0, 40000, 1), 1);
  GraphDataInfo info{};
  ASSERT_EQ(ChartEngine::GetDataInfo(chart->GetGraph(), info), 0);
  EXPECT_EQ(info.nRows, 32767);
  EXPECT_EQ(info.nColumns, 1) << "no columns: one for the engine";
  // Negative counts become 0, and 0 and 32767 pass unchanged. From 32768 on, the largest signed
  // 16-bit value is answered instead.
  for (int n : {-5, 0, 32767, 32768, 70000})
    EXPECT_EQ(ChartEngine::HoldCount(n), n < 0 ? 0 : n > 32767 ? 32767 : n);
}

}  // namespace
