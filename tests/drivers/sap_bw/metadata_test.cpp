// The metadata entry points over the sample cube: the cube information, the
// lists and the ids they hand out, texts, objects by id and by name, and the
// navigation between categories and levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "OpenFixture.h"
#include "zrds/ZrdsRecordsC.h"
#include "ZrdsplDatabase.h"

using driver_test::kSales;
using driver_test::OpenClose;

namespace {

// The C hosts' layouts are the records' own, field by field.
#define SAME_FIELD(c, cpp, field) static_assert(offsetof(c, field) == offsetof(cpp, field), #field)
#define SAME_SIZE(c, cpp) static_assert(sizeof(c) == sizeof(cpp), #cpp)
SAME_SIZE(ZRDSC_CATEGORY, ZRDS_CATEGORY);
SAME_FIELD(ZRDSC_CATEGORY, ZRDS_CATEGORY, reserved);
SAME_FIELD(ZRDSC_CATEGORY, ZRDS_CATEGORY, stepparentCount);
SAME_SIZE(ZRDSC_DIMENSION, ZRDS_DIMENSION);
SAME_FIELD(ZRDSC_DIMENSION, ZRDS_DIMENSION, categoryCount);
SAME_SIZE(ZRDSC_LEVEL, ZRDS_LEVEL);
SAME_FIELD(ZRDSC_LEVEL, ZRDS_LEVEL, status);
SAME_SIZE(ZRDSC_MEASURE, ZRDS_MEASURE);
SAME_FIELD(ZRDSC_MEASURE, ZRDS_MEASURE, decimals);
SAME_FIELD(ZRDSC_MEASURE, ZRDS_MEASURE, reserved3);
SAME_SIZE(ZRDSC_DATABASE_HEADER, ZRDS_DATABASE_HEADER);
SAME_FIELD(ZRDSC_DATABASE_HEADER, ZRDS_DATABASE_HEADER, flags);
SAME_FIELD(ZRDSC_DATABASE_HEADER, ZRDS_DATABASE_HEADER, dimensionCount);
SAME_FIELD(ZRDSC_DATABASE_HEADER, ZRDS_DATABASE_HEADER, categoryCount);
SAME_FIELD(ZRDSC_DATABASE_HEADER, ZRDS_DATABASE_HEADER, currentPeriodId);
SAME_FIELD(ZRDSC_DATABASE_HEADER, ZRDS_DATABASE_HEADER, measuresDimensionId);
SAME_SIZE(ZRDSC_INFO, ZRDS_INFO);
SAME_SIZE(ZRDSC_RESULT, ZRDS_RESULT);
SAME_FIELD(ZRDSC_RESULT, ZRDS_RESULT, valueType);
SAME_FIELD(ZRDSC_RESULT, ZRDS_RESULT, value);
SAME_FIELD(ZRDSC_INFO, ZRDS_INFO, serverName);
SAME_FIELD(ZRDSC_INFO, ZRDS_INFO, serverType);
SAME_FIELD(ZRDSC_INFO, ZRDS_INFO, header);
#undef SAME_FIELD
#undef SAME_SIZE

const char kSapSales[] = "OLE DB for OLAP;localhost;MDRMSAP;CATALOG=sales;CUBE=Sales";

class Metadata : public OpenClose {
 protected:
  WORD OpenInfo(const std::string &name = kSales) {
    WORD c = Open(name);
    EXPECT_NE(c, 0) << Error();
    EXPECT_EQ(zrdsplGetInfo(handle_, c, &info_), ZRDS_OK) << Error();
    return c;
  }
  std::vector<ZRDS_ID> Dimensions(WORD c, uint16_t maximum = 64) {
    std::vector<ZRDS_ID> ids(maximum);
    uint16_t n = 0;
    EXPECT_EQ(zrdsplGetDimensionList(handle_, c, ids.data(), maximum, &n), ZRDS_OK);
    ids.resize(std::min<uint16_t>(n, maximum));
    return ids;
  }
  std::string Text(WORD c, ZRDS_ID id, uint16_t type, uint16_t length = 256) {
    std::vector<char> buffer(length, '#');
    if (zrdsplGetText(handle_, c, id, type, buffer.data(), length) != ZRDS_OK) return "<failed>";
    return buffer.data();
  }
  std::vector<ZRDS_ID> Children(WORD c, ZRDS_ID id, bool rollup, uint16_t maximum = 256, uint16_t *count = nullptr) {
    std::vector<ZRDS_ID> ids(std::max<uint16_t>(maximum, 1));
    uint16_t n = 0;
    EXPECT_EQ(zrdsplGetChildren(handle_, c, id, ids.data(), maximum, rollup, &n), ZRDS_OK) << id;
    if (count) *count = n;
    ids.resize(std::min(n, maximum));
    return ids;
  }
  ZRDS_ID Parent(WORD c, ZRDS_ID id) {
    ZRDS_ID parent = 0;
    uint16_t n = 0;
    EXPECT_EQ(zrdsplGetParents(handle_, c, id, &parent, 1, 1, &n), ZRDS_OK) << id;
    return n == 1 ? parent : 0;
  }
  ZRDS_CATEGORY Category(WORD c, ZRDS_ID id) {
    ZRDS_CATEGORY r{};
    EXPECT_EQ(zrdsplGetCategory(handle_, c, id, &r), ZRDS_OK) << id;
    return r;
  }
  ZRDS_ID Find(WORD c, ZRDS_ID dimension, const char *name) {
    ZRDS_CATEGORY r{};
    if (zrdsplFindCategory(handle_, c, dimension, name, &r) != ZRDS_OK) return 0;
    return r.id;
  }

