// The display axis maps over nests of the cross-tab model's axes: products
// (level 0) crossed with years (level 1), each group with a summary member,
// and the hiding rules, translations and depths on them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AxisMap.h"
#include "Blank.h"
#include "Datagrid/axis/report_axes_fixture.h"
#include "MainDoc.h"

namespace {

using axes_test::Names;

class Maps : public axes_test::Axes {
public:
  // Road, City and the Bikes total (level 1, outer), each by 2024, 2025 and
  // the Years total (level 0, inner): nine rows, years changing fastest.
  void YearsByProducts(int axis = 0) {
    CNestingGroup *years = Roots({"2024", "2025", "Years"}, 2);
    CAxisNest *nest = Axis(axis).CreateNestFor(years);
    CNestingGroup *products = Roots({"Road", "City", "Bikes"}, 2);
    products->m_pNest = nest;
    nest->InsertGroup(years, products, FALSE);
  }
  CTreeMember *Member(const std::string &name, int32_t summary) {
    const bool year = name == "2024" || name == "2025" || name == "Years";
    return NewTreeMember(Category(name, year ? "Years" : "Products"), summary);
  }
  CNestingGroup *Roots(const Names &names, int summary) {
    CNestingGroup *group = Group(0);
    for (size_t i = 0; i < names.size(); ++i) group->AppendRoot(Member(names[i], int(i) == summary));
    return group;
  }
  // "year/product" of each actual index in the display list, by the names
  // the members were made of.
  std::string Row(int axis, int index) {
    return Name(A().GetMemberLabel(axis, index, 1, AXIS_LIST_DISPLAYED, 0)) + "/" +
           Name(A().GetMemberLabel(axis, index, 0, AXIS_LIST_DISPLAYED, 0));
  }
  static std::string Name(const char *label) {
    const std::string text = label ? label : "";
    if (text.empty()) return "Years";  // the dimension's root has no short label
    if (text.rfind("Year ", 0) == 0) return text.substr(5);
    if (text == "Bicycles") return "Bikes";
    return text.substr(0, text.find(' '));
  }
  std::vector<std::string> Shown(CAxisMap &map) {
    std::vector<std::string> out;
    for (int v = 0; v < map.GetVisibleCount(); ++v) out.push_back(Row(map.GetAxisNumber(), map.VisibleToActual(v)));
    return out;
  }
};

// Both translations agree and every hidden entry answers -2.
void ExpectConsistent(CAxisMap &map) {
  int last = -1;
  for (int v = 0; v < map.GetVisibleCount(); ++v) {
    const int a = map.VisibleToActual(v);
    EXPECT_GT(a, last);
    last = a;
    EXPECT_EQ(map.ActualToVisible(a), v);
  }
  for (int a = 0; a < map.GetTotal(); ++a)
    if (map.IsHidden(a)) {
      EXPECT_EQ(map.ActualToVisible(a), CAxisMap::kHidden) << a;
    }
}

TEST(AxisMap, TheCrossedAxisIsWhatTheTestsAssume) {
  Maps c;
  c.YearsByProducts();
  ASSERT_EQ(c.A().GetMemberCount(0, AXIS_LIST_DISPLAYED), 9);
  EXPECT_EQ(c.Row(0, 0), "2024/Road");
  EXPECT_EQ(c.Row(0, 2), "Years/Road");
  EXPECT_EQ(c.Row(0, 6), "2024/Bikes");
  EXPECT_EQ(c.Row(0, 8), "Years/Bikes");
  EXPECT_TRUE(c.A().IsSummaryMember(0, 8, 0, AXIS_LIST_DISPLAYED));
  EXPECT_TRUE(c.A().IsSummaryMember(0, 8, 1, AXIS_LIST_DISPLAYED));
  EXPECT_EQ(c.A().GetMemberDepth(0, 0, AXIS_LIST_DISPLAYED), 2);
  // A layout's level 0 is the inner years, level 1 the outer products; a
  // level the entry lacks reaches no member.
  auto summary = [&](int index, int level) {
    return c.A().IsSummaryMember(0, index, ToAxesLevel(&c.A(), 0, index, level, AXIS_LIST_DISPLAYED),
                                 AXIS_LIST_DISPLAYED);
  };
  EXPECT_TRUE(summary(2, 0)) << "Years/Road: the years total inside Road";
  EXPECT_FALSE(summary(2, 1));
  EXPECT_FALSE(summary(6, 0)) << "2024/Bikes";
  EXPECT_TRUE(summary(6, 1));
  for (int level : {-1, 2})
    EXPECT_EQ(c.A().GetMemberAtLevel(0, 0, ToAxesLevel(&c.A(), 0, 0, level, AXIS_LIST_DISPLAYED), AXIS_LIST_DISPLAYED),
              nullptr)
        << level;
}

TEST(AxisMap, InactiveMapsPassIndexesThrough) {
  Maps c;
  c.YearsByProducts();
  CAxisMap map(c.doc.get(), 0);
  EXPECT_EQ(map.GetView(), c.doc->GetMainView());
  EXPECT_EQ(map.GetAxes(), c.Grid().GetAxes());
  for (int i : {-5, -1, 0, 4, 9, 100}) {
    EXPECT_EQ(map.VisibleToActual(i), i);
    EXPECT_EQ(map.ActualToVisible(i), i);
  }
  map.Rebuild();
  EXPECT_FALSE(map.IsActive());
  EXPECT_EQ(map.GetVisibleCount(), 9);
  // The count follows the axis, not the last rebuild.
  c.Nest(0, {"Road", "City"});
  EXPECT_EQ(map.GetVisibleCount(), 11);
  EXPECT_EQ(map.GetTotal(), 9);
  // Without a document nothing is reached.
  CAxisMap bare(nullptr, 1);
  EXPECT_EQ(bare.GetAxes(), nullptr);
  EXPECT_EQ(bare.GetView(), nullptr);
  EXPECT_EQ(bare.GetVisibleCount(), 0);
}

TEST(AxisMap, HidingRules) {
  struct Case {
    const char *name;
    BOOL summaries, breakdown;
    std::vector<int> levelFlags;
    std::vector<std::string> shown;
  };
  const std::vector<Case> cases = {
      {"summaries", 1, 0, {}, {"2024/Road", "2025/Road", "2024/City", "2025/City"}},
      // The products total broken down by year goes; each product's total
      // over the years and the grand total stay.
      {"breakdown",
       0,
       1,
       {},
       {"2024/Road", "2025/Road", "Years/Road", "2024/City", "2025/City", "Years/City", "Years/Bikes"}},
      // The summary lines of level 0, the inner years total, go.
      {"level 0", 0, 0, {1}, {"2024/Road", "2025/Road", "2024/City", "2025/City", "2024/Bikes", "2025/Bikes"}},
      // A flag of level 1 hides the lines of the outer products total.
      {"level 1",
       0,
       0,
       {0, 1},
       {"2024/Road", "2025/Road", "Years/Road", "2024/City", "2025/City", "Years/City"}},
      // Under the breakdown rule the grand total ends at level 0 and stays.
      {"level 0 and breakdown",
       0,
       1,
       {1},
       {"2024/Road", "2025/Road", "2024/City", "2025/City", "Years/Bikes"}},
      {"flags all 0", 0, 0, {0, 0}, {}},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    Maps c;
    c.YearsByProducts();
    CAxisMap map(c.doc.get(), 0);
    map.SetHideSummaries(k.summaries);
    map.SetHideSummaryBreakdown(k.breakdown);
    CArray<int, int> flags;
    for (int f : k.levelFlags) flags.Add(f);
    map.SetLevelFlags(flags);
    EXPECT_EQ(map.Rebuild(), 1);
    if (k.shown.empty()) {
      EXPECT_FALSE(map.IsActive());
      EXPECT_EQ(map.GetVisibleCount(), 9);
      continue;
    }
    EXPECT_EQ(c.Shown(map), k.shown);
    ExpectConsistent(map);
    EXPECT_EQ(map.VisibleToActual(int(k.shown.size())), -1);
    EXPECT_EQ(map.VisibleToActual(-1), -1);
    EXPECT_EQ(map.ActualToVisible(9), -1);
    EXPECT_EQ(map.ActualToVisible(-1), -1);
  }
}

TEST(AxisMap, OneGroupWithATotal) {
  Maps c;
  c.Nest(0, {"Road", "City", "Bikes"}, 2);
  CAxisMap map(c.doc.get(), 0);
  map.SetHideSummaries(1);
  map.Rebuild();
  EXPECT_EQ(map.ActualToVisible(2), CAxisMap::kHidden);
  EXPECT_EQ(map.VisibleToActual(2), -1);
  EXPECT_EQ(map.GetVisibleCount(), 2);
  EXPECT_TRUE(map.HasGroupSummary());
  Maps plain;
  plain.Nest(0, {"Road", "City"});
  EXPECT_FALSE(CAxisMap(plain.doc.get(), 0).HasGroupSummary());
  EXPECT_FALSE(CAxisMap(plain.doc.get(), 1).HasGroupSummary()) << "no member";
}

TEST(AxisMap, ClearingEveryOptionShowsEveryEntryAgain) {
  Maps c;
  c.YearsByProducts();
  CAxisMap map(c.doc.get(), 0);
  CArray<int, int> flags;
  flags.Add(1);
  map.SetLevelFlags(flags);
  map.SetHideRankMembers(1);
  map.Rebuild();
  ASSERT_LT(map.GetVisibleCount(), 9);
  map.SetHideRankMembers(0);
  map.SetLevelFlags(CArray<int, int>());
  map.Rebuild();
  // The mapped flag may still hold what the level flags made of it.
  EXPECT_FALSE(map.GetHideLevelSummaries());
  EXPECT_EQ(map.GetVisibleCount(), 9);
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(map.VisibleToActual(i), i);
    EXPECT_EQ(map.ActualToVisible(i), i);
  }
}

