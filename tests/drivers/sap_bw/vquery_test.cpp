// MDX cell queries over the sample cube: the statement built from the axis
// lists, the cells read back through the entry points with their settings,
// and the queries refused or failed on the way.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "QueryFixture.h"
#include "ZrdsplCells.h"
#include "ZrdsplVQuery.h"

using driver_test::kSales;
using driver_test::ForwardingCommand;
using driver_test::QueryFixture;
using namespace vqole;

namespace {

const char kSapSales[] = "OLE DB for OLAP;localhost;MDRMSAP;CATALOG=sales;CUBE=Sales";
const char kOdd[] = "OLE DB for OLAP;localhost;MSOLAP;CATALOG=escaped;CUBE=Odd";

class VQuery : public QueryFixture {
 protected:
  // The root of a dimension's other hierarchy.
  ZRDS_ID HierarchyRoot(WORD c, ZRDS_ID dimension) {
    ZRDS_ID ids[8] = {};
    uint16_t n = 0;
    EXPECT_EQ(zrdsplGetChildren(handle_, c, dimension, ids, 8, 0, &n), ZRDS_OK);
    EXPECT_GE(n, 1);
    return ids[0];
  }
  // The lists as the entry points take them: each ended by 0, the array by
  // a null pointer.
  struct Axes {
    explicit Axes(const std::vector<std::vector<ZRDS_ID>> &lists) : held(lists) {
      for (auto &l : held) {
        l.push_back(0);
        pointers.push_back(l.data());
      }
      pointers.push_back(nullptr);
    }
    const ZRDS_ID *const *data() const { return pointers.data(); }
    std::vector<std::vector<ZRDS_ID>> held;
    std::vector<const ZRDS_ID *> pointers;
  };
  std::vector<ZRDS_RESULT> Query(WORD c, const std::vector<std::vector<ZRDS_ID>> &lists, size_t cells,
                                 ZRDS_STATUS want = ZRDS_OK) {
    Axes axes(lists);
    // One record more than the query's cells, to see that nothing is written past them.
    std::vector<ZRDS_RESULT> results(cells + 1);
    std::memset(results.data(), 0xEE, results.size() * sizeof(ZRDS_RESULT));
    EXPECT_EQ(zrdsplVQuery(handle_, c, axes.data(), results.data()), want);
    EXPECT_EQ(results[cells].status, 0xEE) << "written past the cells";
    results.pop_back();
    return results;
  }
  std::string Statement(WORD c, const std::vector<std::vector<ZRDS_ID>> &lists, HRESULT *hr) {
    Axes axes(lists);
    CZRDSPLVQuery q(Model(c), axes.data());
    *hr = q.m_GenerateQuery();
    return q.m_command;
  }
  // MSOLAP registered again, its provider made with the settings given.
  static std::string &ProviderSettings() {
    static std::string settings;
    return settings;
  }
  void RegisterAxes(const std::string &settings) {
    ProviderSettings() = settings;
    UnregisterProvider(u"MSOLAP.2");
    RegisterProvider({"MSOLAP", u"MSOLAP.2", "cubes", DBSOURCETYPE_DATASOURCE_MDP, [](REFIID iid, void **object) {
                        return olapprov::CreateDataSource(ProviderSettings().c_str(), iid, object);
                      }});
  }
  static double Number(const ZRDS_RESULT &r) {
    return r.valueType == ZRDS_VALUE_INT32 ? static_cast<double>(r.value.intValue) : double{r.value.doubleValue};
  }
};

TEST_F(VQuery, StatementsFollowTheListsAxesAndSlicer) {
  WORD c = OpenInfo();
  ZRDS_ID road = Id(c, "[Products].[Road]"), city = Id(c, "[Products].[City]"),
          mountain = Id(c, "[Products].[Mountain]"), japan = Id(c, "[Regions].[Japan]"),
          france = Id(c, "[Regions].[France]"), online = Id(c, "[Channels].[Online]"),
          retail = Id(c, "[Channels].[Retail]"), y2024 = Id(c, "[Years].[2024]"), y2025 = Id(c, "[Years].[2025]");
  ZRDS_ID cost = Id(c, "[Measures].[Cost]"), quantity = Id(c, "[Measures].[Quantity]");
  ZRDS_ID years = Dimension(c, "[Years]"), channels = Dimension(c, "[Channels]"),
          measures = Dimension(c, "[Measures]"), products = Dimension(c, "[Products]");
  ZRDS_ID brands = HierarchyRoot(c, products);
  const std::string from = "\nFROM \n [Sales]";
  const struct {
    const char *what;
    std::vector<std::vector<ZRDS_ID>> lists;
    WORD axes;  // the provider's MDX axes
    std::string statement;
  } cases[] = {
      {"two lists on axes, one in the slicer",
       {{road, city}, {cost, quantity}, {japan}},
       64,
       "\nSELECT \n{\n[Products].[Road],\n[Products].[City]}\n ON AXIS(1),\n{\n[Measures].[Cost],\n"
       "[Measures].[Quantity]}\n ON AXIS(0)" + from + "\nWHERE  \n(\n[Regions].[Japan] \n)\n"},
      {"one list", {{road, city, mountain}}, 64,
       "\nSELECT \n{\n[Products].[Road],\n[Products].[City],\n[Products].[Mountain]}\n ON AXIS(0)" + from},
      {"single lists: the first that is no measure on AXIS(0), roots out of the slicer",
       {{cost}, {years}, {japan}, {channels}, {measures}},
       64,
       "\nSELECT \n{\n[Years].[All years]}\n ON AXIS(0)" + from +
           "\nWHERE  \n(\n[Measures].[Cost],\n[Regions].[Japan] \n)\n"},
      {"measures only", {{cost}, {quantity}}, 64,
       "\nSELECT \n" + from + "\nWHERE  \n(\n[Measures].[Cost],\n[Measures].[Quantity] \n)\n"},
      {"no lists", {}, 64, "\nSELECT \n" + from},
      {"a hierarchy root names its default member", {{brands, road}}, 64,
       "\nSELECT \n{\n[Products.Brands].[Brands],\n[Products].[Road]}\n ON AXIS(0)" + from},
      {"three lists, two axes: one crossjoin",
       {{y2024, y2025}, {retail, online}, {road, city}},
       2,
       "\nSELECT \n CROSSJOIN ( {\n[Years].[2024],\n[Years].[2025]},\n{\n[Channels].[Retail],\n"
       "[Channels].[Online]}\n)\n ON AXIS(1),\n{\n[Products].[Road],\n[Products].[City]}\n ON AXIS(0)" + from},
      {"four lists, two axes: nested crossjoins",
       {{y2024, y2025}, {retail, online}, {japan, france}, {road, city}},
       2,
       "\nSELECT \n CROSSJOIN (  CROSSJOIN ( {\n[Years].[2024],\n[Years].[2025]},\n{\n[Channels].[Retail],\n"
       "[Channels].[Online]}),\n{\n[Regions].[Japan],\n[Regions].[France]}\n)\n ON AXIS(1),\n{\n"
       "[Products].[Road],\n[Products].[City]}\n ON AXIS(0)" + from},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.what);
    Model(c)->m_nMaxAxes = k.axes;
    HRESULT hr = E_FAIL;
    EXPECT_EQ(Statement(c, k.lists, &hr), k.statement);
    EXPECT_EQ(hr, S_OK);
  }
  // An empty list and a level name no cell: the statement is not made.
  ZRDS_ID levels[64] = {};
  uint16_t n = 0;
  ASSERT_EQ(zrdsplGetLevelList(handle_, c, levels, 64, &n), ZRDS_OK);
  for (auto lists : {std::vector<std::vector<ZRDS_ID>>{{road, city}, {}},
                     std::vector<std::vector<ZRDS_ID>>{{road, levels[1]}}}) {
    HRESULT hr = S_OK;
    Statement(c, lists, &hr);
    EXPECT_EQ(hr, E_FAIL);
  }
}

