// Bars, lines and areas with the depth look: every riser gets a back copy
// moved by the graph's depth offset, and the faces between front and back
// are drawn in darkened colours, farthest first. Bar boxes and area
// polygons are collected per series during their passes and drawn by the
// pass's end procedure, so that all series can be ordered together.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "drawenv.h"
#include "vz_scale.h"
#include "vz_types2d.h"
#include "vz_codes.h"

namespace {

// Passed with the line number to each allocation and release in this drawer.
constexpr char kModule[] = "cdl_draw";
using vzcodes::kOutOfMemory;
using vzcodes::kTooFewPoints;
using vzcodes::kNoDetect;
// Detection ids for the front of a bar, the side at corner 0, and its remaining faces.
constexpr INT16 kBarFront = vzcodes::kObjRisers, kBarSide = 396, kBarFaces = 397;
using vzcodes::kObjArea, vzcodes::kObjDataLine, vzcodes::kObjShadow;
// Beyond this many bars only the first group records detection nodes.
constexpr INT32 kMostDetectedBars = 5000;
// Corners 0 to 3 are the front and 4 to 7 the same corners on the back copy.
constexpr INT16 kCorners = 8;

using vzlayout::Saturate16;

bool Stacked(const Graph *graph) { return graph->opt2D.nRiserLayout == 1 || graph->opt2D.nRiserLayout == 3; }

// The per-series blocks of the drawer: one box of eight corners per group,
// or the series' area polygon of 2g points, in the same block.
struct Blocks {
    void **blocks;
    // The number of block pointers, not of bytes.
    INT32 count;
};

// The count is derived from the allocation's size, so pSeriesBuffers must be the start of a block
// from the matching allocator, as RunDepthChart provides. Missing buffers give a count of 0, which
// the lookups below turn into a null result.
Blocks BlocksOf(const AxisSpace *space) {
    if (!space || !space->pSeriesBuffers) return {nullptr, 0};
    void **b = static_cast<void **>(space->pSeriesBuffers);
    return {b, SizeOfPtr(b) / static_cast<INT32>(sizeof(void *))};
}

// Returns null for a series or group out of range, so callers can simply skip it. The group limit
// is nGroupCount, which the pass setup must have stored before any point is placed. The series
// index is the absolute one.
Point3 *BoxOf(const AxisSpace *space, INT16 absSeries, INT16 group) {
    const Blocks b = BlocksOf(space);
    if (absSeries < 0 || absSeries >= b.count || !b.blocks[absSeries]) return nullptr;
    if (group < 0 || group >= space->nGroupCount) return nullptr;
    return static_cast<Point3 *>(b.blocks[absSeries]) + kCorners * group;
}

// The same block as BoxOf uses, read as 2D points; which reading applies depends on the riser kind
// of the series.
Point2D *PolygonOf(const AxisSpace *space, INT16 absSeries) {
    const Blocks b = BlocksOf(space);
    if (absSeries < 0 || absSeries >= b.count) return nullptr;
    return static_cast<Point2D *>(b.blocks[absSeries]);
}

// Without a table of series looks every series has kind 0, the riser the chart type itself draws.
INT16 KindOfAbs(DataAccess *access, INT16 absSeries) {
    return access->pSerDepLook ? access->pSerDepLook[absSeries].nRiserKind : 0;
}

// The riser kind that bars (areas) have in a chart of the access's type.
INT16 BarKind(const DataAccess *access) {
    // Kind numbers are relative to the chart type: 0 is the chart's own riser, so bars are 0 in a
    // bar chart but 1 among lines and 2 among areas.
    switch (access->chartType) {
        case vzcodes::kTypeLines: case vzcodes::kTypeHLines: return 1;
        case vzcodes::kTypeArea: case vzcodes::kTypeHArea: return 2;
        default: return 0;
    }
}

INT16 AreaKind(const DataAccess *access) { return access->chartType == vzcodes::kTypeArea || access->chartType == vzcodes::kTypeHArea ? 0 : 2; }

// A colour for one face: darkened (percent above 0) from the riser's own,
// without its pattern, and the riser's own again afterwards.
class FaceColour {
public:
    // Changes the shared colour record in place, after keeping a full copy. Since plain_ is taken
    // after the pattern and hatch are cleared, every face starts from a flat colour. A null area
    // is accepted and makes all later calls do nothing.
    explicit FaceColour(AreaInst *area) : area_(area), kept_(area ? *area : AreaInst{}) {
        if (!area_) return;
        area_->color.nPattern = 0;
        area_->nHatch = 0;
        plain_ = *area_;
    }
    // Puts the original back on every way out, including an early break on an error status.
    // Pointers returned by Plain and Darkened show the face colour only while this object lives.
    ~FaceColour() {
        if (area_) *area_ = kept_;
    }
    // Needed between darkened faces, because both functions write to the same record.
    AreaInst *Plain() {
        if (area_) *area_ = plain_;
        return area_;
    }
    // Starts from the flat colour each time, so percentages don't add up: 30 after 20 is 30
    // percent of the original.
    AreaInst *Darkened(INT16 percent) {
        if (!area_) return nullptr;
        *area_ = plain_;
        DarkenColor(&area_->color, percent);
        return area_;
    }
    FaceColour(const FaceColour &) = delete;
    FaceColour &operator=(const FaceColour &) = delete;

private:
    // Borrowed from the graph; it has to outlive this object.
    AreaInst *area_;
    AreaInst kept_, plain_{};
};

INT16 Quad(DrawEnvironment *env, AreaInst *area, LineInst *line, const Point2D (&q)[4], INT16 id, INT16 series,
           INT16 group) {
    const INT16 xy[8] = {q[0].x, q[0].y, q[1].x, q[1].y, q[2].x, q[2].y, q[3].x, q[3].y};
    return DrawPolygon(env, area, line, nullptr, 4, xy, id, series, group, nullptr, 2, 100);
}

Point2D Moved(const Point2D &p, INT32 dx, INT32 dy) { return {Saturate16(p.x + dx), Saturate16(p.y + dy)}; }

// The face between two points of an edge and their copies moved by the
// depth offset, wound so that FaceVisible holds when it faces the viewer.
void EdgeFace(const Point2D &a, const Point2D &b, INT32 dx, INT32 dy, Point2D (&q)[4]) {
    // The order is a, moved a, moved b, b. Swapping the two points reverses the winding and with
    // it the result of Seen.
    q[0] = a, q[1] = Moved(a, dx, dy), q[2] = Moved(b, dx, dy), q[3] = b;
}

// Three corners are enough to settle the winding, so the fourth is not passed.
bool Seen(const Point2D (&q)[4]) { return FaceVisible(&q[0], &q[1], &q[2]) != 0; }

// ---- Bars ---------------------------------------------------------------

// Faces by corner index: 0 front, 1 the side at corner 0, 2 back (never
// drawn), 3 the side at corner 3, 4 the top side, 5 the bottom side.
constexpr INT16 kFaces[6][4] = {{3, 2, 1, 0}, {0, 1, 5, 4}, {4, 5, 6, 7}, {7, 6, 2, 3}, {2, 6, 5, 1}, {0, 4, 7, 3}};

// Takes the four front corners and derives the back ones, each four places later in the box. The
// depth is added in 32 bits and clamped afterwards.
void WriteBox(Point3 *box, INT32 x0, INT32 y0, INT32 x1, INT32 y1, INT32 x2, INT32 y2, INT32 x3, INT32 y3,
              INT32 dx, INT32 dy) {
    const INT32 xy[4][2] = {{x0, y0}, {x1, y1}, {x2, y2}, {x3, y3}};
    for (int i = 0; i < 4; ++i) {
        box[i] = {Saturate16(xy[i][0]), Saturate16(xy[i][1]), 0};
        box[i + 4] = {Saturate16(xy[i][0] + dx), Saturate16(xy[i][1] + dy), 0};
    }
}

INT16 PlaceBox(Graph *graph, RiserPoint *point, AxisSpace *space, INT16 slot, INT16 group, bool vertical) {
    Point3 *box = BoxOf(space, point->nAbsSeries, group);
    if (!box) return 0;
    // The block may hold old corners, so an unplaced point clears it; EmptyBox then recognises it
    // and the bar is skipped.
    if (!point->bPlaced) {
        std::memset(box, 0, sizeof(Point3) * kCorners);
        return 0;
    }
    const INT32 along = vertical ? space->plotBox.bottom : space->plotBox.left;
    const INT32 across = vertical ? space->plotBox.left : space->plotBox.bottom;
    const INT32 a = point->pos[0] + along, b = point->pos[1] + along;
    // Sorting the two ends gives bars below the base line the same corner order as those above,
    // which the face table and the visibility tests rely on.
    const INT32 low = std::min(a, b), high = std::max(a, b);
    REAL s = 0, e = 0;
    NumWhereOrdBar(&space->ord, slot, group, space->nBarSubSlot, &s, &e);
    const INT32 start = vzlayout::TruncPos(s) + across, end = vzlayout::TruncPos(e) + across;
    // Corner 0 is the lower right one in both directions, so the same face table serves both. With
    // the plot at 0, 0, a vertical bar from 0 to 30 in slot 10 to 20 has corner 0 at (20, 0); a
    // depth of (4, 3) puts corner 4 at (24, 3).
    const INT32 dx = graph->opt2D.nShearDX, dy = graph->opt2D.nShearDY;
    if (vertical)
        WriteBox(box, end, low, end, high, start, high, start, low, dx, dy);
    else
        WriteBox(box, high, start, high, end, low, end, low, start, dx, dy);
    return 0;
}

// Both extents must be zero. A bar of zero value still has its slot width and is drawn, while a
// cleared box is not.
bool EmptyBox(const BoxSortRecord &r) { return r.nMinX == r.nMaxX && r.nMinY == r.nMaxY; }

// The comparators of stacked boxes: by corner 0 as named, then by the other
// coordinate ascending, then by series; records without a box last.
template <bool ByX, bool Up>
bool BoxBefore(const BoxSortRecord &a, const BoxSortRecord &b) {
    // A record never comes before itself, which std::sort requires. Indexes are unique within a
    // group, so the last comparison settles every remaining tie.
    if (a.nIndex == b.nIndex) return false;
    if (!a.pBox || !b.pBox) return a.pBox && !b.pBox;
    const INT16 a1 = ByX ? a.pBox[0].x : a.pBox[0].y, b1 = ByX ? b.pBox[0].x : b.pBox[0].y;
    if (a1 != b1) return Up ? a1 < b1 : a1 > b1;
    const INT16 a2 = ByX ? a.pBox[0].y : a.pBox[0].x, b2 = ByX ? b.pBox[0].y : b.pBox[0].x;
    if (a2 != b2) return a2 < b2;
    return a.nIndex < b.nIndex;
}

const auto CompareBar3DByXUp = BoxBefore<true, true>;
const auto CompareBar3DByXDown = BoxBefore<true, false>;
const auto CompareBar3DByYUp = BoxBefore<false, true>;
const auto CompareBar3DByYDown = BoxBefore<false, false>;

// The stacked order within a group: its comparator and whether the series
// run from the first.
struct StackOrder {
    // Strict ordering handed to std::sort for the records of one group.
    bool (*before)(const BoxSortRecord &, const BoxSortRecord &);
    bool fromFirst;
};

// Picks the order in which a stack is painted. When the boxes of a vertical stack share one x, the
// second key, y ascending, decides. With depth going up they run from the first, lowest box, so
// each box covers the top face of the one beneath; with depth going down they run from the
// highest. Horizontal stacks do the same with x and dx.
StackOrder StackedOrder(Graph *graph, INT16 dx, INT16 dy) {
    if (GetGraphOrientation(graph) == 1) {
        if (dy >= 0) return {dx < 0 ? CompareBar3DByXDown : CompareBar3DByXUp, true};
        return {dx > 0 ? CompareBar3DByXDown : CompareBar3DByXUp, false};
    }
    if (dx >= 0) return {dy > 0 ? CompareBar3DByYUp : CompareBar3DByYDown, true};
    return {dy < 0 ? CompareBar3DByYUp : CompareBar3DByYDown, false};
}

INT16 DrawBox(DrawEnvironment *env, Graph *graph, const BoxSortRecord &r, INT16 absSeries, INT16 absGroup,
              bool detect, const bool (&visible)[6]) {
    // The darkening below acts on the graph's own colour record; this object restores it when the
    // bar is done.
    FaceColour colour(GetQDRColor(graph, absSeries, absGroup));
    LineInst *border = GetQDRBorder(graph, absSeries);
    // Both percentages grow with each face drawn. The front gets 0, after which side is 25 and
    // other is 20. With depth to the right and up, the side at corner 0 gets 25 and the top 40;
    // with no sideways depth the top gets 20.
    INT16 side = 0, other = 0, status = 0;
    // The back, face 2, is left out. Faces 1 and 3 exclude each other, as do 4 and 5, so at most
    // three faces are drawn.
    for (INT16 f : {0, 1, 3, 4, 5}) {
        if (!visible[f]) continue;
        Point2D q[4];
        for (int i = 0; i < 4; ++i) q[i] = {r.pBox[kFaces[f][i]].x, r.pBox[kFaces[f][i]].y};
        const INT16 id = !detect ? kNoDetect : f == 0 ? kBarFront : f == 1 ? kBarSide : kBarFaces;
        status = Quad(env, colour.Darkened(f == 1 ? side : other), border, q, id, absSeries, absGroup);
        if (status) break;
        side = static_cast<INT16>(side + 25);
        other = static_cast<INT16>(other + 20);
    }
    return status;
}

// ---- Areas --------------------------------------------------------------

AreaInst *SeriesAreaOf(Graph *graph, INT16 absSeries) { return vztypes2d::SeriesArea(graph, absSeries); }

struct AreaRecord {
    // Null when the series is not drawn as an area; otherwise it points into the series' block and
    // is not owned.
    Point2D *polygon;
    INT16 absSeries;
};

// The squared distance of a polygon's first point from the corner of the
// virtual space the depth runs away from.
int64_t CornerDistance(const AreaRecord &r, INT32 cx, INT32 cy) {
    // Needs 64 bits: a difference can reach 49150, whose square is more than 2.4 billion and
    // beyond a signed 32-bit integer.
    const int64_t x = r.polygon[0].x - cx, y = r.polygon[0].y - cy;
    return x * x + y * y;
}

// ---- The drawers' common frame --------------------------------------------

INT16 RunDepthChart(DrawEnvironment *env, Graph *graph, DataAccess *access, const Box16 &box, INT16 orientation,
                    const RiserProcs &procs) {
    // The blocks are counted by absolute series because the lookups index them that way, so series
    // that are not shown get one too.
    const INT16 groups = AccGroupsCount(access), absSeries = AccSeriesCountAbs(access);
    // One box per group holds the 2g points of an area polygon as well.
    const INT32 blockSize = static_cast<INT32>(sizeof(Point3)) * kCorners * std::max<INT16>(groups, 1);
    const INT32 n = std::max<INT16>(absSeries, 1);
    // The table is cleared so that, if a later block can't be allocated, the release loop can tell
    // which entries were filled.
    void **blocks = static_cast<void **>(_AllocPtrClear(n * static_cast<INT32>(sizeof(void *)), kModule, __LINE__));
    INT16 status = blocks ? 0 : kOutOfMemory;
    for (INT32 s = 0; s < n && status == 0; ++s)
        if (!(blocks[s] = _AllocPtrClear(blockSize, kModule, __LINE__))) status = kOutOfMemory;
    if (status == 0) {
        // Rounds an odd group count up to the next even number: 5 becomes 6 and 4 stays 4.
        const INT16 even = static_cast<INT16>(groups + (groups & 1));
        status = vztypes2d::RunRiserChart(env, graph, access, box, orientation, procs, even, blocks);
    }
    // Reached on success and failure alike. The blocks live for this one chart only, so nothing
    // may keep a pointer into them.
    if (blocks) {
        for (INT32 s = 0; s < n; ++s)
            if (blocks[s]) _FreePtr(blocks[s], kModule, __LINE__);
        _FreePtr(blocks, kModule, __LINE__);
    }
    return status;
}

// The per-series drawing procedure does nothing; points are only collected. DrawBar3DSeries stands
// in the end slot, where the boxes of all series are available for ordering.
RiserPassProcs Bar3DPass(bool vertical) {
    return {SetupBar3DPass, nullptr, vertical ? PlaceBar3DPointVert : PlaceBar3DPointHorz,
            [](Graph *, DrawEnvironment *, RiserPoint *, DataAccess *, AxisSpace *, INT16, INT16, INT16, INT16) {
                return INT16{0};
            },
            DrawBar3DSeries};
}

// Built like the bar pass: an idle series procedure, with the real drawing in the end slot.
RiserPassProcs Area3DPass(bool vertical) {
    return {SetupArea3DPass, nullptr, vertical ? PlaceArea3DPointVert : PlaceArea3DPointHorz,
            [](Graph *, DrawEnvironment *, RiserPoint *, DataAccess *, AxisSpace *, INT16, INT16, INT16, INT16) {
                return INT16{0};
            },
            DrawArea3DSeries};
}

}  // namespace

