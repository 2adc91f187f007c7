/*
 * Holds one axis as a singly linked chain of nests, which contain the members, and as lists that
 * turn a position number into a member. A caller gives an index, a level and a list number;
 * GetMember asks the chosen list, ToMemberLevel turns the level round, and the member found gives
 * the answer. The actual list in force may be the created one or an 80/20 list over it, and
 * m_pDisplayed points at either the actual or the visible list. Structural edits end in
 * Invalidate, which drops what the lists, the sort and the data manager derived from the old
 * members. The cached position count doubles as its guard: a negative count means nobody has
 * counted since the last invalidation.
 */
#include "ReportAxis.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "CatExp.h"
#include "ElementNumbers.h"
#include "FormatRef.h"
#include "RankInfo.h"
#include "XMLDocument.h"
#include "ZRDimensionList.h"

#include <algorithm>
#include <memory>

#include "AxisList.h"
#include "AxisMember.h"
#include "AxisNest.h"
#include "DataManager.h"
#include "ListMember.h"
#include "MainDoc.h"
#include "MemoryException.h"
#include "NestingGroup.h"
#include "NestingLevel.h"
#include "ReportAxes.h"
#include "Sort.h"
#include "TreeMember.h"
#include "ZRByteStream.h"
#include "ZRCategory.h"
#include "ZRDatagrid.h"

CReportAxis::CReportAxis(CReportAxes *pAxes, int nAxis) : m_pAxes(pAxes), m_nAxis(nAxis) {
  CZRDatagrid *pGrid = GetDatagrid();
  m_pNestHeap = pGrid ? pGrid->GetHeap() : CPrivateHeap::GetCurrent();
  // The unique_ptr frees the actual list if making the visible list throws, because a constructor
  // that throws does not get its destructor run.
  auto actual = std::make_unique<CActualList>(this);
  m_pVisible = new CVisibleList(this, actual.get());
  m_pCreatedActual = actual.release();
  m_pActual = m_pDisplayed = m_pCreatedActual;
  // Both lists are plain pointers from here on, so a sort controller that throws must have them
  // deleted by hand before the exception travels on.
  try {
    m_pSortController = new CSortController(this, pGrid);
  } catch (...) {
    delete m_pCreatedActual;
    delete m_pVisible;
    throw;
  }
}

CReportAxis::~CReportAxis() {
  // The nests go first, while the lists and the sort controller still exist: RemoveAllNests calls
  // Invalidate, which uses both.
  RemoveAllNests();
  // An 80/20 list still in force puts the created list back as it goes.
  if (m_pActual != m_pCreatedActual) m_pActual->Invalidate(1, 1);
  m_pDisplayed = m_pActual = nullptr;
  delete m_pCreatedActual;
  delete m_pVisible;
  delete m_pSortController;
}

// Looks at the roots alone; a summary flag on a deeper member does not make it the group's
// summary.
CTreeMember *FindGroupSummary(CNestingGroup *pGroup) {
  for (CTreeMember *p = pGroup ? pGroup->m_pFirstRoot : nullptr; p; p = p->m_pNext)
    if (p->IsSummary()) return p;
  return nullptr;
}

// RemoveNest and RemoveAllNests clear the nest's m_pAxis before deleting it, so a member torn down
// with its nest finds no axis here to mark.
CReportAxis *AxisOfMember(CAxisMember *pMember) {
  CAxisNest *pNest = pMember ? pMember->GetAxisNest() : nullptr;
  return pNest ? pNest->m_pAxis : nullptr;
}

void MarkHiddenChanged(CAxisMember *pMember) {
  // A hide code changes what is shown, never the members themselves. An
  // axis showing its actual list because every member was shown shows the
  // visible list again: it goes back to the actual list once it finds
  // every member still shown.
  if (CReportAxis *pAxis = AxisOfMember(pMember)) pAxis->ShowVisibleList();
}

CZRDatagrid *CReportAxis::GetDatagrid() const { return m_pAxes ? m_pAxes->GetDatagrid() : nullptr; }

// ---- lists -----------------------------------------------------------------------------------

CAxisList *CReportAxis::GetList(int nList) const {
  switch (nList) {
    case AXIS_LIST_DISPLAYED:
      return m_pDisplayed;
    case AXIS_LIST_ACTUAL:
      return m_pActual;
    case AXIS_LIST_VISIBLE:
      return m_pVisible;
    default:
      return nullptr;
  }
}

// m_pDisplayed only points at a list held elsewhere, so switching it frees nothing.
void CReportAxis::ShowActualList() { m_pDisplayed = m_pActual; }

void CReportAxis::ShowVisibleList() {
  m_pDisplayed = m_pVisible;
  m_pVisible->Invalidate(0, 0);
}

