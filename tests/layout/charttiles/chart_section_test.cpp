// The chart section of a compound chart: the calls it makes of the frame's
// chart for each pair of a row tile and a column tile (the block, the
// rectangle, the page flags), and its grid lines at tile boundaries.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "ChartHdrLayout.h"
#include "ChartSection.h"
#include "FakeChart.h"
#include "StandardLayout.h"

namespace {

using charttiles_test::ChartCall;
using charttiles_test::ChartFrame;
using charttiles_test::FakeChart;

// Two groups of three rows and of three columns: row tiles 300 high (the
// minimum), column tiles 280 wide (160 + 60 + 60).
struct Tiles : ChartFrame {
  explicit Tiles(int type = CHART_SIMPLE_BAR, BOOL singleRow = 0, std::vector<int> hiddenRows = {})
      : ChartFrame(type, singleRow) {
    Cross(0, {"Bikes", "Parts"}, {"Road", "City", "Wheels"});
    Cross(1, {"Bikes", "Parts"}, {"Road", "City", "Wheels"});
    for (int i : hiddenRows) A().HideMember(0, i, 1, AXIS_LIST_ACTUAL);
    rows = Make<CXStandardLayout>(0);
    columns = Make<CChartHdrLayout>(1);
  }
  // The section with the label sections as wide and high as given.
  std::unique_ptr<CChartSection> Section(int width, int height) {
    columns->m_nFixedWidth = width;
    rows->m_nFixedHeight = height;
    auto section = std::make_unique<CChartSection>(&frame, rows.get(), columns.get());
    section->m_nFixedWidth = width;
    section->m_nFixedHeight = height;
    return section;
  }
  std::unique_ptr<CXStandardLayout> rows;
  std::unique_ptr<CChartHdrLayout> columns;
};

TEST(ChartSection, EachPairOfTilesGetsOneChart) {
  struct Case {
    const char *name;
    int height;
    std::vector<ChartCall> calls;
  };
  const Case cases[] = {
      {"all four tiles",
       1000,
       {{"SetTile", 0, 0, 3, 3},
        {"BeginTile", 2, 2, 278, 298},
        {"Draw", 2, 2, 278, 298},
        {"SetTile", 0, 3, 3, 3},
        {"Draw", 282, 2, 558, 298},
        {"SetTile", 3, 0, 3, 3},
        {"Draw", 2, 302, 278, 598},
        {"SetTile", 3, 3, 3, 3},
        {"Draw", 282, 302, 558, 598}}},
      // The first row of tiles ends at the section's bottom; the second
      // starts below it.
      {"a section lower than a tile",
       250,
       {{"SetTile", 0, 0, 3, 3},
        {"BeginTile", 2, 2, 278, 248},
        {"Draw", 2, 2, 278, 248},
        {"SetTile", 0, 3, 3, 3},
        {"Draw", 282, 2, 558, 248}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Tiles t;
    auto section = t.Section(1000, c.height);
    section->Draw(&t.dc, CRect(0, 0, 1000, c.height), 0, 0, 0);
    EXPECT_EQ(t.chart.calls, c.calls);
    EXPECT_EQ(section->m_nLastRowTile, -1);
    EXPECT_EQ(section->m_nLastColumnTile, -1);
  }
}

// The chart is given the display-list index of the tile's first row,
// unless it shows a single row.
TEST(ChartSection, TheRowIndexIsActualUnlessTheChartShowsOneRow) {
  for (BOOL singleRow : {FALSE, TRUE}) {
    SCOPED_TRACE(singleRow ? "single row" : "rows");
    ChartFrame t(CHART_SIMPLE_BAR, singleRow);
    // The rows' map hides the leading summary: visible row 0 is entry 1.
    t.Nest(0, {"Bikes", "Road", "City"}, 0);
    t.Cross(1, {"Bikes", "Parts"}, {"Road", "City", "Wheels"});
    t.maps->GetMap(0)->SetHideSummaries(TRUE);
    auto rows = t.Make<CXStandardLayout>(0, 1000);
    ASSERT_EQ(rows->GetAxis()->GetCount(), 2);
    auto columns = t.Make<CChartHdrLayout>(1, 1000);
    CChartSection section(&t.frame, rows.get(), columns.get());
    section.m_nFixedWidth = section.m_nFixedHeight = 1000;
    section.Draw(&t.dc, CRect(0, 0, 1000, 1000), 0, 0, 0);
    const std::vector<ChartCall> tiles = t.chart.Calls("SetTile");
    ASSERT_EQ(tiles.size(), 2u);
    EXPECT_EQ(tiles[0].a, singleRow ? 0 : 1);
    EXPECT_EQ(tiles[0].c, 2) << "rows";
  }
}

// By pages the chart renders into the page's rectangle with the caller's
// flags, marking whether its column tile begins and ends on this page.
TEST(ChartSection, ByPagesTheChartIsRenderedWithTheTilesPageFlags) {
  Tiles t;
  t.dc.m_bPageLayout = 1;
  // The page starts inside the first column tile; a second row of tiles
  // would end below the section.
  t.columns->SetFirst(1);
  auto section = t.Section(500, 500);
  const DWORD callerFlags = 0x100 | 0x04;
  section->Draw(&t.dc, CRect(10, 20, 510, 520), 0, 1, callerFlags);
  EXPECT_EQ(t.chart.calls, (std::vector<ChartCall>{
                               {"SetTile", 0, 1, 3, 2},
                               {"BeginTile", 12, 22, 228, 318},
                               {"Render", 12, 22, 228, 318, 0x100 | CVZBase::kRenderTileEnds},
                               {"SetTile", 0, 3, 3, 3},
                               {"Render", 232, 22, 508, 318,
                                0x100 | CVZBase::kRenderTileBegins | CVZBase::kRenderTileEnds},
                           }));
}

TEST(ChartSection, DrawsNothingWithoutAChart) {
  Tiles t;
  t.frame.SetChart(nullptr);
  t.Section(1000, 1000)->Draw(&t.dc, CRect(0, 0, 1000, 1000), 0, 0, 0);
  EXPECT_TRUE(t.chart.calls.empty());
}

// Vertical grid lines are drawn only between column tiles (560 is the
// outline's right edge).
TEST(ChartSection, ColumnGridLinesOnlyAtTileBoundaries) {
  for (BOOL grid : {TRUE, FALSE}) {
    SCOPED_TRACE(grid ? "data grid" : "no data grid");
    Tiles t;
    t.frame.m_bDataGrid = grid;
    auto section = t.Section(1000, 1000);
    t.columns->Layout(&t.dc, CRect(0, 0, 1000, 500), 0, 0);
    t.rows->Layout(&t.dc, CRect(0, 0, 500, 1000), 0, 0);
    t.dc.Forget();
    section->Draw(&t.dc, CRect(0, 0, 1000, 1000), 0, 0, 0);
    std::set<int> verticals;
    for (const auto &s : t.dc.segments)
      if (s.from.x == s.to.x && s.from.y != s.to.y && s.from.x > 0 && s.from.x < 560) verticals.insert(s.from.x);
    EXPECT_EQ(verticals, grid ? std::set<int>{280} : std::set<int>{});
  }
}

}  // namespace
