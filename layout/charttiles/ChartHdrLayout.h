// The column headers above a compound chart's tiles: a standard layout
// whose entry extents are the header tile side's, whose innermost level has
// no header row of its own when outer levels exist, and whose walks (fit
// counts, page breaks) go tile by tile.
#pragma once

#include "StandardLayout.h"
#include "XAxis.h"

class CVZBase;

class CChartHdrLayout : public CXStandardLayout {
public:
  // The key of a header row's stored extent is its level less this.
  static constexpr int kLevelKeyOffset = 10;

  CChartHdrLayout(int nOrientation, CSectionFrame *pFrame);

  // ---- CXSection -----------------------------------------------------------------------
  // A single-level header borders no cell: answers 1.
  BOOL DrawCell(CDC *pDC, CRect &rect, BOOL bFill, BOOL bExtend, BOOL bGrid, int nClipMode, CXAxis *pAxis,
                int nLevel, int nBlank) override;

  // ---- CXLabelSection ------------------------------------------------------------------
  BOOL IsChartLayout() override { return 1; }
  // Pie, 3-D bar and scatter charts.
  BOOL IsSquareTiles() override;
  void DrawLabel(CDC *pDC, int x, int y, int nAlong, int nLevel, BOOL bGrid, int nSpan) override;
  void DrawLabelText(CXCellText &text) override;
  CXLabelLine *AddLine(CDC *pDC, int nIndex, int nLevel, int nExtent, BOOL bAtTail) override;
  int GetFitCount(int nFirst, BOOL bBackwards, CDC *pDC) override;
  int Paginate(CDC *pDC, const CRect &rect, CArray<int, int> &breaks, DWORD nOptions, int nHeader,
               int nTrailer) override;
  BOOL IsSpanningSummary(int nLevel) override;
  BOOL GetSpecialLabel(CString &text) override;
  BOOL CanPlace() override;
  int GetLevelExtent(int nLevel) override;
  int GetHeaderExtent() override;

  // ---- CXStandardLayout ----------------------------------------------------------------
  int LayoutLines(CDC *pDC, int nFirst, int nCount, const CRect &rect, BOOL bAtTail) override;

  // The column chart extent map of the frame's chart kind.
  CExtentMap *GetChartExtentMap();
  CVZBase *GetChart() const;
  // The header has one nesting level.
  BOOL IsSingleLevel() const;
  // The first column's nesting group has a summary member.
  BOOL GroupHasSummary() const;
  BOOL IsFirstColumnMeasure() const;
  // The current entry is the last of a single-level header whose first
  // column is a measure.
  BOOL IsMeasureTail() const;

  CExtentMap *m_pColumnMap = nullptr;
  CExtentMap *m_pSquareColumnMap = nullptr;
};