// Changes which list is in force without deleting the one it replaces; Build8020List relies on
// that to put the old list back after a failure.
void CReportAxis::SetActualList(CAxisList *pList) {
  if (!pList) return;
  // This test needs the old m_pActual, so it must come before the assignment. An axis showing its
  // visible list goes on showing it, re-based on the new list.
  if (m_pDisplayed == m_pActual) m_pDisplayed = pList;
  m_pActual = pList;
  m_pVisible->SetBase(pList);
}

BOOL CReportAxis::IsShowingVisibleList() const { return m_pDisplayed->GetListKind() == LIST_KIND_VISIBLE; }

int CReportAxis::ToActualIndex(int nIndex) { return m_pDisplayed->ToActualIndex(nIndex); }

// ---- members ------------------------------------------------------------------------------

CAxisMember *CReportAxis::GetMember(int nIndex, int nList) {
  // FindMemberByKey and FindMemberInList run until this returns null, so the lists must answer
  // null past their end.
  CAxisList *pList = GetList(nList);
  return pList ? pList->GetAt(nIndex) : nullptr;
}

// At depth 3 the caller's levels 0, 1 and 2 become member levels 2, 1 and 0, and level 3 gives -1.
// A depth of 0 counts as 1, so level 0 of such a member is the member itself.
int ToMemberLevel(CAxisMember *pMember, int nLevel) {
  if (!pMember) return -1;
  int nDepth = pMember->GetDepth();
  if (nLevel == -1) return 0;
  if (nLevel < 0 || nLevel >= std::max(nDepth, 1)) return -1;
  return std::max(nDepth, 1) - 1 - nLevel;
}

// A null member needs no test of its own: ToMemberLevel answers -1 for it, and the member is then
// not touched.
CAxisMember *CReportAxis::GetMemberAtLevel(int nIndex, int nLevel, int nList) {
  CAxisMember *pMember = GetMember(nIndex, nList);
  int nMemberLevel = ToMemberLevel(pMember, nLevel);
  return nMemberLevel < 0 ? nullptr : pMember->GetAncestorAtLevel(nMemberLevel);
}

int CReportAxis::GetMemberCount(int nList) {
  CAxisList *pList = GetList(nList);
  return pList ? pList->GetCount() : 0;
}

int CReportAxis::GetMemberDepth(int nIndex, int nList) {
  CAxisMember *pMember = GetMember(nIndex, nList);
  return pMember ? pMember->GetDepth() : 0;
}

CZRByteStream *CReportAxis::GetMemberKey(int nIndex, int nList) {
  CAxisMember *pMember = GetMember(nIndex, nList);
  return pMember ? pMember->GetKey() : nullptr;
}

int CReportAxis::FindMemberByKey(int nHint, const CZRByteStream *pStream, int nList) {
  if (!pStream) return -1;
  auto matches = [&](int i) {
    CZRByteStream *pKey = GetMemberKey(i, nList);
    return pKey && pKey->IsEqual(*pStream);
  };
  // The hint saves the scan when the member has not moved. If several members share the key, a
  // matching hint wins over an earlier position.
  if (nHint >= 0 && nHint < GetMemberCount(nList) && matches(nHint)) return nHint;
  for (int i = 0; GetMember(i, nList); ++i)
    if (matches(i)) return i;
  return -1;
}

const char *CReportAxis::GetMemberLabel(int nIndex, int nLevel, int nList, int nKind) {
  CAxisMember *pMember = GetMemberAtLevel(nIndex, nLevel, nList);
  return pMember ? pMember->GetLabel(nKind) : nullptr;
}

// The text is emptied first, so an unknown member or a level it does not have leaves an empty
// string and not the caller's old text.
void CReportAxis::GetMemberLabelText(CString &out, int nIndex, const int *pLevel, int nList) {
  out.Empty();
  CAxisMember *pMember = GetMember(nIndex, nList);
  if (!pMember) return;
  if (pLevel) {
    int nMemberLevel = ToMemberLevel(pMember, *pLevel);
    if (nMemberLevel >= 0) pMember->GetLevelLabel(out, nMemberLevel, 2);
  } else
    pMember->GetQualifiedLabel(out, 2);
}

// -1 tells the caller there is no such member; CTreeMember::GetFormatId answers 0 for a member
// that has no category.
LONG CReportAxis::GetMemberFormatId(int nIndex, int nLevel, int nList) {
  CAxisMember *pMember = GetMemberAtLevel(nIndex, nLevel, nList);
  return pMember ? pMember->GetFormatId() : -1;
}

int CReportAxis::GetMemberExtent(int nIndex, int nLevel, int nList) {
  CAxisMember *pMember = GetMemberAtLevel(nIndex, nLevel, nList);
  return pMember ? pMember->GetExtent(m_nAxis) : 0;
}

