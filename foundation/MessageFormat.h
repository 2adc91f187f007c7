// Message-table texts with numbered placeholders "%1", "%2" ... filled in.
//
// Placeholders are replaced one number after the other, each at its first
// occurrence only, on the growing text: a placeholder inside an inserted
// text is replaced by a later step, and "%1" also matches the start of
// "%10".
#pragma once

#include "CString.h"
#include "wintypes.h"

// Count 0 or less gives an empty text.
void FormatMessageById(CString &out, UINT nID, const CString *pTexts, int nCount);
void FormatMessageById1(CString &out, UINT nID, const char *pszText1);
void FormatMessageById2(CString &out, UINT nID, const char *pszText1, const char *pszText2);
