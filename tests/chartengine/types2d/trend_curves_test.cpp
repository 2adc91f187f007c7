// Trend curves over a scripted value callback (which points exist and
// their values) and an axis space made here: which curves are drawn, where
// their samples lie, the fit results the Calc functions leave and the
// curve labels.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "c2d_fit.h"
#include "chart_fixture.h"
#include "recording_procs.h"
#include "vz_core.h"

namespace {

using acctest::HostSheet;
using charttest::Call;
using charttest::kFrame;
using XY = std::pair<REAL, REAL>;

constexpr INT16 kLinear = 264, kNatLog = 266, kPoly = 267, kExp = 263, kPower = 265, kLabel = 268, kMean = 269,
                kMovAvg = 270, kStdDev = 288;

std::vector<std::optional<XY>> gValues;

INT16 Scripted(DataAccess *, AxisSpace *, INT16, INT16 group, REAL *x, REAL *y) {
    if (group < 0 || group >= static_cast<INT16>(gValues.size()) || !gValues[group]) return 0;
    *x = gValues[group]->first;
    *y = gValues[group]->second;
    return 1;
}

struct Label {
    std::string text;
    Box16 box;
    INT16 series;
};
std::vector<Label> gLabels;

// A bar graph of one series whose value callback is scripted, over an x
// axis and a value axis 0..10 filling the test frame (2400 units a step).
class TrendCurves : public charttest::ChartTest, protected charttest::FrameAxes {
protected:
    std::vector<Call> calls;
    AxisSpace *spaces[2] = {&space, nullptr};

    TrendCurves() : FrameAxes(0, 10, 0, 10) {}
    void SetUp() override {
        ChartTest::SetUp();
        std::snprintf(x.szShortName, sizeof x.szShortName, "X");
        std::snprintf(y.szShortName, sizeof y.szShortName, "Y");
    }
    void Prepare(const std::vector<std::optional<XY>> &values, INT16 series = 1) {
        gValues = values;
        Make("Bars", 0, HostSheet::Grid(series, static_cast<INT16>(std::max<size_t>(values.size(), 1))));
        ASSERT_TRUE(VarResize(graph->DLObj.serDepLook, series));
        graph->trend.nCurvePoints = 11;
    }
    SerDepLook &Look(INT16 s = 0) { return graph->DLObj.serDepLook.items[s]; }
    // Runs the dispatcher, recording the polylines and the labels.
    INT16 Dispatch() {
        acctest::Bound b(graph);
        return Record([&] { return DoLinRLines(graph, env, b.get(), Scripted, spaces, 1); });
    }
    template <typename Run>
    INT16 Record(Run run) {
        calls.clear();
        gLabels.clear();
        charttest::ProcRecorder rec(env, &calls);
        env->drawProcs.drawLabel = [](DrawEnvironment *, FontInst *, const Box16 *box, const char *text, INT16,
                                      INT16 s, INT16, void *, INT16) -> INT16 {
            gLabels.push_back({text, *box, s});
            return 0;
        };
        return run();
    }
    std::vector<Call> Of(INT16 id) const {
        std::vector<Call> out;
        for (const Call &c : calls)
            if (c.id == id) out.push_back(c);
        return out;
    }
    // The value a virtual y position stands for on the 0..10 axis.
    static REAL ValueAt(INT32 position) { return (position - kFrame.bottom) / 2400.0; }
};

std::string Number(REAL v, INT16 code) {
    char text[256] = {};
    StdFormat(v, code, text);
    return text;
}

const std::optional<XY> kMissing;

TEST_F(TrendCurves, OneValidPointDrawsOnlyTheMeanLine) {
    Prepare({kMissing, XY{3, 4}, kMissing});
    SerDepLook &l = Look();
    l.bMeanLine = l.bStdDevLine = l.bLinearRegress = l.bNaturalLogRegress = l.bNPolyRegress = 1;
    l.bExpRegress = l.bLogRegress = l.bBSpline = l.bMovAvg = 1;
    l.fitFlags = 63;
    ASSERT_EQ(Dispatch(), 0);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].id, kMean);
    for (const auto &p : calls[0].points) EXPECT_NEAR(ValueAt(p.second), 4, 1e-3);
    EXPECT_TRUE(gLabels.empty());
}

