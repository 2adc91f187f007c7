// The session's metadata reads: category records through the ring cache,
// relations, levels, texts and the query wrappers.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "EntityCollection.h"
#include "ZRDSClient.h"
#include "ZRServerAPI.h"

namespace {

// The all-ones id stands for "no category": GetCategory and GetDepth turn it away with
// ZRS_NO_ENTITY before the client is asked.
constexpr DWORD kNoId = 0xFFFFFFFFu;

// The client may report more entries than the buffer could take. With 7 returned and room for 5
// the result is 5, so a later SetSize never exposes ids that were not written.
WORD ClampCount(WORD returned, WORD capacity) { return returned < capacity ? returned : capacity; }

}  // namespace

// ---- ring cache --------------------------------------------------------------------

void CZRServerAPI::FreeRing() {
  // The inline slot is a member of the session and did not come from calloc, so it must not reach
  // free.
  if (m_pRingBase && m_pRingBase != &m_inlineSlot) std::free(m_pRingBase);
  m_pRingBase = nullptr;
}

// Replaces the ring and drops every cached record, so pointers handed out from the old ring end
// here. A size below 2 or a failed allocation falls back to the inline slot, which keeps
// m_pRingBase non-null and lets GetCategory go on with one cached record. Only the failed
// allocation is reported, as ZRS_NO_MEMORY.
LONG CZRServerAPI::SetCacheSize(int size) {
  FreeRing();
  LONG result = ZRS_OK;
  if (size >= 2) {
    m_pRingBase = static_cast<ZRDS_CATEGORY *>(std::calloc(size_t(size), sizeof(ZRDS_CATEGORY)));
    if (m_pRingBase)
      m_nRingCapacity = size;
    else
      result = ZRS_NO_MEMORY;
  }
  if (!m_pRingBase) {
    m_pRingBase = &m_inlineSlot;
    m_nRingCapacity = 1;
  }
  EmptyRing();
  return result;
}

// The old records stay in memory, but a count of zero keeps FindInRing from looking at them.
void CZRServerAPI::EmptyRing() {
  m_nRingCount = 0;
  m_pLastHit = m_pRingHigh = m_pRingNext = m_pRingBase;
}

// Searches backwards from the last hit, the most recent records first.
ZRDS_CATEGORY *CZRServerAPI::FindInRing(DWORD id) {
  ZRDS_CATEGORY *record = m_pLastHit;
  for (LONG i = 0; i < m_nRingCount; ++i) {
    if (record->id == id) return record;
    // Below the base the walk goes on at the highest filled slot, not at the end of the
    // allocation, so unfilled slots are not compared. With slots 0 to 2 filled and the last hit at
    // 1, the order is 1, 0, 2.
    record = record == m_pRingBase ? m_pRingHigh : record - 1;
  }
  return nullptr;
}

// While the ring fills, each record takes the next free slot and m_pRingHigh moves with it. Once
// full, the oldest record is overwritten: with a capacity of 3 the fourth record lands in slot 0.
void CZRServerAPI::StoreInRing(const ZRDS_CATEGORY &record) {
  if (m_nRingCount < m_nRingCapacity) {
    ++m_nRingCount;
    m_pRingHigh = m_pRingNext = m_pRingBase + (m_nRingCount - 1);
  }
  *m_pRingNext = record;
  m_pLastHit = m_pRingNext;
  if (++m_pRingNext == m_pRingBase + m_nRingCapacity) m_pRingNext = m_pRingBase;
}

// ---- categories ----------------------------------------------------------------------

LONG CZRServerAPI::GetCategory(DWORD id, const ZRDS_CATEGORY *&record) {
  // The lookup goes from the ring to the root map to the client. The pointer returned belongs to
  // the session, and a later miss may overwrite the ring slot behind it; a caller that needs the
  // record for longer copies it, as GetCategoryRecord does.
  record = nullptr;
  if (id == kNoId) return ZRS_NO_ENTITY;
  if (ZRDS_CATEGORY *hit = FindInRing(id)) {
    // Moving the last hit makes the next search start here, so reading several fields of one
    // category in a row matches at the first comparison.
    m_pLastHit = hit;
    record = hit;
    return ZRS_OK;
  }
  ZRDS_CATEGORY *root = nullptr;
  // Root records already lie in the open result, so they are served from there and take up no ring
  // slot.
  if (m_rootMap.Lookup(id, root)) {
    record = root;
    return ZRS_OK;
  }
  // Fetching into a local keeps a failed call from spoiling a ring slot that still holds a good
  // record.
  ZRDS_CATEGORY fetched;
  if (zrdsGetCategory(m_handle, id, &fetched) != 0) {
    // HandleError can throw for a fatal code; otherwise the caller gets ZRS_FAILED and a null
    // record.
    HandleError();
    return ZRS_FAILED;
  }
  StoreInRing(fetched);
  // StoreInRing has just set the last hit to the slot of the new record.
  record = m_pLastHit;
  return ZRS_OK;
}

