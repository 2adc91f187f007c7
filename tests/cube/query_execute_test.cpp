// Saved queries executed against the sample cube; what they should find is
// computed by SQL over the cube file.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "ValueFilter.h"
#include "zrds32_test.h"
#include "cube/query_fixture.h"

namespace query_execute_test {
namespace {

using namespace query_test;

// The children of a category along one rollup flag, in cube order.
std::vector<DWORD> Children(DWORD parent, int rollup = 1) {
  return SqliteIds("SELECT child FROM relations WHERE parent = " + std::to_string(parent) +
                   " AND rollup = " + std::to_string(rollup) + " ORDER BY seq");
}

// Descendants in pre-order: rollup children, or the non-rollup ones of a
// category without rollup children; `depth` generations (0: all).
void Descendants(DWORD id, int depth, std::vector<DWORD> &out, std::vector<DWORD> *parents = nullptr) {
  std::vector<DWORD> children = Children(id);
  if (children.empty()) children = Children(id, 0);
  for (DWORD child : children) {
    out.push_back(child);
    if (parents) parents->push_back(id);
    if (depth != 1) Descendants(child, depth ? depth - 1 : 0, out, parents);
  }
}

std::vector<DWORD> Descendants(DWORD id, int depth = 0) {
  std::vector<DWORD> out;
  Descendants(id, depth, out);
  return out;
}

std::set<DWORD> Set(const std::vector<DWORD> &ids) { return {ids.begin(), ids.end()}; }

// The categories of a dimension whose text of the kind holds the text.
std::set<DWORD> Matching(const std::string &text, int kind, const std::string &where = "1") {
  return Set(SqliteIds("SELECT c.id FROM categories c JOIN texts t ON t.object = c.id AND t.kind = " +
                       std::to_string(kind) + " WHERE instr(lower(t.text), lower('" + text + "')) > 0 AND " + where));
}

std::string CubePool() {
  return DataPool({{"Products", "All products"}, {"Products", "Bikes"}, {"Products", "Road"}, {"Products", "RB-100"},
                   {"Products", "Brands"}, {"Products", "Norvik"}, {"Products", "Tallis"}, {"Regions", "All regions"},
                   {"Measures", "Revenue"}},
                  {{"Products", "Type"}, {"Products", "Product"}, {"Products", "Brand"}, {"Regions", "Country"}});
}

std::string Level(const std::string &name) { return "<Level RefId=\"" + std::to_string(LevelId(name)) + "\"/>"; }

struct Executed : Loaded {
  explicit Executed(const std::string &list) : Loaded(Text(CubePool(), "<QueryList>" + list + "</QueryList>")) {
    EXPECT_EQ(failure, "");
  }
  CCategoryQuery &Run(BYTE key) {
    auto *query = Query<CCategoryQuery>(key);
    EXPECT_NE(query, nullptr);
    query->Execute();
    return *query;
  }
};

TEST(QueryExecute, ParentageQueries) {
  std::string bikes = Id("Products", "Bikes"), road = Id("Products", "Road"), leaf = Id("Products", "RB-100");
  Executed r("<ParentageQuery Key=\"0\" Type=\"0\" RefId=\"" + bikes + "\"/>"
             "<ParentageQuery Key=\"1\" Type=\"1\" RefId=\"" + bikes + "\"/>"
             "<ParentageQuery Key=\"2\" Type=\"1\" RefId=\"" + leaf + "\"/>"
             "<ParentageQuery Key=\"3\" Type=\"2\" RefId=\"" + leaf + "\"/>"
             "<ParentageQuery Key=\"4\" Type=\"2\" RefId=\"" + road + "\"/>"
             "<ParentageQuery Key=\"5\" Type=\"2\" RefId=\"" + bikes + "\"/>"
             "<ParentageQuery Key=\"6\" Type=\"1\" RefId=\"424242\"/>");
  DWORD bikesId = CategoryId("Products", "Bikes"), leafId = CategoryId("Products", "RB-100");
  struct Case {
    BYTE key;
    std::vector<DWORD> expected;
  };
  const Case cases[] = {
      {0, Descendants(bikesId)},
      {1, Children(bikesId)},
      {2, {leafId}},  // a leaf gives itself
      {3, {leafId}},  // no child level gives the category
      {4, Children(CategoryId("Products", "Road"))},
      {6, {}},  // unknown category: nothing runs
  };
  for (const Case &c : cases) {
    CCategoryQuery &query = r.Run(c.key);
    EXPECT_EQ(Ids(query.m_result), c.expected) << int(c.key);
    EXPECT_EQ(query.GetResultCount(), LONG(c.expected.size())) << int(c.key);
    EXPECT_EQ(query.GetLevelResults(), nullptr) << int(c.key);
  }
  // Two child levels: everything down to the second, with each one's parent.
  std::vector<DWORD> below, parents;
  Descendants(bikesId, 2, below, &parents);
  CCategoryQuery &two = r.Run(5);
  EXPECT_EQ(Ids(two.m_result), below);
  ASSERT_NE(two.GetLevelResults(), nullptr);
  EXPECT_EQ(Ids(two.GetLevelResults()->parents), parents);
}

TEST(QueryExecute, FindQueries) {
  // Labels (text kind 2) hold the text, in one dimension, under a category
  // read from SearchCat, in all dimensions.
  Executed r("<FindQuery Key=\"1\" Alias=\"\" QueryString=\"norvik\" SearchDim=\"1\"/>"
             "<FindQuery Key=\"2\" Alias=\"\" QueryString=\"norvik\" SearchCat=\"" + Id("Products", "Road") + "\"/>"
             "<FindQuery Key=\"3\" Alias=\"\" QueryString=\"norvik\"/>"
             "<FindQuery Key=\"4\" Alias=\"\" QueryString=\"NORVIK\" MatchCase=\"true\"/>"
             "<FindQuery Key=\"5\" Alias=\"\" QueryString=\"\"/>");
  // A search walks the hierarchy below its scope (a brand, reached only by
  // a drill path, is not under the root).
  auto under = [](const std::vector<std::string> &dimensions) {
    std::string ids = "0";
    for (const std::string &dimension : dimensions)
      for (DWORD id : Descendants(RootId(dimension))) ids += "," + std::to_string(id);
    return Matching("norvik", 2, "c.id IN (" + ids + ")");
  };
  std::set<DWORD> norvik = under({"Products"});
  ASSERT_FALSE(norvik.empty());
  EXPECT_EQ(Set(Ids(r.Run(1).m_result)), norvik);
  std::string road = "0";
  for (DWORD id : Descendants(CategoryId("Products", "Road"))) road += "," + std::to_string(id);
  std::set<DWORD> underRoad = Matching("norvik", 2, "c.id IN (" + road + ")");
  EXPECT_EQ(Set(Ids(r.Run(2).m_result)), underRoad);
  EXPECT_LT(underRoad.size(), norvik.size());
  EXPECT_EQ(Set(Ids(r.Run(3).m_result)), under({"Years", "Products", "Regions", "Channels", "Measures"}));
  EXPECT_EQ(r.Run(4).GetResultCount(), 0) << "no label holds the text in capitals";
  EXPECT_EQ(r.Run(5).GetResultCount(), 0) << "an empty text cannot run";
  // Written back, the scope read from SearchCat is kept.
  CXMLElement *list = r.SavedStandard()->FindChild("QueryList");
  std::string scope;
  for (CXMLElement *p = list->GetFirstChild(); p; p = p->GetNextSibling())
    if (std::string(p->GetAttribute("Key", "")) == "2") scope = p->GetAttribute("SearchCat", "");
  EXPECT_EQ(scope, Id("Products", "Road"));
}

TEST(QueryExecute, AdvancedSubsets) {
  DWORD root = RootId("Products");
  std::string brands = Id("Products", "Brands"), norvik = Id("Products", "Norvik"), tallis = Id("Products", "Tallis");
  Executed r(
      // Without drill path: the root's types.
      "<AdvancedSubset Key=\"0\" Alias=\"\" Dimension=\"1\">" + Level("Type") + "</AdvancedSubset>"
      // Two levels: types and products.
      "<AdvancedSubset Key=\"1\" Alias=\"\" Dimension=\"1\">" + Level("Type") + Level("Product") + "</AdvancedSubset>"
      // On the Brands drill path: the brands.
      "<AdvancedSubset Key=\"2\" Alias=\"\" Dimension=\"1\" CatDrillPath=\"" + brands + "\">" + Level("Brand") +
      "</AdvancedSubset>"
      // A brand's products: included by attribute.
      "<AdvancedSubset Key=\"3\" Alias=\"\" Dimension=\"1\">" + Level("Product") + "<IncludeCat RefId=\"" + norvik +
      "\"/><IncludeDrilPath RefId=\"" + brands + "\"/></AdvancedSubset>"
      // Every product but one brand's.
      "<AdvancedSubset Key=\"4\" Alias=\"\" Dimension=\"1\">" + Level("Product") + "<ExcludeCat RefId=\"" + tallis +
      "\"/><ExcludeDrillPath RefId=\"" + brands + "\"/></AdvancedSubset>"
      // Products whose label holds a find query's text.
      "<FindQuery Key=\"9\" Alias=\"\" QueryString=\"helmet\"/>"
      "<AdvancedSubset Key=\"5\" Alias=\"\" Dimension=\"1\">" + Level("Product") +
      "<FindQuery Key=\"9\"/><FindQuery/></AdvancedSubset>"
      // No level at all: cannot run.
      "<AdvancedSubset Key=\"6\" Alias=\"\" Dimension=\"1\"/>");
  auto atLevel = [](const std::string &level) {
    return SqliteIds("SELECT id FROM categories WHERE level = " + std::to_string(LevelId(level)));
  };
  std::set<DWORD> products = Set(atLevel("Product"));
  std::set<DWORD> norvikProducts = Set(Children(CategoryId("Products", "Norvik"), 0));
  if (norvikProducts.empty()) norvikProducts = Set(Children(CategoryId("Products", "Norvik")));
  std::set<DWORD> tallisProducts = Set(Children(CategoryId("Products", "Tallis"), 0));
  if (tallisProducts.empty()) tallisProducts = Set(Children(CategoryId("Products", "Tallis")));
  std::set<DWORD> withoutTallis;
  for (DWORD id : products)
    if (!tallisProducts.count(id)) withoutTallis.insert(id);

  std::vector<DWORD> types;
  for (DWORD line : Children(root))
    for (DWORD type : Children(line)) types.push_back(type);
  EXPECT_EQ(Ids(r.Run(0).m_result), types);
  std::set<DWORD> typesAndProducts = products;
  typesAndProducts.insert(types.begin(), types.end());
  EXPECT_EQ(Set(Ids(r.Run(1).m_result)), typesAndProducts);
  EXPECT_EQ(Set(Ids(r.Run(2).m_result)), Set(atLevel("Brand")));
  EXPECT_EQ(Set(Ids(r.Run(3).m_result)), norvikProducts);
  EXPECT_EQ(Set(Ids(r.Run(4).m_result)), withoutTallis);
  EXPECT_EQ(Set(Ids(r.Run(5).m_result)), Matching("helmet", 2, "c.level = " + std::to_string(LevelId("Product"))));
  EXPECT_EQ(r.Run(6).GetResultCount(), 0);
  EXPECT_FALSE(r.Query<CQualifyQuery>(6)->CanExecute());
  EXPECT_STREQ(r.Query<CQualifyQuery>(0)->m_strDisplayName, "Subset 1");
  // A failed server run: count 0 and an empty result, for every kind.
  for (BYTE key : {1, 9}) {
    ASSERT_GT(r.Run(key).m_result.GetCount(), 0) << int(key);
    zrdsTestFailNext("zrdsQueryEx", ZRDS_E_BAD_REQUEST);
    EXPECT_EQ(r.Run(key).GetResultCount(), 0) << int(key);
    EXPECT_EQ(r.Query<CCategoryQuery>(key)->m_result.GetCount(), 0) << int(key);
  }
}

TEST(QueryExecute, AdvancedSubsetsWithValueFilters) {
  // The countries by revenue, every other dimension at its root: the top 3,
  // and those between two values (Value the upper bound, BetweenValue the
  // lower), as GROUP BY over the facts finds them.
  std::vector<DWORD> countries = SqliteIds("SELECT c.id FROM categories c WHERE c.level = " +
                                           std::to_string(LevelId("Country")));
  std::vector<DWORD> ranked = SqliteIds("SELECT country FROM facts GROUP BY country ORDER BY SUM(revenue) DESC");
  ASSERT_GT(ranked.size(), 4u);
  double low = double(SqliteValue("SELECT CAST(SUM(revenue) AS INTEGER) FROM facts GROUP BY country"
                                  " ORDER BY SUM(revenue) DESC LIMIT 1 OFFSET 3"));
  double high = double(SqliteValue("SELECT CAST(SUM(revenue) AS INTEGER) + 1 FROM facts GROUP BY country"
                                   " ORDER BY SUM(revenue) DESC LIMIT 1 OFFSET 1"));
  std::set<DWORD> between = Set(SqliteIds("SELECT country FROM facts GROUP BY country HAVING SUM(revenue) >= " +
                                          std::to_string(low) + " AND SUM(revenue) <= " + std::to_string(high)));
  std::string regions = Id("Regions", "All regions"), revenue = Id("Measures", "Revenue");
  std::string subset = "Alias=\"\" Dimension=\"2\">" + Level("Country") + "</AdvancedSubset>";
  Executed r("<AdvancedSubset Key=\"1\" ValueFilter=\"0\" " + subset +
             "<AdvancedSubset Key=\"2\" ValueFilter=\"1\" " + subset +
             "<AdvancedSubset Key=\"3\" ValueFilter=\"9\" " + subset +
             "<ValueFilter Name=\"top\" Dimension=\"" + regions + "\" Measure=\"" + revenue +
             "\" Type=\"0\" Operator=\"0\" Count=\"3\"/>"
             "<ValueFilter Name=\"between\" Dimension=\"" + regions + "\" Measure=\"" + revenue +
             "\" Type=\"2\" Operator=\"7\" Value=\"" + std::to_string(high) + "\" BetweenValue=\"" +
             std::to_string(low) + "\"/>");
  // The top 3 in the set's order.
  std::vector<DWORD> top;
  for (DWORD id : countries)
    if (std::find(ranked.begin(), ranked.begin() + 3, id) != ranked.begin() + 3) top.push_back(id);
  EXPECT_EQ(Ids(r.Run(1).m_result), top);
  EXPECT_EQ(Set(Ids(r.Run(2).m_result)), between);
  EXPECT_EQ(between.size(), 3u);
  // A filter id the controller does not know is ignored.
  EXPECT_EQ(Set(Ids(r.Run(3).m_result)), Set(countries));
  // The filters stay their controller's after the runs.
  EXPECT_EQ(r.Map().GetController()->GetCount(), 2);
  EXPECT_EQ(r.Map().GetController()->Find(0)->m_dwCount, 3u);
}

// The request an advanced subset of products sends with an included and an
// excluded brand and a top-2 value filter, as the filter rules compose it:
// the descendants filter carrying the value filter (count first, its clause
// after), refined by the included brand's subtree (intersect), less the
// excluded brand's (difference), the two joined (intersect), then joined
// with the included brand's products (union), normalised and ended.
TEST(QueryExecute, AdvancedSubsetRequestBytes) {
  std::string norvik = Id("Products", "Norvik"), tallis = Id("Products", "Tallis");
  std::string brands = Id("Products", "Brands");
  Executed r("<AdvancedSubset Key=\"1\" Alias=\"\" Dimension=\"1\" ValueFilter=\"0\">" + Level("Product") +
             "<IncludeCat RefId=\"" + norvik + "\"/><ExcludeCat RefId=\"" + tallis + "\"/>"
             "<IncludeDrilPath RefId=\"" + brands + "\"/><ExcludeDrillPath RefId=\"" + brands + "\"/>"
             "</AdvancedSubset><ValueFilter Name=\"top\" Dimension=\"" + Id("Products", "All products") +
             "\" Measure=\"" + Id("Measures", "Revenue") + "\" Type=\"0\" Operator=\"0\" Count=\"2\"/>");
  CValueFilter *filter = r.Map().GetController()->Find(0);
  ASSERT_NE(filter, nullptr);
  ASSERT_FALSE(filter->IsInvalid());
  r.Run(1);
  const BYTE *sent = nullptr;
  DWORD length = 0;
  zrdsTestLastQuery(&sent, &length);
  ASSERT_NE(sent, nullptr);

  std::vector<BYTE> bytes;
  auto op = [&](BYTE b) { bytes.push_back(b); };
  auto u32 = [&](DWORD v) {
    for (int i = 0; i < 4; ++i) op(BYTE(v >> (8 * i)));
  };
  auto code = [&](BYTE b, DWORD v) { op(b), u32(v); };
  DWORD product = LevelId("Product"), norvikId = CategoryId("Products", "Norvik");
  auto withFilter = [&] {
    // 22, an integer record of 2, 128 1.
    for (BYTE b : {22, 1, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 128, 1}) op(b);
    code(101, RootId("Products")), u32(product);
    code(28, RootId("Products")), code(28, CategoryId("Measures", "Revenue"));
    for (DWORD id : Ids(*filter->m_pSelected)) code(28, id);
    op(27), op(143), op(1);
  };
  auto included = [&] { withFilter(), code(102, norvikId), u32(0), op(111); };
  code(105, norvikId), code(114, product);
  included();
  included(), code(102, CategoryId("Products", "Tallis")), u32(0), op(113);
  op(111), op(112), op(110), op(1);
  EXPECT_EQ(std::vector<BYTE>(sent, sent + length), bytes);
}

}  // namespace
}  // namespace query_execute_test
