// The depth-look frame's marks and lines: where major and minor marks of
// an axis stand on the frame's planes and which shape each tick kind
// takes, and the zero line's ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "../types2d/chart_fixture.h"
#include "../types2d/recording_procs.h"
#include "graph.h"
#include "kx_vzsdk.h"
#include "vz_layout.h"
#include "vz_scale.h"

namespace {

// The y axis grows upwards, so top is larger than bottom and each side is 20000 units long.
constexpr Box16 kBox = {-10000, 10000, 10000, -10000};
// Offset from the front of the frame to its back plane, which therefore runs from -9700 to 10300
// in x and from -9800 to 10200 in y.
constexpr INT16 kDX = 300, kDY = 200;

// Holds one value axis with its settings and labels. A test adjusts these, calls a layout function
// and compares the segments left in list, or the recorded drawing calls, with worked coordinates.
class DepthFrame : public charttest::ChartTest {
protected:
    NumAxis axis{};
    ScaleSettings settings{};
    AxisSpace space{};
    SideLineList list{};
    ScaleLabelSet *labels = nullptr;

    void SetUp() override {
        ChartTest::SetUp();
        Make("Bars", 0, acctest::HostSheet::Grid(2, 2));
        graph->opt2D.nShearDX = kDX;
        graph->opt2D.nShearDY = kDY;
        graph->opt2D.nDepthAngle = 37;
        // FrameLine writes through this pointer, so the line has to exist before a test body runs.
        if (!graph->objLines[2]) graph->objLines[2] = AllocLineInst();
        ASSERT_NE(graph->objLines[2], nullptr);
        axis.nDisplayMode = 1;
        axis.majorTick = {1, 1, 0, 295, 0};
        axis.minorTick = {1, 1, 0, 295, 0};
        space.plotBox = kBox;
        // space points at the fixture's own axis and settings, so what a test changes in them
        // later reaches the layout code without setting space up again.
        space.pValueAxis = &axis;
        space.pValueSettings = &settings;
    }
    void TearDown() override {
        ClearList();
        DestroyScaleLabels(labels);
        ChartTest::TearDown();
    }
    // Frees the segment arrays and zeroes the counts, so a loop can fill the same list again
    // without leaking or adding to the previous case's marks. A test fills at most one of the two
    // arrays, hence the null checks.
    void ClearList() {
        if (list.pMajors) _FreePtr(list.pMajors, "test", __LINE__);
        if (list.pMinors) _FreePtr(list.pMinors, "test", __LINE__);
        list = SideLineList{};
    }
    // A value axis's labels: count entries and the division points.
    void Labels(INT16 count, std::vector<INT16> ticks) {
        // Drops the set of an earlier call, so the fixture owns one label set at a time.
        DestroyScaleLabels(labels);
        labels = CreateScaleLabels(count);
        ASSERT_NE(labels, nullptr);
        // Two bytes for each INT16 division point.
        labels->pTicks = static_cast<INT16 *>(_AllocPtrClear(2 * static_cast<INT32>(ticks.size()), "test", __LINE__));
        std::copy(ticks.begin(), ticks.end(), labels->pTicks);
    }
    void FrameLine(bool hollow) {
        graph->objLines[2]->color.nPattern = hollow ? 9999 : 0;
        graph->objLines[2]->color.nKind = 0;
    }
    // Positions along a vertical axis on the back plane: each segment's
    // height above the plane's base.
    static std::vector<INT32> Heights(const SideSegment *s, INT32 n) {
        std::vector<INT32> out;
        // Only the start point counts: a segment starting at y = -5800 gives -5800 - (-9800) =
        // 4000.
        for (INT32 i = 0; i < n; ++i) out.push_back(s[i].start.y - (kBox.bottom + kDY));
        return out;
    }
};

// With a visible frame line the marks at 0 and 20000 would coincide with the borders and are left
// out; a hollow line keeps both. End label mode 1 brings back the mark at 20000 but not the one at
// 0.
TEST_F(DepthFrame, MajorMarksLeaveTheBordersToAShownFrameLine) {
    Labels(7, {0, 4000, 8000, 12000, 16000, 20000});
    // Equal to the box height, so the last division point falls exactly on the upper border.
    space.nValueLength = 20000;
    const struct {
        bool hollow;
        INT16 endMode;
        std::vector<INT32> at;
    } cases[] = {
        {false, 0, {4000, 8000, 12000, 16000}},
        {true, 0, {0, 4000, 8000, 12000, 16000, 20000}},
        {false, 1, {4000, 8000, 12000, 16000, 20000}},   // one more label: the last border
    };
    for (const auto &c : cases) {
        ClearList();
        FrameLine(c.hollow);
        axis.nEndLabelMode = c.endMode;
        ASSERT_EQ(AddMajors2Side(graph, env, &list, labels, 0, &space, 0, 1), 0);
        EXPECT_EQ(list.pAxis, &axis);
        EXPECT_EQ(Heights(list.pMajors, list.nMajors), c.at) << c.hollow << c.endMode;
        for (INT32 i = 0; i < list.nMajors; ++i) {   // the back plane's base, moved up
            EXPECT_EQ(list.pMajors[i].start.x, kBox.left + kDX);
            EXPECT_EQ(list.pMajors[i].end.x, kBox.right + kDX);
        }
    }
}

TEST_F(DepthFrame, LinearMinorsFillEachInterval) {
    // Step 20, 3 minors over 0..100 on 5000 units: one minor every 250.
    Labels(7, {0, 1000, 2000, 3000, 4000, 5000});
    // 100 values on 5000 units make 50 units a value, so a step of 20 takes 1000 units, and three
    // minors cut it into four parts of 250.
    axis.fStep = 20;
    axis.nMinorCount = 3;
    axis.fMin = 0;
    axis.fMax = 100;
    // One less than the number of intervals: 4 for the five steps here, 2 for the three decades of
    // the log test.
    axis.nDivisions = 4;
    space.nValueLength = 5000;
    ASSERT_EQ(AddMinors2Side(graph, env, &list, labels, 0, &space, 0, 1), 0);
    std::vector<INT32> want;
    for (INT32 p = 0; p < 5000; p += 1000)
        for (INT32 k : {250, 500, 750}) want.push_back(p + k);
    EXPECT_EQ(Heights(list.pMinors, list.nMinors), want);

    ClearList();
    axis.nMinorCount = 0;   // a linear axis without minors
    ASSERT_EQ(AddMinors2Side(graph, env, &list, labels, 0, &space, 0, 1), 0);
    EXPECT_EQ(list.nMinors, 0);
}

// nMinorCount stays 0 here, yet four minors appear in each decade: the zero that silences a linear
// axis does not do so on a log axis.
TEST_F(DepthFrame, LogMinorsRepeatPerDecade) {
    Labels(4, {0, 400, 800, 1200});
    settings.bLog = 1;
    axis.fMin = 0;
    axis.fMax = 3;   // three decades: the minors 2, 4, 6 and 8
    axis.nDivisions = 2;
    space.nValueLength = 1200;
    ASSERT_EQ(AddMinors2Side(graph, env, &list, labels, 0, &space, 0, 1), 0);
    std::vector<INT32> want;
    for (INT32 decade : {0, 400, 800})
        for (INT32 k : {120, 240, 311, 361}) want.push_back(decade + k);
    EXPECT_EQ(Heights(list.pMinors, list.nMinors), want);
}

TEST_F(DepthFrame, TickKindsOnTheBackAndSidePlanes) {
    Labels(4, {0, 1000, 2000});
    space.nValueLength = 2000;
    // Hollow, so that the marks at both borders, 0 and 2000, stay and each case yields three
    // marks.
    FrameLine(true);
    const INT16 L = kBox.left, R = kBox.right, B = kBox.bottom, T = kBox.top;
    // 511.97 x cos 37 = 408.9 and 511.97 x sin 37 = 308.1, both cut to whole units. Kinds 3 and 5
    // use this offset on the side and bottom planes, while kind 2 on the top plane follows the
    // shear of 300 and 200.
    const INT16 Mx = 408, My = 308;   // 511.97 units along 37 degrees
    const struct {
        INT16 kind, side, plane, direction;
        std::vector<std::pair<Point3, Point3>> first;   // segments of the mark at position 0
    } cases[] = {
        {3, 0, 0, 1, {}},   // the back plane takes kinds 1 and 2 only on axis side 0
        {3, 1, 0, 1, {{{R + kDX, B + kDY, 0}, {R + kDX - 300, B + kDY, 0}}}},
        {4, 2, 0, 1, {{{R + kDX, B + kDY, 0}, {R + kDX + 300, B + kDY, 0}}}},
        {2, 0, 0, 1, {{{L + kDX, B + kDY, 0}, {R + kDX + 300, B + kDY, 0}}}},
        {5, 0, 1, 1, {{{L, B, 0}, {L + Mx, B + My, 0}}, {{L - 300, B, 0}, {L, B, 0}}}},
        {3, 0, 2, 1, {{{R + Mx, B + My, 0}, {R, B, 0}}}},
        {2, 0, 3, 0, {{{L, T, 0}, {L + kDX, T + kDY, 0}}, {{L, T + 300, 0}, {L, T, 0}}}},
        {5, 0, 4, 0, {{{L + Mx, B + My, 0}, {L, B, 0}}, {{L, B, 0}, {L, B - 300, 0}}}},
        {1, 0, 3, 1, {}},   // the top plane holds no vertical axis
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " side " << c.side << " plane " << c.plane);
        ClearList();
        axis.majorTick.nKind = c.kind;
        axis.nAxisSide = c.side;
        ASSERT_EQ(AddMajors2Side(graph, env, &list, labels, c.plane, &space, 0, c.direction), 0);
        // A mark may consist of two segments, so kind 5 leaves six entries for three marks, and an
        // empty expectation demands an empty list.
        ASSERT_EQ(list.nMajors, static_cast<INT32>(c.first.size() * 3));   // three marks
        // The segments of one mark lie next to each other, so the first entries belong to the mark
        // at position 0.
        for (size_t i = 0; i < c.first.size(); ++i) {
            const SideSegment &s = list.pMajors[i];
            EXPECT_EQ(s.start.x, c.first[i].first.x) << i;
            EXPECT_EQ(s.start.y, c.first[i].first.y) << i;
            EXPECT_EQ(s.end.x, c.first[i].second.x) << i;
            EXPECT_EQ(s.end.y, c.first[i].second.y) << i;
        }
    }
}

