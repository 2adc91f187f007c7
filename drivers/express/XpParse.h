// Text handling of the driver that touches no driver state: dotted SNAPI
// versions, ";"-separated folder lists, and TAB-separated lists written
// into a caller's buffer.
#pragma once

#include <string>
#include <vector>

#include "wintypes.h"

namespace xp {

// Compares two dotted version texts (at most 10 decimal parts each, the
// first difference decides, more parts is higher): <0, 0, >0.
int XpCompareVersions(const char *a, const char *b);

// The folders of a ";"-separated list, in order, empty ones left out.
std::vector<std::string> XpSplitFolders(const std::string &list);

// A TAB-separated list in a caller buffer of `length` bytes that it never
// exceeds, the NUL included; the first entry that does not fit closes the
// list. A length of 0 leaves the buffer untouched: not even read.
class XpTabList {
 public:
  XpTabList(char *buffer, WORD length);
  bool Add(const char *entry);
  bool Full() const { return full_; }

 private:
  char *buffer_;
  WORD length_;
  size_t used_ = 0;
  int count_ = 0;
  bool full_ = false;
};

// True when the text holds a control character (below blank).
bool XpHasControl(const char *text);
// An Express text literal: between single quotes, inner quotes doubled.
std::string XpQuoted(const char *text);
// A plain word (letters, digits, "_", ".", "/", "-") as it stands, any other
// text as a quoted literal, so that it stays one token of a command.
std::string XpWordOrQuoted(const char *text);

}  // namespace xp
