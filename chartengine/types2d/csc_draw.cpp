// Scatter charts: one marker per point at (X, Y) on two numeric axes, the
// series joined by a line when its style asks, then the legend, series
// lines, trend curves, data labels and user lines. The position callbacks
// here serve the bubble and polar drawers and the shared decorations too.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "drawenv.h"
#include "vz_scale.h"
#include "vz_types2d.h"
#include "vz_codes.h"

namespace {

using vzcodes::kObjMarkers;
using vzcodes::kObjShadow;
using vzcodes::kObjDataValues;
using vzcodes::kNoDetect;
// Size shared by the label buffers here. FormatAxisValue copies this many bytes whatever the text
// length, so an output buffer of char passed to it must be at least this large.
constexpr size_t kTextBytes = 256;
constexpr INT32 kMaxBubbleRadius = 16383;   // the widest box a 16-bit box holds

// With data detection switched off in the graph, the object id is replaced by kNoDetect before it
// reaches the drawing calls.
INT16 Id(const Graph *graph, INT16 id) { return graph->bNoDataDetect ? kNoDetect : id; }

// The value is zeroed before the read, and true means the access layer returned 0. The items used
// here are 0 for X, 1 for Y, 2 for bubble size, and 3 and 4 for the low and high ends of an error
// bar.
bool ReadItem(DataAccess *access, INT16 item, REAL *value) {
    *value = 0;
    return AccQDItemAsReal(access, value, item) == 0;
}

// A space without settings counts as linear.
bool IsLog(const ScaleSettings *settings) { return settings && settings->bLog; }

bool PlaceX(const AxisSpace *space, REAL x, INT16 *out) {
    return vztypes2d::PlaceAxisValue(x, IsLog(space->pCatSettings), space->pCatAxis, space->nCatLength, out);
}

bool PlaceY(const AxisSpace *space, REAL y, INT16 *out) {
    return vztypes2d::PlaceAxisValue(y, IsLog(space->pValueSettings), space->pValueAxis, space->nValueLength, out);
}

// The current node's X and Y offsets in the space; 1 when both were read
// and placed.
INT16 PositionCore(DataAccess *access, AxisSpace *space, INT16 *x, INT16 *y) {
    *x = *y = 0;
    REAL yv = 0, xv = 0;
    if (!ReadItem(access, 1, &yv)) return 0;
    const bool yPlaced = PlaceY(space, yv, y);
    // X is read before a failed Y placement is reported, and in either case x stays 0. The result,
    // not the offsets, tells whether the point can be drawn.
    if (!ReadItem(access, 0, &xv) || !yPlaced) return 0;
    return PlaceX(space, xv, x) ? 1 : 0;
}

// Sums of offsets and plot box edges are formed in 32 bits and pass through here on their way back
// to 16-bit coordinates.
INT16 Offset(INT32 v) { return vzlayout::Saturate16(v); }

// The offsets of a point on the plot: exchanged for the horizontal form.
void ToPlot(const AxisSpace *space, bool vertical, INT16 *x, INT16 *y) {
    // The exchange must come before the edges are added, or each offset would be added to the
    // wrong edge. With left 100, bottom 200 and offsets (30, 50), the vertical form gives (130,
    // 250) and the horizontal form (150, 230).
    if (!vertical) std::swap(*x, *y);
    *x = Offset(*x + space->plotBox.left);
    *y = Offset(*y + space->plotBox.bottom);
}

INT16 Position(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16 *x, INT16 *y, bool vertical) {
    const INT16 placed = SCAT_GetQDRPosNorm(access, space, series, group, x, y);
    // The edges are added even when the point was not placed, so zero offsets come out as the
    // plot's lower left corner. Callers have to test the returned flag.
    ToPlot(space, vertical, x, y);
    return placed;
}

// A square label box of the marker's half size around the point.
Box16 LabelBox(DataAccess *access, const AxisSpace *space, INT16 x, INT16 y) {
    // Integer halving: a marker size of 7 gives h = 3. For x 30, y 50 and a plot box with left 100
    // and bottom 200, the box is left 127, top 253, right 133, bottom 247; y grows upwards, so top
    // is the larger number.
    const INT32 h = GetQDRMarkerSize(access) / 2;
    return Box16{Offset(x - h + space->plotBox.left), Offset(y + h + space->plotBox.bottom),
                 Offset(x + h + space->plotBox.left), Offset(y - h + space->plotBox.bottom)};
}

// Works out the two ends on the value axis and the shared X offset, all relative to the plot box.
// The vertical and horizontal callbacks add the edges in their own arrangement. A missing item or
// a failed placement gives 0.
INT16 ErrorBarCore(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16 *x, INT16 *low,
                   INT16 *high) {
    *x = *low = *high = 0;
    AccSetCurNode(access, series, group);
    REAL v = 0;
    if (!ReadItem(access, 3, &v)) return 0;
    const bool lowPlaced = PlaceY(space, v, low);
    if (!ReadItem(access, 4, &v) || !lowPlaced) return 0;
    const bool highPlaced = PlaceY(space, v, high);
    if (!ReadItem(access, 0, &v) || !highPlaced) return 0;
    return PlaceX(space, v, x) ? 1 : 0;
}

// A series number outside the style array gets style 0, which DrawXYSeries draws through
// DoDataLine.
INT16 SeriesStyle(const Graph *graph, INT16 absSeries) {
    const VarArray<INT16> &styles = graph->LObj.seriesStyles;
    return absSeries >= 0 && absSeries < VarCount(styles) ? styles.items[absSeries] : 0;
}

}  // namespace

