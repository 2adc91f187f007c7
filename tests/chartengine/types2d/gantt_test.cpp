// Gantt charts through the pipeline's dispatch: the recorded faces of each
// bar against the value axis the drawing laid out, their order, shading and
// the series look they leave; the label and position callbacks directly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "chart_fixture.h"
#include "vz_pipeline.h"
#include "vz_types2d.h"

namespace {

using acctest::HostSheet;

constexpr INT16 kBar = 286;

// One row per series, (start, duration) of each group side by side.
HostSheet Tasks(const std::vector<std::vector<std::pair<REAL, REAL>>> &rows) {
    HostSheet s = HostSheet::Grid(static_cast<INT16>(rows.size()), static_cast<INT16>(rows[0].size() * 2));
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t g = 0; g < rows[r].size(); ++g) {
            s.values[r][2 * g] = rows[r][g].first;
            s.values[r][2 * g + 1] = rows[r][g].second;
        }
    return s;
}

struct Face {
    INT16 id, series, group;
    std::vector<std::pair<INT32, INT32>> points;
    UINT16 red;
    INT16 state, pattern, hatch;
    INT32 MinX() const { return std::min_element(points.begin(), points.end())->first; }
    INT32 MaxX() const { return std::max_element(points.begin(), points.end())->first; }
    INT32 MinY() const {
        INT32 v = INT32_MAX;
        for (const auto &p : points) v = std::min(v, p.second);
        return v;
    }
    INT32 MaxY() const {
        INT32 v = INT32_MIN;
        for (const auto &p : points) v = std::max(v, p.second);
        return v;
    }
};

std::vector<Face> *gFaces = nullptr;

class GanttCharts : public charttest::ChartTest {
protected:
    std::vector<Face> faces;
    INT16 drawerStatus = 0;

    // Draws through the dispatch into a recorder after the dry run.
    INT16 Draw() {
        faces.clear();
        gFaces = &faces;
        DrawProcs procs = env->drawProcs;
        procs.drawPolygon = [](DrawEnvironment *, AreaInst *area, LineInst *, FontInst *, INT16 n, const INT16 *pts,
                               INT16 id, INT16 s, INT16 g, void *, INT16) -> INT16 {
            Face f{id, s, g, {}, 0, 0, 0, 0};
            for (INT16 i = 0; i < n; ++i) f.points.push_back({pts[2 * i], pts[2 * i + 1]});
            if (area) f.red = area->color.red, f.state = area->color.nColorState, f.pattern = area->color.nPattern,
                      f.hatch = area->nHatch;
            gFaces->push_back(f);
            return 0;
        };
        const INT16 status = DryRunThenRedraw(procs, &drawerStatus);
        gFaces = nullptr;
        return status;
    }
    std::vector<Face> Bars() const {
        std::vector<Face> out;
        for (const Face &f : faces)
            if (f.id == kBar) out.push_back(f);
        return out;
    }
    // Where the laid-out value axis puts a value across the frame.
    INT32 X(REAL v) const {
        const NumAxis &a = graph->LObj.axes[kAxisY1];
        const Box16 f = graph->LObj.rcFrame;
        return f.left + static_cast<INT32>((v - a.fDrawStart) / (a.fDrawEnd - a.fDrawStart) * (f.right - f.left));
    }
    void DepthLook(INT16 angle, INT16 percent) {
        graph->opt2D.bDepthLook = 1;
        graph->opt2D.nDepthAngle = angle;
        graph->opt2D.nDepthPercent = percent;
    }
};

