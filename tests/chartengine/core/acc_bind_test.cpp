// Binding a graph's data: the data-point formats of every chart type under
// every variant, worked cases run through the host's callbacks and the
// cell store alike, selection, dual axis, errors and out-of-memory paths.
#include <map>
#include <string>

#include "acc_fixture.h"

using namespace acctest;

namespace {

// ---- The formats and info bits as tabled, by chart-type name ----------

struct SpecItem {
    // kind is what GetDataPointFormat gives for an item in use, axis what AccQDItemAsNumAxis gives
    // whether or not it is in use. A non-zero always keeps the item on whatever the variant says.
    INT16 kind, axis, always;
};

// An item's place in its list is its item index and also its column in kSpecVariants, so the order
// matters. For scatter under variant 7 ({0, 1, 1, 0, 0}) items 0 and 1 stay on by their always
// flag, item 2 is switched on, items 3 and 4 are off: three items a point.
const std::map<std::string, std::vector<SpecItem>> kSpecFormats = {
    {"single", {{2, 2, 1}}},
    {"polar", {{9, 1, 1}, {10, 2, 1}}},
    {"standard", {{2, 2, 1}, {1, 0, 0}, {4, 2, 0}, {3, 2, 0}}},
    {"box", {{2, 2, 1}, {1, 0, 0}}},
    {"stock", {{6, 2, 1}, {7, 2, 1}, {8, 2, 0}, {5, 2, 0}}},
    {"scatter", {{9, 1, 1}, {10, 2, 1}, {1, 0, 0}, {4, 2, 0}, {3, 2, 0}}},
    {"3D scatter", {{11, 3, 1}, {9, 1, 1}, {10, 2, 1}, {1, 0, 0}}},
    {"hinge", {{0, 2, 1}, {1, 2, 1}, {2, 2, 1}, {3, 2, 1}, {4, 2, 1}}},
    {"contour", {{9, 1, 1}}},
    {"Gantt", {{2, 2, 1}, {2, 2, 1}, {1, 0, 0}}},
    {"bubble", {{9, 1, 1}, {10, 2, 1}, {11, 3, 1}, {1, 0, 0}}},
};

// format must be a key of kSpecFormats, because the lookup uses at() and throws otherwise. It is
// also the compatibility class: CheckGraphTrans is expected to answer 0 for two types exactly when
// their formats agree.
struct SpecType {
    const char *name;
    const char *format;
    INT32 bits;
};

const SpecType kSpecTypes[] = {
    {"3D.Bars", "single", 0},      {"3D.ColArea", "single", 0},   {"3D.ColLine", "single", 0},
    {"3D.ColStep", "single", 0},   {"3D.Cube", "single", 0},      {"3D.CutCorner", "single", 0},
    {"3D.Diamond", "single", 0},   {"3D.Honeycomb", "single", 0}, {"3D.Model", "single", 0},
    {"3D.Octagon", "single", 0},   {"3D.Pyramid", "single", 0},   {"3D.RowArea", "single", 0},
    {"3D.RowLine", "single", 0},   {"3D.RowStep", "single", 0},   {"3D.Scatter", "3D scatter", 0},
    {"3D.Square", "single", 0},    {"3D.Surface", "single", 0},   {"Area", "standard", 0x11f},
    {"Bars", "standard", 0x1f},    {"BoxPlot", "box", 0x3},       {"BoxPlotTC", "box", 0x3},
    {"Bubble", "bubble", 0xf},     {"ContourPlot", "contour", 0}, {"Gantt", "Gantt", 0xf},
    {"HArea", "standard", 0x11f},  {"HBars", "standard", 0x1f},   {"HBoxPlot", "box", 0x3},
    {"HBoxPlotTC", "box", 0x3},    {"HBubble", "bubble", 0xf},    {"HContourPlot", "contour", 0},
    {"HHistogram", "single", 0xf}, {"HLines", "standard", 0x6f},  {"HScatter", "scatter", 0x2f},
    {"Hinge", "hinge", 0},         {"Histogram", "single", 0xf},  {"Lines", "standard", 0x6f},
    {"MultPie", "single", 0x3},    {"OHLClose", "stock", 0xf},    {"Pie", "single", 0x3},
    {"PieBar", "single", 0xf},     {"Polar", "polar", 0xf},       {"Radar", "single", 0xf},
    {"Scatter", "scatter", 0x2f},  {"SpecMapCell", "box", 0x3},   {"Table", "single", 0x3},
    {"Text", "single", 0},         {"URadarArea", "single", 0xf}, {"VJapaneseStock", "stock", 0xf},
    {"VStemLeaf", "scatter", 0xf},
};

// One row per variant, one column per item index. Variant 5 on a standard type uses items 0, 2 and
// 3, which are packed to offsets 0, 1 and 2.
const INT16 kSpecVariants[10][5] = {
    {1, 0, 0, 0, 0}, {1, 1, 0, 0, 0}, {1, 1, 1, 0, 0}, {1, 1, 1, 1, 0}, {1, 1, 1, 1, 1},
    {1, 0, 1, 1, 0}, {1, 1, 0, 1, 1}, {0, 1, 1, 0, 0}, {0, 1, 1, 1, 0}, {1, 1, 0, 1, 0},
};

class FormatTable : public AccTest {};

TEST_F(FormatTable, EveryTypeAndVariantLaysOutItsItemsAsTabled) {
    ASSERT_EQ(std::size(kSpecTypes), size_t{MAXGRAPHTYPENAMES});
    graph->LObj.optionByte = 2;   // the X-item flag is only kept with this bit
    for (const SpecType &t : kSpecTypes) {
        const INT16 type = GetGraphTypeIndexFromName(t.name);
        ASSERT_GE(type, 0) << t.name;
        const std::vector<SpecItem> &items = kSpecFormats.at(t.format);
        INT32 bits = -1;
        EXPECT_EQ(AccGraphInfoBits(type, &bits), 0);
        EXPECT_EQ(bits, t.bits) << t.name;
        SetType(t.name);
        EXPECT_EQ(GetNbDataPointFormat(graph), static_cast<INT16>(items.size())) << t.name;
        for (INT16 variant = 0; variant < 10; ++variant) {
            graph->DLObj.nFormatVariant = variant;
            for (INT16 down = 0; down < 2; ++down) {
                SCOPED_TRACE(std::string(t.name) + " variant " + std::to_string(variant) +
                             (down ? " down" : " across"));
                graph->DLObj.bItemsDownRows = down;
                Bound b(graph);
                ASSERT_EQ(b.status, 0);
                // n counts the items in use so far, so it is also the offset expected of the next
                // one. An item that is off takes no cell.
                INT16 n = 0;
                bool x = false, z = false;
                for (INT16 k = 0; k < 5; ++k) {
                    const bool listed = k < static_cast<INT16>(items.size());
                    const bool on = listed && (items[k].always || kSpecVariants[variant][k]);
                    INT16 flag = -1, axis = -1;
                    EXPECT_EQ(AccQDItemAsAvailable(b.get(), &flag, k), 0);
                    EXPECT_EQ(flag, on ? 1 : 0) << "item " << k;
                    EXPECT_EQ(AccQDItemAsNumAxis(b.get(), &axis, k), 0);
                    EXPECT_EQ(axis, listed ? items[k].axis : 0);
                    // An item that is off reads as kind 0, but so does item 0 of hinge while in
                    // use. Kind alone does not tell whether an item is on; the flag does.
                    EXPECT_EQ(GetDataPointFormat(graph, k), on ? items[k].kind : 0);
                    const ItemOffset &o = b->itemOffsets[k];
                    // The offset runs down rows or across columns, with the other part 0. An item
                    // that is off has offset 0 as well, the same as the first item in use, so the
                    // flag has to be asked before the offset is used.
                    EXPECT_EQ(o.row, on && down ? n : 0) << "item " << k;
                    EXPECT_EQ(o.column, on && !down ? n : 0) << "item " << k;
                    if (on) {
                        x = x || items[k].axis == 1;
                        z = z || items[k].axis == 3;
                        ++n;
                    }
                }
                EXPECT_EQ(b->itemsPerPoint, n);
                EXPECT_EQ(b->rowsPerSeries, down ? n : 1);
                EXPECT_EQ(b->columnsPerGroup, down ? 1 : n);
                INT16 xItem = -1, zItem = -1;
                AccSummaryItemAsInt(b.get(), &xItem, 10);
                AccSummaryItemAsInt(b.get(), &zItem, 11);
                EXPECT_EQ(xItem, x ? 1 : 0);
                EXPECT_EQ(zItem, z ? 1 : 0);
            }
        }
        for (const SpecType &u : kSpecTypes)
            EXPECT_EQ(CheckGraphTrans(type, GetGraphTypeIndexFromName(u.name)),
                      std::string(t.format) == u.format ? 0 : 1)
                << t.name << " / " << u.name;
    }
    INT32 bits = -1;
    // The table has 49 types, so 49 is the first index past the end: the bits are set to 0 along
    // with status 19. Invalid types do not match even when equal, as -1 with -1 shows.
    EXPECT_EQ(AccGraphInfoBits(49, &bits), 19);
    EXPECT_EQ(bits, 0);
    EXPECT_EQ(CheckGraphTrans(18, 49), 1);
    EXPECT_EQ(CheckGraphTrans(-1, -1), 1);
}

// Without the option bit no item counts as an X item; a host variant out
// of range is put back to 0.
TEST_F(FormatTable, XItemNeedsTheOptionBitAndHostVariantsAreMended) {
    SetType("Scatter");
    // Variants run from 0 to 9. The repair is written into the graph's own data look, not just
    // into the binding, and variant 0 leaves scatter its two fixed items. Item 0 still lies on
    // axis 1, yet bXItem stays 0.
    graph->DLObj.nFormatVariant = 12;
    Bound b(graph);
    ASSERT_EQ(b.status, 0);
    EXPECT_EQ(b->bXItem, 0);
    EXPECT_EQ(graph->DLObj.nFormatVariant, 0);
    EXPECT_EQ(b->itemsPerPoint, 2);
}

// ---- Worked cases in both modes ------------------------------------------

// One read: (series, group, item) gives the value of the host's cell
// (row, column), or the status.
struct Probe {
    // series and group count visible entries, not absolute ones. status is that of the selection
    // if it fails, else that of the read. row and column are zero-based cells of the HostSheet and
    // matter only with status 0.
    INT16 series, group, item;
    INT16 status;
    INT16 row = 0, column = 0;
};

struct BindCase {
    const char *name;
    const char *type;
    INT16 variant, down, transposed, reverseSeries, reverseGroups;
    INT16 rows, columns;
    std::set<INT16> hiddenSeries, hiddenGroups;
    INT16 records, groupRecords;   // per-series and per-group records to hide with
    INT16 series, groups, seriesAbs, groupsAbs, perPoint, rowsPer, columnsPer;
    std::vector<Probe> probes;
    bool inStore;                  // the cell store counts the same way
};

// A visible index is turned into an absolute one by skipping hidden entries, then reversed, then
// multiplied by the cells per step, with the item offset added. In the reversed, hidden and
// transposed case visible series 0 is absolute 1, reversed to 3 - 1 - 1 = 1, hence column 1; group
// 1, item 1 gives row 1 * 2 + 1 = 3.
const BindCase kCases[] = {
    {"bars one item", "Bars", 0, 0, 0, 0, 0, 3, 4, {}, {}, 0, 0, 3, 4, 3, 4, 1, 1, 1,
     {{1, 2, 0, 0, 1, 2}, {2, 3, 0, 0, 2, 3}, {3, 0, 0, 1537}, {0, 4, 0, 1538}, {0, -1, 0, 1538}},
     true},
    {"bars three items across", "Bars", 2, 0, 0, 0, 0, 3, 12, {}, {}, 0, 0, 3, 4, 3, 4, 3, 1, 3,
     {{1, 2, 2, 0, 1, 8}, {0, 3, 1, 0, 0, 10}, {2, 0, 0, 0, 2, 0}}, true},
    {"bars variant 5 skips item 1", "Bars", 5, 0, 0, 0, 0, 2, 6, {}, {}, 0, 0, 2, 2, 2, 2, 3, 1, 3,
     {{1, 1, 0, 0, 1, 3}, {1, 1, 2, 0, 1, 4}, {1, 1, 3, 0, 1, 5}}, true},
    {"items down rows", "Bars", 1, 1, 0, 0, 0, 6, 4, {}, {}, 0, 0, 3, 4, 3, 4, 2, 2, 1,
     {{1, 2, 1, 0, 3, 2}, {2, 3, 0, 0, 4, 3}}, true},
    {"items down rows, transposed", "Bars", 1, 1, 1, 0, 0, 6, 4, {}, {}, 0, 0, 4, 3, 4, 3, 2, 1, 2,
     {{2, 1, 1, 0, 3, 2}, {3, 2, 0, 0, 4, 3}, {4, 0, 0, 1537}}, true},
    {"series 1 of 3 hidden", "Bars", 0, 0, 0, 0, 0, 3, 2, {1}, {}, 3, 0, 2, 2, 3, 2, 1, 1, 1,
     {{1, 0, 0, 0, 2, 0}, {0, 1, 0, 0, 0, 1}, {2, 0, 0, 1537}}, true},
    {"reversed series", "Bars", 0, 0, 0, 1, 0, 3, 2, {}, {}, 0, 0, 3, 2, 3, 2, 1, 1, 1,
     {{0, 0, 0, 0, 2, 0}, {2, 1, 0, 0, 0, 1}}, true},
    {"reversed groups, group 0 hidden", "Bars", 0, 0, 0, 0, 1, 2, 4, {}, {0}, 0, 4, 2, 3, 2, 4, 1, 1,
     1, {{1, 0, 0, 0, 1, 2}, {0, 2, 0, 0, 0, 0}, {0, 3, 0, 1538}}, true},
    {"reversed, hidden and transposed", "Bars", 1, 1, 1, 1, 0, 4, 3, {0}, {}, 3, 0, 2, 2, 3, 2, 2, 1,
     2, {{0, 1, 1, 0, 3, 1}, {1, 0, 0, 0, 0, 0}}, true},
    {"scatter variant 7 keeps X and Y", "Scatter", 7, 0, 0, 0, 0, 2, 6, {}, {}, 0, 0, 2, 2, 2, 2, 3,
     1, 3, {{1, 1, 2, 0, 1, 5}, {0, 0, 1, 0, 0, 1}}, false},
    {"refused cell", "Lines", 0, 0, 0, 0, 0, 2, 2, {}, {}, 0, 0, 2, 2, 2, 2, 1, 1, 1,
     {{1, 1, 0, 1542}, {0, 1, 0, 0, 0, 1}}, true},
};

class BindCases : public AccTest, public ::testing::WithParamInterface<Mode> {};

TEST_P(BindCases, WorkedValues) {
    for (const BindCase &c : kCases) {
        // Scatter variant 7 is the case left out here: the variant flags two items but the point
        // takes three. Dividing 6 columns by the flags would give 3 groups, where the binding has
        // 2.
        if (GetParam() == Mode::kStore && !c.inStore) continue;
        SCOPED_TRACE(c.name);
        Renew();
        sheet = HostSheet::Grid(c.rows, c.columns);
        // Refusals have to be in the sheet before Install, which in store mode copies the cells
        // and empties the refused ones.
        if (std::string(c.name) == "refused cell") sheet.refused = {{1, 1}};
        SetType(c.type);
        Layout(c.variant, c.down, c.transposed, c.reverseSeries, c.reverseGroups);
        HideSeries(c.records, c.hiddenSeries);
        HideGroups(c.groupRecords, c.hiddenGroups);
        Install(GetParam());
        Bound b(graph);
        ASSERT_EQ(b.status, 0);
        EXPECT_EQ(AccSeriesCount(b.get()), c.series);
        EXPECT_EQ(AccGroupsCount(b.get()), c.groups);
        EXPECT_EQ(AccSeriesCountAbs(b.get()), c.seriesAbs);
        EXPECT_EQ(b->groupsCountAbs, c.groupsAbs);
        EXPECT_EQ(b->itemsPerPoint, c.perPoint);
        EXPECT_EQ(b->rowsPerSeries, c.rowsPer);
        EXPECT_EQ(b->columnsPerGroup, c.columnsPer);
        for (const Probe &p : c.probes) {
            SCOPED_TRACE(testing::Message() << "probe " << p.series << "," << p.group << "," << p.item);
            // The item is read only after a successful selection; otherwise v stays at -1 and is
            // not compared. A refused cell can be selected, but reading it answers 1542 and stores
            // 0.
            INT16 status = AccSetCurNode(b.get(), p.series, p.group);
            REAL v = -1;
            if (!status) status = AccQDItemAsReal(b.get(), &v, p.item);
            EXPECT_EQ(status, p.status);
            const REAL expected = p.status ? 0.0 : sheet.values[p.row][p.column];
            if (p.status == 0 || p.status == 1542) {
                EXPECT_EQ(v, expected);
            }
        }
        // Selecting out of range changes nothing.
        const INT16 row = b->curRow, column = b->curColumn, group = b->curGroup;
        EXPECT_EQ(AccSetCurGroups(b.get(), c.groups), 1538);
        EXPECT_EQ(b->curRow, row);
        EXPECT_EQ(b->curColumn, column);
        EXPECT_EQ(b->curGroup, group);
    }
}

// Visible indexes map to absolute ones; hidden ones are skipped in order.
TEST_P(BindCases, HiddenSeriesAndGroupsMapToAbsoluteIndexes) {
    sheet = HostSheet::Grid(5, 4);
    HideSeries(5, {0, 3});
    HideGroups(4, {2});
    Install(GetParam());
    Bound b(graph);
    ASSERT_EQ(b.status, 0);
    std::vector<INT16> series, groups;
    for (INT16 i = 0; i < AccSeriesCount(b.get()); ++i) series.push_back(AccSeriesCon2Abs(b.get(), i));
    for (INT16 i = 0; i < AccGroupsCount(b.get()); ++i) groups.push_back(AccGroupsCon2Abs(b.get(), i));
    EXPECT_EQ(series, (std::vector<INT16>{1, 2, 4}));
    EXPECT_EQ(groups, (std::vector<INT16>{0, 1, 3}));
    // Three series are visible, so index 3 has no absolute one. The two Null mappings check no
    // count: 7 comes back as 7 although the sheet has 5 series and 4 groups.
    EXPECT_EQ(AccSeriesCon2Abs(b.get(), 3), -1);
    EXPECT_EQ(Con2AbsNull(b.get(), 7), 7);
    EXPECT_EQ(GroupCon2AbsNull(b.get(), 7), 7);
}

// A dual-axis chart splits evenly flagged series, keeps a split the host
// made, and refuses a single series.
TEST_P(BindCases, DualAxisSplitsOnlyAnEvenFlagging) {
    // flags are the second-axis flags before the binding, after those expected in the graph
    // afterwards. With 4 series flagged alike the upper half, series 2 and 3, moves to the second
    // axis; one differing flag is enough to leave them all alone.
    struct {
        INT16 rows;
        std::vector<INT16> flags, after;
        INT16 status;
    } cases[] = {
        {4, {0, 0, 0, 0}, {0, 0, 1, 1}, 0},
        {4, {0, 1, 0, 0}, {0, 1, 0, 0}, 0},
        {1, {0}, {0}, 13},
    };
    for (const auto &c : cases) {
        Renew();
        SetType("Lines");
        graph->LObj.bDualY = 1;
        sheet = HostSheet::Grid(c.rows, 2);
        // Makes one record per series with none hidden. The loop below writes its flags into these
        // records, so they have to exist first.
        HideSeries(c.rows, {});
        for (size_t i = 0; i < c.flags.size(); ++i) graph->DLObj.serDepLook.items[i].bSecondAxis = c.flags[i];
        Install(GetParam());
        Bound b(graph);
        EXPECT_EQ(b.status, c.status);
        std::vector<INT16> after;
        for (INT16 s = 0; s < c.rows; ++s) {
            // The split is stored in the graph's own records, so the flag read there and the one
            // read through the binding must agree. This holds after status 13 too: the single
            // series can still be selected.
            after.push_back(graph->DLObj.serDepLook.items[s].bSecondAxis);
            INT16 second = -1;
            ASSERT_EQ(AccSetCurSeries(b.get(), s), 0);
            EXPECT_EQ(AccSeriesItemAsInt(b.get(), &second, 1), 0);
            EXPECT_EQ(second, after.back());
        }
        EXPECT_EQ(after, c.after);
        INT16 dual = -1;
        // Summary item 9 still says dual axis when the split was refused, so it does not show that
        // a series is on the second axis.
        EXPECT_EQ(AccSummaryItemAsInt(b.get(), &dual, 9), 0);
        EXPECT_EQ(dual, 1);
        EXPECT_EQ(AccSummaryItemAsInt(b.get(), &dual, 12), 1547);
    }
    EXPECT_EQ(CheckDualYStatus(graph), 13);
}

INSTANTIATE_TEST_SUITE_P(BothModes, BindCases, ::testing::Values(Mode::kHost, Mode::kStore),
                         [](const auto &info) { return ModeName(info.param); });

// ---- Errors ------------------------------------------------------------

class BindErrors : public AccTest {};

// Reported statuses land in the access record with class 2; unreported
// ones leave its error fields untouched.
TEST_F(BindErrors, ReportedStatusesLandInTheAccessRecord) {
    sheet = HostSheet::Grid(2, 2);
    for (Mode mode : {Mode::kHost, Mode::kStore}) {
        SCOPED_TRACE(ModeName(mode));
        Renew();
        reported.clear();
        Install(mode);
        const bool host = mode == Mode::kHost;
        {
            Bound bad(graph, 49);
            EXPECT_EQ(bad.status, 1541);
            EXPECT_EQ(bad->nErrorID, host ? 1541 : 0);
            EXPECT_EQ(bad->nErrorClass, host ? 2 : 0);
        }
        Bound b(graph);
        ASSERT_EQ(b.status, 0);
        // The statuses of these selections are the same in both modes; what differs is the
        // reporting. A bad group is silent in both, a bad series is reported in host mode alone, a
        // bad entry in both.
        EXPECT_EQ(AccSetCurGroups(b.get(), 2), 1538);
        EXPECT_EQ(b->nErrorID, 0);
        EXPECT_EQ(AccSetCurSeries(b.get(), 2), 1537);
        EXPECT_EQ(b->nErrorID, host ? 1537 : 0);
        // Cleared so that what the fields hold next can only come from the next call.
        b->nErrorID = b->nErrorClass = 0;
        EXPECT_EQ(AccSetCurEntry(b.get(), 5), 1539);
        EXPECT_EQ(b->nErrorID, 1539);
        EXPECT_EQ(b->nErrorClass, 2);
        b->nErrorID = b->nErrorClass = 0;
        INT16 v;
        EXPECT_EQ(AccSeriesItemAsInt(b.get(), &v, 4), 1547);
        EXPECT_EQ(AccSetQDItemAsReal(b.get(), 1.0, 0), host ? 1546 : 0);
        EXPECT_EQ(b->nErrorID, host ? 1546 : 0);
        EXPECT_EQ(b->nErrorClass, host ? 2 : 0);
        for (const ReportedError &e : reported) EXPECT_EQ(e.errorClass, 2);
        // The reports come in the order of the calls above. That 1538 and 1547 are absent shows
        // that the bad group and the bad item went unreported.
        const std::vector<INT16> expected =
            host ? std::vector<INT16>{1541, 1537, 1539, 1546} : std::vector<INT16>{1539};
        EXPECT_EQ(ReportedIds(), expected);
    }
}

// Entries are the storage's pages; a page is selected through the host.
TEST_F(BindErrors, EntriesAndPages) {
    sheet = HostSheet::Grid(2, 2);
    Install(Mode::kStore);
    {
        Bound b(graph);
        EXPECT_EQ(AccEntryCount(b.get()), 1);
        EXPECT_EQ(AccAddEntry(b.get()), 0);
        // The added entry makes index 1 valid and 2 the first invalid one. The failed selection
        // below leaves entry 1 current.
        EXPECT_EQ(AccEntryCount(b.get()), 2);
        EXPECT_EQ(AccSetCurEntry(b.get(), 1), 0);
        EXPECT_EQ(AccSetCurEntry(b.get(), 2), 1539);
        EXPECT_EQ(b->curEntry, 1);
        REAL v = -1;
        EXPECT_EQ(AccSetCurNode(b.get(), 0, 0), 0);
        EXPECT_EQ(AccQDItemAsReal(b.get(), &v, 0), 1542);   // the new page is empty
    }
    Renew();
    sheet.pagesAsked.clear();
    Install(Mode::kHost);
    // Install announces one page, so the count is raised afterwards. Host pages are not entries:
    // the entry count stays 0 while page 2 can be selected.
    graph->data.info.nPages = 3;
    Bound b(graph);
    EXPECT_EQ(AccEntryCount(b.get()), 0);
    EXPECT_EQ(AccSetCurPage(b.get(), 2), 0);
    EXPECT_EQ(b->curEntry, 2);
    // Pages outside 0 to 2 are turned down before the host is asked, which is why pagesAsked ends
    // up with just 2 and 1. A page the host itself refuses gives the same 1555.
    EXPECT_EQ(AccSetCurPage(b.get(), 3), 1555);
    EXPECT_EQ(AccSetCurPage(b.get(), -1), 1555);
    sheet.refusePage = true;
    EXPECT_EQ(AccSetCurPage(b.get(), 1), 1555);
    EXPECT_EQ(sheet.pagesAsked, (std::vector<INT16>{2, 1}));
}

// A point whose cells would lie past row 32767 cannot be selected; the
// position does not wrap onto another cell.
TEST_F(BindErrors, PositionsPastTheSheetFailTheSelection) {
    sheet = HostSheet::Grid(2, 2);
    Install(Mode::kStore);
    // Rows 32760 to 32767 make 8 series of one row each, so series 7 sits on the last row an INT16
    // can hold. The series added below would need row 32768, which does not fit.
    graph->DLObj.firstRow = 32760;
    graph->DLObj.lastRow = 32767;
    Bound b(graph);
    ASSERT_EQ(b.status, 0);
    ASSERT_EQ(AccSeriesCount(b.get()), 8);
    EXPECT_EQ(AccSetCurSeries(b.get(), 7), 0);
    EXPECT_EQ(b->curRow, 32767);
    EXPECT_EQ(AccAddSeries(b.get()), 0);
    EXPECT_EQ(AccSetCurSeries(b.get(), 8), 1537);
    EXPECT_EQ(b->curRow, 32767);
    EXPECT_EQ(b->curSeries, 7);
}

// Unbinding writes the grown or shrunk range back in the cell store, the
// two products exchanged when transposed; a failed binding writes nothing.
TEST_F(BindErrors, UnbindingWritesTheRangeBack) {
    sheet = HostSheet::Grid(3, 4);
    Install(Mode::kStore);
    DataLook &dl = graph->DLObj;
    {
        Bound b(graph);
        EXPECT_EQ(AccAddSeries(b.get()), 0);
        EXPECT_EQ(AccAddGroups(b.get()), 0);
    }
    // The range was written when b went out of scope, so the block has to end before this check.
    // The sheet starts at row 36, column 3; 4 series and 5 groups end at row 39 and column 7.
    EXPECT_EQ(dl.lastRow, 36 + 4 - 1);
    EXPECT_EQ(dl.lastColumn, 3 + 5 - 1);
    dl.bTransposed = 1;   // now 5 series across columns, 4 groups down rows
    {
        Bound b(graph);
        ASSERT_EQ(AccSeriesCount(b.get()), 5);
        ASSERT_EQ(AccSetCurSeries(b.get(), 0), 0);
        // Series now run across, so dropping one of 5 takes away a column and no row: the last
        // column goes from 7 to 6.
        EXPECT_EQ(AccDeleteSeries(b.get()), 0);
    }
    EXPECT_EQ(dl.lastRow, 39);
    EXPECT_EQ(dl.lastColumn, 3 + 4 - 1);
    { Bound bad(graph, 49); }
    EXPECT_EQ(dl.lastRow, 39);
    EXPECT_EQ(dl.lastColumn, 6);
}

// A storage is cleared with its host record and gives its pages back.
TEST_F(BindErrors, StorageLife) {
    DataBinding binding{};
    binding.info.nRows = 4;
    binding.info.pfnValue = Value;
    // The call gets only the storage but also clears the info beside it, so the storage passed in
    // must be a member of a DataBinding.
    AccInitStorage(&binding.storage);
    EXPECT_EQ(binding.info.nRows, 0);
    EXPECT_EQ(binding.info.pfnValue, nullptr);
    const INT16 page = AddPage2Storage(&binding.storage);
    ASSERT_GT(page, 0);
    EXPECT_NE(vdm::PageOf(page), nullptr);
    AccFreeStorage(&binding.storage);
    EXPECT_EQ(binding.storage.nPages, 0);
    EXPECT_EQ(vdm::PageOf(page), nullptr);
}

// New data forget their positions; the Y2 title keeps its column and the
// range list its pages.
TEST_F(BindErrors, NewDataLookForgetsPositions) {
    DataLook &dl = graph->DLObj;
    dl.bTransposed = dl.bReverseSeries = dl.bItemsDownRows = 1;
    dl.y2Title = {5, 7};
    dl.rangeList.items[0].page = 9;
    EXPECT_EQ(AccNewDataLook(&dl), 0);
    EXPECT_EQ(dl.title.row, -1);
    EXPECT_EQ(dl.groupLabelStart.column, -1);
    EXPECT_EQ(dl.firstRow, -1);
    EXPECT_EQ(dl.lastColumn, -1);
    EXPECT_EQ(dl.y2Title.row, -1);
    EXPECT_EQ(dl.y2Title.column, 7);
    EXPECT_EQ(dl.bTransposed + dl.bReverseSeries + dl.bItemsDownRows, 0);
    EXPECT_EQ(dl.rangeList.items[0].page, 9);
    EXPECT_EQ(dl.rangeList.items[0].lastRow, -1);
    dl.bRangeList = 1;
    // The first listed range becomes the single data range and the list is switched off: 36
    // arrives as firstRow and 6 as lastColumn.
    dl.rangeList.items[0] = {1, 3, 36, 6, 38};
    EXPECT_EQ(DemoteDataRange(&dl), 0);
    EXPECT_EQ(dl.firstRow, 36);
    EXPECT_EQ(dl.lastColumn, 6);
    EXPECT_EQ(dl.bRangeList, 0);
}

// ---- Out of memory -------------------------------------------------------

TEST_F(BindErrors, OutOfMemoryAtEveryAllocationOfTheBinding) {
    sheet = HostSheet::Grid(6, 5);
    for (Mode mode : {Mode::kHost, Mode::kStore}) {
        SCOPED_TRACE(ModeName(mode));
        AtEveryAllocation(
            [&] {
                // Runs before the grant limit is set, so that failures fall in the binding and not
                // in this setup. Series and groups past the two records count as visible, which
                // leaves 6 - 1 = 5 series and 5 - 1 = 4 groups.
                HideSeries(2, {1});
                HideGroups(2, {0});
                Install(mode);
            },
            [&] {
                // b is also unbound inside this step, so unbinding has to work under the same
                // grant limit. The arrays are checked here while bound and again by
                // AtEveryAllocation after unbinding.
                Bound b(graph);
                ExpectArraysConsistent(graph);
                if (b.status == 0) {
                    EXPECT_EQ(AccSeriesCount(b.get()), 5);
                    EXPECT_EQ(AccGroupsCount(b.get()), 4);
                }
                return b.status;
            });
    }
}

}  // namespace
