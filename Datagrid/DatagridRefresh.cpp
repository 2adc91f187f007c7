// The refresh of the model after a change, and the rank state of the rows
// and columns: which rank member governs each, kept by a copy of its key so
// that it is found again after the axes are rebuilt.
#include "AxisMember.h"
#include "DataManager.h"
#include "MainDoc.h"
#include "RankInfo.h"
#include "RemoteFilter.h"
#include "Sort.h"
#include "ReportAxes.h"
#include "ReportAxis.h"
#include "Suppression.h"
#include "TreeMember.h"
#include "ZRByteStream.h"
#include "ZRDatagrid.h"

// The layer is the document's current position on axis 2; without a document it is -1.
int CZRDatagrid::GetCellValue(int nRow, int nColumn, CZRValue *pValue, int nFlags) {
  int nLayer = m_pDocument ? m_pDocument->GetCurrentPosition(2) : -1;
  return m_pDataManager->GetCellValue(nRow, nColumn, nLayer, pValue, 0, nFlags, 0, 1);
}

// Works in a fixed order: pending axis lists and suppression requests first, then filtering and
// ranking, then sorting, and only then the check of the current positions, which needs the member
// counts those steps leave. Returns what the document's UpdateViewFrames gives, or 0 without a
// document.
int CZRDatagrid::Refresh(int nArguments) {
  CCurrentHeapScope scope(m_pHeap);
  CZRSuppression *pSuppression = GetSuppression();
  if (m_dwRefreshFlags & (REFRESH_ROWS | REFRESH_COLUMNS)) {
    for (int axis = 0; axis < 2; ++axis) {
      DWORD dirty = axis == 0 ? REFRESH_ROWS : REFRESH_COLUMNS;
      if (!(m_dwRefreshFlags & dirty)) continue;
      // Only an axis already showing its visible list has it shown again; the dirty bit is dropped
      // either way.
      if (m_pAxes->GetAxis(axis)->IsShowingVisibleList()) m_pAxes->ShowVisibleList(axis, 1);
      m_dwRefreshFlags &= ~dirty;
    }
    // Done once after both axes, so that both counts are taken after the lists were rebuilt.
    m_pDataManager->SetGridSize(GetDisplayMemberCount(0), GetDisplayMemberCount(1), 1, 1);
  }
  if (m_dwRefreshFlags & REFRESH_LAYERS) {
    m_pAxes->ShowVisibleList(2, 1);
    m_dwRefreshFlags &= ~DWORD(REFRESH_LAYERS);
  }
  if (pSuppression) {
    // Clearing all covers the three axes and the data manager's caches, so the separate row and
    // column requests matter only without it.
    if (m_dwRefreshFlags & REFRESH_CLEAR_ALL_SUPPRESSION) {
      for (int axis = 0; axis < 3; ++axis) pSuppression->ClearSuppression(axis);
      m_pDataManager->ClearCaches();
    } else {
      if (m_dwRefreshFlags & REFRESH_CLEAR_ROW_SUPPRESSION) pSuppression->ClearSuppression(0);
      if (m_dwRefreshFlags & REFRESH_CLEAR_COLUMN_SUPPRESSION) pSuppression->ClearSuppression(1);
    }
  }
  // Drops whatever is left, including suppression requests when there is no suppression object. A
  // flag raised by a later step would stay for the next run.
  m_dwRefreshFlags = 0;

  if (m_pDataManager->m_bAutoData) {
    // bLocal is set for zero or exception range suppression, not for 0x20 alone, and without it
    // the fallback below suppresses nothing. With nArguments 0 and a nonzero zero mode the mask
    // holds both SUPPRESS_ZERO and SUPPRESS_EXCEPTION_RANGES.
    int mask = (nArguments & REFRESH_ARG_FILTER_EXTRA) ? 0x20 : 0;
    BOOL bLocal = 0;
    if (!(nArguments & REFRESH_ARG_NO_ZERO) && pSuppression && pSuppression->m_nZeroMode != 0) {
      mask |= CZRSuppression::SUPPRESS_ZERO;
      bLocal = 1;
    }
    if (!(nArguments & REFRESH_ARG_NO_EXCEPTION_RANGES)) {
      mask |= CZRSuppression::SUPPRESS_EXCEPTION_RANGES;
      bLocal = 1;
    }
    if (!(nArguments & REFRESH_ARG_NO_SORT)) RefreshAxisSorts(m_pAxes, 0);
    CRemoteFilter filter(this, mask);
    // The stored indexes may name other members after the rebuild above, so they are corrected
    // before the filter is prepared.
    RestoreRankIndexes();
    // An unprepared filter leads to local suppression as any result but 0.
    int result = filter.Prepare() ? filter.Run() : -1;
    // After REMOTE_FILTER_DONE neither step runs. REMOTE_FILTER_NO_FALLBACK skips local
    // suppression but still ranks again, and REMOTE_FILTER_LOCAL_8020 narrows the local mask to
    // exception ranges.
    if (result != REMOTE_FILTER_DONE) {
      if (bLocal && result != REMOTE_FILTER_NO_FALLBACK && pSuppression)
        pSuppression->ApplySuppression(result == REMOTE_FILTER_LOCAL_8020 ? CZRSuppression::SUPPRESS_EXCEPTION_RANGES : mask, 0);
      if (!(nArguments & REFRESH_ARG_NO_RERANK)) m_pDataManager->ReRankAll();
    }
  }

  // With a nonzero value mode, the values of a tree member that an axis is ranked by are
  // invalidated before the second sort pass. The kind is tested first because the cast to
  // CTreeMember is unchecked.
  if (m_pDocument && m_pDocument->GetValueMode() != 0)
    for (int axis = 0; axis < 2; ++axis)
      if (CAxisMember *pRanked = m_pAxes->GetRankedByMember(axis))
        if (pRanked->GetMemberKind() == MEMBER_KIND_TREE)
          m_pDataManager->InvalidateMemberValues(axis, static_cast<CTreeMember *>(pRanked));

  if (!(nArguments & REFRESH_ARG_NO_SORT)) RefreshAxisSorts(m_pAxes, 1);

  // Ranking and sorting may have moved members since the first call. An axis whose kept member is
  // still at its index is left alone.
  RestoreRankIndexes();
  m_bRefreshedOnce = 1;

  if (!(nArguments & REFRESH_ARG_NO_POSITION_CHECK) && m_pDocument) {
    for (int axis = 0; axis < 3; ++axis) {
      int count = GetDisplayMemberCount(axis);
      int position = m_pDocument->GetCurrentPosition(axis);
      // A position past the end moves to the last member: with 5 members, position 7 becomes 4. An
      // axis without members keeps its position.
      if (count > 0 && position > count - 1) m_pDocument->SetCurrentPosition(axis, count - 1, 0, 1, 1);
      // Only the layer axis turns -1 into 0; rows and columns may stay at -1.
      if (axis == 2 && count > 0 && position == -1) m_pDocument->SetCurrentPosition(axis, 0, 0, 1, 1);
    }
  }

  // Taken whether or not it is used, so that none outlives this refresh.
  const double dThreshold = TakeAutoExceptThreshold();
  if (m_pDocument && Get8020Mode() == 0 && m_pDocument->IsExplorerMode() && m_pDocument->IsAutoExcept() &&
      !AxisHasMeasures(0) && !AxisHasMeasures(1))
    RunAutoExceptions(dThreshold);
  return m_pDocument ? m_pDocument->UpdateViewFrames() : 0;
}

