// Worked values of numeric ranges, axis positions, ordinal spacing, scale
// labels and stacked sums, one table per behaviour.
#include <cfloat>

#include "scale_fixture.h"
#include "vz_core.h"

using namespace scaletest;

namespace {

// ---- Numeric ranges ------------------------------------------------------

struct RangeCase {
    const char *what;
    // Inputs of a row: mode 0 scales from the raw range, 1 takes both manual bounds, 2 keeps the
    // manual minimum and works out the maximum. So mode 2 with 12 and data up to 87 gives 12..92.
    INT16 mode, fixed, divisions, log, split;
    REAL rawMin, rawMax, manMin, manMax;
    INT16 status;
    REAL min, max, step;
    // The count covers the ticks strictly between the two ends, not the intervals: 0..100 in steps
    // of 20 has five intervals and gives 4. odd is 1 when the manual ends do not both fall on
    // whole steps.
    INT16 outDivisions, odd;
    // Lengths of the first and last interval. In these rows they stay 0 unless both bounds are
    // manual and the divisions are free; 0..87 in steps of 20 gives 0 and 7, the rest after 80.
    REAL first, last;
};

const RangeCase kRanges[] = {
    {"auto 0..87", 0, 0, 0, 0, 0, 0, 87, 0, 0, 0, 0, 100, 20, 4, 0, 0, 0},
    {"auto -37..52", 0, 0, 0, 0, 0, -37, 52, 0, 0, 0, -40, 60, 20, 4, 0, 0, 0},
    {"auto split 0..87", 0, 0, 0, 0, 1, 0, 87, 0, 0, 0, 0, 120, 40, 2, 0, 0, 0},
    {"manual minimum 12", 2, 0, 0, 0, 0, 0, 87, 12, 0, 0, 12, 92, 10, 7, 0, 0, 0},
    {"auto 0..1000 whole decade", 0, 0, 0, 0, 0, 0, 1000, 0, 0, 0, 0, 1000, 200, 4, 0, 0, 0},
    {"manual 0..100", 1, 0, 0, 0, 0, 0, 0, 0, 100, 0, 0, 100, 10, 9, 0, 10, 10},
    {"manual 0..87 partial end", 1, 0, 0, 0, 0, 0, 0, 0, 87, 0, 0, 87, 20, 4, 1, 0, 7},
    {"fixed 4 divisions 0..87", 0, 1, 4, 0, 0, 0, 87, 0, 0, 0, 0, 100, 20, 4, 0, 0, 0},
    {"manual 5..5 widened", 1, 0, 0, 0, 0, 0, 0, 5, 5, 0, 2.5, 7.5, 1, 4, 0, 1, 1},
    {"auto 0..0 over -5..5", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -6, 6, 2, 5, 0, 0, 0},
    {"log 3..4500", 0, 0, 0, 1, 0, 3, 4500, 0, 0, 0, 0, 4, 1, 3, 0, 0, 0},
    {"all negative after SetBounds", 0, 0, 0, 0, 0, -7, DBL_MIN, 0, 0, 0, -7, 0, 1, 6, 0, 0, 0},
    {"fixed 4 divisions manual 0..10", 1, 1, 4, 0, 0, 0, 0, 0, 10, 0, 0, 10, 2, 4, 0, 0, 0},
    // 30 decade steps of 0.01 make the range within the tolerance, not exactly.
    {"manual 0.1..0.4 divides by ten", 1, 0, 0, 0, 0, 0, 0, 0.1, 0.4, 0, 0.1, 0.4, 0.1, 2, 0, 0.1, 0.1},
};

// Runs each row through SetRawRange and InitNumAxis on zeroed records, so whatever a row doesn't
// set is 0, including the descending flag.
TEST(NumericRanges, WorkedScales) {
    for (const RangeCase &c : kRanges) {
        SCOPED_TRACE(c.what);
        ScaleSettings st{};
        st.nScaleMode = c.mode;
        st.bFixedDivs = c.fixed;
        st.nDivisions = c.divisions;
        st.bLog = c.log;
        st.fRawMin = c.rawMin;
        st.fRawMax = c.rawMax;
        st.fManualMin = c.manMin;
        st.fManualMax = c.manMax;
        NumAxis axis{};
        // The raw range goes onto the axis before InitNumAxis works out a scale. Tests that use
        // manual bounds alone leave this call out.
        SetRawRange(&axis, &st);
        // A wrong status ends the whole test here, since the scale fields below mean nothing after
        // a refused range.
        ASSERT_EQ(InitNumAxis(&axis, &st, 0, c.split, 0), c.status);
        // The bounds may be products or sums of decimal steps such as 0.1, so they are compared
        // within a few units in the last place, not bit for bit.
        EXPECT_DOUBLE_EQ(axis.fMin, c.min);
        EXPECT_DOUBLE_EQ(axis.fMax, c.max);
        EXPECT_DOUBLE_EQ(axis.fStep, c.step);
        EXPECT_EQ(axis.nDivisions, c.outDivisions);
        EXPECT_EQ(axis.bOddScale, c.odd);
        EXPECT_DOUBLE_EQ(axis.fFirstInterval, c.first);
        EXPECT_DOUBLE_EQ(axis.fLastInterval, c.last);
        // An ascending axis is drawn from its minimum; a descending one starts at its maximum, as
        // SettingsTakeTheComputedScale checks.
        EXPECT_EQ(axis.fDrawStart, axis.fMin);
        ASSERT_NE(axis.pfnPos, nullptr);
    }
}

// Feeds each bad range to CheckRange directly and then to InitNumAxis as manual bounds; both must
// give the same status, and the second must not touch the axis.
TEST(NumericRanges, BadRangesLeaveTheAxis) {
    struct Case {
        REAL min, max;
        // On a log scale a zero bound gives 518 and a negative one 517. Zero wins when both occur,
        // as in -3..0. Reversed bounds, NaN and a width that overflows give 16: -1e308..1e308 is
        // 2e308 wide, more than a double holds.
        INT16 log, status;
    } const cases[] = {{0, 10, 1, 518},   {-3, 10, 1, 517}, {-3, 0, 1, 518}, {10, 1, 0, 16},
                       {10, 1, 1, 0 + 16}, {-1e308, 1e308, 0, 16}, {NAN, 1, 0, 16}};
    for (const Case &c : cases) {
        EXPECT_EQ(CheckRange(c.min, c.max, c.log), c.status) << c.min << " " << c.max;
        ScaleSettings st{};
        st.nScaleMode = 1;
        st.fManualMin = c.min;
        st.fManualMax = c.max;
        st.bLog = c.log;
        NumAxis axis{};
        // A marker value: if InitNumAxis wrote the minimum before checking the range, 123 would be
        // gone.
        axis.fMin = 123;
        EXPECT_EQ(InitNumAxis(&axis, &st, 0, 0, 0), c.status);
        EXPECT_EQ(axis.fMin, 123);
        EXPECT_EQ(axis.pfnPos, nullptr);
    }
}

// InitNumAxis works both ways: an automatic scale is written back into the settings, while a
// manual one only reads its bounds from there.
TEST(NumericRanges, SettingsTakeTheComputedScale) {
    ScaleSettings st{};
    st.fRawMin = -37;
    st.fRawMax = 52;
    NumAxis axis{};
    SetRawRange(&axis, &st);
    ASSERT_EQ(InitNumAxis(&axis, &st, 0, 0, 0), 0);
    // -37..52 becomes -40..60 in steps of 20, and the settings now hold that as if it had been
    // entered by hand.
    EXPECT_EQ(st.fManualMin, -40);
    EXPECT_EQ(st.fManualMax, 60);
    EXPECT_EQ(st.nDivisions, 4);
    EXPECT_EQ(axis.pfnPos, NumAxisPosAutoAsc);
    // Manual scales keep their bounds and pick the callback by out-of-range kind.
    st.nScaleMode = 1;
    // These have to be set after the first InitNumAxis, which has just stored -40 and 60 in the
    // same fields.
    st.fManualMin = 0;
    st.fManualMax = 87;
    st.nOutOfRange = 2;
    axis.bDescending = 1;
    ASSERT_EQ(InitNumAxis(&axis, &st, 0, 0, 0), 0);
    EXPECT_EQ(st.fManualMin, 0);
    // A descending axis keeps fMin below fMax and swaps only the drawing ends, so position 0
    // belongs to 87.
    EXPECT_EQ(axis.fDrawStart, 87);
    EXPECT_EQ(axis.fDrawEnd, 0);
    EXPECT_EQ(axis.pfnPos, NumAxisPosManCSDes);
    st.nOutOfRange = 1;
    // Chooses the position callback again from the settings without a new InitNumAxis; the
    // direction still comes from the axis, hence the descending one.
    SetAxisPosCBCyclic(&axis, &st);
    EXPECT_EQ(axis.pfnPos, NumAxisPosCyclicDes);
}

// The two halves of a split chart share one raw range: the smaller minimum, -5 of -5 and 2, and
// the larger maximum, 40 of 10 and 40.
TEST(NumericRanges, SplitRangeTakesTheWiderBounds) {
    ScaleSettings a{}, b{};
    a.fRawMin = -5;
    a.fRawMax = 10;
    b.fRawMin = 2;
    b.fRawMax = 40;
    NumAxis axis{};
    SetRawRangeSplit(&axis, &a, &b);
    EXPECT_EQ(axis.fMin, -5);
    EXPECT_EQ(axis.fMax, 40);
    REAL lo, hi;
    SetBounds(&lo, &hi, 0);
    EXPECT_EQ(lo, DBL_MAX);
    // The maximum starts at DBL_MIN, the smallest positive normal double, not at a large negative
    // number. Only negative values therefore leave it there, and the row "all negative after
    // SetBounds" shows -7..DBL_MIN scaled to -7..0.
    EXPECT_EQ(hi, 2.2250738585072014e-308);
}

// A value that barely moves against its own magnitude used to make the step
// loop spin for ever; the scale now ends after a bounded walk.
TEST(NumericRanges, VanishingStepEnds) {
    ScaleSettings st{};
    st.bExcludeZero = 1;
    // Neighbouring doubles near 1e15 are 0.125 apart, so this range spans just eight of them, and
    // a small enough step added to a bound changes nothing.
    st.fRawMin = 1e15;
    st.fRawMax = 1e15 + 1;
    NumAxis axis{};
    SetRawRange(&axis, &st);
    ASSERT_EQ(InitNumAxis(&axis, &st, 0, 0, 0), 0);
    // Only that the scale covers the data is required; the tick values at this precision are left
    // open.
    EXPECT_LE(axis.fMin, 1e15);
    EXPECT_GE(axis.fMax, 1e15 + 1);
}

// A whole tick that misses a manual end by rounding noise only is that end:
// no sliver of a first interval, no extra division.
TEST(NumericRanges, ManualEndsCompareWithinTolerance) {
    ScaleSettings st{};
    st.nScaleMode = 1;
    // 3 x 0.1 in binary is 0.30000000000000004, not 0.3. An exact comparison would see a tick just
    // past the minimum and count an extra interval.
    st.fManualMin = 0.3;
    st.fManualMax = 0.77;
    NumAxis axis{};
    ASSERT_EQ(InitNumAxis(&axis, &st, 0, 0, 0), 0);
    EXPECT_DOUBLE_EQ(axis.fStep, 0.1);
    EXPECT_EQ(axis.bOddScale, 1);
    EXPECT_EQ(axis.fFirstInterval, 0);
    // 0.77 less the tick at 0.7 carries rounding noise from both numbers, too much for
    // EXPECT_DOUBLE_EQ on a result this small.
    EXPECT_NEAR(axis.fLastInterval, 0.07, 1e-12);
    EXPECT_EQ(axis.nDivisions, 4);   // 0.3, 0.4 .. 0.7, then 0.77
}

// ---- DetermineScale through its request record ---------------------------

TEST(DetermineScale, RequestRecordCarriesTheScale) {
    // The record takes the data range and the options and hands back the scale. With mode 1 the
    // data range itself serves as the manual bounds, so 0..87 stays 0..87. A refused range comes
    // back unchanged with 0 divisions.
    struct Case {
        REAL min, max;
        INT16 log, fixed, divisions, mode, status, outDivisions;
        REAL outMin, outMax;
    } const cases[] = {
        {0, 87, 0, 0, 0, 0, 0, 4, 0, 100},      {-37, 52, 0, 0, 0, 0, 0, 4, -40, 60},
        {0, 87, 0, 0, 0, 1, 0, 4, 0, 87},       {0, 87, 0, 1, 4, 0, 0, 4, 0, 100},
        {3, 4500, 1, 0, 0, 0, 0, 3, 0, 4},      {0, 4500, 1, 0, 0, 0, 518, 0, 0, 4500},
        {-3, 4500, 1, 0, 0, 0, 517, 0, -3, 4500}, {9, 2, 0, 0, 0, 1, 16, 0, 9, 2},
    };
    for (const Case &c : cases) {
        ScaleRequest r{};
        r.fDataMin = c.min;
        r.fDataMax = c.max;
        r.bLog = c.log;
        r.bFixedDivs = c.fixed;
        r.nDivisions = c.divisions;
        r.nScaleMode = c.mode;
        // A value no row expects, so the 0 of a refused range has to be written by DetermineScale.
        r.nResultDivisions = 99;
        EXPECT_EQ(DetermineScale(&r), c.status) << c.min << ".." << c.max;
        const INT16 divisions = r.nResultDivisions;   // packed: read by value
        // The checks take their arguments by reference, which can't bind to a packed field, so
        // these are copied as well.
        const REAL lo = r.fAxisMin, hi = r.fAxisMax;
        EXPECT_EQ(divisions, c.outDivisions);
        EXPECT_EQ(lo, c.outMin);
        EXPECT_EQ(hi, c.outMax);
    }
}

// ---- Positions -----------------------------------------------------------

TEST(AxisPositions, Callbacks) {
    // Each callback maps (v - start) / (end - start) x length. Value 25 on 100..0 over 1000 gives
    // 0.75, so 750. Status 1 means before the start and 2 beyond the end in drawing direction, so
    // 101 on a 100..0 axis is before it.
    struct Case {
        const char *what;
        NumAxisPosProc proc;
        // What happens outside the range separates the callbacks. Auto runs on (120 gives 1200),
        // the manual ones stop at the end and report it, OS stops silently, and CS runs on up to
        // 32766 either way. The cyclic ones wrap: 370 on 0..360 is 10, and 10 / 360 x 3600 is 100.
        REAL v, start, end, length;
        INT16 position, status;
    } const cases[] = {
        {"auto asc", NumAxisPosAutoAsc, 50, 0, 100, 1000, 500, 0},
        {"auto des", NumAxisPosAutoDes, 50, 100, 0, 1000, 500, 0},
        {"auto des 25", NumAxisPosAutoDes, 25, 100, 0, 1000, 750, 0},
        {"auto asc beyond", NumAxisPosAutoAsc, 120, 0, 100, 1000, 1200, 0},
        {"manual beyond", NumAxisPosManAsc, 120, 0, 100, 1000, 1000, 2},
        {"manual before", NumAxisPosManAsc, -1, 0, 100, 1000, 0, 1},
        {"manual des before", NumAxisPosManDes, 101, 100, 0, 1000, 0, 1},
        {"manual des beyond", NumAxisPosManDes, -5, 100, 0, 1000, 1000, 2},
        {"os beyond", NumAxisPosManOSAsc, 120, 0, 100, 1000, 1000, 0},
        {"os before", NumAxisPosManOSAsc, -1, 0, 100, 1000, 0, 0},
        {"cs clamps", NumAxisPosManCSAsc, 1000, 0, 1, 1000, 32766, 0},
        {"cs des clamps", NumAxisPosManCSDes, 1000, 1, 0, 1000, -32766, 0},
        {"cyclic", NumAxisPosCyclicAsc, 370, 0, 360, 3600, 100, 0},
        {"cyclic des", NumAxisPosCyclicDes, -10, 360, 0, 3600, 100, 0},
        {"no width", NumAxisPosAutoAsc, 3, 1, 1, 1000, 0, 0},
        // Beyond INT16 the low 16 bits remain; beyond INT32 (or not a
        // number) the integer indefinite, whose low 16 bits are 0.
        {"beyond INT16", NumAxisPosAutoAsc, 40, 0, 1, 1000, -25536, 0},
        {"beyond INT32", NumAxisPosAutoAsc, 1e9, 0, 1, 1000, 0, 0},
        {"not a number", NumAxisPosAutoAsc, NAN, 0, 1, 1000, 0, 0},
    };
    for (const Case &c : cases) {
        // No row expects -999, so a callback that returns without writing a position fails.
        INT16 pos = -999;
        EXPECT_EQ(c.proc(c.v, c.start, c.end, c.length, &pos), c.status) << c.what;
        EXPECT_EQ(pos, c.position) << c.what;
    }
}

TEST(AxisPositions, ProportionalMappingsAndBands) {
    INT16 pos = 0;
    EXPECT_EQ(NumWhere(25, 100, 0, 1000, &pos), 0);
    EXPECT_EQ(pos, 750);
    EXPECT_EQ(NumWhereBounds(-1, 0, 100, 1000, &pos), 1);
    EXPECT_EQ(pos, 0);
    // The position stops at the length cut to a whole number: 1000.7 gives 1000.
    EXPECT_EQ(NumWhereBounds(101, 0, 100, 1000.7, &pos), 2);
    EXPECT_EQ(pos, 1000);
    EXPECT_EQ(NumWhereBounds(110, 100, 0, 1000, &pos), 1);
    EXPECT_EQ(NumWhereBounds(30, 100, 0, 1000, &pos), 0);
    EXPECT_EQ(pos, 700);

    struct Band {
        REAL v, start, end;
        // Five bands over 0..10 are 2 wide. The lower bound belongs to band 0, but the upper bound
        // already counts as beyond: 10 would be band 5, so it is held at band 4 with status 2,
        // while 9.99 is band 4 with status 0.
        INT16 n, band, status;
    } const bands[] = {{10, 0, 10, 5, 4, 2}, {9.99, 0, 10, 5, 4, 0}, {-1, 0, 10, 5, 0, 1},
                       {0, 0, 10, 5, 0, 0},  {10, 10, 0, 5, 4, 2},  {1, 10, 0, 5, 4, 0},
                       {-1, 10, 0, 5, 0, 1}};
    for (const Band &b : bands) {
        INT16 band = -1;
        EXPECT_EQ(AssignToGroup(b.v, b.start, b.end, b.n, &band), b.status) << b.v;
        EXPECT_EQ(band, b.band) << b.v;
    }
    REAL r = 2, a = M_PI / 2;
    // Both arguments are overwritten: radius 2 becomes x and the angle becomes y. Half of M_PI
    // isn't exactly a right angle, so x is only close to 0.
    Polar2Cartesian(&r, &a);
    EXPECT_NEAR(r, 0, 1e-12);
    EXPECT_DOUBLE_EQ(a, 2);
}

TEST(AxisPositions, OrdinalAxesAndBase) {
    NumAxis axis{};
    // The second argument puts categories on ticks. Without it the axis runs half a category past
    // each end, 0.5..4.5 for four, so category n sits at the middle of its slot.
    InitOrdAxis(&axis, 0, 4, 0);
    EXPECT_EQ(axis.fMin, 0.5);
    EXPECT_EQ(axis.fMax, 4.5);
    EXPECT_EQ(axis.nDivisions, 4);
    EXPECT_EQ(axis.fStep, 1);
    EXPECT_EQ(axis.pfnPos, NumAxisPosAutoAsc);
    InitOrdAxis(&axis, 1, 4, 1);
    EXPECT_EQ(axis.fMin, 1);
    EXPECT_EQ(axis.fMax, 4);
    EXPECT_EQ(axis.fDrawStart, 4);
    EXPECT_EQ(axis.pfnPos, NumAxisPosAutoDes);
    // One category on ticks has no width: its position is the start.
    InitOrdAxis(&axis, 1, 1, 0);
    INT16 pos = -1;
    axis.pfnPos(1, axis.fDrawStart, axis.fDrawEnd, 1000, &pos);
    EXPECT_EQ(pos, 0);

    // Zero lies 20 units into a range of 100, so over a length of 1000 the base is at 200. With
    // nRiserBase set, risers start at the axis start instead, wherever zero is.
    NumAxis value = ScaledAxis(-20, 80, 20, 4);
    ScaleSettings st{};
    AxisSpace space{};
    space.pValueAxis = &value;
    space.pValueSettings = &st;
    space.nValueLength = 1000;
    GetBaseLoc(&space, &pos);
    EXPECT_EQ(pos, 200);
    space.nRiserBase = 1;
    GetBaseLoc(&space, &pos);
    EXPECT_EQ(pos, 0);
}

// ---- Ordinal spacing -----------------------------------------------------

TEST(OrdinalSpacing, SlotsAndRisers) {
    auto graph = ZeroGraph();
    graph->opt2D.nGap = 20;
    OrdSpacing sp{};
    // Four groups on 1000 give slots of 250. The 20% gap takes 50, half on each side, and leaves
    // 200 for the riser.
    SetOrdSpacing(graph.get(), &sp, 1, 4, 1000, 0);
    EXPECT_DOUBLE_EQ(sp.fGroupPitch, 250);
    EXPECT_DOUBLE_EQ(sp.fRiserWidth, 200);
    EXPECT_DOUBLE_EQ(sp.fGap, 50);
    EXPECT_DOUBLE_EQ(sp.fHalfGap, 25);
    INT16 pos = 0;
    EXPECT_EQ(NumWhereOrd(&sp, 0, 1, &pos), 0);
    // The middle of group 1: one slot of 250 plus half a slot.
    EXPECT_EQ(pos, 375);
    NumWhereOrd(&sp, -1, 2, &pos);
    EXPECT_EQ(pos, 625);
    REAL a, b;
    NumWhereOrdBar(&sp, 0, 1, 0, &a, &b);
    // The bar starts after one slot and half a gap, 250 + 25, and is 200 wide.
    EXPECT_DOUBLE_EQ(a, 275);
    EXPECT_DOUBLE_EQ(b, 475);
    sp.bMirrored = 1;
    EXPECT_EQ(NumWhereOrd(&sp, 0, 1, &pos), 1);
    // Mirroring measures from the far end, 1000 - 375, and the return value 1 reports it.
    EXPECT_EQ(pos, 625);
    NumWhereOrdBar(&sp, 0, 1, 0, &a, &b);
    // The mirrored bar is 525..725. The ends swap roles so that a remains the lower one.
    EXPECT_DOUBLE_EQ(b, 725);
    EXPECT_DOUBLE_EQ(a, 525);

    // Two unsplit value axes give each group one slot per axis.
    graph->LObj.bDualY = 1;
    SetOrdSpacing(graph.get(), &sp, 1, 4, 1000, 0);
    EXPECT_DOUBLE_EQ(sp.fRiserWidth, 100);
    EXPECT_DOUBLE_EQ(sp.fGap, 50);
    EXPECT_DOUBLE_EQ(sp.fGroupPitch, 250);

    // Side by side: 2 series, 4 groups, gap 20%, overlap 0.
    graph->LObj.bDualY = 0;
    graph->opt2D.nRiserLayout = 2;
    SetOrdSpacing(graph.get(), &sp, 2, 4, 1000, 0);
    // The 200 left after the gap is shared by the two series. With no overlap the series pitch
    // equals the riser width.
    EXPECT_DOUBLE_EQ(sp.fRiserWidth, 100);
    EXPECT_DOUBLE_EQ(sp.fSeriesPitch, 100);
    EXPECT_DOUBLE_EQ(sp.fGap, 50);
    EXPECT_DOUBLE_EQ(sp.fGroupPitch, 250);
}

TEST(OrdinalSpacing, AreaAndMarkerSpacing) {
    OrdSpacing sp{};
    // No graph is passed, so the spacing has to come from the arguments alone. Area points sit on
    // the ends of the axis, so five groups have four spaces between them: 1000 / 4.
    SetAreaOrdSpacing(nullptr, &sp, 3, 5, 0, 1000, 0);
    EXPECT_EQ(sp.nAreaKind, 1);
    EXPECT_DOUBLE_EQ(sp.fGroupPitch, 250);
    SetAreaOrdSpacing(nullptr, &sp, 3, 4, 0, 1000, 0);
    EXPECT_DOUBLE_EQ(sp.fGroupPitch, 333);   // integer division
    SetMarkerOrdSpacing(nullptr, &sp, 2, 4, 50, 1000, 0);
    EXPECT_DOUBLE_EQ(sp.fSeriesPitch, 62.5);  // 0.5 x (250 / 2)
    EXPECT_DOUBLE_EQ(sp.fGroupPitch, 250);
    // The gap is what the markers leave of the length, shared by the groups: (1000 - 250) / 4 =
    // 187.5.
    EXPECT_DOUBLE_EQ(sp.fGap, (1000 - 4 * 62.5) / 4);
}

// A single group (or none) divides no slot by zero.
TEST(OrdinalSpacing, SingleGroupIsSafe) {
    auto graph = ZeroGraph();
    OrdSpacing sp{};
    // One group has no space between points, so the divisor groups - 1 would be 0; the whole
    // length is used instead. No groups at all gives the same.
    SetAreaOrdSpacing(graph.get(), &sp, 1, 1, 0, 1000, 0);
    EXPECT_DOUBLE_EQ(sp.fGroupPitch, 1000);
    SetAreaOrdSpacing(graph.get(), &sp, 1, 0, 0, 1000, 0);
    EXPECT_DOUBLE_EQ(sp.fGroupPitch, 1000);
    SetMarkerOrdSpacing(graph.get(), &sp, 0, 0, 50, 1000, 0);
    EXPECT_DOUBLE_EQ(sp.fGroupPitch, 1000);
    graph->opt2D.nRiserLayout = 2;
    SetOrdSpacing(graph.get(), &sp, 0, 0, 1000, 0);
    EXPECT_TRUE(std::isfinite(sp.fGroupPitch));
    // Zero series and zero groups count as one of each, and with no gap set the single riser fills
    // the length.
    EXPECT_DOUBLE_EQ(sp.fRiserWidth, 1000);
}

// ---- Scale labels --------------------------------------------------------

class ScaleLabels : public LibraryTest {};

// End modes: 0 labels both ends, 1 drops the last, 2 the first, 3 both. First and last follow the
// drawing direction, so mode 1 on a descending axis drops "0", not "100".
TEST_F(ScaleLabels, NumericSelectionByEndMode) {
    struct Case {
        INT16 mode;
        bool descending;
        std::vector<std::string> texts;
        std::vector<INT16> positions;
    } const cases[] = {
        {0, false, {"0", "20", "40", "60", "80", "100"}, {0, 200, 400, 600, 800, 1000}},
        {3, false, {"20", "40", "60", "80"}, {200, 400, 600, 800}},
        {1, false, {"0", "20", "40", "60", "80"}, {0, 200, 400, 600, 800}},
        {2, false, {"20", "40", "60", "80", "100"}, {200, 400, 600, 800, 1000}},
        {1, true, {"100", "80", "60", "40", "20"}, {0, 200, 400, 600, 800}},
    };
    auto graph = ZeroGraph();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        NumAxis axis = ScaledAxis(0, 100, 20, 4, c.descending);
        axis.nEndLabelMode = c.mode;
        ScaleLabelSet *set = BuildNumScaleLabels(graph.get(), nullptr, &axis, 1000, 0, 1);
        ASSERT_NE(set, nullptr);
        const INT16 n = static_cast<INT16>(c.texts.size());
        // A set holds one entry more than it has labels, so code that walks it must stop at nCount
        // - 1.
        EXPECT_EQ(set->nCount, n + 1);
        EXPECT_EQ(Texts(set, n), c.texts);
        EXPECT_EQ(Positions(set, n), c.positions);
        // The end mode thins only the labels; all six ticks stay.
        EXPECT_EQ(std::vector<INT16>(set->pTicks, set->pTicks + 6),
                  (std::vector<INT16>{0, 200, 400, 600, 800, 1000}));
        // The caller owns each set it is given and must release it.
        DestroyScaleLabels(set);
    }
}

