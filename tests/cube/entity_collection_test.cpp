/*
 * Checks how entities, the proxies that hold them, their collections and iterators behave together
 * on a model of the sample cube. Entities come from the model's store or loader, go into a
 * collection through a proxy, and are walked by iterators attached to that proxy, not to the
 * collection. Reference counts show who holds an entity at a given moment. An iterator has to
 * survive its proxy being destroyed or given another collection, and several tests depend on
 * entities staying unresolved until something asks for them.
 */
#include "entity_testbed.h"

namespace entity_test {
namespace {

using EntityCollectionTest = EntityTest;
using ByteTable = std::vector<BYTE>;

// Golden request byte code of every entity kind: 105, then the id
// little-endian.
TEST_F(EntityCollectionTest, EveryEntityKindWritesOpcode105AndItsId) {
  // Id 0x3E9 is written low byte first as E9 03 00 00 after the opcode. The invalid id gets no
  // special treatment and comes out as four FF bytes.
  EntityModel model;
  struct Case {
    CZRDSEntity *pEntity;
    ByteTable bytes;
  } cases[] = {
      {model.store.GetDimension(0x0C, FALSE), {105, 0x0C, 0, 0, 0}},
      {model.store.GetCategory(0x000003E9, FALSE), {105, 0xE9, 0x03, 0, 0}},
      {model.store.GetAttribute(0x12345678, FALSE), {105, 0x78, 0x56, 0x34, 0x12}},
      {model.store.GetLevel(0x65, FALSE), {105, 0x65, 0, 0, 0}},
      {model.store.GetMeasure(0x00ABCDEF, FALSE), {105, 0xEF, 0xCD, 0xAB, 0}},
      {model.store.GetCurrency(0x384, FALSE), {105, 0x84, 0x03, 0, 0}},
      {model.store.GetCategory(kInvalidEntityId, FALSE), {105, 0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const Case &c : cases) {
    CZRByteStream stream(20);
    CCategoryProxy holder;  // any interface writes the held entity's code
    holder.SetEntity(c.pEntity);
    EXPECT_EQ(holder.WriteByteCode(stream), 1);
    EXPECT_EQ(Bytes(stream), c.bytes) << c.pEntity->GetId();
  }
  // An attribute reports the same filter kind as a category, while a dimension reports 0.
  EXPECT_EQ(cases[1].pEntity->GetKind(), kFilterKindCategory);
  EXPECT_EQ(cases[2].pEntity->GetKind(), kFilterKindCategory);
  EXPECT_EQ(cases[0].pEntity->GetKind(), 0u);
}

TEST_F(EntityCollectionTest, CategoryCollectionsWriteEachCategoryAndASeparator) {
  EntityModel model;
  struct Case {
    std::vector<DWORD> ids;
    ByteTable bytes;
  } cases[] = {
      {{}, {}},
      {{0x3E9}, {105, 0xE9, 0x03, 0, 0, 112}},
      {{0x3E9, 0x01020304}, {105, 0xE9, 0x03, 0, 0, 112, 105, 0x04, 0x03, 0x02, 0x01, 112}},
  };
  // Each category takes six bytes: 105, four id bytes and the separator 112, which also follows
  // the last one. A proxy without a collection writes nothing and still returns 1.
  for (const Case &c : cases) {
    CCategoryCollectionProxy proxy;
    EXPECT_EQ(proxy.GetKind(), kFilterKindCategory);
    if (!c.ids.empty()) proxy.SetCollection(model.factory.MakeCategoryCollection(c.ids.data(), int(c.ids.size())));
    CZRByteStream stream(20);
    stream.PutByte(stream.Cursor(), 1);  // written at the cursor, after what is there
    EXPECT_EQ(proxy.WriteByteCode(stream), 1);
    ByteTable expected{1};
    expected.insert(expected.end(), c.bytes.begin(), c.bytes.end());
    EXPECT_EQ(Bytes(stream), expected) << c.ids.size();
    // The id 0x01020304 was written above from the id list alone, so the store must not have
    // gained an entity for it.
    EXPECT_EQ(model.store.Lookup(ENTITY_CATEGORY, 0x01020304), nullptr) << "writing resolves nothing";
  }
}

TEST_F(EntityCollectionTest, IteratorsWalkAndLetGoAtTheEnd) {
  EntityModel model;
  CDimensionIterator it;
  model.dimensions.AttachIterator(it);
  std::vector<DWORD> seen;
  for (it.First(); !it.IsDone(); it.Next()) seen.push_back(it.GetId());
  EXPECT_EQ(seen, (std::vector<DWORD>{kYears, kProducts, kRegions, kChannels, kMeasures}));
  // The end is a state without an entity, so GetId is meaningful only while IsDone is false. Prev
  // can still step back from there to the last element.
  EXPECT_FALSE(it.HasEntity()) << "Next from the last element lets the entity go";
  it.Prev();
  EXPECT_EQ(it.GetId(), kMeasures) << "from the end Prev starts at the last";
  it.MoveTo(1);
  EXPECT_EQ(it.GetId(), kProducts);
  // Index 9 is past the five dimensions and counts as the end; stepping back from index 0 ends the
  // walk too.
  it.MoveTo(9);
  EXPECT_TRUE(it.IsDone());
  it.MoveTo(0);
  it.Prev();
  EXPECT_TRUE(it.IsDone());

  CDimensionProxy found;
  model.dimensions.FindByText("Channels", found, 0);
  EXPECT_EQ(found.GetId(), kChannels);
  // The failed search must also clear the proxy, which still holds Channels from the search
  // before.
  model.dimensions.FindByText("channels", found, 0);
  EXPECT_FALSE(found.HasEntity()) << "exact comparison";
}

TEST_F(EntityCollectionTest, AProxyWithoutCollectionEndsAtOnce) {
  CCategoryCollectionProxy empty;
  CCategoryIterator it;
  // Attaching to a proxy that has no collection is allowed: First and Next just report the end,
  // and the element getters return null.
  empty.AttachIterator(it);
  it.First();
  EXPECT_TRUE(it.IsDone());
  it.Next();
  EXPECT_TRUE(it.IsDone());
  EXPECT_EQ(empty.GetCount(), 0);
  EXPECT_EQ(empty.GetAt(0), nullptr);
  EXPECT_EQ(empty.GetLast(), nullptr);
}

TEST_F(EntityCollectionTest, DestroyingAProxyDetachesItsIterators) {
  EntityModel model;
  CCategoryIterator it;
  {
    CCategoryCollectionProxy proxy;
    DWORD ids[] = {1000, 1001, 1002};
    proxy.SetCollection(model.factory.MakeCategoryCollection(ids, 3));
    proxy.AttachIterator(it);
    it.First();
    EXPECT_EQ(it.GetId(), 1000u);
  }
  EXPECT_EQ(it.GetProxy(), nullptr);
  it.Next();
  EXPECT_TRUE(it.IsDone());
  EXPECT_EQ(it.GetId(), 1000u) << "the current entity stays held by the iterator";
}

TEST_F(EntityCollectionTest, AddRefusesAnUnresolvedCategoryUnlessForced) {
  EntityModel model;
  CCategoryProxy unresolved;
  unresolved.SetEntity(model.store.GetCategory(0, FALSE));
  CCategoryCollectionProxy proxy;
  CCategoryProxy empty;
  // Forcing helps only an entity that is present but unresolved; a proxy holding nothing is
  // refused even with TRUE. Refused calls create no collection, and the first accepted one does.
  EXPECT_EQ(proxy.Add(empty, TRUE), 0);
  EXPECT_EQ(proxy.Add(unresolved, FALSE), 0);
  EXPECT_FALSE(proxy.HasCollection());
  EXPECT_EQ(proxy.Add(unresolved, TRUE), 1);
  EXPECT_EQ(proxy.GetCount(), 1);
  CCategoryProxy road;
  road.SetEntity(model.loader.GetCategory(model.CategoryId(kProducts, "Road"), FALSE));
  EXPECT_EQ(proxy.Add(road, FALSE), 1);
  EXPECT_EQ(proxy.GetCount(), 2);
  // One reference belongs to the proxy road and one to the collection. Once both collections have
  // dropped the category, the count checked at the end is back to 1.
  EXPECT_EQ(road.GetEntity()->GetRefCount(), 2);

  CCategoryCollectionProxy copy;
  copy.CopyFrom(proxy);
  EXPECT_EQ(copy.GetCount(), 1) << "the unresolved one is not valid";
  EXPECT_EQ(proxy.Remove(road), 1);
  EXPECT_EQ(proxy.GetCount(), 1);
  EXPECT_EQ(proxy.Remove(unresolved), 0);
  copy.RemoveAll();
  EXPECT_EQ(copy.GetCount(), 0);
  EXPECT_EQ(road.GetEntity()->GetRefCount(), 1);
}

TEST_F(EntityCollectionTest, UnknownCurrenciesAreDroppedFromTheCollection) {
  EntityModel model;
  CDWordArray ids;
  ids.Add(900);
  ids.Add(955);  // no currency of that id
  ids.Add(902);
  CCurrencyCollectionProxy proxy;
  proxy.SetCollection(model.factory.MakeCurrencyCollection(ids));
  CCurrencyIterator it;
  proxy.AttachIterator(it);
  std::vector<CString> codes;
  // Walking resolves the currencies on the way. Id 955 fails and is removed during the walk
  // without the iterator skipping 902, its successor.
  for (it.First(); !it.IsDone(); it.Next()) codes.push_back(it.GetCode());
  ASSERT_EQ(codes.size(), 2u);
  EXPECT_STREQ(codes[0], "USD");
  EXPECT_STREQ(codes[1], "JPY");
  EXPECT_EQ(proxy.GetCount(), 2);
  for (int i = 0; i < proxy.GetCount(); ++i)
    static_cast<CCurrency *>(proxy.GetAt(i))->FreeFormatter();

  CDWordArray failing;
  failing.Add(900);
  failing.Add(901);
  failing.Add(902);
  CCurrencyCollectionProxy second;
  second.SetCollection(model.factory.MakeCurrencyCollection(failing));
  // Only the next call fails, so one of the three valid currencies is lost and ResolveAll returns
  // the 2 that remain.
  zrdsTestFailNext("zrdsGetDefaultCurrency", ZRDS_E_ARGUMENT);
  EXPECT_EQ(second.GetCollection()->ResolveAll(), 2) << "a currency whose details fail is dropped";
  for (int i = 0; i < second.GetCount(); ++i)
    static_cast<CCurrency *>(second.GetAt(i))->FreeFormatter();
}

TEST_F(EntityCollectionTest, ContextInsertionShiftsTheStoredPositions) {
  EntityModel model;
  CCategoryCollectionProxy proxy;
  auto *pContext = new CCategoryContextCollection(&model.loader);
  proxy.SetCollection(pContext);
  // Positions are stored beside the elements and must move with each insertion in front of them.
  // Two successful inserts at 0 turn 0 and 1 into 2 and 3; the refused insert at 1, tried while
  // the collection is empty, must not shift them.
  pContext->GetPositions().Add(0);
  pContext->GetPositions().Add(1);
  CCategory *a = model.store.GetCategory(1000, FALSE);
  CCategory *b = model.store.GetCategory(1001, FALSE);
  EXPECT_EQ(pContext->InsertAt(1, a), 0) << "beyond the end";
  EXPECT_EQ(pContext->InsertAt(0, a), 1);
  EXPECT_EQ(pContext->InsertAt(0, b), 1);
  EXPECT_EQ(pContext->GetIdAt(0), 1001u);
  EXPECT_EQ(pContext->GetIdAt(1), 1000u);
  EXPECT_EQ(pContext->GetPositions()[0], 2u);
  EXPECT_EQ(pContext->GetPositions()[1], 3u);
  EXPECT_EQ(a->GetRefCount(), 1);
}

TEST_F(EntityCollectionTest, LevelProxiesTakeLevelsOnly) {
  EntityModel model;
  CLevelCollectionProxy levels;
  CLevelProxy month;
  month.SetEntity(model.loader.GetLevel(102, FALSE));
  CCategoryProxy category;
  category.SetEntity(model.store.GetCategory(1000, FALSE));
  // The type check comes before the force flag: a category is refused even with TRUE.
  EXPECT_EQ(levels.Add(category, TRUE), 0);
  EXPECT_EQ(levels.Add(month, FALSE), 1);
  CLevelIterator it;
  levels.AttachIterator(it);
  it.First();
  EXPECT_STREQ(it.GetText(0), "Month");
  CDimensionProxy owner;
  it.GetDimension(owner);
  EXPECT_EQ(owner.GetId(), kYears);
}

TEST_F(EntityCollectionTest, CopyingFromAProxyThatSharesTheCollectionKeepsIt) {
  EntityModel model;
  DWORD ids[] = {1000, 1001};
  CCategoryCollectionProxy original;
  original.SetCollection(model.factory.MakeCategoryCollection(ids, 2));
  CCategoryCollectionProxy shared;
  // Assign shares the collection instead of copying it, so source and target of the CopyFrom are
  // the same object. Emptying the target before reading the source would leave both with 0
  // elements.
  shared.Assign(original);
  shared.CopyFrom(original);
  EXPECT_EQ(original.GetCount(), 2);
  EXPECT_EQ(shared.GetCount(), 2);
  EXPECT_EQ(shared.GetCollection(), original.GetCollection());
}

TEST_F(EntityCollectionTest, IteratorsFollowTheProxyToItsNextCollection) {
  EntityModel model;
  DWORD first[] = {1000, 1001, 1002};
  DWORD second[] = {2000, 2001};
  CCategoryCollectionProxy proxy;
  proxy.SetCollection(model.factory.MakeCategoryCollection(first, 3));
  CCategoryIterator it;
  proxy.AttachIterator(it);
  // Index 2 is valid in the first collection but past the end of the second, which has two
  // elements. First has to start again on the new collection, giving 2000 and 2001.
  it.MoveTo(2);
  // The first collection is deleted here: the iterator must not walk it.
  proxy.SetCollection(model.factory.MakeCategoryCollection(second, 2));
  std::vector<DWORD> seen;
  for (it.First(); !it.IsDone(); it.Next()) seen.push_back(it.GetId());
  EXPECT_EQ(seen, (std::vector<DWORD>{2000, 2001}));
  proxy.SetCollection(nullptr);
  it.First();
  EXPECT_TRUE(it.IsDone());
}

TEST_F(EntityCollectionTest, ACollectionTakesItsOwnIdsAgain) {
  EntityModel model;
  DWORD ids[] = {1000, 1001, 1002};
  CCategoryCollectionProxy proxy;
  proxy.SetCollection(model.factory.MakeCategoryCollection(ids, 3));
  CCategoryCollection *pCollection = proxy.GetCollection();
  CCategory *pResolved = static_cast<CCategory *>(pCollection->ResolveAt(1));
  ASSERT_NE(pResolved, nullptr);
  EXPECT_EQ(pResolved->GetRefCount(), 1);
  // The collection is handed its own id list, so the ids must survive the reset that drops the
  // resolved entities.
  pCollection->SetIds(pCollection->GetIds());
  ASSERT_EQ(pCollection->GetCount(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(pCollection->GetIdAt(i), ids[i]) << i;
  EXPECT_EQ(pCollection->GetAt(1, FALSE), nullptr) << "every index unresolved again";
  // The collection has given up its reference, yet the entity can still be asked for its count:
  // reaching 0 does not delete it at once.
  EXPECT_EQ(pResolved->GetRefCount(), 0);
}

}  // namespace
}  // namespace entity_test
