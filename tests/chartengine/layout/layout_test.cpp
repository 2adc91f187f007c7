/*
 * Checks the conversions between virtual and device coordinates on a fixed 640 x 480 environment,
 * then a few rectangle, bounds and update-mark helpers, against literal results. Setting the two
 * rectangles yields 16.16 factors; point and rectangle mappings apply them to the offset from a
 * corner, while length scalings apply them to the bare length. Each coordinate test builds its own
 * environment, since some change its rectangles or measurements.
 */
#include <gtest/gtest.h>

#include <cfloat>

#include "drawenv.h"
#include "graph.h"

namespace {

// The default virtual space on a 640 x 480 image.
DrawEnvironment Env640() {
    DrawEnvironment env{};
    const Rect32 virt{-16383, 16383, 16383, -16383};
    // The edges are inclusive, so the extents are 639 and 479. Y grows downwards here but upwards
    // in the virtual space, which makes both vertical factors negative.
    const Rect32 dest{0, 0, 639, 479};
    DESetVirtRect(&env, &virt);
    DESetDestRect(&env, &dest);
    return env;
}

TEST(Coordinates, FactorsFollowTheRectangles) {
    DrawEnvironment env = Env640();
    // A factor is target extent x 65536 / source extent, cut towards zero: -32766 x 65536 / 479 =
    // -4482990.77 becomes -4482990.
    EXPECT_EQ(env.fxVirtToDestX, 1278);
    EXPECT_EQ(env.fxVirtToDestY, -958);
    EXPECT_EQ(env.fxDestToVirtX, 3360489);
    EXPECT_EQ(env.fxDestToVirtY, -4482990);
    // An empty rectangle gives factors of 0 rather than a division by zero.
    const Rect32 flat{0, 0, 0, 479};
    DESetDestRect(&env, &flat);
    EXPECT_EQ(env.fxDestToVirtX, 0);
    EXPECT_EQ(env.fxVirtToDestX, 0);
    Point32 p{5000, 5000};
    vdPoint(&env, &p);
    EXPECT_EQ(p.x, 0);
}

TEST(Coordinates, PointsMapBothWays) {
    DrawEnvironment env = Env640();
    struct Case {
        Point32 in, out;
    };
    // Mapped points are rounded, not cut: the right edge gives 32766 x 1278 / 65536 = 638.96,
    // hence 639. One unit outside the corner gives -0.02, which still lands on 0.
    const Case vd[] = {{{-16383, 16383}, {0, 0}},   {{16383, -16383}, {639, 479}},
                       {{0, 0}, {319, 239}},         {{100, 100}, {321, 238}},
                       {{-16384, 16384}, {0, 0}}};
    for (const Case &c : vd) {
        Point32 p = c.in;
        EXPECT_EQ(vdPoint(&env, &p), &env);
        EXPECT_EQ(p.x, c.out.x) << c.in.x;
        EXPECT_EQ(p.y, c.out.y) << c.in.y;
    }
    const Case dv[] = {{{0, 0}, {-16383, 16383}}, {{639, 479}, {16383, -16383}}, {{320, 240}, {26, -34}}};
    for (const Case &c : dv) {
        Point32 p = c.in;
        dvPoint(&env, &p);
        EXPECT_EQ(p.x, c.out.x) << c.in.x;
        EXPECT_EQ(p.y, c.out.y) << c.in.y;
    }
    Point2D q{100, 100};
    vdPoint2D(&env, &q);
    EXPECT_EQ(q.x, 321);
    EXPECT_EQ(q.y, 238);
    dvPoint16(&env, &q);
    Point32 r{321, 238};
    dvPoint(&env, &r);
    EXPECT_EQ(q.x, r.x);
    EXPECT_EQ(q.y, r.y);
}

TEST(Coordinates, RectanglesMapCornerByCorner) {
    DrawEnvironment env = Env640();
    Rect32 r{-16383, 16383, 0, 0};
    vdRect(&env, &r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 319);
    EXPECT_EQ(r.bottom, 239);
    dvRect(&env, &r);
    EXPECT_EQ(r.left, -16383);
    EXPECT_EQ(r.top, 16383);
    // One pixel spans about 51 virtual units across and 68 down, so the centre cannot return
    // exactly.
    EXPECT_NEAR(r.right, 0, 60);
    EXPECT_NEAR(r.bottom, 0, 60);
}

TEST(Coordinates, LengthsKeepTheirSign) {
    DrawEnvironment env = Env640();
    // The vertical factor's sign is left out of lengths: 100 x 958 / 65536 = 1.46 gives 1, not -1.
    EXPECT_EQ(vdScaleHeight(&env, 100), 1);
    EXPECT_EQ(vdScaleHeight(&env, -100), -1);
    EXPECT_EQ(vdScaleWidth(&env, 1000), 20);
    EXPECT_EQ(dvScaleHeight(&env, 12), 821);
    EXPECT_EQ(dvScaleWidth(&env, 1), 51);
    Point32 p{16383, -16383};
    vdScalePoint(&env, &p);
    EXPECT_EQ(p.x, 319);
    EXPECT_EQ(p.y, -239);
    p = {320, 240};
    dvScalePoint(&env, &p);
    // The fraction is dropped here: 320 x 3360489 / 65536 = 16408.64 gives 16408, whereas
    // dvScaleHeight above rounds 820.86 up to 821.
    EXPECT_EQ(p.x, 16408);
    EXPECT_EQ(p.y, 16417);
}

TEST(Coordinates, MeasurementScaling) {
    DrawEnvironment env = Env640();
    // Zero measurements give 0 rather than a division by zero.
    EXPECT_EQ(pvScaleWidth(&env, 50), 0);
    EXPECT_EQ(vpScaleHeight(&env, 50), 0);
    env.measurements[0] = 100;
    env.measurements[1] = 200;
    EXPECT_EQ(pvScaleWidth(&env, 50), 16383);
    EXPECT_EQ(pvScaleWidth(&env, -50), -16383);
    EXPECT_EQ(vpScaleWidth(&env, 16383), 50);
    // Heights use the second measurement: 32766 / 200 = 163.83, rounded to 164.
    EXPECT_EQ(pvScaleHeight(&env, 1), 164);
    EXPECT_EQ(vpScaleHeight(&env, 164), 1);
}

TEST(Coordinates, CornerOrderFollowsTheModelRectangle) {
    DrawEnvironment env = Env640();
    Rect32 r{10, 50, 100, 20};
    dCheckRect(&env, &r);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.bottom, 50);
    r = {10, 50, 100, 20};
    vCheckRect(&env, &r);
    EXPECT_EQ(r.top, 50);
    EXPECT_EQ(r.bottom, 20);
    // Both pairs arrive reversed; left ends up below right, and top above bottom as in the virtual
    // rectangle.
    vSetRect(&env, &r, 100, -5, 10, 5);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.right, 100);
    EXPECT_EQ(r.top, 5);
    dSetRect(&env, &r, 0, 0, 0, 0);
    EXPECT_EQ(r.top, 0);
}