TEST(AxisMap, GroupDepthsFoldHiddenNeighbours) {
  Maps c;
  c.YearsByProducts();
  CAxisMap map(c.doc.get(), 0);
  CReportAxes &axes = c.A();
  std::vector<int> starts, ends;
  for (int a = 0; a < 9; ++a) {
    starts.push_back(axes.GetGroupStartCount(0, a, AXIS_LIST_DISPLAYED));
    ends.push_back(axes.GetGroupEndCount(0, a, AXIS_LIST_DISPLAYED));
  }
  // Unmapped: the model's counts.
  for (int a = 0; a < 9; ++a) {
    EXPECT_EQ(map.GetGroupStartDepth(a), starts[a]);
    EXPECT_EQ(map.GetGroupEndDepth(a), ends[a]);
  }
  // Summaries hidden: 2025/City (visible 3) is the last shown line, before
  // the hidden Years/City and the three lines of the Bikes total.
  map.SetHideSummaries(1);
  map.Rebuild();
  ASSERT_EQ(map.VisibleToActual(3), 4);
  EXPECT_EQ(map.GetGroupEndDepth(3), std::max({ends[4], ends[5], ends[6], ends[7], ends[8]}));
  EXPECT_EQ(map.GetGroupEndDepth(3), 2) << "both levels close after the last shown line";
  // 2024/City (visible 2) opens the groups that opened on the hidden
  // Years/Road before it.
  EXPECT_EQ(map.GetGroupStartDepth(2), std::max(starts[3], starts[2]));
  EXPECT_EQ(map.GetGroupStartDepth(0), starts[0]);
  EXPECT_EQ(map.GetGroupStartDepth(0), 2);
}

