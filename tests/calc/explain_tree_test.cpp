// Explain trees built by the translator: their shape and texts, the byte
// code they write back (the translator's own), each node's value against
// what this test computes with SQL over the cube file, the sections of a
// cell's explanation and the length bound.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "ExplainTree.h"
#include "ExprByteCode.h"
#include "MainDoc.h"
#include "QGTranslator.h"
#include "ReportAxes.h"
#include "ZRDatagrid.h"
#include "ZRDimensionList.h"
#include "calc/cube_cells.h"
#include "calc/grid_report.h"
#include "calc/input_stream.h"
#include "zrds32_test.h"

namespace explain_tree_test {
namespace {

using cube_cells::Expected;
using input_stream::Bytes;
using input_stream::In;
using input_stream::NewStream;
using input_stream::One;
using report_test::CategoryId;
using report_test::RootId;

// A text of the cube file (kind 2 is what explanations show).
std::string CubeText(DWORD id, int kind = 2) {
  std::string path = (entity_test::ProgramDir() / "data/cubes/sales.mdc").string();
  sqlite3 *db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt *s = nullptr;
  // The id and kind are numbers, so they go into the SQL without quoting. A category with no text
  // of this kind gives an empty string below, not a failure.
  std::string sql = "SELECT text FROM texts WHERE object = " + std::to_string(id) + " AND kind = " + std::to_string(kind);
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr), SQLITE_OK);
  // SQLite owns the returned characters until the statement is finalized, so they are copied into
  // a std::string before the next line.
  std::string text = s && sqlite3_step(s) == SQLITE_ROW ? reinterpret_cast<const char *>(sqlite3_column_text(s, 0)) : "";
  sqlite3_finalize(s);
  sqlite3_close(db);
  return text;
}

// Translates up to three streams (null: no stream on that axis) once
// without and once with a collector; the two programs must agree, as the
// collector changes nothing the translator writes.
struct Translation {
  // The streams stand in axis order: row, column, layer. Without a grid the translator gets no
  // session, which is enough for formulas of plain numbers. The row and column go to the
  // collector; -1 for both means the explanation belongs to no cell of the grid.
  Translation(CZRByteStream *const streams[3], CZRDatagrid *pGrid = nullptr, int nValueMode = 0,
              int nRow = -1, int nColumn = -1)
      : stack(nRow, nColumn) {
    Bytes plain;
    // The pass without a collector goes first, so `result`, which each pass overwrites, ends as
    // the result of the pass that filled `stack`. The same stream objects serve both passes, so
    // the comparison relies on the second translation reading them from their start again.
    for (CExplainStack *pStack : {static_cast<CExplainStack *>(nullptr), &stack}) {
      CQGTranslator t(5, 3, nullptr);
      if (pGrid) {
        t.SetDatagrid(pGrid);
        t.SetSession(pGrid->GetSession());
      }
      t.SetValueMode(nValueMode);
      CZRByteStream out(32);
      result = t.TranslateStreams(streams, out, nullptr, pStack);
      t.ClearBuffers();
      (pStack ? program : plain).assign(out.GetData(), out.GetData() + out.GetLength());
    }
    // The check sits in the constructor so that every test that translates makes it, whatever else
    // it looks at.
    EXPECT_EQ(plain, program) << "the collector changed the program";
  }
  // The root's byte code and the end of the cell.
  Bytes Rewritten(CZRServerAPI *pSession = nullptr) {
    // WriteByteCode writes the expression alone. The end byte is put at the current length, behind
    // it, because `program` closes with one and the callers compare the two byte for byte. A root
    // of cube cells is written with the grid's session; number trees pass null.
    CZRByteStream out(32);
    stack.GetRoot()->WriteByteCode(out, pSession);
    int at = out.GetLength();
    out.PutByte(at, OUT_END);
    return Bytes(out.GetData(), out.GetData() + out.GetLength());
  }
  CExplainStack stack;
  Bytes program;
  int result = 0;
};

// Owns the streams of one cell.
struct Streams {
  explicit Streams(std::vector<In> axes) {
    // An axis whose stream holds just its header byte gets no stream, so an empty In can fill a
    // slot to reach a later axis. Entries after the third are ignored.
    for (size_t a = 0; a < axes.size() && a < 3; ++a)
      if (axes[a].bytes.size() > 1) owned[a].reset(NewStream(axes[a].bytes));
    for (int a = 0; a < 3; ++a) array[a] = owned[a].get();
  }
  std::unique_ptr<CZRRawBuffer> owned[3];
  // Borrowed pointers in the form TranslateStreams takes. Tests overwrite slots 1 and 2 with
  // member keys of the loaded report; those keys are not owned here, which is why `owned` is a
  // separate array.
  CZRByteStream *array[3] = {nullptr, nullptr, nullptr};
};

