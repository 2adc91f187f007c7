// Nesting groups of hand-built members: linking members in and out, levels
// following the tree, and the categories of disposed members.
#include "axis_fixture.h"

#include <vector>

#include "ZRCategoryPool.h"

namespace axis_test {
namespace {

std::vector<CTreeMember *> Roots(const CNestingGroup &g) {
  std::vector<CTreeMember *> out;
  for (CTreeMember *p = g.m_pFirstRoot; p; p = p->m_pNext) out.push_back(p);
  return out;
}
std::vector<CTreeMember *> Children(const CTreeMember *m) {
  std::vector<CTreeMember *> out;
  for (CTreeMember *p = m->m_pFirstChild; p; p = p->m_pNext) {
    EXPECT_EQ(p->m_pParent, m);
    out.push_back(p);
  }
  return out;
}

TEST(NestingGroup, ChildrenFromCategoriesDeepenTheGroup) {
  Cube c;
  CNestingGroup *g = c.Group();
  CTreeMember *bikes = c.Member("Bikes");
  g->AppendRoot(bikes);
  EXPECT_EQ(g->GetLeafCount(), 1);
  CPtrArray categories, members;
  categories.Add(c.Category("Road"));
  categories.Add(c.Category("City"));
  EXPECT_EQ(bikes->AddChildren(categories, &members), 0);
  ASSERT_EQ(members.GetSize(), 2);
  EXPECT_EQ(Children(bikes), (std::vector<CTreeMember *>{static_cast<CTreeMember *>(members[0]),
                                                       static_cast<CTreeMember *>(members[1])}));
  EXPECT_EQ(g->GetLevelCount(), 2) << "the first child is one level deeper than the group";
  EXPECT_EQ(g->GetLeafCount(), 2) << "the cached count was invalidated";
  EXPECT_EQ(static_cast<CTreeMember *>(members[1])->m_pGroup, g);

  // Keeping itself, a member gets a copy of its category as first child.
  auto *road = static_cast<CTreeMember *>(members[0]);
  categories.RemoveAll();
  categories.Add(c.Category("RB-100"));
  EXPECT_EQ(road->ReplaceByCategories(categories, TRUE, &members), 0);
  std::vector<CTreeMember *> kids = Children(road);
  ASSERT_EQ(kids.size(), 2u);
  EXPECT_NE(kids[0]->GetCategory(), road->GetCategory());
  EXPECT_EQ(kids[0]->GetCubeId(), road->GetCubeId());
  EXPECT_EQ(g->GetLevelCount(), 3);

  // Otherwise the new members go in front of it, in order; it stays.
  categories.RemoveAll();
  categories.Add(c.Category("Parts"));
  categories.Add(c.Category("Apparel"));
  EXPECT_EQ(bikes->ReplaceByCategories(categories, FALSE, &members), 0);
  EXPECT_EQ(Roots(*g), (std::vector<CTreeMember *>{static_cast<CTreeMember *>(members[0]),
                                                 static_cast<CTreeMember *>(members[1]), bikes}));
  delete g;
}

TEST(NestingGroup, ALoneExplorerMeasureGivesWayToCategories) {
  Cube c;
  const DWORD revenue = CategoryId("Measures", "Revenue"), cost = CategoryId("Measures", "Cost"),
              quantity = CategoryId("Measures", "Quantity");
  auto ids = [](const CNestingGroup &g) {
    std::vector<DWORD> out;
    for (CTreeMember *p : Roots(g)) out.push_back(p->GetCubeId());
    return out;
  };
  // Focused on one measure, the group shows one leaf: the focus ends, the
  // other measures go and the categories take the focused member's place.
  CNestingGroup *g = c.Group(1);
  CTreeMember *rev = NewTreeMember(c.Category("Revenue", "Measures"), 0);
  g->AppendRoot(rev);
  g->AppendRoot(NewTreeMember(c.Category("Cost", "Measures"), 0));
  ASSERT_TRUE(rev->GetCategory()->GetCubeCategory().IsMeasure());
  ASSERT_EQ(g->Focus(rev, 0, nullptr, 1), 0);
  CPtrArray categories, members;
  categories.Add(c.Category("Quantity", "Measures"));
  EXPECT_EQ(g->m_pFirstRoot->ReplaceByCategories(categories, FALSE, &members), 0);
  EXPECT_FALSE(g->IsFocused());
  EXPECT_EQ(ids(*g), (std::vector<DWORD>{quantity, revenue}));
  ASSERT_EQ(members.GetSize(), 1);
  EXPECT_EQ(static_cast<CTreeMember *>(members[0])->m_pGroup, g);

  // Not focused, a lone measure stays behind the new members as any member.
  CTreeMember *qty = g->m_pFirstRoot;
  qty->RemoveSubtree();
  categories.RemoveAll();
  categories.Add(c.Category("Cost", "Measures"));
  EXPECT_EQ(rev->ReplaceByCategories(categories, FALSE, nullptr), 0);
  EXPECT_EQ(ids(*g), (std::vector<DWORD>{cost, revenue}));

  // Several leaves: nothing else goes.
  categories.RemoveAll();
  categories.Add(c.Category("Quantity", "Measures"));
  EXPECT_EQ(rev->ReplaceByCategories(categories, FALSE, nullptr), 0);
  EXPECT_EQ(ids(*g), (std::vector<DWORD>{cost, quantity, revenue}));
  delete g;

  // A focused group of products keeps its other roots; a member put before
  // the view's root goes with the focus, the borrowed category going back.
  Tree t(c, 1);
  ASSERT_EQ(t.group->Focus(t.parts, 0, nullptr, 1), 0);
  categories.RemoveAll();
  categories.Add(c.Category("Apparel"));
  EXPECT_EQ(t.group->m_pFirstRoot->ReplaceByCategories(categories, FALSE, &members), 0);
  t.group->Unfocus(0, 0, 1);
  EXPECT_EQ(Roots(*t.group).size(), 2u);
}

TEST(NestingGroup, RootsFromCategoriesAndSuppressionReset) {
  Cube c;
  CNestingGroup *g = c.Group();
  CPtrArray categories;
  categories.Add(c.Category("Bikes"));
  categories.Add(c.Category("Parts"));
  EXPECT_EQ(g->AddRootsFromCategories(categories), 0);
  EXPECT_EQ(Roots(*g).size(), 2u);
  EXPECT_EQ(g->CountMeasureRoots(), 0) << "not the measure dimension";
  CTreeMember *bikes = g->m_pFirstRoot;
  struct Case {
    int32_t hidden, after;
  } cases[] = {{0, 0}, {1, 1}, {3, 3}, {4, 0}, {8, 0}, {-1, -1}};
  for (const Case &k : cases) {
    bikes->SetHidden(k.hidden, 1, 0);
    bikes->SetSuppressionState(0);
    g->ResetSuppression();
    EXPECT_EQ(bikes->GetHidden(), k.after) << k.hidden;
    EXPECT_EQ(bikes->GetSuppressionState(), 2);
  }
  delete g;
}

TEST(NestingGroup, RemovingMembersSplicesChildrenAndEndsAnEmptyGroup) {
  Cube c;
  CNestingGroup *g = c.Group();
  g->AddInnerLevel();
  CTreeMember *bikes = c.Member("Bikes"), *parts = c.Member("Parts");
  g->AppendRoot(bikes);
  g->AppendRoot(parts);
  CTreeMember *road = c.Child(bikes, "Road"), *city = c.Child(bikes, "City");
  CZRByteStream *merged = road->GetKey();
  ASSERT_NE(merged, road->GetOwnKey());
  bikes->RemoveMember();
  EXPECT_EQ(Roots(*g), (std::vector<CTreeMember *>{road, city, parts}));
  EXPECT_EQ(road->m_pParent, nullptr);
  EXPECT_EQ(road->GetKey(), road->GetOwnKey()) << "a root now: its merged key was released";
  EXPECT_EQ(g->GetLeafCount(), 3);

  // Removing the only level destroys the group; removing the last member
  // of a group does so through its levels.
  city->RemoveSubtree();
  parts->RemoveMember();
  EXPECT_EQ(g->GetLevelCount(), 2);
  EXPECT_EQ(g->RemoveLevelAt(0), 0);
  EXPECT_EQ(g->GetLevelCount(), 1);
  road->RemoveMember();  // g is gone: LeakSanitizer would see it otherwise

  CNestingGroup *single = c.Group();
  EXPECT_EQ(single->RemoveInnerLevel(), 1);
}

TEST(NestingGroup, DisposedCategoriesArePooledOnlyWhenChanged) {
  Cube c;
  CZRCategoryPool &pool = *c.Grid().GetCategoryPool();
  const DWORD bikesId = CategoryId("Products", "Bikes");
  CCategoryProxy bikesCube;
  c.CubeCategory(bikesCube, "Bikes");

  for (BOOL explorer : {0, 1}) {
    CNestingGroup *g = c.Group(explorer);
    CTreeMember *bikes = c.Member("Bikes");
    g->AppendRoot(bikes);
    // The summary twin repeats its parent's category.
    CTreeMember *twin = c.Child(bikes, "Bikes", 1);
    CTreeMember *plain = c.Child(bikes, "Road");
    CZRCategory *changed = twin->GetCategory();
    twin->SetFormatId(12);
    const DWORD before = pool.GetCount();
    plain->RemoveSubtree();
    EXPECT_EQ(pool.GetCount(), before) << "default settings are not kept";
    twin->RemoveSubtree();
    if (!explorer) {
      EXPECT_EQ(pool.GetCount(), before) << "reporter mode keeps nothing";
    } else {
      EXPECT_EQ(pool.Lookup(CCategoryKey::Make(bikesId, 1)), changed);
      EXPECT_EQ(pool.Lookup(CCategoryKey::Make(bikesId, 0)), nullptr);
      // Asked again for the same place, the group finds it.
      CZRCategory *again = g->GetCategoryFor(bikesCube, bikes);
      EXPECT_EQ(again, changed);
      EXPECT_EQ(pool.Lookup(CCategoryKey::Make(bikesId, 1)), nullptr) << "taken out of the pool";
      delete again;
      // A new category under a parent with a format takes the parent's.
      bikes->SetFormatId(7);
      CZRCategory *fresh = g->GetCategoryFor(bikesCube, bikes);
      ASSERT_NE(fresh, nullptr);
      EXPECT_EQ(fresh->m_nFormatId, 7);
      delete fresh;
    }
    delete g;
  }
}

TEST(NestingGroup, FocusAndDrillHistory) {
  Cube c;
  Tree t(c, 1);
  CNestingGroup *g = t.group;
  const DWORD all = report_test::RootId("Products");
  g->m_groupCategory.SetEntity(c.Grid().GetEntityStore()->GetCategory(all, TRUE));
  g->m_bRollup = 0;

  ASSERT_EQ(g->Focus(t.rb100, 0, nullptr, 1), 0);
  EXPECT_TRUE(g->IsFocused());
  EXPECT_EQ(g->GetHistorySize(), 2) << "Bikes and Road pushed";
  EXPECT_EQ(g->GetLevelCount(), 1);
  EXPECT_EQ(g->GetLeafCount(), 1);
  EXPECT_EQ(g->m_groupCategory.GetId(), CategoryId("Products", "RB-100"));
  CTreeMember *root = g->m_pFirstRoot;
  EXPECT_EQ(root->GetCategory(), t.rb100->GetCategory()) << "borrowed";
  // Settings are those of the focused member.
  root->SetHidden(4, 0, 0);
  EXPECT_EQ(t.rb100->GetCategory()->m_nHidden, 4);
  CCategoryProxy shown;
  int32_t rollup = -1;
  EXPECT_TRUE(g->GetGroupCategory(shown, rollup));
  EXPECT_EQ(shown.GetId(), all) << "the saved category while focused";

  g->Unfocus(0, 0, 1);
  EXPECT_FALSE(g->IsFocused());
  EXPECT_EQ(g->GetHistorySize(), 0);
  EXPECT_EQ(g->GetLevelCount(), 3);
  EXPECT_EQ(g->m_pFirstRoot, t.bikes);
  EXPECT_EQ(g->m_groupCategory.GetId(), all);
  EXPECT_EQ(t.rb100->GetHidden(), 4);

  // Any structural change ends a focus.
  ASSERT_EQ(g->Focus(t.road, 0, nullptr, 1), 0);
  EXPECT_EQ(g->GetHistorySize(), 1);
  g->Invalidate(TRUE);
  EXPECT_FALSE(g->IsFocused());
  EXPECT_EQ(g->GetHistorySize(), 0);

  // An empty history moves up to the parent.
  g->m_groupCategory.SetEntity(c.Grid().GetEntityStore()->GetCategory(CategoryId("Products", "Road"), TRUE));
  g->PopHistory();
  EXPECT_EQ(g->m_groupCategory.GetId(), CategoryId("Products", "Bikes"));
  EXPECT_EQ(g->m_bRollup, 1);

  // Suspended, the root is handed out; refocused with it, nothing is made.
  ASSERT_EQ(g->Focus(t.wheels, 0, nullptr, 1), 0);
  CTreeMember *held = nullptr;
  EXPECT_EQ(g->SuspendFocus(held), 0);
  EXPECT_EQ(g->SuspendFocus(held), 18);
  EXPECT_EQ(g->Refocus(t.wheels, held), 0);
  EXPECT_EQ(g->m_pFirstRoot, held);

  // Keeping the view: the saved tree goes (its categories released), the
  // root keeps a copy of the focused category.
  g->KeepFocusedView();
  EXPECT_FALSE(g->IsFocused());
  EXPECT_EQ(g->m_pFirstRoot, held);
  EXPECT_EQ(held->m_pNext, nullptr);
  EXPECT_EQ(held->GetCubeId(), CategoryId("Products", "Wheels"));
  EXPECT_EQ(g->GetLeafCount(), 1);
}

TEST(NestingGroup, MergingMovesMembersAndLevels) {
  Cube c;
  struct Case {
    int kind;
    const char *anchor;
    std::vector<const char *> roots, bikesChildren;
    int levels;
  } cases[] = {
      {CNestingGroup::MERGE_UNDER, "Bikes", {"Bikes", "Parts"}, {"Apparel", "Road"}, 3},
      {CNestingGroup::MERGE_BEFORE, "Parts", {"Bikes", "Apparel", "Parts"}, {"Road"}, 2},
      {CNestingGroup::MERGE_AFTER, "Bikes", {"Bikes", "Apparel", "Parts"}, {"Road"}, 2},
  };
  for (const Case &k : cases) {
    CNestingGroup *g = c.Group();
    CTreeMember *bikes = c.Member("Bikes");
    g->AppendRoot(bikes);
    g->AppendRoot(c.Member("Parts"));
    g->AddInnerLevel();
    c.Child(bikes, "Road");
    // A two-level group: Apparel > Jerseys.
    CNestingGroup *other = c.Group();
    other->AddInnerLevel();
    CTreeMember *apparel = c.Member("Apparel");
    other->AppendRoot(apparel);
    c.Child(apparel, "Jerseys");

    CTreeMember *anchor = g->FindMemberByCategoryId(CategoryId("Products", k.anchor));
    EXPECT_EQ(g->MergeGroup(other, anchor, k.kind, 0), 0);  // other is gone
    auto names = [](CTreeMember *first) {
      std::vector<std::string> out;
      for (CTreeMember *p = first; p; p = p->m_pNext) out.push_back(std::to_string(p->GetCubeId()));
      return out;
    };
    auto ids = [](const std::vector<const char *> &list) {
      std::vector<std::string> out;
      for (const char *n : list) out.push_back(std::to_string(CategoryId("Products", n)));
      return out;
    };
    EXPECT_EQ(names(g->m_pFirstRoot), ids(k.roots)) << k.kind;
    EXPECT_EQ(names(bikes->m_pFirstChild), ids(k.bikesChildren)) << k.kind;
    EXPECT_EQ(g->GetLevelCount(), k.levels) << k.kind;
    EXPECT_EQ(apparel->m_pGroup, g);
    EXPECT_EQ(apparel->m_pFirstChild->m_pGroup, g);
    EXPECT_EQ(g->GetLeafCount(), 3) << "Road, Jerseys and Parts in some order";
    delete g;
  }

  // Under a root of a one-level group, a two-level group adds two levels.
  CNestingGroup *g = c.Group();
  CTreeMember *bikes = c.Member("Bikes");
  g->AppendRoot(bikes);
  CNestingGroup *other = c.Group();
  other->AddInnerLevel();
  CTreeMember *apparel = c.Member("Apparel");
  other->AppendRoot(apparel);
  c.Child(apparel, "Jerseys");
  EXPECT_EQ(g->MergeGroup(other, bikes, CNestingGroup::MERGE_UNDER, 0), 0);
  EXPECT_EQ(g->GetLevelCount(), 3);

  // An empty group merges nothing; kinds 4, 8, 16 need a member.
  CNestingGroup empty;
  EXPECT_EQ(g->MergeGroup(&empty, bikes, CNestingGroup::MERGE_UNDER, 0), 0);
  CNestingGroup *more = c.Group();
  more->AppendRoot(c.Member("Parts"));
  EXPECT_EQ(g->MergeGroup(more, nullptr, CNestingGroup::MERGE_AFTER, 0), 18);

  // Outside and inside, the other group is linked into the nest and stays.
  EXPECT_EQ(g->MergeGroup(more, nullptr, CNestingGroup::MERGE_OUTSIDE, 0), 0);
  EXPECT_EQ(g->m_pNextGroup, more);
  EXPECT_EQ(more->m_pPrevGroup, g);
  CNestingGroup *inner = c.Group();
  inner->AppendRoot(c.Member("Road"));
  EXPECT_EQ(g->MergeGroup(inner, nullptr, CNestingGroup::MERGE_INSIDE, 0), 0);
  EXPECT_EQ(g->m_pPrevGroup, inner);
  EXPECT_EQ(inner->GetGroupIndex(), 0);
  EXPECT_EQ(more->GetGroupIndex(), 2);
  delete inner;
  delete more;
  delete g;
}

TEST(NestingGroup, CalculatedMembersGoBesideTheirOperands) {
  Cube c;
  Tree t(c, 0);
  auto calc = [&](std::initializer_list<const char *> names) {
    expression_test::Bytes bytes = {3};
    bool first = true;
    for (const char *n : names) {
      bytes = expression_test::Cat({bytes, expression_test::OneId(CategoryId("Products", n))});
      if (!first) bytes.push_back(3);
      first = false;
    }
    bytes.push_back(255);
    auto *category = new CZRCategory;
    category->GetExpression() = CZRCategoryExpression(c.Proxies(), expression_test::Stream(bytes));
    return NewTreeMember(category, 0);
  };
  BOOL same = -1;
  // Operands under two roots: after the second root's subtree, not under
  // the same parent.
  CTreeMember *sum = calc({"Road", "Wheels"});
  EXPECT_TRUE(t.group->PlaceCalculatedMember(sum, same));
  EXPECT_EQ(same, 0);
  EXPECT_EQ(t.parts->m_pNext, sum);
  EXPECT_EQ(sum->m_pParent, nullptr);
  // Siblings' operands: after the last one, same parent.
  CTreeMember *city = c.Child(t.bikes, "City");
  CTreeMember *pair = calc({"Road", "City"});
  EXPECT_TRUE(t.group->PlaceCalculatedMember(pair, same));
  EXPECT_EQ(city->m_pNext, pair);
  EXPECT_EQ(pair->m_pParent, t.bikes);
  // A calculation behind the anchor with no more ids is stepped over.
  CTreeMember *again = calc({"Road", "City"});
  EXPECT_TRUE(t.group->PlaceCalculatedMember(again, same));
  EXPECT_EQ(pair->m_pNext, again);
  // An operand in no member: not placed.
  CTreeMember *missing = calc({"Road", "Helmets"});
  EXPECT_FALSE(t.group->PlaceCalculatedMember(missing, same));
  EXPECT_EQ(missing->m_pGroup, nullptr);
  delete missing;
}

}  // namespace
}  // namespace axis_test
