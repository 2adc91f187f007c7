// Code-page queries of the Windows layer. Text is code page 1252
// throughout, which has no double-byte characters.
#pragma once

#include "wintypes.h"

// Whether the byte starts a double-byte character in the system code page:
// never in code page 1252.
BOOL IsDBCSLeadByte(BYTE byte);
