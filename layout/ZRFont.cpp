/*
 * Answers a text's length as the string itself counts it.
 */
#include "ZRFont.h"

int ZRFont::GetLength(CString text) { return text.GetLength(); }
