// Calculated rows through a whole load and save: sums and differences
// inside percents of base and growths, a table of calculations made from a
// fixed seed, and references between calculated members on and off the
// axis. The saved report is XML to a standard parser, reads back into the
// same byte code, evaluates the same cells, and loaded again saves the same
// text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "DataManager.h"
#include "MainDoc.h"
#include "AxisMember.h"
#include "ReportAxes.h"
#include "ZRCategory.h"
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

std::string M(const char *measure) { return "<Ref RefId=\"" + Id("Measures", measure) + "\"/>"; }
std::string AllProducts() { return "<Ref RefId=\"" + std::to_string(report_test::RootId("Products")) + "\"/>"; }

// A reporter report: one row per expression (CatExp T<n + 1> for the n-th)
// but those `offAxis` names, the two years as columns.
std::string ReportText(const std::vector<std::string> &expressions, const std::vector<bool> &offAxis = {}) {
  static const char *const kDimensions[] = {"Years", "Products", "Regions", "Channels", "Measures"};
  std::string pool = "<DataPool>", rows;
  for (size_t i = 0; i < expressions.size(); ++i) {
    std::string id = "T" + std::to_string(i + 1);
    pool += "<CatExp ExpId=\"" + id + "\">" + expressions[i] + "</CatExp>";
    if (i >= offAxis.size() || !offAxis[i]) rows += "<Category RefId=\"" + id + "\"/>";
  }
  for (int i = 0; i < 5; ++i) pool += "<Dimension DimIdx=\"" + std::to_string(i) + "\" Code=\"" + kDimensions[i] + "\"/>";
  for (const char *name : {"Road", "Mountain", "City", "Wheels", "Brakes", "Bikes", "Parts"})
    pool += "<ZRDSID CatId=\"" + Id("Products", name) + "\" DimIdx=\"1\" Code=\"" + name + "\"/>";
  pool += "<ZRDSID CatId=\"" + std::to_string(report_test::RootId("Products")) + "\" DimIdx=\"1\" Code=\"All products\"/>";
  for (const char *name : {"Revenue", "Quantity"})
    pool += "<ZRDSID CatId=\"" + Id("Measures", name) + "\" DimIdx=\"4\" Code=\"" + name + "\"/>";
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
  // Every cell of the grid: its status and value; -1 for a cell whose
  // evaluation raised, a failure unless `raising` allows it.
  std::vector<std::pair<int, double>> Cells(bool raising = false) {
    CZRDatagrid &grid = *file->doc->GetDatagrid();
    CZRDataManager &data = *grid.GetDataManager();
    const int rows = grid.GetDisplayMemberCount(0), columns = grid.GetDisplayMemberCount(1);
    data.SetGridSize(rows, columns, 1, 1);
    // A row that cannot be evaluated fails only its own request.
    if (raising) data.SetFetchCapacity(1);
    std::vector<std::pair<int, double>> cells;
    for (int row = 0; row < rows; ++row)
      for (int column = 0; column < columns; ++column) {
        CZRValue v;
        try {
          data.GetCellValue(row, column, file->doc->GetCurrentPosition(2), &v, 0, 0, 0, 0);
        } catch (const CString &text) {
          if (!raising) ADD_FAILURE() << "row " << row << " column " << column << ": " << static_cast<const char *>(text);
          data.ClearCaches();
          cells.push_back({-1, 0.0});
          continue;
        }
        cells.push_back({int(v.status), v.status == ZRDS_CELL_VALUE ? v.GetDouble() : 0.0});
      }
    return cells;
  }
  // The report as a save writes it; a refused save fails the case named.
  bool Saved(const char *name, std::string &saved) {
    try {
      saved = file->Save();
    } catch (const CString &text) {
      ADD_FAILURE() << name << ": " << static_cast<const char *>(text);
      return false;
    }
    return true;
  }
  // The byte code of the row-th category on the row axis, nested
  // references flattened. The name pool forgets its CatExps when the load
  // ends, so the axis's own copy is what the load gave out.
  expression_test::Bytes RowByteCode(int row) {
    CAxisMember *member = file->doc->GetDatagrid()->GetAxes()->GetAxis(0)->GetMember(row, AXIS_LIST_ACTUAL);
    if (!member) {
      ADD_FAILURE() << "no row " << row;
      return {};
    }
    const CZRByteStream *stream = member->GetCategory()->GetExpression().GetStream();
    return stream ? expression_test::Expanded(*stream) : expression_test::Bytes{};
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


// Calculated rows made from a fixed seed: sums, differences, products,
// quotients and averages of one to five operands nested up to three deep,
// percents of base, growths, accumulations and ranks around them, one
// operator continuing another's chain, and references to calculated
// members on and off the axis.
class Generator {
public:
  // The CatExp children of expression `index` (T<index + 1>), which may
  // refer to the expressions before it.
  std::string Expression(int index) {
    m_before = index;
    switch (Pick(6)) {
      case 0: {  // an Op whose chain the next ones continue with one operand each
        std::string out = Expr(1 + Pick(3));
        for (int n = 1 + Pick(2); n > 0; --n) out += Op(Arithmetic(), Operand(Pick(2)));
        return out;
      }
      default: return Expr(1 + Pick(3));
    }
  }

private:
  int Pick(int n) { return int(m_rng() % unsigned(n)); }
  const char *Arithmetic() {
    static const char *const kOps[] = {"+", "-", "*", "/"};
    return kOps[Pick(4)];
  }
  std::string Leaf() {
    static const char *const kProducts[] = {"Road", "Mountain", "City", "Wheels", "Brakes", "Bikes", "Parts"};
    switch (Pick(10)) {
      case 0: return M(Pick(2) ? "Revenue" : "Quantity");
      case 1: return AllProducts();
      case 2: {
        static const char *const kValues[] = {"2", "-1", "1000000", "0.5", "3.25"};
        return "<Const Value=\"" + std::string(kValues[Pick(5)]) + "\"/>";
      }
      case 3:
        if (m_before > 0) return "<Ref RefId=\"T" + std::to_string(1 + Pick(m_before)) + "\"/>";
        [[fallthrough]];
      default: return R(kProducts[Pick(7)]);
    }
  }
  std::string Operand(int depth) { return depth > 0 && Pick(3) == 0 ? Expr(depth) : Leaf(); }
  // One Op, its operands at most `depth` - 1 deep.
  std::string Expr(int depth) {
    const int inner = depth - 1;
    auto operands = [&](int count) {
      std::string out;
      for (int i = 0; i < count; ++i) out += Operand(inner);
      return out;
    };
    switch (Pick(9)) {
      case 0: return Op("a", operands(1 + Pick(5)));
      case 1: return Op(Pick(2) ? "p" : "P", operands(2));
      case 2: return Op("t", operands(2));
      case 3: return Op("A", Pick(2) ? Leaf() : Expr(std::max(inner, 1)));
      case 4:
        return "<Op Code=\"rank\" RankId=\"" + std::to_string(1 + Pick(9)) + "\">" +
               (Pick(2) ? Leaf() : Expr(std::max(inner, 1))) + "</Op>";
      default: return Op(Arithmetic(), operands(1 + Pick(5)));
    }
  }
  std::mt19937 m_rng{20261217u};
  int m_before = 0;
};

TEST(CatExpReport, GeneratedCalculationsMeanAfterASaveWhatTheyMeantBefore) {
  // The forms that changed or vanished in a save, then the generated ones.
  std::vector<std::string> expressions = {
      Op("+", R("Bikes") + R("Bikes") + Op("/", R("Mountain") + R("Parts"))),
      Op("*", R("Road") + R("Road") + R("Road") + Op("/", R("City") + R("City") + R("Road") + R("City"))),
      Op("-", R("Parts") + Op("+", Op("*", Op("-", R("Wheels") + R("Road") + R("Mountain")) +
                                               "<Const Value=\"-1\"/>") +
                                       "<Const Value=\"1000000\"/>")),
      Op("+", R("City")),
      Op("/", R("City")),
      Op("/", Op("-", R("Parts"))),
      Op("A", M("Revenue")) + Op("+", M("Quantity")),
      Op("a", Op("p", M("Revenue") + AllProducts()) + M("Quantity")),
      Op("intersection", R("Road") + R("Bikes")),             // T9, off the axis
      Op("p", R("Bikes") + "<Ref RefId=\"T9\"/>"),           // T10, off the axis
      Op("+", "<Ref RefId=\"T10\"/>" + M("Quantity")),
      Op("p", R("Bikes") + "<Ref RefId=\"T9\"/>"),
  };
  std::vector<bool> offAxis(expressions.size());
  offAxis[8] = offAxis[9] = true;
  Generator generate;
  for (int i = 0; i < 300; ++i) {
    const int index = int(expressions.size());
    expressions.push_back(generate.Expression(index));
    offAxis.push_back(index % 10 == 0);
  }
  const std::string original = ReportText(expressions, offAxis);

  Loaded first(original, "catexp_generated.zrx");
  ASSERT_EQ(first.file->failure, "");
  const auto cells = first.Cells(true);
  std::vector<expression_test::Bytes> code;
  for (size_t i = 0, member = 0; i < expressions.size(); ++i) {
    if (offAxis[i]) {
      code.emplace_back();
      continue;
    }
    code.push_back(first.RowByteCode(int(member++)));
    EXPECT_FALSE(code.back().empty()) << "T" << i + 1 << " " << expressions[i];
  }

  const std::string saved = first.file->Save();
  ASSERT_TRUE(expression_test::Xmllint(saved, "catexp_generated_saved.zrx"));
  Loaded second(saved, "catexp_generated.zrx");
  ASSERT_EQ(second.file->failure, "");
  const auto again = second.Cells(true);
  ASSERT_EQ(again.size(), cells.size());
  size_t row = 0, evaluated = 0, member = 0;
  for (size_t i = 0; i < expressions.size(); ++i) {
    if (offAxis[i]) continue;
    // What is on the axis reads back as the byte code it was.
    EXPECT_EQ(second.RowByteCode(int(member++)), code[i]) << "T" << i + 1 << " " << expressions[i];
    for (size_t column = 0; column < 2; ++column, ++row) {
      const size_t at = row;
      EXPECT_EQ(again[at].first, cells[at].first) << "T" << i + 1 << " " << expressions[i];
      if (cells[at].first == ZRDS_CELL_VALUE) {
        ++evaluated;
        EXPECT_DOUBLE_EQ(again[at].second, cells[at].second) << "T" << i + 1 << " " << expressions[i];
      }
    }
  }
  EXPECT_EQ(row, cells.size());
  EXPECT_GT(evaluated, cells.size() / 2) << "most generated cells evaluate";
  EXPECT_EQ(second.file->Save(), saved);
}


// Stored reports close sibling Ops with an Op that holds only the operator:
// rank(X) + Y * Z as <Op rank>X</Op><Op *>Y Z</Op><Op +/>. Such a row reads
// and evaluates as the form that nests it, and a save writes it back as it
// was stored.
TEST(CatExpReport, SiblingOpsClosedByAnOperatorEvaluateAsTheirNestedForm) {
  std::vector<std::string> expressions;
  for (const std::string f : {"rank", "A", "p", "P", "t"}) {
    const std::string value = f == "rank"  ? "<Op Code=\"rank\" RankId=\"1\">" + M("Revenue") + "</Op>"
                              : f == "A" ? Op(f, M("Revenue"))
                                         : Op(f, M("Revenue") + M("Quantity"));
    expressions.push_back(value + Op("*", M("Quantity") + M("Revenue")) + "<Op Code=\"+\"/>");
    expressions.push_back(Op("+", value + Op("*", M("Quantity") + M("Revenue"))));
  }
  Loaded first(ReportText(expressions), "catexp_closed_by_operator.zrx");
  ASSERT_EQ(first.file->failure, "");
  const auto cells = first.Cells(true);
  ASSERT_EQ(cells.size(), expressions.size() * 2);
  for (size_t i = 0; i < expressions.size(); i += 2) {
    const expression_test::Bytes stored = first.RowByteCode(int(i));
    EXPECT_FALSE(stored.empty()) << expressions[i];
    EXPECT_EQ(stored, first.RowByteCode(int(i) + 1)) << expressions[i];
    for (size_t column = 0; column < 2; ++column) {
      const auto stored = cells[2 * i + column], nested = cells[2 * i + 2 + column];
      EXPECT_EQ(stored.first, nested.first) << expressions[i];
      EXPECT_DOUBLE_EQ(stored.second, nested.second) << expressions[i];
      // A rank has no value to add to (docs/limits.md); the others do.
      if (i > 0) {
        EXPECT_EQ(stored.first, ZRDS_CELL_VALUE) << expressions[i];
      }
    }
  }
  // Saved, each is written as the form that nests it is, which the save
  // keeps as it was.
  std::map<std::string, std::string> read, saved;
  for (const std::string &e : CatExps(ReportText(expressions))) read[e.substr(0, e.find(' '))] = e.substr(e.find(' '));
  for (const std::string &e : CatExps(first.file->Save())) saved[e.substr(0, e.find(' '))] = e.substr(e.find(' '));
  for (size_t i = 0; i < expressions.size(); i += 2) {
    const std::string stored = "T" + std::to_string(i + 1), nested = "T" + std::to_string(i + 2);
    EXPECT_EQ(saved[nested], read[nested]) << expressions[i];
    EXPECT_EQ(saved[stored], read[nested]) << expressions[i];
  }
}

// T3 = p(Bikes, T1), T1 an intersection: loads, evaluates, saves and loads
// again the same whichever of them the rows show.
TEST(CatExpReport, NestedReferencesOnAndOffTheAxis) {
  const std::vector<std::string> expressions = {
      Op("intersection", R("Road") + R("Bikes")),
      Op("+", R("Road") + R("Mountain")),
      Op("p", R("Bikes") + "<Ref RefId=\"T1\"/>"),
  };
  struct Case {
    const char *name;
    std::vector<bool> offAxis;
  } cases[] = {
      {"neither on the axis", {true, false, true}},
      {"the percent on the axis", {true, false, false}},
      {"the intersection on the axis", {false, false, true}},
      {"both on the axis", {false, false, false}},
  };
  for (const Case &c : cases) {
    Loaded first(ReportText(expressions, c.offAxis), "catexp_nested.zrx");
    ASSERT_EQ(first.file->failure, "") << c.name;
    const auto cells = first.Cells(true);
    // T3's row, when it has one, follows T2's and T1's if that has one.
    const int percentRow = c.offAxis[0] ? 1 : 2;
    expression_test::Bytes percent;
    if (!c.offAxis[2]) {
      percent = first.RowByteCode(percentRow);
      EXPECT_FALSE(percent.empty()) << c.name;
    }
    std::string saved;
    if (!first.Saved(c.name, saved)) continue;
    Loaded second(saved, "catexp_nested.zrx");
    ASSERT_EQ(second.file->failure, "") << c.name;
    EXPECT_EQ(second.Cells(true), cells) << c.name;
    if (!c.offAxis[2]) {
      EXPECT_EQ(second.RowByteCode(percentRow), percent) << c.name;
    }
    EXPECT_EQ(second.file->Save(), saved) << c.name;
  }
}

// T3 = p(Bikes, T1) kept by an exception that a custom suppression format
// uses: the load ends with the name pool's expressions given up, and the
// exception's copy of T3 still names T1. Off the axis and on it, the report
// saves, and loaded again evaluates and saves the same.
TEST(CatExpReport, NestedReferenceKeptByAnExceptionOutlivesTheLoad) {
  const std::string fixture = report_test::ReadFixture("nested_reference_kept_by_exception.zrx");
  std::string onAxis = fixture;
  const std::string revenue = "<Category RefId=\"5006\"/>";
  onAxis.replace(onAxis.find(revenue) + revenue.size(), 0, "<Category RefId=\"T3\"/>");
  struct Case {
    const char *name;
    std::string text;
    int columns;
  } cases[] = {{"off the axis", fixture, 1}, {"on the axis", onAxis, 2}};
  for (const Case &c : cases) {
    Loaded first(c.text, "catexp_kept.zrx");
    ASSERT_EQ(first.file->failure, "") << c.name;
    EXPECT_EQ(first.file->doc->GetDatagrid()->GetDisplayMemberCount(1), c.columns) << c.name;
    const auto cells = first.Cells(true);
    std::string saved;
    if (!first.Saved(c.name, saved)) continue;
    EXPECT_EQ(CatExps(saved).size(), 2u) << c.name << saved;
    Loaded second(saved, "catexp_kept.zrx");
    ASSERT_EQ(second.file->failure, "") << c.name;
    EXPECT_EQ(second.Cells(true), cells) << c.name;
    EXPECT_EQ(second.file->Save(), saved) << c.name;
  }
}

// A calculation the load cannot take is left out with the member it defines
// and the calculations that refer to it, told on standard error: one over a
// category the cube no longer has, and one the load reads as byte code no
// CatExp writes back as (an accumulation whose constant the read leaves
// out, inside a sum; sibling Ops closed by more operators than they have
// values), as what a load keeps a save writes. The rest loads, evaluates
// and saves, and the saved report loads again without a word into the same
// cells.
TEST(CatExpReport, WhatALoadCannotTakeIsLeftOutWithAWarning) {
  auto ref = [](const char *product) { return "<Ref RefId=\"" + Id("Products", product) + "\"/>"; };
  const struct {
    const char *name;
    std::string text, warnings;
    int rows;
    std::vector<std::string> kept;  // the ExpIds written
  } cases[] = {
      {"over a missing category", report_test::ReadFixture("expression_over_missing_category.zrx"),
       "Warning: Expression T5 is left out with the members it defines (Expression T5 refers to 9200, which "
       "names nothing).\n"
       "Warning: Expression T6 is left out with the members it defines (Expression T6 refers to T5, which names "
       "nothing).\n",
       2, {"T7"}},
      {"read as no CatExp writes back",
       ReportText({
           "<Op Code=\"+\">" + ref("Road") + ref("Mountain") + "</Op>",
           "<Op Code=\"+\">" + ref("Road") + "<Op Code=\"A\"><Const Value=\"2\"/></Op></Op>",
           "<Op Code=\"A\">" + ref("Mountain") + "</Op><Op Code=\"*\">" + ref("City") + ref("Wheels") +
               "</Op><Op Code=\"-\"/><Op Code=\"+\"/>",
           "<Op Code=\"*\">" + ref("Road") + "<Ref RefId=\"T1\"/></Op>",
       }),
       "Warning: Expression T2 is left out with the members it defines (Expression T2 reads as a calculation "
       "that cannot be saved: a rank or accumulation is not over one value).\n"
       "Warning: Expression T3 is left out with the members it defines (Expression T3 reads as a calculation "
       "that cannot be saved: an operator finds fewer than two values).\n",
       2, {"T1", "T4"}},
  };
  for (const auto &c : cases) {
    testing::internal::CaptureStderr();
    Loaded first(c.text, "catexp_left_out.zrx");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.warnings) << c.name;
    ASSERT_EQ(first.file->failure, "") << c.name;
    EXPECT_EQ(first.file->doc->GetDatagrid()->GetDisplayMemberCount(0), c.rows) << c.name;
    const auto cells = first.Cells();
    for (const auto &cell : cells) EXPECT_EQ(cell.first, ZRDS_CELL_VALUE) << c.name;
    std::string saved;
    ASSERT_TRUE(first.Saved(c.name, saved));
    std::vector<std::string> written;
    for (const std::string &catExp : CatExps(saved)) written.push_back(catExp.substr(0, catExp.find(' ')));
    EXPECT_EQ(written, c.kept) << c.name << ": " << saved;

    testing::internal::CaptureStderr();
    Loaded second(saved, "catexp_left_out.zrx");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.name;
    ASSERT_EQ(second.file->failure, "") << c.name;
    EXPECT_EQ(second.Cells(), cells) << c.name;
    std::string again;
    ASSERT_TRUE(second.Saved(c.name, again));
    EXPECT_EQ(again, saved) << c.name;
  }
}

}  // namespace
}  // namespace catexp_report_test
