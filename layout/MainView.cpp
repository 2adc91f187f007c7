#include "MainView.h"

namespace {
CMainView::SelectionsMaker g_pfnSelectionsMaker = nullptr;
}

void CMainView::SetSelectionsMaker(SelectionsMaker pfnMaker) { g_pfnSelectionsMaker = pfnMaker; }

CMainView::CMainView(CMainDoc *pDoc)
    : m_pDoc(pDoc), m_pSelections(g_pfnSelectionsMaker ? g_pfnSelectionsMaker(this) : nullptr) {
  try {
    m_pOwnerLink = std::make_unique<COwnerLink>(this);
  } catch (...) {
    delete m_pSelections;
    throw;
  }
  SetLayoutMode(1, TRUE);
}

CMainView::~CMainView() { delete m_pSelections; }
