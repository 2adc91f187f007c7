#include "Multibyte.h"

#include "MemoryException.h"

ZRFont *CMultibyteSupport::s_pFont = nullptr;
BOOL CMultibyteSupport::s_bCreated = FALSE;

CMultibyteSupport::CMultibyteSupport() {
  if (s_pFont) return;
  try {
    s_pFont = new ZRFont;
    s_bCreated = TRUE;
  } catch (std::bad_alloc &) {  // CMemoryException included
    s_pFont = nullptr;
  }
}

int CMultibyteSupport::GetTextLength(const char *pszText) const {
  CString text(pszText);
  // Without the shared object the text is counted the same way it would.
  return s_pFont ? s_pFont->GetLength(text) : text.GetLength();
}
