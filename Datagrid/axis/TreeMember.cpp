/*
 * Implements a node in the tree of a nesting group: each member links to its parent, first child
 * and both siblings, points at its group and owns one category with its label, key, formats and
 * hide code. Keys are built on demand from the member's ancestors and cached, so a change above a
 * member makes the cached keys below it stale. The linking methods only move pointers; whoever
 * calls them invalidates the group. Removal takes two steps: Unlink or RemoveKeepChildren takes
 * the member out of the tree, then Dispose gives up its category and Retire hands the member to
 * its nest or deletes it.
 */
#include "TreeMember.h"

#include <new>

#include "AxisNest.h"
#include "Blank.h"
#include "MemoryException.h"
#include "CategoryExpression.h"
#include "DataManager.h"
#include "ExprByteCode.h"
#include "NestingGroup.h"
#include "NestingLevel.h"
#include "RankCache.h"
#include "RankInfo.h"
#include "ReportAxes.h"
#include "ReportAxis.h"
#include "ZRByteStream.h"
#include "ZRCategory.h"
#include "ZRDatagrid.h"

// Takes over the category. Its blank rows point back at the member that owns them, so they are
// redirected to this one.
CTreeMember::CTreeMember(CZRCategory *pCategory, int32_t bSummary) : m_pCategory(pCategory), m_bSummary(bSummary) {
  if (CZRBlankProperties *pBlanks = pCategory ? pCategory->GetPropGroups().GetBlanks() : nullptr)
    pBlanks->SetOwner(this);
}

// The key goes before the category, because ReleaseKey compares it with the category's own stream
// to tell whether it may be deleted. Children are not touched here; DestroyChain and RetireSubtree
// see to them.
CTreeMember::~CTreeMember() {
  ReleaseKey();
  delete m_pCategory;
}

// The category is taken in either case: on failure it is deleted here, so callers must not use it
// after a null result.
CTreeMember *NewTreeMember(CZRCategory *pCategory, int32_t bSummary) {
  try {
    return new CTreeMember(pCategory, bSummary);
  } catch (const std::bad_alloc &) {  // CMemoryException too
  }
  delete pCategory;
  return nullptr;
}

// ---- keys -----------------------------------------------------------------------

CZRByteStream *CTreeMember::GetOwnKey() const {
  return m_pCategory ? m_pCategory->GetExpression().GetStream() : nullptr;
}

// A calculation is a key with content that is neither a set entry nor the id of one single
// category. A key that is not null implies a category, so m_pCategory needs no test.
BOOL CTreeMember::HoldsCalculation() const {
  CZRByteStream *pKey = GetOwnKey();
  DWORD id = 0;
  return pKey && pKey->GetLength() > 0 && !m_pCategory->m_nSetEntry && !GetSingleCategoryId(pKey, id);
}

// Needs two bytes: the operator class first, then the operator within it.
BOOL CTreeMember::IsRankStream(const CZRByteStream *pStream) {
  return pStream && pStream->GetLength() >= 2 && pStream->GetData()[0] == BC_CLASS_MINMAX &&
         pStream->GetData()[1] == BC_RANK;
}

// Either borrows the category's own stream, for a root or a rank, or owns a stream merged from the
// keys of the whole path. A member with two ancestors merges three keys, outermost first.
CZRByteStream *CTreeMember::BuildKey() {
  if (m_pKey) return m_pKey;
  CZRByteStream *pOwn = GetOwnKey();
  if (!m_pParent || IsRankStream(pOwn)) return m_pKey = pOwn;
  CPtrArray keys;
  // Nothing is cached when memory runs out, so the next call tries again.
  if (CollectAncestorKeys(keys)) return nullptr;
  if (keys.GetSize() < 2) return m_pKey = static_cast<CZRByteStream *>(keys.GetSize() ? keys[0] : nullptr);
  // The merged key lives on the model's heap, as the category streams do.
  CCurrentHeapScope scope(m_pCategory ? m_pCategory->GetPrivateHeap() : CPrivateHeap::GetCurrent());
  m_pKey = MergeStreams(keys);
  return m_pKey;
}

// A key equal to the category's own stream is borrowed and must not be deleted. The test reads the
// category, so this has to run while the category is still in place.
void CTreeMember::ReleaseKey() {
  if (m_pKey && m_pKey != GetOwnKey()) delete m_pKey;
  m_pKey = nullptr;
}

// Filled from the back while climbing, which puts the root at index 0 and this member last.
// Returns 1 when the array cannot be had.
int CTreeMember::CollectAncestorKeys(CPtrArray &keys) const {
  int depth = CountAncestors() + 1;
  try {
    keys.SetSize(depth);
  } catch (const CMemoryException &) {
    return 1;
  }
  const CTreeMember *pMember = this;
  for (int i = depth - 1; i >= 0; --i, pMember = pMember->m_pParent) keys[i] = pMember->GetOwnKey();
  return 0;
}

