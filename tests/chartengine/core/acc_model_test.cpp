// Binding, selection and reads against a plain model of the sheet: random
// chart types, variants, hidden series and groups, reversal, transposition
// and refused cells, through the host's callbacks and the cell store.
#include <random>

#include "acc_fixture.h"

using namespace acctest;

namespace {

// An item past the end of the always list is not part of the type's point at all: the model marks
// it unavailable even when the variant row has a 1 there.
struct ModelType {
    const char *name;
    std::vector<INT16> always;   // per item of the type's data point
};

// A 1 shows the item whatever the variant, a 0 leaves it to the variant row. Each type starts with
// a 1, so a point has at least one item and the host's division by perPoint never meets zero.
const ModelType kModelTypes[] = {
    {"Bars", {1, 0, 0, 0}},  {"Lines", {1, 0, 0, 0}}, {"Scatter", {1, 1, 0, 0, 0}},
    {"Pie", {1}},            {"Bubble", {1, 1, 1, 0}}, {"OHLClose", {1, 1, 0, 0}},
    {"Hinge", {1, 1, 1, 1, 1}},
};

// Indexed by variant, then by item. No row is all zeros; the cell store's counts divide by the
// number of ones, so a new row needs at least one.
const INT16 kVariantRows[10][5] = {
    {1, 0, 0, 0, 0}, {1, 1, 0, 0, 0}, {1, 1, 1, 0, 0}, {1, 1, 1, 1, 0}, {1, 1, 1, 1, 1},
    {1, 0, 1, 1, 0}, {1, 1, 0, 1, 1}, {0, 1, 1, 0, 0}, {0, 1, 1, 1, 0}, {1, 1, 0, 1, 0},
};

// One random case. The flag vectors are sized independently of the sheet, so they may be shorter
// or longer than the number of series or groups that results.
struct Config {
    const ModelType *type;
    INT16 variant, down, transposed, reverseSeries, reverseGroups;
    INT16 rows, columns;
    std::vector<INT16> seriesFlags, groupFlags;   // hidden flags, as many as there are records
};

// What the model says a binding shows.
struct Model {
    INT16 series = 0, groups = 0;        // all of them
    std::vector<INT16> visibleSeries, visibleGroups;
    INT16 perPoint = 0;
    std::vector<INT16> offset;           // per item: its place in the point, -1 unavailable

    // Works out places and counts in one pass. Scatter with variant 5 (1,0,1,1,0) shows items 0 to
    // 3, since item 1 is always on: offsets 0,1,2,3,-1 and perPoint 4, while ones is 3. With 9
    // rows running down, the host then has 9/4 = 2 series and the store 9/3 = 3.
    Model(const Config &c, Mode mode) {
        INT16 ones = 0;
        for (INT16 k = 0; k < 5; ++k) {
            ones = static_cast<INT16>(ones + kVariantRows[c.variant][k]);
            // Must be tested before always[k] is read, because most types list fewer than five
            // items.
            const bool listed = k < static_cast<INT16>(c.type->always.size());
            const bool on = listed && (c.type->always[k] || kVariantRows[c.variant][k]);
            offset.push_back(on ? perPoint++ : -1);
        }
        // The host's counts divide by the point's items, the cell store's
        // by the variant's.
        const INT16 n = mode == Mode::kHost ? perPoint : ones;
        // The integer division drops an incomplete last point, and a sheet without rows or columns
        // gives a count of 0.
        series = c.down ? static_cast<INT16>(c.rows / n) : c.rows;
        groups = c.down ? c.columns : static_cast<INT16>(c.columns / n);
        // Swapped after the division, since down describes how points lie on the sheet and
        // transposing only exchanges which direction is called series.
        if (c.transposed) std::swap(series, groups);
        // Flags are looked up by absolute number. A series without a record is visible, and
        // records beyond the last series have no effect; groups work the same way below.
        for (INT16 s = 0; s < series; ++s)
            if (s >= static_cast<INT16>(c.seriesFlags.size()) || !c.seriesFlags[s]) visibleSeries.push_back(s);
        for (INT16 g = 0; g < groups; ++g)
            if (g >= static_cast<INT16>(c.groupFlags.size()) || !c.groupFlags[g]) visibleGroups.push_back(g);
    }

