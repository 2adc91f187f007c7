// The text of cross-tab cells read from the sample cube through the data
// manager: numbers in their measure's format, zeros, divisions by zero and
// cells without facts with and without the blank-when flags, the texts of
// the other statuses, and percentages in the explorer's value modes.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "DataManager.h"
#include "Exceptions.h"
#include "ReportElements.h"
#include "FormatList.h"
#include "MainApp.h"
#include "MessageTables.h"
#include "ReportAxes.h"
#include "EntityStore.h"
#include "PrivateHeap.h"
#include "TreeMember.h"
#include "ZRCategory.h"
#include "ZRDatagrid.h"
#include "ZRValue.h"
#include "calc/grid_report.h"

namespace {

using report_test::CategoryId;
using report_test::GridReport;

double CubeSum(const std::string &sql) {
  std::string path = (entity_test::ProgramDir() / "data/cubes/sales.mdc").string();
  sqlite3 *db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt *s = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr), SQLITE_OK) << sql;
  double v = s && sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_double(s, 0) : NAN;
  sqlite3_finalize(s);
  sqlite3_close(db);
  return v;
}

struct CellGrid : report_test::LoadedReport {
  explicit CellGrid(const std::string &text) : LoadedReport(text) { Data().SetGridSize(Cells(0), Cells(1), 1, 1); }
  CZRDataManager &Data() { return *Grid().GetDataManager(); }
  CFormatList &Formats() { return *doc->GetFormatList(); }
  int Cells(int axis) { return Grid().GetDisplayMemberCount(axis); }
  std::string Text(int row, int column, CZRValue *supplied = nullptr) {
    CString text;
    EXPECT_EQ(doc->GetCellText(text, row, column, 0, 0, supplied, nullptr, 0), 1);
    return static_cast<const char *>(text);
  }
  CZRValue Fetch(int row, int column) {
    CZRValue v;
    Data().GetCellValue(row, column, doc->GetCurrentPosition(2), &v, 0, 0, 0, 1);
    return v;
  }
  // The default number format of a measure, as the cube names it.
  CNumFormatAtom *MeasureFormat(const char *measure) {
    return Formats().GetMeasureNumberAtom(CategoryId("Measures", measure));
  }
};

std::string Formatted(CNumFormatAtom *atom, double x) {
  CString text;
  GetDefaultLocaleFormatter()->FormatValue(x, atom->GetType(), atom->GetDecimals(), text);
  return static_cast<const char *>(text);
}

std::string Message(int id) { return static_cast<const char *>(CResourceString(id)); }

class CellText : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(GetMainApp().InitConversion(), 1); }
};

// GL-300 sells nothing (every fact 0), so its revenue is 0 and its margin
// share divides by zero; Bikes sell.
std::string MeasureReport() {
  return GridReport({{{"Products", "GL-300"}, {"Products", "Bikes"}}},
                    {{"Measures", "Revenue"}, {"Measures", "Margin %"}, {"Measures", "Margin"}});
}

TEST_F(CellText, NumbersZerosAndDivisionsByZero) {
  CellGrid g(MeasureReport());
  ASSERT_EQ(g.failure, "");
  ASSERT_EQ(g.Cells(0), 2);
  CNumFormatAtom *revenue = g.MeasureFormat("Revenue");
  ASSERT_NE(revenue->GetType(), 0) << "the cube names the measure's format";
  const double bikes = CubeSum(
      "SELECT sum(revenue) FROM facts WHERE product IN (SELECT id FROM categories WHERE id IN "
      "(SELECT child FROM relations WHERE parent IN (SELECT child FROM relations WHERE parent = " +
      std::to_string(CategoryId("Products", "Bikes")) + ")))");
  ASSERT_GT(bikes, 0);
  EXPECT_EQ(g.Text(1, 0), Formatted(revenue, bikes)) << "the measure's own format";
  EXPECT_EQ(g.Text(0, 0), Formatted(revenue, 0.0));
  EXPECT_EQ(g.Text(0, 1), Message(14150)) << "0 / 0";

  // Blank-when flags apply to fetched values only.
  // A zero is a value: its column's measure format decides; a division by
  // zero carries no format, so the current measure's format decides.
  revenue->SetBlankWhen(kBlankZero);
  g.Formats().GetMeasureNumberAtom(DWORD(g.Formats().GetMeasureId()))->SetBlankWhen(kBlankZero | kBlankDivideByZero);
  EXPECT_EQ(g.Text(0, 0), "");
  EXPECT_EQ(g.Text(0, 1), "");
  EXPECT_EQ(g.Text(1, 0), Formatted(revenue, bikes));
  CZRValue zero = g.Fetch(0, 0), divided = g.Fetch(0, 1);
  ASSERT_EQ(int(zero.status), ZRV_VALUE);
  ASSERT_EQ(int(divided.status), ZRV_DIVIDE_BY_ZERO);
  EXPECT_EQ(g.Text(0, 0, &zero), Formatted(revenue, 0.0)) << "a supplied zero shows";
  EXPECT_EQ(g.Text(0, 1, &divided), Message(14150));
}