TEST_F(ScaleLabels, SkipsAndAutomaticFormats) {
    auto graph = ZeroGraph();
    NumAxis axis = ScaledAxis(0, 100, 10, 9);
    // One label is left out after each one shown, and nLeadSkip drops the first, so of 0, 10 ..
    // 100 the odd tens remain.
    axis.nSkip = 1;
    axis.nLeadSkip = 1;
    ScaleLabelSet *set = BuildNumScaleLabels(graph.get(), nullptr, &axis, 1000, 0, 1);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(Texts(set, 5), (std::vector<std::string>{"10", "30", "50", "70", "90"}));
    DestroyScaleLabels(set);

    // Riser layout 3 turns the shares 0..1 into percentages under the same format code that
    // otherwise prints plain numbers.
    graph->opt2D.nRiserLayout = 3;
    NumAxis shares = ScaledAxis(0, 1, 0.5, 1);
    set = BuildNumScaleLabels(graph.get(), nullptr, &shares, 1000, 0, 1);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(Texts(set, 3), (std::vector<std::string>{"0%", "50%", "100%"}));
    DestroyScaleLabels(set);

    graph->opt2D.nRiserLayout = 0;
    NumAxis big = ScaledAxis(0, 5000000, 1000000, 4);
    set = BuildNumScaleLabels(graph.get(), nullptr, &big, 1000, 0, 1);
    ASSERT_NE(set, nullptr);
    EXPECT_STREQ(set->ppTexts[1], "1000K");
    DestroyScaleLabels(set);

    // A log axis holds exponents: 0..3 prints as 1 to 1,000, with each decade taking 300 of the
    // 900.
    NumAxis log = ScaledAxis(0, 3, 1, 2);
    set = BuildNumScaleLabels(graph.get(), nullptr, &log, 900, 1, 5);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(Texts(set, 4), (std::vector<std::string>{"1", "10", "100", "1,000"}));
    EXPECT_EQ(Positions(set, 4), (std::vector<INT16>{0, 300, 600, 900}));
    DestroyScaleLabels(set);
}

