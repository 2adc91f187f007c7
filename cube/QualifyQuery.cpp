/*
 * Runs a saved subset of a dimension's categories by composing a tree of filters and handing it to
 * one server query, and saves and loads that subset as XML. Execute takes the deepest resolvable
 * level as base filter and joins the shallower levels to it, applying find, include and exclude
 * refinements before or after that join. A CFilterBuild on the stack holds the filters until the
 * query has run. The include list and m_includePositions are parallel by index, so both must
 * change together. ReadXml clears m_bPrepared, which makes the next Execute call Prepare to drop
 * what the server no longer has.
 */
#include "QualifyQuery.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>

#include "CategoryFilter.h"
#include "DGNamePool.h"
#include "ElementNumbers.h"
#include "EntityStore.h"
#include "MainDoc.h"
#include "MessageText.h"
#include "QueryMap.h"
#include "ServerQuery.h"
#include "ValueFilter.h"
#include "XMLDocument.h"
#include "ZRDatagrid.h"

namespace {

constexpr int kSubsetNameMessage = 23990;

}  // namespace

// The filters one execution makes. A compound owns its operands, a refining
// filter does not own its base: what no compound took is deleted here, after
// the value filter (its controller's) was taken off.
class CQualifyQuery::CFilterBuild {
public:
  explicit CFilterBuild(CFilterFactory *pFactory) : m_pFactory(pFactory) {}
  // The value filter is detached first, while its holder still exists. Then only the roots are
  // deleted: for a compound C over A and B, m_made has all three but m_owned has A and B, so C
  // alone is deleted here and takes its operands with it.
  ~CFilterBuild() {
    if (m_pValueHolder) m_pValueHolder->SetValueFilter(nullptr);
    for (CCategoryFilter *p : m_made)
      if (!m_owned.count(p)) delete p;
  }
  // A copy would hold the same pointers and delete the filters a second time.
  CFilterBuild(const CFilterBuild &) = delete;
  CFilterBuild &operator=(const CFilterBuild &) = delete;

  // Registers a new filter for clean-up and hands it back unchanged. Null passes through
  // unregistered, so callers can test the result of a factory call directly.
  template <class T> T *Keep(T *p) {
    if (p) m_made.push_back(p);
    return p;
  }
  CFilterElement *Descendants(CZRDSEntity *pStart, CZRDSEntity *pLevel) {
    return Keep(m_pFactory->CreateHierarchyFilter(pStart, HMODE_DESCENDANTS, pLevel));
  }
  // Ownership moves to the compound only when it was created; on failure the operands stay unowned
  // and the destructor still deletes them. An operand must not go into two compounds, since both
  // would own it.
  CFilterElement *Compound(CFilterElement *pLeft, CFilterElement *pRight, LONG op) {
    CCompoundFilter *p = Keep(m_pFactory->CreateCompoundFilter(pLeft, pRight, op));
    // Only category filters are recorded as taken. The cast yields null for another kind of
    // element, such as an entity, which this build did not make and must not track.
    if (p)
      for (CFilterElement *operand : {pLeft, pRight})
        if (auto *pFilter = dynamic_cast<CCategoryFilter *>(operand)) m_owned.insert(pFilter);
    return p;
  }
  CFilterElement *Refine(CFilterElement *pBase, CZRDSEntity *pLevel) {
    return Keep(m_pFactory->CreateRefineFilter(pBase, 1, pLevel));
  }
  CFilterElement *Attribute(CFilterElement *pBase, CZRDSEntity *pAttribute, LONG mode) {
    return Keep(m_pFactory->CreateAttributeFilter(pBase, pAttribute, mode));
  }
  CFilterElement *Name(CFilterElement *pBase, const CNameMatch &match) {
    return Keep(m_pFactory->CreateNameFilter(pBase, match));
  }
  // Only the latest holder is remembered for detaching, so one build should attach a value filter
  // once.
  void AttachValueFilter(CFilterElement *pElement, CValueFilter *pFilter) {
    pElement->SetValueFilter(pFilter);
    m_pValueHolder = pElement;
  }

private:
  CFilterFactory *m_pFactory;
  // Holds each filter made, whether or not a compound took it later.
  std::vector<CCategoryFilter *> m_made;
  std::set<CCategoryFilter *> m_owned;
  CFilterElement *m_pValueHolder = nullptr;
};

