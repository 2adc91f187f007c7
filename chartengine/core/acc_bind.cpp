// Data access binding: the data-point formats of the chart types, the
// binding of a graph's data to a DataAccess cursor in host or cell-store
// mode, selection of series, groups and entries, and the index mappings
// around hidden series and groups.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "acc.h"
#include "vz_core.h"

namespace {

using namespace vzacc;

constexpr char kModule[] = "Spg_acss";

// Binding got as far as the counts and mappings: unbinding may write the
// data range back.
constexpr INT16 kBoundComplete = 1;

// The values index kFormats, so both must keep the same order, with kFormatCount last.
enum Format {
    kSingle, kPolar, kStandard, kBox, kStock, kScatter, kScatter3D, kHinge, kContour, kGantt,
    kBubble, kFormatCount
};

constexpr FormatItem Y{2, kAxisY, 1};

// Item positions here are the same k that indexes the variant flags, itemAvailable and
// itemOffsets, so reordering the items of a format changes which flag switches which item.
constexpr PointFormat kFormats[kFormatCount] = {
    /* single  */ {1, {Y}},
    /* polar   */ {2, {{9, kAxisX, 1}, {10, kAxisY, 1}}},
    /* standard*/ {4, {Y, {1, kAxisNone, 0}, {4, kAxisY, 0}, {3, kAxisY, 0}}},
    /* box     */ {2, {Y, {1, kAxisNone, 0}}},
    /* stock   */ {4, {{6, kAxisY, 1}, {7, kAxisY, 1}, {8, kAxisY, 0}, {5, kAxisY, 0}}},
    /* scatter */ {5, {{9, kAxisX, 1}, {10, kAxisY, 1}, {1, kAxisNone, 0}, {4, kAxisY, 0},
                       {3, kAxisY, 0}}},
    /* 3D scatter */ {4, {{11, kAxisZ, 1}, {9, kAxisX, 1}, {10, kAxisY, 1}, {1, kAxisNone, 0}}},
    /* hinge   */ {5, {{0, kAxisY, 1}, {1, kAxisY, 1}, {2, kAxisY, 1}, {3, kAxisY, 1},
                       {4, kAxisY, 1}}},
    /* contour */ {1, {{9, kAxisX, 1}}},
    /* Gantt   */ {3, {Y, Y, {1, kAxisNone, 0}}},
    /* bubble  */ {4, {{9, kAxisX, 1}, {10, kAxisY, 1}, {11, kAxisZ, 1}, {1, kAxisNone, 0}}},
};

// Looked up by chart type number, so the rows of kTypes must stay in that order.
struct TypeFormat {
    Format format;
    INT32 bits;
};

// In the order of the chart-type name table.
constexpr TypeFormat kTypes[MAXGRAPHTYPENAMES] = {
    {kSingle, 0},       {kSingle, 0},      {kSingle, 0},      {kSingle, 0},      // 3D.Bars..3D.ColStep
    {kSingle, 0},       {kSingle, 0},      {kSingle, 0},      {kSingle, 0},      // 3D.Cube..3D.Honeycomb
    {kSingle, 0},       {kSingle, 0},      {kSingle, 0},      {kSingle, 0},      // 3D.Model..3D.RowArea
    {kSingle, 0},       {kSingle, 0},      {kScatter3D, 0},   {kSingle, 0},      // 3D.RowLine..3D.Square
    {kSingle, 0},       {kStandard, 0x11f}, {kStandard, 0x1f}, {kBox, 0x3},      // 3D.Surface, Area, Bars, BoxPlot
    {kBox, 0x3},        {kBubble, 0xf},    {kContour, 0},     {kGantt, 0xf},     // BoxPlotTC, Bubble, ContourPlot, Gantt
    {kStandard, 0x11f}, {kStandard, 0x1f}, {kBox, 0x3},       {kBox, 0x3},       // HArea, HBars, HBoxPlot, HBoxPlotTC
    {kBubble, 0xf},     {kContour, 0},     {kSingle, 0xf},    {kStandard, 0x6f}, // HBubble, HContourPlot, HHistogram, HLines
    {kScatter, 0x2f},   {kHinge, 0},       {kSingle, 0xf},    {kStandard, 0x6f}, // HScatter, Hinge, Histogram, Lines
    {kSingle, 0x3},     {kStock, 0xf},     {kSingle, 0x3},    {kSingle, 0xf},    // MultPie, OHLClose, Pie, PieBar
    {kPolar, 0xf},      {kSingle, 0xf},    {kScatter, 0x2f},  {kBox, 0x3},       // Polar, Radar, Scatter, SpecMapCell
    {kSingle, 0x3},     {kSingle, 0},      {kSingle, 0xf},    {kStock, 0xf},     // Table, Text, URadarArea, VJapaneseStock
    {kScatter, 0xf},                                                             // VStemLeaf
};

// Column k switches item k of a format. Items marked as always present ignore their flag, and
// flags beyond the format's count have no effect on availability.
constexpr INT16 kVariants[kVariantCount][kMaxItems] = {
    {1, 0, 0, 0, 0}, {1, 1, 0, 0, 0}, {1, 1, 1, 0, 0}, {1, 1, 1, 1, 0}, {1, 1, 1, 1, 1},
    {1, 0, 1, 1, 0}, {1, 1, 0, 1, 1}, {0, 1, 1, 0, 0}, {0, 1, 1, 1, 0}, {1, 1, 0, 1, 0},
};
constexpr INT16 kNoVariant[kMaxItems] = {};

void Report(DataAccess *access, INT16 id, INT32 line) {
    xReportError(access, id, 2, nullptr, kModule, line);
}

// The words of the first record that new per-series records take.
void CopyRiserLook(VarArray<SerDepLook> &records, INT32 from) {
    // Record 0 is the source, so copying starts at 1 even when the array was empty before. Records
    // that existed already keep their own words.
    for (INT32 i = std::max<INT32>(from, 1); i < VarCount(records); ++i)
        std::memcpy(records.items[i].riserLook, records.items[0].riserLook,
                    sizeof records.items[0].riserLook);
}

// The absolute indexes of the entries whose flag is clear, when any is
// set; `*array` stays null when none is. False when out of memory.
template <typename Flag>
bool VisibleIndexes(INT16 count, Flag hidden, INT16 **array, INT16 *visible) {
    // With five entries of which 1 and 3 are hidden, h is 2, the visible count 3 and the array {0,
    // 2, 4}.
    INT16 h = 0;
    for (INT16 i = 0; i < count; ++i) h = static_cast<INT16>(h + (hidden(i) ? 1 : 0));
    *visible = static_cast<INT16>(count - h);
    // A null array tells the caller that visible and absolute indexes are equal, so the identity
    // mapping can stay.
    if (h == 0) return true;
    // With everything hidden the size would be 0; one element is still allocated so that the array
    // is not null and the mapping stays in use.
    const INT32 bytes = std::max<INT32>(*visible, 1) * static_cast<INT32>(sizeof(INT16));
    auto *indexes = static_cast<INT16 *>(_AllocPtr(bytes, kModule, __LINE__));
    if (!indexes) return false;
    for (INT16 i = 0, k = 0; i < count; ++i)
        if (!hidden(i)) indexes[k++] = i;
    *array = indexes;
    return true;
}

// Sheet position of index `index` of `absCount` items `stride` apart, in
// reverse when asked, from `base`; false when the item's cells leave the
// INT16 range.
bool Position(INT16 index, INT16 absCount, INT16 reversed, INT16 stride, INT16 base, INT16 *out) {
    // Index 1 of 4, reversed, counts as 2; with stride 3 and base 10 the item starts at 16.
    const int64_t i = reversed ? int64_t{absCount} - index - 1 : index;
    const int64_t p = i * stride + base;
    INT16 last;
    // The last cell is checked too, here 18, so that later offsets within the item also fit. A
    // stride of 0 is treated as one cell.
    return FitsSheet(p, out) && FitsSheet(p + std::max<INT16>(stride, 1) - 1, &last);
}

// Counts are held in INT16, so 40000 becomes 32767 and a negative count becomes 0.
INT16 NonNegative(INT32 v) { return static_cast<INT16>(std::clamp<INT32>(v, 0, INT16_MAX)); }

void BindHostCounts(DataAccess *a, const GraphDataInfo *info, const DataLook *dl) {
    // Host data has no label cells on a sheet, so series labels get column -1 and group labels row
    // -1, just outside the data that starts at 0.
    a->seriesLabel = {0, 0, -1};
    a->groupLabel = {0, -1, 0};
    // The format may have no available item, and the count is used as a divisor below.
    const INT16 n = std::max<INT16>(a->itemsPerPoint, 1);
    const INT16 rows = NonNegative(info ? info->nRows : 0);
    const INT16 columns = NonNegative(info ? info->nColumns : 0);
    // Items running down take n rows for each series: 12 rows with 3 items make 4 series, and
    // every column is a group. A remainder of rows or columns is dropped.
    a->seriesCount = dl->bItemsDownRows ? static_cast<INT16>(rows / n) : rows;
    a->groupsCount = dl->bItemsDownRows ? columns : static_cast<INT16>(columns / n);
    a->bReverseSeries = dl->bReverseSeries;
    a->bReverseGroups = dl->bReverseGroups;
    if (a->bTransposed) {
        // After this swap rowsPerSeries is the step from one series to the next in whichever
        // direction series run, which is how AccSetCurSeries uses it.
        std::swap(a->rowsPerSeries, a->columnsPerGroup);
        std::swap(a->seriesCount, a->groupsCount);
        std::swap(a->seriesLabel, a->groupLabel);
    }
}

void BindStoreCounts(DataAccess *a, const DataLook *dl) {
    a->pFormattedRanges = dl->pFormattedRanges;
    a->firstDataRow = dl->firstRow;
    a->firstDataColumn = dl->firstColumn;
    // Seven positions fill nine slots: 3 and 8 share the series title, 4 and 5 the groups title.
    const CellPos *summary[9] = {&dl->title,       &dl->subTitle,    &dl->footNote,
                                 &dl->seriesTitle, &dl->groupsTitle, &dl->groupsTitle,
                                 &dl->y1Title,     &dl->y2Title,     &dl->seriesTitle};
    for (int i = 0; i < 9; ++i) a->summary[i] = {0, summary[i]->row, summary[i]->column};
    a->bReverseSeries = dl->bReverseSeries;
    a->bReverseGroups = dl->bReverseGroups;
    a->seriesLabel = {0, dl->seriesLabelStart.row, dl->seriesLabelStart.column};
    a->groupLabel = {0, dl->groupLabelStart.row, dl->groupLabelStart.column};
    if (a->bTransposed) {
        // Counts are not swapped here, because CountSheet gets the transposed flag and exchanges
        // them itself.
        std::swap(a->rowsPerSeries, a->columnsPerGroup);
        std::swap(a->seriesLabel, a->groupLabel);
        std::swap(a->summary[3], a->summary[4]);
    }
    // The ranges include their last row and column, hence the plus one, and the subtraction is
    // done in 32 bits. The divisor is the number of flags set in the variant, not itemsPerPoint.
    CountSheet(INT32{dl->lastRow} - dl->firstRow + 1, INT32{dl->lastColumn} - dl->firstColumn + 1,
               VariantOnes(dl->nFormatVariant), dl->bItemsDownRows, a->bTransposed,
               &a->seriesCount, &a->groupsCount);
}

void LayOutItems(DataAccess *a, const PointFormat &format, INT16 variant, INT16 itemsDown) {
    INT16 n = 0;
    for (INT16 k = 0; k < kMaxItems; ++k) {
        // For the standard format under variant 5, {1, 0, 1, 1, 0}, items 0, 2 and 3 are available
        // and get offsets 0, 1 and 2. Skipped items keep the zeros of the cleared record and take
        // up no cell.
        if (!ItemAvailable(format, variant, k)) continue;
        a->itemAvailable[k] = 1;
        a->itemOffsets[k] = itemsDown ? ItemOffset{n, 0, 0} : ItemOffset{0, n, 0};
        ++n;
    }
    // Written for untransposed data; the count binding exchanges the two when the data is
    // transposed.
    a->rowsPerSeries = itemsDown ? n : 1;
    a->columnsPerGroup = itemsDown ? 1 : n;
    a->itemsPerPoint = n;
}

void MarkAxisItems(DataAccess *a, const PointFormat &format, const GraphLook *look) {
    bool x = false, z = false;
    for (INT16 k = 0; k < format.count; ++k) {
        if (!a->itemAvailable[k]) continue;
        x = x || format.items[k].axis == kAxisX;
        z = z || format.items[k].axis == kAxisZ;
    }
    a->bZItem = z;
    // An X item counts only when bit 2 of the option byte is also set, while a Z item follows from
    // the format alone.
    a->bXItem = (look->optionByte & 2) && x;
}

// Grows the look arrays the binding reads to the counts just bound.
INT16 GrowBoundArrays(DataAccess *a, GraphLook *look, DataLook *dl) {
    // Normally there is one record for each series; for this engine class and subtype the groups
    // need records as well, so the larger count is taken.
    INT16 records = a->seriesCount;
    if (look->nEngineClass == 3 && look->nSubType == 2)
        records = std::max(a->seriesCount, a->groupsCount);
    const INT32 had = VarCount(dl->serDepLook);
    // The arrays only grow, so settings of series beyond the present count survive until the data
    // gets larger again.
    if (had < records) {
        if (!VarResize(dl->serDepLook, records)) return 8;
        CopyRiserLook(dl->serDepLook, had);
    }
    if (const INT16 status = BindSerDepLook(look, a->seriesCount)) return status;
    if (VarCount(dl->hiddenGroups) < a->groupsCount && !VarResize(dl->hiddenGroups, a->groupsCount))
        return 8;
    // Growth may have moved the arrays: take their addresses only now.
    a->pSerDepLook = dl->serDepLook.items;
    a->pHiddenGroups = dl->hiddenGroups.items;
    a->pSerTextLook = look->serTextLooks.items;
    return 0;
}

INT16 MapHidden(DataAccess *a) {
    // The full counts are saved first, because seriesCount and groupsCount are then reduced to the
    // visible ones. The records must already reach the full counts, so GrowBoundArrays has to run
    // before this.
    a->seriesCountAbs = a->seriesCount;
    const SerDepLook *records = a->pSerDepLook;
    if (!VisibleIndexes(a->seriesCountAbs, [&](INT16 i) { return records[i].bHidden != 0; },
                        &a->pVisibleSeries, &a->seriesCount))
        return 8;
    // The lookup function changes only when an index array exists, since the array version reads
    // it without a null check.
    if (a->pVisibleSeries) a->pfnSeriesCon2Abs = Con2AbsWithArray;
    a->groupsCountAbs = a->groupsCount;
    const INT16 *flags = a->pHiddenGroups;
    if (!VisibleIndexes(a->groupsCountAbs, [&](INT16 i) { return flags[i] != 0; },
                        &a->pVisibleGroups, &a->groupsCount))
        return 8;
    if (a->pVisibleGroups) a->pfnGroupCon2Abs = GroupCon2AbsWithArray;
    return 0;
}

void FreeIndexes(INT16 *&array) {
    // The pointer is passed by reference and cleared, so a second unbinding does not free it
    // again.
    if (array) _FreePtr(array, kModule, __LINE__);
    array = nullptr;
}

// A visible index whose mapping array is in use; -1 when outside.
INT16 FromArray(const INT16 *array, INT16 count, INT16 index) {
    // The count is the visible one, which is also the length of the array.
    return index >= 0 && index < count ? array[index] : -1;
}

}  // namespace

