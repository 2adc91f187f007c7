// Drawing 3D objects and charts: the faces drawn and their looks, shading,
// edge lines, the glow outline, the cube's parts around the risers and the
// auto-fit to the page.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "../types2d/recording_procs.h"
#include "chart3d_fixture.h"
#include "view3d_fixture.h"
#include "vz_3d.h"

using namespace acctest;
using charttest::Call;
using charttest::ProcRecorder;

namespace {

constexpr int kRisersMark = 99;  // where the driver handed over to the risers
// Labels get a slot number of their own, so that a filter on slot 9, 10 or 0 doesn't pick them up
// among the other recorded calls.
constexpr int kLabelSlot = 20;

// Stands in for the riser drawing and leaves one marked entry among the recorded calls. Tests
// compare its position with the positions of the cube's faces to learn what was drawn before and
// after the risers. The 0 it returns lets the driver carry on with the parts in front.
INT16 MarkRisers(DrawEnvironment *, Graph *, DataAccess *) {
    charttest::Keep(kRisersMark, 0, 0, 0, {});
    return 0;
}
INT16 NoText(DrawEnvironment *, Graph *, DataAccess *, INT16, INT16) { return 0; }
INT16 NoTitles(DrawEnvironment *, Graph *, DataAccess *) { return 0; }

// Runs the 3D drawing against a recorder and checks the calls it collected. The list grows from
// one draw to the next within a test, so a test that looks at a single draw must clear it first.
class Draw3DTest : public chart3dtest::Chart3DTest {
protected:
    std::vector<Call> calls;

    void SetUp() override {
        Begin({MarkRisers, NoText, NoTitles});
        Chart("3D.Bars", 3, 4);
    }
    void TearDown() override {
        GloResetDetNodeStats();
        End();
    }
    // A 3D chart over a grid of values 1..rows*100, with its instruments.
    void Chart(const char *type, INT16 series, INT16 groups) {
        // The loops below fill empty slots only, so a test can call this again for another grid
        // size and keep the instruments it already has. Cube faces look up areas in these slots,
        // and risers and cube edges look up lines.
        Sheet3D(type, series, groups);
        for (INT16 slot = 9; slot <= 28; ++slot)
            if (!graph->objAreas[slot]) graph->objAreas[slot] = AllocAreaInst();
        for (INT16 slot : {17, 22, 24, 29})
            if (!graph->objLines[slot]) graph->objLines[slot] = AllocLineInst();
        graph->LObj.nColorCount = 8;
        ASSERT_EQ(BindColors(graph, 8), 0);
    }
    // Model coordinates reach the page unchanged: identity matrix, no cube
    // to centre on, a parallel view with factor 1.
    void FlatView() {
        graph->view3D.nProjFactor = 16384;
        view3dtest::UnrotatedView(graph, 0, 0, -65535);
    }
    void PresetView(INT16 p) { view3dtest::PresetView(graph, p); }
    // Draws one object with the chart's data bound and the recorder in place for just this call.
    // Callers hand over a freshly created object and don't free or use it afterwards, unlike the
    // tests that call Get3DFaceLook directly and free the object themselves.
    INT16 Draw(Object3D *o, REAL value = -1.0) {
        Bound bound(graph);
        EXPECT_EQ(bound.status, 0);
        ProcRecorder recorder(env, &calls);
        return Draw3DObject(env, graph, bound.get(), o, value);
    }
    INT16 DrawChart() {
        Bound bound(graph);
        // A failed binding is returned as the status of the draw, so the allocation test sees 8
        // whether memory runs out while binding or while drawing.
        if (bound.status) return bound.status;
        ProcRecorder recorder(env, &calls);
        // Set after the recorder is built, so that this function is the one in force during the
        // draw. It keeps two corners of the label's box, left-top first and right-bottom second.
        env->drawProcs.drawLabel = [](DrawEnvironment *, FontInst *, const Box16 *b, const char *, INT16 id,
                                      INT16 s, INT16 g, void *, INT16) {
            return charttest::Keep(kLabelSlot, id, s, g, {{b->left, b->top}, {b->right, b->bottom}});
        };
        return Draw3DGraph(env, graph, bound.get(), 1, 1);
    }
    // The ids come back in drawing order, so comparing the whole vector checks the order of the
    // faces as well as the selection.
    std::vector<INT16> Ids(int slot) const {
        std::vector<INT16> ids;
        for (const Call &c : calls)
            if (c.slot == slot) ids.push_back(c.id);
        return ids;
    }
    // Index in the recorded calls of the first polygon of an object id
    // range, or -1.
    int FirstOf(INT16 low, INT16 high) const {
        for (size_t i = 0; i < calls.size(); ++i)
            if (calls[i].slot == 9 && calls[i].id >= low && calls[i].id <= high) return static_cast<int>(i);
        return -1;
    }
    int RisersAt() const {
        for (size_t i = 0; i < calls.size(); ++i)
            if (calls[i].slot == kRisersMark) return static_cast<int>(i);
        return -1;
    }
    // Requests a glow for one riser; the fields of the request that aren't set here stay zero. In
    // these tests 0 percent leads to an outline, while 40 and 100 percent don't.
    void Glow(INT16 series, INT16 group, INT16 percent) {
        RiserEffectRequest r{};
        r.series = series;
        r.group = group;
        r.nPercent = percent;
        SetGlowRiser(graph, &r);
    }
};

}  // namespace

