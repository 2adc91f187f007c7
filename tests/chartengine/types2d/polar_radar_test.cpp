// Radar and polar charts and their circle axes: what the drawers hand the
// recording procedures, against points computed from the circle, the start
// angle and the axis scales the drawing laid out (cosines and sines here,
// not the engine's ellipse walk).
#include <gtest/gtest.h>

#include <algorithm>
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
using Pt = std::pair<INT32, INT32>;

constexpr INT16 kArea = 256, kLine = 258, kMarker = 259, kY1Axis = 295, kConnected = 282, kMean = 269;
constexpr INT16 kMajorCircle = 297, kMinorCircle = 298;
constexpr INT16 kMajorGrid = 701, kMinorGrid = 702;   // the tick records' ids, set by the tests
constexpr REAL kPi = 3.14159265358979323846;

struct Circle {
    REAL cx, cy, rx, ry;
    // The point at an angle in degrees and a share of the radius.
    Pt At(REAL degrees, REAL share) const {
        const REAL t = degrees * kPi / 180;
        return {static_cast<INT32>(std::lround(cx + share * rx * std::cos(t))),
                static_cast<INT32>(std::lround(cy + share * ry * std::sin(t)))};
    }
};

Pt Centre(const Call &c) {
    INT32 lx = INT32_MAX, hx = INT32_MIN, ly = INT32_MAX, hy = INT32_MIN;
    for (const Pt &p : c.points) {
        lx = std::min(lx, p.first), hx = std::max(hx, p.first);
        ly = std::min(ly, p.second), hy = std::max(hy, p.second);
    }
    return {(lx + hx) / 2, (ly + hy) / 2};
}

// The pixel-free tolerance: the rim walk rounds to whole degrees and units.
void ExpectNear(const Pt &got, const Pt &want, INT32 tolerance = 3) {
    EXPECT_NEAR(got.first, want.first, tolerance);
    EXPECT_NEAR(got.second, want.second, tolerance);
}

// One series row of (angle, radius) points side by side.
HostSheet PolarPoints(const std::vector<std::pair<REAL, REAL>> &points) {
    HostSheet s = HostSheet::Grid(1, static_cast<INT16>(2 * points.size()));
    for (size_t g = 0; g < points.size(); ++g) {
        s.values[0][2 * g] = points[g].first;
        s.values[0][2 * g + 1] = points[g].second;
    }
    return s;
}

HostSheet Rows(const std::vector<std::vector<REAL>> &rows) {
    HostSheet s = HostSheet::Grid(static_cast<INT16>(rows.size()), static_cast<INT16>(rows[0].size()));
    for (size_t r = 0; r < rows.size(); ++r) s.values[r] = rows[r];
    return s;
}

class PolarRadar : public charttest::ChartTest {
protected:
    std::vector<Call> calls;
    INT16 drawerStatus = 0;

    static void SetUpTestSuite() { InitVZGLIB(); }
    static void TearDownTestSuite() { FiniVZGLIB(); }

