// The 3D chart's texts: which labels a block draws, their cells, their
// places along the projected edges, the fitted sizes, the font fallback,
// the titles in their layout rectangles and the output mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "chart3d_fixture.h"
#include "view3d_fixture.h"
#include "vz_3d.h"
#include "vz_scale.h"

using namespace acctest;

namespace {

// What reached the label procedure.
struct Label {
    INT16 id, series, group, size;
    Box16 box;
    std::string text;
};

std::vector<Label> *gLabels = nullptr;

INT16 KeepLabel(DrawEnvironment *, FontInst *font, const Box16 *box, const char *text, INT16 id, INT16 s, INT16 g,
                void *, INT16) {
    if (gLabels) gLabels->push_back({id, s, g, font->nSize, *box, text ? text : ""});
    return 0;
}

INT16 NoRisers(DrawEnvironment *, Graph *, DataAccess *) { return 0; }

constexpr REAL kDegree = 3.14159265358979323846 / 180;

class Text3DTest : public chart3dtest::Chart3DTest {
protected:
    std::vector<Label> labels;
    Cube3D cube{};

    void SetUp() override {
        Begin({NoRisers, Draw3DAxisLabels, Draw3DAxisTitles});
        env->drawProcs.drawLabel = KeepLabel;
        gLabels = &labels;
        Chart("3D.Bars", 3, 4);
    }
    void TearDown() override {
        gLabels = nullptr;
        if (graph->view3D.pCube == &cube) graph->view3D.pCube = nullptr;
        End();
    }
    void Chart(const char *type, INT16 series, INT16 groups) {
        Sheet3D(type, series, groups);
        // A justification outside 0-2 hands the box on as placed.
        for (FontInst &f : graph->attr.text3DFonts) {
            f.nSize = 200;
            f.nHJust = f.nVJust = 3;
        }
    }
    // A hand-made cube in a view that turns world x and y by `degrees`
    // about z and draws them 1:1 on the page.
    void HandCube(REAL degrees, INT32 length = 4000, INT16 divisions = 3) {
        view3dtest::UnrotatedView(graph, 0, 0, -65535);
        graph->view3D.nProjFactor = 16384;
        REAL *m = graph->view3D.transformMatrix;
        const REAL c = std::cos(degrees * kDegree), s = std::sin(degrees * kDegree);
        m[0] = c, m[1] = s, m[3] = -s, m[4] = c;
        Build3DFixedMatrix(graph, m, graph->view3D.fixedMatrix);
        cube = Cube3D{};
        for (int a = 0; a < 3; ++a) {
            cube.axisLength[a] = length;
            cube.divisions[a] = divisions;
        }
        graph->view3D.pCube = &cube;
    }
    Point2D Project(Point3D32 p) {
        Transform3DPoint(graph, &p);
        Point2D out{};
        Project3DPoint(graph, p.x, p.y, p.z, &out);
        return out;
    }
    INT16 Block(INT16 block) {
        Bound bound(graph);
        EXPECT_EQ(bound.status, 0);
        return Draw3DLabelBlock(env, graph, bound.get(), block);
    }
    INT16 One(INT16 block, const char *text, INT16 position, INT16 objectId, INT16 fit = 0) {
        Bound bound(graph);
        EXPECT_EQ(bound.status, 0);
        return Draw3DAxisLabel(env, graph, block, text, position, 0, objectId, fit, 1, bound.get());
    }
    INT16 Chart3D() {
        Bound bound(graph);
        if (bound.status) return bound.status;
        return Draw3DGraph(env, graph, bound.get(), 1, 1);
    }
    std::vector<INT16> Ids() const {
        std::vector<INT16> ids;
        for (const Label &l : labels) ids.push_back(l.id);
        return ids;
    }
    std::vector<INT16> Sizes() const {
        std::vector<INT16> sizes;
        for (const Label &l : labels) sizes.push_back(l.size);
        return sizes;
    }
    void Show(INT16 block, INT16 on) { graph->LObj.text3D[block].settings[kText3DShow] = on; }
    INT16 &Word(INT16 block, int which) { return graph->LObj.text3D[block].settings[which]; }
};

}  // namespace

