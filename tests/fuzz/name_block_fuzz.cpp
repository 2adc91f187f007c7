// libFuzzer target for the data server's parameter-block reader. The first
// byte picks the block type the frame is checked for, the rest is the block;
// a length word within the cap is held to the bytes there are, as a client's
// buffer holds the block it claims, while a word above the cap stays as it
// is. Every item kind is tried in turn until the block ends or refuses. It
// must never crash, leak, overrun or hang.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Client.h"
#include "ServerBlock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 5 || size > zrds::BlockReader::kMaxLength) return 0;
  const BYTE type = data[0];
  std::vector<BYTE> bytes(data + 1, data + size);
  DWORD available = static_cast<DWORD>(bytes.size());
  DWORD claimed = DWORD{bytes[0]} << 24 | DWORD{bytes[1]} << 16 | DWORD{bytes[2]} << 8 | bytes[3];
  if (claimed > available && claimed <= zrds::BlockReader::kMaxLength)
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<BYTE>(available >> (24 - 8 * i));
  try {
    zrds::BlockReader r(bytes.data(), type, 1);
    while (!r.AtEnd()) {
      try {
        r.Tag();
        continue;
      } catch (const zrds::CallError &) {
      }
      try {
        r.Unsigned();
        continue;
      } catch (const zrds::CallError &) {
      }
      r.String();  // a refusal here ends the walk
    }
  } catch (const zrds::CallError &e) {
    if (e.code != ZRDS_E_BAD_BLOCK) __builtin_trap();
  }
  return 0;
}
