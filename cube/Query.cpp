/*
 * Runs the saved find and parentage queries on the open datagrid and moves them to and from XML.
 * Execute builds a filter from the query's fields, runs it through the filter factory or a
 * CServerQuery, and lets TakeRunResult settle m_result and m_nResultCount together. WriteXml
 * registers the ids it saves with the name pool and ReadXml maps saved ids back through it, so the
 * pool must know them before queries are read. An id that cannot be mapped sets m_nState to 0 and
 * is kept as read, so that saving again gives it back.
 */
#include "Query.h"

#include <cstring>
#include <memory>

#include "CategoryFilter.h"
#include "DGNamePool.h"
#include "ElementNumbers.h"
#include "FormatAtoms.h"
#include "EntityStore.h"
#include "MainDoc.h"
#include "MessageText.h"
#include "QualifyQuery.h"
#include "QueryMap.h"
#include "ServerQuery.h"
#include "XMLDocument.h"
#include "ZRDatagrid.h"

namespace {

constexpr int kAllDimensionsMessage = 4505;

// Filters built for one run go with it.
struct FilterDeleter {
  void operator()(CCategoryFilter *p) const { delete p; }
};
using FilterPtr = std::unique_ptr<CCategoryFilter, FilterDeleter>;

}  // namespace

CString AllDimensionsText() { return CResourceString(kAllDimensionsMessage); }

// The first character must be a digit because strtoull itself accepts blanks and signs and would
// turn "-1" into a huge number. "4294967295" passes, while "4294967296" exceeds the limit and
// "12a" stops at the letter. On failure out keeps its old value.
BOOL ParseULong32(const char *pszText, DWORD &out) {
  if (!pszText || *pszText < '0' || *pszText > '9') return 0;
  char *pEnd = nullptr;
  unsigned long long value = std::strtoull(pszText, &pEnd, 10);
  if (*pEnd || value > 0xFFFFFFFFull) return 0;
  out = DWORD(value);
  return 1;
}

void WriteCategoryAttribute(CXMLElement *pElement, const char *pszName, CCategoryInterface &category,
                            CDGNamePool *pPool) {
  if (pPool) pPool->AddCategory(category);
  pElement->SetAttribute(pszName, unsigned(category.GetId()));
}

BOOL ReadCategoryAttribute(CXMLElement *pElement, const char *pszName, CZRDatagrid *pGrid, CCategoryInterface &out) {
  DWORD id = 0;
  if (!ParseULong32(pElement->GetAttribute(pszName, nullptr), id)) return 0;
  if (pGrid && pGrid->GetNamePool()) pGrid->GetNamePool()->MapRefId(id);
  // The return value tells only whether the attribute held a number. Without an entity store the
  // call still returns 1, with out left empty.
  out.SetEntity(pGrid && pGrid->GetEntityStore() ? pGrid->GetEntityStore()->GetCategory(id, TRUE) : nullptr);
  return 1;
}

// ---- CQuery ----------------------------------------------------------------------------

CZRDatagrid *CQuery::Grid() const { return m_pDocument ? m_pDocument->GetDatagrid() : nullptr; }

CDGNamePool *CQuery::NamePool() const { return Grid() ? Grid()->GetNamePool() : nullptr; }

void CQuery::WriteKey(CXMLElement *pElement) const { pElement->SetAttribute("Key", int(m_key)); }

void CQuery::ReadKey(CXMLElement *pElement) {
  int32_t key = 0;
  // 258 is read as key 2. Without a readable number the key stays as it was, which is 0 on a new
  // query.
  if (ParseLong32(pElement->GetAttribute("Key", nullptr), key)) m_key = BYTE(key & 0xFF);
}

// Without a datagrid or name pool this also returns false, so a reader then treats the id as
// unknown.
BOOL CQuery::MapId(DWORD &id) const { return NamePool() && NamePool()->MapRefId(id); }

void CQuery::CategoryOf(DWORD id, CCategoryInterface &out) const {
  CEntityStore *pStore = Grid() ? Grid()->GetEntityStore() : nullptr;
  out.SetEntity(pStore ? pStore->GetCategory(id, TRUE) : nullptr);
}

void CCategoryQuery::TakeRunResult(LONG status) {
  if (status == 0) {
    m_nResultCount = m_result.GetCount();
    return;
  }
  // The collection is dropped along with the count, so categories of an earlier run do not outlast
  // a failed one.
  m_nResultCount = 0;
  m_result.SetCollection(nullptr);
}

// ---- CFind ----------------------------------------------------------------------------

