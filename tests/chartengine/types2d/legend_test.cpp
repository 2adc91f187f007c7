// The colour legend: its entries by chart type and riser kind, the font and
// grid of a default legend, boxes that are too small, pie legends, and the
// nodes a dry run records inside the legend box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chart_fixture.h"
#include "vz_core.h"
#include "vz_types2d.h"

namespace {

using acctest::Bound;
using acctest::HostSheet;

// Ids of the nodes a drawn legend records: one frame for the whole box, and for the entries a line
// sample, a marker and a text.
constexpr INT16 kFrameId = 6, kSampleId = 7, kMarkerId = 8, kTextId = 9;

// Builds charts whose legend entries are their series, and looks after one LegendClass for the
// tests that lay out a legend without drawing it.
class Legend : public charttest::ChartTest {
protected:
    LegendClass legend{};
    // True while `legend` holds what InitLegendClass gave it. Tests set it right after a
    // successful Init and clear it right after Free, so an ASSERT that leaves early leaks nothing
    // and TearDown never frees twice.
    bool built = false;

    void TearDown() override {
        // Freed before the base TearDown, because FreeLegendClass still needs the graph.
        if (built) FreeLegendClass(graph, &legend);
        ChartTest::TearDown();
    }
    // Makes the legend visible in a box given as left, top, right, bottom. Call it after Make, on
    // the new graph.
    void Show(const Box16 &box) {
        graph->attr.legend.flags = 1;
        graph->attr.legend.box = box;
    }
    // Entries are series.
    void Make(const char *type, INT16 layout, HostSheet s) {
        // Renew lets one test build several charts. The colour setting comes last because it is
        // made on the graph that ChartTest::Make has just filled.
        Renew();
        ChartTest::Make(type, layout, std::move(s));
        graph->LObj.bColorBySeries = 1;
    }
    HostSheet Named(INT16 series, INT16 groups, const std::string &name = "") {
        HostSheet s = HostSheet::Grid(series, groups);
        // Only series 0 is renamed. The others keep the grid's own short names, such as R1.
        if (!name.empty()) s.rowLabels[0] = name;
        return s;
    }
};

TEST_F(Legend, LineSeriesGetASampleAndTheirMarkerBarAndAreaSeriesABox) {
    // Kind 0 is the chart's own look, while 1 and 2 depend on the type: on a bar chart 1 is a
    // line, on a line chart it is bars. In the layout 1 row for lines the kinds make no
    // difference, and all three series keep their sample.
    const struct {
        const char *type;
        INT16 layout;
        INT16 kinds[3];
        bool boxOnly[3];
    } cases[] = {
        {"Bars", 0, {0, 1, 2}, {true, false, true}},   {"HBars", 2, {0, 1, 2}, {true, false, true}},
        {"Lines", 0, {0, 1, 2}, {false, true, true}},  {"Lines", 1, {0, 1, 2}, {false, false, false}},
        {"Area", 0, {0, 1, 2}, {true, false, true}},   {"Scatter", 0, {0, 0, 0}, {false, false, false}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " layout " + std::to_string(c.layout));
        Make(c.type, c.layout, HostSheet::Grid(3, 4));
        Kinds({c.kinds[0], c.kinds[1], c.kinds[2]});
        // Two borders per series, so 6 for the three series.
        ASSERT_EQ(BindBorders(graph, 6), 0);    // as a drawing binds them
        Bound bound(graph);
        ASSERT_EQ(bound.status, 0);
        LegendClass l{};
        ASSERT_EQ(InitLegendClass(graph, bound.get(), &l, 1), 0);
        ASSERT_EQ(l.nEntries, 3);
        for (INT16 s = 0; s < 3; ++s) {
            const LegendEntry &e = l.pEntries[s];
            // The style and the sample must agree: style 1 is a box alone and has no sample, and
            // any other entry must have one.
            EXPECT_EQ(e.nStyle == 1, c.boxOnly[s]) << s;
            EXPECT_EQ(e.pSample != nullptr, !c.boxOnly[s]) << s;
            EXPECT_EQ(e.series, s);
            // An entry stands for a whole series, so its group is -3 and not a real index.
            EXPECT_EQ(e.group, -3);
            EXPECT_STREQ(l.ppTexts[s], ("R" + std::to_string(s)).c_str());
        }
        FreeLegendClass(graph, &l);
    }
    // Drawn: a bar chart whose second series is drawn as a line.
    Make("Bars", 0, HostSheet::Grid(2, 3));
    Kinds({0, 1});
    graph->LObj.fonts[kFontLegend].nSize = 400;
    Show({8000, 10000, 15000, 4000});
    ASSERT_EQ(DryRun(), 1);
    // Only the series drawn as a line has a sample. The marker id is recorded for both, once as
    // the bar series' box and once as the line's marker.
    EXPECT_EQ(Count(kSampleId), 1);
    EXPECT_EQ(Count(kSampleId, 1), 1);
    EXPECT_EQ(Count(kMarkerId), 2);
    EXPECT_EQ(Count(kTextId), 2);
}

TEST_F(Legend, LegendNodesLieInsideTheLegendBox) {
    for (INT16 kind : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(kind);
        Make("Lines", 0, HostSheet::Grid(4, 3));
        graph->LObj.fonts[kFontLegend].nSize = 500;
        const Box16 box{6000, 11000, 15500, 2000};
        Show(box);
        graph->attr.legend.nKind = kind;
        ASSERT_EQ(DryRun(), 1);
        ASSERT_EQ(Count(kFrameId), 1);
        // The frame belongs to no series and no group, so both indices are -3. It must match the
        // requested box exactly, which shows that the box had room enough and was not grown.
        const Rect32 frame = Node(kFrameId, -3, -3)->bounds;
        EXPECT_EQ(frame.left, box.left);
        EXPECT_EQ(frame.right, box.right);
        EXPECT_EQ(frame.top, box.top);
        EXPECT_EQ(frame.bottom, box.bottom);
        EXPECT_EQ(Count(kMarkerId), 4);
        EXPECT_EQ(Count(kTextId), 4);
        for (INT16 id : {kSampleId, kMarkerId}) {
            EachNode(id, [&](const DetNode &n) {
                // Samples and markers may stick out by up to 250 to the left and right, but not at
                // all above or below.
                EXPECT_GE(n.bounds.left, box.left - 250) << id;
                EXPECT_LE(n.bounds.right, box.right + 250) << id;
                EXPECT_LE(n.bounds.top, box.top) << id;
                EXPECT_GE(n.bounds.bottom, box.bottom) << id;
            });
        }
        // Text nodes are padded by 100 across and 80 up and down.
        EachNode(kTextId, [&](const DetNode &n) {
            // Adding 100 takes the padding off the left side again, so it is the text itself that
            // must lie inside the box.
            EXPECT_GE(n.bounds.left + 100, box.left);
            EXPECT_LE(n.bounds.right - 100, box.right);
            EXPECT_LE(n.bounds.top - 80, box.top);
            EXPECT_GE(n.bounds.bottom + 80, box.bottom);
        });
        // Drawing stores the layout it worked out and marks it valid.
        EXPECT_EQ(graph->attr.legend.bLayoutValid, 1);
    }
    // A hidden legend draws nothing.
    graph->attr.legend.flags = 0;
    ASSERT_EQ(DryRun(), 1);
    EXPECT_EQ(Count(kFrameId), 0);
}

TEST_F(Legend, ADefaultLegendOfManyEntriesUsesTheSmallestFont) {
    Make("Bars", 0, HostSheet::Grid(100, 2));
    Bound bound(graph);
    ASSERT_EQ(bound.status, 0);
    graph->LObj.fonts[kFontLegend].nSize = 1200;
    ASSERT_EQ(PlaceDefaultLegend(env, graph, bound.get(), 0), 0);
    // A reference, not a copy: after the second PlaceDefaultLegend below, the same name shows the
    // bottom legend's values.
    const LegendLook &look = graph->attr.legend;
    // The font of 1200 set above is overwritten in the graph itself, so placing a default legend
    // changes the chart's look for good.
    EXPECT_EQ(graph->LObj.fonts[kFontLegend].nSize, 350);
    EXPECT_EQ(look.box.right, 16000);
    EXPECT_GE(look.box.left, -16000);
    EXPECT_GE(look.box.bottom, -16000);
    EXPECT_LE(look.box.top, 16000);
    EXPECT_EQ(look.nKind, 0);
    EXPECT_EQ(look.bLayoutValid, 1);
    // The grid may have spare cells but must have one for each of the 100 entries.
    EXPECT_GE(look.nRows * look.nColumns, 100);
    EXPECT_LE(look.nSizeCap, 420);
    // At the bottom every entry gets a column if the width allows.
    ASSERT_EQ(PlaceDefaultLegend(env, graph, bound.get(), 2), 0);
    // The argument and the stored numbers are different codes. Argument 0 gives a legend on the
    // right with kind 0, while argument 2 gives one at the bottom with kind 3 and position 1.
    EXPECT_EQ(look.nKind, 3);
    EXPECT_EQ(look.nPosition, 1);
    EXPECT_EQ(look.box.bottom, -16000);
}

TEST_F(Legend, AnEntryWiderThan8000FitsTheFontBetween300And2500) {
    // A short name must leave the font exactly as it was, so both limits are 2000. Eighty wide
    // letters must shrink it, but not below 300.
    const struct {
        std::string name;
        INT16 before;
        INT16 low, high;
    } cases[] = {
        {"North", 2000, 2000, 2000},
        {std::string(80, 'W'), 2000, 300, 1999},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.size());
        Make("Bars", 0, Named(1, 2, c.name));
        Bound bound(graph);
        ASSERT_EQ(bound.status, 0);
        graph->LObj.fonts[kFontLegend].nSize = c.before;
        ASSERT_EQ(PlaceDefaultLegend(env, graph, bound.get(), 1), 0);
        const INT16 size = graph->LObj.fonts[kFontLegend].nSize;
        EXPECT_GE(size, c.low);
        EXPECT_LE(size, c.high);
        EXPECT_EQ(graph->attr.legend.box.left, -16000);
        // Argument 1 puts the legend against the left edge, which is stored as position 2.
        EXPECT_EQ(graph->attr.legend.nPosition, 2);
    }
}

