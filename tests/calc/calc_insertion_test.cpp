// Calculated categories over selected members of reports on the sample
// cube: the operand lists a selection gives, the default names built from
// the members' labels, the joins within their limits, and the categories an
// insertion places on the axis.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "AxisMember.h"
#include "CalcDefinition.h"
#include "CalcInsertion.h"
#include "MainDoc.h"
#include "MessageTables.h"
#include "RankInfo.h"
#include "ReportAxes.h"
#include "Selections.h"
#include "TreeMember.h"
#include "ZRCategory.h"
#include "calc/grid_report.h"

namespace {

using report_test::CategoryId;

// Expected names take their words from the message table, so the tests check how names are put
// together rather than the wording. An unknown id is recorded as a failure and yields an empty
// string, which lets the test run on.
std::string Text(UINT id) {
  const char *text = LookupMessageText(id);
  EXPECT_NE(text, nullptr) << id;
  return text ? text : "";
}
std::string Infix(UINT id) { return " " + Text(id) + " "; }

// The label the sample cube file holds for a category (text kind 2).
std::string CubeLabel(const std::string &dimension, const std::string &name) {
  sqlite3 *db = nullptr;
  std::string path = (entity_test::ProgramDir() / "data/cubes/sales.mdc").string();
  EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt *st = nullptr;
  std::string sql = "SELECT text FROM texts WHERE kind = 2 AND object = " + std::to_string(CategoryId(dimension, name));
  // If the open or the prepare fails, st stays null: the step is then skipped, the text is empty,
  // and the check at the end reports the name. Finalizing a null statement does nothing.
  sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
  // The text is copied into a string here because SQLite's pointer is no longer valid once the
  // statement is finalized.
  std::string text = st && sqlite3_step(st) == SQLITE_ROW ? reinterpret_cast<const char *>(sqlite3_column_text(st, 0)) : "";
  sqlite3_finalize(st);
  sqlite3_close(db);
  EXPECT_NE(text, "") << name;
  return text;
}
std::string Product(const char *name) { return CubeLabel("Products", name); }

// Report rows with shorthands for their labels and their selection. The tests count on Bikes,
// Parts and Road standing in rows 0, 1 and 2 until something is inserted.
struct Rows : report_test::ProductRows {
  CReportAxes &Axes() { return *Grid().GetAxes(); }
  std::string Label(int i) {
    const char *label = Row(i) ? Row(i)->GetLabel(0) : nullptr;
    EXPECT_TRUE(label && *label) << i;
    return label ? label : "";
  }
  CDGSelections &Selections() { return *CDGSelections::OfView(doc->GetMainView()); }
  // Clears the old selection first, so afterwards exactly the given rows are selected, in the
  // order given.
  void Select(std::initializer_list<int> rows) {
    Selections().ClearAll();
    for (int i : rows) Selections().GetAxis(0)->SetSelected(Row(i), TRUE);
  }
};

// The second operand is named by its row, by default row 1, which is Parts in a fresh Rows.
CCalcDefinition Calc(DWORD flags, int operandRow = 1) {
  CCalcDefinition c;
  c.dwFlags = flags;
  c.nOperandIndex = operandRow;
  return c;
}

std::string Joined(const std::vector<std::string> &names, const char *separator, bool function) {
  CStringArray array;
  for (const std::string &n : names) array.Add(n.c_str());
  CString out;
  // Both joins also return 0 when they had to cut the result; a shortened name is not an error.
  // For the function form, separator carries the function's name.
  EXPECT_EQ(function ? JoinFunctionName(array, separator, out) : JoinInfixName(array, separator, out), 0);
  return static_cast<const char *>(out);
}

TEST(CalcInsertion, JoinsStayWithinTheirLimits) {
  const std::string ellipsis = Text(6036);
  // The lengths are chosen around the limit of 1023. Two names of 600 with " - " between them
  // would need 1203, so the second gives way to the ellipsis. With c in the middle 600 + 3 + 400 =
  // 1003 still fits, but another 400 does not. The name of 419 that just fits brings its total to
  // 1022.
  const std::string a(600, 'a'), b(600, 'b'), c(400, 'c'), huge(2000, 'h');
  struct Case {
    const char *what;
    std::vector<std::string> names;
    bool function;
    std::string expected;
  } cases[] = {
      {"fits", {"Revenue", "Cost"}, false, "Revenue - Cost"},
      {"first name alone too long", {huge, "Cost"}, false, std::string(1023 - 4, 'h') + " " + ellipsis},
      {"second name does not fit", {a, b}, false, a + " - " + ellipsis},
      {"last name just fits", {a, std::string(1023 - 600 - 4, 'l')}, false,
       a + " - " + std::string(1023 - 600 - 4, 'l')},
      {"a middle name that fits, then no room", {a, c, c}, false, a + " - " + c + " - " + ellipsis},
      {"an empty first name", {"", "Cost"}, false, " - Cost"},
      {"function form", {"Bikes", "Parts"}, true, "Maximum(Bikes, Parts)"},
      {"function form truncated", {a, b}, true, "Maximum(" + a + ", " + ellipsis + ")"},
      {"function form first name too long", {huge}, true,
       "Maximum(" + std::string(1022 - 8 - 4, 'h') + " " + ellipsis + ")"},
  };
  for (const Case &k : cases) {
    std::string out = Joined(k.names, k.function ? "Maximum" : " - ", k.function);
    EXPECT_EQ(out, k.expected) << k.what;
    // The limit covers the whole result, with the ellipsis and, in the function form, the closing
    // bracket. That is why "Maximum(", eight characters, leaves an overlong first name only 1022 -
    // 8 - 4 = 1010.
    EXPECT_LE(out.size(), 1023u) << k.what;
  }
}

TEST(CalcInsertion, DefaultNamesOfMemberCalculations) {
  Rows r;
  ASSERT_TRUE(r.Row(3));
  const std::string bikes = r.Label(0), parts = r.Label(1), road = r.Label(2);
  EXPECT_EQ(bikes, Product("Bikes"));
  EXPECT_EQ(road, Product("Road"));
  // Takes the definition by value, so a variation never changes the definition it starts from.
  auto with = [](CCalcDefinition c, auto &&change) {
    change(c);
    return c;
  };
  // The flag makes the second operand the number 2.5; the operand row that Calc filled in does not
  // appear in the name.
  CCalcDefinition constant = with(Calc(0x4), [](CCalcDefinition &c) {
    c.dwConstantFlags = kCalcOperandConstant;
    c.dConstant = 2.5;
  });
  CCalcDefinition written = with(constant, [](CCalcDefinition &c) { c.strConstant = "two and a half"; });
  CCalcDefinition swapped = with(Calc(0x2), [](CCalcDefinition &c) { c.bSwapped = TRUE; });
  CCalcDefinition grouped = with(Calc(0x1), [](CCalcDefinition &c) { c.bGroup = TRUE; });
  // bSwapped turns a difference round, but this operation still names Bikes before Road.
  CCalcDefinition baseSwapped = with(Calc(0x800, 2), [](CCalcDefinition &c) { c.bSwapped = TRUE; });
  struct Case {
    const char *what;
    CCalcDefinition calc;
    // Variant 0 names the operands themselves. In variant 1 a grouped definition shows text 6034
    // in place of its member, and in variant 2 a constant shows as text 6035.
    int variant;
    std::string expected;
  } cases[] = {
      {"infix", Calc(0x1), 0, bikes + Infix(6038) + parts},
      {"swapped", swapped, 0, parts + Infix(6039) + bikes},
      {"function", Calc(0x80, 2), 0, Text(6028) + "(" + bikes + ", " + road + ")"},
      {"group placeholder", grouped, 1, Text(6034) + Infix(6038) + parts},
      {"no placeholder in variant 0", grouped, 0, bikes + Infix(6038) + parts},
      {"formatted constant", constant, 0, bikes + Infix(6040) + "2.5"},
      {"number placeholder", constant, 2, bikes + Infix(6040) + Text(6035)},
      {"constant as written", written, 1, bikes + Infix(6040) + "two and a half"},
      {"accumulate has one operand", Calc(0x400), 0, Text(6024) + "(" + bikes + ")"},
      {"percent of base keeps its order", baseSwapped, 0, Text(6047) + "(" + bikes + ", " + road + ")"},
      {"growth", Calc(0x8000), 0, Text(6134) + "(" + bikes + ", " + parts + ")"},
  };
  for (const Case &c : cases) {
    CString out;
    // Row 0 is the member the calculation belongs to, so Bikes is the first operand in every case.
    EXPECT_EQ(BuildMemberName(r.Axes(), r.Row(0), c.calc, out, c.variant, 0, -1, 0), 0) << c.what;
    EXPECT_EQ(std::string(out), c.expected) << c.what;
  }
  CString out;
  EXPECT_EQ(BuildMemberName(r.Axes(), r.Row(0), Calc(0x10000), out, 0, 0, -1, 0), 5) << "no known operation";
}

TEST(CalcInsertion, DefaultNamesOfCombinedCalculations) {
  Rows r;
  ASSERT_TRUE(r.Row(3));
  const std::string bikes = r.Label(0), parts = r.Label(1), road = r.Label(2), mountain = r.Label(3);
  // Each inner vector of row numbers becomes one list, and each list is one operand of the
  // combined calculation.
  auto lists = [&](std::initializer_list<std::vector<int>> rows) {
    auto out = std::make_unique<CMemberLists>();
    for (const auto &list : rows) {
      CPtrArray members;
      // CPtrArray stores void pointers, so the cast has to settle the type before it is lost.
      for (int i : list) members.Add(static_cast<CTreeMember *>(r.Row(i)));
      out->AppendList(members);
    }
    return out;
  };
  auto two = lists({{0}, {1}});
  // The first operand lists Road before Bikes, yet its name is Bikes.Road: the name goes by depth
  // and not by the order in the list.
  auto spanning = lists({{2, 0}, {3}});
  auto one = lists({{1}});
  // The definition only points at the lists, so the unique_ptrs above must outlive the cases.
  auto calc = [](DWORD flags, CMemberLists *l, BOOL swapped = FALSE, BOOL constant = FALSE) {
    CCalcDefinition c;
    c.dwFlags = flags;
    c.pMemberLists = l;
    c.bSwapped = swapped;
    c.dwConstantFlags = constant ? kCalcOperandConstant : 0;
    return c;
  };
  struct Case {
    const char *what;
    CCalcDefinition calc;
    int result;
    std::string expected;
  } cases[] = {
      {"infix", calc(0x1, two.get()), 0, bikes + Infix(6038) + parts},
      {"swapped pair", calc(0x2, two.get(), TRUE), 0, parts + Infix(6039) + bikes},
      {"a list names its members outermost first", calc(0x100, spanning.get()), 0,
       Text(6023) + "(" + bikes + "." + road + ", " + mountain + ")"},
      {"intersection", calc(0x2000, two.get()), 0, bikes + Infix(6037) + parts},
      {"constant beside one list", calc(0x20, one.get(), FALSE, TRUE), 0,
       Text(6031) + "(" + parts + ", " + Text(6035) + ")"},
      {"no lists", calc(0x1, nullptr), 5, ""},
      {"a per-member operation", calc(0x400, two.get()), 5, ""},
  };
  for (const Case &c : cases) {
    CString out;
    EXPECT_EQ(BuildCombinedName(r.Axes(), 0, 0, c.calc, out, 0), c.result) << c.what;
    if (c.result == 0) {
      // After a refusal only the result code is compared, not the text.
      EXPECT_EQ(std::string(out), c.expected) << c.what;
    }
  }
}

// Bikes holding Road and Mountain, then Parts; one column.
std::string NestedRows() {
  // Starts from a flat report and edits its text: the children get entries in the data pool, and
  // then the Bikes element is opened to hold them.
  std::string text = report_test::GridReport({{{"Products", "Bikes"}, {"Products", "Parts"}}}, {{"Measures", "Revenue"}});
  std::string bikes = "<Category RefId=\"" + std::to_string(CategoryId("Products", "Bikes")) + "\"";
  std::string children;
  for (const char *name : {"Road", "Mountain"}) {
    std::string id = std::to_string(CategoryId("Products", name));
    children += "<Category RefId=\"" + id + "\"/>";
    text.insert(text.find("</DataPool>"), "<ZRDSID CatId=\"" + id + "\" DimIdx=\"1\" Code=\"" + name + "\"/>");
  }
  // Searched for only after the insertions above, which can move it. The closing quote in the
  // search text keeps an id that merely begins with the same digits from matching.
  size_t at = text.find(bikes);
  // Turns the self-closing element into one with content: the two characters "/>" give way to ">",
  // the children and an end tag.
  text.replace(text.find("/>", at), 2, ">" + children + "</Category>");
  return text;
}

std::vector<std::vector<std::string>> ListLabels(const CMemberLists &lists) {
  std::vector<std::vector<std::string>> out;
  for (int i = 0; i < lists.GetListCount(); ++i) {
    out.emplace_back();
    for (int j = 0; j < lists.GetListSize(i); ++j) out.back().push_back(lists.GetMember(i, j)->GetLabel(0));
  }
  return out;
}

TEST(CalcInsertion, SelectionsGiveOneListPerOperand) {
  report_test::LoadedReport r(NestedRows());
  ASSERT_EQ(r.failure, "");
  CReportAxes &axes = *r.Grid().GetAxes();
  CDGSelections &selections = *CDGSelections::OfView(r.doc->GetMainView());
  auto member = [&](const char *name) -> CTreeMember * {
    for (int i = 0; i < axes.GetMemberCount(0, 0); ++i)
      for (int level : {0, -1}) {
        // Not every row needs a member at both levels, so a null is passed over; only a label
        // found nowhere fails the test.
        CAxisMember *m = axes.GetMemberAtLevel(0, i, level, 0);
        if (m && m->GetLabel(0) == Product(name)) return static_cast<CTreeMember *>(m);
      }
    ADD_FAILURE() << name;
    return nullptr;
  };
  CTreeMember *road = member("Road"), *mountain = member("Mountain"), *parts = member("Parts");
  ASSERT_TRUE(road && mountain && parts);
  // Bikes is reached as the parent of Road and then checked by its label, which also proves that
  // the nesting was loaded.
  CTreeMember *bikes = road->m_pParent;
  ASSERT_TRUE(bikes && bikes->GetLabel(0) == Product("Bikes"));
  struct Case {
    const char *what;
    std::vector<CTreeMember *> selected;
    std::vector<std::vector<std::string>> lists;
  } cases[] = {
      {"a parent joins its child's list", {bikes, road}, {{Product("Road"), Product("Bikes")}}},
      {"and each of its children's",
       {road, bikes, mountain},
       {{Product("Road"), Product("Bikes")}, {Product("Mountain"), Product("Bikes")}}},
      {"members side by side", {parts, road}, {{Product("Parts")}, {Product("Road")}}},
  };
  for (const Case &c : cases) {
    selections.ClearAll();
    for (CTreeMember *m : c.selected) selections.GetAxis(0)->SetSelected(m, TRUE);
    // The lists are built from the selection in the constructor, so each case needs a new object.
    // Within a list the child comes before its parent. The lists follow the order of selecting:
    // Parts comes before Road in the last case, though the report has them the other way round.
    CMemberLists lists(&selections, 0);
    EXPECT_TRUE(lists.IsBuilt()) << c.what;
    EXPECT_EQ(ListLabels(lists), c.lists) << c.what;
  }

  // Counting parent steps along a list; a member that is no ancestor runs
  // the walk to the top.
  CMemberLists lists;
  // up holds a member and its real parent. In astray, Parts stands between Mountain and Bikes
  // without being an ancestor of Mountain.
  CPtrArray up, astray;
  up.Add(road);
  up.Add(bikes);
  astray.Add(mountain);
  astray.Add(parts);
  astray.Add(bikes);
  lists.AppendList(up);
  lists.AppendList(astray);
  int count = 0;
  EXPECT_TRUE(lists.CountLevelsBetween(road, count));
  EXPECT_EQ(count, 1);
  count = 0;
  // The call still returns true when the walk runs off the top, so the result alone does not tell
  // whether the list was a chain of ancestors.
  EXPECT_TRUE(lists.CountLevelsBetween(mountain, count));
  EXPECT_EQ(count, 2) << "Bikes, then past the top; nothing after";
  count = 0;
  EXPECT_FALSE(lists.CountLevelsBetween(static_cast<CTreeMember *>(nullptr), count));
}

TEST(CalcInsertion, NestedGroupsGiveTheCrossProductOfTheirMembers) {
  report_test::LoadedReport r(report_test::GridReport(
      {{{"Products", "Bikes"}, {"Products", "Parts"}}, {{"Regions", "Europe"}, {"Regions", "Americas"}}},
      {{"Measures", "Revenue"}}));
  ASSERT_EQ(r.failure, "");
  CReportAxes &axes = *r.Grid().GetAxes();
  CDGSelections &selections = *CDGSelections::OfView(r.doc->GetMainView());
  // Rows: Bikes/Europe, Bikes/Americas, Parts/Europe, Parts/Americas.
  ASSERT_EQ(axes.GetMemberCount(0, 0), 4);
  selections.ClearAll();
  // At level 0, rows 0 and 2 give Bikes and Parts; at level 1, rows 0 and 1 give Europe and
  // Americas. These are four members but not four operands: two from each group combine into 2 x 2
  // = 4 lists.
  for (auto [row, level] : {std::pair{0, 0}, {2, 0}, {0, 1}, {1, 1}})
    selections.GetAxis(0)->SetSelected(axes.GetMemberAtLevel(0, row, level, 0), TRUE);
  CMemberLists lists(&selections, 0);
  EXPECT_TRUE(lists.IsBuilt());
  const std::string bikes = Product("Bikes"), parts = Product("Parts");
  const std::string europe = CubeLabel("Regions", "Europe"), americas = CubeLabel("Regions", "Americas");
  // The inner group changes fastest, and each list starts with the inner member.
  std::vector<std::vector<std::string>> expected = {{europe, bikes}, {americas, bikes}, {europe, parts}, {americas, parts}};
  EXPECT_EQ(ListLabels(lists), expected);
  CCalcDefinition sum;
  sum.dwFlags = 0x1;
  sum.pMemberLists = &lists;
  CString name;
  ASSERT_EQ(BuildCombinedName(axes, 0, 0, sum, name, 0), 0);
  const std::string plus = Infix(6038);
  // The names turn each list round, outer member first, and join its parts with a dot.
  EXPECT_EQ(std::string(name), bikes + "." + europe + plus + bikes + "." + americas + plus + parts + "." + europe + plus +
                                   parts + "." + americas);
}

// A member without a category gives an empty vector, so a missing one fails the comparison and not
// the access.
std::vector<std::string> Labels(CAxisMember *m) {
  std::vector<std::string> out;
  CZRCategory *category = m ? m->GetCategory() : nullptr;
  for (int i = 0; category && i < category->GetLabels().GetSize(); ++i) out.push_back(static_cast<const char *>(category->GetLabels()[i]));
  return out;
}

TEST(CalcInsertion, InsertedCategoriesCarryFourLabels) {
  Rows r;
  ASSERT_TRUE(r.Row(3));
  // The labels are read before anything is inserted, because every insertion shifts the rows below
  // it.
  const std::string bikes = r.Label(0), parts = r.Label(1), road = r.Label(2);
  const std::string plus = Infix(6038);
  CReportAxes &axes = r.Axes();
  auto row = [&](int i) { return Labels(r.Row(i)); };

  // Nothing selected.
  r.Selections().ClearAll();
  // The definition has no lists either, which further down gives 5; the 11 shows that the empty
  // selection is noticed first.
  EXPECT_EQ(InsertCalculation(axes, 0, 0, 0, Calc(0x1), &r.Selections(), nullptr, nullptr, -1, nullptr, FALSE, 0), 11);

  // A combined sum over the lists of two selected members, after row 0.
  r.Select({0, 1});
  {
    CMemberLists lists(&r.Selections(), 0);
    CCalcDefinition sum = Calc(0x1);
    sum.pMemberLists = &lists;
    ASSERT_EQ(InsertCalculation(axes, 0, 0, 0, sum, &r.Selections(), nullptr, nullptr, -1, nullptr, FALSE, 0), 0);
  }
  ASSERT_EQ(axes.GetMemberCount(0, 0), 5);
  EXPECT_EQ(r.Row(0)->GetLabel(0), bikes);
  const std::string sum = bikes + plus + parts;
  // Neither a name of its own nor a group or a constant is involved, so all four labels are the
  // same default name.
  EXPECT_EQ(row(1), (std::vector<std::string>{sum, sum, sum, sum}));

  // A percent, before a given member, takes a new percent format made from
  // the given one.
  {
    // Built anew from a selection that was not touched since. Parts has moved from row 1 to row 2,
    // and the name expected below still has Bikes and Parts: the selection holds members, not row
    // numbers.
    CMemberLists lists(&r.Selections(), 0);
    CCalcDefinition percent = Calc(0x20);
    percent.pMemberLists = &lists;
    ASSERT_EQ(
        InsertCalculation(axes, 0, 0, 0, percent, &r.Selections(), nullptr, r.Row(0), -1, nullptr, FALSE, 0), 0);
    ASSERT_EQ(axes.GetMemberCount(0, 0), 6);
    EXPECT_EQ(row(0)[0], Text(6031) + "(" + bikes + ", " + parts + ")");
    // The percent has a format id of its own, while the sum, now in row 2, still has -1.
    EXPECT_NE(r.Row(0)->GetCategory()->m_nFormatId, -1);
    EXPECT_EQ(r.Row(1)->GetLabel(0), bikes);
    EXPECT_EQ(r.Row(2)->GetCategory()->m_nFormatId, -1);
  }

  // Without lists a combined calculation has no name: nothing is inserted.
  EXPECT_EQ(InsertCalculation(axes, 0, 0, 0, Calc(0x1), &r.Selections(), nullptr, nullptr, -1, nullptr, FALSE, 0), 5);
  // The refusal leaves the axis as it was, with no half-made category on it.
  EXPECT_EQ(axes.GetMemberCount(0, 0), 6);

  // One category per selected member, named, past the last row; a constant
  // second operand.
  CCalcDefinition times = Calc(0x4);
  // Without lists, a grouped definition is applied to each selected member separately, so Bikes
  // and Parts give two categories.
  times.bGroup = TRUE;
  times.dwConstantFlags = kCalcOperandConstant;
  times.dConstant = 3;
  // The six rows are numbered 0 to 5, so position 6 is just past the last one and the new
  // categories become rows 6 and 7.
  ASSERT_EQ(InsertCalculation(axes, 0, 6, 0, times, &r.Selections(), "Tripled", nullptr, -1, nullptr, FALSE, 0), 0);
  ASSERT_EQ(axes.GetMemberCount(0, 0), 8);
  const std::string by = Infix(6040), placeholders = Text(6034) + by + Text(6035);
  // The first label is the given name. The second and third are the general form with both
  // placeholders, and the fourth names the real operands.
  EXPECT_EQ(row(6), (std::vector<std::string>{"Tripled", placeholders, placeholders, bikes + by + "3"}));
  EXPECT_EQ(row(7), (std::vector<std::string>{"Tripled", placeholders, placeholders, parts + by + "3"}));

  // A rank over one member leads the axis's ranking from just after the
  // position it was inserted at.
  r.Selections().ClearAll();
  // By now the rows run percent, Bikes, sum, Parts, Road, Mountain, followed by the two tripled
  // ones, so Road is in row 4.
  r.Selections().GetAxis(0)->SetSelected(r.Row(4), TRUE);
  ASSERT_EQ(r.Row(4)->GetLabel(0), road);
  CRankInfo rank;
  ASSERT_EQ(InsertCalculation(axes, 0, 4, 0, Calc(0x200), &r.Selections(), nullptr, nullptr, -1, &rank, FALSE, 0), 0);
  // The second operand is row 1, the default in Calc, and after the insertions that row is Bikes
  // instead of Parts. This name has a space before its bracket, unlike the other function names.
  EXPECT_EQ(row(5)[0], Text(6046) + " (" + road + ", " + bikes + ")");
  EXPECT_EQ(r.Grid().FindGoverningIndex(0), 5);

  // Every row must have an expression stream, those of the cube's own members as well as the
  // inserted ones.
  for (int i = 0; i < axes.GetMemberCount(0, 0); ++i) {
    CZRCategory *category = r.Row(i)->GetCategory();
    ASSERT_TRUE(category && category->GetExpression().GetStream()) << i;
  }
}

namespace sample {

// Every calculated category on the column axis, with its labels.
std::vector<std::vector<std::string>> CalculatedLabels(CMainDoc &doc) {
  std::vector<std::vector<std::string>> out;
  CReportAxes &axes = *doc.GetDatagrid()->GetAxes();
  for (int i = 0; i < axes.GetMemberCount(1, 1); ++i) {
    CAxisMember *m = axes.GetMember(1, i, 1);
    // A category counts as calculated when it has no valid category of the cube behind it.
    if (m && m->GetCategory() && !m->GetCategory()->GetCubeCategory().IsValid()) out.push_back(Labels(m));
  }
  return out;
}

// The text in a file while it is loaded.
struct Saved {
  // The process id in the file name keeps test programs running side by side from overwriting each
  // other's file.
  explicit Saved(const std::string &text)
      : path((std::filesystem::temp_directory_path() / ("set-calculations-" + std::to_string(getpid()) + ".zrx"))
                 .string()) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement
    // and can be loaded right after.
    std::ofstream(path, std::ios::binary) << text;
  }
  // The file goes with the object, so the object has to live until the load is done.
  ~Saved() { std::filesystem::remove(path); }
  std::string path;
};

}  // namespace sample