CQualifyQuery::CQualifyQuery(CMainDoc *pDocument) : CCategoryQuery(pDocument) { Reset(); }

// Sets the state of a query that has not run: a result count of -1, as opposed to the 0 Execute
// stores when it cannot run. With empty lists there is nothing to prune, so the query counts as
// prepared.
void CQualifyQuery::Reset() {
  m_nResultCount = -1;
  m_nState = 1;
  m_bNoDrillPath = 1;
  m_bNoQualifyDrillPath = 1;
  NewLists();
  m_findKeys.clear();
  m_pendingFinds.clear();
  m_nValueFilterId = -1;
  m_bPrepared = 1;
}

// Positions are cleared along with the lists because entry i of a position vector belongs to
// category i of its list.
void CQualifyQuery::NewLists() {
  m_pLevels = std::make_unique<CLevelCollectionProxy>();
  m_pInclude = std::make_unique<CCategoryCollectionProxy>();
  m_pExclude = std::make_unique<CCategoryCollectionProxy>();
  m_pDrillPaths = std::make_unique<CCategoryCollectionProxy>();
  m_includePositions.clear();
  m_excludePositions.clear();
}

// The number shown is one above the key, so key 0 gives a name ending in 1. m_key must therefore
// be set before the call.
void CQualifyQuery::GetDefaultName(CString &out) {
  CString number;
  number.Format("%d", int(m_key) + 1);
  out = CResourceString(kSubsetNameMessage);
  out += number;
}

// Finds the dimension by comparing its text 2 with the stored label. When none matches, or there
// is no grid, out is left as it was, so callers have to check HasEntity.
void CQualifyQuery::GetDimensionRoot(CCategoryInterface &out) {
  CDimensionList *pDimensions = Grid() ? Grid()->GetDimensionList() : nullptr;
  for (int i = 0; pDimensions && i < pDimensions->GetCount(); ++i) {
    CDimensionProxy dimension;
    if (!pDimensions->GetAtInterface(i, dimension)) continue;
    const char *pszLabel = dimension.GetText(2);
    if (pszLabel && m_strDimensionLabel == pszLabel) {
      dimension.GetRootCategory(out);
      return;
    }
  }
}

// Starts from the root and replaces it only if a non-rollup child carries the same label as the
// chosen path. A missing path, an empty label or a label without a match therefore leaves the root
// as the result.
void CQualifyQuery::GetDrillPathCategory(CCategoryInterface &out, BOOL bQualify) {
  GetDimensionRoot(out);
  CCategoryProxy &path = bQualify ? m_qualifyDrillPath : m_drillPath;
  const char *pszLabel = path.HasEntity() ? path.GetText(2) : nullptr;
  if (!pszLabel || !*pszLabel) return;
  CCategoryCollectionProxy paths;
  out.GetNonRollupChildren(paths);
  for (int i = 0; i < paths.GetCount(); ++i) {
    CCategoryProxy candidate;
    const char *pszText = paths.GetAtInterface(i, candidate) ? candidate.GetText(2) : nullptr;
    if (pszText && std::strcmp(pszText, pszLabel) == 0) {
      out.Assign(candidate);
      return;
    }
  }
}

// The order defines what a position means: with root 10 and children 11 and 12 the ids are 10, 11,
// 12, so position 0 is the root and position 2 is category 12. Nothing is added when the dimension
// has no root.
void CQualifyQuery::DrillPaths(std::vector<DWORD> &ids) {
  CCategoryProxy root;
  GetDimensionRoot(root);
  if (!root.HasEntity()) return;
  ids.push_back(root.GetId());
  CCategoryCollectionProxy paths;
  root.GetNonRollupChildren(paths);
  CCategoryCollection *pPaths = paths.GetCollection();
  for (int i = 0; pPaths && i < pPaths->GetCount(); ++i) ids.push_back(pPaths->GetIdAt(i));
}