// Outside explorer mode the key covers the whole path. In explorer mode the member's own key is
// enough, except for a measure in a group of several levels, which needs its ancestors too. The
// member or its category keeps the stream, so callers must not delete it.
CZRByteStream *CTreeMember::GetKey() {
  if (!m_pGroup || !m_pGroup->IsExplorer()) return BuildKey();
  if (m_pGroup->GetLevelCount() > 1 && m_pCategory && m_pCategory->GetCubeCategory().IsMeasure()) return BuildKey();
  return GetOwnKey();
}

DWORD CTreeMember::GetKeyId() {
  auto *pKey = dynamic_cast<CZRRawBuffer *>(GetKey());
  return pKey ? pKey->GetSerialId() : 0;
}

// An id list holds no operators, so it is answered with 0 without a search.
int CTreeMember::GetRankExpression() {
  CZRByteStream *pKey = GetKey();
  if (!pKey || pKey->GetFirstByte() == BC_IDLIST) return 0;
  return FindOperatorChecked(pKey, BC_RANK, nullptr, nullptr, FALSE);
}

BOOL CTreeMember::IsSingleCategory() { return IsSingleCategoryStream(GetKey()); }

BOOL CTreeMember::IsCalculated(BOOL bExplorerOnly) {
  if (bExplorerOnly && !(m_pGroup && m_pGroup->IsExplorer())) return 0;
  CZRByteStream *pKey = GetKey();
  return pKey ? IsCalculatedStream(pKey) : 0;
}

// Starts at this member and looks at later siblings only, so it has to be called on the first one
// to cover the whole run.
CTreeMember *CTreeMember::FindSummaryInRun() {
  for (CTreeMember *p = this; p; p = p->m_pNext)
    if (p->m_bSummary) return p;
  return nullptr;
}

// The summary stands for its run, so its key is preferred to this member's own. The buffer is
// reset even when there is no key to copy.
void CTreeMember::CopyKey(CZRRawBuffer &out) {
  CTreeMember *pSource = FindSummaryInRun();
  if (!pSource) pSource = this;
  out.Reset();
  if (CZRByteStream *pKey = pSource->GetKey()) out.AppendBytes(*pKey, 0, pKey->GetLength());
}

// ---- hide codes and suppression ---------------------------------------------------

CZRCategory *CTreeMember::GetSettingsCategory() {
  // While a group is focused its members read and write their settings through the focused
  // member's category, so changes made in the focused view land on that member.
  if (m_pGroup && m_pGroup->IsFocused() && m_pGroup->GetFocusedMember())
    return m_pGroup->GetFocusedMember()->m_pCategory;
  return m_pCategory;
}

// The nearest code wins: a member with code 0 under a parent with code 2 answers 2.
int32_t CTreeMember::GetHidden() {
  CZRCategory *pCategory = GetSettingsCategory();
  if (pCategory && pCategory->m_nHidden) return pCategory->m_nHidden;
  return m_pParent ? m_pParent->GetHidden() : 0;
}

// Without bForce a smaller code replaces a larger one but not the reverse: 2 stays when 5 is asked
// for, and 5 gives way to 2. Code 0 gets through either way, which is how ClearHidden resets it.
void CTreeMember::SetHidden(int32_t nCode, BOOL bForce, BOOL bMarkAxis) {
  if (bMarkAxis) MarkHiddenChanged(this);
  CZRCategory *pCategory = GetSettingsCategory();
  if (!pCategory) return;
  if (bForce || nCode < pCategory->m_nHidden || pCategory->m_nHidden == 0 || nCode == 0)
    pCategory->m_nHidden = nCode;
}

// One bit in common is enough to clear the whole code: code 6 tested with 2 becomes 0. Returns 1
// only when the code matched.
int CTreeMember::ClearHidden(int32_t nBits, BOOL bMarkAxis) {
  int32_t code = GetHidden();
  if (code == 0 || (code & nBits) == 0) return 0;
  if (bMarkAxis) MarkHiddenChanged(this);
  SetHidden(0, 0, 0);
  return 1;
}

int32_t CTreeMember::GetSuppressionState() {
  CZRCategory *pCategory = GetSettingsCategory();
  return pCategory ? pCategory->m_nSuppressionState : 0;
}

void CTreeMember::SetSuppressionState(int32_t nValue) {
  if (CZRCategory *pCategory = GetSettingsCategory()) pCategory->m_nSuppressionState = nValue;
}

// Bin members, rank members and, in explorer groups, members at or under a summary are kept out of
// suppression.
BOOL CTreeMember::IsSuppressible() {
  if (GetMemberKind() == MEMBER_KIND_BIN) return 0;
  if (m_pGroup && m_pGroup->IsExplorer() && IsUnderSummary()) return 0;
  if (GetRankExpression()) return 0;
  int32_t code = GetHidden();
  // Codes 0, 2 and those from 16 up leave the member suppressible; a code such as 4 rules it out.
  if (code != 0 && code != 2 && code < 16) return 0;
  CZRByteStream *pKey = GetKey();
  return !(FindOpcode18Operator(pKey) || FindOpcode22Operator(pKey));
}

