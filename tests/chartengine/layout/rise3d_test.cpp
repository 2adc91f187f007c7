// The risers of 3D charts: the value a cell shows, the objects each builder
// makes for a cell, the order the cells are drawn in, and whole charts of
// every 3D type drawn through the driver.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "../core/acc_fixture.h"
#include "../core/test_draw_env.h"
#include "../types2d/chart_fixture.h"
#include "view3d_fixture.h"
#include "vz_3d.h"

using namespace acctest;

namespace {

// What a builder handed over for drawing.
struct Made {
    // These fields are copied from the Object3D as the builder set them. The tests tell plates,
    // walls and boxes apart by type and id, since one builder can hand over several objects for
    // one cell.
    INT16 type, id, series, group, colorIndex, negative, twoSided;
    Point3D32 origin;
    // A deep copy, because the object and its vertex array are gone once the drawer has returned.
    std::vector<Point3D32> vertices;
    // The data value passed beside the object. It is the cell's value, not the height, so the two
    // are checked separately.
    REAL value;
};

// The drawer hook has no context argument, so the capturing drawers find their list through this
// pointer. Null means nothing is captured.
std::vector<Made> *gMade = nullptr;

// Takes the place of the real drawer. It owns the object it receives, so it has to free it, and it
// returns 0 so that the builder carries on with its next object.
INT16 Keep3D(DrawEnvironment *, Graph *, DataAccess *, Object3D *o, REAL value) {
    if (gMade) {
        Made m{o->Type, o->ObjectId, o->Series, o->Group, o->ColorIndex, o->Negative, o->TwoSided,
               {o->OriginX, o->OriginY, o->OriginZ}, {}, value};
        // Copies as many vertices as the object declares. Tests that index a fixed corner, such as
        // vertices[6], therefore rely on the builder having made a box.
        m.vertices.assign(o->Vertices, o->Vertices + o->NumVertices);
        gMade->push_back(std::move(m));
    }
    Free3DObject(o);
    return 0;
}

// Captured as built, then drawn for real.
INT16 KeepAndDraw3D(DrawEnvironment *env, Graph *graph, DataAccess *access, Object3D *o, REAL value) {
    if (gMade) {
        // Recorded before the object is handed on, because Draw3DObject takes it over and it must
        // not be touched after that call. This is also why nothing is freed here, unlike in
        // Keep3D.
        Made m{o->Type, o->ObjectId, o->Series, o->Group, o->ColorIndex, o->Negative, o->TwoSided,
               {o->OriginX, o->OriginY, o->OriginZ}, {}, value};
        m.vertices.assign(o->Vertices, o->Vertices + o->NumVertices);
        gMade->push_back(std::move(m));
    }
    return Draw3DObject(env, graph, access, o, value);
}

// With this factor 5 becomes 501.5 and is cut to 501, while -5 becomes -501. A builder that
// rounded or floored would miss the expected number by one.
constexpr REAL kYScale = 100.3;  // cube units per data unit, truncation shows
// A riser is centred in its cell, which leaves (1000 - 600) / 2 = 200 on each side in x and (2000
// - 800) / 2 = 600 in z. The riser of cell (1, 1) so starts at x 1200 and z 2600.
constexpr INT32 kCellX = 1000, kCellZ = 2000, kRiserX = 600, kRiserY = 400, kRiserZ = 800;

// Values that change with the data page, for stacked risers.
struct PagedSheet {
    // Set by PagedPage and used as an index by PagedValue, so a page has to be selected before its
    // value is read.
    INT16 page = 0;
    REAL values[3] = {10, 20, 30};
};
// Returns 1 with a value for cell (0, 0) and 0, leaving the output untouched, for other cells. The
// index is not checked; it stays in range because the test announces exactly three pages.
INT16 PagedValue(INT16 row, INT16 column, REAL *value, void *context) {
    auto *p = static_cast<PagedSheet *>(context);
    if (row != 0 || column != 0) return 0;
    *value = p->values[p->page];
    return 1;
}
INT16 PagedPage(INT16 page, INT16, void *context) {
    static_cast<PagedSheet *>(context)->page = page;
    return 1;
}

// Drives the builders one cell at a time. Objects are caught in `made` instead of being drawn, and
// the cube has fixed cell sizes, so expected coordinates can be worked out by hand from kCellX,
// kCellZ and kYScale.
class Rise3DTest : public charttest::ChartTest {
protected:
    std::vector<Made> made;
    // The drawer found at set-up. The hook outlives a test, so it has to be put back for the tests
    // that follow.
    vz3d::RiserObjectDrawer savedDrawer = nullptr;

    void SetUp() override {
        ChartTest::SetUp();
        vz3d::ResetState();
        gMade = &made;
        savedDrawer = vz3d::ReplaceRiserObjectDrawer(Keep3D);
    }
    // The hook and the pointer are reset before the base class tears down, so nothing drawn from
    // then on can write into `made`.
    void TearDown() override {
        vz3d::ReplaceRiserObjectDrawer(savedDrawer);
        gMade = nullptr;
        ChartTest::TearDown();
    }
    // A chart of the sheet's values with a hand-made cube and value axis.
    void Sheet(const char *type, std::vector<std::vector<REAL>> values, REAL axisMin = -100, REAL axisMax = 100) {
        // The outer index is the series and the inner one the group. At least one row is needed,
        // and the first row's length sets the number of groups. The sizes are read before the
        // values are moved away on the next line.
        sheet = HostSheet::Grid(static_cast<INT16>(values.size()), static_cast<INT16>(values[0].size()));
        sheet.values = std::move(values);
        SetType(type);
        graph->LObj.nEngineClass = 3;
        Install(Mode::kHost);
        Cube(axisMin, axisMax);
    }
    void Cube(REAL axisMin, REAL axisMax) {
        View3DState &v = graph->view3D;
        // A cube that is already there is reused, so a test that calls Sheet once per case does
        // not allocate a new one each time. The other fields of a new cube start at zero.
        if (!v.pCube) v.pCube = static_cast<Cube3D *>(_AllocPtrClear(sizeof(Cube3D), "test", __LINE__));
        ASSERT_NE(v.pCube, nullptr);
        Cube3D &c = *v.pCube;
        c.cell[0] = kCellX;
        c.cell[2] = kCellZ;
        c.riser[0] = kRiserX;
        c.riser[1] = kRiserY;
        c.riser[2] = kRiserZ;
        c.scale[1] = kYScale;
        // Room enough that no riser is cut at the top of the cube.
        for (INT32 &size : v.cubeSize) size = 1000000;
        // Both the builders and Y0() read the axis minimum from here, so a test that changes it
        // later also moves the level of 0.
        graph->LObj.axes[kAxisY1].fMin = axisMin;
        graph->LObj.axes[kAxisY1].fMax = axisMax;
    }
    // Height of a value measured from the level of 0, cut toward zero. It may be negative: H(-20)
    // is -2006.
    static INT32 H(REAL v) { return static_cast<INT32>(v * kYScale); }
    // Height of the level of 0 above the cube's floor. An axis minimum of -50 gives 5015; a
    // minimum of 10 gives -1003, which lies below the floor.
    INT32 Y0() const { return static_cast<INT32>(-(graph->LObj.axes[kAxisY1].fMin * kYScale)); }

