/*
 * Checks the linked lists, length-prefixed strings, string comparisons and clones, and growable
 * tables through their public calls. The list tests share one route: ListOfABC builds a list with
 * two callbacks, gInitResult decides whether a new item is accepted, and gFreed records the names
 * handed to the free callback, so a test sets or clears these globals before it relies on them.
 * The table tests also read the raw block through Field and RawEntry, because the accessors hide
 * capacity and anything past the entry count. Failures for lack of memory are provoked with the
 * heap grant limit.
 */
#include <cstring>
#include <string>
#include <vector>

#include "core_fixture.h"

namespace {

constexpr char kMod[] = "lists_test";

class ListsTest : public CoreTest {};

// The link has to come first: Walk follows it from pFirstItem, and the library writes it at the
// start of each item. Caller data follows it.
struct Item {
    void *next;
    char name;
};

std::vector<char> gFreed;
// Result of InitItem: 1 lets LL_AllocItem keep the new item, 0 makes it return null. It outlives a
// test, so each test that uses ListOfABC sets it first.
INT16 gInitResult = 1;

INT16 InitItem(LL_List *, void *) { return gInitResult; }
void FreeItem(LL_List *, void *item) { gFreed.push_back(static_cast<Item *>(item)->name); }

std::string Walk(const LL_List *list) {
    std::string order;
    for (auto *item = static_cast<const Item *>(list->pFirstItem); item;
         item = static_cast<const Item *>(item->next))
        order += item->name;
    return order;
}

// Adds A, B and C in that order. Since each new item becomes the head, the list reads C, B, A. The
// name is written after LL_AllocItem returns, so InitItem runs before it is set.
LL_List *ListOfABC() {
    LL_List *list = LL_AllocList(InitItem, FreeItem, sizeof(LL_List));
    for (char name : {'A', 'B', 'C'})
        static_cast<Item *>(LL_AllocItem(list, sizeof(Item)))->name = name;
    return list;
}

TEST_F(ListsTest, ItemsGoToTheHead) {
    gInitResult = 1;
    gFreed.clear();
    LL_List *list = ListOfABC();
    EXPECT_EQ(list->uItemCount, 3);
    EXPECT_EQ(Walk(list), "CBA");
    LL_FreeList(list);
    EXPECT_EQ(std::string(gFreed.begin(), gFreed.end()), "CBA");
    EXPECT_EQ(vzcore::DiagnosticCount(), 0u);
}

TEST_F(ListsTest, RefusedItemIsFreedAndListUnchanged) {
    gInitResult = 1;
    LL_List *list = ListOfABC();
    // The list is built while items are accepted and only the fourth is refused, so count 3 and
    // order CBA must survive the refusal.
    gInitResult = 0;
    EXPECT_EQ(LL_AllocItem(list, sizeof(Item)), nullptr);
    EXPECT_EQ(list->uItemCount, 3);
    EXPECT_EQ(Walk(list), "CBA");
    gInitResult = 1;
    LL_FreeList(list);
}

TEST_F(ListsTest, FreeItemUnlinksOnlyItemsOfTheList) {
    gInitResult = 1;
    gFreed.clear();
    LL_List *list = ListOfABC();
    LL_List *other = ListOfABC();
    // The second item of C, B, A, so removing it exercises relinking in the middle; the later
    // removal of pFirstItem covers the head.
    auto *b = static_cast<Item *>(static_cast<Item *>(list->pFirstItem)->next);
    auto *foreign = static_cast<Item *>(other->pFirstItem);
    // An item of another list gives null and does not reach the free callback, whereas a
    // successful removal returns the list itself.
    EXPECT_EQ(LL_FreeItem(list, foreign), nullptr);
    EXPECT_TRUE(gFreed.empty());
    EXPECT_EQ(LL_FreeItem(list, b), list);
    EXPECT_EQ(Walk(list), "CA");
    EXPECT_EQ(list->uItemCount, 2);
    EXPECT_EQ(LL_FreeItem(list, list->pFirstItem), list);
    EXPECT_EQ(Walk(list), "A");
    EXPECT_EQ(std::string(gFreed.begin(), gFreed.end()), "BC");
    LL_FreeList(list);
    LL_FreeList(other);
}

TEST_F(ListsTest, LargerHeaderKeepsRoomForCallerData) {
    LL_List *list = LL_AllocList(nullptr, nullptr, sizeof(LL_List) + 24);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->uHeaderSize, static_cast<INT16>(sizeof(LL_List) + 24));
    EXPECT_GE(SizeOfPtr(list), static_cast<INT32>(sizeof(LL_List) + 24));
    // The caller's 24 bytes start directly behind the LL_List header and are expected to arrive
    // zeroed.
    auto *extra = reinterpret_cast<BYTE *>(list + 1);
    for (int i = 0; i < 24; ++i) EXPECT_EQ(extra[i], 0);
    void *item = LL_AllocItem(list, 2);  // room for the link at least
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(list->uItemCount, 1);
    LL_FreeList(list);
}

