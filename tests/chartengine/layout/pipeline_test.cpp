// The drawing pipeline, through a recording drawer put in place of a chart
// type's entry and through dry runs that record detection nodes.
#include <gtest/gtest.h>

#include <vector>

#include "../core/acc_fixture.h"
#include "drawenv.h"
#include "view3d_fixture.h"
#include "vz_pipeline.h"
#include "../core/test_draw_env.h"

namespace {

using acctest::AccTest;
using acctest::HostSheet;
using acctest::Mode;

// Each fixture test sets a few fields on a small two-series bar chart, runs the pipeline dry and
// then reads three things: the returned status, the detection nodes left on the graph's layers,
// and the snapshots taken by the replacement drawer. The snapshots and the drawer's answer are
// globals that SetUp resets, so a test sets its answer before the run. Some tests check that
// fields changed for the drawing are put back afterwards. One test draws into a real gd image, and
// the last one works on a bare graph without the fixture.
constexpr INT16 kBars = 18;
constexpr INT16 kHistogram = 34;

// What the drawer saw of the graph when it was called.
struct DrawerCall {
    Box16 box;
    INT16 argument;
    INT16 colorBySeries;
    INT16 noDataDetect;
    // Has to be read during the call, because the group sums are gone again once the run returns.
    bool sumsPresent;
    REAL y1Max;
};

// Global because the drawer is a plain function with no parameter for test state. Calls add up
// over several runs in one test, so index 0 is the first run.
std::vector<DrawerCall> gCalls;
INT16 gDrawerAnswer = 0;

// Copies the box and the graph fields by value, since the pipeline may restore or release them as
// soon as the drawer returns. The return value is whatever status the test wants the pipeline to
// receive.
INT16 RecordingDrawer(DrawEnvironment *, Graph *graph, DataAccess *, const Box16 *box, INT16 argument) {
    REAL mn = 0, mx = 0;
    GetRawLimits(graph, 0, &mn, &mx);
    gCalls.push_back({*box, argument, graph->LObj.bColorBySeries, graph->bNoDataDetect,
                      graph->ahGroupSums[0] != nullptr, mx});
    return gDrawerAnswer;
}

class Pipeline : public AccTest {
protected:
    DrawEnvironment *env = nullptr;
    vzlayout::ChartDrawerEntry saved{};

