#include "MainDoc.h"

#include "DataManager.h"
#include "ZRByteStream.h"
#include "ZRDatagrid.h"

CMainDoc::CMainDoc() {
  m_pDatagrid = new CZRDatagrid(this);
  try {
    m_pView = new CMainView;
  } catch (...) {
    delete m_pDatagrid;
    throw;
  }
}

CMainDoc::~CMainDoc() {
  for (CZRRawBuffer *&pKey : m_pRankKeys) {
    delete pKey;
    pKey = nullptr;
  }
  delete m_pDatagrid;
  delete m_pView;
}

int CMainDoc::GetCurrentPosition(int nAxis) const {
  return nAxis >= 0 && nAxis < 3 ? m_nCurrentPositions[nAxis] : -1;
}

int CMainDoc::GetCurrentPositionValue(int nAxis) const {
  return nAxis >= 0 && nAxis < 3 ? m_nCurrentPositionValues[nAxis] : 0;
}

void CMainDoc::SetCurrentPosition(int nAxis, int nIndex, int nValue, int, int) {
  if (!m_pDatagrid || nAxis < 0 || nAxis > 2) return;
  int nCount = m_pDatagrid->GetDisplayMemberCount(nAxis);
  if (nCount < 0 || nIndex >= nCount) return;  // no axes yet, or beyond the list
  BOOL bLayerChanged = nAxis == 2 && (nIndex != m_nCurrentPositions[2] || nIndex == -1);
  m_nCurrentPositions[nAxis] = nIndex;
  m_nCurrentPositionValues[nAxis] = nValue;
  if (!bLayerChanged) return;
  m_pDatagrid->AddRefreshFlags(CZRDatagrid::REFRESH_CLEAR_ALL_SUPPRESSION);
  if (CZRDataManager *pData = m_pDatagrid->GetDataManager()) pData->SetLayer(nIndex, TRUE);
}

int CMainDoc::UpdateViewFrames() { return m_pView ? 1 : 0; }
