// The axes of polar and radar charts: the radial value axis as grid circles
// and straight value axes from the centre, the angular value axis as labels
// around the rim with grid spokes, the angular category axis as spokes with
// the category names beyond the rim. Also the circle geometry the polar and
// radar drawers share with them.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "drawenv.h"
#include "graph.h"
#include "vz_axes.h"
#include "vz_scale.h"
#include "vz_types2d.h"
#include "vz_codes.h"

namespace {

using vzcodes::kOutOfMemory;
constexpr INT16 kMajorCircle = 297, kMajorCircle2 = 303;
constexpr INT16 kMinorCircle = 298, kMinorCircle2 = 304;
constexpr REAL kRadialScale = 20000.0;
constexpr REAL kTurn = 1024.0;
constexpr REAL kTwoPi = 6.283185307179586;
constexpr INT32 kLabelReach = 400;       // category labels stand this far beyond the rim
constexpr INT16 kMostCategoryLabels = 127;

using vzlayout::PolarFrame;

INT16 Clip16(INT32 v) { return vzlayout::Saturate16(v); }
INT32 Trunc(REAL v) { return std::isfinite(v) && std::fabs(v) < 2e9 ? static_cast<INT32>(v) : 0; }
INT32 Round(REAL v) { return Trunc(v < 0 ? v - 0.5 : v + 0.5); }

INT16 Position(const ScaleLabelSet *set, INT32 i) { return set->pPositions[i]; }

bool GridOn(const AxisTick &tick) { return tick.bPresent && tick.nKind != 0; }

// The labels of one pass, freed with the scope.
struct Labels {
    ScaleLabelSet *set;
    explicit Labels(ScaleLabelSet *s) : set(s) {}
    ~Labels() {
        if (set) DestroyScaleLabels(set);
    }
    Labels(const Labels &) = delete;
    Labels &operator=(const Labels &) = delete;
};

// A point at a radius (rx, ry) and an angle in radians, relative to the
// centre; the centre itself for a zero radius.
Point32 RadiansPoint(REAL radians, INT32 rx, INT32 ry) {
    if (rx == 0 || ry == 0 || !std::isfinite(radians)) return Point32{0, 0};
    REAL degrees = std::fmod(radians * 180.0 / M_PI, 360.0);
    if (degrees < 0) degrees += 360.0;
    Point32 p{};
    FindPtFromAngle(static_cast<INT16>(static_cast<INT32>(degrees + 0.5) % 360), Clip16(rx), Clip16(ry), &p);
    return p;
}

// The inner radii of grid spokes that leave out the middle `gapSteps`
// radial steps; rounded or truncated as the spoke kind asks.
struct Inner {
    INT32 rx, ry;
};

Inner InnerRadii(const PolarFrame &f, const NumAxis &radial, INT32 gapSteps, bool rounded) {
    const REAL range = radial.fMax - radial.fMin, step = radial.fStep;
    if (gapSteps <= 0 || !(range > 0) || !(step > 0)) return Inner{f.rx, f.ry};
    const REAL m = radial.bOddScale ? (gapSteps - 1) * step + radial.fFirstInterval : gapSteps * step;
    const REAL share = m / range;
    const INT32 dx = rounded ? Round(share * f.rx) : Trunc(share * f.rx);
    const INT32 dy = rounded ? Round(share * f.ry) : Trunc(share * f.ry);
    return Inner{std::max<INT32>(0, f.rx - dx), std::max<INT32>(0, f.ry - dy)};
}

// Whole radial steps within a share of the radial range, at most the
// division count; 0 when none fits.
INT32 StepsWithin(const NumAxis &radial, REAL share) {
    const REAL range = radial.fMax - radial.fMin, step = radial.fStep;
    if (!(range > 0) || !(step > 0) || !std::isfinite(range / step)) return 0;
    const REAL fit = std::floor(share * range / step + 1e-9);
    return static_cast<INT32>(std::clamp<REAL>(fit, 0, std::max<INT16>(radial.nDivisions, 0)));
}

// One grid spoke from the rim in to the inner radii (the centre when
// either is 0).
INT16 Spoke(DrawEnvironment *env, LineInst *line, const PolarFrame &f, const Inner &in, REAL radians, INT16 id,
            INT16 index) {
    const Point32 outer = RadiansPoint(radians, f.rx, f.ry);
    const Point32 inner = in.rx == 0 || in.ry == 0 ? Point32{0, 0} : RadiansPoint(radians, in.rx, in.ry);
    return DrawLine(env, line, Clip16(f.cx + outer.x), Clip16(f.cy + outer.y), Clip16(f.cx + inner.x),
                    Clip16(f.cy + inner.y), id, index, index, nullptr, 0);
}

REAL Radians1024(INT32 a) { return a * kTwoPi / kTurn; }

INT16 DoRadialGrid(DrawEnvironment *env, Graph *graph, const NumAxis *axis, const ScaleLabelSet *set,
                   const PolarFrame &f, bool second) {
    INT16 status = 0;
    const INT32 majors = std::min<INT32>(axis->nDivisions + 2, set->nCount);
    const AxisTick &major = axis->majorTick, &minor = axis->minorTick;
    if (major.bPresent && (major.nKind == 1 || major.nKind == 2)) {
        LineInst *line = vzlayout::AxisTableLine(graph, major.nLine);
        for (INT32 i = 0; i < majors && status == 0; ++i) {
            const REAL s = Position(set, i) * 0.00005;
            if (s > 1) continue;
            status = DrawEllipse(env, nullptr, line, Clip16(Trunc(f.cx - s * f.rx)), Clip16(Trunc(f.cy + s * f.ry)),
                                 Clip16(Trunc(f.cx + s * f.rx)), Clip16(Trunc(f.cy - s * f.ry)),
                                 second ? kMajorCircle2 : kMajorCircle, Clip16(-4 - i), Clip16(-4 - i), nullptr, 0);
        }
    }
    if (status || !minor.bPresent || minor.nKind != 1) return status;
    const REAL range = axis->fMax - axis->fMin;
    const REAL d = axis->fStep / range / (std::max<INT16>(axis->nMinorCount, 0) + 1);
    // A step from a file may be 0 or wild: circles closer than one unit
    // apart on the rim would never end or never show.
    if (!std::isfinite(d) || d * std::max(f.rx, f.ry) < 1) return 0;
    LineInst *line = vzlayout::AxisTableLine(graph, minor.nLine);
    INT32 index = majors;
    for (INT32 i = 0; i + 1 < majors && status == 0; ++i) {
        const REAL end = Position(set, i + 1) * 0.00005 - d / 4;
        for (REAL s = Position(set, i) * 0.00005 + d; s < end && s <= 1 && status == 0; s += d, ++index)
            status = DrawEllipse(env, nullptr, line, Clip16(Trunc(f.cx - s * f.rx)), Clip16(Trunc(f.cy + s * f.ry)),
                                 Clip16(Trunc(f.cx + s * f.rx)), Clip16(Trunc(f.cy - s * f.ry)),
                                 second ? kMinorCircle2 : kMinorCircle, Clip16(-4 - index), Clip16(-4 - index),
                                 nullptr, 0);
    }
    return status;
}

// The angle of a label in 1024ths, with the sign of the sum kept.
INT32 LabelAngle(INT16 start, INT16 position) { return (start + position) % 1024; }

INT16 DoAngularMajorGrid(DrawEnvironment *env, Graph *graph, const NumAxis *axis, const ScaleLabelSet *set,
                         const PolarFrame &f, const NumAxis &radial, INT16 start) {
    const INT32 steps = StepsWithin(radial, 0.5);
    if (steps == 0) return 0;
    const Inner in = InnerRadii(f, radial, steps, true);
    LineInst *line = vzlayout::AxisTableLine(graph, axis->majorTick.nLine);
    const INT32 count = std::min<INT32>(axis->nDivisions + 2, set->nCount);
    const INT32 first = LabelAngle(start, Position(set, 0));
    INT16 status = 0;
    for (INT32 i = 0; i < count && status == 0; ++i) {
        const INT32 a = LabelAngle(start, Position(set, i));
        // The last spoke of a full turn lies on the first.
        if (i == count - 1 && i > 0 && a == first) break;
        status = Spoke(env, line, f, in, Radians1024(a), axis->majorTick.nObjectId, Clip16(-4 - i));
    }
    return status;
}

INT16 DoAngularMinorGrid(DrawEnvironment *env, Graph *graph, const NumAxis *axis, const ScaleLabelSet *set,
                         const PolarFrame &f, const NumAxis &radial, INT16 start) {
    const INT32 steps = StepsWithin(radial, 0.4);
    if (steps == 0) return 0;
    const Inner in = InnerRadii(f, radial, steps, true);
    const REAL range = axis->fMax - axis->fMin;
    const REAL step = axis->fStep / (std::max<INT16>(axis->nMinorCount, 0) + 1) / range * kTwoPi;
    // A zero or wild step from a file draws nothing rather than looping;
    // spokes less than a degree apart would meet the rim at the same whole
    // degree.
    if (!std::isfinite(step) || step < kTwoPi / 360) return 0;
    LineInst *line = vzlayout::AxisTableLine(graph, axis->minorTick.nLine);
    INT16 status = 0;
    for (INT32 i = 0; i + 1 < set->nCount && status == 0; ++i) {
        const REAL low = Radians1024(start + Position(set, i)), high = Radians1024(start + Position(set, i + 1));
        for (REAL a = low + step; a <= high - step / 4 && status == 0; a += step)
            status = Spoke(env, line, f, in, a, axis->minorTick.nObjectId, Clip16(-4 - i));
    }
    return status;
}

INT16 DoAngularLogMinorGrid(DrawEnvironment *env, Graph *graph, const NumAxis *axis, const ScaleLabelSet *set,
                            const PolarFrame &f, const NumAxis &radial, INT16 start) {
    const Inner in = InnerRadii(f, radial, graph->polar.nInnerGapSteps, false);
    const char *digits = GetMinorLogStr(axis);
    LineInst *line = vzlayout::AxisTableLine(graph, axis->minorTick.nLine);
    INT16 status = 0;
    for (INT32 i = 0; i + 1 < set->nCount && status == 0; ++i) {
        const REAL low = Radians1024(start + Position(set, i)), high = Radians1024(start + Position(set, i + 1));
        for (const char *c = digits; *c && status == 0; ++c) {
            const REAL share = std::log10(static_cast<REAL>(*c - '0'));
            const REAL at = low + (axis->bDescending ? 1 - share : share) * (high - low);
            status = Spoke(env, line, f, in, at, axis->minorTick.nObjectId, Clip16(-4 - i));
        }
    }
    return status;
}

// The half width and height of a label as measured from 16000 by 16000.
void HalfSize(DrawEnvironment *env, const char *text, FontInst *font, INT32 *hw, INT32 *hh) {
    INT16 w = 16000, h = 16000;
    if (env->bMeasureText)
        Get1LabelDimensions(env, text, font, &w, &h);
    else
        Fast1DimEstimate(text, font, &w, &h);
    *hw = std::clamp<INT32>(w, 0, 32767) / 2;
    *hh = std::clamp<INT32>(h, 0, 32767) / 2;
}

// Restores the category axis's label mode on every way out.
struct LabelModeGuard {
    NumAxis *axis;
    INT16 saved;
    explicit LabelModeGuard(NumAxis *a) : axis(a), saved(a->nLabelMode) { a->nLabelMode = 0; }
    ~LabelModeGuard() { axis->nLabelMode = saved; }
    LabelModeGuard(const LabelModeGuard &) = delete;
    LabelModeGuard &operator=(const LabelModeGuard &) = delete;
};

}  // namespace

