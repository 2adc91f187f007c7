/*
 * Hands axis members one at a time to a handler, or through First and Next to the caller, each
 * wrapped in a small handle. A tree walk goes nest by nest and group by group, parents before
 * children, then to the generated 80/20 members, and ends with OnDone. The leaf walk shares that
 * 80/20 step, and CTreeIterator runs one tree walk per axis. The selection walk keeps its position
 * between calls, so Restart or First must come before Next.
 */
#include "AxisIterators.h"

#include "AxisList.h"
#include "AxisMember.h"
#include "AxisNest.h"
#include "Blank.h"
#include "NestingGroup.h"
#include "ReportAxes.h"
#include "Selections.h"
#include "TreeMember.h"

// ---- handle --------------------------------------------------------------------------------

void CReportMemberInterface::Set(CAxisMember *pMember, int32_t nAxis, int32_t nIndex, BYTE nLevel) {
  m_pMember = pMember;
  m_nAxis = nAxis;
  m_nIndex = nIndex;
  m_nLevel = nLevel;
}

BYTE CReportMemberInterface::GetNestLevel() {
  if (m_nLevel != kLevelUnknown || !m_pMember) return m_nLevel;
  CAxisMember *pMember = m_pMember->GetOwner();
  int kind = pMember ? pMember->GetMemberKind() : MEMBER_KIND_BLANK;
  int nLevel = 0;
  if (kind == MEMBER_KIND_TREE || kind == MEMBER_KIND_BIN) {
    auto *pTree = static_cast<CTreeMember *>(pMember);
    // Levels of the groups further out are added to the ancestors within the member's own group: 2
    // ancestors inside outer groups of 3 and 1 levels give level 6.
    nLevel = pTree->CountAncestors();
    for (CNestingGroup *p = pTree->m_pGroup ? pTree->m_pGroup->m_pNextGroup : nullptr; p; p = p->m_pNextGroup)
      nLevel += p->GetLevelCount();
  } else if (pMember) {
    nLevel = pMember->GetDepth() - 1;
  }
  // Capped at 254 because 255 marks an unknown level and would be computed again on every call.
  m_nLevel = BYTE(nLevel < 0 ? 0 : nLevel > 254 ? 254 : nLevel);
  return m_nLevel;
}

int CReportMemberInterface::Assign(const CReportMemberInterface &other) {
  Set(other.m_pMember, other.m_nAxis, other.m_nIndex, other.m_nLevel);
  return 1;
}

const char *CReportMemberInterface::GetLabel(int nKind) const {
  return m_pMember ? m_pMember->GetLabel(nKind) : nullptr;
}

// ---- tree walks ---------------------------------------------------------------------------

CAxisTreeIterator::CAxisTreeIterator(CReportAxes *pAxes, int nAxis)
    : m_pAxes(pAxes), m_nAxis(nAxis), m_pAxis(pAxes ? pAxes->GetAxis(nAxis) : nullptr) {}

// The first-call flag spans the whole walk, so OnFirst is called once per walk and not once per
// group.
int CAxisTreeIterator::Visit(CAxisMember *pMember) {
  CReportMemberInterface handle(pMember, m_nAxis);
  if (m_bFirstCall) {
    m_bFirstCall = 0;
    return m_pHandler->OnFirst(handle);
  }
  return m_pHandler->OnNext(handle);
}

// The member must be a tree member, as it is cast unchecked. A nonzero answer passes up through
// every recursion and ends the walk.
int CAxisTreeIterator::VisitSubtree(CAxisMember *pMember) {
  // Siblings in a loop, children by recursion: the depth stays the tree's.
  for (auto *p = static_cast<CTreeMember *>(pMember); p; p = p->m_pNext) {
    if (int n = Visit(p)) return n;
    if (p->m_pFirstChild)
      if (int n = VisitSubtree(p->m_pFirstChild)) return n;
  }
  return 0;
}

