// One dimension's worth of headings on an axis: a forest of tree members
// whose depth its levels bound. The group owns its members (and through them
// their categories) and its levels; its nest does not own it.
#pragma once

#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "AxisIterators.h"
#include "Collections.h"
#include "EntityCollection.h"
#include "EntityInterface.h"
#include "PrivateHeap.h"
#include "wintypes.h"

class CAxisNest;
class CNestingGroup;
class CNestingLevel;
class CQuery;
class CReportAxis;
class CReportAxes;
class CTreeMember;
class CZRCategory;
class CZRCategoryPool;
class CZRDatagrid;
class CXMLElement;

// The category belongs to the cube's measure dimension.
BOOL IsInMeasureDimension(CCategoryInterface &category);
// The cube id of the root of the category's dimension; 0 for none.
DWORD DimensionRootId(CCategoryInterface &category);
// The cube id of the root of the dimension of the first category that the
// calculated member's key names; 0 for none.
DWORD OperandDimensionId(CZRDatagrid &grid, CTreeMember *pMember);
// How well the group suits a calculated member that found no place beside
// its operands: 0 the group shows their dimension, 1 the measures, 2
// neither.
int CalculationSuitability(CNestingGroup &group, CTreeMember *pMember);

class CNestingGroup : public CPrivateHeapObject {
public:
  // One level, no roots; explorer mode as given.
  explicit CNestingGroup(BOOL bExplorer = 1);
  ~CNestingGroup();
  CNestingGroup(const CNestingGroup &) = delete;
  CNestingGroup &operator=(const CNestingGroup &) = delete;

  // ---- members ----------------------------------------------------------------
  void PrependRoot(CTreeMember *pMember);
  void AppendRoot(CTreeMember *pMember);
  CTreeMember *LastRoot() const;
  CTreeMember *FirstLeaf() const;
  int GetLeafCount();
  int GetLeafPosition(CTreeMember *pMember);
  CTreeMember *FindMemberByCategoryId(DWORD id) const;
  CTreeMember *FindMemberByKeyId(DWORD serialId) const;
  int RemoveAllMembers();
  // Every root but the one holding the member goes with its subtree.
  void RemoveRootsBut(CTreeMember *pMember);
  // Roots made of the categories in order (the array's categories are
  // taken); 1 when a member could not be had.
  int AddRootsFromCategories(CPtrArray &categories);
  // Measures among the roots of a group of the measure dimension.
  int CountMeasureRoots();
  // Every leaf back to "not known": suppression state 2, suppression codes
  // (above 3) cleared.
  void ResetSuppression();

  // ---- levels -----------------------------------------------------------------
  int AddLevel(int nIndex);
  int AddInnerLevel() { return AddLevel(0); }
  // Removing the only level destroys the group: `this` is gone after a
  // result of 1.
  int RemoveLevelAt(int nIndex);
  int RemoveInnerLevel() { return RemoveLevelAt(0); }
  int RemoveLevel(CNestingLevel *pLevel);
  // While the innermost level has no members and others remain, it goes.
  int PruneEmptyInnerLevels(LONG nArgument);
  CNestingLevel *GetLevel(int nIndex) const;
  // The level at a global index of the nest, counted from `pGroup` outward.
  static CNestingLevel *GetLevelInNest(const CNestingGroup *pGroup, int nGlobalLevel);
  // The level the member stands at.
  CNestingLevel *GetLevelOfMember(CTreeMember *pMember) const;
  int GetLevelIndexOf(const CNestingLevel *pLevel) const;
  int GetLevelCount() const { return m_nLevels; }

  // ---- state --------------------------------------------------------------------
  void Invalidate(BOOL bFull);
  BOOL IsFocused() const { return m_pSavedFirstRoot != nullptr; }
  CTreeMember *GetFocusedMember() const { return m_pFocused; }
  BOOL IsExplorer() const { return m_bExplorer; }
  CAxisNest *GetNest() const { return m_pNest; }
  // The axes container of the nest's axis; null while the nest has no axis.
  CReportAxes *GetReportAxes() const;
  // The axes take the group category as context of its dimension.
  void NotifyContext();
  // Number of groups inside this one in its nest.
  int GetGroupIndex() const;

  // ---- nest links ---------------------------------------------------------------------
  // Between the inner and the outer neighbour; the nest of a neighbour is
  // taken when the group has none and bTakeNest is set.
  void LinkIntoNest(CNestingGroup *pInner, CNestingGroup *pOuter, BOOL bTakeNest);

