// Helpers of the programs that export a chart and write where its parts
// must lie in device pixels.
#pragma once

#include "drawenv.h"
#include "graph.h"
#include "vz_core.h"

namespace imagedump {

// A plain colour: the default area's pattern word (a new area's is
// random), line style 0 (solid) for lines.
inline void Paint(ColorInst &c, UINT16 r, UINT16 g, UINT16 b, bool line = false) {
    c.nPattern = line ? 0 : vzcore::StaticDefaultArea().color.nPattern;
    c.red = r;
    c.green = g;
    c.blue = b;
}

// Device rectangle of a node, or false when there is none.
inline bool DeviceBounds(DrawEnvironment *env, Graph *graph, INT16 id, INT16 series, INT16 group, Rect32 *out) {
    DetNodeRef ref{};
    if (GetDetNode(graph, id, series, group, 0, &ref) != 1) return false;
    *out = LockDetNodeRef(&ref)->bounds;
    vdRect(env, out);
    return true;
}

}  // namespace imagedump
