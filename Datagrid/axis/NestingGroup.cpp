#include "NestingGroup.h"

#include <algorithm>
#include <new>

#include "AxisIterators.h"
#include "EntityCollection.h"
#include "FormatRef.h"
#include "NumFormatAtom.h"
#include "Selections.h"
#include "ExprByteCode.h"
#include "RankInfo.h"

#include "AxisNest.h"
#include "CategoryExpression.h"
#include "MainDoc.h"
#include "LevelMemberIterator.h"
#include "NestingLevel.h"
#include "ReportAxes.h"
#include "ReportAxis.h"
#include "TreeMember.h"
#include "ZRCategory.h"
#include "ZRCategoryPool.h"
#include "ZRDatagrid.h"

CNestingGroup::CNestingGroup(BOOL bExplorer) : m_bExplorer(bExplorer) { m_levels.Add(new CNestingLevel(this)); }

CNestingGroup::~CNestingGroup() {
  Unfocus(0, 0, 1);
  // Out of the nest first: its cached list members still name our members.
  if (m_pNest) m_pNest->RemoveGroup(this);
  if (m_pFirstRoot) m_pFirstRoot->DestroyChain();
  m_pFirstRoot = nullptr;
  for (int i = 0; i < m_levels.GetSize(); ++i) delete m_levels[i];
  m_levels.RemoveAll();
}

// ---- members ---------------------------------------------------------------------

void CNestingGroup::PrependRoot(CTreeMember *pMember) {
  Invalidate(TRUE);
  // The old links are overwritten, not repaired, so a member that still sits in another chain must
  // be unlinked by the caller first.
  pMember->m_pParent = nullptr;
  pMember->m_pPrev = nullptr;
  pMember->m_pNext = m_pFirstRoot;
  if (m_pFirstRoot) m_pFirstRoot->m_pPrev = pMember;
  m_pFirstRoot = pMember;
  pMember->SetGroupRecursive(this);
}

void CNestingGroup::AppendRoot(CTreeMember *pMember) {
  Invalidate(TRUE);
  // Read after Invalidate, since the last root of a focused view is not the last root of the full
  // tree.
  CTreeMember *pLast = LastRoot();
  if (!pLast) {
    PrependRoot(pMember);
    return;
  }
  pMember->m_pParent = nullptr;
  pMember->m_pNext = nullptr;
  pMember->m_pPrev = pLast;
  pLast->m_pNext = pMember;
  pMember->SetGroupRecursive(this);
}

CTreeMember *CNestingGroup::LastRoot() const {
  CTreeMember *p = m_pFirstRoot;
  while (p && p->m_pNext) p = p->m_pNext;
  return p;
}

CTreeMember *CNestingGroup::FirstLeaf() const { return m_pFirstRoot ? m_pFirstRoot->FirstLeaf() : nullptr; }

// A focused group counts as one leaf and leaves the cache alone. Otherwise a negative m_nLeafCount
// means not counted yet, and the walk runs once until the next Invalidate.
int CNestingGroup::GetLeafCount() {
  if (IsFocused()) return 1;
  if (m_nLeafCount < 0) {
    int n = 0;
    for (CTreeMember *p = FirstLeaf(); p; p = p->NextLeaf()) ++n;
    m_nLeafCount = n;
  }
  return m_nLeafCount;
}

// Zero-based position among the leaves: the leaves of the roots ahead, plus those ahead of the
// member within its own root. With roots of 3 and 2 leaves in front and one leaf before it in its
// own root, the result is 3 + 2 + 1 = 6. The member must not be null.
int CNestingGroup::GetLeafPosition(CTreeMember *pMember) {
  CTreeMember *pRoot = pMember;
  while (pRoot->m_pParent) pRoot = pRoot->m_pParent;
  int n = 0;
  for (CTreeMember *p = m_pFirstRoot; p && p != pRoot; p = p->m_pNext) n += p->CountLeaves();
  BOOL bFound = 0;
  return n + pRoot->CountLeavesBefore(pMember, bFound);
}