TEST_F(ScaleLabels, OddScaleInteriorPoints) {
    NumAxis axis = ScaledAxis(0, 87, 20, 4);
    // The interval fields are set by hand to what InitNumAxis gives for manual 0..87. At 10 units
    // per value the last tick falls at 870, only 70 after the one for 80.
    axis.fFirstInterval = 0;
    axis.fLastInterval = 7;
    axis.bOddScale = 1;
    ScaleLabelSet *set = BuildOddNumScaleLabels(nullptr, &axis, 870, 0, 1);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(Texts(set, 6), (std::vector<std::string>{"0", "20", "40", "60", "80", "87"}));
    EXPECT_EQ(std::vector<INT16>(set->pTicks, set->pTicks + 6),
              (std::vector<INT16>{0, 200, 400, 600, 800, 870}));
    DestroyScaleLabels(set);
}

// The host's hook formats codes from 60 on into 256 bytes; a hook that fills
// all of them leaves a terminated text.
INT16 gHookObject = 0, gHookGroup = 0;
INT16 GreedyHook(REAL, char *text, INT16 size, INT16 code, INT16 objectId, INT16, INT16 group, void *) {
    // Fills the whole buffer and leaves no terminator, so the builder has to end the text itself,
    // which leaves 255 characters of the 256.
    std::memset(text, code == 61 ? 'x' : 'y', size);
    gHookObject = objectId;
    gHookGroup = group;
    return 1;
}