namespace vzlayout {

PolarFrame PolarFrameOf(const Box16 &circle) {
    PolarFrame f{};
    f.cx = (circle.left + circle.right) / 2;
    f.cy = (circle.top + circle.bottom) / 2;
    f.rx = std::abs((circle.right - circle.left) / 2);
    f.ry = std::abs((circle.bottom - circle.top) / 2);
    return f;
}

PolarFrame PolarFrameOf(DrawEnvironment *env, const Graph *graph) {
    return PolarFrameOf(PerfectCircle(env, &graph->LObj.rcFrame));
}

INT16 PolarStartAngle(const Graph *graph) {
    // Whole turns are dropped first so that every setting fits 16 bits.
    const INT32 degrees = graph->file.l2081[11] % 360;
    return static_cast<INT16>(degrees * 1024 / 360);
}

INT16 Degrees1024(INT32 a) {
    INT32 d = static_cast<INT32>(a * (kTwoPi / kTurn) * 360.0 / kTwoPi + 0.5);
    d %= 360;
    return static_cast<INT16>(d < 0 ? d + 360 : d);
}

Point32 PolarRimPoint(const PolarFrame &f, INT32 a, INT32 r) {
    Point32 p{};
    FindPtFromAngle(Degrees1024(a), Clip16(f.rx), Clip16(f.ry), &p);
    return Point32{f.cx + Trunc(static_cast<REAL>(p.x) * r / 32767.0),
                   f.cy + Trunc(static_cast<REAL>(p.y) * r / 32767.0)};
}

}  // namespace vzlayout

