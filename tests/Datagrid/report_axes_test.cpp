// The report axes over hand-built nests of sample-cube categories: the
// "none" answers, hide operations, levels, keys, rank members, labels,
// custom suppression, summary detach and the dimension line.
#include <gtest/gtest.h>

#include "Blank.h"
#include "CategoryExpression.h"
#include "Datagrid/axis/report_axes_fixture.h"
#include "MainDoc.h"
#include "RankInfo.h"
#include "TreeMember.h"
#include "ZRDimensionList.h"
#include "ZRServerAPI.h"

using axes_test::Axes;
using axes_test::Names;
using expression_test::Cat;
using expression_test::OneId;
using expression_test::U32;
using report_test::CategoryId;

namespace {

// Hand-built nests of members are put on axis 0 (rows), 1 (columns) and 2 (layers), and the report
// axes are then queried or changed through them. The tests build their own Axes fixtures, so no
// state passes from one test to the next. A nest must stand on an axis, by Nest, Cross or
// CreateNestFor, before a position there has a member. Positions are given as axis, index, level
// and list, and most answers are checked against category ids, labels or counts. Later tests go
// below the axes to the groups and tree members, and check what changes there do to the dimension
// line, suppression states and blank rows.
const Names kFour = {"Road", "Mountain", "City", "Wheels"};

TEST(ReportAxes, CreatedWithTheDatagridAndBoundToItsValueMaps) {
  Axes c;
  ASSERT_NE(c.Grid().GetAxes(), nullptr);
  EXPECT_EQ(c.A().GetDatagrid(), &c.Grid());
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_EQ(c.Axis(axis).GetAxisNumber(), axis);
    // The maps need this pointer to turn an axis, index and list into a member;
    // ValueMapsReachMembersThroughTheAxes relies on it.
    EXPECT_EQ(c.Grid().GetMemberValueMap(axis).GetAxes(), &c.A());
  }
  // Valid axis numbers are 0 to 2. A number on either side must give null, since the getters below
  // are also called with axes such as 5 and -1.
  EXPECT_EQ(c.A().GetAxis(3), nullptr);
  EXPECT_EQ(c.A().GetAxis(-1), nullptr);
  EXPECT_EQ(c.Grid().GetViewContext().pAxes, &c.A());
  EXPECT_EQ(c.Grid().GetViewContext().pView, c.doc->GetMainView());
  EXPECT_EQ(c.A().GetHeapHolder()->pHeap, c.Grid().GetHeap());
}

// One member, Road, stands on the rows, so index 0, level 0 on axis 0 is the position that exists.
// The first loop changes one part of the address at a time to show that a bad axis, index, level
// or list is enough by itself to make the member missing.
TEST(ReportAxes, MissingMembersGiveTheNoneAnswers) {
  Axes c;
  c.Nest(0, {"Road"});
  CZRRawBuffer key(1);
  CString text;
  struct Where {
    int axis, index, level, list;
  };
  // Past the end, a negative index, an axis, level or list out of range.
  for (Where w : {Where{0, 1, 0, 0}, Where{0, -2, 0, 0}, Where{5, 0, 0, 0}, Where{-1, 0, 0, 1}, Where{0, 0, 3, 0},
                  Where{0, 0, -4, 0}, Where{0, 0, 0, 7}, Where{1, 0, 0, 0}}) {
    // The same assertions run for all the positions, so the trace is what tells a failing position
    // apart.
    SCOPED_TRACE(testing::Message() << w.axis << " " << w.index << " " << w.level << " " << w.list);
    // The two member-or-blank getters fall back to 18, while the plain getters below answer -1 for
    // the format id and 0 for the extent. Callers of one family cannot test for the other's
    // missing value.
    EXPECT_EQ(c.A().GetMemberOrBlankFormatId(w.axis, w.index, w.level, 0, w.list), 18);
    EXPECT_EQ(c.A().GetMemberOrBlankExtent(w.axis, w.index, w.level, 0, w.list), 18);
    EXPECT_EQ(c.A().GetMemberFormatId(w.axis, w.index, w.level, w.list), -1);
    EXPECT_EQ(c.A().GetMemberExtent(w.axis, w.index, w.level, w.list), 0);
    EXPECT_EQ(c.A().GetMemberAtLevel(w.axis, w.index, w.level, w.list), nullptr);
    EXPECT_EQ(c.A().GetMemberCategory(w.axis, w.index, w.level, w.list), nullptr);
    EXPECT_EQ(c.A().GetMemberCategoryId(w.axis, w.index, w.level, w.list), 0u);
    EXPECT_EQ(c.A().GetMemberPrecedence(w.axis, w.index, w.level, w.list), -1);
    EXPECT_EQ(c.A().GetMemberLabel(w.axis, w.index, w.level, w.list, 0), nullptr);
    EXPECT_EQ(c.A().GetMemberNestingLevel(w.axis, w.index, w.level, w.list), nullptr);
    EXPECT_EQ(c.A().IsMemberMeasure(w.axis, w.index, w.level, w.list), 0);
    EXPECT_EQ(c.A().IsSummaryMember(w.axis, w.index, w.level, w.list), 0);
  }
  // These calls take no level, so the positions vary just in axis, index and list.
  for (Where w : {Where{0, 1, 0, 0}, Where{0, -1, 0, 1}, Where{4, 0, 0, 0}, Where{0, 0, 0, 3}}) {
    EXPECT_EQ(c.A().GetMember(w.axis, w.index, w.list), nullptr);
    EXPECT_EQ(c.A().HasMember(w.axis, w.index, w.list), 0);
    EXPECT_EQ(c.A().GetMemberKey(w.axis, w.index, w.list), nullptr);
    EXPECT_EQ(c.A().GetMemberKeyId(w.axis, w.index, w.list), 0u);
    EXPECT_EQ(c.A().GetMemberRankInfo(w.axis, w.index, w.list), nullptr);
    EXPECT_EQ(c.A().IsRankMember(w.axis, w.index, w.list, nullptr), 0);
    EXPECT_EQ(c.A().GetMemberDepth(w.axis, w.index, w.list), 0);
    EXPECT_EQ(c.A().IsMultiLevelMember(w.axis, w.index, w.list), 0);
    c.A().GetMemberQualifiedLabel(text, w.axis, w.index, w.list);
    EXPECT_TRUE(text.IsEmpty());
  }
  // Index 3 is past the single member. The state reported for it is 2, the same value
  // ClearHideBits leaves on a member it resets, and setting 0 there also answers 2 because there
  // is nothing to store it in.
  EXPECT_EQ(c.A().GetMemberSuppressionState(0, 3), 2);
  EXPECT_EQ(c.A().SetMemberSuppressionState(0, 3, 0), 2);
  EXPECT_EQ(c.A().GetMemberHidden(0, 3), 0);
  EXPECT_EQ(c.A().GetMemberCount(3, 0), 0);
  EXPECT_EQ(c.A().GetMemberCount(0, 9), 0);
  // A null key finds nothing even though the hint 0 names an existing member.
  EXPECT_EQ(c.A().FindMemberByKey(0, 0, nullptr, 0), -1);
  // A member answers; a blank it does not have answers as a missing one.
  EXPECT_NE(c.A().GetMemberOrBlankFormatId(0, 0, 0, 0, 0), 18);
  EXPECT_EQ(c.A().GetMemberOrBlankFormatId(0, 0, 0, 1, 0), 18);
  EXPECT_EQ(c.A().GetMemberOrBlankExtent(0, 0, 0, 0, 0), c.A().GetMemberExtent(0, 0, 0, 0));
  EXPECT_EQ(c.A().GetBlankCount(0, 0, 0, 0), 0);
}

