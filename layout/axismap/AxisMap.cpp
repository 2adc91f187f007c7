/*
 * Decides which entries of an axis's display list are shown and translates between actual and
 * visible indexes. The hide settings and level flags feed IsHidden, and Rebuild runs it over the
 * whole list to fill both translation arrays. The setters change only the settings, so Rebuild has
 * to follow them before the translations are used. The level queries turn layout levels into the
 * axes' own through ToAxesLevel, and the set at the end owns one map per axis.
 */
#include "AxisMap.h"

#include <algorithm>
#include <new>

#include "AxisMember.h"
#include "MainDoc.h"
#include "ReportAxes.h"
#include "ReportAxis.h"
#include "ZRDatagrid.h"

// Without a document or a datagrid the axes stay null; AxisCount then answers 0 and the map is
// empty.
CAxisMap::CAxisMap(CMainDoc *pDoc, int nAxis) : m_nAxis(nAxis) {
  if (pDoc) {
    m_pView = pDoc->GetMainView();
    CZRDatagrid *pGrid = pDoc->GetDatagrid();
    m_pAxes = pGrid ? pGrid->GetAxes() : nullptr;
  }
}

// The flags take effect at the next Rebuild, which derives m_bHideLevelSummaries from them.
void CAxisMap::SetLevelFlags(const CArray<int, int> &flags) {
  m_levelFlags.RemoveAll();
  m_levelFlags.Append(flags);
}

void CAxisMap::UpdateMappedFlag() {
  m_bMapped = (m_bHideSummaries || m_bHideSummaryBreakdown || m_bHideLevelSummaries || m_bHideRankMembers) ? 1 : 0;
}

int CAxisMap::AxisCount() const { return m_pAxes ? m_pAxes->GetMemberCount(m_nAxis, AXIS_LIST_DISPLAYED) : 0; }

int ToAxesLevel(CReportAxes *pAxes, int nAxis, int nIndex, int nLevel, int nList) {
  // Below -1, so the axes take it for no level rather than the innermost.
  constexpr int kNoLevel = -2;
  if (!pAxes || nLevel < 0) return kNoLevel;
  // A depth below 1 counts as 1, so level 0 still maps to 0. With depth 3, levels 0, 1 and 2
  // become 2, 1 and 0, and level 3 has no counterpart.
  const int depth = std::max(pAxes->GetMemberDepth(nAxis, nIndex, nList), 1);
  return nLevel < depth ? depth - 1 - nLevel : kNoLevel;
}

int CAxisMap::AxesLevel(int nIndex, int nLevel) const {
  return ToAxesLevel(m_pAxes, m_nAxis, nIndex, nLevel, AXIS_LIST_DISPLAYED);
}

BOOL CAxisMap::IsSummary(int nActual, int nLevel) const {
  return m_pAxes && m_pAxes->IsSummaryMember(m_nAxis, nActual, AxesLevel(nActual, nLevel), AXIS_LIST_DISPLAYED);
}

BOOL IsGroupEndAt(CReportAxes *pAxes, int nAxis, int nIndex, int nLevel, int nList) {
  if (nIndex < 0 || !pAxes) return 0;
  CAxisMember *pInner =
      pAxes->GetMemberAtLevel(nAxis, nIndex, ToAxesLevel(pAxes, nAxis, nIndex, nLevel, nList), nList);
  CAxisMember *pOuter =
      pAxes->GetMemberAtLevel(nAxis, nIndex, ToAxesLevel(pAxes, nAxis, nIndex, nLevel + 1, nList), nList);
  if (!pInner && !pOuter) return 1;
  // Past the test above, equal pointers cannot be null, so the member's kind may be read.
  return pInner == pOuter && pInner->GetMemberKind() != MEMBER_KIND_BIN;
}

BOOL CAxisMap::IsGroupEnd(int nActual, int nLevel) const {
  return IsGroupEndAt(m_pAxes, m_nAxis, nActual, nLevel, AXIS_LIST_DISPLAYED);
}

BOOL CAxisMap::IsLevelEnd(int nActual, int nLevel) {
  // With the breakdown hidden, two neighbouring summary levels count as one span even where their
  // members differ.
  if (m_bHideSummaryBreakdown && IsSummary(nActual, nLevel) && IsSummary(nActual, nLevel + 1)) return 1;
  return IsGroupEnd(nActual, nLevel);
}