// ---- rank settings ------------------------------------------------------------------

CRankInfo *CTreeMember::GetRankInfo() {
  return m_pCategory && m_pCategory->m_bHasRank ? m_pCategory->GetRankInfo() : nullptr;
}

// The pointer is cast unchecked, so it must really be a CZRDatagrid. A member without rank
// settings answers 0.
LONG CTreeMember::GetRank(void *pDatagrid, LONG nLayerMember) {
  CRankInfo *pRank = GetRankInfo();
  return pRank ? pRank->CreateRankCache(static_cast<CZRDatagrid *>(pDatagrid), nLayerMember) : 0;
}

// Dropping the cache is what forces a new ranking. The grid is reached through that same cache, so
// the member's values must be invalidated before the cache is deleted.
void CTreeMember::ReRank() {
  CRankInfo *pRank = GetRankInfo();
  if (!pRank || !pRank->GetRankCache()) return;
  CZRDatagrid *pGrid = pRank->GetRankCache()->GetDatagrid();
  // Layers keep no values to drop.
  if (pGrid && pGrid->GetDataManager() && pRank->axis != 2)
    pGrid->GetDataManager()->InvalidateMemberValues(pRank->axis, this);
  pRank->DeleteRankCache();
}

CRankCache *CTreeMember::GetRankCache() {
  CRankInfo *pRank = GetRankInfo();
  return pRank ? pRank->GetRankCache() : nullptr;
}

// Settings alone are not enough; the key must still contain a rank operator for the flag to count.
BOOL CTreeMember::IsAutoReRank() {
  CRankInfo *pRank = GetRankInfo();
  return pRank && GetRankExpression() ? pRank->autoReRank : 0;
}

BOOL CTreeMember::IsRankGoverning() {
  CRankInfo *pRank = GetRankInfo();
  return pRank && GetRankExpression() && pRank->isGoverning ? 1 : 0;
}

BOOL CTreeMember::IsCalculatedInCube() {
  auto *pBase = static_cast<CTreeMember *>(GetAncestorAtLevel(0));
  return pBase && pBase->m_pCategory ? pBase->m_pCategory->GetCubeCategory().IsCalculated() : 0;
}

// ---- settings ------------------------------------------------------------------------

LONG CTreeMember::GetFormatId() { return m_pCategory ? m_pCategory->m_nFormatId : 0; }

// A real format ends the plain state. Setting -1 removes the format but does not make the category
// plain again.
void CTreeMember::SetFormatId(LONG nId) {
  if (!m_pCategory) return;
  m_pCategory->m_nFormatId = nId;
  if (nId != -1) m_pCategory->m_bPlain = 0;
}

// Layers have no extent and answer -1, while a row or column member without a category answers 0.
int CTreeMember::GetExtent(int nAxis) {
  if (nAxis >= 2 || nAxis < 0) return -1;
  if (!m_pCategory) return 0;
  return nAxis == 0 ? m_pCategory->m_nRowExtent : m_pCategory->m_nColExtent;
}

// Only the low 16 bits are kept, so 70000 would be stored as 4464.
void CTreeMember::SetExtent(int nAxis, int nValue) {
  if (!m_pCategory || nAxis < 0 || nAxis >= 2) return;
  (nAxis == 0 ? m_pCategory->m_nRowExtent : m_pCategory->m_nColExtent) = int16_t(nValue & 0xFFFF);
}

// ---- labels and levels -------------------------------------------------------------------

const char *CTreeMember::GetLabel(int nKind) { return m_pCategory ? m_pCategory->GetLabel(nKind) : nullptr; }

// The recursion reaches the root first, which empties the text, and each level then adds its label
// on the way back. A level without a label still leaves its dot: A, none and C give "A..C".
void CTreeMember::GetQualifiedLabel(CString &out, int nKind) {
  if (m_pParent) {
    m_pParent->GetQualifiedLabel(out, nKind);
    out += ".";
  } else {
    out.Empty();
  }
  const char *pszLabel = GetLabel(nKind);
  if (pszLabel) out += pszLabel;
}

void CTreeMember::GetLevelLabel(CString &out, int nLevel, int nKind) {
  CAxisMember *pAncestor = GetAncestorAtLevel(nLevel);
  if (pAncestor)
    pAncestor->GetQualifiedLabel(out, nKind);
  else
    out.Empty();
}

// This is the depth of the group, not of the member's own branch, so members of an uneven tree all
// answer the same.
int CTreeMember::GetDepth() { return m_pGroup ? m_pGroup->GetLevelCount() : 0; }

int CTreeMember::CountAncestors() const {
  int n = 0;
  for (const CTreeMember *p = m_pParent; p; p = p->m_pParent) ++n;
  return n;
}

// Counts from the innermost level: in a group of depth 3 a root has index 2 and a member with two
// ancestors has 0.
int CTreeMember::GetLevelIndex() { return GetDepth() - (CountAncestors() + 1); }