TEST_F(CellText, CellsWithoutFactsAndOtherStatuses) {
  // Brazil sells nothing online.
  CellGrid g(GridReport({{{"Regions", "Brazil"}, {"Regions", "France"}}}, {{"Channels", "Online"}, {"Channels", "Retail"}}));
  ASSERT_EQ(g.failure, "");
  EXPECT_EQ(int(g.Fetch(0, 0).status), ZRV_NOT_AVAILABLE);
  EXPECT_EQ(g.Text(0, 0), Message(14157));
  EXPECT_NE(g.Text(1, 0), Message(14157));
  // The flags of the context measure's format (the measures are on no axis).
  CNumFormatAtom *context = g.Formats().GetMeasureNumberAtom(DWORD(g.Formats().GetMeasureId()));
  context->SetBlankWhen(kBlankZero | kBlankDivideByZero | kBlankNotAvailable);
  EXPECT_EQ(g.Text(0, 0), "");

  // Supplied statuses: the flags never blank them.
  struct Case {
    BYTE status;
    int text;  // 0: empty
  } cases[] = {{ZRV_NOT_AVAILABLE, 14157}, {20, 14157}, {23, 14157}, {25, 14157},
               {ZRV_DIVIDE_BY_ZERO, 14150}, {ZRV_OVERFLOW, 14151}, {ZRV_NOT_AUTHORIZED, 14152},
               {ZRV_WRONG_DOMAIN, 14153}, {ZRV_MISSING, 14154}, {ZRV_ERROR, 14155},
               {ZRV_SKIPPED_MEASURE, 14156}, {9, 0}, {10, 0}, {19, 0}, {26, 0}};
  for (const Case &c : cases) {
    CZRValue v;
    v.SetStatus(c.status);
    EXPECT_EQ(g.Text(0, 0, &v), c.text ? Message(c.text) : "") << int(c.status);
    EXPECT_NE(v.m_pFormat, nullptr) << "the supplied value gets the cell's format";
  }
}

// Two levels in one group on each axis: rows France under Europe and
// Americas on the outer level; columns Mountain under Bikes and Parts.
std::string TwoLevelReport() {
  auto id = [](const char *dimension, const char *name) { return std::to_string(CategoryId(dimension, name)); };
  auto ref = [&](int index, const char *dimension, const char *name) {
    return "<ZRDSID CatId=\"" + id(dimension, name) + "\" DimIdx=\"" + std::to_string(index) + "\" Code=\"" + name + "\"/>";
  };
  auto two = [&](const char *dimension, const char *parent, const char *inner, const char *outer) {
    return "<NestGroup><NestLevel/><NestLevel/><Category RefId=\"" + id(dimension, parent) + "\"><Category RefId=\"" +
           id(dimension, inner) + "\"/></Category><Category RefId=\"" + id(dimension, outer) + "\"/></NestGroup>";
  };
  return "<?xml version=\"1.0\"?><Document><VorquayReport><ZRDSConnection Cube=\"sales\"><DataPool>"
         "<Dimension DimIdx=\"0\" Code=\"Products\"/><Dimension DimIdx=\"1\" Code=\"Regions\"/>"
         + ref(0, "Products", "Bikes") + ref(0, "Products", "Mountain") + ref(0, "Products", "Parts") +
         ref(1, "Regions", "Europe") + ref(1, "Regions", "France") + ref(1, "Regions", "Americas") +
         "</DataPool></ZRDSConnection>" +
         report_test::InLayout("<ReportAxis Identifier=\"row\">" + two("Regions", "Europe", "France", "Americas") +
                               "</ReportAxis><ReportAxis Identifier=\"col\">" +
                               two("Products", "Bikes", "Mountain", "Parts") +
                               "</ReportAxis>") +
         "</VorquayReport></Document>";
}