BOOL CAxisMap::IsLevelEndAt(int nVisible, int nLevel) { return IsLevelEnd(VisibleToActual(nVisible), nLevel); }

BOOL CAxisMap::IsHidden(int nActual) {
  if (!m_pAxes || nActual < 0) return 0;
  const int depth = m_pAxes->GetMemberDepth(m_nAxis, nActual, AXIS_LIST_DISPLAYED);
  if (m_bHideSummaries)
    for (int level = 0; level < depth; ++level)
      if (IsSummary(nActual, level)) return 1;
  if (m_bHideSummaryBreakdown) {
    // Hidden: a summary above an ordinary member - an outer total broken
    // down by inner members goes; inner totals and the grand total stay.
    bool inner = false, broken = false;
    // Runs from the innermost level outward. Ordinary, summary hides the entry at level 1, as no
    // summary lies inside it; summary, ordinary, summary hides it at level 2. Summary, summary,
    // ordinary stays, and so does an entry of summaries only.
    for (int level = 0; level < depth; ++level) {
      if (!IsSummary(nActual, level)) {
        broken = true;
      } else if (level == 0) {
        inner = true;
      } else if (!inner || (level >= 2 && broken)) {
        return 1;
      }
    }
  }
  // The flags are indexed by layout level. A flagged summary that ends at its level stays, because
  // its member also spans the next outer level.
  if (m_bHideLevelSummaries)
    for (int level = 0; level < m_levelFlags.GetSize(); ++level)
      if (m_levelFlags[level] && IsSummary(nActual, level) && !IsLevelEnd(nActual, level)) return 1;
  if (m_bHideRankMembers && m_pAxes->IsRankMember(m_nAxis, nActual, AXIS_LIST_DISPLAYED, nullptr)) return 1;
  return 0;
}

int CAxisMap::Rebuild() {
  m_visibleToActual.RemoveAll();
  m_actualToVisible.RemoveAll();
  m_nTotal = m_nVisible = AxisCount();
  // Sized for the case that nothing is hidden; entries past m_nVisible stay 0 and are fenced off
  // by the range test in VisibleToActual.
  m_visibleToActual.SetSize(m_nTotal);
  for (int i = 0; i < m_nTotal; ++i) m_visibleToActual[i] = 0;
  m_actualToVisible.SetSize(m_nTotal);
  bool flagged = false;
  for (int i = 0; i < m_levelFlags.GetSize() && !flagged; ++i) flagged = m_levelFlags[i] != 0;
  if (flagged) {
    m_bHideLevelSummaries = 1;
    UpdateMappedFlag();
  } else {
    m_bHideLevelSummaries = 0;
  }
  // No setting hides anything here, so IsActive is false and both translations hand the index back
  // without reading the arrays.
  if (!m_bMapped) return 1;
  int visible = 0;
  // Of four entries with the second hidden, actual to visible becomes 0, -2, 1, 2, visible to
  // actual starts 0, 2, 3, and m_nVisible is 3.
  for (int actual = 0; actual < m_nTotal; ++actual) {
    if (IsHidden(actual)) {
      m_actualToVisible.SetAtGrow(actual, kHidden);
    } else {
      m_actualToVisible.SetAtGrow(actual, visible);
      m_visibleToActual.SetAtGrow(visible, actual);
      ++visible;
    }
  }
  m_nVisible = visible;
  return 1;
}

int CAxisMap::GetVisibleCount() { return IsActive() ? m_nVisible : AxisCount(); }

int CAxisMap::VisibleToActual(int nVisible) const {
  // An inactive map does no range check: the index comes back as it was given, even when negative
  // or too large.
  if (!IsActive()) return nVisible;
  return nVisible < 0 || nVisible >= m_nVisible ? kOutOfRange : m_visibleToActual[nVisible];
}

int CAxisMap::ActualToVisible(int nActual) const {
  if (!IsActive()) return nActual;
  // Within range the answer can still be kHidden, so callers have to expect two negative values.
  return nActual < 0 || nActual >= m_nTotal ? kOutOfRange : m_actualToVisible[nActual];
}

