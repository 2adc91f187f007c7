// The shared series driver with recording pass procedures: which records
// run in which order, what a failing point does to its series, and where
// split value axes lie.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../core/acc_fixture.h"
#include "drawenv.h"
#include "vz_types2d.h"
#include "../core/test_draw_env.h"

namespace {

using acctest::AccTest;
using acctest::HostSheet;
using acctest::Mode;

// The frame is centred on zero, so its vertical middle, where the split axes meet, is (12000 +
// -12000) / 2 = 0.
constexpr Box16 kFrame = {-12000, 12000, 12000, -12000};

// The pass procedures are plain functions with no pointer back to the fixture, so they reach the
// running test's log through this global. It is null between tests, and Log then drops the entry.
std::vector<std::string> *gLog = nullptr;
// Series and groups count from 0, so {-1, -1} makes no point fail.
std::pair<INT16, INT16> gFailAt = {-1, -1};   // (series, group) whose point fails

void Log(const std::string &entry) {
    if (gLog) gLog->push_back(entry);
}

// One instance per slot of procs.passes, so the number in a "setup" entry tells which slot the
// driver chose. The point and series recorders are shared by all slots and can't show that.
template <int R>
INT16 PassSetup(Graph *, DrawEnvironment *, RiserPoint *, AxisSpace *, INT16, INT16, INT16) {
    Log("setup " + std::to_string(R));
    return 0;
}

// The entry is written before the status is returned, so a failing point still appears in the log.
INT16 Point(Graph *, DrawEnvironment *, RiserPoint *, AxisSpace *, INT16, INT16 series, INT16 group) {
    Log("point " + std::to_string(series) + "," + std::to_string(group));
    return series == gFailAt.first && group == gFailAt.second ? 5 : 0;
}

INT16 Series(Graph *, DrawEnvironment *, RiserPoint *, DataAccess *, AxisSpace *, INT16, INT16 series, INT16,
             INT16) {
    Log("series " + std::to_string(series));
    return 0;
}

// SetUp fills the pass table with recorders, Make installs a sheet, a test adjusts the graph, and
// Run hands both to DrawSeriesRisers. The tests then compare the log, or look in the detection
// list for what the driver itself drew.
class Driver : public AccTest {
protected:
    DrawEnvironment *env = nullptr;
    MEMHDL list = nullptr;
    std::vector<std::string> log;
    RiserProcs procs{};
    AxisSpace tmpl{};

    void SetUp() override {
        AccTest::SetUp();
        env = NewTestDrawEnv();
        ASSERT_NE(env, nullptr);
        // With the detection procedures, drawing leaves nodes in list, which is where the split
        // axis test finds its axis lines.
        DESetDrawProcs(env, kProcsDetection);
        DESetDetList(env, &list);
        gLog = &log;
        gFailAt = {-1, -1};
        // Slots 0 to 2 belong to riser kinds 0 (bars), 1 (lines) and 2 (areas); slots 3 to 5 are
        // the shadow passes of the same kinds, so a kind's shadow slot is the kind plus 3.
        procs.passes[0] = {PassSetup<0>, nullptr, Point, Series, nullptr};
        procs.passes[1] = {PassSetup<1>, nullptr, Point, Series, nullptr};
        procs.passes[2] = {PassSetup<2>, nullptr, Point, Series, nullptr};
        procs.passes[3] = {PassSetup<3>, nullptr, Point, Series, nullptr};
        procs.passes[4] = {PassSetup<4>, nullptr, Point, Series, nullptr};
        procs.passes[5] = {PassSetup<5>, nullptr, Point, Series, nullptr};
        // The order in which a mixed chart draws its kinds: areas at the back, then bars, then
        // lines on top.
        procs.passKinds[0] = 2;
        procs.passKinds[1] = 0;
        procs.passKinds[2] = 1;
        procs.pfnDataLabel = GetDTXTPosVert;
    }
    // The global goes first, since the log it points to dies with the fixture.
    void TearDown() override {
        gLog = nullptr;
        FreeDetListHandle(&list);
        FreeDrawEnvPtr(env);
        GloResetDetNodeStats();
        AccTest::TearDown();
    }
    // Each row of the sheet is a series. The look records are resized to match, so that tests may
    // write items[i] for every series.
    void Make(HostSheet s) {
        sheet = std::move(s);
        SetType("Bars");
        Install(Mode::kHost);
        ASSERT_TRUE(VarResize(graph->DLObj.serDepLook, sheet.Rows()));
    }
    // Binds the data, finds its limits and draws once, returning the driver's status. The log is
    // not cleared here, so a test that runs twice must clear it in between.
    INT16 Run() {
        acctest::Bound bound(graph);
        EXPECT_EQ(bound.status, 0);
        EXPECT_EQ(FindLimits(graph, bound.get()), 0);
        // The template starts from zero on each run, so nothing an earlier run left in it carries
        // over.
        tmpl = AxisSpace{};
        tmpl.plotBox = kFrame;
        tmpl.pValueAxis = &graph->LObj.axes[kAxisY1];
        tmpl.pValueSettings = &graph->DLObj.scales[1];
        tmpl.pCatAxis = &graph->LObj.axes[kAxisCategory];
        // The status is kept in a variable because the limits must be released before returning,
        // whether or not the driver succeeded.
        const INT16 status = DrawSeriesRisers(env, graph, &tmpl, bound.get(), &procs, 1);
        DestroyLimits(graph, bound.get());
        return status;
    }
    std::vector<std::string> Setups() const {
        std::vector<std::string> out;
        for (const std::string &e : log)
            if (e.rfind("setup", 0) == 0) out.push_back(e);
        return out;
    }
};

TEST_F(Driver, AFailingPointEndsItsSeriesButNotTheNextOnes) {
    Make(HostSheet::Grid(3, 3));
    gFailAt = {0, 1};
    EXPECT_EQ(Run(), 0);
    // Point 0,2 is missing because 0,1 failed, yet "series 0" still follows and the other series
    // run in full. The point's status 5 does not reach the caller, as Run gave 0.
    const std::vector<std::string> want = {"setup 0",  "point 0,0", "point 0,1", "series 0",  "point 1,0",
                                           "point 1,1", "point 1,2", "series 1",  "point 2,0", "point 2,1",
                                           "point 2,2", "series 2"};
    EXPECT_EQ(log, want);
}

TEST_F(Driver, MixedChartsDrawAreasBarsThenLinesEachAfterItsShadow) {
    Make(HostSheet::Grid(3, 2));
    // Series 1 stays a bar, so series 0, 1 and 2 are of kinds 1, 0 and 2 and are drawn in the
    // order 2, 1, 0.
    graph->DLObj.serDepLook.items[0].nRiserKind = 1;   // a line
    graph->DLObj.serDepLook.items[2].nRiserKind = 2;   // an area
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Setups(), (std::vector<std::string>{"setup 2", "setup 0", "setup 1"}));
    log.clear();
    // Each kind now runs its shadow slot just before its own: 5 and 2 for areas, 3 and 0 for bars,
    // 4 and 1 for lines.
    graph->opt2D.bDropShadow = 1;
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Setups(),
              (std::vector<std::string>{"setup 5", "setup 2", "setup 3", "setup 0", "setup 4", "setup 1"}));
    // Each kind's pass visits only its own series.
    log.clear();
    graph->opt2D.bDropShadow = 0;
    EXPECT_EQ(Run(), 0);
    const std::vector<std::string> want = {"setup 2",   "point 2,0", "point 2,1", "series 2", "setup 0",
                                           "point 1,0", "point 1,1", "series 1",  "setup 1",  "point 0,0",
                                           "point 0,1", "series 0"};
    EXPECT_EQ(log, want);
    // An unmixed chart runs its shadow pass over every series first.
    log.clear();
    graph->DLObj.serDepLook.items[0].nRiserKind = 0;
    graph->DLObj.serDepLook.items[2].nRiserKind = 0;
    graph->opt2D.bDropShadow = 1;
    EXPECT_EQ(Run(), 0);
    // With every series of kind 0, the slots of lines and areas are not set up at all.
    EXPECT_EQ(Setups(), (std::vector<std::string>{"setup 3", "setup 0"}));
}

