// How a category sits in its hierarchy: cached relation lists, the path to
// the root, the first measure below it, and the member query.
#include <cstring>
#include <unordered_map>
#include <vector>

#include "CategoryFilter.h"
#include "EntityStore.h"
#include "ServerQuery.h"
#include "ZRByteStream.h"
#include "ZRServerAPI.h"

namespace {

// The list slot and the cached (= known) bit of a relation kind.
bool KindSlot(LONG kind, int &slot, BYTE &bit) {
  // The slot indexes m_pIdLists and the bit belongs to m_bListsCached. For an unknown kind both
  // outputs stay unset, so a caller must test the result before it uses them.
  switch (kind) {
    case CCategory::KIND_CHILDREN: slot = 0, bit = CCategory::REL_CHILDREN_KNOWN; return true;
    case CCategory::KIND_ALTERNATE_CHILDREN: slot = 1, bit = CCategory::REL_NR_CHILDREN_KNOWN; return true;
    case CCategory::KIND_PARENTS: slot = 2, bit = CCategory::REL_PARENTS_KNOWN; return true;
    case CCategory::KIND_ALTERNATE_PARENTS: slot = 3, bit = CCategory::REL_NR_PARENTS_KNOWN; return true;
    default: return false;
  }
}

// The member query's result: a category's children are found by parent id.
constexpr LONG kMemberQueryFailed = 6;

// A bound on walks up or down a hierarchy: a broken cube may link in a circle.
DWORD StepLimit(CEntityLoader *pLoader) {
  // A path without a circle cannot have more steps than the cube has categories, so the header's
  // count is a sufficient bound. Without a session, or with a count of 0, the fixed limit applies.
  CZRServerAPI *pSession = pLoader ? pLoader->GetSession() : nullptr;
  DWORD count = pSession ? pSession->GetOpenRecord().header.categoryCount : 0;
  return count ? count : 0xFFFF;
}

}  // namespace

// Null means an unknown kind, a list not yet asked for, or a list known to be empty; the bit in
// m_bListsCached tells the last two apart. Element 0 of a list is its count and the ids start at
// element 1.
const DWORD *CCategory::GetIdList(LONG kind) const {
  int slot;
  BYTE bit;
  return KindSlot(kind, slot, bit) ? m_pIdLists[slot] : nullptr;
}

void CCategory::CacheIdList(LONG kind, const DWORD *pIds, int count) {
  int slot;
  BYTE bit;
  if (!KindSlot(kind, slot, bit)) return;
  DWORD *pList = nullptr;
  // Three ids take four DWORDs: 3, id, id, id. An empty list is kept as a null pointer with its
  // bit set, which means "known to have none" and saves a repeated query.
  if (count > 0) {
    pList = static_cast<DWORD *>(AllocOnHeap((size_t(count) + 1) * sizeof(DWORD)));
    pList[0] = DWORD(count);
    std::memcpy(pList + 1, pIds, size_t(count) * sizeof(DWORD));
  }
  // The old list is freed after the copy is made, so pIds may point into the list being replaced.
  if (m_pIdLists[slot]) FreeOnHeap(m_pIdLists[slot]);
  m_pIdLists[slot] = pList;
  m_bListsCached |= bit;
}

// Answers from the kept list when its bit is set; otherwise runs the filter query and keeps what
// it found. The kind is handed on as the filter mode, so the KIND_ values have to agree with the
// HMODE_ values.
LONG CCategory::GetRelatedIds(LONG kind, CCategoryCollectionProxy &proxy) {
  int slot;
  BYTE bit;
  if (!KindSlot(kind, slot, bit)) return kUnknownKind;
  CEntityCollectionFactory *pFactory = m_pLoader ? m_pLoader->GetFactory() : nullptr;
  if (!pFactory) return kQueryFailed;
  if (m_bListsCached & bit) {
    const DWORD *pList = m_pIdLists[slot];
    // Skips the count in element 0; a null list with its bit set gives an empty collection.
    proxy.SetCollection(pFactory->MakeCategoryCollection(pList ? pList + 1 : nullptr, pList ? int(pList[0]) : 0));
    return 0;
  }
  LONG result = GetRelatedByFilter(kind, proxy, nullptr);
  // A failed query leaves the bit clear, so the next call asks again instead of reporting an empty
  // relation.
  if (result != 0) return result;
  CCategoryCollection *pFound = proxy.GetCollection();
  // A query that finds nothing leaves the proxy without members, which is cached below as a known
  // empty list.
  int count = pFound ? pFound->GetCount() : 0;
  CacheIdList(kind, count ? pFound->GetIds().GetData() : nullptr, count);
  NoteRelation(bit, count > 0);
  return 0;
}

