// The 3D chart driver: lays out the frame cube, builds the floor and the
// walls, orders them around the risers by which way they face, and fits
// the picture to the page when asked.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iterator>

#include "kx_vzsdk.h"
#include "vz_3d.h"
#include "vz_fixed.h"
#include "vz_scale.h"
#include "vz_codes.h"

namespace {

constexpr char kModule[] = "C3d_chrt";
using vzcodes::kOutOfMemory;
using vz3d::kNoRiserBuilder;
constexpr INT16 kFitInset = 100;
using vzcodes::kType3DScatter;

using vzfixed::TruncToInt32;
using vzfixed::Wrap32;

INT32 Sub32(INT32 a, INT32 b) { return Wrap32(int64_t{a} - b); }
INT32 Neg32(INT32 a) { return Wrap32(-int64_t{a}); }

vz3d::DriverSeams gSeams = {Draw3DRisers, Draw3DAxisLabels, Draw3DAxisTitles};

// The cube's parts in the order the driver builds them.
enum Part { kFloor, kLeftWall, kBackWall, kParts };
enum Order : INT16 { kBehind = 0, kHidden = 1, kInFront = 2 };

struct CubePart {
    Object3D *object = nullptr;
    INT16 order = kHidden;
};

// Riser y percentage of a layout: some types size their risers' height by
// the x or z percentage.
INT16 RiserYPercent(INT16 type, const INT16 *pct) {
    switch (type) {
        case 1: case 2: case 3: return pct[0];
        case 4: case 6: case 14: return static_cast<INT16>((pct[0] + pct[2]) / 2);
        case 11: case 12: case 13: return pct[2];
        default: return pct[1];
    }
}

bool HasYMargin(INT16 type) {
    switch (type) {
        case 2: case 3: case 4: case 6: case 12: case 13: return true;
        default: return false;
    }
}

// Length over range; an empty or unusable range gives 0, not an infinity.
REAL ScaleOf(INT32 length, REAL low, REAL high) {
    const REAL range = high - low;
    if (!(range != 0) || !std::isfinite(range)) return 0;
    const REAL s = length / range;
    return std::isfinite(s) ? s : 0;
}

INT16 Layout3DCube(Graph *graph, DataAccess *access) {
    View3DState &v = graph->view3D;
    Cube3D &c = *v.pCube;
    const INT16 type = GetGraphTypeIndex(graph);
    INT16 pct[3] = {v.riserPercent[0], RiserYPercent(type, v.riserPercent), v.riserPercent[2]};
    const INT32 *size = v.cubeSize, *wall = v.wallThickness;
    for (int i = 0; i < 3; ++i) c.size[i] = size[i];
    const INT32 height = Sub32(size[1], wall[1]);
    c.floorSlab[0] = size[0];
    c.floorSlab[1] = wall[1];
    c.floorSlab[2] = size[2];
    c.leftWallSlab[0] = wall[0];
    c.leftWallSlab[1] = height;
    c.leftWallSlab[2] = size[2];
    c.backWallSlab[0] = Sub32(size[0], wall[0]);
    c.backWallSlab[1] = height;
    c.backWallSlab[2] = wall[2];
    c.axisLength[0] = Sub32(size[0], wall[0]);
    c.axisLength[1] = height;
    c.axisLength[2] = Sub32(size[2], wall[2]);
    const NumAxis &values = graph->LObj.axes[kAxisY1];
    if (type == kType3DScatter) {
        const ScaleSettings *s = graph->DLObj.scales;
        const REAL low[3] = {s[0].fRawMin, values.fMin, s[3].fRawMin};
        const REAL high[3] = {s[0].fRawMax, values.fMax, s[3].fRawMax};
        for (int i = 0; i < 3; ++i) {
            c.cell[i] = c.axisLength[i] / 10;
            c.riser[i] = c.cell[i] / 2;
            c.axisMargin[i] = c.riser[i];
            c.axisLength[i] = Sub32(c.axisLength[i], c.axisMargin[i]);
            c.scale[i] = ScaleOf(c.axisLength[i], low[i], high[i]);
        }
    } else {
        const INT16 series = std::max<INT16>(AccSeriesCount(access), 1);
        const INT16 groups = std::max<INT16>(AccGroupsCount(access), 1);
        c.cell[0] = c.axisLength[0] / series;
        c.cell[2] = c.axisLength[2] / groups;
        c.cell[1] = Wrap32((int64_t{c.cell[0]} + c.cell[2]) / 2);
        if (pct[0] || pct[2]) {
            for (int i = 0; i < 3; ++i) c.riser[i] = Wrap32(int64_t{pct[i]} * c.cell[i] / 100);
        } else {
            const INT32 r = Wrap32(3 * int64_t{std::min(c.cell[0], c.cell[2])} / 4);
            c.riser[0] = c.riser[1] = c.riser[2] = r;
        }
        c.axisMargin[0] = c.axisMargin[2] = 0;
        c.axisMargin[1] = HasYMargin(type) ? c.riser[1] : 0;
        c.axisLength[1] = Sub32(c.axisLength[1], c.axisMargin[1]);
        c.scale[0] = c.scale[2] = 1.0;
        c.scale[1] = ScaleOf(c.axisLength[1], values.fMin, values.fMax);
    }
    // The value axis and an ordinal axis with items always have labels: a
    // set missing there ran out of memory. A scatter axis whose range
    // cannot be laid out goes without.
    for (INT16 axis = 0; axis < 3; ++axis) {
        c.labels[axis] = Build3DScaleLabels(graph, access, axis);
        const bool expected = axis == 1 || (type != kType3DScatter && (axis == 0 ? AccSeriesCount(access)
                                                                             : AccGroupsCount(access)) > 0);
        if (!c.labels[axis] && expected) return kOutOfMemory;
    }
    for (int axis : {0, 2}) {
        ScaleLabelSet *set = c.labels[axis];
        if (type == kType3DScatter || !set || !set->pPositions || set->nCount < 2) continue;
        const INT16 first = set->pPositions[0];
        for (INT16 i = 0; i < set->nCount - 1; ++i) set->pPositions[i] = static_cast<INT16>(set->pPositions[i] - first);
    }
    return 0;
}

INT16 Init3DValueAxis(Graph *graph, DataAccess *access) {
    NumAxis &axis = graph->LObj.axes[kAxisY1];
    ScaleSettings *scales = graph->DLObj.scales;
    SetRawRange(&axis, &scales[1]);
    const INT16 status = InitNumAxis(&axis, &scales[1], 0, 0, 0);
    if (status) return status;
    scales[2] = scales[1];
    Cube3D &c = *graph->view3D.pCube;
    c.divisions[0] = static_cast<INT16>(AccSeriesCount(access) - 1);
    c.divisions[1] = axis.nDivisions;
    c.divisions[2] = static_cast<INT16>(AccGroupsCount(access) - 1);
    return 0;
}

bool FacesViewer(Graph *graph, Object3D *o, INT16 face) { return vz3d::Get3DFaceFacing(graph, o, face) >= 1; }

// A box over the whole cube: the standard view is one in which its front,
// right and top all turn towards the viewer.
INT16 SetStandardView(Graph *graph) {
    const View3DState &v = graph->view3D;
    Object3D *box = Create3DObject(1, Neg32(v.wallThickness[0]), Neg32(v.wallThickness[1]), 0, v.cubeSize[0], v.cubeSize[1],
                                   v.cubeSize[2], -1, -1, 521);
    if (!box) return kOutOfMemory;
    graph->view3D.bStandardView = FacesViewer(graph, box, 0) && FacesViewer(graph, box, 4) && FacesViewer(graph, box, 2);
    Free3DObject(box);
    return 0;
}

INT16 BuildCubeParts(Graph *graph, CubePart *parts) {
    const View3DState &v = graph->view3D;
    const Cube3D &c = *v.pCube;
    struct Row {
        INT32 origin[3];
        const INT32 *slab;
        INT16 id, wallSwitch, face;
    };
    const Row rows[kParts] = {
        {{Neg32(v.wallThickness[0]), Neg32(v.wallThickness[1]), 0}, c.floorSlab, 521, v.walls[1], 2},
        {{Neg32(v.wallThickness[0]), 0, 0}, c.leftWallSlab, 528, v.walls[0], 4},
        {{0, 0, Sub32(v.cubeSize[2], v.wallThickness[2])}, c.backWallSlab, 537, v.walls[2], 0},
    };
    for (int p = 0; p < kParts; ++p) {
        const Row &r = rows[p];
        if (!r.wallSwitch) continue;
        parts[p].object = Create3DObject(1, r.origin[0], r.origin[1], r.origin[2], r.slab[0], r.slab[1], r.slab[2],
                                         -1, -1, r.id);
        if (!parts[p].object) return kOutOfMemory;
        parts[p].order = FacesViewer(graph, parts[p].object, r.face) ? kBehind : kInFront;
    }
    return 0;
}

INT16 DrawParts(DrawEnvironment *env, Graph *graph, DataAccess *access, CubePart *parts, INT16 order,
                std::initializer_list<int> sequence) {
    for (int p : sequence) {
        if (parts[p].order != order || !parts[p].object) continue;
        Object3D *o = parts[p].object;
        parts[p].object = nullptr;
        const INT16 status = Draw3DObject(env, graph, access, o, -1.0);
        if (status) return status;
    }
    return 0;
}

// Which floor edges carry the axis labels: the floor's right (4) and
// front (0) faces, measured on the floor slab even when the floor is hidden.
INT16 FloorFacing(Graph *graph, INT32 *right, INT32 *front) {
    const View3DState &v = graph->view3D;
    const Cube3D &c = *v.pCube;
    Object3D *floor = Create3DObject(1, Neg32(v.wallThickness[0]), Neg32(v.wallThickness[1]), 0, c.floorSlab[0], c.floorSlab[1],
                                     c.floorSlab[2], -1, -1, 521);
    if (!floor) return kOutOfMemory;
    *right = vz3d::Get3DFaceFacing(graph, floor, 4);
    *front = vz3d::Get3DFaceFacing(graph, floor, 0);
    Free3DObject(floor);
    return 0;
}

INT16 DrawBodySteps(DrawEnvironment *env, Graph *graph, DataAccess *access, CubePart *parts) {
    INT16 status = Init3DValueAxis(graph, access);
    if (!status) status = Layout3DCube(graph, access);
    if (!status) status = SetStandardView(graph);
    if (!status) status = BuildCubeParts(graph, parts);
    INT32 f = 0, g = 0;
    if (!status) status = FloorFacing(graph, &f, &g);
    if (!status && f < 1) status = gSeams.axisLabels(env, graph, access, 1, 1);
    if (!status && g < 1) status = gSeams.axisLabels(env, graph, access, 0, 1);
    if (!status) status = DrawParts(env, graph, access, parts, kBehind, {kFloor, kLeftWall, kBackWall});
    if (!status) status = BindColors(graph, graph->LObj.nColorCount);
    // A 3D scatter chart has no riser builder: the rest of its chart is
    // still drawn and the drawing then reports the missing risers.
    INT16 noRisers = 0;
    if (!status) status = gSeams.risers(env, graph, access);
    if (status == kNoRiserBuilder && IsScatterGraph(graph)) noRisers = status, status = 0;
    if (!status) status = DrawParts(env, graph, access, parts, kInFront, {kBackWall, kLeftWall, kFloor});
    if (!status && f >= 1) status = gSeams.axisLabels(env, graph, access, 1, 0);
    if (!status && g >= 1) status = gSeams.axisLabels(env, graph, access, 0, 0);
    // The scatter legend would put the graph's scatter legend value first
    // while it is drawn; no graph has that switch set yet.
    if (!status && IsScatterGraph(graph)) status = DoColorLegend(env, graph, access, 1);
    if (!status && IsStacked3DGraph(graph)) status = DoColorLegend(env, graph, access, 1);
    return status ? status : noRisers;
}

// The projected bounds measured, the view is scaled and panned so that
// they fill the virtual rectangle less 100 on every side. Bounds without
// extent along an axis leave that axis as it was.
void Compute3DFit(DrawEnvironment *env, Graph *graph, Point2D centre) {
    AutoFit3D &fit = *graph->view3D.pAutoFit;
    fit.bFitted = 1;
    Rect32 page{};
    DEGetVirtRect(env, &page);
    const INT32 left = page.left + kFitInset, right = page.right - kFitInset;
    const INT32 bottom = page.bottom + kFitInset, top = page.top - kFitInset;
    const auto fitAxis = [](INT32 low, INT32 high, INT32 from, INT32 to, INT16 c, REAL &scale, INT16 &pan) {
        if (high <= low) return;
        const REAL span = static_cast<REAL>(high) - low;
        scale = (static_cast<REAL>(to) - from) / span;
        const INT32 place = TruncToInt32((c - static_cast<REAL>(low)) / span * (static_cast<REAL>(to) - from));
        pan = static_cast<INT16>(pan + from + place - c);
    };
    fitAxis(fit.minX, fit.maxX, left, right, centre.x, fit.xScale, graph->view3D.xPan);
    fitAxis(fit.minY, fit.maxY, bottom, top, centre.y, fit.yScale, graph->view3D.yPan);
}

// Opens the bounds out and starts measuring; hands back where the view's
// translation point projects.
Point2D Begin3DFitMeasure(Graph *graph) {
    AutoFit3D &fit = *graph->view3D.pAutoFit;
    fit.bMeasuring = 0;
    const REAL *m = graph->view3D.transformMatrix;
    Point2D centre{};
    Project3DPoint(graph, TruncToInt32(m[9]), TruncToInt32(m[10]), TruncToInt32(m[11]), &centre);
    fit.minX = 32767;
    fit.maxY = -32768;
    fit.maxX = -32768;
    fit.minY = 32767;
    fit.xScale = fit.yScale = 1.0;
    fit.bFitted = 0;
    fit.bMeasuring = 1;
    return centre;
}

// A 3D scatter chart has no riser builder: its body is drawn whole and
// then reports the missing risers, which ends neither pass of a drawing.
bool BodyDrawn(Graph *graph, INT16 status) { return status == 0 || (status == kNoRiserBuilder && IsScatterGraph(graph)); }

template <typename T>
bool Own(T *&record) {
    if (!record) record = static_cast<T *>(_AllocPtrClear(static_cast<INT32>(sizeof(T)), kModule, __LINE__));
    return record != nullptr;
}

}  // namespace