LONG CZRServerAPI::GetCategoryRecord(DWORD id, ZRDS_CATEGORY *out) {
  if (!out) return ZRS_NO_OUTPUT;
  const ZRDS_CATEGORY *record;
  LONG result = GetCategory(id, record);
  // On failure the caller's record is left untouched.
  if (result == ZRS_OK) *out = *record;
  return result;
}

namespace {

// Reads one field of a category record through the session.
template <class T, class Field>
LONG ReadCategoryField(CZRServerAPI &session, DWORD id, T &out, Field field) {
  const ZRDS_CATEGORY *record;
  LONG result = session.GetCategory(id, record);
  // The output is written only on success, so callers that need a defined value preset it, as
  // IsMeasureCategory does with 0.
  if (result == ZRS_OK) out = record->*field;
  return result;
}

}  // namespace

LONG CZRServerAPI::GetCategoryDimension(DWORD id, DWORD &out) {
  return ReadCategoryField(*this, id, out, &ZRDS_CATEGORY::dimensionId);
}
LONG CZRServerAPI::GetCategoryLevel(DWORD id, DWORD &out) {
  return ReadCategoryField(*this, id, out, &ZRDS_CATEGORY::levelId);
}
LONG CZRServerAPI::GetCategoryStatus(DWORD id, DWORD &out) {
  return ReadCategoryField(*this, id, out, &ZRDS_CATEGORY::status);
}
// Rollup counts come from childCount, the others from stepchildCount. GetRelatives sizes its array
// by the same pairing, so the two must change together.
LONG CZRServerAPI::GetRollupChildCount(DWORD id, WORD &out) {
  return ReadCategoryField(*this, id, out, &ZRDS_CATEGORY::childCount);
}
LONG CZRServerAPI::GetChildCount(DWORD id, WORD &out) {
  return ReadCategoryField(*this, id, out, &ZRDS_CATEGORY::stepchildCount);
}
LONG CZRServerAPI::GetRollupParentCount(DWORD id, WORD &out) {
  return ReadCategoryField(*this, id, out, &ZRDS_CATEGORY::parentCount);
}
LONG CZRServerAPI::GetParentCount(DWORD id, WORD &out) {
  return ReadCategoryField(*this, id, out, &ZRDS_CATEGORY::stepparentCount);
}

// An id of 0 and a failed read both answer 0, so the caller cannot tell a failure from an ordinary
// category.
BOOL CZRServerAPI::IsMeasureCategory(DWORD id) {
  DWORD status = 0;
  if (id == 0 || GetCategoryStatus(id, status) != ZRS_OK) return 0;
  return (status & ZRDS_STATUS_MEASURE) != 0;
}

// Follows one link at most and falls back to the id itself, also when the read fails, so the
// result is ZRS_OK in each case. A category 40 linked to 12 gives 12; with a link of 0 it gives
// 40.
LONG CZRServerAPI::ResolveCategoryLink(DWORD id, DWORD &out) {
  DWORD linked = 0;
  out = ReadCategoryField(*this, id, linked, &ZRDS_CATEGORY::linkedCategoryId) == ZRS_OK && linked ? linked : id;
  return ZRS_OK;
}

// ---- relations -------------------------------------------------------------------------

LONG CZRServerAPI::GetRelatives(DWORD id, CDWordArray &ids, WORD &count, BYTE rollup, BOOL children) {
  // Callers must go by count, not by the array size: with no relatives the array keeps its earlier
  // contents, and after a client error it keeps the size set for the call.
  count = 0;
  const ZRDS_CATEGORY *record;
  if (GetCategory(id, record) != ZRS_OK) return ZRS_FAILED;
  // The counts in the category's own record give the buffer size, which saves a separate counting
  // call to the client.
  WORD expected = children ? (rollup ? record->childCount : record->stepchildCount)
                           : (rollup ? record->parentCount : record->stepparentCount);
  if (expected == 0) return ZRS_OK;
  try {
    ids.SetSize(expected);
  } catch (const CMemoryException &) {
    return ZRS_NO_MEMORY;
  }
  WORD returned = 0;
  WORD status = children ? zrdsGetChildren(m_handle, id, ids.GetData(), expected, rollup, &returned)
                         : zrdsGetParents(m_handle, id, ids.GetData(), expected, rollup, &returned);
  if (status != 0) {
    HandleError();
    return ZRS_FAILED;
  }
  // Only the ids the client wrote are kept.
  count = ClampCount(returned, expected);
  ids.SetSize(count);
  return ZRS_OK;
}

