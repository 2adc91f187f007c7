// Randomized model check of the byte streams and raw buffers: every
// operation runs on a small pool of streams and on a model made of
// std::vector bytes, a cursor and a length; the whole observable state is
// compared after every step.
#include "ZRByteStream.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

struct ModelFixup {
  DWORD flags;
  int32_t position;
  std::string text;
};

// What a stream should look like: its array (every byte up to the array's
// size), capacity, cursor and length, and for raw buffers the fixups.
struct Model {
  bool raw = false;
  int quantum = 1;
  // The array's size is tracked apart from capacity and length. Length never exceeds it, and bytes
  // between length and the array's end keep their old values, which Check compares too.
  std::vector<uint8_t> array;
  int capacity = 0;
  // The cursor may be negative or lie past the length; only an operation that uses it for writing
  // has to refuse a negative one.
  int cursor = 0;
  int length = 0;
  DWORD serial = 0;
  // Set once a list has been made and kept through Reset, so a buffer can have a list with no
  // entries in it.
  bool hasFixupList = false;
  std::vector<ModelFixup> fixups;
  // Flags gather by OR and are never taken back, not even by Reset, so they can be nonzero while
  // fixups is empty.
  DWORD fixupFlags = 0;

  // Capacity is rounded up to a multiple of the quantum, but the array grows to exactly n, with
  // zeros. With quantum 11 and n = 25, capacity becomes (25 + 10) / 11 * 11 = 33 and the array 25
  // bytes. A later n = 30 changes only the array. Nothing shrinks here.
  void Grow(int n) {
    if (n <= int(array.size())) return;
    if (n > capacity) capacity = (n + quantum - 1) / quantum * quantum;
    array.resize(size_t(n), 0);
  }
  // Needs pos >= 0. pos is a reference, so passing the cursor moves the cursor. Overwriting in the
  // middle keeps the tail, because length only rises. If pos starts beyond the length, the gap
  // keeps whatever the array held there.
  void Write(int &pos, const std::vector<uint8_t> &bytes) {
    Grow(pos + int(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), array.begin() + pos);
    pos += int(bytes.size());
    length = std::max(length, pos);
  }
  // Shortening leaves the array and its bytes alone and pulls the cursor back to the new end; a
  // negative cursor stays negative.
  void SetLength(int n) {
    Grow(n);
    length = n;
    cursor = std::min(cursor, n);
  }
  // Array, capacity, serial, the list's existence and the gathered flags survive a reset.
  void Reset() {
    cursor = length = 0;
    fixups.clear();
  }
  std::vector<uint8_t> Meaningful() const { return {array.begin(), array.begin() + length}; }
};

// The ELF hash as every textbook gives it.
UINT ModelElf(const std::vector<uint8_t> &bytes) {
  UINT h = 0;
  for (uint8_t b : bytes) {
    h = (h << 4) + b;
    UINT g = h & 0xF0000000u;
    // The top four bits are folded into bits 4 to 7 and then cleared, so the next shift loses
    // nothing. For h = 0x01234567 and b = 0x89, the sum is 0x123456F9, g >> 24 is 0x10, and h ends
    // as 0x023456E9.
    if (g) h ^= g >> 24;
    h &= ~g;
  }
  return h;
}

// Gives the bytes lowest first, so int16_t 0x1234 becomes 34 12. The copy into the low end of bits
// assumes a little-endian host and a T of at most eight bytes.
template <class T> std::vector<uint8_t> LittleEndian(T value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof value);
  std::vector<uint8_t> out;
  for (size_t i = 0; i < sizeof value; ++i) out.push_back(uint8_t(bits >> (8 * i)));
  return out;
}

