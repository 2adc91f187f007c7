/*
 * Holds one maker function shared by all views and calls it to create a view's selections, giving
 * null while none is set.
 */
#include "MainView.h"

namespace {
CMainView::SelectionsMaker g_pfnSelectionsMaker = nullptr;
}

void CMainView::SetSelectionsMaker(SelectionsMaker pfnMaker) { g_pfnSelectionsMaker = pfnMaker; }

CObject *CMainView::MakeSelections(CMainView *pView) {
  return g_pfnSelectionsMaker ? g_pfnSelectionsMaker(pView) : nullptr;
}