extern "C" {

INT16 SetupBar3DPass(Graph *graph, DrawEnvironment *, RiserPoint *, AxisSpace *space, INT16, INT16, INT16 groups) {
    graph->highlightHint = 0;
    // BoxOf rejects groups at or above this count, so without it no box would be stored.
    space->nGroupCount = groups;
    return 0;
}

INT16 PlaceBar3DPointVert(Graph *graph, DrawEnvironment *, RiserPoint *point, AxisSpace *space, INT16, INT16 slot,
                          INT16 group) {
    return PlaceBox(graph, point, space, slot, group, true);
}

INT16 PlaceBar3DPointHorz(Graph *graph, DrawEnvironment *, RiserPoint *point, AxisSpace *space, INT16, INT16 slot,
                          INT16 group) {
    return PlaceBox(graph, point, space, slot, group, false);
}

// Gathers a record for each series and group, sorts stacks, then paints the boxes group by group.
// Here n is the number of series and m the number of groups; either being zero or less means there
// is nothing to draw.
INT16 DrawBar3DSeries(Graph *graph, DrawEnvironment *env, RiserPoint *, DataAccess *access, AxisSpace *space,
                      INT16 orientation, INT16 n, INT16 m, INT16) {
    if (!space || !space->pSeriesBuffers || n <= 0 || m <= 0) return 0;
    // Multiplied in 32 bits: 300 series by 200 groups is already 60000, too many for INT16.
    const INT32 total = static_cast<INT32>(n) * m;
    auto *records = static_cast<BoxSortRecord *>(
        _AllocPtrClear(total * static_cast<INT32>(sizeof(BoxSortRecord)), kModule, __LINE__));
    if (!records) return kOutOfMemory;
    const INT16 kind = BarKind(access);
    for (INT16 g = 0; g < m; ++g)
        for (INT16 s = 0; s < n; ++s) {
            // All series of a group lie next to each other, g * n + s, which lets each stack be
            // sorted as one range.
            BoxSortRecord &r = records[static_cast<INT32>(g) * n + s];
            r.nIndex = s;
            const INT16 abs = AccSeriesCon2Abs(access, s);
            // Series drawn as another riser keep the null box from the cleared allocation and are
            // skipped when drawing.
            if (KindOfAbs(access, abs) != kind) continue;
            if (!(r.pBox = BoxOf(space, abs, g))) continue;
            GetExtents(r.pBox, kCorners, &r.nMinX, &r.nMaxX, &r.nMaxY, &r.nMinY);
        }
    const INT16 dx = graph->opt2D.nShearDX, dy = graph->opt2D.nShearDY;
    // Indexed by face: depth to the right shows the side at corner 0, to the left the one at
    // corner 3, upwards the top and downwards the bottom.
    const bool visible[6] = {true, dx > 0, false, dx < 0, dy > 0, dy < 0};
    // The direction in which groups are painted. For vertical bars with groups running left to
    // right and depth to the right, going forward lets each group cover the side faces of the one
    // before.
    const bool forward = (orientation == 1 && dx > 0) || (orientation != 1 && dy < 0);
    bool seriesForward = forward;
    if (Stacked(graph)) {
        const StackOrder order = StackedOrder(graph, dx, dy);
        // Sorts within each group only; groups keep their places, so the group order chosen above
        // still holds.
        for (INT32 g = 0; g < m; ++g) std::sort(records + g * n, records + (g + 1) * n, order.before);
        seriesForward = order.fromFirst;
    }
    const bool detectAll = total <= kMostDetectedBars && !graph->bNoDataDetect;
    INT16 status = 0;
    for (INT16 gi = 0; gi < m && status == 0; ++gi) {
        const INT16 g = forward ? gi : static_cast<INT16>(m - 1 - gi);
        const INT16 absGroup = AccGroupsCon2Abs(access, g);
        // Up to the limit all bars are recorded. With 60 series by 100 groups, 6000 bars, only
        // those of group 0 are; with detection turned off none are.
        const bool detect = !graph->bNoDataDetect && (detectAll || g == 0);
        for (INT16 si = 0; si < n && status == 0; ++si) {
            const BoxSortRecord &r = records[static_cast<INT32>(g) * n + (seriesForward ? si : n - 1 - si)];
            if (!r.pBox || EmptyBox(r)) continue;
            // Sorting has moved the records, so the series comes from nIndex and not from the loop
            // counter.
            status = DrawBox(env, graph, r, AccSeriesCon2Abs(access, r.nIndex), absGroup, detect, visible);
        }
    }
    // The loops stop through status instead of returning, so this release is always reached.
    _FreePtr(records, kModule, __LINE__);
    return status;
}

// Lays out each polygon before its points are placed: 0 to g - 1 run along the high edge, g to 2g
// - 1 come back along the low edge. Category positions are final here, while the low edge starts
// on the base line and is overwritten for each point placed later.
INT16 SetArea3DPolygons(Graph *, DrawEnvironment *, RiserPoint *, AxisSpace *space, INT16 orientation, INT16,
                        INT16 groups) {
    INT16 base = 0;
    GetBaseLoc(space, &base);
    const bool vertical = orientation == 1;
    const INT16 at = Saturate16(base + (vertical ? space->yOrigin : space->xOrigin));
    const Blocks b = BlocksOf(space);
    space->nGroupCount = groups;
    // Index j and last - j belong to the same group: with 4 groups, point 1 lies opposite point 6.
    const INT32 last = 2 * groups - 1;
    for (INT16 j = 0; j < groups; ++j) {
        INT16 p = 0;
        NumWhereOrd(&space->ord, 0, j, &p);
        const INT16 c = Saturate16(p + (vertical ? space->xOrigin : space->yOrigin));
        for (INT32 s = 0; s < b.count; ++s) {
            Point2D *poly = static_cast<Point2D *>(b.blocks[s]);
            if (!poly) continue;
            (vertical ? poly[j].x : poly[j].y) = c;
            (vertical ? poly[last - j].x : poly[last - j].y) = c;
            (vertical ? poly[groups + j].y : poly[groups + j].x) = at;
        }
    }
    return 0;
}

INT16 SetupArea3DPass(Graph *graph, DrawEnvironment *env, RiserPoint *point, AxisSpace *space, INT16 orientation,
                      INT16 absSeriesCount, INT16 groups) {
    // The origins must be stored first, since SetArea3DPolygons and the placing procedures both
    // read them.
    space->xOrigin = space->plotBox.left;
    space->yOrigin = space->plotBox.bottom;
    return SetArea3DPolygons(graph, env, point, space, orientation, absSeriesCount, groups);
}

static INT16 PlaceAreaPoint(RiserPoint *point, AxisSpace *space, INT16 group, bool vertical) {
    Point2D *poly = PolygonOf(space, point->nAbsSeries);
    const INT16 g = space->nGroupCount;
    if (!poly || group < 0 || group >= g) return 0;
    const INT32 origin = vertical ? space->yOrigin : space->xOrigin;
    // The larger position goes to the outgoing half and the smaller to the returning half, so the
    // winding is the same for values below the base. The faces' visibility test depends on it.
    const INT16 high = Saturate16(std::max(point->pos[0], point->pos[1]) + origin);
    const INT16 low = Saturate16(std::min(point->pos[0], point->pos[1]) + origin);
    (vertical ? poly[group].y : poly[group].x) = high;
    (vertical ? poly[2 * g - group - 1].y : poly[2 * g - group - 1].x) = low;
    return 0;
}

INT16 PlaceArea3DPointVert(Graph *, DrawEnvironment *, RiserPoint *point, AxisSpace *space, INT16, INT16,
                           INT16 group) {
    return PlaceAreaPoint(point, space, group, true);
}

INT16 PlaceArea3DPointHorz(Graph *, DrawEnvironment *, RiserPoint *point, AxisSpace *space, INT16, INT16,
                           INT16 group) {
    return PlaceAreaPoint(point, space, group, false);
}

// Draws all area series in one go from the collected polygons: depth faces of every series first,
// then each series' closing side and front. The first error status stops both loops.
INT16 DrawArea3DSeries(Graph *graph, DrawEnvironment *env, RiserPoint *, DataAccess *access, AxisSpace *space,
                       INT16, INT16, INT16, INT16) {
    const INT16 id = graph->bNoDataDetect ? kNoDetect : kObjArea;
    if (!space || !space->pSeriesBuffers) return 0;
    const INT16 g = space->nGroupCount;
    if (g <= 0) return 0;
    std::vector<AreaRecord> records;
    const INT16 kind = AreaKind(access);
    for (INT16 s = 0, n = AccSeriesCount(access); s < n; ++s) {
        const INT16 abs = AccSeriesCon2Abs(access, s);
        // Series of another riser kind still get a record, but with a null polygon that the loops
        // skip.
        records.push_back({KindOfAbs(access, abs) == kind ? PolygonOf(space, abs) : nullptr, abs});
    }
    const INT32 dx = graph->opt2D.nShearDX, dy = graph->opt2D.nShearDY;
    if (Stacked(graph)) {
        // Depth to the right and up gives the lower left corner (-16383, -16383); each axis
        // switches side with the sign of its offset. Areas nearer that corner are drawn first.
        const INT32 cx = dx >= 0 ? -16383 : 16383, cy = dy >= 0 ? -16383 : 16383;
        std::stable_sort(records.begin(), records.end(), [&](const AreaRecord &a, const AreaRecord &b) {
            // Records without a polygon go last, which also keeps CornerDistance from reading
            // through null. Equal distances keep their series order because the sort is stable.
            if (!a.polygon || !b.polygon) return a.polygon && !b.polygon;
            return CornerDistance(a, cx, cy) < CornerDistance(b, cx, cy);
        });
    }
    INT16 status = 0;
    // The depth faces of every series first, then the fronts.
    for (const AreaRecord &r : records) {
        if (!r.polygon || status) continue;
        FaceColour colour(SeriesAreaOf(graph, r.absSeries));
        AreaInst *dark = colour.Darkened(30);
        LineInst *border = GetQDRBorder(graph, r.absSeries);
        Point2D q[4];
        // The low edge: g points, hence g - 1 faces.
        for (INT16 i = 0; i + 1 < g && status == 0; ++i) {
            EdgeFace(r.polygon[g + i], r.polygon[g + i + 1], dx, dy, q);
            if (Seen(q)) status = Quad(env, dark, border, q, id, r.absSeries, -3);
        }
        // Runs one step further than the loop above. With 4 groups it covers 0-1, 1-2 and 2-3 on
        // the high edge, then 3-4, the side that closes the area at the last group.
        for (INT16 i = 0; i < g && status == 0; ++i) {
            EdgeFace(r.polygon[i], r.polygon[i + 1], dx, dy, q);
            if (Seen(q)) status = Quad(env, dark, border, q, id, r.absSeries, -3);
        }
    }
    for (const AreaRecord &r : records) {
        if (!r.polygon || status) continue;
        AreaInst *area = SeriesAreaOf(graph, r.absSeries);
        LineInst *border = GetQDRBorder(graph, r.absSeries);
        {
            // Kept in its own scope so that the original colour, pattern included, is back before
            // the front is drawn below.
            FaceColour colour(area);
            Point2D q[4];
            // The side at the first group, from the last polygon point back to point 0; the first
            // loop leaves it out.
            EdgeFace(r.polygon[2 * g - 1], r.polygon[0], dx, dy, q);
            if (Seen(q)) status = Quad(env, colour.Darkened(30), border, q, id, r.absSeries, -3);
        }
        // The polygon is passed as plain x, y pairs, so Point2D has to stay two INT16 with nothing
        // between them.
        if (status == 0)
            status = DrawPolygon(env, area, border, nullptr, static_cast<INT16>(2 * g),
                                 reinterpret_cast<const INT16 *>(r.polygon), id, r.absSeries, -3, nullptr, 2, 100);
    }
    return status;
}

// ---- Lines ----------------------------------------------------------------

INT16 DrawLine3DSeries(Graph *graph, DrawEnvironment *env, RiserPoint *point, DataAccess *, AxisSpace *space,
                       INT16, INT16 series, INT16, INT16) {
    const INT16 absSeries = point->nAbsSeries;
    const INT16 id = graph->bNoDataDetect ? kNoDetect : point->bShadowPass ? kObjShadow : kObjDataLine;
    const INT16 style = vztypes2d::LineSeriesStyle(graph, absSeries);
    // The run is taken and reset before the early returns, so the next run starts clean even when
    // this one isn't drawn.
    const INT16 start = point->nRunStart, length = point->nRunLength;
    point->nRunLength = 0;
    point->nRunStart = 0;
    // Only styles 0 and 2 are drawn as ribbons.
    if (length < 1 || !(style == 0 || style == 2) || !space || !space->pSerQDR) return 0;
    INT32 first[2], second[2];
    const INT32 dx = graph->opt2D.nShearDX, dy = graph->opt2D.nShearDY;
    // Stacked ribbons each take the full depth. Otherwise the depth is shared out: with 3 series
    // and dx 30, series 0 reaches from 30 to 20 and series 2 from 10 to 0, so the first series
    // lies farthest back.
    if (Stacked(graph)) {
        first[0] = dx, first[1] = dy, second[0] = second[1] = 0;
    } else {
        // Keeps the divisions below from dividing by zero.
        const INT32 n = std::max<INT32>(space->nSeriesCount, 1);
        const INT32 sx = dx / n, sy = dy / n;
        first[0] = (n - series) * sx, first[1] = (n - series) * sy;
        second[0] = (n - series - 1) * sx, second[1] = (n - series - 1) * sy;
    }
    const INT16 *xy = static_cast<const INT16 *>(space->pSerQDR);
    const INT32 held = space->nGroupCount;
    FaceColour colour(SeriesAreaOf(graph, absSeries));
    LineInst *border = GetQDRBorder(graph, absSeries);
    INT16 status = 0;
    // Only the placed points of the current run: nothing before its start
    // or past its end is a point of this series.
    for (INT32 k = start; k + 1 < start + length && k + 1 < held && status == 0; ++k) {
        // A run of 4 points starting at 2 gives three ribbons, for k = 2, 3 and 4. Points lie in
        // the buffer as x, y pairs.
        const Point2D a{xy[2 * k], xy[2 * k + 1]}, b{xy[2 * k + 2], xy[2 * k + 3]};
        const Point2D q[4] = {Moved(a, first[0] - 30, first[1] - 30), Moved(b, first[0] - 30, first[1] - 30),
                              Moved(b, second[0] + 30, second[1] + 30), Moved(a, second[0] + 30, second[1] + 30)};
        // The winding tells which face of the ribbon is turned to the viewer; the other one is
        // darkened.
        status = Quad(env, Seen(q) ? colour.Plain() : colour.Darkened(30), border, q, id, absSeries, -3);
    }
    return status;
}

INT16 Bars3D(DrawEnvironment *env, Graph *graph, DataAccess *access, INT16 left, INT16 top, INT16 right, INT16 bottom,
             INT16 orientation) {
    // Changes the graph's own setting, so a negative gap stays 0 after the chart is drawn.
    if (graph->opt2D.nGap < 0) graph->opt2D.nGap = 0;
    using vztypes2d::Riser;
    const bool vertical = orientation == 1;
    RiserProcs procs =
        vztypes2d::ChartProcs(graph, orientation, {Riser::kBars, Riser::kLines, Riser::kAreas}, {2, 0, 1});
    // Passes follow the order of the riser list above, so 0 is the bars. The line and area passes
    // stay as ChartProcs supplied them.
    procs.passes[0] = Bar3DPass(vertical);
    return RunDepthChart(env, graph, access, {left, top, right, bottom}, orientation, procs);
}

INT16 Lines3D(DrawEnvironment *env, Graph *graph, DataAccess *access, INT16 left, INT16 top, INT16 right,
              INT16 bottom, INT16 orientation) {
    using vztypes2d::Riser;
    const bool vertical = orientation == 1;
    RiserProcs procs =
        vztypes2d::ChartProcs(graph, orientation, {Riser::kLines, Riser::kBars, Riser::kAreas}, {2, 1, 0});
    // Lines are drawn series by series, so their drawing procedure is in the series slot and the
    // end slot is empty, the reverse of the two passes below.
    procs.passes[0] = {SetupLinePass, nullptr, vertical ? PlaceLinePointVert : PlaceLinePointHorz, DrawLine3DSeries,
                       nullptr};
    procs.passes[1] = Bar3DPass(vertical);
    procs.passes[2] = Area3DPass(vertical);
    return RunDepthChart(env, graph, access, {left, top, right, bottom}, orientation, procs);
}

INT16 Area3D(DrawEnvironment *env, Graph *graph, DataAccess *access, INT16 left, INT16 top, INT16 right,
             INT16 bottom, INT16 orientation) {
    // One group gives a polygon without width; this is refused before any block is allocated.
    if (AccGroupsCount(access) == 1) return kTooFewPoints;
    using vztypes2d::Riser;
    const bool vertical = orientation == 1;
    RiserProcs procs =
        vztypes2d::ChartProcs(graph, orientation, {Riser::kAreas, Riser::kLines, Riser::kBars}, {0, 2, 1});
    // Areas are first and bars third in this list; the line pass at index 1 keeps what ChartProcs
    // set.
    procs.passes[0] = Area3DPass(vertical);
    procs.passes[2] = Bar3DPass(vertical);
    return RunDepthChart(env, graph, access, {left, top, right, bottom}, orientation, procs);
}

}  // extern "C"
