// Internal services of the two-dimensional chart types.
#pragma once

#include "graph.h"

extern "C" {

// Caps a size at the magnitude of the font's negative size limit; 1 when it did.
INT16 DoFontSizeLimit(INT16 *size, const FontInst *font);

}