namespace vztypes2d {

// Formats through a local buffer whose last byte is forced to zero, so the copied text is
// terminated. The current column and row are handed to the formatter, so the node must be current
// before the call. Missing settings mean format 0.
void FormatAxisValue(DataAccess *access, REAL value, const ScaleSettings *settings, char *text) {
    char buffer[kTextBytes] = {};
    vzlayout::FormatLabel(vzlayout::InfoOf(access), value, settings ? settings->nFormat : 0, kObjDataValues,
                          access->curColumn, access->curRow, buffer);
    buffer[kTextBytes - 1] = '\0';
    std::memcpy(text, buffer, kTextBytes);
}

// Joins the five pieces in order, so "(", "1", ", ", "2", ")" becomes "(1, 2)". The output must
// not overlap any of the inputs, and a formatting error leaves an empty string.
void JoinLabel(char *text, const char *open, const char *first, const char *between, const char *second,
               const char *close) {
    // Within the caller's 256 bytes, cut at 255 characters.
    if (std::snprintf(text, kTextBytes, "%s%s%s%s%s", open, first, between, second, close) < 0) text[0] = '\0';
}

// Each raw range is set before its axis is initialised, and the first nonzero status ends the
// setup. Without withRawX the X axis keeps the raw range it already has. Scale 0 belongs to X, 1
// to the first value axis and 2 to the second, which is set up for split charts alone.
INT16 InitXYAxes(Graph *graph, bool withRawX) {
    GraphLook &look = graph->LObj;
    ScaleSettings *scales = graph->DLObj.scales;
    INT16 status = 0;
    if (withRawX) SetRawRange(&look.axes[kAxisXValue], &scales[0]);
    if ((status = InitNumAxis(&look.axes[kAxisXValue], &scales[0], 0, 0, 0))) return status;
    SetRawRange(&look.axes[kAxisY1], &scales[1]);
    if ((status = InitNumAxis(&look.axes[kAxisY1], &scales[1], 0, 0, 0))) return status;
    if (!look.bSplit) return 0;
    SetRawRange(&look.axes[kAxisY2], &scales[2]);
    return InitNumAxis(&look.axes[kAxisY2], &scales[2], 0, 0, 0);
}

// The structure filled here holds pointers to its own members and into the graph. It must
// therefore stay where it is, uncopied, and both must outlive the drawing calls that use it.
void FillXYSpaces(Graph *graph, const Box16 &box, INT16 orientation, DTXTPosProc label, VzPosProc position,
                  XYSpaces &xy) {
    GraphLook &look = graph->LObj;
    ScaleSettings *scales = graph->DLObj.scales;
    AxisSpace &first = xy.first;
    first = AxisSpace{};
    first.plotBox = box;
    first.pValueAxis = &look.axes[kAxisY1];
    first.pValueSettings = &scales[1];
    first.pCatAxis = &look.axes[kAxisXValue];
    first.pCatSettings = &scales[0];
    // For a box with left 100, top 700, right 1100 and bottom 200, width is 1000 and height 500.
    // Orientation 1 gives the value axis 500 and the X axis 1000; any other orientation exchanges
    // them.
    const INT16 width = vzlayout::Saturate16(box.right - box.left), height = vzlayout::Saturate16(box.top - box.bottom);
    first.nValueLength = orientation == 1 ? height : width;
    first.nCatLength = orientation == 1 ? width : height;
    xy.label = label;
    xy.position = position;
    BindDTXTPlace(first.pValueAxis, first.pCatAxis, &first);
    // Without a split both decor entries lead to the same space, so a lookup through either finds
    // one, while the null in axes[1] shows that there is no second axis.
    xy.axes[0] = xy.decor[0] = xy.decor[1] = &first;
    xy.axes[1] = nullptr;
    if (!look.bSplit) return;
    // Copied once the first space is complete, so both share the plot box, the X axis and the
    // lengths; the value axis and its settings are then replaced.
    xy.second = first;
    xy.second.pValueAxis = &look.axes[kAxisY2];
    xy.second.pValueSettings = &scales[2];
    BindDTXTPlace(xy.second.pValueAxis, xy.second.pCatAxis, &xy.second);
    xy.axes[1] = xy.decor[1] = &xy.second;
}

// Needs axes already set up by InitXYAxes. The last argument is true for the value axes in
// orientation 1 and for the X axis otherwise. Drawing stops at the first nonzero status.
INT16 DrawXYAxes(DrawEnvironment *env, Graph *graph, DataAccess *access, const XYSpaces &xy, INT16 orientation) {
    GraphLook &look = graph->LObj;
    ScaleSettings *scales = graph->DLObj.scales;
    const Box16 &box = xy.first.plotBox;
    INT16 status = DoNumAxis(access, env, graph, &look.axes[kAxisXValue], &scales[0], &box, 0, orientation != 1);
    if (status == 0) status = DoNumAxis(access, env, graph, &look.axes[kAxisY1], &scales[1], &box, 0, orientation == 1);
    if (status == 0 && look.bSplit)
        status = DoNumAxis(access, env, graph, &look.axes[kAxisY2], &scales[2], &box, 0, orientation == 1);
    return status;
}

INT16 DrawXYMarkers(DrawEnvironment *env, Graph *graph, DataAccess *access, INT16 series, INT16 absSeries,
                    const AxisSpace *space, INT16 orientation, const BubbleSizing *sizing) {
    const INT16 shape = GetQDRShape(graph, absSeries);
    // Built once, then copied and moved to each point; bubbles replace the copy with a box of
    // their own size.
    const Box16 tmpl = SquareBox(env, GetQDRMarkerSize(access));
    const bool shadows = graph->opt2D.bDropShadow && !graph->opt2D.bDepthLook;
    INT16 status = 0;
    for (INT16 g = 0, groups = AccGroupsCount(access); g < groups && status == 0; ++g) {
        AccSetCurNode(access, series, g);
        REAL xv = 0, yv = 0, size = 0;
        // A point with a missing value is skipped without touching status, so the rest of the
        // series is still drawn.
        if (!ReadItem(access, 0, &xv) || !ReadItem(access, 1, &yv)) continue;
        if (sizing && !ReadItem(access, 2, &size)) continue;
        INT16 x = 0, y = 0;
        if (!PlaceX(space, xv, &x) || !PlaceY(space, yv, &y)) continue;
        Box16 box = tmpl;
        if (sizing) {
            REAL s = size;
            // A size of zero or less has no logarithm; it becomes NAN and the next test drops the
            // bubble. A size of 1000 becomes 3.
            if (sizing->bLog) s = s > 0 ? std::log10(s) : NAN;
            if (!std::isfinite(s)) continue;
            INT16 q = 0;
            // The result is an offset above the smallest radius: with radii from 10 to 50 the span
            // passed is 40, and q = 20 gives a radius of 30.
            NumWhere(s, sizing->axis->fDrawStart, sizing->axis->fDrawEnd, sizing->maxRadius - sizing->minRadius, &q);
            // Radii from a file may be wild: the box must stay within 16 bits.
            box = SquareBox(env, static_cast<INT16>(std::clamp<INT32>(sizing->minRadius + q, 0, kMaxBubbleRadius)));
        }
        // PlaceX and PlaceY gave offsets along the axes, so they still need the exchange and the
        // box edges before the marker is moved.
        ToPlot(space, orientation == 1, &x, &y);
        box = MoveBox(box, x, y);
        if (shadows) {
            // The shadow goes first so that the marker covers it; if it fails, the marker is
            // skipped and the loop ends.
            const Box16 shadow = ShadowBox(graph, box);
            status = DrawMarker(env, graph, shape, graph->pShadowArea, graph->pShadowLine, &shadow,
                                Id(graph, kObjShadow), absSeries, g, nullptr, 0);
        }
        if (status == 0)
            status = DrawMarker(env, graph, shape, GetQDRColor(graph, absSeries, AccGroupsCon2Abs(access, g)),
                                GetQDRBorder(graph, absSeries), &box, Id(graph, kObjMarkers), absSeries, g,
                                nullptr, 0);
    }
    return status;
}

INT16 DrawXYSeries(DrawEnvironment *env, Graph *graph, DataAccess *access, const XYSpaces &xy, INT16 orientation,
                   const BubbleSizing *sizing) {
    INT16 status = 0;
    for (INT16 s = 0, n = AccSeriesCount(access); s < n && status == 0; ++s) {
        // SeriesSpace receives no series number, so the series has to be made current before it
        // picks the space.
        AccSetCurSeries(access, s);
        const INT16 a = AccSeriesCon2Abs(access, s);
        AxisSpace *space = SeriesSpace(access, const_cast<AxisSpace **>(xy.decor));
        // Bubbles are markers only, and so are their later series lines.
        if (sizing && a >= 0 && a < VarCount(graph->LObj.seriesStyles)) graph->LObj.seriesStyles.items[a] = 1;
        // Style 1 draws markers alone. Any other style goes to DoDataLine, with a final argument
        // of 1 for style 0 and 0 for the rest.
        const INT16 style = sizing ? 1 : SeriesStyle(graph, a);
        if (style == 1)
            status = DrawXYMarkers(env, graph, access, s, a, space, orientation, sizing);
        else
            status = DoDataLine(graph, env, access, s, a, xy.position, space, orientation, style == 0 ? 1 : 0);
    }
    return status;
}

INT16 DrawXYDecorations(DrawEnvironment *env, Graph *graph, DataAccess *access, XYSpaces &xy, INT16 orientation,
                        VzValueProc value, INT16 labelKind) {
    INT16 status = DoColorLegend(env, graph, access, 1);
    // From here to the data labels the decor spaces are passed, whose second entry is filled even
    // without a split.
    if (status == 0) status = DoSeriesLines(graph, env, access, xy.position, xy.decor, orientation);
    // The trend curves join later; their place is kept.
    if (status == 0) status = DoLinRLines(graph, env, access, reinterpret_cast<void *>(value), xy.decor, orientation);
    if (status == 0) status = DoDataLabels(graph, env, access, xy.label, xy.decor, labelKind);
    // User lines get the axes array instead, whose second entry is null unless the chart is split.
    if (status == 0) status = DoUserLines(graph, env, access, xy.axes, orientation);
    return status;
}

INT16 ScatterEntry(DrawEnvironment *env, Graph *graph, DataAccess *access, const Box16 *box, INT16 orientation) {
    return Scatter2D(env, graph, access, box->left, box->top, box->right, box->bottom, orientation);
}

}  // namespace vztypes2d

