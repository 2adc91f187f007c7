// The frame of the depth look: an open box of five planes behind the plot,
// and the face tools the depth-look drawers share with it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <vector>

#include "vz_axes.h"
#include "vz_layout.h"
#include "vz_scale.h"
#include "vz_codes.h"

namespace {

constexpr char kModule[] = "imframe";
using vzcodes::kOutOfMemory;
constexpr INT16 kFrameSlot = 2;
using vzcodes::kObjFrame;
using vzcodes::kNoDetect;
using vzcodes::kObjDivider;
constexpr INT16 kPlanes = 5;
constexpr REAL kTol = 1e-14;
constexpr REAL kDegreesToRadians = 0.002777777777777778 * 6.283185307179586;
// More marks than a 16-bit axis has units would only draw over each other.
constexpr INT32 kMostMarks = 32768;

using vzlayout::Saturate16;

Point3 P(INT32 x, INT32 y) { return {Saturate16(x), Saturate16(y), 0}; }

using vzcodes::Hollow;

// The depth angle within one turn, so that the angle tests agree with the
// signs of the offset for any stored angle.
INT32 TurnAngle(const Graph *graph) {
    const INT32 a = graph->opt2D.nDepthAngle % 360;
    return a < 0 ? a + 360 : a;
}

// What one call of the side-list builders works on.
struct SideAxis {
    NumAxis *axis = nullptr;
    ScaleSettings *settings = nullptr;
    INT32 length = 0;
    Box16 box{};
};

SideAxis SideAxisOf(const Graph *graph, AxisSpace *space, INT16 kind) {
    SideAxis a;
    if (!space) return a;
    if (kind == 0) {
        a.axis = space->pValueAxis;
        a.settings = space->pValueSettings;
        a.length = space->nValueLength;
        a.box = space->plotBox;
    } else {
        a.axis = space->pCatAxis;
        a.settings = space->pCatSettings;
        a.length = space->nCatLength;
        a.box = graph->LObj.rcFrame;
    }
    return a;
}

// The segments of the marks of one side list, built mark by mark.
class MarkMaker {
public:
    MarkMaker(const Graph *graph, const Box16 &box, INT16 plane, INT16 direction, INT16 kind, bool major)
        : plane_(plane), vertical_(direction == 1), kind_(kind), L(box.left), T(box.top), R(box.right),
          B(box.bottom), dx(graph->opt2D.nShearDX), dy(graph->opt2D.nShearDY), lambda(major ? 300 : 200) {
        const REAL theta = graph->opt2D.nDepthAngle * kDegreesToRadians;
        const REAL reach = major ? 511.96875 : 341.3125;
        Mx = vzlayout::TruncPos(std::cos(theta) * reach);
        My = vzlayout::TruncPos(std::sin(theta) * reach);
        const INT32 angle = TurnAngle(graph);
        N = vertical_ ? (angle < 90 || angle > 270) : (angle > 180 && angle < 360);
    }
    // The base segment exists for this plane and direction.
    bool HasBase() const {
        return vertical_ ? (plane_ == 0 || plane_ == 1 || plane_ == 2) : (plane_ == 0 || plane_ == 3 || plane_ == 4);
    }
    // Segments one mark writes at most.
    static INT32 PerMark() { return 2; }
    // Writes the mark at position p; the number of segments written.
    INT32 Mark(INT32 p, SideSegment *out) const {
        const SideSegment base = Base();
        INT32 n = 0;
        auto put = [&](Point3 a, Point3 b) { out[n++] = {Shift(a, p), Shift(b, p)}; };
        if (kind_ == 1) {
            put(base.start, base.end);
            return n;
        }
        if (plane_ == 0) return BackMark(base, p, out);
        const Point3 front = plane_ == 1 ? P(L, B) : plane_ == 2 ? P(R, B) : plane_ == 3 ? P(L, T) : P(L, B);
        const Point3 depth = P(front.x + Mx, front.y + My);
        const Point3 out1 = plane_ == 1 ? P(L - lambda, B)
                            : plane_ == 2 ? P(R + lambda, B)
                            : plane_ == 3 ? P(L, T + lambda)
                                          : P(L, B - lambda);
        // Kind 3: the depth mark; kind 4: the outward mark; both meet the
        // plane's front edge.
        const SideSegment three = plane_ == 2 ? SideSegment{depth, front} : SideSegment{front, depth};
        const SideSegment four = plane_ == 2 ? SideSegment{front, out1} : SideSegment{out1, front};
        switch (kind_) {
            case 2:
                if (plane_ == 4) {
                    put(four.start, four.end);
                    put(base.start, base.end);
                } else {
                    put(base.start, base.end);
                    put(four.start, four.end);
                }
                break;
            case 3: put(three.start, three.end); break;
            case 4: put(four.start, four.end); break;
            case 5:
                if (plane_ == 4) {
                    put(depth, front);
                    put(front, out1);
                } else {
                    put(three.start, three.end);
                    put(four.start, four.end);
                }
                break;
            default: break;
        }
        return n;
    }

private:
    INT16 plane_;
    bool vertical_;
    INT16 kind_;
    INT32 L, T, R, B, dx, dy, lambda;
    INT32 Mx = 0, My = 0;
    bool N = false;