    void Chart(const char *type, INT16 layout, HostSheet s) {
        Make(type, layout, std::move(s));
        env->bMeasureText = 0;
    }
    // Fixed scale of a value axis (settings index 0 angle, 1 first radial)
    // in a number of intervals (0: the scale's own).
    void Scale(int index, REAL low, REAL high, INT16 intervals = 0, bool log = false) {
        ScaleSettings &s = graph->DLObj.scales[index];
        s.nScaleMode = 1;
        s.fManualMin = low;
        s.fManualMax = high;
        s.bFixedDivs = intervals ? 1 : 0;
        s.nDivisions = static_cast<INT16>(intervals - 1);
        s.bLog = log ? 1 : 0;
    }
    void StartAngle(INT16 degrees) { graph->file.l2081[11] = degrees; }
    void Styles(std::initializer_list<INT16> styles) {
        ASSERT_TRUE(VarResize(graph->LObj.seriesStyles, static_cast<INT32>(styles.size())));
        INT16 s = 0;
        for (INT16 v : styles) graph->LObj.seriesStyles.items[s++] = v;
    }
    // Drawn again by the type's entry in the circle box the pipeline hands it.
    INT16 Draw() { return RedrawByEntry(PerfectCircle(env, &graph->LObj.rcFrame), &calls, &drawerStatus); }
    Circle Round() {
        const Box16 b = PerfectCircle(env, &graph->LObj.rcFrame);
        return {(b.left + b.right) / 2.0, (b.top + b.bottom) / 2.0, std::abs(b.right - b.left) / 2.0,
                std::abs(b.top - b.bottom) / 2.0};
    }
    // Calls of an object (any with id -1) through a procedure (any with -1).
    std::vector<Call> Of(INT16 id, int slot = -1) const {
        std::vector<Call> out;
        for (const Call &c : calls)
            if ((id < 0 || c.id == id) && (slot < 0 || c.slot == slot)) out.push_back(c);
        return out;
    }
    // Label boxes exactly as the drawers ask for them (not fitted to the text).
    static void UnfittedLabels(NumAxis &axis) {
        axis.pLabelFont->nHJust = 3;
        axis.pLabelFont->nVJust = 3;
    }
    // The share of the radius a value takes on the first radial axis.
    REAL Share(REAL v) const {
        const NumAxis &y = graph->LObj.axes[kAxisY1];
        if (graph->DLObj.scales[1].bLog) v = std::log10(v);
        return (v - y.fDrawStart) / (y.fDrawEnd - y.fDrawStart);
    }
    void Grid(NumAxis &axis, bool major, bool minor, INT16 minorCount = 0) {
        axis.majorTick = {major ? INT16(1) : INT16(0), 1, 0, kMajorGrid, 0};
        axis.minorTick = {minor ? INT16(1) : INT16(0), 1, 0, kMinorGrid, 0};
        axis.nMinorCount = minorCount;
    }
};

TEST_F(PolarRadar, RadarGroupsGoRoundFromTheStartAngleAndValuesOutToTheRim) {
    const struct {
        INT16 start;
        REAL first;          // degrees of group 0; each next group a quarter turn on
    } cases[] = {{0, 45}, {90, 135}, {-45, 0}, {360 + 90, 135}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.start);
        Renew();
        // Maximum, minimum, middle and maximum of a 0..100 radial axis.
        Chart("Radar", 0, Rows({{100, 0, 50, 100}}));
        Scale(1, 0, 100, 4);
        StartAngle(c.start);
        ASSERT_EQ(Draw(), 1);
        EXPECT_EQ(drawerStatus, 0);
        const std::vector<Call> line = Of(kLine, 10);
        ASSERT_EQ(line.size(), 1u);
        ASSERT_EQ(line[0].points.size(), 5u);
        const Circle circle = Round();
        const REAL values[] = {100, 0, 50, 100};
        for (int g = 0; g < 4; ++g) {
            SCOPED_TRACE(g);
            ExpectNear(line[0].points[g], circle.At(c.first + 90 * g, Share(values[g])));
        }
        // A closed line: the first point again; the minimum at the centre.
        EXPECT_EQ(line[0].points[4], line[0].points[0]);
        ExpectNear(line[0].points[1], circle.At(0, 0), 1);
    }
}

TEST_F(PolarRadar, ASeriesOnTheSecondAxisUsesTheSecondSpaceOnlyWhenTheAxisIsSplit) {
    for (INT16 split : {0, 1}) {
        SCOPED_TRACE(split);
        Renew();
        Chart("Radar", 0, Rows({{10, 20, 30, 40}, {10, 20, 30, 40}}));
        Scale(1, 0, 40, 4);
        Scale(2, 0, 80, 4);
        graph->LObj.bDualY = 1;
        graph->LObj.bSplit = split;
        ASSERT_TRUE(VarResize(graph->DLObj.serDepLook, 2));
        graph->DLObj.serDepLook.items[1].bSecondAxis = 1;
        ASSERT_EQ(Draw(), 1);
        const std::vector<Call> lines = Of(kLine, 10);
        ASSERT_EQ(lines.size(), 2u);
        ASSERT_EQ(lines[1].points.size(), 5u);
        const REAL top = split ? 80 : 40;
        for (int g = 0; g < 4; ++g) ExpectNear(lines[1].points[g], Round().At(45 + 90 * g, (g + 1) * 10 / top));
    }
}

