// Highlights, boxes in boxes, marker shapes as the detection-only
// procedures record them, and the axis helpers with worked values.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../core/graph_fixture.h"
#include "drawenv.h"
#include "vz_scale.h"
#include "../core/test_draw_env.h"

namespace {

// Checks highlights, box insets, marker shapes, label skipping and axis helpers against small
// worked figures. Each test has a graph from the base class and an environment with detection-only
// procedures, so a drawn marker leaves a node in a list. MarkerPoints empties that list, draws one
// marker, finds its node by the same ids and reads the points back. The base class sets up first
// and tears down last, after the list and the environment have been released.
class Styles : public GraphTest {
protected:
    DrawEnvironment *env = nullptr;
    // Starts null and is filled in through the address handed to DESetDetList, so this member has
    // to stay in place while the environment draws.
    MEMHDL list = nullptr;

    void SetUp() override {
        GraphTest::SetUp();
        env = NewTestDrawEnv();
        ASSERT_NE(env, nullptr);
        DESetDrawProcs(env, kProcsDetection);
        DESetDetList(env, &list);
    }
    void TearDown() override {
        FreeDetListHandle(&list);
        FreeDrawEnvPtr(env);
        GraphTest::TearDown();
    }
    // The points of the node of the one marker drawn last.
    std::vector<INT16> MarkerPoints(INT16 shape, const Box16 &box) {
        // Each marker is drawn under the same ids, so an earlier node left in the list could be
        // found in place of the new one.
        FreeDetListHandle(&list);
        EXPECT_EQ(DrawMarker(env, graph, shape, nullptr, nullptr, &box, 259, 0, 0, nullptr, 0), 0);
        std::vector<INT16> out;
        const INT32 offset = MatchDetNode(list, 259, 0, 0, 0);
        // Offset 0 means that no node matched, and the caller sees an empty vector.
        if (!offset) return out;
        const DetNode *node = MakeDetNodePtr(list, offset);
        // Other kinds have no points to read. One lone number, the kind, cannot be mistaken for a
        // polygon, which gives two numbers a point.
        if (node->kind != kDetPolygon && node->kind != kDetEffectsPolygon) {
            out = {static_cast<INT16>(node->kind)};
            return out;
        }
        PolyHandle poly = nullptr;
        // Copying the bytes of the handle avoids any demand on the alignment or declared type of
        // the field. The polygon is only read here, not freed.
        std::memcpy(&poly, &node->shape.hPoly, sizeof poly);
        const INT16 n = GetPolyPointCount(poly);
        for (INT16 i = 0; i < n; ++i) {
            INT16 x = 0, y = 0;
            GetPolyPoint(&poly, i, &x, &y);
            out.push_back(x);
            out.push_back(y);
        }
        return out;
    }
};

TEST_F(Styles, HighlightsKeepOneEntryPerItemAndHitTheHint) {
    AreaInst *a = AddHighLight(graph, 0, 1, 286);
    ASSERT_NE(a, nullptr);
    // Adding the same item twice returns the value 1 cast to a pointer, which says the entry
    // exists and must not be dereferenced.
    EXPECT_EQ(AddHighLight(graph, 0, 1, 286), reinterpret_cast<AreaInst *>(1));
    ASSERT_NE(AddHighLight(graph, 0, 1, 260), nullptr);   // its label: another entry
    ASSERT_NE(AddHighLight(graph, 2, 2, 286), nullptr);
    EXPECT_EQ(VarCount(graph->DLObj.vaHighLight), 3);
    EXPECT_EQ(GetHighLight(graph, 0, 1), 1);
    EXPECT_EQ(GetHighLight(graph, 1, 1), 0);
    // Lookups in drawing order hit the hint each time.
    graph->highlightHint = 0;
    INT16 index = -1;
    const struct { INT16 s, g, id, want; } order[] = {{0, 1, 286, 0}, {0, 1, 260, 1}, {2, 2, 286, 2}};
    for (const auto &o : order) {
        // The hint already names the wanted entry before each lookup, so a hit must move it on by
        // one: 0, then 1, then 2.
        EXPECT_EQ(graph->highlightHint, o.want);
        ASSERT_EQ(HighLightExists(graph, o.s, o.g, o.id, 0, &index), 1);
        EXPECT_EQ(index, o.want);
    }
    // The riser colour comes from the highlight, not from the look.
    EXPECT_EQ(GetQDRColor(graph, 0, 1), a);
    DeleteHighLight(graph, 0, 1, 286);
    // No such entry exists, so this must change nothing: three entries less the one deleted above
    // leave two.
    DeleteHighLight(graph, 5, 5, 286);
    EXPECT_EQ(VarCount(graph->DLObj.vaHighLight), 2);
    EXPECT_EQ(HighLightExists(graph, 0, 1, 286, 0, &index), 0);
    EXPECT_EQ(HighLightExists(graph, 2, 2, 286, 0, &index), 1);
}

TEST_F(Styles, BoxesInBoxes) {
    // The last four numbers are percentages, one for each side: ten off both ends of 1000 leaves
    // 800.
    const BoxInsets none{0, 0, 0, 0, 0}, tenth{0, 10, 10, 10, 10};
    Box16 b{0, 100, 200, 0};
    // The box is 200 wide and 100 high. Aspect 1 cuts the width to 100 and centres it, giving 50
    // to 150.
    ConstrainBoxAspect(&b, &none, 1.0);
    EXPECT_EQ(b.left, 50);
    EXPECT_EQ(b.right, 150);
    EXPECT_EQ(b.top, 100);
    EXPECT_EQ(b.bottom, 0);
    Box16 wide{0, 1000, 1000, 0};
    ConstrainBox(&wide, &tenth);
    EXPECT_EQ(wide.right - wide.left, 800);
    EXPECT_EQ(wide.top - wide.bottom, 800);
    Box16 square{0, 1000, 2000, 0};
    // The insets leave 1600 by 800, and the square takes the shorter side about the old centre,
    // 1000.
    ConstrainBoxSquare(&square, &tenth);
    EXPECT_EQ(square.right - square.left, 800);
    EXPECT_EQ(square.top - square.bottom, 800);
    EXPECT_EQ((square.left + square.right) / 2, 1000);
    INT16 w = 1000, h = 500;
    ConstrainSizes(&w, &h, &tenth, 1);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 400);
    // The inverse of the call above: 800 / 0.8 = 1000 and 400 / 0.8 = 500.
    UnConstrainSizes(&w, &h, &tenth, 1);
    EXPECT_EQ(w, 1000);
    EXPECT_EQ(h, 500);
    INT16 size = 900;
    FontInst capped{};
    // The negative limit acts as a cap of 600. The first call cuts 900 down and returns 1; the
    // second finds nothing to cut and returns 0.
    capped.nSizeLimit = -600;
    EXPECT_EQ(DoFontSizeLimit(&size, &capped), 1);
    EXPECT_EQ(size, 600);
    EXPECT_EQ(DoFontSizeLimit(&size, &capped), 0);
}

