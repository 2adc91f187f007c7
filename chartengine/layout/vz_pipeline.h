// The seam where the chart-type drawers join the drawing pipeline.
#pragma once

#include "graph.h"

namespace vzlayout {

// A two-dimensional drawer: environment, graph, bound data, the drawer's
// box and the entry's further argument (orientation or filled flag).
typedef INT16 (*ChartDrawer)(DrawEnvironment *env, Graph *graph, DataAccess *access, const Box16 *box,
                             INT16 argument);

struct ChartDrawerEntry {
    ChartDrawer draw;        // null: the type has no drawer (yet); the layer answers 2
    INT16 argument;
    bool bTakesStatus;       // the drawer's status becomes the layer's
    bool bSkipsAxisTitles;   // pies draw no axis titles
};

constexpr INT16 kChartTypeCount = 49;

// The entry of a type index; a null drawer for an index outside 0..48.
ChartDrawerEntry DrawerEntry(INT16 typeIndex);

// Replaces an entry and hands back the one it replaced; for tests that
// record what the pipeline hands a drawer.
ChartDrawerEntry ReplaceDrawerEntry(INT16 typeIndex, const ChartDrawerEntry &entry);

// The three-dimensional driver, called with (environment, graph, access,
// 1, 1): Draw3DGraph, or a null driver under which a 3D look answers 2.
typedef INT16 (*Driver3D)(DrawEnvironment *env, Graph *graph, DataAccess *access, INT16 first, INT16 second);
Driver3D ReplaceDriver3D(Driver3D driver);

}  // namespace vzlayout
