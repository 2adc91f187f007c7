// Numeric ranges: from the raw data range of an axis and its scale settings
// to a drawable scale (ends, step, divisions, partial end intervals) and the
// value-to-position callback.
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "graph.h"
#include "vz_codes.h"
#include "vz_fixed.h"
#include "vz_scale.h"

namespace {

constexpr char kModule[] = "Com_rnge";
constexpr REAL kTol = 1e-14;
using vzcodes::kMissingArgument;
constexpr INT16 kNoScale = vzcodes::kNothingToDraw;

// No scale has more intervals than an INT16 division count can hold; the
// step loops stop there even when the step vanishes against the values.
constexpr INT32 kMaxSteps = 32766;

bool Near(REAL a, REAL b) { return std::fabs(a - b) <= kTol; }
bool IsWhole(REAL x) { return Near(x, std::round(x)); }

// Multipliers of the decade step by the number of decade units in the range.
REAL NiceMultiplier(int64_t units, bool hundredIncluded) {
    if (units >= 9 && units <= 16) return 2;
    if (units >= 17 && units <= 29) return 4;
    if (units >= 30 && units <= 44) return 5;
    if (units >= 45 && units <= 79) return 10;
    if (units >= 80 && units <= (hundredIncluded ? 100 : 99)) return 20;
    return 1;
}

// A double's integer part by the engine's conversion, widened so that the
// counts computed from it cannot overflow.
int64_t TruncToInt(REAL x) { return vzfixed::TruncToInt32(x); }

struct Scale {
    REAL min, max, step, first, last;
    int64_t divisions;
    INT16 odd;
    // Cleared when the steps could not reach the far end (a step lost
    // against the size of the values, or too many of them).
    bool reached = true;
};

// Walks whole steps from start up to max; the steps taken. `reached` is
// cleared when the walk stops short of max.
INT32 CountSteps(REAL start, REAL max, REAL step, bool exactTop, REAL *last, bool *reached) {
    REAL cur = start;
    INT32 steps = 0;
    while (max - cur > kTol && steps < kMaxSteps) {
        const REAL next = cur + step;
        if (next == cur) break;
        cur = std::fabs(next) <= kTol ? 0.0 : next;
        ++steps;
    }
    *reached = !(max - cur > kTol);
    if (exactTop && Near(cur, max)) {
        cur += step;
        ++steps;
    }
    *last = cur;
    return steps;
}

Scale ScaleAutoNice(REAL min, REAL max, INT16 mode, bool split, bool exactTop) {
    const REAL p = vzlayout::DecadeStep(min, max);
    REAL k = NiceMultiplier(TruncToInt((max - min) / p) - 1, false);
    if (split) k *= 2;
    const REAL step = k * p;
    REAL start = min;
    if (mode == 0 || mode == 3) {
        start = std::floor(min / step) * step;
        for (INT32 i = 0; start - min > kTol && i < kMaxSteps; ++i) start -= step;
    }
    REAL last = start;
    bool reached = true;
    const INT32 steps = CountSteps(start, max, step, exactTop, &last, &reached);
    Scale s{};
    s.reached = reached && !(start - min > kTol);
    s.min = start;
    s.max = (mode == 0 || mode == 2) ? last : max;
    s.divisions = steps - 1;
    s.step = step;
    s.odd = (mode == 3 && !IsWhole((max - min) / step)) ? 1 : 0;
    return s;
}

// A divisor of l that leaves 3..10 whole units, or 0.
REAL WholeDivisor(REAL l) {
    static const INT32 kDivisors[] = {1, 10, 2, 5, 3, 4, 20, 25, 50, 100};
    for (INT32 d : kDivisors) {
        const REAL r = std::round(l / d);
        if (r >= 3 && r <= 10 && std::fmod(l, d) == 0) return d;
    }
    return 0;
}

// Moves the first and last whole ticks (C, G) off the ends when either
// partial interval would be under a quarter step.
void ShiftEndTicks(REAL min, REAL max, REAL step, REAL &c, REAL &g) {
    const REAL e = (c - min) / step;
    const REAL h = (max - g) / step;
    const bool smallE = e > kTol && e < 0.25;
    const bool smallH = h > kTol && h < 0.25;
    if (!smallE && !smallH) return;
    const REAL i = (e + h > 0.25) ? step / 4 : step / 2;
    if (c + i - min - step > kTol) {
        c -= i;
        if (max + i - g - step > kTol) g += step - i;
        else g -= i;
    } else {
        c += i;
        if (g + i - max >= -kTol) g -= step - i;
        else g += i;
    }
}

Scale ScaleManualNice(REAL min, REAL max, bool split, bool exactTop, INT16 objectId) {
    const REAL p = vzlayout::DecadeStep(min, max);
    const REAL range = max - min;
    const REAL l = std::round(range / p);
    REAL k = 0;
    if (Near(l * p, range)) k = WholeDivisor(l);
    if (k == 0) {
        k = NiceMultiplier(TruncToInt(l), true);
        if (split) k *= 2;
    }
    REAL step = k * p;
    if (exactTop && objectId == 289) {
        const REAL n = std::round(range / step);
        if (n > 0) step = range / n;
    }
    Scale s{};
    s.min = min;
    s.max = max;
    s.step = step;
    if (IsWhole(range / step)) {
        s.divisions = TruncToInt(std::round(range / step)) - 1;
        s.first = s.last = step;
        return s;
    }
    REAL c = std::ceil(min / step) * step;
    REAL g = std::floor(max / step) * step;
    ShiftEndTicks(min, max, step, c, g);
    s.odd = 1;
    s.first = Near(c, min) ? 0 : c - min;
    s.last = Near(g, max) ? 0 : max - g;
    s.divisions = (s.first != 0 ? 1 : 0) + (s.last != 0 ? 1 : 0);
    s.divisions += TruncToInt(std::round((range - s.first - s.last) / step)) - 1;
    return s;
}

// The first accepted start of a span of whole steps reaching from low to
// cover min; false when neither candidate is acceptable.
bool FindScaleStart(REAL low, REAL min, REAL step, REAL *start) {
    if (Near(low, min)) {
        *start = low;
        return IsWhole(low / step);
    }
    const REAL m = (low + min) / 2;
    REAL c = std::floor((m + step) / step) * step;
    if (c <= min) {
        *start = c;
        return true;
    }
    c = std::floor(m / step) * step;
    *start = c;
    return c >= low;
}

Scale ScaleFixedCount(REAL min, REAL max, INT32 n, INT16 mode, bool exactTop) {
    _assert(n > 0, "nDivs > 0", kModule, __LINE__);
    if (n < 1) n = 1;
    static const REAL kTable[] = {1, 2, 4, 5, 10, 20, 25, 50, 100};
    const REAL p = vzlayout::DecadeStep(min, max);
    const REAL x = static_cast<REAL>(TruncToInt((max - min) / p) - 1) / n;
    size_t at = 0;
    while (at + 1 < sizeof kTable / sizeof kTable[0] && x > kTable[at]) ++at;
    REAL step = kTable[at] * p, start = 0;
    bool found = false;
    for (; at < sizeof kTable / sizeof kTable[0] && !found; ++at) {
        step = kTable[at] * p;
        found = FindScaleStart(max - n * step, min, step, &start) &&
                !(exactTop && Near(min + n * step, max));
    }
    _assert(found, "bFound", kModule, __LINE__);
    if (!found) {
        // Only a single interval can miss every table entry: widen the step
        // until one interval from the whole step below min covers max.
        start = std::floor(min / step) * step;
        for (INT32 i = 0; start + n * step < max && i < 64; ++i) step *= 2;
    }
    if (start < -kTol && Near(min, 0)) start = 0;
    const REAL span = n * step;
    Scale s{};
    s.divisions = n - 1;
    s.min = start;
    s.max = start + span;
    s.step = step;
    // One manual bound and one interval: the interval is the whole range.
    const REAL inner = (n > 1) ? n - 1 : 1;
    if (mode == 2) {
        s.min = min;
        s.step = (s.max - min) / inner;
        s.odd = 1;
    } else if (mode == 3) {
        s.max = max;
        s.step = (max - start) / inner;
    }
    return s;
}

Scale ScaleLog(REAL min, REAL max) {
    Scale s{};
    s.step = 1;
    s.min = std::floor(std::log10(min));
    s.max = std::ceil(std::log10(max));
    // A single power of ten still gets one decade to stand in.
    if (s.max <= s.min) s.max = s.min + 1;
    s.divisions = TruncToInt(s.max - s.min - 1);
    return s;
}

Scale ScaleEven(REAL min, REAL max, INT32 n, INT16 divisions) {
    Scale s{};
    s.min = min;
    s.max = max;
    s.step = (max - min) / n;
    s.divisions = divisions;
    return s;
}

// Bounds before scaling, by scale mode.
void ModeBounds(const NumAxis *axis, const ScaleSettings *st, REAL *min, REAL *max) {
    // Not fmin, which would turn a NaN minimum into a scale from 0.
    const REAL raw = axis->fMin;
    const REAL autoMin = (st->bLog || st->bExcludeZero || !(raw > 0)) ? raw : 0.0;
    switch (st->nScaleMode) {
        case 1: *min = st->fManualMin; *max = st->fManualMax; break;
        case 2: *min = st->fManualMin; *max = axis->fMax; break;
        case 3: *min = autoMin; *max = st->fManualMax; break;
        default: *min = autoMin; *max = axis->fMax; break;
    }
}

void WidenDegenerate(REAL &min, REAL &max, bool log) {
    if (std::fabs(min - max) > 1e-5) return;
    if (std::fabs(min) > kTol) {
        const REAL half = std::fabs(max) / 2;
        // A logarithmic axis keeps a positive minimum.
        if (!log || min - half > kTol) min -= half;
        max += half;
    } else {
        min = -5;
        max = 5;
    }
}

Scale ComputeScale(const NumAxis *axis, const ScaleSettings *st, REAL min, REAL max, bool split,
                   bool exactTop) {
    INT32 n = st->nDivisions + 1;
    if (st->nDivisions == 0 && ((min > 0 && max < 0) || (min < 0 && max > 0))) n = 2;
    if (st->bLog) return ScaleLog(min, max);
    if (!st->bFixedDivs) {
        return st->nScaleMode == 1 ? ScaleManualNice(min, max, split, exactTop, axis->nObjectId)
                                   : ScaleAutoNice(min, max, st->nScaleMode, split, exactTop);
    }
    if (st->nScaleMode == 1) return ScaleEven(min, max, n < 1 ? 1 : n, st->nDivisions);
    return ScaleFixedCount(min, max, n, st->nScaleMode, exactTop);
}

// Whether the scale can stand on an axis: finite, increasing ends, a
// finite step that moves both ends, and a division count that an INT16
// holds. Near the ends of the double range, or where a step is lost against
// large values, the arithmetic can give an infinite or NaN end, an empty
// scale or a negative count instead.
bool Representable(const Scale &s) {
    if (!s.reached) return false;
    if (!std::isfinite(s.min) || !std::isfinite(s.max) || !std::isfinite(s.step)) return false;
    if (!std::isfinite(s.first) || !std::isfinite(s.last)) return false;
    if (!(s.min < s.max) || !(s.step > 0)) return false;
    if (s.min + s.step == s.min || s.max - s.step == s.max) return false;
    return s.divisions >= 0 && s.divisions <= INT16_MAX;
}

void WriteBack(ScaleSettings *st, const NumAxis *axis) {
    if (!st->bFixedDivs) st->nDivisions = axis->nDivisions;
    switch (st->nScaleMode) {
        case 0: st->fManualMin = axis->fMin; st->fManualMax = axis->fMax; break;
        case 2: st->fManualMax = axis->fMax; break;
        case 3: st->fManualMin = axis->fMin; break;
        default: break;
    }
    if (!st->bFixedMinor) st->nMinorCount = axis->nMinorCount;
}

}  // namespace

