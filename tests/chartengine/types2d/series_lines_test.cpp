// Series lines and user lines: the line drawers over a scripted position
// callback (which points exist, where they lie, which slot was asked), the
// dispatchers over a bound bar graph, and the user lines and the straight
// line plotter over axis spaces made here.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "chart_fixture.h"
#include "recording_procs.h"
#include "vz_core.h"
#include "vz_types2d.h"
#include "core/vz_codes.h"

namespace {

using acctest::HostSheet;
using charttest::Call;
using charttest::kFrame;
using Pt = std::pair<INT32, INT32>;

// The tests replace a chart's position callback by Scripted, which answers from gPoints and logs
// the requested slots in gSlots. Prepare must come first: it installs the script and builds a bar
// graph with as many groups, after which look flags can be set and the graph bound. A ProcRecorder
// then collects what the drawers send out, and the polylines are compared with the script's
// points. UserLines and Plot reuse the fixture but work from axis ranges and boxes set by hand.
constexpr INT16 kConnected = 282, kConnectedBreak = 283, kStep = 284, kStepBreak = 285, kDataLine = 258,
                kMarker = 259;
using vzcodes::kNoDetect;

// The scripted points of every series (nullopt: the point does not exist)
// and the slots the drawers asked for.
std::vector<std::optional<Pt>> gPoints;
// Global like the script, because the callback is a plain function without access to the fixture.
std::vector<INT16> gSlots;

INT16 Scripted(DataAccess *, AxisSpace *, INT16 slot, INT16 group, INT16 *x, INT16 *y) {
    // Logged before the point is looked up, so requests for missing points count too.
    gSlots.push_back(slot);
    *x = *y = 0;
    // A group outside the script is treated like a missing point: the answer is 0 and both
    // coordinates stay 0.
    if (group < 0 || group >= static_cast<INT16>(gPoints.size()) || !gPoints[group]) return 0;
    *x = static_cast<INT16>(gPoints[group]->first);
    *y = static_cast<INT16>(gPoints[group]->second);
    return 1;
}

// Points A, B, C, D, E at distinct places; X marks a missing point.
const Pt A{100, 200}, B{300, 700}, C{500, 400}, D{900, 1000}, E{1300, 600};
// Left empty, it stands for a missing point in the scripts.
const std::optional<Pt> X;

class SeriesLines : public charttest::ChartTest {
protected:
    std::vector<Call> calls;
    AxisSpace space{};
    // The second space is null, which means there is no second value axis until a test puts one
    // in.
    AxisSpace *spaces[2] = {&space, nullptr};

