// Precalculated trend lines of scrolled report charts: the mean,
// standard-deviation, linear and natural-log lines of a host's whole data,
// stored per series in the graph and drawn in place of fits of the visible
// window while the graph's precalculation flag is set. The two regression
// lines follow the scroll position so that they keep their place.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <vector>

#include "c2d_fit.h"
#include "drawenv.h"
#include "vz_codes.h"

namespace {

using vzcodes::kOutOfMemory;
// Computes trend figures once over a given number of rows and columns and keeps them per series in
// the graph, for drawing later without the data. PreCalcCurves binds the data, builds an axis
// space and runs the statistics each series look asks for; these write the records and widen the
// graph's precalculated value range. The ShowPreCalc functions only read the records, so they
// depend on an earlier run. Records and looks are indexed by absolute series, while data access
// uses the current series numbering. A NaN in a regression's r marks it as not fitted.
constexpr REAL kLargest = std::numeric_limits<REAL>::max();
constexpr REAL kNoFit = std::numeric_limits<REAL>::quiet_NaN();

// Chart types whose statistics run over the X value axis.
using vzcodes::kTypeBubble, vzcodes::kTypeHBubble, vzcodes::kTypeHScatter, vzcodes::kTypePolar, vzcodes::kTypeScatter;

// The record's fields are unaligned: every REAL goes through memcpy at its
// offset.
#define FIELD(name) offsetof(PreCalcLine, name)
// The offset must come from FIELD on a REAL member, since nothing here checks it.
REAL Get(const PreCalcLine *rec, size_t offset) {
    REAL v;
    std::memcpy(&v, reinterpret_cast<const BYTE *>(rec) + offset, sizeof v);
    return v;
}
void Put(PreCalcLine *rec, size_t offset, REAL v) { std::memcpy(reinterpret_cast<BYTE *>(rec) + offset, &v, sizeof v); }

// Null means that the series has no record, which happens when BindPreCalcLines has not made the
// array long enough. Callers then return 0 and store or draw nothing.
PreCalcLine *RecordOf(Graph *graph, INT16 absSeries) {
    VarArray<PreCalcLine> &lines = graph->preCalcLines;
    return absSeries >= 0 && absSeries < VarCount(lines) ? &lines.items[absSeries] : nullptr;
}

const SerDepLook *LookOf(Graph *graph, INT16 absSeries) {
    const VarArray<SerDepLook> &looks = graph->DLObj.serDepLook;
    return absSeries >= 0 && absSeries < VarCount(looks) ? &looks.items[absSeries] : nullptr;
}

// Extends the precalculated value range to take in v. NaN and infinity are dropped, because one
// infinite sample would leave the range useless for scaling.
void Widen(Graph *graph, REAL v) {
    if (!std::isfinite(v)) return;
    graph->trend.preCalcMin = std::min(graph->trend.preCalcMin, v);
    graph->trend.preCalcMax = std::max(graph->trend.preCalcMax, v);
}

// The valid points of a statistic: by groups of the series, or across the
// visible series at group 0.
std::vector<std::pair<REAL, REAL>> Collect(DataAccess *access, INT16 series, AxisSpace *space, VzValueProc value,
                                           bool acrossSeries) {
    std::vector<std::pair<REAL, REAL>> points;
    const INT16 count = acrossSeries ? AccSeriesCount(access) : AccGroupsCount(access);
    for (INT16 i = 0; i < count; ++i) {
        REAL x = 0, y = 0;
        // The current series is moved along with the loop and put back to the caller's series
        // afterwards, since the code that follows still relies on it.
        if (acrossSeries) AccSetCurSeries(access, i);
        const INT16 s = acrossSeries ? i : series, g = acrossSeries ? 0 : i;
        // The callback's return value decides whether a point counts, so missing cells are left
        // out and not taken as zero.
        if (value(access, space, s, g, &x, &y)) points.push_back({x, y});
    }
    if (acrossSeries) AccSetCurSeries(access, series);
    return points;
}

// One regression of the precalculation: the points (leaving out y <= 0
// for the natural log), the fit, r and the widening of the value range.
INT16 PreCalcRegress(Graph *graph, DataAccess *access, INT16 series, INT16 absSeries, AxisSpace *space,
                     VzValueProc value, bool acrossSeries, bool naturalLog) {
    PreCalcLine *rec = RecordOf(graph, absSeries);
    if (!rec) return 0;
    const size_t a1 = naturalLog ? FIELD(natLogA1) : FIELD(linearA1);
    const size_t a2 = naturalLog ? FIELD(natLogA2) : FIELD(linearA2);
    const size_t r = naturalLog ? FIELD(natLogR) : FIELD(linearR);
    std::vector<std::pair<REAL, REAL>> points = Collect(access, series, space, value, acrossSeries);
    if (naturalLog)
        points.erase(std::remove_if(points.begin(), points.end(), [](const auto &p) { return !(p.second > 0); }),
                     points.end());
    // A line needs two points. With fewer, zeros are stored with a NaN r, which ShowRegress takes
    // as the sign to draw nothing, and the result is still 0, so the other statistics and series
    // go on.
    if (points.size() < 2) {
        Put(rec, a1, 0), Put(rec, a2, 0), Put(rec, r, kNoFit);
        return 0;
    }
    // The count is capped before the cast because an INT16 would turn negative above 32767; points
    // beyond that are ignored.
    const INT16 n = static_cast<INT16>(std::min<size_t>(points.size(), 32767));
    vztypes2d::WorkVector x(n), y(n), sig(n), a(2), w(2);
    vztypes2d::WorkMatrix u(n, 2), v(2, 2);
    if (!x.get() || !y.get() || !sig.get() || !a.get() || !w.get() || !u.get() || !v.get()) return kOutOfMemory;
    // The work vectors count from 1, the points from 0. A sig of 1 throughout gives each point the
    // same weight.
    for (INT16 i = 1; i <= n; ++i) x[i] = points[i - 1].first, y[i] = points[i - 1].second, sig[i] = 1;
    REAL chisq = 0;
    const INT16 status = svdfit(x.get(), y.get(), sig.get(), n, a.get(), 2, u.get(), v.get(), w.get(), &chisq,
                                naturalLog ? vztypes2d::LogSlopeBasis : vztypes2d::SlopeInterceptBasis);
    // A failed fit returns before anything is written, so the record keeps its previous contents.
    if (status != 0) return status;
    // r stays 0 when the look does not show it. It must not be NaN here, or the fitted line would
    // be treated as missing.
    REAL rv = 0;
    const SerDepLook *look = LookOf(graph, absSeries);
    if (look && look->bShowR) CorrelationCoefficient(x.get(), y.get(), n, &rv);
    // a[1] is the slope and a[2] the intercept, so the line is a1 * x + a2, or a1 * ln(x) + a2 for
    // the natural log.
    Put(rec, a1, a[1]), Put(rec, a2, a[2]), Put(rec, r, rv);
    // At least two samples, because the step divides by samples - 1.
    const INT16 samples = graph->trend.nCurvePoints < 2 ? 2 : graph->trend.nCurvePoints;
    const NumAxis *axis = space ? space->pCatAxis : nullptr;
    const REAL lo = axis ? axis->fMin : 0, hi = axis ? axis->fMax : 0;
    for (INT16 i = 0; i < samples; ++i) {
        // Walks the category axis from end to end, both ends included: 0 to 10 with 5 samples
        // gives 0, 2.5, 5, 7.5 and 10.
        const REAL at = lo + i * (hi - lo) / (samples - 1);
        // The logarithm has no value at or below zero, so that part of the axis adds nothing to
        // the range.
        if (naturalLog && !(at > 0)) continue;
        Widen(graph, a[1] * (naturalLog ? std::log(at) : at) + a[2]);
    }
    return 0;
}

// The four statistics a look asks for; each that returns 0 sets the flag.
INT16 RunStatistics(Graph *graph, DataAccess *access, INT16 series, INT16 absSeries, AxisSpace *space,
                    VzValueProc value, bool acrossSeries) {
    const SerDepLook *look = LookOf(graph, absSeries);
    if (!look) return 0;
    const INT16 across = acrossSeries ? 1 : 0;
    INT16 status = 0;
    auto stored = [&](INT16 s) {
        if (s == 0) graph->trend.bPreCalc = 1;
        return s;
    };
    if (look->bMeanLine) status = stored(PreCalcMeanLine(graph, access, series, absSeries, value, across));
    if (status == 0 && look->bStdDevLine)
        status = stored(PreCalcStandardDeviation(graph, access, series, absSeries, value, across));
    if (status == 0 && look->bNaturalLogRegress)
        status = stored(PreCalcLinRNaturalLog(graph, access, series, absSeries, space, value, across));
    if (status == 0 && look->bLinearRegress)
        status = stored(PreCalcLinearRegress(graph, access, series, absSeries, space, value, across));
    return status;
}

// Series drawn as bars take a slot; the others (and a chart without any)
// count as one.
INT16 PlainSeriesCount(DataAccess *access) {
    INT16 n = 0;
    for (INT16 s = 0, count = AccSeriesCount(access); s < count; ++s) {
        AccSetCurSeries(access, s);
        INT16 kind = 0;
        AccSeriesItemAsInt(access, &kind, 2);
        if (kind == 0) ++n;
    }
    return n ? n : 1;
}

// The temporary axis space of the precalculation over the full data.
INT16 SetUpSpace(Graph *graph, DataAccess *access, INT16 type, AxisSpace *space, VzValueProc *value) {
    GraphLook &look = graph->LObj;
    ScaleSettings *scales = graph->DLObj.scales;
    *space = AxisSpace{};
    // Only the AxisSpace is temporary. The axes and settings it points to are the graph's own, so
    // the calls below work on those directly.
    space->pValueAxis = &look.axes[kAxisY1];
    space->pValueSettings = &scales[1];
    INT16 status = 0;
    // These types have numbers on both axes, so both are set up as numeric axes, each with its raw
    // range set first.
    if (type == kTypeBubble || type == kTypeHBubble || type == kTypeHScatter || type == kTypePolar || type == kTypeScatter) {
        *value = BUBBLE_GetQDRValueVert;
        space->pCatAxis = &look.axes[kAxisXValue];
        space->pCatSettings = &scales[0];
        SetRawRange(space->pCatAxis, space->pCatSettings);
        if ((status = InitNumAxis(space->pCatAxis, space->pCatSettings, 0, 0, 0))) return status;
        SetRawRange(space->pValueAxis, space->pValueSettings);
        return InitNumAxis(space->pValueAxis, space->pValueSettings, 0, 0, 0);
    }
    *value = GetQDRValuePreCalc;
    space->pCatAxis = &look.axes[kAxisCategory];
    const Box16 &frame = look.rcFrame;
    // The subtraction is done in 32 bits and clamped, because a frame from -20000 to 20000 is
    // 40000 wide and would not fit an INT16.
    space->nCatLength = static_cast<INT16>(std::clamp<INT32>(INT32{frame.right} - frame.left, 0, 32767));
    space->plotBox = frame;
    SetRawRange(space->pValueAxis, space->pValueSettings);
    const INT16 groups = AccGroupsCount(access);
    // The spacing has to be worked out before InitOrdAxis, which is given space->ord.nAreaKind,
    // and before GetQDRValuePreCalc asks for positions.
    if (UseAreaSpacing(access))
        SetAreaOrdSpacing(graph, &space->ord, AccSeriesCount(access), groups, 0, space->nCatLength, 0);
    else
        SetOrdSpacing(graph, &space->ord, PlainSeriesCount(access), groups, space->nCatLength, 0);
    const INT16 layout = graph->opt2D.nRiserLayout;
    if ((status = InitNumAxis(space->pValueAxis, space->pValueSettings, 0, layout == 1 || layout == 3, 0)))
        return status;
    return InitOrdAxis(space->pCatAxis, space->ord.nAreaKind, groups, 0);
}

// A stored regression line, the model shifted by the scroll position; a
// series whose regression was not fitted draws none.
INT16 ShowRegress(Graph *graph, DrawEnvironment *env, DataAccess *access, INT16 series, INT16 absSeries,
                  AxisSpace *space, INT16 orientation, bool naturalLog) {
    const PreCalcLine *rec = RecordOf(graph, absSeries);
    const size_t a1 = naturalLog ? FIELD(natLogA1) : FIELD(linearA1);
    const size_t a2 = naturalLog ? FIELD(natLogA2) : FIELD(linearA2);
    const size_t r = naturalLog ? FIELD(natLogR) : FIELD(linearR);
    // The NaN test relies on PreCalcRegress having stored r for this same model; the linear and
    // the natural-log marks are independent of each other.
    if (!rec || std::isnan(Get(rec, r))) return 0;
    return vztypes2d::DrawLinearCurve(graph, env, access, series, absSeries, space, orientation, naturalLog,
                                      Get(rec, a1), Get(rec, a2), Get(rec, r), graph->trend.nScrollPosition);
}

}  // namespace

