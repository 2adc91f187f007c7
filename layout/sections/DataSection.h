// The section of a cross-tab's data cells: its rows are the lines its
// row-label section laid out, its columns those of its column-label
// section. It draws every cell with its format and text and fits row
// heights and column widths to the cell texts.
//
// The automatic fit writes the view's cross-tab extent maps, which it only
// ever raises.
#pragma once

#include "Section.h"

class CFormat;
class CXLabelSection;
struct CXLabelLine;

class CXDataSection : public CXSection {
public:
  // Text measured by the fit gets this added on both sides.
  static constexpr int kFitMargin = 8;

  CXDataSection(CSectionFrame *pFrame, CXLabelSection *pRowLabels, CXLabelSection *pColumnLabels);
  ~CXDataSection() override;

  // The column's horizontal span by the row's vertical span; 0 when a label
  // section is missing or has no such line.
  BOOL GetCellRect(CDC *pDC, int nRow, int nColumn, CRect *pOut, BOOL bClip) override;
  // The sums of the label sections' line extents.
  BOOL GetContentExtent(CDC *pDC, CRect *pOut, BOOL bForce) override;
  BOOL IsBeyond(CDC *pDC, int x, int y) override;

  void Draw(CDC *pDC, const CRect &rect);
  // Raises the row extents (only the last row's with bLastOnly) to the
  // tallest cell text of the row.
  void AutoFitCells(CDC *pDC, BOOL bLastOnly);
  // Raises the column extents to the cell texts of the row (an actual
  // index); answers the tallest measured cell.
  int AutoFitRowCells(CDC *pDC, int nRow);
  // The size of a cell's text (actual indexes), with room for one more
  // character and the margins.
  CSize MeasureCell(CDC *pDC, int nRow, int nColumn);

  CXLabelSection *m_pRowLabels;
  CXLabelSection *m_pColumnLabels;
  int m_nSavedState = 0;
  BOOL m_bStateSaved = 0;

private:
  void DrawCells(CDC *pDC);
  // A cell on a blank line: the two lines' member formats combined.
  void DrawSpanCell(CDC *pDC, CRect &rect, const CXLabelLine &row, const CXLabelLine &column);
  // Visible indexes; the cell's own format, or its members' at the levels
  // their spans end.
  void DrawDataCell(CDC *pDC, CRect &rect, int nRow, int nColumn);
  void DrawGridLines(CDC *pDC);
  // A level counted from an entry's innermost member (an actual index of
  // the display list) as the axes count it.
  int AxesLevel(int nAxis, int nActual, int nLevel) const;
  // A cell without a format of its own (an error value) has the default
  // format's.
  CFormatAtomCollection *OrDefault(CFormat *pFormat) const;
};
