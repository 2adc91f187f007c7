// The statistical overlays of a series: mean and standard-deviation lines,
// the moving average, the natural cubic spline, the smoothing curve and
// the eleven least-squares trend curves with their equation labels.
//
// Choices where the rules leave room, kept here for whoever reads the fits:
// - The modified-exponential label shows the factor the curve uses, e^a1.
// - The log-quadratic and modified-exponential fits leave out points with
//   y <= 0 before taking ln y (the exponential and power fits draw nothing
//   when such a point exists).
// - After a Calc that made no fit (fewer than two points) the graph's fit
//   result holds count 0 and no block; every new Calc releases the old one.
// - A goodness of fit whose residual exceeds the total sum of squares is 0.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "c2d_fit.h"
#include "drawenv.h"
#include "vz_codes.h"

namespace {

constexpr char kModule[] = "C2d_curv";
using vzcodes::kOutOfMemory;
using vzcodes::kNoDetect;
using vzcodes::kAny;
// Below this size a denominator counts as zero and a sum of squares as that of a constant series.
constexpr REAL kNearZero = 1e-14;
// Stands in for x in SafeLog when x is not positive, so the basis row stays finite.
constexpr REAL kSmallestNormal = std::numeric_limits<REAL>::min();
constexpr size_t kMostLabel = 255;

enum : INT16 {
    kExpObject = 263, kLinearObject = 264, kPowerObject = 265, kNatLogObject = 266, kSplineObject = 266,
    kPolyObject = 267, kLabelObject = 268, kMeanObject = 269, kMovAvgObject = 270, kStdDevObject = 288,
    kSmoothObject = 257,
};

INT16 Id(const Graph *graph, INT16 id) { return graph->bNoDataDetect ? kNoDetect : id; }

// One drawer's arguments.
struct CurveCall {
    Graph *graph;
    DrawEnvironment *env;
    DataAccess *access;
    INT16 series, absSeries;
    // Null for a curve drawn from ready coefficients, as in DrawLinearCurve. Only the steps that
    // collect points call it.
    VzValueProc value;
    AxisSpace *space;
    INT16 orientation;
};

// A series outside the look array gives null. Callers then fall back to the plain overlay line and
// leave out the label.
SerDepLook *LookOf(Graph *graph, INT16 absSeries) {
    VarArray<SerDepLook> &looks = graph->DLObj.serDepLook;
    return absSeries >= 0 && absSeries < VarCount(looks) ? &looks.items[absSeries] : nullptr;
}

// ---- Basis functions -------------------------------------------------------

REAL SafeLog(REAL x) { return std::log(x > 0 ? x : kSmallestNormal); }
// At x = 0 the term drops out of the fit instead of putting an infinity into the matrix. The
// matching models refuse that x when the curve is drawn.
REAL SafeReciprocal(REAL x) { return x == 0 ? 0 : 1 / x; }
// The bases write a fixed number of terms, so a fit set up with another count would leave entries
// unset or run past the row.
void Check(INT16 ma, INT16 expected) {
    _assert(ma == expected, expected == 2 ? "mma == 2" : "mma == 3", kModule, __LINE__);
}

// ---- The kinds of fitted curves --------------------------------------------

enum class Rule { kAll, kAllPositive, kSkipNearZero, kSkipNonPositive };
// What is done to y before fitting, so that the curve becomes linear in its coefficients.
// CollectPoints applies it and the kind's model undoes it.
enum class Fitted { kSame, kReciprocal, kLog };
enum class Look { kOverlay, kRegress, kNatLog };

// The model of a kind at x with its (post-processed) coefficients a[1..];
// false where it is undefined.
typedef bool (*ModelProc)(const REAL *a, INT16 ma, REAL x, REAL *y);

bool Undefined(REAL v) { return std::fabs(v) <= kNearZero; }
// In the models a[1] is the coefficient of the first term its basis writes, here the slope, and
// a[0] is unused.
bool LinearModel(const REAL *a, INT16, REAL x, REAL *y) { return *y = a[1] * x + a[2], true; }
bool NatLogModel(const REAL *a, INT16, REAL x, REAL *y) { return x > 0 && (*y = a[1] * std::log(x) + a[2], true); }
bool PolyModel(const REAL *a, INT16 ma, REAL x, REAL *y) {
    REAL sum = 0;
    // Horner's scheme from the highest power down. With coefficients 1, 2, 3 and x = 2 the sum
    // goes 3, 8, 17, which is 1 + 2*2 + 3*4.
    for (INT16 k = ma; k >= 1; --k) sum = sum * x + a[k];
    return *y = sum, true;
}
// The fit was made on ln y, but a[1] already holds e^a1 here, so it multiplies directly.
bool ExpModel(const REAL *a, INT16, REAL x, REAL *y) { return *y = a[1] * std::exp(a[2] * x), true; }
bool PowerModel(const REAL *a, INT16, REAL x, REAL *y) { return x > 0 && (*y = a[1] * std::pow(x, a[2]), true); }
bool QuadraticModel(const REAL *a, INT16, REAL x, REAL *y) { return *y = (a[1] * x + a[2]) * x + a[3], true; }
// The fit gives 1/y as a line in x. Where that line crosses zero y has no value: a1 = 1 and a2 =
// -0.5 make x = 2 such a point, and the sample is skipped.
bool ModHyperbolicModel(const REAL *a, INT16, REAL x, REAL *y) {
    const REAL d = a[1] + a[2] * x;
    return !Undefined(d) && (*y = 1 / d, true);
}
// Same as x / (a1 + a2*x), written in the terms that were fitted. With a1 = 1, a2 = 0.5 and x = 2,
// d is 0.5 + 0.5 and y is 1.
bool RationalModel(const REAL *a, INT16, REAL x, REAL *y) {
    if (Undefined(x)) return false;
    const REAL d = a[1] / x + a[2];
    return !Undefined(d) && (*y = 1 / d, true);
}
bool LogQuadraticModel(const REAL *a, INT16, REAL x, REAL *y) {
    return *y = std::exp((a[1] * x + a[2]) * x + a[3]), true;
}
bool HyperbolicModel(const REAL *a, INT16, REAL x, REAL *y) { return !Undefined(x) && (*y = a[1] + a[2] / x, true); }
// Here a[1] is still the fitted logarithm, unlike in ExpModel, so it stays inside the exponential.
bool ModExponentialModel(const REAL *a, INT16, REAL x, REAL *y) {
    return !Undefined(x) && (*y = std::exp(a[1] + a[2] / x), true);
}

// Equation templates: \1 the value axis's name, \2 the x axis's, #n
// coefficient n, #e the factor e^a2, #E the factor e^a1.
struct FitKind {
    // Basis, model and equation of a kind must agree on the order of the coefficients. Nothing
    // checks this: a mismatch would still fit, but draw or print the wrong curve.
    FitBasisProc basis;
    INT16 ma;                // 0: the polynomial, of the series' order
    // The rule has to suit the transformation: kReciprocal needs values near zero left out, and
    // kLog needs positive ones.
    Rule rule;
    Fitted fitted;
    // The residual form measures the curve against the raw values. Pearson's is taken between x
    // and the transformed y.
    bool goodnessR;          // r from the residuals, else Pearson's
    bool expFactor;          // a1 becomes e^a1 after the fit
    ModelProc model;
    INT16 objectId;
    Look look;
    const char *equation;
};

// The basis writes x first, so #1 is the slope and #2 the intercept.
const FitKind kLinear{vztypes2d::SlopeInterceptBasis, 2, Rule::kAll, Fitted::kSame, false, false, LinearModel,
                      kLinearObject, Look::kRegress, "\1 = #1\2 + #2"};
const FitKind kNatLog{vztypes2d::LogSlopeBasis, 2, Rule::kAllPositive, Fitted::kSame, false, false, NatLogModel,
                      kNatLogObject, Look::kNatLog, "\1 = #1 * ln(\2) + #2"};
// It has no template because the number of terms varies. Equation builds the text term by term
// from the constant upwards.
const FitKind kPoly{vztypes2d::PowerSeriesBasis, 0, Rule::kAll, Fitted::kSame, false, false, PolyModel,
                    kPolyObject, Look::kOverlay, nullptr};
// Fitted as ln y = a1 + a2*x, so the constant comes first in the basis. After e^a1 replaces a1 the
// curve is a1 * e^(a2*x), and the label writes e^a2 as the base raised to x.
const FitKind kExp{vztypes2d::InterceptSlopeBasis, 2, Rule::kAllPositive, Fitted::kLog, true, true, ExpModel,
                   kExpObject, Look::kOverlay, "\1 = #1 * #e^\2"};
// Fitted as ln y = a1 + a2*ln(x), which becomes a1 * x^a2 once a1 has been exponentiated.
const FitKind kPower{vztypes2d::InterceptLogBasis, 2, Rule::kAllPositive, Fitted::kLog, true, true, PowerModel,
                     kPowerObject, Look::kOverlay, "\1 = #1 * \2^#2"};
const FitKind kQuadratic{vztypes2d::QuadraticBasis, 3, Rule::kAll, Fitted::kSame, false, false, QuadraticModel,
                         kLinearObject, Look::kOverlay, "\1 = #1\2^2 + #2\2 + #3"};
// One bad value does not cancel the curve here: points with y near zero, whose reciprocal would
// explode, are left out and the others are fitted.
const FitKind kModHyperbolic{vztypes2d::InterceptSlopeBasis, 2, Rule::kSkipNearZero, Fitted::kReciprocal, false, false,
                             ModHyperbolicModel, kLinearObject, Look::kOverlay, "\1 = 1 // (#1 + #2\2)"};
const FitKind kRational{vztypes2d::ReciprocalSlopeBasis, 2, Rule::kSkipNearZero, Fitted::kReciprocal, false, false,
                        RationalModel, kLinearObject, Look::kOverlay, "\1 = \2 // (#1 + #2\2)"};
// The label keeps ln on the left side, so its coefficients are the fitted ones, although the curve
// itself is drawn as y.
const FitKind kLogQuadratic{vztypes2d::QuadraticBasis, 3, Rule::kSkipNonPositive, Fitted::kLog, false, false,
                            LogQuadraticModel, kLinearObject, Look::kOverlay, "ln(\1) = #1\2^2 + #2\2 + #3"};
const FitKind kHyperbolic{vztypes2d::InterceptReciprocalBasis, 2, Rule::kSkipNearZero, Fitted::kSame, false, false,
                          HyperbolicModel, kLinearObject, Look::kOverlay, "\1 = #1 + #2 // \2"};
// No factor is applied after the fit, since the model wants the raw a1. The label's #E does the
// exponentiation for display.
const FitKind kModExponential{vztypes2d::InterceptReciprocalBasis, 2, Rule::kSkipNonPositive, Fitted::kLog, false, false,
                              ModExponentialModel, kLinearObject, Look::kOverlay, "\1 = #E * exp(#2 // \2)"};

// ---- Work arrays -------------------------------------------------------------

using vztypes2d::WorkMatrix;
using vztypes2d::WorkVector;

// The valid points of a series by a kind's rule: x, the value fitted and
// the raw value.
struct Points {
    // Used from index 1 to n, as the fitting routines expect. The raw values are kept beside the
    // transformed ones for GoodnessOfFit.
    WorkVector x, y, raw;
    INT16 n = 0;
    bool refused = false;    // a point the kind cannot take: no curve
    // Sized for every group, the most points that can be valid. Allocation may fail, so ok() must
    // be tested before use.
    explicit Points(INT16 groups) : x(groups), y(groups), raw(groups) {}
    bool ok() const { return x.get() && y.get() && raw.get(); }
};

void CollectPoints(const CurveCall &c, Rule rule, Fitted fitted, Points &p) {
    for (INT16 g = 0, groups = AccGroupsCount(c.access); g < groups; ++g) {
        REAL x = 0, y = 0;
        // Groups without a value are passed over and the later ones close up, so a point's index
        // is not its group number.
        if (!c.value(c.access, c.space, c.series, g, &x, &y)) continue;
        // Written as a negated comparison so that a NaN is refused too. The points collected so
        // far are then worthless and FitSeries draws nothing.
        if (rule == Rule::kAllPositive && !(y > 0)) {
            p.refused = true;
            return;
        }
        if (rule == Rule::kSkipNearZero && Undefined(y)) continue;
        // A positive value such as 1e-15 is left out as well, since its logarithm would pull hard
        // on the fit.
        if (rule == Rule::kSkipNonPositive && (!(y > 0) || Undefined(y))) continue;
        ++p.n;
        p.x[p.n] = x;
        p.raw[p.n] = y;
        // Neither the division nor the logarithm is guarded here. The rule paired with the
        // transformation has already removed the values they could not take.
        p.y[p.n] = fitted == Fitted::kReciprocal ? 1 / y : fitted == Fitted::kLog ? std::log(y) : y;
    }
}

// The outcome of one fit: coefficients a[1..ma] and r.
struct FitOutcome {
    bool made = false;
    // Holds ma + 1 entries with a filler at index 0, so that the models and labels can count from
    // 1.
    std::vector<REAL> a;
    INT16 ma = 0;
    REAL r = 0;
};

// The polynomial's term count: the series' order (raised to 1) plus one,
// lowered with the order when fewer points are valid.
INT16 PolyTerms(SerDepLook *look, INT16 points) {
    // Without a look there is no order to follow, so a straight line is fitted.
    if (!look) return std::min<INT16>(2, points);
    if (look->nPolyOrder < 1) look->nPolyOrder = 1;
    // Written back to the look, so the lowered order persists after the call. Order 5 with 4 valid
    // points becomes 3, and 4 terms are returned.
    if (static_cast<INT32>(look->nPolyOrder) + 1 > points) look->nPolyOrder = static_cast<INT16>(points - 1);
    return static_cast<INT16>(look->nPolyOrder + 1);
}

REAL GoodnessOfFit(const FitKind &kind, const FitOutcome &fit, const Points &p) {
    REAL total = 0, residual = 0;
    // Takes the raw values, not the fitted logarithms, because the models below return y itself.
    SumSquaresAboutMean(p.x.get(), p.raw.get(), p.n, &total);
    // A constant series has no spread to explain and would divide by zero, so it counts as a
    // perfect fit.
    if (std::fabs(total) <= kNearZero) return 1.0;
    for (INT16 i = 1; i <= p.n; ++i) {
        REAL y = 0;
        if (kind.model(fit.a.data(), fit.ma, p.x[i], &y)) residual += (p.raw[i] - y) * (p.raw[i] - y);
    }
    // The share of the spread that the curve explains. A total of 10 with a residual of 1.9 gives
    // 0.81, so r is 0.9.
    const REAL share = 1 - residual / total;
    return share > 0 ? std::sqrt(share) : 0.0;
}

// Collects, fits and post-processes; 0 with made false when there is no
// fit to draw.
INT16 FitSeries(const CurveCall &c, const FitKind &kind, FitOutcome *fit) {
    Points p(AccGroupsCount(c.access));
    if (!p.ok()) return kOutOfMemory;
    CollectPoints(c, kind.rule, kind.fitted, p);
    // Too few or refused points are not an error: the caller sees status 0 with made still false,
    // and the other curves of the series go on.
    if (p.refused || p.n < 2) return 0;
    SerDepLook *look = LookOf(c.graph, c.absSeries);
    // Settled before the work arrays, which are sized by it. For the polynomial this call may
    // lower the order in the look.
    const INT16 ma = kind.ma ? kind.ma : PolyTerms(look, p.n);
    WorkVector sig(p.n), a(ma), w(ma);
    WorkMatrix u(p.n, ma), v(ma, ma);
    if (!sig.get() || !a.get() || !w.get() || !u.get() || !v.get()) return kOutOfMemory;
    // Equal deviations give every point the same weight.
    for (INT16 i = 1; i <= p.n; ++i) sig[i] = 1;
    REAL chisq = 0;
    const INT16 status = svdfit(p.x.get(), p.y.get(), sig.get(), p.n, a.get(), ma, u.get(), v.get(), w.get(),
                                &chisq, kind.basis);
    if (status != 0) return status;
    fit->made = true;
    fit->ma = ma;
    // The solver's result starts at index 1. The coefficients are copied from there, and the next
    // line puts the filler back in front so the numbering is kept.
    fit->a.assign(a.get() + 1, a.get() + 1 + ma);
    fit->a.insert(fit->a.begin(), 0.0);
    // Has to precede GoodnessOfFit, whose model already expects the factor and not its logarithm.
    if (kind.expFactor) fit->a[1] = std::exp(fit->a[1]);
    // r is worked out only when the label shows it. Otherwise it stays 0, and CalcFit stores that
    // 0.
    if (look && look->bShowR) {
        if (kind.goodnessR)
            fit->r = GoodnessOfFit(kind, *fit, p);
        else
            CorrelationCoefficient(p.x.get(), p.y.get(), p.n, &fit->r);
    }
    return 0;
}

// ---- Line looks ----------------------------------------------------------------

LineInst OverlayCopy(Graph *graph, INT16 absSeries) {
    // Returned by value, so the width and colour changes made by the callers do not reach the
    // graph's own line. With no line set, a default one is used.
    const LineInst *line = GetAugSerLine(graph, absSeries);
    return line ? *line : LineInst{};
}

LineInst TrendLine(Graph *graph, INT16 absSeries, const TrendLineLook &look) {
    LineInst line = OverlayCopy(graph, absSeries);
    line.nWidth = look.nWidth;
    line.color.nPattern = look.nStyle;
    line.color.red = static_cast<UINT16>(look.red);
    line.color.green = static_cast<UINT16>(look.green);
    line.color.blue = static_cast<UINT16>(look.blue);
    return line;
}

LineInst RegressLine(Graph *graph, INT16 absSeries, const RegressLineLook &look) {
    LineInst line = OverlayCopy(graph, absSeries);
    line.nWidth = look.nWidth;
    line.color.nPattern = look.nStyle;
    // Moves each component into the upper byte, so 255 becomes 65280. TrendLine takes its
    // components unshifted, so the two looks cannot be exchanged.
    line.color.red = static_cast<UINT16>(look.red << 8);
    line.color.green = static_cast<UINT16>(look.green << 8);
    line.color.blue = static_cast<UINT16>(look.blue << 8);
    return line;
}

LineInst LineOf(Graph *graph, INT16 absSeries, Look kind) {
    const SerDepLook *look = LookOf(graph, absSeries);
    // Most kinds share the series' overlay line. Just the straight regression and the natural-log
    // curve have line looks of their own.
    if (!look || kind == Look::kOverlay) return OverlayCopy(graph, absSeries);
    return kind == Look::kRegress ? RegressLine(graph, absSeries, look->regressLineLook)
                                  : TrendLine(graph, absSeries, look->natLogLineLook);
}

// ---- Labels ----------------------------------------------------------------------

std::string Formatted(REAL value, INT16 code) {
    char text[256] = {};
    StdFormat(value, code, text);
    return text;
}

std::string AxisName(const NumAxis *axis) {
    if (!axis) return {};
    // The name may fill its whole field without a terminator, so the length is bounded by the
    // field size.
    return std::string(axis->szShortName, strnlen(axis->szShortName, sizeof axis->szShortName));
}

std::string Equation(const CurveCall &c, const FitKind &kind, const FitOutcome &fit, INT16 format) {
    const std::string y = AxisName(c.space->pValueAxis), x = AxisName(c.space->pCatAxis);
    const REAL *a = fit.a.data();
    std::string out;
    if (!kind.equation) {
        out = y + " = " + Formatted(a[1], format);
        // Term k belongs to power k - 1, so three coefficients read as a1, a2 x^1 and a3 x^2. The
        // exponent has a fixed format code of its own, whatever the label's.
        for (INT16 k = 2; k <= fit.ma; ++k) out += " + " + Formatted(a[k], format) + x + "^" + Formatted(k - 1, 1);
        return out;
    }
    for (const char *t = kind.equation; *t; ++t) {
        if (*t == '\1') {
            out += y;
        } else if (*t == '\2') {
            out += x;
        } else if (*t == '#' && t[1]) {
            // Steps onto the selector after the hash, and the loop's own increment then passes it.
            // A digit picks the coefficient of that number, so '2' reads a[2].
            ++t;
            const REAL v = *t == 'e' ? std::exp(a[2]) : *t == 'E' ? std::exp(a[1]) : a[*t - '0'];
            out += Formatted(v, format);
        } else {
            out += *t;
        }
    }
    return out;
}

INT16 CurveLabel(const CurveCall &c, const std::string &equation, REAL r) {
    SerDepLook *look = LookOf(c.graph, c.absSeries);
    // The equation and r can be shown separately. With neither wanted, nothing is measured and the
    // label box is left alone.
    if (!look || (!look->bShowEquation && !look->bShowR)) return 0;
    std::string text = look->bShowEquation ? equation : std::string();
    if (look->bShowR) text += " r = " + Formatted(r, look->nLabelFormat);
    // Cut before measuring, so the box fits the text that is really drawn.
    if (text.size() > kMostLabel) text.resize(kMostLabel);
    // Must run before labelBox is read below, because it fills in the box's position and size.
    vztypes2d::PlaceCurveLabel(c.graph, c.env, c.absSeries, text.c_str());
    const GraphLook &gl = c.graph->LObj;
    FontInst *font = c.absSeries < VarCount(gl.serTextLooks) ? gl.serTextLooks.items[c.absSeries].pFont : nullptr;
    const Box16 box = look->labelBox;
    return DrawLabel(c.env, font, &box, text.c_str(), Id(c.graph, kLabelObject), c.absSeries, kAny, nullptr, 0);
}

// Steps 5 to 7 of a fitted curve: sampled, drawn in runs, labelled. The
// model is evaluated at x + shift (the scroll position of precalculated
// lines); the sample keeps its own x.
INT16 DrawFit(const CurveCall &c, const FitKind &kind, const FitOutcome &fit, REAL shift = 0) {
    LineInst line = LineOf(c.graph, c.absSeries, kind.look);
    const INT16 status = vztypes2d::DrawSampledCurve(
        c.graph, c.env, c.absSeries, c.space, c.orientation,
        [&](REAL x, REAL *y) -> INT16 {
            // A sample where the model is undefined is skipped, not treated as a failure, so the
            // curve can break there and go on.
            return kind.model(fit.a.data(), fit.ma, x + shift, y) ? 0 : vztypes2d::kSkipSample;
        },
        &line, kind.objectId);
    // A curve that failed gets no label.
    if (status != 0) return status;
    const SerDepLook *look = LookOf(c.graph, c.absSeries);
    return CurveLabel(c, Equation(c, kind, fit, look ? look->nLabelFormat : 0), fit.r);
}

// For kinds whose result is not kept: the graph's fit result stays as the last Calc left it.
INT16 FitAndDraw(const CurveCall &c, const FitKind &kind) {
    FitOutcome fit;
    const INT16 status = FitSeries(c, kind, &fit);
    if (status != 0 || !fit.made) return status;
    return DrawFit(c, kind, fit);
}

// The Calc half of a calculated fit: the coefficients then r into the
// graph's fit result.
INT16 CalcFit(const CurveCall &c, const FitKind &kind) {
    FitResult &result = c.graph->trend.fitResult;
    // The old block is released before fitting, so a fit that fails or finds too few points cannot
    // leave the previous curve's numbers behind.
    if (result.pValues) _FreePtr(result.pValues, kModule, __LINE__);
    result = {1, 0, nullptr};
    FitOutcome fit;
    const INT16 status = FitSeries(c, kind, &fit);
    if (status != 0 || !fit.made) return status;
    // One more than the coefficients, for r at the end. A straight line stores slope, intercept
    // and r, a count of 3.
    const INT32 count = fit.ma + 1;
    REAL *block = static_cast<REAL *>(_AllocPtr(count * static_cast<INT32>(sizeof(REAL)), kModule, __LINE__));
    if (!block) return kOutOfMemory;
    std::copy(fit.a.begin() + 1, fit.a.end(), block);
    block[fit.ma] = fit.r;
    // The graph owns the block from here on, and the next Calc frees it.
    result = {1, static_cast<INT16>(count), block};
    return 0;
}

INT16 CalcAndDraw(const CurveCall &c, const FitKind &kind) {
    const INT16 status = CalcFit(c, kind);
    const FitResult &result = c.graph->trend.fitResult;
    // Status 0 with an empty result means that no fit could be made, so nothing is drawn and no
    // error is reported.
    if (status != 0 || result.nCount < 2 || !result.pValues) return status;
    FitOutcome fit;
    fit.made = true;
    // Undoes the layout of CalcFit: the last value is r and those before it are the coefficients,
    // with the filler put back at index 0.
    fit.ma = static_cast<INT16>(result.nCount - 1);
    fit.a.assign(1, 0.0);
    fit.a.insert(fit.a.end(), result.pValues, result.pValues + fit.ma);
    fit.r = result.pValues[fit.ma];
    return DrawFit(c, kind, fit);
}

// ---- The smoothing curve ---------------------------------------------------------

struct SmoothPoint {
    REAL x, y;
};

// The parabola through three points, moved to pass through the middle
// one, at x; a zero first difference or determinant leaves out its terms.
REAL ParabolaAt(const SmoothPoint &a, const SmoothPoint &b, const SmoothPoint &c, REAL x) {
    // Divided differences give the coefficients. For (0,0), (1,1), (2,4) the slopes are 1 and 3,
    // so c2 = 1, c1 = 0 and c0 = 0, which is x squared. The tests on x keep coinciding points from
    // dividing by zero.
    const REAL d1 = b.x != a.x ? (b.y - a.y) / (b.x - a.x) : 0;
    const REAL d2 = c.x != b.x ? (c.y - b.y) / (c.x - b.x) : 0;
    const REAL c2 = c.x != a.x && c.x != b.x && b.x != a.x ? (d2 - d1) / (c.x - a.x) : 0;
    const REAL c1 = d1 != 0 || c2 != 0 ? d1 - c2 * (a.x + b.x) : 0;
    // Solved from b after the other two, so the curve still meets the middle point when a term has
    // been left out.
    const REAL c0 = b.y - c1 * b.x - c2 * b.x * b.x;
    return c0 + c1 * x + c2 * x * x;
}

INT16 Nearest16(REAL v) {
    // The negated comparison sends a NaN to the lower limit as well. Both limits are tested before
    // lround, so its result fits INT16.
    if (!(v > -32768.5)) return -32768;
    if (!(v < 32767.5)) return 32767;
    return static_cast<INT16>(std::lround(v));
}

}  // namespace

