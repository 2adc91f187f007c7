// Axis positions: the value-to-position callbacks, proportional mappings,
// category axes as numeric ranges, the slot geometry of category axes and
// the banding of values.
#include <cmath>

#include "graph.h"
#include "vz_fixed.h"
#include "vz_scale.h"

namespace {

// Absolute, in data units: ManualPos counts a value this little outside the range as inside it.
constexpr REAL kTol = 1e-14;

// Position units per data unit; a range of no width maps everything to 0.
REAL Factor(REAL start, REAL end, REAL length) {
    // Only the size of the range counts here; callers give the direction by the order of their
    // subtraction.
    const REAL width = std::fabs(end - start);
    return width > 0 ? length / width : 0.0;
}

INT16 Put(INT16 *position, REAL x, INT16 status) {
    *position = vzlayout::TruncPos(x);
    return status;
}

// Clipped mapping; `distance` runs from the start, `beyondEnd` how far the
// value lies past the end in drawing direction.
INT16 ManualPos(REAL distance, REAL beyondEnd, REAL f, REAL length, INT16 *position) {
    // The returned status tells the sides apart: 1 before the start, 2 past the end, 0 within the
    // range.
    if (distance < -kTol) return Put(position, 0, 1);
    if (beyondEnd > kTol) return Put(position, length, 2);
    return Put(position, distance * f, 0);
}

INT16 ClampedPos(REAL x, INT16 *position) {
    // Put keeps only 16 bits, so 40000 would wrap to -25536 without these limits.
    if (x > 32766) x = 32766;
    if (x < -32766) x = -32766;
    return Put(position, x, 0);
}

INT16 CyclicPos(REAL distance, REAL d, REAL length, INT16 *position) {
    // fmod keeps the sign of the distance. With d 360 and length 1000, a distance of 450 gives
    // 250, 360 gives 0 and -90 gives -250.
    if (d == 0) return Put(position, 0, 0);
    return Put(position, std::fmod(distance, d) * length / d, 0);
}

// Groups and series below 1 count as one, so no slot divides by zero.
INT16 AtLeastOne(INT16 n) { return n < 1 ? 1 : n; }

bool TwoUnsplitAxes(const Graph *graph) { return graph->LObj.bDualY && !graph->LObj.bSplit; }

// Each group spans length / g whatever the gap and overlap. For length 1000, 5 groups, 2 series,
// nGap 20 and nOverlap 50: w is 80, p is 20, the gap is 20 and the group pitch is 200.
void SideBySideSpacing(const Graph *graph, OrdSpacing *sp, REAL n, REAL g, REAL length) {
    const REAL o = 1 - graph->opt2D.nGap * 0.01;
    const REAL w = length / (n * g) * o;
    REAL p = 0;
    if (n >= 2) {
        p = graph->opt2D.nOverlap * 0.01;
        // A negative nGap makes the risers wider than their share, so they must overlap to stay in
        // the group. With nGap -25 and two series, o is 1.25, w is 1.25 shares and the limit is
        // -0.4: 2w - 0.4w is exactly two shares, leaving no gap.
        if (o > 1) {
            const REAL limit = (1 - o) * n / ((n - 1) * o);
            if (limit < p) p = limit;
        }
        // A negative p is a share of the riser width and overlaps neighbours; a positive one
        // spreads the free space between them.
        p = (p < 0) ? p * w : p * (length - w * n * g) / g / (n - 1);
    }
    sp->fRiserWidth = w;
    sp->fSeriesPitch = w + p;
    sp->fGap = (length - (n - 1) * g * p - w * n * g) / g;
    sp->fGroupPitch = n * w + (n - 1) * p + sp->fGap;
}

// All series of a group share one slot, hence the zero series pitch. Two unsplit axes halve the
// slot: for length 1000, 5 groups and nGap 20, the riser is 80 instead of 160, while gap 40 and
// pitch 200 stay the same.
void SlotSpacing(const Graph *graph, OrdSpacing *sp, REAL g, REAL length) {
    const REAL k = TwoUnsplitAxes(graph) ? 2 : 1;
    const REAL s = length / g / k;
    const REAL w = (1 - graph->opt2D.nGap * 0.01) * s;
    sp->fRiserWidth = w;
    sp->fGap = (s - w) * k;
    sp->fSeriesPitch = 0;
    sp->fGroupPitch = k * w + sp->fGap;
}

}  // namespace

namespace vzlayout {

// The engine's conversion: the 32-bit integer of the value (0x80000000 for
// what it cannot hold, not-a-number included), then its low 16 bits.
INT16 TruncPos(REAL x) { return vzfixed::Low16(vzfixed::TruncToInt32(x)); }

INT16 RoundPos(REAL x) { return vzfixed::Low16(vzfixed::RoundHalfAway(x)); }

}  // namespace vzlayout