TEST_F(ScaleLabels, HostFormatsFromSixty) {
    auto graph = ZeroGraph();
    graph->data.info.pfnNumFormat = GreedyHook;
    NumAxis axis = ScaledAxis(0, 100, 50, 1);
    axis.nLabelObjectId = 296;
    ScaleLabelSet *set = BuildNumScaleLabels(graph.get(), nullptr, &axis, 1000, 0, 61);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(std::strlen(set->ppTexts[0]), 255u);
    EXPECT_EQ(gHookObject, 296);
    // A scale label belongs to no group, and the hook is told so with -3.
    EXPECT_EQ(gHookGroup, -3);
    DestroyScaleLabels(set);
    // Below 60 the engine formats even with a hook installed.
    set = BuildNumScaleLabels(graph.get(), nullptr, &axis, 1000, 0, 4);
    ASSERT_NE(set, nullptr);
    EXPECT_STREQ(set->ppTexts[1], "50.00");
    DestroyScaleLabels(set);
}

TEST_F(ScaleLabels, OrdinalNames) {
    HostData data;
    data.groupNames = {"Q1", "Q2", "Q3", "Q4"};
    Binding b(&data, 1, 4);
    ScaleLabelSet *set = BuildOrdScaleLabels(&b.access, 0, 1000, 0);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->nCount, 5);
    EXPECT_EQ(Texts(set, 4), (std::vector<std::string>{"Q1", "Q2", "Q3", "Q4"}));
    // Slots of 250 with the names at their middles. On ticks, below, four names span three spaces,
    // so 900 gives a pitch of 300.
    EXPECT_EQ(Positions(set, 4), (std::vector<INT16>{125, 375, 625, 875}));
    DestroyScaleLabels(set);
    set = BuildOrdScaleLabels(&b.access, 1, 900, 0);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(Positions(set, 4), (std::vector<INT16>{0, 300, 600, 900}));
    DestroyScaleLabels(set);
    // No names at all: one empty label.
    HostData none;
    Binding nb(&none, 1, 3);
    set = BuildOrdScaleLabels(&nb.access, 0, 900, 0);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->nCount, 1);
    DestroyScaleLabels(set);
    Binding empty(&none, 0, 0);
    // With no groups there is no set at all, unlike groups without names, so callers have to check
    // for null.
    EXPECT_EQ(BuildOrdScaleLabels(&empty.access, 0, 900, 0), nullptr);
}

