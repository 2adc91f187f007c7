// The four entities the library knows: &amp; &gt; &lt; &quot;. Decoding is
// the exact inverse of escaping, one pass left to right, so a text that
// itself reads "&lt;" survives a save and reload. No other reference is
// recognised, so nothing can expand beyond the length of its input.
#include <cstring>

#include "XMLDocument.h"

namespace {

const char *EntityOf(char c) {
  switch (c) {
  case '&': return "&amp;";
  case '>': return "&gt;";
  case '<': return "&lt;";
  case '"': return "&quot;";
  default: return nullptr;
  }
}

struct Entity {
  const char *text;
  int length;
  char ch;
};
constexpr Entity kEntities[] = {{"&amp;", 5, '&'}, {"&gt;", 4, '>'}, {"&lt;", 4, '<'}, {"&quot;", 6, '"'}};

} // namespace

void XMLEscape(const char *pch, int count, CXMLString &out) {
  int run = 0;
  for (int i = 0; i < count; ++i) {
    const char *entity = EntityOf(pch[i]);
    if (!entity)
      continue;
    out.Append(pch + run, i - run);
    out += entity;
    run = i + 1;
  }
  out.Append(pch + run, count - run);
}

void XMLDecode(const char *pch, int count, CXMLString &out) {
  int run = 0;
  for (int i = 0; i < count; ++i) {
    if (pch[i] != '&')
      continue;
    for (const Entity &e : kEntities) {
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