TEST_F(Legend, ABoxTooSmallForOneCellGrows) {
    // Both boxes are far too small for a cell. The second starts at 15900, so it cannot grow to
    // the right without passing the page edge at 16000.
    const struct {
        Box16 box;
        bool right;      // grown to the right from its left edge
    } cases[] = {
        {{0, 1000, 100, 900}, true},
        {{15900, 1000, 15950, 900}, false},
    };
    for (const auto &c : cases) {
        Make("Bars", 0, HostSheet::Grid(3, 2));
        Bound bound(graph);
        ASSERT_EQ(bound.status, 0);
        ASSERT_EQ(InitLegendClass(graph, bound.get(), &legend, 1), 0);
        built = true;
        // A copy, because the layout changes the box in place and the checks compare it with the
        // original.
        Box16 box = c.box;
        const vztypes2d::LegendBoxLayout l = vztypes2d::LayoutLegendInBox(env, graph, bound.get(), &legend, &box);
        // Result 0 says the entries did not fit the box as given. The roomy box further down
        // answers 1.
        EXPECT_EQ(l.result, 0);
        EXPECT_EQ(l.columns, 1);
        EXPECT_EQ(l.rows, 1);
        if (c.right) {
            EXPECT_EQ(box.left, c.box.left);
            // The 200 are margins of 100 on either side of the cell. With a cell 3000 wide the box
            // from 0 ends at 3200.
            EXPECT_EQ(box.right, c.box.left + l.cell.width + 200);
        } else {
            EXPECT_EQ(box.right, 16000);
            // The right edge is held at 16000 and the left one moves back: a cell 3000 wide gives
            // 12800.
            EXPECT_EQ(box.left, 16000 - (l.cell.width + 200));
        }
        // The box grows downwards, so its bottom gets a smaller number.
        EXPECT_LT(box.bottom, c.box.bottom);
        FreeLegendClass(graph, &legend);
        built = false;
    }
    // A roomy box holds the grid and spreads the spare room into gaps.
    Make("Bars", 0, HostSheet::Grid(3, 2));
    Bound bound(graph);
    ASSERT_EQ(InitLegendClass(graph, bound.get(), &legend, 1), 0);
    built = true;
    Box16 box{-10000, 10000, 10000, -10000};
    const vztypes2d::LegendBoxLayout l = vztypes2d::LayoutLegendInBox(env, graph, bound.get(), &legend, &box);
    EXPECT_EQ(l.result, 1);
    EXPECT_EQ(l.columns, 3);
    EXPECT_EQ(l.rows, 1);
    EXPECT_GT(l.columnGap, 0);
    // The first cell starts one margin inside the left edge: -10000 + 100.
    EXPECT_EQ(l.origin[0], -9900);
}

