// Memory handles and plain blocks. Both kinds carry an 8-byte header in
// front of the data: the stored size, then the room the heap block holds.
// Growth beyond the room takes half as much again, so lists grown by small
// steps (detection lists, RAM files) copy their contents a bounded number of
// times instead of once per step.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "kx_vzsdk.h"
#include "vz_core.h"
#include "vz_codes.h"

namespace {

constexpr char kModule[] = "sux_mem";
constexpr size_t kHeaderBytes = 8;
// Largest request whose stored size and SizeOfHandle still fit 32 bits.
constexpr INT32 kMaxRequest = INT32_MAX - 16;
using vzcodes::kOutOfMemory;

// A negative value means no limit, zero refuses each request, and a positive value counts down.
int gGrantsLeft = -1;

// With a limit of 2, two requests pass and later ones fail until SetHeapGrantLimit is called
// again.
bool GrantRequest() {
    if (gGrantsLeft == 0) return false;
    if (gGrantsLeft > 0) --gGrantsLeft;
    return true;
}

// Adds 4 bytes to the request and rounds up to a multiple of 8, so SizeOfHandle, which takes the 4
// off again, never falls below n. Requests of 0 and 4 store 8, and a request of 5 stores 16.
// Negative sizes are refused.
bool StoredSizeFor(INT32 n, UINT32 *stored) {
    if (n < 0 || n > kMaxRequest) return false;
    *stored = (static_cast<UINT32>(n) + 11u) & ~7u;
    return true;
}

// Callers hold the data address, but the heap knows only the header address, so free and realloc
// must go through here. Only blocks built by FinishHeader qualify.
BYTE *HeaderOf(const void *data) {
    return const_cast<BYTE *>(static_cast<const BYTE *>(data)) - kHeaderBytes;
}

UINT32 HeaderWord(const void *data, size_t word) {
    UINT32 value;
    std::memcpy(&value, HeaderOf(data) + word * sizeof value, sizeof value);
    return value;
}

UINT32 StoredSize(const void *data) { return HeaderWord(data, 0); }

UINT32 Room(const void *data) { return HeaderWord(data, 1); }

void *FinishHeader(BYTE *header, UINT32 stored, UINT32 room) {
    std::memcpy(header, &stored, sizeof stored);
    std::memcpy(header + sizeof stored, &room, sizeof room);
    return header + kHeaderBytes;
}

// A new block has no spare room; room beyond the stored size first appears when ResizeBlock grows
// it.
void *NewBlock(INT32 n, bool clear) {
    UINT32 stored;
    if (!StoredSizeFor(n, &stored)) return nullptr;
    auto *header = static_cast<BYTE *>(vzcore::HeapAlloc(stored + kHeaderBytes, clear));
    return header ? FinishHeader(header, stored, stored) : nullptr;
}

// Growth inside the room copies nothing; a shrink gives the rest
// back as before. The old block stays valid and unchanged on failure.
void *ResizeBlock(void *data, INT32 n, bool clear) {
    UINT32 stored;
    if (!StoredSizeFor(n, &stored)) return nullptr;
    const UINT32 oldStored = StoredSize(data);
    UINT32 room = Room(data);
    BYTE *header = HeaderOf(data);
    // Take a block with stored size and room both 64. A request of 65 stores 72 and raises the
    // room to 96; a following request of 80 stores 88, fits that room and leaves the block where
    // it is.
    if (stored >= oldStored && stored <= room) {
        // Still one request of the heap, so injected failures fall where they did.
        if (!GrantRequest()) return nullptr;
    } else {
        UINT32 wanted = stored;
        if (stored > oldStored) {
            UINT32 largest;
            StoredSizeFor(kMaxRequest, &largest);
            const uint64_t grown = uint64_t(room) + room / 2;
            // The sum is done in 64 bits because one and a half times a large room can exceed 32
            // bits. The result is at least the stored size, at most the largest permitted one, and
            // a multiple of 8.
            wanted = UINT32(std::min<uint64_t>(std::max<uint64_t>(grown, stored), largest)) & ~7u;
            if (wanted < stored) wanted = stored;
        }
        // The result goes into the local header only, so when this fails the caller's block is
        // still valid.
        header = static_cast<BYTE *>(vzcore::HeapResize(header, wanted + kHeaderBytes));
        if (!header) return nullptr;
        room = wanted;
    }
    // Neither realloc nor the spare room supplies zeros, so the added bytes are cleared here.
    // Clearing starts at the old stored size, not at the old requested size.
    if (clear && stored > oldStored) std::memset(header + kHeaderBytes + oldStored, 0, stored - oldStored);
    return FinishHeader(header, stored, room);
}

// The caller's handle is replaced only on success. Since the block may move, other copies of the
// old handle must not be used afterwards.
MEMHDL ResizeHandle(MEMHDL *phHandle, INT32 size, bool clear) {
    if (!_FailNIL(phHandle, "phHandle", kModule, __LINE__)) return nullptr;
    if (!_FailNIL(*phHandle, "*phHandle", kModule, __LINE__)) return nullptr;
    void *data = ResizeBlock(*phHandle, size, clear);
    if (!data) {
        xReportError(nullptr, kOutOfMemory, 1, *phHandle, kModule, __LINE__);
        return nullptr;
    }
    *phHandle = static_cast<MEMHDL>(data);
    return *phHandle;
}

// A null block is reported and not freed. The caller's own pointer is not reset and must not be
// used again.
void ReleaseBlock(void *data, const char *text) {
    if (_FailNIL(data, text, kModule, __LINE__)) std::free(HeaderOf(data));
}

}  // namespace

