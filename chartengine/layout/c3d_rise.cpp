// The risers of a 3D chart: the order the cells are drawn in, the value a
// cell shows, and the builders that turn a cell into bars, floating risers,
// segments, steps, surface triangles and walls, each drawn and freed at once.
#include <algorithm>
#include <cmath>
#include <limits>

#include "kx_vzsdk.h"
#include "vz_3d.h"
#include "vz_fixed.h"
#include "vz_codes.h"

namespace {

constexpr char kModule[] = "C3d_rise";
using vzcodes::kOutOfMemory;
// The status Get3DRiserValue gives for a cell that has nothing to show: bad arguments, an index
// outside the data, or a value the axis cannot place.
constexpr INT16 kUnavailable = vzcodes::kBadArgument;
// Build3DWallCell's own failure status, for a graph without a cube as well as for a quad that
// could not be made.
constexpr INT16 kNoWall = 795;
using vz3d::kNoRiserBuilder;
using vzcodes::kObj3DRisers;
constexpr INT16 kSuppressCode = 340;

using vzfixed::TruncToInt32;
using vzfixed::Wrap32;

INT32 Add32(INT32 a, INT32 b) { return Wrap32(int64_t{a} + b); }

// File-wide state: the builders draw through this pointer by way of Frame::Draw. It is never null,
// since ReplaceRiserObjectDrawer puts Draw3DObject in place of a null drawer.
vz3d::RiserObjectDrawer gDrawObject = Draw3DObject;

// What every builder reads of the graph and its cube.
struct Frame {
    DrawEnvironment *env;
    Graph *graph;
    DataAccess *access;
    const Cube3D *cube;
    REAL yScale = 0;
    REAL minimum = 0;
    INT32 y0 = 0;            // the level of 0
    bool fromFloor = false;  // riser base option 1

    // Without a graph, data access or cube the pointer to the cube stays null and the scale fields
    // stay 0. A builder has to test Ready() before it uses the cell and riser sizes, because those
    // read through the cube.
    Frame(DrawEnvironment *e, Graph *g, DataAccess *a) : env(e), graph(g), access(a), cube(nullptr) {
        if (!g || !a || !g->view3D.pCube) return;
        cube = g->view3D.pCube;
        yScale = cube->scale[1];
        minimum = g->LObj.axes[kAxisY1].fMin;
        // Measured from the floor, which stands for the axis minimum. With a scale of 10, a
        // minimum of -20 puts the level of 0 at 200, and a minimum of 50 puts it at -500, below
        // the floor.
        y0 = TruncToInt32(-(minimum * yScale));
        fromFloor = g->opt2D.bRiserBase == 1;
    }
    bool Ready() const { return cube != nullptr; }
    // Height of a value above the level of 0, and above the floor.
    INT32 H(REAL v) const { return TruncToInt32(v * yScale); }
    // Truncated once over the whole difference, so it can differ by a unit from y0 + H(v). With
    // minimum -0.25, scale 10 and v 0.25 this gives 5, while y0 and H(v) give 2 + 2 = 4.
    INT32 Above(REAL v) const { return TruncToInt32((v - minimum) * yScale); }
    INT32 CellX() const { return cube->cell[0]; }
    INT32 CellZ() const { return cube->cell[2]; }
    INT32 RiserX() const { return cube->riser[0]; }
    INT32 RiserY() const { return cube->riser[1]; }
    INT32 RiserZ() const { return cube->riser[2]; }
    // Centres the riser in its cell: with cells of 100 and risers of 60, series 2 starts at 200 +
    // 20 = 220. The product is taken in 64 bits and wrapped once at the end.
    INT32 SlotX(INT16 s) const { return Wrap32(int64_t{s} * CellX() + (int64_t{CellX()} - RiserX()) / 2); }
    INT32 SlotZ(INT16 g) const { return Wrap32(int64_t{g} * CellZ() + (int64_t{CellZ()} - RiserZ()) / 2); }
    // trunc(cell x times a count of cells), and the same along z.
    INT32 AlongX(REAL cells) const { return TruncToInt32(CellX() * cells); }
    INT32 AlongZ(REAL cells) const { return TruncToInt32(CellZ() * cells); }

