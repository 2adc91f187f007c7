/*
 * Caches cell values in one block of records that move between a free list and a recency list. A
 * lookup or store turns positions into row and column keys through the key map, then finds the
 * record through the short-key or the long-key index. A store that finds no record takes a free
 * one, or else the least recently used one, whose index entry must go before the record serves
 * another cell. The fetch classes build on this: CFetchWindow grows a rectangle by probing the
 * cache for missing cells, and CFetchRegions walks a list of rectangles cell by cell.
 */
#include "ValueCache.h"

#include <cstdint>
#include <cstdlib>
#include <new>

#include "AxisMember.h"
#include "DGCache.h"
#include "FormatList.h"
#include "MainDoc.h"
#include "ReportAxes.h"

// ---- CCellKeyMap ----------------------------------------------------------------

DWORD CCellKeyMap::KeyOf(int nAxis, int nIndex, int nList) const {
  return m_pAxes ? m_pAxes->GetMemberKeyId(nAxis, nIndex, nList) : 0;
}

int CCellKeyMap::MemberCount(int nAxis, int nList) const {
  return m_pAxes ? m_pAxes->GetMemberCount(nAxis, nList) : 0;
}

BOOL CCellKeyMap::HasTrailingSummary(int nAxis) const {
  return m_pAxes ? m_pAxes->HasTrailingSummary(nAxis) : 0;
}

// ---- CValueCache ----------------------------------------------------------------

namespace {

// Keys of two 16-bit ids share one 32-bit word, which hashes and compares
// faster; every other pair is kept whole.
BOOL IsShortKey(DWORD rowKey, DWORD columnKey) { return ((rowKey | columnKey) & 0xFFFF0000u) == 0; }

struct LongKey {
  DWORD row, column;
};
// The long index is built with this key size and is handed the key by address, so padding would
// bring stray bytes into the key.
static_assert(sizeof(LongKey) == 8);

// The entry's index node carries, in its lowest bit, whether the long-key
// index holds it (nodes are pointer-aligned, so the bit is free).
void *TagNode(CDGCache::CEntry *pNode, BOOL bLong) {
  // A null node tagged as long becomes 1, not null, so code must test NodeOf and not the raw
  // m_pIndexNode.
  return reinterpret_cast<void *>(reinterpret_cast<uintptr_t>(pNode) | (bLong ? 1u : 0u));
}
CDGCache::CEntry *NodeOf(const CZRValue *pEntry) {
  return reinterpret_cast<CDGCache::CEntry *>(reinterpret_cast<uintptr_t>(pEntry->m_pIndexNode) & ~uintptr_t{1});
}
BOOL NodeIsLong(const CZRValue *pEntry) { return (reinterpret_cast<uintptr_t>(pEntry->m_pIndexNode) & 1u) != 0; }

}  // namespace

CValueCache::CValueCache(CReportAxes *pAxes, CFormatList *pFormatList)
    : m_pFormatList(pFormatList), m_pAxes(pAxes) {
  m_pKeyMap = new CCellKeyMap(pAxes);
  // A failed allocation here is not fatal: m_pBlock stays null, lookups find nothing, and a later
  // Reset or AllocEntry tries again.
  Reset();
}

CValueCache::~CValueCache() {
  delete m_pLongIndex;
  delete m_pShortIndex;
  // The records were built in place in malloc memory, so the block goes back in one piece; the
  // formats they point to are not owned.
  std::free(m_pBlock);
  delete m_pKeyMap;
}

void CValueCache::AdoptKeyMap(CCellKeyMap *pKeyMap) {
  // The old map is deleted first, so the new one must be a different heap object, and not null,
  // since lookups and stores use it unchecked. Records already cached keep the keys they were
  // stored under.
  delete m_pKeyMap;
  m_pKeyMap = pKeyMap;
}