TEST_F(TrendCurves, ThreeCoefficientFitsOnTwoPointsEndTheDrawing) {
    for (BYTE flag : {1, 8}) {
        SCOPED_TRACE(flag);
        Renew();
        Prepare({XY{1, 2}, XY{3, 5}}, 2);
        Look(0).fitFlags = flag;
        Look(1).bMeanLine = 1;  // never reached
        EXPECT_EQ(Dispatch(), 14);
        EXPECT_TRUE(Of(kMean).empty());
    }
}

TEST_F(TrendCurves, PolynomialAboveThePointCountFitsThroughThePoints) {
    // Four points of a cubic: an order-5 request fits the cubic itself.
    auto cubic = [](REAL v) { return 0.02 * v * v * v - 0.3 * v * v + 1.2 * v + 2; };
    Prepare({XY{1, cubic(1)}, XY{3, cubic(3)}, kMissing, XY{6, cubic(6)}, XY{9, cubic(9)}});
    Look().bNPolyRegress = 1;
    Look().nPolyOrder = 5;
    Look().bShowEquation = 1;
    ASSERT_EQ(Dispatch(), 0);
    EXPECT_EQ(Look().nPolyOrder, 3);
    const auto lines = Of(kPoly);
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0].points.size(), 11u);
    for (size_t i = 0; i < 11; ++i) EXPECT_NEAR(ValueAt(lines[0].points[i].second), cubic(i), 1e-3);
    ASSERT_EQ(gLabels.size(), 1u);
    EXPECT_NE(gLabels[0].text.find("X^" + Number(3, 1)), std::string::npos) << gLabels[0].text;
    EXPECT_EQ(gLabels[0].text.find("X^" + Number(4, 1)), std::string::npos) << gLabels[0].text;
    // An order below 1 is raised to 1: a straight line.
    Look().nPolyOrder = 0;
    ASSERT_EQ(Dispatch(), 0);
    EXPECT_EQ(Look().nPolyOrder, 1);
}

TEST_F(TrendCurves, LogarithmicKindsOverNonPositiveValuesDrawNothing) {
    const struct {
        const char *what;
        void (*set)(SerDepLook &);
    } kinds[] = {{"exponential", [](SerDepLook &l) { l.bExpRegress = 1; }},
                 {"power", [](SerDepLook &l) { l.bLogRegress = 1; }},
                 {"natural log", [](SerDepLook &l) { l.bNaturalLogRegress = 1; }}};
    for (const auto &k : kinds)
        for (REAL bad : {0.0, -2.0}) {
            SCOPED_TRACE(std::string(k.what) + " " + std::to_string(bad));
            Renew();
            Prepare({XY{1, 2}, XY{2, bad}, XY{3, 5}, XY{4, 6}});
            k.set(Look());
            Look().bShowR = 1;
            EXPECT_EQ(Dispatch(), 0);
            EXPECT_TRUE(calls.empty());
            EXPECT_TRUE(gLabels.empty());
        }
}

// Pearson's r of x and the values a kind fits.
REAL Pearson(const std::vector<XY> &points, REAL (*fitted)(REAL)) {
    REAL mx = 0, my = 0;
    for (const auto &[px, py] : points) mx += px, my += fitted(py);
    mx /= points.size(), my /= points.size();
    REAL sxy = 0, sxx = 0, syy = 0;
    for (const auto &[px, py] : points) {
        sxy += (px - mx) * (fitted(py) - my);
        sxx += (px - mx) * (px - mx);
        syy += (fitted(py) - my) * (fitted(py) - my);
    }
    return sxy / std::sqrt(sxx * syy);
}
REAL Same(REAL v) { return v; }
REAL Inverse(REAL v) { return 1 / v; }
REAL Ln(REAL v) { return std::log(v); }

