// The directive parser under libFuzzer: each input is a directives text,
// parsed line by line as a file would be, then matched against a few names.
#include <cstddef>
#include <cstdint>
#include <string>

#include "XpDirectives.h"
#include "XpError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  xp::XpDriver driver{};
  xp::XpDirectiveLists lists{};
  std::string text(reinterpret_cast<const char *>(data), size);
  WORD number = 0;
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    if (line.find('\0') == std::string::npos) xp::zrdsxpParseDirective(&driver, &lists, ++number, line.c_str());
    start = end + 1;
  }
  for (const char *name : {"SALES", "TEMP_1", "X_ ", ""}) {
    BOOL excluded = FALSE;
    xp::zrdsxpMatchObjName(&driver, &lists, name, &excluded);
  }
  xp::zrdsxpFreeDirectives(&lists);
  xp::zrdsxpClearXpError(&driver);
  return 0;
}
