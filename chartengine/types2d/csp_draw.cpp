// Special maps: a colour-band grid with one cell per (series, group) value,
// series as rows from the top and groups as columns from the left, each cell
// in the colour of the band its value falls into, and a key strip in the
// legend rectangle that shows the bands against the value scale. Hosts call
// it; the pipeline's chart-type dispatch does not.
#include <algorithm>
#include <cmath>

#include "vz_scale.h"
#include "vz_types2d.h"
#include "vz_codes.h"

namespace {

constexpr INT16 kCellObject = vzcodes::kObjMarkers;
using vzcodes::kObjLegend;
constexpr INT16 kKeyBandObject = 351;
using vzcodes::kNoDetect;
using vzcodes::kAny;
using vzcodes::kNothingToDraw;

using vzlayout::Saturate16;

// Coordinates from cell sizes a host may hand in any size, held within
// what a 32-bit integer takes.
INT32 Held(REAL v) { return std::isfinite(v) ? static_cast<INT32>(std::clamp(v, -2.0e9, 2.0e9)) : 0; }
INT32 Nearest(REAL v) { return Held(std::round(v)); }
INT32 Truncated(REAL v) { return Held(std::trunc(v)); }

// A band's instruments; bands the look holds no entry for draw hollow
// (a null instrument) in the plain rectangle.
struct Band {
    INT16 shape;
    AreaInst *area;
    LineInst *border;
};

Band BandOf(Graph *graph, INT16 b) {
    const GraphLook &look = graph->LObj;
    const INT32 colours = VarCount(look.colors), shapes = VarCount(look.riserShapes);
    return {b >= 0 && b < shapes ? look.riserShapes.items[b] : INT16{1},
            b >= 0 && b < colours ? look.colors.items[b].p : nullptr, GetQDRBorder(graph, b)};
}

INT16 DrawBand(DrawEnvironment *env, Graph *graph, INT16 b, const Box16 &box, INT16 id, INT16 series, INT16 group) {
    const Band band = BandOf(graph, b);
    return DrawMarker(env, graph, band.shape, band.area, band.border, &box, id, series, group, nullptr, 0);
}

// The band of a cell's value, or -1 for a cell left empty: missing, not a
// number, not placeable on a logarithmic axis, or outside the bands.
INT16 CellBand(DataAccess *access, bool log, REAL low, REAL high, INT16 bands) {
    REAL v = 0;
    if (AccQDItemAsReal(access, &v, 0) != 0) return -1;
    if (log) v = v > 0 ? std::log10(v) : NAN;
    if (!std::isfinite(v)) return -1;
    INT16 band = 0;
    return AssignToGroup(v, low, high, bands, &band) == 0 ? band : INT16{-1};
}

INT16 DrawCells(DrawEnvironment *env, Graph *graph, DataAccess *access, const Box16 &frame, INT16 series,
                INT16 groups, INT16 bands) {
    const NumAxis &axis = graph->LObj.axes[kAxisY1];
    const bool log = graph->DLObj.scales[1].bLog != 0;
    // The upper bound is widened so that the largest value, which the scale
    // may end on, falls into the last band; by a share of the range, so that
    // a scale ending at or below zero is widened too.
    const REAL low = axis.fDrawStart, high = axis.fDrawEnd + (axis.fDrawEnd - axis.fDrawStart) * 0.001;
    const REAL cw = (static_cast<REAL>(frame.right) - frame.left) / groups;
    const REAL ch = (static_cast<REAL>(frame.top) - frame.bottom) / series;
    const INT16 cellId = graph->bNoDataDetect ? kNoDetect : kCellObject;
    INT16 status = 0;
    for (INT16 s = 0; s < series && status == 0; ++s) {
        AccSetCurSeries(access, s);
        const INT32 y1 = frame.top - Nearest(s * ch), y2 = frame.top - Nearest((s + 1) * ch);
        for (INT16 g = 0; g < groups && status == 0; ++g) {
            AccSetCurGroups(access, g);
            const INT16 b = CellBand(access, log, low, high, bands);
            if (b < 0) continue;
            const INT32 x1 = frame.left + Nearest(g * cw), x2 = frame.left + Nearest((g + 1) * cw);
            const Box16 cell = {Saturate16(x1), Saturate16(y1), Saturate16(x2), Saturate16(y2)};
            const INT16 at = static_cast<INT16>(std::min<INT32>(INT32{s} * 256 + g, 32767));
            status = DrawBand(env, graph, b, cell, g == 0 ? kNoDetect : cellId, b, at);
        }
    }
    return status;
}

// An ordinal axis drawn without its major ticks and grid lines.
INT16 DrawBareOrdAxis(DrawEnvironment *env, Graph *graph, DataAccess *access, NumAxis *axis, const Box16 &box,
                      INT16 orientation, INT16 kind) {
    const INT16 present = axis->majorTick.bPresent;
    axis->majorTick.bPresent = 0;
    const INT16 status = DoOrdAxis(env, graph, access, axis, &box, 0, orientation, kind);
    axis->majorTick.bPresent = present;
    return status;
}

// The key: the legend rectangle, one band after another along a strip
// inside it (band 0 at the top or the left), and the value scale across
// the strip with grid lines.
INT16 DrawKey(DrawEnvironment *env, Graph *graph, DataAccess *access, INT16 bands) {
    const Box16 legend = graph->attr.legend.box;
    INT16 status = DrawRect(env, graph->objAreas[kObjLegend], graph->objLines[kObjLegend], legend.left,
                            legend.top, legend.right, legend.bottom, kObjLegend, kAny, kAny, nullptr, 0);
    if (status) return status;
    const INT32 width = INT32{legend.right} - legend.left, height = INT32{legend.top} - legend.bottom;
    const bool vertical = height > width;
    const INT32 dx = Truncated(width * (vertical ? 0.4 : 0.1)), dy = Truncated(height * (vertical ? 0.1 : 0.4));
    const Box16 strip = {Saturate16(legend.left + dx), Saturate16(legend.top - dy), Saturate16(legend.right - dx),
                         Saturate16(legend.bottom + dy)};
    const REAL step = (vertical ? static_cast<REAL>(strip.top) - strip.bottom
                                : static_cast<REAL>(strip.right) - strip.left) /
                      bands;
    for (INT16 i = 0; i < bands && status == 0; ++i) {
        const INT32 from = Truncated(i * step), to = Truncated((i + 1) * step);
        const Box16 box = vertical ? Box16{strip.left, Saturate16(strip.top - from), strip.right,
                                           Saturate16(strip.top - to)}
                                   : Box16{Saturate16(strip.left + from), strip.top, Saturate16(strip.left + to),
                                           strip.bottom};
        status = DrawBand(env, graph, i, box, kKeyBandObject, i, static_cast<INT16>(-4 - i));
    }
    if (status) return status;
    NumAxis *axis = &graph->LObj.axes[kAxisY1];
    ScaleSettings *settings = &graph->DLObj.scales[1];
    const AxisTick major = axis->majorTick;
    axis->majorTick.bPresent = 1;
    axis->majorTick.nKind = 1;
    if (vertical) {
        // Band 0 is at the top, so the scale runs downwards.
        axis->bDescending = static_cast<INT16>(!axis->bDescending);
        status = InitNumAxis(axis, settings, 0, 0, 0);
        if (status == 0)
            status = DoNumAxis(access, env, graph, axis, settings, &strip, Saturate16(dx - 40), 1);
        axis->bDescending = static_cast<INT16>(!axis->bDescending);
    } else {
        status = DoNumAxis(access, env, graph, axis, settings, &strip, Saturate16(dy - 40), 0);
    }
    axis->majorTick.bPresent = major.bPresent;
    axis->majorTick.nKind = major.nKind;
    return status;
}

}  // namespace