DWORD CReportAxis::GetMemberCategoryId(int nIndex, int nLevel, int nList) {
  CAxisMember *pMember = GetMemberAtLevel(nIndex, nLevel, nList);
  CZRCategory *pCategory = pMember ? pMember->GetCategory() : nullptr;
  return pCategory ? pCategory->GetCubeCategory().GetId() : 0;
}

// The kind is tested before the cast because a list member is not a CTreeMember; it counts as no
// summary.
BOOL CReportAxis::IsSummaryMember(int nIndex, int nLevel, int nList) {
  CAxisMember *pMember = GetMemberAtLevel(nIndex, nLevel, nList);
  if (!pMember) return 0;
  int kind = pMember->GetMemberKind();
  return (kind == MEMBER_KIND_TREE || kind == MEMBER_KIND_BIN) && static_cast<CTreeMember *>(pMember)->IsSummary();
}

// Finds the nesting level behind a caller's level. Its extent is stored on that level, so
// GetNestLevelValue and SetNestLevelValue work on a value shared by the members there, not on one
// member's own.
static CNestingLevel *LevelOf(CAxisMember *pMember, int nLevel) {
  int nMemberLevel = ToMemberLevel(pMember, nLevel);
  return nMemberLevel < 0 ? nullptr : pMember->GetNestingLevel(nMemberLevel);
}

int CReportAxis::GetNestLevelValue(int nIndex, int nLevel, int nList) {
  CNestingLevel *pLevel = LevelOf(GetMember(nIndex, nList), nLevel);
  return pLevel ? pLevel->m_nExtent : 0;
}

void CReportAxis::SetNestLevelValue(int nIndex, int nLevel, int nValue, int nList) {
  if (CNestingLevel *pLevel = LevelOf(GetMember(nIndex, nList), nLevel)) pLevel->m_nExtent = nValue;
}

// -1 marks an unknown list number, which keeps it apart from a position that opens no group and
// gives 0.
int CReportAxis::GetGroupStartCount(int nIndex, int nList) {
  CAxisList *pList = GetList(nList);
  return pList ? pList->GetStartLevels(nIndex) : -1;
}

int CReportAxis::GetGroupEndCount(int nIndex, int nList) {
  CAxisList *pList = GetList(nList);
  return pList ? pList->GetEndLevels(nIndex) : -1;
}

BOOL CReportAxis::IsInnermostLevel(int nIndex, int nLevel, int nList) {
  if (nIndex < 0) return 0;
  CAxisMember *pMember = GetMember(nIndex, nList);
  // -1 has to become a real level before 1 is added below. At depth 2 it becomes 1, and the level
  // below, 2, does not exist; left at -1 it would turn into 0, the outermost level.
  if (nLevel == -1 && pMember) nLevel = std::max(pMember->GetDepth(), 1) - 1;
  CAxisMember *pHere = GetMemberAtLevel(nIndex, nLevel, nList);
  CAxisMember *pBelow = GetMemberAtLevel(nIndex, nLevel + 1, nList);
  // With nothing here and nothing below, as for an index past the end, the position counts as
  // innermost.
  if (!pHere) return pBelow ? 0 : 1;
  // The position goes no deeper when the next level yields nothing new; a
  // bin member always has room below.
  return (pBelow == pHere || !pBelow) && pHere->GetMemberKind() != MEMBER_KIND_BIN;
}

// SetHidden is told neither to force the code nor to mark the axis. Marking would show the visible
// list, which the next call does anyway.
int CReportAxis::HideMemberAt(int nIndex, int32_t nCode, int nList) {
  CAxisMember *pMember = GetMember(nIndex, nList);
  if (!pMember) return 5;
  pMember->SetHidden(nCode, 0, 0);
  ShowVisibleList();
  return 0;
}

// Made for repeated calls: a member found at index 4 leaves nPosition at 5, ready for the next
// search. A failed search leaves nPosition alone, and a negative start counts as 0.
BOOL CReportAxis::FindMemberInList(int &nPosition, CAxisMember *pMember, int nList) {
  if (!pMember) return 0;
  auto firstTree = [](CAxisMember *p) -> CAxisMember * {
    return p && p->GetMemberKind() == MEMBER_KIND_LIST ? static_cast<CListMember *>(p)->First() : p;
  };
  for (int i = std::max(nPosition, 0);; ++i) {
    CAxisMember *pAt = GetMember(i, nList);
    if (!pAt) return 0;
    if (pAt == pMember || firstTree(pAt) == pMember) {
      nPosition = i + 1;
      return 1;
    }
  }
}

// ---- nests -----------------------------------------------------------------------------------