// The tree's formula alone, without the filter and value sections that CExplainStack::Explain
// writes around it. The map starts empty, so no dimension from a filter is added to a tuple's
// names. Trees of numbers need no grid.
std::string Calculation(CZRSubExpression *pRoot, CZRDatagrid *pGrid = nullptr) {
  CDimensionMap map;
  CString text;
  pRoot->AppendWithParens(pGrid, text, 0, map, 0);
  return static_cast<const char *>(text);
}

// The streams hold numbers in postfix order, so no report is loaded. Each case fixes the text, the
// root's kind and its direct children, then compares the rewritten byte code with the
// translator's. Text and child count are both needed: one sum of three and a nested sum could
// print alike.
TEST(ExplainTree, ShapesAndParenthesesFollowKindAndPrecedence) {
  // Takes the stream by value and returns the extended copy. All values are pushed before the
  // operators that follow: {1, 2, 3} with two BC_SUB first makes 2 - 3 and then takes that from 1,
  // giving 1 - (2 - 3).
  auto numbers = [](In in, std::initializer_list<double> values) {
    for (double v : values) in.Number(v);
    return in;
  };
  In average = In(BC_CLASS_MULTIPLICATIVE).Op(BC_AVG_BEGIN);
  // Every operand of an average is closed by a separator, the last one too: begin, 1, sep, 2, sep,
  // 3, sep, end.
  for (double v : {1.0, 2.0, 3.0}) average.Number(v).Op(BC_AVG_SEP);
  average.Op(BC_AVG_END).End();
  // The 1 is pushed before the average begins and must stay outside it. The end byte gathers 2 and
  // 3 into one operand, so the final addition finds two: 1 and Average(2, 3).
  In sumOfAverage = In(BC_CLASS_MULTIPLICATIVE).Number(1).Op(BC_AVG_BEGIN);
  for (double v : {2.0, 3.0}) sumOfAverage.Number(v).Op(BC_AVG_SEP);
  sumOfAverage.Op(BC_AVG_END).Op(BC_ADD).End();
  struct Case {
    const char *what;
    In stream;
    std::string text;
    // Direct children of the root, not all nodes below it: 1 + 2 + 3 has three, while 1 - (2 - 3)
    // has two, the second being a difference of its own.
    int kind, children;
    // Flattening a right-nested product reorders its operators: the same
    // value, other bytes.
    bool reassociated = false;
  };
  // Sums and products merge with operands of their own kind, since the order of evaluation does
  // not matter to the value; differences keep their nesting. Parentheses appear where an operand's
  // precedence is lower than its parent's, and for differences also where it is equal, as in (1 -
  // 2) - 3. Function arguments are set apart by commas and get none.
  const Case cases[] = {
      {"a + b + c is one sum", numbers(In(BC_CLASS_ADDITIVE), {1, 2}).Op(BC_ADD).Number(3).Op(BC_ADD).End(),
       "1 + 2 + 3", SE_ADD, 3},
      {"a - (b - c) keeps both", numbers(In(BC_CLASS_ADDITIVE), {1, 2, 3}).Op(BC_SUB).Op(BC_SUB).End(),
       "1 - (2 - 3)", SE_SUBTRACT, 2},
      {"(a - b) - c: equal precedence also on the left",
       numbers(In(BC_CLASS_ADDITIVE), {1, 2}).Op(BC_SUB).Number(3).Op(BC_SUB).End(), "(1 - 2) - 3", SE_SUBTRACT, 2},
      {"a * (b + c)", numbers(In(BC_CLASS_MULTIPLICATIVE), {1, 2, 3}).Op(BC_ADD).Op(BC_MUL).End(), "1 * (2 + 3)",
       SE_MULTIPLY, 2},
      {"a + b * c", numbers(In(BC_CLASS_MULTIPLICATIVE), {1, 2, 3}).Op(BC_MUL).Op(BC_ADD).End(), "1 + 2 * 3", SE_ADD,
       2},
      {"products of products flatten",
       numbers(In(BC_CLASS_MULTIPLICATIVE), {1, 2}).Op(BC_MUL).Number(3).Number(4).Op(BC_MUL).Op(BC_MUL).End(),
       "1 * 2 * 3 * 4", SE_MULTIPLY, 4, true},
      {"a sum inside a difference stays whole",
       numbers(In(BC_CLASS_ADDITIVE), {1, 2}).Op(BC_ADD).Number(3).Number(4).Op(BC_ADD).Op(BC_SUB).End(),
       "(1 + 2) - (3 + 4)", SE_SUBTRACT, 2},
      {"a power binds before a quotient", numbers(In(BC_CLASS_MULTIPLICATIVE), {1, 2}).Op(BC_POW).Number(3).Op(BC_DIV).End(),
       "1 ^ 2 / 3", SE_DIVIDE, 2},
      {"a quotient under a power", numbers(In(BC_CLASS_MULTIPLICATIVE), {1, 2, 3}).Op(BC_DIV).Op(BC_POW).End(),
       "1 ^ (2 / 3)", SE_POWER, 2},
      {"negated sum", numbers(In(BC_CLASS_MULTIPLICATIVE), {1, 2}).Op(BC_ADD).Op(BC_NEG).End(), "-(1 + 2)", SE_NEGATE,
       1},
      {"maximum", numbers(In(BC_CLASS_MINMAX), {1, 2}).Op(BC_MAX).End(), "Maximum(1, 2)", SE_MAXIMUM, 2},
      {"operands of a function need no parentheses",
       numbers(In(BC_CLASS_MINMAX), {1, 2, 3}).Op(BC_ADD).Op(BC_MIN).End(), "Minimum(1, 2 + 3)", SE_MINIMUM, 2},
      {"percent", numbers(In(BC_CLASS_MULTIPLICATIVE), {1, 2}).Op(BC_PERCENT).End(), "Percent(1, 2)", SE_PERCENT, 2},
      {"share of", numbers(In(BC_CLASS_MULTIPLICATIVE), {1, 2}).Op(BC_SHARE_OF).End(), "Shareof(1,2)", SE_SHARE_OF, 2},
      {"average of three", average, "Average(1, 2, 3)", SE_AVERAGE, 3},
      {"an average closes into one operand", sumOfAverage, "1 + Average(2, 3)", SE_ADD, 2},
  };
  for (const Case &c : cases) {
    Streams s({c.stream});
    Translation t(s.array);
    ASSERT_EQ(t.result, QG_DONE) << c.what;
    // One entry means that every operand was consumed and the tree is complete. It is an assertion
    // because the lines below dereference the root.
    ASSERT_EQ(t.stack.GetCount(), 1) << c.what;
    CZRSubExpression *root = t.stack.GetRoot();
    EXPECT_EQ(Calculation(root), c.text) << c.what;
    EXPECT_EQ(root->GetKind(), c.kind) << c.what;
    EXPECT_EQ(root->GetChildCount(), c.children) << c.what;
    if (!c.reassociated) {
      EXPECT_EQ(t.Rewritten(), t.program) << c.what;
    }
  }
}