    void SetUp() override {
        AccTest::SetUp();
        gCalls.clear();
        gDrawerAnswer = 0;
        // The previous entry is kept for TearDown. The drawer table outlives a single test, so
        // without the swap back later tests would still reach the recorder.
        saved = vzlayout::ReplaceDrawerEntry(kBars, {RecordingDrawer, 1, true, false});
        env = NewTestDrawEnv();
        ASSERT_NE(env, nullptr);
        sheet = HostSheet::Grid(2, 3);
        SetType("Bars");
        Install(Mode::kHost);
        // Boxes are given as left, top, right, bottom with y growing upwards, so top is the larger
        // number. The title boxes below all lie outside this frame: the subtitle, for example,
        // ends at 13000, above the frame top of 12000.
        Frame(-12000, 12000, 12000, -12000);
        GraphLook &look = graph->LObj;
        look.showTitle = look.showSubTitle = look.showFootNote = 1;
        look.rcTitle = {-8000, 16000, 8000, 14000};
        look.rcSubTitle = {-8000, 14000, 8000, 13000};
        look.rcFootNote = {-8000, -14000, 8000, -16000};
        look.rcX1Title = {-4000, -12500, 4000, -13500};
        look.rcY1Title = {-16000, 4000, -14000, -4000};
        look.rcY2Title = {14000, 4000, 16000, -4000};
        for (FontInst &f : look.fonts) f.nSize = 600;
    }
    void TearDown() override {
        // googletest runs TearDown even when an assertion in SetUp fails, so the entry is restored
        // in that case too.
        vzlayout::ReplaceDrawerEntry(kBars, saved);
        FreeDrawEnvPtr(env);
        GloResetDetNodeStats();
        AccTest::TearDown();
    }
    void Frame(INT16 left, INT16 top, INT16 right, INT16 bottom) { graph->LObj.rcFrame = {left, top, right, bottom}; }
    // Searches the lists attached to the graph at this moment, so swapping a layer's list changes
    // the answer without another run.
    bool Found(INT16 id, INT16 series = -3, INT16 group = -3) {
        DetNodeRef ref{};
        return GetDetNode(graph, id, series, group, 0, &ref) == 1;
    }
    INT16 DryRun(INT16 graphLayer = 1, INT16 background = 1, INT16 annotations = 1) {
        return DryRunTheGraph(env, graph, graphLayer, background, annotations);
    }
};

TEST_F(Pipeline, ResultFollowsTheAnnotationFlag) {
    EXPECT_EQ(DryRun(1, 1, 1), 1);
    EXPECT_EQ(DryRun(1, 1, 0), 0);
    ASSERT_EQ(gCalls.size(), 2u);
    EXPECT_EQ(gCalls[0].argument, 1);
    EXPECT_EQ(gCalls[0].box.left, -12000);
    EXPECT_EQ(gCalls[0].box.bottom, -12000);
    // The dry run leaves the environment's own procedures in place.
    INT16 mode = -1;
    // The mode starts at -1, so reading 0 shows that the call really wrote it.
    DEGetDrawProcs(env, &mode);
    EXPECT_EQ(mode, 0);
}

TEST_F(Pipeline, DryRunRecordsBackgroundFrameAndTitles) {
    graph->LObj.showX1Title = graph->LObj.showY1Title = graph->LObj.showY2Title = 1;
    ASSERT_EQ(DryRun(), 1);
    for (INT16 id : {1, 2, 3, 4, 5, 293, 299, 305}) EXPECT_TRUE(Found(id)) << id;
    // Each layer recorded into its own list.
    EXPECT_NE(graph->layers[kLayerBackground].hDetList, nullptr);
    EXPECT_NE(graph->layers[kLayerGraph].hDetList, nullptr);
    // Detaching the background list shows which nodes live in it: node 1 disappears while node 2
    // stays. The returned handle is the only reference to the list, so it must be swapped back in
    // for the graph to hold it again.
    MEMHDL background = SwapDetListHandle(graph, kLayerBackground, nullptr);
    EXPECT_FALSE(Found(1));
    EXPECT_TRUE(Found(2));
    SwapDetListHandle(graph, kLayerBackground, background);
    EXPECT_TRUE(Found(1));
}

TEST_F(Pipeline, BackgroundListUntouchedWithoutTheBackgroundFlag) {
    // The first run is needed to create a background list. The second leaves the background out,
    // and the same handle with node 1 still in it shows that the list was neither replaced nor
    // emptied.
    ASSERT_EQ(DryRun(), 1);
    const MEMHDL before = graph->layers[kLayerBackground].hDetList;
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(DryRun(1, 0, 0), 0);
    EXPECT_EQ(graph->layers[kLayerBackground].hDetList, before);
    EXPECT_TRUE(Found(1));
}

TEST_F(Pipeline, NoVisibleSeriesAnswers16AfterTheBackground) {
    // Hides both series of the grid. The status 16 comes after the background node is recorded but
    // before the frame and the drawer, hence node 1 without node 2 and no recorded call.
    HideSeries(2, {0, 1});
    EXPECT_EQ(DryRun(), 16);
    EXPECT_TRUE(Found(1));
    EXPECT_FALSE(Found(2));
    EXPECT_TRUE(gCalls.empty());
}

TEST_F(Pipeline, OneSeriesIsColouredByGroupForOneDrawing) {
    HideSeries(2, {1});
    graph->bOneSeriesByGroup = 1;
    // Starts at 1 so that the switch can be seen: the drawer must read 0, and the field must be 1
    // again after the run.
    graph->LObj.bColorBySeries = 1;
    graph->ColorMode3D() = 0;
    ASSERT_EQ(DryRun(), 1);
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_EQ(gCalls[0].colorBySeries, 0);
    EXPECT_EQ(graph->LObj.bColorBySeries, 1);
    EXPECT_EQ(graph->ColorMode3D(), 0);
    // Coloured by group: one colour per group (3), not per series.
    EXPECT_GE(VarCount(graph->LObj.colors), 3);
}

TEST_F(Pipeline, TypesWithoutADrawerAnswer2AfterTheirFrame) {
    // This type's entry is not replaced by the fixture. The frame is recorded before the lack of a
    // drawer is noticed, and status 2 then ends the run before the titles.
    SetType("Histogram");
    ASSERT_EQ(GetGraphTypeIndex(graph), kHistogram);
    EXPECT_EQ(DryRun(), 2);
    EXPECT_TRUE(Found(2));
    EXPECT_FALSE(Found(5));
    EXPECT_FALSE(Found(293));
}

// SetUp does not reset this. The -1 differs from both 0 and 2, so a driver that was never called
// cannot pass the check.
INT16 g3DModeSeen = -1;
INT16 Recording3D(DrawEnvironment *, Graph *graph, DataAccess *, INT16 first, INT16 second) {
    g3DModeSeen = graph->ColorMode3D();
    // Wrong arguments give 99, which would surface as a status other than the 1 the test expects.
    return first == 1 && second == 1 ? 0 : 99;
}

TEST_F(Pipeline, ThreeDimensionalLooksGoToTheDriver) {
    SetType("3D.Bars");
    graph->LObj.nEngineClass = 3;   // as the 3D presets set it
    graph->bOneSeriesByGroup = 1;
    graph->LObj.nColorCount = 7;   // the colour floor of 3D looks
    HideSeries(2, {0});
    view3dtest::PresetView(graph, 0);
    // The driver draws the cube's parts and the risers.
    EXPECT_EQ(DryRun(), 1);
    EXPECT_TRUE(Found(523));              // the floor's top
    EXPECT_TRUE(Found(540) || Found(542) || Found(544));  // a riser's front, top or right
    EXPECT_FALSE(Found(2));               // no 2D frame
    // With no driver installed, a 3D look answers 2, just like a 2D type without a drawer. The
    // real driver is kept and must go back before the test ends, since the setting is shared with
    // later tests.
    vzlayout::Driver3D previous = vzlayout::ReplaceDriver3D(nullptr);
    EXPECT_EQ(DryRun(), 2);
    vzlayout::ReplaceDriver3D(Recording3D);
    EXPECT_EQ(DryRun(), 1);
    vzlayout::ReplaceDriver3D(previous);
    // One series is left visible, so the driver sees colour mode 2, while the graph reads 0 again
    // afterwards. This is the 3D counterpart of the colour-by-group switch for bars.
    EXPECT_EQ(g3DModeSeen, 2);
    EXPECT_EQ(graph->ColorMode3D(), 0);
    // The grid has only 3 groups, so at least 7 colours can only come from the floor set in
    // nColorCount.
    EXPECT_GE(VarCount(graph->LObj.colors), 7);
    EXPECT_TRUE(Found(5));                // titles are drawn for any look
    EXPECT_FALSE(Found(293));             // axis titles only for 2D
}

TEST_F(Pipeline, DrawerStatusStopsTheTitles) {
    // Any value other than the drawer's usual 0 would do. It must come back unchanged as the
    // pipeline's status, with the frame already recorded and the titles skipped.
    gDrawerAnswer = 11;
    EXPECT_EQ(DryRun(), 11);
    EXPECT_TRUE(Found(2));
    EXPECT_FALSE(Found(293));
    EXPECT_FALSE(Found(5));
}

TEST_F(Pipeline, NestedLevelsRaiseTheFrameBottom) {
    const struct {
        INT16 top, bottom, wantBottom;
    } cases[] = {
        {12000, -16000, -5583},     // 3 x 3600 - 16383
        {-4000, -16000, -5800},     // never above the top minus 1800
        {12000, -2000, -2000},      // already higher
    };
    for (const auto &c : cases) {
        // Every case needs a fresh start, because the run writes the raised bottom into the
        // graph's own frame.
        Renew();
        sheet = HostSheet::Grid(2, 8);
        sheet.levels = 3;
        // Three levels of two make 2 x 2 x 2 = 8 groups, which must match the 8 columns of the
        // grid.
        sheet.sizes[0] = sheet.sizes[1] = sheet.sizes[2] = 2;
        SetType("Bars");
        Install(Mode::kHost);
        Frame(-12000, c.top, 12000, c.bottom);
        DryRun(1, 0, 0);
        EXPECT_EQ(graph->LObj.rcFrame.bottom, c.wantBottom) << c.top << " " << c.bottom;
    }
}

TEST_F(Pipeline, RasterExportModeKeepsEveryList) {
    ASSERT_EQ(DryRun(), 1);
    MEMHDL lists[kLayerCount];
    for (int i = 0; i < kLayerCount; ++i) lists[i] = graph->layers[i].hDetList;
    gdImagePtr image = gdImageCreate(64, 48);
    // The edges are inclusive: 0 to 63 and 0 to 47 cover the 64 x 48 image.
    const Rect32 dest{0, 0, 63, 47};
    DESetDestRect(env, &dest);
    DESetPortInfo(env, image, 2);
    DESetDrawProcs(env, 2);
    DrawBegin(env);
    EXPECT_EQ(DrawTheGraph(env, graph, 1, 1, 1), 1);
    // The drawing is closed before the image is destroyed, because the environment was given a
    // pointer to that image.
    DrawEnd(env);
    gdImageDestroy(image);
    for (int i = 0; i < kLayerCount; ++i) EXPECT_EQ(graph->layers[i].hDetList, lists[i]) << i;
}

TEST_F(Pipeline, EmptyX1TitleIsDrawnEmptyValueTitlesAreNot) {
    // The show flags are all on, so only the empty texts can keep nodes 299 and 305 from being
    // recorded.
    sheet.summary[5] = sheet.summary[6] = sheet.summary[7] = "";
    graph->LObj.showX1Title = graph->LObj.showY1Title = graph->LObj.showY2Title = 1;
    ASSERT_EQ(DryRun(), 1);
    EXPECT_TRUE(Found(293));
    EXPECT_FALSE(Found(299));
    EXPECT_FALSE(Found(305));
}

TEST_F(Pipeline, CentredY1TitleFitsItsText) {
    GraphLook &look = graph->LObj;
    look.showY1Title = 2;
    FontInst &font = look.fonts[kFontY1Title];
    font.nSize = 900;
    // The limit is negative but acts by its size: 900 is cut to 700, and the result is written
    // back into the font. The measurement below therefore has to follow the run.
    font.nSizeLimit = -700;
    ASSERT_EQ(DryRun(), 1);
    EXPECT_EQ(font.nSize, 700);
    INT16 w = 0, h = 0;
    Get1LabelDimensions(env, "Y1", &font, &w, &h);
    const Box16 &r = look.rcY1Title;
    // Centres the text on the 24000 high frame. With h = 1000 the top is 12000 - 11500 = 500 and
    // the bottom is -500.
    EXPECT_EQ(r.top, static_cast<INT16>(12000 - (24000 - h) / 2));
    EXPECT_EQ(r.bottom, r.top - h);
    EXPECT_EQ(r.right, r.left + w);
}

TEST_F(Pipeline, LimitsLiveForTheDrawerOnly) {
    // With this layout the limit covers both series of a group added together, so the drawer sees
    // 106 and not the largest single value, 103.
    graph->opt2D.nRiserLayout = 1;
    ASSERT_EQ(DryRun(), 1);
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_TRUE(gCalls[0].sumsPresent);
    EXPECT_EQ(gCalls[0].y1Max, 3.0 + 103.0);   // the largest group sum
    EXPECT_EQ(graph->ahGroupSums[0], nullptr);
}

TEST_F(Pipeline, ManyPointsRecordNoDataNodes) {
    // The grid holds 2 x 3 = 6 points. A limit of 5 is exceeded and turns the nodes off, while a
    // limit of 6 is just met and keeps them.
    graph->nRiserDetNodeLimit = 5;
    DryRun();
    graph->nRiserDetNodeLimit = 6;
    DryRun();
    ASSERT_EQ(gCalls.size(), 2u);
    EXPECT_EQ(gCalls[0].noDataDetect, 1);
    EXPECT_EQ(gCalls[1].noDataDetect, 0);
}

TEST_F(Pipeline, OutOfMemoryAnywhereAnswers8OrDraws) {
    AtEveryAllocation(
        [&] {
            sheet = HostSheet::Grid(2, 3);
            SetType("Bars");
            Install(Mode::kHost);
            // Brings the group sums into the run, so that their allocation is among those made to
            // fail.
            graph->opt2D.nRiserLayout = 1;
        },
        [&] {
            // Annotations are off, so a drawing that completes answers 0 here, not 1.
            const INT16 status = DryRunTheGraph(env, graph, 1, 1, 0);
            return status;
        });
}

TEST(PipelineSmall, SwapDetListHandleAddressesLayerModulo3) {
    Graph *graph = AllocGraphPtr();
    ASSERT_NE(graph, nullptr);
    MEMHDL mine = AllocDetListHandle();
    // Layer 4 lands on 4 % 3 = 1, the graph layer. The null answer says that no list was attached
    // there before.
    EXPECT_EQ(SwapDetListHandle(graph, 4, mine), nullptr);
    EXPECT_EQ(graph->layers[kLayerGraph].hDetList, mine);
    // A negative layer answers null and leaves the graph layer's list in place.
    EXPECT_EQ(SwapDetListHandle(graph, -1, nullptr), nullptr);
    EXPECT_EQ(graph->layers[kLayerGraph].hDetList, mine);
    EXPECT_EQ(graph->layers[kLayerAnnotation].hDetList, nullptr);
    // Takes the list out of the graph again, so the test owns it and must free it itself.
    EXPECT_EQ(SwapDetListHandle(graph, 1, nullptr), mine);
    FreeDetListHandle(&mine);

    EXPECT_EQ(IsGraphBackgroundVisible(graph), 0);
    graph->objAreas[1] = AllocAreaInst();
    graph->objAreas[1]->color.nPattern = 9999;
    EXPECT_EQ(IsGraphBackgroundVisible(graph), 0);
    // Only the kind changes between the last two checks, so it decides the visibility, not the
    // pattern.
    graph->objAreas[1]->color.nKind = 1;
    EXPECT_EQ(IsGraphBackgroundVisible(graph), 1);
    FreeGraphPtr(graph);

    const INT16 first = Toggle4DFlag();
    // The starting state is not assumed; the second answer only has to be the opposite of the
    // first.
    EXPECT_EQ(Toggle4DFlag(), first ? 0 : 1);
}

}  // namespace