CAxisNest *CReportAxis::NewNest() {
  // The nest is made on the axis's nest heap, and the two methods that delete nests open the same
  // heap scope. The new nest knows its axis but is in no chain until AppendNest.
  CCurrentHeapScope scope(m_pNestHeap);
  try {
    auto *pNest = new CAxisNest;
    pNest->m_pAxis = this;
    return pNest;
  } catch (const std::bad_alloc &) {
    // CMemoryException is one too.
  }
  return nullptr;
}

// Expects a nest that is in no chain: its next link is cleared before it is hung on the end, so
// nests that followed it elsewhere would not come along.
void CReportAxis::AppendNest(CAxisNest *pNest) {
  if (!pNest) return;
  pNest->m_pAxis = this;
  pNest->m_pNextNest = nullptr;
  if (!m_pFirstNest) {
    m_pFirstNest = pNest;
  } else {
    CAxisNest *pLast = m_pFirstNest;
    while (pLast->m_pNextNest) pLast = pLast->m_pNextNest;
    pLast->SetNextNest(pNest);
  }
  ++m_nNests;
  Invalidate(1);
}

// A negative number and one past the last nest both give null.
CAxisNest *CReportAxis::GetNest(int n) const {
  CAxisNest *pNest = n >= 0 ? m_pFirstNest : nullptr;
  for (; pNest && n > 0; --n) pNest = pNest->m_pNextNest;
  return pNest;
}

// The group gets a pointer to its nest but is not inserted into it, so until that happens the
// caller must delete it on failure, as AddToNestAt does. Without a document the group starts in
// explorer mode.
CNestingGroup *CReportAxis::NewNestingGroup(CAxisNest *pNest) {
  CCurrentHeapScope scope(m_pNestHeap);
  try {
    CMainDoc *pDocument = m_pAxes ? m_pAxes->GetDocument() : nullptr;
    auto *pGroup = new CNestingGroup(pDocument ? pDocument->m_bExplorer : 1);
    pGroup->m_pNest = pNest;
    if (CZRDatagrid *pGrid = GetDatagrid()) pGroup->Bind(pGrid);
    return pGroup;
  } catch (const std::bad_alloc &) {
    // CMemoryException is one too.
  }
  return nullptr;
}

void CReportAxis::RemoveAllNests() {
  // Whatever the lists resolved goes before the members do.
  if (m_nPositionCount < 0) m_nPositionCount = 0;
  // Invalidate returns at once on a negative count, so the count was raised to 0 just before to
  // make sure this call gets through to the lists.
  Invalidate(1);
  while (CAxisNest *pNest = m_pFirstNest) {
    // The chain moves on before the nest is deleted, so m_pFirstNest does not point at a nest
    // being destroyed.
    m_pFirstNest = pNest->m_pNextNest;
    pNest->m_pAxis = nullptr;
    pNest->m_bHeld = 1;
    CCurrentHeapScope scope(m_pNestHeap);
    delete pNest;
  }
  m_nNests = 0;
  m_nPositionCount = -1;
}

// The count is worked out on demand and kept until the next invalidation. Asking for it also arms
// Invalidate again, since a count of 0 or more lets that method run.
int CReportAxis::GetPositionCount() {
  if (m_nPositionCount < 0) {
    int64_t n = 0;
    for (CAxisNest *p = m_pFirstNest; p; p = p->m_pNextNest) n += p->GetCrossCount();
    // The sum is taken in 64 bits and capped: two nests of 1,500,000,000 positions give
    // 2,147,483,647 and not a negative number, which would read as not counted.
    m_nPositionCount = int32_t(std::min<int64_t>(n, INT32_MAX));
  }
  return m_nPositionCount;
}

// ---- building ------------------------------------------------------------------------------

CAxisNest *CReportAxis::CreateNestFor(CNestingGroup *pSource) {
  if (!pSource) return nullptr;
  CAxisNest *pNest = NewNest();
  if (!pNest) return nullptr;
  pSource->m_pNest = pNest;
  // The group goes in before the nest joins the chain, so the Invalidate inside AppendNest already
  // finds the nest complete.
  pNest->InsertGroup(nullptr, pSource, 1);
  AppendNest(pNest);
  return pNest;
}

// The category is taken whatever happens: NewTreeMember deletes it on failure, and the later
// failures give it up with the new member or the new group.
CAxisNest *CReportAxis::AddToNestAt(CAxisMember *pMember, CZRCategory *pCategory) {
  if (!pCategory) return nullptr;
  CCurrentHeapScope scope(m_pNestHeap);
  CTreeMember *pNew = NewTreeMember(pCategory, 0);
  if (!pNew) return nullptr;
  if (pMember) {
    auto *pAt = static_cast<CTreeMember *>(pMember->GetMemberKind() == MEMBER_KIND_LIST
                                               ? static_cast<CListMember *>(pMember)->First()
                                               : pMember);
    // A list member stands for several tree members; the new one goes behind the first of them.
    pAt->InsertAfter(pNew);
    CAxisNest *pNest = pAt->GetAxisNest();
    // InsertAfter only links, so the group has to be told here that its members changed.
    if (pAt->m_pGroup) pAt->m_pGroup->Invalidate(TRUE);
    return pNest;
  }
  CNestingGroup *pGroup = NewNestingGroup(nullptr);
  if (!pGroup) {
    // The member has no group yet, so Dispose deletes both the category and the member.
    pNew->Dispose();
    return nullptr;
  }
  pGroup->AppendRoot(pNew);
  CAxisNest *pNest = CreateNestFor(pGroup);
  if (!pNest) delete pGroup;
  return pNest;
}