CTreeMember *CNestingGroup::FindMemberByCategoryId(DWORD id) const {
  for (CTreeMember *p = m_pFirstRoot; p; p = p->m_pNext)
    if (CTreeMember *pFound = p->FindByCategoryId(id)) return pFound;
  return nullptr;
}

CTreeMember *CNestingGroup::FindMemberByKeyId(DWORD serialId) const {
  for (CTreeMember *p = m_pFirstRoot; p; p = p->m_pNext)
    if (CTreeMember *pFound = p->FindByKeyId(serialId)) return pFound;
  return nullptr;
}

// The loop depends on RemoveSubtree taking the root out of the chain and moving m_pFirstRoot on.
int CNestingGroup::RemoveAllMembers() {
  Invalidate(TRUE);
  while (m_pFirstRoot) m_pFirstRoot->RemoveSubtree();
  return 1;
}

// Any member of the tree to keep will do, since the climb finds its root. With null no root
// matches and the whole chain is removed.
void CNestingGroup::RemoveRootsBut(CTreeMember *pMember) {
  CTreeMember *pKeep = pMember;
  while (pKeep && pKeep->m_pParent) pKeep = pKeep->m_pParent;
  for (CTreeMember *p = m_pFirstRoot; p;) {
    CTreeMember *pNext = p->m_pNext;
    if (p != pKeep) p->RemoveSubtree();
    p = pNext;
  }
}

// Takes over the categories: a slot is cleared before its category is handed on, so the caller
// cannot delete it again. If the third of five fails, the roots made from the first two stay, the
// last two categories are deleted and 1 is returned.
int CNestingGroup::AddRootsFromCategories(CPtrArray &categories) {
  for (int i = 0; i < categories.GetSize(); ++i) {
    auto *pCategory = static_cast<CZRCategory *>(categories[i]);
    categories[i] = nullptr;
    CTreeMember *pMember = NewTreeMember(pCategory, 0);
    if (!pMember) {
      for (int k = i + 1; k < categories.GetSize(); ++k) {
        delete static_cast<CZRCategory *>(categories[k]);
        categories[k] = nullptr;
      }
      return 1;
    }
    AppendRoot(pMember);
  }
  return 0;
}

int CNestingGroup::CountMeasureRoots() {
  CDimensionProxy dimension;
  m_groupCategory.GetDimension(dimension);
  if (!dimension.IsMeasureDimension()) return 0;
  int n = 0;
  for (CTreeMember *p = m_pFirstRoot; p; p = p->m_pNext)
    if (p->m_pCategory && p->m_pCategory->GetCubeCategory().IsMeasure()) ++n;
  return n;
}

void CNestingGroup::ResetSuppression() {
  for (CTreeMember *p = FirstLeaf(); p; p = p->NextLeaf()) {
    p->SetSuppressionState(2);
    if (p->GetHidden() > 3) p->SetHidden(0, 1, 0);
  }
}

// ---- levels --------------------------------------------------------------------------

int CNestingGroup::AddLevel(int nIndex) {
  Invalidate(TRUE);
  // An index equal to the size is valid and adds the outermost level; anything else out of range
  // means innermost. With 3 levels, 3 appends, while 4 and -1 both insert at 0.
  if (nIndex < 0 || nIndex > m_levels.GetSize()) nIndex = 0;
  m_levels.InsertAt(nIndex, new CNestingLevel(this));
  return ++m_nLevels;
}

// A result of 1 means the group has deleted itself, so the caller must not touch it again.
// RemoveLevel passes the same result on.
int CNestingGroup::RemoveLevelAt(int nIndex) {
  // Focus sets m_nLevels to 1, and leaving focus restores the real count. Without this call first,
  // a focused group of three levels would take the branch below that deletes the group.
  Invalidate(TRUE);
  if (m_nLevels > 1) {
    if (nIndex < 0 || nIndex >= m_levels.GetSize()) return 0;
    delete m_levels[nIndex];
    m_levels.RemoveAt(nIndex);
    --m_nLevels;
    return 0;
  }
  delete this;
  return 1;
}

int CNestingGroup::RemoveLevel(CNestingLevel *pLevel) {
  int index = GetLevelIndexOf(pLevel);
  return index < 0 ? 0 : RemoveLevelAt(index);
}

