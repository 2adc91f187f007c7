// Views the 3D tests set up by hand, so that expected places can be worked
// out without the presets' rotations.
#pragma once

#include <cstring>

#include "graph.h"
#include "vz_3d.h"

namespace view3dtest {

// Identity matrix, no cube to centre on, no walls, no pan, the eye at
// (eyeX, eyeY, eyeZ); the fixed matrix is built again.
inline void UnrotatedView(Graph *graph, INT32 eyeX, INT32 eyeY, INT32 eyeZ) {
    View3DState &v = graph->view3D;
    std::memset(v.transformMatrix, 0, sizeof v.transformMatrix);
    v.transformMatrix[0] = v.transformMatrix[4] = v.transformMatrix[8] = 1;
    std::memset(v.cubeSize, 0, sizeof v.cubeSize);
    std::memset(v.wallThickness, 0, sizeof v.wallThickness);
    v.eyePoint[0] = eyeX;
    v.eyePoint[1] = eyeY;
    v.eyePoint[2] = eyeZ;
    v.xPan = v.yPan = 0;
    Build3DFixedMatrix(graph, v.transformMatrix, v.fixedMatrix);
}

// The graph takes preset `p`'s matrix.
inline void PresetView(Graph *graph, INT16 p) {
    View3D view;
    std::memset(&view, 0, sizeof view);
    GetViewAngle3D(&view, p);
    RestoreMatrix(graph, &view);
    Build3DFixedMatrix(graph, graph->view3D.transformMatrix, graph->view3D.fixedMatrix);
}

}  // namespace view3dtest
