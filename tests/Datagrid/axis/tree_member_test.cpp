// Tree members of hand-built groups over the sample cube: hide codes,
// extents, labels, levels, keys, linking and navigation.
#include "axis_fixture.h"

#include <memory>
#include <vector>

#include "CategoryExpression.h"
#include "ExprByteCode.h"
#include "ZRCategoryPool.h"

namespace axis_test {
namespace {

using expression_test::Bytes;
using expression_test::Cat;
using expression_test::OneId;
using expression_test::U32;

std::vector<DWORD> Ids(const CZRByteStream *stream) {
  CDWordArray ids;
  EXPECT_EQ(CollectCategoryIds(stream, ids), 0);
  return std::vector<DWORD>(ids.GetData(), ids.GetData() + ids.GetSize());
}

TEST(TreeMember, HideCodesKeepTheSmallerNonzeroCode) {
  Cube c;
  Tree t(c);
  struct Case {
    int32_t stored, code;
    BOOL force;
    int32_t after;
  } cases[] = {
      {4, 8, 0, 4}, {8, 4, 0, 4}, {4, 0, 0, 0}, {0, 8, 0, 8}, {4, 8, 1, 8}, {-1, 4, 0, -1}, {2, 16, 1, 16},
  };
  for (const Case &k : cases) {
    t.road->GetCategory()->m_nHidden = k.stored;
    t.road->SetHidden(k.code, k.force, 0);
    EXPECT_EQ(t.road->GetHidden(), k.after) << k.stored << " <- " << k.code << " force " << k.force;
  }
  // A child without a code of its own shows its parent's.
  t.road->SetHidden(4, 1, 0);
  EXPECT_EQ(t.rb100->GetCategory()->m_nHidden, 0);
  EXPECT_EQ(t.rb100->GetHidden(), 4);
  EXPECT_FALSE(t.rb100->IsShown());
  EXPECT_TRUE(t.wheels->IsShown());
  // Clearing asks for the bits of the code the member shows.
  EXPECT_EQ(t.road->ClearHidden(8, 0), 0);
  EXPECT_EQ(t.road->GetHidden(), 4);
  EXPECT_EQ(t.road->ClearHidden(4 | 8, 0), 1);
  EXPECT_EQ(t.rb100->GetHidden(), 0);
}

TEST(TreeMember, SuppressibilityByCodeAndKey) {
  Cube c;
  Tree t(c);
  struct Case {
    int32_t hidden;
    bool suppressible;
  } cases[] = {{0, true}, {2, true}, {4, false}, {8, false}, {15, false}, {16, true}, {-1, false}};
  for (const Case &k : cases) {
    t.wheels->SetHidden(k.hidden, 1, 0);
    EXPECT_EQ(bool(t.wheels->IsSuppressible()), k.suppressible) << k.hidden;
  }
  t.wheels->SetHidden(0, 1, 0);
  // An accumulation in its own key makes a root unsuppressible.
  const DWORD id = CategoryId("Products", "Parts");
  t.parts->GetCategory()->GetExpression() =
      CZRCategoryExpression(c.Proxies(), expression_test::Stream(Cat({{3, 18}, U32(0), {1}, OneId(id), {19, 255}})));
  t.parts->ReleaseKey();
  EXPECT_FALSE(t.parts->IsSuppressible());
}

TEST(TreeMember, ExtentsOfTwoAxesOnly) {
  Cube c;
  Tree t(c);
  EXPECT_EQ(t.road->GetExtent(0), -1);
  t.road->SetExtent(0, 0x12345);
  t.road->SetExtent(1, 0x18000);
  EXPECT_EQ(t.road->GetExtent(0), 0x2345);
  EXPECT_EQ(t.road->GetExtent(1), -32768) << "sign-extended";
  t.road->SetExtent(2, 7);
  EXPECT_EQ(t.road->GetExtent(2), -1);
  EXPECT_EQ(t.road->GetExtent(0), 0x2345);
  EXPECT_EQ(t.road->GetExtent(1), -32768);

  EXPECT_EQ(t.road->GetCategory()->m_bPlain, 1);
  t.road->SetFormatId(-1);
  EXPECT_EQ(t.road->GetCategory()->m_bPlain, 1);
  t.road->SetFormatId(12);
  EXPECT_EQ(t.road->GetFormatId(), 12);
  EXPECT_EQ(t.road->GetCategory()->m_bPlain, 0);
}

TEST(TreeMember, LabelsAndLevels) {
  Cube c;
  Tree t(c);
  CString label;
  t.rb100->GetQualifiedLabel(label, 0);
  const std::string bikes = t.bikes->GetLabel(0), road = t.road->GetLabel(0), rb = t.rb100->GetLabel(0);
  EXPECT_EQ(road, "Road bikes");
  EXPECT_EQ(std::string(label), bikes + "." + road + "." + rb);
  t.bikes->GetQualifiedLabel(label, 0);
  EXPECT_EQ(std::string(label), bikes);
  // Level 1 is the road member's; level 3 lies above the roots.
  t.rb100->GetLevelLabel(label, 1, 0);
  EXPECT_EQ(std::string(label), bikes + "." + road);
  t.rb100->GetLevelLabel(label, 3, 0);
  EXPECT_EQ(std::string(label), "");

  struct Case {
    int level;
    CTreeMember *expected;
  } ancestors[] = {{-1, nullptr}, {0, t.rb100}, {1, t.road}, {2, t.bikes}, {3, nullptr}};
  for (const Case &k : ancestors) EXPECT_EQ(t.rb100->GetAncestorAtLevel(k.level), k.expected) << k.level;
  EXPECT_EQ(t.road->GetAncestorAtLevel(1), t.road) << "not above its own level";
  EXPECT_EQ(t.rb100->GetDepth(), 3);
  EXPECT_EQ(t.road->GetLevelIndex(), 1);
  EXPECT_EQ(t.road->GetLevelFromBottom(0), 2);
  EXPECT_EQ(t.bikes->GetOwnNestingLevel(), t.group->GetLevel(2));
  EXPECT_EQ(t.group->GetLevel(2)->GetIndexFromOutermost(), 0);
}

TEST(TreeMember, StartAndEndLevels) {
  Cube c;
  Tree t(c);
  // RB-100 opens all three levels and closes two (Parts follows Bikes);
  // Wheels, a leaf at depth 2, counts the empty innermost level below it.
  EXPECT_EQ(t.rb100->GetStartLevels(0), 3);
  EXPECT_EQ(t.rb100->GetEndLevels(0), 2);
  EXPECT_EQ(t.wheels->GetStartLevels(0), 2);
  EXPECT_EQ(t.wheels->GetEndLevels(0), 3);
  CTreeMember *city = c.Child(t.bikes, "City");
  EXPECT_EQ(t.rb100->GetEndLevels(0), 1) << "Road has a next sibling now";
  EXPECT_EQ(city->GetStartLevels(0), 1);
  EXPECT_EQ(city->GetEndLevels(0), 2);

  // A leaf at depth 1 in a group of three levels opens all three.
  Tree u(c);
  u.bikes->RemoveSubtree();
  EXPECT_EQ(u.parts->GetStartLevels(0), 1) << "the first root now, with a child";
  CTreeMember *lone = c.Member("Apparel");
  u.group->PrependRoot(lone);
  EXPECT_EQ(lone->GetStartLevels(0), 3);
}

TEST(TreeMember, KeysOfRootsDeeperMembersAndRankExpressions) {
  Cube c;
  Tree t(c);
  const DWORD bikes = CategoryId("Products", "Bikes"), road = CategoryId("Products", "Road"),
              rb = CategoryId("Products", "RB-100");
  // A root's key is its category's own stream; releasing it frees nothing.
  CZRByteStream *own = t.bikes->GetCategory()->GetExpression().GetStream();
  EXPECT_EQ(t.bikes->GetKey(), own);
  t.bikes->ReleaseKey();
  EXPECT_EQ(t.bikes->GetCategory()->GetExpression().GetStream(), own);
  EXPECT_EQ(Ids(t.bikes->GetKey()), (std::vector<DWORD>{bikes}));
  // Deeper members merge their own keys from the root down.
  CZRByteStream *merged = t.rb100->GetKey();
  ASSERT_NE(merged, nullptr);
  EXPECT_NE(merged, t.rb100->GetCategory()->GetExpression().GetStream());
  EXPECT_EQ(Ids(merged), (std::vector<DWORD>{bikes, road, rb}));
  EXPECT_EQ(t.rb100->GetKey(), merged) << "cached";
  EXPECT_EQ(t.rb100->GetKeyId(), static_cast<CZRRawBuffer *>(merged)->GetSerialId());
  t.rb100->ReleaseKey();  // freed: LeakSanitizer sees no stream left behind
  EXPECT_EQ(Ids(t.rb100->GetKey()), (std::vector<DWORD>{bikes, road, rb}));

  EXPECT_EQ(t.rb100->GetRankExpression(), 0) << "a plain id list";
  EXPECT_TRUE(t.bikes->IsSingleCategory());

  // A rank expression is its own key, even below a parent, and never freed.
  CZRCategory *ranked = c.Category("Road");
  ranked->GetExpression() = CZRCategoryExpression(
      c.Proxies(), expression_test::Stream(Cat({{5, 14}, U32(7), {1}, OneId(road), {15, 255}})));
  CTreeMember *rank = NewTreeMember(ranked, 0);
  t.bikes->AppendChild(rank);
  EXPECT_EQ(rank->GetKey(), ranked->GetExpression().GetStream());
  EXPECT_NE(rank->GetRankExpression(), 0);
  EXPECT_FALSE(rank->IsSuppressible());
  rank->ReleaseKey();
  EXPECT_EQ(rank->GetKey(), ranked->GetExpression().GetStream());

  // The summary of a sibling run lends its key to CopyKey.
  CTreeMember *total = c.Child(t.road, "RB-200", 1);
  CZRRawBuffer copy(1);
  t.rb100->CopyKey(copy);
  EXPECT_EQ(expression_test::Of(copy), expression_test::Of(*total->GetKey()));
  t.wheels->CopyKey(copy);
  EXPECT_EQ(expression_test::Of(copy), expression_test::Of(*t.wheels->GetKey()));
}

TEST(TreeMember, ExplorerKeysAreOwnStreams) {
  Cube c;
  Tree t(c, 1);
  EXPECT_EQ(t.rb100->GetKey(), t.rb100->GetCategory()->GetExpression().GetStream());
  EXPECT_TRUE(t.rb100->IsExplorerGroup());
}

TEST(TreeMember, NavigationCountingAndSearches) {
  Cube c;
  Tree t(c);
  CTreeMember *city = c.Child(t.bikes, "City");
  std::vector<CTreeMember *> leaves;
  for (CAxisMember *m = t.group->FirstLeaf(); m; m = m->GetNext()) leaves.push_back(static_cast<CTreeMember *>(m));
  EXPECT_EQ(leaves, (std::vector<CTreeMember *>{t.rb100, city, t.wheels}));
  EXPECT_EQ(t.group->GetLeafCount(), 3);
  EXPECT_EQ(t.bikes->CountLeaves(), 2);
  EXPECT_EQ(t.group->GetLeafPosition(t.wheels), 2);
  EXPECT_EQ(t.group->GetLeafPosition(city), 1);
  int first = -1, below = -1;
  t.parts->GetCrossPosition(first, below);
  EXPECT_EQ(first, 2);
  EXPECT_EQ(below, 2);

  int relation = -1;
  EXPECT_EQ(city->GetPredecessor(relation), t.road);
  EXPECT_EQ(relation, 1);
  EXPECT_EQ(t.road->GetPredecessor(relation), t.bikes);
  EXPECT_EQ(relation, 2);
  EXPECT_EQ(t.bikes->GetPredecessor(relation), t.bikes);
  EXPECT_EQ(relation, 0);

  const DWORD wheels = CategoryId("Products", "Wheels");
  EXPECT_EQ(t.group->FindMemberByCategoryId(wheels), t.wheels);
  EXPECT_EQ(t.bikes->FindByCategoryId(wheels), nullptr);
  EXPECT_EQ(t.bikes->FindDescendantByCategoryId(wheels), t.wheels) << "following siblings too";
  EXPECT_EQ(t.rb100->FindAncestorByCategoryId(CategoryId("Products", "Bikes")), t.bikes);
  DWORD serial = static_cast<CZRRawBuffer *>(t.road->GetOwnKey())->GetSerialId();
  EXPECT_EQ(t.group->FindMemberByKeyId(serial), t.road);
  EXPECT_EQ(t.rb100->FindCommonAncestor(city), t.bikes);
  EXPECT_EQ(t.rb100->FindCommonAncestor(t.wheels), nullptr);

  t.road->m_bSummary = 1;
  EXPECT_TRUE(t.rb100->IsUnderSummary());
  EXPECT_TRUE(t.rb100->HasSummaryAncestor(1));
  EXPECT_FALSE(t.road->HasSummaryAncestor(1));
  EXPECT_TRUE(t.road->HasSummaryAncestor(0));
  EXPECT_EQ(t.bikes->FindSummaryByCategoryId(CategoryId("Products", "RB-100")), t.rb100);
  EXPECT_EQ(t.bikes->FindSummaryByCategoryId(CategoryId("Products", "City")), nullptr) << "not under the summary";

  // Id sets: each id is found once, in pre-order from the start member on.
  CTreeMember::IdSet ids = {wheels, CategoryId("Products", "Road"), CategoryId("Products", "Apparel")};
  EXPECT_EQ(t.road->TakeFirstInIdSet(ids), t.road);
  EXPECT_EQ(t.road->TakeFirstInIdSet(ids), t.wheels) << "Road was taken out; the walk leaves its subtree";
  EXPECT_EQ(t.road->TakeFirstInIdSet(ids), nullptr);
  EXPECT_EQ(ids, CTreeMember::IdSet{CategoryId("Products", "Apparel")});
  EXPECT_FALSE(t.wheels->IsInIdSet(ids));
}

}  // namespace
}  // namespace axis_test

