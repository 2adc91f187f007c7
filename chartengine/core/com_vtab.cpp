// Growable tables of fixed-size entries: a 16-byte header, then `capacity`
// contiguous entries and two spare bytes. Entries beyond the count are zero.
#include <cstdint>
#include <cstring>

#include "kx_vzsdk.h"
#include "vz_codes.h"

struct VTAB_Table {
    INT32 entrySize;
    INT32 growthStep;
    INT32 capacity;
    INT32 count;
};
static_assert(sizeof(VTAB_Table) == 16);

namespace {

constexpr char kModule[] = "Com_vtab";
using vzcodes::kOutOfMemory;
constexpr INT16 kBadRange = vzcodes::kBadArgument;
// Sizes are worked out in 64 bits but passed on as INT32, so the limit sits 16 bytes below
// INT32_MAX.
constexpr int64_t kMaxBlock = INT32_MAX - 16;

BYTE *Entries(VTAB_Table *table) { return reinterpret_cast<BYTE *>(table + 1); }

BYTE *Entry(VTAB_Table *table, INT32 index) {
    return Entries(table) + static_cast<size_t>(index) * static_cast<size_t>(table->entrySize);
}

size_t EntryBytes(const VTAB_Table *table, INT32 n) {
    return static_cast<size_t>(n) * static_cast<size_t>(table->entrySize);
}

// A cleared block for `capacity` entries, or null when it would not fit.
VTAB_Table *NewBlock(INT32 entrySize, int64_t capacity) {
    // `capacity` is 64-bit, so the product cannot wrap before the limit test. With 12-byte entries
    // and capacity 10 the block is 16 + 120 + 2 = 138 bytes.
    const int64_t bytes = static_cast<int64_t>(sizeof(VTAB_Table)) + entrySize * capacity + 2;
    if (capacity < 0 || bytes > kMaxBlock) return nullptr;
    return static_cast<VTAB_Table *>(_AllocPtrClear(static_cast<INT32>(bytes), kModule, __LINE__));
}

bool CheckTableRef(VTAB_Table **pTable) {
    return _FailNIL(pTable, "pTable", kModule, __LINE__) &&
           _FailNIL(*pTable, "*pTable", kModule, __LINE__);
}

}  // namespace

extern "C" {

// `count` is left at the zero of the cleared block: the capacity is reserved, but no entry exists
// until the table is resized or appended to. The step must be positive because VTAB_ReAllocTable
// divides by it.
VTAB_Table *xVTAB_AllocTable(INT32 entrySize, INT32 initialCapacity, INT32 growthStep,
                             const char *, INT32) {
    if (entrySize <= 0 || initialCapacity < 0 || growthStep <= 0) {
        _assert(0, "entrySize > 0 && initialCapacity >= 0 && growthStep > 0", kModule, __LINE__);
        return nullptr;
    }
    VTAB_Table *table = NewBlock(entrySize, initialCapacity);
    if (!table) return nullptr;
    table->entrySize = entrySize;
    table->growthStep = growthStep;
    table->capacity = initialCapacity;
    return table;
}

// Growth moves the table to a new block and frees the old one, so entry pointers taken earlier go
// stale. When no block can be had, the old table and `*pTable` stay as they were.
INT16 VTAB_ReAllocTable(VTAB_Table **pTable, INT32 newCount) {
    if (!CheckTableRef(pTable) || newCount < 0) return kBadRange;
    VTAB_Table *table = *pTable;
    if (newCount <= table->capacity) {
        // Dropped entries are cleared so that a later growth within the capacity exposes zeros,
        // not old data.
        if (newCount < table->count)
            std::memset(Entry(table, newCount), 0, EntryBytes(table, table->count - newCount));
        table->count = newCount;
        return 0;
    }
    const int64_t step = table->growthStep;
    // Rounds up to a multiple of the step: 17 entries with a step of 8 give (17 + 7) / 8 * 8 = 24.
    const int64_t capacity = (newCount + step - 1) / step * step;
    VTAB_Table *grown = capacity <= INT32_MAX ? NewBlock(table->entrySize, capacity) : nullptr;
    if (!grown) return kOutOfMemory;
    std::memcpy(grown, table, sizeof(VTAB_Table) + EntryBytes(table, table->count));
    // The copied header still holds the old capacity and count, so both are set after the copy.
    grown->capacity = static_cast<INT32>(capacity);
    grown->count = newCount;
    _FreePtr(table, kModule, __LINE__);
    *pTable = grown;
    return 0;
}

// The new entries are zero and contiguous; null means nothing was added.
void *VTAB_AppendEntries(VTAB_Table **pTable, INT32 n) {
    if (!CheckTableRef(pTable) || n <= 0) return nullptr;
    const INT32 first = (*pTable)->count;
    if (static_cast<int64_t>(first) + n > INT32_MAX) return nullptr;
    if (VTAB_ReAllocTable(pTable, first + n) != 0) return nullptr;
    return Entry(*pTable, first);
}

void *VTAB_GetEntryPtr(VTAB_Table *table, INT32 index) {
    if (!_FailNIL(table, "pTable", kModule, __LINE__)) return nullptr;
    if (index < 0 || index >= table->count) return nullptr;
    return Entry(table, index);
}

INT32 VTAB_GetEntryCount(VTAB_Table *table) {
    return _FailNIL(table, "pTable", kModule, __LINE__) ? table->count : 0;
}

INT32 VTAB_GetEntrySize(VTAB_Table *table) {
    return _FailNIL(table, "pTable", kModule, __LINE__) ? table->entrySize : 0;
}

// With 10 entries, deleting 3 at index 2 moves entries 5 to 9 down to 2 to 6 and clears 7 to 9.
// The capacity does not change.
INT16 VTAB_DeleteEntry(VTAB_Table **pTable, INT32 index, INT32 n) {
    if (!CheckTableRef(pTable)) return kBadRange;
    VTAB_Table *table = *pTable;
    if (n <= 0 || index < 0 || static_cast<int64_t>(index) + n > table->count) return kBadRange;
    const INT32 tail = table->count - index - n;
    std::memmove(Entry(table, index), Entry(table, index + n), EntryBytes(table, tail));
    std::memset(Entry(table, table->count - n), 0, EntryBytes(table, n));
    table->count -= n;
    return 0;
}

void VTAB_FreeTable(VTAB_Table **pTable) {
    if (!CheckTableRef(pTable)) return;
    _FreePtr(*pTable, kModule, __LINE__);
    *pTable = nullptr;
}

}  // extern "C"
