/*
 * Checks the type name table, the type predicates, the orientation and engine class answers, and
 * the presets that give a graph a whole look. The first two tests ask plain functions by index or
 * name; the others work on the fixture's graph, setting a type or preset and reading it back
 * through the getters or from the graph's LObj. A preset is named by a family and an entry, and
 * GetGraphPresetType has to find such a pair again from the look. State builds up within a test,
 * so the order of its calls matters.
 */
#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "graph_fixture.h"

namespace {

// Asking for i back from every name also shows that no name occurs twice. A name has at most 15
// characters, which leaves room for the null in 16 bytes.
TEST(GraphTypes, NamesRoundTripAndTheTableIsInByteOrder) {
    std::vector<std::string> names;
    for (INT16 i = 0; i < MAXGRAPHTYPENAMES; ++i) {
        const char *name = GetGraphTypeNameFromIndex(i);
        ASSERT_LT(std::strlen(name), 16u);
        EXPECT_EQ(GetGraphTypeIndexFromName(name), i) << name;
        names.emplace_back(name);
    }
    // std::string compares as unsigned bytes, so capitals sort before small letters and a name
    // added out of place fails here.
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    // Other tests pass 18 and 45 as plain numbers, so a name inserted ahead of them shifts what
    // those tests mean.
    EXPECT_EQ(GetGraphTypeIndexFromName("Bars"), 18);
    EXPECT_EQ(GetGraphTypeIndexFromName("Text"), 45);
    for (const char *absent : {"bars", "", "3D", "ZZZ", "Bars "})
        EXPECT_EQ(GetGraphTypeIndexFromName(absent), -1) << absent;
    // One index past the end and one before the start. The placeholder has 16 characters, so the
    // length check above would fail if the loop ever reached it.
    EXPECT_STREQ(GetGraphTypeNameFromIndex(49), "UnknownGraphType");
    EXPECT_STREQ(GetGraphTypeNameFromIndex(-1), "UnknownGraphType");
}

TEST(GraphTypes, PredicatesClassifyTheirSets) {
    struct Case {
        INT16 (*pred)(INT16);
        std::vector<INT16> members;
    };
    const Case cases[] = {
        {Is2DLineGraph, {31, 35, 41}},  {Is2DScatterGraph, {32, 40, 42}},
        {Is2DBubbleGraph, {21, 28}},    {Is2DAreaGraph, {17, 24, 46}},
        {Is2DBarGraph, {18, 25}},       {Is2DHistogram, {30, 34}},
        {Is2DPie, {36, 38, 39}},
    };
    // Each predicate sees every index and one beyond at both ends, so it must also answer 0 for
    // the members of the other sets: Is2DPie gives 1 for 36 and 0 for 37.
    for (const Case &c : cases)
        for (INT16 i = -1; i <= 49; ++i) {
            const bool member = std::find(c.members.begin(), c.members.end(), i) != c.members.end();
            EXPECT_EQ(c.pred(i), member ? 1 : 0) << i;
        }
    // The right side is a bool and compares as 0 or 1, so a nonzero answer other than 1 fails.
    for (INT16 id = 0; id < 1000; ++id)
        EXPECT_EQ(IsObjectATextBox(id), (id >= 768 && id <= 779) || (id >= 3 && id <= 5)) << id;
}

TEST_F(GraphTest, OrientationIgnoresCaseOfTheHorizontalNames) {
    const std::pair<const char *, INT16> cases[] = {
        {"hbars", 0}, {"HBARS", 0}, {"HLines", 0}, {"hContourPlot", 0},
        {"HBoxPlotTC", 1}, {"Bars", 1}, {"Pie", 1}, {"", 1},
    };
    for (auto [name, expected] : cases) {
        // With the index given as -1 the answer has to come from the name. An H in front does not
        // settle it: HBoxPlotTC still answers 1.
        SetGraphType(graph, -1, name);
        EXPECT_EQ(GetGraphOrientation(graph), expected) << name;
    }
}

TEST_F(GraphTest, SetGraphTypeCutsTheNameAndStoresIndexAsGiven) {
    // The 26 letters are cut to 15, and the index 7 is kept although no such name is in the table.
    SetGraphType(graph, 7, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    EXPECT_EQ(GetGraphTypeIndex(graph), 7);
    EXPECT_STREQ(GetGraphTypeName(graph), "ABCDEFGHIJKLMNO");
    EXPECT_EQ(graph->LObj.nSubType, 0);
}

TEST_F(GraphTest, EngineClassFollowsLookKindAndType) {
    EXPECT_EQ(GetGraphEngineClass(graph, 1, 286), 1);
    EXPECT_EQ(GetGraphEngineClass(graph, 1, 5), 5);
    EXPECT_EQ(GetGraphEngineClass(graph, 0, 286), 4);
    SetGraphType(graph, 38, "Pie");
    EXPECT_EQ(GetGraphEngineClass(graph, 1, 286), 2);
    SetGraphType(graph, 45, "Text");
    EXPECT_EQ(GetGraphEngineClass(graph, 1, 286), 5);
    EXPECT_EQ(IsGraphATextChart(graph), 1);
    // A class stored in the look comes before the type: the type is still Text, yet the answer
    // turns from 5 to 3 and the graph no longer counts as a text chart.
    graph->LObj.nEngineClass = 3;
    EXPECT_EQ(GetGraphEngineClass(graph, 1, 286), 3);
    EXPECT_EQ(IsGraphATextChart(graph), 0);
}

// One family, how many entries it has (valid from 0 to entries - 1) and the engine class its
// presets store.
struct PresetCase {
    INT16 family;
    INT16 entries;
    INT16 kind;
};

// Every entry of every family survives set and get; equal entries answer
// the first of them.
TEST_F(GraphTest, EveryPresetRoundTrips) {
    // Entries with two axes are refused for a single series, so the graph gets four.
    GiveSeries(4);
    const PresetCase families[] = {{0, 17, 3}, {1, 13, 2}, {2, 13, 2}, {3, 13, 2},
                                   {4, 8, 2},  {5, 23, 2}, {6, 1, 2},  {7, 4, 2}};
    for (const PresetCase &f : families) {
        std::vector<std::tuple<std::string, INT16, INT16, INT16>> seen;
        for (INT16 e = 0; e < f.entries; ++e) {
            ASSERT_EQ(SetGraphPresetType(graph, f.family, e), 1) << f.family << "/" << e;
            const GraphLook &l = graph->LObj;
            EXPECT_EQ(l.nEngineClass, f.kind);
            EXPECT_EQ(l.nTypeIndex, GetGraphTypeIndexFromName(l.szTypeName));
            EXPECT_EQ(graph->opt2D.nRiserLayout, l.nSubType) << "the drawers' riser layout";
            auto key = std::make_tuple(std::string(l.szTypeName), l.nSubType, l.bBipolar, l.bDualY);
            const auto first = std::find(seen.begin(), seen.end(), key);
            // Repeated looks are pushed as well, so a position in seen is an entry number. Where
            // entry 2 has the look of entry 0, the search stops at 0 and 0 is expected.
            const INT16 expected =
                first == seen.end() ? e : static_cast<INT16>(first - seen.begin());
            seen.push_back(key);
            INT16 family = -9, entry = -9;
            EXPECT_EQ(GetGraphPresetType(graph, &family, &entry), 1);
            EXPECT_EQ(family, f.family);
            EXPECT_EQ(entry, expected) << f.family << "/" << e;
        }
        INT16 family, entry;
        // f.entries is one past the last entry. The refusal must leave the look alone, so the
        // getter still names this family.
        EXPECT_EQ(SetGraphPresetType(graph, f.family, f.entries), 0);
        GetGraphPresetType(graph, &family, &entry);
        EXPECT_EQ(family, f.family);
    }
    EXPECT_EQ(SetGraphPresetType(graph, 8, 0), 0);
    EXPECT_EQ(SetGraphPresetType(graph, -1, 0), 0);
    EXPECT_EQ(SetGraphPresetType(graph, 2, -1), 0);
}

TEST_F(GraphTest, DualAxisPresetSplitsTheSeries) {
    GiveSeries(4);
    ASSERT_EQ(SetGraphPresetType(graph, 2, 5), 1);
    EXPECT_STREQ(GetGraphTypeName(graph), "Bars");
    EXPECT_EQ(GetGraphSubType(graph), 1);
    EXPECT_EQ(IsBipolar(graph), 0);
    EXPECT_EQ(IsDualYAxes(graph), 1);
    const SerDepLook *s = graph->DLObj.serDepLook.items;
    // The flags are added up: 0 for the first two series and 2 for the last two puts the split in
    // the middle of the four.
    EXPECT_EQ(s[0].bSecondAxis + s[1].bSecondAxis, 0);
    EXPECT_EQ(s[2].bSecondAxis + s[3].bSecondAxis, 2);
    EXPECT_EQ(s[3].riserLook[0], 18);
    INT16 family, entry;
    GetGraphPresetType(graph, &family, &entry);
    EXPECT_EQ(family, 2);
    EXPECT_EQ(entry, 5);
}

// With one series the dual-axis check fails and nothing changes.
TEST_F(GraphTest, DualAxisPresetRefusedWithoutTwoSeries) {
    GiveSeries(1);
    // Entry 0 of the same family is accepted with one series, so the refusal of entry 1 comes from
    // its second axis.
    ASSERT_EQ(SetGraphPresetType(graph, 3, 0), 1);
    EXPECT_EQ(SetGraphPresetType(graph, 3, 1), 0);
    EXPECT_STREQ(GetGraphTypeName(graph), "Lines");
    EXPECT_EQ(IsDualYAxes(graph), 0);
    EXPECT_EQ(SetGraphPresetType(graph, 5, 4), 0);
}

TEST_F(GraphTest, TextPresetsAnswerTheFirstEqualEntry) {
    // Entries with equal looks cannot be told apart afterwards: 2 goes in and 0 comes back.
    ASSERT_EQ(SetGraphPresetType(graph, 7, 2), 1);
    INT16 family, entry;
    EXPECT_EQ(GetGraphPresetType(graph, &family, &entry), 1);
    EXPECT_EQ(family, 7);
    EXPECT_EQ(entry, 0);
}

TEST_F(GraphTest, UnmatchedLookAnswersPieBarOrNothing) {
    SetGraphType(graph, 18, "Bars");
    // Subtype 9 fits no Bars preset, so the status is 0 and both outputs are -1. The pie-bar flag
    // then gives the same look an answer, family 4 entry 6.
    graph->LObj.nSubType = 9;
    INT16 family, entry;
    EXPECT_EQ(GetGraphPresetType(graph, &family, &entry), 0);
    EXPECT_EQ(family, -1);
    EXPECT_EQ(entry, -1);
    graph->LObj.bPieBar = 1;
    EXPECT_EQ(GetGraphPresetType(graph, &family, &entry), 1);
    EXPECT_EQ(family, 4);
    EXPECT_EQ(entry, 6);
}

// Moving to or from a point-like type switches the per-group word.
TEST_F(GraphTest, PresetChangesSwitchTheGroupWord) {
    ASSERT_TRUE(VarResize(graph->LObj.groupSettings, 3));
    auto groups = [&] {
        const INT16 *g = graph->LObj.groupSettings.items;
        return std::vector<INT16>(g, g + 3);
    };
    // The 7 is planted so that the zeros after the Lines preset must have been written.
    graph->LObj.groupSettings.items[1] = 7;
    ASSERT_EQ(SetGraphPresetType(graph, 3, 0), 1);  // Lines
    EXPECT_EQ(groups(), (std::vector<INT16>{0, 0, 0}));
    ASSERT_EQ(SetGraphPresetType(graph, 5, 3), 1);  // Scatter
    EXPECT_EQ(groups(), (std::vector<INT16>{1, 1, 1}));
    ASSERT_EQ(SetGraphPresetType(graph, 5, 2), 1);  // Polar: scatter-like too
    EXPECT_EQ(groups(), (std::vector<INT16>{1, 1, 1}));
    ASSERT_EQ(SetGraphPresetType(graph, 2, 0), 1);  // Bars
    EXPECT_EQ(groups(), (std::vector<INT16>{0, 0, 0}));
    // Bars and Area are both not point-like, so this 5 has to survive the change.
    graph->LObj.groupSettings.items[0] = 5;
    ASSERT_EQ(SetGraphPresetType(graph, 1, 0), 1);  // Area: no switch
    EXPECT_EQ(groups(), (std::vector<INT16>{5, 0, 0}));
}

}  // namespace
