// The two-dimensional axes, shared by the chart-type drawers.
#pragma once

#include "graph.h"

extern "C" {

// One tick record drawn at `position` along an axis, across from the near to
// the far edge; an index outside the graph's line table draws hollow.
INT16 DrawTickMark(DrawEnvironment *env, Graph *graph, const AxisTick *tick, INT16 position, INT16 nearEdge,
                   INT16 farEdge, INT16 side, INT16 orientation, INT16 series, INT16 group);

// The nested-category axis from the host's description of each group: base
// labels (object 364), one row per enclosing level (364 + level), grid and
// axis lines unless the depth look is on. Orientation 1: the axis runs
// vertically.
INT16 DoHalvornMDOrdAxis(DrawEnvironment *env, Graph *graph, DataAccess *access, NumAxis *axis, Box16 *box,
                         INT16 depth, INT16 orientation, INT16 kind);

}

namespace vzlayout {

// The axis lines of an ordinal axis along the box, by the axis side.
INT16 DrawOrdAxisLines(DrawEnvironment *env, Graph *graph, const NumAxis *axis, const Box16 &box, INT16 orientation);

}  // namespace vzlayout
