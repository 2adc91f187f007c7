/*
 * Checks how entities come to exist, are shared and go away: each test builds its own EntityModel,
 * asks the store or the loader for entities by id and mostly holds them through proxies, whose end
 * releases them. The store trims its list of released entities when it creates one, so the
 * trimming tests make one more entity before they look. Lookup finds an entity without making it,
 * which shows what survived. Server calls are counted to prove when records and texts are fetched.
 */
#include "entity_testbed.h"

namespace entity_test {
namespace {

using EntityStoreTest = EntityTest;

TEST_F(EntityStoreTest, InitReadsTheDimensionsOnceWithTheirDetails) {
  EntityModel model;
  ASSERT_EQ(model.InitResult(), 0);
  ASSERT_EQ(model.dimensions.GetCount(), 5);
  CDimension *pMeasures = model.loader.GetMeasuresDimension();
  ASSERT_NE(pMeasures, nullptr);
  EXPECT_EQ(pMeasures->GetId(), kMeasures);
  EXPECT_EQ(pMeasures->GetLoadState(), 1u);
  EXPECT_TRUE(pMeasures->IsMeasureDimension());
  EXPECT_EQ(model.loader.FindDimensionById(kRegions)->GetId(), kRegions);
  EXPECT_EQ(model.loader.FindDimensionById(0), nullptr);
  EXPECT_EQ(model.loader.FindDimensionById(kInvalidEntityId), nullptr);
  // The open information served every record: no record call was made.
  EXPECT_EQ(Calls("zrdsGetDimension"), 0u);
}

TEST_F(EntityStoreTest, EntitiesLoadOnlyWhatIsAskedAndOnlyOnce) {
  EntityModel model;
  DWORD road = model.CategoryId(kProducts, "Road");
  // Finding the id by name may itself call the server, so the counters go back to zero here and
  // the sums below belong to the proxy's own requests.
  zrdsTestReset();
  CCategoryProxy proxy;
  proxy.SetEntity(model.loader.GetCategory(road, FALSE));
  EXPECT_EQ(proxy.GetEntity()->GetLoadState(), 0u);
  EXPECT_EQ(Calls("zrdsGetCategory") + Calls("zrdsGetTextLength") + Calls("zrdsGetText"), 0u)
      << "an entity is made with its id only";

  EXPECT_STREQ(proxy.GetText(2), "Road bikes");
  EXPECT_EQ(Calls("zrdsGetCategory"), 1u);
  EXPECT_EQ(Calls("zrdsGetText"), 1u);
  EXPECT_STREQ(proxy.GetText(2), "Road bikes");
  // The record is loaded already, so kind 0 costs one more text call and no record call:
  // zrdsGetText goes from 1 to 2 while zrdsGetCategory stays at 1.
  EXPECT_STREQ(proxy.GetText(0), "Road");
  EXPECT_EQ(Calls("zrdsGetCategory"), 1u);
  EXPECT_EQ(Calls("zrdsGetText"), 2u) << "one fetch per kind";

  CLevelProxy level;
  proxy.GetLevel(level);
  EXPECT_STREQ(level.GetText(0), "Type");
  CDimensionProxy dimension;
  proxy.GetDimension(dimension);
  EXPECT_EQ(dimension.GetId(), kProducts);
}

TEST_F(EntityStoreTest, OneEntityPerIdAndKind) {
  EntityModel model;
  CCategory *pFirst = model.store.GetCategory(1000, FALSE);
  EXPECT_EQ(model.store.GetCategory(1000, FALSE), pFirst);
  EXPECT_EQ(model.loader.GetCategory(1000, TRUE), pFirst);
  CAttribute *pAttribute = model.store.GetAttribute(1000, FALSE);
  // An attribute casts to a category and reports the category kind, so id 1000 would collide here
  // if the store chose the row by kind.
  EXPECT_NE(static_cast<CCategory *>(pAttribute), pFirst) << "attributes have a row of their own";
  EXPECT_EQ(CEntityStore::RowOf(pAttribute), ENTITY_ATTRIBUTE_ROW);
  EXPECT_EQ(pAttribute->GetEntityKind(), ENTITY_CATEGORY);
}

TEST_F(EntityStoreTest, IdZeroIsNeverReused) {
  EntityModel model;
  // Neither entity is released before the comparison, so both are alive and unequal pointers mean
  // two objects.
  CCategory *a = model.store.GetCategory(0, FALSE);
  CCategory *b = model.store.GetCategory(0, FALSE);
  EXPECT_NE(a, b);
  EXPECT_EQ(model.store.Lookup(ENTITY_CATEGORY, 0), nullptr);
  CDimension *d1 = model.store.GetDimension(0, FALSE);
  EXPECT_NE(d1, model.store.GetDimension(0, FALSE));
}

TEST_F(EntityStoreTest, DetailsThatFailMakeNoEntity) {
  EntityModel model;
  // TRUE loads the details during creation; when that fails, the caller gets null and the id stays
  // unknown to the store.
  EXPECT_EQ(model.store.GetCategory(777777, TRUE), nullptr);
  EXPECT_EQ(model.store.Lookup(ENTITY_CATEGORY, 777777), nullptr);
  EXPECT_EQ(model.loader.GetCurrency(999, TRUE), nullptr) << "no currency record of that id";
}

// Asks for `count` categories from `first` on, holds and releases each.
void ReleaseInTurn(EntityModel &model, DWORD first, int count) {
  for (int i = 0; i < count; ++i) {
    // Declared inside the loop so that the proxy's end releases this entity before the next pass
    // creates another.
    CCategoryProxy proxy;
    proxy.SetEntity(model.store.GetCategory(first + DWORD(i), FALSE));
  }
}

TEST_F(EntityStoreTest, OnlyTheMostRecentlyReleasedSurviveACreation) {
  EntityModel model;
  const DWORD first = 50000;
  ReleaseInTurn(model, first, 300);
  // Each creation trimmed the list; the last release came after the last trim.
  EXPECT_EQ(model.store.GetReleasedCount(ENTITY_CATEGORY), CEntityStore::kKeptReleased + 1);
  // The new entity is not itself released, so this creation trims the list to its limit and adds
  // nothing to it.
  model.store.GetCategory(60000, FALSE);
  EXPECT_EQ(model.store.GetReleasedCount(ENTITY_CATEGORY), CEntityStore::kKeptReleased);
  for (DWORD id = first; id < first + 300; ++id) {
    // With K entities kept, the survivors are the ids from 50300 - K to 50299.
    bool recent = id >= first + 300 - CEntityStore::kKeptReleased;
    EXPECT_EQ(model.store.Lookup(ENTITY_CATEGORY, id) != nullptr, recent) << id;
  }
  // A released one still findable is the same object when asked again.
  CCategory *pKept = static_cast<CCategory *>(model.store.Lookup(ENTITY_CATEGORY, first + 299));
  EXPECT_EQ(model.store.GetCategory(first + 299, FALSE), pKept);
}

TEST_F(EntityStoreTest, AReleasedEntityTakenAgainSurvivesTheTrim) {
  EntityModel model;
  const DWORD first = 70000;
  CCategoryProxy holder;
  {
    CCategoryProxy early;
    early.SetEntity(model.store.GetCategory(first, FALSE));
  }
  // Released, then held again through its id.
  holder.SetEntity(model.store.GetCategory(first, FALSE));
  // These releases push the early entry past the kept ones; the trim must drop that entry without
  // destroying the entity, because holder still has it.
  ReleaseInTurn(model, first + 1, 300);
  model.store.GetCategory(first + 5000, FALSE);
  EXPECT_EQ(model.store.Lookup(ENTITY_CATEGORY, first), holder.GetEntity());
  EXPECT_EQ(holder.GetId(), first);
  holder.SetEntity(nullptr);
  EXPECT_EQ(model.store.GetReleasedCount(ENTITY_CATEGORY), CEntityStore::kKeptReleased + 1);
}

TEST_F(EntityStoreTest, AnEntityReleasedTwiceIsDestroyedOnce) {
  EntityModel model;
  const DWORD first = 80000;
  CCategoryProxy proxy;
  proxy.SetEntity(model.store.GetCategory(first, FALSE));
  proxy.SetEntity(nullptr);
  proxy.SetEntity(model.store.GetCategory(first, FALSE));
  proxy.SetEntity(nullptr);
  ReleaseInTurn(model, first + 1, 300);
  model.store.GetCategory(first + 5000, FALSE);
  // Both entries of the old entity lay beyond the kept ones; ASan sees any
  // second destruction.
  EXPECT_EQ(model.store.Lookup(ENTITY_CATEGORY, first), nullptr);
}

}  // namespace
}  // namespace entity_test
