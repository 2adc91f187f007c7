// What lies at the selected position of a binding: the value items of the
// current point, the series and group labels, the summary texts and the
// labels of nested category levels, read from the host's callbacks or the
// cell store; and the writes and edits the cell store allows.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "acc.h"
#include "vdm.h"
#include "vz_core.h"

namespace {

using namespace vzacc;

// Turns the position held in a DataAccess into a value, a text or an edit. A read works out a
// sheet cell, either from the current row and column plus an item offset or from a bound label
// position. It then branches on HostMode: a host callback answers, or the cell is fetched from the
// page that PageAt finds. Edits turn host mode away first, then change the sheet or the counts and
// visible-index arrays of the same DataAccess. Nested-category calls share curMDLevel, so
// AccSetMDLevel must run before the ones that work on the current level.
constexpr char kModule[] = "Com_acss";
constexpr INT16 kMaxLevel = MD_MAX_LEVELS;
// sizeof does not evaluate its operand, so no MDLevelEntry is built; the constant follows szText
// if its size changes.
constexpr INT16 kLevelTextBytes = static_cast<INT16>(sizeof(MDLevelEntry{}.szText));

// Writes and edits need the cell store; a host binding reports 1546.
bool RefusedInHostMode(DataAccess *access, INT32 line) {
    // Returns true only after reporting, so a caller just returns 1546. The caller passes its own
    // __LINE__, which makes the report point at the entry point rather than at this helper.
    if (!HostMode(access)) return false;
    xReportError(access, 1546, 2, nullptr, kModule, line);
    return true;
}

// Page number at index `index` of the storage's page list, 0 for none.
INT16 PageAt(const DataAccess *access, INT16 index) {
    // The index counts from 0 into pPageNumbers and is not itself a page number. Callers take the
    // result 0 as "no page" and skip the cell access.
    const DataStorage *storage = access->pStorage;
    if (!storage || !storage->pPageNumbers || index < 0 || index >= storage->nPages) return 0;
    return storage->pPageNumbers[index];
}

// Sheet cell of item k of the current point.
bool ItemCell(const DataAccess *access, INT16 item, INT16 *row, INT16 *column) {
    // Guards itemOffsets, which is indexed right below. The sums are made in INT32 so that two
    // INT16 values cannot wrap before FitsSheet judges them. With offset {1, 0}, curRow 5 and
    // curColumn 3 the cell is row 6, column 3. If the row does not fit, the column is not looked
    // at.
    if (item < 0 || item >= kMaxItems) return false;
    const ItemOffset &o = access->itemOffsets[item];
    return FitsSheet(INT32{o.row} + access->curRow, row) &&
           FitsSheet(INT32{o.column} + access->curColumn, column);
}

// Asks the host for a text: an unanswered request leaves it empty, and an
// answer ends inside the buffer.
template <typename Ask>
bool AskHost(char *text, Ask ask) {
    // Cleared before asking, so a callback that answers without writing yields an empty text;
    // cleared again after a refusal, so partial text it left behind is dropped.
    text[0] = '\0';
    const bool given = ask();
    TerminateText(text);
    if (!given) text[0] = '\0';
    return given;
}

// The string callback takes the column first and then the row, the reverse of the value callback
// in AccQDItemAsReal. Missing info or a missing callback counts as unanswered.
bool HostText(const DataAccess *access, INT16 column, INT16 row, char *text) {
    const GraphDataInfo *info = InfoOf(access);
    return AskHost(text, [&] {
        return info && info->pfnString &&
               info->pfnString(column, row, text, VDM_TEXT_BYTES, info->pContext);
    });
}

// The formatted text of a cell of the page at `pageIndex`.
void CellText(const DataAccess *access, INT16 pageIndex, INT16 row, INT16 column, char *text) {
    // The text is emptied first because a page index without a page skips the fetch, and the
    // caller then reads an empty text.
    text[0] = '\0';
    const INT16 page = PageAt(access, pageIndex);
    if (page)
        GetCellAsFormattedString(static_cast<const FormattedRange *>(access->pFormattedRanges), page,
                                 row, column, text);
    TerminateText(text);
}

// For the cell store an empty text is the only sign of failure, so an empty cell and a missing
// page both give 1542.
INT16 TextStatus(const char *text) { return text[0] ? 0 : 1542; }

// A label at a bound label position: the host's string callback is asked
// with (column, row).
INT16 LabelText(const DataAccess *access, const PagePos &pos, char *text) {
    // In host mode the callback's answer decides, so an answered but empty label returns 0; in the
    // cell store an empty label returns 1542.
    if (HostMode(access)) return HostText(access, pos.column, pos.row, text) ? 0 : 1542;
    CellText(access, pos.page, pos.row, pos.column, text);
    return TextStatus(text);
}

// A null text is stored as an empty string. 1544 covers both a page index without a page and a
// store that AssignString refuses.
INT16 SetLabel(DataAccess *access, const PagePos &pos, const char *text, INT32 line) {
    if (RefusedInHostMode(access, line)) return 1546;
    const INT16 page = PageAt(access, pos.page);
    return page && AssignString(page, pos.row, pos.column, text ? text : "", 2, 0) ? 0 : 1544;
}

INT16 ReadJust(DataAccess *access, INT16 page, INT16 row, INT16 column, INT32 line) {
    if (RefusedInHostMode(access, line)) return 1546;
    VdmCell cell;
    GetCellRecord(page, row, column, &cell);
    return 0;
}

// Keeps a mapping array in step with a series or group appended at the
// end; false when out of memory.
bool AppendMapped(INT16 *&array, INT16 visible, INT16 absolute) {
    // A null array means no mapping is kept, so there is nothing to extend and the call succeeds.
    // Otherwise `visible` must be the count before the addition: {0, 2, 5} with visible 3 and
    // absolute 6 becomes {0, 2, 5, 6}.
    if (!array) return true;
    const INT32 bytes = (INT32{visible} + 1) * static_cast<INT32>(sizeof(INT16));
    auto *grown = static_cast<INT16 *>(_AllocPtr(bytes, kModule, __LINE__));
    if (!grown) return false;
    std::memcpy(grown, array, static_cast<size_t>(visible) * sizeof(INT16));
    grown[visible] = absolute;
    // The old array is freed only once the new one is filled, so running out of memory above
    // leaves the caller's mapping intact.
    _FreePtr(array, kModule, __LINE__);
    array = grown;
    return true;
}

// Drops the current item from a mapping array; later absolute indexes
// move down by one, as the sheet's rows or columns do.
void RemoveMapped(INT16 *array, INT16 visible, INT16 absolute) {
    // `visible` is the count before the removal. Removing absolute 2 from {0, 2, 5} first closes
    // the gap to {0, 5} and then lowers 5 to 4, giving {0, 4}. The last slot is left stale, and
    // the caller's lowered count hides it.
    if (!array) return;
    INT16 *end = array + visible;
    INT16 *at = std::find(array, end, absolute);
    // An index that is not in the mapping changes nothing, and the later entries are not
    // renumbered either.
    if (at == end) return;
    std::copy(at + 1, end, at);
    for (INT16 *p = array; p < end - 1; ++p)
        if (*p > absolute) --*p;
}

// Deletes `n` rows (or columns) of the current entry's page at `at`; the
// last delete's result.
INT16 DeleteLines(DataAccess *access, bool rows, INT16 at, INT16 n) {
    // The page is that of the current entry; without one the answer is -1, the same value DelRow
    // uses for failure.
    const INT16 page = PageAt(access, access->curEntry);
    if (!page) return -1;
    INT16 result = 0;
    for (INT16 i = 0; i < n && result == 0; ++i) result = rows ? DelRow(page, at) : DelCol(page, at);
    return result;
}

INT16 Levels(const GraphDataInfo *info) {
    // The host's level count is clamped to 0..kMaxLevel, so loops running to Levels() stay within
    // the tables; null info counts as no nesting.
    return info ? std::clamp<INT16>(info->nNestedLevels, 0, kMaxLevel) : 0;
}

// The current nested level when it can index the tables, else 0.
INT16 CurLevel(const DataAccess *access) {
    const INT16 level = access->curMDLevel;
    // AccSetMDLevel stores levels unchecked, so the range test happens here. Levels count from 1,
    // which leaves 0 free to mean "not usable".
    return level >= 1 && level <= kMaxLevel ? level : 0;
}

// A value outside INT16 becomes 0 instead of being cut to its low bits: 40000 gives 0, not a
// negative count.
INT16 CountResult(int64_t v) { return v >= 0 && v <= INT16_MAX ? static_cast<INT16>(v) : 0; }

// The text of a host's nested description entry, never read past its bytes.
void EntryText(const MDLevelEntry &entry, char *text) {
    // The text buffer needs room for n + 1 bytes. After AskNestedInfo has ended the entry inside
    // its bytes, that is at most kLevelTextBytes.
    const size_t n = strnlen(entry.szText, kLevelTextBytes);
    std::memcpy(text, entry.szText, n);
    text[n] = '\0';
}

bool AskNestedInfo(const DataAccess *access, NestedCategoryInfo *buffer) {
    const GraphDataInfo *info = InfoOf(access);
    // The host is asked by the column of the group label alone; the current nested level plays no
    // part.
    if (!info || !info->pfnNestedInfo ||
        !info->pfnNestedInfo(access->groupLabel.column, buffer, info->pContext))
        return false;
    // The buffer was filled by the host, so each text is ended inside its array before anyone
    // reads it.
    for (MDLevelEntry &e : buffer->entries) e.szText[kLevelTextBytes - 1] = '\0';
    // A reference, so the clamp writes the corrected count back into the caller's buffer. The
    // first entry carries the level count.
    INT16 &count = buffer->entries[0].nLevelCount;
    count = std::clamp<INT16>(count, 0, kMaxLevel);
    return true;
}

}  // namespace