// Blank numbers are one-based behind the member itself: with two blanks, 0 is the member, 1 and 2
// are the blanks, and 3 or -1 falls back to 18.
TEST(ReportAxes, BlankNumbersReachTheBlankRowsOfTheMembersCategory) {
  Axes c;
  c.Nest(0, {"Road", "City"});
  auto *road = static_cast<CTreeMember *>(c.A().GetMember(0, 0, AXIS_LIST_ACTUAL));
  ASSERT_NE(road, nullptr);
  road->SetFormatId(7);
  CZRBlank *first = road->AddDefaultBlank();
  ASSERT_NE(first, nullptr);
  first->m_nFormatId = 41;
  // Row and column extents differ so that the check shows which one is read: on axis 0 the
  // expected extent is 12, the row value, not 30.
  first->m_nRowExtent = 12;
  first->m_nColExtent = 30;
  // The second blank is added with the first as its argument, and its extents are not set here.
  // The case {2, 42, 12} still expects 12, the row extent of the first, while the format id is its
  // own.
  CZRBlank *second = road->AddBlank(first);
  ASSERT_NE(second, nullptr);
  second->m_nFormatId = 42;
  EXPECT_EQ(c.A().GetBlankCount(0, 0, 0, AXIS_LIST_ACTUAL), 2);
  EXPECT_EQ(c.A().GetBlankCount(0, 1, 0, AXIS_LIST_ACTUAL), 0);
  struct Case {
    int blank;
    LONG format;
    int extent;
  };
  // Blank 0 is the member; a blank past the last answers as a missing one.
  for (Case k : {Case{0, 7, c.A().GetMemberExtent(0, 0, 0, AXIS_LIST_ACTUAL)}, Case{1, 41, 12}, Case{2, 42, 12},
                 Case{3, 18, 18}, Case{-1, 18, 18}}) {
    SCOPED_TRACE(k.blank);
    EXPECT_EQ(c.A().GetMemberOrBlankFormatId(0, 0, 0, k.blank, AXIS_LIST_ACTUAL), k.format);
    EXPECT_EQ(c.A().GetMemberOrBlankExtent(0, 0, 0, k.blank, AXIS_LIST_ACTUAL), k.extent);
  }
  // The member without blanks, and a position without a member.
  EXPECT_EQ(c.A().GetMemberOrBlankFormatId(0, 1, 0, 1, AXIS_LIST_ACTUAL), 18);
  EXPECT_EQ(c.A().GetMemberOrBlankFormatId(0, 5, 0, 1, AXIS_LIST_ACTUAL), 18);
  EXPECT_EQ(c.A().GetBlankCount(0, 5, 0, AXIS_LIST_ACTUAL), 0);
  // Removing blank 1 renumbers the rest: the former blank 2 becomes blank 1, so format 42 is now
  // found one number lower.
  road->RemoveBlank(1);
  EXPECT_EQ(c.A().GetBlankCount(0, 0, 0, AXIS_LIST_ACTUAL), 1);
  EXPECT_EQ(c.A().GetMemberOrBlankFormatId(0, 0, 0, 1, AXIS_LIST_ACTUAL), 42);
}

