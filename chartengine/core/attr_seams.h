// Calls of the attribute module into the pie module's own attributes, held
// in a table so that tests may install a stand-in.
#pragma once

#include "graph.h"

namespace vzattr {

struct AttrSeams {
    // The pie look's handlers: 1 done, 0 not theirs, else a status.
    INT16 (*getPieAttr)(Graph *graph, INT16 series, INT16 group, INT16 code, void *value);
    INT16 (*setPieAttr)(Graph *graph, INT16 series, INT16 group, INT16 code, void *value);
};

// The calls in use; Reset restores the pie module's own.
AttrSeams &Seams();
void ResetSeams();

}  // namespace vzattr