// The sample report as a conversion loads it: its set of measures inserts
// its calculations with their four labels; saved in reporter mode they stand
// as the set's places, and loaded again the set makes the same ones.
TEST(CalcInsertion, TheSetCalculationsSampleLoadsAndSavesItsCategories) {
  report_test::LoadedFile first((entity_test::ProgramDir() / "data/reports/set-calculations.zrx").string());
  ASSERT_EQ(first.failure, "");
  std::vector<std::string> measures;
  for (const char *name : {"Revenue", "Cost", "Quantity", "Margin", "Margin %"})
    measures.push_back(CubeLabel("Measures", name));
  auto join = [&](const std::string &separator) {
    std::string out;
    for (const std::string &m : measures) out += (out.empty() ? "" : separator) + m;
    return out;
  };
  const std::string sum = join(Infix(6038)), maximum = Text(6028) + "(" + join(", ") + ")";
  const std::string grouped = Text(6034) + Infix(6040) + Text(6035);
  std::vector<std::vector<std::string>> expected = {{sum, sum, sum, sum}};
  // The constant calculation gives one category per measure. It has no label of its own, so its
  // first label is the default name, the same as the fourth; only the two in between use the
  // placeholders.
  for (const std::string &m : measures) expected.push_back({m + Infix(6040) + "2.5", grouped, grouped, m + Infix(6040) + "2.5"});
  expected.push_back({"Best line", maximum, maximum, maximum});
  EXPECT_EQ(sample::CalculatedLabels(*first.doc), expected);

  std::string saved = first.Save();
  size_t places = 0;
  for (size_t at = saved.find("<Category QueryKey=\"-5\"/>"); at != std::string::npos;
       at = saved.find("<Category QueryKey=\"-5\"/>", at + 1))
    ++places;
  // One sum, five constant calculations and one maximum make seven places.
  EXPECT_EQ(places, expected.size()) << saved;
  EXPECT_NE(saved.find("<SetCalculation Label=\"Best line\">"), std::string::npos);
  // The search text stops before the closing quote, so a label that merely begins with the default
  // name would be found too.
  EXPECT_EQ(saved.find("<SetCalculation Label=\"" + sum), std::string::npos) << "a default name is not kept as a label";

  sample::Saved file(saved);
  // Loads what was just saved, so the set has to make the categories again from its saved
  // calculations.
  report_test::LoadedFile again(file.path);
  ASSERT_EQ(again.failure, "");
  EXPECT_EQ(sample::CalculatedLabels(*again.doc), expected);
  // Formats are renumbered on each load; the rest reads the same.
  auto report = [](const std::string &text) {
    // Compares only the part from the report element up to the format list. A text without the
    // report element makes substr throw, which fails the test; without a format list the rest of
    // the text is compared.
    size_t from = text.find("<VorquayReport");
    return text.substr(from, text.find("<FormatList>") - from);
  };
  EXPECT_EQ(report(again.Save()), report(saved));
}

}  // namespace
