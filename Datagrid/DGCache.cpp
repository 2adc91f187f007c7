/*
 * A hash table from keys to 32-bit values, with chained buckets whose number is settled at
 * construction. FindLink yields the link that leads to an entry, so lookup, insertion and removal
 * share one search. Entries come from blocks through a free list and return to it on removal,
 * while the blocks themselves are freed by the destructor. CDGExpCache replaces hashing and
 * comparison for byte-stream keys.
 */
#include "DGCache.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ZRByteStream.h"

namespace {

constexpr bool IsPrime(DWORD n) {
  if (n < 2) return false;
  for (DWORD d = 2; d * d <= n; ++d)
    if (n % d == 0) return false;
  return true;
}

// Slot k - 1 gets the largest prime below k * 1024: for k = 1 the search starts at 1023, which is
// 3 * 11 * 31, and steps down to 1021. The last slot is set directly.
constexpr std::array<DWORD, CDGCache::kPrimeCount> MakePrimeTable() {
  std::array<DWORD, CDGCache::kPrimeCount> table{};
  for (DWORD k = 1; k < CDGCache::kPrimeCount; ++k) {
    DWORD p = k * 1024 - 1;
    while (!IsPrime(p)) --p;
    table[k - 1] = p;
  }
  table[CDGCache::kPrimeCount - 1] = 999983;
  return table;
}

constexpr std::array<DWORD, CDGCache::kPrimeCount> kPrimes = MakePrimeTable();
static_assert(kPrimes[0] == 1021 && kPrimes[1] == 2039 && kPrimes[975] == 999389);

}  // namespace

const DWORD *CDGCache::GetPrimeTable() { return kPrimes.data(); }

UINT CDGCache::ChooseBucketCount(DWORD nExpected) {
  // Asks for a quarter more buckets than entries: 1000 expected gives 1250, and the first prime
  // that fits is 2039. The 64-bit sum cannot wrap. Beyond the table the last prime serves and
  // chains grow longer.
  uint64_t m = uint64_t{nExpected} + nExpected / 4;
  for (DWORD p : kPrimes)
    if (p >= m) return p;
  return kPrimes.back();
}

// The owner count is taken for the callers' sake: nothing reads it.
CDGCache::CDGCache(WORD nKeySize, BOOL bKeysByReference, DWORD nExpected, LONG /*nOwnerCount*/)
    : m_nKeyStorageBytes(DWORD{nKeySize} * kBlockEntries + 1),
      m_nKeySize(nKeySize),
      m_nBuckets(ChooseBucketCount(nExpected)),
      m_bCopyKeys(!bKeysByReference) {
  uint64_t m = uint64_t{nExpected} + nExpected / 4;
  uint64_t limit = m_nBuckets < m ? m * 3 / 4 : m;
  m_nLoadLimit = limit > UINT32_MAX ? UINT32_MAX : static_cast<DWORD>(limit);
  // Null when it cannot be had: the cache then holds nothing.
  m_ppBuckets = static_cast<CEntry **>(std::calloc(m_nBuckets, sizeof(CEntry *)));
}

CDGCache::~CDGCache() {
  while (m_pBlocks) {
    // Read before the block that holds it is freed. Entries lie inside the blocks and need no
    // freeing of their own.
    CBlock *pPrevious = m_pBlocks->pPrevious;
    std::free(m_pBlocks->pKeyStorage);
    std::free(m_pBlocks);
    m_pBlocks = pPrevious;
  }
  std::free(m_ppBuckets);
}

UINT CDGCache::HashKey(const void *pKey) const { return ElfHash(static_cast<const BYTE *>(pKey), m_nKeySize); }

BOOL CDGCache::CompareKeys(const void *pKey1, const void *pKey2) const {
  return std::memcmp(pKey1, pKey2, m_nKeySize) == 0;
}

