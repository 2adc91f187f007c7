/*
 * Pins down, byte by byte, what a growable byte stream holds, how a raw buffer built on it carries
 * fixups and a serial id, and how handles name live objects. The Put calls advance the position
 * passed to them, and most checks then compare the bytes up to the length, not the whole allocated
 * array. Length, cursor and capacity are separate here, and many cases move one while watching the
 * others. The heap tests make one heap current while the stream belongs to another, so growth has
 * to go back to the stream's own heap.
 */
#include "ZRByteStream.h"
#include "ZRHandleRegistry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The braces pick the iterator-range constructor, because pointers do not convert to BYTE. A
// length of 0 gives an empty vector.
std::vector<BYTE> Meaningful(const CZRByteStream &s) { return {s.GetData(), s.GetData() + s.GetLength()}; }

// Cursor() hands out a reference that PutByte advances, so the bytes land one after another from
// wherever the cursor stands.
void PutBytes(CZRByteStream &s, std::initializer_list<int> bytes) {
  for (int b : bytes) s.PutByte(s.Cursor(), b);
}

CZRRawBuffer::CZRMissingCatFixup Fixup(int position, DWORD flags, const char *text) {
  CZRRawBuffer::CZRMissingCatFixup f;
  f.m_nPosition = position;
  f.m_dwFlags = flags;
  f.m_strText1 = text;
  return f;
}

TEST(ByteStream, NewStreamHasOneZeroedQuantumAndNoLength) {
  CZRByteStream s(20);
  EXPECT_EQ(s.GetLength(), 0);
  EXPECT_EQ(s.GetPosition(), 0);
  ASSERT_EQ(s.GetBufferSize(), 20);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(s.GetData()[i], 0) << i;
}

TEST(ByteStream, EqualityAndHashLookOnlyAtTheMeaningfulBytes) {
  CZRByteStream a(20), b(1), c(11);
  PutBytes(a, {1, 2, 3});
  PutBytes(b, {1, 2, 3});
  PutBytes(c, {1, 2, 3, 4});
  // The 4 falls outside the length, so neither the comparison nor the hash may see it any more.
  c.SetLength(3);
  EXPECT_NE(a.GetBufferSize(), b.GetBufferSize());
  EXPECT_TRUE(a.IsEqual(b));
  EXPECT_TRUE(a.IsEqual(c));
  EXPECT_EQ(a.Hash(), b.Hash());
  EXPECT_EQ(a.Hash(), c.Hash());
  // Now only the lengths differ, 3 against 4, since the first three bytes still agree.
  b.PutByte(b.Cursor(), 4);
  EXPECT_TRUE(a.IsNotEqual(b));
  CZRByteStream e1(20), e2(5);
  EXPECT_TRUE(e1.IsEqual(e2));
}

