// The data feed as the engine sees it: the record a chart installs in its
// graph, read back from the engine, and the callbacks called through it,
// without a document (the sample chart) and over a report loaded from the
// sample cube, whose values SQL over the cube file gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "ChartDataFeed.h"
#include "ChartEngine.h"
#include "ChartReport.h"
#include "VZScatter.h"
#include "DataManager.h"
#include "DeviceContext.h"
#include "VZBarLine.h"
#include "VZBase.h"
#include "ZRDatagrid.h"

namespace {

// A clustered bar chart whose settings the tests set directly.
class Probe : public CVZClusteredBar {
public:
  using CVZClusteredBar::CVZClusteredBar;
  using CVZBase::m_bFormatY1Labels;
  using CVZBase::m_bVertical;
  using CVZBase::m_nCatLabel;
  using CVZBase::m_nTruncLength;
};

// The record as the engine holds it.
GraphDataInfo Installed(const CVZBase &chart) {
  // Zeroed first, so a field the engine leaves unfilled reads as null or 0 rather than as stray
  // memory.
  GraphDataInfo info{};
  // EXPECT and not ASSERT, because a fatal assertion returns without a value and this function has
  // one to return.
  EXPECT_NE(chart.GetGraph(), nullptr);
  GetGraphDataInfo(chart.GetGraph(), &info);
  return info;
}

// Asks for one label through the installed callback, which takes the column before the row, while
// pfnValue takes the row first. An index of -1 stands for the header side: column -1 with row 0
// asks for the first row's label. `size` is what the callback is told, and must not exceed the 256
// bytes really there.
std::string Label(const GraphDataInfo &info, int col, int row, int size = 256, INT16 *result = nullptr) {
  char buffer[256];
  // Filled without a terminator, so that whatever the callback leaves unwritten shows as '#'.
  std::memset(buffer, '#', sizeof buffer);
  INT16 r = info.pfnString(INT16(col), INT16(row), buffer, INT16(size), info.pContext);
  if (result) *result = r;
  // With a positive size the callback must have ended the text itself. With none it may write
  // nothing, not even a terminator, so four raw bytes are taken instead.
  return size > 0 ? std::string(buffer) : std::string(buffer, 4);
}

// The buffer starts as "#", so a refused index, which leaves it alone, can be told from a title
// that was answered with empty text.
std::string Title(const GraphDataInfo &info, int index, INT16 *result) {
  char buffer[256] = "#";
  *result = info.pfnSummary(INT16(index), buffer, 256, info.pContext);
  return buffer;
}

TEST(DataFeed, AChartInstallsItsCallbacksAndHostRecordInTheEngine) {
  Probe chart(nullptr, 10, 10);
  const GraphDataInfo info = Installed(chart);
  EXPECT_EQ(info.pfnValue, &CChartDataFeed::ChartValueProc);
  EXPECT_EQ(info.pfnString, &CChartDataFeed::ChartLabelProc);
  EXPECT_EQ(info.pfnSummary, &CChartDataFeed::ChartTitleProc);
  EXPECT_EQ(info.pfnNumFormat, &CChartDataFeed::ChartValueLabelProc);
  EXPECT_EQ(info.pfnLimits, &CChartDataFeed::ChartRangeProc);
  EXPECT_EQ(info.pfnNestedInfo, &CChartDataFeed::ChartNestedLabelProc);
  EXPECT_EQ(info.pfnTextHook, &CChartDataFeed::ChartTextHook);
  EXPECT_EQ(info.pfnPage, nullptr);
  EXPECT_EQ(info.nPages, 1);
  EXPECT_EQ(info.nTransferCount, 0);
  // The value, label, title, range, nested label and number callbacks are handed this pointer back
  // on each call. It is untyped, so the cast has to name the type the chart stored.
  auto *host = static_cast<CVZBase::HostRecord *>(info.pContext);
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->pDoc, nullptr);
  // The record points back at the chart, so `info` can be used only while the chart lives.
  EXPECT_EQ(host->pChart, &chart);
}