// Rows Bikes, Parts and Apparel; columns Revenue and Cost; layer 2024.
struct Cube : cube_cells::Loaded {
  Cube()
      : Loaded(report_test::GridReport({{{"Products", "Bikes"}, {"Products", "Parts"}, {"Products", "Apparel"}}},
                                       {{"Measures", "Revenue"}, {"Measures", "Cost"}}, {{"Years", "2024"}})) {
    EXPECT_EQ(failure, "");
    // Puts the layer axis (2) on its first member, 2024, before Size() is called and any cell is
    // read.
    doc->SetCurrentPosition(2, 0, 0, 1, 1);
    Size();
  }
  // The key belongs to the report's axes, so a test may place it in Streams::array but must not
  // free it. Axis 0 is rows, 1 columns and 2 layers.
  CZRByteStream *Key(int axis, int index) { return Axes().GetMemberKey(axis, index, 0); }
  const DWORD bikes = CategoryId("Products", "Bikes"), parts = CategoryId("Products", "Parts"),
              apparel = CategoryId("Products", "Apparel"), y2024 = CategoryId("Years", "2024");
};

// What the cube file gives for a node: a tuple's measure over its
// categories, the operators applied to their operands' values.
double ExpectedValue(CZRSubExpression *node) {
  // Operands come first, so each operator below works on finished numbers taken from SQL and not
  // on values the tree has computed. A leaf leaves the vector empty.
  std::vector<double> v;
  for (int i = 0; i < node->GetChildCount(); ++i) v.push_back(ExpectedValue(node->GetChild(i)));
  // Folds from the left, which matches how flattened sums and left-nested differences read: 10, 3,
  // 2 with minus gives (10 - 3) - 2 = 5. The at() call throws for an operator without operands
  // instead of reading past the vector.
  auto fold = [&](const std::function<double(double, double)> &f) {
    double r = v.at(0);
    for (size_t i = 1; i < v.size(); ++i) r = f(r, v[i]);
    return r;
  };
  switch (node->GetKind()) {
    case SE_DB_VALUE: {
      auto *tuple = static_cast<CZRdbValueExp *>(node);
      std::vector<DWORD> ids;
      // Tuples without a measure are expected to give Revenue. An entry that names a measure
      // replaces it; the other entries are collected as the categories that restrict the query.
      std::string measure = "Revenue";
      for (int i = 0; i < tuple->GetEntryCount(); ++i) {
        std::string name = cube_cells::MeasureName(tuple->GetId(i));
        if (name.empty())
          ids.push_back(tuple->GetId(i));
        else
          measure = name;
      }
      return Expected(ids, measure);
    }
    case SE_CONSTANT: {
      CZRValue value;
      // A constant holds its own value, so it is read without a grid and without Evaluate.
      node->GetValue(nullptr, value);
      return value.GetDouble();
    }
    case SE_ADD: return fold(std::plus<double>());
    case SE_SUBTRACT: return fold(std::minus<double>());
    case SE_MULTIPLY: return fold(std::multiplies<double>());
    // Percent and share are expected as the bare quotient, with no factor of 100: operands 1 and 2
    // give 0.5.
    case SE_DIVIDE:
    case SE_PERCENT:
    case SE_SHARE_OF: return fold(std::divides<double>());
    case SE_POWER: return std::pow(v.at(0), v.at(1));
    case SE_NEGATE: return -v.at(0);
    // A lambda is needed here and for the minimum because std::max and std::min are overloaded
    // templates and cannot be passed to std::function by name alone.
    case SE_MAXIMUM: return fold([](double a, double b) { return std::max(a, b); });
    case SE_MINIMUM: return fold([](double a, double b) { return std::min(a, b); });
    // The sum over the number of operands: 1, 2 and 3 give 6 / 3 = 2.
    case SE_AVERAGE: return fold(std::plus<double>()) / double(v.size());
    // A kind without a rule is reported by number. The NaN equals nothing, so it cannot pass for a
    // matching value in the comparison that follows.
    default: ADD_FAILURE() << "kind " << node->GetKind(); return NAN;
  }
}

