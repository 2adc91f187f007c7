// Precalculated trend lines of a scrolled chart: the host's full data is
// precalculated, then the chart shows a window of it, as a report host
// scrolls.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "c2d_fit.h"
#include "chart_fixture.h"
#include "recording_procs.h"

namespace {

using acctest::HostSheet;
using charttest::Call;
using charttest::kFrame;

constexpr INT16 kLinear = 264, kMean = 269, kStdDev = 288, kNatLog = 266;
constexpr INT16 kFull = 30, kWindow = 5, kScroll = 10;

// Value of group g (0-based) of the full data: a rising line.
REAL FullValue(INT16 g) { return 2.0 * (g + 1) + 3; }

class PreCalc : public charttest::ChartTest {
protected:
    std::vector<Call> calls;

    // A line chart of `series` series over the full data.
    void Prepare(INT16 series = 1, const char *type = "Lines") {
        HostSheet s = HostSheet::Grid(series, kFull);
        for (auto &row : s.values)
            for (INT16 g = 0; g < kFull; ++g) row[g] = FullValue(g);
        Make(type, 0, std::move(s));
        ASSERT_TRUE(VarResize(graph->DLObj.serDepLook, series));
        graph->trend.nCurvePoints = 11;
    }
    SerDepLook &Look(INT16 s = 0) { return graph->DLObj.serDepLook.items[s]; }
    // The host shows groups from..from + kWindow - 1 of the full data.
    void ShowWindow(INT16 from) {
        for (auto &row : sheet.values) {
            std::vector<REAL> window;
            for (INT16 g = from; g < from + kWindow; ++g) window.push_back(FullValue(g));
            row = window;
        }
        sheet.columns = kWindow;
        graph->data.info.nColumns = kWindow;
        SetScrollPosition(graph, from);
    }
    const PreCalcLine &Line(INT16 s = 0) { return graph->preCalcLines.items[s]; }
    static REAL Real(const PreCalcLine &line, size_t offset) {
        REAL v;
        std::memcpy(&v, reinterpret_cast<const BYTE *>(&line) + offset, sizeof v);
        return v;
    }
};

// Draws one precalculated line over a window's category axis (0.5 ..
// kWindow + 0.5, samples every half category) and value axis 0..100.
struct WindowSpace : charttest::FrameAxes {
    WindowSpace() : FrameAxes(0.5, kWindow + 0.5, 0, 100) {}
    REAL ValueAt(INT32 position) const { return (position - kFrame.bottom) / 240.0; }
};

TEST_F(PreCalc, RegressionFollowsTheScrollMeanAndDeviationStay) {
    Prepare();
    Look().bLinearRegress = Look().bMeanLine = Look().bStdDevLine = 1;
    ASSERT_EQ(PreCalcCurves(graph, 1, kFull), 0);
    ASSERT_EQ(graph->trend.bPreCalc, 1);
    WindowSpace w;
    auto draw = [&](INT16 scroll, auto show) {
        SetScrollPosition(graph, scroll);
        calls.clear();
        charttest::ProcRecorder rec(env, &calls);
        graph->trend.nCurvePoints = 2 * kWindow + 1;
        EXPECT_EQ(show(graph, env, nullptr, 0, 0, nullptr, &w.space, 1), 0);
        return calls;
    };
    // At the first visible category (x = 1, the second sample) the line
    // has the full data's value at category scroll + 1.
    for (INT16 scroll : {INT16{0}, kScroll}) {
        const auto line = draw(scroll, ShowPreCalcLinearRegress);
        ASSERT_EQ(line.size(), 1u);
        EXPECT_NEAR(w.ValueAt(line[0].points[1].second), FullValue(scroll), 0.1) << scroll;
    }
    for (auto show : {ShowPreCalcMeanLine, ShowPreCalcStandardDeviation}) {
        const auto before = draw(0, show), after = draw(kScroll, show);
        ASSERT_FALSE(before.empty());
        ASSERT_EQ(before.size(), after.size());
        for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(before[i].points, after[i].points);
    }
    const auto mean = draw(0, ShowPreCalcMeanLine);
    REAL sum = 0;
    for (INT16 g = 0; g < kFull; ++g) sum += FullValue(g);
    EXPECT_NEAR(w.ValueAt(mean[0].points[0].second), sum / kFull, 0.1);
}

TEST_F(PreCalc, ValueRangeHoldsEveryLineAndStopFitsTheWindowAgain) {
    Prepare();
    Look().bLinearRegress = Look().bStdDevLine = 1;
    ASSERT_EQ(PreCalcCurves(graph, 1, kFull), 0);
    // The linear line reaches the full data's last value and beyond.
    EXPECT_GE(graph->trend.preCalcMax, FullValue(kFull - 1));
    ShowWindow(0);
    {
        acctest::Bound b(graph);
        ASSERT_EQ(FindLimits(graph, b.get()), 0);
    }
    const ScaleSettings &s = graph->DLObj.scales[1];
    EXPECT_LE(s.fRawMin, graph->trend.preCalcMin);
    EXPECT_GE(s.fRawMax, graph->trend.preCalcMax);
    EXPECT_GT(s.fRawMax, FullValue(kWindow) + 20);  // far beyond the window's data
    // While precalculated, a drawing fits nothing; stopped, it fits the
    // window: slope 2 a category again.
    ASSERT_EQ(DryRun(), 1);
    EXPECT_GE(Count(kLinear, 0), 1);
    EXPECT_EQ(graph->trend.fitResult.nCount, 0);
    ASSERT_EQ(StopPreCalc(graph), 0);
    EXPECT_EQ(graph->trend.bPreCalc, 0);
    ASSERT_EQ(DryRun(), 1);
    ASSERT_EQ(graph->trend.fitResult.nCount, 3);
    EXPECT_NEAR(graph->trend.fitResult.pValues[0], 2, 0.05);
}

TEST_F(PreCalc, SeriesWithoutValuesHasNoLines) {
    Prepare(2);
    for (INT16 g = 0; g < kFull; ++g) sheet.refused.insert({1, g});
    for (INT16 s = 0; s < 2; ++s) Look(s).bLinearRegress = Look(s).bMeanLine = Look(s).bNaturalLogRegress = 1;
    ASSERT_EQ(PreCalcCurves(graph, 2, kFull), 0);
    EXPECT_EQ(Line(0).nCount, kFull);
    EXPECT_EQ(Line(1).nCount, 0);
    EXPECT_TRUE(std::isnan(Real(Line(1), offsetof(PreCalcLine, linearR))));
    EXPECT_EQ(Real(Line(1), offsetof(PreCalcLine, linearA1)), 0);
    ShowWindow(0);
    ASSERT_EQ(DryRun(), 1);
    for (INT16 id : {kLinear, kMean, kNatLog}) {
        EXPECT_GE(Count(id, 0), 1) << id;
        EXPECT_EQ(Count(id, 1), 0) << id;
    }
}

TEST_F(PreCalc, TransposedScatterComputesAcrossSeries) {
    Prepare(4, "Scatter");
    graph->DLObj.bTransposed = 1;
    Look(0).bMeanLine = 1;
    ASSERT_EQ(PreCalcCurves(graph, 4, kFull), 0);
    // The expected values through the scatter's own callback at group 0.
    acctest::Bound b(graph);
    REAL sum = 0;
    INT16 n = 0;
    for (INT16 s = 0; s < AccSeriesCount(b.get()); ++s) {
        AccSetCurSeries(b.get(), s);
        REAL x = 0, y = 0;
        if (SCAT_GetQDRValueVert(b.get(), nullptr, s, 0, &x, &y)) sum += y, ++n;
    }
    ASSERT_GT(n, 1);
    EXPECT_EQ(Line(0).nCount, n);
    EXPECT_NEAR(Real(Line(0), offsetof(PreCalcLine, mean)), sum / n, 1e-9);
}

TEST_F(PreCalc, OneGroupAreaChartAndEmptyData) {
    for (INT16 columns : {1, 0}) {
        SCOPED_TRACE(columns);
        Renew();
        Prepare(1, "Area");
        Look().bLinearRegress = Look().bMeanLine = Look().bStdDevLine = Look().bNaturalLogRegress = 1;
        EXPECT_EQ(PreCalcCurves(graph, 1, columns), 0);
        EXPECT_TRUE(std::isfinite(graph->trend.preCalcMin) || graph->trend.preCalcMin > 1e307);
    }
}

}  // namespace