namespace vzacc {

// Multiplies the sizes of levels lower..upper, both ends included and counted from 1. With sizes
// {3, 4, 2}, upper 2 and lower 1 give 12. An empty range such as upper 3, lower 4 gives 1, which
// lets callers use the product as a neutral factor. Null sizes count as 1 per level.
int64_t LevelProduct(const INT16 *sizes, INT16 upper, INT16 lower) {
    constexpr int64_t kLimit = int64_t{1} << 31;
    int64_t product = 1;
    for (INT16 n = std::max<INT16>(lower, 1); n <= upper && n <= kMaxLevel; ++n) {
        product *= sizes ? sizes[n - 1] : 1;
        // Clamping after each factor keeps the product within 2^31, so the next INT16 factor
        // cannot overflow 64 bits.
        product = std::clamp(product, -kLimit, kLimit);
    }
    return product;
}

// Level 1 is the innermost. Each outer level skips whole blocks: its position less one, times the
// product of the sizes below it down to `level`. With sizes {3, 4}, 2 levels, level 1 and
// positions {2, 3}, the column is 2 + 2 + 3 * (3 - 1) = 10 and the row is 36 - 1 = 35. `positions`
// needs an entry for `level` and for each level up to `levels`.
bool LocateMDCell(const INT16 *sizes, INT16 levels, INT16 level, const INT16 *positions,
                  INT16 *row, INT16 *column) {
    if (!positions || level < 1 || level > kMaxLevel) return false;
    const INT16 outer = std::min(levels, kMaxLevel);
    int64_t col = 2 + int64_t{positions[level - 1]};
    for (INT16 i = static_cast<INT16>(level + 1); i <= outer; ++i)
        col += LevelProduct(sizes, static_cast<INT16>(i - 1), level) * (positions[i - 1] - 1);
    INT16 c;
    // Checked before either output is written, so a failed lookup leaves row and column as they
    // were. Either pointer may be null.
    if (!FitsSheet(col, &c)) return false;
    if (row) *row = static_cast<INT16>(36 - level);
    if (column) *column = c;
    return true;
}

}  // namespace vzacc