// Each kind through the points of its own model: the drawn samples lie on
// the model; r is Pearson's of x and the fitted values, or 1 for the
// kinds whose r is the goodness of fit (null).
TEST_F(TrendCurves, EveryKindRecoversItsModel) {
    const struct {
        const char *what;
        void (*set)(SerDepLook &);
        INT16 id;
        REAL (*model)(REAL);
        REAL (*fitted)(REAL);
    } kinds[] = {
        {"linear", [](SerDepLook &l) { l.bLinearRegress = 1; }, kLinear, [](REAL v) { return 0.5 * v + 1; }, Same},
        {"natural log", [](SerDepLook &l) { l.bNaturalLogRegress = 1; }, kNatLog,
         [](REAL v) { return 2 * std::log(v) + 3; }, Same},
        {"exponential", [](SerDepLook &l) { l.bExpRegress = 1; }, kExp,
         [](REAL v) { return 0.5 * std::exp(0.2 * v); }, nullptr},
        {"power", [](SerDepLook &l) { l.bLogRegress = 1; }, kPower, [](REAL v) { return 0.3 * std::pow(v, 1.3); },
         nullptr},
        {"quadratic", [](SerDepLook &l) { l.fitFlags = 1; }, kLinear, [](REAL v) { return 0.1 * v * v - v + 4; },
         Same},
        {"modified hyperbolic", [](SerDepLook &l) { l.fitFlags = 2; }, kLinear,
         [](REAL v) { return 1 / (0.2 + 0.05 * v); }, Inverse},
        {"rational", [](SerDepLook &l) { l.fitFlags = 4; }, kLinear, [](REAL v) { return v / (0.5 + 0.1 * v); },
         Inverse},
        {"log-quadratic", [](SerDepLook &l) { l.fitFlags = 8; }, kLinear,
         [](REAL v) { return std::exp(-0.02 * v * v + 0.3 * v); }, Ln},
        {"hyperbolic", [](SerDepLook &l) { l.fitFlags = 16; }, kLinear, [](REAL v) { return 2 + 3 / v; }, Same},
        {"modified exponential", [](SerDepLook &l) { l.fitFlags = 32; }, kLinear,
         [](REAL v) { return std::exp(1.5 - 1 / v); }, Ln},
    };
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.what);
        Renew();
        std::vector<std::optional<XY>> values;
        std::vector<XY> points;
        for (REAL v : {1.0, 2.0, 3.5, 5.0, 7.0, 9.5}) points.push_back(XY{v, k.model(v)});
        values.assign(points.begin(), points.end());
        Prepare(values);
        k.set(Look());
        Look().bShowR = 1;
        ASSERT_EQ(Dispatch(), 0);
        const auto lines = Of(k.id);
        ASSERT_FALSE(lines.empty());
        size_t samples = 0;
        for (const Call &c : lines)
            for (const auto &p : c.points) {
                const REAL at = (p.first - kFrame.left) / 2400.0;
                EXPECT_NEAR(ValueAt(p.second), k.model(at), 2e-3) << "at " << at;
                ++samples;
            }
        EXPECT_GE(samples, 8u);
        ASSERT_EQ(gLabels.size(), 1u);
        const REAL r = k.fitted ? Pearson(points, k.fitted) : 1.0;
        EXPECT_EQ(gLabels[0].text, " r = " + Number(r, 0));
    }
}

TEST_F(TrendCurves, SamplesAtZeroAreLeftOutWithoutBreakingTheRun) {
    // x from -5 to 5: the sample at 0 has no rational value, the curve
    // x / (1 + 0.1 x) runs through it continuously.
    x.fMin = -5, x.fMax = 5;
    y.fMin = -12, y.fMax = 12;
    auto model = [](REAL v) { return v / (1 + 0.1 * v); };
    Prepare({XY{-4, model(-4)}, XY{-1, model(-1)}, XY{2, model(2)}, XY{4.5, model(4.5)}});
    Look().fitFlags = 4;
    ASSERT_EQ(Dispatch(), 0);
    const auto lines = Of(kLinear);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].points.size(), 10u);
}

TEST_F(TrendCurves, LogValueAxisLeavesOutSamplesThatAreNotPositive) {
    // y = x - 5 on a value axis of decades -1..1 (0.1 .. 10): nothing at
    // or left of x = 5 is drawn.
    ys.bLog = 1;
    y.fMin = -1, y.fMax = 1;
    Prepare({XY{2, -3}, XY{4, -1}, XY{7, 2}, XY{9, 4}});
    Look().bLinearRegress = 1;
    ASSERT_EQ(Dispatch(), 0);
    const auto lines = Of(kLinear);
    ASSERT_FALSE(lines.empty());
    for (const Call &c : lines)
        for (const auto &p : c.points) EXPECT_GT(p.first, kFrame.left + 5 * 2400);
}

