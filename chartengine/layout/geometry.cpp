// The geometry toolkit: point arithmetic, rectangles of either vertical
// orientation, angles on an ellipse, the whole-degree sine table and the
// point-in-shape tests of hit detection.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "vz_fixed.h"

using vzfixed::Low16;
using vzfixed::Wrap32;

namespace {

constexpr REAL kTwoPi = 6.283185307179586;
constexpr REAL kDegreesPerRadian = 57.29577951308232;
constexpr REAL kRadiansPerDegree = 3.141592653589793 / 180.0;
constexpr INT32 kRayEndX = 32767;

// sin(d) x 65536 truncated, with the two entries the engine has always
// carried rounded the other way.
std::array<INT32, 360> BuildSineTable() {
    std::array<INT32, 360> t{};
    for (int d = 0; d < 360; ++d) t[d] = vzfixed::TruncToInt32(std::sin(d * kRadiansPerDegree) * 65536.0);
    t[30] = 32768;
    t[330] = -32767;
    return t;
}

REAL PointAngle(const Point32 &p, const Rect32 &r) {
    const REAL w = static_cast<REAL>(r.right) - r.left;
    const REAL h = static_cast<REAL>(r.top) - r.bottom;
    const REAL cx = (static_cast<REAL>(r.left) + r.right) * 0.5;
    const REAL cy = (static_cast<REAL>(r.top) + r.bottom) * 0.5;
    return std::atan2((p.y - cy) * w / h, p.x - cx);
}

INT16 TestPtInEllipse(const Point32 &p, const Rect32 &r) {
    const REAL rx = (static_cast<REAL>(r.right) - r.left) * 0.5;
    const REAL ry = (static_cast<REAL>(r.bottom) - r.top) * 0.5;
    if (rx == 0.0 || ry == 0.0) return 0;
    const REAL dx = p.x - (static_cast<REAL>(r.left) + r.right) * 0.5;
    const REAL dy = p.y - (static_cast<REAL>(r.top) + r.bottom) * 0.5;
    return dx * dx / (rx * rx) + dy * dy / (ry * ry) <= 1.0 ? 1 : 0;
}

INT16 TestPtInSliceArc(const Point32 &p, const Rect32 &r, INT16 start, INT16 end) {
    INT32 d = Low16(vzfixed::FloorToInt32(xPt2Degrees(&p, &r) + 0.5));
    if (d < start) d += 360;
    return start <= d && d <= end && TestPtInEllipse(p, r);
}

INT16 TestPtInWedgeArc(const Point32 &p, const Rect32 &r, REAL start, REAL end) {
    REAL a = xPt2Radians(&p, &r);
    if (a < start) a += kTwoPi;
    return start <= a && a <= end && TestPtInEllipse(p, r);
}

// A point moved into unsigned 16-bit space; the ray's far end keeps the top.
struct Packed {
    INT32 x;
    INT32 y;
};

Packed PackBiasedPoint(const Point32 &p) {
    const INT32 x = p.x == kRayEndX ? 65535 : static_cast<uint16_t>(p.x + 16383);
    return {x, static_cast<uint16_t>(p.y + 16383)};
}

INT32 SideOf(const Packed &p, const Packed &q, const Packed &c) {
    const INT32 cross = Wrap32(static_cast<int64_t>(q.x - p.x) * (c.y - p.y) -
                               static_cast<int64_t>(q.y - p.y) * (c.x - p.x));
    return (cross > 0) - (cross < 0);
}

// +1 both strictly on one side of p-q, -1 on opposite sides, 0 on the line.
INT32 TestSidesOfLine(const Packed &p, const Packed &q, const Packed &c, const Packed &d) {
    return SideOf(p, q, c) * SideOf(p, q, d);
}

bool TestSegmentsCross(const Point32 &a1, const Point32 &a2, const Point32 &b1, const Point32 &b2) {
    const Packed pa1 = PackBiasedPoint(a1), pa2 = PackBiasedPoint(a2);
    const Packed pb1 = PackBiasedPoint(b1), pb2 = PackBiasedPoint(b2);
    return !(TestSidesOfLine(pb1, pb2, pa1, pa2) > 0 || TestSidesOfLine(pa1, pa2, pb1, pb2) > 0);
}

// Even-odd crossings of the ray to x = 32767; vertices on the ray's line
// are skipped, joining the edges on both sides of them.
INT16 TestPtInPolygon(INT32 x, INT32 y, PolyHandle poly) {
    PolyHandle locked = LockPolyHandle(poly);
    const INT32 n = GetPolyPtrPointCount(locked);
    if (n <= 0) return 0;
    const auto *pts = reinterpret_cast<const Point32 *>(locked + 1);
    const Point32 from{x, y}, to{kRayEndX, y};
    // The walk starts from the last point off the ray's line, so that a
    // skipped last point joins its neighbours like any other.
    INT32 last = n - 1;
    while (last > 0 && TestSegmentsCross(pts[last], pts[last], from, to)) --last;
    Point32 previous = pts[last];
    INT32 crossings = 0;
    for (INT32 i = 0; i < n; ++i) {
        const Point32 &q = pts[i];
        if (TestSegmentsCross(q, q, from, to)) continue;
        if (TestSegmentsCross(q, previous, from, to)) ++crossings;
        previous = q;
    }
    return static_cast<INT16>(crossings % 2);
}

// Clamps v into [lo, hi] the engine's way: raised first, then lowered.
INT32 RaiseThenLower(INT32 v, INT32 lo, INT32 hi) {
    if (v < lo) v = lo;
    if (v > hi) v = hi;
    return v;
}

INT32 LowerThenRaise(INT32 v, INT32 hi, INT32 lo) {
    if (v > hi) v = hi;
    if (v < lo) v = lo;
    return v;
}

}  // namespace