namespace axis_test {
namespace {

CZRBlankProperties *BlanksOf(CTreeMember *m) { return m->GetCategory()->GetPropGroups().GetBlanks(); }

TEST(TreeMember, BlankRowsLiveInTheCategory) {
  Cube c;
  Tree t(c);
  EXPECT_EQ(BlanksOf(t.road), nullptr);
  CZRBlank *plain = t.road->AddBlank(nullptr);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->GetOwner(), t.road);
  EXPECT_EQ(plain->GetExtent(0), 25);
  EXPECT_EQ(plain->GetFormatId(), -1);
  EXPECT_TRUE(t.road->GetCategory()->HasBlankRows());
  // With data, its settings are copied; the default blank copies the first.
  plain->SetExtent(0, 40);
  CZRBlank data;
  data.SetExtent(1, 9);
  data.SetFormatId(0x80000003);
  CZRBlank *second = t.road->AddBlank(&data);
  CZRBlank *third = t.road->AddDefaultBlank();
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(second->GetExtent(1), 9);
  EXPECT_EQ(second->GetFormatId(), LONG(0x80000003));
  EXPECT_EQ(third->GetExtent(0), 40);
  EXPECT_EQ(third->GetExtent(1), 25);
  EXPECT_EQ(third->GetBlankIndex(), 3) << "after the member's other blanks";
  // A member whose category has none makes a default one.
  CZRBlank *fresh = t.wheels->AddDefaultBlank();
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->GetExtent(0), 25);