TEST_F(Legend, APieLegendHasOneColumnAndUnwrappedTexts) {
    const std::string name = "Northern territories and the islands beyond them";
    for (const char *type : {"Pie", "Bars"}) {
        SCOPED_TRACE(type);
        Make(type, 0, Named(4, 3, name));
        graph->attr.legend.nMode = 3;
        graph->attr.legend.nColumns = 4;
        graph->LObj.fonts[kFontLegend].nSize = 400;
        Bound bound(graph);
        ASSERT_EQ(bound.status, 0);
        ASSERT_EQ(InitLegendClass(graph, bound.get(), &legend, 1), 0);
        built = true;
        const bool pie = type[0] == 'P';
        // Four columns are asked for in plenty of width, so a single column can only come from the
        // chart being a pie.
        const vztypes2d::LegendGrid g =
            vztypes2d::LayoutLegendGrid(env, graph, bound.get(), &legend, 31000, 20000, 4, 0);
        if (pie)
            EXPECT_EQ(g.columns, 1);
        else
            EXPECT_GT(g.columns, 1);
        legend.pLook->nKind = 5;   // no room added for markers
        // Other charts wrap the long name to stay within 3000. A pie keeps it on one line, so its
        // cell comes out wider than the limit.
        const vztypes2d::LegendCell narrow = vztypes2d::MeasureLegendEntries(env, graph, &legend, 3000);
        if (pie)
            EXPECT_GT(narrow.width, 3000);
        else
            EXPECT_LE(narrow.width, 3000);
        FreeLegendClass(graph, &legend);
        built = false;
    }
}