TEST_F(Text3DTest, TheLastEntryOfALabelSetIsNeverDrawn) {
    HandCube(0);
    struct Case {
        std::vector<std::string> names;
        size_t drawn;
    };
    // Series without any name give a set of one entry: nothing is drawn.
    const Case cases[] = {{{""}, 0}, {{"", ""}, 0}, {{"A"}, 1}, {{"A", "B", "C"}, 3}};
    for (const Case &c : cases) {
        Chart("3D.Bars", static_cast<INT16>(c.names.size()), 4);
        sheet.rowLabels = c.names;
        HandCube(0);
        labels.clear();
        EXPECT_EQ(Block(0), 0);
        EXPECT_EQ(labels.size(), c.drawn) << c.names.size();
    }
}

TEST_F(Text3DTest, EachEdgeBlockCarriesItsObjectAndItems) {
    Chart("3D.Bars", 4, 3);
    HideSeries(4, {1});  // the labels of series 0, 2, 3
    HideGroups(3, {0});  // of groups 1, 2
    HandCube(0);
    SetRawRange(&graph->LObj.axes[kAxisY1], &graph->DLObj.scales[1]);
    ASSERT_EQ(InitNumAxis(&graph->LObj.axes[kAxisY1], &graph->DLObj.scales[1], 0, 0, 0), 0);
    const INT16 valueLabels = static_cast<INT16>(graph->LObj.axes[kAxisY1].nDivisions + 2);
    struct Case {
        INT16 block, id;
        std::vector<INT16> series, groups;
    };
    std::vector<INT16> indexes(valueLabels), none(valueLabels, -3);
    for (INT16 i = 0; i < valueLabels; ++i) indexes[i] = i;
    const Case cases[] = {{0, 553, {0, 2, 3}, {-3, -3, -3}},
                          {1, 513, {-3, -3}, {1, 2}},
                          {2, 532, indexes, none},
                          {3, 559, indexes, none}};
    for (const Case &c : cases) {
        labels.clear();
        EXPECT_EQ(Block(c.block), 0);
        std::vector<INT16> series, groups;
        for (const Label &l : labels) {
            EXPECT_EQ(l.id, c.id);
            series.push_back(l.series);
            groups.push_back(l.group);
        }
        EXPECT_EQ(series, c.series) << c.block;
        EXPECT_EQ(groups, c.groups) << c.block;
    }
    // The texts: names of the visible series, numbers on the value edges.
    labels.clear();
    Block(0);
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_EQ(labels[1].text, "R2");
    labels.clear();
    Block(2);
    ASSERT_FALSE(labels.empty());
    EXPECT_EQ(labels.front().text, "0");
    // A hidden block draws nothing.
    Show(0, 0);
    labels.clear();
    EXPECT_EQ(Block(0), 0);
    EXPECT_TRUE(labels.empty());
}

TEST_F(Text3DTest, LabelCellsAlongTheCubeAxes) {
    HandCube(0, 4000, 3);  // cells of 1000
    cube.axisMargin[1] = 600;
    struct Case {
        INT16 axis, index, position;
        INT16 start, length;
    };
    const Case cases[] = {
        {0, 2, -1, 2000, 1000},       // series cells by index
        {2, 0, -1, 0, 1000},          // groups likewise
        {1, 2, -1, 300 + 1500, 1000}, // values: centred on the division, half the margin in
        {0, 1, 375, 1500 - 500, 1000},
        {1, 0, 500, 300 + 2000 - 500, 1000},
    };
    for (const Case &c : cases) {
        INT16 start = 0, length = 0;
        EXPECT_EQ(Get3DLabelCell(graph, c.axis, c.index, c.position, &start, &length), 0);
        EXPECT_EQ(start, c.start) << c.axis << " " << c.index << " " << c.position;
        EXPECT_EQ(length, c.length);
    }
    // A scatter chart centres its cells on the divisions on every axis.
    SetType("3D.Scatter");
    INT16 start = 0, length = 0;
    Get3DLabelCell(graph, 0, 2, -1, &start, &length);
    EXPECT_EQ(start, 1500);
    // An axis without items has empty cells.
    cube.divisions[2] = -1;
    Get3DLabelCell(graph, 2, 3, -1, &start, &length);
    EXPECT_EQ(length, 0);
}