// Builds a string whose first byte is its length. The buffer is always 256 bytes, one count byte
// plus the maximum of 255 characters, so that concatenation and copying have full room. The input
// must not exceed 255 characters, or the count byte would wrap and the copy would overrun.
std::vector<unsigned char> PStr(const std::string &s) {
    std::vector<unsigned char> p(256, 0);
    p[0] = static_cast<unsigned char>(s.size());
    std::memcpy(p.data() + 1, s.data(), s.size());
    return p;
}

std::string CStr(const std::vector<unsigned char> &p) {
    return std::string(reinterpret_cast<const char *>(p.data() + 1), p[0]);
}

TEST_F(ListsTest, LengthPrefixedStringsStopAt255) {
    auto a = PStr(std::string(200, 'a'));
    const auto b = PStr(std::string(100, 'b'));
    // 200 + 100 characters exceed the limit, so only 55 of the b's fit: 200 + 55 = 255.
    EXPECT_EQ(pstrcat(a.data(), b.data()), a.data());
    EXPECT_EQ(a[0], 255);
    EXPECT_EQ(CStr(a), std::string(200, 'a') + std::string(55, 'b'));

    // A nonzero fill makes sure that the count and the characters checked below were written by
    // c2pcpy.
    std::vector<unsigned char> p(256, 0xEE);
    const std::string longText(300, 'z');
    c2pcpy(p.data(), longText.c_str());
    EXPECT_EQ(p[0], 255);
    EXPECT_EQ(CStr(p), std::string(255, 'z'));

    auto copy = PStr("");
    pstrcpy(copy.data(), PStr("Arial").data());
    EXPECT_EQ(CStr(copy), "Arial");
    char c[300];
    EXPECT_STREQ(p2ccpy(c, copy.data()), "Arial");
}

TEST_F(ListsTest, Comparisons) {
    // Only the length of the shorter string is compared, so a prefix counts as equal. StrCmpI and
    // strncmpi below differ: there the shorter string sorts first.
    EXPECT_EQ(pstrcmp(PStr("ab").data(), PStr("abc").data()), 0);
    EXPECT_LT(pstrcmp(PStr("abc").data(), PStr("abd").data()), 0);
    EXPECT_EQ(pstrcmpi(PStr("ARIAL").data(), PStr("arial bold").data()), 0);
    // The last compared character counts too.
    EXPECT_NE(pstrcmpi(PStr("abc").data(), PStr("ABD").data()), 0);
    EXPECT_NE(pstrcmpi(PStr("a").data(), PStr("B").data()), 0);

    // At most n - 1 characters are compared: abc and ABD are equal for n = 3, which looks at two
    // characters, and differ for n = 4. With n of 0 or 1 nothing is compared and the result is 0.
    struct Case { const char *a; const char *b; INT16 n; int sign; };
    for (const Case c : {Case{"abc", "abd", 0, 0}, Case{"abc", "xyz", 1, 0},
                         Case{"abc", "ABD", 3, 0}, Case{"abc", "ABD", 4, -1},
                         Case{"ABC", "abc", 10, 0}, Case{"ab", "abc", 10, -1},
                         Case{"b", "A", 5, 1}}) {
        const int r = strncmpi(c.a, c.b, c.n);
        // Reduces the result to -1, 0 or 1, since only its sign is checked.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " " << c.b << " " << c.n;
    }
    EXPECT_EQ(StrCmpI("Helvetica", "HELVETICA"), 0);
    EXPECT_LT(StrCmpI("Arial", "Arial Black"), 0);
    EXPECT_GT(StrCmpI("Times", "arial"), 0);
}