TEST(AxisMap, LevelEndsAndSpanEndLevel) {
  Maps c;
  c.YearsByProducts();
  CAxisMap map(c.doc.get(), 0);
  map.Rebuild();
  struct Case {
    int visible, level;
    BOOL require;
    int span;
  };
  // Two-level entries end at every level from 2 up (no member at either);
  // the span ends one above the depth of the first entry.
  for (Case k : {Case{0, 0, 1, -1}, Case{0, 1, 1, -1}, Case{0, 0, 0, 1}, Case{0, 1, 0, 3}, Case{8, 2, 1, 3},
                 Case{4, 5, 1, 5}}) {
    EXPECT_EQ(map.GetSpanEndLevel(k.visible, k.level, k.require), k.span) << k.visible << " " << k.level;
  }
  EXPECT_FALSE(map.IsLevelEnd(8, 0));
  EXPECT_TRUE(map.IsLevelEnd(8, 2));
  EXPECT_FALSE(map.IsLevelEnd(-1, 3)) << "negative index";
  // With breakdown hidden, a line that is a summary at both levels ends at
  // the inner one.
  map.SetHideSummaryBreakdown(1);
  map.Rebuild();
  EXPECT_TRUE(map.IsLevelEnd(8, 0));
  EXPECT_FALSE(map.IsLevelEnd(2, 0));
  EXPECT_TRUE(map.IsLevelEndAt(6, 0)) << "visible 6 is Years/Bikes";
  EXPECT_FALSE(map.IsLevelEndAt(7, 2)) << "out of range becomes -1";
  EXPECT_FALSE(map.IsBinTreeMember(0, 0));
  EXPECT_FALSE(map.TestMemberCategory(0, 0, 0)) << "products are no measures";
}

TEST(AxisMap, BlankCountsTranslateTheIndex) {
  Maps c;
  c.Nest(0, {"Road", "Bikes", "City"}, 1);
  auto *city = static_cast<CTreeMember *>(c.A().GetMember(0, 2, AXIS_LIST_ACTUAL));
  ASSERT_NE(city, nullptr);
  ASSERT_NE(city->AddDefaultBlank(), nullptr);
  CAxisMap map(c.doc.get(), 0);
  EXPECT_EQ(map.GetBlankCount(2, 0, 0), 1) << "inactive: the index as given";
  map.SetHideSummaries(1);
  map.Rebuild();
  EXPECT_EQ(map.GetBlankCount(1, 0, 0), 1);
  EXPECT_EQ(map.GetBlankCount(2, 0, 0), 0);
}

TEST(AxisMap, EmptyAxesAndTheSet) {
  Maps c;
  CAxisMap map(c.doc.get(), 1);
  map.SetHideSummaries(1);
  EXPECT_EQ(map.Rebuild(), 1);
  EXPECT_EQ(map.GetVisibleCount(), 0);
  EXPECT_EQ(map.GetTotal(), 0);
  EXPECT_EQ(map.VisibleToActual(0), -1);

  CAxisMapSet set(c.doc.get());
  EXPECT_EQ(set.GetAxes(), c.Grid().GetAxes());
  for (int axis = 0; axis < 3; ++axis) {
    ASSERT_NE(set.GetMap(axis), nullptr);
    EXPECT_EQ(set.GetMap(axis)->GetAxisNumber(), axis);
  }
  EXPECT_EQ(set.GetMap(3), nullptr);
  CAxisMapSet none(nullptr);
  EXPECT_EQ(none.GetAxes(), nullptr);
  EXPECT_EQ(none.GetMap(0)->GetAxes(), nullptr);
}

}  // namespace