TEST_F(CellText, PercentagesInTheExplorersValueModes) {
  CellGrid g(TwoLevelReport());
  ASSERT_EQ(g.failure, "");
  ASSERT_EQ(g.Cells(0), 2);
  ASSERT_EQ(g.Cells(1), 2);
  // Display indexes of the outer and inner member of each axis.
  int outer[2] = {-1, -1}, inner[2] = {-1, -1};
  const DWORD outerIds[2] = {CategoryId("Regions", "Americas"), CategoryId("Products", "Parts")};
  for (int axis = 0; axis < 2; ++axis)
    for (int i = 0; i < 2; ++i)
      (g.Grid().GetAxes()->GetMemberCategoryId(axis, i, 0, 0) == outerIds[axis] ? outer : inner)[axis] = i;
  ASSERT_TRUE(outer[0] >= 0 && inner[0] >= 0 && outer[1] >= 0 && inner[1] >= 0);
  CNumFormatAtom percent(12, 0, 2);
  CNumFormatAtom *plain = g.Formats().GetMeasureNumberAtom(DWORD(g.Formats().GetMeasureId()));
  const std::string na = Message(14157);
  struct Case {
    const char *what;
    int explorer, mode;
    bool innerRow, innerColumn;
    const char *shown;  // "%" a percentage, "n" the plain number, "na"
  } cases[] = {{"reporter mode shows the number", 0, 1, false, false, "n"},
               {"explorer, values", 1, 0, true, true, "n"},
               {"percent of row total", 1, 1, true, true, "%"},
               {"row subtotals: an outermost column", 1, 16, true, false, "%"},
               {"row subtotals: a column below it", 1, 16, false, true, "na"},
               {"column subtotals: an outermost row", 1, 32, false, true, "%"},
               {"column subtotals: a row below it", 1, 32, true, false, "na"},
               {"grand total", 1, 8, true, true, "%"}};
  for (const Case &c : cases) {
    const int row = c.innerRow ? inner[0] : outer[0], column = c.innerColumn ? inner[1] : outer[1];
    g.doc->m_bExplorer = 0;
    g.doc->SetValueMode(0);
    CZRValue v = g.Fetch(row, column);
    ASSERT_EQ(int(v.status), ZRV_VALUE) << c.what;
    const double x = v.GetDouble();
    g.doc->m_bExplorer = c.explorer;
    g.doc->SetValueMode(c.mode);
    const std::string expected = std::string(c.shown) == "%" ? Formatted(&percent, x)
                                 : std::string(c.shown) == "n" ? Formatted(plain, x)
                                                               : na;
    EXPECT_EQ(g.Text(row, column, &v), expected) << c.what;
  }
  // Without a percentage the not-available flag blanks the cell, supplied
  // or not.
  g.doc->m_bExplorer = 0;
  g.doc->SetValueMode(0);
  CZRValue v = g.Fetch(outer[0], inner[1]);
  g.doc->m_bExplorer = 1;
  g.doc->SetValueMode(16);
  plain->SetBlankWhen(kBlankNotAvailable);
  EXPECT_EQ(g.Text(outer[0], inner[1], &v), "");
  g.doc->SetValueMode(0);
}

TEST_F(CellText, CalculatedMembersHaveNoPercentage) {
  CellGrid g(MeasureReport());
  ASSERT_EQ(g.failure, "");
  CZRValue margin = g.Fetch(1, 2), revenue = g.Fetch(1, 0);
  ASSERT_EQ(int(margin.status), ZRV_VALUE);
  g.doc->m_bExplorer = 1;
  g.doc->SetValueMode(1);
  EXPECT_EQ(g.Text(1, 2, &margin), Message(14157)) << "Margin is calculated in the cube";
  CNumFormatAtom percent(12, 0, 2);
  EXPECT_EQ(g.Text(1, 0, &revenue), Formatted(&percent, revenue.GetDouble()));
  g.doc->m_bExplorer = 0;
  EXPECT_EQ(g.Text(1, 2, &margin), Formatted(g.MeasureFormat("Margin"), margin.GetDouble()));
  g.doc->SetValueMode(0);
}

}  // namespace

