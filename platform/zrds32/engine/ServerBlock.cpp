/*
 * Reads a client's parameter block item by item, with each access bounded by the block's length
 * word. The constructor settles the frame first: length, end byte, start byte, type and version.
 * After that the caller draws items in the order it expects, and each successful read moves one
 * shared offset forward. An item of the wrong kind, or one that would reach the end byte, throws
 * CallError with that offset.
 */
#include "ServerBlock.h"

#include "Client.h"

namespace zrds {
namespace {

enum : BYTE {
  kStart = 200, kEnd = 201, kBool = 202, kString = 204, kLongString = 205,
  kUnsigned1 = 210, kUnsigned2 = 212, kUnsigned4 = 213,
};
// Length word, start byte, type, the smallest version item, end byte.
constexpr DWORD kSmallestBlock = 4 + 1 + 1 + 2 + 1;

int UnsignedSize(BYTE item) {
  switch (item) {
    case kUnsigned1: return 1;
    case kUnsigned2: return 2;
    case kUnsigned4: return 4;
    default: return 0;
  }
}

}  // namespace

BlockReader::BlockReader(const BYTE *block, BYTE type, DWORD minVersion) : block_(block) {
  if (!block) throw CallError{ZRDS_E_BAD_BLOCK, "no block"};
  length_ = 4;  // only the length word may be read until it is checked
  DWORD length = BigEndian(4);
  if (length < kSmallestBlock || length > kMaxLength) Bad("length word out of range");
  length_ = length;
  if (block_[length_ - 1] != kEnd) Bad("no end byte");
  Need(2);
  if (block_[pos_++] != kStart) Bad("no start byte");
  if (block_[pos_++] != type) Bad("wrong block type");
  version_ = Unsigned();
  if (version_ < minVersion) Bad("version too old");
}

void BlockReader::Bad(const char *what) const {
  throw CallError{ZRDS_E_BAD_BLOCK, std::string(what) + " at byte " + std::to_string(pos_)};
}

// While length_ is still 4, the limit covers just the length word. Afterwards it stops before the
// end byte: a 9-byte block gives limit 8, so at offset 6 two more bytes may be read.
void BlockReader::Need(DWORD n) const {
  // pos_ never passes the end byte, so the subtraction cannot wrap.
  DWORD limit = length_ == 4 ? 4 : length_ - 1;
  if (n > limit - pos_) Bad("item runs past the block");
}

DWORD BlockReader::BigEndian(int bytes) {
  Need(static_cast<DWORD>(bytes));
  DWORD value = 0;
  for (int i = 0; i < bytes; ++i) value = (value << 8) | block_[pos_++];
  return value;
}

BYTE BlockReader::Tag() {
  Need(1);
  // Item bytes start at 200, so a tag is any lower value and neither can be taken for the other.
  if (block_[pos_] >= kStart) Bad("tag expected");
  return block_[pos_++];
}

DWORD BlockReader::Unsigned() {
  Need(1);
  int size = UnsignedSize(block_[pos_]);
  if (!size) Bad("unsigned item expected");
  Need(1 + static_cast<DWORD>(size));
  ++pos_;
  return BigEndian(size);
}

bool BlockReader::Bool() {
  Need(2);
  if (block_[pos_] != kBool) Bad("boolean item expected");
  if (block_[pos_ + 1] > 1) Bad("boolean other than 0 or 1");
  pos_ += 2;
  return block_[pos_ - 1] == 1;
}

std::string BlockReader::String() {
  Need(1);
  BYTE item = block_[pos_];
  if (item != kString && item != kLongString) Bad("string item expected");
  int lengthBytes = item == kString ? 1 : 2;
  Need(1 + static_cast<DWORD>(lengthBytes));
  DWORD start = pos_;
  ++pos_;
  DWORD n = BigEndian(lengthBytes);
  if (n > length_ - 1 - pos_) {
    // Back to the item's first byte, so the error names where the string began.
    pos_ = start;
    Bad("string runs past the block");
  }
  std::string text(reinterpret_cast<const char *>(block_ + pos_), n);
  pos_ += n;
  return text;
}

}  // namespace zrds