int CReportAxis::AddCategoryAt(int nIndex, int nLevel, CZRCategory *pCategory, int32_t *pContext, BOOL) {
  CAxisMember *pMember = GetMemberAtLevel(nIndex, nLevel, AXIS_LIST_DISPLAYED);
  if (!pMember) {
    int nCount = GetMemberCount(AXIS_LIST_DISPLAYED);
    // An index equal to the count means append. With 5 members shown, index 5 adds beside the
    // innermost member at position 4, while 7 ends in the error branch below.
    if (nIndex == nCount && nCount > 0) {
      pMember = GetMemberAtLevel(nCount - 1, -1, AXIS_LIST_DISPLAYED);
    } else if (nIndex < 0) {
      // A negative index means the front. When nothing is displayed, the first actual member
      // serves, so an axis whose members are all hidden takes the category into its existing nest.
      pMember = nCount > 0 ? GetMemberAtLevel(0, nLevel, AXIS_LIST_DISPLAYED)
                           : GetMemberAtLevel(0, nLevel, AXIS_LIST_ACTUAL);
    } else if (nIndex != nCount) {
      CCurrentHeapScope scope(m_pNestHeap);
      // The caller has handed the category over even when the call fails, so it must be deleted
      // before the error goes back.
      delete pCategory;
      return 5;
    }
  }
  CAxisNest *pNest = AddToNestAt(pMember, pCategory);
  if (!pMember && pNest && pContext) pContext[0] = 0;
  return 0;
}

int CReportAxis::InsertAt(CAxisMember *pMember, CNestingGroup *pSource, int nType, BOOL bFlag, void *pContext,
                          LONG nValue) {
  if (!pMember) {
    int nCount = GetMemberCount(AXIS_LIST_DISPLAYED);
    // Without a member the end of the axis is meant: the last displayed member or, when none is
    // shown, the last actual one. The caller's nType is then replaced by MERGE_BEFORE.
    if (nCount > 0) {
      pMember = GetMemberAtLevel(nCount - 1, -1, AXIS_LIST_DISPLAYED);
      if (!pMember) return 18;
    } else {
      int nActual = GetMemberCount(AXIS_LIST_ACTUAL);
      pMember = nActual > 0 ? GetMemberAtLevel(nActual - 1, -1, AXIS_LIST_ACTUAL) : nullptr;
    }
    nType = CNestingGroup::MERGE_BEFORE;
    // The axis has no members at all, so the source group gets a nest of its own; 5 reports that
    // none could be made, and the group is still the caller's.
    if (!pMember) return CreateNestFor(pSource) ? 0 : 5;
  }
  auto *pTree = static_cast<CTreeMember *>(pMember->GetMemberKind() == MEMBER_KIND_LIST
                                               ? static_cast<CListMember *>(pMember)->First()
                                               : pMember);
  CNestingGroup *pGroup = pTree ? pTree->m_pGroup : nullptr;
  if (!pGroup) return 5;
  // Members inserted after one with blank rows take over its later blanks.
  CTreeMember *pHeir = nullptr;
  // The heir is noted before the merge, while the first root can still be read from the source
  // group.
  if (nType == CNestingGroup::MERGE_AFTER && pSource && pTree->m_pCategory &&
      pTree->m_pCategory->GetPropGroups().GetBlanks())
    pHeir = pSource->m_pFirstRoot;
  int nResult = pGroup->MergeGroup(pSource, pTree, nType, nValue);
  if (bFlag && nResult == 0 && m_pAxes) m_pAxes->OfferToNests(pContext);
  // Runs only after a merge that worked. pTree keeps its first m_nFirstBlankPosition blanks and
  // the rest move to the heir; with the default 0 all of them move.
  if (pHeir && nResult == 0) pTree->HandBlanksTo(pHeir, m_nFirstBlankPosition);
  return nResult;
}

// ---- state --------------------------------------------------------------------------------

