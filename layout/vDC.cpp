#include "vDC.h"

#include <cstring>

BOOL CvDC::TakeBitmap(const void *, DWORD, int, int) { return 1; }

LONG CvDC::TabbedTextOut(int x, int y, UINT nOptions, const CRect *pRect, const char *pszText, int nCount, int,
                         const int *) {
  if (!pszText || nCount <= 0) return x;
  int position = x;
  const char *piece = pszText;
  const char *end = pszText + nCount;
  for (;;) {
    const char *tab = static_cast<const char *>(std::memchr(piece, '\t', size_t(end - piece)));
    const int length = int((tab ? tab : end) - piece);
    int width = 0;
    if (length > 0) {
      if (!ExtTextOut(position, y, nOptions, pRect, piece, UINT(length), nullptr)) return -1;
      width = GetTextExtent(piece, length).cx;
    }
    if (!tab) return position + width;
    position = NextTabStop(position + width);
    piece = tab + 1;
    if (piece == end) return position;
  }
}

LONG CvDC::GetTabbedTextExtent(CSize *pSize, const char *pszText, int nCount, int nStartX) {
  const int length = !pszText ? 0 : nCount == -1 ? int(std::strlen(pszText)) : nCount < 0 ? 0 : nCount;
  CSize size(0, 0);
  if (length > 0) {
    int position = nStartX;
    const char *piece = pszText;
    const char *end = pszText + length;
    for (;;) {
      const char *tab = static_cast<const char *>(std::memchr(piece, '\t', size_t(end - piece)));
      const CSize extent = GetTextExtent(piece, int((tab ? tab : end) - piece));
      size.cy = extent.cy;
      if (!tab) {
        position += extent.cx;
        break;
      }
      position = NextTabStop(position + extent.cx);
      piece = tab + 1;
      if (piece == end) break;
    }
    size.cx = position;
  }
  if (pSize) *pSize = size;
  return size.cx;
}