// Evaluates every node (children first, so each is its own query) and
// compares it with the cube file; the number of nodes checked.
int CheckEveryNode(CZRSubExpression *node, CZRDatagrid *pGrid, const std::string &path) {
  // Starts at one for the node itself and adds each child's count. The callers compare the total
  // with the size of the tree they wrote, so a subtree that was lost or merged shows up even when
  // all remaining values agree.
  int checked = 1;
  for (int i = 0; i < node->GetChildCount(); ++i)
    checked += CheckEveryNode(node->GetChild(i), pGrid, path + "/" + std::to_string(i));
  // The children have been evaluated by now, and that must not have evaluated their parent.
  // Constants are exempt because they carry a value from the start.
  EXPECT_FALSE(node->IsEvaluated() && node->GetKind() != SE_CONSTANT) << path << ": evaluated before asked";
  node->Evaluate(pGrid);
  CZRValue value;
  node->GetValue(pGrid, value);
  // The path tells which node differs: "formula 0 column 1/0/1" is the second child of the root's
  // first child.
  cube_cells::ExpectCell(value, ExpectedValue(node), path + " kind " + std::to_string(node->GetKind()));
  return checked;
}

TEST(ExplainTree, EveryNodeEvaluatesToItsTermsValueInTheCube) {
  Cube r;
  const DWORD b = r.bikes, p = r.parts, a = r.apparel;
  // In infix form: -(((b + p) * 2 - max(b, p)) / average(b, p, a)). Its 15 nodes are the negation,
  // quotient, difference, product, sum, maximum and average, seven category tuples and the
  // constant 2.
  In mixed = In(BC_CLASS_MULTIPLICATIVE).List({b}).List({p}).Op(BC_ADD).Number(2).Op(BC_MUL);
  mixed.List({b}).List({p}).Op(BC_MAX).Op(BC_SUB).Op(BC_AVG_BEGIN);
  for (DWORD id : {b, p, a}) mixed.List({id}).Op(BC_AVG_SEP);
  mixed.Op(BC_AVG_END).Op(BC_DIV).Op(BC_NEG).End();
  // The first is min(percent(p, b), share(a, b)) + a ^ 0.5 with 11 nodes: five operators, five
  // tuples and one constant. The second is (b - p) + a with 5.
  const In others[] = {
      In(BC_CLASS_MULTIPLICATIVE).List({p}).List({b}).Op(BC_PERCENT).List({a}).List({b}).Op(BC_SHARE_OF).Op(BC_MIN)
          .List({a}).Number(0.5).Op(BC_POW).Op(BC_ADD).End(),
      In(BC_CLASS_ADDITIVE).List({b}).List({p}).Op(BC_SUB).List({a}).Op(BC_ADD).End(),
  };
  const std::vector<std::pair<In, int>> formulas = {{mixed, 15}, {others[0], 11}, {others[1], 5}};
  for (size_t f = 0; f < formulas.size(); ++f)
    for (int column = 0; column < 2; ++column) {
      // The formula names products alone; the column key adds Revenue or Cost and the layer key
      // the year. Each column needs a new translation, as CheckEveryNode expects nodes that nobody
      // has evaluated.
      Streams s({formulas[f].first});
      s.array[1] = r.Key(1, column);
      s.array[2] = r.Key(2, 0);
      Translation t(s.array, &r.Grid());
      ASSERT_EQ(t.result, QG_DONE);
      ASSERT_EQ(t.stack.GetCount(), 1);
      const std::string where = "formula " + std::to_string(f) + " column " + std::to_string(column);
      EXPECT_EQ(CheckEveryNode(t.stack.GetRoot(), &r.Grid(), where), formulas[f].second) << where;
    }
}