extern "C" {

// Makes the point current and leaves it so, then gives offsets along the X and value axes, without
// the plot box edges and without the horizontal exchange.
INT16 SCAT_GetQDRPosNorm(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16 *x, INT16 *y) {
    *x = *y = 0;
    AccSetCurNode(access, series, group);
    return PositionCore(access, space, x, y);
}

INT16 SCAT_GetQDRPosVert(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16 *x, INT16 *y) {
    return Position(access, space, series, group, x, y, true);
}

INT16 SCAT_GetQDRPosHorz(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16 *x, INT16 *y) {
    return Position(access, space, series, group, x, y, false);
}

// Gives the stored numbers, unscaled. Y is read first, so x stays 0 when Y is missing.
INT16 SCAT_GetQDRValueVert(DataAccess *access, AxisSpace *, INT16 series, INT16 group, REAL *x, REAL *y) {
    *x = *y = 0;
    AccSetCurNode(access, series, group);
    if (!ReadItem(access, 1, y)) return 0;
    return ReadItem(access, 0, x) ? 1 : 0;
}

// The series and group arguments are ignored: the caller must have made the point current. A null
// text skips the formatting.
INT16 SCAT_GetDTXTPosNorm(DataAccess *access, AxisSpace *space, INT16, INT16, INT16, INT16 *x, INT16 *y,
                          char *text) {
    *x = *y = 0;
    REAL xv = 0, yv = 0;
    if (!ReadItem(access, 0, &xv) || !ReadItem(access, 1, &yv)) return 0;
    if (text) {
        char xs[kTextBytes], ys[kTextBytes];
        // The text is written before placement, so it is filled in even when a value cannot be
        // placed and the result is 0.
        vztypes2d::FormatAxisValue(access, xv, space->pCatSettings, xs);
        vztypes2d::FormatAxisValue(access, yv, space->pValueSettings, ys);
        vztypes2d::JoinLabel(text, "(", xs, ", ", ys, ")");
    }
    // X is placed ahead of the return expression, and PlaceY stands left of the &&, so both
    // placements run even if one fails.
    const bool xPlaced = PlaceX(space, xv, x);
    return PlaceY(space, yv, y) && xPlaced ? 1 : 0;
}

INT16 SCAT_GetDTXTPosVert(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16 format, Box16 *box,
                          char *text, INT16, INT16) {
    INT16 x = 0, y = 0;
    // The box below is built whatever the result; after a failed read it lies around the plot's
    // lower left corner.
    const INT16 placed = SCAT_GetDTXTPosNorm(access, space, series, group, format, &x, &y, text);
    *box = LabelBox(access, space, x, y);
    return placed;
}

INT16 SCAT_GetDTXTPosHorz(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16 format, Box16 *box,
                          char *text, INT16, INT16) {
    INT16 x = 0, y = 0;
    // The outputs are passed exchanged: an X offset of 30 and a value offset of 50 arrive as y =
    // 30 and x = 50, so LabelBox needs no orientation.
    const INT16 placed = SCAT_GetDTXTPosNorm(access, space, series, group, format, &y, &x, text);
    *box = LabelBox(access, space, x, y);
    return placed;
}

INT16 SCAT_GetERRBPosNorm(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16 *x, INT16 *low,
                          INT16 *high) {
    return ErrorBarCore(access, space, series, group, x, low, high);
}

INT16 SCAT_GetERRBPosVert(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16 *x1, INT16 *y1,
                          INT16 *x2, INT16 *y2) {
    INT16 x = 0, low = 0, high = 0;
    // With left 100, bottom 200, x 30, low 40 and high 60, the bar runs from (130, 240) to (130,
    // 260).
    const INT16 placed = ErrorBarCore(access, space, series, group, &x, &low, &high);
    *x1 = *x2 = Offset(space->plotBox.left + x);
    *y1 = Offset(space->plotBox.bottom + low);
    *y2 = Offset(space->plotBox.bottom + high);
    return placed;
}

INT16 SCAT_GetERRBPosHorz(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16 *x1, INT16 *y1,
                          INT16 *x2, INT16 *y2) {
    INT16 x = 0, low = 0, high = 0;
    // The same numbers as in the vertical form run from (140, 230) to (160, 230): the ends lie
    // along the left edge's direction and the X offset becomes the height.
    const INT16 placed = ErrorBarCore(access, space, series, group, &x, &low, &high);
    *x1 = Offset(space->plotBox.left + low);
    *x2 = Offset(space->plotBox.left + high);
    *y1 = *y2 = Offset(space->plotBox.bottom + x);
    return placed;
}

// A bubble's centre depends on X and Y alone, so the scatter positions serve unchanged; the size
// item is not read.
INT16 BUBBLE_GetQDRPosNorm(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16 *x, INT16 *y) {
    return SCAT_GetQDRPosNorm(access, space, series, group, x, y);
}

INT16 BUBBLE_GetQDRPosVert(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16 *x, INT16 *y) {
    return SCAT_GetQDRPosVert(access, space, series, group, x, y);
}

INT16 BUBBLE_GetQDRPosHorz(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16 *x, INT16 *y) {
    return SCAT_GetQDRPosHorz(access, space, series, group, x, y);
}

INT16 BUBBLE_GetQDRValueVert(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, REAL *x, REAL *y) {
    return SCAT_GetQDRValueVert(access, space, series, group, x, y);
}

// Returns items 0 and 1 as stored, with no conversion from polar coordinates.
INT16 POLAR_GetQDRValue(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, REAL *x, REAL *y) {
    return SCAT_GetQDRValueVert(access, space, series, group, x, y);
}

INT16 Scatter2D(DrawEnvironment *env, Graph *graph, DataAccess *access, INT16 left, INT16 top, INT16 right,
                INT16 bottom, INT16 orientation) {
    using namespace vztypes2d;
    // Reset before the axis setup, so it is cleared even when that fails.
    graph->highlightHint = 0;
    INT16 status = InitXYAxes(graph, true);
    if (status) return status;
    // Lives on this stack frame and is passed by reference throughout, since its pointers refer to
    // its own spaces.
    XYSpaces xy;
    const bool vertical = orientation == 1;
    FillXYSpaces(graph, Box16{left, top, right, bottom}, orientation,
                 vertical ? SCAT_GetDTXTPosVert : SCAT_GetDTXTPosHorz,
                 vertical ? SCAT_GetQDRPosVert : SCAT_GetQDRPosHorz, xy);
    if ((status = DrawXYAxes(env, graph, access, xy, orientation))) return status;
    // Runs ahead of the series, so whatever it draws lies beneath their lines and markers.
    if ((status = DoPreSeriesLines(graph, env, access, xy.position, xy.decor, orientation))) return status;
    if ((status = DrawXYSeries(env, graph, access, xy, orientation, nullptr))) return status;
    // The value callback is the same for both orientations because it returns raw numbers rather
    // than positions.
    return DrawXYDecorations(env, graph, access, xy, orientation, SCAT_GetQDRValueVert, 2);
}

}  // extern "C"
