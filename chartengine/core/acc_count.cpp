// Questions about a graph's data asked without a caller-held binding:
// series and group counts, whether the data can be drawn, where labels lie
// in the sheet, which attribute codes are series- or group-indexed; and the
// value cursor and sums the pie and stacking code walk a group with.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

#include "acc.h"
#include "vz_core.h"

namespace {

using namespace vzacc;

// How many of the first `count` flags are set, as far as there are flags.
template <typename Flag>
INT16 CountSet(INT16 count, INT32 available, Flag set) {
    // The scan stops at the shorter of the two lengths, so entries without a flag count as not
    // set. With count 5 and 3 flags available, only flags 0 to 2 are tested, and with none
    // available the predicate is never called.
    INT16 n = 0;
    for (INT32 i = 0; i < count && i < available; ++i)
        if (set(i)) ++n;
    return n;
}

// Clamping comes before the cast because converting a floating value outside the INT16 range is
// undefined in C++; 40000 becomes 32767.
INT16 ClampToInt16(REAL v) { return static_cast<INT16>(std::clamp<REAL>(v, INT16_MIN, INT16_MAX)); }

// Reads the value of (series, cursor group) from the array or through the
// access; false when it cannot be had.
bool ReadValue(DataAccess *access, INT16 series, INT16 group, const REAL *values, REAL *v) {
    if (!access) return false;
    // The array holds one run of groupsCount values per series: with 4 groups, series 2 and group
    // 1 read index 9. Both indexes are checked first, since a group past its run would land in the
    // next series.
    if (values) {
        if (series < 0 || series >= access->seriesCount || group < 0 || group >= access->groupsCount)
            return false;
        *v = values[int64_t{series} * access->groupsCount + group];
        return true;
    }
    // The item is read only once the node has been set, so a failed selection never yields the
    // value of an earlier position.
    return AccSetCurNode(access, series, group) == 0 && AccQDItemAsReal(access, v, 0) == 0;
}

// A cursor value: negative or unreadable values count as 0.
REAL CursorValue(StdcCursor *cursor, INT16 series, const REAL *values) {
    REAL v = 0.0;
    if (!ReadValue(cursor->pAccess, series, cursor->nGroup, values, &v) || v < 0) v = 0.0;
    return v;
}

// Where each visible point's values fell below or at zero, per axis
// (0 X, 1 Y1, 2 Y2, 3 Z), and whether any point was complete.
struct PointSurvey {
    bool zero[4] = {};
    bool negative[4] = {};
    bool complete = false;
};

// Walks every series and group that can be selected and notes the sign of each value that the
// type's format always needs.
void SurveyPoints(DataAccess *access, const PointFormat &format, PointSurvey &survey) {
    for (INT16 s = 0; s < access->seriesCount; ++s) {
        if (AccSetCurSeries(access, s) != 0) continue;
        // Stays 0 if the series item cannot be read, which puts that series on the first Y axis.
        INT16 second = 0;
        AccSeriesItemAsInt(access, &second, 1);
        for (INT16 g = 0; g < access->groupsCount; ++g) {
            if (AccSetCurGroups(access, g) != 0) continue;
            bool complete = true;
            // Items without an axis, or not always needed, neither make a point incomplete nor
            // mark an axis. After an unreadable item the remaining ones are still examined, so an
            // incomplete point can still report zeros and negatives.
            for (INT16 k = 0; k < format.count; ++k) {
                const FormatItem &item = format.items[k];
                if (item.axis == kAxisNone || !item.always) continue;
                REAL v = 0.0;
                if (AccQDItemAsReal(access, &v, k) != 0) {
                    complete = false;
                    continue;
                }
                if (v > 0) continue;
                // X and Z have fixed slots; any other axis goes to slot 2 when the series item
                // read above is nonzero, otherwise to slot 1.
                const int axis = item.axis == kAxisX ? 0 : item.axis == kAxisZ ? 3 : second ? 2 : 1;
                (v == 0 ? survey.zero : survey.negative)[axis] = true;
            }
            // One complete point anywhere is enough for the whole graph.
            survey.complete = survey.complete || complete;
        }
    }
}

// The sheet cell of label `index` along one direction: `start` moved by
// `stride` per label, counted from the far end when reversed.
INT16 HeaderPos(Graph *graph, bool ofSeries, INT16 index, INT16 *row, INT16 *column) {
    const DataLook &dl = graph->DLObj;
    const INT16 n = VariantOnes(dl.nFormatVariant);
    if (n == 0) {
        *row = *column = -1;
        return 1548;
    }
    INT16 series = 0, groups = 0;
    // Hidden series and groups are counted, so the index refers to the full data and reversal
    // mirrors over all of it: with 5 labels, index 1 becomes 3.
    GetSGCount(graph, 1, &series, &groups);
    const INT16 count = ofSeries ? series : groups;
    const INT16 reversed = ofSeries ? dl.bReverseSeries : dl.bReverseGroups;
    const int64_t i = reversed ? int64_t{count} - index - 1 : index;
    // Series labels run down rows unless transposed, group labels across.
    const bool downRows = ofSeries != (dl.bTransposed != 0);
    const CellPos &start = downRows ? dl.seriesLabelStart : dl.groupLabelStart;
    // A label is n cells from the next when the items of a point run in the same direction as the
    // labels, and 1 cell otherwise. For labels down rows from row 3 with n = 2 and items also down
    // rows, label 2 lies at row 7.
    const INT16 stride = downRows ? (dl.bItemsDownRows ? n : 1) : (dl.bItemsDownRows ? 1 : n);
    INT16 along;
    // The sum is 64-bit and is checked before it is narrowed, so a position off the sheet gives -1
    // for both coordinates instead of a wrapped cell.
    if (!FitsSheet((downRows ? start.row : start.column) + i * stride, &along)) {
        *row = *column = -1;
        return 1548;
    }
    *row = downRows ? along : start.row;
    *column = downRows ? start.column : along;
    return 0;
}

INT16 HeaderString(Graph *graph, bool ofSeries, INT16 index, char *text) {
    // Emptied first, so the caller has a valid string even if binding or selection fails. The
    // status reports the binding alone: 0 can come with an empty text.
    text[0] = '\0';
    DataAccess access;
    const INT16 status = AccBindPath(graph->LObj.nTypeIndex, &graph->LObj, &graph->DLObj, &access,
                                     &graph->data.storage);
    if (status == 0) {
        if (ofSeries && AccSetCurSeries(&access, index) == 0) AccSeriesItemAsString(&access, text, 0);
        if (!ofSeries && AccSetCurGroups(&access, index) == 0) AccGroupsItemAsString(&access, text, 0);
    }
    // Runs after a failed binding too, so each bind is paired with one unbind.
    AccUnBindPath(&graph->LObj, &graph->DLObj, &access, &graph->data.storage);
    return status;
}

// No code appears in both tables, so SGCheck sets exactly one of its two flags when it succeeds.
// The search is linear, so the order of entries does not matter.
constexpr INT16 kSeriesCodes[] = {8, 9, 257, 258, 263, 264, 265, 266, 267, 269, 270, 341, 358};
constexpr INT16 kGroupCodes[] = {272, 339, 340, 357};

}  // namespace

