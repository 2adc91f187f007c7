// libFuzzer target: a secret planted in one of the shapes a log line can
// carry it (keyword values plain, quoted, braced, nested; command clauses),
// between fuzzed text, must never come out of the redactor. The secret is
// fenced by a byte the fuzzed text is stripped of, so any part of it that
// survives shows.
#include <cstddef>
#include <cstdint>
#include <string>

#include "zrds/ZrdsSecrets.h"

namespace {

const std::string kSecret = "\x01Hunter2\x01";

std::string Planted(unsigned shape) {
  const std::string &s = kSecret;
  switch (shape % 13) {
    case 0: return "PWD=" + s;
    case 1: return "Password=\"" + s + "\"";
    case 2: return "PWD={a;" + s + "}";
    case 3: return "pwd='x'';" + s + "'";
    case 4: return "Password = {b}};" + s + "}";
    case 5: return "PROVIDER_STRING=UID=u;PWD=" + s;
    case 6: return "CREATE USER u PASSWORD '" + s + "'";
    case 7: return "ALTER LOGIN u WITH PASSWORD = 'a''" + s + "'";
    case 8: return "CREATE USER u IDENTIFIED BY " + s;
    case 9: return "database attach sales first ro " + s;
    case 10: return "Passwd " + s;
    case 11: return "PROVIDER_STRING=\"Data Source=x;Password='a;" + s + "'\"";
    default: return "Extended Properties=\"DB User Password={x;;" + s + "}\"";
  }
}

std::string Stripped(const uint8_t *data, size_t size) {
  std::string out;
  for (size_t i = 0; i < size; ++i)
    if (data[i] != 0x01) out.push_back(static_cast<char>(data[i]));
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  unsigned shape = data[0];
  ++data;
  --size;
  // The rest splits at its first NUL into the text before and after.
  size_t split = 0;
  while (split < size && data[split] != 0) ++split;
  std::string before = Stripped(data, split);
  std::string after = split < size ? Stripped(data + split + 1, size - split - 1) : std::string();
  std::string text = before + ";" + Planted(shape) + ";" + after;
  std::string out = zrdsRedactSecrets(text);
  if (out.find('\x01') != std::string::npos) __builtin_trap();
  return 0;
}