void CReportAxis::Invalidate(BOOL bAll) {
  // A series of edits pays for one invalidation, since nothing was derived again while the count
  // stayed negative. Code that must get through regardless raises the count to 0 first, as
  // RemoveNest does.
  if (m_nPositionCount < 0) return;
  m_pSortController->m_bResortPending = 1;
  // Set before the list is told, so a call that comes back here from the list stops at the guard.
  m_nPositionCount = -1;
  // An 80/20 list puts the created list back and deletes itself here.
  m_pActual->Invalidate(bAll, 1);
  CZRDatagrid *pGrid = GetDatagrid();
  // A full invalidation clears the data manager's caches altogether, a partial one just what it
  // holds for this axis.
  if (CZRDataManager *pData = pGrid ? pGrid->GetDataManager() : nullptr) {
    if (bAll)
      pData->ClearCaches();
    else
      pData->InvalidateAxis(m_nAxis);
  }
}

// Carries on past a nest that fails and returns the first failure, so one bad nest does not keep
// the others from being rebuilt.
int CReportAxis::Rebuild() {
  if (m_nAxis == 2 && !m_pFirstNest) return 0;
  m_pSortController->Reset();
  CMainDoc *pDocument = m_pAxes ? m_pAxes->GetDocument() : nullptr;
  int nFirst = 0;
  for (CAxisNest *p = m_pFirstNest; p;) {
    CAxisNest *pNext = p->m_pNextNest;
    p->Invalidate(TRUE);
    // In explorer mode the reporter groups are rebuilt from the cube; a nest
    // already in explorer mode has nothing to switch (18).
    int n = pDocument && pDocument->m_bExplorer ? p->SwitchToExplorer() : 0;
    if (n && n != 18 && !nFirst) nFirst = n;
    p = pNext;
  }
  Invalidate(TRUE);
  return nFirst;
}

void CReportAxis::RebuildLists(BOOL bWith8020) {
  if (bWith8020 && m_pActual->GetListKind() == LIST_KIND_8020) {
    Build8020List(static_cast<C8020ActualList *>(m_pActual));
  } else {
    // Done by hand rather than through Invalidate: the lists are dropped even when the count is
    // already negative, and the sort is not marked as pending.
    m_nPositionCount = -1;
    m_pActual->Invalidate(1, 1);
  }
  CZRDatagrid *pGrid = GetDatagrid();
  if (CZRDataManager *pData = pGrid ? pGrid->GetDataManager() : nullptr) pData->InvalidateAxis(m_nAxis);
}

// Goes through the groups of each nest from the innermost outwards. PlaceLastMember returns the
// run's new first member, which must be stored as the first root or the group would start in the
// wrong place.
void CReportAxis::SetExplorerMode(BOOL bExplorer) {
  for (CAxisNest *pNest = m_pFirstNest; pNest; pNest = pNest->m_pNextNest)
    for (CNestingGroup *pGroup = pNest->m_pInnermost; pGroup; pGroup = pGroup->m_pNextGroup) {
      pGroup->m_bExplorer = bExplorer;
      // The explorer-mode sort left each run's last member in place.
      if (!bExplorer && !FindGroupSummary(pGroup) && !pGroup->IsFocused() && m_pSortController->PlacesLastMembers())
        pGroup->m_pFirstRoot = m_pSortController->PlaceLastMember(pGroup->m_pFirstRoot);
      pGroup->Invalidate(TRUE);
    }
}

// State 1 is written out as Sort and any other nonzero state as Rank. With bCheck a rank may be
// refused: on an axis sorted in state 1, a call with state 2 and order 0 leaves the state at 1 and
// turns automatic sorting on.
void CReportAxis::SetSortState(int nState, BOOL bCheck, int nOrder) {
  // Compared with the state asked for, before the check below, so a refused rank also leaves a new
  // sort pending.
  if (m_nSortState != nState) m_pSortController->m_bResortPending = 1;
  if (!bCheck || nState != 2) {
    m_nSortState = nState;
    return;
  }
  if (nOrder == -1) DebugTrace("A sort order MUST be passed-in if bCheckForAutoSort is true.\n");
  CSortController &sort = *m_pSortController;
  BOOL bHasSort = sort.m_nSortBy != SORT_BY_NONE && sort.m_nSortOrder != SORT_ORDER_NONE;
  if (m_nSortState == 1 && bHasSort && nOrder == 0) {
    // An unordered rank keeps the sort in force.
    sort.m_nAutoSort = 1;
    return;
  }
  if (Is8020Axis()) sort.m_nAutoSort = 1;
  m_nSortState = 2;
}

// Mode 1 covers rows and columns, mode 2 rows and mode 3 columns. Layers do not take part.
BOOL CReportAxis::Is8020Axis() const {
  if (m_nAxis == 2) return 0;
  CZRDatagrid *pGrid = GetDatagrid();
  int nMode = pGrid ? pGrid->Get8020Mode() : 0;
  return nMode == 1 || (nMode == 2 && m_nAxis == 0) || (nMode == 3 && m_nAxis == 1);
}