int CTreeMember::GetLevelFromBottom(int nLevel) { return GetDepth() - nLevel - 1; }

// A member also answers for the levels beneath it, so a root without children in a group of depth
// 3 is returned for levels 0, 1 and 2. Level 3 climbs past the root and gives null.
CAxisMember *CTreeMember::GetAncestorAtLevel(int nLevel) {
  if (nLevel < 0) return nullptr;
  int own = GetLevelIndex();
  if (nLevel == 0 || nLevel <= own) return this;
  CTreeMember *p = this;
  for (int i = own; i < nLevel && p; ++i) p = p->m_pParent;
  return p;
}

CNestingLevel *CTreeMember::GetOwnNestingLevel() { return m_pGroup ? m_pGroup->GetLevelOfMember(this) : nullptr; }

CNestingLevel *CTreeMember::GetNestingLevel(int nGlobalLevel) {
  return CNestingGroup::GetLevelInNest(m_pGroup, nGlobalLevel);
}

CAxisNest *CTreeMember::GetAxisNest() { return m_pGroup ? m_pGroup->GetNest() : nullptr; }

void CTreeMember::InvalidateGroup() {
  if (m_pGroup) m_pGroup->Invalidate(TRUE);
}

BOOL CTreeMember::IsExplorerGroup() { return m_pGroup ? m_pGroup->IsExplorer() : 0; }

// A member without children stands in for the levels it does not reach. In a group of depth 3 a
// childless root adds 2.
int CTreeMember::AddLevelsBelow(int n) {
  if (!m_pFirstChild) n += GetDepth() - (CountAncestors() + 1);
  return n;
}

// The levels a member opens (bStart) or closes: climbing while it is the first
// (last) of its siblings. Across a nest, a root goes on into the next outer
// group's member when the nest has one.
int CTreeMember::ClimbLevels(int n, bool bStart, bool bNest, int nGroupIndex, CTreeMember **members) {
  // For the first child of the first root at depth 2, the child adds nothing, the climb to its
  // parent adds 1 and the root adds the last, giving 2. A second child has a previous sibling and
  // opens 0 levels.
  n = AddLevelsBelow(n);
  if (bStart ? m_pPrev : m_pNext) return n;
  CTreeMember *pNext = m_pParent;
  // members holds one member per group, innermost first, so the next index is the one in the next
  // outer group. The raised index is passed on for the rest of the climb.
  if (!pNext && bNest && members && m_pGroup && m_pGroup->m_pNextGroup) pNext = members[++nGroupIndex];
  if (!pNext) return n + 1;
  if (!bNest) return bStart ? pNext->GetStartLevels(n + 1) : pNext->GetEndLevels(n + 1);
  return bStart ? pNext->GetStartLevelsInNest(n + 1, nGroupIndex, members)
                : pNext->GetEndLevelsInNest(n + 1, nGroupIndex, members);
}

int CTreeMember::GetStartLevels(int n) { return ClimbLevels(n, true, false, 0, nullptr); }
int CTreeMember::GetEndLevels(int n) { return ClimbLevels(n, false, false, 0, nullptr); }
int CTreeMember::GetStartLevelsInNest(int n, int nGroupIndex, CTreeMember **members) {
  return ClimbLevels(n, true, true, nGroupIndex, members);
}
int CTreeMember::GetEndLevelsInNest(int n, int nGroupIndex, CTreeMember **members) {
  return ClimbLevels(n, false, true, nGroupIndex, members);
}

// ---- summaries and searches -----------------------------------------------------------------

DWORD CTreeMember::GetCubeId() const { return m_pCategory ? m_pCategory->GetCubeCategory().GetId() : 0; }

// The member itself counts: a summary is under itself.
bool CTreeMember::IsUnderSummary() {
  for (CTreeMember *p = this; p; p = p->m_pParent)
    if (p->m_bSummary) return true;
  return false;
}

// Zero end levels mean that the member has a later sibling and no unfilled level below it, so the
// run goes on after it.
bool CTreeMember::IsWithinSummaryRun() { return IsUnderSummary() && GetEndLevels(0) == 0; }

BOOL CTreeMember::HasSummaryAncestor(BOOL bSkipSelf) {
  for (CTreeMember *p = bSkipSelf ? m_pParent : this; p; p = p->m_pParent)
    if (p->m_bSummary) return 1;
  return 0;
}

CAxisMember *CTreeMember::FindAncestorByCategoryId(DWORD id) {
  for (CTreeMember *p = this; p; p = p->m_pParent)
    if (p->GetCubeId() == id) return p;
  return nullptr;
}

// Searches this member and its later siblings, each with its whole subtree, so calling it on a
// first child covers all descendants of the parent.
CTreeMember *CTreeMember::FindDescendantByCategoryId(DWORD id) {
  for (CTreeMember *p = this; p; p = p->m_pNext)
    if (CTreeMember *pFound = p->FindByCategoryId(id)) return pFound;
  return nullptr;
}

