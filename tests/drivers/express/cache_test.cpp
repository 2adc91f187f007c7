// The driver's keyed hash cache and growable tables.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "XpCache.h"
#include "XpError.h"

namespace xp {
namespace {

// A fourth is added to the capacity before the prime is looked up: 256 becomes 320 and gets 1021,
// 1024 becomes 1280 and gets 2039. At the top the list runs out, so 900000 keeps its capacity with
// 999983 buckets, while 1000000, more than the largest prime, is cut to 750000.
TEST(XpCache, BucketCountIsTheNextListedPrimeAboveAFourthMore) {
  struct Case {
    DWORD capacity, buckets, kept;
  } cases[] = {{256, 1021, 256},        {1024, 2039, 1024},       {2048, 3067, 2048},
               {900000, 999983, 900000}, {1000000, 999983, 750000}, {0, 1021, 0}};
  for (const Case &c : cases) {
    XpCache *cache = XpCacheCreate(c.capacity, 4, nullptr);
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->bucketCount, c.buckets) << c.capacity;
    EXPECT_EQ(cache->capacity, c.kept) << c.capacity;
    XpCacheFree(cache);
  }
}

TEST(XpCache, PrimeTableEqualsTrialDivision) {
  auto prime = [](DWORD n) {
    if (n < 2) return false;
    for (DWORD d = 2; d * d <= n; ++d)
      if (n % d == 0) return false;
    return true;
  };
  const DWORD *table = XpPrimeTable();
  for (int i = 0; i < kXpPrimeCount; ++i) {
    // Entry i is the largest prime not above 1024 * (i + 1), with the limit held at 1000000, so
    // entry 0 is 1021, found by stepping down from 1024.
    DWORD n = std::min<DWORD>(1024u * static_cast<DWORD>(i + 1), 1000000u);
    while (!prime(n)) --n;
    ASSERT_EQ(table[i], n) << i;
  }
  EXPECT_EQ(table[0], 1021u);
  EXPECT_EQ(table[kXpPrimeCount - 1], 999983u);
  // The table has one entry beyond kXpPrimeCount, which repeats the largest prime.
  EXPECT_EQ(table[kXpPrimeCount], 999983u);
}

// Each byte shifts the hash left by four bits, so the NUL counted in the "ABC" key matters: 0x4563
// after three letters becomes 0x45630. The key of bytes from 0xf8 up needs them read as unsigned.
TEST(XpCache, ElfHashReferenceValues) {
  struct Case {
    std::string key;
    DWORD hash;
  } cases[] = {{"printf", 0x077905a6}, {"exit", 0x0006cf04}, {std::string("ABC", 4), 0x00045630},
               {"zrdsxpGetCategory", 0x0767a5a9}, {"\xff\xfe\xfd\xfc\xfb\xfa\xf9\xf8", 0x0edcca78}};
  for (const Case &c : cases)
    EXPECT_EQ(XpElfHash(reinterpret_cast<const BYTE *>(c.key.data()), c.key.size()), c.hash) << c.key;
  XpCache *cache = XpCacheCreate(256, 4, nullptr);
  EXPECT_EQ(XpCacheHash(cache, "printf", 6), 0x077905a6u % 1021u);
  EXPECT_EQ(XpCacheHash(cache, "", 0), 0u);
  XpCacheFree(cache);
}

// Records own a heap text; the free function releases it and the record.
struct Named {
  char *text;
};
int gFreed = 0;
void FreeNamed(void *record) {
  if (record == nullptr) return;
  std::free(static_cast<Named *>(record)->text);
  std::free(record);
  ++gFreed;
}
// The text is a heap copy that FreeNamed can release once the cache has taken the record.
Named Make(const char *text) { return Named{strdup(text)}; }

TEST(XpCache, DuplicatesFullnessGrowthAndStableRecords) {
  gFreed = 0;
  XpCache *cache = XpCacheCreate(4, sizeof(Named), FreeNamed);
  ASSERT_NE(cache, nullptr);
  std::vector<Named *> kept;
  for (int i = 0; i < 4; ++i) {
    const std::string key = "KEY" + std::to_string(i);
    Named n = Make(key.c_str());
    // n is a local, yet FreeNamed passes its record to free, so the cache must store a heap copy
    // of the struct. Only the text pointer is shared, and it belongs to the cache after a
    // successful insert.
    ASSERT_EQ(XpCacheInsert(cache, key.c_str(), static_cast<WORD>(key.size() + 1), &n), 0);
    kept.push_back(static_cast<Named *>(XpCacheFind(cache, key.c_str(), static_cast<WORD>(key.size() + 1))));
  }
  Named other = Make("other");
  // The cache already holds 4 of 4 entries, so this result also shows that a duplicate is reported
  // ahead of fullness. A refused insert leaves the text with the caller, which is why other can be
  // offered again below.
  EXPECT_EQ(XpCacheInsert(cache, "KEY1", 5, &other), kXpCacheDuplicate);
  EXPECT_STREQ(static_cast<Named *>(XpCacheFind(cache, "KEY1", 5))->text, "KEY1");
  EXPECT_EQ(XpCacheInsert(cache, "KEY9", 5, &other), kXpCacheFull);
  EXPECT_EQ(XpCacheFind(cache, "KEY1", 4), nullptr) << "the NUL is part of the key";

  // Resizing to the current capacity is refused; the cache has to grow.
  EXPECT_EQ(XpCacheResize(&cache, 4), kXpFailed);
  ASSERT_EQ(XpCacheResize(&cache, 4 + 512), 0);
  EXPECT_EQ(cache->capacity, 516u);
  EXPECT_EQ(cache->entryCount, 4u);
  ASSERT_EQ(XpCacheInsert(cache, "KEY9", 5, &other), 0);
  for (int i = 0; i < 4; ++i) {
    const std::string key = "KEY" + std::to_string(i);
    // Growth must keep each record at its old address, because callers hold on to pointers
    // returned by XpCacheFind.
    EXPECT_EQ(XpCacheFind(cache, key.c_str(), static_cast<WORD>(key.size() + 1)), kept[static_cast<size_t>(i)]);
    EXPECT_EQ(kept[static_cast<size_t>(i)]->text, key);
  }
  // Category ids are 4-byte keys.
  const DWORD id = 512;
  Named n = Make("id");
  // The id 512 contains zero bytes, so keys have to be compared by length and not as C strings.
  EXPECT_EQ(XpCacheInsert(cache, &id, sizeof id, &n), 0);
  EXPECT_STREQ(static_cast<Named *>(XpCacheFind(cache, &id, sizeof id))->text, "id");
  XpCacheFree(cache);
  // Four first records, KEY9 and the id make six; the two refused inserts free nothing.
  EXPECT_EQ(gFreed, 6);
  XpCacheFree(nullptr);
}

int gRowsFreed = 0;
// Adds the row's value instead of one, so rows set to 1 count themselves and zeroed rows add
// nothing.
void CountRow(void *row) { gRowsFreed += *static_cast<int *>(row); }

TEST(XpTable, CapacityGrowthAndRelease) {
  XpDriver driver{};
  XpTable table{};
  // With no rows and no increment the capacity would be zero, which is reported as a memory
  // failure.
  EXPECT_EQ(zrdsxpNewTable(&driver, &table, 0, sizeof(int), 0, CountRow), kXpFailed);
  EXPECT_EQ(driver.error.message, kMsgNoMemory);
  EXPECT_EQ(driver.error.routine, kRtNewTable);

  // Capacity is the next multiple of the increment strictly above the row count, so 8 rows by 8
  // give 16 and 5 give 8. A zero increment gives exactly the rows asked for.
  struct Case {
    SHORT rows, increment, capacity;
  } cases[] = {{0, 8, 8}, {8, 8, 16}, {5, 8, 8}, {3, 0, 3}};
  for (const Case &c : cases) {
    XpTable t{};
    ASSERT_EQ(zrdsxpNewTable(&driver, &t, c.rows, sizeof(int), c.increment, zrdsxpFreeDimensionEntry), 0);
    EXPECT_EQ(t.capacity, c.capacity) << c.rows << "/" << c.increment;
    EXPECT_EQ(t.count, 0);
    zrdsxpFreeTable(&t);
  }

  ASSERT_EQ(zrdsxpNewTable(&driver, &table, 0, sizeof(int), 8, CountRow), 0);
  BYTE *rows = table.rows;
  // A request that already fits must leave the block where it is.
  EXPECT_EQ(zrdsxpExpandTable(&driver, &table, 8), 0);
  EXPECT_EQ(table.rows, rows);
  EXPECT_EQ(table.capacity, 8);
  for (int i = 0; i < 8; ++i) reinterpret_cast<int *>(table.rows)[i] = 1;
  // The table does not track which rows are in use; the caller sets count, and a new table starts
  // at 0 whatever its capacity.
  table.count = 8;
  ASSERT_EQ(zrdsxpExpandTable(&driver, &table, 9), 0);
  EXPECT_EQ(table.capacity, 16);
  for (int i = 8; i < 16; ++i) EXPECT_EQ(reinterpret_cast<int *>(table.rows)[i], 0) << "added rows are zeroed";
  gRowsFreed = 0;
  zrdsxpFreeTable(&table);
  EXPECT_EQ(gRowsFreed, 8);
  EXPECT_EQ(table.rows, nullptr);
  EXPECT_EQ(table.capacity, 0);
  EXPECT_EQ(table.rowSize, 0u);

  XpTable fixed{};
  ASSERT_EQ(zrdsxpNewTable(&driver, &fixed, 2, sizeof(int), 0, CountRow), 0);
  // A zero increment makes the table fixed, so a third row is an internal error and not a memory
  // failure.
  EXPECT_EQ(zrdsxpExpandTable(&driver, &fixed, 3), kXpFailed);
  EXPECT_EQ(driver.error.message, kMsgInternal);
  EXPECT_EQ(driver.error.routine, kRtExpandTable);
  zrdsxpFreeTable(&fixed);
  XpTable unborn{};
  EXPECT_EQ(zrdsxpExpandTable(&driver, &unborn, 1), kXpFailed);
}

}  // namespace
}  // namespace xp
