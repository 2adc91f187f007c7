/*
 * Writes and reads little-endian byte code in a growable array, and gives raw buffers a serial id
 * and the fixups of unbound category names. The put calls end in WriteAt, which grows the array,
 * advances the position passed in and raises the length where needed; the get calls pass CheckRead
 * first. Raw buffers copy ranges through AppendRange, so that fixups move along with their bytes.
 */
#include "ZRByteStream.h"

#include <algorithm>

namespace {

// Serial ids of raw buffers; 0 is never handed out.
DWORD g_dwLastSerialId = 0;

template <class T> void StoreLittleEndian(BYTE *p, T value) {
  using U = std::make_unsigned_t<T>;
  // The unsigned copy keeps sign bits out of the shifts; the short 0x0102 is stored as 02 01
  // whatever the byte order of the host.
  U bits = static_cast<U>(value);
  for (size_t i = 0; i < sizeof(T); ++i) p[i] = BYTE(bits >> (8 * i));
}

template <class T> T LoadLittleEndian(const BYTE *p) {
  using U = std::make_unsigned_t<T>;
  U bits = 0;
  for (size_t i = 0; i < sizeof(T); ++i) bits |= U(U(p[i]) << (8 * i));
  return static_cast<T>(bits);
}

}  // namespace

void ThrowByteStreamError(const char *pszWhat) {
  CString text("Malformed byte code: ");
  text += pszWhat;
  throw text;
}

UINT ElfHash(const BYTE *pBytes, int n) {
  UINT h = 0;
  for (int i = 0; i < n; ++i) {
    h = (h << 4) + pBytes[i];
    // Folding the top four bits into bits 4 to 7 and then clearing them keeps h below 2^28, so the
    // next shift loses nothing. For the bytes of "ab", h goes from 0x61 to 0x610 + 0x62 = 0x672.
    if (UINT top = h & 0xF0000000u) {
      h ^= top >> 24;
      h &= ~top;
    }
  }
  return h;
}

// ---- CZRByteStream -------------------------------------------------------------

CZRByteStream::CZRByteStream(int nQuantum) : m_buffer(nQuantum) { m_buffer.SetSize(m_buffer.GetGrowBy()); }

void CZRByteStream::Reset() {
  m_nCursor = 0;
  m_nLength = 0;
}

void CZRByteStream::EnsureSize(int n) {
  if (n > m_buffer.GetSize()) m_buffer.SetSize(n);
}

void CZRByteStream::SetLength(int n) {
  if (n < 0) ThrowByteStreamError("negative stream length");
  EnsureSize(n);
  m_nLength = n;
  if (m_nCursor > n) m_nCursor = n;
}

void CZRByteStream::FreeExtra() {
  // The array gives back only what lies beyond its size, so the size must drop to the length
  // first.
  m_buffer.SetSize(m_nLength);
  m_buffer.FreeExtra();
}

// Checks and growth come before any change, so a failed write leaves position and length as they
// were. Writing inside the stream does not shorten it: 4 bytes at position 2 of a stream of length
// 10 leave pos at 6 and the length at 10.
void CZRByteStream::WriteAt(int &pos, const void *pBytes, int n) {
  if (pos < 0) ThrowByteStreamError("write before the start of the stream");
  if (int64_t(pos) + n > INT32_MAX) ThrowMemoryException();
  EnsureSize(pos + n);
  if (n > 0) std::memcpy(m_buffer.GetData() + pos, pBytes, size_t(n));
  pos += n;
  m_nLength = std::max(m_nLength, pos);
}

void CZRByteStream::PutByte(int &pos, int value) {
  BYTE b = BYTE(value);
  WriteAt(pos, &b, 1);
}

void CZRByteStream::PutShort(int &pos, int16_t value) {
  BYTE bytes[2];
  StoreLittleEndian(bytes, value);
  WriteAt(pos, bytes, 2);
}

