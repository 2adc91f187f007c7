// Default placement: titles, legend, axis titles, category-label layout,
// data-label placements, the pie layout and the frame fitting, measured
// against the engine's own text sizes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "../types2d/chart_fixture.h"
#include "graph.h"
#include "kx_vzsdk.h"
#include "vz_layout.h"

namespace {

// Each test builds a chart from a grid sheet, sets some look fields, calls the placement with a
// mask of elements and a legend position, and compares the boxes written into the graph with text
// sizes from the same environment. Placement also changes fonts, so texts are measured after it,
// not before. Tests that need the bounds of the whole chart usually do a dry run first. A few
// tests call the lower-level fitting, measuring and shear functions directly with tables of
// numbers.
struct Size {
    INT32 w, h;
};

class Placement : public charttest::ChartTest {
protected:
    // The sheet has three series. The type and layout vary per test, and the group count matters
    // where slot widths are computed.
    void MakeBars(const char *type = "Bars", INT16 layout = 0, INT16 groups = 4) {
        Make(type, layout, acctest::HostSheet::Grid(3, groups));
    }
    // Uses the font as it stands at the call, including an orientation that placement has just
    // set.
    Size Measured(FontInst *font, const char *text) {
        Size s{};
        Get2DTextSizeVirtual(env, font, text, 0, 0, &s.w, &s.h);
        return s;
    }
    // Horizontal distances scale with the device aspect and drop the fraction, so an aspect of
    // 0.75 gives 300. Vertical distances in these tests use plain numbers such as 400 and 600.
    INT32 Gap() { return static_cast<INT32>(GetDeviceAspect(env) * 400); }
    GraphLook &look() { return graph->LObj; }
};

TEST_F(Placement, TitleSubtitleAndFootnote) {
    MakeBars();
    look().showSubTitle = 1;
    look().showFootNote = 1;
    ASSERT_EQ(PlaceDefaultElements(env, graph, 0x0002 | 0x0004 | 0x0008, 0), 0);
    const Size title = Measured(&look().fonts[kFontTitle], "Title");
    const Size sub = Measured(&look().fonts[kFontSubTitle], "Sub");
    const Size foot = Measured(&look().fonts[kFontFootNote], "Foot");
    EXPECT_EQ(look().showTitle, 1);
    EXPECT_EQ(look().fonts[kFontTitle].nHJust, 1);
    EXPECT_EQ(look().fonts[kFontSubTitle].nHJust, 1);
    EXPECT_EQ(look().fonts[kFontFootNote].nHJust, 2);
    // Title and subtitle stack downwards from 15500. With heights of 1000 and 600 the title ends
    // at 14500, the subtitle runs from 14100 to 13500, and the frame top may be at most 13100. The
    // footnote grows upwards from -15500.
    const Box16 t = look().rcTitle, s = look().rcSubTitle, f = look().rcFootNote;
    EXPECT_EQ(t.left, -15500);
    EXPECT_EQ(t.right, 15500);
    EXPECT_EQ(t.top, 15500);
    EXPECT_EQ(t.bottom, 15500 - title.h);
    EXPECT_EQ(s.top, t.bottom - 400);
    EXPECT_EQ(s.bottom, s.top - sub.h);
    EXPECT_EQ(f.bottom, -15500);
    EXPECT_EQ(f.top, foot.h - 15500);
    // The frame keeps clear of all three.
    EXPECT_LE(look().rcFrame.top, s.bottom - 400);
    EXPECT_GE(look().rcFrame.bottom, f.top + 400);

    // Without the title the subtitle stands on its own.
    Renew();
    MakeBars();
    ASSERT_EQ(PlaceDefaultElements(env, graph, 0x0004, 0), 0);
    // The top lies 400 plus the subtitle's own height below 15500, so a height of 600 gives 14500.
    EXPECT_EQ(look().rcSubTitle.top, 15100 - sub.h);
}

TEST_F(Placement, FrameSidesMoveOnlyWhenBeyondTheLimitUnlessForced) {
    MakeBars();
    // A top of 5000 is already well clear of the title, so the first placement has no reason to
    // move it. Only the added 0x4000 bit pulls it up to the limit.
    look().rcFrame = {-12000, 5000, 12000, -12000};
    ASSERT_EQ(PlaceDefaultElements(env, graph, 0x0002, 0), 0);
    EXPECT_EQ(look().rcFrame.top, 5000);
    ASSERT_EQ(PlaceDefaultElements(env, graph, 0x0002 | 0x4000, 0), 0);
    // Forced, the measured top (the frame and what stands above it) lies
    // on the limit.
    EXPECT_GT(look().rcFrame.top, 5000);
    // The dry run gives the environment the graph's fonts, which the bounds below are measured
    // with.
    EXPECT_EQ(DryRun(), 1);
    Rect32 bounds{};
    GetSuperFrameBounds(graph, env, &bounds);
    // The outer bounds touch the limit, not the frame itself, because labels or other parts may
    // stand above the frame.
    EXPECT_EQ(bounds.top, look().rcTitle.bottom - 400);
}

TEST_F(Placement, LegendPositions) {
    // Position 0 puts the legend right of the frame, 1 left of it and 2 below it. In each case the
    // legend is centred on the side it faces.
    for (INT16 position : {INT16{0}, INT16{1}, INT16{2}}) {
        SCOPED_TRACE(position);
        Renew();
        MakeBars();
        graph->attr.legend.flags = 1;
        ASSERT_EQ(PlaceDefaultElements(env, graph, 0x0100, position), 0);
        const Box16 legend = graph->attr.legend.box, frame = look().rcFrame;
        switch (position) {
            case 0:
                EXPECT_LE(frame.right, legend.left - Gap() - 250);
                // Both centres come from integer halving, so they may differ by one unit.
                EXPECT_NEAR((legend.top + legend.bottom) / 2, (frame.top + frame.bottom) / 2, 1);
                break;
            case 1:
                EXPECT_GE(frame.left, legend.right + Gap());
                EXPECT_NEAR((legend.top + legend.bottom) / 2, (frame.top + frame.bottom) / 2, 1);
                break;
            default:
                EXPECT_GE(frame.bottom, legend.top + 600);
                EXPECT_NEAR((legend.left + legend.right) / 2, (frame.left + frame.right) / 2, 1);
                break;
        }
    }
}

TEST_F(Placement, CategoryLabelsStaggerAndSkipByMeasuredNames) {
    const std::string name = "A rather long group name";
    // The widest name against the slot width: 1.05 slots stagger, 2.2 skip.
    const struct {
        REAL slots;        // widest name in slots
        INT16 stagger, mode;
        // The expected skips agree with the width in slots divided by 2.2 and rounded up: 3.0 /
        // 2.2 = 1.36 gives 2, and 6.5 / 2.2 = 2.95 gives 3.
        INT16 skip;
    } cases[] = {{1.0, 0, 0, 0}, {1.5, 1, 0, 0}, {3.0, 1, 2, 2}, {6.5, 1, 2, 3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.slots);
        Renew();
        MakeBars("Bars", 0, 4);
        for (auto &l : sheet.columnLabels) l = name;
        NumAxis &axis = look().axes[kAxisCategory];
        axis.bStagger = 1;
        // Mode 3 and skip 9 appear in no expected row, so a value left unwritten by placement
        // fails the test.
        axis.nLabelMode = 3;
        axis.nSkip = 9;
        INT32 widest = 0, tallest = 0;
        EXPECT_EQ(DryRun(), 1);   // the environment takes the graph's fonts
        acctest::Bound bound(graph);
        vzlayout::MeasureCategoryLabels(env, graph, bound.get(), &widest, &tallest);
        // A real width is needed here, because the slot is cut to whole units and a tiny one would
        // distort the ratio under test.
        ASSERT_GT(widest, 1000);
        // Works backwards from the measured name to the frame: a width of 6000 at 3.0 slots gives
        // a slot of 2000 and a frame 8000 wide for the 4 groups.
        const INT32 slot = static_cast<INT32>(widest / c.slots);
        look().rcFrame.left = -12000;
        // The cast to INT16 holds only while 4 * slot is at most 44767. The 1.0 row is the
        // tightest, so a longer name or a larger font must keep the width below about 11190.
        look().rcFrame.right = static_cast<INT16>(-12000 + 4 * slot);
        ASSERT_EQ(PlaceDefaultElements(env, graph, 0x0800, 0), 0);
        EXPECT_EQ(axis.bStagger, c.stagger);
        EXPECT_EQ(axis.nLabelMode, c.mode);
        EXPECT_EQ(axis.nSkip, c.skip);
    }
}

TEST_F(Placement, DataLabelPlacements) {
    const struct {
        const char *type;
        INT16 layout, options;
        INT16 place, optionsAfter;
    } cases[] = {
        {"Bars", 0, 0x21, 4, 0x01},  {"Bars", 1, 0x21, 0, 0x01},  {"Bars", 3, 0x21, 0, 0x21},
        {"HBars", 1, 0x20, 0, 0x00}, {"HBars", 2, 0x21, 4, 0x21}, {"Lines", 0, 0x20, 4, 0x20},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.layout));
        Renew();
        MakeBars(c.type, c.layout);
        graph->opt2D.nOptions = c.options;
        // The 2 is not an expected result anywhere, so every 0 or 4 below must have been written
        // by placement.
        for (NumAxis &a : look().axes) a.nDataLabelPlace = 2;
        ASSERT_EQ(PlaceDefaultElements(env, graph, 0x2000, 0), 0);
        EXPECT_EQ(look().axes[kAxisY1].nDataLabelPlace, c.place);
        EXPECT_EQ(look().axes[kAxisY2].nDataLabelPlace, c.place);
        // Only the two value axes can receive 4; the category and X value axes are set to 0 in
        // every row.
        EXPECT_EQ(look().axes[kAxisCategory].nDataLabelPlace, 0);
        EXPECT_EQ(look().axes[kAxisXValue].nDataLabelPlace, 0);
        // Only bit 0x20 is ever cleared, and only for some layouts. The 0x01 bit survives, as in
        // 0x21 becoming 0x01 for the first row.
        EXPECT_EQ(graph->opt2D.nOptions, c.optionsAfter);
    }
}