TEST_F(Legend, StoredLayoutsAreReusedAndRecalculated) {
    Make("Bars", 0, HostSheet::Grid(6, 2));
    graph->LObj.fonts[kFontLegend].nSize = 400;
    Show({-4000, 9000, 4000, 8000});   // too small for anything
    // A stored grid of 2 columns and 3 rows that holds the 6 entries exactly. Marking it valid
    // makes the drawing use it rather than choose a grid of its own.
    graph->attr.legend.nColumns = 2;
    graph->attr.legend.nRows = 3;
    graph->attr.legend.bLayoutValid = 1;
    ASSERT_EQ(DryRun(), 1);
    const Box16 grown = graph->attr.legend.box;
    EXPECT_EQ(grown.left, -4000);
    EXPECT_EQ(grown.top, 9000);
    // The box was 1000 high, and keeping three rows forces its bottom below 8000 while the upper
    // left corner stays where it was.
    EXPECT_LT(grown.bottom, 8000);
    EXPECT_EQ(Count(kTextId), 6);
    EXPECT_EQ(graph->attr.legend.nColumns, 2);
    // Recalculated from the stored grid: the box keeps its corner.
    ASSERT_EQ(RecalcLegend(env, graph), 0);
    EXPECT_EQ(graph->attr.legend.box.left, -4000);
    EXPECT_EQ(graph->attr.legend.box.top, 9000);
    EXPECT_EQ(graph->attr.legend.nColumns, 2);
    EXPECT_EQ(graph->attr.legend.nRows, 3);
}