    // A nonzero status of whatever kind counts as no value. Indexes outside the data are refused
    // by Get3DRiserValue, so a builder may ask for the neighbour at -1 or one past the end without
    // a test of its own.
    bool Value(INT16 s, INT16 g, REAL *v) const { return Get3DRiserValue(graph, access, v, s, g) == 0; }
    // The last use of an object: the builders neither touch nor free it after this call. The value
    // passed along serves for the colour, not for the shape, which is already set.
    INT16 Draw(Object3D *o, REAL v) const { return gDrawObject(env, graph, access, o, v); }
};

// Heights count from the object's own origin, not from the floor. A vertex outside the object is
// ignored, so -1 can stand for no vertex.
void SetY(Object3D *o, INT16 vertex, INT32 y) {
    if (vertex >= 0 && vertex < o->NumVertices) o->Vertices[vertex].y = y;
}

void RaiseY(Object3D *o, INT16 vertex, INT32 by) {
    if (vertex >= 0 && vertex < o->NumVertices) o->Vertices[vertex].y = Add32(o->Vertices[vertex].y, by);
}

// Zero counts with the negative values: 0 and -5 share a side, 0 and 5 do not. Two values on
// different sides therefore always differ, and Crossing never divides by 0.
bool SameSide(REAL c, REAL d) { return (c > 0) == (d > 0); }

// Where a segment from c to d crosses 0, as the fraction from d's end.
REAL Crossing(REAL c, REAL d) { return d / (d - c); }

// A line segment with depth becomes a ribbon riser y thick: its bottom
// takes the place of its top, which rises by riser y.
void MakeRibbon(Object3D *o, INT32 thickness) {
    // The copy has to come before the raise, otherwise the bottom would rise with the top and the
    // ribbon would have no thickness. The two index sets don't overlap, so the order within the
    // copy is free.
    static const INT16 kFrom[4] = {3, 2, 7, 6}, kTo[4] = {0, 1, 4, 5};
    for (int i = 0; i < 4; ++i) o->Vertices[kTo[i]] = o->Vertices[kFrom[i]];
    for (INT16 v : kFrom) RaiseY(o, v, thickness);
    o->Negative = 0;
}

// The two end pairs of a segment box along one axis: `lowEnd` the vertices
// at the start of the axis, `highEnd` those at its end.
struct SegmentAxis {
    INT16 lowEnd[2];
    INT16 highEnd[2];
    INT16 flatRaised[2];     // the vertices of the flat quad at the far value
};
// The end pairs are top vertices of the box: along x, 3 and 7 lie at the previous series and 2 and
// 6 at the current one. Along z, 2 and 3 lie at the previous group.
constexpr SegmentAxis kAlongX = {{3, 7}, {2, 6}, {1, 2}};
constexpr SegmentAxis kAlongZ = {{2, 3}, {6, 7}, {0, 1}};

// One segment between the value c (its box's own height) and the value d
// at the other end: an area box, a ribbon, a flat quad or, across 0, two
// boxes meeting at the level of 0. `place` gives a box's origin along the
// segment axis and its length there from a start and a length in cells.
template <typename Place>
INT16 BuildSegment(const Frame &f, bool line, REAL c, REAL d, const SegmentAxis &axis, INT16 dEnd, Place place) {
    // Both parts of a segment split at 0 are drawn with the larger of the two values, so they
    // agree in colour.
    const REAL colour = std::max(c, d);
    const INT16 *dVertices = dEnd ? axis.highEnd : axis.lowEnd;
    const INT16 *cVertices = dEnd ? axis.lowEnd : axis.highEnd;
    Object3D *o = nullptr;
    // Lines are not split at 0: a ribbon or flat quad runs straight through that level. Only an
    // area needs two boxes there, since its body changes from above to below the level of 0.
    if (SameSide(c, d) || line) {
        if (!line || f.RiserZ() != 0) {
            o = place(2, f.y0, f.H(c), 0.0, 1.0);
            if (!o) return kOutOfMemory;
            for (int i = 0; i < 2; ++i) SetY(o, dVertices[i], f.H(d));
            if (line && f.RiserZ() > 0) MakeRibbon(o, f.RiserY());
        } else {
            // The flat quad has no height of its own, so it is laid at c's level above the floor.
            // Its far vertices are then moved by the difference to d, which is negative when the
            // segment falls.
            const INT32 start = f.Above(c);
            o = place(13, start, 0, 0.0, 1.0);
            if (!o) return kOutOfMemory;
            for (INT16 v : axis.flatRaised) RaiseY(o, v, Wrap32(int64_t{f.Above(d)} - start));
        }
    } else {
        // For c = -10 and d = 30, t is 30 / 40 = 0.75: d's part takes three quarters of the cell
        // and c's part the remaining quarter. When d is at the high end, c's part runs from 0 to
        // 0.25 and d's from 0.25 to 1.
        const REAL t = Crossing(c, d);
        // c's part, from the crossing on, drawn at once; its status is not used.
        Object3D *first = dEnd ? place(2, f.y0, f.H(c), 0.0, 1 - t) : place(2, f.y0, f.H(c), t, 1 - t);
        if (!first) return kOutOfMemory;
        // The box starts at y0, so a height of 0 brings this end to the level of 0, where the
        // other part begins.
        for (int i = 0; i < 2; ++i) SetY(first, dVertices[i], 0);
        f.Draw(first, colour);
        o = dEnd ? place(2, f.y0, f.H(d), 1 - t, t) : place(2, f.y0, f.H(d), 0.0, t);
        if (!o) return kOutOfMemory;
        for (int i = 0; i < 2; ++i) SetY(o, cVertices[i], 0);
    }
    return f.Draw(o, colour);
}

// The base of a honeycomb's or a model's walls: they start at the floor
// when the level of 0 lies below it or risers grow from the floor, and
// every height then counts from the floor.
struct WallBase {
    INT32 start;             // origin y of a wall
    INT32 offset;            // added to a value's height
};
// With y0 = -500 and a scale of 10, a value of 60 has H = 600 and stands 600 - 500 = 100 above the
// floor. Starting such a wall at y0 would carry it below the floor. In the other case the origin
// already is the level of 0 and nothing is added.
WallBase WallBaseOf(const Frame &f) {
    if (f.y0 < 0 || f.fromFloor) return {0, f.y0};
    return {f.y0, 0};
}

// A step's plate and connector drawn in the order the connector's facing
// asks for; the one not drawn is freed when a drawing fails.
INT16 DrawStep(const Frame &f, Object3D *plate, REAL v, Object3D *connector, REAL connectorValue, INT16 face,
               bool plateFirstWhenAway) {
    // Column and row steps pass opposite flags with different faces, so the same facing result
    // leads to opposite orders. The object drawn second covers the first where they overlap.
    const bool away = vz3d::Get3DFaceFacing(f.graph, connector, face) < 1;
    const bool plateFirst = away == plateFirstWhenAway;
    Object3D *first = plateFirst ? plate : connector;
    Object3D *second = plateFirst ? connector : plate;
    const INT16 status = f.Draw(first, plateFirst ? v : connectorValue);
    if (status) {
        // The first object went to the drawer, but the second has not, so it has to be freed here
        // or it would leak.
        Free3DObject(second);
        return status;
    }
    return f.Draw(second, plateFirst ? connectorValue : v);
}

REAL ConnectorValue(REAL p, REAL v) { return p > v ? p : v; }

INT16 BuildForShape(const Frame &f, INT16 shape, INT16 s, INT16 g) {
    DrawEnvironment *e = f.env;
    Graph *gr = f.graph;
    DataAccess *a = f.access;
    // Shapes 0, 5 and 9 pile up pages when the graph has two or more. Shape 10 calls the plain box
    // builder directly and so shows a single page whatever the stack count.
    const auto box = [&](INT16 type) {
        return gr->nStackCount >= 2 ? Build3DStackedRiser(e, gr, a, s, g, type) : Build3DBoxRiser(e, gr, a, s, g, type);
    };
    switch (shape) {
        case 0: return box(1);
        case 1: return Build3DColumnSegment(e, gr, a, s, g, 0);
        case 2: return Build3DColumnSegment(e, gr, a, s, g, 1);
        case 3: return Build3DColumnStep(e, gr, a, s, g);
        case 4: return Build3DFloatingRiser(e, gr, a, s, g, 1);
        case 5: return box(3);
        case 6: return Build3DFloatingRiser(e, gr, a, s, g, 6);
        case 7: return Build3DWallCell(e, gr, a, s, g);
        case 8: return Build3DSurfaceCell(e, gr, a, s, g, 1);
        case 9: return box(5);
        case 10: return Build3DBoxRiser(e, gr, a, s, g, 4);
        case 11: return Build3DRowSegment(e, gr, a, s, g, 0);
        case 12: return Build3DRowSegment(e, gr, a, s, g, 1);
        case 13: return Build3DRowStep(e, gr, a, s, g);
        case 15: return Build3DFloatingRiser(e, gr, a, s, g, 13);
        case 16: return Build3DSurfaceCell(e, gr, a, s, g, 0);
        // Shape 14 and values outside the table end here. Draw3DRisers takes the result as the
        // status of the cell.
        default: return kNoRiserBuilder;
    }
}

// Farthest first, so that nearer risers are painted over those behind them. The comparison is
// strict, as the sort requires; equal distances are left to the stability of the sort.
bool ByDistance(const vz3d::RiserCell &a, const vz3d::RiserCell &b) { return a.distance > b.distance; }

}  // namespace

