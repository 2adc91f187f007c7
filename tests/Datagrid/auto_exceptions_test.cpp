// The automatic exception driver over a report of the sample cube, with
// cell values and highlighter flags scripted: which cells reach the
// highlighter and with what, the highlighter's threshold and type, the
// formats the cells are stored back with, and when nothing happens.
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "DataManager.h"
#include "ExceptionHighlighter.h"
#include "FormatList.h"
#include "MainDoc.h"
#include "MessageText.h"
#include "ReportAxes.h"
#include "Suppression.h"
#include "calc/grid_report.h"

namespace {

using report_test::GridReport;
using report_test::Names;

// What the scripted highlighters were given and answer.
struct Script {
  // Keyed by the highlighter's own row and column. A test fills it after building its Grid, whose
  // constructor empties the whole script.
  std::map<std::pair<int, int>, int> flags;  // grid cell -> 1 high, 2 low
  // One entry per highlighter created, so its size tells how often the driver ran since the script
  // was reset.
  std::vector<std::tuple<int, int, double>> made;  // rows, columns, threshold
  std::vector<int> types;
  // Keyed by cell, so a value set twice counts once and the size is the number of distinct cells
  // that reached the highlighter.
  std::map<std::pair<int, int>, double> values;
  bool fail = false;
};
// Global because MakeScripted has no parameter through which a test could hand in its own script.
Script g_script;

class ScriptedHighlighter : public DmExceptionHighlighter {
public:
  using DmExceptionHighlighter::DmExceptionHighlighter;
  // Passes the value on to the real highlighter first, then notes it for the test.
  void SetValue(int r, int c, double v) override {
    DmExceptionHighlighter::SetValue(r, c, v);
    g_script.values[{r, c}] = v;
  }
  bool ComputeExceptions(int type) override {
    // Noted before the scripted failure, so a run that throws still leaves its type behind.
    g_script.types.push_back(type);
    if (g_script.fail) throw std::runtime_error("highlighter failed");
    // Flags outside the highlighter's size are skipped, as the script does not know how large a
    // grid the driver will ask for.
    for (auto &[cell, flag] : g_script.flags)
      if (cell.first < GetRows() && cell.second < GetColumns()) SetFlag(cell.first, cell.second, flag);
    return true;
  }
};

DmExceptionHighlighter *MakeScripted(int rows, int columns, double threshold) {
  g_script.made.emplace_back(rows, columns, threshold);
  return new ScriptedHighlighter(rows, columns, threshold);
}

// Cell (r, c) holds 100 + 10 r + c, with the cell's format when asked; the
// document's value mode of every read is kept.
class ScriptedCells : public CZRDataManager {
public:
  using CZRDataManager::CZRDataManager;
  // The two kinds of read are told apart by withFormat: the driver reads its input without a
  // format and stores cells back through a read with one. Cell (2, 1) gives 100 + 20 + 1 = 121.
  int GetCellValue(int row, int column, int, CZRValue *value, int, int, int list, int withFormat) override {
    CMainDoc *doc = GetDatagrid()->GetDocument();
    (withFormat ? formatModes : inputModes).push_back(doc->GetValueMode());
    value->SetDouble(100 + 10 * row + column, ZRV_VALUE);
    if (withFormat) value->m_pFormat = doc->GetFormatList()->GetCellFormat(row, column, nullptr, list);
    return DM_VALUE;
  }
  // The document's value mode at each read, in call order: reads without a format in the first
  // list, reads with one in the second.
  std::vector<int> inputModes, formatModes;
};

// A loaded report with scripted cells, set up so that the driver runs on refresh. The struct's
// name hides the base's Grid() accessor, which is why calls to it are written
// LoadedReport::Grid().
struct Grid : report_test::LoadedReport {
  explicit Grid(const std::vector<Names> &rows, const Names &columns) : LoadedReport(GridReport(rows, columns)) {
    // Clears what an earlier Grid left, so flags and the fail switch must be set after
    // construction.
    g_script = Script();
    previous = SetExceptionHighlighterMaker(MakeScripted);
    // Makes the grid's heap current while the replacement data manager is created and attached.
    CCurrentHeapScope scope(LoadedReport::Grid().GetHeap());
    data = new ScriptedCells(LoadedReport::Grid().GetHeap());
    data->Attach(&LoadedReport::Grid(), LoadedReport::Grid().GetSession(), &Line());
    // The grid hands back the manager it had, which is deleted here. The new one is in the grid's
    // hands; data is just a pointer for the tests to look through.
    delete LoadedReport::Grid().ReplaceDataManager(data);
    data->SetGridSize(Count(0), Count(1), 1, 1);
    // Both switches are needed: with either one off, a refresh creates no highlighter.
    doc->m_bExplorer = 1;
    doc->SetAutoExcept(1);
  }
  // Puts the former maker back, so that later tests do not get scripted highlighters.
  ~Grid() { SetExceptionHighlighterMaker(previous); }
  int Count(int axis) { return LoadedReport::Grid().GetAxes()->GetMemberCount(axis, AXIS_LIST_ACTUAL); }
  // The cell stored back into the value cache, or null.
  CFormat *Stored(int row, int column, bool &stored) {
    // A hit needs both a cached value and the value status. Look at stored before using the
    // returned format, which on a miss says nothing about the cell.
    CZRValue v;
    stored = data->GetCachedCellValue(row, column, &v, 0, AXIS_LIST_ACTUAL) == DM_VALUE && v.status == ZRV_VALUE;
    return v.m_pFormat;
  }
  CFormatPalette *Palette(UINT message) { return doc->GetFormatList()->FindPalette(ResolveMessage(message)); }
  ExceptionHighlighterMaker previous;
  ScriptedCells *data;
};

const Names kCountries = {{"Regions", "France"}, {"Regions", "Germany"}, {"Regions", "Japan"}, {"Regions", "Brazil"}};
const Names kChannels = {{"Channels", "Retail"}, {"Channels", "Online"}, {"Channels", "Wholesale"}};

TEST(AutoExceptions, ThresholdFollowsTheSensitivity) {
  const struct {
    int sensitivity;
    // The threshold falls as the sensitivity rises, from 4.8 at 2 to 1.5 at 5 and 0 at 10; 0 and 1
    // share the huge limit.
    double threshold;
  } cases[] = {{0, 1e20}, {1, 1e20}, {5, 1.5}, {10, 0.0}, {2, 4.8}};
  for (auto k : cases) {
    EXPECT_DOUBLE_EQ(CZRDatagrid::AutoExceptionThreshold(k.sensitivity), k.threshold) << k.sensitivity;
    // A fresh Grid per case empties the script, so exactly one highlighter is expected below.
    Grid g({kCountries}, kChannels);
    g.doc->SetAutoExceptSensitivity(k.sensitivity);
    g.LoadedReport::Grid().Refresh(0);
    ASSERT_EQ(g_script.made.size(), 1u) << k.sensitivity;
    EXPECT_DOUBLE_EQ(std::get<2>(g_script.made[0]), k.threshold) << k.sensitivity;
  }
}

TEST(AutoExceptions, TheRefreshTakesTheThresholdHandedToTheDatagridOnce) {
  Grid g({kCountries}, kChannels);
  g.doc->SetAutoExceptSensitivity(5);
  g.LoadedReport::Grid().SetAutoExceptThreshold(2.5);
  g.LoadedReport::Grid().Refresh(0);
  // The refresh has used up the handed threshold.
  EXPECT_FALSE(g.LoadedReport::Grid().HasAutoExceptThreshold());
  // The next refresh, handed nothing, goes by the sensitivity again.
  g.LoadedReport::Grid().Refresh(0);
  ASSERT_EQ(g_script.made.size(), 2u);
  EXPECT_DOUBLE_EQ(std::get<2>(g_script.made[0]), 2.5);
  EXPECT_DOUBLE_EQ(std::get<2>(g_script.made[1]), 1.5);
  // A threshold handed while the driver does not run is not kept for later.
  g.doc->SetAutoExcept(0);
  // The refresh with highlighting off must drop this 2.5. If it were kept, the last refresh would
  // use it instead of the 1.5 that sensitivity 5 gives.
  g.LoadedReport::Grid().SetAutoExceptThreshold(2.5);
  g.LoadedReport::Grid().Refresh(0);
  g.doc->SetAutoExcept(1);
  g.LoadedReport::Grid().Refresh(0);
  // Four refreshes but three highlighters, as the one with highlighting off made none.
  ASSERT_EQ(g_script.made.size(), 3u);
  EXPECT_DOUBLE_EQ(std::get<2>(g_script.made[2]), 1.5);
}

TEST(AutoExceptions, FlaggedCellsTakeTheExceptionPalettesAndOthersTheirFormat) {
  Grid g({kCountries}, kChannels);
  ASSERT_NE(g.Palette(kHighExceptionsMessage), nullptr);
  ASSERT_NE(g.Palette(kLowExceptionsMessage), nullptr);
  g_script.flags = {{{0, 1}, 1}, {{2, 0}, 2}};
  g.LoadedReport::Grid().Refresh(0);
  // One grid of all but the last row and column, with every cell's value.
  ASSERT_EQ(g_script.made.size(), 1u);
  EXPECT_EQ(std::get<0>(g_script.made[0]), g.Count(0) - 1);
  EXPECT_EQ(std::get<1>(g_script.made[0]), g.Count(1) - 1);
  EXPECT_EQ(g_script.types, std::vector<int>{0}) << "no dimension with status bit 0";
  // A cell that never arrived is read from the map as 0 and fails the comparison, since the
  // smallest expected value is 100.
  for (int r = 0; r < g.Count(0) - 1; ++r)
    for (int c = 0; c < g.Count(1) - 1; ++c) EXPECT_EQ(g_script.values[std::pair(r, c)], 100 + 10 * r + c) << r << "," << c;

  for (int r = 0; r < g.Count(0); ++r)
    for (int c = 0; c < g.Count(1); ++c) {
      bool stored = false;
      CFormat *format = g.Stored(r, c, stored);
      bool inGrid = r < g.Count(0) - 1 && c < g.Count(1) - 1;
      // The last row and column are neither judged nor stored back.
      EXPECT_EQ(stored, inGrid) << r << "," << c;
      if (!inGrid) continue;
      // Asked for after the refresh, the format list still gives the cell's ordinary format, so a
      // flagged cell's stored format must be a different object.
      CFormat *plain = g.doc->GetFormatList()->GetCellFormat(r, c, nullptr, AXIS_LIST_ACTUAL);
      auto it = g_script.flags.find({r, c});
      if (it == g_script.flags.end()) {
        EXPECT_EQ(format, plain) << r << "," << c;
        continue;
      }
      CFormatPalette *palette = g.Palette(it->second == 1 ? kHighExceptionsMessage : kLowExceptionsMessage);
      ASSERT_NE(format, nullptr);
      EXPECT_NE(format, plain);
      // The font and the pattern are what is compared with the palette; the other entries are left
      // unchecked.
      EXPECT_EQ(format->GetEntryId(ENTRY_FONT), palette->GetEntryId(ENTRY_FONT)) << r << "," << c;
      EXPECT_EQ(format->GetEntryId(ENTRY_PATTERN), palette->GetEntryId(ENTRY_PATTERN)) << r << "," << c;
    }
}

TEST(AutoExceptions, TheTypeFollowsTheAxisWithAFlaggedDimension) {
  const Names years = {{"Years", "2024"}, {"Years", "2025"}};
  const struct {
    const char *name;
    std::vector<Names> rows;
    Names columns;
    int type;
  } cases[] = {{"years on rows", {years}, kChannels, 2},
               {"years on columns", {kCountries}, years, 1},
               {"neither", {kCountries}, kChannels, 0}};
  for (auto &k : cases) {
    Grid g(k.rows, k.columns);
    g.LoadedReport::Grid().Refresh(0);
    // Comparing the whole list also proves that the highlighter was asked once per refresh.
    EXPECT_EQ(g_script.types, std::vector<int>{k.type}) << k.name;
  }
}

TEST(AutoExceptions, NothingIsHighlightedOrStoredWhereTheDriverDoesNotRun) {
  const struct {
    const char *name;
    std::vector<Names> rows;
    Names columns;
    int setup;  // 0 none, 1 reporter mode, 2 80/20 mode, 3 highlighting off
  } cases[] = {
      {"one row", {{{"Regions", "France"}}}, kChannels, 0},
      {"one column", {kCountries}, {{"Channels", "Retail"}}, 0},
      {"reporter mode", {kCountries}, kChannels, 1},
      {"80/20 mode", {kCountries}, kChannels, 2},
      {"highlighting off", {kCountries}, kChannels, 3},
      {"measures on rows", {{{"Measures", "Revenue"}, {"Measures", "Cost"}}}, kChannels, 0},
      {"measures on columns", {kCountries}, {{"Measures", "Revenue"}, {"Measures", "Cost"}}, 0},
  };
  for (auto &k : cases) {
    Grid g(k.rows, k.columns);
    if (k.setup == 1) g.doc->m_bExplorer = 0;
    if (k.setup == 2) g.doc->GetSuppression()->GetThresholdInfo()->m_nMode = 1;
    if (k.setup == 3) g.doc->SetAutoExcept(0);
    g.LoadedReport::Grid().Refresh(0);
    EXPECT_TRUE(g_script.made.empty()) << k.name;
    EXPECT_TRUE(g.data->formatModes.empty()) << k.name << ": no cell stored back";
    // Starts as true so that the check below passes only if the lookup really reports a miss.
    bool stored = true;
    g.Stored(0, 0, stored);
    EXPECT_FALSE(stored) << k.name;
  }
}

TEST(AutoExceptions, CalculatedCellsTakePartAsZero) {
  // Margin is calculated in the cube; the driver runs when asked directly.
  Grid g({kCountries}, {{"Measures", "Revenue"}, {"Measures", "Margin"}, {"Measures", "Cost"}, {"Measures", "Quantity"}});
  // Called directly because a refresh does not run the driver with measures on an axis.
  g.LoadedReport::Grid().ApplyAutoExceptions(1.5);
  ASSERT_EQ(g_script.made.size(), 1u);
  for (int r = 0; r < g.Count(0) - 1; ++r)
    for (int c = 0; c < g.Count(1) - 1; ++c)
      EXPECT_EQ(g_script.values[std::pair(r, c)], c == 1 ? 0.0 : 100 + 10 * r + c) << r << "," << c;
}

TEST(AutoExceptions, SuppressedLinesAreNotStoredBack) {
  Grid g({kCountries}, kChannels);
  CReportAxes &axes = *g.LoadedReport::Grid().GetAxes();
  axes.SetMemberSuppressionState(0, 1, 0);
  axes.SetMemberSuppressionState(1, 0, 0);
  // The flagged cell lies in the suppressed row 1, so even an exception must not bring it back
  // into the cache.
  g_script.flags = {{{1, 1}, 1}};
  // Directly: the refresh's suppression would set the states afresh.
  g.LoadedReport::Grid().ApplyAutoExceptions(1.5);
  EXPECT_EQ(g_script.values.size(), size_t((g.Count(0) - 1) * (g.Count(1) - 1))) << "they still take part";
  for (int r = 0; r < g.Count(0) - 1; ++r)
    for (int c = 0; c < g.Count(1) - 1; ++c) {
      bool stored = false;
      g.Stored(r, c, stored);
      // Either suppressed line is enough: (0, 1) is stored, while (1, 1) and (0, 0) are not.
      EXPECT_EQ(stored, r != 1 && c != 0) << r << "," << c;
    }
}

TEST(AutoExceptions, TheValueModeIsZeroWhileValuesAreReadAndRestoredAfterwards) {
  for (bool fail : {false, true}) {
    Grid g({kCountries}, kChannels);
    // A mode other than 0, so that both the switch to 0 and the return to 2 can be seen.
    g.doc->SetValueMode(2);
    g_script.fail = fail;
    if (fail)
      EXPECT_THROW(g.LoadedReport::Grid().ApplyAutoExceptions(1.5), std::runtime_error);
    else
      g.LoadedReport::Grid().ApplyAutoExceptions(1.5);
    // Without this, the loop below would pass on an empty list.
    ASSERT_FALSE(g.data->inputModes.empty());
    for (int mode : g.data->inputModes) EXPECT_EQ(mode, 0) << "fail " << fail;
    for (int mode : g.data->formatModes) EXPECT_EQ(mode, 2) << "stored after the mode came back";
    // A failing highlighter ends the run before any cell is stored back, and a successful one
    // stores some.
    EXPECT_EQ(g.data->formatModes.empty(), fail);
    // Holds after the throw too, so the mode has to be restored while the exception leaves the
    // driver.
    EXPECT_EQ(g.doc->GetValueMode(), 2) << "fail " << fail;
  }
}

}  // namespace
