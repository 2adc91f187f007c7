// Counts, data status, label positions and attribute-code classes asked of
// a graph; the value cursor, group sums and box insets.
#include <cmath>

#include "acc_fixture.h"

using namespace acctest;

namespace {

class Counts : public AccTest, public ::testing::WithParamInterface<Mode> {};

TEST_P(Counts, SeriesAndGroupsWithAndWithoutHidden) {
    SetType("Pie");
    sheet = HostSheet::Grid(5, 3);
    HideSeries(5, {2});
    HideGroups(1, {0});   // the flags reach one group only
    Install(GetParam());
    INT16 s = -1, g = -1;
    // With 1 as the second argument hidden entries are counted, with 0 they are left out. Groups 1
    // and 2 have no record and count as visible.
    EXPECT_EQ(GetSGCount(graph, 1, &s, &g), 0);
    EXPECT_EQ(s, 5);
    EXPECT_EQ(g, 3);
    EXPECT_EQ(GetSGCount(graph, 0, &s, &g), 0);
    EXPECT_EQ(s, 4);
    EXPECT_EQ(g, 2);
    // Legal means within the full count: series 4 and group 2 pass although only 4 series and 2
    // groups are visible.
    EXPECT_EQ(IsSeriesLegal(graph, 4), 1);
    EXPECT_EQ(IsSeriesLegal(graph, 5), 0);
    EXPECT_EQ(IsGroupLegal(graph, -1), 0);
    EXPECT_EQ(IsGroupLegal(graph, 2), 1);
    // Variant 1 puts two items in a point, here down the rows, so 5 rows give 5 / 2 = 2 series and
    // the odd row is left over. Once transposed the rows carry the groups: 3 series, 2 groups.
    graph->DLObj.bItemsDownRows = 1;
    graph->DLObj.nFormatVariant = 1;
    GetSGCount(graph, 1, &s, &g);
    EXPECT_EQ(s, 2);
    EXPECT_EQ(g, 3);
    graph->DLObj.bTransposed = 1;
    GetSGCount(graph, 1, &s, &g);
    EXPECT_EQ(s, 3);
    EXPECT_EQ(g, 2);
}

// The count divides by every item the variant switches on, though a pie
// point has a single item.
TEST_F(AccTest, PieVariantFourCountsFiveItemsAPoint) {
    SetType("Pie");
    sheet = HostSheet::Grid(5, 10);
    graph->DLObj.nFormatVariant = 4;
    Install(Mode::kHost);
    INT16 s = -1, g = -1;
    // GetSGCount divides 10 columns by the five flags of variant 4, the binding by the one item a
    // pie point has. The two group counts, 2 and 10, cannot stand in for each other.
    GetSGCount(graph, 1, &s, &g);
    EXPECT_EQ(s, 5);
    EXPECT_EQ(g, 2);
    Bound b(graph);
    EXPECT_EQ(b->itemsPerPoint, 1);
    EXPECT_EQ(AccGroupsCount(b.get()), 10);
}

// values replaces single cells of a grid whose other values are positive and so fit for a log
// axis. refuseAll has the host refuse all cells; noRange clears the data look after the install.
struct StatusCase {
    const char *name;
    const char *type;
    INT16 rows, columns;
    std::vector<std::pair<std::pair<INT16, INT16>, REAL>> values;   // ((row, column), value)
    INT16 logAxis;       // -1 none, else 0 X, 1 Y1, 2 Y2, 3 Z
    bool dual, refuseAll, noRange;
    INT16 status;
};

// The rows pin the order of the checks too. A negative value wins over a zero met earlier in the
// sheet, and the log check over the one-group check. With a dual axis and two series, series 1
// belongs to Y2, so its zero matters under log Y2 and not under log Y1.
const StatusCase kStatusCases[] = {
    {"drawable", "Bars", 2, 3, {}, -1, false, false, false, 0},
    {"no data range", "Bars", 2, 3, {}, -1, false, false, true, 1549},
    {"no complete point", "Bars", 2, 3, {}, -1, false, true, false, 1550},
    {"no group", "Bars", 2, 0, {}, -1, false, false, false, 1550},
    {"zero on a linear axis", "Bars", 2, 3, {{{1, 1}, 0}}, -1, false, false, false, 0},
    {"zero on log Y1", "Bars", 2, 3, {{{1, 1}, 0}}, 1, false, false, false, 1554},
    {"negative on log Y1", "Bars", 2, 3, {{{1, 1}, -2}}, 1, false, false, false, 1553},
    {"negative checked first", "Bars", 2, 3, {{{0, 0}, 0}, {{1, 1}, -2}}, 1, false, false, false, 1553},
    {"negative on log X", "Scatter", 2, 4, {{{1, 0}, -1}}, 0, false, false, false, 1553},
    {"zero of a second-axis series on log Y2", "Lines", 2, 3, {{{1, 1}, 0}}, 2, true, false, false,
     1554},
    {"zero of a second-axis series, log Y1", "Lines", 2, 3, {{{1, 1}, 0}}, 1, true, false, false, 0},
    {"log before the one-group check", "Area", 2, 1, {{{1, 0}, 0}}, 1, false, false, false, 1554},
    {"area with one group", "Area", 2, 1, {}, -1, false, false, false, 1552},
    {"lines with one series and dual axis", "Lines", 1, 3, {}, -1, true, false, false, 1551},
};

TEST_P(Counts, DataStatusInCheckOrder) {
    for (const StatusCase &c : kStatusCases) {
        SCOPED_TRACE(c.name);
        Renew();
        SetType(c.type);
        sheet = HostSheet::Grid(c.rows, c.columns);
        for (const auto &[cell, v] : c.values) sheet.values[cell.first][cell.second] = v;
        for (INT16 r = 0; c.refuseAll && r < c.rows; ++r)
            for (INT16 col = 0; col < c.columns; ++col) sheet.refused.insert({r, col});
        graph->LObj.bDualY = c.dual;
        if (c.logAxis >= 0) graph->DLObj.scales[c.logAxis].bLog = 1;
        Install(GetParam());
        if (c.noRange) AccNewDataLook(&graph->DLObj);
        EXPECT_EQ(AccGraphDataStatus(graph), c.status);
    }
}

INSTANTIATE_TEST_SUITE_P(BothModes, Counts, ::testing::Values(Mode::kHost, Mode::kStore),
                         [](const auto &info) { return ModeName(info.param); });

// Label cells of the data sheet, by variant, transposition and reversal.
TEST_F(AccTest, HeaderPositions) {
    // Series labels stand in column 2 from row 36, group labels in row 35 from column 3, and a
    // step is as long as the point has cells in that direction. Group 1 with two items across is
    // at column 3 + 1 * 2 = 5; series 0 of 4 reversed is at row 36 + 3 = 39. Transposing swaps the
    // two label areas.
    struct {
        const char *name;
        INT16 variant, down, transposed, reversed;
        bool ofSeries;
        INT16 index, status, row, column;
    } cases[] = {
        {"series", 0, 0, 0, 0, true, 2, 0, 38, 2},
        {"group", 0, 0, 0, 0, false, 1, 0, 35, 4},
        {"series, two items down", 1, 1, 0, 0, true, 1, 0, 38, 2},
        {"group, two items down", 1, 1, 0, 0, false, 1, 0, 35, 4},
        {"series, two items across", 1, 0, 0, 0, true, 1, 0, 37, 2},
        {"group, two items across", 1, 0, 0, 0, false, 1, 0, 35, 5},
        {"series, transposed", 1, 0, 1, 0, true, 1, 0, 35, 5},
        {"group, transposed", 1, 0, 1, 0, false, 1, 0, 37, 2},
        {"series reversed", 0, 0, 0, 1, true, 0, 0, 39, 2},
        {"group reversed", 0, 0, 0, 1, false, 0, 0, 35, 8},
        {"no item switched on", 12, 0, 0, 0, true, 0, 1548, -1, -1},
    };
    sheet = HostSheet::Grid(4, 6);
    Install(Mode::kStore);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        DataLook &dl = graph->DLObj;
        dl.nFormatVariant = c.variant;
        dl.bItemsDownRows = c.down;
        dl.bTransposed = c.transposed;
        dl.bReverseSeries = dl.bReverseGroups = c.reversed;
        INT16 row = 0, column = 0;
        const INT16 status = c.ofSeries ? GetSeriesHeaderPos(graph, c.index, &row, &column)
                                        : GetGroupHeaderPos(graph, c.index, &row, &column);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(column, c.column);
    }
    // A label past row 32767 has no cell.
    graph->DLObj.nFormatVariant = 0;
    graph->DLObj.bTransposed = graph->DLObj.bReverseSeries = 0;
    // Label 1000 would be at row 32000 + 1000 = 33000; the call gives -1 rather than a wrapped
    // row.
    graph->DLObj.seriesLabelStart.row = 32000;
    INT16 row = 0, column = 0;
    EXPECT_EQ(GetSeriesHeaderPos(graph, 1000, &row, &column), 1548);
    EXPECT_EQ(row, -1);
}

