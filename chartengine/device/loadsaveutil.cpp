// Growable arrays, plain blocks and tables that keyed chart-file records
// fill by index, and the effects handle of a colour. Indexes come from
// files: they grow arrays only within the 16-bit index range.
#include <cstring>

#include "chartfile.h"
#include "vz_sfx.h"

namespace {

constexpr char kModule[] = "loadsaveutil";
constexpr INT16 kMaxIndex = 32766;   // the count index + 1 still fits an INT16

}  // namespace

namespace vzfile {

// The block opens with its INT32 count, copied out bytewise; a null handle counts as an empty
// array.
INT32 GetVarArrayCount(MEMHDL handle) {
    if (!handle) return 0;
    INT32 count;
    std::memcpy(&count, handle, sizeof count);
    return count;
}

void *LockVarArray(MEMHDL handle) {
    if (!_FailNIL(handle, "hVarArray", kModule, __LINE__)) return nullptr;
    return reinterpret_cast<BYTE *>(LockHandle(handle)) + 4;
}

// Makes the block on first use and resizes it after that. The limits keep element size and count
// inside the INT16 arguments of SetvarHdlSize; a new array of count 0 is a block that holds
// nothing but its count.
INT16 SetVarArrayCount(MEMHDL *handle, INT32 elementSize, INT32 count) {
    if (count < 0 || count > kMaxIndex + 1 || elementSize <= 0 || elementSize > 0x7FFF) return kShortRead;
    if (!*handle) {
        *handle = _AllocHandleClear(4 + static_cast<INT32>(elementSize) * count, kModule, __LINE__);
        if (!*handle) return kNoMemory;
        std::memcpy(*handle, &count, sizeof count);
        return 0;
    }
    SetvarHdlSize(handle, nullptr, static_cast<INT16>(elementSize), static_cast<INT16>(count));
    // The count is read back from the handle, so a resize that did not take effect is reported as
    // kNoMemory.
    return GetVarArrayCount(*handle) == count ? 0 : kNoMemory;
}

// Lengthens but does not shorten: index 5 in a three-element array sets the count to 6, while
// index 1 leaves it alone.
INT16 GrowVarArray(MEMHDL *handle, INT32 elementSize, INT16 index) {
    if (index < 0 || index > kMaxIndex) return kShortRead;
    if (*handle && GetVarArrayCount(*handle) > index) return 0;
    return SetVarArrayCount(handle, elementSize, index + 1);
}

INT16 GrowPtrBlock(void **block, INT32 *count, INT32 elementSize, INT16 index) {
    if (index < 0 || index > kMaxIndex || elementSize <= 0) return kShortRead;
    if (*block && *count > index) return 0;
    const INT32 n = index + 1;
    // The grown copy is made before the old block is released, so a failed allocation leaves block
    // and count as they were. Elements past the old count are zero.
    auto *grown = static_cast<BYTE *>(_AllocPtrClear(n * elementSize, kModule, __LINE__));
    if (!grown) return kNoMemory;
    if (*block) {
        std::memcpy(grown, *block, static_cast<size_t>(*count) * static_cast<size_t>(elementSize));
        _FreePtr(*block, kModule, __LINE__);
    }
    *block = grown;
    *count = n;
    return 0;
}

MEMHDL GetSFXHandleOf(MEMHDL *handle) {
    if (!*handle) *handle = NewSFXHandle(nullptr);
    return *handle;
}

template <typename T>
static T **NewInstArray(INT16 n) {
    if (n <= 0) return nullptr;
    auto **array = static_cast<T **>(_AllocPtrClear(static_cast<INT32>(sizeof(T *)) * n, kModule, __LINE__));
    if (!array) return nullptr;
    // All or nothing: when one instrument cannot be allocated, those before it and the pointer
    // array are released.
    for (INT16 i = 0; i < n; ++i) {
        array[i] = static_cast<T *>(_AllocPtrClear(static_cast<INT32>(sizeof(T)), kModule, __LINE__));
        if (!array[i]) {
            for (INT16 j = 0; j < i; ++j) _FreePtr(array[j], kModule, __LINE__);
            _FreePtr(array, kModule, __LINE__);
            return nullptr;
        }
    }
    return array;
}

AreaInst **NewAreaInstArray(INT16 n) { return NewInstArray<AreaInst>(n); }
FontInst **NewFontInstArray(INT16 n) { return NewInstArray<FontInst>(n); }

void *GetTableEntry(VTAB_Table **table, INT32 entrySize, INT16 index) {
    if (index < 0 || index > kMaxIndex) return nullptr;
    if (!*table) *table = xVTAB_AllocTable(entrySize, 10, 8, kModule, __LINE__);
    if (!*table) return nullptr;
    // Appending goes through the table's address, so the entry pointer is fetched after the loop.
    // Index 3 in an empty table adds four zeroed entries.
    while (VTAB_GetEntryCount(*table) <= index) {
        void *entry = VTAB_AppendEntries(table, 1);
        if (!entry) return nullptr;
        std::memset(entry, 0, static_cast<size_t>(entrySize));
    }
    return VTAB_GetEntryPtr(*table, index);
}

}  // namespace vzfile
