/*
 * Crosses the nesting groups of one nest and hands out their combinations as axis members. The
 * groups form a chain from m_pInnermost outward through m_pNextGroup, and a tuple holds one leaf
 * for each group, slot 0 being the innermost. FirstListMember and NextListMember build tuples in
 * m_scratch, and ListMemberFor turns them into list members, from the cache if possible. Changing
 * the chain ends in Invalidate, which drops counts, cache and tuple storage. Tree members retired
 * while groups are crossed wait in m_pRetired, because tuples may still point at them.
 */
#include "AxisNest.h"

#include "XMLDocument.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "AxisList.h"
#include "DGCache.h"
#include "ListMember.h"
#include "NestingGroup.h"
#include "ReportAxis.h"
#include "TreeMember.h"
#include "ZRCategory.h"

// ---- tuple pool -------------------------------------------------------------------------

void CMemberTuplePool::Reset(int nTupleSize) {
  // All tuples handed out so far go with the blocks, so no list member may use one after this.
  m_blocks.clear();
  m_nTupleSize = nTupleSize;
  // Alloc increments first, so -1 makes the first tuple number 0.
  m_nIndex = -1;
  m_blocks.push_back(std::make_unique<CTreeMember *[]>(size_t(nTupleSize) * kTuplesPerBlock));
}

// Tuples are not freed singly; they last until Reset. Adding a block does not move the earlier
// ones, so pointers already handed out stay good.
CTreeMember **CMemberTuplePool::Alloc() {
  if (++m_nIndex == kTuplesPerBlock) {
    m_blocks.push_back(std::make_unique<CTreeMember *[]>(size_t(m_nTupleSize) * kTuplesPerBlock));
    m_nIndex = 0;
  }
  // With 3 groups, tuple 4 of a block starts 12 pointers in.
  return m_blocks.back().get() + size_t(m_nTupleSize) * m_nIndex;
}

// ---- the cache's notifier ------------------------------------------------------------------

namespace {
// Releases every list member an emptied cache names.
class CDGCacheNotifier : public CDGCacheNotifyHandler {
public:
  CDGCacheNotifier(std::vector<CListMember *> &slots, std::vector<DWORD> &freeSlots)
      : m_slots(slots), m_freeSlots(freeSlots) {}
  // The cached value is an index into m_slots, not a pointer. An index out of range or an emptied
  // slot is ignored.
  void OnRemoveValue(DWORD value) override {
    if (value >= m_slots.size() || !m_slots[value]) return;
    CListMember *pMember = m_slots[value];
    // The slot is cleared and made free before Release, so the table does not name a member that
    // has gone back to the pool.
    m_slots[value] = nullptr;
    m_freeSlots.push_back(value);
    pMember->Release();
  }

private:
  std::vector<CListMember *> &m_slots;
  std::vector<DWORD> &m_freeSlots;
};
}  // namespace

// ---- construction ------------------------------------------------------------------------------

CAxisNest::CAxisNest() : m_pListPool(std::make_unique<CListMemberPool>()) {}

CAxisNest::~CAxisNest() {
  // Held, the nest is not given up by RemoveGroup when the last group leaves; otherwise it would
  // be deleted a second time from within its own destructor.
  m_bHeld = 1;
  DestroyCache();
  // RemoveGroup moves m_pInnermost on, so the loop takes the head until the chain is empty.
  while (CNestingGroup *pGroup = m_pInnermost) {
    RemoveGroup(pGroup);
    delete pGroup;
  }
  FreeRetired();
}

// ---- groups ---------------------------------------------------------------------------------------

int CAxisNest::InsertGroup(CNestingGroup *pAnchor, CNestingGroup *pGroup, BOOL bInside) {
  // On 1 nothing was linked, and the group is still the caller's.
  if (m_nGroups >= kMaxGroups) return 1;
  // Suppression worked out for the lone group's lines no longer holds once
  // they are crossed with another group.
  if (m_nGroups == 1 && pAnchor && m_pAxis && m_pAxis->GetDisplayedList() &&
      m_pAxis->GetDisplayedList()->GetListKind() == LIST_KIND_VISIBLE)
    pAnchor->ResetSuppression();
  CNestingGroup *pInner, *pOuter;
  // Finds the two neighbours of the new group. With A innermost and B outside it, inserting X
  // inside B or outside A gives A, X, B. Without an anchor the group becomes the innermost or the
  // outermost of all.
  if (bInside) {
    pOuter = pAnchor;
    pInner = pAnchor ? pAnchor->m_pPrevGroup : nullptr;
    if (!pAnchor) pOuter = m_pInnermost;
  } else {
    pInner = pAnchor;
    pOuter = pAnchor ? pAnchor->m_pNextGroup : nullptr;
    if (!pAnchor)
      for (pInner = m_pInnermost; pInner && pInner->m_pNextGroup;) pInner = pInner->m_pNextGroup;
  }
  pGroup->m_pNest = this;
  pGroup->LinkIntoNest(pInner, pOuter, FALSE);
  if (!pInner) m_pInnermost = pGroup;
  ++m_nGroups;
  Invalidate(TRUE);
  return 0;
}

