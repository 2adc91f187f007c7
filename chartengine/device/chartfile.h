// The chart-file module's shared pieces: the TIFF container records, the
// record layer's statuses and state set-up, the slot lookups of keyed
// records and the record readers and writers. Not visible to hosts.
#pragma once

#include <cstdint>

#include "graph.h"
#include "kx_vzsdk.h"
#include "vz_codes.h"

typedef int64_t INT64;
typedef uint64_t UINT64;

struct TiffInputInfo {
    IOStream *stream;        // not owned
    INT16 bHeaderRead;
    INT16 bSwap;
    INT16 byteOrder;
    INT16 magic;
    UINT32 firstDirOffset;
    VTAB_Table *table;       // TiffDirEntry, every directory of the chain
};

struct TiffOutputInfo {
    IOStream *stream;        // not owned
    INT32 startPos;
    INT32 nextDataPos;
    INT16 byteOrder;
    INT16 magic;
    INT32 dirPos;            // -1 until the directory is written
    VTAB_Table *table;
};

namespace vzfile {

// Statuses.
using vzcodes::kShortRead;
constexpr INT16 kShortWrite = 1, kSeekFailed = 6, kNoMemory = vzcodes::kOutOfMemory, kBadValue = vzcodes::kBadArgument,
                kWriteFailed = vzcodes::kFileFailed, kNotTiff = 0x0A00, kNoTag = 0x0A01;

// Chart-file kinds.
constexpr INT16 kKindNone = -1, kKindOld = 1, kKindTiff = 2, kKindChart = 3;

// The length of a stream's data; its position is kept.
INT64 StreamLength(IOStream *stream);

INT16 GetChartFileKind(IOStream *stream, INT16 *kind);
INT16 GetChartFileKindFromPath(const char *path, INT16 *kind);

// Header and state of the record layer.
INT16 Init_TIFFGraphStream(INT16 version, INT16 recordTerm, IOStream *stream, TIFFGraphStream *state);
INT16 Write_TIFFGraphHeader(TIFFGraphStream *state);
INT16 Read_TIFFGraphHeader(TIFFGraphStream *state);
INT16 GetTIFFGraphByteOrder();
INT16 TIFFGraphNeedsSwap(INT16 byteOrder);

// Record readers. ReadGraphRecord reads one record whose head has been
// read: 0 or a status; kNoReader when no reader of this engine takes the
// tag (the caller passes the data over).
constexpr INT16 kNoReader = -2;
INT16 ReadGraphRecord(TIFFGraphStream *state, Graph *graph, INT16 tag, INT16 byteCount);
// Reads records until the data ends (or a record term fails), passing over
// those without a reader; the first reader's failure is returned.
INT16 ReadGraphRecords(TIFFGraphStream *state, Graph *graph);

// Record writers, one per group, in the saver's order.
INT16 Write_TIFFGraphLookRecords(TIFFGraphStream *state, Graph *graph);
INT16 Write_TIFFDataLookRecords(TIFFGraphStream *state, Graph *graph);
INT16 Write_TIFFGraphRecords(TIFFGraphStream *state, Graph *graph);
INT16 Write_TIFFAuxLookRecords(TIFFGraphStream *state, Graph *graph);

// Growable arrays: a handle holding an INT32 count and the elements.
INT16 GrowVarArray(MEMHDL *handle, INT32 elementSize, INT16 index);
INT16 SetVarArrayCount(MEMHDL *handle, INT32 elementSize, INT32 count);
INT32 GetVarArrayCount(MEMHDL handle);
void *LockVarArray(MEMHDL handle);
// A plain block of fixed-size elements grown so that `index` is valid; old
// elements kept, the rest cleared.
INT16 GrowPtrBlock(void **block, INT32 *count, INT32 elementSize, INT16 index);
// A colour's effects handle, made empty when it has none; null when out of
// memory.
MEMHDL GetSFXHandleOf(MEMHDL *handle);
AreaInst **NewAreaInstArray(INT16 n);
FontInst **NewFontInstArray(INT16 n);
// The entry `index` of a table, appending cleared entries until it exists.
void *GetTableEntry(VTAB_Table **table, INT32 entrySize, INT16 index);

}  // namespace vzfile