extern "C" {

INT16 GetSGCount(Graph *graph, INT16 withHidden, INT16 *series, INT16 *groups) {
    const GraphDataInfo &info = graph->data.info;
    const DataLook &dl = graph->DLObj;
    INT32 rows = info.nRows, columns = info.nColumns;
    // Outside host mode the size comes from the selected range, whose ends are inclusive: rows 2
    // to 5 make 4. A reversed range may come out negative and is raised to 0 before CountSheet.
    if (!HostMode(&info)) {
        rows = INT32{dl.lastRow} - dl.firstRow + 1;
        columns = INT32{dl.lastColumn} - dl.firstColumn + 1;
    }
    INT16 s, g;
    CountSheet(std::max(rows, 0), std::max(columns, 0), VariantOnes(dl.nFormatVariant),
               dl.bItemsDownRows, dl.bTransposed, &s, &g);
    // Hidden entries are taken off only within the counted range, so flags left for series beyond
    // the data do not lower the result. With 6 series and records 1 and 4 hidden, 4 remain.
    if (!withHidden) {
        const SerDepLook *records = dl.serDepLook.items;
        const INT16 *flags = dl.hiddenGroups.items;
        s = static_cast<INT16>(
            s - CountSet(s, VarCount(dl.serDepLook), [&](INT32 i) { return records[i].bHidden != 0; }));
        g = static_cast<INT16>(
            g - CountSet(g, VarCount(dl.hiddenGroups), [&](INT32 i) { return flags[i] != 0; }));
    }
    // Either output may be null when the caller needs just one count.
    if (series) *series = s;
    if (groups) *groups = g;
    return 0;
}

INT16 IsSeriesLegal(Graph *graph, INT16 series) {
    INT16 s = 0, g = 0;
    // Counted with hidden series included, so a hidden series is still a legal index.
    GetSGCount(graph, 1, &s, &g);
    return series >= 0 && series < s;
}

INT16 IsGroupLegal(Graph *graph, INT16 group) {
    INT16 s = 0, g = 0;
    GetSGCount(graph, 1, &s, &g);
    return group >= 0 && group < g;
}

// A dual-axis chart of one series fails its binding with 13; the checks
// below give that case its own status, so the binding is read on.
INT16 AccGraphDataStatus(Graph *graph) {
    DataLook &dl = graph->DLObj;
    if (dl.firstRow <= -1 && dl.lastRow <= -1) return 1549;
    const INT16 type = graph->LObj.nTypeIndex;
    DataAccess access;
    const INT16 bound = AccBindPath(type, &graph->LObj, &dl, &access, &graph->data.storage);
    const bool readable = bound == 0 || bound == 13;
    INT16 status = readable ? 0 : bound;
    PointSurvey survey;
    if (readable) SurveyPoints(&access, *FormatOf(type), survey);
    // The counts are copied out before the unbind, as the checks below still need them.
    const INT16 series = access.seriesCount, groups = access.groupsCount;
    AccUnBindPath(&graph->LObj, &dl, &access, &graph->data.storage);

    // The checks run in order of precedence and the first failure stands. A binding error other
    // than 13 passes through unchanged and skips them all.
    if (readable && !survey.complete) status = 1550;
    // All four axes are tested for negatives before any is tested for zeros, so a negative on the
    // last log axis wins over a zero on the first.
    for (int axis = 0; status == 0 && axis < 4; ++axis)
        if (dl.scales[axis].bLog && survey.negative[axis]) status = 1553;
    for (int axis = 0; status == 0 && axis < 4; ++axis)
        if (dl.scales[axis].bLog && survey.zero[axis]) status = 1554;
    if (status == 0 && (series < 1 || groups < 1)) status = 1550;
    if (status == 0) {
        INT32 bits = 0;
        AccGraphInfoBits(type, &bits);
        // With one series and one group, a type that has both bits reports 1551, because the
        // series test comes first.
        if ((graph->LObj.bDualY || (bits & 0x80)) && series == 1)
            status = 1551;
        else if ((bits & 0x100) && groups == 1)
            status = 1552;
    }
    return status;
}

INT16 GetSeriesHeaderPos(Graph *graph, INT16 series, INT16 *row, INT16 *column) {
    return HeaderPos(graph, true, series, row, column);
}

INT16 GetGroupHeaderPos(Graph *graph, INT16 group, INT16 *row, INT16 *column) {
    return HeaderPos(graph, false, group, row, column);
}

INT16 GetSeriesHeaderString(Graph *graph, INT16 series, char *text) {
    return HeaderString(graph, true, series, text);
}

INT16 GetGroupHeaderString(Graph *graph, INT16 group, char *text) {
    return HeaderString(graph, false, group, text);
}

INT16 SGCheck(INT16 code, INT16 *isSeries, INT16 *isGroup) {
    const bool series = std::find(std::begin(kSeriesCodes), std::end(kSeriesCodes), code) !=
                        std::end(kSeriesCodes);
    const bool group =
        std::find(std::begin(kGroupCodes), std::end(kGroupCodes), code) != std::end(kGroupCodes);
    // On -1 the outputs are left untouched, so callers must test the result before reading them.
    if (!series && !group) return -1;
    *isSeries = series;
    *isGroup = group;
    return 0;
}

// The share factor is cleared with the rest, so a total of 0 leaves no
// unset value for StdcMapLast to read.
void StdcInit(DataAccess *access, StdcCursor *cursor, INT16 cumulative, INT16 group,
              INT16 firstSeries, INT16 endSeries, REAL minHint, REAL maxHint, REAL targetLow,
              REAL targetHigh, const REAL *values) {
    *cursor = {};
    // The access and group must be in place before the loop below, because CursorValue reads both
    // from the cursor.
    cursor->pAccess = access;
    cursor->nGroup = group;
    cursor->bCumulative = cumulative;
    cursor->nFirstSeries = cursor->nNextSeries = firstSeries;
    cursor->nEndSeries = endSeries;
    cursor->rTargetLow = targetLow;
    cursor->rTargetHigh = targetHigh;
    // Two zero hints mean no hints. The range is then gathered from the values, starting at 0:
    // values 2, 5 and 3 give a minimum of 0, a maximum of 5 and a total of 10.
    const bool hinted = minHint != 0 || maxHint != 0;
    if (hinted) {
        cursor->rMin = minHint;
        cursor->rMax = maxHint;
    }
    for (INT16 s = firstSeries; s < endSeries; ++s) {
        const REAL v = CursorValue(cursor, s, values);
        cursor->rTotal += v;
        if (!hinted) {
            cursor->rMin = std::min(cursor->rMin, v);
            cursor->rMax = std::max(cursor->rMax, v);
        }
    }
    // Without accumulation the total replaces the maximum, even a hinted one, so the linear factor
    // maps the whole group onto the target.
    if (!cumulative) cursor->rMax = cursor->rTotal;
    // Two zero targets mean no target, and the source range is used as it is.
    if (cursor->rTargetLow == 0 && cursor->rTargetHigh == 0) {
        cursor->rTargetLow = cursor->rMin;
        cursor->rTargetHigh = cursor->rMax;
    }
    const REAL span = cursor->rTargetHigh - cursor->rTargetLow;
    // Equal ends would divide by zero, so the factor is 1 then. For a total of 10, a minimum of 0
    // and a target of 0 to 100, it is 10, and a value of 5 maps to 50.
    cursor->rLinear = cursor->rMax == cursor->rMin ? 1.0 : span / (cursor->rMax - cursor->rMin);
    if (cursor->rTotal != 0) cursor->rShare = span / cursor->rTotal;
}

// Resets just the walk; range, total and factors stay, so the same group can be walked again
// without StdcInit.
void StdcRewind(StdcCursor *cursor) {
    cursor->rLast = cursor->rSum = 0;
    cursor->nNextSeries = cursor->nFirstSeries;
}

// A cumulative share of a total of 0 is 0.
INT16 StdcGetNext(DataAccess *, StdcCursor *cursor, REAL *out, const REAL *values) {
    // The position advances even when the value cannot be read. The end series is not tested here,
    // so the caller counts the steps.
    const REAL v = CursorValue(cursor, cursor->nNextSeries++, values);
    cursor->rLast = v;
    // For values 2, 5 and 3 the cumulative results are 0.2, 0.7 and 1.0. The other branch maps
    // each value alone and leaves the running sum as it was.
    if (cursor->bCumulative) {
        cursor->rSum += v;
        *out = cursor->rTotal != 0 ? cursor->rSum / cursor->rTotal : 0.0;
    } else {
        *out = (v - cursor->rMin) * cursor->rLinear + cursor->rTargetLow;
    }
    return 1;
}

INT16 StdcGetNextInput(DataAccess *, StdcCursor *cursor, REAL *out, const REAL *values) {
    // Gives the running sum in input units, whatever the cumulative flag says: 2, 7, 10 for the
    // same values.
    const REAL v = CursorValue(cursor, cursor->nNextSeries++, values);
    cursor->rLast = v;
    cursor->rSum += v;
    *out = cursor->rSum;
    return 1;
}

INT16 StdcSkip(DataAccess *, StdcCursor *cursor, INT16 n, const REAL *values) {
    for (INT16 i = 0; i < n; ++i) {
        REAL v = 0.0;
        if (!ReadValue(cursor->pAccess, cursor->nNextSeries++, cursor->nGroup, values, &v)) v = 0.0;
        cursor->rLast = v;
        // Skipped values join the running sum, so the next cumulative share carries on from them:
        // after skipping 2 and 5, the 3 yields 1.0.
        if (cursor->bCumulative) cursor->rSum += v;
    }
    return 0;
}

REAL StdcGetTotal(StdcCursor *cursor) { return cursor->rTotal; }
REAL StdcGetLast(StdcCursor *cursor) { return cursor->rLast; }

REAL StdcMapLast(StdcCursor *cursor, INT16 byShare) {
    // Maps the value last read without advancing, so a get or skip must come first; after a rewind
    // it maps 0. With a target of 0 to 360 and a total of 10, a last value of 5 gives 180.
    if (byShare) return cursor->rTargetLow + cursor->rLast * cursor->rShare;
    return (cursor->rLast - cursor->rMin) * cursor->rLinear + cursor->rTargetLow;
}

// Groups past the bound ones sum to 0 rather than reading another
// series' values out of the array.
REAL GetSums(DataAccess *access, INT16 groupCount, REAL *sums, const REAL *values) {
    REAL largest = 0;
    for (INT16 g = 0; g < groupCount; ++g) {
        REAL sum = 0;
        for (INT16 s = 0; s < access->seriesCount; ++s) {
            REAL v = 0;
            // An unreadable value adds nothing. Negative values do lower the sum, and only the
            // finished sum is raised to 0, so 4 and -6 give 0.
            if (ReadValue(access, s, g, values, &v)) sum += v;
        }
        sums[g] = sum < 0 ? 0 : sum;
        largest = std::max(largest, sums[g]);
    }
    return largest;
}

REAL GetSumSeries(DataAccess *access, INT16 firstGroup, INT16 lastGroup, INT16 series,
                  const REAL *values) {
    if (!values || series < 0 || series >= access->seriesCount) return 0;
    REAL sum = 0;
    // The last group is included, and the range is cut to the bound groups: -1 to 2 sums groups 0,
    // 1 and 2.
    for (INT16 g = std::max<INT16>(firstGroup, 0); g <= lastGroup && g < access->groupsCount; ++g)
        sum += values[int64_t{series} * access->groupsCount + g];
    return sum;
}

void InsetBoxFraction(INT16 *left, INT16 *top, INT16 *right, INT16 *bottom, REAL fraction) {
    // Both insets are computed before any edge is written, since they depend on the original
    // edges. A height of 101 and a fraction of 0.1 move top and bottom by 10 each. If bottom lies
    // above top the inset is negative, so the edges still move towards each other.
    const REAL dy = std::trunc((INT32{*bottom} - *top) * fraction);
    const REAL dx = std::trunc((INT32{*right} - *left) * fraction);
    *top = ClampToInt16(*top + dy);
    *bottom = ClampToInt16(*bottom - dy);
    *left = ClampToInt16(*left + dx);
    *right = ClampToInt16(*right - dx);
}

}  // extern "C"