TEST(ReportAxes, HideOperationsOnTheLayerAxisAnswer5AndChangeNothing) {
  Axes c;
  c.Nest(2, kFour);
  c.Nest(0, kFour);
  // On layers 5 is a refusal, and the hidden code stays 0. The same 5 answers a row index without
  // a member, as with index 9 further down.
  EXPECT_EQ(c.A().HideMember(2, 1, 1, AXIS_LIST_ACTUAL), 5);
  EXPECT_EQ(c.A().UnhideMember(2, 1, AXIS_LIST_ACTUAL), 5);
  c.A().UnhideAll(2, 0xFF);
  EXPECT_FALSE(c.A().ClearHideBits(2, 0xFF, 0));
  EXPECT_EQ(c.A().GetMemberHidden(2, 1), 0);
  EXPECT_FALSE(c.A().IsShowingVisibleList(2));
  // A code set directly stays through every hide operation on layers.
  c.A().SetMemberHidden(2, 2, 4);
  c.A().UnhideAll(2, 4);
  EXPECT_FALSE(c.A().ClearHideBits(2, 4, 0));
  EXPECT_EQ(c.A().UnhideMember(2, 2, AXIS_LIST_ACTUAL), 5);
  EXPECT_EQ(c.A().GetMemberHidden(2, 2), 4);

  // Rows: hiding shows the rebuilt visible list; unhiding answers 5 but
  // does clear.
  EXPECT_EQ(c.A().HideMember(0, 1, 4, AXIS_LIST_ACTUAL), 0);
  EXPECT_TRUE(c.A().IsShowingVisibleList(0));
  EXPECT_EQ(c.A().GetMemberCount(0, AXIS_LIST_DISPLAYED), 3);
  // The return value does not tell whether anything was cleared; the hidden code has to be read
  // back, as the next line does.
  EXPECT_EQ(c.A().UnhideMember(0, 1, AXIS_LIST_ACTUAL), 5);
  EXPECT_EQ(c.A().GetMemberHidden(0, 1), 0);
  EXPECT_EQ(c.A().HideMember(0, 9, 4, AXIS_LIST_ACTUAL), 5);
  // Clearing bits resets the suppression states for codes up to 3.
  c.A().SetMemberHidden(0, 0, 2);
  // State 0 is set first so that the reset to 2 can be seen.
  c.A().SetMemberSuppressionState(0, 0, 0);
  EXPECT_TRUE(c.A().ClearHideBits(0, 2, 0));
  EXPECT_EQ(c.A().GetMemberHidden(0, 0), 0);
  EXPECT_EQ(c.A().GetMemberSuppressionState(0, 0), 2);
  // The bit went with the first call, so a second one finds nothing to clear and answers false.
  EXPECT_FALSE(c.A().ClearHideBits(0, 2, 0));
}

TEST(ReportAxes, LevelsCountFromTheOutermostAndMinusOneIsTheInnermost) {
  Axes c;
  // The first list is the outer level and the second the inner one, with the inner running
  // fastest: 0 is Bikes/Road, 1 Bikes/City, 2 Parts/Road and 3 Parts/City. Index 2 therefore has
  // Parts at level 0 and Road at level 1.
  c.Cross(0, {"Bikes", "Parts"}, {"Road", "City"});
  ASSERT_EQ(c.A().GetMemberDepth(0, 0, AXIS_LIST_ACTUAL), 2);
  EXPECT_EQ(c.A().GetMemberCategoryId(0, 2, 0, 1), CategoryId("Products", "Parts"));
  EXPECT_EQ(c.A().GetMemberCategoryId(0, 2, 1, 1), CategoryId("Products", "Road"));
  EXPECT_EQ(c.A().GetMemberCategoryId(0, 2, -1, 1), CategoryId("Products", "Road"));
  EXPECT_EQ(c.A().GetMemberAtLevel(0, 3, -1, 1), c.A().GetMemberAtLevel(0, 3, 1, 1));
  EXPECT_TRUE(c.A().IsInnermostLevel(0, 0, 1, 1));
  EXPECT_TRUE(c.A().IsInnermostLevel(0, 0, -1, 1));
  EXPECT_FALSE(c.A().IsInnermostLevel(0, 0, 0, 1));
  // Without a member at the index no level counts as innermost.
  EXPECT_FALSE(c.A().IsInnermostLevel(0, -1, 0, 1));
  EXPECT_TRUE(c.A().IsMultiLevelMember(0, 0, 1));
  EXPECT_EQ(c.A().GetMemberNestSize(0, 0, 1), 2);
  EXPECT_EQ(c.A().GetNestLevelCount(0), 2);
  EXPECT_EQ(c.A().GetNestLevelCount(1), 0);
  // Level values live in the nesting level of that level.
  c.A().SetNestLevelValue(0, 0, 0, 40, 1);
  EXPECT_EQ(c.A().GetNestLevelValue(0, 3, 0, 1), 40);
  EXPECT_NE(c.A().GetNestLevelValue(0, 3, 1, 1), 40);
  // Level 0 counts as no level: the qualified label.
  CString qualified, level0, level1;
  c.A().GetMemberQualifiedLabel(qualified, 0, 2, 1);
  c.A().GetMemberLevelLabel(level0, 0, 2, 0, 1);
  c.A().GetMemberLevelLabel(level1, 0, 2, 1, 1);
  EXPECT_FALSE(qualified.IsEmpty());
  EXPECT_STREQ(level0, qualified);
  EXPECT_FALSE(level1.IsEmpty());
}