TEST_F(ScaleLabels, ExactThinnedAndWrapped) {
    HostData data;
    for (int i = 0; i < 10; ++i) data.groupNames.push_back("G" + std::to_string(i));
    Binding b(&data, 1, 10);
    // Every third of ten names is kept. At 100 per group they sit at 50, 350, 650 and 950, and the
    // closing entry carries on one step further to 1250, past the axis.
    ScaleLabelSet *set = BuildOrdScaleLabelsExact(&b.access, 0, 1000, 0, 0, 0, 3, 0, 1);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->nCount, 5);
    EXPECT_EQ(Texts(set, 4), (std::vector<std::string>{"G0", "G3", "G6", "G9"}));
    EXPECT_EQ(Positions(set, 5), (std::vector<INT16>{50, 350, 650, 950, 1250}));
    DestroyScaleLabels(set);

    HostData one;
    one.groupNames = {"North East Region"};
    Binding ob(&one, 1, 1);
    // With two lines per name each group takes two entries, both at the group's position 500; the
    // closing entry is again one step on.
    set = BuildOrdScaleLabelsExact(&ob.access, 0, 1000, 0, 0, 0, 1, 1, 2);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->nCount, 3);
    EXPECT_EQ(Texts(set, 2), (std::vector<std::string>{"North", "East Region"}));
    EXPECT_EQ(Positions(set, 3), (std::vector<INT16>{500, 500, 1500}));
    DestroyScaleLabels(set);
    // Two lines without the wrap flag leave the slots empty.
    set = BuildOrdScaleLabelsExact(&ob.access, 0, 1000, 0, 0, 0, 1, 0, 2);
    ASSERT_NE(set, nullptr);
    // The entries exist but hold null texts, so whoever draws a set must check each pointer.
    EXPECT_EQ(set->ppTexts[0], nullptr);
    DestroyScaleLabels(set);
}