CZRValue *CValueCache::Reset() {
  if (m_pBlock) return reinterpret_cast<CZRValue *>(m_pBlock);
  m_pMostRecent = m_pLeastRecent = nullptr;
  m_pFreeHead = m_pFreeTail = nullptr;
  m_nUsedBytes = 0;
  m_nCapacity = kCapacity;
  // An index that survived an earlier failed call is kept, so a retry builds just what is still
  // lacking.
  if (!m_pLongIndex) m_pLongIndex = new (std::nothrow) CDGCache(sizeof(LongKey), 0, kExpectedEntries, 0);
  if (!m_pShortIndex) m_pShortIndex = new (std::nothrow) CDGCache(sizeof(DWORD), 0, kExpectedEntries, 0);
  if (!m_pLongIndex || !m_pShortIndex) return nullptr;
  m_pBlock = static_cast<BYTE *>(std::malloc(size_t(m_nCapacity) * sizeof(CZRValue)));
  if (!m_pBlock) return nullptr;
  // This hands out the whole block at once, after which AllocEntry returns null. It does not
  // recurse into Reset, because m_pBlock is already set.
  while (void *p = AllocEntry(sizeof(CZRValue))) {
    CZRValue *pEntry = new (p) CZRValue();  // missing
    AppendToFree(pEntry, pEntry);
  }
  return reinterpret_cast<CZRValue *>(m_pBlock);
}

void *CValueCache::AllocEntry(size_t nSize) {
  if (!m_pBlock && !Reset()) return nullptr;
  size_t limit = size_t(m_nCapacity) * sizeof(CZRValue);
  // Comparing against the remaining space, instead of adding nSize to the used bytes, keeps a huge
  // nSize from wrapping around and passing.
  if (m_nUsedBytes >= limit || nSize > limit - m_nUsedBytes) return nullptr;
  void *p = m_pBlock + m_nUsedBytes;
  m_nUsedBytes += nSize;
  return p;
}

CZRValue *CValueCache::FindEntry(DWORD rowKey, DWORD columnKey) const {
  DWORD value = 0;
  if (IsShortKey(rowKey, columnKey)) {
    // Row key 3 and column key 5 give 0x00030005. Both halves fit 16 bits here, so two different
    // pairs cannot share a word.
    DWORD key = (rowKey << 16) + columnKey;
    if (!m_pShortIndex || !m_pShortIndex->Lookup(&key, value)) return nullptr;
  } else {
    LongKey key{rowKey, columnKey};
    if (!m_pLongIndex || !m_pLongIndex->Lookup(&key, value)) return nullptr;
  }
  // The index holds the entry's number in the block, plus one.
  if (value == 0 || value > DWORD(m_nCapacity) || !m_pBlock) return nullptr;
  // Number 1 is the first record of the block; 0 is left over to mean none.
  return reinterpret_cast<CZRValue *>(m_pBlock) + (value - 1);
}

CZRValue *CValueCache::Find(DWORD rowKey, DWORD columnKey) const { return FindEntry(rowKey, columnKey); }

void CValueCache::LinkAtHead(CZRValue *pEntry) {
  // Both links are overwritten, so the record must already be out of the free list and the recency
  // list.
  pEntry->m_pPrevious = nullptr;
  pEntry->m_pNext = m_pMostRecent;
  if (m_pMostRecent) m_pMostRecent->m_pPrevious = pEntry;
  m_pMostRecent = pEntry;
  if (!m_pLeastRecent) m_pLeastRecent = pEntry;
}

void CValueCache::Unlink(CZRValue *pEntry) {
  // A missing neighbour means the record is an end of the recency list, so that end pointer moves.
  // Calling this for a record on the free list would therefore corrupt m_pMostRecent or
  // m_pLeastRecent.
  if (pEntry->m_pPrevious)
    pEntry->m_pPrevious->m_pNext = pEntry->m_pNext;
  else
    m_pMostRecent = pEntry->m_pNext;
  if (pEntry->m_pNext)
    pEntry->m_pNext->m_pPrevious = pEntry->m_pPrevious;
  else
    m_pLeastRecent = pEntry->m_pPrevious;
  pEntry->m_pPrevious = pEntry->m_pNext = nullptr;
}