    template <typename Build>
    INT16 Run(Build build) {
        // The binding has to stay alive while the builder reads data through it, so it is a local
        // that ends only after the call.
        Bound bound(graph);
        EXPECT_EQ(bound.status, 0);
        // Each run starts with an empty list, so counts and indexes refer to the latest run alone.
        made.clear();
        return build(bound.get());
    }
    // Type and id of each captured object in the order they were built; comparing the list checks
    // that order too.
    std::vector<std::pair<INT16, INT16>> Kinds() const {
        std::vector<std::pair<INT16, INT16>> kinds;
        for (const Made &m : made) kinds.push_back({m.type, m.id});
        return kinds;
    }
};

}  // namespace

TEST_F(Rise3DTest, CellValuesAreReadClampedOrLeftOut) {
    const REAL nan = std::numeric_limits<REAL>::quiet_NaN(), inf = std::numeric_limits<REAL>::infinity();
    // One series with nine groups, each group holding one kind of input. The cases below pick
    // their input by group number.
    Sheet("3D.Bars", {{50, 150, -150, nan, inf, 1e300, 0, -5, 100}});
    sheet.refused.insert({0, 8});
    struct Case {
        const char *what;
        INT16 group, outOfRange, log;
        INT16 status;
        REAL value;
    };
    // An out-of-range kind of 0 leaves 150 out with status 10, while kinds 1 and 2 pull it to the
    // nearer axis bound. Infinity is left out even under kind 1, yet the finite 1e300 is clamped
    // to 100. A refused cell has its own status, 1542.
    const Case cases[] = {
        {"inside", 0, 0, 0, 0, 50},
        {"above, kind 0", 1, 0, 0, 10, 0},
        {"above, kind 1", 1, 1, 0, 0, 100},
        {"below, kind 2", 2, 2, 0, 0, -100},
        {"NaN", 3, 1, 0, 10, 0},
        {"infinity", 4, 1, 0, 10, 0},
        {"1e300 clamped", 5, 1, 0, 0, 100},
        {"missing", 8, 1, 0, 1542, 0},
        {"log", 0, 1, 1, 0, std::log10(50.0)},
        {"log of 0", 6, 1, 1, 10, 0},
        {"log of a negative", 7, 1, 1, 10, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        graph->DLObj.scales[1].nOutOfRange = c.outOfRange;
        graph->DLObj.scales[1].bLog = c.log;
        REAL v = -7;
        EXPECT_EQ(Run([&](DataAccess *a) { return Get3DRiserValue(graph, a, &v, 0, c.group); }), c.status);
        // The output is compared only on success, so what a failing call leaves in it is not
        // pinned down.
        if (c.status == 0) {
            EXPECT_DOUBLE_EQ(v, c.value);
        }
    }
    // A series or group outside the sheet gives 10, the status of a value left out, and not the
    // 1542 of a refused cell.
    REAL v = 0;
    EXPECT_EQ(Run([&](DataAccess *a) { return Get3DRiserValue(graph, a, &v, 1, 0); }), 10);
    EXPECT_EQ(Run([&](DataAccess *a) { return Get3DRiserValue(graph, a, &v, 0, -1); }), 10);
}

// The percentage applies to the value itself and not to its distance from the floor. 80 at 25
// percent gives 20; on a floor of -100 that is -100 + 20 = -80, whereas a quarter of the distance
// would give -55.
TEST_F(Rise3DTest, SuppressionScalesTheValueFromTheBase) {
    Sheet("3D.Bars", {{80}});
    RiserEffectRequest r{};
    r.nPercent = 25;
    ASSERT_EQ(SetSuppressRiser(graph, &r), -1);
    struct Case {
        INT16 base;
        REAL axisMin, expected;
    };
    const Case cases[] = {{0, -100, 0.25 * 80}, {1, -100, -100 + 0.25 * 80}, {1, 10, 10 + 0.25 * 80}};
    for (const Case &c : cases) {
        graph->opt2D.bRiserBase = c.base;
        graph->LObj.axes[kAxisY1].fMin = c.axisMin;
        REAL v = 0;
        EXPECT_EQ(Run([&](DataAccess *a) { return Get3DRiserValue(graph, a, &v, 0, 0); }), 0);
        EXPECT_DOUBLE_EQ(v, c.expected);
    }
}

TEST_F(Rise3DTest, BoxRisersStandOnTheLevelOfZeroOrOnTheFloor) {
    struct Case {
        const char *what;
        INT16 base;
        REAL axisMin, value;
        INT32 originY, height;
        INT16 negative;
    };
    // With a minimum of 10 the value 30 reaches -1003 + 3009 = 2006 above the floor. For -20 on an
    // axis from -50, the riser hangs 2006 below the level of 0 at 5015, or stands 5015 - 2006 =
    // 3009 high on the floor. In that last case it no longer counts as negative.
    const Case cases[] = {
        {"from 0", 0, 0, 30, 0, H(30), 0},
        {"from the floor, minimum 10", 1, 10, 30, 0, H(-10) + H(30), 0},
        {"negative from 0", 0, -50, -20, H(50), H(-20), 1},
        {"negative from the floor", 1, -50, -20, 0, H(50) + H(-20), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The cell under test is (1, 1), so that both its series and its group offset show in the
        // origin.
        Sheet("3D.Bars", {{7, 7}, {7, c.value}}, c.axisMin, 100);
        graph->opt2D.bRiserBase = c.base;
        EXPECT_EQ(Run([&](DataAccess *a) { return Build3DBoxRiser(env, graph, a, 1, 1, 4); }), 0);
        ASSERT_EQ(made.size(), 1u);
        const Made &m = made[0];
        EXPECT_EQ(m.type, 4);
        EXPECT_EQ(m.id, 540);
        EXPECT_EQ(m.series, 1);
        EXPECT_EQ(m.group, 1);
        EXPECT_EQ(m.origin.x, kCellX + (kCellX - kRiserX) / 2);
        EXPECT_EQ(m.origin.z, kCellZ + (kCellZ - kRiserZ) / 2);
        EXPECT_EQ(m.origin.y, c.originY);
        EXPECT_EQ(m.vertices[4].y, c.height);  // the pyramid's apex
        EXPECT_EQ(m.negative, c.negative);
        // The drawer gets the data value unchanged, whichever base the height was measured from.
        EXPECT_DOUBLE_EQ(m.value, c.value);
    }
}

TEST_F(Rise3DTest, OutOfAxisValuesAreSkippedOrBuiltAtTheBound) {
    Sheet("3D.Bars", {{250}}, 0, 200);
    // A skipped value is not an error: the builder returns 0 for each of the three kinds, and only
    // the number of objects tells them apart.
    for (INT16 kind : {0, 1, 2}) {
        SCOPED_TRACE(kind);
        graph->DLObj.scales[1].nOutOfRange = kind;
        EXPECT_EQ(Run([&](DataAccess *a) { return Build3DBoxRiser(env, graph, a, 0, 0, 1); }), 0);
        if (kind == 0) {
            EXPECT_TRUE(made.empty());
        } else {
            ASSERT_EQ(made.size(), 1u);
            // 250 is cut to the axis maximum of 200, giving 20060. The cube is far taller than
            // that, so the cut can only come from the axis.
            EXPECT_EQ(made[0].vertices[2].y, H(200));
        }
    }
}

TEST_F(Rise3DTest, StackedRisersSitOnEachOtherColouredByPage) {
    Sheet("3D.Bars", {{0}}, 0, 100);
    PagedSheet paged;
    GraphDataInfo info{};
    info.pfnValue = PagedValue;
    info.pfnPage = PagedPage;
    info.pContext = &paged;
    // Bounds the pages the builder asks for, and with them the index into PagedSheet::values.
    info.nPages = 3;
    info.nRows = info.nColumns = 1;
    SetGraphDataInfo(graph, &info);
    graph->nStackCount = 3;
    EXPECT_EQ(Run([&](DataAccess *a) { return Build3DStackedRiser(env, graph, a, 0, 0, 1); }), 0);
    ASSERT_EQ(made.size(), 3u);
    // The next origin is the sum of the heights already cut to integers: 0, 1003, then 1003 + 2006
    // = 3009. Adding the values first and cutting once could differ by a unit and leave a gap or
    // an overlap.
    INT32 start = 0;
    for (INT16 p = 0; p < 3; ++p) {
        EXPECT_EQ(made[p].origin.y, start);
        EXPECT_EQ(made[p].vertices[2].y, H(paged.values[p]));
        EXPECT_EQ(made[p].colorIndex, p);
        start += H(paged.values[p]);
    }
    EXPECT_EQ(paged.page, 0);  // page 0 again at the end
    // Through the driver the stacked chart colours by page, and the
    // colour-by mode comes back.
    graph->ColorMode3D() = 1;
    // Overwrites the object's colour index with the mode in force at drawing time, so the
    // temporary mode can be read afterwards. Keep3D ignores its first three arguments, so null
    // will do. TearDown restores the original drawer.
    vz3d::ReplaceRiserObjectDrawer([](DrawEnvironment *, Graph *g, DataAccess *, Object3D *o, REAL) {
        o->ColorIndex = g->ColorMode3D();
        return Keep3D(nullptr, nullptr, nullptr, o, 0);
    });
    EXPECT_EQ(Run([&](DataAccess *a) { return Draw3DRisers(env, graph, a); }), 0);
    ASSERT_EQ(made.size(), 3u);
    // Mode 8 was active while the risers were built, although the graph was set to 1 before and
    // reads 1 again after.
    EXPECT_EQ(made[0].colorIndex, 8);
    EXPECT_EQ(graph->ColorMode3D(), 1);
}

// The origin carries the value: (40 + 10) x 100.3 = 5015 above the floor. The shape's own height
// is the fixed riser height of 400 and does not grow with the value.
TEST_F(Rise3DTest, FloatingRisersSitAtTheirValue) {
    Sheet("3D.Diamond", {{40}}, -10, 100);
    EXPECT_EQ(Run([&](DataAccess *a) { return Build3DFloatingRiser(env, graph, a, 0, 0, 6); }), 0);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].type, 6);
    EXPECT_EQ(made[0].origin.y, static_cast<INT32>((40 - -10) * kYScale));
    EXPECT_EQ(made[0].vertices[2].y, kRiserY);  // top of the front quad
}

