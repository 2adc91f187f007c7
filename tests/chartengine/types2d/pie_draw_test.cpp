// Pie and multi-pie charts in dry runs: slice angles, the painter's order,
// walls, the multi-pie grid, empty groups, labels and hostile looks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "chart_fixture.h"
#include "kx_vzsdk.h"
#include "vz_types2d.h"

namespace {

// Builds small pie charts from literal values and checks what drawing them leaves behind. Most
// PieDraw tests run DryRun and then count detection nodes by id, series and group, with -3
// matching any series or group; others call the angle, paint order and label helpers directly.
// PieBar instead calls PieBarDraw on an environment whose detection hook copies each node into a
// vector reached through gRecorded. That pointer and the hook have to be set before drawing and
// cleared before the fixture goes away.
constexpr REAL kPi = std::numbers::pi;

// The outer vector runs over series and the inner one over groups. The group count is taken from
// the first series, so there must be at least one and all should be of equal length.
acctest::HostSheet Sheet(std::vector<std::vector<REAL>> seriesByGroup) {
    acctest::HostSheet s = acctest::HostSheet::Grid(static_cast<INT16>(seriesByGroup.size()),
                                                    static_cast<INT16>(seriesByGroup[0].size()));
    s.values = std::move(seriesByGroup);
    return s;
}

class PieDraw : public charttest::ChartTest {
protected:
    void MakePie(const char *type, INT16 layout, std::vector<std::vector<REAL>> values) {
        // Counted before the values are moved into the sheet, since the vector cannot be relied on
        // afterwards.
        const auto series = static_cast<INT16>(values.size());
        Make(type, layout, Sheet(std::move(values)));
        // Gives each series its own look entry, so tests can index items by series.
        ASSERT_TRUE(VarResize(graph->DLObj.serDepLook, series));
        // Counterclockwise and flat is the common starting point: angles then grow with the shares
        // and no walls are drawn unless a test sets a depth.
        graph->LObj.pie.bPieClockwise = 0;
        graph->LObj.pie.nPieDepth10 = 0;
    }
    // Slice tops by series in the order drawn (the list keeps the newest first).
    std::vector<DetNode> Drawn(INT16 id) {
        std::vector<DetNode> nodes;
        // Inserting at the front turns the newest-first list back into drawing order.
        EachNode(id, [&](const DetNode &n) { nodes.insert(nodes.begin(), n); });
        return nodes;
    }
};

TEST_F(PieDraw, SharesGiveAnglesAndThePaintersOrder) {
    MakePie("Pie", 0, {{1}, {1}, {2}});
    struct Share { REAL a, b; };
    // The running shares of values 1, 1 and 2 out of 4; times 2 pi they give the angles expected
    // below.
    const Share shares[] = {{0, 0.25}, {0.25, 0.5}, {0.5, 1}};
    std::vector<vztypes2d::PieSlice> slices;
    for (INT16 i = 0; i < 3; ++i) {
        vztypes2d::PieSlice s{i, i, 0, 0, 1};
        vztypes2d::SliceAnglesFromShares(graph, shares[i].a, shares[i].b, false, &s.start, &s.end);
        slices.push_back(s);
    }
    EXPECT_DOUBLE_EQ(slices[0].start, 0);
    EXPECT_DOUBLE_EQ(slices[0].end, kPi / 2);
    EXPECT_DOUBLE_EQ(slices[1].end, kPi);
    EXPECT_DOUBLE_EQ(slices[2].end, 2 * kPi);
    const auto steps = vztypes2d::PiePaintOrder(slices, false);
    ASSERT_EQ(steps.size(), 3u);
    const std::pair<size_t, INT16> expected[] = {{0, 0}, {1, 2}, {2, 1}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(steps[i].slice, expected[i].first) << i;
        EXPECT_EQ(steps[i].type, expected[i].second) << i;
    }
    // Clockwise from 90 degrees the shares turn the other way.
    graph->LObj.pie.nPieRotation = 90;
    REAL a = 0, b = 0;
    // Clockwise, share s maps to rotation + (1 - s) * 2 pi and the two ends swap, so start stays
    // below end: 0.25 gives the start, 90 degrees + 1.5 pi, and 0 gives the end. The direction
    // comes from the argument, as the graph's own flag is still 0 here.
    vztypes2d::SliceAnglesFromShares(graph, 0, 0.25, true, &a, &b);
    EXPECT_DOUBLE_EQ(a, kPi / 2 + 1.5 * kPi);
    EXPECT_DOUBLE_EQ(b, kPi / 2 + 2 * kPi);

    // The dry run records the tops in the same order.
    graph->LObj.pie.nPieRotation = 0;
    EXPECT_EQ(DryRun(), 1);
    const auto tops = Drawn(341);
    ASSERT_EQ(tops.size(), 3u);
    EXPECT_EQ(tops[0].series, 0);
    EXPECT_EQ(tops[1].series, 1);
    EXPECT_EQ(tops[2].series, 2);
}

TEST_F(PieDraw, WallsFromDepth71) {
    const struct {
        // In tenths, so walls are absent at a depth of 7.0 and appear at 7.1.
        INT16 depth10;
        bool walls;
    } cases[] = {{0, false}, {70, false}, {71, true}, {200, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.depth10);
        // Each case starts from a new graph, so nodes and looks of the one before cannot affect
        // the counts.
        Renew();
        MakePie("Pie", 0, {{1}, {1}, {2}});
        graph->LObj.pie.nPieDepth10 = c.depth10;
        EXPECT_EQ(DryRun(), 1);
        EXPECT_EQ(Count(341), 3);
        EXPECT_EQ(Count(342) > 0, c.walls);
        EXPECT_EQ(Count(343) > 0, c.walls);
    }
}

TEST_F(PieDraw, MultiPieGridAndEmptyGroups) {
    // Five groups: three columns, two rows; group 2 totals 0 (a white disc).
    MakePie("MultPie", 0, {{1, 2, 0, 4, 5}, {1, 2, 0, 4, 5}});
    EXPECT_EQ(DryRun(), 1);
    // The dry run writes the column count it chose back to the look.
    EXPECT_EQ(graph->LObj.pie.nPieColumns, 3);
    std::set<INT32> rows, columns;
    EachNode(341, [&](const DetNode &n) {
        // Collecting bounds centres in sets counts the distinct rows and columns. This relies on
        // the slice tops of one pie sharing a centre.
        rows.insert((n.bounds.top + n.bounds.bottom) / 2);
        columns.insert((n.bounds.left + n.bounds.right) / 2);
    });
    EXPECT_EQ(rows.size(), 2u);
    EXPECT_EQ(columns.size(), 3u);
    EXPECT_EQ(Count(341, -3, 2), 1);    // the empty group's disc
    EXPECT_EQ(Count(341, -3, 0), 2);

    // Columns and tilt straight from a chart file.
    for (INT16 cols : {INT16{-3}, INT16{1}, INT16{9}}) {
        SCOPED_TRACE(cols);
        // Written straight to the fields, past SetPieAttr, which refuses negative columns and a
        // tilt of 90 or more. The drawing has to cope by itself, and the last group must still get
        // both its slices.
        graph->LObj.pie.nPieColumns = cols;
        graph->LObj.pie.nPieTilt = 95;
        EXPECT_EQ(DryRun(), 1);
        EXPECT_EQ(Count(341, -3, 4), 2);
    }
}

TEST_F(PieDraw, HiddenSliceLeavesAGapAndNoLabel) {
    MakePie("Pie", 0, {{1}, {1}, {2}});
    for (INT16 s = 0; s < 3; ++s) graph->DLObj.serDepLook.items[s].nSliceLabel = 3;
    graph->DLObj.serDepLook.items[1].bSliceHidden = 1;
    EXPECT_EQ(DryRun(), 1);
    EXPECT_EQ(Count(341), 2);
    EXPECT_EQ(Count(341, 1, -3), 0);
    // Id 338 is the label: the hidden series loses it along with its top, while its neighbours
    // keep theirs.
    EXPECT_EQ(Count(338, 1, -3), 0);
    EXPECT_EQ(Count(338, 0, -3), 1);
    EXPECT_EQ(Count(338, 2, -3), 1);
}

TEST_F(PieDraw, OverlappingLabelsMove150Away) {
    // 16383 in all four words marks a box in which nothing has been placed.
    Box16 placed{16383, 16383, 16383, 16383};
    EXPECT_EQ(vztypes2d::PlaceSliceLabel(&placed, 1000, 400, true), 1000);   // nothing placed yet
    placed = {2000, 1200, 5000, 800};
    // The label is 400 high and centred on 1000, so it spans 800..1200 and meets the placed box.
    // With true it goes below: 800 less half its height less the gap of 150 is 450. With false it
    // goes above, to 1550.
    EXPECT_EQ(vztypes2d::PlaceSliceLabel(&placed, 1000, 400, true), 800 - 200 - 150);
    EXPECT_EQ(vztypes2d::PlaceSliceLabel(&placed, 1000, 400, false), 1200 + 200 + 150);
    EXPECT_EQ(vztypes2d::PlaceSliceLabel(&placed, 3000, 400, true), 3000);   // clear of it
    placed = {2000, -16000, 5000, -16300};
    // Going below would give -16300 - 200 - 150 = -16650, so the centre is held at -16182, which
    // keeps the label's lower edge at -16382.
    EXPECT_EQ(vztypes2d::PlaceSliceLabel(&placed, -16100, 400, true), 200 - 16382);
}

TEST_F(PieDraw, FeelerLabelComposesNameAndValue) {
    MakePie("Pie", 0, {{1}, {1}, {2}});
    graph->LObj.nPieLabelFormat = 0;
    const struct {
        INT16 bits;
        bool name, number;
    } cases[] = {{0, false, false}, {1, false, true}, {2, true, false}, {3, true, true}};
    // Bit 1 asks for the value and bit 2 for the name. With both, the name comes first, followed
    // by a space.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bits);
        graph->DLObj.serDepLook.items[1].nSliceLabel = c.bits;
        char text[512];
        acctest::Bound bound(graph);
        EXPECT_EQ(GetFeelerLabel(graph, &bound.access, 1, 0, text), 0);
        const std::string t = text;
        EXPECT_EQ(t.find("R1") != std::string::npos, c.name) << t;
        EXPECT_EQ(t.find("1000") != std::string::npos || t.find("1,000") != std::string::npos, c.number) << t;
        if (c.bits == 3) {
            EXPECT_EQ(t.rfind("R1 ", 0), 0u) << t;
        }
    }
    // A long name (the label source keeps 255 of it) stays within the buffer.
    sheet.rowLabels[1] = std::string(700, 'n');
    graph->DLObj.serDepLook.items[1].nSliceLabel = 3;
    char text[512];
    acctest::Bound bound(graph);
    GetFeelerLabel(graph, &bound.access, 1, 0, text);
    const std::string t = text;
    // 511 characters and the terminator fill the 512-byte buffer. The name is cut to 255, which
    // leaves room for the value after it.
    EXPECT_LE(t.size(), 511u);
    EXPECT_EQ(t.substr(0, 255), std::string(255, 'n'));
    EXPECT_NE(t.find("1000"), std::string::npos);
}

