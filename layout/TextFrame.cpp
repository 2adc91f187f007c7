#include "TextFrame.h"

CTextFrame::CTextFrame() {
  for (CRect &rect : m_rects) rect.SetRectEmpty();
}

BOOL CTextFrame::SetRect(int nMode, const CRect &rect) {
  if (nMode < 0 || nMode >= kLayoutModes) return 0;
  m_rects[nMode] = rect;
  return 1;
}

CRect CTextFrame::GetRect(int nMode) const {
  if (nMode < 0 || nMode >= kLayoutModes) return CRect(0, 0, 0, 0);
  return m_rects[nMode];
}