// With the flag set, a box of positive size draws a fixed set in a fixed order: 521 + 0, 521 + 2
// and 521 + 1 for faces 0, 2 and 4. The same box without the flag must give something else, or the
// test would not show that the flag matters.
TEST_F(Draw3DTest, TheStandardViewDrawsFrontTopAndRightWhateverTheFacing) {
    FlatView();  // the eye level with the box's bottom: its top is seen edge on
    graph->view3D.bStandardView = 1;
    EXPECT_EQ(Draw(Create3DObject(1, 100, 100, 100, 1000, 1000, 1000, -1, -1, 521)), 0);
    // Faces 0, 2 and 4 of a cube part, ids by face modulo 3.
    EXPECT_EQ(Ids(9), (std::vector<INT16>{521, 523, 522}));
    calls.clear();
    // The facing test decides without the flag, and for a negative box.
    graph->view3D.bStandardView = 0;
    EXPECT_EQ(Draw(Create3DObject(1, 100, 100, 100, 1000, 1000, 1000, -1, -1, 521)), 0);
    const std::vector<INT16> tested = Ids(9);
    EXPECT_NE(tested, (std::vector<INT16>{521, 523, 522}));
    calls.clear();
    graph->view3D.bStandardView = 1;
    // Starting at 1100 with a depth of -1000, this box fills the same space as the first one, from
    // 100 to 1100. Only the sign differs, and that alone must bring back the facing test although
    // the flag is set.
    EXPECT_EQ(Draw(Create3DObject(1, 100, 100, 1100, 1000, 1000, -1000, -1, -1, 521)), 0);
    EXPECT_NE(Ids(9), (std::vector<INT16>{521, 523, 522}));
    // An empty list would also differ from the fixed three, so this check shows that faces were
    // really drawn.
    EXPECT_FALSE(Ids(9).empty());
}

TEST_F(Draw3DTest, FacesWithoutThreeDistinctCornersAreSkippedUnlessAsked) {
    FlatView();
    // A two-sided quad squeezed to a line: two distinct corners.
    EXPECT_EQ(Draw(Create3DObject(13, 0, 0, 0, 0, 500, 1000, -1, -1, 521)), 0);
    EXPECT_TRUE(Ids(9).empty());
    // Entries 0 and 1 on their own leave the squeezed quad out. It appears only after entry 2 is
    // set as well.
    graph->attr.l2056[0] = graph->attr.l2056[1] = 1;
    EXPECT_EQ(Draw(Create3DObject(13, 0, 0, 0, 0, 500, 1000, -1, -1, 521)), 0);
    EXPECT_TRUE(Ids(9).empty());
    graph->attr.l2056[2] = 1;
    EXPECT_EQ(Draw(Create3DObject(13, 0, 0, 0, 0, 500, 1000, -1, -1, 521)), 0);
    // The list was never cleared in this test, but the earlier draws added no polygons, so the
    // count of 1 belongs to the last draw alone.
    EXPECT_EQ(Ids(9).size(), 1u);
    // Null objects draw nothing and answer 0.
    EXPECT_EQ(Draw(nullptr), 0);
}

TEST_F(Draw3DTest, TexturedFacesAreNotFilledAndTheOutputModeComesBack) {
    FlatView();
    graph->attr.l2116 = 1;
    // A value other than 0 lets the check after the draw tell a restored mode from one that was
    // merely reset.
    graph->view3D.nOutputMode = 2;
    graph->objAreas[9]->color.nKind = 2;
    graph->objAreas[10]->color.nKind = 2;
    graph->objAreas[11]->color.nKind = 2;
    EXPECT_EQ(Draw(Create3DObject(1, 0, 0, 0, 1000, 1000, 1000, -1, -1, 521)), 0);
    EXPECT_TRUE(Ids(9).empty());
    EXPECT_EQ(graph->view3D.nOutputMode, 2);
    // Without the switch the same areas are filled.
    graph->attr.l2116 = 0;
    EXPECT_EQ(Draw(Create3DObject(1, 0, 0, 0, 1000, 1000, 1000, -1, -1, 521)), 0);
    EXPECT_FALSE(Ids(9).empty());
}