LONG CZRServerAPI::GetChildren(DWORD id, CDWordArray &ids, WORD &count, BYTE rollup) {
  return GetRelatives(id, ids, count, rollup, 1);
}

LONG CZRServerAPI::GetParents(DWORD id, CDWordArray &ids, WORD &count, BYTE rollup) {
  return GetRelatives(id, ids, count, rollup, 0);
}

// A null buffer with no capacity asks the client for the count alone. Since a failure also returns
// 0, pFailed is the way to tell it from a category without children.
BOOL CZRServerAPI::HasChildren(DWORD id, BYTE rollup, BOOL *pFailed) {
  WORD count = 0;
  BOOL failed = Checked(zrdsGetChildren(m_handle, id, nullptr, 0, rollup, &count)) != 0;
  if (pFailed) *pFailed = failed;
  return !failed && count != 0;
}

BOOL CZRServerAPI::HasParents(DWORD id, BYTE rollup, BOOL *pFailed) {
  WORD count = 0;
  BOOL failed = Checked(zrdsGetParents(m_handle, id, nullptr, 0, rollup, &count)) != 0;
  if (pFailed) *pFailed = failed;
  return !failed && count != 0;
}

// Counts the steps up to a category without a rollup parent: for 9 under 4 under 1 the depth is 2.
// If a read fails on the way, its code is returned and the steps counted so far stay in the
// output.
LONG CZRServerAPI::GetDepth(DWORD id, DWORD *count) {
  if (id == 0 || id == kNoId) return ZRS_NO_ENTITY;
  if (!count) return ZRS_NO_OUTPUT;
  *count = 0;
  CDWordArray parents;
  DWORD current = id;
  // The cube decides the links: a category met twice is a circle, which has
  // no depth; the distinct ancestors counted so far stand, and the walk
  // fails. A hierarchy is never deeper than a 16-bit count.
  std::unordered_set<DWORD> seen{id};
  while (*count < 0xFFFF) {
    WORD found = 0;
    LONG result = GetParents(current, parents, found, 1);
    if (result != ZRS_OK) return result;
    if (found == 0) break;
    // Only the first parent is followed, so with several parents the depth is that of the first
    // path.
    current = parents[0];
    if (!seen.insert(current).second) return ZRS_FAILED;
    ++*count;
  }
  return ZRS_OK;
}

// The search covers the starting category as well as its descendants. Finding none is no error:
// the result is ZRS_OK with an output of 0.
LONG CZRServerAPI::FindMeasureCategory(DWORD id, DWORD &out) {
  out = 0;
  // Depth first, children in their order; visited ids are not walked twice.
  CDWordArray pending;
  CMap<DWORD, DWORD, BYTE, BYTE> visited;
  pending.Add(id);
  while (!pending.IsEmpty()) {
    // The array serves as a stack, with its last element taken next.
    DWORD current = pending[pending.GetUpperBound()];
    pending.RemoveAt(pending.GetUpperBound());
    BYTE seen;
    // A category with two parents can be pushed twice before it is reached, so the check is made
    // on taking it out.
    if (visited.Lookup(current, seen)) continue;
    visited.SetAt(current, 1);
    if (IsMeasureCategory(current)) {
      out = current;
      return ZRS_OK;
    }
    CDWordArray children;
    WORD count = 0;
    // A failed read gives up this branch only; the rest of the stack is still searched.
    if (GetChildren(current, children, count, 1) != ZRS_OK) continue;
    // Pushed in reverse so that the first child ends on top: children 5, 6, 7 go in as 7, 6, 5,
    // and 5 is taken next.
    for (int i = count - 1; i >= 0; --i) pending.Add(children[i]);
  }
  return ZRS_OK;
}

