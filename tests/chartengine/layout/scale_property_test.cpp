// Properties every computed scale must have, over many seeded random data
// ranges: the scale covers the data, its step divides it into the stated
// intervals, and its labels increase along the axis.
#include <random>

#include "scale_fixture.h"

using namespace scaletest;

namespace {

// Draws random data ranges, scales each through InitNumAxis and again through DetermineScale, and
// checks properties instead of exact values. CheckDivides ties step, partial ends and division
// count together, and CheckLabelsIncrease builds the labels of scales without partial ends.
// Logarithmic ranges get their own test, through DetermineScale alone.
class ScaleProperties : public LibraryTest {};

struct RandomRange {
    REAL min, max;
};

// Bounds of either sign, at magnitudes from 1e-6 to 1e9. The width is at least a thousandth of the
// magnitude, so it is never zero: at 100, a pair 5 and 5.01 becomes 5 and 5.1.
RandomRange Draw(std::mt19937 &rng) {
    std::uniform_int_distribution<int> exponent(-6, 9);
    std::uniform_real_distribution<REAL> unit(-1.0, 1.0);
    const REAL scale = std::pow(10.0, exponent(rng));
    REAL a = unit(rng) * scale, b = unit(rng) * scale;
    if (a > b) std::swap(a, b);
    if (b - a < scale * 1e-3) b = a + scale * 1e-3;
    return {a, b};
}

// The tolerance is absolute up to 1 and relative above it.
bool NearlyWhole(REAL x) { return std::fabs(x - std::round(x)) <= 1e-6 * std::max(1.0, std::fabs(x)); }

void CheckLabelsIncrease(Graph *graph, NumAxis &axis) {
    ScaleLabelSet *set = BuildNumScaleLabels(graph, nullptr, &axis, 10000, 0, 1);
    ASSERT_NE(set, nullptr);
    // nCount is one more than the number of labels. With 4 divisions there are 5 intervals and 6
    // labels, so nCount is 7.
    const INT16 n = static_cast<INT16>(set->nCount - 1);
    ASSERT_EQ(n, axis.nDivisions + 2);
    for (INT16 i = 1; i < n; ++i) {
        ASSERT_GT(set->pPositions[i], set->pPositions[i - 1]) << i;
        ASSERT_GT(set->pTicks[i], set->pTicks[i - 1]) << i;
        ASSERT_NE(set->ppTexts[i], nullptr);
    }
    DestroyScaleLabels(set);
}

// Intervals of a scale: whole steps, or partial ends plus whole steps.
void CheckDivides(const NumAxis &axis) {
    // For an axis 3..47 with step 10 and partial ends of 7 each, 44 - 14 leaves 30, or 3 whole
    // steps. With the 2 partials that makes 5 intervals, which matches 4 divisions.
    const REAL whole = axis.fMax - axis.fMin - (axis.bOddScale ? axis.fFirstInterval + axis.fLastInterval : 0);
    const REAL steps = whole / axis.fStep;
    ASSERT_TRUE(NearlyWhole(steps)) << steps;
    const INT32 partials = axis.bOddScale ? (axis.fFirstInterval != 0) + (axis.fLastInterval != 0) : 0;
    ASSERT_EQ(std::lround(steps) + partials, axis.nDivisions + 1);
}

TEST_F(ScaleProperties, RandomRanges) {
    std::mt19937 rng(20261214);
    auto graph = ZeroGraph();
    std::uniform_int_distribution<int> kind(0, 4), divisions(1, 9);
    for (int trial = 0; trial < 4000; ++trial) {
        const RandomRange r = Draw(rng);
        ScaleSettings st{};
        st.fRawMin = r.min;
        st.fRawMax = r.max;
        const int k = kind(rng);
        INT16 split = 0;
        switch (k) {
            case 0: break;
            case 1: split = 1; break;
            case 2: st.bFixedDivs = 1; st.nDivisions = static_cast<INT16>(divisions(rng)); break;
            // The manual bounds equal the data range, so the coverage checks below hold for this
            // kind too.
            case 3: st.nScaleMode = 1; st.fManualMin = r.min; st.fManualMax = r.max; break;
            default: st.bExcludeZero = 1; break;
        }
        NumAxis axis{};
        SetRawRange(&axis, &st);
        SCOPED_TRACE(::testing::Message() << "trial " << trial << " kind " << k << " " << r.min << ".." << r.max);
        ASSERT_EQ(InitNumAxis(&axis, &st, 0, split, 0), 0);
        const REAL tol = 1e-9 * (r.max - r.min);
        ASSERT_LE(axis.fMin, r.min + tol);
        ASSERT_GE(axis.fMax, r.max - tol);
        ASSERT_GT(axis.fStep, 0);
        ASSERT_GE(axis.nDivisions, 0);
        ASSERT_NO_FATAL_FAILURE(CheckDivides(axis));
        if (!axis.bOddScale) {
            ASSERT_NO_FATAL_FAILURE(CheckLabelsIncrease(graph.get(), axis));
        }

        // A request has no field for split or for excluding zero, so kinds 1 and 4 are asked here
        // as plain automatic scales.
        ScaleRequest req{};
        req.fDataMin = r.min;
        req.fDataMax = r.max;
        req.nScaleMode = st.nScaleMode;
        req.bFixedDivs = st.bFixedDivs;
        req.nDivisions = st.bFixedDivs ? st.nDivisions : 0;
        ASSERT_EQ(DetermineScale(&req), 0);
        const REAL lo = req.fAxisMin, hi = req.fAxisMax;   // packed: read by value
        ASSERT_LE(lo, r.min + tol);
        ASSERT_GE(hi, r.max - tol);
    }
}

TEST_F(ScaleProperties, RandomLogRanges) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<REAL> exponent(-8, 12);
    for (int trial = 0; trial < 1000; ++trial) {
        REAL a = std::pow(10.0, exponent(rng)), b = std::pow(10.0, exponent(rng));
        if (a > b) std::swap(a, b);
        ScaleRequest req{};
        req.fDataMin = a;
        req.fDataMax = b;
        req.bLog = 1;
        ASSERT_EQ(DetermineScale(&req), 0);
        const REAL lo = req.fAxisMin, hi = req.fAxisMax;
        // The answer holds exponents, so it is raised back to a power of ten before it is
        // compared. The relative slack absorbs the rounding of pow.
        ASSERT_LE(std::pow(10.0, lo), a * (1 + 1e-12));
        ASSERT_GE(std::pow(10.0, hi), b * (1 - 1e-12));
        ASSERT_TRUE(NearlyWhole(lo) && NearlyWhole(hi));
    }
}

}  // namespace