extern "C" {

INT16 SpecMap2D(DrawEnvironment *env, Graph *graph, DataAccess *access, INT16 left, INT16 top, INT16 right,
                INT16 bottom) {
    const INT16 series = AccSeriesCount(access), groups = AccGroupsCount(access);
    if (series < 1 || groups < 1) return kNothingToDraw;
    GraphLook &look = graph->LObj;
    NumAxis *valueAxis = &look.axes[kAxisY1];
    ScaleSettings *settings = &graph->DLObj.scales[1];
    SetRawRange(valueAxis, settings);
    INT16 status = InitNumAxis(valueAxis, settings, 0, 0, 0);
    // A negative band count, as a chart file may hold, counts as none.
    const INT16 bands = std::max<INT16>(look.nColorCount, 0);
    if (status == 0) status = BindColors(graph, bands);
    if (status == 0) status = BindBorders(graph, bands);
    if (status == 0) status = BindShapes(graph, bands);
    const Box16 frame = {left, top, right, bottom};
    if (status == 0) status = DrawCells(env, graph, access, frame, series, groups, bands);
    // Rows name the series, columns the groups.
    NumAxis *rows = &look.axes[kAxisSpare1], *columns = &look.axes[kAxisCategory];
    if (status == 0) status = DrawBareOrdAxis(env, graph, access, rows, frame, 1, 1);
    if (status == 0) status = DrawBareOrdAxis(env, graph, access, columns, frame, 0, 0);
    if (status) return status;
    AxisSpace space{};
    space.plotBox = frame;
    space.pValueAxis = valueAxis;
    space.pValueSettings = settings;
    space.fCellWidth = (static_cast<REAL>(right) - left) / groups;
    space.fCellHeight = (static_cast<REAL>(top) - bottom) / series;
    BindDTXTPlace(rows, columns, &space);
    AxisSpace *spaces[2] = {&space, &space};
    status = DoDataLabels(graph, env, access, GetDTXTPosSpec, spaces, 1);
    if (status || bands == 0 || !(graph->attr.legend.flags & 1)) return status;
    return DrawKey(env, graph, access, bands);
}

INT16 GetDTXTPosSpec(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16, Box16 *box, char *text,
                     INT16, INT16) {
    const Box16 &plot = space->plotBox;
    const REAL cw = space->fCellWidth, ch = space->fCellHeight;
    // The cell's upper edge is the box's top, as every box here has it.
    *box = {Saturate16(plot.left + Truncated(group * cw)), Saturate16(plot.top - Truncated(series * ch)),
            Saturate16(plot.left + Truncated((group + 1) * cw)), Saturate16(plot.top - Truncated((series + 1) * ch))};
    REAL v = 0;
    if (AccQDItemAsReal(access, &v, 0) != 0) return 0;
    if (text) vztypes2d::FormatAxisValue(access, v, space->pValueSettings, text);
    return 1;
}

}  // extern "C"