TEST_F(PolarRadar, SeriesStylesChooseLinesAndMarkers) {
    const struct {
        const char *type;
        INT16 style;
        size_t lines, markers;
    } cases[] = {{"Radar", 0, 1, 3}, {"Radar", 1, 0, 3}, {"Radar", 2, 1, 0},
                 {"Polar", 0, 1, 3}, {"Polar", 1, 1, 3}, {"Polar", 2, 1, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " style " + std::to_string(c.style));
        Renew();
        if (c.type[0] == 'R')
            Chart(c.type, 0, Rows({{10, 20, 30}}));
        else
            Chart(c.type, 0, PolarPoints({{10, 1}, {100, 2}, {200, 3}}));
        Styles({c.style});
        ASSERT_EQ(Draw(), 1);
        EXPECT_EQ(Of(kLine).size(), c.lines);
        EXPECT_EQ(Of(kMarker).size(), c.markers);
    }
}

TEST_F(PolarRadar, AutomaticMarkersAreSizedAcrossTheCircleWhateverTheStraightAxes) {
    for (INT16 mask : {0, 4, 15}) {
        SCOPED_TRACE(mask);
        Renew();
        // Thirty groups: below the cap of 750.
        Chart("Radar", 0, HostSheet::Grid(1, 30));
        graph->polar.spokeMasks[0] = mask;
        ASSERT_EQ(Draw(), 1);
        const std::vector<Call> markers = Of(kMarker);
        ASSERT_EQ(markers.size(), 30u);
        // As along an axis across the diameter with a division per group.
        const Box16 circle = PerfectCircle(env, &graph->LObj.rcFrame);
        const INT32 size = static_cast<INT32>(0.9 * (circle.right - circle.left) / 31);
        ASSERT_LT(size, 750);
        // Square on the device: the larger side keeps the size.
        const INT32 w = markers[0].points[1].first - markers[0].points[0].first;
        const INT32 h = markers[0].points[0].second - markers[0].points[1].second;
        EXPECT_NEAR(std::max(w, h), size / 2 * 2, 1);
    }
}

TEST_F(PolarRadar, OnePlacedRadarPointDrawsATwoPointLineAndItsMarker) {
    HostSheet s = Rows({{10, 20, 30, 40}});
    s.refused = {{0, 0}, {0, 2}, {0, 3}};
    Chart("Radar", 0, std::move(s));
    Scale(1, 0, 40, 4);
    ASSERT_EQ(Draw(), 1);
    const std::vector<Call> line = Of(kLine, 10), markers = Of(kMarker);
    ASSERT_EQ(line.size(), 1u);
    ASSERT_EQ(line[0].points.size(), 2u);
    EXPECT_EQ(line[0].points[0], line[0].points[1]);
    ASSERT_EQ(markers.size(), 1u);
    ExpectNear(Centre(markers[0]), line[0].points[0], 1);
    ExpectNear(line[0].points[0], Round().At(45 + 90, Share(20)));
}

TEST_F(PolarRadar, FilledRadarIsOnePolygonOfThePlacedPoints) {
    HostSheet s = Rows({{10, 20, 30, 40, 50}, {5, 5, 5, 5, 5}});
    s.refused = {{0, 1}};
    Chart("URadarArea", 0, std::move(s));
    Scale(1, 0, 50, 5);
    // Coloured by group: the polygon's colour must come from within the table.
    graph->LObj.bColorBySeries = 0;
    ASSERT_EQ(Draw(), 1);
    const std::vector<Call> polygons = Of(kArea, 9);
    ASSERT_EQ(polygons.size(), 2u);
    EXPECT_EQ(polygons[0].points.size(), 4u);
    EXPECT_EQ(polygons[1].points.size(), 5u);
    EXPECT_EQ(polygons[0].group, -3);
    ExpectNear(polygons[0].points[1], Round().At(360.0 * 2.5 / 5, Share(30)));
}