// The label's anchor slides along the edge with the edge's angle on the
// page; with no gap the anchor is the box corner the quadrant picks.
TEST_F(Text3DTest, TheAnchorFollowsTheEdgesAngle) {
    struct Case {
        const char *type;
        REAL degrees;
        INT16 block, id;
        enum { kStart, kEnd, kSlide, kMiddle } rule;
    };
    const Case cases[] = {
        {"3D.Bars", 5, 0, 553, Case::kStart},     {"3D.Bars", 80, 0, 553, Case::kEnd},
        {"3D.Bars", 30, 0, 553, Case::kSlide},    {"3D.Bars", 60, 0, 553, Case::kSlide},
        {"3D.Scatter", 30, 0, 553, Case::kMiddle}, {"3D.Bars", -60, 3, 559, Case::kMiddle},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.degrees) + " " + c.type);
        SetType(c.type);
        HandCube(c.degrees);
        Word(c.block, kText3DGap) = 0;
        labels.clear();
        ASSERT_EQ(One(c.block, "Label", 1000 / 8, c.id), 0);
        ASSERT_EQ(labels.size(), 1u);
        // The world segment of the cell, on the page.
        INT16 u = 0, cell = 0;
        Get3DLabelCell(graph, c.id == 553 ? 0 : 1, 0, 1000 / 8, &u, &cell);
        const Point3D32 a = c.id == 553 ? Point3D32{u, 0, 0} : Point3D32{0, u, 0};
        const Point3D32 b = c.id == 553 ? Point3D32{u + cell, 0, 0} : Point3D32{0, u + cell, 0};
        const Point2D pa = Project(a), pb = Project(b);
        const REAL dx = pb.x - pa.x, dy = pb.y - pa.y, len = std::hypot(dx, dy);
        const Box16 &box = labels[0].box;
        const REAL sw = box.right - box.left, sh = box.top - box.bottom;
        // Quadrant 1 puts the anchor top-left; quadrant 4 (the -60 degree
        // edge runs down) bottom-right.
        const bool q4 = dy < 0;
        const REAL mx = q4 ? box.right : box.left, my = q4 ? box.bottom : box.top;
        const REAL g = ((mx - pa.x) * dx + (my - pa.y) * dy) / (len * len);
        REAL expected = 0.5;
        switch (c.rule) {
            case Case::kStart: expected = (len - sw) / (2 * len); break;
            case Case::kEnd: expected = (sh + len) / (2 * len); break;
            case Case::kSlide: expected = c.degrees / 90; break;
            case Case::kMiddle: break;
        }
        EXPECT_NEAR(g, expected, 2.0 / len) << pa.x << "," << pa.y << " " << pb.x << "," << pb.y << " box " << box.left << "," << box.top << "," << box.right << "," << box.bottom;
    }
}