  // ---- focus and drill history --------------------------------------------------------------
  // The group shows only the member, under a root that is `pRoot` or a new
  // member borrowing the member's category. 1 when no root could be had.
  int Focus(CTreeMember *pMember, BOOL bNotify, CTreeMember *pRoot, BOOL bInvalidate);
  void Unfocus(BOOL bNotify, BOOL bKeepRoot, BOOL bInvalidate);
  int Refocus(CTreeMember *pMember, CTreeMember *pRoot);
  int SuspendFocus(CTreeMember *&pRoot);
  // The focused view becomes the group's content; the saved tree goes.
  void KeepFocusedView();
  void PushHistory();
  void PopHistory();
  void ClearHistory();
  int GetHistorySize() const { return int(m_history.size()); }
  BOOL GetGroupCategory(CCategoryInterface &out, int32_t &rollup);

  // ---- merging and calculated members -------------------------------------------------------
  enum : int { MERGE_UNDER = 4, MERGE_BEFORE = 8, MERGE_AFTER = 16, MERGE_OUTSIDE = 32, MERGE_INSIDE = 64 };
  // Kinds 4, 8 and 16 move the other group's members into this one and
  // destroy the other group; 32 and 64 link it into the nest beside this one,
  // where it stays a group of its own (the nest's owner keeps it). 18 for a
  // kind that needs a member without one.
  int MergeGroup(CNestingGroup *pOther, CTreeMember *pMember, int nKind, LONG nArgument);
  // Links a calculated member beside the members holding its operands; false
  // (the member not linked) when an operand is in none.
  BOOL PlaceCalculatedMember(CTreeMember *pMember, BOOL &bSameParent);
  // A new calculation gets a format of its own in the alternate font, of a
  // kind its calculation flags (the given kind word, else its key's class
  // byte) ask for: percentage, three decimals, or the measure's with as many
  // decimals as the selected members show (else its own numbers want), at
  // least the minimum.
  void AssignDefaultFormat(CZRCategory *pCategory, const WORD *pKind, int nMinDecimals);

  // 18 when the group is in explorer mode already; else the group turns
  // explorer and is rebuilt from the cube (the result of the rebuild).
  int SwitchToExplorer();

  // ---- building from the cube ----------------------------------------------------------------
  // Members go, the group category becomes the category (unless a keep flag
  // is set), then Populate. 0 done, 1 a member could not be made.
  int Rebuild(CCategoryInterface &category, int32_t bRollup, BOOL bNotify, int nExpandMode, BOOL bKeepA, BOOL bKeepB);
  int Populate(CCategoryInterface &category, int32_t bRollup, BOOL bNotify, int nExpandMode, BOOL bKeepA,
               BOOL bKeepB);
  // One root per category, in order, each expanded through the levels.
  int AddRootsFromCollection(CCategoryCollectionProxy &categories, BOOL bExpand, BOOL bSummaryWanted, BOOL bMapLevels,
                             BOOL bByDistance);
  // Before roots are expanded by the level maps: the first pair pairs each
  // category of the first inner level's cube level with its ancestor at the
  // cube level of K, for every category of the chain. The innermost level
  // goes when the maps cannot say what stands below K.
  void MapLevels(CCategoryInterface &category, CCategoryCollectionProxy &chain);
  void ClearLevelMaps();
  // Adds every deeper category of the pair whose partner is the category;
  // whether any was added.
  BOOL MapCategory(CCategoryCollectionProxy &out, CCategoryInterface &category, BOOL bFirstPair);
  // Extent of the level at an index from the outermost, from the saved
  // extents (-1 for a level without one).
  int32_t SavedExtentAt(int nFromOutermost) const;
  void SetDistanceFor(CTreeMember *pMember, CCategoryInterface &category);
  void SetLevelFromCategory(CTreeMember *pMember, CCategoryInterface &category);
  // True when the levels' distances do not step one by one, or a level
  // outside the innermost already has its cube level.
  BOOL LevelsSkipHierarchy() const;
  // One root per category in order, each after the previous; the first is
  // appended or prepended. 1 when a member could not be made.
  int AddRootsInOrder(CCategoryCollectionProxy &categories, BOOL bAppend);
  // An advanced subset's or a parentage query's answer as this group's
  // members: 0, 1 when a member could not be made, 5 for another kind of
  // query. `pParents` holds each category's parent, position by position
  // (null without); the axis makes the temporary group a qualify query
  // needs.
  int BuildFromQuery(CCategoryCollectionProxy &categories, CCategoryCollectionProxy *pParents, CReportAxis *pAxis,
                     CQuery *pQuery);
  // The category as the only root, the categories below it hung under their
  // parents level by level, then every member whose cube level is not one
  // of the levels removed keeping its children. 0, or 1 when a member could
  // not be made.
  int BuildParentage(CCategoryInterface &category, CCategoryCollectionProxy &categories,
                     CCategoryCollectionProxy &parents, CLevelCollectionProxy &levels);
  // Whether new members get summary members: the axis's choice (1).
  BOOL WantsSummaries() const { return 1; }