namespace {

// Rows Bikes and Parts, columns Revenue and Cost; both rows use a format
// whose exception definition is driven by the Revenue column: a row whose
// revenue lies above the threshold takes the style "Alert" (bold, red on a
// pattern) in every cell.
std::string StyledLineReport(DWORD measure, double threshold) {
  std::string report = GridReport({{{"Products", "Bikes"}, {"Products", "Parts"}}},
                                  {{"Measures", "Revenue"}, {"Measures", "Cost"}}, {}, {{"Bikes", 1}, {"Parts", 1}});
  const std::string revenue = std::to_string(CategoryId("Measures", "Revenue"));
  char low[64];
  std::snprintf(low, sizeof low, "%.3f", threshold);
  const std::string settings =
      "<ReportSettings><FormatList>"
      "<Format Id=\"1\"><ExceptUsed Name=\"BigRevenue\" RefId=\"" + std::to_string(measure) + "\"/></Format>"
      "<Style Name=\"Alert\"><FontRef RefId=\"0\" Specifier=\"0\"/><FontRef RefId=\"0\" Specifier=\"1\"/>"
      "<PatternRef RefId=\"0\" Specifier=\"0\"/><PatternRef RefId=\"0\" Specifier=\"1\"/></Style>"
      "<Exception Name=\"BigRevenue\" ApplyTo=\"1\" RefId=\"" + revenue + "\">"
      "<ExceptRange Style=\"Alert\" Low=\"" + low + "\"/></Exception>"
      "<FormatAtom Id=\"0\" Type=\"font\" Weight=\"700\"><Color R=\"255\"/></FormatAtom>"
      "<FormatAtom Id=\"0\" Type=\"pattern\" Style=\"3\"><Color Identifier=\"background\" R=\"192\" G=\"192\" B=\"192\"/>"
      "<Color Identifier=\"foreground\" B=\"128\"/></FormatAtom>"
      "</FormatList></ReportSettings>";
  const std::string end = std::string("</") + kReportLayoutElement + ">";
  report.insert(report.find(end), settings);
  return report;
}

double Revenue(const char *product) {
  const std::string id = std::to_string(CategoryId("Products", product));
  return CubeSum("WITH RECURSIVE d(id) AS (SELECT " + id +
                 " UNION SELECT r.child FROM relations r JOIN d ON r.parent = d.id AND r.rollup = 1)"
                 " SELECT sum(revenue) FROM facts WHERE product IN d");
}

TEST_F(CellText, TheCellsOfAStyledLineTakeTheStyle) {
  const double bikes = Revenue("Bikes"), parts = Revenue("Parts");
  ASSERT_GT(bikes, parts);
  DWORD measure = 0;
  {
    CellGrid probe(StyledLineReport(0, 0));
    ASSERT_EQ(probe.failure, "");
    measure = DWORD(probe.Formats().GetMeasureId());
  }
  CellGrid g(StyledLineReport(measure, (bikes + parts) / 2));
  ASSERT_EQ(g.failure, "");
  ASSERT_EQ(g.Formats().GetExceptionCount(), 1);
  for (int row = 0; row < 2; ++row) {
    const bool styled = g.Grid().GetAxes()->GetMemberCategoryId(0, row, 0, 0) == CategoryId("Products", "Bikes");
    for (int column = 0; column < 2; ++column) {
      const std::string where = std::to_string(row) + "," + std::to_string(column);
      CString text;
      CFormat *format = nullptr;
      g.doc->GetCellText(text, row, column, 0, 0, nullptr, &format, 0);
      ASSERT_NE(format, nullptr) << where;
      CFontAtom *font = g.Formats().GetFontAtom(format->GetEntryId(ENTRY_FONT));
      EXPECT_EQ(font->GetLogFontRef().lfWeight, styled ? 700 : 400) << where;
      EXPECT_EQ(font->GetColor(), styled ? 0x0000FFu : 0u) << where;

      CFontAtom cellFont;
      ASSERT_EQ(g.doc->GetCellFont(row, column, &cellFont), 1);
      EXPECT_EQ(cellFont.GetLogFontRef().lfWeight, styled ? 700 : 400) << where;

      COLORREF foreground = 1, background = 1;
      int style = -1;
      EXPECT_EQ(g.doc->GetExceptionPattern(row, column, &foreground, &background, &style), styled ? 1 : 0) << where;
      if (styled) {
        EXPECT_EQ(style, 3);
        EXPECT_EQ(foreground, 0x800000u);
        EXPECT_EQ(background, 0xC0C0C0u);
      }
    }
  }
  CFontAtom defaults;
  ASSERT_EQ(g.doc->GetDefaultFont(&defaults), 1);
  EXPECT_EQ(defaults.GetLogFontRef().lfWeight, 400);
  EXPECT_EQ(g.doc->GetDefaultFont(nullptr), 0);
  EXPECT_EQ(g.doc->GetCellFont(0, 0, nullptr), 0);

  // A changed definition reaches cached cells only once the formats of the
  // lines it drives are forgotten.
  const int partsRow = g.Grid().GetAxes()->GetMemberCategoryId(0, 0, 0, 0) == CategoryId("Products", "Parts") ? 0 : 1;
  auto partsWeight = [&] {
    CFontAtom font;
    g.doc->GetCellFont(partsRow, 1, &font);
    return font.GetLogFontRef().lfWeight;
  };
  ASSERT_EQ(partsWeight(), 400);
  g.Formats().FindException("BigRevenue")->GetRange(0)->m_dLow = 0;
  EXPECT_EQ(partsWeight(), 400) << "still the cached format";
  CZRByteStream *cost = g.Grid().GetAxes()->GetMemberKey(1, 1, 0), *revenue = g.Grid().GetAxes()->GetMemberKey(1, 0, 0);
  ASSERT_NE(g.Grid().GetAxes()->GetMemberCategoryId(1, 1, 0, 0), CategoryId("Measures", "Revenue"));
  g.Formats().InvalidateMemberFormats(cost, 1);
  EXPECT_EQ(partsWeight(), 400) << "another driving line";
  g.Formats().InvalidateMemberFormats(revenue, 0);
  EXPECT_EQ(partsWeight(), 400) << "the members of the other axis";
  g.Formats().InvalidateMemberFormats(revenue, 1);
  EXPECT_EQ(partsWeight(), 700) << "the rows the definition styles are formatted again";

  // Emptying the value cache releases the styled and merged formats.
  EXPECT_GT(g.Formats().GetTemporaryFormatCount(), 0);
  g.Data().ClearCaches();
  EXPECT_EQ(g.Formats().GetTemporaryFormatCount(), 0);
}

// A member taken out of its axis no longer drives the styles of the lines
// across: the rebuild of its group empties the value cache, so their cell
// formats are made again. (Forgetting the formats of the lines it drives,
// which the replacement does first, changes nothing the rebuild would not:
// a line one member drives lies on an axis of one group, and that group's
// rebuild always empties the cache.)
TEST_F(CellText, AGroupRebuiltForAReplacedDrivingMemberFormatsTheLinesItStyledAgain) {
  DWORD measure = 0;
  {
    CellGrid probe(StyledLineReport(0, 0));
    ASSERT_EQ(probe.failure, "");
    measure = DWORD(probe.Formats().GetMeasureId());
  }
  CellGrid g(StyledLineReport(measure, Revenue("Bikes") + Revenue("Parts")));
  ASSERT_EQ(g.failure, "");
  CReportAxes &axes = *g.Grid().GetAxes();
  const int partsRow = axes.GetMemberCategoryId(0, 0, 0, 0) == CategoryId("Products", "Parts") ? 0 : 1;
  const int revenueColumn = axes.GetMemberCategoryId(1, 0, 0, 0) == CategoryId("Measures", "Revenue") ? 0 : 1;
  auto partsWeight = [&] {
    CFontAtom font;
    g.doc->GetCellFont(partsRow, 1 - revenueColumn, &font);
    return font.GetLogFontRef().lfWeight;
  };
  ASSERT_EQ(partsWeight(), 400);
  g.Formats().FindException("BigRevenue")->GetRange(0)->m_dLow = 0;
  ASSERT_EQ(partsWeight(), 400) << "the cached format";

  CCategoryProxy revenue;
  revenue.SetEntity(g.Grid().GetEntityStore()->GetCategory(CategoryId("Measures", "Revenue"), TRUE));
  CTreeMember *replacement = nullptr;
  {
    CCurrentHeapScope scope(g.Grid().GetHeap());
    replacement = NewTreeMember(new CZRCategory(2, revenue, g.Grid(), -1, nullptr, FALSE), 0);
  }
  auto *driving = static_cast<CTreeMember *>(axes.GetMember(1, revenueColumn, AXIS_LIST_ACTUAL));
  ASSERT_EQ(axes.ReplaceMember(driving, replacement), 0);
  ASSERT_EQ(axes.GetMemberCategoryId(1, revenueColumn, 0, 0), CategoryId("Measures", "Revenue"));
  EXPECT_EQ(partsWeight(), 700);
}

}  // namespace
