// The cell store's chunks: reading and writing across more chunks than fit
// in memory, eviction and write-back, the directory and page limits, and the
// swap file's failures.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "cellstore_fixture.h"

namespace {

// A distinct value per position.
REAL ValueAt(INT16 page, INT16 row, INT16 col) { return page * 1e6 + row * 1000.0 + col + 0.25; }

// Puts one value into each of the chunks whose origins are given.
struct Spot {
    INT16 row;
    INT16 col;
};

// A temporary file opened with the given flags; the name is removed at once.
int TempFile(int flags) {
    char name[] = "/tmp/cellstore_testXXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) return -1;
    const int again = flags == O_RDWR ? dup(fd) : open(name, flags);
    unlink(name);
    close(fd);
    return again;
}

class ChunkTest : public StoreTest {
protected:
    INT16 page = 0;
    // Five chunks of one page, more than the four buffers hold.
    const Spot five[5] = {{1, 1}, {17, 3}, {40, 70}, {100, 2}, {5, 200}};

    void SetUp() override {
        StoreTest::SetUp();
        page = Page();
    }

    void PutValue(INT16 p, Spot s, REAL v) { ASSERT_EQ(AssignReal(p, s.row, s.col, v, 0, 0), 1); }

    void ReadAll(const Spot *spots, int n) {
        for (int i = 0; i < n; ++i) Cell(page, spots[i].row, spots[i].col);
    }
};

TEST_F(ChunkTest, UntouchedCellsReadEmpty) {
    VdmCell cell;
    std::memset(&cell, 0x5A, sizeof cell);
    const INT32 head = GetCellRecord(page, 300, 77, &cell);
    EXPECT_EQ(cell.type, 0);
    EXPECT_EQ(cell.format, 255);
    EXPECT_EQ(cell.just, 255);
    EXPECT_EQ(REAL{cell.data.rValue}, 0.0);
    const BYTE bytes[4] = {0, 255, 255, 0};
    EXPECT_EQ(std::memcmp(&head, bytes, 4), 0);
    // Negative positions read the empty cell as well.
    EXPECT_EQ(Cell(page, -1, 4).format, 255);
    EXPECT_EQ(Cell(page, 4, -1).just, 255);
}

TEST_F(ChunkTest, EmptyCellCreatesNoChunkAndLeavesCounts) {
    EXPECT_EQ(PutCell(page, 20, 20, &vdm::kEmptyCell), 1);
    EXPECT_EQ(vzcore::GetCellStoreStats().chunks, 0);
    INT16 rows = -1, cols = -1;
    EXPECT_EQ(GetVMax(page, &rows, &cols), 0);
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(cols, 0);

    ASSERT_EQ(AssignLong(page, 2, 3, 9, 0, 0), 1);
    EXPECT_EQ(PutCell(page, 14, 15, &vdm::kEmptyCell), 1);
    EXPECT_EQ(GetVMax(page, &rows, &cols), 1);
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(cols, 4);
    EXPECT_EQ(vzcore::GetCellStoreStats().chunks, 1);
}

TEST_F(ChunkTest, ChunksAreSixteenBySixteen) {
    PutValue(page, {17, 3}, 1.0);
    PutValue(page, {31, 15}, 2.0);
    EXPECT_EQ(vzcore::GetCellStoreStats().chunks, 1);
    PutValue(page, {32, 3}, 3.0);
    EXPECT_EQ(vzcore::GetCellStoreStats().chunks, 2);
    INT16 first, last;
    EXPECT_EQ(FindChunkRange(page, &first, &last), 1);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 1);
    EXPECT_EQ(FindChunkRange(static_cast<INT16>(page + 1), &first, &last), 0);
    EXPECT_EQ(first, -1);
    EXPECT_EQ(last, -1);
}

