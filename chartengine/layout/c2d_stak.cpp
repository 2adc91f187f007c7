// Stacked positions and sums: the location functions of the series driver
// and the running sums per group they advance, positive and negative apart.
#include <cmath>
#include <initializer_list>

#include "graph.h"
#include "vz_core.h"
#include "vz_scale.h"

namespace {

// Turns data values into positions along a space's value axis and keeps the per-group running sums
// that stacking rests on. LockSums puts the memory behind the handles into each space's pointers,
// InitSums sets the sums to their start, and the stacked location functions then read an item,
// advance its group's sum and map the result, until UnlockSums ends the use. Because the sums are
// shared state, an item must be asked for once per pass and in stacking order. A location function
// returns 1 when the value was both read and placed, else 0.
constexpr char kModule[] = "C2d_stak";
// Within this distance of zero a value counts as zero: -1e-15 stacks with the positives, and a log
// base that small is replaced by the axis minimum.
constexpr REAL kTol = 1e-14;
// Flag bit: the caller gets the item's own amount or share instead of the running sum after it.
constexpr INT16 kOwnValue = 0x04;
constexpr INT16 kHoldPositive = 0x80;

bool IsLog(const AxisSpace *space) {
    return space->pValueSettings && space->pValueSettings->bLog;
}

// Maps a value on the space's value axis; true when the callback placed it.
bool Map(const AxisSpace *space, REAL v, INT16 *position) {
    const NumAxis *axis = space->pValueAxis;
    const NumAxisPosProc pos = axis->pfnPos ? axis->pfnPos : NumAxisPosAutoAsc;
    return pos(v, axis->fDrawStart, axis->fDrawEnd, space->nValueLength, position) == 0;
}

// Makes the group current and reads the value item; false when it is not
// available (the value is then 0).
bool Read(DataAccess *access, INT16 group, INT16 item, REAL *v) {
    *v = 0;
    if (AccSetCurGroups(access, group) != 0) return false;
    return AccQDItemAsReal(access, v, item) == 0;
}

// 30 of a total of 120 gives 0.25. Without a totals array, or with a total of 0, the share is 0,
// so nothing is divided by zero.
REAL Share(REAL v, const REAL *totals, INT16 group) {
    const REAL total = totals ? totals[group] : 0;
    return total != 0 ? v / total : 0.0;
}

// log10 has no finite result at 0, so a base of zero starts at fMin, which on a log axis is
// already an exponent. A base of 100 gives 2.
REAL LogBase(const AxisSpace *space, REAL base) {
    return std::fabs(base) <= kTol ? space->pValueAxis->fMin : std::log10(base);
}

INT16 SpacesInUse(DataAccess *access) {
    INT16 dual = 0;
    AccSummaryItemAsInt(access, &dual, 9);
    return static_cast<INT16>(1 + (dual ? 1 : 0));
}

// Both ends of a stacked segment: base into position[1], far end into [0].
void MapBoth(const AxisSpace *space, REAL base, REAL sum, bool log, INT16 *position, bool *placed) {
    if (log) {
        base = LogBase(space, base);
        sum = std::log10(sum);
    }
    // The result for the base end is dropped: the far end alone decides whether the segment was
    // placed.
    Map(space, base, &position[1]);
    *placed = Map(space, sum, &position[0]);
}

// With no handle array, or no handle at i, the slot keeps the pointer it had, which lets an
// optional array such as the negative sums stay null.
template <typename T>
void LockOne(MEMHDL *handles, INT16 i, T *&slot, const char *text) {
    if (!handles || !handles[i]) return;
    slot = static_cast<T *>(_FailNIL(LockHandle(handles[i]), text, kModule, __LINE__));
}

// A group outside the data has no running sum to advance.
bool OutsideGroups(DataAccess *access, INT16 group, INT16 *position, INT16 ends, REAL *value) {
    if (group >= 0 && group < AccGroupsCount(access)) return false;
    // The count in ends must match the caller's array: 1 for a far end alone, 2 for both ends.
    for (INT16 i = 0; i < ends; ++i) position[i] = 0;
    *value = 0;
    return true;
}

// Makes the same test as LockOne, so a handle that was passed over there is passed over here.
void UnlockOne(MEMHDL *handles, INT16 i) {
    if (handles && handles[i]) UnlockHandle(handles[i]);
}

// Both ends of a stacked riser: negative values stack apart from the others;
// the percent layout stacks shares of the group totals, has no logarithm and
// maps its ends even for a value that could not be read.
INT16 StackBoth(DataAccess *access, AxisSpace *space, INT16 group, INT16 item, INT16 *position,
                REAL *value, INT16 flags, bool percent) {
    if (OutsideGroups(access, group, position, 2, value)) return 0;
    REAL v;
    // An unreadable item leaves v at 0, so the sum stays put and later items stack as if it were
    // absent.
    const bool read = Read(access, group, item, &v);
    // Without a negative array every value stacks on the one running sum.
    const bool negative = v < -kTol && space->pfNegSums;
    REAL *sums = negative ? space->pfNegSums : space->pfSums;
    // With both sums starting at 0, the values 30, -10, 20 give segments 0 to 30, 0 to -10 and 30
    // to 50.
    const REAL base = sums[group];
    REAL sum;
    if (percent) {
        // The subtraction fits negative totals that carry their sign: -10 of -40 is a share of
        // 0.25, which moves the sum from 0 down to -0.25.
        sum = negative ? base - Share(v, space->pfNegTotals, group)
                       : base + Share(v, space->pfTotals, group);
    } else {
        // Under the hold flag a value that is not on the negative sum gets a segment of no length
        // and leaves the sum for the next item.
        sum = (!negative && (flags & kHoldPositive)) ? base : base + v;
    }
    sums[group] = sum;
    *value = (flags & kOwnValue) ? sum - base : sum;
    position[0] = position[1] = 0;
    if (!read && !percent) return 0;
    bool placed = false;
    MapBoth(space, base, sum, !percent && IsLog(space), position, &placed);
    return read && placed ? 1 : 0;
}

}  // namespace