TEST_F(Placement, AxisTitlesTakeTheirTextOrAStandIn) {
    for (const char *given : {"", "Revenue"}) {
        SCOPED_TRACE(given);
        Renew();
        MakeBars();
        sheet.summary[6] = given;
        look().showY1Title = 1;
        look().showX1Title = 1;
        ASSERT_EQ(PlaceDefaultElements(env, graph, 0x0010 | 0x0040, 0), 0);
        FontInst *y1 = &look().fonts[kFontY1Title];
        EXPECT_EQ(y1->nOrient, 8);
        // An empty text still reserves room, measured from the words "Y1 Title". The measurement
        // comes after placement because the orientation checked above affects it.
        const Size want = Measured(y1, given[0] ? given : "Y1 Title");
        const Box16 r = look().rcY1Title, f = look().rcFrame;
        EXPECT_EQ(r.right - r.left, want.w);
        EXPECT_EQ(r.top - r.bottom, want.h);
        EXPECT_LT(r.right, f.left);
        EXPECT_GE(r.left, -16000);
        const Box16 x = look().rcX1Title;
        EXPECT_EQ(look().fonts[kFontX1Title].nOrient, 0);
        EXPECT_LT(x.top, f.bottom);
        EXPECT_NEAR((x.left + x.right) / 2, (f.left + f.right) / 2, 1);
    }
}