namespace vztypes2d {

// Each basis fills one row of the fit from f[1] on. The order of the terms decides which
// coefficient is which in the models and label templates.
void SlopeInterceptBasis(REAL x, REAL *f, INT16 ma) { Check(ma, 2), f[1] = x, f[2] = 1; }
void LogSlopeBasis(REAL x, REAL *f, INT16 ma) { Check(ma, 2), f[1] = SafeLog(x), f[2] = 1; }
void InterceptSlopeBasis(REAL x, REAL *f, INT16 ma) { Check(ma, 2), f[1] = 1, f[2] = x; }
void InterceptLogBasis(REAL x, REAL *f, INT16 ma) { Check(ma, 2), f[1] = 1, f[2] = SafeLog(x); }
void QuadraticBasis(REAL x, REAL *f, INT16 ma) { Check(ma, 3), f[1] = x * x, f[2] = x, f[3] = 1; }
void ReciprocalSlopeBasis(REAL x, REAL *f, INT16 ma) { Check(ma, 2), f[1] = SafeReciprocal(x), f[2] = 1; }
void InterceptReciprocalBasis(REAL x, REAL *f, INT16 ma) { Check(ma, 2), f[1] = 1, f[2] = SafeReciprocal(x); }
// Builds each power from the one before, constant first, the order PolyModel reads. The count is
// free here, so it is not checked.
void PowerSeriesBasis(REAL x, REAL *f, INT16 ma) {
    f[1] = 1;
    for (INT16 j = 2; j <= ma; ++j) f[j] = f[j - 1] * x;
}

INT16 DrawStatLines(Graph *graph, DrawEnvironment *env, DataAccess *access, INT16 series, INT16 absSeries,
                    AxisSpace *space, INT16 orientation, TrendLook which, REAL mean, REAL deviation) {
    const SerDepLook *look = LookOf(graph, absSeries);
    const bool isMean = which == TrendLook::kMean;
    LineInst line = !look ? OverlayCopy(graph, absSeries)
                          : TrendLine(graph, absSeries, isMean ? look->meanLineLook : look->stdDevLineLook);
    // One straight line across the plot at a given level. Mean and deviation lines differ just in
    // level, look and object id.
    auto plot = [&](REAL at) {
        return PlotLine(graph, env, access, series, absSeries, space, orientation, 0, at, &line,
                        isMean ? kMeanObject : kStdDevObject);
    };
    if (isMean) return plot(mean);
    // Two lines: mean 10 and deviation 2 draw one at 12 and then one at 8. A failure of the upper
    // one leaves out the lower.
    const INT16 status = plot(mean + deviation);
    return status != 0 ? status : plot(mean - deviation);
}

void PlaceCurveLabel(Graph *graph, DrawEnvironment *env, INT16 absSeries, const char *text) {
    SerDepLook *look = LookOf(graph, absSeries);
    if (!look) return;
    const GraphLook &gl = graph->LObj;
    FontInst *font = absSeries < VarCount(gl.serTextLooks) ? gl.serTextLooks.items[absSeries].pFont : nullptr;
    INT16 w = 0, h = 0;
    MeasureLabel(env, text, font, &w, &h);
    Box16 &box = look->labelBox;
    auto at = [](INT32 v) { return static_cast<INT16>(std::clamp<INT32>(v, -32768, 32767)); };
    // An all-zero box means that no position has been given yet. The label then starts at the
    // frame's top left, one text height lower per series: top 1000, height 50 and series 2 give
    // 900.
    if (box.left == 0 && box.top == 0 && box.right == 0 && box.bottom == 0) {
        box.left = gl.rcFrame.left;
        box.top = at(gl.rcFrame.top - INT32{absSeries} * h);
    }
    // Recomputed on each call, since the text can change length between draws. Left and top are
    // kept, so a label with a position stays where it is.
    box.right = at(box.left + INT32{w});
    box.bottom = at(box.top - INT32{h});
}

StatLine StatsOf(const std::vector<REAL> &values) {
    // The count is capped to fit INT16, while the mean and deviation below divide by the true
    // number of values.
    StatLine out{static_cast<INT32>(std::min<size_t>(values.size(), 32767)), 0, 0};
    REAL sum = 0;
    for (REAL y : values) sum += y;
    if (values.empty()) return out;
    out.mean = sum / values.size();
    if (values.size() < 2) return out;
    REAL squares = 0;
    for (REAL y : values) squares += (y - out.mean) * (y - out.mean);
    // The sample deviation, divided by one less than the count. Values 2, 4, 6 have mean 4 and
    // squares summing to 8, so the result is 2. A single value has returned before this with
    // deviation 0.
    out.deviation = std::sqrt(squares / (values.size() - 1));
    return out;
}

// Supplies the deviation as well as the mean. Groups for which the callback has no value do not
// count.
StatLine SeriesMean(Graph *, DataAccess *access, INT16 series, VzValueProc value, AxisSpace *space) {
    std::vector<REAL> values;
    for (INT16 g = 0, groups = AccGroupsCount(access); g < groups; ++g) {
        REAL x = 0, y = 0;
        if (value(access, space, series, g, &x, &y)) values.push_back(y);
    }
    return StatsOf(values);
}

}  // namespace vztypes2d