void CQualifyQuery::AddLevels(CLevelCollectionProxy &out, BOOL bOnlyResolvable) {
  for (int i = 0; i < GetLevelCount(); ++i) {
    CLevelProxy level;
    if (!m_pLevels->GetAtInterface(i, level)) continue;
    if (!bOnlyResolvable || level.Resolve() == 0) out.Add(level, TRUE);
  }
}

// The query keeps only the id and looks the filter up on each call. The result is null for id -1,
// without a query map, or when the controller does not find it; the caller does not own it.
CValueFilter *CQualifyQuery::GetValueFilter() {
  CQueryMap *pMap = m_pDocument ? m_pDocument->GetQueryMap() : nullptr;
  return pMap && m_nValueFilterId != -1 ? pMap->GetController()->Find(m_nValueFilterId) : nullptr;
}

void CQualifyQuery::RemoveCategory(CCategoryInterface &category, BOOL bExclude) {
  CCategoryCollectionProxy &list = bExclude ? *m_pExclude : *m_pInclude;
  std::vector<int> &positions = bExclude ? m_excludePositions : m_includePositions;
  CCategoryCollection *pList = list.GetCollection();
  // Only the first match goes; the walk ends there because removal shifts the later indexes.
  for (int i = 0; pList && i < pList->GetCount(); ++i)
    if (pList->GetIdAt(i) == category.GetId()) {
      // The position is erased with its category, or every later category would be grouped under
      // its neighbour's drill path. The size test covers a position vector shorter than the list.
      if (size_t(i) < positions.size()) positions.erase(positions.begin() + i);
      pList->RemoveAt(i);
      return;
    }
}

// Requires a dimension matching the label, a valid drill path if one is set, and at least one
// valid level. This tests IsValid while DeepestLevel tests Resolve, so a true result does not rule
// out -1 from DeepestLevel.
BOOL CQualifyQuery::CanExecute() {
  if (GetLevelCount() == 0) return 0;
  CDimensionList *pDimensions = Grid() ? Grid()->GetDimensionList() : nullptr;
  CDimensionProxy dimension;
  if (pDimensions) pDimensions->FindByText(m_strDimensionLabel, dimension, 2);
  if (!dimension.HasEntity()) return 0;
  if (!m_bNoDrillPath && !m_drillPath.IsValid()) return 0;
  for (int i = 0; i < GetLevelCount(); ++i) {
    CLevelProxy level;
    if (m_pLevels->GetAtInterface(i, level) && level.IsValid()) return 1;
  }
  return 0;
}

// Depth is taken from list order, so levels must be stored from shallow to deep. With three levels
// of which the last does not resolve, the result is 1.
int CQualifyQuery::DeepestLevel() {
  for (int i = GetLevelCount() - 1; i >= 0; --i) {
    CLevelProxy level;
    if (m_pLevels->GetAtInterface(i, level) && level.Resolve() == 0) return i;
  }
  return -1;
}