TEST_F(Placement, ScratchImageSizes) {
    // KX_ measures on a scratch image 8-aligned in width, 640 x 480 when
    // the host gives no size: the same as placing on such an environment.
    const struct {
        INT16 width, height;
        // These are inclusive edges. A width of 301 is rounded up to 304, so the right edge is
        // 303, while a height of 200 is not aligned and gives 199. A height of -1 falls back to
        // 480, just as 0 does.
        INT32 right, bottom;
    } cases[] = {{301, 200, 303, 199}, {0, 0, 639, 479}, {640, -1, 639, 479}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        Renew();
        MakeBars();
        look().showY1Title = 1;
        ASSERT_EQ(KX_PlaceDefaultElements(graph, 0x0010 | 0x0002, 0, c.width, c.height), 0);
        // Copied by value, because the graph is set up anew below for the second placement.
        const Box16 byHost = look().rcY1Title, titleByHost = look().rcTitle;
        Renew();
        MakeBars();
        look().showY1Title = 1;
        const Rect32 dest{0, 0, c.right, c.bottom};
        DESetDestRect(env, &dest);
        ASSERT_EQ(PlaceDefaultElements(env, graph, 0x0010 | 0x0002, 0), 0);
        // A bytewise comparison works because the box is just four INT16 values.
        EXPECT_EQ(std::memcmp(&byHost, &look().rcY1Title, sizeof byHost), 0);
        EXPECT_EQ(std::memcmp(&titleByHost, &look().rcTitle, sizeof titleByHost), 0);
    }
    EXPECT_EQ(KX_PlaceDefaultElements(nullptr, 2, 0, 640, 480), 7);
}

