// Which text-chart text an index or a box names: the one range test that
// deleting boxes and texts relies on.
#include "graph.h"

extern "C" {

INT16 IsTCTextInRange(Graph *graph, INT16 index) { return index >= 0 && index < graph->nTCTexts ? 1 : 0; }

// The address holds until the text table next changes.
TCText *GetTCTextOfBox(Graph *graph, const TCBox *box) {
    const INT16 index = box->nTextIndex;
    return IsTCTextInRange(graph, index) ? &graph->tcTexts.items[index] : nullptr;
}

}  // extern "C"
