// Update marks of the 3D transform module.
#include "graph.h"

extern "C" {

// Everything is to be redrawn.
void AddUpdate(Graph *graph) {
    if (graph) graph->nUpdate = -1;
}

void SetUpdate(Graph *graph) { AddUpdate(graph); }

}  // extern "C"
