#include "DataManager.h"

CZRDataManager::CZRDataManager(CPrivateHeap *pHeap) : m_pHeap(pHeap) {}

int CZRDataManager::Attach(CZRDatagrid *pDatagrid, CZRServerAPI *pSession, CZRDimensionList *pDimensionLine) {
  m_pDatagrid = pDatagrid;
  m_pSession = pSession;
  m_pDimensionLine = pDimensionLine;
  return 0;
}

int CZRDataManager::SetGridSize(int nRows, int nColumns, int, int) {
  m_nRows = nRows;
  m_nColumns = nColumns;
  return 0;
}

int CZRDataManager::SetFetchCapacity(int nCells) {
  m_nFetchCapacity = nCells;
  return 0;
}

void CZRDataManager::SetLayer(int nLayer, BOOL bApply) {
  if (!bApply || nLayer == m_nLayer) return;
  ClearCaches();
  m_nLayer = nLayer;
}

int CZRDataManager::GetCellValue(int, int, int, CZRValue *pValue, int, int, int, int) {
  if (pValue) pValue->SetStatus(ZRV_MISSING);
  return DM_ABSENT;
}

int CZRDataManager::StoreCellValue(int, int, const CZRValue *, int, int) { return DM_NO_CACHE; }

int CZRDataManager::GetMemberValue(CZRValue *pValue, int, CTreeMember *, CTreeMember *) {
  if (pValue) pValue->SetStatus(ZRV_ERROR);
  return DM_ERROR_VALUE;
}

int CZRDataManager::StoreMemberValue(CTreeMember *, CTreeMember *, const ZRDS_RESULT *) { return DM_NO_CACHE; }

int CZRDataManager::GetLineValues(int, const CDWordArray &, CArray<ZRDS_RESULT, ZRDS_RESULT &> &results) {
  results.RemoveAll();
  return DM_ABSENT;
}

int CZRDataManager::TestLineSuppression(int, int, int, int *pFlags) {
  if (pFlags) *pFlags = 0;
  return 0;
}

int CZRDataManager::ClearCaches() { return 0; }

void CZRDataManager::ClearAllCaches() { ClearCaches(); }

int CZRDataManager::InvalidateAxis(int nAxis) { return nAxis == 2 ? 2 : 0; }

void CZRDataManager::InvalidateLineFormats(int, int) {}

void CZRDataManager::InvalidateMemberValues(int, CTreeMember *) {}

int CZRDataManager::ReRankAll() { return 0; }

int CZRDataManager::RankMemberWithValues(const CArray<ZRDS_RESULT, ZRDS_RESULT &> *, CTreeMember *, CRankInfo *) {
  return 0;
}