    Point3 Shift(Point3 a, INT32 p) const { return vertical_ ? P(a.x, a.y + p) : P(a.x + p, a.y); }

    SideSegment Base() const {
        if (vertical_) {
            switch (plane_) {
                case 0: return {P(L + dx, B + dy), P(R + dx, B + dy)};
                case 1: return {P(L, B), P(L + dx, B + dy)};
                default: return {P(R + dx, B + dy), P(R, B)};
            }
        }
        switch (plane_) {
            case 0: return {P(L + dx, B + dy), P(L + dx, T + dy)};
            case 3: return {P(L, T), P(L + dx, T + dy)};
            default: return {P(L, B), P(L + dx, B + dy)};
        }
    }

    // The back plane's marks stand at the end E of the base that N selects.
    INT32 BackMark(const SideSegment &base, INT32 p, SideSegment *out) const {
        INT32 n = 0;
        auto put = [&](Point3 a, Point3 b) { out[n++] = {Shift(a, p), Shift(b, p)}; };
        if (vertical_) {
            const INT32 e = N ? R + dx : L + dx, outward = N ? 1 : -1, y = B + dy;
            const Point3 atE = P(e, y), in = P(e - outward * lambda, y), beyond = P(e + outward * lambda, y);
            switch (kind_) {
                case 2: put(N ? base.start : beyond, N ? beyond : base.end); break;
                case 3: put(atE, in); break;
                case 4: put(atE, beyond); break;
                case 5: put(in, beyond); break;
                default: break;
            }
        } else {
            const INT32 e = N ? B + dy : T + dy, outward = N ? -1 : 1, x = L + dx;
            const Point3 atE = P(x, e), in = P(x, e - outward * lambda), beyond = P(x, e + outward * lambda);
            switch (kind_) {
                case 2: put(N ? beyond : base.start, N ? base.end : beyond); break;
                case 3: put(atE, in); break;
                case 4: put(atE, beyond); break;
                case 5: put(in, beyond); break;
                default: break;
            }
        }
        return n;
    }
};

// Whether a tick record adds marks to this plane at all.
bool TakesMarks(const NumAxis *axis, const AxisTick &tick, INT16 plane) {
    if (!axis || axis->nDisplayMode == 0 || !tick.bPresent || tick.nKind == 0) return false;
    if (plane == 0 && axis->nAxisSide == 0 && tick.nKind != 1 && tick.nKind != 2) return false;
    return true;
}

// The axis a side list takes its marks from (also stored in the list), or
// null when this tick record adds none to the plane.
const NumAxis *StartSide(const Graph *graph, SideLineList *list, const ScaleLabelSet *labels, INT16 plane,
                         AxisSpace *space, INT16 kind, AxisTick NumAxis::*tick, SideAxis &a) {
    if (!graph || !list || !labels) return nullptr;
    a = SideAxisOf(graph, space, kind);
    list->pAxis = a.axis;
    return a.axis && TakesMarks(a.axis, a.axis->*tick, plane) ? a.axis : nullptr;
}

// Entries an array of the label set holds (allocated per entry).
INT32 Entries(const void *array) { return array ? SizeOfPtr(array) / static_cast<INT32>(sizeof(INT16)) : 0; }

// Fills one part of a list with the marks at the given positions.
INT16 StoreMarks(const MarkMaker &maker, const std::vector<INT32> &positions, SideSegment **segments, INT32 *count) {
    *segments = nullptr;
    *count = 0;
    if (positions.empty() || !maker.HasBase()) return 0;
    const INT32 most = static_cast<INT32>(positions.size()) * MarkMaker::PerMark();
    auto *out = static_cast<SideSegment *>(
        _AllocPtr(most * static_cast<INT32>(sizeof(SideSegment)), kModule, __LINE__));
    if (!out) return kOutOfMemory;
    INT32 n = 0;
    for (INT32 p : positions) n += maker.Mark(p, out + n);
    *segments = out;
    *count = n;
    return 0;
}

void FreeSegments(SideSegment *&segments, INT32 &count) {
    if (segments) _FreePtr(segments, kModule, __LINE__);
    segments = nullptr;
    count = 0;
}

void FreeList(SideLineList &list) {
    FreeSegments(list.pMajors, list.nMajors);
    FreeSegments(list.pMinors, list.nMinors);
}

// Minor positions of a linear axis: g apart from each reference point,
// short of the next by a quarter step, at most `limit`.
std::vector<INT32> LinearMinors(const std::vector<REAL> &refs, REAL g, REAL length, INT32 limit) {
    std::vector<INT32> at;
    if (refs.empty() || !(g > 0) || !std::isfinite(g) || limit <= 0) return at;
    auto add = [&](REAL p) {
        if (static_cast<INT32>(at.size()) >= limit) return false;
        at.push_back(vzlayout::TruncPos(p));
        return true;
    };
    for (REAL p = refs[0] - g; p > 1 && add(p); p -= g) {}
    for (size_t i = 0; i + 1 < refs.size(); ++i)
        for (REAL p = refs[i] + g; p < refs[i + 1] - g / 4 && add(p); p += g) {}
    for (REAL p = refs.back() + g; p < length - g / 4 && add(p); p += g) {}
    return at;
}

std::vector<INT32> LogMinors(const NumAxis *axis, REAL length) {
    std::vector<INT32> at;
    const REAL m = length / (axis->nDivisions + 1.0);
    const char *digits = GetMinorLogStr(axis);
    for (INT32 i = 0; i <= axis->nDivisions && static_cast<INT32>(at.size()) < kMostMarks; ++i)
        for (const char *d = digits; d && *d; ++d) {
            if (*d < '1' || *d > '9') continue;
            const REAL v = std::log10(static_cast<REAL>(*d - '0'));
            at.push_back(vzlayout::TruncPos(m * (i + (axis->bDescending ? 1 - v : v))));
        }
    return at;
}

}  // namespace

