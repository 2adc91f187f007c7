// Internal services of the trend curves: the 1-based vectors and matrices
// of the least-squares kernel, its decomposition and the goodness-of-fit
// sums. Only svdfit, spline and splint are exported.
#pragma once

#include "vz_types2d.h"

extern "C" {
REAL *AllocVector(INT16 nl, INT16 nh);
void FreeVector(REAL *v, INT16 nl, INT16 nh);
REAL **AllocMatrix(INT16 nrl, INT16 nrh, INT16 ncl, INT16 nch);
void FreeMatrix(REAL **m, INT16 nrl, INT16 nrh, INT16 ncl, INT16 nch);
INT16 SvdDecompose(REAL **a, INT16 m, INT16 n, REAL *w, REAL **v);
void SvdBackSubstitute(REAL **u, REAL *w, REAL **v, INT16 m, INT16 n, REAL *b, REAL *x);
REAL Hypotenuse(REAL a, REAL b);
// Pearson's r of x[1..n] and y[1..n]; 1.0 when either is constant.
REAL CorrelationCoefficient(REAL *x, REAL *y, INT16 n, REAL *r);
REAL SumSquaresAboutMean(REAL *x, REAL *y, INT16 n, REAL *out);
}

namespace vztypes2d {

// The iteration limit of one singular value (30); answers the old one.
// Tests lower it to reach the no-convergence status.
INT16 SetSvdIterationLimit(INT16 limit);

}  // namespace vztypes2d