TEST_F(PieDraw, HostileValuesAndLooksDrawWithoutFault) {
    const REAL nan = std::numeric_limits<REAL>::quiet_NaN();
    // Of the four values only 3 is positive; the negative, the zero and the NaN must add no slice
    // and must not spoil the total.
    MakePie("Pie", 6, {{-5}, {0}, {nan}, {3}});
    for (INT16 s = 0; s < 4; ++s) {
        SerDepLook &l = graph->DLObj.serDepLook.items[s];
        l.nSliceLabel = 3;
        l.bSliceFeeler = 1;
        l.nSliceDetach = 30000;
        l.nFeelerLength = 2000000;
        l.nLabelPull = -400;
    }
    sheet.rowLabels[0] = std::string(300, 'x');
    // Tilt and ring hole are written directly because SetPieAttr would refuse values like these.
    graph->LObj.pie.nPieTilt = 95;
    graph->LObj.pie.nPieDepth10 = 32767;
    graph->LObj.pie.nPieRingHole = -50;
    graph->LObj.pie.bPieGroupTotals = 1;
    EXPECT_EQ(DryRun(), 1);
    EXPECT_EQ(Count(341), 1);   // the one positive value makes the whole pie
}

struct Recorded {
    INT16 id, series, group;
    // Stays 0 for nodes that are not lines.
    INT32 x1, y1, x2, y2;   // a line's end points
};
// The hook is a plain function with no fixture argument, so it finds the running test's vector
// through this pointer.
std::vector<Recorded> *gRecorded = nullptr;

