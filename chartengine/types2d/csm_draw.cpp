// The shared series driver of bar, line and area charts: axes, spacing and
// sums for one or two value axes, the riser passes over the series, the
// decorations, and the position callbacks through which they find a riser.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "drawenv.h"
#include "vz_axes.h"
#include "vz_scale.h"
#include "c2d_fit.h"
#include "vz_types2d.h"
#include "vz_codes.h"

namespace {

constexpr char kModule[] = "Csm_draw";
// IsNegStacked counts a raw minimum as negative only below this margin, so rounding noise such as
// -1e-16 still counts as zero and keeps the simpler one-ended stack location.
constexpr REAL kTol = 1e-14;
constexpr INT16 kPercentOnLog = 516;
using vzcodes::kObjDivider;
constexpr INT32 kPointsAreRisers = 0x20;
constexpr INT16 kGroupLabels = 0x40;

// The flag starts at 0, so a query that leaves it untouched gives one space. The answer comes from
// the data alone; whether the frame is split is a separate switch, bSplit, and LayOutAxes handles
// the combinations of the two.
INT16 SpacesInUse(DataAccess *access) {
    INT16 dual = 0;
    AccSummaryItemAsInt(access, &dual, 9);
    return dual ? 2 : 1;
}

// Reads whichever series AccSetCurSeries chose last, so the caller must select the series first.
// The same holds for CurrentSplit and SeriesHasRiserKind.
INT16 CurrentKind(DataAccess *access) {
    INT16 kind = 0;
    AccSeriesItemAsInt(access, &kind, 2);
    return kind;
}

// Folds every non-zero answer to 1, because callers use the result directly as an index into the
// two-element array of spaces.
INT16 CurrentSplit(DataAccess *access) {
    INT16 second = 0;
    AccSeriesItemAsInt(access, &second, 1);
    return second ? 1 : 0;
}

// The riser kind of a series by its absolute index, from its look record.
INT16 KindOfAbs(DataAccess *access, INT16 absSeries) {
    return access->pSerDepLook ? access->pSerDepLook[absSeries].nRiserKind : 0;
}

// Walks the absolute series, so a series that is not shown can still make the chart mixed;
// PlainSeries, by contrast, counts only shown ones. Without look records each kind reads as 0 and
// the chart is not mixed.
bool Mixed(DataAccess *access) {
    for (INT16 s = 0, n = AccSeriesCountAbs(access); s < n; ++s)
        if (KindOfAbs(access, s) != 0) return true;
    return false;
}

// Shown series whose own riser kind is 0 (at least 1).
INT16 PlainSeries(DataAccess *access) {
    INT16 n = 0;
    for (INT16 s = 0, count = AccSeriesCount(access); s < count; ++s)
        if (KindOfAbs(access, AccSeriesCon2Abs(access, s)) == 0) ++n;
    return n ? n : 1;
}

// Unstacked depth-look bars take consecutive slots: their point procedures
// are given the number of series drawn so far instead of the series.
bool DrawnSlot(RiserPointProc proc, bool stacked) {
    return !stacked && (proc == PlaceBar3DPointVert || proc == PlaceBar3DPointHorz);
}

// One pass of a record over the series of a kind (-1: all series).
INT16 RunPass(Graph *graph, DrawEnvironment *env, DataAccess *access, AxisSpace **spaces, const RiserPassProcs &p,
              INT16 kind, INT16 orientation, bool stacked) {
    // The shadow pass and the main pass each walk the whole stack, so each stacked pass calls
    // InitSums for itself before it asks for its first location.
    if (stacked) InitSums(access, spaces);
    const INT16 used = SpacesInUse(access);
    const INT16 seriesCount = AccSeriesCount(access), groups = AccGroupsCount(access);
    // One record serves the whole pass: setup, point, series and end procedures all receive this
    // same object, so what one of them leaves in it is there for the next.
    RiserPoint point{};
    point.nAbsSeriesCount = AccSeriesCountAbs(access);
    INT16 status = 0;
    for (INT16 i = 0; i < used && status == 0; ++i)
        status = p.pfnSetup(graph, env, &point, spaces[i], orientation, point.nAbsSeriesCount, groups);
    INT16 drawn = 0, visited = 0;
    // Holds the space of the last series that matched the kind, for pfnEnd. It stays null when no
    // series matched, and pfnEnd is called even then, so an end procedure must accept a null
    // space.
    AxisSpace *last = nullptr;
    for (INT16 s = 0; s < seriesCount && status == 0; ++s) {
        // Must come before the kind test and the split lookup below, since both read the current
        // series and not s.
        AccSetCurSeries(access, s);
        point.nAbsSeries = AccSeriesCon2Abs(access, s);
        if (!SeriesHasRiserKind(access, kind)) continue;
        AxisSpace *space = spaces[CurrentSplit(access)];
        _assert(space != nullptr, "pSpace = pAxes[nSplit]", kModule, __LINE__);
        last = space;
        // The point procedure runs for each group even when pfnLoc could not place the value;
        // bPlaced carries that answer, and the procedure has to look at it. As an example of
        // slots, take kinds 0, 1, 0 in a pass for kind 0: unstacked depth bars get slot 0 for
        // series 0 and slot 1 for series 2, while other procedures get 0 and 2.
        for (INT16 g = 0; g < groups && status == 0; ++g) {
            point.bPlaced = space->pfnLoc(access, space, s, g, 0, point.pos, &point.value, graph->opt2D.nOptions);
            status = p.pfnPoint(graph, env, &point, space, orientation, DrawnSlot(p.pfnPoint, stacked) ? drawn : s, g);
        }
        status = p.pfnSeries(graph, env, &point, access, space, orientation, s, groups, stacked ? s : drawn);
        ++visited;
        if (!stacked) ++drawn;
    }
    if (p.pfnEnd) status = p.pfnEnd(graph, env, &point, access, last, orientation, seriesCount, groups,
                                     stacked ? visited : drawn);
    return status;
}

// The shadow pass of a record (when drop shadows show without the depth
// look), then the record's own pass.
INT16 RunWithShadow(Graph *graph, DrawEnvironment *env, DataAccess *access, AxisSpace **spaces,
                    const RiserProcs *procs, INT16 record, INT16 kind, INT16 orientation, bool stacked) {
    INT16 status = 0;
    // The shadow of record r sits three entries further on in the table, so record 1 draws
    // passes[4] first and then passes[1]. The shadow goes first so that the riser covers it. With
    // the depth look on, only the main pass runs.
    if (graph->opt2D.bDropShadow && !graph->opt2D.bDepthLook)
        status = RunPass(graph, env, access, spaces, procs->passes[record + 3], kind, orientation, stacked);
    if (status == 0) status = RunPass(graph, env, access, spaces, procs->passes[record], kind, orientation, stacked);
    return status;
}

INT16 RunPasses(Graph *graph, DrawEnvironment *env, DataAccess *access, AxisSpace **spaces, const RiserProcs *procs,
                INT16 orientation, bool stacked) {
    // An unmixed chart needs just record 0 with kind -1, which matches every series, so its series
    // are drawn in one pass whatever passKinds says.
    if (!Mixed(access)) return RunWithShadow(graph, env, access, spaces, procs, 0, -1, orientation, stacked);
    INT16 status = 0;
    for (int j = 0; j < 3 && status == 0; ++j) {
        // In a mixed chart the kind is both the record index and the series filter, and passKinds
        // sets the drawing order. With {2, 0, -1} the series of kind 2 are drawn first, those of
        // kind 0 over them, and those of kind 1 not at all. The range test also keeps k + 3 within
        // the shadow entries.
        const INT16 k = procs->passKinds[j];
        if (k < 0 || k > 2) continue;
        status = RunWithShadow(graph, env, access, spaces, procs, k, k, orientation, stacked);
    }
    return status;
}

INT16 DrawRiserPasses(Graph *graph, DrawEnvironment *env, DataAccess *access, AxisSpace **spaces,
                      const RiserProcs *procs, INT16 orientation) {
    INT16 status = RunPasses(graph, env, access, spaces, procs, orientation, false);
    using namespace vztypes2d;
    if (status == 0)
        status = DoSeriesLines(graph, env, access, orientation == 1 ? GetQDRPosVert : GetQDRPosHorz, spaces,
                               orientation);
    // Both orientations share one value callback, because it answers in category and value units
    // and not in chart positions.
    if (status == 0) status = DoLinRLines(graph, env, access, reinterpret_cast<void *>(GetQDRValueVert), spaces, orientation);
    if (status == 0) status = DoDataLabels(graph, env, access, procs->pfnDataLabel, spaces, 1);
    if (status == 0 && (graph->opt2D.nOptions & kGroupLabels))
        status = DoGroupDataLabels(graph, env, access, procs->pfnDataLabel, spaces, 1);
    if (status == 0) status = DoUserLines(graph, env, access, spaces, orientation);
    return status;
}

INT16 DrawStackedRiserPasses(Graph *graph, DrawEnvironment *env, DataAccess *access, AxisSpace **spaces,
                             const RiserProcs *procs, INT16 orientation) {
    INT16 status = RunPasses(graph, env, access, spaces, procs, orientation, true);
    using namespace vztypes2d;
    // The labels are drawn whatever the passes answered; their own answers
    // are not kept.
    if (graph->opt2D.nOptions & kGroupLabels) DoGroupDataLabels(graph, env, access, procs->pfnDataLabel, spaces, 1);
    // The label walk and the trend walk visit the stack from its start again, so InitSums stands
    // before each of them. A further walk over stacked locations added here needs its own call.
    InitSums(access, spaces);
    DoDataLabels(graph, env, access, procs->pfnDataLabel, spaces, 1);
    InitSums(access, spaces);
    if (status == 0)
        status = DoStackedLinRLines(env, access, orientation == 1 ? GetStackQDRPosVert : GetStackQDRPosHorz,
                                    GetStackQDRValueVert, spaces, orientation, graph);
    if (status == 0) status = DoUserLines(graph, env, access, spaces, orientation);
    return status;
}

// The value axes and the category axis, one of four ways.
INT16 LayOutAxes(Graph *graph, DrawEnvironment *env, DataAccess *access, AxisSpace **spaces, const AxisSpace *tmpl,
                 INT16 orientation, INT16 groups, bool stacked) {
    GraphLook &look = graph->LObj;
    NumAxis *y1 = &look.axes[kAxisY1], *y2 = &look.axes[kAxisY2], *cat = &look.axes[kAxisCategory];
    ScaleSettings *s1 = &graph->DLObj.scales[1], *s2 = &graph->DLObj.scales[2];
    const bool two = SpacesInUse(access) == 2, split = look.bSplit != 0, depth = graph->opt2D.bDepthLook != 0;
    const INT32 mirrored = orientation == 0 ? 1 : 0;
    const INT16 area = spaces[0]->ord.nAreaKind;
    auto axis = [&](NumAxis *a, ScaleSettings *st, const AxisSpace *space) {
        return DoNumAxis(access, env, graph, a, st, &space->plotBox, 0, orientation);
    };
    INT16 status = 0;
    // Two value axes: the second space gets its own axis and settings, and both axes are
    // initialised before either is drawn. If the frame is not split, both are drawn along the
    // first space's box.
    if (two) {
        spaces[1]->pValueAxis = y2;
        spaces[1]->pValueSettings = s2;
        // In an unsplit stacked chart with two axes a group holds a stack for each axis. The
        // sub-slot marks the second one, and DataLabelPos passes it to NumWhereOrdBar when it
        // looks for the bar's edges.
        if (!split && graph->opt2D.nRiserLayout == 1) spaces[1]->nBarSubSlot = 1;
        BindSpaceToLoc(graph, spaces[0]);
        BindSpaceToLoc(graph, spaces[1]);
        SetRawRange(y1, s1);
        SetRawRange(y2, s2);
        if ((status = InitOrdAxis(cat, area, groups, static_cast<INT16>(mirrored)))) return status;
        if ((status = InitNumAxis(y1, s1, stacked, split ? 1 : 0, 0))) return status;
        if ((status = InitNumAxis(y2, s2, stacked, split ? 1 : 0, 0))) return status;
        // In the depth look ImageFrameCube takes the place of the flat axes, here and in the other
        // branches, so DoNumAxis is not called.
        if (depth) return ImageFrameCube(graph, env, access, spaces, orientation);
        if ((status = axis(y1, s1, spaces[0]))) return status;
        return axis(y2, s2, split ? spaces[1] : spaces[0]);
    }
    if (split) {
        spaces[1]->pValueAxis = y2;
        // A split frame with a single value scale: both axes take their range from both settings
        // and are then initialised with the first settings, so that the two halves can be read
        // against the same scale.
        SetRawRangeSplit(y1, s1, s2);
        SetRawRangeSplit(y2, s1, s2);
        if ((status = InitOrdAxis(cat, area, groups, static_cast<INT16>(mirrored)))) return status;
        if ((status = InitNumAxis(y1, s1, stacked, 1, 0))) return status;
        if ((status = InitNumAxis(y2, s1, stacked, 1, 0))) return status;
        if (depth) {
            status = ImageFrameCube(graph, env, access, spaces, orientation);
        } else {
            if ((status = axis(y1, s1, spaces[0]))) return status;
            status = axis(y2, s2, spaces[1]);
        }
        if (status) return status;
        BindSpaceToLoc(graph, spaces[0]);
        BindSpaceToLoc(graph, spaces[1]);
        return 0;
    }
    (void)tmpl;
    BindSpaceToLoc(graph, spaces[0]);
    SetRawRange(y1, s1);
    if ((status = InitOrdAxis(cat, area, groups, static_cast<INT16>(mirrored)))) return status;
    if ((status = InitNumAxis(y1, s1, stacked, 0, 0))) return status;
    if (depth) return ImageFrameCube(graph, env, access, spaces, orientation);
    return axis(y1, s1, spaces[0]);
}

// The riser positions of a space: INT16 positions of every group, then at
// once the REAL values (unaligned), inside the handle's size.
INT16 QdrPosition(const AxisSpace *space, INT16 group) {
    INT16 v = 0;
    std::memcpy(&v, static_cast<const BYTE *>(space->pSerQDR) + 2 * group, sizeof v);
    return v;
}

// With 5 groups the values start at byte 10, so group 3 has its position at byte 6 and its value
// at byte 34. Byte 10 is no multiple of 8, which is why memcpy is used and not a REAL pointer.
REAL QdrValue(const AxisSpace *space, INT16 group, INT16 groups) {
    REAL v = 0;
    std::memcpy(&v, static_cast<const BYTE *>(space->pSerQDR) + 2 * groups + 8 * group, sizeof v);
    return v;
}

// Does no checks of its own: the caller must have a non-null buffer and a group below groups. The
// count must equal the one the readers use, AccGroupsCount, because it decides where the values
// begin.
void PutQdr(AxisSpace *space, INT16 group, INT16 groups, INT16 position, REAL value) {
    BYTE *base = static_cast<BYTE *>(space->pSerQDR);
    std::memcpy(base + 2 * group, &position, sizeof position);
    std::memcpy(base + 2 * groups + 8 * group, &value, sizeof value);
}

// Covers the buffer and the group only. The buffer has no room for a series index, so nothing here
// can tell whether it holds the series the caller has in mind.
bool QdrHolds(DataAccess *access, const AxisSpace *space, INT16 group) {
    return space->pSerQDR && group >= 0 && group < AccGroupsCount(access);
}

// The sum is formed in 32 bits and then narrowed without clamping, so box edge plus position has
// to fit an INT16.
INT16 Offset(INT32 v, INT16 by) { return static_cast<INT16>(v + by); }

}  // namespace

