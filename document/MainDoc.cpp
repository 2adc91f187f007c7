#include "MainDoc.h"

#include "DataManager.h"
#include "ReportAxes.h"
#include "Suppression.h"
#include "ZRByteStream.h"
#include "ZRDatagrid.h"

CMainDoc::CMainDoc() {
  m_pDatagrid = new CZRDatagrid(this);
  try {
    m_pSuppression = new CZRSuppression(this);
    m_pView = new CMainView;
  } catch (...) {
    delete m_pSuppression;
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
  delete m_pSuppression;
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

int CMainDoc::Refresh(int nFlags) { return m_pDatagrid ? m_pDatagrid->Refresh(nFlags) : 0; }

int CMainDoc::ToggleReportMode() {
  CReportAxes *pAxes = m_pDatagrid ? m_pDatagrid->GetAxes() : nullptr;
  if (!pAxes) return 0;
  if (m_bExplorer) {
    m_bExplorer = 0;
    m_nValueMode = 0;
  } else {
    m_bExplorer = 1;
    if (pAxes->RebuildAll()) return 0;
  }
  pAxes->SetExplorerMode();
  m_pDatagrid->AddRefreshFlags(CZRDatagrid::REFRESH_CLEAR_ALL_SUPPRESSION);
  m_pDatagrid->Recalculate(0, 0, 0, 0);
  return 1;
}
