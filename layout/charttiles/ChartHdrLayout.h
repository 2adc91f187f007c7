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
  // A single-level header draws no text unless its group has a summary or
  // the text is the measure tail's.
  void DrawCellText(CXCellText &text) override;

  // ---- CXLabelSection ------------------------------------------------------------------
  BOOL IsChartLayout() override { return 1; }
  // Pie, 3-D bar and scatter charts.
  BOOL IsSquareTiles() override;
  CXLabelLine *AddLine(CDC *pDC, int nIndex, int nLevel, int nExtent, BOOL bAtTail) override;
  int GetFitCount(int nFirst, BOOL bBackwards, CDC *pDC) override;
  int Paginate(CDC *pDC, const CRect &rect, CArray<int, int> &breaks, DWORD nOptions, int nHeader,
               int nTrailer) override;
  BOOL IsSpanningSummary(int nLevel) override;
  // The measure tail's spanning label is the special label.
  void GetLabelText(CFormatPainter &painter, int nLevel, CString &text, CRect &rect, int &nAlign) override;
  BOOL GetSpecialLabel(CString &text) override;
  using CXStandardLayout::CanPlace;
  // By pages: the current entry fits when its header tile, cut to the
  // rectangle's right edge, goes on past it, or the next tile ends within
  // that edge.
  BOOL CanPlace(CDC *pDC, const CRect &rect) override;
  int GetLevelExtent(int nLevel) override;
  int GetHeaderExtent() override;

  // ---- CXStandardLayout ----------------------------------------------------------------
  int LayoutLines(CDC *pDC, int nFirst, int nCount, const CRect &rect, BOOL bAtTail) override;

  // The column chart extent map of the frame's chart kind.
  CExtentMap *GetChartExtentMap();
  CVZBase *GetChart() const;
  BOOL IsFirstColumnMeasure() const;
  // The current entry is the last of a single-level header whose first
  // column is a measure.
  BOOL IsMeasureTail() const;

  CExtentMap *m_pColumnMap = nullptr;
  CExtentMap *m_pSquareColumnMap = nullptr;
};
