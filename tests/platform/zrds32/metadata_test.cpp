// Metadata reads of the sample cube through the client calls.
#include <algorithm>
#include <set>

#include "ZrdsFixture.h"

namespace zrdstest {
namespace {

// Checks what the client's metadata calls answer for the sample sales cube: categories, levels,
// dimensions, measures, currencies, their texts and the links between them. The fixture opens the
// cube for each test, and the helpers turn names into ids and ids back into names, so most
// expectations read as an outline of the cube. Lists are fetched in two steps, first the count and
// then the ids. Names, orders, counts and some ids of the sample are written out here, so a change
// to that cube has to be followed in these tests.
class Metadata : public ZrdsTest {
 protected:
  void SetUp() override {
    ZrdsTest::SetUp();
    cube_ = OpenSales();
    // A failed open answers 0. A fatal failure in SetUp makes googletest skip the test body, so
    // the tests can use cube_ without checking it.
    ASSERT_NE(cube_, 0);
  }

  // With no buffer and capacity 0 the call reports just the number of ids; a buffer of that size
  // is then filled. The flag picks the kind of link: for "All products", 1 gives Bikes, Parts and
  // Apparel, 0 gives Brands. Failures are recorded without stopping the helper, so a list comes
  // back either way.
  std::vector<DWORD> Relatives(const std::string &name, bool children, BYTE rollup) {
    DWORD id = Id(cube_, name);
    WORD count = 0;
    auto call = children ? zrdsGetChildren : zrdsGetParents;
    EXPECT_EQ(call(cube_, id, nullptr, 0, rollup, &count), 0);
    std::vector<DWORD> ids(count);
    WORD again = 0;
    // For a category without relatives the vector is empty and data() may be null, so the call
    // must also succeed with capacity 0, as it does for "Ostra" with flag 1.
    EXPECT_EQ(call(cube_, id, ids.data(), count, rollup, &again), 0);
    EXPECT_EQ(again, count);
    return ids;
  }

  // Keeps the order of the ids, so comparing with a written list checks the order of the children
  // as well as their presence.
  std::vector<std::string> ChildNames(const std::string &name, BYTE rollup = 1) {
    return Names(cube_, Relatives(name, true, rollup));
  }