INT16 NestedBase(INT16 column, NestedCategoryInfo *info, void *) {
    // Returning 0 refuses the column, which lets the test see a missing base label: it still has
    // its entry and position and reads "(null)".
    if (column == 1) return 0;
    info->entries[0].nLevelCount = 2;
    std::snprintf(info->entries[0].szText, sizeof info->entries[0].szText, "Base %d", column);
    return 1;
}

TEST_F(ScaleLabels, NestedBaseLabelsAndStackHeaders) {
    HostData data;
    Binding b(&data, 1, 3);
    b.binding.info.pfnNestedInfo = NestedBase;
    ScaleLabelSet *set = BuildHalvornMDOrdScaleLabelsExact(&b.access, 0, 900, 0, 0, 0, 0, 0, 0, 0);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->nCount, 4);
    EXPECT_EQ(Texts(set, 3), (std::vector<std::string>{"Base 0", "(null)", "Base 2"}));
    EXPECT_EQ(Positions(set, 3), (std::vector<INT16>{150, 451, 752}));
    DestroyScaleLabels(set);
    set = BuildHalvornMDOrdScaleLabelsExact(&b.access, 1, 900, 0, 0, 0, 0, 0, 0, 0);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(Positions(set, 3), (std::vector<INT16>{0, 300, 600}));
    DestroyScaleLabels(set);

    // The cell store opens on first use and closes with the library.
    auto graph = ZeroGraph();
    // Row and column of the header cell. The names below are written to cell 2, 1 of each page,
    // which must match for the builder to find them.
    DLSetStacksHeaderPos(graph.get(), 2, 1);
    for (const char *name : {"2025", "2026"}) {
        const INT16 page = AddPage2Storage(&graph->data.storage);
        ASSERT_GE(page, 0);
        AssignString(page, 2, 1, name, 0, 0);
    }
    graph->nStackCount = 3;   // one stack more than pages: an empty label
    set = BuildOrdScaleLabelsExactFromStacks(graph.get(), nullptr, 0, 100.0, 0);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->nCount, 4);
    EXPECT_EQ(Texts(set, 3), (std::vector<std::string>{"2025", "2026", ""}));
    DestroyScaleLabels(set);
    FreeStoragePages(&graph->data.storage);
}

