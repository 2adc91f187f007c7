// Data labels and error bars: dry runs of bar charts record a label node
// (260) per point, which the tests place against the bar node (286) of the
// same point by the axes' placement codes; error bars are drawn straight
// from a position callback of the test's.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "chart_fixture.h"
#include "vz_types2d.h"

namespace {

using acctest::Bound;
using acctest::HostSheet;

// These are the ids passed to Node and Count. No node is looked up for kErrorBar: the error-bar
// test compares it with the id that RecordLines receives for each line.
constexpr INT16 kBar = 286, kLabel = 260, kErrorBar = 262;

// One call of the number-format hook, reduced to its codes. The value and the text are not kept,
// because the tests only ask which format and which object went to the host.
struct HookCall {
    INT16 format, objectId, first, second;
};
// Global because the hook is a plain function pointer with no access to the fixture. It keeps
// growing until something clears it.
std::vector<HookCall> gHook;

// Stands in for a host's number format: it notes the call, writes a fixed text cut to the buffer's
// size, and returns 1 for a value it has formatted.
INT16 Hook(REAL, char *text, INT16 size, INT16 format, INT16 objectId, INT16 first, INT16 second, void *) {
    gHook.push_back({format, objectId, first, second});
    std::snprintf(text, static_cast<size_t>(size), "hooked");
    return 1;
}

// A recorded line with the codes it was drawn under. Its end points are narrowed from 32 to 16
// bits, which is enough for the small coordinates of FixedBar.
struct Line {
    INT16 id, series, group, x1, y1, x2, y2;
};
// Null switches recording off. The vector it points to belongs to the running test, so the pointer
// must be reset before that vector goes out of scope.
std::vector<Line> *gLines = nullptr;

// Keeps straight lines that come with a shape and ignores every other kind, yet returns 1 for both
// so that the drawing continues in the same way.
INT16 RecordLines(DrawEnvironment *, INT16 kind, INT16 id, INT16 series, INT16 group, INT16, const void *, AreaInst *,
                  LineInst *, FontInst *, const void *shape) {
    if (gLines && kind == kDetLine && shape) {
        INT32 p[4];    // the two end points, 32-bit
        // The shape arrives as an untyped pointer, so its 16 bytes are copied out rather than read
        // through a cast. Their order is x1, y1, x2, y2.
        std::memcpy(p, shape, sizeof p);
        gLines->push_back({id, series, group, INT16(p[0]), INT16(p[1]), INT16(p[2]), INT16(p[3])});
    }
    return 1;
}

// Builds charts with chosen label options and gives back the measured box of a label, so that a
// test can set it against the bar of the same series and group.
class Labels : public charttest::ChartTest {
protected:
    // gHook outlives a single test, so calls left over from the test before are dropped here.
    void SetUp() override {
        ChartTest::SetUp();
        gHook.clear();
    }
    // Hides the base fixture's Make. Renew comes first so that a test can build several charts in
    // a loop, and the options are set last, on the graph that was just made. The default grid of 2
    // series and 3 groups gives 6 points.
    void Make(const char *type, INT16 layout, INT16 options, HostSheet s = HostSheet::Grid(2, 3)) {
        Renew();
        ChartTest::Make(type, layout, std::move(s));
        graph->opt2D.nOptions = options;
    }
    void WithHook() {
        GraphDataInfo info{};
        // The current information is read, changed in one field and written back, so the data
        // callbacks already set by the fixture stay in place. Call this after Make, on the graph
        // that will be drawn.
        GetGraphDataInfo(graph, &info);
        info.pfnNumFormat = Hook;
        SetGraphDataInfo(graph, &info);
    }
    // A label's box: the dry run records its node 100 wider and 80 taller
    // on every side.
    Rect32 LabelBox(INT16 series, INT16 group) {
        // A label that was not recorded gives an all-zero box, so callers check the node or the
        // box's size before they trust a position.
        const DetNode *n = Node(kLabel, series, group);
        if (!n) return {0, 0, 0, 0};
        Rect32 r = n->bounds;
        return {r.left + 100, r.top - 80, r.right - 100, r.bottom + 80};
    }
};

TEST(LabelSpan, EachCodePlacesTheLabelAgainstItsBox) {
    // Codes 1 to 4 walk up the box from 100 to 200 with a label of 20: just below it (80 to 100),
    // inside its low end (100 to 120), inside its high end (180 to 200) and just above it (200 to
    // 220).
    const struct {
        INT16 code, low, high;
    } cases[] = {{0, 90, 110}, {1, 80, 100}, {2, 100, 120}, {3, 180, 200}, {4, 200, 220}, {7, 90, 110}, {-1, 90, 110}};
    for (const auto &c : cases) {
        const vztypes2d::LabelSpan s = vztypes2d::PlaceLabelSpan(c.code, 100, 200, 20);
        // Codes outside 0 to 4 are not refused by PlaceLabelSpan. They fall back to the centre
        // like code 0, which gives 150 - 10 = 140 and 150 + 10 = 160.
        if (c.code == 0 || c.code > 4 || c.code < 0) {
            // Centred on the middle 150.
            EXPECT_EQ(s.low, 140) << c.code;
            EXPECT_EQ(s.high, 160) << c.code;
        } else {
            EXPECT_EQ(s.low, c.low) << c.code;
            EXPECT_EQ(s.high, c.high) << c.code;
        }
    }
    // Unlike the placing itself, this check is strict: 0 to 4 answer 0, and the neighbours -1 and
    // 5 answer 10.
    for (INT16 v = -1; v <= 5; ++v) EXPECT_EQ(CheckDTXTValue(v), v >= 0 && v <= 4 ? 0 : 10) << v;
}

TEST(LabelSpan, ADescendingAxisMirrorsItsCode) {
    // Indexed by code. 1 swaps with 4 and 2 with 3 (5 minus the code), the centre stays the
    // centre, and the out-of-range 5 becomes 0.
    const INT16 mirrored[] = {0, 4, 3, 2, 1, 0};
    for (INT16 code = 0; code <= 5; ++code) {
        // Only the second axis descends, so one call shows both results: the first axis keeps its
        // code as it is, even 5, while the second gets the mirrored one. The return value is the
        // second axis's code.
        NumAxis up{}, across{};
        up.nDataLabelPlace = code;
        across.nDataLabelPlace = code;
        across.bDescending = 1;
        AxisSpace space{};
        EXPECT_EQ(BindDTXTPlace(&up, &across, &space), mirrored[code]) << code;
        EXPECT_EQ(space.nVDataLabelPlace, code) << code;
        EXPECT_EQ(space.nHDataLabelPlace, mirrored[code]) << code;
    }
}

// Every code on the value axis puts the label where PlaceLabelSpan says
// against the bar the chart drew, across it centred (vertical bars) or
// along it (horizontal bars).
TEST_F(Labels, LabelNodesLieWherePlaceLabelSpanPutsThemAgainstTheirBars) {
    for (const char *type : {"Bars", "HBars"})
        for (INT16 code = 0; code <= 4; ++code) {
            SCOPED_TRACE(std::string(type) + " code " + std::to_string(code));
            Make(type, 2, 1);
            // "Bars" starts with B and "HBars" with H. This decides which side of the box counts
            // as the value direction.
            const bool vertical = type[0] == 'B';
            graph->LObj.axes[kAxisY1].nDataLabelPlace = code;
            graph->LObj.fonts[kFontDataLabel].nSize = 600;
            ASSERT_EQ(DryRun(), 1);
            // Two series of three groups, one label each.
            EXPECT_EQ(Count(kLabel), 6);
            for (INT16 s = 0; s < 2; ++s)
                for (INT16 g = 0; g < 3; ++g) {
                    const DetNode *bar = Node(kBar, s, g);
                    ASSERT_NE(bar, nullptr);
                    ASSERT_NE(Node(kLabel, s, g), nullptr);
                    const Rect32 b = bar->bounds, l = LabelBox(s, g);
                    // Positions grow upwards, so top is the larger number and the height is top
                    // minus bottom.
                    const INT16 w = static_cast<INT16>(l.right - l.left), h = static_cast<INT16>(l.top - l.bottom);
                    ASSERT_GT(w, 0);
                    ASSERT_GT(h, 0);
                    using vztypes2d::PlaceLabelSpan;
                    // The label's own measured size goes in with the bar's extent in the value
                    // direction. A bar from 0 to 3000 with a label 500 high and code 4 expects the
                    // label to start at 3000.
                    const vztypes2d::LabelSpan along =
                        vertical ? PlaceLabelSpan(code, INT16(b.bottom), INT16(b.top), h)
                                 : PlaceLabelSpan(code, INT16(b.left), INT16(b.right), w);
                    // In the other direction the place code has no effect, so the expected span is
                    // the centred one, code 0, whatever code the axis holds.
                    const vztypes2d::LabelSpan across =
                        vertical ? PlaceLabelSpan(0, INT16(b.left), INT16(b.right), w)
                                 : PlaceLabelSpan(0, INT16(b.bottom), INT16(b.top), h);
                    // Checking the low edges is enough: the expected spans were built from the
                    // label's own width and height, so the high edges follow.
                    EXPECT_NEAR(vertical ? l.bottom : l.left, along.low, 2) << s << "," << g;
                    EXPECT_NEAR(vertical ? l.left : l.bottom, across.low, 2) << s << "," << g;
                }
        }
}

TEST_F(Labels, ADescendingValueAxisPutsAnAboveLabelBelowItsBar) {
    Make("Bars", 2, 1);
    // Code 4 means beyond the bar's high end, but on a descending axis it is mirrored to 5 - 4 =
    // 1.
    graph->LObj.axes[kAxisY1].nDataLabelPlace = 4;
    graph->LObj.axes[kAxisY1].bDescending = 1;
    ASSERT_EQ(DryRun(), 1);
    const DetNode *bar = Node(kBar, 1, 2);
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(Node(kLabel, 1, 2), nullptr);
    // Code 1: the label's top at the bar's low end.
    EXPECT_NEAR(LabelBox(1, 2).top, bar->bounds.bottom, 2);
}

TEST_F(Labels, ACentredLabelIsLiftedOntoTheLabelFloor) {
    Make("Bars", 2, 1);
    // The floor is a lower limit for the label's bottom edge. A label that would be centred lower
    // is moved up until its bottom lies at 5000.
    graph->opt2D.nLabelFloor = 5000;
    ASSERT_EQ(DryRun(), 1);
    for (INT16 g = 0; g < 3; ++g) {
        ASSERT_NE(Node(kLabel, 0, g), nullptr);
        // The small bars of series 0 would centre their labels far below.
        EXPECT_NEAR(LabelBox(0, g).bottom, 5000, 1) << g;
    }
}

TEST_F(Labels, StackTotalsStand70AboveTheTopSegment) {
    // Layout 1 stacks the series, so series 1 is the top segment of each group. Bit 0x1 asks for
    // the point labels that the totals are measured against.
    Make("Bars", 1, 0x1 | 0x4 | 0x8);
    graph->LObj.axes[kAxisY1].nDataLabelPlace = 3;
    ASSERT_EQ(DryRun(), 1);
    for (INT16 g = 0; g < 3; ++g) {
        const DetNode *top = Node(kBar, 1, g);
        ASSERT_NE(top, nullptr);
        ASSERT_NE(Node(kLabel, 1, g), nullptr);
        ASSERT_NE(Node(kLabel, 2, g), nullptr) << "the total stands one past the last series";
        // The total must clear both the segment and its label, so the higher of the two tops
        // counts. With both at 4000 the total's bottom is expected at 4070.
        const INT32 base = std::max(LabelBox(1, g).top, top->bounds.top);
        EXPECT_NEAR(LabelBox(2, g).bottom, base + 70, 2) << g;
    }
    // Without bit 0x8 no totals.
    Make("Bars", 1, 0x1 | 0x4);
    ASSERT_EQ(DryRun(), 1);
    // Series 2 does not exist in the data, so a label under that index could only be a total.
    EXPECT_EQ(Count(kLabel, 2), 0);
}

TEST_F(Labels, OptionsChooseWhatIsLabelledAndHostFormatsGoToTheHook) {
    // Bits 0x1 and 0x2 each label the six points. Bit 0x40 labels the three groups, but only with
    // a hook installed: the same options without one give no labels.
    const struct {
        INT16 options;
        INT16 format;
        bool hook;
        INT16 pointLabels, groupLabels;
        INT16 hookFormat;    // the code the hook saw first, 0 none
    } cases[] = {
        {0, 1, true, 0, 0, 0},         {0x40, 1, true, 0, 3, 60},   {0x40, 1, false, 0, 0, 0},
        {0x1, 1, true, 6, 0, 0},       {0x1, 61, true, 6, 0, 61},   {0x41, 59, true, 6, 3, 60},
        {0x2, 1, false, 6, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.options) + " format " + std::to_string(c.format));
        Make("Bars", 2, c.options);
        graph->DLObj.scales[1].nFormat = c.format;
        if (c.hook) WithHook();
        // Cleared just before the run, so only calls made by this drawing are judged.
        gHook.clear();
        ASSERT_EQ(DryRun(), 1);
        INT16 points = 0;
        // Counting series 0 and 1 separately leaves out the group labels, which are recorded under
        // series -3.
        for (INT16 s = 0; s < 2; ++s) points = static_cast<INT16>(points + Count(kLabel, s));
        EXPECT_EQ(points, c.pointLabels);
        // For Count, -3 matches every series, so this is the total of both sorts. Options 0x41
        // give 6 + 3 = 9.
        EXPECT_EQ(Count(kLabel, -3), static_cast<INT16>(c.groupLabels + c.pointLabels));
        INT16 labelCalls = 0;
        bool seen = false;
        for (const HookCall &h : gHook)
            if (h.objectId == kLabel) {
                ++labelCalls;
                // The expected format may come from any label call, not just the first. With
                // options 0x41 and point format 59 only the group labels reach the hook, as format
                // 60.
                seen = seen || h.format == c.hookFormat;
                // Formats from 60 up belong to the host. A point format of 1 or 59 is handled
                // without the hook, so no label call may carry a smaller code.
                EXPECT_GE(h.format, 60);
            }
        EXPECT_EQ(labelCalls > 0, c.hookFormat != 0);
        if (c.hookFormat) {
            EXPECT_TRUE(seen);
        }
    }
}