namespace {

// The sign test of the cross product in the form the drawers rely on:
// collinear corners count as seen. 64-bit so that no INT16 corner overflows.
INT16 Visible(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
    const int64_t dx = x0 - x1, dy = y0 - y1;
    if (std::llabs(dx) < std::llabs(dy)) {
        const int64_t g = x0 + (y2 - y0) * dx / dy;
        return (x2 > g && y1 >= y0) || x2 == g || (x2 < g && y0 >= y1);
    }
    if (dx == 0) return 0;
    const int64_t g = y0 + dy * (x2 - x0) / dx;
    return (y2 > g && x0 >= x1) || y2 == g || (y2 < g && x1 >= x0);
}

}  // namespace

extern "C" {

INT16 FaceVisible(const Point2D *p0, const Point2D *p1, const Point2D *p2) {
    if (!p0 || !p1 || !p2) return 0;
    return Visible(p0->x, p0->y, p1->x, p1->y, p2->x, p2->y);
}

INT16 FaceVisible3D(const Point3 *p0, const Point3 *p1, const Point3 *p2) {
    if (!p0 || !p1 || !p2) return 0;
    return Visible(p0->x, p0->y, p1->x, p1->y, p2->x, p2->y);
}

void DarkenColor(ColorInst *colour, INT16 percent) {
    if (!colour) return;
    if (percent == 0) {
        colour->nColorState = 1;
        return;
    }
    colour->nColorState = -2;
    // Beyond 100 percent a component stays black rather than wrapping.
    const INT32 keep = percent > 100 ? 0 : 100 - percent;
    for (UINT16 *c : {&colour->red, &colour->green, &colour->blue}) {
        const INT32 v = static_cast<INT32>(*c / 100) * keep;
        *c = static_cast<UINT16>(v > 65535 ? 65535 : v);
    }
}

}  // extern "C"

