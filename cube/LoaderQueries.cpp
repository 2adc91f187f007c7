// The entity loader's relations that need server queries, and the reading
// of query result blocks.
#include <algorithm>
#include <unordered_set>

#include "CategoryFilter.h"
#include "EntityStore.h"
#include "ServerQuery.h"
#include "ZRServerAPI.h"
#include "zrdsquery.h"

namespace {

// The optional arrays of a result block, in the order the table lists them.
constexpr DWORD kArrayBits[] = {ZRDS_QR_RECORDS,          ZRDS_QR_SECOND_IDS,  ZRDS_QR_HAS_CHILDREN,
                                ZRDS_QR_HAS_ALT_CHILDREN, ZRDS_QR_HAS_PARENTS, ZRDS_QR_HAS_ALT_PARENTS};
// Texts have bits of their own because all kinds share the one texts list, while each array bit
// stands for one entry of the block's arrays.
constexpr DWORD kTextBits = ZRDS_QR_TEXT0 | ZRDS_QR_TEXT1 | ZRDS_QR_TEXT2;

int BitCount(DWORD bits) { return __builtin_popcount(bits); }

// Removes 0, 0xFFFFFFFF and later repeats; first occurrences keep their order.
void RemoveDuplicates(CDWordArray &ids) {
  // The ids 5, 0, 7, 5 come out as 5, 7. The survivors go to a second array so that the indices of
  // the one being walked don't shift.
  std::unordered_set<DWORD> seen;
  CDWordArray kept;
  for (int i = 0; i < ids.GetSize(); ++i) {
    DWORD id = ids[i];
    if (id == 0 || id == kInvalidEntityId || !seen.insert(id).second) continue;
    kept.Add(id);
  }
  ids.RemoveAll();
  ids.Append(kept);
}

}  // namespace

// ---- the filter factory -----------------------------------------------------------------

CFilterFactory *CEntityLoader::GetFilterFactory() {
  // A factory set through SetFilterFactory is used as it is. Otherwise the first call makes one
  // and later calls return the same object; without a store it gets a null heap.
  if (!m_pFilterFactory) {
    m_pOwnFilterFactory = new CFilterFactory(m_pStore ? m_pStore->GetHeap() : nullptr, this, m_pFactory, m_pSession);
    m_pFilterFactory = m_pOwnFilterFactory;
  }
  return m_pFilterFactory;
}

// ---- query results ------------------------------------------------------------------------

BOOL CEntityLoader::IsWellFormed(const ZRDS_QUERY_RESULT &block, DWORD code) {
  // An empty block passes whatever the code asks for, since it has no rows to check.
  if (block.count == 0) return 1;
  if (!block.ids) return 0;
  int arrays = 0;
  // The block lists only the arrays asked for, packed together, so the number of set bits is also
  // the number of entries to check.
  for (DWORD bit : kArrayBits) arrays += (code & bit) ? 1 : 0;
  if (arrays && !block.arrays) return 0;
  for (int i = 0; i < arrays; ++i)
    if (!block.arrays[i]) return 0;
  int kinds = BitCount(code & kTextBits);
  if (!kinds) return 1;
  if (!block.texts) return 0;
  // At most one record per asked kind and category, then the end.
  uint64_t bound = uint64_t(block.count) * uint64_t(kinds) + 1;
  // With 3 categories and 2 kinds at most 7 records are looked at, and the seventh must be the end
  // at the latest. A list without an end in that range is refused, which keeps the walk in
  // FillFromQueryResult from running on.
  for (uint64_t i = 0; i < bound; ++i) {
    const ZRDS_TEXT_VAL &text = block.texts[i];
    if (text.id == 0) return 1;
    if (text.length && !text.text) return 0;
  }
  return 0;
}

void CEntityLoader::FreeQueryResult(ZRDS_QUERY_RESULT *pBlock) {
  // Nothing more can be done about a block the client does not take back.
  if (pBlock && m_pSession) zrdsDestroyAllocatedObject(m_pSession->GetHandle(), ZRDS_OBJECT_QUERY_RESULT, pBlock);
}

LONG CEntityLoader::TakeQueryResult(ZRDS_QUERY_RESULT *pBlock, CCategoryCollectionProxy &result,
                                    CCategoryCollectionProxy &second, DWORD code) {
  // Only the result proxy is emptied; the second proxy keeps its collection. FillFromQueryResult
  // alone would leave both proxies as they were for a count of 0.
  if (pBlock && pBlock->count == 0) {
    result.SetCollection(nullptr);
    FreeQueryResult(pBlock);
    return 0;
  }
  return FillFromQueryResult(pBlock, result, second, code);
}

