// Calls of the attribute module into modules that have not joined the
// engine yet: the pie look's own attributes. Each
// answers as a module that does not handle the call until its module takes
// the name over; tests may install a stand-in.
#pragma once

#include "graph.h"

namespace vzattr {

struct AttrSeams {
    // The pie look's handlers: 1 done, 0 not theirs, else a status.
    INT16 (*getPieAttr)(Graph *graph, INT16 series, INT16 group, INT16 code, void *value);
    INT16 (*setPieAttr)(Graph *graph, INT16 series, INT16 group, INT16 code, void *value);
};

// The calls in use; Reset restores the answers of absent modules.
AttrSeams &Seams();
void ResetSeams();

}  // namespace vzattr
