// Internal services of the two-dimensional chart types.
#pragma once

#include <vector>

#include "graph.h"

// The scratch record of one riser pass: the location callback writes the
// far end into pos[0] and the near end into pos[1].
struct RiserPoint {
    INT16 pos[2];            // value position, base position
    INT16 bPlaced;
    INT16 nAbsSeries;
    INT16 bShadowPass;
    INT16 nRunLength;        // the last three belong to the line passes
    INT16 nRunStart;
    INT16 nAbsSeriesCount;
    REAL value;
};

typedef INT16 (*RiserSetupProc)(Graph *graph, DrawEnvironment *env, RiserPoint *point, AxisSpace *space,
                                INT16 orientation, INT16 absSeriesCount, INT16 groups);
typedef INT16 (*RiserPointProc)(Graph *graph, DrawEnvironment *env, RiserPoint *point, AxisSpace *space,
                                INT16 orientation, INT16 series, INT16 group);
typedef INT16 (*RiserSeriesProc)(Graph *graph, DrawEnvironment *env, RiserPoint *point, DataAccess *access,
                                 AxisSpace *space, INT16 orientation, INT16 series, INT16 groups, INT16 count);
typedef INT16 (*RiserEndProc)(Graph *graph, DrawEnvironment *env, RiserPoint *point, DataAccess *access,
                              AxisSpace *space, INT16 orientation, INT16 seriesCount, INT16 groups, INT16 count);

struct RiserPassProcs {
    RiserSetupProc pfnSetup;
    void *pUnused;           // never called
    RiserPointProc pfnPoint;
    RiserSeriesProc pfnSeries;
    RiserEndProc pfnEnd;     // may be null
};

struct RiserProcs {
    RiserPassProcs passes[6];  // kinds 0, 1, 2, then their drop shadows
    INT16 passKinds[3];        // drawing order of the kinds in a mixed chart
    DTXTPosProc pfnDataLabel;
};

