// The nested-category axis: base labels next to the axis, the enclosing
// levels' labels centred under the runs they span, groups the host cannot
// describe, wild level counts and the depth look.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../types2d/chart_fixture.h"
#include "graph.h"
#include "kx_vzsdk.h"
#include "vz_axes.h"
#include "vz_scale.h"

namespace {

// Checks the two nested-category axis drawers: DoHalvornMDOrdAxis, fed by per-column texts and
// spans, and DoMDOrdAxis, fed by level tables, along with the label builder behind the tables. A
// test fills a host sheet through MakeNested or MakeTables, changes options on the graph or axis,
// then draws in detection mode. Detect swaps in recording draw procedures, so results can be read
// as the boxes handed to the label calls or as the node bounds left in the graph's layer. Where a
// test builds more than one chart, Renew comes before the next build, and recorded labels hold
// only the latest Detect run.
constexpr INT16 kBase = 364, kOuter = 365;

class NestedAxis : public charttest::ChartTest {
protected:
    // Six quarters under two years of span `span` (bars of one series).
    void MakeNested(INT16 span, INT16 missing = -1) {
        // Columns 0 to 5 become Q1, Q2, Q3, Q1, Q2, Q3, and the year changes at column 3. Each
        // column states the span of its own year label, so a span of 3 joins three columns into
        // one run while 1 leaves every column on its own.
        acctest::HostSheet s = acctest::HostSheet::Grid(1, 6);
        s.levels = 2;
        for (INT16 c = 0; c < 6; ++c) {
            // A skipped column has no entry in either map, which is how the sheet says that a
            // group is not described. The default of -1 matches no column.
            if (c == missing) continue;
            s.nestedInfo[c] = {"Q" + std::to_string(c % 3 + 1), c < 3 ? "2024" : "2025"};
            s.nestedSpans[c] = {1, span};
        }
        Make("Bars", 0, std::move(s));
    }
    // Runs `draw` with the detection procedures; the nodes land in the
    // graph's layer, and the labels (with the boxes they were given) and
    // polylines drawn are kept.
    template <typename Draw>
    INT16 Detect(Draw draw) {
        // The environment holds the address of this local handle, so it has to be detached before
        // the function returns.
        MEMHDL list = nullptr;
        DESetDrawProcs(env, 1);
        DESetDetList(env, &list);
        // Assigning to the member, instead of replacing it, keeps the polylines reference valid
        // while dropping what an earlier run recorded.
        drawn = {};
        gDrawn = &drawn;
        env->drawProcs.drawPolyline = RecordPolyline;
        // Saved after DESetDrawProcs has installed the detection procedures and before the
        // recorders replace them. The recorders forward to these, so label nodes are still made;
        // taken any later, a recorder would forward to itself.
        drawn.label = env->drawProcs.drawLabel;
        drawn.para = env->drawProcs.drawPara;
        env->drawProcs.drawLabel = RecordLabel;
        env->drawProcs.drawPara = RecordPara;
        const INT16 status = draw();
        gDrawn = nullptr;
        DESetDetList(env, nullptr);
        // The graph takes over the new list and hands back the one it held, which is freed here.
        // Running Detect again on the same graph therefore does not leak the earlier nodes.
        MEMHDL old = SwapDetListHandle(graph, kLayerGraph, list);
        FreeDetListHandle(&old);
        return status;
    }
    // The box is taken by value, so whatever the axis does to it is lost to the caller. Tests that
    // check the returned box call DoHalvornMDOrdAxis through Detect themselves.
    INT16 Halvorn(NumAxis &axis, Box16 box, INT16 orientation = 0) {
        return Detect([&] {
            acctest::Bound bound(graph);
            return DoHalvornMDOrdAxis(env, graph, bound.get(), &axis, &box, 0, orientation, 0);
        });
    }
    // Looked up through graph on each call, so no reference has to be kept across a Renew.
    NumAxis &Axis() { return graph->LObj.axes[kAxisCategory]; }
    FontInst &LabelFont() { return *Axis().pLabelFont; }

