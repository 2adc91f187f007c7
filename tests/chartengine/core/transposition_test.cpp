// The graph's common look word (attributes 460 and 9) exchanges series and
// groups: a host's one row of N columns becomes N series of one group, each
// reading its own column.
#include "acc_fixture.h"

using namespace acctest;

namespace {

class Transposition : public AccTest, public ::testing::WithParamInterface<Mode> {};

TEST_P(Transposition, TheLookWordExchangesSeriesAndGroupsOfTheSheet) {
    constexpr INT16 kColumns = 5;
    SetType("Pie");
    sheet = HostSheet::Grid(1, kColumns);
    Install(GetParam());
    struct Case {
        INT16 code, value, series, groups;
    } cases[] = {{460, 1, kColumns, 1}, {460, 0, 1, kColumns}, {9, 1, kColumns, 1}, {9, 0, 1, kColumns}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "attribute " << c.code << " = " << c.value);
        INT16 value = c.value;
        ASSERT_EQ(SetGraphAttrSL(graph, nullptr, c.code, &value), 1);
        // Both codes read the one word back.
        for (INT16 code : {INT16(9), INT16(460)}) {
            INT16 back = -1;
            EXPECT_EQ(GetGraphAttrSL(graph, nullptr, code, &back), 1);
            EXPECT_EQ(back, c.value);
        }
        INT16 s = -1, g = -1;
        EXPECT_EQ(GetSGCount(graph, 1, &s, &g), 0);
        EXPECT_EQ(s, c.series);
        EXPECT_EQ(g, c.groups);
        Bound b(graph);
        ASSERT_EQ(b.status, 0);
        ASSERT_EQ(AccSeriesCount(b.get()), c.series);
        ASSERT_EQ(AccGroupsCount(b.get()), c.groups);
        // Each point is its own cell of the sheet's one row.
        for (INT16 series = 0; series < c.series; ++series) {
            for (INT16 group = 0; group < c.groups; ++group) {
                REAL v = -1;
                ASSERT_EQ(AccSetCurNode(b.get(), series, group), 0);
                ASSERT_EQ(AccQDItemAsReal(b.get(), &v, 0), 0);
                EXPECT_EQ(v, sheet.values[0][size_t(c.value ? series : group)]);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothModes, Transposition, ::testing::Values(Mode::kHost, Mode::kStore));

}  // namespace
