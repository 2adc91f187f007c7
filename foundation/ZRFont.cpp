/*
 * Fills logical font records and works on multibyte text by its bytes. The font builders start
 * from one shared default record and then overwrite single fields. The text methods count a
 * double-byte character as one unit when cutting, and find a line's break by measuring longer and
 * longer prefixes.
 */
#include "ZRFont.h"

#include <cstring>

#include "MessageText.h"
#include "wincodepage.h"

namespace {
LOGFONTA g_defaultLogFont{};
}

void ZRFont::GetDefaultLogFont(LOGFONTA *pOut) {
  if (pOut) *pOut = g_defaultLogFont;
}

void ZRFont::SetPitchAndFamily(LOGFONTA *pLogFont, BYTE value) {
  if (pLogFont) pLogFont->lfPitchAndFamily = value;
}

void ZRFont::SetWeight(LOGFONTA *pLogFont, LONG value) {
  if (pLogFont) pLogFont->lfWeight = value;
}

void ZRFont::MakeLogFont(LOGFONTA *pOut, UINT nFaceMessage, LONG nHeight, LONG nWeight) {
  if (!pOut) return;
  GetDefaultLogFont(pOut);
  const CString face = ResolveMessage(nFaceMessage);
  std::strncpy(pOut->lfFaceName, face, sizeof pOut->lfFaceName - 1);
  // strncpy adds no terminator when the face name fills the field, so the last byte is set by
  // hand.
  pOut->lfFaceName[sizeof pOut->lfFaceName - 1] = '\0';
  pOut->lfHeight = nHeight;
  pOut->lfWeight = nWeight;
}

int ZRFont::GetLength(CString text) { return text.GetLength(); }

void ZRFont::Truncate(CString &text, int n) {
  const int length = text.GetLength();
  if (length == 0 || n >= length) return;
  const char *p = text;
  int bytes = 0;
  // With n = 2 and a lead byte first, the steps are 2 and 1, so 3 bytes stay. A lead byte that
  // ends the text counts as 1.
  for (int characters = 0; characters < n && bytes < length; ++characters)
    bytes += IsDBCSLeadByte(BYTE(p[bytes])) && bytes + 1 < length ? 2 : 1;
  text = CString(p, bytes);
}

int ZRFont::FitText(CDC *pDC, int width, const char *pszText, int start, UINT) {
  if (!pszText) return start;
  const int length = int(std::strlen(pszText));
  if (start < 0) start = 0;
  if (start > length) start = length;
  while (start < length && pszText[start] == ' ') ++start;
  const char *rest = pszText + start;
  const int restLength = length - start;
  const auto measure = [&](int n) { return pDC ? pDC->GetTextExtent(rest, n).cx : 0; };
  if (measure(restLength) < width) return start + restLength;
  int remembered = 0;
  for (int i = 1; i <= restLength; ++i) {
    const char c = rest[i - 1];
    // Only the first blank after a word is remembered: "ab  cd" gives 3.
    if ((c == ' ' || c == '\t') && i >= 2 && rest[i - 2] != ' ' && rest[i - 2] != '\t') remembered = i;
    if (measure(i) > width) return start + (remembered ? remembered : (i - 1 > 1 ? i - 1 : 1));
  }
  return start + restLength + 1;
}
