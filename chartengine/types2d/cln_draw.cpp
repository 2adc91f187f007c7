// Line charts: vertical and horizontal lines through the shared series
// driver, and the line pass procedures the bar and area drawers borrow.
// A series is a polyline through its placed points, broken at every
// missing one, with one marker per point.
#include <algorithm>
#include <cstring>

#include "drawenv.h"
#include "vz_types2d.h"
#include "vz_codes.h"

namespace {

// Draws 2D line charts, and supplies the pass tables and the buffer-owning runner through which
// line, bar and area passes reach DrawSeriesRisers. For a line chart, ChartProcs builds the table
// and RunRiserChart prepares the axis space and point buffers. Within a line pass, a setup
// procedure sets the origin and clears the run, a place procedure stores one group's point, and
// DrawLineSeries finishes the series. These steps share the run fields of RiserPoint and the point
// pairs behind pSerQDR, so they work only in that order, with groups placed upwards from 0.
constexpr char kModule[] = "Cln_draw";
using vzcodes::kObjDataLine;
using vzcodes::kObjMarkers;
using vzcodes::kObjShadow;
using vzcodes::kNoDetect;
using vzcodes::kOutOfMemory;
constexpr INT16 kNoPosition = 0x7fff;  // a coordinate of a point the line skips
// Clamped coordinates stay within this bound on both sides, well short of kNoPosition at 32767, so
// a clamped point can't be mistaken for a skipped one.
constexpr INT32 kVirtLimit = 16383;

// The line points of a space: one (x, y) pair per group.
INT16 *Points(AxisSpace *space) { return static_cast<INT16 *>(space->pSerQDR); }
// The pairs are interleaved: group 3 has its x at index 6 and its y at index 7. That makes
// &X(space, n) the start of a polyline array beginning with point n.
INT16 &X(AxisSpace *space, INT16 group) { return Points(space)[2 * group]; }
INT16 &Y(AxisSpace *space, INT16 group) { return Points(space)[2 * group + 1]; }

// The limit is applied in 32 bits before narrowing, so 40000 becomes 16383 instead of wrapping.
INT16 Clamp(INT32 v) { return static_cast<INT16>(std::clamp<INT32>(v, -kVirtLimit, kVirtLimit)); }

INT16 ObjectId(const Graph *graph, INT16 id) { return graph->bNoDataDetect ? kNoDetect : id; }

// 0 line and markers, 1 markers only, 2 line only; anything else neither.
INT16 SeriesStyle(const Graph *graph, INT16 absSeries) {
    const VarArray<INT16> &styles = graph->LObj.seriesStyles;
    // A series without a style entry counts as style 0 and gets both line and markers.
    return absSeries >= 0 && absSeries < VarCount(styles) ? styles.items[absSeries] : 0;
}

bool DrawsLine(INT16 style) { return style == 0 || style == 2; }
bool DrawsMarkers(INT16 style) { return style == 0 || style == 1; }

INT16 Middle(const AxisSpace *space, INT16 group) {
    INT16 m = 0;
    NumWhereOrd(&space->ord, -1, group, &m);
    return m;
}

// The shadow offset goes into the origin, so the place procedures shift a shadow's points without
// knowing about it. With a plot box left of -8000 and an offset of 100, xOrigin becomes -7900. The
// run is cleared here because PlaceLine and EndRun just continue from what they find.
void SetOrigin(Graph *graph, RiserPoint *point, AxisSpace *space, INT16 absSeriesCount, bool shadow) {
    const INT16 dx = shadow ? graph->opt2D.shadowOffset[0] : 0, dy = shadow ? graph->opt2D.shadowOffset[1] : 0;
    space->xOrigin = static_cast<INT16>(space->plotBox.left + dx);
    space->yOrigin = static_cast<INT16>(space->plotBox.bottom + dy);
    point->nRunLength = 0;
    point->nRunStart = 0;
    point->nAbsSeriesCount = absSeriesCount;
    point->bShadowPass = shadow ? 1 : 0;
}

// Fills the category coordinate of all the groups in advance, so that PlaceLine has to write only
// the value coordinate. SetOrigin must come first because the stored positions include the origin.
INT16 LineSetup(Graph *graph, RiserPoint *point, AxisSpace *space, INT16 orientation, INT16 absSeriesCount,
                INT16 groups, bool shadow) {
    SetOrigin(graph, point, space, absSeriesCount, shadow);
    for (INT16 i = 0; i < groups; ++i) {
        if (orientation == 1)
            X(space, i) = static_cast<INT16>(Middle(space, i) + space->xOrigin);
        else
            Y(space, i) = static_cast<INT16>(Middle(space, i) + space->yOrigin);
    }
    if (!shadow) graph->highlightHint = 0;
    return 0;
}

// The run up to a missing point is drawn, and the point marked missing.
INT16 EndRun(Graph *graph, DrawEnvironment *env, RiserPoint *point, AxisSpace *space, INT16 orientation,
             INT16 group) {
    const INT16 absSeries = point->nAbsSeries;
    LineInst *line = point->bShadowPass ? graph->pShadowLine
                                        : GetDataSerLine(graph, point->nAbsSeriesCount, absSeries);
    const INT16 id = ObjectId(graph, point->bShadowPass ? kObjShadow : kObjDataLine);
    INT16 status = 0;
    // A missing point at the start of a series, or right after another one, finds an empty run and
    // draws nothing.
    if (point->nRunLength >= 1 && DrawsLine(SeriesStyle(graph, absSeries)))
        status = DrawPolyline(env, nullptr, line, nullptr, point->nRunLength, &X(space, point->nRunStart), id,
                              absSeries, -3, nullptr, 0);
    // The next run starts behind the missing point. With start 0 and length 3, group 3 is the gap:
    // points 0 to 2 are drawn and the start becomes 4. Another gap at group 4 moves it to 5. The
    // sum is right only while groups arrive in ascending order with none left out.
    point->nRunStart = static_cast<INT16>(point->nRunStart + point->nRunLength + 1);
    // Marking the value coordinate is enough, because DrawLineSeries skips a point when either
    // coordinate equals kNoPosition. The category coordinate from LineSetup stays usable for the
    // next series.
    point->nRunLength = 0;
    (orientation == 1 ? Y(space, group) : X(space, group)) = kNoPosition;
    return status;
}

// Turns pos[0] into a chart coordinate and extends the current run, or hands a missing point to
// EndRun. Orientation 1 puts the value on y, any other on x. With bar set, the category coordinate
// is written too, since the bar chart setups don't fill it in.
INT16 PlaceLine(Graph *graph, DrawEnvironment *env, RiserPoint *point, AxisSpace *space, INT16 orientation,
                INT16 group, bool bar, bool clampX) {
    if (!point->bPlaced) return EndRun(graph, env, point, space, orientation, group);
    const INT32 value = point->pos[0];
    if (orientation == 1) {
        if (bar) X(space, group) = static_cast<INT16>(Middle(space, group) + space->xOrigin);
        Y(space, group) = Clamp(value + space->yOrigin);
    } else {
        if (bar) Y(space, group) = static_cast<INT16>(Middle(space, group) + space->yOrigin);
        X(space, group) = clampX ? Clamp(value + space->xOrigin) : static_cast<INT16>(value + space->xOrigin);
    }
    // The point is only counted here; EndRun or DrawLineSeries draws the run later.
    ++point->nRunLength;
    return 0;
}

}  // namespace

