#include "ZrdsSecrets.h"

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

namespace {

using Range = std::pair<size_t, size_t>;  // [first, last) of the text
constexpr std::string_view kMask = "****";
constexpr size_t npos = std::string_view::npos;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char &c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool NamesASecret(std::string_view key) {
  std::string lower = Lower(key);
  return lower.find("pass") != npos || lower.find("pwd") != npos;
}

bool OpensLiteral(char c) { return c == '"' || c == '\'' || c == '{'; }

// Just past the literal that opens at `open`: its closing mark, a doubled
// one standing for the mark itself; npos when it never closes.
size_t LiteralEnd(std::string_view text, size_t open) {
  const char close = text[open] == '{' ? '}' : text[open];
  for (size_t i = open + 1; i < text.size(); ++i) {
    if (text[i] != close) continue;
    if (i + 1 < text.size() && text[i + 1] == close) {
      ++i;
      continue;
    }
    return i + 1;
  }
  return npos;
}

size_t SkipSpaces(std::string_view text, size_t at) {
  while (at < text.size() && IsSpace(text[at])) ++at;
  return at;
}

// End of a keyword's value that starts at `at`: through a leading literal,
// then on to the end of the field.
size_t ValueEnd(std::string_view text, size_t at) {
  size_t i = SkipSpaces(text, at);
  if (i < text.size() && OpensLiteral(text[i])) {
    i = LiteralEnd(text, i);
    if (i == npos) return text.size();
  }
  size_t semi = text.find(';', i);
  return semi == npos ? text.size() : semi;
}

// Values of keywords that name a secret. A key runs from the last ";" or
// "=" before its "=", so nested keywords are found too, and every "=" is
// tried, masked values included: whichever way a reader would split the
// text, the value it would take for a password is covered.
void KeywordValues(std::string_view text, std::vector<Range> &ranges) {
  size_t keyStart = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ';') {
      keyStart = i + 1;
    } else if (text[i] == '=') {
      if (NamesASecret(text.substr(keyStart, i - keyStart))) ranges.emplace_back(i + 1, ValueEnd(text, i + 1));
      keyStart = i + 1;
    }
  }
}

// The literal or word that follows a command word at `after` (at least one
// blank first); nothing when a "=" follows, which is a keyword's business.
void ClauseValue(std::string_view text, size_t after, std::vector<Range> &ranges) {
  if (after >= text.size() || !IsSpace(text[after])) return;
  size_t v = SkipSpaces(text, after);
  if (v >= text.size() || text[v] == '=') return;
  size_t end;
  if (OpensLiteral(text[v])) {
    end = LiteralEnd(text, v);
    if (end == npos) end = text.size();
  } else {
    end = v;
    while (end < text.size() && !IsSpace(text[end]) && text[end] != ';' && text[end] != ',' && text[end] != ')')
      ++end;
  }
  ranges.emplace_back(v, end);
}

bool WordAt(const std::string &lower, size_t at, std::string_view word) {
  return lower.compare(at, word.size(), word) == 0 && (at == 0 || IsSpace(lower[at - 1])) &&
         (at + word.size() == lower.size() || IsSpace(lower[at + word.size()]));
}

// Just past the literal or word at `at`.
size_t TokenEnd(std::string_view text, size_t at) {
  if (at < text.size() && OpensLiteral(text[at])) {
    const size_t end = LiteralEnd(text, at);
    return end == npos ? text.size() : end;
  }
  while (at < text.size() && !IsSpace(text[at]) && text[at] != ';') ++at;
  return at;
}

// The words after the database an ATTACH names that are none of its options
// (FIRST, LAST, RO, RW): the password, wherever it stands.
void AttachPassword(std::string_view text, const std::string &lower, size_t after, std::vector<Range> &ranges) {
  size_t at = TokenEnd(text, SkipSpaces(text, after));
  for (;;) {
    at = SkipSpaces(text, at);
    if (at >= text.size() || text[at] == ';') return;
    const size_t end = std::max(TokenEnd(text, at), at + 1);
    const std::string word = lower.substr(at, end - at);
    if (word != "first" && word != "last" && word != "ro" && word != "rw") ranges.emplace_back(at, end);
    at = end;
  }
}

// Secrets of command text: PASSWORD 'x', IDENTIFIED BY x, and the password
// of "database attach NAME first ro x" (after RO, or any word that is no
// attach option).
void CommandValues(std::string_view text, std::vector<Range> &ranges) {
  const std::string lower = Lower(text);
  for (std::string_view word : {"password", "passwd", "pwd"})
    for (size_t at = lower.find(word); at != npos; at = lower.find(word, at + 1))
      ClauseValue(text, at + word.size(), ranges);
  for (size_t at = lower.find("identified"); at != npos; at = lower.find("identified", at + 1)) {
    size_t by = SkipSpaces(lower, at + 10);
    if (by > at + 10 && lower.compare(by, 2, "by") == 0) ClauseValue(text, by + 2, ranges);
  }
  size_t attach = npos;
  for (size_t at = lower.find("attach"); at != npos && attach == npos; at = lower.find("attach", at + 1))
    if (WordAt(lower, at, "attach")) attach = at;
  if (attach == npos) return;
  for (size_t at = lower.find("ro", attach); at != npos; at = lower.find("ro", at + 1))
    if (WordAt(lower, at, "ro")) ClauseValue(text, at + 2, ranges);
  AttachPassword(text, lower, attach + 6, ranges);
}

// A value that is already a mask ("******" put in by the caller) stays.
bool AlreadyMasked(std::string_view text, Range r) {
  return r.second > r.first &&
         std::all_of(text.begin() + static_cast<std::ptrdiff_t>(r.first),
                     text.begin() + static_cast<std::ptrdiff_t>(r.second), [](char c) { return c == '*'; });
}

// The text with the ranges masked.
std::string Masked(std::string_view text, std::vector<Range> &ranges) {
  std::erase_if(ranges, [&](Range r) { return AlreadyMasked(text, r); });
  if (ranges.empty()) return std::string(text);
  std::sort(ranges.begin(), ranges.end());
  std::string out;
  out.reserve(text.size());
  size_t copied = 0;
  for (size_t i = 0; i < ranges.size();) {
    size_t first = ranges[i].first, last = ranges[i].second;
    for (++i; i < ranges.size() && ranges[i].first <= last; ++i) last = std::max(last, ranges[i].second);
    out.append(text.substr(copied, first - copied));
    out.append(kMask);
    copied = last;
  }
  out.append(text.substr(copied));
  return out;
}

}  // namespace

std::string zrdsRedactSecrets(std::string_view text) {
  std::vector<Range> ranges;
  KeywordValues(text, ranges);
  CommandValues(text, ranges);
  return Masked(text, ranges);
}

std::string zrdsRedactSettings(std::string_view text) {
  std::vector<Range> ranges;
  KeywordValues(text, ranges);
  return Masked(text, ranges);
}

void zrdsWipeString(std::string &text) {
  volatile char *p = text.data();
  for (size_t i = 0; i < text.size(); ++i) p[i] = 0;
  text.clear();
}