namespace vz3d {

DriverSeams ReplaceDriverSeams(const DriverSeams &seams) {
    const DriverSeams previous = gSeams;
    gSeams = seams;
    return previous;
}

}  // namespace vz3d

extern "C" {

INT16 Draw3DChartBody(DrawEnvironment *env, Graph *graph, DataAccess *access) {
    if (!env || !graph || !graph->view3D.pCube) return kOutOfMemory;
    View3DState &v = graph->view3D;
    Cube3D &c = *v.pCube;
    std::fill(std::begin(c.labels), std::end(c.labels), nullptr);
    CubePart parts[kParts];
    Build3DFixedMatrix(graph, v.transformMatrix, v.fixedMatrix);
    const INT16 status = DrawBodySteps(env, graph, access, parts);
    for (CubePart &p : parts)
        if (p.object) Free3DObject(p.object);
    for (ScaleLabelSet *&set : c.labels) {
        if (set) DestroyScaleLabels(set);
        set = nullptr;
    }
    return status;
}

INT16 Draw3DGraph(DrawEnvironment *env, Graph *graph, DataAccess *access, INT16 body, INT16 titles) {
    if (!env || !graph) return kOutOfMemory;
    View3DState &v = graph->view3D;
    if (!Own(v.pCube)) return kOutOfMemory;
    const bool fresh = !v.pAutoFit;
    if (!Own(v.pAutoFit)) return kOutOfMemory;
    AutoFit3D &fit = *v.pAutoFit;
    if (fresh) fit.xScale = fit.yScale = 1.0;
    INT16 status = 0;
    if (v.bAutoFit) {
        if (!fit.bFitted) {
            const Point2D centre = Begin3DFitMeasure(graph);
            status = Draw3DChartBody(env, graph, access);
            fit.bMeasuring = 0;
            if (!BodyDrawn(graph, status)) return status;
            Compute3DFit(env, graph, centre);
        }
        fit.bMeasuring = 0;
        status = Draw3DChartBody(env, graph, access);
        fit.bFitted = 0;
        if (!BodyDrawn(graph, status)) return status;
    } else {
        if (body) status = Draw3DChartBody(env, graph, access);
        if (BodyDrawn(graph, status) && titles) {
            const INT16 drawn = status;
            status = gSeams.axisTitles(env, graph, access);
            if (!status) status = drawn;
        }
        if (!BodyDrawn(graph, status)) return status;
    }
    SetUpdate(graph);
    return status;
}

}  // extern "C"
