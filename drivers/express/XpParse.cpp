/*
 * Small text helpers: ordering of dotted versions, splitting of semicolon lists, tab-separated
 * output into a caller's buffer, and quoting of words. Only the tab list keeps state between
 * calls; the rest work from their arguments alone.
 */
#include "XpParse.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace xp {
namespace {

constexpr int kMaxVersionParts = 10;

int VersionParts(const char *text, DWORD parts[kMaxVersionParts]) {
  int n = 0;
  const char *p = text;
  while (*p != '\0' && n < kMaxVersionParts) {
    parts[n++] = static_cast<DWORD>(std::strtoul(p, nullptr, 10));
    p = std::strchr(p, '.');
    if (p == nullptr) break;
    ++p;
  }
  return n;
}

}  // namespace

// Compares part by part as numbers, so "9.2" sorts before "10.1". When the shared parts match, the
// longer one is greater: "1.2" is below "1.2.0".
int XpCompareVersions(const char *a, const char *b) {
  DWORD pa[kMaxVersionParts], pb[kMaxVersionParts];
  int na = VersionParts(a, pa);
  int nb = VersionParts(b, pb);
  for (int i = 0; i < na && i < nb; ++i)
    if (pa[i] != pb[i]) return pa[i] < pb[i] ? -1 : 1;
  return na == nb ? 0 : (na < nb ? -1 : 1);
}

// Empty entries are dropped: ";a;;b" gives "a" and "b".
std::vector<std::string> XpSplitFolders(const std::string &list) {
  std::vector<std::string> folders;
  for (size_t start = 0; start <= list.size();) {
    size_t end = list.find(';', start);
    if (end == std::string::npos) end = list.size();
    if (end > start) folders.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return folders;
}

XpTabList::XpTabList(char *buffer, WORD length) : buffer_(buffer), length_(length) {
  if (length_ > 0) buffer_[0] = '\0';
}

bool XpTabList::Add(const char *entry) {
  if (full_) return false;
  size_t sep = count_ > 0 ? 1 : 0;
  size_t size = std::strlen(entry);
  // The 1 is for the terminator, which used_ leaves out: with length 6, "ab" then "cd" fit exactly
  // (2+1+2+1). After one refusal, shorter entries are refused too, so the list has no gaps.
  if (used_ + sep + size + 1 > length_) {
    full_ = true;
    return false;
  }
  if (sep) buffer_[used_++] = '\t';
  std::memcpy(buffer_ + used_, entry, size + 1);
  used_ += size;
  ++count_;
  return true;
}

bool XpHasControl(const char *text) {
  // Without the cast, bytes from 0x80 up would be negative where char is signed and count as
  // controls.
  for (const char *p = text; *p != '\0'; ++p)
    if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F) return true;
  return false;
}

std::string XpQuoted(const char *text) {
  std::string out = "'";
  for (const char *p = text; *p != '\0'; ++p) {
    // Doubles embedded quotes: it's becomes 'it''s'.
    if (*p == '\'') out += '\'';
    out += *p;
  }
  return out + "'";
}

std::string XpWordOrQuoted(const char *text) {
  // An empty text would otherwise vanish as a word; it becomes ''.
  if (*text == '\0') return XpQuoted(text);
  for (const char *p = text; *p != '\0'; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    const bool plain = (c < 0x80 && std::isalnum(c)) || c == '_' || c == '.' || c == '/' || c == '-';
    if (!plain) return XpQuoted(text);
  }
  return text;
}

}  // namespace xp
