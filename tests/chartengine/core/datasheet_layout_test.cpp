// The data sheet: the host's data copied in when its record asks for it,
// the setters and getters of titles, labels and values, nested-group
// locations and moving a sheet from a chart file into the standard layout.
#include <cstdio>
#include <cstring>
#include <string>

#include "cellstore_fixture.h"

namespace {

// A host of 3 series and 4 groups whose values and texts follow from their
// positions.
struct Host {
    // Counts each call of Value, answered or not, so a test can tell how often the host was asked.
    int valueCalls = 0;
    // When false, Value returns 0 and leaves the destination unwritten, as a host without data
    // would.
    bool answerValues = true;
};

// Gives each cell of the 3 by 4 host its own number, for example 23.5 for series 2, group 3. The
// half is exact in binary, so the tests may compare with equality.
REAL HostValue(INT16 s, INT16 g) { return s * 10.0 + g + 0.5; }

// Takes row before column, the reverse of Label below; mixing up the two orders would transpose
// the data.
INT16 Value(INT16 row, INT16 column, REAL *v, void *context) {
    auto *host = static_cast<Host *>(context);
    ++host->valueCalls;
    if (!host->answerValues) return 0;
    *v = HostValue(row, column);
    return 1;
}

// A negative column asks for the label of series number row, a negative row for the label of group
// number column. The snprintf calls are bounded by size, and the comma operator then returns 1.
INT16 Label(INT16 column, INT16 row, char *t, INT16 size, void *) {
    if (column < 0) return std::snprintf(t, size, "series %d", row), 1;
    if (row < 0 && column == 2) return 0;  // one label the host does not give
    return std::snprintf(t, size, "group %d", column), 1;
}

INT16 Summary(INT16 index, char *t, INT16 size, void *) {
    // Index 7 stands for the Y2 axis title, which therefore reads back empty after the transfer.
    if (index == 7) return 0;
    return std::snprintf(t, size, "summary %d", index), 1;
}

// Leaves the number-format and page callbacks null, so SetGraphDataInfo answers 0 for this record
// although it installs it. The tests go by the sheet page instead of that answer.
GraphDataInfo HostRecord(Host *host) {
    GraphDataInfo info{};
    info.pfnValue = Value;
    info.pfnString = Label;
    info.pfnSummary = Summary;
    info.nPages = 1;
    info.nRows = 3;
    info.nColumns = 4;
    info.pContext = host;
    info.nTransferCount = 1;
    return info;
}

// Adds a graph to the cell store fixture. The store has to be set up before the graph is
// allocated, and the graph is freed before the store is torn down, because the graph's sheet is a
// page of that store.
class SheetTest : public StoreTest {
protected:
    Graph *graph = nullptr;

    void SetUp() override {
        StoreTest::SetUp();
        graph = AllocGraphPtr();
        ASSERT_NE(graph, nullptr);
    }

    void TearDown() override {
        FreeGraphPtr(graph);
        StoreTest::TearDown();
    }

    // Drops the getter's result and relies on it to write terminated text in every case, since the
    // buffer starts uninitialised.
    std::string Got(INT16 (*getter)(Graph *, char *)) {
        char text[VDM_TEXT_BYTES];
        getter(graph, text);
        return text;
    }

    INT16 SheetPage() const { return graph->nDataSheetPage; }