TEST_F(GanttCharts, WithoutDepthEveryFaceLiesOnTheFrontAndGroupsRunDown) {
    Make("Gantt", 0, Tasks({{{2, 5}, {4, 3}}}));
    graph->opt2D.nGap = 50;  // slots apart, so that neither box overlaps the other
    ASSERT_EQ(Draw(), 1);
    ASSERT_EQ(drawerStatus, 0);
    EXPECT_EQ(graph->opt2D.nRiserLayout, 2);
    const std::vector<Face> bars = Bars();
    ASSERT_FALSE(bars.empty());
    for (INT16 g = 0; g < 2; ++g) {
        SCOPED_TRACE(g);
        std::vector<Face> own;
        for (const Face &f : bars)
            if (f.group == g) own.push_back(f);
        ASSERT_FALSE(own.empty());
        const Face &front = own[0];
        const REAL start = g == 0 ? 2 : 4, end = g == 0 ? 7 : 7;
        EXPECT_NEAR(front.MinX(), X(start), 1);
        EXPECT_NEAR(front.MaxX(), X(end), 1);
        // The box collapses onto its front: the other faces drawn are its
        // edges.
        for (const Face &f : own) {
            EXPECT_GE(f.MinX(), front.MinX());
            EXPECT_LE(f.MaxX(), front.MaxX());
            EXPECT_GE(f.MinY(), front.MinY());
            EXPECT_LE(f.MaxY(), front.MaxY());
        }
    }
    // The first group at the top; the lower bar, nearer the lower left,
    // is drawn first.
    const auto first = std::find_if(bars.begin(), bars.end(), [](const Face &f) { return f.group == 0; });
    const auto second = std::find_if(bars.begin(), bars.end(), [](const Face &f) { return f.group == 1; });
    EXPECT_GT(first->MinY(), second->MaxY());
    EXPECT_LT(second - bars.begin(), first - bars.begin());
}

TEST_F(GanttCharts, SeenFacesDarkenByTwentyPercentAndTheSeriesLookIsKept) {
    Make("Gantt", 0, Tasks({{{2, 5}}}));
    DepthLook(45, 100);
    ASSERT_TRUE(BindColors(graph, 1) == 0);
    AreaInst *area = GetQDRColor(graph, 0, 0);
    ASSERT_NE(area, nullptr);
    area->color.red = 50000;
    area->nHatch = 3;
    const ColorInst before = area->color;
    ASSERT_EQ(Draw(), 1);
    const std::vector<Face> bars = Bars();
    // Front, right end and top are seen with the back up and to the right.
    ASSERT_EQ(bars.size(), 3u);
    const UINT16 expected[3] = {50000, 500 * 80, 500 * 60};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(bars[i].red, expected[i]) << i;
        EXPECT_EQ(bars[i].hatch, 0) << i;      // drawn plain under the depth look
        EXPECT_EQ(bars[i].pattern, 0) << i;
    }
    EXPECT_EQ(bars[0].state, 1);
    EXPECT_EQ(bars[1].state, -2);
    // The right end's back edge lies off the front by the depth shear.
    EXPECT_GT(bars[1].MaxX(), bars[0].MaxX());
    EXPECT_GT(bars[2].MaxY(), bars[0].MaxY());
    EXPECT_EQ(area->color.red, before.red);
    EXPECT_EQ(area->color.nColorState, before.nColorState);
    EXPECT_EQ(area->color.nPattern, before.nPattern);
    EXPECT_EQ(area->nHatch, 3);
}

TEST_F(GanttCharts, BarEndsAreOrderedAndMissingOrNonFiniteBarsSkipped) {
    const REAL nan = std::numeric_limits<REAL>::quiet_NaN();
    HostSheet s = Tasks({{{10, -4}, {3, nan}, {5, 2}, {4, 1}}});
    s.refused = {{0, 7}};  // group 3's duration
    Make("Gantt", 0, s);
    // A fixed range, as the NaN would otherwise reach the data limits.
    ScaleSettings &range = graph->DLObj.scales[1];
    range.nScaleMode = 1;
    range.fManualMin = 0;
    range.fManualMax = 12;
    ASSERT_EQ(Draw(), 1);
    EXPECT_EQ(drawerStatus, 0);
    std::vector<INT16> groups;
    for (const Face &f : Bars())
        if (std::find(groups.begin(), groups.end(), f.group) == groups.end()) groups.push_back(f.group);
    std::sort(groups.begin(), groups.end());
    EXPECT_EQ(groups, (std::vector<INT16>{0, 2}));
    const auto neg = std::find_if(faces.begin(), faces.end(), [](const Face &f) { return f.group == 0; });
    ASSERT_NE(neg, faces.end());
    EXPECT_NEAR(neg->MinX(), X(6), 1);
    EXPECT_NEAR(neg->MaxX(), X(10), 1);
}