TEST(DataFeed, WithoutADocumentTheCallbacksServeTheSampleChart) {
  Probe chart(nullptr, 10, 10);
  const GraphDataInfo info = Installed(chart);
  REAL value = -1;
  EXPECT_EQ(info.pfnValue(4, 2, &value, info.pContext), 1);
  EXPECT_EQ(value, 400.0);
  // Row 9, column 9 is the last cell of the 10 by 10 sample; row 10 below is the first one past
  // it, and is still answered with 1, the value being 0.0.
  EXPECT_EQ(info.pfnValue(9, 9, &value, info.pContext), 1);
  EXPECT_EQ(value, 1200.0);
  EXPECT_EQ(info.pfnValue(10, 0, &value, info.pContext), 1);
  EXPECT_EQ(value, 0.0);

  // Row and column labels count from 1, so row 0 reads "Row 1". A pair with both indexes given,
  // with neither, or with a row past the tenth gets the filler "xxxx"; the result is 1 all the
  // same.
  struct {
    int col, row;
    const char *text;
  } labels[] = {{-1, 0, "Row 1"}, {3, -1, "Col 4"}, {2, 2, "xxxx"},     {-1, 9, "Row 10"},
                {9, -1, "Col 10"}, {-1, 10, "xxxx"}, {-1, -1, "xxxx"}};
  for (const auto &c : labels) {
    INT16 result = 0;
    EXPECT_EQ(Label(info, c.col, c.row, 256, &result), c.text) << c.col << "," << c.row;
    EXPECT_EQ(result, 1);
  }

  struct {
    int index;
    INT16 result;
    const char *text;
  } titles[] = {{0, 1, "Title"}, {2, 1, "Footnote"}, {8, 1, "Z Label"}, {9, 0, "#"}, {-1, 0, "#"}};
  for (const auto &c : titles) {
    INT16 result = -1;
    EXPECT_EQ(Title(info, c.index, &result), c.text) << c.index;
    EXPECT_EQ(result, c.result) << c.index;
  }

  // The callback gets a bare pointer and no length, so the array has room for the greatest number
  // of levels.
  MDLevelEntry entries[MD_MAX_LEVELS]{};
  EXPECT_EQ(info.pfnNestedInfo(0, reinterpret_cast<NestedCategoryInfo *>(entries), info.pContext), 1);
  EXPECT_EQ(entries[0].nLevelCount, 1);
  EXPECT_EQ(entries[0].nSpan, 1);
  EXPECT_STREQ(entries[0].szText, "xxxx");

  REAL low = -1, high = -1;
  EXPECT_EQ(info.pfnLimits(0, &low, &high, info.pContext), 0);

  // Scale labels: the integer part, unless the axis's labels are not the
  // chart's to format.
  char buffer[32];
  // The fraction is dropped, not rounded: -1234.9 gives "-1234", where rounding would give
  // "-1235".
  EXPECT_EQ(info.pfnNumFormat(-1234.9, buffer, sizeof buffer, 0, 300, 0, 0, info.pContext), 1);
  EXPECT_STREQ(buffer, "-1234");
  // A value beyond the 32-bit range stops at the largest such integer; converting it to int
  // directly would be undefined in C++.
  EXPECT_EQ(info.pfnNumFormat(1e30, buffer, sizeof buffer, 0, 300, 0, 0, info.pContext), 1);
  EXPECT_STREQ(buffer, "2147483647");
  // The flag governs the first Y axis alone: its labels come back empty, though still answered
  // with 1, while the second axis's label is formatted as before.
  chart.m_bFormatY1Labels = 0;
  EXPECT_EQ(info.pfnNumFormat(5, buffer, sizeof buffer, 0, kChartObjectY1Labels, 0, 0, info.pContext), 1);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(info.pfnNumFormat(5, buffer, sizeof buffer, 0, kChartObjectY2Labels, 0, 0, info.pContext), 1);
  EXPECT_STREQ(buffer, "5");
}

// The size counts the terminator: "Row 10" in 4 bytes leaves "Row", and in 1 byte leaves the empty
// string.
TEST(DataFeed, TextsAreCutToTheEngineBufferAndNothingIsWrittenWithoutOne) {
  Probe chart(nullptr, 10, 10);
  const GraphDataInfo info = Installed(chart);
  EXPECT_EQ(Label(info, -1, 9, 4), "Row");
  EXPECT_EQ(Label(info, -1, 9, 1), "");
  // Zero and negative sizes must leave all of the buffer alone. The callbacks still answer 1, so
  // the result does not tell whether text was written.
  for (int size : {0, -5}) {
    char buffer[8] = "#######";
    EXPECT_EQ(info.pfnString(-1, 0, buffer, INT16(size), info.pContext), 1);
    EXPECT_EQ(info.pfnSummary(0, buffer, INT16(size), info.pContext), 1);
    EXPECT_EQ(info.pfnNumFormat(12, buffer, INT16(size), 0, 300, 0, 0, info.pContext), 1);
    EXPECT_STREQ(buffer, "#######") << size;
  }
}