TEST_F(Draw3DTest, EdgeLineNumbersRunOnAcrossObjectsAndGraphs) {
    FlatView();
    // A floor of four series cells with x divisions at the cell borders.
    Cube3D cube{};
    ScaleLabelSet labels{};
    // Four cells over a length of 4000 are 1000 wide. The five positions mark their borders in
    // thousandths of the length: 250 stands for 1000, 500 for 2000, and so on.
    INT16 positions[] = {0, 250, 500, 750, 1000};
    labels.nCount = 5;
    labels.pPositions = positions;
    cube.axisLength[0] = 4000;
    cube.divisions[0] = 3;
    cube.labels[0] = &labels;
    graph->view3D.pCube = &cube;
    graph->attr.perAxis3D[0][0] = 1;
    // Starting just below the end of the range shows the wrap within one draw: the lines get
    // 30000, 30001 and then 1000. The number travels in the series argument of the recorded line
    // call.
    vz3d::State().edgeLineCounter = 29999;
    EXPECT_EQ(Draw(Create3DObject(1, 0, 0, 0, 4000, 100, 2000, -1, -1, 521)), 0);
    std::vector<INT16> numbers;
    for (const Call &c : calls)
        if (c.slot == 0) numbers.push_back(c.series);
    ASSERT_GE(numbers.size(), 3u);
    EXPECT_EQ(numbers[0], 30000);
    EXPECT_EQ(numbers[1], 30001);
    EXPECT_EQ(numbers[2], 1000);
    for (const Call &c : calls) {
        if (c.slot == 0) {
            EXPECT_EQ(c.id, 524);
        }
    }
    // The cube and its labels are local variables, so the graph must let go of them before the
    // fixture tears it down. The second graph does the same before it is freed.
    graph->view3D.pCube = nullptr;
    // The count is the module's, not the graph's.
    Graph *other = AllocGraphPtr();
    ASSERT_NE(other, nullptr);
    // An edge without a line instrument is not drawn at all.
    for (INT16 slot : {17, 22, 24, 29})
        if (!other->objLines[slot]) other->objLines[slot] = AllocLineInst();
    const INT16 before = vz3d::State().edgeLineCounter;
    EXPECT_GT(before, 1000);
    other->view3D.pCube = &cube;
    other->attr.perAxis3D[0][0] = 1;
    other->view3D.nProjFactor = 16384;
    view3dtest::UnrotatedView(other, 0, 0, -65535);
    calls.clear();
    {
        ProcRecorder recorder(env, &calls);
        Draw3DObject(env, other, nullptr, Create3DObject(1, 0, 0, 0, 4000, 100, 2000, -1, -1, 521), -1.0);
    }
    ASSERT_FALSE(calls.empty());
    const auto first = std::find_if(calls.begin(), calls.end(), [](const Call &c) { return c.slot == 0; });
    ASSERT_NE(first, calls.end());
    // The second graph has drawn nothing before, yet its first line continues from the value the
    // first graph left. A counter kept in the graph would fail here.
    EXPECT_EQ(first->series, before + 1);
    other->view3D.pCube = nullptr;
    FreeGraphPtr(other);
}

TEST_F(Draw3DTest, GlowZeroOutlinesBoxesButNotDiamonds) {
    PresetView(0);
    LineInst *line = graph->objLines[17];
    // Width 3 and red 7 are marks to recognise the pen by. The outline borrows this line
    // instrument, so both values must be back after the draw.
    line->nWidth = 3;
    line->color.red = 7;
    Glow(0, 0, 0);
    EXPECT_EQ(Draw(Create3DObject(1, 1000, 0, 1000, 1000, 2000, 1000, 0, 0, 540)), 0);
    ASSERT_EQ(Ids(10).size(), 1u);
    // The count asserted above makes it valid to dereference the search result. The reference
    // points into the list, so it must be used before the list is cleared.
    const Call &outline = *std::find_if(calls.begin(), calls.end(), [](const Call &c) { return c.slot == 10; });
    EXPECT_EQ(outline.points.size(), 5u);
    EXPECT_EQ(outline.id, 0);
    EXPECT_EQ(line->nWidth, 3);  // the glow's pen is given back
    EXPECT_EQ(line->color.red, 7);
    calls.clear();
    SetType("3D.Diamond");
    EXPECT_EQ(Draw(Create3DObject(6, 1000, 0, 1000, 1000, 2000, 1000, 0, 0, 540)), 0);
    // Polygons must be present, so that the missing outline can't be explained by a diamond that
    // wasn't drawn at all.
    EXPECT_FALSE(Ids(9).empty());
    EXPECT_TRUE(Ids(10).empty());
    // Any other glow draws none.
    calls.clear();
    SetType("3D.Bars");
    Glow(0, 0, 40);
    EXPECT_EQ(Draw(Create3DObject(1, 1000, 0, 1000, 1000, 2000, 1000, 0, 0, 540)), 0);
    EXPECT_TRUE(Ids(10).empty());
}