TEST_F(Styles, MarkerShapesRecordTheirExactPoints) {
    const Box16 box{0, 120, 120, 0};   // t = u = 60, centre (60, 60)
    // Points are x, y pairs in drawing order, and some outlines repeat their first point at the
    // end. The two pluses differ in their cuts: shape 10 at a quarter of the box, 30 and 90, shape
    // 3 at a third, 40 and 80.
    const struct {
        INT16 shape;
        std::vector<INT16> points;
    } cases[] = {
        {2, {0, 120, 60, 90, 120, 120, 90, 60, 120, 0, 60, 30, 0, 0, 30, 60, 0, 120}},
        {5, {60, 0, 0, 60, 60, 120, 120, 60}},
        {8, {0, 0, 60, 120, 120, 0}},
        {16, {0, 120, 60, 0, 120, 120}},
        {17, {0, 120, 120, 60, 0, 0}},
        {18, {120, 120, 0, 60, 120, 0}},
        {19, {0, 120, 0, 0, 120, 0}},
        {20, {120, 120, 120, 0, 0, 0}},
        {21, {0, 0, 0, 120, 120, 120}},
        {22, {0, 120, 120, 120, 120, 0}},
        {27, {0, 0, 0, 60, 60, 120, 120, 60, 120, 0}},
        {10, {30, 120, 90, 120, 90, 90, 120, 90, 120, 30, 90, 30, 90, 0, 30, 0, 30, 30, 0, 30, 0, 90, 30, 90, 30, 120}},
        {3, {40, 120, 80, 120, 80, 80, 120, 80, 120, 40, 80, 40, 80, 0, 40, 0, 40, 40, 0, 40, 0, 80, 40, 80, 40, 120}},
        {7, {15, 120, 60, 75, 105, 120, 120, 105, 75, 60, 120, 15, 105, 0, 60, 45, 15, 0, 0, 15, 45, 60, 0, 105, 15, 120}},
        {26, {60, 120, 117, 78, 95, 0, 25, 0, 3, 78}},
    };
    for (const auto &c : cases) EXPECT_EQ(MarkerPoints(c.shape, box), c.points) << "shape " << c.shape;
    // Shape 42 draws the thin plus of shape 3; the other polygons have the
    // point counts of their tables.
    EXPECT_EQ(MarkerPoints(42, box), MarkerPoints(3, box));
    const struct { INT16 shape; size_t points; } counts[] = {
        {6, 17}, {12, 13}, {13, 13}, {14, 13}, {15, 21}, {9, 9}, {11, 9}, {25, 6}, {28, 5}};
    // The vector holds an x and a y for each point, hence twice the count.
    for (const auto &c : counts) EXPECT_EQ(MarkerPoints(c.shape, box).size(), 2 * c.points) << c.shape;
    // Shape 0 draws nothing; 1, 4, 23 and 24 are rectangles and ellipses.
    FreeDetListHandle(&list);
    EXPECT_EQ(DrawMarker(env, graph, 0, nullptr, nullptr, &box, 259, 0, 0, nullptr, 0), 0);
    EXPECT_EQ(MatchDetNode(list, 259, 0, 0, 0), 0);
    // A 9 x 9 box: shape 4 takes the half sizes (8 x 8), 23 and 1 the box.
    const Box16 odd{0, 9, 9, 0};
    // Half of 9 truncates to 4, and two halves make 8; shape 24 loses the odd unit in the same
    // way.
    const struct { INT16 shape; INT32 width; } sizes[] = {{4, 8}, {23, 9}, {1, 9}, {24, 8}};
    for (const auto &c : sizes) {
        FreeDetListHandle(&list);
        ASSERT_EQ(DrawMarker(env, graph, c.shape, nullptr, nullptr, &odd, 259, 0, 0, nullptr, 0), 0);
        const INT32 offset = MatchDetNode(list, 259, 0, 0, 0);
        ASSERT_NE(offset, 0) << c.shape;
        const Rect32 r = MakeDetNodePtr(list, offset)->bounds;
        EXPECT_EQ(r.right - r.left, c.width) << c.shape;
    }
}