namespace vztypes2d {

// The trend curves of every visible series (the value callback passed
// untyped by the drawers).
INT16 DoLinRLines(Graph *, DrawEnvironment *, DataAccess *, void *, AxisSpace **, INT16);

// The trend curves of stacked series: per series the positions and values
// of its stacked ends go into its space's riser buffer (kind 0 through the
// space's location callback with the flags given), then its curves in the
// stacked order, the connected line through `position`.
INT16 StackedTrends(DrawEnvironment *env, DataAccess *access, VzPosProc position, VzValueProc value,
                    AxisSpace **spaces, INT16 orientation, Graph *graph, INT16 locationFlags);

// The axis space a drawer that picks its space by series item 1 uses for
// the current series: the second only when there is one.
AxisSpace *SeriesSpace(DataAccess *access, AxisSpace **pAxes);
// Places a value on a numeric axis through its position callback; on a
// logarithmic axis its logarithm, a non-positive or non-finite value being
// refused before placing.
bool PlaceAxisValue(REAL value, bool log, const NumAxis *axis, INT16 length, INT16 *position);
// A box of the given half size about the origin, made square on the device.
Box16 SquareBox(DrawEnvironment *env, INT16 half);
// A box moved by (x, y), and moved by the graph's drop-shadow offsets;
// coordinates held to 16 bits.
Box16 MoveBox(const Box16 &box, INT32 x, INT32 y);
Box16 ShadowBox(const Graph *graph, const Box16 &box);

// Scatter and bubble charts: the axis spaces of the first and (with the
// split axis) second value axis; `decor` hands the first space on for the
// second when there is none, `axes` leaves it null.
struct XYSpaces {
    AxisSpace first{}, second{};
    AxisSpace *axes[2] = {nullptr, nullptr};
    AxisSpace *decor[2] = {nullptr, nullptr};
    DTXTPosProc label = nullptr;
    VzPosProc position = nullptr;
};
// How a bubble's radius follows its size along the size axis.
struct BubbleSizing {
    const NumAxis *axis;
    bool bLog;
    INT16 minRadius, maxRadius;
};
// A value formatted by an axis's number-format code into 256 bytes, and
// two such texts joined within 256 bytes.
void FormatAxisValue(DataAccess *access, REAL value, const ScaleSettings *settings, char *text);
void JoinLabel(char *text, const char *open, const char *first, const char *between, const char *second,
               const char *close);
INT16 InitXYAxes(Graph *graph, bool withRawX);
void FillXYSpaces(Graph *graph, const Box16 &box, INT16 orientation, DTXTPosProc label, VzPosProc position,
                  XYSpaces &xy);
INT16 DrawXYAxes(DrawEnvironment *env, Graph *graph, DataAccess *access, const XYSpaces &xy, INT16 orientation);
// The markers of one series (sized bubbles with a sizing).
INT16 DrawXYMarkers(DrawEnvironment *env, Graph *graph, DataAccess *access, INT16 series, INT16 absSeries,
                    const AxisSpace *space, INT16 orientation, const BubbleSizing *sizing);
INT16 DrawXYSeries(DrawEnvironment *env, Graph *graph, DataAccess *access, const XYSpaces &xy, INT16 orientation,
                   const BubbleSizing *sizing);
// The legend, series lines, trend curves, data labels and user lines.
INT16 DrawXYDecorations(DrawEnvironment *env, Graph *graph, DataAccess *access, XYSpaces &xy, INT16 orientation,
                        VzValueProc value, INT16 labelKind);
// Radar and polar charts: the location callbacks of a radar space by the
// riser layout; the trend curves of a stacked radar (the connected line
// placed by RADAR_GetQDRPos when no position callback is given); the
// dispatch-table entries (argument: the filled flag of radar charts).
void SetRadarLocators(Graph *graph, AxisSpace *space);
INT16 DoStackedRadarTrends(DrawEnvironment *env, DataAccess *access, VzPosProc position, VzValueProc value,
                           AxisSpace **pAxes, INT16 orientation, Graph *graph);
INT16 RadarEntry(DrawEnvironment *env, Graph *graph, DataAccess *access, const Box16 *box, INT16 filled);
INT16 PolarEntry(DrawEnvironment *env, Graph *graph, DataAccess *access, const Box16 *box, INT16);
// The dispatch-table entries of scatter and bubble charts.
INT16 ScatterEntry(DrawEnvironment *env, Graph *graph, DataAccess *access, const Box16 *box, INT16 orientation);
INT16 BubbleEntry(DrawEnvironment *env, Graph *graph, DataAccess *access, const Box16 *box, INT16 orientation);

// Stock charts: half a bar width, to the nearest integer with halves away
// from zero; the dispatch entry (argument 1: candlesticks).
INT32 StockHalf(INT32 width);
INT16 StockEntry(DrawEnvironment *env, Graph *graph, DataAccess *access, const Box16 *box, INT16 japanese);
INT16 GanttEntry(DrawEnvironment *env, Graph *graph, DataAccess *access, const Box16 *box, INT16);
// A Gantt bar's ends on the space's value axis, in plot coordinates
// (low <= high), and its duration; false when an item is missing or an
// end is not placed.
bool GanttBarEnds(DataAccess *access, const AxisSpace *space, REAL *duration, INT32 *low, INT32 *high);

// A data label's span along one direction of its point's box by a
// placement code (0 centred, 1 before the low end, 2 inside from it, 3
// inside up to the high end, 4 past it).
struct LabelSpan {
    INT16 low, high;
};
LabelSpan PlaceLabelSpan(INT16 code, INT16 low, INT16 high, INT16 size);
// A label's size in virtual units, measured on the device when the
// environment measures text, else estimated.
void MeasureLabel(DrawEnvironment *env, const char *text, FontInst *font, INT16 *w, INT16 *h);
// The dispatch-table entry of bars (argument: the orientation).
INT16 BarsEntry(DrawEnvironment *env, Graph *graph, DataAccess *access, const Box16 *box, INT16 orientation);

// Line and area charts, and the pass records every riser chart borrows
// for series of another kind (barChart: the line points of a bar chart).
// The series' own area instance (highlights and group colours aside), and
// its line style (0 line and markers, 1 markers, 2 line, else neither).
AreaInst *SeriesArea(Graph *graph, INT16 absSeries);
INT16 LineSeriesStyle(const Graph *graph, INT16 absSeries);
INT16 LinesEntry(DrawEnvironment *env, Graph *graph, DataAccess *access, const Box16 *box, INT16 orientation);
INT16 AreaEntry(DrawEnvironment *env, Graph *graph, DataAccess *access, const Box16 *box, INT16 orientation);
enum class Riser { kBars, kLines, kAreas };
// The table of a riser chart: records 0-2 draw the riser kinds of `records`,
// 3-5 their drop shadows; the passes run in `order`.
RiserProcs ChartProcs(Graph *graph, INT16 orientation, const Riser (&records)[3], const INT16 (&order)[3]);
// Allocates the position buffers (bufferGroups x 10 bytes per axis space
// in use), runs the series driver over the plot box and frees them. The
// depth look hands its per-series blocks (one per absolute series) too.
INT16 RunRiserChart(DrawEnvironment *env, Graph *graph, DataAccess *access, const Box16 &box, INT16 orientation,
                    const RiserProcs &procs, INT16 bufferGroups, void **seriesBuffers = nullptr);

// Pie charts. A slice of one pie: its series (relative and absolute), its
// angles in radians (counter-clockwise from the x axis, end possibly past
// a turn) and its value.
struct PieSlice {
    INT16 series, absSeries;
    REAL start, end;
    REAL value;
};
// One step of the painter's order: a slice and the part set it draws
// (0 back, 1 front, 2 and 3 sides, 4 and 5 the two passes of a slice that
// is back and front).
struct PieStep {
    size_t slice;
    INT16 type;
};
void SliceAnglesFromShares(const Graph *graph, REAL startShare, REAL endShare, bool clockwise, REAL *start,
                           REAL *end);
std::vector<PieStep> PiePaintOrder(const std::vector<PieSlice> &slices, bool clockwise);
// The height at which a label of height h anchored at y goes, clear of the
// labels placed so far (a box that starts as the point 16383, 16383).
INT32 PlaceSliceLabel(Box16 *placed, INT32 y, INT32 h, bool right);
// The slice a pie-bar chart breaks down: the drawer records its edge points
// (moved 50 units right) for the connector lines.
struct BrokenSlice {
    INT16 absSeries = -1;
    bool found = false;
    Point32 edge[2]{};
};
INT16 DrawPieInBox(DrawEnvironment *env, Graph *graph, DataAccess *access, INT16 group, Box16 box, REAL share,
                   bool single, BrokenSlice *broken = nullptr);
// Sizes the group-title font to the widest group name in a cell; 0 also
// when nothing is fitted.
INT16 FitGroupTitleFont(DrawEnvironment *env, Graph *graph, DataAccess *access, INT32 width, INT32 height);
INT16 PieEntry(DrawEnvironment *env, Graph *graph, DataAccess *access, const Box16 *box, INT16);
INT16 MultPieEntry(DrawEnvironment *env, Graph *graph, DataAccess *access, const Box16 *box, INT16);

}  // namespace vztypes2d