  ZRDS_INFO info_{};
};

TEST_F(Metadata, InfoCountsFlagsAndTheFlavours) {
  struct Case {
    const char *name;
    DWORD flags;
  } cases[] = {{kSales, 0x582}, {kSapSales, 0x580}};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    WORD c = OpenInfo(k.name);
    const ZRDS_DATABASE_HEADER &h = info_.header;
    EXPECT_EQ(+h.marker, 1u);
    EXPECT_EQ(+h.markerSize, 32);
    EXPECT_EQ(+h.flags, k.flags);
    // Five dimensions; twelve levels of the cube and an (All) level for each
    // of its five hierarchies with an all-member; five measures.
    EXPECT_EQ(+h.dimensionCount, 5);
    EXPECT_EQ(+h.levelCount, 17);
    EXPECT_EQ(+h.measureCount, 5);
    std::vector<ZRDS_ID> dims = Dimensions(c);
    ASSERT_EQ(dims.size(), 5u);
    EXPECT_EQ(+h.measuresDimensionId, dims.back());
    DWORD categories = 0;
    for (ZRDS_ID d : dims) {
      ZRDS_DIMENSION r{};
      ASSERT_EQ(zrdsplGetDimension(handle_, c, d, &r), ZRDS_OK);
      categories += r.categoryCount;
    }
    EXPECT_EQ(+h.categoryCount, categories);
    EXPECT_STREQ(info_.databaseName, "Sales");
    EXPECT_STREQ(info_.serverName, "localhost");
    EXPECT_EQ(zrdsplClose(handle_, c), ZRDS_OK);
  }
}

// The provider's cube files refuse a cube without measures at the open, so
// the driver meets no such cube: the open fails with the provider's reason.
TEST_F(Metadata, ACubeWithoutMeasuresIsRefusedAtTheOpen) {
  WORD c = Open("OLE DB for OLAP;localhost;MSOLAP;CATALOG=bare;CUBE=Bare");
  EXPECT_EQ(c, 0);
  EXPECT_EQ(Error(), 15);
  char text[512] = "";
  zrdsplExplain(handle_, 0, text, sizeof text);
  EXPECT_NE(std::string(text).find("no measures"), std::string::npos) << text;
}