    // Host sheet cell of item k of visible point (s, g): (row, column).
    std::pair<INT32, INT32> Cell(const Config &c, INT16 s, INT16 g, INT16 k) const {
        // The arguments count visible entries; from here on absolute numbers are used.
        const INT32 a = visibleSeries[s], b = visibleGroups[g];
        // Reversal mirrors over all series, hidden ones included: of 5 series, number 1 lands on
        // position 3. The hidden flag stays with the number before mirroring.
        const INT32 si = c.reverseSeries ? series - 1 - a : a;
        const INT32 gi = c.reverseGroups ? groups - 1 - b : b;
        // An unavailable item (-1) is expected to read the first cell of its point.
        const INT32 item = std::max<INT16>(offset[k], 0);
        // Steps per point along rows and columns. Running down with perPoint 3, position 2 across
        // group 1 and item 1 is row 2*3+1 = 7, column 1.
        const INT32 along = c.down ? perPoint : 1, across = c.down ? 1 : perPoint;
        const INT32 itemRow = c.down ? item : 0, itemColumn = c.down ? 0 : item;
        if (!c.transposed) return {si * along + itemRow, gi * across + itemColumn};
        return {gi * along + itemRow, si * across + itemColumn};
    }

    // Host sheet label cell of a visible series or group: a row label when
    // it runs down rows, else a column label; (is row label, index).
    std::pair<bool, INT32> Label(const Config &c, bool ofSeries, INT16 i) const {
        // The label belongs to the cell of item 0 in the first visible entry of the other
        // direction, so that direction must have at least one visible entry; the test calls this
        // after its range checks.
        const auto [row, column] = ofSeries ? Cell(c, i, 0, 0) : Cell(c, 0, i, 0);
        const bool rowLabel = ofSeries != (c.transposed != 0);
        return {rowLabel, rowLabel ? row : column};
    }
};

// The draws run in a fixed order from one generator, so adding or moving a pick changes all later
// cases of the seed. Row and column counts of 0 are included.
Config RandomConfig(std::mt19937 &rng) {
    // Both bounds are inclusive, hence the -1 where an array index is drawn.
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
    Config c{};
    c.type = &kModelTypes[pick(0, static_cast<int>(std::size(kModelTypes)) - 1)];
    c.variant = static_cast<INT16>(pick(0, 9));
    c.down = static_cast<INT16>(pick(0, 1));
    c.transposed = static_cast<INT16>(pick(0, 1));
    c.reverseSeries = static_cast<INT16>(pick(0, 1));
    c.reverseGroups = static_cast<INT16>(pick(0, 1));
    c.rows = static_cast<INT16>(pick(0, 9));
    c.columns = static_cast<INT16>(pick(0, 11));
    c.seriesFlags.resize(static_cast<size_t>(pick(0, 12)));
    // Each record is hidden with a chance of one in four.
    for (INT16 &f : c.seriesFlags) f = static_cast<INT16>(pick(0, 3) == 0);
    c.groupFlags.resize(static_cast<size_t>(pick(0, 12)));
    for (INT16 &f : c.groupFlags) f = static_cast<INT16>(pick(0, 3) == 0);
    return c;
}

class AccModel : public AccTest, public ::testing::WithParamInterface<Mode> {};

TEST_P(AccModel, BindingSelectionAndReadsFollowTheModel) {
    // The fixed seed makes a failing round repeatable with the same standard library; the
    // distributions may give other numbers with another one.
    std::mt19937 rng(20261214);
    for (int round = 0; round < 300; ++round) {
        const Config c = RandomConfig(rng);
        SCOPED_TRACE(testing::Message() << "round " << round << ": " << c.type->name << " variant "
                                        << c.variant << " down " << c.down << " transposed "
                                        << c.transposed << " reversed " << c.reverseSeries
                                        << c.reverseGroups << " sheet " << c.rows << "x" << c.columns);
        Renew();
        sheet = HostSheet::Grid(c.rows, c.columns);
        // About one cell in ten is refused, drawn from the same generator as the configurations.
        for (INT16 r = 0; r < c.rows; ++r)
            for (INT16 col = 0; col < c.columns; ++col)
                if (std::uniform_int_distribution<int>(0, 9)(rng) == 0) sheet.refused.insert({r, col});
        SetType(c.type->name);
        Layout(c.variant, c.down, c.transposed, c.reverseSeries, c.reverseGroups);
        DataLook &dl = graph->DLObj;
        // Sets up the records without hiding any; the loop then writes the flags straight into
        // them, so the count passed here must match the vector's size.
        HideSeries(static_cast<INT16>(c.seriesFlags.size()), {});
        for (size_t i = 0; i < c.seriesFlags.size(); ++i) dl.serDepLook.items[i].bHidden = c.seriesFlags[i];
        HideGroups(static_cast<INT16>(c.groupFlags.size()), {});
        for (size_t i = 0; i < c.groupFlags.size(); ++i) dl.hiddenGroups.items[i] = c.groupFlags[i];
        Install(GetParam());

        const Model m(c, GetParam());
        Bound b(graph);
        ASSERT_EQ(b.status, 0);
        const INT16 visibleSeries = static_cast<INT16>(m.visibleSeries.size());
        const INT16 visibleGroups = static_cast<INT16>(m.visibleGroups.size());
        // The first count includes hidden series, the next two leave hidden entries out.
        ASSERT_EQ(AccSeriesCountAbs(b.get()), m.series);
        ASSERT_EQ(AccSeriesCount(b.get()), visibleSeries);
        ASSERT_EQ(AccGroupsCount(b.get()), visibleGroups);
        ASSERT_EQ(b->itemsPerPoint, m.perPoint);
        for (INT16 s = 0; s < visibleSeries; ++s) EXPECT_EQ(AccSeriesCon2Abs(b.get(), s), m.visibleSeries[s]);
        for (INT16 g = 0; g < visibleGroups; ++g) EXPECT_EQ(AccGroupsCon2Abs(b.get(), g), m.visibleGroups[g]);

        // Indexes run from -1 to one past the last visible entry, so both kinds of bad index turn
        // up. With nothing visible each probe is refused.
        for (int probe = 0; probe < 20; ++probe) {
            const INT16 s = static_cast<INT16>(std::uniform_int_distribution<int>(-1, visibleSeries)(rng));
            const INT16 g = static_cast<INT16>(std::uniform_int_distribution<int>(-1, visibleGroups)(rng));
            const INT16 k = static_cast<INT16>(std::uniform_int_distribution<int>(0, 4)(rng));
            SCOPED_TRACE(testing::Message() << "probe " << s << "," << g << "," << k);
            const INT16 selected = AccSetCurNode(b.get(), s, g);
            // The series is judged first: with both indexes bad the answer is 1537, not 1538.
            if (s < 0 || s >= visibleSeries) {
                EXPECT_EQ(selected, 1537);
                continue;
            }
            if (g < 0 || g >= visibleGroups) {
                EXPECT_EQ(selected, 1538);
                continue;
            }
            ASSERT_EQ(selected, 0);
            EXPECT_EQ(b->curSeries, m.visibleSeries[s]);
            EXPECT_EQ(b->curGroup, m.visibleGroups[g]);

            const auto [row, column] = m.Cell(c, s, g, k);
            // In host mode a selectable point lies within the sheet, so a missing value means a
            // refused cell. In store mode the point can span more cells than the count was divided
            // by, and the computed cell may fall outside.
            const bool there = row < c.rows && column < c.columns &&
                               !sheet.refused.count({static_cast<INT16>(row), static_cast<INT16>(column)});
            // Starts at -1 so that a failed read which leaves the output alone does not pass for
            // the expected 0.0.
            REAL v = -1;
            const INT16 read = AccQDItemAsReal(b.get(), &v, k);
            EXPECT_EQ(read, there ? 0 : 1542);
            EXPECT_EQ(v, there ? sheet.values[row][column] : 0.0);

            for (bool ofSeries : {true, false}) {
                const auto [rowLabel, index] = m.Label(c, ofSeries, ofSeries ? s : g);
                const std::vector<std::string> &labels = rowLabel ? sheet.rowLabels : sheet.columnLabels;
                // An index past the labels counts as an empty label, which must come back as
                // status 1542 with the junk overwritten.
                const std::string expected = index < static_cast<INT32>(labels.size()) ? labels[index] : "";
                char text[VDM_TEXT_BYTES] = "junk";
                const INT16 status = ofSeries ? AccSeriesItemAsString(b.get(), text, 0)
                                              : AccGroupsItemAsString(b.get(), text, 0);
                EXPECT_EQ(text, expected) << (ofSeries ? "series label" : "group label");
                EXPECT_EQ(status, expected.empty() ? 1542 : 0);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothModes, AccModel, ::testing::Values(Mode::kHost, Mode::kStore),
                         [](const auto &info) { return ModeName(info.param); });

}  // namespace
