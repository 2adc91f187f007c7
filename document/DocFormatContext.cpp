/*
 * Answers the format list's questions about the report by walking from the document to its
 * datagrid and on to the grid's axes, data manager, name pool or measure store. The context holds
 * just the document pointer and looks the grid up again on each call, so it follows a grid that is
 * replaced. Any missing link gives a neutral answer, such as null, 0 or -1, instead of a failure.
 */
#include "DocFormatContext.h"

#include "DGNamePool.h"
#include "DataManager.h"
#include "DisplayCurrency.h"
#include "Entity.h"
#include "EntityCollection.h"
#include "EntityStore.h"
#include "MainDoc.h"
#include "ReportAxes.h"
#include "ZRDatagrid.h"
#include "ZRDimensionList.h"
#include "ZRValue.h"

namespace {

// The measure text that holds a measure's format name.
constexpr LONG kMeasureFormatText = 5;

// The shared first step: a null document gives a null grid, which each caller checks before going
// on.
CZRDatagrid *GridOf(CMainDoc *pDocument) { return pDocument ? pDocument->GetDatagrid() : nullptr; }

}  // namespace

BOOL CDocFormatContext::HasModel() {
  CZRDatagrid *grid = GridOf(m_pDocument);
  // A grid without axes doesn't count as a model.
  return grid && grid->GetAxes() ? 1 : 0;
}

CAtomFactory *CDocFormatContext::GetAtomFactory() {
  CZRDatagrid *grid = GridOf(m_pDocument);
  return grid ? grid->GetAtomFactory() : nullptr;
}

CAtomCollectionFactory *CDocFormatContext::GetCollectionFactory() {
  CZRDatagrid *grid = GridOf(m_pDocument);
  return grid ? grid->GetAtomCollectionFactory() : nullptr;
}

BOOL CDocFormatContext::HasDisplayCurrencies() {
  CZRDatagrid *grid = GridOf(m_pDocument);
  return grid && grid->GetDisplayCurrencies() ? 1 : 0;
}

CLocaleFormatter *CDocFormatContext::GetMeasureFormatter(DWORD measureId) {
  CZRDatagrid *grid = GridOf(m_pDocument);
  CDisplayCurrencyList *list = grid ? grid->GetDisplayCurrencies() : nullptr;
  return list ? list->GetMeasureFormatter(measureId) : nullptr;
}

BOOL CDocFormatContext::IsExplorerMode() { return m_pDocument && m_pDocument->IsExplorerMode(); }

LONG CDocFormatContext::GetMeasureId() {
  CZRDatagrid *grid = GridOf(m_pDocument);
  CZRDimensionList *line = grid ? grid->GetDimensionLine() : nullptr;
  DWORD measure = line ? line->GetMeasureContext() : 0;
  // Measure id 0 means no measure is current and is reported as -1.
  return measure ? LONG(measure) : -1;
}

DWORD CDocFormatContext::GetMemberFormatId(int axis, int member, int level, int list) {
  CReportAxes *axes = GetAxes();
  // Without axes the answer is 0xFFFFFFFF, the same bits as -1 in a DWORD.
  return axes ? DWORD(axes->GetMemberFormatId(axis, member, level, list)) : 0xFFFFFFFFu;
}

BOOL CDocFormatContext::GetMeasures(CMeasureFormatArray &out) {
  CZRDatagrid *grid = GridOf(m_pDocument);
  CMeasureCollectionProxy measures;
  if (!grid || !grid->GetMeasureCollection(measures)) return 0;
  for (int i = 0; i < measures.GetCount(); ++i) {
    CZRDSEntity *measure = measures.GetAt(i);
    // Null measures are skipped, so out can gain fewer entries than the collection counts. Entries
    // are appended; what out already held stays.
    if (!measure) continue;
    MeasureFormatEntry entry;
    entry.id = measure->GetId();
    const char *text = measure->GetText(kMeasureFormatText);
    entry.formatText = text ? text : "";
    out.Add(entry);
  }
  return 1;
}

BOOL CDocFormatContext::GetMeasureFormatText(DWORD measureId, CString &out) {
  CZRDatagrid *grid = GridOf(m_pDocument);
  CEntityStore *store = grid ? grid->GetEntityStore() : nullptr;
  CMeasure *measure = store ? store->GetMeasure(measureId, TRUE) : nullptr;
  if (!measure) return 0;
  const char *text = measure->GetText(kMeasureFormatText);
  // A measure without format text gives an empty string and 1; 0 is kept for a measure that isn't
  // found.
  out = text ? text : "";
  return 1;
}

BOOL CDocFormatContext::MapRefId(DWORD &id) {
  CZRDatagrid *grid = GridOf(m_pDocument);
  CDGNamePool *pool = grid ? grid->GetNamePool() : nullptr;
  // The id is passed by reference, so the pool can replace it in place.
  return pool && pool->MapRefId(id);
}

void CDocFormatContext::AddCategoryId(DWORD id) {
  CZRDatagrid *grid = GridOf(m_pDocument);
  if (CDGNamePool *pool = grid ? grid->GetNamePool() : nullptr) pool->AddCategoryId(id);
}

CReportAxes *CDocFormatContext::GetAxes() {
  CZRDatagrid *grid = GridOf(m_pDocument);
  return grid ? grid->GetAxes() : nullptr;
}

BOOL CDocFormatContext::GetServerCellFormat(int row, int column, DWORD &id) {
  CZRDatagrid *grid = GridOf(m_pDocument);
  CZRDataManager *data = grid ? grid->GetDataManager() : nullptr;
  int format = -1;
  // The id is written only on success, so a caller's default survives a failed lookup.
  if (!data || !data->GetServerCellFormat(row, column, &format)) return 0;
  id = DWORD(format);
  return 1;
}

BOOL CDocFormatContext::GetCellValue(int row, int column, CZRValue &out) {
  CZRDatagrid *grid = GridOf(m_pDocument);
  if (!grid || !grid->GetDataManager()) return 0;
  grid->GetCellValue(row, column, &out, 0);
  // Says only that a data manager was there to ask; whether the cell holds a number must be read
  // from the value's status.
  return 1;
}

int CDocFormatContext::GetDisplayMemberCount(int axis) {
  CZRDatagrid *grid = GridOf(m_pDocument);
  return grid ? grid->GetDisplayMemberCount(axis) : 0;
}

int CDocFormatContext::GetCurrentPosition(int axis) { return m_pDocument ? m_pDocument->GetCurrentPosition(axis) : -1; }
