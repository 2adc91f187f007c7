// Bar, line and area charts with the depth look: the frame's planes and
// their shades, the faces of each bar by the signs of the depth offset,
// the back-to-front order, ribbons of lines and the depth faces of areas,
// as the drawing procedures receive them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "chart_fixture.h"
#include "drawenv.h"
#include "recording_procs.h"
#include "vz_layout.h"
#include "core/vz_codes.h"

namespace {

using acctest::HostSheet;
using charttest::Call;

constexpr INT16 kFront = 286, kSide = 396, kFaces = 397, kArea = 256, kLine = 258;
using vzcodes::kNoDetect;

// A polygon as drawn, with the red of its fill at that moment.
struct Poly {
    INT16 id, series, group;
    UINT16 red;
    std::vector<Point2D> points;
};

std::vector<Poly> *&Polys() {
    static std::vector<Poly> *p = nullptr;
    return p;
}

INT16 KeepPoly(DrawEnvironment *, AreaInst *area, LineInst *, FontInst *, INT16 n, const INT16 *pts, INT16 id,
               INT16 s, INT16 g, void *, INT16) {
    Poly p{id, s, g, area ? area->color.red : UINT16{0}, {}};
    for (INT16 i = 0; i < n; ++i) p.points.push_back({pts[2 * i], pts[2 * i + 1]});
    if (Polys()) Polys()->push_back(p);
    return 0;
}

UINT16 Darker(UINT16 red, INT16 percent) { return static_cast<UINT16>(red / 100 * (100 - percent)); }

class DepthLook : public charttest::ChartTest {
protected:
    std::vector<Call> calls;
    std::vector<Poly> polys;

    void Make(const char *type, INT16 layout, HostSheet s, INT16 angle, INT16 percent) {
        ChartTest::Make(type, layout, std::move(s));
        graph->opt2D.bDepthLook = 1;
        graph->opt2D.nDepthAngle = angle;
        graph->opt2D.nDepthPercent = percent;
    }
    // The dry run lays the chart out; the drawer then draws again into the
    // recorders. The drawer's status.
    INT16 Draw(INT16 (*drawer)(DrawEnvironment *, Graph *, DataAccess *, INT16, INT16, INT16, INT16, INT16),
               INT16 orientation = 1) {
        EXPECT_EQ(DryRun(), 1);
        calls.clear();
        polys.clear();
        acctest::Bound b(graph);
        // The stack sums the pipeline keeps only for its own drawing.
        if (graph->opt2D.nRiserLayout == 1) DataLimStackedY(graph, b.get(), 0);
        if (graph->opt2D.nRiserLayout == 3) DataLimPercentY(graph, b.get(), 0);
        charttest::ProcRecorder rec(env, &calls);
        env->drawProcs.drawPolygon = KeepPoly;
        Polys() = &polys;
        const Box16 &f = graph->LObj.rcFrame;
        const INT16 status = drawer(env, graph, b.get(), f.left, f.top, f.right, f.bottom, orientation);
        Polys() = nullptr;
        return status;
    }
    std::vector<Poly> Of(std::initializer_list<INT16> ids) const {
        std::vector<Poly> out;
        for (const Poly &p : polys)
            if (std::find(ids.begin(), ids.end(), p.id) != ids.end()) out.push_back(p);
        return out;
    }
    // The frame's planes (series -4 - k) in drawing order.
    std::vector<Poly> Planes() const {
        std::vector<Poly> out;
        for (const Poly &p : polys)
            if (p.series <= -4 && p.series >= -8 && p.group == -3 && (p.id == 2 || p.id == kNoDetect))
                out.push_back(p);
        return out;
    }
    INT16 dx() const { return graph->opt2D.nShearDX; }
    INT16 dy() const { return graph->opt2D.nShearDY; }
};

TEST_F(DepthLook, FramePlanesFollowTheDepthAndDarkenInTurn) {
    const struct {
        INT16 angle, percent;
        std::vector<INT16> planes;   // 0 back, 1 left, 2 right, 3 top, 4 floor
    } cases[] = {
        {37, 70, {0, 1, 4}}, {143, 70, {0, 2, 4}}, {323, 70, {0, 1, 3}}, {217, 70, {0, 2, 3}},
        {37, 0, {0, 3, 4}},   // no depth: the top and floor are lines, the sides are not drawn
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.angle * 1000 + c.percent);
        Renew();
        Make("Bars", 0, HostSheet::Grid(2, 3), c.angle, c.percent);
        if (!graph->objAreas[2]) graph->objAreas[2] = AllocAreaInst();
        AreaInst *frame = graph->objAreas[2];
        ASSERT_NE(frame, nullptr);
        frame->color.red = 60000;
        frame->color.nPattern = 0;
        ASSERT_EQ(Draw(Bars2D), 0);
        const std::vector<Poly> planes = Planes();
        ASSERT_EQ(planes.size(), c.planes.size());
        const Box16 &f = graph->LObj.rcFrame;
        for (size_t i = 0; i < planes.size(); ++i) {
            EXPECT_EQ(planes[i].series, -4 - c.planes[i]);
            EXPECT_EQ(planes[i].red, Darker(60000, static_cast<INT16>(20 * i)));
        }
        EXPECT_EQ(planes[0].id, 2);
        EXPECT_EQ(planes[0].points[0].x, f.left + dx());
        EXPECT_EQ(planes[0].points[0].y, f.top + dy());
        EXPECT_EQ(planes[0].points[2].x, f.right + dx());
        EXPECT_EQ(planes[0].points[2].y, f.bottom + dy());
        EXPECT_EQ(frame->color.red, 60000);   // restored after every plane
    }
}