CTreeMember *CTreeMember::FindByCategoryId(DWORD id) {
  if (GetCubeId() == id) return this;
  for (CTreeMember *p = m_pFirstChild; p; p = p->m_pNext)
    if (CTreeMember *pFound = p->FindByCategoryId(id)) return pFound;
  return nullptr;
}

// Compares the category's own stream, not the merged key, so the serial id must be that of the
// member's own key.
CTreeMember *CTreeMember::FindByKeyId(DWORD serialId) {
  auto *pOwn = dynamic_cast<CZRRawBuffer *>(GetOwnKey());
  if (pOwn && pOwn->GetSerialId() == serialId) return this;
  for (CTreeMember *p = m_pFirstChild; p; p = p->m_pNext)
    if (CTreeMember *pFound = p->FindByKeyId(serialId)) return pFound;
  return nullptr;
}

CTreeMember *CTreeMember::FindSummaryByCategoryId(DWORD id) {
  if (IsUnderSummary() && GetCubeId() == id) return this;
  for (CTreeMember *p = m_pFirstChild; p; p = p->m_pNext)
    if (CTreeMember *pFound = p->FindSummaryByCategoryId(id)) return pFound;
  return nullptr;
}

// A match uses the id up, so of several members with the same category only the first one asked is
// reported. Id 0, a member without a category, does not match.
BOOL CTreeMember::IsInIdSet(IdSet &ids) const {
  DWORD id = GetCubeId();
  return id != 0 && ids.erase(id) ? 1 : 0;
}

// Without children the walk goes to the next sibling of this member or of its nearest ancestor
// that has one, so it leaves the subtree and runs on to the end of the roots.
CTreeMember *CTreeMember::NextInPreOrder() const {
  if (m_pFirstChild) return m_pFirstChild;
  for (const CTreeMember *p = this; p; p = p->m_pParent)
    if (p->m_pNext) return p->m_pNext;
  return nullptr;
}

CTreeMember *CTreeMember::TakeFirstInIdSet(IdSet &ids) {
  for (CTreeMember *p = this; p; p = p->NextInPreOrder())
    if (p->IsInIdSet(ids)) return p;
  return nullptr;
}

// True when pOther is an ancestor or when pOther's parent is one, which covers siblings of pOther
// and everything under them. Null gives 0.
BOOL CTreeMember::IsBelowOrBeside(const CTreeMember *pOther) const {
  for (const CTreeMember *p = m_pParent; p; p = p->m_pParent)
    if (p == pOther) return 1;
  if (!pOther) return 0;
  // The other member's parent stands above this member's parent.
  const CTreeMember *pOtherParent = pOther->m_pParent;
  // A root has no parent to compare with, so any member below root level counts, and another root
  // counts when it is in the same group.
  if (!pOtherParent) return m_pParent != nullptr || pOther->m_pGroup == m_pGroup;
  for (const CTreeMember *p = m_pParent; p; p = p->m_pParent)
    if (p == pOtherParent) return 1;
  return 0;
}

// Both members count as their own ancestors, so if one lies above the other, it is the answer.
// Climbing from this member makes the first hit the nearest.
CTreeMember *CTreeMember::FindCommonAncestor(CTreeMember *pOther) {
  for (CTreeMember *p = this; p; p = p->m_pParent)
    for (CTreeMember *q = pOther; q; q = q->m_pParent)
      if (p == q) return p;
  return nullptr;
}

// ---- navigation and counting -------------------------------------------------------------------

CTreeMember *CTreeMember::FirstLeaf() {
  CTreeMember *p = this;
  while (p->m_pFirstChild) p = p->m_pFirstChild;
  return p;
}

// Climbs to the first ancestor that has a next sibling and goes down to that sibling's first leaf;
// null after the last leaf of the tree.
CTreeMember *CTreeMember::NextLeaf() {
  for (CTreeMember *p = this; p; p = p->m_pParent)
    if (p->m_pNext) return p->m_pNext->FirstLeaf();
  return nullptr;
}

// nRelation tells what came back: 1 the previous sibling, 2 the parent, 0 the member itself
// because nothing stands before it.
CTreeMember *CTreeMember::GetPredecessor(int &nRelation) {
  if (m_pPrev) {
    nRelation = 1;
    return m_pPrev;
  }
  if (m_pParent) {
    nRelation = 2;
    return m_pParent;
  }
  nRelation = 0;
  return this;
}

// A member without children is one leaf, so the result is at least 1.
int CTreeMember::CountLeaves() {
  if (!m_pFirstChild) return 1;
  int n = 0;
  for (CTreeMember *p = m_pFirstChild; p; p = p->m_pNext) n += p->CountLeaves();
  return n;
}

