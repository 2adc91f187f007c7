// Gantt charts: a bar per series and group from its start to its start
// plus duration along a horizontal value axis, the groups down a mirrored
// category axis. The position and value callbacks here serve the stock
// charts too.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "drawenv.h"
#include "vz_layout.h"
#include "vz_scale.h"
#include "vz_types2d.h"
#include "vz_codes.h"

namespace {

// Bars are projected from data nodes to sheared boxes of eight corners and painted by growing
// distance from the lower left, so a later box may cover an earlier one. Gantt2D scales and draws
// both axes, fills one AxisSpace, and passes it to DoGanttBars and then to the line and label
// drawers, which call back into the callbacks here. GanttBarEnds serves both bars and labels, so a
// label box spans the same value range as its bar. Items are read from the node current in the
// DataAccess, so AccSetCurNode must run before a read.
constexpr size_t kTextBytes = 256;
using vzcodes::kObjRisers;
using vzcodes::kNoDetect;
using vzcodes::kOutOfMemory;
using vzcodes::kBadArgument;
constexpr INT16 kSideBySide = 2;
constexpr INT16 kVirtMin = -16383;
constexpr INT16 kCorners = 8;
constexpr INT16 kDarkenStep = 20;
// Item numbers inside one data node: item 0 is the start, item 1 the duration.
enum : INT16 { kStart, kDuration };

// The six faces of a bar's box by corner number, each clockwise seen from
// its outside: front, right end, back, left end, top, bottom.
constexpr INT16 kFaces[6][4] = {{3, 2, 1, 0}, {0, 1, 5, 4}, {4, 5, 6, 7}, {7, 6, 2, 3}, {2, 6, 5, 1}, {0, 4, 7, 3}};

bool ReadItem(DataAccess *access, INT16 item, REAL *value) {
    *value = 0;
    return AccQDItemAsReal(access, value, item) == 0;
}

// An axis space without value settings counts as linear.
bool IsLog(const AxisSpace *space) { return space->pValueSettings && space->pValueSettings->bLog; }
INT16 At(INT32 v) { return vzlayout::Saturate16(v); }

// The eight corners of a bar from p1 to p2 (p1 <= p2) across the slot c1
// .. c2, its back moved by the depth shear.
void FillCorners(Point3 *box, INT32 p1, INT32 p2, INT32 c1, INT32 c2, INT32 sx, INT32 sy) {
    // Corners 0 and 1 lie at the high end p2, 2 and 3 at the low end p1; corner i + 4 is corner i
    // moved by the shear. kFaces and the sort on corner 0 both rely on this numbering.
    const INT32 xy[4][2] = {{p2, c1}, {p2, c2}, {p1, c2}, {p1, c1}};
    for (int i = 0; i < 4; ++i) {
        box[i] = Point3{At(xy[i][0]), At(xy[i][1]), 0};
        box[i + 4] = Point3{At(xy[i][0] + sx), At(xy[i][1] + sy), 0};
    }
}

// The square needs 64 bits: x = 32767 gives dx = 49150, and 49150 * 49150 = 2415722500 is already
// beyond INT32. The root is not taken, since only the order of distances matters.
int64_t DistanceFromLowerLeft(const Point3 &p) {
    const int64_t dx = int64_t{p.x} - kVirtMin, dy = int64_t{p.y} - kVirtMin;
    return dx * dx + dy * dy;
}

// One bar's faces that are seen, the first in the series colour and each
// further one darker by 20 percent; the area is left as it came.
INT16 DrawGanttBox(DrawEnvironment *env, Graph *graph, AreaInst *area, LineInst *border, const Point3 *box,
                   INT16 id, INT16 absSeries, INT16 group) {
    // A bar without an area is skipped with status 0, so the rest of the chart still draws.
    if (!area) return 0;
    const ColorInst saved = area->color;
    const bool plain = graph->opt2D.bDepthLook && graph->opt2D.nDepthPercent != 0;
    INT16 status = 0, percent = 0;
    // Only faces that pass FaceVisible advance the percentage, so the visible ones are darkened by
    // 0, 20, 40 and so on, whichever of the six they are.
    for (const auto &face : kFaces) {
        if (status) break;
        INT16 points[8];
        Point2D p[4];
        for (int i = 0; i < 4; ++i) {
            p[i] = Point2D{box[face[i]].x, box[face[i]].y};
            points[2 * i] = p[i].x;
            points[2 * i + 1] = p[i].y;
        }
        if (!FaceVisible(&p[0], &p[1], &p[2])) continue;
        // Each darkening starts from the undarkened colour, because the colour is put back after
        // every darkened face; without that the steps would compound.
        const ColorInst before = area->color;
        DarkenColor(&area->color, percent);
        const INT16 pattern = area->color.nPattern, hatch = area->nHatch;
        // With the depth look on and a non-zero depth, the faces are drawn without pattern or
        // hatch. Both are restored right after the polygon; nHatch lies outside the saved
        // ColorInst, so the final colour restore would not bring it back.
        if (plain) area->color.nPattern = area->nHatch = 0;
        status = DrawPolygon(env, area, border, nullptr, 4, points, id, absSeries, group, nullptr, 2, 100);
        area->color.nPattern = pattern;
        area->nHatch = hatch;
        if (percent > 0) area->color = before;
        percent = static_cast<INT16>(percent + kDarkenStep);
    }
    // Drawing leaves the series' look as it was, its colour state too.
    area->color = saved;
    return status;
}

}  // namespace

