// The default look of a graph, and what a chart file cannot carry, restored
// after one has been read into a graph.
#include <cstring>

#include "graph.h"
#include "vz_core.h"

namespace {

constexpr char kModule[] = "Com_init";

struct FontDefault {
    LookFont font;
    INT16 size;
    INT16 slot;
};

// The text fonts other than the three axis titles.
constexpr FontDefault kFontDefaults[] = {
    {kFontTitle, 360, 14}, {kFontSubTitle, 24, 15}, {kFont333, 120, 17},
    {kFont272, 120, 18},   {kFont278, 120, 32},     {kFontLegend, 120, 31},
    {kFontDataLabel, 120, 19}, {kFont359, 120, 20}, {kFont296, 120, 20},
    {kFontFootNote, 120, 16},
};

constexpr INT16 k2DSettings[7] = {1, 1, 3, 45, 1, 1, 0};

void SetLookFonts(GraphLook &look) {
    for (const FontDefault &d : kFontDefaults) {
        FontInst &f = look.fonts[d.font];
        f.nFontIndex = 0;
        f.nTextSetting = 2;
        f.nSize = d.size;
        f.color.nColorState = d.slot;
    }
}

void SetLookBoxes(GraphLook &look) {
    look.rcTitle = {-16363, 16363, 16363, 15933};
    look.rcSubTitle = {-15383, 15933, 15383, 15733};
    look.rcFootNote = {-15383, -16233, 16283, -16333};
    look.rcFrame = {-15483, 15583, 15583, -15383};
    look.rcBox52 = {-16283, -15983, 16283, -16183};
    look.rcX1Title = {-15483, -15683, 15583, -15883};
    look.rcY1Title = look.rcY2Title = {-16283, 15583, -16083, -15383};
}

void Set3DDefaults(GraphLook &look) {
    for (int i = 0; i < 3; ++i) look.transform[i][i] = 1.0;
    for (Text3DBlock &t : look.text3D) {
        const INT16 first[] = {20, 100, 10, 0};
        const INT16 later[] = {0, 0, 0, 1, 0};
        std::memcpy(&t.settings[1], first, sizeof first);
        std::memcpy(&t.settings[8], later, sizeof later);
    }
}

// The colour and per-series text-look arrays start with one entry, the
// pattern that new series copy; the other arrays start empty.
void AllocLookArrays(GraphLook &look) {
    if (VarInit(look.colors, 1)) look.colors.items[0] = AllocCloneAreaInst(&vzcore::StaticDefaultArea());
    VarInit(look.borders, 0);
    VarInit(look.riserShapes, 0);
    VarInit(look.markerSymbols, 0);
    if (VarInit(look.serTextLooks, 1)) {
        SerTextLook &t = look.serTextLooks.items[0];
        t.pLine = AllocLineInst();
        t.pFont = AllocFontInst();
        t.nFlag = 1;
        for (int i = 0; i < 4; ++i) t.nSettings[i] = 12;
    }
    VarInit(look.dataLines, 0);
    VarInit(look.seriesStyles, 0);
    VarInit(look.seriesFonts, 0);
    VarInit(look.groupSettings, 0);
    VarInit(look.textStore, 0);
    // Axis lines, major grid and minor ticks each have their own line.
    if (VarInit(look.lineTable, 3))
        for (INT32 i = 0; i < 3; ++i) look.lineTable.items[i] = AllocLineInst();
}

// The label fonts of the axes live in the look's font table.
void PointAxisFonts(GraphLook &look) {
    look.axes[kAxisY1].pLabelFont = &look.fonts[kFont296];
    look.axes[kAxisY2].pLabelFont = &look.fonts[kFont278];
    look.axes[kAxisXValue].pLabelFont = &look.fonts[kFont296];
    look.axes[kAxisCategory].pLabelFont = &look.fonts[kFont272];
    look.axes[kAxisSpare1].pLabelFont = look.axes[kAxisSpare2].pLabelFont = &look.fonts[kFont272];
}

// Every axis is shown with its labels and axis line (line 0); value axes
// draw major grid lines (line 1), the category axis tick marks. Object ids
// of the ticks follow their axis (minor ticks at axis + 3).
void SetLookAxes(GraphLook &look) {
    struct Ids { LookAxis axis; INT16 object; INT16 labels; INT16 gridKind; };
    const Ids ids[] = {
        {kAxisY1, 295, 296, 1}, {kAxisY2, 301, 302, 0}, {kAxisXValue, 289, 290, 1},
        {kAxisCategory, 271, 272, 3}, {kAxisSpare1, 271, 272, 0}, {kAxisSpare2, 271, 272, 0},
    };
    for (const Ids &d : ids) {
        NumAxis &a = look.axes[d.axis];
        a = {};
        a.nDisplayMode = 1;
        a.nOrdTickPlace = 1;
        a.nObjectId = d.object;
        a.nLabelObjectId = d.labels;
        a.nAxisLine = 0;
        a.majorTick = {1, d.gridKind, 1, static_cast<INT16>(d.object + 2), 0};
        a.minorTick = {0, 3, 2, static_cast<INT16>(d.object + 3), 0};
        a.zeroLine = {0, 1, 0, static_cast<INT16>(d.object + 2), 0};
        a.nLines = 1;
    }
    PointAxisFonts(look);
}

void InitScales(DataLook &look) {
    for (ScaleSettings &s : look.scales) {
        s = {};
        s.fInitScale = 10000.0;
        s.initFlags[0] = s.initFlags[1] = 1;
    }
}

void InitDataLook(Graph *graph) {
    DataLook &look = graph->DLObj;
    AccFreeDataLook(&look);
    look = {};
    _FailNIL(AccInitDataLook(&look) == 0 ? &look : nullptr, "!AccInitDataLook(DLObj)", kModule,
             __LINE__);
    InitScales(look);
    vzcore::FreeVisualizeTable(graph);
    graph->pVisualize = xVTAB_AllocTable(static_cast<INT32>(sizeof(VisualizeRec)), 0, 8, kModule,
                                         __LINE__);
    VarFree(graph->extraArray);
    VarInit(graph->extraArray, 0);
}

void RederiveArrays(Graph *graph) {
    GraphLook &l = graph->LObj;
    VarRederive(l.colors);
    VarRederive(l.borders);
    VarRederive(l.riserShapes);
    VarRederive(l.markerSymbols);
    VarRederive(l.serTextLooks);
    VarRederive(l.dataLines);
    VarRederive(l.seriesStyles);
    VarRederive(l.seriesFonts);
    VarRederive(l.groupSettings);
    VarRederive(l.textStore);
    VarRederive(l.lineTable);
    PointAxisFonts(l);
    DataLook &d = graph->DLObj;
    VarRederive(d.rangeList);
    VarRederive(d.serDepLook);
    VarRederive(d.vaHighLight);
    VarRederive(d.hiddenGroups);
}

}  // namespace