// The inverse of LittleEndian. The caller must already have checked that sizeof(T) bytes lie
// inside the array from pos on.
template <class T> T FromLittleEndian(const std::vector<uint8_t> &a, int pos) {
  uint64_t bits = 0;
  for (size_t i = 0; i < sizeof(T); ++i) bits |= uint64_t(a[size_t(pos) + i]) << (8 * i);
  T value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// The model's append of count bytes of src from `from` at the cursor: the
// source is read as it stood before the call, so appending a stream to
// itself behaves like appending a copy.
void ModelAppendRange(Model &dst, const Model &srcNow, int from, int count, bool withFixups = true) {
  if (count <= 0) return;  // appending nothing keeps the destination
  // dst and srcNow may be the same model, and the SetLength below would change the source's length
  // before it is read.
  const Model src = srcNow;
  int at = dst.cursor;
  // Only bytes inside the source's length are copied; the rest of count is filled with zeros. With
  // length 10, from 8 and count 5, two bytes are copied, three zeros follow and the cursor stops
  // after the two. A negative from copies nothing, so all of count is zeros.
  int copied = (from >= 0 && from < src.length) ? std::min(count, src.length - from) : 0;
  // The destination ends exactly at at + count, so a longer tail is cut off. This differs from
  // Model::Write, which keeps it.
  dst.SetLength(at + count);
  for (int i = 0; i < count; ++i) dst.array[size_t(at + i)] = i < copied ? src.array[size_t(from + i)] : 0;
  dst.cursor = at + copied;
  if (!withFixups || !src.hasFixupList) return;
  // The destination gets a list even when none of the source's fixups falls inside the range.
  dst.hasFixupList = true;
  for (const ModelFixup &f : src.fixups) {
    // The sum is made in 64 bits so that it cannot overflow. The test is against count, not
    // copied, so a fixup that lies in the zero-filled part is carried over too.
    if (f.position < from || int64_t(f.position) >= int64_t(from) + count) continue;
    // Positions move with the bytes: with from 4 and at 10, a fixup at 6 lands at 12.
    dst.fixups.push_back({f.flags, at + f.position - from, f.text});
    dst.fixupFlags |= f.flags;
  }
}

// Each operation method picks its arguments at random, runs the real stream and then changes the
// model the same way, or expects an exception and changes neither. Step ties them together and
// compares the whole pool afterwards.
class StreamModelRun {
public:
  explicit StreamModelRun(uint32_t seed) : m_rng(seed) {
    for (int i = 0; i < kPool; ++i) Renew(i);
  }

  void Step(int step) {
    m_where = "step " + std::to_string(step);
    int k = Pick(kPool);
    // Repeated labels make an operation more likely, and 21 to 23 fall to the default, a one-byte
    // write that keeps streams from staying empty.
    switch (Pick(24)) {
    case 0: Renew(k); break;
    case 1: case 2: Put(k, Pick(6)); break;
    case 3: case 4: Read(k, Pick(3)); break;
    case 5: Position(k); break;
    case 6: EnsureSize(k); break;
    case 7: SetLength(k); break;
    case 8: FreeExtra(k); break;
    case 9: Reset(k); break;
    case 10: FirstByte(k); break;
    case 11: case 12: Append(k, Pick(kPool)); break;
    case 13: AppendString(k); break;
    case 14: case 15: AppendRange(k, Pick(kPool)); break;
    case 16: AppendRestOrAll(k, Pick(kPool), Pick(2) == 0); break;
    case 17: Assign(k, Pick(kPool)); break;
    case 18: AddFixup(k); break;
    case 19: Compare(k, Pick(kPool)); break;
    case 20: Serials(); break;
    default: Put(k, 0); break;
    }
    // The whole pool is checked, not only slot k, so an operation that wrongly alters its source
    // or an unrelated stream is caught at once.
    for (int i = 0; i < kPool; ++i) Check(i);
  }

private:
  static constexpr int kPool = 4;

  // n must be at least 1; callers add a constant to lengths that may be 0 for that reason.
  int Pick(int n) { return int(m_rng() % uint32_t(n)); }
  bool IsRaw(int k) const { return m_models[k].raw; }
  // The cast is valid only for slots where IsRaw holds, so every use must be guarded by it.
  CZRRawBuffer &RawAt(int k) { return static_cast<CZRRawBuffer &>(*m_streams[k]); }

  // A position near the interesting places: the cursor, the length, the
  // array's end, or before the start.
  int SomePosition(int k) {
    const Model &m = m_models[k];
    switch (Pick(6)) {
    case 0: return m.cursor;
    case 1: return m.length + Pick(3);
    case 2: return int(m.array.size()) - 1 + Pick(3);
    case 3: return -1 - Pick(3);
    default: return Pick(m.length + 24);
    }
  }

  // Slots 0 and 1 hold raw buffers, 2 and 3 plain streams.
  void Renew(int k) {
    static const int kQuanta[] = {1, 11, 20, 3, 64};
    int quantum = kQuanta[Pick(5)];
    Model m;
    m.raw = k < 2;
    m.quantum = quantum;
    // A new stream already has an array of quantum zero bytes, while its length is 0.
    m.array.assign(size_t(quantum), 0);
    m.capacity = quantum;
    if (m.raw) {
      // Each raw buffer constructed uses up one serial id, so the model must draw exactly one
      // here; plain streams take none.
      m.serial = NextSerial();
      m_streams[k] = std::make_unique<CZRRawBuffer>(quantum);
    } else {
      m_streams[k] = std::make_unique<CZRByteStream>(quantum);
    }
    m_models[k] = m;
  }

  DWORD NextSerial() {
    // 0 is not a valid id: after 0xFFFFFFFF the first increment wraps to 0 and the second gives 1.
    if (++m_serialCounter == 0) ++m_serialCounter;
    return m_serialCounter;
  }

  // Runs op on the stream; expects it to throw E exactly when `fails`, and
  // the stream then to be left as the model says (unchanged).
  template <class E, class Op> void Expect(bool fails, Op op) {
    bool threw = false;
    try {
      op();
    } catch (const E &) {
      threw = true;
    }
    // A missing exception and an unwanted one both fail here. An exception of another type is not
    // caught and ends the test.
    EXPECT_EQ(threw, fails) << m_where;
  }

  // Writes one value of the chosen kind, either through the stream's own cursor or at a separate
  // position. A good write must advance that position by the value's size; a refused one must
  // leave it alone.
  void Put(int k, int kind) {
    CZRByteStream &s = *m_streams[k];
    Model &m = m_models[k];
    bool atCursor = Pick(2) == 0;
    int pos = atCursor ? m.cursor : SomePosition(k);
    std::vector<uint8_t> bytes;
    int32_t v32 = int32_t(m_rng());
    switch (kind) {
    case 0: bytes = {uint8_t(v32)}; break;
    case 1: bytes = LittleEndian(int16_t(v32)); break;
    case 2: bytes = LittleEndian(v32); break;
    case 3: bytes = LittleEndian(DWORD(v32)); break;
    case 4: bytes = LittleEndian(double(v32) / 7.0); break;
    default: break;
    }
    ZRDS_RESULT record{};
    if (kind == 5) {
      record.status = BYTE(v32);
      record.reserved = BYTE(v32 >> 8);
      record.valueType = WORD(m_rng());
      record.scale = WORD(m_rng());
      record.value.doubleValue = double(m_rng());
      // The record's bytes are put together field by field, 1 + 1 + 2 + 2 + 8 = 14, so the
      // expected layout does not depend on padding in the struct.
      bytes = {record.status, record.reserved};
      for (auto part : {LittleEndian(record.valueType), LittleEndian(record.scale)})
        bytes.insert(bytes.end(), part.begin(), part.end());
      bytes.insert(bytes.end(), record.value.bytes, record.value.bytes + 8);
    }
    // A write whose end would pass the largest position is refused before
    // anything grows.
    // (Only as a given position: a cursor left there would make the next
    // append allocate gigabytes.)
    if (!atCursor && Pick(20) == 0) pos = INT32_MAX - int(bytes.size()) + 1;
    if (atCursor) {
      s.SetPosition(pos);
      m.cursor = pos;
    }
    // Bound to the real cursor when writing there, so the stream sees its own cursor change during
    // the write. start keeps the old value for the checks.
    int &target = atCursor ? s.Cursor() : pos;
    const int start = pos;
    auto op = [&] {
      switch (kind) {
      case 0: s.PutByte(target, int(v32)); break;
      case 1: s.PutShort(target, int16_t(v32)); break;
      case 2: s.PutLong(target, v32); break;
      case 3: s.PutULong(target, DWORD(v32)); break;
      case 4: s.PutDouble(target, double(v32) / 7.0); break;
      default: s.PutValueRecord(target, record); break;
      }
    };
    // The two refusals differ in type: a negative position throws a CString, an end past INT32_MAX
    // a CMemoryException.
    if (start < 0) {
      Expect<CString>(true, op);
    } else if (int64_t(start) + int64_t(bytes.size()) > INT32_MAX) {
      Expect<CMemoryException>(true, op);
    } else {
      op();
      int expected = start;
      // The model writes from its own copy of the start, because op has already moved pos when it
      // was the target.
      m.Write(expected, bytes);
      EXPECT_EQ(target, expected) << m_where;
      if (atCursor) m.cursor = expected;
      return;
    }
    EXPECT_EQ(target, start) << m_where << ": a refused write moved its position";
  }

  void Read(int k, int kind) {
    CZRByteStream &s = *m_streams[k];
    const Model &m = m_models[k];
    static const int kWidth[] = {1, 4, 8};
    int pos = SomePosition(k);
    int start = pos;
    // The limit is the length, not the array's size: bytes that exist past the length are still
    // out of bounds for a read.
    bool outside = pos < 0 || int64_t(pos) + kWidth[kind] > m.length;
    if (outside) {
      try {
        if (kind == 0) s.GetByte(pos);
        else if (kind == 1) s.GetLong(pos);
        else s.GetDouble(pos);
        ADD_FAILURE() << m_where << ": read at " << start << " of " << m.length << " bytes did not throw";
      } catch (const CString &text) {
        EXPECT_STREQ(text, "Malformed byte code: read beyond the end of the stream") << m_where;
      }
      // A failed read must not consume anything.
      EXPECT_EQ(pos, start) << m_where;
      return;
    }
    if (kind == 0) {
      EXPECT_EQ(s.GetByte(pos), m.array[size_t(start)]) << m_where;
    } else if (kind == 1) {
      EXPECT_EQ(s.GetLong(pos), FromLittleEndian<int32_t>(m.array, start)) << m_where;
    } else {
      double got = s.GetDouble(pos), want = FromLittleEndian<double>(m.array, start);
      // Random bytes can form a NaN, which is not equal to itself, so the bits are compared
      // instead of the values.
      EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << m_where;
    }
    EXPECT_EQ(pos, start + kWidth[kind]) << m_where;
  }

  void Position(int k) {
    CZRByteStream &s = *m_streams[k];
    Model &m = m_models[k];
    // n runs from -3 to length + 2, so each of the three moves can leave the cursor before the
    // start or past the end. None of them checks or clamps it.
    int n = Pick(m.length + 6) - 3;
    switch (Pick(3)) {
    case 0: s.SetPosition(n); m.cursor = n; break;
    case 1: s.Skip(n); m.cursor += n; break;
    default: s.SeekFromEnd(n); m.cursor = m.length - n; break;
    }
  }

  void EnsureSize(int k) {
    // Covers sizes the array already has, where nothing may change, and sizes up to 69 bytes more.
    // The length stays the same either way.
    int n = Pick(int(m_models[k].array.size()) + 70);
    m_streams[k]->EnsureSize(n);
    m_models[k].Grow(n);
  }

  void SetLength(int k) {
    Model &m = m_models[k];
    // One time in twenty length + 41 is subtracted from a value of at most length + 39, so the
    // result is always negative and the call must be refused.
    int n = Pick(m.length + 40) - (Pick(20) == 0 ? m.length + 41 : 0);
    if (n < 0) {
      Expect<CString>(true, [&] { m_streams[k]->SetLength(n); });
      return;
    }
    m_streams[k]->SetLength(n);
    m.SetLength(n);
  }

  void FreeExtra(int k) {
    m_streams[k]->FreeExtra();
    Model &m = m_models[k];
    // Capacity becomes the exact length, not a multiple of the quantum, and both may become 0. The
    // cursor is left where it was, even past the new end.
    m.array.resize(size_t(m.length));
    m.capacity = m.length;
  }

  void Reset(int k) {
    m_streams[k]->Reset();
    m_models[k].Reset();  // a plain stream has no fixups to drop
  }

  void FirstByte(int k) {
    Model &m = m_models[k];
    if (Pick(2)) {
      // Looks at the array, not the length, so a stream of length 0 still answers its first array
      // byte; only an empty array gives 0.
      EXPECT_EQ(m_streams[k]->GetFirstByte(), m.array.empty() ? 0 : m.array[0]) << m_where;
      return;
    }
    BYTE b = BYTE(m_rng());
    m_streams[k]->SetFirstByte(b);
    // Written through a local position: the cursor must not move, while an empty stream's length
    // becomes 1.
    int pos = 0;
    m.Write(pos, {b});
  }

  void Append(int k, int from) {
    CZRByteStream &s = *m_streams[k];
    Model &m = m_models[k];
    // Copied because from may equal k, and the write changes that model.
    const Model src = m_models[from];
    // Appends what follows the source's cursor, taking a negative cursor as 0. With nothing left,
    // even a negative destination cursor is accepted, because nothing is written.
    int start = std::max(src.cursor, 0);
    int count = src.length - start;
    if (count > 0 && m.cursor < 0) {
      Expect<CString>(true, [&] { s.Append(*m_streams[from]); });
      return;
    }
    s.Append(*m_streams[from]);
    if (count <= 0) return;
    m.Write(m.cursor, {src.array.begin() + start, src.array.begin() + src.length});
  }

  void AppendString(int k) {
    Model &m = m_models[k];
    std::string text;
    // Characters run from 1 to 255, so no zero byte ends the text early. Empty texts come up often
    // on purpose: they still write their terminator, which is why a negative cursor is refused for
    // them too.
    for (int n = Pick(4) == 0 ? 0 : Pick(30); n > 0; --n) text += char(1 + Pick(255));
    if (m.cursor < 0) {
      Expect<CString>(true, [&] { m_streams[k]->AppendString(text.c_str()); });
      return;
    }
    m_streams[k]->AppendString(text.c_str());
    std::vector<uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    m.Write(m.cursor, bytes);
  }

  // Raw buffers take the range with its fixups; plain streams the bytes.
  void AppendRange(int k, int from) {
    const Model &src = m_models[from];
    // Start is mostly inside the source, sometimes -1 or up to three past its end. Count can be 0
    // or -1, or run up to seven bytes past the source's length, to reach the zero filling.
    int start = Pick(8) == 0 ? src.length + Pick(4) : (Pick(8) == 0 ? -1 : Pick(src.length + 1));
    int count = Pick(8) == 0 ? -Pick(2) : Pick(src.length + 8);
    // Fixups travel only when both ends are raw buffers; otherwise the plain byte append is used
    // and the model leaves them out.
    bool raw = IsRaw(k) && IsRaw(from);
    if (count > 0 && m_models[k].cursor < 0) {
      Expect<CString>(true, [&] {
        if (raw) RawAt(k).AppendRange(RawAt(from), start, count);
        else m_streams[k]->AppendBytes(*m_streams[from], start, count);
      });
      return;
    }
    if (raw) RawAt(k).AppendRange(RawAt(from), start, count);
    else m_streams[k]->AppendBytes(*m_streams[from], start, count);
    ModelAppendRange(m_models[k], src, start, count, raw);
  }

  void AppendRestOrAll(int k, int from, bool all) {
    if (!IsRaw(k) || !IsRaw(from)) return;
    Model &dst = m_models[k];
    Model &src = m_models[from];
    if (all) {
      // AppendAll goes to the destination's end and rewinds the source first. For a buffer
      // appended to itself the rewind wins: the bytes land on themselves instead of doubling,
      // while the fixups inside the length are entered a second time.
      dst.cursor = dst.length;
      src.cursor = 0;  // the same model when k == from
    }
    if (src.length - src.cursor > 0 && dst.cursor < 0) {
      Expect<CString>(true, [&] { RawAt(k).AppendRest(RawAt(from)); });
      return;
    }
    if (all) RawAt(k).AppendAll(RawAt(from));
    else RawAt(k).AppendRest(RawAt(from));
    // A negative source cursor is passed on unchanged, unlike in Append: with cursor -2 and length
    // 10, twelve zeros are appended and no source byte.
    ModelAppendRange(dst, src, src.cursor, src.length - src.cursor);
  }

  void Assign(int k, int from) {
    if (!IsRaw(k) || !IsRaw(from)) return;
    RawAt(k).Assign(RawAt(from));
    // Assigning a buffer to itself must leave everything alone, including the cursor and fixups
    // that the steps below would reset.
    if (k == from) return;
    Model &dst = m_models[k];
    // The id is taken over, so two buffers can share one serial after this.
    dst.serial = m_models[from].serial;
    dst.Reset();
    // Copies the source from 0 whatever its cursor. Fixups at or past the source's length are not
    // carried over, and the destination's old flags remain beside the new ones.
    ModelAppendRange(dst, m_models[from], 0, m_models[from].length);
  }

  void AddFixup(int k) {
    if (!IsRaw(k)) return;
    CZRRawBuffer::CZRMissingCatFixup f;
    f.m_dwFlags = DWORD(1) << Pick(6);
    // Up to two past the length, so later range copies meet fixups on both sides of the end.
    f.m_nPosition = Pick(m_models[k].length + 3);
    std::string text = "cat" + std::to_string(m_rng() % 1000);
    f.m_strText1 = text.c_str();
    RawAt(k).AddFixup(f);
    Model &m = m_models[k];
    m.hasFixupList = true;
    m.fixups.push_back({f.m_dwFlags, f.m_nPosition, text});
    m.fixupFlags |= f.m_dwFlags;
  }

  void Compare(int a, int b) {
    // Only the bytes up to the length count; cursor, capacity, fixups and serial play no part in
    // equality.
    bool same = a == b || m_models[a].Meaningful() == m_models[b].Meaningful();
    EXPECT_EQ(bool(m_streams[a]->IsEqual(*m_streams[b])), same) << m_where;
    EXPECT_EQ(bool(m_streams[a]->IsNotEqual(*m_streams[b])), !same) << m_where;
  }

  // New ids count on; a smaller saved id changes nothing; a larger one
  // moves the counter; near the top the counter wraps past 0.
  void Serials() {
    switch (Pick(3)) {
    case 0: {
      DWORD id = m_serialCounter >= 5 ? m_serialCounter - DWORD(Pick(5)) : 1;
      CZRRawBuffer::RaiseSerialCounter(id);
      break;
    }
    case 1: {
      DWORD id = m_serialCounter + 1 + DWORD(Pick(100));
      CZRRawBuffer::RaiseSerialCounter(id);
      m_serialCounter = id;
      break;
    }
    default:
      // Done once per run. The counter is raised to at most two below the top, and four new raw
      // buffers then carry it past the wrap: from 0xFFFFFFFD the ids are 0xFFFFFFFE, 0xFFFFFFFF,
      // 1, 2. Slots 0 and 1 are used because only raw buffers draw ids.
      if (!m_wrapped) {
        m_wrapped = true;
        DWORD id = 0xFFFFFFFFu - DWORD(Pick(3));
        CZRRawBuffer::RaiseSerialCounter(id);
        m_serialCounter = id;
        for (int i = 0; i < 4; ++i) Renew(Pick(2));
      }
      break;
    }
    EXPECT_EQ(CZRRawBuffer::GetSerialCounter(), m_serialCounter) << m_where;
  }

  void Check(int k) {
    const CZRByteStream &s = *m_streams[k];
    const Model &m = m_models[k];
    std::string where = m_where + ", stream " + std::to_string(k);
    // Must be an ASSERT: the array comparison below reads this many bytes from GetData, so a wrong
    // size would read out of bounds.
    ASSERT_EQ(s.GetBufferSize(), int(m.array.size())) << where;
    EXPECT_EQ(s.GetCapacity(), m.capacity) << where;
    EXPECT_EQ(s.GetPosition(), m.cursor) << where;
    ASSERT_EQ(s.GetLength(), m.length) << where;
    if (!m.array.empty()) {
      ASSERT_EQ(std::vector<uint8_t>(s.GetData(), s.GetData() + m.array.size()), m.array) << where;
    }
    EXPECT_EQ(s.Hash(), ModelElf(m.Meaningful())) << where;
    if (!m.raw) return;
    const CZRRawBuffer &r = RawAt(k);
    EXPECT_NE(r.GetSerialId(), 0u) << where;
    EXPECT_EQ(r.GetSerialId(), m.serial) << where;
    EXPECT_EQ(r.GetFixupFlags(), m.fixupFlags) << where;
    // Having no fixups and having no list are separate states, checked separately: after a Reset
    // the list may exist and be empty.
    EXPECT_EQ(bool(r.HasNoFixups()), m.fixups.empty()) << where;
    EXPECT_EQ(r.GetFixups() != nullptr, m.hasFixupList) << where;
    if (!r.GetFixups()) return;
    ASSERT_EQ(r.GetFixups()->GetSize(), int(m.fixups.size())) << where;
    for (int i = 0; i < r.GetFixups()->GetSize(); ++i) {
      const CZRRawBuffer::CZRMissingCatFixup &f = r.GetFixups()->GetData()[i];
      EXPECT_EQ(f.m_dwFlags, m.fixups[size_t(i)].flags) << where;
      EXPECT_EQ(f.m_nPosition, m.fixups[size_t(i)].position) << where;
      EXPECT_STREQ(f.m_strText1, m.fixups[size_t(i)].text.c_str()) << where;
    }
  }

  // The engine's output is fixed by the C++ standard for a given seed.
  std::mt19937 m_rng;
  std::string m_where;
  // The counter belongs to the class and goes on from earlier runs and tests, so the model starts
  // from its present value. This initializer runs before the constructor body, whose Renew calls
  // already need it.
  DWORD m_serialCounter = CZRRawBuffer::GetSerialCounter();
  bool m_wrapped = false;
  std::unique_ptr<CZRByteStream> m_streams[kPool];
  Model m_models[kPool];
};

TEST(ByteStreamModel, RandomOperationsMatchAVectorModel) {
  for (uint32_t seed : {1u, 7u, 42u, 20261214u, 0xC0FFEEu}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    StreamModelRun run(seed);
    // Stops at the first failing step, since a stream that has left its model would fail in each
    // later step as well. HasFailure covers the whole test, so the remaining seeds take no steps
    // either. The trace gives the seed and m_where the step.
    for (int step = 0; step < 3000 && !::testing::Test::HasFailure(); ++step) run.Step(step);
  }
}

}  // namespace
