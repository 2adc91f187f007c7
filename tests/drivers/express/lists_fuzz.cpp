// libFuzzer target: the SNAPI version order and the folder and TAB lists.
// The input holds a 16-bit buffer length, then texts separated by NULs:
// versions are compared pairwise (the order must be a total order), the
// first text is also split as a folder list whose folders fill a TAB list
// in a buffer of exactly that length.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "XpParse.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

int Sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) return 0;
  const WORD length = static_cast<WORD>(data[0] | (data[1] << 8)) % 512;
  std::vector<std::string> texts(1);
  for (size_t i = 2; i < size; ++i) {
    if (data[i] == 0) texts.emplace_back();
    else texts.back().push_back(static_cast<char>(data[i]));
  }

  // Triples of the first few texts: enough for the order's laws, and
  // cheap enough to leave time for the lists.
  const size_t n = std::min<size_t>(texts.size(), 8);
  for (size_t i = 0; i < n; ++i) {
    const char *a = texts[i].c_str();
    Check(xp::XpCompareVersions(a, a) == 0);
    for (size_t j = 0; j < n; ++j) {
      const char *b = texts[j].c_str();
      int ab = Sign(xp::XpCompareVersions(a, b));
      Check(ab == -Sign(xp::XpCompareVersions(b, a)));
      for (size_t k = 0; k < n; ++k)
        if (ab <= 0 && Sign(xp::XpCompareVersions(b, texts[k].c_str())) <= 0)
          Check(xp::XpCompareVersions(a, texts[k].c_str()) <= 0);
    }
  }

  std::vector<std::string> folders = xp::XpSplitFolders(texts[0]);
  std::string joined;
  for (const std::string &f : folders) {
    Check(!f.empty() && f.find(';') == std::string::npos);
    joined += f;
  }
  std::string kept;
  for (char c : texts[0])
    if (c != ';') kept.push_back(c);
  Check(joined == kept);

  // Exactly the bytes the length allows: one more read or write shows.
  std::unique_ptr<char[]> buffer(new char[length]);
  std::memset(buffer.get(), 'x', length);
  xp::XpTabList list(buffer.get(), length);
  std::string expected;
  for (const std::string &f : folders) {
    std::string next = expected.empty() ? f : expected + "\t" + f;
    if (next.size() + 1 > length) {
      Check(!list.Add(f.c_str()) && list.Full());
      break;
    }
    Check(list.Add(f.c_str()));
    expected = next;
  }
  if (length > 0) Check(std::strcmp(buffer.get(), expected.c_str()) == 0);
  else Check(!list.Add("a"));
  return 0;
}