// Records what the text hook hands over.
class TextDC : public CDC {
public:
  BOOL DrawChartText(const CRect &rect, int justification, const char *text, const char *face, int size,
                     COLORREF colour) override {
    // Each call replaces the last one's text, and of the rectangle only the left and bottom edges
    // are kept.
    got = std::string(text) + "|" + face + "|" + std::to_string(rect.left) + "," + std::to_string(rect.bottom) +
          "|" + std::to_string(justification) + "|" + std::to_string(size) + "|" + std::to_string(colour);
    return 1;
  }
  std::string got;
};

// The hook has no context argument, so it finds its device through the one set by SetOutputDC,
// which is shared and not tied to a chart. With no device set it still answers 1.
TEST(DataFeed, TheTextHookForwardsToTheCurrentOutputDeviceOnly) {
  Probe chart(nullptr, 10, 10);
  const GraphDataInfo info = Installed(chart);
  const Rect32 rect{1, 2, 3, 4};
  TextDC dc;
  EXPECT_EQ(info.pfnTextHook(&rect, 2, "abc", "Arial", 10, 255), 1);
  CChartDataFeed::SetOutputDC(&dc);
  // A null rectangle is answered with 1 too, but nothing reaches the device, so `got` stays empty.
  EXPECT_EQ(info.pfnTextHook(nullptr, 2, "abc", "Arial", 10, 255), 1);
  EXPECT_EQ(dc.got, "");
  EXPECT_EQ(info.pfnTextHook(&rect, 2, "abc", "Arial", 10, 255), 1);
  // Cleared before `dc` goes out of scope, or the shared setting would keep pointing at a
  // destroyed device for later tests.
  CChartDataFeed::SetOutputDC(nullptr);
  EXPECT_EQ(dc.got, "abc|Arial|" + std::to_string(rect.left) + "," + std::to_string(rect.bottom) + "|2|10|255");
}

// ---- over the loaded report ---------------------------------------------------------

class FeedOverReport : public chart_test::LoadedReport {
protected:
  // Sizes the chart by the grid's displayed members and initializes it before handing it out. The
  // chart gets a plain pointer to the fixture's document, so it must be gone before the document
  // is; a local in the test body is.
  template <class Chart> std::unique_ptr<Chart> Make() {
    auto chart = std::make_unique<Chart>(doc.get(), doc->GetDatagrid()->GetDisplayMemberCount(0),
                                         doc->GetDatagrid()->GetDisplayMemberCount(1));
    chart->Initialize();
    return chart;
  }
};

TEST_F(FeedOverReport, AClusteredChartAnswersTheCubesValuesAndTheMembersLabels) {
  auto chart = Make<Probe>();
  const GraphDataInfo info = Installed(*chart);
  ASSERT_EQ(info.nRows, 4);
  ASSERT_EQ(info.nColumns, 3);
  // The range is gathered from the cube's own values, not from the chart's answers, so the checks
  // of GetDataMin and GetDataMax below do not lean on the callback under test.
  double low = 1e300, high = -1e300;
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 3; ++col) {
      const double expected = CubeValue("revenue", kRows[row], kCols[col]);
      low = std::min(low, expected);
      high = std::max(high, expected);
      REAL value = -1;
      EXPECT_EQ(info.pfnValue(INT16(row), INT16(col), &value, info.pContext), 1);
      EXPECT_NEAR(value, expected, 0.005) << kRows[row] << " " << kCols[col];
    }
  for (int row = 0; row < 4; ++row) EXPECT_EQ(Label(info, -1, row), LongLabel(kRows[row]));
  for (int col = 0; col < 3; ++col) EXPECT_EQ(Label(info, col, -1), LongLabel(kCols[col]));

  // The data range is the smallest and largest of those cells.
  EXPECT_NEAR(chart->GetDataMin(0), low, 0.005);
  EXPECT_NEAR(chart->GetDataMax(0), high, 0.005);
  REAL from = 0, to = 0;
  EXPECT_EQ(info.pfnLimits(0, &from, &to, info.pContext), 1);
  // Compared exactly, since the callback should pass on the chart's own numbers; the tolerance
  // above is only for chart against cube.
  EXPECT_EQ(from, chart->GetDataMin(0));
  EXPECT_EQ(to, chart->GetDataMax(0));
  EXPECT_EQ(info.pfnLimits(3, &from, &to, info.pContext), 0);

  // Outside the data: the value 1.0 (kept as it is), and the clustered
  // chart's labels of a row and a column it does not have.
  double value = 0;
  EXPECT_EQ(chart->GetValue(4, 0, &value, 0), 1);
  EXPECT_EQ(value, 1.0);
  EXPECT_EQ(chart->GetValue(0, -1, &value, 0), 1);
  EXPECT_EQ(value, 1.0);
  CString text;
  EXPECT_EQ(chart->GetLabelText(7, 0, text), 1);
  EXPECT_STREQ(text, "Drop Clusters Here");
  EXPECT_EQ(chart->GetLabelText(-1, 5, text), 1);
  EXPECT_STREQ(text, "Drop Bars Here");
  // With neither a row nor a column named, the chart answers 0, whereas the sample chart's
  // callback gives "xxxx" and 1 for the same pair.
  EXPECT_EQ(chart->GetLabelText(-1, -1, text), 0);
}

