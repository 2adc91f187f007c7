// The axis and its lists over hand-built nests: lazy resolving, the
// visible list's mapping and levels, 80/20 lists and the axis's building
// operations.
#include <gtest/gtest.h>

#include "BinTreeMember.h"
#include "Datagrid/axis/report_axes_fixture.h"
#include "ListMember.h"
#include "MainDoc.h"

using axes_test::Axes;
using axes_test::Names;

namespace {

const Names kFour = {"Road", "Mountain", "City", "Wheels"};

TEST(AxisLists, ActualListResolvesLazilyAndSurvivesAReadPastTheEnd) {
  Axes c;
  c.Nest(0, kFour);
  auto *actual = static_cast<CActualList *>(c.Axis(0).GetActualList());
  EXPECT_EQ(actual->GetCount(), 4);
  EXPECT_NE(actual->GetAt(1), nullptr);
  EXPECT_EQ(actual->GetResolvedCount(), 2) << "only as far as asked";
  EXPECT_FALSE(actual->IsComplete());
  EXPECT_EQ(actual->GetAt(9), nullptr);
  EXPECT_TRUE(actual->IsComplete());
  EXPECT_EQ(actual->GetAt(-1), nullptr);
  // A smaller index still answers, without walking again.
  EXPECT_EQ(c.Label(0, 2, AXIS_LIST_ACTUAL), c.Labels(0, AXIS_LIST_ACTUAL)[2]);
  EXPECT_EQ(c.Labels(0, AXIS_LIST_ACTUAL).size(), 4u);
}

TEST(AxisLists, CrossedNestResolvesListMembersAndReleasesThemOnRebuild) {
  Axes c;
  c.Cross(0, {"Bikes", "Parts"}, {"Road", "City", "Wheels"});
  EXPECT_EQ(c.A().GetMemberCount(0, AXIS_LIST_ACTUAL), 6);
  for (int i = 0; i < 6; ++i) {
    CAxisMember *m = c.A().GetMember(0, i, AXIS_LIST_ACTUAL);
    ASSERT_NE(m, nullptr) << i;
    EXPECT_EQ(m->GetMemberKind(), MEMBER_KIND_LIST);
    EXPECT_EQ(m->GetDepth(), 2);
  }
  // Inner members change fastest; level -1 is the innermost level.
  EXPECT_EQ(c.A().GetMemberAtLevel(0, 1, -1, AXIS_LIST_ACTUAL), c.A().GetMemberAtLevel(0, 1, 1, AXIS_LIST_ACTUAL));
  EXPECT_NE(c.A().GetMemberAtLevel(0, 0, 0, AXIS_LIST_ACTUAL), c.A().GetMemberAtLevel(0, 0, -1, AXIS_LIST_ACTUAL));
  EXPECT_EQ(c.A().GetMemberAtLevel(0, 0, 0, AXIS_LIST_ACTUAL), c.A().GetMemberAtLevel(0, 2, 0, AXIS_LIST_ACTUAL));
  // Rebuilding hands the list members back; the axis resolves anew (ASan
  // sees any stale one).
  c.Axis(0).Invalidate(0);
  EXPECT_EQ(c.A().GetMemberCount(0, AXIS_LIST_ACTUAL), 6);
  EXPECT_EQ(c.A().GetMemberDepth(0, 5, AXIS_LIST_ACTUAL), 2);
}

TEST(AxisLists, VisibleListMapsShownMembersAndSwitchesBackWhenAllAreShown) {
  Axes c;
  c.Nest(0, kFour);
  CReportAxis &axis = c.Axis(0);
  axis.ShowVisibleList();
  EXPECT_TRUE(axis.IsShowingVisibleList());
  EXPECT_EQ(axis.GetMemberCount(AXIS_LIST_DISPLAYED), 4);
  EXPECT_FALSE(axis.IsShowingVisibleList()) << "every member shown: the actual list serves";

  EXPECT_EQ(c.A().HideMember(0, 1, 1, AXIS_LIST_ACTUAL), 0);
  EXPECT_TRUE(axis.IsShowingVisibleList());
  CAxisList *visible = axis.GetList(AXIS_LIST_VISIBLE);
  EXPECT_EQ(visible->GetCount(), 3);
  EXPECT_TRUE(axis.IsShowingVisibleList());
  EXPECT_EQ(visible->ToActualIndex(0), 0);
  EXPECT_EQ(visible->ToActualIndex(1), 2);
  EXPECT_EQ(visible->ToActualIndex(3), -1);
  EXPECT_EQ(visible->ToActualIndex(-1), -1);
  EXPECT_EQ(visible->FindDisplayIndex(1, -1), -1) << "a member not shown";
  EXPECT_EQ(visible->FindDisplayIndex(2, -1), 1);
  EXPECT_EQ(visible->FindDisplayIndex(3, -1), 2);
  EXPECT_EQ(visible->FindDisplayIndex(3, 2), -1) << "below the lower bound";
  EXPECT_EQ(c.A().ToActualIndex(0, 2), 3);

  // Removing through the visible list hides in the base and shifts the map.
  EXPECT_EQ(visible->Remove(0, 1), 1);
  EXPECT_EQ(visible->ToActualIndex(0), 2);
  EXPECT_EQ(c.A().GetMemberHidden(0, 0), 1);
  EXPECT_EQ(visible->Remove(7, 1), 0);
  EXPECT_TRUE(visible->HasHiddenCode(1));
  EXPECT_FALSE(visible->HasHiddenCode(4));
}

TEST(AxisLists, AMarkedHideCodeChangeMakesTheVisibleListResolveAgain) {
  Axes c;
  c.Nest(0, kFour);
  c.A().HideMember(0, 2, 1, AXIS_LIST_ACTUAL);
  CAxisList *visible = c.Axis(0).GetList(AXIS_LIST_VISIBLE);
  ASSERT_EQ(visible->GetCount(), 3);
  CAxisMember *city = c.A().GetMember(0, 2, AXIS_LIST_ACTUAL);
  city->SetHidden(0, 0, 0);
  EXPECT_EQ(visible->GetCount(), 3) << "unmarked: the list keeps what it resolved";
  city->SetHidden(1, 0, 0);
  EXPECT_EQ(city->ClearHidden(1, 1), 1);
  EXPECT_EQ(visible->GetCount(), 4);
  EXPECT_FALSE(c.A().IsShowingVisibleList(0));
  // The crossed nest's list members mark their axis as well.
  Axes x;
  x.Cross(0, {"Bikes"}, {"Road", "City"});
  x.A().HideMember(0, 0, 1, AXIS_LIST_ACTUAL);
  ASSERT_EQ(x.A().GetMemberCount(0, AXIS_LIST_DISPLAYED), 1);
  x.A().GetMember(0, 0, AXIS_LIST_ACTUAL)->SetHidden(0, 0, 1);
  EXPECT_EQ(x.A().GetMemberCount(0, AXIS_LIST_DISPLAYED), 2);
}

// A ranking hides its cut with a marked code while the axis may still show
// its actual list, as it does until a member is hidden.
TEST(AxisLists, AMarkedHideCodeHidesTheMemberOfAnAxisShowingItsActualList) {
  Axes c;
  c.Nest(0, kFour);
  CReportAxis &axis = c.Axis(0);
  ASSERT_FALSE(axis.IsShowingVisibleList());
  c.A().GetMember(0, 1, AXIS_LIST_ACTUAL)->SetHidden(16, 1, 1);
  EXPECT_EQ(c.A().GetMemberCount(0, AXIS_LIST_DISPLAYED), 3);
  EXPECT_NE(c.A().GetMember(0, 1, AXIS_LIST_DISPLAYED), c.A().GetMember(0, 1, AXIS_LIST_ACTUAL));
  c.A().GetMember(0, 1, AXIS_LIST_ACTUAL)->SetHidden(0, 1, 1);
  EXPECT_EQ(c.A().GetMemberCount(0, AXIS_LIST_DISPLAYED), 4);
  EXPECT_FALSE(axis.IsShowingVisibleList()) << "every member shown again: the actual list serves";
}

TEST(AxisLists, VisibleEndLevelsCloseEveryLevelAtTheLastShownMember) {
  Axes c;
  c.Cross(0, {"Bikes", "Parts"}, {"Road", "City"});
  CReportAxis &axis = c.Axis(0);
  CAxisList *actual = axis.GetActualList();
  const int inner = actual->GetEndLevels(2);
  EXPECT_LT(inner, 2) << "Parts.Road closes its inner level only";
  // Parts.City hidden: Parts.Road is the last shown member.
  c.A().HideMember(0, 3, 1, AXIS_LIST_ACTUAL);
  CAxisList *visible = axis.GetList(AXIS_LIST_VISIBLE);
  ASSERT_EQ(visible->GetCount(), 3);
  EXPECT_EQ(visible->GetEndLevels(2), 2);
  EXPECT_EQ(visible->GetEndLevels(0), actual->GetEndLevels(0));
  // Hidden members in between lend their levels to the next shown one.
  c.A().HideMember(0, 1, 1, AXIS_LIST_ACTUAL);
  ASSERT_EQ(visible->GetCount(), 2);
  EXPECT_EQ(visible->GetEndLevels(0), std::max(actual->GetEndLevels(0), actual->GetEndLevels(1)));
  EXPECT_EQ(visible->GetStartLevels(1), std::max(actual->GetStartLevels(1), actual->GetStartLevels(2)));
  EXPECT_EQ(visible->GetEndLevels(5), -1);
}

TEST(AxisLists, SummaryRunsCountOnlyUnderASummary) {
  Axes c;
  CNestingGroup *g = c.Nest(0, {"Bikes"}, 0);
  c.Child(g->m_pFirstRoot, "Road");
  c.Child(g->m_pFirstRoot, "City");
  g->AddLevel(0);
  g->Invalidate(TRUE);
  c.Axis(0).Invalidate(1);
  ASSERT_EQ(c.A().GetMemberCount(0, AXIS_LIST_ACTUAL), 2);
  int count = 77;
  EXPECT_EQ(c.A().CountSummaryRun(0, 0, count, AXIS_LIST_ACTUAL, 0), 1);
  EXPECT_EQ(count, 2);

  Axes plain;
  plain.Nest(0, kFour);
  count = 77;
  EXPECT_EQ(plain.A().CountSummaryRun(0, 1, count, AXIS_LIST_ACTUAL, 0), 0);
  EXPECT_EQ(count, 77) << "the count is left alone";
  EXPECT_EQ(plain.A().CountSummaryRun(0, 40, count, AXIS_LIST_ACTUAL, 0), 0);
  EXPECT_EQ(plain.A().CountSummaryRun(0, 0, count, 9, 0), 0);
}

// An 80/20 list over the axis's members a, b, d with an "other" member in
// place of c.
struct Eighty {
  Axes c;
  CAxisList *base;
  C8020ActualList *list;
  CBinTreeMember *other;
  explicit Eighty(bool install = true) {
    c.Nest(0, kFour);
    base = c.Axis(0).GetActualList();
    list = new C8020ActualList(&c.Axis(0), base);
    other = new CBinTreeMember;
    other->TakePositionOf(static_cast<CTreeMember *>(base->GetAt(2)));
    list->Append(base->GetAt(0), 0, 3);
    list->Append(base->GetAt(1), 0, 3);
    list->Append(other, 0, 3);
    list->Append(base->GetAt(3), 1, 3);
    list->Append(nullptr, -1, -1);
    if (install) c.Axis(0).SetActualList(list);
  }
};

TEST(AxisLists, EightyTwentyListHoldsWhatIsAppended) {
  Axes c;
  c.Nest(0, kFour);
  C8020ActualList empty(&c.Axis(0), c.Axis(0).GetActualList());
  EXPECT_EQ(empty.GetCount(), -1) << "an empty 80/20 list";
  empty.Append(nullptr, -1, -1);
  EXPECT_EQ(empty.GetCount(), -1);
  EXPECT_EQ(empty.GetAt(0), nullptr);
  EXPECT_EQ(empty.GetStartLevels(0), -1);

  Eighty e;
  EXPECT_EQ(e.list->GetCount(), 4);
  EXPECT_EQ(e.list->GetListKind(), LIST_KIND_8020);
  ASSERT_EQ(e.list->GetGenerated().size(), 1u);
  EXPECT_EQ(e.list->GetGenerated()[0], e.other);
  EXPECT_EQ(e.list->GetEndLevels(3), 1);
  EXPECT_EQ(e.list->GetEndLevels(4), -1);
  EXPECT_EQ(e.list->GetStartLevels(0), 1) << "the depth of the first member";
  EXPECT_EQ(e.list->GetStartLevels(3), 0) << "the previous position's end levels";
  EXPECT_EQ(e.list->ReplaceWord(3, 8, 2), 2);
  EXPECT_EQ(e.list->GetWord(1), 3);
  EXPECT_EQ(e.list->GetWord(3), 8);
  int at = 0;
  EXPECT_TRUE(e.list->Contains(e.base->GetAt(3), at));
  EXPECT_EQ(at, 3);
  EXPECT_FALSE(e.list->Contains(nullptr, at));
  EXPECT_EQ(at, -1);
  // The visible list follows the list in force.
  EXPECT_EQ(c.A().GetMemberCount(0, AXIS_LIST_ACTUAL), 4);
  EXPECT_EQ(static_cast<CVisibleList *>(e.c.Axis(0).GetList(AXIS_LIST_VISIBLE))->GetBase(), e.list);
  EXPECT_EQ(e.c.A().GetMember(0, 2, AXIS_LIST_DISPLAYED), e.other);
}

TEST(AxisLists, EightyTwentyListGoesOnInvalidateAndPutsTheBaseBack) {
  Eighty e;
  CReportAxis &axis = e.c.Axis(0);
  axis.ShowVisibleList();
  // The axis drops the list before it deletes itself (ASan checks).
  axis.Invalidate(1);
  EXPECT_EQ(axis.GetActualList(), e.base);
  EXPECT_EQ(static_cast<CVisibleList *>(axis.GetList(AXIS_LIST_VISIBLE))->GetBase(), e.base);
  EXPECT_EQ(e.c.A().GetMemberCount(0, AXIS_LIST_ACTUAL), 4);
  EXPECT_EQ(axis.GetMemberCount(AXIS_LIST_DISPLAYED), 4);
}

TEST(AxisLists, Build8020ListKeepsGeneratedMembersAtTheirPlaces) {
  Eighty e;
  CReportAxis &axis = e.c.Axis(0);
  CAxisMember *a = e.base->GetAt(0), *d = e.base->GetAt(3);
  axis.Build8020List(e.list);
  ASSERT_EQ(axis.GetActualList()->GetListKind(), LIST_KIND_8020);
  auto *rebuilt = static_cast<C8020ActualList *>(axis.GetActualList());
  EXPECT_NE(rebuilt, e.list);
  EXPECT_EQ(rebuilt->GetBase(), e.base);
  // a, b and d are base members the old list held; the other member goes
  // back before d.
  ASSERT_EQ(rebuilt->GetCount(), 4);
  EXPECT_EQ(rebuilt->GetAt(0), a);
  EXPECT_EQ(rebuilt->GetAt(2), e.other);
  EXPECT_EQ(rebuilt->GetAt(3), d);
  EXPECT_EQ(rebuilt->GetEndLevels(3), 1) << "the last base position";
  EXPECT_EQ(rebuilt->GetWord(0), 3);
  ASSERT_EQ(rebuilt->GetGenerated().size(), 1u);
  EXPECT_EQ(rebuilt->GetGenerated()[0], e.other);
}

TEST(ReportAxis, AddCategoryAtAndInsertAt) {
  Axes c;
  CReportAxis &rows = c.Axis(0);
  // An empty axis gets a new nest.
  int32_t context[2] = {5, 5};
  EXPECT_EQ(rows.AddCategoryAt(0, 0, c.Category("Road"), context, 0), 0);
  EXPECT_EQ(rows.GetNestCount(), 1);
  EXPECT_EQ(context[0], 0);
  EXPECT_EQ(c.Labels(0, AXIS_LIST_DISPLAYED).size(), 1u);
  // Past the end gives 5 and changes nothing.
  EXPECT_EQ(rows.AddCategoryAt(3, 0, c.Category("City"), nullptr, 0), 5);
  EXPECT_EQ(rows.GetMemberCount(AXIS_LIST_DISPLAYED), 1);
  // At the count: beside the last member; before the start: beside the first.
  EXPECT_EQ(rows.AddCategoryAt(1, 0, c.Category("City"), nullptr, 0), 0);
  EXPECT_EQ(rows.AddCategoryAt(-1, 0, c.Category("Wheels"), nullptr, 0), 0);
  EXPECT_EQ(rows.GetMemberCount(AXIS_LIST_DISPLAYED), 3);
  EXPECT_EQ(rows.GetNestCount(), 1);

  // InsertAt without a member on an empty axis makes a nest for the source.
  CReportAxis &cols = c.Axis(1);
  EXPECT_EQ(cols.InsertAt(nullptr, c.Roots({"Bikes", "Parts"}), CNestingGroup::MERGE_AFTER, 0, nullptr, 0), 0);
  EXPECT_EQ(cols.GetNestCount(), 1);
  EXPECT_EQ(cols.GetMemberCount(AXIS_LIST_DISPLAYED), 2);
  // Into the last member's group.
  EXPECT_EQ(cols.InsertAt(nullptr, c.Roots({"Apparel"}), CNestingGroup::MERGE_AFTER, 1, nullptr, 0), 0);
  EXPECT_EQ(cols.GetMemberCount(AXIS_LIST_DISPLAYED), 3);
  EXPECT_EQ(cols.GetNestCount(), 1);
}

TEST(ReportAxis, InsertAtAShownListWithoutALastMemberGives18) {
  Axes c;
  c.Nest(0, kFour);
  CReportAxis &rows = c.Axis(0);
  auto *holey = new C8020ActualList(&rows, rows.GetActualList());
  holey->Append(rows.GetActualList()->GetAt(0), 0, 0);
  holey->Append(nullptr, 0, 0);  // a position without a member
  rows.SetActualList(holey);
  CNestingGroup *source = c.Roots({"Bikes"});
  EXPECT_EQ(rows.InsertAt(nullptr, source, CNestingGroup::MERGE_AFTER, 0, nullptr, 0), 18);
  delete source;
}

TEST(ReportAxis, SetActualListKeepsTheVisibleListOverTheListInForce) {
  Eighty e(false);
  CReportAxis &axis = e.c.Axis(0);
  axis.ShowVisibleList();
  axis.SetActualList(e.list);
  auto *visible = static_cast<CVisibleList *>(axis.GetList(AXIS_LIST_VISIBLE));
  EXPECT_EQ(visible->GetBase(), e.list);
  EXPECT_EQ(axis.GetDisplayedList(), visible) << "the visible list stays displayed";
  EXPECT_EQ(axis.GetMember(2, AXIS_LIST_VISIBLE), e.other);
  // Shown actual list: the displayed list follows the new one.
  axis.SetActualList(e.base);
  axis.ShowActualList();
  axis.SetActualList(e.list);
  EXPECT_EQ(axis.GetDisplayedList(), e.list);
  axis.SetActualList(e.base);
  e.list->Invalidate(0, 1);
}

TEST(ReportAxis, NestsReachTheirAxisAndTellItOfChanges) {
  Axes c;
  CNestingGroup *g = c.Nest(0, {"Road", "City"});
  CAxisNest *nest = c.Axis(0).GetFirstNest();
  ASSERT_NE(nest, nullptr);
  EXPECT_EQ(nest->m_pAxis, &c.Axis(0));
  EXPECT_EQ(c.A().GetMemberCount(0, AXIS_LIST_ACTUAL), 2);
  g->AppendRoot(c.Member("Wheels"));  // the group invalidates its nest
  EXPECT_EQ(c.A().GetMemberCount(0, AXIS_LIST_ACTUAL), 3);
  EXPECT_EQ(c.Axis(0).GetPositionCount(), 3);
  c.Axis(0).RemoveAllNests();
  EXPECT_EQ(c.A().GetMemberCount(0, AXIS_LIST_ACTUAL), 0);
  EXPECT_EQ(c.A().GetMember(0, 0, AXIS_LIST_ACTUAL), nullptr);
}

}  // namespace