TEST_F(Legend, LayoutInformationIsTheCellWithItsGapsOrNothingWithoutMemory) {
    Box16 box{-8000, 8000, 8000, 0};
    // The -1 values show whether a refused call has written to any output.
    INT16 cw = -1, ch = -1, dx = -1, dy = -1;
    INT32 origin[2] = {-1, -1};
    bool refused = false, answered = false;
    // Allows one more heap grant each round until the call succeeds, so each allocation on the way
    // is refused once. The limit of 400 only ensures that the loop ends.
    for (int grants = 0; grants < 400 && !answered; ++grants) {
        Make("Bars", 0, HostSheet::Grid(3, 2));
        Box16 b = box;
        // Set after Make, which needs memory of its own, and lifted with -1 straight after the
        // call so that the checks and the next chart can allocate again.
        vzcore::SetHeapGrantLimit(grants);
        const INT16 r = GetLegendLayoutInformation(env, graph, &b, &cw, &ch, &dx, &dy, origin);
        vzcore::SetHeapGrantLimit(-1);
        // Status 8 is the answer to a refused allocation, and in that case the outputs must be
        // untouched.
        if (r == 8) {
            refused = true;
            EXPECT_EQ(cw, -1);
            EXPECT_EQ(origin[0], -1);
            continue;
        }
        answered = true;
        EXPECT_EQ(r, 1);
        EXPECT_GT(cw, 1000);
        EXPECT_GT(ch, 0);
        // The gaps are already part of the cell size, so they are reported as 0.
        EXPECT_EQ(dx, 0);
        EXPECT_EQ(dy, 0);
        // The box's left edge plus the margin: -8000 + 100.
        EXPECT_EQ(origin[0], -7900);
        // The box is 16000 wide, so three cells should take about 15925, or some 5308 each.
        // Whole-number cells lose a little, hence the tolerance of 3.
        EXPECT_NEAR(3 * cw, 16000 - 75, 3) << "three cells with their gaps fill the usable width";
    }
    EXPECT_TRUE(refused);
    EXPECT_TRUE(answered);
}

TEST_F(Legend, OddInputDrawsWithoutFaults) {
    const struct {
        INT16 series, groups, fontSize;
        const char *longText;
        INT16 colourBySeries;
        bool emptyNames;
    } cases[] = {
        {1, 2, 0, "", 1, false}, {1, 1, 0, "x", 1, false}, {3, 2, -400, "x", 0, false},
        {2, 3, 400, "", 0, false}, {3, 2, 0, "", 1, true},   {2, 2, 0, "", 0, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.series);
        HostSheet s = HostSheet::Grid(c.series, c.groups);
        s.longText = c.longText;
        if (c.emptyNames) {
            // Both sets of names are emptied, so entries have no text whichever of the two they
            // are taken from.
            for (std::string &n : s.rowLabels) n.clear();
            for (std::string &n : s.columnLabels) n.clear();
        }
        for (const char *type : {"Bars", "Lines", "Pie"}) {
            Make(type, 0, s);
            // Set after Make, which always switches colouring by series on.
            graph->LObj.bColorBySeries = c.colourBySeries;
            graph->LObj.fonts[kFontLegend].nSize = c.fontSize;
            graph->attr.legend.bTitle = 1;
            graph->attr.legend.titleFont.nSize = c.fontSize;
            Show({-16000, 16000, 16000, -16000});
            const INT16 status = DryRun();
            // Pies are not drawn yet (2) but still go through their legend.
            EXPECT_TRUE(status == 1 || status == 2) << type << " " << status;
            // Placing a default legend must also work after the drawing, on the same graph with
            // the same odd fonts and names, and must stay between the page's left and right edges.
            Bound bound(graph);
            EXPECT_EQ(PlaceDefaultLegend(env, graph, bound.get(), 0), 0);
            EXPECT_GE(graph->attr.legend.box.left, -16000);
            EXPECT_LE(graph->attr.legend.box.right, 16000);
        }
    }
}

}  // namespace