TEST_F(PolarRadar, StackedBandsJoinAndAMissingValueLeavesABandOfNoThickness) {
    HostSheet s = Rows({{10, 20, 30, 40}, {5, 5, 5, 5}});
    s.refused = {{1, 2}};
    Chart("Radar", 1, std::move(s));
    Scale(1, 0, 60, 6);
    ASSERT_EQ(Draw(), 1);
    EXPECT_EQ(drawerStatus, 0);
    const std::vector<Call> quads = Of(kArea, 9);
    ASSERT_EQ(quads.size(), 8u);   // four a series: three between groups, one closing
    const Circle circle = Round();
    const REAL sums[2][4] = {{10, 20, 30, 40}, {15, 25, 30, 45}};
    for (int s = 0; s < 2; ++s)
        for (int g = 0; g < 3; ++g) {
            SCOPED_TRACE(std::to_string(s) + "/" + std::to_string(g));
            const Call &q = quads[4 * s + g];
            EXPECT_EQ(q.series, s);
            EXPECT_EQ(q.group, g);
            ASSERT_EQ(q.points.size(), 4u);
            // outer g, outer g + 1, inner g + 1, inner g
            ExpectNear(q.points[0], circle.At(45 + 90 * g, Share(sums[s][g])));
            ExpectNear(q.points[1], circle.At(45 + 90 * (g + 1), Share(sums[s][g + 1])));
            const REAL base[2] = {s ? sums[0][g + 1] : 0, s ? sums[0][g] : 0};
            ExpectNear(q.points[2], circle.At(45 + 90 * (g + 1), Share(base[0])));
            ExpectNear(q.points[3], circle.At(45 + 90 * g, Share(base[1])));
        }
    // The missing value of series 1 at group 2: both ends at the stack's level.
    EXPECT_EQ(quads[5].points[1], quads[5].points[2]);
    EXPECT_EQ(quads[6].points[0], quads[6].points[3]);
    // The closing quad carries the last group.
    EXPECT_EQ(quads[3].group, 3);
}

TEST_F(PolarRadar, StackedRadarSeriesLineFollowsTheBandsOuterEdge) {
    Chart("Radar", 1, Rows({{10, 20, 30, 40}, {5, 5, 5, 5}}));
    Scale(1, 0, 60, 6);
    ASSERT_TRUE(VarResize(graph->DLObj.serDepLook, 2));
    graph->DLObj.serDepLook.items[1].bSeriesLine = 1;
    ASSERT_EQ(Draw(), 1);
    const std::vector<Call> lines = Of(kConnected, 10);
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0].points.size(), 4u);
    const REAL sums[4] = {15, 25, 35, 45};
    for (int g = 0; g < 4; ++g) ExpectNear(lines[0].points[g], Round().At(45 + 90 * g, Share(sums[g])));
}

TEST_F(PolarRadar, MeanLineOfARadarIsACircleAtTheMean) {
    Chart("Radar", 0, Rows({{10, 20, 30, 40}}));
    Scale(1, 0, 50, 5);
    ASSERT_TRUE(VarResize(graph->DLObj.serDepLook, 1));
    graph->DLObj.serDepLook.items[0].bMeanLine = 1;
    ASSERT_EQ(Draw(), 1);
    const std::vector<Call> mean = Of(kMean, 10);
    ASSERT_EQ(mean.size(), 1u);
    ASSERT_GE(mean[0].points.size(), 2u);
    const Circle circle = Round();
    const REAL r = Share(25);
    for (const Pt &p : mean[0].points) {
        const REAL dx = (p.first - circle.cx) / circle.rx, dy = (p.second - circle.cy) / circle.ry;
        EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), r, 0.01);
    }
}