TEST_F(Metadata, InfoReadsTheCellSettingsAndLogsTheSapDestination) {
  dir_.WriteIni("[Vorquay Server - oc]\nLogfile=" + dir_.File("bw.log") +
                "\n[Vorquay Server - MS SSOS ODBO]\nHALVORN_MISSING=1\n"
                "[Vorquay Server - SAP BW ODBO]\nSuppressInaccessibleAsMissing=1\n");
  std::ofstream(dir_.File("saprfc.ini")) << "DEST=other\nTYPE=A\n\nDEST=localhost\nTYPE=B\nASHOST=bw.example\n"
                                            "PASSWD=hunter2\nDEST=third\nTYPE=C\n";
  setenv("RFC_INI", dir_.File("saprfc.ini").c_str(), 1);
  WORD ms = OpenInfo();
  WORD sap = OpenInfo(kSapSales);
  unsetenv("RFC_INI");
  EXPECT_EQ(Model(ms)->m_bMissing, 1u);
  EXPECT_EQ(Model(ms)->m_bInaccessible, 0u);
  EXPECT_EQ(Model(sap)->m_bMissing, 0u);
  EXPECT_EQ(Model(sap)->m_bInaccessible, 1u);
  EXPECT_EQ(Model(sap)->m_bSkipChildCount, 1u);
  std::string log = Log();
  EXPECT_NE(log.find("\t\tTYPE=B\n"), std::string::npos);
  EXPECT_NE(log.find("\t\tASHOST=bw.example\n"), std::string::npos);
  EXPECT_EQ(log.find("TYPE=A"), std::string::npos);
  EXPECT_EQ(log.find("TYPE=C"), std::string::npos);
  EXPECT_EQ(log.find("hunter2"), std::string::npos);
}

TEST_F(Metadata, InfoOfALocalCubeDoesNotAllowSaveAs) {
  OpenInfo(std::string("OLE DB for OLAP;localhost;MSOLAP;LOCATION=") + SAMPLE_CUBES + "/sales.mdc;CUBE=Sales");
  EXPECT_EQ(+info_.header.flags, 0x580u);
}

// The ids are visible to clients: each dimension takes the next id, its
// hierarchies the ids after it, in the provider's order; the list puts the
// measures dimension last.
TEST_F(Metadata, DimensionIdsGolden) {
  WORD c = OpenInfo();
  EXPECT_EQ(Dimensions(c), (std::vector<ZRDS_ID>{10, 12, 15, 17, 19}));
  std::vector<std::string> names;
  for (ZRDS_ID id = 10; id <= 20; ++id) names.push_back(Text(c, id, 0));
  EXPECT_EQ(names, (std::vector<std::string>{"2[Years]", "4[Years]", "2[Products]", "4[Products]",
                                             "4[Products.Brands]", "2[Regions]", "4[Regions]", "2[Channels]",
                                             "4[Channels]", "2[Measures]", "4[Measures]"}));
  // Too little room: the lowest ids, sorted, and the whole count.
  std::vector<ZRDS_ID> two(2);
  uint16_t n = 0;
  ASSERT_EQ(zrdsplGetDimensionList(handle_, c, two.data(), 2, &n), ZRDS_OK);
  EXPECT_EQ(n, 5);
  EXPECT_EQ(two, (std::vector<ZRDS_ID>{10, 12}));
}

