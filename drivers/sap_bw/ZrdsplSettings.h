// Settings of the driver: keys of the sections "Vorquay Server - <suffix>" in
// the product ini file.
#pragma once

#include "wintypes.h"

// Reads `key` of the section made of the section prefix and `suffix` into
// `buffer` (at most size - 1 characters and a NUL; empty when the key or the
// file is absent). Returns 0, or 3 when the section prefix cannot be loaded.
WORD zrdsplGetIniValue(const char *suffix, const char *key, char *buffer, WORD size);

// The settings value read as a decimal integer, as the driver reads numbers:
// leading blanks, an optional sign and digits; anything else ends it.
LONG zrdsplIniNumber(const char *text);