extern "C" {

INT16 MeanLine(Graph *graph, DrawEnvironment *env, DataAccess *access, INT16 series, INT16 absSeries,
               VzValueProc value, AxisSpace *space, INT16 orientation) {
    const vztypes2d::StatLine s = vztypes2d::SeriesMean(graph, access, series, value, space);
    // A series without values draws nothing and reports success.
    if (s.count == 0) return 0;
    return vztypes2d::DrawStatLines(graph, env, access, series, absSeries, space, orientation,
                                    vztypes2d::TrendLook::kMean, s.mean, 0);
}

INT16 StandardDeviation(Graph *graph, DrawEnvironment *env, DataAccess *access, INT16 series, INT16 absSeries,
                        VzValueProc value, AxisSpace *space, INT16 orientation) {
    const vztypes2d::StatLine s = vztypes2d::SeriesMean(graph, access, series, value, space);
    // One value has no spread, so both lines would fall on the mean. Nothing is drawn.
    if (s.count <= 1) return 0;
    return vztypes2d::DrawStatLines(graph, env, access, series, absSeries, space, orientation,
                                    vztypes2d::TrendLook::kStdDev, s.mean, s.deviation);
}

INT16 MovAvg(Graph *graph, DrawEnvironment *env, DataAccess *access, INT16 series, INT16 absSeries,
             VzValueProc value, AxisSpace *space, INT16 orientation, INT16 period) {
    const INT32 groups = AccGroupsCount(access), p = period < 1 ? 1 : period;
    // A period longer than the series has no full window. A period below 1 has been raised to 1,
    // which averages each point alone.
    if (p > groups) return 0;
    // The window slides by one group at a time: 10 groups with period 3 give 8 windows.
    const INT32 windows = groups - p + 1;
    WorkVector xs(groups), ys(groups);
    std::vector<Point2D> points;
    if (!xs.get() || !ys.get()) return kOutOfMemory;
    // Windows are counted in groups, gaps included, so validity is stored per group instead of
    // packing the valid points together.
    std::vector<bool> valid(static_cast<size_t>(groups), false);
    for (INT16 g = 0; g < groups; ++g)
        valid[g] = value(access, space, series, g, &xs[g + 1], &ys[g + 1]) != 0;
    points.reserve(static_cast<size_t>(windows));
    for (INT32 j = 0; j < windows; ++j) {
        REAL sx = 0, sy = 0, largest = kSmallestNormal;
        INT32 n = 0;
        for (INT32 g = j; g < j + p; ++g) {
            if (!valid[g]) continue;
            sx += xs[g + 1];
            sy += ys[g + 1];
            largest = std::max(largest, xs[g + 1]);
            ++n;
        }
        // A window with gaps averages the points it has. One without any leaves no point.
        if (n == 0) continue;
        // A window over x = 1, 2, 3 is drawn at 2 with the mean setting and at 3 otherwise, the
        // trailing position.
        REAL x = graph->trend.bMovAvgMeanX ? sx / n : largest, y = sy / n;
        Point2D point{};
        // Averages are taken on the raw values and converted to axis values afterwards, so on a
        // logarithmic axis this is still the mean of the prices and not of their logarithms. A
        // point that cannot be placed is left out and its neighbours are joined.
        if (vztypes2d::CurveAxisValue(x, space->pCatSettings, &x) &&
            vztypes2d::CurveAxisValue(y, space->pValueSettings, &y) &&
            vztypes2d::PlaceCurvePoint(space, orientation, x, y, &point))
            points.push_back(point);
    }
    if (points.size() < 2) return 0;
    LineInst line = OverlayCopy(graph, absSeries);
    INT16 abs = absSeries;
    return DrawPolyline(env, nullptr, &line, nullptr, static_cast<INT16>(points.size()),
                        reinterpret_cast<const INT16 *>(points.data()), Id(graph, kMovAvgObject), absSeries, kAny,
                        &abs, 2);
}

INT16 BSpline(Graph *graph, DrawEnvironment *env, DataAccess *access, INT16 series, INT16 absSeries,
              VzValueProc value, AxisSpace *space, INT16 orientation, INT16, LineInst *line, INT16 objectId) {
    const CurveCall c{graph, env, access, series, absSeries, value, space, orientation};
    Points p(AccGroupsCount(access));
    if (!p.ok()) return kOutOfMemory;
    CollectPoints(c, Rule::kAll, Fitted::kSame, p);
    // Two points would give a straight line, so a spline needs at least three.
    if (p.n <= 2) return 0;
    WorkVector y2(p.n);
    if (!y2.get()) return kOutOfMemory;
    // By the spline routine's convention an end slope of 1e30 asks for a zero second derivative
    // there, which makes the spline natural.
    const INT16 built = spline(p.x.get(), p.y.get(), p.n, 1e30, 1e30, y2.get());
    if (built != 0) return built;
    LineInst overlay = OverlayCopy(graph, absSeries);
    // The sampler calls back while p and y2 are alive in this frame, so the lambda may hold them
    // by reference.
    return vztypes2d::DrawSampledCurve(
        graph, env, absSeries, space, orientation,
        [&](REAL x, REAL *y) -> INT16 { return splint(p.x.get(), p.y.get(), y2.get(), p.n, x, y); },
        line ? line : &overlay, objectId ? objectId : static_cast<INT16>(kSplineObject));
}

INT16 Curve(Graph *graph, DrawEnvironment *env, DataAccess *access, INT16 series, INT16 absSeries,
            VzPosProc position, AxisSpace *space, INT16 orientation, INT16 pointsPerSegment, INT16 slot) {
    // Anything outside 2 to 16 becomes 16. The lower bound also keeps the division by n - 1 below
    // from being by zero.
    const INT16 n = pointsPerSegment < 2 || pointsPerSegment > 16 ? 16 : pointsPerSegment;
    const INT32 groups = AccGroupsCount(access);
    std::vector<Point2D> points;
    points.reserve(static_cast<size_t>(std::max<INT32>(groups, 1)) * n);
    // The position callback is not given the series number, so it has to be made current first.
    AccSetCurSeries(access, series);
    const SerDepLook *look = LookOf(graph, absSeries);
    const INT16 k = look && look->nRiserKind != 0 ? -1 : slot;
    // The parabolas need the coordinate along the category axis as their x. With orientation 0
    // that is the screen's y, so it is exchanged on reading and exchanged back when the point is
    // stored.
    const bool swap = orientation == 0;
    // Also answers for the groups before the first and after the last, which do not exist, so the
    // loop below needs no special case at the ends.
    auto fetch = [&](INT32 g, SmoothPoint *p) {
        INT16 x = 0, y = 0;
        if (g < 0 || g >= groups || !position(access, space, k, static_cast<INT16>(g), &x, &y)) return false;
        *p = swap ? SmoothPoint{static_cast<REAL>(y), static_cast<REAL>(x)} : SmoothPoint{static_cast<REAL>(x), static_cast<REAL>(y)};
        return true;
    };
    for (INT32 g = 0; g + 1 < groups; ++g) {
        SmoothPoint p[4];
        bool have[4];
        // p[1] and p[2] are the ends of the segment from g to g + 1, and p[0] and p[3] are the
        // neighbours that shape it.
        for (int i = 0; i < 4; ++i) have[i] = fetch(g - 1 + i, &p[i]);
        if (!have[1] || !have[2]) continue;
        for (INT16 i = 0; i < n; ++i) {
            // Runs from exactly 0 to exactly 1, so each segment includes both its ends.
            const REAL t = static_cast<REAL>(i) / (n - 1);
            SmoothPoint q{(1 - t) * p[1].x + t * p[2].x, 0};
            // Two parabolas overlap on an inner segment. The weight moves from the one centred on
            // p[1] to the one centred on p[2], so the curve meets both data points and the bend
            // passes smoothly between segments. With one neighbour missing, the remaining parabola
            // is used alone.
            if (have[0] && have[3])
                q.y = (1 - t) * ParabolaAt(p[0], p[1], p[2], q.x) + t * ParabolaAt(p[1], p[2], p[3], q.x);
            else if (have[0])
                q.y = ParabolaAt(p[0], p[1], p[2], q.x);
            else if (have[3])
                q.y = ParabolaAt(p[1], p[2], p[3], q.x);
            else if (i == 0 || i == n - 1)
                q.y = i == 0 ? p[1].y : p[2].y;  // a straight segment: its two ends
            else
                continue;
            const INT16 a = Nearest16(q.x), b = Nearest16(q.y);
            points.push_back(swap ? Point2D{b, a} : Point2D{a, b});
        }
    }
    LineInst line = OverlayCopy(graph, absSeries);
    const Box16 &frame = graph->LObj.rcFrame;
    // Top is the larger y, as in the other boxes.
    auto inFrame = [&](const Point2D &p) {
        return p.x >= frame.left && p.x <= frame.right && p.y >= frame.bottom && p.y <= frame.top;
    };
    INT16 status = 0;
    // Splits the points into runs that lie inside the frame and draws each by itself, so a part
    // outside is left out instead of being drawn over the border.
    for (size_t i = 0; i < points.size() && status == 0;) {
        size_t j = i;
        while (j < points.size() && inFrame(points[j])) ++j;
        if (j > i)
            status = DrawCurveLine(env, &line, static_cast<INT16>(std::min<size_t>(j - i, 32767)), &points[i],
                                   Id(graph, kSmoothObject), absSeries);
        // An unchanged j means that the point at i is outside. It has to be stepped over, or the
        // loop would not advance.
        i = j == i ? i + 1 : j;
    }
    return status;
}

// Takes its arguments by name from the surrounding function, so it works only where the parameters
// are spelled as in FIT_DRAWER.
#define CURVE_CALL CurveCall{graph, env, access, series, absSeries, value, space, orientation}
// All the fitted curves have one signature, which lets kCurves hold them as plain function
// pointers. The last argument chooses between drawing without storing, storing without drawing,
// and both.
#define FIT_DRAWER(name, kind, how)                                                                             \
    INT16 name(Graph *graph, DrawEnvironment *env, DataAccess *access, INT16 series, INT16 absSeries,          \
               VzValueProc value, AxisSpace *space, INT16 orientation) {                                       \
        return how(CURVE_CALL, kind);                                                                           \
    }

// Take the curve from the kind and not from the name: DoLinRNaturalLog fits y against ln(x), while
// DoLinRLog fits the power curve.
FIT_DRAWER(DoLinRNaturalLog, kNatLog, FitAndDraw)
FIT_DRAWER(DoLinRNPoly, kPoly, FitAndDraw)
FIT_DRAWER(DoLinRExp, kExp, FitAndDraw)
FIT_DRAWER(DoLinRLog, kPower, FitAndDraw)
FIT_DRAWER(CalcLinRLine, kLinear, CalcFit)
FIT_DRAWER(CalcQuadraticLine, kQuadratic, CalcFit)
FIT_DRAWER(CalcModifiedHyperbolic, kModHyperbolic, CalcFit)
FIT_DRAWER(CalcRational, kRational, CalcFit)
FIT_DRAWER(CalcLogQuadraticLine, kLogQuadratic, CalcFit)
FIT_DRAWER(CalcHyperbolic, kHyperbolic, CalcFit)
FIT_DRAWER(CalcModifiedExponential, kModExponential, CalcFit)
FIT_DRAWER(LinearRegress, kLinear, CalcAndDraw)
FIT_DRAWER(QuadraticRegress, kQuadratic, CalcAndDraw)
FIT_DRAWER(ModifiedHyperbolic, kModHyperbolic, CalcAndDraw)
FIT_DRAWER(Rational, kRational, CalcAndDraw)
FIT_DRAWER(LogQuadraticRegress, kLogQuadratic, CalcAndDraw)
FIT_DRAWER(Hyperbolic, kHyperbolic, CalcAndDraw)
FIT_DRAWER(ModifiedExponential, kModExponential, CalcAndDraw)

#undef FIT_DRAWER
#undef CURVE_CALL

}  // extern "C"