// The category axis counts its labels; the value axis keeps the divisions
// of its own scale, as the flat chart has them.
TEST_F(DepthLook, TheValueAxisKeepsItsDivisions) {
    Make("Bars", 0, HostSheet::Grid(2, 7), 37, 70);
    graph->opt2D.bDepthLook = 0;
    ASSERT_EQ(DryRun(), 1);
    const INT16 flat = graph->LObj.axes[kAxisY1].nDivisions;
    ASSERT_NE(flat, 7);
    graph->opt2D.bDepthLook = 1;
    ASSERT_EQ(DryRun(), 1);
    EXPECT_EQ(graph->LObj.axes[kAxisY1].nDivisions, flat);
    EXPECT_EQ(graph->LObj.axes[kAxisCategory].nDivisions, 7);
}

TEST_F(DepthLook, BarFacesBySignsOfTheDepth) {
    const struct {
        INT16 angle;
        // (object id, darkening) of the faces in drawing order
        std::vector<std::pair<INT16, INT16>> faces;
    } cases[] = {
        {37, {{kFront, 0}, {kSide, 25}, {kFaces, 40}}},    // end side and top
        {90, {{kFront, 0}, {kFaces, 20}}},                  // straight up: top only
        {143, {{kFront, 0}, {kFaces, 20}, {kFaces, 40}}},   // start side and top
        {323, {{kFront, 0}, {kSide, 25}, {kFaces, 40}}},    // end side and bottom
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.angle);
        Renew();
        Make("Bars", 0, HostSheet::Grid(1, 1), c.angle, 60);
        AreaInst *area = GetQDRColor(graph, 0, 0);
        ASSERT_NE(area, nullptr);
        area->color.red = 50000;
        ASSERT_EQ(Draw(Bars2D), 0);
        const std::vector<Poly> faces = Of({kFront, kSide, kFaces});
        ASSERT_EQ(faces.size(), c.faces.size());
        for (size_t i = 0; i < faces.size(); ++i) {
            EXPECT_EQ(faces[i].id, c.faces[i].first) << i;
            EXPECT_EQ(faces[i].red, Darker(50000, c.faces[i].second)) << i;
            EXPECT_TRUE(FaceVisible(&faces[i].points[0], &faces[i].points[1], &faces[i].points[2])) << i;
        }
        // The back of the box is the front moved by the depth offset.
        const Poly &front = faces[0];
        const Poly &side = faces[1];
        const auto moved = [&](const Point2D &p) {
            return std::any_of(side.points.begin(), side.points.end(), [&](const Point2D &q) {
                return q.x == p.x + dx() && q.y == p.y + dy();
            });
        };
        EXPECT_TRUE(std::any_of(front.points.begin(), front.points.end(), moved));
        EXPECT_EQ(area->color.red, 50000);   // the riser's own colour again
    }
}