// Unlinks the group without deleting it. A result of 1 means the nest was given up with its last
// group, so the caller must not use the nest afterwards; 0 also covers a group that is not in this
// nest.
int CAxisNest::RemoveGroup(CNestingGroup *pGroup) {
  CNestingGroup *p = m_pInnermost;
  while (p && p != pGroup) p = p->m_pNextGroup;
  if (!p) return 0;
  if (m_pInnermost == pGroup) m_pInnermost = pGroup->m_pNextGroup;
  if (pGroup->m_pPrevGroup) pGroup->m_pPrevGroup->m_pNextGroup = pGroup->m_pNextGroup;
  if (pGroup->m_pNextGroup) pGroup->m_pNextGroup->m_pPrevGroup = pGroup->m_pPrevGroup;
  pGroup->m_pPrevGroup = pGroup->m_pNextGroup = nullptr;
  pGroup->m_pNest = nullptr;
  --m_nGroups;
  Invalidate(TRUE);
  if (!m_bHeld && m_nGroups == 0) {
    // The axis must not keep naming a nest that is gone.
    if (m_pAxis)
      m_pAxis->RemoveNest(this);
    else
      delete this;
    return 1;
  }
  return 0;
}

CZRDatagrid *CAxisNest::GetCategoryContext() const {
  // The axes container's heap holder is its datagrid's, which the groups
  // are bound to.
  for (CNestingGroup *p = m_pInnermost; p; p = p->m_pNextGroup)
    if (p->m_pDatagrid) return p->m_pDatagrid;
  return nullptr;
}

CNestingGroup *CAxisNest::NewGroup() {
  CNestingGroup *pGroup = nullptr;
  try {
    // A new group follows the innermost one's explorer setting; the first group of a nest gets 1.
    pGroup = new CNestingGroup(m_pInnermost ? m_pInnermost->IsExplorer() : 1);
  } catch (const std::bad_alloc &) {  // CMemoryException too
    return nullptr;
  }
  pGroup->Bind(GetCategoryContext());
  return pGroup;
}

CNestingGroup *CAxisNest::AddGroupFromCategories(CPtrArray &categories) {
  CNestingGroup *pGroup = m_nGroups < kMaxGroups ? NewGroup() : nullptr;
  if (!pGroup) {
    // The categories are taken over even on failure: without a group they are deleted and the
    // array emptied, so the caller keeps no dead pointers.
    for (int i = 0; i < categories.GetSize(); ++i) delete static_cast<CZRCategory *>(categories[i]);
    categories.RemoveAll();
    return nullptr;
  }
  // Nonzero is failure. The group is linked only after its roots are in, so a failed one never
  // enters the chain.
  if (pGroup->AddRootsFromCategories(categories)) {
    delete pGroup;
    return nullptr;
  }
  InsertGroup(nullptr, pGroup, TRUE);
  return pGroup;
}

// Index 0 is the innermost group. A negative index or one past the chain gives null.
CNestingGroup *CAxisNest::GetGroup(int nIndex) const {
  CNestingGroup *p = m_pInnermost;
  for (; p && nIndex > 0; --nIndex) p = p->m_pNextGroup;
  return nIndex == 0 ? p : nullptr;
}

int CAxisNest::GetLevelCount() {
  if (m_nLevels < 0) {
    m_nLevels = 0;
    for (CNestingGroup *p = m_pInnermost; p; p = p->m_pNextGroup) m_nLevels += p->GetLevelCount();
  }
  return m_nLevels;
}

int CAxisNest::GetCrossCount() {
  if (m_nCross < 0) {
    // The product is kept in 64 bits and capped after each factor, so it cannot overflow: 4, 5 and
    // 6 leaves give 120, while two groups of 100000 give 2147483647. A nest without groups counts
    // 0.
    int64_t n = m_pInnermost ? 1 : 0;
    for (CNestingGroup *p = m_pInnermost; p; p = p->m_pNextGroup) n = std::min<int64_t>(n * p->GetLeafCount(), INT32_MAX);
    m_nCross = int32_t(n);
  }
  return m_nCross;
}