extern "C" {

INT16 SetupLinePass(Graph *graph, DrawEnvironment *, RiserPoint *point, AxisSpace *space, INT16 orientation,
                    INT16 absSeriesCount, INT16 groups) {
    return LineSetup(graph, point, space, orientation, absSeriesCount, groups, false);
}

INT16 SetupLineShadowPass(Graph *graph, DrawEnvironment *, RiserPoint *point, AxisSpace *space, INT16 orientation,
                          INT16 absSeriesCount, INT16 groups) {
    return LineSetup(graph, point, space, orientation, absSeriesCount, groups, true);
}

// Leaves the category coordinates untouched, so it has to be paired with the PlaceBarLinePoint
// procedures, which write both coordinates.
INT16 SetupBarLinePass(Graph *graph, DrawEnvironment *, RiserPoint *point, AxisSpace *space, INT16,
                       INT16 absSeriesCount, INT16) {
    SetOrigin(graph, point, space, absSeriesCount, false);
    return 0;
}

INT16 SetupBarLineShadowPass(Graph *graph, DrawEnvironment *, RiserPoint *point, AxisSpace *space, INT16,
                             INT16 absSeriesCount, INT16) {
    SetOrigin(graph, point, space, absSeriesCount, true);
    return 0;
}

INT16 PlaceLinePointVert(Graph *graph, DrawEnvironment *env, RiserPoint *point, AxisSpace *space, INT16,
                         INT16, INT16 group) {
    return PlaceLine(graph, env, point, space, 1, group, false, true);
}

INT16 PlaceLinePointHorz(Graph *graph, DrawEnvironment *env, RiserPoint *point, AxisSpace *space, INT16,
                         INT16, INT16 group) {
    return PlaceLine(graph, env, point, space, 0, group, false, true);
}

INT16 PlaceBarLinePointVert(Graph *graph, DrawEnvironment *env, RiserPoint *point, AxisSpace *space, INT16,
                            INT16, INT16 group) {
    return PlaceLine(graph, env, point, space, 1, group, true, true);
}

// Horizontal bar charts leave the value coordinate unclamped.
INT16 PlaceBarLinePointHorz(Graph *graph, DrawEnvironment *env, RiserPoint *point, AxisSpace *space, INT16,
                            INT16, INT16 group) {
    return PlaceLine(graph, env, point, space, 0, group, true, false);
}

// Completes a series once its points are placed: it draws the run still open after the last group,
// then sets the markers on top of the line. Runs that ended at a gap were already drawn by EndRun
// during placement.
INT16 DrawLineSeries(Graph *graph, DrawEnvironment *env, RiserPoint *point, DataAccess *access, AxisSpace *space,
                     INT16, INT16, INT16 groups, INT16) {
    const INT16 absSeries = point->nAbsSeries;
    const INT16 style = SeriesStyle(graph, absSeries);
    const bool shadow = point->bShadowPass != 0;
    LineInst *line = shadow ? graph->pShadowLine : GetDataSerLine(graph, point->nAbsSeriesCount, absSeries);
    LineInst *border = shadow ? graph->pShadowLine : GetQDRBorder(graph, absSeries);
    const INT16 lineId = ObjectId(graph, shadow ? kObjShadow : kObjDataLine);
    const INT16 markerId = ObjectId(graph, kObjMarkers);
    INT16 status = 0;
    if (point->nRunLength > 0 && DrawsLine(style))
        status = DrawPolyline(env, nullptr, line, nullptr, point->nRunLength, &X(space, point->nRunStart), lineId,
                              absSeries, -3, nullptr, 2);
    // The next series counts from group 0 again; a start left over from this one would make its
    // polylines begin at the wrong point.
    point->nRunLength = 0;
    point->nRunStart = 0;
    if (!DrawsMarkers(style)) return status;
    const INT16 h = GetQDRMarkerSize(access);
    Box16 offsets = {static_cast<INT16>(-h), h, h, static_cast<INT16>(-h)};
    const REAL aspect = GetDeviceAspect(env);
    const BoxInsets none{};
    // A device aspect of 0 would divide by zero, so the marker box then keeps its equal sides.
    if (aspect != 0) ConstrainBoxAspect(&offsets, &none, 1 / aspect);
    const INT16 shape = GetQDRShape(graph, absSeries);
    for (INT16 g = 0; g < groups && status == 0; ++g) {
        const INT16 x = X(space, g), y = Y(space, g);
        if (x == kNoPosition || y == kNoPosition) continue;
        // The point buffer is indexed by g, but the colour and the marker call need the absolute
        // group.
        const INT16 absGroup = AccGroupsCon2Abs(access, g);
        AreaInst *colour = shadow ? graph->pShadowArea : GetQDRColor(graph, absSeries, absGroup);
        const Box16 box = {static_cast<INT16>(x + offsets.left), static_cast<INT16>(y + offsets.top),
                           static_cast<INT16>(x + offsets.right), static_cast<INT16>(y + offsets.bottom)};
        status = DrawMarker(env, graph, shape, colour, border, &box, markerId, absSeries, absGroup, nullptr, 2);
    }
    return status;
}

INT16 Lines2D(DrawEnvironment *env, Graph *graph, DataAccess *access, INT16 left, INT16 top, INT16 right,
              INT16 bottom, INT16 orientation) {
    if (graph->opt2D.bDepthLook)
        return Lines3D(env, graph, access, left, top, right, bottom, orientation);
    using vztypes2d::Riser;
    // The first record is the chart's own kind. With lines first, ChartProcs picks the procedures
    // that rely on category coordinates filled in by the setup.
    const RiserProcs procs =
        vztypes2d::ChartProcs(graph, orientation, {Riser::kLines, Riser::kBars, Riser::kAreas}, {2, 1, 0});
    const Box16 box = {left, top, right, bottom};
    return vztypes2d::RunRiserChart(env, graph, access, box, orientation, procs, AccGroupsCount(access));
}

}  // extern "C"

