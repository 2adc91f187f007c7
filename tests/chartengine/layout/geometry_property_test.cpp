// Seeded property tests of the coordinate mappings, the polygon hit test and
// the slice and crust outlines, each against an independent reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "drawenv.h"

namespace {

constexpr uint32_t kSeeds[] = {1u, 7u, 20261214u, 0xC0FFEEu};

Rect32 kVirt{-16383, 16383, 16383, -16383};

DrawEnvironment EnvFor(const Rect32 &dest) {
    DrawEnvironment env{};
    DESetVirtRect(&env, &kVirt);
    DESetDestRect(&env, &dest);
    return env;
}

// A destination with nonzero extents below 32768, either orientation.
Rect32 RandomDest(std::mt19937 &rng) {
    std::uniform_int_distribution<int> kind(0, 3), sign(0, 1);
    std::uniform_int_distribution<int32_t> origin(-20000, 20000);
    auto extent = [&]() -> int32_t {
        switch (kind(rng)) {
            case 0: return std::uniform_int_distribution<int32_t>(1, 4)(rng);       // tiny or flat
            case 1: return std::uniform_int_distribution<int32_t>(30000, 32767)(rng);  // huge
            default: return std::uniform_int_distribution<int32_t>(5, 3000)(rng);
        }
    };
    const int32_t left = origin(rng), top = origin(rng);
    const int32_t w = extent() * (sign(rng) ? 1 : -1), h = extent() * (sign(rng) ? 1 : -1);
    return {left, top, left + w, top + h};
}

// The mapping in exact real arithmetic: origin + offset x target extent /
// source extent.
double Ideal(double v, double srcOrigin, double srcExtent, double dstOrigin, double dstExtent) {
    return dstOrigin + (v - srcOrigin) * dstExtent / srcExtent;
}

// One step's error: the truncated 16.16 factor loses under one 1/65536 per
// unit of offset, and rounding to whole units adds at most a half.
double StepBound(double offset) { return 0.5 + std::fabs(offset) / 65536.0 + 1e-9; }

void ExpectCorners(const Rect32 &r, Point32 leftTop, Point32 rightBottom) {
    EXPECT_EQ(r.left, leftTop.x);
    EXPECT_EQ(r.top, leftTop.y);
    EXPECT_EQ(r.right, rightBottom.x);
    EXPECT_EQ(r.bottom, rightBottom.y);
}

TEST(GeometryProperty, VirtualDeviceRoundTripStaysWithinTheFactorRounding) {
    for (uint32_t seed : kSeeds) {
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int32_t> coord(-16383, 16383);
        for (int round = 0; round < 300; ++round) {
            const Rect32 dest = RandomDest(rng);
            DrawEnvironment env = EnvFor(dest);
            const double dw = dest.right - dest.left, dh = dest.bottom - dest.top;
            const double vw = kVirt.right - kVirt.left, vh = kVirt.bottom - kVirt.top;
            for (int i = 0; i < 10; ++i) {
                SCOPED_TRACE(::testing::Message() << "seed " << seed << " dest " << dest.left << ","
                                                  << dest.top << "," << dest.right << "," << dest.bottom);
                const Point32 v{coord(rng), coord(rng)};
                Point32 d = v;
                vdPoint(&env, &d);
                EXPECT_NEAR(d.x, Ideal(v.x, kVirt.left, vw, dest.left, dw), StepBound(v.x - kVirt.left));
                EXPECT_NEAR(d.y, Ideal(v.y, kVirt.top, vh, dest.top, dh), StepBound(v.y - kVirt.top));

                Point32 back = d;
                dvPoint(&env, &back);
                // The device error, seen through the reverse ratio, plus the
                // reverse step's own error.
                const double bx = StepBound(v.x - kVirt.left) * std::fabs(vw / dw) + StepBound(d.x - dest.left);
                const double by = StepBound(v.y - kVirt.top) * std::fabs(vh / dh) + StepBound(d.y - dest.top);
                EXPECT_NEAR(back.x, v.x, bx);
                EXPECT_NEAR(back.y, v.y, by);

                // Rectangles map their corners exactly as points do.
                const Point32 w{coord(rng), coord(rng)};
                Rect32 r{v.x, v.y, w.x, w.y};
                Point32 c1 = v, c2 = w;
                vdRect(&env, &r);
                vdPoint(&env, &c1);
                vdPoint(&env, &c2);
                ExpectCorners(r, c1, c2);
                dvRect(&env, &r);
                dvPoint(&env, &c1);
                dvPoint(&env, &c2);
                ExpectCorners(r, c1, c2);

                // The 16-bit form agrees wherever every value fits 16 bits.
                if (std::abs(dest.left) < 32768 && std::abs(dest.top) < 32768 && std::abs(d.x) < 32768 &&
                    std::abs(d.y) < 32768) {
                    Point2D small{static_cast<INT16>(v.x), static_cast<INT16>(v.y)};
                    vdPoint2D(&env, &small);
                    EXPECT_EQ(small.x, d.x);
                    EXPECT_EQ(small.y, d.y);
                }
            }
        }
    }
}

// ---- Polygon hit test --------------------------------------------------

PolyHandle MakePoly(const std::vector<Point32> &pts) {
    PolyHandle h = AllocPolyHandle(static_cast<INT16>(pts.size()));
    for (const Point32 &p : pts) AddPolyPoint(&h, static_cast<INT16>(p.x), static_cast<INT16>(p.y), 0);
    return h;
}

int Side(int64_t y, int64_t lineY) { return y > lineY ? 1 : (y < lineY ? -1 : 0); }

// Even-odd parity of a ray from p to the right, written from scratch in
// exact integer arithmetic. Vertices on the ray's line are dropped and their
// neighbours joined (the first off-line vertex found backwards is the start
// of the walk); an edge whose crossing lies at or right of p counts, so a
// point on an edge crosses that edge.
int ReferenceInside(const std::vector<Point32> &pts, Point32 p) {
    std::vector<Point32> off;
    for (const Point32 &q : pts)
        if (q.y != p.y) off.push_back(q);
    int crossings = 0;
    for (size_t i = 0; i < off.size(); ++i) {
        const Point32 a = off[i], b = off[(i + off.size() - 1) % off.size()];
        if (Side(a.y, p.y) == Side(b.y, p.y)) continue;
        // Crossing x >= p.x  <=>  (a.x - p.x)(b.y - a.y) ... kept as a
        // cross-multiplied comparison to stay exact.
        const int64_t num = static_cast<int64_t>(a.x) * (b.y - a.y) + static_cast<int64_t>(p.y - a.y) * (b.x - a.x);
        const int64_t den = b.y - a.y;  // crossing x = num / den
        const bool atOrRight = den > 0 ? num >= static_cast<int64_t>(p.x) * den : num <= static_cast<int64_t>(p.x) * den;
        if (atOrRight) ++crossings;
    }
    return crossings % 2;
}

std::vector<Point32> RandomPolygon(std::mt19937 &rng) {
    std::uniform_int_distribution<int> n(3, 14), shape(0, 2);
    std::uniform_real_distribution<double> turn(0.0, 2 * M_PI);
    const int count = n(rng);
    const int kind = shape(rng);  // 0 convex, 1 star (concave), 2 any order
    std::vector<double> angles(count);
    for (double &a : angles) a = turn(rng);
    if (kind != 2) std::sort(angles.begin(), angles.end());
    std::uniform_int_distribution<int32_t> centre(-6000, 6000), radius(50, 9000);
    const int32_t cx = centre(rng), cy = centre(rng), r = radius(rng);
    std::vector<Point32> pts;
    for (double a : angles) {
        const double rr = kind == 0 ? r : std::uniform_real_distribution<double>(0.2, 1.0)(rng) * r;
        pts.push_back({cx + static_cast<int32_t>(std::lround(rr * std::cos(a))),
                       cy + static_cast<int32_t>(std::lround(rr * std::sin(a)))});
    }
    return pts;
}

// Points on the polygon's edges, its vertices' rows and anywhere around it.
Point32 RandomProbe(std::mt19937 &rng, const std::vector<Point32> &pts) {
    std::uniform_int_distribution<size_t> pick(0, pts.size() - 1);
    std::uniform_int_distribution<int> kind(0, 3);
    const Point32 a = pts[pick(rng)], b = pts[pick(rng)];
    switch (kind(rng)) {
        case 0: {  // a lattice point on the segment a-b
            const int32_t g = std::gcd(std::abs(b.x - a.x), std::abs(b.y - a.y));
            if (g == 0) return a;
            const int32_t t = std::uniform_int_distribution<int32_t>(0, g)(rng);
            return {a.x + (b.x - a.x) / g * t, a.y + (b.y - a.y) / g * t};
        }
        case 1:  // on a vertex's row
            return {std::uniform_int_distribution<int32_t>(-16000, 16000)(rng), a.y};
        default: {
            int32_t lo = -16383, hi = 16383;
            std::uniform_int_distribution<int32_t> c(lo, hi), near(-20, 20);
            return kind(rng) < 2 ? Point32{(a.x + b.x) / 2 + near(rng), (a.y + b.y) / 2 + near(rng)}
                                 : Point32{c(rng), c(rng)};
        }
    }
}

TEST(GeometryProperty, PolygonHitTestFollowsEvenOddRule) {
    for (uint32_t seed : kSeeds) {
        std::mt19937 rng(seed);
        for (int round = 0; round < 400; ++round) {
            const std::vector<Point32> pts = RandomPolygon(rng);
            PolyHandle poly = MakePoly(pts);
            for (int i = 0; i < 12; ++i) {
                const Point32 p = RandomProbe(rng, pts);
                ASSERT_EQ(xPtInPoly(&p, poly), ReferenceInside(pts, p))
                    << "seed " << seed << " round " << round << " point " << p.x << "," << p.y;
            }
            FreePolyHandle(poly);
        }
    }
}

// A ray through the last vertex, which only touches the polygon there: the
// point beside the apex is outside.
TEST(GeometryProperty, RayTouchingTheLastVertexDoesNotCount) {
    const std::vector<Point32> triangle{{-10, -10}, {10, -10}, {0, 10}};
    PolyHandle poly = MakePoly(triangle);
    const Point32 beside{-5, 10}, inside{0, 0}, apex{0, 10};
    EXPECT_EQ(xPtInPoly(&beside, poly), 0);
    EXPECT_EQ(xPtInPoly(&inside, poly), 1);
    EXPECT_EQ(xPtInPoly(&apex, poly), 0);
    FreePolyHandle(poly);
}

// ---- Slice and crust outlines ------------------------------------------

struct Frame {
    Rect32 rect;
    INT32 cx, cy;
    INT16 rx, ry;
};

// A device rectangle (top above bottom) and its 16.16 centre and radii.
Frame RandomFrame(std::mt19937 &rng) {
    std::uniform_int_distribution<int32_t> origin(0, 3000), size(0, 2600), pick(0, 4);
    const int32_t left = origin(rng), top = origin(rng);
    const int32_t w = pick(rng) == 0 ? pick(rng) : size(rng), h = pick(rng) == 0 ? pick(rng) : size(rng);
    const Rect32 r{left, top, left + w, top + h};
    return {r, (r.left + r.right) * 32768, (r.top + r.bottom) * 32768, static_cast<INT16>(w / 2),
            static_cast<INT16>(h / 2)};
}

template <typename Record>
void Place(Record &r, const Frame &f) {
    r.rect = f.rect;
    r.centerX = f.cx;
    r.centerY = f.cy;
    r.radiusX = f.rx;
    r.radiusY = f.ry;
}

INT16 RandomRingPct(std::mt19937 &rng) {
    const int k = std::uniform_int_distribution<int>(0, 3)(rng);
    return k == 0 ? 0 : k == 1 ? 100 : static_cast<INT16>(std::uniform_int_distribution<int>(1, 99)(rng));
}

void ExpectWithin(const Point32 *pts, INT16 count, const Rect32 &box) {
    for (INT16 i = 0; i < count; ++i) {
        ASSERT_GE(pts[i].x, box.left - 1) << "point " << i;
        ASSERT_LE(pts[i].x, box.right + 1) << "point " << i;
        ASSERT_GE(pts[i].y, box.top - 1) << "point " << i;
        ASSERT_LE(pts[i].y, box.bottom + 1) << "point " << i;
    }
}

INT32 OrOne(INT16 r) { return r == 0 ? 1 : r; }

TEST(GeometryProperty, SliceOutlinesStayInTheirRectangleAndArrays) {
    DrawEnvironment env = EnvFor({0, 0, 639, 479});
    for (uint32_t seed : kSeeds) {
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> start(0, 359), span(1, 360);
        for (int round = 0; round < 250; ++round) {
            const Frame f = RandomFrame(rng);
            SliceInfo s{};
            Place(s, f);
            s.startAngle = static_cast<INT16>(start(rng));
            s.endAngle = static_cast<INT16>(s.startAngle + span(rng));
            s.ringPct = RandomRingPct(rng);
            const INT32 w = f.rect.right - f.rect.left, h = f.rect.bottom - f.rect.top;
            Rect32 inner = f.rect;
            xInsetRect(&inner, static_cast<INT16>(s.ringPct * w / 200), static_cast<INT16>(s.ringPct * h / 200));
            s.innerRect = inner;
            s.innerCenterX = (inner.left + inner.right) * 32768;
            s.innerCenterY = (inner.top + inner.bottom) * 32768;
            s.innerRadiusX = static_cast<INT16>(std::abs(inner.right - inner.left) / 2);
            s.innerRadiusY = static_cast<INT16>(std::abs(inner.bottom - inner.top) / 2);
            SCOPED_TRACE(::testing::Message() << "seed " << seed << " round " << round << " start "
                                              << s.startAngle << " end " << s.endAngle << " ring " << s.ringPct
                                              << " rx " << s.radiusX);

            const INT32 turn = s.endAngle - s.startAngle;
            const bool ring = s.ringPct != 0 && s.ringPct != 100;
            INT16 count = -1;
            Point32 *pts = AllocSlicePointsWAngle(&env, &s, &count);
            ASSERT_NE(pts, nullptr);
            EXPECT_LE(count, ring ? 2 * turn + 2 : turn + 2);
            EXPECT_GT(count, 0);
            ExpectWithin(pts, count, f.rect);
            _FreePtr(pts, "test", __LINE__);

            pts = AllocSlicePointsWEllipse(&env, &s, &count);
            ASSERT_NE(pts, nullptr);
            EXPECT_LE(count, s.ringPct == 100 ? 4 * OrOne(s.radiusX) + 6 : 8 * OrOne(s.radiusX) + 10);
            EXPECT_GT(count, 0);
            ExpectWithin(pts, count, f.rect);
            _FreePtr(pts, "test", __LINE__);
        }
    }
}

TEST(GeometryProperty, CrustOutlinesStayInTheirBandAndArrays) {
    DrawEnvironment env = EnvFor({0, 0, 639, 479});
    for (uint32_t seed : kSeeds) {
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> angle(-30, 400), depth(0, 300), flag(0, 1);
        for (int round = 0; round < 250; ++round) {
            const Frame f = RandomFrame(rng);
            CrustInfo c{};
            Place(c, f);
            c.startAngle = static_cast<INT16>(angle(rng));
            c.endAngle = static_cast<INT16>(angle(rng));
            c.depth = static_cast<INT16>(depth(rng));
            c.bOuter = static_cast<INT16>(flag(rng));
            SCOPED_TRACE(::testing::Message() << "seed " << seed << " round " << round << " start "
                                              << c.startAngle << " end " << c.endAngle << " rx " << c.radiusX);
            // The band: the rectangle stretched down by the depth.
            const Rect32 band{f.rect.left, f.rect.top, f.rect.right, f.rect.bottom + c.depth};

            INT16 count = -1;
            Point32 *pts = AllocCrustPointsWAngle(&env, &c, &count);
            ASSERT_NE(pts, nullptr);
            EXPECT_LE(count, 2 * std::abs(c.endAngle - c.startAngle) + 2);
            EXPECT_EQ(count % 2, 0);
            ExpectWithin(pts, count, band);
            _FreePtr(pts, "test", __LINE__);

            if (c.startAngle < 0 || c.endAngle - c.startAngle > 360) continue;  // walk needs a proper arc
            pts = AllocCrustPointsWEllipse(&env, &c, &count);
            if (c.startAngle >= c.endAngle) {
                EXPECT_EQ(count, 0);
            } else {
                ASSERT_NE(pts, nullptr);
                EXPECT_LE(count, 8 * OrOne(c.radiusX) + 8);
                ExpectWithin(pts, count, band);
            }
            if (pts) _FreePtr(pts, "test", __LINE__);
        }
    }
}

// A flat ellipse nudges its end point off the axis, off every step of the
// walk: the walk still ends at its end angle, within the outline's capacity.
TEST(GeometryProperty, FlatEllipseWalkEndsAtItsEndAngle) {
    struct Case {
        INT16 rx, ry, start, end;
    } cases[] = {{8, 1, 0, 1}, {8, 1, 1, 181}, {68, 1, 1, 361}, {62, 1, 158, 362}};
    for (const Case &c : cases) {
        const INT16 n = ArcWalkXAxis(c.rx, c.ry, c.start, c.end, 0, 0, 1, nullptr);
        EXPECT_LE(n, 4 * c.rx + 4) << c.rx << " " << c.start << " " << c.end;
        std::vector<Point32> pts(n);
        ArcWalkXAxis(c.rx, c.ry, c.start, c.end, 0, 0, 1, pts.data());
        Point32 endPoint{};
        FindPtFromAngle(c.end, c.rx, c.ry, &endPoint);
        EXPECT_EQ(pts.back().x, endPoint.x);
        EXPECT_EQ(pts.back().y, -endPoint.y);
    }
    // Half a turn from just above the right end stops at the left end.
    const INT16 half = ArcWalkXAxis(8, 1, 1, 181, 0, 0, 1, nullptr);
    EXPECT_LE(half, 2 * 8 + 2);
}

}  // namespace