// Works from the innermost level outward and stops at the first level that has a member, or when
// one level is left. It relies on RemoveMembers dropping the emptied level, so that the next one
// moves to index 0.
int CNestingGroup::PruneEmptyInnerLevels(LONG nArgument) {
  while (m_nLevels > 1) {
    CLevelMemberIterator it;
    it.Init(m_levels[0]);
    if (it.First()) break;
    if (int result = m_levels[0]->RemoveMembers(nArgument)) return result;
  }
  return 0;
}

CNestingLevel *CNestingGroup::GetLevel(int nIndex) const {
  return nIndex >= 0 && nIndex < m_levels.GetSize() ? m_levels[nIndex] : nullptr;
}

// Counts levels across groups, starting at pGroup and going outward. With groups of 2 and 3
// levels, global level 3 becomes 3 - 2 = 1, which is level 1 of the second group. Past the last
// group the result is null.
CNestingLevel *CNestingGroup::GetLevelInNest(const CNestingGroup *pGroup, int nGlobalLevel) {
  for (; pGroup && nGlobalLevel >= 0; pGroup = pGroup->m_pNextGroup) {
    if (nGlobalLevel < pGroup->GetLevelCount()) return pGroup->GetLevel(nGlobalLevel);
    nGlobalLevel -= pGroup->GetLevelCount();
  }
  return nullptr;
}

CNestingLevel *CNestingGroup::GetLevelOfMember(CTreeMember *pMember) const {
  return pMember ? GetLevel(pMember->GetLevelIndex()) : nullptr;
}

int CNestingGroup::GetLevelIndexOf(const CNestingLevel *pLevel) const {
  for (int i = 0; i < m_levels.GetSize(); ++i)
    if (m_levels[i] == pLevel) return i;
  return -1;
}

// ---- state ----------------------------------------------------------------------------

void CNestingGroup::Invalidate(BOOL bFull) {
  // A count of -1 also marks a group already invalidated, so a run of edits reaches the nest once,
  // not at every step. A focused group goes on regardless, because it still has to leave focus.
  if (m_nLeafCount == -1 && !IsFocused()) return;
  m_nLeafCount = -1;
  if (m_pNest) m_pNest->Invalidate(bFull);
  Unfocus(0, 0, 1);
}

int CNestingGroup::GetGroupIndex() const {
  int n = 0;
  for (const CNestingGroup *p = m_pPrevGroup; p; p = p->m_pPrevGroup) ++n;
  return n;
}

// ---- categories -------------------------------------------------------------------------

void CNestingGroup::Bind(CZRDatagrid *pDatagrid) {
  m_pDatagrid = pDatagrid;
  if (pDatagrid && !m_pPool) m_pPool = pDatagrid->GetCategoryPool();
}

static BOOL RepeatsParent(DWORD id, CTreeMember *pParent) { return pParent && pParent->GetCubeId() == id; }

// Prefers a pooled category, which brings back the settings it was released with, and builds a new
// one otherwise. Returns null if no datagrid is bound or memory runs out.
CZRCategory *CNestingGroup::GetCategoryFor(CCategoryInterface &cubeCategory, CTreeMember *pParent) {
  DWORD id = cubeCategory.GetId();
  // The key also records whether the parent shows the same cube id, so a category repeated under
  // itself is pooled apart from its ordinary appearance.
  CCategoryKey key = CCategoryKey::Make(id, BYTE(RepeatsParent(id, pParent)));
  if (m_pPool) {
    if (CZRCategory *pFound = m_pPool->Lookup(key)) {
      // Taken out of the pool on a hit, so the caller becomes its owner and two members cannot be
      // given the same object.
      m_pPool->Remove(key);
      return pFound;
    }
  }
  if (!m_pDatagrid) return nullptr;
  CCurrentHeapScope scope(m_pDatagrid->GetHeap());
  CZRCategory *pCategory = nullptr;
  try {
    pCategory = new CZRCategory(2, cubeCategory, *m_pDatagrid, -1, nullptr, FALSE);
  } catch (const CMemoryException &) {
    return nullptr;
  }
  CMainDoc *pDocument = m_pDatagrid->GetDocument();
  BOOL bLoading = pDocument && pDocument->m_bLoadingOrSaving;
  // Only a newly built category without a format of its own inherits the parent's; a pooled one
  // has already returned above with its own settings.
  if (!bLoading && pParent && pCategory->m_nFormatId == -1 && pParent->GetFormatId() != -1 && pParent->m_pCategory)
    pCategory->CopyFormat(*pParent->m_pCategory);
  return pCategory;
}

