// Category relations, the member query, server query runs and query results
// through the entity model on the sample cube; expected sets come from SQL
// over the cube file itself.
#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <set>

#include "CategoryFilter.h"
#include "ServerQuery.h"
#include "entity_testbed.h"
#include "zrdsquery.h"

using namespace entity_test;

namespace {

// Drives an entity model over the sample cube, or over a changed copy of it, and compares the ids
// it returns with ids read directly from the cube's tables or written out here. Caching is checked
// through the client library's call counters: a test resets them or notes a count, repeats the
// request and expects no further call. Failures are armed just before the call that should meet
// them, and the proxies and cached bits are then checked for traces. A changed cube is made before
// the model that opens it by name.
constexpr DWORD kAllProducts = 1035, kBikes = 1036, kParts = 1037, kRoad = 1039, kMountain = 1040, kCity = 1041,
                kRB100 = 1048, kBrands = 1075, kNorvik = 1076, kMeasuresRoot = 1097, kRevenue = 1098;
constexpr DWORD kLevelProduct = 112, kLevelType = 111;

// The first column of every row of a query over a cube file.
std::vector<DWORD> Sql(const std::string &query, const std::filesystem::path &cube = ProgramDir() / "data/cubes/sales.mdc") {
  // The cube is read through sqlite3 directly, so these lookups leave the zrds call counters
  // alone. The checks are EXPECT because ASSERT needs a function returning void. When the
  // statement does not prepare, s stays null, the loop is skipped and the result is empty, with
  // the test already marked failed.
  sqlite3 *db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(cube.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt *s = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, query.c_str(), -1, &s, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  std::vector<DWORD> out;
  while (s && sqlite3_step(s) == SQLITE_ROW) out.push_back(DWORD(sqlite3_column_int64(s, 0)));
  sqlite3_finalize(s);
  sqlite3_close(db);
  return out;
}

// A rollup of 1 selects the rollup links and 0 the alternate ones. The order by seq is what lets a
// test compare children position by position.
std::string Children(DWORD id, int rollup) {
  return "SELECT child FROM relations WHERE parent = " + std::to_string(id) + " AND rollup = " + std::to_string(rollup) +
         " ORDER BY seq";
}

// There is no ORDER BY, so a result with several parents has no dependable order and has to be
// compared as a set.
std::string Parents(DWORD id, int rollup) {
  return "SELECT parent FROM relations WHERE child = " + std::to_string(id) + " AND rollup = " + std::to_string(rollup);
}

// Every descendant by rollup links.
std::string Descendants(DWORD id) {
  // UNION, unlike UNION ALL, drops rows already found. A category reached by two paths is
  // therefore listed once, and the recursion ends even if the links form a loop. The starting id
  // is not in the result unless a link leads back to it.
  return "WITH RECURSIVE d(id) AS (SELECT child FROM relations WHERE parent = " + std::to_string(id) +
         " AND rollup = 1 UNION SELECT r.child FROM relations r JOIN d ON r.parent = d.id AND r.rollup = 1) "
         "SELECT id FROM d";
}

// A null collection gives an empty vector, so a comparison of ids alone cannot tell "no
// collection" from "an empty one"; tests that care check the pointer as well.
std::vector<DWORD> Ids(const CEntityCollectionBase *pCollection) {
  std::vector<DWORD> out;
  for (int i = 0; pCollection && i < pCollection->GetCount(); ++i) out.push_back(pCollection->GetIdAt(i));
  return out;
}
std::vector<DWORD> Ids(const CCategoryCollectionProxy &proxy) { return Ids(proxy.GetCollection()); }

// Order and repeats are both lost here. Where a repeat would be an error, the sizes have to be
// compared too.
std::set<DWORD> AsSet(const std::vector<DWORD> &ids) { return {ids.begin(), ids.end()}; }

// A collection the caller owns, released at the end of the scope.
struct Held {
  // The reference added here is the one the destructor releases. Null passes through both, so a
  // method that answers null for "none" can be held without a check.
  explicit Held(CEntityCollectionBase *p) : pCollection(p) {
    if (p) p->AddRef();
  }
  ~Held() {
    if (pCollection) pCollection->Release();
  }
  CEntityCollectionBase *pCollection;
};

class CategoryQueryModel : public EntityTest {};

// Each relation is asked twice and then tested for presence, which covers the fetch, the cached
// list and the flag derived from that list.
TEST_F(CategoryQueryModel, RelationListsMatchTheCubeAndAreFetchedOnce) {
  EntityModel model;
  struct Case {
    DWORD id;
    LONG kind;
    bool ordered;
    std::string sql;
  };
  // Children are compared in seq order, parents as sets because Parents() gives no order. The
  // root's rollup parents are empty, so the table also requires that an empty list counts as
  // cached and is not fetched again.
  const Case cases[] = {
      {kAllProducts, CCategory::KIND_CHILDREN, true, Children(kAllProducts, 1)},
      {kAllProducts, CCategory::KIND_ALTERNATE_CHILDREN, true, Children(kAllProducts, 0)},
      {kNorvik, CCategory::KIND_ALTERNATE_CHILDREN, true, Children(kNorvik, 0)},
      {kNorvik, CCategory::KIND_CHILDREN, true, Children(kNorvik, 1)},
      {kRB100, CCategory::KIND_PARENTS, false, Parents(kRB100, 1)},
      {kRB100, CCategory::KIND_ALTERNATE_PARENTS, false, Parents(kRB100, 0)},
      {kAllProducts, CCategory::KIND_PARENTS, false, Parents(kAllProducts, 1)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " kind " + std::to_string(c.kind));
    CCategory *pCategory = model.loader.GetCategory(c.id, FALSE);
    std::vector<DWORD> expected = Sql(c.sql);
    CCategoryCollectionProxy first, again;
    ASSERT_EQ(pCategory->GetRelatedIds(c.kind, first), 0);
    // The count is noted after the first fetch, so whatever that fetch cost does not matter; the
    // second request must add nothing to it.
    DWORD queries = Calls("zrdsQueryEx");
    ASSERT_EQ(pCategory->GetRelatedIds(c.kind, again), 0);
    EXPECT_EQ(Calls("zrdsQueryEx"), queries) << "a cached list is asked again";
    for (const CCategoryCollectionProxy *p : {&first, &again}) {
      if (c.ordered)
        EXPECT_EQ(Ids(*p), expected);
      else
        EXPECT_EQ(AsSet(Ids(*p)), AsSet(expected));
    }
    // The list answers the relation too: no count call follows.
    DWORD counts = Calls("zrdsGetChildren") + Calls("zrdsGetParents");
    // The presence method has to match the kind just fetched. Another one would ask about a
    // relation not yet loaded, and the count check below would fail.
    BOOL present = c.kind == CCategory::KIND_CHILDREN            ? pCategory->HasChildren()
                   : c.kind == CCategory::KIND_ALTERNATE_CHILDREN ? pCategory->HasNonRollupChildren()
                   : c.kind == CCategory::KIND_PARENTS            ? pCategory->HasParents()
                                                                  : pCategory->HasNonRollupParents();
    EXPECT_EQ(present, !expected.empty());
    EXPECT_EQ(Calls("zrdsGetChildren") + Calls("zrdsGetParents"), counts);
  }
  CCategoryCollectionProxy proxy;
  EXPECT_EQ(model.loader.GetCategory(kBikes, FALSE)->GetRelatedIds(4, proxy), CCategory::kUnknownKind);
}

TEST_F(CategoryQueryModel, AllRelatedIdsJoinBothFlagsRollupFirst) {
  // The joined list is the rollup list followed by the alternate one. For kRB100 that gives kRoad,
  // its rollup parent, and then kNorvik, its alternate parent, so the comparison is made on
  // vectors and not on sets.
  EntityModel model;
  CCategoryCollectionProxy all;
  ASSERT_EQ(model.loader.GetCategory(kAllProducts, FALSE)->GetAllRelatedIds(CCategory::KIND_CHILDREN, all), 0);
  std::vector<DWORD> expected = Sql(Children(kAllProducts, 1));
  for (DWORD id : Sql(Children(kAllProducts, 0))) expected.push_back(id);
  EXPECT_EQ(Ids(all), expected);
  CCategoryCollectionProxy parents;
  ASSERT_EQ(model.loader.GetCategory(kRB100, FALSE)->GetAllRelatedIds(CCategory::KIND_PARENTS, parents), 0);
  EXPECT_EQ(Ids(parents), (std::vector<DWORD>{kRoad, kNorvik}));
  EXPECT_EQ(model.loader.GetCategory(kRB100, FALSE)->GetAllRelatedIds(3, parents), CCategory::kUnknownKind);
}

TEST_F(CategoryQueryModel, AFailedCountIsNoAnswerAndIsAskedAgain) {
  EntityModel model;
  CCategory *pBikes = model.loader.GetCategory(kBikes, FALSE);
  // The armed failure hits one call. The first HasChildren answers FALSE but leaves the known bit
  // clear, the second asks again and gets TRUE, and the third is answered from the flag: one
  // failed call plus one good call makes the 2 expected below.
  zrdsTestFailNext("zrdsGetChildren", ZRDS_E_NOT_SUPPORTED);
  EXPECT_FALSE(pBikes->HasChildren());
  EXPECT_FALSE(pBikes->GetRelationFlags() & CCategory::REL_CHILDREN_KNOWN);
  EXPECT_TRUE(pBikes->HasChildren());
  EXPECT_TRUE(pBikes->HasChildren());
  EXPECT_EQ(Calls("zrdsGetChildren"), 2u);
}

TEST_F(CategoryQueryModel, SiblingsHoldNoZeroNoInvalidIdAndNoRepeat) {
  // Road also rolls up into Parts: its siblings are both parents' children,
  // Road itself once.
  CubeVariant variant("INSERT INTO relations VALUES (1037, 1039, 1, 99);");
  EntityModel model("variant");
  CCategory *pRoad = model.loader.GetCategory(kRoad, FALSE);
  Held siblings(pRoad->GetSiblings());
  // The expected list is merged as the method should do it: the children of Bikes, then those
  // children of Parts not already present. Road is a child of both in the variant and so must
  // appear once.
  std::vector<DWORD> expected = Sql(Children(kBikes, 1));
  for (DWORD id : Sql(Children(kParts, 1)))
    if (std::find(expected.begin(), expected.end(), id) == expected.end()) expected.push_back(id);
  std::vector<DWORD> got = Ids(siblings.pCollection);
  EXPECT_EQ(AsSet(got), AsSet(expected));
  // Comparing sets would hide a repeated sibling; equal sizes of set and vector rule it out.
  EXPECT_EQ(AsSet(got).size(), got.size());
  EXPECT_EQ(got.front(), Sql(Children(kBikes, 1)).front()) << "first parent's children first";
  for (DWORD id : got) EXPECT_TRUE(id != 0 && id != kInvalidEntityId);

  // The expected list is just Road's rollup children, with RB-100 itself among them. Its alternate
  // parent kNorvik contributes nothing.
  Held all(model.loader.GetCategory(kRB100, FALSE)->GetAllSiblings());
  EXPECT_EQ(Ids(all.pCollection), Sql(Children(kRoad, 1)));
  EXPECT_EQ(model.loader.GetCategory(kAllProducts, FALSE)->GetSiblings(), nullptr) << "the root has none";
}

TEST_F(CategoryQueryModel, DescendantsNeverListTheCategoryItself) {
  EntityModel model;
  // The two numbers select how far down and in what way. Here 0 with 1 gives the whole subtree, 1
  // with 0 the children, and 2 with 2 just the categories two steps down: Bikes, Road, RB-100 ends
  // at level 112.
  CCategory *pBikes = model.loader.GetCategory(kBikes, FALSE);
  Held all(pBikes->GetDescendants(0, 1));
  EXPECT_EQ(AsSet(Ids(all.pCollection)), AsSet(Sql(Descendants(kBikes))));
  // Depths 0 to 1: the category itself is taken out, its children remain.
  Held near(pBikes->GetDescendants(1, 0));
  EXPECT_EQ(Ids(near.pCollection), Sql(Children(kBikes, 1)));
  Held products(pBikes->GetDescendants(2, 2));
  EXPECT_EQ(AsSet(Ids(products.pCollection)),
            AsSet(Sql("SELECT id FROM categories WHERE level = 112 AND id IN (" + Descendants(kBikes) + ")")));
  // A leaf has none.
  EXPECT_EQ(model.loader.GetCategory(kRB100, FALSE)->GetDescendants(0, 1), nullptr);
}

TEST_F(CategoryQueryModel, DescendantsBetweenCarryTheirAncestorAtTheOthersLevel) {
  EntityModel model;
  // The two proxies are parallel lists: entry i of types is the ancestor of entry i of products.
  // Road is passed for its level and does not narrow the result, since every category of level 112
  // is expected and not merely Road's own products.
  CCategoryCollectionProxy products, types;
  CCategory *pAll = model.loader.GetCategory(kAllProducts, FALSE);
  ASSERT_EQ(pAll->GetDescendantsBetween(products, types, model.loader.GetLevel(kLevelProduct, FALSE),
                                        model.loader.GetCategory(kRoad, FALSE)),
            0);
  std::vector<DWORD> got = Ids(products), ancestors = Ids(types);
  EXPECT_EQ(AsSet(got), AsSet(Sql("SELECT id FROM categories WHERE level = 112")));
  // This has to be an ASSERT, because the loop below indexes both vectors with one counter.
  ASSERT_EQ(got.size(), ancestors.size());
  for (size_t i = 0; i < got.size(); ++i)
    EXPECT_EQ(ancestors[i], Sql(Parents(got[i], 1)).front()) << got[i];
}

TEST_F(CategoryQueryModel, IsRelatedAsksOnlyWithinOneDimension) {
  EntityModel model;
  CCategory *pBikes = model.loader.GetCategory(kBikes, FALSE);
  struct Case {
    DWORD id, other;
    BOOL strict, expected;
  };
  // The relation runs upwards from id to other, so kBikes under kAllProducts holds and the reverse
  // does not. A category counts as related to itself, even with strict set.
  const Case cases[] = {
      {kRB100, kBikes, 1, 1}, {kRB100, kBikes, 0, 1}, {kBikes, kBikes, 1, 1},
      {kBikes, kAllProducts, 1, 1}, {kParts, kBikes, 0, 0}, {kAllProducts, kBikes, 1, 0},
  };
  for (const Case &c : cases)
    EXPECT_EQ(model.loader.GetCategory(c.id, FALSE)->IsRelated(model.loader.GetCategory(c.other, FALSE), c.strict),
              c.expected)
        << c.id << " under " << c.other;
  // The reset drops the queries made by the cases above. Just zrdsQueryEx is checked afterwards,
  // so loading the Revenue category does not disturb the result.
  zrdsTestReset();
  EXPECT_FALSE(pBikes->IsRelated(model.loader.GetCategory(kRevenue, FALSE), 1));
  EXPECT_EQ(Calls("zrdsQueryEx"), 0u) << "another dimension needs no query";
}

TEST_F(CategoryQueryModel, FirstMeasureIsFoundDepthFirstWithinTheMeasures) {
  // A measures root that is no measure itself, and an empty group under it.
  CubeVariant variant(
      "UPDATE categories SET status = 0 WHERE id = 1097;"
      "INSERT INTO categories (id, dimension, level, status) VALUES (1200, 14, 140, 0);"
      "INSERT INTO texts VALUES (1200, 0, 'Empty group');"
      "INSERT INTO relations VALUES (1097, 1200, 1, 0);");
  EntityModel model("variant");
  // The starting value 99 is no expected answer, so a call that leaves the id unwritten is
  // noticed. The second call must likewise replace kRevenue with 0. The codes keep two failures
  // apart: kNoMeasure for a branch of the measures without any, kUnknownKind for a category of
  // another dimension.
  DWORD id = 99;
  EXPECT_EQ(model.loader.GetCategory(kMeasuresRoot, FALSE)->GetFirstMeasureId(id), 0);
  EXPECT_EQ(id, kRevenue);
  EXPECT_EQ(model.loader.GetCategory(1200, FALSE)->GetFirstMeasureId(id), CCategory::kNoMeasure);
  EXPECT_EQ(id, 0u);
  EXPECT_EQ(model.loader.GetCategory(kBikes, FALSE)->GetFirstMeasureId(id), CCategory::kUnknownKind);
  EXPECT_EQ(id, 0u);
}

TEST_F(CategoryQueryModel, AncestorsRunToTheRootAndStopOnALoop) {
  {
    // The path runs from the nearest ancestor to the root and leaves out the category itself. The
    // inner block ends this model before the looped cube is made and opened.
    EntityModel model;
    Held path(model.loader.GetCategory(kRB100, FALSE)->GetAncestors());
    EXPECT_EQ(Ids(path.pCollection), (std::vector<DWORD>{kRoad, kBikes, kAllProducts}));
    Held brand(model.loader.GetCategory(kNorvik, FALSE)->GetAncestors());
    EXPECT_EQ(Ids(brand.pCollection), (std::vector<DWORD>{kBrands, kAllProducts})) << "non-rollup when no rollup";
  }
  // The root rolls up into one of its children: the walk goes round.
  CubeVariant variant("INSERT INTO relations VALUES (1036, 1035, 1, 0);");
  EntityModel model("variant");
  Held path(model.loader.GetCategory(kRoad, FALSE)->GetAncestors());
  ASSERT_NE(path.pCollection, nullptr);
  // From Road the walk goes Bikes, All Products, Bikes and so on without meeting a root. It is cut
  // off once it holds as many entries as the cube has categories, so the result contains repeats
  // and its length equals categoryCount.
  EXPECT_EQ(DWORD(path.pCollection->GetCount()), model.Session().GetOpenRecord().header.categoryCount);
}

TEST_F(CategoryQueryModel, LevelsByLabelMustBeUnique) {
  // The rename gives level 111 the name that level 110 is found under, and both get the label
  // Tier. By name (kind 0) the first match, 110, is returned; by label (kind 2) the ambiguous Tier
  // gives null, while Item, held by level 112 alone, is found.
  CubeVariant variant(
      "UPDATE texts SET text = 'Line' WHERE object = 111 AND kind = 0;"
      "INSERT INTO texts VALUES (110, 2, 'Tier'), (111, 2, 'Tier'), (112, 2, 'Item');");
  EntityModel model("variant");
  CDimension *pProducts = model.loader.GetDimension(kProducts, TRUE);
  CLevel *pFirst = model.loader.FindLevelByName(pProducts, "Line", 0);
  ASSERT_NE(pFirst, nullptr);
  EXPECT_EQ(pFirst->GetId(), 110u);
  EXPECT_EQ(model.loader.FindLevelByName(pProducts, "Tier", 2), nullptr);
  CLevel *pItem = model.loader.FindLevelByName(pProducts, "Item", 2);
  ASSERT_NE(pItem, nullptr);
  EXPECT_EQ(pItem->GetId(), kLevelProduct);
  EXPECT_EQ(model.loader.FindLevelByName(model.loader.GetDimension(kRegions, TRUE), "Item", 2), nullptr);
}

TEST_F(CategoryQueryModel, ChildAndParentLevelsOfACategory) {
  EntityModel model;
  CCategory *pBikes = model.loader.GetCategory(kBikes, FALSE);
  CDWordArray expected;
  WORD count = 0;
  // The index applies to the pointer, so pCollection[0] is the collection itself and not its first
  // member. The temporary Held lives to the end of the full expression and keeps the collection
  // alive during the call.
  ASSERT_EQ(model.Session().GetChildLevels(Held(model.factory.MakeCategoryCollection(pBikes)).pCollection[0], expected,
                                           count),
            0);
  Held levels(pBikes->GetChildLevels());
  // With no child levels the method answers null and not an empty collection; Ids() turns that
  // null into an empty vector, so the next comparison holds in either case.
  ASSERT_EQ(levels.pCollection != nullptr, count > 0);
  EXPECT_EQ(Ids(levels.pCollection), std::vector<DWORD>(expected.GetData(), expected.GetData() + count));
}

TEST_F(CategoryQueryModel, ContextListEndsWithTheMeasuresRoot) {
  EntityModel model;
  CContextList context;
  context.Build(&model.dimensions, &model.loader);
  std::vector<DWORD> roots = Sql("SELECT root FROM dimensions ORDER BY seq");
  EXPECT_EQ(Ids(context), roots);
  ASSERT_EQ(context.GetMeasurePositions().GetSize(), 1);
  // With n roots the measures root sits at position n - 1. Inserting Revenue at 0 moves it to n
  // and records 0 for the new measure, which gives the two positions checked below.
  EXPECT_EQ(context.GetMeasurePositions()[0], DWORD(roots.size() - 1));
  // A measure inserted in front shifts the recorded position.
  ASSERT_TRUE(context.AddCategory(0, model.loader.GetCategory(kRevenue, TRUE)));
  ASSERT_EQ(context.GetMeasurePositions().GetSize(), 2);
  EXPECT_EQ(context.GetMeasurePositions()[0], 0u);
  EXPECT_EQ(context.GetMeasurePositions()[1], DWORD(roots.size()));
  // Both refusals use the same category: AddCategory rejects a position past the end of the list,
  // and AddMeasureCategory rejects a category that is no measure.
  EXPECT_FALSE(context.AddCategory(99, model.loader.GetCategory(kBikes, TRUE)));
  EXPECT_FALSE(context.AddMeasureCategory(0, model.loader.GetCategory(kBikes, TRUE)));
}

TEST_F(CategoryQueryModel, TheCategoryInterfaceForwardsItsRelationSlots) {
  EntityModel model;
  CCategoryProxy road, bikes, none;
  road.SetEntity(model.loader.GetCategory(kRoad, FALSE));
  bikes.SetEntity(model.loader.GetCategory(kBikes, FALSE));
  CLevel *pProduct = model.loader.GetLevel(kLevelProduct, FALSE);
  using Slot = std::function<LONG(CCategoryInterface &, CCategoryCollectionProxy &)>;
  struct Case {
    const char *what;
    Slot slot;
    std::vector<DWORD> expected;  // of Road
  };
  const std::vector<DWORD> products = Sql(Children(kRoad, 1));
  // Slots that look alike differ in what they include. Siblings and GetRelatedKind11 contain Road
  // itself; GetAncestors leaves Road out but goes up to the root, which GetRelatedKind11 does not
  // list. GetDescendantsAtLevel returns Road with its products, GetDescendantsToLevel the products
  // alone.
  const Case cases[] = {
      {"children", [](CCategoryInterface &c, CCategoryCollectionProxy &p) { return c.GetChildren(p); }, products},
      {"all children", [](CCategoryInterface &c, CCategoryCollectionProxy &p) { return c.GetAllChildren(p); }, products},
      {"parents", [](CCategoryInterface &c, CCategoryCollectionProxy &p) { return c.GetParents(p); }, {kBikes}},
      {"non-rollup parents", [](CCategoryInterface &c, CCategoryCollectionProxy &p) { return c.GetNonRollupParents(p); },
       {}},
      {"all parents", [](CCategoryInterface &c, CCategoryCollectionProxy &p) { return c.GetAllParents(p); }, {kBikes}},
      {"siblings", [](CCategoryInterface &c, CCategoryCollectionProxy &p) { return c.GetSiblings(p); },
       {kRoad, kMountain, kCity}},
      {"ancestors", [](CCategoryInterface &c, CCategoryCollectionProxy &p) { return c.GetAncestors(p); },
       {kBikes, kAllProducts}},
      {"ancestry", [](CCategoryInterface &c, CCategoryCollectionProxy &p) { return c.GetRelatedKind11(p); },
       {kRoad, kBikes}},
      {"everything under", [](CCategoryInterface &c, CCategoryCollectionProxy &p) { return c.GetRelatedKind17(p); },
       products},
      {"descendants to a level",
       [&](CCategoryInterface &c, CCategoryCollectionProxy &p) { return c.GetDescendantsToLevel(p, pProduct); },
       products},
      {"subtree to a level",
       [&](CCategoryInterface &c, CCategoryCollectionProxy &p) { return c.GetDescendantsAtLevel(p, pProduct); },
       [&] {
         std::vector<DWORD> v{kRoad};
         v.insert(v.end(), products.begin(), products.end());
         return v;
       }()},
      {"parents at its own level", [](CCategoryInterface &c, CCategoryCollectionProxy &p) { return c.GetRelatedKind14(p); },
       {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    CCategoryCollectionProxy proxy;
    ASSERT_EQ(c.slot(road, proxy), 0);
    if (c.expected.empty())
      EXPECT_EQ(proxy.GetCount(), 0);
    else
      EXPECT_EQ(AsSet(Ids(proxy)), AsSet(c.expected));
    // Without an entity: 0, and the proxy as it was.
    CCategoryCollectionProxy untouched;
    // The proxy is filled with Parts first, so a slot that cleared or replaced it would show. The
    // return of 0 is the same as on success, so a caller cannot learn from it that the entity was
    // missing.
    untouched.SetCollection(model.factory.MakeCategoryCollection(model.loader.GetCategory(kParts, FALSE)));
    EXPECT_EQ(c.slot(none, untouched), 0);
    EXPECT_EQ(Ids(untouched), std::vector<DWORD>{kParts});
  }
  EXPECT_TRUE(road.IsRelated(bikes, 1));
  EXPECT_FALSE(bikes.IsRelated(road, 1));
  EXPECT_FALSE(none.IsRelated(bikes, 1));
  CCategoryCollectionProxy path;
  ASSERT_EQ(road.GetDescendants(2, path, 1), 0);
  EXPECT_EQ(AsSet(Ids(path)), AsSet(products));
}

// ---- the member query ---------------------------------------------------------------------

TEST_F(CategoryQueryModel, MemberQueryBringsASubtreeInOneCall) {
  EntityModel model;
  CCategory *pAll = model.loader.GetCategory(kAllProducts, FALSE);
  CCategoryCollectionProxy members;
  // A depth of 3 reaches from All Products over Bikes and Road down to RB-100. The result begins
  // with the category asked, and the size check below shows that no member is listed twice.
  ASSERT_EQ(pAll->LoadMembers(members, 3, 1), 0);
  EXPECT_EQ(Calls("zrdsQueryEx"), 1u);
  std::vector<DWORD> ids = Ids(members);
  ASSERT_FALSE(ids.empty());
  EXPECT_EQ(ids.front(), kAllProducts);
  std::vector<DWORD> expected = Sql(Descendants(kAllProducts));
  expected.push_back(kAllProducts);
  EXPECT_EQ(AsSet(ids), AsSet(expected));
  EXPECT_EQ(ids.size(), expected.size());

  // From here on every answer has to come from what the one query stored: texts, relation flags
  // and child lists. The expected values are read through sqlite3 and so add nothing to the counts
  // tested at the end.
  zrdsTestReset();
  for (DWORD id : ids) {
    SCOPED_TRACE(id);
    CCategory *pMember = model.loader.GetCategory(id, FALSE);
    ASSERT_TRUE(pMember->GetText(0));
    // The results for kinds 1 and 2 are not checked, since a member may lack these texts; the
    // calls are made to show that even a missing text is not asked for again.
    pMember->GetText(1);
    pMember->GetText(2);
    std::vector<DWORD> children = Sql(Children(id, 1));
    EXPECT_EQ(pMember->HasChildren(), !children.empty());
    EXPECT_EQ(pMember->HasNonRollupChildren(), !Sql(Children(id, 0)).empty());
    EXPECT_EQ(pMember->HasParents(), !Sql(Parents(id, 1)).empty());
    EXPECT_EQ(pMember->HasNonRollupParents(), !Sql(Parents(id, 0)).empty());
    if (children.empty()) continue;
    CCategoryCollectionProxy list;
    ASSERT_EQ(pMember->GetRelatedIds(CCategory::KIND_CHILDREN, list), 0);
    EXPECT_EQ(Ids(list), children);
  }
  for (const char *call : {"zrdsQueryEx", "zrdsGetText", "zrdsGetTextLength", "zrdsGetCategory", "zrdsGetChildren",
                           "zrdsGetParents"})
    EXPECT_EQ(Calls(call), 0u) << call;
}

TEST_F(CategoryQueryModel, MemberQueryEdges) {
  EntityModel model;
  // Alone in its result: an empty list, cached.
  CCategory *pRoad = model.loader.GetCategory(kRoad, FALSE);
  CCategoryCollectionProxy alone;
  // Child lists are built from the members in the result. At depth 0 Road's products are not among
  // them, so its known bit is set while GetIdList gives null.
  ASSERT_EQ(pRoad->LoadMembers(alone, 0, 1), 0);
  EXPECT_EQ(Ids(alone), std::vector<DWORD>{kRoad});
  EXPECT_TRUE(pRoad->GetListsCached() & CCategory::REL_CHILDREN_KNOWN);
  EXPECT_EQ(pRoad->GetIdList(CCategory::KIND_CHILDREN), nullptr);

  // A list cached before stays as it was.
  CCategory *pBikes = model.loader.GetCategory(kBikes, FALSE);
  CCategoryCollectionProxy before;
  ASSERT_EQ(pBikes->GetRelatedIds(CCategory::KIND_CHILDREN, before), 0);
  // The address is compared, not the contents: a list rebuilt with the same ids would pass a
  // comparison of values but leave earlier pointers stale.
  const DWORD *pList = pBikes->GetIdList(CCategory::KIND_CHILDREN);
  CCategoryCollectionProxy subtree;
  ASSERT_EQ(pBikes->LoadMembers(subtree, 2, 1), 0);
  EXPECT_EQ(pBikes->GetIdList(CCategory::KIND_CHILDREN), pList);

  // Along the non-rollup flag the lists are the non-rollup children.
  CCategory *pNorvik = model.loader.GetCategory(kNorvik, FALSE);
  CCategoryCollectionProxy brand;
  ASSERT_EQ(pNorvik->LoadMembers(brand, 1, 0), 0);
  zrdsTestReset();
  CCategoryCollectionProxy products;
  ASSERT_EQ(pNorvik->GetRelatedIds(CCategory::KIND_ALTERNATE_CHILDREN, products), 0);
  EXPECT_EQ(Ids(products), Sql(Children(kNorvik, 0)));
  EXPECT_EQ(Calls("zrdsQueryEx"), 0u);
  // Loading along the alternate links must not mark the rollup children as known, or a later
  // request for them would be answered without a query.
  EXPECT_FALSE(pNorvik->GetListsCached() & CCategory::REL_CHILDREN_KNOWN);
}

// ---- failures -------------------------------------------------------------------------------

TEST_F(CategoryQueryModel, AFailedQueryStoresNothing) {
  EntityModel model;
  CCategory *pBikes = model.loader.GetCategory(kBikes, FALSE);
  CCategoryCollectionProxy proxy;
  proxy.SetCollection(model.factory.MakeCategoryCollection(pBikes));
  // The failure is armed again before the second call because it is used up by the first. Both
  // methods must leave the proxy and the cached bits alone, so that a later request asks the
  // server again; they differ in the code they return.
  zrdsTestFailNext("zrdsQueryEx", ZRDS_E_NOT_SUPPORTED);
  EXPECT_EQ(pBikes->GetRelatedIds(CCategory::KIND_CHILDREN, proxy), kQueryFailed);
  EXPECT_EQ(Ids(proxy), std::vector<DWORD>{kBikes}) << "the proxy is left as it was";
  EXPECT_FALSE(pBikes->GetListsCached());
  zrdsTestFailNext("zrdsQueryEx", ZRDS_E_NOT_SUPPORTED);
  EXPECT_EQ(pBikes->LoadMembers(proxy, 2, 1), 6);
  EXPECT_EQ(Ids(proxy), std::vector<DWORD>{kBikes});
  EXPECT_FALSE(pBikes->GetListsCached());
}

TEST_F(CategoryQueryModel, ARaisingErrorHandlerLeavesTheHeapsAsTheyWere) {
  EntityModel model;
  CCategory *pBikes = model.loader.GetCategory(kBikes, FALSE);
  CPrivateHeap mine;
  CCurrentHeapScope scope(&mine);
  CCategoryCollectionProxy proxy;
  for (int run = 0; run < 2; ++run) {
    // This code makes the failure surface as a thrown CString, where ZRDS_E_NOT_SUPPORTED in the
    // test above comes back as a return value. The heap current before the call must be current
    // again after the exception, on both paths.
    zrdsTestFailNext("zrdsQueryEx", 83);
    EXPECT_THROW(run ? pBikes->LoadMembers(proxy, 1, 1) : pBikes->GetRelatedIds(CCategory::KIND_CHILDREN, proxy),
                 CString);
    EXPECT_EQ(CPrivateHeap::GetCurrent(), &mine);
  }
  mine.Destroy();
}

TEST_F(CategoryQueryModel, MalformedResultBlocksFailWithNothingStored) {
  EntityModel model;
  DWORD ids[2] = {kBikes, kParts};
  BYTE flags[2] = {1, 1};
  const char name[] = "Renamed";
  // One record past the most two categories of one kind may have, and no end:
  // the check reads that far, and no further.
  ZRDS_TEXT_VAL endless[3] = {{kBikes, 0, 7, name}, {kParts, 0, 7, name}, {kParts, 0, 7, name}};
  // A length of 7 with no bytes is an error; a length of 0 with no bytes, as in the well-formed
  // block further down, is accepted as no text.
  ZRDS_TEXT_VAL noText[2] = {{kBikes, 0, 7, nullptr}, {0, 0, 0, nullptr}};
  void *nullArray[1] = {nullptr};
  void *flagArray[1] = {flags};
  struct Case {
    const char *what;
    ZRDS_QUERY_RESULT block;
    DWORD code;
  };
  // The code says which parts a block must have, and each case breaks one of them. In the text
  // cases the ids and flags are valid, so the checks below also show that flags are not kept when
  // the fault comes later in the block.
  const Case cases[] = {
      {"no id array", {2, 0, nullptr, nullptr, 0, nullptr}, 0},
      {"no array table", {2, 0, ids, nullptr, 0, nullptr}, ZRDS_QR_HAS_CHILDREN},
      {"a null array", {2, 0, ids, nullArray, 0, nullptr}, ZRDS_QR_HAS_CHILDREN},
      {"texts without end", {2, 0, ids, flagArray, 0, endless}, ZRDS_QR_HAS_CHILDREN | ZRDS_QR_TEXT0},
      {"no text list", {2, 0, ids, flagArray, 0, nullptr}, ZRDS_QR_HAS_CHILDREN | ZRDS_QR_TEXT0},
      {"a text without bytes", {2, 0, ids, flagArray, 0, noText}, ZRDS_QR_HAS_CHILDREN | ZRDS_QR_TEXT0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ZRDS_QUERY_RESULT block = c.block;
    CCategoryCollectionProxy result, second;
    EXPECT_EQ(model.loader.FillFromQueryResult(&block, result, second, c.code), kQueryFailed);
    EXPECT_FALSE(result.HasCollection());
    EXPECT_EQ(model.loader.GetCategory(kBikes, FALSE)->GetRelationFlags() & CCategory::REL_CHILDREN_KNOWN, 0);
    EXPECT_EQ(model.loader.GetCategory(kBikes, FALSE)->FindText(0), nullptr);
  }
  // A well-formed block is taken: zero-length texts are no texts.
  ZRDS_TEXT_VAL texts[3] = {{kBikes, 1, 7, name}, {kParts, 1, 0, nullptr}, {0, 0, 0, nullptr}};
  ZRDS_QUERY_RESULT good = {2, 0, ids, flagArray, 0, texts};
  CCategoryCollectionProxy result, second;
  EXPECT_EQ(model.loader.FillFromQueryResult(&good, result, second, ZRDS_QR_HAS_CHILDREN | ZRDS_QR_TEXT1), 0);
  EXPECT_EQ(Ids(result), (std::vector<DWORD>{kBikes, kParts}));
  EXPECT_STREQ(model.loader.GetCategory(kBikes, FALSE)->FindText(1), "Renamed");
  EXPECT_EQ(model.loader.GetCategory(kParts, FALSE)->FindText(1), nullptr);
  EXPECT_TRUE(model.loader.GetCategory(kParts, FALSE)->GetRelationFlags() & CCategory::REL_CHILDREN);
}

TEST_F(CategoryQueryModel, AQueryThatFindsNothingEmptiesTheResult) {
  EntityModel model;
  CCategory *pRB = model.loader.GetCategory(kRB100, FALSE);
  CCategoryCollectionProxy proxy;
  proxy.SetCollection(model.factory.MakeCategoryCollection(pRB));
  // RB-100 is a leaf, so a filter for its children matches nothing. That is a success with an
  // empty result: Run returns 0 and clears the proxy, whereas a failed query leaves the proxy as
  // it was.
  CHierarchyFilter *pFilter = model.loader.GetFilterFactory()->CreateHierarchyFilterOfLevel(pRB, HMODE_CHILDREN);
  {
    // The inner scope ends the query before its filter is deleted and before the release of the
    // result block is counted.
    CServerQuery query(QUERY_CODE_FILTER, &model.loader, pFilter);
    EXPECT_EQ(query.Run(proxy, TRUE), 0);
  }
  delete pFilter;
  EXPECT_FALSE(proxy.HasCollection());
  EXPECT_EQ(Calls("zrdsDestroyAllocatedObject"), 1u) << "the block is given back";
}

}  // namespace
