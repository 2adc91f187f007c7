// The data look's life (its arrays, its range and the dual-axis split) and
// the exported face of its data-sheet positions.
#include <cstring>
#include <initializer_list>

#include "graph.h"
#include "vz_core.h"

namespace {

// Sets up, resets and releases the data look that a graph holds as DLObj, and reads or stores its
// cell positions and data range. AccInitDataLook has to run first, because the other routines
// count and index the arrays it initialises. AccNewDataLook later marks positions and ranges as
// unset with -1 but leaves the arrays allocated, and AccFreeDataLook gives them up. The DLGet and
// DLSet functions share two small helpers; the getter skips a null row or column pointer, so a
// caller may ask for just one half of a position.
void GetPos(const CellPos &pos, INT16 *row, INT16 *column) {
    if (row) *row = pos.row;
    if (column) *column = pos.column;
}

void SetPos(CellPos &pos, INT16 row, INT16 column) { pos = {row, column}; }

}  // namespace

extern "C" {

INT16 AccInitDataLook(DataLook *look) {
    bool ok = VarInit(look->rangeList, 1);
    if (ok) look->rangeList.items[0] = {0, 4, 4, 3, 3};
    // VarInit stands left of the && so that it still runs after an earlier failure; with ok first,
    // one failed array would leave the later ones uninitialised for AccFreeDataLook.
    ok = VarInit(look->serDepLook, 0) && ok;
    ok = VarInit(look->vaHighLight, 0) && ok;
    ok = VarInit(look->hiddenGroups, 0) && ok;
    // The last row and column lie one before the first, so the range starts out empty: 3 - 4 + 1 =
    // 0 rows and columns.
    look->firstRow = look->firstColumn = 4;
    look->lastRow = look->lastColumn = 3;
    look->title = {1, 1};
    look->subTitle = {1, 2};
    look->footNote = {1, 3};
    look->seriesTitle = {3, 1};
    look->groupsTitle = {1, 3};
    look->y1Title = {1, 4};
    look->y2Title = {5, 0};
    look->seriesLabelStart = {3, 2};
    look->groupLabelStart = {2, 3};
    // The positions above are filled in even when an array failed; 8 reports that at least one
    // did.
    return ok ? 0 : 8;
}

// Positions forget where the data were; the Y2-axis title keeps its
// column, range-list entries their pages.
INT16 AccNewDataLook(DataLook *look) {
    for (CellPos *pos : {&look->title, &look->subTitle, &look->footNote, &look->seriesTitle,
                         &look->groupsTitle, &look->y1Title, &look->seriesLabelStart,
                         &look->groupLabelStart})
        *pos = {-1, -1};
    look->y2Title.row = -1;
    look->firstRow = look->firstColumn = look->lastRow = look->lastColumn = -1;
    look->bTransposed = look->bReverseSeries = look->bReverseGroups = look->bItemsDownRows = 0;
    // The entries are blanked in place, so the list keeps its length.
    for (INT32 i = 0, n = VarCount(look->rangeList); i < n; ++i) {
        RangeEntry &e = look->rangeList.items[i];
        e.firstColumn = e.firstRow = e.lastColumn = e.lastRow = -1;
    }
    return 0;
}

void AccFreeDataLook(DataLook *look) {
    VarFree(look->rangeList);
    VarFree(look->serDepLook);
    // The areas are reached through the highlight entries, so they have to be freed before the
    // array that holds the pointers.
    for (INT32 i = 0, n = VarCount(look->vaHighLight); i < n; ++i) FreeAreaInst(look->vaHighLight.items[i].pArea);
    VarFree(look->vaHighLight);
    VarFree(look->hiddenGroups);
}

// An even split moves the upper half of the series to the second axis; a
// split the host made stays.
INT16 AssignDualY(INT16 seriesCount, DataLook *look) {
    // The caller's series count may exceed the records that exist; the smaller of the two bounds
    // both loops below.
    const INT32 records = VarCount(look->serDepLook);
    const INT32 n = seriesCount < records ? seriesCount : records;
    // One series cannot be divided between two axes, so 13 is returned and no flag changes.
    if (n <= 1) return 13;
    SerDepLook *s = look->serDepLook.items;
    // Any flag that differs from the first series' means a split is already there. Flags that are
    // all equal, even all on the second axis, count as no split and are assigned afresh.
    for (INT32 i = 1; i < n; ++i)
        if (s[i].bSecondAxis != s[0].bSecondAxis) return 0;
    // With an odd count the second axis gets the extra series: for n = 5, n / 2 is 2, so series 0
    // and 1 stay on the first axis and 2, 3 and 4 move.
    for (INT32 i = 0; i < n; ++i) s[i].bSecondAxis = i < n / 2 ? 0 : 1;
    return 0;
}

INT16 DemoteDataRange(DataLook *look) {
    if (!look->bRangeList) return 0;
    // The flag stays set on this failure, so the look still says it uses the list.
    if (VarCount(look->rangeList) < 1) return 10;
    // The first entry alone becomes the plain range; its page is not carried over, and the list
    // itself is left as it was.
    const RangeEntry &e = look->rangeList.items[0];
    look->firstRow = e.firstRow;
    look->firstColumn = e.firstColumn;
    look->lastRow = e.lastRow;
    look->lastColumn = e.lastColumn;
    look->bRangeList = 0;
    return 0;
}

void DLGetTitlePos(Graph *g, INT16 *row, INT16 *column) { GetPos(g->DLObj.title, row, column); }
void DLSetTitlePos(Graph *g, INT16 row, INT16 column) { SetPos(g->DLObj.title, row, column); }
void DLGetSubTitlePos(Graph *g, INT16 *row, INT16 *column) { GetPos(g->DLObj.subTitle, row, column); }
void DLSetSubTitlePos(Graph *g, INT16 row, INT16 column) { SetPos(g->DLObj.subTitle, row, column); }
void DLGetFootNotePos(Graph *g, INT16 *row, INT16 *column) { GetPos(g->DLObj.footNote, row, column); }
void DLSetFootNotePos(Graph *g, INT16 row, INT16 column) { SetPos(g->DLObj.footNote, row, column); }
void DLGetSeriesTitlePos(Graph *g, INT16 *row, INT16 *column) {
    GetPos(g->DLObj.seriesTitle, row, column);
}
void DLSetSeriesTitlePos(Graph *g, INT16 row, INT16 column) {
    SetPos(g->DLObj.seriesTitle, row, column);
}
void DLGetGroupsTitlePos(Graph *g, INT16 *row, INT16 *column) {
    GetPos(g->DLObj.groupsTitle, row, column);
}
void DLSetGroupsTitlePos(Graph *g, INT16 row, INT16 column) {
    SetPos(g->DLObj.groupsTitle, row, column);
}
void DLGetY1TitlePos(Graph *g, INT16 *row, INT16 *column) { GetPos(g->DLObj.y1Title, row, column); }
void DLSetY1TitlePos(Graph *g, INT16 row, INT16 column) { SetPos(g->DLObj.y1Title, row, column); }
void DLGetY2TitlePos(Graph *g, INT16 *row, INT16 *column) { GetPos(g->DLObj.y2Title, row, column); }
void DLSetY2TitlePos(Graph *g, INT16 row, INT16 column) { SetPos(g->DLObj.y2Title, row, column); }
void DLGetSeriesHeaderPos(Graph *g, INT16 *row, INT16 *column) {
    GetPos(g->DLObj.seriesLabelStart, row, column);
}
void DLSetSeriesHeaderPos(Graph *g, INT16 row, INT16 column) {
    SetPos(g->DLObj.seriesLabelStart, row, column);
}
void DLGetGroupsHeaderPos(Graph *g, INT16 *row, INT16 *column) {
    GetPos(g->DLObj.groupLabelStart, row, column);
}
void DLSetGroupsHeaderPos(Graph *g, INT16 row, INT16 column) {
    SetPos(g->DLObj.groupLabelStart, row, column);
}
void DLGetStacksHeaderPos(Graph *g, INT16 *row, INT16 *column) {
    GetPos(g->DLObj.stacksHeader, row, column);
}
void DLSetStacksHeaderPos(Graph *g, INT16 row, INT16 column) {
    SetPos(g->DLObj.stacksHeader, row, column);
}

void DLGetDataRange(Graph *g, INT16 *firstColumn, INT16 *firstRow, INT16 *lastColumn,
                    INT16 *lastRow) {
    // The parameters come column first but GetPos takes row first, hence the swapped order of the
    // pointers in both calls.
    GetPos({g->DLObj.firstRow, g->DLObj.firstColumn}, firstRow, firstColumn);
    GetPos({g->DLObj.lastRow, g->DLObj.lastColumn}, lastRow, lastColumn);
}

// Stores the plain range fields alone; bRangeList and the range list keep their values.
void DLSetDataRange(Graph *g, INT16 firstColumn, INT16 firstRow, INT16 lastColumn, INT16 lastRow) {
    g->DLObj.firstColumn = firstColumn;
    g->DLObj.firstRow = firstRow;
    g->DLObj.lastColumn = lastColumn;
    g->DLObj.lastRow = lastRow;
}

}  // extern "C"