TEST_F(Styles, SkipFitsTheLabelsIntoTheLength) {
    env->bMeasureText = 0;   // labels measure as high as their font
    FontInst font{};
    font.nSize = 300;
    // Each label takes 300 of the length. With room for 19, every second of 40 labels would still
    // be 20, so the skip is 3; staggering makes room for 38, and 2 is enough.
    const struct {
        INT16 labels, length, stagger, want;
    } cases[] = {
        {40, 6000, 0, 3},    // 19 fit: every third
        {10, 6000, 0, 1},    // all fit
        {40, 6000, 1, 2},    // staggered rows double the room
        {0, 6000, 0, -1},    // no items: no skip
    };
    for (const auto &c : cases) {
        NumAxis axis{};
        axis.pLabelFont = &font;
        axis.bStagger = c.stagger;
        ScaleLabelSet *set = CreateScaleLabels(static_cast<INT16>(c.labels + 1));
        ASSERT_NE(set, nullptr);
        // The odd starting values show that GetSkip really writes all three results, the zeros
        // included.
        INT16 lead = 9, trail = 9, skip = 0;
        GetSkip(env, &axis, c.length, set, 1, &lead, &trail, &skip, 1);
        EXPECT_EQ(skip, c.want) << c.labels << " labels, stagger " << c.stagger;
        EXPECT_EQ(lead, 0);
        EXPECT_EQ(trail, 0);
        DestroyScaleLabels(set);
    }
}

TEST_F(Styles, AxisHelpersWorkedValues) {
    // The more decades the axis spans, the fewer minor digits are labelled in each. The limits are
    // exponents, so 0 to 3 covers 1 to 1000 and keeps only 2, 4, 6 and 8.
    const struct { INT32 decades; std::string digits; } logs[] = {
        {1, "23456789"}, {2, "23456789"}, {3, "2468"}, {4, "25"}, {5, "25"}, {6, "3"}};
    for (const auto &l : logs) {
        NumAxis axis{};
        axis.fMin = 0;
        axis.fMax = l.decades;
        EXPECT_EQ(GetMinorLogStr(&axis), l.digits) << l.decades;
    }
    // Both pairs start the wrong way round. Each is swapped on its own, and top ends as the larger
    // value because y grows upwards.
    INT16 left = 10, top = -5, right = 2, bottom = 7;
    OrderCorners(&left, &top, &right, &bottom);
    EXPECT_EQ(left, 2);
    EXPECT_EQ(right, 10);
    EXPECT_EQ(top, 7);
    EXPECT_EQ(bottom, -5);
}

}  // namespace