TEST_F(ListsTest, CloneStrings) {
    char *copy = AllocCloneStr("font file");
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "font file");
    FreeCloneStr(copy);
    EXPECT_EQ(AllocCloneStr(nullptr), nullptr);
    vzcore::SetHeapGrantLimit(0);
    EXPECT_EQ(AllocCloneStr("x"), nullptr);
}

// Fields of the table block, read by its byte layout.
INT32 Field(VTAB_Table *table, int index) {
    INT32 v;
    std::memcpy(&v, reinterpret_cast<BYTE *>(table) + 4 * index, 4);
    return v;
}
INT32 Capacity(VTAB_Table *t) { return Field(t, 2); }

// Entries start 16 bytes into the block. No bounds are checked here, so entries beyond the count
// can be inspected, for which VTAB_GetEntryPtr returns null.
BYTE *RawEntry(VTAB_Table *t, int index) {
    return reinterpret_cast<BYTE *>(t) + 16 + index * Field(t, 0);
}

TEST_F(ListsTest, TableGrowsByWholeSteps) {
    VTAB_Table *t = xVTAB_AllocTable(6, 4, 16, kMod, __LINE__);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(Field(t, 0), 6);
    EXPECT_EQ(Field(t, 1), 16);
    EXPECT_EQ(Capacity(t), 4);
    EXPECT_EQ(VTAB_GetEntryCount(t), 0);
    EXPECT_EQ(SizeOfPtr(t) >= 6 * 4 + 18, true);

    // The address of the variable is passed because growth can replace the block; t has to be read
    // again after each such call.
    auto *first = static_cast<BYTE *>(VTAB_AppendEntries(&t, 3));
    ASSERT_NE(first, nullptr);
    std::memcpy(first, "AAAAAABBBBBBCCCCCC", 18);
    EXPECT_EQ(VTAB_ReAllocTable(&t, 17), 0);
    // Capacity is rounded up to a multiple of the step, not raised by a step: 4 + 16 = 20 would
    // hold 17 entries, but two whole steps give 32.
    EXPECT_EQ(Capacity(t), 32);
    EXPECT_EQ(VTAB_GetEntryCount(t), 17);
    EXPECT_EQ(std::memcmp(VTAB_GetEntryPtr(t, 0), "AAAAAABBBBBBCCCCCC", 18), 0);
    // Bytes 0 to 17 hold the three appended entries; the fourteen entries added by the resize must
    // be zero.
    for (int i = 18; i < 17 * 6; ++i) EXPECT_EQ(static_cast<BYTE *>(VTAB_GetEntryPtr(t, 0))[i], 0);
    EXPECT_EQ(VTAB_GetEntryPtr(t, 17), nullptr);
    EXPECT_EQ(VTAB_GetEntryPtr(t, -1), nullptr);
    EXPECT_EQ(VTAB_GetEntrySize(t), 6);
    EXPECT_GE(SizeOfPtr(t), 6 * 32 + 18);

    // Shrinking within the capacity zeroes what falls off.
    EXPECT_EQ(VTAB_ReAllocTable(&t, 2), 0);
    EXPECT_EQ(Capacity(t), 32);
    EXPECT_EQ(std::memcmp(RawEntry(t, 2), "\0\0\0\0\0\0", 6), 0);
    VTAB_FreeTable(&t);
    EXPECT_EQ(t, nullptr);
}