TEST(SGCheck, SeriesAndGroupCodes) {
    for (INT16 code : {8, 9, 257, 258, 263, 264, 265, 266, 267, 269, 270, 341, 358}) {
        INT16 s = -1, g = -1;
        EXPECT_EQ(SGCheck(code, &s, &g), 0) << code;
        EXPECT_EQ(s, 1);
        EXPECT_EQ(g, 0);
    }
    for (INT16 code : {272, 339, 340, 357}) {
        INT16 s = -1, g = -1;
        EXPECT_EQ(SGCheck(code, &s, &g), 0) << code;
        EXPECT_EQ(s, 0);
        EXPECT_EQ(g, 1);
    }
    // Codes outside both lists leave the outputs as they were, so the status has to be checked
    // before they are used.
    for (INT16 code : {0, 7, 10, 256, 268, 271, 338, 359}) {
        INT16 s = -1, g = -1;
        EXPECT_EQ(SGCheck(code, &s, &g), -1) << code;
        EXPECT_EQ(s, -1);
        EXPECT_EQ(g, -1);
    }
}

// ---- Value cursor and sums -------------------------------------------------

class Cursor : public AccTest {
protected:
    // One group of the given series values.
    void Column(std::vector<REAL> values) {
        sheet = HostSheet::Grid(static_cast<INT16>(values.size()), 1);
        for (size_t s = 0; s < values.size(); ++s) sheet.values[s][0] = values[s];
        Install(Mode::kHost);
    }