    // Text, box and font size are copied at the moment of drawing, because the font may be given
    // another size for the next row.
    struct Label {
        INT16 id, series, group;
        Box16 box;
        std::string text;
        INT16 size;
    };
    struct Drawn {
        std::vector<Label> labels;
        // Each polyline is flat x, y pairs: a bracket of four points is stored as eight numbers.
        std::vector<std::vector<INT16>> polylines;
        DrawLabelProc label = nullptr;
        DrawParaProc para = nullptr;
    };
    // Recorded but not forwarded, so polylines leave no detection nodes; only the coordinate list
    // can be checked.
    static INT16 RecordPolyline(DrawEnvironment *, AreaInst *, LineInst *, FontInst *, INT16 n, const INT16 *points,
                                INT16, INT16, INT16, void *, INT16) {
        if (gDrawn) gDrawn->polylines.emplace_back(points, points + 2 * n);
        return 0;
    }
    static INT16 RecordLabel(DrawEnvironment *e, FontInst *font, const Box16 *box, const char *text, INT16 id,
                             INT16 series, INT16 group, void *extra, INT16 length) {
        // Recorded before forwarding, so the entry shows the box and size the axis passed,
        // whatever the detection procedure does next.
        gDrawn->labels.push_back({id, series, group, *box, text, font->nSize});
        return gDrawn->label(e, font, box, text, id, series, group, extra, length);
    }
    static INT16 RecordPara(DrawEnvironment *e, FontInst *font, AreaInst *area, LineInst *line, const Box16 *box,
                            const char *text, INT16 id, INT16 series, INT16 group, void *extra, INT16 length) {
        gDrawn->labels.push_back({id, series, group, *box, text, font->nSize});
        return gDrawn->para(e, font, area, line, box, text, id, series, group, extra, length);
    }
    // The draw procedures are plain function pointers with no way to receive the fixture, so the
    // current record is reached through a static pointer that Detect sets and clears.
    static inline Drawn *gDrawn = nullptr;
    Drawn drawn;
    const std::vector<std::vector<INT16>> &polylines = drawn.polylines;

    // The box label (id, series, group) was drawn in (the first such).
    Box16 Drawn1(INT16 id, INT16 series, INT16 group) {
        for (const Label &l : drawn.labels)
            if (l.id == id && l.series == series && l.group == group) return l.box;
        // Not fatal: the test goes on with an all-zero box, so one missing label can bring further
        // failures after it.
        ADD_FAILURE() << "no label " << id << " " << series << " " << group;
        return {};
    }
    // Keeps the order of drawing, which the far-side test relies on to pair each label with its
    // repeat.
    std::vector<Label> All(INT16 id) {
        std::vector<Label> out;
        for (const Label &l : drawn.labels)
            if (l.id == id) out.push_back(l);
        return out;
    }