TEST_F(Labels, GroupLabelsSitAboveTheirGroupAndGoThroughTheHookAsFormat60) {
    Make("Bars", 2, 0x40);
    WithHook();
    ASSERT_EQ(DryRun(), 1);
    for (INT16 g = 0; g < 3; ++g) {
        // A group label belongs to no single series, so its node is found under series -3 and its
        // group number.
        ASSERT_NE(Node(kLabel, -3, g), nullptr) << g;
        const Rect32 label = LabelBox(-3, g);
        const INT32 tallest = std::max(Node(kBar, 0, g)->bounds.top, Node(kBar, 1, g)->bounds.top);
        const INT32 h = label.top - label.bottom;
        // The gap between the tallest bar and the label is as high as the label itself. With the
        // bar at 3000 and a label 500 high, the label starts at 3500.
        EXPECT_NEAR(label.bottom, tallest + h, 2) << g;
        // Centred across the group's bars.
        const INT32 middle = (Node(kBar, 0, g)->bounds.left + Node(kBar, 1, g)->bounds.right) / 2;
        EXPECT_NEAR((label.left + label.right) / 2, middle, 2) << g;
    }
    // This has to stop the test when nothing was called, because back() on an empty vector is
    // undefined.
    ASSERT_FALSE(gHook.empty());
    const HookCall &h = gHook.back();
    EXPECT_EQ(h.format, 60);
    // The hook is told -3 for the series and the group's index for the second number. The last
    // call is for the last of the three groups, index 2.
    EXPECT_EQ(h.first, -3);
    EXPECT_EQ(h.second, 2);
}