// Appends one entry per call, so the vector is in drawing order, unlike the node list. Nothing is
// kept while gRecorded is null.
INT16 Record(DrawEnvironment *, INT16 kind, INT16 id, INT16 series, INT16 group, INT16, const void *, AreaInst *,
             LineInst *, FontInst *, const void *shape) {
    if (!gRecorded) return 1;
    Recorded r{id, series, group, 0, 0, 0, 0};
    if (kind == kDetLine && shape) {
        INT32 p[4];
        // The shape arrives untyped; for a line its first four INT32 values are copied out as x1,
        // y1, x2, y2.
        std::memcpy(p, shape, sizeof p);
        r = {id, series, group, p[0], p[1], p[2], p[3]};
    }
    gRecorded->push_back(r);
    return 1;
}

// The pie-bar chart drawn straight into a detection-only environment.
class PieBar : public PieDraw {
protected:
    std::vector<Recorded> seen;
    MEMHDL list = nullptr;
    void SetUp() override {
        PieDraw::SetUp();
        gRecorded = &seen;
        env->pfnDetHook = Record;
        DESetDrawProcs(env, 1);
        // The environment is given the address of the member, so TearDown detaches it before
        // freeing the list.
        DESetDetList(env, &list);
    }
    void TearDown() override {
        env->pfnDetHook = nullptr;
        gRecorded = nullptr;
        DESetDetList(env, nullptr);
        FreeDetListHandle(&list);
        PieDraw::TearDown();
    }
    // Draws on a binding of its own; what the bar borrows from the graph
    // must be back afterwards (the pie's rotation and direction stay).
    INT16 Draw() {
        acctest::Bound bound(graph);
        const INT16 type = graph->LObj.nTypeIndex, layout = graph->opt2D.nRiserLayout;
        // Snapshots for the comparisons after the draw. Comparing raw bytes catches any changed
        // field in these structures without naming each one.
        const DataLook dataLook = graph->DLObj;
        NumAxis axes[kLookAxisCount];
        std::memcpy(axes, graph->LObj.axes, sizeof axes);
        const INT16 status = PieBarDraw(env, graph, bound.get(), -16000, 16000, 16000, -16000);
        EXPECT_EQ(graph->LObj.nTypeIndex, type);
        EXPECT_EQ(graph->opt2D.nRiserLayout, layout);
        EXPECT_EQ(std::memcmp(&graph->DLObj, &dataLook, sizeof dataLook), 0);
        EXPECT_EQ(std::memcmp(graph->LObj.axes, axes, sizeof axes), 0);
        // These checks run whatever the status, so a failed draw must clean up just as a
        // successful one does.
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(graph->ahGroupTotals[i], nullptr);
            EXPECT_EQ(graph->ahGroupSums[i], nullptr);
        }
        return status;
    }
    std::vector<Recorded> Of(INT16 id) const {
        std::vector<Recorded> out;
        for (const Recorded &r : seen)
            if (r.id == id) out.push_back(r);
        return out;
    }
};