// What a member with only default settings holds needs no keeping.
BOOL CNestingGroup::HasDefaultSettings(const CZRCategory &category) {
  return category.m_bPlain && category.m_nRowExtent == -1 && category.m_nColExtent == -1 &&
         !category.HasBlankRows() && category.m_nHidden != 1 && category.m_nFormatId == -1;
}

// Ends the caller's ownership: the category is either pooled or deleted, so the pointer must not
// be used afterwards. Pooling needs an explorer group, a pool, a nonzero id and settings worth
// keeping, and excludes calculated and ranked categories.
void CNestingGroup::ReleaseCategory(CZRCategory *pCategory, CTreeMember *pMember) {
  if (!pCategory) return;
  DWORD id = pCategory->GetCubeCategory().GetId();
  BOOL bKeep = m_bExplorer && !HasDefaultSettings(*pCategory) && m_pPool && id != 0;
  // An explorer member's key is its category's own stream.
  if (bKeep) bKeep = !IsCalculatedStream(pCategory->GetExpression().GetStream()) && !pCategory->m_bHasRank;
  if (!bKeep) {
    delete pCategory;
    return;
  }
  // Its blanks wait for the member that takes the category next.
  if (CZRBlankProperties *pBlanks = pCategory->GetPropGroups().GetBlanks()) pBlanks->SetOwner(nullptr);
  // The member must still be linked to its parent here, because the key is built from that link.
  // Category 7 under a parent with id 7 is stored with flag 1; once detached it would get flag 0
  // and GetCategoryFor would miss it.
  m_pPool->SetAt(CCategoryKey::Make(id, BYTE(pMember && RepeatsParent(id, pMember->m_pParent))), pCategory);
}

// ---- nest links -----------------------------------------------------------------------------

void CNestingGroup::LinkIntoNest(CNestingGroup *pInner, CNestingGroup *pOuter, BOOL bTakeNest) {
  // Sets the links on both sides but does not tell the nest. An existing nest is kept; otherwise,
  // if asked, it comes from the inner neighbour, or from the outer one when there is no inner.
  m_pPrevGroup = pInner;
  m_pNextGroup = pOuter;
  if (pInner) pInner->m_pNextGroup = this;
  if (pOuter) pOuter->m_pPrevGroup = this;
  if (!m_pNest && bTakeNest) m_pNest = pInner ? pInner->m_pNest : pOuter ? pOuter->m_pNest : nullptr;
}

// ---- focus and drill history -------------------------------------------------------------------

int CNestingGroup::Focus(CTreeMember *pMember, BOOL bNotify, CTreeMember *pRoot, BOOL bInvalidate) {
  // Returns 18 for a null member or a group already in focus, 1 when memory runs out and 0 on
  // success. The focus does not stack: the saved fields hold one state.
  if (!pMember || IsFocused()) return 18;
  if (!pRoot) {
    try {
      pRoot = new CTreeMember(nullptr, 0);
    } catch (const std::bad_alloc &) {  // CMemoryException too
      return 1;
    }
  }
  if (bInvalidate) Invalidate(TRUE);
  m_savedGroupCategory.Assign(m_groupCategory);
  m_pSavedFirstRoot = m_pFirstRoot;
  m_nSavedLevels = m_nLevels;
  m_pFocused = pMember;
  m_nLevels = 1;
  std::vector<CTreeMember *> ancestors;
  // Inserted at the front, so the outermost ancestor is pushed first. For C under B under A the
  // history gets A, then B, and the depth is 2. An ancestor without a category pushes the current
  // one again, which keeps the depth equal to the entries pushed.
  for (CTreeMember *p = pMember->m_pParent; p; p = p->m_pParent) ancestors.insert(ancestors.begin(), p);
  for (CTreeMember *p : ancestors) {
    if (p->m_pCategory) m_groupCategory.Assign(p->m_pCategory->GetCubeCategory());
    m_bRollup = 1;
    PushHistory();
  }
  m_nHistoryDepth = int32_t(ancestors.size());
  if (pMember->m_pCategory && IsSingleCategoryStream(pMember->GetOwnKey()))
    m_groupCategory.Assign(pMember->m_pCategory->GetCubeCategory());
  // The root borrows the focused member's category; Unfocus takes it back.
  pRoot->m_pCategory = pMember->m_pCategory;
  pRoot->m_pParent = pRoot->m_pPrev = pRoot->m_pNext = nullptr;
  m_pFirstRoot = pRoot;
  pRoot->SetGroupRecursive(this);
  if (bNotify) NotifyContext();
  return 0;
}

