// Bubble charts: the scatter drawing with a third value per point sizing
// its marker along a size axis that is computed but never drawn, every
// series shown as markers only, optional dividing lines across the frame
// and a label of its own. The horizontal type is not drawn.
#include <cstring>

#include "drawenv.h"
#include "vz_codes.h"
#include "vz_scale.h"
#include "vz_types2d.h"

namespace {

using vzcodes::kNotAvailable;
constexpr INT16 kDividerObject = 363;
// Option bit that makes the label show the size alone instead of the x and y pair.
constexpr INT16 kSizeAlone = 0x10;
constexpr size_t kTextBytes = 256;

// The size axis: the spare axis record with the Z scale settings.
NumAxis &SizeAxis(Graph *graph) { return graph->LObj.axes[kAxisSpare1]; }
ScaleSettings &SizeScale(Graph *graph) { return graph->DLObj.scales[3]; }

// Items 0, 1 and 2 of a point are x, y and size. The result is true only when the access reports
// status 0.
bool ReadItem(DataAccess *access, INT16 item, REAL *value) {
    *value = 0;
    return AccQDItemAsReal(access, value, item) == 0;
}

// With exactly two parts the single divider sits at the given percentage; otherwise the parts are
// equal and the percentage is ignored. For an extent of 8000, two parts at 30 percent give 2400,
// and four parts give 2000, 4000 and 6000.
INT16 Divide(INT32 extent, INT16 count, INT16 percent, INT16 i) {
    const INT32 offset = count == 2 ? percent * extent / 100 : extent * i / count;
    return vzlayout::Saturate16(offset);
}

// Fills in the position and, if text is given, the label. It returns 1 only when both coordinates
// could be placed; the text may have been written even when the result is 0.
INT16 LabelCore(DataAccess *access, AxisSpace *space, INT16 *x, INT16 *y, char *text, INT16 options) {
    *x = *y = 0;
    REAL xv = 0, yv = 0;
    // Without x or y there is no label: the position stays 0, 0 and the text buffer is not
    // touched.
    if (!ReadItem(access, 0, &xv) || !ReadItem(access, 1, &yv)) return 0;
    if (text) {
        text[0] = '\0';
        REAL size = 0;
        // A missing size is no failure. The size-only label then stays empty, and the x and y
        // label does not use it.
        const bool haveSize = ReadItem(access, 2, &size);
        if (options & kSizeAlone) {
            if (haveSize) vztypes2d::FormatAxisValue(access, size, space->pCatSettings, text);
        } else {
            char xs[kTextBytes], ys[kTextBytes];
            vztypes2d::FormatAxisValue(access, xv, space->pCatSettings, xs);
            vztypes2d::FormatAxisValue(access, yv, space->pValueSettings, ys);
            vztypes2d::JoinLabel(text, "", xs, ", ", ys, "");
        }
    }
    // Both placements run before the results are combined, so a failing x does not keep y from
    // being computed.
    const bool xPlaced = vztypes2d::PlaceAxisValue(xv, space->pCatSettings && space->pCatSettings->bLog,
                                                   space->pCatAxis, space->nCatLength, x);
    const bool yPlaced = vztypes2d::PlaceAxisValue(yv, space->pValueSettings && space->pValueSettings->bLog,
                                                   space->pValueAxis, space->nValueLength, y);
    return xPlaced && yPlaced ? 1 : 0;
}

// Builds a square around the point from half the marker size, moving it from plot-relative to
// device positions. With x 100, plot left 500 and marker size 40, it runs from 580 to 620.
Box16 LabelBox(DataAccess *access, const AxisSpace *space, INT16 x, INT16 y) {
    const INT32 h = GetQDRMarkerSize(access) / 2;
    const Box16 &b = space->plotBox;
    return Box16{vzlayout::Saturate16(x - h + b.left), vzlayout::Saturate16(y + h + b.bottom),
                 vzlayout::Saturate16(x + h + b.left), vzlayout::Saturate16(y - h + b.bottom)};
}

}  // namespace

namespace vztypes2d {

INT16 BubbleEntry(DrawEnvironment *env, Graph *graph, DataAccess *access, const Box16 *box, INT16 orientation) {
    return Bubble2D(env, graph, access, box->left, box->top, box->right, box->bottom, orientation);
}

}  // namespace vztypes2d