// Eight chunks on two pages, written in one order and read back in others;
// only four are ever in memory.
TEST_F(ChunkTest, ValuesSurviveEvictionInAnyReadOrder) {
    const INT16 other = Page();
    const Spot spots[8] = {{1, 1},    {17, 3},  {40, 70}, {100, 2},
                           {5, 200}, {255, 255}, {33, 16}, {0, 48}};
    std::vector<std::pair<INT16, Spot>> all;
    for (const Spot &s : spots) all.push_back({page, s});
    for (const Spot &s : spots) all.push_back({other, s});
    for (auto &[p, s] : all) PutValue(p, s, ValueAt(p, s.row, s.col));

    const vzcore::CellStoreStats stats = vzcore::GetCellStoreStats();
    EXPECT_EQ(stats.chunks, 16);
    EXPECT_EQ(stats.residentChunks, 4);
    EXPECT_GE(stats.swapWrites, 12);

    std::vector<size_t> order(all.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::reverse(order.begin(), order.end());
    std::mt19937 random(7);
    for (int round = 0; round < 3; ++round) {
        for (size_t i : order) {
            const auto &[p, s] = all[i];
            EXPECT_EQ(Real(p, s.row, s.col), ValueAt(p, s.row, s.col)) << p << " " << s.row;
        }
        std::shuffle(order.begin(), order.end(), random);
    }
    EXPECT_GT(vzcore::GetCellStoreStats().swapReads, 0);
}

// Clean chunks are dropped without a write; a modified one is written back
// when it leaves memory and comes back modified.
TEST_F(ChunkTest, OnlyDirtyChunksAreWrittenBack) {
    for (const Spot &s : five) PutValue(page, s, ValueAt(page, s.row, s.col));
    // Reading the first four again cycles every written chunk through the
    // swap file; afterwards the resident chunks are clean copies.
    ReadAll(five, 4);
    const INT32 writes = vzcore::GetCellStoreStats().swapWrites;
    ReadAll(five + 1, 4);
    ReadAll(five, 4);
    EXPECT_EQ(vzcore::GetCellStoreStats().swapWrites, writes);
    EXPECT_GT(vzcore::GetCellStoreStats().swapReads, 4);

    const INT32 before = vzcore::GetCellStoreStats().swapWrites;
    PutValue(page, five[0], -42.5);
    ReadAll(five + 1, 4);  // evicts the modified chunk
    EXPECT_EQ(vzcore::GetCellStoreStats().swapWrites, before + 1);
    EXPECT_EQ(Real(page, five[0].row, five[0].col), -42.5);
    for (int i = 1; i < 5; ++i)
        EXPECT_EQ(Real(page, five[i].row, five[i].col), ValueAt(page, five[i].row, five[i].col));
}

TEST_F(ChunkTest, TextsStayOwnedAcrossEviction) {
    ASSERT_EQ(AssignString(page, 3, 3, "Revenue", 2, 1), 1);
    for (int i = 1; i < 5; ++i) PutValue(page, five[i], 1.0);
    EXPECT_EQ(Text(page, 3, 3), "Revenue");
    const VdmCell cell = Cell(page, 3, 3);
    EXPECT_EQ(cell.format, 2);
    EXPECT_EQ(cell.just, 1);
}

// The 513th chunk is refused and reported; existing chunks still take cells.
TEST_F(ChunkTest, FullDirectoryRefusesTheNextChunk) {
    Graph *owner = AllocGraphPtr();
    const INT16 second = Page(owner);
    for (INT16 band = 0; band < 32; ++band)
        for (INT16 block = 0; block < 16; ++block)
            ASSERT_EQ(AssignLong(page, static_cast<INT16>(band * 16), static_cast<INT16>(block * 16),
                                 band * 100 + block, 0, 0),
                      1);
    EXPECT_EQ(vzcore::GetCellStoreStats().chunks, 512);
    reported.clear();

    EXPECT_EQ(AssignLong(second, 1, 1, 5, 0, 0), 0);
    EXPECT_EQ(AssignReal(second, 1, 1, 5.0, 0, 0), 0);
    EXPECT_EQ(AssignString(second, 1, 1, "x", 0, 0), 0);
    EXPECT_EQ(AssignFormula(second, 1, 1, "=A1"), 0);
    EXPECT_EQ(AssignColData(second, 1, 5), 0);
    VdmCell cell = vdm::kEmptyCell;
    cell.type = vdm::kLong;
    EXPECT_EQ(PutCell(second, 1, 1, &cell), 0);
    EXPECT_EQ(Cell(second, 1, 1).type, 0);
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported.back().id, vdm::kErrNoMemory);
    EXPECT_EQ(reported.back().record, owner);
    EXPECT_EQ(owner->nErrorID, vdm::kErrNoMemory);

    EXPECT_EQ(AssignLong(page, 511, 255, 77, 0, 0), 1);
    EXPECT_EQ(Cell(page, 511, 255).data.lValue, 77);
    EXPECT_EQ(Cell(page, 496, 240).data.lValue, 3115);
    DisposePage(second);
    FreeGraphPtr(owner);
}

TEST_F(ChunkTest, PageNumbersAreReusedFromTheLowest) {
    for (INT16 expected = static_cast<INT16>(page + 1); expected <= 512; ++expected)
        ASSERT_EQ(Page(), expected);
    EXPECT_EQ(NewPage(nullptr), 0);
    DisposePage(300);
    DisposePage(7);
    EXPECT_EQ(Page(), 7);
    EXPECT_EQ(Page(), 300);
    EXPECT_EQ(NewPage(nullptr), 0);
}

