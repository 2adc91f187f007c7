// The numerical kernel of the trend curves: least squares through a
// singular value decomposition, the correlation coefficient, the total sum
// of squares and the interpolating cubic spline. Vectors and matrices are
// addressed from index 1 (element 0 is never touched), as every fit of the
// curve modules hands them in.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "c2d_fit.h"
#include "vz_codes.h"

namespace {

constexpr char kModule[] = "C2d_linr";
using vzcodes::kOutOfMemory;
using vzcodes::kTooFewPoints;
constexpr INT16 kNoConvergence = 15;
constexpr INT16 kSameKnots = vzcodes::kNothingToDraw;
// Singular values below this fraction of the largest are treated as zero in svdfit.
constexpr REAL kRelativeSingular = 1e-5;
// An end slope above this value is no slope but a request for a natural spline end, with second
// derivative 0.
constexpr REAL kNaturalEnd = 0.99e30;
constexpr REAL kDegenerate = 1e-14;

// Shared by all decompositions in the process; SetSvdIterationLimit changes it for every later
// call.
INT16 gIterationLimit = 30;

// |a| with the sign of b.
REAL WithSign(REAL a, REAL b) { return b >= 0.0 ? std::fabs(a) : -std::fabs(a); }

// Whether a value vanishes beside the matrix norm in double precision.
bool Negligible(REAL value, REAL norm) {
    // The volatile store forces rounding to REAL. With the sum held in a wider register, a tiny
    // value could still make a difference and the test would fail.
    volatile REAL sum = std::fabs(value) + norm;
    return sum == norm;
}

// Both index ranges of a 1-based block are 16-bit; the count is computed
// in 32 bits so that no range overflows.
INT32 CountOf(INT16 low, INT16 high) { return static_cast<INT32>(high) - low + 1; }

// One Givens rotation of columns i and j of an m-row matrix.
void Rotate(REAL **m, INT16 rows, INT16 i, INT16 j, REAL c, REAL s) {
    for (INT16 r = 1; r <= rows; ++r) {
        // Both old values are read before either is written, since each new one depends on both.
        const REAL y = m[r][i], z = m[r][j];
        m[r][i] = y * c + z * s;
        m[r][j] = z * c - y * s;
    }
}

// Householder reduction of a to bidiagonal form: the diagonal into w, the
// superdiagonal into rv1; answers the norm used by the negligibility test.
REAL Bidiagonalise(REAL **a, INT16 m, INT16 n, REAL *w, REAL *rv1) {
    // Each pass reflects column i to clear it below the diagonal, then row i to clear it right of
    // the superdiagonal. The reflection vectors stay in a, where the two accumulate steps pick
    // them up.
    REAL g = 0.0, scale = 0.0, anorm = 0.0;
    for (INT16 i = 1; i <= n; ++i) {
        const INT16 l = static_cast<INT16>(i + 1);
        // Stores the result of the previous pass's row step. In the first pass both factors are 0,
        // so rv1[1] is 0, which the search in Diagonalise relies on.
        rv1[i] = scale * g;
        g = scale = 0.0;
        // Dividing by the sum of magnitudes keeps the squares from overflowing or vanishing. A
        // column of zeros needs no reflection and is skipped.
        for (INT16 k = i; k <= m; ++k) scale += std::fabs(a[k][i]);
        if (scale != 0.0) {
            REAL s = 0.0;
            for (INT16 k = i; k <= m; ++k) {
                a[k][i] /= scale;
                s += a[k][i] * a[k][i];
            }
            const REAL f = a[i][i];
            // The root takes the sign opposite to f, so f - g adds magnitudes and loses no digits.
            // A column (3, 4) has scale 7 and g = -5/7, and its diagonal becomes 7 * -5/7 = -5.
            g = -WithSign(std::sqrt(s), f);
            const REAL h = f * g - s;
            a[i][i] = f - g;
            // Applies the same reflection to the remaining columns. The divisor h is not zero,
            // because a nonzero scale makes s positive.
            for (INT16 j = l; j <= n; ++j) {
                REAL sum = 0.0;
                for (INT16 k = i; k <= m; ++k) sum += a[k][i] * a[k][j];
                const REAL factor = sum / h;
                for (INT16 k = i; k <= m; ++k) a[k][j] += factor * a[k][i];
            }
            for (INT16 k = i; k <= m; ++k) a[k][i] *= scale;
        }
        w[i] = scale * g;
        g = scale = 0.0;
        // The last column has nothing to its right, so it gets no row step.
        if (i <= m && i != n) {
            for (INT16 k = l; k <= n; ++k) scale += std::fabs(a[i][k]);
            if (scale != 0.0) {
                REAL s = 0.0;
                for (INT16 k = l; k <= n; ++k) {
                    a[i][k] /= scale;
                    s += a[i][k] * a[i][k];
                }
                const REAL f = a[i][l];
                g = -WithSign(std::sqrt(s), f);
                const REAL h = f * g - s;
                a[i][l] = f - g;
                // The tail of rv1 serves as scratch space here; each of its elements receives its
                // final value at the start of a later pass.
                for (INT16 k = l; k <= n; ++k) rv1[k] = a[i][k] / h;
                for (INT16 j = l; j <= m; ++j) {
                    REAL sum = 0.0;
                    for (INT16 k = l; k <= n; ++k) sum += a[j][k] * a[i][k];
                    for (INT16 k = l; k <= n; ++k) a[j][k] += sum * rv1[k];
                }
                for (INT16 k = l; k <= n; ++k) a[i][k] *= scale;
            }
        }
        anorm = std::max(anorm, std::fabs(w[i]) + std::fabs(rv1[i]));
    }
    return anorm;
}

// The right-hand transformations into v, from the last column back.
void AccumulateRight(REAL **a, INT16 n, REAL **v, const REAL *rv1) {
    REAL g = 0.0;
    INT16 l = 0;
    // Going backwards, each step touches only the block already built. At this point g and l still
    // hold the superdiagonal element and index of the column after i, so they are updated at the
    // end of the loop.
    for (INT16 i = n; i >= 1; --i) {
        if (i < n) {
            if (g != 0.0) {
                // Divided twice to avoid a possible underflow.
                for (INT16 j = l; j <= n; ++j) v[j][i] = (a[i][j] / a[i][l]) / g;
                for (INT16 j = l; j <= n; ++j) {
                    REAL s = 0.0;
                    for (INT16 k = l; k <= n; ++k) s += a[i][k] * v[k][j];
                    for (INT16 k = l; k <= n; ++k) v[k][j] += s * v[k][i];
                }
            }
            // Row and column i are cleared and then given a 1 on the diagonal, which is all that
            // remains to do when g is 0.
            for (INT16 j = l; j <= n; ++j) v[i][j] = v[j][i] = 0.0;
        }
        v[i][i] = 1.0;
        g = rv1[i];
        l = i;
    }
}

// The left-hand transformations into a, from the last of min(m, n) back.
void AccumulateLeft(REAL **a, INT16 m, INT16 n, const REAL *w) {
    // Overwrites the reflection vectors in a with the left factor. Column i is still needed to
    // update the later columns, so it is scaled last.
    for (INT16 i = std::min(m, n); i >= 1; --i) {
        const INT16 l = static_cast<INT16>(i + 1);
        REAL g = w[i];
        for (INT16 j = l; j <= n; ++j) a[i][j] = 0.0;
        if (g != 0.0) {
            g = 1.0 / g;
            for (INT16 j = l; j <= n; ++j) {
                REAL s = 0.0;
                for (INT16 k = l; k <= m; ++k) s += a[k][i] * a[k][j];
                const REAL f = (s / a[i][i]) * g;
                for (INT16 k = i; k <= m; ++k) a[k][j] += f * a[k][i];
            }
            for (INT16 j = i; j <= m; ++j) a[j][i] *= g;
        } else {
            // A zero diagonal element has no reflection to apply, so the column becomes a unit
            // column.
            for (INT16 j = i; j <= m; ++j) a[j][i] = 0.0;
        }
        a[i][i] += 1.0;
    }
}

// Diagonalises the bidiagonal form by implicitly shifted QR sweeps.
INT16 Diagonalise(REAL **a, INT16 m, INT16 n, REAL *w, REAL **v, REAL *rv1, REAL anorm) {
    // Singular values are settled from the last to the first. Each round splits off the block l to
    // k that still hangs together, and either accepts w[k] or runs one more sweep over that block.
    for (INT16 k = n; k >= 1; --k) {
        for (INT32 its = 1;; ++its) {
            bool cancel = true;
            INT16 l = k, nm = 0;
            for (; l >= 1; --l) {
                nm = static_cast<INT16>(l - 1);
                // rv1[1] is always zero, so the search ends at l = 1.
                if (Negligible(rv1[l], anorm)) {
                    cancel = false;
                    break;
                }
                // A vanishing diagonal element above l also splits the matrix, but then rv1[l] is
                // not yet zero and must be rotated away, so cancel stays true.
                if (Negligible(w[nm], anorm)) break;
            }
            if (cancel && l >= 1) {
                // Starting with c = 0 and s = 1 takes rv1[l] out completely in the first step; the
                // rotations then push the remainder along the block until it is negligible.
                REAL c = 0.0, s = 1.0;
                for (INT16 i = l; i <= k; ++i) {
                    const REAL f = s * rv1[i];
                    rv1[i] = c * rv1[i];
                    if (Negligible(f, anorm)) break;
                    const REAL g = w[i];
                    REAL h = Hypotenuse(f, g);
                    w[i] = h;
                    h = 1.0 / h;
                    c = g * h;
                    s = -f * h;
                    Rotate(a, m, nm, i, c, s);
                }
            }
            const REAL z = w[k];
            // The block has shrunk to one element, so w[k] is final. A negative value is made
            // positive by negating its column of v, which leaves the product unchanged.
            if (l == k) {
                if (z < 0.0) {
                    w[k] = -z;
                    for (INT16 j = 1; j <= n; ++j) v[j][k] = -v[j][k];
                }
                break;
            }
            // Tested after the convergence check, so with a limit of 30 a value may still settle
            // in round 30, but no further sweep follows.
            if (its >= gIterationLimit) return kNoConvergence;
            // The shift from the bottom 2 x 2 minor.
            REAL x = w[l];
            nm = static_cast<INT16>(k - 1);
            REAL y = w[nm];
            REAL g = rv1[nm];
            REAL h = rv1[k];
            REAL f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0 * h * y);
            g = Hypotenuse(f, 1.0);
            f = ((x - z) * (x + z) + h * ((y / (f + WithSign(g, f))) - h)) / x;
            // The next QR transformation.
            REAL c = 1.0, s = 1.0;
            // Each step rotates two neighbouring columns of v and then of a, moving the unwanted
            // element one place down until it leaves the block.
            for (INT16 j = l; j <= nm; ++j) {
                const INT16 i = static_cast<INT16>(j + 1);
                g = rv1[i];
                y = w[i];
                h = s * g;
                g = c * g;
                REAL zz = Hypotenuse(f, h);
                rv1[j] = zz;
                c = f / zz;
                s = h / zz;
                f = x * c + g * s;
                g = g * c - x * s;
                h = y * s;
                y *= c;
                Rotate(v, n, j, i, c, s);
                zz = Hypotenuse(f, h);
                w[j] = zz;
                // If the length is zero any rotation will do, so the previous c and s are kept and
                // the division is avoided.
                if (zz != 0.0) {
                    zz = 1.0 / zz;
                    c = f * zz;
                    s = h * zz;
                }
                f = c * g + s * y;
                x = c * y - s * g;
                Rotate(a, m, j, i, c, s);
            }
            // What is left off the diagonal is stored in rv1[k] and tested again in the next
            // round.
            rv1[l] = 0.0;
            rv1[k] = f;
            w[k] = x;
        }
    }
    return 0;
}

}  // namespace