void CQualifyQuery::Prepare() {
  CQueryMap *pMap = m_pDocument ? m_pDocument->GetQueryMap() : nullptr;
  // Pending queries are reduced to their keys before the pruning below, so they are checked in the
  // same pass and the unowned pointers are no longer held.
  for (CQuery *pQuery : m_pendingFinds) m_findKeys.push_back(pQuery->m_key);
  m_pendingFinds.clear();
  // A find key whose searched dimension the cube lost goes.
  CDimensionList *pDimensions = Grid() ? Grid()->GetDimensionList() : nullptr;
  std::vector<BYTE> kept;
  for (BYTE key : m_findKeys) {
    auto *pFind = dynamic_cast<CFindQuery *>(pMap ? pMap->GetQuery(key) : nullptr);
    CDimensionProxy dimension;
    if (pFind && pDimensions) pDimensions->FindByText(pFind->m_strSearch, dimension, 0);
    LONG resolved = dimension.Resolve();
    // Only these two results drop a key; any other outcome of resolving keeps it.
    if (resolved != RESOLVE_NOT_FOUND && resolved != RESOLVE_SERVER_ERROR) kept.push_back(key);
  }
  m_findKeys = kept;
  // The categories of a list that the server lost go, once the list has
  // been walked.
  auto dropLost = [](CCategoryCollectionProxy &list, auto remove) {
    // Lost categories are collected first because removing one during the walk would shift the
    // indexes and skip its successor. Include and exclude entries leave through RemoveCategory,
    // which also keeps their positions in step.
    std::vector<std::unique_ptr<CCategoryProxy>> gone;
    for (int i = 0; i < list.GetCount(); ++i) {
      auto pCategory = std::make_unique<CCategoryProxy>();
      list.GetAtInterface(i, *pCategory);
      if (pCategory->Resolve() == RESOLVE_SERVER_ERROR) gone.push_back(std::move(pCategory));
    }
    for (auto &pCategory : gone) remove(*pCategory);
  };
  dropLost(*m_pDrillPaths, [&](CCategoryProxy &category) { m_pDrillPaths->Remove(category); });
  for (BOOL bExclude : {0, 1})
    dropLost(bExclude ? *m_pExclude : *m_pInclude,
             [&](CCategoryProxy &category) { RemoveCategory(category, bExclude); });
  m_bPrepared = 1;
}

// A value filter does not count as a refinement; Execute attaches it separately.
BOOL CQualifyQuery::HasRefinements() const {
  return !m_findKeys.empty() || m_pInclude->GetCount() > 0 || m_pExclude->GetCount() > 0;
}

// Each find query becomes a name filter over the same base, and these are chained with op 1. Keys
// that no longer lead to a find query are skipped, and if none yields a filter the base comes back
// unchanged.
CFilterElement *CQualifyQuery::BuildFindFilters(CFilterBuild &build, CFilterElement *pBase) {
  CQueryMap *pMap = m_pDocument ? m_pDocument->GetQueryMap() : nullptr;
  CFilterElement *pChain = nullptr;
  for (BYTE key : m_findKeys) {
    auto *pFind = dynamic_cast<CFindQuery *>(pMap ? pMap->GetQuery(key) : nullptr);
    if (!pFind) continue;
    CFilterElement *pName = build.Name(pBase, pFind->Match(pFind->m_nLongNames ? 1 : 2));
    if (!pName) continue;
    pChain = pChain ? build.Compound(pChain, pName, 1) : pName;
  }
  return pChain ? pChain : pBase;
}

// Categories sharing a position are joined with op 0 into a group, and the groups are then joined
// with op 1. For positions 0, 2, 0 the first and third categories form one group, position 1 gives
// none, and the second category forms the other. Returns null when no category yields a filter.
CFilterElement *CQualifyQuery::BuildIncludeFilters(CFilterBuild &build, CFilterElement *pBase) {
  CEntityStore *pStore = Grid() ? Grid()->GetEntityStore() : nullptr;
  if (!pStore) return nullptr;
  int top = m_includePositions.empty() ? -1 : *std::max_element(m_includePositions.begin(), m_includePositions.end());
  CFilterElement *pChain = nullptr;
  int groups = 0;
  for (int position = 0; position <= top; ++position) {
    CFilterElement *pGroup = nullptr;
    for (int i = 0; i < m_pInclude->GetCount(); ++i) {
      CCategoryProxy category;
      // A category without a position of its own belongs to no group and is left out, as is one
      // that does not resolve.
      if (size_t(i) >= m_includePositions.size() || m_includePositions[i] != position ||
          !m_pInclude->GetAtInterface(i, category) || category.Resolve() != 0)
        continue;
      CFilterElement *pAttribute = build.Attribute(pBase, pStore->GetAttribute(category.GetId(), TRUE), 0);
      if (!pAttribute) continue;
      pGroup = pGroup ? build.Compound(pGroup, pAttribute, 0) : pAttribute;
    }
    if (!pGroup) continue;
    // The second group joins the first; later ones take the chain second.
    if (groups == 0)
      pChain = pGroup;
    else if (groups == 1)
      pChain = build.Compound(pChain, pGroup, 1);
    else
      pChain = build.Compound(pGroup, pChain, 1);
    ++groups;
  }
  return pChain;
}

