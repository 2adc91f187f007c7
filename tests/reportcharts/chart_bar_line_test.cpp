// The bar and line charts: the engine chart type and attributes each class
// sets, its value source, the single series of the focus-row charts, line
// widths from the rows' fonts, the stacked value range (tile groups folded),
// the statistic-line values and the placeholders of empty axes. Attributes
// are read back from the real engine; values are checked against SQL over
// the sample cube.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "AxisMap.h"
#include "ChartEngine.h"
#include "ChartReport.h"
#include "DataScrollFrame.h"
#include "DeviceContext.h"
#include "Datagrid/axis/report_axes_fixture.h"
#include "MainView.h"
#include "MessageTables.h"
#include "PageFrames.h"
#include "VZBarLine.h"
#include "ZRDatagrid.h"
#include "vDC.h"

namespace {

using Chart = std::unique_ptr<CVZBase>;

// Goes through the factory, unlike Made, and hands the caller ownership. Without a document the
// chart has no report behind it, which is enough for tests of attributes and limits.
Chart MakeChart(int type, CMainDoc *doc = nullptr, int rows = 3, int cols = 4, int tileMode = 0) {
  return Chart(CreateChart(type, doc, rows, cols, 1, 1, tileMode));
}

// The recorder is shared by the whole engine, so a test should keep one recording open at a time;
// closing it switches recording off altogether.
struct Recording {
  Recording() { ChartEngine::SetRecorder(&recorder); }
  ~Recording() { ChartEngine::SetRecorder(nullptr); }
  // The search from position 0 tests for a name beginning with Set, so a read of the same code
  // does not count as having been sent.
  bool Sent(int code) const {
    return std::any_of(recorder.calls.begin(), recorder.calls.end(),
                       [&](const ChartEngine::Call &c) { return c.function.rfind("Set", 0) == 0 && c.code == code; });
  }
  ChartEngine::Recorder recorder;
};

// A graph attribute as the engine keeps it, in the width it takes for the code.
INT32 ReadNumber(CVZBase &chart, INT16 code) {
  // The engine keeps some codes in two bytes and others in four, and the variable must match that
  // width. Starting from -999 makes an attribute that was never written stand out.
  if (GetAttrSize(code) == 2) {
    INT16 value = -999;
    EXPECT_EQ(ChartEngine::GetAttrSL(chart.GetGraph(), code, value), 1) << code;
    return value;
  }
  INT32 value = -999;
  EXPECT_EQ(ChartEngine::GetAttrSL(chart.GetGraph(), code, value), 1) << code;
  return value;
}

// The caller picks T to fit the code, for instance INT16 for a width or EngineColor for a colour.
// A failed read is reported and still returns a zeroed value, so the test goes on.
template <class T> T ReadObject(CVZBase &chart, int object, int series, int group, int code) {
  T value{};
  EXPECT_EQ(ChartEngine::GetObjAttr(chart.GetGraph(), INT16(object), INT16(series), INT16(group), INT16(code), value), 1)
      << object << "/" << series << "/" << code;
  return value;
}

bool SameColor(const CVZBase::EngineColor &a, const CVZBase::EngineColor &b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// The expected texts are loaded by id and not spelled out, so the tests follow the message table.
std::string Message(int id) {
  CString text;
  LoadMessageText(text, id);
  return std::string(text);
}

// A chart class with its protected members in view.
template <class T> class Peek : public T {
public:
  using T::T;
  // The explicit this is needed because the base class depends on the template parameter, and the
  // compiler would not look for the member there otherwise.
  int Source() const { return this->m_nValueSource; }
  int SummaryRow() const { return this->m_bShowSummaryRow; }
};

// Builds the chart without the factory, so Initialize must be called here, once the object is
// complete.
template <class T> std::unique_ptr<Peek<T>> Made(int rows = 3, int cols = 4) {
  auto chart = std::make_unique<Peek<T>>(nullptr, rows, cols);
  chart->Initialize();
  return chart;
}

// ---- set-up -------------------------------------------------------------------

TEST(BarLineAttributes, EachClassSetsItsGraphTypeAttribute124AndValueSource) {
  struct Case {
    const char *what;
    std::function<std::unique_ptr<CVZBase>()> make;
    INT16 major, minor;
    int attr124;  // -1: not set
    int source;
  };
  // The accessor belongs to each Peek type and not to the common base, so the real type has to be
  // found by trying them in turn. A result of -1 means that none matched.
  auto source = [](CVZBase &c) -> int {
    if (auto *p = dynamic_cast<Peek<CVZSimpleLine> *>(&c)) return p->Source();
    if (auto *p = dynamic_cast<Peek<CVZSimpleBar> *>(&c)) return p->Source();
    if (auto *p = dynamic_cast<Peek<CVZClusteredBar> *>(&c)) return p->Source();
    if (auto *p = dynamic_cast<Peek<CVZStackedBar> *>(&c)) return p->Source();
    if (auto *p = dynamic_cast<Peek<CVZMultLine> *>(&c)) return p->Source();
    return -1;
  };
  const Case cases[] = {
      {"simple bar", [] { return Made<CVZSimpleBar>(); }, 2, 8, -1, 4},
      {"clustered bar", [] { return Made<CVZClusteredBar>(); }, 2, 8, 0, 1},
      {"stacked bar", [] { return Made<CVZStackedBar>(); }, 2, 4, 0, 1},
      {"simple line", [] { return Made<CVZSimpleLine>(); }, 3, 0, 1, 4},
      {"multiple line", [] { return Made<CVZMultLine>(); }, 3, 0, 0, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<CVZBase> chart = c.make();
    // Opened after the chart was made, so the calls of Initialize are left out and the first set
    // below really comes from ApplyAttributes.
    Recording rec;
    EXPECT_EQ(chart->ApplyAttributes(), 1);
    INT16 type[2] = {-1, -1};
    ASSERT_EQ(ChartEngine::GetAttrSL(chart->GetGraph(), 484, type), 1);
    EXPECT_EQ(type[0], c.major);
    EXPECT_EQ(type[1], c.minor);
    // The type comes first, then the class's own 124 (the two-dimensional
    // base sets 124 again later from the single-row answer).
    std::vector<ChartEngine::Call> sets;
    // Calls that carry no code are dropped, so the first two entries are the first two attributes
    // sent.
    for (const ChartEngine::Call &call : rec.recorder.calls)
      if (call.function.rfind("Set", 0) == 0 && call.code != ChartEngine::kNone) sets.push_back(call);
    // Stops the test before the fixed indexes 0 and 1 are used on a shorter list.
    ASSERT_GE(sets.size(), 2u);
    EXPECT_EQ(sets[0].code, 484);
    // The simple bar has -1 here, so its second set must be some other code; for the rest it must
    // be 124.
    EXPECT_EQ(sets[1].code == 124, c.attr124 >= 0);
    if (c.attr124 >= 0) {
      INT32 value = 0;
      // Copies at most four bytes into a zeroed number, so a value sent in two bytes also reads
      // correctly on a little-endian machine.
      std::memcpy(&value, sets[1].value.data(), std::min<size_t>(sets[1].value.size(), 4));
      EXPECT_EQ(value, c.attr124);
    }
    EXPECT_EQ(source(*chart), c.source);
  }
}

TEST(BarLineAttributes, SimpleLinePlacesItsRowTitleAndStackedHidesTheSummaryRow) {
  auto line = Made<CVZSimpleLine>();
  INT16 box[4] = {};
  ASSERT_EQ(ChartEngine::GetAttrSL(line->GetGraph(), 54, box), 1);
  const INT16 want[4] = {-2000, 15383, 2000, 12883};
  EXPECT_TRUE(std::equal(box, box + 4, want)) << box[0] << " " << box[1] << " " << box[2] << " " << box[3];
  EXPECT_EQ(ReadObject<INT16>(*line, 293, -3, -3, 470), 1);
  EXPECT_EQ(line->GetShowMarker(), 1);

  auto stacked = Made<CVZStackedBar>();
  // Shows that hiding the summary row is the stacked chart's own doing.
  EXPECT_EQ(stacked->SummaryRow(), 0);
  // The clustered chart keeps the base's summary row.
  EXPECT_EQ(Made<CVZClusteredBar>()->SummaryRow(), 1);
}

TEST(BarLineAttributes, SetShowDataValuesIsIgnoredByTheMultipleLineAndStackedCharts) {
  struct Case {
    int type;
    bool takesIt;
  } cases[] = {{CHART_MULTI_LINE, false}, {CHART_STACKED_BAR, false}, {CHART_CLUSTERED_BAR, true},
               {CHART_SIMPLE_LINE, true}, {CHART_SIMPLE_BAR, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.type);
    Chart chart = MakeChart(c.type);
    // Three things are compared: the chart's own flag, the engine's value and whether anything was
    // sent. The last one tells a chart that ignores the call from one that sends a 0.
    Recording rec;
    chart->SetShowDataValues(1);
    EXPECT_EQ(chart->GetShowDataValues(), c.takesIt ? 1 : 0);
    EXPECT_EQ(ReadNumber(*chart, 113), c.takesIt ? 1 : 0);
    EXPECT_EQ(rec.Sent(113), c.takesIt);
  }
}

TEST(BarLineAttributes, SimpleLineDataValuesSitAtPlaceFourInBlack) {
  Chart chart = MakeChart(CHART_SIMPLE_LINE);
  // Asks for location 2 first, so the 4 read back shows that the simple line chart puts its own
  // place above the requested one.
  chart->SetDataValuesLocation(2);
  chart->SetShowDataValues(1);
  EXPECT_EQ(ReadNumber(*chart, 66), 4);
  EXPECT_EQ(ReadNumber(*chart, 67), 4);
  EXPECT_TRUE(SameColor(ReadObject<CVZBase::EngineColor>(*chart, 260, -3, -3, 474), CVZBase::ToEngineColor(0)));
  // Off: the place is left alone.
  Recording rec;
  // This recording starts after the values were switched on, so the place codes sent by that
  // earlier call cannot be mistaken for new ones.
  chart->SetShowDataValues(0);
  EXPECT_EQ(ReadNumber(*chart, 113), 0);
  EXPECT_FALSE(rec.Sent(66));
  EXPECT_FALSE(rec.Sent(67));
}

TEST(BarLineAttributes, SimpleLineTitlesLeaveTheDataValuesToTheEngine) {
  for (int shown : {1, 0}) {
    SCOPED_TRACE(shown);
    Chart chart = MakeChart(CHART_SIMPLE_LINE);
    chart->SetShowDataValues(shown);
    // With an automatic font in record 4 the base's step would have something to size, so its
    // absence below means that the step was skipped.
    chart->GetTitleRecord(4)->nAutoFont = 1;
    CvDC dc;
    Recording rec;
    chart->LayoutTitles(&dc, CRect(0, 0, 400, 300));
    // The base's data-value step would size object 260 from title record 4.
    for (const ChartEngine::Call &c : rec.recorder.CallsOf("SetObjectAttr"))
      EXPECT_FALSE(c.object == 260 && c.code == 498);
    // Code 2 goes out when the values are shown and not otherwise, so its value is read in that
    // case alone.
    EXPECT_EQ(rec.Sent(2), shown == 1);
    if (shown) {
      EXPECT_EQ(ReadNumber(*chart, 2), 0);
      EXPECT_EQ(ReadObject<INT16>(*chart, 260, -3, -3, 478), 0);
    }
  }
}

TEST(BarLineAttributes, LineChartsAskForAxisModeTwo) {
  struct Case {
    int type, mode;
  } cases[] = {{CHART_SIMPLE_LINE, 2}, {CHART_MULTI_LINE, 2}, {CHART_CLUSTERED_BAR, 1}, {CHART_STACKED_BAR, 1}};
  for (const Case &c : cases) {
    Chart chart = MakeChart(c.type);
    // The axis mode is sent by ApplyAxes, so the step is run directly here without drawing the
    // chart.
    chart->ApplyAxes();
    EXPECT_EQ(ReadNumber(*chart, 120), c.mode) << c.type;
  }
}

// ---- limits and values -----------------------------------------------------------

TEST(StackedLimits, TheCellCutAppliesOnlyWhenNeitherAxisScrolls) {
  // 600 by 600 becomes 500 by 500 and then 180 by 180, while 60 by 600 stops at 60 by 500. With a
  // scroll bar on either axis the second cut is dropped, and that axis keeps its full 5000.
  struct Case {
    const char *what;
    int rows, cols;
    bool rowBar, colBar;
    int rowVisible;
    int wantRows, wantCols;
  } cases[] = {
      {"both cut to the category maximum, then to 180", 600, 600, false, false, 8, 180, 180},
      {"rows first: 100 rows leave the columns at 500", 60, 600, false, false, 8, 60, 500},
      {"a row bar showing many rows still lifts the cut", 5000, 600, true, false, 1000, 5000, 500},
      {"a column bar lifts it", 600, 5000, false, true, 8, 500, 5000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Chart chart = MakeChart(CHART_STACKED_BAR, nullptr, c.rows, c.cols);
    // The first argument picks the axis, 1 for rows and 0 for columns, and SetMaxVisible below
    // follows the same order.
    chart->SetUseScrollBar(1, c.rowBar);
    chart->SetUseScrollBar(0, c.colBar);
    chart->SetMaxVisible(1, c.rowVisible);
    int rows = -1, cols = -1;
    chart->GetLimits(rows, cols);
    EXPECT_EQ(rows, c.wantRows);
    EXPECT_EQ(cols, c.wantCols);
  }
}

// A stacked chart over a table of values; NaN is a cell without a value.
class StackProbe : public CVZStackedBar {
public:
  // Base classes are initialised before members, so the sizes are read from the table before it is
  // moved into cells. The column count comes from row 0, and an empty table must not be indexed
  // for it.
  StackProbe(CMainDoc *doc, std::vector<std::vector<double>> table)
      : CVZStackedBar(doc, int(table.size()), table.empty() ? 0 : int(table[0].size())), cells(std::move(table)) {}
  int GetValue(int row, int col, double *value, int) override {
    // The bounds are tested before the cell is touched. For a missing cell the result is 0 and the
    // caller's value stays as it was, so the range code has to look at the result.
    if (row < 0 || col < 0 || row >= int(cells.size()) || col >= int(cells[row].size()) || std::isnan(cells[row][col]))
      return 0;
    *value = cells[row][col];
    return 1;
  }
  std::vector<std::vector<double>> cells;
};

// NaN compares unequal even to itself, which is why the probe tests for it with std::isnan.
constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

TEST(StackedRange, HoldsTheTallestStackAndTheDeepest) {
  struct Case {
    const char *what;
    std::vector<std::vector<double>> cells;  // rows of columns
    // In the mixed case column 0 stacks 5 + 3 = 8 upwards and -1 downwards, and column 1 stacks 4
    // upwards and -2 - 6 = -8 downwards, giving -8 to 8. With nothing negative the minimum is the
    // smallest single cell, not a sum.
    double wantMin, wantMax;
  } cases[] = {
      {"all negative: maximum 0, minimum the deepest column", {{-1, -4}, {-2, -3}}, -7, 0},
      {"mixed signs stack apart", {{5, -2}, {3, -6}, {-1, 4}}, -8, 8},
      {"all positive: the smallest cell is the minimum", {{1, 2}, {3, 4}}, 1, 6},
      {"cells without values are skipped", {{kNoValue, 2}, {3, kNoValue}, {4, 5}}, 2, 7},
      {"one negative cell among positives", {{10, 1}, {-3, 1}}, -3, 10},
      {"no values at all", {{kNoValue}}, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    StackProbe chart(nullptr, c.cells);
    chart.ComputeDataRange();
    EXPECT_DOUBLE_EQ(chart.GetDataMin(0), c.wantMin);
    EXPECT_DOUBLE_EQ(chart.GetDataMax(0), c.wantMax);
  }
  // No rows and no columns at all, as opposed to a cell without a value: the range must still come
  // out as 0 to 0.
  StackProbe empty(nullptr, {});
  empty.ComputeDataRange();
  EXPECT_EQ(empty.GetDataMin(0), 0.0);
  EXPECT_EQ(empty.GetDataMax(0), 0.0);
}

// Two groups of two rows each: Bikes (Road, City), Parts (Road, City).
class GroupedRows : public ::testing::Test, public axes_test::Axes {
protected:
  void SetUp() override {
    Cross(0, {"Bikes", "Parts"}, {"Road", "City"});
    Nest(1, {"Road", "City"});
  }
};

TEST_F(GroupedRows, InTilesEachRowGroupStacksOnItsOwn) {
  // Column 0 stacks 3 and 30 by group, 33 across; column 1 stacks 7 and
  // -11.
  const std::vector<std::vector<double>> cells = {{1, 3}, {2, 4}, {10, -5}, {20, -6}};
  struct Case {
    int tile;
    double wantMin, wantMax;
  } cases[] = {{0, -11, 33}, {1, -11, 30}};
  // The minimum is -11 both times because the two negative cells are in the same group, Parts. The
  // maximum falls from 33 to 30 once Bikes' 3 no longer stacks with Parts' 30.
  for (const Case &c : cases) {
    StackProbe chart(doc.get(), cells);
    // The probe is built without the factory, so the tile mode is set by hand, and before
    // Initialize.
    chart.SetTileMode(c.tile);
    chart.Initialize();
    // The report's rows must match the four rows of the table, or the groups would be laid over
    // the wrong cells.
    ASSERT_EQ(chart.GetRowCount(), 4);
    chart.ComputeDataRange();
    EXPECT_DOUBLE_EQ(chart.GetDataMin(0), c.wantMin) << c.tile;
    EXPECT_DOUBLE_EQ(chart.GetDataMax(0), c.wantMax) << c.tile;
  }
}

// ---- placeholders ----------------------------------------------------------------

TEST(Placeholders, EmptyAxesShowTheClassTexts) {
  struct Case {
    int type;
    int rowId, colId;
  } cases[] = {{CHART_SIMPLE_BAR, 8091, 8092},
               {CHART_CLUSTERED_BAR, 8079, 8080},
               {CHART_STACKED_BAR, 8095, 8096},
               {CHART_SIMPLE_LINE, 8093, 8094},
               {CHART_MULTI_LINE, 8085, 8086}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.type);
    // With no rows and no columns every index is outside the data, so the sign of the arguments
    // decides which text comes back.
    Chart chart = MakeChart(c.type, nullptr, 0, 0);
    CString text;
    EXPECT_EQ(chart->GetLabelText(0, -1, text), 1);
    EXPECT_EQ(std::string(text), Message(c.rowId));
    EXPECT_EQ(chart->GetLabelText(-1, 0, text), 1);
    EXPECT_EQ(std::string(text), Message(c.colId));
    EXPECT_EQ(chart->GetLabelText(7, 3, text), 1) << "a row outside wins over the column";
    EXPECT_EQ(std::string(text), Message(c.rowId));
    // With both indexes negative there is nothing to label: the call returns 0 and must leave the
    // caller's text alone.
    text = "kept";
    EXPECT_EQ(chart->GetLabelText(-1, -1, text), 0);
    EXPECT_EQ(std::string(text), "kept");
    if (c.type == CHART_SIMPLE_BAR || c.type == CHART_SIMPLE_LINE) {
      // These two charts use their row placeholder as the title of the X axis as well.
      chart->GetXTitleText(text);
      EXPECT_EQ(std::string(text), Message(c.rowId));
    }
  }
  // The ids name different texts where the classes differ.
  EXPECT_NE(Message(8079), Message(8095));
  // If the loader gave one text for every id, the comparisons above would hold without proving
  // anything.
  EXPECT_NE(Message(8094), Message(8092));
}

// ---- over the sample report -----------------------------------------------------

// Rows Bikes (bold), Parts, Apparel, All products; columns 2024, 2025, All
// years; a stacked, a multiple line and a simple line chart.
class BoldRowStacks : public chart_test::LoadedReport {
protected:
  const char *ReportName() const override { return "bold-row-stacks.zrx"; }
  // Returns the first graph of the wanted class, still owned by the report. When there is none the
  // failure is recorded and null returned, so callers assert on it before going on.
  template <class T> T *Find() {
    for (CFrame *frame : ListedFrames(doc->GetMainView()->GetPageFrames()->GetFrames()))
      if (frame->IsKind(FRAME_KIND_GRAPH))
        if (auto *chart = dynamic_cast<T *>(static_cast<CDataScrollFrame *>(frame)->GetChart())) return chart;
    ADD_FAILURE() << "no such chart";
    return nullptr;
  }
  // Moves the document's current position, which the focus-row charts read, so it affects every
  // such chart of the report.
  void FocusOn(int row) { doc->SetCurrentPosition(0, row, 0, 0, 0); }
};

TEST_F(BoldRowStacks, TheStackedRangeIsTheLargestColumnSumAndTheSmallestCell) {
  CVZStackedBar *chart = Find<CVZStackedBar>();
  ASSERT_NE(chart, nullptr);
  ASSERT_EQ(chart->GetRowCount(), 4);
  ASSERT_EQ(chart->GetColCount(), 3);
  // The seeds lie far outside the revenue figures, so the first cell replaces both. A plain column
  // sum equals the height of the stack as long as no cell is negative, because negative cells
  // stack separately.
  double largestSum = -1e300, smallestCell = 1e300;
  for (const char *year : kCols) {
    double sum = 0;
    for (const char *product : kRows) {
      const double cell = CubeValue("revenue", product, year);
      sum += cell;
      smallestCell = std::min(smallestCell, cell);
    }
    largestSum = std::max(largestSum, sum);
  }
  chart->ComputeDataRange();
  // The tolerance of half a hundredth allows for rounding between the SQL sums and the chart's
  // values.
  EXPECT_NEAR(chart->GetDataMax(0), largestSum, 0.005);
  EXPECT_NEAR(chart->GetDataMin(0), smallestCell, 0.005);
}

TEST_F(BoldRowStacks, LineWidthsFollowTheRowFontsAndMonochromeDrawsHairlines) {
  CVZMultLine *lines = Find<CVZMultLine>();
  ASSERT_NE(lines, nullptr);
  struct Case {
    int mono;
    std::vector<INT16> widths;
  } cases[] = {{0, {225, 30, 30, 30}}, {1, {0, 0, 0, 0}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.mono);
    lines->SetMonochrome(c.mono);
    // This call sends the line widths and colours, so it must run again after each change of the
    // monochrome setting.
    EXPECT_EQ(lines->ApplySeriesTitleFont(nullptr), 1);
    INT16 series = 0, groups = 0;
    ChartEngine::GetSeriesGroupCount(lines->GetGraph(), 1, series, groups);
    // The widths above are listed for four series, so another count must stop the test before they
    // are indexed.
    ASSERT_EQ(series, 4);
    for (int i = 0; i < series; ++i) {
      EXPECT_EQ(ReadObject<INT16>(*lines, 258, i, -3, 490), c.widths[i]) << i;
      EXPECT_TRUE(SameColor(ReadObject<CVZBase::EngineColor>(*lines, 258, i, -3, 487),
                            CVZBase::ToEngineColor(c.mono ? 0 : lines->GetSeriesColor(i))))
          << i;
    }
  }

  // The simple line chart draws the focus row's line as its one series.
  CVZSimpleLine *line = Find<CVZSimpleLine>();
  ASSERT_NE(line, nullptr);
  // Row 0 is bold and row 2 is not. The engine's series stays 0 both times, while its width and
  // colour come from the focus row.
  for (int row : {0, 2}) {
    FocusOn(row);
    EXPECT_EQ(line->ApplySeriesTitleFont(nullptr), 1);
    EXPECT_EQ(ReadObject<INT16>(*line, 258, 0, -3, 490), row == 0 ? 225 : 30) << row;
    EXPECT_TRUE(SameColor(ReadObject<CVZBase::EngineColor>(*line, 258, 0, -3, 487),
                          CVZBase::ToEngineColor(line->GetSeriesColor(row))));
  }
  // Without a document there is no row font to read.
  EXPECT_EQ(MakeChart(CHART_MULTI_LINE)->ApplySeriesTitleFont(nullptr), 0);
  EXPECT_EQ(MakeChart(CHART_SIMPLE_LINE)->ApplySeriesTitleFont(nullptr), 0);
}

TEST_F(BoldRowStacks, OneSeriesColouredLikeTheFocusRow) {
  struct Case {
    const char *what;
    int type;
    int tile;
    int mono;
    bool focusColour;  // else palette entry 0
  } cases[] = {
      {"simple bar", CHART_SIMPLE_BAR, 0, 0, true},
      {"simple bar in a tile takes the first colour", CHART_SIMPLE_BAR, 1, 0, false},
      {"simple line in a tile keeps the focus row's", CHART_SIMPLE_LINE, 1, 0, true},
      {"monochrome is black", CHART_SIMPLE_LINE, 0, 1, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Created with the document, so a chart outside a tile takes its focus row from there.
    Chart chart = MakeChart(c.type, doc.get(), 0, 0, c.tile);
    // In a tile the chart has a place of its own, so the focus row comes from SetTile; otherwise
    // the document's current row is moved.
    if (c.tile) chart->SetTile(2, 0, 2, 3);
    else FocusOn(2);
    // The focus row must not be 0, or its colour and the first palette colour would be the same
    // and the cases could not be told apart.
    ASSERT_GT(chart->GetFocusRow(), 0);
    chart->SetMonochrome(c.mono);
    Recording rec;
    chart->ApplySeriesColors();
    const auto sent = rec.recorder.CallsOf("SetGraphAttrSL");
    // Exactly two calls: 449 sets the number of series to one, then 450 sends the colour. A chart
    // that still coloured every row would send more.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].code, 449);
    EXPECT_EQ(ReadNumber(*chart, 449), 1);
    ASSERT_EQ(sent[1].code, 450);
    ASSERT_EQ(sent[1].value.size(), 8u);
    INT16 series = -1;
    CVZBase::EngineColor color;
    // The record is a two-byte series number followed by three two-byte colour channels, eight
    // bytes in all.
    std::memcpy(&series, sent[1].value.data(), 2);
    std::memcpy(&color, sent[1].value.data() + 2, 6);
    EXPECT_EQ(series, 0);
    // Monochrome is decided first and gives black; after that the colour is the focus row's or
    // that of row 0.
    const COLORREF want = c.mono ? 0 : chart->GetSeriesColor(c.focusColour ? chart->GetFocusRow() : 0);
    EXPECT_TRUE(SameColor(color, CVZBase::ToEngineColor(want)));
  }
}

TEST_F(BoldRowStacks, SimpleBarValuesComeFromTheFocusRowOrAShownRow) {
  FocusOn(2);
  Chart chart = MakeChart(CHART_SIMPLE_BAR, doc.get(), 0, 0);
  ASSERT_EQ(chart->GetFocusRow(), 2);
  int rows = 0, cols = 0;
  chart->GetLimits(rows, cols);
  EXPECT_EQ(rows, 1) << "one row outside tile mode";
  for (int col = 0; col < 3; ++col) {
    const double want = CubeValue("revenue", kRows[2], kCols[col]);
    double value = -1;
    // With flag 0 the row argument is ignored: asking for row 0 gives row 2, the focus row. With
    // flag 1 the argument is a real row, so 2 is answered and 0 is refused.
    EXPECT_EQ(chart->GetValue(0, col, &value, 0), 1) << "flag 0 reads the focus row";
    EXPECT_NEAR(value, want, 0.005);
    // Reset between the reads, so the second check cannot pass on the value left by the first.
    value = -1;
    EXPECT_EQ(chart->GetValue(2, col, &value, 1), 1) << "the focus row is the one shown";
    EXPECT_NEAR(value, want, 0.005);
    EXPECT_EQ(chart->GetValue(0, col, &value, 1), 0) << "a row not shown gives nothing";
  }
}

TEST_F(BoldRowStacks, StatisticLinesTakeTheFocusRowsExtremesAndTheirOwnValues) {
  FocusOn(1);
  // The seeds lie outside the data, so the first year replaces both.
  double low = 1e300, high = -1e300;
  for (const char *year : kCols) {
    low = std::min(low, CubeValue("revenue", kRows[1], year));
    high = std::max(high, CubeValue("revenue", kRows[1], year));
  }
  for (int type : {CHART_CLUSTERED_BAR, CHART_MULTI_LINE}) {
    SCOPED_TRACE(type);
    Chart chart = MakeChart(type, doc.get(), 0, 0);
    CVZBase::StatLineInfo custom;
    custom.dValue = 1234.5;
    chart->SetStatLine(5, custom);
    custom.dValue = -7;
    chart->SetStatLine(6, custom);
    struct Case {
      int line;
      int wantHas;
      double want;
    } cases[] = {{0, 1, low}, {1, 1, high}, {5, 1, 1234.5}, {6, 1, -7}, {2, 0, 99}, {7, 0, 99}};
    for (const Case &c : cases) {
      int has = 0;
      double value = 99;
      chart->GetStatLineValue(c.line, has, value);
      EXPECT_EQ(has, c.wantHas) << c.line;
      EXPECT_NEAR(value, c.want, 0.005) << c.line;
    }
  }
}

}  // namespace