void CAxisTreeIterator::VisitGenerated(CIteratorHandler *pHandler) {
  if (!m_pAxis || pHandler->IsSortHandler() || !m_pAxis->Is8020Axis()) return;
  CAxisList *pList = m_pAxis->GetActualList();
  // The kind must be tested before the cast to C8020ActualList below.
  if (pList->GetListKind() != LIST_KIND_8020) return;
  for (CAxisMember *pMember : static_cast<C8020ActualList *>(pList)->GetGenerated()) {
    CReportMemberInterface handle(pMember, m_nAxis);
    pHandler->OnNext(handle);
  }
}

int CAxisTreeIterator::Iterate(CIteratorHandler *pHandler) {
  if (!pHandler) return 0;
  m_bDone = 0;
  m_bFirstCall = 1;
  m_pHandler = pHandler;
  int nStopped = 0;
  for (CAxisNest *pNest = m_pAxis ? m_pAxis->GetFirstNest() : nullptr; pNest && !nStopped; pNest = pNest->m_pNextNest)
    for (CNestingGroup *pGroup = pNest->m_pInnermost; pGroup && !nStopped; pGroup = pGroup->m_pNextGroup)
      if (pGroup->m_pFirstRoot) nStopped = VisitSubtree(pGroup->m_pFirstRoot);
  // A stopped walk skips the generated members but still reaches OnDone, whose answer is ignored.
  if (!nStopped) VisitGenerated(pHandler);
  m_bDone = 1;
  pHandler->OnDone();
  return nStopped ? 0 : 1;
}

int CAxisTreeIterator::IterateFrom(CIteratorHandler *pHandler, CAxisMember *pMember) {
  if (!pHandler) return 0;
  m_bDone = 0;
  m_bFirstCall = 1;
  m_pHandler = pHandler;
  // The cast in VisitSubtree holds only for tree and bin members; for others nothing is visited
  // and the result is 1. The walk doesn't climb to the siblings of ancestors, nor does it visit
  // generated members.
  CAxisMember *pOwner = pMember ? pMember->GetAncestorAtLevel(0) : nullptr;
  int kind = pOwner ? pOwner->GetMemberKind() : MEMBER_KIND_BLANK;
  int nStopped = kind == MEMBER_KIND_TREE || kind == MEMBER_KIND_BIN ? VisitSubtree(pMember) : 0;
  m_bDone = 1;
  pHandler->OnDone();
  return nStopped ? 0 : 1;
}

int CAxisLeafIterator::Iterate(CIteratorHandler *pHandler) {
  if (!pHandler) return 0;
  for (CAxisNest *pNest = m_pAxis ? m_pAxis->GetFirstNest() : nullptr; pNest; pNest = pNest->m_pNextNest) {
    // Only the innermost group is walked, since the leaves are taken from there; a nest without
    // one is passed over.
    CNestingGroup *pGroup = pNest->m_pInnermost;
    for (CTreeMember *p = pGroup && pGroup->m_pFirstRoot ? pGroup->m_pFirstRoot->FirstLeaf() : nullptr; p;
         p = p->NextLeaf()) {
      CReportMemberInterface handle(p, m_nAxis);
      pHandler->OnNext(handle);
    }
  }
  VisitGenerated(pHandler);
  return 1;
}

CTreeIterator::CTreeIterator(CReportAxes *pAxes) {
  try {
    for (int i = 0; i < 3; ++i) m_pIterators[i] = new CAxisTreeIterator(pAxes, i);
  } catch (...) {
    // The destructor does not run when the constructor throws. Slots not yet filled are null, so
    // deleting them does nothing.
    for (CAxisTreeIterator *p : m_pIterators) delete p;
    throw;
  }
}

CTreeIterator::~CTreeIterator() {
  for (CAxisTreeIterator *p : m_pIterators) delete p;
}