TEST_F(Rise3DTest, ColumnSegmentsJoinNeighbouringSeries) {
    // c and d are the values of series 0 and 1 in group 1, the two ends of the segment. The riser
    // depth is part of the case because a depth of 0 turns the ribbon into a single two-sided
    // quad.
    struct Case {
        const char *what;
        REAL c, d;
        INT16 line;
        INT32 riserZ;
    };
    const Case cases[] = {{"area", 20, 50, 0, kRiserZ}, {"area across 0", 5, -5, 0, kRiserZ},
                          {"ribbon", 20, 50, 1, kRiserZ}, {"flat line", 20, 50, 1, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Sheet("3D.ColArea", {{1, c.c}, {1, c.d}});
        // Has to follow Sheet, which resets the riser depth to kRiserZ.
        graph->view3D.pCube->riser[2] = c.riserZ;
        EXPECT_EQ(Run([&](DataAccess *a) { return Build3DColumnSegment(env, graph, a, 1, 1, c.line); }), 0);
        // A segment runs from the middle of series 0's cell, x 500, to the middle of series 1's at
        // 1500. In z it is centred: 2600 for the normal depth and 3000 for depth 0.
        const INT32 x0 = static_cast<INT32>(0.5 * kCellX), z = kCellZ + (kCellZ - c.riserZ) / 2;
        const std::string what = c.what;
        if (what == "area" || what == "ribbon") {
            ASSERT_EQ(made.size(), 1u);
            const Made &m = made[0];
            EXPECT_EQ(m.type, 2);
            EXPECT_EQ(m.origin.x, x0);
            EXPECT_EQ(m.origin.y, Y0());
            EXPECT_EQ(m.origin.z, z);
            EXPECT_DOUBLE_EQ(m.value, 50);
            if (what == "area") {
                EXPECT_EQ(m.vertices[3].y, H(20));  // series 0's end
                EXPECT_EQ(m.vertices[2].y, H(50));  // series 1's end
                EXPECT_EQ(m.vertices[6].y, H(50));
            } else {
                // The ribbon keeps the same thickness along its length: its lower edge goes from
                // 2006 to 5015 and its upper edge lies 400 above, from 2406 to 5415.
                EXPECT_EQ(m.vertices[0].y, H(20));  // the old top is the bottom
                EXPECT_EQ(m.vertices[1].y, H(50));
                EXPECT_EQ(m.vertices[3].y, H(20) + kRiserY);
                EXPECT_EQ(m.vertices[2].y, H(50) + kRiserY);
                EXPECT_EQ(m.negative, 0);
            }
        } else if (what == "flat line") {
            ASSERT_EQ(made.size(), 1u);
            const Made &m = made[0];
            EXPECT_EQ(m.type, 13);
            EXPECT_EQ(m.twoSided, 1);
            // The flat line starts at its first value, 120 x 100.3 = 12036 above the floor, and
            // its vertices are relative to that. The far end is 15045 - 12036 = 3009.
            const INT32 start = static_cast<INT32>((20 + 100) * kYScale);
            EXPECT_EQ(m.origin.y, start);
            EXPECT_EQ(m.vertices[0].y, 0);
            EXPECT_EQ(m.vertices[1].y, static_cast<INT32>((50 + 100) * kYScale) - start);
        } else {
            // Two boxes meeting at the level of 0 half way (f = 0.5).
            ASSERT_EQ(made.size(), 2u);
            // The values 5 and -5 cross zero at 5 / (5 + 5) = 0.5 of the way. The first box covers
            // x 500 to 1000 and falls from 501 to 0, the second covers 1000 to 1500 and falls from
            // 0 to -501.
            EXPECT_EQ(made[0].origin.x, x0);
            EXPECT_EQ(made[0].vertices[1].x, kCellX / 2);
            EXPECT_EQ(made[0].vertices[3].y, H(5));
            EXPECT_EQ(made[0].vertices[2].y, 0);
            EXPECT_EQ(made[0].vertices[6].y, 0);
            EXPECT_EQ(made[1].origin.x, x0 + kCellX / 2);
            EXPECT_EQ(made[1].vertices[1].x, kCellX / 2);
            EXPECT_EQ(made[1].vertices[2].y, H(-5));
            EXPECT_EQ(made[1].vertices[3].y, 0);
            EXPECT_EQ(made[1].vertices[7].y, 0);
        }
    }
    // Nothing for the first series or an unavailable neighbour.
    Sheet("3D.ColArea", {{1, 2}, {1, 2}});
    sheet.refused.insert({0, 1});
    EXPECT_EQ(Run([&](DataAccess *a) { return Build3DColumnSegment(env, graph, a, 0, 1, 0); }), 0);
    EXPECT_EQ(Run([&](DataAccess *a) { return Build3DColumnSegment(env, graph, a, 1, 1, 0); }), 0);
    EXPECT_TRUE(made.empty());
}

TEST_F(Rise3DTest, RowSegmentsJoinNeighbouringGroups) {
    Sheet("3D.RowArea", {{30, 10, 60}});
    // Group 1's value 10 at its own end, group 0's 30 at the start.
    EXPECT_EQ(Run([&](DataAccess *a) { return Build3DRowSegment(env, graph, a, 0, 1, 0); }), 0);
    ASSERT_EQ(made.size(), 1u);
    // Rows work like columns with z in place of x: the segment starts in the middle of group 0's
    // cell at z 1000. Vertices 2 and 6 are the front and back top corners.
    EXPECT_EQ(made[0].origin.z, static_cast<INT32>(0.5 * kCellZ));
    EXPECT_EQ(made[0].vertices[2].y, H(30));
    EXPECT_EQ(made[0].vertices[6].y, H(10));
    // Across 0: from -20 at group 1 to 60 at group 2, crossing at a quarter.
    sheet.values[0][1] = -20;
    EXPECT_EQ(Run([&](DataAccess *a) { return Build3DRowSegment(env, graph, a, 0, 2, 0); }), 0);
    ASSERT_EQ(made.size(), 2u);
    // This is -20 / -80 = 0.25. The middles of groups 1 and 2 lie at z 3000 and 5000, so the
    // crossing is at 3500. The far box comes first, 1500 deep from 3500; the near one runs from
    // 3000 to 3500.
    const REAL f = -20.0 / (-20.0 - 60.0);
    EXPECT_EQ(made[0].origin.z, static_cast<INT32>(kCellZ * (2 - 0.5 + f)));
    EXPECT_EQ(made[0].vertices[4].z, static_cast<INT32>(kCellZ * (1 - f)));
    EXPECT_EQ(made[0].vertices[6].y, H(60));
    EXPECT_EQ(made[0].vertices[2].y, 0);
    EXPECT_EQ(made[1].origin.z, static_cast<INT32>(1.5 * kCellZ));
    EXPECT_EQ(made[1].vertices[2].y, H(-20));
    EXPECT_EQ(made[1].vertices[6].y, 0);
}

TEST_F(Rise3DTest, StepsAreAPlateAndAConnectorToTheLastValue) {
    Sheet("3D.ColStep", {{10}, {40}, {25}});
    // The first series: a plate alone, shortened towards the next.
    EXPECT_EQ(Run([&](DataAccess *a) { return Build3DColumnStep(env, graph, a, 0, 0); }), 0);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].origin.x, 0);
    // A plate gives up half a connector's width, 200, on a side where a connector joins it. Series
    // 0 has none before it, so it starts at x 0 and ends at 800.
    EXPECT_EQ(made[0].vertices[1].x, kCellX - kRiserY / 2);
    // The middle: plate and connector from 10 up to 40, in either order.
    EXPECT_EQ(Run([&](DataAccess *a) { return Build3DColumnStep(env, graph, a, 1, 0); }), 0);
    ASSERT_EQ(made.size(), 2u);
    // The connector is recognised by its width of 400, the riser height; the middle plate is 1000
    // - 400 = 600 wide.
    const Made &plate = made[0].vertices[1].x == kRiserY ? made[1] : made[0];
    const Made &connector = made[0].vertices[1].x == kRiserY ? made[0] : made[1];
    // The plate covers x 1200 to 1800 and the connector 800 to 1200, so they touch without
    // overlapping.
    EXPECT_EQ(plate.origin.x, kCellX + kRiserY / 2);
    EXPECT_EQ(plate.vertices[1].x, kCellX - kRiserY);
    EXPECT_EQ(plate.origin.y, static_cast<INT32>((40 + 100) * kYScale));
    EXPECT_EQ(connector.origin.x, kCellX - kRiserY / 2);
    EXPECT_EQ(connector.origin.y, static_cast<INT32>((10 + 100) * kYScale));
    // The connector reaches from the underside of the lower plate to the top of the upper one:
    // 11033 + 400 + 3009 = 14442, which is also 14042 + 400.
    EXPECT_EQ(connector.vertices[2].y, kRiserY + static_cast<INT32>(30 * kYScale));
    EXPECT_DOUBLE_EQ(connector.value, 40);
    // Rows: the connector runs along z from the previous group.
    Sheet("3D.RowStep", {{10, 40}});
    EXPECT_EQ(Run([&](DataAccess *a) { return Build3DRowStep(env, graph, a, 0, 1); }), 0);
    ASSERT_EQ(made.size(), 2u);
    for (const Made &m : made) {
        // Told apart by depth this time. Group 1 is the last one, so its plate is shortened at the
        // front only: 2000 - 200 = 1800 deep, from z 2200 to the end of the cell at 4000.
        if (m.vertices[4].z == kRiserY) {
            EXPECT_EQ(m.origin.z, kCellZ - kRiserY / 2);
        } else {
            EXPECT_EQ(m.origin.z, kCellZ + kRiserY / 2);
            EXPECT_EQ(m.vertices[4].z, kCellZ - kRiserY / 2);
        }
    }
}