// bFound must be 0 on entry, since the loop stops as soon as it is set. With children a, b and c
// and target c the result is 2; the leaves of the target itself are not counted.
int CTreeMember::CountLeavesBefore(CTreeMember *pTarget, BOOL &bFound) {
  if (this == pTarget) {
    bFound = 1;
    return 0;
  }
  if (!m_pFirstChild) return 1;
  int n = 0;
  for (CTreeMember *p = m_pFirstChild; p && !bFound; p = p->m_pNext) n += p->CountLeavesBefore(pTarget, bFound);
  return n;
}

// Each inner group repeats in full for every leaf of this group, so the leaf position is
// multiplied by the product of their leaf counts. Leaf position 2 over inner groups of 3 and 4
// leaves gives row 24.
void CTreeMember::GetCrossPosition(int &nFirstRow, int &nLevelsBelow) {
  nLevelsBelow = GetDepth() - (CountAncestors() + 1);
  int inner = 1;
  if (m_pGroup) {
    for (CNestingGroup *p = m_pGroup->m_pPrevGroup; p; p = p->m_pPrevGroup) {
      nLevelsBelow += p->GetLevelCount();
      inner *= p->GetLeafCount();
    }
  }
  nFirstRow = m_pGroup ? inner * m_pGroup->GetLeafPosition(this) : 0;
}

// ---- linking ---------------------------------------------------------------------------------

void CTreeMember::SetGroupRecursive(CNestingGroup *pGroup) {
  // Descendants hold the group pointer themselves, so a subtree that is linked elsewhere has to be
  // changed throughout.
  m_pGroup = pGroup;
  for (CTreeMember *p = m_pFirstChild; p; p = p->m_pNext) p->SetGroupRecursive(pGroup);
}

// Expects a member that is linked nowhere, since its old neighbours are not updated. The group is
// not invalidated here.
void CTreeMember::InsertAfter(CTreeMember *pMember) {
  pMember->m_pParent = m_pParent;
  pMember->m_pPrev = this;
  pMember->m_pNext = m_pNext;
  if (m_pNext) m_pNext->m_pPrev = pMember;
  m_pNext = pMember;
  pMember->SetGroupRecursive(m_pGroup);
}

// A member put before the first one becomes the new head, so the parent's first child or the
// group's first root must follow. That is why this case needs more than InsertAfter.
void CTreeMember::InsertBefore(CTreeMember *pMember) {
  pMember->m_pParent = m_pParent;
  pMember->m_pNext = this;
  pMember->m_pPrev = m_pPrev;
  if (m_pPrev)
    m_pPrev->m_pNext = pMember;
  else if (m_pParent)
    m_pParent->m_pFirstChild = pMember;
  else if (m_pGroup && m_pGroup->m_pFirstRoot == this)
    m_pGroup->m_pFirstRoot = pMember;
  m_pPrev = pMember;
  pMember->SetGroupRecursive(m_pGroup);
}

CTreeMember *CTreeMember::LastChild() const {
  CTreeMember *pLast = m_pFirstChild;
  while (pLast && pLast->m_pNext) pLast = pLast->m_pNext;
  return pLast;
}

void CTreeMember::AppendChild(CTreeMember *pMember) { AppendChildAfter(pMember, LastChild()); }

// pLast must be the current last child, or null when there are none. Handing it in spares
// AddChildren a walk along the siblings for every new member.
void CTreeMember::AppendChildAfter(CTreeMember *pMember, CTreeMember *pLast) {
  pMember->m_pParent = this;
  pMember->m_pNext = nullptr;
  pMember->m_pPrev = pLast;
  if (pLast)
    pLast->m_pNext = pMember;
  else
    m_pFirstChild = pMember;
  pMember->SetGroupRecursive(m_pGroup);
}

// Children stay attached and the group pointer stays set; Dispose needs the group afterwards to
// return the category.
void CTreeMember::Unlink() {
  if (m_pPrev)
    m_pPrev->m_pNext = m_pNext;
  else if (m_pParent)
    m_pParent->m_pFirstChild = m_pNext;
  else if (m_pGroup && m_pGroup->m_pFirstRoot == this)
    m_pGroup->m_pFirstRoot = m_pNext;
  if (m_pNext) m_pNext->m_pPrev = m_pPrev;
  // The parent stays known: a disposed member's category is pooled by it.
  m_pPrev = m_pNext = nullptr;
  ReleaseKey();
}

// A merged key contains the keys of the ancestors, so it goes stale for the whole subtree when a
// member above is taken out.
static void ReleaseKeysOfSubtree(CTreeMember *pMember) {
  pMember->ReleaseKey();
  for (CTreeMember *p = pMember->m_pFirstChild; p; p = p->m_pNext) ReleaseKeysOfSubtree(p);
}

