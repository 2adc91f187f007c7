// The frame laid out as a grid of sections (the cross-tab and the compound
// chart): it owns its row- and column-label layouts and data sections, and
// holds the summary, indent and grid settings, fonts and pens that its
// sections read while they lay out and draw.
//
// Built in steps: this is the part the sections use - the fields, the
// document binding, the default cell size and the queries. Making, linking
// and driving the sections (and the element the settings are saved in)
// join it later, in place; until then whoever owns the frame places and
// links the sections itself.
#pragma once

#include "Collections.h"
#include "CString.h"
#include "DrawObjects.h"
#include "FormatAtoms.h"
#include "Frame.h"
#include "wintypes.h"

class CAxisMap;
class CAxisMapSet;
class CFormatList;
class CMainDoc;
class CReportAxes;
class CXSection;
class CZRDatagrid;

class CSectionFrame : public CFrame {
public:
  CSectionFrame();
  // Deletes the sections it holds, and the axis-map set when it owns it.
  ~CSectionFrame() override;

  BOOL GetSummaryBreakdown() const override { return m_bShowSummaryBreakdown; }
  void SetSummaryBreakdown(BOOL bOn) override { m_bShowSummaryBreakdown = bOn; }
  BOOL IsSummaryShown(int nAxis) const override;
  void ShowSummary(int nAxis, BOOL bShow) override { SetSummaryShown(nAxis, bShow); }
  // Axis 0 the summary row, 1 the summary column: answers the flag; for
  // another axis nothing changes and the answer is axis - 1.
  int SetSummaryShown(int nAxis, BOOL bShow);

  // The frame's display axis maps; with bOwn the frame deletes the set.
  // Answers whether a set is present.
  BOOL AttachAxisMaps(CAxisMapSet *pSet, BOOL bOwn);
  CAxisMapSet *GetAxisMaps() const { return m_pAxisMaps; }
  CAxisMap *GetMap(int nAxis) const;

  // Takes the view's document's datagrid, axes and format list; 0 without
  // a datagrid or a format list.
  int BindDocument();
  CMainDoc *GetDocument() const;
  BOOL IsExplorerMode() const;

  // The default row height is the absolute height of the default format's
  // font as the device context measures it, the default column width six
  // times that.
  void MeasureFont(CDC *pDC);
  int GetDefaultRowHeight() const { return m_nDefaultRowHeight; }
  int GetDefaultColumnWidth() const { return m_nDefaultColumnWidth; }

  // ---- queries of the section layouts ----
  int GetSetsPatternIndex() const { return m_nSetsPatternIndex; }
  BOOL GetShowSummaryRow() const { return m_bShowSummaryRow; }
  BOOL HasFloatingBoundary() const { return m_nFloatingRowBoundary != -1; }
  // The row labels are not laid out as a financial statement.
  BOOL IsStandardLayout() const;
  // The financial layout's mode (1 skips summary entries), 0 for a
  // standard layout.
  int GetFinancialMode() const;
  // The first row-label layout's width when the row labels float among the
  // columns, else 0.
  int GetFloatingLabelWidth(CDC *pDC);
  // The summary row (column) is pinned in sections of its own.
  BOOL IsSummaryPinned(int nAxis) const { return nAxis == 0 ? m_bFloatingSummaryRow : m_bFloatingSummaryColumn; }
  CPen *GetGridPen() { return &m_gridPen; }
  // The pen of the lines between detail entries.
  CPen *GetDetailPen() { return &m_dottedPen; }

  // ---- fields, in the frame's order ----
  CAxisMapSet *m_pAxisMaps = nullptr;
  BOOL m_bOwnsMaps = 0;
  CReportAxes *m_pAxes = nullptr;
  // The eight sections, owned: the label layouts, then the data sections.
  CXSection *m_pRowLabels = nullptr;
  CXSection *m_pColLabels = nullptr;
  CXSection *m_pData = nullptr;
  CXSection *m_pRowLabels2 = nullptr;
  CXSection *m_pData21 = nullptr;
  CArray<int, int> m_rowLevelFlags;
  CArray<int, int> m_columnLevelFlags;
  CXSection *m_pColLabels2 = nullptr;
  CXSection *m_pData12 = nullptr;
  CXSection *m_pData22 = nullptr;
  CZRDatagrid *m_pDatagrid = nullptr;
  CFormatList *m_pFormatList = nullptr;
  CFontAtom m_rowFont;
  CFontAtom m_columnFont;
  BOOL m_bShowSets = 0;
  BOOL m_bShowSummaryRow = 1;
  BOOL m_bShowSummaryColumn = 1;
  BOOL m_bShowSummaryBreakdown = 1;
  BOOL m_bSectionsMade = 0;
  BOOL m_bFloatingSummaryRow = 0;
  BOOL m_bFloatingSummaryColumn = 0;
  // Set while the frame measures its layouts: the sections then size
  // themselves from their own rectangles.
  BOOL m_bMeasuring = 0;
  int32_t m_nSetsPatternIndex = 7;
  BOOL m_bSetsDrawn = 0;
  CPen m_nullPen{5, 0, 0};
  CPen m_gridPen{6, 0, 0xAAAAAA};
  CPen m_dottedPen{2, 1, 0xC0C0C0};
  CString m_strSummaryRow;
  CString m_strSummaryColumn;
  BOOL m_bUserSummaryRow = 0;
  BOOL m_bUserSummaryColumn = 0;
  BOOL m_bAutoIndent = 0;
  int32_t m_nIndentSetting = 2;
  BOOL m_bLabelGrid = 1;
  BOOL m_bDataGrid = 1;
  BOOL m_bRowDetailGrid = 1;
  BOOL m_bColumnDetailGrid = 1;
  int32_t m_nDefaultColumnWidth = -1;
  int32_t m_nDefaultRowHeight = -1;
  BOOL m_bDrawing = 0;
  // The visible column before which the row labels are placed; -1 none.
  int32_t m_nFloatingRowBoundary = -1;

protected:
  explicit CSectionFrame(DWORD nKind);
};
