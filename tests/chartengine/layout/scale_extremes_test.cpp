// Scales at the edges of the double range and where a step is lost against
// the size of the values: a scale that cannot be held fails cleanly, and
// every scale that is answered is finite with a non-negative division count.
#include <cfloat>
#include <limits>
#include <random>

#include "scale_fixture.h"

namespace {

// Drives each scale request down two roads: Ask packs it into a ScaleRequest for DetermineScale,
// and SettingsOf hands the same numbers to InitNumAxis. The table tests pin exact statuses, bounds
// and division counts. The two sweeps then push edge values and seeded random bounds through
// CheckAnswer and CheckAxis, which test invariants rather than exact results. Both checkers use
// ASSERT macros, which leave only the function they stand in, so the sweeps wrap the calls in
// ASSERT_NO_FATAL_FAILURE to stop at the first bad request.
constexpr REAL kInf = std::numeric_limits<REAL>::infinity();
constexpr REAL kNaN = std::numeric_limits<REAL>::quiet_NaN();

// In the cases below mode 0 is automatic, 1 takes both bounds as manual and 2 only the minimum.
// The division count is a demand only when fixed is set.
struct Request {
    REAL min, max;
    INT16 log, fixed, divisions, mode;
};

// The out fields start as values no answer gives.
ScaleRequest MakeRequest(const Request &q) {
    // A field left unwritten shows up in the checks: 99 is not the 0 divisions a failure must
    // report, and two bounds of 12345 break the rule that an answered minimum lies below its
    // maximum.
    return ScaleRequest{q.min, q.max, q.log, q.fixed, q.divisions, q.mode, 99, 12345, 12345};
}

// The settings DetermineScale builds from a request, for the drawers' road.
ScaleSettings SettingsOf(const Request &q) {
    // The one pair of bounds fills both the manual and the raw range, so the same request works in
    // every mode. Designated initialisers must stay in the order in which ScaleSettings declares
    // its fields.
    return ScaleSettings{.nScaleMode = q.mode, .fManualMin = q.min, .fManualMax = q.max,
                         .bFixedDivs = q.fixed, .nDivisions = q.divisions, .bFixedMinor = 0,
                         .nMinorCount = 0, .bLog = q.log, .fRawMin = q.min, .fRawMax = q.max,
                         .fInitScale = 0, .initFlags = {}, .nFormat = 0, .keptWords = {}, .nOutOfRange = 0,
                         .bExcludeZero = 0};
}

struct Answer {
    INT16 status, divisions;
    REAL min, max;
};

// The copy into Answer gives ordinary aligned fields. The gtest macros take their arguments by
// reference, which a packed field cannot be bound to.
Answer Ask(const Request &q) {
    ScaleRequest r = MakeRequest(q);
    const INT16 status = DetermineScale(&r);
    return {status, r.nResultDivisions, r.fAxisMin, r.fAxisMax};   // packed: read by value
}

TEST(ScaleExtremes, UnrepresentableScalesFail) {
    // Doubles near 1e16 lie 2 apart, so 1e16 + 2 is the very next value and a step that splits
    // this range rounds back to where it started. Only the logarithmic case with negative bounds
    // expects 517; the others expect 16.
    struct Case {
        const char *what;
        Request q;
        INT16 status;
    } const cases[] = {
        {"equal bounds at the negative end", {-1.7e308, -1.7e308, 0, 0, 0, 0}, 16},
        {"equal bounds at the positive end", {1.7e308, 1.7e308, 0, 0, 0, 0}, 16},
        {"equal manual bounds at the largest double", {DBL_MAX, DBL_MAX, 0, 0, 0, 1}, 16},
        {"manual minimum, step lost at 1e16", {1e16, 1e16 + 2, 0, 0, 0, 2}, 16},
        {"manual bounds, step lost at 1e16", {1e16, 1e16 + 2, 0, 0, 0, 1}, 16},
        {"top step passes the largest double", {0, DBL_MAX, 0, 0, 0, 0}, 16},
        {"fixed 32767 divisions span past the largest double", {0, 1e308, 0, 1, 32767, 0}, 16},
        {"whole double range", {-DBL_MAX, DBL_MAX, 0, 0, 0, 0}, 16},
        {"manual fixed, negative division count", {0, 10, 0, 1, -3, 1}, 16},
        {"manual fixed, count of -1", {0, 10, 0, 1, -1, 1}, 16},
        {"infinite maximum", {0, kInf, 0, 0, 0, 0}, 16},
        {"infinite minimum, manual", {-kInf, 5, 0, 0, 0, 1}, 16},
        {"NaN minimum", {kNaN, 5, 0, 0, 0, 0}, 16},
        {"logarithmic, infinite maximum", {1, kInf, 1, 0, 0, 0}, 16},
        {"logarithmic, equal bounds at the negative end", {-1.7e308, -1.7e308, 1, 0, 0, 0}, 517},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Answer a = Ask(c.q);
        EXPECT_EQ(a.status, c.status);
        // After a failure the request's bounds and no divisions.
        EXPECT_EQ(a.divisions, 0);
        // NaN compares unequal even to itself, so a NaN minimum needs the isnan pair. The plain
        // comparison of the maximum is enough because no case here has a NaN maximum.
        EXPECT_TRUE(a.min == c.q.min || (std::isnan(a.min) && std::isnan(c.q.min)));
        EXPECT_EQ(a.max, c.q.max);

        // The drawers' road refuses the same scale and keeps the axis.
        ScaleSettings st = SettingsOf(c.q);
        NumAxis axis{};
        SetRawRange(&axis, &st);
        // Marks planted after SetRawRange and before InitNumAxis: a refused scale must leave the
        // step at 3 and the count at 7. The position function starts null from the zeroed axis and
        // must still be null.
        axis.fStep = 3;
        axis.nDivisions = 7;
        EXPECT_EQ(InitNumAxis(&axis, &st, 0, 0, 0), c.status);
        EXPECT_TRUE(axis.fMin == c.q.min || (std::isnan(axis.fMin) && std::isnan(c.q.min)));
        EXPECT_EQ(axis.fMax, c.q.max);
        EXPECT_EQ(axis.fStep, 3);
        EXPECT_EQ(axis.nDivisions, 7);
        EXPECT_EQ(axis.pfnPos, nullptr);
    }
}

// Large but holdable ranges still get their scale.
TEST(ScaleExtremes, LargeRangesStillScale) {
    // A count of n divisions means n + 1 intervals: 0..1e300 with 4 has five steps of 2e299.
    // Doubles near 1e15 lie 0.125 apart, so the quarter steps of 1e15..1e15+1 with 3 divisions can
    // still be held.
    struct Case {
        const char *what;
        Request q;
        REAL min, max;
        INT16 divisions;
    } const cases[] = {
        {"0..1e300", {0, 1e300, 0, 0, 0, 0}, 0, 1e300, 4},
        {"-1e307..1e307", {-1e307, 1e307, 0, 0, 0, 0}, -1.2e307, 1.2e307, 5},
        {"automatic 1e16..1e16+2 starts at 0", {1e16, 1e16 + 2, 0, 0, 0, 0}, 0, 1.2e16, 5},
        {"manual minimum 1e15, step still moves", {1e15, 1e15 + 1, 0, 0, 0, 2}, 1e15, 1e15 + 1, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Answer a = Ask(c.q);
        ASSERT_EQ(a.status, 0);
        // EXPECT_DOUBLE_EQ allows 4 units in the last place. That is 0.5 at 1e15, still tight
        // enough to tell 1e15 from 1e15 + 1.
        EXPECT_DOUBLE_EQ(a.min, c.min);
        EXPECT_DOUBLE_EQ(a.max, c.max);
        EXPECT_EQ(a.divisions, c.divisions);
    }
}

TEST(ScaleExtremes, NoRequestIsAnArgumentError) { EXPECT_EQ(DetermineScale(nullptr), 7); }

// ---- Sweep ----------------------------------------------------------------

const REAL kValues[] = {-kInf, -DBL_MAX, -1.7e308, -1e308, -1e16 - 2, -1e16, -87, -1, -1e-300,
                        -DBL_MIN, 0, DBL_MIN, 1e-300, 1e-14, 1, 5, 87, 1e15, 1e15 + 1, 1e16,
                        1e16 + 2, 1e300, 1e308, 1.7e308, DBL_MAX, kInf, kNaN};

struct Flags {
    INT16 fixed, divisions;
};
// The pair {0, 5} gives a count without demanding it; the fixed pairs run from ordinary counts to
// both ends of INT16.
const Flags kFlags[] = {{0, 0}, {0, 5}, {1, -1}, {1, 0}, {1, 1}, {1, 4}, {1, 32767}, {1, -32768}};
const INT16 kModes[] = {0, 1, 2, 3, 4, -1};

// What every answer must satisfy, whatever the request.
void CheckAnswer(const Request &q, const Answer &a) {
    // Statuses outside this set fail even when the bounds look right.
    ASSERT_TRUE(a.status == 0 || a.status == 16 || a.status == 517 || a.status == 518) << a.status;
    if (a.status != 0) {
        ASSERT_EQ(a.divisions, 0);
        ASSERT_TRUE(a.min == q.min || (std::isnan(a.min) && std::isnan(q.min)));
        ASSERT_TRUE(a.max == q.max || (std::isnan(a.max) && std::isnan(q.max)));
        return;
    }
    ASSERT_TRUE(std::isfinite(a.min) && std::isfinite(a.max)) << a.min << ".." << a.max;
    ASSERT_LT(a.min, a.max);
    ASSERT_GE(a.divisions, 0);
    // An automatic scale covers its data and 0.
    if (q.mode == 0 && !q.log && !q.fixed) {
        const REAL slack = 1e-9 * (a.max - a.min);
        // All-positive data must still reach down to 0: for 1e16..1e16+2 the lower limit is 0, not
        // 1e16.
        ASSERT_LE(a.min, std::fmin(q.min, 0) + slack);
        ASSERT_GE(a.max, q.max - slack);
    }
}

// The drawers' road with the split and exact-top flags, which a request
// cannot set: a computed axis is finite and its count non-negative.
void CheckAxis(const Request &q, INT16 split, INT16 exactTop) {
    ScaleSettings st = SettingsOf(q);
    NumAxis axis{};
    axis.fMin = q.min;
    axis.fMax = q.max;
    // Refusal is a valid outcome here, since the flags may change which scales can be held. Only a
    // computed axis has fields worth checking.
    if (InitNumAxis(&axis, &st, 0, split, exactTop) != 0) return;
    ASSERT_TRUE(std::isfinite(axis.fMin) && std::isfinite(axis.fMax) && std::isfinite(axis.fStep));
    ASSERT_TRUE(std::isfinite(axis.fFirstInterval) && std::isfinite(axis.fLastInterval));
    ASSERT_LT(axis.fMin, axis.fMax);
    ASSERT_GT(axis.fStep, 0);
    ASSERT_GE(axis.nDivisions, 0);
}

TEST(ScaleExtremes, SweepOfEdgeValues) {
    for (REAL lo : kValues)
        for (REAL hi : kValues)
            for (INT16 mode : kModes)
                for (INT16 log = 0; log < 2; ++log)
                    for (const Flags &f : kFlags) {
                        // 27 x 27 bounds, 6 modes, 2 log settings and 8 flag pairs make 69,984
                        // requests, with equal and reversed bounds among them.
                        const Request q{lo, hi, log, f.fixed, f.divisions, mode};
                        SCOPED_TRACE(::testing::Message() << lo << ".." << hi << " mode " << mode
                                                          << " log " << log << " fixed " << f.fixed
                                                          << " divisions " << f.divisions);
                        ASSERT_NO_FATAL_FAILURE(CheckAnswer(q, Ask(q)));
                        ASSERT_NO_FATAL_FAILURE(CheckAxis(q, 1, 1));
                    }
}

// Arbitrary bit patterns as bounds, and bounds a few units apart at every
// magnitude, where steps round away.
TEST(ScaleExtremes, SweepOfRandomBounds) {
    // The fixed seed makes a failing trial number repeatable with the same standard library; the
    // engine's output is standardised, but that of the distributions is not.
    std::mt19937_64 rng(18);
    std::uniform_int_distribution<int> mode(-1, 4), flag(0, 1), divisions(-2, 40), exponent(-300, 307);
    for (int trial = 0; trial < 20000; ++trial) {
        REAL lo, hi;
        // Odd trials copy raw bits with memcpy, which avoids an aliasing violation and can yield
        // NaN, infinities and subnormals.
        if (trial % 2) {
            const uint64_t a = rng(), b = rng();
            std::memcpy(&lo, &a, sizeof lo);
            std::memcpy(&hi, &b, sizeof hi);
        } else {
            lo = std::pow(10.0, exponent(rng)) * (flag(rng) ? -1 : 1);
            // For lo = 1e16 a draw of 40 puts hi about 40 higher, some 20 representable values
            // away. A draw of 0 makes the bounds equal, and a negative one can put hi below lo.
            hi = lo + std::fabs(lo) * 1e-16 * divisions(rng);
        }
        // Only about half of the reversed pairs are put in order, so both orders are tested. A NaN
        // bound makes the comparison false and the pair stays as it is.
        if (flag(rng) && lo > hi) std::swap(lo, hi);
        const Request q{lo, hi, static_cast<INT16>(flag(rng)), static_cast<INT16>(flag(rng)),
                        static_cast<INT16>(divisions(rng)), static_cast<INT16>(mode(rng))};
        SCOPED_TRACE(::testing::Message() << "trial " << trial << " " << lo << ".." << hi);
        ASSERT_NO_FATAL_FAILURE(CheckAnswer(q, Ask(q)));
        ASSERT_NO_FATAL_FAILURE(CheckAxis(q, static_cast<INT16>(flag(rng)), static_cast<INT16>(flag(rng))));
    }
}

}  // namespace