// Puts the children where the member stood: A, X with children c1 and c2, and B become A, c1, c2,
// B. The neighbours are copied first because Unlink clears them.
void CTreeMember::RemoveKeepChildren() {
  InvalidateGroup();
  CTreeMember *pParent = m_pParent;
  CTreeMember *pPrev = m_pPrev;
  CTreeMember *pNext = m_pNext;
  CTreeMember *pChild = m_pFirstChild;
  m_pFirstChild = nullptr;
  Unlink();
  if (!pChild) return;
  // The children take the member's place, in order.
  CTreeMember *pLast = pChild;
  for (CTreeMember *p = pChild; p; p = p->m_pNext) {
    p->m_pParent = pParent;
    // These keys were merged with the member that is leaving and must be built again.
    ReleaseKeysOfSubtree(p);
    pLast = p;
  }
  pChild->m_pPrev = pPrev;
  if (pPrev)
    pPrev->m_pNext = pChild;
  else if (pParent)
    pParent->m_pFirstChild = pChild;
  else if (m_pGroup)
    m_pGroup->m_pFirstRoot = pChild;
  pLast->m_pNext = pNext;
  if (pNext) pNext->m_pPrev = pLast;
}

// The group is copied first, because Dispose may delete this member.
void CTreeMember::RemoveMember() {
  CNestingGroup *pGroup = m_pGroup;
  RemoveKeepChildren();
  Dispose();
  // A group without roots ends with its last level.
  if (pGroup && !pGroup->m_pFirstRoot)
    while (!pGroup->RemoveInnerLevel()) {
    }
}

// Works from the leaves up. Removing the first child makes the parent's m_pFirstChild move on,
// which is what ends the loop.
void CTreeMember::RemoveSubtree() {
  while (m_pFirstChild) m_pFirstChild->RemoveSubtree();
  Unlink();
  Dispose();
}

// Clearing m_pCategory before it is given away keeps the destructor from deleting a category that
// the group may now hold. The member must not be used after this call.
void CTreeMember::Dispose() {
  ReleaseKey();
  CZRCategory *pCategory = m_pCategory;
  m_pCategory = nullptr;
  if (pCategory) {
    if (m_pGroup)
      m_pGroup->ReleaseCategory(pCategory, this);
    else
      delete pCategory;
  }
  Retire();
}

// The key is released here too, because RetireSubtree comes straight here without Dispose. Such a
// member still has its category, which then goes with its destructor.
void CTreeMember::Retire() {
  ReleaseKey();
  // A nest may keep it while cached list members name it.
  if (CAxisNest *pNest = GetAxisNest())
    pNest->RetireMember(this);
  else
    delete this;
}

// Each child is taken off the list before it is retired, so the parent does not point at a member
// that may already be deleted.
void CTreeMember::RetireSubtree() {
  while (m_pFirstChild) {
    CTreeMember *pChild = m_pFirstChild;
    m_pFirstChild = pChild->m_pNext;
    pChild->RetireSubtree();
  }
  Retire();
}

// Deletes this member, its later siblings and everything under them directly, without offering
// them to the nest. Call it on the first of a run, when nothing else refers to the members.
void CTreeMember::DestroyChain() {
  CTreeMember *p = this;
  while (p) {
    CTreeMember *pNext = p->m_pNext;
    if (p->m_pFirstChild) p->m_pFirstChild->DestroyChain();
    p->m_pFirstChild = nullptr;
    delete p;
    p = pNext;
  }
}

// Adds one level at most, so it has to be called each time a branch grows by one, as AddChildren
// does.
void CTreeMember::EnsureGroupDepth() {
  if (m_pGroup && CountAncestors() + 1 > m_pGroup->GetLevelCount()) m_pGroup->AddInnerLevel();
}

// ---- blank rows -------------------------------------------------------------------------------------

CZRBlank *CTreeMember::AddBlank(const CZRBlank *pData) {
  if (!m_pCategory) return nullptr;
  CZRCategoryPropGroups &groups = m_pCategory->GetPropGroups();
  CZRBlankProperties *pBlanks = groups.GetBlanks();
  // Blanks are numbered from 1, so the count plus 1 puts the new one at the end: after two blanks
  // it becomes number 3.
  CZRBlank *pBlank = groups.AddBlank(this, (pBlanks ? pBlanks->GetCount() : 0) + 1);
  if (pBlank && pData) {
    pBlank->m_nRowExtent = pData->m_nRowExtent;
    pBlank->m_nColExtent = pData->m_nColExtent;
    pBlank->m_nFormatId = pData->m_nFormatId;
  }
  return pBlank;
}

// The new blank takes its extents and format from the first one, if there is one.
CZRBlank *CTreeMember::AddDefaultBlank() {
  CZRBlankProperties *pBlanks = m_pCategory ? m_pCategory->GetPropGroups().GetBlanks() : nullptr;
  return AddBlank(pBlanks ? pBlanks->GetBlank(1) : nullptr);
}

void CTreeMember::RemoveBlank(int nIndex) {
  if (m_pCategory) m_pCategory->GetPropGroups().RemoveBlank(nIndex);
}