TEST_F(Labels, LongNamesAndStringItemsStayInsideTheLabelBuffer) {
    for (INT16 options : {0x3, 0x2, 0x103}) {
        HostSheet s = HostSheet::Grid(2, 3);
        s.longText = "x";    // every name and text fills the host's whole buffer
        Make("Bars", 2, options, s);
        graph->LObj.fonts[kFontDataLabel].nSize = 0;
        ASSERT_EQ(DryRun(), 1);
    }
    for (const char *type : {"Bars", "HBars", "Lines", "Area", "HArea", "HLines"}) {
        // With a single group the area types have no surface to draw and answer 14, so that status
        // is accepted beside 1.
        Make(type, 1, 0x1 | 0x4 | 0x8 | 0x40, HostSheet::Grid(2, 1));
        WithHook();
        const INT16 status = DryRun();
        EXPECT_TRUE(status == 1 || status == 14) << type << " " << status;
    }
}

// A position callback of the test's: a bar from (100, 200) to (100, 900)
// on vertical charts, (200, 100) to (900, 100) on horizontal ones, not
// placed for group 1.
INT16 gOrientation = 1;
// Fills in the end points for group 1 as well but returns 0 for it, so a caller that ignored the
// return value would draw a bar the test can detect.
INT16 FixedBar(DataAccess *, AxisSpace *, INT16, INT16 group, INT16 *x1, INT16 *y1, INT16 *x2, INT16 *y2) {
    if (gOrientation == 1) {
        *x1 = *x2 = 100;
        *y1 = 200;
        *y2 = 900;
    } else {
        *y1 = *y2 = 100;
        *x1 = 200;
        *x2 = 900;
    }
    return group == 1 ? 0 : 1;
}

