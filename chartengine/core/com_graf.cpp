// The Graph object: allocation with the default look, document size and
// position, and freeing with everything the graph owns.
#include <cstring>

#include "attr.h"
#include "graph.h"
#include "vz_core.h"

namespace {

constexpr char kModule[] = "Com_graf";
constexpr INT16 kWashBand[6] = {255, 55, 113, 0, 44, 119};

// A new graph's font master holds the one face its default fonts point at.
constexpr FontNameInfo kDefaultFace = {"Arial", 0, 0, 1};

// The instrument free functions accept null, so slots that were never filled need no test here.
// User lines are records embedded in the graph, so only their colour effects are released, not the
// lines themselves.
void FreeObjectInstruments(Graph *graph) {
    for (AreaInst *&a : graph->objAreas) {
        FreeAreaInst(a);
        a = nullptr;
    }
    for (LineInst *&l : graph->objLines) {
        FreeLineInst(l);
        l = nullptr;
    }
    FreeAreaInst(graph->pAnodeArea);
    FreeLineInst(graph->pAnodeLine);
    FreeFontInst(graph->pAnodeFont);
    FreeAreaInst(graph->pShadowArea);
    FreeLineInst(graph->pShadowLine);
    FreeAreaInst(graph->polar.pGridArea);
    FreeLineInst(graph->polar.pGridLine);
    for (UserLine &u : graph->trend.userLines) FreeColorInstSFX(&u.line.color);
    if (graph->pFileDescription) FreeCloneStr(graph->pFileDescription);
}

// Boxes go last first; then the texts no box owned.
void FreeTextChart(Graph *graph) {
    while (graph->nTCBoxes > 0) DeleteTCBox(graph, static_cast<INT16>(graph->nTCBoxes - 1));
    while (graph->nTCTexts > 0) DeleteTCText(graph, static_cast<INT16>(graph->nTCTexts - 1));
    // The arrays go only after both loops have brought their counts to zero; each loop depends on
    // its delete call lowering the count.
    VarFree(graph->tcBoxes);
    VarFree(graph->tcTexts);
}

void FreeGroupSums(Graph *graph) {
    FreeHandleField(graph->hGroupSumKeeping);
    for (int axis = 0; axis < 2; ++axis) {
        FreeHandleField(graph->ahGroupSums[axis]);
        FreeHandleField(graph->ahGroupNegSums[axis]);
        FreeHandleField(graph->ahGroupTotals[axis]);
        FreeHandleField(graph->ahGroupNegTotals[axis]);
    }
}

void FreeDataBinding(Graph *graph) {
    vzcore::DisposeStoragePages(&graph->data.storage);
    for (LL_List *&list : graph->annotationLists) {
        if (list) LL_FreeList(list);
        list = nullptr;
    }
    AccFreeDataLook(&graph->DLObj);
    vzcore::FreeLevelTables(graph);
}

// May leave the graph partly filled when it returns false; the caller then has to release it with
// FreeGraphPtr. The area is cloned from the static default because AllocAreaInst would give it a
// random pattern and colour.
bool AllocDefaults(Graph *graph) {
    graph->pDefaultArea = AllocCloneAreaInst(&vzcore::StaticDefaultArea());
    graph->pDefaultLine = AllocLineInst();
    graph->pDefaultFont = AllocFontInst();
    graph->pFontMaster = vzcore::AllocFontMaster();
    // The face must land in slot 0, since the default font instrument carries nFontIndex 0. The
    // new master is empty, so the first face added gets index 0, and a failed add returns -1 and
    // fails the test.
    return graph->pDefaultArea && graph->pDefaultLine && graph->pDefaultFont &&
           graph->pFontMaster && AddFontToFontMaster(graph->pFontMaster, &kDefaultFace) == 0;
}

INT16 StorePair(REAL &first, REAL &second, REAL a, REAL b) {
    first = a;
    second = b;
    return 0;
}

// Either output pointer may be null, which skips that half, so a caller can ask for just the width
// or just the x position.
INT16 LoadPair(REAL first, REAL second, REAL *a, REAL *b) {
    if (a) *a = first;
    if (b) *b = second;
    return 0;
}

}  // namespace

