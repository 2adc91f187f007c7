// Bar charts through the drawing pipeline: dry runs record one bar node per
// series and group whose rectangle the test computes from the value axis
// the drawing laid out, the ordinal spacing and the plot frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "chart_fixture.h"
#include "drawenv.h"
#include "vz_axes.h"

namespace {

using acctest::HostSheet;
using acctest::Mode;

constexpr INT16 kBarObject = 286;
using charttest::kFrame;

class Bars : public charttest::ChartTest {
protected:
    // Hides the fixture's Make and forwards to it. Sheet rows become the series and columns the
    // groups, so the default sheet gives 3 series of 4 groups, the 12 bars that many tests count.
    void Make(const char *type, INT16 layout, HostSheet s = HostSheet::Grid(3, 4)) {
        ChartTest::Make(type, layout, std::move(s));
    }
    // Null when the bar left no node, so the tests check the pointer before they read its bounds.
    // Nodes exist only after a DryRun.
    const DetNode *Bar(INT16 series, INT16 group) { return Node(kBarObject, series, group); }
    // A series or group of -3 matches any value: BarCount() counts the bars of the whole chart,
    // BarCount(287, 1) the nodes of object 287 in series 1.
    INT16 BarCount(INT16 id = kBarObject, INT16 series = -3, INT16 group = -3) { return Count(id, series, group); }
};

// The position of a value on the value axis the drawing laid out.
INT32 ValuePos(const NumAxis &axis, REAL v, INT32 length) {
    // An offset from the start of the axis, to which the caller adds the frame's bottom or left.
    // On an axis drawn from 0 to 240 over 24000 units, 204 lies at 204 / 240 * 24000 = 20400. The
    // cast truncates, so a result can fall one unit short.
    return static_cast<INT32>((v - axis.fDrawStart) / (axis.fDrawEnd - axis.fDrawStart) * length);
}

// Coordinates grow upwards, so top is the larger of the two vertical edges.
struct Expected {
    INT32 left, top, right, bottom;
};

// Where bar (s, g) lies: across from the spacing, along from the sums of the
// values below it (stacked) or from the base.
Expected Predict(Graph *graph, const HostSheet &sheet, INT16 layout, bool vertical, INT16 s, INT16 g,
                 INT16 spaced = -1) {
    // spaced replaces the number of series for the spacing alone, for charts where some series are
    // not drawn as bars. The stacking sums below still run over all rows of the sheet.
    const INT16 series = spaced < 0 ? sheet.Rows() : spaced, groups = sheet.Columns();
    const INT32 catLength = vertical ? kFrame.right - kFrame.left : kFrame.top - kFrame.bottom;
    const INT32 valLength = vertical ? kFrame.top - kFrame.bottom : kFrame.right - kFrame.left;
    OrdSpacing sp{};
    // The length is passed as INT16, so a frame side must not exceed 32767 units. The last
    // argument tells vertical bars (0) from horizontal ones (1).
    SetOrdSpacing(graph, &sp, series, groups, static_cast<INT16>(catLength), vertical ? 0 : 1);
    REAL start = 0, end = 0;
    // Only layout 2 sets the series side by side. In the other layouts all series of a group share
    // the one slot, so slot 0 is asked for.
    NumWhereOrdBar(&sp, layout == 2 ? s : 0, g, 0, &start, &end);
    REAL low = 0, high = sheet.values[s][g];
    // Layout 1 stacks the values and layout 3 stacks their shares of the group's total. With 10,
    // 30 and 60 in a group, series 1 spans 10 to 40 in layout 1 and 0.1 to 0.4 in layout 3. The
    // sums do not part negative from positive values, so this holds only for groups without
    // negative ones, and layout 3 also needs a total other than 0.
    if (layout == 1 || layout == 3) {
        REAL total = 0, below = 0;
        for (INT16 k = 0; k < sheet.Rows(); ++k) total += sheet.values[k][g];
        for (INT16 k = 0; k < s; ++k) below += sheet.values[k][g];
        low = below;
        high = below + sheet.values[s][g];
        if (layout == 3) {
            low /= total;
            high /= total;
        }
    }
    // The drawn range is read from the graph, so a dry run has to come before the prediction.
    const NumAxis &axis = graph->LObj.axes[kAxisY1];
    const INT32 a = ValuePos(axis, low, valLength), b = ValuePos(axis, high, valLength);
    const INT32 across0 = static_cast<INT32>(start), across1 = static_cast<INT32>(end);
    // A value below the base puts b under a, hence the max and min: the rectangle keeps its top
    // above its bottom for either sign.
    if (vertical)
        return {kFrame.left + across0, kFrame.bottom + std::max(a, b), kFrame.left + across1,
                kFrame.bottom + std::min(a, b)};
    // In a horizontal chart the slots run up from the frame's bottom, so the end of the slot is
    // the top edge and its start the bottom edge.
    return {kFrame.left + std::min(a, b), kFrame.bottom + across1, kFrame.left + std::max(a, b),
            kFrame.bottom + across0};
}

TEST_F(Bars, DryRunsRecordEveryBarWhereTheScaleAndSpacingPutIt) {
    const struct {
        const char *type;
        INT16 layout;
    } cases[] = {{"Bars", 0}, {"Bars", 1}, {"Bars", 2}, {"Bars", 3}, {"HBars", 0}, {"HBars", 2}, {"HBars", 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " layout " + std::to_string(c.layout));
        Renew();
        Make(c.type, c.layout);
        EXPECT_EQ(DryRun(), 1);
        EXPECT_EQ(BarCount(), 12);
        // The first letter is enough to tell "Bars" from "HBars".
        const bool vertical = c.type[0] == 'B';
        for (INT16 s = 0; s < 3; ++s)
            for (INT16 g = 0; g < 4; ++g) {
                const DetNode *node = Bar(s, g);
                ASSERT_NE(node, nullptr) << s << "," << g;
                const Expected e = Predict(graph, sheet, c.layout, vertical, s, g);
                const Rect32 &r = node->bounds;
                // One unit of slack per edge takes up the truncation in the predicted positions.
                EXPECT_NEAR(r.left, e.left, 1) << s << "," << g;
                EXPECT_NEAR(r.right, e.right, 1) << s << "," << g;
                EXPECT_NEAR(r.top, e.top, 1) << s << "," << g;
                EXPECT_NEAR(r.bottom, e.bottom, 1) << s << "," << g;
            }
    }
}

TEST_F(Bars, PlainScaleAndAxisNodes) {
    Make("Bars", 0);
    ASSERT_EQ(DryRun(), 1);
    // 1..204 scale automatically to 0..240 in steps of 40.
    const NumAxis &y1 = graph->LObj.axes[kAxisY1];
    EXPECT_DOUBLE_EQ(y1.fMin, 0);
    EXPECT_DOUBLE_EQ(y1.fMax, 240);
    EXPECT_DOUBLE_EQ(y1.fStep, 40);
    // Bar (2, 3) of value 204 reaches 204 / 240 of the frame's height.
    const DetNode *top = Bar(2, 3);
    ASSERT_NE(top, nullptr);
    // 24000 units for a scale of 240 make 100 units per step of 1, so the bar ends at -12000 +
    // 20400 = 8400.
    EXPECT_NEAR(top->bounds.top, -12000 + 204 * 100, 1);
    DetNodeRef ref{};
    // 295 is the value axis's line, 296 its labels and 297 its grid lines; 271 is the category
    // axis's line. The wildcards ask only that at least one node of the object exists.
    for (INT16 id : {295, 296, 271, 272, 297})
        EXPECT_EQ(GetDetNode(graph, id, -3, -3, 0, &ref), 1) << id;
}

TEST_F(Bars, StatusesOfTheDriver) {
    // A percent chart on a logarithmic axis answers 516 before any bar.
    Make("Bars", 3);
    graph->DLObj.scales[1].bLog = 1;
    EXPECT_EQ(DryRun(), 516);
    EXPECT_EQ(BarCount(), 0);
    // With the depth look every bar's front still records a bar node.
    Renew();
    Make("Bars", 0);
    graph->opt2D.bDepthLook = 1;
    EXPECT_EQ(DryRun(), 1);
    EXPECT_EQ(BarCount(), 12);
}

TEST_F(Bars, MissingValuesAndZeroBarsDrawNothing) {
    HostSheet s = HostSheet::Grid(2, 3);
    // The sheet refuses to give a value for series 0 in group 1, which is a missing value. The
    // next line stores a real 0 instead, whose bar has no length. Both end without a node, which
    // leaves 4 of the 6 bars.
    s.refused.insert({0, 1});
    s.values[1][2] = 0;
    Make("Bars", 0, s);
    ASSERT_EQ(DryRun(), 1);
    EXPECT_EQ(Bar(0, 1), nullptr);
    EXPECT_EQ(Bar(1, 2), nullptr);
    EXPECT_EQ(BarCount(), 4);
}

TEST_F(Bars, NegativeStacksPlaceEachSegmentFromItsOwnEnds) {
    HostSheet s = HostSheet::Grid(3, 2);
    s.values = {{10, -20}, {-30, 40}, {50, -60}};
    Make("Bars", 1, s);
    ASSERT_EQ(DryRun(), 1);
    const NumAxis &y1 = graph->LObj.axes[kAxisY1];
    // Negative values stack downwards from 0 apart from the positive ones.
    const struct {
        INT16 s, g;
        REAL low, high;
    } cases[] = {{0, 0, 0, 10}, {1, 0, -30, 0}, {2, 0, 10, 60}, {0, 1, -20, 0}, {1, 1, 0, 40}, {2, 1, -80, -20}};
    // Group 0 holds 10, -30 and 50: the positive values take 0 to 10 and 10 to 60, while -30 hangs
    // from 0. In group 1, -60 starts where -20 ended and reaches -80. Predict cannot serve here,
    // as it adds both signs into one sum.
    for (const auto &c : cases) {
        const DetNode *node = Bar(c.s, c.g);
        ASSERT_NE(node, nullptr) << c.s << "," << c.g;
        EXPECT_NEAR(node->bounds.top, -12000 + ValuePos(y1, c.high, 24000), 1) << c.s << "," << c.g;
        EXPECT_NEAR(node->bounds.bottom, -12000 + ValuePos(y1, c.low, 24000), 1) << c.s << "," << c.g;
    }
}

TEST_F(Bars, WildValuesAndShapesDoNotBreakTheDrawing) {
    const REAL inf = std::numeric_limits<REAL>::infinity(), nan = std::numeric_limits<REAL>::quiet_NaN();
    const std::vector<std::vector<REAL>> tables[] = {
        {{nan, 1, 2}, {3, inf, -inf}},
        {{1e300, -1e300, 5}, {0, 0, 0}},
        {{7}},
    };
    for (const auto &values : tables) {
        for (INT16 layout = 0; layout < 4; ++layout) {
            Renew();
            // The column count comes from the first row alone, so the rows of a table must all
            // have the same length.
            HostSheet s = HostSheet::Grid(static_cast<INT16>(values.size()), static_cast<INT16>(values[0].size()));
            s.values = values;
            // Odd layouts are drawn as horizontal bars and even ones as vertical bars, so a table
            // meets each layout once but not in both directions.
            Make(layout % 2 ? "HBars" : "Bars", layout, s);
            const INT16 status = DryRun();
            // Only the status is checked: for such values the test predicts neither the number of
            // bars nor their places.
            EXPECT_TRUE(status == 1 || status == 16) << layout << ": " << status;
        }
    }
    // Every marker shape, known or not, serves as a riser shape.
    Renew();
    Make("Bars", 2);
    // The list needs its three entries before items 0 to 2 are written, so a failed bind ends the
    // test here.
    ASSERT_EQ(BindShapes(graph, 3), 0);
    graph->LObj.riserShapes.items[0] = 7;
    graph->LObj.riserShapes.items[1] = 29;
    graph->LObj.riserShapes.items[2] = 42;
    EXPECT_EQ(DryRun(), 1);
    EXPECT_EQ(BarCount(), 12);
}

TEST_F(Bars, PictureBarsWhoseTileCannotBePlacedDrawPlain) {
    // The tile is one axis step scaled by the data's own range: a range far
    // narrower than the step makes it longer than the device space.
    const std::vector<std::vector<REAL>> tables[] = {
        {{5, 5 + 1e-9}, {5, 5}},
        {{1, 1 + 1e-12, 1}},
    };
    for (const auto &values : tables) {
        for (const char *type : {"Bars", "HBars"}) {
            SCOPED_TRACE(type);
            Renew();
            HostSheet s = HostSheet::Grid(static_cast<INT16>(values.size()), static_cast<INT16>(values[0].size()));
            s.values = values;
            Make(type, 0, s);
            // Turns the tiles on. A step of 1 over a data range of 1e-9 would make a tile of 24000
            // / 1e-9 = 2.4e13 units, far more than an INT32 position can hold.
            graph->opt2D.nPicturePile = 1;
            ASSERT_EQ(DryRun(), 1);
            // One node per bar shows the plain drawing, since a tiled bar records a node for each
            // tile.
            EXPECT_EQ(BarCount(), s.Rows() * s.Columns());
            for (INT16 r = 0; r < s.Rows(); ++r)
                for (INT16 c = 0; c < s.Columns(); ++c) {
                    const DetNode *node = Bar(r, c);
                    ASSERT_NE(node, nullptr) << r << "," << c;
                    const Expected e = Predict(graph, sheet, 0, type[0] == 'B', r, c);
                    EXPECT_NEAR(node->bounds.left, e.left, 1) << r << "," << c;
                    EXPECT_NEAR(node->bounds.right, e.right, 1) << r << "," << c;
                    EXPECT_NEAR(node->bounds.top, e.top, 1) << r << "," << c;
                    EXPECT_NEAR(node->bounds.bottom, e.bottom, 1) << r << "," << c;
                }
        }
    }
}

TEST_F(Bars, MoreRisersThanTheDetectionLimitRecordNoBars) {
    Make("Bars", 0, HostSheet::Grid(3, 4));
    // The chart has 3 * 4 = 12 risers. Passing the limit drops all the bar nodes, not just the two
    // beyond it, and the drawing still succeeds.
    graph->nRiserDetNodeLimit = 10;
    ASSERT_EQ(DryRun(), 1);
    EXPECT_EQ(BarCount(), 0);
}

TEST_F(Bars, WildAxisRecordsDrawHollow) {
    Make("Bars", 0);
    NumAxis &y1 = graph->LObj.axes[kAxisY1];
    y1.nAxisLine = 32000;
    // The fourth value of a tick record is the object id that its nodes carry.
    y1.majorTick = {1, 2, -7, 297, 0};
    y1.minorTick = {1, 3, 999, 298, 0};
    y1.nMinorCount = 4;
    graph->DLObj.scales[1].bFixedMinor = 1;
    graph->DLObj.scales[1].nMinorCount = 30000;
    NumAxis &cat = graph->LObj.axes[kAxisCategory];
    cat.nOrdMinorPlace = 0;
    cat.nMinorCount = 30000;
    cat.minorTick = {1, 3, 12345, 274, 0};
    // The axis settings above may change neither the status nor the number of bars.
    EXPECT_EQ(DryRun(), 1);
    EXPECT_EQ(BarCount(), 12);
}

// The order in which a dry run records its nodes.
std::vector<INT16> *gOrder = nullptr;
// Reaches the test's vector through gOrder and does nothing while that is null. After the answer 1
// the node is still recorded, as the counts after the dry run rely on.
INT16 RecordOrder(DrawEnvironment *, INT16, INT16 objectId, INT16, INT16, INT16, const void *, AreaInst *, LineInst *,
                  FontInst *, const void *) {
    if (gOrder) gOrder->push_back(objectId);
    return 1;
}

TEST_F(Bars, DropShadowsGoFirstAndFollowTheirBarsByTheOffset) {
    Make("Bars", 2);
    graph->opt2D.bDropShadow = 1;
    graph->opt2D.shadowOffset[0] = 200;
    graph->opt2D.shadowOffset[1] = -300;
    std::vector<INT16> order;
    gOrder = &order;
    env->pfnDetHook = RecordOrder;
    const INT16 status = DryRun();
    // The hook and the pointer are cleared before the first ASSERT: a failed ASSERT leaves the
    // test at once, and gOrder would then point to a destroyed vector.
    env->pfnDetHook = nullptr;
    gOrder = nullptr;
    ASSERT_EQ(status, 1);
    EXPECT_EQ(BarCount(287), 12);
    const auto firstBar = std::find(order.begin(), order.end(), kBarObject);
    ASSERT_NE(firstBar, order.end());
    // No shadow node after the first bar node means that the shadows of all series come before any
    // bar, not just each shadow before its own bar.
    EXPECT_EQ(std::find(firstBar, order.end(), 287), order.end());
    for (INT16 s = 0; s < 3; ++s)
        for (INT16 g = 0; g < 4; ++g) {
            DetNodeRef ref{};
            ASSERT_EQ(GetDetNode(graph, 287, s, g, 0, &ref), 1);
            const Rect32 shadow = LockDetNodeRef(&ref)->bounds;
            const DetNode *bar = Bar(s, g);
            ASSERT_NE(bar, nullptr);
            // Compared exactly, since the shadow is the recorded bar moved by the offset. The
            // negative second offset moves it down.
            EXPECT_EQ(shadow.left, bar->bounds.left + 200);
            EXPECT_EQ(shadow.right, bar->bounds.right + 200);
            EXPECT_EQ(shadow.top, bar->bounds.top - 300);
            EXPECT_EQ(shadow.bottom, bar->bounds.bottom - 300);
        }
}

TEST_F(Bars, SeriesOfOtherRiserKindsLeaveTheBarsTheirSlots) {
    // Two of three series are drawn as lines: the bars are spaced as if the
    // chart had one bar series, and only that series draws bars here.
    Make("Bars", 2);
    // The per-series records must exist before they are indexed. Record 0 is left as it is, so
    // series 0 stays a bar series.
    ASSERT_TRUE(VarResize(graph->DLObj.serDepLook, 3));
    graph->DLObj.serDepLook.items[1].nRiserKind = 1;
    graph->DLObj.serDepLook.items[2].nRiserKind = 1;
    ASSERT_EQ(DryRun(), 1);
    EXPECT_EQ(BarCount(), 4);
    for (INT16 g = 0; g < 4; ++g) {
        const DetNode *node = Bar(0, g);
        ASSERT_NE(node, nullptr) << g;
        // The last argument spaces the groups for one bar series although the sheet has three
        // rows.
        const Expected e = Predict(graph, sheet, 2, true, 0, g, 1);
        EXPECT_NEAR(node->bounds.left, e.left, 1) << g;
        EXPECT_NEAR(node->bounds.right, e.right, 1) << g;
        EXPECT_NEAR(node->bounds.top, e.top, 1) << g;
    }
}

TEST_F(Bars, PictureTilesCoverTheBarAndAPartTileCountsWhole) {
    HostSheet s = HostSheet::Grid(1, 4);
    s.values = {{10, 35, 60, 20}};
    for (const char *type : {"Bars", "HBars"}) {
        SCOPED_TRACE(type);
        Renew();
        Make(type, 0, s);
        graph->opt2D.nPicturePile = 1;
        ASSERT_EQ(DryRun(), 1);
        const NumAxis &axis = graph->LObj.axes[kAxisY1];
        const ScaleSettings &raw = graph->DLObj.scales[1];
        // The step is divided by the range of the data and not by that of the scale, so a tile is
        // in general not as long as one step on the axis. A step of 10 over a raw range of 50, for
        // example, gives 10 / 50 * 24000 = 4800 units.
        const REAL tile = axis.fStep / (raw.fRawMax - raw.fRawMin) * 24000;
        bool partTile = false;
        for (INT16 g = 0; g < 4; ++g) {
            const REAL length = ValuePos(axis, s.values[0][g], 24000) - ValuePos(axis, 0, 24000);
            const REAL whole = std::trunc(length / tile);
            // What is left after the whole tiles counts as one more tile. A bar of 10000 units
            // with tiles of 4800 has two whole ones and 400 units over, so three nodes are
            // expected.
            const bool part = length - whole * tile > 1e-14;
            partTile = partTile || part;
            EXPECT_EQ(BarCount(kBarObject, 0, g), static_cast<INT16>(whole) + (part ? 1 : 0)) << g;
        }
        EXPECT_TRUE(partTile);   // the table holds a bar that ends inside a tile
    }
}

TEST_F(Bars, ASuppressedSeriesLosesItsTilesAndShadowOnly) {
    // Series 1 suppressed by a series-wide record while suppression is on:
    // under the picture pile it draws neither tiles nor shadows, as plain
    // bars it is drawn; the other series are where they were without it.
    struct Case {
        INT16 layout;
        INT16 picture;
    };
    for (const Case c : {Case{0, 1}, Case{1, 1}, Case{2, 1}, Case{1, 0}}) {
        SCOPED_TRACE(testing::Message() << "layout " << c.layout << " picture " << c.picture);
        std::vector<Rect32> before[2];
        // The run without suppression must come first: it fills before[], bars in entry 0 and
        // shadows in entry 1, and the second run is compared with it.
        for (const bool suppress : {false, true}) {
            Renew();
            Make("Bars", c.layout);
            graph->opt2D.nPicturePile = c.picture;
            graph->opt2D.bDropShadow = 1;
            graph->opt2D.shadowOffset[0] = 100;
            graph->opt2D.shadowOffset[1] = -100;
            INT16 on = suppress ? 1 : 0;
            // Attribute 339 is the switch and 340 the record for series 1. The record is set in
            // both runs, so the switch is the only difference between them.
            ASSERT_EQ(SetItemAttr(graph, 1, nullptr, 339, &on), 1);
            RiserEffectRequest r{};
            r.nTargetOrKind = 1;
            r.series = 1;
            r.nPercent = 0;
            ASSERT_EQ(SetItemAttr(graph, 1, nullptr, 340, &r), 1);
            const INT16 status = DryRun();
            // Switched off again before the ASSERT, so that a failed dry run cannot leave
            // suppression on.
            on = 0;
            SetItemAttr(graph, 1, nullptr, 339, &on);
            ASSERT_EQ(status, 1);
            const bool gone = suppress && c.picture;
            EXPECT_EQ(BarCount(kBarObject, 1) == 0, gone);
            // The shadows go in the plain case {1, 0} too, where the bars themselves stay.
            EXPECT_EQ(BarCount(287, 1), suppress ? 0 : 4);
            for (const INT16 id : {kBarObject, INT16(287)}) {
                std::vector<Rect32> others;
                for (INT16 s : {0, 2})
                    for (INT16 g = 0; g < 4; ++g) {
                        DetNodeRef ref{};
                        // A tiled bar has several nodes for one series and group, so all of them
                        // are collected and not only the first.
                        for (INT16 f = GetDetNode(graph, id, s, g, 0, &ref); f == 1;
                             f = GetNextDetNode(graph, id, s, g, 0, &ref))
                            others.push_back(LockDetNodeRef(&ref)->bounds);
                    }
                // Without this, two empty lists would compare as equal and prove nothing.
                ASSERT_FALSE(others.empty());
                std::vector<Rect32> &kept = before[id == kBarObject ? 0 : 1];
                if (!suppress) {
                    kept = others;
                    continue;
                }
                ASSERT_EQ(others.size(), kept.size());
                for (size_t i = 0; i < others.size(); ++i) {
                    EXPECT_EQ(others[i].left, kept[i].left);
                    EXPECT_EQ(others[i].top, kept[i].top);
                    EXPECT_EQ(others[i].right, kept[i].right);
                    EXPECT_EQ(others[i].bottom, kept[i].bottom);
                }
            }
        }
    }
}

TEST_F(Bars, OneGroupAndLongNames) {
    HostSheet s = HostSheet::Grid(3, 1);
    s.longText = std::string(300, 'N');
    for (const char *type : {"Bars", "HBars"}) {
        Renew();
        Make(type, 1, s);
        ASSERT_EQ(DryRun(), 1) << type;
        EXPECT_EQ(BarCount(), 3) << type;
    }
}

TEST_F(Bars, AutomaticMarkerSizeOnlyFallsAndStaysAtMost750) {
    Make("Bars", 0);
    MEMHDL list = nullptr;
    DESetDrawProcs(env, kProcsDetection);
    DESetDetList(env, &list);
    acctest::Bound bound(graph);
    ASSERT_EQ(bound.status, 0);
    // 0 stands for a size not yet chosen, which lets the first call raise it to 750; after that it
    // can only fall.
    bound->markerSize = 0;
    NumAxis &cat = graph->LObj.axes[kAxisCategory];
    // Four groups: the marker is 0.9 of the depth across the axis over 5.
    const struct {
        INT16 top;
        INT16 want;
    } steps[] = {{12000, 750}, {-10000, 360}, {12000, 360}, {-11000, 180}};
    // The depths are 24000, 2000, 24000 and 1000. The first gives 0.9 * 24000 / 5 = 4320, cut to
    // 750; the second 360; the third would allow 750 but stays at 360; the last gives 180.
    for (const auto &st : steps) {
        const Box16 box = {-12000, st.top, 12000, -12000};
        EXPECT_EQ(DoOrdAxis(env, graph, bound.get(), &cat, &box, 0, 0, 0), 0);
        EXPECT_EQ(bound->markerSize, st.want) << st.top;
    }
    // A marker size the graph sets is left alone.
    graph->LObj.nMarkerSize = 400;
    // A depth of 100 would bring the size down to 18. With the graph's own size set, the bound
    // value is neither lowered nor replaced by 400.
    const Box16 flat = {-12000, -11900, 12000, -12000};
    EXPECT_EQ(DoOrdAxis(env, graph, bound.get(), &cat, &flat, 0, 0, 0), 0);
    EXPECT_EQ(bound->markerSize, 180);
    // The list belongs to this test, which calls the axis drawing directly instead of through
    // DryRun, so it is freed here.
    FreeDetListHandle(&list);
}

}  // namespace