LONG CZRServerAPI::GetAncestorsInPath(DWORD id, DWORD pathId, CDWordArray &ids) {
  WORD count = 0;
  if (zrdsGetAncestorsInPath(m_handle, id, pathId, 0, nullptr, &count) != 0) {
    // If the given path is refused, the call is tried once more with path 0, and the later fetch
    // uses the same value so that count and ids agree. Only the second refusal reaches
    // HandleError.
    pathId = 0;
    if (zrdsGetAncestorsInPath(m_handle, id, pathId, 0, nullptr, &count) != 0) {
      ids.RemoveAll();
      HandleError();
      return ZRS_FAILED;
    }
  }
  try {
    ids.SetSize(count);
  } catch (const CMemoryException &) {
    return ZRS_NO_MEMORY;
  }
  WORD returned = 0;
  if (count && zrdsGetAncestorsInPath(m_handle, id, pathId, count, ids.GetData(), &returned) != 0) {
    // The array is emptied first because HandleError may throw and not come back.
    ids.RemoveAll();
    HandleError();
    return ZRS_FAILED;
  }
  ids.SetSize(ClampCount(returned, count));
  return ZRS_OK;
}

LONG CZRServerAPI::GetLevelsOf(const DWORD *levelIds, WORD levelCount, CDWordArray &ids, WORD &count,
                               BOOL children) {
  count = 0;
  // The cube's whole level count is the upper limit for the answer, so no counting call is needed.
  WORD capacity = GetLevelCount();
  if (capacity == 0) return ZRS_OK;
  ids.SetSize(capacity);
  WORD returned = 0;
  WORD status = children ? zrdsGetChildLevels(m_handle, levelIds, levelCount, ids.GetData(), capacity, &returned)
                         : zrdsGetParentLevels(m_handle, levelIds, levelCount, ids.GetData(), capacity, &returned);
  // An empty answer is also passed to HandleError, which looks up the client's own error code. The
  // status returned stays that of the call.
  if (status != 0 || returned == 0) HandleError();
  count = status ? 0 : ClampCount(returned, capacity);
  ids.SetSize(count);
  return status;
}

LONG CZRServerAPI::GetLevelsOf(CEntityCollectionBase &levels, CDWordArray &ids, WORD &count, BOOL children) {
  const CDWordArray &levelIds = levels.GetIds();
  // The client takes a 16-bit count; a cube has no more levels than that.
  WORD levelCount = static_cast<WORD>(std::min<int>(levelIds.GetSize(), 0xFFFF));
  return GetLevelsOf(levelIds.GetData(), levelCount, ids, count, children);
}

LONG CZRServerAPI::GetChildLevels(CEntityCollectionBase &levels, CDWordArray &ids, WORD &count) {
  return GetLevelsOf(levels, ids, count, 1);
}

LONG CZRServerAPI::GetParentLevels(CEntityCollectionBase &levels, CDWordArray &ids, WORD &count) {
  return GetLevelsOf(levels, ids, count, 0);
}

LONG CZRServerAPI::GetChildLevels(const DWORD *levelIds, WORD levelCount, CDWordArray &ids, WORD &count) {
  return GetLevelsOf(levelIds, levelCount, ids, count, 1);
}

LONG CZRServerAPI::GetParentLevels(const DWORD *levelIds, WORD levelCount, CDWordArray &ids, WORD &count) {
  return GetLevelsOf(levelIds, levelCount, ids, count, 0);
}

LONG CZRServerAPI::GetLevelList(CDWordArray &ids, WORD &count) {
  count = 0;
  // The ids indexed at open answer without a call to the client, which is asked only when that
  // list is empty.
  if (!m_levelIds.IsEmpty()) {
    ids.RemoveAll();
    ids.Append(m_levelIds);
    count = static_cast<WORD>(m_levelIds.GetSize());
    return ZRS_OK;
  }
  WORD capacity = GetLevelCount();
  if (capacity == 0) return ZRS_OK;
  ids.SetSize(capacity);
  WORD returned = 0;
  WORD status = zrdsGetLevelList(m_handle, ids.GetData(), capacity, &returned);
  if (status != 0 || returned == 0) HandleError();
  count = status ? 0 : ClampCount(returned, capacity);
  ids.SetSize(count);
  return status;
}

// ---- records of the cube's fixed parts --------------------------------------------------

LONG CZRServerAPI::GetLevel(DWORD id, ZRDS_LEVEL *out) {
  if (!out) return ZRS_NO_OUTPUT;
  ZRDS_LEVEL *record = nullptr;
  // The record is copied out of the open result, so the caller's copy outlives the close of the
  // cube.
  if (m_levelMap.Lookup(id, record)) {
    *out = *record;
    return ZRS_OK;
  }
  // Unlike GetDimension and GetMeasure, a failure here does not go through HandleError, so it
  // neither throws nor starts the lost-connection handling.
  return zrdsGetLevel(m_handle, id, out) == 0 ? ZRS_OK : ZRS_FAILED;
}