CReportAxes *CNestingGroup::GetReportAxes() const {
  return m_pNest && m_pNest->m_pAxis ? m_pNest->m_pAxis->GetAxes() : nullptr;
}

void CNestingGroup::NotifyContext() {
  CReportAxes *pAxes = GetReportAxes();
  if (pAxes && m_groupCategory.HasEntity()) pAxes->SetContextCategory(m_groupCategory, m_nHistoryDepth);
}

void CNestingGroup::Unfocus(BOOL bNotify, BOOL bKeepRoot, BOOL bInvalidate) {
  if (!IsFocused()) return;
  CTreeMember *pSaved = m_pSavedFirstRoot;
  m_pSavedFirstRoot = nullptr;
  if (bInvalidate) {
    m_nLeafCount = -1;
    if (m_pNest) m_pNest->Invalidate(TRUE);
  }
  if (!bKeepRoot && m_pFirstRoot) {
    CTreeMember *pRoot = m_pFirstRoot;
    CTreeMember *pNext = pRoot->m_pNext;
    // The view's root borrows the focused member's category; a member put
    // in front of it owns its own.
    CZRCategory *pBorrowed = m_pFocused ? m_pFocused->m_pCategory : nullptr;
    // Clearing the pointer keeps RetireSubtree away from a category that the focused member in the
    // saved tree still uses.
    for (CTreeMember *p : {pRoot, pNext})
      if (p && p->m_pCategory == pBorrowed) p->m_pCategory = nullptr;
    pRoot->m_pNext = nullptr;
    pRoot->RetireSubtree();
    if (pNext) pNext->RetireSubtree();
  }
  // Pops just what Focus pushed, so older drill history survives. The saved category is assigned
  // afterwards because the pops overwrite m_groupCategory.
  for (; m_nHistoryDepth > 0; --m_nHistoryDepth) PopHistory();
  m_groupCategory.Assign(m_savedGroupCategory);
  m_pFirstRoot = pSaved;
  m_nLevels = m_nSavedLevels;
  m_pFocused = nullptr;
  if (bNotify) NotifyContext();
}

// Counterpart of SuspendFocus: reuses the root handed out there, with no notification and no
// invalidation. The caller must note the focused member before suspending, since Unfocus clears
// m_pFocused.
int CNestingGroup::Refocus(CTreeMember *pMember, CTreeMember *pRoot) {
  if (!pMember || !pRoot || IsFocused()) return 18;
  return Focus(pMember, 0, pRoot, 0);
}

int CNestingGroup::SuspendFocus(CTreeMember *&pRoot) {
  if (!IsFocused()) return 18;
  pRoot = m_pFirstRoot;
  Unfocus(0, 1, 0);
  return 0;
}

// Children first, each member's category released to the group.
static void DisposeSubtree(CTreeMember *pMember) {
  // The child is unhooked before it is disposed of, so the parent does not point at a member that
  // is gone.
  while (CTreeMember *pChild = pMember->m_pFirstChild) {
    pMember->m_pFirstChild = pChild->m_pNext;
    DisposeSubtree(pChild);
  }
  pMember->Dispose();
}