TEST_F(Rise3DTest, SurfaceCellsAreTrianglesOfThePresentCornersAndModelsAreWalled) {
    // Cell (1, 1) of a 3 x 3 sheet: Q0 (1, 1), Q1 (1, 0), Q2 (0, 1), Q3 (0, 0).
    using KindList = std::vector<std::pair<INT16, INT16>>;
    // Missing cells are given as (series, group). Three present corners make one triangle and four
    // make two. With two or fewer, a surface has nothing to draw, but a model still puts up a wall
    // along an edge whose two ends are present.
    struct Case {
        const char *what;
        std::vector<std::pair<INT16, INT16>> missing;
        KindList surface, model;
    };
    const Case cases[] = {
        {"all four", {}, {{7, 540}, {9, 548}}, {{7, 540}, {9, 548}}},
        {"no Q3", {{0, 0}}, {{10, 540}}, {{10, 540}, {19, 543}}},
        {"no Q0", {{1, 1}}, {{8, 540}}, {{8, 540}, {20, 545}}},
        {"no Q1", {{1, 0}}, {{7, 540}}, {{7, 540}, {17, 541}}},
        {"no Q2", {{0, 1}}, {{9, 548}}, {{9, 548}, {18, 547}}},
        {"only Q0 and Q2", {{1, 0}, {0, 0}}, {}, {{15, 542}}},
        {"only Q1 and Q3", {{1, 1}, {0, 1}}, {}, {{16, 546}}},
        {"only Q2 and Q3", {{1, 1}, {1, 0}}, {}, {{11, 544}}},
        {"only Q0", {{1, 0}, {0, 0}, {0, 1}}, {}, {}},
    };
    for (const Case &c : cases)
        for (INT16 model : {0, 1}) {
            SCOPED_TRACE(std::string(c.what) + (model ? " model" : " surface"));
            // Cell (1, 1) is neither in the last series nor in the last group of this sheet, so
            // the walls seen here come from missing corners and not from the chart's outer edge.
            Sheet("3D.Surface", {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}}, 0, 100);
            for (const auto &cell : c.missing) sheet.refused.insert(cell);
            EXPECT_EQ(Run([&](DataAccess *a) { return Build3DSurfaceCell(env, graph, a, 1, 1, model); }), 0);
            EXPECT_EQ(Kinds(), model ? c.model : c.surface);
        }
}