LONG CCategory::GetAllRelatedIds(LONG kind, CCategoryCollectionProxy &proxy) {
  LONG first, second;
  if (kind == KIND_CHILDREN)
    first = KIND_CHILDREN, second = KIND_ALTERNATE_CHILDREN;
  else if (kind == KIND_PARENTS)
    first = KIND_PARENTS, second = KIND_ALTERNATE_PARENTS;
  else
    return kUnknownKind;
  // This pass just makes sure that both lists are cached; the scratch collections are dropped. The
  // ids are then read from the lists themselves, which gives a fixed order: children 5 and 6 with
  // alternate child 9 become 5, 6, 9.
  for (LONG k : {first, second}) {
    int slot = 0;
    BYTE bit = 0;
    // The result needs no test, since both kinds were chosen above from those KindSlot knows.
    KindSlot(k, slot, bit);
    if (m_bListsCached & bit) continue;
    CCategoryCollectionProxy scratch;
    if (LONG result = GetRelatedIds(k, scratch)) return result;
  }
  CDWordArray ids;
  for (LONG k : {first, second})
    if (const DWORD *pList = GetIdList(k))
      for (DWORD i = 1; i <= pList[0]; ++i) ids.Add(pList[i]);
  proxy.SetCollection(m_pLoader->GetFactory()->MakeCategoryCollection(ids));
  return 0;
}

// One uncached round trip: makes a hierarchy filter for this category, runs it into the proxy and
// returns 0 or kQueryFailed. pOther becomes the filter's level and may be null.
LONG CCategory::GetRelatedByFilter(LONG mode, CCategoryCollectionProxy &proxy, CZRDSEntity *pOther) {
  if (!m_pLoader) return kQueryFailed;
  CFilterFactory *pFilters = m_pLoader->GetFilterFactory();
  CHierarchyFilter *pFilter = pFilters->CreateHierarchyFilter(this, mode, pOther);
  if (!pFilter) return kQueryFailed;
  LONG result = pFilters->RunFilter(pFilter, proxy);
  // The filter was made for this one run, so it is deleted whether the run succeeded or failed.
  delete pFilter;
  return result;
}

// Follows the first parent at each step and collects ids from the nearest ancestor upward, without
// the category itself: for A under B under C the result is B, C.
CCategoryCollection *CCategory::GetAncestors() {
  CEntityCollectionFactory *pFactory = m_pLoader ? m_pLoader->GetFactory() : nullptr;
  if (!pFactory) return nullptr;
  CDWordArray path;
  // Held while its parents are asked for: a released entity may be reused.
  CZRDSEntityInterface current;
  current.SetEntity(this);
  for (DWORD steps = StepLimit(m_pLoader); steps > 0; --steps) {
    auto *pCurrent = static_cast<CCategory *>(current.GetEntity());
    CCategoryCollectionProxy parents;
    // A failed query ends the walk but not the method: the caller gets the ancestors gathered so
    // far, with no sign of the failure.
    if (pCurrent->GetRelatedIds(KIND_PARENTS, parents) != 0) break;
    // Alternate parents are consulted when there is no ordinary parent, so a category reached
    // solely through an alternate link still has a path.
    if (parents.GetCount() == 0 && pCurrent->GetRelatedIds(KIND_ALTERNATE_PARENTS, parents) != 0) break;
    CZRDSEntity *pParent = parents.GetAt(0);
    if (!pParent) break;
    path.Add(pParent->GetId());
    // Must happen inside this pass: the parents proxy goes out of scope at its end, and the new
    // current category has to be held by then.
    current.SetEntity(pParent);
  }
  return pFactory->MakeCategoryCollection(path);
}

namespace {

// Depth-first search that tests the category before its children, so the first measure in child
// order wins. out is written on success alone.
LONG FirstMeasureBelow(CCategory *pCategory, DWORD &out, DWORD depthLeft) {
  if (pCategory->IsMeasure()) {
    out = pCategory->GetId();
    return 0;
  }
  // Running out of depth counts as "no measure here", so the search goes on with the next sibling
  // instead of failing.
  if (depthLeft == 0) return CCategory::kNoMeasure;
  CCategoryCollectionProxy children;
  if (LONG result = pCategory->GetRelatedIds(CCategory::KIND_CHILDREN, children)) return result;
  for (int i = 0; i < children.GetCount(); ++i) {
    auto *pChild = static_cast<CCategory *>(children.GetAt(i));
    if (!pChild) continue;
    LONG result = FirstMeasureBelow(pChild, out, depthLeft - 1);
    // Both 0 (found) and a query failure end the search; kNoMeasure alone moves on to the next
    // child.
    if (result != CCategory::kNoMeasure) return result;
  }
  return CCategory::kNoMeasure;
}

}  // namespace

