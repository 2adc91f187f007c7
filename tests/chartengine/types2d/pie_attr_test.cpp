// The pie look's attribute procedures over a three-series graph.
#include <gtest/gtest.h>

#include "chart_fixture.h"
#include "vz_core.h"

namespace {

// Checks the pie look's numbered codes by writing words through SetPieAttr, reading them back
// through GetPieAttr and looking at the graph's fields directly. SetUp builds a three-series graph
// for each test, and Set and Get wrap the two calls in a four-word buffer. Graph-wide codes land
// in LObj, while per-series codes land in the serDepLook entry that their first word selects. Set
// answers 1 when done, 10 for a refused value, 17 for a series that does not exist and 0 for a
// code outside the class.
class PieAttr : public charttest::ChartTest {
protected:
    void SetUp() override {
        ChartTest::SetUp();
        Make("Pie", 0, acctest::HostSheet::Grid(3, 4));
        Kinds({0, 0, 0});
    }
    SerDepLook &Series(int s) { return graph->DLObj.serDepLook.items[s]; }
    // Pads the words with zeros to four, so even Set(209, {}) hands over a full buffer. current is
    // the series that -10 in the first word selects.
    INT16 Set(INT16 code, std::initializer_list<INT16> words, INT16 current = 0) {
        std::vector<INT16> v(words);
        v.resize(4);
        return SetPieAttr(graph, current, 0, code, v.data());
    }
    // The series goes in as word 0 and the answer comes back in the same buffer: graph-wide codes
    // answer from word 0, per-series codes in word 1.
    std::vector<INT16> Get(INT16 code, INT16 series = 0, INT16 current = 0, INT16 *result = nullptr) {
        std::vector<INT16> v = {series, 0, 0, 0};
        const INT16 r = GetPieAttr(graph, current, 0, code, v.data());
        if (result) *result = r;
        return v;
    }
};

TEST_F(PieAttr, GraphWordsRoundTripAndRefuseOutOfRange) {
    const struct {
        // stored is what the field must hold after the call. Rotation is brought into 0..359: -30
        // + 360 = 330, 725 - 720 = 5, -750 + 1080 = 330. In rows that answer 10 it is what remains
        // after InitPie and the refused call, such as 25 for the ring hole.
        INT16 code, value, result, stored;
        INT16 *field;
    } cases[] = {
        {191, 0, 1, 0, &graph->LObj.pie.pieTitleFit[0]},
        {196, 13, 1, 13, &graph->LObj.nPieLabelFormat},
        {197, 61, 1, 61, &graph->LObj.nPieTotalFormat},
        {205, -4, 1, -4, &graph->LObj.pie.bPieGroupTitles},
        {206, 1, 1, 1, &graph->LObj.pie.bPieGroupTotals},
        {211, 0, 1, 0, &graph->LObj.pie.bPieRound},
        {212, 0, 1, 0, &graph->LObj.pie.bPieClockwise},
        {198, 40, 1, 40, &graph->LObj.pie.nPieRingHole},
        {198, -1, 10, 25, &graph->LObj.pie.nPieRingHole},
        {201, 4, 1, 4, &graph->LObj.pie.nPieColumns},
        {201, -2, 10, 0, &graph->LObj.pie.nPieColumns},
        {202, -30, 1, 330, &graph->LObj.pie.nPieRotation},
        {202, 725, 1, 5, &graph->LObj.pie.nPieRotation},
        {202, 360, 1, 0, &graph->LObj.pie.nPieRotation},
        {202, -750, 1, 330, &graph->LObj.pie.nPieRotation},
        {210, 89, 1, 89, &graph->LObj.pie.nPieTilt},
        {210, 90, 10, 0, &graph->LObj.pie.nPieTilt},
        {210, -1, 10, 0, &graph->LObj.pie.nPieTilt},
        {192, 25, 1, 250, &graph->LObj.pie.nPieDepth10},
        {192, -1, 10, 200, &graph->LObj.pie.nPieDepth10},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " <- " << c.value);
        // Resetting for each row keeps a value stored by one row from being mistaken for the
        // result of a later refused one.
        InitPie(graph);
        EXPECT_EQ(Set(c.code, {c.value}), c.result);
        EXPECT_EQ(*c.field, c.stored);
        // Depth is stored in tenths but set and read in whole units: 25 is kept as 250 and reads
        // 25, and the 200 left after the refused -1 reads 20.
        const INT16 shown = c.code == 192 ? static_cast<INT16>(c.stored / 10) : c.stored;
        INT16 r = 0;
        EXPECT_EQ(Get(c.code, 0, 0, &r)[0], shown);
        EXPECT_EQ(r, 1);
    }
}

TEST_F(PieAttr, InsetRecordsListLeftTopRightBottom) {
    InitPie(graph);
    EXPECT_EQ(Get(200), (std::vector<INT16>{25, 25, 25, 30}));
    EXPECT_EQ(Get(199), (std::vector<INT16>{35, 80, 35, 10}));
    EXPECT_EQ(Set(200, {1, 2, 3, 4}), 1);
    const INT16 *m = graph->LObj.pie.pieMargins;   // flag, bottom, top, left, right
    // Left 1, top 2, right 3 and bottom 4 land at offsets 3, 2, 4 and 1. Offset 0 is not part of
    // the record and stays 0.
    EXPECT_EQ((std::vector<INT16>(m, m + 5)), (std::vector<INT16>{0, 4, 2, 1, 3}));
    EXPECT_EQ(Get(200), (std::vector<INT16>{1, 2, 3, 4}));
    EXPECT_EQ(Set(199, {-5, 0, 7, 9}), 1);
    EXPECT_EQ(Get(199), (std::vector<INT16>{-5, 0, 7, 9}));
    EXPECT_EQ(graph->LObj.pie.pieTitleFit[0], 1);   // the flag is 191's
}

