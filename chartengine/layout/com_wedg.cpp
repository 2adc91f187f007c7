// Slices, ring segments and crusts of pies: their geometry records and their
// device outlines, built in one-degree steps for large ellipses and by a
// walk along the x axis for small ones.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "vz_fixed.h"

using vzfixed::Low16;
using vzfixed::PointAtAngle;
using vzfixed::RoundFixed;
using vzfixed::Wrap32;

namespace {

constexpr char kModule[] = "Com_wedg";
constexpr INT16 kAngleStepRadius = 800;
constexpr INT32 kWalkSpan = 200;
constexpr REAL kRadiansPerDegree = 3.141592653589793 / 180.0;

INT16 RoundedAngle(REAL a) { return Low16(vzfixed::FloorToInt32(a + 0.5)); }

// The rectangle inset by the ring: ringPct percent of the radius wide.
Rect32 RingInset(Rect32 r, INT16 ringPct) {
    const int64_t w = std::abs(static_cast<int64_t>(r.right) - r.left);
    const int64_t h = std::abs(static_cast<int64_t>(r.top) - r.bottom);
    xInsetRect(&r, Low16(ringPct * w / 200), Low16(ringPct * h / 200));
    return r;
}

// Whole-unit centre and radii (1 where 0) of the x walk.
struct WalkFrame {
    INT16 cx, cy, rx, ry;
};

WalkFrame WalkFrameOf(Rect32 r, INT16 rx, INT16 ry) {
    return {Low16((static_cast<int64_t>(r.left) + r.right) / 2),
            Low16((static_cast<int64_t>(r.top) + r.bottom) / 2), rx ? rx : INT16{1}, ry ? ry : INT16{1}};
}

Point32 *AllocPoints(INT32 capacity) {
    return static_cast<Point32 *>(_AllocPtr(capacity * static_cast<INT32>(sizeof(Point32)), kModule, __LINE__));
}

// The outline's point count must stay within the capacity fixed for it.
void CheckCount(INT32 count, INT32 capacity) {
    _assert(count <= capacity, "*pnCount <= nCount", kModule, __LINE__);
}

Point32 *Finish(Point32 *pts, INT32 count, INT32 capacity, INT16 *pnCount) {
    CheckCount(count, capacity);
    *pnCount = Low16(count);
    return pts;
}

// Appends the first n points again in reverse order, moved down by depth.
INT32 AppendDepthCopy(Point32 *pts, INT32 n, INT16 depth) {
    for (INT32 i = 0; i < n; ++i) pts[n + i] = {pts[n - 1 - i].x, Wrap32(static_cast<int64_t>(pts[n - 1 - i].y) + depth)};
    return 2 * n;
}

INT32 WalkStep(INT16 rx) {
    if (rx <= kWalkSpan) return 1;
    INT32 k = 2;
    while (rx / k > kWalkSpan) ++k;
    return k;
}

// One step of the walk: x moves by up to k units around the ellipse.
void StepX(INT32 &x, INT32 y, INT16 &h, INT32 rx, INT32 k) {
    for (INT32 i = 0; i < k; ++i) {
        if (x == rx && y < 0) {
            h = 1;
            return;
        }
        if (x == -rx && y > 0) {
            h = 3;
            return;
        }
        if (x <= -rx)
            x += 1;
        else
            x += (h == 1 || h == 2) ? -1 : 1;
        if (x == rx)
            h = 1;
        else if (x == 0 || x == -rx)
            ++h;
        if (std::abs(x) == rx || x == 0) return;
    }
}

INT32 WalkY(INT16 rx, INT16 ry, INT32 x, INT16 h) {
    REAL y = 0;
    FindYOnEllipse(rx, ry, x, h, &y);
    return vzfixed::RoundHalfAway(y);
}

// Counterclockwise angle of a walk position, from its x and the half of the
// ellipse it walks (quadrants 1 and 2 above); y is too coarsely rounded on
// flat ellipses to say where the walk is.
REAL WalkAngle(INT32 x, INT16 h, INT32 rx) {
    const REAL a = std::acos(std::clamp(static_cast<REAL>(x) / rx, -1.0, 1.0)) / kRadiansPerDegree;
    return (h == 1 || h == 2) ? a : 360.0 - a;
}

// The walk of ArcWalkXAxis. It stops where the end point lies in the box of
// the last step; rounding can keep the end point off every step's box (flat
// ellipses, where the end point is nudged off an axis), so a walk that would
// never meet it stops instead once it has turned through the end angle.
// `limit` bounds either walk.
INT32 Walk(INT16 rx, INT16 ry, INT16 start, INT16 end, INT16 cx, INT16 cy, Point32 *out, bool byAngle,
           bool *reached) {
    const INT32 k = WalkStep(rx);
    *reached = true;
    if (start >= end) return 0;
    Point32 p1, p2;
    FindPtFromAngle(start, rx, ry, &p1);
    FindPtFromAngle(end, rx, ry, &p2);
    INT16 h = FindQuadrantAngle(start);
    Point32 c = p1, p = p1;
    const INT32 arx = std::abs(static_cast<INT32>(rx));
    INT32 m = (p1.x == p2.x && p1.y == p2.y && start + 180 < end) ? 2 * arx : 0;
    const INT32 limit = m + 8 * (arx / k + 2);
    REAL turned = start, heading = start;
    auto atEnd = [&] {
        if (byAngle) return turned >= end;
        return PtOnRectangle(0, 0, Low16(p.x), Low16(p.y), Low16(p2.x), Low16(p2.y), Low16(c.x), Low16(c.y)) != 0;
    };
    INT32 count = 0;
    while ((!atEnd() || m > 0) && count < limit) {
        if (m > 0) --m;
        if (out) TransformSavePoint(c.x, c.y, cx, cy, out++);
        ++count;
        p = c;
        StepX(c.x, c.y, h, arx, k);
        c.y = WalkY(rx, ry, c.x, h);
        const REAL next = WalkAngle(c.x, h, arx);
        turned += std::remainder(next - heading, 360.0);
        heading = next;
    }
    *reached = count < limit;
    if (out) TransformSavePoint(p2.x, p2.y, cx, cy, out);
    return count + 1;
}

INT16 WalkArc(INT16 rx, INT16 ry, INT16 start, INT16 end, INT16 cx, INT16 cy, Point32 *out) {
    bool reached = false;
    const INT32 boxed = Walk(rx, ry, start, end, cx, cy, nullptr, false, &reached);
    if (reached) return Low16(out ? Walk(rx, ry, start, end, cx, cy, out, false, &reached) : boxed);
    const INT32 n = Walk(rx, ry, start, end, cx, cy, out, true, &reached);
    _assert(reached, "walk reaches its end point", kModule, __LINE__);
    return Low16(n);
}

void Reverse(Point32 *first, INT32 n) { std::reverse(first, first + n); }

}  // namespace