// Differs from the include side in using attribute mode 1 and a single chain with op 1; the
// exclude positions play no part in it. Null means that nothing was excluded.
CFilterElement *CQualifyQuery::BuildExcludeFilters(CFilterBuild &build, CFilterElement *pBase) {
  CEntityStore *pStore = Grid() ? Grid()->GetEntityStore() : nullptr;
  CFilterElement *pChain = nullptr;
  for (int i = 0; pStore && i < m_pExclude->GetCount(); ++i) {
    CCategoryProxy category;
    if (!m_pExclude->GetAtInterface(i, category) || category.Resolve() != 0) continue;
    CFilterElement *pAttribute = build.Attribute(pBase, pStore->GetAttribute(category.GetId(), TRUE), 1);
    if (!pAttribute) continue;
    pChain = pChain ? build.Compound(pChain, pAttribute, 1) : pAttribute;
  }
  return pChain;
}

// Works in a fixed order, each step taking the previous result as its base: finds, then includes,
// then excludes. A step that yields no filter leaves the base as it was, but a compound that
// cannot be created returns null, which Execute treats as failure.
CFilterElement *CQualifyQuery::ApplyRefinements(CFilterBuild &build, CFilterElement *pBase) {
  if (!HasRefinements()) return pBase;
  if (!m_findKeys.empty()) pBase = BuildFindFilters(build, pBase);
  CFilterElement *pInclude = nullptr;
  if (m_pInclude->GetCount() > 0) {
    pInclude = BuildIncludeFilters(build, pBase);
    if (pInclude) pBase = pInclude;
  }
  if (m_pExclude->GetCount() > 0)
    if (CFilterElement *pExclude = BuildExcludeFilters(build, pBase))
      return pInclude ? build.Compound(pInclude, pExclude, 1) : pExclude;
  return pBase;
}

// Adds to the result, for each resolvable level, filters that start at the included categories
// themselves rather than at the filter built so far. They are joined with op 0.
CFilterElement *CQualifyQuery::ApplyIncludeLevels(CFilterBuild &build, CFilterElement *pFilter) {
  for (int i = 0; i < GetLevelCount(); ++i) {
    CLevelProxy level;
    if (!m_pLevels->GetAtInterface(i, level) || level.Resolve() != 0) continue;
    for (int k = 0; k < m_pInclude->GetCount(); ++k) {
      CCategoryProxy category;
      if (!m_pInclude->GetAtInterface(k, category)) continue;
      CLevelProxy own;
      category.GetLevel(own);
      // A category already on this level ends the walk for the level; those listed before it have
      // been joined by then.
      if (own.GetId() == level.GetId()) break;
      CFilterElement *pRefine = build.Refine(category.GetEntity(), level.GetEntity());
      if (pRefine) pFilter = build.Compound(pRefine, pFilter, 0);
    }
  }
  return pFilter;
}