extern "C" {

// Returns 1 with the cell's value in y and its place along the category axis in x. When the cell
// can't be read it returns 0 with y = 0 and x untouched.
INT16 GetQDRValuePreCalc(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, REAL *x, REAL *y) {
    *y = 0;
    AccSetCurNode(access, series, group);
    REAL v = 0;
    if (AccQDItemAsReal(access, &v, 0) != 0) return 0;
    *y = v;
    // Without a space x is left as the caller set it. That is enough for the mean and deviation,
    // which use y alone.
    if (space && space->pCatAxis) {
        INT16 position = 0;
        NumWhereOrd(&space->ord, series, group, &position);
        // Turns the position into axis units: position 250 of a length of 1000 on an axis from 0
        // to 12 gives 3. A zero length would divide by zero, so it gives the axis minimum.
        const REAL lo = space->pCatAxis->fMin, hi = space->pCatAxis->fMax;
        *x = space->nCatLength ? lo + static_cast<REAL>(position) / space->nCatLength * (hi - lo) : lo;
    }
    return 1;
}

// The mean and deviation of a statistic's values; 0 values store only the
// count, one value a deviation of 0.
static vztypes2d::StatLine StoreSpread(DataAccess *access, INT16 series, PreCalcLine *rec, VzValueProc value,
                                       INT16 acrossSeries) {
    std::vector<REAL> values;
    // The space is null because only y is kept, so a value callback used here has to cope with
    // that.
    for (const auto &p : Collect(access, series, nullptr, value, acrossSeries != 0)) values.push_back(p.second);
    const vztypes2d::StatLine s = vztypes2d::StatsOf(values);
    // Written even when it is 0, so that a rerun without values overwrites an old count; the two
    // Show functions for mean and deviation decide by it whether to draw.
    rec->nCount = static_cast<INT16>(s.count);
    if (s.count > 0) Put(rec, FIELD(mean), s.mean);
    return s;
}

// The record's count and mean are shared with the deviation statistic, which computes them again
// from the same values.
INT16 PreCalcMeanLine(Graph *graph, DataAccess *access, INT16 series, INT16 absSeries, VzValueProc value,
                      INT16 acrossSeries) {
    PreCalcLine *rec = RecordOf(graph, absSeries);
    if (!rec) return 0;
    const vztypes2d::StatLine s = StoreSpread(access, series, rec, value, acrossSeries);
    if (s.count > 0) Widen(graph, s.mean);
    return 0;
}

INT16 PreCalcStandardDeviation(Graph *graph, DataAccess *access, INT16 series, INT16 absSeries, VzValueProc value,
                               INT16 acrossSeries) {
    PreCalcLine *rec = RecordOf(graph, absSeries);
    if (!rec) return 0;
    const vztypes2d::StatLine s = StoreSpread(access, series, rec, value, acrossSeries);
    Put(rec, FIELD(mean), s.mean);
    Put(rec, FIELD(stdDev), s.deviation);
    // Both edges of the band go into the range: a mean of 10 with a deviation of 2 takes in 8 and
    // 12.
    Widen(graph, s.mean - s.deviation);
    Widen(graph, s.mean + s.deviation);
    return 0;
}

INT16 PreCalcLinRNaturalLog(Graph *graph, DataAccess *access, INT16 series, INT16 absSeries, AxisSpace *space,
                            VzValueProc value, INT16 acrossSeries) {
    return PreCalcRegress(graph, access, series, absSeries, space, value, acrossSeries != 0, true);
}

INT16 PreCalcLinearRegress(Graph *graph, DataAccess *access, INT16 series, INT16 absSeries, AxisSpace *space,
                           VzValueProc value, INT16 acrossSeries) {
    return PreCalcRegress(graph, access, series, absSeries, space, value, acrossSeries != 0, false);
}

// Entry point of the precalculation; returns 7 without a graph, otherwise the first failing status
// it keeps, or 0. Each step runs only while the status is 0.
INT16 PreCalcCurves(Graph *graph, INT16 rows, INT16 columns) {
    if (!graph) return 7;
    // The row and column counts are changed in a copy, so the graph's own binding keeps the counts
    // of the visible window.
    DataBinding copy = graph->data;
    copy.info.nRows = rows;
    copy.info.nColumns = columns;
    // Cleared first, so that a run failing before any statistic leaves the precalculated lines
    // switched off.
    graph->trend.bPreCalc = 0;
    DataAccess access;
    const INT16 type = graph->LObj.nTypeIndex;
    INT16 status = AccBindPath(type, &graph->LObj, &graph->DLObj, &access, &copy.storage);
    if (status == 13) status = 0;  // a dual-axis complaint leaves a complete binding
    // The records are sized by the absolute series count because they are looked up by absolute
    // series; a visible index could go past a shorter array.
    if (status == 0) status = BindPreCalcLines(graph, AccSeriesCountAbs(&access));
    AxisSpace space{};
    VzValueProc value = nullptr;
    if (status == 0) status = SetUpSpace(graph, &access, type, &space, &value);
    if (status == 0) {
        if (graph->trend.nCurvePoints < 1) graph->trend.nCurvePoints = 100;
        // The range starts inside out, so the first finite value sets both ends. If none arrives,
        // the minimum stays above the maximum.
        graph->trend.preCalcMin = kLargest;
        graph->trend.preCalcMax = -kLargest;
        const bool xy = type == kTypeHScatter || type == kTypePolar || type == kTypeScatter;
        // Transposed XY data has its points spread across the series at group 0, so there is one
        // statistic for the whole chart, kept in record 0. The two bubble types do not come here
        // and run series by series.
        if (xy && graph->DLObj.bTransposed) {
            RunStatistics(graph, &access, 0, 0, &space, value, true);
        } else {
            for (INT16 s = 0, n = AccSeriesCount(&access); s < n && status == 0; ++s) {
                // The series is made current before its statistics run, because Collect asks for
                // the group count without selecting a series itself.
                AccSetCurSeries(&access, s);
                status = RunStatistics(graph, &access, s, AccSeriesCon2Abs(&access, s), &space, value, false);
            }
        }
    }
    // Reached on every path after the bind, failures included, so that the access is released with
    // the same storage it was bound with.
    AccUnBindPath(&graph->LObj, &graph->DLObj, &access, &copy.storage);
    return status;
}

// Only stores the position. ShowRegress hands it on at the next drawing, so scrolling needs no new
// fit; the mean and deviation lines are level and do not use it.
INT16 SetScrollPosition(Graph *graph, INT16 position) {
    if (graph) graph->trend.nScrollPosition = position;
    return 0;
}

// Clears the flag alone; the records keep their figures.
INT16 StopPreCalc(Graph *graph) {
    if (graph) graph->trend.bPreCalc = 0;
    return 0;
}

// The value callback is ignored, since the figures come from the record. A count of 0 means that
// there is no mean to draw.
INT16 ShowPreCalcMeanLine(Graph *graph, DrawEnvironment *env, DataAccess *access, INT16 series, INT16 absSeries,
                          VzValueProc, AxisSpace *space, INT16 orientation) {
    const PreCalcLine *rec = RecordOf(graph, absSeries);
    if (!rec || rec->nCount == 0) return 0;
    return vztypes2d::DrawStatLines(graph, env, access, series, absSeries, space, orientation,
                                    vztypes2d::TrendLook::kMean, Get(rec, FIELD(mean)), 0);
}

INT16 ShowPreCalcStandardDeviation(Graph *graph, DrawEnvironment *env, DataAccess *access, INT16 series,
                                   INT16 absSeries, VzValueProc, AxisSpace *space, INT16 orientation) {
    const PreCalcLine *rec = RecordOf(graph, absSeries);
    // One value has a deviation of 0, which would put both lines on the mean, so at least two are
    // required.
    if (!rec || rec->nCount < 2) return 0;
    return vztypes2d::DrawStatLines(graph, env, access, series, absSeries, space, orientation,
                                    vztypes2d::TrendLook::kStdDev, Get(rec, FIELD(mean)), Get(rec, FIELD(stdDev)));
}

INT16 ShowPreCalcLinRNaturalLog(Graph *graph, DrawEnvironment *env, DataAccess *access, INT16 series,
                                INT16 absSeries, VzValueProc, AxisSpace *space, INT16 orientation) {
    return ShowRegress(graph, env, access, series, absSeries, space, orientation, true);
}

INT16 ShowPreCalcLinearRegress(Graph *graph, DrawEnvironment *env, DataAccess *access, INT16 series,
                               INT16 absSeries, VzValueProc, AxisSpace *space, INT16 orientation) {
    return ShowRegress(graph, env, access, series, absSeries, space, orientation, false);
}

}  // extern "C"

#undef FIELD
