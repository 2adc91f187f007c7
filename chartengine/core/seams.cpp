// Links from the graph modules to the number formats. Each function is
// taken over by the module that owns that data; until then it acts on what
// the graph modules can hold.
#include "graph.h"
#include "vz_core.h"

namespace {

GDI_NumFormatProc gLastNumFormatHook = nullptr;

}  // namespace

namespace vzcore {

GDI_NumFormatProc LastNumFormatHook() { return gLastNumFormatHook; }
void RememberNumFormatHook(GDI_NumFormatProc hook) { gLastNumFormatHook = hook; }

}  // namespace vzcore