TEST_F(Text3DTest, TheLeftValueEdgeIsMirrored) {
    // The left (532) and right (559) value edges on one line: a cube whose
    // left wall and back wall take no room.
    HandCube(-30);
    Word(2, kText3DGap) = Word(3, kText3DGap) = 10;
    labels.clear();
    ASSERT_EQ(One(3, "Label", 300, 559), 0);
    ASSERT_EQ(One(2, "Label", 300, 532), 0);
    ASSERT_EQ(labels.size(), 2u);
    const Box16 right = labels[0].box, left = labels[1].box;
    INT16 u = 0, cell = 0;
    Get3DLabelCell(graph, 1, 0, 300, &u, &cell);
    const Point2D pa = Project({0, u, 0}), pb = Project({0, static_cast<INT32>(u + cell), 0});
    // The edge runs up and to the right (60 degrees, quadrant 1): the right
    // label hangs from its top-left corner beyond the edge's right, the
    // left one from its bottom-right corner on the other side, 200 away.
    const REAL n = -30 * kDegree;
    const INT32 ox = static_cast<INT32>(200 * std::cos(n)), oy = static_cast<INT32>(200 * std::sin(n));
    const INT32 mx = pa.x + (pb.x - pa.x) / 2, my = pa.y + (pb.y - pa.y) / 2;
    EXPECT_NEAR(right.left, mx + ox, 1) << pa.x << "," << pa.y << " " << pb.x << "," << pb.y << " R " << right.left << "," << right.top << "," << right.right << "," << right.bottom << " L " << left.left << "," << left.top << "," << left.right << "," << left.bottom;
    EXPECT_NEAR(right.top, my + oy, 1);
    EXPECT_NEAR(left.right, pb.x - (pb.x - pa.x) / 2 - ox, 1);
    EXPECT_NEAR(left.bottom, pb.y - (pb.y - pa.y) / 2 + oy, 1);
    EXPECT_EQ(right.right - right.left, left.right - left.left);
    EXPECT_EQ(right.top - right.bottom, left.top - left.bottom);
}

TEST_F(Text3DTest, FittedSizesAloneAndShared) {
    struct Case {
        REAL degrees;
        INT32 length;
        INT16 block, limit;
    };
    // A flat edge leaves no height (every fit is raised to 300); a tall
    // value edge gives fits above the shared range; a size cap holds them
    // down; slanted edges give each name its own fit, the smallest below
    // and just inside the shared range.
    const Case cases[] = {{0, 4000, 0, 0}, {0, 30000, 2, 0}, {0, 30000, 2, -400}, {40, 12000, 0, 0}, {40, 30000, 0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.block) + " " + std::to_string(c.length));
        Chart("3D.Bars", 3, 4);
        sheet.rowLabels = {"A", "A much longer series name", "Mid size"};
        HandCube(c.degrees, c.length, 2);
        SetRawRange(&graph->LObj.axes[kAxisY1], &graph->DLObj.scales[1]);
        ASSERT_EQ(InitNumAxis(&graph->LObj.axes[kAxisY1], &graph->DLObj.scales[1], 0, 0, 0), 0);
        graph->attr.text3DFonts[c.block].nSizeLimit = c.limit;
        Word(c.block, kText3DAutoSize) = 1;
        Word(c.block, kText3DUniform) = 0;
        labels.clear();
        ASSERT_EQ(Block(c.block), 0);
        ASSERT_FALSE(labels.empty());
        const std::vector<INT16> alone = Sizes();
        for (INT16 s : alone) {
            EXPECT_GE(s, 300);
            if (c.limit) {
                EXPECT_LE(s, -c.limit);
            }
        }
        // Each label's own fit is the one the block keeps last.
        EXPECT_EQ(Word(c.block, kText3DFitted), alone.back());
        Word(c.block, kText3DUniform) = 1;
        labels.clear();
        ASSERT_EQ(Block(c.block), 0);
        const INT16 smallest = *std::min_element(alone.begin(), alone.end());
        const INT16 shared = std::clamp<INT16>(smallest, 850, 1800);
        EXPECT_EQ(Sizes(), std::vector<INT16>(alone.size(), shared));
        EXPECT_EQ(Word(c.block, kText3DFitted), shared);
        // The font keeps its own size between drawings.
        EXPECT_EQ(graph->attr.text3DFonts[c.block].nSize, 200);
    }
}