TEST_F(PolarRadar, PolarPointsLieAtTheirAnglesAndLogarithmicRadii) {
    const std::vector<std::pair<REAL, REAL>> points = {{0, 1}, {90, 10}, {200, 100}, {300, 1000}};
    for (INT16 start : {0, 90}) {
        SCOPED_TRACE(start);
        Renew();
        Chart("Polar", 0, PolarPoints(points));
        Scale(0, 0, 360, 4);
        Scale(1, 1, 1000, 3, true);
        StartAngle(start);
        ASSERT_EQ(Draw(), 1);
        const std::vector<Call> line = Of(kLine, 10);
        ASSERT_EQ(line.size(), 1u);
        ASSERT_EQ(line[0].points.size(), points.size());
        const NumAxis &a = graph->LObj.axes[kAxisXValue];
        for (size_t g = 0; g < points.size(); ++g) {
            SCOPED_TRACE(g);
            const REAL degrees = start + (points[g].first - a.fDrawStart) / (a.fDrawEnd - a.fDrawStart) * 360;
            ExpectNear(line[0].points[g], Round().At(degrees, Share(points[g].second)));
        }
    }
}

TEST_F(PolarRadar, SpokeMaskChoosesTheStraightValueAxes) {
    // The labels of one straight axis, then as many sets as bits set.
    const struct {
        INT16 mask, axes;
    } cases[] = {{4, 1}, {15, 4}, {0, 0}, {3, 2}, {8, 1}, {-16, 0}};
    size_t perAxis = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mask);
        Renew();
        Chart("Radar", 0, Rows({{10, 20, 30}}));
        Scale(1, 0, 40, 4);
        graph->polar.spokeMasks[0] = c.mask;
        ASSERT_EQ(Draw(), 1);
        const size_t labels = Of(296, 11).size();
        if (c.mask == 4) perAxis = labels;
        ASSERT_GT(perAxis, 0u);
        EXPECT_EQ(labels, c.axes * perAxis);
    }
}

TEST_F(PolarRadar, RadialGridCirclesAtTheScaleAndMinorCirclesBetween) {
    const struct {
        INT16 minorCount;
        size_t minors;
    } cases[] = {{0, 0}, {1, 4}, {3, 12}, {-7, 0}, {32767, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.minorCount);
        Renew();
        Chart("Radar", 0, Rows({{10, 20, 30}}));
        Scale(1, 0, 40, 4);
        graph->DLObj.scales[1].bFixedMinor = 1;
        graph->DLObj.scales[1].nMinorCount = c.minorCount;
        NumAxis &y = graph->LObj.axes[kAxisY1];
        Grid(y, true, true);
        y.majorTick.nObjectId = y.minorTick.nObjectId = 0;
        ASSERT_EQ(Draw(), 1);
        const std::vector<Call> majors = Of(kMajorCircle, 3), minors = Of(kMinorCircle, 3);
        // 0, 10, 20, 30, 40: the first a point at the centre, the last the rim.
        ASSERT_EQ(majors.size(), 5u);
        const Circle circle = Round();
        for (size_t i = 0; i < majors.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(majors[i].points[1].first, circle.cx + i / 4.0 * circle.rx, 2);
            EXPECT_EQ(majors[i].series, static_cast<INT16>(-4 - i));
        }
        EXPECT_EQ(minors.size(), c.minors);
        if (c.minors == 4) {
            EXPECT_NEAR(minors[0].points[1].first, circle.cx + circle.rx / 8, 2);
        }
    }
}

TEST_F(PolarRadar, FullTurnAngleAxisLabelsOnceAroundTheRim) {
    Chart("Polar", 0, PolarPoints({{10, 1}, {100, 2}}));
    Scale(0, 0, 360, 4);
    Scale(1, 0, 4, 4);
    UnfittedLabels(graph->LObj.axes[kAxisXValue]);
    ASSERT_EQ(Draw(), 1);
    std::vector<Call> labels = Of(graph->LObj.axes[kAxisXValue].nObjectId, 11);
    std::vector<std::string> texts;
    for (const Call &l : labels) texts.push_back(l.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"0", "90", "180", "270"}));
    // 90 stands centred above 12 o'clock, 180 left of 9 o'clock.
    const Circle circle = Round();
    ASSERT_EQ(labels.size(), 4u);
    EXPECT_NEAR(Centre(labels[1]).first, circle.cx, 2);
    EXPECT_GT(labels[1].points[1].second, circle.cy + circle.ry - 2);
    EXPECT_LT(labels[2].points[1].first, circle.cx - circle.rx + 2);
    EXPECT_NEAR(Centre(labels[2]).second, circle.cy, 2);
}