// Two kinds of failure: a refused request is swallowed, while a fatal one leaves Evaluate as a
// CString. Either way the node counts as evaluated with a missing value, so a later read does not
// repeat the failing query.
TEST(ExplainTree, AFailedEvaluationLeavesTheNodeMissingAndAsksOnce) {
  Cube r;
  struct Case {
    const char *what;
    WORD error;
    bool raises;
  };
  const Case cases[] = {{"a refused request", ZRDS_E_BAD_CELL_REQUEST, false}, {"a fatal failure", 83, true}};
  for (const Case &c : cases) {
    Streams s({One(r.bikes)});
    s.array[1] = r.Key(1, 0);
    Translation t(s.array, &r.Grid());
    // The reset follows the translation, so the count at the end covers Evaluate and GetValue
    // alone. The injected failure is set after it and applies to the next zrdsXQuery call.
    zrdsTestReset();
    zrdsTestFailNext("zrdsXQuery", c.error);
    bool raised = false;
    try {
      t.stack.GetRoot()->Evaluate(&r.Grid());
    } catch (const CString &) {
      raised = true;
    }
    EXPECT_EQ(raised, c.raises) << c.what;
    EXPECT_TRUE(t.stack.GetRoot()->IsEvaluated()) << c.what;
    CZRValue value;
    // Reading the value must not start a second attempt; the call count of one below confirms it
    // for both failures.
    t.stack.GetRoot()->GetValue(&r.Grid(), value);
    EXPECT_EQ(int(value.status), ZRV_MISSING) << c.what;
    EXPECT_EQ(zrdsTestCallCount("zrdsXQuery"), 1u) << c.what << ": evaluated once";
  }
}

TEST(ExplainTree, TreesWriteBackTheTranslatorsProgramForCubeCells) {
  Cube r;
  const DWORD b = r.bikes, p = r.parts, a = r.apparel;
  struct Case {
    const char *what;
    In rows;
    // Passed to SetValueMode. With mode 8 the translator has more to write than the row's
    // difference, and the tree must still end as one root that gives back all of it.
    int valueMode;
  };
  // Each operand is a whole stream with its own header and end byte, unlike List, which appends
  // just an opcode and ids.
  const In intersection = In(BC_CLASS_INTERSECTION).Intersection({One(b), One(CategoryId("Regions", "Europe"))}).End();
  const Case cases[] = {
      {"a plain category", One(b), 0},
      {"a sum of lists", In(BC_CLASS_ADDITIVE).List({b, p}).List({a}).Op(BC_ADD).End(), 0},
      {"a rollup group", In(BC_CLASS_MINMAX).List({b, p}, BC_GROUP).End(), 0},
      {"an intersection", intersection, 0},
      {"percent of base", In(BC_CLASS_POSITION).Pair(BC_PCT_BASE, One(b), One(p), BC_PCT_BASE_END).End(), 0},
      {"growth", In(BC_CLASS_POSITION).Pair(BC_GROWTH, One(b), One(p), BC_GROWTH_END).End(), 0},
      {"percent of the grand total", In(BC_CLASS_ADDITIVE).List({b}).List({p}).Op(BC_SUB).End(), 8},
  };
  for (const Case &c : cases) {
    Streams s({c.rows});
    s.array[1] = r.Key(1, 0);
    s.array[2] = r.Key(2, 0);
    Translation t(s.array, &r.Grid(), c.valueMode);
    ASSERT_EQ(t.result, QG_DONE) << c.what;
    ASSERT_EQ(t.stack.GetCount(), 1) << c.what;
    // The grid's session goes along because these trees hold cube categories, groups and
    // intersections, not just numbers.
    EXPECT_EQ(t.Rewritten(r.Grid().GetSession()), t.program) << c.what;
  }
}