extern "C" {

// Kind -1 matches without asking for the current series; any other kind requires that
// AccSetCurSeries has been called.
INT16 SeriesHasRiserKind(DataAccess *access, INT16 kind) { return kind == -1 || CurrentKind(access) == kind ? 1 : 0; }

// A single series of another riser kind is enough to send an area chart to the slot spacing used
// for bars.
INT16 UseAreaSpacing(DataAccess *access) {
    if (access->chartType != vzcodes::kTypeArea && access->chartType != vzcodes::kTypeHArea) return 0;
    return Mixed(access) ? 0 : 1;
}

// Looks at the data range of the scales, not at single values, and at the second scale only when
// the look has a dual axis. Layouts other than 1 and 3 answer 0 even with negative data.
INT16 IsNegStacked(Graph *graph) {
    const INT16 layout = graph->opt2D.nRiserLayout;
    if (layout != 1 && layout != 3) return 0;
    if (graph->DLObj.scales[1].fRawMin < -kTol) return 1;
    return graph->LObj.bDualY && graph->DLObj.scales[2].fRawMin < -kTol ? 1 : 0;
}

// Sets the two ways a space is asked for a riser: pfnLoc serves the drawing passes and the stacked
// trends, pfnBothLoc the data labels, which need both ends for their box. Stacks with negative
// values or the depth look use the two-ended form for drawing too. The choice rests on layout, raw
// minimum and depth look, so a space must be bound again if one of them changes.
AxisSpace *BindSpaceToLoc(Graph *graph, AxisSpace *space) {
    const bool plain = !IsNegStacked(graph) && !graph->opt2D.bDepthLook;
    switch (graph->opt2D.nRiserLayout) {
        case 1:
            space->pfnBothLoc = GetStackBothLoc;
            space->pfnLoc = plain ? GetStackFarLoc : GetStackBothLoc;
            break;
        case 3:
            space->pfnBothLoc = GetStackPerBothLoc;
            space->pfnLoc = plain ? GetStackPerFarLoc : GetStackPerBothLoc;
            break;
        default:
            space->pfnBothLoc = GetAbsBothLoc;
            space->pfnLoc = graph->opt2D.bDepthLook ? GetAbsBothLoc : GetAbsLoc;
    }
    return space;
}

INT16 DrawSeriesRisers(DrawEnvironment *env, Graph *graph, const AxisSpace *tmpl, DataAccess *access,
                       const RiserProcs *procs, INT16 orientation) {
    if (graph->opt2D.nRiserLayout == 3 && graph->DLObj.scales[1].bLog) return kPercentOnLog;
    // Both spaces are copies, so splitting their boxes leaves tmpl->plotBox whole. The category
    // axis and the divider below still need that full box.
    AxisSpace first = *tmpl, second = *tmpl;
    AxisSpace *spaces[2] = {&first, &second};
    const INT16 seriesCount = AccSeriesCount(access), groups = AccGroupsCount(access);
    GraphLook &look = graph->LObj;
    const Box16 &box = tmpl->plotBox;
    const bool split = look.bSplit != 0;
    INT16 middle = 0;
    if (orientation == 1) {
        first.nCatLength = second.nCatLength = static_cast<INT16>(box.right - box.left);
        if (split) {
            // With top 1000 and bottom 200 the middle is 600: the first space keeps 600 to 1000
            // and the second 200 to 600. In the horizontal case the first space is the right half
            // and the second the left.
            middle = static_cast<INT16>((box.top + box.bottom) / 2);
            first.plotBox.bottom = middle;
            second.plotBox.top = middle;
        }
        // Measured after the split, so each half gets its own shorter value length, 400 in the
        // example above, while the category length stays that of the full box.
        for (AxisSpace *s : spaces) s->nValueLength = static_cast<INT16>(s->plotBox.top - s->plotBox.bottom);
    } else {
        first.nCatLength = second.nCatLength = static_cast<INT16>(box.top - box.bottom);
        if (split) {
            middle = static_cast<INT16>((box.right + box.left) / 2);
            first.plotBox.left = middle;
            second.plotBox.right = middle;
        }
        for (AxisSpace *s : spaces) s->nValueLength = static_cast<INT16>(s->plotBox.right - s->plotBox.left);
    }
    NumAxis *cat = &look.axes[kAxisCategory];
    // The axis that runs up the chart goes first and the one across it second, so value and
    // category change places with the orientation.
    for (int i = 0; i < 2; ++i) {
        NumAxis *value = &look.axes[i == 0 ? kAxisY1 : kAxisY2];
        if (orientation == 1)
            BindDTXTPlace(value, cat, spaces[i]);
        else
            BindDTXTPlace(cat, value, spaces[i]);
    }
    const bool stacked = graph->opt2D.nRiserLayout == 1 || graph->opt2D.nRiserLayout == 3;
    const INT32 mirrored = orientation == 0 ? 1 : 0;
    if (UseAreaSpacing(access))
        SetAreaOrdSpacing(graph, &first.ord, seriesCount, groups, 0, first.nCatLength, mirrored);
    else
        SetOrdSpacing(graph, &first.ord, PlainSeries(access), groups, first.nCatLength, mirrored);
    // Both spaces share one spacing, so a series and group have the same slot whichever axis they
    // belong to. LayOutAxes reads nAreaKind from it, so the spacing must be set before the axes
    // are laid out.
    second.ord = first.ord;
    INT16 status = 0;
    // Drawn before axes and risers, so these lie over it. An index outside the line table leaves
    // the instrument null, and the line is still requested.
    if (split && graph->opt2D.bDividerLine) {
        LineInst *divider = nullptr;
        const VarArray<HandlePtr<LineInst>> &t = look.lineTable;
        if (graph->opt2D.nDividerLine >= 0 && graph->opt2D.nDividerLine < VarCount(t))
            divider = t.items[graph->opt2D.nDividerLine];
        status = orientation == 1
                     ? ImageFrameLine(env, divider, middle, box.left, box.right, 1, kObjDivider, 0, -3)
                     : ImageFrameLine(env, divider, middle, box.bottom, box.top, 0, kObjDivider, 0, -3);
        if (status) return status;
    }
    if ((status = LayOutAxes(graph, env, access, spaces, tmpl, orientation, groups, stacked))) return status;
    if (!graph->opt2D.bDepthLook &&
        (status = DoOrdAxis(env, graph, access, cat, &tmpl->plotBox, 0, static_cast<INT16>(orientation == 0 ? 1 : 0), 0)))
        return status;
    // From here to UnlockSums there must be no early return, or the handles would stay locked.
    // That is why the drawing status is kept and only examined after the unlock.
    LockSums(access, spaces, graph->ahGroupTotals, graph->ahGroupNegTotals, graph->ahGroupSums, graph->ahGroupNegSums,
             graph->ahSerQDR);
    status = stacked ? DrawStackedRiserPasses(graph, env, access, spaces, procs, orientation)
                     : DrawRiserPasses(graph, env, access, spaces, procs, orientation);
    UnlockSums(access, graph->ahGroupTotals, graph->ahGroupNegTotals, graph->ahGroupSums, graph->ahGroupNegSums,
               graph->ahSerQDR);
    if (status == 0) return DoColorLegend(env, graph, access, 1);
    return status;
}

INT16 DoStackedLinRLines(DrawEnvironment *env, DataAccess *access, VzPosProc position, VzValueProc value, AxisSpace **spaces,
                         INT16 orientation, Graph *graph) {
    return vztypes2d::StackedTrends(env, access, position, value, spaces, orientation, graph, graph->opt2D.nOptions);
}

}  // extern "C"