namespace {

// The frame area's colour is darkened for one plane and its shadow offsets
// cleared for the call; both come back whatever the drawing answered.
struct PlaneLook {
    AreaInst *area;
    ColorInst colour{};
    INT16 shadow[2] = {0, 0};
    explicit PlaneLook(AreaInst *a) : area(a) {
        if (!area) return;
        colour = area->color;
        shadow[0] = area->nShadowDX;
        shadow[1] = area->nShadowDY;
    }
    ~PlaneLook() {
        if (!area) return;
        area->color = colour;
        area->nShadowDX = shadow[0];
        area->nShadowDY = shadow[1];
    }
    PlaneLook(const PlaneLook &) = delete;
    PlaneLook &operator=(const PlaneLook &) = delete;
};

INT16 Polyline3(DrawEnvironment *env, LineInst *line, const Point3 (&p)[3], INT16 objectId, INT16 series,
                INT16 group) {
    const INT16 xy[6] = {p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y};
    return DrawPolyline(env, nullptr, line, nullptr, 3, xy, objectId, series, group, nullptr, 0);
}

// The zero line's and the divider's shape: along the front edge at c, back
// by the depth offset and along the back.
void DepthEdge(const Graph *graph, const Box16 &box, INT16 orientation, INT32 c, Point3 (&p)[3]) {
    const INT32 dx = graph->opt2D.nShearDX, dy = graph->opt2D.nShearDY;
    const INT32 L = box.left, T = box.top, R = box.right, B = box.bottom;
    if (orientation == 1) {
        if (dx > 0) {
            p[0] = P(L, c), p[1] = P(L + dx, c + dy), p[2] = P(R + dx, c + dy);
        } else {
            p[0] = P(L + dx, c + dy), p[1] = P(R + dx, c + dy), p[2] = P(R, c);
        }
    } else if (dy > 0) {
        p[0] = P(c + dx, T + dy), p[1] = P(c + dx, B + dy), p[2] = P(c, B);
    } else {
        p[0] = P(c, T), p[1] = P(c + dx, T + dy), p[2] = P(c + dx, B + dy);
    }
}

// The frame's five planes with empty lists.
void FillPlanes(const Graph *graph, FramePlane (&planes)[kPlanes]) {
    const Box16 &f = graph->LObj.rcFrame;
    const INT32 dx = graph->opt2D.nShearDX, dy = graph->opt2D.nShearDY;
    const INT32 L = f.left, T = f.top, R = f.right, B = f.bottom;
    const Point3 corners[kPlanes][4] = {
        {P(L + dx, T + dy), P(R + dx, T + dy), P(R + dx, B + dy), P(L + dx, B + dy)},
        {P(L, T), P(L + dx, T + dy), P(L + dx, B + dy), P(L, B)},
        {P(R + dx, T + dy), P(R, T), P(R, B), P(R + dx, B + dy)},
        {P(R + dx, T + dy), P(L + dx, T + dy), P(L, T), P(R, T)},
        {P(L + dx, B + dy), P(R + dx, B + dy), P(R, B), P(L, B)},
    };
    for (INT16 k = 0; k < kPlanes; ++k) {
        planes[k] = FramePlane{};
        for (int i = 0; i < 4; ++i) planes[k].corners[i] = corners[k][i];
        planes[k].nObjectId = k == 0 ? kObjFrame : kNoDetect;
    }
}

// The label sets of the frame, destroyed with it.
struct FrameLabels {
    ScaleLabelSet *first = nullptr, *second = nullptr, *category = nullptr;
    ~FrameLabels() {
        DestroyScaleLabels(first);
        DestroyScaleLabels(second);
        DestroyScaleLabels(category);
    }
};

INT16 AddSide(Graph *graph, DrawEnvironment *env, SideLineList &list, const ScaleLabelSet *labels, INT16 plane,
              AxisSpace *space, INT16 kind, INT16 direction) {
    INT16 status = AddMajors2Side(graph, env, &list, labels, plane, space, kind, direction);
    if (status == 0) status = AddMinors2Side(graph, env, &list, labels, plane, space, kind, direction);
    return status;
}

// The texts of a value axis: DoAxisText places them on the near and the far
// side by the axis side itself, so one call draws them.
INT16 ValueTexts(DrawEnvironment *env, Graph *graph, DataAccess *access, NumAxis *axis, const AxisSpace *space,
                 const ScaleLabelSet *labels, INT16 orientation) {
    if (axis->nDisplayMode == 0 || axis->nDisplayMode == 2) return 0;
    if (axis->nAxisSide < 0 || axis->nAxisSide > 2) return 0;
    return DoAxisText(env, graph, axis->pLabelFont, axis, &space->plotBox, 0, labels, orientation, 1, access, 0, 0);
}

}  // namespace