namespace vzcore {

void SetHeapGrantLimit(int grants) { gGrantsLeft = grants < 0 ? -1 : grants; }

void *HeapAlloc(size_t bytes, bool clear) {
    if (!GrantRequest()) return nullptr;
    return clear ? std::calloc(1, bytes) : std::malloc(bytes);
}

// The grant is taken before realloc runs, so a refused request leaves the block untouched.
void *HeapResize(void *block, size_t bytes) {
    return GrantRequest() ? std::realloc(block, bytes) : nullptr;
}

}  // namespace vzcore

extern "C" {

MEMHDL _AllocHandle(INT32 size, const char *, INT32) {
    return static_cast<MEMHDL>(NewBlock(size, false));
}

MEMHDL _AllocHandleClear(INT32 size, const char *, INT32) {
    return static_cast<MEMHDL>(NewBlock(size, true));
}

MEMHDL ReAllocHandle(MEMHDL *phHandle, INT32 size) { return ResizeHandle(phHandle, size, false); }

MEMHDL ReAllocHandleClear(MEMHDL *phHandle, INT32 size) { return ResizeHandle(phHandle, size, true); }

// A handle is the data address itself, so locking pins nothing and a later resize can still move
// the data.
void *LockHandle(MEMHDL hHandle) { return _FailNIL(hHandle, "hHandle", kModule, __LINE__); }

void UnlockHandle(MEMHDL hHandle) { _FailNIL(hHandle, "hHandle", kModule, __LINE__); }

void _FreeHandle(MEMHDL hHandle, const char *, INT32) { ReleaseBlock(hHandle, "hHandle"); }

// Gives the rounded capacity, not the requested size: a handle requested with 5 bytes reports 12.
// Exact counts must be kept elsewhere.
INT32 SizeOfHandle(MEMHDL hHandle) {
    if (!_FailNIL(hHandle, "hHandle", kModule, __LINE__)) return 0;
    return static_cast<INT32>(StoredSize(hHandle) - 4);
}

void *_AllocPtr(INT32 size, const char *, INT32) { return NewBlock(size, false); }

void *_AllocPtrClear(INT32 size, const char *, INT32) { return NewBlock(size, true); }

void _FreePtr(void *ptr, const char *, INT32) { ReleaseBlock(ptr, "ptr"); }

// Unlike SizeOfHandle this takes nothing off, so a request of 5 reports 16.
INT32 SizeOfPtr(const void *ptr) {
    if (!_FailNIL(const_cast<void *>(ptr), "ptr", kModule, __LINE__)) return 0;
    return static_cast<INT32>(StoredSize(ptr));
}

// Returns 1 on success and 0 on failure. The handle is written last, so a failure leaves it as it
// was; a handle already held there is overwritten, not freed. A count of 0 still gives a valid
// handle.
INT16 Ptr2Handle(const void *src, MEMHDL *phHandle, INT32 count) {
    if (!_FailNIL(phHandle, "phHandle", kModule, __LINE__)) return 0;
    if (count > 0 && !_FailNIL(const_cast<void *>(src), "src", kModule, __LINE__)) return 0;
    MEMHDL h = _AllocHandle(count, kModule, __LINE__);
    if (!h) return 0;
    if (count > 0) std::memcpy(h, src, static_cast<size_t>(count));
    *phHandle = h;
    return 1;
}

// Copies only once the handle has room for all `count` bytes.
INT16 Ptr2XHandle(const void *src, MEMHDL *phHandle, INT32 count) {
    if (count > 0 && !_FailNIL(const_cast<void *>(src), "src", kModule, __LINE__)) return 0;
    // The resize may move the block, so src must not point into this same handle.
    MEMHDL h = ReAllocHandle(phHandle, count);
    if (!h) return 0;
    if (count > 0) std::memcpy(h, src, static_cast<size_t>(count));
    return 1;
}

// Puts a copy in place of the caller's handle without freeing the original, so someone else must
// still hold that one. If the allocation fails, the handle becomes null.
INT16 CloneHandle(MEMHDL *phHandle) {
    if (!_FailNIL(phHandle, "phHandle", kModule, __LINE__)) return 0;
    if (!_FailNIL(*phHandle, "*phHandle", kModule, __LINE__)) return 0;
    const INT32 n = SizeOfHandle(*phHandle);
    MEMHDL copy = _AllocHandle(n, kModule, __LINE__);
    if (copy) std::memcpy(copy, *phHandle, static_cast<size_t>(n));
    *phHandle = copy;
    return copy ? 1 : 0;
}

// Replaces the pointer as CloneHandle does, null on failure included. The full stored size is the
// new request, so cloning a block of stored size 16 gives one of 24, whose last 8 bytes are not
// set.
INT16 ClonePtr(void **pPtr) {
    if (!_FailNIL(pPtr, "pPtr", kModule, __LINE__)) return 0;
    if (!_FailNIL(*pPtr, "*pPtr", kModule, __LINE__)) return 0;
    const INT32 n = SizeOfPtr(*pPtr);
    void *copy = _AllocPtr(n, kModule, __LINE__);
    if (copy) std::memcpy(copy, *pPtr, static_cast<size_t>(n));
    *pPtr = copy;
    return copy ? 1 : 0;
}

// Manages a block made of a 4-byte count followed by the elements. The handle must already exist,
// and elementSize must match earlier calls for the old extent to come out right.
INT16 SetvarHdlSize(MEMHDL *phHandle, void **pElements, INT16 elementSize, INT16 elementCount) {
    if (elementSize < 0 || elementCount < 0) {
        _assert(0, "elementSize >= 0 && elementCount >= 0", kModule, __LINE__);
        return 0;
    }
    // The bytes in use before, so that everything added is zero even where
    // an earlier shrink left old elements inside the stored size.
    INT32 oldUsed = 4;
    if (phHandle && *phHandle) {
        INT32 oldCount;
        std::memcpy(&oldCount, *phHandle, sizeof oldCount);
        // Computed in 64 bits so that a wild stored count cannot overflow. If the count does not
        // fit the block, oldUsed stays 4 and everything after the count is cleared.
        const int64_t used = 4 + static_cast<int64_t>(oldCount) * elementSize;
        if (oldCount > 0 && used <= SizeOfHandle(*phHandle)) oldUsed = static_cast<INT32>(used);
    }
    // Two INT16 factors give at most 32767 * 32767, so the sum fits 32 bits.
    const INT32 size = 4 + static_cast<INT32>(elementCount) * elementSize;
    if (!ReAllocHandleClear(phHandle, size)) {
        _FailNIL(nullptr, "*hHandle", kModule, __LINE__);
        return 0;
    }
    auto *data = reinterpret_cast<BYTE *>(*phHandle);
    // With 8-byte elements, shrinking from 3 to 1 uses 12 bytes but stores 16. Growing again
    // clears from byte 16 in the resize, so bytes 12 to 15 are cleared here.
    if (size > oldUsed) std::memset(data + oldUsed, 0, static_cast<size_t>(size - oldUsed));
    const INT32 count = elementCount;
    std::memcpy(data, &count, sizeof count);
    // The element address holds only until the next resize of the handle.
    if (pElements) *pElements = data + 4;
    return 0;
}

}  // extern "C"