void CZRByteStream::PutLong(int &pos, int32_t value) { PutULong(pos, DWORD(value)); }

void CZRByteStream::PutULong(int &pos, DWORD value) {
  BYTE bytes[4];
  StoreLittleEndian(bytes, value);
  WriteAt(pos, bytes, 4);
}

void CZRByteStream::PutDouble(int &pos, double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  BYTE bytes[8];
  StoreLittleEndian(bytes, bits);
  WriteAt(pos, bytes, 8);
}

// Writing field by field keeps structure padding out of the stream: the value type stands at
// offset 2, the scale at 4, and the eight value bytes at 6 in the order they already have.
void CZRByteStream::PutValueRecord(int &pos, const ZRDS_RESULT &record) {
  BYTE bytes[14];
  bytes[0] = record.status;
  bytes[1] = record.reserved;
  StoreLittleEndian(bytes + 2, record.valueType);
  StoreLittleEndian(bytes + 4, record.scale);
  std::memcpy(bytes + 6, record.value.bytes, 8);
  WriteAt(pos, bytes, 14);
}

void CZRByteStream::SetFirstByte(BYTE b) {
  int pos = 0;
  WriteAt(pos, &b, 1);
}

// A probe of the class byte: an empty stream answers the zero its array was
// filled with (0 when it has no array at all), never an error.
BYTE CZRByteStream::GetFirstByte() const { return m_buffer.GetSize() > 0 ? m_buffer.GetData()[0] : 0; }

void CZRByteStream::CheckRead(int pos, int n) const {
  // The bound is the length, not the array's size, and the 64-bit sum cannot overflow for a pos
  // near INT32_MAX.
  if (pos < 0 || int64_t(pos) + n > m_nLength) ThrowByteStreamError("read beyond the end of the stream");
}

BYTE CZRByteStream::GetByte(int &pos) const {
  CheckRead(pos, 1);
  return m_buffer.GetData()[pos++];
}

int32_t CZRByteStream::GetLong(int &pos) const {
  CheckRead(pos, 4);
  int32_t value = LoadLittleEndian<int32_t>(m_buffer.GetData() + pos);
  pos += 4;
  return value;
}

