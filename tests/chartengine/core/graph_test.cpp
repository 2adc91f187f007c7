/*
 * Follows a graph through its life: the defaults it is created with, a reset of its look, the
 * repair of derived fields by PostInitLook, failing allocation, and release. GraphTest allocates a
 * fresh graph before each of its tests and frees it afterwards, so whatever a test hangs on the
 * graph is released by FreeGraphPtr in the teardown. The out-of-memory test builds on CoreTest
 * instead, because it makes and frees its own graphs.
 */
#include <cstring>

#include "graph_fixture.h"

namespace {

TEST_F(GraphTest, FreshGraphAnswersItsDefaults) {
    EXPECT_STREQ(GetGraphTypeName(graph), "Bars");
    EXPECT_EQ(GetGraphTypeIndex(graph), 18);
    // Starts from a value the call must overwrite, so an output left unwritten cannot pass; the -9
    // values further down serve the same end.
    INT16 index = -5;
    char name[16];
    GetGraphType(graph, &index, name);
    EXPECT_EQ(index, 18);
    EXPECT_STREQ(name, "Bars");
    EXPECT_EQ(GetRiserDetNodeLimit(graph), 512);
    REAL w = 0, h = 0;
    GetGraphDocSize(graph, &w, &h);
    EXPECT_EQ(w, 10160.0);
    EXPECT_EQ(h, 7620.0);
    EXPECT_EQ(graph->nErrorID, 0);
    EXPECT_EQ(graph->nErrorClass, 0);
    EXPECT_EQ(graph->nUpdate, -1);
    EXPECT_EQ(GetGraphSubType(graph), 0);
    EXPECT_EQ(IsDualYAxes(graph), 0);
    EXPECT_EQ(IsBipolar(graph), 0);
    EXPECT_EQ(GetGraphOrientation(graph), 1);
    const INT16 wash[6] = {255, 55, 113, 0, 44, 119};
    EXPECT_EQ(std::memcmp(GetGraphWashBandTbl(graph), wash, sizeof wash), 0);
    INT16 family = -9, entry = -9;
    EXPECT_EQ(GetGraphPresetType(graph, &family, &entry), 1);
    EXPECT_EQ(family, 2);
    EXPECT_EQ(entry, 0);
}

TEST_F(GraphTest, DefaultLookGeometryAndFonts) {
    const GraphLook &look = graph->LObj;
    // Vertical coordinates grow upward, so a box's top is larger than its bottom. The title's left
    // edge lies 20 units inside the virtual frame: -16383 + 20 = -16363.
    EXPECT_EQ(look.rcTitle.left, -16363);
    EXPECT_EQ(look.rcTitle.bottom, 15933);
    EXPECT_EQ(look.rcFrame.top, 15583);
    EXPECT_EQ(look.rcY2Title.right, -16083);
    EXPECT_EQ(look.virtFrame.left, -16383);
    EXPECT_EQ(look.virtFrame.bottom, -16383);
    EXPECT_EQ(look.fonts[kFontTitle].nSize, 360);
    EXPECT_EQ(look.fonts[kFontSubTitle].nSize, 24);
    EXPECT_EQ(look.fonts[kFontFootNote].nSize, 120);
    EXPECT_EQ(look.fonts[kFontFootNote].color.nColorState, 16);
    EXPECT_EQ(look.fonts[kFontTitle].nTextSetting, 2);
    // The axis-title fonts stay zero.
    EXPECT_EQ(look.fonts[kFontY1Title].nSize, 0);
    EXPECT_EQ(look.pie.nPieDepth10, 200);
    EXPECT_EQ(look.transform[1][1], 1.0);
    EXPECT_EQ(look.transform[3][0], 0.0);
    const ScaleSettings &s = graph->DLObj.scales[2];
    EXPECT_EQ(s.fInitScale, 10000.0);
    EXPECT_EQ(s.initFlags[0], 1);
    EXPECT_EQ(s.initFlags[1], 1);
    EXPECT_EQ(s.nScaleMode, 0);
    EXPECT_EQ(s.bFixedDivs, 0);
    EXPECT_EQ(s.bLog, 0);
    // A new graph already has its table, with no entries in it, so the pointer is non-null while
    // the count is 0.
    ASSERT_NE(graph->pVisualize, nullptr);
    EXPECT_EQ(VTAB_GetEntryCount(graph->pVisualize), 0);
    EXPECT_EQ(VarCount(look.colors), 1);
    EXPECT_EQ(VarCount(look.serTextLooks), 1);
}

TEST_F(GraphTest, DefaultLookSettingsByTable) {
    const GraphLook &look = graph->LObj;
    EXPECT_EQ(look.nEngineClass, 2);
    const INT16 settings2D[7] = {1, 1, 3, 45, 1, 1, 0};
    // Compares all seven settings in one go; a change to any of them, or to their order, fails
    // here.
    EXPECT_EQ(std::memcmp(look.settings2D, settings2D, sizeof settings2D), 0);
    for (INT16 flag : look.lookFlags) EXPECT_EQ(flag, 1);

    struct Box { const Box16 &box; Box16 want; };
    // The four numbers are left, top, right and bottom, with top above bottom.
    const Box boxes[] = {
        {look.rcTitle, {-16363, 16363, 16363, 15933}},   {look.rcSubTitle, {-15383, 15933, 15383, 15733}},
        {look.rcFootNote, {-15383, -16233, 16283, -16333}}, {look.rcFrame, {-15483, 15583, 15583, -15383}},
        {look.rcBox52, {-16283, -15983, 16283, -16183}},  {look.rcX1Title, {-15483, -15683, 15583, -15883}},
        {look.rcY1Title, {-16283, 15583, -16083, -15383}}, {look.rcY2Title, {-16283, 15583, -16083, -15383}},
    };
    for (const Box &b : boxes) EXPECT_EQ(std::memcmp(&b.box, &b.want, sizeof b.want), 0);

    // `slot` is the expected nColorState. It does not identify a font: kFont359 and kFont296 both
    // have 20.
    struct Font { LookFont font; INT16 size; INT16 slot; };
    const Font fonts[] = {
        {kFontTitle, 360, 14}, {kFontSubTitle, 24, 15},   {kFont333, 120, 17},
        {kFont272, 120, 18},   {kFont278, 120, 32},       {kFontLegend, 120, 31},
        {kFontDataLabel, 120, 19}, {kFont359, 120, 20},   {kFont296, 120, 20},
        {kFontFootNote, 120, 16},
    };
    for (const Font &f : fonts) {
        SCOPED_TRACE(f.font);
        EXPECT_EQ(look.fonts[f.font].nSize, f.size);
        EXPECT_EQ(look.fonts[f.font].color.nColorState, f.slot);
        EXPECT_EQ(look.fonts[f.font].nTextSetting, 2);
        EXPECT_EQ(look.fonts[f.font].nFontIndex, 0);
    }
    // The byte comparison covers the whole record, so these three fonts must be zero throughout
    // and not just have a size of 0.
    const FontInst zero{};
    for (LookFont f : {kFontX1Title, kFontY1Title, kFontY2Title})
        EXPECT_EQ(std::memcmp(&look.fonts[f], &zero, sizeof zero), 0);

    for (const Text3DBlock &t : look.text3D) {
        // The two runs cover settings[1] to [4] and settings[8] to [12]; the elements between and
        // around them are not checked.
        const INT16 first[4] = {20, 100, 10, 0}, later[5] = {0, 0, 0, 1, 0};
        EXPECT_EQ(std::memcmp(&t.settings[1], first, sizeof first), 0);
        EXPECT_EQ(std::memcmp(&t.settings[8], later, sizeof later), 0);
    }
    // All eight links are filled, from {1, 2} for i = 0 to {1, 9} for i = 7, although
    // nGroupLinkCount is 2.
    for (INT16 i = 0; i < 8; ++i) {
        EXPECT_EQ(look.groupLinks[i][0], 1);
        EXPECT_EQ(look.groupLinks[i][1], i + 2);
    }
    EXPECT_EQ(look.nGroupLinkCount, 2);
    // The matrix has four rows and three columns: an identity in the first three rows and zeros in
    // the fourth, which never meets r == c.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(look.transform[r][c], r == c ? 1.0 : 0.0);
    EXPECT_EQ(graph->rDefaultRatio, 1.5);
    EXPECT_EQ(graph->nDefaultFlag, 1);
    EXPECT_EQ(graph->nDefaultFlag2, 0);
}

// The default fonts point at font-master entry 0, which a new graph has.
TEST_F(GraphTest, DefaultFontsPointAtAnExistingFace) {
    // Must hold before the loop makes sense: in an empty master index 0 finds no entry, and the
    // default fonts would point at nothing.
    ASSERT_EQ(GetFontMasterCount(graph->pFontMaster), 1);
    for (INT16 f : {kFontTitle, kFontLegend, kFontDataLabel}) {
        const FontNameInfo *info =
            GetFontInfoFromIndex(graph->pFontMaster, graph->LObj.fonts[f].nFontIndex);
        ASSERT_NE(info, nullptr);
        EXPECT_STREQ(info->szFaceName, "Arial");
    }
    EXPECT_NE(GetFontInfoFromIndex(graph->pFontMaster, graph->pDefaultFont->nFontIndex), nullptr);
}

TEST_F(GraphTest, DocumentSizeAndPositionAreStoredAsGiven) {
    // Fractions, a negative position and a value as small as 1e-9 come back exactly, so the
    // setters neither round, clamp nor convert units.
    SetGraphDocSize(graph, 1.5, 2.5);
    SetGraphDocPos(graph, -3.25, 1e-9);
    REAL a = 0, b = 0;
    GetGraphDocSize(graph, &a, &b);
    EXPECT_EQ(a, 1.5);
    EXPECT_EQ(b, 2.5);
    GetGraphDocPos(graph, &a, &b);
    EXPECT_EQ(a, -3.25);
    EXPECT_EQ(b, 1e-9);
}

// A look reset keeps data and frees the arrays it replaces (LeakSanitizer
// would report the old ones).
TEST_F(GraphTest, InitLookAgainResetsTheLookOnly) {
    SetGraphType(graph, 38, "Pie");
    DLSetTitlePos(graph, 7, 8);
    // Adds a second colour with an instrument of its own, so the reset has to release the
    // instruments in the array as well as the array itself.
    ASSERT_TRUE(VarResize(graph->LObj.colors, 2));
    graph->LObj.colors.items[1] = AllocAreaInst();
    // The second argument decides how far the reset goes: with 0 the title position keeps its row
    // 7, with 1 it returns to row 1 and column 1. The type and the colour array are already reset
    // with 0.
    InitLook(graph, 0);
    EXPECT_STREQ(GetGraphTypeName(graph), "Bars");
    EXPECT_EQ(VarCount(graph->LObj.colors), 1);
    INT16 row, column;
    DLGetTitlePos(graph, &row, &column);
    EXPECT_EQ(row, 7);
    InitLook(graph, 1);
    DLGetTitlePos(graph, &row, &column);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(column, 1);
}

TEST_F(GraphTest, PostInitLookRestoresWhatFilesCannotCarry) {
    // Writes the fields directly, bypassing SetGraphType, to leave a type index that disagrees
    // with the name. PostInitLook goes by the name and sets the index to 42.
    std::strcpy(graph->LObj.szTypeName, "Scatter");
    graph->LObj.nTypeIndex = 0;
    graph->DLObj.bRangeList = 1;
    // Once PostInitLook has run, the last four numbers are the data range: first column 2, first
    // row 5, last column 9, last row 11. The flag that marked the list is then cleared.
    graph->DLObj.rangeList.items[0] = {0, 2, 5, 9, 11};
    // Drops the item pointer but leaves the handle. PostInitLook must work the pointer out again
    // from the handle, 4 bytes past its start; a stored pointer would mean nothing in another
    // process.
    graph->DLObj.serDepLook.items = nullptr;
    PostInitLook(graph);
    EXPECT_EQ(GetGraphTypeIndex(graph), 42);
    ASSERT_NE(graph->pAuxLook, nullptr);
    EXPECT_EQ(graph->pAuxLook->flag, 1);
    EXPECT_EQ(graph->pAuxLook->indexes[2], -1);
    EXPECT_EQ(graph->pAuxLook->frame.top, 16383);
    EXPECT_EQ(graph->DLObj.bRangeList, 0);
    INT16 fc, fr, lc, lr;
    DLGetDataRange(graph, &fc, &fr, &lc, &lr);
    EXPECT_EQ(fc, 2);
    EXPECT_EQ(fr, 5);
    EXPECT_EQ(lc, 9);
    EXPECT_EQ(lr, 11);
    EXPECT_EQ(reinterpret_cast<BYTE *>(graph->DLObj.serDepLook.items),
              reinterpret_cast<BYTE *>(graph->DLObj.serDepLook.handle) + 4);
}

// Every failure point of the allocation gives NULL or a whole graph, and
// nothing leaks either way.
TEST_F(CoreTest, AllocGraphPtrOutOfMemoryLeavesNothing) {
    int nulls = 0;
    // Each turn grants one allocation more than the one before, moving the failure one step
    // further on. With enough grants the graph comes out whole, and it must then be usable and
    // freeable.
    for (int grants = 0; grants < 80; ++grants) {
        vzcore::SetHeapGrantLimit(grants);
        Graph *g = AllocGraphPtr();
        // Lifts the limit before anything else is done, so that the checks and the release do not
        // run under it.
        vzcore::SetHeapGrantLimit(-1);
        if (!g) {
            ++nulls;
            continue;
        }
        EXPECT_STREQ(GetGraphTypeName(g), "Bars");
        FreeGraphPtr(g);
    }
    // Guards against an empty test: without a single null the limit would not have had any effect.
    EXPECT_GT(nulls, 0);
    FreeGraphPtr(nullptr);
}

// Hangs something on many of the graph's owned fields, including handles nested in instruments,
// list items and table entries. There are few checks because the proof is the leak check after the
// teardown, so a newly owned field should be filled here too.
TEST_F(GraphTest, FreeReleasesEverythingTheGraphOwns) {
    for (INT16 i = 0; i < 3; ++i) AddText(AddBox(kTCTextBox, i));
    graph->objAreas[3] = AllocAreaInst();
    graph->objAreas[3]->color.hOrvane = NewSFXHandle(nullptr);
    graph->objAreas[3]->color.nKind = 2;
    graph->objLines[43] = AllocLineInst();
    graph->LObj.fonts[kFontTitle].color.hOrvane = NewSFXHandle(nullptr);
    // Takes the address of the table pointer, because appending may replace the table. The result
    // points at the first of the two new entries, so v[1] is the second.
    VisualizeRec *v = static_cast<VisualizeRec *>(VTAB_AppendEntries(&graph->pVisualize, 2));
    ASSERT_NE(v, nullptr);
    // The flag has to go with the handle: FreeVisualizeInstSFX leaves hEffects alone while
    // bEffects is 0, and the handle would leak.
    v[1].bEffects = 1;
    v[1].hEffects = _AllocHandle(32, "test", 3);
    graph->annotationLists[0] = LL_AllocList(nullptr, nullptr, 0);
    LL_AllocItem(graph->annotationLists[0], 40);
    graph->layers[kLayerGraph].hDetList = _AllocHandleClear(4096, "test", 4);
    graph->ahGroupSums[1] = _AllocHandle(80, "test", 5);
    const Rect32 area{0, 10, 10, 0};
    Update_AddRect2List(graph, 5, -3, -3, &area);
    Update_AddRect2List(graph, 2, -3, -3, &area);
    ASSERT_TRUE(VarInit(graph->levelFonts, 1));
    graph->levelFonts.items[0] = AllocFontInst();
    // Freed in the teardown; LeakSanitizer checks that nothing stays.
}

}  // namespace