// Road stands at 0 and 2 with equal keys, so the position found shows how the search went: hint 2
// gives 2, while hint 1, which is City, falls back to a scan from the start and gives 0.
TEST(ReportAxes, FindMemberByKeyTakesAMatchingHintFirst) {
  Axes c;
  c.Nest(0, {"Road", "City", "Road"});
  CZRByteStream *road = c.A().GetMemberKey(0, 0, 1);
  ASSERT_NE(road, nullptr);
  EXPECT_EQ(c.A().FindMemberByKey(0, 2, road, 1), 2) << "the hint matches: no scan from 0";
  EXPECT_EQ(c.A().FindMemberByKey(0, 1, road, 1), 0);
  EXPECT_EQ(c.A().FindMemberByKey(0, 3, road, 1), 0) << "a hint outside the list is ignored";
  EXPECT_EQ(c.A().FindMemberByKey(0, -7, road, 1), 0);
  EXPECT_EQ(c.A().FindMemberByKey(0, 0, c.A().GetMemberKey(0, 1, 1), 1), 1);
  // A key of the single byte 9 equals no member's key, so the scan runs out and gives -1.
  CZRRawBuffer other(1);
  int pos = 0;
  other.PutByte(pos, 9);
  EXPECT_EQ(c.A().FindMemberByKey(0, 0, &other, 1), -1);
}

// A rank member needs both an expression beginning with code 5 and a category built with rank
// settings. Road has both, City has the code alone and Wheels has neither, so Road is the one that
// answers.
TEST(ReportAxes, RankMembersNeedRankSettings) {
  Axes c;
  CRankInfo rank;
  rank.catCount = -1;
  rank.sortOrder = 0;
  CCategoryProxy cube;
  cube.SetEntity(c.Grid().GetEntityStore()->GetCategory(CategoryId("Products", "Road"), TRUE));
  CZRCategory *ranked;
  {
    CCurrentHeapScope scope(c.Grid().GetHeap());
    ranked = new CZRCategory(2, cube, c.Grid(), -1, &rank, FALSE);
  }
  CNestingGroup *g = c.Group(0);
  g->AppendRoot(NewTreeMember(ranked, 0));
  g->AppendRoot(c.Member("City"));
  g->AppendRoot(c.Member("Wheels"));
  c.Axis(0).CreateNestFor(g);
  // Streams beginning with the rank code 5.
  for (int i = 0; i < 2; ++i) c.A().GetMemberExpression(0, i, 0, 1)->GetStream()->SetFirstByte(5);
  LONG operand = 0;
  EXPECT_TRUE(c.A().IsRankMember(0, 0, 1, &operand));
  int at = 2;  // the id ranked by follows the two code bytes
  EXPECT_EQ(operand, c.A().GetMemberExpression(0, 0, 0, 1)->GetStream()->GetLong(at));
  EXPECT_FALSE(c.A().IsRankMember(0, 1, 1, &operand)) << "code 5 without rank settings";
  EXPECT_FALSE(c.A().IsRankMember(0, 2, 1, nullptr));
  EXPECT_TRUE(c.A().IsPassiveRank(0, 0, 1));
  // The start position does not bound the search: from -1 and from 2 alike, the member at 0 is
  // found.
  EXPECT_EQ(c.A().FindMemberByRankOperand(0, -1, operand, 1), 0);
  EXPECT_EQ(c.A().FindMemberByRankOperand(0, 2, operand, 1), 0);
  EXPECT_EQ(c.A().FindMemberByRankOperand(0, -1, operand + 1, 1), -1);
  // A passive rank is no active one: the start comes back.
  EXPECT_EQ(c.A().FindActiveRankMember(0, -1, 1), -1);
  // With no active rank on the axis the given start is returned unchanged, so a result equal to
  // the start does not mean a rank member was found there.
  EXPECT_EQ(c.A().FindActiveRankMember(0, 1, 1), 1);
  EXPECT_EQ(c.A().GetRankedByMember(0), nullptr);
}

// Three conditions are broken one after another: explorer mode, the axis's m_bNestedPositions
// flag, and an actual list that is not a C8020ActualList. Any one of them failing gives -1.
TEST(ReportAxes, NestedPositionsOnlyInExplorerModeWithoutAn8020List) {
  Axes c;
  c.Cross(0, {"Bikes", "Parts"}, {"Road", "City"});
  c.doc->m_bExplorer = 0;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(c.A().GetNestedPosition(0, i, 1, 0, -1), -1);
  c.doc->m_bExplorer = 1;
  EXPECT_GE(c.A().GetNestedPosition(0, 1, 1, 0, -1), 0);
  c.Axis(0).m_bNestedPositions = 0;
  EXPECT_EQ(c.A().GetNestedPosition(0, 1, 1, 0, -1), -1);
  // The flag goes back on before the list is swapped, so that the list is the sole reason for the
  // last -1.
  c.Axis(0).m_bNestedPositions = 1;
  auto *list = new C8020ActualList(&c.Axis(0), c.Axis(0).GetActualList());
  list->Append(c.A().GetMember(0, 0, 1), 0, 0);
  c.Axis(0).SetActualList(list);
  EXPECT_EQ(c.A().GetNestedPosition(0, 0, 1, 0, -1), -1);
}

TEST(ReportAxes, CustomSuppressionBelongsToRowsAndColumns) {
  Axes c;
  // The setters are called for the layer axis and for invalid axis numbers too. Those calls must
  // be ignored: reading back gives -1 and 0 there, and the values stored for axes 0 and 1 are not
  // disturbed.
  for (int axis : {0, 1, 2, 3, -1}) {
    c.A().SetCustomSuppressionCategory(axis, 0x80000007);
    c.A().SetCustomSuppressionHidden(axis, 1);
  }
  for (int axis : {0, 1}) {
    EXPECT_EQ(c.A().GetCustomSuppressionCategory(axis), LONG(0x80000007));
    EXPECT_EQ(c.A().GetCustomSuppressionHidden(axis), 1);
  }
  for (int axis : {2, 3, -1}) {
    EXPECT_EQ(c.A().GetCustomSuppressionCategory(axis), -1);
    EXPECT_EQ(c.A().GetCustomSuppressionHidden(axis), 0);
  }
}