TEST_F(Draw3DTest, RiserFacesTakeTheirColourByTheColourMode) {
    FlatView();
    graph->view3D.pCube = nullptr;
    HideSeries(3, {0});  // contiguous series 1 is series 2
    Bound bound(graph);
    ASSERT_EQ(bound.status, 0);
    Object3D *o = Create3DObject(1, 400, 0, 0, 100, 100, 100, 1, 3, 540);
    ASSERT_NE(o, nullptr);
    o->ColorIndex = 5;
    struct Case {
        INT16 mode;
        REAL facing, value;
        INT16 colour;
    };
    // Mode 4 bands the value over the raw range 0..300 into 8 colours.
    const Case cases[] = {{0, 1, 0, 0}, {1, 1, 0, 2}, {2, 1, 0, 3}, {3, 200, 0, 6}, {4, 1, 299, 7}, {4, 1, 1, 0},
                          {8, 1, 0, 5}};
    // The riser has series 1, group 3 and ColorIndex 5. Mode 1 gives 2 because series 0 is hidden
    // and contiguous series 1 is really series 2; mode 2 gives the group, 3; mode 8 gives the
    // index, 5. In mode 4 a value of 299 falls into band 299 * 8 / 300 = 7 and a value of 1 into
    // band 0.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        graph->ColorMode3D() = c.mode;
        INT16 id = 0;
        AreaInst *area = nullptr;
        LineInst *line = nullptr;
        EXPECT_EQ(vz3d::Get3DFaceLook(graph, bound.get(), o, c.facing, &id, &area, &line, 4, c.value), 0);
        EXPECT_EQ(area, static_cast<AreaInst *>(graph->LObj.colors.items[c.colour]));
        EXPECT_EQ(line, graph->objLines[17]);
        // Risers add the face number directly, 540 + 4, whereas cube parts add it modulo 3.
        EXPECT_EQ(id, 544);
    }
    graph->ColorMode3D() = 9;
    INT16 id = 0;
    AreaInst *area = nullptr;
    LineInst *line = nullptr;
    // An unknown mode answers 2 and leaves the area pointer as it was, so a caller must look at
    // the status before using the area.
    EXPECT_EQ(vz3d::Get3DFaceLook(graph, bound.get(), o, 1, &id, &area, &line, 0, 0), 2);
    EXPECT_EQ(area, nullptr);
    // A highlight of the riser wins over the colour.
    graph->ColorMode3D() = 0;
    AreaInst *lit = AddHighLight(graph, 1, 3, 540);
    ASSERT_NE(lit, nullptr);
    EXPECT_EQ(vz3d::Get3DFaceLook(graph, bound.get(), o, 1, &id, &area, &line, 0, 0), 0);
    EXPECT_EQ(area, lit);
    Free3DObject(o);
}

TEST_F(Draw3DTest, CubeFacesTakeTheirSlotsOrTheSingleWallColour) {
    Bound bound(graph);
    ASSERT_EQ(bound.status, 0);
    struct Case {
        INT16 objectId, face, slot, id;
    };
    // Each of these parts has three area slots, starting at 9 for 521, 12 for 528 and 15 for 537.
    // The face modulo 3 is added to both slot and id: face 4 of 528 takes slot 12 + 1 = 13 and id
    // 528 + 1 = 529.
    const Case cases[] = {{521, 2, 11, 523}, {521, 4, 10, 522}, {528, 4, 13, 529}, {537, 0, 15, 537}};
    for (const Case &c : cases) {
        Object3D *o = Create3DObject(1, 0, 0, 0, 10, 10, 10, -1, -1, c.objectId);
        INT16 id = 0;
        AreaInst *area = nullptr;
        LineInst *line = nullptr;
        graph->view3D.bSingleWallColor = 0;
        EXPECT_EQ(vz3d::Get3DFaceLook(graph, bound.get(), o, 1, &id, &area, &line, c.face, -1), 0);
        EXPECT_EQ(area, graph->objAreas[c.slot]) << c.objectId;
        EXPECT_EQ(id, c.id);
        EXPECT_EQ(line, graph->objLines[29]);
        // The flag sends the same face to slot 28, whichever part it belongs to.
        graph->view3D.bSingleWallColor = 1;
        EXPECT_EQ(vz3d::Get3DFaceLook(graph, bound.get(), o, 1, &id, &area, &line, c.face, -1), 0);
        EXPECT_EQ(area, graph->objAreas[28]);
        Free3DObject(o);
    }
    Object3D *other = Create3DObject(1, 0, 0, 0, 10, 10, 10, -1, -1, 514);
    INT16 id = 0;
    AreaInst *area = nullptr;
    LineInst *line = nullptr;
    EXPECT_EQ(vz3d::Get3DFaceLook(graph, bound.get(), other, 1, &id, &area, &line, 0, -1), 2);
    Free3DObject(other);
}