    void SetUp() override {
        // The base fixture is set up first. The slot log must be emptied here because it is global
        // and would carry over from the test before.
        ChartTest::SetUp();
        space.plotBox = kFrame;
        gSlots.clear();
    }
    // A bar graph of `series` series over as many groups as the script has.
    void Prepare(const std::vector<std::optional<Pt>> &points, INT16 series = 1) {
        // The grid gets one column for each script entry, so the groups a drawer walks through
        // match the script.
        gPoints = points;
        Make("Bars", 0, HostSheet::Grid(series, static_cast<INT16>(points.size())));
        ASSERT_TRUE(VarResize(graph->DLObj.serDepLook, series));
    }
    // Valid only after Prepare has sized the array for the graph in use.
    SerDepLook &Look(INT16 s) { return graph->DLObj.serDepLook.items[s]; }
    std::vector<Call> Of(INT16 id) const {
        std::vector<Call> out;
        for (const Call &c : calls)
            if (c.id == id) out.push_back(c);
        return out;
    }
};

using OneLine = INT16 (*)(Graph *, DrawEnvironment *, DataAccess *, AxisSpace *);

// These wrappers give the drawers one signature, so that a table can hold them although their
// parameter lists differ. They all ask for series 0, slot 0 and orientation 1.
INT16 RunConnected(Graph *g, DrawEnvironment *e, DataAccess *a, AxisSpace *s) {
    return Connected(g, e, a, 0, 0, Scripted, s, 1, 0);
}
INT16 RunConnectedBreak(Graph *g, DrawEnvironment *e, DataAccess *a, AxisSpace *s) {
    return ConnectedBreak(g, e, a, 0, 0, Scripted, s, 1, 0);
}
INT16 RunStep(Graph *g, DrawEnvironment *e, DataAccess *a, AxisSpace *s) { return Step(g, e, a, 0, 0, Scripted, s, 1); }
INT16 RunStepBreak(Graph *g, DrawEnvironment *e, DataAccess *a, AxisSpace *s) {
    return StepBreak(g, e, a, 0, 0, Scripted, s, 1);
}
// The last argument 0 leaves the markers off, so only the line is recorded; the marker test passes
// 1 instead.
INT16 RunDataLine(Graph *g, DrawEnvironment *e, DataAccess *a, AxisSpace *s) {
    return DoDataLine(g, e, a, 0, 0, Scripted, s, 1, 0);
}

struct Drawer {
    const char *name;
    OneLine run;
    INT16 id;
};
const Drawer kDrawers[] = {{"Connected", RunConnected, kConnected},
                           {"ConnectedBreak", RunConnectedBreak, kConnectedBreak},
                           {"Step", RunStep, kStep},
                           {"StepBreak", RunStepBreak, kStepBreak},
                           {"DoDataLine", RunDataLine, kDataLine}};

TEST_F(SeriesLines, FewerThanTwoValidPointsDrawNoLine) {
    // No valid point, only the first, only the last, and a chart of a single group: in each script
    // a line lacks its second end. That counts as success with nothing drawn.
    const std::vector<std::vector<std::optional<Pt>>> scripts = {{X, X, X}, {A, X, X}, {X, X, B}, {A}};
    for (const Drawer &d : kDrawers)
        for (const auto &script : scripts) {
            SCOPED_TRACE(std::string(d.name) + " over " + std::to_string(script.size()) + " groups");
            Renew();
            Prepare(script);
            acctest::Bound b(graph);
            calls.clear();
            charttest::ProcRecorder rec(env, &calls);
            EXPECT_EQ(d.run(graph, env, b.get(), &space), 0);
            EXPECT_TRUE(calls.empty());
        }
}

// Each drawer over one script: the polylines it draws, in order.
TEST_F(SeriesLines, RunsBreaksAndSteps) {
    // The corner between two points when the step runs across first: from A (100, 200) to B (300,
    // 700) it lies at (300, 200). Going up first, as vcorner does, puts it at (100, 700).
    const auto corner = [](const Pt &p, const Pt &q) { return Pt{q.first, p.second}; };
    const auto vcorner = [](const Pt &p, const Pt &q) { return Pt{p.first, q.second}; };
    const struct {
        const char *what;
        OneLine run;
        bool vertFirst;
        std::vector<std::optional<Pt>> script;
        // One inner list for each expected polyline, in drawing order; an empty outer list means
        // that nothing may be drawn.
        std::vector<std::vector<Pt>> lines;
    } cases[] = {
        {"connected bridges gaps", RunConnected, false, {A, X, B, X, C}, {{A, B, C}}},
        {"an isolated point is dropped", RunConnectedBreak, false, {A, B, X, C, X, D, E}, {{A, B}, {D, E}}},
        {"the open run is drawn", RunConnectedBreak, false, {X, A, B, C}, {{A, B, C}}},
        {"step from the first valid point", RunStep, false, {X, A, B, C},
         {{A, corner(A, B), B, corner(B, C), C}}},
        {"step joins across a gap", RunStep, false, {A, X, B}, {{A, corner(A, B), B}}},
        {"step vertical first", RunStep, true, {A, B, C}, {{A, vcorner(A, B), B, vcorner(B, C), C}}},
        {"alternating points draw no step", RunStepBreak, false, {A, X, B, X, C}, {}},
        {"steps break at a gap", RunStepBreak, false, {A, B, X, C, D, E},
         {{A, corner(A, B), B}, {C, corner(C, D), D, corner(D, E), E}}},
        {"data line joins the valid points", RunDataLine, false, {A, X, B}, {{A, B}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Renew();
        Prepare(c.script);
        // Set after Prepare, which creates the entry, and before the drawer reads it.
        Look(0).bStepVertFirst = c.vertFirst;
        acctest::Bound b(graph);
        calls.clear();
        {
            charttest::ProcRecorder rec(env, &calls);
            ASSERT_EQ(c.run(graph, env, b.get(), &space), 0);
        }
        ASSERT_EQ(calls.size(), c.lines.size());
        for (size_t i = 0; i < calls.size(); ++i) {
            // Slot 10 is the polyline procedure: a whole run arrives as one call, not as separate
            // segments.
            EXPECT_EQ(calls[i].slot, 10);
            EXPECT_EQ(calls[i].points, c.lines[i]) << "line " << i;
            EXPECT_EQ(calls[i].series, 0);
            EXPECT_EQ(calls[i].group, -3);
        }
        // k steps make 2k + 1 points.
        for (const Call &call : calls) {
            if (call.id == kStep || call.id == kStepBreak) {
                EXPECT_EQ(call.points.size() % 2, 1u);
            }
        }
    }
}

TEST_F(SeriesLines, DispatchersFollowTheFlagsAndTheBarSlots) {
    Prepare({A, B, C}, 3);
    for (INT16 s = 0; s < 3; ++s) Look(s).bSeriesLine = 1;
    Look(1).nRiserKind = 1;          // drawn as a line inside the bar chart
    // These flags belong to the other dispatcher. DoSeriesLines must pass over them and still draw
    // one line for each series.
    Look(2).bConnected = Look(2).bStep = Look(2).bStepBreak = 1;
    acctest::Bound b(graph);
    {
        charttest::ProcRecorder rec(env, &calls);
        ASSERT_EQ(DoSeriesLines(graph, env, b.get(), Scripted, spaces, 1), 0);
    }
    // The line-kind series asks for the category centres and takes no slot.
    const std::vector<INT16> want = {0, 0, 0, -1, -1, -1, 1, 1, 1};
    // Three groups are asked for in each of three series. Series 1 uses -1 and takes no slot, so
    // series 2 gets slot 1 instead of 2. The check precedes the second dispatcher, whose requests
    // would be added to the log.
    EXPECT_EQ(gSlots, want);
    ASSERT_EQ(calls.size(), 3u);
    for (INT16 s = 0; s < 3; ++s) {
        EXPECT_EQ(calls[s].id, kConnected);
        EXPECT_EQ(calls[s].series, s);
    }
    calls.clear();
    {
        charttest::ProcRecorder rec(env, &calls);
        ASSERT_EQ(DoPreSeriesLines(graph, env, b.get(), Scripted, spaces, 1), 0);
    }
    // All three lines come from series 2, the one with these flags; bSeriesLine, set on every
    // series, draws nothing here. The order is connected, step, broken step.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].id, kConnected);
    EXPECT_EQ(calls[1].id, kStep);
    EXPECT_EQ(calls[2].id, kStepBreak);
}

TEST_F(SeriesLines, CurvePointsBelowOneBecomeAHundredInTheGraph) {
    for (INT16 n : {0, -5, 1, 250}) {
        SCOPED_TRACE(n);
        Renew();
        Prepare({A, B});
        graph->trend.nCurvePoints = n;
        acctest::Bound b(graph);
        ASSERT_EQ(DoSeriesLines(graph, env, b.get(), Scripted, spaces, 1), 0);
        // The count is corrected in the graph itself, even though no line was asked for: 0 and -5
        // become 100, while 1 and 250 stay.
        EXPECT_EQ(graph->trend.nCurvePoints, n < 1 ? 100 : n);
    }
}

TEST_F(SeriesLines, NoDataDetectTurnsEveryObjectIdInto9999) {
    Prepare({A, B, X, C, D});
    Look(0).bConnected = Look(0).bConnectedBreak = Look(0).bStep = Look(0).bStepBreak = Look(0).bSeriesLine = 1;
    graph->bNoDataDetect = 1;
    graph->trend.userLines[0] = {};
    graph->trend.userLines[0].bEnabled = 1;
    graph->LObj.axes[kAxisY1].fMin = 0;
    graph->LObj.axes[kAxisY1].fMax = 10;
    // Halfway along the axis range 0 to 10, so the user line is drawn and its id is checked as
    // well.
    graph->trend.userLines[0].value = 5;
    acctest::Bound b(graph);
    {
        charttest::ProcRecorder rec(env, &calls);
        ASSERT_EQ(DoPreSeriesLines(graph, env, b.get(), Scripted, spaces, 1), 0);
        ASSERT_EQ(DoSeriesLines(graph, env, b.get(), Scripted, spaces, 1), 0);
        ASSERT_EQ(DoDataLine(graph, env, b.get(), 0, 0, Scripted, &space, 1, 1), 0);
        ASSERT_EQ(DoUserLines(graph, env, b.get(), spaces, 1), 0);
    }
    // Lines of every drawer and the markers of the data line are there.
    EXPECT_GE(calls.size(), 10u);
    for (const Call &c : calls) EXPECT_EQ(c.id, kNoDetect) << "slot " << c.slot;
}

TEST_F(SeriesLines, DataLineMarkersSitOnTheValidPointsNumberedAmongThem) {
    Prepare({X, A, X, B});
    acctest::Bound b(graph);
    {
        charttest::ProcRecorder rec(env, &calls);
        ASSERT_EQ(DoDataLine(graph, env, b.get(), 0, 0, Scripted, &space, 1, 1), 0);
    }
    const std::vector<Call> markers = Of(kMarker);
    ASSERT_EQ(markers.size(), 2u);
    const Pt want[2] = {A, B};
    for (INT16 i = 0; i < 2; ++i) {
        // A is in group 1 and B in group 3, but the markers are numbered 0 and 1: missing points
        // use up no number.
        EXPECT_EQ(markers[i].group, i);
        INT32 lx = INT32_MAX, hx = INT32_MIN, ly = INT32_MAX, hy = INT32_MIN;
        for (const Pt &p : markers[i].points) {
            lx = std::min(lx, p.first), hx = std::max(hx, p.first);
            ly = std::min(ly, p.second), hy = std::max(hy, p.second);
        }
        EXPECT_NEAR((lx + hx) / 2, want[i].first, 1);
        EXPECT_NEAR((ly + hy) / 2, want[i].second, 1);
    }
    calls.clear();
    {
        charttest::ProcRecorder rec(env, &calls);
        // The marker routine alone gives the same two markers and no line.
        ASSERT_EQ(DoDataMarker(graph, env, b.get(), 0, 0, Scripted, &space, 1, 0), 0);
    }
    EXPECT_EQ(Of(kDataLine).size(), 0u);
    EXPECT_EQ(Of(kMarker).size(), 2u);
}

TEST_F(SeriesLines, AFailedPointBufferGives8AndDrawsNothing) {
    Prepare({A, B, C});
    Look(0).bSeriesLine = 1;
    acctest::Bound b(graph);
    for (const Drawer &d : kDrawers) {
        SCOPED_TRACE(d.name);
        calls.clear();
        charttest::ProcRecorder rec(env, &calls);
        // With a limit of 0 the drawer gets no memory for its points. The limit is not tied to the
        // graph, so it is lifted again right after the call, before the result is checked.
        vzcore::SetHeapGrantLimit(0);
        const INT16 status = d.run(graph, env, b.get(), &space);
        vzcore::SetHeapGrantLimit(-1);
        EXPECT_EQ(status, 8);
        EXPECT_TRUE(calls.empty());
    }
    vzcore::SetHeapGrantLimit(0);
    // The dispatcher hands the drawer's 8 on to its caller; the flag set above is what makes it
    // call one.
    const INT16 status = DoSeriesLines(graph, env, b.get(), Scripted, spaces, 1);
    vzcore::SetHeapGrantLimit(-1);
    EXPECT_EQ(status, 8);
}

class UserLines : public SeriesLines {
protected:
    AxisSpace second{};
    // The entry is cleared first, so nothing from an earlier setting remains. Axis 0 goes with the
    // first space, axis 1 with the second.
    void Line(int i, REAL value, INT16 axis, INT16 enabled = 1) {
        UserLine &u = graph->trend.userLines[i];
        u = {};
        u.value = value;
        u.nAxis = axis;
        u.bEnabled = enabled;
    }
};

TEST_F(UserLines, EachEnabledLineStandsAtItsValueOnItsAxis) {
    Prepare({A});
    graph->LObj.axes[kAxisY1].fMin = 0;
    graph->LObj.axes[kAxisY1].fMax = 100;
    graph->LObj.axes[kAxisY2].fMin = -50;
    graph->LObj.axes[kAxisY2].fMax = 50;
    // Half the size of the first box, so a line of the second axis drawn across the wrong box
    // would have other ends.
    second.plotBox = {-6000, 6000, 6000, -6000};
    spaces[1] = &second;
    Line(0, 25, 0);
    Line(1, 150, 0);     // outside its axis: not drawn, the others are
    Line(2, 0, 1);
    Line(3, 75, 0, 0);   // not enabled
    for (INT16 orientation : {1, 0}) {
        SCOPED_TRACE(orientation);
        calls.clear();
        {
            charttest::ProcRecorder rec(env, &calls);
            ASSERT_EQ(DoUserLines(graph, env, nullptr, spaces, orientation), 0);
        }
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0].id, 398);
        EXPECT_EQ(calls[1].id, 400);
        for (const Call &c : calls) EXPECT_EQ(c.series, -3);
        // 25 on the axis 0 to 100 lies at -12000 + 6000 = -6000. 0 on the axis -50 to 50 is the
        // middle of the second box. Orientation 1 draws the lines across, orientation 0 from top
        // to bottom.
        const INT32 at0 = -12000 + 24000 * 25 / 100, at2 = 0;
        if (orientation == 1) {
            EXPECT_EQ(calls[0].points, (std::vector<Pt>{{-12000, at0}, {12000, at0}}));
            EXPECT_EQ(calls[1].points, (std::vector<Pt>{{-6000, at2}, {6000, at2}}));
        } else {
            EXPECT_EQ(calls[0].points, (std::vector<Pt>{{at0, 12000}, {at0, -12000}}));
            EXPECT_EQ(calls[1].points, (std::vector<Pt>{{at2, 6000}, {at2, -6000}}));
        }
    }
    // Without a second space the lines of the second axis are not drawn.
    spaces[1] = nullptr;
    calls.clear();
    charttest::ProcRecorder rec(env, &calls);
    ASSERT_EQ(DoUserLines(graph, env, nullptr, spaces, 1), 0);
    EXPECT_EQ(calls.size(), 1u);
}

// The plotter over an x axis 0..10 and a value axis 0..10 in the test frame.
class Plot : public SeriesLines {
protected:
    // The space keeps pointers to these axes and settings, so they are members that last for the
    // whole test and can be changed between runs.
    NumAxis x{}, y{};
    ScaleSettings xs{}, ys{};
    void SetUp() override {
        SeriesLines::SetUp();
        Prepare({A});
        x.fMin = y.fMin = 0;
        x.fMax = y.fMax = 10;
        space.pCatAxis = &x;
        space.pValueAxis = &y;
        space.pCatSettings = &xs;
        space.pValueSettings = &ys;
        // The lengths match the frame, -12000 to 12000, so on axes of 0 to 10 one unit takes 2400.
        space.nCatLength = space.nValueLength = 24000;
    }
    // Each run starts with an empty record and keeps the recorder until PlotLine has returned.
    // Series 2 and id 269 are passed through and come back in the calls.
    INT16 Run(REAL slope, REAL intercept, INT16 orientation = 1) {
        calls.clear();
        charttest::ProcRecorder rec(env, &calls);
        return PlotLine(graph, env, nullptr, 0, 2, &space, orientation, slope, intercept, nullptr, 269);
    }
};

TEST_F(Plot, SamplesAcrossTheAxisPlacedInTheBox) {
    // Eleven samples over 0 to 10 fall on the whole numbers. At x = 4 the value is 3, placed at
    // -12000 + 7200 = -4800.
    graph->trend.nCurvePoints = 11;
    ASSERT_EQ(Run(0.5, 1), 0);
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0].points.size(), 11u);
    EXPECT_EQ(calls[0].id, 269);
    EXPECT_EQ(calls[0].series, 2);
    for (int i = 0; i <= 10; ++i) {
        const REAL yv = 0.5 * i + 1;
        EXPECT_NEAR(calls[0].points[i].first, -12000 + 2400 * i, 1);
        EXPECT_NEAR(calls[0].points[i].second, -12000 + static_cast<INT32>(2400 * yv), 1);
    }
    // Exchanged axes put the values across.
    ASSERT_EQ(Run(0.5, 1, 0), 0);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NEAR(calls[0].points[4].first, -12000 + 2400 * 3, 1);
    EXPECT_NEAR(calls[0].points[4].second, -12000 + 2400 * 4, 1);
}