// ---- rank state ------------------------------------------------------------------------------

static int32_t &RankIndexOf(CZRDatagrid &grid, int nAxis) {
  // Every axis but 0 yields the column index, so layers must be ruled out before the call.
  return nAxis == 0 ? grid.m_nRowRankIndex : grid.m_nColRankIndex;
}

// Settings that rank without a count and without an order only follow.
BOOL CZRDatagrid::IsPassiveRank(int nAxis, int nIndex) {
  CRankInfo *pRank = m_pAxes->GetMemberRankInfo(nAxis, nIndex, AXIS_LIST_ACTUAL);
  return pRank && pRank->catCount == -1 && pRank->sortOrder == 0;
}

// Goes by the kept key, because the stored index alone goes stale when the axis is rebuilt. Gives
// -1 for layers and for an axis with no kept key.
int CZRDatagrid::FindGoverningIndex(int nAxis) {
  if (nAxis < 0 || nAxis > 1 || !m_pRankKeys[nAxis]) return -1;
  return m_pAxes->FindMemberByKey(nAxis, RankIndexOf(*this, nAxis), m_pRankKeys[nAxis], AXIS_LIST_ACTUAL);
}

// Forgets the governing member and resets the opposite axis: for rows (0) these are the hide bits
// and sort state of the columns (1). The index is tested before it becomes -1, so hide bits are
// cleared only when a rank was set. nAxis must be 0 or 1.
void CZRDatagrid::ClearRankState(int nAxis) {
  int32_t &index = RankIndexOf(*this, nAxis);
  if (index != -1) m_pAxes->ClearHideBits(1 - nAxis, 0x10 | 2, 0);
  delete m_pRankKeys[nAxis];
  m_pRankKeys[nAxis] = nullptr;
  index = -1;
  m_bPassiveRank[nAxis] = 0;
  m_valueMaps[nAxis].RemoveAll();
  CReportAxis *pOpposite = m_pAxes->GetAxis(1 - nAxis);
  if (pOpposite && pOpposite->GetSortState() == 2) pOpposite->SetSortState(0, 0, -1);
}

