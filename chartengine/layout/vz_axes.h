// The two-dimensional axes, shared by the chart-type drawers.
#pragma once

#include "graph.h"

extern "C" {

// One tick record drawn at `position` along an axis, across from the near to
// the far edge; an index outside the graph's line table draws hollow.
INT16 DrawTickMark(DrawEnvironment *env, Graph *graph, const AxisTick *tick, INT16 position, INT16 nearEdge,
                   INT16 farEdge, INT16 side, INT16 orientation, INT16 series, INT16 group);

}
