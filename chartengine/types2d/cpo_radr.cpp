// Radar and polar charts. Radar charts place the groups around the circle
// and the values along the radius: closed lines with markers, filled
// polygons, or bands between the stacked sums. Polar charts place each point
// by an angle (item 0) and a radius (item 1) and join a series' points.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "drawenv.h"
#include "vz_axes.h"
#include "vz_scale.h"
#include "vz_types2d.h"
#include "vz_codes.h"

namespace {

// Turns series data into points around a circle and hands them to the line, marker, polygon and
// label drawing. Radar2D and Polar2D first set up the axes, then fill two AxisSpace records, and
// pass these with position callbacks to the series, trend and label steps. The callbacks select
// the data node, scale the value to an angle and a radial position, and let PointAt convert the
// pair to x and y. A stacked radar also keeps running sums in the spaces, which placing a value
// can change, so its drawing steps must keep their order.
constexpr char kModule[] = "Cpo_radr";
using vzcodes::kOutOfMemory;
using vzcodes::kObjArea;
using vzcodes::kObjDataLine;
using vzcodes::kObjMarkers;
using vzcodes::kObjDataValues;
using vzcodes::kNoDetect;
using vzcodes::kAny;
// Radial positions run up to the largest INT16, whatever the size of the plot box; PolarRimPoint
// later scales them to the circle.
constexpr INT16 kRadialLength = 32767;
constexpr INT16 kTurn = 1024;
constexpr REAL kAngleNudge = 1e-8;
constexpr size_t kTextBytes = 256;
// This upper limit also keeps the result of SizeMarkers within INT16 before the cast.
constexpr INT16 kMostAutoMarker = 750;

INT16 Id(const Graph *graph, INT16 id) { return graph->bNoDataDetect ? kNoDetect : id; }
INT16 Clip16(INT32 v) { return vzlayout::Saturate16(v); }

// Places a value on an axis over a length through its position callback;
// the value is already on the axis's scale (logarithm taken).
bool Place(const NumAxis *axis, REAL value, INT16 length, INT16 *position) {
    *position = 0;
    // The position is already 0 here, so a caller that ignores the result, as GroupAngle does,
    // still has a defined value when the axis is missing or the value is NaN or infinite.
    if (!axis || !std::isfinite(value)) return false;
    const NumAxisPosProc pos = axis->pfnPos ? axis->pfnPos : NumAxisPosAutoAsc;
    return pos(value, axis->fDrawStart, axis->fDrawEnd, length, position) == 0;
}

// The point at an angle position (1024ths from the axis start) and a
// radial position, in the space's circle.
void PointAt(const AxisSpace *space, INT32 angle, INT32 radial, INT16 *x, INT16 *y) {
    const vzlayout::PolarFrame f = vzlayout::PolarFrameOf(space->plotBox);
    // The remainder wraps angles that pass the full turn: a start of 256 and an angle of 900 give
    // 1156, which becomes 132.
    const Point32 p = vzlayout::PolarRimPoint(f, (space->nStartAngle + angle) % kTurn, radial);
    *x = Clip16(p.x);
    *y = Clip16(p.y);
}

// The angle position of a group on the category axis.
INT16 GroupAngle(const AxisSpace *space, INT16 group) {
    INT16 a = 0;
    // Groups count from 0 but stand on the category axis from 1, so group 0 is looked up as 1.0.
    // RADAR_GetQDRValue uses the same shift, which keeps trend values and drawn points on the same
    // spokes.
    Place(space->pCatAxis, group + 1.0, kTurn, &a);
    return a;
}

// Null settings count as a linear scale.
bool IsLog(const ScaleSettings *settings) { return settings && settings->bLog; }

// Reads from the node that is current, so the caller must have called AccSetCurNode first. The
// access function answers 0 for success, which is turned into true here.
bool ReadItem(DataAccess *access, INT16 item, REAL *value) {
    *value = 0;
    return AccQDItemAsReal(access, value, item) == 0;
}

// Gives the label code a box as large as the marker, centred on the point. With a marker size of
// 300 at (1000, 2000), h is 150 and the corners are (850, 2150) and (1150, 1850): y grows upwards.
// Points near the INT16 limits are clipped instead of wrapping round.
Box16 LabelBoxAt(DataAccess *access, INT16 x, INT16 y) {
    const INT32 h = GetQDRMarkerSize(access) / 2;
    return Box16{Clip16(x - h), Clip16(y + h), Clip16(x + h), Clip16(y - h)};
}

INT16 SeriesStyle(const Graph *graph, INT16 absSeries) {
    const VarArray<INT16> &styles = graph->LObj.seriesStyles;
    // A series without an entry gets style 0, which DoPolarDataLine draws as a line with markers.
    return absSeries >= 0 && absSeries < VarCount(styles) ? styles.items[absSeries] : 0;
}

// A buffer of the engine's memory for `count` points (at least one),
// freed with the scope.
struct Points {
    INT16 *xy;
    explicit Points(INT32 count, INT32 pointBytes = 4) {
        // A count of 0 still asks for one point, so a null pointer means only that the buffer
        // could not be had or that the count reached 65536. Each user has to test xy before
        // writing. The default of 4 bytes is one x and one y.
        const INT32 n = std::max<INT32>(count, 1);
        xy = n < 65536 ? static_cast<INT16 *>(_AllocPtrClear(n * pointBytes, kModule, __LINE__)) : nullptr;
    }
    ~Points() {
        if (xy) _FreePtr(xy, kModule, __LINE__);
    }
    // The destructor frees xy, so a copy would free the same memory twice.
    Points(const Points &) = delete;
    Points &operator=(const Points &) = delete;
};

// The radar's spaces: the first value axis's, and the second's with the
// split axis (else a copy of the first that only holds the second sums).
// `decor` hands the first space on for the second when there is none.
struct RadarSpaces {
    AxisSpace space[2]{};
    // These pointers aim into the object itself. A copied RadarSpaces would still point at the
    // spaces of the original, so keep it in the scope that built it and pass it by reference.
    AxisSpace *sums[2] = {&space[0], &space[1]};
    AxisSpace *decor[2] = {&space[0], &space[0]};
};

// Sets only what radar and polar charts have in common. Sums, locators and riser settings are left
// to Radar2D, since the polar callbacks place their two items without them.
void FillSpace(AxisSpace &s, const Box16 &box, NumAxis *value, ScaleSettings *settings, NumAxis *cat,
               ScaleSettings *catSettings, AxesWhereProc where, INT16 start) {
    s.plotBox = box;
    s.pValueAxis = value;
    s.pValueSettings = settings;
    s.nValueLength = kRadialLength;
    s.pCatAxis = cat;
    s.pCatSettings = catSettings;
    s.nCatLength = kTurn;
    s.pfnAxesWhere = where;
    s.nStartAngle = start;
}

// Draws the radial axis of the first scale and, with the split axis, the second one. An error from
// the first skips the second and is returned; `parts` goes unchanged to both.
INT16 RadialAxes(DrawEnvironment *env, Graph *graph, DataAccess *access, const Box16 *box, INT16 parts) {
    GraphLook &look = graph->LObj;
    ScaleSettings *scales = graph->DLObj.scales;
    INT16 status = DoNumAxisRadial(access, env, graph, &look.axes[kAxisY1], &scales[1], box, 0,
                                   graph->polar.spokeMasks[0], 0, parts);
    if (status == 0 && look.bSplit)
        status = DoNumAxisRadial(access, env, graph, &look.axes[kAxisY2], &scales[2], box, 0,
                                 graph->polar.spokeMasks[1], 1, parts);
    return status;
}

// Prepares the value axes before anything is placed on them; the raw range must be set before
// InitNumAxis is called. Without the split axis the second axis is not touched here, which is why
// the chart functions then point both spaces at the first one.
INT16 InitValueAxes(Graph *graph) {
    GraphLook &look = graph->LObj;
    ScaleSettings *scales = graph->DLObj.scales;
    SetRawRange(&look.axes[kAxisY1], &scales[1]);
    INT16 status = InitNumAxis(&look.axes[kAxisY1], &scales[1], 0, 0, 0);
    if (status || !look.bSplit) return status;
    SetRawRange(&look.axes[kAxisY2], &scales[2]);
    return InitNumAxis(&look.axes[kAxisY2], &scales[2], 0, 0, 0);
}

// No axis of a circle sizes the automatic markers: they are sized as along
// an axis across the circle's diameter with `count` divisions.
void SizeMarkers(Graph *graph, DataAccess *access, const Box16 *box, INT32 count) {
    // A size set in the look or already held by the access wins, so the automatic size is worked
    // out only while both are 0.
    if (graph->LObj.nMarkerSize != 0 || access->markerSize != 0) return;
    // A box 10000 wide with 17 divisions gives 9000 / 18 = 500. With 9 divisions it would be 900,
    // which the limit below cuts to 750. The added 1 also prevents a division by zero.
    const REAL m = std::floor(0.9 * std::abs(box->right - box->left) / (std::max<INT32>(count, 0) + 1.0));
    access->markerSize = static_cast<INT16>(std::min<REAL>(m, kMostAutoMarker));
}

// The stacked bands need running sums; a space the data limits left none
// gets zeroed ones of its own for the drawing.
void LendSums(AxisSpace **spaces, INT16 groups, std::vector<REAL> (&own)[2][2]) {
    // The vectors belong to the caller and must outlive each use of the spaces, which keep bare
    // pointers into them. They hold at least one element, so the pointers are usable even without
    // groups.
    for (int i = 0; i < 2; ++i) {
        if (!spaces[i]->pfSums) {
            own[i][0].assign(std::max<INT16>(groups, 1), 0.0);
            spaces[i]->pfSums = own[i][0].data();
        }
        if (!spaces[i]->pfNegSums) {
            own[i][1].assign(std::max<INT16>(groups, 1), 0.0);
            spaces[i]->pfNegSums = own[i][1].data();
        }
    }
}

// The trend curves of a stacked radar, through a buffer of one position
// and one value per group held by both spaces; skipped when it cannot be had.
void StackedRadarTrendCurves(DrawEnvironment *env, Graph *graph, DataAccess *access, RadarSpaces &rs, INT16 groups) {
    // Ten bytes per group: two for the position and eight for the value. The positions come first,
    // as RADAR_GetQDRPos reads them.
    Points buffer(groups, 10);
    if (!buffer.xy) return;
    rs.space[0].pSerQDR = rs.space[1].pSerQDR = buffer.xy;
    vztypes2d::DoStackedRadarTrends(env, access, RADAR_GetQDRPos, RADAR_GetStackQDRValue, rs.decor, 1, graph);
    // The pointers must be cleared before the buffer is freed at the end of this scope.
    // RADAR_GetQDRPos takes a set pSerQDR on a stacked space as the sign to read positions from
    // it.
    rs.space[0].pSerQDR = rs.space[1].pSerQDR = nullptr;
}

}  // namespace

