// The driver's two containers of its own: an open hash cache from byte-string
// keys to fixed-length records that never move, and a growable table of
// fixed-size rows held inline in its owner.
#pragma once

#include "XpDriver.h"

namespace xp {

using XpRecordFree = void (*)(void *record);

struct XpCacheEntry {
  WORD keyLength;
  DWORD bucket;
  XpCacheEntry *next;
  BYTE *key;     // owned copy, held in the entry's own block right after it
  void *record;  // released through the cache's record free function
};

struct XpCache {
  DWORD entryCount;
  DWORD capacity;
  WORD recordLength;
  DWORD bucketCount;
  XpCacheEntry **buckets;
  XpRecordFree freeRecord;
};

// Results of XpCacheInsert besides 0 and 3.
enum : WORD { kXpCacheDuplicate = 36, kXpCacheFull = 901 };

constexpr int kXpPrimeCount = 977;
// Entry i is the largest prime not above min(1024 x (i + 1), 1000000); the
// word after the last entry repeats it.
const DWORD *XpPrimeTable();

XpCache *XpCacheCreate(DWORD capacity, WORD recordLength, XpRecordFree freeRecord);
void *XpCacheFind(const XpCache *cache, const void *key, WORD keyLength);
WORD XpCacheInsert(XpCache *cache, const void *key, WORD keyLength, const void *record);
WORD XpCacheResize(XpCache **cache, DWORD capacity);
void XpCacheFree(XpCache *cache);
DWORD XpCacheHash(const XpCache *cache, const void *key, WORD keyLength);
// The ELF hash of the bytes, before the bucket modulus.
DWORD XpElfHash(const BYTE *key, size_t length);

// Writes the cache's statistics under the title to the trace log (when one
// is open); a cache that does not exist writes nothing.
void XpCacheLogStatistics(const char *title, const XpCache *cache);
// Inserts into one of the model's caches, which grow when full: a full
// cache is reported to the trace log under its name ("Object Name",
// "Category Record", "Category Id") with its statistics, grown by
// `increment` entries and the insert repeated. Answers the insert's result:
// 901 still when the cache could not grow.
WORD XpCacheInsertGrowing(XpCache **cache, const char *name, DWORD increment, const void *key, WORD keyLength,
                          const void *record);

using XpRowFree = void (*)(void *row);

struct XpTable {
  SHORT capacity;
  SHORT count;     // maintained by the owner
  DWORD rowSize;
  SHORT increment; // 0: the table never grows
  BYTE *rows;
  XpRowFree freeRow;
};

// Routine ids of the table functions.
enum : WORD { kRtNewTable = 111, kRtExpandTable = 112, kRtFreeTable = 113 };

WORD zrdsxpNewTable(XpDriver *driver, XpTable *table, SHORT initialRows, DWORD rowSize, SHORT increment,
                    XpRowFree freeRow);
WORD zrdsxpExpandTable(XpDriver *driver, XpTable *table, SHORT wantedRows);
void zrdsxpFreeTable(XpTable *table);
// The row free function of tables whose rows own nothing.
void zrdsxpFreeDimensionEntry(void *row);

}  // namespace xp
