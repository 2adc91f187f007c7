/*
 * Checks what the entity proxies answer, first with nothing held and then over a sample cube. Each
 * fixture test builds its own EntityModel, brings entities from its store or loader into proxies
 * and reads them back through those. Reference counts are compared around such calls, since a
 * proxy owns one reference to the entity it holds. Where the number of questions to the data
 * server matters, the recorded calls are reset after the loading and counted from there.
 */
#include "entity_testbed.h"

#include "LocaleNumber.h"

namespace entity_test {
namespace {

using EntityInterfaceTest = EntityTest;

TEST(EntityInterfaceEmpty, EveryOperationAnswersItsNeutralValue) {
  CDimensionProxy dimension;
  CLevelProxy level;
  CMeasureProxy measure;
  CCategoryProxy category;
  CCurrencyProxy currency;
  CHierarchyProxy hierarchy;
  // All six proxies write to this one stream, so a single length check after the loop shows that
  // none of them put anything in it.
  CZRByteStream stream(20);

  EXPECT_EQ(dimension.GetLabelKind(), -2);
  EXPECT_EQ(dimension.GetDepth(), -1);
  EXPECT_EQ(dimension.Resolve(), RESOLVE_NOTHING);
  EXPECT_EQ(dimension.FindCategory("x", category), ENTITY_RESULT_NO_ENTITY);
  EXPECT_EQ(dimension.FindLevelByName("x", level, 0), ENTITY_RESULT_NO_ENTITY);
  EXPECT_EQ(level.Resolve(), RESOLVE_NOTHING);
  EXPECT_EQ(category.Resolve(), RESOLVE_NOTHING);
  EXPECT_EQ(measure.IsStatusFlag12Clear(), 0);
  EXPECT_EQ(measure.HasMeasureFlag(), 0);
  for (CZRDSEntityInterface *p : std::initializer_list<CZRDSEntityInterface *>{&dimension, &level, &measure,
                                                                                 &category, &currency, &hierarchy}) {
    EXPECT_EQ(p->GetEntityKind(), ENTITY_NONE);
    EXPECT_EQ(p->GetText(0), nullptr);
    EXPECT_EQ(p->HasText(0), 0);
    EXPECT_EQ(p->IsCalculated(), 0);
    EXPECT_EQ(p->GetId(), 0u);
    EXPECT_EQ(p->IsValid(), 0);
    EXPECT_EQ(p->WriteByteCode(stream), 0);
    EXPECT_EQ(p->HasOnlyNonRollupParents(), 0);
  }
  EXPECT_EQ(stream.GetLength(), 0) << "nothing written without an entity";
  EXPECT_STREQ(currency.GetCode(), "");
  EXPECT_STREQ(currency.GetText4(), "");
  EXPECT_EQ(currency.GetValue1(), 0u);
  EXPECT_EQ(currency.GetValue2(), nullptr);
  // With no entity, GetValue3 answers 0 and leaves its argument alone, so 42 survives. A held
  // currency without a value also answers 0 but does write -1, as the locale test below expects.
  LONG untouched = 42;
  EXPECT_EQ(currency.GetValue3(untouched), 0);
  EXPECT_EQ(untouched, 42);
  EXPECT_EQ(currency.GetFlagWord(), 0u);
}

TEST_F(EntityInterfaceTest, SetEntityWithTheHeldEntityKeepsItAlive) {
  EntityModel model;
  CCategoryProxy proxy;
  proxy.SetEntity(model.store.GetCategory(4242, FALSE));
  CZRDSEntity *pHeld = proxy.GetEntity();
  // The proxy has the only reference, so setting the same entity again takes the count from 1 to 0
  // and back to 1. The entity must survive that moment at 0, or pHeld would dangle in the checks
  // that follow.
  EXPECT_EQ(proxy.SetEntity(pHeld), 1) << "the count passed through 0";
  EXPECT_EQ(proxy.GetEntity(), pHeld);
  EXPECT_EQ(pHeld->GetRefCount(), 1);
  EXPECT_EQ(model.store.Lookup(ENTITY_CATEGORY, 4242), pHeld);
  // A copied proxy shares the entity and takes a reference of its own, so the count goes from 1 to
  // 2.
  CCategoryProxy copy(proxy);
  EXPECT_EQ(pHeld->GetRefCount(), 2);
  EXPECT_TRUE(copy.IsSameEntity(proxy));
}

TEST_F(EntityInterfaceTest, ADimensionFoundAgainByItsSavedName) {
  EntityModel model;
  CDimension *pRegions = model.loader.FindDimensionById(kRegions);
  // The dimension may be held elsewhere already, so later counts are compared with this one and
  // not with a fixed number.
  LONG before = pRegions->GetRefCount();
  {
    CDimensionProxy saved;
    // Id 0 gives a fresh entity that the store does not keep. It carries only the name set on the
    // next line, and Resolve has to replace it in the proxy with the cube's own dimension of that
    // name.
    saved.SetEntity(model.store.GetDimension(0, FALSE));
    saved.GetEntity()->SetText("Regions", 0);
    EXPECT_EQ(saved.Resolve(), RESOLVE_OK);
    EXPECT_EQ(saved.GetEntity(), pRegions);
    EXPECT_EQ(pRegions->GetRefCount(), before + 1);
  }
  EXPECT_EQ(pRegions->GetRefCount(), before) << "exactly one reference released";
  CDimensionProxy unknown;
  unknown.SetEntity(model.store.GetDimension(0, FALSE));
  unknown.GetEntity()->SetText("No such dimension", 0);
  EXPECT_EQ(unknown.Resolve(), RESOLVE_NOT_FOUND);
}

TEST_F(EntityInterfaceTest, CategoriesAndLevelsResolveInTheirDimension) {
  EntityModel model;
  CCategoryProxy saved;
  saved.SetEntity(model.store.GetCategory(0, FALSE));
  saved.GetEntity()->SetText("Mountain", 0);
  EXPECT_EQ(saved.Resolve(), RESOLVE_NOTHING) << "no dimension to search in";
  // Names are searched within the owning dimension. The failed attempt above must leave the entity
  // and its text in place, because the same proxy resolves as soon as the dimension is set.
  saved.GetEntity()->SetOwningDimension(model.loader.FindDimensionById(kProducts));
  EXPECT_EQ(saved.Resolve(), RESOLVE_OK);
  EXPECT_EQ(saved.GetId(), model.CategoryId(kProducts, "Mountain"));
  // Only text 0 was set by hand, so finding a text 2 shows that the proxy now reads the cube's
  // category.
  EXPECT_STREQ(saved.GetText(2), "Mountain bikes");

  CCategoryProxy missing;
  missing.SetEntity(model.store.GetCategory(0, FALSE));
  missing.GetEntity()->SetText("Unicycles", 0);
  missing.GetEntity()->SetOwningDimension(model.loader.FindDimensionById(kProducts));
  EXPECT_EQ(missing.Resolve(), RESOLVE_NOT_FOUND);

  CDimensionProxy years;
  years.SetEntity(model.loader.FindDimensionById(kYears));
  CLevelProxy quarter;
  EXPECT_EQ(years.FindLevelByName("Quarter", quarter, 0), 0);
  EXPECT_STREQ(quarter.GetText(0), "Quarter");
  CDimensionProxy owner;
  quarter.GetDimension(owner);
  EXPECT_EQ(owner.GetId(), kYears);
  // A name that is no level of this dimension still answers 0, and the miss shows only in the
  // proxy, which loses the Quarter it held. Callers must therefore test HasEntity.
  // ENTITY_RESULT_NO_ENTITY is the answer of a dimension proxy that holds nothing.
  EXPECT_EQ(years.FindLevelByName("Brand", quarter, 0), 0);
  EXPECT_FALSE(quarter.HasEntity()) << "a level of another dimension";
}

TEST_F(EntityInterfaceTest, RelationFlagsAskTheServerAtMostOnce) {
  EntityModel model;
  CCategoryProxy bikes, road;  // road: a product, a leaf
  bikes.SetEntity(model.loader.GetCategory(model.CategoryId(kProducts, "Bikes"), TRUE));
  road.SetEntity(model.loader.GetCategory(model.CategoryId(kProducts, "RB-100"), TRUE));
  // Clears the calls made while loading, so the totals below belong to the relation questions
  // alone.
  zrdsTestReset();
  EXPECT_TRUE(bikes.HasChildren());
  EXPECT_TRUE(bikes.HasChildren());
  EXPECT_EQ(Calls("zrdsGetChildren"), 1u);
  EXPECT_FALSE(road.HasChildren()) << "a record count of 0 answers at once";
  EXPECT_FALSE(road.HasNonRollupChildren());
  // The total is still the 1 from Bikes, so neither question about the leaf reached the server.
  EXPECT_EQ(Calls("zrdsGetChildren"), 1u);
  EXPECT_TRUE(road.HasParents());
  EXPECT_TRUE(road.HasParents());
  EXPECT_EQ(Calls("zrdsGetParents"), 1u);
  EXPECT_FALSE(road.HasOnlyNonRollupParents()) << "a rollup parent";
  CCategoryProxy brands;
  brands.SetEntity(model.loader.GetCategory(model.CategoryId(kProducts, "Brands"), FALSE));
  EXPECT_TRUE(brands.HasOnlyNonRollupParents());
  CCategory *pBikes = static_cast<CCategory *>(bikes.GetEntity());
  EXPECT_EQ(pBikes->GetDepth(), 1);
  // The first GetDepth may ask for parents on its way up, so the total is taken after it and only
  // the repeated call has to be free.
  DWORD afterFirst = Calls("zrdsGetParents");
  EXPECT_EQ(pBikes->GetDepth(), 1);
  EXPECT_EQ(Calls("zrdsGetParents"), afterFirst) << "the depth is computed once";
}

TEST_F(EntityInterfaceTest, MeasuresAnswerForTheirRecordAndDimension) {
  EntityModel model;
  // A measure is also a category of the measures dimension under the same id. That is why
  // CategoryId can supply the id for GetMeasure, and why GetCategory leads back to it.
  DWORD revenue = model.CategoryId(kMeasures, "Revenue");
  DWORD marginPct = model.CategoryId(kMeasures, "Margin %");
  CMeasureProxy measure;
  measure.SetEntity(model.loader.GetMeasure(revenue, FALSE));
  EXPECT_TRUE(measure.HasMeasureFlag());
  EXPECT_TRUE(measure.IsStatusFlag12Clear());
  CDimensionProxy dimension;
  measure.GetDimension(dimension);
  EXPECT_EQ(dimension.GetId(), kMeasures);
  CCategoryProxy asCategory;
  measure.GetCategory(asCategory);
  EXPECT_EQ(asCategory.GetId(), revenue);
  EXPECT_TRUE(asCategory.IsMeasure());
  measure.SetEntity(model.loader.GetMeasure(marginPct, FALSE));
  EXPECT_FALSE(measure.HasMeasureFlag()) << "no aggregation";
  EXPECT_TRUE(measure.IsCalculated());
  CMeasureCollectionProxy all;
  all.SetCollection(model.loader.GetMeasures());
  EXPECT_EQ(all.GetCount(), 5);
}

TEST_F(EntityInterfaceTest, CurrenciesCarryTheirTextsLocaleAndDefault) {
  EntityModel model;
  CCurrencyCollectionProxy currencies;
  currencies.SetCollection(model.loader.GetCurrencies());
  CCurrencyIterator it;
  currencies.AttachIterator(it);
  it.First();
  ASSERT_FALSE(it.IsDone());
  EXPECT_STREQ(it.GetCode(), "USD");
  EXPECT_STREQ(it.GetText3(), "$") << "the data server's kind-1 text";
  EXPECT_STREQ(it.GetText2(), "United States");
  EXPECT_STREQ(it.GetText4(), "United States\t$");
  EXPECT_EQ(it.GetFlagWord(), 1u);
  EXPECT_EQ(it.GetValue1(), 0x0409u) << "no locale of code USD: the session's locale";
  ASSERT_NE(it.GetValue2(), nullptr);
  EXPECT_STREQ(it.GetValue2()->GetCurrency()->GetCurrencySymbol(), "$");
  // Starting at -5 tells a reported 0 from an untouched variable: here 0 is a real value, because
  // the result is true.
  LONG value = -5;
  EXPECT_TRUE(it.GetValue3(value));
  EXPECT_EQ(value, 0);
  it.Next();
  EXPECT_STREQ(it.GetCode(), "EUR");
  EXPECT_STREQ(it.GetText3(), "\x80");
  EXPECT_EQ(it.GetFlagWord(), 0u);
}

// Currencies without texts of their own take them from the locale their code
// names; the session's locale is "en" (0x0409).
constexpr char kCurrencyVariant[] =
    "INSERT INTO currencies (id, code, rate, is_default, flags, value, country) VALUES"
    "  (903, 'fr', 1.0, 0, 0, 0, 'ignored'), (904, 'en', 1.0, 0, 0, 0, 'ignored'),"
    "  (905, 'XYZ', 1.0, 0, 0, 0, 'Nowhere'), (906, 'de', 1.0, 0, 1, 7, 'Own country');"
    "INSERT INTO texts VALUES (905, 1, 'X$'), (906, 1, 'DM');";

TEST_F(EntityInterfaceTest, CurrenciesTakeTheLocaleTheirCodeNames) {
  // Declared before the model that opens it by name, so the variant is set up first and destroyed
  // last.
  CubeVariant variant{kCurrencyVariant};
  EntityModel model{"variant"};
  // The formatter shows the data server's symbol; otherwise the current
  // locale record's, which is the session's "$".
  struct Case {
    // Row 903 has no entry in texts, so its code 'fr' supplies both symbol and country, and the
    // country 'ignored' stored with the row must not appear.
    DWORD id;
    LCID lcid;
    const char *symbol, *country, *formatterSymbol;
    BOOL hasValue;
    LONG value;
  } cases[] = {
      {903, 0x040C, "\x80", "France", "$", 0, -1},        // another language: the code's locale
      {904, 0x0409, "$", "United States", "$", 0, -1},    // the session's language
      {905, 0x0409, "X$", "Nowhere", "X$", 0, -1},        // no such locale: the server's texts
      {906, 0x0407, "DM", "Own country", "DM", 1, 7},     // texts of its own
  };
  for (const Case &c : cases) {
    CCurrencyProxy currency;
    currency.SetEntity(model.loader.GetCurrency(c.id, TRUE));
    ASSERT_TRUE(currency.HasEntity()) << c.id;
    EXPECT_EQ(currency.GetValue1(), c.lcid) << c.id;
    EXPECT_STREQ(currency.GetText3(), c.symbol) << c.id;
    EXPECT_STREQ(currency.GetText2(), c.country) << c.id;
    // Text 4 is country, tab and symbol. For 905 no locale is called XYZ, so the lcid falls back
    // to 0x0409, but the server's own texts stay and give "Nowhere", a tab and "X$".
    EXPECT_STREQ(currency.GetText4(), CString(c.country) + "\t" + c.symbol) << c.id;
    ASSERT_NE(currency.GetValue2(), nullptr) << c.id;
    EXPECT_STREQ(currency.GetValue2()->GetCurrency()->GetCurrencySymbol(), c.formatterSymbol) << c.id;
    LONG value = 42;
    EXPECT_EQ(currency.GetValue3(value), c.hasValue) << c.id;
    EXPECT_EQ(value, c.value) << c.id;
    static_cast<CCurrency *>(currency.GetEntity())->FreeFormatter();
  }
}

}  // namespace
}  // namespace entity_test
