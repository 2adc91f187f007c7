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

// A page-break walk of a label layout over its whole axis: the room of a
// page, the entries walked (the trailing summary stands apart in explorer
// mode when there is a trailer), the running position and the pages made.
// A growth failure of the breaks array throws.
class CPageWalk {
public:
  CPageWalk(CXLabelSection &section, const CRect &rect, CArray<int, int> &breaks, DWORD nOptions, int nHeader,
            int nTrailer);
  int GetEntries() const { return m_nEntries; }
  BOOL RepeatsHeader() const { return (m_nOptions & LAYOUT_REPEAT_HEADER) != 0; }
  // The trailer, once a page, on the page of an entry of depth 1 or less
  // when the options repeat it.
  void AddPageTrailer(int nDepth);
  // The entry starts a new page, the position restarting there.
  void Break(int nIndex, int64_t restart);
  // The trailer after the last page when it is not repeated; the pages.
  int Finish();

  int64_t m_room;
  int64_t m_pos;
  int m_nHeader;
  int m_nPageStart = 0;
  int m_nPages = 1;
  BOOL m_bHeaderAdded = 0;

private:
  CArray<int, int> &m_breaks;
  DWORD m_nOptions;
  int m_nTrailer;
  BOOL m_bExplorer;
  DWORD m_nTrailerFlag;
  int m_nCount;
  int m_nEntries = 0;
  BOOL m_bTrailerAdded = 0;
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
  int PaginateWalk(CDC *pDC, const CRect &rect, CArray<int, int> &breaks, DWORD nOptions, int nHeader, int nTrailer);
  // Lays out the current entry; 0 when it did not fit.
  int LayoutEntry(CDC *pDC, const CRect &rect, BOOL bAtTail);
  void DrawEntryLabels(CDC *pDC, int nUpTo, int nExtent);
  // The offset just after the group's last line at the level.
  int FindGroupEnd(int nIndex, int nLevel);

  // Per level, where the group holding the current entry began along the
  // axis; valid during one layout. Full integers: a tall section places
  // groups past 65,535.
  CArray<int, int> m_levelStarts;
};