// OnFirst and OnDone come once per axis, not once overall. A stop on the rows leaves columns and
// layers unvisited; with all three axes removed the result is 0.
int CTreeIterator::Iterate(CIteratorHandler *pHandler) {
  int nResult = 0;
  for (m_nCurrent = 0; m_nCurrent < 3; ++m_nCurrent) {
    if (!m_pIterators[m_nCurrent]) continue;
    nResult = m_pIterators[m_nCurrent]->Iterate(pHandler);
    if (!nResult) break;
  }
  return nResult;
}

int CTreeIterator::RemoveAxis(int nAxis) {
  if (nAxis < 0 || nAxis > 2) return 0;
  delete m_pIterators[nAxis];
  // Null makes Iterate skip the axis and keeps the destructor from deleting it twice.
  m_pIterators[nAxis] = nullptr;
  return 1;
}

// ---- selections --------------------------------------------------------------------------------

CAxisSelectionIterator::CAxisSelectionIterator(CDGSelections *pSelections, int nAxis)
    : m_pList(pSelections ? pSelections->GetAxis(nAxis) : nullptr) {}

int CAxisSelectionIterator::GetCount() { return m_pList ? m_pList->GetCount() : 0; }

int CAxisSelectionIterator::Restart() {
  m_bDone = 0;
  m_nPosition = 0;
  return 1;
}

int CAxisSelectionIterator::First(CReportMemberInterface &handle) {
  Restart();
  return Next(handle);
}

int CAxisSelectionIterator::Next(CReportMemberInterface &handle) {
  if (m_pList && m_nPosition >= 0) {
    int nPosition = m_nPosition;
    while (CReportMemberInterface *pHandle = m_pList->NextHandle(nPosition)) {
      // Kept before the filter is applied, so the next call resumes after this selection whether
      // it was taken or passed over.
      m_nPosition = nPosition;
      BOOL bTake = m_nLevelFilter == -1 || pHandle->GetNestLevel() == m_nLevelFilter;
      if (!bTake && m_nLevelFilter == 0) {
        // Filter 0 takes every leaf, whatever level its handle holds.
        CAxisMember *pMember = pHandle->m_pMember;
        int kind = pMember ? pMember->GetMemberKind() : MEMBER_KIND_BLANK;
        bTake = (kind == MEMBER_KIND_TREE || kind == MEMBER_KIND_BIN) && !static_cast<CTreeMember *>(pMember)->m_pFirstChild;
      }
      if (bTake) {
        handle.Assign(*pHandle);
        return 1;
      }
    }
    m_nPosition = nPosition;
  }
  m_bDone = 1;
  return 0;
}

// The level filter is not applied here, unlike in Next.
int CAxisSelectionIterator::NextAt(CReportMemberInterface &handle, int &nBlank) {
  BOOL bBlank = 0;
  CReportMemberInterface *pHandle = m_pList && m_nPosition >= 0 ? m_pList->NextHandleAt(m_nPosition, bBlank) : nullptr;
  if (!pHandle) {
    m_bDone = 1;
    return 0;
  }
  handle.Assign(*pHandle);
  // The position already stands past the selection just returned, hence the - 1. A selection
  // without a blank gives 0.
  nBlank = bBlank ? m_pList->GetOrder()[size_t(m_nPosition) - 1].pBlank->GetBlankIndex() : 0;
  // Only the member is replaced; axis, index and level stay those of the selection.
  if (bBlank) handle.m_pMember = m_pList->GetOrder()[size_t(m_nPosition) - 1].pBlank;
  return 1;
}

int CAxisSelectionIterator::SetLevel(int nLevel) {
  m_nLevelFilter = nLevel;
  return 1;
}

// Starts over through First, but keeps the level filter. Unlike a tree walk, a stopped one returns
// without OnDone, and a nonzero answer of OnDone turns the result to 0.
int CAxisSelectionIterator::Iterate(CIteratorHandler *pHandler) {
  if (!pHandler) return 0;
  CReportMemberInterface handle;
  if (First(handle) && pHandler->OnFirst(handle)) return 0;
  while (Next(handle))
    if (pHandler->OnNext(handle)) return 0;
  return pHandler->OnDone() == 0 ? 1 : 0;
}
