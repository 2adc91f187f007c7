// 3D points from model space to the page, and the small queries about 3D
// graphs.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>

#include "../core/graph_fixture.h"
#include "view3d_fixture.h"
#include "vz_3d.h"

namespace {

class Project3DTest : public GraphTest {
protected:
    AutoFit3D fit{};

    void SetUp() override {
        GraphTest::SetUp();
        vz3d::ResetState();
    }
    void TearDown() override {
        graph->view3D.pAutoFit = nullptr;  // the fixture's own record
        GraphTest::TearDown();
    }
    // Identity matrix, no cube, the eye on the z axis at `eye`.
    void Plain(INT32 eye) {
        graph->view3D.nProjFactor = 0;
        view3dtest::UnrotatedView(graph, 0, 0, eye);
    }
    Point2D At(INT32 x, INT32 y, INT32 z) {
        Point2D p{};
        Project3DPoint(graph, x, y, z, &p);
        return p;
    }
};

}  // namespace

TEST_F(Project3DTest, PerspectiveShrinksWithDepthAndKeepsTheNearestDistance) {
    Plain(-10000);
    struct Case {
        INT32 x, z;
        INT16 expected;
    };
    const Case cases[] = {{4000, 0, 4000},      {4000, 10000, 2000},   {4000, 30000, 1000},
                          {-4000, 10000, -2000}, {1000, -9600, 25000},  // 400 in front of the eye
                          {1000, -10000, 25000}, {1000, -40000, 25000}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.z);
        EXPECT_EQ(At(c.x, 0, c.z).x, c.expected);
    }
    // A point at the eye distance projects exactly as one 400 farther.
    EXPECT_EQ(At(123, -77, -10000).x, At(123, -77, -9600).x);
    EXPECT_EQ(At(123, -77, -10000).y, At(123, -77, -9600).y);
}

TEST_F(Project3DTest, PansAreAddedAndTheResultClamped) {
    Plain(-10000);
    graph->view3D.xPan = 300;
    graph->view3D.yPan = -200;
    const Point2D p = At(1000, 500, 0);
    EXPECT_EQ(p.x, 1300);
    EXPECT_EQ(p.y, 300);
    EXPECT_EQ(At(100000, -100000, 0).x, 32000);
    EXPECT_EQ(At(100000, -100000, 0).y, -32000);
    EXPECT_EQ(At(INT32_MAX, INT32_MIN, INT32_MIN).x, At(INT32_MAX, INT32_MIN, -9600).x);
    // An eye at the far end of 32 bits, as a chart file can set it: the
    // differences wrap as a 32-bit build's, nothing overflows.
    graph->view3D.nProjFactor = 0;
    view3dtest::UnrotatedView(graph, INT32_MIN, INT32_MIN, INT32_MIN);
    const Point2D far = At(INT32_MAX, 5, INT32_MAX);
    EXPECT_TRUE(far.x >= -32000 && far.x <= 32000);
    EXPECT_TRUE(far.y >= -32000 && far.y <= 32000);
}

TEST_F(Project3DTest, ParallelViewsUseTheCachedFactor) {
    // No factor cached yet: the first point's is computed and kept.
    Plain(-65535);
    EXPECT_EQ(At(4000, 0, 0).x, 4000);
    EXPECT_EQ(graph->view3D.nProjFactor, 16384);
    EXPECT_EQ(At(4000, 0, 65535).x, 4000);
    // After a perspective view the last perspective factor carries over.
    Plain(-10000);
    EXPECT_EQ(At(4000, 0, 10000).x, 2000);
    EXPECT_EQ(graph->view3D.nProjFactor, 8192);
    graph->view3D.eyePoint[2] = -70000;
    EXPECT_EQ(At(4000, 0, 0).x, 2000);
    EXPECT_EQ(At(4000, 0, -69000).x, 2000);
    EXPECT_EQ(graph->view3D.nProjFactor, 8192);
}

