// The cell store's chunks: the sorted chunk directory, the four chunk
// buffers with oldest-first eviction and write-back of dirty chunks, and the
// store's opening and closing.
#include "graph.h"
#include "vdm.h"

namespace {

using namespace vdm;

constexpr char kModule[] = "Vdm_chnk";

// The chunk FindChunk hit last, so that repeated access within one chunk skips the binary search.
// The index is a directory position, so whatever reorders the entries must call ForgetLookup.
struct Lookup {
    INT16 page;
    INT16 rowBase;
    INT16 colBase;
    INT32 index;             // -1: nothing remembered
};

struct ChunkStore {
    bool open = false;
    ChunkEntry *directory = nullptr;
    INT32 count = 0;
    // Starts at kMaxChunks and falls by one with each new chunk. Entries are not removed one by
    // one, so slots come back only when the store closes.
    INT32 freeSlots = 0;
    Lookup lookup = {0, 0, 0, -1};
    ChunkBuffer *buffers = nullptr;
    // Must equal the number of buffers whose inUse is 0, because GetChunkBuffer decides by it
    // whether to look for a free one.
    INT16 freeBuffers = 0;
    UINT32 stamp = 0;
};

ChunkStore gStore;

// Rounds down to a chunk boundary; the mask works only while kChunkSide is a power of two.
INT16 Base(INT16 position) { return static_cast<INT16>(position & ~(kChunkSide - 1)); }

// Lexicographic order of (page, row base, column base).
int CompareKey(const ChunkEntry &e, INT16 page, INT16 rowBase, INT16 colBase) {
    if (e.page != page) return e.page < page ? -1 : 1;
    if (e.rowBase != rowBase) return e.rowBase < rowBase ? -1 : 1;
    if (e.colBase != colBase) return e.colBase < colBase ? -1 : 1;
    return 0;
}

// Also cleans up after a half-finished InitVirtual, hence the test of each pointer. The fresh
// ChunkStore marks the store closed and forgets the lookup.
void FreeStoreMemory() {
    if (gStore.directory) _FreePtr(gStore.directory, kModule, __LINE__);
    if (gStore.buffers) _FreePtr(gStore.buffers, kModule, __LINE__);
    gStore = ChunkStore{};
}

void ReleaseBuffer(ChunkBuffer &b) {
    b.inUse = 0;
    b.dirty = 0;
    b.owner = -1;
    ++gStore.freeBuffers;
}

// A buffer for a chunk about to come into memory: the first free one, else
// the one used longest ago (the lowest index among equals). A dirty victim
// is written back first; when that fails it stays where it is, with its data,
// and no buffer is given.
ChunkBuffer *GetChunkBuffer(INT16 page) {
    // The buffer is handed out in use but with owner -1. The caller must set an owner or release
    // it before the next call, because eviction indexes the directory with the victim's owner.
    if (gStore.freeBuffers > 0) {
        for (int i = 0; i < kBufferCount; ++i) {
            ChunkBuffer &b = gStore.buffers[i];
            if (b.inUse) continue;
            b.inUse = 1;
            --gStore.freeBuffers;
            return &b;
        }
    }
    int oldest = -1;
    for (int i = 0; i < kBufferCount; ++i) {
        const ChunkBuffer &b = gStore.buffers[i];
        // With stamps 7, 4, 9, 4 this picks index 1: the strict comparison keeps the first of two
        // equal stamps.
        if (b.inUse && (oldest < 0 || b.stamp < gStore.buffers[oldest].stamp)) oldest = i;
    }
    _assert(oldest != -1, "oldest != -1", kModule, __LINE__);
    if (oldest < 0) return nullptr;
    ChunkBuffer &victim = gStore.buffers[oldest];
    ChunkEntry &owner = gStore.directory[victim.owner];
    // A clean victim needs no write, since its swap slot already holds the same cells.
    if (victim.dirty && !SwapWrite(owner.swapSlot, victim.cells)) {
        ReportStoreError(page, kErrWrite, kModule, __LINE__);
        return nullptr;
    }
    owner.buffer = nullptr;
    victim.owner = -1;
    victim.dirty = 0;
    return &victim;
}

void Stamp(ChunkBuffer &b) { b.stamp = gStore.stamp++; }

// Each entry takes its swap slot along, so nothing moves in the file. Only the owner numbers in
// resident buffers must follow the new positions.
void SwapEntries(INT32 a, INT32 b) {
    ChunkEntry t = gStore.directory[a];
    gStore.directory[a] = gStore.directory[b];
    gStore.directory[b] = t;
    if (gStore.directory[a].buffer) gStore.directory[a].buffer->owner = a;
    if (gStore.directory[b].buffer) gStore.directory[b].buffer->owner = b;
}

}  // namespace