extern "C" {

INT16 ImageFramePlane(Graph *graph, DrawEnvironment *env, const FramePlane *plane, INT16 k) {
    if (!graph || !plane) return 0;
    AreaInst *area = graph->objAreas[kFrameSlot];
    PlaneLook keep(area);
    if (area) area->nShadowDX = area->nShadowDY = 0;
    INT16 xy[8];
    for (int i = 0; i < 4; ++i) {
        xy[2 * i] = plane->corners[i].x;
        xy[2 * i + 1] = plane->corners[i].y;
    }
    return DrawPolygon(env, area, graph->objLines[kFrameSlot], nullptr, 4, xy, plane->nObjectId,
                       static_cast<INT16>(-4 - k), -3, nullptr, 0, 100);
}

INT16 ImageSideLines(Graph *graph, DrawEnvironment *env, const SideLineList *list, INT16 k) {
    if (!graph || !list || !list->pAxis) return 0;
    const NumAxis *axis = list->pAxis;
    INT16 status = 0;
    const struct {
        const SideSegment *segments;
        INT32 count;
        const AxisTick &tick;
    } parts[2] = {{list->pMajors, list->nMajors, axis->majorTick}, {list->pMinors, list->nMinors, axis->minorTick}};
    for (const auto &part : parts) {
        LineInst *line = vzlayout::AxisTableLine(graph, part.tick.nLine);
        for (INT32 i = 0; part.segments && i < part.count && status == 0; ++i) {
            const SideSegment &s = part.segments[i];
            status = DrawLine(env, line, s.start.x, s.start.y, s.end.x, s.end.y, part.tick.nObjectId,
                              static_cast<INT16>(-1000 * k - 3 - i), static_cast<INT16>(-3 - i), nullptr, 0);
        }
    }
    return status;
}

INT16 AddMajors2Side(Graph *graph, DrawEnvironment *, SideLineList *list, const ScaleLabelSet *labels, INT16 plane,
                     AxisSpace *space, INT16 kind, INT16 direction) {
    SideAxis a;
    const NumAxis *axis = StartSide(graph, list, labels, plane, space, kind, &NumAxis::majorTick, a);
    if (!axis) return 0;
    INT32 s = 0, e = labels->nCount - 1;
    if (axis->nEndLabelMode == 1 || axis->nEndLabelMode == 2) e += 1;
    if (axis->nEndLabelMode == 3) e += 2;
    // The marks on the frame's borders are left out when the frame line shows.
    if (!axis->bOrdinal && !Hollow(graph->objLines[kFrameSlot])) {
        s = 1;
        e -= 1;
    }
    const INT16 *points = axis->bOrdinal ? labels->pPositions : labels->pTicks;
    const INT32 held = Entries(points);
    std::vector<INT32> positions;
    for (INT32 j = s; j < e && j < held; ++j) positions.push_back(std::min<INT32>(points[j], a.length));
    const MarkMaker maker(graph, a.box, plane, direction, axis->majorTick.nKind, true);
    return StoreMarks(maker, positions, &list->pMajors, &list->nMajors);
}

INT16 AddMinors2Side(Graph *graph, DrawEnvironment *, SideLineList *list, const ScaleLabelSet *labels, INT16 plane,
                     AxisSpace *space, INT16 kind, INT16 direction) {
    SideAxis a;
    const NumAxis *axis = StartSide(graph, list, labels, plane, space, kind, &NumAxis::minorTick, a);
    if (!axis) return 0;
    const bool log = a.settings && a.settings->bLog;
    if (!log && axis->nMinorCount == 0) return 0;
    if (kind == 1 && labels->nCount <= 2) return 0;
    std::vector<INT32> positions;
    if (log) {
        positions = LogMinors(axis, a.length);
    } else {
        const REAL range = axis->fMax - axis->fMin;
        REAL g = range != 0 ? axis->fStep / (axis->nMinorCount + 1.0) / range * a.length : 0;
        if (axis->nSkip >= 2) g *= axis->nSkip;
        const INT16 *points = kind == 0 ? labels->pTicks : labels->pPositions;
        const INT32 u = std::min<INT32>(kind == 0 ? labels->nCount - 1 : axis->nDivisions, Entries(points));
        std::vector<REAL> refs;
        for (INT32 i = 0; i < u; ++i) refs.push_back(points[i]);
        int64_t limit = static_cast<int64_t>(axis->nMinorCount) * (axis->nDivisions + 1);
        if (axis->fMax - (axis->fMin + axis->nDivisions * axis->fStep) < kTol) limit -= axis->nMinorCount;
        positions = LinearMinors(refs, g, a.length, static_cast<INT32>(std::clamp<int64_t>(limit, 0, kMostMarks)));
    }
    const MarkMaker maker(graph, a.box, plane, direction, axis->minorTick.nKind, false);
    return StoreMarks(maker, positions, &list->pMinors, &list->nMinors);
}

INT16 ImageZeroLine(Graph *graph, DrawEnvironment *env, AxisSpace *space, INT16 orientation, NumAxis *axis) {
    if (!graph || !space || !axis) return 0;
    const Box16 &box = space->plotBox;
    const INT32 length = orientation == 1 ? box.top - box.bottom : box.right - box.left;
    INT16 z = 0;
    if (NumWhereBounds(0.0, axis->fDrawStart, axis->fDrawEnd, length, &z) != 0) return 0;
    Point3 p[3];
    DepthEdge(graph, box, orientation, (orientation == 1 ? box.bottom : box.left) + z, p);
    return Polyline3(env, vzlayout::AxisTableLine(graph, axis->zeroLine.nLine), p, axis->zeroLine.nObjectId, -3, -3);
}

INT16 ImageDivLine(Graph *graph, DrawEnvironment *env, AxisSpace **spaces, INT16 orientation, void *) {
    if (!graph || !spaces || !spaces[0] || !spaces[1]) return 0;
    const Box16 &a = spaces[0]->plotBox, &b = spaces[1]->plotBox;
    Point3 p[3];
    if (orientation == 1) {
        const Box16 &upper = a.top > b.top ? a : b;
        DepthEdge(graph, upper, 1, upper.bottom, p);
    } else {
        const Box16 &right = a.left > b.left ? a : b;
        DepthEdge(graph, right, 0, right.left, p);
    }
    const VarArray<HandlePtr<LineInst>> &table = graph->LObj.lineTable;
    const INT16 i = graph->opt2D.nDividerLine;
    LineInst *line = i >= 0 && i < VarCount(table) ? static_cast<LineInst *>(table.items[i]) : nullptr;
    return Polyline3(env, line, p, kObjDivider, 0, 0);
}

}  // extern "C"

