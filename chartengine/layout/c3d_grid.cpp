// The grid lines that the scale divisions draw across a face of a 3D
// object: where each division plane cuts the face's edges, paired into
// lines and projected.
#include <algorithm>
#include <cstring>

#include "kx_vzsdk.h"
#include "vz_3d.h"
#include "vz_fixed.h"
#include "vz_codes.h"

namespace {

// Builds the list of projected grid lines for one face. The face's corners are moved into the
// cube's units, each axis with a grid then adds the points where its division planes cut the
// edges, and neighbouring points are paired into lines. All axes share one point buffer and one
// running count, so a single failure ends the whole build. The finished list hangs on the face and
// is freed together with the object.
constexpr char kModule[] = "C3d_grid";
using vzcodes::kOutOfMemory;
constexpr INT16 kTooManyCrossings = 768;
constexpr INT16 kUnpaired = 769;

using vzfixed::TruncToInt32;
using vzfixed::Wrap32;

// Coordinates are relative to the object's origin; the axis is kept to pick the line id later.
struct GridPoint {
    INT32 c[3];
    INT16 axis;
};

// Which axes draw a grid on an object, and the line ids they draw with.
struct GridChoice {
    INT16 setting[3];        // 0: no grid of that axis on this kind of object
    bool has[3];             // the kind has a setting for the axis at all
    INT16 lineId[3];
};

GridChoice ChooseGrid(const Graph *graph, INT16 objectId) {
    const AttrLook &a = graph->attr;
    switch (objectId) {
        // Each of the three wall and floor objects is flat along one axis, which therefore gets no
        // grid: 1 for 521, 0 for 528 and 2 for 537. The ids are what Get3DEdgeLine maps to line
        // slots.
        case 521: return {{a.perAxis3D[0][0], 0, a.perAxis3D[0][2]}, {true, false, true}, {524, 525, 526}};
        case 528: return {{0, a.perAxis3D[1][1], a.perAxis3D[1][2]}, {false, true, true}, {524, 525, 526}};
        case 537: return {{a.perAxis3D[2][0], a.perAxis3D[2][1], 0}, {true, true, false}, {524, 525, 526}};
        default: {
            const INT16 *w = a.words3D[279 - 256];
            return {{w[0], w[1], w[2]}, {true, true, true}, {549, 550, 551}};
        }
    }
}

// Where along the axis label d sits, in cube units.
INT32 Plane(REAL length, const ScaleLabelSet *labels, INT16 d) {
    // Positions are thousandths of the length: 250 on a length of 2000 gives 500.
    return TruncToInt32(length * labels->pPositions[d] * 0.001);
}

// The cell of a vertex: one less than the first label (of all but the
// last) past it.
INT16 CellOf(INT32 v, REAL length, const ScaleLabelSet *labels) {
    // With planes at 0, 500, 1000, 1500 and 2000, a vertex at 700 gets cell 1 and one at 2000 gets
    // 3, as the last label is not tested. Below the first label the result is -1. Labels must
    // ascend.
    INT16 i = 0;
    while (i < labels->nCount - 1 && static_cast<INT16>(Plane(length, labels, i)) <= v) ++i;
    return static_cast<INT16>(i - 1);
}

// The crossings of one axis' division planes with the face's edges.
INT16 CrossAxis(GridPoint *points, INT32 &used, INT32 room, int axis, const Cube3D &cube, INT32 *const *vertex,
                INT16 count, const INT32 shift[3]) {
    const REAL length = cube.axisLength[axis];
    const ScaleLabelSet *labels = cube.labels[axis];
    if (!labels || !labels->pPositions || labels->nCount < 1) return 0;
    const INT32 top = TruncToInt32(length);
    const REAL cellLength = length / (cube.divisions[axis] + 1);
    for (INT16 j = 0; j < count; ++j) vertex[j][axis] = std::clamp(vertex[j][axis], INT32{0}, std::max(top, 0));
    INT16 cells[64];
    for (INT16 j = 0; j < count; ++j) {
        const INT32 v = vertex[j][axis];
        INT16 cell = CellOf(v, length, labels);
        const INT32 previous = vertex[(j + count - 1) % count][axis], next = vertex[(j + 1) % count][axis];
        // A face lying on a division belongs to the cell below it.
        if (TruncToInt32(cell * cellLength) == v && previous >= v && next >= v) --cell;
        cells[j] = cell;
    }
    const INT32 first = used;
    for (INT16 j = 0; j < count; ++j) {
        const INT16 k = static_cast<INT16>((j + 1) % count);
        if (cells[j] == cells[k]) continue;
        const INT32 *p = vertex[j], *q = vertex[k];
        INT32 e[3];
        for (int i = 0; i < 3; ++i) e[i] = Wrap32(int64_t{p[i]} - q[i]);
        // Two corners at the same height can still differ in cell after the step down above; the 1
        // avoids a division by zero.
        if (e[axis] == 0) e[axis] = 1;
        for (INT16 d = static_cast<INT16>(std::min(cells[j], cells[k]) + 1); d <= std::max(cells[j], cells[k]); ++d) {
            if (d < 0 || d >= labels->nCount) continue;
            const INT32 plane = Plane(length, labels, d);
            GridPoint &g = points[used];
            for (int i = 0; i < 3; ++i) {
                // The crossing lies on the edge's straight line; on the axis itself the plane is
                // taken directly, so both ends of a line agree exactly.
                const INT32 at = i == axis ? plane
                                           : Wrap32(p[i] + Wrap32(int64_t{e[i]} * Wrap32(int64_t{plane} - p[axis])) /
                                                               int64_t{e[axis]});
                g.c[i] = Wrap32(int64_t{at} - shift[i]);
            }
            g.axis = static_cast<INT16>(axis);
            if (++used >= room) return kTooManyCrossings;
        }
    }
    // Both points of a plane have the same coordinate on this axis, so sorting puts them side by
    // side for pairing. Only this axis' points are sorted.
    std::sort(points + first, points + used,
              [axis](const GridPoint &a, const GridPoint &b) { return a.c[axis] > b.c[axis]; });
    return 0;
}

}  // namespace