// Answers 1 when a member was selected or the axis has a summary member; otherwise it clears the
// rank state and answers 0. With bFirst the axis is searched and nIndex ignored; without it nIndex
// counts within nList, and -1 selects nothing.
int CZRDatagrid::SetRankIndex(int nAxis, int nIndex, int nList, BOOL bFirst) {
  if (nAxis < 0 || nAxis > 1) return 0;
  CCurrentHeapScope scope(m_pHeap);
  int count = m_pAxes->GetMemberCount(nAxis, AXIS_LIST_ACTUAL);
  auto isRank = [&](int j, int list) { return m_pAxes->IsRankMember(nAxis, j, list, nullptr); };
  if (bFirst) {
    int first = -1;
    for (int j = 0; j < count && first < 0; ++j)
      if (isRank(j, AXIS_LIST_ACTUAL)) first = j;
    if (first >= 0) {
      // An active rank is preferred to a passive one: with a passive rank at 2 and an active one
      // at 5, 5 is chosen; if all are passive, 2 stays.
      int chosen = first;
      BOOL bPassive = IsPassiveRank(nAxis, first);
      for (int j = first; bPassive && j < count; ++j)
        if (isRank(j, AXIS_LIST_ACTUAL) && !IsPassiveRank(nAxis, j)) {
          chosen = j;
          break;
        }
      SelectRankMember(nAxis, chosen, AXIS_LIST_ACTUAL, bPassive);
      return 1;
    }
  } else if (nIndex != -1 && isRank(nIndex, nList)) {
    // IsPassiveRank needs an index in the actual list. SelectRankMember is still given nIndex with
    // nList, because it translates the index itself.
    int actual = nIndex;
    CReportAxis *pAxis = m_pAxes->GetAxis(nAxis);
    if (nList == AXIS_LIST_VISIBLE || (nList == AXIS_LIST_DISPLAYED && pAxis->IsShowingVisibleList()))
      actual = m_pAxes->ToActualIndex(nAxis, nIndex);
    if (!IsPassiveRank(nAxis, actual)) {
      SelectRankMember(nAxis, nIndex, nList, 0);
      return 1;
    }
    BOOL bActiveElsewhere = 0;
    for (int j = 0; j < count && !bActiveElsewhere; ++j)
      bActiveElsewhere = isRank(j, AXIS_LIST_ACTUAL) && !IsPassiveRank(nAxis, j);
    if (!bActiveElsewhere) {
      SelectRankMember(nAxis, nIndex, nList, 1);
      return 1;
    }
    // An active rank exists elsewhere on the axis. The passive one is selected only if the first
    // member of the opposite axis has a depth above 1; otherwise control falls to the end, where a
    // summary member lets this flag stand and ClearRankState resets it.
    m_bPassiveRank[nAxis] = 1;
    if (m_pAxes->GetMemberDepth(1 - nAxis, 0, AXIS_LIST_ACTUAL) > 1) {
      SelectRankMember(nAxis, nIndex, nList, 1);
      return 1;
    }
  }
  if (m_pAxes->GetAxis(nAxis)->HasSummaryMember()) return 1;
  ClearRankState(nAxis);
  return 0;
}

// Moves the governing mark from the old member to the new one; an index that names no member
// changes nothing. Selecting the same member again keeps its current sort order, while a different
// one starts from its orginalSortOrder.
void CZRDatagrid::SelectRankMember(int nAxis, int nIndex, int nList, BOOL bPassive) {
  if (nAxis < 0 || nAxis > 1) return;
  CCurrentHeapScope scope(m_pHeap);
  CReportAxis *pAxis = m_pAxes->GetAxis(nAxis);
  int actual = nIndex;
  if (nList == AXIS_LIST_VISIBLE || (nList == AXIS_LIST_DISPLAYED && pAxis->IsShowingVisibleList()))
    actual = m_pAxes->ToActualIndex(nAxis, nIndex);
  CAxisMember *pMember = pAxis->GetMember(actual, AXIS_LIST_ACTUAL);
  if (!pMember) return;
  // Must come before KeepRankMember, which overwrites the key this search uses.
  int previous = FindGoverningIndex(nAxis);
  CRankInfo *pOld = previous >= 0 ? m_pAxes->GetMemberRankInfo(nAxis, previous, AXIS_LIST_ACTUAL) : nullptr;
  // Read before the old record is zeroed, since the old and the new record can be the same one.
  int32_t keptOrder = pOld ? pOld->sortOrder : 0;
  if (pOld) {
    pOld->isGoverning = 0;
    pOld->sortOrder = 0;
  }
  if (CRankInfo *pNew = pMember->GetRankInfo()) {
    pNew->isGoverning = 1;
    pNew->sortOrder = previous == actual ? keptOrder : pNew->orginalSortOrder;
  }
  m_bPassiveRank[nAxis] = bPassive ? 1 : 0;
  KeepRankMember(nAxis, pMember, actual);
}