// A label is indented by two spaces for each step of the category's depth: depth 1 gives two
// spaces, depth 2 gives four.
TEST(ReportAxes, IndentedLabelsFollowTheCategoryDepth) {
  Axes c;
  c.Nest(0, {"Road", "Bikes"});
  CString label;
  c.A().GetIndentedMemberLabel(label, 0, 0, 0, 0);
  CCategoryProxy road;
  ASSERT_TRUE(c.A().GetMemberCubeCategory(road, 0, 0, 0, 1));
  LONG depth = road.GetDepth();
  // At depth 0 the expected indent would be empty, and the comparison would pass without any
  // indenting.
  ASSERT_GT(depth, 0);
  EXPECT_EQ(std::string(label), std::string(size_t(2 * depth), ' ') + c.Label(0, 0));
  // The label still holds text from the call above, so this also shows that a missing member
  // empties the caller's string.
  c.A().GetIndentedMemberLabel(label, 0, 9, 0, 0);
  EXPECT_TRUE(label.IsEmpty());
}

TEST(ReportAxes, SummaryDetachAndReattach) {
  Axes c;
  // The last argument is the index of the summary member, here Bikes at 2.
  c.Nest(0, {"Road", "City", "Bikes"}, 2);
  const auto before = c.Labels(0, AXIS_LIST_ACTUAL);
  ASSERT_EQ(before.size(), 3u);
  EXPECT_TRUE(c.Axis(0).HasSummaryMember());
  // Detaching takes the summary out of the actual list, three members down to two. Reattaching
  // must return it to its old place, which is why whole label lists are compared and not just
  // counts.
  EXPECT_EQ(c.A().DetachSummary(0), 1);
  EXPECT_TRUE(c.A().IsSummaryDetached());
  EXPECT_EQ(c.A().GetMemberCount(0, AXIS_LIST_ACTUAL), 2);
  EXPECT_EQ(c.A().DetachSummary(0), 0) << "one at a time";
  c.A().ReattachSummary();
  EXPECT_FALSE(c.A().IsSummaryDetached());
  EXPECT_EQ(c.Labels(0, AXIS_LIST_ACTUAL), before);
  EXPECT_TRUE(c.A().IsSummaryMember(0, 2, 0, AXIS_LIST_ACTUAL));
  c.A().ReattachSummary();  // nothing detached: nothing changes
  EXPECT_EQ(c.Labels(0, AXIS_LIST_ACTUAL), before);
  // Without a summary, or without members, nothing is detached.
  EXPECT_EQ(c.A().DetachSummary(1), 0);
  c.Nest(1, {"Road"});
  EXPECT_EQ(c.A().DetachSummary(1), 0);
}

TEST(ReportAxes, PushedSummaryIsRestoredOnTheDimensionLine) {
  Axes c;
  c.Nest(0, {"Road", "Bikes"}, 1);
  DWORD dimension = 0;
  ASSERT_EQ(c.Grid().GetSession()->GetCategoryDimension(CategoryId("Products", "Bikes"), dimension), 0);
  CZRDimensionList &line = c.Line();
  // The dimension must be on the line already, or its context could be neither saved nor compared.
  ASSERT_GE(line.FindDimension(dimension), 0);
  const DWORD before = line.GetContextOfDimension(dimension);
  c.A().PushSummaryToDimensionLine(0);
  EXPECT_TRUE(c.A().IsPushed(0));
  EXPECT_EQ(line.GetContextOfDimension(dimension), CategoryId("Products", "Bikes"));
  // A second push must not save the context again. It would store Bikes over the earlier context,
  // and the restore would then put Bikes back.
  c.A().PushSummaryToDimensionLine(0);  // already pushed
  c.A().RestoreDimensionLine(0);
  EXPECT_FALSE(c.A().IsPushed(0));
  EXPECT_EQ(line.GetContextOfDimension(dimension), before);
  // No summary on the columns: nothing pushed.
  c.Nest(1, {"Road"});
  c.A().PushSummaryToDimensionLine(1);
  EXPECT_FALSE(c.A().IsPushed(1));
  c.A().PushSummaryToDimensionLine(2);
  EXPECT_FALSE(c.A().IsPushed(2));
}

// Measures are counted for the whole axis: two roots give 2, an axis without a nest gives 0, and
// outside explorer mode the answer is -1, so 0 and -1 must be kept apart.
TEST(ReportAxes, ModeTestsAndMeasures) {
  Axes c;
  EXPECT_EQ(c.A().CountMeasureMembers(0), 0) << "no nest";
  // Measures by name of the measures dimension.
  CNestingGroup *g = c.Group(0);
  g->AppendRoot(NewTreeMember(c.Category("Revenue", "Measures"), 0));
  g->AppendRoot(NewTreeMember(c.Category("Cost", "Measures"), 0));
  // The group's own category is set to the root of the measures dimension, separately from the two
  // members.
  g->m_groupCategory.SetEntity(c.Grid().GetEntityStore()->GetCategory(CategoryId("Measures", "Measures"), TRUE));
  c.Axis(1).CreateNestFor(g);
  EXPECT_TRUE(c.A().AxisHasMeasures(1));
  EXPECT_TRUE(c.Grid().AxisHasMeasures(1));
  EXPECT_FALSE(c.A().AxisHasMeasures(2));
  EXPECT_TRUE(c.A().IsMemberMeasure(1, 0, 0, 1));
  EXPECT_EQ(c.A().CountMeasureMembers(1), 2);
  c.doc->m_bExplorer = 0;
  EXPECT_EQ(c.A().CountMeasureMembers(1), -1);
  EXPECT_FALSE(c.A().HasTrailingSummary(1));
}

