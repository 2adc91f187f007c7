// The line test of zero suppression and suppression by hidden exception
// ranges over reports of the sample cube: suppressible statuses by the
// application's options, the suppression mode, hide codes and state words,
// ranked and hidden members, lines fetched until a query shows a value to
// keep (predicted with SQL over the cube file), and driven definitions.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DataManager.h"
#include "Exceptions.h"
#include "MainApp.h"
#include "MainDoc.h"
#include "ReportAxes.h"
#include "Suppression.h"
#include "XMLDocument.h"
#include "ZRDatagrid.h"
#include "Datagrid/loaded_report.h"
#include "calc/grid_report.h"
#include "zrds32_test.h"

namespace line_suppression_test {
namespace {

using report_test::CategoryId;
using report_test::GridReport;
using report_test::Names;
using report_test::SqliteValue;

// Bits of one flag word: a caller combines what it asks for, and the same word returns the reason
// when the line qualifies.
constexpr int kZeros = CZRDataManager::LINE_ZEROS, kRanges = CZRDataManager::LINE_HIDDEN_RANGES,
              kIgnoreHidden = CZRDataManager::LINE_IGNORE_HIDDEN;

// The application's four options for the time of a test.
struct Options {
  // The values the tests start from: zeros and not-applicable cells are suppressible, divisions by
  // zero and overflows keep their line.
  BOOL zeros = TRUE, divideByZero = FALSE, notApplicable = TRUE, overflow = FALSE;
};
class OptionsScope {
public:
  // The saved copy is made in the initializer list, before Set changes the application. The
  // destructor therefore restores the earlier options even when an assertion leaves the test
  // early.
  explicit OptionsScope(const Options &o) : m_saved(Current()) { Set(o); }
  ~OptionsScope() { Set(m_saved); }

private:
  static Options Current() {
    CMainApp &app = GetMainApp();
    // Positional, so the order must follow the fields of Options: zeros, division by zero, not
    // applicable, overflow. All four are BOOL, and a swap would compile unnoticed.
    return {app.m_bSuppressZeros, app.m_bSuppressDivideByZero, app.m_bSuppressNotApplicable, app.m_bSuppressOverflow};
  }
  static void Set(const Options &o) {
    CMainApp &app = GetMainApp();
    app.m_bSuppressZeros = o.zeros;
    app.m_bSuppressDivideByZero = o.divideByZero;
    app.m_bSuppressNotApplicable = o.notApplicable;
    app.m_bSuppressOverflow = o.overflow;
  }
  Options m_saved;
};

CZRValue Value(BYTE status, double x = 0.0) {
  CZRValue v;
  v.SetDouble(x, status);
  return v;
}

// Tests the rule for a single value, without a report. A zero and the three special statuses each
// follow their own option; the remaining statuses are not suppressible even with every option on.
TEST(LineSuppression, SuppressibleValuesFollowTheOptions) {
  const Options defaults, allOn{TRUE, TRUE, TRUE, TRUE}, noZeros{FALSE, FALSE, TRUE, FALSE},
      noNa{TRUE, FALSE, FALSE, FALSE};
  // A zero stored as an integer with a scale of 2. It must count as zero just like a double 0.0,
  // whatever the storage form.
  CZRValue scaledZero;
  scaledZero.SetLong(0, ZRV_VALUE);
  scaledZero.scale = 2;
  struct Case {
    const char *what;
    CZRValue value;
    Options options;
    bool suppressible;
  };
  // Status 0 is suppressible even while it holds 12.0, so the status is looked at before the
  // number. A missing value, by contrast, keeps its line although a default CZRValue holds no
  // result.
  const Case cases[] = {
      {"zero", Value(ZRV_VALUE), defaults, true},
      {"scaled integer zero", scaledZero, defaults, true},
      {"zero, zeros kept", Value(ZRV_VALUE), noZeros, false},
      {"non-zero", Value(ZRV_VALUE, 0.25), allOn, false},
      {"status 0 holding a number", Value(0, 12.0), defaults, true},
      {"not applicable", Value(ZRV_NOT_AVAILABLE), defaults, true},
      {"not applicable, kept", Value(ZRV_NOT_AVAILABLE), noNa, false},
      {"division by zero", Value(ZRV_DIVIDE_BY_ZERO), defaults, false},
      {"division by zero, suppressed", Value(ZRV_DIVIDE_BY_ZERO), allOn, true},
      {"overflow", Value(ZRV_OVERFLOW), defaults, false},
      {"overflow, suppressed", Value(ZRV_OVERFLOW), allOn, true},
      {"not authorized", Value(ZRV_NOT_AUTHORIZED), allOn, false},
      {"wrong domain", Value(ZRV_WRONG_DOMAIN), allOn, false},
      {"missing", CZRValue(), allOn, false},
      {"error", Value(ZRV_ERROR), allOn, false},
      {"skipped measure", Value(ZRV_SKIPPED_MEASURE), allOn, false},
      {"rank not applicable", Value(20), allOn, false},
  };
  for (const Case &c : cases) {
    // The tested function takes no options; it reads them from the application, so they are set
    // for each case and put back before the next.
    OptionsScope scope(c.options);
    EXPECT_EQ(CZRDataManager::IsSuppressibleValue(c.value), c.suppressible) << c.what;
  }
}

// Rows Bikes and Parts by the channels Retail, Online and Wholesale, every
// cell stored in the cache beforehand, so the test reads no cube.
struct Stored : report_test::LoadedReport {
  // The default report has two rows and three columns. Other reports can be passed in, as the test
  // of ranked and hidden members does, and each starts with all its cells stored as zeros.
  explicit Stored(const std::string &text = GridReport({{{"Products", "Bikes"}, {"Products", "Parts"}}},
                                                       {{"Channels", "Retail"}, {"Channels", "Online"},
                                                        {"Channels", "Wholesale"}}))
      : LoadedReport(text) {
    EXPECT_EQ(failure, "");
    Data().SetGridSize(Grid().GetDisplayMemberCount(0), Grid().GetDisplayMemberCount(1), 1, 1);
    // Counts actual members, so hidden ones get a cell too; a cell left out could make a later
    // test go to the cube. Tests then overwrite the few cells that matter to them.
    for (int row = 0; row < Axes().GetMemberCount(0, 1); ++row)
      for (int column = 0; column < Axes().GetMemberCount(1, 1); ++column) Store(row, column, Value(ZRV_VALUE));
    // Last, so that the tests count from zero and a query made while loading is not charged to
    // them.
    zrdsTestReset();
  }
  CReportAxes &Axes() { return *Grid().GetAxes(); }
  CZRDataManager &Data() { return *Grid().GetDataManager(); }
  void Store(int row, int column, const CZRValue &v) { EXPECT_EQ(Data().StoreCellValue(row, column, &v, 0, 1), 0); }
  // The cells of a line, in the other axis's actual order.
  void StoreLine(int axis, int line, const std::vector<CZRValue> &values) {
    // For a row the values run along the columns, for a column along the rows. A shorter list
    // leaves the remaining cells at the zeros stored by the constructor.
    for (size_t i = 0; i < values.size(); ++i)
      axis == 0 ? Store(line, int(i), values[i]) : Store(int(i), line, values[i]);
  }
  // Returns 1 when the line may be suppressed and 0 when it stays. The flag word goes in as the
  // question and comes out as the reason, so it is copied first and handed back through `out` when
  // the caller wants it. The layer is the current one.
  int Test(int axis, int line, int flags, int *out = nullptr) {
    int answer = flags;
    int r = Data().TestLineSuppression(axis, line, doc->GetCurrentPosition(2), &answer);
    if (out) *out = answer;
    return r;
  }
};

// One cell that is not suppressible keeps the whole row, in the middle or last. The same three
// cells can give different answers under different options.
TEST(LineSuppression, ARowOfCachedCellsByStatus) {
  const Options defaults, divideByZero{TRUE, TRUE, TRUE, FALSE}, overflow{TRUE, FALSE, TRUE, TRUE},
      noNa{TRUE, FALSE, FALSE, FALSE}, noZeros{FALSE, FALSE, TRUE, FALSE};
  const CZRValue zero = Value(ZRV_VALUE);
  struct Case {
    const char *what;
    std::vector<CZRValue> cells;
    Options options;
    int result;
  };
  const Case cases[] = {
      {"zeros", {zero, zero, zero}, defaults, 1},
      {"a zero of status 0", {Value(0), zero, zero}, defaults, 1},
      {"not applicable among zeros", {zero, Value(ZRV_NOT_AVAILABLE), zero}, defaults, 1},
      {"not applicable kept", {zero, Value(ZRV_NOT_AVAILABLE), zero}, noNa, 0},
      {"division by zero", {zero, Value(ZRV_DIVIDE_BY_ZERO), zero}, defaults, 0},
      {"division by zero suppressed", {zero, Value(ZRV_DIVIDE_BY_ZERO), zero}, divideByZero, 1},
      {"overflow", {zero, zero, Value(ZRV_OVERFLOW)}, defaults, 0},
      {"overflow suppressed", {zero, zero, Value(ZRV_OVERFLOW)}, overflow, 1},
      {"an error cell", {zero, Value(ZRV_ERROR), zero}, defaults, 0},
      {"a cell not authorized, last", {zero, zero, Value(ZRV_NOT_AUTHORIZED)}, defaults, 0},
      {"a non-zero", {zero, Value(ZRV_VALUE, -0.5), zero}, defaults, 0},
      {"zeros kept", {zero, zero, zero}, noZeros, 0},
  };
  for (const Case &c : cases) {
    // A new report for each case, because testing a line can leave a mark in its state word that
    // would answer the next case without looking at the cells.
    Stored r;
    OptionsScope scope(c.options);
    r.StoreLine(0, 0, c.cells);
    int flags = 0;
    EXPECT_EQ(r.Test(0, 0, kZeros, &flags), c.result) << c.what;
    // The reason is compared when the row qualifies; for a row that stays, the word's content is
    // not part of this test.
    if (c.result) {
      EXPECT_EQ(flags, kZeros) << c.what;
    }
    EXPECT_EQ(zrdsTestCallCount("zrdsXQuery"), 0u) << c.what << ": cached cells are not asked again";
  }
}

TEST(LineSuppression, ANonZeroCellMarksItsRowAndColumn) {
  Stored r;
  r.Store(1, 2, Value(ZRV_VALUE, 7.0));
  // State 2 stands for a line about which nothing is known yet; storing a cell does not change it.
  // In these tests 1 marks a line known to hold a value to keep and 0 a line known to be zero.
  EXPECT_EQ(r.Axes().GetMemberSuppressionState(0, 1), 2);
  // The row is read up to column 2, where the 7.0 stops it. That one cell settles both lines
  // crossing there, so row 1 and column 2 are both marked.
  EXPECT_EQ(r.Test(0, 1, kZeros), 0);
  EXPECT_EQ(r.Axes().GetMemberSuppressionState(0, 1), 1);
  EXPECT_EQ(r.Axes().GetMemberSuppressionState(1, 2), 1);
  EXPECT_EQ(r.Axes().GetMemberSuppressionState(1, 0), 2) << "the zeros before it say nothing of their columns";
  // Known non-zero now: the column is refused without reading its cells.
  r.Store(1, 2, Value(ZRV_VALUE));
  // The only non-zero cell has just been overwritten with zero, so the cells alone would let the
  // column go. The answer 0 therefore comes from the mark left by the row's test.
  EXPECT_EQ(r.Test(1, 2, kZeros), 0);
}

// The suppression mode, hide codes and state words decide before any cell.
TEST(LineSuppression, ModeHideCodeAndStateWord) {
  struct Case {
    const char *what;
    int mode;
    int axis;
    int hide;   // the line's hide code
    // The word is written directly and contradicts the cells on purpose: a line of 9.0 marked 0
    // qualifies and a line of zeros marked 1 stays, which shows that no cell was consulted.
    int state;  // the line's state word; -1 left as loaded
    int flags;
    bool zeros;  // the line's cells are zeros, else 9.0
    int result;
    int answer;  // *flags when it qualifies
  };
  // The mode first removes the zero question for the axis it excludes: mode 3 leaves columns, 2
  // leaves rows, 1 both. Hide codes 1 and 2 then answer for the line and come back as the reason,
  // even for cells of 9.0, unless kIgnoreHidden is set. Code 8 gives no such answer, so the cells
  // decide.
  const Case cases[] = {
      {"columns only: a row ignores zeros", 3, 0, 0, -1, kZeros, true, 0, 0},
      {"columns only: a column", 3, 1, 0, -1, kZeros, true, 1, kZeros},
      {"rows only: a column ignores zeros", 2, 1, 0, -1, kZeros, true, 0, 0},
      {"rows only: a row", 2, 0, 0, -1, kZeros, true, 1, kZeros},
      {"rows and columns", 1, 1, 0, -1, kZeros, true, 1, kZeros},
      {"hidden with code 2 says so", 1, 0, 2, -1, kZeros, false, 1, 2},
      {"hidden with code 1, nothing asked", 1, 1, 1, -1, 0, false, 1, 1},
      {"code 2 ignored: the cells decide", 1, 0, 2, -1, kZeros | kIgnoreHidden, false, 0, 0},
      {"code 2 ignored: zeros", 1, 0, 2, -1, kZeros | kIgnoreHidden, true, 1, kZeros},
      {"code 8 is no answer", 1, 0, 8, -1, kZeros, false, 0, 0},
      {"known zero", 1, 0, 0, 0, kZeros, false, 1, kZeros},
      {"known non-zero", 1, 0, 0, 1, kZeros, true, 0, 0},
      {"known non-zero, no definition for the ranges", 1, 0, 0, 1, kZeros | kRanges, true, 0, 0},
      {"ranges without a format", 1, 0, 0, -1, kRanges, true, 0, 0},
  };
  for (const Case &c : cases) {
    Stored r;
    r.doc->GetSuppression()->m_nZeroMode = c.mode;
    const int line = 1;
    if (!c.zeros) {
      // The line crosses every member of the other axis, and 1 - axis turns rows into columns and
      // back. Filling all of them leaves no zero that could influence the answer.
      int count = r.Axes().GetMemberCount(1 - c.axis, 1);
      r.StoreLine(c.axis, line, std::vector<CZRValue>(size_t(count), Value(ZRV_VALUE, 9.0)));
    }
    if (c.hide) r.Axes().SetMemberHidden(c.axis, line, c.hide);
    if (c.state >= 0) r.Axes().SetMemberSuppressionState(c.axis, line, c.state);
    // Starts at -1, which is none of the expected answers, so a reason that was not written would
    // be noticed.
    int answer = -1;
    EXPECT_EQ(r.Test(c.axis, line, c.flags, &answer), c.result) << c.what;
    if (c.result) {
      EXPECT_EQ(answer, c.answer) << c.what;
    }
  }
}

// A ranked line is never hidden; ranked and hidden members of the other
// axis are not read, and a line with nothing left to read stays.
TEST(LineSuppression, RankedAndHiddenMembers) {
  const DWORD bikes = CategoryId("Products", "Bikes");
  std::string text = GridReport({{{"Products", "Bikes"}, {"Products", "Parts"}}},
                                {{"Channels", "Retail"}, {"Channels", "Online"}});
  // Must match, character for character, what GridReport writes for a member with neither a format
  // nor a hidden mark. GridReport cannot write rank information, so the finished text is edited.
  std::string plain = "<Category RefId=\"" + std::to_string(bikes) + "\"/>";
  // Without a match, find returns npos and the replace below would throw; the assertion names the
  // cause instead.
  ASSERT_NE(text.find(plain), std::string::npos);
  text.replace(text.find(plain), plain.size(),
               "<Category RefId=\"" + std::to_string(bikes) + "\"><RankInfo/></Category>");
  Stored r(text);
  ASSERT_NE(r.Axes().GetMemberRankInfo(0, 0, 1), nullptr);
  // All cells of this row are zeros and zeros are asked for, so nothing but the rank keeps it.
  EXPECT_EQ(r.Test(0, 0, kZeros), 0) << "the ranked row of zeros";
  // The value stands where the ranked Bikes row meets the Online column. Testing that column skips
  // Bikes and reads just the zero of Parts, so the column qualifies although it holds a 4.0.
  r.Store(0, 1, Value(ZRV_VALUE, 4.0));
  int flags = 0;
  EXPECT_EQ(r.Test(1, 1, kZeros, &flags), 1) << "the ranked row's value is not read";
  EXPECT_EQ(flags, kZeros);

  Stored hidden(GridReport({{{"Products", "Bikes"}}}, {{"Channels", "Retail"}, {"Channels", "Online"}}, {}, {},
                           {"Retail", "Online"}));
  // Hidden columns still count as members, so the row does have two cells to consider; the next
  // line checks that both are passed over.
  ASSERT_EQ(hidden.Axes().GetMemberCount(1, 1), 2);
  // All cells are skipped, and a line without one examined cell is not taken for a line of zeros.
  // It stays, and no query is sent.
  EXPECT_EQ(hidden.Test(0, 0, kZeros), 0) << "no cell examined";
  EXPECT_EQ(zrdsTestCallCount("zrdsXQuery"), 0u);
}

// Lines of the cube fetched at three cells a query: what the test expects
// of each line, and after how many queries the fetch stops, comes from SQL
// over the facts (a cell keeps its line when a fact under it has revenue).
TEST(LineSuppression, FetchedLinesStopAtTheFirstQueryWithAValue) {
  // The order matters: the cells are fetched in column order, and the expected number of queries
  // depends on the position of the first country with revenue.
  const Names countries = {{"Regions", "France"},        {"Regions", "Germany"}, {"Regions", "Netherlands"},
                           {"Regions", "Spain"},         {"Regions", "Sweden"},  {"Regions", "Canada"},
                           {"Regions", "United States"}, {"Regions", "Brazil"},  {"Regions", "Japan"},
                           {"Regions", "Australia"}};
  const int capacity = 3;
  for (const char *product : {"GL-300", "GL-100"}) {
    report_test::LoadedReport r(GridReport({{{"Products", product}}}, countries));
    ASSERT_EQ(r.failure, "");
    CZRDataManager &data = *r.Grid().GetDataManager();
    data.SetGridSize(1, int(countries.size()), 1, 1);
    // Three cells for each query, so the ten columns need up to four and an early stop can be seen
    // in the call count.
    ASSERT_EQ(data.SetFetchCapacity(capacity), 0);
    // The index of the first country where the product has a fact with revenue other than zero, or
    // -1 when there is none and the row may go.
    int firstKept = -1;
    for (size_t i = 0; i < countries.size() && firstKept < 0; ++i)
      if (SqliteValue("SELECT count(*) FROM facts WHERE revenue <> 0 AND product = " +
                      std::to_string(CategoryId("Products", product)) +
                      " AND country = " + std::to_string(CategoryId("Regions", countries[i].second))) > 0)
        firstKept = int(i);
    zrdsTestReset();
    int flags = kZeros;
    // The report has no layer axis, which is passed as layer -1.
    int result = data.TestLineSuppression(0, 0, -1, &flags);
    EXPECT_EQ(result, firstKept < 0 ? 1 : 0) << product;
    // Without a value all ten cells are fetched: (10 + 3 - 1) / 3 = 4 queries. With the first
    // value at index 4 the answer is 4 / 3 + 1 = 2, as the first query covers cells 0 to 2 and the
    // second 3 to 5.
    unsigned queries = firstKept < 0 ? unsigned((countries.size() + capacity - 1) / capacity)
                                     : unsigned(firstKept / capacity + 1);
    EXPECT_EQ(zrdsTestCallCount("zrdsXQuery"), queries) << product;
    // A kept row is marked 1. A row that qualified stays at 2, so the repeated test below has to
    // go through its cells again, this time from the cache.
    EXPECT_EQ(r.doc->GetDatagrid()->GetAxes()->GetMemberSuppressionState(0, 0), firstKept < 0 ? 2 : 1) << product;
    // Asked again, the line is answered from the cache.
    zrdsTestReset();
    // The first call used the word for its answer, so the question has to be written again.
    flags = kZeros;
    EXPECT_EQ(data.TestLineSuppression(0, 0, -1, &flags), result) << product;
    EXPECT_EQ(zrdsTestCallCount("zrdsXQuery"), 0u) << product;
  }
}

// Brazil sells nothing online: its Online cell is not applicable, which the
// options suppress or keep; the fetch runs on the test's layer and puts the
// current one back.
TEST(LineSuppression, ALineWithoutFactsFollowsTheNotApplicableOption) {
  // The premise of the test, taken from the facts: if the sample data ever gained such a sale, the
  // assertion would stop here instead of failing further down.
  ASSERT_EQ(SqliteValue("SELECT count(*) FROM facts WHERE country = " +
                        std::to_string(CategoryId("Regions", "Brazil")) +
                        " AND channel = " + std::to_string(CategoryId("Channels", "Online"))),
            0u);
  for (BOOL notApplicable : {TRUE, FALSE}) {
    OptionsScope scope({TRUE, FALSE, notApplicable, FALSE});
    // Two layers, so that the test can ask about 2025 and check afterwards which layer is current.
    report_test::LoadedReport r(GridReport({{{"Regions", "Brazil"}}}, {{"Channels", "Retail"}, {"Channels", "Online"}},
                                           {{"Years", "2024"}, {"Years", "2025"}}));
    ASSERT_EQ(r.failure, "");
    CZRDataManager &data = *r.Grid().GetDataManager();
    data.SetGridSize(1, 2, 1, 1);
    int current = data.GetLayer();
    int flags = kZeros;
    EXPECT_EQ(data.TestLineSuppression(1, 1, 1, &flags), notApplicable ? 1 : 0);
    EXPECT_EQ(data.GetLayer(), current);
    // The Retail column on the same layer holds a value and must stay under both settings, so the
    // option does not loosen the test for real numbers.
    flags = kZeros;
    EXPECT_EQ(data.TestLineSuppression(1, 0, 1, &flags), 0) << "Brazil sells in shops";
  }
}

// Definitions over the exceptions fixture (rows Bikes, Parts; columns
// Revenue, Cost; layer 2024), read while the report is current.
struct Definitions : report_test::LoadedReport {
  Definitions() : LoadedReport(report_test::ReadFixture("exceptions_grid.zrx")) {
    EXPECT_EQ(failure, "");
    Data().SetGridSize(Axes().GetMemberCount(0, 0), Axes().GetMemberCount(1, 0), 1, 1);
  }
  CReportAxes &Axes() { return *Grid().GetAxes(); }
  CZRDataManager &Data() { return *Grid().GetDataManager(); }
  // The attributes are appended directly after Name="D", so a caller starts them with a space. The
  // definition is made over this report's document and has to be used while the report is alive.
  std::unique_ptr<CZRException> Read(const std::string &attributes, const std::string &ranges) {
    CXMLDocument xml;
    CXMLTextSource source(("<?xml version=\"1.0\"?><Exception Name=\"D\"" + attributes + ">" + ranges + "</Exception>")
                              .c_str());
    EXPECT_TRUE(xml.Parse(source));
    auto def = std::make_unique<CZRException>(doc.get());
    EXPECT_TRUE(def->ReadXml(xml.FindElement("Exception")));
    return def;
  }
  static std::string Range(const char *style, double low, double high) {
    char text[160];
    // Seventeen significant digits bring a double back unchanged when it is read again. The tests
    // need that, as some ranges begin and end exactly at a value taken from the cube.
    snprintf(text, sizeof text, R"(<ExceptRange Style="%s" Low="%.17g" High="%.17g"/>)", style, low, high);
    return text;
  }
};

TEST(LineSuppression, HiddenRangesOfADefinition) {
  Definitions d;
  // What makes a range hide is its style name; a range with the same bounds under "Bold" does not.
  const std::string hidden = "Hidden style", other = "Bold";
  struct Case {
    const char *what;
    std::string ranges;
    CZRValue value;
    bool inside;
  };
  // Bounds belong to the range: 10 lies in 10 to 20. A status other than a value is compared as
  // 0.0, so the 5 stored with it plays no part and -1 to 1 matches. A hidden range in second place
  // counts, while one in sixth place does not, although 5.5 lies between 5 and 6.
  const Case cases[] = {
      {"inside", Definitions::Range(hidden.c_str(), 10, 20), Value(ZRV_VALUE, 10), true},
      {"above", Definitions::Range(hidden.c_str(), 10, 20), Value(ZRV_VALUE, 20.5), false},
      {"a range of another style", Definitions::Range(other.c_str(), 10, 20), Value(ZRV_VALUE, 15), false},
      {"a non-value reads as 0.0", Definitions::Range(hidden.c_str(), -1, 1), Value(ZRV_NOT_AVAILABLE, 5), true},
      {"the second hidden range", Definitions::Range(hidden.c_str(), 0, 1) + Definitions::Range(hidden.c_str(), 5, 6),
       Value(ZRV_VALUE, 5.5), true},
      {"a hidden range in sixth place",
       Definitions::Range(other.c_str(), 0, 0) + Definitions::Range(other.c_str(), 0, 0) +
           Definitions::Range(other.c_str(), 0, 0) + Definitions::Range(other.c_str(), 0, 0) +
           Definitions::Range(other.c_str(), 0, 0) + Definitions::Range(hidden.c_str(), 5, 6),
       Value(ZRV_VALUE, 5.5), false},
  };
  for (const Case &c : cases) {
    auto def = d.Read("", c.ranges);
    EXPECT_EQ(d.Data().IsInExceptionRange(c.value, def.get()), c.inside) << c.what;
  }
  // Without a definition there is no range, so the answer is false.
  EXPECT_FALSE(d.Data().IsInExceptionRange(Value(ZRV_VALUE, 15), nullptr));
}

// A definition driven by the Bikes row (it styles columns): the cell where a
// column crosses that row decides, fetched alone when not known; a driving
// line that is not on the axis never hides.
TEST(LineSuppression, TheDrivingCellDecides) {
  Definitions d;
  CZRValue revenue;
  {
    // The value is read in a report of its own, which leaves the caches of the reports under test
    // empty and their query counts meaningful.
    Definitions probe;
    ASSERT_EQ(probe.Data().GetCellValue(0, 0, probe.doc->GetCurrentPosition(2), &revenue, 0, 0, 1, 0), 0);
  }
  const double x = revenue.GetDouble();
  // The ranges are built around x, and a zero would not tell a fetched value from one that reads
  // as 0.0.
  ASSERT_GT(x, 0.0);
  struct Case {
    const char *what;
    std::string reference;
    double low, high;
    int answer;
    unsigned queries;
  };
  // With x = 100 the first range is 99 to 101 and hides, the second 101 to 102 and does not; both
  // need the one crossing cell. The third covers practically every number, yet answers 0 without a
  // query because its driving line is missing from the axis.
  const Case cases[] = {
      {"the driving cell is hidden", " ApplyTo=\"2\" RefId=\"7010\"", x - 1, x + 1, 1, 1},
      {"the driving cell is shown", " ApplyTo=\"2\" RefId=\"7010\"", x + 1, x + 2, 0, 1},
      {"the driving line is not on the axis", " ApplyTo=\"2\" RefId=\"7020\"", -1e308, 1e308, 0, 0},
  };
  for (const Case &c : cases) {
    Definitions g;
    auto def = g.Read(c.reference, Definitions::Range("Hidden style", c.low, c.high));
    // Confirms that ApplyTo="2" was read as a definition that styles columns, the precondition for
    // the driving row to be looked for.
    ASSERT_EQ(def->GetHideMode(), 2) << c.what;
    zrdsTestReset();
    EXPECT_EQ(g.Data().TestExceptionDriver(def.get(), 0), c.answer) << c.what;
    EXPECT_EQ(zrdsTestCallCount("zrdsXQuery"), c.queries) << c.what << ": the one cell fetched";
  }
  // The widest range without a reference: no driving line is named, so the ranges are not even
  // compared.
  auto undriven = d.Read("", Definitions::Range("Hidden style", -1e308, 1e308));
  EXPECT_EQ(d.Data().TestExceptionDriver(undriven.get(), 0), 0) << "no driving key";
}

// Rows GL-100 (format 2) and GL-300 (no format) by France and Germany at
// Revenue; format 2 uses the definition "D" given as its element text.
std::string FormattedReport(const std::string &definition) {
  // Rows and columns refer to the pool by CatId, and Code names the category in the cube. Format 2
  // finds its definition by name, so the inserted element must be called "D". Only the first row
  // has the format; GL-300 serves as the row without a definition.
  return R"(<?xml version="1.0"?><Document><VorquayReport><ZRDSConnection Cube="sales"><DataPool>
      <Dimension DimIdx="1" Code="Products"/><Dimension DimIdx="2" Code="Regions"/>
      <Dimension DimIdx="4" Code="Measures"/>
      <ZRDSID CatId="6001" DimIdx="1" Code="GL-100"/><ZRDSID CatId="6002" DimIdx="1" Code="GL-300"/>
      <ZRDSID CatId="6011" DimIdx="2" Code="France"/><ZRDSID CatId="6012" DimIdx="2" Code="Germany"/>
      <ZRDSID CatId="6021" DimIdx="4" Code="Revenue"/></DataPool></ZRDSConnection>)" +
         report_test::InLayout(R"(
      <ReportAxis Identifier="row"><NestGroup><NestLevel/>
        <Category RefId="6001" Format="2"/><Category RefId="6002"/></NestGroup></ReportAxis>
      <ReportAxis Identifier="col"><NestGroup><NestLevel/>
        <Category RefId="6011"/><Category RefId="6012"/></NestGroup></ReportAxis>
      <ReportSettings><FormatList>
        <Format Id="2"><ExceptUsed Name="D" RefId="6021"/></Format>)" +
                               definition + "</FormatList></ReportSettings>") +
         "</VorquayReport></Document>";
}

