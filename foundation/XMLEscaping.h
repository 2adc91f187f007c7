// The entities the library knows, shared by the model's escaping and
// decoding and by the writer.
#pragma once

#include <cstddef>

struct XMLEntity {
  const char *text;
  int length;
  char ch;
};

// In the order decoding tries them. The apostrophe is read but never
// written: escaping leaves it as it is.
inline constexpr XMLEntity kXMLEntities[] = {
    {"&amp;", 5, '&'}, {"&gt;", 4, '>'}, {"&lt;", 4, '<'}, {"&quot;", 6, '"'}, {"&apos;", 6, '\''}};

// What a reader would not give back as written is written as a character
// reference: a carriage return anywhere (a reader turns it into a line
// feed), and in an attribute value also a tab and a line feed (a reader
// turns them into blanks).
inline constexpr XMLEntity kXMLCharacterReferences[] = {
    {"&#9;", 4, '\t'}, {"&#10;", 5, '\n'}, {"&#13;", 5, '\r'}};

enum class XMLEscapeFor { Text, Attribute };

class CXMLString;
// XMLDecode of a text, or of an attribute value (Attribute), in which a tab
// or line break written as itself reads as a blank (CR LF as one), as XML
// normalises a value, in the same pass; one given by a reference stays. A
// '&' that starts no entity XML has and no reference to an XML character
// stays as it stands and makes it answer false, *pFault (when given) then
// the offset of the first such '&'.
bool XMLDecodeFor(const char *pch, size_t count, CXMLString &out, XMLEscapeFor use, size_t *pFault);

// Escaping replaces & > < " (never the apostrophe) and the characters
// above: put(characters, count) is called for every run of plain
// characters and every entity or reference, in text order.
template <class Put>
void XMLEscapeRuns(const char *pch, size_t count, Put put, XMLEscapeFor use = XMLEscapeFor::Text) {
  const bool attribute = use == XMLEscapeFor::Attribute;
  const char *end = pch + count;
  const char *run = pch;
  for (const char *p = pch; p < end; ++p) {
    const XMLEntity *entity;
    switch (*p) {
    case '&': entity = &kXMLEntities[0]; break;
    case '>': entity = &kXMLEntities[1]; break;
    case '<': entity = &kXMLEntities[2]; break;
    case '"': entity = &kXMLEntities[3]; break;
    case '\r': entity = &kXMLCharacterReferences[2]; break;
    case '\t':
      if (!attribute)
        continue;
      entity = &kXMLCharacterReferences[0];
      break;
    case '\n':
      if (!attribute)
        continue;
      entity = &kXMLCharacterReferences[1];
      break;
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