// A group follows the new context when its category shares an ancestor with the target. For the
// target Road, City moves to Road because both are under Bikes, while Wheels under Parts and
// Revenue in another dimension keep their categories.
TEST(ReportAxes, SetContextCategoryRebasesGroupsSharingAncestry) {
  Axes c;
  auto cube = [&](const std::string &dimension, const std::string &name) {
    return c.Grid().GetEntityStore()->GetCategory(CategoryId(dimension, name), TRUE);
  };
  auto based = [&](int axis, const std::string &name, const std::string &dimension = "Products") {
    // The nest's member is Road in each case; just the group's category differs, and that is what
    // the rebasing looks at.
    CNestingGroup *g = c.Nest(axis, {"Road"});
    g->m_groupCategory.SetEntity(cube(dimension, name));
    return g;
  };
  CNestingGroup *city = based(0, "City");      // shares Bikes with Road
  CNestingGroup *wheels = based(1, "Wheels");  // under Parts: nothing shared
  CNestingGroup *road = based(2, "Road");
  CNestingGroup *revenue = based(2, "Revenue", "Measures");
  CCategoryProxy target;
  target.SetEntity(cube("Products", "Road"));
  c.A().SetContextCategory(target, 0);
  EXPECT_EQ(city->m_groupCategory.GetId(), CategoryId("Products", "Road"));
  EXPECT_EQ(wheels->m_groupCategory.GetId(), CategoryId("Products", "Wheels"));
  EXPECT_EQ(road->m_groupCategory.GetId(), CategoryId("Products", "Road"));
  EXPECT_EQ(revenue->m_groupCategory.GetId(), CategoryId("Measures", "Revenue"));
  DWORD dimension = 0;
  ASSERT_EQ(c.Grid().GetSession()->GetCategoryDimension(CategoryId("Products", "Road"), dimension), 0);
  // The same call also moves the dimension line, so groups and line agree on Road.
  EXPECT_EQ(c.Line().GetContextOfDimension(dimension), CategoryId("Products", "Road"));
}

TEST(ReportAxes, ReplaceMemberPutsTheReplacementInItsPlace) {
  Axes c;
  c.Nest(0, {"Road", "City", "Wheels"});
  auto *city = static_cast<CTreeMember *>(c.A().GetMember(0, 1, 1));
  EXPECT_EQ(c.A().ReplaceMember(city, c.Member("Brakes")), 0);
  EXPECT_EQ(c.A().GetMemberCategoryId(0, 1, 0, 1), CategoryId("Products", "Brakes"));
  EXPECT_EQ(c.A().GetMemberCount(0, 1), 3);
  // A null replacement removes the member, taking the count from 3 to 2. A null member to replace
  // is refused with 5.
  EXPECT_EQ(c.A().ReplaceMember(static_cast<CTreeMember *>(c.A().GetMember(0, 2, 1)), nullptr), 0);
  EXPECT_EQ(c.A().GetMemberCount(0, 1), 2);
  EXPECT_EQ(c.A().ReplaceMember(nullptr, nullptr), 5);
}

TEST(ReportAxes, ValueMapsReachMembersThroughTheAxes) {
  Axes c;
  c.Nest(0, kFour);
  CMemberValueMap &map = c.Grid().GetMemberValueMap(0);
  // The position is resolved to a member when the value is stored, so the same 42 is found by
  // index and by member pointer. SetMember works the other way round: stored by pointer, found by
  // index.
  map.SetAt(0, 1, AXIS_LIST_ACTUAL, 42);
  map.SetAt(0, 9, AXIS_LIST_ACTUAL, 43);  // no member: nothing
  EXPECT_EQ(map.GetCount(), 1u);
  DWORD value = 0;
  EXPECT_TRUE(map.LookupMember(0, 1, AXIS_LIST_ACTUAL, value));
  EXPECT_EQ(value, 42u);
  EXPECT_TRUE(map.LookupMember(c.A().GetMember(0, 1, 1), value));
  EXPECT_FALSE(map.LookupMember(0, 2, AXIS_LIST_ACTUAL, value));
  map.SetMember(c.A().GetMember(0, 2, 1), 7);
  EXPECT_TRUE(map.LookupMember(0, 2, AXIS_LIST_ACTUAL, value));
  EXPECT_EQ(value, 7u);
  CMemberValueMap copy;
  copy.Copy(map);
  // The copy must take over the axes pointer as well as the values, or its lookups by position
  // could not find a member.
  EXPECT_EQ(copy.GetAxes(), &c.A());
  EXPECT_TRUE(copy.LookupMember(0, 1, AXIS_LIST_ACTUAL, value));
}

}  // namespace

namespace {

// The dimension line's context category for the dimension of a category.
DWORD LineContext(Axes &c, DWORD categoryOfDimension) {
  DWORD dimension = 0;
  // EXPECT is used because gtest's fatal ASSERT macros return without a value and cannot stand in
  // a function that returns a DWORD.
  EXPECT_EQ(c.Grid().GetSession()->GetCategoryDimension(categoryOfDimension, dimension), 0);
  return c.Line().GetContextOfDimension(dimension);
}

// A member ranking Road.
CTreeMember *RankedRoad(Axes &c) {
  CZRCategory *ranked = c.Category("Road");
  // The category is created as plain Road and its expression is then replaced. The new stream
  // begins with the rank code 5, and the four bytes after the two code bytes hold the id ranked
  // by, here 7.
  ranked->GetExpression() = CZRCategoryExpression(
      c.Proxies(),
      expression_test::Stream(Cat({{5, 14}, U32(7), {1}, OneId(CategoryId("Products", "Road")), {15, 255}})));
  return NewTreeMember(ranked, 0);
}

}  // namespace

