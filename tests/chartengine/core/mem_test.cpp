/*
 * Checks the allocator behind handles and pointers: how requests are rounded, what resizing and
 * cloning keep, and what happens with null, out-of-range sizes or a heap that grants nothing. Most
 * tests allocate a block, fill it with a known pattern, run one operation and compare size,
 * contents and address. SetHeapGrantLimit sets how many further allocations succeed, and -1 lifts
 * the limit again. Messages are observed through the diagnostic count and text, and memory errors
 * through the reported list of the fixture.
 */
#include <cstring>

#include "core_fixture.h"

namespace {

constexpr char kMod[] = "mem_test";

class MemTest : public CoreTest {};

// Reads the 32-bit word 8 bytes in front of the data, where the stored size of the block is kept.
// The pointer must come from the allocator.
uint32_t HeaderWord(const void *data) {
    uint32_t word;
    std::memcpy(&word, static_cast<const BYTE *>(data) - 8, sizeof word);
    return word;
}

TEST_F(MemTest, StoredSizeRoundsAndBothKindsReportIt) {
    // The stored size is the request plus 4, rounded up to a multiple of 8: 4 gives 8, 5 gives 9
    // and so 16, 1000 gives 1004 and so 1008. SizeOfHandle reports 4 less than the stored size,
    // SizeOfPtr the full stored size.
    struct Case { INT32 request; INT32 stored; };
    for (const Case c : {Case{0, 8}, Case{1, 8}, Case{4, 8}, Case{5, 16}, Case{12, 16},
                         Case{13, 24}, Case{1000, 1008}}) {
        MEMHDL h = _AllocHandle(c.request, kMod, __LINE__);
        void *p = _AllocPtrClear(c.request, kMod, __LINE__);
        ASSERT_NE(h, nullptr);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(HeaderWord(h), static_cast<uint32_t>(c.stored)) << c.request;
        EXPECT_EQ(SizeOfHandle(h), c.stored - 4) << c.request;
        EXPECT_EQ(SizeOfPtr(p), c.stored) << c.request;
        EXPECT_GE(SizeOfHandle(h), c.request);
        // A handle is the address of its data, so locking returns the same address; other tests
        // here write through the handle without locking it.
        EXPECT_EQ(LockHandle(h), static_cast<void *>(h));
        UnlockHandle(h);
        _FreeHandle(h, kMod, __LINE__);
        _FreePtr(p, kMod, __LINE__);
    }
    EXPECT_EQ(vzcore::DiagnosticCount(), 0u);
}

TEST_F(MemTest, ClearVariantsZeroTheWholeStoredBlock) {
    MEMHDL h = _AllocHandleClear(21, kMod, __LINE__);
    ASSERT_NE(h, nullptr);
    const auto *bytes = reinterpret_cast<const BYTE *>(h);
    // A request of 21 is stored as 32 bytes. SizeOfHandle gives 28, and adding 4 covers the whole
    // stored block.
    for (INT32 i = 0; i < SizeOfHandle(h) + 4; ++i) EXPECT_EQ(bytes[i], 0) << i;
    _FreeHandle(h, kMod, __LINE__);
}

TEST_F(MemTest, ResizeClearZeroFillsFromOldStoredSize) {
    MEMHDL h = _AllocHandle(4, kMod, __LINE__);
    // Fills all 8 stored bytes, not just the 4 requested. The resize keeps all of them and zeroes
    // from byte 8 up to the new stored size of 104.
    std::memset(h, 0xAB, 8);
    ASSERT_NE(ReAllocHandleClear(&h, 100), nullptr);
    EXPECT_EQ(SizeOfHandle(h), 100);
    const auto *bytes = reinterpret_cast<const BYTE *>(h);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(bytes[i], 0xAB) << i;
    for (int i = 8; i < 104; ++i) EXPECT_EQ(bytes[i], 0) << i;
    _FreeHandle(h, kMod, __LINE__);
}

TEST_F(MemTest, ResizeKeepsContentsUpToTheSmallerSize) {
    MEMHDL h = _AllocHandle(10, kMod, __LINE__);
    std::memcpy(h, "0123456789", 10);
    ASSERT_NE(ReAllocHandle(&h, 5000), nullptr);
    EXPECT_EQ(std::memcmp(h, "0123456789", 10), 0);
    ASSERT_NE(ReAllocHandle(&h, 3), nullptr);
    EXPECT_EQ(std::memcmp(h, "012", 3), 0);
    // The request of 3 becomes 3 + 4 = 7, stored as 8, of which 4 are reported.
    EXPECT_EQ(SizeOfHandle(h), 4);
    _FreeHandle(h, kMod, __LINE__);
}

TEST_F(MemTest, FailedResizeLeavesOldBlockAndIsReported) {
    MEMHDL h = _AllocHandle(16, kMod, __LINE__);
    std::memcpy(h, "sixteen bytes!!", 16);
    // Kept to show that a failed resize leaves the variable pointing at the same block.
    MEMHDL original = h;
    vzcore::SetHeapGrantLimit(0);
    EXPECT_EQ(ReAllocHandle(&h, 4096), nullptr);
    EXPECT_EQ(ReAllocHandleClear(&h, 4096), nullptr);
    vzcore::SetHeapGrantLimit(-1);
    EXPECT_EQ(h, original);
    EXPECT_EQ(SizeOfHandle(h), 20);
    EXPECT_EQ(std::memcmp(h, "sixteen bytes!!", 16), 0);
    // Each of the two failed resizes reports once, with the old block as the object.
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[0].id, 8);
    EXPECT_EQ(reported[0].object, static_cast<void *>(original));
    EXPECT_EQ(reported[0].module, "sux_mem");
    _FreeHandle(h, kMod, __LINE__);
}