int CValueCache::Lookup(int nRow, int nColumn, CZRValue *pOut, int nList, BOOL bWithFormat) {
  CZRValue *pEntry = FindEntry(m_pKeyMap->RowKey(nRow, nList), m_pKeyMap->ColumnKey(nColumn, nList));
  if (!pEntry) {
    pOut->status = ZRV_MISSING;
    return VC_ABSENT;
  }
  // The format is worked out at the first lookup that wants it and then kept in the record, so
  // later lookups of the cell reuse it until it is dropped.
  if (pEntry->status == ZRV_VALUE && !pEntry->m_pFormat && bWithFormat)
    if (CFormatList *pFormats = GetFormatList()) pEntry->m_pFormat = pFormats->GetCellFormat(nRow, nColumn, pEntry, nList);
  pOut->CopyResult(*pEntry);
  pOut->m_pFormat = pEntry->m_pFormat;
  // Every lookup that finds a record counts as a use, even when its status is missing.
  if (pEntry != m_pMostRecent) {
    Unlink(pEntry);
    LinkAtHead(pEntry);
  }
  if (pEntry->status == ZRV_VALUE) return VC_VALUE;
  return pEntry->status == ZRV_MISSING ? VC_ABSENT : VC_CACHED_NON_VALUE;
}

void CValueCache::DropIndexEntry(CZRValue *pEntry) {
  CDGCache::CEntry *pNode = NodeOf(pEntry);
  if (!pNode) return;
  // The number is zeroed before the node is handed back, and FindEntry treats 0 as no record.
  pNode->dwValue = 0;
  (NodeIsLong(pEntry) ? m_pLongIndex : m_pShortIndex)->RemoveEntry(pNode);
  pEntry->m_pIndexNode = nullptr;
}

CZRValue *CValueCache::TakeEntry() {
  // Free records go first, so nothing is evicted until all records of the block are in use.
  CZRValue *pEntry = m_pFreeHead;
  if (pEntry) {
    m_pFreeHead = pEntry->m_pNext;
    if (m_pFreeHead)
      m_pFreeHead->m_pPrevious = nullptr;
    else
      m_pFreeTail = nullptr;
  } else {
    pEntry = m_pLeastRecent;
    if (!pEntry) return nullptr;  // no block
    Unlink(pEntry);
    // Without this the old key pair would still lead to the record and return another cell's
    // value.
    DropIndexEntry(pEntry);
  }
  LinkAtHead(pEntry);
  // SetStatus clears just the head, so the links set by LinkAtHead survive; the format lies
  // outside the head and is cleared separately.
  pEntry->SetStatus(ZRV_MISSING);
  pEntry->m_pFormat = nullptr;
  return pEntry;
}

CZRValue *CValueCache::EntryForStore(DWORD rowKey, DWORD columnKey) {
  m_bEmpty = 0;
  // A record found here keeps its place in the recency order and its format; the caller overwrites
  // the value.
  if (CZRValue *pEntry = FindEntry(rowKey, columnKey)) return pEntry;
  CZRValue *pEntry = TakeEntry();
  if (!pEntry) return nullptr;
  // The first record of the block gets number 1, the last m_nCapacity, matching the range
  // FindEntry accepts.
  DWORD value = DWORD(pEntry - reinterpret_cast<CZRValue *>(m_pBlock)) + 1;
  if (IsShortKey(rowKey, columnKey)) {
    DWORD key = (rowKey << 16) + columnKey;
    pEntry->m_pIndexNode = TagNode(m_pShortIndex->SetAt(&key, value), 0);
  } else {
    LongKey key{rowKey, columnKey};
    pEntry->m_pIndexNode = TagNode(m_pLongIndex->SetAt(&key, value), 1);
  }
  // An index out of memory leaves the entry unfindable; it is recycled in
  // its turn like any other.
  if (!NodeOf(pEntry)) pEntry->m_pIndexNode = nullptr;
  return pEntry;
}

int CValueCache::StoreResult(int nRow, int nColumn, const ZRDS_RESULT *pResult, int nList) {
  CZRValue *pEntry = EntryForStore(m_pKeyMap->RowKey(nRow, nList), m_pKeyMap->ColumnKey(nColumn, nList));
  // Without a block there is no record to fill; the result is dropped and the return value is
  // still 0.
  if (pEntry) pEntry->CopyResult(*pResult);
  return 0;
}