double CZRByteStream::GetDouble(int &pos) const {
  CheckRead(pos, 8);
  uint64_t bits = LoadLittleEndian<uint64_t>(m_buffer.GetData() + pos);
  pos += 8;
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void CZRByteStream::Append(const CZRByteStream &source) {
  int from = std::max(source.m_nCursor, 0);
  int count = source.m_nLength - from;
  if (count <= 0) return;
  if (&source == this) {
    // The source's bytes move when this buffer grows: copy them first.
    CZRByteStream copy(count);
    copy.AppendBytes(source, from, count);
    WriteAt(m_nCursor, copy.GetData(), count);
    return;
  }
  WriteAt(m_nCursor, source.GetData() + from, count);
}

void CZRByteStream::AppendString(const char *pszText) {
  if (!pszText) pszText = "";
  size_t n = std::strlen(pszText) + 1;
  if (n > size_t(INT32_MAX)) ThrowMemoryException();
  WriteAt(m_nCursor, pszText, int(n));
}

void CZRByteStream::AppendBytes(const CZRByteStream &source, int from, int count) {
  if (count <= 0) return;
  if (m_nCursor < 0) ThrowByteStreamError("write before the start of the stream");
  if (int64_t(m_nCursor) + count > INT32_MAX) ThrowMemoryException();
  // Worked out before SetLength, which also changes the source's length when the source is this
  // stream. With 10 source bytes, from 8 and count 5, copied is 2: two bytes are copied, three are
  // zeroed, the length becomes at + 5 and the cursor stops at at + 2.
  int copied = (from >= 0 && from < source.m_nLength) ? std::min(count, source.m_nLength - from) : 0;
  int at = m_nCursor;
  SetLength(at + count);
  BYTE *dest = m_buffer.GetData() + at;
  // Growth has settled, so the source (possibly this stream) is stable now.
  if (copied > 0) std::memmove(dest, source.GetData() + from, size_t(copied));
  // The tail is cleared here because the array zero-fills only elements new to its size; older
  // bytes survive a Reset.
  std::memset(dest + copied, 0, size_t(count - copied));
  m_nCursor = at + copied;
}

BOOL CZRByteStream::IsEqual(const CZRByteStream &other) const {
  if (&other == this) return 1;
  if (other.m_nLength != m_nLength) return 0;
  return m_nLength == 0 || std::memcmp(GetData(), other.GetData(), size_t(m_nLength)) == 0;
}

UINT CZRByteStream::Hash() const { return ElfHash(GetData(), m_nLength); }

// ---- CZRRawBuffer ----------------------------------------------------------------

CZRRawBuffer::CZRRawBuffer(int nQuantum) : CZRByteStream(nQuantum), m_dwSerialId(NextSerialId()) {}

CZRRawBuffer::~CZRRawBuffer() { delete m_pFixups; }

DWORD CZRRawBuffer::NextSerialId() {
  // After 0xFFFFFFFF the counter wraps to 0, which is skipped, so the next id is 1.
  if (++g_dwLastSerialId == 0) ++g_dwLastSerialId;
  return g_dwLastSerialId;
}

void CZRRawBuffer::RaiseSerialCounter(DWORD dwSavedId) {
  if (dwSavedId > g_dwLastSerialId) g_dwLastSerialId = dwSavedId;
}

DWORD CZRRawBuffer::GetSerialCounter() { return g_dwLastSerialId; }

void CZRRawBuffer::Reset() {
  CZRByteStream::Reset();
  if (m_pFixups) m_pFixups->RemoveAll();
}

void CZRRawBuffer::AddFixup(const CZRMissingCatFixup &fixup) {
  if (!m_pFixups) m_pFixups = new FixupArray;
  CZRMissingCatFixup copy = fixup;
  m_pFixups->Add(copy);
  m_dwFixupFlags |= fixup.m_dwFlags;
}

void CZRRawBuffer::AppendRange(const CZRRawBuffer &source, int from, int count) {
  // Taken before AppendBytes moves the cursor, because fixups are placed relative to it: with from
  // 10 and at 30, a fixup at 12 lands at 32.
  int at = m_nCursor;
  AppendBytes(source, from, count);
  if (!source.m_pFixups || count <= 0) return;
  // Copy the records first: the source may be this buffer.
  FixupArray inRange;
  for (int i = 0; i < source.m_pFixups->GetSize(); ++i) {
    const CZRMissingCatFixup &fixup = source.m_pFixups->ElementAt(i);
    if (fixup.m_nPosition >= from && int64_t(fixup.m_nPosition) < int64_t(from) + count) {
      CZRMissingCatFixup copy = fixup;
      copy.m_nPosition = at + fixup.m_nPosition - from;
      inRange.Add(copy);
    }
  }
  if (!m_pFixups) m_pFixups = new FixupArray;
  for (int i = 0; i < inRange.GetSize(); ++i) AddFixup(inRange[i]);
}

void CZRRawBuffer::AppendRest(CZRRawBuffer &source) {
  AppendRange(source, source.m_nCursor, source.m_nLength - source.m_nCursor);
}

void CZRRawBuffer::AppendAll(CZRRawBuffer &source) {
  // Both cursors are set before AppendRest, which writes at this one and reads from the source's.
  m_nCursor = m_nLength;
  source.m_nCursor = 0;
  AppendRest(source);
}

void CZRRawBuffer::Assign(const CZRRawBuffer &source) {
  // Without this return, Reset would empty the source before it is copied.
  if (&source == this) return;
  m_dwSerialId = source.m_dwSerialId;
  Reset();
  AppendRange(source, 0, source.m_nLength);
}
