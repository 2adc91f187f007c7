// The cell store's cells and pages: copying, texts, the page extent, walking
// a rectangle, moving and exchanging rows and columns, cleaning and the
// page lists of a storage.
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "cellstore_fixture.h"

namespace {

class CellTest : public StoreTest {
protected:
    INT16 page = 0;

    void SetUp() override {
        StoreTest::SetUp();
        page = Page();
    }

    // A row of values v0 + column on a page, columns 0..n-1.
    static void FillRow(INT16 p, INT16 row, INT16 n, REAL v0) {
        for (INT16 c = 0; c < n; ++c) AssignReal(p, row, c, v0 + c, 0, 0);
    }

    static bool RowHolds(INT16 p, INT16 row, INT16 n, REAL v0) {
        for (INT16 c = 0; c < n; ++c)
            if (Real(p, row, c) != v0 + c) return false;
        return true;
    }

    static bool RowEmpty(INT16 p, INT16 row, INT16 n) {
        for (INT16 c = 0; c <= n; ++c)
            if (Cell(p, row, c).type != 0) return false;
        return true;
    }
};

// What a copy does to the destination, by source type.
TEST_F(CellTest, CopyCellBySourceType) {
    AssignLong(page, 1, 1, 7, 3, 4);
    AssignReal(page, 1, 2, 2.5, 5, 6);
    AssignString(page, 1, 3, "north", 7, 8);
    AssignColData(page, 4, 12);
    AssignFormula(page, 1, 5, "=C1+1");

    // Long, real and column data copy their values with format bytes.
    EXPECT_EQ(CopyCell(page, 1, 1, page, 2, 1), 1);
    EXPECT_EQ(CopyCell(page, 1, 2, page, 2, 2), 1);
    EXPECT_EQ(CopyCell(page, 0, 4, page, 2, 4), 1);
    EXPECT_EQ(Cell(page, 2, 1).data.lValue, 7);
    EXPECT_EQ(Cell(page, 2, 1).format, 3);
    EXPECT_EQ(Real(page, 2, 2), 2.5);
    EXPECT_EQ(Cell(page, 2, 2).just, 6);
    EXPECT_EQ(Cell(page, 2, 4).data.nColData, 12);

    // A text is copied into a text of its own.
    EXPECT_EQ(CopyCell(page, 1, 3, page, 2, 3), 1);
    VdmCell *a = nullptr, *b = nullptr;
    GetCellPtr(page, 1, 3, &a);
    GetCellPtr(page, 2, 3, &b);
    ASSERT_TRUE(a && b);
    const char *textA = a->data.pText, *textB = b->data.pText;
    EXPECT_NE(textA, textB);
    InitCell(page, 1, 3);
    EXPECT_EQ(Text(page, 2, 3), "north");

    // A formula copies nothing: a long destination keeps its value, a text
    // destination has lost its text.
    EXPECT_EQ(CopyCell(page, 1, 5, page, 2, 1), 0);
    EXPECT_EQ(Cell(page, 2, 1).data.lValue, 7);
    EXPECT_EQ(CopyCell(page, 1, 5, page, 2, 3), 0);
    EXPECT_EQ(Cell(page, 2, 3).type, 0);
    EXPECT_EQ(Text(page, 2, 3), "");

    // An empty source empties the destination but gives its format bytes.
    EXPECT_EQ(CopyCell(page, 9, 9, page, 2, 2), 1);
    EXPECT_EQ(Cell(page, 2, 2).type, 0);
    EXPECT_EQ(Cell(page, 2, 2).format, 255);
}

TEST_F(CellTest, CellTexts) {
    AssignLong(page, 1, 1, -42, 0, 9);
    AssignReal(page, 1, 2, 2.5, 255, 0);
    AssignString(page, 1, 3, std::string(400, 'w').c_str(), 0, 0);
    AssignFormula(page, 1, 4, "=A1");
    char text[VDM_TEXT_BYTES];

    const VdmCell longCell = Cell(page, 1, 1);
    GetCellAsString(&longCell, text);
    EXPECT_STREQ(text, "-42");
    GetCellAsFormattedString(nullptr, page, 1, 1, text);
    EXPECT_STREQ(text, "");
    GetCellAsFormattedString(nullptr, page, 1, 2, text);
    EXPECT_STREQ(text, "2.5");
    // Format 255 takes the format of the first range holding the cell.
    FormattedRange outer = {nullptr, 6, 0, 0, 9, 9};
    FormattedRange inner = {&outer, 4, 2, 1, 2, 1};
    FormattedRange elsewhere = {&inner, 13, 5, 5, 9, 9};
    char expected[VDM_TEXT_BYTES] = "";
    StdFormat(2.5, 4, expected);
    GetCellAsFormattedString(&elsewhere, page, 1, 2, text);
    EXPECT_STREQ(text, expected);
    EXPECT_STRNE(text, "2.5");
    // Long texts come back cut to the buffer.
    GetCellAsFormattedString(nullptr, page, 1, 3, text);
    EXPECT_EQ(std::string(text), std::string(VDM_TEXT_BYTES - 1, 'w'));
    EXPECT_EQ(Text(page, 1, 4), "");

    BYTE just = 0;
    INT16 flag = 0;
    GetCellJust(&longCell, &just, &flag);
    EXPECT_EQ(just, 9);
    EXPECT_EQ(flag, 1);

    VdmCell odd = vdm::kEmptyCell;
    odd.type = 4;
    GetCellAsString(&odd, text);
    EXPECT_STREQ(text, "");
    EXPECT_STREQ(LastDiagnostic().c_str(), "Unknown cell type (4) encountered");
}

// Freeing a cell's storage keeps its format bytes; a formula cell keeps
// the format it had when the formula was assigned.
TEST_F(CellTest, FreeingAndFormulas) {
    AssignString(page, 3, 3, "x", 11, 12);
    VdmCell cell = Cell(page, 3, 3);
    PutCell(page, 3, 3, &vdm::kEmptyCell);
    FreeCellStorage(&cell);
    EXPECT_EQ(cell.type, 0);
    EXPECT_EQ(cell.format, 11);
    EXPECT_EQ(cell.just, 12);
    const char *freed = cell.data.pText;
    EXPECT_EQ(freed, nullptr);

    AssignLong(page, 4, 4, 1, 21, 22);
    ASSERT_EQ(AssignFormula(page, 4, 4, "=D4"), 1);
    const VdmCell formula = Cell(page, 4, 4);
    EXPECT_EQ(formula.type, 6);
    EXPECT_EQ(formula.format, 21);
    EXPECT_STREQ(static_cast<const char *>(LockHandle(formula.data.FormulaH)), "=D4");
}

TEST_F(CellTest, ScanFindsLastUsedRowAndColumn) {
    AssignLong(page, 25, 40, 1, 0, 0);
    AssignLong(page, 30, 0, 1, 0, 0);
    INT16 rows = -1, cols = -1;
    EXPECT_EQ(ScanVMax(page, &rows, &cols), 1);
    EXPECT_EQ(rows, 30);
    EXPECT_EQ(cols, 40);
    EXPECT_EQ(GetVMax(page, &rows, &cols), 1);
    EXPECT_EQ(rows, 30);
    EXPECT_EQ(cols, 40);

    const INT16 columnsOnly = Page();
    AssignColData(columnsOnly, 20, 1);
    AssignColData(columnsOnly, 3, 1);
    EXPECT_EQ(ScanVMax(columnsOnly, &rows, &cols), 0);
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(cols, 0);

    const INT16 none = Page();
    EXPECT_EQ(ScanVMax(none, &rows, &cols), 0);
}

struct Visit {
    INT16 row;
    INT16 col;
    INT32 value;
};
std::vector<Visit> gVisits;

void Record(INT16 row, INT16 col, VdmCell *cell) { gVisits.push_back({row, col, cell->data.lValue}); }

// The rectangle is walked band by band, chunk by chunk, row by row, and only
// where chunks exist.
TEST_F(CellTest, DoEachCellWalksChunkByChunk) {
    AssignLong(page, 15, 17, 1, 0, 0);  // chunk (0, 16)
    AssignLong(page, 14, 3, 2, 0, 0);   // chunk (0, 0)
    AssignLong(page, 16, 3, 3, 0, 0);   // chunk (16, 0)
    AssignLong(page, 40, 40, 4, 0, 0);  // outside the rectangle
    gVisits.clear();
    DoEachCell(page, 14, 3, 16, 17, Record);
    std::vector<std::tuple<INT16, INT16>> order;
    for (const Visit &v : gVisits) order.emplace_back(v.row, v.col);
    std::vector<std::tuple<INT16, INT16>> expected;
    for (INT16 r = 14; r <= 15; ++r)
        for (INT16 c = 3; c <= 15; ++c) expected.emplace_back(r, c);
    for (INT16 r = 14; r <= 15; ++r)
        for (INT16 c = 16; c <= 17; ++c) expected.emplace_back(r, c);
    for (INT16 c = 3; c <= 15; ++c) expected.emplace_back(16, c);
    EXPECT_EQ(order, expected);

    gVisits.clear();
    DoEachCell(page, 0, 3, 16, 17, Record);
    DoEachCell(page, 16, 3, 14, 17, Record);
    EXPECT_TRUE(gVisits.empty());
}

TEST_F(CellTest, InsertAndDeleteRowsAndColumns) {
    for (INT16 r = 1; r <= 4; ++r) FillRow(page, r, 3, r * 10.0);
    AssignString(page, 2, 3, "t2", 0, 0);
    ASSERT_EQ(InsertRow(page, 2), 0);
    INT16 rows, cols;
    GetVMax(page, &rows, &cols);
    EXPECT_EQ(rows, 6);
    EXPECT_TRUE(RowHolds(page, 1, 3, 10.0));
    EXPECT_TRUE(RowEmpty(page, 2, 3));
    EXPECT_TRUE(RowHolds(page, 3, 3, 20.0));
    EXPECT_EQ(Text(page, 3, 3), "t2");
    EXPECT_TRUE(RowHolds(page, 5, 3, 40.0));

    ASSERT_EQ(DelRow(page, 2), 0);
    GetVMax(page, &rows, &cols);
    EXPECT_EQ(rows, 5);
    EXPECT_TRUE(RowHolds(page, 2, 3, 20.0));
    EXPECT_TRUE(RowHolds(page, 4, 3, 40.0));
    EXPECT_TRUE(RowEmpty(page, 5, 3));

    // A row at or past the used count is refused and nothing moves.
    EXPECT_EQ(DelRow(page, 5), -1);
    EXPECT_EQ(DelRow(page, 90), -1);
    EXPECT_TRUE(RowHolds(page, 4, 3, 40.0));

    ASSERT_EQ(InsertCol(page, 0), 0);
    EXPECT_EQ(Real(page, 1, 1), 10.0);
    EXPECT_EQ(Cell(page, 1, 0).type, 0);
    ASSERT_EQ(DelCol(page, 0), 0);
    EXPECT_TRUE(RowHolds(page, 1, 3, 10.0));
    EXPECT_EQ(DelCol(page, 4), -1);
}

// Rows on two pages change places through the spare row after page A's
// last used row, which is empty afterwards.
TEST_F(CellTest, ExchangeRowsAcrossPages) {
    const INT16 other = Page();
    FillRow(page, 1, 20, 100.0);
    FillRow(page, 2, 20, 200.0);
    FillRow(other, 5, 18, 500.0);
    AssignString(other, 5, 18, "label", 0, 0);
    ASSERT_EQ(ExchangeRows(page, 1, other, 5), 0);
    EXPECT_TRUE(RowHolds(page, 1, 18, 500.0));
    EXPECT_EQ(Text(page, 1, 18), "label");
    EXPECT_EQ(Cell(page, 1, 19).type, 0);
    EXPECT_TRUE(RowHolds(other, 5, 20, 100.0));
    EXPECT_TRUE(RowEmpty(page, 3, 21));  // the spare row
    EXPECT_TRUE(RowHolds(page, 2, 20, 200.0));
}

// The spare row is never a row that holds data or one of the rows exchanged,
// and lending it leaves the page's extent as it was.
TEST_F(CellTest, ExchangeRowsSpareRowHoldsNothing) {
    for (INT16 r = 1; r <= 4; ++r) FillRow(page, r, 4, 10.0 * r);
    INT16 rows, cols;
    ASSERT_EQ(ScanVMax(page, &rows, &cols), 1);
    ASSERT_EQ(rows, 4);  // the last used row itself
    ASSERT_EQ(ExchangeRows(page, 1, page, 2), 0);
    EXPECT_TRUE(RowHolds(page, 1, 4, 20.0));
    EXPECT_TRUE(RowHolds(page, 2, 4, 10.0));
    EXPECT_TRUE(RowHolds(page, 4, 4, 40.0));
    EXPECT_TRUE(RowEmpty(page, 5, 4));

    const INT32 chunks = vzcore::GetCellStoreStats().chunks;
    for (int i = 0; i < 40; ++i) ASSERT_EQ(ExchangeRows(page, 1, page, 2), 0);
    EXPECT_TRUE(RowHolds(page, 1, 4, 20.0));
    EXPECT_TRUE(RowHolds(page, 4, 4, 40.0));
    GetVMax(page, &rows, &cols);
    EXPECT_EQ(rows, 4);
    EXPECT_EQ(vzcore::GetCellStoreStats().chunks, chunks);

    // An empty row at the used count changes places like any other.
    const INT16 fresh = Page(), other = Page();
    FillRow(fresh, 1, 3, 7.0);
    FillRow(other, 5, 3, 500.0);
    GetVMax(fresh, &rows, &cols);
    ASSERT_EQ(rows, 2);
    ASSERT_EQ(ExchangeRows(fresh, 2, other, 5), 0);
    EXPECT_TRUE(RowHolds(fresh, 2, 3, 500.0));
    EXPECT_TRUE(RowHolds(fresh, 1, 3, 7.0));
    EXPECT_TRUE(RowEmpty(other, 5, 4));
    GetVMax(fresh, &rows, &cols);
    EXPECT_EQ(rows, 3);
}

TEST_F(CellTest, ExchangeColumnsOnOnePage) {
    for (INT16 r = 0; r < 20; ++r) {
        AssignReal(page, r, 1, r + 0.5, 0, 0);
        AssignReal(page, r, 2, -r - 0.5, 0, 0);
    }
    ASSERT_EQ(ExchangeColumns(page, 1, page, 2), 0);
    for (INT16 r = 0; r < 20; ++r) {
        EXPECT_EQ(Real(page, r, 1), -r - 0.5);
        EXPECT_EQ(Real(page, r, 2), r + 0.5);
        EXPECT_EQ(Cell(page, r, 3).type, 0);
    }
}

// With both pages using 16000 rows or more the exchange goes through a
// scratch page that is given back.
TEST_F(CellTest, ExchangeRowsThroughAScratchPage) {
    const INT16 other = Page();
    FillRow(page, 3, 5, 30.0);
    FillRow(other, 7, 4, 70.0);
    AssignLong(page, 16000, 0, 1, 0, 0);
    AssignLong(other, 16100, 0, 1, 0, 0);
    const INT32 chunks = vzcore::GetCellStoreStats().chunks;
    ASSERT_EQ(ExchangeRows(page, 3, other, 7), 0);
    EXPECT_TRUE(RowHolds(page, 3, 4, 70.0));
    EXPECT_EQ(Cell(page, 3, 4).type, 0);
    EXPECT_TRUE(RowHolds(other, 7, 5, 30.0));
    INT16 rows, cols;
    GetVMax(page, &rows, &cols);
    EXPECT_EQ(rows, 16001);
    GetVMax(other, &rows, &cols);
    EXPECT_EQ(rows, 16101);
    EXPECT_GT(vzcore::GetCellStoreStats().chunks, chunks);  // the scratch page's chunk
    const INT16 next = Page();
    EXPECT_EQ(next, other + 1);  // the scratch page's number is free again
    EXPECT_EQ(Cell(next, 1, 0).type, 0);
}

TEST_F(CellTest, CleanPageKeepsItsChunksForReuse) {
    for (INT16 r = 0; r < 40; r += 8) AssignString(page, r, r, "gone", 0, 0);
    const INT32 chunks = vzcore::GetCellStoreStats().chunks;
    CleanPage(page);
    INT16 rows = -1, cols = -1;
    EXPECT_EQ(GetVMax(page, &rows, &cols), 0);
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(cols, 0);
    for (INT16 r = 0; r < 40; r += 8) EXPECT_EQ(Cell(page, r, r).type, 0);
    for (INT16 r = 0; r < 40; r += 8) AssignLong(page, r, r, r, 0, 0);
    EXPECT_EQ(vzcore::GetCellStoreStats().chunks, chunks);
    EXPECT_EQ(Cell(page, 32, 32).data.lValue, 32);
}

TEST_F(CellTest, StoragePageLists) {
    DataBinding binding{};
    binding.info.nRows = 4;
    binding.info.nColumns = 5;
    binding.info.nPages = 2;
    int context;
    binding.info.pContext = &context;
    InitStorage(&binding.storage);
    EXPECT_EQ(binding.info.nRows, 0);
    EXPECT_EQ(binding.info.nPages, 0);
    EXPECT_EQ(binding.info.pContext, nullptr);

    std::vector<INT16> added;
    for (int i = 0; i < 9; ++i) added.push_back(AddPage2Storage(&binding.storage));
    EXPECT_EQ(binding.storage.nPages, 9);
    EXPECT_EQ(binding.storage.nCapacity, 12);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(binding.storage.pPageNumbers[i], added[i]);
        EXPECT_EQ(vdm::PageOf(added[i])->owner, nullptr);
    }
    AssignString(added[3], 1, 1, "in storage", 0, 0);
    FreeStoragePages(&binding.storage);
    EXPECT_EQ(binding.storage.nPages, 0);
    EXPECT_EQ(binding.storage.nCapacity, 0);
    EXPECT_EQ(binding.storage.pPageNumbers, nullptr);
    for (INT16 p : added) EXPECT_EQ(vdm::PageOf(p), nullptr);

    // No larger array to be had: the storage is left as it was.
    const INT16 first = AddPage2Storage(&binding.storage);
    vzcore::SetHeapGrantLimit(0);
    EXPECT_EQ(AddPage2Storage(&binding.storage), 0);
    vzcore::SetHeapGrantLimit(-1);
    EXPECT_EQ(binding.storage.nPages, 1);
    EXPECT_EQ(binding.storage.pPageNumbers[0], first);
    FreeStoragePages(&binding.storage);
}

}  // namespace