    static std::vector<REAL> Walk(DataAccess *a, StdcCursor &c, int n, const REAL *values = nullptr) {
        std::vector<REAL> out;
        for (int i = 0; i < n; ++i) {
            REAL v = -1;
            EXPECT_EQ(StdcGetNext(a, &c, &v, values), 1);
            out.push_back(v);
        }
        return out;
    }
};

TEST_F(Cursor, LinearAndCumulativeWalks) {
    Column({2, 3, 5});
    Bound b(graph);
    StdcCursor c;
    // The sum 2 + 3 + 5 = 10 spread over a span of 1024 gives 102.4 a unit, so 2 maps to 204.8. A
    // linear cursor maps each value by itself.
    StdcInit(b.get(), &c, 0, 0, 0, 3, 0, 0, 0, 1024, nullptr);
    EXPECT_EQ(StdcGetTotal(&c), 10);
    EXPECT_DOUBLE_EQ(c.rLinear, 102.4);
    const std::vector<REAL> linear = Walk(b.get(), c, 3);
    EXPECT_DOUBLE_EQ(linear[0], 204.8);
    EXPECT_DOUBLE_EQ(linear[1], 307.2);
    EXPECT_DOUBLE_EQ(linear[2], 512);
    EXPECT_EQ(StdcGetLast(&c), 5);
    EXPECT_DOUBLE_EQ(StdcMapLast(&c, 0), 512);
    EXPECT_DOUBLE_EQ(StdcMapLast(&c, 1), 512);   // share factor 1024 / 10

    // A cumulative cursor returns the running sum over the total: 2/10, 5/10, 10/10. A span of 0
    // leaves these shares unscaled. Rewinding resets the sum too, or the next step would not give
    // 0.2 again.
    StdcInit(b.get(), &c, 1, 0, 0, 3, 0, 0, 0, 0, nullptr);
    const std::vector<REAL> shares = Walk(b.get(), c, 3);
    EXPECT_DOUBLE_EQ(shares[0], 0.2);
    EXPECT_DOUBLE_EQ(shares[1], 0.5);
    EXPECT_DOUBLE_EQ(shares[2], 1.0);
    StdcRewind(&c);
    EXPECT_DOUBLE_EQ(Walk(b.get(), c, 1)[0], 0.2);

    // The same values from an array, one group wide.
    const REAL values[] = {2, 3, 5};
    StdcInit(b.get(), &c, 1, 0, 0, 3, 0, 0, 0, 0, values);
    EXPECT_DOUBLE_EQ(Walk(b.get(), c, 2, values)[1], 0.5);
}