// Makes the focused view the group's real content and disposes of the full tree. Afterwards there
// is nothing for Unfocus to restore.
void CNestingGroup::KeepFocusedView() {
  if (!IsFocused() || !m_pFirstRoot) return;
  CTreeMember *pRoot = m_pFirstRoot;
  if (CZRCategory *pBorrowed = pRoot->m_pCategory) {
    CCurrentHeapScope scope(m_pDatagrid ? m_pDatagrid->GetHeap() : pBorrowed->GetPrivateHeap());
    // The copy must be made before the saved tree goes, because the borrowed category belongs to a
    // member in it.
    pRoot->m_pCategory = new CZRCategory(*pBorrowed);
    // A copy has no blank rows of its own: the focused member's follow it.
    pRoot->m_pCategory->GetPropGroups().AssignBlanks(pBorrowed->GetPropGroups(), pRoot);
  }
  pRoot->ReleaseKey();
  CTreeMember *pSaved = m_pSavedFirstRoot;
  m_pSavedFirstRoot = nullptr;
  m_pFocused = nullptr;
  // Resets the count, not the entries: the ancestors pushed by Focus stay as ordinary drill
  // history for later PopHistory calls.
  m_nHistoryDepth = 0;
  m_nLeafCount = -1;
  while (pSaved) {
    CTreeMember *pNext = pSaved->m_pNext;
    DisposeSubtree(pSaved);
    pSaved = pNext;
  }
}

void CNestingGroup::PushHistory() {
  // The two lists grow and shrink together, and PopHistory reads the last entry of both.
  m_history.push_back(std::make_unique<CCategoryProxy>(m_groupCategory));
  m_historyRollup.push_back(m_bRollup);
}

void CNestingGroup::PopHistory() {
  // With no history left, going back means moving to the first parent, or to the first non-rollup
  // parent if there are no others. Without any parent the category stays as it is.
  if (m_history.empty()) {
    CCategoryCollectionProxy parents;
    m_groupCategory.GetParents(parents);
    if (parents.GetCount() == 0) m_groupCategory.GetNonRollupParents(parents);
    CCategoryProxy parent;
    if (parents.GetCount() > 0 && parents.GetAtInterface(0, parent)) m_groupCategory.Assign(parent);
    m_bRollup = 1;
    return;
  }
  m_groupCategory.Assign(*m_history.back());
  m_bRollup = m_historyRollup.back();
  m_history.pop_back();
  m_historyRollup.pop_back();
}

void CNestingGroup::ClearHistory() {
  m_history.clear();
  m_historyRollup.clear();
}

// In focus this gives the category from before the focus, not the one drilled into. The result is
// false if that category has no entity.
BOOL CNestingGroup::GetGroupCategory(CCategoryInterface &out, int32_t &rollup) {
  out.Assign(IsFocused() ? m_savedGroupCategory : m_groupCategory);
  rollup = m_bRollup;
  return out.HasEntity();
}

// ---- merging ----------------------------------------------------------------------------------------