TEST_F(Rise3DTest, SurfaceCornersTakeTheirHeightsAndModelWallsCloseThePresentEdge) {
    Sheet("3D.Model", {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}}, -10, 100);
    // Removes Q3, which leaves one triangle over Q0, Q1 and Q2 and a wall along its open side
    // between Q1 and Q2.
    sheet.refused.insert({0, 0});
    EXPECT_EQ(Run([&](DataAccess *a) { return Build3DSurfaceCell(env, graph, a, 1, 1, 1); }), 0);
    ASSERT_EQ(made.size(), 2u);
    const Made &tri = made[0];
    // The corners are the middles of the data cells, so this surface cell starts at x 500 and z
    // 1000, half a cell in from the cube's side.
    const INT32 x0 = static_cast<INT32>(0.5 * kCellX), z0 = static_cast<INT32>(0.5 * kCellZ);
    EXPECT_EQ(tri.origin.x, x0);
    EXPECT_EQ(tri.origin.z, z0);
    EXPECT_EQ(tri.origin.y, Y0());
    EXPECT_EQ(tri.twoSided, 1);
    // Vertices (a,b,c) Q0, (0,b,c) Q2, (a,b,0) Q1 = b.
    EXPECT_EQ(tri.vertices[0].y, H(50));
    // Heights are relative to the level of 0, which is the origin: 50 is cell (1, 1), 20 is (0, 1)
    // and 40 is (1, 0).
    EXPECT_EQ(tri.vertices[1].y, H(20));
    EXPECT_EQ(tri.vertices[2].y, H(40));
    EXPECT_DOUBLE_EQ(tri.value, 50);
    // The level of 0 lies above the floor: walls stand on it.
    EXPECT_EQ(made[1].origin.y, Y0());
    EXPECT_EQ(made[1].vertices[2].y, H(40));
    EXPECT_EQ(made[1].vertices[3].y, H(20));

    // Row g missing: the wall stands along group g - 1, where the model ends.
    Sheet("3D.Model", {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}}, 10, 100);
    // Leaves (1, 0) = 40 and (0, 0) = 10, the two corners in group 0.
    sheet.refused.insert({1, 1});
    sheet.refused.insert({0, 1});
    EXPECT_EQ(Run([&](DataAccess *a) { return Build3DSurfaceCell(env, graph, a, 1, 1, 1); }), 0);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].origin.y, 0);  // the level of 0 below the floor: walls from the floor
    for (const Point3D32 &p : made[0].vertices) EXPECT_EQ(p.z + made[0].origin.z, z0);
    // Measured from the floor, the tops lose the part below the axis minimum: -1003 + 4012 = 3009
    // for 40, and exactly 0 for 10, which equals the minimum.
    EXPECT_EQ(made[0].vertices[2].y, Y0() + H(40));
    EXPECT_EQ(made[0].vertices[3].y, Y0() + H(10));
    // Column s missing: the wall stands along series s - 1.
    Sheet("3D.Model", {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}}, 10, 100);
    // Leaves (0, 1) = 20 and (0, 0) = 10, the two corners in series 0, so the wall has a constant
    // x of 500.
    sheet.refused.insert({1, 1});
    sheet.refused.insert({1, 0});
    EXPECT_EQ(Run([&](DataAccess *a) { return Build3DSurfaceCell(env, graph, a, 1, 1, 1); }), 0);
    ASSERT_EQ(made.size(), 1u);
    for (const Point3D32 &p : made[0].vertices) EXPECT_EQ(p.x + made[0].origin.x, x0);
    EXPECT_EQ(made[0].vertices[2].y, Y0() + H(20));
    EXPECT_EQ(made[0].vertices[3].y, Y0() + H(10));
}