TEST_F(Project3DTest, MeasuringWidensTheFitBoundsOneBoundAtATime) {
    Plain(-10000);
    fit = {32767, -32768, -32768, 32767, 0, 1, 1.0, 1.0};
    graph->view3D.pAutoFit = &fit;
    graph->view3D.bAutoFit = 0;
    At(100, 100, 0);
    EXPECT_EQ(fit.maxX, -32768);  // the switch is off: nothing measured
    graph->view3D.bAutoFit = 1;
    At(100, 100, 0);
    EXPECT_EQ(fit.maxX, 100);
    EXPECT_EQ(fit.minX, 32767);
    EXPECT_EQ(fit.maxY, 100);
    At(-50, 400, 0);
    At(300, -20, 0);
    EXPECT_EQ(fit.minX, -50);
    EXPECT_EQ(fit.maxX, 300);
    EXPECT_EQ(fit.maxY, 400);
    EXPECT_EQ(fit.minY, -20);
}

TEST_F(Project3DTest, FixedMatrixRoundsHalvesAwayAndScalesTwoColumns) {
    fit = {0, 0, 0, 0, 0, 0, 2.0, 0.5};
    graph->view3D.pAutoFit = &fit;
    const double half = 0.5 / 32768;
    const REAL m[12] = {1.0, 1.0, 1.0, 3 * half, 3 * half, -3 * half, -1.5 / 32768, 1e300,
                        std::nan(""), -350.9, 12.7, 1e20};
    INT32 f[12] = {};
    Build3DFixedMatrix(graph, m, f);
    const INT32 expected[12] = {65536, 16384, 32768, 3, 1, -2, -3, INT_MIN, INT_MIN, -350, 12, INT_MIN};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(f[i], expected[i]) << i;
    // 3 halves: x 3 (1.5 x 2), y 0.75 rounds to 1, z -1.5 rounds to -2.
}

TEST_F(Project3DTest, FixedAndExactTransformsAgree) {
    View3D preset;
    std::memset(&preset, 0, sizeof preset);
    GetViewAngle3D(&preset, 0);
    RestoreMatrix(graph, &preset);
    Build3DFixedMatrix(graph, graph->view3D.transformMatrix, graph->view3D.fixedMatrix);
    for (INT32 x : {-500, 0, 3000, 7500})
        for (INT32 y : {-724, 0, 4700})
            for (INT32 z : {0, 4000, 8000}) {
                Point3D32 fixed{x, y, z}, exact{x, y, z};
                Transform3DPoint(graph, &fixed);
                Transform3DPointExact(graph, &exact);
                EXPECT_NEAR(fixed.x, exact.x, 2);
                EXPECT_NEAR(fixed.y, exact.y, 2);
                EXPECT_NEAR(fixed.z, exact.z, 2);
                // The range check accepts them and hands back the exact transform.
                Point3D32 checked{x, y, z};
                ASSERT_EQ(Check3DPointRange(graph, &checked), 1);
                EXPECT_EQ(checked.x, exact.x);
                EXPECT_EQ(checked.z, exact.z);
            }
    // Centring halves the cube: by a shift for the fixed transform (toward
    // minus infinity), toward zero for the exact one.
    Plain(-10000);
    graph->view3D.cubeSize[0] = -3;
    Build3DFixedMatrix(graph, graph->view3D.transformMatrix, graph->view3D.fixedMatrix);
    Point3D32 fixed{0, 0, 0}, exact{0, 0, 0};
    Transform3DPoint(graph, &fixed);
    Transform3DPointExact(graph, &exact);
    EXPECT_EQ(fixed.x, 2);
    EXPECT_EQ(exact.x, 1);
}