namespace vztypes2d {

// Reads the current node and answers the bar's two ends in chart coordinates, with low <= high
// even for a negative duration. With a plot left of -1000 and placed offsets 300 and 100, low is
// -900 and high is -700. False means an item could not be read or an end could not be placed; low
// and high are then left unset.
bool GanttBarEnds(DataAccess *access, const AxisSpace *space, REAL *duration, INT32 *low, INT32 *high) {
    REAL start = 0;
    *duration = 0;
    if (!ReadItem(access, kStart, &start) || !ReadItem(access, kDuration, duration)) return false;
    // On a logarithmic axis both ends take their own logarithm: the bar
    // spans log10(start) .. log10(start + duration).
    const INT16 length = At(INT32{space->plotBox.right} - space->plotBox.left);
    INT16 p1 = 0, p2 = 0;
    if (!PlaceAxisValue(start, IsLog(space), space->pValueAxis, length, &p1) ||
        !PlaceAxisValue(start + *duration, IsLog(space), space->pValueAxis, length, &p2))
        return false;
    *low = INT32{space->plotBox.left} + std::min(p1, p2);
    *high = INT32{space->plotBox.left} + std::max(p1, p2);
    return true;
}

INT16 GanttEntry(DrawEnvironment *env, Graph *graph, DataAccess *access, const Box16 *box, INT16) {
    return Gantt2D(env, graph, access, box->left, box->top, box->right, box->bottom);
}

}  // namespace vztypes2d