TEST_F(VQuery, CellsComeInCrossProductOrder) {
  WORD c = OpenInfo();
  ZRDS_ID road = Id(c, "[Products].[Road]"), city = Id(c, "[Products].[City]"), japan = Id(c, "[Regions].[Japan]");
  ZRDS_ID cost = Id(c, "[Measures].[Cost]"), quantity = Id(c, "[Measures].[Quantity]");
  auto cells = Query(c, {{road, city}, {cost, quantity}, {japan}}, 4);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(cells[i].status, ZRDS_CELL_VALUE);
    EXPECT_EQ(cells[i].valueType, i % 2 ? ZRDS_VALUE_INT32 : ZRDS_VALUE_DOUBLE);
    EXPECT_EQ(cells[i].scale, 0);
    // The cell on its own: three single lists, the first that is no measure
    // on AXIS(0).
    auto single = Query(c, {{i < 2 ? road : city}, {i % 2 ? quantity : cost}, {japan}}, 1);
    EXPECT_EQ(Number(single[0]), Number(cells[i]));
  }
  EXPECT_GT(Number(cells[0]), 0);
  // The one-axis form: its list is the only axis.
  ZRDS_ID list[] = {road, city, 0};
  ZRDS_RESULT two[2] = {};
  ASSERT_EQ(zrdsplQuery(handle_, c, list, two), ZRDS_OK);
  auto same = Query(c, {{road, city}}, 2);
  EXPECT_EQ(Number(two[0]), Number(same[0]));
  EXPECT_EQ(Number(two[1]), Number(same[1]));
  EXPECT_NE(Log().find("[Regions].[Japan] \n)"), std::string::npos) << "the statement is logged";
}