namespace vztypes2d {

// Returns the former limit so that a caller can restore it. Values below 1 are raised to 1.
INT16 SetSvdIterationLimit(INT16 limit) {
    const INT16 old = gIterationLimit;
    gIterationLimit = limit < 1 ? 1 : limit;
    return old;
}

}  // namespace vztypes2d

extern "C" {

// Bounds are inclusive, so 1 to 5 gives five elements. An empty range or a failed allocation gives
// null.
REAL *AllocVector(INT16 nl, INT16 nh) {
    const INT32 count = CountOf(nl, nh);
    if (count < 1) return nullptr;
    REAL *block = static_cast<REAL *>(_AllocPtr(count * static_cast<INT32>(sizeof(REAL)), kModule, __LINE__));
    // The vector is addressed from nl: the pointer handed out is offset so
    // that v[nl] is the block's first element.
    return block ? block - nl : nullptr;
}

// The lower bound must be the one used for the allocation, as it leads back to the start of the
// block; the upper bound is not used.
void FreeVector(REAL *v, INT16 nl, INT16) {
    if (v) _FreePtr(v + nl, kModule, __LINE__);
}

REAL **AllocMatrix(INT16 nrl, INT16 nrh, INT16 ncl, INT16 nch) {
    const INT32 rows = CountOf(nrl, nrh), columns = CountOf(ncl, nch);
    if (rows < 1 || columns < 1) return nullptr;
    REAL **table =
        static_cast<REAL **>(_AllocPtrClear(rows * static_cast<INT32>(sizeof(REAL *)), kModule, __LINE__));
    if (!table) return nullptr;
    table -= nrl;
    // The index is 32-bit because a 16-bit one could not step past an upper bound of 32767.
    for (INT32 i = nrl; i <= nrh; ++i) {
        table[i] = AllocVector(ncl, nch);
        if (!table[i]) {
            // Frees just the rows made so far and the table. If the very first row failed, the
            // range is empty and only the table goes.
            FreeMatrix(table, nrl, static_cast<INT16>(i - 1), ncl, nch);
            return nullptr;
        }
    }
    return table;
}

// Needs the bounds given to AllocMatrix, since both the row pointers and the table were offset by
// them.
void FreeMatrix(REAL **m, INT16 nrl, INT16 nrh, INT16 ncl, INT16 nch) {
    if (!m) return;
    for (INT32 i = nrh; i >= nrl; --i) FreeVector(m[i], ncl, nch);
    _FreePtr(m + nrl, kModule, __LINE__);
}

// Factoring out the larger magnitude keeps the squares from overflowing: 3 and 4 give r = 0.75 and
// 4 * 1.25 = 5. Two zeros are caught before the division.
REAL Hypotenuse(REAL a, REAL b) {
    const REAL p = std::fabs(a), q = std::fabs(b);
    if (q >= p) {
        if (q == 0.0) return 0.0;
        const REAL r = p / q;
        return q * std::sqrt(r * r + 1.0);
    }
    const REAL r = q / p;
    return p * std::sqrt(r * r + 1.0);
}

// On success a holds the left factor, w the singular values, none negative and in no particular
// order, and v the right factor, not its transpose. Fewer rows than columns are refused.
INT16 SvdDecompose(REAL **a, INT16 m, INT16 n, REAL *w, REAL **v) {
    if (m < n) return kTooFewPoints;
    if (n < 1) return 0;
    vztypes2d::WorkVector rv1(n);
    if (!rv1.get()) return kOutOfMemory;
    const REAL anorm = Bidiagonalise(a, m, n, w, rv1.get());
    // The right factor has to come first, because it reads the row vectors stored in a, which
    // AccumulateLeft overwrites. Diagonalise needs both factors complete, as it rotates their
    // columns.
    AccumulateRight(a, n, v, rv1.get());
    AccumulateLeft(a, m, n, w);
    return Diagonalise(a, m, n, w, v, rv1.get(), anorm);
}

// Solves for x as v times the inverse of w times the transpose of u times b. A w[j] of exactly 0
// contributes nothing instead of dividing by zero, which is how svdfit drops weak directions.
void SvdBackSubstitute(REAL **u, REAL *w, REAL **v, INT16 m, INT16 n, REAL *b, REAL *x) {
    if (n < 1) return;
    vztypes2d::WorkVector tmp(n);
    if (!tmp.get()) {
        // Without work space the answer is the zero vector, never garbage.
        for (INT16 j = 1; j <= n; ++j) x[j] = 0.0;
        return;
    }
    REAL *t = tmp.get();
    for (INT16 j = 1; j <= n; ++j) {
        REAL s = 0.0;
        if (w[j] != 0.0) {
            for (INT16 i = 1; i <= m; ++i) s += u[i][j] * b[i];
            s /= w[j];
        }
        t[j] = s;
    }
    for (INT16 j = 1; j <= n; ++j) {
        REAL s = 0.0;
        for (INT16 k = 1; k <= n; ++k) s += v[j][k] * t[k];
        x[j] = s;
    }
}

// Fits ma coefficients of the basis functions to the points, each weighted by 1 / sig, so no sig
// may be zero. On an error status a and chisq are not written. The matrices u, v and the vector w
// come from the caller and hold the decomposition afterwards.
INT16 svdfit(REAL *x, REAL *y, REAL *sig, INT16 ndata, REAL *a, INT16 ma, REAL **u, REAL **v, REAL *w,
             REAL *chisq, FitBasisProc funcs) {
    if (ma < 1 || ndata < ma) return kTooFewPoints;
    vztypes2d::WorkVector b(ndata), afunc(ma);
    if (!b.get() || !afunc.get()) return kOutOfMemory;
    REAL *bv = b.get(), *af = afunc.get();
    for (INT16 i = 1; i <= ndata; ++i) {
        funcs(x[i], af, ma);
        const REAL weight = 1.0 / sig[i];
        for (INT16 j = 1; j <= ma; ++j) u[i][j] = af[j] * weight;
        bv[i] = y[i] * weight;
    }
    const INT16 status = SvdDecompose(u, ndata, ma, w, v);
    if (status != 0) return status;
    REAL wmax = 0.0;
    for (INT16 j = 1; j <= ma; ++j) wmax = std::max(wmax, w[j]);
    const REAL threshold = kRelativeSingular * wmax;
    // Nearly dependent basis functions would otherwise blow up the coefficients. With a largest
    // value of 200, anything below 0.002 is set to 0 and ignored in the back substitution.
    for (INT16 j = 1; j <= ma; ++j)
        if (w[j] < threshold) w[j] = 0.0;
    SvdBackSubstitute(u, w, v, ndata, ma, bv, a);
    REAL sum = 0.0;
    for (INT16 i = 1; i <= ndata; ++i) {
        // The basis has to be evaluated again, since the decomposition has replaced the values in
        // u.
        funcs(x[i], af, ma);
        REAL fitted = 0.0;
        for (INT16 j = 1; j <= ma; ++j) fitted += a[j] * af[j];
        const REAL r = (y[i] - fitted) / sig[i];
        sum += r * r;
    }
    *chisq = sum;
    return 0;
}

// The means are taken in a first pass and the deviations in a second. For x = 1, 2, 3 and y = 1,
// 3, 2 the sums are 1, 2 and 2, so r = 1 / sqrt(4) = 0.5.
REAL CorrelationCoefficient(REAL *x, REAL *y, INT16 n, REAL *r) {
    REAL mx = 0.0, my = 0.0;
    for (INT16 i = 1; i <= n; ++i) {
        mx += x[i];
        my += y[i];
    }
    if (n > 0) {
        mx /= n;
        my /= n;
    }
    REAL sxy = 0.0, sxx = 0.0, syy = 0.0;
    for (INT16 i = 1; i <= n; ++i) {
        const REAL dx = x[i] - mx, dy = y[i] - my;
        sxy += dx * dy;
        sxx += dx * dx;
        syy += dy * dy;
    }
    // The product is zero when x or y is constant or there are no points. At or below the 1e-14
    // threshold the answer is 1.0 and no division takes place.
    const REAL product = sxx * syy;
    // Sums that overflowed say nothing about the fit: the degenerate answer.
    *r = std::fabs(product) > kDegenerate && std::isfinite(product) ? sxy / std::sqrt(product) : 1.0;
    return *r;
}

// The first argument is ignored. With no points the sum is 0.
REAL SumSquaresAboutMean(REAL *, REAL *y, INT16 n, REAL *out) {
    REAL mean = 0.0;
    for (INT16 i = 1; i <= n; ++i) mean += y[i];
    if (n > 0) mean /= n;
    REAL sum = 0.0;
    for (INT16 i = 1; i <= n; ++i) sum += (y[i] - mean) * (y[i] - mean);
    *out = sum;
    return sum;
}

// Computes the second derivatives at the knots, which splint needs, by solving a tridiagonal
// system. The x values must be strictly increasing, because their differences are divisors. The
// natural spline through (0, 0), (1, 1), (2, 0) gets 0, -3, 0.
INT16 spline(REAL *x, REAL *y, INT16 n, REAL yp1, REAL ypn, REAL *y2) {
    if (n < 2) {
        for (INT16 i = 1; i <= n; ++i) y2[i] = 0.0;
        return 0;
    }
    vztypes2d::WorkVector work(n - 1);
    REAL *u = work.get();
    if (!u) return kOutOfMemory;
    if (yp1 > kNaturalEnd) {
        y2[1] = u[1] = 0.0;
    } else {
        y2[1] = -0.5;
        u[1] = (3.0 / (x[2] - x[1])) * ((y[2] - y[1]) / (x[2] - x[1]) - yp1);
    }
    // The forward elimination keeps its factors in y2 and the reduced right-hand side in u, so y2
    // holds no derivatives until the loop at the end.
    for (INT16 i = 2; i <= n - 1; ++i) {
        const REAL sig = (x[i] - x[i - 1]) / (x[i + 1] - x[i - 1]);
        const REAL p = sig * y2[i - 1] + 2.0;
        y2[i] = (sig - 1.0) / p;
        u[i] = (y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1]);
        u[i] = (6.0 * u[i] / (x[i + 1] - x[i - 1]) - sig * u[i - 1]) / p;
    }
    // Left at zero, these two make the last second derivative 0, the natural end.
    REAL qn = 0.0, un = 0.0;
    if (!(ypn > kNaturalEnd)) {
        qn = 0.5;
        un = (3.0 / (x[n] - x[n - 1])) * (ypn - (y[n] - y[n - 1]) / (x[n] - x[n - 1]));
    }
    y2[n] = (un - qn * u[n - 1]) / (qn * y2[n - 1] + 1.0);
    // Runs backwards because each value depends on the one after it.
    for (INT16 k = static_cast<INT16>(n - 1); k >= 1; --k) y2[k] = y2[k] * y2[k + 1] + u[k];
    return 0;
}

INT16 splint(REAL *xa, REAL *ya, REAL *y2a, INT16 n, REAL x, REAL *y) {
    if (n < 2) return kSameKnots;
    INT16 klo = 1, khi = n;
    // Bisection for the interval around x, which needs ascending knots. An x outside them ends in
    // the first or last interval, whose cubic is simply continued.
    while (khi - klo > 1) {
        // The sum is formed in 32 bits, as two large 16-bit indices could overflow.
        const INT16 k = static_cast<INT16>((static_cast<INT32>(khi) + klo) / 2);
        if (xa[k] > x)
            khi = k;
        else
            klo = k;
    }
    const REAL h = xa[khi] - xa[klo];
    if (h == 0.0) return kSameKnots;
    const REAL A = (xa[khi] - x) / h, B = (x - xa[klo]) / h;
    *y = A * ya[klo] + B * ya[khi] + ((A * A * A - A) * y2a[klo] + (B * B * B - B) * y2a[khi]) * (h * h) / 6.0;
    return 0;
}

}  // extern "C"
