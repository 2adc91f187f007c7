// Parameter blocks: the tagged, length-prefixed, big-endian blocks through
// which the converter passes settings to the data-server client and reads
// settings back, and CMDCException, the failure of a cube open.
#pragma once

#include "CString.h"
#include "Collections.h"
#include "wintypes.h"

// Byte values of the block format.
enum : BYTE {
  PB_START = 200,
  PB_END = 201,
  PB_BOOL = 202,
  PB_STRING_SHORT = 204,
  PB_STRING_LONG = 205,
  PB_UNSIGNED_1 = 210,
  PB_UNSIGNED_2 = 212,
  PB_UNSIGNED_4 = 213,
  PB_CIPHER_SHORT = 226,
  PB_CIPHER_LONG = 227,
  PB_NO_BLOCK = 232  // ReadByte without an attached block
};

// Results of the block operations.
enum : WORD {
  PB_OK = 0,
  PB_WRONG_TYPE = 2,
  PB_NO_VERSION = 3,
  PB_TAG_RANGE = 4,
  PB_WRONG_ITEM = 5,
  PB_STRING_FAILED = 6,  // too long to write, or not deciphered
  PB_NO_START = 7,
  PB_VERSION_OLD = 8,
  PB_VERSION_NEW = 9,
  PB_NOT_OPEN = 10,
  PB_NO_END = 11
};

class CParamBlock {
public:
  // Largest block Attach takes on the word of its own length field.
  static constexpr DWORD kMaxAttachLength = 1u << 20;

  CParamBlock() = default;
  CParamBlock(const CParamBlock &) = delete;
  CParamBlock &operator=(const CParamBlock &) = delete;

  // Writer
  WORD Begin(BYTE type, DWORD version);
  WORD WriteTag(BYTE tag);
  WORD WriteBool(BOOL value);
  WORD WriteUnsigned(DWORD value);
  WORD WriteString(const CString &text);
  WORD End();
  DWORD GetLength() const;           // total length after End, 0 while open
  DWORD GetWrittenLength() const { return m_open ? static_cast<DWORD>(m_position) : GetLength(); }  // so far, without the end byte while open
  const BYTE *GetData() const { return m_bytes.GetData(); }

  // Reader. Attach copies the block whose first four bytes give its length;
  // a length below the smallest block or above `available` (which defaults
  // to kMaxAttachLength) attaches nothing. Returns whether a block is attached.
  BOOL Attach(const BYTE *bytes, DWORD available = kMaxAttachLength);
  WORD ReadHeader(BYTE type, DWORD version);
  BYTE ReadByte();
  WORD ReadUnsigned(DWORD &out);
  WORD ReadString(CString &out);

private:
  DWORD BlockLength() const { return static_cast<DWORD>(m_bytes.GetSize()); }
  // Bytes that may hold items: everything before the end byte.
  DWORD ItemLimit() const;
  bool HasItemBytes(DWORD count) const;
  void MakeRoom(DWORD itemSize);
  void Put(BYTE value) { m_bytes[m_position++] = value; }
  void PutBigEndian(DWORD value, int count);
  DWORD GetBigEndian(DWORD offset, int count) const;
  WORD Decipher(DWORD offset, DWORD length, CString &out);

  BOOL m_open = 0;
  CByteArray m_bytes;
  LONG m_position = 0;
  LONG m_headerEnd = 0;
};

// The settings of the option block that comes with an opened cube
// (block type 2, version 1).
struct COpenOptions {
  BOOL saveAsAllowed = 1;
  BOOL drillThroughAllowed = 1;
  CString drillThroughMachine;
  CString authenticatorConfigName;
};

// Reads the four settings of an option block in their fixed order. 0 when all
// four were read; 4 when a name is missing or differs; 5 when there is no
// block or a tag or value is out of place. On any failure the options are
// discarded: both flags 0 and both texts empty.
WORD ReadOptionBlock(const BYTE *block, COpenOptions &options);

// The failure of a cube open, thrown by pointer; the catcher deletes it.
class CMDCException {
public:
  CMDCException(LONG code, const CString &text, WORD error)
      : m_code(code), m_error(error), m_status(0), m_text(text) {}

  LONG m_code;     // the converter's failure code
  WORD m_error;    // the data-server error, or 0
  WORD m_status;   // the refused cube status word, or 0
  CString m_text;  // connection string, path or message
};

// Codes of CMDCException.
enum : LONG {
  MDC_NO_STATUS = 0,
  MDC_NOT_FOUND = 2,
  MDC_OPEN_FAILED = 4,
  MDC_LOGON_NEEDED = 7,
  MDC_EMPTY_CUBE = 10,
  MDC_BAD_STATUS = 11
};

[[noreturn]] void ThrowMDCException(LONG code, const CString &text, WORD error);
// Throws code 11 with the given cube status word.
[[noreturn]] void ThrowMDCExceptionText(WORD status, const CString &text);