TEST_F(GanttCharts, LogarithmicAxisSpansTheLogarithmsOfBothEnds) {
    Make("Gantt", 0, Tasks({{{10, 90}}}));
    graph->DLObj.scales[1].bLog = 1;
    ASSERT_EQ(Draw(), 1);
    const std::vector<Face> bars = Bars();
    ASSERT_FALSE(bars.empty());
    EXPECT_NEAR(bars[0].MinX(), X(1), 1);  // log10(10)
    EXPECT_NEAR(bars[0].MaxX(), X(2), 1);  // log10(10 + 90)
    acctest::Bound b(graph);
    AxisSpace space{};
    space.plotBox = graph->LObj.rcFrame;
    space.pValueAxis = &graph->LObj.axes[kAxisY1];
    space.pValueSettings = &graph->DLObj.scales[1];
    space.nLabelledItem = 1;
    AccSetCurNode(b.get(), 0, 0);
    Box16 box{};
    ASSERT_EQ(GANTT_GetDTXTPos(b.get(), &space, 0, 0, 0, &box, nullptr, 0, 0), 1);
    EXPECT_EQ(box.left, bars[0].MinX());
    EXPECT_EQ(box.right, bars[0].MaxX());
}

TEST_F(GanttCharts, LabelShowsTheDurationOnlyForLabelledItemOne) {
    Make("Gantt", 0, Tasks({{{2, -5}}}));
    ASSERT_EQ(Draw(), 1);
    acctest::Bound b(graph);
    AxisSpace space{};
    space.plotBox = graph->LObj.rcFrame;
    space.pValueAxis = &graph->LObj.axes[kAxisY1];
    space.pValueSettings = &graph->DLObj.scales[1];
    SetOrdSpacing(graph, &space.ord, 1, 1, static_cast<INT16>(space.plotBox.top - space.plotBox.bottom), 1);
    const struct {
        INT16 labelled, answer;
    } cases[] = {{1, 1}, {0, 0}, {2, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.labelled);
        space.nLabelledItem = c.labelled;
        AccSetCurNode(b.get(), 0, 0);
        Box16 box{};
        char text[256] = "untouched";
        EXPECT_EQ(GANTT_GetDTXTPos(b.get(), &space, 0, 0, 0, &box, text, 0, 0), c.answer);
        if (!c.answer) {
            EXPECT_STREQ(text, "untouched");
            continue;
        }
        char expected[256] = {};
        StdFormat(-5, graph->DLObj.scales[1].nFormat, expected);
        EXPECT_STREQ(text, expected);
        EXPECT_NEAR(box.left, X(-3), 1);
        EXPECT_NEAR(box.right, X(2), 1);
        REAL e1 = 0, e2 = 0;
        NumWhereOrdBar(&space.ord, 0, 0, 0, &e1, &e2);
        EXPECT_EQ(box.top, space.plotBox.bottom + static_cast<INT32>(e1));
        EXPECT_EQ(box.bottom, space.plotBox.bottom + static_cast<INT32>(e2));
    }
}

TEST_F(GanttCharts, CompareGanttBarsOrdersByCornerZeroNearTheLowerLeft) {
    Point3 near[8] = {{-16000, -16000, 0}}, far[8] = {{100, 100, 0}};
    const BoxSortRecord a{near, 0, 0, 0, 0, 0}, b{far, 1, 0, 0, 0, 0}, c{far, 0, 0, 0, 0, 0};
    EXPECT_EQ(CompareGanttBars(&a, &b), -1);
    EXPECT_EQ(CompareGanttBars(&b, &a), 1);
    EXPECT_EQ(CompareGanttBars(&a, &c), 0);  // the same bar number
}

// More bars than the graph's detection limit (512 at allocation), boxes
// touching their neighbours under the depth look.
TEST_F(GanttCharts, ManyBarsDrawWithoutDetectionAndEnd) {
    constexpr int kMany = 600;
    std::vector<std::pair<REAL, REAL>> row;
    for (int g = 0; g < kMany; ++g) row.push_back({g % 7, 1 + g % 3});
    Make("Gantt", 0, Tasks({row}));
    DepthLook(37, 70);
    ASSERT_EQ(Draw(), 1);
    EXPECT_EQ(drawerStatus, 0);
    EXPECT_EQ(graph->bNoDataDetect, 1);
    EXPECT_EQ(Bars().size(), 0u);  // every face drawn without a detection id
    EXPECT_GE(faces.size(), static_cast<size_t>(kMany));
}

}  // namespace
