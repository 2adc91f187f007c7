// Bin members: borrowed places, levels and keys.
#include "axis_fixture.h"

#include <memory>

#include "BinTreeMember.h"
#include "EntityCollection.h"

namespace axis_test {
namespace {

// The tree with City and Mountain after Road: four leaves, three levels.
struct Bikes : Tree {
  CTreeMember *city, *mountain;
  explicit Bikes(Cube &c) : Tree(c) {
    city = c.Child(bikes, "City");
    mountain = c.Child(bikes, "Mountain");
  }
};

TEST(BinTreeMember, TakesAPlaceWithoutBeingLinked) {
  Cube c;
  Bikes t(c);
  auto bin = std::make_unique<CBinTreeMember>();
  EXPECT_EQ(bin->GetMemberKind(), 3);
  ASSERT_NE(bin->GetCategories(), nullptr);
  bin->TakePositionOf(t.city);
  EXPECT_FALSE(bin->IsSuppressible());
  EXPECT_FALSE(bin->IsSingleCategory());
  EXPECT_FALSE(bin->IsExplorerGroup());
  // Navigation goes on after the member whose place it took; the tree does
  // not know the bin.
  EXPECT_EQ(bin->GetNext(), t.mountain);
  EXPECT_EQ(t.road->GetNext(), t.city);
  EXPECT_EQ(t.group->GetLeafCount(), 4);
  bin->TakePositionBefore(t.parts);
  EXPECT_EQ(bin->GetNext(), t.parts->FirstLeaf());
  EXPECT_EQ(bin->m_pPrev, t.bikes);

  // The categories it stands for are a copy of those given.
  CCategoryCollectionProxy folded;
  c.Grid().GetEntityStore()->GetCategory(CategoryId("Products", "Road"), TRUE);
  CCategoryProxy road;
  road.SetEntity(c.Grid().GetEntityStore()->GetCategory(CategoryId("Products", "Road"), TRUE));
  folded.Add(road, TRUE);
  bin->SetCategories(folded);
  EXPECT_EQ(bin->GetCategories()->GetCount(), folded.GetCount());
}

TEST(BinTreeMember, LevelsCountBinsAbove) {
  Cube c;
  Bikes t(c);
  auto outer = std::make_unique<CBinTreeMember>();
  auto inner = std::make_unique<CBinTreeMember>();
  auto leaf = std::make_unique<CBinTreeMember>();
  // A chain of three bins down from the place of Bikes, in a group of three
  // levels: the innermost has no missing level below it.
  outer->TakePositionOf(t.bikes);
  inner->TakePositionOf(t.road);
  inner->m_pParent = outer.get();
  leaf->TakePositionOf(t.road);
  leaf->m_pParent = inner.get();
  // In the innermost group the walk starts at the parent: both bins above
  // count.
  EXPECT_EQ(leaf->GetEndLevels(0), 2);
  EXPECT_EQ(inner->GetEndLevels(0), 1 + 1);  // one missing level, one bin above
  EXPECT_EQ(leaf->GetStartLevels(0), 0);
  leaf->m_bOpenLevel = 1;
  EXPECT_EQ(leaf->GetStartLevels(0), 1);
  CTreeMember *members[] = {leaf.get(), nullptr};
  EXPECT_EQ(leaf->GetEndLevelsInNest(0, 0, members), 2);
}

TEST(BinTreeMember, InsertedMembersStayBeforeTheSummaries) {
  Cube c;
  Bikes t(c);
  t.mountain->m_bSummary = 1;
  auto bin = std::make_unique<CBinTreeMember>();
  bin->TakePositionOf(t.road);
  CTreeMember *apparel = c.Member("Apparel");
  bin->InsertAfter(apparel);
  EXPECT_EQ(t.city->m_pNext, apparel);
  EXPECT_EQ(apparel->m_pNext, t.mountain);
  EXPECT_EQ(apparel->m_pParent, t.bikes);
}

}  // namespace
}  // namespace axis_test