TEST_F(VQuery, EmptyCellsReadAsTheSettingsSay) {
  ZRDS_ID brazil = 0, online = 0, quantity = 0;
  const struct {
    const char *ini;
    BYTE status;
    WORD type;
  } cases[] = {{"", ZRDS_CELL_VALUE, ZRDS_VALUE_INT32},
               {"\n[Vorquay Server - MS SSOS ODBO]\nHALVORN_MISSING=1\n", ZRDS_CELL_NOT_AVAILABLE, ZRDS_VALUE_NONE},
               {"\n[Vorquay Server - MS SSOS ODBO]\nHALVORN_MISSING=0\nSuppressInaccessibleAsMissing=1\n",
                ZRDS_CELL_VALUE, ZRDS_VALUE_INT32}};
  for (const auto &k : cases) {
    SCOPED_TRACE(k.ini);
    WORD c = OpenInfo(kSales, k.ini);
    brazil = Id(c, "[Regions].[Brazil]");
    online = Id(c, "[Channels].[Online]");
    quantity = Id(c, "[Measures].[Quantity]");
    // Brazil sells nothing online: no facts at all.
    auto cells = Query(c, {{brazil}, {online}, {quantity}}, 1);
    EXPECT_EQ(cells[0].status, k.status);
    EXPECT_EQ(cells[0].valueType, k.type);
    if (k.type == ZRDS_VALUE_INT32) {
      EXPECT_EQ(INT32{cells[0].value.intValue}, 0);
    }
    EXPECT_EQ(zrdsplClose(handle_, c), ZRDS_OK);
  }
}

TEST_F(VQuery, RefusedAndFailedQueries) {
  WORD c = OpenInfo();
  ZRDS_ID road = Id(c, "[Products].[Road]"), city = Id(c, "[Products].[City]");
  ZRDS_ID cost = Id(c, "[Measures].[Cost]");
  // Arguments missing, or a connection that is not open: nothing is written.
  ZRDS_RESULT r{};
  r.status = 0xEE;
  const ZRDS_ID list[] = {road, 0};
  const ZRDS_ID *axes[] = {list, nullptr};
  EXPECT_EQ(zrdsplVQuery(handle_, c, nullptr, &r), ZRDS_FAILED);
  EXPECT_EQ(zrdsplVQuery(handle_, c, axes, nullptr), ZRDS_FAILED);
  EXPECT_EQ(zrdsplVQuery(handle_, 77, axes, &r), ZRDS_FAILED);
  EXPECT_EQ(Error(), 92);
  EXPECT_EQ(r.status, 0xEE);

  // An empty list: no cells, and the query fails on its missing category.
  zrdsplSetError(handle_, 0, 0);
  Query(c, {{road, city}, {}}, 0);
  EXPECT_EQ(Error(), 92);

  // A level has no cell: every cell of the query fails.
  ZRDS_ID levels[64] = {};
  uint16_t n = 0;
  ASSERT_EQ(zrdsplGetLevelList(handle_, c, levels, 64, &n), ZRDS_OK);
  zrdsplSetError(handle_, 0, 0);
  auto cells = Query(c, {{road, city}, {levels[2], cost}}, 4);
  for (const auto &cell : cells) EXPECT_EQ(cell.status, ZRDS_CELL_ERROR);
  EXPECT_EQ(Error(), 92);
  EXPECT_NE(Log().find("is a level and names no cell"), std::string::npos);

  // More cells than the 16-bit count holds: refused before anything is written.
  std::vector<ZRDS_ID> big(256, road);
  big.push_back(0);
  std::vector<ZRDS_ID> big2 = big;
  const ZRDS_ID *tooMany[] = {big.data(), big2.data(), nullptr};
  zrdsplSetError(handle_, 0, 0);
  EXPECT_EQ(zrdsplVQuery(handle_, c, tooMany, &r), ZRDS_FAILED);
  EXPECT_EQ(Error(), 92);
  EXPECT_EQ(r.status, 0xEE);

  // A dataset of another number of cells than the caller's array fails
  // before any cell is written.
  ComPtr<IMDDataset> ds;
  ASSERT_EQ(zrdsplExecCommand(Model(c)->m_pICommandText,
                              "SELECT {[Products].[Road], [Products].[City], [Products].[Mountain]} ON 0 FROM [Sales]",
                              ds.Put()),
            S_OK);
  ZRDS_RESULT two[3];
  std::memset(two, 0xEE, sizeof two);
  EXPECT_EQ(FetchCellValue(Model(c), ds.Get(), two, 2), E_FAIL);
  EXPECT_EQ(two[0].status, 0xEE);

  // A provider registered with two MDX axes: every cell fails with 183.
  RegisterAxes("axes=2");
  WORD narrow = OpenInfo();
  EXPECT_EQ(Model(narrow)->m_nMaxAxes, 2);
  cells = Query(narrow, {{Id(narrow, "[Products].[Road]"), Id(narrow, "[Products].[City]")},
                         {Id(narrow, "[Regions].[Japan]")}},
                2);
  for (const auto &cell : cells) EXPECT_EQ(cell.status, ZRDS_CELL_ERROR);
  EXPECT_EQ(Error(), 183);
}

