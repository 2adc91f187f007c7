// The worked values of the coordinate, geometry, outline, point-list and
// draw-environment functions, case by case.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "drawenv.h"
#include "vz_fixed.h"
#include "vz_sfx.h"

namespace {

// Top is greater than bottom because y grows upwards in virtual space. Both extents are 32766, the
// figure behind the factors and scales worked out below.
constexpr Rect32 kDefaultVirt{-16383, 16383, 16383, -16383};

// Lets EnvPtr release the environment when a test returns early on a failed ASSERT.
struct EnvDeleter {
    void operator()(DrawEnvironment *env) const { FreeDrawEnvPtr(env); }
};
using EnvPtr = std::unique_ptr<DrawEnvironment, EnvDeleter>;

// The outline functions return arrays from the engine's own allocator, so they must go back
// through _FreePtr and not through delete[].
struct PointsDeleter {
    void operator()(Point32 *points) const { _FreePtr(points, "test", __LINE__); }
};
using Points = std::unique_ptr<Point32[], PointsDeleter>;

EnvPtr NewEnv() { return EnvPtr(AllocDrawEnvPtr(nullptr, 0)); }

// The default virtual space on a 640 x 480 image.
EnvPtr Env640() {
    EnvPtr env = NewEnv();
    // The corners are the first and last pixel, so 640 pixels span an extent of 639 and 480 span
    // 479. The factors are built from these extents, not from the pixel counts.
    const Rect32 dest{0, 0, 639, 479};
    EXPECT_EQ(DESetDestRect(env.get(), &dest), 0);
    return env;
}

// Virtual and device units equal, y up in virtual space.
EnvPtr EnvOneToOne() {
    EnvPtr env = NewEnv();
    // Both extents are 1000, so x is unchanged and device y is 1000 minus virtual y: a virtual y
    // of 900 becomes 100.
    const Rect32 virt{0, 1000, 1000, 0}, dest{0, 0, 1000, 1000};
    DESetVirtRect(env.get(), &virt);
    DESetDestRect(env.get(), &dest);
    return env;
}

void ExpectRect(Rect32 r, INT32 l, INT32 t, INT32 rt, INT32 b) {
    EXPECT_EQ(r.left, l);
    EXPECT_EQ(r.top, t);
    EXPECT_EQ(r.right, rt);
    EXPECT_EQ(r.bottom, b);
}

// ---- Virtual and device coordinates ------------------------------------

TEST(WorkedValues, NewEnvironmentMapsEverythingToTheOrigin) {
    EnvPtr env = NewEnv();
    ExpectRect(env->virtRect, -16383, 16383, 16383, -16383);
    ExpectRect(env->destRect, 0, 0, 16, 16);
    // The OR is 0 only if all four factors are 0. Until a rectangle is set, each offset is
    // multiplied by 0, so points land on the corner of the destination even though it already
    // measures 16 by 16.
    EXPECT_EQ(env->fxVirtToDestX | env->fxVirtToDestY | env->fxDestToVirtX | env->fxDestToVirtY, 0);
    EXPECT_EQ(env->globalFont[2], 8);
    EXPECT_EQ(env->bMeasureText, 1);
    Point32 p{5000, -7000};
    vdPoint(env.get(), &p);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
    EXPECT_EQ(vdScaleWidth(env.get(), 1000), 0);
}

TEST(WorkedValues, Factors640x480) {
    EnvPtr env = Env640();
    // The factors are 16.16 fixed point with the fraction dropped: 639 * 65536 / 32766 is 1278.08,
    // kept as 1278. The y factor is negative because the two spaces run in opposite directions:
    // 479 * 65536 / -32766 gives -958.
    EXPECT_EQ(env->fxVirtToDestX, 1278);
    EXPECT_EQ(env->fxVirtToDestY, -958);
    EXPECT_EQ(env->fxDestToVirtX, static_cast<INT32>(32766LL * 65536 / 639));
    EXPECT_EQ(env->fxDestToVirtY, static_cast<INT32>(-32766LL * 65536 / 479));
    // Measurements and the frame and background rectangles leave them alone.
    const Rect32 any{1, 2, 3, 4};
    DESetMeasurements(env.get(), 10, 20);
    DESetFrameRect(env.get(), &any);
    DESetBackgroundRect(env.get(), &any);
    EXPECT_EQ(env->fxVirtToDestX, 1278);
    EXPECT_EQ(env->fxDestToVirtY, static_cast<INT32>(-32766LL * 65536 / 479));
    Rect32 back{};
    DEGetFrameRect(env.get(), &back);
    EXPECT_TRUE(xCompareRects(&back, &any));
}

TEST(WorkedValues, DegenerateDestinationsDoNotDivideByZero) {
    const Rect32 cases[] = {{5, 5, 5, 5}, {0, 0, 0, 479}, {0, 7, 639, 7}};
    for (const Rect32 &dest : cases) {
        EnvPtr env = Env640();
        // Status 10 reports the flat rectangle, but the rectangle is stored all the same. A caller
        // that ignores the status works with the new destination and a zero factor on the flat
        // axis.
        EXPECT_EQ(DESetDestRect(env.get(), &dest), 10);
        ExpectRect(env->destRect, dest.left, dest.top, dest.right, dest.bottom);
        if (dest.right == dest.left) {
            EXPECT_EQ(env->fxDestToVirtX, 0);
        }
        if (dest.bottom == dest.top) {
            EXPECT_EQ(env->fxDestToVirtY, 0);
        }
        // The flat axis maps every device coordinate to the virtual origin.
        Point32 p{320, 240};
        dvPoint(env.get(), &p);
        if (dest.right == dest.left) {
            EXPECT_EQ(p.x, -16383);
        }
        if (dest.bottom == dest.top) {
            EXPECT_EQ(p.y, 16383);
        }
    }
    const Rect32 flatVirt{0, 0, 0, 0};
    EnvPtr env = Env640();
    // A flat virtual rectangle is the mirror case: the extents that would be divisors are now the
    // virtual ones, so the virtual-to-device factors become 0.
    EXPECT_EQ(DESetVirtRect(env.get(), &flatVirt), 10);
    EXPECT_EQ(env->fxVirtToDestX, 0);
    EXPECT_EQ(env->fxVirtToDestY, 0);
}

TEST(WorkedValues, PointsLengthsAndScales640x480) {
    EnvPtr env = Env640();
    struct Case {
        Point32 in, out;
    };
    // Products are rounded to the nearest pixel. The far corner gives 32766 * 1278 / 65536 =
    // 638.96, so 639, while the origin gives 16383 * 1278 / 65536 = 319.48, so 319. One unit
    // outside the space is -0.02 pixels and still maps to 0.
    const Case vd[] = {{{-16383, 16383}, {0, 0}}, {{16383, -16383}, {639, 479}}, {{0, 0}, {319, 239}},
                       {{100, 100}, {321, 238}},  {{-16384, 16384}, {0, 0}}};
    for (const Case &c : vd) {
        Point32 p = c.in;
        vdPoint(env.get(), &p);
        EXPECT_EQ(p.x, c.out.x) << c.in.x << "," << c.in.y;
        EXPECT_EQ(p.y, c.out.y) << c.in.x << "," << c.in.y;
    }
    // The destination's offset is scaled first and the virtual corner is added after: 320 pixels
    // are 16408.64 units, rounded to 16409, and -16383 + 16409 = 26. For y, 16383 - 16417 = -34.
    const Case dv[] = {{{0, 0}, {-16383, 16383}}, {{639, 479}, {16383, -16383}}, {{320, 240}, {26, -34}}};
    for (const Case &c : dv) {
        Point32 p = c.in;
        dvPoint(env.get(), &p);
        EXPECT_EQ(p.x, c.out.x) << c.in.x << "," << c.in.y;
        EXPECT_EQ(p.y, c.out.y) << c.in.x << "," << c.in.y;
    }
    // A length keeps its own sign although the y factor is negative: 100 * 958 / 65536 is 1.46, so
    // 1, and -100 gives -1. Lengths are rounded like points, which is why a width of 1000
    // (19.5006) becomes 20.
    EXPECT_EQ(vdScaleHeight(env.get(), 100), 1);
    EXPECT_EQ(vdScaleHeight(env.get(), -100), -1);
    EXPECT_EQ(vdScaleWidth(env.get(), 1000), 20);
    EXPECT_EQ(dvScaleHeight(env.get(), 12), 821);
    EXPECT_EQ(dvScaleWidth(env.get(), 1), 51);
    // The 16-bit mapping is the 32-bit one, also where a point lies so far
    // outside the virtual space that its offset needs more than 16 bits.
    const Point2D narrow[] = {{100, 100}, {-16383, 16383}, {20000, -20000}, {-32768, 32767}};
    // For (20000, -20000) the offsets from the virtual corner are 36383 and -36383, beyond what 16
    // bits hold, so the subtraction has to be done in 32 bits.
    for (const Point2D &in : narrow) {
        Point2D p16 = in;
        Point32 p32{in.x, in.y};
        vdPoint2D(env.get(), &p16);
        vdPoint(env.get(), &p32);
        EXPECT_EQ(p16.x, p32.x) << in.x;
        EXPECT_EQ(p16.y, p32.y) << in.y;
    }
    // Extent ratios: the 16-bit form is the 32-bit one narrowed.
    Point2D q{16383, -16383};
    // This scales a distance, so no corner is subtracted and the sign survives. Half of the
    // extents 639 and 479 is 319.5 and 239.5, and the fraction is dropped.
    vdScalePoint2D(env.get(), &q);
    EXPECT_EQ(q.x, 319);
    EXPECT_EQ(q.y, -239);
}

TEST(WorkedValues, CornerOrderAndMeasurements) {
    EnvPtr env = Env640();
    // The same rectangle is out of order on the device, where top must be the smaller y, and in
    // order in virtual space, where top is the larger. Only dCheckRect swaps the two.
    Rect32 r{10, 50, 100, 20};
    dCheckRect(env.get(), &r);
    ExpectRect(r, 10, 20, 100, 50);
    r = {10, 50, 100, 20};
    vCheckRect(env.get(), &r);
    ExpectRect(r, 10, 50, 100, 20);
    // With no measurements set the result is 0. With a width of 100, a physical 50 is half of it
    // and so half of the virtual extent of 32766, which is 16383.
    EXPECT_EQ(pvScaleWidth(env.get(), 50), 0);
    DESetMeasurements(env.get(), 100, 0);
    EXPECT_EQ(pvScaleWidth(env.get(), 50), 16383);
    EXPECT_EQ(vpScaleHeight(env.get(), 50), 0);
    INT16 w = 0, h = 0;
    DEGetMeasurements(env.get(), &w, &h);
    EXPECT_EQ(w, 100);
}

TEST(WorkedValues, SliceCrustAndWedgeRecordsMapWithTheirRectangles) {
    EnvPtr one = EnvOneToOne();
    SliceInfo s{};
    s.rect = {100, 900, 301, 700};   // maps to (100, 100, 301, 300)
    s.innerRect = {150, 850, 250, 750};
    s.startAngle = 10;
    s.endAngle = 80;
    s.ringPct = 50;
    vdSlice(one.get(), &s);
    // The centre is 16.16 fixed point and keeps the half pixel: (100 + 301) / 2 = 200.5, which is
    // 401 * 32768. The radius is a whole number, so half of 201 is stored as 100.
    EXPECT_EQ(s.centerX, 401 * 32768);
    EXPECT_EQ(s.radiusX, 100);
    EXPECT_EQ(s.radiusY, 100);
    EXPECT_EQ(s.innerRadiusX, 50);
    EXPECT_EQ(s.startAngle, 10);
    EXPECT_EQ(s.ringPct, 50);

    EnvPtr env = Env640();
    CrustInfo c{};
    c.rect = {-16383, 16383, 16383, -16383};
    c.depth = 1000;
    vdCrust(env.get(), &c);
    EXPECT_EQ(c.radiusX, 319);
    EXPECT_EQ(c.radiusY, 239);
    // The depth is a length and scales like a height, while the radii are taken from the mapped
    // rectangle: half of 639 and of 479, without the fraction.
    EXPECT_EQ(c.depth, vdScaleHeight(env.get(), 1000));
    WedgeInfo w{};
    w.rect = kDefaultVirt;
    w.endPoint = {100, 100};
    w.startAngle = 1.5;
    w.depth = 100;
    vdWedge(env.get(), &w);
    EXPECT_EQ(w.endPoint.x, 321);
    EXPECT_EQ(w.depth, 1);
    // Mapping moves the rectangle, the points and the depth. The angles describe directions and
    // pass through unchanged.
    EXPECT_EQ(w.startAngle, 1.5);
}

TEST(WorkedValues, NonFiniteValuesConvertToTheIntegerIndefinite) {
    // INT32_MIN stands for everything that has no 32-bit value, including the finite 3e9. It is
    // the result x86 conversion instructions give, whereas a plain C++ cast would be undefined
    // here.
    EXPECT_EQ(vzfixed::TruncToInt32(NAN), INT32_MIN);
    EXPECT_EQ(vzfixed::TruncToInt32(INFINITY), INT32_MIN);
    EXPECT_EQ(vzfixed::TruncToInt32(-INFINITY), INT32_MIN);
    EXPECT_EQ(vzfixed::TruncToInt32(3e9), INT32_MIN);
    EXPECT_EQ(vzfixed::TruncToInt32(-2.9), -2);
    EXPECT_EQ(vzfixed::RoundHalfAway(-2.5), -3);
    // A slice of a flat rectangle has no angle; its angles come out of the
    // indefinite value's low 16 bits.
    SliceInfo s{};
    const Rect32 flat{0, 10, 100, 10};
    const Point32 a{100, 10}, b{0, 10};
    // INT32_MIN is 0x80000000, so its low 16 bits are 0 and the start angle comes out as 0.
    CalcSliceInfo(&s, &flat, &a, &b, 0);
    EXPECT_EQ(s.startAngle, 0);
}

// ---- Points, rectangles, angles and hit tests ---------------------------

TEST(WorkedValues, RectanglesOfEitherOrientation) {
    const Point32 p510{5, 10}, p50{5, 0}, p55{5, 5};
    const Rect32 up{0, 10, 10, 0}, down{0, 0, 10, 10};
    // The larger y edge counts as inside and the smaller y edge does not, whichever of the two is
    // called top: y = 10 is in the first rectangle and y = 0 is outside the second.
    EXPECT_EQ(xPtInRect(&p510, &up), 1);
    EXPECT_EQ(xPtInRect(&p50, &down), 0);
    EXPECT_EQ(xPtInRect(&p55, &down), 1);
    Rect32 r{0, 100, 200, 0};
    // The edges move towards each other in both orientations. With y up the top goes from 100 down
    // to 80, and with y down it goes from 0 to 20.
    xInsetRect(&r, 10, 20);
    ExpectRect(r, 10, 80, 190, 20);
    r = {0, 0, 200, 100};
    xInsetRect(&r, 10, 20);
    ExpectRect(r, 10, 20, 190, 80);
    Box16 box{0, 100, 200, 0};
    xInsetBox(&box, 10, 20);
    EXPECT_EQ(box.top, 80);
    EXPECT_EQ(box.right, 190);
    r = {0, 100, 50, 0};
    // These two do not overlap in x: the larger left is 60 and the smaller right is 50. The right
    // edge is raised to the left one, so an empty result has width 0 and not a negative width.
    const Rect32 clip{60, 90, 100, 10};
    xIntersectRect(&r, &clip);
    ExpectRect(r, 60, 90, 60, 10);
    const Rect32 a{0, 10, 10, 0}, b{5, 20, 30, -5};
    xSumOfRects(&r, &a, &b);
    ExpectRect(r, 0, 20, 30, -5);
    EXPECT_EQ(xWidthOfRect(&b), 25);
    EXPECT_EQ(xHeightOfRect(&b), 25);
    // 32-bit sums wrap as the engine's integers do.
    r = {INT32_MAX - 1, INT32_MIN + 1, 0, 0};
    // Overflow is expected to wrap: INT32_MAX - 1 + 5 continues from INT32_MIN and ends at
    // INT32_MIN + 3. Signed overflow is undefined in C++, so the sums cannot be plain INT32
    // additions.
    xOffsetRect(&r, 5, -5);
    ExpectRect(r, INT32_MIN + 3, INT32_MAX - 3, 5, -5);
    r = {INT32_MIN, 0, INT32_MAX, 10};
    xInsetRect(&r, -1, 0);
    ExpectRect(r, INT32_MAX, 0, INT32_MIN, 10);
    Box16 narrow;
    const Rect32 wide{70000, -1, 5, 65535};
    // Narrowing keeps the low 16 bits and does not clamp: 70000 - 65536 = 4464, and 65535 reads as
    // -1.
    xRectToBox(&narrow, &wide);
    EXPECT_EQ(narrow.left, 4464);
    EXPECT_EQ(narrow.bottom, -1);
}

TEST(WorkedValues, AnglesAndTheSineTable) {
    // Angles run counterclockwise as seen on the screen in both orientations. In the second
    // rectangle y grows downwards, so the point with the smaller y is the one above the centre, at
    // 90 degrees.
    const Rect32 up{0, 100, 200, 0}, down{0, 0, 100, 100};
    const Point32 topUp{100, 100}, leftUp{0, 50}, topDown{50, 0};
    EXPECT_DOUBLE_EQ(xPt2Degrees(&topUp, &up), 90.0);
    EXPECT_DOUBLE_EQ(xPt2Degrees(&leftUp, &up), 180.0);
    EXPECT_DOUBLE_EQ(xPt2Degrees(&topDown, &down), 90.0);
    EXPECT_DOUBLE_EQ(xNormalizeDegrees(-30), 330.0);
    EXPECT_DOUBLE_EQ(xNormalizeDegrees(720), 0.0);
    EXPECT_NEAR(xNormalizeRadians(-1.0), 6.283185307179586 - 1.0, 1e-15);
    // The values are 16.16, with 65536 for 1. They are exact table results, not rounded sines: 30
    // gives 32768 but 150 gives 32767, and 210 and 330 differ in the same way. Angles wrap by 360,
    // so -32768 + 92 * 360 = 352 finds the same entry.
    struct {
        INT16 degrees;
        INT32 value;
    } const sines[] = {{-90, -65536}, {450, 65536}, {30, 32768}, {330, -32767}, {150, 32767}, {210, -32768},
                       {0, 0},        {90, 65536},  {180, 0},    {270, -65536}, {-32768, FixedSin(352)}};
    for (const auto &c : sines) EXPECT_EQ(FixedSin(c.degrees), c.value) << c.degrees;
}

TEST(WorkedValues, EllipseSliceAndWedgeHits) {
    // A width of 0 holds no points at all, not even the centre. On a proper ellipse a point on the
    // outline, such as (10, 5), counts as inside.
    const Rect32 thin{5, 10, 5, 0}, box{0, 10, 10, 0};
    const Point32 p{10, 5}, centre{5, 5};
    EXPECT_EQ(xPtInEllipse(&centre, &thin), 0);
    EXPECT_EQ(xPtInEllipse(&p, &box), 1);

    SliceInfo s{};
    const Rect32 pie{-1000, 1000, 1000, -1000};
    const Point32 e1{1000, 0}, e2{0, 1000};
    // The end points lie on the positive x and y axes, so the slice covers 0 to 90 degrees. With a
    // ring of 50 percent the hole has radius 500: (10, 10) falls into it, and (600, 600), at
    // distance 849, lies on the ring.
    CalcSliceInfo(&s, &pie, &e1, &e2, 0);
    const Point32 nearCentre{10, 10}, outside{-500, -500};
    EXPECT_EQ(xPtInSlice(&nearCentre, &s), 1);
    EXPECT_EQ(xPtInSlice(&outside, &s), 0);
    CalcSliceInfo(&s, &pie, &e1, &e2, 50);
    EXPECT_EQ(xPtInSlice(&nearCentre, &s), 0);
    const Point32 onRing{600, 600};
    EXPECT_EQ(xPtInSlice(&onRing, &s), 1);

    // 350..400 takes 10 degrees as 370.
    s.startAngle = 350;
    s.endAngle = 400;
    s.ringPct = 0;
    const Point32 at10{975, 172};
    EXPECT_EQ(xPtInSlice(&at10, &s), 1);

    WedgeInfo w{};
    w.rect = pie;
    // Wedge angles are in radians, unlike the whole degrees of a slice. The point (900, 150) lies
    // at 0.165, which a full turn raises to 6.45, inside 6.0 to 7.0. Straight up is 1.57, or 7.85
    // after the turn, and lies outside.
    w.startAngle = 6.0;
    w.endAngle = 6.0 + 1.0;
    const Point32 at10Rad{900, 150};
    EXPECT_EQ(xPtInWedge(&at10Rad, &w), 1);
    const Point32 at90{0, 900};
    EXPECT_EQ(xPtInWedge(&at90, &w), 0);
}

// Adding a point can move the block, so AddPolyPoint takes the handle's address and the handle
// returned is the one after the last call. The caller frees it. Coordinates are cut to 16 bits.
PolyHandle PolyOf(std::initializer_list<Point32> points) {
    PolyHandle poly = AllocPolyHandle(static_cast<INT16>(points.size()));
    for (const Point32 &p : points) AddPolyPoint(&poly, static_cast<INT16>(p.x), static_cast<INT16>(p.y), 0);
    return poly;
}

TEST(WorkedValues, SquarePolygonHits) {
    PolyHandle square = PolyOf({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    // The right edge is inside, while the left and the lower edge are outside. Of two squares side
    // by side, only one therefore claims a point on the edge they share.
    struct {
        Point32 p;
        INT16 inside;
    } const cases[] = {{{5, 5}, 1}, {{10, 5}, 1}, {{0, 5}, 0}, {{5, 0}, 0}, {{15, 5}, 0}, {{-16383, 5}, 0}};
    for (const auto &c : cases) EXPECT_EQ(xPtInPoly(&c.p, square), c.inside) << c.p.x << "," << c.p.y;
    FreePolyHandle(square);
    PolyHandle empty = AllocPolyHandle(0);
    const Point32 origin{0, 0};
    EXPECT_EQ(xPtInPoly(&origin, empty), 0);
    FreePolyHandle(empty);
}

// ---- Slice and crust outlines -------------------------------------------

TEST(WorkedValues, SliceAndCrustRecords) {
    const Rect32 pie{-1000, 1000, 1000, -1000};
    const Point32 e0{1000, 0}, e90{0, 1000};
    SliceInfo s{};
    // Equal start and end points mean a full turn of 360 degrees, not an empty slice.
    CalcSliceInfo(&s, &pie, &e0, &e0, 30);
    EXPECT_EQ(s.endAngle, s.startAngle + 360);
    // A ring of 100 percent is a solid slice: the inner rectangle and both inner radii are 0.
    CalcSliceInfo(&s, &pie, &e0, &e90, 100);
    EXPECT_EQ(s.startAngle, 0);
    EXPECT_EQ(s.endAngle, 90);
    ExpectRect(s.innerRect, 0, 0, 0, 0);
    EXPECT_EQ(s.innerRadiusX, 0);
    EXPECT_EQ(s.innerRadiusY, 0);
    EXPECT_EQ(s.radiusX, 1000);
    EXPECT_EQ(s.centerX, 0);

    auto at = [](double degrees) {
        const double r = degrees * 3.141592653589793 / 180.0;
        return Point32{static_cast<INT32>(std::lround(1000 * std::cos(r))),
                       static_cast<INT32>(std::lround(1000 * std::sin(r)))};
    };
    // An outer crust shows between 180 and 360 degrees and an inner one between 0 and 180, so ends
    // outside that half are moved to its limit. The outer 10 to 100 lies wholly outside and comes
    // out as 180 to 100, with the end before the start.
    struct {
        INT16 outer;
        double from, to;
        INT16 start, end;
    } const crusts[] = {{1, 10, 100, 180, 100}, {0, 200, 40, 0, 40}, {0, 10, 200, 10, 180}, {1, 200, 300, 200, 300}};
    for (const auto &c : crusts) {
        CrustInfo crust{};
        const Point32 a = at(c.from), b = at(c.to);
        EXPECT_EQ(CalcCrustInfo(&crust, c.outer, &pie, &a, &b, 50, 100), 0);
        EXPECT_EQ(crust.startAngle, c.start) << c.from << ".." << c.to;
        EXPECT_EQ(crust.endAngle, c.end) << c.from << ".." << c.to;
        EXPECT_EQ(crust.radiusX, c.outer ? 1000 : 500);
    }
}

TEST(WorkedValues, CrustClippedAwayLeavesTwoOrNoPoints) {
    CrustInfo crust{};
    crust.rect = {200, 200, 1800, 1800};
    crust.centerX = 1000 * 65536;
    crust.centerY = 1000 * 65536;
    crust.radiusX = crust.radiusY = 800;
    // The end lies before the start, the form CalcCrustInfo gives a crust that is wholly hidden.
    crust.startAngle = 180;
    crust.endAngle = 100;
    crust.depth = 50;
    crust.bOuter = 1;
    INT16 n = -1;
    Points pts(AllocCrustPointsWAngle(nullptr, &crust, &n));
    ASSERT_NE(pts, nullptr);
    // By angle steps one point and its copy lowered by the depth remain, and by the ellipse walk
    // none do. Both return an array that must still be freed, so callers have to test the count
    // and not the pointer.
    EXPECT_EQ(n, 2);
    EXPECT_EQ(pts[1].y, pts[0].y + 50);
    pts.reset(AllocCrustPointsWEllipse(nullptr, &crust, &n));
    ASSERT_NE(pts, nullptr);
    EXPECT_EQ(n, 0);
}

TEST(WorkedValues, CrustOutlineIsTheArcAndItsLoweredReverse) {
    CrustInfo crust{};
    crust.rect = {0, 0, 200, 100};
    crust.centerX = 100 * 65536;
    crust.centerY = 50 * 65536;
    crust.radiusX = 100;
    crust.radiusY = 50;
    crust.startAngle = 180;
    crust.endAngle = 360;
    crust.depth = 20;
    crust.bOuter = 1;
    INT16 n = 0;
    Points pts(AllocCrustPoints(nullptr, &crust, &n));
    ASSERT_NE(pts, nullptr);
    ASSERT_GT(n, 4);
    ASSERT_EQ(n % 2, 0);
    // The first half is the upper arc from left to right, and the second half is the same arc
    // backwards, lowered by the depth of 20. Joined in order, the points enclose the band without
    // crossing.
    const int half = n / 2;
    EXPECT_EQ(pts[0].x, 0);
    EXPECT_EQ(pts[0].y, 50);
    EXPECT_EQ(pts[half - 1].x, 200);
    for (int i = 0; i < half; ++i) {
        EXPECT_EQ(pts[half + i].x, pts[half - 1 - i].x);
        EXPECT_EQ(pts[half + i].y, pts[half - 1 - i].y + 20);
    }
}

// A device slice 0..90 around (1000, 1000) with radii r.
SliceInfo QuarterSlice(INT32 r, INT16 ringPct) {
    // Device y grows downwards, so the end point at 1000 - r lies above the centre, and the slice
    // runs from 0 to 90 degrees.
    const Rect32 rect{1000 - r, 1000 - r, 1000 + r, 1000 + r};
    const Point32 a{1000 + r, 1000}, b{1000, 1000 - r};
    SliceInfo s{};
    CalcSliceInfo(&s, &rect, &a, &b, ringPct);
    return s;
}

TEST(WorkedValues, NinetyTwoPointSliceByAngleSteps) {
    // The radius decides the method: at 800 AllocSlicePoints takes one point per degree, and at
    // 799, in the next test, it walks along x. Here that makes 91 points for 0 to 90 inclusive,
    // plus the centre.
    const SliceInfo s = QuarterSlice(800, 100);
    EXPECT_EQ(s.startAngle, 0);
    EXPECT_EQ(s.endAngle, 90);
    INT16 n = 0;
    Points pts(AllocSlicePoints(nullptr, &s, &n));
    ASSERT_NE(pts, nullptr);
    ASSERT_EQ(n, 92);
    EXPECT_EQ(pts[0].x, 1800);
    EXPECT_EQ(pts[0].y, 1000);
    EXPECT_EQ(pts[90].x, 1000);
    EXPECT_EQ(pts[90].y, 200);
    EXPECT_EQ(pts[91].x, 1000);
    EXPECT_EQ(pts[91].y, 1000);
}

TEST(WorkedValues, SmallSliceByTheXWalkClosesOnItsStart) {
    const SliceInfo s = QuarterSlice(799, 100);
    INT16 n = 0;
    Points pts(AllocSlicePoints(nullptr, &s, &n));
    ASSERT_NE(pts, nullptr);
    ASSERT_GT(n, 3);
    EXPECT_EQ(pts[0].x, 1799);
    EXPECT_EQ(pts[0].y, 1000);
    EXPECT_EQ(pts[n - 2].x, 1000);   // the centre, then the start again
    EXPECT_EQ(pts[n - 2].y, 1000);
    EXPECT_EQ(pts[n - 1].x, pts[0].x);
    EXPECT_EQ(pts[n - 1].y, pts[0].y);
    EXPECT_LE(n, 4 * 799 + 6);
    // The last two points are left out because the centre and the repeated start turn back to the
    // right.
    for (int i = 1; i < n - 2; ++i) EXPECT_LE(pts[i].x, pts[i - 1].x) << i;   // leftwards over the top
}

TEST(WorkedValues, FullPieAndRingLessOutlines) {
    SliceInfo s = QuarterSlice(100, 100);
    s.startAngle = 0;
    s.endAngle = 360;
    INT16 n = 0;
    Points pts(AllocSlicePointsWEllipse(nullptr, &s, &n));
    ASSERT_NE(pts, nullptr);
    // Without an output array the walk only counts its points. The outline has one more, the start
    // repeated to close it.
    const INT16 walk = ArcWalkXAxis(100, 100, 0, 360, 1000, 1000, 1, nullptr);
    EXPECT_EQ(n, walk + 1);   // no centre point
    for (int i = 0; i < n; ++i) EXPECT_FALSE(pts[i].x == 1000 && pts[i].y == 1000) << i;

    // Ring percent 0: the angle steps make a solid slice; the walk goes out
    // along the outer arc and back along the same arc.
    s = QuarterSlice(900, 0);
    pts.reset(AllocSlicePoints(nullptr, &s, &n));
    ASSERT_NE(pts, nullptr);
    EXPECT_EQ(n, 92);
    EXPECT_EQ(pts[91].x, 1000);
    s = QuarterSlice(100, 0);
    pts.reset(AllocSlicePointsWEllipse(nullptr, &s, &n));
    ASSERT_NE(pts, nullptr);
    const INT16 arc = ArcWalkXAxis(100, 100, 0, 90, 1000, 1000, 1, nullptr);
    // With ring percent 0 the inner arc coincides with the outer one, so the count is the arc
    // twice plus the closing start point. Point arc + i repeats point arc - 1 - i.
    ASSERT_EQ(n, 2 * arc + 1);
    for (int i = 0; i < arc; ++i) {
        EXPECT_EQ(pts[arc + i].x, pts[arc - 1 - i].x);
        EXPECT_EQ(pts[arc + i].y, pts[arc - 1 - i].y);
    }
    EXPECT_EQ(pts[n - 1].x, 1100);
}

TEST(WorkedValues, EllipsePointsQuadrantsAndWalks) {
    // The angle is the ellipse's parameter and not the direction seen from the centre: at 45
    // degrees 100 * cos and 50 * sin give 71 and 35. At 1 degree with radius 10 the height is
    // 0.17, yet 1 is expected. An angle of 405 equals 45.
    struct {
        INT16 angle, rx, ry;
        INT32 x, y;
    } const points[] = {{45, 100, 50, 71, 35},  {135, 100, 50, -71, 35}, {90, 100, 50, 0, 50},
                        {270, 100, 50, 0, -50}, {180, 100, 50, -100, 0}, {1, 10, 10, 10, 1},
                        {405, 100, 50, 71, 35}};
    for (const auto &c : points) {
        Point32 p{};
        EXPECT_EQ(FindPtFromAngle(c.angle, c.rx, c.ry, &p), 1);
        EXPECT_EQ(p.x, c.x) << c.angle;
        EXPECT_EQ(p.y, c.y) << c.angle;
    }
    EXPECT_EQ(FindQuadrantAngle(-10), 1);
    EXPECT_EQ(FindQuadrantAngle(360), 1);
    EXPECT_EQ(FindQuadrantAngle(450), 2);
    // Points on an axis belong to the quadrant that begins there going counterclockwise, so (0, 5)
    // is in 2 and (-5, 0) in 3. The origin gives 4.
    EXPECT_EQ(FindQuadrantPoint(0, 0), 4);
    EXPECT_EQ(FindQuadrantPoint(0, 5), 2);
    EXPECT_EQ(FindQuadrantPoint(5, 0), 1);
    EXPECT_EQ(FindQuadrantPoint(-5, 0), 3);
    REAL y = 7;
    EXPECT_EQ(FindYOnEllipse(10, 5, 11.0, 1, &y), 0);
    EXPECT_EQ(y, 0.0);
    // At x = 6 the height is 5 * sqrt(1 - 0.36) = 4, and quadrant 3 makes it negative. An x beyond
    // the radius returns 0 and sets y to 0.
    EXPECT_EQ(FindYOnEllipse(10, 5, 6.0, 3, &y), 1);
    EXPECT_DOUBLE_EQ(y, -4.0);

    Point32 out[4] = {{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}};
    // An empty span writes no points, which the -1 left in the array shows.
    EXPECT_EQ(ArcWalkXAxis(50, 50, 90, 90, 0, 0, 1, out), 0);
    EXPECT_EQ(out[0].x, -1);
    std::vector<Point32> arc(400);
    // Callers size their array from a counting call, so both calls must agree exactly. The last
    // point is the one FindPtFromAngle gives, with y subtracted because the device axis points
    // down.
    const INT16 counted = ArcWalkXAxis(300, 200, 10, 200, 500, 500, 1, nullptr);
    EXPECT_EQ(ArcWalkXAxis(300, 200, 10, 200, 500, 500, 1, arc.data()), counted);
    Point32 end{};
    FindPtFromAngle(200, 300, 200, &end);
    EXPECT_EQ(arc[counted - 1].x, 500 + end.x);
    EXPECT_EQ(arc[counted - 1].y, 500 - end.y);
    EXPECT_EQ(PtOnRectangle(0, 0, 10, 10, 5, 5, 0, 0), 1);
    EXPECT_EQ(PtOnRectangle(0, 0, 10, 10, 5, 11, 0, 0), 0);
    Point2D small{};
    TransformSavePoint16(5, 7, 100, 100, &small);
    EXPECT_EQ(small.x, 105);
    EXPECT_EQ(small.y, 93);
}

// ---- Point lists and colour effects -------------------------------------

TEST(WorkedValues, PointListGrowthAndBounds) {
    PolyHandle poly = AllocPolyHandle(0);
    ASSERT_NE(poly, nullptr);
    // A list made for 0 points already has room for five: a 20-byte header and 5 * 8 bytes make
    // 60. The sixth point enlarges the block by at least 128 bytes and moves it, so older copies
    // of the handle are invalid from then on.
    EXPECT_GE(SizeOfPtr(poly), 60);
    const PolyHandle first = poly;
    for (INT16 i = 0; i < 5; ++i) ASSERT_EQ(AddPolyPoint(&poly, i, i, i == 0), 1);
    EXPECT_EQ(poly, first);
    const INT32 before = SizeOfPtr(poly);
    ASSERT_EQ(AddPolyPoint(&poly, 5, 5, 0), 1);
    EXPECT_NE(poly, first);
    EXPECT_GE(SizeOfPtr(poly), before + 128);
    EXPECT_EQ(GetPolyPointCount(poly), 6);
    // nByteSize counts the bytes in use, 68 for six points, and not the larger size of the
    // allocated block.
    EXPECT_EQ(poly->nByteSize, 20 + 6 * 8);
    FreePolyHandle(poly);

    poly = PolyOf({{10, 5}, {-3, 7}, {4, -2}});
    Rect32 bounds{};
    GetPolyBounds(poly, &bounds);
    ExpectRect(bounds, -3, 7, 10, -2);
    EXPECT_EQ(GetPolyPtrPointCount(poly), 3);
    INT16 x = 0, y = 0;
    // Indexes start at 0, so 3 is just past the end of three points. The call returns 0 and sets
    // both coordinates to -1.
    EXPECT_EQ(GetPolyPoint(&poly, 3, &x, &y), 0);
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, -1);
    EXPECT_EQ(GetPolyPoint(&poly, 1, &x, &y), 1);
    EXPECT_EQ(x, -3);
    EXPECT_EQ(GetPolyPoint(&poly, -1, &x, &y), 0);

    PolyHandle copy = poly;
    // The clone replaces the handle it is given by a new one. Copying the variable first keeps the
    // original, and both must be freed.
    ASSERT_EQ(ClonePolyHandle(&copy), 1);
    EXPECT_NE(copy, poly);
    AddPolyPoint(&copy, 20, 20, 0);
    EXPECT_EQ(GetPolyPointCount(poly), 3);

    // Mapped in place, bounds with the points.
    EnvPtr env = Env640();
    vdPoly(env.get(), poly);
    GetPolyBounds(poly, &bounds);
    EXPECT_EQ(bounds.left, 319);
    EXPECT_EQ(LockPolyHandle(poly), poly);
    FreePolyHandle(poly);
    FreePolyHandle(copy);
}

TEST(WorkedValues, IsolatedEffectsLeaveSharedDataAlone) {
    DisposeSFXHandle(nullptr);
    IsolateSFXHandle(nullptr);
    SFXHandle h = NewSFXHandle(nullptr);
    ASSERT_NE(h, nullptr);
    auto *block = static_cast<SFXBlock *>(LockHandle(h));
    EXPECT_EQ(block->nVersion, 1);
    EXPECT_EQ(block->nCount, 1);
    int shared = 42;
    block->entries[0].common[0] = 4;
    block->entries[0].nSubKind = 3;
    block->entries[0].pShared = &shared;
    block->entries[1].common[0] = 6;
    block->entries[1].nSubKind = 7;   // not a sharing kind
    block->entries[1].pShared = &shared;
    block->entries[2].common[0] = 5;
    block->entries[2].nSubKind = 3;
    block->entries[2].pShared = &shared;
    MEMHDL copy = h;
    // Cloning copies the pointers along with the rest, so both blocks refer to the same shared
    // data. Isolating sets the pointer of entry 0 to null in the copy, and disposing of the copy
    // then leaves the data and the original's pointer as they were.
    ASSERT_EQ(CloneHandle(&copy), 1);
    IsolateSFXHandle(copy);
    const auto *isolated = static_cast<SFXBlock *>(LockHandle(copy));
    EXPECT_EQ(isolated->entries[0].pShared, nullptr);
    EXPECT_EQ(isolated->entries[1].pShared, &shared);
    EXPECT_EQ(isolated->entries[2].pShared, &shared);
    DisposeSFXHandle(copy);
    EXPECT_EQ(block->entries[0].pShared, &shared);
    EXPECT_EQ(shared, 42);
    DisposeSFXHandle(h);
}

// ---- Draw environment ----------------------------------------------------

TEST(WorkedValues, PortKindsProcedureModesAndPenModes) {
    EXPECT_EQ(AllocDrawEnvPtr(nullptr, 6), nullptr);
    EXPECT_EQ(FreeDrawEnvPtr(nullptr), 7);
    EnvPtr env = NewEnv();
    int image = 0;
    // Port kinds run from 0 to 5. A kind outside that range gives status 10, and the port stays
    // null. A null argument gives 7 in the calls below.
    EXPECT_EQ(DESetPortInfo(env.get(), &image, 6), 10);
    EXPECT_EQ(DESetPortInfo(env.get(), &image, -1), 10);
    EXPECT_EQ(env->port, nullptr);
    EXPECT_EQ(DESetPortInfo(env.get(), &image, 5), 0);
    void *port = nullptr;
    INT16 kind = 0;
    DEGetPortInfo(env.get(), &port, &kind);
    EXPECT_EQ(port, &image);
    EXPECT_EQ(kind, 5);

    ASSERT_EQ(DESetDrawProcs(env.get(), 1), 0);
    // A copy of the whole table, used to show that the refused mode 3 changes nothing and to
    // compare with the tables of the other modes.
    const DrawProcs detection = env->drawProcs;
    EXPECT_EQ(DESetDrawProcs(env.get(), 3), 10);
    EXPECT_EQ(std::memcmp(&env->drawProcs, &detection, sizeof detection), 0);
    INT16 mode = -1;
    EXPECT_EQ(DEGetDrawProcs(env.get(), &mode), 1);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(detection.drawLine, &NOP_DrawLine);
    EXPECT_EQ(detection.drawRect, &NOP_DrawRect);
    EXPECT_EQ(detection.drawEllipse, detection.drawRect);   // one procedure, two names
    EXPECT_EQ(reinterpret_cast<void *>(&NOP_DrawEllipse), reinterpret_cast<void *>(&NOP_DrawRect));
    EXPECT_EQ(detection.drawSliceRing, &NOP_DrawSliceRing);
    EXPECT_EQ(detection.drawPara, &NOP_DrawPara);
    // This slot stays null in the table of mode 1 and in that of mode 0, so it must not be called
    // without a check.
    EXPECT_EQ(detection.slot12, nullptr);
    DrawEnvironment *e = env.get();
    // The detection procedures return 0 and do nothing with their arguments, so null is accepted
    // where drawing would need real data.
    EXPECT_EQ(detection.drawCharacter(e, 1, 2, 'A'), 0);
    EXPECT_EQ(detection.setAreaColors(e, nullptr), 0);
    EXPECT_EQ(detection.genericDrawFunction(e, nullptr, nullptr, nullptr, nullptr, nullptr), 0);

    ASSERT_EQ(DESetDrawProcs(env.get(), 2), 0);
    const DrawProcs exportProcs = env->drawProcs;
    ASSERT_EQ(DESetDrawProcs(env.get(), 0), 0);
    // Modes 0 and 2 install the same table, byte for byte.
    EXPECT_EQ(std::memcmp(&env->drawProcs, &exportProcs, sizeof exportProcs), 0);
    EXPECT_NE(env->drawProcs.drawLine, detection.drawLine);
    EXPECT_EQ(env->drawProcs.setFont, detection.setFont);   // a dry run measures text too
    EXPECT_EQ(env->drawProcs.slot12, nullptr);

    EXPECT_EQ(DESetPenMode(env.get(), 2), 10);
    EXPECT_EQ(DESetPenMode(env.get(), 1), 0);
    DEGetPenMode(env.get(), &mode);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(DESetDetList(env.get(), nullptr), 7);
    EXPECT_EQ(DEGetDestRect(env.get(), nullptr), 7);
    EXPECT_EQ(DESetVirtRect(env.get(), nullptr), 7);
    EXPECT_EQ(SaveUndoInfo(nullptr), 0);
    EXPECT_EQ(DESetFontMaster(env.get(), nullptr), 7);
    EXPECT_EQ(DEGetPalette(env.get()), 9);
    EXPECT_EQ(DEForceDetNodes(env.get(), 1, 2), 0);
    EXPECT_EQ(CLIP_Push(env.get()), 0);
}

TEST(WorkedValues, BeginAndEndReleaseBrushAndTileOnce) {
    gdImagePtr image = gdImageCreate(16, 16);
    EnvPtr env(AllocDrawEnvPtr(image, 2));
    // Two rounds show that the environment can be used again after DrawEnd. The second DrawEnd
    // finds the brush and tile already null, so the images are not destroyed twice.
    for (int cycle = 0; cycle < 2; ++cycle) {
        env->gdBrush = gdImageCreate(3, 3);
        env->gdTile = gdImageCreate(8, 8);
        env->lastLine.nWidth = 9;
        EXPECT_EQ(DrawBegin(env.get()), 0);
        EXPECT_EQ(env->curPort, image);
        // DrawBegin forgets the line style of the last drawing. A remembered width of 9 would
        // otherwise describe a brush that DrawEnd has released.
        EXPECT_EQ(env->lastLine.nWidth, 0);
        EXPECT_EQ(DrawEnd(env.get()), 0);
        EXPECT_EQ(DrawEnd(env.get()), 0);
        EXPECT_EQ(env->curPort, nullptr);
        EXPECT_EQ(env->gdBrush, nullptr);
        EXPECT_EQ(env->gdTile, nullptr);
    }
    DESetPortInfo(env.get(), image, 3);
    DrawBegin(env.get());
    EXPECT_EQ(env->curPort, nullptr);
    // The image belongs to the test. The environment is freed after it, at the end of the scope,
    // so freeing the environment must not touch its port.
    gdImageDestroy(image);
}

TEST(WorkedValues, LabelBoxesFitTheirText) {
    FontInst font{};
    // Justification 0 keeps the left and bottom edges, 1 centres, 2 keeps the right and top edges,
    // and 3 leaves the box alone. In the second case 32000 + 1000 exceeds 16 bits and is clamped
    // to 32767. In the third, the centre 500 less half of 301 gives 350, and 350 + 301 = 651.
    struct {
        INT16 hj, vj;
        Box16 in;
        INT16 w, h;
        Box16 out;
    } const cases[] = {
        {0, 0, {100, 500, 900, 100}, 300, 200, {100, 300, 400, 100}},
        {0, 0, {32000, 500, 32700, 100}, 1000, 200, {32000, 300, 32767, 100}},
        {1, 1, {100, 500, 901, 100}, 301, 201, {350, 400, 651, 199}},
        {2, 2, {100, 500, 900, 100}, 300, 200, {600, 500, 900, 300}},
        {3, 3, {100, 500, 900, 100}, 300, 200, {100, 500, 900, 100}},
    };
    for (const auto &c : cases) {
        font.nHJust = c.hj;
        font.nVJust = c.vj;
        Box16 b = c.in;
        FitRectangleToText(&font, &b, c.w, c.h);
        EXPECT_EQ(b.left, c.out.left) << c.hj;
        EXPECT_EQ(b.top, c.out.top) << c.vj;
        EXPECT_EQ(b.right, c.out.right) << c.hj;
        EXPECT_EQ(b.bottom, c.out.bottom) << c.vj;
    }
}

TEST(WorkedValues, PerfectCircleSquaresOnTheDevice) {
    EnvPtr env = EnvOneToOne();
    // Device (100, 100, 203, 153): 101 x 51 after the one-pixel shrink.
    const Box16 box{100, 900, 203, 847};
    // The shorter side, 51, sets the diameter, and the circle is centred on the longer one: 101 +
    // (101 - 51) / 2 = 126. The device top of 101 maps back to 899.
    const Box16 c = PerfectCircle(env.get(), &box);
    EXPECT_EQ(c.right - c.left, 51);
    EXPECT_EQ(c.top - c.bottom, 51);
    EXPECT_EQ(c.left, 126);
    EXPECT_EQ(c.top, 899);
    EXPECT_EQ(c.right, 177);
    EXPECT_EQ(c.bottom, 848);
    EXPECT_EQ(c.left + c.right, box.left + box.right);
}

TEST(WorkedValues, SmallServicesAndThePalette) {
    EnvPtr env = Env640();
    INT32 surface = 5;
    EXPECT_EQ(GetRiserSurface(nullptr, nullptr, &surface), 0);
    EXPECT_EQ(surface, 0);
    Rect32 r{1, 2, 3, 4};
    EXPECT_EQ(GetRiserBounds(nullptr, nullptr, &r), 0);
    ExpectRect(r, 0, 0, 0, 0);
    EXPECT_EQ(GetParaHeight(env.get(), nullptr, nullptr, "any"), 500);
    EXPECT_EQ(AbortStdDraw(), 0);
    r = kDefaultVirt;
    // The rectangle comes back unchanged and through the same pointer, so the result is no new
    // allocation to free.
    EXPECT_EQ(CLIP_CreateRect(env.get(), &r), &r);
    ExpectRect(r, -16383, 16383, 16383, -16383);
    const ExportPalette *p = GetDefaultPalette();
    ASSERT_EQ(p->nColors, 168);
    struct {
        int index;
        INT16 r, g, b;
    } const entries[] = {{0, 0, 0, 0},         {9, 166, 202, 240},   {10, 255, 255, 255}, {39, 24, 24, 24},
                         {40, 255, 0, 0},      {79, 254, 254, 254},  {80, 192, 0, 0},     {119, 253, 253, 253},
                         {120, 128, 0, 0},     {159, 255, 251, 240}, {160, 160, 160, 164}, {167, 0, 255, 255}};
    for (const auto &e : entries) {
        EXPECT_EQ(p->rgb[e.index][0], e.r) << e.index;
        EXPECT_EQ(p->rgb[e.index][1], e.g) << e.index;
        EXPECT_EQ(p->rgb[e.index][2], e.b) << e.index;
    }
    // Entries 11 to 39 form a grey ramp in steps of 8, from 248 down to 248 - 8 * 28 = 24, the
    // value listed above for entry 39.
    for (int i = 11; i < 40; ++i) EXPECT_EQ(p->rgb[i][0], 248 - 8 * (i - 11)) << i;
}

}  // namespace
