// libFuzzer target for the parameter-block reader. The first byte is the
// block type the header is read for, the rest is the block. It is attached
// with its byte bound, every item is read as a string (enciphered strings
// deciphered), unsigned or byte; then the block goes to the option-block
// reader with its length field held to the bytes there are, as that reader
// takes a block whose length is known to be right. It must never crash,
// leak, overrun or hang.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ParamBlock.h"

namespace {

void ReadItems(CParamBlock &block, DWORD length) {
  // Every turn consumes at least one byte or ends the block.
  for (DWORD turn = 0; turn <= length; ++turn) {
    CString text;
    if (block.ReadString(text) == PB_OK)
      continue;
    DWORD value = 0;
    if (block.ReadUnsigned(value) == PB_OK)
      continue;
    if (block.ReadByte() == PB_END)
      break;
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1 || size > CParamBlock::kMaxAttachLength)
    return 0;
  const BYTE type = data[0];
  std::vector<BYTE> bytes(data + 1, data + size);
  const DWORD available = static_cast<DWORD>(bytes.size());

  CParamBlock block;
  if (block.Attach(bytes.data(), available)) {
    block.ReadHeader(type, 1);
    ReadItems(block, available);
    block.ReadHeader(type, 1); // a second pass from the header on
    ReadItems(block, available);
  }

  // The option-block reader trusts the length field: hold it to the bytes.
  if (available < 4)
    return 0;
  DWORD claimed = DWORD{bytes[0]} << 24 | DWORD{bytes[1]} << 16 | DWORD{bytes[2]} << 8 | bytes[3];
  if (claimed > available)
    for (int i = 0; i < 4; ++i)
      bytes[i] = static_cast<BYTE>(available >> (24 - 8 * i));
  COpenOptions options;
  ReadOptionBlock(bytes.data(), options);
  return 0;
}