extern "C" {

// No clipping: on 0 to 200 over 1000 units, 50 gives 250 and -20 gives -100, both with status 0.
INT16 NumAxisPosAutoAsc(REAL v, REAL start, REAL end, REAL length, INT16 *position) {
    return Put(position, (v - start) * Factor(start, end, length), 0);
}

INT16 NumAxisPosAutoDes(REAL v, REAL start, REAL end, REAL length, INT16 *position) {
    return Put(position, (start - v) * Factor(start, end, length), 0);
}

INT16 NumAxisPosManAsc(REAL v, REAL start, REAL end, REAL length, INT16 *position) {
    return ManualPos(v - start, v - end, Factor(start, end, length), length, position);
}

INT16 NumAxisPosManDes(REAL v, REAL start, REAL end, REAL length, INT16 *position) {
    return ManualPos(start - v, end - v, Factor(start, end, length), length, position);
}

// The position is still clipped to the axis, but the out-of-range status is dropped.
INT16 NumAxisPosManOSAsc(REAL v, REAL start, REAL end, REAL length, INT16 *position) {
    NumAxisPosManAsc(v, start, end, length, position);
    return 0;
}

INT16 NumAxisPosManOSDes(REAL v, REAL start, REAL end, REAL length, INT16 *position) {
    NumAxisPosManDes(v, start, end, length, position);
    return 0;
}

// Limited to the 16-bit range, not to the axis, so values outside the axis keep their distance
// from it.
INT16 NumAxisPosManCSAsc(REAL v, REAL start, REAL end, REAL length, INT16 *position) {
    return ClampedPos((v - start) * Factor(start, end, length), position);
}

INT16 NumAxisPosManCSDes(REAL v, REAL start, REAL end, REAL length, INT16 *position) {
    return ClampedPos((start - v) * Factor(start, end, length), position);
}

INT16 NumAxisPosCyclicAsc(REAL v, REAL start, REAL end, REAL length, INT16 *position) {
    return CyclicPos(v - start, end - start, length, position);
}

INT16 NumAxisPosCyclicDes(REAL v, REAL start, REAL end, REAL length, INT16 *position) {
    return CyclicPos(start - v, start - end, length, position);
}

INT16 NumWhere(REAL v, REAL start, REAL end, REAL length, INT16 *position) {
    const REAL distance = start > end ? start - v : v - start;
    return Put(position, distance * Factor(start, end, length), 0);
}

// Unlike the ManualPos callbacks, this compares without a tolerance and takes the direction from
// the order of start and end.
INT16 NumWhereBounds(REAL v, REAL start, REAL end, REAL length, INT16 *position) {
    const bool ascending = start <= end;
    if (ascending ? v < start : v > start) return Put(position, 0, 1);
    if (ascending ? v > end : v < end) return Put(position, length, 2);
    const REAL distance = ascending ? v - start : start - v;
    return Put(position, distance * Factor(start, end, length), 0);
}

INT16 AssignToGroup(REAL v, REAL start, REAL end, INT16 bands, INT16 *band) {
    const REAL n = bands;
    // Bands include their lower edge: with 0 to 100 in 4 bands, 25 falls in band 1, and 100 gets
    // band 3 with status 2. An empty range is caught by the comparisons before the division.
    if (start <= end) {
        if (v < start) return Put(band, 0, 1);
        if (v < end) return Put(band, std::floor((v - start) * n / (end - start)), 0);
        return Put(band, n - 1, 2);
    }
    if (v >= start) return Put(band, n - 1, 2);
    if (v < end) return Put(band, 0, 1);
    return Put(band, n - 1 - std::floor((v - end) / (start - end) * n), 0);
}

void Polar2Cartesian(REAL *radius, REAL *angle) {
    // Both inputs are copied first because the results overwrite them: x replaces the radius, y
    // the angle in radians.
    const REAL r = *radius, a = *angle;
    *radius = r * std::cos(a);
    *angle = r * std::sin(a);
}

INT16 InitOrdAxis(NumAxis *axis, INT16 bOnTicks, INT16 categories, INT16 bDescending) {
    // Categories sit at whole numbers from 1. Four of them span 1 to 4 on ticks, or 0.5 to 4.5
    // otherwise, which leaves half a category free at either end.
    axis->fMin = bOnTicks ? 1.0 : 0.5;
    axis->fMax = bOnTicks ? categories : categories + 0.5;
    axis->fStep = 1;
    axis->nDivisions = categories;
    axis->fFirstInterval = axis->fLastInterval = 0;
    axis->bOddScale = 0;
    axis->bOnTicks = bOnTicks;
    axis->fDrawStart = bDescending ? axis->fMax : axis->fMin;
    axis->fDrawEnd = bDescending ? axis->fMin : axis->fMax;
    axis->pfnPos = bDescending ? NumAxisPosAutoDes : NumAxisPosAutoAsc;
    return 0;
}

INT16 GetBaseLoc(AxisSpace *space, INT16 *position) {
    const NumAxis *axis = space->pValueAxis;
    // Zero serves as the base only when it lies within the range, since NumWhere does not clip.
    // The test of pValueSettings allows for a null pointer.
    const bool fromMinimum = (space->pValueSettings && space->pValueSettings->bLog) ||
                             space->nRiserBase == 1 || axis->fMin > 0 || axis->fMax < 0;
    NumWhere(fromMinimum ? axis->fMin : 0.0, axis->fDrawStart, axis->fDrawEnd, space->nValueLength,
             position);
    return 0;
}

void SetOrdSpacing(Graph *graph, OrdSpacing *spacing, INT16 series, INT16 groups, INT16 length,
                   INT32 bMirrored) {
    const REAL g = AtLeastOne(groups);
    if (graph->opt2D.nRiserLayout == 2) {
        SideBySideSpacing(graph, spacing, AtLeastOne(series), g, length);
    } else {
        SlotSpacing(graph, spacing, g, length);
    }
    spacing->nLength = length;
    spacing->bMirrored = bMirrored;
    spacing->nAreaKind = 0;
    spacing->fHalfGap = spacing->fGap / 2;
}

void SetAreaOrdSpacing(Graph *, OrdSpacing *spacing, INT16, INT16 groups, INT16, INT16 length,
                       INT32 bMirrored) {
    // A single category spans the whole axis instead of dividing by zero.
    const INT32 intervals = groups > 1 ? groups - 1 : 1;
    // Integer division: four groups over 1000 units get a pitch of 333.
    spacing->fGap = spacing->fGroupPitch = static_cast<REAL>(length / intervals);
    spacing->fHalfGap = 0;
    spacing->fSeriesPitch = 0;
    spacing->nAreaKind = 1;
    spacing->nLength = length;
    spacing->bMirrored = bMirrored;
}

void SetMarkerOrdSpacing(Graph *, OrdSpacing *spacing, INT16 series, INT16 groups, INT16 percent,
                         INT16 length, INT32 bMirrored) {
    const INT32 g = AtLeastOne(groups);
    const INT32 n = series;
    spacing->fRiserWidth = 0;
    // Whole-number slots again: 1000 units, 3 groups and 2 series give 333, then 166, so 50
    // percent makes a pitch of 83.
    spacing->fSeriesPitch = n < 2 ? 0.0 : percent * 0.01 * ((length / g) / n);
    spacing->fGap = (length - (n - 1) * g * spacing->fSeriesPitch) / g;
    spacing->fGroupPitch = static_cast<REAL>(length / g);
    spacing->fHalfGap = spacing->fGap / 2;
    spacing->nAreaKind = 0;
    spacing->nLength = length;
    spacing->bMirrored = bMirrored;
}

INT32 NumWhereOrd(const OrdSpacing *sp, INT16 series, INT16 group, INT16 *position) {
    REAL x;
    // Series -1 asks for the middle of the group instead of one riser's centre.
    if (series == -1 && sp->fGroupPitch != 0) {
        x = sp->fGroupPitch / 2 + group * sp->fGroupPitch;
    } else {
        x = group * sp->fGroupPitch + series * sp->fSeriesPitch + sp->fHalfGap + sp->fRiserWidth / 2;
    }
    INT16 pos = vzlayout::TruncPos(x);
    // Mirroring works on the truncated position, so both directions add up to nLength: 125.17
    // becomes 125, then 875 of 1000, not 874.
    if (sp->bMirrored) pos = vzlayout::TruncPos(static_cast<REAL>(sp->nLength) - pos);
    *position = pos;
    return sp->bMirrored;
}

void NumWhereOrdBar(const OrdSpacing *sp, INT16 series, INT16 group, INT16 bShift, REAL *start,
                    REAL *end) {
    REAL x = group * sp->fGroupPitch + series * sp->fSeriesPitch + sp->fHalfGap;
    // Moves one riser width on, to the second slot that SlotSpacing reserves for two unsplit axes.
    if (bShift) x += sp->fRiserWidth;
    // Mirroring swaps the edges, so start stays the lower one: 310 to 390 of 1000 becomes 610 to
    // 690.
    if (sp->bMirrored) {
        *end = sp->nLength - x;
        *start = *end - sp->fRiserWidth;
    } else {
        *start = x;
        *end = x + sp->fRiserWidth;
    }
}

}  // extern "C"