int CNestingGroup::MergeGroup(CNestingGroup *pOther, CTreeMember *pMember, int nKind, LONG /*nArgument*/) {
  // There are two outcomes. Inside and outside cross the groups, and pOther lives on as a
  // neighbour. The other kinds move its roots under, before or after pMember and delete pOther, so
  // the caller must drop its pointer. A null or empty pOther changes nothing and returns 0.
  if (!pOther || !pOther->m_pFirstRoot) return 0;
  if (nKind != MERGE_OUTSIDE && nKind != MERGE_INSIDE && !pMember) return 18;
  if (pMember) pOther->m_pNest = pMember->GetAxisNest();
  Invalidate(TRUE);
  if (nKind == MERGE_INSIDE || nKind == MERGE_OUTSIDE) {
    // A rank over this group alone loses its meaning once another group is
    // crossed with it: the axes retire the ranked leaves.
    if (CReportAxes *pAxes = GetReportAxes()) {
      // Collected first, because ReplaceMember changes the tree that NextLeaf is walking.
      std::vector<CTreeMember *> ranked;
      for (CTreeMember *p = FirstLeaf(); p; p = p->NextLeaf())
        if (p->GetRankExpression()) ranked.push_back(p);
      // The group's last root stays: the group would go with it.
      for (CTreeMember *p : ranked)
        if (p->m_pParent || p->m_pPrev || p->m_pNext) pAxes->ReplaceMember(p, nullptr);
    }
    // The nest counts its groups and knows its innermost one.
    if (m_pNest) return m_pNest->InsertGroup(this, pOther, nKind == MERGE_INSIDE);
    if (nKind == MERGE_INSIDE)
      pOther->LinkIntoNest(m_pPrevGroup, this, TRUE);
    else
      pOther->LinkIntoNest(this, m_pNextGroup, TRUE);
    return 0;
  }
  // A member and a moved root of one active custom set would keep the set's
  // ends in place; no member belongs to a custom set until sets are read,
  // so the roots move as they stand.
  int add = pMember->CountAncestors() + pOther->m_nLevels - m_nLevels + (nKind == MERGE_UNDER ? 1 : 0);
  for (; add > 0; --add) AddInnerLevel();

  CTreeMember *pFirst = pOther->m_pFirstRoot;
  CTreeMember *pLast = pOther->LastRoot();
  // The members change owner here. If pOther kept the pointer, its destructor would destroy the
  // chain when it is deleted below.
  pOther->m_pFirstRoot = nullptr;
  CTreeMember *pParent = nKind == MERGE_UNDER ? pMember : pMember->m_pParent;
  // Runs before the ends are joined: once pLast pointed to pAfter, this loop would run on into the
  // members already here.
  for (CTreeMember *p = pFirst; p; p = p->m_pNext) {
    p->m_pParent = pParent;
    p->SetGroupRecursive(this);
    p->ReleaseKey();
  }
  CTreeMember *pBefore, *pAfter;  // the run goes between these
  if (nKind == MERGE_UNDER) {
    pBefore = nullptr;
    pAfter = pMember->m_pFirstChild;
  } else if (nKind == MERGE_BEFORE) {
    pBefore = pMember->m_pPrev;
    pAfter = pMember;
  } else {
    pBefore = pMember;
    pAfter = pMember->m_pNext;
  }
  pFirst->m_pPrev = pBefore;
  pLast->m_pNext = pAfter;
  if (pAfter) pAfter->m_pPrev = pLast;
  // Without a member before it the run heads its chain, so the parent, or the group for roots,
  // must point to it.
  if (pBefore)
    pBefore->m_pNext = pFirst;
  else if (pParent)
    pParent->m_pFirstChild = pFirst;
  else
    m_pFirstRoot = pFirst;
  delete pOther;
  return 0;
}

// ---- calculated members ---------------------------------------------------------------------------