TEST_F(DepthLook, StackedBarsLeftOfTheDepthDrawFromTheRight) {
    Make("Bars", 1, HostSheet::Grid(3, 4), 143, 50);   // dx < 0
    ASSERT_EQ(Draw(Bars2D), 0);
    ASSERT_LT(dx(), 0);
    const std::vector<Poly> fronts = Of({kFront});
    ASSERT_EQ(fronts.size(), 12u);
    EXPECT_EQ(fronts.front().group, 3);
    for (size_t i = 1; i < fronts.size(); ++i) {
        // Corner 0 is the last point of the front face.
        const Point2D &a = fronts[i - 1].points[3], &b = fronts[i].points[3];
        EXPECT_GE(a.x, b.x) << i;
        if (a.x == b.x) {
            EXPECT_LE(a.y, b.y) << i;   // upwards within a stack
        }
    }
}

TEST_F(DepthLook, MissingBarsAreSkippedAndManyBarsDetectOnlyTheFirstGroup) {
    HostSheet s = HostSheet::Grid(2, 3);
    s.refused.insert({0, 1});
    Make("Bars", 0, s, 37, 50);
    ASSERT_EQ(Draw(Bars2D), 0);
    for (const Poly &p : Of({kFront})) EXPECT_FALSE(p.series == 0 && p.group == 1);
    EXPECT_EQ(Of({kFront}).size(), 5u);

    Renew();
    Make("Bars", 0, HostSheet::Grid(1, 5001), 37, 50);
    graph->LObj.axes[kAxisCategory].nDisplayMode = 0;   // 5001 labels add nothing here
    graph->nRiserDetNodeLimit = 30000;                  // the graph's own limit would hide them all
    ASSERT_EQ(Draw(Bars2D), 0);
    const std::vector<Poly> fronts = Of({kFront});
    ASSERT_EQ(fronts.size(), 1u);
    EXPECT_EQ(fronts[0].group, 0);
    INT16 undetected = 0;
    for (const Poly &p : polys)
        if (p.id == kNoDetect && p.series == 0 && p.group > 0) ++undetected;
    EXPECT_EQ(undetected, 5000 * 3);   // front, side and top of every other bar
}

TEST_F(DepthLook, UnstackedLinesLieSliceBySliceFromTheBack) {
    HostSheet s = HostSheet::Grid(3, 4);
    for (auto &row : s.values) row = {10, 30, 20, 40};   // equal series: their ribbons differ only by depth
    Make("Lines", 0, s, 37, 90);
    ASSERT_EQ(Draw(Lines2D), 0);
    const std::vector<Poly> ribbons = Of({kLine});
    ASSERT_EQ(ribbons.size(), 9u);   // 3 segments per series
    const INT32 sx = dx() / 3, sy = dy() / 3;
    for (INT16 series = 0; series < 3; ++series) {
        const Poly &first = ribbons[3 * series];
        EXPECT_EQ(first.series, series);
        // From the same point: (n - s) slices less 30, (n - s - 1) slices plus 30.
        EXPECT_EQ(first.points[0].x - first.points[3].x, sx - 60);
        EXPECT_EQ(first.points[0].y - first.points[3].y, sy - 60);
        if (series > 0) {
            EXPECT_EQ(ribbons[3 * (series - 1)].points[0].x - first.points[0].x, sx);
            EXPECT_EQ(ribbons[3 * (series - 1)].points[0].y - first.points[0].y, sy);
        }
    }
    // The last series' near edge lies on the front plane, 30 units out.
    const Poly &last = ribbons[6];
    const Poly &deepest = ribbons[0];
    EXPECT_EQ(deepest.points[0].x - last.points[3].x, 3 * sx - 60);

    Renew();
    Make("Lines", 1, s, 37, 90);   // stacked: every ribbon spans the whole depth
    ASSERT_EQ(Draw(Lines2D), 0);
    for (const Poly &p : Of({kLine})) EXPECT_EQ(p.points[0].x - p.points[3].x, dx() - 60);
}

