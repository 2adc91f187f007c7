// Scatter and bubble charts through the drawing pipeline: the recorded
// markers and lines against positions computed from the axes the drawing
// laid out and the plot frame; the labels and dividing lines directly.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "chart_fixture.h"
#include "recording_procs.h"
#include "vz_pipeline.h"
#include "vz_types2d.h"

namespace {

using acctest::HostSheet;
using charttest::Call;
using charttest::kFrame;
using Pt = std::pair<INT32, INT32>;

// Most tests build a graph with Make, adjust its settings, draw it with Draw and pick one kind of
// object out of the recorded calls by its id. Expected places come from Along, which reads the
// axes and frame the drawing left in the graph, so they can be computed only after Draw. A few
// tests call a label, position or dividing-line routine directly, with the recorder or a bound
// access around it. Loops over cases call Renew before the next Make, because graph, environment
// and calls are shared fixture state.
constexpr INT16 kMarker = 259, kDivider = 363, kY2Axis = 301;

// One series row of points, `items` values a point (X, Y and, for
// bubbles, the size) side by side.
HostSheet Points(const std::vector<std::vector<REAL>> &points, INT16 items) {
    // A point takes `items` neighbouring columns, so value k of point g lies in column g * items +
    // k. Five points of two values make ten columns, and the Y of point 1 is in column 3.
    HostSheet s = HostSheet::Grid(1, static_cast<INT16>(points.size() * items));
    for (size_t g = 0; g < points.size(); ++g)
        for (INT16 k = 0; k < items; ++k) s.values[0][g * items + k] = points[g][k];
    return s;
}

// Interpolates between the drawn ends of the axis, not its minimum and maximum, so an axis that
// runs backwards works too. Value 3 on an axis drawn 0 to 10, from -12000 over 24000, gives -12000
// + 7200 = -4800. The cast cuts the fraction off, hence the tolerance of 1 in the comparisons. The
// two ends must differ.
INT32 Along(const NumAxis &axis, REAL v, INT32 from, INT32 length) {
    return from + static_cast<INT32>((v - axis.fDrawStart) / (axis.fDrawEnd - axis.fDrawStart) * length);
}

// The middle of the bounding box, which serves rectangles and ellipses recorded by two corners as
// well as polygons recorded point by point.
Pt Centre(const Call &c) {
    INT32 lx = INT32_MAX, hx = INT32_MIN, ly = INT32_MAX, hy = INT32_MIN;
    for (const Pt &p : c.points) {
        lx = std::min(lx, p.first), hx = std::max(hx, p.first);
        ly = std::min(ly, p.second), hy = std::max(hy, p.second);
    }
    return {(lx + hx) / 2, (ly + hy) / 2};
}

// Needs a call with at least one point: the starting limits are a full INT32 range apart and their
// difference would overflow. An odd width loses its half, so -300 to 301 gives 300.
INT32 HalfWidth(const Call &c) {
    INT32 lx = INT32_MAX, hx = INT32_MIN;
    for (const Pt &p : c.points) lx = std::min(lx, p.first), hx = std::max(hx, p.first);
    return (hx - lx) / 2;
}

class XYCharts : public charttest::ChartTest {
protected:
    std::vector<Call> calls;

    INT16 drawerStatus = 0;