namespace vz3d {

// Returns the drawer that was in force, so a caller can put it back afterwards. A null argument
// goes back to Draw3DObject.
RiserObjectDrawer ReplaceRiserObjectDrawer(RiserObjectDrawer drawer) {
    const RiserObjectDrawer previous = gDrawObject;
    gDrawObject = drawer ? drawer : Draw3DObject;
    return previous;
}

// On success the caller owns the list and frees it with _FreePtr. A chart without cells succeeds
// with a null list and a count of 0. Cells without a value are listed too; the builders skip them.
INT16 BuildRiserOrder(Graph *graph, DataAccess *access, RiserCell **list, INT32 *count) {
    *list = nullptr;
    *count = 0;
    const INT32 n = std::max<INT16>(AccSeriesCount(access), 0), k = std::max<INT16>(AccGroupsCount(access), 0);
    const int64_t cells = int64_t{n} * k;
    if (cells == 0) return 0;
    // The allocator takes a 32-bit size, so the byte count is tested in 64 bits before it is
    // narrowed.
    if (cells * static_cast<int64_t>(sizeof(RiserCell)) > std::numeric_limits<INT32>::max()) return kOutOfMemory;
    auto *cell = static_cast<RiserCell *>(_AllocPtr(static_cast<INT32>(cells * sizeof(RiserCell)), kModule, __LINE__));
    if (!cell) return kOutOfMemory;
    const INT16 type = GetGraphTypeIndex(graph);
    const bool columnTypes = type == 1 || type == 2 || type == 3;
    INT32 i = 0;
    if (graph->view3D.bStandardView) {
        // The standard view needs no sort: the order of the calls is the drawing order, and the
        // distance is left at 0.
        const auto put = [&](INT32 s, INT32 g) { cell[i++] = {static_cast<INT16>(s), static_cast<INT16>(g), 0}; };
        // Both orders run the groups from last to first; they differ in what is finished first.
        // For two series and two groups this branch gives (0,1) (0,0) (1,1) (1,0), and the other
        // gives (0,1) (1,1) (0,0) (1,0).
        if (graph->ColorMode3D() != 2 && graph->view3D.nRiserShapeMode != 2 && !columnTypes) {
            for (INT32 s = 0; s < n; ++s)
                for (INT32 g = k - 1; g >= 0; --g) put(s, g);
        } else {
            for (INT32 g = k - 1; g >= 0; --g)
                for (INT32 s = 0; s < n; ++s) put(s, g);
        }
    } else {
        const Cube3D *c = graph->view3D.pCube;
        // Without a cube each cell has the same centre and distance, and the stable sort then
        // leaves them in series order.
        const INT32 cellX = c ? c->cell[0] : 0, cellZ = c ? c->cell[2] : 0;
        const INT32 *eye = graph->view3D.eyePoint;
        for (INT32 s = 0; s < n; ++s)
            for (INT32 g = 0; g < k; ++g) {
                // The centre of the cell at height 0, so the value of a riser has no influence on
                // its place in the order.
                Point3D32 p{Wrap32(cellX / 2 + int64_t{s} * cellX), 0, Wrap32(cellZ / 2 + int64_t{g} * cellZ)};
                Transform3DPoint(graph, &p);
                // Taken as REAL because the differences and their squares can exceed 32 bits.
                const REAL dx = REAL(p.x) - eye[0], dy = REAL(p.y) - eye[1], dz = REAL(p.z) - eye[2];
                const REAL d = (dx * dx + dy * dy + dz * dz) / 10000;
                // The squared distance is scaled down by 10000 to fit 32 bits: 10000 units away
                // gives 10000. Beyond about 4.6 million units it is held at the maximum, since
                // converting a larger REAL to INT32 is undefined.
                const INT32 far = d >= std::numeric_limits<INT32>::max() ? std::numeric_limits<INT32>::max()
                                                                          : static_cast<INT32>(d);
                cell[i++] = {static_cast<INT16>(s), static_cast<INT16>(g), far};
            }
        // Stable, so cells at equal distance keep the series and group order from the loops and
        // the picture doesn't change between drawings.
        std::stable_sort(cell, cell + i, ByDistance);
    }
    *list = cell;
    *count = i;
    return 0;
}

}  // namespace vz3d