TEST_F(Driver, SplitValueAxesTakeTheUpperAndLowerHalves) {
    HostSheet s = HostSheet::Grid(2, 3);
    Make(s);
    graph->LObj.bDualY = 1;
    graph->LObj.bSplit = 1;
    graph->DLObj.serDepLook.items[1].bSecondAxis = 1;
    EXPECT_EQ(Run(), 0);
    // The axis lines: Y1 over the upper half, Y2 over the lower, the
    // middle of the frame rounded toward zero.
    const auto AxisLine = [&](INT16 id) {
        // An offset of 0 means that no node matched; the empty rectangle returned then lets the
        // remaining checks report too.
        const INT32 offset = MatchDetNode(list, id, -3, -3, 0);
        if (!offset) {
            ADD_FAILURE() << "no axis line " << id;
            return Rect32{};
        }
        return MakeDetNodePtr(list, offset)->bounds;
    };
    // Taking the larger and smaller of top and bottom below keeps the checks independent of which
    // edge a node stores first.
    const Rect32 y1 = AxisLine(295), y2 = AxisLine(301);
    // A line node's bounds take in its hit tolerance (under 100 units).
    EXPECT_NEAR(std::max(y1.top, y1.bottom), 12000, 100);
    EXPECT_NEAR(std::min(y1.top, y1.bottom), 0, 100);
    EXPECT_NEAR(std::max(y2.top, y2.bottom), 0, 100);
    EXPECT_NEAR(std::min(y2.top, y2.bottom), -12000, 100);
    // The hit tolerance can make the two lines overlap around 0. With ends at -99 and 99 the check
    // still holds, as -99 > 99 - 200.
    EXPECT_GT(std::min(y1.top, y1.bottom), std::max(y2.top, y2.bottom) - 200);
    // The category axis spans the whole frame.
    const Rect32 cat = AxisLine(271);
    EXPECT_NEAR(cat.left, -12000, 100);
    EXPECT_NEAR(cat.right, 12000, 100);
}

TEST_F(Driver, PercentOnALogarithmicAxisIsRefusedFirst) {
    Make(HostSheet::Grid(2, 2));
    graph->opt2D.nRiserLayout = 3;
    graph->DLObj.scales[1].bLog = 1;
    // The empty log below shows that 516 comes back before any pass is set up, so nothing is half
    // drawn.
    EXPECT_EQ(Run(), 516);
    EXPECT_TRUE(log.empty());
}

}  // namespace
