// Calls of the attribute module into other modules: the pie look's own
// attributes (the pie module's procedures) and the 3D view presets, which
// answer as a module that does not handle the call until their module takes
// the name over; tests may install a stand-in.
#pragma once

#include "graph.h"

namespace vzattr {

struct AttrSeams {
    // The pie look's handlers: 1 done, 0 not theirs, else a status.
    INT16 (*getPieAttr)(Graph *graph, INT16 series, INT16 group, INT16 code, void *value);
    INT16 (*setPieAttr)(Graph *graph, INT16 series, INT16 group, INT16 code, void *value);
    // Copies view preset 0-15 into a 136-byte view record; 0 when it has
    // no such preset (the record is then unchanged).
    INT16 (*getViewAngle3D)(void *viewRecord, INT16 preset);
    // The first preset whose pan value equals `pan`, -1 when none.
    INT16 (*matchXPan)(INT16 pan);
};

// The calls in use; Reset restores the answers of absent modules.
AttrSeams &Seams();
void ResetSeams();

}  // namespace vzattr
