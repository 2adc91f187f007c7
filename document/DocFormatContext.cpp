#include "DocFormatContext.h"

#include "AtomCollection.h"
#include "DGNamePool.h"
#include "DataManager.h"
#include "Entity.h"
#include "EntityCollection.h"
#include "EntityStore.h"
#include "MainDoc.h"
#include "ReportAxes.h"
#include "ZRDatagrid.h"
#include "ZRDimensionList.h"
#include "ZRValue.h"

namespace {
constexpr LONG kMeasureFormatText = 5;
}

CZRDatagrid *CDocFormatContext::Grid() const { return m_pDocument ? m_pDocument->GetDatagrid() : nullptr; }

BOOL CDocFormatContext::HasModel() { return Grid() && Grid()->GetAxes(); }

CAtomFactory *CDocFormatContext::GetAtomFactory() { return Grid() ? Grid()->GetAtomFactory() : nullptr; }

CAtomCollectionFactory *CDocFormatContext::GetCollectionFactory() {
  return Grid() ? Grid()->GetAtomCollectionFactory() : nullptr;
}

BOOL CDocFormatContext::IsExplorerMode() { return m_pDocument && m_pDocument->IsExplorerMode(); }

LONG CDocFormatContext::GetMeasureId() {
  CZRDimensionList *pLine = Grid() ? Grid()->GetDimensionLine() : nullptr;
  DWORD id = pLine ? pLine->GetMeasureContext() : 0;
  return id ? LONG(id) : -1;
}

DWORD CDocFormatContext::GetMemberFormatId(int axis, int member, int level, int list) {
  CReportAxes *pAxes = GetAxes();
  return pAxes ? DWORD(pAxes->GetMemberFormatId(axis, member, level, list)) : kNoFormat;
}

BOOL CDocFormatContext::GetMeasures(CMeasureFormatArray &out) {
  CMeasureCollectionProxy measures;
  if (!Grid() || !Grid()->GetMeasureCollection(measures)) return 0;
  for (int i = 0; i < measures.GetCount(); ++i) {
    CZRDSEntity *pMeasure = measures.GetAt(i);
    if (!pMeasure) continue;
    MeasureFormatEntry entry;
    entry.id = pMeasure->GetId();
    const char *text = pMeasure->GetText(kMeasureFormatText);
    entry.formatText = text ? text : "";
    out.Add(entry);
  }
  return 1;
}

BOOL CDocFormatContext::GetMeasureFormatText(DWORD measureId, CString &out) {
  CEntityStore *pStore = Grid() ? Grid()->GetEntityStore() : nullptr;
  CMeasure *pMeasure = pStore && measureId ? pStore->GetMeasure(measureId, TRUE) : nullptr;
  if (!pMeasure) return 0;
  const char *text = pMeasure->GetText(kMeasureFormatText);
  out = text ? text : "";
  return 1;
}

BOOL CDocFormatContext::MapRefId(DWORD &id) {
  CDGNamePool *pPool = Grid() ? Grid()->GetNamePool() : nullptr;
  return pPool && pPool->MapRefId(id);
}

void CDocFormatContext::AddCategoryId(DWORD id) {
  if (CDGNamePool *pPool = Grid() ? Grid()->GetNamePool() : nullptr) pPool->AddCategoryId(id);
}

BOOL CDocFormatContext::GetServerCellFormat(int row, int column, DWORD &id) {
  CZRDataManager *pData = Grid() ? Grid()->GetDataManager() : nullptr;
  int format = -1;
  if (!pData || !pData->GetServerCellFormat(row, column, &format)) return 0;
  id = DWORD(format);
  return 1;
}

BOOL CDocFormatContext::GetCellValue(int row, int column, CZRValue &out) {
  if (!Grid() || !Grid()->GetDataManager()) return 0;
  Grid()->GetCellValue(row, column, &out, 0);
  return 1;
}

int CDocFormatContext::GetDisplayMemberCount(int axis) { return Grid() ? Grid()->GetDisplayMemberCount(axis) : 0; }

int CDocFormatContext::GetCurrentPosition(int axis) { return m_pDocument ? m_pDocument->GetCurrentPosition(axis) : -1; }

CReportAxes *CDocFormatContext::GetAxes() { return Grid() ? Grid()->GetAxes() : nullptr; }
