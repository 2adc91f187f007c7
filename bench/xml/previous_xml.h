// The parse of the converter's XML library before its text was checked byte
// by byte (previous_parser/), as a comparison peer of the current one.
#pragma once

#include <cstddef>

namespace previous_xml {

// Copies the text into a text source, parses it into a document and frees
// the document, as the current parser's benchmark case does; false when the
// parse failed.
bool ParseAndFree(const char *pchText, size_t size);

} // namespace previous_xml
