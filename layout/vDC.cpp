#include "vDC.h"

#include <cstring>

namespace {

// Walks the pieces of a text between tabs from x: `piece(text, length, x,
// width)` gives each piece's width (false: the walk fails, -1), and a tab
// moves to the next tab stop. The end position.
template <class Piece>
LONG WalkTabs(const char *pszText, int nCount, int x, Piece piece) {
  const char *end = pszText + nCount;
  for (;;) {
    const char *tab = static_cast<const char *>(std::memchr(pszText, '\t', size_t(end - pszText)));
    int width = 0;
    if (!piece(pszText, int((tab ? tab : end) - pszText), x, width)) return -1;
    if (!tab) return x + width;
    x = CvDC::NextTabStop(x + width);
    pszText = tab + 1;
    if (pszText == end) return x;
  }
}

}  // namespace

BOOL CvDC::TakeBitmap(const void *, DWORD, int, int) { return 1; }

LONG CvDC::TabbedTextOut(int x, int y, UINT nOptions, const CRect *pRect, const char *pszText, int nCount, int,
                         const int *) {
  if (!pszText || nCount <= 0) return x;
  return WalkTabs(pszText, nCount, x, [&](const char *piece, int length, int position, int &width) {
    if (length <= 0) return true;
    if (!ExtTextOut(position, y, nOptions, pRect, piece, UINT(length), nullptr)) return false;
    width = GetTextExtent(piece, length).cx;
    return true;
  });
}

LONG CvDC::GetTabbedTextExtent(CSize *pSize, const char *pszText, int nCount, int nStartX) {
  const int length = !pszText ? 0 : nCount == -1 ? int(std::strlen(pszText)) : nCount < 0 ? 0 : nCount;
  CSize size(0, 0);
  if (length > 0) {
    size.cx = WalkTabs(pszText, length, nStartX, [&](const char *piece, int pieceLength, int, int &width) {
      const CSize extent = GetTextExtent(piece, pieceLength);
      size.cy = extent.cy;
      width = extent.cx;
      return true;
    });
  }
  if (pSize) *pSize = size;
  return size.cx;
}