TEST_F(Metadata, ListsBeforeInfoLoadWhatTheyNeedWhole) {
  WORD c = Open(kSales);
  ASSERT_NE(c, 0);
  // A measure list first: dimensions and levels load before it, and a small
  // maximum cuts the answer only.
  ZRDS_ID one = 0;
  uint16_t n = 0;
  ASSERT_EQ(zrdsplGetMeasureList(handle_, c, &one, 1, &n), ZRDS_OK) << Error();
  EXPECT_EQ(n, 5);
  CZRDSPLDatabase *model = Model(c);
  EXPECT_EQ(model->m_pMapDimId.size(), 5u);
  EXPECT_EQ(model->m_pMapLevelId.size(), 17u);
  EXPECT_EQ(model->m_pMapMeasureId.size(), 5u);
  ZRDS_MEASURE m{};
  ASSERT_EQ(zrdsplGetMeasure(handle_, c, one, &m), ZRDS_OK);
  EXPECT_EQ(+m.id, one);
  EXPECT_EQ(+m.status, 0x270002u);
  ASSERT_EQ(zrdsplGetInfo(handle_, c, &info_), ZRDS_OK);
  EXPECT_EQ(+info_.header.levelCount, 17);
}

TEST_F(Metadata, MeasuresCarryTheirTypesDecimalsAndAggregation) {
  WORD c = OpenInfo();
  std::vector<ZRDS_ID> ids(16);
  uint16_t n = 0;
  ASSERT_EQ(zrdsplGetMeasureList(handle_, c, ids.data(), 16, &n), ZRDS_OK);
  ASSERT_EQ(n, 5);
  struct Want {
    const char *name;
    WORD aggregation;
    DWORD status;
    const char *format;
    SHORT decimals;
  } want[] = {{"6[Measures].[Revenue]", ZRDS_AGG_SUM, 0x270002, "#,##0~2", 2},
              {"6[Measures].[Cost]", ZRDS_AGG_SUM, 0x270002, "#,##0~2", 2},
              {"6[Measures].[Quantity]", ZRDS_AGG_SUM, 0x270002, "#,##0~0", 0},
              {"6[Measures].[Margin]", ZRDS_AGG_NONE, 0x270102, "#,##0~2", 2},
              {"6[Measures].[Margin %]", ZRDS_AGG_NONE, 0x270102, "0%~1", 1}};
  for (int k = 0; k < 5; ++k) {
    SCOPED_TRACE(want[k].name);
    EXPECT_EQ(Text(c, ids[k], 0), want[k].name);
    ZRDS_MEASURE m{};
    ASSERT_EQ(zrdsplGetMeasure(handle_, c, ids[k], &m), ZRDS_OK);
    EXPECT_EQ(+m.aggregation, want[k].aggregation);
    EXPECT_EQ(+m.status, want[k].status);
    // The provider types them as numbers of the cube's decimals, which
    // the driver takes from their scale.
    EXPECT_EQ(+m.decimals, want[k].decimals);
    // The format the provider's formatted sample gives each measure.
    EXPECT_EQ(Text(c, ids[k], 5), want[k].format);
    // The measure member under the measures root has the measure's id.
    EXPECT_EQ(Category(c, ids[k]).status & 0x2, 0x2u);
  }
  // The measures root answers GetMeasure with its id and the measure bits.
  ZRDS_MEASURE root{};
  ASSERT_EQ(zrdsplGetMeasure(handle_, c, info_.header.measuresDimensionId, &root), ZRDS_OK);
  EXPECT_EQ(+root.id, info_.header.measuresDimensionId);
  EXPECT_EQ(+root.status, 0x270002u);
  EXPECT_EQ(+root.decimals, 0);
  EXPECT_EQ(Children(c, info_.header.measuresDimensionId, true), std::vector<ZRDS_ID>(ids.begin(), ids.begin() + 5));
}