TEST_F(Placement, NoDataPlacesNothing) {
    Make("Bars", 0, acctest::HostSheet{});
    // Taken before the call, so that the checks below can show that nothing was written.
    const Box16 title = look().rcTitle, frame = look().rcFrame;
    const INT16 shown = look().showTitle;
    const INT16 status = PlaceDefaultElements(env, graph, 0x0002 | 0x0100, 0);
    acctest::Bound bound(graph);
    // The expected status is not a fixed number: it is whatever binding the same empty data
    // reports.
    EXPECT_EQ(status, bound.status);
    EXPECT_EQ(look().showTitle, shown);
    EXPECT_EQ(std::memcmp(&title, &look().rcTitle, sizeof title), 0);
    EXPECT_EQ(std::memcmp(&frame, &look().rcFrame, sizeof frame), 0);
}

TEST_F(Placement, PieLayoutByLegendPosition) {
    // The -1 is a marker of this test for no legend. It clears the legend flags and is never
    // passed on, since the call gets position 0 instead.
    for (INT16 position : {INT16{0}, INT16{1}, INT16{2}, INT16{-1}}) {
        SCOPED_TRACE(position);
        Renew();
        Make("Pie", 0, acctest::HostSheet::Grid(3, 1));
        // The per-series looks must exist before the loop writes to them, one for each of the
        // three series.
        ASSERT_TRUE(VarResize(graph->DLObj.serDepLook, 3));
        for (INT16 s = 0; s < 3; ++s) graph->DLObj.serDepLook.items[s].nSliceLabel = 3;
        graph->attr.legend.flags = position < 0 ? 0 : 1;
        ASSERT_EQ(PlaceDefaultElements(env, graph, 0x0100, position < 0 ? 0 : position), 0);
        const Box16 f = look().rcFrame, legend = graph->attr.legend.box;
        switch (position) {
            case 0:
                EXPECT_EQ(f.top, 12800);
                EXPECT_EQ(f.bottom, -14300);
                EXPECT_LT(f.right, legend.left - Gap());
                EXPECT_GT(f.left, -16000);
                // With f.left at -14000 the label room is 2000. With a gap of 300 the right side
                // then keeps 2300 between pie and legend, the same room plus the gap.
                EXPECT_EQ(f.left + 16000 + Gap(), legend.left - f.right);   // the label room both sides
                break;
            case 1:
                EXPECT_EQ(f.left, Gap() + legend.right);
                EXPECT_EQ(f.right, 15500);
                EXPECT_EQ(f.top, 12800);
                break;
            case 2:
                EXPECT_EQ(f.bottom, legend.top + 600);
                // The top is 12800 when the legend stands at a side, and 14000 when it is below or
                // absent.
                EXPECT_EQ(f.top, 14000);
                break;
            default:
                EXPECT_EQ(f.left, -15800);
                EXPECT_EQ(f.top, 14000);
                EXPECT_EQ(f.right, 15500);
                EXPECT_EQ(f.bottom, -15500);
                break;
        }
    }
}