// A row tested for the hidden ranges of its member's definition: every cell
// inside (a definition of cells), or the one cell on the driving column.
TEST(LineSuppression, HiddenRangesOfTheMembersDefinition) {
  double france = 0, germany = 0;
  {
    // An empty definition, so no range plays a part while the two cells are read for the bounds.
    report_test::LoadedReport probe(FormattedReport("<Exception Name=\"D\"/>"));
    ASSERT_EQ(probe.failure, "");
    CZRDataManager &data = *probe.Grid().GetDataManager();
    data.SetGridSize(2, 2, 1, 1);
    CZRValue v;
    ASSERT_EQ(data.GetCellValue(0, 0, -1, &v, 0, 0, 1, 0), 0);
    france = v.GetDouble();
    ASSERT_EQ(data.GetCellValue(0, 1, -1, &v, 0, 0, 1, 0), 0);
    germany = v.GetDouble();
  }
  ASSERT_GT(france, 0.0);
  ASSERT_GT(germany, 0.0);
  // Together they form the narrowest range that contains both cells, since the bounds themselves
  // count as inside.
  const double low = std::min(france, germany), high = std::max(france, germany);
  auto range = [](double lo, double hi) { return Definitions::Range("Hidden style", lo, hi); };
  struct Case {
    const char *what;
    // Ranges alone, or, with a leading space, attributes followed by their own closing ">" and
    // then the ranges. The loop below tells the two forms apart by that space.
    std::string definition;  // the Exception element's attributes and ranges
    int row;
    int flags;
    int result;
    int answer;
    unsigned queries;
  };
  // Ending at high - 0.5 leaves the larger cell outside, and one cell is enough to keep the row.
  // When zeros are asked too, the cells of GL-100 are positive, so the ranges must be the reason
  // given. A driven definition looks at France alone; one driven by a row has no cell where it
  // crosses another row, so nothing is fetched.
  const Case cases[] = {
      {"every cell inside", range(low, high), 0, kRanges, 1, kRanges, 1},
      {"one cell outside", range(low, high - 0.5), 0, kRanges, 0, 0, 1},
      {"zeros asked too: the ranges qualify", range(low, high), 0, kZeros | kRanges, 1, kRanges, 1},
      {"no format: zeros alone", range(low, high), 1, kZeros | kRanges, 1, kZeros, 1},
      {"no format, no zeros asked", range(low, high), 1, kRanges, 0, 0, 0},
      {"driven by France: inside", " ApplyTo=\"1\" RefId=\"6011\">" + range(france, france), 0, kRanges, 1,
       kRanges, 1},
      {"driven by France: outside", " ApplyTo=\"1\" RefId=\"6011\">" + range(france + 1, france + 2), 0, kRanges, 0,
       0, 1},
      {"driven by a row: no crossing cell", " ApplyTo=\"2\" RefId=\"6001\">" + range(-1e308, 1e308), 0, kRanges, 0,
       0, 0},
  };
  for (const Case &c : cases) {
    // rfind with position 0 can match nowhere but at the start, so this asks whether the text
    // begins with a space.
    std::string element = c.definition.rfind(" ", 0) == 0 ? "<Exception Name=\"D\"" + c.definition + "</Exception>"
                                                           : "<Exception Name=\"D\">" + c.definition + "</Exception>";
    report_test::LoadedReport r(FormattedReport(element));
    ASSERT_EQ(r.failure, "") << c.what;
    CZRDataManager &data = *r.Grid().GetDataManager();
    data.SetGridSize(2, 2, 1, 1);
    zrdsTestReset();
    int flags = c.flags;
    // Layer -1, as this report has rows and columns only. The flag word holds the question before
    // the call and the reason after it.
    EXPECT_EQ(data.TestLineSuppression(0, c.row, -1, &flags), c.result) << c.what;
    if (c.result) {
      EXPECT_EQ(flags, c.answer) << c.what;
    }
    // Both cells of a row fit in one query, so each case that reads anything counts one. Zero
    // shows that the answer came from the definition or its absence.
    EXPECT_EQ(zrdsTestCallCount("zrdsXQuery"), c.queries) << c.what;
  }
}

}  // namespace
}  // namespace line_suppression_test