int CValueCache::StoreValue(int nRow, int nColumn, const CZRValue *pValue, int nList) {
  CZRValue *pEntry = EntryForStore(m_pKeyMap->RowKey(nRow, nList), m_pKeyMap->ColumnKey(nColumn, nList));
  if (pEntry) pEntry->CopyValue(*pValue);
  return 0;
}

int CValueCache::StoreMemberValue(CAxisMember *pRowMember, CAxisMember *pColumnMember, const ZRDS_RESULT *pResult) {
  // A null member gives key 0, the key CCellKeyMap also gives when it has no axes.
  DWORD rowKey = pRowMember ? pRowMember->GetKeyId() : 0;
  DWORD columnKey = pColumnMember ? pColumnMember->GetKeyId() : 0;
  if (CZRValue *pEntry = EntryForStore(rowKey, columnKey)) pEntry->CopyResult(*pResult);
  return 0;
}

BOOL CValueCache::IsCached(int nRow, int nColumn, int nList) const {
  // Asking through FindEntry leaves the recency order and the format alone, unlike Lookup. Errors
  // and other statuses count as cached.
  const CZRValue *pEntry = FindEntry(m_pKeyMap->RowKey(nRow, nList), m_pKeyMap->ColumnKey(nColumn, nList));
  return pEntry && pEntry->status != ZRV_MISSING;
}

void CValueCache::MarkMissing(DWORD rowKey, DWORD columnKey) {
  if (CZRValue *pEntry = FindEntry(rowKey, columnKey)) {
    // The record stays in its index and in the recency list, so the next store for this pair fills
    // it again instead of taking another.
    pEntry->SetStatus(ZRV_MISSING);
    pEntry->m_pFormat = nullptr;
  }
}

void CValueCache::ForgetLineFormats(BOOL bColumn, int nLine, int nCount) {
  for (int i = 0; i < nCount; ++i) {
    // nLine stays fixed on one axis while i runs over the other, from 0 to nCount - 1.
    int nRow = bColumn ? i : nLine, nColumn = bColumn ? nLine : i;
    if (CZRValue *pEntry = FindEntry(m_pKeyMap->RowKey(nRow, 1), m_pKeyMap->ColumnKey(nColumn, 1)))
      pEntry->m_pFormat = nullptr;
  }
}

void CValueCache::InvalidateMember(int nAxis, CAxisMember *pMember) {
  if (pMember) InvalidateMemberKey(nAxis, pMember->GetKeyId());
}

void CValueCache::InvalidateMemberKey(int nAxis, DWORD memberKey) {
  if (nAxis != 0 && nAxis != 1) return;
  int nOther = 1 - nAxis;
  int nCount = m_pKeyMap->MemberCount(nOther, 1);
  for (int i = 0; i < nCount; ++i) {
    DWORD otherKey = m_pKeyMap->KeyOf(nOther, i, 1);
    // Keys go in as row, then column, so the fixed member key changes place with the axis. Pairs
    // whose other member is not in list 1 are not reached.
    CZRValue *pEntry = nAxis == 0 ? FindEntry(memberKey, otherKey) : FindEntry(otherKey, memberKey);
    if (pEntry && pEntry->status != ZRV_ERROR) {
      pEntry->SetStatus(ZRV_MISSING);
      pEntry->m_pFormat = nullptr;
    }
  }
}

void CValueCache::AppendToFree(CZRValue *pFirst, CZRValue *pLast) {
  // The last record's m_pNext must already be null, since it becomes the end of the free list and
  // is not written here.
  pFirst->m_pPrevious = m_pFreeTail;
  if (m_pFreeTail)
    m_pFreeTail->m_pNext = pFirst;
  else
    m_pFreeHead = pFirst;
  m_pFreeTail = pLast;
}