LONG CCategory::GetFirstMeasureId(DWORD &out) {
  // Cleared first, so the caller reads 0 after each failure, including a dimension that is not the
  // measure dimension.
  out = 0;
  EnsureLoaded();
  CDimension *pDimension = GetDimension();
  if (!pDimension || !pDimension->IsMeasureDimension()) return kUnknownKind;
  return FirstMeasureBelow(this, out, StepLimit(m_pLoader));
}

// ---- the member query ------------------------------------------------------------------------

LONG CCategory::LoadMembers(CCategoryCollectionProxy &proxy, BYTE levels, BYTE rollup) {
  // Fetches a category and members below it in one request and spreads the answer over the
  // entities: details, relation flags, texts and child lists. Later GetRelatedIds calls can then
  // be answered from those lists.
  CZRServerAPI *pSession = m_pLoader ? m_pLoader->GetSession() : nullptr;
  CEntityCollectionFactory *pFactory = m_pLoader ? m_pLoader->GetFactory() : nullptr;
  if (!pSession || !pFactory) return kMemberQueryFailed;
  CScratchHeapScope heap;
  CZRByteStream request(20);
  request.PutByte(request.Cursor(), ZRBC_MEMBERS);
  request.PutULong(request.Cursor(), m_dwId);
  // rollup goes before levels in the request, the reverse of the parameter order.
  request.PutByte(request.Cursor(), rollup);
  request.PutByte(request.Cursor(), levels);
  request.PutByte(request.Cursor(), ZRBC_END);
  void *pResult = nullptr;
  WORD status = pSession->QueryEx(0, request.GetData(), DWORD(request.GetLength()), QUERY_CODE_MEMBERS, 0, &pResult);
  auto *pBlock = static_cast<ZRDS_QUERY_RESULT *>(pResult);
  if (status != 0) return kMemberQueryFailed;
  // No members is a success, and the proxy keeps its earlier content.
  if (!pBlock || pBlock->count == 0) {
    m_pLoader->FreeQueryResult(pBlock);
    return 0;
  }
  // Has to come before the arrays are touched: the loops below index each of them up to the count
  // in the block.
  if (!CEntityLoader::IsWellFormed(*pBlock, QUERY_CODE_MEMBERS)) {
    m_pLoader->FreeQueryResult(pBlock);
    return kMemberQueryFailed;
  }

  // The count is unsigned in the block, while the collection and the loops use int.
  const int n = int(std::min<DWORD>(pBlock->count, INT32_MAX));
  const DWORD *pIds = pBlock->ids;
  const auto *pRecords = static_cast<const ZRDS_CATEGORY *>(pBlock->arrays[0]);
  const auto *pParents = static_cast<const DWORD *>(pBlock->arrays[1]);
  const BYTE *pFlags[4];
  // Slots 2 to 5 hold one flag byte per member: children, non-rollup children, parents, non-rollup
  // parents, in the order the Note calls read them.
  for (int k = 0; k < 4; ++k) pFlags[k] = static_cast<const BYTE *>(pBlock->arrays[2 + k]);
  proxy.SetCollection(pFactory->MakeCategoryCollection(pIds, n));

  // Every member's children are those of the walk's flag (the walk follows
  // it all the way down).
  const LONG kind = rollup ? KIND_CHILDREN : KIND_ALTERNATE_CHILDREN;
  // Must name the same relation as kind, or the test for an already cached list would look at the
  // wrong one.
  const BYTE listBit = rollup ? REL_CHILDREN_KNOWN : REL_NR_CHILDREN_KNOWN;
  // Each member is held until the end: a released entity may be reused.
  struct Held {
    std::vector<CCategory *> members;
    // Releases the members on every way out of the method, so the AddRef calls below need no
    // matching code at each return.
    ~Held() {
      for (CCategory *p : members)
        if (p) p->Release();
    }
  } held;
  std::vector<CCategory *> &members = held.members;
  // Runs parallel to pIds. An id the loader has no category for stays null, and the later loops
  // skip it.
  members.assign(size_t(n), nullptr);
  std::vector<bool> listKnown(size_t(n), false);
  for (int i = 0; i < n; ++i) {
    CCategory *pMember = m_pLoader->GetCategory(pIds[i], FALSE);
    if (!pMember) continue;
    pMember->AddRef();
    members[size_t(i)] = pMember;
    // A list cached before stays, whether or not the details were loaded.
    listKnown[size_t(i)] = (pMember->m_bListsCached & listBit) != 0;
    // Details are filled in just for a member in load state 0; one loaded earlier keeps what it
    // has.
    if (pMember->GetLoadState() == 0) m_pLoader->LoadCategoryDetails(pMember, &pRecords[i]);
    pMember->NoteChildren(pFlags[0][i]);
    pMember->NoteNonRollupChildren(pFlags[1][i]);
    pMember->NoteParents(pFlags[2][i]);
    pMember->NoteNonRollupParents(pFlags[3][i]);
  }

  CCategory *pEntity = nullptr;
  DWORD lastId = 0;
  // The texts end at an entry with id 0. The category is looked up again when the id changes, so a
  // run of texts for one category costs one lookup.
  for (const ZRDS_TEXT_VAL *pText = pBlock->texts; pText && pText->id != 0; ++pText) {
    if (!pEntity || pText->id != lastId) {
      pEntity = m_pLoader->GetCategory(pText->id, FALSE);
      lastId = pText->id;
    }
    if (pEntity) pEntity->SetText(pText->text, pText->length, CEntityLoader::MapTextKind(pText->kind));
  }

  std::unordered_map<DWORD, std::vector<DWORD>> children;
  // Starts at 1 because entry 0 heads the walk and its parent is not wanted here. Ids 10, 11, 12,
  // 13 with parents 10, 10, 11 for the last three give 10 the children 11 and 12, and 11 the child
  // 13.
  for (int i = 1; i < n; ++i) children[pParents[i]].push_back(pIds[i]);
  for (int i = 0; i < n; ++i) {
    if (!members[size_t(i)] || listKnown[size_t(i)]) continue;
    auto found = children.find(pIds[i]);
    // A member with no children in the answer may merely lie where the walk stopped, so its list
    // stays unknown. Entry 0 alone is recorded as having none.
    if (found != children.end())
      members[size_t(i)]->CacheIdList(kind, found->second.data(), int(found->second.size()));
    else if (i == 0)
      members[size_t(i)]->CacheIdList(kind, nullptr, 0);
  }
  // Freed last: the ids, records, flags and texts used above all point into this block.
  m_pLoader->FreeQueryResult(pBlock);
  return 0;
}

