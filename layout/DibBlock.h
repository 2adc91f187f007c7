// The layout of a device-independent bitmap block as a report stores it:
// a BITMAPINFOHEADER (first word 40, or a larger header of the same
// layout) or a BITMAPCOREHEADER (first word 12), then the colour table and
// the bits. Read field by field, little-endian; every size is checked
// against the bytes there are.
#pragma once

#include <cstddef>
#include <cstdint>

struct DibLayout {
  uint32_t nHeaderSize = 0;
  bool bCore = false;
  int32_t nWidth = 0;
  int32_t nHeight = 0;  // negative: rows stored top-down
  uint16_t nBitCount = 0;
  uint32_t nCompression = 0;
  uint64_t nColorTableSize = 0;
  uint64_t nImageSize = 0;  // as the header gives it, or computed
  // The bytes of the block that hold the bitmap: header, colour table and
  // bits, never more than there are.
  size_t nUsedSize = 0;
};

enum class DibCheck {
  kOk,
  kTooShort,        // shorter than its header and colour table
  kUnknownHeader,   // a header size that names no known header
  kNegativeWidth,
  kNegativeHeight,  // only with bAllowTopDown false
};

// Reads the block's layout.
DibCheck ReadDibLayout(const uint8_t *pBlock, size_t nLength, DibLayout &out, bool bAllowTopDown = true);