extern "C" {

INT16 ImageFrameCube(Graph *graph, DrawEnvironment *env, DataAccess *access, AxisSpace **spaces, INT16 orientation) {
    if (!graph || !spaces || !spaces[0] || !spaces[1]) return 0;
    vzlayout::SetIMShear(graph, nullptr);
    const INT16 V = orientation == 1 ? 1 : 0, C = static_cast<INT16>(1 - V);
    GraphLook &look = graph->LObj;
    NumAxis *y1 = &look.axes[kAxisY1], *y2 = &look.axes[kAxisY2], *cat = &look.axes[kAxisCategory];
    const ScaleSettings &s1 = graph->DLObj.scales[1], &s2 = graph->DLObj.scales[2];
    // The second value axis as the series driver lays it out: split, or a
    // second axis that series use (the look's flag alone leaves it unset).
    INT16 dual = 0;
    AccSummaryItemAsInt(access, &dual, 9);
    const bool second = dual != 0 || look.bSplit;
    FrameLabels labels;
    labels.first = y1->bOddScale
                       ? BuildOddNumScaleLabels(access, y1, spaces[0]->nValueLength, s1.bLog, s1.nFormat)
                       : BuildNumScaleLabels(graph, access, y1, spaces[0]->nValueLength, s1.bLog, s1.nFormat);
    if (!labels.first) return kOutOfMemory;
    if (second &&
        !(labels.second = BuildNumScaleLabels(graph, access, y2, spaces[1]->nValueLength, s2.bLog, s2.nFormat)))
        return kOutOfMemory;
    const bool stored = cat->nLabelMode == 2;
    const INT16 lines = cat->bWrap && cat->nLines > 1 ? cat->nLines : 1;
    labels.category = BuildOrdScaleLabelsExact(access, cat->bOnTicks, spaces[0]->nCatLength, 0,
                                               stored ? cat->nLeadSkip : 0, stored ? cat->nTrailSkip : 0,
                                               stored ? cat->nSkip : 0, cat->bWrap, lines);
    if (!labels.category) return kOutOfMemory;
    // The first value axis keeps the division count of its own scale: its
    // minor marks are counted from it.
    cat->nDivisions = static_cast<INT16>(labels.category->nCount - 1);

    FramePlane planes[kPlanes];
    FillPlanes(graph, planes);
    struct Add {
        INT16 plane;
        char list;
        INT16 kind;
    };
    std::vector<Add> adds = {{0, 'A', 0}, {0, 'C', 1}};
    if (V)
        adds.insert(adds.end(), {{1, 'A', 0}, {2, 'A', 0}, {4, 'C', 1}, {3, 'C', 1}});
    else
        adds.insert(adds.end(), {{3, 'A', 0}, {4, 'A', 0}, {1, 'C', 1}, {2, 'C', 1}});
    if (second) {
        adds.push_back({0, 'B', 0});
        if (V)
            adds.insert(adds.end(), {{1, 'B', 0}, {2, 'B', 0}});
        else
            adds.insert(adds.end(), {{3, 'B', 0}, {4, 'B', 0}});
    }
    INT16 status = 0;
    for (const Add &a : adds) {
        FramePlane &p = planes[a.plane];
        SideLineList &list = a.list == 'A' ? p.listA : a.list == 'B' ? p.listB : p.listC;
        const ScaleLabelSet *set = a.list == 'A' ? labels.first : a.list == 'B' ? labels.second : labels.category;
        AxisSpace *space = a.list == 'B' ? spaces[1] : spaces[0];
        if ((status = AddSide(graph, env, list, set, a.plane, space, a.kind, a.kind == 0 ? V : C))) break;
    }
    // The category texts run from the top on a horizontal chart.
    if (status == 0 && !V) {
        const INT32 held = Entries(labels.category->pPositions);
        for (INT32 i = 0; i < cat->nDivisions && i < held; ++i)
            labels.category->pPositions[i] =
                vzlayout::TruncPos(static_cast<REAL>(spaces[0]->nCatLength) - labels.category->pPositions[i]);
    }
    AreaInst *frameArea = graph->objAreas[kFrameSlot];
    INT16 drawn = 0;
    for (INT16 k = 0; k < kPlanes && status == 0; ++k) {
        FramePlane &p = planes[k];
        if (!FaceVisible3D(&p.corners[0], &p.corners[1], &p.corners[2])) continue;
        {
            const ColorInst kept = frameArea ? frameArea->color : ColorInst{};
            if (frameArea) DarkenColor(&frameArea->color, static_cast<INT16>(20 * drawn));
            status = ImageFramePlane(graph, env, &p, k);
            if (frameArea) frameArea->color = kept;
        }
        ++drawn;
        for (const SideLineList *list : {&p.listA, &p.listC, &p.listB})
            if (status == 0) status = ImageSideLines(graph, env, list, k);
    }
    for (FramePlane &p : planes)
        for (SideLineList *list : {&p.listA, &p.listB, &p.listC}) FreeList(*list);
    if (status) return status;

    status = ValueTexts(env, graph, access, y1, spaces[0], labels.first, V);
    if (status == 0 && y1->zeroLine.bPresent) status = ImageZeroLine(graph, env, spaces[0], V, y1);
    if (status == 0 && second) status = ValueTexts(env, graph, access, y2, spaces[1], labels.second, V);
    if (status == 0 && second && y2->zeroLine.bPresent) status = ImageZeroLine(graph, env, spaces[1], V, y2);
    if (status == 0 && look.bSplit && graph->opt2D.bDividerLine) status = ImageDivLine(graph, env, spaces, V, nullptr);
    if (status == 0 && cat->nDisplayMode != 0 && cat->nDisplayMode != 2 && cat->nAxisSide >= 0 && cat->nAxisSide <= 2) {
        if (AccIsMDData(access) && cat->nAxisSide != 1) {
            Box16 box = spaces[0]->plotBox;
            box.left = Saturate16(box.left + 60);
            box.right = Saturate16(box.right + 60);
            status = DoHalvornMDOrdAxis(env, graph, access, cat, &box, 0, C, 0);
        } else {
            status = DoAxisText(env, graph, cat->pLabelFont, cat, &look.rcFrame, 0, labels.category, C, lines,
                                access, 1, 0);
        }
    }
    return status;
}

}  // extern "C"
