/*
 * Answers questions about one combination of tree members, mostly by forwarding them to the
 * innermost, m_ppMembers[0], or to the nest reached through it. Without a combination the
 * forwarding methods answer null or 0. GetKey builds the combined key on first use and caches it
 * in m_pKey if the list member owns it, and Release drops it along with the rank cache. The pool
 * links its free members through the same union that holds the combination, so a member must be
 * given its combination after Alloc and must not be read after Free.
 */
#include "ListMember.h"

#include <memory>

#include "AxisNest.h"
#include "CategoryExpression.h"
#include "DataManager.h"
#include "ExprByteCode.h"
#include "MainDoc.h"
#include "NestingGroup.h"
#include "RankCache.h"
#include "RankInfo.h"
#include "ReportAxis.h"
#include "TreeMember.h"
#include "ZRByteStream.h"
#include "ZRCategory.h"
#include "ZRDatagrid.h"

// ---- pool ---------------------------------------------------------------------------------

CListMemberPool::~CListMemberPool() = default;

// With the free list empty, a block of 256 is made and chained in index order, member 255 ending
// the chain. The head is then handed out, so a new block gives member 0 and leaves member 1 as the
// next.
CListMember *CListMemberPool::Alloc() {
  if (!m_pFirstFree) {
    auto pBlock = std::make_unique<CListMemberBlock>();
    for (int i = 0; i < CListMemberBlock::kMembers; ++i)
      pBlock->members[i].NextFree() = i + 1 < CListMemberBlock::kMembers ? &pBlock->members[i + 1] : nullptr;
    m_pFirstFree = &pBlock->members[0];
    // Moving the pointer into the vector leaves the block where it is, so the links between its
    // members stay valid.
    m_blocks.push_back(std::move(pBlock));
  }
  CListMember *pMember = m_pFirstFree;
  m_pFirstFree = pMember->NextFree();
  // The union still holds the free-list link here. Uncleared, First() would take the next free
  // list member for a tuple of tree members.
  pMember->m_ppMembers = nullptr;
  return pMember;
}

// The link overwrites the combination pointer, and the member freed last is reused first. Nothing
// else is reset here, so key, rank cache and hidden code must be put back beforehand, as Release
// does. Blocks stay allocated until the pool goes.
void CListMemberPool::Free(CListMember *pMember) {
  pMember->NextFree() = m_pFirstFree;
  m_pFirstFree = pMember;
}

// ---- list member --------------------------------------------------------------------------------

CListMember::~CListMember() {
  ReleaseKeyStream();
  DeleteRankCache();
}

// Deleting is correct because m_pKey holds owned streams alone: GetKey stores null for a stream
// that belongs to a tree member.
void CListMember::ReleaseKeyStream() {
  delete m_pKey;
  m_pKey = nullptr;
}

void CListMember::Release() {
  ReleaseKeyStream();
  DeleteRankCache();
  m_nHidden = 0;
  m_nSuppressionState = 2;
  // The nest is found through the combination, so it is fetched while that is still in place.
  // After the nest has taken the member back, the object must not be touched.
  CAxisNest *pNest = GetAxisNest();
  if (pNest) pNest->ReleaseListMember(this);
}

CAxisNest *CListMember::GetAxisNest() { return First() ? First()->GetAxisNest() : nullptr; }
CNestingGroup *CListMember::GetNestingGroup() { return First() ? First()->m_pGroup : nullptr; }
CNestingLevel *CListMember::GetNestingLevel(int nLevel) { return First() ? First()->GetNestingLevel(nLevel) : nullptr; }
CZRCategory *CListMember::GetCategory() { return First() ? First()->GetCategory() : nullptr; }
CRankInfo *CListMember::GetRankInfo() { return First() ? First()->GetRankInfo() : nullptr; }
int CListMember::GetRankExpression() { return First() ? First()->GetRankExpression() : 0; }
BOOL CListMember::IsAutoReRank() { return First() ? First()->IsAutoReRank() : 0; }
BOOL CListMember::IsRanked() { return First() ? First()->IsRanked() : 0; }
BOOL CListMember::IsSingleCategory() { return First() ? First()->IsSingleCategory() : 0; }

CAxisMember *CListMember::GetNext() {
  CAxisNest *pNest = GetAxisNest();
  return pNest ? pNest->NextListMember(this) : nullptr;
}