CNameMatch CFind::Match(LONG nameKind) const {
  CNameMatch match;
  match.text = m_strQuery;
  match.nameKind = nameKind;
  match.patternMatch = m_nPatternMatch;
  match.matchWhole = m_bMatchWhole;
  match.wildCards = m_bWildCards;
  match.matchCase = m_bMatchCase;
  return match;
}

// ---- CFindQuery --------------------------------------------------------------------------

BOOL CFindQuery::FindDimension(const char *pszText, CDimensionInterface &out, LONG textKind) const {
  CDimensionList *pDimensions = Grid() ? Grid()->GetDimensionList() : nullptr;
  if (!pDimensions || !pszText || !*pszText) return 0;
  pDimensions->FindByText(pszText, out, textKind);
  // Success is read from the proxy, so the callers here pass a fresh one for each lookup.
  return out.HasEntity();
}

BOOL CFindQuery::CanExecute() {
  if (m_strQuery.IsEmpty()) return 0;
  if (m_strSearch.IsEmpty() || m_strSearch == "All dimensions") return 1;
  CDimensionProxy dimension;
  return FindDimension(m_strSearch, dimension, 2) || m_searchCategory.HasEntity();
}

void CFindQuery::Execute() {
  CFilterFactory *pFactory = Grid() ? Grid()->GetFilterFactory() : nullptr;
  if (!CanExecute() || !pFactory) {
    m_nResultCount = 0;
    return;
  }
  // A query read with SearchCat searches under that category.
  CZRDSEntity *pScope = nullptr;
  CDimensionProxy dimension;
  if (m_strSearch.IsEmpty() && m_searchCategory.HasEntity()) {
    pScope = m_searchCategory.GetEntity();
  } else if (!m_strSearch.IsEmpty() && m_strSearch != "All dimensions") {
    // The scope is looked up by its label on each run. The stored category steps in only when no
    // dimension has that label.
    if (FindDimension(m_strSearch, dimension, 2))
      pScope = dimension.GetEntity();
    else
      pScope = m_searchCategory.GetEntity();
    // A null scope means an unrestricted search to the filter below, so a named scope that leads
    // to no entity has to stop here.
    if (!pScope) {
      m_nResultCount = 0;
      return;
    }
  }
  FilterPtr pFilter(pFactory->CreateFindFilter(Match(NameKind()), pScope));
  // A filter that could not be made counts as a failed run, and TakeRunResult then clears the
  // result.
  LONG status = pFilter ? pFactory->RunFilter(pFilter.get(), m_result) : kQueryFailed;
  TakeRunResult(status);
}

// Walks the whole map and follows the find keys of each advanced subset back through GetQuery.
// Comparing the query found, not the key, means that a key now held by another query does not
// count as a use of this one.
BOOL CFindQuery::IsUsedByAdvancedSubset() {
  CQueryMap *pMap = m_pDocument ? m_pDocument->GetQueryMap() : nullptr;
  if (!pMap) return 0;
  POSITION position = pMap->GetStartPosition();
  while (position) {
    unsigned char key;
    CQuery *pQuery = nullptr;
    pMap->GetNextAssoc(position, key, pQuery);
    // The cast gives null for the other query kinds, and the loop condition then skips them.
    auto *pSubset = dynamic_cast<CQualifyQuery *>(pQuery);
    for (int i = 0; pSubset && size_t(i) < pSubset->m_findKeys.size(); ++i)
      if (pMap->GetQuery(pSubset->m_findKeys[i]) == this) return 1;
  }
  return 0;
}

void CFindQuery::WriteXml(CXMLElement *pParent) {
  CXMLElement *pElement = pParent ? pParent->AddChild("FindQuery") : nullptr;
  if (!pElement) return;
  WriteKey(pElement);
  pElement->SetAttribute("Alias", static_cast<const char *>(m_strAlias));
  pElement->SetAttribute("QueryString", static_cast<const char *>(m_strQuery));
  // Options that are 0 are left out. ReadXml gives the same values back because an absent flag
  // reads as 0 and a new query starts with 0 for the numbers.
  if (m_nPatternMatch) pElement->SetAttribute("PatternMatch", int(m_nPatternMatch));
  if (m_bMatchWhole) pElement->SetAttribute("MatchWhole", "true");
  if (m_bMatchCase) pElement->SetAttribute("MatchCase", "true");
  if (m_nLongNames) pElement->SetAttribute("LongNames", int(m_nLongNames));
  if (m_bWildCards) pElement->SetAttribute("WildCards", "true");
  if (m_bShowOptions) pElement->SetAttribute("ShowOptions", "true");
  // A scope the open cube lost goes back as it was read.
  if (!m_strLostScope.IsEmpty()) {
    pElement->SetAttribute(m_strLostScope, static_cast<const char *>(m_strLostScopeValue));
    return;
  }
  // An unscoped search writes no scope attribute, and ReadXml restores this text when it finds
  // neither SearchCat nor SearchDim.
  if (m_strSearch == AllDimensionsText()) return;
  CDGNamePool *pPool = NamePool();
  CDimensionProxy dimension;
  // The searched dimension is found by its label, as the reader and
  // Execute find it.
  if (FindDimension(m_strSearch, dimension, 2)) {
    const char *pszName = dimension.GetText(0);
    // SearchDim holds the index that the pool gives the dimension's name, not an entity id. It is
    // -1 without a pool or a name.
    int index = pPool && pszName ? pPool->AddDimension(pszName) : -1;
    CCategoryProxy root;
    dimension.GetRootCategory(root);
    if (pPool && root.HasEntity()) pPool->AddCategoryId(root.GetId());
    pElement->SetAttribute("SearchDim", index);
  } else if (m_searchCategory.HasEntity()) {
    if (pPool) pPool->AddCategoryId(m_searchCategory.GetId());
    pElement->SetAttribute("SearchCat", unsigned(m_searchCategory.GetId()));
  }
}