void CQualifyQuery::Execute() {
  CFilterFactory *pFactory = Grid() ? Grid()->GetFilterFactory() : nullptr;
  if (!CanExecute() || !pFactory) {
    m_nResultCount = 0;
    return;
  }
  if (!m_bPrepared) Prepare();
  // Cached level results belong to the previous run, so GetLevelResults has to fetch them again.
  m_pLevelResults.reset();
  CCategoryProxy start;
  GetDrillPathCategory(start, 0);
  int deepest = DeepestLevel();
  if (deepest < 0) {
    m_nResultCount = 0;
    return;
  }
  // Must outlive the server query below, which works on filters that this object deletes when
  // Execute returns.
  CFilterBuild build(pFactory);
  CLevelProxy level;
  m_pLevels->GetAtInterface(deepest, level);
  CFilterElement *pFilter = build.Descendants(start.GetEntity(), level.GetEntity());
  std::set<int> paths(m_includePositions.begin(), m_includePositions.end());
  // Counts distinct drill paths, not categories: positions 1, 1, 1 are one path, while 0, 1 are
  // two.
  BOOL bMultiPath = paths.size() >= 2;
  BOOL bRefinements = HasRefinements();
  BOOL bSameQualify = m_qualifyDrillPath.GetId() == m_drillPath.GetId();
  // Several paths, or a qualify path differing from the drill path, call for refining the deepest
  // level before others are joined. The condition after the loop is the exact complement when
  // there are refinements, so they are applied once, never twice.
  BOOL bRefineFirst = bRefinements && (bMultiPath || !bSameQualify);
  BOOL bAppend = 0;
  if (pFilter && bRefineFirst) pFilter = ApplyRefinements(build, pFilter);
  CValueFilter *pValueFilter = GetValueFilter();
  // Attached before the loop, so it sits on the deepest level's filter and not on the compounds
  // that join the shallower levels.
  if (pFilter && pValueFilter && !pValueFilter->IsInvalid()) build.AttachValueFilter(pFilter, pValueFilter);
  // Walks upwards, putting each shallower level to the left of what exists. Levels 0, 1, 2 start
  // with 2, then give (1, 2) and finally (0, (1, 2)). A null filter ends the loop and leaves the
  // status at failed.
  for (int i = deepest - 1; pFilter && i >= 0; --i) {
    CLevelProxy other;
    if (!m_pLevels->GetAtInterface(i, other) || other.Resolve() != 0) continue;
    if (bRefineFirst) {
      // The shallower level is derived from the filter built so far, so it follows the refinements
      // already applied; the other branch starts afresh from the drill path.
      CFilterElement *pRefine = build.Refine(pFilter, other.GetEntity());
      pFilter = pRefine ? build.Compound(pRefine, pFilter, 0) : pFilter;
      bAppend = 1;
    } else {
      CFilterElement *pLevel = build.Descendants(start.GetEntity(), other.GetEntity());
      pFilter = pLevel ? build.Compound(pLevel, pFilter, 0) : pFilter;
    }
  }
  if (pFilter && bRefinements && !bMultiPath && bSameQualify) {
    pFilter = ApplyRefinements(build, pFilter);
    pFilter = ApplyIncludeLevels(build, pFilter);
    bAppend = 1;
  }
  LONG status = kQueryFailed;
  if (pFilter) {
    CServerQuery query(pValueFilter ? QUERY_CODE_FILTER : QUERY_CODE_SUBSET, Grid()->GetLoader(), pFilter);
    status = query.Run(m_result, bAppend);
  }
  TakeRunResult(status);
}

// Fetches the subtree from the drill path down to the deepest level, without refinements or value
// filter, and caches it until the next Execute. A query with one level gets null. A failed run is
// not cached, so the next call tries again.
CQueryLevelResults *CQualifyQuery::GetLevelResults() {
  if (m_pLevelResults) return m_pLevelResults.get();
  CFilterFactory *pFactory = Grid() ? Grid()->GetFilterFactory() : nullptr;
  int deepest = DeepestLevel();
  if (!pFactory || deepest < 0 || GetLevelCount() == 1) return nullptr;
  CCategoryProxy start;
  GetDrillPathCategory(start, 0);
  CLevelProxy level;
  m_pLevels->GetAtInterface(deepest, level);
  CFilterBuild build(pFactory);
  CFilterElement *pFilter = build.Keep(pFactory->CreateHierarchyFilter(start.GetEntity(), HMODE_SUBTREE, level.GetEntity()));
  if (!pFilter) return nullptr;
  auto pResults = std::make_unique<CQueryLevelResults>();
  CServerQuery query(QUERY_CODE_SECOND_IDS, Grid()->GetLoader(), pFilter);
  if (query.RunInto(pResults->categories, pResults->parents, TRUE) != 0) return nullptr;
  // Both lists lose their first entry; an empty one is left alone.
  for (CCategoryCollectionProxy *p : {&pResults->categories, &pResults->parents})
    if (p->GetCount() > 0) p->GetCollection()->RemoveAt(0);
  m_pLevelResults = std::move(pResults);
  return m_pLevelResults.get();
}