// ---- carried out by the loader ---------------------------------------------------------------

CCategoryCollection *CCategory::GetSiblings() { return m_pLoader ? m_pLoader->GetSiblings(this) : nullptr; }
// Without a loader these methods return null, which the interface's Hold turns into an empty proxy
// and a result of 0.
CCategoryCollection *CCategory::GetAllSiblings() { return m_pLoader ? m_pLoader->GetAllSiblings(this) : nullptr; }
CCategoryCollection *CCategory::GetAncestorsInPath(CCategory *pOther) {
  return m_pLoader ? m_pLoader->GetAncestorsInPath(this, pOther) : nullptr;
}
CCategoryCollection *CCategory::GetDescendants(LONG depth1, LONG depth2) {
  return m_pLoader ? m_pLoader->GetDescendants(this, depth1, depth2) : nullptr;
}
LONG CCategory::GetDescendantsBetween(CCategoryCollectionProxy &result, CCategoryCollectionProxy &ancestors,
                                      CLevel *pLevel, CCategory *pOther) {
  // Returns a status instead of a collection, so here a missing loader does show as a failure.
  return m_pLoader ? m_pLoader->GetDescendantsBetween(this, result, ancestors, pLevel, pOther) : kQueryFailed;
}
CLevelCollection *CCategory::GetChildLevels() { return m_pLoader ? m_pLoader->GetChildLevels(this) : nullptr; }
CLevelCollection *CCategory::GetParentLevels() { return m_pLoader ? m_pLoader->GetParentLevels(this) : nullptr; }
BOOL CCategory::IsRelated(CCategory *pOther, BOOL bFlag) {
  return m_pLoader ? m_pLoader->IsRelated(this, pOther, bFlag) : 0;
}
