/*
 * Works out where the header, colour table and bits of a bitmap block end, using unaligned
 * little-endian reads and 64-bit sums. Each check comes before the reads that rely on it, and
 * nUsedSize is set only when the answer is kOk; after a failure the fields read so far remain in
 * the result.
 */
#include "DibBlock.h"

#include <algorithm>

namespace {

constexpr uint32_t kCoreHeader = 12;
constexpr uint32_t kInfoHeader = 40;
constexpr uint32_t kUncompressed = 0;
constexpr uint32_t kBitFields = 3;

uint32_t U32(const uint8_t *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t U16(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }

}  // namespace

DibCheck ReadDibLayout(const uint8_t *pBlock, size_t nLength, DibLayout &out, bool bAllowTopDown) {
  out = DibLayout{};
  if (!pBlock || nLength < 4) return DibCheck::kTooShort;
  const uint32_t headerSize = U32(pBlock);
  if (headerSize != kCoreHeader && headerSize < kInfoHeader) return DibCheck::kUnknownHeader;
  // From here the fixed offsets are within the block: a core header is read up to byte 11, a
  // larger one up to byte 35.
  if (nLength < headerSize) return DibCheck::kTooShort;
  out.nHeaderSize = headerSize;
  uint64_t colors = 0;
  uint32_t entrySize = 4;
  if (headerSize == kCoreHeader) {
    out.bCore = true;
    out.nWidth = U16(pBlock + 4);
    out.nHeight = U16(pBlock + 6);
    out.nBitCount = U16(pBlock + 10);
    // A core header has no image-size field and three bytes per colour.
    entrySize = 3;
    if (out.nBitCount <= 8) colors = uint64_t(1) << out.nBitCount;
  } else {
    out.nWidth = int32_t(U32(pBlock + 4));
    out.nHeight = int32_t(U32(pBlock + 8));
    out.nBitCount = U16(pBlock + 14);
    out.nCompression = U32(pBlock + 16);
    out.nImageSize = U32(pBlock + 20);
    colors = U32(pBlock + 32);
    // A count of zero means the full table: 8 bits give 256 colours, or 1024 bytes at four bytes
    // each.
    if (colors == 0 && out.nBitCount <= 8) colors = uint64_t(1) << out.nBitCount;
  }
  if (out.nWidth < 0) return DibCheck::kNegativeWidth;
  if (out.nHeight < 0 && !bAllowTopDown) return DibCheck::kNegativeHeight;
  out.nColorTableSize = colors * entrySize;
  // The three masks that follow a 40-byte header of a bit-field bitmap.
  if (headerSize == kInfoHeader && out.nCompression == kBitFields) out.nColorTableSize += 12;
  const uint64_t head = uint64_t(headerSize) + out.nColorTableSize;
  if (nLength < head) return DibCheck::kTooShort;
  if (out.nImageSize == 0 && (out.bCore || out.nCompression == kUncompressed || out.nCompression == kBitFields)) {
    // Rows are padded to four bytes: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 is 8, so
    // 32 bytes.
    const uint64_t rowBytes = (uint64_t(uint32_t(out.nWidth)) * out.nBitCount + 31) / 32 * 4;
    const int64_t height = out.nHeight;
    // Widened to 64 bits first, so that even the lowest 32-bit height can be negated.
    const uint64_t rows = uint64_t(height < 0 ? -height : height);
    // A product too large for 64 bits becomes the maximum instead of wrapping to a small size.
    out.nImageSize = rows && rowBytes > UINT64_MAX / rows ? UINT64_MAX : rowBytes * rows;
  }
  // A short or lying block gives no more than it holds.
  const uint64_t whole = out.nImageSize > UINT64_MAX - head ? UINT64_MAX : head + out.nImageSize;
  out.nUsedSize = size_t(std::min<uint64_t>(whole, nLength));
  return DibCheck::kOk;
}
