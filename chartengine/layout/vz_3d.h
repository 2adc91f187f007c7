// The three-dimensional view, transform and projection: records shared by
// the 3D modules and the one place that holds their module state.
#pragma once

#include "graph.h"
#include "kx_vzsdk.h"

// What the auto-fit pass of the 3D driver measures and the scales it
// settles on; the fixed-point matrix multiplies its x and y columns by them.
struct AutoFit3D {
    INT32 minX;
    INT32 maxY;
    INT32 maxX;
    INT32 minY;
    INT16 bFitted;
    INT16 bMeasuring;
    REAL xScale;             // 1.0 at allocation
    REAL yScale;
};

// The frame cube as the 3D driver lays it out for a drawing; kept by the
// graph between drawings, its label sets made and destroyed within each.
struct Cube3D {
    INT32 size[3];
    INT32 axisLength[3];     // inner lengths less the margins
    INT32 axisMargin[3];
    INT32 floorSlab[3];
    INT32 leftWallSlab[3];
    INT32 backWallSlab[3];
    INT32 cell[3];
    INT32 riser[3];
    REAL scale[3];           // data units to cube units
    INT16 divisions[3];
    ScaleLabelSet *labels[3];  // series, values, groups; positions in thousandths
};

namespace vz3d {

// A riser shape no builder makes (the 3D scatter chart's among them).
inline constexpr INT16 kNoRiserBuilder = 792;
inline constexpr INT16 kWirePoints = 17;
inline constexpr INT16 kWireEdges = 21;
inline constexpr INT32 kNearestEye = -23169;
inline constexpr INT32 kFarthestEye = -65535;

// Module state of the 3D modules, one for the library. The engine is
// single-threaded: no two graphs' views are edited, previewed or drawn at
// the same time. The wireframe belongs to whichever graph built it last;
// each graph's bWireframeValid says whether that is still its own.
struct ModuleState {
    REAL *rotationTable;                   // 91 sines, InitRotation to FreeRotation
    Point3D32 wireModel[kWirePoints];      // model points of the last wireframe built
    Point2D wireProjected[kWirePoints];    // and where they were last drawn
    LineInst wireLine;                     // the wireframe's pen
    INT16 modelAxisMode;                   // 1: view edits along the model's axes
    // Detection number of the next edge line: shared by every object and
    // graph, it runs 1001 up to 30001 and starts again at 1000.
    INT16 edgeLineCounter = 1000;
    Point2D glowOutline[8];                // the outline of the object drawn last with a glow
};

ModuleState &State();
// Back to the state at library start; the rotation table is kept, since
// only InitRotation and FreeRotation own it.
void ResetState();

// The transform of Transform3DPointExact, the exported names taking points.
void TransformExact(const Graph *graph, Point3D32 &point);

// Risers and their kin take the colours of the data.
inline bool IsRiserKin(INT16 id) { return id == 520 || id == 527 || (id >= 540 && id <= 548); }

// ---- Face services of the 3D driver for the object drawer ----
// Positive when the face turns towards the viewer: 1, or in colour-by mode 3
// 256 for a face seen head-on; 0 for a face without three distinct corners.
INT32 Get3DFaceFacing(Graph *graph, Object3D *object, INT16 face);
// 0 for the inner risers of a chart of more than 665 cells.
INT16 Is3DObjectDetectable(DataAccess *access, const Object3D *object);
INT16 Get3DShadeClass(Graph *graph, INT16 series, INT16 group);
// The shade table: percent of a face of a shading class.
INT16 ShadePercent(INT16 shadeClass, INT16 face);
struct SavedShade {
    UINT16 red, green, blue;
    INT16 colorState, pattern;
};
void Shade3DArea(Graph *graph, INT16 objectId, INT16 series, INT16 group, INT16 face, AreaInst *area,
                 SavedShade &saved);
void Restore3DArea(AreaInst *area, const SavedShade &saved, INT16 flag);
// 1 when the face's area is to be shaded; an area of pattern 9999 is set
// to plain colour (state 1) and is not.
INT16 Needs3DShade(Graph *graph, AreaInst *area, INT16 objectId, INT16 series, INT16 group);
// The object id, area and line a face is drawn with: 0, or 2 for an id or
// colour-by mode without a look (area null).
INT16 Get3DFaceLook(Graph *graph, DataAccess *access, Object3D *object, REAL facing, INT16 *objectId,
                    AreaInst **area, LineInst **line, INT16 face, REAL value);
// The line of an edge-line entry; the entry's id becomes 9999 when the
// object records no detection.
INT16 Get3DEdgeLine(Graph *graph, DataAccess *access, Object3D *object, EdgeLine3D *entry, LineInst **line);

// The shape a riser takes by the riser-shape mode: the chart type, or the
// shape kept for the series (mode 1) or for the group's number (mode 2).
INT16 RiserShape(Graph *graph, INT16 series, INT16 group);

// ---- The driver's seams for the risers and the 3D text ----
// Each takes the chart body's environment, graph and access. Until its
// module joins, the axis labels and titles draw nothing.
typedef INT16 (*RiserDrawer)(DrawEnvironment *env, Graph *graph, DataAccess *access);
typedef INT16 (*AxisLabelDrawer)(DrawEnvironment *env, Graph *graph, DataAccess *access, INT16 edge, INT16 behind);
struct DriverSeams {
    RiserDrawer risers;
    AxisLabelDrawer axisLabels;
    RiserDrawer axisTitles;
};
// Installs seams for tests and hands back those replaced.
DriverSeams ReplaceDriverSeams(const DriverSeams &seams);

// The 3D chart types: name and the shading class of their risers.
struct Type3D {
    const char *name;
    INT16 shadeClass;
};
inline constexpr INT16 kTypes3D = 17;
extern const Type3D kTypeTable3D[kTypes3D];

}  // namespace vz3d

extern "C" {
// The floor, walls and risers of one drawing in the graph's current view.
INT16 Draw3DChartBody(DrawEnvironment *env, Graph *graph, DataAccess *access);
}

namespace vz3d {

// One cell of the riser drawing order.
struct RiserCell {
    INT16 series;
    INT16 group;
    INT32 distance;          // farther cells first, outside the standard view
};
// The cells of the chart in drawing order, allocated with _AllocPtr: 0, or 8
// when the list cannot be allocated (list null, count 0).
INT16 BuildRiserOrder(Graph *graph, DataAccess *access, RiserCell **list, INT32 *count);

// Where the riser builders hand their objects; Draw3DObject unless a test
// installs another. Hands back the one replaced.
typedef INT16 (*RiserObjectDrawer)(DrawEnvironment *env, Graph *graph, DataAccess *access, Object3D *object,
                                   REAL value);
RiserObjectDrawer ReplaceRiserObjectDrawer(RiserObjectDrawer drawer);

}  // namespace vz3d