TEST_F(PieAttr, SeriesWordsByIndexCurrentAndAll) {
    // Per-series codes: (code, the field as a word, wide field or not).
    const INT16 codes[] = {193, 194, 195, 208, 203, 204, 207};
    for (INT16 code : codes) {
        SCOPED_TRACE(code);
        // The codes marked wide refuse -1 with 10; 203, 204 and 207 store it.
        const bool wide = code < 200 || code == 208;
        EXPECT_EQ(Set(code, {1, 7}), 1);
        EXPECT_EQ(Get(code, 1)[1], 7);
        EXPECT_EQ(Get(code, 0)[1], 0);
        EXPECT_EQ(Set(code, {-10, 9}, 2), 1);            // the current series
        EXPECT_EQ(Get(code, -10, 2)[1], 9);
        EXPECT_EQ(Set(code, {-11, 3}), 1);               // every series
        for (INT16 s = 0; s < 3; ++s) EXPECT_EQ(Get(code, s)[1], 3);
        EXPECT_EQ(Set(code, {3, 1}), 17);
        EXPECT_EQ(Set(code, {-10, 1}, 5), 17);
        INT16 r = 0;
        Get(code, 99, 0, &r);
        EXPECT_EQ(r, code == 207 ? 10 : 17);
        Get(code, -11, 0, &r);                           // -11 sets only
        EXPECT_EQ(r, code == 207 ? 10 : 17);
        EXPECT_EQ(Set(code, {0, -1}), wide ? 10 : 1);
        // The 3 is left from the write to every series above, which shows that a refused value
        // changes nothing.
        EXPECT_EQ(Get(code, 0)[1], wide ? 3 : -1);
    }
    // The wide fields keep a sign-extended word; the get answers its low half.
    Series(0).nSliceDetach = 0x12345;
    EXPECT_EQ(Get(208, 0)[1], 0x2345);
    EXPECT_EQ(Set(208, {0, 30}), 1);
    // The unary plus hands the macro a copy of the value instead of a reference to the field.
    EXPECT_EQ(+Series(0).nSliceDetach, 30);
}

TEST_F(PieAttr, ResetCopiesTheFirstSeriesAndIsSetOnly) {
    Series(0) = {};
    Series(0).nSliceLabel = 3;
    Series(0).bSliceFeeler = 1;
    Series(0).nSliceSpare = 4;
    Series(0).nFeelerLength = 11;
    Series(0).nLabelPull = 12;
    Series(0).nFeelerStart = 13;
    Series(0).nSliceDetach = 20;
    Series(0).bSliceHidden = 1;
    Series(2).nSliceDetach = 40;
    Series(2).bSliceHidden = 1;
    // Starts at 5 so that the 0 expected below has to come from the call.
    INT16 r = 5;
    Get(209, 0, 0, &r);
    EXPECT_EQ(r, 0);
    // Series 0 is both source and target: its label and feeler settings spread to all three, but
    // detach and hidden are cleared everywhere, so its own 20 and 1 go too.
    EXPECT_EQ(Set(209, {}), 1);
    for (int s = 0; s < 3; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(Series(s).nSliceLabel, 3);
        EXPECT_EQ(Series(s).bSliceFeeler, 1);
        EXPECT_EQ(Series(s).nSliceSpare, 4);
        EXPECT_EQ(+Series(s).nFeelerLength, 11);
        EXPECT_EQ(+Series(s).nLabelPull, 12);
        EXPECT_EQ(+Series(s).nFeelerStart, 13);
        EXPECT_EQ(+Series(s).nSliceDetach, 0);
        EXPECT_EQ(Series(s).bSliceHidden, 0);
    }
    // Codes outside the pie class are not its own.
    EXPECT_EQ(Set(190, {1}), 0);
    EXPECT_EQ(Set(213, {1}), 0);
}

TEST_F(PieAttr, EverySeriesOfAnEmptyGraphIsNothing) {
    ASSERT_TRUE(VarResize(graph->DLObj.serDepLook, 0));
    // With no entries there is nothing to write, yet -11 still succeeds; a plain index of 0 is now
    // out of range.
    EXPECT_EQ(Set(203, {-11, 1}), 1);
    EXPECT_EQ(Set(193, {0, 1}), 17);
}

TEST_F(PieAttr, TheAttributeLayerReachesThePieClass) {
    INT16 v[2] = {-11, 1};
    EXPECT_EQ(SetGraphAttr(graph, 1, 2, -3, -3, 203, v), 1);
    for (int s = 0; s < 3; ++s) EXPECT_EQ(Series(s).bSliceFeeler, 1);
    INT16 rot = -30;
    EXPECT_EQ(SetGraphAttr(graph, 1, 2, -3, -3, 202, &rot), 1);
    EXPECT_EQ(graph->LObj.pie.nPieRotation, 330);
}

}  // namespace
