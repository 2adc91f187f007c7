// Internal services of the trend curves: the 1-based vectors and matrices
// of the least-squares kernel, its decomposition and the goodness-of-fit
// sums. Only svdfit, spline and splint are exported.
#pragma once

#include <algorithm>
#include <functional>
#include <vector>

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

// A 1-based work vector [1..n] of the kernel (n held within 1..32767),
// freed with its owner; get() is null when it could not be allocated.
class WorkVector {
public:
    explicit WorkVector(INT32 n) : n_(static_cast<INT16>(std::clamp<INT32>(n, 1, 32767))), v_(AllocVector(1, n_)) {}
    ~WorkVector() { FreeVector(v_, 1, n_); }
    WorkVector(const WorkVector &) = delete;
    WorkVector &operator=(const WorkVector &) = delete;
    REAL *get() const { return v_; }
    REAL &operator[](INT32 i) const { return v_[i]; }

private:
    INT16 n_;
    REAL *v_;
};

// A 1-based work matrix [1..rows][1..columns], freed with its owner.
class WorkMatrix {
public:
    WorkMatrix(INT16 rows, INT16 columns) : rows_(rows), columns_(columns), m_(AllocMatrix(1, rows, 1, columns)) {}
    ~WorkMatrix() { FreeMatrix(m_, 1, rows_, 1, columns_); }
    WorkMatrix(const WorkMatrix &) = delete;
    WorkMatrix &operator=(const WorkMatrix &) = delete;
    REAL **get() const { return m_; }

private:
    INT16 rows_, columns_;
    REAL **m_;
};

// The iteration limit of one singular value (30); answers the old one.
// Tests lower it to reach the no-convergence status.
INT16 SetSvdIterationLimit(INT16 limit);

// A curve's model at a sample x (in data units): 0 with *y set,
// kSkipSample where the model is undefined there, or a status that ends
// the curve with its open run undrawn.
constexpr INT16 kSkipSample = -1;
using CurveModel = std::function<INT16(REAL x, REAL *y)>;
// Samples the model at the graph's curve-point count of x positions across
// the x axis and draws the placeable runs (object id made 9999 under the
// no-data-detect flag).
INT16 DrawSampledCurve(Graph *graph, DrawEnvironment *env, INT16 absSeries, AxisSpace *space, INT16 orientation,
                       const CurveModel &model, LineInst *line, INT16 objectId);
// Places a point in axis units (logarithms already taken) as the curves
// do: through the space's mapping callback, else inside both axes.
bool PlaceCurvePoint(AxisSpace *space, INT16 orientation, REAL x, REAL y, Point2D *point);
// A value on an axis of these settings: its log10 on a logarithmic one,
// where a non-positive value is refused; non-finite values are refused.
bool CurveAxisValue(REAL value, const ScaleSettings *settings, REAL *out);

// The basis functions of the fits (the count of each checked); ln x of
// x <= 0 is taken at the smallest normal REAL, 1/0 is 0.
void SlopeInterceptBasis(REAL x, REAL *f, INT16 ma);
void LogSlopeBasis(REAL x, REAL *f, INT16 ma);
void InterceptSlopeBasis(REAL x, REAL *f, INT16 ma);
void InterceptLogBasis(REAL x, REAL *f, INT16 ma);
void QuadraticBasis(REAL x, REAL *f, INT16 ma);
void ReciprocalSlopeBasis(REAL x, REAL *f, INT16 ma);
void InterceptReciprocalBasis(REAL x, REAL *f, INT16 ma);
void PowerSeriesBasis(REAL x, REAL *f, INT16 ma);
// The mean line at mean, or the standard-deviation lines at mean plus and
// minus deviation: the series' overlay line in the look's width, style and
// colour, under the statistic's object id.
enum class TrendLook { kMean, kStdDev };
INT16 DrawStatLines(Graph *graph, DrawEnvironment *env, DataAccess *access, INT16 series, INT16 absSeries,
                    AxisSpace *space, INT16 orientation, TrendLook which, REAL mean, REAL deviation);

// Sizes the series' curve label box to the text, placing it first under
// the frame's top (stacked by absolute series) when it is all zero.
void PlaceCurveLabel(Graph *graph, DrawEnvironment *env, INT16 absSeries, const char *text);
// Count, mean and sample standard deviation (0 below two values) of the
// valid values of a series.
struct StatLine {
    INT32 count;
    REAL mean;
    REAL deviation;
};
StatLine StatsOf(const std::vector<REAL> &values);
StatLine SeriesMean(Graph *graph, DataAccess *access, INT16 series, VzValueProc value, AxisSpace *space);
// A linear or natural-log curve of given coefficients with its label,
// the model taken at x + shift.
INT16 DrawLinearCurve(Graph *graph, DrawEnvironment *env, DataAccess *access, INT16 series, INT16 absSeries,
                      AxisSpace *space, INT16 orientation, bool naturalLog, REAL a1, REAL a2, REAL r, REAL shift);
// The trend curves of one series in the dispatcher's order, and in the
// stacked order (with the series line through the position callback).
INT16 DrawSeriesCurves(Graph *graph, DrawEnvironment *env, DataAccess *access, INT16 series, INT16 absSeries,
                       VzValueProc value, AxisSpace *space, INT16 orientation);
INT16 DrawStackedCurves(Graph *graph, DrawEnvironment *env, DataAccess *access, INT16 count, INT16 absSeries,
                        AxisSpace *space, INT16 orientation, VzPosProc position, VzValueProc value);

}  // namespace vztypes2d