// A disposed page's cells do not reappear under its number.
TEST_F(ChunkTest, ReusedPageNumberStartsEmpty) {
    AssignString(page, 4, 4, "old", 0, 0);
    AssignColData(page, 9, 3);
    DisposePage(page);
    const INT16 again = Page();
    ASSERT_EQ(again, page);
    EXPECT_EQ(Cell(again, 4, 4).type, 0);
    EXPECT_EQ(Cell(again, 0, 9).type, 0);
}

TEST_F(ChunkTest, SwapFileIsUnnamedInTheTemporaryFolder) {
    const int fd = vzcore::SwapFileDescriptor();
    ASSERT_GE(fd, 0);
    const std::string link = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd));
    const std::string dir = std::filesystem::temp_directory_path().string();
    EXPECT_EQ(link.rfind(dir, 0), 0u) << link;
    EXPECT_NE(link.find("(deleted)"), std::string::npos) << link;
    EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    CloseVirtual();
    EXPECT_EQ(vzcore::SwapFileDescriptor(), -1);
}

// A write-back that fails is reported and the chunk keeps its data in
// memory; the cell that needed the room is not stored.
TEST_F(ChunkTest, FailedWriteBackIsReportedAndLosesNothing) {
    Graph *owner = AllocGraphPtr();
    const INT16 p = Page(owner);
    for (int i = 0; i < 4; ++i) PutValue(p, five[i], ValueAt(p, five[i].row, five[i].col));
    vzcore::ReplaceSwapFile(TempFile(O_RDONLY));
    reported.clear();

    EXPECT_EQ(AssignReal(p, five[4].row, five[4].col, 1.0, 0, 0), 0);
    EXPECT_EQ(ReportedIds(), std::vector<INT16>{vdm::kErrWrite});
    EXPECT_EQ(reported[0].record, owner);
    EXPECT_EQ(owner->nErrorID, vdm::kErrWrite);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Real(p, five[i].row, five[i].col), ValueAt(p, five[i].row, five[i].col));

    vzcore::ReplaceSwapFile(TempFile(O_RDWR));
    EXPECT_EQ(AssignReal(p, five[4].row, five[4].col, 1.0, 0, 0), 1);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Real(p, five[i].row, five[i].col), ValueAt(p, five[i].row, five[i].col));
    EXPECT_EQ(Real(p, five[4].row, five[4].col), 1.0);
    DisposePage(p);
    FreeGraphPtr(owner);
}

TEST_F(ChunkTest, FailedSwapReadIsReported) {
    for (const Spot &s : five) PutValue(page, s, 2.0);
    ReadAll(five, 4);  // the four resident chunks are now clean
    vzcore::ReplaceSwapFile(TempFile(O_RDONLY));
    reported.clear();

    const VdmCell lost = Cell(page, five[4].row, five[4].col);
    EXPECT_EQ(lost.type, 0);
    EXPECT_EQ(ReportedIds(), std::vector<INT16>{vdm::kErrShortRead});
    EXPECT_EQ(AssignReal(page, five[4].row, five[4].col, 3.0, 0, 0), 0);
    EXPECT_EQ(Real(page, five[1].row, five[1].col), 2.0);
}

// Closing frees what the cells own (the leak checker watches) and leaves
// the pages empty; the store opens again on the next write.
TEST_F(ChunkTest, ClosingEmptiesPagesAndReopensOnWrite) {
    for (const Spot &s : five) AssignString(page, s.row, s.col, "kept until close", 0, 0);
    AssignFormula(page, 2, 2, "=B2*2");
    CloseVirtual();
    INT16 rows, cols;
    EXPECT_EQ(GetVMax(page, &rows, &cols), 0);
    EXPECT_EQ(Cell(page, 1, 1).type, 0);
    EXPECT_EQ(AssignLong(page, 1, 1, 4, 0, 0), 1);
    EXPECT_EQ(Cell(page, 1, 1).data.lValue, 4);
    EXPECT_EQ(InitVirtual(), 1);
    EXPECT_EQ(Cell(page, 1, 1).data.lValue, 4);
}

TEST_F(ChunkTest, WritesOutsideAnyPageAreRefused) {
    EXPECT_EQ(AssignLong(0, 1, 1, 4, 0, 0), 0);
    EXPECT_EQ(AssignLong(513, 1, 1, 4, 0, 0), 0);
    EXPECT_EQ(AssignLong(static_cast<INT16>(page + 1), 1, 1, 4, 0, 0), 0);
    EXPECT_EQ(AssignLong(page, -1, 1, 4, 0, 0), 0);
    EXPECT_EQ(vzcore::GetCellStoreStats().chunks, 0);
}

}  // namespace
