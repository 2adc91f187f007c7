/*
 * Measures text by its character count and keeps a view's layout mode; the selections maker runs
 * inside the view's constructor, so it must be installed beforehand.
 */
#include "LayoutServices.h"

int ZRFont::GetLength(CString text) { return text.GetLength(); }

void CMainView::SetLayoutMode(int nMode, BOOL bRemember) {
  if (bRemember) m_nPreviousLayoutMode = m_nLayoutMode;
  m_nLayoutMode = nMode;
}

static CMainView::SelectionsMaker g_pfnSelectionsMaker = nullptr;

void CMainView::SetSelectionsMaker(SelectionsMaker pfnMaker) { g_pfnSelectionsMaker = pfnMaker; }

CMainView::CMainView() : m_pSelections(g_pfnSelectionsMaker ? g_pfnSelectionsMaker(this) : nullptr) {}

CMainView::~CMainView() { delete m_pSelections; }
