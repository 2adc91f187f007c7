// Lines that belong to a series rather than to one point: the connected
// series line of riser charts, the connected and step lines of scatter and
// bubble series, a series' data line with its markers, the graph's user
// lines and the straight-line plotter of the mean and deviation lines.
// Everything is placed in virtual coordinates and drawn as polylines.
#include <algorithm>
#include <cmath>

#include "c2d_fit.h"
#include "drawenv.h"
#include "vz_types2d.h"
#include "vz_codes.h"

namespace {

// Goes with __LINE__ into the allocation, free and assertion calls below, so a report from them
// names this module.
constexpr char kModule[] = "C2d_curv";
using vzcodes::kOutOfMemory;
using vzcodes::kNoDetect;
using vzcodes::kAny;
// Stands in when the graph's nCurvePoints is below 1.
constexpr INT16 kDefaultCurvePoints = 100;
// A polyline's count is 16-bit: a step line of more groups stops there.
constexpr INT32 kMostPolylinePoints = 32767;

using vzcodes::kObjDataLine, vzcodes::kObjMarkers, vzcodes::kObjShadow;
// User lines take kUserLineObject plus their index 0 to 3, so 398 to 401 are in use and a new id
// must stay out of that range.
enum : INT16 {
    kConnectedObject = 282,
    kConnectedBreakObject = 283, kStepObject = 284, kStepBreakObject = 285, kUserLineObject = 398,
};

// With bNoDataDetect set, objects are drawn under kNoDetect instead of their own id. Callers of
// DrawSampledCurve pass the plain id because it is mapped there; ImageUserLine and DrawCurveLine
// expect an id that has been mapped already.
INT16 Id(const Graph *graph, INT16 id) { return graph->bNoDataDetect ? kNoDetect : id; }

// The point buffer of one drawer: sized from 16-bit counts in 32 bits,
// locked while it lives and freed on every path.
class PointBuffer {
public:
    // A count of 0 still allocates room for one entry, so a null Points() means that the
    // allocation failed and not that the chart is empty. The product is taken in 32 bits because
    // 32767 groups at two points each make 65534 points, past the 16-bit range.
    PointBuffer(INT16 count, INT32 pointsPerEntry) {
        const INT32 bytes =
            std::max<INT32>(count, 1) * pointsPerEntry * static_cast<INT32>(sizeof(Point2D));
        handle_ = _AllocHandle(bytes, kModule, __LINE__);
        // points_ stays null here, which the drawers turn into kOutOfMemory.
        if (!handle_) return;
        points_ = static_cast<Point2D *>(LockHandle(handle_));
        _assert(points_ != nullptr, "pPolyline = (Point2DPtr) LockHandle(hPolyline)", kModule, __LINE__);
    }
    // Unlocks before freeing, and does neither when the constructor got no handle. The early
    // returns of the drawers rely on this for their cleanup.
    ~PointBuffer() {
        if (!handle_) return;
        UnlockHandle(handle_);
        _FreeHandle(handle_, kModule, __LINE__);
    }
    // A copy would own the same handle and free it a second time.
    PointBuffer(const PointBuffer &) = delete;
    PointBuffer &operator=(const PointBuffer &) = delete;
    Point2D *Points() const { return points_; }

private:
    MEMHDL handle_ = nullptr;
    Point2D *points_ = nullptr;
};

// An index outside the table gets a default look instead of a null pointer, so callers read flags
// without a check. The default is static because a reference to it is returned.
const SerDepLook &LookOf(Graph *graph, INT16 absSeries) {
    static const SerDepLook kNone{};
    const VarArray<SerDepLook> &looks = graph->DLObj.serDepLook;
    return absSeries >= 0 && absSeries < VarCount(looks) ? looks.items[absSeries] : kNone;
}

// The line is looked up by absolute series, so the count handed over is the absolute one too, not
// the count of the series being shown.
LineInst *SeriesLine(Graph *graph, DataAccess *access, INT16 absSeries) {
    return GetDataSerLine(graph, AccSeriesCountAbs(access), absSeries);
}

// The points go out as a flat run of INT16 values, so Point2D has to stay two adjacent INT16
// members, x before y. The group is kAny because the line belongs to the whole series.
INT16 Polyline(DrawEnvironment *env, LineInst *line, INT16 count, const Point2D *points, INT16 id, INT16 series) {
    return DrawPolyline(env, nullptr, line, nullptr, count, reinterpret_cast<const INT16 *>(points), id, series,
                        kAny, nullptr, 0);
}

// The valid points of the current series, in group order.
INT16 CollectPoints(DataAccess *access, VzPosProc position, AxisSpace *space, INT16 slot, Point2D *points) {
    INT16 n = 0;
    for (INT16 g = 0, groups = AccGroupsCount(access); g < groups; ++g) {
        Point2D p{};
        // A refused group leaves no hole in the buffer: with groups 0, 1 and 3 valid, three points
        // are stored side by side and a line through them runs straight from group 1 to group 3.
        if (position(access, space, slot, g, &p.x, &p.y)) points[n++] = p;
    }
    return n;
}

// Runs `draw` (series, absolute series, space, slot, look) over the visible
// series while the status is 0; series of another riser kind do not take a
// bar slot.
template <typename Draw>
INT16 ForEachSeries(Graph *graph, DataAccess *access, AxisSpace **pAxes, Draw draw) {
    INT16 status = 0, slot = 0;
    for (INT16 s = 0, n = AccSeriesCount(access); s < n && status == 0; ++s) {
        // Has to come before SeriesSpace, which reads its axis item from the current series.
        AccSetCurSeries(access, s);
        AxisSpace *space = vztypes2d::SeriesSpace(access, pAxes);
        _assert(space != nullptr, "pSpace", kModule, __LINE__);
        const INT16 a = AccSeriesCon2Abs(access, s);
        const SerDepLook &look = LookOf(graph, a);
        // A series with no space or no absolute index is not drawn, yet it still goes through the
        // slot count below. A nonzero status from draw ends the loop and is returned.
        if (space && a >= 0) status = draw(s, a, space, slot, look);
        // Counted after the draw, so a series sees the number of kind-0 series before it. Kinds 0,
        // 1, 0 give slots 0, 1, 1; the middle one holds a slot number that is not its own, which
        // Connected and ConnectedBreak replace with -1.
        if (look.nRiserKind == 0) ++slot;
    }
    return status;
}

// One step from p to q: p when the line starts, the corner, then q; a line
// at the 16-bit polyline limit takes no more.
void AppendStep(Point2D *points, INT32 &n, Point2D p, Point2D q, bool vertFirst) {
    // Room for three points is asked for even when two are added. The count runs 3, 5, 7 and so
    // on, so the last step accepted brings it to 32765, after 16382 steps; the rest of the line is
    // dropped.
    if (n + 3 > kMostPolylinePoints) return;
    // Later steps start at the previous q, which is already the last point in the buffer, so p is
    // stored just once.
    if (n == 0) points[n++] = p;
    // From (0,0) to (10,5) the corner is (0,5) with vertFirst and (10,0) without it.
    points[n++] = vertFirst ? Point2D{p.x, q.y} : Point2D{q.x, p.y};
    points[n++] = q;
}

// Writes the default back into the graph, so later readers of nCurvePoints see it as well.
// DrawSampledCurve applies the same default without storing it.
void KeepCurvePoints(Graph *graph) {
    if (graph->trend.nCurvePoints < 1) graph->trend.nCurvePoints = kDefaultCurvePoints;
}

// The markers of the valid points: a box of the access's marker size made
// square on the device and moved onto each point; a shadow marker first
// when asked.
INT16 DrawPointMarkers(Graph *graph, DrawEnvironment *env, DataAccess *access, INT16 absSeries,
                       const Point2D *points, INT16 count, bool shadows) {
    const INT16 shape = GetQDRShape(graph, absSeries);
    // Squaring depends on the device and the marker size, not on the point, so one template
    // centred on the origin serves the whole series.
    const Box16 tmpl = vztypes2d::SquareBox(env, GetQDRMarkerSize(access));
    INT16 status = 0, abs = absSeries;
    for (INT16 i = 0; i < count && status == 0; ++i) {
        const Box16 box = vztypes2d::MoveBox(tmpl, points[i].x, points[i].y);
        // The shadow is drawn before its marker so that the marker covers it. With the depth look
        // on, no shadow is drawn even if bDropShadow is set.
        if (shadows && graph->opt2D.bDropShadow && !graph->opt2D.bDepthLook) {
            const Box16 shadow = vztypes2d::ShadowBox(graph, box);
            status = DrawMarker(env, graph, shape, graph->pShadowArea, graph->pShadowLine, &shadow,
                                Id(graph, kObjShadow), absSeries, i, &abs, 2);
        }
        // A failed shadow skips its marker and ends the loop, and its status is what the caller
        // gets.
        if (status == 0)
            status = DrawMarker(env, graph, shape, GetQDRColor(graph, absSeries, i), GetQDRBorder(graph, absSeries),
                                &box, Id(graph, kObjMarkers), absSeries, i, &abs, 2);
    }
    return status;
}

// Whether a value can be placed on an axis, taking its logarithm on a
// logarithmic one: a non-positive value there is refused.
bool AxisValue(REAL value, bool log, REAL *out) {
    // On a logarithmic axis 1000 becomes 3, while 0, negative values and NaN are refused with *out
    // left untouched. The test is written as !(value > 0) because NaN fails every comparison and
    // would slip past value <= 0.
    if (log) {
        if (!(value > 0)) return false;
        value = std::log10(value);
    }
    *out = value;
    // *out has been written by now even if the answer is false, so callers must test the result
    // before using it.
    return std::isfinite(value);
}

// Missing settings count as a linear axis.
bool IsLogAxis(const ScaleSettings *settings) { return settings && settings->bLog; }

}  // namespace