// The line is one polyline of three points: across the back plane, with a bend to the front edge
// on the left for a positive shear and on the right for a negative or zero one.
TEST_F(DepthFrame, ZeroLineMeetsTheFrontOnTheDepthSide) {
    axis.fDrawStart = -50;
    axis.fDrawEnd = 50;
    axis.zeroLine = {1, 1, 0, 298, 0};
    // Zero is the middle of -50..50, hence half of the 20000 units above the bottom.
    const INT16 z = kBox.bottom + 10000;
    const struct {
        INT16 dx;
        std::vector<std::pair<INT32, INT32>> points;
    } cases[] = {
        {300, {{kBox.left, z}, {kBox.left + 300, z + kDY}, {kBox.right + 300, z + kDY}}},
        {-300, {{kBox.left - 300, z + kDY}, {kBox.right - 300, z + kDY}, {kBox.right, z}}},
        {0, {{kBox.left, z + kDY}, {kBox.right, z + kDY}, {kBox.right, z}}},
    };
    for (const auto &c : cases) {
        graph->opt2D.nShearDX = c.dx;
        std::vector<charttest::Call> calls;
        {
            charttest::ProcRecorder rec(env, &calls);
            ASSERT_EQ(ImageZeroLine(graph, env, &space, 1, &axis), 0);
        }
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].id, 298);
        EXPECT_EQ(calls[0].points, c.points) << c.dx;
    }
    // Zero outside the axis's range: nothing.
    axis.fDrawStart = 10;
    std::vector<charttest::Call> calls;
    charttest::ProcRecorder rec(env, &calls);
    EXPECT_EQ(ImageZeroLine(graph, env, &space, 1, &axis), 0);
    EXPECT_TRUE(calls.empty());
}