  // ---- the NestGroup element ------------------------------------------------------------------
  void WriteXml(CXMLElement *pParent);
  // Raises a "ZRX Load Error : " text for malformed numbers; entries that
  // cannot be read only drop their member.
  void ReadXml(CXMLElement *pElement);
  // The axis number of the group's nest, -1 off an axis.
  int GetAxisNumber() const;
  // Once the groups of a nest (the innermost given) are read: a calculated
  // pool entry of their axis that none of them found a place for keeps one
  // member, at the end of the group of its operands' dimension (else of
  // the measures', else the outermost), where the other groups' members for
  // it go with the removals.
  static void KeepUnplacedCalculations(CNestingGroup *pInnermost);
  // Nothing of the category differs from what a member made from the cube
  // would have.
  static BOOL HasDefaultSettings(const CZRCategory &category);

  // New categories are made on the datagrid's heap; its pool keeps the
  // changed categories of disposed explorer-mode members.
  void Bind(CZRDatagrid *pDatagrid);
  // The category of a new member for the cube category under the parent:
  // the pooled one of an earlier member, else a new one; null when memory
  // runs out.
  CZRCategory *GetCategoryFor(CCategoryInterface &cubeCategory, CTreeMember *pParent);
  // The category of a disposed member is destroyed or kept for a member of
  // the same cube category made later.
  void ReleaseCategory(CZRCategory *pCategory, CTreeMember *pMember);

  CCategoryProxy m_groupCategory;
  int32_t m_bRollup = 1;
  int32_t m_nLeafCount = -1;
  int32_t m_nLevels = 1;
  CTreeMember *m_pFirstRoot = nullptr;
  CAxisNest *m_pNest = nullptr;
  // One category per level below the roots, the outermost first: the cube
  // level each of those levels shows when the group is built by level maps.
  CCategoryCollectionProxy m_buildCollection;
  // Two level-mapping pairs: position by position a deeper category and the
  // higher category it belongs to.
  CCategoryCollectionProxy m_mapDeep1, m_mapHigh1, m_mapDeep2, m_mapHigh2;
  CNestingGroup *m_pNextGroup = nullptr;  // the next outer group
  CNestingGroup *m_pPrevGroup = nullptr;  // the next inner group
  CTypedPtrArray<CPtrArray, CNestingLevel *> m_levels;  // owned, 0 innermost
  int32_t m_bExplorer;
  CTreeMember *m_pSavedFirstRoot = nullptr;
  CTreeMember *m_pFocused = nullptr;
  int32_t m_nSavedLevels = 0;
  CCategoryProxy m_savedGroupCategory;
  int32_t m_nHistoryDepth = 0;
  // Drill history: (group category, rollup) entries, the latest last.
  std::vector<std::unique_ptr<CCategoryProxy>> m_history;
  std::vector<int32_t> m_historyRollup;
  // Level extents a build by level maps gives its levels, the outermost
  // first.
  std::vector<int32_t> m_savedExtents;
  // Members to remove once a load or build is over (the nest flushes them).
  std::vector<CTreeMember *> m_removals;
  // While a load runs: the calculated pool entries naming this group's axis
  // that found a place here, and those that did not, with their members.
  std::set<const CXMLElement *> m_placedEntries;
  std::vector<std::pair<const CXMLElement *, CTreeMember *>> m_unplacedEntries;
  CZRDatagrid *m_pDatagrid = nullptr;
  CZRCategoryPool *m_pPool = nullptr;  // the datagrid's
  // Steps climbed to a parent by the rebuild now running.
  int32_t m_nClimbs = 0;

private:
  CTreeMember *NewRootFrom(CXMLElement *pElement);
  void ReadPoolEntries(CXMLElement *pSpec, BOOL bCalculated);
  // Whether an outer group of the nest placed the calculated pool entry.
  BOOL IsPlacedFurtherOut(const CXMLElement *pEntry) const;
  void ReadLevels(CXMLElement *pElement);
  // A member for the cube category, appended as a root or as the parent's
  // last child; null when no category or member could be had.
  CTreeMember *AddMemberFor(CCategoryInterface &category, CTreeMember *pParent, int32_t bSummary);
};

// Marks for removal every member whose category stands at none of the
// levels: the members a parentage build keeps only for their children.
class CSubTreeHandler : public CIteratorHandler {
public:
  CSubTreeHandler(CNestingGroup *pGroup, CLevelCollectionProxy &levels) : m_pGroup(pGroup) { m_levels.SetCollection(levels.GetCollection()); }
  int OnNext(CReportMemberInterface &handle) override;

private:
  CNestingGroup *m_pGroup;
  CLevelCollectionProxy m_levels;
};