// The notify argument decides whether focusing reaches the dimension line. The group's category is
// Bikes and the focused member is City, so the two contexts can be told apart.
TEST(ReportAxes, FocusWithNotifyMakesTheGroupCategoryTheContext) {
  Axes c;
  const DWORD bikes = CategoryId("Products", "Bikes"), city = CategoryId("Products", "City");
  CNestingGroup *g = c.Nest(0, {"Road", "City"});
  g->m_groupCategory.SetEntity(c.Grid().GetEntityStore()->GetCategory(bikes, TRUE));
  const DWORD before = LineContext(c, city);
  // If City were the context already, the change made by the notifying focus could not be seen.
  ASSERT_NE(before, city);
  CTreeMember *member = g->m_pFirstRoot->m_pNext;
  // Without notify the line keeps its context both ways.
  ASSERT_EQ(g->Focus(member, 0, nullptr, 1), 0);
  EXPECT_EQ(LineContext(c, city), before);
  g->Unfocus(0, 0, 1);
  EXPECT_EQ(LineContext(c, city), before);
  // With notify the focused member's category, then the restored group category.
  ASSERT_EQ(g->Focus(member, 1, nullptr, 1), 0);
  EXPECT_EQ(LineContext(c, city), city);
  g->Unfocus(1, 0, 1);
  // What comes back is the group's own category, not a context remembered from before the focus.
  EXPECT_EQ(LineContext(c, city), bikes);
}

// When the one leaf of a measures group is replaced, the line goes to the root of the dimension,
// neither staying on Revenue nor moving to Cost, the replacement.
TEST(ReportAxes, ALoneExplorerMeasureGivesTheMeasuresRootAsContext) {
  Axes c;
  const DWORD revenue = CategoryId("Measures", "Revenue"), root = CategoryId("Measures", "Measures");
  CNestingGroup *g = c.Group(1);
  CTreeMember *rev = NewTreeMember(c.Category("Revenue", "Measures"), 0);
  g->AppendRoot(rev);
  ASSERT_NE(c.Axis(1).CreateNestFor(g), nullptr);
  // The context is set to Revenue first so that a move to the root shows.
  c.Line().SetContext(revenue, 1);
  ASSERT_EQ(LineContext(c, revenue), revenue);
  CPtrArray categories;
  categories.Add(c.Category("Cost", "Measures"));
  EXPECT_EQ(rev->ReplaceByCategories(categories, FALSE, nullptr), 0);
  EXPECT_EQ(LineContext(c, revenue), root);

  // A group of several leaves leaves the context alone.
  Axes d;
  CNestingGroup *h = d.Group(1);
  CTreeMember *cost = NewTreeMember(d.Category("Cost", "Measures"), 0);
  h->AppendRoot(NewTreeMember(d.Category("Revenue", "Measures"), 0));
  h->AppendRoot(cost);
  ASSERT_NE(d.Axis(1).CreateNestFor(h), nullptr);
  const DWORD before = LineContext(d, revenue);
  // RemoveAll drops the pointer to the first fixture's category without deleting it, so the array
  // can be filled from the second fixture.
  categories.RemoveAll();
  categories.Add(d.Category("Quantity", "Measures"));
  EXPECT_EQ(cost->ReplaceByCategories(categories, FALSE, nullptr), 0);
  EXPECT_EQ(LineContext(d, revenue), before);
}

// Crossing multiplies the leaves of both groups. With the ranked leaf gone, two leaves times two
// give 4 members; had it stayed, three times two would give 6.
TEST(ReportAxes, CrossingAGroupRetiresItsRankedLeaves) {
  for (int kind : {CNestingGroup::MERGE_INSIDE, CNestingGroup::MERGE_OUTSIDE}) {
    SCOPED_TRACE(kind);
    Axes c;
    CNestingGroup *g = c.Nest(0, {"Road", "City"});
    CTreeMember *rank = RankedRoad(c);
    g->AppendRoot(rank);
    // Without this check the loop over the leaves at the end would also pass if the leaf had never
    // been ranked.
    ASSERT_NE(rank->GetRankExpression(), 0);
    ASSERT_EQ(c.A().GetMemberCount(0, AXIS_LIST_ACTUAL), 3);
    CNestingGroup *other = c.Roots({"Wheels", "Brakes"});
    EXPECT_EQ(g->MergeGroup(other, g->m_pFirstRoot, kind, 0), 0);
    // Two by two: the ranked leaf went, the plain ones cross the other group.
    EXPECT_EQ(c.A().GetMemberCount(0, AXIS_LIST_ACTUAL), 4);
    EXPECT_EQ(g->GetLeafCount(), 2);
    for (CTreeMember *p = g->FirstLeaf(); p; p = p->NextLeaf()) EXPECT_EQ(p->GetRankExpression(), 0);
  }
  // A ranked leaf that is the group's last root stays with its group.
  Axes c;
  CNestingGroup *g = c.Group(0);
  g->AppendRoot(RankedRoad(c));
  ASSERT_NE(c.Axis(0).CreateNestFor(g), nullptr);
  // One ranked leaf crossed with one plain leaf gives one member. Retiring it here would leave the
  // group without roots.
  EXPECT_EQ(g->MergeGroup(c.Roots({"Wheels"}), g->m_pFirstRoot, CNestingGroup::MERGE_OUTSIDE, 0), 0);
  EXPECT_EQ(g->GetLeafCount(), 1);
  EXPECT_EQ(c.A().GetMemberCount(0, AXIS_LIST_ACTUAL), 1);
}