TEST_F(Metadata, TextsAndNames) {
  WORD c = OpenInfo();
  ZRDS_DIMENSION d{};
  // A type-0 text finds its dimension with and without its digit.
  for (const char *name : {"2[Products]", "[Products]"}) {
    ASSERT_EQ(zrdsplFindDimension(handle_, c, name, &d), ZRDS_OK) << name;
    EXPECT_EQ(+d.id, 12u);
  }
  // A plain caption loses its first letter.
  EXPECT_EQ(zrdsplFindDimension(handle_, c, "Products", &d), ZRDS_FAILED);
  EXPECT_EQ(Error(), 43);
  EXPECT_EQ(zrdsplFindDimension(handle_, c, "X[Products]", &d), ZRDS_OK);

  EXPECT_EQ(Text(c, 12, 1), "Products");
  EXPECT_EQ(Text(c, 14, 2), "Products by brand");
  EXPECT_EQ(Text(c, 12, 0, 5), "2[Pr");  // cut to the buffer
  uint16_t length = 99;
  ASSERT_EQ(zrdsplGetTextLength(handle_, c, 12, 0, &length), ZRDS_OK);
  EXPECT_EQ(length, 11);
  // A description that the properties do not give is the empty text.
  char buffer[8] = "unset";
  ASSERT_EQ(zrdsplGetText(handle_, c, 12, 4, buffer, sizeof buffer), ZRDS_OK);
  EXPECT_STREQ(buffer, "");

  struct Bad {
    ZRDS_ID id;
    uint16_t type;
    WORD error;
  } bad[] = {{1, 0, 0}, {99999, 0, 43}, {12, 3, 0}, {12, 5, 0}};
  for (const Bad &b : bad) {
    zrdsplSetError(handle_, 0, 0);
    EXPECT_EQ(zrdsplGetText(handle_, c, b.id, b.type, buffer, sizeof buffer), ZRDS_FAILED) << b.id << " " << b.type;
    EXPECT_EQ(Error(), b.error) << b.id << " " << b.type;
  }
  EXPECT_EQ(zrdsplGetTextLength(handle_, c, 0, 0, &length), ZRDS_FAILED);
  EXPECT_EQ(length, 7);  // the DBMS name, then the internal error
  EXPECT_EQ(Error(), 92);
}

TEST_F(Metadata, FindCategoryFetchesAndGivesBack) {
  WORD c = OpenInfo();
  CZRDSPLDatabase *model = Model(c);
  EXPECT_EQ(Find(c, 12, "4[Products.Brands]"), 14u);
  EXPECT_EQ(Find(c, 12, "2[Products]"), 12u);
  ZRDS_ID typeLevel = Find(c, 12, "5[Products].[Type]");
  EXPECT_EQ(Text(c, typeLevel, 0), "5[Products].[Type]");

  // A miss leaves the id counter where it was.
  DWORD next = model->m_nNextObjectId;
  ZRDS_CATEGORY r{};
  EXPECT_EQ(zrdsplFindCategory(handle_, c, 12, "[Products].[Nothing]", &r), ZRDS_FAILED);
  EXPECT_EQ(model->m_nNextObjectId, next);
  EXPECT_EQ(model->m_pMapCatId.count(next), 0u);

  // An unknown member comes with its siblings; the first new row takes the
  // provisional id.
  ZRDS_ID mountain = Find(c, 12, "[Products].[Mountain]");
  ASSERT_NE(mountain, 0u);
  EXPECT_EQ(model->m_nNextObjectId, next + 3);
  EXPECT_EQ(Text(c, next, 0), "6[Products].[Road]");
  EXPECT_EQ(mountain, next + 1);
  EXPECT_EQ(+Category(c, mountain).childCount, 3);
  EXPECT_EQ(Text(c, mountain, 2), "Mountain bikes");
  // Found again from the name map; from another dimension it is an error.
  EXPECT_EQ(Find(c, 12, "6[Products].[Mountain]"), mountain);
  EXPECT_EQ(zrdsplFindCategory(handle_, c, 15, "[Products].[Mountain]", &r), ZRDS_FAILED);
  EXPECT_EQ(Error(), 43);
  EXPECT_EQ(+r.id, 0u);
  // Its parent is fetched once and kept.
  ZRDS_ID bikes = Parent(c, mountain);
  EXPECT_EQ(Text(c, bikes, 0), "6[Products].[Bikes]");
  EXPECT_EQ(Parent(c, bikes), 12u);
}