void CValueCache::EmptyEntries() {
  if (!m_pMostRecent) return;
  // The whole recency chain is appended in one step, its order and inner links unchanged.
  AppendToFree(m_pMostRecent, m_pLeastRecent);
  // The chain now ends the free list, so the walk stops at its last record. The node pointers must
  // go because RemoveAll drops the nodes they point to.
  for (CZRValue *p = m_pMostRecent; p; p = p->m_pNext) p->m_pIndexNode = nullptr;
  m_pMostRecent = m_pLeastRecent = nullptr;
  if (m_pShortIndex) m_pShortIndex->RemoveAll();
  if (m_pLongIndex) m_pLongIndex->RemoveAll();
}

int CValueCache::SetGridSize(int, int) {
  EmptyEntries();
  m_bEmpty = 1;
  return 0;
}

void CValueCache::Clear() {
  // The flag saves the walk when nothing was stored since the last emptying; the axes and
  // temporary formats are reset either way.
  if (!m_bEmpty) EmptyEntries();
  m_bEmpty = 1;
  m_pKeyMap->ResetAxes();
  // Cached values pointed at the merged formats.
  if (CFormatList *pFormats = GetFormatList()) pFormats->ReleaseTemporaryFormats();
}

CFormatList *CValueCache::GetFormatList() const {
  if (m_pFormatList) return m_pFormatList;
  CMainDoc *pDoc = m_pAxes ? m_pAxes->GetDocument() : nullptr;
  return pDoc ? pDoc->GetFormatList() : nullptr;
}

// ---- CFetchRegions --------------------------------------------------------------

int CFetchRegions::AddRect(const CRect &rect) {
  if (rect.IsRectEmpty()) return 0;
  try {
    // The array takes its elements by non-const reference, so the const argument needs a local
    // copy.
    CRect copy = rect;
    // Clear resets just the count, so slots from an earlier fetch are reused before the array
    // grows.
    if (m_nCount < m_rects.GetSize())
      m_rects[m_nCount] = copy;
    else
      m_rects.Add(copy);
  } catch (...) {
    return 1;
  }
  ++m_nCount;
  return 0;
}

void CFetchRegions::Enter(Iterator &it, int nRect) const {
  // Being past the last rectangle is the end state, which also covers an empty list at Begin.
  if (nRect >= m_nCount) {
    it.nRect = -1;
    return;
  }
  const CRect &r = m_rects[nRect];
  it.nRect = nRect;
  it.nRowOffset = it.nColumnOffset = 0;
  it.nHeight = r.Height();
  it.nWidth = r.Width();
  it.nTop = r.top;
  it.nLeft = r.left;
}

void CFetchRegions::Begin(Iterator &it) const { Enter(it, 0); }

void CFetchRegions::Next(Iterator &it, int &nRow, int &nColumn) const {
  if (it.nRect < 0) return;
  // Cells come row by row. Columns 2 to 3 and rows 5 to 6 give (5,2), (5,3), (6,2), (6,3), and
  // then the next rectangle is entered. AddRect refuses empty rectangles, so the first cell
  // exists.
  nRow = it.nTop + it.nRowOffset;
  nColumn = it.nLeft + it.nColumnOffset;
  if (++it.nColumnOffset < it.nWidth) return;
  it.nColumnOffset = 0;
  if (++it.nRowOffset < it.nHeight) return;
  Enter(it, it.nRect + 1);
}

// ---- CFetchWindow ---------------------------------------------------------------

void CFetchWindow::Init(int nRow, int nColumn, int nCapacity, CValueCache *pCache, int nList, BOOL bWithFormat) {
  m_pCache = pCache;
  m_nTop = m_nBottom = nRow;
  m_nLeft = m_nRight = nColumn;
  m_nCapacity = nCapacity;
  m_nList = nList;
  m_bWithFormat = bWithFormat;
  CCellKeyMap &keys = pCache->GetKeyMap();
  m_nRowBound = keys.MemberCount(0, nList);
  m_nColumnBound = keys.MemberCount(1, nList);
  // The last positions are kept apart from the bounds, because ClampBounds may lower the bounds
  // while the summary strips still lie at the true ends of the axes.
  m_nLastRow = m_nRowBound - 1;
  m_nLastColumn = m_nColumnBound - 1;
}

