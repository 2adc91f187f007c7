// Raw data limits of bound data, through host callbacks and the cell store.
#include <gtest/gtest.h>

#include "acc_fixture.h"

namespace {

using acctest::AccTest;
using acctest::Bound;
using acctest::HostSheet;
using acctest::Mode;

// One worked example: the data, the chart type and layout, and the limits expected on axis 0. They
// are compared exactly, so the values should be ones that give exact results.
struct LimitCase {
    const char *name;
    const char *type;
    INT16 layout;                             // 0 plain, 1 stacked, 3 percent
    std::vector<std::vector<REAL>> values;    // [series][group]
    REAL y1Min, y1Max;
};

// "Stacked" adds positive and negative values of a group apart: group 0 gives 3 and -2, group 1
// gives 4 + 5 = 9, hence -2 to 9. "Plain" has the same data unstacked, hence -2 to 5. In "Gantt"
// the second value is a length added to the first: 10 to 10 + 5 = 15. Tests below pick cases by
// position, so new ones belong at the end.
const LimitCase kCases[] = {
    {"PercentWithNegative", "Bars", 3, {{2}, {-1}}, -1.0, 1.0},
    {"PercentPositive", "Bars", 3, {{2}, {1}}, 0.0, 1.0},
    {"Stacked", "Bars", 1, {{3, 4}, {-2, 5}}, -2.0, 9.0},
    {"StackedLines", "Lines", 1, {{1, 1}, {1, 1}}, 0.0, 2.0},
    {"Plain", "Bars", 0, {{3, 4}, {-2, 5}}, -2.0, 5.0},
    {"Gantt", "Gantt", 0, {{10, 5}}, 10.0, 15.0},
};

class Limits : public AccTest, public ::testing::WithParamInterface<Mode> {
protected:
    // Takes the column count from the first series, so a case needs at least one series and rows
    // of equal length. Type and layout are set before the data is installed in the mode under
    // test.
    void Load(const LimitCase &c) {
        const INT16 rows = static_cast<INT16>(c.values.size());
        const INT16 columns = static_cast<INT16>(c.values[0].size());
        sheet = HostSheet::Grid(rows, columns);
        sheet.values = c.values;
        SetType(c.type);
        graph->opt2D.nRiserLayout = c.layout;
        Install(GetParam());
    }
    void ExpectY1(REAL low, REAL high) {
        REAL mn = 0, mx = 0;
        EXPECT_EQ(GetRawLimits(graph, 0, &mn, &mx), 0);
        EXPECT_EQ(mn, low);
        EXPECT_EQ(mx, high);
    }
};

TEST_P(Limits, WorkedValuesOfEachRule) {
    for (const LimitCase &c : kCases) {
        SCOPED_TRACE(c.name);
        // Load writes into the same sheet and graph fields for each case, so the state is renewed
        // in between.
        Renew();
        Load(c);
        Bound b(graph);
        ASSERT_EQ(b.status, 0);
        EXPECT_EQ(FindLimits(graph, b.get()), 0);
        ExpectY1(c.y1Min, c.y1Max);
        // Releases the group sums too, and the pointer must be null afterwards so that no later
        // reader finds old sums.
        DestroyLimits(graph, b.get());
        EXPECT_EQ(graph->ahGroupSums[0], nullptr);
    }
}

TEST_P(Limits, StackedSumsStayForTheDrawers) {
    Load(kCases[2]);
    Bound b(graph);
    ASSERT_EQ(FindLimits(graph, b.get()), 0);
    // The sums lie one per group and by sign: group 0 has 3 and -2, group 1 has 4 + 5 = 9 and,
    // with no negative value, 0. They must still be there after FindLimits returns.
    const REAL *sums = reinterpret_cast<REAL *>(graph->ahGroupSums[0]);
    const REAL *neg = reinterpret_cast<REAL *>(graph->ahGroupNegSums[0]);
    ASSERT_NE(sums, nullptr);
    EXPECT_EQ(sums[0], 3.0);
    EXPECT_EQ(sums[1], 9.0);
    EXPECT_EQ(neg[0], -2.0);
    EXPECT_EQ(neg[1], 0.0);
    DestroyLimits(graph, b.get());
}

TEST_P(Limits, ReferenceValuesAndTheIntervalWiden) {
    // The plain data alone gives -2 to 5. The enabled line at 100 raises the maximum and
    // preCalcMin lowers the minimum to -7. preCalcMax is 1, below 5, and does not pull the maximum
    // down: these values widen the limits and never narrow them.
    Load(kCases[4]);
    graph->trend.userLines[0] = {};
    graph->trend.userLines[0].bEnabled = 1;
    graph->trend.userLines[0].nAxis = 0;
    graph->trend.userLines[0].value = 100.0;
    graph->trend.userLines[1].bEnabled = 0;       // disabled: no effect
    graph->trend.userLines[1].value = -500.0;
    graph->trend.bPreCalc = 1;
    graph->trend.preCalcMin = -7.0;
    graph->trend.preCalcMax = 1.0;
    Bound b(graph);
    ASSERT_EQ(FindLimits(graph, b.get()), 0);
    ExpectY1(-7.0, 100.0);
}

TEST_P(Limits, StackedRunsOutOfMemoryCleanly) {
    // The first function prepares the data and the second is the run under test, which hands back
    // its status. DestroyLimits is called whether or not FindLimits succeeded, so it has to cope
    // with sums that are missing or half made.
    AtEveryAllocation([&] { Load(kCases[2]); },
                      [&] {
                          Bound b(graph);
                          if (b.status) return b.status;
                          const INT16 status = FindLimits(graph, b.get());
                          DestroyLimits(graph, b.get());
                          return status;
                      });
}

// Runs each Limits test twice, once through the host callbacks and once through the cell store.
INSTANTIATE_TEST_SUITE_P(Modes, Limits, ::testing::Values(Mode::kHost, Mode::kStore),
                         [](const auto &info) { return std::string(acctest::ModeName(info.param)); });

// The host's limits callback: asked per axis; a refusal falls back to the data.
struct HostLimits {
    bool refuse;
    std::vector<INT16> asked;
};

class HostLimitsTest : public AccTest {};

TEST_F(HostLimitsTest, CallbackGivesOrRefusesTheLimits) {
    for (bool refuse : {false, true}) {
        SCOPED_TRACE(refuse ? "refusing" : "giving");
        Renew();
        HostLimits host{refuse, {}};
        sheet = HostSheet::Grid(2, 2);
        SetType("Bars");
        Install(Mode::kHost);
        // The callback is a plain function pointer, so its lambda cannot capture `host`. The
        // static pointer carries it instead and is set anew on each turn, as `host` is a new
        // object each time.
        static HostLimits *current;
        current = &host;
        GraphInfo(graph)->pfnLimits = [](INT16 axis, REAL *mn, REAL *mx, void *) -> INT16 {
            current->asked.push_back(axis);
            if (current->refuse) return 0;
            *mn = -1000.0;
            *mx = 1000.0;
            return 1;
        };
        Bound b(graph);
        EXPECT_EQ(RawLimitsValid(graph, b.get()), refuse ? 0 : 1);
        // Forgets what RawLimitsValid asked, so that the list shows just the questions of
        // FindLimits: one, for axis 0.
        host.asked.clear();
        ASSERT_EQ(FindLimits(graph, b.get()), 0);
        EXPECT_EQ(host.asked, std::vector<INT16>{0});
        REAL mn = 0, mx = 0;
        GetRawLimits(graph, 0, &mn, &mx);
        // A refusal leaves the limits to the data of the 2 by 2 grid, 1 to 102; otherwise the
        // host's own figures stand.
        EXPECT_EQ(mn, refuse ? 1.0 : -1000.0);
        EXPECT_EQ(mx, refuse ? 102.0 : 1000.0);
    }
    REAL mn, mx;
    // Axis 4 is refused with 10.
    EXPECT_EQ(GetRawLimits(graph, 4, &mn, &mx), 10);
}

TEST_F(HostLimitsTest, CellStoreModeNeverAsksTheHost) {
    sheet = HostSheet::Grid(1, 1);
    Install(Mode::kStore);
    // Set after Install, so a callback really is present and would give limits; in cell store mode
    // it must be passed over, and RawLimitsValid answers 0.
    GraphInfo(graph)->pfnLimits = [](INT16, REAL *, REAL *, void *) -> INT16 {
        ADD_FAILURE() << "asked";
        return 1;
    };
    Bound b(graph);
    EXPECT_EQ(RawLimitsValid(graph, b.get()), 0);
}

}  // namespace
