// Parameter blocks as the server receives them from a client: a caller's
// pointer with nothing but the block's own length word to bound it. The
// reader checks the frame before it reads an item and every item against
// the frame, so no count or length inside the block is trusted.
#pragma once

#include <string>
#include <vector>

#include "wintypes.h"

namespace zrds {

class BlockReader {
 public:
  // The largest block a client may pass; the length word is refused above.
  static constexpr DWORD kMaxLength = 1u << 20;

  // Checks the frame: length word within 8 .. kMaxLength, start byte, the
  // block type, a version item of at least minVersion, the end byte last.
  // Throws CallError ZRDS_E_BAD_BLOCK otherwise.
  BlockReader(const BYTE *block, BYTE type, DWORD minVersion);

  DWORD Length() const { return length_; }
  const BYTE *Bytes() const { return block_; }
  DWORD Version() const { return version_; }
  // The offset of the next item.
  DWORD Position() const { return pos_; }

  // True once every item before the end byte was read.
  bool AtEnd() const { return pos_ == length_ - 1; }
  // Each reads one item of its kind or throws ZRDS_E_BAD_BLOCK.
  BYTE Tag();
  DWORD Unsigned();
  bool Bool();
  std::string String();  // a plain (not enciphered) string

 private:
  [[noreturn]] void Bad(const char *what) const;
  // Throws unless n more bytes lie before the end byte.
  void Need(DWORD n) const;
  DWORD BigEndian(int bytes);

  const BYTE *block_;
  DWORD length_ = 0;
  DWORD pos_ = 0;
  DWORD version_ = 0;
};

}  // namespace zrds