int CListMember::GetStartLevels(int) { return First() ? First()->GetStartLevelsInNest(0, 0, m_ppMembers) : 0; }
int CListMember::GetEndLevels(int) { return First() ? First()->GetEndLevelsInNest(0, 0, m_ppMembers) : 0; }

CAxisMember *CListMember::GetAncestorAtLevel(int nLevel) {
  // Level 0 and below mean the innermost tree member itself, which is how GetFormatId reaches it.
  if (nLevel < 1) return First();
  CAxisNest *pNest = GetAxisNest();
  return pNest ? pNest->MemberAtLevel(nLevel, m_ppMembers) : nullptr;
}

void CListMember::GetLevelLabel(CString &out, int nLevel, int nKind) {
  out.Empty();
  if (CAxisNest *pNest = GetAxisNest()) pNest->BuildLevelLabel(out, nLevel, m_ppMembers, nKind);
}

// The parts run from the outermost member to the innermost with dots between them. For three
// members the order is 2, 1, 0, and index 0 adds no dot after it.
void CListMember::GetQualifiedLabel(CString &out, int nKind) {
  out.Empty();
  CString part;
  for (int i = GetNestCount() - 1; i >= 0; --i) {
    m_ppMembers[i]->GetQualifiedLabel(part, nKind);
    out += part;
    if (i) out += ".";
  }
}

int CListMember::GetDepth() {
  CAxisNest *pNest = GetAxisNest();
  return pNest ? pNest->GetLevelCount() : 0;
}

int CListMember::GetNestCount() {
  CAxisNest *pNest = GetAxisNest();
  return pNest ? pNest->GetGroupCount() : 0;
}

int CListMember::GetLevelFromBottom(int nLevel) {
  CAxisNest *pNest = GetAxisNest();
  return pNest ? pNest->GetLevelFromBottom(nLevel) : 0;
}

// A rank takes its own path, since its operator has to enclose the whole combination and not
// become one part of a merge. Null is a possible answer, also for a key of a single part, and
// nothing is cached then, so the next call builds again.
CZRByteStream *CListMember::GetKey() {
  if (m_pKey || !First()) return m_pKey;
  if (CTreeMember::IsRankStream(First()->GetKey())) return m_pKey = BuildRankKey();
  CNestingGroup *pGroup = GetNestingGroup();
  BOOL bOwned = 0;
  CZRByteStream *pKey = BuildKey(pGroup && pGroup->IsExplorer(), bOwned);
  // A single part is a member's own stream, which the member list keeps.
  m_pKey = bOwned ? pKey : nullptr;
  return m_pKey;
}

// The cached m_pKey is neither read nor set here, so a key in the other mode cannot take its
// place.
CZRByteStream *CListMember::NewKeyInMode(BOOL bExplorer) {
  if (!First() || CTreeMember::IsRankStream(First()->GetKey())) return nullptr;
  BOOL bOwned = 0;
  CZRByteStream *pKey = BuildKey(bExplorer, bOwned);
  return bOwned ? pKey : nullptr;
}

// Two forms are possible. In explorer mode without calculations the key is a list of cube ids,
// innermost first; otherwise the key parts are merged, outermost first. With cube ids 5 inside 9
// the list reads 5, 9, while the merge takes the parts of 9 before those of 5. A failure to
// collect a member's parts gives null.
CZRByteStream *CListMember::BuildKey(BOOL bExplorer, BOOL &bOwned) {
  bOwned = 0;
  int n = GetNestCount();
  // The key parts of every member, the outermost first.
  CPtrArray parts;
  BOOL bCalculated = 0;
  for (int i = n - 1; i >= 0; --i) {
    CPtrArray own;
    if (m_ppMembers[i]->CollectAncestorKeys(own)) return nullptr;
    for (int k = 0; k < own.GetSize(); ++k) {
      parts.Add(own[k]);
      bCalculated = bCalculated || IsCalculatedStream(static_cast<CZRByteStream *>(own[k]));
    }
    // A minimum, a maximum or a tuple has no cube id either: the cube ids
    // of the combination would name nothing for it.
    for (CTreeMember *p = m_ppMembers[i]; p && !bCalculated; p = p->m_pParent) bCalculated = p->HoldsCalculation();
  }
  CPrivateHeap *pHeap = First()->GetCategory() ? First()->GetCategory()->GetPrivateHeap() : CPrivateHeap::GetCurrent();
  // The new stream is allocated on the category's heap, so the scope has to be in force before
  // either form is built.
  CCurrentHeapScope scope(pHeap);
  if (!bExplorer || bCalculated) {
    CZRByteStream *pMerged = MergeStreams(parts);
    // A merge of one part hands back that part itself, which its tree member still owns.
    bOwned = parts.GetSize() > 1;
    return pMerged;
  }
  CDWordArray ids;
  for (int i = 0; i < n; ++i) ids.Add(m_ppMembers[i]->GetCubeId());
  bOwned = 1;
  return BuildMemberListStream(ids, pHeap);
}