extern "C" {

// Reads the cell, takes the logarithm on a log axis, applies the suppress percentage and last fits
// the result to the axis. *value is written only on success. The call moves the current node of
// the data access, and it reads from whatever page is current there.
INT16 Get3DRiserValue(Graph *graph, DataAccess *access, REAL *value, INT16 series, INT16 group) {
    if (!graph || !access || !value) return kUnavailable;
    if (series < 0 || series >= AccSeriesCount(access) || group < 0 || group >= AccGroupsCount(access))
        return kUnavailable;
    INT16 status = AccSetCurNode(access, series, group);
    REAL v = 0;
    if (!status) status = AccQDItemAsReal(access, &v, 0);
    if (status) return status;
    // Values that no axis can place are left out rather than carried into
    // the geometry: non-finite ones, and on a log axis those not above 0.
    const ScaleSettings &settings = graph->DLObj.scales[1];
    if (!std::isfinite(v)) return kUnavailable;
    // The test has to come before the logarithm. From here on v is an exponent, and the axis
    // limits below are compared with it in that form: 1000 becomes 3.
    if (settings.bLog) {
        if (v <= 0) return kUnavailable;
        v = std::log10(v);
    }
    RiserEffectRequest suppress{};
    suppress.series = series;
    suppress.group = group;
    suppress.nReadTarget = 3;
    // An answer other than 1 means that no percentage is set for this cell, and 100 leaves the
    // value as it is.
    const INT16 percent = GetItemAttr(graph, 1, nullptr, kSuppressCode, &suppress) == 1 ? suppress.nPercent : 100;
    _assert(percent >= 0 && percent <= 100, "(suppressRec.nPercent >= 0) && (suppressRec.nPercent <= 100)", kModule,
            __LINE__);
    const NumAxis &axis = graph->LObj.axes[kAxisY1];
    if (percent < 100) {
        const REAL base = graph->opt2D.bRiserBase ? axis.fMin : 0;
        v = base + percent * 0.01 * v;
        if (settings.bLog && v <= 0) v = -1e-14;
    }
    // On an axis from 0 to 100, a value of 120 is either left out or drawn as 100, depending on
    // the setting. This comes after the percentage, so a value brought back into range is kept.
    if (v < axis.fMin || v > axis.fMax) {
        if (settings.nOutOfRange == 0) return kUnavailable;
        v = v < axis.fMin ? axis.fMin : axis.fMax;
    }
    *value = v;
    return 0;
}

// A cell without a value returns 0, not an error, so Draw3DRisers goes on with the next cell.
INT16 Build3DBoxRiser(DrawEnvironment *env, Graph *graph, DataAccess *access, INT16 s, INT16 g, INT16 type) {
    const Frame f(env, graph, access);
    if (!f.Ready()) return kOutOfMemory;
    REAL v = 0;
    if (!f.Value(s, g, &v)) return 0;
    const INT32 h = f.H(v);
    const INT32 originY = f.fromFloor ? 0 : f.y0;
    // With y0 = 200, a value of 30 at scale 10 is a box of 300 from 200, or one of 500 from the
    // floor: the top is at 500 either way. A value of -10 hangs 100 below y0, or stands 100 high
    // on the floor.
    const INT32 height = f.fromFloor ? Add32(f.y0, h) : h;
    Object3D *o = Create3DObject(type, f.SlotX(s), originY, f.SlotZ(g), f.RiserX(), height, f.RiserZ(), s, g, kObj3DRisers);
    if (!o) return kOutOfMemory;
    return f.Draw(o, v);
}

// Piles one box per page on the same slot, each starting where the previous one ended. The pages
// are selected on the shared data access, so page 0 has to be selected again before leaving; other
// readers of the cell depend on it.
INT16 Build3DStackedRiser(DrawEnvironment *env, Graph *graph, DataAccess *access, INT16 s, INT16 g, INT16 type) {
    const Frame f(env, graph, access);
    if (!f.Ready()) return kOutOfMemory;
    INT16 status = 0;
    INT32 start = f.fromFloor ? 0 : f.y0;
    for (INT16 page = 0; page < graph->nStackCount; ++page) {
        REAL v = 0;
        // The first page without a value ends the stack. The boxes of the pages below it are
        // already drawn and remain.
        if (AccSetCurPage(access, page) || !f.Value(s, g, &v)) {
            AccSetCurPage(access, 0);
            return 0;
        }
        const INT32 h = f.H(v);
        // Only the first box covers the stretch from the floor to the level of 0, since the later
        // ones start at its top. With y0 = 200 and heights 300 and 100, the tops are 500 and 600
        // with either base.
        const INT32 height = page == 0 && f.fromFloor ? Add32(f.y0, h) : h;
        Object3D *o =
            Create3DObject(type, f.SlotX(s), start, f.SlotZ(g), f.RiserX(), height, f.RiserZ(), s, g, kObj3DRisers);
        if (!o) break;
        o->ColorIndex = page;
        status = f.Draw(o, v);
        start = Add32(start, height);
    }
    AccSetCurPage(access, 0);
    return status;
}

INT16 Build3DFloatingRiser(DrawEnvironment *env, Graph *graph, DataAccess *access, INT16 s, INT16 g, INT16 type) {
    const Frame f(env, graph, access);
    if (!f.Ready()) return kOutOfMemory;
    REAL v = 0;
    if (!f.Value(s, g, &v)) return 0;
    // The block rests on the value's level and is riser y thick, so the value is marked by its
    // bottom and not by its top.
    Object3D *o = Create3DObject(type, f.SlotX(s), f.Above(v), f.SlotZ(g), f.RiserX(), f.RiserY(), f.RiserZ(), s, g,
                                 kObj3DRisers);
    if (!o) return kOutOfMemory;
    return f.Draw(o, v);
}

INT16 Build3DColumnSegment(DrawEnvironment *env, Graph *graph, DataAccess *access, INT16 s, INT16 g, INT16 line) {
    const Frame f(env, graph, access);
    if (!f.Ready()) return kOutOfMemory;
    REAL c = 0, d = 0;
    // A segment needs both ends: the first series has no predecessor, and a gap in the data leaves
    // out the segments on both sides of it.
    if (s == 0 || !f.Value(static_cast<INT16>(s - 1), g, &c) || !f.Value(s, g, &d)) return 0;
    const INT32 z = f.SlotZ(g);
    // Series s - 1 sits at the box's start, series s at its end.
    const auto place = [&](INT16 type, INT32 y, INT32 height, REAL from, REAL cells) {
        // The segment runs from the centre of the previous cell to the centre of this one: with
        // cells of 100, series 1 spans 50 to 150. `from` moves the start for the part after a
        // crossing.
        const INT32 x = f.AlongX(s - 0.5 + from);
        const INT32 depth = type == 13 ? 0 : f.RiserZ();
        return Create3DObject(type, x, y, z, f.AlongX(cells), height, depth, s, g, kObj3DRisers);
    };
    return BuildSegment(f, line != 0, c, d, kAlongX, 1, place);
}

INT16 Build3DRowSegment(DrawEnvironment *env, Graph *graph, DataAccess *access, INT16 s, INT16 g, INT16 line) {
    const Frame f(env, graph, access);
    if (!f.Ready()) return kOutOfMemory;
    REAL c = 0, d = 0;
    // The roles are the reverse of the column segment: c is this group's value, at the far end,
    // and d the previous group's, at the start. The dEnd of 0 passed below goes with this.
    if (g == 0 || !f.Value(s, g, &c) || !f.Value(s, static_cast<INT16>(g - 1), &d)) return 0;
    const INT32 x = f.SlotX(s);
    // Group g - 1 sits at the box's start, group g at its end.
    const auto place = [&](INT16 type, INT32 y, INT32 height, REAL from, REAL cells) {
        const INT32 z = f.AlongZ(g - 0.5 + from);
        return Create3DObject(type, x, y, z, f.RiserX(), height, f.AlongZ(cells), s, g, kObj3DRisers);
    };
    return BuildSegment(f, line != 0, c, d, kAlongZ, 0, place);
}

INT16 Build3DColumnStep(DrawEnvironment *env, Graph *graph, DataAccess *access, INT16 s, INT16 g) {
    const Frame f(env, graph, access);
    if (!f.Ready()) return kOutOfMemory;
    REAL v = 0, p = 0, n = 0;
    if (!f.Value(s, g, &v)) return 0;
    const bool hasP = f.Value(static_cast<INT16>(s - 1), g, &p);
    const bool hasN = f.Value(static_cast<INT16>(s + 1), g, &n);
    // Half the connector's thickness. The plate gives way by this much at each end that has a
    // neighbour. With cells of 100 and riser y 10, the plate of series 2 covers 205 to 295 and its
    // connector 195 to 205.
    const INT32 t = f.RiserY() / 2;
    const INT32 cellStart = Wrap32(int64_t{s} * f.CellX());
    INT32 start = cellStart, width = f.CellX();
    if (hasP) start = Add32(start, t), width = Add32(width, -t);
    if (hasN) width = Add32(width, -t);
    Object3D *plate = Create3DObject(1, start, f.Above(v), f.SlotZ(g), width, f.RiserY(), f.RiserZ(), s, g, kObj3DRisers);
    if (!plate) return kOutOfMemory;
    if (!hasP) return f.Draw(plate, v);
    // Reaches from the bottom of the lower plate to the top of the higher one. For values 20 and
    // 50, minimum 0, scale 2 and riser y 10 it starts at 40 and is 70 high, ending at 110, the top
    // of the upper plate.
    Object3D *connector =
        Create3DObject(1, Add32(cellStart, -t), f.Above(std::min(p, v)), f.SlotZ(g), f.RiserY(),
                       Add32(f.RiserY(), TruncToInt32(std::abs(p - v) * f.yScale)), f.RiserZ(), s, g, kObj3DRisers);
    if (!connector) {
        // The plate has not been drawn yet, so it still belongs to this function.
        Free3DObject(plate);
        return kOutOfMemory;
    }
    return DrawStep(f, plate, v, connector, ConnectorValue(p, v), 4, true);
}

INT16 Build3DRowStep(DrawEnvironment *env, Graph *graph, DataAccess *access, INT16 s, INT16 g) {
    const Frame f(env, graph, access);
    if (!f.Ready()) return kOutOfMemory;
    REAL v = 0, p = 0, n = 0;
    if (!f.Value(s, g, &v)) return 0;
    // As along x, a group index of -1 or one past the last simply reports no value, and that end
    // of the plate keeps its full length.
    const bool hasP = f.Value(s, static_cast<INT16>(g - 1), &p);
    const bool hasN = f.Value(s, static_cast<INT16>(g + 1), &n);
    const INT32 t = f.RiserY() / 2;
    const INT32 cellStart = Wrap32(int64_t{g} * f.CellZ());
    INT32 start = cellStart, width = f.CellZ();
    if (hasP) start = Add32(start, t), width = Add32(width, -t);
    if (hasN) width = Add32(width, -t);
    Object3D *plate = Create3DObject(1, f.SlotX(s), f.Above(v), start, f.RiserX(), f.RiserY(), width, s, g, kObj3DRisers);
    if (!plate) return kOutOfMemory;
    if (!hasP) return f.Draw(plate, v);
    // Along z the connector is riser y deep and as wide as the riser, and it straddles the
    // boundary between the two groups.
    Object3D *connector =
        Create3DObject(1, f.SlotX(s), f.Above(std::min(p, v)), Add32(cellStart, -t), f.RiserX(),
                       Add32(f.RiserY(), TruncToInt32(std::abs(p - v) * f.yScale)), f.RiserY(), s, g, kObj3DRisers);
    if (!connector) {
        Free3DObject(plate);
        return kOutOfMemory;
    }
    return DrawStep(f, plate, v, connector, ConnectorValue(p, v), 0, false);
}

INT16 Build3DSurfaceCell(DrawEnvironment *env, Graph *graph, DataAccess *access, INT16 s, INT16 g, INT16 model) {
    const Frame f(env, graph, access);
    if (!f.Ready()) return kOutOfMemory;
    // Corners Q0 (s, g), Q1 (s, g - 1), Q2 (s - 1, g), Q3 (s - 1, g - 1).
    const INT16 cs[4] = {s, s, static_cast<INT16>(s - 1), static_cast<INT16>(s - 1)};
    const INT16 cg[4] = {g, static_cast<INT16>(g - 1), g, static_cast<INT16>(g - 1)};
    bool q[4];
    REAL value[4] = {};
    INT32 h[4] = {};
    // Starts below every possible value, so the maximum comes from corners that are present. With
    // no corner present, none of the pieces below is made.
    REAL colour = -std::numeric_limits<REAL>::max();
    for (int i = 0; i < 4; ++i) {
        q[i] = f.Value(cs[i], cg[i], &value[i]);
        if (!q[i]) continue;
        h[i] = f.H(value[i]);
        colour = std::max(colour, value[i]);
    }
    // The patch lies between the centres of four cells, so it begins half a cell before cell (s,
    // g).
    const INT32 x0 = f.AlongX(s - 0.5), z0 = f.AlongZ(g - 0.5);
    const WallBase base = WallBaseOf(f);
    const INT32 k = base.offset;
    // Wall heights count from base.start, while the surface pieces use h directly because they
    // start at y0. Mixing the two would shift walls off the surface when the walls start at the
    // floor.
    const auto kh = [&](int i) { return Add32(k, h[i]); };
    INT16 status = 0;
    // Makes, shapes and draws one object; a nonzero status ends the cell.
    const auto piece = [&](INT16 type, INT16 id, bool wall, INT32 b, INT16 vertex, INT32 y, INT16 vertex2 = -1,
                           INT32 y2 = 0, INT32 width = -1, INT32 depth = -1) {
        // Makes the remaining calls do nothing after a failure, so the list of pieces below needs
        // no tests and the first error is the one returned.
        if (status) return;
        // A negative width or depth asks for the full cell, while 0 is a real size: it flattens
        // the box onto the edge at x0 or z0.
        Object3D *o = Create3DObject(type, x0, wall ? base.start : f.y0, z0, width < 0 ? f.CellX() : width, b,
                                     depth < 0 ? f.CellZ() : depth, s, g, id);
        if (!o) {
            status = kOutOfMemory;
            return;
        }
        if (!wall) o->TwoSided = 1;
        SetY(o, vertex, y);
        SetY(o, vertex2, y2);
        status = f.Draw(o, colour);
    };
    const bool wall = model != 0;
    // With all four corners present, this triangle and the next share the diagonal from Q0 to Q3.
    // With one of Q1 and Q2 missing only one triangle is made, and the model closes the open
    // diagonal with a wall.
    if (q[0] && q[2] && q[3]) {
        piece(7, 540, false, h[2], 1, h[3], 2, h[0]);
        if (wall && !q[1]) piece(17, 541, true, kh(0), 3, kh(3));
    }
    if (q[0] && q[1] && q[3]) {
        piece(9, 548, false, h[1], 1, h[0], 2, h[3]);
        if (wall && !q[2]) piece(18, 547, true, kh(0), 3, kh(3));
    }
    // With Q3 missing the other diagonal, Q1 to Q2, is the open edge. The same holds in the next
    // case, where Q0 is missing.
    if (q[0] && q[1] && q[2] && !q[3]) {
        piece(10, 540, false, h[1], 0, h[0], 1, h[2]);
        if (wall) piece(19, 543, true, kh(1), 3, kh(2));
    }
    if (q[1] && q[2] && q[3] && !q[0]) {
        piece(8, 540, false, h[1], 0, h[3], 2, h[2]);
        if (wall) piece(20, 545, true, kh(2), 2, kh(1));
    }
    if (!wall) return status;
    // Only the two corners of group g are present: there is no triangle, but the model still gets
    // a wall between them.
    if (q[0] && q[2] && !q[1] && !q[3]) piece(15, 542, true, kh(0), 3, kh(2));
    // Beyond the last group or series no further cell would close the model, so the last one adds
    // the outer wall itself.
    if (g == AccGroupsCount(access) - 1 && q[0] && q[2]) piece(16, 546, true, kh(0), 3, kh(2));
    if (s == AccSeriesCount(access) - 1 && q[0] && q[1]) piece(11, 544, true, kh(0), 3, kh(1));
    // The model closes at the edge of the row or column that is present: a
    // wall along group g - 1 when row g is missing, along series s - 1 when
    // column s is missing.
    if (q[1] && q[3] && !q[0] && !q[2]) piece(16, 546, true, kh(1), 3, kh(3), -1, 0, -1, 0);
    if (q[2] && q[3] && !q[0] && !q[1]) piece(11, 544, true, kh(2), 3, kh(3), -1, 0, 0, -1);
    return status;
}

// Draws up to two walls from the centre of this cell: one back to series s - 1 and one on to group
// g + 1. A missing neighbour leaves out only its own wall.
INT16 Build3DWallCell(DrawEnvironment *env, Graph *graph, DataAccess *access, INT16 s, INT16 g) {
    const Frame f(env, graph, access);
    if (!f.Ready()) return kNoWall;
    REAL v = 0, w = 0;
    if (!f.Value(s, g, &v)) return 0;
    const WallBase base = WallBaseOf(f);
    const INT32 zero = base.offset;  // the level of 0 above the walls' start
    const auto height = [&](REAL x) { return Add32(base.offset, f.H(x)); };
    // One quad at (x, z) with extents (a, b, c), one vertex moved to y.
    const auto quad = [&](INT16 type, INT16 id, INT32 x, INT32 z, INT32 a, INT32 b, INT32 c, INT16 vertex, INT32 y) {
        Object3D *o = Create3DObject(type, x, base.start, z, a, b, c, s, g, id);
        if (o) SetY(o, vertex, y);
        return o;
    };
    INT16 status = 0;
    if (f.Value(static_cast<INT16>(s - 1), g, &w)) {
        const INT32 z = f.AlongZ(g + 0.5), x = f.AlongX(s - 0.5);
        Object3D *o = nullptr;
        if (SameSide(w, v)) {
            o = quad(15, 540, x, z, f.CellX(), height(v), 0, 3, height(w));
        } else {
            // The fraction counts from the neighbour's end: v = 30 and w = -10 give t = 0.25. The
            // neighbour's part is the first quarter of the wall and this cell's part the other
            // three quarters, with both meeting at the level of 0.
            const REAL t = Crossing(v, w);
            Object3D *first = quad(15, 540, x, z, f.AlongX(t), height(w), 0, 2, zero);
            if (!first) return kNoWall;
            f.Draw(first, std::max(v, w));
            o = quad(15, 540, f.AlongX(t + s - 0.5), z, f.AlongX(1 - t), height(v), 0, 3, zero);
        }
        if (!o) return kNoWall;
        status = f.Draw(o, std::max(v, w));
        if (status) return status;
    }
    if (f.Value(s, static_cast<INT16>(g + 1), &w)) {
        const INT32 x = f.AlongX(s + 0.5);
        Object3D *o = nullptr;
        if (SameSide(w, v)) {
            o = quad(11, 541, x, f.AlongZ(g + 0.5), 0, height(v), f.CellZ(), 2, height(w));
        } else {
            const REAL t = Crossing(v, w);
            // Here the neighbour lies at the far end, at g + 1.5, so its part starts t before
            // that. With t = 0.25 it runs from g + 1.25 to g + 1.5, and this cell's part fills the
            // stretch from g + 0.5.
            Object3D *first = quad(11, 541, x, f.AlongZ(g + 1.5 - t), 0, height(w), f.AlongZ(t), 3, zero);
            if (!first) return kNoWall;
            f.Draw(first, std::max(v, w));
            o = quad(11, 541, x, f.AlongZ(g + 0.5), 0, height(v), f.AlongZ(1 - t), 2, zero);
        }
        if (!o) return kNoWall;
        status = f.Draw(o, std::max(v, w));
    }
    return status;
}

INT16 Draw3DRisers(DrawEnvironment *env, Graph *graph, DataAccess *access) {
    if (!graph || !access || !graph->view3D.pCube) return kOutOfMemory;
    const INT16 colorMode = graph->ColorMode3D();
    vz3d::RiserCell *cells = nullptr;
    INT32 count = 0;
    // The order is worked out before the loop changes the colour mode, because BuildRiserOrder
    // reads that mode to choose between its two standard orders.
    if (vz3d::BuildRiserOrder(graph, access, &cells, &count)) return kOutOfMemory;
    const Frame f(env, graph, access);
    INT16 status = 0;
    for (INT32 i = 0; i < count && !status; ++i) {
        const INT16 s = cells[i].series, g = cells[i].group;
        // Stacked graphs are drawn in colour mode 8. This is a change to the graph itself, so the
        // caller's mode is put back after the loop, also when a cell has failed.
        if (IsStacked3DGraph(graph)) graph->ColorMode3D() = 8;
        status = BuildForShape(f, vz3d::RiserShape(graph, s, g), s, g);
    }
    if (cells) _FreePtr(cells, kModule, __LINE__);
    SetUpdate(graph);
    graph->ColorMode3D() = colorMode;
    return status;
}

}  // extern "C"
