// The extent axis of a label layout: it walks the axis in visible indexes
// (current index and running position) and answers every extent the layout
// needs - entry extents, blank lines, label columns (header rows) and the
// whole header - with the defaults that apply when the report sets none.
// The row axis runs down the page, the column axis across it; both go
// through the display axis map before they ask the cross-tab model.
//
// Sizes come from font heights alone: the device context every frame draws
// on measures every text as 0 x 0, so "the height of the font" is the
// absolute logical height of the selected font. The report's default font
// (height -13) therefore gives the defaults of a 13-high font.
//
// Products and sums of extents are computed in 64 bits and held to 32.
#pragma once

#include <cstdint>

#include "Collections.h"
#include "ObjectRoot.h"
#include "Section.h"
#include "wintypes.h"

class CAxisMap;
class CAxisMapSet;
class CDC;
class CReportAxes;
class CString;
class CXLabelSection;

// The view's map of user extents of one axis: actual index to extent; key
// -1 holds the header extent.
using CExtentMap = CMap<int, int, int, int>;

class CXAxis {
public:
  // The key of the header extent in an extent map.
  static constexpr int kHeaderKey = -1;

  CXAxis(CReportAxes *pAxes, CXLabelSection *pSection, int nAxis);
  virtual ~CXAxis() = default;
  CXAxis(const CXAxis &) = delete;
  CXAxis &operator=(const CXAxis &) = delete;

  // ---- orientation -----------------------------------------------------------------
  virtual void MakeRect(int nAlong, int nAcross, int nAlongSize, int nAcrossSize, CRect *pOut) const = 0;
  // The current entry would end past the rectangle.
  virtual BOOL IsPastEnd(int nLeft, int nTop, int nRight, int nBottom) = 0;
  virtual BOOL IsBefore(int nLead1, int nLead2, int x, int y, int nLimit) const = 0;
  virtual BOOL EndsBefore(const CRect &first, const CRect &second) const = 0;
  virtual int GetAvailableExtent(CDC *pDC) = 0;
  virtual void MakePoint(CPoint *pOut, int nAcross) const = 0;
  virtual int AlongSize(int nWidth, int nHeight) const = 0;
  virtual int AcrossSize(int nWidth, int nHeight) const = 0;

  // Null is ignored.
  void SetAxisMaps(CAxisMapSet *pSet);
  void SetExtentMap(CExtentMap *pMap) { m_pExtentMap = pMap; }
  CExtentMap *GetExtentMap() const { return m_pExtentMap; }
  BOOL IsColumnAxis() const { return m_nAxis == 1; }
  int GetAxisNumber() const { return m_nAxis; }
  CAxisMap *GetMap() const { return m_pMaps[m_nAxis]; }
  CReportAxes *GetAxes() const { return m_pAxes; }

  // ---- the walk --------------------------------------------------------------------
  int GetCurrent() const { return m_nCurrent; }
  int GetPosition() const { return m_nPos; }
  void MoveTo(int nIndex, int nPosition) {
    m_nCurrent = nIndex;
    m_nPos = nPosition;
  }
  void SetPosition(int nPosition) { m_nPos = nPosition; }
  // Moves the position on by the current entry's extent and steps to the
  // next entry.
  void Advance();

  // ---- indexes ---------------------------------------------------------------------
  // The shown entries; 0 without a map.
  int GetCount() const;
  // The actual index of a visible one, -1 when out of range or unmapped.
  int ToActual(int nVisible) const;
  // The shown entries less the trailing summary the frame pins in a
  // section of its own.
  int GetUnpinnedCount() const;
  // The entry's number of nesting levels; 0 without an entry.
  int GetDepth(int nVisible) const;
  BOOL IsSummary(int nVisible, int nLevel) const;
  BOOL IsLevelEnd(int nVisible, int nLevel) const;
  int GetBlankCount(int nVisible, int nLevel) const;
  // The axes' number of a level of the entry at an actual index: the axes
  // count levels from the outermost member.
  int AxesLevel(int nActual, int nLevel) const;