TEST_F(Draw3DTest, InnerRisersOfLargeChartsRecordNoDetection) {
    Chart("3D.Bars", 30, 30);
    Bound bound(graph);
    ASSERT_EQ(bound.status, 0);
    struct Case {
        INT16 series, group, faceId;
    };
    // The border isn't the same on both sides: index 1 still keeps its id, 540 + 2 = 542, while 2
    // already counts as inside. At the far end 29 keeps it and 28 doesn't.
    const Case cases[] = {{2, 2, 9999}, {28, 28, 9999}, {1, 15, 542}, {15, 29, 542}};
    for (const Case &c : cases) {
        Object3D *o = Create3DObject(1, 0, 0, 0, 10, 10, 10, c.series, c.group, 540);
        INT16 id = 0;
        AreaInst *area = nullptr;
        LineInst *line = nullptr;
        EXPECT_EQ(vz3d::Get3DFaceLook(graph, bound.get(), o, 1, &id, &area, &line, 2, 1), 0);
        EXPECT_EQ(id, c.faceId) << c.series << "," << c.group;
        EdgeLine3D entry{0, 0, 10, 10, 549};
        EXPECT_EQ(vz3d::Get3DEdgeLine(graph, bound.get(), o, &entry, &line), 0);
        EXPECT_EQ(line, graph->objLines[18]);
        // The edge entry is changed in place: its 549 becomes 9999 for an inner riser, in step
        // with the face id, and stays as it is at the border.
        EXPECT_EQ(entry.objectId, c.faceId == 9999 ? 9999 : 549);
        Free3DObject(o);
    }
}

TEST_F(Draw3DTest, WhichFacesAreShaded) {
    struct Case {
        const char *type;
        INT16 objectId, singleWall, riserShade, shaded;
    };
    // Wall ids such as 522 follow the single wall colour and ignore the riser switch, and riser
    // ids such as 545 do the reverse. Honeycomb risers stay unshaded even with the switch on, and
    // 518 stays unshaded with both switches on.
    const Case cases[] = {{"3D.Bars", 522, 0, 1, 0},     {"3D.Bars", 522, 1, 0, 1},
                          {"3D.Bars", 545, 0, 1, 1},     {"3D.Bars", 545, 1, 0, 0},
                          {"3D.Honeycomb", 540, 0, 1, 0}, {"3D.Octagon", 527, 0, 1, 1},
                          {"3D.Bars", 518, 1, 1, 0}};
    for (const Case &c : cases) {
        SetType(c.type);
        graph->view3D.bSingleWallColor = c.singleWall;
        graph->view3D.bRiserShade = c.riserShade;
        AreaInst area{};
        area.color.nPattern = 4;
        EXPECT_EQ(vz3d::Needs3DShade(graph, &area, c.objectId, 0, 0), c.shaded) << c.type << " " << c.objectId;
    }
    AreaInst hidden{};
    hidden.color.nPattern = 9999;
    hidden.color.nColorState = -2;
    EXPECT_EQ(vz3d::Needs3DShade(graph, &hidden, 522, 0, 0), 0);
    // The call isn't a pure question: for a hidden area it also sets the colour state to 1, the
    // same state DarkenColor leaves for an amount of 0.
    EXPECT_EQ(hidden.color.nColorState, 1);
}

TEST_F(Draw3DTest, TheTypeTableNamesTheThreeDimensionalTypes) {
    // The position in the table must equal the type's index, since the lookups go by that index.
    // The list of classes below depends on the same order, so a type put in the middle shifts
    // both.
    for (INT16 t = 0; t < vz3d::kTypes3D; ++t)
        EXPECT_EQ(GetGraphTypeIndexFromName(vz3d::kTypeTable3D[t].name), t) << vz3d::kTypeTable3D[t].name;
    const INT16 classes[] = {1, 1, 1, 1, 1, 3, 6, 13, 13, 5, 4, 1, 1, 1, 1, 13, 13};
    for (INT16 t = 0; t < vz3d::kTypes3D; ++t) EXPECT_EQ(vz3d::kTypeTable3D[t].shadeClass, classes[t]) << t;
    // Riser shapes of the series when the shape mode asks for them.
    SetType("3D.Bars");
    ASSERT_TRUE(VarResize(graph->LObj.riserShapes, 2));
    graph->LObj.riserShapes.items[1] = 10;  // pyramids
    graph->view3D.nRiserShapeMode = 1;
    EXPECT_EQ(vz3d::Get3DShadeClass(graph, 1, 0), 4);
    EXPECT_EQ(vz3d::Get3DShadeClass(graph, 0, 1), 1);
    // Mode 1 picks the shape by series and mode 2 by group. With only entry 1 set to pyramids, the
    // same call for series 0, group 1 therefore changes from class 1 to class 4.
    graph->view3D.nRiserShapeMode = 2;
    EXPECT_EQ(vz3d::Get3DShadeClass(graph, 0, 1), 4);
}