namespace vzlayout {

REAL DecadeStep(REAL min, REAL max) {
    const REAL l = std::log10(max - min);
    const REAL exponent = IsWhole(l) ? std::round(l) - 2 : std::floor(l) - 1;
    return std::pow(10.0, exponent);
}

}  // namespace vzlayout

extern "C" {

// With zero 0 the bounds are ready to be narrowed by the first value seen.
void SetBounds(REAL *minimum, REAL *maximum, INT16 zero) {
    *minimum = zero ? 0.0 : DBL_MAX;
    *maximum = zero ? 0.0 : DBL_MIN;
}

INT16 CheckRange(REAL minimum, REAL maximum, INT16 bLog) {
    if (bLog) {
        if (std::fabs(minimum) <= kTol || std::fabs(maximum) <= kTol) return 518;
        if (minimum < -kTol || maximum < -kTol) return 517;
    }
    // A bound that is not a number cannot be scaled either.
    if (minimum > maximum || !(minimum == minimum) || !(maximum == maximum)) return kNoScale;
    if (!std::isfinite(maximum - minimum)) return kNoScale;
    return 0;
}

void SetRawRange(NumAxis *axis, const ScaleSettings *settings) {
    axis->fMin = settings->fRawMin;
    axis->fMax = settings->fRawMax;
}

void SetRawRangeSplit(NumAxis *axis, const ScaleSettings *first, const ScaleSettings *second) {
    axis->fMin = first->fRawMin < second->fRawMin ? first->fRawMin : second->fRawMin;
    axis->fMax = first->fRawMax > second->fRawMax ? first->fRawMax : second->fRawMax;
}

INT16 InitNumAxis(NumAxis *axis, ScaleSettings *settings, INT16, INT16 bSplit, INT16 bExactTop) {
    REAL min = 0, max = 0;
    ModeBounds(axis, settings, &min, &max);
    if (INT16 status = CheckRange(min, max, settings->bLog)) return status;
    WidenDegenerate(min, max, settings->bLog != 0);
    if (!std::isfinite(min) || !std::isfinite(max)) return kNoScale;
    _assert(min < max, "fMin < fMax", kModule, __LINE__);
    const Scale s = ComputeScale(axis, settings, min, max, bSplit != 0, bExactTop != 0);
    // Like a bad range, a scale that cannot be drawn leaves the axis as it was.
    if (!Representable(s)) return kNoScale;
    axis->fMin = s.min;
    axis->fMax = s.max;
    axis->fStep = s.step;
    axis->fFirstInterval = s.first;
    axis->fLastInterval = s.last;
    axis->nDivisions = static_cast<INT16>(s.divisions);
    axis->bOddScale = s.odd;
    axis->nMinorCount = settings->bFixedMinor ? settings->nMinorCount : 0;
    WriteBack(settings, axis);
    axis->fDrawStart = axis->bDescending ? axis->fMax : axis->fMin;
    axis->fDrawEnd = axis->bDescending ? axis->fMin : axis->fMax;
    SetAxisPosCallBack(axis, settings);
    return 0;
}

INT16 DetermineScale(ScaleRequest *request) {
    if (!request) return kMissingArgument;
    ScaleSettings settings{};
    settings.nScaleMode = request->nScaleMode;
    settings.bLog = request->bLog;
    settings.bFixedDivs = request->bFixedDivs;
    settings.nDivisions = request->nDivisions;
    settings.fManualMin = request->fDataMin;
    settings.fManualMax = request->fDataMax;
    NumAxis axis{};
    axis.fMin = request->fDataMin;
    axis.fMax = request->fDataMax;
    const INT16 status = InitNumAxis(&axis, &settings, 0, 0, 0);
    request->nResultDivisions = axis.nDivisions;
    request->fAxisMin = axis.fMin;
    request->fAxisMax = axis.fMax;
    return status;
}

void SetAxisPosCallBack(NumAxis *axis, const ScaleSettings *settings) {
    const bool des = axis->bDescending != 0;
    if (settings->nScaleMode == 0 && !settings->bExcludeZero) {
        axis->pfnPos = des ? NumAxisPosAutoDes : NumAxisPosAutoAsc;
        return;
    }
    switch (settings->nOutOfRange) {
        case 1: axis->pfnPos = des ? NumAxisPosManOSDes : NumAxisPosManOSAsc; break;
        case 2: axis->pfnPos = des ? NumAxisPosManCSDes : NumAxisPosManCSAsc; break;
        default: axis->pfnPos = des ? NumAxisPosManDes : NumAxisPosManAsc; break;
    }
}

void SetAxisPosCBCyclic(NumAxis *axis, const ScaleSettings *settings) {
    const bool des = axis->bDescending != 0;
    if (settings->nScaleMode == 0 && !settings->bExcludeZero) {
        axis->pfnPos = des ? NumAxisPosAutoDes : NumAxisPosAutoAsc;
    } else if (settings->nOutOfRange != 0) {
        axis->pfnPos = des ? NumAxisPosCyclicDes : NumAxisPosCyclicAsc;
    } else {
        axis->pfnPos = des ? NumAxisPosManDes : NumAxisPosManAsc;
    }
}

}  // extern "C"