  // ---- extents ---------------------------------------------------------------------
  // The along extent of an entry (blank 0) or of one of its blank lines.
  int GetExtent(int nIndex, int nLevel, int nBlank);
  // Blank lines of every level from 0 to the entry's start level.
  int GetBlankExtentSum(int nIndex);
  // Blank lines of one level.
  int GetLevelBlankSum(int nIndex, int nLevel);
  // An entry with the blank lines of its levels up to its start level; the
  // entry becomes the current one.
  int GetEntryRoom(int nIndex);
  // The room a fit count fills: the available extent, less the floating row
  // labels in a column section.
  int64_t GetFitRoom(CDC *pDC);
  // How many entries from nFirst (forward below nCount, or back to 0) fit
  // in the room, each taking entryRoom(index); at least 1.
  template <class Room> int CountFit(int nFirst, BOOL bBackwards, int nCount, int64_t room, Room &&entryRoom) {
    int64_t sum = 0;
    int nFit = 0;
    MoveTo(0, 0);
    for (int i = nFirst; bBackwards ? i >= 0 : i < nCount; i += bBackwards ? -1 : 1) {
      sum += entryRoom(i);
      if (sum > room) break;
      ++nFit;
    }
    return nFit > 1 ? nFit : 1;
  }
  // The zoom that fits the whole axis, each entry taking entryRoom(index),
  // with the extras beside it (the second stands for the last entry) into
  // the rectangle; 100 without entries.
  template <class Room> int16_t ZoomToFit(const CRect &rect, int nExtra, int nExtra2, Room &&entryRoom) {
    const int nCount = GetCount();
    if (nCount == 0) return 100;
    int64_t total = int64_t(nExtra) + nExtra2;
    const int nEntries = nExtra2 ? nCount - 1 : nCount;
    MoveTo(0, 0);
    for (int i = 0; i < nEntries; ++i) total += entryRoom(i);
    return ZoomPercent(AlongSize(rect.Width(), rect.Height()), total);
  }
  // The zoom that fits a total into the room, as a 16-bit percentage.
  static int16_t ZoomPercent(int nRoom, int64_t total);
  int DefaultExtent(int nLevel);
  int DefaultHeaderExtent();
  // The across size of one label column (header row).
  int GetLevelExtent(int nIndex, int nLevel);
  // The across size of the whole header.
  int GetHeaderExtent();

  // ---- groups ----------------------------------------------------------------------
  int GetStartLevel(int nIndex) const;
  int GetEndLevel(int nIndex) const;
  int GetEndDepth(int nIndex) const;
  // The entry ends at every level below nLevel.
  BOOL EndsBelow(int nIndex, int nLevel) const;

  // ---- formats and labels (current entry) ------------------------------------------
  LONG GetMemberFormatId(int nLevel) const;
  LONG GetMemberFormat(int nIndex, int nLevel, int nBlank) const;
  CString GetLabel(int nLevel) const;

protected:
  // The default cell height and width of the owning frame.
  int DefaultCellHeight() const;
  int DefaultCellWidth() const;
  BOOL LookupExtent(int nKey, int &nValue) const;

  CReportAxes *m_pAxes;
  CXLabelSection *m_pSection;
  int m_nAxis;
  int m_nCurrent = 0;
  int m_nPos = 0;
  CAxisMapSet *m_pAxisMaps = nullptr;
  CAxisMap *m_pMaps[3] = {nullptr, nullptr, nullptr};
  CExtentMap *m_pExtentMap = nullptr;
};

class CXRowAxis : public CXAxis {
public:
  CXRowAxis(CReportAxes *pAxes, CXLabelSection *pSection) : CXAxis(pAxes, pSection, 0) {}

  void MakeRect(int nAlong, int nAcross, int nAlongSize, int nAcrossSize, CRect *pOut) const override;
  BOOL IsPastEnd(int nLeft, int nTop, int nRight, int nBottom) override;
  BOOL IsBefore(int nLead1, int nLead2, int x, int y, int nLimit) const override;
  BOOL EndsBefore(const CRect &first, const CRect &second) const override;
  int GetAvailableExtent(CDC *pDC) override;
  void MakePoint(CPoint *pOut, int nAcross) const override;
  int AlongSize(int, int nHeight) const override { return nHeight; }
  int AcrossSize(int nWidth, int) const override { return nWidth; }
};

class CXColumnAxis : public CXAxis {
public:
  CXColumnAxis(CReportAxes *pAxes, CXLabelSection *pSection) : CXAxis(pAxes, pSection, 1) {}

  void MakeRect(int nAlong, int nAcross, int nAlongSize, int nAcrossSize, CRect *pOut) const override;
  BOOL IsPastEnd(int nLeft, int nTop, int nRight, int nBottom) override;
  BOOL IsBefore(int nLead1, int nLead2, int x, int y, int nLimit) const override;
  BOOL EndsBefore(const CRect &first, const CRect &second) const override;
  int GetAvailableExtent(CDC *pDC) override;
  void MakePoint(CPoint *pOut, int nAcross) const override;
  int AlongSize(int nWidth, int) const override { return nWidth; }
  int AcrossSize(int, int nHeight) const override { return nHeight; }
};