void CFindQuery::ReadXml(CXMLElement *pElement) {
  if (!pElement) return;
  ReadKey(pElement);
  m_strAlias = pElement->GetAttribute("Alias", "");
  m_strQuery = pElement->GetAttribute("QueryString", "");
  int32_t number = 0;
  if (ParseLong32(pElement->GetAttribute("PatternMatch", nullptr), number)) m_nPatternMatch = number;
  m_bMatchWhole = pElement->GetFlagAttribute("MatchWhole", 0);
  m_bMatchCase = pElement->GetFlagAttribute("MatchCase", 0);
  if (ParseLong32(pElement->GetAttribute("LongNames", nullptr), number)) m_nLongNames = number;
  m_bWildCards = pElement->GetFlagAttribute("WildCards", 0);
  m_bShowOptions = pElement->GetFlagAttribute("ShowOptions", 0);
  // All scope fields are cleared first, since each branch below fills only its own and an old
  // scope would otherwise mix with the new one.
  m_strSearch.Empty();
  m_strLostScope.Empty();
  m_searchCategory.SetEntity(nullptr);
  // Marks the query as unresolved and keeps the attribute's name and text for WriteXml. The
  // branches return through it, so GetDefaultName is not reached and the display name stays as it
  // was.
  auto lose = [&](const char *pszName, const char *pszValue) {
    m_nState = 0;
    m_strLostScope = pszName;
    m_strLostScopeValue = pszValue;
  };
  // SearchCat is tried first; SearchDim counts only when SearchCat is absent.
  if (const char *pszCategory = pElement->GetAttribute("SearchCat", nullptr)) {
    DWORD id = 0;
    if (!ParseULong32(pszCategory, id) || !MapId(id)) return lose("SearchCat", pszCategory);
    CategoryOf(id, m_searchCategory);
  } else if (const char *pszDimension = pElement->GetAttribute("SearchDim", nullptr)) {
    int32_t index = -1;
    CDGNamePool *pPool = NamePool();
    CEntityStore *pStore = Grid() ? Grid()->GetEntityStore() : nullptr;
    // The record starts zeroed, so an unreadable index or a missing pool leaves id 0 and the
    // dimension proxy stays unset.
    ZRDS_DIMENSION record{};
    if (ParseLong32(pszDimension, index) && pPool) record = pPool->GetDimensionRecord(index);
    CDimensionProxy dimension;
    if (record.id && pStore) dimension.SetEntity(pStore->GetDimension(record.id, TRUE));
    if (!dimension.IsValid()) return lose("SearchDim", pszDimension);
    LONG resolved = dimension.Resolve();
    if (resolved == RESOLVE_SERVER_ERROR) return lose("SearchDim", pszDimension);
    // A dimension that no longer resolves is not lost: its entity's first text still serves as the
    // search text. Only a server error, or a dimension that is not valid, goes through lose.
    const char *pszText = resolved == RESOLVE_NOT_FOUND ? dimension.GetEntity()->GetFirstText() : dimension.GetText(2);
    m_strSearch = pszText ? pszText : "";
  } else {
    m_strSearch = AllDimensionsText();
  }
  GetDefaultName(m_strDisplayName);
}

// ---- CParentageQuery -----------------------------------------------------------------------