TEST_F(ScaleLabels, OutOfMemoryGivesNoSet) {
    HostData data;
    data.groupNames = {"A", "B", "C"};
    Binding b(&data, 1, 3);
    NumAxis axis = ScaledAxis(0, 100, 20, 4);
    auto graph = ZeroGraph();
    int complete = 0;
    for (int grants = 0; grants < 12; ++grants) {
        // Lets only this many allocations succeed, shared by both builders, so rising counts make
        // them fail at successive points.
        vzcore::SetHeapGrantLimit(grants);
        ScaleLabelSet *num = BuildNumScaleLabels(graph.get(), nullptr, &axis, 1000, 0, 1);
        ScaleLabelSet *ord = BuildOrdScaleLabels(&b.access, 0, 1000, 0);
        vzcore::SetHeapGrantLimit(-1);
        // A set that comes back is whole.
        if (num) {
            EXPECT_STREQ(num->ppTexts[5], "100");
        }
        if (ord) {
            EXPECT_STREQ(ord->ppTexts[2], "C");
        }
        complete += (num != nullptr) + (ord != nullptr);
        // Either pointer may be null here, so DestroyScaleLabels has to accept null.
        DestroyScaleLabels(num);
        DestroyScaleLabels(ord);
    }
    // Without this the checks on whole sets could pass simply because no set was ever built.
    EXPECT_GT(complete, 0);
}

// ---- Stacked positions and sums ------------------------------------------

using V = std::vector<std::vector<REAL>>;

// One value axis of 0..10 over 1000, so a value of 1 is 100 long, with room for two groups. The
// sums carry over between runs, so each procedure gets a fresh rig. A rig must not be copied:
// space points into its own members.
struct StackRig {
    HostData data;
    Binding bind{&data, 0, 0};
    NumAxis axis = ScaledAxis(0, 10, 1, 9);
    ScaleSettings st{};
    AxisSpace space{};
    // Group 0 has a total of 10, so percent procedures turn a value of 2 into 0.2.
    REAL sums[2] = {0, 0}, neg[2] = {0, 0}, totals[2] = {10, 0}, negTotals[2] = {0, 0};

    explicit StackRig(std::vector<std::vector<REAL>> values) {
        data.values = std::move(values);
        // The binding is built with zero counts before the values arrive, so the counts are set
        // here.
        bind.access.seriesCount = static_cast<INT16>(data.values.size());
        bind.access.groupsCount = 2;
        space.pValueAxis = &axis;
        space.pValueSettings = &st;
        space.nValueLength = 1000;
        space.pfSums = sums;
        space.pfNegSums = neg;
        space.pfTotals = totals;
        space.pfNegTotals = negTotals;
    }

    // Places every series of group 0 with `loc`; far ends, bases, values, results.
    struct Placed {
        std::vector<INT16> far, base;
        std::vector<REAL> value;
        std::vector<INT16> placed;
    };
    Placed Run(VzLocProc loc, INT16 flags) {
        Placed p;
        for (INT16 s = 0; s < bind.access.seriesCount; ++s) {
            // The procedures read through the current series, so it is selected first. The series
            // go in order because each one stacks on the sums of those before it.
            AccSetCurSeries(&bind.access, s);
            INT16 pos[2] = {-1, -1};
            REAL v = -1;
            p.placed.push_back(loc(&bind.access, &space, s, 0, 0, pos, &v, flags));
            p.far.push_back(pos[0]);
            p.base.push_back(pos[1]);
            p.value.push_back(v);
        }
        return p;
    }
};