namespace vztypes2d {

// Passes the call on to the C-linkage function of the same name, which the leading :: selects. The
// value argument must really be a VzValueProc, since the cast checks nothing.
INT16 DoLinRLines(Graph *graph, DrawEnvironment *env, DataAccess *access, void *value, AxisSpace **pAxes,
                  INT16 orientation) {
    return ::DoLinRLines(graph, env, access, reinterpret_cast<VzValueProc>(value), pAxes, orientation);
}

// Reads item 1 of the current series, so the series has to be selected first. The result is null
// when pAxes[0] is null and the second space is not chosen.
AxisSpace *SeriesSpace(DataAccess *access, AxisSpace **pAxes) {
    INT16 axis = 0;
    AccSeriesItemAsInt(access, &axis, 1);
    // Without a second space (only the other dual-axis flag set) the series
    // is drawn against the first.
    return axis == 1 && pAxes[1] ? pAxes[1] : pAxes[0];
}

// The logarithm is taken before the axis's own callback is asked, so pfnPos gets exponents on a
// logarithmic axis. The callback reports success with 0, which is turned into true here; on a
// refusal before that call the position stays 0.
bool PlaceAxisValue(REAL value, bool log, const NumAxis *axis, INT16 length, INT16 *position) {
    *position = 0;
    REAL v = 0;
    if (!AxisValue(value, log, &v) || !axis || !axis->pfnPos) return false;
    return axis->pfnPos(v, axis->fDrawStart, axis->fDrawEnd, length, position) == 0;
}

// Builds a box around the origin with top above bottom, then lets ConstrainBoxAspect correct it by
// the inverse of the device aspect. An aspect of 0 leaves the box as it is and avoids the
// division.
Box16 SquareBox(DrawEnvironment *env, INT16 half) {
    Box16 box{static_cast<INT16>(-half), half, half, static_cast<INT16>(-half)};
    const BoxInsets none{};
    const REAL aspect = GetDeviceAspect(env);
    if (aspect != 0) ConstrainBoxAspect(&box, &none, 1.0 / aspect);
    return box;
}

// Edges are clamped one by one, so a box at the limit shrinks instead of wrapping round. Edges of
// -50 and 50 moved to x = 32750 become 32700 and 32767, 67 wide instead of 100.
Box16 MoveBox(const Box16 &box, INT32 x, INT32 y) {
    auto at = [](INT32 v) { return static_cast<INT16>(std::clamp<INT32>(v, -32768, 32767)); };
    return Box16{at(box.left + x), at(box.top + y), at(box.right + x), at(box.bottom + y)};
}

// Expects x and y in axis terms, with logarithms already taken, as DrawSampledCurve does through
// CurveAxisValue. False means that the point has no place in the plot.
bool PlaceCurvePoint(AxisSpace *space, INT16 orientation, REAL x, REAL y, Point2D *point) {
    const NumAxis *xAxis = space->pCatAxis, *yAxis = space->pValueAxis;
    // A space with its own mapping bypasses the two axes. The conventions differ: this callback
    // answers nonzero for success, NumWhereBounds answers 0.
    if (space->pfnAxesWhere) return space->pfnAxesWhere(space, x, y, &point->x, &point->y) != 0;
    if (!xAxis || !yAxis) return false;
    INT16 xp = 0, yp = 0;
    if (NumWhereBounds(x, xAxis->fMin, xAxis->fMax, space->nCatLength, &xp) != 0 ||
        NumWhereBounds(y, yAxis->fMin, yAxis->fMax, space->nValueLength, &yp) != 0)
        return false;
    const Box16 &b = space->plotBox;
    // Orientation 1 runs x along the width; otherwise the axes trade places. With left -1000,
    // bottom -500, xp 200 and yp 300 the point is (-800, -200) when vertical and (-700, -300) when
    // not.
    const bool vertical = orientation == 1;
    const INT16 along = static_cast<INT16>(std::clamp<INT32>(xp + (vertical ? b.left : b.bottom), -32768, 32767));
    const INT16 across = static_cast<INT16>(std::clamp<INT32>(yp + (vertical ? b.bottom : b.left), -32768, 32767));
    *point = vertical ? Point2D{along, across} : Point2D{across, along};
    return true;
}

bool CurveAxisValue(REAL value, const ScaleSettings *settings, REAL *out) {
    return AxisValue(value, IsLogAxis(settings), out);
}

// Walks the x axis from end to end, asks the model for y at each sample and collects the points
// into runs. A run ends where PlaceCurvePoint refuses a point, so the curve breaks where it leaves
// the plot and resumes when it returns.
INT16 DrawSampledCurve(Graph *graph, DrawEnvironment *env, INT16 absSeries, AxisSpace *space, INT16 orientation,
                       const CurveModel &model, LineInst *line, INT16 objectId) {
    const INT16 samples = graph->trend.nCurvePoints < 1 ? kDefaultCurvePoints : graph->trend.nCurvePoints;
    // One sample has no step: it is taken at both ends instead.
    const INT16 count = samples == 1 ? 2 : samples;
    PointBuffer buffer(count, 1);
    Point2D *points = buffer.Points();
    if (!points) return kOutOfMemory;
    const NumAxis *xAxis = space->pCatAxis;
    if (!xAxis || !space->pValueAxis) return 0;
    // The limits of a logarithmic axis are exponents, while the model wants plain values. Limits 0
    // and 3 become 1 and 1000, and 100 samples are then 999/99, about 10.09, apart: even in value,
    // not along the axis.
    REAL minimum = xAxis->fMin, maximum = xAxis->fMax;
    if (IsLogAxis(space->pCatSettings)) {
        minimum = std::pow(10.0, minimum);
        maximum = std::pow(10.0, maximum);
    }
    // count is at least 2 here, so the divisor is at least 1.
    const REAL step = (maximum - minimum) / (count - 1);
    INT16 status = 0, run = 0;
    const INT16 id = Id(graph, objectId);
    for (INT16 i = 0; i < count && status == 0; ++i) {
        REAL x = minimum + i * step, y = 0;
        const INT16 answer = model(x, &y);
        // A skipped sample leaves the run open, so the curve passes straight over it; the same
        // holds for a value that CurveAxisValue refuses below.
        if (answer == kSkipSample) continue;
        if (answer != 0) return answer;  // the open run stays undrawn
        Point2D p{};
        // Replaces x and y by their axis terms, so this must follow the model call, which needs
        // the plain x.
        if (!CurveAxisValue(x, space->pCatSettings, &x) || !CurveAxisValue(y, space->pValueSettings, &y)) continue;
        if (PlaceCurvePoint(space, orientation, x, y, &p)) {
            points[run++] = p;
            continue;
        }
        if (run > 0) status = DrawCurveLine(env, line, run, points, id, absSeries);
        // The buffer is reused from its start, which is possible because the finished run has just
        // been drawn.
        run = 0;
    }
    if (run > 0 && status == 0) status = DrawCurveLine(env, line, run, points, id, absSeries);
    return status;
}

// The four offsets apply to left, top, right and bottom in that order, so a shadow can differ from
// its box in size as well as in place.
Box16 ShadowBox(const Graph *graph, const Box16 &box) {
    const INT16 *o = graph->opt2D.shadowOffset;
    auto at = [](INT32 v) { return static_cast<INT16>(std::clamp<INT32>(v, -32768, 32767)); };
    return Box16{at(box.left + o[0]), at(box.top + o[1]), at(box.right + o[2]), at(box.bottom + o[3])};
}

}  // namespace vztypes2d