BOOL CNestingGroup::PlaceCalculatedMember(CTreeMember *pMember, BOOL &bSameParent) {
  // Finds an anchor among the members the key refers to and inserts pMember next to it. On FALSE
  // pMember has not been inserted, so it remains with the caller.
  bSameParent = 1;
  CZRByteStream *pKey = pMember->GetOwnKey();
  CDWordArray collected;
  if (!pKey || CollectCategoryIds(pKey, collected) || collected.GetSize() == 0) return FALSE;
  CTreeMember *pAnchor = nullptr;
  CRankInfo *pRank = pMember->GetRankInfo();
  if (pRank && pRank->summary) {
    for (CTreeMember *p = m_pFirstRoot; p && !pAnchor; p = p->m_pNext)
      pAnchor = p->FindSummaryByCategoryId(collected[0]);
  } else {
    CTreeMember::IdSet ids(collected.GetData(), collected.GetData() + collected.GetSize());
    size_t total = ids.size();
    pAnchor = m_pFirstRoot ? m_pFirstRoot->TakeFirstInIdSet(ids) : nullptr;
    CTreeMember *pFound = pAnchor;
    for (size_t i = 1; pAnchor && i < total; ++i) {
      CTreeMember *pFrom = pFound->NextInPreOrder();
      pFound = pFrom ? pFrom->TakeFirstInIdSet(ids) : nullptr;
      // An operand that is not in the tree means no place can be given, unless the key holds one
      // of the two operators tested here; then the anchor found so far is used.
      if (!pFound) {
        if (!FindOperatorChecked(pKey, BC_PCT_BASE, nullptr, nullptr, FALSE) && !FindOpcode22Operator(pKey))
          return FALSE;
        break;
      }
      // The lowest member on the found one's path that the anchor stands
      // under or beside.
      CTreeMember *pCommon = pFound;
      while (pCommon && !pAnchor->IsBelowOrBeside(pCommon) && pCommon != pAnchor) pCommon = pCommon->m_pParent;
      // Moves the anchor on so that it covers the operand just found. For operands A and B side by
      // side, A is found first and B then becomes the anchor, which puts a member inserted after
      // it behind both.
      if (pCommon && pCommon != pAnchor) {
        pAnchor = pCommon;
        bSameParent = 0;
      }
    }
    if (!pAnchor) return FALSE;
    // Steps over following siblings without a cube id whose keys hold no more ids than the new
    // one. For a key with 2 ids and followers with 2, 2 and 3, the anchor stops at the second
    // follower.
    while (pAnchor->m_pNext && !pAnchor->m_pNext->GetCubeId()) {
      CDWordArray nextIds;
      CollectCategoryIds(pAnchor->m_pNext->GetOwnKey(), nextIds);
      if (nextIds.GetSize() > collected.GetSize()) break;
      pAnchor = pAnchor->m_pNext;
    }
  }
  if (!pAnchor) return FALSE;
  Invalidate(TRUE);
  if (pAnchor->IsUnderSummary())
    pAnchor->InsertBefore(pMember);
  else
    pAnchor->InsertAfter(pMember);
  return TRUE;
}

// The format kind comes from pKind if given, else from the first byte of the category's key, else
// it is 0. Without a category or a datagrid nothing happens.
void CNestingGroup::AssignDefaultFormat(CZRCategory *pCategory, const WORD *pKind, int nMinDecimals) {
  if (!pCategory || !m_pDatagrid) return;
  CMainDoc *pDocument = m_pDatagrid->GetDocument();
  CZRRawBuffer *pKey = pCategory->GetExpression().GetStream();
  DWORD flags = pKind ? *pKind : pKey ? pKey->GetFirstByte() : 0;
  LONG base = -1;
  int decimals = 0;
  BOOL bSelected = 0;
  CDGSelections *pSelections = pDocument ? CDGSelections::OfView(pDocument->GetMainView()) : nullptr;
  if (pSelections && GetAxisNumber() >= 0) {
    CAxisSelectionIterator it(pSelections, GetAxisNumber());
    CReportMemberInterface handle;
    for (int more = it.First(handle); more && handle.m_pMember; more = it.Next(handle)) {
      bSelected = 1;
      // Overwritten on each pass, so the last selected member supplies the base format, while the
      // decimals keep the largest value seen.
      base = handle.m_pMember->GetFormatId();
      CFormatRef selected(pDocument, base);
      if (auto *pNumber = dynamic_cast<CNumFormatAtom *>(selected.GetAtom(2, selected.GetMeasureId())))
        decimals = std::max(decimals, pNumber->GetDecimals());
    }
  }
  if (!bSelected) {
    base = -1;
    decimals = GetStreamDecimals(pKey, TRUE);
  }
  CFormatRef format(pDocument, -1);
  // The order decides when several bits are set: flags of 0x28 match both this test and the next,
  // and get the percent format. If no test matches, base stays the selected member's format, or -1
  // without a selection.
  if (flags & 0x9820)
    base = format.NewPercentFormat(-1);
  else if (flags & 8)
    base = format.NewMeasureFormat(-1, 3);
  else if (flags & 0x1D7)
    base = format.NewMeasureFormat(-1, std::max(nMinDecimals, decimals));
  LONG id = format.NewAlternateFontFormat(base);
  pCategory->m_nFormatId = id;
  // A category with a format of its own no longer counts as default, so ReleaseCategory may pool
  // it instead of deleting it.
  if (id != -1) pCategory->m_bPlain = 0;
}
