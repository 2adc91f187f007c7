// Three-dimensional points from model space to the page: the fixed-point
// view matrix, the transforms, the overflow check and the perspective
// projection, with the small queries about 3D graphs.
#include <cmath>

#include "kx_vzsdk.h"
#include "vz_3d.h"
#include "vz_codes.h"
#include "vz_fixed.h"

namespace {

using vzfixed::RoundHalfAway;
using vzfixed::TruncToInt32;
using vzfixed::Wrap32;

constexpr int64_t kNearest = 400;     // nothing is drawn nearer the eye
constexpr INT32 kClamp = 32000;
constexpr INT16 kVisualizeSetting = 339;
// 3D chart type indexes.
constexpr INT16 kBars3D = 0, kCutCorner3D = 5, kOctagon3D = 9;
using vzcodes::kType3DScatter;

// The integer arithmetic of the transform is 32-bit: chart files set the
// matrix and the cube, so each product and sum wraps as a 32-bit build's.
INT32 Mul32(INT32 a, INT32 b) { return Wrap32(static_cast<int64_t>(a) * b); }
INT32 Add32(INT32 a, INT32 b) { return Wrap32(static_cast<int64_t>(a) + b); }
INT32 Sub32(INT32 a, INT32 b) { return Wrap32(static_cast<int64_t>(a) - b); }

bool InRange(REAL v) { return v >= -2147483648.0 && v <= 2147483647.0; }

// The point centred on the cube, halves truncated toward zero.
void CentreExact(const View3DState &v, const Point3D32 &p, REAL c[3]) {
    c[0] = static_cast<REAL>(p.x) + v.wallThickness[0] - v.cubeSize[0] / 2;
    c[1] = static_cast<REAL>(p.y) + v.wallThickness[1] - v.cubeSize[1] / 2;
    c[2] = static_cast<REAL>(p.z) - v.cubeSize[2] / 2;
}

INT32 Factor(INT32 eye, INT32 z) {
    const INT32 divisor = Sub32(eye, z);
    if (divisor == 0) return 0;
    return Wrap32(static_cast<int64_t>(Mul32(eye, 16384)) / divisor);
}

INT16 ProjectAxis(INT32 value, INT32 eye, INT32 factor, INT16 pan) {
    const INT32 shifted = Add32(Mul32(Sub32(value, eye), factor) >> 14, pan);
    return static_cast<INT16>(shifted < -kClamp ? -kClamp : shifted > kClamp ? kClamp : shifted);
}

}  // namespace

namespace vz3d {

void TransformExact(const Graph *graph, Point3D32 &point) {
    const View3DState &v = graph->view3D;
    const REAL *m = v.transformMatrix;
    REAL c[3];
    CentreExact(v, point, c);
    INT32 out[3];
    for (int i = 0; i < 3; ++i) out[i] = TruncToInt32(c[0] * m[i] + c[1] * m[3 + i] + c[2] * m[6 + i] + m[9 + i]);
    point = {out[0], out[1], out[2]};
}

}  // namespace vz3d

