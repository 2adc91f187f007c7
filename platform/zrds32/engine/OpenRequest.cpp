/*
 * Reads the request that opens a cube, and builds or checks the small tagged blocks that go with
 * it. The reading side is a strict walk over a stream: ReadOpenRequest takes the connection first,
 * then hands each further mark to ReadMarkValues, which stores the first logon and skips the other
 * values. All helpers advance the same stream, so each must consume exactly the strings of its
 * mark. The writing side appends items to a byte vector, each number in its shortest form, and
 * fills in the total length last.
 */
#include "OpenRequest.h"

#include <algorithm>

#include "zrds32.h"

namespace zrds {
namespace {

enum : uint16_t {
  kMarkConnection = 10, kMarkTicket = 23, kMarkNamedLogon = 22, kMarkNamedLogonEnd = 75,
  kMarkDatabaseLogon = 21, kMarkServerUser = 30, kMarkLogon = 31, kMarkRole = 32, kMarkName = 34,
};

enum : BYTE {
  kBlockStart = 200, kBlockEnd = 201, kItemString = 204, kItemLongString = 205,
  kItemU8 = 210, kItemU16 = 212, kItemU32 = 213,
  kTagName = 1, kTagValue = 2, kTagNext = 3,
};

constexpr uint16_t kRequestKind = 7;
constexpr BYTE kOptionBlockType = 2, kStartBlockType = 6;
// The start-up block of this client: header, version and end, no settings.
constexpr uint32_t kStartBlockLength = 9;

// Takes the next item whatever it is, so on false the stream has already moved on and the request
// can only be refused.
bool NextText(KSTSTREAM s, KST_ITEM &item) {
  return kstNextItem(s, &item) == KST_OK && (item.kind == KST_ITEM_STRING || item.kind == KST_ITEM_SAFE_STRING);
}

bool ReadText(KSTSTREAM s, std::string &out) {
  KST_ITEM item;
  if (!NextText(s, item)) return false;
  out.assign(item.data, item.length);
  return true;
}

// Reads past values without copying them: they may be secrets.
bool Skip(KSTSTREAM s, int strings) {
  KST_ITEM item;
  for (int i = 0; i < strings; ++i)
    if (!NextText(s, item)) return false;
  return true;
}

// The first logon mark gives the user; a later one is read past.
bool ReadLogon(KSTSTREAM s, OpenRequest &out) {
  if (out.hasUser) return Skip(s, 2);
  out.hasUser = true;
  // The order of the two reads is the order in the stream: the user, then the password.
  return ReadText(s, out.user) && ReadText(s, out.password);
}

// One mark with its values; false on anything out of place.
bool ReadMarkValues(KSTSTREAM s, uint16_t mark, OpenRequest &out) {
  switch (mark) {
    case kMarkTicket: case kMarkServerUser: case kMarkRole: case kMarkName:
      return Skip(s, 1);
    case kMarkNamedLogon: {
      uint16_t end;
      // The closing mark must come directly after the one string; && stops at the first failure.
      return Skip(s, 1) && kstReadMark(s, &end) == KST_OK && end == kMarkNamedLogonEnd;
    }
    case kMarkDatabaseLogon: case kMarkLogon:
      return ReadLogon(s, out);
    default:
      return false;
  }
}

// Writes the shortest form that fits, high byte first: 200 becomes 210, 200 and 300 becomes 212,
// 1, 44.
void PutUnsigned(std::vector<BYTE> &b, DWORD v) {
  if (v > 0xFFFF) {
    b.push_back(kItemU32);
    for (int i = 3; i >= 0; --i) b.push_back(static_cast<BYTE>(v >> (8 * i)));
  } else if (v > 0xFF) {
    b.push_back(kItemU16);
    b.push_back(static_cast<BYTE>(v >> 8));
    b.push_back(static_cast<BYTE>(v));
  } else {
    b.push_back(kItemU8);
    b.push_back(static_cast<BYTE>(v));
  }
}

// Text beyond 65535 bytes is cut, the most a two-byte length can state. The low length byte is
// written for both forms: 255 bytes start with 204, 255 and 300 bytes with 205, 1, 44.
void PutString(std::vector<BYTE> &b, const std::string &text) {
  size_t n = std::min<size_t>(text.size(), 0xFFFF);
  if (n < 256) {
    b.push_back(kItemString);
  } else {
    b.push_back(kItemLongString);
    b.push_back(static_cast<BYTE>(n >> 8));
  }
  b.push_back(static_cast<BYTE>(n));
  b.insert(b.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
}

// The separator goes before every setting but the first, so none is left hanging before the
// block's end.
void PutSettingName(std::vector<BYTE> &b, const char *name, bool first = false) {
  if (!first) b.push_back(kTagNext);
  b.push_back(kTagName);
  PutString(b, name);
  b.push_back(kTagValue);
}

uint32_t ReadBigEndian32(const BYTE *p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

}  // namespace

OpenRequest::~OpenRequest() {
  // Writing through a volatile pointer keeps the compiler from dropping stores to memory that is
  // about to be freed.
  volatile char *p = password.data();
  for (size_t i = 0; i < password.size(); ++i) p[i] = '\0';
}

WORD ReadOpenRequest(KSTSTREAM s, OpenRequest &out) {
  uint16_t kind = 0, version = 0, mark = 0;
  // Asking for the kind is followed by a rewind, so that the reads below start at the first item.
  if (!s || kstGetKind(s, &kind, &version) != KST_OK || kind != kRequestKind || kstRewind(s) != KST_OK)
    return ZRDS_E_BAD_REQUEST;
  if (kstReadMark(s, &mark) != KST_OK || mark != kMarkConnection || !ReadText(s, out.connection))
    return ZRDS_E_BAD_REQUEST;
  for (;;) {
    KST_ITEM item;
    int16_t rc = kstNextItem(s, &item);
    // The stream may end only here, between marks; an end inside a mark's values makes
    // ReadMarkValues fail. A request without a logon is accepted and leaves hasUser false.
    if (rc == KST_E_END) return 0;
    if (rc != KST_OK || item.kind != KST_ITEM_MARK || !ReadMarkValues(s, item.mark, out))
      return ZRDS_E_BAD_REQUEST;
  }
}

std::vector<BYTE> BuildOptionBlock(const CubeOptions &options) {
  // The four leading zeros hold the place of the length, which is known only once the block is
  // complete.
  std::vector<BYTE> b = {0, 0, 0, 0, kBlockStart, kOptionBlockType};
  PutUnsigned(b, 1);
  PutSettingName(b, "SaveasMDC", true);
  PutUnsigned(b, options.saveAsAllowed ? 1 : 0);
  PutSettingName(b, "DrillThruAllowed");
  PutUnsigned(b, options.drillThroughAllowed ? 1 : 0);
  PutSettingName(b, "DrillThruMachineName");
  PutString(b, options.drillThroughMachine);
  PutSettingName(b, "AuthenticatorConfigName");
  PutString(b, options.authenticatorConfig);
  b.push_back(kBlockEnd);
  // The length counts its own four bytes and is stored high byte first, so 300 would be 0, 0, 1,
  // 44.
  DWORD n = static_cast<DWORD>(b.size());
  for (int i = 0; i < 4; ++i) b[i] = static_cast<BYTE>(n >> (24 - 8 * i));
  return b;
}

bool IsValidStartBlock(const BYTE *block) {
  if (ReadBigEndian32(block) != kStartBlockLength) return false;
  // The version must be in the one-byte form, which allows 1 to 255.
  return block[4] == kBlockStart && block[5] == kStartBlockType && block[6] == kItemU8 && block[7] >= 1 &&
         block[8] == kBlockEnd;
}

}  // namespace zrds
