// Calculations compiled into category expressions over members of a report
// on the sample cube: each stream byte for byte, the references it holds,
// and what running out of memory leaves.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AxisMember.h"
#include "CalcDefinition.h"
#include "CategoryExpression.h"
#include "ExprByteCode.h"
#include "ReportAxes.h"
#include "TreeMember.h"
#include "ZRCategory.h"
#include "ZRHandleRegistry.h"
#include "calc/cube_cells.h"
#include "expression_fixture.h"
#include "calc/grid_report.h"

namespace {

using report_test::CategoryId;
using expression_test::Bytes;
using expression_test::Cat;
using expression_test::U32;

Bytes Double(double d) {
  BYTE b[8];
  std::memcpy(b, &d, 8);
  return Bytes(b, b + 8);
}
Bytes One(DWORD id) { return expression_test::OneId(id); }
// A missing stream reads as no bytes, which lets a table use an empty list to expect that nothing
// was compiled.
Bytes Of(const CZRByteStream *s) { return s ? expression_test::Of(*s) : Bytes{}; }

// Row 0 is Bikes, row 1 Parts, row 2 Road and row 3 Mountain; the expected ids below rely on that
// order.
struct Rows : report_test::ProductRows {
  CZRCategoryExpression &Expr(int i) { return Row(i)->GetCategory()->GetExpression(); }
  // The nested reference to row i's expression.
  Bytes Ref(int i) { return Cat({{29}, U32(Expr(i).GetProxy()->GetHandle())}); }
  // Counts the references on the row's proxy, so a test can see whether a compiled expression
  // takes and gives back its own.
  LONG Refs(int i) { return Expr(i).GetProxy()->GetRefCount(); }
  DWORD Id(const char *name) { return CategoryId("Products", name); }
};

// One list per group of rows.
std::unique_ptr<CMemberLists> Lists(Rows &r, std::initializer_list<std::vector<int>> lists) {
  // Calculations keep only a raw pointer to the result, so the caller has to hold it for as long
  // as it compiles from them.
  auto out = std::make_unique<CMemberLists>();
  for (const auto &rows : lists) {
    CPtrArray members;
    for (int i : rows) members.Add(static_cast<CTreeMember *>(r.Row(i)));
    EXPECT_TRUE(out->AppendList(members));
  }
  return out;
}

// The operation is a bit in the flags, and the operand is given by row, Parts unless stated
// otherwise.
CCalcDefinition Calc(DWORD flags, int operandRow = 1) {
  CCalcDefinition c;
  c.dwFlags = flags;
  c.nOperandIndex = operandRow;
  return c;
}

TEST(CategoryCompile, CalculationOnAnAxisMember) {
  Rows r;
  ASSERT_TRUE(r.Row(3));
  CCalcDefinition swapped = Calc(0x2);
  // The operand's reference is written before the member's own, so with flag 0x2 the result is
  // operand minus member.
  swapped.bSwapped = TRUE;
  CCalcDefinition constant = Calc(0x4);
  constant.dwConstantFlags = kCalcOperandConstant;
  constant.dConstant = 2.5;
  // The 6 is the size of what stands between it and the closing 17: the byte 1, the byte 29 and
  // the four bytes of the handle.
  auto bracket = [&](int row) { return Cat({{16}, U32(6), {1}, r.Ref(row), {17}}); };
  struct Case {
    const char *what;
    CCalcDefinition calc;
    Bytes expected;
  } cases[] = {
      {"add", Calc(0x1), Cat({{3}, r.Ref(0), r.Ref(1), {3, 255}})},
      {"operand first", swapped, Cat({{3}, r.Ref(1), r.Ref(0), {4, 255}})},
      {"constant", constant, Cat({{4}, r.Ref(0), {2}, Double(2.5), {5, 255}})},
      {"average", Calc(0x100), Cat({{4, 10}, r.Ref(0), {11}, r.Ref(1), {11, 12, 255}})},
      {"maximum", Calc(0x80, 2), Cat({{5}, r.Ref(0), r.Ref(2), {7, 255}})},
      {"accumulate", Calc(0x400), Cat({{6, 18}, U32(6), {1}, r.Ref(0), {19, 255}})},
      {"percent of base", Calc(0x800), Cat({{6, 20}, bracket(0), bracket(1), {21, 255}})},
      {"accumulated percent of base", Calc(0x1000, 2), Cat({{6, 22}, bracket(0), bracket(2), {23, 255}})},
      {"growth", Calc(0x8000), Cat({{6, 30}, bracket(0), bracket(1), {31, 255}})},
  };
  // Each expected stream starts with its class byte and ends with 255. Operands come before their
  // operator, so adding rows 0 and 1 is class 3, both references, operator 3, end.
  for (const Case &c : cases) {
    LONG before0 = r.Refs(0), before1 = r.Refs(1);
    {
      CZRCategoryExpression e(*r.doc, *r.Row(0), c.calc);
      // The inner block ends the expression before the counts are read again. Inside it only row 0
      // is checked, because not every case names row 1.
      EXPECT_EQ(Of(e.GetStream()), c.expected) << c.what;
      // The compiled expression holds one reference on each it names.
      EXPECT_EQ(r.Refs(0), before0 + 1) << c.what;
    }
    EXPECT_EQ(r.Refs(0), before0) << c.what;
    EXPECT_EQ(r.Refs(1), before1) << c.what;
  }
}

TEST(CategoryCompile, RankTakesTheDocumentsNextRankId) {
  Rows r;
  ASSERT_TRUE(r.Row(1));
  // With 6 as the last id used, the two compilations take 7 and 8. In a rank stream the number
  // after 14 is this id, not a size as after 16 or 18.
  r.doc->m_nLastRankId = 6;
  CZRCategoryExpression first(*r.doc, *r.Row(0), Calc(0x200));
  CZRCategoryExpression second(*r.doc, *r.Row(1), Calc(0x200));
  EXPECT_EQ(Of(first.GetStream()), Cat({{5, 14}, U32(7), {1}, r.Ref(0), {15, 255}}));
  EXPECT_EQ(Of(second.GetStream()), Cat({{5, 14}, U32(8), {1}, r.Ref(1), {15, 255}}));
  EXPECT_EQ(r.doc->m_nLastRankId, 8);
}

TEST(CategoryCompile, OperandsAndClassesOfAMemberCalculation) {
  Rows r;
  ASSERT_TRUE(r.Row(3));
  // The operand member spans two levels: its list's ids stand for it.
  auto spans = Lists(r, {{1, 2}});
  CCalcDefinition base = Calc(0x800);
  base.pMemberLists = spans.get();
  CZRCategoryExpression pct(*r.doc, *r.Row(0), base);
  // This is a complete stream without its end byte: class 1, list code 1, the count 2 and two ids,
  // 14 bytes in all.
  Bytes list = Cat({{1, 1}, U32(2), U32(r.Id("Parts")), U32(r.Id("Road"))});
  // A bracketed operand keeps its class byte, so the second bracket's size is the full 14.
  EXPECT_EQ(Of(pct.GetStream()),
            Cat({{6, 20, 16}, U32(6), {1}, r.Ref(0), {17, 16}, U32(DWORD(list.size())), list, {17, 21, 255}}));
  CCalcDefinition sum = Calc(0x1);
  sum.pMemberLists = spans.get();
  CZRCategoryExpression added(*r.doc, *r.Row(0), sum);
  // In a plain sum the operand stands inline, so the list's class byte is dropped and only its
  // body is written.
  EXPECT_EQ(Of(added.GetStream()), Cat({{3}, r.Ref(0), Bytes(list.begin() + 1, list.end()), {3, 255}}));

  // A member whose expression is of the accumulate class makes the
  // calculation over it take that class.
  CZRCategoryExpression accumulated(*r.doc, *r.Row(0), Calc(0x400));
  // The row gets a new expression here, so r.Ref(3) has to be taken after this line to carry the
  // right handle.
  r.Row(3)->GetCategory()->GetExpression() = accumulated;
  CZRCategoryExpression over(*r.doc, *r.Row(2), Calc(0x1, 3));
  EXPECT_EQ(Of(over.GetStream()), Cat({{6}, r.Ref(2), r.Ref(3), {3, 255}}));

  // Refused: no operand member, no known operation, and operations whose
  // operand bytes one member cannot give.
  for (const CCalcDefinition &c : {Calc(0x1, 40), Calc(0x10000), Calc(0x4000), Calc(0x2000)}) {
    // A refused calculation does not throw; it leaves an expression without a proxy. Row 40 does
    // not exist and 0x10000 is no known operation.
    CZRCategoryExpression none(*r.doc, *r.Row(0), c);
    EXPECT_EQ(none.GetProxy(), nullptr) << c.dwFlags;
  }
}

TEST(CategoryCompile, CalculationOverMemberLists) {
  Rows r;
  ASSERT_TRUE(r.Row(3));
  // A list of one member is written as a reference to that member's expression, while the list of
  // rows 2 and 3 is written as ids.
  auto three = Lists(r, {{0}, {1}, {2, 3}});
  auto two = Lists(r, {{0}, {1}});
  auto single = Lists(r, {{0}});
  Bytes pair = Cat({{1, 1}, U32(2), U32(r.Id("Road")), U32(r.Id("Mountain"))});
  Bytes pairBody(pair.begin() + 1, pair.end());
  auto bracket = [&](int row) { return Cat({{16}, U32(6), {1}, r.Ref(row), {17}}); };
  auto calc = [](DWORD flags, CMemberLists *lists, BOOL swapped = FALSE) {
    CCalcDefinition c;
    c.dwFlags = flags;
    c.pMemberLists = lists;
    c.bSwapped = swapped;
    return c;
  };
  // Several operands fold from the left: the first two, the operator, the next operand, the
  // operator again. Swapping applies to exactly two lists and is ignored for three. A group takes
  // the first id of each list, so the third gives Road and not Mountain.
  struct Case {
    const char *what;
    CCalcDefinition calc;
    Bytes expected;
  } cases[] = {
      {"add", calc(0x1, three.get()), Cat({{3}, r.Ref(0), r.Ref(1), {3}, pairBody, {3, 255}})},
      {"operand first swaps two lists", calc(0x2, two.get(), TRUE), Cat({{3}, r.Ref(1), r.Ref(0), {4, 255}})},
      {"operand first keeps three", calc(0x2, three.get(), TRUE),
       Cat({{3}, r.Ref(0), r.Ref(1), {4}, pairBody, {4, 255}})},
      {"group", calc(0x4000, three.get()),
       Cat({{5, 28}, U32(3), U32(r.Id("Bikes")), U32(r.Id("Parts")), U32(r.Id("Road")), {255}})},
      {"group swapped", calc(0x4000, two.get(), TRUE),
       Cat({{5, 28}, U32(2), U32(r.Id("Parts")), U32(r.Id("Bikes")), {255}})},
      {"growth", calc(0x8000, two.get()), Cat({{6, 30}, bracket(0), bracket(1), {31, 255}})},
  };
  for (const Case &c : cases) {
    LONG before = r.Refs(0);
    {
      CZRCategoryExpression e(*r.doc, c.calc);
      EXPECT_EQ(Of(e.GetStream()), c.expected) << c.what;
    }
    // Whatever references the compiled stream held on row 0 must be gone once the expression has
    // ended.
    EXPECT_EQ(r.Refs(0), before) << c.what;
  }
  // An average names a list of several members through a pooled list
  // expression of their ids, which it holds a reference on.
  {
    CZRCategoryExpression average(*r.doc, calc(0x100, three.get()));
    Bytes got = Of(average.GetStream());
    // After the opening 10 each operand is followed by 11, and 12 closes the average. The head
    // stops at the 29 whose handle is not known in advance.
    Bytes head = Cat({{4, 10}, r.Ref(0), {11}, r.Ref(1), {11, 29}});
    // The sizes must agree before the slices below are taken: four bytes of handle and three
    // closing bytes follow the head.
    ASSERT_EQ(got.size(), head.size() + 4 + 3);
    EXPECT_EQ(Bytes(got.begin(), got.begin() + head.size()), head);
    EXPECT_EQ(Bytes(got.end() - 3, got.end()), (Bytes{11, 12, 255}));
    const DWORD handle = expression_test::ReadU32(got, head.size());
    // Still live: the average holds it.
    auto *list = static_cast<CZRRawBuffer *>(CZRHandleRegistry::Lookup(handle));
    ASSERT_TRUE(list);
    // The pooled expression is the same id list as elsewhere, with its own end byte.
    EXPECT_EQ(Of(list), Cat({pair, {255}}));
  }
  // One list leaves nothing to combine it with, and no lists at all are refused in the same way.
  CZRCategoryExpression lone(*r.doc, calc(0x1, single.get()));
  EXPECT_EQ(lone.GetProxy(), nullptr);
  CZRCategoryExpression none(*r.doc, calc(0x1, nullptr));
  EXPECT_EQ(none.GetProxy(), nullptr);
}

TEST(CategoryCompile, ListsOfCategories) {
  CDWordArray ids, one;
  for (DWORD id : {501u, 502u, 503u}) ids.Add(id);
  one.Add(77);
  // The list code is followed by the count and then the ids in the order given.
  Bytes all = Cat({{1}, U32(3), U32(501), U32(502), U32(503)});
  // Flag 16 adds code 25 after the list, with or without flag 2. A sum of one id needs no operator
  // and falls back to class 1. An unknown bit refuses the whole request, even next to a known one.
  struct Case {
    const char *what;
    const CDWordArray &ids;
    DWORD flags;
    Bytes expected;  // empty: no stream
  } cases[] = {
      {"plain list", ids, 1, Cat({{1}, all, {255}})},
      {"ids", ids, 2, Cat({{1}, all, {255}})},
      {"share of the list", ids, 2 | 16, Cat({{1}, all, {25, 255}})},
      {"share alone", ids, 16, Cat({{1}, all, {25, 255}})},
      {"sum", ids, 4, Cat({{3}, One(501), One(502), {3}, One(503), {3, 255}})},
      {"average", ids, 8, Cat({{4, 10}, One(501), {11}, One(502), {11}, One(503), {11, 12, 255}})},
      {"one id", one, 4, Cat({{1}, One(77), {255}})},
      {"share of one id", one, 16, Cat({{1}, One(77), {25, 255}})},
      {"unknown flags", ids, 32, {}},
      {"plain with more", ids, 1 | 32, {}},
  };
  for (const Case &c : cases) {
    // The caller owns the returned buffer, and it is null when the flags are refused.
    std::unique_ptr<CZRRawBuffer> s(CompileCategoryList(c.ids, c.flags));
    EXPECT_EQ(Of(s.get()), c.expected) << c.what;
  }
  // A share of one category reads as one, as a list of several does.
  Rows r;
  for (auto [flags, kind] : {std::pair{16u, DWORD(CALC_KIND_SHARE_OF)}, {8u, DWORD(CALC_KIND_OTHER)}}) {
    CDWordArray bikes;
    bikes.Add(r.Id("Bikes"));
    // The share is compiled over Bikes alone and the average over all three ids, so the
    // one-category share is the case under test.
    CZRCategoryExpression e(*r.Grid().GetExpressionPool(), CompileCategoryList(flags == 16 ? bikes : ids, flags));
    CZRCategory category;
    category.GetExpression() = e;
    // The kind is worked out from the expression by this call, so it has to come after the
    // assignment and before the check.
    category.ResolveCalculationKind(nullptr);
    EXPECT_EQ(category.m_nCalcKind, kind) << flags;
  }
}

TEST(CategoryCompile, OutOfMemoryGivesNoStream) {
  Rows r;
  ASSERT_TRUE(r.Row(1));
  auto two = Lists(r, {{0}, {1}});
  CCalcDefinition overLists = Calc(0x1);
  overLists.pMemberLists = two.get();
  CDWordArray ids;
  ids.Add(501);
  ids.Add(502);
  LONG before0 = r.Refs(0), before1 = r.Refs(1);
  LONG rankId = r.doc->m_nLastRankId;
  CPrivateHeap exhausted;
  // A destroyed heap can give no memory, so making it current makes each compilation below fail
  // while the report's own data stays usable.
  exhausted.Destroy();
  {
    CCurrentHeapScope scope(&exhausted);
    for (DWORD flags : {0x1u, 0x100u, 0x200u, 0x400u, 0x800u, 0x8000u}) {
      CZRCategoryExpression e(*r.doc, *r.Row(0), Calc(flags));
      EXPECT_EQ(e.GetProxy(), nullptr) << flags;
    }
    CZRCategoryExpression lists(*r.doc, overLists);
    EXPECT_EQ(lists.GetProxy(), nullptr);
    for (DWORD flags : {1u, 2u | 16u, 4u, 8u, 16u}) EXPECT_EQ(CompileCategoryList(ids, flags), nullptr) << flags;
  }
  // A compilation that fails part way must give back the references it had already taken.
  EXPECT_EQ(r.Refs(0), before0);
  EXPECT_EQ(r.Refs(1), before1);
  // Flag 0x200 was among the failures, yet a rank that was never compiled must not use up an id.
  EXPECT_EQ(r.doc->m_nLastRankId, rankId);
  // The same calculations compile once memory is back.
  CZRCategoryExpression again(*r.doc, overLists);
  EXPECT_EQ(Of(again.GetStream()), Cat({{3}, r.Ref(0), r.Ref(1), {3, 255}}));
}

TEST(CategoryCompile, CategoriesMadeFromCalculations) {
  Rows r;
  ASSERT_TRUE(r.Row(1));
  CStringArray labels;
  labels.Add("Total");
  labels.Add("Bikes + Parts");
  CZRCategory sum(3, *r.doc, *r.Row(0), Calc(0x1), labels, -1, nullptr, TRUE);
  // The caller's array is left empty, so labels meant for a second category have to be filled in
  // again.
  EXPECT_EQ(labels.GetSize(), 0) << "the labels are taken over";
  ASSERT_EQ(sum.GetLabels().GetSize(), 2);
  EXPECT_STREQ(sum.GetLabels()[0], "Total");
  EXPECT_EQ(sum.m_nKind, 3);
  // The last constructor argument is stored inverted: TRUE gives 0 here and FALSE gives 1 for the
  // category below.
  EXPECT_EQ(sum.m_bPlain, 0);
  EXPECT_EQ(sum.m_bPrecedence, 0);
  EXPECT_EQ(Of(sum.GetExpression().GetStream()), Cat({{3}, r.Ref(0), r.Ref(1), {3, 255}}));

  auto two = Lists(r, {{0}, {1}});
  CCalcDefinition growth = Calc(0x8000);
  growth.pMemberLists = two.get();
  CStringArray none;
  CZRCategory grown(3, *r.doc, growth, none, -1, nullptr, FALSE);
  EXPECT_EQ(grown.m_bPlain, 1);
  EXPECT_EQ(grown.m_bPrecedence, 1) << "class 6 takes precedence";
  // The class byte is read directly from the stream on the next line, so a missing stream has to
  // stop the test first.
  ASSERT_TRUE(grown.GetExpression().GetStream());
  EXPECT_EQ(grown.GetExpression().GetStream()->GetData()[0], BC_CLASS_POSITION);
}

// Compiled calculations of every class are saved as CatExp elements and a
// second report reads them back into the same streams.
TEST(CategoryCompile, CompiledStreamsRoundTripThroughDataPool) {
  Rows r;
  ASSERT_TRUE(r.Row(3));
  r.Grid().RegisterDimensionLineNames();
  auto two = Lists(r, {{0}, {1}});
  auto three = Lists(r, {{0}, {1}, {2, 3}});
  auto overLists = [](DWORD flags, CMemberLists *lists) {
    CCalcDefinition c;
    c.dwFlags = flags;
    c.pMemberLists = lists;
    return c;
  };
  // The expressions stay owned here until the end, because their streams are used for the save and
  // again for the comparison.
  std::vector<std::pair<std::string, std::unique_ptr<CZRCategoryExpression>>> compiled;
  for (DWORD flags : {0x1u, 0x100u, 0x200u, 0x400u, 0x800u, 0x8000u})
    compiled.emplace_back("member " + std::to_string(flags),
                          std::make_unique<CZRCategoryExpression>(*r.doc, *r.Row(0), Calc(flags)));
  for (DWORD flags : {0x1u, 0x4000u})
    compiled.emplace_back("lists " + std::to_string(flags),
                          std::make_unique<CZRCategoryExpression>(*r.doc, overLists(flags, three.get())));
  // An average whose later operand spans several members names their list
  // through an expression of its own, so it reads back whole.
  compiled.emplace_back("average over a spanning list",
                        std::make_unique<CZRCategoryExpression>(*r.doc, overLists(0x100, three.get())));
  for (DWORD flags : {0x100u, 0x8000u})
    compiled.emplace_back("two lists " + std::to_string(flags),
                          std::make_unique<CZRCategoryExpression>(*r.doc, overLists(flags, two.get())));
  // The save below dereferences the stream of each expression, so one that was refused has to end
  // the test here.
  for (auto &[what, e] : compiled) ASSERT_TRUE(e->GetProxy()) << what;

  std::string text = expression_test::SaveDataPool(r, [&](CXMLElement *) {
    for (auto &[what, e] : compiled) r.Pool().AddExpression(*e->GetStream());
  });
  ASSERT_TRUE(expression_test::Xmllint(text, "compiled_roundtrip.zrx")) << text;
  report_test::Report back;
  ASSERT_EQ(back.BindFailure(back.Parse(text)), "");
  for (auto &[what, e] : compiled) {
    CZRRawBuffer *original = e->GetStream();
    // A saved calculation is named T followed by the serial id of its stream, which is how the
    // second report's copy is found.
    CZRCategoryExpression *read = back.Pool().GetExpression(("T" + std::to_string(original->GetSerialId())).c_str());
    ASSERT_NE(read, nullptr) << what;
    // Nested references hold handles, and the two reports' objects are alive together under
    // different ones. Expanding both streams compares what the references stand for.
    EXPECT_EQ(expression_test::Expanded(*read->GetStream()), expression_test::Expanded(*original)) << what;
  }
}

// The compiled streams put on a row of the report are what the data server
// computes, checked against the cube file itself.
TEST(CategoryCompile, CompiledRowsReadWhatTheCubeHolds) {
  cube_cells::Loaded r(report_test::GridReport(
      {{{"Products", "Bikes"}, {"Products", "Parts"}, {"Products", "Road"}}}, {{"Measures", "Revenue"}}));
  ASSERT_EQ(r.failure, "");
  r.Size();
  CReportAxes &axes = r.Axes();
  CAxisMember *bikes = axes.GetMemberAtLevel(0, 0, 0, 0);
  auto *target = static_cast<CTreeMember *>(axes.GetMemberAtLevel(0, 2, 0, 0));
  ASSERT_TRUE(bikes && target);
  double b = cube_cells::Expected(r.Categories(0, 0), "Revenue");
  double p = cube_cells::Expected(r.Categories(0, 1), "Revenue");
  // NaN would mean the cube gives no figure for the cell, and no comparison based on it would show
  // anything.
  ASSERT_FALSE(std::isnan(b) || std::isnan(p));
  // Flag 0x8 divides, so this case expects a quarter of the Bikes revenue.
  CCalcDefinition constant = Calc(0x8);
  constant.dwConstantFlags = kCalcOperandConstant;
  constant.dConstant = 4;
  CCalcDefinition swapped = Calc(0x2);
  swapped.bSwapped = TRUE;
  auto lists = std::make_unique<CMemberLists>();
  for (int row : {0, 1}) {
    CPtrArray one;
    one.Add(axes.GetMemberAtLevel(0, row, 0, 0));
    lists->AppendList(one);
  }
  CCalcDefinition average = Calc(0x100);
  average.pMemberLists = lists.get();
  auto spanning = std::make_unique<CMemberLists>();
  for (std::vector<int> rows : {std::vector<int>{0}, std::vector<int>{1, 2}}) {
    CPtrArray members;
    for (int row : rows) members.Add(axes.GetMemberAtLevel(0, row, 0, 0));
    spanning->AppendList(members);
  }
  CCalcDefinition spanningAverage = Calc(0x100);
  spanningAverage.pMemberLists = spanning.get();

  struct Case {
    const char *what;
    CCalcDefinition calc;
    bool overLists;
    double expected;
  } cases[] = {
      {"add", Calc(0x1), false, b + p},
      {"operand first", swapped, false, p - b},
      {"divided by a constant", constant, false, b / 4},
      {"average of two lists", average, true, (b + p) / 2},
  };
  // Row 2 computes the expression; its cell is read afresh.
  auto readAs = [&](const CZRCategoryExpression &e) {
    // The key is released and the caches are cleared so that the new expression is really
    // computed; otherwise the cell could still show the value of the case before.
    target->ReleaseKey();
    target->GetCategory()->GetExpression() = e;
    r.Data().ClearCaches();
    return r.Read(2, 0);
  };
  for (const Case &c : cases) {
    // Calculations over lists name their operands themselves, while the others start from the
    // Bikes member and take row 1 as the operand.
    CZRCategoryExpression e = c.overLists ? CZRCategoryExpression(*r.doc, c.calc)
                                          : CZRCategoryExpression(*r.doc, *bikes, c.calc);
    ASSERT_TRUE(e.GetProxy()) << c.what;
    cube_cells::ExpectCell(readAs(e), c.expected, c.what);
  }
  // An average over a list of two members averages the value of their list.
  CDWordArray pair;
  pair.Add(r.Categories(0, 1)[0]);
  pair.Add(r.Categories(0, 2)[0]);
  CZRRawBuffer *pairList;
  {
    // A stream's bytes live on the heap that is current when it is made. This one goes into the
    // grid's pool, so it is made on the grid's heap.
    CCurrentHeapScope scope(r.Grid().GetHeap());
    pairList = CompileCategoryList(pair, CALC_LIST_IDS);
  }
  ASSERT_TRUE(pairList);
  // The list's value is read through the same path rather than assumed to be the sum of its two
  // members.
  CZRValue listed = readAs(CZRCategoryExpression(*r.Grid().GetExpressionPool(), pairList));
  ASSERT_FALSE(std::isnan(listed.GetDouble()));
  CZRCategoryExpression spanned(*r.doc, spanningAverage);
  ASSERT_TRUE(spanned.GetProxy());
  // The list counts as one operand, so the divisor is 2 and not 3.
  cube_cells::ExpectCell(readAs(spanned), (b + listed.GetDouble()) / 2, "average over a list of two members");
  CDWordArray ids;
  ids.Add(r.Categories(0, 0)[0]);
  ids.Add(r.Categories(0, 1)[0]);
  // The same two ids give b + p as a sum and half of that as an average, matching the calculations
  // over members above.
  for (auto [flags, expected] : {std::pair{DWORD(CALC_LIST_SUM), b + p}, {DWORD(CALC_LIST_AVERAGE), (b + p) / 2}}) {
    CZRRawBuffer *list;
    {
      CCurrentHeapScope scope(r.Grid().GetHeap());
      list = CompileCategoryList(ids, flags);
    }
    ASSERT_TRUE(list) << flags;
    cube_cells::ExpectCell(readAs(CZRCategoryExpression(*r.Grid().GetExpressionPool(), list)), expected,
                           "list " + std::to_string(flags));
  }
}

}  // namespace
