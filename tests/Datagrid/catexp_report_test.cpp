// Calculated rows whose CatExp puts sums and differences inside percents of
// base and growths through a whole load and save: the saved report is XML
// to a standard parser, keeps each expression's form, evaluates the same
// cells, and loaded again saves the same text.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "DataManager.h"
#include "MainDoc.h"
#include "ReportAxes.h"
#include "ZRDatagrid.h"
#include "ZRValue.h"
#include "calc/cube_cells.h"
#include "Datagrid/expression_fixture.h"
#include "Datagrid/loaded_report.h"
#include "scratch.h"

namespace catexp_report_test {
namespace {

using report_test::CategoryId;

std::string Id(const char *dimension, const char *name) { return std::to_string(CategoryId(dimension, name)); }
std::string R(const char *product) { return "<Ref RefId=\"" + Id("Products", product) + "\"/>"; }
std::string Year(const char *year) { return "<Ref RefId=\"" + Id("Years", year) + "\"/>"; }
std::string Op(const std::string &code, const std::string &children) {
  return "<Op Code=\"" + code + "\">" + children + "</Op>";
}

// The elements below `e` without blanks between them.
std::string Compact(const CXMLElement *e) {
  std::string out;
  for (; e; e = e->GetNextSibling()) {
    if (e->GetType() != XML_NODE_ELEMENT) continue;
    out += "<" + std::string(e->GetName().GetString());
    for (const CXMLAttribute *a = e->GetFirstAttribute(); a; a = a->GetNext())
      out += " " + std::string(a->GetName()) + "=\"" + a->GetValueText() + "\"";
    std::string inner = Compact(e->GetFirstChild());
    out += inner.empty() ? "/>" : ">" + inner + "</" + e->GetName().GetString() + ">";
  }
  return out;
}

// A reporter report: one row per expression (CatExp T<n + 1> for the n-th),
// the two years as columns.
std::string ReportText(const std::vector<std::string> &expressions) {
  static const char *const kDimensions[] = {"Years", "Products", "Regions", "Channels", "Measures"};
  std::string pool = "<DataPool>", rows;
  for (size_t i = 0; i < expressions.size(); ++i) {
    std::string id = "T" + std::to_string(i + 1);
    pool += "<CatExp ExpId=\"" + id + "\">" + expressions[i] + "</CatExp>";
    rows += "<Category RefId=\"" + id + "\"/>";
  }
  for (int i = 0; i < 5; ++i) pool += "<Dimension DimIdx=\"" + std::to_string(i) + "\" Code=\"" + kDimensions[i] + "\"/>";
  for (const char *name : {"Road", "Mountain", "City", "Wheels", "Brakes", "Bikes", "Parts"})
    pool += "<ZRDSID CatId=\"" + Id("Products", name) + "\" DimIdx=\"1\" Code=\"" + name + "\"/>";
  std::string columns;
  for (const char *year : {"2024", "2025"}) {
    pool += "<ZRDSID CatId=\"" + Id("Years", year) + "\" DimIdx=\"0\" Code=\"" + year + "\"/>";
    columns += "<Category RefId=\"" + Id("Years", year) + "\"/>";
  }
  return "<?xml version=\"1.0\" standalone=\"yes\"?><Document><VorquayReport><ZRDSConnection Cube=\"sales\">" + pool +
         "</DataPool></ZRDSConnection>" +
         report_test::InLayout("<ReportAxis Identifier=\"row\"><NestGroup>" + rows +
                               "</NestGroup></ReportAxis><ReportAxis Identifier=\"col\"><NestGroup>" + columns +
                               "</NestGroup></ReportAxis>") +
         "</VorquayReport></Document>";
}

// A report file loaded as a conversion loads it, with its cells.
struct Loaded {
  explicit Loaded(const std::string &text, const std::string &name) : path(vqtest::ScratchPath(name)) {
    std::ofstream(path, std::ios::binary) << text;
    file = std::make_unique<report_test::LoadedFile>(path);
  }
  ~Loaded() { std::remove(path.c_str()); }
  // Every cell of the grid: its status and value.
  std::vector<std::pair<int, double>> Cells() {
    CZRDatagrid &grid = *file->doc->GetDatagrid();
    CZRDataManager &data = *grid.GetDataManager();
    const int rows = grid.GetDisplayMemberCount(0), columns = grid.GetDisplayMemberCount(1);
    data.SetGridSize(rows, columns, 1, 1);
    std::vector<std::pair<int, double>> cells;
    for (int row = 0; row < rows; ++row)
      for (int column = 0; column < columns; ++column) {
        CZRValue v;
        try {
          data.GetCellValue(row, column, file->doc->GetCurrentPosition(2), &v, 0, 0, 0, 0);
        } catch (const CString &text) {
          ADD_FAILURE() << "row " << row << " column " << column << ": " << static_cast<const char *>(text);
          data.ClearCaches();
          cells.push_back({-1, 0.0});
          continue;
        }
        cells.push_back({int(v.status), v.status == ZRDS_CELL_VALUE ? v.GetDouble() : 0.0});
      }
    return cells;
  }
  std::string path;
  std::unique_ptr<report_test::LoadedFile> file;
};

// The CatExp elements of a report text, each compacted, by ExpId.
std::vector<std::string> CatExps(const std::string &text) {
  CXMLDocument xml;
  CXMLTextSource source(text.c_str());
  EXPECT_TRUE(xml.Parse(source));
  std::vector<std::string> out;
  CXMLElement *pool = xml.FindElement("Document.VorquayReport.ZRDSConnection.DataPool");
  for (CXMLElement *e = pool ? pool->FindChild("CatExp") : nullptr; e; e = e->FindNextSibling("CatExp"))
    out.push_back(std::string(e->GetAttribute("ExpId", "")) + " " + Compact(e->GetFirstChild()));
  return out;
}

TEST(CatExpReport, SumsAndDifferencesInsideBracketsSaveAndLoadAgain) {
  const std::string y24 = Year("2024"), y25 = Year("2025");
  struct Case {
    const char *name;
    std::string expression;
  } cases[] = {
      {"percent of base over a sum of two", Op("p", Op("+", R("Road") + R("Mountain")) + y24)},
      {"percent of base over a sum of three", Op("p", Op("+", R("Road") + R("Mountain") + R("City")) + y24)},
      {"percent of base over a sum of four", Op("p", Op("+", R("Road") + R("Mountain") + R("City") + R("Wheels")) + y25)},
      {"percent of base over a difference of three", Op("p", Op("-", R("Bikes") + R("Road") + R("Mountain")) + y24)},
      {"percent of base over a sum less one", Op("p", Op("-", Op("+", R("Road") + R("Mountain")) + R("City")) + y24)},
      {"accumulated percent of base over a sum of three",
       Op("P", Op("+", R("Road") + R("Mountain") + R("City")) + y24)},
      {"accumulated percent of base over a difference of two", Op("P", Op("-", R("Bikes") + R("Road")) + y25)},
      {"growth from a sum of three to one", Op("t", Op("+", R("Road") + R("Mountain") + R("City")) + R("Bikes"))},
      {"growth from one to a difference of three", Op("t", R("Parts") + Op("-", R("Bikes") + R("Road") + R("City")))},
      {"growth between two sums", Op("t", Op("+", R("Road") + R("Mountain")) + Op("+", R("Wheels") + R("Brakes") + R("City")))},
      {"percent of base over a base that is a sum", Op("p", R("Road") + Op("+", y24 + y25))},
      {"growth over sums of four", Op("t", Op("+", R("Road") + R("Mountain") + R("City") + R("Wheels")) +
                                               Op("-", R("Bikes") + R("Parts") + R("Brakes") + R("City")))},
  };
  std::vector<std::string> expressions;
  for (const Case &c : cases) expressions.push_back(c.expression);
  const std::string original = ReportText(expressions);

  Loaded first(original, "catexp_report.zrx");
  ASSERT_EQ(first.file->failure, "");
  const auto cells = first.Cells();
  ASSERT_EQ(cells.size(), 2 * std::size(cases));
  // What a growth between two sums stands for, from the cube file.
  auto revenue = [](std::vector<const char *> products, const char *year) {
    double sum = 0;
    for (const char *product : products)
      sum += cube_cells::Expected({CategoryId("Products", product), CategoryId("Years", year)}, "Revenue");
    return sum;
  };
  for (int column = 0; column < 2; ++column) {
    const char *year = column == 0 ? "2024" : "2025";
    const double from = revenue({"Road", "Mountain"}, year), to = revenue({"Wheels", "Brakes", "City"}, year);
    ASSERT_EQ(cells[2 * 9 + column].first, ZRDS_CELL_VALUE);
    EXPECT_NEAR(cells[2 * 9 + column].second, (to - from) / from, 1e-9) << cases[9].name << " " << year;
  }
  for (size_t i = 0; i < cells.size(); ++i) EXPECT_EQ(cells[i].first, ZRDS_CELL_VALUE) << cases[i / 2].name;

  const std::string saved = first.file->Save();
  ASSERT_TRUE(expression_test::Xmllint(saved, "catexp_report_saved.zrx")) << saved;

  // Each expression keeps its form.
  const std::vector<std::string> written = CatExps(saved), given = CatExps(original);
  ASSERT_EQ(written.size(), given.size()) << saved;
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(written[i], given[i]) << cases[i].name;

  Loaded second(saved, "catexp_report.zrx");  // the same name, which the title holds
  ASSERT_EQ(second.file->failure, "");
  const auto again = second.Cells();
  ASSERT_EQ(again.size(), cells.size());
  for (size_t i = 0; i < cells.size(); ++i) {
    EXPECT_EQ(again[i].first, cells[i].first) << cases[i / 2].name << " column " << i % 2;
    EXPECT_DOUBLE_EQ(again[i].second, cells[i].second) << cases[i / 2].name << " column " << i % 2;
  }
  EXPECT_EQ(second.file->Save(), saved);
}

}  // namespace
}  // namespace catexp_report_test
