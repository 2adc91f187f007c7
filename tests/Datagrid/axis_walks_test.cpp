// Walks over the axes (tree, leaf, three-axis and selection iterators) and
// the view's selections.
#include <gtest/gtest.h>

#include "Suppression.h"

#include <string>
#include <vector>

#include "AxisIterators.h"
#include "BinTreeMember.h"
#include "Blank.h"
#include "Datagrid/axis/report_axes_fixture.h"
#include "MainDoc.h"
#include "Selections.h"

using axes_test::Axes;
using axes_test::Names;

namespace {

// Records every call; stops at the call numbered `stopAt` (1 the first).
struct Recorder : CIteratorHandler {
  std::vector<std::string> seen;
  std::vector<int> axes;
  // The counters are split so a test can tell the callbacks apart: calls covers OnFirst and OnNext
  // together, firsts and dones only their own. stopAt = -1 can't match, since calls is 1 at its
  // first comparison, so such a walk runs to its end.
  int calls = 0, firsts = 0, dones = 0, stopAt = -1;
  bool sort = false;
  // The nonzero answer that asks the iterator to stop comes only on the call whose number equals
  // stopAt. The member is recorded before that test, so the member stopped at is still in seen.
  int Take(CReportMemberInterface &h) {
    const char *label = h.GetLabel(0);
    seen.push_back(label ? label : "?");
    axes.push_back(h.m_nAxis);
    return ++calls == stopAt;
  }
  int OnFirst(CReportMemberInterface &h) override {
    ++firsts;
    return Take(h);
  }
  int OnNext(CReportMemberInterface &h) override { return Take(h); }
  int OnDone() override { return ++dones, 0; }
  BOOL IsSortHandler() const override { return sort; }
};

// Bikes (Road, City) and Parts: a two-level group in pre-order.
CNestingGroup *Tree(Axes &c, int axis) {
  CNestingGroup *g = c.Nest(axis, {"Bikes", "Parts"});
  // Both children hang under the first root, so Parts stays a root without children and comes last
  // in pre-order.
  c.Child(g->m_pFirstRoot, "Road");
  c.Child(g->m_pFirstRoot, "City");
  g->AddLevel(0);
  g->Invalidate(TRUE);
  return g;
}

// The rows form a tree and the columns hold one member, so the three-axis walk would have
// somewhere to go if a stop on the rows did not end it.
TEST(AxisWalks, TreeWalkIsPreOrderAndStopsAtTheHandlersWord) {
  Axes c;
  Tree(c, 0);
  c.Nest(1, {"Wheels"});
  CAxisTreeIterator rows(&c.A(), 0);
  Recorder all;
  EXPECT_EQ(rows.Iterate(&all), 1);
  // The recorder collects labels, not the names given to Nest, so "Bikes" appears here as
  // "Bicycles".
  EXPECT_EQ(all.seen, (std::vector<std::string>{"Bicycles", "Road bikes", "City bikes", "Parts and components"}));
  EXPECT_EQ(all.firsts, 1);
  EXPECT_EQ(all.dones, 1);

  // Stopping at OnFirst: OnDone still runs, the walk answers 0 and the
  // three-axis walk does not go on to the columns.
  Recorder stop;
  stop.stopAt = 1;
  EXPECT_EQ(rows.Iterate(&stop), 0);
  EXPECT_EQ(stop.calls, 1);
  EXPECT_EQ(stop.dones, 1);
  CTreeIterator three(&c.A());
  Recorder stop3;
  stop3.stopAt = 1;
  EXPECT_EQ(three.Iterate(&stop3), 0);
  EXPECT_EQ(stop3.axes, std::vector<int>{0});

  // From a member: its subtree and the siblings after it.
  Recorder from;
  // Parts is a sibling of City's parent, not of City, so a walk that climbed to the parent's level
  // would report two members instead of one.
  EXPECT_EQ(rows.IterateFrom(&from, c.A().GetMember(0, 1, 1)), 1);
  EXPECT_EQ(from.seen.size(), 1u) << "City has no children or later siblings";
}

// The first walk shows the full order, rows, columns, layers. Taking out axis 1 drops just the
// column entry, giving 0, 0, 2. RemoveAxis answers 0 for an axis number that isn't there and
// leaves the walk as it was.
TEST(AxisWalks, TreeIteratorWithoutColumnsWalksRowsThenLayers) {
  Axes c;
  c.Nest(0, {"Road", "City"});
  c.Nest(1, {"Wheels"});
  c.Nest(2, {"Bikes"});
  CTreeIterator three(&c.A());
  Recorder all;
  EXPECT_EQ(three.Iterate(&all), 1);
  EXPECT_EQ(all.axes, (std::vector<int>{0, 0, 1, 2}));
  EXPECT_EQ(three.RemoveAxis(1), 1);
  EXPECT_EQ(three.RemoveAxis(5), 0);
  Recorder skip;
  EXPECT_EQ(three.Iterate(&skip), 1);
  EXPECT_EQ(skip.axes, (std::vector<int>{0, 0, 2}));
}

// The row axis gets a list holding one member that is not in its tree. Walks that include it
// report 3 + 1 = 4 members; walks for a sort handler, or under settings that don't cover the rows,
// report the 3 tree members.
TEST(AxisWalks, GeneratedMembersReachEveryHandlerButTheSortHandler) {
  Axes c;
  c.Nest(0, {"Road", "Mountain", "City"});
  CReportAxis &rows = c.Axis(0);
  CAxisList *base = rows.GetActualList();
  auto *list = new C8020ActualList(&rows, base);
  auto *other = new CBinTreeMember;
  // The extra member stands at the position of the third base member, City, without being linked
  // into the tree.
  other->TakePositionOf(static_cast<CTreeMember *>(base->GetAt(2)));
  list->Append(base->GetAt(0), 0, 0);
  list->Append(other, 1, 0);
  // An entry without a member must be passed over: the counts below stay at 4, not 5.
  list->Append(nullptr, -1, -1);
  rows.SetActualList(list);
  c.doc->GetSuppression()->GetThresholdInfo()->m_nMode = 2;  // rows only

  Recorder plain, sort;
  sort.sort = true;
  CAxisTreeIterator walk(&c.A(), 0);
  walk.Iterate(&plain);
  walk.Iterate(&sort);
  EXPECT_EQ(plain.seen.size(), 4u) << "the tree, then the other member";
  EXPECT_EQ(sort.seen.size(), 3u);
  CAxisLeafIterator leaves(&c.A(), 0);
  Recorder leafs, leafSort;
  leafSort.sort = true;
  EXPECT_EQ(leaves.Iterate(&leafs), 1);
  EXPECT_EQ(leafs.seen.size(), 4u);
  // Unlike the tree walk, the leaf walk delivers each member through OnNext and closes without
  // OnDone, so a handler can't rely on either for setup or cleanup here.
  EXPECT_EQ(leafs.firsts, 0);
  EXPECT_EQ(leafs.dones, 0);
  leaves.Iterate(&leafSort);
  EXPECT_EQ(leafSort.seen.size(), 3u);
  // Not covered by the mode (columns only, or reporter mode): none.
  c.doc->GetSuppression()->GetThresholdInfo()->m_nMode = 3;
  Recorder columnsOnly;
  walk.Iterate(&columnsOnly);
  EXPECT_EQ(columnsOnly.seen.size(), 3u);
  // Two settings change together for this case, the mode and m_bExplorer; the mode alone is not
  // what is being checked.
  c.doc->GetSuppression()->GetThresholdInfo()->m_nMode = 1;
  c.doc->m_bExplorer = 0;
  Recorder reporter;
  walk.Iterate(&reporter);
  EXPECT_EQ(reporter.seen.size(), 3u);
}

// Both members are selected with level 3 although their real depths are 0 and 1. This separates
// the filter on the stored level from filter 0, which looks at whether the member has children.
TEST(AxisWalks, SelectionIteratorFiltersByLevelAndFilterZeroTakesLeaves) {
  Axes c;
  Tree(c, 0);
  CDGSelections selections;
  CDGAxisSelections &rows = *selections.GetAxis(0);
  CTreeMember *bikes = c.Axis(0).GetFirstNest()->m_pInnermost->m_pFirstRoot;
  CTreeMember *road = bikes->m_pFirstChild;
  EXPECT_EQ(rows.Select(bikes, 0, 3), 1);
  EXPECT_EQ(rows.Select(road, 0, 3), 1);
  CAxisSelectionIterator it(&selections, 0);
  EXPECT_EQ(it.GetCount(), 2);
  CReportMemberInterface h;
  ASSERT_EQ(it.First(h), 1);
  EXPECT_EQ(h.m_pMember, bikes);
  ASSERT_EQ(it.Next(h), 1);
  EXPECT_EQ(h.m_pMember, road);
  EXPECT_EQ(it.Next(h), 0);
  // The end is recorded in the iterator only when a Next finds nothing more, not when the last
  // member is handed out.
  EXPECT_EQ(it.m_bDone, 1);
  // Filter 0: the leaf, whatever level its handle holds.
  EXPECT_EQ(it.SetLevel(0), 1);
  ASSERT_EQ(it.First(h), 1);
  EXPECT_EQ(h.m_pMember, road);
  EXPECT_EQ(it.Next(h), 0);
  // Both handles were stored with level 3, so this filter takes both again. First rewinds the
  // iterator, which is why the loop can start after the previous pass ran out.
  it.SetLevel(3);
  int n = 0;
  for (int more = it.First(h); more; more = it.Next(h)) ++n;
  EXPECT_EQ(n, 2);
  // A handle's level is computed from the member when it is not known.
  CReportMemberInterface computed(road, 0);
  EXPECT_EQ(computed.GetNestLevel(), 1);
  EXPECT_EQ(CReportMemberInterface(bikes, 0).GetNestLevel(), 0);

  Recorder walk;
  // With -1 both selections are visited, the first through OnFirst and the second through OnNext.
  it.SetLevel(-1);
  EXPECT_EQ(it.Iterate(&walk), 1);
  EXPECT_EQ(walk.seen.size(), 2u);
  EXPECT_EQ(walk.firsts, 1);
  EXPECT_EQ(walk.dones, 1);
}

// Three ways to have nothing to walk: an axis with no selections, no selections object at all, and
// an axis number out of range. Each must answer 0 rather than fail.
TEST(AxisWalks, NoSelectionsGiveNoPosition) {
  Axes c;
  c.Nest(1, {"Road"});
  CDGSelections selections;
  CReportMemberInterface h;
  CAxisSelectionIterator empty(&selections, 1);
  EXPECT_EQ(empty.First(h), 0);
  EXPECT_EQ(empty.GetCount(), 0);
  CAxisSelectionIterator none(nullptr, 1);
  EXPECT_EQ(none.First(h), 0);
  EXPECT_EQ(none.Next(h), 0);
  CAxisSelectionIterator outside(&selections, 7);
  EXPECT_EQ(outside.First(h), 0);
  Recorder r;
  // An empty walk counts as completed: it answers 1 and still calls OnDone, though no member is
  // reported.
  EXPECT_EQ(empty.Iterate(&r), 1);
  EXPECT_EQ(r.calls, 0);
  EXPECT_EQ(r.dones, 1);
}

TEST(Selections, SelectDeselectCountAndClear) {
  Axes c;
  c.Nest(0, {"Road", "City"});
  c.Nest(1, {"Wheels"});
  CDGSelections *selections = CDGSelections::OfView(c.doc->GetMainView());
  ASSERT_NE(selections, nullptr) << "the main view owns its selections";
  EXPECT_EQ(selections->GetView(), c.doc->GetMainView());
  CDGAxisSelections &rows = *selections->GetAxis(0);
  EXPECT_EQ(rows.GetAxisIndex(), 0);
  EXPECT_EQ(selections->GetAxis(2)->GetAxisIndex(), 2);
  CAxisMember *road = c.A().GetMember(0, 0, 1), *city = c.A().GetMember(0, 1, 1);

  // Select answers whether it changed anything: 1 for a new member, 0 for a duplicate or a null
  // member. The counts after it prove that the duplicate left no second handle.
  EXPECT_EQ(rows.Select(road, 0, -1), 1);
  EXPECT_EQ(rows.Select(road, 0, -1), 0) << "already selected";
  EXPECT_EQ(rows.GetCount(), 1);
  EXPECT_EQ(rows.GetHandleCount(), 1);
  EXPECT_EQ(rows.GetHandleReferences(road), 1);
  EXPECT_EQ(rows.Select(nullptr, 0, 0), 0);

  rows.Deselect(city);  // not selected: nothing changes
  EXPECT_EQ(rows.GetCount(), 1);
  EXPECT_EQ(rows.GetHandleCount(), 1);

  EXPECT_EQ(rows.SetSelected(city, 1), 1);
  selections->GetAxis(1)->Select(c.A().GetMember(1, 0, 1), 0, -1);
  // The total spans the axes: Road and City on the rows plus Wheels on the columns.
  EXPECT_EQ(selections->GetCount(), 3);
  // NextHandle advances pos itself and returns handles in the order of selection, then null. To
  // start over, the caller must set pos back to 0, as is done after the Deselect below.
  int pos = 0;
  EXPECT_EQ(rows.NextHandle(pos)->m_pMember, road);
  EXPECT_EQ(rows.NextHandle(pos)->m_pMember, city);
  EXPECT_EQ(rows.NextHandle(pos), nullptr);

  rows.Deselect(road);
  EXPECT_FALSE(rows.IsSelected(road));
  EXPECT_EQ(rows.GetHandleCount(), 1);
  pos = 0;
  EXPECT_EQ(rows.NextHandle(pos)->m_pMember, city);
  EXPECT_EQ(rows.SetSelected(city, 0), 1);
  EXPECT_EQ(rows.GetCount(), 0);

  rows.Select(road, 0, -1);
  // A value other than -1 is planted so that the loop at the end can prove ClearAll resets the
  // ranges as well as the selected members.
  rows.m_range[2] = 7;
  EXPECT_EQ(selections->ClearAll(), 1);
  EXPECT_EQ(selections->GetCount(), 0);
  for (int axis = 0; axis < 3; ++axis)
    for (int32_t word : selections->GetAxis(axis)->m_range) EXPECT_EQ(word, -1);
}

// The blank is inserted at Road, yet the two are separate selections: each adds its own entry to
// the order, and removing the blank must leave Road selected.
TEST(Selections, ABlankRowIsSelectedAndDeselectedOnItsOwn) {
  Axes c;
  c.Nest(0, {"Road"});
  auto *road = static_cast<CTreeMember *>(c.A().GetMember(0, 0, 1));
  CZRBlankProperties blanks;
  CZRBlank *blank = blanks.InsertBlank(road, 1);
  ASSERT_NE(blank, nullptr);
  CDGSelections selections;
  CDGAxisSelections &rows = *selections.GetAxis(0);
  EXPECT_EQ(rows.Select(road, 0, -1), 1);
  EXPECT_EQ(rows.Select(blank, 0, -1), 1);
  ASSERT_EQ(rows.GetOrder().size(), 2u);
  EXPECT_EQ(rows.GetOrder()[1].pBlank, blank);
  // The plain walk skips blank rows; the walk with blanks reports them.
  CAxisSelectionIterator it(&selections, 0);
  CReportMemberInterface h;
  int n = 0;
  for (int more = it.First(h); more; more = it.Next(h)) ++n;
  EXPECT_EQ(n, 1);
  // The plain walk has used up the iterator, so it must be restarted before NextAt can find the
  // first entry.
  it.Restart();
  // Starting from -1 shows that NextAt really writes the number: 0 for an ordinary member, the
  // blank's own index for a blank.
  int blankNumber = -1;
  ASSERT_EQ(it.NextAt(h, blankNumber), 1);
  EXPECT_EQ(blankNumber, 0);
  ASSERT_EQ(it.NextAt(h, blankNumber), 1);
  EXPECT_EQ(blankNumber, blank->GetBlankIndex());
  EXPECT_EQ(h.m_pMember, blank);
  EXPECT_EQ(it.NextAt(h, blankNumber), 0);

  rows.Deselect(blank);
  EXPECT_EQ(rows.GetCount(), 1);
  EXPECT_FALSE(rows.IsSelected(blank));
  EXPECT_TRUE(rows.IsSelected(road));
}

}  // namespace