INT16 vztypes2d::StackedTrends(DrawEnvironment *env, DataAccess *access, VzPosProc position, VzValueProc value,
                               AxisSpace **spaces, INT16 orientation, Graph *graph, INT16 locationFlags) {
    const INT16 seriesCount = AccSeriesCount(access), groups = AccGroupsCount(access);
    // For each series the loop fills the space's buffer with the positions and values of all
    // groups, then lets DrawStackedCurves read them back through the position and value callbacks.
    // The buffer holds one series at a time, so the curves must be drawn before the next series
    // overwrites it.
    InitSums(access, spaces);
    INT16 status = 0, count = 0;
    for (INT16 s = 0; s < seriesCount && status == 0; ++s) {
        AccSetCurSeries(access, s);
        AxisSpace *space = spaces[CurrentSplit(access)];
        _assert(space != nullptr, "pSpace", kModule, __LINE__);
        if (!space) continue;
        const INT16 kind = CurrentKind(access);
        if (space->pSerQDR)
            for (INT16 g = 0; g < groups; ++g) {
                INT16 pos[2] = {0, 0};
                // Hides the callback parameter of the same name inside this loop only; the
                // DrawStackedCurves call further down passes the callback again.
                REAL value = 0;
                // A series of another riser kind does not stand on the stack, so it is placed by
                // its own value and the space's stacked location is not called for it.
                if (kind != 0)
                    GetAbsLoc(access, space, s, g, 0, pos, &value, 0);
                else
                    space->pfnLoc(access, space, s, g, 0, pos, &value, locationFlags);
                PutQdr(space, g, groups, pos[0], value);
            }
        status = vztypes2d::DrawStackedCurves(graph, env, access, count, AccSeriesCon2Abs(access, s), space,
                                              orientation, position, value);
        // Only plain series advance the count, so a curve is numbered by its place among the
        // stacked series and not by s.
        if (kind == 0) ++count;
    }
    return status;
}