TEST_F(PolarRadar, AngularGridSpokesNeedWholeRadialStepsWithinTheRange) {
    // Radial 0..100 by 1, 2 or 4 divisions: a step of 100 fits no whole step
    // into half the range, 50 fits one (major) but none into 0.4 of it, 25
    // fits into both. Minor spokes split each quarter turn, but never closer
    // than a degree.
    const struct {
        INT16 divisions, minorCount;
        size_t majors, minors;
    } cases[] = {{1, 1, 0, 0}, {2, 1, 4, 0}, {4, 1, 4, 4}, {4, 3, 4, 12}, {4, 80, 4, 320}, {4, 400, 4, 0},
                 {4, 0, 4, 0}, {4, -3, 4, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.divisions) + " divisions, minor " + std::to_string(c.minorCount));
        Renew();
        Chart("Polar", 0, PolarPoints({{10, 20}, {100, 40}}));
        Scale(0, 0, 360, 4);
        Scale(1, 0, 100, c.divisions);
        graph->DLObj.scales[0].bFixedMinor = 1;
        graph->DLObj.scales[0].nMinorCount = c.minorCount;
        Grid(graph->LObj.axes[kAxisXValue], true, true);
        ASSERT_EQ(Draw(), 1);
        ASSERT_NEAR(graph->LObj.axes[kAxisY1].fStep, 100.0 / c.divisions, 1e-9);
        const std::vector<Call> majors = Of(kMajorGrid, 0), minors = Of(kMinorGrid, 0);
        // Four spokes at the quarter turns (the full turn's last on the first).
        EXPECT_EQ(majors.size(), c.majors);
        EXPECT_EQ(minors.size(), c.minors);
        if (!c.majors) continue;
        // Major spokes from the rim in to the radius the whole steps leave.
        const Circle circle = Round();
        const REAL inner = 1 - 50.0 / 100;
        ExpectNear(Pt{majors[1].points[0]}, circle.At(90, 1));
        ExpectNear(Pt{majors[1].points[1]}, circle.At(90, inner));
    }
}

TEST_F(PolarRadar, CategoryNamesStandBeyondTheRimAlignedByTheirSide) {
    Chart("Radar", 0, Rows({{10, 20, 30, 40}}));
    Scale(1, 0, 40, 4);
    StartAngle(-45);    // groups at 0, 90, 180 and 270 degrees
    NumAxis &cat = graph->LObj.axes[kAxisCategory];
    cat.majorTick = {1, 1, 0, kMajorGrid, 0};
    UnfittedLabels(cat);
    ASSERT_EQ(Draw(), 1);
    const std::vector<Call> names = Of(cat.nObjectId, 11), spokes = Of(kMajorGrid, 0);
    ASSERT_EQ(names.size(), 4u);
    ASSERT_EQ(spokes.size(), 4u);
    const Circle circle = Round();
    for (int g = 0; g < 4; ++g) {
        EXPECT_EQ(names[g].text, "C" + std::to_string(g));
        EXPECT_EQ(names[g].group, g);
        ExpectNear(spokes[g].points[1], circle.At(90 * g, 1));
    }
    // 0 degrees: starts at its anchor 400 beyond the rim; 180: ends at it;
    // 90 and 270: centred on the vertical through the centre.
    EXPECT_NEAR(names[0].points[0].first, circle.cx + circle.rx + 400, 3);
    EXPECT_NEAR(names[2].points[1].first, circle.cx - circle.rx - 400, 3);
    EXPECT_NEAR(Centre(names[1]).first, circle.cx, 3);
    EXPECT_NEAR(names[1].points[1].second, circle.cy + circle.ry + 400, 3);
    EXPECT_NEAR(Centre(names[3]).first, circle.cx, 3);
    EXPECT_NEAR(names[3].points[0].second, circle.cy - circle.ry - 400, 3);
}