TEST(StackedSums, BothEndsKeepSignsApart) {
    StackRig rig(V{{3}, {-2}, {5}});
    auto p = rig.Run(GetStackBothLoc, 0);
    // Positive and negative values grow away from zero separately: 5 lands on the earlier 3 and
    // reaches 8, with its base at 300, untouched by the -2.
    EXPECT_EQ(p.far, (std::vector<INT16>{300, -200, 800}));
    EXPECT_EQ(p.base, (std::vector<INT16>{0, 0, 300}));
    EXPECT_EQ(p.value, (std::vector<REAL>{3, -2, 8}));
    StackRig own(V{{3}, {-2}, {5}});
    // Flag 0x04 reports the series' own value, 5, instead of the running sum 8.
    EXPECT_EQ(own.Run(GetStackBothLoc, 0x04).value, (std::vector<REAL>{3, -2, 5}));
    StackRig one(V{{3}, {-2}, {5}});
    auto far = one.Run(GetStackFarLoc, 0);
    // The far-end procedure keeps one sum for both signs: 3, then 3 - 2 = 1, then 1 + 5 = 6.
    EXPECT_EQ(far.value, (std::vector<REAL>{3, 1, 6}));
    EXPECT_EQ(far.far[2], 600);
}

TEST(StackedSums, HeldPositivesPercentAndMissing) {
    StackRig hold(V{{3}, {4}});
    // With 0x80 positive values add nothing, so far end and base coincide.
    auto p = hold.Run(GetStackBothLoc, 0x80 | 0x04);
    EXPECT_EQ(p.value, (std::vector<REAL>{0, 0}));
    EXPECT_EQ(p.far, p.base);

    StackRig per(V{{2}, {3}});
    auto shares = per.Run(GetStackPerFarLoc, 0);
    EXPECT_DOUBLE_EQ(shares.value[0], 0.2);
    // Shares are stacked too: (2 + 3) / 10.
    EXPECT_DOUBLE_EQ(shares.value[1], 0.5);
    StackRig perBoth(V{{2}, {3}});
    auto both = perBoth.Run(GetStackPerBothLoc, 0);
    EXPECT_DOUBLE_EQ(both.value[1], 0.5);
    EXPECT_EQ(both.base[1], 20);   // 0.2 on an axis of 0..10 over 1000

    StackRig zero(V{{2}, {3}});
    zero.totals[0] = 0;
    auto z = zero.Run(GetStackPerFarLoc, 0);
    // A total of 0 gives shares of 0 instead of a division by zero.
    EXPECT_EQ(z.value, (std::vector<REAL>{0, 0}));

    StackRig gap(V{{3}, {NAN}, {1}});
    auto m = gap.Run(GetStackFarLoc, 0);
    EXPECT_EQ(m.placed, (std::vector<INT16>{1, 0, 1}));
    // A missing value isn't placed and adds nothing, but the sum so far is still reported, and the
    // next series stacks on it: 3 + 1.
    EXPECT_EQ(m.value, (std::vector<REAL>{3, 3, 4}));
    EXPECT_EQ(gap.sums[0], 4);

    // A group outside the data leaves every sum alone.
    StackRig out(V{{3}});
    INT16 pos[2] = {7, 7};
    REAL v = 9;
    EXPECT_EQ(GetStackBothLoc(&out.bind.access, &out.space, 0, 5, 0, pos, &v, 0), 0);
    EXPECT_EQ(out.sums[0], 0);
}

TEST(StackedSums, PlainLocationsAndLogAxis) {
    StackRig rig(V{{4}});
    auto p = rig.Run(GetAbsBothLoc, 0);
    EXPECT_EQ(p.far[0], 400);
    EXPECT_EQ(p.base[0], 0);
    EXPECT_EQ(p.placed[0], 1);

    StackRig log(V{{100}});
    log.st.bLog = 1;
    log.axis = ScaledAxis(1, 3, 1, 1);
    AxisSpace *spaces[2] = {&log.space, nullptr};
    InitSums(&log.bind.access, spaces);
    // A log axis can't start at zero, so the sums start at the axis minimum as a plain value:
    // exponent 1 gives 10. The negative sums and the second group get the same start.
    EXPECT_EQ(log.sums[0], 10);
    EXPECT_EQ(log.neg[1], 10);
    auto l = log.Run(GetStackBothLoc, 0);
    // The value 100 is added to the starting 10, so the reported sum is 110.
    EXPECT_EQ(l.value[0], 110);
    EXPECT_EQ(l.base[0], 0);                                     // log10(10) = 1, the start
    EXPECT_EQ(l.far[0], vzlayout::TruncPos((std::log10(110) - 1) / 2 * 1000));
    log.space.nRiserBase = 1;
    InitSums(&log.bind.access, spaces);
    // With nRiserBase set the sums start at 1, whose logarithm is 0, whatever the axis minimum is.
    EXPECT_EQ(log.sums[0], 1);
}

TEST(StackedSums, LockAndUnlockTheHandles) {
    StackRig rig(V{{1}});
    MEMHDL sums[2] = {_AllocHandleClear(16, "test", 1), nullptr};
    MEMHDL none[2] = {nullptr, nullptr};
    AxisSpace first{}, second{};
    AxisSpace *spaces[2] = {&first, &second};
    // Points each axis space at its locked sum arrays. A null handle leaves its pointer null, and
    // a whole handle array may be null too.
    LockSums(&rig.bind.access, spaces, none, none, sums, nullptr, none);
    EXPECT_EQ(first.pfSums, LockHandle(sums[0]));
    EXPECT_EQ(first.pfTotals, nullptr);
    EXPECT_EQ(second.pfSums, nullptr);   // one space in use without a second axis
    // UnlockSums takes the same handle arrays as LockSums and comes before the block is freed.
    UnlockSums(&rig.bind.access, none, none, sums, nullptr, none);
    _FreeHandle(sums[0], "test", 2);
}

}  // namespace