namespace vztypes2d {

namespace {

// Setup and place procedures are chosen by the same barChart flag because they divide the work of
// filling in the category coordinate between them.
RiserPassProcs LinePass(bool barChart, bool vertical, bool shadow) {
    RiserPointProc place = barChart ? (vertical ? PlaceBarLinePointVert : PlaceBarLinePointHorz)
                                    : (vertical ? PlaceLinePointVert : PlaceLinePointHorz);
    RiserSetupProc setup = barChart ? (shadow ? SetupBarLineShadowPass : SetupBarLinePass)
                                    : (shadow ? SetupLineShadowPass : SetupLinePass);
    return {setup, nullptr, place, DrawLineSeries, nullptr};
}

// One setup serves both passes. The shadow test comes first, so a chart with nPicturePile set
// still gets its shadow from DrawBarShadowSeries.
RiserPassProcs BarPass(Graph *graph, bool vertical, bool shadow) {
    const bool neg = IsNegStacked(graph) != 0;
    const RiserPointProc place = vertical ? (neg ? PlaceNegBarPointVert : PlaceBarPointVert)
                                          : (neg ? PlaceNegBarPointHorz : PlaceBarPointHorz);
    const RiserSeriesProc series = shadow                        ? DrawBarShadowSeries
                                   : graph->opt2D.nPicturePile ? DrawPictureBarSeries
                                                                 : DrawBarSeries;
    return {SetupBarPass, nullptr, place, series, nullptr};
}

RiserPassProcs AreaPass(Graph *graph, bool vertical, bool shadow) {
    const bool neg = IsNegStacked(graph) != 0;
    const RiserPointProc place = vertical ? (neg ? PlaceNegAreaPointVert : PlaceAreaPointVert)
                                          : (neg ? PlaceNegAreaPointHorz : PlaceAreaPointHorz);
    return {shadow ? SetupAreaShadowPass : SetupAreaPass, nullptr, place,
            shadow ? DrawAreaShadowSeries : DrawAreaSeries, nullptr};
}

}  // namespace

RiserProcs ChartProcs(Graph *graph, INT16 orientation, const Riser (&records)[3], const INT16 (&order)[3]) {
    const bool vertical = orientation == 1, barChart = records[0] == Riser::kBars;
    RiserProcs procs;
    std::memset(&procs, 0, sizeof procs);
    for (int i = 0; i < 3; ++i)
        for (int shadow = 0; shadow < 2; ++shadow) {
            // Main passes take places 0 to 2 and their shadows lie three higher, so record 1 fills
            // passes 1 and 4.
            RiserPassProcs &p = procs.passes[i + 3 * shadow];
            switch (records[i]) {
                case Riser::kBars: p = BarPass(graph, vertical, shadow); break;
                case Riser::kLines: p = LinePass(barChart, vertical, shadow); break;
                case Riser::kAreas: p = AreaPass(graph, vertical, shadow); break;
            }
        }
    for (int i = 0; i < 3; ++i) procs.passKinds[i] = order[i];
    procs.pfnDataLabel = vertical ? GetDTXTPosVert : GetDTXTPosHorz;
    return procs;
}

INT16 RunRiserChart(DrawEnvironment *env, Graph *graph, DataAccess *access, const Box16 &box, INT16 orientation,
                    const RiserProcs &procs, INT16 bufferGroups, void **seriesBuffers) {
    AxisSpace tmpl;
    std::memset(&tmpl, 0, sizeof tmpl);
    tmpl.nRiserBase = graph->opt2D.bRiserBase;
    tmpl.nRiserLayout = graph->opt2D.nRiserLayout;
    tmpl.plotBox = box;
    tmpl.pValueAxis = &graph->LObj.axes[kAxisY1];
    tmpl.pValueSettings = &graph->DLObj.scales[1];
    tmpl.pCatAxis = &graph->LObj.axes[kAxisCategory];
    if (seriesBuffers) {
        tmpl.pSeriesBuffers = seriesBuffers;
        tmpl.nSeriesCount = AccSeriesCount(access);
        tmpl.nGroupCount = AccGroupsCount(access);
        tmpl.nBarSubSlot = 0;
    }
    INT16 spaces = 0;
    AccSummaryItemAsInt(access, &spaces, 9);
    // Both handles are cleared first, so that the release loop finds null in a slot that was not
    // allocated, for example when the first allocation fails.
    graph->ahSerQDR[0] = graph->ahSerQDR[1] = nullptr;
    INT16 status = 0;
    for (INT16 i = 0; i <= (spaces ? 1 : 0) && status == 0; ++i) {
        // Ten bytes per group, with a second buffer when summary item 9 isn't 0. For 12 groups
        // that is 120 bytes, of which the line passes use 48, two INT16 coordinates per group.
        graph->ahSerQDR[i] = _AllocHandleClear(static_cast<INT32>(bufferGroups) * 10, kModule, __LINE__);
        if (!graph->ahSerQDR[i]) status = kOutOfMemory;
    }
    if (status == 0) status = DrawSeriesRisers(env, graph, &tmpl, access, &procs, orientation);
    for (MEMHDL &h : graph->ahSerQDR) FreeHandleField(h);
    return status;
}

INT16 LinesEntry(DrawEnvironment *env, Graph *graph, DataAccess *access, const Box16 *box, INT16 orientation) {
    return Lines2D(env, graph, access, box->left, box->top, box->right, box->bottom, orientation);
}

INT16 LineSeriesStyle(const Graph *graph, INT16 absSeries) { return SeriesStyle(graph, absSeries); }

}  // namespace vztypes2d
