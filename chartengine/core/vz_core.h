// Internal runtime helpers shared by the engine's modules (not exported).
#pragma once

#include "kx_vzsdk.h"

namespace vzcore {

// The message the last consistency check or alert formatted, and how many
// were formatted since the last reset. The checks have no visible effect;
// this is where tests and a debugger see them.
const char *LastDiagnostic();
unsigned DiagnosticCount();
void ResetDiagnostics();
void RecordDiagnostic(const char *message);

// Makes the platform heap refuse every request after `grants` more have been
// granted; a negative value lifts the limit. For exercising out-of-memory paths.
void SetHeapGrantLimit(int grants);

// Heap requests of the allocator; they honour the grant limit above.
void *HeapAlloc(size_t bytes, bool clear);
void *HeapResize(void *block, size_t bytes);

}  // namespace vzcore

namespace vzcore {

// Copies up to n bytes from the RAM file's position on and advances it;
// the count copied (short at the end of data).
INT32 RFread(RamFile *file, void *buffer, INT32 n);

}  // namespace vzcore

// ---- Links between the graph modules and the modules that own the data
// behind them. Defined in seams.cpp until their owning modules take them.
struct Graph;
struct DataLook;
struct DataStorage;
struct AreaInst;
struct LineInst;
struct FontInst;
struct ColorInst;
struct GraphLook;

namespace vzcore {

// The engine's static default instruments.
const AreaInst &StaticDefaultArea();
const LineInst &StaticDefaultLine();
const FontInst &StaticDefaultFont();
// Copies of a line or font instrument with their own copy of its effects;
// null when out of memory or without a source.
LineInst *CloneLineInst(const LineInst *source);
FontInst *CloneFontInst(const FontInst *source);
// Removes a colour's effects (every colour change does): frees the handle of
// a colour with effects, clears it in any case and makes the colour plain.
void ClearInstEffects(ColorInst *colour);

// A font master of its own for a graph or a draw environment, and its end.
FontMaster *AllocFontMaster();
void FreeFontMaster(FontMaster *master);

// Frees the look's variable arrays with the instruments they own and the
// effects of the look's fonts.
void FreeLookArrays(GraphLook &look);
// Frees the 3D riser settings table with each entry's effects.
void FreeVisualizeTable(Graph *graph);

}  // namespace vzcore

namespace vzcore {

// Opens the cell store when needed and copies the host's values into it
// (transfer count above 0); a status.
INT16 StartCellStoreTransfer(Graph *graph);
// Disposes of the cell-store pages of a storage and empties its page list.
void DisposeStoragePages(DataStorage *storage);
// Empties the graph's list of update regions.
void ClearUpdateList(Graph *graph);
// Closes the process-wide cell store.
void CloseCellStore();
// The library's international number-format set-up and release.
INT16 ReadInternationalFormats();
INT16 InitInternationalStrings();
void FreeInternationalFormatStrings();

// The number-format hook installed last by any graph (null before).
GDI_NumFormatProc LastNumFormatHook();
void RememberNumFormatHook(GDI_NumFormatProc hook);

// Frees the graph's copies of the nested-category level tables.
void FreeLevelTables(Graph *graph);

// Counts one recorded detection node of `bytes` bytes in the process-wide
// statistics.
void CountDetNode(INT32 bytes);

// One node as a drawing procedure records it. `shape` holds the kind's
// shape record (`shapeBytes` long); for kinds 6, 18 and 22 it is the
// address of a PolyHandle. tolX and tolY are two device pixels in virtual
// units.
struct DetNodeSpec {
    INT16 kind;
    INT16 objectId;
    INT16 series;
    INT16 group;
    INT16 extraLength;
    const void *extra;
    AreaInst *area;
    LineInst *line;
    FontInst *font;
    const void *shape;
    INT32 shapeBytes;
    INT32 tolX;
    INT32 tolY;
};

// Records the node at the head of *phList, making or growing the list.
// On 0 the point list of kinds 6 and 18 has been taken over or freed; on 8
// (out of memory) the caller still owns it.
INT16 RecordDetNode(MEMHDL *phList, const DetNodeSpec &spec);

// Whether a point list handed to a node belongs to the node afterwards.
bool DetKindTakesPointList(INT16 kind);


}  // namespace vzcore

namespace vzcore {

// Point suppression of the riser effects: whether it is on, and the
// nPercent of the suppression record covering a point (target 3) or, with
// target 1, a whole series (100: shown in full).
INT16 PointSuppressionOn(Graph *graph);
INT16 PointSuppressPercent(Graph *graph, INT16 series, INT16 group, INT16 target = 3);

}  // namespace vzcore

// The pie look's defaults (pie module); its attribute procedures are exported.
extern "C" {
INT16 InitPie(Graph *graph);
}
