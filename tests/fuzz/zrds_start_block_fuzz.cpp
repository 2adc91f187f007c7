// libFuzzer target for the data server's start-up block check. The block is
// handed over without a size, so the caller's side of the bargain is that
// the buffer holds its 4-byte length field and, when that field names the
// 9-byte block, those 9 bytes; every other claim (longer, shorter) must be
// refused without a byte behind the field being read. The input sits in a
// buffer of exactly its size, so a read past it is an overrun. An accepted
// block must be the 9-byte form: header, block type 6, version from 1 as a
// byte item, end. It must never crash, overrun or hang.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "OpenRequest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 4) return 0;
  const uint32_t claimed = uint32_t(data[0]) << 24 | uint32_t(data[1]) << 16 | uint32_t(data[2]) << 8 | data[3];
  if (claimed == 9 && size < 9) return 0;
  auto block = std::make_unique<BYTE[]>(size);
  for (size_t i = 0; i < size; ++i) block[i] = data[i];
  bool accepted = zrds::IsValidStartBlock(block.get());
  bool wellFormed = claimed == 9 && data[4] == 200 && data[5] == 6 && data[6] == 210 && data[7] >= 1 && data[8] == 201;
  if (accepted != wellFormed) std::abort();
  return 0;
}
