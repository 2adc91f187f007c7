// Position functions and value modes read through the data manager from
// explorer reports over the sample cube: every cell is checked against what
// this test computes with its own SQL over the cube file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <functional>
#include <string>
#include <vector>

#include "AxisMember.h"
#include "DataManager.h"
#include "ExprByteCode.h"
#include "MainDoc.h"
#include "ReportAxes.h"
#include "Datagrid/loaded_report.h"
#include "calc/cube_cells.h"
#include "calc/grid_report.h"

namespace position_cube_test {
namespace {

using cube_cells::Expected;
using cube_cells::ExpectCell;
using report_test::CategoryId;
using Bytes = std::vector<BYTE>;

// An explorer group: the category it opens (a root by its name) and how many
// levels below it the axis shows.
struct Group {
  std::string dimension, category;
  int levels;
};

std::string ExplorerReport(const Group &rows, const Group &columns, const Group &layers) {
  static const char *const kDimensions[] = {"Years", "Products", "Regions", "Channels", "Measures"};
  std::string pool = "<DataPool>";
  for (int i = 0; i < 5; ++i)
    pool += "<Dimension DimIdx=\"" + std::to_string(i) + "\" Code=\"" + kDimensions[i] + "\"/>";
  std::string axes;
  for (auto [identifier, group] : {std::pair{"row", rows}, {"col", columns}, {"layer", layers}}) {
    if (group.dimension.empty()) continue;
    int index = 0;
    while (group.dimension != kDimensions[index]) ++index;
    std::string id = std::to_string(CategoryId(group.dimension, group.category));
    pool += "<ZRDSID CatId=\"" + id + "\" DimIdx=\"" + std::to_string(index) + "\" Code=\"" + group.category + "\"/>";
    axes += std::string("<ReportAxis Identifier=\"") + identifier + "\"><NestGroup RefId=\"" + id + "\">";
    for (int level = 0; level < group.levels; ++level) axes += "<NestLevel/>";
    axes += "</NestGroup></ReportAxis>";
  }
  return "<?xml version=\"1.0\"?><Document><VorquayReport><ZRDSConnection Cube=\"sales\">" + pool +
         "</DataPool></ZRDSConnection>" + report_test::InLayout(axes) + "</VorquayReport></Document>";
}

// Input streams.
void PutU32(Bytes &b, DWORD v) {
  for (int i = 0; i < 4; ++i) b.push_back(BYTE(v >> (8 * i)));
}

Bytes One(DWORD id) {
  Bytes b = {BC_CLASS_LIST, BC_IDLIST};
  PutU32(b, 1);
  PutU32(b, id);
  b.push_back(BC_END);
  return b;
}

// The operand's header and body after its length, then `closing`.
void PutOperand(Bytes &b, BYTE opcode, const Bytes &operand, BYTE closing) {
  b.push_back(opcode);
  PutU32(b, DWORD(operand.size() - 1));
  b.insert(b.end(), operand.begin(), operand.end() - 1);
  b.push_back(closing);
}

Bytes Accumulate(const Bytes &x) {
  Bytes b = {BC_CLASS_POSITION};
  PutOperand(b, BC_ACCUM, x, BC_ACCUM_END);
  b.push_back(BC_END);
  return b;
}

Bytes Pair(BYTE opcode, const Bytes &x, const Bytes &y, BYTE end) {
  Bytes b = {BC_CLASS_POSITION, opcode};
  PutOperand(b, BC_BRACKET, x, BC_BRACKET_END);
  PutOperand(b, BC_BRACKET, y, BC_BRACKET_END);
  b.push_back(end);
  b.push_back(BC_END);
  return b;
}

struct Report : cube_cells::Loaded {
  explicit Report(const std::string &text, int explorer = 1) : Loaded(text) {
    EXPECT_EQ(failure, "");
    EXPECT_EQ(doc->m_bExplorer, explorer);
    Size();
  }
  // Rewrites a member's key in place (put back at the end).
  void SetKey(int axis, int index, const Bytes &bytes) {
    CZRByteStream *key = Axes().GetMemberKey(axis, index, 0);
    ASSERT_NE(key, nullptr);
    kept.push_back({key, Bytes(key->GetData(), key->GetData() + key->GetLength())});
    Put(key, bytes);
    Data().ClearCaches();
  }
  ~Report() {
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) Put(it->first, it->second);
  }
  static void Put(CZRByteStream *key, const Bytes &bytes) {
    key->Reset();
    int pos = 0;
    for (BYTE b : bytes) key->PutByte(pos, b);
    key->SetPosition(0);
  }
  // The cube's Revenue of the categories given plus those of a cell's
  // entries on the axes named.
  double Revenue(std::vector<DWORD> ids, int row = -1, int column = -1) {
    for (auto [axis, index] : {std::pair{0, row}, {1, column}})
      if (index >= 0)
        for (DWORD id : Categories(axis, index)) ids.push_back(id);
    int layer = doc->GetCurrentPosition(2);
    if (layer >= 0)
      for (DWORD id : Categories(2, layer)) ids.push_back(id);
    return Expected(ids, "Revenue");
  }
  int Count(int axis) { return Grid().GetDisplayMemberCount(axis); }
  std::vector<std::pair<CZRByteStream *, Bytes>> kept;
};

// Checks a computed cell: a value where the expectation is a number, a
// non-value where it is not (no facts, or a division by zero).
void ExpectComputed(const CZRValue &v, double expected, const std::string &where) {
  if (std::isfinite(expected)) {
    ExpectCell(v, expected, where);
  } else {
    EXPECT_NE(int(v.status), ZRDS_CELL_VALUE) << where;
  }
}

double Ratio(double a, double b) { return std::isnan(a) || std::isnan(b) || b == 0 ? NAN : a / b; }

TEST(PositionCube, AccumulateOverTheMonthsOfAYear) {
  // Rows: the product lines; columns: 2024's quarters and months.
  Report r(ExplorerReport({"Products", "All products", 1}, {"Years", "2024", 2}, {}));
  const DWORD bikes = CategoryId("Products", "Bikes");
  r.SetKey(0, 0, Accumulate(One(bikes)));
  const int columns = r.Count(1);
  ASSERT_GE(columns, 16) << "12 months, 4 quarters";
  double running = 0;
  for (int column = 0; column < columns; ++column) {
    double term = r.Revenue({bikes}, -1, column);
    running += std::isnan(term) ? 0 : term;
    ExpectCell(r.Read(0, column), running, "accumulated to column " + std::to_string(column));
  }
  // The other rows keep their own values.
  for (int column = 0; column < columns; ++column)
    ExpectCell(r.Read(1, column), r.Revenue({}, 1, column), "row 1 column " + std::to_string(column));
}

TEST(PositionCube, GrowthBetweenTwoYearsAndPercentOfBase) {
  // Rows: the years (and their summary); columns: the product lines.
  Report r(ExplorerReport({"Years", "All years", 1}, {"Products", "All products", 1}, {}));
  const DWORD y2024 = CategoryId("Years", "2024"), y2025 = CategoryId("Years", "2025");
  const DWORD bikes = CategoryId("Products", "Bikes");
  ASSERT_GE(r.Count(0), 2);
  r.SetKey(0, 0, Pair(BC_GROWTH, One(y2024), One(y2025), BC_GROWTH_END));
  r.SetKey(0, 1, Pair(BC_PCT_BASE, One(y2024), One(bikes), BC_PCT_BASE_END));
  int bikesColumn = -1;
  for (int column = 0; column < r.Count(1); ++column) {
    const std::string where = "column " + std::to_string(column);
    double a = r.Revenue({y2024}, -1, column), b = r.Revenue({y2025}, -1, column);
    ExpectComputed(r.Read(0, column), Ratio(b - a, a), "growth " + where);
    if (r.Categories(1, column) == std::vector<DWORD>{bikes}) bikesColumn = column;
    ExpectComputed(r.Read(1, column), Ratio(a, r.Revenue({y2024, bikes})), "percent of base " + where);
  }
  ASSERT_GE(bikesColumn, 0);
  ExpectCell(r.Read(1, bikesColumn), 1.0, "percent of base at its own member");
}

TEST(PositionCube, AFunctionAsAnOperandOfAFurtherCalculation) {
  // Rows: Revenue, Quantity and Cost; columns: products and their root. Row
  // 0 becomes a percent of base, accumulated percent of base or growth with
  // Quantity before or after it under each operator.
  const std::vector<std::string> products = {"Bikes", "Road", "Parts", "Mountain", "All products"};
  report_test::Names columns;
  for (const std::string &p : products) columns.push_back({"Products", p});
  Report r(report_test::GridReport({{{"Measures", "Revenue"}, {"Measures", "Quantity"}, {"Measures", "Cost"}}},
                                   columns),
           0);
  ASSERT_EQ(r.Count(1), int(products.size()));
  const DWORD revenue = CategoryId("Measures", "Revenue"), quantity = CategoryId("Measures", "Quantity"),
              cost = CategoryId("Measures", "Cost");
  const DWORD all = CategoryId("Products", "All products"), road = CategoryId("Products", "Road");
  // The cube's values of every column, asked of the cube file.
  std::vector<double> rev, qty, cst;
  for (const std::string &p : products) {
    const DWORD id = CategoryId("Products", p);
    rev.push_back(Expected({id}, "Revenue"));
    qty.push_back(Expected({id}, "Quantity"));
    cst.push_back(Expected({id}, "Cost"));
    ASSERT_TRUE(std::isfinite(rev.back()) && std::isfinite(qty.back()) && std::isfinite(cst.back())) << p;
  }
  const double allRevenue = Expected({all}, "Revenue");
  const int roadColumn = 1;
  struct Function {
    const char *what;
    Bytes bytes;  // header, the function, no end byte
    std::function<double(int)> value;
  };
  auto strip = [](Bytes b) {
    b.pop_back();
    return b;
  };
  const Function functions[] = {
      {"p(Revenue, All products)", strip(Pair(BC_PCT_BASE, One(revenue), One(all), BC_PCT_BASE_END)),
       [&](int c) { return rev[c] / allRevenue; }},
      // Road is the second column: nothing before it, all of it from there.
      {"P(Revenue, Road)", strip(Pair(BC_ACC_PCT_BASE, One(revenue), One(road), BC_ACC_PCT_BASE_END)),
       [&](int c) { return c >= roadColumn ? rev[roadColumn] / rev[roadColumn] : 0.0; }},
      {"t(Cost, Revenue)", strip(Pair(BC_GROWTH, One(cost), One(revenue), BC_GROWTH_END)),
       [&](int c) { return (rev[c] - cst[c]) / cst[c]; }},
  };
  struct Operator {
    BYTE opcode;
    char symbol;
    double (*apply)(double, double);
  };
  const Operator operators[] = {{BC_ADD, '+', [](double a, double b) { return a + b; }},
                                {BC_SUB, '-', [](double a, double b) { return a - b; }},
                                {BC_MUL, '*', [](double a, double b) { return a * b; }},
                                {BC_DIV, '/', [](double a, double b) { return Ratio(a, b); }}};
  Bytes quantityOperand = One(quantity);
  quantityOperand.erase(quantityOperand.begin());
  quantityOperand.pop_back();
  for (const Function &f : functions)
    for (const Operator &op : operators)
      for (bool first : {true, false}) {
        Bytes key = {BC_CLASS_POSITION};
        const Bytes &a = first ? Bytes(f.bytes.begin() + 1, f.bytes.end()) : quantityOperand;
        const Bytes &b = first ? quantityOperand : Bytes(f.bytes.begin() + 1, f.bytes.end());
        key.insert(key.end(), a.begin(), a.end());
        key.insert(key.end(), b.begin(), b.end());
        key.push_back(op.opcode);
        key.push_back(BC_END);
        r.SetKey(0, 0, key);
        const std::string what = first ? std::string(f.what) + " " + op.symbol + " Quantity"
                                       : std::string("Quantity ") + op.symbol + " " + f.what;
        for (int c = 0; c < r.Count(1); ++c) {
          double expected = first ? op.apply(f.value(c), qty[c]) : op.apply(qty[c], f.value(c));
          ExpectComputed(r.Read(0, c), expected, what + " at " + products[c]);
        }
        // The rows beside it keep their own values.
        ExpectCell(r.Read(1, 0), qty[0], what + ": Quantity row");
      }
}

TEST(PositionCube, ARankIsAnOperandOfAFurtherCalculation) {
  // Rows: Revenue and a rank of Revenue over the products of the columns;
  // the rank's key then goes on with Quantity and an operator.
  const std::vector<std::string> products = {"Bikes", "Road", "Parts", "Mountain"};
  std::string pool = "<DataPool><Dimension DimIdx=\"1\" Code=\"Products\"/><Dimension DimIdx=\"4\" Code=\"Measures\"/>";
  std::string columns;
  for (const std::string &p : products) {
    const std::string id = std::to_string(CategoryId("Products", p));
    pool += "<ZRDSID CatId=\"" + id + "\" DimIdx=\"1\" Code=\"" + p + "\"/>";
    columns += "<Category RefId=\"" + id + "\"/>";
  }
  const DWORD revenue = CategoryId("Measures", "Revenue"), quantity = CategoryId("Measures", "Quantity");
  pool += "<ZRDSID CatId=\"" + std::to_string(revenue) + "\" DimIdx=\"4\" Code=\"Revenue\"/>"
          "<CatExp ExpId=\"T9999\"><Op Code=\"rank\" RankId=\"1\"><Ref RefId=\"" + std::to_string(revenue) +
          "\"/></Op></CatExp></DataPool>";
  const std::string axes = "<ReportAxis Identifier=\"row\"><NestGroup><NestLevel/><Category RefId=\"" +
                           std::to_string(revenue) +
                           "\"/><Category RefId=\"T9999\"><RankInfo SortOrder=\"descending\" Label=\"r\"/></Category>"
                           "</NestGroup></ReportAxis><ReportAxis Identifier=\"col\"><NestGroup><NestLevel/>" +
                           columns + "</NestGroup></ReportAxis><ReportSettings><Ranking LastRankID=\"1\"/></ReportSettings>";
  Report r("<?xml version=\"1.0\"?><Document><VorquayReport><ZRDSConnection Cube=\"sales\">" + pool +
               "</ZRDSConnection>" + report_test::InLayout(axes) + "</VorquayReport></Document>",
           0);
  ASSERT_EQ(r.Count(0), 2);
  ASSERT_EQ(r.Count(1), int(products.size()));
  // The ranks by the cube file: 1 for the most revenue.
  std::vector<double> rev, qty, rank;
  for (const std::string &p : products) {
    rev.push_back(Expected({CategoryId("Products", p)}, "Revenue"));
    qty.push_back(Expected({CategoryId("Products", p)}, "Quantity"));
  }
  for (double v : rev) rank.push_back(1.0 + double(std::count_if(rev.begin(), rev.end(), [&](double o) { return o > v; })));
  CZRByteStream *key = r.Axes().GetMemberKey(0, 1, 0);
  ASSERT_NE(key, nullptr);
  const Bytes alone(key->GetData(), key->GetData() + key->GetLength());
  ASSERT_EQ(alone.back(), BC_END);
  for (size_t c = 0; c < products.size(); ++c) ExpectCell(r.Read(1, int(c)), rank[c], "rank at " + products[c]);
  for (BYTE op : {BC_ADD, BC_SUB, BC_MUL, BC_DIV}) {
    Bytes more(alone.begin(), alone.end() - 1);
    Bytes q = One(quantity);
    more.insert(more.end(), q.begin() + 1, q.end() - 1);
    more.push_back(op);
    more.push_back(BC_END);
    r.SetKey(0, 1, more);
    for (size_t c = 0; c < products.size(); ++c) {
      const double expected = op == BC_ADD ? rank[c] + qty[c] : op == BC_SUB ? rank[c] - qty[c]
                              : op == BC_MUL ? rank[c] * qty[c] : rank[c] / qty[c];
      ExpectCell(r.Read(1, int(c)), expected, "rank, Quantity, operator " + std::to_string(op) + " at " + products[c]);
    }
  }
  // Ranked by p(Revenue, All products) + Quantity: most of the order is
  // Quantity's, not Revenue's.
  const DWORD all = CategoryId("Products", "All products");
  const double allRevenue = Expected({all}, "Revenue");
  Bytes ranked(alone.begin(), alone.begin() + 6);
  Bytes operand = Pair(BC_PCT_BASE, One(revenue), One(all), BC_PCT_BASE_END);
  operand.pop_back();
  ranked.insert(ranked.end(), operand.begin(), operand.end());
  Bytes q = One(quantity);
  ranked.insert(ranked.end(), q.begin() + 1, q.end() - 1);
  ranked.push_back(BC_ADD);
  ranked.push_back(BC_RANK_END);
  ranked.push_back(BC_END);
  r.SetKey(0, 1, ranked);
  r.Axes().GetMember(0, 1, 1)->ReRank();
  std::vector<double> score;
  for (size_t c = 0; c < products.size(); ++c) score.push_back(rev[c] / allRevenue + qty[c]);
  for (size_t c = 0; c < products.size(); ++c) {
    const double expected =
        1.0 + double(std::count_if(score.begin(), score.end(), [&](double o) { return o > score[c]; }));
    ExpectCell(r.Read(1, int(c)), expected, "rank of the percent plus Quantity at " + products[c]);
  }
}

TEST(PositionCube, AccumulatedPercentOfBaseWithinTheCellsGroup) {
  // Columns: 2024's months grouped by quarter, each closed by its quarter;
  // the base is the second quarter.
  Report r(ExplorerReport({"Products", "All products", 1}, {"Years", "2024", 2}, {}));
  const DWORD bikes = CategoryId("Products", "Bikes"), q2 = CategoryId("Years", "2024 Q2");
  r.SetKey(0, 0, Pair(BC_ACC_PCT_BASE, One(bikes), One(q2), BC_ACC_PCT_BASE_END));
  const double base = r.Revenue({bikes, q2});
  ASSERT_GT(base, 0);
  double running = 0;
  int checked = 0;
  for (int column = 0; column < r.Count(1); ++column) {
    const DWORD own = r.Categories(1, column).back();
    // The quarter of a month, the quarter itself for a quarter; the year's
    // summary closes no quarter.
    DWORD quarter = report_test::SqliteValue("SELECT parent FROM relations WHERE rollup = 1 AND child = " +
                                             std::to_string(own));
    bool summary = r.Axes().IsSummaryMember(1, column, -1, 0);
    if (summary) quarter = own;
    if (quarter == CategoryId("Years", "2024")) continue;
    if (quarter == q2 && !summary) running += r.Revenue({bikes, own});
    double expected = quarter == q2 ? running / base : 0.0;
    ExpectCell(r.Read(0, column), expected, "column " + std::to_string(column));
    ++checked;
  }
  EXPECT_EQ(checked, 16) << "12 months and 4 quarters";
}

TEST(PositionCube, EveryValueModeDividesByItsBase) {
  // Rows: product types closed by their lines and the products' root; columns:
  // the years and their summary; layers: the regions and theirs.
  Report r(ExplorerReport({"Products", "All products", 2}, {"Years", "All years", 1}, {"Regions", "All regions", 1}));
  const int layers = r.Count(2);
  ASSERT_GE(layers, 2);
  r.doc->SetCurrentPosition(2, 0, 0, 1, 1);
  // The base categories of an axis: the cell's, the axis total (its last
  // actual entry) or the subtotal (the parent of a member, a summary itself).
  enum Base { MEMBER, TOTAL, SUBTOTAL };
  auto baseIds = [&](int axis, int index, Base base) -> std::vector<DWORD> {
    if (base == TOTAL) return r.Categories(axis, r.Axes().GetMemberCount(axis, 1) - 1, 1);
    std::vector<DWORD> ids = r.Categories(axis, index);
    if (base == SUBTOTAL && !r.Axes().IsSummaryMember(axis, index, -1, 0))
      ids = {report_test::SqliteValue("SELECT parent FROM relations WHERE rollup = 1 AND child = " +
                                      std::to_string(ids.back()))};
    return ids;
  };
  // Each set of categories is asked of the cube file once.
  std::map<std::vector<DWORD>, double> known;
  auto revenue = [&](std::vector<DWORD> ids) {
    std::sort(ids.begin(), ids.end());
    auto it = known.find(ids);
    return it != known.end() ? it->second : known[ids] = Expected(ids, "Revenue");
  };
  struct Mode {
    int mode;
    Base rows, columns, layers;
  };
  const Mode modes[] = {{1, MEMBER, TOTAL, MEMBER},    {2, TOTAL, MEMBER, MEMBER},   {4, TOTAL, TOTAL, MEMBER},
                        {8, TOTAL, TOTAL, TOTAL},      {16, MEMBER, SUBTOTAL, MEMBER}, {32, SUBTOTAL, MEMBER, MEMBER}};
  for (int layer : {0, layers - 1}) {
    r.doc->SetCurrentPosition(2, layer, 0, 1, 1);
    for (const Mode &m : modes) {
      r.doc->SetValueMode(m.mode);
      int numbers = 0;
      for (int row = 0; row < r.Count(0); ++row)
        for (int column = 0; column < r.Count(1); ++column) {
          std::vector<DWORD> cell = r.Categories(0, row), base = baseIds(0, row, m.rows);
          for (DWORD id : r.Categories(1, column)) cell.push_back(id);
          for (DWORD id : baseIds(1, column, m.columns)) base.push_back(id);
          for (DWORD id : r.Categories(2, layer)) cell.push_back(id);
          for (DWORD id : baseIds(2, layer, m.layers)) base.push_back(id);
          double expected = Ratio(revenue(cell), revenue(base));
          numbers += std::isfinite(expected);
          ExpectComputed(r.Read(row, column), expected,
                         "mode " + std::to_string(m.mode) + " layer " + std::to_string(layer) + " cell " +
                             std::to_string(row) + "," + std::to_string(column));
        }
      EXPECT_GT(numbers, r.Count(0)) << "mode " << m.mode;
    }
  }
  r.doc->SetValueMode(0);
}

}  // namespace
}  // namespace position_cube_test