TEST_F(Labels, ErrorBarsHaveTicksOfFourTimesTheTickSizeAcrossTheirEnds) {
    for (INT16 orientation : {1, 0}) {
        SCOPED_TRACE(orientation);
        Make(orientation ? "Bars" : "HBars", 0, 0);
        // A tick is four times this size from end to end, so 30 gives the 120 checked below.
        graph->opt2D.nErrorBarTick = 30;
        graph->LObj.serTextLooks.items[0].nSeriesItem3 = 1;   // series 0 only has error bars
        Bound bound(graph);
        ASSERT_EQ(bound.status, 0);
        AxisSpace space{};
        AxisSpace *spaces[2] = {&space, &space};
        std::vector<Line> lines;
        gLines = &lines;
        // DoErrorBars is called directly, not through a dry run, so the hook, the drawing
        // procedures and the detection list are all set up by hand here.
        env->pfnDetHook = RecordLines;
        DESetDrawProcs(env, 1);
        MEMHDL list = nullptr;
        DESetDetList(env, &list);
        gOrientation = orientation;
        // Without error-bar values in the data nothing is drawn.
        bound->bZItem = 0;
        // From here until the hook and list are taken away the checks are EXPECT, not ASSERT: an
        // ASSERT would leave the test at once, with the environment still pointing at this
        // function's locals.
        EXPECT_EQ(DoErrorBars(graph, env, bound.get(), FixedBar, spaces, orientation), 0);
        EXPECT_TRUE(lines.empty());
        bound->bZItem = 1;
        EXPECT_EQ(DoErrorBars(graph, env, bound.get(), FixedBar, spaces, orientation), 0);
        env->pfnDetHook = nullptr;
        gLines = nullptr;
        // The environment must let go of the list before it is freed, since it holds the address
        // of a local handle.
        DESetDetList(env, nullptr);
        FreeDetListHandle(&list);
        ASSERT_GT(VarCount(graph->LObj.serTextLooks), 1);
        // Groups 0 and 2 of series 0: the bar and two ticks each.
        ASSERT_EQ(lines.size(), 6u);
        for (const Line &l : lines) {
            EXPECT_EQ(l.id, kErrorBar);
            EXPECT_EQ(l.series, 0);
            EXPECT_NE(l.group, 1);
        }
        // Each error bar is drawn as the bar itself, then the tick at its first end, then the tick
        // at its second end, so entries 1 and 2 are the ticks of group 0.
        const Line &tick = lines[1];
        if (orientation == 1) {
            EXPECT_EQ(tick.x2 - tick.x1, 120);
            EXPECT_EQ(tick.y1, 200);
            EXPECT_EQ(lines[2].y1, 900);
        } else {
            // On horizontal charts the tick is drawn from its upper end to its lower one, hence y1
            // minus y2.
            EXPECT_EQ(tick.y1 - tick.y2, 120);
            EXPECT_EQ(tick.x1, 200);
            EXPECT_EQ(lines[2].x1, 900);
        }
    }
}

}  // namespace
