// Tile sides of compound charts over nests of sample-cube categories: where
// the tiles of an axis fall, how big they are with and without the sizes
// the view stores per tile, and how those sizes stay with their tile.
#include <gtest/gtest.h>

#include <vector>

#include "ChartHdrLayout.h"
#include "FakeChart.h"
#include "StandardLayout.h"
#include "TileSide.h"

namespace {

using charttiles_test::ChartFrame;

struct Tile {
  int first, last, start, extent;
  bool operator==(const Tile &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Tile &t) {
  return out << "{" << t.first << ".." << t.last << " at " << t.start << ", " << t.extent << "}";
}

// Every tile of the side's axis, walked from index 0.
std::vector<Tile> Tiles(CTileSide &side) {
  std::vector<Tile> out;
  for (int i = 0; side.Layout(i) || (side.m_bValid && !side.m_bEnd); i = side.m_nLast + 1)
    out.push_back({side.m_nFirst, side.m_nLast, side.m_nStart, side.m_nExtent});
  return out;
}

std::vector<int> EntryExtents(CTileSide &side) {
  std::vector<int> out;
  for (int i = side.m_nFirst; i <= side.m_nLast; ++i) out.push_back(side.GetEntryExtent(i));
  return out;
}

TEST(LegendTileSide, TwoGroupsOfThreeGiveTwoTilesOfAtLeast300) {
  struct Case {
    const char *name;
    std::vector<std::pair<int, int>> stored;  // tile key -> height
    std::vector<Tile> tiles;
  };
  // Rows 20 high: a group's first entry also has its outer level's 20, so
  // the entries of a tile sum to 80.
  const Case cases[] = {
      {"no stored height: the minimum", {}, {{0, 2, 0, 300}, {3, 5, 300, 300}}},
      {"a stored height for the second tile", {{1, 500}}, {{0, 2, 0, 300}, {3, 5, 300, 500}}},
      {"a stored height below the entries' sum gives way", {{0, 50}}, {{0, 2, 0, 80}, {3, 5, 80, 300}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ChartFrame t;
    t.Cross(0, {"Bikes", "Parts"}, {"Road", "City", "Wheels"});
    for (auto [key, value] : c.stored) t.View().GetRowChartExtentMap()->SetAt(key, value);
    auto rows = t.Make<CXStandardLayout>(0);
    CLegendTileSide side(rows.get());
    EXPECT_TRUE(side.HasMinimumExtent());
    EXPECT_EQ(Tiles(side), c.tiles);
    ASSERT_TRUE(side.Layout(0));
    EXPECT_EQ(EntryExtents(side), (std::vector<int>{40, 20, 20}));
    // The walk leaves the axis where it was.
    EXPECT_EQ(rows->GetAxis()->GetCurrent(), 0);
  }
}

TEST(HeaderTileSide, EntryAndTileExtentsFollowTheChartKind) {
  struct Case {
    const char *name;
    int chartType;
    int stored;  // the first tile's stored width, 0 none
    std::vector<int> entries;
    int tile;
  };
  const Case cases[] = {
      // The title's room goes on the first entry.
      {"bar", CHART_SIMPLE_BAR, 0, {160, 60, 60, 60}, 340},
      {"an XY chart's title is wider", CHART_CORRELATION, 0, {230, 60, 60, 60}, 410},
      {"a stored width per entry", CHART_SIMPLE_BAR, 90, {190, 90, 90, 90}, 460},
      // Square tiles share one width among their entries.
      {"pie", CHART_PIE, 0, {82, 82, 82, 82}, 330},
      {"scatter is square", CHART_SCATTER, 0, {82, 82, 82, 82}, 330},
      {"a stored square width", CHART_3DBAR, 400, {100, 100, 100, 100}, 400},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ChartFrame t(c.chartType);
    t.Cross(1, {"Bikes", "Parts"}, {"Road", "City", "Wheels", "RB-100"});
    auto header = t.Make<CChartHdrLayout>(1);
    const BOOL square = header->IsSquareTiles();
    if (c.stored) t.View().GetColumnChartExtentMap(square)->SetAt(0, c.stored);
    CHeaderTileSide side(header.get());
    EXPECT_EQ(side.m_bSquare, square);
    // Before a tile is laid out an entry counts 60.
    EXPECT_EQ(side.GetEntryExtent(1), 60);
    ASSERT_TRUE(side.Layout(2));
    EXPECT_EQ(side.m_nFirst, 0);
    EXPECT_EQ(side.m_nLast, 3);
    EXPECT_EQ(side.GetTileKey(2), 0);
    EXPECT_EQ(EntryExtents(side), c.entries);
    EXPECT_EQ(side.m_nExtent, c.tile);
    // The second tile, without a stored width, starts after the first.
    ASSERT_TRUE(side.Layout(4));
    EXPECT_EQ(side.GetTileKey(4), 1);
    EXPECT_EQ(side.m_nStart, c.tile);
    // The header's columns are as wide as the tiles' entries.
    header->Layout(&t.dc, CRect(0, 0, ChartFrame::kBig, 500), 0, 0);
    std::vector<int> lines;
    ForEachLine(header.get(), [&](const CXLabelLine &line, int64_t) {
      lines.push_back(line.nExtent);
      return true;
    });
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(std::vector<int>(lines.begin(), lines.begin() + 4), c.entries);
  }
}

// The view keeps tile sizes by tile number counted in the axis's actual
// list: hiding entries of the first tile leaves the second tile its size.
TEST(HeaderTileSide, AStoredSizeStaysWithItsTileWhenEarlierEntriesAreHidden) {
  struct Case {
    const char *name;
    std::vector<int> hidden;  // actual indexes
    int second;               // visible index of the second tile's first entry
    int firstTile;            // the first tile's extent; 0 when all of it is hidden
  };
  const Case cases[] = {
      {"nothing hidden", {}, 3, 280},
      {"one entry of the first tile hidden", {0}, 2, 220},
      {"the whole first tile hidden", {0, 1, 2}, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ChartFrame t;
    t.Cross(1, {"Bikes", "Parts"}, {"Road", "City", "Wheels"});
    for (int i : c.hidden) t.A().HideMember(1, i, 1, AXIS_LIST_ACTUAL);
    t.View().GetColumnChartExtentMap(FALSE)->SetAt(1, 90);
    auto header = t.Make<CChartHdrLayout>(1);
    ASSERT_EQ(header->GetAxis()->GetCount(), 6 - int(c.hidden.size()));
    CHeaderTileSide side(header.get());
    ASSERT_TRUE(side.Layout(c.second));
    EXPECT_EQ(side.m_nFirst, c.second);
    EXPECT_EQ(side.GetTileKey(c.second), 1);
    EXPECT_EQ(side.m_nExtent, 100 + 3 * 90);
    EXPECT_EQ(side.m_nStart, c.firstTile);
    // An index past the list has no key.
    EXPECT_EQ(side.GetTileKey(6), -1);
  }
}

TEST(TileSide, StartsCountFromTheSectionsFirstEntry) {
  ChartFrame t;
  t.Cross(1, {"Bikes", "Parts", "Bikes"}, {"Road", "City"});
  auto header = t.Make<CChartHdrLayout>(1);
  CHeaderTileSide side(header.get());
  // Tiles of two entries: 160 + 60.
  EXPECT_EQ(Tiles(side), (std::vector<Tile>{{0, 1, 0, 220}, {2, 3, 220, 220}, {4, 5, 440, 220}}));
  header->SetFirst(2);
  ASSERT_TRUE(side.Layout(5));
  EXPECT_EQ(side.m_nStart, 220);
  ASSERT_TRUE(side.Layout(2));
  EXPECT_EQ(side.m_nStart, 0);
  // A first entry inside a tile starts it there.
  side.m_nMinFirst = 3;
  ASSERT_TRUE(side.Layout(2));
  EXPECT_EQ(side.m_nFirst, 3);
  EXPECT_EQ(EntryExtents(side), (std::vector<int>{160}));
  // Past the last entry there is no tile.
  EXPECT_FALSE(side.Layout(6));
  EXPECT_TRUE(side.m_bEnd);
}

TEST(TileSide, FitToDropsEntriesFromTheEndButKeepsOne) {
  struct Case {
    int fit;
    int last, extent;
  };
  // Entries 160, 60, 60, 60.
  const Case cases[] = {{340, 3, 340}, {300, 2, 280}, {200, 0, 160}, {10, 0, 160}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "fit to " << c.fit);
    ChartFrame t;
    t.Cross(1, {"Bikes"}, {"Road", "City", "Wheels", "RB-100"});
    auto header = t.Make<CChartHdrLayout>(1);
    CHeaderTileSide side(header.get());
    ASSERT_TRUE(side.Layout(0));
    side.FitTo(c.fit);
    EXPECT_EQ(side.m_nLast, c.last);
    EXPECT_EQ(side.m_nExtent, c.extent);
  }
}

}  // namespace
