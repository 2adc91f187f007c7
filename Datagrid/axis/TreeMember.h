// One node of a nesting group's tree: the heading of one category. A member
// owns its category (a focused group's single root borrows the focused
// member's) and, except for a root or a rank expression, its merged key.
#pragma once

#include <unordered_set>

#include "AxisMember.h"
#include "Collections.h"
#include "PrivateHeap.h"

class CZRBlank;
class CCategoryCollectionProxy;
class CCategoryInterface;

class CTreeMember : public CAxisMember, public CPoolMember {
public:
  // Takes the category; its blank rows follow it to this member.
  CTreeMember(CZRCategory *pCategory, int32_t bSummary);
  ~CTreeMember() override;
  CTreeMember(const CTreeMember &) = delete;
  CTreeMember &operator=(const CTreeMember &) = delete;

  // ---- axis member slots ------------------------------------------------------
  CAxisMember *GetNext() override { return NextLeaf(); }
  int GetStartLevels(int n) override;
  int GetEndLevels(int n) override;
  CNestingLevel *GetNestingLevel(int nGlobalLevel) override;
  CNestingGroup *GetNestingGroup() override { return m_pGroup; }
  CAxisNest *GetAxisNest() override;
  CAxisMember *GetAncestorAtLevel(int nLevel) override;
  const char *GetLabel(int nKind) override;
  void GetLevelLabel(CString &out, int nLevel, int nKind) override;
  void GetQualifiedLabel(CString &out, int nKind) override;
  int GetDepth() override;
  int GetNestCount() override { return 1; }
  CZRByteStream *GetKey() override;
  BOOL IsShown() override { return GetHidden() == 0; }
  CZRCategory *GetCategory() override { return m_pCategory; }
  CRankInfo *GetRankInfo() override;
  void InvalidateGroup() override;
  int GetLevelFromBottom(int nLevel) override;
  LONG GetRank(void *pFirst, LONG nSecond) override;
  CRankCache *GetRankCache() override;
  // The rank cache goes, with the values cached for the member on the rank
  // settings' axis.
  void ReRank() override;
  DWORD GetKeyId() override;
  int32_t GetHidden() override;
  void SetHidden(int32_t nCode, BOOL bForce, BOOL bMarkAxis) override;
  int ClearHidden(int32_t nBits, BOOL bMarkAxis) override;
  int32_t GetSuppressionState() override;
  void SetSuppressionState(int32_t nValue) override;
  int GetRankExpression() override;
  BOOL IsAutoReRank() override;
  BOOL IsSuppressible() override;
  BOOL IsRanked() override { return GetRankInfo() != nullptr; }
  BOOL IsRankGoverning() override;
  BOOL IsCalculatedInCube() override;
  BOOL IsCalculated(BOOL bExplorerOnly) override;
  void CopyKey(CZRRawBuffer &out) override;
  bool IsUnderSummary() override;
  bool IsWithinSummaryRun() override;
  BOOL IsSingleCategory() override;
  int GetMemberKind() override { return MEMBER_KIND_TREE; }
  LONG GetFormatId() override;
  void SetFormatId(LONG nId) override;
  int GetExtent(int nAxis) override;
  void SetExtent(int nAxis, int nValue) override;
  CAxisMember *FindAncestorByCategoryId(DWORD id) override;
  BOOL HasSummaryAncestor(BOOL bSkipSelf) override;
  // The nested Category element of the member and its subtree.
  void WriteXml(CXMLElement *pParent) override;
  // Reads a nested Category element into this member, just created and
  // linked: a category that cannot be read puts the member on its group's
  // removal list.
  void ReadXml(CXMLElement *pElement) override;

  // ---- the CategoryPool entries of explorer-mode members -------------------------
  // For the run from pFirst: descendants first, then each member whose
  // settings differ from a member made from the cube.
  static void WritePoolEntries(CTreeMember *pFirst, CXMLElement *pPool);
  void WritePoolEntry(CXMLElement *pPool, BOOL bWithSummary);
  BOOL HasDefaultEntry();

  // ---- building from the cube ------------------------------------------------------
  // The members below this one, `nLevels` levels deep: 0, or 1 when a member
  // could not be made.
  int ExpandFromCube(CNestingGroup *pGroup, int nLevels, BOOL bSummaryWanted, BOOL bByDistance);
  // The members below this root from the group's level maps: one build
  // collection entry per level below it. 0, or 1 when a member could not be
  // made.
  int ExpandByLevelMaps(CNestingGroup *pGroup, int nLevels, BOOL bSummaryWanted);
  // One child per category, then a summary child when wanted; the last
  // member made, null for none.
  CTreeMember *AddChildrenFromCube(CCategoryCollectionProxy &categories, BOOL bSummaryWanted, CNestingGroup *pGroup);

  // `members` holds one tree member per group of the nest, innermost first.
  virtual int GetStartLevelsInNest(int n, int nGroupIndex, CTreeMember **members);
  virtual int GetEndLevelsInNest(int n, int nGroupIndex, CTreeMember **members);
  virtual CTreeMember *FindDescendantByCategoryId(DWORD id);
  virtual BOOL IsExplorerGroup();
  virtual void InsertAfter(CTreeMember *pMember);

