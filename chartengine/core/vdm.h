// The virtual cell store's inner records, shared by its modules (Vdm,
// Vdm_cach, Vdm_chnk) and the data sheet. Not visible to hosts.
//
// Pages of typed cells are kept in chunks of 16 x 16 cells; at most four
// chunks are in memory, the others live in one temporary swap file.
#pragma once

#include <utility>
#include <vector>

#include "kx_vzsdk.h"
#include "vz_codes.h"

static_assert(sizeof(VdmCell) == 12, "a cell is the 12-byte unit of the swap file");

namespace vdm {

constexpr INT16 kMaxPages = 512;
constexpr INT32 kMaxChunks = 512;
constexpr INT16 kChunkSide = 16;
constexpr INT32 kChunkCells = kChunkSide * kChunkSide;
constexpr INT32 kChunkBytes = kChunkCells * static_cast<INT32>(sizeof(VdmCell));
constexpr int kBufferCount = 4;

// Cell types.
enum : BYTE { kEmpty = 0, kLong = 1, kReal = 2, kText = 3, kColData = 5, kFormula = 6 };

// Error ids the store reports (the engine's status table).
constexpr INT16 kErrShortRead = vzcodes::kShortRead;
constexpr INT16 kErrNoMemory = vzcodes::kOutOfMemory;
constexpr INT16 kErrWrite = vzcodes::kFileFailed;

// Every read of a cell never written gives this.
constexpr VdmCell kEmptyCell = {kEmpty, 255, 255, 0, {0}};

struct PageHeader {
    INT16 usedRows;          // one past the highest row written, or as ScanVMax left it
    INT16 usedCols;
    Graph *owner;
};

struct ChunkBuffer {
    INT16 inUse;
    INT16 dirty;
    UINT32 stamp;
    INT32 owner;             // directory index, -1 none
    VdmCell cells[kChunkCells];
};

struct ChunkEntry {
    INT16 inUse;
    INT16 page;
    INT16 rowBase;
    INT16 colBase;
    INT32 swapSlot;
    ChunkBuffer *buffer;     // null while swapped out
};

// The page table outlives the store's openings; pages belong to their owners.
PageHeader *PageOf(INT16 page);

// The chunk layer (Vdm_chnk, Vdm_cach).
bool StoreIsOpen();
bool EnsureStoreOpen();
// Directory index of the chunk holding (row, col) of the page, or -1.
INT32 FindChunk(INT16 page, INT16 row, INT16 col);
// Creates the chunk for (row, col); its directory index, or -1 when the
// directory is full or no buffer can be had (both reported).
INT32 NewChunk(INT16 page, INT16 row, INT16 col);
// The chunk's cells in memory, brought in from the swap file when needed;
// null when the swap file failed (reported).
VdmCell *TouchChunk(INT32 index);
void MarkDirty(INT32 index);
const ChunkEntry &Entry(INT32 index);
void ForgetLookup();
// (row base, column base) of every chunk of the page.
void ChunkOrigins(INT16 page, std::vector<std::pair<INT16, INT16>> &origins);
// Frees what every chunk's cells own (the store is about to close).
void FreeChunkContents();
// Reports a store failure to the page's owner (or to no record).
void ReportStoreError(INT16 page, INT16 id, const char *module, INT32 line);

// The swap file.
bool OpenSwapFile();
void CloseSwapFile();
bool SwapWrite(INT32 slot, const VdmCell *cells);
bool SwapRead(INT32 slot, VdmCell *cells);
// Chunks written and read since the swap file was opened.
void SwapCounts(INT32 *writes, INT32 *reads);

// Position of a cell inside its chunk.
inline INT32 CellIndex(INT16 row, INT16 col) {
    return (row & (kChunkSide - 1)) * kChunkSide + (col & (kChunkSide - 1));
}

}  // namespace vdm

// Inspection and fault injection for tests.
namespace vzcore {

struct CellStoreStats {
    INT32 chunks;            // chunks in the directory
    INT32 residentChunks;    // chunks in a buffer
    INT32 swapWrites;        // chunks written to the swap file since opening
    INT32 swapReads;
};
CellStoreStats GetCellStoreStats();
// The swap file's descriptor (-1 when the store is closed).
int SwapFileDescriptor();
// Closes the swap file and continues with the descriptor given (owned by
// the store from then on).
void ReplaceSwapFile(int fd);

}  // namespace vzcore
