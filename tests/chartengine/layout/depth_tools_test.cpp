// The depth look's tools: face visibility, darkening, extents, the
// back-to-front order of boxes, rotations, projection and rectangle maps.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "../types2d/chart_fixture.h"
#include "graph.h"
#include "kx_vzsdk.h"

namespace {

// A box whose front is (left, bottom)-(right, top) and whose back is moved
// by (dx, dy), with its record filled as the drawers fill it.
struct Box {
    std::array<Point3, 8> c{};
    BoxSortRecord rec{};
    Box(INT16 index, INT16 left, INT16 bottom, INT16 right, INT16 top, INT16 dx, INT16 dy) {
        c[0] = {right, bottom, 0}, c[1] = {right, top, 0}, c[2] = {left, top, 0}, c[3] = {left, bottom, 0};
        for (int i = 0; i < 4; ++i) c[i + 4] = {static_cast<INT16>(c[i].x + dx), static_cast<INT16>(c[i].y + dy), 0};
        rec.pBox = c.data();
        rec.nIndex = index;
        GetExtents(c.data(), 8, &rec.nMinX, &rec.nMaxX, &rec.nMaxY, &rec.nMinY);
    }
};

class DepthTools : public charttest::ChartTest {
protected:
    void SetUp() override {
        ChartTest::SetUp();
        Make("Bars", 0, acctest::HostSheet::Grid(2, 2));
    }
    void Shear(INT16 dx, INT16 dy) {
        graph->opt2D.nShearDX = dx;
        graph->opt2D.nShearDY = dy;
    }
};

TEST(DepthFaces, VisibleWhenClockwiseOrCollinear) {
    const struct {
        Point2D a, b, c;
        INT16 seen;
    } cases[] = {
        {{0, 0}, {0, 100}, {100, 100}, 1},     // clockwise, steep first edge
        {{100, 100}, {0, 100}, {0, 0}, 0},     // the same face from behind
        {{0, 0}, {100, 10}, {100, -100}, 1},   // clockwise, flat first edge
        {{100, -100}, {100, 10}, {0, 0}, 0},
        {{0, 0}, {100, 0}, {200, 0}, 1},       // collinear: a face seen edge-on
        {{0, 50}, {0, 0}, {0, -70}, 1},
        {{7, 7}, {7, 7}, {100, 3}, 0},         // first two corners equal
        {{-16383, 16383}, {16383, -16383}, {16383, 16383}, 0},
        {{-16383, 16383}, {16383, -16383}, {-16383, -16383}, 1},
    };
    for (const auto &t : cases) {
        EXPECT_EQ(FaceVisible(&t.a, &t.b, &t.c), t.seen) << t.a.x << "," << t.a.y << " " << t.c.x << "," << t.c.y;
        const Point3 a{t.a.x, t.a.y, 9}, b{t.b.x, t.b.y, -9}, c{t.c.x, t.c.y, 1};
        EXPECT_EQ(FaceVisible3D(&a, &b, &c), t.seen);
    }
}

TEST(DepthFaces, DarkenKeepsWholeHundredths) {
    ColorInst c{};
    c.red = 65535, c.green = 199, c.blue = 0, c.nColorState = -1;
    DarkenColor(&c, 20);
    EXPECT_EQ(c.red, 52400);
    EXPECT_EQ(c.green, 80);   // 199 / 100 = 1, x 80
    EXPECT_EQ(c.blue, 0);
    EXPECT_EQ(c.nColorState, -2);
    DarkenColor(&c, 0);       // 0 marks the colour as the series' own
    EXPECT_EQ(c.red, 52400);
    EXPECT_EQ(c.nColorState, 1);
    DarkenColor(&c, 1000);    // beyond black stays black
    EXPECT_EQ(c.red, 0);
}

TEST(DepthExtents, EmptyArrayKeepsStartValues) {
    INT16 e[4] = {1, 2, 3, 4};
    GetExtents(nullptr, 0, &e[0], &e[1], &e[2], &e[3]);
    EXPECT_EQ(e[0], 32767);
    EXPECT_EQ(e[1], -32768);
    EXPECT_EQ(e[2], -32768);
    EXPECT_EQ(e[3], 32767);
    const Point3 p[3] = {{5, -2, 0}, {-8, 40, 7}, {3, 1, -100}};
    GetExtents(p, 3, &e[0], &e[1], &e[2], &e[3]);
    EXPECT_EQ(e[0], -8);
    EXPECT_EQ(e[1], 5);
    EXPECT_EQ(e[2], 40);
    EXPECT_EQ(e[3], -2);
}

TEST_F(DepthTools, ConflictOfNeighbours) {
    const struct {
        const char *what;
        INT16 dx, dy;
        INT16 a[4], b[4];   // left, bottom, right, top of the fronts
        INT16 behind;
    } cases[] = {
        {"b right of a, depth right", 300, 200, {0, 0, 1000, 1000}, {1000, 0, 2000, 1000}, 0},
        {"b right of a, depth left", -300, 200, {0, 0, 1000, 1000}, {1000, 0, 2000, 1000}, 1},
        {"b below a, depth up", 300, 200, {0, 1000, 1000, 2000}, {0, 0, 1000, 1000}, 1},
        {"b below a, depth down", 300, -200, {0, 1000, 1000, 2000}, {0, 0, 1000, 1000}, 0},
        // Borders count: touching extents are still tested, one unit apart not.
        {"extents touch", 0, 0, {0, 0, 1000, 1000}, {1000, 0, 2000, 900}, 1},
        {"one unit apart", 0, 0, {0, 0, 1000, 1000}, {1001, 0, 2000, 900}, 0},
        {"one unit past the depth", -300, 200, {1301, 0, 2000, 1000}, {0, 0, 1000, 1000}, 0},
        // Diagonal neighbours: 1 only when the depth points from b towards a.
        {"a right-above, depth right-up", 300, 200, {1000, 1000, 2000, 2000}, {0, 0, 1000, 1000}, 1},
        {"a right-above, depth left-up", -300, 200, {1000, 1000, 2000, 2000}, {0, 0, 1000, 1000}, 0},
        {"a right-below, depth right-down", 300, -200, {1000, 0, 2000, 1000}, {0, 1000, 1000, 2000}, 1},
        {"a right-below, depth right-up", 300, 200, {1000, 0, 2000, 1000}, {0, 1000, 1000, 2000}, 0},
        {"a left-below, depth left-down", -300, -200, {0, 0, 1000, 1000}, {1000, 1000, 2000, 2000}, 1},
        {"a left-below, depth right-down", 300, -200, {0, 0, 1000, 1000}, {1000, 1000, 2000, 2000}, 0},
        {"a left-above, depth left-up", -300, 200, {0, 1000, 1000, 2000}, {1000, 0, 2000, 1000}, 1},
        {"a left-above, depth left-down", -300, -200, {0, 1000, 1000, 2000}, {1000, 0, 2000, 1000}, 0},
    };
    for (const auto &t : cases) {
        Shear(t.dx, t.dy);
        const Box a(0, t.a[0], t.a[1], t.a[2], t.a[3], t.dx, t.dy), b(1, t.b[0], t.b[1], t.b[2], t.b[3], t.dx, t.dy);
        EXPECT_EQ(BarConflictIM(graph, &a.rec, &b.rec), t.behind) << t.what;
    }
    // A box squeezed into one point is never in conflict.
    Shear(0, 0);
    const Box dot(0, 500, 500, 500, 500, 0, 0), big(1, 0, 0, 1000, 2000, 0, 0);
    EXPECT_EQ(BarConflictIM(graph, &big.rec, &dot.rec), 0);
    EXPECT_EQ(BarConflictIM(graph, &dot.rec, &big.rec), 0);
}

// The drawing order CheckOrder gives, position by position.
std::vector<INT16> DrawOrder(const Graph *graph, std::vector<BoxSortRecord> recs) {
    std::vector<INT16> order;
    const INT16 n = static_cast<INT16>(recs.size());
    for (INT16 k = 0; k < n; ++k) {
        CheckOrder(graph, recs.data(), n, k);
        order.push_back(recs[k].nIndex);
    }
    return order;
}

TEST_F(DepthTools, OrderDrawsTheFarthestFirst) {
    const struct {
        bool column;   // boxes stacked upwards, else side by side
        INT16 dx, dy;
        std::vector<INT16> order;
    } cases[] = {{false, -300, 0, {2, 1, 0}}, {false, 300, 0, {0, 1, 2}},
                 {true, 300, 200, {0, 1, 2}}, {true, 300, -200, {2, 1, 0}}};
    for (const auto &t : cases) {
        Shear(t.dx, t.dy);
        std::vector<Box> boxes;
        boxes.reserve(3);   // records point into the boxes
        for (INT16 i = 0; i < 3; ++i) {
            const INT16 x = t.column ? 0 : 1000 * i, y = t.column ? 1000 * i : 0;
            boxes.emplace_back(i, x, y, x + 1000, y + 1000, t.dx, t.dy);
        }
        EXPECT_EQ(DrawOrder(graph, {boxes[0].rec, boxes[1].rec, boxes[2].rec}), t.order) << t.dx << " " << t.dy;
    }
    // The last position only meets itself.
    Shear(-300, 0);
    const Box a(0, 0, 0, 1000, 1000, -300, 0), b(1, 1000, 0, 2000, 1000, -300, 0);
    BoxSortRecord two[2] = {a.rec, b.rec};
    CheckOrder(graph, two, 2, 1);
    EXPECT_EQ(two[0].nIndex, 0);
    EXPECT_EQ(two[1].nIndex, 1);
}

TEST_F(DepthTools, OrderOfACycleEnds) {
    // Each box must be drawn after the next and the last after the first,
    // so no order satisfies them all.
    Shear(100, 100);
    const Box x(0, 0, 0, 100, 1000, 100, 100), y(1, 50, 0, 150, 500, 100, 100), z(2, -100, 0, 50, 2000, 100, 100);
    ASSERT_EQ(BarConflictIM(graph, &x.rec, &y.rec), 1);
    ASSERT_EQ(BarConflictIM(graph, &y.rec, &z.rec), 1);
    ASSERT_EQ(BarConflictIM(graph, &z.rec, &x.rec), 1);
    std::vector<INT16> order = DrawOrder(graph, {x.rec, y.rec, z.rec});
    std::sort(order.begin(), order.end());
    EXPECT_EQ(order, (std::vector<INT16>{0, 1, 2}));   // records moved whole, none lost
}

TEST(DepthPoints, RotationsAndProjection) {
    Point3 p[2] = {{100, 0, 0}, {0, 0, 50}};
    RotatePointArrayZ(p, 2, 90);
    EXPECT_EQ(p[0].x, 0);
    EXPECT_EQ(p[0].y, 100);
    EXPECT_EQ(p[1].z, 50);
    RotatePointArrayX(p, 2, 90);   // y to z, z to -y
    EXPECT_EQ(p[0].y, 0);
    EXPECT_EQ(p[0].z, 100);
    EXPECT_EQ(p[1].y, -50);
    RotatePointArrayY(p, 2, 90);   // z to x
    EXPECT_EQ(p[0].x, 100);
    EXPECT_EQ(p[0].z, 0);
    RotatePointArrayZ(p, 0, 45);   // no points: nothing moves
    EXPECT_EQ(p[0].x, 100);
    Point3 far{30000, -30000, 0};
    RotatePointArrayZ(&far, 1, 45);   // out of range: no undefined behaviour
    const struct {
        Point3 in;
        INT16 a, b, c, d;
        Point3 out;
    } cases[] = {
        {{100, 200, 0}, 0, 0, 1000, 0, {150, 300, 0}},
        {{100, 200, 400}, 0, 0, 1000, 0, {375, 750, 400}},       // q = 1000 - 600
        {{110, 90, 0}, 100, 100, 1000, 500, {107, 93, 0}},       // about the centre, half the scale
        {{100, 200, 666}, 0, 0, 999, 0, {100, 200, 666}},        // at the eye: left as it is
        {{32767, -32768, -32768}, 0, 0, 32767, -32768, {}},      // range only
    };
    for (const auto &t : cases) {
        Point3 q = t.in;
        ProjectPointArray(&q, 1, t.a, t.b, t.c, t.d);
        if (t.in.x == 32767) continue;
        EXPECT_EQ(q.x, t.out.x) << t.in.z;
        EXPECT_EQ(q.y, t.out.y) << t.in.z;
        EXPECT_EQ(q.z, t.out.z);
    }
}

TEST(DepthRects, ScaleRectRoundsAwayFromZero) {
    const struct {
        Rect32 from, to;
        Point32 in[2], out[2];
    } cases[] = {
        {{0, 0, 100, 100}, {0, 0, 1000, 500}, {{5, 5}, {-5, -5}}, {{50, 25}, {-50, -25}}},
        {{0, 0, 2, 2}, {0, 0, 1, 1}, {{1, 1}, {-1, -1}}, {{1, 1}, {-1, -1}}},
        {{10, 20, 30, 60}, {100, 200, 140, 120}, {{20, 40}, {10, 20}}, {{120, 160}, {100, 200}}},
        {{5, 0, 5, 100}, {0, 0, 1000, 1000}, {{7, 8}, {9, 10}}, {{7, 8}, {9, 10}}},   // no width
        {{0, 3, 100, 3}, {0, 0, 1000, 1000}, {{7, 8}, {9, 10}}, {{7, 8}, {9, 10}}},   // no height
    };
    for (const auto &t : cases) {
        Point32 p[2] = {t.in[0], t.in[1]};
        ScaleRect(&t.from, &t.to, p);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(p[i].x, t.out[i].x);
            EXPECT_EQ(p[i].y, t.out[i].y);
        }
    }
}

TEST(DepthRects, SwapBoxTurnsAboutTheFirstCorner) {
    FontInst font{};
    const INT16 one = 1;
    Box16 box{0, 1000, 400, 0};
    EXPECT_EQ(CheckSwapBox(478, &one, &font, &box), 1);
    EXPECT_EQ(box.right, 1000);
    EXPECT_EQ(box.bottom, 600);
    font.nOrient = 2;
    Box16 kept{0, 1000, 400, 0};
    EXPECT_EQ(CheckSwapBox(478, &one, &font, &kept), 0);
    EXPECT_EQ(kept.right, 400);
    EXPECT_EQ(CheckSwapBox(477, &one, &font, &kept), 0);
}

}  // namespace