// The ranked category of a rank stream: the single id of its operand, read
// through a reference to another expression; 0 when the operand is no
// single category.
static DWORD RankedCategoryId(const CZRByteStream &rank) {
  const int at = 7;  // class byte, 14, rank id, the operand's header
  CDWordArray ids;
  int position = at;
  // Bytes 0 and 1 are the class byte and the operator, 2 to 5 the rank id and 6 the operand's
  // header, so the operand's first opcode is byte 7.
  if (rank.GetLength() > at && rank.GetData()[at] == BC_NESTED) {
    CZRByteStream *pNested = GetNestedStream(rank, at);
    if (!pNested || CollectMemberListIds(pNested, 0, ids) != 0) return 0;
  } else if (ReadIdList(rank, position, ids) != 0) {
    return 0;
  }
  // Several ids name no one ranked category, and the 0 sends BuildRankKey to its merging branch.
  return ids.GetSize() == 1 ? ids[0] : 0;
}

// The rank operator of the innermost member over the whole combination:
// its class byte, 14 and rank id, then the operand, then 15 and 255. The
// operand is the ranked expression within the outer members, never the
// rank itself: a rank of its own rank cannot be evaluated.
CZRByteStream *CListMember::BuildRankKey() {
  CTreeMember *pFirst = First();
  const CZRByteStream *pRank = pFirst->GetKey();
  const int length = pRank->GetLength();
  // Six bytes of header and two end bytes make the minimum of 8. Both end bytes are checked
  // because the operand is later cut out by dropping the last two.
  if (length < 8 || pRank->GetData()[length - 2] != BC_RANK_END || pRank->GetData()[length - 1] != BC_END)
    return nullptr;
  int n = GetNestCount();
  CZRCategory *pCategory = pFirst->GetCategory();
  CCurrentHeapScope scope(pCategory ? pCategory->GetPrivateHeap() : CPrivateHeap::GetCurrent());
  try {
    // The size fits the id list form: 6 bytes of header, 2 of list opcodes, 4 for the count, 4 for
    // each of n ids and 2 end bytes. For three members that is 26.
    auto pKey = std::make_unique<CZRRawBuffer>(14 + 4 * n);
    int pos = 0, at = 2;
    pKey->PutByte(pos, pRank->GetData()[0]);
    pKey->PutByte(pos, BC_RANK);
    pKey->PutULong(pos, DWORD(pRank->GetLong(at)));
    CNestingGroup *pGroup = GetNestingGroup();
    const DWORD rankedId = pGroup && pGroup->IsExplorer() ? RankedCategoryId(*pRank) : 0;
    if (rankedId) {
      // The ranked category's id, then the outer members' cube ids.
      pKey->PutByte(pos, BC_CLASS_LIST);
      pKey->PutByte(pos, BC_IDLIST);
      pKey->PutULong(pos, DWORD(n));
      pKey->PutULong(pos, rankedId);
      for (int i = 1; i < n; ++i) pKey->PutULong(pos, m_ppMembers[i]->GetCubeId());
    } else {
      // The outer members' key parts, the outermost first, then the ranked
      // operand, merged; the merge's end marker gives way to ours.
      CPtrArray parts;
      // The loop stops at 1 because the innermost member is the rank itself, and its operand takes
      // its place in the merge.
      for (int i = n - 1; i >= 1; --i) {
        CPtrArray own;
        if (m_ppMembers[i]->CollectAncestorKeys(own)) return nullptr;
        parts.Append(own);
      }
      const int operandAt = 6;
      CZRRawBuffer operand(length - operandAt);
      // The operand runs from its header at byte 6 up to the two end bytes. From a rank stream of
      // 20 bytes, 12 are copied, and the end marker added next makes it a complete stream of 13
      // that can be merged.
      operand.AppendBytes(*pRank, operandAt, length - operandAt - 2);
      int end = operand.GetLength();
      operand.PutByte(end, BC_END);
      parts.Add(&operand);
      CZRRawBuffer merged(16);
      if (!MergeStreamList(merged, parts)) return nullptr;
      int last = merged.GetLength();
      if (last > 0 && merged.GetData()[last - 1] == BC_END) --last;
      for (int i = 0; i < last; ++i) pKey->PutByte(pos, merged.GetData()[i]);
    }
    pKey->PutByte(pos, BC_RANK_END);
    pKey->PutByte(pos, BC_END);
    return pKey.release();
  } catch (const CMemoryException &) {
    return nullptr;
  }
}

