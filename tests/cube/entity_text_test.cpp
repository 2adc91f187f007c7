/*
 * Follows a text from a proxy's request to the copy kept on the entity: a text not yet there is
 * fetched from the data server by its kind, stored, and answered from the entity afterwards. The
 * tests run on a changed copy of the sample cube, because the fallback label, the further text and
 * the ambiguous level label depend on the rows the script changes. Tests that count fetches reset
 * the counters once their entities are set up.
 */
#include "entity_testbed.h"

namespace entity_test {
namespace {

// "Bikes" loses its short label; "Road" gains a further text (kind 10); two
// product levels share a long label, a third has one of its own.
constexpr char kTextVariant[] =
    "INSERT INTO texts VALUES (110, 2, 'Group'), (113, 2, 'Group'), (111, 2, 'Kind');"
    "DELETE FROM texts WHERE kind = 1 AND object = (SELECT object FROM texts WHERE kind = 0 AND text = 'Bikes');"
    "INSERT INTO texts SELECT object, 10, 'Drop bars and thin tyres' FROM texts WHERE kind = 0 AND text = 'Road';";

class EntityTextTest : public EntityTest {
 protected:
  // Must stand before m_model, since members are built in this order and the changed cube has to
  // be on the search path when the session opens. Destruction runs the other way, so the session
  // closes before the copy is removed.
  CubeVariant m_variant{kTextVariant};
  EntityModel m_model{"variant"};
};

TEST_F(EntityTextTest, DimensionLabelKindFallsBackToTheDefaultLabel) {
  CDimensionProxy products;
  products.SetEntity(m_model.loader.FindDimensionById(kProducts));
  products.SetLabelKind(1);
  CCategoryProxy bikes, road;
  bikes.SetEntity(m_model.loader.GetCategory(m_model.CategoryId(kProducts, "Bikes"), FALSE));
  road.SetEntity(m_model.loader.GetCategory(m_model.CategoryId(kProducts, "Road"), FALSE));
  EXPECT_FALSE(bikes.HasText(1));
  EXPECT_STREQ(bikes.GetText(kTextKindDimensionLabel), "Bicycles") << "kind 2 stands in";
  EXPECT_STREQ(road.GetText(kTextKindDimensionLabel), "Road") << "the dimension's kind 1";
  EXPECT_EQ(bikes.GetText(1), nullptr);
  products.SetLabelKind(2);
  EXPECT_STREQ(road.GetText(kTextKindDimensionLabel), "Road bikes");
}

TEST_F(EntityTextTest, AFurtherTextIsFetchedOnceAndNeverLoops) {
  CCategoryProxy road, city;
  road.SetEntity(m_model.loader.GetCategory(m_model.CategoryId(kProducts, "Road"), FALSE));
  city.SetEntity(m_model.loader.GetCategory(m_model.CategoryId(kProducts, "City"), FALSE));
  zrdsTestReset();
  EXPECT_TRUE(road.HasText(10));
  EXPECT_STREQ(road.GetText(10), "Drop bars and thin tyres");
  EXPECT_STREQ(road.GetText(10), "Drop bars and thin tyres");
  EXPECT_EQ(Calls("zrdsGetText"), 1u);
  EXPECT_EQ(road.GetEntity()->GetTextsCached(), 0) << "kind 10 has no cached bit";
  // Without the status bit nothing is asked.
  EXPECT_EQ(city.GetText(10), nullptr);
  EXPECT_EQ(city.GetText(9), nullptr);
  EXPECT_EQ(Calls("zrdsGetText"), 1u);
}

TEST_F(EntityTextTest, AFailedFetchStoresNothingAndIsTriedAgain) {
  CCategoryProxy road;
  road.SetEntity(m_model.loader.GetCategory(m_model.CategoryId(kProducts, "Road"), FALSE));
  zrdsTestFailNext("zrdsGetTextLength", ZRDS_E_NO_TEXT);
  // The failed length request sets no cached bit, which is why the next GetText goes back to the
  // server instead of answering null again.
  EXPECT_EQ(road.GetText(0), nullptr);
  EXPECT_EQ(road.GetEntity()->GetTextsCached(), 0);
  EXPECT_STREQ(road.GetText(0), "Road");
}

TEST_F(EntityTextTest, UnboundIdsAskNothing) {
  for (DWORD id : {DWORD(0), kInvalidEntityId}) {
    CCategoryProxy proxy;
    proxy.SetEntity(m_model.store.GetCategory(id, FALSE));
    // The text is stored on the entity, yet the proxy answers null for an unbound id; GetFirstText
    // reads the stored text directly.
    proxy.GetEntity()->SetText("Saved name", 0);
    zrdsTestReset();
    EXPECT_EQ(proxy.GetText(0), nullptr) << id;
    EXPECT_EQ(proxy.GetText(kTextKindDimensionLabel), nullptr) << id;
    EXPECT_EQ(Calls("zrdsGetCategory") + Calls("zrdsGetText"), 0u) << id;
    EXPECT_STREQ(proxy.GetEntity()->GetFirstText(), "Saved name");
  }
}

TEST_F(EntityTextTest, ASecondTextOfAKindReplacesTheFirst) {
  CCategory *pCategory = m_model.store.GetCategory(0, FALSE);
  CCategoryProxy hold;
  hold.SetEntity(pCategory);
  pCategory->SetText("old", 4);
  pCategory->SetText("other", 5);
  pCategory->SetText("new", 4);
  EXPECT_STREQ(pCategory->FindText(4), "new");
  // Had the second kind 4 text put a new node in front, this would read "new".
  EXPECT_STREQ(pCategory->GetFirstText(), "other") << "no second node for kind 4";
  pCategory->SetText("ten", 10);
  pCategory->SetText("ten again", 10);
  EXPECT_STREQ(pCategory->FindText(10), "ten again");
  // Bits 4 and 5 give 16 + 32 = 48; kind 10 adds no bit although its text is stored.
  EXPECT_EQ(pCategory->GetTextsCached(), (1 << 4) | (1 << 5));
  // Exact-length copies, as query results carry them.
  pCategory->SetText("abcdef", 3, 1);
  EXPECT_STREQ(pCategory->FindText(1), "abc");
}

TEST_F(EntityTextTest, ALevelLabelMustNameOneLevelOfTheDimension) {
  CDimensionProxy products, years;
  products.SetEntity(m_model.loader.FindDimensionById(kProducts));
  years.SetEntity(m_model.loader.FindDimensionById(kYears));
  CLevelProxy level;
  // Levels 110 and 113 both carry "Group", so neither is picked, yet the result is still 0: a
  // caller has to test the proxy, not the return value.
  EXPECT_EQ(products.FindLevelByName("Group", level, 2), 0);
  EXPECT_FALSE(level.HasEntity()) << "two levels carry the label";
  products.FindLevelByName("Kind", level, 2);
  EXPECT_EQ(level.GetId(), 111u);
  products.FindLevelByName("Line", level, 0);
  EXPECT_EQ(level.GetId(), 110u);
  // The proxy still holds level 110 from the search before; a search that finds nothing must empty
  // it.
  years.FindLevelByName("Kind", level, 2);
  EXPECT_FALSE(level.HasEntity()) << "only levels of the dimension count";
  products.FindLevelByName("", level, 0);
  EXPECT_FALSE(level.HasEntity());
}

}  // namespace
}  // namespace entity_test
