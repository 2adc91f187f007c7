// Special maps drawn by a host call on bound data whose limits were found:
// the recorded cells, key bands and axis labels against boxes computed
// from the frame, the legend rectangle and a manual 0..100 scale.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "chart_fixture.h"
#include "recording_procs.h"
#include "vz_types2d.h"
#include "core/vz_codes.h"

namespace {

using acctest::HostSheet;
using charttest::Call;

constexpr INT16 kCell = 259, kKeyBand = 351, kLegend = 6;
using vzcodes::kNoDetect;
constexpr Box16 kMapFrame = {-6000, 6000, -5000, 5400};   // 1000 wide, 600 high

struct Label {
    std::string text;
    Box16 box;
    INT16 id;
};
std::vector<Label> *gLabels = nullptr;

INT16 KeepLabel(DrawEnvironment *, FontInst *, const Box16 *box, const char *text, INT16 id, INT16, INT16, void *,
                INT16) {
    if (gLabels) gLabels->push_back({text, *box, id});
    return 0;
}

class SpecialMap : public charttest::ChartTest {
protected:
    std::vector<Call> calls;
    std::vector<Label> labels;

    // A map over the sheet with `bands` bands on a 0..100 scale.
    void MakeMap(HostSheet s, INT16 bands) {
        Make("SpecMapCell", 0, std::move(s));
        graph->LObj.nColorCount = bands;
        ScaleSettings &scale = graph->DLObj.scales[1];
        scale.nScaleMode = 1;
        scale.fManualMin = 0;
        scale.fManualMax = 100;
        graph->attr.legend.flags = 1;
        graph->attr.legend.box = {5000, 6000, 5300, 5000};
    }
    // The host call: bind, find the limits, draw into the recorders.
    INT16 Draw(Box16 frame = kMapFrame) {
        calls.clear();
        labels.clear();
        acctest::Bound bound(graph);
        EXPECT_EQ(bound.status, 0);
        EXPECT_EQ(FindLimits(graph, bound.get()), 0);
        INT16 status;
        {
            charttest::ProcRecorder rec(env, &calls);
            gLabels = &labels;
            env->drawProcs.drawLabel = KeepLabel;
            status = SpecMap2D(env, graph, bound.get(), frame.left, frame.top, frame.right, frame.bottom);
            gLabels = nullptr;
        }
        DestroyLimits(graph, bound.get());
        return status;
    }
    std::vector<Call> Of(INT16 id) const { return charttest::CallsOf(calls, id); }
    // Cells are every rectangle drawn with the cell id or with no node.
    std::vector<Call> Cells() const {
        std::vector<Call> out;
        for (const Call &c : calls)
            if (c.slot == 1 && (c.id == kCell || c.id == kNoDetect)) out.push_back(c);
        return out;
    }
    const Label *FindLabel(const std::string &text, INT16 id) const {
        for (const Label &l : labels)
            if (l.text == text && l.id == id) return &l;
        return nullptr;
    }
};

HostSheet Sheet(std::vector<std::vector<REAL>> rows) {
    HostSheet s = HostSheet::Grid(static_cast<INT16>(rows.size()), static_cast<INT16>(rows[0].size()));
    s.values = std::move(rows);
    return s;
}

// A grid of values that all lie on the 0..100 scale.
HostSheet OnScale(INT16 rows, INT16 columns) {
    HostSheet s = HostSheet::Grid(rows, columns);
    for (auto &row : s.values)
        for (REAL &v : row) v = std::fmod(v, 100);
    return s;
}

Box16 BoxOf(const Call &c) {
    return {static_cast<INT16>(c.points[0].first), static_cast<INT16>(c.points[0].second),
            static_cast<INT16>(c.points[1].first), static_cast<INT16>(c.points[1].second)};
}

bool SameBox(const Box16 &a, const Box16 &b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Columns over 1000 units start at 0, 333 and 667 (nearest), rows of 300
// run down from the top; the band is the series argument, the row and
// column the group argument; group 0 leaves no node.
TEST_F(SpecialMap, CellsTileTheFrameRowsDownColumnsAcross) {
    MakeMap(Sheet({{10, 30, 60}, {90, 40, 70}}), 4);
    ASSERT_EQ(Draw(), 0);
    const std::vector<Call> cells = Cells();
    ASSERT_EQ(cells.size(), 6u);
    const INT16 x[] = {-6000, -5667, -5333, -5000}, y[] = {6000, 5700, 5400};
    const INT16 band[2][3] = {{0, 1, 2}, {3, 1, 2}};
    size_t k = 0;
    for (INT16 s = 0; s < 2; ++s)
        for (INT16 g = 0; g < 3; ++g, ++k) {
            SCOPED_TRACE(testing::Message() << "series " << s << " group " << g);
            EXPECT_TRUE(SameBox(BoxOf(cells[k]), Box16{x[g], y[s], x[g + 1], y[s + 1]}));
            EXPECT_EQ(cells[k].series, band[s][g]);
            EXPECT_EQ(cells[k].group, s * 256 + g);
            EXPECT_EQ(cells[k].id, g == 0 ? kNoDetect : kCell);
        }
    graph->bNoDataDetect = 1;
    ASSERT_EQ(Draw(), 0);
    EXPECT_TRUE(Of(kCell).empty());
}

// The scale ends on the largest value: it still falls into the last band,
// and the smallest into the first.
TEST_F(SpecialMap, TheEndsOfTheScaleFallIntoTheOuterBands) {
    for (INT16 bands : {1, 3, 5}) {
        SCOPED_TRACE(bands);
        MakeMap(Sheet({{0, 100}}), bands);
        ASSERT_EQ(Draw(), 0);
        const std::vector<Call> cells = Cells();
        ASSERT_EQ(cells.size(), 2u);
        EXPECT_EQ(cells[0].series, 0);
        EXPECT_EQ(cells[1].series, bands - 1);
    }
}

// Missing, not-a-number and infinite values, and values beyond the scale,
// leave their cells empty; the others are drawn.
TEST_F(SpecialMap, CellsWithoutABandStayEmpty) {
    const REAL nan = std::numeric_limits<REAL>::quiet_NaN(), inf = std::numeric_limits<REAL>::infinity();
    HostSheet s = Sheet({{nan, 50, inf}, {-inf, 150, -5}, {20, 0, 0}});
    s.refused.insert({2, 1});
    MakeMap(std::move(s), 2);
    ASSERT_EQ(Draw(), 0);
    const std::vector<Call> cells = Cells();
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells[0].group, 0 * 256 + 1);
    EXPECT_EQ(cells[1].group, 2 * 256 + 0);
    EXPECT_EQ(cells[2].group, 2 * 256 + 2);
}

// A vertical key 300 x 1000: inset 120 at the sides and 100 at top and
// bottom, band 0 at the top, the scale running downwards (0 at the top);
// the key axis leaves its flags as they were.
TEST_F(SpecialMap, AVerticalKeyStacksTheBandsDownwards) {
    MakeMap(Sheet({{10, 60}}), 4);
    NumAxis &axis = graph->LObj.axes[kAxisY1];
    axis.majorTick.bPresent = 0;
    axis.majorTick.nKind = 3;
    const INT16 descending = axis.bDescending;
    ASSERT_EQ(Draw(), 0);
    ASSERT_EQ(Of(kLegend).size(), 1u);
    EXPECT_TRUE(SameBox(BoxOf(Of(kLegend)[0]), Box16{5000, 6000, 5300, 5000}));
    const std::vector<Call> key = Of(kKeyBand);
    ASSERT_EQ(key.size(), 4u);
    for (INT16 i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(SameBox(BoxOf(key[i]), Box16{5120, static_cast<INT16>(5900 - 200 * i), 5180,
                                                 static_cast<INT16>(5700 - 200 * i)}));
        EXPECT_EQ(key[i].series, i);
        EXPECT_EQ(key[i].group, -4 - i);
    }
    // The key's scale labels: the least value highest up.
    const Label *low = nullptr, *high = nullptr;
    for (const Label &l : labels) {
        if (l.id != axis.nLabelObjectId) continue;
        const REAL v = std::strtod(l.text.c_str(), nullptr);
        if (!low || v < std::strtod(low->text.c_str(), nullptr)) low = &l;
        if (!high || v > std::strtod(high->text.c_str(), nullptr)) high = &l;
    }
    ASSERT_NE(low, nullptr);
    ASSERT_NE(high, nullptr);
    EXPECT_EQ(std::strtod(low->text.c_str(), nullptr), 0);
    EXPECT_EQ(std::strtod(high->text.c_str(), nullptr), 100);
    EXPECT_GT(low->box.bottom, high->box.top);
    EXPECT_EQ(axis.majorTick.bPresent, 0);
    EXPECT_EQ(axis.majorTick.nKind, 3);
    EXPECT_EQ(axis.bDescending, descending);
}

// A wide legend gets a horizontal key inset 10 percent across and 40
// percent up and down, band 0 at the left.
TEST_F(SpecialMap, AWideKeyRunsAcross) {
    MakeMap(Sheet({{10, 60}}), 2);
    graph->attr.legend.box = {-4000, -3000, 6000, -4000};
    ASSERT_EQ(Draw(), 0);
    const std::vector<Call> key = Of(kKeyBand);
    ASSERT_EQ(key.size(), 2u);
    EXPECT_TRUE(SameBox(BoxOf(key[0]), Box16{-3000, -3400, 1000, -3600}));
    EXPECT_TRUE(SameBox(BoxOf(key[1]), Box16{1000, -3400, 5000, -3600}));
}

// No bands, a negative count or the legend switched off: cells, axes and
// labels, no key. The row and column labels name series and groups.
TEST_F(SpecialMap, WithoutBandsOrLegendThereIsNoKey) {
    struct Case {
        INT16 bands;
        BYTE legend;
        size_t cells;
    } cases[] = {{0, 1, 2}, {-1, 1, 2}, {3, 0, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.bands << " bands, legend " << int(c.legend));
        MakeMap(Sheet({{10, 60}}), c.bands);
        graph->attr.legend.flags = c.legend;
        ASSERT_EQ(Draw(), 0);
        EXPECT_EQ(Cells().size(), c.cells);
        EXPECT_TRUE(Of(kKeyBand).empty());
        EXPECT_TRUE(Of(kLegend).empty());
        EXPECT_NE(FindLabel("R0", graph->LObj.axes[kAxisSpare1].nLabelObjectId), nullptr);
        EXPECT_NE(FindLabel("C1", graph->LObj.axes[kAxisCategory].nLabelObjectId), nullptr);
    }
}

// The ordinal axes draw no major ticks or grid lines, and keep the flag.
TEST_F(SpecialMap, OrdinalAxesDrawWithoutMajorTicks) {
    MakeMap(Sheet({{10, 60, 30}, {20, 40, 50}}), 2);
    NumAxis &rows = graph->LObj.axes[kAxisSpare1], &columns = graph->LObj.axes[kAxisCategory];
    rows.majorTick = {1, 1, 1, 600, 0};
    columns.majorTick = {1, 1, 1, 601, 0};
    ASSERT_EQ(Draw(), 0);
    EXPECT_TRUE(Of(600).empty());
    EXPECT_TRUE(Of(601).empty());
    EXPECT_EQ(rows.majorTick.bPresent, 1);
    EXPECT_EQ(columns.majorTick.bPresent, 1);
}

// Bad sizes: a huge band count, 300 groups, a frame turned inside out.
TEST_F(SpecialMap, WildSizesStayBounded) {
    MakeMap(Sheet({{10, 99.9}}), 10000);
    ASSERT_EQ(Draw(), 0);
    EXPECT_EQ(Of(kKeyBand).size(), 10000u);
    EXPECT_EQ(Cells().back().series, 9980);

    MakeMap(OnScale(2, 300), 3);
    ASSERT_EQ(Draw({-15000, 15000, 15000, -15000}), 0);
    const std::vector<Call> cells = Cells();
    ASSERT_EQ(cells.size(), 600u);
    EXPECT_EQ(cells.back().points[1].first, 15000);
    EXPECT_EQ(cells.back().group, 256 + 299);
    // Rows past 127 share the largest group argument.
    MakeMap(OnScale(130, 2), 3);
    ASSERT_EQ(Draw({-15000, 15000, 15000, -15000}), 0);
    ASSERT_FALSE(Cells().empty());
    EXPECT_EQ(Cells().back().group, 32767);
    EXPECT_EQ(Draw({16000, -16000, -16000, 16000}), 0);
}

// Label boxes are the cells with truncated edges; the text is the value in
// the value axis's format; a missing value gives 0 and still a box.
TEST_F(SpecialMap, LabelBoxesAreTheCells) {
    MakeMap(Sheet({{10, 60, 30}, {20, 40, 50}}), 2);
    graph->DLObj.scales[1].nFormat = 1;
    acctest::Bound bound(graph);
    AxisSpace space{};
    space.plotBox = kMapFrame;
    space.pValueSettings = &graph->DLObj.scales[1];
    space.fCellWidth = 400;
    space.fCellHeight = 300;
    ASSERT_EQ(AccSetCurNode(bound.get(), 1, 2), 0);
    Box16 box{};
    char text[256] = "";
    EXPECT_EQ(GetDTXTPosSpec(bound.get(), &space, 1, 2, 0, &box, text, 0, 0), 1);
    EXPECT_TRUE(SameBox(box, Box16{-5200, 5700, -4800, 5400}));
    char expected[256];
    StdFormat(50, 1, expected);
    EXPECT_STREQ(text, expected);
    sheet.refused.insert({0, 0});
    ASSERT_EQ(AccSetCurNode(bound.get(), 0, 0), 0);
    box = {};
    EXPECT_EQ(GetDTXTPosSpec(bound.get(), &space, 0, 0, 0, &box, nullptr, 0, 0), 0);
    EXPECT_TRUE(SameBox(box, Box16{-6000, 6000, -5600, 5700}));
}

}  // namespace

namespace {

// The pipeline leaves the special map to hosts: "not drawn", and no cell.
TEST_F(SpecialMap, ThePipelineAnswersNotDrawn) {
    MakeMap(Sheet({{10, 60}}), 2);
    EXPECT_EQ(DryRun(), 2);
    EXPECT_EQ(Count(kCell), 0);
    EXPECT_EQ(Count(kKeyBand), 0);
}

}  // namespace