// The first summary among the member's siblings (the roots for a root).
static CTreeMember *SummaryOf(CTreeMember *pMember) {
  CTreeMember *pFirst = pMember->m_pParent ? pMember->m_pParent->m_pFirstChild
                                           : pMember->m_pGroup ? pMember->m_pGroup->m_pFirstRoot : nullptr;
  CTreeMember *pSummary = pFirst ? pFirst->FindSummaryInRun() : nullptr;
  // Without a summary the member stands for itself, so CopyKey puts no null into its tuple.
  return pSummary ? pSummary : pMember;
}

// The output is emptied first, so each early return leaves an empty key. Of three members with a
// measure innermost, the plain form replaces member 1 and bAllOuter replaces members 1 and 2; the
// measure stays in both.
void CListMember::CopyKey(CZRRawBuffer &out, BOOL bAllOuter) {
  out.Reset();
  int n = GetNestCount();
  if (!First() || n < 1) return;
  // The replacements go into a copy, because the tuple belongs to the nest's tuple pool and must
  // keep its members.
  std::vector<CTreeMember *> members(m_ppMembers, m_ppMembers + n);
  CZRCategory *pCategory = First()->GetCategory();
  if (!pCategory || !pCategory->GetCubeCategory().IsMeasure()) {
    members[0] = SummaryOf(members[0]);
  } else if (!bAllOuter) {
    if (n > 1) members[1] = SummaryOf(members[1]);
  } else {
    for (int i = 1; i < n; ++i) {
      CTreeMember *pRoots = members[i]->m_pGroup ? members[i]->m_pGroup->m_pFirstRoot : nullptr;
      CTreeMember *pSummary = pRoots ? pRoots->FindSummaryInRun() : nullptr;
      if (pSummary) members[i] = pSummary;
    }
  }
  CPtrArray parts;
  for (int i = n - 1; i >= 0; --i) {
    CPtrArray own;
    if (members[i]->CollectAncestorKeys(own)) return;
    parts.Append(own);
  }
  MergeStreamList(out, parts);
}

// The cast gives null for a missing key as well as for a stream of another class, and both are
// reported as id 0.
DWORD CListMember::GetKeyId() {
  auto *pKey = dynamic_cast<CZRRawBuffer *>(GetKey());
  return pKey ? pKey->GetSerialId() : 0;
}

// The combination's own code goes before those of its members, which are asked from the innermost
// outward until one is not 0.
int32_t CListMember::GetHidden() {
  if (m_nHidden) return m_nHidden;
  for (int i = 0, n = GetNestCount(); i < n; ++i)
    if (int32_t code = m_ppMembers[i]->GetHidden()) return code;
  return 0;
}

void CListMember::SetHidden(int32_t nCode, BOOL bForce, BOOL bMarkAxis) {
  if (bMarkAxis) MarkHiddenChanged(this);
  // Unless forced, the smaller code wins: over a stored 5, a 7 is ignored and a 3 is taken. The
  // axis is marked above even when the code stays as it was.
  if (nCode < m_nHidden || m_nHidden == 0 || bForce) m_nHidden = nCode;
}

BOOL CListMember::IsSuppressible() {
  if (!First() || First()->GetMemberKind() == MEMBER_KIND_BIN) return 0;
  CNestingGroup *pGroup = GetNestingGroup();
  if (pGroup && pGroup->IsExplorer() && HasSummaryAncestor(0)) return 0;
  if (GetRankExpression()) return 0;
  int32_t code = GetHidden();
  // Codes 0, 2 and those from 16 up let the test go on; 1 and 3 to 15 rule the member out.
  if (code != 0 && code != 2 && code <= 15) return 0;
  CZRByteStream *pKey = GetKey();
  return !(FindOpcode18Operator(pKey) || FindOpcode22Operator(pKey));
}