TEST_F(Rise3DTest, ModelEdgesAreClosedOnTheLastSeriesAndGroup) {
    // In a 2 x 2 sheet, cell (1, 1) is the last in both directions. No corner is missing, yet both
    // outer sides get a wall, handed over after the two triangles.
    Sheet("3D.Model", {{10, 20}, {40, 50}}, 0, 100);
    EXPECT_EQ(Run([&](DataAccess *a) { return Build3DSurfaceCell(env, graph, a, 1, 1, 1); }), 0);
    EXPECT_EQ(Kinds(), (std::vector<std::pair<INT16, INT16>>{{7, 540}, {9, 548}, {16, 546}, {11, 544}}));
}

TEST_F(Rise3DTest, HoneycombWallsRunToTheNeighboursAndSplitAtZero) {
    // The minimum of -50 puts the level of 0 at 5015, the common origin height of the wall pieces.
    // One neighbour has the same sign as the cell and the other does not, so both the plain and
    // the split wall occur.
    Sheet("3D.Honeycomb", {{30, 10}, {20, -10}}, -50, 100);
    // Cell (1, 0): towards series 0 (30 -> 20) and group 1 (20 -> -10).
    EXPECT_EQ(Run([&](DataAccess *a) { return Build3DWallCell(env, graph, a, 1, 0); }), 0);
    EXPECT_EQ(Kinds(), (std::vector<std::pair<INT16, INT16>>{{15, 540}, {11, 541}, {11, 541}}));
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(made[0].origin.x, static_cast<INT32>(0.5 * kCellX));
    EXPECT_EQ(made[0].origin.z, static_cast<INT32>(0.5 * kCellZ));
    EXPECT_EQ(made[0].origin.y, Y0());
    EXPECT_EQ(made[0].vertices[2].y, H(20));
    EXPECT_EQ(made[0].vertices[3].y, H(30));
    // This is -10 / -30 = 1/3, measured back from group 1's middle at z 3000. The crossing lies at
    // 2000 x (1.5 - 1/3), cut to 2333: the negative piece starts there and the positive one runs
    // up to it from 1000.
    const REAL f = -10.0 / (-10.0 - 20.0);
    EXPECT_EQ(made[1].origin.z, static_cast<INT32>(kCellZ * (1.5 - f)));
    EXPECT_EQ(made[1].vertices[2].y, H(-10));
    EXPECT_EQ(made[1].vertices[3].y, 0);
    EXPECT_EQ(made[2].origin.z, static_cast<INT32>(0.5 * kCellZ));
    EXPECT_EQ(made[2].vertices[3].y, H(20));
    EXPECT_EQ(made[2].vertices[2].y, 0);
    // A split wall carries the value of the cell being built, 20, and not that of the neighbour.
    EXPECT_DOUBLE_EQ(made[2].value, 20);
}