namespace vztypes2d {

// Chooses how values become radial positions. The stacked choice uses the two-ended locator for
// pfnLoc as well, so callers of pfnLoc must pass room for two positions even if they need one.
// RADAR_GetQDRPos also recognises a stacked space by comparing pfnLoc with GetStackBothLoc.
void SetRadarLocators(Graph *graph, AxisSpace *space) {
    const bool stacked = graph->opt2D.nRiserLayout == 1;
    space->pfnLoc = stacked ? GetStackBothLoc : GetAbsLoc;
    space->pfnBothLoc = stacked ? GetStackBothLoc : GetAbsBothLoc;
}

INT16 DoStackedRadarTrends(DrawEnvironment *env, DataAccess *access, VzPosProc position, VzValueProc value,
                           AxisSpace **pAxes, INT16 orientation, Graph *graph) {
    // The connected line needs positions: a radar's own when none is given.
    return StackedTrends(env, access, position ? position : RADAR_GetQDRPos, value, pAxes, orientation, graph, 0);
}

INT16 RadarEntry(DrawEnvironment *env, Graph *graph, DataAccess *access, const Box16 *box, INT16 filled) {
    return Radar2D(env, graph, access, box, filled);
}

INT16 PolarEntry(DrawEnvironment *env, Graph *graph, DataAccess *access, const Box16 *box, INT16) {
    return Polar2D(env, graph, access, box);
}

}  // namespace vztypes2d