  t.road->RemoveBlank(1);
  EXPECT_EQ(second->GetBlankIndex(), 1);
  t.road->RemoveBlank(7);
  EXPECT_EQ(BlanksOf(t.road)->GetCount(), 2) << "no blank there: nothing goes";
  t.road->RemoveBlank(1);
  t.road->RemoveBlank(1);
  EXPECT_EQ(BlanksOf(t.road), nullptr) << "the group goes with its last blank";
  EXPECT_FALSE(t.road->GetCategory()->HasBlankRows());

  CTreeMember none(nullptr, 0);
  EXPECT_EQ(none.AddBlank(nullptr), nullptr);
  none.RemoveBlank(1);
}

TEST(TreeMember, BlankRowsFollowTheirCategory) {
  Cube c;
  Tree t(c, 1);
  const DWORD roadId = CategoryId("Products", "Road");
  CCategoryProxy roadCube;
  c.CubeCategory(roadCube, "Road");
  CZRCategory *category = t.road->GetCategory();
  CZRBlank *blank = t.road->AddBlank(nullptr);
  blank->SetExtent(0, 30);

  // Disposed in explorer mode, the changed category waits in the pool with
  // no owner for its blanks; the member that takes it next owns them.
  t.road->RemoveMember();
  ASSERT_EQ(c.Grid().GetCategoryPool()->Lookup(CCategoryKey::Make(roadId, 0)), category);
  EXPECT_EQ(blank->GetOwner(), nullptr);
  CZRCategory *again = t.group->GetCategoryFor(roadCube, t.bikes);
  ASSERT_EQ(again, category);
  CTreeMember *back = NewTreeMember(again, 0);
  t.bikes->AppendChild(back);
  EXPECT_EQ(blank->GetOwner(), back);

  // A focused view kept for good keeps the focused member's blank rows,
  // owned by its root.
  ASSERT_EQ(t.group->Focus(back, 0, nullptr, 1), 0);
  CTreeMember *root = t.group->m_pFirstRoot;
  t.group->KeepFocusedView();
  ASSERT_NE(root->GetCategory(), nullptr);
  CZRBlankProperties *kept = BlanksOf(root);
  ASSERT_NE(kept, nullptr);
  ASSERT_EQ(kept->GetCount(), 1);
  EXPECT_EQ(kept->GetBlank(1)->GetExtent(0), 30);
  EXPECT_EQ(kept->GetBlank(1)->GetOwner(), root);
}

}  // namespace
}  // namespace axis_test