TEST_F(Draw3DTest, TheCubeIsDrawnBehindOrInFrontOfTheRisersByItsFacing) {
    PresetView(0);
    graph->nUpdate = 0;
    EXPECT_EQ(DrawChart(), 0);
    EXPECT_EQ(graph->view3D.bStandardView, 1);
    const int risers = RisersAt();
    ASSERT_GE(risers, 0);
    // Each part owns three consecutive ids, so searching the range finds its first face whichever
    // one faces the viewer.
    const int floor = FirstOf(521, 523), left = FirstOf(528, 530), back = FirstOf(537, 539);
    EXPECT_TRUE(floor >= 0 && floor < left && left < back && back < risers) << floor << left << back << risers;
    EXPECT_EQ(graph->nUpdate, -1);
    // From below the floor's top turns away: it follows the risers.
    calls.clear();
    PresetView(2);
    EXPECT_EQ(DrawChart(), 0);
    EXPECT_GT(FirstOf(521, 523), RisersAt());
    // A missing mark would give -1, and no index lies below that, so this comparison also proves
    // that the risers' turn came.
    EXPECT_LT(FirstOf(537, 539), RisersAt());
    // A back wall switched off is neither built nor drawn.
    calls.clear();
    PresetView(0);
    graph->view3D.walls[2] = 0;
    EXPECT_EQ(DrawChart(), 0);
    EXPECT_EQ(FirstOf(537, 539), -1);
    EXPECT_GE(FirstOf(528, 530), 0);
}

TEST_F(Draw3DTest, AScatterChartIsDrawnWholeAndReportsItsMissingRisers) {
    vz3d::ReplaceDriverSeams(savedSeams);
    PresetView(2);
    SetType("3D.Scatter");
    EXPECT_EQ(DrawChart(), 792);
    EXPECT_GE(FirstOf(537, 539), 0);  // behind the risers
    EXPECT_GE(FirstOf(521, 523), 0);  // in front of them: still drawn
    EXPECT_EQ(FirstOf(540, 548), -1);
    graph->view3D.bAutoFit = 1;
    calls.clear();
    EXPECT_EQ(DrawChart(), 792);
    EXPECT_GE(FirstOf(521, 523), 0);  // measured, then painted
    // The measuring flag must be down even though the draw ended with a status other than 0; if it
    // stayed up, a later draw would still count as a measuring pass.
    EXPECT_EQ(graph->view3D.pAutoFit->bMeasuring, 0);
}