  WORD cube_ = 0;
};

using Strings = std::vector<std::string>;

// The major number is fixed, while the minor one just has to be nonzero, so a new minor level
// passes and a new major one has to be entered here.
TEST_F(Metadata, VersionInfoNamesTheClientLevel) {
  ZRDS_VERSION v{};
  ASSERT_EQ(zrdsGetVersionInfo(&v), 0);
  EXPECT_EQ(v.major, 27u);
  EXPECT_NE(v.minor, 0u);
  EXPECT_EQ(zrdsGetVersionInfo(nullptr), ZRDS_E_ARGUMENT);
}

// A category can have children of both kinds, and the flag keeps them apart: "Ostra" has none with
// 1 and nine products with 0. A category at the bottom, such as "Dec 2025", answers an empty list
// and not an error, because Relatives expects return code 0.
TEST_F(Metadata, ChildrenFollowTheRollupFlag) {
  struct Case {
    const char *parent;
    BYTE rollup;
    Strings children;
  } cases[] = {
      {"All years", 1, {"2024", "2025"}},
      {"2025", 1, {"2025 Q1", "2025 Q2", "2025 Q3", "2025 Q4"}},
      {"2024 Q4", 1, {"Oct 2024", "Nov 2024", "Dec 2024"}},
      {"All products", 1, {"Bikes", "Parts", "Apparel"}},
      {"All products", 0, {"Brands"}},
      {"Brands", 1, {"Norvik", "Tallis", "Ostra"}},
      {"Ostra", 1, {}},
      {"Ostra", 0, {"RB-300", "MB-300", "CB-300", "WH-300", "BR-300", "DT-300", "JE-300", "HE-300", "GL-300"}},
      {"Apparel", 1, {"Jerseys", "Helmets", "Gloves"}},
      {"Gloves", 1, {"GL-100", "GL-200", "GL-300"}},
      {"Europe", 1, {"France", "Germany", "Netherlands", "Spain", "Sweden"}},
      {"Americas", 1, {"Canada", "United States", "Brazil"}},
      {"Asia Pacific", 1, {"Japan", "Australia"}},
      {"All channels", 1, {"Retail", "Online", "Wholesale"}},
      {"Measures", 1, {"Revenue", "Cost", "Quantity", "Margin", "Margin %"}},
      {"Dec 2025", 1, {}},
  };
  for (const Case &c : cases) EXPECT_EQ(ChildNames(c.parent, c.rollup), c.children) << c.parent;
}

// Looks at the same links from the child's side, then holds the four counters of the category
// record against the table and two of them against the lists themselves.
TEST_F(Metadata, ParentsAndCountsAgreeWithTheRecords) {
  // RB-100 hangs below two categories at once: flag 1 finds its type, Road, and flag 0 its brand,
  // Norvik.
  EXPECT_EQ(Names(cube_, Relatives("RB-100", false, 1)), Strings{"Road"});
  EXPECT_EQ(Names(cube_, Relatives("RB-100", false, 0)), Strings{"Norvik"});
  EXPECT_EQ(Names(cube_, Relatives("Brands", false, 0)), Strings{"All products"});
  EXPECT_TRUE(Relatives("All regions", false, 1).empty());

  // Norvik reads 0, 9, 1, 0: no children of its own, nine stepchildren, Brands as its parent and
  // no stepparent. Brands itself has no parent, since it hangs below "All products" as a
  // stepchild.
  struct Case {
    const char *name;
    WORD children, stepchildren, parents, stepparents;
  } cases[] = {
      {"All products", 3, 1, 0, 0}, {"Brands", 3, 0, 0, 1}, {"Norvik", 0, 9, 1, 0},
      {"RB-100", 0, 0, 1, 1},       {"2025", 4, 0, 1, 0},   {"Measures", 5, 0, 0, 0},
  };
  for (const Case &c : cases) {
    ZRDS_CATEGORY rec{};
    ASSERT_EQ(zrdsGetCategory(cube_, Id(cube_, c.name), &rec), 0);
    EXPECT_EQ(rec.childCount, c.children) << c.name;
    EXPECT_EQ(rec.stepchildCount, c.stepchildren) << c.name;
    EXPECT_EQ(rec.parentCount, c.parents) << c.name;
    EXPECT_EQ(rec.stepparentCount, c.stepparents) << c.name;
    // The record and the list come from different calls, so both must count the same links. The
    // stepchild and parent counters are compared with the table alone.
    EXPECT_EQ(rec.childCount, Relatives(c.name, true, 1).size()) << c.name;
    EXPECT_EQ(rec.stepparentCount, Relatives(c.name, false, 0).size()) << c.name;
  }
}

// Follows the ids from a category record to its level and dimension and checks that the level
// names the same dimension as the category does.
TEST_F(Metadata, CategoryRecordsCarryLevelDimensionAndStatus) {
  ZRDS_CATEGORY rec{};
  ASSERT_EQ(zrdsGetCategory(cube_, Id(cube_, "Mar 2025"), &rec), 0);
  ZRDS_LEVEL level{};
  ASSERT_EQ(zrdsGetLevel(cube_, rec.levelId, &level), 0);
  EXPECT_EQ(Name(cube_, level.id), "Month");
  EXPECT_EQ(level.dimensionId, rec.dimensionId);
  EXPECT_EQ(Name(cube_, rec.dimensionId), "Years");
  EXPECT_TRUE(rec.status & ZRDS_STATUS_TIME);
  DWORD texts = ZrdsTextBit(0) | ZrdsTextBit(1) | ZrdsTextBit(2);
  // The comparison under the mask is exact: the texts of kinds 0, 1 and 2 must be reported, and
  // one more kind within the mask would fail the test.
  EXPECT_EQ(rec.status & ZRDS_STATUS_TEXT_MASK, texts);
  EXPECT_EQ(rec.linkedCategoryId, 0u);

  ZRDS_CATEGORY margin{};
  ASSERT_EQ(zrdsGetCategory(cube_, Id(cube_, "Margin"), &margin), 0);
  EXPECT_TRUE(margin.status & ZRDS_STATUS_MEASURE);
  EXPECT_TRUE(margin.status & ZRDS_STATUS_CALCULATED);
  EXPECT_FALSE(margin.status & ZRDS_STATUS_TIME);

  // The root category of a dimension stands above its levels and shows this with level id 0.
  ZRDS_CATEGORY root{};
  ASSERT_EQ(zrdsGetCategory(cube_, Id(cube_, "All regions"), &root), 0);
  EXPECT_EQ(root.levelId, 0u);
}

TEST_F(Metadata, DimensionLevelAndMeasureRecords) {
  ZRDS_DIMENSION dim{};
  ASSERT_EQ(zrdsFindDimension(cube_, "Measures", &dim), 0);
  EXPECT_TRUE(dim.status & ZRDS_STATUS_MEASURE);
  EXPECT_EQ(Name(cube_, dim.rootCategoryId), "Measures");
  // The root category is counted too: five measures and "Measures" itself make 6.
  EXPECT_EQ(dim.categoryCount, 6u);
  ZRDS_DIMENSION years{};
  ASSERT_EQ(zrdsFindDimension(cube_, "Years", &years), 0);
  EXPECT_TRUE(years.status & ZRDS_STATUS_TIME);
  ZRDS_DIMENSION again{};
  ASSERT_EQ(zrdsGetDimension(cube_, years.id, &again), 0);
  // Compares the whole records byte by byte, any padding included, so finding by name and reading
  // by id must agree in more than the fields named here.
  EXPECT_EQ(std::memcmp(&again, &years, sizeof years), 0);

  ZRDS_MEASURE m{};
  ASSERT_EQ(zrdsGetMeasure(cube_, Id(cube_, "Quantity"), &m), 0);
  EXPECT_EQ(m.decimals, 0);
  EXPECT_EQ(m.aggregation, ZRDS_AGG_SUM);
  EXPECT_TRUE(m.status & ZRDS_STATUS_MEASURE);
  EXPECT_TRUE(m.status & ZrdsTextBit(ZRDS_TEXT_FORMAT));
  ASSERT_EQ(zrdsGetMeasure(cube_, Id(cube_, "Margin %"), &m), 0);
  EXPECT_TRUE(m.status & ZRDS_STATUS_CALCULATED);
  // Bikes is an existing category, but no measure, and the measure call treats its id like one
  // that does not exist.
  EXPECT_EQ(zrdsGetMeasure(cube_, Id(cube_, "Bikes"), &m), ZRDS_E_UNKNOWN_ID);
}

// The three list calls share one signature and so run through the same steps: count without a
// buffer, a buffer with room to spare, and one cut at five. The column of names holds the first
// five entries, which for the levels is 5 of 12.
TEST_F(Metadata, ListsAnswerCountsAndRespectCapacity) {
  struct Case {
    decltype(&zrdsGetDimensionList) call;
    Strings first;
    WORD count;
  } cases[] = {
      {zrdsGetDimensionList, {"Years", "Products", "Regions", "Channels", "Measures"}, 5},
      {zrdsGetMeasureList, {"Revenue", "Cost", "Quantity", "Margin", "Margin %"}, 5},
      {zrdsGetLevelList, {"Year", "Quarter", "Month", "Line", "Type"}, 12},
  };
  for (const Case &c : cases) {
    WORD count = 0;
    ASSERT_EQ(c.call(cube_, nullptr, 0, &count), 0);
    EXPECT_EQ(count, c.count);
    // A buffer larger than the list gets a 0 behind the last id.
    std::vector<DWORD> ids(count + 2, 0xEEEEEEEE);
    ASSERT_EQ(c.call(cube_, ids.data(), static_cast<WORD>(ids.size()), &count), 0);
    // With five dimensions the buffer has seven places: 0 to 4 take ids, 5 takes the closing 0,
    // and 6 must keep its filler, so exactly one terminator is written.
    EXPECT_EQ(ids[count], 0u);
    EXPECT_EQ(ids[count + 1], 0xEEEEEEEEu);
    // A smaller one gets exactly its capacity and the full count.
    std::vector<DWORD> five(6, 0xEEEEEEEE);
    // The buffer has six places but is announced as five, so the sixth shows a write past the
    // capacity. The dimension and measure lists have exactly five entries, which also proves that
    // the closing 0 is left out when there is no room for it.
    ASSERT_EQ(c.call(cube_, five.data(), 5, &count), 0);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(five[5], 0xEEEEEEEEu);
    // Drops the guard place, whose filler is no id, before the names are looked up.
    five.resize(5);
    EXPECT_EQ(Names(cube_, five), c.first);
  }
}

// Unlike the dimension, measure and level lists, parents come without a closing 0: one id is
// written and the place behind it keeps its filler despite the spare room. Callers must go by the
// count.
TEST_F(Metadata, ParentListsAreNotTerminated) {
  DWORD id = Id(cube_, "RB-100");
  DWORD ids[3] = {0xEEEEEEEE, 0xEEEEEEEE, 0xEEEEEEEE};
  WORD count = 0;
  ASSERT_EQ(zrdsGetParents(cube_, id, ids, 3, 1, &count), 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(ids[1], 0xEEEEEEEEu);
  ASSERT_EQ(zrdsGetChildren(cube_, Id(cube_, "Road"), ids, 3, 1, &count), 0);
  EXPECT_EQ(count, 3);
  // The count is the caller's one way to learn the length, so a call without it is refused even
  // though a buffer is given.
  EXPECT_EQ(zrdsGetChildren(cube_, id, ids, 3, 1, nullptr), ZRDS_E_ARGUMENT);
}

TEST_F(Metadata, AncestorsInPath) {
  // Fetches the count, then the ids, from the starting category upwards. Without a target it
  // passes 0 and the path runs up to the root. On an error it returns an empty list right after
  // the first call and hands out the code, if the caller asked for it.
  auto path = [&](const char *from, const char *to, WORD *error = nullptr) {
    WORD count = 0;
    DWORD pathId = to ? Id(cube_, to) : 0;
    WORD rc = zrdsGetAncestorsInPath(cube_, Id(cube_, from), pathId, 0, nullptr, &count);
    if (error) *error = rc;
    if (rc) return Strings{};
    std::vector<DWORD> ids(count);
    EXPECT_EQ(zrdsGetAncestorsInPath(cube_, Id(cube_, from), pathId, count, ids.data(), &count), 0);
    return Names(cube_, ids);
  };
  // Both ends belong to the path, so a category asked for up to itself gives one entry, as Spain
  // does below.
  EXPECT_EQ(path("Mar 2025", nullptr), (Strings{"Mar 2025", "2025 Q1", "2025", "All years"}));
  EXPECT_EQ(path("Mar 2025", "2025"), (Strings{"Mar 2025", "2025 Q1", "2025"}));
  // RB-100 can be climbed by brand or by product type, and the target decides: Brands leads
  // through Norvik. "All products" lies above both ways, and there the way through Road and Bikes
  // is taken.
  EXPECT_EQ(path("RB-100", "Brands"), (Strings{"RB-100", "Norvik", "Brands"}));
  EXPECT_EQ(path("RB-100", "All products"), (Strings{"RB-100", "Road", "Bikes", "All products"}));
  EXPECT_EQ(path("Spain", "Spain"), Strings{"Spain"});
  WORD error = 0;
  EXPECT_TRUE(path("RB-100", "Apparel", &error).empty());
  EXPECT_EQ(error, ZRDS_E_NOT_IN_PATH);
  // The code is also kept under the cube's handle. The helper returns at once on an error, so no
  // other call on the cube comes between.
  EXPECT_EQ(zrdsGetError(cube_), ZRDS_E_NOT_IN_PATH);
}

TEST_F(Metadata, ChildAndParentLevels) {
  // Takes category and level ids alike, even mixed in one call. The count may exceed the capacity,
  // so the minimum keeps the copy within the 16 places of the array.
  auto levels = [&](decltype(&zrdsGetChildLevels) call, std::vector<DWORD> ids) {
    DWORD out[16];
    WORD count = 0;
    EXPECT_EQ(call(cube_, ids.data(), static_cast<WORD>(ids.size()), out, 16, &count), 0);
    return Names(cube_, std::vector<DWORD>(out, out + std::min<WORD>(count, 16)));
  };
  DWORD products = Id(cube_, "All products"), brands = Id(cube_, "Brands"), norvik = Id(cube_, "Norvik");
  // Level ids are written as numbers here; the check on the next line stops the test if 111 is no
  // longer the level "Type".
  DWORD type = 111, product = 112;
  ASSERT_EQ(Name(cube_, type), "Type");
  // From the root the levels follow the type hierarchy, and the brand levels stay out; those
  // appear when starting from Brands.
  EXPECT_EQ(levels(zrdsGetChildLevels, {products}), (Strings{"Line", "Type", "Product"}));
  EXPECT_EQ(levels(zrdsGetChildLevels, {brands}), (Strings{"Brand", "Product"}));
  EXPECT_EQ(levels(zrdsGetChildLevels, {norvik}), Strings{"Product"});
  EXPECT_EQ(levels(zrdsGetChildLevels, {type}), Strings{"Product"});
  // Both ids lead down to the same level, which is listed once and not twice.
  EXPECT_EQ(levels(zrdsGetChildLevels, {type, norvik}), Strings{"Product"});
  EXPECT_EQ(levels(zrdsGetChildLevels, {product}), Strings{});
  // The product level lies below two hierarchies, so levels of both are listed, the nearer ones
  // first: Type and Brand, then Line and Brand Group.
  EXPECT_EQ(levels(zrdsGetParentLevels, {product}), (Strings{"Type", "Brand", "Line", "Brand Group"}));
  EXPECT_EQ(levels(zrdsGetParentLevels, {Id(cube_, "Dec 2025")}), (Strings{"Quarter", "Year"}));

  WORD count = 0;
  DWORD out[4];
  DWORD unknown = 424242;
  EXPECT_EQ(zrdsGetChildLevels(cube_, &unknown, 1, out, 4, &count), ZRDS_E_UNKNOWN_ID);
  // A valid pointer with a count of zero ids is an argument error, not an empty answer.
  EXPECT_EQ(zrdsGetChildLevels(cube_, &products, 0, out, 4, &count), ZRDS_E_ARGUMENT);
}

// One text call serves all kinds of objects: in this table 1 is the cube, 12 a dimension, 112 a
// level, 901 and 902 currencies, and the looked-up ids are categories.
TEST_F(Metadata, TextsOfEveryKind) {
  DWORD revenue = Id(cube_, "Revenue"), rb100 = Id(cube_, "RB-100");
  struct Case {
    DWORD id;
    WORD kind;
    std::string text;
  } cases[] = {
      {1, ZRDS_TEXT_NAME, "Sales"},
      {1, ZRDS_TEXT_LONG_LABEL, "Sales 2024-2025"},
      {1, ZRDS_TEXT_DESCRIPTION,
       "Sample sales cube: bicycles, parts and apparel by month, product, region and channel"},
      {rb100, ZRDS_TEXT_NAME, "RB-100"},
      {rb100, ZRDS_TEXT_SHORT_LABEL, "RB-100"},
      {rb100, ZRDS_TEXT_LONG_LABEL, "Norvik Aero Road"},
      {Id(cube_, "Germany"), ZRDS_TEXT_SHORT_LABEL, "DE"},
      {revenue, ZRDS_TEXT_FORMAT, "#,##0.00"},
      {revenue, ZRDS_TEXT_DESCRIPTION, "Net sales revenue"},
      {Id(cube_, "Margin %"), ZRDS_TEXT_FORMAT, "0.0%"},
      {112, ZRDS_TEXT_NAME, "Product"},
      {12, ZRDS_TEXT_NAME, "Regions"},
      {901, ZRDS_TEXT_SHORT_LABEL, "\x80"},  // the euro sign, code page 1252
      {902, ZRDS_TEXT_LONG_LABEL, "Japanese yen"},
  };
  for (const Case &c : cases) EXPECT_EQ(Name(cube_, c.id, c.kind), c.text) << c.id << "/" << c.kind;

  WORD length = 0;
  // A known object that lacks the requested text is told apart from an unknown object. Kind 3
  // counts as a missing text too, not as a bad argument.
  EXPECT_EQ(zrdsGetTextLength(cube_, rb100, ZRDS_TEXT_FORMAT, &length), ZRDS_E_NO_TEXT);
  EXPECT_EQ(zrdsGetTextLength(cube_, 777777, ZRDS_TEXT_NAME, &length), ZRDS_E_UNKNOWN_ID);
  EXPECT_EQ(zrdsGetTextLength(cube_, rb100, 3, &length), ZRDS_E_NO_TEXT);
}

// The length given does not include the terminator: 3 writes "Bic" and a NUL, four bytes, and
// buf[4] keeps its filler. The buffer therefore needs one byte more than the length, and length 0
// still writes the NUL.
TEST_F(Metadata, TextIsCutToTheGivenLength) {
  char buf[8];
  std::memset(buf, '#', sizeof buf);
  ASSERT_EQ(zrdsGetText(cube_, Id(cube_, "Bikes"), ZRDS_TEXT_LONG_LABEL, buf, 3), 0);
  EXPECT_STREQ(buf, "Bic");
  EXPECT_EQ(buf[4], '#');
  ASSERT_EQ(zrdsGetText(cube_, Id(cube_, "Bikes"), ZRDS_TEXT_LONG_LABEL, buf, 0), 0);
  EXPECT_STREQ(buf, "");
}

// The search stays within one dimension and respects case: Japan is found in 12, but not in 11,
// nor as "japan". An unknown dimension gives a different code from an unknown name.
TEST_F(Metadata, FindByName) {
  ZRDS_CATEGORY rec{};
  ASSERT_EQ(zrdsFindCategory(cube_, 12, "Japan", &rec), 0);
  EXPECT_EQ(rec.dimensionId, 12u);
  EXPECT_EQ(zrdsFindCategory(cube_, 11, "Japan", &rec), ZRDS_E_NAME_NOT_FOUND);
  EXPECT_EQ(zrdsFindCategory(cube_, 12, "japan", &rec), ZRDS_E_NAME_NOT_FOUND);
  EXPECT_EQ(zrdsFindCategory(cube_, 999, "Japan", &rec), ZRDS_E_UNKNOWN_ID);
  // Quotes are ordinary characters of the name, so the whole text is looked up as it stands and
  // matches nothing.
  EXPECT_EQ(zrdsFindCategory(cube_, 12, "Japan' OR '1'='1", &rec), ZRDS_E_NAME_NOT_FOUND);
  EXPECT_EQ(zrdsFindCategory(cube_, 12, nullptr, &rec), ZRDS_E_ARGUMENT);
  ZRDS_DIMENSION dim{};
  EXPECT_EQ(zrdsFindDimension(cube_, "Channels", &dim), 0);
  EXPECT_EQ(dim.id, 13u);
  EXPECT_EQ(zrdsFindDimension(cube_, "Time", &dim), ZRDS_E_NAME_NOT_FOUND);
  EXPECT_NE(Explain(cube_).find("Time"), std::string::npos);
}

// The records stay uninitialised on purpose of the check: a refused call is judged by its return
// code alone, and nothing reads them afterwards.
TEST_F(Metadata, UnknownIdsFailInEveryRecordCall) {
  const DWORD unknown = 888888;
  ZRDS_CATEGORY c;
  ZRDS_LEVEL l;
  ZRDS_DIMENSION d;
  ZRDS_MEASURE m;
  WORD count;
  EXPECT_EQ(zrdsGetCategory(cube_, unknown, &c), ZRDS_E_UNKNOWN_ID);
  EXPECT_EQ(zrdsGetLevel(cube_, unknown, &l), ZRDS_E_UNKNOWN_ID);
  EXPECT_EQ(zrdsGetDimension(cube_, unknown, &d), ZRDS_E_UNKNOWN_ID);
  EXPECT_EQ(zrdsGetMeasure(cube_, unknown, &m), ZRDS_E_UNKNOWN_ID);
  EXPECT_EQ(zrdsGetChildren(cube_, unknown, nullptr, 0, 1, &count), ZRDS_E_UNKNOWN_ID);
  EXPECT_EQ(zrdsGetParents(cube_, unknown, nullptr, 0, 0, &count), ZRDS_E_UNKNOWN_ID);
  EXPECT_EQ(zrdsGetAncestorsInPath(cube_, unknown, 0, 0, nullptr, &count), ZRDS_E_UNKNOWN_ID);
  // A level id is not a category.
  EXPECT_EQ(zrdsGetCategory(cube_, 112, &c), ZRDS_E_UNKNOWN_ID);
  EXPECT_EQ(zrdsGetCategory(cube_, 1000, nullptr), ZRDS_E_ARGUMENT);
}

TEST_F(Metadata, CurrenciesAndDisplayCurrency) {
  DWORD def = 0;
  ASSERT_EQ(zrdsGetDefaultCurrency(cube_, &def), 0);
  EXPECT_EQ(def, 900u);
  DWORD revenue = Id(cube_, "Revenue");
  EXPECT_EQ(zrdsSetDisplayCurrency(cube_, revenue, 901), 0);
  // An unknown currency and an id that is no measure, as Bikes in the next call, are refused with
  // the same code.
  EXPECT_EQ(zrdsSetDisplayCurrency(cube_, revenue, 999), ZRDS_E_UNKNOWN_ID);
  EXPECT_EQ(zrdsSetDisplayCurrency(cube_, Id(cube_, "Bikes"), 901), ZRDS_E_UNKNOWN_ID);
}

// The class set on the cube changes which children are visible. Class 7 hides the two calculated
// measures, Margin and "Margin %", so 5 children become 3, and 0xF3FF brings them back on the same
// open cube.
TEST_F(Metadata, CategoryClassHidesCalculatedCategories) {
  DWORD measures = Id(cube_, "Measures");
  // Reads the counter of the record and the length of the list under the current class, so the two
  // must change together.
  auto shown = [&] {
    ZRDS_CATEGORY rec{};
    EXPECT_EQ(zrdsGetCategory(cube_, measures, &rec), 0);
    WORD count = 0;
    EXPECT_EQ(zrdsGetChildren(cube_, measures, nullptr, 0, 1, &count), 0);
    EXPECT_EQ(count, rec.childCount);
    return count;
  };
  EXPECT_EQ(shown(), 5);
  ASSERT_EQ(zrdsSetCategoryClass(cube_, 7), 0);
  EXPECT_EQ(shown(), 3);
  WORD count = 0;
  EXPECT_EQ(zrdsGetMeasureList(cube_, nullptr, 0, &count), 0);
  EXPECT_EQ(count, 5) << "the measure list is not a category list";
  ASSERT_EQ(zrdsSetCategoryClass(cube_, 0xF3FF), 0);
  EXPECT_EQ(shown(), 5);
}

}  // namespace
}  // namespace zrdstest