TEST_F(TrendCurves, MeanDeviationAndMovingAverage) {
    Prepare({XY{1, 2}, XY{2, 4}, kMissing, XY{4, 6}, XY{5, 8}});
    Look().bMeanLine = Look().bStdDevLine = Look().bMovAvg = 1;
    graph->trend.nMovAvgPeriod = 2;
    ASSERT_EQ(Dispatch(), 0);
    const REAL mean = 5, s = std::sqrt((9 + 1 + 1 + 9) / 3.0);
    ASSERT_EQ(Of(kMean).size(), 1u);
    EXPECT_NEAR(ValueAt(Of(kMean)[0].points[0].second), mean, 1e-3);
    const auto dev = Of(kStdDev);
    ASSERT_EQ(dev.size(), 2u);
    EXPECT_NEAR(ValueAt(dev[0].points[0].second), mean + s, 1e-3);
    EXPECT_NEAR(ValueAt(dev[1].points[0].second), mean - s, 1e-3);
    // Windows (0,1) (1,2) (2,3) (3,4): the missing group halves two of them;
    // x is the largest x of the window.
    const auto avg = Of(kMovAvg);
    ASSERT_EQ(avg.size(), 1u);
    const std::vector<XY> want = {{2, 3}, {2, 4}, {4, 6}, {5, 7}};
    ASSERT_EQ(avg[0].points.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR((avg[0].points[i].first - kFrame.left) / 2400.0, want[i].first, 1e-3);
        EXPECT_NEAR(ValueAt(avg[0].points[i].second), want[i].second, 1e-3);
    }
}

TEST_F(TrendCurves, BSplinePassesThroughItsKnots) {
    Prepare({XY{0, 1}, XY{2.5, 6}, XY{5, 2}, XY{7.5, 7}, XY{10, 3}});
    Look().bBSpline = 1;
    ASSERT_EQ(Dispatch(), 0);
    const auto lines = Of(kNatLog);  // the spline shares the natural log's id
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0].points.size(), 11u);
    for (const auto &[sample, knot] : {std::pair{0, 0}, std::pair{5, 2}, std::pair{10, 4}})
        EXPECT_NEAR(ValueAt(lines[0].points[sample].second), gValues[knot]->second, 1e-3);
}

TEST_F(TrendCurves, CalcLeavesTheFitResultReadThroughAttribute42) {
    Prepare({XY{1, 3}, XY{2, 5}, XY{4, 9.5}, XY{5, 10.5}});
    Look().bShowR = 1;
    acctest::Bound b(graph);
    ASSERT_EQ(CalcLinRLine(graph, env, b.get(), 0, 0, Scripted, &space, 1), 0);
    FitResult read{};
    GetBarAttr(graph, 0, 0, 0, 42, &read);
    ASSERT_EQ(read.nKind, 1);
    ASSERT_EQ(read.nCount, 3);
    ASSERT_EQ(read.pValues, graph->trend.fitResult.pValues);
    // Least squares by the normal equations of the four points.
    REAL n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const auto &v : gValues) n += 1, sx += v->first, sy += v->second, sxx += v->first * v->first,
                                  sxy += v->first * v->second;
    const REAL slope = (n * sxy - sx * sy) / (n * sxx - sx * sx), intercept = (sy - slope * sx) / n;
    EXPECT_NEAR(read.pValues[0], slope, 1e-12);
    EXPECT_NEAR(read.pValues[1], intercept, 1e-12);
    EXPECT_GT(read.pValues[2], 0.99);
    // A quadratic replaces it with four values; a fit without points
    // leaves count 0 and no block.
    ASSERT_EQ(CalcQuadraticLine(graph, env, b.get(), 0, 0, Scripted, &space, 1), 0);
    EXPECT_EQ(graph->trend.fitResult.nCount, 4);
    gValues = {XY{1, 3}};
    ASSERT_EQ(CalcHyperbolic(graph, env, b.get(), 0, 0, Scripted, &space, 1), 0);
    EXPECT_EQ(graph->trend.fitResult.nCount, 0);
    EXPECT_EQ(graph->trend.fitResult.pValues, nullptr);
}