    Rect32 Bounds(INT16 id, INT16 series, INT16 group) {
        const DetNode *n = Node(id, series, group);
        // A function that returns a value cannot use the ASSERT macros, so a missing node is
        // reported here and an empty rectangle stands in for it.
        EXPECT_NE(n, nullptr) << id << " " << series << " " << group;
        return n ? n->bounds : Rect32{};
    }
};

TEST_F(NestedAxis, OuterLabelsCentredUnderTheirRuns) {
    MakeNested(3);
    EXPECT_EQ(DryRun(), 1);
    EXPECT_EQ(Count(kBase), 6);
    ASSERT_EQ(Count(kOuter), 2);
    for (INT16 run = 0; run < 2; ++run) {
        // A base label's series is -4 minus its column and its group is the column. In run 1 the
        // first is series -7, group 3, and the last is series -9, group 5.
        const Rect32 first = Bounds(kBase, static_cast<INT16>(-4 - 3 * run), static_cast<INT16>(3 * run));
        const Rect32 last = Bounds(kBase, static_cast<INT16>(-4 - (3 * run + 2)), static_cast<INT16>(3 * run + 2));
        // The outer label carries the series of the last column in its run, -6 for run 0 and -9
        // for run 1, while its group is the number of the run.
        const Rect32 outer = Bounds(kOuter, static_cast<INT16>(-4 - (3 * run + 2)), run);
        EXPECT_NEAR((outer.left + outer.right) / 2.0, (first.left + last.right) / 2.0, 1.0) << run;
        // A row further out, below the base row.
        EXPECT_LT(outer.top, first.top);
        EXPECT_LT(outer.bottom, first.bottom);
    }
    // Spans of 1: a label under every group.
    Renew();
    // The same year text under neighbouring columns is not merged: the span alone decides, so six
    // columns give six outer labels.
    MakeNested(1);
    EXPECT_EQ(DryRun(), 1);
    EXPECT_EQ(Count(kOuter), 6);
}

TEST_F(NestedAxis, AGroupWithoutADescriptionGetsNoLabels) {
    MakeNested(1, 4);
    EXPECT_EQ(DryRun(), 1);
    EXPECT_EQ(Count(kBase), 5);
    // Column 4 would have series -4 - 4 = -8. Its outer label goes missing too, which leaves five
    // in each row.
    EXPECT_EQ(Count(kBase, -8, -3), 0);
    EXPECT_EQ(Count(kOuter), 5);
}

TEST_F(NestedAxis, HostLevelCountsAreHeldToTheRecord) {
    MakeNested(1);
    for (auto &[column, texts] : sheet.nestedInfo) {
        // The first two texts stay and 38 more are added, so each column describes 40 levels, with
        // as many spans to match.
        texts.resize(40, "L");
        sheet.nestedSpans[column].assign(40, 1);
    }
    EXPECT_EQ(DryRun(), 1);
    // Each level draws under its own id, counting up from kBase. Ids up to 364 + 31 = 395 are used
    // and 396 is not, so 32 of the 40 levels are kept.
    EXPECT_EQ(Count(kBase + 31), 6);
    EXPECT_EQ(Count(kBase + 32), 0);
}

// Null while no test is collecting; RecordId then drops what it is given.
std::vector<INT16> *gIds = nullptr;

INT16 RecordId(DrawEnvironment *, INT16, INT16 id, INT16, INT16, INT16, const void *, AreaInst *, LineInst *,
               FontInst *, const void *) {
    // Ids are kept with repeats, one per hook call, so that counting equal ids gives the number of
    // items drawn.
    if (gIds) gIds->push_back(id);
    return 1;
}

// Drawn straight, in detection only: with the depth look the labels stay,
// the grid and axis lines go.
TEST_F(NestedAxis, DepthLookDrawsNoLines) {
    // The pass without the depth look is the control: it shows that this setup does draw lines, so
    // their absence in the second pass means something.
    for (INT16 depthLook : {INT16{0}, INT16{1}}) {
        SCOPED_TRACE(depthLook);
        Renew();
        MakeNested(3);
        graph->opt2D.bDepthLook = depthLook;
        NumAxis &axis = graph->LObj.axes[kAxisCategory];
        axis.majorTick.bPresent = 1;
        Box16 box = charttest::kFrame;
        std::vector<INT16> ids;
        gIds = &ids;
        env->pfnDetHook = RecordId;
        MEMHDL list = nullptr;
        DESetDrawProcs(env, 1);
        DESetDetList(env, &list);
        {
            acctest::Bound bound(graph);
            EXPECT_EQ(DoHalvornMDOrdAxis(env, graph, bound.get(), &axis, &box, 0, 0, 0), 0);
        }
        env->pfnDetHook = nullptr;
        gIds = nullptr;
        DESetDetList(env, nullptr);
        // Only the ids from the hook are checked, so the node list is freed at once instead of
        // going into the graph as Detect does.
        FreeDetListHandle(&list);
        auto count = [&](INT16 id) { return std::count(ids.begin(), ids.end(), id); };
        EXPECT_EQ(count(kBase), 6);
        EXPECT_EQ(count(kOuter), 2);
        // Axis and tick lines are added together and compared with zero only, so the test does not
        // depend on how many there are.
        const auto lines = count(axis.nObjectId) + count(axis.majorTick.nObjectId);
        EXPECT_EQ(lines > 0, depthLook == 0) << lines;
    }
}

}  // namespace

