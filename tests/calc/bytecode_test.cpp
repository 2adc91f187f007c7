/*
 * Checks the builders, the merging and the scanning of expression byte streams against bytes laid
 * out by hand. U32, Operand and Cat assemble a stream as a byte vector; Stream puts it into a
 * buffer for the readers, and Of turns a builder's result back into bytes for comparison. Built
 * streams come back as raw pointers that the tests take into unique_ptr, except where a call
 * returns a stream it was given. Nested streams are named by a handle in the bytes, so a buffer
 * must be registered before a search can enter it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "ExprByteCode.h"
#include "ZRHandleRegistry.h"

namespace {

using Bytes = std::vector<BYTE>;

// A null stream reads as an empty vector, so a builder that returns null shows up as a failed
// comparison instead of a crash.
Bytes Of(const CZRByteStream *s) {
  if (!s) return {};
  return Bytes(s->GetData(), s->GetData() + s->GetLength());
}

// Appends a little-endian u32.
void U32(Bytes &b, DWORD v) {
  for (int i = 0; i < 4; ++i) b.push_back(BYTE(v >> (8 * i)));
}
// An operand takes nine bytes: opcode 1, a u32 count of 1, then the id. The positions expected
// further down are counted from this size.
Bytes Operand(DWORD id) {
  Bytes b{1};
  U32(b, 1);
  U32(b, id);
  return b;
}
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Refills the caller's array and returns it, so one array can serve call after call; it keeps the
// last ids it was given.
CDWordArray &Ids(CDWordArray &a, std::initializer_list<DWORD> ids) {
  a.RemoveAll();
  for (DWORD id : ids) a.Add(id);
  return a;
}

// PutByte advances pos itself, which is why the loop does not. The 16 is no limit on length:
// several streams below are longer.
std::unique_ptr<CZRRawBuffer> Stream(const Bytes &b) {
  auto s = std::make_unique<CZRRawBuffer>(16);
  int pos = 0;
  for (BYTE c : b) s->PutByte(pos, c);
  return s;
}

TEST(ByteCode, BuildersWriteTheStreamsByteForByte) {
  CDWordArray ids;
  std::unique_ptr<CZRRawBuffer> s;

  s.reset(BuildMemberListStream(Ids(ids, {0x1234}), nullptr));
  EXPECT_EQ(Of(s.get()), (Bytes{1, 1, 1, 0, 0, 0, 0x34, 0x12, 0, 0, 255}));

  // A sum of three: the operator after the second and the third operand.
  Bytes sum = Cat({Operand(5), Operand(6), {3}, Operand(7), {3}});
  s.reset(BuildOperatorStream(nullptr, Ids(ids, {5, 6, 7}), 1));
  EXPECT_EQ(Of(s.get()), sum);

  // Flag 256 gives the function form: 10 opens it, 11 follows each operand and 12 closes it.
  s.reset(BuildOperatorStream(nullptr, Ids(ids, {5, 6, 7}), 256));
  EXPECT_EQ(Of(s.get()), Cat({{10}, Operand(5), {11}, Operand(6), {11}, Operand(7), {11}, {12}}));
  // Flag 16 writes 25 after the pair, not the 9 that CalcFlagsToOpcode gives for the same flag.
  s.reset(BuildOperatorStream(nullptr, Ids(ids, {5, 6}), 16));
  EXPECT_EQ(Of(s.get()), Cat({Operand(5), Operand(6), {25}}));
  // With one id there is nothing to combine: BuildOperatorStream writes just the four id bytes,
  // while BuildCombinedIdStream wraps them as a full operand.
  s.reset(BuildOperatorStream(nullptr, Ids(ids, {9}), 1));
  EXPECT_EQ(Of(s.get()), (Bytes{9, 0, 0, 0}));
  s.reset(BuildCombinedIdStream(nullptr, Ids(ids, {9}), 1));
  EXPECT_EQ(Of(s.get()), Operand(9));
  s.reset(BuildCombinedIdStream(nullptr, Ids(ids, {5, 6}), 0x40));
  EXPECT_EQ(Of(s.get()), Cat({Operand(5), Operand(6), {8}}));

  s.reset(BuildIdListStream(nullptr, Ids(ids, {5, 7})));
  Bytes list{28};
  U32(list, 2);
  U32(list, 5);
  U32(list, 7);
  EXPECT_EQ(Of(s.get()), list);
  // The counted list has the same layout with 1 in place of 28; ids still holds 5 and 7 from the
  // call above.
  list[0] = 1;
  s.reset(BuildCountedIdList(nullptr, ids));
  EXPECT_EQ(Of(s.get()), list);

  // Opcode 2 is followed by the eight bytes of the double, low byte first: 1.5 is
  // 0x3FF8000000000000, so F8 3F comes last.
  s.reset(BuildNumberStream(nullptr, 1.5));
  EXPECT_EQ(Of(s.get()), (Bytes{2, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F}));

  s.reset(BuildIdListOperand(nullptr, nullptr, 5));
  ASSERT_TRUE(s);
  // Given a stream, the call appends to it and returns the same pointer. s already owns it, so the
  // result is only compared.
  EXPECT_EQ(BuildIdListOperand(nullptr, s.get(), 6), s.get());
  EXPECT_EQ(Of(s.get()), Cat({Operand(5), Operand(6)}));
  int length = 0;
  s.reset(BuildSingleIdStream(nullptr, 5, &length));
  EXPECT_EQ(length, 9);
}

TEST(ByteCode, MergeUnitesListsAndNestsOtherStreams) {
  CDWordArray ids;
  std::unique_ptr<CZRRawBuffer> a(BuildMemberListStream(Ids(ids, {5}), nullptr)),
      b(BuildMemberListStream(Ids(ids, {7}), nullptr)), c(BuildMemberListStream(Ids(ids, {5}), nullptr));
  // The array holds borrowed pointers; a, b and c stay the owners throughout.
  CPtrArray streams;
  streams.Add(a.get());
  streams.Add(b.get());
  std::unique_ptr<CZRByteStream> merged(MergeStreams(streams));
  Bytes want{1, 1};
  U32(want, 2);
  U32(want, 5);
  U32(want, 7);
  want.push_back(255);
  EXPECT_EQ(Of(merged.get()), want);

  // Both streams now hold id 5, and the union keeps it once, with a count of 1.
  streams.SetAt(1, c.get());
  merged.reset(MergeStreams(streams));
  EXPECT_EQ(Of(merged.get()), (Bytes{1, 1, 1, 0, 0, 0, 5, 0, 0, 0, 255}));

  // A calculated member: the merge nests both streams under the last header.
  auto sum = Stream(Cat({{3}, Operand(5), Operand(6), {3}, {255}}));
  streams.SetAt(1, sum.get());
  CZRRawBuffer out(16);
  ASSERT_TRUE(MergeStreamList(out, streams));
  // The 3 is the header of sum, the last stream. Each nested stream keeps its own header and
  // closing 255, and a 27 follows it.
  Bytes nested{3, 26};
  U32(nested, 2);
  EXPECT_EQ(Of(&out), Cat({nested, Of(a.get()), {27}, Of(sum.get()), {27}, {255}}));

  // Intersections are never merged.
  auto cross = Stream({8, 26, 1, 0, 0, 0, 1, 1, 1, 0, 0, 0, 5, 0, 0, 0, 255, 27, 255});
  streams.SetAt(1, cross.get());
  EXPECT_FALSE(MergeStreamList(out, streams));
  // out still held the nested result of the merge before; a refused merge leaves it empty.
  EXPECT_EQ(out.GetLength(), 0);
  EXPECT_EQ(MergeStreams(streams), nullptr);

  CPtrArray none, one;
  EXPECT_EQ(MergeStreams(none), nullptr);
  one.Add(a.get());
  // A single stream is returned as it is, not copied, so putting this result in a unique_ptr would
  // delete a twice.
  EXPECT_EQ(MergeStreams(one), a.get());
}

TEST(ByteCode, IdListsAreReadWithinTheStream) {
  CDWordArray ids, known;
  auto s = Stream({1, 1, 2, 0, 0, 0, 5, 0, 0, 0, 7, 0, 0, 0, 255});
  int pos = 1;
  ASSERT_EQ(ReadIdList(*s, pos, ids), 0);
  // From position 1 the list takes one opcode byte, four count bytes and two ids of four: 1 + 1 +
  // 4 + 8 = 14, the place of the closing 255.
  EXPECT_EQ(pos, 14);
  ASSERT_EQ(ids.GetSize(), 2);
  EXPECT_EQ(ids[1], 7u);
  pos = 0;
  EXPECT_EQ(ReadIdList(*s, pos, ids), 5);  // opcode 1 is not at 0
  // Nine ids would need 36 bytes after the count, and only five are there.
  auto cut = Stream({1, 1, 9, 0, 0, 0, 5, 0, 0, 0, 255});
  pos = 1;
  EXPECT_EQ(ReadIdList(*cut, pos, ids), 5);  // a count beyond the end
  EXPECT_EQ(CollectMemberListIds(nullptr, 0, ids), 5);

  Ids(known, {7});
  Ids(ids, {5, 7, 5, 9, 9});
  // Ids already in known are dropped and repeats shrink to their first place, so 5, 7, 5, 9, 9
  // becomes 5, 9 in the old order.
  RemoveDuplicateIds(known, ids);
  ASSERT_EQ(ids.GetSize(), 2);
  EXPECT_EQ(ids[0], 5u);
  EXPECT_EQ(ids[1], 9u);
}

TEST(ByteCode, ScannerWalksOperandsAndKeepsTheDecimalsHint) {
  // 2.125 / id, then an unknown opcode 0x77: the scanner steps over it and
  // the hint of the division stays.
  Bytes number{2};
  double v = 2.125;
  BYTE raw[8];
  std::memcpy(raw, &v, 8);
  number.insert(number.end(), raw, raw + 8);
  auto s = Stream(Cat({{4}, number, Operand(3), {6}, {0x77}, {255}}));
  int pos = 0;
  EXPECT_EQ(FindOperator(*s, 6, &pos, nullptr, FALSE), 1);
  // The header is at 0, the number at 1 to 9 and the operand at 10 to 18, which puts the operator
  // at 19.
  EXPECT_EQ(pos, 19);
  EXPECT_EQ(GetStreamDecimals(s.get(), FALSE), 3);
  // An operand byte equal to the opcode is no hit: 3 is only an id here.
  pos = 0;
  EXPECT_EQ(FindOperator(*s, 3, &pos, nullptr, FALSE), 0);

  auto plain = Stream(Cat({{4}, number, Operand(3), {5}, {0x77}, {255}}));
  EXPECT_EQ(GetStreamDecimals(plain.get(), FALSE), 3);  // 2.125 needs three
  int count = 0;
  auto twice = Stream(Cat({{3}, Operand(1), Operand(2), {3}, Operand(4), {3}, {255}}));
  pos = 0;
  // The header 3 at position 0 is not counted. The operators stand at 19 and 29; pos reports the
  // first and count both.
  EXPECT_EQ(FindOperator(*twice, 3, &pos, &count, FALSE), 1);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(pos, 19);

  // Behind these headers nothing is searched, although a 3 follows directly.
  for (BYTE header : {0, 2, 7, 255}) {
    auto refused = Stream({header, 3, 255});
    EXPECT_EQ(FindOperator(*refused, 3, nullptr, nullptr, FALSE), 0) << int(header);
  }
  EXPECT_EQ(FindOperatorChecked(nullptr, 3, nullptr, nullptr, FALSE), 0);

  // A truncated list ends the walk instead of reading past the stream.
  auto cut = Stream({1, 1, 0xFF, 0xFF, 0xFF, 0x7F, 3});
  EXPECT_EQ(FindOperator(*cut, 3, nullptr, nullptr, FALSE), 0);
}

TEST(ByteCode, AccumulateOperatorsAreFoundOutsidePlainLists) {
  auto acc = Stream(Cat({{6, 18, 10, 0, 0, 0, 1}, Operand(5), {255, 19, 255}}));
  EXPECT_TRUE(FindOpcode18Operator(acc.get()));
  EXPECT_FALSE(FindOpcode22Operator(acc.get()));
  auto pct = Stream(Cat({{6, 22, 16, 4, 0, 0, 0, 1}, Operand(5), {17, 16, 4, 0, 0, 0, 1}, Operand(6), {17, 23, 255}}));
  EXPECT_TRUE(FindOpcode22Operator(pct.get()));
  EXPECT_EQ(GetStreamDecimals(pct.get(), FALSE), 2);
  // Behind header 1 the bytes 18 and 22 do not count as operators.
  auto list = Stream({1, 18, 22, 255});
  EXPECT_FALSE(FindOpcode18Operator(list.get()));
  EXPECT_FALSE(FindOpcode22Operator(list.get()));
}

TEST(ByteCode, NestedStreamsAreReachedOnlyThroughLiveHandles) {
  auto inner = Stream(Cat({{4}, Operand(5), Operand(6), {6}, {255}}));
  DWORD handle = CZRHandleRegistry::Register(inner.get());
  Bytes outer{3, 29};
  U32(outer, handle);
  outer = Cat({outer, Operand(7), {3}, {255}});
  auto s = Stream(outer);

  EXPECT_EQ(GetNestedStream(*s, 1), inner.get());
  EXPECT_EQ(GetNestedStream(*s, 0), nullptr);  // not opcode 29 there
  s->SetPosition(1);
  // An index of -1 means the stream's own current position, set to 1 just before.
  EXPECT_EQ(GetNestedStreamAt(s.get(), -1), inner.get());
  int pos = 0;
  EXPECT_EQ(FindOperator(*s, 6, &pos, nullptr, TRUE), 1);
  // The operator lies in the inner stream, where no position of the outer one applies, so pos
  // becomes -1.
  EXPECT_EQ(pos, -1);
  EXPECT_EQ(FindOperator(*s, 6, nullptr, nullptr, FALSE), 0);
  EXPECT_EQ(GetStreamDecimals(s.get(), TRUE), 3);

  // inner itself still exists here; it is the registration that decides whether the handle leads
  // anywhere.
  CZRHandleRegistry::Unregister(handle);
  EXPECT_EQ(GetNestedStream(*s, 1), nullptr);
  EXPECT_EQ(FindOperator(*s, 6, nullptr, nullptr, TRUE), 0);

  // A stream naming itself is searched to a bounded depth.
  auto self = std::make_unique<CZRRawBuffer>(16);
  DWORD selfHandle = CZRHandleRegistry::Register(self.get());
  Bytes loop{3, 29};
  U32(loop, selfHandle);
  loop.push_back(255);
  int p = 0;
  for (BYTE c : loop) self->PutByte(p, c);
  EXPECT_EQ(FindOperator(*self, 6, nullptr, nullptr, TRUE), 0);
  CZRHandleRegistry::Unregister(selfHandle);
}

TEST(ByteCode, CalculationFlagsMapToOpcodeAndClass) {
  // Where several flags are set one of them wins: 0x3 gives the opcode of 0x1, but 0x4100 gives 28
  // as 0x4000 does, not the 11 of 0x100, so the rule is not simply the lowest bit.
  const struct {
    DWORD flags;
    BYTE opcode, opClass;
  } cases[] = {{0x1, 3, 3},      {0x2, 4, 3},     {0x3, 3, 3},     {0x4, 5, 4},     {0x8, 6, 4},
               {0x10, 9, 4},     {0x20, 24, 4},   {0x40, 8, 5},    {0x80, 7, 5},    {0x4000, 28, 5},
               {0x100, 11, 4},   {0x200, 14, 5},  {0x400, 18, 6},  {0x800, 20, 6},  {0x1000, 22, 6},
               {0x2000, 26, 8},  {0x8000, 30, 6}, {0x4100, 28, 5}};
  for (const auto &c : cases) {
    BYTE op = 0, cls = 0;
    EXPECT_EQ(CalcFlagsToOpcode(c.flags, &op, &cls), 1);
    EXPECT_EQ(op, c.opcode) << c.flags;
    EXPECT_EQ(cls, c.opClass) << c.flags;
  }
  EXPECT_EQ(CalcFlagsToOpcode(0x10000, nullptr, nullptr), 0);
}

}  // namespace