// With the chart cache on, as the view sets it for XY charts, a scatter
// chart's engine column 2k reads report column k's second measure (Cost)
// and 2k + 1 its first (Revenue), for the focus row; a correlation chart's
// series 0 and 1 read them in turn.
TEST_F(FeedOverReport, XYChartsReadTheSecondMeasureThroughTheSecondValueCache) {
  doc->GetDatagrid()->GetDataManager()->UseChartCache(TRUE);
  auto scatter = Make<CVZScatter>();
  auto correlation = Make<CVZCorrelation>();
  const GraphDataInfo points = Installed(*scatter), series = Installed(*correlation);
  // Three report columns times two measures.
  ASSERT_EQ(points.nColumns, 6);
  ASSERT_EQ(series.nRows, 2);
  const int focus = scatter->GetFocusRow();
  // Fatal checks, because `focus` indexes kRows below.
  ASSERT_GE(focus, 0);
  ASSERT_LT(focus, 4);
  for (int col = 0; col < 3; ++col) {
    const double revenue = CubeValue("revenue", kRows[focus], kCols[col]);
    const double cost = CubeValue("cost", kRows[focus], kCols[col]);
    // Were the two measures equal, reading them in the wrong order would go unnoticed.
    ASSERT_NE(revenue, cost);
    REAL x = -1, y = -1, first = -1, second = -1;
    // For report column 1 the scatter chart is asked for engine columns 2 (cost) and 3 (revenue),
    // the correlation chart for column 1 of series 0 (revenue) and 1 (cost).
    EXPECT_EQ(points.pfnValue(0, INT16(2 * col), &x, points.pContext), 1);
    EXPECT_EQ(points.pfnValue(0, INT16(2 * col + 1), &y, points.pContext), 1);
    EXPECT_EQ(series.pfnValue(0, INT16(col), &first, series.pContext), 1);
    EXPECT_EQ(series.pfnValue(1, INT16(col), &second, series.pContext), 1);
    EXPECT_NEAR(x, cost, 0.005) << kCols[col];
    EXPECT_NEAR(y, revenue, 0.005) << kCols[col];
    EXPECT_NEAR(first, revenue, 0.005) << kCols[col];
    EXPECT_NEAR(second, cost, 0.005) << kCols[col];
  }
  // Outside the data: 1.0 for the scatter, 0.0 for the correlation.
  double value = -1;
  // Column 6 is the first past the scatter chart's 0 to 5, as column 3 is past the correlation
  // chart's 0 to 2.
  EXPECT_EQ(scatter->GetValue(0, 6, &value, 0), 1);
  EXPECT_EQ(value, 1.0);
  EXPECT_EQ(correlation->GetValue(0, 3, &value, 0), 1);
  EXPECT_EQ(value, 0.0);
}

