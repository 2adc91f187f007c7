/*
 * Keeps a frame's axis map set and the three cached pointers to its maps in step: attaching a set
 * fills them together and releasing clears them together. Setting the view makes an owned set from
 * the view's document unless a set is already there, so one attached earlier stays in use.
 */
#include "DataScrollFrame.h"

#include "AxisMap.h"
#include "MainView.h"

namespace {
constexpr DWORD kDataScrollFrameKind = 0x007;
}

CDataScrollFrame::CDataScrollFrame() : CFrame(kDataScrollFrameKind) {}

CDataScrollFrame::CDataScrollFrame(const CRect &) : CDataScrollFrame() {}

CDataScrollFrame::CDataScrollFrame(DWORD nKind) : CFrame(nKind) {}

CDataScrollFrame::~CDataScrollFrame() { CDataScrollFrame::ReleaseResources(); }

void CDataScrollFrame::ReleaseResources() {
  if (m_bOwnsMaps) delete m_pAxisMaps;
  m_pAxisMaps = nullptr;
  m_bOwnsMaps = 0;
  // The cached maps came from the set, so they are cleared with it; a second release then finds
  // nothing to delete.
  m_pRowMap = m_pColumnMap = m_pLayerMap = nullptr;
}

int CDataScrollFrame::SetView(CMainView *pView) {
  // Stored before the base call because CreateAxisMaps takes the document from m_pView.
  m_pView = pView;
  if (!m_pAxisMaps) CreateAxisMaps();
  return CFrame::SetView(pView);
}

BOOL CDataScrollFrame::CreateAxisMaps() {
  CMainDoc *pDoc = m_pView ? m_pView->GetDocument() : nullptr;
  return AttachAxisMaps(new CAxisMapSet(pDoc), TRUE);
}

BOOL CDataScrollFrame::AttachAxisMaps(CAxisMapSet *pSet, BOOL bOwn) {
  // Attaching the set already held must not delete it.
  if (m_bOwnsMaps && m_pAxisMaps != pSet) delete m_pAxisMaps;
  m_pAxisMaps = pSet;
  m_bOwnsMaps = pSet && bOwn;
  // The maps take their view from the set's document.
  m_pRowMap = pSet ? pSet->GetMap(0) : nullptr;
  m_pColumnMap = pSet ? pSet->GetMap(1) : nullptr;
  m_pLayerMap = pSet ? pSet->GetMap(2) : nullptr;
  return pSet != nullptr;
}

CAxisMap *CDataScrollFrame::GetMap(int nAxis) const {
  switch (nAxis) {
  case 0:
    return m_pRowMap;
  case 1:
    return m_pColumnMap;
  case 2:
    return m_pLayerMap;
  default:
    return nullptr;
  }
}

int CDataScrollFrame::GetPageBreaks(CDC *, const CRect &, CArray<int, int> &, CArray<int, int> &, int, DWORD) { return 0; }