void CFetchWindow::ClampBounds() {
  // Limits are measured from the current top and left and can only lower the bounds; growth up and
  // left is not affected.
  int nRows = m_nTop + m_nCapacity / 12 - 1;
  if (nRows < m_nRowBound) m_nRowBound = nRows;
  if (m_nLeft + 11 < m_nColumnBound) m_nColumnBound = m_nLeft + 11;
}

BOOL CFetchWindow::IsMissing(int nRow, int nColumn) {
  CZRValue probe;
  // The probe is a full Lookup, so a cached cell becomes most recently used and may get its format
  // attached.
  m_pCache->Lookup(nRow, nColumn, &probe, m_nList, m_bWithFormat);
  return probe.status == ZRV_MISSING;
}

int CFetchWindow::Grow(int32_t &nSide, int nDelta, int nProbeRow, int nProbeColumn, BOOL bLow, int nBound) {
  int32_t nOld = nSide;
  // The sum is formed in 64 bits so that a large step cannot wrap before the range check.
  int64_t nNew = int64_t(nSide) + nDelta;
  if (bLow ? nNew < 0 : nNew >= nBound) return 0;
  nSide = int32_t(nNew);
  // The probe names the new edge's first cell: substitute the moved side.
  if (nProbeRow == INT32_MIN) nProbeRow = nSide;
  if (nProbeColumn == INT32_MIN) nProbeColumn = nSide;
  // The side is already moved, because GetCellCount reads it through the member. With capacity 12,
  // a window of 3 rows by 4 columns cannot gain a column: 15 cells exceed 12, and the side goes
  // back.
  if (GetCellCount() > m_nCapacity || !IsMissing(nProbeRow, nProbeColumn)) {
    nSide = nOld;
    return 0;
  }
  return 1;
}

// INT32_MIN marks the coordinate that follows the moving side; the other one stays at the window's
// top or left.
int CFetchWindow::GrowLeft(int n) { return Grow(m_nLeft, -n, m_nTop, INT32_MIN, 1, 0); }
int CFetchWindow::GrowRight(int n) { return Grow(m_nRight, n, m_nTop, INT32_MIN, 0, m_nColumnBound); }
int CFetchWindow::GrowUp(int n) { return Grow(m_nTop, -n, INT32_MIN, m_nLeft, 1, 0); }
int CFetchWindow::GrowDown(int n) { return Grow(m_nBottom, n, INT32_MIN, m_nLeft, 0, m_nRowBound); }

int CFetchWindow::SummaryRow(CRect &rect) {
  CCellKeyMap &keys = m_pCache->GetKeyMap();
  // A window that already reaches the last row contains the summary cells itself. One probe, at
  // the window's left column, stands for the whole strip.
  if (m_nBottom >= m_nLastRow || !keys.HasTrailingSummary(0) || !IsMissing(m_nLastRow, m_nLeft)) return 0;
  rect = CRect(m_nLeft, m_nLastRow, m_nRight + 1, m_nLastRow + 1);
  return 1;
}

int CFetchWindow::SummaryColumn(CRect &rect) {
  CCellKeyMap &keys = m_pCache->GetKeyMap();
  if (m_nRight >= m_nLastColumn || !keys.HasTrailingSummary(1) || !IsMissing(m_nBottom, m_nLastColumn)) return 0;
  rect = CRect(m_nLastColumn, m_nTop, m_nLastColumn + 1, m_nBottom + 1);
  return 1;
}

int CFetchWindow::Corner(CRect &rect) {
  CCellKeyMap &keys = m_pCache->GetKeyMap();
  // The window holds the corner cell itself only when it reaches both ends.
  if (m_nBottom >= m_nLastRow && m_nRight >= m_nLastColumn) return 0;
  if (!keys.HasTrailingSummary(0) || !keys.HasTrailingSummary(1) || !IsMissing(m_nLastRow, m_nLastColumn)) return 0;
  rect = CRect(m_nLastColumn, m_nLastRow, m_nLastColumn + 1, m_nLastRow + 1);
  return 1;
}