TEST_F(Plot, SamplesOutsideTheBoxBreakTheLineNonPositiveOnesOnLogAxesDoNot) {
    graph->trend.nCurvePoints = 11;
    // y = 2x leaves the box after x = 5: one run of six samples.
    ASSERT_EQ(Run(2, 0), 0);
    ASSERT_EQ(calls.size(), 1u);
    // The samples x = 0 to 5 give values 0 to 10, and the last, exactly on the edge, still belongs
    // to the line.
    EXPECT_EQ(calls[0].points.size(), 6u);
    // A mapping that refuses the middle samples breaks the line in two.
    space.pfnAxesWhere = [](AxisSpace *, REAL xv, REAL yv, INT16 *px, INT16 *py) -> INT16 {
        *px = static_cast<INT16>(xv * 100);
        *py = static_cast<INT16>(yv * 100);
        // Refuses x = 4, 5 and 6, which leaves 0 to 3 and 7 to 10, four samples on either side.
        // The second run therefore starts at (700, 700).
        return xv < 4 || xv > 6;
    };
    ASSERT_EQ(Run(1, 0), 0);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].points.size(), 4u);
    EXPECT_EQ(calls[1].points.size(), 4u);
    EXPECT_EQ(calls[1].points[0], (Pt{700, 700}));
    space.pfnAxesWhere = nullptr;
    // On a logarithmic value axis (0.01 .. 100 as -2 .. 2), y = x - 5 is
    // left out up to x = 5 and the rest stays one line.
    ys.bLog = 1;
    y.fMin = -2;
    y.fMax = 2;
    ASSERT_EQ(Run(1, -5), 0);
    ASSERT_EQ(calls.size(), 1u);
    // The values at x = 6 to 10 are 1 to 5, whose logarithms fit between -2 and 2. The six samples
    // before them have no logarithm.
    EXPECT_EQ(calls[0].points.size(), 5u);
    // A logarithmic x axis keeps its bounds as logarithms: 1 .. 100 here.
    xs.bLog = 1;
    ys.bLog = 0;
    x.fMin = 0;
    x.fMax = 2;
    y.fMin = 0;
    y.fMax = 200;
    // Three samples are spaced evenly in x and not in its logarithm, so the middle one is 50.5
    // rather than 10. It lands near 8439, well right of the centre.
    graph->trend.nCurvePoints = 3;
    ASSERT_EQ(Run(1, 0), 0);
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0].points.size(), 3u);
    // Samples at 1, 50.5 and 100: log10 placed along the x axis.
    EXPECT_NEAR(calls[0].points[0].first, -12000, 1);
    EXPECT_NEAR(calls[0].points[1].first, -12000 + static_cast<INT32>(12000 * std::log10(50.5)), 1);
    EXPECT_NEAR(calls[0].points[2].first, 12000, 1);
}

TEST_F(Plot, ACurvePointCountOfOneSamplesBothEndsAndTheLargestCountDraws) {
    graph->trend.nCurvePoints = 1;
    ASSERT_EQ(Run(1, 0), 0);
    ASSERT_EQ(calls.size(), 1u);
    // One sample would leave no interval to divide the axis by, so both ends are taken. With y = x
    // on equal ranges they are opposite corners of the box.
    EXPECT_EQ(calls[0].points, (std::vector<Pt>{{-12000, -12000}, {12000, 12000}}));
    graph->trend.nCurvePoints = 32767;
    // A constant 5 stays in the middle of the value axis, so no sample falls outside and the 32767
    // points form one unbroken line.
    ASSERT_EQ(Run(0, 5), 0);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].points.size(), 32767u);
}

}  // namespace
