/*
 * Answers FALSE for any byte, so callers stepping through text advance one byte at a time.
 */
#include "wincodepage.h"

BOOL IsDBCSLeadByte(BYTE) { return FALSE; }