void CAxisNest::GroupLinked(CNestingGroup *pGroup) {
  // A group without neighbours must be the sole one, so the count restarts at 1 whatever it was.
  m_nGroups = pGroup->m_pPrevGroup || pGroup->m_pNextGroup ? m_nGroups + 1 : 1;
  Invalidate(TRUE);
}

void CAxisNest::SetNextNest(CAxisNest *pNest) {
  // The given nest goes between this one and its successor. Its own successor is overwritten, so
  // it must not bring a chain along.
  pNest->m_pNextNest = m_pNextNest;
  m_pNextNest = pNest;
}

// ---- axis members -----------------------------------------------------------------------------------

void CAxisNest::EnsureCache() {
  // The cache key is the tuple's raw pointers, so its length is fixed by the group count at
  // creation. A lone group needs no cache, as its leaves serve as axis members themselves.
  if (m_nGroups > 1 && !m_pCache)
    m_pCache = std::make_unique<CDGCache>(WORD(m_nGroups * sizeof(CTreeMember *)), TRUE, DWORD(GetCrossCount()), 1);
}

CAxisMember *CAxisNest::ListMemberFor(CTreeMember **tuple) {
  EnsureCache();
  DWORD slot = 0;
  if (m_pCache && m_pCache->LookupOrRemove(tuple, slot, TRUE) && slot < m_slots.size() && m_slots[slot]) {
    CListMember *pCached = m_slots[slot];
    // The member now belongs to the caller. Left in its slot, it could be released by the notifier
    // while still in use.
    m_slots[slot] = nullptr;
    m_freeSlots.push_back(slot);
    return pCached;
  }
  return NewListMember(tuple);
}

CListMember *CAxisNest::NewListMember(CTreeMember *const *tuple) {
  if (!m_pTuples) m_pTuples = std::make_unique<CMemberTuplePool>(m_nGroups);
  CListMember *pMember = m_pListPool->Alloc();
  CTreeMember **copy = m_pTuples->Alloc();
  // The tuple is copied because callers pass m_scratch, which the next step overwrites.
  std::memcpy(copy, tuple, size_t(m_nGroups) * sizeof(CTreeMember *));
  pMember->m_ppMembers = copy;
  return pMember;
}

CAxisMember *CAxisNest::FirstListMember() {
  // Remembered so that Invalidate can tell whether the cache's key length still fits.
  m_nCachedGroups = m_nGroups;
  if (m_nGroups == 1) return m_pInnermost->FirstLeaf();
  int i = 0;
  for (CNestingGroup *p = m_pInnermost; p; p = p->m_pNextGroup, ++i) {
    m_scratch[i] = p->FirstLeaf();
    // One group without leaves makes the whole product empty, so the walk passes to the next nest.
    if (!m_scratch[i]) return m_pNextNest ? m_pNextNest->FirstListMember() : nullptr;
  }
  return i ? ListMemberFor(m_scratch) : nullptr;
}

// Steps like an odometer with the innermost group fastest. Leaves a, b inside x, y give ax, bx,
// ay, by. The work is done in m_scratch, so the tuple of pMember stays as it was.
CAxisMember *CAxisNest::NextListMember(CListMember *pMember) {
  std::memcpy(m_scratch, pMember->m_ppMembers, size_t(m_nGroups) * sizeof(CTreeMember *));
  CNestingGroup *pGroup = m_pInnermost;
  for (int i = 0; i < m_nGroups; ++i, pGroup = pGroup->m_pNextGroup) {
    if (CTreeMember *pNext = m_scratch[i]->NextLeaf()) {
      m_scratch[i] = pNext;
      return ListMemberFor(m_scratch);
    }
    // This group has run out: it goes back to its first leaf and the next group outward is
    // stepped.
    m_scratch[i] = pGroup->FirstLeaf();
  }
  // All groups wrapped round, so the nest is finished and its cached members are released before
  // the next nest begins.
  FlushCache();
  return m_pNextNest ? m_pNextNest->FirstListMember() : nullptr;
}

void CAxisNest::ReleaseListMember(CListMember *pMember) { m_pListPool->Free(pMember); }

// Levels are numbered through the groups from the innermost outward, and the argument is reduced
// in place to a level within the group found. With groups of 2 and 3 levels, global level 3
// becomes level 1 of the second group. Callers rule out negative levels first.
CNestingGroup *CAxisNest::GroupOfLevel(int &nGlobalLevel) const {
  for (CNestingGroup *p = m_pInnermost; p; p = p->m_pNextGroup) {
    if (nGlobalLevel < p->GetLevelCount()) return p;
    nGlobalLevel -= p->GetLevelCount();
  }
  return nullptr;
}