// The full depth is 1023 units at 100 percent. For 70 percent at 37 degrees, 716.1 x cos 37 =
// 571.9 and 716.1 x sin 37 = 431.0 give 572 and 431. Two full turns act like angle 0, and without
// the depth look both offsets become 0.
TEST_F(DepthFrame, ShearOfAngleAndPercentage) {
    const struct {
        INT16 look, angle, percent;
        INT16 dx, dy;
    } cases[] = {{1, 37, 70, 572, 431}, {1, 0, 0, 0, 0}, {0, 37, 70, 0, 0},
                 {1, 720, 100, 1023, 0}, {1, -90, 100, 0, -1023}};
    for (const auto &c : cases) {
        graph->opt2D.bDepthLook = c.look;
        graph->opt2D.nDepthAngle = c.angle;
        graph->opt2D.nDepthPercent = c.percent;
        // Overwrites the shear that SetUp stored, so the expected values come from this call
        // alone.
        EXPECT_EQ(vzlayout::SetIMShear(graph, nullptr), 0);
        EXPECT_EQ(graph->opt2D.nShearDX, c.dx) << c.angle;
        EXPECT_EQ(graph->opt2D.nShearDY, c.dy) << c.angle;
    }
    // A percentage far beyond any chart's stays defined.
    graph->opt2D.bDepthLook = 1;
    // 1023 x 327.67 is about 335000, far outside the INT16 range of the shear fields, so just the
    // status is checked and not the offsets.
    graph->opt2D.nDepthPercent = 32767;
    EXPECT_EQ(vzlayout::SetIMShear(graph, nullptr), 0);
}

}  // namespace