TEST_F(Draw3DTest, TheCubeIsLaidOutByTheTypeAndTheRiserSizes) {
    PresetView(0);  // cube 8000 x 5424 x 8000, walls 500, 724, 600
    graph->view3D.riserPercent[0] = 50;
    graph->view3D.riserPercent[1] = 30;
    graph->view3D.riserPercent[2] = 80;
    struct Case {
        const char *type;
        INT32 riserY, marginY;
    };
    // Cells 7500 / 3 = 2500 by 7400 / 4 = 1850, y 2175.
    const Case cases[] = {{"3D.Bars", 652, 0}, {"3D.ColLine", 1087, 1087}, {"3D.Cube", 1413, 1413},
                          {"3D.RowArea", 1740, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        SetType(c.type);
        ASSERT_EQ(DrawChart(), 0);
        const Cube3D &cube = *graph->view3D.pCube;
        EXPECT_EQ(cube.cell[0], 2500);
        EXPECT_EQ(cube.cell[2], 1850);
        // The cell height is the mean of the two others: (2500 + 1850) / 2 = 2175.
        EXPECT_EQ(cube.cell[1], 2175);
        EXPECT_EQ(cube.riser[0], 1250);
        EXPECT_EQ(cube.riser[2], 1480);
        // The share of 2175 depends on the type. Bars use the y percentage, 30, giving 652;
        // ColLine uses x, 50, giving 1087; RowArea uses z, 80, giving 1740; Cube uses the mean of
        // x and z, 65, giving 1413. Fractions are dropped.
        EXPECT_EQ(cube.riser[1], c.riserY);
        EXPECT_EQ(cube.axisMargin[1], c.marginY);
        // The value axis loses the wall and the margin: 5424 - 724 = 4700 for bars, and 4700 -
        // 1087 = 3613 for ColLine, whose margin equals the riser height.
        EXPECT_EQ(cube.axisLength[1], 5424 - 724 - c.marginY);
        EXPECT_EQ(cube.divisions[0], 2);
        EXPECT_EQ(cube.divisions[2], 3);
        for (ScaleLabelSet *set : cube.labels) EXPECT_EQ(set, nullptr);
    }
    EXPECT_EQ(graph->view3D.riserPercent[1], 30);
    // Without percentages risers take 3/4 of the smaller cell.
    graph->view3D.riserPercent[0] = graph->view3D.riserPercent[2] = 0;
    SetType("3D.Bars");
    ASSERT_EQ(DrawChart(), 0);
    // The y percentage is still 30 here but no longer counts once x and z are 0: the height is 3/4
    // of the smaller cell, 1850 * 3 / 4 = 1387.
    EXPECT_EQ(graph->view3D.pCube->riser[1], 1387);
}

TEST_F(Draw3DTest, AutoFitPaintsOnceAndFillsThePageLessTheInset) {
    PresetView(0);
    graph->view3D.eyePoint[2] = -70000;  // parallel: one cached factor
    graph->view3D.nProjFactor = 0;
    ASSERT_EQ(DrawChart(), 0);
    const size_t plain = Ids(9).size();
    calls.clear();
    graph->view3D.bAutoFit = 1;
    ASSERT_EQ(DrawChart(), 0);
    EXPECT_EQ(Ids(9).size(), plain);  // the measuring pass painted nothing
    EXPECT_EQ(graph->view3D.pAutoFit->bFitted, 0);
    INT32 minX = INT_MAX, maxX = INT_MIN, minY = INT_MAX, maxY = INT_MIN;
    for (const Call &c : calls)
        if (c.slot == 9)
            for (const auto &[x, y] : c.points) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    Rect32 page{};
    DEGetVirtRect(env, &page);
    constexpr INT32 kSlack = 24;  // the 16.15 matrix's rounding
    EXPECT_NEAR(minX, page.left + 100, kSlack);
    EXPECT_NEAR(maxX, page.right - 100, kSlack);
    // The y axis runs upwards, so the smallest y is held against the bottom of the page and the
    // largest against the top.
    EXPECT_NEAR(minY, page.bottom + 100, kSlack);
    EXPECT_NEAR(maxY, page.top - 100, kSlack);
}

TEST_F(Draw3DTest, HostileViewsDrawWithoutHarm) {
    struct Case {
        const char *what;
        void (*spoil)(View3DState &);
    };
    const Case cases[] = {
        {"cube 0", [](View3DState &v) { std::memset(v.cubeSize, 0, sizeof v.cubeSize); }},
        {"huge matrix", [](View3DState &v) { std::fill(v.transformMatrix, v.transformMatrix + 12, 1e300); }},
        {"NaN matrix", [](View3DState &v) { v.transformMatrix[4] = v.transformMatrix[10] = std::numeric_limits<REAL>::quiet_NaN(); }},
        {"eye 0", [](View3DState &v) { v.eyePoint[2] = 0; }},
        {"eye behind", [](View3DState &v) { v.eyePoint[2] = 40000; }},
        {"thick walls", [](View3DState &v) { v.wallThickness[0] = v.wallThickness[1] = v.wallThickness[2] = 2000000000; }},
        {"huge cube", [](View3DState &v) { v.cubeSize[0] = v.cubeSize[1] = v.cubeSize[2] = INT32_MAX; }},
        {"negative cube", [](View3DState &v) { v.cubeSize[0] = v.cubeSize[2] = INT32_MIN; }},
    };
    for (INT16 fit = 0; fit <= 1; ++fit)
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            PresetView(0);
            // One property is spoilt per round, after the preset has restored a sound view, so a
            // failure points to the case named in the trace.
            c.spoil(graph->view3D);
            graph->view3D.bAutoFit = fit;
            graph->view3D.riserPercent[0] = 200;
            const INT16 status = DrawChart();
            // The picture itself isn't judged. The draw may succeed or report 8, the status for
            // failed memory, and it must leave the output mode at 0 either way.
            EXPECT_TRUE(status == 0 || status == 8) << status;
            EXPECT_EQ(graph->view3D.nOutputMode, 0);
        }
}

TEST_F(Draw3DTest, EveryAllocationFailureGives8AndLeavesNothingBehind) {
    AtEveryAllocation(
        [&] {
            Chart("3D.Bars", 2, 3);
            PresetView(0);
        },
        [&] { return DrawChart(); });
}

