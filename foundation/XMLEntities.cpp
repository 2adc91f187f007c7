// The four entities the library knows: &amp; &gt; &lt; &quot;. Decoding is
// the exact inverse of escaping, one pass left to right, so a text that
// itself reads "&lt;" survives a save and reload. No other reference is
// recognised, so nothing can expand beyond the length of its input.
#include <cstring>

#include "XMLDocument.h"
#include "XMLEscaping.h"

void XMLEscape(const char *pch, int count, CXMLString &out) {
  if (count > 0)
    XMLEscapeRuns(pch, static_cast<size_t>(count), [&out](const char *run, size_t length) {
      out.Append(run, static_cast<int>(length));
    });
}

void XMLDecode(const char *pch, int count, CXMLString &out) {
  int run = 0;
  for (int i = 0; i < count; ++i) {
    const void *amp = memchr(pch + i, '&', static_cast<size_t>(count - i));
    if (!amp)
      break;
    i = static_cast<int>(static_cast<const char *>(amp) - pch);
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
}
