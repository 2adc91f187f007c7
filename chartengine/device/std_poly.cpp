// Point lists (a growable block of 32-bit points with its bounds) and the
// special-effects blocks of colours.
#include <cstring>

#include "vz_sfx.h"

namespace {

// Keeps a point list in a single block, a PolyHead followed directly by the points, and creates
// and releases blocks of colour effects. The header's nByteSize counts the bytes in use while the
// allocator's own size is the capacity, and the number of points is derived from nByteSize rather
// than stored. Adding a point can replace the block, so callers must go on with the handle written
// back and drop older copies of it.
constexpr char kModule[] = "Std_poly";
constexpr INT32 kHeadBytes = static_cast<INT32>(sizeof(PolyHead));
constexpr INT32 kPointBytes = static_cast<INT32>(sizeof(Point32));
constexpr INT32 kMinPoints = 5;
constexpr INT32 kGrowBytes = 128;
constexpr INT16 kErrNoEffectsMemory = 1111;

Point32 *PointsOf(PolyHandle h) { return reinterpret_cast<Point32 *>(h + 1); }

// The first point sets all four edges. That keeps left at or below right and bottom at or below
// top, which is why one point can move at most one edge per axis and an else is enough. After (5,
// 5), the point (9, 2) moves right to 9 and bottom to 2.
void GrowBounds(Rect32 &b, INT32 x, INT32 y, bool first) {
    if (first) {
        b = {x, y, x, y};
        return;
    }
    if (x < b.left)
        b.left = x;
    else if (x > b.right)
        b.right = x;
    if (y > b.top)
        b.top = y;
    else if (y < b.bottom)
        b.bottom = y;
}

// Entries of these kinds may share their data with the handle they were
// copied from.
bool SharesData(const SFXEntry &e) {
    // Both conditions must hold: an entry with common[0] 4 and nSubKind 7 is not shared, as 7 and
    // 15 fall between the ranges.
    if (e.common[0] != 4 && e.common[0] != 6) return false;
    const INT16 k = e.nSubKind;
    return (k >= 1 && k <= 6) || (k >= 8 && k <= 14) || (k >= 16 && k <= 19);
}

}  // namespace

extern "C" {

PolyHandle AllocPolyHandle(INT16 expectedPoints) {
    const INT32 points = expectedPoints > kMinPoints ? expectedPoints : kMinPoints;
    auto h = static_cast<PolyHandle>(_AllocPtr(kHeadBytes + points * kPointBytes, kModule, __LINE__));
    if (!h) return nullptr;
    // The new list is empty: the room for points is allocated but not counted as used.
    h->nByteSize = kHeadBytes;
    h->bounds = {};
    return h;
}

INT16 AddPolyPoint(PolyHandle *handle, INT16 x, INT16 y, INT16) {
    PolyHandle h = *handle;
    const INT32 allocated = SizeOfPtr(h);
    if (allocated < h->nByteSize + kPointBytes) {
        auto grown = static_cast<PolyHandle>(_AllocPtr(allocated + kGrowBytes, kModule, __LINE__));
        // The old block is freed only after the copy, so a failed growth returns 0 with the list
        // and the caller's handle intact.
        if (!grown) return 0;
        std::memcpy(grown, h, static_cast<size_t>(h->nByteSize));
        _FreePtr(h, kModule, __LINE__);
        *handle = h = grown;
    }
    const INT32 index = (h->nByteSize - kHeadBytes) / kPointBytes;
    PointsOf(h)[index] = {x, y};
    h->nByteSize += kPointBytes;
    GrowBounds(h->bounds, x, y, index == 0);
    return 1;
}

INT16 GetPolyPoint(PolyHandle *handle, INT16 index, INT16 *x, INT16 *y) {
    // Indexes start at 0. One outside the list sets both coordinates to -1 and returns 0; since -1
    // can also be a real coordinate, the result is what tells them apart.
    if (index < 0 || index >= GetPolyPtrPointCount(*handle)) {
        *x = *y = -1;
        return 0;
    }
    const Point32 p = PointsOf(*handle)[index];
    *x = static_cast<INT16>(p.x);
    *y = static_cast<INT16>(p.y);
    return 1;
}

INT16 GetPolyPtrPointCount(PolyHandle handle) {
    return static_cast<INT16>((handle->nByteSize - kHeadBytes) / kPointBytes);
}

INT16 GetPolyPointCount(PolyHandle handle) { return GetPolyPtrPointCount(handle); }

void GetPolyPtrBounds(PolyHandle handle, Rect32 *rect) { *rect = handle->bounds; }

void GetPolyBounds(PolyHandle handle, Rect32 *rect) { GetPolyPtrBounds(handle, rect); }

void FreePolyHandle(PolyHandle handle) {
    if (handle) _FreePtr(handle, kModule, __LINE__);
}

PolyHandle LockPolyHandle(PolyHandle handle) { return handle; }

// Replaces the caller's handle with a copy and does not free the original, so the caller must hold
// another pointer to it. Without memory the handle stays as it was.
INT16 ClonePolyHandle(PolyHandle *handle) {
    const INT32 size = SizeOfPtr(*handle);
    void *copy = _AllocPtr(size, kModule, __LINE__);
    if (!copy) return 0;
    std::memcpy(copy, *handle, static_cast<size_t>(size));
    *handle = static_cast<PolyHandle>(copy);
    return 1;
}

SFXHandle NewSFXHandle(void *) {
    MEMHDL h = _AllocHandleClear(static_cast<INT32>(sizeof(SFXBlock)), kModule, __LINE__);
    if (!h) {
        xReportError(nullptr, kErrNoEffectsMemory, 1, nullptr, kModule, __LINE__);
        return nullptr;
    }
    auto *block = static_cast<SFXBlock *>(LockHandle(h));
    // The block comes cleared, so the entries start out as zeros and just these two fields need a
    // value.
    block->nVersion = 1;
    block->nCount = 1;
    return h;
}

// Clears the pointers without freeing what they point to, because that data may still be in use
// through the handle it was copied from.
void IsolateSFXHandle(SFXHandle handle) {
    if (!handle) return;
    auto *block = static_cast<SFXBlock *>(LockHandle(handle));
    for (SFXEntry &e : block->entries)
        if (SharesData(e)) e.pShared = nullptr;
}

void DisposeSFXHandle(SFXHandle handle) {
    if (!handle) return;
    IsolateSFXHandle(handle);
    _FreeHandle(handle, kModule, __LINE__);
}

}  // extern "C"
