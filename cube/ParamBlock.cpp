/*
 * Builds and reads length-prefixed parameter blocks: four big-endian length bytes, a start byte, a
 * type, a version item, the items and an end byte. Writing goes from Begin through the write calls
 * to End, which fills in the length; reading goes from Attach through ReadHeader to the read
 * calls. Both directions share one byte array, a cursor and an open flag, and refuse to work while
 * the flag is off. The option block reader is built on the reading side, and the last functions
 * throw the exceptions.
 */
#include "ParamBlock.h"

#include <algorithm>

#include "TrellisAPI.h"
#include "TrellisBinding.h"

namespace {

constexpr DWORD kInitialSize = 256;
constexpr DWORD kGrowStep = 128;
// The largest length that fits the two-byte length field of a long string.
constexpr DWORD kMaxString = 0xFFFF;
// Length field and end byte: nothing shorter is a block.
constexpr DWORD kMinBlockLength = 5;

int LengthBytesOf(BYTE item) {
  switch (item) {
    case PB_STRING_SHORT:
    case PB_CIPHER_SHORT:
      return 1;
    case PB_STRING_LONG:
    case PB_CIPHER_LONG:
      return 2;
    default:
      return 0;
  }
}

int UnsignedBytesOf(BYTE item) {
  switch (item) {
    case PB_UNSIGNED_1:
      return 1;
    case PB_UNSIGNED_2:
      return 2;
    case PB_UNSIGNED_4:
      return 4;
    default:
      return 0;
  }
}

}  // namespace

// ---- writer ---------------------------------------------------------------------

WORD CParamBlock::Begin(BYTE type, DWORD version) {
  // The initial size holds the whole header, so the first puts need no MakeRoom. The four zero
  // bytes reserve the length field for End, and m_open must be set before WriteUnsigned, which
  // otherwise refuses.
  m_bytes.SetSize(kInitialSize);
  m_position = 0;
  m_open = 1;
  PutBigEndian(0, 4);
  Put(PB_START);
  Put(type);
  WriteUnsigned(version);
  m_headerEnd = m_position;
  return PB_OK;
}

void CParamBlock::MakeRoom(DWORD itemSize) {
  DWORD needed = static_cast<DWORD>(m_position) + itemSize;
  if (needed <= static_cast<DWORD>(m_bytes.GetSize())) return;
  // Growing by the larger of the step and the item is enough in one go: at position 250 of 256, an
  // item of 300 bytes grows the array to 556, and 550 are needed.
  DWORD grow = std::max(kGrowStep, itemSize);
  m_bytes.SetSize(m_bytes.GetSize() + static_cast<int>(grow));
}

void CParamBlock::PutBigEndian(DWORD value, int count) {
  // Highest byte first: 0x1234 in two bytes gives 0x12, 0x34. No room is made here, so the caller
  // must have done it.
  for (int shift = 8 * (count - 1); shift >= 0; shift -= 8) Put(static_cast<BYTE>(value >> shift));
}

WORD CParamBlock::WriteTag(BYTE tag) {
  if (!m_open) return PB_NOT_OPEN;
  // Tags stay below PB_START; a larger one is refused before anything is written.
  if (tag >= PB_START) return PB_TAG_RANGE;
  MakeRoom(1);
  Put(tag);
  return PB_OK;
}

WORD CParamBlock::WriteBool(BOOL value) {
  if (!m_open) return PB_NOT_OPEN;
  MakeRoom(2);
  Put(PB_BOOL);
  Put(value ? 1 : 0);
  return PB_OK;
}

WORD CParamBlock::WriteUnsigned(DWORD value) {
  if (!m_open) return PB_NOT_OPEN;
  MakeRoom(5);
  // There is no three-byte form, so any bit above the low 16 takes four bytes. 44 is written in
  // one byte, 300 in two (0x01, 0x2C) and 0x10000 in four. The room made above covers the longest
  // form.
  if (value > 0xFFFFFF || (value & 0x00FF0000)) {
    Put(PB_UNSIGNED_4);
    PutBigEndian(value, 4);
  } else if (value & 0x0000FF00) {
    Put(PB_UNSIGNED_2);
    PutBigEndian(value, 2);
  } else {
    Put(PB_UNSIGNED_1);
    Put(static_cast<BYTE>(value));
  }
  return PB_OK;
}

WORD CParamBlock::WriteString(const CString &text) {
  if (!m_open) return PB_NOT_OPEN;
  DWORD length = static_cast<DWORD>(text.GetLength());
  if (length > kMaxString) return PB_STRING_FAILED;
  // 255 characters still use the one-byte length, 256 the two-byte one. The room includes the item
  // byte and the length field.
  bool shortForm = length < 256;
  MakeRoom(length + (shortForm ? 2 : 3));
  Put(shortForm ? PB_STRING_SHORT : PB_STRING_LONG);
  PutBigEndian(length, shortForm ? 1 : 2);
  std::memcpy(m_bytes.GetData() + m_position, static_cast<const char *>(text), length);
  m_position += static_cast<LONG>(length);
  return PB_OK;
}