TEST_F(Text3DTest, AFontWithoutASizeDrawsAt96FromThenOn) {
    HandCube(0);
    struct Case {
        INT16 size, limit;
        INT16 drawn, after, limitAfter;
    };
    const Case cases[] = {{0, -500, 96, 96, 0}, {-20, -500, 96, 96, 0}, {200, -500, 200, 200, -500}};
    for (const Case &c : cases) {
        FontInst &font = graph->attr.text3DFonts[0];
        font.nSize = c.size;
        font.nSizeLimit = c.limit;
        font.color.nColorState = -1;
        labels.clear();
        ASSERT_EQ(One(0, "Label", 500, 553), 0);
        ASSERT_EQ(labels.size(), 1u);
        EXPECT_EQ(labels[0].size, c.drawn) << c.size;
        EXPECT_EQ(font.nSize, c.after) << c.size;
        EXPECT_EQ(font.nSizeLimit, c.limitAfter) << c.size;
    }
}

TEST_F(Text3DTest, TheOutputModeDecidesTheLabelsAndTheTitlesStay) {
    view3dtest::PresetView(graph, 0);
    graph->view3D.bAutoFit = 0;
    const INT16 rect[4] = {-15000, 15000, -9000, 14000};
    ASSERT_EQ(SetBounds3D(graph, 285, const_cast<INT16 *>(rect)), 1);
    const std::vector<INT16> titles = {516, 556, 562, 535};
    for (INT16 mode : {0, 2, 3}) {
        graph->view3D.nOutputMode = mode;
        labels.clear();
        ASSERT_EQ(Chart3D(), 0);
        std::vector<INT16> edges, drawnTitles;
        for (const Label &l : labels)
            (std::find(titles.begin(), titles.end(), l.id) != titles.end() ? drawnTitles : edges).push_back(l.id);
        EXPECT_EQ(drawnTitles, titles) << mode;
        EXPECT_EQ(edges.empty(), mode != 0) << mode;
    }
    // Titles: summary texts 4, 3, 7, 6 into their rectangles, no items.
    const Label &groups = *std::find_if(labels.begin(), labels.end(), [](const Label &l) { return l.id == 516; });
    EXPECT_EQ(groups.text, sheet.summary[4]);
    EXPECT_EQ(groups.series, -3);
    EXPECT_EQ(groups.group, -3);
    EXPECT_GE(groups.box.left, rect[0]);
    EXPECT_LE(groups.box.right, rect[2] + 1);
    // The 3D scatter chart's first two titles come from texts 8 and 5.
    sheet.summary[8] = "Across";
    sheet.summary[5] = "Deep";
    SetType("3D.Scatter");
    labels.clear();
    Bound bound(graph);
    ASSERT_EQ(Draw3DAxisTitles(env, graph, bound.get()), 0);
    ASSERT_EQ(labels.size(), 4u);
    EXPECT_EQ(labels[0].text, "Across");
    EXPECT_EQ(labels[1].text, "Deep");
    // A title switched off, or without text, is not drawn.
    Show(7, 0);
    sheet.summary[6] = "";
    labels.clear();
    ASSERT_EQ(Draw3DAxisTitles(env, graph, bound.get()), 0);
    EXPECT_EQ(Ids(), (std::vector<INT16>{516, 556}));
}

TEST_F(Text3DTest, EveryEdgeIsLabelledOnceAroundTheCube) {
    for (INT16 preset : {0, 2, 5}) {
        view3dtest::PresetView(graph, preset);
        labels.clear();
        ASSERT_EQ(Chart3D(), 0);
        // Three series, four groups, and the value labels on both edges.
        const std::vector<INT16> ids = Ids();
        const auto count = [&](INT16 id) { return std::count(ids.begin(), ids.end(), id); };
        EXPECT_EQ(count(553), 3) << preset;
        EXPECT_EQ(count(513), 4) << preset;
        EXPECT_GE(count(532), 2) << preset;
        EXPECT_EQ(count(532), count(559)) << preset;
    }
}