namespace {

class Axes : public Bars {
protected:
    // Hides the fixture's Count with its series and group arguments; BarCount, defined in Bars,
    // still uses that one. ref holds the place in the walk from one node to the next.
    INT16 Count(INT16 id) {
        INT16 n = 0;
        DetNodeRef ref{};
        for (INT16 found = GetDetNode(graph, id, -3, -3, 0, &ref); found == 1;
             found = GetNextDetNode(graph, id, -3, -3, 0, &ref))
            ++n;
        return n;
    }
};

TEST_F(Axes, DisplayModesEndLabelsAndLongCategoryAxes) {
    // Values up to 87 scale to 0..100 in steps of 20 (4 divisions).
    HostSheet s = HostSheet::Grid(1, 3);
    s.values = {{10, 87, 40}};
    Make("Bars", 0, s);
    NumAxis &y1 = graph->LObj.axes[kAxisY1];
    y1.nDisplayMode = 2;
    ASSERT_EQ(DryRun(), 1);
    EXPECT_EQ(Count(296), 0);        // no labels
    EXPECT_EQ(Count(295), 1);        // the axis line
    // The frame line is hollow, so grid lines stand at all six division
    // points.
    EXPECT_EQ(Count(297), 6);
    EXPECT_DOUBLE_EQ(y1.fMax, 100);

    // End-label mode 1: minor ticks in four of the five intervals.
    Renew();
    Make("Bars", 0, s);
    NumAxis &y = graph->LObj.axes[kAxisY1];
    y.nEndLabelMode = 1;
    y.minorTick = {1, 3, 2, 298, 0};
    graph->DLObj.scales[1].bFixedMinor = 1;
    // One minor tick per interval, so the count of 298 below is the number of intervals that have
    // ticks.
    graph->DLObj.scales[1].nMinorCount = 1;
    ASSERT_EQ(DryRun(), 1);
    EXPECT_EQ(Count(297), 6);
    EXPECT_EQ(Count(298), 4);

    // More than 127 categories: only the axis line is drawn.
    Renew();
    HostSheet wide = HostSheet::Grid(1, 130);
    Make("Bars", 0, wide);
    ASSERT_EQ(DryRun(), 1);
    EXPECT_EQ(Count(271), 1);
    EXPECT_EQ(Count(272), 0);
    EXPECT_EQ(Count(273), 0);
}

}  // namespace