// The colour legend: one entry per series (or group) and the steps of its
// layout. The class lives for one call; the graph keeps the box and grid.
struct LegendEntry {
    INT16 nShape;
    INT16 nStyle;            // 1 box only, 0 line and marker, 2 line only
    AreaInst *pFill;
    FontInst *pSymbolFont;
    LineInst *pBorder;
    LineInst *pSample;       // when the style is not 1
    INT16 series;            // -3 when the entries are groups
    INT16 group;             // -3 when the entries are series
};

struct LegendClass {
    Box16 *pBox;
    char **ppTexts;
    INT16 nEntries;
    FontInst *pFont;
    INT16 nStoredColumns;
    INT16 nMode;
    LegendLook *pLook;
    LegendEntry *pEntries;
    ScaleLabelSet *pLabels;
    INT16 nMarkerSize;
    INT16 nMarkerWidth;
};

namespace vztypes2d {

struct LegendCell {
    INT16 width, height;
};

struct LegendGrid {
    INT16 columns, rows;
    INT16 width, height;
};

struct LegendBoxLayout {
    INT16 result;            // 1 the box held the grid, 0 it was grown
    INT16 rows, columns;
    INT16 rowGap, columnGap;
    LegendCell cell;
    INT32 origin[2];
};

INT16 BuildLegendEntries(Graph *graph, DataAccess *access, LegendClass *legend);
bool LegendEntryIsBoxOnly(Graph *graph, DataAccess *access, INT16 absSeries);
// The cell size; a width above 0 measures the texts for a column that wide.
LegendCell MeasureLegendEntries(DrawEnvironment *env, Graph *graph, LegendClass *legend, INT16 width = 0);
LegendGrid LayoutLegendGrid(DrawEnvironment *env, Graph *graph, DataAccess *access, LegendClass *legend,
                            INT16 widthLimit, INT16 heightLimit, INT16 columns, INT16 rows);
LegendBoxLayout LayoutLegendInBox(DrawEnvironment *env, Graph *graph, DataAccess *access, LegendClass *legend,
                                  Box16 *box);
INT16 DrawLegend(DrawEnvironment *env, Graph *graph, DataAccess *access, LegendClass *legend);

}  // namespace vztypes2d
