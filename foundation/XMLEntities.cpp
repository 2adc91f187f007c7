// The five entities of XML, &amp; &gt; &lt; &quot; &apos;, and the
// character references &#N; and &#xH;. Decoding is one pass left to right,
// so that a text that itself reads "&lt;" or "&#233;" survives a save and
// reload: what a reference or entity gives is never read again. A reference
// gives its character in UTF-8, the encoding of a document without an
// encoding declaration; the text's own bytes are kept as they are, whatever
// their encoding. Each reference is longer than the bytes it gives, so
// nothing expands beyond the length of its input.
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
// code point. Anything else that starts with "&#" is no reference.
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

bool XMLDecodeFor(const char *pch, size_t count, CXMLString &out, XMLEscapeFor use, size_t *pFault) {
  const bool value = use == XMLEscapeFor::Attribute;
  bool valid = true;
  auto refuse = [&](size_t at) {
    if (valid && pFault)
      *pFault = at;
    valid = false;
  };
  size_t run = 0;
  for (size_t i = 0; i < count; ++i) {
    if (!value) { // a text has only '&' to look for
      const void *amp = memchr(pch + i, '&', count - i);
      if (!amp)
        break;
      i = static_cast<size_t>(static_cast<const char *>(amp) - pch);
    }
    const char c = pch[i];
    if (c == '\t' || c == '\n' || c == '\r') {
      out.Append(pch + run, static_cast<int>(i - run));
      out += ' ';
      if (c == '\r' && i + 1 < count && pch[i + 1] == '\n')
        ++i;
      run = i + 1;
      continue;
    }
    if (c != '&')
      continue;
    if (i + 1 < count && pch[i + 1] == '#') {
      int length = 0;
      unsigned long code = 0;
      switch (ReadReference(pch + i, pch + count, length, code)) {
      case Reference::Character:
        out.Append(pch + run, static_cast<int>(i - run));
        AppendUTF8(code, out);
        i += static_cast<size_t>(length) - 1;
        run = i + 1;
        break;
      case Reference::Refused: // kept as it stands
        refuse(i);
        i += static_cast<size_t>(length) - 1;
        break;
      case Reference::None:
        refuse(i);
        break;
      }
      continue;
    }
    bool known = false;
    for (const XMLEntity &e : kXMLEntities) {
      const size_t length = static_cast<size_t>(e.length);
      if (count - i >= length && memcmp(pch + i, e.text, length) == 0) {
        out.Append(pch + run, static_cast<int>(i - run));
        out += e.ch;
        i += length - 1;
        run = i + 1;
        known = true;
        break;
      }
    }
    if (!known)
      refuse(i);
  }
  out.Append(pch + run, static_cast<int>(count - run));
  return valid;
}

bool XMLDecode(const char *pch, int count, CXMLString &out) {
  return count <= 0 || XMLDecodeFor(pch, static_cast<size_t>(count), out, XMLEscapeFor::Text, nullptr);
}