extern "C" {

// Places a pair of axis values, not a data node. Both must already be on their axis's scale, since
// no logarithm is taken here. If either cannot be placed the result is 0 and the point stays at
// (0, 0).
INT16 RADAR_AxesWhere(AxisSpace *space, REAL angle, REAL radius, INT16 *x, INT16 *y) {
    *x = *y = 0;
    INT16 a = 0, r = 0;
    if (!Place(space->pCatAxis, angle, kTurn, &a) || !Place(space->pValueAxis, radius, kRadialLength, &r)) return 0;
    PointAt(space, a, r, x, y);
    return 1;
}

INT16 POLAR_AxesWhere(AxisSpace *space, REAL angle, REAL radius, INT16 *x, INT16 *y) {
    return RADAR_AxesWhere(space, angle, radius, x, y);
}

INT16 RADAR_GetQDRPos(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16 *x, INT16 *y) {
    *x = *y = 0;
    AccSetCurNode(access, series, group);
    INT16 pos[2] = {0, 0};
    REAL value = 0;
    INT16 placed = 0;
    if (space->pSerQDR && space->pfnLoc == GetStackBothLoc) {
        // The stacked trend curves: the series' ends are in the buffer
        // already; placing again would stack the series twice.
        if (group < 0 || group >= AccGroupsCount(access)) return 0;
        // The offset is in bytes, two for each group, so group 3 is read from bytes 6 and 7. The
        // range test above must come first, since the buffer covers only the groups of the access.
        std::memcpy(&pos[0], static_cast<const BYTE *>(space->pSerQDR) + 2 * group, sizeof pos[0]);
        placed = 1;
    } else {
        placed = space->pfnLoc(access, space, series, group, 0, pos, &value, 0);
    }
    // Only the first end is used, which for a stacked value is the outer one. An unplaced value
    // leaves (0, 0), so callers must check the result before using the point.
    if (placed) PointAt(space, GroupAngle(space, group), pos[0], x, y);
    return placed;
}

// Gives the outer end in x[0], y[0] and the inner end in x[1], y[1], so the caller must supply
// arrays of two. The points are set even when the result is 0, and DoRadarAreaBoth relies on this.
INT16 RADAR_GetQDRPosBoth(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16 *x, INT16 *y) {
    x[0] = x[1] = y[0] = y[1] = 0;
    AccSetCurNode(access, series, group);
    INT16 pos[2] = {0, 0};
    REAL value = 0;
    const INT16 placed = space->pfnBothLoc(access, space, series, group, 0, pos, &value, 0);
    if (!placed) {
        // An unplaced value leaves a band of no thickness at the level the
        // stack has reached (the base end when nothing stacks).
        INT16 level = pos[1];
        if (space->pfSums && group >= 0 && group < AccGroupsCount(access)) {
            REAL sum = space->pfSums[group];
            // The sums are kept as plain values, so a logarithmic axis needs the logarithm first:
            // a sum of 1000 is looked up as 3. A sum of 0 or less has no logarithm and takes the
            // start of the axis instead.
            if (IsLog(space->pValueSettings)) sum = sum > 0 ? std::log10(sum) : space->pValueAxis->fDrawStart;
            level = 0;
            if (std::isfinite(sum))
                NumWhereBounds(sum, space->pValueAxis->fDrawStart, space->pValueAxis->fDrawEnd, kRadialLength,
                               &level);
        }
        pos[0] = pos[1] = level;
    }
    const INT16 a = GroupAngle(space, group);
    PointAt(space, a, pos[0], &x[0], &y[0]);
    PointAt(space, a, pos[1], &x[1], &y[1]);
    return placed;
}

INT16 RADAR_GetQDRValue(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, REAL *x, REAL *y) {
    *x = group + 1;
    *y = 0;
    AccSetCurNode(access, series, group);
    INT16 pos[2] = {0, 0};
    return space->pfnLoc(access, space, series, group, 0, pos, y, 0);
}

// Centres the label on the value's outer end. It runs the locator again, so on a stacked radar the
// sums must stand where they did before the series was placed. A null text asks for the box alone;
// an unplaced value leaves box and text untouched.
INT16 RADAR_GetDTXTPos(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16, Box16 *box,
                       char *text, INT16, INT16) {
    AccSetCurNode(access, series, group);
    INT16 pos[2] = {0, 0};
    REAL value = 0;
    const INT16 placed = space->pfnLoc(access, space, series, group, 0, pos, &value, 0);
    if (!placed) return 0;
    INT16 x = 0, y = 0;
    PointAt(space, GroupAngle(space, group), pos[0], &x, &y);
    *box = LabelBoxAt(access, x, y);
    if (text) vztypes2d::FormatAxisValue(access, value, space->pValueSettings, text);
    return placed;
}

INT16 POLAR_GetQDRPos(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16 *x, INT16 *y) {
    *x = *y = 0;
    AccSetCurNode(access, series, group);
    REAL radius = 0, angle = 0;
    if (!ReadItem(access, 1, &radius)) return 0;
    INT16 r = 0, a = 0;
    // PlaceAxisValue gets the raw item and is told whether the scale is logarithmic, unlike Place,
    // which expects the logarithm to be taken already.
    const bool radial =
        vztypes2d::PlaceAxisValue(radius, IsLog(space->pValueSettings), space->pValueAxis, kRadialLength, &r);
    if (!ReadItem(access, 0, &angle) || !radial) return 0;
    if (!vztypes2d::PlaceAxisValue(angle, IsLog(space->pCatSettings), space->pCatAxis, kTurn, &a)) return 0;
    PointAt(space, a, r, x, y);
    return 1;
}

// Writes the label as the pair of angle and radius, for example "(90, 5)" if the numbers format
// that way. Both items must be readable, or nothing is written. Text and box are filled before the
// placing is judged, so a result of 0 does not mean that they are unchanged.
INT16 POLAR_GetDTXTPos(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16, Box16 *box,
                       char *text, INT16, INT16) {
    AccSetCurNode(access, series, group);
    REAL angle = 0, radius = 0;
    if (!ReadItem(access, 0, &angle) || !ReadItem(access, 1, &radius)) return 0;
    if (text) {
        char as[kTextBytes], rs[kTextBytes];
        vztypes2d::FormatAxisValue(access, angle, space->pCatSettings, as);
        vztypes2d::FormatAxisValue(access, radius, space->pValueSettings, rs);
        vztypes2d::JoinLabel(text, "(", as, ", ", rs, ")");
    }
    INT16 a = 0, r = 0, x = 0, y = 0;
    const bool placed =
        vztypes2d::PlaceAxisValue(angle, IsLog(space->pCatSettings), space->pCatAxis, kTurn, &a) &&
        vztypes2d::PlaceAxisValue(radius, IsLog(space->pValueSettings), space->pValueAxis, kRadialLength, &r);
    PointAt(space, a, r, &x, &y);
    *box = LabelBoxAt(access, x, y);
    return placed ? 1 : 0;
}

INT16 DoPolarDataLine(Graph *graph, DrawEnvironment *env, DataAccess *access, INT16 series, INT16 absSeries,
                      VzPosProc position, AxisSpace *space, INT16, INT16 style) {
    const INT16 groups = AccGroupsCount(access);
    // One point more than there are groups, for the repeated first point that closes the line.
    Points buffer(groups + 1);
    if (!buffer.xy) return kOutOfMemory;
    INT16 *xy = buffer.xy;
    INT16 placed = 0;
    for (INT16 g = 0; g < groups; ++g) {
        INT16 x = 0, y = 0;
        // A group that cannot be placed is left out and its neighbours are joined directly: if
        // groups 0, 1 and 3 of four are placed, the line runs 0, 1, 3, 0 and takes four points.
        if (position(access, space, series, g, &x, &y) != 1) continue;
        xy[2 * placed] = x;
        xy[2 * placed + 1] = y;
        ++placed;
    }
    // The line is closed: the first point again.
    xy[2 * placed] = xy[0];
    xy[2 * placed + 1] = xy[1];
    INT16 status = 0;
    if ((style == 0 || style == 2) && placed >= 1)
        status = DrawPolyline(env, nullptr, GetDataSerLine(graph, AccSeriesCountAbs(access), absSeries), nullptr,
                              static_cast<INT16>(placed + 1), xy, Id(graph, kObjDataLine), absSeries, kAny,
                              nullptr, 0);
    // Style 0 draws line and markers, 1 markers only, 2 the line only, and other values neither.
    // Markers come after the line so that they lie over it; an error from the line keeps the loop
    // below from starting.
    if (style != 0 && style != 1) return status;
    const Box16 tmpl = vztypes2d::SquareBox(env, GetQDRMarkerSize(access));
    const INT16 shape = GetQDRShape(graph, absSeries);
    for (INT16 j = 0; j < placed && status == 0; ++j) {
        const Box16 box = vztypes2d::MoveBox(tmpl, xy[2 * j], xy[2 * j + 1]);
        status = DrawMarker(env, graph, shape, GetQDRColor(graph, absSeries, j), GetQDRBorder(graph, absSeries), &box,
                            Id(graph, kObjMarkers), absSeries, j, nullptr, 0);
    }
    return status;
}

INT16 DoRadarArea(Graph *graph, DrawEnvironment *env, DataAccess *access, INT16 series, INT16 absSeries,
                  VzPosProc position, AxisSpace *space, INT16) {
    const INT16 groups = AccGroupsCount(access);
    Points buffer(groups);
    if (!buffer.xy) return kOutOfMemory;
    INT16 placed = 0;
    for (INT16 g = 0; g < groups; ++g) {
        INT16 x = 0, y = 0;
        if (position(access, space, series, g, &x, &y) != 1) continue;
        buffer.xy[2 * placed] = x;
        buffer.xy[2 * placed + 1] = y;
        ++placed;
    }
    // Fewer than two points make no area; that counts as success, so the other series are still
    // drawn. The polygon gets its points without repeating the first, unlike the line in
    // DoPolarDataLine.
    if (placed < 2) return 0;
    // The series' own fill, also on charts coloured by group: the area is
    // the whole series, not one of its groups.
    return DrawPolygon(env, vztypes2d::SeriesArea(graph, absSeries),
                       GetQDRBorder(graph, absSeries), nullptr, placed, buffer.xy, Id(graph, kObjArea), absSeries,
                       kAny, nullptr, 0, 100);
}

INT16 DoRadarAreaBoth(Graph *graph, DrawEnvironment *env, DataAccess *access, INT16 series, INT16 absSeries,
                      VzPosProc position, AxisSpace *space, INT16) {
    const INT16 groups = AccGroupsCount(access);
    Points buffer(2 * static_cast<INT32>(groups));
    if (!buffer.xy) return kOutOfMemory;
    // One buffer holds both rings: the outer ends fill the first half and the inner ends start
    // after two INT16 for each group.
    INT16 *outer = buffer.xy, *inner = buffer.xy + 2 * groups;
    for (INT16 g = 0; g < groups; ++g) {
        INT16 x[2] = {0, 0}, y[2] = {0, 0};
        // Every group gives both ends, whatever the callback answered.
        position(access, space, series, g, x, y);
        outer[2 * g] = x[0];
        outer[2 * g + 1] = y[0];
        inner[2 * g] = x[1];
        inner[2 * g + 1] = y[1];
    }
    // Goes along the outer ring from a to b and back along the inner ring from c to d. The inner
    // corners are therefore passed in reverse order; otherwise the sides would cross.
    auto quad = [&](INT16 a, INT16 b, INT16 c, INT16 d, INT16 group) {
        const INT16 pts[8] = {outer[2 * a], outer[2 * a + 1], outer[2 * b], outer[2 * b + 1],
                              inner[2 * c], inner[2 * c + 1], inner[2 * d], inner[2 * d + 1]};
        return DrawPolygon(env, GetQDRColor(graph, absSeries, group), GetQDRBorder(graph, absSeries), nullptr, 4, pts,
                           Id(graph, kObjArea), absSeries, group, nullptr, 0, 100);
    };
    INT16 status = 0;
    for (INT16 g = 0; g + 1 < groups && status == 0; ++g) status = quad(g, g + 1, g + 1, g, g);
    const INT16 last = static_cast<INT16>(groups - 1);
    // Closes the ring between the last group and the first. With three groups the loop draws 0 to
    // 1 and 1 to 2, and this draws the piece between 2 and 0. The test on groups keeps `last` from
    // being used as -1.
    if (status == 0 && groups > 0) status = quad(0, last, last, 0, last);
    return status;
}

INT16 Radar2D(DrawEnvironment *env, Graph *graph, DataAccess *access, const Box16 *box, INT16 filled) {
    GraphLook &look = graph->LObj;
    ScaleSettings *scales = graph->DLObj.scales;
    const INT16 seriesCount = AccSeriesCount(access), groups = AccGroupsCount(access);
    const bool stacked = graph->opt2D.nRiserLayout == 1, split = look.bSplit != 0;
    NumAxis *cat = &look.axes[kAxisCategory];
    INT16 status = InitValueAxes(graph);
    if (status == 0) status = InitOrdAxis(cat, 0, groups, 0);
    // Lines and markers go over the radial axes, so these are drawn first. Filled and stacked
    // charts would cover them, and draw them after the series instead.
    if (status == 0 && !stacked && !filled) status = RadialAxes(env, graph, access, box, 3);
    if (status == 0) status = DoOrdAxisAngular(env, graph, access, cat, &look.axes[kAxisY1], 0);
    if (status) return status;
    SizeMarkers(graph, access, box, groups);

    RadarSpaces rs;
    const INT16 start = vzlayout::PolarStartAngle(graph);
    for (int i = 0; i < 2; ++i) {
        AxisSpace &s = rs.space[i];
        // Without the split axis both spaces use the first value axis and its scale.
        const int axis = i == 1 && split ? kAxisY2 : kAxisY1;
        FillSpace(s, *box, &look.axes[axis], &scales[axis == kAxisY2 ? 2 : 1], cat, nullptr, RADAR_AxesWhere, start);
        s.nRiserBase = graph->opt2D.bRiserBase;
        s.nRiserLayout = graph->opt2D.nRiserLayout;
        vztypes2d::SetRadarLocators(graph, &s);
        BindDTXTPlace(s.pValueAxis, cat, &s);
    }
    if (split) rs.decor[1] = &rs.space[1];

    // From here to UnlockSums there must be no early return: errors travel in `status`, which
    // makes the later steps skip themselves, so that the sums are released on failure too.
    LockSums(access, rs.sums, graph->ahGroupTotals, graph->ahGroupNegTotals, graph->ahGroupSums, graph->ahGroupNegSums,
             nullptr);
    std::vector<REAL> own[2][2];
    if (stacked) {
        // Must come before InitSums and the series loop, so that both spaces have arrays for the
        // positive and the negative sums.
        LendSums(rs.sums, groups, own);
        InitSums(access, rs.sums);
    }
    for (INT16 s = 0; s < seriesCount && status == 0; ++s) {
        // The series must be current before SeriesSpace is asked for its space.
        AccSetCurSeries(access, s);
        const INT16 a = AccSeriesCon2Abs(access, s);
        AxisSpace *space = vztypes2d::SeriesSpace(access, rs.decor);
        // Filled is tested first, so a chart that is both filled and stacked gets whole polygons
        // at the stacked positions, not bands.
        if (filled)
            status = DoRadarArea(graph, env, access, s, a, RADAR_GetQDRPos, space, 1);
        else if (stacked)
            status = DoRadarAreaBoth(graph, env, access, s, a, RADAR_GetQDRPosBoth, space,
                                     1);
        else
            status = DoPolarDataLine(graph, env, access, s, a, RADAR_GetQDRPos, space, 1, SeriesStyle(graph, a));
    }
    if (status == 0) status = DoColorLegend(env, graph, access, 1);
    if (status == 0) {
        // The trend curves' own status does not end the drawing.
        if (graph->opt2D.nRiserLayout == 0)
            DoLinRLines(graph, env, access, RADAR_GetQDRValue, rs.decor, 1);
        else
            StackedRadarTrendCurves(env, graph, access, rs, groups);
    }
    if (status == 0 && (stacked || filled)) status = RadialAxes(env, graph, access, box, 3);
    // Drawing the series has moved the running sums. RADAR_GetDTXTPos sends the values through the
    // stacking locator again, so the first space's sums go back to zero before the labels.
    // LendSums has made sure that both arrays exist.
    if (stacked)
        for (INT16 g = 0; g < groups; ++g) rs.space[0].pfSums[g] = rs.space[0].pfNegSums[g] = 0;
    if (status == 0) status = DoDataLabels(graph, env, access, RADAR_GetDTXTPos, rs.decor, 1);
    UnlockSums(access, graph->ahGroupTotals, graph->ahGroupNegTotals, graph->ahGroupSums, graph->ahGroupNegSums,
               nullptr);
    return status;
}

INT16 Polar2D(DrawEnvironment *env, Graph *graph, DataAccess *access, const Box16 *box) {
    GraphLook &look = graph->LObj;
    ScaleSettings *scales = graph->DLObj.scales;
    const INT16 seriesCount = AccSeriesCount(access);
    INT16 status = InitValueAxes(graph);
    if (status) return status;
    NumAxis *angle = &look.axes[kAxisXValue];
    ScaleSettings &angles = scales[0];
    // An automatic top is lifted a hair so that the largest angle is not the
    // scale's end (which is the start again); put back on every path.
    const bool lift = angles.nScaleMode == 0 || angles.nScaleMode == 2;
    if (lift) angles.fRawMax += kAngleNudge;
    SetRawRange(angle, &angles);
    status = InitNumAxis(angle, &angles, 0, 0, 0);
    if (status == 0) SetAxisPosCBCyclic(angle, &angles);
    if (lift) angles.fRawMax -= kAngleNudge;
    if (status) return status;
    // The plain returns up to this point and on the next step are possible because a polar chart
    // locks no sums that would need releasing.
    if ((status = DoNumAxisAngular(access, env, graph, angle, &angles, 0, 0))) return status;
    if ((status = RadialAxes(env, graph, access, box, 3))) return status;
    // A polar chart has no fixed number of spokes to share the space, so the divisions of the
    // first value axis take the place of the group count used for radars.
    SizeMarkers(graph, access, box, look.axes[kAxisY1].nDivisions);

    RadarSpaces rs;
    const INT16 start = vzlayout::PolarStartAngle(graph);
    for (int i = 0; i < 2; ++i) {
        AxisSpace &s = rs.space[i];
        const int axis = i == 1 && look.bSplit ? kAxisY2 : kAxisY1;
        FillSpace(s, *box, &look.axes[axis], &scales[axis == kAxisY2 ? 2 : 1], angle, &angles, POLAR_AxesWhere, start);
        BindDTXTPlace(s.pValueAxis, angle, &s);
    }
    if (look.bSplit) rs.decor[1] = &rs.space[1];
    for (INT16 s = 0; s < seriesCount && status == 0; ++s) {
        AccSetCurSeries(access, s);
        const INT16 a = AccSeriesCon2Abs(access, s);
        status = DoDataLine(graph, env, access, s, a, POLAR_GetQDRPos, vztypes2d::SeriesSpace(access, rs.decor), 1,
                            SeriesStyle(graph, a) != 2 ? 1 : 0);
    }
    if (status == 0) status = DoColorLegend(env, graph, access, 1);
    if (status == 0) status = DoSeriesLines(graph, env, access, POLAR_GetQDRPos, rs.decor, 1);
    // Here an error from the trend curves is kept and stops the labels, whereas Radar2D ignores
    // it.
    if (status == 0) status = DoLinRLines(graph, env, access, POLAR_GetQDRValue, rs.decor, 1);
    if (status == 0) status = DoDataLabels(graph, env, access, POLAR_GetDTXTPos, rs.decor, 2);
    return status;
}

}  // extern "C"