TEST_F(MemTest, Ptr2XHandleNeverCopiesIntoTooSmallBlock) {
    MEMHDL h = _AllocHandle(8, kMod, __LINE__);
    std::memcpy(h, "keepme!", 8);
    std::vector<char> big(3000, 'x');
    vzcore::SetHeapGrantLimit(0);
    // The result is 1 for success and 0 for failure. When the block can't grow, the 3000 bytes
    // must not be copied into its 8, and the old text stays readable.
    EXPECT_EQ(Ptr2XHandle(big.data(), &h, 3000), 0);
    vzcore::SetHeapGrantLimit(-1);
    EXPECT_STREQ(static_cast<char *>(LockHandle(h)), "keepme!");
    EXPECT_EQ(Ptr2XHandle(big.data(), &h, 3000), 1);
    EXPECT_GE(SizeOfHandle(h), 3000);
    EXPECT_EQ(std::memcmp(h, big.data(), 3000), 0);
    _FreeHandle(h, kMod, __LINE__);
}

TEST_F(MemTest, Ptr2HandleMakesACopy) {
    const char text[] = "copy of a block";
    MEMHDL h = nullptr;
    // Unlike Ptr2XHandle, which needs an existing handle, this call creates the block itself, so
    // the variable may start as null.
    ASSERT_EQ(Ptr2Handle(text, &h, sizeof text), 1);
    EXPECT_NE(static_cast<void *>(h), static_cast<const void *>(text));
    EXPECT_STREQ(static_cast<char *>(LockHandle(h)), text);
    _FreeHandle(h, kMod, __LINE__);
    vzcore::SetHeapGrantLimit(0);
    MEMHDL none = nullptr;
    EXPECT_EQ(Ptr2Handle(text, &none, sizeof text), 0);
    EXPECT_EQ(none, nullptr);
}

TEST_F(MemTest, CloneLeavesOriginalWithCaller) {
    MEMHDL h = _AllocHandle(12, kMod, __LINE__);
    std::memcpy(h, "twelve bytes", 12);
    // CloneHandle replaces the variable with the copy, so the caller needs its own reference to
    // the original. Both blocks are then freed separately; ClonePtr below works the same way.
    MEMHDL original = h;
    ASSERT_EQ(CloneHandle(&h), 1);
    EXPECT_NE(h, original);
    EXPECT_GE(SizeOfHandle(h), 12);
    EXPECT_EQ(std::memcmp(h, original, 12), 0);
    EXPECT_EQ(std::memcmp(original, "twelve bytes", 12), 0);
    _FreeHandle(h, kMod, __LINE__);
    _FreeHandle(original, kMod, __LINE__);

    void *p = _AllocPtr(5, kMod, __LINE__);
    std::memcpy(p, "five", 5);
    void *orig = p;
    ASSERT_EQ(ClonePtr(&p), 1);
    EXPECT_NE(p, orig);
    EXPECT_GE(SizeOfPtr(p), SizeOfPtr(orig));
    EXPECT_STREQ(static_cast<char *>(p), "five");
    _FreePtr(p, kMod, __LINE__);
    _FreePtr(orig, kMod, __LINE__);
}

TEST_F(MemTest, CloneWithoutMemoryClearsTheVariable) {
    MEMHDL h = _AllocHandle(12, kMod, __LINE__);
    // A failed clone sets the variable to null, which leaves this as the only reference through
    // which the block can be freed.
    MEMHDL original = h;
    vzcore::SetHeapGrantLimit(0);
    EXPECT_EQ(CloneHandle(&h), 0);
    EXPECT_EQ(h, nullptr);
    vzcore::SetHeapGrantLimit(-1);
    _FreeHandle(original, kMod, __LINE__);
}

