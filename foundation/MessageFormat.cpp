/*
 * Builds a message from a text loaded by id and an array of insert texts, which the fixed-count
 * forms set up.
 */
#include "MessageFormat.h"

void FormatMessageById(CString &out, UINT nID, const CString *pTexts, int nCount) {
  // A null array also gives an empty text, and the message is not loaded.
  if (nCount <= 0 || !pTexts) {
    out.Empty();
    return;
  }
  out.LoadString(nID);
  for (int k = 1; k <= nCount; ++k) {
    CString placeholder;
    placeholder.Format("%%%d", k);
    int at = out.Find(placeholder);
    // A text whose placeholder is absent is dropped.
    if (at >= 0) out = out.Left(at) + pTexts[k - 1] + out.Mid(at + placeholder.GetLength());
  }
}

void FormatMessageById1(CString &out, UINT nID, const char *pszText1) {
  CString texts[1] = {pszText1};
  FormatMessageById(out, nID, texts, 1);
}

void FormatMessageById2(CString &out, UINT nID, const char *pszText1, const char *pszText2) {
  CString texts[2] = {pszText1, pszText2};
  FormatMessageById(out, nID, texts, 2);
}