extern "C" {

void XchgINT(INT32 *a, INT32 *b) { std::swap(*a, *b); }

void AddPoints(Point32 *result, const Point32 *a, const Point32 *b) {
    *result = {Wrap32(static_cast<int64_t>(a->x) + b->x), Wrap32(static_cast<int64_t>(a->y) + b->y)};
}

void SubPoints(Point32 *result, const Point32 *a, const Point32 *b) {
    *result = {Wrap32(static_cast<int64_t>(a->x) - b->x), Wrap32(static_cast<int64_t>(a->y) - b->y)};
}

void AbsPoint(Point32 *p) {
    p->x = Wrap32(std::abs(static_cast<int64_t>(p->x)));
    p->y = Wrap32(std::abs(static_cast<int64_t>(p->y)));
}

// A zero denominator leaves the coordinate 0 instead of dividing by zero.
void ScalePoint(Point32 *p, const Point32 *num, const Point32 *den) {
    auto scale = [](INT32 v, INT32 n, INT32 d) -> INT32 {
        const INT32 product = Wrap32(static_cast<int64_t>(v) * n);
        return d == 0 ? 0 : Low16(static_cast<int64_t>(product) / d);
    };
    p->x = scale(p->x, num->x, den->x);
    p->y = scale(p->y, num->y, den->y);
}

void xSetPt(Point32 *point, INT16 x, INT16 y) { *point = {x, y}; }

void xPointToPoint2D(Point2D *result, const Point32 *source) {
    *result = {Low16(source->x), Low16(source->y)};
}

void xPoint2DToPoint(Point32 *result, const Point2D *source) { *result = {source->x, source->y}; }

// A non-finite angle is returned as it came, where the loops would not end.
REAL xNormalizeDegrees(REAL a) {
    if (!std::isfinite(a)) return a;
    while (a >= 360.0) a -= 360.0;
    while (a < 0.0) a += 360.0;
    return a;
}

REAL xNormalizeRadians(REAL a) {
    if (!std::isfinite(a)) return a;
    while (a >= kTwoPi) a -= kTwoPi;
    while (a < 0.0) a += kTwoPi;
    return a;
}

REAL xPt2Degrees(const Point32 *point, const Rect32 *rect) {
    const REAL d = PointAngle(*point, *rect) * kDegreesPerRadian;
    return d < 0 ? d + 360.0 : d;
}

REAL xPt2Radians(const Point32 *point, const Rect32 *rect) {
    const REAL a = PointAngle(*point, *rect);
    return a < 0 ? a + kTwoPi : a;
}

INT32 FixedSin(INT16 degrees) {
    static const std::array<INT32, 360> table = BuildSineTable();
    INT32 d = degrees % 360;
    if (d < 0) d += 360;
    return table[d];
}

void xDefineRect(Rect32 *rect, INT16 left, INT16 top, INT16 right, INT16 bottom) {
    *rect = {left, top, right, bottom};
}

// Inwards in either vertical orientation; negative amounts grow the rectangle.
void xInsetRect(Rect32 *rect, INT16 dx, INT16 dy) {
    const INT32 toward = rect->top > rect->bottom ? -dy : dy;
    *rect = {Wrap32(static_cast<int64_t>(rect->left) + dx), Wrap32(static_cast<int64_t>(rect->top) + toward),
             Wrap32(static_cast<int64_t>(rect->right) - dx), Wrap32(static_cast<int64_t>(rect->bottom) - toward)};
}

void xInsetBox(Box16 *box, INT16 dx, INT16 dy) {
    box->left = Low16(box->left + dx);
    box->right = Low16(box->right - dx);
    const INT32 toward = box->top > box->bottom ? -dy : dy;
    box->top = Low16(box->top + toward);
    box->bottom = Low16(box->bottom - toward);
}

void xOffsetRect(Rect32 *rect, INT16 dx, INT16 dy) {
    *rect = {Wrap32(static_cast<int64_t>(rect->left) + dx), Wrap32(static_cast<int64_t>(rect->top) + dy),
             Wrap32(static_cast<int64_t>(rect->right) + dx), Wrap32(static_cast<int64_t>(rect->bottom) + dy)};
}

Rect32 *xIntersectRect(Rect32 *rect, const Rect32 *clip) {
    rect->left = RaiseThenLower(rect->left, clip->left, clip->right);
    rect->right = RaiseThenLower(rect->right, clip->left, clip->right);
    if (clip->top > clip->bottom) {
        rect->top = LowerThenRaise(rect->top, clip->top, clip->bottom);
        rect->bottom = LowerThenRaise(rect->bottom, clip->top, clip->bottom);
    } else {
        rect->top = RaiseThenLower(rect->top, clip->top, clip->bottom);
        rect->bottom = RaiseThenLower(rect->bottom, clip->top, clip->bottom);
    }
    return rect;
}

INT16 xCompareRects(const Rect32 *a, const Rect32 *b) {
    return a->left == b->left && a->right == b->right && a->top == b->top && a->bottom == b->bottom;
}

void xSumOfRects(Rect32 *result, const Rect32 *a, const Rect32 *b) {
    *result = {std::min(a->left, b->left), std::max(a->top, b->top), std::max(a->right, b->right),
               std::min(a->bottom, b->bottom)};
}

INT32 xWidthOfRect(const Rect32 *r) { return Wrap32(std::abs(static_cast<int64_t>(r->right) - r->left)); }
INT32 xHeightOfRect(const Rect32 *r) { return Wrap32(std::abs(static_cast<int64_t>(r->top) - r->bottom)); }
INT32 xWidthOfBox(const Box16 *b) { return std::abs(b->right - b->left); }
INT32 xHeightOfBox(const Box16 *b) { return std::abs(b->top - b->bottom); }

void xBoxToRect(Rect32 *result, const Box16 *box) { *result = {box->left, box->top, box->right, box->bottom}; }

void xRectToBox(Box16 *result, const Rect32 *rect) {
    *result = {Low16(rect->left), Low16(rect->top), Low16(rect->right), Low16(rect->bottom)};
}

INT16 xPtInRect(const Point32 *p, const Rect32 *r) {
    return r->left <= p->x && p->x <= r->right && (p->y >= r->bottom) == (p->y <= r->top);
}

INT16 xPtInEllipse(const Point32 *p, const Rect32 *r) { return TestPtInEllipse(*p, *r); }

INT16 xPtInSlice(const Point32 *p, const SliceInfo *s) {
    const Rect32 outer = s->rect, inner = s->innerRect;
    if (!TestPtInSliceArc(*p, outer, s->startAngle, s->endAngle)) return 0;
    if (s->ringPct == 0) return 1;
    return TestPtInEllipse(*p, inner) ? 0 : 1;
}

INT16 xPtInWedge(const Point32 *p, const WedgeInfo *w) {
    const Rect32 rect = w->rect;
    return TestPtInWedgeArc(*p, rect, w->startAngle, w->endAngle);
}

INT16 xPtInPoly(const Point32 *p, PolyHandle poly) { return TestPtInPolygon(p->x, p->y, poly); }

}  // extern "C"
