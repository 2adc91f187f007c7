// Raw data limits of the bound data: the least and greatest value each axis
// must show, and the per-group sums the stacked and percent drawers read.
#include <algorithm>

#include "acc.h"
#include "graph.h"
#include "vz_core.h"
#include "vz_codes.h"

using vzacc::kAxisNone;
using vzacc::kAxisX;
using vzacc::kAxisY;
using vzacc::kAxisZ;

namespace {

// Fills the raw minimum and maximum of the four scale records and prepares the per-group arrays
// for stacked and percent charts. FindLimits drives it: limits supplied by the host's callback are
// used if complete, otherwise one data pass suited to the chart type computes them, and user lines
// and precalculated limits then widen the result. The passes share the data access's current node,
// so a series attribute or value is read only after AccSetCurNode has succeeded. The arrays stay
// on the graph after the pass until DestroyLimits releases them.
constexpr char kModule[] = "Com_stat";

// Scale records of the data look, in the order X, Y1, Y2, Z.
enum { kScaleX = 0, kScaleY1 = 1, kScaleY2 = 2, kScaleZ = 3 };

// Type indexes whose limits follow the stacking mode.
bool IsStackable(INT16 type) {
    using namespace vzcodes;
    switch (type) {
        case kTypeArea: case kTypeBars: case kTypeHArea: case kTypeHBars: case kTypeHLines: case kTypeLines:
        case kTypeRadar: case kTypeURadarArea: return true;
        default: return false;
    }
}

bool DrawsNoValueAxis(INT16 type) {
    using namespace vzcodes;
    return type == kTypeMultPie || type == kTypePie || type == kTypePieBar || type == kTypeTable;
}

using vzcodes::kTypeGantt;

ScaleSettings &Scale(Graph *graph, int index) { return graph->DLObj.scales[index]; }

// Widen can only move limits outwards, so a pass must reset the scales it fills or values from an
// earlier pass would remain in them.
void ResetScale(Graph *graph, int index) {
    SetBounds(&Scale(graph, index).fRawMin, &Scale(graph, index).fRawMax, 0);
}

// Limits of 2 and 8 widened by 10 and 10 become 2 and 10; a single value is passed as both ends.
void Widen(Graph *graph, int index, REAL low, REAL high) {
    ScaleSettings &s = Scale(graph, index);
    s.fRawMin = std::min(s.fRawMin, low);
    s.fRawMax = std::max(s.fRawMax, high);
}

INT16 SplitAxisCount(const Graph *graph) { return graph->LObj.bDualY ? 2 : 1; }

// The split axis of the current series: 1 on the second value axis.
INT16 SeriesSplitAxis(DataAccess *access) {
    // Reads the series of the current node, so AccSetCurNode must come first. Any nonzero setting
    // means the second axis.
    INT16 second = 0;
    AccSeriesItemAsInt(access, &second, 1);
    return second ? 1 : 0;
}

// The scale record a value item measured on `axis` widens for the current
// series; -1 for an item on no known axis.
int TargetScale(DataAccess *access, INT16 axis) {
    switch (axis) {
        case kAxisX: return kScaleX;
        // Only the Y axis depends on the series; X and Z have one record each.
        case kAxisY: return SeriesSplitAxis(access) ? kScaleY2 : kScaleY1;
        case kAxisZ: return kScaleZ;
        default:
            vzcore::RecordDiagnostic("FALSE");
            return -1;
    }
}

// The value items that are available and measured on an axis, with the axis.
struct MeasuredItem {
    INT16 item;
    INT16 axis;
};

// Tries the five item slots and keeps slot and axis together, as the slot is needed later to read
// values. The axis starts as kAxisNone, so an item for which none is reported is left out.
int MeasuredItems(DataAccess *access, MeasuredItem (&items)[5]) {
    int n = 0;
    for (INT16 item = 0; item < 5; ++item) {
        INT16 available = 0, axis = kAxisNone;
        AccQDItemAsAvailable(access, &available, item);
        AccQDItemAsNumAxis(access, &axis, item);
        if (available && axis != kAxisNone) items[n++] = {item, axis};
    }
    return n;
}

// Whether a point counts for the limits while suppression is on.
bool PointCounts(Graph *graph, INT16 series, INT16 group, INT16 least) {
    if (!vzcore::PointSuppressionOn(graph)) return true;
    const INT16 percent = vzcore::PointSuppressPercent(graph, series, group);
    if (percent < 0 || percent > 100)
        vzcore::RecordDiagnostic("(suppressRec.nPercent >= 0) && (suppressRec.nPercent <= 100)");
    // An out-of-range percentage is recorded but still compared. With a least of 100, as
    // ScatterLimits passes, a point at 99 is ignored and one at 100 counts.
    return percent >= least;
}

// Treats the handle's value as the address of the REAL array; valid indexes are the groups it was
// allocated for.
REAL *Sums(MEMHDL handle) { return reinterpret_cast<REAL *>(handle); }

// Always asks for at least one element, so null means a failed allocation even when there are no
// groups. Arrays that are added to must be requested cleared.
MEMHDL AllocSums(INT16 groups, bool clear) {
    const INT32 bytes = static_cast<INT32>(sizeof(REAL)) * std::max<INT16>(groups, 1);
    return clear ? _AllocHandleClear(bytes, kModule, __LINE__) : _AllocHandle(bytes, kModule, __LINE__);
}

// Takes the handle by reference and nulls it, so freeing twice does nothing the second time. The
// cleanup paths rely on this when only some arrays exist.
void FreeSums(MEMHDL &handle) {
    if (handle) _FreeHandle(handle, kModule, __LINE__);
    handle = nullptr;
}

void FreeSplitAxis(Graph *graph, int axis) {
    FreeSums(graph->ahGroupSums[axis]);
    FreeSums(graph->ahGroupNegSums[axis]);
    FreeSums(graph->ahGroupTotals[axis]);
    FreeSums(graph->ahGroupNegTotals[axis]);
}

// Walks every visible series and group whose item reads.
template <typename Visit>
void ForEachReadable(DataAccess *access, INT16 item, Visit visit) {
    const INT16 series = AccSeriesCount(access), groups = AccGroupsCount(access);
    for (INT16 s = 0; s < series; ++s)
        for (INT16 g = 0; g < groups; ++g) {
            // A node that cannot be made current is skipped. The access still stands on series s
            // and group g while the visitor runs, which is what lets visitors ask for the series'
            // split axis.
            if (AccSetCurNode(access, s, g)) continue;
            REAL value = 0.0;
            if (AccQDItemAsReal(access, &value, item) == 0) visit(s, g, value);
        }
}

// Overwrites the graph's array handles without freeing them, so DestroyLimits must have run since
// the last pass. On a failed allocation the current axis is released and 8 returned; an earlier
// axis keeps its arrays until DestroyLimits.
INT16 PercentY(Graph *graph, DataAccess *access, bool computeLimits) {
    const INT16 groups = AccGroupsCount(access);
    for (int axis = 0; axis < SplitAxisCount(graph); ++axis) {
        graph->ahGroupSums[axis] = AllocSums(groups, false);
        graph->ahGroupNegSums[axis] = AllocSums(groups, false);
        graph->ahGroupTotals[axis] = AllocSums(groups, true);
        graph->ahGroupNegTotals[axis] = AllocSums(groups, true);
        if (!graph->ahGroupSums[axis] || !graph->ahGroupNegSums[axis] || !graph->ahGroupTotals[axis] ||
            !graph->ahGroupNegTotals[axis]) {
            FreeSplitAxis(graph, axis);
            return 8;
        }
    }
    bool negative = false;
    ForEachReadable(access, 0, [&](INT16, INT16 g, REAL value) {
        // With a single axis the index is clamped to 0, so a series marked for the second axis is
        // added to the first instead of to arrays that were not allocated.
        const INT16 axis = std::min<INT16>(SeriesSplitAxis(access), SplitAxisCount(graph) - 1);
        // Signs are summed apart so they do not cancel: 30, 70 and -20 in one group give totals of
        // 100 and -20.
        if (value >= 0.0) {
            Sums(graph->ahGroupTotals[axis])[g] += value;
        } else {
            Sums(graph->ahGroupNegTotals[axis])[g] += value;
            negative = true;
        }
    });
    // Percent charts are scaled in fractions, so the limits do not depend on the sizes of the
    // values: 0 to 1, or -1 to 1 once any negative value was read. Both Y records get the same
    // limits.
    if (computeLimits)
        for (int index : {kScaleY1, kScaleY2}) {
            Scale(graph, index).fRawMin = negative ? -1.0 : 0.0;
            Scale(graph, index).fRawMax = 1.0;
        }
    return 0;
}

INT16 StackedY(Graph *graph, DataAccess *access, bool computeLimits) {
    const INT16 groups = AccGroupsCount(access);
    const int axes = SplitAxisCount(graph);
    // Emphasis sums and other-emphasis sums, positive and negative, per axis.
    MEMHDL work[2][4] = {};
    auto freeWork = [&](int axis) {
        for (MEMHDL &h : work[axis]) FreeSums(h);
    };
    for (int axis = 0; axis < axes; ++axis) {
        graph->ahGroupSums[axis] = AllocSums(groups, true);
        graph->ahGroupNegSums[axis] = AllocSums(groups, true);
        bool ok = graph->ahGroupSums[axis] && graph->ahGroupNegSums[axis];
        for (MEMHDL &h : work[axis]) ok = (h = AllocSums(groups, true)) != nullptr && ok;
        if (!ok) {
            FreeSplitAxis(graph, axis);
            // The work arrays of the axes already done must go too, as they are local and
            // DestroyLimits cannot reach them.
            for (int a = 0; a <= axis; ++a) freeWork(a);
            return 8;
        }
    }
    if (computeLimits) {
        ResetScale(graph, kScaleY1);
        ResetScale(graph, kScaleY2);
        ForEachReadable(access, 0, [&](INT16, INT16 g, REAL value) {
            const INT16 axis = std::min<INT16>(SeriesSplitAxis(access), static_cast<INT16>(axes - 1));
            INT16 emphasis = 0;
            AccSeriesItemAsInt(access, &emphasis, 2);
            const bool neg = value < 0.0;
            // Each emphasis class stacks by itself: class 0 goes into the graph's arrays, class 1
            // into work slots 2 and 3, and other values into slots 0 and 1. With 5 and 7 in class
            // 0 and 10 in class 1, the group reaches 12, not 22.
            MEMHDL target = emphasis == 0 ? (neg ? graph->ahGroupNegSums[axis] : graph->ahGroupSums[axis])
                            : emphasis == 1 ? work[axis][neg ? 3 : 2]
                                            : work[axis][neg ? 1 : 0];
            Sums(target)[g] += value;
        });
        for (int axis = 0; axis < axes; ++axis) {
            ScaleSettings &s = Scale(graph, axis == 0 ? kScaleY1 : kScaleY2);
            for (INT16 g = 0; g < groups; ++g) {
                // The sums start at zero, so the maximum cannot end below 0 nor the minimum above
                // it, and the base of the stack stays within the limits.
                s.fRawMax = std::max({s.fRawMax, Sums(graph->ahGroupSums[axis])[g], Sums(work[axis][0])[g],
                                     Sums(work[axis][2])[g]});
                s.fRawMin = std::min({s.fRawMin, Sums(graph->ahGroupNegSums[axis])[g], Sums(work[axis][1])[g],
                                     Sums(work[axis][3])[g]});
            }
        }
    }
    for (int axis = 0; axis < axes; ++axis) freeWork(axis);
    return 0;
}

// Plain limits of every measured item; with `entries` above 1 the running
// sums of the positive values over the data entries instead.
void ScatterLimits(Graph *graph, DataAccess *access, INT16 entries) {
    for (int index = 0; index < 4; ++index) ResetScale(graph, index);
    MeasuredItem items[5];
    const int n = MeasuredItems(access, items);
    const INT16 series = AccSeriesCount(access), groups = AccGroupsCount(access);
    for (int i = 0; i < n; ++i)
        for (INT16 s = 0; s < series; ++s)
            for (INT16 g = 0; g < groups; ++g) {
                if (AccSetCurNode(access, s, g)) continue;
                // Looked up inside the loops because the Y record depends on the series that
                // AccSetCurNode has just made current.
                const int target = TargetScale(access, items[i].axis);
                if (target < 0) continue;
                if (entries < 2) {
                    REAL value = 0.0;
                    if (AccQDItemAsReal(access, &value, items[i].item) == 0 && PointCounts(graph, s, g, 100))
                        Widen(graph, target, value, value);
                    continue;
                }
                REAL sum = 0.0;
                for (INT16 e = 0; e < entries; ++e) {
                    access->curEntry = e;
                    REAL value = 0.0;
                    if (AccQDItemAsReal(access, &value, items[i].item)) continue;
                    // Negative entries add nothing, yet the sum so far is still recorded. Entries
                    // 4, -3 and 6 give sums of 4, 4 and 10, so the limits become 4 and 10.
                    if (value > 0.0) sum += value;
                    if (PointCounts(graph, s, g, 100)) Widen(graph, target, sum, sum);
                }
                // Goes back to the first entry so that later reads through this access do not stay
                // on the last one.
                access->curEntry = 0;
            }
}

}  // namespace