TEST_F(Metadata, ChildrenCountsCacheAndCutAnswers) {
  WORD c = OpenInfo();
  CZRDSPLDatabase *model = Model(c);
  uint16_t n = 0;
  // Maximum 0: the record's count, nothing asked of the provider.
  DWORD next = model->m_nNextObjectId;
  EXPECT_TRUE(Children(c, 12, true, 0, &n).empty());
  EXPECT_EQ(n, 3);
  EXPECT_EQ(model->m_nNextObjectId, next);
  std::vector<ZRDS_ID> lines = Children(c, 12, true, 8, &n);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(lines, (std::vector<ZRDS_ID>{next, next + 1, next + 2}));
  EXPECT_EQ(Children(c, 12, true, 8), lines);  // from the cache
  EXPECT_EQ(model->m_nNextObjectId, next + 3);

  // A cut roll-up answer neither keeps the short list nor changes the count.
  ZRDS_ID bikes = lines[0];
  std::vector<ZRDS_ID> two = Children(c, bikes, true, 2, &n);
  EXPECT_EQ(two.size(), 2u);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(+Category(c, bikes).childCount, 3);
  EXPECT_FALSE(model->m_pMapCatId.at(bikes)->m_pChildrenRollup.has_value());
  std::vector<ZRDS_ID> all = Children(c, bikes, true, 8, &n);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(std::vector<ZRDS_ID>(all.begin(), all.begin() + 2), two);

  // Without roll-up a dimension root's children are its other hierarchies.
  EXPECT_EQ(Children(c, 12, false, 8, &n), (std::vector<ZRDS_ID>{14}));
  EXPECT_EQ(n, 1);
  EXPECT_EQ(+Category(c, 12).stepchildCount, 1);
  EXPECT_TRUE(Children(c, 10, false, 8, &n).empty());
  EXPECT_EQ(n, 0);
  // Members have no step-children.
  EXPECT_TRUE(Children(c, bikes, false, 8, &n).empty());
  EXPECT_EQ(n, 0);
}

TEST_F(Metadata, ParentsAndLevels) {
  WORD c = OpenInfo();
  ZRDS_ID brands = 14;
  std::vector<ZRDS_ID> makers = Children(c, brands, true);
  ASSERT_EQ(makers.size(), 3u);
  EXPECT_EQ(Parent(c, makers[0]), brands);  // top of a non-default hierarchy
  EXPECT_EQ(Parent(c, brands), 12u);
  EXPECT_EQ(Parent(c, 12), 0u);
  uint16_t n = 9;
  ZRDS_ID id = 0;
  EXPECT_EQ(zrdsplGetParents(handle_, c, makers[0], &id, 1, 0, &n), ZRDS_OK);
  EXPECT_EQ(n, 0);

  // A product under a type under a line: levels 1 to 3 of [Products].
  ZRDS_ID product = Find(c, 12, "[Products].[RB-100]");
  ASSERT_NE(product, 0u);
  std::vector<ZRDS_ID> levels(8);
  ASSERT_EQ(zrdsplGetParentLevels(handle_, c, &product, 1, levels.data(), 8, &n), ZRDS_OK);
  levels.resize(n);
  std::vector<std::string> names;
  for (ZRDS_ID l : levels) names.push_back(Text(c, l, 0));
  EXPECT_EQ(names, (std::vector<std::string>{"5[Products].[Type]", "5[Products].[Line]", "5[Products].[(All)]"}));
  EXPECT_TRUE(std::is_sorted(levels.rbegin(), levels.rend()));

  // Child levels of the root skip the (All) level; a level id answers too.
  std::vector<ZRDS_ID> below(8);
  ZRDS_ID root = 12;
  ASSERT_EQ(zrdsplGetChildLevels(handle_, c, &root, 1, below.data(), 8, &n), ZRDS_OK);
  below.resize(n);
  names.clear();
  for (ZRDS_ID l : below) names.push_back(Text(c, l, 0));
  EXPECT_EQ(names, (std::vector<std::string>{"5[Products].[Line]", "5[Products].[Type]", "5[Products].[Product]"}));
  ZRDS_ID line = below[0];
  ZRDS_CATEGORY levelObject = Category(c, line);
  EXPECT_EQ(+levelObject.dimensionId, 12u);
  std::vector<ZRDS_ID> belowLine(8);
  ASSERT_EQ(zrdsplGetChildLevels(handle_, c, &line, 1, belowLine.data(), 8, &n), ZRDS_OK);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(belowLine[0], below[1]);
  ZRDS_ID hierarchy = 0;
  ASSERT_EQ(zrdsplGetCategoryHierarchyId(handle_, c, makers[0], &hierarchy), ZRDS_OK);
  EXPECT_EQ(hierarchy, brands);
  ZRDS_LEVEL level{};
  ASSERT_EQ(zrdsplGetLevel(handle_, c, line, &level), ZRDS_OK);
  EXPECT_EQ(+level.dimensionId, 12u);
  EXPECT_EQ(zrdsplGetLevel(handle_, c, 12, &level), ZRDS_FAILED);
  EXPECT_EQ(Error(), 137);
}