TEST_F(Rise3DTest, TheStandardViewHasAFixedOrderAndOtherViewsSortByDistance) {
    Sheet("3D.Bars", {{1, 2, 3}, {4, 5, 6}});
    INT16 standard = 1, colourMode = 0;
    // Captures by reference, so changing standard or colourMode between calls changes the next
    // result.
    const auto order = [&](const char *type) {
        SetType(type);
        graph->view3D.bStandardView = standard;
        graph->ColorMode3D() = colourMode;
        Bound bound(graph);
        vz3d::RiserCell *cells = nullptr;
        INT32 n = 0;
        EXPECT_EQ(vz3d::BuildRiserOrder(graph, bound.get(), &cells, &n), 0);
        // Copied first, because the caller owns the array and frees it on the next line.
        std::vector<vz3d::RiserCell> out(cells, cells + n);
        if (cells) _FreePtr(cells, "test", __LINE__);
        return out;
    };
    const auto cellsOf = [](const std::vector<vz3d::RiserCell> &v) {
        std::vector<std::pair<INT16, INT16>> out;
        for (const auto &c : v) out.push_back({c.series, c.group});
        return out;
    };
    using Cells = std::vector<std::pair<INT16, INT16>>;
    // Groups run from the last to the first in both fixed orders. What differs is the outer loop:
    // series for bars, groups for column areas, and groups for bars as well once the colour mode
    // is 2.
    EXPECT_EQ(cellsOf(order("3D.Bars")), (Cells{{0, 2}, {0, 1}, {0, 0}, {1, 2}, {1, 1}, {1, 0}}));
    EXPECT_EQ(cellsOf(order("3D.ColArea")), (Cells{{0, 2}, {1, 2}, {0, 1}, {1, 1}, {0, 0}, {1, 0}}));
    colourMode = 2;
    EXPECT_EQ(cellsOf(order("3D.Bars")), (Cells{{0, 2}, {1, 2}, {0, 1}, {1, 1}, {0, 0}, {1, 0}}));
    // An eye in front of cell (0, 0): it is drawn last.
    standard = 0;
    colourMode = 0;
    view3dtest::UnrotatedView(graph, 0, 0, -4000);
    const std::vector<vz3d::RiserCell> sorted = order("3D.Bars");
    ASSERT_EQ(sorted.size(), 6u);
    // Equal distances are allowed, so the test does not depend on how ties are ordered.
    for (size_t i = 1; i < sorted.size(); ++i) EXPECT_GE(sorted[i - 1].distance, sorted[i].distance);
    EXPECT_EQ(sorted.back().series, 0);
    EXPECT_EQ(sorted.back().group, 0);
    EXPECT_EQ(sorted.front().series, 1);
    EXPECT_EQ(sorted.front().group, 2);
}

