// The drawing pipeline: the background, graph and annotation layers of a
// graph, each recording its detection nodes into its own list, and the
// dispatch from the chart type to its drawer.
#include <algorithm>
#include <cstring>

#include "drawenv.h"
#include "graph.h"
#include "vz_pipeline.h"
#include "vz_types2d.h"
#include "vz_codes.h"

namespace {

// Status for a type with no drawer or no 3D driver. Being nonzero, it also keeps titles and the
// annotation layer from being drawn after it.
constexpr INT16 kNotDrawn = 2;
using vzcodes::kNothingToDraw;
using vzcodes::kNoDetect;
using vzcodes::kAny;
using vzcodes::MakeHollow;
using vzcodes::Hollow;
// The virtual square is symmetric and y grows upward, so a top is larger than its bottom. Its full
// extent, 16383 - -16383 = 32766, still fits an INT16, which the size arithmetic on boxes relies
// on.
constexpr INT16 kVirtMin = -16383;
constexpr INT16 kVirtMax = 16383;

using namespace vzcodes;  // the chart-type indexes and object ids

// The drawers of the two-dimensional types; an entry stays empty until its
// chart type's module fills it.
struct DrawerTable {
    vzlayout::ChartDrawerEntry entries[vzlayout::kChartTypeCount];
    DrawerTable() : entries{} {
        // The second value is handed back to the drawer as its argument, so one function serves
        // two types: BarsEntry gets 1 for kTypeBars and 0 for kTypeHBars.
        entries[kTypeBars] = {vztypes2d::BarsEntry, 1, true, false};
        entries[kTypeHBars] = {vztypes2d::BarsEntry, 0, true, false};
        entries[kTypeLines] = {vztypes2d::LinesEntry, 1, true, false};
        entries[kTypeHLines] = {vztypes2d::LinesEntry, 0, true, false};
        entries[kTypeArea] = {vztypes2d::AreaEntry, 1, true, false};
        entries[kTypeHArea] = {vztypes2d::AreaEntry, 0, true, false};
        entries[kTypePie] = {vztypes2d::PieEntry, 0, true, true};
        entries[kTypeMultPie] = {vztypes2d::MultPieEntry, 0, true, true};
        entries[kTypeScatter] = {vztypes2d::ScatterEntry, 1, true, false};
        entries[kTypeHScatter] = {vztypes2d::ScatterEntry, 0, true, false};
        entries[kTypeBubble] = {vztypes2d::BubbleEntry, 1, true, false};
        entries[kTypeHBubble] = {vztypes2d::BubbleEntry, 0, true, false};
        entries[kTypePolar] = {vztypes2d::PolarEntry, 0, false, false};
        entries[kTypeRadar] = {vztypes2d::RadarEntry, 0, false, false};
        entries[kTypeURadarArea] = {vztypes2d::RadarEntry, 1, false, false};
        entries[kTypeGantt] = {vztypes2d::GanttEntry, 0, true, false};
        entries[kTypeOHLClose] = {vztypes2d::StockEntry, 0, true, false};
        entries[kTypeJapaneseStock] = {vztypes2d::StockEntry, 1, true, false};
    }
};
DrawerTable gTable;
// A reference to the array rather than a pointer, so its length stays part of the type. The table
// is shared by all graphs, and a replaced entry affects each later draw.
vzlayout::ChartDrawerEntry (&gDrawers)[vzlayout::kChartTypeCount] = gTable.entries;

vzlayout::Driver3D gDriver3D = Draw3DGraph;

INT16 gToggle4D = 0;

// DrawFrame and DrawBoundGraph both ask this. A type listed here gets a painted circle as its
// frame and that same circle as its drawing box, so the two cannot disagree.
bool IsRound(INT16 type) { return type == kTypePolar || type == kTypeRadar || type == kTypeURadarArea; }

// Types that draw their frame themselves (pies always, the depth look of
// bars, lines and areas).
bool DrawsOwnFrame(const Graph *graph, INT16 type) {
    if (type == kTypePie) return true;
    // The pie test has to come before this one, because a pie draws its own frame even without the
    // depth look.
    if (!graph->opt2D.bDepthLook) return false;
    switch (type) {
        case kTypeArea: case kTypeBars: case kTypeHArea: case kTypeHBars: case kTypeHHistogram:
        case kTypeHLines: case kTypeHistogram: case kTypeLines: return true;
        default: return false;
    }
}

// Unless the environment exports (mode 2, no detection), the layer's list
// is emptied and becomes the one drawing records into.
void StartLayerList(DrawEnvironment *env, Graph *graph, int layer) {
    if (env->nDrawProcsMode == kProcsRasterExport) return;
    // Both calls get the address of the graph's own slot, so the nodes stay with the graph.
    // Freeing first keeps the nodes of an earlier draw from mixing with the new ones.
    FreeDetListHandle(&graph->layers[layer].hDetList);
    DESetDetList(env, &graph->layers[layer].hDetList);
}

Box16 FrameBox(const Graph *graph) { return graph->LObj.rcFrame; }

// The plot frame by chart type (two-dimensional looks only); its status.
INT16 DrawFrame(DrawEnvironment *env, Graph *graph, INT16 type) {
    AreaInst *area = graph->objAreas[kObjFrame];
    LineInst *line = graph->objLines[kObjFrame];
    const Box16 f = FrameBox(graph);
    if (IsRound(type)) {
        // The rectangle only leaves its detection node; the circle is painted.
        AreaInst hollowArea = area ? *area : AreaInst{};
        // Work on copies: hollowing the graph's own instances would make the circle below
        // invisible too, and would outlast this draw. A missing instance is replaced by a zeroed
        // one.
        LineInst hollowLine = line ? *line : LineInst{};
        MakeHollow(hollowArea.color);
        MakeHollow(hollowLine.color);
        INT16 status = DrawRect(env, &hollowArea, &hollowLine, f.left, f.top, f.right, f.bottom, kObjFrame,
                                kAny, kAny, nullptr, 0);
        // The circle is attempted even when the rectangle failed. It is drawn with kNoDetect, so
        // the frame does not leave a second node.
        const Box16 circle = PerfectCircle(env, &f);
        const INT16 circleStatus = DrawEllipse(env, area, line, circle.left, circle.top, circle.right,
                                               circle.bottom, kNoDetect, kAny, kAny, nullptr, 0);
        // The circle's error wins; the rectangle's is reported only when the circle succeeded.
        return circleStatus ? circleStatus : status;
    }
    if (type == kTypeTable || type == kTypeText || DrawsOwnFrame(graph, type)) return 0;
    return DrawRect(env, area, line, f.left, f.top, f.right, f.bottom, kObjFrame, kAny, kAny, nullptr, 0);
}

// Nested category levels take room below (vertical) or left of
// (horizontal) the frame; the frame keeps the change.
void MakeRoomForLevels(Graph *graph, DataAccess *access) {
    if (!AccIsMDData(access)) return;
    const INT32 levels = AccGetMDDimCount(access);
    Box16 &f = graph->LObj.rcFrame;
    if (GetGraphOrientation(graph) == 1) {
        // Two levels ask for a bottom of at least 2 * 3600 - 16383 = -9183, so a bottom of -12000
        // rises to -9183. The cap at top - 1800 stops many levels from squeezing the frame flat. A
        // bottom already high enough is left alone, so repeated draws do not shrink the frame
        // further.
        const INT32 least = std::min<INT32>(levels * 3600 + kVirtMin, f.top - 1800);
        if (f.bottom < least) f.bottom = static_cast<INT16>(least);
    } else {
        // The same rule for the left edge with 3400 units a level: two levels give -9583, capped
        // at 1800 left of the right edge.
        const INT32 least = std::min<INT32>(levels * 3400 + kVirtMin, f.right - 1800);
        if (f.left < least) f.left = static_cast<INT16>(least);
    }
}

INT16 BindLookArrays(Graph *graph, INT16 series, INT16 seriesAbs, INT16 groups) {
    INT32 colors;
    // In 3D the colour array must be long enough for series and groups alike and never shorter
    // than the present count: count 8, 3 series and 12 groups give 12. In 2D only the active
    // colouring counts, so the same data needs 3 or 12.
    if (graph->LObj.nEngineClass == 3)
        colors = std::max({static_cast<INT32>(graph->LObj.nColorCount), static_cast<INT32>(seriesAbs),
                           static_cast<INT32>(groups)});
    else
        colors = graph->LObj.bColorBySeries ? seriesAbs : groups;
    (void)series;
    INT16 status = BindColors(graph, static_cast<INT16>(colors));
    // Two borders for each series, computed in INT32 and capped: 20000 series would need 40000,
    // which an INT16 cannot hold.
    if (!status) status = BindBorders(graph, static_cast<INT16>(std::min<INT32>(2 * seriesAbs, 32767)));
    if (!status) status = BindShapes(graph, seriesAbs);
    if (status) return status;
    // One more than the groups, with the same cap because 32767 groups would overflow.
    BindMarkerSymbols(graph, static_cast<INT16>(std::min<INT32>(groups + 1, 32767)));
    BindLevelFonts(graph);
    return BindPreCalcLines(graph, seriesAbs);
}

// Summary text `index`, empty when the data cannot give it; whether it came.
bool SummaryText(DataAccess *access, INT16 index, char (&text)[VDM_TEXT_BYTES]) {
    // Zero means success. On failure the buffer is cut to an empty string, so callers may use the
    // text without testing the result.
    const bool given = AccSummaryItemAsString(access, text, index) == 0;
    if (!given) text[0] = '\0';
    return given;
}

// A Y1 or Y2 title: fitted to its measured text, centred along the frame
// with show flag 2. Empty titles are not drawn.
INT16 DrawValueAxisTitle(DrawEnvironment *env, Graph *graph, DataAccess *access, INT16 show, INT16 textIndex,
                         LookFont fontIndex, Box16 &rect, INT16 objectId) {
    char text[VDM_TEXT_BYTES];
    // The show flag is tested first, so a hidden title never asks the data for its text.
    if (!show || !SummaryText(access, textIndex, text) || !text[0]) return 0;
    FontInst *font = &graph->LObj.fonts[fontIndex];
    if (env->bMeasureText) {
        DoFontSizeLimit(&font->nSize, font);
        INT16 w = 0, h = 0;
        Get1LabelDimensions(env, text, font, &w, &h);
        const Box16 frame = FrameBox(graph);
        // Half of the height left over goes above the text. A frame from 8000 to -8000 and a text
        // 2000 high give 8000 - (16000 - 2000) / 2 = 1000, so the title runs from 1000 to -1000.
        if (show == 2)
            rect.top = static_cast<INT16>(frame.top -
                                          static_cast<INT16>(static_cast<INT16>(frame.top - frame.bottom) - h) / 2);
        // The rectangle belongs to the graph's look, so the fitted size stays there after the
        // draw. When the environment does not measure text, the stored rectangle is used
        // unchanged.
        rect.bottom = static_cast<INT16>(rect.top - h);
        rect.right = static_cast<INT16>(rect.left + w);
    }
    return DrawLabel(env, font, &rect, text, objectId, kAny, kAny, nullptr, 0);
}

INT16 DrawAxisTitles(DrawEnvironment *env, Graph *graph, DataAccess *access, INT16 status) {
    GraphLook &look = graph->LObj;
    // Unlike the Y titles, this one is drawn in its stored rectangle without fitting, and an empty
    // text still goes to DrawLabel.
    if (look.showX1Title && status == 0) {
        char text[VDM_TEXT_BYTES];
        SummaryText(access, 5, text);
        status = DrawLabel(env, &look.fonts[kFontX1Title], &look.rcX1Title, text, kObjX1Title, kAny, kAny,
                           nullptr, 0);
    }
    if (status == 0)
        status = DrawValueAxisTitle(env, graph, access, look.showY1Title, 6, kFontY1Title, look.rcY1Title,
                                    kObjY1Title);
    if (status == 0)
        status = DrawValueAxisTitle(env, graph, access, look.showY2Title, 7, kFontY2Title, look.rcY2Title,
                                    kObjY2Title);
    return status;
}

INT16 DrawTitleText(DrawEnvironment *env, Graph *, FontInst *font, const Box16 *rect, const char *text,
                    INT16 objectId, INT16 series, INT16 group) {
    if (env->nPortKind == kPortKindNoCurPort)
        return DrawLabel(env, font, rect, text, objectId, series, group, nullptr, 0);
    return DrawPara(env, font, nullptr, nullptr, rect, text, objectId, series, group, nullptr, 0);
}

INT16 DrawTitles(DrawEnvironment *env, Graph *graph, DataAccess *access, INT16 status) {
    GraphLook &look = graph->LObj;
    const struct {
        INT16 show;
        INT16 textIndex;
        LookFont font;
        const Box16 *rect;
        INT16 objectId;
    } titles[3] = {
        {look.showTitle, 0, kFontTitle, &look.rcTitle, kObjTitle},
        {look.showSubTitle, 1, kFontSubTitle, &look.rcSubTitle, kObjSubTitle},
        {look.showFootNote, 2, kFontFootNote, &look.rcFootNote, kObjFootNote},
    };
    for (const auto &t : titles) {
        // Once a title fails, the later ones are skipped and its status is returned. An error
        // passed in by the caller suppresses all three in the same way.
        if (!t.show || status != 0) continue;
        char text[VDM_TEXT_BYTES];
        SummaryText(access, t.textIndex, text);
        status = DrawTitleText(env, graph, &look.fonts[t.font], t.rect, text, t.objectId, kAny, kAny);
    }
    return status;
}

// Steps 5 to 16 of the graph layer, once the data are bound and counted;
// the caller restores the colours and releases the binding.
INT16 DrawBoundGraph(DrawEnvironment *env, Graph *graph, DataAccess *access, INT16 series, INT16 seriesAbs,
                     INT16 groups) {
    // From here each way out must call DestroyLimits once, also when FindLimits itself fails.
    INT16 status = FindLimits(graph, access);
    if (status) {
        DestroyLimits(graph, access);
        return status;
    }
    const INT16 type = GetGraphTypeIndex(graph);
    const bool threeD = graph->LObj.nEngineClass == 3;
    // A single series is coloured by group instead. This must precede BindLookArrays, which sizes
    // the 2D colour array from bColorBySeries; DrawGraphLayer puts both settings back afterwards.
    if (graph->bOneSeriesByGroup && series == 1 && (type == kTypeBars || threeD)) {
        graph->LObj.bColorBySeries = 0;
        graph->ColorMode3D() = 2;
    }
    status = BindLookArrays(graph, series, seriesAbs, groups);
    if (status) {
        DestroyLimits(graph, access);
        return status;
    }
    // Widened before multiplying, since groups times series can exceed an INT16. The two flags use
    // different series counts: with a limit of 1000, 100 groups, series 8 and seriesAbs 12, the
    // products are 800 and 1200, so only bRiserNoDetect is set.
    const INT32 points = static_cast<INT32>(groups) * series;
    graph->bNoDataDetect = graph->nRiserDetNodeLimit < points ? 1 : 0;
    graph->bRiserNoDetect =
        static_cast<INT32>(groups) * seriesAbs > graph->nRiserDetNodeLimit ? 1 : 0;
    graph->view3D.bWireframeValid = 0;
    // Must run before the frame is drawn or read below, because it moves the frame's edges.
    MakeRoomForLevels(graph, access);

    const bool twoD = graph->LObj.nEngineClass == 2;
    bool axisTitles = twoD;
    if (twoD) {
        status = DrawFrame(env, graph, type);
        const Box16 frame = FrameBox(graph);
        const Box16 box = IsRound(type) ? PerfectCircle(env, &frame) : frame;
        const vzlayout::ChartDrawerEntry entry = vzlayout::DrawerEntry(type);
        if (!entry.draw) {
            // The frame's own status stands if it failed.
            if (status == 0) status = kNotDrawn;
        } else {
            // The drawer runs even when the frame failed, and with bTakesStatus its result then
            // replaces the frame's error. Without that flag its result is dropped and the frame's
            // status stands.
            const INT16 drawn = entry.draw(env, graph, access, &box, entry.argument);
            if (entry.bTakesStatus) status = drawn;
        }
        axisTitles = !entry.bSkipsAxisTitles;
    } else if (threeD) {
        status = gDriver3D ? gDriver3D(env, graph, access, 1, 1) : kNotDrawn;
    }
    // The limits serve the drawers only. The titles still read their texts through the access,
    // which stays bound until DrawGraphLayer releases it.
    DestroyLimits(graph, access);
    if (axisTitles) status = DrawAxisTitles(env, graph, access, status);
    return DrawTitles(env, graph, access, status);
}

}  // namespace