TEST_F(Project3DTest, RangeCheckRefusesWhatWouldOverflow) {
    struct Case {
        const char *name;
        REAL m00;
        INT32 x, z, eye;
        INT16 safe;
    };
    const Case cases[] = {
        {"ordinary", 1, 1000, 0, -10000, 1},
        {"at the eye", 1, 0, -10000, -10000, 0},
        {"product over 32 bits", 1, 50000, 0, -10000, 0},  // 50000 x 48000
        {"just inside", 1, 44739, 0, -10000, 1},
        {"NaN", std::nan(""), 0, 0, -10000, 0},
        {"projection too wide", 1, 40000, -9999, -10000, 0},  // factor 163840000
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Plain(c.eye);
        graph->view3D.transformMatrix[0] = c.m00;
        Point3D32 p{c.x, 0, c.z};
        EXPECT_EQ(Check3DPointRange(graph, &p), c.safe);
    }
}

TEST_F(Project3DTest, SmallQueries) {
    struct TypeCase {
        const char *type;
        INT16 stacks, stacked, scatter;
    };
    const TypeCase types[] = {{"3D.Bars", 2, 1, 0},     {"3D.Bars", 1, 0, 0},     {"3D.CutCorner", 1, 0, 0},
                              {"3D.CutCorner", 3, 1, 0}, {"3D.Octagon", 2, 1, 0},  {"3D.Cube", 4, 0, 0},
                              {"3D.Scatter", 2, 0, 1},   {"Bars", 2, 0, 0}};
    for (const TypeCase &t : types) {
        SCOPED_TRACE(std::string(t.type) + " " + std::to_string(t.stacks));
        ASSERT_EQ(SetGraphType(graph, GetGraphTypeIndexFromName(t.type), t.type), 0);
        graph->nStackCount = t.stacks;
        EXPECT_EQ(IsStacked3DGraph(graph), t.stacked);
        EXPECT_EQ(IsScatterGraph(graph), t.scatter);
    }
    for (INT16 id = 500; id < 580; ++id) {
        const bool cube = (id >= 521 && id <= 523) || (id >= 528 && id <= 530) || (id >= 537 && id <= 539);
        const bool data = id == 527 || (id >= 540 && id <= 548);
        EXPECT_EQ(Categorize3DObject(id), cube ? 1 : data ? 2 : 0) << id;
    }
    EXPECT_EQ(Get3DDepthDivisor(graph), 10000);
    EXPECT_EQ(PerformUndo(graph, 3), 1);
    const Point3D32 a{INT32_MAX, -5, 7}, b{1, 10, -7};
    Point3D32 sum{}, difference{};
    AddPoint3D(&sum, &a, &b);
    SubPoint3D(&difference, &b, &a);
    EXPECT_EQ(sum.x, INT32_MIN);  // 32-bit wrap, not undefined
    EXPECT_EQ(sum.y, 5);
    EXPECT_EQ(sum.z, 0);
    EXPECT_EQ(difference.y, 15);
    EXPECT_EQ(Length3D(2, 3, 6), 7);
}

TEST_F(Project3DTest, RestoringTheVisualizeSettingEmptiesTheTable) {
    INT16 on = 1;
    SetGraphAttrSL(graph, nullptr, 339, &on);
    ASSERT_NE(graph->pVisualize, nullptr);  // every graph has its table
    auto *entries = static_cast<VisualizeRec *>(VTAB_AppendEntries(&graph->pVisualize, 3));
    ASSERT_NE(entries, nullptr);
    // The effects an entry owns go with it (ASan reports a leak otherwise).
    entries[1].bEffects = 1;
    entries[1].hEffects = _AllocHandle(16, "test", __LINE__);
    EXPECT_EQ(RestoreVisualizeGraph(graph), 0);
    EXPECT_EQ(VTAB_GetEntryCount(graph->pVisualize), 0);
    INT16 read = -1;
    GetGraphAttr(graph, 1, 2, -3, -3, 339, &read);
    EXPECT_EQ(read, 0);
    EXPECT_EQ(RestoreVisualizeGraph(graph), 0);
}