WORD CParamBlock::End() {
  // Ending a closed block again changes nothing and still answers PB_OK.
  if (!m_open) return PB_OK;
  MakeRoom(1);
  Put(PB_END);
  DWORD total = static_cast<DWORD>(m_position);
  // Cuts off the spare room so that the array is exactly the block, then goes back to the start to
  // fill in the length, which counts itself and the end byte.
  m_bytes.SetSize(static_cast<int>(total));
  m_position = 0;
  PutBigEndian(total, 4);
  m_position = static_cast<LONG>(total);
  m_open = 0;
  return PB_OK;
}

DWORD CParamBlock::GetLength() const {
  // While the block is open its length field is not final, so the answer is 0.
  if (m_open || m_bytes.GetSize() < 4) return 0;
  return GetBigEndian(0, 4);
}

// ---- reader ---------------------------------------------------------------------

BOOL CParamBlock::Attach(const BYTE *bytes, DWORD available) {
  // The old state is dropped first, so a refused block leaves the object closed and empty.
  m_open = 0;
  m_position = 0;
  m_headerEnd = 0;
  m_bytes.RemoveAll();
  if (!bytes || available < 4) return 0;
  DWORD length = (DWORD{bytes[0]} << 24) | (DWORD{bytes[1]} << 16) | (DWORD{bytes[2]} << 8) | bytes[3];
  // The block's own length decides how much is copied; bytes after it are ignored.
  if (length < kMinBlockLength || length > available || length > kMaxAttachLength) return 0;
  m_bytes.SetSize(static_cast<int>(length));
  std::memcpy(m_bytes.GetData(), bytes, length);
  m_position = 4;
  m_open = 1;
  return 1;
}

// The end byte belongs to no item. In a block of 20 bytes items end before offset 19, so at
// position 17 an item of two bytes fits and one of three does not.
DWORD CParamBlock::ItemLimit() const { return BlockLength() - 1; }

bool CParamBlock::HasItemBytes(DWORD count) const {
  return static_cast<DWORD>(m_position) + count <= ItemLimit();
}

DWORD CParamBlock::GetBigEndian(DWORD offset, int count) const {
  DWORD value = 0;
  for (int i = 0; i < count; ++i) value = (value << 8) | m_bytes[static_cast<int>(offset) + i];
  return value;
}

WORD CParamBlock::ReadHeader(BYTE type, DWORD version) {
  if (!m_open) return PB_NOT_OPEN;
  if (m_bytes[static_cast<int>(BlockLength() - 1)] != PB_END) return PB_NO_END;
  // The cursor goes back behind the length field, so the header can be read again. The version
  // must match exactly, and on success the cursor stands on the first item.
  m_position = 4;
  if (!HasItemBytes(1) || m_bytes[m_position] != PB_START) return PB_NO_START;
  ++m_position;
  if (!HasItemBytes(1) || m_bytes[m_position] != type) return PB_WRONG_TYPE;
  ++m_position;
  DWORD stored = 0;
  if (ReadUnsigned(stored) != PB_OK) return PB_NO_VERSION;
  if (stored < version) return PB_VERSION_OLD;
  if (stored > version) return PB_VERSION_NEW;
  m_headerEnd = m_position;
  return PB_OK;
}

BYTE CParamBlock::ReadByte() {
  if (!m_open) return PB_NO_BLOCK;
  // Past the last byte the block answers its end byte, so a reader that
  // expects more items stops there instead of reading beyond the block.
  if (static_cast<DWORD>(m_position) >= BlockLength()) return PB_END;
  return m_bytes[m_position++];
}

WORD CParamBlock::ReadUnsigned(DWORD &out) {
  if (!m_open) return PB_NOT_OPEN;
  if (!HasItemBytes(1)) return PB_WRONG_ITEM;
  int size = UnsignedBytesOf(m_bytes[m_position]);
  // A wrong or cut-off item leaves the cursor in place, unlike a wrong item in ReadString.
  if (size == 0 || !HasItemBytes(1 + size)) return PB_WRONG_ITEM;
  out = GetBigEndian(static_cast<DWORD>(m_position) + 1, size);
  m_position += 1 + size;
  return PB_OK;
}