    INT16 Draw() { return RedrawByEntry(graph->LObj.rcFrame, &calls, &drawerStatus); }
    std::vector<Call> Of(INT16 id) const { return charttest::CallsOf(calls, id); }
    // A failed ASSERT_TRUE leaves this helper, not the test that called it. The array gets one
    // entry per listed style, in series order.
    void Styles(std::initializer_list<INT16> styles) {
        ASSERT_TRUE(VarResize(graph->LObj.seriesStyles, static_cast<INT32>(styles.size())));
        INT16 s = 0;
        for (INT16 v : styles) graph->LObj.seriesStyles.items[s++] = v;
    }
};

// X rises evenly while Y goes up and down, so exchanged coordinates or points taken in another
// order give visibly different places.
const std::vector<std::vector<REAL>> kFive = {{1, 10}, {2, 40}, {3, 25}, {4, 5}, {5, 30}};

TEST_F(XYCharts, ScatterMarkersSitWhereTheAxesPlaceTheirValues) {
    Make("Scatter", 0, Points(kFive, 2));
    Styles({1});
    ASSERT_EQ(Draw(), 1);
    const std::vector<Call> markers = Of(kMarker);
    ASSERT_EQ(markers.size(), kFive.size());
    // Taken after Draw, because the drawing lays these axes out; X and Y are measured on different
    // axes of the same frame.
    const NumAxis &x = graph->LObj.axes[kAxisXValue], &y = graph->LObj.axes[kAxisY1];
    const Box16 f = graph->LObj.rcFrame;
    for (size_t g = 0; g < kFive.size(); ++g) {
        SCOPED_TRACE(g);
        EXPECT_EQ(markers[g].group, static_cast<INT16>(g));
        const Pt c = Centre(markers[g]);
        EXPECT_NEAR(c.first, Along(x, kFive[g][0], f.left, f.right - f.left), 1);
        // The length is top minus bottom, measured from the bottom, so a greater value lies nearer
        // the top.
        EXPECT_NEAR(c.second, Along(y, kFive[g][1], f.bottom, f.top - f.bottom), 1);
    }
}

// The marker shape and size a host sets through the graph attributes are
// the ones the markers are drawn with: a size set by the host is not lowered
// by the axes, and shape 0 hides the series' markers.
TEST_F(XYCharts, ScatterMarkersTakeTheShapeAndSizeTheHostSets) {
    const struct {
        INT16 shape, size;
        int slot;   // the drawing procedure, -1 none
    } cases[] = {{1, 600, 1}, {4, 1000, 3}, {8, 800, 9}, {0, 600, -1}};
    // The loop variable is a copy, which makes &c.shape and &c.size pointers to writable values; a
    // reference into the const array would give pointers to const.
    for (auto c : cases) {
        SCOPED_TRACE(c.shape);
        Renew();
        calls.clear();
        Make("Scatter", 0, Points(kFive, 2));
        Styles({1});
        // The success codes differ: CreateRisers answers 0, while SetGraphAttr and Draw answer 1.
        // The risers are created before their attributes are set.
        ASSERT_EQ(CreateRisers(graph, 1), 0);
        ASSERT_EQ(SetGraphAttr(graph, 1, kMarker, 0, -3, 60, &c.shape), 1);
        ASSERT_EQ(SetGraphAttr(graph, 1, 2, -3, -3, 61, &c.size), 1);
        ASSERT_EQ(Draw(), 1);
        const std::vector<Call> markers = Of(kMarker);
        // Shape 0 has to leave no marker at all, so the round ends here, before the checks that
        // need recorded markers and a detection node.
        if (c.slot < 0) {
            EXPECT_TRUE(markers.empty());
            continue;
        }
        ASSERT_EQ(markers.size(), kFive.size());
        for (const Call &m : markers) EXPECT_EQ(m.slot, c.slot);
        // Made square on the device, the marker keeps the size whole along
        // the side the device aspect leaves alone.
        const DetNode *node = Node(kMarker, 0, 2);
        ASSERT_NE(node, nullptr);
        // The greater side is compared because the aspect may shrink either one. A size of 1000
        // must give a side of exactly 1000, the whole side and not half of it.
        EXPECT_EQ(std::max(node->bounds.top - node->bounds.bottom, node->bounds.right - node->bounds.left), c.size);
    }
}

TEST_F(XYCharts, HorizontalScatterMirrorsThePointsAboutTheDiagonal) {
    std::vector<Pt> vertical, horizontal;
    for (const char *type : {"Scatter", "HScatter"}) {
        Renew();
        Make(type, 0, Points(kFive, 2));
        Styles({1});
        ASSERT_EQ(Draw(), 1);
        const Box16 f = graph->LObj.rcFrame;
        for (const Call &m : Of(kMarker)) {
            // Offsets from the lower left corner of the frame make the two charts comparable:
            // mirrored about the diagonal, the offset across in one is the offset up in the other.
            // That needs a frame as wide as it is high.
            const Pt c = Centre(m);
            (type[0] == 'H' ? horizontal : vertical).push_back({c.first - f.left, c.second - f.bottom});
        }
    }
    ASSERT_EQ(vertical.size(), kFive.size());
    ASSERT_EQ(horizontal.size(), kFive.size());
    for (size_t g = 0; g < kFive.size(); ++g) {
        EXPECT_NEAR(horizontal[g].first, vertical[g].second, 1) << g;
        EXPECT_NEAR(horizontal[g].second, vertical[g].first, 1) << g;
    }
}

TEST_F(XYCharts, ConnectedAndStepLinesOfAScatterSeriesJoinItsMarkers) {
    Make("Scatter", 0, Points(kFive, 2));
    Styles({1});
    // The array must have an entry for the series before its flags can be set through items[0].
    ASSERT_TRUE(VarResize(graph->DLObj.serDepLook, 1));
    graph->DLObj.serDepLook.items[0].bConnected = 1;
    graph->DLObj.serDepLook.items[0].bStep = 1;
    ASSERT_EQ(Draw(), 1);
    const std::vector<Call> markers = Of(kMarker), connected = Of(282), step = Of(284);
    ASSERT_EQ(connected.size(), 1u);
    ASSERT_EQ(step.size(), 1u);
    ASSERT_EQ(connected[0].points.size(), kFive.size());
    // Five markers are joined by four steps. Each step adds a corner and an end point to the
    // starting point, which makes 2 * 4 + 1 = 9 points.
    EXPECT_EQ(step[0].points.size(), 2 * (kFive.size() - 1) + 1);
    for (size_t g = 0; g < kFive.size(); ++g) {
        EXPECT_NEAR(connected[0].points[g].first, Centre(markers[g]).first, 1);
        EXPECT_NEAR(connected[0].points[g].second, Centre(markers[g]).second, 1);
    }
}

TEST_F(XYCharts, AMarkerSeriesWithNoPlaceablePointDrawsNothingAndSucceeds) {
    HostSheet s = Points(kFive, 2);
    // With two values a point, the odd columns 1, 3, 5, 7 and 9 hold Y. The X values stay
    // readable, so the points fail on Y alone.
    for (INT16 g = 0; g < 5; ++g) s.refused.insert({0, static_cast<INT16>(2 * g + 1)});   // every Y
    Make("Scatter", 0, s);
    Styles({1});
    const INT16 status = Draw();
    // No Y at all leaves the value axis without a range; whatever the
    // drawing answers, no marker is drawn.
    EXPECT_TRUE(status == 1 || status == 16) << status;
    EXPECT_TRUE(Of(kMarker).empty());
}

TEST_F(XYCharts, OnlyTheSplitAxisFillsAndDrawsTheSecondValueAxis) {
    for (INT16 split : {0, 1}) {
        SCOPED_TRACE(split);
        Renew();
        Make("Scatter", 0, Points(kFive, 2));
        graph->LObj.bSplit = split;
        ASSERT_EQ(Draw(), 1);
        // One comparison checks both directions: without the split no object of the second axis
        // may appear, with it at least one must.
        EXPECT_EQ(!Of(kY2Axis).empty(), split == 1);
    }
}

TEST_F(XYCharts, ScatterLabelsShowBothValuesAsFormattedAndUntransformed) {
    const struct {
        INT16 log;
        REAL x, y;
        const char *text;
    } cases[] = {{0, 1, 2, "(1, 2)"}, {1, 100, 2, "(100, 2)"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        Renew();
        // The second point, at four times X and three times Y, gives both axes a range. In the
        // logarithmic case the label must read 100, where the transformed value would show as 2.
        Make("Scatter", 0, Points({{c.x, c.y}, {c.x * 4, c.y * 3}}, 2));
        graph->DLObj.scales[0].bLog = c.log;
        ASSERT_EQ(Draw(), 1);
        acctest::Bound b(graph);
        vztypes2d::XYSpaces xy;
        // The spaces are filled after Draw, when the graph's axes have been laid out, and the
        // access is then moved to the node whose label is asked for.
        vztypes2d::FillXYSpaces(graph, kFrame, 1, SCAT_GetDTXTPosVert, SCAT_GetQDRPosVert, xy);
        AccSetCurNode(b.get(), 0, 0);
        char text[256];
        Box16 box{};
        EXPECT_EQ(SCAT_GetDTXTPosVert(b.get(), &xy.first, 0, 0, 0, &box, text, 0, 0), 1);
        EXPECT_STREQ(text, c.text);
        // The box is a square around the placed point.
        INT16 px = 0, py = 0;
        ASSERT_EQ(SCAT_GetQDRPosVert(b.get(), &xy.first, 0, 0, &px, &py), 1);
        EXPECT_EQ((box.left + box.right) / 2, px);
        EXPECT_EQ((box.top + box.bottom) / 2, py);
    }
}

TEST_F(XYCharts, LongLabelsAreCutWithinTheBuffer) {
    Make("Scatter", 0, Points(kFive, 2));
    graph->DLObj.scales[0].nFormat = 0;
    ASSERT_EQ(Draw(), 1);
    acctest::Bound b(graph);
    vztypes2d::XYSpaces xy;
    vztypes2d::FillXYSpaces(graph, kFrame, 1, SCAT_GetDTXTPosVert, SCAT_GetQDRPosVert, xy);
    const std::string longText(300, 'w');
    char text[256];
    vztypes2d::JoinLabel(text, "(", longText.c_str(), ", ", longText.c_str(), ")");
    // The buffer of 256 holds 255 characters and the terminator. The opening bracket takes one and
    // 254 of the 300 letters fill the rest, so the separator, the second text and the closing
    // bracket are dropped.
    EXPECT_EQ(std::string(text), "(" + longText.substr(0, 254));
}

TEST_F(XYCharts, HorizontalBubblesAnswer9AfterSettingTheXRawRange) {
    Make("HBubble", 0, Points({{1, 2, 3}, {4, 5, 6}}, 3));
    acctest::Bound b(graph);
    // The points have X values 1 and 4, so finding -7 and 70 in the axis shows that its range came
    // from the raw limits of the scale and not from the data.
    graph->DLObj.scales[0].fRawMin = -7;
    graph->DLObj.scales[0].fRawMax = 70;
    calls.clear();
    charttest::ProcRecorder rec(env, &calls);
    EXPECT_EQ(Bubble2D(env, graph, b.get(), kFrame.left, kFrame.top, kFrame.right, kFrame.bottom, 0), 9);
    EXPECT_EQ(graph->LObj.axes[kAxisXValue].fMin, -7);
    EXPECT_EQ(graph->LObj.axes[kAxisXValue].fMax, 70);
    EXPECT_TRUE(calls.empty());
}

TEST_F(XYCharts, BubbleRadiiRunFromTheLeastToTheGreatestAlongTheSizeAxis) {
    Make("Bubble", 0, Points({{1, 2, 10}, {2, 3, 20}, {3, 1, 30}}, 3));
    graph->DLObj.scales[3].nScaleMode = 1;
    // The limits equal the least and greatest size, so the outer bubbles get the full extreme
    // radii. Size 20 lies halfway and gets 300 + 0.5 * 1200 = 900.
    graph->DLObj.scales[3].fManualMin = 10;
    graph->DLObj.scales[3].fManualMax = 30;
    graph->bubble.nMinRadius = 300;
    graph->bubble.nMaxRadius = 1500;
    // The style starts as 0, so the 1 expected at the end must have been written by the drawing.
    Styles({0});
    ASSERT_EQ(Draw(), 1);
    const std::vector<Call> bubbles = Of(kMarker);
    ASSERT_EQ(bubbles.size(), 3u);
    // Made square on the device, the width keeps the radius or shrinks
    // with the aspect; the ratio of the two extremes is the radii's.
    const INT32 small = HalfWidth(bubbles[0]), middle = HalfWidth(bubbles[1]), large = HalfWidth(bubbles[2]);
    EXPECT_NEAR(static_cast<REAL>(large) / small, 1500.0 / 300.0, 0.05);
    EXPECT_NEAR(static_cast<REAL>(middle) / small, 900.0 / 300.0, 0.05);
    // The nodes keep the radius whole along the side the device aspect
    // leaves alone: the least at the size axis minimum, the greatest at its
    // maximum.
    for (const auto &[group, radius] : {std::pair<INT16, INT32>{0, 300}, {1, 900}, {2, 1500}}) {
        const DetNode *node = Node(kMarker, 0, group);
        ASSERT_NE(node, nullptr) << group;
        // A bubble is set by its radius, so the greater side of its node is twice that: 600, 1800
        // and 3000.
        EXPECT_EQ(std::max(node->bounds.top - node->bounds.bottom, node->bounds.right - node->bounds.left),
                  2 * radius)
            << group;
    }
    // Every series is drawn as markers only afterwards.
    EXPECT_EQ(graph->LObj.seriesStyles.items[0], 1);
}

// Radii as a chart file can hold them, negative or the greatest word: every
// bubble stays round within a 16-bit box, or is empty.
TEST_F(XYCharts, WildRadiiKeepBubblesWithinTheirWords) {
    // Twice the radius 32767 is 65534, more than an INT16 holds, and -32768 has no positive
    // counterpart in one. Two of the cases also put the greatest radius below the least.
    const struct {
        INT16 least, greatest;
    } cases[] = {{-32768, 32767}, {32767, -32768}, {0, 32767}, {200, -31568}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.least);
        Renew();
        Make("Bubble", 0, Points({{1, 2, 10}, {2, 3, 20}, {3, 1, 30}}, 3));
        graph->bubble.nMinRadius = c.least;
        graph->bubble.nMaxRadius = c.greatest;
        ASSERT_EQ(Draw(), 1);
        const std::vector<Call> bubbles = Of(kMarker);
        // A bubble that comes out empty is still recorded, so the count stays at three.
        ASSERT_EQ(bubbles.size(), 3u);
        for (const Call &b : bubbles) {
            INT32 lx = INT32_MAX, hx = INT32_MIN, ly = INT32_MAX, hy = INT32_MIN;
            for (const Pt &p : b.points) {
                lx = std::min(lx, p.first), hx = std::max(hx, p.first);
                ly = std::min(ly, p.second), hy = std::max(hy, p.second);
            }
            // Round on the device or empty, never a box whose sides wrapped.
            EXPECT_NEAR(hx - lx, (hy - ly) * GetDeviceAspect(env), 3) << b.group;
            EXPECT_LE(hy - ly, 32767);
        }
    }
}

TEST_F(XYCharts, DividingLinesByCount) {
    Make("Bubble", 0, Points({{1, 2, 3}}, 3));
    // The frame is set by hand because the dividing lines are drawn here without a preceding Draw.
    graph->LObj.rcFrame = {-1000, 1001, 1000, -1000};   // 2001 high, 2000 wide
    const struct {
        INT16 count, percent;
        std::vector<INT32> offsets;
    } cases[] = {{2, 30, {600}}, {3, 50, {667, 1334}}, {0, 50, {}}, {1, 50, {}}};
    // With two divisions the percentage places the line: 30 percent of 2001, cut to 600. With
    // three, the lines stand at thirds, 667 and 1334, whatever the percentage. Counts 0 and 1
    // divide nothing and give no line.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.count);
        graph->bubble.nHorzDivisions = c.count;
        graph->bubble.nHorzPercent = c.percent;
        graph->bubble.nVertDivisions = 0;
        calls.clear();
        {
            charttest::ProcRecorder rec(env, &calls);
            ASSERT_EQ(DoQuadrantLines(env, graph), 0);
        }
        ASSERT_EQ(calls.size(), c.offsets.size());
        for (size_t i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i].id, kDivider);
            EXPECT_EQ(calls[i].series, static_cast<INT16>(i + 1));
            const INT32 y = -1000 + c.offsets[i];
            EXPECT_EQ(calls[i].points, (std::vector<Pt>{{-1000, y}, {1000, y}}));
        }
    }
    // The vertical lines come after and number their group.
    graph->bubble.nHorzDivisions = 0;
    graph->bubble.nVertDivisions = 4;
    calls.clear();
    charttest::ProcRecorder rec(env, &calls);
    ASSERT_EQ(DoQuadrantLines(env, graph), 0);
    // Four divisions of the width 2000 are 500 each, so the three lines stand at -500, 0 and 500,
    // and the last one carries group 3.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2].group, 3);
    EXPECT_EQ(calls[2].points, (std::vector<Pt>{{500, 1001}, {500, -1000}}));
}