TEST_F(PolarRadar, HostileDataAndSettingsDrawWithoutHarm) {
    const REAL nan = std::numeric_limits<REAL>::quiet_NaN(), inf = std::numeric_limits<REAL>::infinity();
    const struct {
        const char *name;
        std::vector<std::vector<REAL>> rows;
    } data[] = {
        {"nan and infinite", {{nan, 3, inf, -inf, 5}, {1, nan, 2, 3, 4}}},
        {"one group", {{7}, {3}}},
        {"equal values", {{5, 5, 5}, {5, 5, 5}}},
    };
    const struct {
        const char *type;
        INT16 layout;
    } types[] = {{"Radar", 0}, {"Radar", 1}, {"URadarArea", 0}, {"Polar", 0}, {"Radar", 3}};
    auto hostile = [&](Graph *g) {
        g->polar.spokeMasks[0] = -1;
        g->polar.nInnerGapSteps = 32767;
        g->file.l2081[11] = -32768;
        for (NumAxis &a : g->LObj.axes) {
            a.majorTick = {1, 2, 0, kMajorGrid, 0};
            a.minorTick = {1, 1, 0, kMinorGrid, 0};
        }
        g->DLObj.scales[0].bFixedMinor = g->DLObj.scales[1].bFixedMinor = 1;
        g->DLObj.scales[0].nMinorCount = 32767;
        g->DLObj.scales[1].nMinorCount = -32768;
        ASSERT_TRUE(VarResize(g->DLObj.serDepLook, 2));
        for (INT16 s = 0; s < 2; ++s) {
            SerDepLook &l = g->DLObj.serDepLook.items[s];
            l.bSeriesLine = l.bMeanLine = l.bBSpline = l.bMovAvg = l.bLinearRegress = 1;
        }
    };
    for (const auto &t : types)
        for (const auto &d : data) {
            SCOPED_TRACE(std::string(t.type) + "/" + std::to_string(t.layout) + ": " + d.name);
            Renew();
            Chart(t.type, t.layout, Rows(d.rows));
            hostile(graph);
            Draw();
        }
    // Radial axes with equal bounds, a log axis over them, and log angles.
    for (const auto &t : types) {
        SCOPED_TRACE(t.type);
        Renew();
        Chart(t.type, t.layout, Rows({{1, 2, 3, 4}, {2, 3, 4, 5}}));
        Scale(1, 10, 10, 0, true);
        Scale(0, 5, 5, 0, true);
        hostile(graph);
        Draw();
    }
    // Three hundred groups: spokes and lines, no names.
    Renew();
    HostSheet wide = HostSheet::Grid(2, 300);
    Chart("Radar", 1, std::move(wide));
    ASSERT_EQ(Draw(), 1);
    EXPECT_EQ(Of(graph->LObj.axes[kAxisCategory].nObjectId, 11).size(), 0u);
    // So many risers are drawn without detection nodes.
    EXPECT_EQ(Of(-1, 9).size(), 600u);
}

TEST_F(PolarRadar, CategoryNamesArePlainWhateverTheLabelModeAndTheModeIsKept) {
    for (INT16 mode : {0, 1, 2, 3}) {
        SCOPED_TRACE(mode);
        Renew();
        Chart("Radar", 0, Rows({{10, 20, 30, 40, 50, 60}}));
        NumAxis &cat = graph->LObj.axes[kAxisCategory];
        cat.nLabelMode = mode;
        cat.nSkip = 3;
        cat.nLeadSkip = 2;
        ASSERT_EQ(Draw(), 1);
        EXPECT_EQ(Of(cat.nObjectId, 11).size(), 6u);
        EXPECT_EQ(cat.nLabelMode, mode);
        EXPECT_EQ(cat.nDivisions, 6);
    }
}

}  // namespace
