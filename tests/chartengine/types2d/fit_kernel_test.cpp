// The statuses of the least-squares and spline kernel; the values
// themselves are checked against numpy and scipy by check_fit_reference.py.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "c2d_fit.h"

namespace {

// Basis values are stored from f[1], as the kernel's arrays count from 1; a[1] is then the slope
// and a[2] the intercept.
void Line(REAL x, REAL *f, INT16) { f[1] = x, f[2] = 1; }
// Needs three parameters: x = 2 gives 4, 2, 1.
void Quad(REAL x, REAL *f, INT16) { f[1] = x * x, f[2] = x, f[3] = 1; }

// The work matrices of one fit, freed on every path.
struct FitWork {
    // Kept because FreeMatrix takes the same bounds that AllocMatrix was given.
    INT16 n, ma;
    REAL **u, **v;
    std::vector<REAL> w, a, sig;
    // A fit of no points still gets one row, so the matrix range 1..1 is never empty. The vectors
    // have one extra element for the unused index 0. Each coefficient starts at -7 so that a test
    // can see whether a fit wrote it, and each sigma of 1 weighs the points equally.
    FitWork(INT16 points, INT16 params)
        : n(points), ma(params), u(AllocMatrix(1, std::max<INT16>(points, 1), 1, params)),
          v(AllocMatrix(1, params, 1, params)), w(params + 1, 0), a(params + 1, -7.0), sig(points + 1, 1.0) {}
    ~FitWork() {
        FreeMatrix(u, 1, std::max<INT16>(n, 1), 1, ma);
        FreeMatrix(v, 1, ma, 1, ma);
    }
};

// Restores the iteration limit whatever the test does.
struct IterationLimit {
    INT16 old;
    // The setter returns the limit it replaces, which the destructor puts back.
    explicit IterationLimit(INT16 limit) : old(vztypes2d::SetSvdIterationLimit(limit)) {}
    ~IterationLimit() { vztypes2d::SetSvdIterationLimit(old); }
};

TEST(FitKernel, FewerPointsThanParametersLeaveCoefficientsAndChisq) {
    for (INT16 n : {0, 1, 2}) {
        SCOPED_TRACE(n);
        FitWork work(n, 3);
        // Element 0 is filler, and n alone decides how many of the three points count.
        std::vector<REAL> x{0, 1, 2, 3}, y{0, 5, 6, 7};
        REAL chisq = -1;
        EXPECT_EQ(svdfit(x.data(), y.data(), work.sig.data(), n, work.a.data(), 3, work.u, work.v, work.w.data(),
                         &chisq, Quad),
                  14);
        // Both starting values, -1 here and -7 in the coefficients, must survive the refusal.
        EXPECT_EQ(chisq, -1);
        for (INT16 j = 1; j <= 3; ++j) EXPECT_EQ(work.a[j], -7.0);
    }
    REAL **a = AllocMatrix(1, 2, 1, 3), **v = AllocMatrix(1, 3, 1, 3);
    REAL w[4] = {};
    // The decomposition called directly gives the same 14 for two rows and three columns.
    EXPECT_EQ(SvdDecompose(a, 2, 3, w, v), 14);
    FreeMatrix(a, 1, 2, 1, 3);
    FreeMatrix(v, 1, 3, 1, 3);
}

TEST(FitKernel, NoConvergenceWithinTheIterationLimit) {
    std::vector<REAL> x{0, 1, 2, 3, 4, 5, 6}, y{0, 3, -1, 4, 1, -5, 9};
    FitWork work(6, 3);
    REAL chisq = -1;
    {
        // One iteration is too few for this data. The guard's block ends before the second fit,
        // which therefore runs under the restored limit.
        IterationLimit limit(1);
        EXPECT_EQ(svdfit(x.data(), y.data(), work.sig.data(), 6, work.a.data(), 3, work.u, work.v, work.w.data(),
                         &chisq, Quad),
                  15);
        EXPECT_EQ(chisq, -1);
    }
    // The same data fits with the standard limit.
    EXPECT_EQ(svdfit(x.data(), y.data(), work.sig.data(), 6, work.a.data(), 3, work.u, work.v, work.w.data(),
                     &chisq, Quad),
              0);
    EXPECT_TRUE(std::isfinite(chisq));
}

TEST(FitKernel, NonFiniteDataEndsWithoutHanging) {
    // 1e300 is itself finite, but its square is beyond the range of a double, so infinities arise
    // inside the fit.
    const REAL nan = std::numeric_limits<REAL>::quiet_NaN(), big = 1e300;
    for (REAL bad : {nan, big, -big}) {
        std::vector<REAL> x{0, 1, bad, 3, 4}, y{0, bad, 2, bad, 1};
        FitWork work(4, 2);
        REAL chisq = 0;
        const INT16 status = svdfit(x.data(), y.data(), work.sig.data(), 4, work.a.data(), 2, work.u, work.v,
                                    work.w.data(), &chisq, Line);
        // Either outcome is accepted, a finished fit or 15 for no convergence; the point is that
        // the call returns.
        EXPECT_TRUE(status == 0 || status == 15) << status;
    }
}

TEST(FitKernel, CoincidingKnotsGiveSixteen) {
    // The bracketing knots of each query share their x.
    const struct {
        // The knots start at index 1. In the second case they are 0, 2, 2, and the query 2.5
        // beyond the end uses the last two; in the third, the query 0 before the start uses the
        // first two.
        std::vector<REAL> x;
        REAL query;
    } cases[] = {{{0, 1, 1}, 1.0}, {{0, 0, 2, 2}, 2.5}, {{0, 3, 3, 3}, 0.0}};
    for (const auto &c : cases) {
        std::vector<REAL> x = c.x, y(x.size(), 1.0), y2(x.size(), 0.0);
        const INT16 n = static_cast<INT16>(x.size() - 1);
        // The status is not checked, since this test is about what splint answers for such knots.
        spline(x.data(), y.data(), n, 1e30, 1e30, y2.data());
        REAL out = 42;
        EXPECT_EQ(splint(x.data(), y.data(), y2.data(), n, c.query, &out), 16);
        EXPECT_EQ(out, 42);
    }
    // Distinct knots (0, 1), (1, 0) and (2, 1) as the counterpart: the query 0.5 succeeds and does
    // write its result.
    std::vector<REAL> x{0, 0, 1, 2}, y{0, 1, 0, 1}, y2(4, 0);
    ASSERT_EQ(spline(x.data(), y.data(), 3, 1e30, 1e30, y2.data()), 0);
    REAL out = 42;
    EXPECT_EQ(splint(x.data(), y.data(), y2.data(), 3, 0.5, &out), 0);
    EXPECT_NE(out, 42);
}

TEST(FitKernel, CorrelationAndSumsOfDegenerateData) {
    // The last case's products overflow to infinity: the degenerate answer.
    const struct {
        // The first case has no spread in x and the second none in y, so the usual quotient would
        // divide by zero. The answer is 1 both as return value and through r, which starts at 0 to
        // show the write.
        std::vector<REAL> x, y;
    } cases[] = {{{0, 2, 2, 2}, {0, 1, 5, 9}}, {{0, 1, 2, 3}, {0, 4, 4, 4}}, {{0, 1e300, -1e300}, {0, 1e300, 3}}};
    for (const auto &c : cases) {
        std::vector<REAL> x = c.x, y = c.y;
        REAL r = 0;
        EXPECT_EQ(CorrelationCoefficient(x.data(), y.data(), static_cast<INT16>(x.size() - 1), &r), 1.0);
        EXPECT_EQ(r, 1.0);
    }
    // The mean is 3, so the sum is 4 + 1 + 9 = 14. The x argument may be null here.
    std::vector<REAL> y{0, 1, 2, 6};
    REAL total = 0;
    EXPECT_DOUBLE_EQ(SumSquaresAboutMean(nullptr, y.data(), 3, &total), 14.0);
    EXPECT_DOUBLE_EQ(total, 14.0);
}

TEST(FitKernel, HypotenuseAvoidsOverflow) {
    EXPECT_EQ(Hypotenuse(0, 0), 0);
    EXPECT_DOUBLE_EQ(Hypotenuse(3, -4), 5);
    // Squaring 3e200 directly would give 9e400 and overflow, though the result 5e200 fits a
    // double.
    EXPECT_DOUBLE_EQ(Hypotenuse(3e200, 4e200), 5e200);
}

}  // namespace