namespace vzcore {

// Point suppression: the process-wide switch (339) and the point's
// suppression record (340), read as attributes.
INT16 PointSuppressionOn(Graph *graph) {
    INT16 on = 0;
    // Anything but a result of 1 counts as suppression being off, and PointCounts then accepts
    // every point.
    return GetItemAttr(graph, 1, nullptr, 339, &on) == 1 ? on : 0;
}

INT16 PointSuppressPercent(Graph *graph, INT16 series, INT16 group, INT16 target) {
    RiserEffectRequest request{};
    request.series = series;
    request.group = group;
    request.nReadTarget = target;
    // If the record cannot be read the point is taken as 100 percent, so PointCounts keeps it.
    return GetItemAttr(graph, 1, nullptr, 340, &request) == 1 ? request.nPercent : 100;
}

}  // namespace vzcore

extern "C" {

// Returns 1 only if no transfer count is set, a callback exists and it answers for every measured
// item's scales. A refusal part way leaves earlier scales already written, which is why FindLimits
// sets all four again before computing.
INT16 RawLimitsValid(Graph *graph, DataAccess *access) {
    const GraphDataInfo *info = GraphInfo(graph);
    if (info->nTransferCount > 0 || !info->pfnLimits) return 0;
    MeasuredItem items[5];
    const int n = MeasuredItems(access, items);
    for (int i = 0; i < n; ++i) {
        struct Ask {
            INT16 code;
            int scale;
        } asks[2];
        // Two slots are enough because an item has one axis, and only Y with dual axes needs two
        // questions, codes 0 and 1.
        int count = 0;
        if (items[i].axis == kAxisX) asks[count++] = {2, kScaleX};
        if (items[i].axis == kAxisY) {
            asks[count++] = {0, kScaleY1};
            if (graph->LObj.bDualY) asks[count++] = {1, kScaleY2};
        }
        if (items[i].axis == kAxisZ) asks[count++] = {3, kScaleZ};
        for (int a = 0; a < count; ++a) {
            ScaleSettings &s = Scale(graph, asks[a].scale);
            if (!info->pfnLimits(asks[a].code, &s.fRawMin, &s.fRawMax, info->pContext)) return 0;
        }
    }
    return 1;
}

INT16 GetRawLimits(Graph *graph, INT16 axis, REAL *minimum, REAL *maximum) {
    // The caller's axis numbers run Y1, Y2, X, Z, while the records start with X: axis 2 therefore
    // reads record 0. Either output pointer may be null.
    static constexpr int kScaleOfAxis[4] = {kScaleY1, kScaleY2, kScaleX, kScaleZ};
    if (axis < 0 || axis > 3) return 10;
    const ScaleSettings &s = Scale(graph, kScaleOfAxis[axis]);
    if (minimum) *minimum = s.fRawMin;
    if (maximum) *maximum = s.fRawMax;
    return 0;
}

// Resets and fills only the two Y records, leaving X and Z alone. Point suppression is not
// consulted here.
INT16 DataLimAbsoluteY(Graph *graph, DataAccess *access) {
    ResetScale(graph, kScaleY1);
    ResetScale(graph, kScaleY2);
    ForEachReadable(access, 0, [&](INT16, INT16, REAL value) {
        Widen(graph, SeriesSplitAxis(access) ? kScaleY2 : kScaleY1, value, value);
    });
    return 0;
}

INT16 DataLimScat(Graph *graph, DataAccess *access) {
    ScatterLimits(graph, access, 0);
    return 0;
}

INT16 DataLimScat4D(Graph *graph, DataAccess *access) {
    // The lesser count keeps the entry index within both the graph and the access. Below 2,
    // ScatterLimits falls back to plain values.
    ScatterLimits(graph, access, std::min(graph->nEntryCount, access->entryCount));
    return 0;
}

INT16 DataLimGantt(Graph *graph, DataAccess *access) {
    for (int index = 0; index < 4; ++index) ResetScale(graph, index);
    const INT16 series = AccSeriesCount(access), groups = AccGroupsCount(access);
    for (INT16 s = 0; s < series; ++s)
        for (INT16 g = 0; g < groups; ++g) {
            REAL start = 0.0, length = 0.0;
            if (AccSetCurNode(access, s, g) || AccQDItemAsReal(access, &start, 0) ||
                AccQDItemAsReal(access, &length, 1))
                continue;
            // Item 0 is the start and item 1 the length, so a bar starting at 10 with length 5
            // widens the axis to 10 and 15. A bar missing either value is left out.
            Widen(graph, SeriesSplitAxis(access) ? kScaleY2 : kScaleY1, start, start + length);
        }
    return 0;
}

INT16 DataLimStackedY(Graph *graph, DataAccess *access, INT16 computeLimits) {
    return StackedY(graph, access, computeLimits != 0);
}

INT16 DataLimPercentY(Graph *graph, DataAccess *access, INT16 computeLimits) {
    return PercentY(graph, access, computeLimits != 0);
}

// Released handles are nulled, so a repeated call, or one after a pass that made no arrays, does
// nothing.
INT16 DestroyLimits(Graph *graph, DataAccess *) {
    // Both split axes: a pass whose second axis was switched off since the
    // sums were made must not leave them behind.
    for (int axis = 0; axis < 2; ++axis) FreeSplitAxis(graph, axis);
    return 0;
}

INT16 FindLimits(Graph *graph, DataAccess *access) {
    const INT16 type = graph->LObj.nTypeIndex;
    const INT16 engineClass = graph->LObj.nEngineClass;
    const INT16 mode = graph->opt2D.nRiserLayout;
    // Only layouts 1 and 3 need group sums, stacked and percent respectively; in other layouts
    // these types take the plain scatter limits.
    const bool stackable = engineClass == 2 && IsStackable(type) && (mode == 1 || mode == 3);
    INT16 status = 0;
    if (!RawLimitsValid(graph, access)) {
        // Sets all four records before a pass is chosen. Chart types and engine classes without a
        // pass of their own keep these bounds.
        for (int index = 0; index < 4; ++index) SetBounds(&Scale(graph, index).fRawMin, &Scale(graph, index).fRawMax, 1);
        if (engineClass == 2) {
            if (stackable)
                status = mode == 1 ? DataLimStackedY(graph, access, 1) : DataLimPercentY(graph, access, 1);
            else if (type == kTypeGantt)
                DataLimGantt(graph, access);
            else if (!DrawsNoValueAxis(type))
                DataLimScat(graph, access);
        } else if (engineClass == 3) {
            if (graph->nEntryCount < 2)
                DataLimScat(graph, access);
            else
                DataLimScat4D(graph, access);
        }
    } else if (stackable) {
        // The host's limits stand, but the pass still runs with computeLimits 0 so that the
        // per-group arrays are allocated on the graph.
        status = mode == 1 ? DataLimStackedY(graph, access, 0) : DataLimPercentY(graph, access, 0);
    }
    static constexpr int kScaleOfAxis[4] = {kScaleY1, kScaleY2, kScaleX, kScaleZ};
    // Applied to host and computed limits alike, so an enabled line outside the data still falls
    // within its axis. Its axis number uses the same order as GetRawLimits.
    for (const UserLine &ref : graph->trend.userLines)
        if (ref.bEnabled && ref.nAxis >= 0 && ref.nAxis <= 3)
            Widen(graph, kScaleOfAxis[ref.nAxis], ref.value, ref.value);
    if (graph->trend.bPreCalc) Widen(graph, kScaleY1, graph->trend.preCalcMin, graph->trend.preCalcMax);
    // Nonzero only when a stacked or percent pass could not allocate its arrays; the widening
    // above has been done even then.
    return status;
}

}  // extern "C"