// ---- the AdvancedSubset element ----------------------------------------------------------------

void CQualifyQuery::WriteXml(CXMLElement *pParent) {
  CXMLElement *pElement = pParent ? pParent->AddChild("AdvancedSubset") : nullptr;
  if (!pElement) return;
  CDGNamePool *pPool = NamePool();
  WriteKey(pElement);
  pElement->SetAttribute("Alias", static_cast<const char *>(m_strAlias));
  int dimensionIndex = -1;
  CDimensionList *pDimensions = Grid() ? Grid()->GetDimensionList() : nullptr;
  CDimensionProxy dimension;
  if (pDimensions) pDimensions->FindByText(m_strDimensionLabel, dimension, 2);
  if (const char *pszName = dimension.HasEntity() ? dimension.GetText(0) : nullptr)
    dimensionIndex = pPool ? pPool->FindDimension(pszName) : -1;
  // Written even when the dimension is unknown, then as -1.
  pElement->SetAttribute("Dimension", dimensionIndex);
  auto writeCategory = [&](CXMLElement *pTo, const char *pszName, CCategoryInterface &category) {
    WriteCategoryAttribute(pTo, pszName, category, pPool);
  };
  // The attribute is left out when no path is set, and ReadXml sets the flag from its absence.
  if (!m_bNoDrillPath) writeCategory(pElement, "CatDrillPath", m_drillPath);
  if (!m_bNoQualifyDrillPath) writeCategory(pElement, "QualifyDrillPath", m_qualifyDrillPath);
  if (m_nValueFilterId != -1) pElement->SetAttribute("ValueFilter", unsigned(m_nValueFilterId));
  for (int i = 0; i < GetLevelCount(); ++i) {
    CLevelProxy level;
    if (!m_pLevels->GetAtInterface(i, level)) continue;
    // Registers the level with the name pool, since the element itself stores only the id.
    if (pPool) pPool->AddLevel(level);
    if (CXMLElement *pLevel = pElement->AddChild("Level")) pLevel->SetAttribute("RefId", unsigned(level.GetId()));
  }
  for (BYTE key : m_findKeys)
    if (CXMLElement *pFind = pElement->AddChild("FindQuery")) pFind->SetAttribute("Key", int(key));
  for (BOOL bExclude : {0, 1}) {
    CCategoryCollectionProxy &list = bExclude ? *m_pExclude : *m_pInclude;
    for (int i = 0; i < list.GetCount(); ++i) {
      CCategoryProxy category;
      if (!list.GetAtInterface(i, category)) continue;
      if (CXMLElement *pCat = pElement->AddChild(bExclude ? "ExcludeCat" : "IncludeCat"))
        writeCategory(pCat, "RefId", category);
    }
  }
  std::vector<DWORD> paths;
  DrillPaths(paths);
  for (BOOL bExclude : {0, 1})
    for (int position : bExclude ? m_excludePositions : m_includePositions) {
      // Positions are saved as category ids: with paths 10, 11, 12 position 2 is written as 12,
      // and ReadXml finds it at index 2 again. A position equal to the number of paths, which
      // ReadXml assigns when no path has matched yet, has no id and is skipped.
      if (position < 0 || size_t(position) >= paths.size()) continue;
      if (pPool) pPool->AddCategoryId(paths[position]);
      // The spelling of the include name is part of the saved format; ReadXml compares with the
      // same text.
      if (CXMLElement *pPath = pElement->AddChild(bExclude ? "ExcludeDrillPath" : "IncludeDrilPath"))
        pPath->SetAttribute("RefId", int(paths[position]));
    }
}