extern "C" {

INT16 Build3DFaceGridLines(Graph *graph, Object3D *o, INT16 faceIndex) {
    if (!graph || !o || faceIndex < 0 || faceIndex >= o->NumFaces) return 0;
    Face3D &face = o->Faces[faceIndex];
    // Cleared first, so each later return without lines leaves an empty list.
    face.EdgeLines = nullptr;
    const Cube3D *cube = graph->view3D.pCube;
    if (!cube) return 0;
    const GridChoice grid = ChooseGrid(graph, o->ObjectId);
    INT32 n[3];
    bool any = false;
    for (int a = 0; a < 3; ++a) {
        n[a] = grid.has[a] ? cube->divisions[a] : 0;
        any = any || (n[a] > 0 && grid.setting[a]);
    }
    if (!any) return 0;
    for (INT32 &v : n)
        if (v > 0) v += 2;
    // No shape has a face of more than eight corners.
    const INT16 count = face.IndexCount;
    if (count < 2 || count > 64 || face.FirstIndex < 0 || face.FirstIndex + count > o->NumIndices) return 0;
    // Two points per plane plus a reserve: three divisions become 5 above, and one such axis gets
    // 2 * 5 + 3 = 13.
    const INT32 room = 2 * (n[0] + n[1] + n[2]) + 3;
    auto *points = static_cast<GridPoint *>(_AllocPtr(room * static_cast<INT32>(sizeof(GridPoint)), kModule, __LINE__));
    if (!points) return kOutOfMemory;
    const INT32 origin[3] = {o->OriginX, o->OriginY, o->OriginZ};
    INT32 shift[3];
    // With origin 300 and margin 100 the shift is 250. A crossing at 500 is stored as 250 and
    // becomes 550 once the origin is added back before the transform.
    for (int i = 0; i < 3; ++i) shift[i] = Wrap32(int64_t{origin[i]} - cube->axisMargin[i] / 2);
    INT32 store[64][3];
    INT32 *vertex[64];
    for (INT16 j = 0; j < count; ++j) {
        const INT16 index = o->Indices[face.FirstIndex + j];
        const Point3D32 &m = o->Vertices[index >= 0 && index < o->NumVertices ? index : 0];
        const INT32 model[3] = {m.x, m.y, m.z};
        for (int i = 0; i < 3; ++i) store[j][i] = Wrap32(int64_t{model[i]} + shift[i]);
        vertex[j] = store[j];
    }
    INT32 used = 0;
    INT16 status = 0;
    for (int a = 0; a < 3 && status == 0; ++a)
        if (n[a] != 0 && grid.setting[a]) status = CrossAxis(points, used, room, a, *cube, vertex, count, shift);
    if (status == 0 && used % 2 != 0) status = kUnpaired;
    if (status == 0 && used > 0) {
        auto *lines = static_cast<EdgeLine3D *>(
            _AllocPtr((used / 2 + 1) * static_cast<INT32>(sizeof(EdgeLine3D)), kModule, __LINE__));
        if (!lines) {
            status = kOutOfMemory;
        } else {
            for (INT32 k = 0; k < used / 2; ++k) {
                Point2D ends[2];
                for (int e = 0; e < 2; ++e) {
                    const GridPoint &g = points[2 * k + e];
                    Point3D32 w{Wrap32(int64_t{g.c[0]} + origin[0]), Wrap32(int64_t{g.c[1]} + origin[1]),
                                Wrap32(int64_t{g.c[2]} + origin[2])};
                    Transform3DPoint(graph, &w);
                    Project3DPoint(graph, w.x, w.y, w.z, &ends[e]);
                }
                lines[k] = {ends[0].x, ends[0].y, ends[1].x, ends[1].y, grid.lineId[points[2 * k].axis]};
            }
            // The extra last entry marks the end of the list, since no count is stored.
            std::memset(&lines[used / 2], 0, sizeof(EdgeLine3D));
            lines[used / 2].x1 = EdgeListEnd;
            face.EdgeLines = lines;
        }
    }
    _FreePtr(points, kModule, __LINE__);
    return status;
}

}  // extern "C"
