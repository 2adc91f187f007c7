// A chain of nesting groups on an axis, showing the cross product of their
// members. The nest owns its groups (a group taken out by RemoveGroup is its
// taker's), the tuple pool, the list-member cache and the retired tree
// members that cached list members may still name.
#pragma once

#include <memory>
#include <vector>

#include "CString.h"
#include "Collections.h"
#include "PrivateHeap.h"
#include "wintypes.h"

class CAxisMember;
class CXMLElement;
class CDGCache;
class CListMember;
class CListMemberPool;
class CNestingGroup;
class CReportAxis;
class CTreeMember;
class CZRDatagrid;

// Tuples of tree-member pointers, one per group, in blocks of 256.
class CMemberTuplePool {
public:
  static constexpr int kTuplesPerBlock = 256;
  explicit CMemberTuplePool(int nTupleSize) { Reset(nTupleSize); }
  void Reset(int nTupleSize);
  CTreeMember **Alloc();
  int GetBlockCount() const { return int(m_blocks.size()); }

private:
  int m_nTupleSize = 0;
  int m_nIndex = -1;
  std::vector<std::unique_ptr<CTreeMember *[]>> m_blocks;
};

class CAxisNest {
public:
  // A nest never takes more groups than this.
  static constexpr int kMaxGroups = 256;

  CAxisNest();
  ~CAxisNest();
  CAxisNest(const CAxisNest &) = delete;
  CAxisNest &operator=(const CAxisNest &) = delete;

  // ---- groups ------------------------------------------------------------------
  // Takes the group inside (or outside) the anchor; 1 (nothing changed) when
  // the nest is full.
  int InsertGroup(CNestingGroup *pAnchor, CNestingGroup *pGroup, BOOL bInside);
  // The group leaves the nest, not destroyed. An unheld nest left without
  // groups destroys itself: 1 then, `this` is gone.
  int RemoveGroup(CNestingGroup *pGroup);
  // A new group from the categories (taken, also on failure) becomes the
  // innermost one; null when the nest is full or memory ran out.
  CNestingGroup *AddGroupFromCategories(CPtrArray &categories);
  // A group made for this nest, not linked into it: in the mode of the
  // nest's groups and bound to their context. Null when memory ran out.
  CNestingGroup *NewGroup();
  // The datagrid that new categories of the nest's groups are made on.
  CZRDatagrid *GetCategoryContext() const;
  CNestingGroup *GetGroup(int nIndex) const;
  int GetGroupCount() const { return m_nGroups; }
  int GetLevelCount();
  int GetCrossCount();
  void GroupLinked(CNestingGroup *pGroup);
  void SetNextNest(CAxisNest *pNest);

  // ---- axis members ----------------------------------------------------------------
  CAxisMember *FirstListMember();
  CAxisMember *NextListMember(CListMember *pMember);
  void ReleaseListMember(CListMember *pMember);
  // A member of the combination (one tree member per group, innermost
  // first) that no cache holds: for members made outside the cross product,
  // given back with CListMember::Release.
  CListMember *NewListMember(CTreeMember *const *tuple);
  CTreeMember *MemberAtLevel(int nGlobalLevel, CTreeMember **tuple) const;
  int GetLevelFromBottom(int nGlobalLevel) const;
  void BuildLevelLabel(CString &out, int nGlobalLevel, CTreeMember **tuple, int nKind) const;
  // The offset of the member's cell among the cross product's members that
  // follow in `members` after `index`.
  int GetCrossOffset(CAxisMember *pMember, CAxisMember *const *members, int nCount, int nIndex);

  // The product of the leaf counts of the groups met walking members[count
  // - 1] down to members[0] (starting from the member's group); 0 when the
  // last group met is the member's own.
  int GetCrossStride(CAxisMember *pMember, CAxisMember *const *members, int nCount);
  // Each group turns explorer, up to the first nonzero result, which is
  // answered; then the groups that repeat a dimension go.
  int SwitchToExplorer();
  // In explorer mode: empty groups and groups whose dimension an outer group
  // shows are taken out and destroyed; a nest left without any gets one
  // group under the first dimension of the dimension line.
  int DropRepeatedDimensions();

  // ---- the NestGroup elements ------------------------------------------------------
  // Each group from the outermost inward.
  void WriteXml(CXMLElement *pElement);
  // A group for each NestGroup child, in front of the ones read before; the
  // number of groups.
  int ReadXml(CXMLElement *pElement);
  // Members that did not load go.
  void FinishLoading();
  // Each group's empty inner levels go, up to the first failure.
  int PruneEmptyLevels(LONG nArgument);

  // ---- retirement and invalidation -----------------------------------------------------
  void RetireMember(CTreeMember *pMember);
  void FreeRetired();
  void FlushRemovals();
  void Invalidate(BOOL bFull);
  void FlushCache();
  void DestroyCache();
  void EnsureCache();

  CDGCache *GetCache() const { return m_pCache.get(); }
  CMemberTuplePool *GetTuplePool() const { return m_pTuples.get(); }
  CListMemberPool &GetListPool() { return *m_pListPool; }

  // The axis holding the nest (null for a nest not on an axis); it is told
  // of every invalidation.
  CReportAxis *m_pAxis = nullptr;
  CAxisNest *m_pNextNest = nullptr;
  CNestingGroup *m_pInnermost = nullptr;
  int32_t m_bHeld = 0;

private:
  CAxisMember *ListMemberFor(CTreeMember **tuple);
  CNestingGroup *GroupOfLevel(int &nGlobalLevel) const;

  int32_t m_nGroups = 0;
  int32_t m_nLevels = -1;
  int32_t m_nCross = -1;
  int32_t m_nCachedGroups = 0;
  std::unique_ptr<CMemberTuplePool> m_pTuples;
  std::unique_ptr<CDGCache> m_pCache;
  // The cache keeps 32-bit values: a list member's slot here.
  std::vector<CListMember *> m_slots;
  std::vector<DWORD> m_freeSlots;
  std::unique_ptr<CListMemberPool> m_pListPool;
  CTreeMember *m_scratch[kMaxGroups] = {};
  CTreeMember *m_pRetired = nullptr;
};
