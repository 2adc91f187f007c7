// libFuzzer target: random patterns against random names. The input is
// split at its first NUL into a pattern and a name.
#include <cstddef>
#include <cstdint>
#include <string>

#include "XpRegex.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string input(reinterpret_cast<const char *>(data), size);
  size_t split = input.find('\0');
  std::string pattern = input.substr(0, split);
  std::string name = split == std::string::npos ? std::string("SALES_1998") : input.substr(split + 1);
  name = name.c_str();  // a name ends at its first NUL
  int error = -1;
  xp::XpRegProgram *prog = xp::XpRegComp(pattern.c_str(), &error);
  if (prog == nullptr) {
    if (error < 1 || error > 18) __builtin_trap();  // every failure has a number
    return 0;
  }
  int matchError = -1;
  int matched = xp::XpRegExec(prog, name.c_str(), &matchError);
  if (matched != 0 && matched != 1) __builtin_trap();
  if (matched == 1 && (prog->startp[0] == nullptr || prog->endp[0] < prog->startp[0])) __builtin_trap();
  xp::XpRegFree(prog);
  return 0;
}
