// The data sheet: a chart's own copy of its titles, labels and values on a
// page of the cell store, in one fixed layout that the data look points at.
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "acc.h"
#include "graph.h"
#include "vdm.h"
#include "vz_core.h"

namespace {

using namespace vdm;

constexpr char kModule[] = "Vdm_dsht";
// Together with the next three constants this fixes the layout: values start at row 36, column 3,
// with series labels in the column to their left and group labels in the row above. Series 2,
// group 1 is therefore at row 38, column 4.
constexpr INT16 kFirstValueRow = 36;
constexpr INT16 kFirstValueCol = 3;
constexpr INT16 kSeriesLabelCol = 2;
constexpr INT16 kGroupLabelRow = 35;

// The seven summary items: where the data look keeps each, its cell in the
// standard layout and the index the host's summary callback knows it by.
struct SummaryItem {
    CellPos DataLook::*pos;
    CellPos cell;
    INT16 hostIndex;
};

enum Summary { kTitle, kSubTitle, kFootNote, kSeriesTitle, kGroupsTitle, kY1Title, kY2Title };

// Indexed by Summary, so the order of the rows must match the enum. The host's numbers skip 5 (the
// Y1 title is 6), which is why the enum value itself cannot be passed to the callback.
constexpr SummaryItem kSummary[] = {
    {&DataLook::title, {1, 1}, 0},       {&DataLook::subTitle, {2, 1}, 1},
    {&DataLook::footNote, {3, 1}, 2},    {&DataLook::seriesTitle, {5, 1}, 3},
    {&DataLook::groupsTitle, {4, 2}, 4}, {&DataLook::y1Title, {2, 2}, 6},
    {&DataLook::y2Title, {3, 2}, 7},
};

constexpr CellPos kSeriesLabelStart = {kFirstValueRow, kSeriesLabelCol};
constexpr CellPos kGroupLabelStart = {kGroupLabelRow, kFirstValueCol};

bool Same(const CellPos &a, const CellPos &b) { return a.row == b.row && a.column == b.column; }

// The graph's sheet page while it still is one: a page list freed under
// the graph must not leave it writing into a page that is now another's.
INT16 SheetPage(Graph *graph) {
    if (!graph || !graph->nDataSheetPage) return 0;
    const PageHeader *header = PageOf(graph->nDataSheetPage);
    // Clearing the number makes the setters and getters refuse the lost page, and lets
    // InitSendData add a new one.
    if (!header || header->owner != graph) graph->nDataSheetPage = 0;
    return graph->nDataSheetPage;
}

// A sheet position from a base and a 0-based index; false past the sheet.
bool Offset(INT16 base, INT32 index, INT16 *out) {
    // Added in 32 bits so that the limit can be tested before narrowing: from base 36, index 32731
    // gives 32767 and passes, while 32732 is refused and leaves the output unset.
    const INT32 at = base + index;
    if (index < 0 || at > INT16_MAX) return false;
    *out = static_cast<INT16>(at);
    return true;
}

// On false, the row may already be set while the column is not, so neither may be used.
bool ValueCell(INT16 series, INT16 group, INT16 *row, INT16 *col) {
    return Offset(kFirstValueRow, series, row) && Offset(kFirstValueCol, group, col);
}

// Cells written here keep the format and justification they had; a null
// value empties the cell.
template <typename T, typename Assign>
INT16 StoreKeepingFormat(INT16 page, INT16 row, INT16 col, const T *value, Assign assign) {
    if (!value) {
        InitCell(page, row, col);
        return 1;
    }
    // The old record has to be read before the assignment replaces it, as its format and
    // justification are passed on to the new content.
    VdmCell old;
    GetCellRecord(page, row, col, &old);
    return assign(page, row, col, value, old.format, old.just);
}

INT16 StoreText(INT16 page, INT16 row, INT16 col, const char *text) {
    return StoreKeepingFormat(page, row, col, text, AssignString);
}

INT16 StoreReal(INT16 page, INT16 row, INT16 col, const REAL *value) {
    // AssignReal takes the number by value, so the lambda adapts it to the pointer form that lets
    // a null mean "empty the cell".
    return StoreKeepingFormat(page, row, col, value,
                              [](INT16 p, INT16 r, INT16 c, const REAL *v, BYTE f, BYTE j) {
                                  return AssignReal(p, r, c, *v, f, j);
                              });
}

// The optional record lets a caller check the cell's type without fetching it a second time.
INT16 ReadText(INT16 page, INT16 row, INT16 col, char *text, VdmCell *cell = nullptr) {
    VdmCell found;
    GetCellRecord(page, row, col, &found);
    GetCellAsString(&found, text);
    if (cell) *cell = found;
    return 1;
}

void ClearText(char *text) {
    if (text) text[0] = '\0';
}

// Both raw limits go to zero together when a value changes, so that none derived from the earlier
// values remain.
void ForgetY1Limits(Graph *graph) {
    ScaleSettings &y1 = graph->DLObj.scales[1];
    y1.fRawMin = y1.fRawMax = 0.0;
}

// The bounds live twice, in the data look and in range-list entry 0, and are kept equal here. If
// the list is empty and cannot grow, only the data look's copy is set. The entry's page is left to
// SetStandardRange.
void SetRangeBounds(DataLook &look, INT16 firstRow, INT16 firstCol, INT16 lastRow, INT16 lastCol) {
    look.firstRow = firstRow;
    look.firstColumn = firstCol;
    look.lastRow = lastRow;
    look.lastColumn = lastCol;
    if (VarCount(look.rangeList) < 1 && !VarResize(look.rangeList, 1)) return;
    RangeEntry &e = look.rangeList.items[0];
    e.firstRow = firstRow;
    e.firstColumn = firstCol;
    e.lastRow = lastRow;
    e.lastColumn = lastCol;
}

// The data range and range-list entry 0 for the host's series and groups.
void SetStandardRange(Graph *graph) {
    const GraphDataInfo &info = graph->data.info;
    DataLook &look = graph->DLObj;
    // The last positions are inclusive: 4 series and 3 groups give rows 36 to 39 and columns 3 to
    // 5. With no series the last row is 35, one before the first.
    SetRangeBounds(look, kFirstValueRow, kFirstValueCol,
                   static_cast<INT16>(kFirstValueRow - 1 + info.nRows),
                   static_cast<INT16>(kFirstValueCol - 1 + info.nColumns));
    if (VarCount(look.rangeList) >= 1) look.rangeList.items[0].page = graph->nDataSheetPage;
}

// Tests only the top left corner, so a range of another size still counts as standard.
bool RangeIsStandard(const DataLook &look) {
    return look.firstRow == kFirstValueRow && look.firstColumn == kFirstValueCol;
}

INT16 SetSummary(Graph *graph, Summary item, const char *text) {
    const INT16 page = SheetPage(graph);
    if (!page) return 0;
    const SummaryItem &s = kSummary[item];
    // The data look is pointed at the standard cell before the write, so the position is set even
    // when the text is null or the store fails.
    graph->DLObj.*s.pos = s.cell;
    return StoreText(page, s.cell.row, s.cell.column, text);
}

INT16 GetSummary(Graph *graph, Summary item, char *text, bool setPosition = false) {
    const INT16 page = SheetPage(graph);
    // Cleared before the page test, so that a caller who ignores the result finds an empty string
    // rather than old contents. The text is read from the standard cell, not from wherever the
    // data look points.
    ClearText(text);
    if (!page) return 0;
    const SummaryItem &s = kSummary[item];
    if (setPosition) graph->DLObj.*s.pos = s.cell;
    return ReadText(page, s.cell.row, s.cell.column, text);
}

// The cell of series label s (column 2, row 36 + s) or group label g (row
// 35, column 3 + g); false past the sheet.
bool LabelCell(bool series, INT16 index, INT16 *row, INT16 *col) {
    *row = kGroupLabelRow;
    *col = kSeriesLabelCol;
    // Both outputs were preset to the label row and label column; only the one that varies with
    // the index is replaced.
    return series ? Offset(kFirstValueRow, index, row) : Offset(kFirstValueCol, index, col);
}

// The standard range is re-established first when the range lies elsewhere.
INT16 SetLabel(Graph *graph, bool series, INT16 index, const char *text) {
    INT16 row, col;
    if (!SheetPage(graph) || !LabelCell(series, index, &row, &col)) return 0;
    // SheetPage has already confirmed the page, so InitSendData adds none here and only resets the
    // range to the host's series and groups.
    if (!RangeIsStandard(graph->DLObj)) InitSendData(graph);
    if (series)
        graph->DLObj.seriesLabelStart = kSeriesLabelStart;
    else
        graph->DLObj.groupLabelStart = kGroupLabelStart;
    return StoreText(graph->nDataSheetPage, row, col, text);
}

INT16 GetLabel(Graph *graph, bool series, INT16 index, char *text) {
    INT16 row, col;
    ClearText(text);
    if (!SheetPage(graph) || !LabelCell(series, index, &row, &col)) return 0;
    return ReadText(graph->nDataSheetPage, row, col, text);
}

// Asks a host text callback into a terminated 256-byte buffer; empty when
// it gave nothing.
template <typename Ask>
void AskText(char (&buffer)[VDM_TEXT_BYTES], Ask ask) {
    // Zeroing first covers a callback that reports success without writing anything, and the last
    // byte is set afterwards in case it filled all the bytes without a terminator.
    std::memset(buffer, 0, sizeof buffer);
    if (!ask(buffer)) buffer[0] = '\0';
    buffer[VDM_TEXT_BYTES - 1] = '\0';
}

// Copies the written cells of a rectangle to an empty place; only the
// source's chunks are visited, however large the rectangle.
void CopyBlock(INT16 srcPage, INT16 srcRow, INT16 srcCol, INT16 dstPage, INT16 dstRow,
               INT16 dstCol, INT32 rows, INT32 cols) {
    if (rows <= 0 || cols <= 0) return;
    std::vector<std::pair<INT16, INT16>> origins;
    // The list is taken before copying starts, so chunks created for the destination, which shift
    // directory positions, cannot disturb the walk.
    ChunkOrigins(srcPage, origins);
    const INT32 lastRow = srcRow + rows - 1, lastCol = srcCol + cols - 1;
    for (const auto &[rowBase, colBase] : origins) {
        // The four bounds are the overlap of this chunk with the rectangle. A chunk outside it
        // gets a start beyond its end, and the loops below copy nothing.
        const INT32 r0 = rowBase > srcRow ? rowBase : srcRow;
        const INT32 r1 = rowBase + kChunkSide - 1 < lastRow ? rowBase + kChunkSide - 1 : lastRow;
        const INT32 c0 = colBase > srcCol ? colBase : srcCol;
        const INT32 c1 = colBase + kChunkSide - 1 < lastCol ? colBase + kChunkSide - 1 : lastCol;
        // Each cell keeps its distance from the corner: with source row 5 and destination row 36,
        // row 7 goes to row 38.
        for (INT32 r = r0; r <= r1; ++r)
            for (INT32 c = c0; c <= c1; ++c)
                CopyCell(srcPage, static_cast<INT16>(r), static_cast<INT16>(c), dstPage,
                         static_cast<INT16>(dstRow + r - srcRow), static_cast<INT16>(dstCol + c - srcCol));
    }
}

// The data sheet's cells of the standard layout, moved from the data look's
// positions to a scratch page.
void GatherStandard(Graph *graph, INT16 page, INT16 scratch) {
    const DataLook &look = graph->DLObj;
    for (const SummaryItem &s : kSummary) {
        const CellPos &from = look.*s.pos;
        CopyCell(page, from.row, from.column, scratch, s.cell.row, s.cell.column);
    }
    // Series labels are taken to run down to the last data row: starting at row 10 with the last
    // row 13 they are 4, and land in rows 36 to 39. A start below the last row gives a count of
    // zero or less, which CopyBlock ignores. Group labels work the same way along the columns.
    const INT32 series = look.lastRow - look.seriesLabelStart.row + 1;
    CopyBlock(page, look.seriesLabelStart.row, look.seriesLabelStart.column, scratch,
              kFirstValueRow, kSeriesLabelCol, series, 1);
    const INT32 groups = look.lastColumn - look.groupLabelStart.column + 1;
    CopyBlock(page, look.groupLabelStart.row, look.groupLabelStart.column, scratch,
              kGroupLabelRow, kFirstValueCol, 1, groups);
    CopyBlock(page, look.firstRow, look.firstColumn, scratch, kFirstValueRow, kFirstValueCol,
              look.lastRow - look.firstRow + 1, look.lastColumn - look.firstColumn + 1);
}

void SetStandardLook(DataLook &look) {
    // The range moves without changing its size: rows 5 to 8 become 36 to 39, as 8 + 36 - 5 is 39.
    // The old bounds are read as arguments before SetRangeBounds overwrites them.
    SetRangeBounds(look, kFirstValueRow, kFirstValueCol,
                   static_cast<INT16>(look.lastRow + kFirstValueRow - look.firstRow),
                   static_cast<INT16>(look.lastColumn + kFirstValueCol - look.firstColumn));
    for (const SummaryItem &s : kSummary) look.*s.pos = s.cell;
    look.seriesLabelStart = kSeriesLabelStart;
    look.groupLabelStart = kGroupLabelStart;
}

// The page a chart file brought becomes the graph's data sheet, whether or
// not its cells must move: a sheet already in the standard layout is the
// chart's own sheet as it stands. A null page header names nothing.
PageHeader *AdoptLoadedSheet(Graph *graph) {
    const DataStorage &storage = graph->data.storage;
    // The last page in the storage's list is the one adopted. The index needs at least one page,
    // which CorrectDataLocation checks beforehand.
    const INT16 page = storage.pPageNumbers[storage.nPages - 1];
    PageHeader *header = PageOf(page);
    if (!header) return nullptr;
    // Ownership is what SheetPage tests; without it the next access would drop the page number
    // again.
    header->owner = graph;
    graph->nDataSheetPage = page;
    return header;
}

}  // namespace