// Reference values of the ELF symbol hash (the first is the one printed in
// the object-format documentation; the others from an independent script).
TEST(ByteStream, ElfHashMatchesReferenceValues) {
  struct Case {
    std::vector<BYTE> bytes;
    UINT hash;
  } cases[] = {
      {{'p', 'r', 'i', 'n', 't', 'f'}, 0x077905A6u},
      {{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I'}, 0x0789EEA9u},
      {std::vector<BYTE>(9, 0xFF), 0x00010FEFu},  // bytes taken as unsigned
      {{}, 0u},
  };
  // "printf" ends at 0x077905A6 without ever reaching the top four bits, so it does not exercise
  // the folding step; the nine-byte cases do. The empty case may pass a null pointer with a count
  // of 0. The free function and the stream's own hash must agree on each.
  for (const Case &c : cases) {
    EXPECT_EQ(ElfHash(c.bytes.data(), int(c.bytes.size())), c.hash);
    CZRByteStream s(1);
    for (BYTE b : c.bytes) s.PutByte(s.Cursor(), b);
    EXPECT_EQ(s.Hash(), c.hash);
  }
}

TEST(ByteStream, WriteBeyondTheLengthZeroFillsTheGap) {
  CZRByteStream s(20);
  int pos = 8;
  // The position is a local 8 while the stream is still empty, so bytes 0 to 7 become zeros and
  // the long fills 8 to 11, low byte first.
  s.PutLong(pos, 0x01020304);
  EXPECT_EQ(pos, 12);
  EXPECT_EQ(s.GetLength(), 12);
  EXPECT_EQ(Meaningful(s), (std::vector<BYTE>{0, 0, 0, 0, 0, 0, 0, 0, 4, 3, 2, 1}));
}

TEST(ByteStream, ShorterLengthPullsTheCursorBack) {
  CZRByteStream s(20);
  int pos = 0;
  for (int i = 0; i < 10; ++i) s.PutByte(pos, i + 1);
  s.SetPosition(7);
  // The cursor at 7 would lie beyond the new length of 3. If it stayed there, the next write would
  // zero-fill a gap and give length 8 instead of 4.
  s.SetLength(3);
  EXPECT_EQ(s.GetPosition(), 3);
  s.PutByte(s.Cursor(), 0x55);
  EXPECT_EQ(s.GetLength(), 4);
  EXPECT_EQ(Meaningful(s), (std::vector<BYTE>{1, 2, 3, 0x55}));
}

// The writers' layout, decoded by Python's struct module.
TEST(ByteStream, WritersMatchAnIndependentLittleEndianDecoder) {
  CZRByteStream s(20);
  int &pos = s.Cursor();
  // 0x1A7 keeps 0xA7, which the decoder prints as 167.
  s.PutByte(pos, 0x1A7);  // only the low byte
  s.PutShort(pos, -2);
  s.PutLong(pos, -123456789);
  s.PutULong(pos, 0xDEADBEEFu);
  s.PutDouble(pos, -1234.5);
  ZRDS_RESULT value{};
  value.status = 1;
  value.valueType = 3;
  value.scale = 9;
  value.value.doubleValue = 0.25;
  s.PutValueRecord(pos, value);
  // The value record takes 14 bytes: two single bytes, two shorts and a double, with no padding.
  // The total of 33 is what the format string below asks for, and unpack fails on any other size.
  ASSERT_EQ(s.GetLength(), 1 + 2 + 4 + 4 + 8 + 14);
  std::string hex;
  char two[3];
  for (BYTE b : Meaningful(s)) std::snprintf(two, sizeof two, "%02x", b), hex += two;
  std::string command = std::string(VQ_PYTHON) +
                        " -c \"import struct,sys; print(struct.unpack('<BhiIdBBHHd', bytes.fromhex(sys.argv[1])))\" " + hex;
  FILE *pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[256] = {};
  ASSERT_NE(std::fgets(line, sizeof line, pipe), nullptr);
  // A Python error shows up as a nonzero exit status. fgets keeps the line end, hence the newline
  // in the expected text.
  ASSERT_EQ(pclose(pipe), 0);
  EXPECT_STREQ(line, "(167, -2, -123456789, 3735928559, -1234.5, 1, 0, 3, 9, 0.25)\n");
}

TEST(ByteStream, ReadersRoundTripAndStopAtTheLength) {
  CZRByteStream s(20);
  int &pos = s.Cursor();
  s.PutByte(pos, 200);
  s.PutLong(pos, -7);
  s.PutDouble(pos, 3.5);
  int at = 0;
  EXPECT_EQ(s.GetByte(at), 200);
  EXPECT_EQ(s.GetLong(at), -7);
  EXPECT_EQ(s.GetDouble(at), 3.5);
  EXPECT_EQ(at, s.GetLength());
  // The array holds more zero bytes, but they are not byte code.
  EXPECT_THROW(s.GetByte(at), CString);
  // The length is 13, so a long at 10 would need bytes 10 to 13 and runs one past the end,
  // although the 20-byte array could supply it.
  at = s.GetLength() - 3;
  EXPECT_THROW(s.GetLong(at), CString);
  at = -1;
  EXPECT_THROW(s.GetByte(at), CString);
}

// The class-byte probe answers for an empty stream too: the zero-filled
// array's first byte, or 0 once the array is gone.
TEST(ByteStream, FirstByteIsAProbeThatNeverFails) {
  CZRByteStream empty(20);
  EXPECT_EQ(empty.GetFirstByte(), 0);
  // The write goes to byte 0 without moving the cursor and raises the length from 0 to 1.
  empty.SetFirstByte(9);
  EXPECT_EQ(empty.GetFirstByte(), 9);
  EXPECT_EQ(empty.GetPosition(), 0);
  EXPECT_EQ(empty.GetLength(), 1);
  // With the length at 0 nothing has to be kept, so freeing the spare room drops the array
  // altogether; the next SetFirstByte must allocate again.
  empty.SetLength(0);
  empty.FreeExtra();
  EXPECT_EQ(empty.GetCapacity(), 0);
  EXPECT_EQ(empty.GetFirstByte(), 0);
  empty.SetFirstByte(5);
  EXPECT_EQ(empty.GetFirstByte(), 5);
}

TEST(ByteStream, AppendCopiesFromTheSourceCursorToItsLength) {
  CZRByteStream src(20), dst(20);
  PutBytes(src, {1, 2, 3, 4});
  src.SetPosition(1);
  PutBytes(dst, {9});
  dst.Append(src);
  EXPECT_EQ(Meaningful(dst), (std::vector<BYTE>{9, 2, 3, 4}));
  EXPECT_EQ(src.GetPosition(), 1);
  // The terminating zero is stored as well, so two letters add three bytes.
  dst.AppendString("ab");
  EXPECT_EQ(Meaningful(dst), (std::vector<BYTE>{9, 2, 3, 4, 'a', 'b', 0}));
  // A stream appended to itself.
  dst.SetPosition(0);
  // Source and destination are the same bytes 0 to 6, so each lands on itself and the length stays
  // 7.
  dst.Append(dst);
  EXPECT_EQ(dst.GetLength(), 7);
  EXPECT_EQ(Meaningful(dst), (std::vector<BYTE>{9, 2, 3, 4, 'a', 'b', 0}));
}

TEST(ByteStream, AppendBytesSetsTheLengthToCursorPlusCount) {
  struct Case {
    int from, count;
    std::vector<BYTE> expected;
    int cursor;
  } cases[] = {
      {1, 2, {7, 2, 3}, 3},          // cuts off what lay beyond
      {2, 4, {7, 3, 4, 0, 0}, 3},    // the source has fewer: zero-filled
      {9, 2, {7, 0, 0}, 1},          // from beyond the source copies nothing
  };
  for (const Case &c : cases) {
    CZRByteStream src(20), dst(20);
    PutBytes(src, {1, 2, 3, 4});
    PutBytes(dst, {7, 8, 8, 8, 8, 8});
    dst.SetPosition(1);
    // The destination cursor is at 1, so the length becomes 1 + count whatever was there before.
    // The cursor moves only past bytes really copied: from 2 with count 4, just 3 and 4 exist,
    // giving length 5 and cursor 3.
    dst.AppendBytes(src, c.from, c.count);
    EXPECT_EQ(Meaningful(dst), c.expected) << c.from << "," << c.count;
    EXPECT_EQ(dst.GetPosition(), c.cursor) << c.from << "," << c.count;
  }
}

TEST(RawBuffer, AppendingNothingKeepsTheDestination) {
  CZRRawBuffer src(11), dst(11), empty(11);
  PutBytes(src, {1, 2, 3});
  src.AddFixup(Fixup(1, 1, "x"));
  dst.AppendAll(src);
  ASSERT_EQ(dst.GetLength(), 3);
  dst.AppendRange(src, 0, 0);
  EXPECT_EQ(Meaningful(dst), (std::vector<BYTE>{1, 2, 3}));
  dst.AppendAll(empty);
  EXPECT_EQ(Meaningful(dst), (std::vector<BYTE>{1, 2, 3}));
  ASSERT_NE(dst.GetFixups(), nullptr);
  EXPECT_EQ(dst.GetFixups()->GetSize(), 1);
  CZRByteStream plainDst(20), plainEmpty(20);
  PutBytes(plainDst, {5});
  // The cursor is at 1, so plain cursor plus count would give length 0 and lose the 5.
  plainDst.AppendBytes(plainEmpty, 0, -1);
  EXPECT_EQ(Meaningful(plainDst), (std::vector<BYTE>{5}));
}

TEST(RawBuffer, AppendRangeCarriesTheFixupsInsideTheRange) {
  CZRRawBuffer src(1), dst(1);
  PutBytes(src, {10, 11, 12, 13, 14});
  src.AddFixup(Fixup(0, 2, "before"));
  src.AddFixup(Fixup(2, 4, "inside"));
  src.AddFixup(Fixup(4, 8, "after"));
  PutBytes(dst, {1, 1});
  // The range covers source bytes 1 to 3. The fixup at 2 moves to 2 - 1 + 2 = 3, because the
  // destination already held two bytes; those at 0 and 4 stay behind, and so do their flags.
  dst.AppendRange(src, 1, 3);
  EXPECT_EQ(Meaningful(dst), (std::vector<BYTE>{1, 1, 11, 12, 13}));
  ASSERT_NE(dst.GetFixups(), nullptr);
  ASSERT_EQ(dst.GetFixups()->GetSize(), 1);
  EXPECT_EQ(dst.GetFixups()->ElementAt(0).m_nPosition, 3);
  EXPECT_STREQ(dst.GetFixups()->ElementAt(0).m_strText1, "inside");
  EXPECT_EQ(dst.GetFixupFlags(), 4u);
  EXPECT_EQ(src.GetFixups()->ElementAt(1).m_nPosition, 2) << "the source is left unchanged";
  dst.Reset();
  EXPECT_TRUE(dst.HasNoFixups());
  EXPECT_EQ(dst.GetFixupFlags(), 4u) << "the flags outlive a reset";
  EXPECT_EQ(dst.GetLength(), 0);
}

TEST(RawBuffer, AssignCopiesBytesFixupsAndSerialId) {
  CZRRawBuffer src(11), dst(11);
  PutBytes(src, {1, 2});
  src.AddFixup(Fixup(1, 1, "k"));
  PutBytes(dst, {9, 9, 9, 9});
  ASSERT_NE(src.GetSerialId(), dst.GetSerialId());
  dst.Assign(src);
  EXPECT_EQ(dst.GetSerialId(), src.GetSerialId());
  EXPECT_TRUE(dst.IsEqual(src));
  EXPECT_EQ(dst.GetFixups()->GetSize(), 1);
  // Assigning a buffer to itself must not empty it before the copy.
  dst.Assign(dst);
  EXPECT_TRUE(dst.IsEqual(src));
  // A range of a buffer appended to its own end.
  dst.SetPosition(dst.GetLength());
  // The fixup list being read is also the one that grows. The fixup at 1 is copied once, to 1 + 2
  // = 3.
  dst.AppendRange(dst, 0, 2);
  EXPECT_EQ(Meaningful(dst), (std::vector<BYTE>{1, 2, 1, 2}));
  ASSERT_EQ(dst.GetFixups()->GetSize(), 2);
  EXPECT_EQ(dst.GetFixups()->ElementAt(1).m_nPosition, 3);
}

TEST(RawBuffer, SerialIdsSkipZeroAndFollowLoadedIds) {
  // The counter is shared by all raw buffers in the process, so the checks are relative to this
  // id.
  CZRRawBuffer first(1);
  CZRRawBuffer::RaiseSerialCounter(first.GetSerialId() + 1000);
  CZRRawBuffer afterLoad(1);
  EXPECT_EQ(afterLoad.GetSerialId(), first.GetSerialId() + 1001);
  CZRRawBuffer::RaiseSerialCounter(5);  // a smaller saved id changes nothing
  CZRRawBuffer next(1);
  EXPECT_EQ(next.GetSerialId(), afterLoad.GetSerialId() + 1);
  // The next id would wrap to 0, which is skipped, so 1 follows.
  CZRRawBuffer::RaiseSerialCounter(0xFFFFFFFFu);
  CZRRawBuffer wrapped(1);
  EXPECT_EQ(wrapped.GetSerialId(), 1u);
}

TEST(ByteStreamHeap, BytesLiveOnTheHeapOfConstructionInWholeQuanta) {
  CPrivateHeap heap;
  CPrivateHeap other;
  {
    CCurrentHeapScope scope(&heap);
    CZRByteStream s(11);
    EXPECT_EQ(s.GetHeap(), &heap);
    CCurrentHeapScope elsewhere(&other);
    int pos = 0;
    for (int i = 0; i < 12; ++i) s.PutByte(pos, i);
    // Twelve bytes need two quanta of 11.
    EXPECT_EQ(s.GetCapacity(), 22);
    EXPECT_EQ(CPrivateHeap::GetCurrent(), &other) << "growth restores the current heap";
    s.FreeExtra();
    EXPECT_EQ(s.GetCapacity(), 12);
    EXPECT_EQ(s.GetLength(), 12);
    EXPECT_EQ(s.GetData()[11], 11);
  }
  // The heaps are destroyed only after the inner block has ended the stream that uses them.
  other.Destroy();
  heap.Destroy();
}

TEST(ByteStreamHeap, GrowthThatCannotBeMetRaisesAndRestoresTheHeap) {
  CPrivateHeap heap;
  CPrivateHeap current;
  CCurrentHeapScope scope(&current);
  {
    CCurrentHeapScope make(&heap);
    CZRByteStream s(20);
    CCurrentHeapScope back(&current);
    // Rounded up to whole quanta of 20 this size would be 2147483660, more than an int holds.
    EXPECT_THROW(s.EnsureSize(INT32_MAX), CMemoryException);
    int pos = 16;
    // This fills bytes 16 to 19, so the array is exactly full and the next write has to grow.
    s.PutLong(pos, 1);
    heap.Destroy();  // the heap can give nothing any more
    EXPECT_THROW(s.PutLong(pos, 2), CMemoryException);
    EXPECT_EQ(CPrivateHeap::GetCurrent(), &current);
    // The failed write leaves both the length and the caller's position as they were.
    EXPECT_EQ(s.GetLength(), 20);
    EXPECT_EQ(pos, 20);
  }
  current.Destroy();
}

TEST(HandleRegistry, HandlesNameOnlyLiveObjects) {
  int a = 0, b = 0;
  // Other objects may be registered already, so the count is compared with its starting value, not
  // with 0.
  int before = CZRHandleRegistry::GetLiveCount();
  DWORD ha = CZRHandleRegistry::Register(&a);
  DWORD hb = CZRHandleRegistry::Register(&b);
  EXPECT_NE(ha, 0u);
  EXPECT_NE(ha, hb);
  EXPECT_EQ(CZRHandleRegistry::Lookup(ha), &a);
  EXPECT_EQ(CZRHandleRegistry::Lookup(hb), &b);
  CZRHandleRegistry::Unregister(ha);
  EXPECT_EQ(CZRHandleRegistry::Lookup(ha), nullptr);
  EXPECT_EQ(CZRHandleRegistry::Lookup(0), nullptr);
  CZRHandleRegistry::Unregister(hb);
  EXPECT_EQ(CZRHandleRegistry::GetLiveCount(), before);
}

}  // namespace
