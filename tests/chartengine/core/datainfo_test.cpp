/*
 * Installs GraphDataInfo records on a graph with SetGraphDataInfo, reads them back with
 * GetGraphDataInfo and compares the two. FullRecord builds a record with all five callbacks from
 * the stubs above it, and each test changes a part of it before installing. Level tables are the
 * exception to a byte-for-byte match: the graph hands out pointers to its own copies, so
 * SameExceptTables leaves those pointers out. The two calls signal success differently, the setter
 * with 1 and the getter with 0.
 */
#include <cstring>

#include "graph_fixture.h"

namespace {

// The comma operator stores through the pointer first and then yields 1 as the return value.
INT16 Value(INT16, INT16, REAL *v, void *) { return *v = 1.0, 1; }
INT16 Label(INT16, INT16, char *t, INT16, void *) { return t[0] = 0, 1; }
INT16 Summary(INT16, char *t, INT16, void *) { return t[0] = 0, 1; }
INT16 Format(REAL, char *t, INT16, INT16, INT16, INT16, INT16, void *) { return t[0] = 0, 1; }
INT16 OtherFormat(REAL, char *t, INT16, INT16, INT16, INT16, INT16, void *) { return t[0] = 0, 1; }
INT16 Page(INT16, INT16, void *) { return 1; }

GraphDataInfo FullRecord(void *context) {
    GraphDataInfo info{};
    info.pfnValue = Value;
    info.pfnString = Label;
    info.pfnSummary = Summary;
    info.pfnNumFormat = Format;
    info.pfnPage = Page;
    info.nPages = 1;
    info.nColumns = 12;
    info.nRows = 3;
    info.pContext = context;
    info.nNestedLevelFlag = 4;
    return info;
}

// Both records come in by value, so clearing the pointers changes only these local copies.
bool SameExceptTables(GraphDataInfo a, GraphDataInfo b) {
    a.pLevelSizes = a.pLevelPositions = a.pLevelCounts = nullptr;
    b.pLevelSizes = b.pLevelPositions = b.pLevelCounts = nullptr;
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST_F(GraphTest, RecordComesBackAsInstalled) {
    int context = 0;
    GraphDataInfo info = FullRecord(&context);
    EXPECT_EQ(SetGraphDataInfo(graph, &info), 1);
    GraphDataInfo back;
    // The fill makes a byte that the getter leaves unwritten show up as a difference in the memcmp
    // below.
    std::memset(&back, 0xAB, sizeof back);
    EXPECT_EQ(GetGraphDataInfo(graph, &back), 0);
    EXPECT_EQ(std::memcmp(&back, &info, sizeof info), 0);
    EXPECT_EQ(vzcore::LastNumFormatHook(), &Format);
}

// Any of the five callbacks missing: installed all the same, answer 0.
TEST_F(GraphTest, MissingCallbackStillInstalls) {
    int context = 0;
    for (int missing = 0; missing < 5; ++missing) {
        GraphDataInfo info = FullRecord(&context);
        // A different row count in each round, 10 to 14, proves that this very record was
        // installed and not an earlier one kept.
        info.nRows = static_cast<INT16>(10 + missing);
        void **fields[] = {reinterpret_cast<void **>(&info.pfnValue),
                           reinterpret_cast<void **>(&info.pfnString),
                           reinterpret_cast<void **>(&info.pfnSummary),
                           reinterpret_cast<void **>(&info.pfnNumFormat),
                           reinterpret_cast<void **>(&info.pfnPage)};
        *fields[missing] = nullptr;
        EXPECT_EQ(SetGraphDataInfo(graph, &info), 0) << missing;
        GraphDataInfo back;
        GetGraphDataInfo(graph, &back);
        EXPECT_EQ(back.nRows, 10 + missing);
    }
}

// A record without a number-format hook leaves the earlier one remembered.
TEST_F(GraphTest, NumberFormatHookIsRememberedProcessWide) {
    // Two installs in this order: the first sets OtherFormat, the second carries a null hook and
    // must not clear it.
    GraphDataInfo info = FullRecord(nullptr);
    info.pfnNumFormat = OtherFormat;
    SetGraphDataInfo(graph, &info);
    info.pfnNumFormat = nullptr;
    SetGraphDataInfo(graph, &info);
    EXPECT_EQ(vzcore::LastNumFormatHook(), &OtherFormat);
}

TEST_F(GraphTest, LevelTablesAreCopiedAndOwnedByTheGraph) {
    // Only two levels are used, but the tables hold 32 entries; the checks on entry 31 show that
    // the whole table is copied.
    INT16 sizes[32], positions[32];
    for (int i = 0; i < 32; ++i) {
        sizes[i] = static_cast<INT16>(i + 1);
        positions[i] = static_cast<INT16>(100 - i);
    }
    GraphDataInfo info = FullRecord(nullptr);
    info.nNestedLevels = 2;
    info.pLevelSizes = sizes;
    info.pLevelPositions = positions;
    SetGraphDataInfo(graph, &info);
    // Changing the caller's arrays after the install must not reach the graph: it still reads
    // sizes[0] as 1 and positions[31] as 100 - 31 = 69.
    sizes[0] = 999;
    positions[31] = -1;
    GraphDataInfo back;
    GetGraphDataInfo(graph, &back);
    ASSERT_NE(back.pLevelSizes, nullptr);
    EXPECT_NE(back.pLevelSizes, sizes);
    EXPECT_EQ(back.pLevelSizes[0], 1);
    EXPECT_EQ(back.pLevelSizes[31], 32);
    EXPECT_EQ(back.pLevelPositions[31], 69);
    EXPECT_EQ(back.pLevelCounts, nullptr);
    EXPECT_TRUE(SameExceptTables(back, info));
    // Installing again frees the first copies (LeakSanitizer) and takes new ones.
    SetGraphDataInfo(graph, &info);
    GetGraphDataInfo(graph, &back);
    EXPECT_EQ(back.pLevelSizes[0], 999);
    // Without nested levels the graph keeps no tables.
    info.nNestedLevels = 0;
    // The record still carries both table pointers here, so the level count of 0 alone decides
    // that nothing is kept.
    SetGraphDataInfo(graph, &info);
    GetGraphDataInfo(graph, &back);
    EXPECT_EQ(back.pLevelSizes, nullptr);
    EXPECT_EQ(back.pLevelPositions, nullptr);
}

// The record GetGraphDataInfo hands out points at the graph's own tables;
// installing it again must copy them before the old copies go.
TEST_F(GraphTest, GetThenSetOfTheSameRecordIsClean) {
    INT16 sizes[32] = {4, 3}, positions[32] = {2, 3}, counts[32] = {1, 1};
    GraphDataInfo info = FullRecord(nullptr);
    info.nNestedLevels = 2;
    info.pLevelSizes = sizes;
    info.pLevelPositions = positions;
    info.pLevelCounts = counts;
    SetGraphDataInfo(graph, &info);
    for (int round = 0; round < 3; ++round) {
        GraphDataInfo back;
        GetGraphDataInfo(graph, &back);
        // The rounds write 20, 21 and 22, so the final check on 22 shows that the last install
        // took effect.
        back.nColumns = static_cast<INT16>(20 + round);
        EXPECT_EQ(SetGraphDataInfo(graph, &back), 1);
    }
    GraphDataInfo last;
    GetGraphDataInfo(graph, &last);
    EXPECT_EQ(last.nColumns, 22);
    EXPECT_EQ(last.pLevelSizes[0], 4);
    EXPECT_EQ(last.pLevelSizes[1], 3);
    EXPECT_EQ(last.pLevelPositions[1], 3);
    EXPECT_EQ(last.pLevelCounts[0], 1);
}

TEST_F(GraphTest, NullArgumentsAreRefused) {
    GraphDataInfo info{};
    EXPECT_EQ(SetGraphDataInfo(graph, nullptr), 0);
    EXPECT_EQ(SetGraphDataInfo(nullptr, &info), 0);
    // Success is 0 for the getter, so a null destination needs this nonzero answer to be told
    // apart.
    EXPECT_EQ(GetGraphDataInfo(graph, nullptr), 8);
}

}  // namespace