TEST_F(TrendCurves, LabelTextsAndTheirStackedBoxes) {
    Prepare({XY{2, 2.75}, XY{6, 3.75}, XY{10, 4.75}}, 3);
    for (INT16 s = 0; s < 3; ++s) Look(s).bLinearRegress = 1;
    Look(0).bShowEquation = 1;
    Look(1).bShowR = 1;
    Look(2).bShowEquation = Look(2).bShowR = 1;
    Look(2).nLabelFormat = 2;
    ASSERT_EQ(Dispatch(), 0);
    ASSERT_EQ(gLabels.size(), 3u);
    EXPECT_EQ(gLabels[0].text, "Y = " + Number(0.25, 0) + "X + " + Number(2.25, 0));
    EXPECT_EQ(gLabels[1].text, " r = " + Number(1.0, 0));
    EXPECT_EQ(gLabels[2].text, "Y = " + Number(0.25, 2) + "X + " + Number(2.25, 2) + " r = " + Number(1.0, 2));
    INT32 previousTop = 0;
    for (INT16 s = 0; s < 3; ++s) {
        const Box16 &box = Look(s).labelBox;
        const INT32 h = box.top - box.bottom;
        EXPECT_GT(h, 0);
        EXPECT_EQ(box.left, graph->LObj.rcFrame.left);
        EXPECT_EQ(box.top, graph->LObj.rcFrame.top - s * h);
        if (s > 0) {
            EXPECT_LT(box.top, previousTop);
        }
        previousTop = box.top;
        EXPECT_EQ(gLabels[s].series, s);
    }
    // A moved box keeps its place and takes the new text's size.
    Look(0).labelBox = {100, 200, 101, 199};
    ASSERT_EQ(Dispatch(), 0);
    EXPECT_EQ(Look(0).labelBox.left, 100);
    EXPECT_EQ(Look(0).labelBox.top, 200);
    EXPECT_GT(Look(0).labelBox.right, 101);
    // With neither flag no label at all.
    for (INT16 s = 0; s < 3; ++s) Look(s).bShowEquation = Look(s).bShowR = 0;
    ASSERT_EQ(Dispatch(), 0);
    EXPECT_TRUE(gLabels.empty());
}

// Hostile settings and data: no crash, no hang, a sound status.
TEST_F(TrendCurves, BadInputEndsCleanly) {
    const std::vector<std::vector<std::optional<XY>>> scripts = {
        {},
        {XY{2, 1}, XY{2, 5}, XY{2, 9}},
        {XY{3, 3}},
        {XY{1, 1e300}, XY{2, -1e300}, XY{3, 1e300}, XY{4, 1e300}},
    };
    for (INT16 points : {1, 32767})
        for (INT16 period : {0, 7})
            for (const auto &script : scripts) {
                SCOPED_TRACE(std::to_string(points) + " samples, period " + std::to_string(period) + ", " +
                             std::to_string(script.size()) + " points");
                Renew();
                Prepare(script);
                graph->trend.nCurvePoints = points;
                graph->trend.nMovAvgPeriod = period;
                SerDepLook &l = Look();
                l.bMeanLine = l.bStdDevLine = l.bLinearRegress = l.bNaturalLogRegress = l.bNPolyRegress = 1;
                l.bExpRegress = l.bLogRegress = l.bBSpline = l.bMovAvg = 1;
                l.fitFlags = 63;
                l.bShowR = l.bShowEquation = 1;
                l.nPolyOrder = 32767;
                const INT16 status = Dispatch();
                EXPECT_TRUE(status == 0 || status == 14 || status == 15 || status == 16) << status;
            }
}

}  // namespace

// Through the drawers: an unstacked and a stacked riser chart draw the
// curves their series ask for (the stacked ones at the stacked values).
TEST_F(TrendCurves, RiserChartsDrawTheirCurves) {
    for (INT16 layout : {0, 1}) {
        SCOPED_TRACE(layout);
        Renew();
        Make("Lines", layout, HostSheet::Grid(2, 5));
        Kinds({0, 0});
        Look(1).bLinearRegress = 1;
        Look(1).bMeanLine = 1;
        Look(1).fitFlags = 1;
        ASSERT_EQ(DryRun(), 1);
        EXPECT_GE(Count(kLinear, 1), 2);  // the linear and the quadratic curve
        EXPECT_EQ(Count(kMean, 1), 1);
        EXPECT_EQ(Count(kLinear, 0), 0);
        ASSERT_EQ(graph->trend.fitResult.nCount, 4);
        // Grid values r * 100 + c + 1: series 1 rises by 1 a group, stacked
        // on series 0 by 2 a group; the quadratic term vanishes.
        EXPECT_NEAR(graph->trend.fitResult.pValues[0], 0, 1e-9);
    }
}