TEST_F(DepthLook, LineRibbonsStopAtTheRunsPoints) {
    HostSheet s = HostSheet::Grid(1, 5);
    s.refused.insert({0, 3});   // a run of three points, then one alone
    Make("Lines", 0, s, 37, 90);
    ASSERT_EQ(Draw(Lines2D), 0);
    // The run before the gap is flushed flat; the ribbons cover the last run
    // only, which has a single point and so no segment.
    EXPECT_TRUE(Of({kLine}).empty());
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const Call &c) { return c.slot == 10 && c.id == kLine; }),
              1);
}

TEST_F(DepthLook, AreasDrawDepthFacesThenFronts) {
    Make("Area", 0, HostSheet::Grid(2, 4), 37, 80);
    ASSERT_EQ(Draw(Area2D), 0);
    const std::vector<Poly> areas = Of({kArea});
    size_t firstFront = areas.size();
    for (size_t i = 0; i < areas.size(); ++i)
        if (areas[i].points.size() == 8 && firstFront == areas.size()) firstFront = i;
    ASSERT_LT(firstFront, areas.size());
    for (size_t i = 0; i < firstFront; ++i) {
        ASSERT_EQ(areas[i].points.size(), 4u);
        EXPECT_TRUE(FaceVisible(&areas[i].points[0], &areas[i].points[1], &areas[i].points[2])) << i;
    }
    INT16 fronts = 0;
    for (const Poly &p : areas) fronts += p.points.size() == 8;
    EXPECT_EQ(fronts, 2);

    Renew();
    Make("Area", 0, HostSheet::Grid(2, 1), 37, 80);
    EXPECT_EQ(DryRun(), 14);
}

// A second value axis: flagged without series on it, used by a series, or
// the split plot; each draws its frame.
TEST_F(DepthLook, SecondValueAxes) {
    for (int mode = 0; mode < 3; ++mode) {
        SCOPED_TRACE(mode);
        Renew();
        Make("Bars", 0, HostSheet::Grid(2, 3), 37, 70);
        graph->LObj.bDualY = mode != 2;
        graph->LObj.bSplit = mode == 2;
        if (mode == 1) {
            ASSERT_TRUE(VarResize(graph->DLObj.serDepLook, 2));
            graph->DLObj.serDepLook.items[1].bSecondAxis = 1;
        }
        EXPECT_EQ(Draw(Bars2D), 0);
        EXPECT_EQ(Of({kFront}).size(), 6u);
    }
}

// Chart files bring any angle and percentage: every one draws, none loops.
TEST_F(DepthLook, WildDepthSettingsDraw) {
    const struct {
        INT16 angle, percent;
    } cases[] = {{720, 50}, {-50, 50}, {37, 1000}, {37, -300}, {32767, 32767}, {-32768, -32768}};
    for (const char *type : {"Bars", "HBars", "Lines", "HLines", "Area", "HArea"})
        for (INT16 layout : {0, 1, 2})
            for (const auto &c : cases) {
                SCOPED_TRACE(std::string(type) + " " + std::to_string(layout) + " " + std::to_string(c.angle) + " " +
                             std::to_string(c.percent));
                Renew();
                Make(type, layout, HostSheet::Grid(2, 3), c.angle, c.percent);
                EXPECT_EQ(DryRun(), 1);
            }
}

}  // namespace