CTreeMember *CAxisNest::MemberAtLevel(int nGlobalLevel, CTreeMember **tuple) const {
  if (nGlobalLevel < 0) return nullptr;
  CNestingGroup *pGroup = GroupOfLevel(nGlobalLevel);
  if (!pGroup) return nullptr;
  return static_cast<CTreeMember *>(tuple[pGroup->GetGroupIndex()]->GetAncestorAtLevel(nGlobalLevel));
}

int CAxisNest::GetLevelFromBottom(int nGlobalLevel) const {
  CNestingGroup *pGroup = nGlobalLevel >= 0 ? GroupOfLevel(nGlobalLevel) : nullptr;
  // GroupOfLevel has made the level local by now: level 1 of a 3-level group gives 1, and level 0
  // gives 2.
  return pGroup ? pGroup->GetLevelCount() - nGlobalLevel - 1 : 0;
}

void CAxisNest::BuildLevelLabel(CString &out, int nGlobalLevel, CTreeMember **tuple, int nKind) const {
  out.Empty();
  int local = nGlobalLevel;
  CNestingGroup *pGroup = nGlobalLevel >= 0 ? GroupOfLevel(local) : nullptr;
  if (!pGroup) return;
  int target = pGroup->GetGroupIndex();
  CString part;
  // Groups outside the target come first, the outermost leading, each followed by a dot; groups
  // inside it add nothing. For target slot 1 of three groups, the label is that of slot 2, a dot,
  // then that of slot 1's ancestor at the wanted level.
  for (int i = m_nGroups - 1; i > target; --i) {
    tuple[i]->GetQualifiedLabel(part, nKind);
    out += part;
    out += ".";
  }
  if (CAxisMember *pMember = tuple[target]->GetAncestorAtLevel(local)) {
    pMember->GetQualifiedLabel(part, nKind);
    out += part;
  }
}

// Computes a mixed-radix offset from the groups that follow nIndex, the first one found varying
// fastest. Positions 2 of 3 and 1 of 4 give 2 + 1 * 3 = 5.
int CAxisNest::GetCrossOffset(CAxisMember *pMember, CAxisMember *const *members, int nCount, int nIndex) {
  CNestingGroup *pCurrent = pMember->GetNestingGroup();
  if (!pCurrent) return 0;
  int counts[64], positions[64], recorded = 0;
  for (int i = nIndex + 1; i < nCount && recorded < 64; ++i) {
    CNestingGroup *pGroup = members[i]->GetNestingGroup();
    // Neighbouring members of the same group count once, so a group with several levels adds a
    // single digit.
    if (!pGroup || pGroup == pCurrent) continue;
    pCurrent = pGroup;
    auto *pTree = static_cast<CTreeMember *>(members[i]->GetAncestorAtLevel(0));
    counts[recorded] = pGroup->GetLeafCount();
    positions[recorded++] = pTree ? pGroup->GetLeafPosition(pTree) : 0;
  }
  int offset = 0, product = 1;
  for (int k = 0; k < recorded; ++k) {
    offset += positions[k] * product;
    product *= counts[k];
  }
  return offset;
}

int CAxisNest::GetCrossStride(CAxisMember *pMember, CAxisMember *const *members, int nCount) {
  CNestingGroup *pOwn = pMember->GetNestingGroup();
  CNestingGroup *pCurrent = pOwn;
  int product = 1;
  for (int i = nCount - 1; i >= 0; --i) {
    CNestingGroup *pGroup = members[i]->GetNestingGroup();
    if (!pGroup || pGroup == pCurrent) continue;
    pCurrent = pGroup;
    product *= pGroup->GetLeafCount();
  }
  // Gives 0 when the member's own group is the last one met, which includes meeting no other
  // group. Otherwise groups of 3 and 4 leaves give 12.
  return pCurrent == pOwn ? 0 : product;
}

int CAxisNest::PruneEmptyLevels(LONG nArgument) {
  for (CNestingGroup *p = m_pInnermost; p; p = p->m_pNextGroup)
    if (int result = p->PruneEmptyInnerLevels(nArgument)) return result;
  return 0;
}

// ---- retirement and invalidation --------------------------------------------------------------------

void CAxisNest::RetireMember(CTreeMember *pMember) {
  // With one group no tuple can point at the member, so it is deleted at once.
  if (m_nGroups <= 1) {
    delete pMember;
    return;
  }
  // m_pNext serves as the link of the retired chain, so adding a member twice would break the
  // chain and delete it twice.
  for (CTreeMember *p = m_pRetired; p; p = p->m_pNext)
    if (p == pMember) return;
  // This must come before the member is linked: Invalidate can reach FreeRetired through
  // FlushCache, which would delete the member straight away.
  if (!m_pRetired) Invalidate(FALSE);
  pMember->m_pNext = m_pRetired;
  m_pRetired = pMember;
}