TEST_F(Text3DTest, HostileLabelsAndViewsDrawWithoutHarm) {
    const std::string longText(300, 'w');
    for (INT16 preset = 0; preset < 16; ++preset) {
        view3dtest::PresetView(graph, preset);
        for (INT16 b = 0; b < 4; ++b) {
            Word(b, kText3DAutoSize) = 1;
            Word(b, kText3DUniform) = preset % 2;
            Word(b, kText3DGap) = static_cast<INT16>(preset % 3 == 0 ? 32767 : -20);
        }
        graph->view3D.bAutoFit = preset % 2;
        sheet.longText = preset % 4 == 0 ? "x" : "";
        labels.clear();
        EXPECT_EQ(Chart3D(), 0) << preset;
        cube = Cube3D{};
        cube.axisLength[0] = 30000;
        cube.divisions[0] = 0;
        Cube3D *own = graph->view3D.pCube;
        graph->view3D.pCube = &cube;
        EXPECT_EQ(One(0, longText.c_str(), 0, 553, 1), 0);
        EXPECT_EQ(One(2, longText.c_str(), -1, 532, 1), 0);
        graph->view3D.pCube = own;
    }
    // Other objects, empty texts and blocks out of range draw nothing.
    Cube3D *own = graph->view3D.pCube;
    HandCube(0);
    labels.clear();
    EXPECT_EQ(One(0, "", 0, 553), 0);
    EXPECT_EQ(One(0, "A", 0, 600), 0);
    EXPECT_EQ(One(9, "A", 0, 553), 0);
    EXPECT_EQ(Block(5), 0);
    EXPECT_TRUE(labels.empty());
    graph->view3D.pCube = own;
}

TEST_F(Text3DTest, EveryCubeAxisGetsItsLabels) {
    Chart("3D.Bars", 2, 3);
    SetRawRange(&graph->LObj.axes[kAxisY1], &graph->DLObj.scales[1]);
    ASSERT_EQ(InitNumAxis(&graph->LObj.axes[kAxisY1], &graph->DLObj.scales[1], 0, 0, 0), 0);
    Bound bound(graph);
    const auto texts = [&](INT16 axis) {
        std::vector<std::string> out;
        ScaleLabelSet *set = Build3DScaleLabels(graph, bound.get(), axis);
        if (!set) return out;
        for (INT16 i = 0; i + 1 < set->nCount; ++i) out.push_back(set->ppTexts[i] ? set->ppTexts[i] : "");
        EXPECT_LE(set->pPositions[set->nCount - 2], 1000);
        DestroyScaleLabels(set);
        return out;
    };
    EXPECT_EQ(texts(0), (std::vector<std::string>{"R0", "R1"}));
    EXPECT_EQ(texts(2), (std::vector<std::string>{"C0", "C1", "C2"}));
    const std::vector<std::string> values = texts(1);
    ASSERT_GE(values.size(), 2u);
    EXPECT_EQ(values.front(), "0");
    EXPECT_EQ(Build3DScaleLabels(graph, bound.get(), 3), nullptr);
    // A scatter chart labels its series and group axes with numbers from
    // their ranges.
    SetType("3D.Scatter");
    graph->DLObj.scales[0].fRawMin = 0;
    graph->DLObj.scales[0].fRawMax = 50;
    graph->DLObj.scales[3].nScaleMode = 1;
    graph->DLObj.scales[3].fManualMin = 100;
    graph->DLObj.scales[3].fManualMax = 200;
    const std::vector<std::string> across = texts(0), deep = texts(2);
    ASSERT_GE(across.size(), 2u);
    ASSERT_GE(deep.size(), 2u);
    EXPECT_EQ(across.front(), "0");
    EXPECT_EQ(deep.front(), "100");
}