namespace vzacc {

const PointFormat *FormatOf(INT16 chartType) {
    if (chartType < 0 || chartType >= MAXGRAPHTYPENAMES) return nullptr;
    return &kFormats[kTypes[chartType].format];
}

INT32 InfoBitsOf(INT16 chartType) {
    return chartType < 0 || chartType >= MAXGRAPHTYPENAMES ? 0 : kTypes[chartType].bits;
}

const INT16 *VariantFlags(INT16 variant) {
    return variant >= 0 && variant < kVariantCount ? kVariants[variant] : kNoVariant;
}

INT16 VariantOnes(INT16 variant) {
    const INT16 *flags = VariantFlags(variant);
    // Counts all five flags, whatever the chart type's format makes of them.
    return static_cast<INT16>(std::count(flags, flags + kMaxItems, 1));
}

bool ItemAvailable(const PointFormat &format, INT16 variant, INT16 item) {
    // The range is checked before the flags are read; a format has at most five items, so the
    // index also fits the variant's row.
    if (item < 0 || item >= format.count) return false;
    return format.items[item].always || VariantFlags(variant)[item];
}

void CountSheet(INT32 rows, INT32 columns, INT16 ones, INT16 itemsDown, INT16 transposed,
                INT16 *series, INT16 *groups) {
    INT16 s = 0, g = 0;
    // A variant without flags would otherwise divide by zero.
    if (ones > 0) {
        // With 12 rows, 5 columns and 3 flags, items down give 4 series and 5 groups; transposed,
        // 5 series and 4 groups.
        s = NonNegative(rows / (itemsDown ? ones : 1));
        g = NonNegative(columns / (itemsDown ? 1 : ones));
    }
    if (transposed) std::swap(s, g);
    *series = s;
    *groups = g;
}

}  // namespace vzacc