// Every number after "] = " or "Value:\t" of a text as "#", the numbers
// kept in order.
std::string Normalised(const std::string &text, std::vector<double> &numbers) {
  // Group 1 holds the number alone, so the text before it survives the replacement. Constants
  // inside a formula, such as the 2 in "* 2", follow neither prefix and stay readable in the
  // expected text.
  static const std::regex number("(?:\\] = |Value:\t)([-0-9.e+]+)");
  std::string out;
  auto end = std::sregex_iterator();
  size_t last = 0;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), number); it != end; ++it) {
    numbers.push_back(std::stod((*it)[1]));
    // Copies everything from the end of the last number up to this one: "[A] = 12.5 + [B] = 3"
    // becomes "[A] = # + [B] = #" and `numbers` receives 12.5 and 3. The tail after the last match
    // is added on return.
    out += text.substr(last, size_t(it->position(1)) - last) + "#";
    last = size_t(it->position(1) + it->length(1));
  }
  return out + text.substr(last);
}

// Position functions are resolved for the cell's place on the axis, so the tree shows the terms
// they stand for and not the function. The same running total is one tuple at column 0 and a sum
// of two at column 1.
TEST(ExplainTree, PositionFunctionsExplainTheirTerms) {
  Cube r;
  const std::string bikes = CubeText(r.bikes), year = CubeText(r.y2024);
  const DWORD revenue = CategoryId("Measures", "Revenue"), cost = CategoryId("Measures", "Cost");
  // The expected form of one tuple: row category, measure and year in axis order, with the value
  // already replaced by "#".
  auto term = [&](DWORD measure) { return "[" + bikes + ", " + CubeText(measure) + ", " + year + "] = #"; };
  struct Case {
    const char *what;
    In rows;
    int column;
    std::string text;
    int nodes;
  };
  In accumulate = In(BC_CLASS_POSITION).Accumulate(One(r.bikes)).End();
  // In the last case the base names Cost, a member of the column axis, so it takes the place of
  // the column's Revenue in the second operand. The tree is a percent node over two tuples, hence
  // 3 nodes.
  const Case cases[] = {
      {"a running total at its first column", accumulate, 0, term(revenue), 1},
      {"a running total at the second column", accumulate, 1, term(revenue) + " + " + term(cost), 3},
      {"percent of a base on the other axis",
       In(BC_CLASS_POSITION).Pair(BC_PCT_BASE, One(r.bikes), In(BC_CLASS_LIST).List({cost}).End(), BC_PCT_BASE_END)
           .End(),
       0, "Percent(" + term(revenue) + ", " + term(cost) + ")", 3},
  };
  for (const Case &c : cases) {
    Streams s({c.rows});
    s.array[1] = r.Key(1, c.column);
    s.array[2] = r.Key(2, 0);
    Translation t(s.array, &r.Grid());
    ASSERT_EQ(t.result, QG_DONE) << c.what;
    ASSERT_EQ(t.stack.GetCount(), 1) << c.what;
    // Must come before the text is made: the explanation prints values, and CheckEveryNode expects
    // nodes that are not yet evaluated.
    EXPECT_EQ(CheckEveryNode(t.stack.GetRoot(), &r.Grid(), c.what), c.nodes);
    std::vector<double> numbers;
    EXPECT_EQ(Normalised(Calculation(t.stack.GetRoot(), &r.Grid()), numbers), c.text) << c.what;
  }
}