int CAxisMap::FoldedDepth(int nVisible, bool bEnd) {
  if (!m_pAxes) return -1;
  const auto count = [&](int actual) {
    return bEnd ? m_pAxes->GetGroupEndCount(m_nAxis, actual, AXIS_LIST_DISPLAYED)
                : m_pAxes->GetGroupStartCount(m_nAxis, actual, AXIS_LIST_DISPLAYED);
  };
  if (!m_bMapped) return count(nVisible);
  const int actual = VisibleToActual(nVisible);
  int depth = count(actual);
  // Levels opening on hidden lines just before a shown line open on it,
  // levels closing on hidden lines just after it close on it.
  const int step = bEnd ? 1 : -1;
  // Stops at the first shown line or the list's edge, and takes the largest count, not the sum: a
  // shown line closing 1 level before a hidden one closing 2 answers 2.
  for (int a = actual + step; a >= 0 && a < m_nTotal && IsHidden(a); a += step) depth = std::max(depth, count(a));
  return depth;
}

int CAxisMap::GetGroupStartDepth(int nVisible) { return FoldedDepth(nVisible, false); }
int CAxisMap::GetGroupEndDepth(int nVisible) { return FoldedDepth(nVisible, true); }

int CAxisMap::GetSpanEndLevel(int nVisible, int nLevel, BOOL bRequire) {
  if (bRequire && !IsLevelEndAt(nVisible, nLevel)) return -1;
  // The depth is taken from the first shown entry, not from nVisible; -1 stands for a map that
  // shows nothing.
  const int first = IsActive() ? (m_nVisible > 0 ? m_visibleToActual[0] : -1) : 0;
  int depth = m_pAxes ? m_pAxes->GetMemberDepth(m_nAxis, first, AXIS_LIST_DISPLAYED) : 0;
  if (depth < 0) depth = 0;
  for (;;) {
    // Needed to stop the loop: beyond the outermost level an entry has no members, which
    // IsGroupEndAt answers as an end. With depth 2 and a start at level 0, an entry ending at
    // level 1 but not at 2 answers 2.
    if (nLevel > depth) return nLevel;
    ++nLevel;
    if (!IsLevelEndAt(nVisible, nLevel)) return nLevel;
  }
}

BOOL CAxisMap::IsBinTreeMember(int nVisible, int nLevel) {
  if (!m_pAxes) return 0;
  CAxisMember *pMember =
      m_pAxes->GetMemberAtLevel(m_nAxis, nVisible, AxesLevel(nVisible, nLevel), AXIS_LIST_DISPLAYED);
  return pMember && pMember->GetMemberKind() == MEMBER_KIND_BIN;
}

// nIndex is a position in the list nList names and is not translated from a visible index.
BOOL CAxisMap::TestMemberCategory(int nIndex, int nLevel, int nList) {
  return m_pAxes ? m_pAxes->IsMemberMeasure(m_nAxis, nIndex, ToAxesLevel(m_pAxes, m_nAxis, nIndex, nLevel, nList), nList)
                 : 0;
}

// Judges the axis by its first entry alone: the nesting group of that entry's innermost member is
// searched for a summary.
BOOL CAxisMap::HasGroupSummary() {
  CAxisMember *pMember = m_pAxes ? m_pAxes->GetMemberAtLevel(m_nAxis, 0, AxesLevel(0, 0), AXIS_LIST_DISPLAYED) : nullptr;
  CNestingGroup *pGroup = pMember ? pMember->GetNestingGroup() : nullptr;
  return pGroup && FindGroupSummary(pGroup) ? 1 : 0;
}

int CAxisMap::GetBlankCount(int nVisible, int nLevel, int nList) {
  if (!m_pAxes) return 0;
  const int actual = VisibleToActual(nVisible);
  // The level is converted with the actual index, since the depth it depends on belongs to that
  // entry.
  return m_pAxes->GetBlankCount(m_nAxis, actual, ToAxesLevel(m_pAxes, m_nAxis, actual, nLevel, nList), nList);
}

CAxisMapSet::CAxisMapSet(CMainDoc *pDoc) : m_pDoc(pDoc) {
  if (pDoc && pDoc->GetDatagrid()) m_pAxes = pDoc->GetDatagrid()->GetAxes();
  // A failed allocation leaves null in the slot instead of throwing, so GetMap can answer null for
  // a valid axis.
  for (int axis = 0; axis < kAxes; ++axis) m_pMaps[axis] = new (std::nothrow) CAxisMap(pDoc, axis);
}

CAxisMapSet::~CAxisMapSet() {
  for (CAxisMap *&pMap : m_pMaps) {
    delete pMap;
    pMap = nullptr;
  }
}