TEST_F(XYCharts, BubbleLabelsJoinXAndYOrShowTheSizeAlone) {
    Make("Bubble", 0, Points({{1, 2, 7}, {3, 4, 9}}, 3));
    ASSERT_EQ(Draw(), 1);
    acctest::Bound b(graph);
    vztypes2d::XYSpaces xy;
    vztypes2d::FillXYSpaces(graph, kFrame, 1, BUBBLE_GetDTXTPosVert, BUBBLE_GetQDRPosVert, xy);
    AccSetCurNode(b.get(), 0, 1);
    char text[256];
    Box16 box{};
    // Unlike a scatter label, the joined text has no brackets. The second call differs only in the
    // flag 0x10, which replaces X and Y by the size.
    EXPECT_EQ(BUBBLE_GetDTXTPosVert(b.get(), &xy.first, 0, 1, 0, &box, text, 0, 0), 1);
    EXPECT_STREQ(text, "3, 4");
    EXPECT_EQ(BUBBLE_GetDTXTPosVert(b.get(), &xy.first, 0, 1, 0, &box, text, 0x10, 0), 1);
    EXPECT_STREQ(text, "9");
}

// Values no axis can place and texts longer than any buffer: the drawing
// finishes, and markers stand only for points whose values place.
TEST_F(XYCharts, BadValuesAreSkippedWithoutHarm) {
    const REAL nan = std::numeric_limits<REAL>::quiet_NaN(), inf = std::numeric_limits<REAL>::infinity();
    const struct {
        const char *what;
        const char *type;
        std::vector<std::vector<REAL>> points;
        bool logX, logY;
        // An upper bound, since a drawing that ends with one of the accepted statuses may leave
        // fewer markers. The first case allows 2, for (1, 2) and (6, 7); the logarithmic one
        // allows 1, for (10, 100), its only point positive in both values.
        size_t most;
    } cases[] = {
        {"NaN and infinite values", "Scatter", {{1, 2}, {nan, 3}, {4, inf}, {-inf, 5}, {6, 7}}, false, false, 2},
        {"all points on one X", "Scatter", {{3, 1}, {3, 2}, {3, 4}}, false, false, 3},
        {"zero and negative values on log axes", "Scatter", {{0, 5}, {-2, 5}, {10, 0}, {10, -1}, {10, 100}}, true,
         true, 1},
        {"bubbles with bad sizes", "Bubble", {{1, 2, nan}, {2, 3, -inf}, {3, 4, 5}, {4, 5, 6}}, false, false, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Renew();
        // Bubble points carry a third value, so the row must be cut into threes for them and into
        // pairs for scatter points.
        const INT16 items = c.type[0] == 'B' ? 3 : 2;
        HostSheet s = Points(c.points, items);
        s.longText = "x";   // every name and label 256 characters, unterminated
        Make(c.type, 0, s);
        graph->DLObj.scales[0].bLog = c.logX;
        graph->DLObj.scales[1].bLog = c.logY;
        graph->opt2D.nOptions = 1;   // data labels on
        const INT16 status = Draw();
        EXPECT_TRUE(status == 1 || status == 16 || status == 517 || status == 518) << status;
        EXPECT_LE(Of(kMarker).size(), c.most);
    }
}

TEST_F(XYCharts, CurvePointCountsAtTheEndsDrawWithoutHarm) {
    for (INT16 n : {1, 32767}) {
        SCOPED_TRACE(n);
        Renew();
        Make("Scatter", 0, Points(kFive, 2));
        graph->trend.nCurvePoints = n;
        ASSERT_TRUE(VarResize(graph->DLObj.serDepLook, 1));
        graph->DLObj.serDepLook.items[0].bSeriesLine = 1;
        graph->DLObj.serDepLook.items[0].bStepBreak = 1;
        ASSERT_EQ(Draw(), 1);
        EXPECT_EQ(Of(282).size(), 1u);
        // Both counts are kept as they are: 1 is the lowest that is not replaced, 32767 the
        // greatest an INT16 can hold.
        EXPECT_EQ(graph->trend.nCurvePoints, n);
    }
}

}  // namespace