extern "C" {

INT16 Con2AbsNull(DataAccess *, INT16 index) { return index; }
INT16 GroupCon2AbsNull(DataAccess *access, INT16 index) { return Con2AbsNull(access, index); }

INT16 Con2AbsWithArray(DataAccess *access, INT16 index) {
    // With series 1 and 3 of five hidden, index 2 gives 4 and index 3 gives -1.
    return FromArray(access->pVisibleSeries, access->seriesCount, index);
}

INT16 GroupCon2AbsWithArray(DataAccess *access, INT16 index) {
    return FromArray(access->pVisibleGroups, access->groupsCount, index);
}

// A record that was never bound maps every index to itself.
INT16 AccSeriesCon2Abs(DataAccess *access, INT16 index) {
    return access->pfnSeriesCon2Abs ? access->pfnSeriesCon2Abs(access, index) : index;
}

INT16 AccGroupsCon2Abs(DataAccess *access, INT16 index) {
    return access->pfnGroupCon2Abs ? access->pfnGroupCon2Abs(access, index) : index;
}

// After binding this counts visible series and is the limit for AccSetCurSeries; AccSeriesCountAbs
// includes the hidden ones.
INT16 AccSeriesCount(DataAccess *access) { return access->seriesCount; }
INT16 AccSeriesCountAbs(DataAccess *access) { return access->seriesCountAbs; }
INT16 AccGroupsCount(DataAccess *access) { return access->groupsCount; }
INT16 AccEntryCount(DataAccess *access) { return access->entryCount; }

// The record is cleared first, so that whatever step fails it can be
// unbound: its index arrays are null or its own.
INT16 AccBindPath(INT16 chartType, GraphLook *look, DataLook *dataLook, DataAccess *access,
                  DataStorage *storage) {
    // The storage is read as the first part of a DataBinding, so a caller must pass one that is
    // embedded there. A null storage gives null info and counts as host mode.
    const GraphDataInfo *info = InfoOf(storage);
    const bool host = HostMode(info);
    // The null check on the arguments comes later, so access still has to be tested here.
    if (access) {
        *access = {};
        access->pfnSeriesCon2Abs = Con2AbsNull;
        access->pfnGroupCon2Abs = GroupCon2AbsNull;
    }
    // The chart type is checked before the pointers, so an unknown type returns 1541 even when an
    // argument is null.
    const PointFormat *format = FormatOf(chartType);
    if (!format) {
        if (host) Report(access, 1541, __LINE__);
        return 1541;
    }
    _assert(look && dataLook && access && storage, "LObj && DLObj && pAccess && pStorage", kModule,
            __LINE__);
    if (!look || !dataLook || !access || !storage) return 8;

    // This writes into the caller's look, so the corrected variant stays after the binding.
    // Outside host mode the variant is left as it is.
    if (host && (dataLook->nFormatVariant < 0 || dataLook->nFormatVariant >= kVariantCount))
        dataLook->nFormatVariant = 0;
    // Must come before the counts are bound, which divide by itemsPerPoint and may exchange the
    // two steps set here.
    LayOutItems(access, *format, dataLook->nFormatVariant, dataLook->bItemsDownRows);

    access->chartType = chartType;
    // In host mode the entry count starts at 0, so AccSetCurEntry refuses every entry;
    // AccSetCurPage checks against the host's page count instead.
    if (!host) access->entryCount = storage->nPages;
    access->pStorage = storage;
    access->bTransposed = dataLook->bTransposed;
    access->bDualAxis = look->bDualY || look->bDualY2;
    // Reads that depend on a current series or group fail with 1537 or 1538 until one is selected.
    access->curSeries = access->curGroup = -1;

    if (host)
        BindHostCounts(access, info, dataLook);
    else
        BindStoreCounts(access, dataLook);
    access->markerSize = look->nMarkerSize;
    MarkAxisItems(access, *format, look);

    if (const INT16 status = GrowBoundArrays(access, look, dataLook)) return status;
    if (const INT16 status = MapHidden(access)) return status;
    // Set only after every allocation succeeded, so unbinding after a failure leaves the data
    // range alone. A status from AssignDualY below does not undo it.
    access->nBindState = kBoundComplete;
    if (access->bDualAxis) return AssignDualY(access->seriesCountAbs, dataLook);
    return 0;
}

INT16 AccUnBindPath(GraphLook *, DataLook *dataLook, DataAccess *access, DataStorage *storage) {
    if (!access) return 0;
    if (!storage) storage = access->pStorage;
    if (dataLook && storage && !HostMode(InfoOf(storage)) && access->nBindState == kBoundComplete) {
        // Uses the full counts, so hidden series and groups keep their place in the range. With 3
        // rows for each of 4 series from row 2, the last row is 13.
        int64_t rows = int64_t{access->rowsPerSeries} * access->seriesCountAbs;
        int64_t columns = int64_t{access->columnsPerGroup} * access->groupsCountAbs;
        // When transposed, series run along the columns, so the series extent computed as rows is
        // really the width.
        if (access->bTransposed) std::swap(rows, columns);
        // A range that would leave the sheet is left as it was.
        INT16 last;
        if (FitsSheet(access->firstDataRow + rows - 1, &last)) dataLook->lastRow = last;
        if (FitsSheet(access->firstDataColumn + columns - 1, &last)) dataLook->lastColumn = last;
    }
    FreeIndexes(access->pVisibleSeries);
    FreeIndexes(access->pVisibleGroups);
    // The array versions would now read a null array, so the mapping goes back to the identity.
    access->pfnSeriesCon2Abs = Con2AbsNull;
    access->pfnGroupCon2Abs = GroupCon2AbsNull;
    // With the state cleared, a repeated call does not write the data range a second time.
    access->nBindState = 0;
    return 0;
}

INT16 AccSetCurSeries(DataAccess *access, INT16 series) {
    const bool host = HostMode(access);
    // The argument counts visible series, while sheet positions and curSeries use the full
    // numbering; hidden series still occupy their rows.
    const INT16 absolute = AccSeriesCon2Abs(access, series);
    // Host data starts at 0; stored data starts at the first data row, or at the first data column
    // when series run across.
    const INT16 base = host ? 0 : access->bTransposed ? access->firstDataColumn : access->firstDataRow;
    INT16 p;
    // The visible range is tested first, so an absolute index of -1 from the mapping does not
    // reach Position. On failure the cursor stays where it was.
    if (series < 0 || series >= access->seriesCount ||
        !Position(absolute, access->seriesCountAbs, access->bReverseSeries, access->rowsPerSeries,
                  base, &p)) {
        if (host) Report(access, 1537, __LINE__);
        return 1537;
    }
    access->curSeries = absolute;
    // The label moves together with the data cursor in this one direction; its other coordinate
    // stays as bound.
    if (access->bTransposed)
        access->curColumn = access->seriesLabel.column = p;
    else
        access->curRow = access->seriesLabel.row = p;
    return 0;
}

INT16 AccSetCurGroups(DataAccess *access, INT16 group) {
    // Works like AccSetCurSeries along the other direction, except that a failure is returned
    // without a report.
    const INT16 absolute = AccGroupsCon2Abs(access, group);
    const INT16 base = HostMode(access) ? 0
                       : access->bTransposed ? access->firstDataRow
                                             : access->firstDataColumn;
    INT16 p;
    if (group < 0 || group >= access->groupsCount ||
        !Position(absolute, access->groupsCountAbs, access->bReverseGroups, access->columnsPerGroup,
                  base, &p))
        return 1538;
    access->curGroup = absolute;
    if (access->bTransposed)
        access->curRow = access->groupLabel.row = p;
    else
        access->curColumn = access->groupLabel.column = p;
    return 0;
}

INT16 AccSetCurNode(DataAccess *access, INT16 series, INT16 group) {
    // The series is moved first and stays moved when the group is then refused.
    const INT16 status = AccSetCurSeries(access, series);
    return status ? status : AccSetCurGroups(access, group);
}

INT16 AccSetCurEntry(DataAccess *access, INT16 entry) {
    if (entry < 0 || entry >= access->entryCount) {
        Report(access, 1539, __LINE__);
        return 1539;
    }
    access->curEntry = entry;
    return 0;
}

INT16 AccAddEntry(DataAccess *access) {
    // The page is added before the count goes up, so a failed allocation leaves entryCount
    // unchanged.
    if (!access->pStorage || !AddPage2Storage(access->pStorage)) {
        Report(access, 1544, __LINE__);
        return 1544;
    }
    ++access->entryCount;
    return 0;
}

// A host without a page callback has nothing to be told: the entry alone
// changes.
INT16 AccSetCurPage(DataAccess *access, INT16 page) {
    const GraphDataInfo *info = InfoOf(access);
    if (!info || page < 0 || page >= info->nPages) return 1555;
    // The entry is set before the callback runs and keeps the new value even when the callback
    // refuses the page.
    access->curEntry = page;
    if (HostMode(info) && info->pfnPage && !info->pfnPage(page, page, info->pContext)) return 1555;
    return 0;
}

INT16 AccQDItemAsAvailable(DataAccess *access, INT16 *flag, INT16 item) {
    if (item < 0 || item >= kMaxItems) {
        *flag = 0;
        return 1547;
    }
    *flag = access->itemAvailable[item];
    return 0;
}

INT16 AccQDItemAsNumAxis(DataAccess *access, INT16 *axis, INT16 item) {
    const PointFormat *format = FormatOf(access->chartType);
    *axis = kAxisNone;
    if (item < 0 || item >= kMaxItems) return 1547;
    // An item within 0 to 4 that the format does not have is no error: the axis stays none and the
    // return value is 0.
    if (format && item < format->count) *axis = format->items[item].axis;
    return 0;
}

INT16 AccGraphInfoBits(INT16 chartType, INT32 *bits) {
    *bits = InfoBitsOf(chartType);
    // The bits are written in either case and are 0 for an unknown type; 19 tells that apart from
    // a known type whose bits are 0.
    return FormatOf(chartType) ? 0 : 19;
}

INT16 AccSummaryItemAsInt(DataAccess *access, INT16 *value, INT16 selector) {
    switch (selector) {
        case 9: *value = access->bDualAxis ? 1 : 0; return 0;
        case 10: *value = access->bXItem ? 1 : 0; return 0;
        case 11: *value = access->bZItem ? 1 : 0; return 0;
        default: return 1547;
    }
}

// Reads of the current series' records: 1537 when no series is current or
// the records do not reach it.
INT16 AccSeriesItemAsInt(DataAccess *access, INT16 *value, INT16 selector) {
    if (selector < 1 || selector > 3) return 1547;
    // curSeries is an absolute index, and so are the records, so no mapping is needed here.
    const INT16 s = access->curSeries;
    const bool textLook = selector == 3;
    // The count comes from the array itself, not from seriesCount, which leaves out hidden series.
    const INT32 records = textLook ? CountBefore(access->pSerTextLook) : CountBefore(access->pSerDepLook);
    *value = 0;
    if (s < 0 || s >= records) return 1537;
    // Without a dual axis the flag in the record is ignored and 0 is returned.
    if (selector == 1) *value = access->bDualAxis && access->pSerDepLook[s].bSecondAxis ? 1 : 0;
    if (selector == 2) *value = access->pSerDepLook[s].nRiserKind;
    if (textLook) *value = access->pSerTextLook[s].nSeriesItem3;
    return 0;
}

INT16 AccGroupsItemAsInt(DataAccess *access, INT16 *value, INT16 selector) {
    if (selector != 0) return 1547;
    const INT16 g = access->curGroup;
    *value = 0;
    if (g < 0 || g >= CountBefore(access->pHiddenGroups)) return 1538;
    *value = access->bDualAxis && access->pHiddenGroups[g] ? 1 : 0;
    return 0;
}

void AccInitStorage(DataStorage *storage) {
    // This clears the whole binding, host record included, so pages the storage still holds should
    // be released with AccFreeStorage beforehand.
    if (storage) *reinterpret_cast<DataBinding *>(storage) = {};
}

void AccFreeStorage(DataStorage *storage) {
    if (storage) FreeStoragePages(storage);
}

INT16 GetNbDataPointFormat(Graph *graph) {
    const PointFormat *format = FormatOf(graph->LObj.nTypeIndex);
    return format ? format->count : 0;
}

INT16 GetDataPointFormat(Graph *graph, INT16 item) {
    const PointFormat *format = FormatOf(graph->LObj.nTypeIndex);
    // An item that the variant switches off returns 0, like an unknown chart type. The first hinge
    // item also has kind 0, so 0 alone does not prove that an item is absent.
    if (!format || !ItemAvailable(*format, graph->DLObj.nFormatVariant, item)) return 0;
    return format->items[item].kind;
}

INT16 CheckDualYStatus(Graph *graph) {
    INT16 series = 0, groups = 0;
    // The count comes from the graph here, so no bound access is needed; AccBindPath passes its
    // full series count to the same function.
    GetSGCount(graph, 1, &series, &groups);
    return AssignDualY(series, &graph->DLObj);
}

}  // extern "C"
