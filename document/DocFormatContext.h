// What the document's format list needs of the report model, answered from
// the document's datagrid: its heap factories, mode, measures, axes and
// name pool. Internal to the converter.
#pragma once

#include "FormatContext.h"

class CMainDoc;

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
  BOOL HasDisplayCurrencies() override;
  CLocaleFormatter *GetMeasureFormatter(DWORD measureId) override;
  BOOL MapRefId(DWORD &id) override;
  void AddCategoryId(DWORD id) override;
  CMainDoc *GetDocument() override { return m_pDocument; }
  CReportAxes *GetAxes() override;
  BOOL GetServerCellFormat(int row, int column, DWORD &id) override;
  BOOL GetCellValue(int row, int column, CZRValue &out) override;
  int GetDisplayMemberCount(int axis) override;
  int GetCurrentPosition(int axis) override;

private:
  CMainDoc *m_pDocument;
};