// The smoothing curve over scripted positions: through every point, on the
// parabola the points lie on, straight between two lone points, broken
// where it leaves the frame.
std::vector<std::optional<std::pair<INT16, INT16>>> gPositions;
INT16 ScriptedPosition(DataAccess *, AxisSpace *, INT16, INT16 group, INT16 *x, INT16 *y) {
    if (group < 0 || group >= static_cast<INT16>(gPositions.size()) || !gPositions[group]) return 0;
    *x = gPositions[group]->first;
    *y = gPositions[group]->second;
    return 1;
}

TEST_F(TrendCurves, SmoothingCurve) {
    auto parabola = [](INT32 x) { return static_cast<INT16>(x * x / 20000 - 3000); };
    gPositions.clear();
    for (INT16 x : {-8000, -4000, 0, 4000, 8000}) gPositions.push_back(std::pair{x, parabola(x)});
    Prepare(std::vector<std::optional<XY>>(5, XY{0, 0}));
    {
        acctest::Bound b(graph);
        ASSERT_EQ(Record([&] { return Curve(graph, env, b.get(), 0, 0, ScriptedPosition, &space, 1, 8, 0); }), 0);
    }
    const auto lines = Of(257);
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0].points.size(), 4u * 8);
    for (const auto &p : lines[0].points) EXPECT_NEAR(p.second, parabola(p.first), 1) << p.first;
    // Two lone points: a straight segment of its two ends; a point above
    // the frame breaks the curve.
    gPositions = {std::pair<INT16, INT16>{-9000, 0}, std::pair<INT16, INT16>{-7000, 100}, std::nullopt,
                  std::nullopt, std::pair<INT16, INT16>{0, 0}, std::pair<INT16, INT16>{1000, 16000},
                  std::pair<INT16, INT16>{2000, 0}, std::pair<INT16, INT16>{3000, 0}};
    Renew();
    Prepare(std::vector<std::optional<XY>>(8, XY{0, 0}));
    acctest::Bound b(graph);
    ASSERT_EQ(Record([&] { return Curve(graph, env, b.get(), 0, 0, ScriptedPosition, &space, 1, 0, 0); }), 0);
    const auto parts = Of(257);
    ASSERT_GE(parts.size(), 2u);
    EXPECT_EQ(parts[0].points.front(), (std::pair<INT32, INT32>{-9000, 0}));
    for (const Call &c : parts)
        for (const auto &p : c.points) EXPECT_LE(p.second, kFrame.top);
}

// Out of memory at every allocation of the curves: 8 or success, never a
// leak (ASan) or a half-written fit result.
TEST_F(TrendCurves, EveryAllocationMayFail) {
    Prepare({XY{1, 2}, XY{2, 3.5}, XY{3, 3}, XY{4, 5}, XY{5, 6.5}});
    SerDepLook &l = Look();
    l.bMeanLine = l.bStdDevLine = l.bLinearRegress = l.bNaturalLogRegress = l.bNPolyRegress = 1;
    l.bExpRegress = l.bLogRegress = l.bBSpline = l.bMovAvg = 1;
    l.fitFlags = 63;
    l.bShowR = l.bShowEquation = 1;
    graph->trend.nMovAvgPeriod = 2;
    acctest::Bound b(graph);
    bool done = false;
    int refused = 0;
    for (int grants = 0; !done && grants < 400; ++grants) {
        vzcore::SetHeapGrantLimit(grants);
        const INT16 status = Record([&] { return DoLinRLines(graph, env, b.get(), Scripted, spaces, 1); });
        vzcore::SetHeapGrantLimit(-1);
        ASSERT_TRUE(status == 0 || status == 8) << grants << ": " << status;
        const FitResult &fit = graph->trend.fitResult;
        EXPECT_TRUE((fit.nCount == 0) == (fit.pValues == nullptr)) << grants;
        done = status == 0;
        refused += status == 8;
    }
    EXPECT_TRUE(done);
    EXPECT_GT(refused, 5);
}