namespace vztypes2d {

// Draws a line or natural-log curve whose coefficients and r are already known, with the same
// sampling, line look and label as a fitted one. No data is read and the graph's fit result is not
// touched.
INT16 DrawLinearCurve(Graph *graph, DrawEnvironment *env, DataAccess *access, INT16 series, INT16 absSeries,
                      AxisSpace *space, INT16 orientation, bool naturalLog, REAL a1, REAL a2, REAL r, REAL shift) {
    FitOutcome fit;
    fit.made = true;
    fit.ma = 2;
    // The first entry is the filler that lets the models count from 1.
    fit.a = {0.0, a1, a2};
    fit.r = r;
    return DrawFit(CurveCall{graph, env, access, series, absSeries, nullptr, space, orientation},
                   naturalLog ? kNatLog : kLinear, fit, shift);
}

// The curves of one series in the order the flags of its look name them.
using Drawer = INT16 (*)(Graph *, DrawEnvironment *, DataAccess *, INT16, INT16, VzValueProc, AxisSpace *, INT16);

// Brings MovAvg to the common signature by taking the period from the graph.
INT16 GraphMovAvg(Graph *graph, DrawEnvironment *env, DataAccess *access, INT16 series, INT16 absSeries,
                  VzValueProc value, AxisSpace *space, INT16 orientation) {
    return MovAvg(graph, env, access, series, absSeries, value, space, orientation, graph->trend.nMovAvgPeriod);
}
// A null line and object id 0 make BSpline use the series' overlay line and the spline's own id.
INT16 PlainBSpline(Graph *graph, DrawEnvironment *env, DataAccess *access, INT16 series, INT16 absSeries,
                   VzValueProc value, AxisSpace *space, INT16 orientation) {
    return BSpline(graph, env, access, series, absSeries, value, space, orientation, series, nullptr, 0);
}

// An entry's position in kCurves is its identity: the order lists in DrawSeriesCurves and
// DrawStackedCurves name curves by index. Inserting or moving an entry means changing both lists
// and the test for the first two in RunCurves.
struct CurveEntry {
    bool (*on)(const SerDepLook &);
    Drawer fitted;
    // Null for curves that have no precalculated form. They are fitted even while the graph holds
    // precalculated lines.
    Drawer preCalc;          // while the graph holds precalculated lines
};
const CurveEntry kCurves[] = {
    {[](const SerDepLook &l) { return l.bMeanLine != 0; }, MeanLine, ShowPreCalcMeanLine},
    {[](const SerDepLook &l) { return l.bStdDevLine != 0; }, StandardDeviation, ShowPreCalcStandardDeviation},
    {[](const SerDepLook &l) { return l.bLinearRegress != 0; }, LinearRegress, ShowPreCalcLinearRegress},
    {[](const SerDepLook &l) { return l.bNaturalLogRegress != 0; }, DoLinRNaturalLog, ShowPreCalcLinRNaturalLog},
    {[](const SerDepLook &l) { return l.bNPolyRegress != 0; }, DoLinRNPoly, nullptr},
    {[](const SerDepLook &l) { return l.bExpRegress != 0; }, DoLinRExp, nullptr},
    {[](const SerDepLook &l) { return l.bLogRegress != 0; }, DoLinRLog, nullptr},
    {[](const SerDepLook &l) { return l.bBSpline != 0; }, PlainBSpline, nullptr},
    {[](const SerDepLook &l) { return l.bMovAvg != 0; }, GraphMovAvg, nullptr},
    {[](const SerDepLook &l) { return (l.fitFlags & 1) != 0; }, QuadraticRegress, nullptr},
    {[](const SerDepLook &l) { return (l.fitFlags & 2) != 0; }, ModifiedHyperbolic, nullptr},
    {[](const SerDepLook &l) { return (l.fitFlags & 4) != 0; }, Rational, nullptr},
    {[](const SerDepLook &l) { return (l.fitFlags & 8) != 0; }, LogQuadraticRegress, nullptr},
    {[](const SerDepLook &l) { return (l.fitFlags & 16) != 0; }, Hyperbolic, nullptr},
    {[](const SerDepLook &l) { return (l.fitFlags & 32) != 0; }, ModifiedExponential, nullptr},
};
// Negative, so it cannot be mistaken for an index into kCurves.
constexpr INT16 kConnectedStep = -1;  // the stacked order's series line

// Walks the order list and runs each curve that the look switches on. A position callback marks
// the stacked case, which changes three things: precalculated lines are ignored, the connecting
// line has its callback, and failures of the first two entries are forgiven.
INT16 RunCurves(Graph *graph, DrawEnvironment *env, DataAccess *access, INT16 series, INT16 absSeries,
                VzValueProc value, AxisSpace *space, INT16 orientation, std::initializer_list<INT16> order,
                VzPosProc position = nullptr) {
    const SerDepLook *look = LookOf(graph, absSeries);
    if (!look) return 0;
    // Copied: a drawer may lower the polynomial order in the look.
    const SerDepLook flags = *look;
    INT16 status = 0;
    for (INT16 i : order) {
        // Tested first, because the marker must not be used to index the table.
        if (i == kConnectedStep) {
            if (flags.bSeriesLine) status = Connected(graph, env, access, series, absSeries, position, space,
                                                      orientation, series);
        } else if (kCurves[i].on(flags)) {
            // The stacked curves always fit what they show.
            const Drawer draw = !position && graph->trend.bPreCalc && kCurves[i].preCalc ? kCurves[i].preCalc
                                                                                           : kCurves[i].fitted;
            status = draw(graph, env, access, series, absSeries, value, space, orientation);
            // The stacked mean and deviation lines do not stop the curves.
            if (position && i <= 1) status = 0;
        }
        // The first failure ends the list, so the curves after it are not drawn and the status
        // goes to the caller.
        if (status != 0) break;
    }
    return status;
}

// Follows the table's own order and passes no position callback, so precalculated lines are used
// where the graph has them.
INT16 DrawSeriesCurves(Graph *graph, DrawEnvironment *env, DataAccess *access, INT16 series, INT16 absSeries,
                       VzValueProc value, AxisSpace *space, INT16 orientation) {
    return RunCurves(graph, env, access, series, absSeries, value, space, orientation,
                     {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14});
}

// The spline (7) and the moving average (8) come before the connecting line, and the regressions
// follow it. The count is passed on in the place of the series number, for the value and position
// callbacks to interpret.
INT16 DrawStackedCurves(Graph *graph, DrawEnvironment *env, DataAccess *access, INT16 count, INT16 absSeries,
                        AxisSpace *space, INT16 orientation, VzPosProc position, VzValueProc value) {
    return RunCurves(graph, env, access, count, absSeries, value, space, orientation,
                     {0, 1, 7, 8, kConnectedStep, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 14}, position);
}

}  // namespace vztypes2d
