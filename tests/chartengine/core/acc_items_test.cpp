// Reads and writes at the selected position: value items, labels, summary
// texts, the cell-store edits and nested category levels.
#include "acc_fixture.h"

using namespace acctest;

namespace {

class Items : public AccTest, public ::testing::WithParamInterface<Mode> {
protected:
    bool Host() const { return GetParam() == Mode::kHost; }

    // The label of series (or group) i once selected.
    std::string Label(DataAccess *a, bool ofSeries, INT16 i, INT16 *status = nullptr) {
        char text[VDM_TEXT_BYTES] = "junk";
        EXPECT_EQ(ofSeries ? AccSetCurSeries(a, i) : AccSetCurGroups(a, i), 0);
        const INT16 st = ofSeries ? AccSeriesItemAsString(a, text, 0) : AccGroupsItemAsString(a, text, 0);
        if (status) *status = st;
        return text;
    }
    std::string SeriesLabel(DataAccess *a, INT16 s, INT16 *status = nullptr) {
        return Label(a, true, s, status);
    }
    std::string GroupLabel(DataAccess *a, INT16 g) { return Label(a, false, g); }
};

// Labels follow the series and groups, reversed and transposed; a missing
// label is an empty text and 1542.
TEST_P(Items, LabelsFollowTheSelection) {
    sheet = HostSheet::Grid(3, 4);
    sheet.rowLabels[2].clear();
    graph->DLObj.bReverseGroups = 1;
    Install(GetParam());
    {
        Bound b(graph);
        EXPECT_EQ(SeriesLabel(b.get(), 0), "R0");
        EXPECT_EQ(GroupLabel(b.get(), 0), "C3");
        EXPECT_EQ(GroupLabel(b.get(), 3), "C0");
        INT16 status = 0;
        EXPECT_EQ(SeriesLabel(b.get(), 2, &status), "");
        EXPECT_EQ(status, 1542);
    }
    graph->DLObj.bTransposed = 1;
    graph->DLObj.bReverseGroups = 0;
    Bound b(graph);
    ASSERT_EQ(AccSeriesCount(b.get()), 4);
    EXPECT_EQ(SeriesLabel(b.get(), 1), "C1");
    EXPECT_EQ(GroupLabel(b.get(), 1), "R1");
    char text[VDM_TEXT_BYTES];
    EXPECT_EQ(GetSeriesHeaderString(graph, 3, text), 0);
    EXPECT_STREQ(text, "C3");
    EXPECT_EQ(GetGroupHeaderString(graph, 0, text), 0);
    EXPECT_STREQ(text, "R0");
    EXPECT_EQ(GetGroupHeaderString(graph, 2, text), 0);
    EXPECT_STREQ(text, "");
}

// Summary items 0..8; 5 and 8 are the groups and series titles. In the
// cell store the series and groups titles change places when transposed.
TEST_P(Items, SummaryTexts) {
    sheet = HostSheet::Grid(2, 2);
    Install(GetParam());
    {
        Bound b(graph);
        const char *expected[9] = {"Title", "Sub", "Foot", "Series", "Groups", "Groups", "Y1", "Y2",
                                   "Series"};
        for (INT16 i = 0; i < 9; ++i) {
            char text[VDM_TEXT_BYTES] = "junk";
            EXPECT_EQ(AccSummaryItemAsString(b.get(), text, i), 0) << i;
            EXPECT_STREQ(text, expected[i]) << i;
        }
        char text[VDM_TEXT_BYTES] = "junk";
        EXPECT_EQ(AccSummaryItemAsString(b.get(), text, 9), 1542);
        EXPECT_STREQ(text, "");
    }
    if (Host()) return;
    graph->DLObj.bTransposed = 1;
    Bound b(graph);
    char text[VDM_TEXT_BYTES];
    AccSummaryItemAsString(b.get(), text, 3);
    EXPECT_STREQ(text, "Groups");
    AccSummaryItemAsString(b.get(), text, 4);
    EXPECT_STREQ(text, "Series");
}

// A host text ends at byte 255 even when the host fills all 256 bytes.
TEST_F(AccTest, HostTextsEndInsideTheirBuffer) {
    sheet = HostSheet::Grid(2, 2);
    sheet.nestedInfo[0] = {"C0"};
    Install(Mode::kHost);
    sheet.longText = "x";
    Bound b(graph);
    char text[VDM_TEXT_BYTES + 8];
    std::memset(text, 'y', sizeof text);
    ASSERT_EQ(AccSetCurNode(b.get(), 0, 0), 0);
    EXPECT_EQ(AccSeriesItemAsString(b.get(), text, 0), 0);
    EXPECT_EQ(std::strlen(text), 255u);
    EXPECT_EQ(AccSummaryItemAsString(b.get(), text, 0), 0);
    EXPECT_EQ(std::strlen(text), 255u);
    EXPECT_EQ(AccHalvornMDBaseGroupsItemAsString(b.get(), text, 0), 0);
    EXPECT_EQ(std::strlen(text), 253u);
    NestedCategoryInfo info;
    EXPECT_EQ(AccHalvornMDInfo(b.get(), &info, 0), 0);
    EXPECT_LE(info.entries[0].nLevelCount, MD_MAX_LEVELS);
    for (const MDLevelEntry &e : info.entries) EXPECT_EQ(e.szText[253], '\0');
}

INSTANTIATE_TEST_SUITE_P(BothModes, Items, ::testing::Values(Mode::kHost, Mode::kStore),
                         [](const auto &info) { return ModeName(info.param); });

class StoreItems : public AccTest {
protected:
    void SetUp() override {
        AccTest::SetUp();
        sheet = HostSheet::Grid(3, 3);
        Install(Mode::kStore);
    }
    INT16 page() const { return graph->nDataSheetPage; }
};

// Only long and real cells are values.
TEST_F(StoreItems, CellTypesAsValues) {
    AssignLong(page(), 36, 3, 7, 255, 255);
    AssignString(page(), 37, 3, "12", 255, 255);
    Bound b(graph);
    REAL v = -1;
    ASSERT_EQ(AccSetCurNode(b.get(), 0, 0), 0);
    EXPECT_EQ(AccQDItemAsReal(b.get(), &v, 0), 0);
    EXPECT_EQ(v, 7.0);
    ASSERT_EQ(AccSetCurNode(b.get(), 1, 0), 0);
    EXPECT_EQ(AccQDItemAsReal(b.get(), &v, 0), 1542);
    EXPECT_EQ(v, 0.0);
    char text[VDM_TEXT_BYTES];
    EXPECT_EQ(AccQDItemAsString(b.get(), text, 0), 0);
    EXPECT_STREQ(text, "12");
    ASSERT_EQ(AccSetCurNode(b.get(), 2, 2), 0);
    EXPECT_EQ(AccQDItemAsString(b.get(), text, 0), 0);
    EXPECT_STREQ(text, "203");
    EXPECT_EQ(AccQDItemAsReal(b.get(), &v, 5), 1542);
}

// Writes through the binding land where reads find them; labels are
// stored as texts.
TEST_F(StoreItems, WritesAndLabels) {
    graph->DLObj.nFormatVariant = 1;   // two items across: 3 columns hold one group
    graph->DLObj.lastColumn = 8;
    Bound b(graph);
    ASSERT_EQ(AccGroupsCount(b.get()), 3);
    ASSERT_EQ(AccSetCurNode(b.get(), 1, 2), 0);
    EXPECT_EQ(AccSetQDItemAsReal(b.get(), 1.5, 0), 0);
    EXPECT_EQ(AccSetQDItemAsReal(b.get(), 4.5, 1), 0);
    REAL v = 0;
    EXPECT_EQ(AccQDItemAsReal(b.get(), &v, 1), 0);
    EXPECT_EQ(v, 4.5);
    EXPECT_EQ(Real(page(), 37, 8), 4.5);
    EXPECT_EQ(AccSetSeriesItemAsString(b.get(), "north"), 0);
    EXPECT_EQ(AccSetGroupsItemAsString(b.get(), "q3"), 0);
    EXPECT_EQ(Text(page(), 37, 2), "north");
    EXPECT_EQ(Text(page(), 35, 7), "q3");
    VdmCell label = Cell(page(), 37, 2);
    EXPECT_EQ(label.format, 2);
    INT16 just = -7;
    EXPECT_EQ(AccSeriesItemAsJust(b.get(), &just), 0);
    EXPECT_EQ(AccQDItemAsJust(b.get(), &just, 0), 0);
    EXPECT_EQ(just, -7);
    // Clearing empties the first two item positions of the point.
    EXPECT_EQ(AccClearNode(b.get()), 0);
    EXPECT_EQ(Cell(page(), 37, 7).type, vdm::kEmpty);
    EXPECT_EQ(Cell(page(), 37, 8).type, vdm::kEmpty);
    EXPECT_EQ(Cell(page(), 37, 5).type, vdm::kReal);
}

// Deleting the current series removes its rows; when none is left the
// answer is 1545.
TEST_F(StoreItems, DeleteUntilNothingIsLeft) {
    Bound b(graph);
    ASSERT_EQ(AccSetCurNode(b.get(), 1, 1), 0);
    EXPECT_EQ(AccDeleteSeries(b.get()), 0);
    EXPECT_EQ(AccSeriesCount(b.get()), 2);
    EXPECT_EQ(Real(page(), 37, 4), 202.0);   // series 2 moved up
    EXPECT_EQ(AccDeleteGroups(b.get()), 0);
    EXPECT_EQ(AccGroupsCount(b.get()), 2);
    EXPECT_EQ(Real(page(), 37, 4), 203.0);
    ASSERT_EQ(AccSetCurSeries(b.get(), 1), 0);
    EXPECT_EQ(AccDeleteSeries(b.get()), 0);
    ASSERT_EQ(AccSetCurSeries(b.get(), 0), 0);
    EXPECT_EQ(AccDeleteSeries(b.get()), 0);
    EXPECT_EQ(AccSeriesCount(b.get()), 0);
    EXPECT_EQ(AccDeleteSeries(b.get()), 1545);
    EXPECT_EQ(AccSeriesCountAbs(b.get()), 0);
    // A row that is no longer used cannot be deleted: DelRow's -1 comes back.
    EXPECT_EQ(AccAddSeries(b.get()), 0);
    EXPECT_EQ(AccDeleteSeries(b.get()), -1);
}

// Appending and deleting series keeps the visible-index mapping in step.
TEST_F(StoreItems, EditsKeepTheMappingOfHiddenSeries) {
    HideSeries(3, {0});
    Bound b(graph);
    ASSERT_EQ(AccSeriesCount(b.get()), 2);
    EXPECT_EQ(AccAddSeries(b.get()), 0);
    EXPECT_EQ(AccSeriesCon2Abs(b.get(), 2), 3);
    ASSERT_EQ(AccSetCurSeries(b.get(), 0), 0);   // absolute 1
    EXPECT_EQ(AccDeleteSeries(b.get()), 0);
    EXPECT_EQ(AccSeriesCount(b.get()), 2);
    EXPECT_EQ(AccSeriesCon2Abs(b.get(), 0), 1);
    EXPECT_EQ(AccSeriesCon2Abs(b.get(), 1), 2);
}

// Edits need the cell store.
TEST_F(AccTest, EditsAreRefusedInHostMode) {
    sheet = HostSheet::Grid(2, 2);
    Install(Mode::kHost);
    Bound b(graph);
    INT16 just = 0;
    const INT16 results[] = {AccClearNode(b.get()),          AccAddSeries(b.get()),
                             AccAddGroups(b.get()),          AccDeleteSeries(b.get()),
                             AccDeleteGroups(b.get()),       AccSetSeriesItemAsString(b.get(), "a"),
                             AccSetGroupsItemAsString(b.get(), "b"), AccSeriesItemAsJust(b.get(), &just),
                             AccGroupsItemAsJust(b.get(), &just),    AccSummaryItemAsJust(b.get(), &just, 0),
                             AccQDItemAsJust(b.get(), &just, 0)};
    for (INT16 r : results) EXPECT_EQ(r, 1546);
    EXPECT_EQ(reported.size(), std::size(results));
    EXPECT_EQ(b->nErrorID, 1546);
    EXPECT_EQ(b->nErrorClass, 2);
    EXPECT_EQ(AccSeriesCount(b.get()), 2);
}

// ---- Nested category levels ------------------------------------------------

class NestedBase : public AccTest {
protected:
    // Two levels of sizes 4 and 3 over 12 groups.
    void SetUp() override {
        AccTest::SetUp();
        sheet = HostSheet::Grid(2, 12);
        sheet.levels = 2;
        sheet.sizes[0] = 4;
        sheet.sizes[1] = 3;
        sheet.nestedLabels[{1, {2, 3}}] = "b3";
        sheet.nestedLabels[{2, {1, 3}}] = "third";
        for (INT16 c = 0; c < 12; ++c) sheet.nestedInfo[c] = {sheet.columnLabels[c], "outer"};
    }
};

class Nested : public NestedBase, public ::testing::WithParamInterface<Mode> {};

TEST_P(Nested, LabelCellsCountInMixedRadix) {
    Install(GetParam());
    Bound b(graph);
    EXPECT_EQ(AccIsMDData(b.get()), 1);
    EXPECT_EQ(AccGetMDDimCount(b.get()), 2);
    const INT16 a[] = {2, 3}, c[] = {1, 3}, d[] = {2, 2};
    INT16 row = 0, column = 0;
    EXPECT_EQ(AccLocateVDMCellFromMDData(b.get(), 1, a, &row, &column), 1);
    EXPECT_EQ(row, 35);
    EXPECT_EQ(column, 12);
    EXPECT_EQ(AccLocateVDMCellFromMDData(b.get(), 2, c, &row, &column), 1);
    EXPECT_EQ(row, 34);
    EXPECT_EQ(column, 5);
    EXPECT_EQ(AccLocateVDMCellFromMDData(b.get(), 33, c, &row, &column), 0);
    EXPECT_EQ(AccLocateVDMCellFromMDData(b.get(), 0, c, &row, &column), 0);
    EXPECT_EQ(LocateVDMCellFromMDData(graph, 1, a, &row, &column), 1);
    EXPECT_EQ(column, 12);

    char text[VDM_TEXT_BYTES];
    AccSetMDLevel(b.get(), 1);
    EXPECT_EQ(AccGetMDGroupLabel(b.get(), a, text), 1);
    EXPECT_STREQ(text, "b3");
    AccSetMDLevel(b.get(), 2);
    EXPECT_EQ(AccGetMDItemText(b.get(), c, text, 0), 1);
    EXPECT_STREQ(text, "third");
    EXPECT_EQ(AccGetMDGroupLabel(b.get(), d, text), 0);
    EXPECT_STREQ(text, "");

    ASSERT_EQ(AccSetCurGroups(b.get(), 5), 0);
    EXPECT_EQ(AccHalvornMDBaseGroupsItemAsString(b.get(), text, 0), 0);
    EXPECT_STREQ(text, "C5");
    // The host is asked for level 2 of the group's column; the cell store
    // keeps one label per group column.
    EXPECT_EQ(AccMDGroupsItemAsString(b.get(), text), 0);
    EXPECT_STREQ(text, GetParam() == Mode::kHost ? "L2C5" : "C5");
}

INSTANTIATE_TEST_SUITE_P(BothModes, Nested, ::testing::Values(Mode::kHost, Mode::kStore),
                         [](const auto &info) { return ModeName(info.param); });

// Spans, exact indexes and counts from the three level tables, with the
// defaults the tables stand for when they are missing.
TEST_F(NestedBase, SpansIndexesAndCounts) {
    sheet.levels = 3;
    sheet.sizes[2] = 2;
    const INT16 positions[] = {2, 3, 2};
    std::copy(std::begin(positions), std::end(positions), sheet.positions);
    const INT16 counts[] = {3, 2, 2};
    std::copy(std::begin(counts), std::end(counts), sheet.counts);
    struct Row {
        INT16 level, size, span, index, count;
    };
    // index(1) = 2 + 4 x (3 - 1) + 4 x 3 x (2 - 1); count(1) = 3 + 4 x (2 x 2 - 1).
    const Row rows[] = {{1, 4, 24, 22, 15}, {2, 3, 6, 6, 5}, {3, 2, 2, 2, 2}, {0, 0, 0, 0, 0}};
    for (bool tables : {false, true}) {
        sheet.withPositions = sheet.withCounts = tables;
        Renew();
        Install(Mode::kHost);
        Bound b(graph);
        EXPECT_EQ(SumDims(b.get(), 3, 2), 6);
        EXPECT_EQ(SumDims(b.get(), 1, 2), 1);
        EXPECT_EQ(AccGetMDLevelSizeAt(b.get(), 3), 2);
        EXPECT_EQ(AccGetMDDimSize(b.get(), 33), 0);
        for (const Row &r : rows) {
            SCOPED_TRACE(testing::Message() << "level " << r.level << (tables ? " tables" : ""));
            AccSetMDLevel(b.get(), r.level);
            EXPECT_EQ(AccGetMDLevel(b.get()), r.level);
            EXPECT_EQ(AccGetMDLevelSize(b.get()), r.size);
            EXPECT_EQ(AccGetMDSpan(b.get()), r.span);
            EXPECT_EQ(AccGetMDItemCount(b.get()), r.span);
            EXPECT_EQ(AccGetMDFirstItem(b.get()), tables ? r.index : 1);
            EXPECT_EQ(AccGetMDLastItem(b.get()), tables ? r.count : r.span);
        }
    }
}

// A host level count above 32 is held to 32; spans past the INT16 range
// and label columns past the sheet are refused rather than wrapped.
TEST_F(NestedBase, OversizedHostTablesAreHeld) {
    sheet.levels = 40;
    for (INT16 &size : sheet.sizes) size = 2;
    Install(Mode::kHost);
    Bound b(graph);
    EXPECT_EQ(AccGetMDDimCount(b.get()), 32);
    AccSetMDLevel(b.get(), 1);
    EXPECT_EQ(AccGetMDSpan(b.get()), 0);              // 2^32 groups
    AccSetMDLevel(b.get(), 18);
    EXPECT_EQ(AccGetMDSpan(b.get()), 0);               // 32768 groups
    AccSetMDLevel(b.get(), 19);
    EXPECT_EQ(AccGetMDSpan(b.get()), 16384);
    INT16 positions[MD_MAX_LEVELS];
    for (INT16 &p : positions) p = 2;
    INT16 row = 0, column = 0;
    EXPECT_EQ(AccLocateVDMCellFromMDData(b.get(), 1, positions, &row, &column), 0);
    EXPECT_EQ(AccLocateVDMCellFromMDData(b.get(), 20, positions, &row, &column), 1);
    EXPECT_EQ(row, 16);
    EXPECT_EQ(column, 2 + 2 + 8190);   // 2 + 4 + ... + 2^12 groups before
}

}  // namespace