extern "C" {

// No running sum takes part: the item's own value is mapped, as its exponent on a log axis.
INT16 GetAbsLoc(DataAccess *access, AxisSpace *space, INT16, INT16 group, INT16 item,
                INT16 *position, REAL *value, INT16) {
    REAL v;
    const bool read = Read(access, group, item, &v);
    *value = v;
    *position = 0;
    if (!read) return 0;
    return Map(space, IsLog(space) ? std::log10(v) : v, position) ? 1 : 0;
}

// The position array needs room for two: the base end is written even when the value could not be
// placed.
INT16 GetAbsBothLoc(DataAccess *access, AxisSpace *space, INT16 series, INT16 group, INT16 item,
                    INT16 *position, REAL *value, INT16 flags) {
    const INT16 placed = GetAbsLoc(access, space, series, group, item, position, value, flags);
    GetBaseLoc(space, &position[1]);
    return placed;
}

// Unlike StackBoth, this puts negative values on the same sum as the others: 30 then -10 from 0
// gives 30, then 20.
INT16 GetStackFarLoc(DataAccess *access, AxisSpace *space, INT16, INT16 group, INT16 item,
                     INT16 *position, REAL *value, INT16 flags) {
    if (OutsideGroups(access, group, position, 1, value)) return 0;
    REAL v;
    const bool read = Read(access, group, item, &v);
    const REAL sum = space->pfSums[group] + v;
    *value = (flags & kOwnValue) ? v : sum;
    space->pfSums[group] = sum;
    *position = 0;
    if (!read) return 0;
    return Map(space, IsLog(space) ? std::log10(sum) : sum, position) ? 1 : 0;
}

// Values 30 and 90 of a total of 120 land at 0.25 and 1.0 when the sum starts at 0. An unread item
// is still mapped, at the unchanged sum, but returns 0.
INT16 GetStackPerFarLoc(DataAccess *access, AxisSpace *space, INT16, INT16 group, INT16 item,
                        INT16 *position, REAL *value, INT16 flags) {
    if (OutsideGroups(access, group, position, 1, value)) return 0;
    REAL v;
    const bool read = Read(access, group, item, &v);
    const REAL share = Share(v, space->pfTotals, group);
    const REAL sum = space->pfSums[group] + share;
    *value = (flags & kOwnValue) ? share : sum;
    space->pfSums[group] = sum;
    const bool placed = Map(space, sum, position);
    return read && placed ? 1 : 0;
}

INT16 GetStackBothLoc(DataAccess *access, AxisSpace *space, INT16, INT16 group, INT16 item,
                      INT16 *position, REAL *value, INT16 flags) {
    return StackBoth(access, space, group, item, position, value, flags, false);
}

INT16 GetStackPerBothLoc(DataAccess *access, AxisSpace *space, INT16, INT16 group, INT16 item,
                         INT16 *position, REAL *value, INT16 flags) {
    return StackBoth(access, space, group, item, position, value, flags, true);
}

// Must run after LockSums, since a space without pfSums is passed over, and before each new pass,
// since the sums otherwise carry on from the last one.
void InitSums(DataAccess *access, AxisSpace **spaces) {
    const INT16 used = SpacesInUse(access);
    const INT16 groups = AccGroupsCount(access);
    for (INT16 i = 0; i < used; ++i) {
        AxisSpace *space = spaces[i];
        if (!space || !space->pfSums) continue;
        const REAL min = space->pValueAxis->fMin;
        // When nRiserBase is not 1, a log axis with fMin 1 starts its sums at 10, which LogBase
        // turns back into 1; a linear axis starts at 0.
        const REAL base = space->nRiserBase == 1 ? min : (IsLog(space) ? std::pow(10.0, min) : 0.0);
        for (INT16 g = 0; g < groups; ++g) {
            space->pfSums[g] = base;
            if (space->pfNegSums) space->pfNegSums[g] = base;
        }
    }
}

void LockSums(DataAccess *access, AxisSpace **spaces, MEMHDL *totals, MEMHDL *negTotals,
              MEMHDL *sums, MEMHDL *negSums, MEMHDL *serQDR) {
    const INT16 used = SpacesInUse(access);
    for (INT16 i = 0; i < used; ++i) {
        AxisSpace *s = spaces[i];
        LockOne(totals, i, s->pfTotals,
                "apAxes[i]->pfTotals = (REAL *) LockHandle(ahTotals[i])");
        LockOne(negTotals, i, s->pfNegTotals,
                "apAxes[i]->pfNegTotals = (REAL *) LockHandle(ahNegTotals[i])");
        LockOne(sums, i, s->pfSums,
                "apAxes[i]->pfSums = (REAL *) LockHandle(ahSums[i])");
        LockOne(negSums, i, s->pfNegSums,
                "apAxes[i]->pfNegSums = (REAL *) LockHandle(ahNegSums[i])");
        LockOne(serQDR, i, s->pSerQDR, "apAxes[i]->pSerQDR = (void *) LockHandle(ahSerQDR[i])");
    }
}

// Takes the same handle arrays as LockSums. The pointers in the spaces are not cleared, so they
// must not be used after this call.
void UnlockSums(DataAccess *access, MEMHDL *totals, MEMHDL *negTotals, MEMHDL *sums,
                MEMHDL *negSums, MEMHDL *serQDR) {
    const INT16 used = SpacesInUse(access);
    for (INT16 i = 0; i < used; ++i) {
        for (MEMHDL *kind : {totals, negTotals, sums, negSums, serQDR}) UnlockOne(kind, i);
    }
}

}  // extern "C"