void CParentageQuery::WriteXml(CXMLElement *pParent) {
  CXMLElement *pElement = pParent ? pParent->AddChild("ParentageQuery") : nullptr;
  if (!pElement) return;
  WriteKey(pElement);
  if (!m_strAlias.IsEmpty()) pElement->SetAttribute("Alias", static_cast<const char *>(m_strAlias));
  // Type 0 stands for descendants and other values are the relation. With m_nRelation 2 and the
  // flag off, "2" is written and read back as relation 2.
  pElement->SetAttribute("Type", m_bDescendants ? 0 : int(m_nRelation));
  DWORD id = m_category.HasEntity() ? m_category.GetId() : m_dwUnmappedId;
  // An id the pool did not know at reading is written back but not registered.
  if (m_nState != 0 && NamePool()) NamePool()->AddCategoryId(id);
  pElement->SetAttribute("RefId", unsigned(id));
}

void CParentageQuery::ReadXml(CXMLElement *pElement) {
  if (!pElement) return;
  ReadKey(pElement);
  m_strAlias = pElement->GetAttribute("Alias", "");
  int32_t type = 0;
  if (ParseLong32(pElement->GetAttribute("Type", nullptr), type)) {
    m_bDescendants = type == 0;
    if (type != 0) m_nRelation = INT16(type);
  }
  DWORD id = 0;
  if (ParseULong32(pElement->GetAttribute("RefId", nullptr), id)) {
    // MapId changes id in place, so CategoryOf below receives the open cube's id.
    if (!MapId(id)) {
      m_nState = 0;
      m_dwUnmappedId = id;
    } else {
      CategoryOf(id, m_category);
    }
  }
  GetDefaultName(m_strDisplayName);
}

void CParentageQuery::Execute() {
  CFilterFactory *pFactory = Grid() ? Grid()->GetFilterFactory() : nullptr;
  if (!CanExecute() || !pFactory) {
    m_nResultCount = 0;
    return;
  }
  // The earlier results go first because the branches below may add to m_result, and old entries
  // would mix with the new.
  m_pLevelResults.reset();
  m_result.SetCollection(nullptr);
  CEntityLoader *pLoader = Grid()->GetLoader();
  // The filter is declared before the query so that it outlives it; CServerQuery keeps a bare
  // pointer to it.
  auto run = [&](LONG mode) {
    FilterPtr pFilter(pFactory->CreateHierarchyFilterOfLevel(m_category.GetEntity(), mode));
    if (!pFilter) return kQueryFailed;
    CServerQuery query(QUERY_CODE_PLAIN, pLoader, pFilter.get());
    return query.Run(m_result, TRUE);
  };
  auto children = [&] {
    LONG status = run(HMODE_CHILDREN);
    // A category without children stands for itself, so a successful run does not come back empty.
    if (status == 0 && m_result.GetCount() == 0) m_result.Add(m_category, TRUE);
    return status;
  };
  LONG status = 0;
  // The descendants flag wins over the relation. A relation other than 1 or 2 runs nothing and
  // ends with status 0 and an empty result.
  if (m_bDescendants) {
    status = run(HMODE_DESCENDANTS);
  } else if (m_nRelation == 1) {
    status = children();
  } else if (m_nRelation == 2) {
    // Relation 2 depends on the number of child levels. None gives the category itself, one gives
    // its children, and with more the subtree query is limited by the level at index 1, the
    // second.
    CLevelCollectionProxy levels;
    m_category.GetChildLevels(levels);
    if (levels.GetCount() == 0) {
      m_result.Add(m_category, TRUE);
    } else if (levels.GetCount() == 1) {
      status = children();
    } else {
      CLevelProxy second;
      levels.GetAtInterface(1, second);
      FilterPtr pFilter(pFactory->CreateHierarchyFilter(m_category.GetEntity(), HMODE_SUBTREE, second.GetEntity()));
      auto pResults = std::make_unique<CQueryLevelResults>();
      // Set to failed beforehand, so a filter that could not be made is reported as a failed run.
      status = kQueryFailed;
      if (pFilter) {
        CServerQuery query(QUERY_CODE_SECOND_IDS, pLoader, pFilter.get());
        status = query.RunInto(m_result, pResults->parents, TRUE);
      }
      // One entry leaves the front of both lists, so the parent at each position still belongs to
      // the category at the same position in m_result.
      if (status == 0) {
        // The category itself heads both lists.
        for (CCategoryCollectionProxy *p : {&m_result, &pResults->parents})
          if (p->GetCount() > 0) p->GetCollection()->RemoveAt(0);
        m_pLevelResults = std::move(pResults);
        // When nothing but the category came back, it becomes the result. The parents are then
        // dropped, as they would have no entry to match it.
        if (m_result.GetCount() == 0) {
          m_result.Add(m_category, TRUE);
          m_pLevelResults.reset();
        }
      }
    }
  }
  TakeRunResult(status);
}
