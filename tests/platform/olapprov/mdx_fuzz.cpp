// libFuzzer target: statements given to the provider's MDX parser. A
// statement parses or is refused with an offset inside it; a parsed one
// holds only names, axes and properties taken from its own text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Mdx.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

void CheckNames(const olapprov::MdxSet &set, size_t size) {
  for (const auto &n : set.members) {
    Check(!n.parts.empty() && n.offset < size);
  }
  Check(set.kind == olapprov::MdxSet::kList || set.operands.size() == 2);
  for (const auto &s : set.operands) CheckNames(s, size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);
  try {
    olapprov::MdxStatement st = olapprov::ParseMdx(text);
    Check(!st.cube.parts.empty());
    for (const auto &a : st.axes) {
      Check(a.number >= 0 && a.number <= 9999 && a.offset < size);
      CheckNames(a.set, size);
    }
    for (const auto &n : st.slicer) Check(!n.parts.empty());
  } catch (const olapprov::MdxSyntaxError &e) {
    Check(e.Offset() <= size);
  }
  return 0;
}