namespace vzcore {

// With a value callback the host's data is copied in at once; without one
// the host fills the sheet through the setters.
INT16 StartCellStoreTransfer(Graph *graph) {
    // A store that cannot open is reported as kErrWrite and a missing sheet page as kErrNoMemory;
    // 0 means success.
    if (!InitVirtual()) return kErrWrite;
    const INT16 page = graph->data.info.pfnValue ? InitCB2VDM(graph) : InitSendData(graph);
    return page ? 0 : kErrNoMemory;
}

}  // namespace vzcore

extern "C" {

// Makes sure the graph has a sheet page and puts the range back to the standard place and the
// host's size. An existing page keeps its cells, so repeated calls are harmless to the data.
INT16 InitSendData(Graph *graph) {
    if (!_FailNIL(graph, "pGraph", kModule, __LINE__)) return 0;
    if (!SheetPage(graph)) {
        const INT16 page = AddPage2Storage(&graph->data.storage);
        if (!page) return 0;
        // The owner must be set before anything calls SheetPage, which would otherwise treat the
        // new page as someone else's.
        PageOf(page)->owner = graph;
        graph->nDataSheetPage = page;
    }
    SetStandardRange(graph);
    return graph->nDataSheetPage;
}

INT16 InitCB2VDM(Graph *graph) {
    if (!_FailNIL(graph, "pGraph", kModule, __LINE__)) return 0;
    // Cleaning first keeps cells of an earlier, larger data set from surviving around the new one.
    if (SheetPage(graph)) CleanPage(graph->nDataSheetPage);
    // The sheet page must exist before the three fills below, because the setters they use return
    // 0 without it. Their own results are not passed on: the page number is returned even if a
    // single item could not be stored.
    if (!InitSendData(graph)) return 0;
    SetGraphStrings(graph);
    SetGraphLabels(graph);
    SetGraphData(graph);
    return graph->nDataSheetPage;
}

INT16 SetGraphStrings(Graph *graph) {
    if (!graph || !graph->data.info.pfnSummary) return 0;
    const GraphDataInfo &info = graph->data.info;
    bool ok = true;
    for (INT16 item = kTitle; item <= kY2Title; ++item) {
        char text[VDM_TEXT_BYTES];
        AskText(text, [&](char *b) {
            return info.pfnSummary(kSummary[item].hostIndex, b, VDM_TEXT_BYTES, info.pContext);
        });
        // The call stands left of "&& ok" so that it runs after an earlier failure too; one bad
        // item does not keep the rest from being copied. The other fill loops do the same. An item
        // the host does not supply is stored as empty text.
        ok = SetSummary(graph, static_cast<Summary>(item), text) != 0 && ok;
    }
    return ok ? 1 : 0;
}

INT16 SetGraphLabels(Graph *graph) {
    if (!graph) return 0;
    const GraphDataInfo &info = graph->data.info;
    bool ok = info.pfnString != nullptr;
    for (INT16 s = 0; info.pfnString && s < info.nRows; ++s) {
        char text[VDM_TEXT_BYTES];
        // The callback takes the group first and the series second, with -1 for the one not meant:
        // (-1, 2) asks for the label of series 2 and, below, (2, -1) for that of group 2.
        AskText(text, [&](char *b) { return info.pfnString(-1, s, b, VDM_TEXT_BYTES, info.pContext); });
        ok = SetGraphSeriesLabel(graph, s, text) != 0 && ok;
    }
    for (INT16 g = 0; info.pfnString && g < info.nColumns; ++g) {
        char text[VDM_TEXT_BYTES];
        AskText(text, [&](char *b) { return info.pfnString(g, -1, b, VDM_TEXT_BYTES, info.pContext); });
        ok = SetGraphGroupsLabel(graph, g, text) != 0 && ok;
    }
    // These positions are set even without a string callback, in which case the function still
    // returns 0.
    graph->DLObj.seriesTitle = kSummary[kSeriesTitle].cell;
    graph->DLObj.groupsTitle = kSummary[kGroupsTitle].cell;
    return ok ? 1 : 0;
}

INT16 SetGraphData(Graph *graph) {
    if (!graph || !graph->data.info.pfnValue) return 0;
    const GraphDataInfo &info = graph->data.info;
    bool ok = true;
    for (INT16 s = 0; s < info.nRows; ++s)
        for (INT16 g = 0; g < info.nColumns; ++g) {
            // Here the order is series, then group, the reverse of the string callback. A value
            // the host declines is stored as 0.0, not left as an empty cell.
            REAL value = 0.0;
            if (!info.pfnValue(s, g, &value, info.pContext)) value = 0.0;
            ok = SetGraphRowColData(graph, s, g, value) != 0 && ok;
        }
    // Tested again because the range entry carries the sheet's page number.
    if (SheetPage(graph)) SetStandardRange(graph);
    return ok ? 1 : 0;
}

INT16 SetGraphTitle(Graph *graph, const char *text) { return SetSummary(graph, kTitle, text); }
INT16 SetGraphSubTitle(Graph *graph, const char *text) { return SetSummary(graph, kSubTitle, text); }
INT16 SetGraphFootNote(Graph *graph, const char *text) { return SetSummary(graph, kFootNote, text); }
INT16 SetGraphSeriesTitle(Graph *graph, const char *text) {
    return SetSummary(graph, kSeriesTitle, text);
}
INT16 SetGraphGroupsTitle(Graph *graph, const char *text) {
    return SetSummary(graph, kGroupsTitle, text);
}
INT16 SetGraphY1AxisTitle(Graph *graph, const char *text) { return SetSummary(graph, kY1Title, text); }
INT16 SetGraphY2AxisTitle(Graph *graph, const char *text) { return SetSummary(graph, kY2Title, text); }

INT16 GetGraphTitle(Graph *graph, char *text) { return GetSummary(graph, kTitle, text); }
INT16 GetGraphSubTitle(Graph *graph, char *text) { return GetSummary(graph, kSubTitle, text, true); }
INT16 GetGraphFootNote(Graph *graph, char *text) { return GetSummary(graph, kFootNote, text, true); }
INT16 GetGraphSeriesTitle(Graph *graph, char *text) { return GetSummary(graph, kSeriesTitle, text); }
INT16 GetGraphGroupsTitle(Graph *graph, char *text) { return GetSummary(graph, kGroupsTitle, text); }
INT16 GetGraphY1AxisTitle(Graph *graph, char *text) { return GetSummary(graph, kY1Title, text); }
INT16 GetGraphY2AxisTitle(Graph *graph, char *text) { return GetSummary(graph, kY2Title, text); }

INT16 SetGraphSeriesLabel(Graph *graph, INT16 series, const char *text) {
    return SetLabel(graph, true, series, text);
}

INT16 SetGraphGroupsLabel(Graph *graph, INT16 group, const char *text) {
    return SetLabel(graph, false, group, text);
}

INT16 GetGraphSeriesLabel(Graph *graph, INT16 series, char *text) {
    return GetLabel(graph, true, series, text);
}

INT16 GetGraphGroupsLabel(Graph *graph, INT16 group, char *text) {
    return GetLabel(graph, false, group, text);
}

// Level n of D nested levels (1 the base groups) lies in row 36 - n; its
// column counts the positions in mixed radix, level 1 fastest.
INT16 LocateVDMCellFromMDData(Graph *graph, INT16 level, const INT16 *positions, INT16 *row,
                              INT16 *column) {
    if (!graph) return 0;
    return vzacc::LocateMDCell(graph->ownLevelTables[0], graph->data.info.nNestedLevels, level,
                               positions, row, column);
}

INT16 SetGraphMDGroupsLabel(Graph *graph, INT16 level, const INT16 *positions, const char *text) {
    INT16 row, col;
    if (!SheetPage(graph) || !LocateVDMCellFromMDData(graph, level, positions, &row, &col)) return 0;
    // Whichever level was written, the start stays at the base level's row 35; outer levels lie
    // above it, level 2 in row 34.
    graph->DLObj.groupLabelStart = kGroupLabelStart;
    return StoreText(graph->nDataSheetPage, row, col, text);
}

INT16 GetGraphMDGroupsLabel(Graph *graph, INT16 level, const INT16 *positions, char *text) {
    INT16 row, col;
    ClearText(text);
    if (!SheetPage(graph) || !LocateVDMCellFromMDData(graph, level, positions, &row, &col)) return 0;
    return ReadText(graph->nDataSheetPage, row, col, text);
}

// A null value empties the cell, which SetGraphRowColData cannot do, as it passes the address of
// its own argument.
INT16 _SetGraphRowColData(Graph *graph, INT16 series, INT16 group, const REAL *value) {
    INT16 row, col;
    if (!SheetPage(graph) || !ValueCell(series, group, &row, &col)) return 0;
    if (!RangeIsStandard(graph->DLObj)) InitSendData(graph);
    ForgetY1Limits(graph);
    return StoreReal(graph->nDataSheetPage, row, col, value);
}

INT16 SetGraphRowColData(Graph *graph, INT16 series, INT16 group, REAL value) {
    return _SetGraphRowColData(graph, series, group, &value);
}

INT16 SetGraphRowColString(Graph *graph, INT16 series, INT16 group, const char *text) {
    INT16 row, col;
    if (!SheetPage(graph) || !ValueCell(series, group, &row, &col)) return 0;
    ForgetY1Limits(graph);
    return StoreText(graph->nDataSheetPage, row, col, text);
}

INT16 GetGraphRowColData(Graph *graph, INT16 series, INT16 group, REAL *value) {
    INT16 row, col;
    if (!SheetPage(graph) || !ValueCell(series, group, &row, &col)) return 0;
    ForgetY1Limits(graph);
    VdmCell cell;
    GetCellRecord(graph->nDataSheetPage, row, col, &cell);
    // Text and empty cells return 0 and leave the caller's value untouched. A null value pointer
    // turns the call into a plain test for a number.
    if (cell.type != kReal) return 0;
    if (value) *value = cell.data.rValue;
    return 1;
}

INT16 GetGraphRowColString(Graph *graph, INT16 series, INT16 group, char *text) {
    INT16 row, col;
    ClearText(text);
    if (!SheetPage(graph) || !ValueCell(series, group, &row, &col)) return 0;
    VdmCell cell;
    ReadText(graph->nDataSheetPage, row, col, text, &cell);
    // The result says whether the cell is text; for another type the buffer still holds what
    // GetCellAsString made of it.
    return cell.type == kText ? 1 : 0;
}

// Returns 0 for a number, 1 for text and 2 for anything else, including a graph without a sheet
// and a position past its end.
INT16 GetCellType(Graph *graph, INT16 series, INT16 group) {
    INT16 row, col;
    if (!SheetPage(graph) || !ValueCell(series, group, &row, &col)) return 2;
    VdmCell cell;
    GetCellRecord(graph->nDataSheetPage, row, col, &cell);
    return cell.type == kReal ? 0 : cell.type == kText ? 1 : 2;
}

INT16 GetDataRange(Graph *graph, INT16 *firstRow, INT16 *firstColumn, INT16 *lastRow,
                   INT16 *lastColumn) {
    if (!SheetPage(graph)) return 0;
    const DataLook &look = graph->DLObj;
    // Each output is optional; a null pointer just skips that bound.
    if (firstRow) *firstRow = look.firstRow;
    if (firstColumn) *firstColumn = look.firstColumn;
    if (lastRow) *lastRow = look.lastRow;
    if (lastColumn) *lastColumn = look.lastColumn;
    return 1;
}

// The pointers are inputs only and all four are required. A range that does not start at row 36,
// column 3 lasts only until the next number or label setter, which restores the standard one
// through InitSendData.
INT16 SetDataRange(Graph *graph, INT16 *firstRow, INT16 *firstColumn, INT16 *lastRow,
                   INT16 *lastColumn) {
    if (!SheetPage(graph) || !firstRow || !firstColumn || !lastRow || !lastColumn) return 0;
    SetRangeBounds(graph->DLObj, *firstRow, *firstColumn, *lastRow, *lastColumn);
    return 1;
}

// Returns 1 when the range's corner, the seven summary positions and both label starts are all
// standard. The range's end is not compared, since it depends on the amount of data.
INT16 GoodDLObj(Graph *graph) {
    if (!graph) return 0;
    const DataLook &look = graph->DLObj;
    if (!RangeIsStandard(look)) return 0;
    for (const SummaryItem &s : kSummary)
        if (!Same(look.*s.pos, s.cell)) return 0;
    return Same(look.seriesLabelStart, kSeriesLabelStart) &&
           Same(look.groupLabelStart, kGroupLabelStart);
}

// A sheet read from a chart file may keep its cells anywhere; they move to
// the standard layout through a scratch page.
INT16 CorrectDataLocation(Graph *graph) {
    if (!graph) return 0;
    const DataStorage &storage = graph->data.storage;
    if (!storage.pPageNumbers || storage.nPages < 1) return 0;
    if (GoodDLObj(graph)) {
        AdoptLoadedSheet(graph);
        return 0;
    }
    // The scratch page is obtained before anything is changed, so when none is to be had the
    // loaded sheet and its data look stay as they were.
    const INT16 scratch = NewPage(graph);
    if (!scratch) return 0;
    if (!AdoptLoadedSheet(graph)) {
        DisposePage(scratch);
        return 0;
    }
    const INT16 page = graph->nDataSheetPage;
    // The order matters: gathering needs the old positions, which SetStandardLook overwrites, and
    // the sheet may be cleaned only once its cells are on the scratch page.
    GatherStandard(graph, page, scratch);
    SetStandardLook(graph->DLObj);
    CleanPage(page);
    const DataLook &look = graph->DLObj;
    // By now the bounds are the standard ones. The minimums of 35 rows and 2 columns keep the
    // titles and series labels inside the block even when the data range is empty; with data up to
    // row 39 and column 5 the block is 39 by 5.
    const INT32 rows = look.lastRow > kGroupLabelRow ? look.lastRow : kGroupLabelRow;
    const INT32 cols = look.lastColumn > kSeriesLabelCol ? look.lastColumn : kSeriesLabelCol;
    CopyBlock(scratch, 1, 1, page, 1, 1, rows, cols);
    DisposePage(scratch);
    return 0;
}

}  // extern "C"