TEST(Geometry, BoundsAndRectangles) {
    REAL lo = 1, hi = 2;
    SetBounds(&lo, &hi, 0);
    EXPECT_EQ(lo, DBL_MAX);
    // This is the smallest positive normal double, not the most negative one.
    EXPECT_EQ(hi, 2.2250738585072014e-308);
    SetBounds(&lo, &hi, 1);
    EXPECT_EQ(lo, 0.0);
    EXPECT_EQ(hi, 0.0);
    Rect32 up{-100, 100, 100, -100};
    xInsetRect(&up, 10, 20);
    EXPECT_EQ(up.left, -90);
    EXPECT_EQ(up.right, 90);
    EXPECT_EQ(up.top, 80);
    EXPECT_EQ(up.bottom, -80);
    Rect32 down{0, 0, 50, 40};
    // A negative inset widens the rectangle.
    xInsetRect(&down, -5, 5);
    EXPECT_EQ(down.left, -5);
    EXPECT_EQ(down.right, 55);
    EXPECT_EQ(down.top, 5);
    EXPECT_EQ(down.bottom, 35);
    xOffsetRect(&down, 3, -4);
    EXPECT_EQ(down.left, -2);
    EXPECT_EQ(down.top, 1);
    EXPECT_EQ(down.bottom, 31);
    Point32 p{};
    xSetPt(&p, -7, 9);
    EXPECT_EQ(p.x, -7);
    EXPECT_EQ(p.y, 9);
}

TEST(Geometry, UpdateMark) {
    Graph g{};
    AddUpdate(&g);
    EXPECT_EQ(g.nUpdate, -1);
    g.nUpdate = 0;
    SetUpdate(&g);
    EXPECT_EQ(g.nUpdate, -1);
}

}  // namespace