extern "C" {

void Build3DFixedMatrix(Graph *graph, const REAL *matrix, INT32 *fixed) {
    if (!graph || !matrix || !fixed) return;
    const AutoFit3D *fit = graph->view3D.pAutoFit;
    const REAL scale[3] = {fit ? fit->xScale : 1.0, fit ? fit->yScale : 1.0, 1.0};
    for (int r = 0; r < 3; ++r)
        for (int i = 0; i < 3; ++i) fixed[3 * r + i] = RoundHalfAway(matrix[3 * r + i] * scale[i] * 32768);
    for (int i = 9; i < 12; ++i) fixed[i] = TruncToInt32(matrix[i]);
}

void Transform3DPoint(Graph *graph, Point3D32 *point) {
    if (!graph || !point) return;
    const View3DState &v = graph->view3D;
    const INT32 *m = v.fixedMatrix;
    const INT32 c[3] = {Add32(Add32(point->x, v.wallThickness[0]), -(v.cubeSize[0] >> 1)),
                        Add32(Add32(point->y, v.wallThickness[1]), -(v.cubeSize[1] >> 1)),
                        Add32(point->z, -(v.cubeSize[2] >> 1))};
    INT32 out[3];
    for (int i = 0; i < 3; ++i)
        out[i] = Add32(Add32(Add32(Mul32(c[0], m[i]), Mul32(c[1], m[3 + i])), Mul32(c[2], m[6 + i])) >> 15, m[9 + i]);
    *point = {out[0], out[1], out[2]};
}

void Transform3DPointExact(Graph *graph, Point3D32 *point) {
    if (graph && point) vz3d::TransformExact(graph, *point);
}

INT16 Check3DPointRange(Graph *graph, Point3D32 *point) {
    if (!graph || !point) return 0;
    const View3DState &v = graph->view3D;
    const REAL *m = v.transformMatrix;
    REAL c[3];
    CentreExact(v, *point, c);
    REAL out[3];
    for (int i = 0; i < 3; ++i) {
        const REAL x = c[0] * m[i] * 48000, y = c[1] * m[3 + i] * 48000, z = c[2] * m[6 + i] * 48000;
        const REAL t = m[9 + i];
        if (!InRange(x) || !InRange(y) || !InRange(x + y) || !InRange(z) || !InRange(x + y + z) || !InRange(t) ||
            !InRange(x + y + z + t))
            return 0;
        out[i] = c[0] * m[i] + c[1] * m[3 + i] + c[2] * m[6 + i] + t;
    }
    *point = {TruncToInt32(out[0]), TruncToInt32(out[1]), TruncToInt32(out[2])};
    const int64_t e = v.eyePoint[2];
    // At the eye itself the factor has no divisor: not a safe point.
    if (e == point->z) return 0;
    const REAL factor = static_cast<REAL>((e * 16384) / (e - point->z));
    return InRange((static_cast<REAL>(point->x) - v.eyePoint[0]) * factor * 1.5) &&
                   InRange((static_cast<REAL>(point->y) - v.eyePoint[1]) * factor * 1.5)
               ? 1
               : 0;
}

void Project3DPoint(Graph *graph, INT32 x, INT32 y, INT32 z, Point2D *out) {
    if (!graph || !out) return;
    View3DState &v = graph->view3D;
    const INT32 e = v.eyePoint[2];
    const INT32 nearest = Add32(e, kNearest);
    if (z < nearest) z = nearest;
    INT32 f;
    if (e > vz3d::kFarthestEye || v.nProjFactor <= 0)
        f = v.nProjFactor = Factor(e, z);
    else
        f = v.nProjFactor;
    out->x = ProjectAxis(x, v.eyePoint[0], f, v.xPan);
    out->y = ProjectAxis(y, v.eyePoint[1], f, v.yPan);
    if (Is3DFitMeasuring(graph)) Widen3DFitBounds(graph, out->x, out->y);
}

void AddPoint3D(Point3D32 *out, const Point3D32 *a, const Point3D32 *b) {
    if (out && a && b) *out = {Add32(a->x, b->x), Add32(a->y, b->y), Add32(a->z, b->z)};
}

void SubPoint3D(Point3D32 *out, const Point3D32 *a, const Point3D32 *b) {
    if (out && a && b)
        *out = {Wrap32(static_cast<int64_t>(a->x) - b->x), Wrap32(static_cast<int64_t>(a->y) - b->y),
                Wrap32(static_cast<int64_t>(a->z) - b->z)};
}

REAL Length3D(REAL x, REAL y, REAL z) { return std::sqrt(x * x + y * y + z * z); }

INT32 Get3DDepthDivisor(Graph *) { return 10000; }

INT16 PerformUndo(Graph *, INT16) { return 1; }

INT16 IsScatterGraph(Graph *graph) { return graph && GetGraphTypeIndex(graph) == kType3DScatter ? 1 : 0; }

INT16 IsStacked3DGraph(Graph *graph) {
    if (!graph) return 0;
    const INT16 type = GetGraphTypeIndex(graph);
    return (type == kBars3D || type == kCutCorner3D || type == kOctagon3D) && graph->nStackCount > 1 ? 1 : 0;
}

INT16 Categorize3DObject(INT16 id) {
    if ((id >= 521 && id <= 523) || (id >= 528 && id <= 530) || (id >= 537 && id <= 539)) return 1;
    if (id == 527 || (id >= 540 && id <= 548)) return 2;
    return 0;
}

// Effects own what their flags say; each entry lets go of it before the
// table forgets the entries.
INT16 RestoreVisualizeGraph(Graph *graph) {
    if (!graph) return 0;
    INT16 off = 0;
    SetGraphAttrSL(graph, nullptr, kVisualizeSetting, &off);
    const INT32 n = graph->pVisualize ? VTAB_GetEntryCount(graph->pVisualize) : 0;
    if (n == 0) return 0;
    for (INT32 i = 0; i < n; ++i)
        FreeVisualizeInstSFX(static_cast<VisualizeRec *>(VTAB_GetEntryPtr(graph->pVisualize, i)));
    return VTAB_DeleteEntry(&graph->pVisualize, 0, n);
}

INT16 Is3DFitMeasuring(Graph *graph) {
    return graph && graph->view3D.pAutoFit && graph->view3D.bAutoFit && graph->view3D.pAutoFit->bMeasuring ? 1 : 0;
}

// Each coordinate moves one bound only: a first point after the bounds were
// opened out raises the maxima and leaves the minima for later points.
void Widen3DFitBounds(Graph *graph, INT32 x, INT32 y) {
    if (!graph || !graph->view3D.pAutoFit) return;
    AutoFit3D &f = *graph->view3D.pAutoFit;
    if (x > f.maxX)
        f.maxX = x;
    else if (x < f.minX)
        f.minX = x;
    if (y > f.maxY)
        f.maxY = y;
    else if (y < f.minY)
        f.minY = y;
}

}  // extern "C"