void CQualifyQuery::ReadXml(CXMLElement *pElement) {
  if (!pElement) return;
  CDGNamePool *pPool = NamePool();
  CEntityStore *pStore = Grid() ? Grid()->GetEntityStore() : nullptr;
  // The key comes first because the default name built at the end depends on it.
  ReadKey(pElement);
  m_strAlias = pElement->GetAttribute("Alias", "");
  int32_t dimensionIndex = -1;
  // The label has to be restored before DrillPaths is called below, which finds the root through
  // it.
  if (ParseLong32(pElement->GetAttribute("Dimension", nullptr), dimensionIndex) && pPool) {
    CString name = pPool->GetDimensionName(dimensionIndex);
    CDimensionList *pDimensions = Grid()->GetDimensionList();
    CDimensionProxy dimension;
    if (pDimensions && !name.IsEmpty()) pDimensions->FindByText(name, dimension, 0);
    const char *pszLabel = dimension.HasEntity() ? dimension.GetText(2) : nullptr;
    m_strDimensionLabel = pszLabel ? pszLabel : "";
  }
  auto readCategory = [&](CXMLElement *pFrom, const char *pszName, CCategoryInterface &out) {
    return ReadCategoryAttribute(pFrom, pszName, Grid(), out);
  };
  NewLists();
  m_bNoDrillPath = !readCategory(pElement, "CatDrillPath", m_drillPath);
  m_bNoQualifyDrillPath = !readCategory(pElement, "QualifyDrillPath", m_qualifyDrillPath);
  std::vector<DWORD> paths;
  DrillPaths(paths);
  // Starts one past the last valid index, meaning that no drill path has been matched yet.
  int lastPosition = int(paths.size());
  for (CXMLElement *p = pElement->GetFirstChild(); p; p = p->GetNextSibling()) {
    const char *pszName = p->GetName();
    if (std::strcmp(pszName, "Level") == 0) {
      DWORD id = 0;
      // The saved id goes through MapId before the store is asked; a level whose id cannot be
      // parsed or mapped is skipped.
      if (!ParseULong32(p->GetAttribute("RefId", nullptr), id) || !MapId(id) || !pStore) continue;
      CLevelProxy level;
      level.SetEntity(pStore->GetLevel(id, TRUE));
      if (level.HasEntity()) m_pLevels->Add(level, TRUE);
    } else if (std::strcmp(pszName, "FindQuery") == 0) {
      DWORD key = 0;
      // Query keys are one byte wide, so only the low eight bits are kept.
      if (ParseULong32(p->GetAttribute("Key", nullptr), key)) m_findKeys.push_back(BYTE(key & 0xFF));
    } else if (std::strcmp(pszName, "IncludeCat") == 0 || std::strcmp(pszName, "ExcludeCat") == 0) {
      CCategoryProxy category;
      if (readCategory(p, "RefId", category) && category.HasEntity())
        (pszName[0] == 'I' ? *m_pInclude : *m_pExclude).Add(category, TRUE);
    } else if (std::strcmp(pszName, "IncludeDrilPath") == 0 || std::strcmp(pszName, "ExcludeDrillPath") == 0) {
      CCategoryProxy category;
      if (!readCategory(p, "RefId", category) || !category.HasEntity()) continue;
      // A category that is no drill path keeps the position before it.
      auto found = std::find(paths.begin(), paths.end(), category.GetId());
      // With paths 10, 11, 12, an element for 12 gives position 2, and a following one for an
      // unlisted category gives 2 again.
      if (found != paths.end()) lastPosition = int(found - paths.begin());
      if (pszName[0] == 'I') {
        m_pDrillPaths->Add(category, TRUE);
        // Positions pair with categories by order alone: the first include path belongs to the
        // first include category, and so on.
        m_includePositions.push_back(lastPosition);
      } else {
        // Element order matters here: an exclude path removes a category that an earlier include
        // path added.
        m_pDrillPaths->Remove(category);
        m_excludePositions.push_back(lastPosition);
      }
    }
  }
  DWORD filterId = 0;
  if (ParseULong32(pElement->GetAttribute("ValueFilter", nullptr), filterId)) m_nValueFilterId = LONG(filterId);
  GetDefaultName(m_strDisplayName);
  // Loaded references may no longer exist on the server, so the next Execute has to prune them
  // first.
  m_bPrepared = 0;
}
