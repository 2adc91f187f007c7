/*
 * Exercises the Win32 heap calls on a private heap made afresh for each test: alignment and
 * zeroing, reuse after a free, resizing, and separation between heaps. Block sizes are rounded up
 * to 16-byte steps while the heap still reports the size asked for, and many of the expectations
 * rest on that difference.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "winheap.h"

namespace {

class HeapTest : public ::testing::Test {
protected:
  void SetUp() override { heap_ = HeapCreate(0, 4096, 0); }
  void TearDown() override {
    if (heap_) HeapDestroy(heap_);
  }
  HANDLE heap_ = nullptr;
};

TEST_F(HeapTest, BlocksAreAlignedSizedAndOptionallyZeroed) {
  ASSERT_NE(heap_, nullptr);
  // The sizes sit on and around 16 and 4096. Zero bytes must still give a real block, of size 0.
  for (size_t n : {size_t(0), size_t(1), size_t(15), size_t(16), size_t(17), size_t(4096), size_t(4097), size_t(100000)}) {
    auto *p = static_cast<unsigned char *>(HeapAlloc(heap_, HEAP_ZERO_MEMORY, n));
    ASSERT_NE(p, nullptr) << n;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << n;
    EXPECT_EQ(HeapSize(heap_, 0, p), n);
    for (size_t i = 0; i < n; ++i) ASSERT_EQ(p[i], 0) << n;
    std::memset(p, 0xCD, n);
  }
}

TEST_F(HeapTest, FreedBlocksAreReusedBySizeClass) {
  void *a = HeapAlloc(heap_, 0, 40);
  void *b = HeapAlloc(heap_, 0, 40);
  EXPECT_TRUE(HeapFree(heap_, 0, a));
  EXPECT_FALSE(HeapFree(heap_, 0, a));  // not live any more
  EXPECT_FALSE(HeapValidate(heap_, 0, a));
  // Both 33 and 40 round up to 48, so the freed block fits; a request for 32 would fall in a
  // smaller class.
  EXPECT_EQ(HeapAlloc(heap_, 0, 33), a);  // same 48-byte class
  EXPECT_TRUE(HeapValidate(heap_, 0, b));
  // An aligned address inside a live block is still not a block.
  EXPECT_FALSE(HeapValidate(heap_, 0, static_cast<char *>(b) + 16));
  EXPECT_FALSE(HeapFree(heap_, 0, nullptr));
  // Failure is size_t(-1) because 0 is a legal block size.
  EXPECT_EQ(HeapSize(heap_, 0, nullptr), size_t(-1));
}

TEST_F(HeapTest, ReAllocGrowsInPlaceWithinRoomAndMovesBeyond) {
  auto *p = static_cast<char *>(HeapAlloc(heap_, 0, 20));  // room for 32
  // Copies 19 digits and the terminator, filling the 20 bytes exactly.
  std::memcpy(p, "0123456789012345678", 20);
  EXPECT_EQ(HeapReAlloc(heap_, HEAP_ZERO_MEMORY, p, 32), p);
  // Byte 25 lies in the grown part, 20 to 31, which the zeroing flag must clear even though the
  // block did not move.
  EXPECT_EQ(p[25], 0);
  auto *q = static_cast<char *>(HeapReAlloc(heap_, 0, p, 10000));
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(std::memcmp(q, "0123456789012345678", 20), 0);
  EXPECT_EQ(HeapSize(heap_, 0, q), 10000u);
  auto *r = static_cast<char *>(HeapReAlloc(heap_, 0, q, 20000));  // large to large
  EXPECT_EQ(std::memcmp(r, "0123456789012345678", 20), 0);
  auto *s = static_cast<char *>(HeapReAlloc(heap_, 0, r, 8));  // and back to small
  EXPECT_EQ(std::memcmp(s, "01234567", 8), 0);
  EXPECT_EQ(HeapSize(heap_, 0, s), 8u);
}

TEST_F(HeapTest, HeapsAreIndependentArenas) {
  HANDLE other = HeapCreate(0, 0, 0);
  std::set<void *> mine;
  // Sizes run from 0 to 299, and 67 of the requests are for zero bytes. The set would come out
  // short if two live blocks shared an address.
  for (int i = 0; i < 20000; ++i) mine.insert(HeapAlloc(heap_, 0, size_t(i % 300)));  // many chunks
  void *theirs = HeapAlloc(other, 0, 64);
  std::memset(theirs, 7, 64);
  EXPECT_EQ(mine.size(), 20000u);
  EXPECT_FALSE(HeapValidate(other, 0, *mine.begin()));
  EXPECT_TRUE(HeapDestroy(heap_));  // everything on it goes, freed or not
  // Keeps TearDown from destroying the heap a second time.
  heap_ = nullptr;
  EXPECT_EQ(static_cast<char *>(theirs)[63], 7);
  EXPECT_TRUE(HeapValidate(other, 0, theirs));
  EXPECT_TRUE(HeapDestroy(other));
  EXPECT_FALSE(HeapDestroy(nullptr));
  EXPECT_EQ(HeapAlloc(nullptr, 0, 8), nullptr);
}

#if defined(__SANITIZE_ADDRESS__)
TEST(HeapDeathTest, WritingPastABlockIsCaught) {
  HANDLE heap = HeapCreate(0, 4096, 0);
  auto *p = static_cast<volatile char *>(HeapAlloc(heap, 0, 10));
  // Byte 12 is inside the 16 bytes of room but past the 10 requested, so the heap must poison down
  // to the requested size. The write dies in a child process, which leaves the block here fit to
  // be freed.
  EXPECT_DEATH(p[12] = 1, "use-after-poison");
  HeapFree(heap, 0, const_cast<char *>(p));
  EXPECT_DEATH(p[0] = 1, "use-after-poison");
  HeapDestroy(heap);
}
#endif

}  // namespace