extern "C" {

// Orders by corner 0, the high end at the slot's first edge. Two different bars at equal distance
// compare as 1 both ways, so the "< 0" test of the sort treats them as equivalent and the stable
// sort keeps them in series, then group order.
INT16 CompareGanttBars(const void *a, const void *b) {
    const auto *ra = static_cast<const BoxSortRecord *>(a), *rb = static_cast<const BoxSortRecord *>(b);
    if (ra->nIndex == rb->nIndex) return 0;
    return DistanceFromLowerLeft(ra->pBox[0]) < DistanceFromLowerLeft(rb->pBox[0]) ? -1 : 1;
}

INT16 DoGanttBars(DrawEnvironment *env, Graph *graph, DataAccess *access, AxisSpace *space) {
    // Runs before the shear is read, so the boxes use the shear values as this call leaves them.
    vzlayout::SetIMShear(graph, nullptr);
    const INT32 sx = graph->opt2D.nShearDX, sy = graph->opt2D.nShearDY;
    const INT16 series = AccSeriesCount(access), groups = AccGroupsCount(access);
    const INT32 n = INT32{series} * groups;
    if (n <= 0) return 0;
    // The ordering counts bars in 16 bits.
    if (n > INT16_MAX) return kBadArgument;
    // Cleared memory matters: a bar that cannot be placed keeps eight corners at zero, yet still
    // gets a record and passes through the sort and the drawing loop.
    auto *records = static_cast<BoxSortRecord *>(_AllocPtrClear(n * INT32{sizeof(BoxSortRecord)}, "c2d_gant", __LINE__));
    auto *boxes = static_cast<Point3 *>(_AllocPtrClear(n * kCorners * INT32{sizeof(Point3)}, "c2d_gant", __LINE__));
    if (!records || !boxes) {
        if (records) _FreePtr(records, "c2d_gant", __LINE__);
        if (boxes) _FreePtr(boxes, "c2d_gant", __LINE__);
        return kOutOfMemory;
    }
    const INT32 bottom = space->plotBox.bottom;
    for (INT16 s = 0; s < series; ++s) {
        for (INT16 g = 0; g < groups; ++g) {
            AccSetCurNode(access, s, g);
            REAL e1 = 0, e2 = 0, duration = 0;
            NumWhereOrdBar(&space->ord, s, g, 0, &e1, &e2);
            INT32 p1 = 0, p2 = 0;
            if (!vztypes2d::GanttBarEnds(access, space, &duration, &p1, &p2)) continue;
            FillCorners(&boxes[(INT32{s} * groups + g) * kCorners], p1, p2, bottom + vzlayout::TruncPos(e1),
                        bottom + vzlayout::TruncPos(e2), sx, sy);
        }
    }
    for (INT32 i = 0; i < n; ++i) {
        BoxSortRecord &r = records[i];
        r.pBox = &boxes[i * kCorners];
        r.nIndex = static_cast<INT16>(i);
        // The extents come back with the greatest y before the least y, unlike the x pair.
        GetExtents(r.pBox, kCorners, &r.nMinX, &r.nMaxX, &r.nMaxY, &r.nMinY);
    }
    std::stable_sort(records, records + n,
                     [](const BoxSortRecord &a, const BoxSortRecord &b) { return CompareGanttBars(&a, &b) < 0; });
    const INT16 id = graph->bNoDataDetect ? kNoDetect : kObjRisers;
    INT16 status = 0;
    for (INT16 k = 0; k < n && status == 0; ++k) {
        // The record is read only after CheckOrder has been given the array, so a change it makes
        // at position k takes effect.
        CheckOrder(graph, records, static_cast<INT16>(n), k);
        // Undoes the index s * groups + g: with 4 groups, bar 6 is series 6 / 4 = 1 and group 6 %
        // 4 = 2.
        const INT16 bar = records[k].nIndex, s = static_cast<INT16>(bar / groups), g = static_cast<INT16>(bar % groups);
        const INT16 absSeries = AccSeriesCon2Abs(access, s);
        // The colour is looked up by the converted group number, while the drawn object carries g
        // itself.
        status = DrawGanttBox(env, graph, GetQDRColor(graph, absSeries, AccGroupsCon2Abs(access, g)),
                              GetQDRBorder(graph, absSeries), records[k].pBox, id, absSeries, g);
    }
    // Reached after a failed draw too, since the loop ends on a non-zero status instead of
    // returning.
    _FreePtr(records, "c2d_gant", __LINE__);
    _FreePtr(boxes, "c2d_gant", __LINE__);
    return status;
}

INT16 Gantt2D(DrawEnvironment *env, Graph *graph, DataAccess *access, INT16 left, INT16 top, INT16 right,
              INT16 bottom) {
    GraphLook &look = graph->LObj;
    ScaleSettings &scale = graph->DLObj.scales[1];
    NumAxis &value = look.axes[kAxisY1], &cat = look.axes[kAxisCategory];
    // Set before SetOrdSpacing, which is handed the graph; the layout stays in the graph after the
    // call.
    graph->opt2D.nRiserLayout = kSideBySide;
    const INT16 series = AccSeriesCount(access), groups = AccGroupsCount(access);
    const Box16 box{left, top, right, bottom};
    AxisSpace space{};
    // The groups run from the top down.
    SetOrdSpacing(graph, &space.ord, series, groups, At(INT32{top} - bottom), 1);
    INT16 status = InitOrdAxis(&cat, space.ord.nAreaKind, groups, 1);
    if (status) return status;
    // The raw range has to be in place before InitNumAxis, and the axis initialised before
    // DoNumAxis draws it. The bars in turn need the finished axis to place their values.
    SetRawRange(&value, &scale);
    if ((status = InitNumAxis(&value, &scale, 0, 0, 0))) return status;
    if ((status = DoNumAxis(access, env, graph, &value, &scale, &box, 0, 0))) return status;
    if ((status = DoOrdAxis(env, graph, access, &cat, &box, 0, 1, 0))) return status;
    space.plotBox = box;
    space.pValueAxis = &value;
    space.pValueSettings = &scale;
    space.nValueLength = At(INT32{top} - bottom);
    space.pCatAxis = &cat;
    space.nCatLength = At(INT32{right} - left);
    space.nLabelledItem = graph->gantt.nLabelledItem;
    space.nFollowedItem = graph->gantt.nFollowedItem;
    BindDTXTPlace(&cat, &value, &space);
    // Both entries name the same space, as the chart has a single value axis.
    AxisSpace *axes[2] = {&space, &space};
    // Bars come first, so the lines and finally the labels are painted over them. A non-zero
    // status from any step ends the chart there.
    if ((status = DoGanttBars(env, graph, access, &space))) return status;
    if ((status = DoColorLegend(env, graph, access, 1))) return status;
    if ((status = DoLinRLines(graph, env, access, GANTT_GetQDRValue, axes, 1))) return status;
    return DoDataLabels(graph, env, access, GANTT_GetDTXTPos, axes, 1);
}

// Answers 1 with the label's box, or 0 for no label. It does not set the current node, so the
// caller must have selected the series and group already. A null text asks for the box alone.
INT16 GANTT_GetDTXTPos(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16, Box16 *box, char *text,
                       INT16, INT16) {
    REAL duration = 0;
    INT32 low = 0, high = 0;
    if (!vztypes2d::GanttBarEnds(access, space, &duration, &low, &high)) return 0;
    // Only the duration is labelled; another item gives no label.
    if (space->nLabelledItem != kDuration) return 0;
    if (text) {
        // The whole buffer is copied whatever the length of the number, so text must have room for
        // 256 bytes.
        char buffer[kTextBytes] = {};
        StdFormat(duration, space->pValueSettings ? space->pValueSettings->nFormat : 0, buffer);
        buffer[kTextBytes - 1] = '\0';
        std::copy(buffer, buffer + kTextBytes, text);
    }
    REAL e1 = 0, e2 = 0;
    NumWhereOrdBar(&space->ord, series, group, 0, &e1, &e2);
    const INT32 bottom = space->plotBox.bottom;
    *box = Box16{At(low), vzlayout::TruncPos(bottom + e1), At(high), vzlayout::TruncPos(bottom + e2)};
    return 1;
}

// Places the followed item with values running up y and groups along x, crosswise to the Gantt
// bars. A refused value answers 0 and leaves both coordinates at 0.
INT16 GANTT_GetQDRPos(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16 *x, INT16 *y) {
    *x = *y = 0;
    AccSetCurNode(access, series, group);
    REAL v = 0;
    if (!ReadItem(access, space->nFollowedItem, &v)) return 0;
    // A logarithmic axis places the logarithm, as the drawers do; a value
    // without one is not placed.
    if (IsLog(space)) {
        // Written as a negated test so that NaN is refused along with zero and negative values.
        if (!(v > 0)) return 0;
        v = std::log10(v);
    }
    const NumAxis *axis = space->pValueAxis;
    NumWhere(v, axis->fDrawStart, axis->fDrawEnd, INT32{space->plotBox.top} - space->plotBox.bottom, y);
    NumWhereOrd(&space->ord, series, group, x);
    *x = At(INT32{*x} + space->plotBox.left);
    *y = At(INT32{*y} + space->plotBox.bottom);
    return 1;
}

INT16 GetQDRPosStoc(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16 *x, INT16 *y) {
    return GANTT_GetQDRPos(access, space, series, group, x, y);
}

// Answers the data pair instead of a position: y is the raw value, with no logarithm taken. x
// counts groups from 1, so group 0 gives x = 1 and both ln x and 1/x are defined there.
INT16 GANTT_GetQDRValue(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, REAL *x, REAL *y) {
    *x = *y = 0;
    AccSetCurNode(access, series, group);
    const bool read = ReadItem(access, space->nFollowedItem, y);
    *x = group + 1;
    return read ? 1 : 0;
}

INT16 STOC_GetQDRValue(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, REAL *x, REAL *y) {
    return GANTT_GetQDRValue(access, space, series, group, x, y);
}

}  // extern "C"