// Neighbouring OUT_SET_MEMBER entries share one Rollup(...), and an OUT_MEMBER between them closes
// the group, so the third case prints two groups of one. Entry order is kept, and id 0 prints as
// "<missing>".
TEST(ExplainTree, RollupMembersExplainAsOneGroup) {
  Cube r;
  const DWORD road = CategoryId("Products", "Road"), mountain = CategoryId("Products", "Mountain");
  const DWORD europe = CategoryId("Regions", "Europe"), channels = RootId("Channels");
  const std::string a = CubeText(road), b = CubeText(mountain), c = CubeText(europe);
  // The dimension of Channels stands in the map at its context, as the
  // filter leaves it: the tuple does not name it, so its label closes the list.
  const DWORD channelsDimension = report_test::SqliteValue("SELECT dimension FROM categories WHERE id = " +
                                                           std::to_string(channels));
  struct Case {
    std::vector<std::pair<DWORD, WORD>> entries;
    std::string names;
  };
  const Case cases[] = {
      {{{road, OUT_SET_MEMBER}, {mountain, OUT_SET_MEMBER}, {europe, OUT_MEMBER}}, "Rollup(" + a + ", " + b + "), " + c},
      {{{europe, OUT_MEMBER}, {road, OUT_SET_MEMBER}, {mountain, OUT_SET_MEMBER}}, c + ", Rollup(" + a + ", " + b + ")"},
      {{{road, OUT_SET_MEMBER}, {europe, OUT_MEMBER}, {mountain, OUT_SET_MEMBER}},
       "Rollup(" + a + "), " + c + ", Rollup(" + b + ")"},
      {{{0, OUT_MEMBER}, {europe, OUT_MEMBER}}, "<missing>, " + c},
  };
  for (const Case &k : cases) {
    // Filled by hand instead of by the translator, so that the order and the codes of the entries
    // are exactly those of the case.
    CZRdbValueExp node;
    for (auto [id, code] : k.entries) node.AddEntry(id, code);
    CDimensionMap map;
    node.CollectDimensions(&r.Grid(), map);
    // Set after CollectDimensions, which fills the same map from the node's entries. The tuple
    // names no channel, so this entry adds the root's label at the end of the list.
    map.SetAt(channelsDimension, channels);
    CString text;
    node.AppendExplanation(&r.Grid(), map, text, 0);
    const std::string expected = "[" + k.names + ", " + CubeText(channels) + "] = ";
    // The prefix alone is compared; the value printed after "] = " is not predicted here, just
    // required to be there.
    EXPECT_EQ(std::string(text).substr(0, expected.size()), expected);
    EXPECT_GT(text.GetLength(), int(expected.size())) << "the value follows";
    // The node's own dimensions stay in the caller's map.
    DWORD context = 1;
    // Looks Channels up again after the text was written: AppendExplanation has to leave the
    // caller's entry and its id in place.
    EXPECT_TRUE(map.Lookup(channelsDimension, context));
    EXPECT_EQ(context, channels);
  }
}