  // ---- keys ------------------------------------------------------------------
  // Class byte 5, then a rank operator.
  static BOOL IsRankStream(const CZRByteStream *pStream);
  // The category's own key stream (null without category or expression).
  CZRByteStream *GetOwnKey() const;
  // The member stands for a calculation: its own key names something other
  // than one cube category (a report saves it as an expression), and no
  // custom set made it. Wider than a calculated key stream: a minimum, a
  // maximum or a rank (class 5) and a tuple of categories of several
  // dimensions count too.
  BOOL HoldsCalculation() const;
  CZRByteStream *BuildKey();
  void ReleaseKey();
  // The own keys of the member and its ancestors, the root first; 0, or 1
  // when memory ran out.
  int CollectAncestorKeys(CPtrArray &keys) const;

  // ---- linking and disposal -----------------------------------------------------
  void InsertBefore(CTreeMember *pMember);
  void AppendChild(CTreeMember *pMember);
  // AppendChild for a caller that holds the last child (null when there is
  // none), sparing the walk along the siblings; the appended member is then
  // the last.
  void AppendChildAfter(CTreeMember *pMember, CTreeMember *pLastChild);
  CTreeMember *LastChild() const;
  void SetGroupRecursive(CNestingGroup *pGroup);
  void Unlink();
  void RemoveKeepChildren();
  void RemoveMember();
  void RemoveSubtree();
  void Dispose();
  void Retire();
  void RetireSubtree();
  // Frees the member, its subtree and its following siblings without telling
  // anybody: the whole group is going.
  void DestroyChain();
  void EnsureGroupDepth();

  // ---- navigation and counting ---------------------------------------------------
  CTreeMember *FirstLeaf();
  CTreeMember *NextLeaf();
  int CountAncestors() const;
  int GetLevelIndex();
  CNestingLevel *GetOwnNestingLevel();
  // relation: 1 previous sibling, 2 parent, 0 the member itself.
  CTreeMember *GetPredecessor(int &nRelation);
  int CountLeaves();
  int CountLeavesBefore(CTreeMember *pTarget, BOOL &bFound);
  void GetCrossPosition(int &nFirstRow, int &nLevelsBelow);

  // ---- searches ---------------------------------------------------------------
  CTreeMember *FindByCategoryId(DWORD id);
  CTreeMember *FindByKeyId(DWORD serialId);
  CTreeMember *FindSummaryByCategoryId(DWORD id);
  // Cube ids looked for, each found once.
  using IdSet = std::unordered_set<DWORD>;
  // Whether the member's cube id is in the set; a found id leaves the set.
  BOOL IsInIdSet(IdSet &ids) const;
  // From this member on in pre-order over the whole forest, the first
  // member IsInIdSet holds for.
  CTreeMember *TakeFirstInIdSet(IdSet &ids);
  CTreeMember *NextInPreOrder() const;
  BOOL IsBelowOrBeside(const CTreeMember *pOther) const;
  CTreeMember *FindCommonAncestor(CTreeMember *pOther);

  // ---- children from categories (the array's categories are taken) -----------
  int AddChildren(CPtrArray &categories, CPtrArray *pMembers);
  int ReplaceByCategories(CPtrArray &categories, BOOL bKeepSelf, CPtrArray *pMembers);

  // ---- blank rows (kept by the category) ---------------------------------------------
  // A blank after the member's others, with the settings of `pData`
  // (defaults without); null without category or when memory ran out.
  CZRBlank *AddBlank(const CZRBlank *pData);
  // The same with the settings of the category's first blank.
  CZRBlank *AddDefaultBlank();
  // The blank at the 1-based index; the blank group goes with its last one.
  void RemoveBlank(int nIndex);
  // The blanks after the first `nKeep` move, in order, behind the heir's own.
  void HandBlanksTo(CTreeMember *pHeir, int nKeep);

  DWORD GetCubeId() const;
  BOOL IsSummary() const { return m_bSummary != 0; }
  // The members of a sibling run after this one that carry the summary flag
  // come first; null when none does.
  CTreeMember *FindSummaryInRun();

  CNestingGroup *m_pGroup = nullptr;
  CTreeMember *m_pParent = nullptr;
  CTreeMember *m_pNext = nullptr;
  CTreeMember *m_pPrev = nullptr;
  CTreeMember *m_pFirstChild = nullptr;
  CZRByteStream *m_pKey = nullptr;
  CZRCategory *m_pCategory = nullptr;
  int32_t m_bSummary = 0;

protected:
  // The category whose settings the member shows: the focused member's while
  // its group is focused.
  CZRCategory *GetSettingsCategory();
  int AddLevelsBelow(int n);
  int ClimbLevels(int n, bool bStart, bool bNest, int nGroupIndex, CTreeMember **members);
};

// A new member for the category; a failed allocation deletes the category
// and gives null.
CTreeMember *NewTreeMember(CZRCategory *pCategory, int32_t bSummary);