extern "C" {

// ---- Value items ---------------------------------------------------------

INT16 AccQDItemAsReal(DataAccess *access, REAL *value, INT16 item) {
    INT16 row = 0, column = 0;
    const bool at = ItemCell(access, item, &row, &column);
    if (HostMode(access)) {
        const GraphDataInfo *info = InfoOf(access);
        // The value callback takes the row first, unlike the string callback. It is not asked when
        // the item has no valid cell.
        if (at && info && info->pfnValue && info->pfnValue(row, column, value, info->pContext))
            return 0;
        *value = 0.0;
        return 1542;
    }
    *value = 0.0;
    // *value is already 0.0 here, so each failing path below leaves a defined number.
    const INT16 page = PageAt(access, access->curEntry);
    if (!at || !page) return 1542;
    VdmCell cell;
    GetCellRecord(page, row, column, &cell);
    // Integer and real cells are the only ones that count as numbers; a cell of another type, text
    // included, leaves 0.0 and returns 1542.
    if (cell.type == vdm::kLong) *value = cell.data.lValue;
    if (cell.type == vdm::kReal) *value = cell.data.rValue;
    return cell.type == vdm::kLong || cell.type == vdm::kReal ? 0 : 1542;
}

INT16 AccQDItemAsString(DataAccess *access, char *text, INT16 item) {
    INT16 row = 0, column = 0;
    // Emptied before the first test, so an item out of range also hands back an empty text.
    text[0] = '\0';
    if (!ItemCell(access, item, &row, &column)) return 1542;
    if (HostMode(access)) return HostText(access, column, row, text) ? 0 : 1542;
    CellText(access, access->curEntry, row, column, text);
    return TextStatus(text);
}

// A store that fails is not reported.
INT16 AccSetQDItemAsReal(DataAccess *access, REAL value, INT16 item) {
    if (RefusedInHostMode(access, __LINE__)) return 1546;
    INT16 row = 0, column = 0;
    const INT16 page = PageAt(access, access->curEntry);
    // An item out of range or a missing page skips the store, and the answer is still 0.
    if (page && ItemCell(access, item, &row, &column)) AssignReal(page, row, column, value, 0, 0);
    return 0;
}

// Clears the first n item positions, n being the number of available
// items, as callers expect.
INT16 AccClearNode(DataAccess *access) {
    if (RefusedInHostMode(access, __LINE__)) return 1546;
    const INT16 page = PageAt(access, access->curEntry);
    INT16 row = 0, column = 0;
    // Page 0 ends the loop before its first pass. The second bound matters when itemsPerPoint
    // exceeds the offset table, and a position that falls off the sheet is skipped without ending
    // the loop.
    for (INT16 k = 0; page && k < access->itemsPerPoint && k < kMaxItems; ++k)
        if (ItemCell(access, k, &row, &column)) InitCell(page, row, column);
    return 0;
}

// ---- Labels and summary texts ---------------------------------------------

INT16 AccSeriesItemAsString(DataAccess *access, char *text, INT16) {
    // The text comes from the label position that the binding set; the unnamed argument is
    // ignored.
    return LabelText(access, access->seriesLabel, text);
}

INT16 AccGroupsItemAsString(DataAccess *access, char *text, INT16) {
    return LabelText(access, access->groupLabel, text);
}

INT16 AccSetSeriesItemAsString(DataAccess *access, const char *text) {
    return SetLabel(access, access->seriesLabel, text, __LINE__);
}

INT16 AccSetGroupsItemAsString(DataAccess *access, const char *text) {
    return SetLabel(access, access->groupLabel, text, __LINE__);
}

INT16 AccSummaryItemAsString(DataAccess *access, char *text, INT16 index) {
    text[0] = '\0';
    if (HostMode(access)) {
        const GraphDataInfo *info = InfoOf(access);
        // The host receives the index unchecked; the range test further down applies to the cell
        // store only.
        const bool given = AskHost(text, [&] {
            return info && info->pfnSummary &&
                   info->pfnSummary(index, text, VDM_TEXT_BYTES, info->pContext);
        });
        return given ? 0 : 1542;
    }
    // Guards the summary table, which is read at indexes 0 to 8.
    if (index < 0 || index > 8) return 1542;
    const PagePos &pos = access->summary[index];
    CellText(access, pos.page, pos.row, pos.column, text);
    return TextStatus(text);
}

// The justification reads hand nothing back.
INT16 AccQDItemAsJust(DataAccess *access, INT16 *, INT16 item) {
    INT16 row = 0, column = 0;
    ItemCell(access, item, &row, &column);
    return ReadJust(access, PageAt(access, access->curEntry), row, column, __LINE__);
}

INT16 AccSeriesItemAsJust(DataAccess *access, INT16 *) {
    const PagePos &pos = access->seriesLabel;
    return ReadJust(access, PageAt(access, pos.page), pos.row, pos.column, __LINE__);
}

INT16 AccGroupsItemAsJust(DataAccess *access, INT16 *) {
    const PagePos &pos = access->groupLabel;
    return ReadJust(access, PageAt(access, pos.page), pos.row, pos.column, __LINE__);
}

INT16 AccSummaryItemAsJust(DataAccess *access, INT16 *, INT16 index) {
    const PagePos pos = index >= 0 && index <= 8 ? access->summary[index] : PagePos{0, -1, -1};
    return ReadJust(access, PageAt(access, pos.page), pos.row, pos.column, __LINE__);
}

// ---- Editing the sheet ---------------------------------------------------

INT16 AccAddSeries(DataAccess *access) {
    if (RefusedInHostMode(access, __LINE__)) return 1546;
    // The mapping grows first, so running out of memory returns 8 with both counts unchanged.
    // Absolute indexes count from 0, so the new series takes the old seriesCountAbs: with 3
    // visible of 5, index 5 is appended and the counts become 4 and 6. No cell is written.
    if (!AppendMapped(access->pVisibleSeries, access->seriesCount, access->seriesCountAbs)) return 8;
    ++access->seriesCount;
    ++access->seriesCountAbs;
    return 0;
}

INT16 AccAddGroups(DataAccess *access) {
    if (RefusedInHostMode(access, __LINE__)) return 1546;
    // Same order as in AccAddSeries: the mapping must see the old counts, since groupsCount is its
    // length and groupsCountAbs the new index.
    if (!AppendMapped(access->pVisibleGroups, access->groupsCount, access->groupsCountAbs)) return 8;
    ++access->groupsCount;
    ++access->groupsCountAbs;
    return 0;
}

// DelRow's -1 is passed on.
INT16 AccDeleteSeries(DataAccess *access) {
    if (RefusedInHostMode(access, __LINE__)) return 1546;
    if (access->seriesCount <= 0) return 1545;
    // Runs before the counts drop, because RemoveMapped needs the old length to find the end of
    // the array.
    RemoveMapped(access->pVisibleSeries, access->seriesCount, access->curSeries);
    --access->seriesCount;
    --access->seriesCountAbs;
    // A series occupies rowsPerSeries lines, which are rows normally and columns when the data is
    // transposed.
    return access->bTransposed
               ? DeleteLines(access, false, access->curColumn, access->rowsPerSeries)
               : DeleteLines(access, true, access->curRow, access->rowsPerSeries);
}

INT16 AccDeleteGroups(DataAccess *access) {
    if (RefusedInHostMode(access, __LINE__)) return 1546;
    if (access->groupsCount <= 0) return 1545;
    RemoveMapped(access->pVisibleGroups, access->groupsCount, access->curGroup);
    --access->groupsCount;
    --access->groupsCountAbs;
    // The mirror of AccDeleteSeries: a group's columnsPerGroup lines are columns normally and rows
    // when transposed.
    return access->bTransposed
               ? DeleteLines(access, true, access->curRow, access->columnsPerGroup)
               : DeleteLines(access, false, access->curColumn, access->columnsPerGroup);
}

// ---- Nested categories -----------------------------------------------------

INT16 AccIsMDData(DataAccess *access) { return Levels(InfoOf(access)) > 0; }
INT16 AccGetMDDimCount(DataAccess *access) { return Levels(InfoOf(access)); }

// Any value is stored. CurLevel turns an unusable one into 0, while the label reads pass
// curMDLevel on as it stands.
INT16 AccSetMDLevel(DataAccess *access, INT16 level) {
    access->curMDLevel = level;
    return 0;
}

INT16 AccGetMDLevel(DataAccess *access) { return access->curMDLevel; }

INT16 AccGetMDLevelSize(DataAccess *access) {
    const GraphDataInfo *info = InfoOf(access);
    const INT16 level = CurLevel(access);
    if (!info || !info->pLevelSizes || level < 1 || level > kMaxLevel - 1) return 0;
    return info->pLevelSizes[level - 1];
}

INT16 AccGetMDLevelSizeAt(DataAccess *access, INT16 level) {
    const GraphDataInfo *info = InfoOf(access);
    if (!info || !info->pLevelSizes || level < 1 || level > kMaxLevel) return 0;
    return info->pLevelSizes[level - 1];
}

// Gives a product, whatever the name says: sizes {3, 4} with upper 2 and lower 1 give 12.
// LevelProduct can reach 2^31, one more than INT32 holds, hence the clamp.
INT32 SumDims(DataAccess *access, INT16 upper, INT16 lower) {
    const GraphDataInfo *info = InfoOf(access);
    const int64_t product = LevelProduct(info ? info->pLevelSizes : nullptr, upper, lower);
    return static_cast<INT32>(std::clamp<int64_t>(product, INT32_MIN, INT32_MAX));
}

INT16 AccGetMDSpan(DataAccess *access) {
    const GraphDataInfo *info = InfoOf(access);
    const INT16 level = CurLevel(access);
    if (!info || !level) return 0;
    // Multiplies from the current level out to the outermost one: sizes {3, 4, 2} at level 2 give
    // 4 * 2 = 8.
    return CountResult(LevelProduct(info->pLevelSizes, Levels(info), level));
}

INT16 AccGetMDExactIndex(DataAccess *access) {
    const GraphDataInfo *info = InfoOf(access);
    // Without positions the first item, 1, is assumed, even if the level is unusable.
    if (!info || !info->pLevelPositions) return 1;
    const INT16 level = CurLevel(access);
    if (!level) return 0;
    const INT16 *pos = info->pLevelPositions;
    int64_t index = pos[level - 1];
    // The same block arithmetic as LocateMDCell without the two leading columns: sizes {3, 4} and
    // positions {2, 3} at level 1 give 2 + 3 * 2 = 8.
    for (INT16 i = static_cast<INT16>(level + 1); i <= Levels(info); ++i)
        index += LevelProduct(info->pLevelSizes, static_cast<INT16>(i - 1), level) * (pos[i - 1] - 1);
    return CountResult(index);
}

INT16 AccGetMDExactCount(DataAccess *access) {
    const GraphDataInfo *info = InfoOf(access);
    // Without real counts the full span of the sizes is the best answer.
    if (!info || !info->pLevelCounts) return AccGetMDSpan(access);
    const INT16 level = CurLevel(access);
    if (!level) return 0;
    const INT16 *counts = info->pLevelCounts;
    const int64_t outer = LevelProduct(counts, Levels(info), static_cast<INT16>(level + 1));
    const int64_t size = info->pLevelSizes ? info->pLevelSizes[level - 1] : 1;
    // All outer blocks but the last count at full size, and the last one at its real count. With
    // sizes {3, 4} and counts {2, 3} at level 1, outer is 3 and the result is 2 + 3 * 2 = 8.
    return CountResult(counts[level - 1] + size * (outer - 1));
}

INT16 AccMDGroupsItemAsString(DataAccess *access, char *text) {
    const PagePos &pos = access->groupLabel;
    // The nested level travels to the host as a negative row, so level 2 asks for row -2. The cell
    // store ignores the level and reads the plain group label.
    if (HostMode(access))
        return HostText(access, pos.column, static_cast<INT16>(-access->curMDLevel), text) ? 0 : 1542;
    CellText(access, pos.page, pos.row, pos.column, text);
    return TextStatus(text);
}

INT16 AccHalvornMDInfo(DataAccess *access, NestedCategoryInfo *buffer, INT16) {
    return AskNestedInfo(access, buffer) ? 0 : 1542;
}

INT16 AccHalvornMDBaseGroupsItemAsString(DataAccess *access, char *text, INT16) {
    text[0] = '\0';
    if (HostMode(access)) {
        // Zeroed first, so an entry the host leaves unfilled reads as an empty text and ends in
        // 1542.
        NestedCategoryInfo nested{};
        if (!AskNestedInfo(access, &nested)) return 1542;
        EntryText(nested.entries[0], text);
        return TextStatus(text);
    }
    const PagePos &pos = access->groupLabel;
    CellText(access, pos.page, pos.row, pos.column, text);
    return TextStatus(text);
}

INT16 AccLocateVDMCellFromMDData(DataAccess *access, INT16 level, const INT16 *positions,
                                 INT16 *row, INT16 *column) {
    const GraphDataInfo *info = InfoOf(access);
    // Without info the sizes are null and the level count is 0, so the column depends on the
    // position of `level` alone.
    return LocateMDCell(info ? info->pLevelSizes : nullptr, Levels(info), level, positions, row,
                        column);
}

INT16 AccGetMDGroupLabel(DataAccess *access, const INT16 *positions, char *text) {
    text[0] = '\0';
    const GraphDataInfo *info = InfoOf(access);
    // AskHost's result can be ignored because it empties the text on refusal, and the return value
    // is taken from the text.
    if (HostMode(info)) {
        AskHost(text, [&] {
            return info && info->pfnNestedLabel &&
                   info->pfnNestedLabel(positions, access->curMDLevel, text, VDM_TEXT_BYTES,
                                        info->pContext);
        });
    } else {
        INT16 row, column;
        // row and column are read only after the lookup succeeded, which is what sets them. The
        // page is the one at index 0, whatever entry is current.
        if (AccLocateVDMCellFromMDData(access, access->curMDLevel, positions, &row, &column))
            CellText(access, 0, row, column, text);
    }
    // The opposite sense of the other text reads: 1 means a text was found and 0 means none.
    return text[0] ? 1 : 0;
}

// The nested-axis names of the same reads.
INT16 AccGetMDDimSize(DataAccess *access, INT16 level) { return AccGetMDLevelSizeAt(access, level); }
INT16 AccGetMDItemCount(DataAccess *access) { return AccGetMDSpan(access); }
INT16 AccGetMDFirstItem(DataAccess *access) { return AccGetMDExactIndex(access); }
INT16 AccGetMDLastItem(DataAccess *access) { return AccGetMDExactCount(access); }
// Keeps the 1-for-found result of AccGetMDGroupLabel; the last argument is ignored.
INT16 AccGetMDItemText(DataAccess *access, const INT16 *positions, char *text, INT16) {
    return AccGetMDGroupLabel(access, positions, text);
}

}  // extern "C"