TEST_F(PieBar, TurnsTheBrokenSliceToTheBarAndJoinsThem) {
    MakePie("PieBar", 0, {{1}, {1}, {2}});
    graph->LObj.pie.bPieClockwise = 1;
    // Detaching series 1 makes it the slice that the bar breaks down.
    graph->DLObj.serDepLook.items[1].nSliceDetach = 10;
    ASSERT_EQ(Draw(), 0);
    // Series 1 holds shares 0.25..0.5: its middle, 3/8 of a turn, goes to 0.
    EXPECT_EQ(graph->LObj.pie.nPieRotation, 225);
    EXPECT_EQ(graph->LObj.pie.bPieClockwise, 0);
    EXPECT_EQ(Of(341).size(), 3u);
    // Inset box -12800..12800, w = 1280: the bar stands in 6400..8960.
    const auto bars = Of(286);
    ASSERT_FALSE(bars.empty());
    const auto joins = Of(345);
    ASSERT_EQ(joins.size(), 2u);
    EXPECT_EQ(joins[0].series, -4);
    EXPECT_EQ(joins[1].series, -5);
    for (const Recorded &j : joins) {
        // 12800 - 6400 = 6400, the left edge of the bar, where both joining lines end.
        EXPECT_EQ(j.x2, 12800 - 5 * 1280);
        EXPECT_GT(j.x1, -12800);          // from the pie's right side
        // The pie's box is 12 w wide and ends at -12800 + 15360 = 2560; 51 is the tolerance beyond
        // it.
        EXPECT_LT(j.x1, -12800 + 12 * 1280 + 51);
    }
    EXPECT_GT(joins[0].y1, joins[1].y1);   // upper edge to the bar's top
    EXPECT_GT(joins[0].y2, joins[1].y2);
}

TEST_F(PieBar, WithoutADetachedSliceTheFirstIsBrokenDown) {
    MakePie("PieBar", 0, {{2}, {1}, {1}});
    ASSERT_EQ(Draw(), 0);
    // Series 0 holds half the total, so its middle is at 90 degrees and 360 - 90 = 270.
    EXPECT_EQ(graph->LObj.pie.nPieRotation, 270);   // middle of 0..0.5
    EXPECT_EQ(Of(345).size(), 2u);
}

TEST_F(PieBar, AFailedBarBindingRestoresTheGraph) {
    // A dual axis of one series cannot bind as a bar: the bar's binding
    // fails after the pie is drawn.
    MakePie("PieBar", 0, {{1}});
    graph->LObj.bDualY = 1;
    // Draw also makes its restore checks on this failing path. The recorded tops show that the pie
    // came first, and the lack of joining lines that the draw stopped before them.
    EXPECT_NE(Draw(), 0);
    EXPECT_FALSE(Of(341).empty());
    EXPECT_TRUE(Of(345).empty());
}

}  // namespace
