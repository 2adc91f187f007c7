// Area charts: each series one closed polygon between its values and a
// lower edge (the base line, or the previous series' values when stacked),
// and the area pass procedures the bar and line drawers borrow.
#include <algorithm>
#include <cstring>

#include "drawenv.h"
#include "vz_types2d.h"
#include "vz_codes.h"

namespace {

using vzcodes::kObjArea;
using vzcodes::kNoDetect;
using vzcodes::kTooFewPoints;

// The polygon of a space: 2g (x, y) pairs, the upper edge forwards, then
// the lower edge backwards (point 2g - 1 - j belongs to group j).
INT16 *Points(AxisSpace *space) { return static_cast<INT16 *>(space->pSerQDR); }
// Returns a reference so callers can assign through it. The index is not checked, so the buffer
// must hold 4g INT16 values for g groups.
INT16 &X(AxisSpace *space, INT32 index) { return Points(space)[2 * index]; }
INT16 &Y(AxisSpace *space, INT32 index) { return Points(space)[2 * index + 1]; }

// True as soon as one of the first absSeriesCount series has a non-zero riser kind. Series beyond
// the end of the look table count as kind 0, which the std::min ensures without reading past it.
bool MixedKinds(const Graph *graph, INT16 absSeriesCount) {
    const VarArray<SerDepLook> &looks = graph->DLObj.serDepLook;
    for (INT32 s = 0, n = std::min<INT32>(absSeriesCount, VarCount(looks)); s < n; ++s)
        if (looks.items[s].nRiserKind != 0) return true;
    return false;
}

INT16 SetupArea(Graph *graph, RiserPoint *point, AxisSpace *space, INT16 orientation, INT16 absSeriesCount,
                INT16 groups, bool shadow) {
    const INT16 dx = shadow ? graph->opt2D.shadowOffset[0] : 0, dy = shadow ? graph->opt2D.shadowOffset[1] : 0;
    // The origin is rebuilt from the plot box on each setup, so a shadow offset never carries over
    // into the next pass. It must be set before the base call below, which adds it to the points
    // it stores.
    space->xOrigin = static_cast<INT16>(space->plotBox.left + dx);
    space->yOrigin = static_cast<INT16>(space->plotBox.bottom + dy);
    return SetAreaPolygonBase(graph, nullptr, point, space, orientation, absSeriesCount, groups);
}

INT16 PlaceArea(RiserPoint *point, AxisSpace *space, bool vertical) {
    const INT32 at = space->nMovingEdge;
    // An index outside the 2g points writes nothing, but the edge still advances below. Each call
    // stands for one group, so a skipped call would shift the later values by one group.
    if (at >= 0 && at < 2 * space->nGroupCount) {
        if (vertical)
            Y(space, at) = static_cast<INT16>(point->pos[0] + space->yOrigin);
        else
            X(space, at) = static_cast<INT16>(point->pos[0] + space->xOrigin);
    }
    space->nMovingEdge = static_cast<INT16>(space->nMovingEdge + space->nStep);
    return 0;
}

INT16 PlaceNegArea(RiserPoint *point, AxisSpace *space, INT16 group, bool vertical) {
    // Mirrors the group onto the lower edge: with 4 groups, group 1 pairs with point 6. This path
    // takes its position from group, not nMovingEdge, so group must lie in 0 to g - 1.
    const INT32 lower = 2 * space->nGroupCount - group - 1;
    if (vertical) {
        Y(space, group) = static_cast<INT16>(point->pos[0] + space->yOrigin);
        Y(space, lower) = static_cast<INT16>(point->pos[1] + space->yOrigin);
    } else {
        X(space, group) = static_cast<INT16>(point->pos[0] + space->xOrigin);
        X(space, lower) = static_cast<INT16>(point->pos[1] + space->xOrigin);
    }
    return 0;
}

INT16 DrawArea(Graph *graph, DrawEnvironment *env, RiserPoint *point, AxisSpace *space, AreaInst *area,
               LineInst *line) {
    const INT16 id = graph->bNoDataDetect ? kNoDetect : kObjArea;
    const INT16 status = DrawPolygon(env, area, line, nullptr, static_cast<INT16>(2 * space->nGroupCount),
                                     Points(space), id, point->nAbsSeries, -3, nullptr, 2, 100);
    // Each sum minus the current value gives the value for the next series. Stacked with 4 groups,
    // start goes 0, 7, 0 and step 1, -1, 1, so a new series overwrites the older edge while the
    // previous series' values stay as the other side. Unstacked, the sums 0 and 2 keep start 0 and
    // step 1. This happens even when DrawPolygon fails.
    space->nStartIndex = static_cast<INT16>(space->nStartSum - space->nStartIndex);
    space->nMovingEdge = space->nStartIndex;
    space->nStep = static_cast<INT16>(space->nStepSum - space->nStep);
    return status;
}

}  // namespace

