// Links from the graph modules to the update-region list and the number
// formats. Each function is taken over by the module that owns
// that data; until then it acts on what the graph modules can hold.
#include "graph.h"
#include "vz_core.h"

namespace {

constexpr char kModule[] = "Com_link";

GDI_NumFormatProc gLastNumFormatHook = nullptr;

}  // namespace

namespace vzcore {

void ClearUpdateList(Graph *graph) {
    if (graph->hUpdateList) _FreeHandle(graph->hUpdateList, kModule, __LINE__);
    graph->hUpdateList = nullptr;
}

GDI_NumFormatProc LastNumFormatHook() { return gLastNumFormatHook; }
void RememberNumFormatHook(GDI_NumFormatProc hook) { gLastNumFormatHook = hook; }

}  // namespace vzcore
