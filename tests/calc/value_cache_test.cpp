// The value cache (recycling, key indexes, statuses, invalidation) and the
// planning of a fetch over a grid described by a scripted key map.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "DGCache.h"
#include "DataManager.h"
#include "ValueCache.h"

namespace value_cache_test {
namespace {

// A grid of rows x columns: row i has key rowBase + i, column j key
// columnBase + j. In the actual list (1) the columns run in reverse order
// when `reversed` is set, as after a sort that the display list does not
// show yet.
class GridKeys : public CCellKeyMap {
public:
  GridKeys(int rows, int columns) : CCellKeyMap(nullptr), rows(rows), columns(columns) {}
  DWORD KeyOf(int axis, int index, int list) const override {
    if (axis == 0) return index >= 0 && index < rows ? rowBase + DWORD(index) : 0;
    if (index < 0 || index >= columns) return 0;
    if (list == 1 && reversed) index = columns - 1 - index;
    return columnBase + DWORD(index);
  }
  int MemberCount(int axis, int) const override { return axis == 0 ? rows : axis == 1 ? columns : 0; }
  BOOL HasTrailingSummary(int axis) const override { return axis == 0 ? rowSummary : columnSummary; }

  int rows, columns;
  DWORD rowBase = 1, columnBase = 1;
  bool reversed = false;
  BOOL rowSummary = 0, columnSummary = 0;
};

ZRDS_RESULT Result(BYTE status, INT32 number = 0) {
  ZRDS_RESULT r{};
  r.status = status;
  r.valueType = ZRDS_VALUE_INT32;
  r.value.intValue = number;
  return r;
}

struct Fixture {
  Fixture(int rows, int columns) : keys(new GridKeys(rows, columns)) { cache.AdoptKeyMap(keys); }
  void Store(int row, int column, ZRDS_RESULT r, int list) { cache.StoreResult(row, column, &r, list); }
  int Read(int row, int column, int list = 0) {
    CZRValue v;
    return cache.Lookup(row, column, &v, list, 0);
  }
  CValueCache cache{nullptr, nullptr};
  GridKeys *keys;  // owned by the cache
};

TEST(ValueCache, TheBlockIsCarvedOnceIntoFreeMissingEntries) {
  CValueCache cache(nullptr, nullptr);
  CZRValue *block = cache.Reset();
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(cache.Reset(), block) << "a block exists: kept";
  EXPECT_EQ(cache.AllocEntry(sizeof(CZRValue)), nullptr) << "every byte was handed out";
  for (int i = 0; i < CValueCache::kCapacity; ++i) ASSERT_EQ(block[i].status, ZRV_MISSING) << i;
  EXPECT_EQ(cache.GetMostRecent(), nullptr);
  EXPECT_TRUE(cache.IsEmpty());
}

TEST(ValueCache, FullCacheRecyclesTheLeastRecentlyUsedCell) {
  Fixture f(CValueCache::kCapacity + 1, 1);
  for (int row = 0; row < CValueCache::kCapacity; ++row) f.Store(row, 0, Result(1, row), 0);
  EXPECT_FALSE(f.cache.IsEmpty());
  // Reading the first stored cell moves it to the head, so the second one
  // (stored early, never read) is the least recent when the 10001st comes.
  EXPECT_EQ(f.Read(0, 0), VC_VALUE);
  f.Store(CValueCache::kCapacity, 0, Result(1, -5), 0);
  EXPECT_EQ(f.cache.GetIndex(0)->GetCount(), DWORD(CValueCache::kCapacity));
  EXPECT_EQ(f.Read(1, 0), VC_ABSENT);
  CZRValue v;
  EXPECT_EQ(f.cache.Lookup(0, 0, &v, 0, 0), VC_VALUE);
  EXPECT_EQ(int(v.value.intValue), 0);
  EXPECT_EQ(f.cache.Lookup(CValueCache::kCapacity, 0, &v, 0, 0), VC_VALUE);
  EXPECT_EQ(int(v.value.intValue), -5);
  EXPECT_EQ(f.Read(2, 0), VC_VALUE);
  // A store over a cached cell reuses its entry.
  f.Store(2, 0, Result(1, 77), 0);
  EXPECT_EQ(f.cache.GetIndex(0)->GetCount(), DWORD(CValueCache::kCapacity));
  ASSERT_EQ(f.cache.Lookup(2, 0, &v, 0, 0), VC_VALUE);
  EXPECT_EQ(int(v.value.intValue), 77);
}

TEST(ValueCache, KeysAbove16BitsUseTheLongKeyIndexAndLeaveItOnRecycling) {
  Fixture f(CValueCache::kCapacity + 2, 2);
  f.keys->rowBase = 70000;  // row 0 has key 70000
  f.Store(0, 1, Result(1, 42), 0);
  EXPECT_EQ(f.cache.GetIndex(1)->GetCount(), 1u);
  EXPECT_EQ(f.cache.GetIndex(0)->GetCount(), 0u);
  CZRValue v;
  ASSERT_EQ(f.cache.Lookup(0, 1, &v, 0, 0), VC_VALUE);
  EXPECT_EQ(int(v.value.intValue), 42);
  EXPECT_NE(f.cache.Find(70000, 2), nullptr);
  // (65535 << 16) + 1 would collide with a long pair in one word; the rule
  // keeps the two indexes apart.
  EXPECT_EQ(f.cache.Find(70000 << 16, 2), nullptr);

  // Short keys from here on: fill the cache until the long-key cell is the
  // least recent one and goes.
  f.keys->rowBase = 1;
  for (int row = 1; row <= CValueCache::kCapacity; ++row) f.Store(row, 0, Result(1), 0);
  EXPECT_EQ(f.cache.GetIndex(1)->GetCount(), 0u);
  EXPECT_EQ(f.cache.Find(70000, 2), nullptr);
  EXPECT_EQ(f.cache.GetIndex(0)->GetCount(), DWORD(CValueCache::kCapacity));
}

TEST(ValueCache, LookupAnswersByStatus) {
  struct Case {
    BYTE status;
    int result;
  };
  const Case cases[] = {{0, VC_CACHED_NON_VALUE}, {1, VC_VALUE}, {2, VC_CACHED_NON_VALUE}, {3, VC_CACHED_NON_VALUE},
                        {7, VC_ABSENT},           {8, VC_CACHED_NON_VALUE}};
  Fixture f(1, 10);
  for (int i = 0; i < int(std::size(cases)); ++i) f.Store(0, i, Result(cases[i].status, i), 0);
  for (int i = 0; i < int(std::size(cases)); ++i) {
    CZRValue v;
    EXPECT_EQ(f.cache.Lookup(0, i, &v, 0, 0), cases[i].result) << "status " << int(cases[i].status);
    EXPECT_EQ(int(v.status), cases[i].status);
    EXPECT_EQ(int(v.value.intValue), i);
    EXPECT_EQ(f.cache.IsCached(0, i, 0), cases[i].status != 7);
  }
  // Absent: the status byte alone is written.
  CZRValue v;
  v.SetLong(9, 1);
  EXPECT_EQ(f.cache.Lookup(0, 9, &v, 0, 0), VC_ABSENT);
  EXPECT_EQ(int(v.status), ZRV_MISSING);
  EXPECT_EQ(int(v.value.intValue), 9);
}

TEST(ValueCache, InvalidateMemberKeepsErrorsAndTouchesOnlyItsLine) {
  Fixture f(2, 4);
  const BYTE statuses[4] = {1, 8, 3, 0};
  for (int row = 0; row < 2; ++row)
    for (int column = 0; column < 4; ++column) f.Store(row, column, Result(statuses[column]), 0);
  f.cache.InvalidateMemberKey(2, f.keys->KeyOf(0, 0, 0));  // layers: nothing
  EXPECT_EQ(f.Read(0, 0), VC_VALUE);
  f.cache.InvalidateMemberKey(0, f.keys->KeyOf(0, 0, 0));
  const int expected[4] = {VC_ABSENT, VC_CACHED_NON_VALUE, VC_ABSENT, VC_ABSENT};
  for (int column = 0; column < 4; ++column) {
    EXPECT_EQ(f.Read(0, column), expected[column]) << column;
    EXPECT_EQ(f.Read(1, column), statuses[column] == 1 ? VC_VALUE : VC_CACHED_NON_VALUE) << "other row " << column;
  }
  // A column member: every row of the column.
  f.cache.InvalidateMemberKey(1, f.keys->KeyOf(1, 2, 0));
  EXPECT_EQ(f.Read(1, 2), VC_ABSENT);
  EXPECT_EQ(f.Read(1, 0), VC_VALUE);
  // Clear empties everything; the block stays and takes new cells.
  f.cache.Clear();
  EXPECT_TRUE(f.cache.IsEmpty());
  EXPECT_EQ(f.Read(1, 0), VC_ABSENT);
  EXPECT_EQ(f.cache.GetIndex(0)->GetCount(), 0u);
  f.Store(1, 0, Result(1), 0);
  EXPECT_EQ(f.Read(1, 0), VC_VALUE);
}

// ---- regions and the window -----------------------------------------------------

TEST(FetchRegions, EmptyRectanglesAreNotAddedAndCellsComeRowByRow) {
  CFetchRegions regions;
  EXPECT_EQ(regions.AddRect(CRect(3, 3, 3, 5)), 0);
  EXPECT_EQ(regions.AddRect(CRect(3, 3, 5, 3)), 0);
  EXPECT_EQ(regions.GetCount(), 0);
  CFetchRegions::Iterator it;
  regions.Begin(it);
  EXPECT_TRUE(regions.IsEnd(it));
  ASSERT_EQ(regions.AddRect(CRect(1, 0, 3, 2)), 0);  // columns 1-2, rows 0-1
  ASSERT_EQ(regions.AddRect(CRect(7, 5, 8, 6)), 0);  // the cell (5, 7)
  std::vector<std::pair<int, int>> cells;
  for (regions.Begin(it); !regions.IsEnd(it);) {
    int row = -1, column = -1;
    regions.Next(it, row, column);
    cells.push_back({row, column});
  }
  EXPECT_EQ(cells, (std::vector<std::pair<int, int>>{{0, 1}, {0, 2}, {1, 1}, {1, 2}, {5, 7}}));
  regions.Clear();
  EXPECT_EQ(regions.GetCount(), 0);
}

struct Planned {
  std::vector<CRect> rects;
  int result;
};

Planned Plan(Fixture &f, int row, int column, int mode, int capacity, int list = 0) {
  CZRDataManager data(nullptr);
  data.SetFetchCapacity(capacity);
  data.GetFetchRegions().Clear();
  Planned p;
  p.result = data.PlanFetch(row, column, mode, &f.cache, 0, list);
  for (int i = 0; i < data.GetFetchRegions().GetCount(); ++i) p.rects.push_back(data.GetFetchRegions().GetRect(i));
  return p;
}

TEST(FetchWindow, ModesWalkTheirDirectionsWithinCapacity) {
  struct Case {
    int rows, columns, row, column, mode, capacity;
    CRect rect;
  };
  const Case cases[] = {
      // On a large grid mode 0 stays within 12 columns and capacity / 12 rows.
      {1000, 1000, 0, 0, 0, 300, CRect(0, 0, 11, 24)},
      // More rows than columns: right first, then down.
      {1000, 5, 500, 2, 0, 300, CRect(2, 500, 5, 524)},
      // Down first; right is refused at once, so the window grows left.
      {4, 10, 0, 9, 0, 300, CRect(0, 0, 10, 4)},
      {5, 5, 2, 2, 1, 300, CRect(2, 2, 5, 5)},
      {5, 5, 2, 2, 2, 300, CRect(2, 0, 5, 3)},
      {5, 5, 2, 2, 3, 300, CRect(2, 2, 5, 5)},
      {5, 5, 2, 2, 4, 300, CRect(2, 2, 5, 3)},
      {5, 5, 2, 2, 5, 300, CRect(2, 2, 3, 5)},
      {5, 5, 2, 2, 9, 300, CRect(2, 2, 3, 3)},
      // Capacity 4: four columns; a second row would make 8.
      {5, 5, 0, 0, 1, 4, CRect(0, 0, 4, 1)},
  };
  for (const Case &c : cases) {
    Fixture f(c.rows, c.columns);
    Planned p = Plan(f, c.row, c.column, c.mode, c.capacity);
    EXPECT_EQ(p.result, 0);
    ASSERT_EQ(p.rects.size(), 1u) << c.rows << "x" << c.columns << " mode " << c.mode;
    const CRect &r = p.rects[0];
    EXPECT_EQ(r, c.rect) << c.rows << "x" << c.columns << " mode " << c.mode << ": " << r.left << "," << r.top << ","
                         << r.right << "," << r.bottom;
    EXPECT_LE(r.Width() * r.Height(), c.capacity);
  }
}

TEST(FetchWindow, GrowthStopsAtTheFirstCachedCellOfItsNewEdge) {
  Fixture f(10, 10);
  f.Store(0, 3, Result(1), 0);
  f.Store(4, 0, Result(1), 0);  // further down, column 0
  // Right stops before column 3 though columns 4-9 are uncached.
  EXPECT_EQ(Plan(f, 0, 0, 4, 300).rects[0], CRect(0, 0, 3, 1));
  // Down probes the left column of each new row: stops before row 4.
  EXPECT_EQ(Plan(f, 0, 0, 3, 300).rects[0], CRect(0, 0, 3, 4));
  // A cached cell of status 0 counts as cached; a missing entry does not.
  f.Store(2, 1, Result(0), 0);
  EXPECT_EQ(Plan(f, 2, 0, 4, 300).rects[0], CRect(0, 2, 1, 3));
  f.cache.MarkMissing(f.keys->KeyOf(0, 2, 0), f.keys->KeyOf(1, 1, 0));
  EXPECT_EQ(Plan(f, 2, 0, 4, 300).rects[0], CRect(0, 2, 10, 3));
}

TEST(FetchWindow, ProbesFollowTheListOfTheRead) {
  Fixture f(1, 10);
  f.keys->reversed = true;
  f.Store(0, 3, Result(1), 1);  // actual list column 3 = display column 6
  EXPECT_EQ(Plan(f, 0, 0, 4, 300, 1).rects[0], CRect(0, 0, 3, 1));
  EXPECT_EQ(Plan(f, 0, 0, 4, 300, 0).rects[0], CRect(0, 0, 6, 1));
}

TEST(FetchWindow, SummaryStripsAndCornerComeBeforeTheWindow) {
  // 40 x 30 with summaries at the ends of both axes: the window covers rows
  // 0-23 and columns 0-10.
  const CRect window(0, 0, 11, 24), row(0, 39, 11, 40), column(29, 0, 30, 24), corner(29, 39, 30, 40);
  struct Case {
    BOOL rowSummary, columnSummary;
    std::vector<std::pair<int, int>> cached;
    std::vector<CRect> rects;
  };
  const Case cases[] = {
      {1, 1, {}, {row, column, corner, window}},
      {1, 0, {}, {row, window}},
      {0, 1, {}, {column, window}},
      {0, 0, {}, {window}},
      // Each strip is probed at one cell: (last row, left), (bottom, last
      // column), (last row, last column).
      {1, 1, {{39, 0}}, {column, corner, window}},
      {1, 1, {{23, 29}}, {row, corner, window}},
      {1, 1, {{39, 29}}, {row, column, window}},
  };
  for (const Case &c : cases) {
    Fixture f(40, 30);
    f.keys->rowSummary = c.rowSummary;
    f.keys->columnSummary = c.columnSummary;
    for (auto [r, col] : c.cached) f.Store(r, col, Result(1), 0);
    Planned p = Plan(f, 0, 0, 0, 300);
    EXPECT_EQ(p.result, 0);
    EXPECT_EQ(p.rects, c.rects) << c.rowSummary << c.columnSummary << " cached " << c.cached.size();
  }
  // A window that reaches both last lines adds nothing.
  Fixture f(5, 5);
  f.keys->rowSummary = f.keys->columnSummary = 1;
  EXPECT_EQ(Plan(f, 0, 0, 0, 300).rects, std::vector<CRect>{CRect(0, 0, 5, 5)});
}

}  // namespace
}  // namespace value_cache_test