TEST_F(ListsTest, DeleteEntriesMovesDownAndZeroesTail) {
    VTAB_Table *t = xVTAB_AllocTable(1, 0, 4, kMod, __LINE__);
    std::memcpy(VTAB_AppendEntries(&t, 5), "abcde", 5);
    // Arguments are the first index and the number of entries: this removes d and e at the end,
    // and the later call removes a, which moves b and c down.
    EXPECT_EQ(VTAB_DeleteEntry(&t, 3, 2), 0);
    EXPECT_EQ(VTAB_GetEntryCount(t), 3);
    EXPECT_EQ(RawEntry(t, 3)[0], 0);
    EXPECT_EQ(RawEntry(t, 4)[0], 0);
    EXPECT_EQ(std::memcmp(RawEntry(t, 0), "abc", 3), 0);
    EXPECT_EQ(VTAB_DeleteEntry(&t, 0, 1), 0);
    EXPECT_EQ(std::memcmp(RawEntry(t, 0), "bc\0", 3), 0);

    struct Range { INT32 index; INT32 n; };
    // Two entries remain, so valid indexes are 0 and 1. The cases are an empty range, one running
    // past the end, one starting at the end, a negative index and a negative count; each gives 10
    // and changes nothing.
    for (const Range r : {Range{0, 0}, Range{1, 2}, Range{2, 1}, Range{-1, 1}, Range{0, -1}})
        EXPECT_EQ(VTAB_DeleteEntry(&t, r.index, r.n), 10) << r.index << "," << r.n;
    EXPECT_EQ(VTAB_GetEntryCount(t), 2);
    VTAB_FreeTable(&t);
}

TEST_F(ListsTest, TableThatCannotGrowIsUnchanged) {
    VTAB_Table *t = xVTAB_AllocTable(4, 2, 2, kMod, __LINE__);
    // Fills both entries of the capacity, so one more entry needs a new block.
    std::memcpy(VTAB_AppendEntries(&t, 2), "12345678", 8);
    VTAB_Table *before = t;
    vzcore::SetHeapGrantLimit(0);
    EXPECT_EQ(VTAB_ReAllocTable(&t, 3), 8);
    EXPECT_EQ(VTAB_AppendEntries(&t, 1), nullptr);
    vzcore::SetHeapGrantLimit(-1);
    EXPECT_EQ(t, before);
    EXPECT_EQ(VTAB_GetEntryCount(t), 2);
    EXPECT_EQ(std::memcmp(VTAB_GetEntryPtr(t, 0), "12345678", 8), 0);
    VTAB_FreeTable(&t);
}

TEST_F(ListsTest, BadTableArguments) {
    EXPECT_EQ(xVTAB_AllocTable(0, 4, 4, kMod, __LINE__), nullptr);
    EXPECT_EQ(xVTAB_AllocTable(4, 4, 0, kMod, __LINE__), nullptr);
    // The product of size and count is 2 to the power 40, far beyond a 32-bit size.
    EXPECT_EQ(xVTAB_AllocTable(1 << 20, 1 << 20, 1, kMod, __LINE__), nullptr);
    VTAB_Table *none = nullptr;
    EXPECT_EQ(VTAB_GetEntryCount(nullptr), 0);
    EXPECT_EQ(VTAB_GetEntrySize(nullptr), 0);
    EXPECT_EQ(VTAB_GetEntryPtr(nullptr, 0), nullptr);
    EXPECT_EQ(VTAB_AppendEntries(&none, 1), nullptr);
    EXPECT_EQ(VTAB_DeleteEntry(&none, 0, 1), 10);
    VTAB_FreeTable(&none);
    EXPECT_EQ(LastDiagnostic(), "FailNIL(*pTable)\n");
}

}  // namespace