TEST_F(Draw3DTest, CubeFacesWithoutASlotAreaTakeTheAttributeAreas) {
    Bound bound(graph);
    ASSERT_EQ(bound.status, 0);
    // Face 4 of part 528 normally takes slot 13. Emptying that slot is what makes the lookup go on
    // to the attribute areas, where entry 4 is the plain one and entry 13, nine further on,
    // belongs to the standard view.
    FreeAreaInst(graph->objAreas[13]);
    graph->objAreas[13] = nullptr;
    // Faces set through the attribute codes: the plain set, and the
    // standard view's own set when it has the face.
    AreaInst plain{}, standard{};
    graph->attr.areas3D[4] = &plain;
    Object3D *o = Create3DObject(1, 0, 0, 0, 10, 10, 10, -1, -1, 528);
    INT16 id = 0;
    AreaInst *area = nullptr;
    LineInst *line = nullptr;
    graph->view3D.bStandardView = 1;
    EXPECT_EQ(vz3d::Get3DFaceLook(graph, bound.get(), o, 1, &id, &area, &line, 4, -1), 0);
    EXPECT_EQ(area, &plain);
    graph->attr.areas3D[13] = &standard;
    EXPECT_EQ(vz3d::Get3DFaceLook(graph, bound.get(), o, 1, &id, &area, &line, 4, -1), 0);
    EXPECT_EQ(area, &standard);
    graph->view3D.bStandardView = 0;
    // The standard entry is still set here, but without the flag it is passed over.
    EXPECT_EQ(vz3d::Get3DFaceLook(graph, bound.get(), o, 1, &id, &area, &line, 4, -1), 0);
    EXPECT_EQ(area, &plain);
    // Both areas are local variables, so the graph must drop the pointers before it is torn down.
    graph->attr.areas3D[4] = graph->attr.areas3D[13] = nullptr;
    Free3DObject(o);
}

TEST_F(Draw3DTest, ValueLabelsSitAboveRisersOfTypesThatHaveThem) {
    PresetView(0);
    graph->opt2D.nOptions = 1;
    const auto labelsOf = [&](Object3D *o, REAL value) {
        calls.clear();
        Bound bound(graph);
        ProcRecorder recorder(env, &calls);
        env->drawProcs.drawLabel = [](DrawEnvironment *, FontInst *, const Box16 *b, const char *, INT16 id,
                                      INT16 s, INT16 g, void *, INT16) {
            return charttest::Keep(kLabelSlot, id, s, g, {{b->left, b->top}, {b->right, b->bottom}});
        };
        Rect32 expected{};
        // The expected place is worked out before the draw, because the object isn't used again
        // once it has been handed to Draw3DObject.
        Get3DValueLabelRect(env, graph, o, &expected);
        EXPECT_EQ(Draw3DObject(env, graph, bound.get(), o, value), 0);
        std::vector<Call> labels;
        for (const Call &c : calls)
            if (c.slot == kLabelSlot) labels.push_back(c);
        for (const Call &c : labels) {
            EXPECT_EQ(c.id, 518);
            // The box fitted to the text keeps the place's left and lies
            // within its height (y up).
            EXPECT_EQ(c.points[0].first, expected.left);
            EXPECT_LE(c.points[0].second, expected.top);
            EXPECT_GE(c.points[1].second, expected.bottom);
        }
        return labels.size();
    };
    EXPECT_EQ(labelsOf(Create3DObject(1, 1000, 0, 1000, 1000, 2000, 1000, 0, 0, 540), 42), 1u);
    // A cube part has no series or group, so it gets no label even when a value is passed.
    EXPECT_EQ(labelsOf(Create3DObject(1, 1000, 0, 1000, 1000, 2000, 1000, -1, -1, 521), 42), 0u);
    SetType("3D.Honeycomb");
    EXPECT_EQ(labelsOf(Create3DObject(1, 1000, 0, 1000, 1000, 2000, 1000, 0, 0, 540), 42), 0u);
    SetType("3D.Bars");
    graph->opt2D.nOptions = 0;
    EXPECT_EQ(labelsOf(Create3DObject(1, 1000, 0, 1000, 1000, 2000, 1000, 0, 0, 540), 42), 0u);
}

TEST_F(Draw3DTest, AFailingFaceStopsTheFacesButTheOutlineIsStillDrawn) {
    PresetView(0);
    Glow(0, 0, 0);
    Bound bound(graph);
    ASSERT_EQ(bound.status, 0);
    ProcRecorder recorder(env, &calls);
    // Replaces the recorder's own polygon function with one that notes the call and then fails
    // with 7. A single recorded polygon therefore shows that the loop over the faces stopped at
    // the first failure.
    env->drawProcs.drawPolygon = [](DrawEnvironment *, AreaInst *, LineInst *, FontInst *, INT16, const INT16 *,
                                    INT16 id, INT16 s, INT16 g, void *, INT16) {
        charttest::Keep(9, id, s, g, {});
        return INT16{7};
    };
    // The outline, drawn last, gives the status.
    EXPECT_EQ(Draw3DObject(env, graph, bound.get(), Create3DObject(1, 1000, 0, 1000, 1000, 2000, 1000, 0, 0, 540), 5),
              0);
    EXPECT_EQ(Ids(9).size(), 1u);
    EXPECT_EQ(Ids(10).size(), 1u);
    calls.clear();
    // At 100 percent there is no outline to overwrite the status, so the 7 from the failed face
    // reaches the caller.
    Glow(0, 0, 100);
    EXPECT_EQ(Draw3DObject(env, graph, bound.get(), Create3DObject(1, 1000, 0, 1000, 1000, 2000, 1000, 0, 0, 540), 5),
              7);
    EXPECT_EQ(Ids(9).size(), 1u);
}
