// libFuzzer target for the bitmap-block reader of text-frame pictures: any
// bytes are a block, held in a buffer of exactly their size. The reader
// must never look past them, and the part it keeps for writing back must
// lie inside them. It must never crash, leak, overrun or hang.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "DibBlock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // An exact copy, so reading one byte too far is caught.
  std::vector<uint8_t> block(data, data + size);
  for (bool topDown : {true, false}) {
    DibLayout layout;
    const DibCheck check = ReadDibLayout(block.data(), block.size(), layout, topDown);
    if (check != DibCheck::kOk) continue;
    if (layout.nUsedSize > size || layout.nUsedSize < layout.nHeaderSize) std::abort();
    if (layout.nHeight < 0 && !topDown) std::abort();
  }
  return 0;
}
