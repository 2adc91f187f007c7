// The standard label layout: one label column (header row) per nesting
// level side by side, outer labels spanning their groups. Besides laying
// out the lines from a first index into a rectangle it answers how many
// entries fit, where the page breaks fall and which zoom fits the axis.
#pragma once

#include "Collections.h"
#include "LabelSection.h"

// Options of a page-break walk.
enum : DWORD {
  // Every page after the first repeats the header.
  LAYOUT_REPEAT_HEADER = 0x1,
  // The trailer (the pinned summary) is repeated on every page of rows
  // (columns).
  LAYOUT_ROW_TRAILER = 0x2,
  LAYOUT_COLUMN_TRAILER = 0x4,
};

class CXStandardLayout : public CXLabelSection {
public:
  CXStandardLayout(int nOrientation, CSectionFrame *pFrame);

  BOOL GetCellRect(CDC *pDC, int nIndex, int nLevel, CRect *pOut, BOOL bClip) override;
  void Layout(CDC *pDC, const CRect &rect, int nFirstRow, int nFirstCol) override;
  int FindGroupStart(int nIndex, int nLevel, int *pOffset) override;
  int GetFitCount(int nFirst, BOOL bBackwards, CDC *pDC) override;
  BOOL IsLevelShown(int nIndex, int nLevel) override;
  int Paginate(CDC *pDC, const CRect &rect, CArray<int, int> &breaks, DWORD nOptions, int nHeader,
               int nTrailer) override;
  int16_t GetZoomPercent(const CRect &rect, int nExtra, int nExtra2) override;
  int GetLevelOffset(int nIndex, int nLevel) override;
  void SetLevelStarts(int nIndex, int nPosition) override;

  virtual void InitStandard();
  // Lays out the entries from nFirst while below nCount; answers the
  // answer of the last entry laid out (0: it did not fit), or nCount.
  virtual int LayoutLines(CDC *pDC, int nFirst, int nCount, const CRect &rect, BOOL bAtTail);

  // All entries of the axis fit in the rectangle from index 0.
  BOOL FitsFromStart(const CRect &rect, int nCount);

protected:
  // Lays out the current entry; 0 when it did not fit.
  int LayoutEntry(CDC *pDC, const CRect &rect, BOOL bAtTail);
  void DrawEntryLabels(CDC *pDC, int nUpTo, int nExtent);
  // The offset just after the group's last line at the level.
  int FindGroupEnd(int nIndex, int nLevel);

  // Per level, where the group holding the current entry began along the
  // axis; valid during one layout.
  CWordArray m_levelStarts;
};
