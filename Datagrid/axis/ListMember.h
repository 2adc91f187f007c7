// One cell of a nest's cross product: one tree member of every group of the
// nest, innermost first. List members are small, many and short-lived; they
// come from a pool of blocks of 256 and are never saved.
#pragma once

#include <memory>
#include <vector>

#include "AxisMember.h"

class CTreeMember;

class CListMember : public CAxisMember {
public:
  CListMember() = default;
  ~CListMember() override;
  CListMember(const CListMember &) = delete;
  CListMember &operator=(const CListMember &) = delete;

  CAxisMember *GetNext() override;
  int GetStartLevels(int n) override;
  int GetEndLevels(int n) override;
  CNestingLevel *GetNestingLevel(int nGlobalLevel) override;
  CNestingGroup *GetNestingGroup() override;
  CAxisNest *GetAxisNest() override;
  CAxisMember *GetAncestorAtLevel(int nLevel) override;
  void GetLevelLabel(CString &out, int nLevel, int nKind) override;
  void GetQualifiedLabel(CString &out, int nKind) override;
  int GetDepth() override;
  int GetNestCount() override;
  CZRByteStream *GetKey() override;
  // The key the combination takes in the other mode as well as in its own
  // (explorer: its members' cube ids, unless a part is calculated): a new
  // stream the caller deletes; null for a rank or a single part.
  CZRByteStream *NewKeyInMode(BOOL bExplorer);
  BOOL IsShown() override { return GetHidden() == 0; }
  CZRCategory *GetCategory() override;
  CRankInfo *GetRankInfo() override;
  int GetLevelFromBottom(int nLevel) override;
  // A new rank cache bound to the datagrid (`pDatagrid`) and layer member;
  // 1, or 0 when none could be had or bound.
  LONG GetRank(void *pDatagrid, LONG nLayerMember) override;
  CRankCache *GetRankCache() override { return m_pRankCache; }
  // The member's cached values go, and its rank cache with them.
  void ReRank() override;
  DWORD GetKeyId() override;
  int32_t GetHidden() override;
  void SetHidden(int32_t nCode, BOOL bForce, BOOL bMarkAxis) override;
  void SetSuppressionState(int32_t nValue) override { m_nSuppressionState = nValue; }
  int GetRankExpression() override;
  BOOL IsAutoReRank() override;
  BOOL IsSuppressible() override;
  BOOL IsRanked() override;
  // Governing when the innermost member is and the document ranks its axis
  // by this member's key.
  BOOL IsRankGoverning() override;
  BOOL IsCalculatedInCube() override;
  BOOL IsCalculated(BOOL bExplorerOnly) override;
  void CopyKey(CZRRawBuffer &out) override { CopyKey(out, 0); }
  // The key of the combination with members replaced by their summaries:
  // the first member, or for a measure the second (with bAllOuter every
  // outer member, by its group's summary root).
  void CopyKey(CZRRawBuffer &out, BOOL bAllOuter);
  bool IsUnderSummary() override;
  bool IsWithinSummaryRun() override;
  BOOL IsSingleCategory() override;
  int GetMemberKind() override { return MEMBER_KIND_LIST; }
  LONG GetFormatId() override;
  BOOL HasSummaryAncestor(BOOL bSkipFirst) override;
  // Frees the key and hands the member back to its nest's pool.
  virtual void Release();

  CTreeMember *First() const { return m_ppMembers ? m_ppMembers[0] : nullptr; }

  // The combination (a tuple of the nest's tuple pool); while the member is
  // free in its pool, the next free member.
  union {
    CTreeMember **m_ppMembers = nullptr;
    CListMember *m_pNextFree;
  };
  CZRByteStream *m_pKey = nullptr;
  int32_t m_nHidden = 0;
  int32_t m_nSuppressionState = 2;
  CRankCache *m_pRankCache = nullptr;  // owned

private:
  CZRByteStream *BuildRankKey();
  // `bOwned` clear: a member's own stream (or null), not to be deleted.
  CZRByteStream *BuildKey(BOOL bExplorer, BOOL &bOwned);
  void DeleteRankCache();
  friend class CListMemberPool;
  CListMember *&NextFree() { return m_pNextFree; }
  void ReleaseKeyStream();
};

struct CListMemberBlock {
  static constexpr int kMembers = 256;
  CListMember members[kMembers];
};

class CListMemberPool {
public:
  CListMemberPool() = default;
  ~CListMemberPool();
  CListMemberPool(const CListMemberPool &) = delete;
  CListMemberPool &operator=(const CListMemberPool &) = delete;

  // Raises CMemoryException when no block can be had.
  CListMember *Alloc();
  void Free(CListMember *pMember);
  int GetBlockCount() const { return int(m_blocks.size()); }

private:
  std::vector<std::unique_ptr<CListMemberBlock>> m_blocks;
  CListMember *m_pFirstFree = nullptr;
};