extern "C" {

INT16 DoQuadrantLines(DrawEnvironment *env, Graph *graph) {
    const Box16 f = graph->LObj.rcFrame;
    const BubbleLook &b = graph->bubble;
    LineInst *line = graph->objLines[2];
    INT16 status = 0;
    // Held in 32 bits, because the difference of two 16-bit edges, and its product with a
    // percentage, can exceed 16 bits.
    const INT32 height = f.top - f.bottom, width = f.right - f.left;
    // A count of n draws n - 1 lines, and 0 or 1 draws none. The first failing line ends this loop
    // and keeps the next one from starting.
    for (INT16 i = 1; b.nHorzDivisions > 1 && i < b.nHorzDivisions && status == 0; ++i) {
        const INT16 y = vzlayout::Saturate16(f.bottom + Divide(height, b.nHorzDivisions, b.nHorzPercent, i));
        // The line number goes in the first of the two index arguments here and in the second for
        // vertical lines, which tells the two sets apart.
        status = DrawLine(env, line, f.left, y, f.right, y, kDividerObject, i, -3, nullptr, 0);
    }
    for (INT16 i = 1; b.nVertDivisions > 1 && i < b.nVertDivisions && status == 0; ++i) {
        const INT16 x = vzlayout::Saturate16(f.left + Divide(width, b.nVertDivisions, b.nVertPercent, i));
        status = DrawLine(env, line, x, f.top, x, f.bottom, kDividerObject, -3, i, nullptr, 0);
    }
    return status;
}

INT16 BUBBLE_GetDTXTPosNorm(DataAccess *access, AxisSpace *space, INT16, INT16, INT16, INT16 *x, INT16 *y,
                            char *text, INT16 options) {
    return LabelCore(access, space, x, y, text, options);
}

INT16 BUBBLE_GetDTXTPosVert(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16 format,
                            Box16 *box, char *text, INT16 options, INT16) {
    INT16 x = 0, y = 0;
    // The box is built even when this returns 0, and then may not mark a real point, so the caller
    // has to look at the result.
    const INT16 placed = BUBBLE_GetDTXTPosNorm(access, space, series, group, format, &x, &y, text, options);
    *box = LabelBox(access, space, x, y);
    return placed;
}

INT16 BUBBLE_GetDTXTPosHorz(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16 format,
                            Box16 *box, char *text, INT16 options, INT16) {
    INT16 x = 0, y = 0;
    // The outputs are passed crosswise: the position along the category axis becomes y and the one
    // along the value axis becomes x.
    const INT16 placed = BUBBLE_GetDTXTPosNorm(access, space, series, group, format, &y, &x, text, options);
    *box = LabelBox(access, space, x, y);
    return placed;
}

INT16 Bubble2D(DrawEnvironment *env, Graph *graph, DataAccess *access, INT16 left, INT16 top, INT16 right,
               INT16 bottom, INT16 orientation) {
    using namespace vztypes2d;
    // Runs before the orientation test, so the x axis has its raw range set even when the
    // horizontal type is turned down.
    SetRawRange(&graph->LObj.axes[kAxisXValue], &graph->DLObj.scales[0]);
    if (orientation == 0) return kNotAvailable;
    INT16 status = InitXYAxes(graph, false);
    if (status) return status;
    NumAxis &size = SizeAxis(graph);
    // The size axis is always ascending. Its direction and raw range are set before InitNumAxis
    // works on it.
    size.bDescending = 0;
    SetRawRange(&size, &SizeScale(graph));
    if ((status = InitNumAxis(&size, &SizeScale(graph), 0, 0, 0))) return status;
    XYSpaces xy;
    const bool vertical = orientation == 1;
    FillXYSpaces(graph, Box16{left, top, right, bottom}, orientation,
                 vertical ? BUBBLE_GetDTXTPosVert : BUBBLE_GetDTXTPosHorz,
                 vertical ? BUBBLE_GetQDRPosVert : BUBBLE_GetQDRPosHorz, xy);
    // Drawn before the axes and the series, so the bubbles lie over the dividing lines.
    if (graph->bubble.bDividingLines && (status = DoQuadrantLines(env, graph))) return status;
    if ((status = DrawXYAxes(env, graph, access, xy, orientation))) return status;
    if ((status = DoPreSeriesLines(graph, env, access, xy.position, xy.decor, orientation))) return status;
    // Points at the size axis inside the graph, so it is built after that axis has been
    // initialised. DrawXYSeries gets the address of this local, which lives until Bubble2D
    // returns.
    const BubbleSizing sizing{&size, SizeScale(graph).bLog != 0, graph->bubble.nMinRadius,
                              graph->bubble.nMaxRadius};
    if ((status = DrawXYSeries(env, graph, access, xy, orientation, &sizing))) return status;
    return DrawXYDecorations(env, graph, access, xy, orientation, BUBBLE_GetQDRValueVert, 3);
}

}  // extern "C"