extern "C" {

INT16 CalcSliceInfo(SliceInfo *s, const Rect32 *rect, const Point32 *first, const Point32 *second,
                    INT16 ringPct) {
    s->rect = *rect;
    s->ringPct = ringPct;
    const REAL a1 = xPt2Degrees(first, rect);
    REAL a2 = xPt2Degrees(second, rect);
    s->startAngle = RoundedAngle(a1);
    if (a1 >= a2) a2 += 360.0;
    s->endAngle = RoundedAngle(a2);
    s->innerRect = RingInset(*rect, ringPct);
    vzfixed::FrameOuter(s);
    vzfixed::FrameInner(s);
    return 0;
}

INT16 CalcCrustInfo(CrustInfo *c, INT16 bOuter, const Rect32 *rect, const Point32 *first,
                    const Point32 *second, INT16 ringPct, INT16 depth) {
    c->depth = depth;
    c->bOuter = bOuter;
    const REAL a1 = xPt2Degrees(first, rect);
    REAL a2 = xPt2Degrees(second, rect);
    if (a1 > a2 || (first->x == second->x && first->y == second->y)) a2 += 360.0;
    INT32 start = RoundedAngle(a1), end = RoundedAngle(a2);
    const Rect32 r = bOuter ? *rect : RingInset(*rect, ringPct);
    c->rect = r;
    vzfixed::FrameOuter(c);
    if (bOuter) {
        start = std::max(start, 180);
        end = std::min(end, 360);
    } else if (start <= 180) {
        end = std::min(end, 180);
    } else {
        end = std::min(end - 360, 180);
        start = 0;
    }
    c->startAngle = Low16(start);
    c->endAngle = Low16(end);
    return 0;
}

Point32 *AllocSlicePointsWAngle(DrawEnvironment *, const SliceInfo *s, INT16 *pnCount) {
    *pnCount = 0;
    const INT32 start = s->startAngle, end = s->endAngle;
    const bool ring = s->ringPct != 0 && s->ringPct != 100;
    const INT32 span = std::max(end - start, 0);
    const INT32 capacity = ring ? 2 * span + 2 : span + 2;
    Point32 *pts = AllocPoints(capacity);
    if (!pts) return nullptr;
    INT32 n = 0;
    for (INT32 a = start; a <= end; ++a) pts[n++] = PointAtAngle(s->centerX, s->centerY, s->radiusX, s->radiusY, a);
    if (ring) {
        for (INT32 a = end; a >= start; --a)
            pts[n++] = PointAtAngle(s->innerCenterX, s->innerCenterY, s->innerRadiusX, s->innerRadiusY, a);
    } else {
        pts[n++] = {RoundFixed(s->centerX), RoundFixed(s->centerY)};
    }
    return Finish(pts, n, capacity, pnCount);
}

Point32 *AllocSlicePointsWEllipse(DrawEnvironment *, const SliceInfo *s, INT16 *pnCount) {
    *pnCount = 0;
    const WalkFrame o = WalkFrameOf(s->rect, s->radiusX, s->radiusY);
    const WalkFrame in = WalkFrameOf(s->innerRect, s->innerRadiusX, s->innerRadiusY);
    const bool solid = s->ringPct == 100;
    const INT16 start = s->startAngle, end = s->endAngle;
    const INT32 capacity = solid ? 4 * o.rx + 6 : 8 * o.rx + 10;
    // Room for what the walks write, should it ever exceed the capacity.
    const INT32 needed = WalkArc(o.rx, o.ry, start, end, o.cx, o.cy, nullptr) + 2 +
                         (solid ? 0 : WalkArc(in.rx, in.ry, start, end, in.cx, in.cy, nullptr));
    Point32 *pts = AllocPoints(std::max(capacity, needed));
    if (!pts) return nullptr;
    INT32 n = WalkArc(o.rx, o.ry, start, end, o.cx, o.cy, pts);
    if (solid) {
        if (end % 360 != start) pts[n++] = {o.cx, o.cy};
    } else {
        const INT32 inner = WalkArc(in.rx, in.ry, start, end, in.cx, in.cy, pts + n);
        Reverse(pts + n, inner);
        n += inner;
    }
    Point32 offset;
    FindPtFromAngle(start, o.rx, o.ry, &offset);
    TransformSavePoint(offset.x, offset.y, o.cx, o.cy, &pts[n++]);
    return Finish(pts, n, capacity, pnCount);
}

Point32 *AllocSlicePoints(DrawEnvironment *env, const SliceInfo *s, INT16 *pnCount) {
    return s->radiusX >= kAngleStepRadius ? AllocSlicePointsWAngle(env, s, pnCount)
                                          : AllocSlicePointsWEllipse(env, s, pnCount);
}

Point32 *AllocCrustPointsWAngle(DrawEnvironment *, const CrustInfo *c, INT16 *pnCount) {
    *pnCount = 0;
    const INT32 start = c->startAngle, end = c->endAngle;
    const INT32 capacity = 2 * std::abs(end - start) + 2;
    Point32 *pts = AllocPoints(capacity);
    if (!pts) return nullptr;
    INT32 n = 0;
    auto at = [&](INT32 a) { pts[n++] = PointAtAngle(c->centerX, c->centerY, c->radiusX, c->radiusY, a); };
    if (c->bOuter) {
        for (INT32 a = start; a < end; ++a) at(a);
        at(end);
    } else {
        for (INT32 a = end; a > start; --a) at(a);
        at(start);
    }
    return Finish(pts, AppendDepthCopy(pts, n, c->depth), capacity, pnCount);
}

Point32 *AllocCrustPointsWEllipse(DrawEnvironment *, const CrustInfo *c, INT16 *pnCount) {
    *pnCount = 0;
    const WalkFrame f = WalkFrameOf(c->rect, c->radiusX, c->radiusY);
    const INT32 capacity = 8 * f.rx + 8;
    const INT32 needed = 2 * WalkArc(f.rx, f.ry, c->startAngle, c->endAngle, f.cx, f.cy, nullptr);
    Point32 *pts = AllocPoints(std::max(capacity, needed));
    if (!pts) return nullptr;
    const INT32 n = WalkArc(f.rx, f.ry, c->startAngle, c->endAngle, f.cx, f.cy, pts);
    return Finish(pts, AppendDepthCopy(pts, n, c->depth), capacity, pnCount);
}

Point32 *AllocCrustPoints(DrawEnvironment *env, const CrustInfo *c, INT16 *pnCount) {
    return c->radiusX >= kAngleStepRadius ? AllocCrustPointsWAngle(env, c, pnCount)
                                          : AllocCrustPointsWEllipse(env, c, pnCount);
}

INT16 FindPtFromAngle(INT16 angle, INT16 rx, INT16 ry, Point32 *out) {
    INT32 a = angle;
    while (a >= 360) a -= 360;
    const INT16 q = FindQuadrantAngle(Low16(a));
    const INT32 r = q == 1 ? a : q == 2 ? 180 - a : q == 3 ? a - 180 : 360 - a;
    const INT32 arx = std::abs(static_cast<INT32>(rx)), ary = std::abs(static_cast<INT32>(ry));
    INT32 x, y;
    if (r == 0) {
        x = arx;
        y = 0;
    } else if (r == 90) {
        x = 0;
        y = ary;
    } else {
        const REAL m = std::tan(r * kRadiansPerDegree) * ary / arx;
        const REAL fx = 1.0 / std::sqrt(1.0 / (static_cast<REAL>(arx) * arx) + m * m / (static_cast<REAL>(ary) * ary));
        REAL fy = 0;
        FindYOnEllipse(Low16(arx), Low16(ary), fx, 1, &fy);
        x = vzfixed::TruncToInt32(fx + 0.5);
        y = vzfixed::TruncToInt32(fy + 0.5);
        if (x == arx && y == 0) y = 1;
        if (y == ary && x == 0) x = 1;
    }
    // A degenerate ellipse can leave a coordinate at the 32-bit minimum,
    // which has no negation.
    auto negate = [](INT32 v) { return v == INT32_MIN ? INT32_MAX : -v; };
    *out = {(q == 2 || q == 3) ? negate(x) : x, (q == 3 || q == 4) ? negate(y) : y};
    return 1;
}

INT16 FindYOnEllipse(INT16 rx, INT16 ry, REAL x, INT16 quadrant, REAL *y) {
    const REAL ax = std::fabs(x);
    if (ax > rx) {
        *y = 0;
        return 0;
    }
    if (ax == rx) {
        *y = 0;
        return 1;
    }
    const REAL v = std::sqrt((1.0 - x * x / (static_cast<REAL>(rx) * rx)) * (static_cast<REAL>(ry) * ry));
    *y = (quadrant == 3 || quadrant == 4) ? -v : v;
    return 1;
}

INT16 FindQuadrantAngle(INT16 angle) {
    const INT32 a = angle >= 360 ? angle % 360 : angle;
    return a < 90 ? 1 : a < 180 ? 2 : a < 270 ? 3 : 4;
}

INT16 FindQuadrantPoint(INT32 x, INT32 y) {
    if (x > 0) return y >= 0 ? 1 : 4;
    if (y > 0) return 2;
    return x < 0 ? 3 : 4;
}

INT16 TransformSavePoint(INT32 dx, INT32 dy, INT16 cx, INT16 cy, Point32 *out) {
    *out = {Wrap32(static_cast<int64_t>(cx) + dx), Wrap32(static_cast<int64_t>(cy) - dy)};
    return 0;
}

INT16 TransformSavePoint16(INT32 dx, INT32 dy, INT16 cx, INT16 cy, Point2D *out) {
    *out = {Low16(cx + Low16(dx)), Low16(cy - Low16(dy))};
    return 0;
}

INT16 PtOnRectangle(INT16, INT16, INT16 ax, INT16 ay, INT16 bx, INT16 by, INT16 px, INT16 py) {
    return std::min(ax, px) <= bx && bx <= std::max(ax, px) && std::min(ay, py) <= by && by <= std::max(ay, py);
}

INT16 ArcWalkXAxis(INT16 rx, INT16 ry, INT16 startAngle, INT16 endAngle, INT16 cx, INT16 cy, INT16,
                   Point32 *out) {
    return WalkArc(rx, ry, startAngle, endAngle, cx, cy, out);
}

}  // extern "C"
