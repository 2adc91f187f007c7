// The display currencies of a bound report: one pair per convertible
// measure set to the cube's default currency, the saved Currency element
// read and written back, and what a cube without a default currency gives.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "DataManager.h"
#include "DisplayCurrency.h"
#include "EntityInterface.h"
#include "EntityStore.h"
#include "MainDoc.h"
#include "XMLDocument.h"
#include "Datagrid/loaded_report.h"
#include "zrds32_test.h"

namespace display_currency_test {
namespace {

using report_test::CategoryId;
using report_test::SqliteValue;

std::string Id(const char *name) { return std::to_string(CategoryId("Measures", name)); }

// A reporter report over the measures Revenue and Cost on the cube named.
std::string Text(const std::string &settings, const std::string &cube = "sales") {
  std::string pool = "<DataPool><Dimension DimIdx=\"1\" Code=\"Measures\"/>"
                     "<ZRDSID CatId=\"" + Id("Revenue") + "\" DimIdx=\"1\" Code=\"Revenue\"/>"
                     "<ZRDSID CatId=\"" + Id("Cost") + "\" DimIdx=\"1\" Code=\"Cost\"/></DataPool>";
  return "<?xml version=\"1.0\"?><Document><VorquayReport><ZRDSConnection Cube=\"" + cube + "\">" + pool +
         "</ZRDSConnection>" +
         report_test::InLayout("<ReportAxis Identifier=\"col\"><NestGroup><Category RefId=\"" + Id("Revenue") +
                               "\"/><Category RefId=\"" + Id("Cost") + "\"/></NestGroup></ReportAxis>" + settings) +
         "</VorquayReport></Document>";
}

// Counts what a display-currency change asks of the cell values.
class CountingData : public CZRDataManager {
public:
  using CZRDataManager::CZRDataManager;
  void ClearAllCaches() override {
    ++clears;
    CZRDataManager::ClearAllCaches();
  }
  // Each refresh ends in a re-ranking here: the report asks the data
  // server for no filter.
  int ReRankAll() override {
    ++refreshes;
    return CZRDataManager::ReRankAll();
  }
  int clears = 0, refreshes = 0;
};

struct Loaded : report_test::LoadedReport {
  explicit Loaded(const std::string &text) : LoadedReport(text) {}
  CDisplayCurrencyList &List() { return *Grid().GetDisplayCurrencies(); }
  // The code of the measure's currency; empty when it has no pair.
  std::string CodeOf(const char *measure) {
    DWORD id = CategoryId("Measures", measure);
    for (int i = 0; i < List().GetCount(); ++i)
      if (List().GetAt(i).m_measure.GetId() == id)
        return static_cast<const char *>(List().GetAt(i).m_currency.GetCode());
    return "";
  }
  CountingData *CountClears() {
    CCurrentHeapScope scope(Grid().GetHeap());
    auto *data = new CountingData(Grid().GetHeap());
    data->Attach(&Grid(), Grid().GetSession(), &Line());
    delete Grid().ReplaceDataManager(data);
    return data;
  }
};

std::string CurrencyElement(const std::string &infos) { return "<Currency>" + infos + "</Currency>"; }

TEST(DisplayCurrency, EveryMeasureHoldsOnePairOfTheDefaultCurrency) {
  const DWORD measures = SqliteValue("SELECT count(*) FROM measures WHERE (status & 4096) = 0");
  ASSERT_GT(measures, 1u);
  zrdsTestReset();
  Loaded r(Text("<ReportSettings/>"));
  ASSERT_EQ(r.failure, "");
  // Bound, then set up again by the settings reader: still one pair each,
  // and each run told the data server once per measure.
  ASSERT_EQ(DWORD(r.List().GetCount()), measures);
  EXPECT_EQ(zrdsTestCallCount("zrdsSetDisplayCurrency"), 2 * measures);
  EXPECT_TRUE(r.List().IsComplete());
  const std::string defaultCode = "USD";
  ASSERT_EQ(SqliteValue("SELECT count(*) FROM currencies WHERE is_default = 1 AND code = '" + defaultCode + "'"), 1u);
  for (const char *measure : {"Revenue", "Cost", "Quantity"}) {
    EXPECT_EQ(r.CodeOf(measure), defaultCode) << measure;
    EXPECT_NE(r.List().GetMeasureFormatter(CategoryId("Measures", measure)), nullptr) << measure;
  }
  EXPECT_EQ(r.List().GetMeasureFormatter(CategoryId("Products", "Bikes")), nullptr);
  EXPECT_EQ(r.doc->m_bMultiCurrency, SqliteValue("SELECT count(*) FROM currencies") > 1);
  // The collection is held by the loader and once by the list, however
  // often the list was set up.
  EXPECT_EQ(r.Grid().GetCurrencies()->GetRefCount(), 2);
  // Nothing but default currencies: nothing written.
  EXPECT_EQ(r.Save().find("Currency"), std::string::npos);
}

TEST(DisplayCurrency, SavedChoicesAreAppliedAndWrittenBack) {
  struct Case {
    std::string infos;
    const char *revenue, *cost;  // the codes afterwards
    int calls;                   // zrdsSetDisplayCurrency calls of the read
    std::string written;         // the Currency element saved; empty: none
  };
  const std::string revenue = Id("Revenue"), cost = Id("Cost");
  const Case cases[] = {
      // A lower-case code selects the currency the server gives in upper
      // case.
      {"<CurrencyInfo Currency=\"eur\" RefId=\"" + revenue + "\"/>", "EUR", "USD", 1,
       "<Currency><CurrencyInfo Currency=\"EUR\" RefId=\"" + revenue + "\"/></Currency>"},
      // The default currency named: nothing to write back.
      {"<CurrencyInfo Currency=\"USD\" RefId=\"" + cost + "\"/>", "USD", "USD", 1, ""},
      // Unknown codes and ids, and entries lacking an attribute change
      // nothing; a sibling of another name after the first CurrencyInfo
      // counts.
      {"<CurrencyInfo Currency=\"XYZ\" RefId=\"" + revenue + "\"/><CurrencyInfo Currency=\"EUR\" RefId=\"424242\"/>"
       "<CurrencyInfo RefId=\"" + revenue + "\"/><CurrencyInfo Currency=\"EUR\" RefId=\"x1\"/>"
       "<Other Currency=\"jpy\" RefId=\"" + cost + "\"/>",
       "USD", "JPY", 1, "<Currency><CurrencyInfo Currency=\"JPY\" RefId=\"" + cost + "\"/></Currency>"},
      // Entries before the first CurrencyInfo are not read.
      {"<Other Currency=\"EUR\" RefId=\"" + cost + "\"/>", "USD", "USD", 0, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.infos);
    const DWORD setUp = SqliteValue("SELECT count(*) FROM measures WHERE (status & 4096) = 0");
    zrdsTestReset();
    Loaded r(Text("<ReportSettings>" + CurrencyElement(c.infos) + "</ReportSettings>"));
    ASSERT_EQ(r.failure, "");
    EXPECT_EQ(zrdsTestCallCount("zrdsSetDisplayCurrency"), 2 * setUp + DWORD(c.calls));
    EXPECT_EQ(r.CodeOf("Revenue"), c.revenue);
    EXPECT_EQ(r.CodeOf("Cost"), c.cost);
    std::string saved = r.Save();
    size_t from = saved.find("<Currency>"), to = saved.find("</Currency>");
    std::string element = from == std::string::npos ? "" : saved.substr(from, to + 11 - from);
    element = std::regex_replace(element, std::regex(">\\s+<"), "><");
    EXPECT_EQ(element, c.written) << saved;
    if (!c.written.empty()) {
      size_t end = saved.find("</ReportSettings>");
      EXPECT_EQ(saved.substr(to + 11, end - to - 11).find_first_not_of(" \r\n\t"), std::string::npos) << "written last";
    }
  }
}

TEST(DisplayCurrency, EachEntryReadClearsTheCachesAndRecalculatesOnce) {
  Loaded r(Text("<ReportSettings/>"));
  ASSERT_EQ(r.failure, "");
  CountingData *data = r.CountClears();
  CXMLDocument xml;
  const std::string text = "<?xml version=\"1.0\"?><ReportSettings>" +
                           CurrencyElement("<CurrencyInfo Currency=\"jpy\" RefId=\"" + Id("Revenue") +
                                           "\"/><CurrencyInfo Currency=\"nope\" RefId=\"" + Id("Cost") +
                                           "\"/><CurrencyInfo Currency=\"EUR\" RefId=\"424242\"/>") +
                           "</ReportSettings>";
  CXMLTextSource source(text.c_str());
  ASSERT_TRUE(xml.Parse(source));
  zrdsTestReset();
  r.List().ReadXml(xml.FindElement("ReportSettings"));
  // Two entries name a measure of the report; the unknown code still
  // refreshes, the unknown id does not get that far.
  EXPECT_EQ(data->clears, 2);
  EXPECT_EQ(data->refreshes, 2) << "one recalculation per entry";
  EXPECT_EQ(zrdsTestCallCount("zrdsSetDisplayCurrency"), 1u);
  EXPECT_EQ(r.CodeOf("Revenue"), "JPY");
}

TEST(DisplayCurrency, AFailedCallStopsTheSetUp) {
  Loaded r(Text("<ReportSettings/>"));
  ASSERT_EQ(r.failure, "");
  zrdsTestReset();
  zrdsTestFailNext("zrdsSetDisplayCurrency", ZRDS_E_UNKNOWN_ID);
  r.List().Init();
  EXPECT_EQ(r.List().GetCount(), 0) << "the remaining measures get no pair";
  EXPECT_EQ(zrdsTestCallCount("zrdsSetDisplayCurrency"), 1u);
  EXPECT_EQ(r.Grid().GetCurrencies()->GetRefCount(), 2);
}

TEST(DisplayCurrency, ACubeWithoutADefaultCurrencyGivesAnEmptyList) {
  entity_test::CubeVariant cube("UPDATE currencies SET is_default = 0;");
  zrdsTestReset();
  Loaded r(Text("<ReportSettings>" + CurrencyElement("<CurrencyInfo Currency=\"EUR\" RefId=\"" + Id("Revenue") + "\"/>") +
                    "</ReportSettings>",
                "variant"));
  ASSERT_EQ(r.failure, "");
  EXPECT_EQ(r.List().GetCount(), 0);
  EXPECT_EQ(zrdsTestCallCount("zrdsSetDisplayCurrency"), 0u);
  for (const char *measure : {"Revenue", "Cost"})
    EXPECT_EQ(r.List().GetMeasureFormatter(CategoryId("Measures", measure)), nullptr) << measure;
  EXPECT_EQ(r.doc->m_bMultiCurrency, 0);
  EXPECT_EQ(r.Save().find("Currency"), std::string::npos);
}

}  // namespace
}  // namespace display_currency_test
