// The Express server's statements from arbitrary text, with the sample cube
// attached: the tokenizer, the parser and every command must answer with an
// outcome, never crash or overrun.
#include <cstddef>
#include <cstdint>
#include <string>

#include "SnapiSession.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static snapi::Session session("");
  session.Execute("database attach sales first ro");
  snapi::Response r = session.Execute(std::string(reinterpret_cast<const char *>(data), size));
  // A failure says why on a line of its own; what ran before it may have
  // printed first (SHOW).
  const bool saysWhy = r.log.rfind("ERROR: ", 0) == 0 || r.log.find("\nERROR: ") != std::string::npos;
  if (r.outcome != 0 && !saysWhy) __builtin_trap();
  session.Execute("allstat; oknullstatus = no");
  return 0;
}