extern "C" {

INT16 DoNumAxisRadial(DataAccess *access, DrawEnvironment *env, Graph *graph, NumAxis *axis, ScaleSettings *settings,
                      const Box16 *box, INT16 labelOffset, INT16 spokeMask, INT16 second, INT16 parts) {
    const PolarFrame f = vzlayout::PolarFrameOf(env, graph);
    INT16 status = 0;
    if (parts & 2) {
        Labels labels(BuildNumScaleLabels(graph, access, axis, kRadialScale, settings->bLog, settings->nFormat));
        if (!labels.set) return kOutOfMemory;
        status = DoRadialGrid(env, graph, axis, labels.set, f, second != 0);
    }
    if (!(parts & 1)) return status;
    const INT16 cx = Clip16(f.cx), cy = Clip16(f.cy);
    const struct {
        INT16 bit;
        Box16 spoke;
        INT16 vertical;
    } spokes[] = {{4, {cx, box->top, cx, cy}, 1},
                  {8, {cx, cy, cx, box->bottom}, 1},
                  {1, {box->left, cy, cx, cy}, 0},
                  {2, {cx, cy, box->right, cy}, 0}};
    // A straight axis has no width across: the markers keep the size they had.
    const INT16 markers = access ? access->markerSize : 0;
    for (const auto &s : spokes)
        if (status == 0 && (spokeMask & s.bit))
            status = DoNumAxis(access, env, graph, axis, settings, &s.spoke, labelOffset, s.vertical);
    if (access) access->markerSize = markers;
    return status;
}

INT16 DoNumAxisAngular(DataAccess *access, DrawEnvironment *env, Graph *graph, NumAxis *axis,
                       ScaleSettings *settings, INT16, INT16) {
    const PolarFrame f = vzlayout::PolarFrameOf(env, graph);
    const INT16 start = vzlayout::PolarStartAngle(graph);
    Labels labels(BuildNumScaleLabels(graph, access, axis, kTurn, settings->bLog, settings->nFormat));
    if (!labels.set) return kOutOfMemory;
    const ScaleLabelSet *set = labels.set;
    const NumAxis &radial = graph->LObj.axes[kAxisY1];
    INT16 status = 0;
    if (GridOn(axis->minorTick) && radial.nDivisions >= 1)
        status = settings->bLog ? DoAngularLogMinorGrid(env, graph, axis, set, f, radial, start)
                                : DoAngularMinorGrid(env, graph, axis, set, f, radial, start);
    if (status == 0 && GridOn(axis->majorTick) && radial.nDivisions >= 1)
        status = DoAngularMajorGrid(env, graph, axis, set, f, radial, start);
    if (axis->nDisplayMode == 0 || set->nCount < 2) return status;
    const INT32 first = LabelAngle(start, Position(set, 0));
    for (INT32 i = 0; i <= set->nCount - 2 && status == 0; ++i) {
        const char *text = set->ppTexts[i] ? set->ppTexts[i] : "";
        INT32 hw = 0, hh = 0;
        HalfSize(env, text, axis->pLabelFont, &hw, &hh);
        const INT32 a = LabelAngle(start, Position(set, i));
        // A full turn ends where it began: its last label would cover the first.
        if (i == set->nCount - 2 && i > 0 && a == first) break;
        Point32 p{};
        FindPtFromAngle(vzlayout::Degrees1024(a), Clip16(f.rx), Clip16(f.ry), &p);
        const INT32 d = Trunc(std::sqrt(static_cast<REAL>(hw) * hw + static_cast<REAL>(hh) * hh));
        const REAL theta = Radians1024(a);
        const INT32 x = f.cx + p.x + Trunc(d * std::cos(theta)), y = f.cy + p.y + Trunc(d * std::sin(theta));
        const Box16 b{Clip16(x - hw), Clip16(y + hh), Clip16(x + hw), Clip16(y - hh)};
        status = DrawLabel(env, axis->pLabelFont, &b, text, axis->nObjectId, Clip16(-4 - i), Clip16(-4 - i), nullptr,
                           0);
    }
    return status;
}

INT16 DoOrdAxisAngular(DrawEnvironment *env, Graph *graph, DataAccess *access, NumAxis *axis, void *, INT16 kind) {
    const PolarFrame f = vzlayout::PolarFrameOf(env, graph);
    const INT16 start = vzlayout::PolarStartAngle(graph);
    LabelModeGuard plain(axis);
    Labels labels(BuildOrdGeneral(env, axis, access, kTurn, kind, 1));
    if (!labels.set) return kOutOfMemory;
    const ScaleLabelSet *set = labels.set;
    const INT32 categories = set->nCount - 1;
    axis->nDivisions = static_cast<INT16>(categories);
    INT16 status = 0;
    if (axis->majorTick.bPresent && categories >= 1) {
        LineInst *line = vzlayout::AxisTableLine(graph, axis->majorTick.nLine);
        for (INT32 i = 0; i < categories && status == 0; ++i) {
            const Point32 p = vzlayout::PolarRimPoint(f, LabelAngle(start, Position(set, i)), 32767);
            status = DrawLine(env, line, Clip16(f.cx), Clip16(f.cy), Clip16(p.x), Clip16(p.y),
                              axis->majorTick.nObjectId, Clip16(-4 - i), Clip16(-4 - i), nullptr, 0);
        }
    }
    if (categories < 1 || categories > kMostCategoryLabels || axis->nDisplayMode == 0) return status;
    for (INT32 t = 0; t < categories && status == 0; ++t) {
        const char *text = set->ppTexts[t] ? set->ppTexts[t] : "";
        INT32 hw = 0, hh = 0;
        HalfSize(env, text, axis->pLabelFont, &hw, &hh);
        const INT32 a = LabelAngle(start, Position(set, t));
        REAL theta = Radians1024(a);
        Point32 p{};
        FindPtFromAngle(vzlayout::Degrees1024(a), Clip16(f.rx), Clip16(f.ry), &p);
        const INT32 v = Trunc(std::fabs(std::sin(theta)) * hh);
        const REAL c = std::cos(theta), s = std::sin(theta);
        const INT32 x = f.cx + p.x + Trunc(kLabelReach * c) + Trunc(v * c);
        const INT32 y = f.cy + p.y + Trunc(kLabelReach * s) + Trunc(v * s);
        // Alignment by the direction, taken within one turn.
        if (theta < 0) theta += kTwoPi;
        INT32 left = x - hw, right = x + hw;
        if (theta > 1.7453 && theta < 4.5379) {
            left = x - 2 * hw;
            right = x;
        } else if (theta < 1.3963 || theta > 4.8869) {
            left = x;
            right = x + 2 * hw;
        }
        const Box16 b{Clip16(left), Clip16(y + hh), Clip16(right), Clip16(y - hh)};
        status = DrawLabel(env, axis->pLabelFont, &b, text, axis->nObjectId, Clip16(-4 - t), Clip16(t), nullptr, 0);
    }
    return status;
}

}  // extern "C"
