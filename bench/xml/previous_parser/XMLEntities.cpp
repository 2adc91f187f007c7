// The four entities the library knows, &amp; &gt; &lt; &quot;, and the
// character references &#N; and &#xH;. Decoding is one pass left to right,
// so that a text that itself reads "&lt;" or "&#233;" survives a save and
// reload: what a reference or entity gives is never read again. A reference
// gives its character in UTF-8, the encoding of a document without an
// encoding declaration, which is how the writer writes every document. Each
// reference is longer than the bytes it gives, so nothing expands beyond the
// length of its input.
#include <cstring>

#include "XMLDocument.h"
#include "XMLEscaping.h"

namespace {

enum class Reference { None, Character, Refused };

// The characters an XML document may hold.
bool IsXMLChar(unsigned long c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// A reference at p ("&#" digits ";" or "&#x" hex digits ";"): its length and
// code point. Anything else that starts with "&#" is no reference and stays
// text, as an unknown entity does.
Reference ReadReference(const char *p, const char *end, int &length, unsigned long &code) {
  const char *q = p + 2;
  const bool hex = q < end && *q == 'x';
  q += hex ? 1 : 0;
  const int base = hex ? 16 : 10;
  const char *digits = q;
  code = 0;
  for (; q < end; ++q) {
    int d = hex ? HexDigit(*q) : (*q >= '0' && *q <= '9' ? *q - '0' : -1);
    if (d < 0)
      break;
    if (code <= 0x10FFFF) // beyond it the reference is refused whatever follows
      code = code * static_cast<unsigned long>(base) + static_cast<unsigned long>(d);
  }
  if (q == digits || q == end || *q != ';')
    return Reference::None;
  length = static_cast<int>(q + 1 - p);
  return IsXMLChar(code) ? Reference::Character : Reference::Refused;
}

void AppendUTF8(unsigned long c, CXMLString &out) {
  char bytes[4];
  int n;
  if (c < 0x80) {
    bytes[0] = static_cast<char>(c);
    n = 1;
  } else if (c < 0x800) {
    bytes[0] = static_cast<char>(0xC0 | (c >> 6));
    bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
    n = 2;
  } else if (c < 0x10000) {
    bytes[0] = static_cast<char>(0xE0 | (c >> 12));
    bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
    n = 3;
  } else {
    bytes[0] = static_cast<char>(0xF0 | (c >> 18));
    bytes[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    bytes[3] = static_cast<char>(0x80 | (c & 0x3F));
    n = 4;
  }
  out.Append(bytes, n);
}

} // namespace

void XMLEscape(const char *pch, int count, CXMLString &out) {
  if (count > 0)
    XMLEscapeRuns(pch, static_cast<size_t>(count), [&out](const char *run, size_t length) {
      out.Append(run, static_cast<int>(length));
    });
}

bool XMLDecode(const char *pch, int count, CXMLString &out) {
  bool valid = true;
  int run = 0;
  for (int i = 0; i < count; ++i) {
    const void *amp = memchr(pch + i, '&', static_cast<size_t>(count - i));
    if (!amp)
      break;
    i = static_cast<int>(static_cast<const char *>(amp) - pch);
    if (count - i > 2 && pch[i + 1] == '#') {
      int length = 0;
      unsigned long code = 0;
      switch (ReadReference(pch + i, pch + count, length, code)) {
      case Reference::Character:
        out.Append(pch + run, i - run);
        AppendUTF8(code, out);
        i += length - 1;
        run = i + 1;
        break;
      case Reference::Refused:
        valid = false; // kept as it stands
        i += length - 1;
        break;
      case Reference::None:
        break;
      }
      continue;
    }
    for (const XMLEntity &e : kXMLEntities) {
      if (count - i >= e.length && memcmp(pch + i, e.text, static_cast<size_t>(e.length)) == 0) {
        out.Append(pch + run, i - run);
        out += e.ch;
        i += e.length - 1;
        run = i + 1;
        break;
      }
    }
  }
  out.Append(pch + run, count - run);
  return valid;
}