// Going from one group to two makes suppression states stale when the visible list is shown, so
// they return to 2. With the actual list shown they keep the 0 set here.
TEST(ReportAxes, InsertingASecondGroupUnderAVisibleListResetsSuppression) {
  for (BOOL visible : {TRUE, FALSE}) {
    SCOPED_TRACE(visible);
    Axes c;
    CNestingGroup *g = c.Nest(0, {"Road", "City"});
    if (visible)
      c.Axis(0).ShowVisibleList();
    else
      c.Axis(0).ShowActualList();
    for (CTreeMember *p = g->FirstLeaf(); p; p = p->NextLeaf()) p->SetSuppressionState(0);
    CNestingGroup *outer = c.Roots({"Wheels"});
    // The new group is pointed at the nest before InsertGroup is called, and the third group below
    // is prepared in the same way.
    outer->m_pNest = g->GetNest();
    ASSERT_EQ(g->GetNest()->InsertGroup(g, outer, FALSE), 0);
    for (CTreeMember *p = g->FirstLeaf(); p; p = p->NextLeaf()) EXPECT_EQ(p->GetSuppressionState(), visible ? 2 : 0);
    // A third group finds two already: nothing is reset.
    for (CTreeMember *p = g->FirstLeaf(); p; p = p->NextLeaf()) p->SetSuppressionState(0);
    CNestingGroup *third = c.Roots({"Brakes"});
    third->m_pNest = g->GetNest();
    ASSERT_EQ(g->GetNest()->InsertGroup(outer, third, FALSE), 0);
    for (CTreeMember *p = g->FirstLeaf(); p; p = p->NextLeaf()) EXPECT_EQ(p->GetSuppressionState(), 0);
  }
}

namespace {

// Format ids of the member's blank rows, in order.
std::vector<LONG> BlankFormats(CTreeMember *member) {
  std::vector<LONG> out;
  // Blanks belong to the member's category, not to the tree member, and the pointer can be null
  // when there are none; the result is then empty. Blank numbers start at 1, hence the loop's
  // bounds.
  CZRBlankProperties *blanks = member->GetCategory()->GetPropGroups().GetBlanks();
  for (int i = 1; blanks && i <= blanks->GetCount(); ++i) out.push_back(blanks->GetBlank(i)->m_nFormatId);
  return out;
}

void AddBlanks(CTreeMember *member, const std::vector<LONG> &formats) {
  for (LONG id : formats) {
    // A null argument appends, so the blanks keep the order of the list. A failed ASSERT here
    // leaves this helper but not the calling test.
    CZRBlank *blank = member->AddBlank(nullptr);
    ASSERT_NE(blank, nullptr);
    blank->m_nFormatId = id;
  }
}

}  // namespace

TEST(ReportAxes, BlankRowsMoveOnWithTheMembersThatTakeTheirPlace) {
  Axes c;
  CNestingGroup *g = c.Nest(0, {"Road", "City", "Wheels"});
  CTreeMember *road = g->m_pFirstRoot, *city = road->m_pNext, *wheels = city->m_pNext;
  AddBlanks(road, {1, 2});
  AddBlanks(city, {3});
  AddBlanks(wheels, {4});
  // Replaced, a member's blanks follow the next member's own.
  CTreeMember *brakes = c.Member("Brakes");
  // Road's blanks {1, 2} go to City, the next member, behind City's own {3}, giving {3, 1, 2}. The
  // replacement itself starts without blanks.
  EXPECT_EQ(c.A().ReplaceMember(road, brakes), 0);
  EXPECT_EQ(BlankFormats(brakes), std::vector<LONG>{});
  EXPECT_EQ(BlankFormats(city), (std::vector<LONG>{3, 1, 2}));
  // The last member has no follower: the replacement keeps its blanks.
  CTreeMember *mountain = c.Member("Mountain");
  EXPECT_EQ(c.A().ReplaceMember(wheels, mountain), 0);
  EXPECT_EQ(BlankFormats(mountain), std::vector<LONG>{4});

  // Inserted after a member, the first new member takes the blanks past
  // the axis's first blank position.
  for (int keep : {0, 1}) {
    SCOPED_TRACE(keep);
    Axes d;
    CNestingGroup *h = d.Nest(0, {"Road", "City"});
    CTreeMember *first = h->m_pFirstRoot;
    AddBlanks(first, {5, 6});
    // The position is the number of blanks that stay with the first member. Of {5, 6}, 0 moves
    // both to the heir, while 1 keeps 5 and moves 6.
    d.Axis(0).m_nFirstBlankPosition = keep;
    CNestingGroup *source = d.Roots({"Wheels", "Brakes"});
    // The heir is remembered before the insertion because the source's roots are linked into the
    // target group; the check on m_pNext shows it is the same node, not a copy.
    CTreeMember *heir = source->m_pFirstRoot;
    ASSERT_EQ(d.Axis(0).InsertAt(first, source, CNestingGroup::MERGE_AFTER, 0, nullptr, 0), 0);
    EXPECT_EQ(first->m_pNext, heir);
    EXPECT_EQ(BlankFormats(first), keep ? std::vector<LONG>{5} : std::vector<LONG>{});
    EXPECT_EQ(BlankFormats(heir), keep ? std::vector<LONG>{6} : (std::vector<LONG>{5, 6}));
  }
  // Inserted before, the blanks stay.
  Axes e;
  CNestingGroup *k = e.Nest(0, {"Road"});
  AddBlanks(k->m_pFirstRoot, {7});
  ASSERT_EQ(e.Axis(0).InsertAt(k->m_pFirstRoot, e.Roots({"City"}), CNestingGroup::MERGE_BEFORE, 0, nullptr, 0), 0);
  // City is now the first root, so Road with its blank is reached through m_pNext.
  EXPECT_EQ(BlankFormats(k->m_pFirstRoot->m_pNext), std::vector<LONG>{7});
}
