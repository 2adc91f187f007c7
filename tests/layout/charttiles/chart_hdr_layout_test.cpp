// The column headers above a compound chart's tiles: square tiles by chart
// kind, header rows from the view's stored sizes, the lines of a
// single-level header, and the walks that go tile by tile (fit count back
// from the end, page breaks, the paged test of whether a tile goes on).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChartHdrLayout.h"
#include "CString.h"
#include "FakeChart.h"
#include "StandardLayout.h"
#include "TileSide.h"

namespace {

using charttiles_test::ChartFrame;

struct Line {
  int member, extent;
  bool operator==(const Line &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Line &l) { return out << "{m" << l.member << ",e" << l.extent << "}"; }

std::vector<Line> Lines(const CXLabelSection &section) {
  std::vector<Line> out;
  ForEachLine(&section, [&](const CXLabelLine &line, int64_t) {
    out.push_back({line.nMember, line.nExtent});
    return true;
  });
  return out;
}

TEST(ChartHdrLayout, PieThreeDBarAndScatterHaveSquareTiles) {
  for (int type = CHART_PIE; type <= CHART_SCATTER; ++type) {
    SCOPED_TRACE(testing::Message() << "chart type " << type);
    ChartFrame t(type);
    auto header = t.Make<CChartHdrLayout>(1);
    EXPECT_EQ(header->IsSquareTiles(), type == CHART_PIE || type == CHART_3DBAR || type == CHART_SCATTER);
    EXPECT_TRUE(header->IsChartLayout());
  }
  ChartFrame t;
  t.frame.SetChart(nullptr);
  EXPECT_FALSE(t.Make<CChartHdrLayout>(1)->IsSquareTiles()) << "no chart";
}

TEST(ChartHdrLayout, HeaderRowsComeFromTheViewsStoredSizes) {
  struct Case {
    const char *name;
    bool nested;
    int chartType;
    std::vector<std::pair<int, int>> stored;  // key (level - 10) -> extent, in the chart kind's map
    int level0, level1, header;
  };
  // A header row is 36 high by default (font 10).
  const Case cases[] = {
      {"nested: no row for the innermost level", true, CHART_SIMPLE_BAR, {}, 0, 36, 36},
      {"nested, stored outer row", true, CHART_SIMPLE_BAR, {{-9, 50}, {-10, 70}}, 0, 50, 50},
      {"single level", false, CHART_SIMPLE_BAR, {}, 36, 36, 36},
      {"single level, stored", false, CHART_SIMPLE_BAR, {{-10, 44}}, 44, 36, 44},
      {"square tiles read their own map", false, CHART_PIE, {{-10, 52}}, 52, 36, 52},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ChartFrame t(c.chartType);
    if (c.nested)
      t.Cross(1, {"Bikes", "Parts"}, {"Road", "City"});
    else
      t.Nest(1, {"Road", "City"});
    auto header = t.Make<CChartHdrLayout>(1);
    // The other map's values are not read.
    t.View().GetColumnChartExtentMap(!header->IsSquareTiles())->SetAt(-10, 999);
    for (auto [key, value] : c.stored) t.View().GetColumnChartExtentMap(header->IsSquareTiles())->SetAt(key, value);
    EXPECT_EQ(header->GetLevelExtent(0), c.level0);
    EXPECT_EQ(header->GetLevelExtent(1), c.level1);
    EXPECT_EQ(header->GetHeaderExtent(), c.header);
    EXPECT_EQ(header->GetHeight(&t.dc, 0), c.header);
  }
}

// One chart shows a single-level header whole: without a summary only the
// last entry gets a line, spanning the entries before it, and itself too
// when the columns are measures (it then shows the dimension line's label).
TEST(ChartHdrLayout, ASingleLevelHeaderWithoutSummaryHasOneLine) {
  struct Case {
    const char *name;
    bool measures;
    int summary;  // index of the summary root, -1 none
    std::vector<Line> lines;
  };
  const Case cases[] = {
      {"no summary", false, -1, {{3, 280}}},
      {"a summary", false, 3, {{0, 160}, {1, 60}, {2, 60}, {3, 60}}},
      {"measures", true, -1, {{3, 340}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ChartFrame t;
    if (c.measures) {
      CNestingGroup *group = t.Group(0);
      for (const char *name : {"Revenue", "Cost", "Quantity", "Margin"})
        group->AppendRoot(NewTreeMember(t.Category(name, "Measures"), 0));
      ASSERT_NE(t.Axis(1).CreateNestFor(group), nullptr);
    } else {
      t.Nest(1, {"Road", "City", "Wheels", "RB-100"}, c.summary);
    }
    // Labels are drawn within the frame's rectangle, which a device context
    // that lays out by pages gives.
    t.dc.m_bPageLayout = 1;
    auto header = t.Make<CChartHdrLayout>(1);
    header->Layout(&t.dc, CRect(0, 0, ChartFrame::kBig, 500), 0, 0);
    EXPECT_EQ(Lines(*header), c.lines);
    // The names are the chart's to show, unless a summary heads them; the
    // measures' line shows the label of the dimension line's last object.
    std::vector<std::string> texts;
    for (const auto &text : t.dc.texts) texts.push_back(text.text);
    if (c.measures) {
      const std::string label(static_cast<const char *>(GetDimensionLineLabel(t.doc.get())));
      EXPECT_FALSE(label.empty());
      EXPECT_EQ(texts, std::vector<std::string>{label});
    } else {
      EXPECT_EQ(texts.size(), c.summary < 0 ? 0u : 4u);
    }
  }
}

TEST(ChartHdrLayout, FitCountBackFromTheEndGoesTileByTile) {
  struct Case {
    const char *name;
    int chartType;
    int room;
    int fit;
  };
  // Two tiles of three entries: 280 wide each (bar), 330 (pie).
  const Case cases[] = {
      {"both tiles", CHART_SIMPLE_BAR, 600, 6},
      {"the last tile", CHART_SIMPLE_BAR, 500, 3},
      {"no tile: at least one entry", CHART_SIMPLE_BAR, 100, 1},
      {"a tile must stay below the room", CHART_SIMPLE_BAR, 280, 1},
      {"square tiles: reaching the first tile fits all", CHART_PIE, 500, 6},
      {"square tiles, no room", CHART_PIE, 300, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ChartFrame t(c.chartType);
    t.Cross(1, {"Bikes", "Parts"}, {"Road", "City", "Wheels"});
    auto header = t.Make<CChartHdrLayout>(1, c.room);
    EXPECT_EQ(header->GetFitCount(-1, TRUE, &t.dc), c.fit);
  }
}

TEST(ChartHdrLayout, PageBreaksSplitATileWiderThanThePage) {
  struct Case {
    const char *name;
    int width, trailer;
    DWORD options;
    std::vector<int> breaks;
  };
  // Two tiles of four entries: 160, 60, 60, 60 (340).
  const Case cases[] = {
      {"both tiles on one page", 1000, 0, 0, {0}},
      {"a tile a page", 400, 0, 0, {0, 4}},
      {"tiles cut between entries", 200, 0, 0, {0, 1, 4, 5}},
      {"an entry wider than the page has a page of its own", 100, 0, 0, {0, 1, 2, 3, 4, 5, 6, 7}},
      {"the trailer kept on the first page", 400, 100, 0, {0, 3}},
      {"the trailer kept on every page", 400, 100, LAYOUT_COLUMN_TRAILER, {0, 3, 4, 7}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ChartFrame t;
    t.Cross(1, {"Bikes", "Parts"}, {"Road", "City", "Wheels", "RB-100"});
    auto header = t.Make<CChartHdrLayout>(1);
    CArray<int, int> breaks;
    const int pages = header->Paginate(&t.dc, CRect(0, 0, c.width, 500), breaks, c.options, 0, c.trailer);
    EXPECT_EQ(pages, int(c.breaks.size()));
    std::vector<int> got;
    for (int i = 0; i < breaks.GetSize(); ++i) got.push_back(breaks[i]);
    EXPECT_EQ(got, c.breaks);
  }
  ChartFrame t;
  auto header = t.Make<CChartHdrLayout>(1);
  CArray<int, int> breaks;
  EXPECT_EQ(header->Paginate(&t.dc, CRect(0, 0, 400, 500), breaks, 0, 0, 0), 0) << "no entries";
  EXPECT_EQ(breaks.GetSize(), 0);
}

// Laid out by pages, the header stops after a tile when the next one would
// not fit whole; on screen it goes on to the entry that passes the edge.
TEST(ChartHdrLayout, ByPagesTheHeaderStopsBeforeATileThatDoesNotFitWhole) {
  for (BOOL pages : {FALSE, TRUE}) {
    SCOPED_TRACE(pages ? "by pages" : "on screen");
    ChartFrame t;
    t.dc.m_bPageLayout = pages;
    t.Cross(1, {"Bikes", "Parts"}, {"Road", "City", "Wheels"});
    auto header = t.Make<CChartHdrLayout>(1, 400);
    header->Layout(&t.dc, CRect(0, 0, 400, 500), 0, 0);
    std::vector<Line> expected{{0, 160}, {1, 60}, {2, 60}};
    if (!pages) expected.push_back({3, 160});
    EXPECT_EQ(Lines(*header), expected);
  }
}

}  // namespace