// Every category below every root names its parent as the one it was
// listed under, and its roll-up count is the length of its list.
TEST_F(Metadata, EveryChildNamesItsParent) {
  WORD c = OpenInfo();
  std::vector<ZRDS_ID> work;
  for (ZRDS_ID root : Dimensions(c)) {
    work.push_back(root);
    for (ZRDS_ID h : Children(c, root, false)) {
      EXPECT_EQ(Parent(c, h), root);
      work.push_back(h);
    }
  }
  size_t seen = 0;
  while (!work.empty()) {
    ZRDS_ID id = work.back();
    work.pop_back();
    uint16_t n = 0;
    std::vector<ZRDS_ID> kids = Children(c, id, true, 256, &n);
    EXPECT_EQ(n, kids.size()) << id;
    EXPECT_EQ(+Category(c, id).childCount, n) << id;
    for (ZRDS_ID k : kids) {
      EXPECT_EQ(Parent(c, k), id) << Text(c, k, 0);
      work.push_back(k);
      ++seen;
    }
  }
  // One per link of the cube file's 125, less the link that makes the brand
  // hierarchy a hierarchy rather than a member.
  EXPECT_EQ(seen, 124u);
}

TEST_F(Metadata, FailuresLeaveTheCallDepth) {
  WORD c = OpenInfo();
  int depth = Driver()->Depth();
  ZRDS_ID ids[4];
  uint16_t n = 0;
  ZRDS_ID none = 0;
  ZRDS_ID missing = 77777;
  EXPECT_EQ(zrdsplGetChildren(handle_, c, missing, ids, 4, 1, &n), ZRDS_FAILED);
  EXPECT_EQ(ids[0], 0u);
  EXPECT_EQ(zrdsplGetCategoryHierarchyId(handle_, c, missing, &none), ZRDS_FAILED);
  EXPECT_EQ(zrdsplGetParents(handle_, c, missing, ids, 4, 1, &n), ZRDS_FAILED);
  EXPECT_EQ(zrdsplGetChildLevels(handle_, c, &missing, 1, ids, 4, &n), ZRDS_FAILED);
  EXPECT_EQ(zrdsplGetInfo(handle_, 999, &info_), ZRDS_FAILED);
  EXPECT_EQ(Error(), 92);
  EXPECT_EQ(zrdsplGetDrillList(handle_, 0, 0, 0, 0, 0, 0, 0), ZRDS_FAILED);
  EXPECT_EQ(Driver()->Depth(), depth);
  // Ending the instance with a connection open fails, and ends it all the same.
  EXPECT_EQ(zrdsplFinal(handle_), ZRDS_FAILED);
  EXPECT_EQ(zrdsplGetError(handle_, 0), ZRDS_FAILED);
  handle_ = nullptr;
}

}  // namespace