namespace {

// The table-driven axis uses the same id scheme as the host-described one: level n, counted from
// 1, draws under 363 + n.
constexpr INT16 kLevel1 = 364, kLevel2 = 365;

// Halving in floating point keeps the half unit that integer division would drop.
double MidX(const Rect32 &r) { return (r.left + r.right) / 2.0; }
double MidY(const Rect32 &r) { return (r.top + r.bottom) / 2.0; }

// Two quarters-under-years levels from the data's level tables: level 1
// the quarters (size 4), level 2 the years (size 2).
class LevelTables : public NestedAxis {
protected:
    // Both arrays hold {quarter, year}, counted from 1, and give the first and last item to show.
    // A null pointer leaves that table switched off.
    void MakeTables(const INT16 *first = nullptr, const INT16 *last = nullptr) {
        acctest::HostSheet s = acctest::HostSheet::Grid(1, 8);
        s.levels = 2;
        s.sizes[0] = 4;
        s.sizes[1] = 2;
        for (INT16 y = 1; y <= 2; ++y) {
            // Keys are a level and a path of {quarter, year}. A year has no quarter, so its path
            // holds 0 in that place.
            s.nestedLabels[{2, {0, y}}] = y == 1 ? "2024" : "2025";
            for (INT16 q = 1; q <= 4; ++q) s.nestedLabels[{1, {q, y}}] = "Q" + std::to_string(q);
        }
        for (INT16 m = 0; m < 2; ++m) {
            if (first) s.positions[m] = first[m];
            // The sheet's counts receive the last item of each level here, not a number of items:
            // {2, 2} means that the range ends at Q2 of the second year.
            if (last) s.counts[m] = last[m];
        }
        s.withPositions = first != nullptr;
        s.withCounts = last != nullptr;
        Make("Bars", 0, std::move(s));
    }
    // The labels of `level` built over length 8000 (off the ticks).
    ScaleLabelSet *Build(acctest::Bound &bound, INT16 level, ScaleLabelSet *finer, INT16 onTicks = 0) {
        // The builder has no level argument and works on the level set in the bound data, so this
        // must come first. A finer set passed in is used up by the call and must not be destroyed
        // by the caller.
        AccSetMDLevel(bound.get(), level);
        return BuildMDOrdScaleLabelsExact(bound.get(), onTicks, 8000, 0, 0, 0, 0, 0, 1, finer);
    }
    static std::vector<std::string> Texts(const ScaleLabelSet *set) {
        std::vector<std::string> out;
        // nCount is one more than the number of labels, because the positions carry an extra
        // closing entry that has no text to read.
        for (INT16 k = 0; k + 1 < set->nCount; ++k) out.push_back(set->ppTexts[k] ? set->ppTexts[k] : "<null>");
        return out;
    }
    static std::vector<INT16> Positions(const ScaleLabelSet *set) {
        return std::vector<INT16>(set->pPositions, set->pPositions + set->nCount);
    }
    INT16 MD(Box16 box, INT16 orientation = 0) {
        return Detect([&] {
            acctest::Bound bound(graph);
            // DoMDOrdAxis must leave the box alone, unlike DoHalvornMDOrdAxis, which moves the
            // bottom edge down to its lowest row.
            const Box16 before = box;
            const INT16 status = DoMDOrdAxis(env, graph, bound.get(), &Axis(), &box, 0, orientation, 0);
            EXPECT_EQ(std::memcmp(&before, &box, sizeof box), 0) << "the box comes back as it went";
            return status;
        });
    }
};

TEST_F(LevelTables, LevelLabelsWalkThePathsAndCentreOverTheFinerRuns) {
    MakeTables();
    acctest::Bound bound(graph);
    ScaleLabelSet *quarters = Build(bound, 1, nullptr);
    ASSERT_NE(quarters, nullptr);
    EXPECT_EQ(Texts(quarters), (std::vector<std::string>{"Q1", "Q2", "Q3", "Q4", "Q1", "Q2", "Q3", "Q4"}));
    // Eight labels over 8000 give slots of 1000, and off the ticks each sits half a slot in: 500,
    // 1500 and so on. The ninth value, 8500, is the closing entry one slot past the last label.
    EXPECT_EQ(Positions(quarters), (std::vector<INT16>{500, 1500, 2500, 3500, 4500, 5500, 6500, 7500, 8500}));
    // Each path is {quarter, year}; the quarter runs fastest and starts again at 1 when the year
    // advances.
    const INT16 paths[8][2] = {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {1, 2}, {2, 2}, {3, 2}, {4, 2}};
    for (INT16 k = 0; k < 8; ++k) {
        ASSERT_NE(quarters->ppPaths[k], nullptr);
        EXPECT_EQ(quarters->ppPaths[k][0], paths[k][0]) << k;
        EXPECT_EQ(quarters->ppPaths[k][1], paths[k][1]) << k;
    }
    // The years from the quarters (consumed): the middle of each run of
    // four, half the distance between its outer quarters.
    ScaleLabelSet *years = Build(bound, 2, quarters);
    ASSERT_NE(years, nullptr);
    EXPECT_EQ(Texts(years), (std::vector<std::string>{"2024", "2025"}));
    // 2024 lies at (500 + 3500) / 2 = 2000 and 2025 at (4500 + 7500) / 2 = 6000. The closing 8500
    // is the same as that of the quarters.
    EXPECT_EQ(Positions(years), (std::vector<INT16>{2000, 6000, 8500}));
    ASSERT_NE(years->pHalfWidths, nullptr);
    // Half the distance from Q1 to Q4: (3500 - 500) / 2 = 1500.
    EXPECT_EQ(years->pHalfWidths[0], 1500);
    EXPECT_EQ(years->pHalfWidths[1], 1500);
    DestroyScaleLabels(years);
    // On the ticks and without a finer set: spread from 0 to the length.
    ScaleLabelSet *ticks = Build(bound, 2, nullptr, 1);
    ASSERT_NE(ticks, nullptr);
    // Two labels on the ticks have one interval between them, so the step is 8000 / (2 - 1) and
    // the closing entry falls at 16000.
    EXPECT_EQ(Positions(ticks), (std::vector<INT16>{0, 8000, 16000}));
    DestroyScaleLabels(ticks);
}

TEST_F(LevelTables, TheTablesChooseTheRangeAndBadRangesBuildNothing) {
    struct Case {
        const char *name;
        INT16 first[2], last[2];
        std::vector<std::string> texts;   // empty: no set
    };
    const Case cases[] = {
        {"third quarter of 2024 to the second of 2025", {3, 1}, {2, 2}, {"Q3", "Q4", "Q1", "Q2"}},
        {"one quarter", {2, 2}, {2, 2}, {"Q2"}},
        {"last before first", {3, 2}, {1, 1}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Renew();
        MakeTables(c.first, c.last);
        acctest::Bound bound(graph);
        ScaleLabelSet *set = Build(bound, 1, nullptr);
        if (c.texts.empty()) {
            // An inverted range gives null, not an empty set, so there is nothing to destroy.
            EXPECT_EQ(set, nullptr);
            continue;
        }
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(Texts(set), c.texts);
        DestroyScaleLabels(set);
    }
    // Levels outside the data build nothing, and a finer set handed in is
    // consumed all the same (the address checker sees no leak).
    Renew();
    MakeTables();
    acctest::Bound bound(graph);
    // The sheet has levels 1 and 2, so these values lie just below, just above and on the negative
    // side. A new finer set is built each time because the failed call has used up the last one.
    for (INT16 level : {INT16{0}, INT16{3}, INT16{-1}}) {
        ScaleLabelSet *finer = Build(bound, 1, nullptr);
        ASSERT_NE(finer, nullptr);
        EXPECT_EQ(Build(bound, level, finer), nullptr) << level;
    }
}

TEST_F(LevelTables, MDAxisDrawsEachLevelInItsOwnRow) {
    for (INT16 orientation : {INT16{0}, INT16{1}}) {
        SCOPED_TRACE(orientation);
        Renew();
        MakeTables();
        ASSERT_EQ(MD(charttest::kFrame, orientation), 0);
        ASSERT_EQ(Count(kLevel1), 8);
        ASSERT_EQ(Count(kLevel2), 2);
        for (INT16 y = 0; y < 2; ++y) {
            // Detection: series -4 - label, group the item's index in its level.
            const Rect32 first = Bounds(kLevel1, static_cast<INT16>(-4 - 4 * y), 1);
            // For 2025 (y = 1) the quarters are labels 4 to 7, so first is series -8, group 1, and
            // last is series -11, group 4. The year itself is series -5, group 2.
            const Rect32 last = Bounds(kLevel1, static_cast<INT16>(-4 - (4 * y + 3)), 4);
            const Rect32 year = Bounds(kLevel2, static_cast<INT16>(-4 - y), static_cast<INT16>(y + 1));
            if (orientation == 0) {
                EXPECT_NEAR(MidX(year), (MidX(first) + MidX(last)) / 2, 1.0);
                // Vertical coordinates grow upwards, so a smaller top means a row further below
                // the axis. On a vertical axis the outer level moves to the left instead.
                EXPECT_LT(year.top, first.top);
            } else {
                EXPECT_NEAR(MidY(year), (MidY(first) + MidY(last)) / 2, 1.0);
                EXPECT_LT(year.right, first.right);
            }
        }
    }
}

TEST_F(LevelTables, MDAxisBracketsLevelFontsAndTheDepthLook) {
    MakeTables();
    // This option bit turns the brackets on, for this axis and for the host-described one alike.
    graph->opt2D.nOptions = 0x4;
    ASSERT_EQ(MD(charttest::kFrame), 0);
    // One bracket per year, hanging from the quarters' row over the span.
    ASSERT_EQ(polylines.size(), 2u);
    const Box16 year = Drawn1(kLevel2, -4, 1);
    const Box16 q1 = Drawn1(kLevel1, -4, 1), q4 = Drawn1(kLevel1, -7, 4);
    const std::vector<INT16> &b = polylines[0];
    // Four points: the bracket starts under the middle of Q1 at b[0], b[1], turns at the height in
    // b[3], and is back at the middle of Q4 from b[4] on.
    ASSERT_EQ(b.size(), 8u);
    EXPECT_NEAR(b[0], (q1.left + q1.right) / 2, 1);
    EXPECT_NEAR(b[4], (q4.left + q4.right) / 2, 1);
    EXPECT_EQ(b[1], q1.bottom);
    EXPECT_EQ(b[3], year.bottom + 150);

    // A larger level font for the years pushes their row further out.
    const INT32 plainTop = Bounds(kLevel2, -4, 1).top;
    // The plain position had to be read before this, while the earlier chart's nodes were still
    // there.
    Renew();
    MakeTables();
    graph->opt2D.nOptions = 0x2;
    ASSERT_EQ(BindLevelFonts(graph), 0);
    // Two levels but one level font: the innermost row keeps the axis label font, so item 0
    // belongs to the years.
    ASSERT_EQ(VarCount(graph->levelFonts), 1);
    FontInst *yearFont = graph->levelFonts.items[0].p;
    yearFont->nSize = static_cast<INT16>(std::abs(graph->LObj.fonts[kFont272].nSize) + 300);
    ASSERT_EQ(MD(charttest::kFrame), 0);
    // The row moves out by exactly the 300 added to the font size.
    EXPECT_EQ(Bounds(kLevel2, -4, 1).top, plainTop - 300);

    // The depth look: labels, no grid or axis lines.
    for (INT16 depthLook : {INT16{0}, INT16{1}}) {
        Renew();
        MakeTables();
        graph->opt2D.bDepthLook = depthLook;
        Axis().majorTick.bPresent = 1;
        ASSERT_EQ(MD(charttest::kFrame), 0);
        EXPECT_EQ(Count(kLevel1), 8);
        EXPECT_EQ(Count(Axis().nObjectId) + Count(Axis().majorTick.nObjectId) > 0, depthLook == 0) << depthLook;
    }
}

// Six quarters under two years on the host-described axis.
class HostLevels : public NestedAxis {
protected:
    void Long() {
        // Only the innermost text grows, from "Q1" to "Quarter Q1 of the year". It edits the sheet
        // in place, so it has to run after MakeNested and before drawing.
        for (auto &[column, texts] : sheet.nestedInfo) texts[0] = "Quarter " + texts[0] + " of the year";
    }
};

TEST_F(HostLevels, StaggeredLabelsAlternateRowsAndTheLevelsStartBelowBoth) {
    MakeNested(3);
    Axis().bStagger = 1;
    ASSERT_EQ(Halvorn(Axis(), charttest::kFrame), 0);
    const Box16 even = Drawn1(kBase, -4, 0), odd = Drawn1(kBase, -5, 1);
    const INT32 h = even.top - even.bottom;
    ASSERT_GT(h, 0);
    EXPECT_EQ(even.top, charttest::kFrame.bottom - 400);
    // Odd columns drop by one label height and even ones stay on the first row. With a height of
    // 500 the second row starts 500 lower, and the years another 600 + 15 below that.
    EXPECT_EQ(odd.top, even.top - h);
    EXPECT_EQ(Drawn1(kBase, -6, 2).top, even.top);
    // The years' row starts 1.2 label heights below the lower row's top.
    EXPECT_EQ(Drawn1(kOuter, -6, 0).top, static_cast<INT32>(odd.top - 1.2 * h) - 15);
    // A turned font staggers nothing.
    Renew();
    MakeNested(3);
    Axis().bStagger = 1;
    LabelFont().nOrient = 8;
    ASSERT_EQ(Halvorn(Axis(), charttest::kFrame), 0);
    EXPECT_EQ(Drawn1(kBase, -5, 1).top, Drawn1(kBase, -4, 0).top);
}

TEST_F(HostLevels, SmallWrappedFontsTakeTwoLines) {
    const INT32 pitch = (charttest::kFrame.right - charttest::kFrame.left) / 6;
    // One size on each side of the 800 limit used below: 600 is wrapped into two lines and 900 is
    // not.
    for (INT16 size : {INT16{600}, INT16{900}}) {
        SCOPED_TRACE(size);
        Renew();
        MakeNested(3);
        Long();
        Axis().bWrap = 1;
        Axis().nLines = 2;
        LabelFont().nSize = size;
        ASSERT_EQ(Halvorn(Axis(), charttest::kFrame), 0);
        const Box16 label = Drawn1(kBase, -4, 0);
        const Box16 year = Drawn1(kOuter, -6, 0);
        if (size <= 800) {
            // The slot's width; the box grows down to hold the second line,
            // and the years hang below it.
            EXPECT_EQ(label.right - label.left, static_cast<INT32>(pitch * 0.95));
            // At size 600 the box must be taller than 900, more than one line needs. The unwrapped
            // 900 must stay under 1350.
            EXPECT_GT(label.top - label.bottom, size * 3 / 2);
            EXPECT_EQ(year.top, label.bottom - 15);
        } else {
            EXPECT_LT(label.top - label.bottom, size * 3 / 2);
        }
    }
}

TEST_F(HostLevels, FarSideRepeatsTheBaseLabels) {
    struct Case {
        INT16 side, orient;
        INT32 gap;   // 0: no repeat
    };
    for (const Case c : {Case{0, 0, 0}, Case{1, 0, 400}, Case{2, 0, 400}, Case{2, 128, 20}}) {
        // Side and orientation are packed into one number: 2128 is side 2 with orientation 128.
        SCOPED_TRACE(c.side * 1000 + c.orient);
        Renew();
        MakeNested(3);
        Axis().nAxisSide = c.side;
        LabelFont().nOrient = c.orient;
        ASSERT_EQ(Halvorn(Axis(), charttest::kFrame), 0);
        const std::vector<Label> base = All(kBase);
        ASSERT_EQ(base.size(), c.gap ? 12u : 6u);
        // Labels come in pairs, the near one and then its repeat, hence the step of two. Without a
        // repeat the gap is 0 and the loop does not run.
        for (size_t k = 0; c.gap && k < base.size(); k += 2) {
            // Each group's label below the axis, then again above the far edge.
            EXPECT_EQ(base[k].group, base[k + 1].group);
            EXPECT_EQ(base[k + 1].box.bottom, charttest::kFrame.top + c.gap);
            EXPECT_EQ(base[k + 1].box.left, base[k].box.left);
        }
    }
}

TEST_F(HostLevels, BracketsAndLevelFontsOfTheRows) {
    for (INT16 orientation : {INT16{0}, INT16{1}}) {
        SCOPED_TRACE(orientation);
        Renew();
        MakeNested(3);
        graph->opt2D.nOptions = 0x4;
        ASSERT_EQ(Halvorn(Axis(), charttest::kFrame, orientation), 0);
        // Two brackets beside each year, from the span's ends to the label.
        ASSERT_EQ(polylines.size(), 4u);
        const Box16 year = Drawn1(kOuter, -6, 0), q1 = Drawn1(kBase, -4, 0), q3 = Drawn1(kBase, -6, 2);
        const std::vector<INT16> &before = polylines[0], &after = polylines[1];
        // Three points each. The first bracket runs from the outer edge of Q1 towards the year
        // text, and the second leaves the text and reaches the far edge of Q3 at its middle point.
        ASSERT_EQ(before.size(), 6u);
        if (orientation == 0) {
            EXPECT_EQ(before[0], q1.left);
            EXPECT_EQ(before[1], q1.bottom);
            EXPECT_LT(before[4], year.left);
            EXPECT_GT(after[0], year.right);
            EXPECT_EQ(after[2], q3.right);
        } else {
            EXPECT_NEAR(before[1], q1.top, 1);
            EXPECT_GT(before[5], year.top);
            EXPECT_LT(after[1], year.bottom);
            EXPECT_NEAR(after[3], q3.bottom, 1);
        }
    }
    // No room beside a label as wide as its span: no brackets.
    Renew();
    MakeNested(1);
    graph->opt2D.nOptions = 0x4;
    ASSERT_EQ(Halvorn(Axis(), charttest::kFrame), 0);
    // The labels are still drawn, so the empty polyline list really comes from the lack of room.
    EXPECT_EQ(All(kOuter).size(), 6u);
    EXPECT_TRUE(polylines.empty());

    // Option bit 1: the years' row takes its level font.
    Renew();
    MakeNested(3);
    graph->opt2D.nOptions = 0x2;
    ASSERT_EQ(BindLevelFonts(graph), 0);
    ASSERT_GE(VarCount(graph->levelFonts), 1);
    graph->levelFonts.items[0].p->nSize = 777;
    ASSERT_EQ(Halvorn(Axis(), charttest::kFrame), 0);
    const Box16 row = Drawn1(kOuter, -6, 0);
    // Measuring with a copy keeps the graph's own font as the axis left it. The row's box must be
    // exactly as wide as the text in that font.
    FontInst levelFont = *graph->levelFonts.items[0].p;
    INT16 w = 32767, h = 32767;
    Get1LabelDimensions(env, "2024", &levelFont, &w, &h);
    EXPECT_EQ(row.right - row.left, w);
    EXPECT_EQ(All(kOuter)[0].size, 777);
    EXPECT_NE(All(kBase)[0].size, 777);
}

TEST_F(HostLevels, AutofitGrowsTheRowsFromTheBaseSize) {
    for (INT16 orientation : {INT16{0}, INT16{1}}) {
        SCOPED_TRACE(orientation);
        Renew();
        MakeNested(3);
        env->bMeasureText = 1;
        Axis().bAutoFit = 1;
        ASSERT_EQ(Halvorn(Axis(), charttest::kFrame, orientation), 0);
        // Read after drawing, since autofit may have changed the label font. The outer row is
        // sized from the fitted value.
        const INT32 base = std::abs(LabelFont().nSize);
        ASSERT_GT(base, 0);
        EXPECT_EQ(All(kBase)[0].size, LabelFont().nSize);
        // The result is cut to a whole number: a base of 333 gives 382 on a horizontal axis and
        // 366 on a vertical one.
        EXPECT_EQ(std::abs(All(kOuter)[0].size), static_cast<INT32>(base * (orientation ? 1.1 : 1.15)));
    }
    // Without measuring the sizes stay.
    Renew();
    MakeNested(3);
    env->bMeasureText = 0;
    Axis().bAutoFit = 1;
    ASSERT_EQ(Halvorn(Axis(), charttest::kFrame), 0);
    EXPECT_EQ(All(kOuter)[0].size, All(kBase)[0].size);
}

TEST_F(HostLevels, TheY1TitleKeepsTheOuterRoomOfAVerticalAxis) {
    // A frame close to the left edge: the label room is what limits.
    const Box16 frame = {-14000, 12000, 12000, -12000};
    double centre[2] = {};
    for (int shown = 0; shown < 2; ++shown) {
        Renew();
        MakeNested(3);
        Long();
        graph->LObj.showY1Title = shown ? 3 : 0;
        graph->LObj.fonts[kFontY1Title].nOrient = 8;
        ASSERT_EQ(Halvorn(Axis(), frame, 1), 0);
        // The label box ends 400 left of the axis and is as wide as the
        // room; a text too long for it is centred on it.
        const Box16 label = Drawn1(kBase, -4, 0);
        centre[shown] = (label.right + label.left) / 2.0;
    }
    // The title takes 1000 from the room. Without it (-14000 + 16383 - 400) * 0.94 is cut to 1864,
    // and with it to 924, so the label centre moves from -15332 to -14862.
    const INT32 room[2] = {static_cast<INT32>((frame.left + 16383 - 400) * 0.94),
                           static_cast<INT32>((frame.left + 15383 - 400) * 0.94)};
    for (int shown = 0; shown < 2; ++shown) EXPECT_NEAR(centre[shown], frame.left - 400 - room[shown] / 2.0, 1.0);
}

TEST_F(HostLevels, TheBoxBottomIsTheLowestRow) {
    MakeNested(3);
    Box16 box = charttest::kFrame;
    // Called directly because this test needs the box as the axis leaves it.
    Detect([&] {
        acctest::Bound bound(graph);
        return DoHalvornMDOrdAxis(env, graph, bound.get(), &Axis(), &box, 0, 0, 0);
    });
    // At or below the years' text, within one row of it.
    const Box16 year = Drawn1(kOuter, -6, 0);
    EXPECT_LE(box.bottom, year.bottom);
    // Together with the check above, this allows the bottom to lie below the years' text by less
    // than one row height.
    EXPECT_GT(box.bottom, year.bottom - (year.top - year.bottom));
    // Without a described group nothing is drawn and the box stays.
    Renew();
    MakeNested(3);
    sheet.nestedInfo.clear();
    // The first drawing moved the bottom edge, so the box is set back before checking that an
    // empty description leaves it alone.
    box = charttest::kFrame;
    Detect([&] {
        acctest::Bound bound(graph);
        return DoHalvornMDOrdAxis(env, graph, bound.get(), &Axis(), &box, 0, 0, 0);
    });
    EXPECT_TRUE(All(kBase).empty());
    EXPECT_EQ(box.bottom, charttest::kFrame.bottom);
}

}  // namespace
