// The check a chart template passes before the engine reads it: the
// engine's loader applies a chart file's records as it meets them and stops
// quietly where the data end, so a file cut short would leave half a look
// behind.
#pragma once

#include <cstddef>

#include "wintypes.h"

// Whether the bytes are a current chart file whose records run whole to its
// end (a final record term included when the file uses them). 0 for an
// empty, short, foreign or cut file.
BOOL IsWholeChartBytes(const BYTE *pData, size_t nSize);