TEST_F(MemTest, SetvarHdlSizeMakesCountedArray) {
    // Even a request of 0 leaves 4 usable bytes, enough for the element count at the front of the
    // array.
    MEMHDL h = _AllocHandle(0, kMod, __LINE__);
    void *elements = nullptr;
    // The block holds a 4-byte count followed by the elements: 4 + 3 * 10 = 34 bytes. The second
    // argument receives the address of the first element.
    EXPECT_EQ(SetvarHdlSize(&h, &elements, 10, 3), 0);
    INT32 count;
    std::memcpy(&count, h, 4);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(elements, reinterpret_cast<BYTE *>(h) + 4);
    EXPECT_GE(SizeOfHandle(h), 34);
    auto *e = static_cast<BYTE *>(elements);
    for (int i = 0; i < 30; ++i) EXPECT_EQ(e[i], 0) << i;

    // Shrinking and growing again: the re-added elements are zero, not stale.
    std::memset(elements, 0x5A, 30);
    EXPECT_EQ(SetvarHdlSize(&h, &elements, 10, 1), 0);
    EXPECT_EQ(SetvarHdlSize(&h, &elements, 10, 3), 0);
    // The resizes may have moved the block, so the element pointer is taken again. Element 0
    // survived the shrink to one element; elements 1 and 2 were dropped and come back zeroed.
    e = static_cast<BYTE *>(elements);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(e[i], 0x5A) << i;
    for (int i = 10; i < 30; ++i) EXPECT_EQ(e[i], 0) << i;
    _FreeHandle(h, kMod, __LINE__);
}

TEST_F(MemTest, SetvarHdlSizeFailureLeavesHandleAndElements) {
    MEMHDL h = _AllocHandleClear(4, kMod, __LINE__);
    void *elements = &h;  // any marker value
    vzcore::SetHeapGrantLimit(0);
    // The result is 0 here just as after success, so the failure shows in the diagnostic and in
    // the untouched marker and count.
    EXPECT_EQ(SetvarHdlSize(&h, &elements, 100, 50), 0);
    vzcore::SetHeapGrantLimit(-1);
    EXPECT_EQ(elements, static_cast<void *>(&h));
    EXPECT_EQ(LastDiagnostic(), "FailNIL(*hHandle)\n");
    INT32 count;
    std::memcpy(&count, h, 4);
    EXPECT_EQ(count, 0);
    _FreeHandle(h, kMod, __LINE__);
}

TEST_F(MemTest, NullHandlesStopAfterTheCheck) {
    MEMHDL none = nullptr;
    void *noPtr = nullptr;
    EXPECT_EQ(LockHandle(nullptr), nullptr);
    UnlockHandle(nullptr);
    EXPECT_EQ(SizeOfHandle(nullptr), 0);
    EXPECT_EQ(SizeOfPtr(nullptr), 0);
    _FreeHandle(nullptr, kMod, __LINE__);
    _FreePtr(nullptr, kMod, __LINE__);
    EXPECT_EQ(ReAllocHandle(&none, 10), nullptr);
    EXPECT_EQ(ReAllocHandleClear(nullptr, 10), nullptr);
    EXPECT_EQ(CloneHandle(&none), 0);
    EXPECT_EQ(ClonePtr(&noPtr), 0);
    EXPECT_EQ(Ptr2XHandle("x", &none, 1), 0);
    EXPECT_EQ(none, nullptr);
    // One for each of the eleven calls above; a call added to this test changes the number.
    EXPECT_EQ(vzcore::DiagnosticCount(), 11u);
    EXPECT_EQ(LastDiagnostic(), "FailNIL(*phHandle)\n");
}

TEST_F(MemTest, RequestsOutsideTheRangeAreRefused) {
    // Covers negative sizes and sizes near the top of the range. For INT32_MAX - 15, adding 4 and
    // rounding gives 2147483640, and the 8 bytes in front of the data bring that to one more than
    // INT32_MAX.
    for (INT32 size : {-1, INT32_MIN, INT32_MAX, INT32_MAX - 15}) {
        EXPECT_EQ(_AllocHandle(size, kMod, __LINE__), nullptr) << size;
        EXPECT_EQ(_AllocPtrClear(size, kMod, __LINE__), nullptr) << size;
    }
    MEMHDL h = _AllocHandle(8, kMod, __LINE__);
    MEMHDL original = h;
    EXPECT_EQ(ReAllocHandle(&h, -5), nullptr);
    EXPECT_EQ(h, original);
    _FreeHandle(h, kMod, __LINE__);
}

TEST_F(MemTest, ExhaustedHeapGivesNull) {
    // One allocation is granted; the following ones get null, whether for a pointer or a handle.
    vzcore::SetHeapGrantLimit(1);
    void *first = _AllocPtr(10, kMod, __LINE__);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(_AllocPtr(10, kMod, __LINE__), nullptr);
    EXPECT_EQ(_AllocHandleClear(10, kMod, __LINE__), nullptr);
    _FreePtr(first, kMod, __LINE__);
}

}  // namespace