// Judges the axis by the group of its first actual member; other groups and nests are not looked
// at.
BOOL CReportAxis::HasSummaryMember() {
  CAxisMember *pFirst = GetMember(0, AXIS_LIST_ACTUAL);
  return pFirst && FindGroupSummary(pFirst->GetNestingGroup()) != nullptr;
}

BOOL CReportAxis::HasEmptyGroup() const {
  if (!m_pFirstNest) return 0;
  for (CNestingGroup *p = m_pFirstNest->m_pInnermost; p; p = p->m_pNextGroup)
    if (!p->m_pFirstRoot) return 1;
  return 0;
}

// Goes through the refreshed base list, takes over the members the old list held in the base
// list's order, then puts the generated ones back. Does nothing unless pOld is the list in force
// and its members are one level deep.
void CReportAxis::Build8020List(C8020ActualList *pOld) {
  if (!pOld || pOld != m_pActual || GetMemberDepth(0, AXIS_LIST_ACTUAL) != 1) return;
  CAxisList *pBase = pOld->GetBase();
  // The base list is in force while the new one is built, so a failure below must put pOld back.
  SetActualList(pBase);
  pBase->Invalidate(1, 1);
  int n = pBase->GetCount();
  C8020ActualList *pNew;
  try {
    CCurrentHeapScope scope(m_pNestHeap);
    pNew = new C8020ActualList(this, pBase);
  } catch (...) {
    SetActualList(pOld);
    return;
  }
  int nOldCount = pOld->GetCount();
  int nPosition;
  for (int i = 0; i < n; ++i) {
    CAxisMember *pMember = pBase->GetAt(i);
    if (!pMember) break;
    // The old list decides which members stay and the base list decides their order, so a new sort
    // shows in the result.
    if (pOld->Contains(pMember, nPosition)) pNew->Append(pMember, i == n - 1 ? 1 : 0, nOldCount - 1);
  }
  pNew->Append(nullptr, -1, -1);
  for (int j = 0; j < nOldCount; ++j) {
    CAxisMember *pGenerated = pOld->GetAt(j);
    CAxisMember *pOuter = pGenerated ? pGenerated->GetAncestorAtLevel(0) : nullptr;
    // Generated members are recognised by a bin member at level 0; ordinary ones were already
    // taken over above.
    if (!pOuter || pOuter->GetMemberKind() != MEMBER_KIND_BIN) continue;
    // A generated member goes in front of the member that followed it in the old list. If that
    // member is no longer there, the generated one is not inserted.
    if (pNew->Contains(pOld->GetAt(j + 1), nPosition))
      pNew->InsertAt(nPosition, pGenerated, pNew->GetAt(nPosition), 0, nOldCount - 1);
  }
  pNew->CopyGenerated(*pOld);
  SetActualList(pNew);
  // Told last, because the old list was read up to CopyGenerated and the new list must be in force
  // by the time it goes.
  pOld->Invalidate(0, 0);
}

// ---- the ReportAxis element -----------------------------------------------------------------

void CReportAxis::WriteXml(CXMLElement *pLayout) {
  if (!m_pFirstNest || !pLayout) return;
  CXMLElement *pAxis = pLayout->AddChild("ReportAxis");
  if (!pAxis) return;
  if (m_nExtent != -1) pAxis->SetAttribute("Extent", int(m_nExtent));
  // The child is made first and taken out again if neither setting gave it an attribute, so
  // default settings leave no empty element.
  if (CXMLElement *pCust = pAxis->AddChild("CustSuppressionCat")) {
    // The file holds the id without its top bit: 0x80000005 is written as 5. ReadXml refuses
    // 0x7FFFFFFF and above; 0x7FFFFFFF is what the unset value -1 would become.
    if (m_nCustSuppressionFormat != -1)
      pCust->SetAttribute("Format", unsigned(DWORD(m_nCustSuppressionFormat) & 0x7FFFFFFFu));
    if (m_bCustSuppressionHidden) pCust->SetAttribute("Hidden", "true");
    if (pCust->GetAttributeCount() == 0) {
      pAxis->RemoveChild(pCust);
    }
  }
  pAxis->SetAttribute("Identifier", AxisIdentifier(m_nAxis));
  CMainDoc *pDocument = m_pAxes ? m_pAxes->GetDocument() : nullptr;
  int position = pDocument ? pDocument->GetCurrentPosition(m_nAxis) : -1;
  if (position != -1) pAxis->SetAttribute("CurPos", position);
  for (CAxisNest *p = m_pFirstNest; p; p = p->m_pNextNest) p->WriteXml(pAxis);
  m_pSortController->WriteXml(pAxis);
  if (m_nSortState != 0) pAxis->SetAttribute("RankOrSort", m_nSortState == 1 ? "Sort" : "Rank");
}

