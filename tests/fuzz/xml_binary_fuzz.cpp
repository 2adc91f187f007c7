// libFuzzer target for the binary attribute decoder of the XML library: any
// bytes up to the first NUL are taken as an attribute value and decoded;
// the same value behind a leading "1" is decoded too, so that the line
// decoder is reached from any text. Decoded bytes are encoded again and
// must decode to themselves. It must never crash, leak, overrun or hang.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "XMLDocument.h"

namespace {

void Decode(const char *value) {
  CXMLElement element;
  if (!element.SetAttribute("b", value))
    return;
  CXMLString bytes;
  element.FindAttribute("b")->GetBinaryValue(bytes);

  // Round trip: what came out goes in and out again unchanged.
  if (!element.SetBinaryAttribute("r", bytes.GetLength(), bytes.GetString()))
    std::abort();
  CXMLString again;
  element.FindAttribute("r")->GetBinaryValue(again);
  if (again.GetLength() != bytes.GetLength() ||
      std::memcmp(again.GetString(), bytes.GetString(), static_cast<size_t>(bytes.GetLength())) != 0)
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  CXMLString value;
  value.Append(reinterpret_cast<const char *>(data),
               static_cast<int>(strnlen(reinterpret_cast<const char *>(data), size)));
  Decode(value.GetString());
  CXMLString marked("1");
  marked += value;
  Decode(marked.GetString());
  return 0;
}
