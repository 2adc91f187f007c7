// Categories over the sample cube: their attributes read and written, the
// calculation kinds of their streams, and the category pool's keys, hide
// codes and ownership.
#include "expression_fixture.h"

#include "DGNamePool.h"
#include "EntityStore.h"
#include "RankInfo.h"
#include "XMLDocument.h"
#include "ZRCategory.h"
#include "ZRCategoryPool.h"

namespace expression_test {
namespace {

// A Category element parsed from its attributes and children.
struct Element {
  // `e` points into `doc`, so this object has to live as long as the element is read or written.
  CXMLDocument doc;
  CXMLElement *e = nullptr;
  // The attributes are pasted into the start tag as they are, so callers quote and escape the
  // values. With an empty string the result is a bare Category element, which the write tests then
  // fill.
  explicit Element(const std::string &attributes, const std::string &inner = "") {
    CXMLTextSource source(("<?xml version=\"1.0\"?><Category " + attributes + ">" + inner + "</Category>").c_str());
    EXPECT_TRUE(doc.Parse(source)) << attributes;
    e = doc.FindElement("Category");
  }
  std::string Attr(const char *name) const { return e->GetAttribute(name, "<none>"); }
};

std::string Id(const char *dimension, const char *name) { return std::to_string(CategoryId(dimension, name)); }

// `Label` wins over `DefaultLabel` in whichever order the two stand, and the winner fills all
// three labels. With neither given the list stays empty.
TEST(Category, LabelsTakeTheFirstOneGiven) {
  BoundReport r;
  const std::string road = "RefId=\"502\" ";
  struct Case {
    std::string attributes;
    std::vector<std::string> labels;
  } cases[] = {
      {road + "Label=\"A\" DefaultLabel=\"B\"", {"A", "A", "A"}},
      {road + "DefaultLabel=\"B\"", {"B", "B", "B"}},
      {road + "DefaultLabel=\"B\" Label=\"A\"", {"A", "A", "A"}},
      {road, {}},
  };
  for (const Case &c : cases) {
    Element in(c.attributes);
    CZRCategory category;
    category.ReadXml(in.e, r.Grid());
    std::vector<std::string> labels;
    // Copied out so that one comparison covers both the number of labels and their texts.
    for (int i = 0; i < category.GetLabels().GetSize(); ++i) labels.push_back(static_cast<const char *>(category.GetLabels()[i]));
    EXPECT_EQ(labels, c.labels) << c.attributes;
    // Without labels of its own, the cube category's text of its
    // dimension's label kind (the sample cube's) stands in.
    if (c.labels.empty()) {
      EXPECT_STREQ(category.GetLabel(0), "Road bikes");
    }
  }
}

// What is read is not quite what is written: the saved report's id 502 becomes the cube's own id,
// a single label comes back as two attributes, and an attribute the category does not know is
// dropped.
TEST(Category, AttributesRoundTripThroughTheNamePool) {
  BoundReport r;
  Element in("RefId=\"502\" Format=\"12\" RowExtent=\"-3\" ColExtent=\"40\" Hidden=\"-2\" Label=\"Bikes\" "
             "Precedence=\"false\" Unknown=\"x\"",
             "<RankInfo BottomRank=\"true\"/><Blank RowExtent=\"7\"/>");
  CZRCategory category;
  category.ReadXml(in.e, r.Grid());
  // Format 12 is 0xC, held with the top bit set as 0x8000000C. The write below gives the plain 12
  // again.
  EXPECT_EQ(DWORD(category.m_nFormatId), 0x8000000Cu);
  EXPECT_EQ(category.m_nRowExtent, -3);
  EXPECT_EQ(category.m_nColExtent, 40);
  EXPECT_EQ(category.m_nHidden, -2);
  EXPECT_EQ(category.m_bPrecedence, 1) << "presence counts, whatever the text";
  // Asserted rather than expected, because the next line dereferences the rank info.
  ASSERT_EQ(category.m_bHasRank, 1);
  EXPECT_EQ(category.GetRankInfo()->topRank, 0);
  // 502 is the id the saved report uses. The grid's name pool turns it into the cube's id for
  // Road, and that is also the id written back.
  EXPECT_EQ(category.GetCubeCategory().GetId(), CategoryId("Products", "Road"));
  EXPECT_EQ(category.m_nCalcKind, DWORD(CALC_KIND_SINGLE));
  EXPECT_EQ(category.m_nSingleId, CategoryId("Products", "Road"));

  Element out("");
  // The flag stays set for the rest of the test, so it covers the calculated category's write too.
  r.doc->m_bLoadingOrSaving = 1;
  category.WriteXml(out.e, r.Pool());
  EXPECT_EQ(out.Attr("RefId"), Id("Products", "Road"));
  EXPECT_EQ(out.Attr("Format"), "12");
  EXPECT_EQ(out.Attr("RowExtent"), "-3");
  EXPECT_EQ(out.Attr("ColExtent"), "40");
  EXPECT_EQ(out.Attr("Hidden"), "-2");
  EXPECT_EQ(out.Attr("Label"), "Bikes");
  // The input had only `Label`, which filled the default label on reading.
  EXPECT_EQ(out.Attr("DefaultLabel"), "Bikes");
  // The text "false" is not kept: the attribute's presence set the flag, and a set flag is written
  // as "true".
  EXPECT_EQ(out.Attr("Precedence"), "true");
  EXPECT_EQ(out.Attr("Unknown"), "<none>");
  ASSERT_NE(out.e->FindChild("RankInfo"), nullptr);
  ASSERT_NE(out.e->FindChild("Blank"), nullptr) << "blank rows are carried through";
  EXPECT_STREQ(out.e->FindChild("Blank")->GetAttribute("RowExtent", ""), "7");
  // The category was registered: its name goes into DataPool.
  int products = r.Pool().FindDimension("Products");
  bool named = false;
  for (int i = 0; i < r.Pool().GetNameCount(products); ++i) named |= r.Pool().GetName(products, i)->name == "Road";
  EXPECT_TRUE(named);

  // A calculated category is saved as an expression.
  CZRCategoryExpression &a = r.Single(CategoryId("Products", "Road"));
  CZRCategoryExpression &sum = r.Make(Cat({{3}, BoundReport::Ref(a), OneId(CategoryId("Years", "2025")), {3, 255}}));
  CZRCategory calculated;
  calculated.GetExpression() = sum;
  Element saved("");
  calculated.WriteXml(saved.e, r.Pool());
  // A calculated category has no cube id to write, so its `RefId` is "T" and the serial id of its
  // stream.
  EXPECT_EQ(saved.Attr("RefId"), "T" + std::to_string(sum.GetStream()->GetSerialId()));
  // Only the sum is entered in the table; the Road expression it refers to adds no second entry.
  EXPECT_EQ(r.Pool().GetExpressionTable().GetSavedCount(), 1);
  EXPECT_EQ(saved.Attr("Label"), "<none>");
}

// With a set entry of 3 the element gets `QueryKey` -3 and nothing else, although the category
// also has a reference, a label and a format.
TEST(Category, SetEntryWritesOnlyANegativeQueryKey) {
  BoundReport r;
  Element in("RefId=\"502\" Label=\"A\" Format=\"3\"");
  CZRCategory category;
  category.ReadXml(in.e, r.Grid());
  category.m_nSetEntry = 3;
  Element out("");
  category.WriteXml(out.e, r.Pool());
  EXPECT_EQ(out.Attr("QueryKey"), "-3");
  EXPECT_EQ(out.e->GetAttributeCount(), 1);
  // A copy is no set entry.
  CZRCategory copy(category);
  EXPECT_EQ(copy.m_nSetEntry, 0);
  // Copying shares the expression's proxy instead of duplicating the expression.
  EXPECT_EQ(copy.GetExpression().GetProxy(), category.GetExpression().GetProxy());
  EXPECT_EQ(copy.GetExpression().GetProxy()->GetRefCount(), category.GetExpression().GetProxy()->GetRefCount());
}

// Two kinds of failure are told apart. An id that is well formed but cannot be resolved raises an
// exception carrying that id, while malformed text, a value out of range or an absent expression
// raises a load error as text.
TEST(Category, BadAttributesFailTheElement) {
  BoundReport r;
  struct Case {
    std::string attributes;
    bool unknownId;
  } cases[] = {
      {"RefId=\"999\"", true},  // saved, never in the pool
      {"RefId=\"506\"", true},  // saved, not in the cube
      {"RefId=\"12x\"", false},
      {"RefId=\"Tx\"", false},
      {"RefId=\"T424242\"", false},  // no such CatExp in DataPool
      {"RefId=\"502\" Format=\"2147483647\"", false},
      {"RefId=\"502\" Format=\"-1\"", false},
      {"RefId=\"502\" RowExtent=\"40000\"", false},
      {"RefId=\"502\" Hidden=\"\"", false},
  };
  for (const Case &c : cases) {
    Element in(c.attributes);
    CZRCategory category;
    if (c.unknownId) {
      try {
        category.ReadXml(in.e, r.Grid());
        // Reached only if the read returns normally, which would mean the bad element was
        // accepted.
        ADD_FAILURE() << c.attributes;
      } catch (const CUnknownCategoryIdException &e) {
        // The text `RefId="` is seven characters long, so the three from position 7 are the id,
        // such as 999.
        EXPECT_EQ(std::to_string(e.id), c.attributes.substr(7, 3));
      }
    } else {
      try {
        category.ReadXml(in.e, r.Grid());
        ADD_FAILURE() << c.attributes;
      } catch (const CString &text) {
        // `rfind` from position 0 can match only at the start, so this tests for the prefix.
        EXPECT_EQ(std::string(text).rfind("ZRX Load Error : ", 0), 0u) << c.attributes;
      }
    }
  }
}

// The single id is set only where the stream is one category by itself. A measure adds its own
// flag to the single kind, so Cost gives both flags and its id, while a share of Road has no
// single id.
TEST(Category, CalculationKindFollowsTheStream) {
  BoundReport r;
  const DWORD road = CategoryId("Products", "Road"), year = CategoryId("Years", "2025"),
              cost = CategoryId("Measures", "Cost");
  CZRCategoryExpression &a = r.Single(road);
  struct Case {
    const char *name;
    Bytes stream;
    DWORD kind, single;
  } cases[] = {
      {"constant", Cat({{2, 2}, {0, 0, 0, 0, 0, 0, 240, 63}, {255}}), CALC_KIND_CONSTANT, CZRCategory::kNoSingleId},
      {"single", Cat({{1}, OneId(road), {255}}), CALC_KIND_SINGLE, road},
      {"single measure", Cat({{1}, OneId(cost), {255}}), CALC_KIND_SINGLE | CALC_KIND_MEASURE, cost},
      {"list", Cat({{1, 1}, U32(2), U32(road), U32(year), {255}}), CALC_KIND_LIST, CZRCategory::kNoSingleId},
      {"share of", Cat({{1}, OneId(road), {25, 255}}), CALC_KIND_SHARE_OF, CZRCategory::kNoSingleId},
      {"sum", Cat({{3}, BoundReport::Ref(a), OneId(year), {3, 255}}), CALC_KIND_OTHER, CZRCategory::kNoSingleId},
      {"group list", Cat({{1, 28}, U32(1), U32(road), {255}}), 0, CZRCategory::kNoSingleId},
  };
  for (const Case &c : cases) {
    CZRCategory category;
    category.GetExpression() = r.Make(c.stream);
    // The call fills the kind and the single id read below, so it comes first. It returns 1 for a
    // recognised kind and 0 for none, as with the group list.
    EXPECT_EQ(category.ResolveCalculationKind(r.doc.get()), c.kind ? 1 : 0) << c.name;
    EXPECT_EQ(category.m_nCalcKind, c.kind) << c.name;
    EXPECT_EQ(category.m_nSingleId, c.single) << c.name;
  }
  CZRCategory empty;
  // A category without an expression has nothing to classify, and that is no error.
  EXPECT_EQ(empty.ResolveCalculationKind(r.doc.get()), 0);
}

TEST(CategoryPool, KeysHideCodesAndOwnership) {
  BoundReport r;
  CZRCategoryPool &pool = *r.Grid().GetCategoryPool();
  const DWORD road = CategoryId("Products", "Road");
  CCategoryProxy cube;
  cube.SetEntity(r.Grid().GetEntityStore()->GetCategory(road, TRUE));
  // Each call allocates a new category over the same cube category. The pool takes it over once
  // `SetAt` accepts it.
  auto make = [&] { return new CZRCategory(2, cube, r.Grid(), -1, nullptr, FALSE); };

  CZRCategory *plain = make(), *summary = make();
  // The keys share the category id and differ in the second part, so both categories can be held
  // side by side.
  const CCategoryKey key = CCategoryKey::Make(road, 0), twin = CCategoryKey::Make(road, 1);
  // A null category is refused with 2 and leaves no entry, as the count of two below confirms.
  EXPECT_EQ(pool.SetAt(key, nullptr), 2);
  EXPECT_EQ(pool.SetAt(key, plain), 0);
  // Replacing destroys the category held, so the same pointer has to be recognised; otherwise the
  // pool would keep a deleted one.
  EXPECT_EQ(pool.SetAt(key, plain), 0) << "the same category again";
  EXPECT_EQ(pool.SetAt(twin, summary), 0);
  EXPECT_EQ(pool.GetCount(), 2u);
  EXPECT_EQ(pool.Lookup(key), plain);
  EXPECT_EQ(pool.Lookup(twin), summary);
  EXPECT_EQ(pool.Lookup(CCategoryKey::Make(road + 1, 0)), nullptr);
  EXPECT_EQ(plain->m_nSingleId, road);
  EXPECT_EQ(plain->m_bPlain, 1);

  // Outside loading and saving, a lookup resets a positive hide code to 0, so 4 becomes 0 but -1
  // stays. While loading or saving, both are left as they are.
  struct Case {
    BYTE loading;
    int32_t hidden, after;
  } cases[] = {{1, 4, 4}, {1, -1, -1}, {0, 4, 0}, {0, 0, 0}, {0, -1, -1}};
  for (const Case &c : cases) {
    r.doc->m_bLoadingOrSaving = c.loading;
    plain->m_nHidden = c.hidden;
    EXPECT_EQ(pool.Lookup(key)->m_nHidden, c.after) << int(c.loading) << " " << c.hidden;
  }
  r.doc->m_bLoadingOrSaving = 0;

  // Another category under the key replaces (and destroys) the one held;
  // Remove hands the category back to the caller.
  CZRCategory *clone = pool.Clone(*plain);
  // This is the last use of `plain`, which the next `SetAt` destroys.
  EXPECT_EQ(clone->GetExpression().GetProxy(), plain->GetExpression().GetProxy());
  EXPECT_EQ(pool.SetAt(key, clone), 0);
  EXPECT_EQ(pool.Lookup(key), clone);
  EXPECT_TRUE(pool.Remove(twin));
  // The first call took the entry out, so a second finds nothing and reports false.
  EXPECT_FALSE(pool.Remove(twin));
  EXPECT_EQ(pool.GetCount(), 1u);
  // `summary` left the pool through `Remove` and is the test's to delete. `clone` is still held by
  // the pool, so it is not deleted here.
  delete summary;
  pool.RemoveAll();
  EXPECT_EQ(pool.GetCount(), 0u);
  EXPECT_EQ(pool.Lookup(key), nullptr);
}

}  // namespace
}  // namespace expression_test