TEST(ExplainTree, ACellExplanationHasFilterValueAndCalculationSections) {
  Cube r;
  const std::string regions = CubeText(RootId("Regions")), channels = CubeText(RootId("Channels"));
  const std::string bikes = CubeText(r.bikes), parts = CubeText(r.parts), year = CubeText(r.y2024);
  const std::string revenue = CubeText(CategoryId("Measures", "Revenue"));
  // A plain cell: its value as the grid shows it, and no calculation.
  r.Read(0, 0);
  CString shown;
  r.doc->GetCellText(shown, 0, 0, 0, 0, nullptr, nullptr, 0);
  {
    CZRByteStream *keys[3] = {r.Key(0, 0), r.Key(1, 0), r.Key(2, 0)};
    // Row 0 and column 0 tie the explanation to a cell, so its value section must repeat the text
    // the grid shows. The root is a single tuple, which is why no calculation section follows.
    Translation t(keys, &r.Grid(), 0, 0, 0);
    CString text;
    t.stack.Explain(&r.Grid(), text, nullptr, 0, 0);
    EXPECT_EQ(std::string(text), "Filter:\t" + regions + " , " + channels + "\n\nValue:\t" +
                                     static_cast<const char *>(shown) + "\n\n");
  }
  // A difference: both terms named with their values; no cell, so the
  // value is the plain number.
  {
    Streams s({In(BC_CLASS_ADDITIVE).List({r.bikes}).List({r.parts}).Op(BC_SUB).End()});
    s.array[1] = r.Key(1, 0);
    s.array[2] = r.Key(2, 0);
    Translation t(s.array, &r.Grid());
    CString text;
    t.stack.Explain(&r.Grid(), text, nullptr, 0, 0);
    std::vector<double> numbers;
    // The filter lists Regions and Channels because no axis fixes them. The numbers arrive in
    // reading order: the difference, then Bikes, then Parts.
    EXPECT_EQ(Normalised(static_cast<const char *>(text), numbers),
              "Filter:\t" + regions + " , " + channels + "\n\nValue:\t#\n\nCalculation:\t[" + bikes + ", " +
                  revenue + ", " + year + "] = # - [" + parts + ", " + revenue + ", " + year + "] = #")
        << text;
    ASSERT_EQ(numbers.size(), 3u);
    const double b = Expected({r.bikes, r.y2024}, "Revenue"), p = Expected({r.parts, r.y2024}, "Revenue");
    // The tolerance is scaled by the larger operand's size and not by the difference, which can be
    // small while its rounding error follows the operands.
    EXPECT_NEAR(numbers[0], b - p, 1e-6 * std::fabs(b));
    EXPECT_NEAR(numbers[1], b, 1e-6 * std::fabs(b));
    EXPECT_NEAR(numbers[2], p, 1e-6 * std::fabs(p));
  }
  // Without a measure in the tuple the filter names the current measure
  // once (the second slot writes nothing) and the years' context.
  {
    Streams s({One(r.bikes)});
    Translation t(s.array, &r.Grid());
    CString text;
    // This call passes 1 where the others pass 0, and the expected text ends after the filter: no
    // value and no calculation. With the row stream alone, Years joins the filter and the measure
    // closes it.
    t.stack.Explain(&r.Grid(), text, nullptr, 1, 0);
    EXPECT_EQ(std::string(text),
              "Filter:\t" + CubeText(RootId("Years")) + " , " + regions + " , " + channels + " , " + revenue + "\n\n");
  }
}

// Puts the process-wide bound back on every way out.
struct BoundScope {
  // Setting the bound returns the one before it, which the destructor puts back, so a failed
  // assertion or an exception cannot leave a tiny bound to later tests.
  explicit BoundScope(int n) : previous(SetMaxExplanationLength(n)) {}
  ~BoundScope() { SetMaxExplanationLength(previous); }
  int previous;
};

TEST(ExplainTree, AnOverlongExplanationRaisesAtEveryBoundBelowItsLength) {
  EXPECT_EQ(GetMaxExplanationLength(), kDefaultMaxExplanationLength);
  Cube r;
  In rows = In(BC_CLASS_MULTIPLICATIVE).Op(BC_AVG_BEGIN);
  for (DWORD id : {r.bikes, r.parts, r.apparel}) rows.List({id}).Op(BC_AVG_SEP);
  rows.Op(BC_AVG_END).Number(2).Op(BC_MUL).End();
  Streams s({rows});
  s.array[1] = r.Key(1, 1);
  s.array[2] = r.Key(2, 0);
  Translation t(s.array, &r.Grid());
  CString full;
  t.stack.Explain(&r.Grid(), full, nullptr, 0, 0);
  // Keeps the bounds below distinct and makes sure that 1, 8, half and one less are really shorter
  // than the text.
  ASSERT_GT(full.GetLength(), 100);
  // A text of exactly the bound is accepted: for 200 characters the bounds 1, 8, 100 and 199
  // raise, and 200 does not.
  for (int bound : {1, 8, full.GetLength() / 2, full.GetLength() - 1, full.GetLength()}) {
    BoundScope scope(bound);
    CString text;
    // The exception is thrown as a pointer that the catcher must release. It is kept until the
    // checks are done and then freed with Delete().
    CExplainException *raised = nullptr;
    try {
      t.stack.Explain(&r.Grid(), text, nullptr, 0, 0);
    } catch (CExplainException *e) {
      raised = e;
    }
    EXPECT_EQ(raised != nullptr, bound < full.GetLength()) << "bound " << bound;
    if (raised) {
      // Raised by the append that crossed the bound, not later.
      EXPECT_GT(text.GetLength(), bound);
      // The characters written before the exception stay in `text` and must match the start of the
      // full explanation.
      EXPECT_EQ(std::string(text), std::string(full).substr(0, size_t(text.GetLength())));
      raised->Delete();
    } else {
      EXPECT_EQ(std::string(text), std::string(full));
    }
  }
}

}  // namespace
}  // namespace explain_tree_test
