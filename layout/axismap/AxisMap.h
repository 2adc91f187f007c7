// Which entries of an axis's display list a layout shows, and the two index
// spaces every layout computation uses: an actual index is a position in
// the display list, a visible index a position among the shown entries.
// Nesting levels count outward from the entry's innermost member (0).
#pragma once

#include "Collections.h"
#include "wintypes.h"

class CMainDoc;
class CMainView;
class CReportAxes;

// The axes number an entry's levels from its outermost member (0), the
// layouts from its innermost: the axes' level of a layout level of the entry
// at nIndex, or a level the axes answer "none" to when the entry has no such
// level. Every layout level handed to a level-taking operation of the axes
// goes through here; counts (group starts and ends, depths) need not, as
// the axes count them from the innermost member too.
int ToAxesLevel(CReportAxes *pAxes, int nAxis, int nIndex, int nLevel, int nList);
// The entry's member at the (layout) level is the one at the next outer
// level and not a bin member, or it has a member at neither: one member
// spans both levels on this line. 0 for a negative index.
BOOL IsGroupEndAt(CReportAxes *pAxes, int nAxis, int nIndex, int nLevel, int nList);

class CAxisMap {
public:
  // The translation answers an index out of range with this, and a hidden
  // actual entry with kHidden.
  static constexpr int kOutOfRange = -1;
  static constexpr int kHidden = -2;

  CAxisMap(CMainDoc *pDoc, int nAxis);
  CAxisMap(const CAxisMap &) = delete;
  CAxisMap &operator=(const CAxisMap &) = delete;

  void SetHideSummaries(BOOL b) {
    m_bHideSummaries = b;
    UpdateMappedFlag();
  }
  void SetHideSummaryBreakdown(BOOL b) {
    m_bHideSummaryBreakdown = b;
    UpdateMappedFlag();
  }
  void SetHideRankMembers(BOOL b) {
    m_bHideRankMembers = b;
    UpdateMappedFlag();
  }
  // The owner's copy of the nesting levels' SummaryHidden values.
  void SetLevelFlags(const CArray<int, int> &flags);
  void UpdateMappedFlag();
  // Recomputes both translations; 1.
  int Rebuild();

  BOOL IsActive() const { return m_bMapped || m_bHideLevelSummaries; }
  BOOL IsHidden(int nActual);
  int GetVisibleCount();
  int VisibleToActual(int nVisible) const;
  int ActualToVisible(int nActual) const;
  BOOL IsLevelEnd(int nActual, int nLevel);
  BOOL IsLevelEndAt(int nVisible, int nLevel);
  int GetGroupStartDepth(int nVisible);
  int GetGroupEndDepth(int nVisible);
  // The first level above nLevel at which the entry no longer ends, at most
  // one more than the depth of the first shown entry; -1 when required and
  // the entry does not end at nLevel.
  int GetSpanEndLevel(int nVisible, int nLevel, BOOL bRequire);
  BOOL IsBinTreeMember(int nVisible, int nLevel);
  BOOL TestMemberCategory(int nIndex, int nLevel, int nList);
  BOOL HasGroupSummary();
  int GetBlankCount(int nVisible, int nLevel, int nList);

  int GetAxisNumber() const { return m_nAxis; }
  CMainView *GetView() const { return m_pView; }
  CReportAxes *GetAxes() const { return m_pAxes; }
  int GetTotal() const { return m_nTotal; }
  BOOL GetHideLevelSummaries() const { return m_bHideLevelSummaries; }
  BOOL GetHideSummaries() const { return m_bHideSummaries; }
  BOOL GetHideRankMembers() const { return m_bHideRankMembers; }

private:
  int AxisCount() const;
  int AxesLevel(int nIndex, int nLevel) const;
  BOOL IsSummary(int nActual, int nLevel) const;
  // The entry's member at the level is the one at the next outer level and
  // not a bin member, or it has a member at neither.
  BOOL IsGroupEnd(int nActual, int nLevel) const;
  int FoldedDepth(int nVisible, bool bEnd);

  BOOL m_bMapped = 0;
  BOOL m_bHideSummaries = 0;
  BOOL m_bHideRankMembers = 0;
  BOOL m_bHideLevelSummaries = 0;
  BOOL m_bHideSummaryBreakdown = 0;
  CArray<int, int> m_levelFlags;
  int m_nAxis;
  CMainView *m_pView = nullptr;
  CReportAxes *m_pAxes = nullptr;
  int m_nTotal = 0;
  int m_nVisible = 0;
  CArray<int, int> m_actualToVisible;
  CArray<int, int> m_visibleToActual;
};

// One map per axis of a document: rows (0), columns (1), layers (2).
class CAxisMapSet {
public:
  static constexpr int kAxes = 3;
  explicit CAxisMapSet(CMainDoc *pDoc);
  ~CAxisMapSet();
  CAxisMapSet(const CAxisMapSet &) = delete;
  CAxisMapSet &operator=(const CAxisMapSet &) = delete;

  // Null outside 0..2, or when that map could not be made.
  CAxisMap *GetMap(int nAxis) const { return nAxis >= 0 && nAxis < kAxes ? m_pMaps[nAxis] : nullptr; }
  CMainDoc *GetDocument() const { return m_pDoc; }
  CReportAxes *GetAxes() const { return m_pAxes; }

private:
  CMainDoc *m_pDoc;
  CReportAxes *m_pAxes = nullptr;
  CAxisMap *m_pMaps[kAxes] = {nullptr, nullptr, nullptr};
};
