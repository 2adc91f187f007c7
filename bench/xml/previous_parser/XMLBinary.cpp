// Bytes packed into a printable attribute value.
//
// Lines of up to 45 bytes, each a length character (0x40 + count) and four
// characters 0x40 + 6 bits per group of three bytes (the last group padded
// with zero bytes), always closed by an empty line; then runs of up to 20
// equal characters packed as a count character (38 + run) and the
// character, behind a leading "1". Every character lies in 0x28..0x7F.
#include <climits>
#include <cstring>

#include "XMLDocument.h"

namespace {

constexpr int kLineBytes = 45;
constexpr int kLineChars = 1 + kLineBytes / 3 * 4; // 61
constexpr int kMaxRun = 20;
constexpr char kCountBase = 38;                     // '&'
constexpr char kCountLast = kCountBase + kMaxRun;   // ':'
constexpr char kDigitBase = 0x40;
// Most bytes whose lines (and the closing empty one) fit in a string.
constexpr int kMaxBytes = (INT_MAX - 2 * 64) / kLineChars * kLineBytes - kLineBytes;

char Digit(unsigned bits) { return static_cast<char>(kDigitBase + (bits & 63)); }

void EncodeLines(const BYTE *bytes, int count, CXMLString &out) {
  for (int offset = 0, n = 0;; offset += n) {
    n = count - offset < kLineBytes ? count - offset : kLineBytes;
    out += Digit(static_cast<unsigned>(n));
    for (int g = 0; g < n; g += 3) {
      unsigned b0 = bytes[offset + g];
      unsigned b1 = g + 1 < n ? bytes[offset + g + 1] : 0;
      unsigned b2 = g + 2 < n ? bytes[offset + g + 2] : 0;
      out += Digit(b0 >> 2);
      out += Digit((b0 & 3) << 4 | b1 >> 4);
      out += Digit((b1 & 15) << 2 | b2 >> 6);
      out += Digit(b2);
    }
    if (n == 0)
      break;
  }
}

void PackRuns(const CXMLString &text, CXMLString &out) {
  out += '1';
  const char *p = text.GetString();
  const char *end = p + text.GetLength();
  while (p < end) {
    int run = 1;
    while (run < kMaxRun && p + run < end && p[run] == p[0])
      ++run;
    if (run > 1)
      out += static_cast<char>(kCountBase + run);
    out += p[0];
    p += run;
  }
}

void ExpandRuns(const char *value, size_t length, CXMLString &out) {
  for (size_t i = 1; i < length; ++i) {
    char c = value[i];
    if (c >= kCountBase && c <= kCountLast) {
      if (++i >= length)
        break; // a count with nothing behind it stands for nothing
      for (int n = c - kCountBase; n > 0; --n)
        out += value[i];
    } else {
      out += c;
    }
  }
}

// A line gives at most the bytes its own characters hold, whatever count
// its first character claims; characters missing at the end read as zero.
void DecodeLines(const CXMLString &text, CXMLString &out) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(text.GetString());
  size_t length = static_cast<size_t>(text.GetLength());
  for (size_t line = 0; line < length; line += kLineChars) {
    int n = p[line] & 63;
    if (n == 0)
      break;
    size_t lineEnd = length - line < kLineChars ? length : line + kLineChars;
    auto at = [&](size_t i) -> unsigned { return i < lineEnd ? p[i] : 0u; };
    for (size_t g = line + 1; n > 0 && g < lineEnd; g += 4, n -= 3) {
      unsigned c0 = at(g), c1 = at(g + 1), c2 = at(g + 2), c3 = at(g + 3);
      char b[3] = {static_cast<char>(c0 << 2 | (c1 >> 4 & 3)),
                   static_cast<char>(c1 << 4 | (c2 >> 2 & 15)),
                   static_cast<char>(c2 << 6 | (c3 & 63))};
      out.Append(b, n < 3 ? n : 3);
    }
  }
}

} // namespace

BOOL CXMLElement::SetBinaryAttribute(const char *pszName, int count, const void *pBytes) {
  if (count < 0 || count > kMaxBytes || (count > 0 && !pBytes))
    return FALSE;
  CXMLString lines, packed;
  lines.Grow(count / 4 * 5 + 64);
  packed.Grow(count / 4 * 5 + 64);
  EncodeLines(static_cast<const BYTE *>(pBytes), count, lines);
  PackRuns(lines, packed);
  return SetAttribute(pszName, packed);
}

void CXMLAttribute::GetBinaryValue(CXMLString &out) const {
  out.Empty();
  const char *value = GetValueText();
  if (value[0] != '1')
    return;
  CXMLString lines;
  ExpandRuns(value, strlen(value), lines);
  DecodeLines(lines, out);
}