LONG CEntityLoader::FillFromQueryResult(ZRDS_QUERY_RESULT *pBlock, CCategoryCollectionProxy &result,
                                        CCategoryCollectionProxy &second, DWORD code) {
  // The block is taken over here: it is given back on failure as well as on success, so callers
  // must not touch it afterwards. The check comes before the first store, so a refused block
  // changes neither proxies nor entities.
  if (!pBlock || !m_pFactory || !IsWellFormed(*pBlock, code)) {
    FreeQueryResult(pBlock);
    return kQueryFailed;
  }
  const int n = int(std::min<DWORD>(pBlock->count, INT32_MAX));
  // The arrays the code asks for, in table order.
  const void *arrays[6] = {};
  // Spreads the packed entries over fixed places. If the code asks for records and the has-parents
  // flags only, arrays[0] gets the block's entry 0, arrays[4] gets entry 1 and the rest stay null,
  // which the loop below reads as not asked for.
  for (int k = 0, next = 0; k < 6; ++k)
    if (code & kArrayBits[k]) arrays[k] = pBlock->arrays[next++];
  const auto *pRecords = static_cast<const ZRDS_CATEGORY *>(arrays[0]);
  const auto *pSecond = static_cast<const DWORD *>(arrays[1]);

  if (n > 0) result.SetCollection(m_pFactory->MakeCategoryCollection(pBlock->ids, n));
  for (int i = 0; i < n; ++i) {
    // Asked for without details, because the block may bring the record itself and a separate load
    // for each row would be wasted.
    CCategory *pCategory = GetCategory(pRecords ? pRecords[i].id : pBlock->ids[i], FALSE);
    if (!pCategory) continue;
    // An entity that is already loaded keeps its details; the relation flags below are noted in
    // either case.
    if (pRecords && pCategory->GetLoadState() == 0) LoadCategoryDetails(pCategory, &pRecords[i]);
    if (arrays[2]) pCategory->NoteChildren(static_cast<const BYTE *>(arrays[2])[i]);
    if (arrays[3]) pCategory->NoteNonRollupChildren(static_cast<const BYTE *>(arrays[3])[i]);
    if (arrays[4]) pCategory->NoteParents(static_cast<const BYTE *>(arrays[4])[i]);
    if (arrays[5]) pCategory->NoteNonRollupParents(static_cast<const BYTE *>(arrays[5])[i]);
  }
  CCategory *pEntity = nullptr;
  DWORD lastId = 0;
  for (const ZRDS_TEXT_VAL *pText = pBlock->texts; pText && pText->id != 0; ++pText) {
    if (pText->length == 0) continue;
    // Consecutive records of one category share a lookup. After a failed lookup pEntity is null,
    // so the next record tries again even with the same id.
    if (!pEntity || pText->id != lastId) {
      pEntity = GetCategory(pText->id, FALSE);
      lastId = pText->id;
    }
    // Kinds 0 to 7 and 10 are stored under their own number, any other, such as 8, under -2.
    if (pEntity) pEntity->SetText(pText->text, pText->length, MapTextKind(pText->kind));
  }
  // The second ids run parallel to the first and so have the same count. The block is given back
  // only after this last read from it.
  if (pSecond) second.SetCollection(m_pFactory->MakeCategoryCollection(pSecond, n));
  FreeQueryResult(pBlock);
  return 0;
}

// ---- relations ------------------------------------------------------------------------------

CCategoryCollection *CEntityLoader::SiblingsUnder(const CDWordArray &parents) {
  // The category whose siblings are wanted is not taken out: as a child of its own parents it can
  // be in the answer.
  CDWordArray siblings;
  WORD count = 0;
  for (int i = 0; i < parents.GetSize(); ++i) {
    CDWordArray children;
    // A parent whose children cannot be had is passed over.
    if (m_pSession->GetChildren(parents[i], children, count, 1) == ZRS_OK) siblings.Append(children);
  }
  RemoveDuplicates(siblings);
  return m_pFactory->MakeCategoryCollection(siblings);
}

// The last argument of GetParents and GetChildren is 1 for rollup relations and 0 for the others.
// A root is answered with null before the server is asked.
CCategoryCollection *CEntityLoader::GetSiblings(CCategory *pCategory) {
  if (!m_pSession || !m_pFactory) return nullptr;
  CDimension *pDimension = pCategory->GetDimension();
  if (pDimension && pDimension->GetRootCategoryId() == pCategory->GetId()) return nullptr;
  CDWordArray parents;
  WORD count = 0;
  if (m_pSession->GetParents(pCategory->GetId(), parents, count, 1) != ZRS_OK) return nullptr;
  return SiblingsUnder(parents);
}

// Both parent lists must be had, or the answer is null. A parent in both lists is asked for its
// children twice, and RemoveDuplicates drops the repeats. Even under the alternate parents only
// rollup children are collected.
CCategoryCollection *CEntityLoader::GetAllSiblings(CCategory *pCategory) {
  if (!m_pSession || !m_pFactory) return nullptr;
  CDWordArray parents, alternate;
  WORD count = 0;
  if (m_pSession->GetParents(pCategory->GetId(), parents, count, 1) != ZRS_OK ||
      m_pSession->GetParents(pCategory->GetId(), alternate, count, 0) != ZRS_OK)
    return nullptr;
  parents.Append(alternate);
  return SiblingsUnder(parents);
}