// Works in a fixed order: settings, nest, sort, current position, then the final binding of
// members. The position comes after the nest, so there are members for it to point at.
int CReportAxis::ReadXml(CXMLElement *pLayout) {
  CXMLElement *pAxis = pLayout ? pLayout->FindChild("ReportAxis") : nullptr;
  for (; pAxis; pAxis = pAxis->FindNextSibling("ReportAxis")) {
    // Elements are checked in order, so one without an Identifier raises the error even if a later
    // element would have matched.
    const char *pszId = pAxis->GetAttribute("Identifier", nullptr);
    if (!pszId) throw CString("Invalid Report Axis.");
    if (strcasecmp(pszId, AxisIdentifier(m_nAxis)) == 0) break;
  }
  if (!pAxis) return 0;
  ReadLongAttribute(pAxis, "ReportAxis", "Extent", m_nExtent);
  if (CXMLElement *pCust = pAxis->FindChild("CustSuppressionCat")) {
    if (const char *pszFormat = pCust->GetAttribute("Format", nullptr)) {
      DWORD id = 0;
      if (!ParseDecimalId(pszFormat, id) || id >= 0x7FFFFFFFu)
        throw CString("ZRX Load Error : CustSuppressionCat Format");
      m_nCustSuppressionFormat = CFormatRef::ReadFormatAttribute(id);
    }
    m_bCustSuppressionHidden = CBool::FromText(pCust->GetAttribute("Hidden", nullptr)).GetValue();
  }
  CAxisNest *pNest = NewNest();
  if (!pNest) throw std::bad_alloc();
  AppendNest(pNest);
  pNest->ReadXml(pAxis);
  if (pNest->GetCrossCount() <= 0) {
    RemoveNest(pNest);
  }
  m_pSortController->ReadXml(pAxis);
  // RankOrSort decides when it is present. Without it, a SortController element alone is taken to
  // mean a sorted axis.
  if (const char *pszSort = pAxis->GetAttribute("RankOrSort", nullptr))
    m_nSortState = std::strcmp(pszSort, "Sort") == 0 ? 1 : 2;
  else if (pAxis->FindChild("SortController"))
    m_nSortState = 1;
  CMainDoc *pDocument = m_pAxes ? m_pAxes->GetDocument() : nullptr;
  int32_t position = -1;
  if (ReadLongAttribute(pAxis, "ReportAxis", "CurPos", position) && pDocument)
    pDocument->SetCurrentPosition(m_nAxis, position, 0, 1, 1);
  for (CAxisNest *p = m_pFirstNest; p;) {
    // Read before RemoveNest can delete p.
    CAxisNest *pNext = p->m_pNextNest;
    p->FinishLoading();
    // Members that did not bind go only now: a nest they leave without a
    // position goes as one read empty does, or the axis would be written
    // as an empty element that reads back as no axis at all.
    if (p->GetCrossCount() <= 0) RemoveNest(p);
    p = pNext;
  }
  if (pDocument && pDocument->m_bExplorer && m_pFirstNest) {
    // The measures shown on the axis set the measure context of the line.
    for (CNestingGroup *p = m_pFirstNest->m_pInnermost; p; p = p->m_pNextGroup) {
      CDimensionProxy dimension;
      p->m_groupCategory.GetDimension(dimension);
      // Looks for the first group over the measure dimension that has no summary root; the context
      // is set from that group at most once.
      if (FindGroupSummary(p) || !dimension.HasEntity() || !dimension.IsMeasureDimension()) continue;
      CZRDatagrid *pGrid = GetDatagrid();
      CZRDimensionList *pLine = pGrid ? pGrid->GetDimensionLine() : nullptr;
      CCategoryProxy root;
      dimension.GetRootCategory(root);
      if (pLine && root.HasEntity()) pLine->SetContextCategory(root.GetId(), pLine->GetMeasurePosition(), 1);
      break;
    }
  }
  return m_nNests;
}

void CReportAxis::RemoveNest(CAxisNest *pNest) {
  // pp points at the link that leads to the nest, so the first nest needs no special case. A nest
  // that is not in this chain is neither changed nor deleted.
  CAxisNest **pp = &m_pFirstNest;
  while (*pp && *pp != pNest) pp = &(*pp)->m_pNextNest;
  if (!*pp) return;
  if (m_nPositionCount < 0) m_nPositionCount = 0;
  // The nest is still linked at this point, so the lists let go of its members before they are
  // destroyed.
  Invalidate(1);
  *pp = pNest->m_pNextNest;
  --m_nNests;
  pNest->m_bHeld = 1;
  pNest->m_pAxis = nullptr;
  CCurrentHeapScope scope(m_pNestHeap);
  delete pNest;
  // Left negative so that the next GetPositionCount counts the nests that remain.
  m_nPositionCount = -1;
}
