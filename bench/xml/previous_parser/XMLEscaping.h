// The four entities the library knows, shared by the model's escaping and
// decoding and by the writer.
#pragma once

#include <cstddef>

struct XMLEntity {
  const char *text;
  int length;
  char ch;
};

// In the order decoding tries them.
inline constexpr XMLEntity kXMLEntities[] = {
    {"&amp;", 5, '&'}, {"&gt;", 4, '>'}, {"&lt;", 4, '<'}, {"&quot;", 6, '"'}};

// Escaping replaces & > < " and never the apostrophe: put(characters,
// count) is called for every run of plain characters and every entity, in
// text order.
template <class Put> void XMLEscapeRuns(const char *pch, size_t count, Put put) {
  const char *end = pch + count;
  const char *run = pch;
  for (const char *p = pch; p < end; ++p) {
    const XMLEntity *entity;
    switch (*p) {
    case '&': entity = &kXMLEntities[0]; break;
    case '>': entity = &kXMLEntities[1]; break;
    case '<': entity = &kXMLEntities[2]; break;
    case '"': entity = &kXMLEntities[3]; break;
    default: continue;
    }
    if (p > run)
      put(run, static_cast<size_t>(p - run));
    put(entity->text, static_cast<size_t>(entity->length));
    run = p + 1;
  }
  if (end > run)
    put(run, static_cast<size_t>(end - run));
}