TEST_F(Rise3DTest, ShapesWithoutBuilderStopTheRisers) {
    Sheet("3D.Scatter", {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    EXPECT_EQ(Run([&](DataAccess *a) { return Draw3DRisers(env, graph, a); }), 792);
    SetType("3D.Bars");
    graph->view3D.nRiserShapeMode = 1;
    ASSERT_TRUE(VarResize(graph->LObj.riserShapes, 1));
    // A shape number for which Draw3DRisers has no builder, so the call ends with the same 792 as
    // a scatter chart.
    graph->LObj.riserShapes.items[0] = 40;
    EXPECT_EQ(Run([&](DataAccess *a) { return Draw3DRisers(env, graph, a); }), 792);
    EXPECT_EQ(graph->nUpdate, -1);
}

namespace {

// Whole 3D charts as a host makes them: the type's preset look over a host
// sheet, drawn through the pipeline.
class Chart3DTest : public charttest::ChartTest {
protected:
    void SetUp() override {
        ChartTest::SetUp();
        vz3d::ResetState();
    }
    // The preset look of a 3D type name in view preset 1; false when there
    // is none.
    bool Make(const std::string &type, HostSheet s) {
        // Tries the preset entries in turn until the graph reports the wanted type name. Each
        // attempt changes the graph, so after false it is left with the last preset tried and
        // callers have to stop.
        sheet = std::move(s);
        SetType("Bars");
        Install(Mode::kHost);
        INT16 view = 1;
        for (INT16 entry = 0; entry < vz3d::kTypes3D; ++entry)
            if (SetGraphPresetType(graph, 0, entry) == 1 && type == GetGraphTypeName(graph))
                return SetGraphAttrSL(graph, nullptr, 336, &view) == 1;
        return false;
    }
    // Nodes of the object ids low..high.
    INT16 Nodes(INT16 low, INT16 high, INT16 series = -3, INT16 group = -3) {
        // Both ends of the id range are included. The default -3 counts nodes whatever their
        // series or group.
        INT16 n = 0;
        for (INT16 id = low; id <= high; ++id) n = static_cast<INT16>(n + Count(id, series, group));
        return n;
    }
};

std::vector<std::string> RiserTypes() {
    std::vector<std::string> names;
    // Entry 14 is the scatter chart, which has no risers. The number is a position in
    // kTypeTable3D, so reordering that table means changing it here and in
    // BadInputDrawsWithoutHarm.
    for (INT16 t = 0; t < vz3d::kTypes3D; ++t)
        if (t != 14) names.push_back(vz3d::kTypeTable3D[t].name);
    return names;
}

}  // namespace

TEST_F(Chart3DTest, EveryTypeWithRisersDrawsAndRecordsRiserNodes) {
    for (const std::string &type : RiserTypes()) {
        SCOPED_TRACE(type);
        ASSERT_TRUE(Make(type, HostSheet::Grid(4, 5)));
        graph->view3D.bAutoFit = 1;
        EXPECT_EQ(DryRunTheGraph(env, graph, 1, 0, 0), 0);
        EXPECT_GT(Nodes(540, 548), 0);
        // Nodes stay on the graph after a run; without this the next type could pass on the nodes
        // of the previous one.
        FreeAllDetNodes(graph);
    }
}

TEST_F(Chart3DTest, AScatterChartDrawsItsCubeAndReportsTheMissingRisers) {
    ASSERT_TRUE(Make("3D.Scatter", HostSheet::Grid(4, 5)));
    for (INT16 fit : {0, 1}) {
        graph->view3D.bAutoFit = fit;
        // The risers fail after the cube has been drawn, so cube nodes exist although the run
        // reports 792. Fitting the view first does not change that.
        EXPECT_EQ(DryRunTheGraph(env, graph, 1, 0, 0), 792);
        EXPECT_EQ(Nodes(540, 548), 0);
        EXPECT_GT(Nodes(521, 539), 0);
        FreeAllDetNodes(graph);
    }
}

TEST_F(Chart3DTest, InnerRisersOfLargeChartsRecordNoNodes) {
    // 900 risers are enough for the limit to apply. Cells (10, 10) and (2, 27) lie inside the grid
    // and get no nodes; (0, 10) and (29, 29) lie on its border and do.
    ASSERT_TRUE(Make("3D.Bars", HostSheet::Grid(30, 30)));
    EXPECT_EQ(DryRunTheGraph(env, graph, 1, 0, 0), 0);
    EXPECT_EQ(Nodes(540, 548, 10, 10), 0);
    EXPECT_EQ(Nodes(540, 548, 2, 27), 0);
    EXPECT_GT(Nodes(540, 548, 0, 10), 0);
    EXPECT_GT(Nodes(540, 548, 29, 29), 0);
}

TEST_F(Chart3DTest, BarHeightsFollowTheValueScaleInTheFixedOrder) {
    HostSheet s = HostSheet::Grid(1, 3);
    s.values = {{1, 2, 4}};
    // The sheet is passed as a copy, so s.values is still there for the height checks at the end.
    ASSERT_TRUE(Make("3D.Bars", s));
    std::vector<Made> seen;
    gMade = &seen;
    const vz3d::RiserObjectDrawer saved = vz3d::ReplaceRiserObjectDrawer(KeepAndDraw3D);
    // The status is kept and asserted only after the drawer and gMade are restored. An ASSERT
    // returns at once and would otherwise leave the hook in place with a pointer to a dead local.
    const INT16 status = DryRunTheGraph(env, graph, 1, 0, 0);
    vz3d::ReplaceRiserObjectDrawer(saved);
    gMade = nullptr;
    ASSERT_EQ(status, 0);
    ASSERT_TRUE(graph->view3D.bStandardView);
    ASSERT_EQ(seen.size(), 3u);
    const REAL yScale = graph->view3D.pCube->scale[1];
    // The same formula as Rise3DTest::Y0(), but with the scale the pipeline worked out for itself.
    const INT32 y0 = static_cast<INT32>(-(graph->LObj.axes[kAxisY1].fMin * yScale));
    for (const Made &m : seen) EXPECT_EQ(m.origin.y, y0);
    // The hit-test run records the risers in the standard view's order,
    // groups from the last down to the first; its lists hold the newest
    // node first.
    std::vector<INT16> groups;
    DetNodeRef ref{};
    for (INT16 found = GetDetNode(graph, -3, -3, -3, 0, &ref); found == 1;
         found = GetNextDetNode(graph, -3, -3, -3, 0, &ref)) {
        const DetNode &n = *LockDetNodeRef(&ref);
        // Neighbouring nodes of the same group count once, since one riser can record several.
        if (n.objectId >= 540 && n.objectId <= 548 && (groups.empty() || groups.back() != n.group))
            groups.push_back(n.group);
    }
    // The risers were recorded as groups 2, 1, 0; reading newest first turns that into 0, 1, 2.
    EXPECT_EQ(groups, (std::vector<INT16>{0, 1, 2}));
    // Heights: each box's top at trunc(value x y scale) above its origin.
    for (const Made &m : seen) {
        ASSERT_EQ(m.type, 1);
        EXPECT_EQ(m.vertices[2].y, static_cast<INT32>(s.values[0][m.group] * yScale));
    }
}

TEST_F(Chart3DTest, BadInputDrawsWithoutHarm) {
    const REAL nan = std::numeric_limits<REAL>::quiet_NaN(), inf = std::numeric_limits<REAL>::infinity();
    // 16: the value axis cannot be laid out over such data; 517: the data
    // limits refuse a logarithmic axis over values not above 0.
    struct Case {
        const char *what;
        INT16 series, groups;
        // When the sheet is marked missing these values are still filled in, but each cell is
        // refused.
        std::vector<REAL> values;  // repeated over the cells
        bool missing, log, longLabels;
        INT16 status;
    };
    const Case cases[] = {
        {"NaN and infinities", 3, 4, {nan, inf, -inf, 5}, false, false, false, 16},
        {"1e300", 3, 4, {1e300, -1e300, 1, 2}, false, false, false, 0},
        {"all missing", 3, 4, {1}, true, false, false, 0},
        {"one cell", 1, 1, {7}, false, false, false, 0},
        {"log axis with 0 and negatives", 3, 4, {0, -3, 10, 100}, false, true, false, 517},
        {"log axis with positives", 3, 4, {0.5, 3, 10, 100}, false, true, false, 0},
        {"long labels", 3, 4, {1, 2}, false, false, true, 0},
        {"64 by 64", 64, 64, {1, -2, 3}, false, false, false, 0},
    };
    for (const Case &c : cases)
        for (INT16 t = 0; t < vz3d::kTypes3D; ++t) {
            const std::string type = vz3d::kTypeTable3D[t].name;
            SCOPED_TRACE(std::string(c.what) + " " + type);
            HostSheet s = HostSheet::Grid(c.series, c.groups);
            // The counter runs on across rows. In the 64 by 64 case a row ends one step into the
            // three values, so each row starts shifted by one and both neighbour directions get
            // sign changes.
            size_t i = 0;
            for (auto &row : s.values)
                for (REAL &v : row) v = c.values[i++ % c.values.size()];
            if (c.missing)
                for (INT16 r = 0; r < c.series; ++r)
                    for (INT16 g = 0; g < c.groups; ++g) s.refused.insert({r, g});
            if (c.longLabels) s.longText = std::string(300, 'x');
            ASSERT_TRUE(Make(type, std::move(s)));
            graph->DLObj.scales[1].bLog = c.log;
            // Alternates by table position, so odd entries are drawn with the automatic fit and
            // even ones without it, which avoids doubling the runs.
            graph->view3D.bAutoFit = t % 2;
            const INT16 status = DryRunTheGraph(env, graph, 1, 0, 0);
            // A scatter chart has no risers, and a single point no x range.
            if (t == 14)
                EXPECT_TRUE(status == 792 || status == 16) << status;
            else
                EXPECT_EQ(status, c.status);
            FreeAllDetNodes(graph);
        }
}

TEST_F(Chart3DTest, EveryAllocationFailureGives8) {
    for (const char *type : {"3D.Model", "3D.ColStep", "3D.RowLine"}) {
        SCOPED_TRACE(type);
        // The first function builds the chart and the second gives the status to be judged. Nodes
        // are freed before it returns, so a run that stopped half way leaves none behind for the
        // next.
        AtEveryAllocation([&] { ASSERT_TRUE(Make(type, HostSheet::Grid(2, 3))); },
                          [&] {
                              const INT16 status = DryRunTheGraph(env, graph, 1, 0, 0);
                              FreeAllDetNodes(graph);
                              return status;
                          });
    }
}