namespace vzcore {

void FreeLookArrays(GraphLook &look) {
    VarFreeAll(look.colors, FreeAreaInst);
    VarFreeAll(look.borders, FreeLineInst);
    VarFree(look.riserShapes);
    VarFree(look.markerSymbols);
    for (INT32 i = 0, n = VarCount(look.serTextLooks); i < n; ++i) {
        FreeLineInst(look.serTextLooks.items[i].pLine);
        FreeFontInst(look.serTextLooks.items[i].pFont);
    }
    VarFree(look.serTextLooks);
    VarFreeAll(look.dataLines, FreeLineInst);
    VarFree(look.seriesStyles);
    VarFreeAll(look.seriesFonts, FreeFontInst);
    VarFree(look.groupSettings);
    VarFree(look.textStore);
    VarFreeAll(look.lineTable, FreeLineInst);
    for (FontInst &f : look.fonts) FreeColorInstSFX(&f.color);
}

void FreeVisualizeTable(Graph *graph) {
    if (!graph->pVisualize) return;
    for (INT32 i = 0, n = VTAB_GetEntryCount(graph->pVisualize); i < n; ++i)
        FreeVisualizeInstSFX(static_cast<VisualizeRec *>(VTAB_GetEntryPtr(graph->pVisualize, i)));
    VTAB_FreeTable(&graph->pVisualize);
}

}  // namespace vzcore

extern "C" {

// Resetting a look that already has arrays frees them first, so InitLook
// can run again at any time.
Graph *InitLook(Graph *graph, INT16 withDataLook) {
    GraphLook &look = graph->LObj;
    vzcore::FreeLookArrays(look);
    look = {};
    std::memcpy(look.settings2D, k2DSettings, sizeof k2DSettings);
    InitPie(graph);
    look.nEngineClass = 2;
    SetGraphType(graph, GetGraphTypeIndexFromName("Bars"), "Bars");
    SetLookBoxes(look);
    SetLookFonts(look);
    graph->attr.legend.titleFont = look.fonts[kFontLegend];
    // Until the layout sets one, no label floor lies inside the virtual space.
    graph->opt2D.nLabelFloor = -16383;
    for (INT16 &flag : look.lookFlags) flag = 1;
    Set3DDefaults(look);
    AllocLookArrays(look);
    SetLookAxes(look);
    look.virtFrame = {-16383, 16383, 16383, -16383};
    if (withDataLook) InitDataLook(graph);
    for (INT16 i = 0; i < 8; ++i) {
        look.groupLinks[i][0] = 1;
        look.groupLinks[i][1] = static_cast<INT16>(i + 2);
    }
    look.nGroupLinkCount = 2;
    graph->docWidth = 10160;
    graph->docHeight = 7620;
    return graph;
}

INT16 PostInitLook(Graph *graph) {
    GraphLook &look = graph->LObj;
    look.nTypeIndex = GetGraphTypeIndexFromName(look.szTypeName);
    RederiveArrays(graph);
    for (Text3DBlock &t : look.text3D) {
        t.settings[3] = 10;
        t.settings[4] = 20;
    }
    if (!graph->pAuxLook) {
        auto *aux = static_cast<AuxLook *>(
            _AllocPtrClear(static_cast<INT32>(sizeof(AuxLook)), kModule, __LINE__));
        if (aux) {
            aux->frame = look.virtFrame;
            aux->indexes[0] = aux->indexes[1] = aux->indexes[2] = -1;
            aux->flag = 1;
            aux->ratio = 0.666;
        }
        graph->pAuxLook = aux;
    }
    return DemoteDataRange(&graph->DLObj);
}

// The 3D texts of this engine are the eight fixed records of the look and
// their fonts; the label sets are built afresh in every drawing. No handle,
// per-text array or label record with a frame copy outlives a drawing, so a
// load leaves nothing of them to renew.
INT16 PostInitText3D3(Graph *) { return 0; }
INT16 PostInitText3DL(Graph *) { return 0; }

}  // extern "C"
