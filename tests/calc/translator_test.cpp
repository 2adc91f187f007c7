// The calculation translator over hand-built member streams: queue order,
// tuples, operators, averages and every way a cell fails.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ExprByteCode.h"
#include "QGTranslator.h"
#include "ZRByteStream.h"

namespace translator_test {
namespace {

using Bytes = std::vector<BYTE>;

void PutU32(Bytes &b, DWORD v) {
  for (int i = 0; i < 4; ++i) b.push_back(BYTE(v >> (8 * i)));
}

// Input streams: a header, then operands and operators.
struct In {
  explicit In(BYTE header) { bytes.push_back(header); }
  In &List(std::initializer_list<DWORD> ids, BYTE opcode = BC_IDLIST) {
    bytes.push_back(opcode);
    PutU32(bytes, DWORD(ids.size()));
    for (DWORD id : ids) PutU32(bytes, id);
    return *this;
  }
  In &Op(BYTE op) {
    bytes.push_back(op);
    return *this;
  }
  In &Number(double v) {
    bytes.push_back(BC_CONST);
    BYTE raw[8];
    std::memcpy(raw, &v, 8);
    bytes.insert(bytes.end(), raw, raw + 8);
    return *this;
  }
  In &End() { return Op(BC_END); }
  Bytes bytes;
};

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

// One member per axis at index 0, its stream and precedence scripted.
class Scripted : public CQGTranslator {
public:
  Scripted() : CQGTranslator(5, 3, nullptr) {}
  ~Scripted() override {
    for (CZRRawBuffer *s : streams) delete s;
  }
  void Set(int axis, const In &in, BOOL precedence = 0) {
    streams[axis] = new CZRRawBuffer(int(in.bytes.size()));
    int pos = 0;
    for (BYTE b : in.bytes) streams[axis]->PutByte(pos, b);
    streams[axis]->SetPosition(0);
    precedence_[axis] = precedence;
  }
  // The cell (0, 0, 0) over the axes that have a stream.
  int Cell(Bytes &bytes) {
    CZRByteStream out(20);
    int r = TranslateCell(streams[0] ? 0 : -1, streams[1] ? 0 : -1, streams[2] ? 0 : -1, out);
    bytes.assign(out.GetData(), out.GetData() + out.GetLength());
    return r;
  }
  CZRRawBuffer *streams[3] = {nullptr, nullptr, nullptr};

protected:
  CZRByteStream *MemberKey(int axis, int index) override { return index == 0 ? streams[axis] : nullptr; }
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
      {"rank, not translated yet", In(BC_CLASS_MINMAX).Op(BC_RANK).List({R1}).Op(BC_RANK_END).End(), ZRDS_CELL_ERROR},
      {"no end marker", In(BC_CLASS_LIST).List({R1}), ZRDS_CELL_ERROR},
      {"a count beyond the stream", In(BC_CLASS_LIST).Op(BC_IDLIST).Op(200).Op(0).Op(0).Op(0).End(), ZRDS_CELL_ERROR},
      {"a truncated number", In(BC_CLASS_ADDITIVE).Op(BC_CONST).Op(1), ZRDS_CELL_ERROR},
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
  // Under a value mode other than plain values no cell is requested yet.
  Scripted t;
  t.SetValueMode(8);
  t.Set(0, In(BC_CLASS_LIST).List({R}).End());
  Bytes out;
  EXPECT_EQ(t.Cell(out), QG_CELL_NOT_TRANSLATED);
  EXPECT_EQ(out, Failed(ZRDS_CELL_ERROR));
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

}  // namespace
}  // namespace translator_test
