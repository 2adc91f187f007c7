// The financial label layout of row labels: every level of an entry on a
// line of its own, indented 15 units per level, labels spanning from their
// indent to the end of one header extent, like a financial statement. In
// mode 1 summary entries get no line of their own: the headings of their
// groups show the summary's data.
#pragma once

#include "Collections.h"
#include "LabelSection.h"

class CXFinancialLayout : public CXLabelSection {
public:
  static constexpr int kIndent = 15;

  CXFinancialLayout(int nOrientation, CSectionFrame *pFrame);
  ~CXFinancialLayout() override;

  BOOL GetCellRect(CDC *pDC, int nIndex, int nLevel, CRect *pOut, BOOL bClip) override;
  void Layout(CDC *pDC, const CRect &rect, int nFirstRow, int nFirstCol) override;
  CSize GetLabelSize(CDC *pDC, int nAlong, int nSpan, int nLevel) override;
  int GetFitCount(int nFirst, BOOL bBackwards, CDC *pDC) override;
  int Paginate(CDC *pDC, const CRect &rect, CArray<int, int> &breaks, DWORD nOptions, int nHeader,
               int nTrailer) override;
  int16_t GetZoomPercent(const CRect &rect, int nExtra, int nExtra2) override;
  int GetLevelOffset(int nIndex, int nLevel) override;
  BOOL IsSpanningSummary(int nLevel) override;
  BOOL AdjustIndent(int &nAlign, int &nLeft, int nLevelOffset) override;

  // The frame's Layout value: 1 skips summaries, 2 keeps them.
  void SetSkipSummaries(BOOL bSkip) { m_bSkipSummaries = bSkip ? 1 : 0; }
  BOOL GetSkipSummaries() const { return m_bSkipSummaries; }

protected:
  // Lays out the current entry; 0 when it did not fit.
  int LayoutEntry(CDC *pDC, const CRect &rect);
  // The line of the current entry at the level, or null when it has none.
  CXLabelLine *MakeLine(CDC *pDC, int nLevel);
  // The room an entry takes: its level lines with their blank lines.
  int GetEntryExtent(int nIndex);
  // Whether the level line of an entry takes room.
  BOOL TakesRoom(int nIndex, int nLevel);

  int m_bSkipSummaries = 0;
  // Emptied at each layout.
  CPtrList m_extraLines{10};
};