TEST_F(Placement, FitFrameToLimits) {
    const Rect32 limits{-15000, 15000, 15000, -15000};
    const struct {
        Rect32 bounds;
        INT16 moved;
        // Each side moves by its own overshoot. In the second row the left bound is 1000 past
        // -15000, so the frame goes from -12000 to -11000. In the third, 500, 200 and 300 are
        // taken off the top, right and bottom.
        Box16 frame;
    } cases[] = {
        {{-14000, 14000, 14000, -14000}, 0, {-12000, 12000, 12000, -12000}},
        {{-16000, 14000, 14000, -14000}, 1, {-11000, 12000, 12000, -12000}},
        {{-14000, 15500, 15200, -15300}, 1, {-12000, 11500, 11800, -11700}},
    };
    for (const auto &c : cases) {
        // A copy, because the function also updates the bounds it is given, as the last two checks
        // show.
        Rect32 b = c.bounds;
        Box16 frame{-12000, 12000, 12000, -12000};
        EXPECT_EQ(vzlayout::FitFrameToLimits(&b, &limits, &frame), c.moved);
        EXPECT_EQ(std::memcmp(&frame, &c.frame, sizeof frame), 0)
            << frame.left << " " << frame.top << " " << frame.right << " " << frame.bottom;
        EXPECT_GE(b.left, limits.left);
        EXPECT_LE(b.top, limits.top);
    }
}

TEST_F(Placement, DepthLookShearWidensTheBounds) {
    MakeBars();
    const struct {
        INT16 look, angle, percent;
        // The shear is 1023 times the percentage, split by the cosine and sine of the angle, with
        // fractions dropped. 1023 x 0.5 = 511.5 gives 511, and 1023 x 0.1 x 0.707 = 72.3 gives 72
        // both ways.
        INT16 dx, dy;
    } cases[] = {{0, 45, 100, 0, 0}, {1, 0, 100, 1023, 0}, {1, 90, 50, 0, 511}, {1, 45, 10, 72, 72}};
    for (const auto &c : cases) {
        graph->opt2D.bDepthLook = c.look;
        graph->opt2D.nDepthAngle = c.angle;
        graph->opt2D.nDepthPercent = c.percent;
        EXPECT_EQ(vzlayout::SetIMShear(graph, nullptr), 0);
        EXPECT_EQ(graph->opt2D.nShearDX, c.dx);
        EXPECT_EQ(graph->opt2D.nShearDY, c.dy);
    }
    // The depth settings of the last row are still in the graph, and the 72 below comes from them.
    // With the stored shear at zero the bounds must work it out again, so reordering the table
    // changes the numbers expected here.
    graph->opt2D.nShearDX = graph->opt2D.nShearDY = 0;   // not known yet
    Rect32 bounds{};
    GetSuperFrameBounds(graph, env, &bounds);
    EXPECT_GE(bounds.right, look().rcFrame.right + 72);
    EXPECT_GE(bounds.top, look().rcFrame.top + 72);
}

TEST_F(Placement, KeepingTheChartOnScreen) {
    MakeBars();
    // Both sides start 300 units beyond the 16000 allowed, so the call has something to correct
    // and must answer 1.
    look().rcFrame = {-16300, 12000, 16300, -16300};
    FontInst *data = &look().fonts[kFontDataLabel];
    data->nOrient = 8;
    data->nHJust = 1;
    EXPECT_EQ(AdjustToKeepChartOnScreen(env, graph), 1);
    EXPECT_GE(look().rcFrame.left, -16000);
    EXPECT_LE(look().rcFrame.right, 16000);
    EXPECT_EQ(data->nHJust, 1);   // put back after measuring
    EXPECT_EQ(DryRun(), 1);
    Rect32 bounds{};
    GetSuperFrameBounds(graph, env, &bounds);
    // The frame alone is not enough: the bounds, which take in the labels around it, must fit as
    // well.
    EXPECT_GE(bounds.left, -16000);
    EXPECT_LE(bounds.right, 16000);
}

}  // namespace
