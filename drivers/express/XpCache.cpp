/*
 * Stores copies of fixed-length records under byte-string keys in a chained hash table, and
 * manages zero-filled row tables that grow in steps. A cache has to be created before use;
 * inserting refuses duplicates and stops at the capacity, and the growing insert then builds a
 * larger cache, relinks the entries into it and tries again. Records keep their address through
 * that growth, whereas expanding a row table may move its rows. Freeing either container hands its
 * records or rows to the free function given at creation.
 */
#include "XpCache.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "XpError.h"
#include "XpLog.h"

namespace xp {
namespace {

constexpr DWORD kPrimeCeiling = 1000000;

// Computed once by a sieve up to the ceiling.
struct PrimeTable {
  std::array<DWORD, kXpPrimeCount + 1> values{};
  PrimeTable() {
    // Entry n ends up true when n is not a prime; 0 and 1 are marked by hand because the sieve
    // starts at 2.
    std::vector<bool> composite(kPrimeCeiling + 1, false);
    composite[0] = composite[1] = true;
    for (DWORD i = 2; i * i <= kPrimeCeiling; ++i)
      if (!composite[i])
        for (DWORD j = i * i; j <= kPrimeCeiling; j += i) composite[j] = true;
    for (int i = 0; i < kXpPrimeCount; ++i) {
      // Entry 0 starts at 1024 and steps down to the prime 1021. The last entry would start at 977
      // x 1024 = 1000448, past the end of the sieve, so it is held to the ceiling.
      DWORD n = std::min<DWORD>(1024u * static_cast<DWORD>(i + 1), kPrimeCeiling);
      while (composite[n]) --n;
      values[static_cast<size_t>(i)] = n;
    }
    values[kXpPrimeCount] = values[kXpPrimeCount - 1];
  }
};

void ReleaseEntry(XpCacheEntry *entry, XpRecordFree freeRecord) {
  // The record free function has to release the record block itself as well as what it points to.
  // The key copy goes with the entry, as both share one block.
  if (freeRecord != nullptr) freeRecord(entry->record);
  std::free(entry);
}

}  // namespace

const DWORD *XpPrimeTable() {
  static const PrimeTable table;
  return table.values.data();
}

DWORD XpElfHash(const BYTE *key, size_t length) {
  uint32_t h = 0;
  for (size_t i = 0; i < length; ++i) {
    h = (h << 4) + key[i];
    // The top four bits are folded back and cleared after each byte, so h stays within 28 bits and
    // the next shift loses nothing. The bytes 0x61, 0x62 give 0x61, then 0x610 + 0x62 = 0x672.
    uint32_t top = h & 0xF0000000u;
    if (top != 0) {
      h ^= top >> 24;
      h &= ~top;
    }
  }
  return h;
}

XpCache *XpCacheCreate(DWORD capacity, WORD recordLength, XpRecordFree freeRecord) {
  auto *cache = static_cast<XpCache *>(std::calloc(1, sizeof(XpCache)));
  if (cache == nullptr) return nullptr;
  // A quarter more buckets than entries keeps the chains short: a capacity of 1024 asks for 1280,
  // which passes over 1021 and takes 2039. The sum is made in 64 bits so that it cannot wrap.
  const uint64_t target = static_cast<uint64_t>(capacity) + capacity / 4;
  const DWORD *primes = XpPrimeTable();
  DWORD buckets = primes[kXpPrimeCount];
  for (int i = 0; i < kXpPrimeCount; ++i)
    if (primes[i] >= target) {
      buckets = primes[i];
      break;
    }
  if (capacity > buckets) capacity = static_cast<DWORD>(static_cast<uint64_t>(capacity) * 3 / 4);
  cache->capacity = capacity;
  cache->recordLength = recordLength;
  cache->freeRecord = freeRecord;
  cache->bucketCount = buckets;
  cache->buckets = static_cast<XpCacheEntry **>(std::calloc(buckets, sizeof(XpCacheEntry *)));
  if (cache->buckets == nullptr) {
    std::free(cache);
    return nullptr;
  }
  return cache;
}

DWORD XpCacheHash(const XpCache *cache, const void *key, WORD keyLength) {
  if (cache == nullptr || cache->bucketCount == 0 || key == nullptr || keyLength == 0) return 0;
  return XpElfHash(static_cast<const BYTE *>(key), keyLength) % cache->bucketCount;
}

void *XpCacheFind(const XpCache *cache, const void *key, WORD keyLength) {
  if (cache == nullptr || key == nullptr || keyLength == 0) return nullptr;
  // Different keys can share a bucket, so length and bytes are both compared. The answer points at
  // the cache's own record, not at a copy.
  for (XpCacheEntry *e = cache->buckets[XpCacheHash(cache, key, keyLength)]; e != nullptr; e = e->next)
    if (e->keyLength == keyLength && std::memcmp(e->key, key, keyLength) == 0) return e->record;
  return nullptr;
}

WORD XpCacheInsert(XpCache *cache, const void *key, WORD keyLength, const void *record) {
  if (cache == nullptr || key == nullptr || keyLength == 0 || record == nullptr) return kXpFailed;
  // Duplicates are looked for before the capacity, so a known key answers duplicate even in a full
  // cache.
  if (XpCacheFind(cache, key, keyLength) != nullptr) return kXpCacheDuplicate;
  if (cache->entryCount >= cache->capacity) return kXpCacheFull;
  // The key copy shares the entry's block: a lookup reads the two together.
  auto *entry = static_cast<XpCacheEntry *>(std::calloc(1, sizeof(XpCacheEntry) + keyLength));
  if (entry == nullptr) return kXpFailed;
  entry->key = reinterpret_cast<BYTE *>(entry + 1);
  // At least one byte is requested, because malloc may answer null for a size of 0 and that would
  // pass for a failure.
  entry->record = std::malloc(cache->recordLength > 0 ? cache->recordLength : 1);
  if (entry->record == nullptr) {
    // Nothing was copied yet: the block holds nothing for the record free
    // function to release.
    std::free(entry);
    return kXpFailed;
  }
  std::memcpy(entry->key, key, keyLength);
  // This is a plain byte copy: pointers inside the record now belong to the cache, and the caller
  // must not free what they point to. After a failed insert they are still the caller's.
  std::memcpy(entry->record, record, cache->recordLength);
  entry->keyLength = keyLength;
  entry->bucket = XpCacheHash(cache, key, keyLength);
  entry->next = cache->buckets[entry->bucket];
  cache->buckets[entry->bucket] = entry;
  ++cache->entryCount;
  return kXpDone;
}

WORD XpCacheResize(XpCache **cachePointer, DWORD capacity) {
  if (cachePointer == nullptr || *cachePointer == nullptr) return kXpFailed;
  XpCache *old = *cachePointer;
  if (capacity <= old->capacity) return kXpFailed;
  // The old cache stays untouched until the new one exists, so a failure here leaves the caller
  // with a working cache.
  XpCache *grown = XpCacheCreate(capacity, old->recordLength, old->freeRecord);
  if (grown == nullptr) return kXpFailed;
  for (DWORD b = 0; b < old->bucketCount; ++b) {
    XpCacheEntry *e = old->buckets[b];
    while (e != nullptr) {
      // The link must be read before e->next is overwritten, or the rest of the old chain would be
      // lost.
      XpCacheEntry *next = e->next;
      e->bucket = XpCacheHash(grown, e->key, e->keyLength);
      e->next = grown->buckets[e->bucket];
      grown->buckets[e->bucket] = e;
      ++grown->entryCount;
      e = next;
    }
  }
  // Only the bucket array and the header go; the entries now hang in the new cache. Other copies
  // of the old cache pointer are invalid from here on.
  std::free(old->buckets);
  std::free(old);
  *cachePointer = grown;
  return kXpDone;
}

void XpCacheLogStatistics(const char *title, const XpCache *cache) {
  if (cache == nullptr) return;
  XpLog("%s", title);
  XpLog("\t  record length:   %8u\n", cache->recordLength);
  XpLog("\t  max # slots:     %8u\n", cache->bucketCount);
  XpLog("\t  max # entries:   %8u\n", cache->capacity);
  XpLog("\t  # entries:       %8u\n", cache->entryCount);
  XpLog("\n");
}

WORD XpCacheInsertGrowing(XpCache **cache, const char *name, DWORD increment, const void *key, WORD keyLength,
                          const void *record) {
  WORD r = XpCacheInsert(*cache, key, keyLength, record);
  if (r != kXpCacheFull) return r;
  const DWORD capacity = (*cache)->capacity + increment;
  XpLog("*I* Increasing %s cache size by %u entries to %u entries\n", name, increment, capacity);
  // The statistics are written first because the resize frees the cache they describe.
  XpCacheLogStatistics((std::string(name) + " Cache statistics (prior to resize):\n").c_str(), *cache);
  if (XpCacheResize(cache, capacity) != kXpDone) return kXpCacheFull;
  return XpCacheInsert(*cache, key, keyLength, record);
}

void XpCacheFree(XpCache *cache) {
  if (cache == nullptr) return;
  for (DWORD b = 0; b < cache->bucketCount; ++b) {
    XpCacheEntry *e = cache->buckets[b];
    while (e != nullptr) {
      XpCacheEntry *next = e->next;
      ReleaseEntry(e, cache->freeRecord);
      e = next;
    }
  }
  std::free(cache->buckets);
  std::free(cache);
}

WORD zrdsxpNewTable(XpDriver *driver, XpTable *table, SHORT initialRows, DWORD rowSize, SHORT increment,
                    XpRowFree freeRow) {
  if (table == nullptr || initialRows < 0 || increment < 0) {
    zrdsxpSetXpError(driver, kMsgBadParameter, kRtNewTable);
    return kXpFailed;
  }
  // Rounds up to the next multiple of the increment, and a full step further when already on one:
  // with increment 8, 10 rows become 16 and 16 become 24.
  const int32_t capacity = increment == 0 ? initialRows : initialRows + increment - initialRows % increment;
  const size_t bytes = static_cast<size_t>(capacity) * rowSize;
  // A table of no bytes, or of more rows than a SHORT can count, ends in the same error as a
  // failed allocation.
  void *rows = capacity > 0x7FFF || bytes == 0 ? nullptr : std::calloc(static_cast<size_t>(capacity), rowSize);
  if (rows == nullptr) {
    zrdsxpSetXpError(driver, kMsgNoMemory, kRtNewTable);
    return kXpFailed;
  }
  table->capacity = static_cast<SHORT>(capacity);
  table->count = 0;
  table->rowSize = rowSize;
  table->increment = increment;
  table->rows = static_cast<BYTE *>(rows);
  table->freeRow = freeRow;
  return kXpDone;
}

WORD zrdsxpExpandTable(XpDriver *driver, XpTable *table, SHORT wantedRows) {
  // A table with increment 0 cannot grow and must not be passed here; the check also keeps zero
  // out of the modulus below.
  if (table == nullptr || table->rows == nullptr || table->increment <= 0) {
    zrdsxpSetXpError(driver, kMsgInternal, kRtExpandTable);
    return kXpFailed;
  }
  if (wantedRows <= table->capacity) return kXpDone;
  const int32_t capacity = wantedRows + table->increment - wantedRows % table->increment;
  if (capacity > 0x7FFF) {
    zrdsxpSetXpError(driver, kMsgNoMemory, kRtExpandTable);
    return kXpFailed;
  }
  // The rows may move, so row pointers taken earlier must be fetched again. On failure the old
  // block and the table's fields stay as they were.
  void *rows = std::realloc(table->rows, static_cast<size_t>(capacity) * table->rowSize);
  if (rows == nullptr) {
    zrdsxpSetXpError(driver, kMsgNoMemory, kRtExpandTable);
    return kXpFailed;
  }
  const size_t oldBytes = static_cast<size_t>(table->capacity) * table->rowSize;
  // realloc leaves the added part undefined; it is cleared so that new rows start as zeros, like
  // those of zrdsxpNewTable.
  std::memset(static_cast<BYTE *>(rows) + oldBytes, 0, static_cast<size_t>(capacity) * table->rowSize - oldBytes);
  table->rows = static_cast<BYTE *>(rows);
  table->capacity = static_cast<SHORT>(capacity);
  return kXpDone;
}

// Only rows the owner has counted are handed to the row free function. The table is then reset to
// empty, so a second call finds nothing to free.
void zrdsxpFreeTable(XpTable *table) {
  if (table == nullptr) return;
  if (table->rows != nullptr && table->freeRow != nullptr)
    for (SHORT i = 0; i < table->count && i < table->capacity; ++i)
      table->freeRow(table->rows + static_cast<size_t>(i) * table->rowSize);
  std::free(table->rows);
  *table = XpTable{};
}

void zrdsxpFreeDimensionEntry(void *) {}

}  // namespace xp