void CAxisNest::FreeRetired() {
  while (CTreeMember *p = m_pRetired) {
    m_pRetired = p->m_pNext;
    delete p;
  }
}

void CAxisNest::FlushRemovals() {
  int32_t bHeld = m_bHeld;
  // Held, the nest survives even if the removals empty its last group; the earlier value is
  // restored after the loop.
  m_bHeld = 1;
  // Groups and removals are both copied first, because RemoveMember may change the chain and the
  // sets being walked.
  std::vector<CNestingGroup *> groups;
  for (CNestingGroup *p = m_pInnermost; p; p = p->m_pNextGroup) groups.push_back(p);
  for (CNestingGroup *pGroup : groups) {
    std::vector<CTreeMember *> removals(pGroup->m_removals.begin(), pGroup->m_removals.end());
    pGroup->m_removals.clear();
    for (CTreeMember *pMember : removals) {
      // A group that ran out of members has gone with them.
      if (pGroup->m_pNest != this) break;
      if (pMember == pGroup->m_pSavedFirstRoot) pGroup->Invalidate(TRUE);
      pMember->RemoveMember();
    }
  }
  m_bHeld = bHeld;
  // The dropped retired members are freed here, so nothing outlives the flush.
  FreeRetired();
}

void CAxisNest::Invalidate(BOOL bFull) {
  if (m_nCross >= 0) FlushCache();
  m_nLevels = m_nCross = -1;
  if (bFull) {
    DestroyCache();
  } else if (m_nCachedGroups > 1) {
    // A partial invalidation keeps the cache object only while the group count, and with it the
    // key length, is unchanged.
    if (m_nCachedGroups != m_nGroups)
      DestroyCache();
    else
      EnsureCache();
  }
  if (m_pAxis) m_pAxis->Invalidate(bFull);
  // Resetting the tuples comes last, since it frees the storage that list members in the cache and
  // on the axis point into.
  if (bFull && m_nGroups >= 2) {
    if (m_pTuples)
      m_pTuples->Reset(m_nGroups);
    else
      m_pTuples = std::make_unique<CMemberTuplePool>(m_nGroups);
  }
}

void CAxisNest::FlushCache() {
  if (m_pCache) {
    CDGCacheNotifier notifier(m_slots, m_freeSlots);
    m_pCache->RemoveAll(notifier);
  }
  // Retired members are deleted only after the cache is emptied, as cached tuples may still name
  // them.
  FreeRetired();
}

void CAxisNest::DestroyCache() {
  // Dropping the cache object alone would bypass the notifier and leave its members unreleased in
  // m_slots.
  FlushCache();
  m_pCache.reset();
}

// ---- the NestGroup elements ------------------------------------------------------------------

void CAxisNest::WriteXml(CXMLElement *pElement) {
  // The groups are written from the outermost inward, the order ReadXml relies on to rebuild the
  // chain.
  CNestingGroup *pOutermost = m_pInnermost;
  while (pOutermost && pOutermost->m_pNextGroup) pOutermost = pOutermost->m_pNextGroup;
  for (CNestingGroup *p = pOutermost; p; p = p->m_pPrevGroup) p->WriteXml(pElement);
}

int CAxisNest::ReadXml(CXMLElement *pElement) {
  // The file lists the groups from the outermost inward: each one read goes
  // inside the ones before it.
  for (CXMLElement *p = pElement->GetFirstChild(); p; p = p->GetNextSibling()) {
    if (std::strcmp(p->GetName(), "NestGroup") != 0) continue;
    // Groups read before the throw stay linked in the nest.
    if (m_nGroups >= kMaxGroups) throw CString("ZRX Load Error : too many NestGroup elements");
    CNestingGroup *pGroup = m_pAxis ? m_pAxis->NewNestingGroup(this) : NewGroup();
    if (!pGroup) throw std::bad_alloc();
    pGroup->m_pNest = this;
    InsertGroup(nullptr, pGroup, TRUE);
    pGroup->ReadXml(p);
  }
  // Each group was inserted before its content was read, so counts worked out in between may be
  // out of date.
  Invalidate(TRUE);
  return m_nGroups;
}

void CAxisNest::FinishLoading() {
  CNestingGroup::KeepUnplacedCalculations(m_pInnermost);
  // Removals run last, so the step above still finds the members waiting to be removed.
  FlushRemovals();
}
