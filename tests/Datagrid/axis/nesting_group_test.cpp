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
  bikesCube.SetEntity(c.Grid().GetEntityStore()->GetCategory(bikesId, TRUE));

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

}  // namespace
}  // namespace axis_test
