// The ReportSettings element both ways, local suppression with a scripted
// data manager, and the refresh.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "AxisMember.h"
#include "DataManager.h"
#include "RankInfo.h"
#include "LayoutServices.h"
#include "ReportAxes.h"
#include "ReportAxis.h"
#include "Suppression.h"
#include "Datagrid/loaded_report.h"
#include "zrds32_test.h"

namespace report_settings_test {
namespace {

using report_test::CategoryId;
using report_test::Report;

// A report of two row members (Bikes, Parts) and three column members,
// reporter mode unless a RefId makes the row group explorer.
std::string Text(const std::string &settings, bool explorer = false) {
  // The pool entries and the RefIds further down get their ids from this one lookup, so a
  // reference in an axis matches a ZRDSID entry whatever number the category has.
  auto id = [](const char *dim, const char *name) { return std::to_string(CategoryId(dim, name)); };
  // Every category the two axes refer to is listed here, including the Measures root, which the
  // column group names by RefId in explorer mode.
  std::string pool = "<DataPool><Dimension DimIdx=\"1\" Code=\"Products\"/><Dimension DimIdx=\"4\" Code=\"Measures\"/>"
                     "<ZRDSID CatId=\"" + id("Products", "Bikes") + "\" DimIdx=\"1\" Code=\"Bikes\"/>"
                     "<ZRDSID CatId=\"" + id("Products", "Parts") + "\" DimIdx=\"1\" Code=\"Parts\"/>"
                     "<ZRDSID CatId=\"" + id("Products", "Apparel") + "\" DimIdx=\"1\" Code=\"Apparel\"/>"
                     "<ZRDSID CatId=\"" + id("Measures", "Revenue") + "\" DimIdx=\"4\" Code=\"Revenue\"/>"
                     "<ZRDSID CatId=\"" + id("Measures", "Cost") + "\" DimIdx=\"4\" Code=\"Cost\"/>"
                     "<ZRDSID CatId=\"" + std::to_string(report_test::RootId("Measures")) +
                     "\" DimIdx=\"4\" Code=\"Measures\"/></DataPool>";
  std::string rows = explorer ? "<NestGroup RefId=\"" + id("Products", "Bikes") + "\"/>"
                              : "<NestGroup><Category RefId=\"" + id("Products", "Bikes") + "\"/><Category RefId=\"" +
                                    id("Products", "Parts") + "\"/><Category RefId=\"" + id("Products", "Apparel") +
                                    "\"/></NestGroup>";
  return "<?xml version=\"1.0\"?><Document><VorquayReport><ZRDSConnection Cube=\"sales\">" + pool +
         "</ZRDSConnection>" + report_test::InLayout("<ReportAxis Identifier=\"row\">" + rows +
         "</ReportAxis><ReportAxis Identifier=\"col\">" +
         (explorer ? "<NestGroup RefId=\"" + std::to_string(report_test::RootId("Measures")) + "\">" : "<NestGroup>") +
         "<Category RefId=\"" + id("Measures", "Revenue") +
         "\"/><Category RefId=\"" + id("Measures", "Cost") + "\"/></NestGroup></ReportAxis>" + settings +
         "") + "</VorquayReport></Document>";
}

struct Loaded : report_test::LoadedReport {
  using LoadedReport::LoadedReport;
  // Dereferences the document's pointer without a check, so it needs a document that has a
  // suppression object. The tests that read settings through it first assert that the load
  // reported no failure.
  CZRSuppression &Suppression() { return *doc->GetSuppression(); }
};

TEST(ReportSettings, AttributesReadAsTheTableSays) {
  struct Case {
    const char *settings;
    // Expected numbers after the load. rangeMode is the mode stored in the threshold info, which
    // is checked apart from what GetMode() returns.
    int valueMode, zeroMode, rangeMode, legend;
  };
  // The mode words must match exactly: "Percent-row-total" and "80-20-Suppress-rows" differ by a
  // capital letter and leave mode 0. The legend flag ignores case, so "tRuE" gives 1, while "yes"
  // is not a true word and gives 0. An absent ShowLegend means shown.
  const Case cases[] = {
      {"<ReportSettings/>", 0, 0, 0, 1},
      {"<ReportSettings ValueMode=\"values\" ShowLegend=\"1\"/>", 0, 0, 0, 1},
      {"<ReportSettings ValueMode=\"percent-grand-total\" ShowLegend=\"tRuE\"/>", 8, 0, 0, 1},
      {"<ReportSettings ValueMode=\"Percent-row-total\" ShowLegend=\"yes\"/>", 0, 0, 0, 0},
      {"<ReportSettings Suppression=\"Zero\" 8020Suppression=\"80-20\"/>", 0, 0, 1, 1},
      {"<ReportSettings Suppression=\"zero-suppress-cols\" 8020Suppression=\"80-20-Suppress-rows\"/>", 0, 3, 0, 1},
  };
  for (const Case &c : cases) {
    Loaded r(Text(c.settings));
    ASSERT_EQ(r.failure, "") << c.settings;
    EXPECT_EQ(r.doc->GetValueMode(), c.valueMode) << c.settings;
    EXPECT_EQ(r.Suppression().m_nZeroMode, c.zeroMode) << c.settings;
    EXPECT_EQ(r.Suppression().GetThresholdInfo()->m_nMode, c.rangeMode) << c.settings;
    // The fifth case stores range mode 1 and still gets 0 here: a reporter document keeps the
    // setting it read but does not act on it.
    EXPECT_EQ(r.Suppression().GetThresholdInfo()->GetMode(), 0) << "reporter mode";
    EXPECT_EQ(r.doc->GetMainView()->m_bShowLegend, c.legend) << c.settings;
    // A reporter document never writes 8020Suppression; default values
    // write nothing.
    std::string saved = r.Save();
    EXPECT_EQ(saved.find("8020Suppression"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("Ranking"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("ShowCalcCategories"), std::string::npos) << saved;
  }
  // The explorer counterpart: here the 80-20 mode takes effect, and so it is also written back.
  Loaded e(Text("<ReportSettings 8020Suppression=\"80-20-suppress-cols\" AutoExcept=\"1\" AutoExceptSensitivity=\"7\"/>",
                true));
  ASSERT_EQ(e.failure, "");
  EXPECT_EQ(e.Suppression().GetThresholdInfo()->GetMode(), 3);
  // The grid has to report the same mode as the threshold info; 3 is the number behind
  // "80-20-suppress-cols".
  EXPECT_EQ(e.Grid().Get8020Mode(), 3);
  std::string saved = e.Save();
  EXPECT_NE(saved.find("8020Suppression=\"80-20-suppress-cols\""), std::string::npos) << saved;
  // AutoExcept was read from "1" and is written as "true". Searching for both attributes in one
  // string also pins their order and the single blank between them.
  EXPECT_NE(saved.find("AutoExcept=\"true\" AutoExceptSensitivity=\"7\""), std::string::npos) << saved;
}

TEST(ReportSettings, CalculatedCategoriesAndRanking) {
  // The calls being counted are made while the report loads, so the counter is reset before the
  // load, not after it. Without the later resets the counts would add up across the three reports.
  zrdsTestReset();
  Loaded shown(Text("<ReportSettings/>"));
  EXPECT_EQ(zrdsTestCallCount("zrdsSetCategoryClass"), 1u) << "absent: shown, told the data server";
  EXPECT_EQ(shown.doc->m_bShowCalcCategories, 1);
  zrdsTestReset();
  Loaded hidden(Text("<ReportSettings ShowCalcCategories=\"0\"><Ranking LastRankID=\"3\" RowRankIndex=\"-1\"/>"
                     "</ReportSettings>"));
  EXPECT_EQ(zrdsTestCallCount("zrdsSetCategoryClass"), 1u);
  EXPECT_EQ(hidden.doc->m_bShowCalcCategories, 0);
  EXPECT_EQ(hidden.Grid().m_nLastRankId, 3);
  // -1 stands for no rank index; it is accepted on reading although it is not written back.
  EXPECT_EQ(hidden.Grid().m_nRowRankIndex, -1);
  std::string saved = hidden.Save();
  EXPECT_NE(saved.find("ShowCalcCategories=\"0\""), std::string::npos) << saved;
  // The search string closes the element right after LastRankID, so a RowRankIndex or ColRankIndex
  // attribute written behind it would make the match fail.
  EXPECT_NE(saved.find("<Ranking LastRankID=\"3\"/>"), std::string::npos) << saved;
  // Shown when the flag already says so: nothing to tell.
  zrdsTestReset();
  Loaded again(Text("<ReportSettings ShowCalcCategories=\"TRUE\"/>"));
  EXPECT_EQ(zrdsTestCallCount("zrdsSetCategoryClass"), 0u);
  // Numbers must be whole and in range: "2x" has a trailing letter, and 99999999999 is above
  // 2147483647, the largest 32-bit signed integer. Either one fails the whole load instead of
  // falling back to a default.
  for (const char *bad : {"<ReportSettings ViewMode=\"2x\"/>", "<ReportSettings><Ranking LastRankID=\"99999999999\"/></ReportSettings>"}) {
    Loaded r(Text(bad));
    EXPECT_EQ(r.failure.rfind("ZRX Load Error : ", 0), 0u) << bad;
  }
}

// A governing rank's sort order and the rank index come out of a load, a
// refresh and a save as they went in, whether or not a display currency
// recalculates the grid while the settings are read.
TEST(ReportSettings, RankStateSurvivesTheFirstRefresh) {
  // Used three times: to find the element in the fixture, as the first case's settings, and as the
  // exact text the save must contain.
  const std::string ranking = "<Ranking LastRankID=\"1\" ColRankIndex=\"1\"/>";
  const std::string revenue = std::to_string(CategoryId("Measures", "Revenue"));
  struct Case {
    const char *what;
    std::string settings;
  };
  const Case cases[] = {
      {"no display currency", ranking},
      {"a display currency", ranking + "<Currency><CurrencyInfo Currency=\"EUR\" RefId=\"8003\"/></Currency>"},
  };
  for (const Case &c : cases) {
    std::string text = report_test::ReadFixture("ranked_products.zrx");
    // Has to hold before the replacement, because std::string::replace throws when its position is
    // npos.
    ASSERT_NE(text.find(ranking), std::string::npos);
    // The first case puts the element back unchanged; the second adds a Currency element right
    // behind it.
    text.replace(text.find(ranking), ranking.size(), c.settings);
    Loaded r(text);
    ASSERT_EQ(r.failure, "") << c.what;
    r.Grid().Refresh(0);
    EXPECT_EQ(r.Grid().m_nColRankIndex, 1) << c.what;
    CRankInfo *rank = r.Grid().GetGoverningRankInfo(1);
    ASSERT_NE(rank, nullptr) << c.what;
    EXPECT_EQ(rank->sortOrder, 1) << c.what;
    std::string saved = r.Save();
    EXPECT_NE(saved.find("SortOrder=\"descending\""), std::string::npos) << c.what << "\n" << saved;
    EXPECT_NE(saved.find(ranking), std::string::npos) << c.what << "\n" << saved;
    if (c.settings != ranking) {
      EXPECT_NE(saved.find("RefId=\"" + revenue + "\""), std::string::npos) << c.what << ": the currency was read";
    }
  }
}

// Line tests answered from a table: (axis, line) -> flags that matched.
class ScriptedData : public CZRDataManager {
public:
  using CZRDataManager::CZRDataManager;
  // The flags go in as the kinds asked for and come out as the kinds that matched. With 4
  // scripted, asking 4 | 8 returns 1 and leaves 4, while asking 8 alone returns 0 and leaves the
  // flags as they were.
  int TestLineSuppression(int nAxis, int nLine, int, int *pFlags) override {
    // Counted before the lookup, so lines without a scripted answer count too. The array has two
    // entries, so the axis must be 0 or 1.
    asked[nAxis]++;
    auto it = answers.find({nAxis, nLine});
    if (it == answers.end() || !(it->second & *pFlags)) return 0;
    *pFlags &= it->second;
    return 1;
  }
  std::map<std::pair<int, int>, int> answers;
  int asked[2] = {0, 0};
};

struct Scripted : Loaded {
  explicit Scripted(const std::string &settings) : Loaded(Text(settings)) {
    // The scope lasts to the end of the constructor, so it covers both the creation of the new
    // manager and the deletion of the old one.
    CCurrentHeapScope scope(Grid().GetHeap());
    data = new ScriptedData(Grid().GetHeap());
    data->Attach(&Grid(), Grid().GetSession(), &Line());
    // The grid hands back the manager it had, and the caller has to delete it. The data pointer is
    // kept just for scripting and reading the counts.
    delete Grid().ReplaceDataManager(data);
  }
  int32_t Hidden(int axis, int line) { return Grid().GetAxes()->GetMemberHidden(axis, line); }
  ScriptedData *data;
};

TEST(ReportSettings, LocalSuppressionByZeroAndExceptionRanges) {
  {
    // Columns only: the rows are left alone unless exception ranges are
    // asked for too.
    Scripted s("<ReportSettings Suppression=\"zero-suppress-cols\"/>");
    // Row 0 and column 1 both qualify as zero lines, so whether row 0 gets hidden depends on which
    // axes are asked, not on the answers.
    s.data->answers = {{{0, 0}, 4}, {{1, 1}, 4}};
    s.Suppression().ApplySuppression(4, 0);
    EXPECT_EQ(s.data->asked[0], 0);
    EXPECT_EQ(s.Hidden(1, 1), HIDE_ZERO_SUPPRESSED);
    s.Suppression().ApplySuppression(4 | 8, 0);
    // One question for each of the three rows. Row 0 then gets the zero code, since its scripted
    // answer is 4.
    EXPECT_EQ(s.data->asked[0], 3);
    EXPECT_EQ(s.Hidden(0, 0), HIDE_ZERO_SUPPRESSED);
  }
  {
    // Rows only: the columns are never asked.
    Scripted s("<ReportSettings Suppression=\"zero-suppress-rows\"/>");
    // Column 0 would match either kind, so a single question about it would show up in the count.
    s.data->answers = {{{1, 0}, 4 | 8}};
    s.Suppression().ApplySuppression(4 | 8, 0);
    EXPECT_EQ(s.data->asked[1], 0);
  }
  {
    // A hand-hidden member keeps code 1 (its state says zero); code 8 gives
    // way to 4; exception ranges hide with 8; a member that no longer
    // qualifies is shown again.
    Scripted s("<ReportSettings Suppression=\"zero\"/>");
    CReportAxes &axes = *s.Grid().GetAxes();
    axes.HideMember(0, 0, 1, AXIS_LIST_ACTUAL);
    axes.HideMember(0, 1, HIDE_EXCEPTION_SUPPRESSED, AXIS_LIST_ACTUAL);
    axes.HideMember(1, 1, HIDE_ZERO_SUPPRESSED, AXIS_LIST_ACTUAL);
    // Column 1 has no entry although it was hidden as zero above, so it no longer qualifies and
    // must come back. Row 1 starts with the exception code and now answers 4, row 2 starts shown
    // and answers 8.
    s.data->answers = {{{0, 0}, 4}, {{0, 1}, 4}, {{0, 2}, 8}};
    s.Suppression().ApplySuppression(4 | 8, 0);
    EXPECT_EQ(s.Hidden(0, 0), 1);
    EXPECT_EQ(axes.GetMemberSuppressionState(0, 0), 0);
    EXPECT_EQ(s.Hidden(0, 1), HIDE_ZERO_SUPPRESSED);
    EXPECT_EQ(s.Hidden(0, 2), HIDE_EXCEPTION_SUPPRESSED);
    EXPECT_EQ(s.Hidden(1, 1), 0);
    // Clearing takes the zero codes away, the others stay.
    s.Suppression().ClearSuppression(0);
    EXPECT_EQ(s.Hidden(0, 1), 0);
    EXPECT_EQ(s.Hidden(0, 2), HIDE_EXCEPTION_SUPPRESSED);
  }
}

TEST(ReportSettings, RefreshSuppressesLocallyAndClampsPositions) {
  Scripted s("<ReportSettings Suppression=\"zero\"/>");
  s.data->answers = {{{0, 2}, 4}};
  s.doc->SetCurrentPosition(0, 2, 0, 1, 1);
  // The flags are queued on the grid and taken up by the next refresh, which leaves them at 0.
  s.Grid().AddRefreshFlags(CZRDatagrid::REFRESH_ROWS | CZRDatagrid::REFRESH_CLEAR_ALL_SUPPRESSION);
  // Must be armed before the refresh: the failing filter query is what sends the grid to the
  // scripted line tests.
  zrdsTestFailNext("zrdsFilterQuery", ZRDS_E_BAD_REQUEST);
  s.Grid().Refresh(0);
  EXPECT_EQ(s.Grid().GetRefreshFlags(), 0u);
  EXPECT_EQ(s.Hidden(0, 2), HIDE_ZERO_SUPPRESSED) << "the server filter failed: local suppression";
  EXPECT_EQ(s.doc->GetCurrentPosition(0), -1) << "a changed axis forgets its position";
  EXPECT_EQ(s.Grid().m_bRefreshedOnce, 1);
  // Argument bits 4 and 8 skip the suppression kinds; without zero
  // suppression in the settings only exception ranges are asked.
  Scripted quiet("<ReportSettings/>");
  quiet.Grid().Refresh(CZRDatagrid::REFRESH_ARG_NO_ZERO | CZRDatagrid::REFRESH_ARG_NO_EXCEPTION_RANGES);
  EXPECT_EQ(quiet.data->asked[0] + quiet.data->asked[1], 0);
  quiet.Grid().Refresh(0);
  // With neither skip bit given, the exception ranges are asked once for each of the three rows.
  EXPECT_EQ(quiet.data->asked[0], 3);
  // Rank state: the layer has none; without rank members the rows have none.
  EXPECT_EQ(quiet.Grid().SetRankIndex(2, 0, AXIS_LIST_ACTUAL, 1), 0);
  // Set to 1 beforehand so that the reset to -1 shows. The call returns 0 and still clears the
  // stale index.
  quiet.Grid().m_nRowRankIndex = 1;
  EXPECT_EQ(quiet.Grid().SetRankIndex(0, 1, AXIS_LIST_ACTUAL, 0), 0);
  EXPECT_EQ(quiet.Grid().m_nRowRankIndex, -1);
  EXPECT_EQ(quiet.Grid().GetGoverningRankInfo(2), nullptr);
}

}  // namespace
}  // namespace report_settings_test