// Moves every blank after the first nKeep and keeps their order. With 4 blanks and nKeep 1,
// numbers 2, 3 and 4 go to the heir.
void CTreeMember::HandBlanksTo(CTreeMember *pHeir, int nKeep) {
  // A member sharing the category (a focused view's root) already has them.
  if (!pHeir || !m_pCategory || pHeir->m_pCategory == m_pCategory) return;
  if (nKeep < 0) nKeep = 0;
  for (;;) {
    // Read again in each round because the last removal changed the count; null ends the loop as
    // well.
    CZRBlankProperties *pBlanks = m_pCategory->GetPropGroups().GetBlanks();
    if (!pBlanks || pBlanks->GetCount() <= nKeep) return;
    // The number stays the same because each removal brings the next blank to nKeep + 1. The copy
    // is made before the blank is removed, so a failure does not lose it.
    if (!pHeir->AddBlank(pBlanks->GetBlank(nKeep + 1))) ThrowMemoryException();
    RemoveBlank(nKeep + 1);
  }
}

// ---- children from categories ------------------------------------------------------------------

// Makes a member of each category in order and links it; the out array
// receives them. A member that cannot be had ends the run with 1: its
// category and those not reached yet are deleted, so the array's categories
// are always taken.
template <class LINK> static int LinkNewMembers(CPtrArray &categories, CPtrArray *pMembers, LINK link) {
  int n = categories.GetSize();
  if (pMembers) pMembers->SetSize(n);
  int result = 0;
  for (int i = 0; i < n; ++i) {
    auto *pCategory = static_cast<CZRCategory *>(categories[i]);
    // The entry is cleared as the category changes hands, so the array does not keep a pointer to
    // something it no longer owns.
    categories[i] = nullptr;
    if (result) {
      delete pCategory;
      continue;
    }
    CTreeMember *pMember = NewTreeMember(pCategory, 0);
    if (!pMember) {
      result = 1;
      continue;
    }
    link(i, pMember);
    if (pMembers) (*pMembers)[i] = pMember;
  }
  return result;
}

int CTreeMember::AddChildren(CPtrArray &categories, CPtrArray *pMembers) {
  BOOL bHadChildren = m_pFirstChild != nullptr;
  CTreeMember *pLast = LastChild();
  int result = LinkNewMembers(categories, pMembers, [&](int i, CTreeMember *pMember) {
    AppendChildAfter(pMember, pLast);
    pLast = pMember;
    // Only the first child of a member that had none can make the tree deeper; its siblings stand
    // on the same level.
    if (!bHadChildren && i == 0) pMember->EnsureGroupDepth();
  });
  InvalidateGroup();
  return result;
}

// With bKeepSelf the member becomes the parent: for categories a and b it gets the children copy,
// a, b. Otherwise they become its siblings in the order a, b, member.
int CTreeMember::ReplaceByCategories(CPtrArray &categories, BOOL bKeepSelf, CPtrArray *pMembers) {
  if (bKeepSelf) {
    CZRCategory *pCopy = nullptr;
    if (m_pCategory) {
      // The copy is made on the category's own heap. A member without a category puts null into
      // the array, which gives a first child without a category.
      CCurrentHeapScope scope(m_pCategory->GetPrivateHeap());
      pCopy = new CZRCategory(*m_pCategory);
    }
    categories.InsertAt(0, pCopy);
    return AddChildren(categories, pMembers);
  }
  // A lone measure of an explorer group gives way to the categories alone.
  CNestingGroup *pGroup = m_pGroup;
  if (pGroup && pGroup->IsExplorer() && m_pCategory && m_pCategory->GetCubeCategory().IsMeasure() &&
      pGroup->GetLeafCount() == 1) {
    if (pGroup->IsFocused()) {
      // The focused member of the full tree stands in: the view's root,
      // perhaps this member, is retired with the focus.
      CTreeMember *pFocused = pGroup->GetFocusedMember();
      pGroup->Unfocus(1, 0, 1);
      pGroup->RemoveRootsBut(pFocused);
      // Must return at once: this member may be gone with the focused view. The group has just
      // been unfocused, so the repeated call takes the path below.
      return pFocused->ReplaceByCategories(categories, FALSE, pMembers);
    }
    // A nest without an axis has nobody to tell of the context.
    if (CReportAxes *pAxes = pGroup->GetReportAxes()) {
      CDimensionProxy dimension;
      m_pCategory->GetCubeCategory().GetDimension(dimension);
      CCategoryProxy root;
      // Both steps depend on the one before: without a dimension there is no root category, and
      // without a root the context stays as it is.
      if (dimension.HasEntity()) dimension.GetRootCategory(root);
      if (root.HasEntity()) pAxes->SetContextCategory(root, 0);
    }
    pGroup->RemoveRootsBut(this);
  }
  // The categories go in front of the member, which stays.
  CTreeMember *pPrevNew = nullptr;
  // The first new member goes directly before this one and each later one behind its predecessor,
  // so the array's order is kept.
  int result = LinkNewMembers(categories, pMembers, [&](int, CTreeMember *pMember) {
    if (pPrevNew)
      pPrevNew->InsertAfter(pMember);
    else
      InsertBefore(pMember);
    pPrevNew = pMember;
  });
  InvalidateGroup();
  return result;
}