    // A sheet without host data (transfer count set, no callbacks).
    void EmptySheet(INT16 series, INT16 groups) {
        GraphDataInfo info{};
        info.nRows = series;
        info.nColumns = groups;
        info.nTransferCount = 1;
        SetGraphDataInfo(graph, &info);
        // A fatal assertion in a helper leaves only the helper; the calling test would still run
        // on.
        ASSERT_GT(SheetPage(), 0);
    }
};

TEST_F(SheetTest, TransferCopiesTheHostsData) {
    Host host;
    GraphDataInfo info = HostRecord(&host);
    SetGraphDataInfo(graph, &info);
    const INT16 page = SheetPage();
    ASSERT_GT(page, 0);
    EXPECT_EQ(vdm::PageOf(page)->owner, graph);
    // The page number is held in two places, as the graph's data sheet page and in its storage
    // list.
    EXPECT_EQ(graph->data.storage.nPages, 1);
    EXPECT_EQ(graph->data.storage.pPageNumbers[0], page);

    INT16 firstRow, firstCol, lastRow, lastCol;
    ASSERT_EQ(GetDataRange(graph, &firstRow, &firstCol, &lastRow, &lastCol), 1);
    // In the standard layout the values start at row 36, column 3. Three series end at 36 + 3 - 1
    // = 38 and four groups at 3 + 4 - 1 = 6.
    EXPECT_EQ(firstRow, 36);
    EXPECT_EQ(firstCol, 3);
    EXPECT_EQ(lastRow, 38);
    EXPECT_EQ(lastCol, 6);
    // The first range list entry repeats the range and adds the page; both copies have to agree.
    const RangeEntry &entry = graph->DLObj.rangeList.items[0];
    EXPECT_EQ(entry.page, page);
    EXPECT_EQ(entry.firstRow, 36);
    EXPECT_EQ(entry.firstColumn, 3);
    EXPECT_EQ(entry.lastRow, 38);
    EXPECT_EQ(entry.lastColumn, 6);

    // One call for each of the 3 * 4 cells, none repeated.
    EXPECT_EQ(host.valueCalls, 12);
    for (INT16 s = 0; s < 3; ++s)
        for (INT16 g = 0; g < 4; ++g) {
            REAL v = -1;
            EXPECT_EQ(GetGraphRowColData(graph, s, g, &v), 1);
            EXPECT_EQ(v, HostValue(s, g));
            // Reads the store directly, so getter and setter cannot agree on a wrong place: series
            // 2, group 3 is row 38, column 6.
            EXPECT_EQ(Real(page, static_cast<INT16>(36 + s), static_cast<INT16>(3 + g)), v);
        }
    char text[VDM_TEXT_BYTES];
    GetGraphSeriesLabel(graph, 2, text);
    EXPECT_STREQ(text, "series 2");
    // Series labels stand in column 2, left of their values: 36 + 2 = 38.
    EXPECT_EQ(Text(page, 38, 2), "series 2");
    GetGraphGroupsLabel(graph, 3, text);
    EXPECT_STREQ(text, "group 3");
    // Group labels stand in row 35, above their values: 3 + 3 = 6.
    EXPECT_EQ(Text(page, 35, 6), "group 3");
    // The host declined this label, and the getter then gives an empty string.
    GetGraphGroupsLabel(graph, 2, text);
    EXPECT_STREQ(text, "");

    EXPECT_EQ(Got(GetGraphTitle), "summary 0");
    EXPECT_EQ(Text(page, 1, 1), "summary 0");
    EXPECT_EQ(Got(GetGraphSubTitle), "summary 1");
    EXPECT_EQ(Got(GetGraphFootNote), "summary 2");
    EXPECT_EQ(Got(GetGraphSeriesTitle), "summary 3");
    EXPECT_EQ(Text(page, 5, 1), "summary 3");
    EXPECT_EQ(Got(GetGraphGroupsTitle), "summary 4");
    EXPECT_EQ(Text(page, 4, 2), "summary 4");
    EXPECT_EQ(Got(GetGraphY1AxisTitle), "summary 6");
    EXPECT_EQ(Text(page, 2, 2), "summary 6");
    EXPECT_EQ(Got(GetGraphY2AxisTitle), "");
    EXPECT_EQ(GoodDLObj(graph), 1);

    // Installing again copies afresh into the same page.
    host.answerValues = false;
    // The host now refuses every value. The cells become real zeros, so the getter still answers
    // 1, and the 11.5 from the first transfer must be gone.
    SetGraphDataInfo(graph, &info);
    EXPECT_EQ(SheetPage(), page);
    REAL v = -1;
    EXPECT_EQ(GetGraphRowColData(graph, 1, 1, &v), 1);
    EXPECT_EQ(v, 0.0);
}

TEST_F(SheetTest, WithoutValueCallbackOnlyTheLayoutIsSet) {
    EmptySheet(2, 5);
    INT16 firstRow, firstCol, lastRow, lastCol;
    GetDataRange(graph, &firstRow, &firstCol, &lastRow, &lastCol);
    EXPECT_EQ(lastRow, 37);
    EXPECT_EQ(lastCol, 7);
    // GetCellType answers 0 for a number, 1 for text and 2 for an empty cell.
    EXPECT_EQ(GetCellType(graph, 0, 0), 2);
    EXPECT_EQ(SetGraphRowColString(graph, 0, 0, "n/a"), 1);
    EXPECT_EQ(GetCellType(graph, 0, 0), 1);
    char text[VDM_TEXT_BYTES];
    EXPECT_EQ(GetGraphRowColString(graph, 0, 0, text), 1);
    EXPECT_STREQ(text, "n/a");
    REAL v;
    // Reading text as a number answers 0.
    EXPECT_EQ(GetGraphRowColData(graph, 0, 0, &v), 0);
    EXPECT_EQ(SetGraphRowColData(graph, 0, 0, 4.25), 1);
    EXPECT_EQ(GetCellType(graph, 0, 0), 0);
    // Reading a number as a string also answers 0, yet the buffer receives the formatted number,
    // so the result tells the cell's kind and not whether text was written.
    EXPECT_EQ(GetGraphRowColString(graph, 0, 0, text), 0);
    EXPECT_STREQ(text, "4.25");
    // Through the pointer form, null empties the cell instead of storing a zero.
    EXPECT_EQ(_SetGraphRowColData(graph, 0, 0, nullptr), 1);
    EXPECT_EQ(GetCellType(graph, 0, 0), 2);
}

TEST_F(SheetTest, EverythingAnswersZeroWithoutASheet) {
    // Starts as "x" so that the empty string checked below must have been written by the getter.
    char text[VDM_TEXT_BYTES] = "x";
    REAL v = 0;
    INT16 a, b, c, d;
    const INT16 positions[2] = {1, 1};
    EXPECT_EQ(SetGraphTitle(graph, "t"), 0);
    EXPECT_EQ(GetGraphTitle(graph, text), 0);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(SetGraphSeriesLabel(graph, 0, "s"), 0);
    EXPECT_EQ(SetGraphRowColData(graph, 0, 0, 1.0), 0);
    EXPECT_EQ(GetGraphRowColData(graph, 0, 0, &v), 0);
    EXPECT_EQ(SetGraphMDGroupsLabel(graph, 1, positions, "m"), 0);
    EXPECT_EQ(GetDataRange(graph, &a, &b, &c, &d), 0);
    EXPECT_EQ(GetCellType(graph, 0, 0), 2);
    // None of the calls above may create a sheet as a side effect.
    EXPECT_EQ(SheetPage(), 0);
}

TEST_F(SheetTest, NullTitlesEmptyTheirOwnCellOnly) {
    EmptySheet(1, 1);
    ASSERT_EQ(SetGraphTitle(graph, "Sales"), 1);
    ASSERT_EQ(SetGraphSubTitle(graph, "2026"), 1);
    // The Y1 title lies at row 2, column 2, right beside the subtitle in column 1, which is why
    // clearing the subtitle is checked against it.
    ASSERT_EQ(SetGraphY1AxisTitle(graph, "EUR"), 1);
    EXPECT_EQ(SetGraphTitle(graph, nullptr), 1);
    EXPECT_EQ(Cell(SheetPage(), 1, 1).type, 0);
    EXPECT_EQ(SetGraphSubTitle(graph, nullptr), 1);
    EXPECT_EQ(Cell(SheetPage(), 2, 1).type, 0);
    EXPECT_EQ(Text(SheetPage(), 2, 2), "EUR");

    // Cells keep the format bytes they had.
    AssignString(SheetPage(), 3, 1, "old", 17, 2);
    SetGraphFootNote(graph, "new");
    // 17 and 2 are the format and just values that AssignString gave this cell before the new text
    // went in.
    EXPECT_EQ(Cell(SheetPage(), 3, 1).format, 17);
    EXPECT_EQ(Cell(SheetPage(), 3, 1).just, 2);

    // Reading the subtitle and footnote puts their positions back.
    graph->DLObj.subTitle = {9, 9};
    graph->DLObj.footNote = {8, 8};
    EXPECT_EQ(Got(GetGraphFootNote), "new");
    Got(GetGraphSubTitle);
    EXPECT_EQ(graph->DLObj.subTitle.row, 2);
    EXPECT_EQ(graph->DLObj.footNote.row, 3);
}

TEST_F(SheetTest, LabelsReestablishTheStandardRange) {
    EmptySheet(2, 2);
    // Moves the range away from the standard place first, so that the label setter has something
    // to put back.
    INT16 firstRow = 10, firstCol = 5, lastRow = 11, lastCol = 6;
    SetDataRange(graph, &firstRow, &firstCol, &lastRow, &lastCol);
    EXPECT_EQ(graph->DLObj.rangeList.items[0].firstRow, 10);
    // Index 1 goes to row 36 + 1 = 37, although the range began at row 10 when the call was made.
    ASSERT_EQ(SetGraphSeriesLabel(graph, 1, "B"), 1);
    EXPECT_EQ(graph->DLObj.firstRow, 36);
    EXPECT_EQ(graph->DLObj.firstColumn, 3);
    EXPECT_EQ(graph->DLObj.lastRow, 37);
    EXPECT_EQ(graph->DLObj.rangeList.items[0].firstColumn, 3);
    EXPECT_EQ(Text(SheetPage(), 37, 2), "B");
    EXPECT_EQ(SetGraphSeriesLabel(graph, 1, nullptr), 1);
    EXPECT_EQ(Cell(SheetPage(), 37, 2).type, 0);
}

TEST_F(SheetTest, ValuesForgetTheRawY1Limits) {
    EmptySheet(1, 1);
    // Nonzero limits make the reset to 0.0 visible.
    graph->DLObj.scales[1].fRawMin = -5.0;
    graph->DLObj.scales[1].fRawMax = 5.0;
    SetGraphRowColData(graph, 0, 0, 1.0);
    EXPECT_EQ(graph->DLObj.scales[1].fRawMin, 0.0);
    EXPECT_EQ(graph->DLObj.scales[1].fRawMax, 0.0);
}

// Nested group labels: level n in row 36 - n, columns in mixed radix with
// level 1 fastest.
TEST_F(SheetTest, NestedGroupLabelLocations) {
    // The two sizes multiply to 4 * 3 = 12, the number of groups in the record.
    INT16 sizes[MD_MAX_LEVELS] = {4, 3};
    GraphDataInfo info{};
    info.nRows = 1;
    info.nColumns = 12;
    info.nTransferCount = 1;
    info.nNestedLevels = 2;
    info.pLevelSizes = sizes;
    SetGraphDataInfo(graph, &info);
    sizes[0] = 99;  // the graph keeps its own copy

    struct Case {
        INT16 level;
        INT16 positions[2];
        INT16 row;
        INT16 column;
    };
    // Positions count from 1. Level 1 at {2, 3} gives column 3 + (2 - 1) + (3 - 1) * 4 = 12. Level
    // 2 at {1, 3} gives 3 + (3 - 1) = 5: the sizes of lower levels do not count, so the labels of
    // a level stand side by side.
    const Case cases[] = {
        {1, {2, 3}, 35, 12},
        {2, {1, 3}, 34, 5},
        {2, {1, 1}, 34, 3},
        {1, {4, 3}, 35, 14},
    };
    for (const Case &c : cases) {
        INT16 row = -1, column = -1;
        EXPECT_EQ(LocateVDMCellFromMDData(graph, c.level, c.positions, &row, &column), 1);
        EXPECT_EQ(row, c.row) << c.level;
        EXPECT_EQ(column, c.column) << c.level;
    }
    INT16 row, column;
    // One entry more than MD_MAX_LEVELS, for the call with level 33. Levels run from 1, so 0 is
    // refused as well.
    const INT16 positions[MD_MAX_LEVELS + 1] = {};
    EXPECT_EQ(LocateVDMCellFromMDData(graph, 33, positions, &row, &column), 0);
    EXPECT_EQ(LocateVDMCellFromMDData(graph, 0, positions, &row, &column), 0);

    // Sizes whose product leaves the sheet locate nothing.
    INT16 huge[MD_MAX_LEVELS];
    // From the third level on, one step alone would be worth 30000 * 30000 = 900,000,000 columns,
    // far beyond an INT16.
    for (INT16 &size : huge) size = 30000;
    info.nNestedLevels = MD_MAX_LEVELS;
    info.pLevelSizes = huge;
    SetGraphDataInfo(graph, &info);
    INT16 far[MD_MAX_LEVELS];
    for (INT16 &p : far) p = 2;
    EXPECT_EQ(LocateVDMCellFromMDData(graph, 1, far, &row, &column), 0);
    info.nNestedLevels = 2;
    info.pLevelSizes = sizes;
    // Restores the 4 overwritten with 99 above, because the next install copies the table anew.
    sizes[0] = 4;
    SetGraphDataInfo(graph, &info);

    const INT16 at[2] = {1, 3};
    ASSERT_EQ(SetGraphMDGroupsLabel(graph, 2, at, "2026"), 1);
    EXPECT_EQ(Text(SheetPage(), 34, 5), "2026");
    char text[VDM_TEXT_BYTES];
    EXPECT_EQ(GetGraphMDGroupsLabel(graph, 2, at, text), 1);
    EXPECT_STREQ(text, "2026");
    EXPECT_EQ(SetGraphMDGroupsLabel(graph, 33, positions, "x"), 0);
}

// A sheet from a chart file with its values at rows 10.. and columns 5..
// moves into the standard layout.
TEST_F(SheetTest, ChartFileSheetMovesToTheStandardLayout) {
    // Takes a page straight into the graph's storage without installing a record, so no standard
    // layout is set up.
    const INT16 page = AddPage2Storage(&graph->data.storage);
    ASSERT_GT(page, 0);
    DataLook &look = graph->DLObj;
    look.title = {1, 5};
    look.subTitle = {2, 5};
    look.footNote = {3, 5};
    look.seriesTitle = {4, 5};
    look.groupsTitle = {5, 5};
    look.y1Title = {6, 5};
    look.y2Title = {7, 5};
    // Labels adjoin the values: series labels one column to the left, group labels one row above.
    look.seriesLabelStart = {10, 4};
    look.groupLabelStart = {9, 5};
    look.firstRow = 10;
    look.firstColumn = 5;
    look.lastRow = 11;
    look.lastColumn = 7;
    const char *titles[] = {"T", "S", "F", "ST", "GT", "Y1", "Y2"};
    // The titles fill rows 1 to 7 of column 5, in the order of the positions set above.
    for (INT16 i = 0; i < 7; ++i) AssignString(page, static_cast<INT16>(1 + i), 5, titles[i], 0, 0);
    AssignString(page, 10, 4, "s0", 0, 0);
    AssignString(page, 11, 4, "s1", 0, 0);
    for (INT16 g = 0; g < 3; ++g) {
        char name[8];
        std::snprintf(name, sizeof name, "g%d", g);
        AssignString(page, 9, static_cast<INT16>(5 + g), name, 0, 0);
        for (INT16 s = 0; s < 2; ++s)
            AssignReal(page, static_cast<INT16>(10 + s), static_cast<INT16>(5 + g), s * 10 + g, 0, 0);
    }
    EXPECT_EQ(GoodDLObj(graph), 0);

    // The answer is 0 here and again below when there is nothing to move, so GoodDLObj is what
    // shows that the sheet moved.
    EXPECT_EQ(CorrectDataLocation(graph), 0);
    EXPECT_EQ(GoodDLObj(graph), 1);
    EXPECT_EQ(SheetPage(), page);
    // Two series and three groups keep their counts: 36 + 2 - 1 = 37 and 3 + 3 - 1 = 5.
    EXPECT_EQ(look.lastRow, 37);
    EXPECT_EQ(look.lastColumn, 5);
    EXPECT_EQ(look.rangeList.items[0].lastRow, 37);
    EXPECT_EQ(Got(GetGraphTitle), "T");
    EXPECT_EQ(Got(GetGraphSubTitle), "S");
    EXPECT_EQ(Got(GetGraphFootNote), "F");
    EXPECT_EQ(Got(GetGraphSeriesTitle), "ST");
    EXPECT_EQ(Got(GetGraphGroupsTitle), "GT");
    EXPECT_EQ(Got(GetGraphY1AxisTitle), "Y1");
    EXPECT_EQ(Got(GetGraphY2AxisTitle), "Y2");
    char text[VDM_TEXT_BYTES];
    GetGraphSeriesLabel(graph, 1, text);
    EXPECT_STREQ(text, "s1");
    GetGraphGroupsLabel(graph, 2, text);
    EXPECT_STREQ(text, "g2");
    for (INT16 s = 0; s < 2; ++s)
        for (INT16 g = 0; g < 3; ++g) {
            REAL v = -1;
            EXPECT_EQ(GetGraphRowColData(graph, s, g, &v), 1);
            EXPECT_EQ(v, s * 10 + g);
        }
    // The old places are empty and the scratch page is gone.
    EXPECT_EQ(Cell(page, 10, 5).type, 0);
    EXPECT_EQ(Cell(page, 7, 5).type, 0);
    // A scratch page still in use would hold this number and push the new page further up.
    const INT16 next = Page();
    EXPECT_EQ(next, page + 1);

    // A sheet already in the standard layout is left alone.
    EXPECT_EQ(CorrectDataLocation(graph), 0);
    EXPECT_EQ(Got(GetGraphTitle), "T");
}

// A page list freed under the graph takes the sheet with it; the page
// number, given to someone else, is not written through the graph.
TEST_F(SheetTest, FreedPageListLeavesNoSheetBehind) {
    EmptySheet(1, 1);
    const INT16 page = SheetPage();
    FreeStoragePages(&graph->data.storage);
    const INT16 other = Page();
    // The freed number has to be reused at once, or the checks below would not show a write
    // through the stale number.
    ASSERT_EQ(other, page);
    EXPECT_EQ(SetGraphTitle(graph, "stale"), 0);
    EXPECT_EQ(SetGraphRowColData(graph, 0, 0, 1.0), 0);
    // Row 1, column 1 is where the refused title would have landed on the other owner's page.
    EXPECT_EQ(Cell(other, 1, 1).type, 0);
    EXPECT_EQ(SheetPage(), 0);
    // A fresh sheet can be made afterwards; it gets the next number because the old one is taken.
    EXPECT_EQ(InitSendData(graph), other + 1);
}

// Freeing the graph gives its pages back.
TEST_F(SheetTest, FreeingTheGraphDisposesOfItsSheet) {
    EmptySheet(1, 1);
    const INT16 page = SheetPage();
    SetGraphTitle(graph, "gone with the graph");
    FreeGraphPtr(graph);
    // TearDown frees graph again, so the pointer must hold a live graph by then.
    graph = AllocGraphPtr();
    EXPECT_EQ(vdm::PageOf(page), nullptr);
}

}  // namespace