// Negative and unreadable values count as 0; skipping takes values as
// they are; hints fix the range.
TEST_F(Cursor, NegativesHintsSkipsAndEmptyTotals) {
    Column({2, -3, 5, 4});
    // The sheet is already installed here. The refusal still takes effect because host mode reads
    // through the callback; a store copy would have been made by now.
    sheet.refused = {{3, 0}};
    Bound b(graph);
    StdcCursor c;
    // The total is 2 + 0 + 5 + 0 = 7. For a cumulative cursor rMax is the largest single value,
    // not the total.
    StdcInit(b.get(), &c, 1, 0, 0, 4, 0, 0, 0, 0, nullptr);
    EXPECT_EQ(StdcGetTotal(&c), 7);
    EXPECT_EQ(c.rMax, 5);
    EXPECT_EQ(c.rMin, 0);
    EXPECT_EQ(Walk(b.get(), c, 2)[1], 2.0 / 7);
    REAL sum = 0;
    StdcRewind(&c);
    // After two steps sum holds the running sum 2, not the second value. StdcSkip below does not
    // clamp, so passing the same two values leaves 2 - 3 = -1 in rSum.
    EXPECT_EQ(StdcGetNextInput(b.get(), &c, &sum, nullptr), 1);
    EXPECT_EQ(StdcGetNextInput(b.get(), &c, &sum, nullptr), 1);
    EXPECT_EQ(sum, 2);
    StdcRewind(&c);
    EXPECT_EQ(StdcSkip(b.get(), &c, 2, nullptr), 0);
    EXPECT_EQ(StdcGetLast(&c), -3);
    EXPECT_EQ(c.rSum, -1);
    EXPECT_EQ(c.nNextSeries, 2);

    // The hint lowers the minimum to -10, so a unit is the span of 100 over the range -10 to 7.
    StdcInit(b.get(), &c, 0, 0, 0, 3, -10, 10, 0, 100, nullptr);
    EXPECT_EQ(c.rMin, -10);
    EXPECT_EQ(c.rMax, 7);          // a linear cursor runs to the total
    EXPECT_DOUBLE_EQ(c.rLinear, 100.0 / 17);

    // Nothing to share: the share factor is 0, not left unset.
    StdcInit(b.get(), &c, 1, 0, 1, 2, 0, 0, 0, 360, nullptr);
    // The one-column sheet has no group 1, so there is no value to share out and the span must not
    // be divided by the total.
    EXPECT_EQ(StdcGetTotal(&c), 0);
    EXPECT_EQ(StdcMapLast(&c, 1), 0);
    EXPECT_EQ(Walk(b.get(), c, 1)[0], 0);
}

TEST_F(Cursor, GroupSumsAndSeriesSums) {
    sheet = HostSheet::Grid(3, 2);
    sheet.values = {{1, -5}, {2, -1}, {3, 1}};
    Install(Mode::kHost);
    Bound b(graph);
    // Clamping applies to the finished sum, not to the single values: group 1 adds up to -5 - 1 +
    // 1 = -5 and is stored as 0, where clamped values would have given 1.
    REAL sums[3] = {-1, -1, -1};
    EXPECT_EQ(GetSums(b.get(), 3, sums, nullptr), 6);
    EXPECT_EQ(sums[0], 6);
    EXPECT_EQ(sums[1], 0);   // -5 stored as 0
    EXPECT_EQ(sums[2], 0);   // no such group
    const REAL values[] = {1, -5, 2, -1, 3, 1};
    EXPECT_EQ(GetSums(b.get(), 2, sums, values), 6);
    EXPECT_EQ(GetSumSeries(b.get(), 0, 1, 1, values), 1);
    EXPECT_EQ(GetSumSeries(b.get(), 0, 5, 2, values), 4);
    EXPECT_EQ(GetSumSeries(b.get(), 1, 0, 2, values), 0);
    // Without an array the answer is 0; unlike GetSums, this call does not fall back on the
    // binding.
    EXPECT_EQ(GetSumSeries(b.get(), 0, 1, 1, nullptr), 0);
}

TEST(InsetBoxFraction, MovesEdgesTowardsEachOtherTruncated) {
    // Edges 0 and 2 form one pair, 1 and 3 the other, in either order. An inset of 15 * 0.1 = 1.5
    // moves an edge by 1. With fraction -1 the box grows by its width of 60000, past the INT16
    // range, so the edges stop at -32768 and 32767.
    struct {
        INT16 box[4];
        REAL fraction;
        INT16 expected[4];
    } cases[] = {
        {{-100, 100, 100, -100}, 0.25, {-50, 50, 50, -50}},   // virtual: y up
        {{0, 0, 15, 15}, 0.1, {1, 1, 14, 14}},
        {{15, 15, 0, 0}, 0.1, {14, 14, 1, 1}},
        {{-30000, 30000, 30000, -30000}, -1.0, {-32768, 32767, 32767, -32768}},
    };
    for (auto &c : cases) {
        INT16 *b = c.box;
        InsetBoxFraction(&b[0], &b[1], &b[2], &b[3], c.fraction);
        EXPECT_EQ(std::vector<INT16>(b, b + 4), std::vector<INT16>(c.expected, c.expected + 4));
    }
}

}  // namespace