// ---- ranks ------------------------------------------------------------------------------

void CListMember::DeleteRankCache() {
  delete m_pRankCache;
  m_pRankCache = nullptr;
}

// The new cache is bound before the old one is deleted, so a failure to allocate or attach leaves
// the old cache in use.
LONG CListMember::GetRank(void *pDatagrid, LONG nLayerMember) {
  auto *pGrid = static_cast<CZRDatagrid *>(pDatagrid);
  CRankCache *pCache = nullptr;
  {
    CCurrentHeapScope scope(pGrid ? pGrid->GetHeap() : CPrivateHeap::GetCurrent());
    pCache = new (std::nothrow) CRankCache;
  }
  if (!pCache) return 0;
  if (!pCache->Attach(pGrid, nLayerMember)) {
    delete pCache;
    return 0;
  }
  DeleteRankCache();
  m_pRankCache = pCache;
  return 1;
}

// The datagrid is known through the rank cache, so it is read out before the cache goes, and
// without a cache there is nothing to drop.
void CListMember::ReRank() {
  if (!m_pRankCache) return;
  CZRDatagrid *pGrid = m_pRankCache->GetDatagrid();
  CRankInfo *pRank = GetRankInfo();
  // The ranks stored for the combination go, and what was stored for its
  // innermost member; layers keep no values to drop.
  CZRDataManager *pData = pGrid ? pGrid->GetDataManager() : nullptr;
  if (pData && pRank && pRank->axis != 2) {
    pData->InvalidateMemberValues(pRank->axis, First());
    pData->InvalidateMemberValues(pRank->axis, this);
  }
  DeleteRankCache();
}

BOOL CListMember::IsRankGoverning() {
  if (!First() || !First()->IsRankGoverning()) return 0;
  CNestingGroup *pGroup = GetNestingGroup();
  CMainDoc *pDocument = pGroup && pGroup->m_pDatagrid ? pGroup->m_pDatagrid->GetDocument() : nullptr;
  // The axis the rank settings name is the one the member stands on; the
  // layer axis has no rank key.
  int nAxis = GetRankInfo() ? GetRankInfo()->axis : -1;
  if (!pDocument || nAxis < 0 || nAxis > 1 || !pDocument->m_pRankKeys[nAxis]) return 0;
  CZRByteStream *pKey = GetKey();
  return pKey && pKey->IsEqual(*pDocument->m_pRankKeys[nAxis]);
}

BOOL CListMember::IsCalculatedInCube() { return First() ? First()->IsCalculatedInCube() : 0; }

BOOL CListMember::IsCalculated(BOOL bExplorerOnly) {
  CNestingGroup *pGroup = GetNestingGroup();
  if (bExplorerOnly && !(pGroup && pGroup->IsExplorer())) return 0;
  CZRByteStream *pKey = GetKey();
  return pKey ? IsCalculatedStream(pKey) : 0;
}

// The innermost member is left out. An outer member counts as a summary when it repeats its
// parent's cube id, such as a child 40 under a parent 40; a root has no parent to compare with, so
// its summary flag decides.
bool CListMember::IsUnderSummary() {
  for (int i = 1, n = GetNestCount(); i < n; ++i) {
    CTreeMember *p = m_ppMembers[i];
    if (p->m_pParent ? p->m_pParent->GetCubeId() == p->GetCubeId() : p->m_bSummary != 0) return true;
  }
  return false;
}

// Some levels ending at this member do not yet end the run: it goes on while the ancestor at level
// 1 has a next sibling.
bool CListMember::IsWithinSummaryRun() {
  if (!IsUnderSummary()) return false;
  if (GetEndLevels(0) == 0) return true;
  auto *pAncestor = dynamic_cast<CTreeMember *>(GetAncestorAtLevel(1));
  return pAncestor && pAncestor->m_pNext;
}

LONG CListMember::GetFormatId() {
  CAxisMember *pBase = GetAncestorAtLevel(0);
  return pBase ? pBase->GetFormatId() : 0;
}

BOOL CListMember::HasSummaryAncestor(BOOL bSkipFirst) {
  for (int i = bSkipFirst ? 1 : 0, n = GetNestCount(); i < n; ++i)
    if (m_ppMembers[i]->HasSummaryAncestor(0)) return 1;
  return 0;
}