CCategoryCollection *CEntityLoader::GetAncestorsInPath(CCategory *pCategory, CCategory *pOther) {
  if (!m_pSession || !m_pFactory) return nullptr;
  CDWordArray ids;
  // A null pOther is passed on as id 0. The ids keep the order in which the server gives them.
  if (m_pSession->GetAncestorsInPath(pCategory->GetId(), pOther ? pOther->GetId() : 0, ids) != ZRS_OK) return nullptr;
  return m_pFactory->MakeCategoryCollection(ids);
}

CCategoryCollection *CEntityLoader::GetDescendants(CCategory *pCategory, LONG depth1, LONG depth2) {
  CFilterFactory *pFilters = GetFilterFactory();
  CHierarchyFilter *pFilter = pFilters->CreateHierarchyFilterWithDepths(pCategory, 8, depth1, depth2);
  if (!pFilter || !m_pFactory) {
    // Either pointer may be the missing one here; deleting a null filter does nothing.
    delete pFilter;
    return nullptr;
  }
  CCategoryCollectionProxy found;
  LONG result = pFilters->RunFilter(pFilter, found);
  delete pFilter;
  CCategoryCollection *pFound = found.GetCollection();
  if (result != 0 || !pFound) return nullptr;
  CDWordArray ids;
  // The filter's answer may hold the category itself: for category 4, the ids 4, 9, 12 become 9,
  // 12. If nothing is left the answer is null, so callers can't tell a category without
  // descendants from a failed query.
  for (int i = 0; i < pFound->GetCount(); ++i)
    if (pFound->GetIdAt(i) != pCategory->GetId()) ids.Add(pFound->GetIdAt(i));
  return ids.IsEmpty() ? nullptr : m_pFactory->MakeCategoryCollection(ids);
}

LONG CEntityLoader::GetDescendantsBetween(CCategory *pCategory, CCategoryCollectionProxy &result,
                                          CCategoryCollectionProxy &ancestors, CLevel *pLevel, CCategory *pOther) {
  CHierarchyFilter *pFilter = GetFilterFactory()->CreateHierarchyFilterWithBounds(pCategory, 8, pOther, pLevel);
  if (!pFilter) return kQueryFailed;
  LONG answer;
  {
    // The second-ids code is what brings the ancestors into the second proxy. The inner block ends
    // the query's life before the filter it was given is deleted.
    CServerQuery query(QUERY_CODE_SECOND_IDS, this, pFilter);
    answer = query.RunInto(result, ancestors, TRUE);
  }
  delete pFilter;
  return answer;
}

namespace {

// Shared by the child and parent level calls, which differ only in the session method. Those take
// a collection, so the single category is wrapped in one that the proxy holds during the call. A
// failed call and an empty answer both give null.
template <class CALL>
CLevelCollection *LevelsOfCategory(CEntityCollectionFactory *pFactory, CCategory *pCategory, CALL call) {
  if (!pFactory) return nullptr;
  CCategoryCollectionProxy one;
  one.SetCollection(pFactory->MakeCategoryCollection(pCategory));
  CDWordArray ids;
  WORD count = 0;
  if (call(*one.GetCollection(), ids, count) != 0 || count == 0 || ids.IsEmpty()) return nullptr;
  return pFactory->MakeLevelCollection(ids);
}

}  // namespace

CLevelCollection *CEntityLoader::GetChildLevels(CCategory *pCategory) {
  if (!m_pSession) return nullptr;
  return LevelsOfCategory(m_pFactory, pCategory, [this](CEntityCollectionBase &c, CDWordArray &ids, WORD &n) {
    return m_pSession->GetChildLevels(c, ids, n);
  });
}

CLevelCollection *CEntityLoader::GetParentLevels(CCategory *pCategory) {
  if (!m_pSession) return nullptr;
  return LevelsOfCategory(m_pFactory, pCategory, [this](CEntityCollectionBase &c, CDWordArray &ids, WORD &n) {
    return m_pSession->GetParentLevels(c, ids, n);
  });
}

BOOL CEntityLoader::IsRelated(CCategory *pCategory, CCategory *pOther, BOOL bFlag) {
  if (!pOther) return 0;
  if (pCategory->GetId() == pOther->GetId()) return 1;
  // Categories of different dimensions can't lie under each other, so no query is spent on them.
  if (pCategory->GetDimension() != pOther->GetDimension()) return 0;
  CFilterFactory *pFilters = GetFilterFactory();
  CHierarchyFilter *pUnder = pFilters->CreateHierarchyFilterOfLevel(pOther, bFlag ? 17 : 10);
  if (!pUnder) return 0;
  // Combines the filter under pOther with the category, so that the query's answer is non-empty
  // just when the category is found there. Until the compound filter exists pUnder has to be
  // deleted here; afterwards only the compound filter is deleted.
  CCompoundFilter *pBoth = pFilters->CreateCompoundFilter(pUnder, pCategory, 1);
  if (!pBoth) {
    delete pUnder;
    return 0;
  }
  CCategoryCollectionProxy found;
  LONG result;
  {
    CServerQuery query(QUERY_CODE_PLAIN, this, pBoth);
    result = query.Run(found, TRUE);
  }
  delete pBoth;
  // A failed query counts as not related.
  return result == 0 && found.GetCount() > 0;
}
