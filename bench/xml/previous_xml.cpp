/*
 * Parses a private copy of the text; the document is declared first, so it is destroyed after
 * source and buffer.
 */
#include "previous_xml.h"

#include "previous_prelude.h"

namespace previous_xml {

#include "previous_parser/XMLDocument.h"

bool ParseAndFree(const char *pchText, size_t size) {
  CXMLDocument doc;
  CXMLString buffer;
  buffer.Append(pchText, static_cast<int>(size));
  CXMLTextSource source;
  source.Adopt(static_cast<CXMLString &&>(buffer));
  return doc.Parse(source) != FALSE;
}

} // namespace previous_xml