TEST_F(FeedOverReport, TitlesWithADocument) {
  auto chart = Make<Probe>();
  const GraphDataInfo info = Installed(*chart);
  CString measure, next;
  doc->GetLineLabel(0, measure);
  doc->GetLineLabel(1, next);
  // Titles 0, 2 and 8 come back empty, not as the sample's texts, and with result 1: the "#" is
  // overwritten. Titles 6 and 7 are the labels of the first two lines, 5 that of the first row.
  // 32767 is the largest index an INT16 holds.
  struct {
    int index;
    INT16 result;
    std::string text;
  } cases[] = {{0, 1, ""}, {2, 1, ""}, {8, 1, ""}, {6, 1, std::string(measure)}, {7, 1, std::string(next)},
               {5, 1, LongLabel(kRows[0])}, {9, 0, "#"}, {-3, 0, "#"}, {32767, 0, "#"}};
  for (const auto &c : cases) {
    INT16 result = -1;
    EXPECT_EQ(Title(info, c.index, &result), c.text) << c.index;
    EXPECT_EQ(result, c.result) << c.index;
  }
}

TEST_F(FeedOverReport, CategoryLabelsAreCutOnlyInsideTheText) {
  auto chart = Make<Probe>();
  const GraphDataInfo info = Installed(*chart);
  const std::string full = LongLabel(kRows[1]);
  // Longer than the cut of 5, so that the first case really shortens the text.
  ASSERT_GT(full.size(), 5u);
  chart->m_nCatLabel = 2;
  // A length of 5 cuts to 5 characters when vertical, but to 30 when not. Zero leaves nothing,
  // while a negative length or one past the end leaves the whole text.
  struct {
    int length;
    SHORT vertical;
    std::string text;
  } cases[] = {{5, 1, full.substr(0, 5)}, {5, 0, full.substr(0, 30)}, {0, 1, ""},
               {-4, 1, full},             {100000, 1, full}};
  for (const auto &c : cases) {
    // The settings change on the live chart and `info` is not read again: the callback reaches the
    // chart through the context, so the next call sees them.
    chart->m_nTruncLength = c.length;
    chart->m_bVertical = c.vertical;
    EXPECT_EQ(Label(info, -1, 1), c.text) << c.length << " " << c.vertical;
  }
  CString nested;
  // The vertical setting is still 1 here, from the last case.
  chart->m_nTruncLength = 3;
  EXPECT_EQ(chart->GetNestedLabel(0, 0, nested), 1);
  EXPECT_EQ(std::string(nested), LongLabel(kCols[0]).substr(0, 3));
}

// Columns: 2024, 2025 by Europe, Americas by Retail, Online.
class FeedOverNestedColumns : public chart_test::LoadedReport {
protected:
  const char *ReportName() const override { return "three-column-levels.zrx"; }
};

TEST_F(FeedOverNestedColumns, NestedLabelsOverThreeLevelsAndTheirGroupSpans) {
  auto chart = std::make_unique<Probe>(doc.get(), doc->GetDatagrid()->GetDisplayMemberCount(0),
                                       doc->GetDatagrid()->GetDisplayMemberCount(1));
  chart->Initialize();
  const GraphDataInfo info = Installed(*chart);
  ASSERT_EQ(info.nColumns, 8);
  EXPECT_EQ(info.nNestedLevels, 3);
  // The innermost level changes fastest: column 5 is 2025 (5 / 4 = 1), Europe (5 / 2 % 2 = 0),
  // Online (5 % 2 = 1).
  const char *years[2] = {"2024", "2025"}, *regions[2] = {"Europe", "Americas"}, *channels[2] = {"Retail", "Online"};
  std::string spans;
  for (int col = 0; col < 8; ++col) {
    // Made anew for each column, so nothing left from the one before can pass for an answer.
    MDLevelEntry entries[MD_MAX_LEVELS]{};
    ASSERT_EQ(info.pfnNestedInfo(INT16(col), reinterpret_cast<NestedCategoryInfo *>(entries), info.pContext), 1);
    ASSERT_EQ(entries[0].nLevelCount, 3) << col;
    // Outermost level first.
    EXPECT_EQ(entries[0].szText, LongLabel(years[col / 4])) << col;
    EXPECT_EQ(entries[1].szText, LongLabel(regions[col / 2 % 2])) << col;
    EXPECT_EQ(entries[2].szText, LongLabel(channels[col % 2])) << col;
    EXPECT_EQ(entries[2].nSpan, 1);
    spans += std::to_string(entries[0].nSpan) + "/" + std::to_string(entries[1].nSpan) + " ";
  }
  // Kept as the walk over group starts and ends gives it, recorded: the
  // map's depths count from the innermost member, the levels here from the
  // outermost, so every outer label spans 2 columns.
  EXPECT_EQ(spans, "2/2 2/2 2/2 2/2 2/2 2/2 2/2 2/2 ");
}

}  // namespace
