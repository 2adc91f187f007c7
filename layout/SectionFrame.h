// The frame laid out as a grid of sections (the cross-tab and the compound
// chart): it owns its row- and column-label layouts and data sections, and
// holds the summary, indent and grid settings, fonts and pens that its
// sections read while they lay out and draw. It makes its sections when
// first attached to a view, keeps its display maps in step with the
// document's summary settings and drives measuring, drawing and page
// breaking through the sections.
#pragma once

#include "Collections.h"
#include "CString.h"
#include "DataScrollFrame.h"
#include "DrawObjects.h"
#include "FormatAtoms.h"
#include "wintypes.h"

class CAxisMap;
class CAxisMapSet;
class CFormatList;
class CMainDoc;
class CReportAxes;
class CXSection;
class CZRDatagrid;

class CSectionFrame : public CDataScrollFrame {
public:
  // Flags of a drawing: the pinned summary row (1) and column (2) may be
  // drawn, the row labels (4) and the column labels (0x40) are drawn.
  enum : DWORD {
    DRAW_SUMMARY_ROW = 0x01,
    DRAW_SUMMARY_COLUMN = 0x02,
    DRAW_ROW_LABELS = 0x04,
    DRAW_COLUMN_LABELS = 0x40,
  };

  CSectionFrame();
  // Releases the sections (ReleaseResources of this class).
  ~CSectionFrame() override;

  // ---- CFrame ----
  // PrepareSections.
  int OnAttach() override { return PrepareSections(); }
  // Measures and draws the sections from row x and column y, the label
  // layouts' first lines kept.
  void Draw(CDC *pDC, const CRect *pRect, int x, int y) override;
  // Draw through a device context of our own.
  void Paint(CDC *pDC, const CRect *pRect, int x, int y) override;
  int DrawFrame(CDC *pDC, CRect rect) override;
  void ShowSummary(int nAxis, BOOL bShow) override { SetSummaryShown(nAxis, bShow, nullptr); }
  BOOL IsSummaryShown(int nAxis) const override;
  void SetSummaryBreakdown(BOOL bOn) override { m_bShowSummaryBreakdown = bOn; }
  BOOL GetSummaryBreakdown() const override { return m_bShowSummaryBreakdown; }

  // ---- CDataScrollFrame ----
  // Deletes the pens' drawing objects and the eight sections.
  void ReleaseResources() override;
  // Sets the fixed sizes of the pinned summary layouts, then the label
  // layouts page the columns and the rows. Answers rows x columns when
  // there are column starts or no row starts, else the row starts.
  int GetPageBreaks(CDC *pDC, const CRect &page, CArray<int, int> &rowStarts, CArray<int, int> &columnStarts,
                    int nStart, DWORD nFlags) override;

  // ---- operations appended by section frames, in order ----
  virtual void DrawFrameOwnDC(CRect rect);
  // Places and draws the sections; nothing here.
  virtual void PlaceFloatingSummaries(CDC *, const CRect &, int /*nFirstRow*/, int /*nFirstCol*/, DWORD /*nFlags*/) {}
  virtual BOOL GetAutoIndent() const { return 0; }
  virtual BOOL GetFloatingSummaryColumn() const { return 0; }
  virtual BOOL GetFloatingSummaryRow() const { return 0; }
  // Axis 0 the summary row, 1 the summary column: answers the flag; for
  // another axis nothing changes and the answer is axis - 1.
  virtual int SetSummaryShown(int nAxis, BOOL bShow, void *pIgnored = nullptr);
  virtual void ReservedHook() {}
  virtual int ReservedSectionQuery() const { return 0; }
  // Makes the sections; 0 when none could be made.
  virtual BOOL CreateSections() { return 0; }
  virtual void BindSectionMaps() {}
  virtual void LinkSections() {}
  // MeasureFont, then the row-label layout fits its header to its labels.
  // With bLastOnly a data section fits only its last row.
  virtual void MeasureLayouts(CDC *pDC, BOOL bLastOnly);
  // The view's row-size map, when it holds entries, becomes the row-label
  // layout's extent map.
  virtual void InstallExtentMaps();

  // On first use makes the sections (-1 when that fails; not tried
  // again), then hands the axis maps to the label layouts and binds the
  // sections' maps; 0.
  int PrepareSections();
  // Carries the summary settings (explorer mode) or shows every summary
  // (reporter mode) into the row and column maps and rebuilds them; 1.
  int RebuildSectionMaps();
  // The summary row (column) may be pinned below (right of) the grid.
  BOOL CanFloatSummaryRow();
  BOOL CanFloatSummaryColumn();
  // Axis 0 rows, 1 columns; another axis 1.
  BOOL CanFloatSummary(int nAxis);
  // The visible columns before the floating row boundary; -1 without one.
  int GetFloatingColumnCount();
  // Draws the sections through PlaceFloatingSummaries, on an output device
  // whose output and attribute handles are one with the grey grid pen.
  void DrawSections(CDC *pDC, const CRect &rect, int nFirstRow, int nFirstCol, DWORD nFlags);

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
  BOOL IsFinancialModeZero() const { return GetFinancialMode() == 0; }
  // The first row-label layout's width when the row labels float among the
  // columns, else 0.
  int GetFloatingLabelWidth(CDC *pDC);
  // The summary row (column) is pinned in sections of its own.
  BOOL IsSummaryPinned(int nAxis) const { return nAxis == 0 ? m_bFloatingSummaryRow : m_bFloatingSummaryColumn; }
  CPen *GetGridPen() { return &m_gridPen; }
  // The pen of the lines between detail entries.
  CPen *GetDetailPen() { return &m_dottedPen; }

  // ---- fields, in the frame's order ----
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
  // Show sets, the summary breakdown and the sets pattern index start as
  // a "Crosstab" element without them reads them.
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
  LOGBRUSH m_gridBrush{0, 0xC0C0C0, 0};
  int32_t m_nGridBrushWords[2] = {1, 3};
  CString m_strSummaryRow;
  CString m_strSummaryColumn;
  BOOL m_bUserSummaryRow = 0;
  BOOL m_bUserSummaryColumn = 0;
  BOOL m_bAutoIndent = 0;
  CBrush m_setsBrush;
  int32_t m_nIndentSetting = 2;
  BOOL m_bLabelGrid = 1;
  BOOL m_bDataGrid = 1;
  BOOL m_bRowDetailGrid = 1;
  BOOL m_bColumnDetailGrid = 1;
  int32_t m_nDefaultColumnWidth = -1;
  int32_t m_nDefaultRowHeight = -1;
  BOOL m_bDrawing = 0;
  int32_t m_nSpare = 0;
  // The visible column before which the row labels are placed; -1 none.
  int32_t m_nFloatingRowBoundary = -1;

protected:
  explicit CSectionFrame(DWORD nKind);
  // The flags of a whole drawing: both label layouts, and the summary row
  // and column where they may be pinned.
  DWORD GetDrawFlags();
  BOOL CanFloatSummaryOn(int nAxis);
  // The extent of the last entry a label layout's extent axis shows; -1
  // (computed) when it shows none.
  static int LastEntryExtent(CXSection *pSection);
  // The eight section slots, in the frame's order.
  CXSection **SectionSlot(int nIndex);
  static constexpr int kSections = 8;
};