extern "C" {

// Fills in what is known before any value: the ordinal coordinate of both edges and the base line
// as lower edge. The upper edge's value coordinates are left for the place procedures. Needs
// xOrigin and yOrigin already set, and must run before placing or drawing, which read nGroupCount
// and the stepping fields.
INT16 SetAreaPolygonBase(Graph *graph, DrawEnvironment *, RiserPoint *, AxisSpace *space, INT16 orientation,
                         INT16 absSeriesCount, INT16 groups) {
    const bool mixed = MixedKinds(graph, absSeriesCount);
    INT16 base = 0;
    GetBaseLoc(space, &base);
    const INT32 last = 2 * groups - 1;
    for (INT16 j = 0; j < groups; ++j) {
        INT16 p = 0;
        NumWhereOrd(&space->ord, static_cast<INT16>(mixed ? -1 : 0), j, &p);
        if (orientation == 1) {
            p = static_cast<INT16>(p + space->xOrigin);
            // Both edges share the group's ordinal position: with 4 groups, group 1 sets points 1
            // and 6.
            X(space, j) = X(space, last - j) = p;
            // The base is the same for every group, so this half can be filled forwards although
            // its points run backwards.
            Y(space, groups + j) = static_cast<INT16>(base + space->yOrigin);
        } else {
            p = static_cast<INT16>(p + space->yOrigin);
            Y(space, j) = Y(space, last - j) = p;
            X(space, groups + j) = static_cast<INT16>(base + space->xOrigin);
        }
    }
    const bool stacked = graph->opt2D.nRiserLayout == 1 || graph->opt2D.nRiserLayout == 3;
    // Restarts at point 0 going forwards, whichever edge an earlier pass ended on.
    space->nStartIndex = 0;
    space->nMovingEdge = 0;
    space->nStep = 1;
    space->nGroupCount = groups;
    space->nStartSum = static_cast<INT16>(stacked ? last : 0);
    space->nStepSum = static_cast<INT16>(stacked ? 0 : 2);
    return 0;
}

INT16 SetupAreaPass(Graph *graph, DrawEnvironment *, RiserPoint *point, AxisSpace *space, INT16 orientation,
                    INT16 absSeriesCount, INT16 groups) {
    return SetupArea(graph, point, space, orientation, absSeriesCount, groups, false);
}

INT16 SetupAreaShadowPass(Graph *graph, DrawEnvironment *, RiserPoint *point, AxisSpace *space, INT16 orientation,
                          INT16 absSeriesCount, INT16 groups) {
    return SetupArea(graph, point, space, orientation, absSeriesCount, groups, true);
}

INT16 PlaceAreaPointVert(Graph *, DrawEnvironment *, RiserPoint *point, AxisSpace *space, INT16, INT16, INT16) {
    return PlaceArea(point, space, true);
}

INT16 PlaceAreaPointHorz(Graph *, DrawEnvironment *, RiserPoint *point, AxisSpace *space, INT16, INT16, INT16) {
    return PlaceArea(point, space, false);
}

INT16 PlaceNegAreaPointVert(Graph *, DrawEnvironment *, RiserPoint *point, AxisSpace *space, INT16, INT16,
                            INT16 group) {
    return PlaceNegArea(point, space, group, true);
}

INT16 PlaceNegAreaPointHorz(Graph *, DrawEnvironment *, RiserPoint *point, AxisSpace *space, INT16, INT16,
                            INT16 group) {
    return PlaceNegArea(point, space, group, false);
}

// The series' own area instance: highlights and group colours do not apply,
// so a chart coloured by group still fills each area with its series' colour.
INT16 DrawAreaSeries(Graph *graph, DrawEnvironment *env, RiserPoint *point, DataAccess *, AxisSpace *space, INT16,
                     INT16, INT16, INT16) {
    const INT16 s = point->nAbsSeries;
    return DrawArea(graph, env, point, space, vztypes2d::SeriesArea(graph, s), GetQDRBorder(graph, s));
}

// Goes through the same DrawArea as the normal pass, so stacked shadows also alternate edges. One
// shared area and line style serves every series.
INT16 DrawAreaShadowSeries(Graph *graph, DrawEnvironment *env, RiserPoint *point, DataAccess *, AxisSpace *space,
                           INT16, INT16, INT16, INT16) {
    return DrawArea(graph, env, point, space, graph->pShadowArea, graph->pShadowLine);
}

INT16 Area2D(DrawEnvironment *env, Graph *graph, DataAccess *access, INT16 left, INT16 top, INT16 right,
             INT16 bottom, INT16 orientation) {
    const INT16 groups = AccGroupsCount(access);
    // A single group would give a polygon of two points, which encloses nothing.
    if (groups == 1) return kTooFewPoints;
    if (graph->opt2D.bDepthLook)
        return Area3D(env, graph, access, left, top, right, bottom, orientation);
    using vztypes2d::Riser;
    const RiserProcs procs =
        vztypes2d::ChartProcs(graph, orientation, {Riser::kAreas, Riser::kLines, Riser::kBars}, {0, 2, 1});
    const Box16 box = {left, top, right, bottom};
    // Room for 2g points, g rounded up to even.
    const INT16 even = static_cast<INT16>(groups + (groups & 1));
    return vztypes2d::RunRiserChart(env, graph, access, box, orientation, procs, even);
}

}  // extern "C"

namespace vztypes2d {

INT16 AreaEntry(DrawEnvironment *env, Graph *graph, DataAccess *access, const Box16 *box, INT16 orientation) {
    return Area2D(env, graph, access, box->left, box->top, box->right, box->bottom, orientation);
}

// The series' own area wins, then the colour table entry with the same index; nullptr if the index
// is negative or beyond both tables.
AreaInst *SeriesArea(Graph *graph, INT16 absSeries) {
    const VarArray<HandlePtr<AreaInst>> &areas = graph->seriesAreas, &colours = graph->LObj.colors;
    if (absSeries >= 0 && absSeries < VarCount(areas)) return areas.items[absSeries];
    if (absSeries >= 0 && absSeries < VarCount(colours)) return colours.items[absSeries];
    return nullptr;
}

}  // namespace vztypes2d
