// Links from the graph modules to the cell store, the update-region list and
// the number formats. Each function is taken over by the module that owns
// that data; until then it acts on what the graph modules can hold.
#include "graph.h"
#include "vz_core.h"

namespace {

constexpr char kModule[] = "Com_link";

GDI_NumFormatProc gLastNumFormatHook = nullptr;

// Series counted with hidden ones included: the host's rows, or the rows of
// the data range when the values live in the cell store.
INT16 SeriesCountWithHidden(Graph *graph) {
    const GraphDataInfo &info = graph->data.info;
    if (info.nTransferCount <= 0) return info.nRows;
    const INT32 rows = graph->DLObj.lastRow - graph->DLObj.firstRow + 1;
    return static_cast<INT16>(rows > 0 ? rows : 0);
}

}  // namespace

namespace vzcore {

// The cell store copies the host's values in; a graph without one keeps
// asking the host's callbacks.
INT16 StartCellStoreTransfer(Graph *) { return 0; }

void DisposeStoragePages(DataStorage *storage) {
    if (storage->pPageNumbers) _FreePtr(storage->pPageNumbers, kModule, __LINE__);
    storage->pPageNumbers = nullptr;
    storage->nPages = storage->nCapacity = 0;
}

void ClearUpdateList(Graph *graph) {
    if (graph->hUpdateList) _FreeHandle(graph->hUpdateList, kModule, __LINE__);
    graph->hUpdateList = nullptr;
}

void CloseCellStore() {}

INT16 ReadInternationalFormats() { return 0; }
INT16 InitInternationalStrings() { return 0; }
void FreeInternationalFormatStrings() {}

INT16 CheckDualYStatus(Graph *graph) {
    return AssignDualY(SeriesCountWithHidden(graph), &graph->DLObj);
}

GDI_NumFormatProc LastNumFormatHook() { return gLastNumFormatHook; }
void RememberNumFormatHook(GDI_NumFormatProc hook) { gLastNumFormatHook = hook; }

}  // namespace vzcore