extern "C" {

Graph *AllocGraphPtr(void) {
    // Cleared memory matters beyond the defaults: pointers and counts not yet set read as null or
    // zero, which lets FreeGraphPtr take a graph whose construction stopped halfway.
    auto *graph =
        static_cast<Graph *>(_AllocPtrClear(static_cast<INT32>(sizeof(Graph)), kModule, __LINE__));
    if (!graph) return nullptr;
    std::memcpy(graph->washBand, kWashBand, sizeof kWashBand);
    graph->rDefaultRatio = 1.5;
    graph->bubble = {240, 1200, 0, 2, 2, 50, 50, {}};
    graph->stock = {300, 120, 360, 1, 1, 3, 3};
    graph->gantt = {1, 0};
    graph->view3D.walls[0] = graph->view3D.walls[1] = graph->view3D.walls[2] = 1;
    graph->nDefaultFlag = 1;
    // The update entry, the look and the group sum handle are set up only after this test, so on
    // this path FreeGraphPtr meets them still cleared.
    if (!AllocDefaults(graph)) {
        FreeGraphPtr(graph);
        return nullptr;
    }
    AddUpdate(graph);
    InitLook(graph, 1);
    graph->hGroupSumKeeping = _AllocHandleClear(0, kModule, __LINE__);
    graph->nRiserDetNodeLimit = 512;
    return graph;
}

// Accepts null. The helpers below reach their data through the graph, so its own record must be
// released last. Most pointer fields are not reset, because the record holding them goes too; the
// caller's pointer is dead afterwards.
void FreeGraphPtr(Graph *graph) {
    if (!graph) return;
    FreeHandleField(graph->hTextState);
    FreeHandleField(graph->hObjectBlocks);
    FreeAreaInst(graph->pDefaultArea);
    FreeLineInst(graph->pDefaultLine);
    FreeFontInst(graph->pDefaultFont);
    FreeObjectInstruments(graph);
    vzcore::FreeLookArrays(graph->LObj);
    // Each array is paired with the free function for its element type, so the instruments are
    // released along with the array; a new array of instruments needs the same pairing.
    VarFreeAll(graph->seriesAreas, FreeAreaInst);
    VarFreeAll(graph->seriesLines, FreeLineInst);
    VarFreeAll(graph->groupAreas, FreeAreaInst);
    VarFreeAll(graph->levelFonts, FreeFontInst);
    VarFree(graph->preCalcLines);
    FreeTextChart(graph);
    vzcore::FreeVisualizeTable(graph);
    vzcore::FreeAttrLook(graph);
    FreeFileCarry(graph);
    VarFree(graph->extraArray);
    FreeGroupSums(graph);
    FreeAllAnodes(graph);
    FreeAllDetNodes(graph);
    FreeDataBinding(graph);
    vzcore::FreeFontMaster(graph->pFontMaster);
    if (graph->pAuxLook) _FreePtr(graph->pAuxLook, kModule, __LINE__);
    if (graph->view3D.pCube) _FreePtr(graph->view3D.pCube, kModule, __LINE__);
    if (graph->view3D.pAutoFit) _FreePtr(graph->view3D.pAutoFit, kModule, __LINE__);
    vzcore::ClearUpdateList(graph);
    _FreePtr(graph, kModule, __LINE__);
}

// The graph must not be null here or in the three functions below, which use it without a test.
// Sizes and positions are stored as given, with no range check, and the result is 0 in every case.
INT16 SetGraphDocSize(Graph *graph, REAL width, REAL height) {
    return StorePair(graph->docWidth, graph->docHeight, width, height);
}

INT16 GetGraphDocSize(Graph *graph, REAL *width, REAL *height) {
    return LoadPair(graph->docWidth, graph->docHeight, width, height);
}

INT16 SetGraphDocPos(Graph *graph, REAL x, REAL y) {
    return StorePair(graph->docX, graph->docY, x, y);
}

INT16 GetGraphDocPos(Graph *graph, REAL *x, REAL *y) {
    return LoadPair(graph->docX, graph->docY, x, y);
}

}  // extern "C"