// Keeps the key twice: in m_pRankKeys for FindGoverningIndex, and as the sole entry of the value
// map for RestoreRankIndexes. The stored DWORD(-1) carries no meaning there; only the presence of
// the key counts.
void CZRDatagrid::KeepRankMember(int nAxis, CAxisMember *pMember, int nActual) {
  if (!m_pRankKeys[nAxis]) m_pRankKeys[nAxis] = NewRawBuffer();
  m_pRankKeys[nAxis]->Reset();
  pMember->CopyKey(*m_pRankKeys[nAxis]);
  RankIndexOf(*this, nAxis) = nActual;
  m_valueMaps[nAxis].RemoveAll();
  m_valueMaps[nAxis].SetMember(pMember, DWORD(-1));
}

// A saved rank index names the governing member by its place alone. Kept by
// its key from the moment the axes are read, the member stays the governing
// one at the first refresh with the sort order it was saved with, instead
// of being chosen again as a new one that starts from its original order.
void CZRDatagrid::KeepSavedRankMembers() {
  if (!m_pAxes) return;
  CCurrentHeapScope scope(m_pHeap);
  for (int axis = 0; axis < 2; ++axis) {
    const int32_t index = RankIndexOf(*this, axis);
    // An index that names no rank member gets no key. RestoreRankIndexes then finds nothing in an
    // empty value map and takes the first rank member.
    if (index == -1 || !m_pAxes->IsRankMember(axis, index, AXIS_LIST_ACTUAL, nullptr)) continue;
    if (CAxisMember *pMember = m_pAxes->GetMember(axis, index, AXIS_LIST_ACTUAL)) KeepRankMember(axis, pMember, index);
  }
}

// Tries the stored place, then the whole list by key, then the first rank member. If the governing
// member moved from 3 to 4, index 3 misses, the scan finds 4, and SetRankIndex stores it; the sort
// order survives because the kept key also leads to 4. If everything fails, found stays -1 and
// SetRankIndex clears the state unless the axis has a summary member.
void CZRDatagrid::RestoreRankIndexes() {
  if (!m_pAxes || (m_nRowRankIndex == -1 && m_nColRankIndex == -1)) return;
  for (int axis = 0; axis < 2; ++axis) {
    int32_t index = RankIndexOf(*this, axis);
    if (index == -1) continue;
    DWORD value = 0;
    if (m_valueMaps[axis].LookupMember(axis, index, AXIS_LIST_ACTUAL, value)) continue;
    int count = m_pAxes->GetMemberCount(axis, AXIS_LIST_ACTUAL);
    int found = -1;
    for (int j = 0; j < count && found < 0; ++j)
      if (m_valueMaps[axis].LookupMember(axis, j, AXIS_LIST_ACTUAL, value)) found = j;
    for (int j = 0; j < count && found < 0; ++j)
      if (m_pAxes->IsRankMember(axis, j, AXIS_LIST_ACTUAL, nullptr)) found = j;
    SetRankIndex(axis, found, AXIS_LIST_ACTUAL, 0);
  }
}

CRankInfo *CZRDatagrid::GetGoverningRankInfo(int nAxis) {
  if (!m_pAxes) return nullptr;
  // No key is kept for layers, so the last rank member on that axis governs.
  if (nAxis == 2) {
    CRankInfo *pLast = nullptr;
    int count = m_pAxes->GetMemberCount(2, AXIS_LIST_ACTUAL);
    for (int j = 0; j < count; ++j)
      if (m_pAxes->IsRankMember(2, j, AXIS_LIST_ACTUAL, nullptr)) pLast = m_pAxes->GetMemberRankInfo(2, j, AXIS_LIST_ACTUAL);
    return pLast;
  }
  int index = FindGoverningIndex(nAxis);
  return index >= 0 ? m_pAxes->GetMemberRankInfo(nAxis, index, AXIS_LIST_ACTUAL) : nullptr;
}