extern "C" {

INT16 DrawCurveLine(DrawEnvironment *env, LineInst *line, INT16 count, Point2D *points, INT16 objectId,
                    INT16 series) {
    return Polyline(env, line, count, points, objectId, series);
}

// Draws one line through the valid points and bridges the gaps, where ConnectedBreak stops at
// them.
INT16 Connected(Graph *graph, DrawEnvironment *env, DataAccess *access, INT16, INT16 absSeries,
                VzPosProc position, AxisSpace *space, INT16, INT16 slot) {
    PointBuffer buffer(AccGroupsCount(access), 1);
    if (!buffer.Points()) return kOutOfMemory;
    // A series of another riser kind takes no bar slot, so the position callback gets -1 in place
    // of the count it was handed.
    const INT16 k = LookOf(graph, absSeries).nRiserKind != 0 ? -1 : slot;
    const INT16 n = CollectPoints(access, position, space, k, buffer.Points());
    // Fewer than two points make no line; that counts as success.
    if (n < 2) return 0;
    return Polyline(env, SeriesLine(graph, access, absSeries), n, buffer.Points(), Id(graph, kConnectedObject),
                    absSeries);
}

// Draws a separate line for each unbroken run of valid groups. With groups 0, 1, 3, 5 and 6 valid
// it draws 0 to 1 and 5 to 6; group 3 stands alone and gets no line.
INT16 ConnectedBreak(Graph *graph, DrawEnvironment *env, DataAccess *access, INT16, INT16 absSeries,
                     VzPosProc position, AxisSpace *space, INT16, INT16 slot) {
    PointBuffer buffer(AccGroupsCount(access), 1);
    Point2D *points = buffer.Points();
    if (!points) return kOutOfMemory;
    const INT16 k = LookOf(graph, absSeries).nRiserKind != 0 ? -1 : slot;
    LineInst *line = SeriesLine(graph, access, absSeries);
    const INT16 id = Id(graph, kConnectedBreakObject);
    INT16 status = 0, run = 0;
    for (INT16 g = 0, groups = AccGroupsCount(access); g < groups; ++g) {
        Point2D p{};
        if (position(access, space, k, g, &p.x, &p.y)) {
            points[run++] = p;
            continue;
        }
        if (run >= 2) status = Polyline(env, line, run, points, id, absSeries);
        run = 0;
    }
    if (run >= 2 && status == 0) status = Polyline(env, line, run, points, id, absSeries);
    return status;
}

// Joins neighbouring valid points by a corner and passes over gaps, so a step can span several
// groups. The position callback gets the series index here, not a bar slot.
INT16 Step(Graph *graph, DrawEnvironment *env, DataAccess *access, INT16 series, INT16 absSeries,
           VzPosProc position, AxisSpace *space, INT16) {
    // Two points per group are enough: G valid groups make G - 1 steps, that is 2G - 1 points,
    // such as 7 of the 8 places for four groups.
    PointBuffer buffer(AccGroupsCount(access), 2);
    Point2D *points = buffer.Points();
    if (!points) return kOutOfMemory;
    const bool vertFirst = LookOf(graph, absSeries).bStepVertFirst;
    INT32 n = 0;
    bool havePrevious = false;
    Point2D previous{};
    for (INT16 g = 0, groups = AccGroupsCount(access); g < groups; ++g) {
        Point2D q{};
        if (!position(access, space, series, g, &q.x, &q.y)) continue;
        if (havePrevious) AppendStep(points, n, previous, q, vertFirst);
        previous = q;
        havePrevious = true;
    }
    // n is either 0 or at least 3, since the first step adds three points at once. The cast below
    // fits because AppendStep stops at the polyline limit.
    if (n < 3) return 0;
    return Polyline(env, SeriesLine(graph, access, absSeries), static_cast<INT16>(n), points, Id(graph, kStepObject),
                    absSeries);
}

INT16 StepBreak(Graph *graph, DrawEnvironment *env, DataAccess *access, INT16 series, INT16 absSeries,
                VzPosProc position, AxisSpace *space, INT16) {
    PointBuffer buffer(AccGroupsCount(access), 2);
    Point2D *points = buffer.Points();
    if (!points) return kOutOfMemory;
    const bool vertFirst = LookOf(graph, absSeries).bStepVertFirst;
    LineInst *line = SeriesLine(graph, access, absSeries);
    const INT16 id = Id(graph, kStepBreakObject);
    INT16 status = 0;
    INT32 n = 0;
    bool previousValid = false;
    Point2D previous{};
    for (INT16 g = 0, groups = AccGroupsCount(access); g < groups; ++g) {
        Point2D q{};
        const bool valid = position(access, space, series, g, &q.x, &q.y) != 0;
        // A step needs two valid groups in a row. The first valid group after a gap adds nothing
        // itself and just becomes the start of the next step.
        if (valid && previousValid) {
            AppendStep(points, n, previous, q, vertFirst);
        } else if (!valid) {
            // The status of a run drawn at a gap is not kept.
            if (n >= 3) Polyline(env, line, static_cast<INT16>(n), points, id, absSeries);
            n = 0;
        }
        // Copied for an invalid group too, which does no harm because previousValid keeps that
        // point from being used.
        previous = q;
        previousValid = valid;
    }
    if (n >= 3) status = Polyline(env, line, static_cast<INT16>(n), points, id, absSeries);
    return status;
}

// Draws the Connected line for the series whose look asks for it with bSeriesLine, handing on the
// bar slot so that the line meets the risers.
INT16 DoSeriesLines(Graph *graph, DrawEnvironment *env, DataAccess *access, VzPosProc position, AxisSpace **pAxes,
                    INT16 orientation) {
    KeepCurvePoints(graph);
    return ForEachSeries(graph, access, pAxes,
                         [&](INT16 s, INT16 a, AxisSpace *space, INT16 slot, const SerDepLook &look) -> INT16 {
                             if (!look.bSeriesLine) return 0;
                             return Connected(graph, env, access, s, a, position, space, orientation, slot);
                         });
}

// Leaves the choice of curves to DrawSeriesCurves, which is called for each series with a space;
// look and slot are not needed here.
INT16 DoLinRLines(Graph *graph, DrawEnvironment *env, DataAccess *access, VzValueProc value, AxisSpace **pAxes,
                  INT16 orientation) {
    KeepCurvePoints(graph);
    return ForEachSeries(graph, access, pAxes,
                         [&](INT16 s, INT16 a, AxisSpace *space, INT16, const SerDepLook &) -> INT16 {
                             return vztypes2d::DrawSeriesCurves(graph, env, access, s, a, value, space, orientation);
                         });
}

// The four line styles are independent flags, so one series can have several, and later ones are
// drawn over earlier ones. The connected styles are placed by bar slot, the step styles by series
// index. A failure skips the remaining styles and series.
INT16 DoPreSeriesLines(Graph *graph, DrawEnvironment *env, DataAccess *access, VzPosProc position,
                       AxisSpace **pAxes, INT16 orientation) {
    return ForEachSeries(
        graph, access, pAxes, [&](INT16 s, INT16 a, AxisSpace *space, INT16 slot, const SerDepLook &look) -> INT16 {
            INT16 status = 0;
            if (look.bConnected) status = Connected(graph, env, access, s, a, position, space, orientation, slot);
            if (status == 0 && look.bConnectedBreak)
                status = ConnectedBreak(graph, env, access, s, a, position, space, orientation, slot);
            if (status == 0 && look.bStep) status = Step(graph, env, access, s, a, position, space, orientation);
            if (status == 0 && look.bStepBreak)
                status = StepBreak(graph, env, access, s, a, position, space, orientation);
            return status;
        });
}

// Draws the line first and then, if asked, the markers over it with their shadows. A single valid
// point gets no line but still gets its marker.
INT16 DoDataLine(Graph *graph, DrawEnvironment *env, DataAccess *access, INT16 series, INT16 absSeries,
                 VzPosProc position, AxisSpace *space, INT16, INT16 markers) {
    PointBuffer buffer(AccGroupsCount(access), 1);
    if (!buffer.Points()) return kOutOfMemory;
    const INT16 n = CollectPoints(access, position, space, series, buffer.Points());
    INT16 status = 0;
    if (n >= 2)
        status = Polyline(env, SeriesLine(graph, access, absSeries), n, buffer.Points(), Id(graph, kObjDataLine),
                          absSeries);
    if (markers && status == 0) status = DrawPointMarkers(graph, env, access, absSeries, buffer.Points(), n, true);
    return status;
}

// Markers alone, without line or shadows, from the same valid points as DoDataLine.
INT16 DoDataMarker(Graph *graph, DrawEnvironment *env, DataAccess *access, INT16 series, INT16 absSeries,
                   VzPosProc position, AxisSpace *space, INT16, INT16) {
    PointBuffer buffer(AccGroupsCount(access), 1);
    if (!buffer.Points()) return kOutOfMemory;
    const INT16 n = CollectPoints(access, position, space, series, buffer.Points());
    return DrawPointMarkers(graph, env, access, absSeries, buffer.Points(), n, false);
}

// Draws a line right across the plot box at the given value: level in orientation 1, upright
// otherwise. A value that cannot be placed is no error; nothing is drawn and the answer is 0.
INT16 ImageUserLine(Graph *, DrawEnvironment *env, AxisSpace *space, INT16 orientation, NumAxis *axis, REAL value,
                    LineInst *line, INT16 objectId) {
    const Box16 &b = space->plotBox;
    const bool vertical = orientation == 1;
    const INT32 length = vertical ? b.top - b.bottom : b.right - b.left;
    INT16 position = 0;
    // An empty or inverted box is refused, as is one longer than the 16-bit position can express.
    if (!std::isfinite(value) || length <= 0 || length > 32767 ||
        NumWhereBounds(value, axis->fMin, axis->fMax, static_cast<REAL>(length), &position) != 0)
        return 0;
    Point2D ends[2];
    if (vertical) {
        // The position counts from the bottom edge: with bottom at -5000, a position of 2500 puts
        // the line at y = -2500.
        const INT16 y = static_cast<INT16>(std::clamp<INT32>(b.bottom + position, -32768, 32767));
        ends[0] = {b.left, y};
        ends[1] = {b.right, y};
    } else {
        const INT16 x = static_cast<INT16>(std::clamp<INT32>(b.left + position, -32768, 32767));
        ends[0] = {x, b.top};
        ends[1] = {x, b.bottom};
    }
    return Polyline(env, line, 2, ends, objectId, kAny);
}

INT16 DoUserLines(Graph *graph, DrawEnvironment *env, DataAccess *, AxisSpace **pAxes, INT16 orientation) {
    INT16 status = 0;
    for (INT16 axis = 0; axis < 2 && status == 0; ++axis) {
        AxisSpace *space = pAxes[axis];
        NumAxis *values = &graph->LObj.axes[axis == 0 ? kAxisY1 : kAxisY2];
        for (INT16 i = 0; i < 4 && status == 0; ++i) {
            UserLine &u = graph->trend.userLines[i];
            if (!u.bEnabled || u.nAxis != axis) continue;
            if (!space) continue;  // no space for that axis: nothing to stand on
            status = ImageUserLine(graph, env, space, orientation, values, u.value, &u.line,
                                   Id(graph, static_cast<INT16>(kUserLineObject + i)));
        }
    }
    return status;
}

// Hands the straight line to DrawSampledCurve as a model, so it is cut at the plot's limits like
// other curves and bends as it should on a logarithmic axis. A slope of 0 gives a level line at
// the intercept.
INT16 PlotLine(Graph *graph, DrawEnvironment *env, DataAccess *, INT16, INT16 absSeries, AxisSpace *space,
               INT16 orientation, REAL slope, REAL intercept, LineInst *line, INT16 objectId) {
    return vztypes2d::DrawSampledCurve(
        graph, env, absSeries, space, orientation,
        [&](REAL x, REAL *y) -> INT16 {
            *y = slope * x + intercept;
            return 0;
        },
        line, objectId);
}

}  // extern "C"