TEST_F(VQuery, ThreeAxesFoldTheFirstListsIntoACrossjoin) {
  // The same lists through a provider of three axes and one of 64.
  std::vector<std::vector<ZRDS_RESULT>> answers;
  ZRDS_ID revenue = 0;
  std::vector<std::vector<ZRDS_ID>> lists;
  WORD c = 0;
  for (const char *settings : {"axes=3", "axes=64"}) {
    RegisterAxes(settings);
    c = OpenInfo();
    lists = {{Id(c, "[Years].[2024]"), Id(c, "[Years].[2025]")},
             {Id(c, "[Channels].[Retail]"), Id(c, "[Channels].[Online]")},
             {Id(c, "[Regions].[Japan]"), Id(c, "[Regions].[France]")},
             {Id(c, "[Products].[Road]"), Id(c, "[Products].[City]")}};
    revenue = Id(c, "[Measures].[Revenue]");
    answers.push_back(Query(c, lists, 16));
  }
  EXPECT_NE(Log().find("\nSELECT \n CROSSJOIN ( {\n[Years].[2024]"), std::string::npos);
  const auto &folded = answers[0], &plain = answers[1];
  for (size_t i = 0; i < 16; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(folded[i].status, ZRDS_CELL_VALUE);
    EXPECT_EQ(Number(folded[i]), Number(plain[i]));
    // The cell on its own, the measure in the slicer.
    auto single = Query(c, {{lists[0][i / 8]}, {lists[1][i / 4 % 2]}, {lists[2][i / 2 % 2]}, {lists[3][i % 2]}, {revenue}}, 1);
    EXPECT_EQ(Number(single[0]), Number(folded[i]));
  }
}

TEST_F(VQuery, SapBwListsOverOneDimensionRunNoStatement) {
  WORD c = OpenInfo(kSapSales);
  ZRDS_ID road = Id(c, "[Products].[Road]"), city = Id(c, "[Products].[City]"), japan = Id(c, "[Regions].[Japan]");
  ZRDS_ID products = Dimension(c, "[Products]");
  ForwardingCommand counting(Model(c)->m_pICommandText);
  ICommandText *real = Model(c)->m_pICommandText;
  Model(c)->m_pICommandText = &counting;
  auto cells = Query(c, {{road, city}, {japan}, {city}}, 2);
  EXPECT_EQ(counting.executed, 0);
  for (const auto &cell : cells) {
    EXPECT_EQ(cell.status, ZRDS_CELL_VALUE);
    EXPECT_EQ(cell.valueType, ZRDS_VALUE_INT32);
  }
  // The dimension's root alone in a second list does not count.
  cells = Query(c, {{road, city}, {products}}, 2);
  EXPECT_EQ(counting.executed, 1);
  EXPECT_GT(Number(cells[0]), 0);
  Model(c)->m_pICommandText = real;
}

TEST_F(VQuery, HostileNamesGiveTheirValuesThroughTheirEscapedForm) {
  WORD c = OpenInfo(kOdd);
  ZRDS_ID dim = Dimension(c, "[Odd]]Dim]");
  ZRDS_ID ids[16] = {};
  uint16_t n = 0;
  ASSERT_EQ(zrdsplGetChildren(handle_, c, dim, ids, 16, 1, &n), ZRDS_OK);
  ASSERT_EQ(n, 3);
  std::vector<ZRDS_ID> members(ids, ids + n);
  auto cells = Query(c, {members}, 3);
  // Bob's ]Bar; Grill, Say "hi", and Plain with its child.
  std::vector<double> values;
  for (const auto &cell : cells) values.push_back(Number(cell));
  EXPECT_EQ(values, (std::vector<double>{7, 5, 7}));
}

}  // namespace
