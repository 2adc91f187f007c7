// The calculation translator over hand-built member streams: queue order,
// tuples, operators, averages and every way a cell fails.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ExprByteCode.h"
#include "QGTranslator.h"
#include "ZRByteStream.h"
#include "ZRHandleRegistry.h"
#include "calc/input_stream.h"

namespace translator_test {
namespace {

using input_stream::Bytes;
using input_stream::In;
using input_stream::NewStream;
using input_stream::One;
using input_stream::PutU32;

// Output programs.
struct Out {
  Out &Member(BYTE opcode, DWORD id) {
    bytes.push_back(opcode);
    PutU32(bytes, id);
    return *this;
  }
  Out &Tuple(std::initializer_list<DWORD> ids, BYTE opcode = OUT_MEMBER) {
    for (DWORD id : ids) {
      bytes.push_back(opcode);
      PutU32(bytes, id);
    }
    bytes.push_back(OUT_TUPLE_END);
    return *this;
  }
  Out &Op(std::initializer_list<BYTE> ops) {
    bytes.insert(bytes.end(), ops);
    return *this;
  }
  Out &Integer(int32_t v) {
    bytes.insert(bytes.end(), {OUT_CONST, 1, 0, 1, 0, 0, 0});
    PutU32(bytes, DWORD(v));
    bytes.insert(bytes.end(), 4, 0);
    return *this;
  }
  Out &Constant(BYTE status, double v = 0, bool number = false) {
    bytes.push_back(OUT_CONST);
    bytes.push_back(status);
    bytes.push_back(0);
    bytes.push_back(number ? 3 : 0);
    bytes.push_back(0);
    bytes.push_back(number ? 9 : 0);
    bytes.push_back(0);
    BYTE raw[8] = {};
    if (number) std::memcpy(raw, &v, 8);
    bytes.insert(bytes.end(), raw, raw + 8);
    return *this;
  }
  Bytes bytes;
};

Bytes Failed(BYTE status) { return Out().Constant(status).Op({OUT_END}).bytes; }

// Members of each axis with scripted streams (the member at index 0 set by
// Set, further ones by Add) and precedence.
class Scripted : public CQGTranslator {
public:
  Scripted() : CQGTranslator(5, 3, nullptr) {}
  ~Scripted() override {
    for (auto &axis : members)
      for (CZRRawBuffer *s : axis) delete s;
  }
  void Set(int axis, const In &in, BOOL precedence = 0) {
    if (members[axis].empty()) members[axis].push_back(nullptr);
    delete members[axis][0];
    members[axis][0] = NewStream(in.bytes);
    streams[axis] = members[axis][0];
    precedence_[axis] = precedence;
  }
  // A further member of the axis; its index.
  int Add(int axis, const In &in) {
    if (members[axis].empty()) Set(axis, in);
    else members[axis].push_back(NewStream(in.bytes));
    return int(members[axis].size()) - 1;
  }
  // The cell (0, 0, 0) over the axes that have a stream.
  int Cell(Bytes &bytes) { return CellAt(0, 0, 0, bytes); }
  int CellAt(int row, int column, int layer, Bytes &bytes) {
    CZRByteStream out(20);
    int r = TranslateCell(members[0].empty() ? -1 : row, members[1].empty() ? -1 : column,
                          members[2].empty() ? -1 : layer, out);
    bytes.assign(out.GetData(), out.GetData() + out.GetLength());
    return r;
  }
  CZRRawBuffer *streams[3] = {nullptr, nullptr, nullptr};
  std::vector<CZRRawBuffer *> members[3];

protected:
  CZRByteStream *MemberKey(int axis, int index, int) override {
    return index >= 0 && index < int(members[axis].size()) ? members[axis][index] : nullptr;
  }
  int MemberCount(int axis, int) override { return int(members[axis].size()); }
  BOOL MemberTakesPrecedence(int axis, int) override { return precedence_[axis]; }

private:
  BOOL precedence_[3] = {0, 0, 0};
};

constexpr DWORD R1 = 1001, R2 = 1002, R = 1003, C = 2001, C1 = 2002, C2 = 2003, L = 3001;

TEST(Translator, TheWorkedExampleByteForByte) {
  Scripted t;
  t.Set(0, In(BC_CLASS_ADDITIVE).List({R1}).List({R2}).Op(BC_ADD).End());
  t.Set(1, In(BC_CLASS_LIST).List({C}).End());
  t.Set(2, In(BC_CLASS_LIST).List({L}).End());
  Bytes out;
  EXPECT_EQ(t.Cell(out), QG_CELL_TRANSLATED);
  EXPECT_EQ(out, Out().Tuple({R1, C, L}).Tuple({R2, C, L}).Op({OUT_ADD, OUT_END}).bytes);
  // The member streams themselves were not moved (the cell read puts them
  // back).
  for (CZRRawBuffer *s : t.streams) EXPECT_EQ(s->GetPosition(), 0);
  // The translator is reused: the same cell again gives the same bytes.
  Bytes again;
  t.Cell(again);
  EXPECT_EQ(again, out);
}

TEST(Translator, ACellReadLeavesTheMemberStreamsWhereTheyWere) {
  Scripted t;
  t.Set(0, In(BC_CLASS_LIST).List({R1}).End());
  t.Set(1, In(BC_CLASS_LIST).List({C}).End());
  t.streams[0]->SetPosition(3);
  t.streams[1]->SetPosition(5);
  Bytes out;
  EXPECT_EQ(t.Cell(out), QG_CELL_TRANSLATED);
  EXPECT_EQ(out, Out().Tuple({R1, C}).Op({OUT_END}).bytes);
  EXPECT_EQ(t.streams[0]->GetPosition(), 3);
  EXPECT_EQ(t.streams[1]->GetPosition(), 5);
}

TEST(Translator, PrecedenceThenDescendingHeaderOrdersTheQueue) {
  struct Case {
    BOOL rowPrecedence;
    Bytes expected;
  };
  const Case cases[] = {
      {1, Out().Tuple({R, C1, L}).Tuple({R, C2, L}).Op({OUT_SUB, OUT_END}).bytes},
      {0, Out().Tuple({C1, R, L}).Tuple({C2, R, L}).Op({OUT_SUB, OUT_END}).bytes},
  };
  for (const Case &c : cases) {
    Scripted t;
    t.Set(0, In(BC_CLASS_LIST).List({R}).End(), c.rowPrecedence);
    t.Set(1, In(BC_CLASS_ADDITIVE).List({C1}).List({C2}).Op(BC_SUB).End());
    t.Set(2, In(BC_CLASS_LIST).List({L}).End());
    Bytes out;
    EXPECT_EQ(t.Cell(out), QG_CELL_TRANSLATED);
    EXPECT_EQ(out, c.expected) << "row precedence " << c.rowPrecedence;
  }
}

TEST(Translator, OperatorsMapToTheirOutputOpcodes) {
  const std::pair<BYTE, BYTE> cases[] = {{BC_ADD, OUT_ADD},     {BC_SUB, OUT_SUB},     {BC_MUL, OUT_MUL},
                                         {BC_DIV, OUT_DIV},     {BC_POW, OUT_POW},     {BC_MAX, OUT_MAX},
                                         {BC_MIN, OUT_MIN},     {BC_PERCENT, OUT_DIV}, {BC_SHARE_OF, OUT_DIV}};
  for (auto [input, output] : cases) {
    Scripted t;
    t.Set(0, In(BC_CLASS_MULTIPLICATIVE).List({R1}).List({R2}).Op(input).End());
    t.Set(1, In(BC_CLASS_LIST).List({C}).End());
    Bytes out;
    EXPECT_EQ(t.Cell(out), QG_CELL_TRANSLATED);
    EXPECT_EQ(out, Out().Tuple({R1, C}).Tuple({R2, C}).Op({output, OUT_END}).bytes) << int(input);
  }
  // Negation, a constant operand and a set list (28 gives 37).
  Scripted t;
  t.Set(0, In(BC_CLASS_ADDITIVE).List({R1, R2}, BC_GROUP).Number(2.5).Op(BC_MUL).Op(BC_NEG).End());
  t.Set(1, In(BC_CLASS_LIST).List({C}).End());
  Bytes out;
  EXPECT_EQ(t.Cell(out), QG_CELL_TRANSLATED);
  Out expected;
  expected.Member(OUT_SET_MEMBER, R1).Member(OUT_SET_MEMBER, R2).Member(OUT_MEMBER, C).Op({OUT_TUPLE_END});
  expected.Constant(1, 2.5, true).Op({OUT_MUL, OUT_NEG, OUT_END});
  EXPECT_EQ(out, expected.bytes);
}

TEST(Translator, AnAverageCountsItsOperands) {
  Scripted t;
  t.Set(0, In(BC_CLASS_ADDITIVE)
               .Op(BC_AVG_BEGIN)
               .List({R1})
               .Op(BC_AVG_SEP)
               .List({R2})
               .Op(BC_AVG_SEP)
               .List({R})
               .Op(BC_AVG_SEP)
               .Op(BC_AVG_END)
               .End());
  t.Set(1, In(BC_CLASS_LIST).List({C}).End());
  Bytes out;
  EXPECT_EQ(t.Cell(out), QG_CELL_TRANSLATED);
  Out expected;
  expected.Op({OUT_COUNT_BEGIN}).Constant(1, 0.0, true);
  for (DWORD id : {R1, R2, R}) expected.Tuple({id, C}).Op({OUT_ADD, OUT_COUNT});
  expected.Op({OUT_COUNT_PUSH, OUT_DIV, OUT_END});
  EXPECT_EQ(out, expected.bytes);
}

TEST(Translator, FailedCellsLeaveOneConstant) {
  struct Case {
    const char *what;
    In row;
    BYTE status;
  };
  const Case cases[] = {
      {"an id 0", In(BC_CLASS_ADDITIVE).List({R1}).List({0}).Op(BC_ADD).End(), ZRDS_CELL_NOT_AVAILABLE},
      {"an id 0 and a failure", In(BC_CLASS_ADDITIVE).List({0}).Op(16).End(), ZRDS_CELL_NOT_AVAILABLE},
      {"opcode 16", In(BC_CLASS_ADDITIVE).List({R1}).Op(16).End(), ZRDS_CELL_ERROR},
      {"opcode 254", In(BC_CLASS_ADDITIVE).List({R1}).Op(254).End(), ZRDS_CELL_ERROR},
      {"no end marker", In(BC_CLASS_LIST).List({R1}), ZRDS_CELL_ERROR},
      {"a count beyond the stream", In(BC_CLASS_LIST).Op(BC_IDLIST).Op(200).Op(0).Op(0).Op(0).End(), ZRDS_CELL_ERROR},
      {"a truncated number", In(BC_CLASS_ADDITIVE).Op(BC_CONST).Op(1), ZRDS_CELL_ERROR},
      // Programs the data server would refuse with every cell of their
      // request: the cell fails alone.
      {"an operator without its second operand", In(BC_CLASS_ADDITIVE).List({R1}).Op(BC_SUB).End(), ZRDS_CELL_ERROR},
      {"two operands and no operator", In(BC_CLASS_ADDITIVE).List({R1}).List({R2}).End(), ZRDS_CELL_ERROR},
      {"a percent of base and an operand without operator",
       In(BC_CLASS_POSITION).Pair(BC_PCT_BASE, One(R1), One(R2), BC_PCT_BASE_END).List({R}).End(), ZRDS_CELL_ERROR},
      {"a negation of nothing", In(BC_CLASS_ADDITIVE).Op(BC_NEG).List({R1}).End(), ZRDS_CELL_ERROR},
      {"an average never closed", In(BC_CLASS_MULTIPLICATIVE).Op(BC_AVG_BEGIN).List({R1}).Op(BC_AVG_SEP).End(),
       ZRDS_CELL_ERROR},
  };
  for (const Case &c : cases) {
    Scripted t;
    t.Set(0, c.row);
    t.Set(1, In(BC_CLASS_LIST).List({C}).End());
    Bytes out;
    EXPECT_EQ(t.Cell(out), QG_CELL_NOT_TRANSLATED) << c.what;
    EXPECT_EQ(out, Failed(c.status)) << c.what;
    EXPECT_EQ(out.size(), 16u);
  }
  // Header 0 or 7 on any axis: the constant of status 0, nothing queued.
  for (BYTE header : {BYTE(0), BYTE(7)}) {
    Scripted t;
    t.Set(0, In(BC_CLASS_LIST).List({R}).End());
    t.Set(2, In(header).List({L}).End());
    Bytes out;
    EXPECT_EQ(t.Cell(out), QG_CELL_NOT_TRANSLATED);
    EXPECT_EQ(out, Failed(0)) << int(header);
  }
}

TEST(Translator, ALoneConstantIsATranslatedCell) {
  Scripted t;
  t.Set(0, In(BC_CLASS_ADDITIVE).Number(12.0).End());
  t.Set(1, In(BC_CLASS_LIST).List({C}).End());
  Bytes out;
  EXPECT_EQ(t.Cell(out), QG_CELL_TRANSLATED);
  EXPECT_EQ(out, Out().Constant(1, 12.0, true).Op({OUT_END}).bytes);
  EXPECT_EQ(out.size(), 16u) << "same size and first byte as the failure constant";
}

// Raw streams: the cell check, the span check and the positions kept.
struct Streams {
  void Add(int axis, const In &in) {
    s[axis] = new CZRRawBuffer(int(in.bytes.size()));
    int pos = 0;
    for (BYTE b : in.bytes) s[axis]->PutByte(pos, b);
    s[axis]->SetPosition(3);  // a caller's read position
  }
  ~Streams() {
    for (CZRRawBuffer *p : s) delete p;
  }
  CZRByteStream *const *Array() {
    for (int i = 0; i < 3; ++i) base[i] = s[i];
    return base;
  }
  CZRByteStream *base[3] = {nullptr, nullptr, nullptr};
  CZRRawBuffer *s[3] = {nullptr, nullptr, nullptr};
};

TEST(Translator, CellAndSpanChecks) {
  In position = In(BC_CLASS_POSITION).List({R}).End();
  In rank = In(BC_CLASS_MINMAX).Op(BC_RANK).List({R}).Op(BC_RANK_END).End();
  In plain = In(BC_CLASS_LIST).List({C}).End();
  struct Case {
    const char *what;
    std::vector<In> streams;
    int result;
  };
  const Case cases[] = {
      {"three position streams", {position, position, position}, QG_INVALID},
      {"a position and a rank stream", {position, rank, plain}, QG_INVALID},
      {"no stream", {}, QG_INVALID},
      {"plain streams", {plain, plain}, QG_DONE},
  };
  for (const Case &c : cases) {
    Streams s;
    for (size_t i = 0; i < c.streams.size(); ++i) s.Add(int(i), c.streams[i]);
    CQGTranslator t(5, 3, nullptr);
    CZRByteStream out(20);
    EXPECT_EQ(t.TranslateStreams(s.Array(), out, nullptr, nullptr), c.result) << c.what;
    if (c.result != QG_DONE) {
      EXPECT_EQ(Bytes(out.GetData(), out.GetData() + out.GetLength()), Failed(8)) << c.what;
    }
    for (CZRRawBuffer *p : s.s) EXPECT_TRUE(!p || p->GetPosition() == 3) << c.what;
  }
  // An accumulation along rows inside one along columns.
  CQGTranslator outer(5, 3, nullptr), inner(5, 3, &outer);
  outer.SetSpan(2);
  inner.SetSpan(1);
  Streams s;
  s.Add(0, plain);
  CZRByteStream out(20);
  EXPECT_EQ(inner.TranslateStreams(s.Array(), out, &outer, nullptr), QG_SPAN_CONFLICT);
  EXPECT_EQ(Bytes(out.GetData(), out.GetData() + out.GetLength()), Failed(8));
  inner.SetSpan(2);
  out.Reset();
  EXPECT_EQ(inner.TranslateStreams(s.Array(), out, &outer, nullptr), QG_DONE);
}

TEST(Translator, ExpressionsOfAFilter) {
  Streams s;
  s.Add(0, In(BC_CLASS_LIST).List({R}).End());
  s.Add(1, In(7).List({R}).End());
  s.Add(2, In(BC_CLASS_LIST).Op(16).End());
  CQGTranslator t(5, 3, nullptr);
  CZRByteStream out(20);
  EXPECT_EQ(t.TranslateExpression(s.s[0], out, 0, -1), 0);
  EXPECT_EQ(Bytes(out.GetData(), out.GetData() + out.GetLength()), Out().Tuple({R}).Op({OUT_END}).bytes);
  EXPECT_EQ(s.s[0]->GetPosition(), 3);
  out.Reset();
  EXPECT_EQ(t.TranslateExpression(s.s[1], out, 0, -1), 11);
  EXPECT_EQ(Bytes(out.GetData(), out.GetData() + out.GetLength()), Failed(0));
  out.Reset();
  EXPECT_EQ(t.TranslateExpression(s.s[2], out, 0, -1), 11);
}

// ---- position functions ------------------------------------------------------------

constexpr DWORD M1 = 2101, M2 = 2102, M3 = 2103, B = 2104, A = 4001, Y1 = 4101, Y2 = 4102;

In Position() { return In(BC_CLASS_POSITION); }

// Row member 0 holds the calculation; the columns are M1, M2, M3.
struct PositionCase {
  const char *what;
  In row;
  int column;  // the cell's column index
  Bytes expected;
};

void RunPositionCases(const std::vector<PositionCase> &cases, std::initializer_list<DWORD> columns = {M1, M2, M3}) {
  for (const PositionCase &c : cases) {
    Scripted t;
    t.Set(0, c.row);
    for (DWORD id : columns) t.Add(1, One(id));
    Bytes out;
    bool translated = c.expected.size() != 16 || c.expected[0] != OUT_CONST || c.expected[1] == 1;
    EXPECT_EQ(t.CellAt(0, c.column, 0, out), translated ? QG_CELL_TRANSLATED : QG_CELL_NOT_TRANSLATED) << c.what;
    EXPECT_EQ(out, c.expected) << c.what;
  }
}

TEST(PositionFunctions, AccumulateRunsAlongTheOtherAxis) {
  In x = One(R1);
  In sum = In(BC_CLASS_ADDITIVE).List({R1}).List({R2}).Op(BC_ADD).End();
  RunPositionCases({
      {"at M2", Position().Accumulate(x).End(), 1,
       Out().Integer(0).Tuple({R1, M1}).Op({OUT_ADD}).Tuple({R1, M2}).Op({OUT_ADD, OUT_END}).bytes},
      {"at the first member", Position().Accumulate(x).End(), 0,
       Out().Integer(0).Tuple({R1, M1}).Op({OUT_ADD, OUT_END}).bytes},
      {"of a sum", Position().Accumulate(sum).End(), 1,
       Out().Integer(0).Tuple({R1, M1}).Tuple({R2, M1}).Op({OUT_ADD, OUT_ADD})
           .Tuple({R1, M2}).Tuple({R2, M2}).Op({OUT_ADD, OUT_ADD, OUT_END}).bytes},
      {"a length beyond the stream", Position().Op(BC_ACCUM).U32(400).Operand(x).Op(BC_ACCUM_END).End(), 1,
       Failed(ZRDS_CELL_ERROR)},
      {"no 19 after the operand", Position().Op(BC_ACCUM).U32(DWORD(x.bytes.size() - 2)).Operand(x).End(), 1,
       Failed(ZRDS_CELL_ERROR)},
  });
  // The cell's column is not among the members walked: the end is never met.
  Scripted t;
  t.Set(0, Position().Accumulate(x).End());
  t.Set(1, One(M3));
  t.Add(1, One(M1));
  Bytes out;
  EXPECT_EQ(t.CellAt(0, 0, 0, out), QG_CELL_TRANSLATED) << "M3 is the first member";
  EXPECT_EQ(out, Out().Integer(0).Tuple({R1, M3}).Op({OUT_ADD, OUT_END}).bytes);
  // With a layer the layer's stream joins every term.
  Scripted layered;
  layered.Set(0, Position().Accumulate(x).End());
  layered.Add(1, One(M1));
  layered.Add(1, One(M2));
  layered.Set(2, One(L));
  EXPECT_EQ(layered.CellAt(0, 1, 0, out), QG_CELL_TRANSLATED);
  EXPECT_EQ(out, Out().Integer(0).Tuple({R1, M1, L}).Op({OUT_ADD}).Tuple({R1, M2, L}).Op({OUT_ADD, OUT_END}).bytes);
}

TEST(PositionFunctions, PercentOfBaseAndGrowth) {
  In x = One(R1);
  RunPositionCases(
      {
          {"percent of base B", Position().Pair(BC_PCT_BASE, x, One(B), BC_PCT_BASE_END).End(), 1,
           Out().Tuple({R1, M2}).Tuple({R1, B}).Op({OUT_DIV, OUT_END}).bytes},
          {"percent of base at its own member", Position().Pair(BC_PCT_BASE, x, One(M2), BC_PCT_BASE_END).End(), 1,
           Out().Tuple({R1, M2}).Tuple({R1, M2}).Op({OUT_DIV, OUT_END}).bytes},
          {"growth from Y1 to Y2", Position().Pair(BC_GROWTH, One(Y1), One(Y2), BC_GROWTH_END).End(), 2,
           Out().Tuple({Y2, M3}).Tuple({Y1, M3}).Op({OUT_SUB}).Tuple({Y1, M3}).Op({OUT_DIV, OUT_END}).bytes},
          {"a bracket without its 17", Position().Op(BC_PCT_BASE).Op(BC_BRACKET).U32(9).Operand(x).Op(BC_END).End(), 1,
           Failed(ZRDS_CELL_ERROR)},
          {"percent of base without its 21", Position().Op(BC_PCT_BASE).Bracket(x).Bracket(One(B)).End(), 1,
           Failed(ZRDS_CELL_ERROR)},
          {"growth without its second operand", Position().Op(BC_GROWTH).Bracket(x).Op(BC_GROWTH_END).End(), 1,
           Failed(ZRDS_CELL_ERROR)},
      },
      {M1, M2, M3, B});
}

TEST(PositionFunctions, AFunctionIsOneOperandOfAFurtherCalculation) {
  // Row: a position function and the category Q under an operator, the
  // function first or second; the cell is at column B of M1, B, M3. The
  // cell's program is the function's own, Q's tuple and the operator, in
  // the order written.
  constexpr DWORD Q = 1004;
  In x = One(R1);
  struct Function {
    const char *what;
    In (*write)(In, const In &);
    Bytes program;  // the function alone at column B, without the end of cell
  };
  const Function functions[] = {
      {"accumulate", [](In in, const In &x) { return in.Accumulate(x); },
       Out().Integer(0).Tuple({R1, M1}).Op({OUT_ADD}).Tuple({R1, B}).Op({OUT_ADD}).bytes},
      {"percent of base", [](In in, const In &x) { return in.Pair(BC_PCT_BASE, x, One(B), BC_PCT_BASE_END); },
       Out().Tuple({R1, B}).Tuple({R1, B}).Op({OUT_DIV}).bytes},
      {"accumulated percent of base",
       [](In in, const In &x) { return in.Pair(BC_ACC_PCT_BASE, x, One(B), BC_ACC_PCT_BASE_END); },
       Out().Integer(0).Tuple({R1, B}).Op({OUT_ADD}).Tuple({R1, B}).Op({OUT_DIV}).bytes},
      {"growth", [](In in, const In &) { return in.Pair(BC_GROWTH, One(Y1), One(Y2), BC_GROWTH_END); },
       Out().Tuple({Y2, B}).Tuple({Y1, B}).Op({OUT_SUB}).Tuple({Y1, B}).Op({OUT_DIV}).bytes},
  };
  const std::pair<BYTE, BYTE> operators[] = {
      {BC_ADD, OUT_ADD}, {BC_SUB, OUT_SUB}, {BC_MUL, OUT_MUL}, {BC_DIV, OUT_DIV}};
  const Bytes q = Out().Tuple({Q, B}).bytes;
  std::vector<PositionCase> cases;
  std::vector<std::string> names;
  names.reserve(std::size(functions) * std::size(operators) * 2);
  for (const Function &f : functions)
    for (auto [input, output] : operators)
      for (bool first : {true, false}) {
        In row = Position();
        if (!first) row.List({Q});
        row = f.write(row, x);
        if (first) row.List({Q});
        row.Op(input).End();
        Bytes expected = first ? f.program : q;
        const Bytes &second = first ? q : f.program;
        expected.insert(expected.end(), second.begin(), second.end());
        expected.push_back(output);
        expected.push_back(OUT_END);
        names.push_back(std::string(f.what) + (first ? " then Q, " : " after Q, ") + "operator " +
                        std::to_string(input));
        cases.push_back({names.back().c_str(), row, 1, expected});
      }
  // Two functions in one calculation.
  Bytes both = functions[1].program;
  both.insert(both.end(), functions[3].program.begin(), functions[3].program.end());
  both.push_back(OUT_SUB);
  both.push_back(OUT_END);
  cases.push_back({"percent of base minus growth",
                   functions[3].write(functions[1].write(Position(), x), x).Op(BC_SUB).End(), 1, both});
  RunPositionCases(cases, {M1, B, M3});
}

TEST(PositionFunctions, AccumulatedPercentOfBaseAddsTheBaseUpToTheCell) {
  In x = One(R1);
  In row = Position().Pair(BC_ACC_PCT_BASE, x, One(B), BC_ACC_PCT_BASE_END).End();
  // Columns M1, B, M3: only B is the base.
  Bytes base = Out().Tuple({R1, B}).Op({OUT_DIV, OUT_END}).bytes;
  auto with = [&](Out o) {
    o.bytes.insert(o.bytes.end(), base.begin(), base.end());
    return o.bytes;
  };
  // A member that fails the cell check (header 7) ends an accumulation but
  // is only skipped by the accumulated percent of base.
  for (bool accumulate : {true, false}) {
    Scripted t;
    t.Set(0, accumulate ? Position().Accumulate(x).End() : row);
    t.Add(1, One(M1));
    t.Add(1, In(7).List({B}).End());
    t.Add(1, One(B));
    Bytes out;
    t.CellAt(0, 2, 0, out);
    EXPECT_EQ(out, accumulate ? Failed(ZRDS_CELL_ERROR) : with(Out().Integer(0).Tuple({R1, B}).Op({OUT_ADD})))
        << (accumulate ? "accumulate" : "accumulated percent of base");
  }
  RunPositionCases({{"before the base", row, 0, with(Out().Integer(0))},
                    {"at the base", row, 1, with(Out().Integer(0).Tuple({R1, B}).Op({OUT_ADD}))},
                    {"after the base", row, 2, with(Out().Integer(0).Tuple({R1, B}).Op({OUT_ADD}))}},
                   {M1, B, M3});
}

TEST(PositionFunctions, GuardsOfTheAxisAndTheFilter) {
  In accumulate = Position().Accumulate(One(R1)).End();
  // On the layer axis each calculation but growth is refused, as an operand
  // of a further one too.
  for (const In &layer :
       {accumulate, Position().Pair(BC_PCT_BASE, One(R1), One(B), BC_PCT_BASE_END).End(),
        Position().Pair(BC_ACC_PCT_BASE, One(R1), One(B), BC_ACC_PCT_BASE_END).End(),
        In(BC_CLASS_MINMAX).Op(BC_RANK).U32(1).Operand(One(R1)).Op(BC_RANK_END).End(),
        Position().List({R1}).Pair(BC_PCT_BASE, One(R1), One(B), BC_PCT_BASE_END).Op(BC_ADD).End()}) {
    Scripted t;
    t.Set(0, One(R));
    t.Set(2, layer);
    Bytes out;
    EXPECT_EQ(t.Cell(out), QG_CELL_NOT_TRANSLATED);
    EXPECT_EQ(out, Failed(ZRDS_CELL_ERROR));
  }
  // A server-side filter refuses every position function but growth.
  for (const In &row : {accumulate, Position().Pair(BC_PCT_BASE, One(R1), One(B), BC_PCT_BASE_END).End(),
                        Position().Pair(BC_ACC_PCT_BASE, One(R1), One(B), BC_ACC_PCT_BASE_END).End(),
                        Position().List({R1}).Pair(BC_PCT_BASE, One(R1), One(B), BC_PCT_BASE_END).Op(BC_ADD).End()}) {
    Streams s;
    s.Add(0, row);
    CQGTranslator filter(5, 3, nullptr);
    CZRByteStream o(20);
    EXPECT_EQ(filter.TranslateExpression(s.s[0], o, 0, -1), 9);
  }
}

// Row member `row` against column C: the bytes, the row stream left where
// it was, and the same bytes from the same translator again.
struct RowCase {
  const char *what;
  In row;
  Bytes expected;
};

void RunRowCases(const std::vector<RowCase> &cases) {
  for (const RowCase &c : cases) {
    Scripted t;
    t.Set(0, c.row);
    t.Set(1, One(C));
    Bytes out;
    t.Cell(out);
    EXPECT_EQ(out, c.expected) << c.what;
    EXPECT_EQ(t.streams[0]->GetPosition(), 0) << c.what;
    Bytes again;
    t.Cell(again);
    EXPECT_EQ(again, out) << c.what;
  }
}

// The streams nested expressions name, registered while they live.
struct Registered {
  explicit Registered(const In &in) : stream(NewStream(in.bytes)), handle(CZRHandleRegistry::Register(stream)) {}
  ~Registered() {
    CZRHandleRegistry::Unregister(handle);
    delete stream;
  }
  // Rewrites the stream (for one that names itself).
  void Set(const In &in) {
    stream->Reset();
    int pos = 0;
    for (BYTE b : in.bytes) stream->PutByte(pos, b);
    stream->SetPosition(0);
  }
  CZRRawBuffer *stream;
  DWORD handle;
};

TEST(PositionFunctions, NestedExpressionsAreReadThroughTheirHandles) {
  Registered sum(In(BC_CLASS_ADDITIVE).List({R1}).List({R2}).Op(BC_ADD).End());
  Registered one(One(R1));
  DWORD unknown = sum.handle + one.handle + 1000;
  ASSERT_EQ(CZRHandleRegistry::Lookup(unknown), nullptr);
  RunRowCases({
      {"a nested sum times 2", In(BC_CLASS_MULTIPLICATIVE).Nested(sum.handle).Number(2).Op(BC_MUL).End(),
       Out().Tuple({R1, C}).Tuple({R2, C}).Op({OUT_ADD}).Constant(1, 2, true).Op({OUT_MUL, OUT_END}).bytes},
      {"a nested category", In(BC_CLASS_LIST).Nested(one.handle).End(), Out().Tuple({R1, C}).Op({OUT_END}).bytes},
      {"an unknown handle", In(BC_CLASS_LIST).Nested(unknown).End(), Failed(ZRDS_CELL_ERROR)},
      {"a truncated reference", In(BC_CLASS_LIST).Op(BC_NESTED).Op(1).Op(2), Failed(ZRDS_CELL_ERROR)},
  });
}

TEST(PositionFunctions, RecursionEndsWithAFailedCell) {
  // A nested expression naming itself, directly and through the operand of
  // a position function that runs sub-translations; and an accumulation
  // along the columns met inside one along the rows.
  Registered self(One(R1));
  self.Set(In(BC_CLASS_ADDITIVE).List({R1}).Nested(self.handle).Op(BC_ADD).End());
  Registered viaBase(One(R1));
  viaBase.Set(Position().Pair(BC_PCT_BASE, In(BC_CLASS_ADDITIVE).Nested(viaBase.handle).End(), One(B),
                              BC_PCT_BASE_END).End());
  Registered viaAccumulate(One(R1));
  viaAccumulate.Set(Position().Accumulate(In(BC_CLASS_ADDITIVE).Nested(viaAccumulate.handle).End()).End());
  Registered columnsAccumulate(Position().Accumulate(One(C1)).End());
  struct Case {
    const char *what;
    In row;
    In column;
  };
  const Case cases[] = {
      {"itself", In(BC_CLASS_ADDITIVE).Nested(self.handle).End(), One(C)},
      {"through percent of base", In(BC_CLASS_ADDITIVE).Nested(viaBase.handle).End(), One(C)},
      {"through accumulate", In(BC_CLASS_ADDITIVE).Nested(viaAccumulate.handle).End(), One(C)},
  };
  for (const Case &c : cases) {
    Scripted t;
    t.Set(0, c.row);
    t.Set(1, c.column);
    Bytes out;
    EXPECT_EQ(t.Cell(out), QG_CELL_NOT_TRANSLATED) << c.what;
    EXPECT_EQ(out, Failed(ZRDS_CELL_ERROR)) << c.what;
  }
  // Rows R1 and an accumulation of R1 along the columns, whose column
  // member nests an accumulation of C1 along the rows: each alone would
  // translate, the one inside the other is refused by the span check.
  Scripted t;
  t.Set(0, One(R1));
  t.Add(0, Position().Accumulate(One(R1)).End());
  t.Set(1, In(BC_CLASS_ADDITIVE).Nested(columnsAccumulate.handle).End());
  Bytes out;
  EXPECT_EQ(t.CellAt(0, 0, 0, out), QG_CELL_TRANSLATED) << "the column's accumulation alone";
  EXPECT_EQ(out, Out().Integer(0).Tuple({R1, C1}).Op({OUT_ADD, OUT_END}).bytes);
  EXPECT_EQ(t.CellAt(1, 0, 0, out), QG_CELL_NOT_TRANSLATED);
  EXPECT_EQ(out, Failed(ZRDS_CELL_ERROR));
}

TEST(PositionFunctions, ManyAndDeepReferencesAreSplicedWhole) {
  // A sum of n references (each nested category one operand) and a chain of
  // n references each naming the next: no count of references ends them.
  Registered one(One(R1)), two(One(R2));
  for (int n : {2, 64, 65, 1000}) {
    In row(BC_CLASS_ADDITIVE);
    Out expected;
    for (int i = 0; i < n; ++i) {
      row.Nested(i % 2 ? two.handle : one.handle);
      expected.Tuple({i % 2 ? R2 : R1, C});
      if (i > 0) {
        row.Op(BC_ADD);
        expected.Op({OUT_ADD});
      }
    }
    RunRowCases({{"a sum of references", row.End(), expected.Op({OUT_END}).bytes}});
  }
  const int kChain = 20000;
  std::vector<std::unique_ptr<Registered>> chain;
  chain.push_back(std::make_unique<Registered>(One(R1)));
  for (int i = 1; i < kChain; ++i)
    chain.push_back(std::make_unique<Registered>(In(BC_CLASS_LIST).Nested(chain.back()->handle).End()));
  RunRowCases({{"a chain of references", In(BC_CLASS_LIST).Nested(chain.back()->handle).End(),
                Out().Tuple({R1, C}).Op({OUT_END}).bytes}});
  // References inside a percent of base's operands, after one spliced
  // before it, go to the sub-translations that read the operands.
  RunRowCases({{"a reference beside a percent of base",
                Position().Nested(one.handle).Pair(BC_PCT_BASE, In(BC_CLASS_ADDITIVE).Nested(two.handle).End(),
                                                   One(R1), BC_PCT_BASE_END).Op(BC_ADD).End(),
                Out().Tuple({R1, C}).Tuple({R2, C}).Tuple({R2, R1}).Op({OUT_DIV, OUT_ADD, OUT_END}).bytes}});
  // References that double at every step stop at the bound of what one
  // translation splices, as a failed cell (a list of 1000 ids at the bottom,
  // so that the bound is met after a few thousand splices).
  std::vector<DWORD> ids(1000, R1);
  In wide(BC_CLASS_LIST);
  wide.Op(BC_IDLIST).U32(DWORD(ids.size()));
  for (DWORD id : ids) wide.U32(id);
  std::vector<std::unique_ptr<Registered>> doubling;
  doubling.push_back(std::make_unique<Registered>(wide.End()));
  for (int i = 1; i < 40; ++i) {
    DWORD h = doubling.back()->handle;
    doubling.push_back(std::make_unique<Registered>(In(BC_CLASS_ADDITIVE).Nested(h).Nested(h).Op(BC_ADD).End()));
  }
  RunRowCases({{"references doubling 40 times", In(BC_CLASS_LIST).Nested(doubling.back()->handle).End(),
                Failed(ZRDS_CELL_ERROR)}});
}

// The same key object on the row and the column (a category on both axes
// of a file the switch wrote): each level of the cell reads it with its
// own position, so the cell is that of two equal keys.
class OneKeyOnTwoAxes : public Scripted {
protected:
  CZRByteStream *MemberKey(int axis, int index, int list) override {
    return Scripted::MemberKey(axis == 1 ? 0 : axis, index, list);
  }
};

TEST(Translator, OneKeyOnTwoAxesReadsAsTwo) {
  const In cases[] = {One(R1), In(BC_CLASS_ADDITIVE).List({R1}).List({R2}).Op(BC_ADD).End()};
  for (const In &key : cases) {
    Scripted two;
    two.Set(0, key);
    two.Set(1, key);
    Bytes expected;
    ASSERT_EQ(two.Cell(expected), QG_CELL_TRANSLATED);
    OneKeyOnTwoAxes one;
    one.Set(0, key);
    one.Set(1, One(C));
    Bytes out;
    EXPECT_EQ(one.Cell(out), QG_CELL_TRANSLATED);
    EXPECT_EQ(out, expected);
    EXPECT_EQ(one.streams[0]->GetPosition(), 0);
  }
}

TEST(PositionFunctions, IntersectionOperandsBecomeLevelsOfTheTuple) {
  RunRowCases({
      {"A and B", In(BC_CLASS_INTERSECTION).Intersection({One(A), One(B)}).End(),
       Out().Tuple({A, B, C}).Op({OUT_END}).bytes},
      {"a sum and B", In(BC_CLASS_INTERSECTION).Intersection({In(BC_CLASS_ADDITIVE).List({R1}).List({R2}).Op(BC_ADD).End(), One(B)}).End(),
       Out().Tuple({R1, B, C}).Tuple({R2, B, C}).Op({OUT_ADD, OUT_END}).bytes},
      {"an operand holding 27 in an id", In(BC_CLASS_INTERSECTION).Intersection({One(0x1B1B1B1B), One(B)}).End(),
       Out().Tuple({0x1B1B1B1B, B, C}).Op({OUT_END}).bytes},
      {"no 27 after an operand", In(BC_CLASS_INTERSECTION).Op(BC_INTERSECT).U32(2).Operand(One(A)).Op(BC_END).Op(BC_END).End(),
       Failed(ZRDS_CELL_ERROR)},
      {"read past the end", In(BC_CLASS_INTERSECTION).Op(BC_INTERSECT).U32(3).Operand(One(A)).Op(BC_END).Op(BC_SEPARATOR),
       Failed(ZRDS_CELL_ERROR)},
      {"a count of zero", In(BC_CLASS_INTERSECTION).Op(BC_INTERSECT).U32(0).End(), Failed(ZRDS_CELL_ERROR)},
      {"no end after the operands", In(BC_CLASS_INTERSECTION).Intersection({One(A)}).Op(BC_ADD).End(),
       Failed(ZRDS_CELL_ERROR)},
  });
}

TEST(ValueModes, EachTupleIsDividedByItsBase) {
  // Each axis: the cell's member (index 0) and the axis total (the last).
  constexpr DWORD RT = 1900, CT = 2900, LT = 3900;
  struct Case {
    int mode;
    std::vector<DWORD> base;  // empty: no division
  };
  const Case cases[] = {
      {0, {}},  {1, {R, CT, L}}, {2, {RT, C, L}},  {4, {RT, CT, L}},
      {8, {RT, CT, LT}}, {16, {R, C, L}},  {32, {R, C, L}},  {3, {}},
  };
  for (const Case &c : cases) {
    Scripted t;
    t.SetValueMode(c.mode);
    t.Set(0, In(BC_CLASS_ADDITIVE).List({R}).List({R1}).Op(BC_SUB).End());
    t.Add(0, One(RT));
    t.Set(1, One(C));
    t.Add(1, One(CT));
    t.Set(2, One(L));
    t.Add(2, One(LT));
    Bytes out;
    EXPECT_EQ(t.Cell(out), QG_CELL_TRANSLATED) << c.mode;
    Out expected;
    for (DWORD id : {R, R1}) {
      expected.Tuple({id, C, L});
      if (c.base.empty()) continue;
      // The row of modes that keep the member is the whole row program.
      if (c.base[0] == R)
        expected.Tuple({R, c.base[1], c.base[2]}).Tuple({R1, c.base[1], c.base[2]}).Op({OUT_SUB});
      else
        expected.Tuple({c.base[0], c.base[1], c.base[2]});
      expected.Op({OUT_DIV});
    }
    expected.Op({OUT_SUB, OUT_END});
    EXPECT_EQ(out, expected.bytes) << "mode " << c.mode;
  }
  // A base that cannot be translated divides by the error constant.
  Scripted t;
  t.SetValueMode(8);
  t.Set(0, One(R));
  t.Add(0, In(BC_CLASS_LIST).Op(16).End());
  t.Set(1, One(C));
  Bytes out;
  EXPECT_EQ(t.Cell(out), QG_CELL_TRANSLATED);
  EXPECT_EQ(out, Out().Tuple({R, C}).Constant(ZRDS_CELL_ERROR).Op({OUT_DIV, OUT_END}).bytes);
}

}  // namespace
}  // namespace translator_test