// Returns the address of the link to the matching entry, or of the null link at the chain's end,
// where SetAt hangs a new one. Callers must have checked that the buckets exist.
CDGCache::CEntry **CDGCache::FindLink(const void *pKey, UINT nHash) const {
  CEntry **ppLink = &m_ppBuckets[nHash % m_nBuckets];
  // Equal keys hash alike: the stored hash spares most key comparisons of a
  // long chain.
  while (*ppLink && ((*ppLink)->nHash != nHash || !CompareKeys((*ppLink)->pKey, pKey))) ppLink = &(*ppLink)->pNext;
  return ppLink;
}

BOOL CDGCache::Lookup(const void *pKey, DWORD &dwValue) const {
  if (!m_ppBuckets) return FALSE;
  CEntry *pEntry = *FindLink(pKey, HashKey(pKey));
  // A miss leaves dwValue untouched.
  if (!pEntry) return FALSE;
  dwValue = pEntry->dwValue;
  return TRUE;
}

BOOL CDGCache::LookupOrRemove(const void *pKey, DWORD &dwValue, BOOL bRemove) {
  if (!m_ppBuckets) return FALSE;
  CEntry **ppLink = FindLink(pKey, HashKey(pKey));
  if (!*ppLink) return FALSE;
  dwValue = (*ppLink)->dwValue;
  if (bRemove) Unlink(ppLink);
  return TRUE;
}

CDGCache::CEntry *CDGCache::TakeFreeEntry() {
  if (!m_pFreeList) {
    auto *pBlock = static_cast<CBlock *>(std::malloc(sizeof(CBlock)));
    if (!pBlock) return nullptr;
    pBlock->pKeyStorage = nullptr;
    if (m_bCopyKeys) {
      pBlock->pKeyStorage = static_cast<BYTE *>(std::malloc(m_nKeyStorageBytes));
      // A block without its key storage is given back at once, so the block list holds complete
      // blocks only.
      if (!pBlock->pKeyStorage) {
        std::free(pBlock);
        return nullptr;
      }
    }
    pBlock->pPrevious = m_pBlocks;
    m_pBlocks = pBlock;
    // Threaded in address order: the first entry is taken first.
    for (int i = kBlockEntries - 1; i >= 0; --i) {
      CEntry &e = pBlock->entries[i];
      e.nHash = 0;
      e.dwValue = 0;
      // Each entry keeps its own slot in the key storage for good: with 5-byte keys, entry 3 uses
      // bytes 15 to 19. Reuse through the free list therefore needs no new key memory.
      e.pKey = m_bCopyKeys ? pBlock->pKeyStorage + size_t(i) * m_nKeySize : nullptr;
      e.pNext = m_pFreeList;
      m_pFreeList = &e;
    }
  }
  CEntry *pEntry = m_pFreeList;
  m_pFreeList = pEntry->pNext;
  return pEntry;
}

CDGCache::CEntry *CDGCache::SetAt(const void *pKey, DWORD dwValue) {
  if (!m_ppBuckets) return nullptr;
  UINT nHash = HashKey(pKey);
  CEntry **ppLink = FindLink(pKey, nHash);
  CEntry *pEntry = *ppLink;
  // A known key keeps its entry and has its value replaced.
  if (!pEntry) {
    pEntry = TakeFreeEntry();
    if (!pEntry) return nullptr;
    ++m_nCount;
    // Without copying, the caller's key must stay alive and unchanged as long as the entry is in
    // the cache.
    if (m_bCopyKeys)
      std::memcpy(const_cast<void *>(pEntry->pKey), pKey, m_nKeySize);
    else
      pEntry->pKey = pKey;
    pEntry->pNext = nullptr;
    *ppLink = pEntry;  // the chain's tail
  }
  pEntry->nHash = nHash;
  pEntry->dwValue = dwValue;
  return pEntry;
}

void CDGCache::Unlink(CEntry **ppLink) {
  CEntry *pEntry = *ppLink;
  *ppLink = pEntry->pNext;
  // The chain pointer is reused for the free list, so code walking a chain must read pNext before
  // unlinking.
  pEntry->pNext = m_pFreeList;
  m_pFreeList = pEntry;
  --m_nCount;
}