namespace vzlayout {

// An index out of range gives an empty entry, so callers need only test draw, as for a type
// without a drawer.
ChartDrawerEntry DrawerEntry(INT16 typeIndex) {
    if (typeIndex < 0 || typeIndex >= kChartTypeCount) return {};
    return gDrawers[typeIndex];
}

// The returned entry lets a caller restore the old drawer later. An index out of range changes
// nothing and returns an empty entry, which looks the same as having replaced an empty slot.
ChartDrawerEntry ReplaceDrawerEntry(INT16 typeIndex, const ChartDrawerEntry &entry) {
    if (typeIndex < 0 || typeIndex >= kChartTypeCount) return {};
    const ChartDrawerEntry previous = gDrawers[typeIndex];
    gDrawers[typeIndex] = entry;
    return previous;
}

// A null driver is accepted; 3D graphs then end with kNotDrawn.
Driver3D ReplaceDriver3D(Driver3D driver) {
    const Driver3D previous = gDriver3D;
    gDriver3D = driver;
    return previous;
}

}  // namespace vzlayout

extern "C" {

INT16 DrawBackgroundLayer(DrawEnvironment *env, Graph *graph) {
    StartLayerList(env, graph, kLayerBackground);
    return DrawRect(env, graph->objAreas[kObjBackground], graph->objLines[kObjBackground], kVirtMin, kVirtMax,
                    kVirtMax, kVirtMin, kObjBackground, kAny, kAny, nullptr, 0);
}

INT16 DrawAnnotationLayer(DrawEnvironment *env, Graph *graph) {
    StartLayerList(env, graph, kLayerAnnotation);
    return 1;
}

INT16 DrawGraphLayer(DrawEnvironment *env, Graph *graph) {
    // Saved before anything can change them, as DrawBoundGraph may switch a single series to
    // colouring by group for this draw only.
    const INT16 savedBySeries = graph->LObj.bColorBySeries;
    const INT16 saved3DMode = graph->ColorMode3D();
    StartLayerList(env, graph, kLayerGraph);
    DataAccess access;
    std::memset(&access, 0, sizeof access);
    INT16 status = AccBindPath(graph->LObj.nTypeIndex, &graph->LObj, &graph->DLObj, &access, &graph->data.storage);
    // Returning here skips the restore below, which is harmless because the colour settings have
    // not been touched yet.
    if (status) return status;
    const INT16 series = AccSeriesCount(&access);
    const INT16 seriesAbs = AccSeriesCountAbs(&access);
    const INT16 groups = AccGroupsCount(&access);
    // Without series or groups the layer reports kNothingToDraw, which stops the later layers.
    // Transferred data with no entries counts as success instead: neither frame nor titles are
    // painted, but the annotation layer still runs.
    if (series < 1 || groups < 1)
        status = kNothingToDraw;
    else if (GraphInfo(graph)->nTransferCount > 0 && AccEntryCount(&access) == 0)
        status = 0;
    else
        status = DrawBoundGraph(env, graph, &access, series, seriesAbs, groups);
    // Reached after success and failure alike, so a failed draw does not leave the graph with
    // changed colouring.
    graph->LObj.bColorBySeries = savedBySeries;
    graph->ColorMode3D() = saved3DMode;
    AccUnBindPath(&graph->LObj, &graph->DLObj, &access, &graph->data.storage);
    return status;
}

// Layers are drawn back to front, and the first nonzero status stops the rest. A null environment
// or graph returns 8 before anything is touched.
INT16 DrawTheGraph(DrawEnvironment *env, Graph *graph, INT16 drawGraphLayer, INT16 drawBackground,
                   INT16 drawAnnotations) {
    if (!env || !graph) return 8;
    GloResetDetNodeStats();
    DESetFontMaster(env, graph->pFontMaster);
    env->pGraph = graph;
    INT16 status = 0;
    if (drawBackground) status = DrawBackgroundLayer(env, graph);
    if (drawGraphLayer && status == 0) status = DrawGraphLayer(env, graph);
    if (drawAnnotations && status == 0) status = DrawAnnotationLayer(env, graph);
    graph->highlightHint = 0;
    return status;
}

// Runs the complete drawing path with the detection procedures in place of the current ones.
// Lasting effects of a draw, such as the room made for category levels, therefore happen here too.
INT16 DryRunTheGraph(DrawEnvironment *env, Graph *graph, INT16 drawGraphLayer, INT16 drawBackground,
                     INT16 drawAnnotations) {
    if (!env || !graph) return 8;
    INT16 mode = 0;
    DEGetDrawProcs(env, &mode);
    if (env->nPortKind != kPortKindNoCurPort) env->curPort = env->port;
    DESetDrawProcs(env, kProcsDetection);
    const INT16 status = DrawTheGraph(env, graph, drawGraphLayer, drawBackground, drawAnnotations);
    // The caller's mode is put back whatever the status.
    DESetDrawProcs(env, mode);
    return status;
}

INT16 IsGraphBackgroundVisible(Graph *graph) { return Hollow(graph->objAreas[kObjBackground]) ? 0 : 1; }

// The previous list is returned, not freed, so it passes to the caller, while the graph's slot
// takes the new one. Null as the new list leaves the slot empty.
MEMHDL SwapDetListHandle(Graph *graph, INT16 layer, MEMHDL list) {
    if (!graph || layer < 0) return nullptr;
    // Layer numbers wrap: kLayerCount selects layer 0 again. Negative ones were refused above,
    // since their remainder could be a negative index.
    MEMHDL &slot = graph->layers[layer % kLayerCount].hDetList;
    MEMHDL previous = slot;
    slot = list;
    return previous;
}

// Returns the new state: 1 on the first call, 0 on the second. The flag is shared by the process,
// not kept for each graph.
INT16 Toggle4DFlag(void) {
    gToggle4D = gToggle4D ? 0 : 1;
    return gToggle4D;
}

}  // extern "C"
