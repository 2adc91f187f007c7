#include "LayoutServices.h"

int ZRFont::GetLength(CString text) { return text.GetLength(); }

void CMainView::SetLayoutMode(int nMode, BOOL bRemember) {
  if (bRemember) m_nPreviousLayoutMode = m_nLayoutMode;
  m_nLayoutMode = nMode;
}