WORD CParamBlock::ReadString(CString &out) {
  if (!m_open) return PB_NOT_OPEN;
  if (!HasItemBytes(1)) return PB_WRONG_ITEM;
  BYTE item = m_bytes[m_position];
  int lengthBytes = LengthBytesOf(item);
  if (lengthBytes == 0) {
    ++m_position;  // a wrong item is consumed
    return PB_WRONG_ITEM;
  }
  // A length that runs past the block leaves the item where it is.
  if (!HasItemBytes(1 + lengthBytes)) return PB_WRONG_ITEM;
  DWORD length = GetBigEndian(static_cast<DWORD>(m_position) + 1, lengthBytes);
  // The full length is checked before the cursor moves, so the data pointer below stays inside the
  // block.
  if (!HasItemBytes(1 + lengthBytes + length)) return PB_WRONG_ITEM;
  m_position += 1 + lengthBytes;
  const char *data = reinterpret_cast<const char *>(m_bytes.GetData() + m_position);
  m_position += static_cast<LONG>(length);
  if (item == PB_STRING_SHORT || item == PB_STRING_LONG) {
    out = CString(data, static_cast<int>(length));
    return PB_OK;
  }
  // The cursor is already past the text, so a failed deciphering still skips the item. Subtracting
  // the length gives back the offset of the data.
  return Decipher(static_cast<DWORD>(m_position) - length, length, out);
}

// The authentication library deciphers; out changes only when it succeeds.
WORD CParamBlock::Decipher(DWORD offset, DWORD length, CString &out) {
  CString plain;
  BYTE *buffer = reinterpret_cast<BYTE *>(plain.GetBufferSetLength(static_cast<int>(length)));
  uint32_t written = 0;
  int32_t rc = TS_DecryptText(0, GetTextDecryptionKey(), static_cast<int32_t>(length),
                              m_bytes.GetData() + offset, &written, buffer);
  if (rc != 0) return PB_STRING_FAILED;
  out = plain;
  return PB_OK;
}

// ---- option block ---------------------------------------------------------------

namespace {

constexpr BYTE kOptionBlockType = 2;
constexpr DWORD kOptionBlockVersion = 1;
constexpr BYTE kTagName = 1, kTagValue = 2, kTagNext = 3;
constexpr WORD kBadName = 4;

WORD ReadFlag(CParamBlock &block, BOOL &flag) {
  DWORD value = 0;
  if (block.ReadUnsigned(value) != PB_OK) return PB_WRONG_ITEM;
  flag = value != 0;
  return PB_OK;
}

WORD ReadText(CParamBlock &block, CString &text) {
  if (block.ReadString(text) == PB_OK) return PB_OK;
  text.Empty();
  return PB_WRONG_ITEM;
}

WORD ReadSettings(CParamBlock &block, COpenOptions &read) {
  struct Setting {
    const char *name;
    BOOL *flag;
    CString *text;
  };
  const Setting settings[] = {
      {"SaveasMDC", &read.saveAsAllowed, nullptr},
      {"DrillThruAllowed", &read.drillThroughAllowed, nullptr},
      {"DrillThruMachineName", nullptr, &read.drillThroughMachine},
      {"AuthenticatorConfigName", nullptr, &read.authenticatorConfigName},
  };
  bool first = true;
  for (const Setting &s : settings) {
    // Each setting is a name tag, a name, a value tag and a value, with a next tag between
    // settings. All four must come in the table's order; names are compared without regard to
    // case, and a different name ends the reading with kBadName.
    if (!first && block.ReadByte() != kTagNext) return PB_WRONG_ITEM;
    first = false;
    if (block.ReadByte() != kTagName) return PB_WRONG_ITEM;
    CString name;
    if (block.ReadString(name) != PB_OK || name.CompareNoCase(s.name) != 0) return kBadName;
    if (block.ReadByte() != kTagValue) return PB_WRONG_ITEM;
    WORD rc = s.flag ? ReadFlag(block, *s.flag) : ReadText(block, *s.text);
    if (rc != PB_OK) return rc;
  }
  return PB_OK;
}

}  // namespace

WORD ReadOptionBlock(const BYTE *bytes, COpenOptions &options) {
  CParamBlock block;
  COpenOptions read;
  WORD rc = PB_WRONG_ITEM;
  if (block.Attach(bytes)) {
    // The call is still needed, because it moves the cursor past the header to the first setting.
    block.ReadHeader(kOptionBlockType, kOptionBlockVersion);  // result not used
    rc = ReadSettings(block, read);
  }
  // Settings read before a failure are dropped, so the caller gets either all four or cleared
  // ones.
  if (rc != PB_OK) {
    read.saveAsAllowed = 0;
    read.drillThroughAllowed = 0;
    read.drillThroughMachine.Empty();
    read.authenticatorConfigName.Empty();
  }
  options = read;
  return rc;
}

// ---- CMDCException --------------------------------------------------------------

void ThrowMDCException(LONG code, const CString &text, WORD error) {
  // Thrown as a pointer, so handlers must catch CMDCException pointers, not references.
  throw new CMDCException(code, text, error);
}

void ThrowMDCExceptionText(WORD status, const CString &text) {
  auto *e = new CMDCException(MDC_BAD_STATUS, text, 0);
  e->m_status = status;
  throw e;
}