namespace vdm {

bool StoreIsOpen() { return gStore.open; }

bool EnsureStoreOpen() { return gStore.open || InitVirtual() != 0; }

void ForgetLookup() { gStore.lookup.index = -1; }

const ChunkEntry &Entry(INT32 index) { return gStore.directory[index]; }

// Returns the directory index, or -1 for a chunk never created; a miss is not remembered. The
// index holds only until NewChunk moves entries.
INT32 FindChunk(INT16 page, INT16 row, INT16 col) {
    if (!gStore.open || gStore.count == 0) {
        ForgetLookup();
        return -1;
    }
    const INT16 rowBase = Base(row), colBase = Base(col);
    const Lookup &m = gStore.lookup;
    if (m.index >= 0 && m.page == page && m.rowBase == rowBase && m.colBase == colBase)
        return m.index;
    INT32 lo = 0, hi = gStore.count - 1;
    while (lo <= hi) {
        const INT32 mid = lo + (hi - lo) / 2;
        const int c = CompareKey(gStore.directory[mid], page, rowBase, colBase);
        if (c == 0) {
            gStore.lookup = {page, rowBase, colBase, mid};
            return mid;
        }
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}

// The buffer is taken before the entry is added, so a failed write-back
// leaves the directory as it was.
INT32 NewChunk(INT16 page, INT16 row, INT16 col) {
    if (!EnsureStoreOpen()) return -1;
    if (gStore.freeSlots <= 0) {
        ReportStoreError(page, kErrNoMemory, kModule, __LINE__);
        return -1;
    }
    ChunkBuffer *b = GetChunkBuffer(page);
    if (!b) return -1;
    // The old count serves as both first position and permanent swap slot. As the fourth chunk an
    // entry gets slot 3; if it sorts to the front its index becomes 0, but its cells still go to
    // slot 3.
    INT32 e = gStore.count++;
    --gStore.freeSlots;
    gStore.directory[e] = {1, page, Base(row), Base(col), e, b};
    b->owner = e;
    b->inUse = 1;
    // Nothing has been written to this slot yet, so the chunk must start dirty or eviction would
    // drop it without a copy to read back.
    b->dirty = 1;
    Stamp(*b);
    for (VdmCell &cell : b->cells) cell = kEmptyCell;
    // One insertion step at a time, the new entry sinks to its sorted place, which FindChunk's
    // binary search depends on. If it already sorts last, nothing moves and the remembered lookup
    // stays right.
    while (e > 0) {
        const ChunkEntry &n = gStore.directory[e];
        if (CompareKey(gStore.directory[e - 1], n.page, n.rowBase, n.colBase) <= 0) break;
        SwapEntries(e - 1, e);
        ForgetLookup();
        --e;
    }
    return e;
}

// Brings the chunk into memory if needed and makes it the most recently used. The cells may be
// used only until another chunk needs a buffer, and a caller that changes them must call
// MarkDirty.
VdmCell *TouchChunk(INT32 index) {
    ChunkEntry &e = gStore.directory[index];
    if (!e.buffer) {
        ChunkBuffer *b = GetChunkBuffer(e.page);
        if (!b) return nullptr;
        if (!SwapRead(e.swapSlot, b->cells)) {
            // The entry has not been linked to the buffer yet, so giving the buffer back is enough
            // to undo the attempt.
            ReleaseBuffer(*b);
            ReportStoreError(e.page, kErrShortRead, kModule, __LINE__);
            return nullptr;
        }
        b->owner = index;
        b->dirty = 0;
        e.buffer = b;
    }
    Stamp(*e.buffer);
    return e.buffer->cells;
}

void MarkDirty(INT32 index) {
    if (ChunkBuffer *b = gStore.directory[index].buffer) b->dirty = 1;
}

void ChunkOrigins(INT16 page, std::vector<std::pair<INT16, INT16>> &origins) {
    origins.clear();
    for (INT32 i = 0; gStore.open && i < gStore.count; ++i)
        if (gStore.directory[i].page == page)
            origins.emplace_back(gStore.directory[i].rowBase, gStore.directory[i].colBase);
}

void FreeChunkContents() {
    for (INT32 i = 0; i < gStore.count; ++i) {
        VdmCell *cells = TouchChunk(i);
        if (!cells) continue;
        for (INT32 k = 0; k < kChunkCells; ++k) FreeCellStorage(&cells[k]);
        // Without this, eviction would discard the freed state, and a later read would bring back
        // cells that still refer to released storage.
        MarkDirty(i);
    }
}

void ReportStoreError(INT16 page, INT16 id, const char *module, INT32 line) {
    const PageHeader *header = PageOf(page);
    xReportError(header ? header->owner : nullptr, id, 2, nullptr, module, line);
}

}  // namespace vdm

namespace vzcore {

CellStoreStats GetCellStoreStats() {
    CellStoreStats s{};
    s.chunks = gStore.count;
    // An owner of -1 means the buffer holds no chunk, even while it is marked in use.
    for (int i = 0; gStore.buffers && i < kBufferCount; ++i)
        if (gStore.buffers[i].inUse && gStore.buffers[i].owner >= 0) ++s.residentChunks;
    vdm::SwapCounts(&s.swapWrites, &s.swapReads);
    return s;
}

}  // namespace vzcore

extern "C" {

INT16 InitVirtual(void) {
    if (gStore.open) {
        gStore.stamp = 0;
        return 1;
    }
    gStore.directory = static_cast<ChunkEntry *>(
        _AllocPtrClear(kMaxChunks * static_cast<INT32>(sizeof(ChunkEntry)), kModule, __LINE__));
    gStore.buffers = static_cast<ChunkBuffer *>(
        _AllocPtrClear(kBufferCount * static_cast<INT32>(sizeof(ChunkBuffer)), kModule, __LINE__));
    if (!gStore.directory || !gStore.buffers) {
        FreeStoreMemory();
        xReportError(nullptr, kErrNoMemory, 2, nullptr, kModule, __LINE__);
        return 0;
    }
    if (!OpenSwapFile()) {
        FreeStoreMemory();
        xReportError(nullptr, kErrWrite, 2, nullptr, kModule, __LINE__);
        return 0;
    }
    // The cleared memory would say 0, which is a valid directory index, so "no owner" has to be
    // set explicitly.
    for (int i = 0; i < kBufferCount; ++i) gStore.buffers[i].owner = -1;
    gStore.freeSlots = kMaxChunks;
    gStore.freeBuffers = kBufferCount;
    gStore.open = true;
    return 1;
}

// Cells vanish with their chunks, so what they own is freed here; pages
// stay with their owners, empty.
void CloseVirtual(void) {
    if (!gStore.open) return;
    // Must come before the swap file closes: evicted chunks are read back from it, and dirty ones
    // are written to it to make room.
    FreeChunkContents();
    CloseSwapFile();
    FreeStoreMemory();
    for (INT16 page = 1; page <= kMaxPages; ++page)
        if (PageHeader *header = PageOf(page)) header->usedRows = header->usedCols = 0;
}

// Sorting by page first keeps a page's entries together, so first and last bound an inclusive run.
// For pages 1, 2, 2, 5 in the directory, page 2 gives 1 and 2; a page without chunks gives -1 for
// both.
INT16 FindChunkRange(INT16 page, INT16 *first, INT16 *last) {
    INT16 lo = -1, hi = -1;
    for (INT32 i = 0; gStore.open && i < gStore.count; ++i) {
        if (gStore.directory[i].page != page) continue;
        if (lo < 0) lo = static_cast<INT16>(i);
        hi = static_cast<INT16>(i);
    }
    if (first) *first = lo;
    if (last) *last = hi;
    return lo >= 0 ? 1 : 0;
}

}  // extern "C"
