// The crosstab model's hash table: looked up by byte content (category keys,
// member key streams, cell positions). The bucket count is chosen once from
// a table of primes for the number of entries the owner expects and never
// changes; entries come from blocks of 1024 taken from the general allocator
// and are recycled through a free list. Hashing and key equality are the
// two virtual operations, so a derived cache can key on streams.
#pragma once

#include <cstddef>

#include "wintypes.h"

class CZRByteStream;

// Told the value of every entry before a RemoveAll empties the cache.
class CDGCacheNotifyHandler {
public:
  virtual ~CDGCacheNotifyHandler() = default;
  virtual void OnRemoveValue(DWORD value) = 0;
};

class CDGCache {
public:
  static constexpr int kBlockEntries = 1024;
  static constexpr int kPrimeCount = 977;

  struct CEntry {
    UINT nHash;
    CEntry *pNext;
    const void *pKey;
    DWORD dwValue;
  };

  // Walks the entries in bucket order, then chain order.
  struct CIterator {
    LONG nBucket;
    CEntry *pNext;  // the entry GetNext yields
  };

  // nKeySize bytes per key (0 for keys the derived cache measures itself);
  // with bKeysByReference the caller's pointer is kept, else the key bytes
  // are copied into the cache's own storage.
  CDGCache(WORD nKeySize, BOOL bKeysByReference, DWORD nExpected, LONG nOwnerCount);
  CDGCache(const CDGCache &) = delete;
  CDGCache &operator=(const CDGCache &) = delete;
  virtual ~CDGCache();

  virtual UINT HashKey(const void *pKey) const;
  virtual BOOL CompareKeys(const void *pKey1, const void *pKey2) const;

  BOOL Lookup(const void *pKey, DWORD &dwValue) const;
  BOOL LookupOrRemove(const void *pKey, DWORD &dwValue, BOOL bRemove);
  // The entry that holds the value now, or null when no entry could be had.
  CEntry *SetAt(const void *pKey, DWORD dwValue);
  BOOL RemoveKey(const void *pKey);
  // Removes the entry whose hash and key match the given one's.
  BOOL RemoveEntry(const CEntry *pEntry);
  void RemoveAll();
  void RemoveAll(CDGCacheNotifyHandler &handler);

  // Null for an empty cache. GetNext frees the iterator and sets it to null
  // once it has yielded the last entry; an iteration left early leaves the
  // iterator to the caller to free (FreeIterator).
  CIterator *StartIteration() const;
  void GetNext(CIterator *&pIterator, const void *&pKey, DWORD &dwValue) const;
  static void FreeIterator(CIterator *pIterator);

  DWORD GetCount() const { return m_nCount; }
  UINT GetBucketCount() const { return m_nBuckets; }
  DWORD GetLoadLimit() const { return m_nLoadLimit; }
  WORD GetKeySize() const { return m_nKeySize; }
  BOOL CopiesKeys() const { return m_bCopyKeys; }
  BOOL HasBuckets() const { return m_ppBuckets != nullptr; }

  // For k = 1 .. 976 the largest prime below k * 1024, then 999983.
  static const DWORD *GetPrimeTable();
  // The first prime not below n + n / 4; the last prime beyond the table.
  static UINT ChooseBucketCount(DWORD nExpected);

private:
  struct CBlock {
    CBlock *pPrevious;
    BYTE *pKeyStorage;
    CEntry entries[kBlockEntries];
  };

  // The bucket's chain link that points at the key's entry (or at its end).
  CEntry **FindLink(const void *pKey, UINT nHash) const;
  CEntry *TakeFreeEntry();
  void Unlink(CEntry **ppLink);
  static CEntry *FirstFrom(CEntry *const *ppBuckets, UINT nBuckets, LONG &nBucket);

  CEntry *m_pFreeList = nullptr;
  CBlock *m_pBlocks = nullptr;
  DWORD m_nKeyStorageBytes;
  DWORD m_nCount = 0;
  DWORD m_nLoadLimit;
  WORD m_nKeySize;
  UINT m_nBuckets;
  CEntry **m_ppBuckets;
  BOOL m_bCopyKeys;
};

// Keys are byte streams, held by reference: equal when their lengths and
// their bytes over that length are equal.
class CDGExpCache : public CDGCache {
public:
  CDGExpCache(DWORD nExpected, LONG nOwnerCount) : CDGCache(0, TRUE, nExpected, nOwnerCount) {}
  UINT HashKey(const void *pKey) const override;
  BOOL CompareKeys(const void *pKey1, const void *pKey2) const override;
};