LONG CZRServerAPI::GetDimension(DWORD id, ZRDS_DIMENSION *out) {
  if (!out) return ZRS_NO_OUTPUT;
  ZRDS_DIMENSION *record = nullptr;
  if (m_dimensionMap.Lookup(id, record)) {
    *out = *record;
    return ZRS_OK;
  }
  return Checked(zrdsGetDimension(m_handle, id, out)) == 0 ? ZRS_OK : ZRS_FAILED;
}

LONG CZRServerAPI::GetMeasure(DWORD id, ZRDS_MEASURE *out) {
  if (!out) return ZRS_NO_OUTPUT;
  ZRDS_MEASURE *record = nullptr;
  if (m_measureMap.Lookup(id, record)) {
    *out = *record;
    return ZRS_OK;
  }
  return Checked(zrdsGetMeasure(m_handle, id, out)) == 0 ? ZRS_OK : ZRS_FAILED;
}

// ---- texts -------------------------------------------------------------------------------

LONG CZRServerAPI::GetTextOfKind(CString &out, DWORD id, WORD kind) {
  try {
    return ZrdsGetText(m_handle, id, kind, out) == 0 ? ZRS_OK : ZRS_FAILED;
  } catch (const CMemoryException &) {
    out.Empty();
    return ZRS_NO_MEMORY;
  }
}

LONG CZRServerAPI::GetText(CString &out, DWORD id, WORD kind) {
  LONG result = GetTextOfKind(out, id, kind);
  // Only a short label has a fallback, and an empty one counts as missing. The result is then that
  // of the long label read.
  if (kind == ZRDS_TEXT_SHORT_LABEL && (result != ZRS_OK || out.IsEmpty()))
    result = GetTextOfKind(out, id, ZRDS_TEXT_LONG_LABEL);
  return result;
}

// ---- queries ---------------------------------------------------------------------------------

WORD CZRServerAPI::XQuery(const DWORD *contextIds, const BYTE *request, DWORD requestLength, DWORD requestCount,
                          DWORD option, ZRDS_RESULT *results) {
  // Checked returns the client's status unchanged after HandleError has seen it, so callers still
  // have to test it; a fatal code leaves as a thrown CString instead.
  return Checked(zrdsXQuery(m_handle, contextIds, request, requestLength, requestCount, option, results, 0, 0));
}

WORD CZRServerAPI::QueryEx(DWORD flags, const BYTE *request, DWORD requestLength, DWORD code, DWORD option,
                           void **result) {
  return Checked(zrdsQueryEx(m_handle, flags, request, requestLength, code, option, result));
}

WORD CZRServerAPI::FilterQuery(DWORD conditionLength, const BYTE *conditions, const BYTE *globals,
                               const DWORD *contextIds, DWORD layerLength, const BYTE *layers,
                               const ZRDS_FILTER_REQUEST *rows, const ZRDS_FILTER_REQUEST *columns,
                               ZRDS_FILTER_RESULT **result) {
  return Checked(zrdsFilterQuery(m_handle, conditionLength, conditions, globals, contextIds, layerLength, layers,
                                 rows, columns, result));
}

WORD CZRServerAPI::ResolveNames(const BYTE *block, WORD dimensionCount, ZRDS_DIMENSION *dimensions, WORD nameCount,
                                ZRDS_CATEGORY *categories) {
  return Checked(zrdsResolveNames(m_handle, block, dimensionCount, dimensions, nameCount, categories));
}

// Returns the id, or -1 on failure. The record found is not put into the ring, so a following
// GetCategory may fetch it again.
LONG CZRServerAPI::FindCategory(DWORD dimensionId, const char *name) {
  ZRDS_CATEGORY record;
  if (Checked(zrdsFindCategory(m_handle, dimensionId, name, &record))) return -1;
  return static_cast<LONG>(record.id);
}

WORD CZRServerAPI::GetHeader(const char *cubePath, char *title, char *description) {
  return Checked(zrdsGetHeader(cubePath, title, description));
}

// The block goes back under the filter-result kind, which fits what FilterQuery hands out.
WORD CZRServerAPI::DestroyQueryResult(void *result) {
  return zrdsDestroyAllocatedObject(m_handle, ZRDS_OBJECT_FILTER_RESULT, result);
}
