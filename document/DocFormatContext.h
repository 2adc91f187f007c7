// What the document's format list reads of the report model: the datagrid's
// heap and factories, the current measure, the axes' member formats, the
// cube's measures and their format texts, the name pool, the data manager's
// cells and server formats and the document's current positions.
#pragma once

#include "FormatContext.h"

class CMainDoc;
class CZRDatagrid;

class CDocFormatContext : public CFormatListContext {
public:
  explicit CDocFormatContext(CMainDoc *pDocument) : m_pDocument(pDocument) {}

  BOOL HasModel() override;
  CAtomFactory *GetAtomFactory() override;
  CAtomCollectionFactory *GetCollectionFactory() override;
  BOOL IsExplorerMode() override;
  LONG GetMeasureId() override;
  DWORD GetMemberFormatId(int axis, int member, int level, int list) override;
  BOOL GetMeasures(CMeasureFormatArray &out) override;
  BOOL GetMeasureFormatText(DWORD measureId, CString &out) override;
  // The datagrid keeps no display-currency list.
  BOOL HasDisplayCurrencies() override { return 0; }
  CLocaleFormatter *GetMeasureFormatter(DWORD) override { return nullptr; }
  BOOL MapRefId(DWORD &id) override;
  void AddCategoryId(DWORD id) override;
  BOOL GetServerCellFormat(int row, int column, DWORD &id) override;
  BOOL GetCellValue(int row, int column, CZRValue &out) override;
  int GetDisplayMemberCount(int axis) override;
  int GetCurrentPosition(int axis) override;
  CReportAxes *GetAxes() override;

private:
  CZRDatagrid *Grid() const;
  CMainDoc *m_pDocument;
};