extern "C" {

// A riser's far end: the value along the axis, the slot across it; the
// stacked ones read the position from the space's buffer.
static INT16 RiserPos(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16 *x, INT16 *y,
                      bool vertical, bool stacked) {
    // Positions and slots are relative to the plot box, and its edges are added at the end: with
    // left 100, bottom 200, position 300 and slot 50 a vertical riser answers x 150, y 500. The
    // stacked form always reports the point as placed; without a usable buffer entry it answers
    // the box edge.
    INT16 pos[2] = {0, 0}, slot = 0;
    REAL value = 0;
    INT16 placed = 1;
    if (stacked)
        pos[0] = QdrHolds(access, space, group) ? QdrPosition(space, group) : 0;
    else
        placed = GetAbsLoc(access, space, series, group, 0, pos, &value, 0);
    NumWhereOrd(&space->ord, series, group, &slot);
    *(vertical ? y : x) = Offset(pos[0], vertical ? space->plotBox.bottom : space->plotBox.left);
    *(vertical ? x : y) = Offset(slot, vertical ? space->plotBox.left : space->plotBox.bottom);
    return placed;
}

INT16 GetQDRPosVert(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16 *x, INT16 *y) {
    return RiserPos(access, space, series, group, x, y, true, false);
}

INT16 GetQDRPosHorz(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16 *x, INT16 *y) {
    return RiserPos(access, space, series, group, x, y, false, false);
}

// Valid only while the buffer holds this series, as it does during StackedTrends. The series
// argument affects just the slot across the axis, not the height.
INT16 GetStackQDRPosVert(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16 *x, INT16 *y) {
    return RiserPos(access, space, series, group, x, y, true, true);
}

INT16 GetStackQDRPosHorz(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16 *x, INT16 *y) {
    return RiserPos(access, space, series, group, x, y, false, true);
}

// Turns the slot back into category units by its share of the axis length: slot 250 of 1000 on an
// axis from 0 to 8 gives x = 2. A zero length answers the axis minimum, which avoids the division,
// and without a category axis x is 0.
INT16 GetQDRValueVert(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, REAL *x, REAL *y) {
    INT16 pos[2] = {0, 0}, slot = 0;
    const INT16 placed = GetAbsLoc(access, space, series, group, 0, pos, y, 0);
    NumWhereOrd(&space->ord, series, group, &slot);
    const NumAxis *cat = space->pCatAxis;
    const REAL min = cat ? cat->fMin : 0, max = cat ? cat->fMax : 0;
    *x = space->nCatLength ? min + static_cast<REAL>(slot) / space->nCatLength * (max - min) : min;
    return placed;
}

// Here x is simply the group number counted from 1, unlike the interpolated x of GetQDRValueVert,
// so results of the two must not be mixed in one fit. A group outside the buffer gives y = 0 and
// still counts as placed.
INT16 GetStackQDRValueVert(DataAccess *access, AxisSpace *space, INT16, INT16 group, REAL *x, REAL *y) {
    *x = group + 1;
    *y = QdrHolds(access, space, group) ? QdrValue(space, group, AccGroupsCount(access)) : 0;
    return 1;
}

INT16 RADAR_GetStackQDRValue(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, REAL *x, REAL *y) {
    return GetStackQDRValueVert(access, space, series, group, x, y);
}

// The two ends come from items 2 and 3 of the same point and share one coordinate across the axis.
// All four outputs are written in any case, but the answer is 1 only if both ends could be placed.
static INT16 ErrorBarPos(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16 *x1, INT16 *y1,
                         INT16 *x2, INT16 *y2, bool vertical) {
    INT16 low[2] = {0, 0}, high[2] = {0, 0}, slot = 0;
    REAL value = 0;
    const INT16 a = GetAbsLoc(access, space, series, group, 2, low, &value, 0);
    const INT16 b = GetAbsLoc(access, space, series, group, 3, high, &value, 0);
    NumWhereOrd(&space->ord, series, group, &slot);
    const INT16 along = vertical ? space->plotBox.bottom : space->plotBox.left;
    const INT16 across = Offset(slot, vertical ? space->plotBox.left : space->plotBox.bottom);
    *(vertical ? y1 : x1) = Offset(low[0], along);
    *(vertical ? y2 : x2) = Offset(high[0], along);
    *(vertical ? x1 : y1) = *(vertical ? x2 : y2) = across;
    return a && b ? 1 : 0;
}

INT16 GetERRBPosVert(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16 *x1, INT16 *y1, INT16 *x2,
                     INT16 *y2) {
    return ErrorBarPos(access, space, series, group, x1, y1, x2, y2, true);
}

INT16 GetERRBPosHorz(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16 *x1, INT16 *y1, INT16 *x2,
                     INT16 *y2) {
    return ErrorBarPos(access, space, series, group, x1, y1, x2, y2, false);
}

// Works out the box a label refers to, then the text. The series must be the current one, since
// its kind is read from there. Series of another riser kind are located by their own value, plain
// ones through the space's pfnBothLoc.
static INT16 DataLabelPos(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16 format, Box16 *box,
                          char *text, INT16 options, INT16 barSlot, bool vertical) {
    INT32 bits = 0;
    AccGraphInfoBits(access->chartType, &bits);
    const INT16 kind = CurrentKind(access);
    INT16 pos[2] = {0, 0};
    REAL value = 0;
    const INT16 placed = kind != 0 ? GetAbsBothLoc(access, space, series, group, 0, pos, &value, 0)
                                   : space->pfnBothLoc(access, space, series, group, 0, pos, &value, options);
    const INT16 along = vertical ? space->plotBox.bottom : space->plotBox.left;
    const INT16 across = vertical ? space->plotBox.left : space->plotBox.bottom;
    const bool pointRisers = (bits & kPointsAreRisers) != 0;
    // The box is a marker square for a plain series in a chart of points, or for a series of
    // another kind in a chart of bars. The two remaining cases get the rectangle of a bar.
    if ((pointRisers && kind == 0) || (!pointRisers && kind != 0)) {
        INT16 middle = 0;
        NumWhereOrd(&space->ord, -1, group, &middle);
        // With c = 500, m = 300 and a marker size of 41, h is 20 and the vertical box is left 280,
        // top 520, right 320, bottom 480. Top is the larger number, as in the other boxes here.
        const INT32 c = pos[0] + along, m = middle + across, h = GetQDRMarkerSize(access) / 2;
        *box = vertical ? Box16{Offset(m - h, 0), Offset(c + h, 0), Offset(m + h, 0), Offset(c - h, 0)}
                        : Box16{Offset(c - h, 0), Offset(m + h, 0), Offset(c + h, 0), Offset(m - h, 0)};
    } else {
        REAL start = 0, end = 0;
        NumWhereOrdBar(&space->ord, barSlot, group, space->nBarSubSlot, &start, &end);
        // The two ends may come in either order, so they are sorted to keep the box upright: ends
        // 300 and 120 with the edge at 50 give lo 170 and hi 350.
        const INT16 lo = static_cast<INT16>(std::min(pos[0], pos[1]) + along);
        const INT16 hi = static_cast<INT16>(std::max(pos[0], pos[1]) + along);
        const INT16 s = Offset(static_cast<INT32>(start), across), e = Offset(static_cast<INT32>(end), across);
        *box = vertical ? Box16{s, hi, e, lo} : Box16{lo, e, hi, s};
    }
    // A null text asks for the box alone. Otherwise the text is written even for a point that was
    // not placed, so the caller has to check the answer before showing it.
    if (text) vzlayout::FormatLabel(vzlayout::InfoOf(access), value, format, 260, access->curColumn, access->curRow, text);
    return placed;
}

INT16 GetDTXTPosVert(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16 format, Box16 *box,
                     char *text, INT16 options, INT16 barSlot) {
    return DataLabelPos(access, space, series, group, format, box, text, options, barSlot, true);
}

INT16 GetDTXTPosHorz(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16 format, Box16 *box,
                     char *text, INT16 options, INT16 barSlot) {
    return DataLabelPos(access, space, series, group, format, box, text, options, barSlot, false);
}

}  // extern "C"