BOOL CDGCache::RemoveKey(const void *pKey) {
  DWORD ignored = 0;
  return LookupOrRemove(pKey, ignored, TRUE);
}

BOOL CDGCache::RemoveEntry(const CEntry *pEntry) {
  if (!m_ppBuckets || !pEntry) return FALSE;
  // Entries hold no link backwards, so the chain is searched again by hash and key.
  CEntry **ppLink = &m_ppBuckets[pEntry->nHash % m_nBuckets];
  while (*ppLink && ((*ppLink)->nHash != pEntry->nHash || !CompareKeys((*ppLink)->pKey, pEntry->pKey)))
    ppLink = &(*ppLink)->pNext;
  if (!*ppLink) return FALSE;
  Unlink(ppLink);
  return TRUE;
}

void CDGCache::RemoveAll() {
  if (!m_ppBuckets) return;
  for (UINT b = 0; b < m_nBuckets; ++b)
    while (m_ppBuckets[b]) Unlink(&m_ppBuckets[b]);
}

void CDGCache::RemoveAll(CDGCacheNotifyHandler &handler) {
  if (!m_ppBuckets) return;
  // The handler sees all values before any entry is unlinked. It must not change the cache,
  // because the loop reads pNext after the call.
  for (UINT b = 0; b < m_nBuckets; ++b)
    for (CEntry *e = m_ppBuckets[b]; e; e = e->pNext) handler.OnRemoveValue(e->dwValue);
  RemoveAll();
}

CDGCache::CEntry *CDGCache::FirstFrom(CEntry *const *ppBuckets, UINT nBuckets, LONG &nBucket) {
  while (++nBucket < static_cast<LONG>(nBuckets))
    if (ppBuckets[nBucket]) return ppBuckets[nBucket];
  return nullptr;
}

CDGCache::CIterator *CDGCache::StartIteration() const {
  if (m_nCount == 0 || !m_ppBuckets) return nullptr;
  auto *pIterator = static_cast<CIterator *>(std::malloc(sizeof(CIterator)));
  if (!pIterator) return nullptr;
  // FirstFrom steps forward before it looks, so -1 makes it begin at bucket 0.
  pIterator->nBucket = -1;
  pIterator->pNext = FirstFrom(m_ppBuckets, m_nBuckets, pIterator->nBucket);
  return pIterator;
}

void CDGCache::GetNext(CIterator *&pIterator, const void *&pKey, DWORD &dwValue) const {
  if (!pIterator) return;
  CEntry *pEntry = pIterator->pNext;
  if (!pEntry) {
    FreeIterator(pIterator);
    pIterator = nullptr;
    return;
  }
  pKey = pEntry->pKey;
  dwValue = pEntry->dwValue;
  // The iterator holds the entry due next, so removing that entry between calls would break the
  // walk.
  pIterator->pNext = pEntry->pNext ? pEntry->pNext : FirstFrom(m_ppBuckets, m_nBuckets, pIterator->nBucket);
  // The iterator is freed and nulled together with the last entry, so a null pointer after a call
  // can still come with a valid key and value.
  if (!pIterator->pNext) {
    FreeIterator(pIterator);
    pIterator = nullptr;
  }
}

void CDGCache::FreeIterator(CIterator *pIterator) { std::free(pIterator); }

// The key is a stream object and the key size plays no part. Streams that compare equal must hash
// alike, or FindLink would miss them.
UINT CDGExpCache::HashKey(const void *pKey) const { return static_cast<const CZRByteStream *>(pKey)->Hash(); }

BOOL CDGExpCache::CompareKeys(const void *pKey1, const void *pKey2) const {
  return static_cast<const CZRByteStream *>(pKey1)->IsEqual(*static_cast<const CZRByteStream *>(pKey2));
}
