// Presets: eight families of chart types with a sub type and the bipolar and
// dual-axis flags. The report charts choose their chart through them.
#include <cstring>

#include "graph.h"
#include "vz_core.h"

namespace {

// SetGraphPresetType writes a table row into the graph's look, its series and its group settings;
// GetGraphPresetType finds the row again by comparing the look with the tables. Callers name a
// preset by family and entry number, which are plain positions in kFamilies and in the family's
// rows, so inserting or moving a row changes what existing numbers mean.
struct PresetEntry {
    const char *name;
    INT16 subType;
    INT16 bipolar;
    INT16 dual;
};

// The kind is stored as the look's nEngineClass and is the first thing compared on the way back: 3
// for the 3D family, 2 for the rest.
struct PresetFamily {
    INT16 kind;
    const PresetEntry *entries;
    INT16 count;
};

// Area, Bars and Lines share one list of (sub type, bipolar, dual).
#define VQ_AXIS_FAMILY(n)                                                                 \
    {n, 0, 0, 0}, {n, 0, 0, 1}, {n, 0, 1, 0}, {n, 0, 1, 1}, {n, 1, 0, 0}, {n, 1, 0, 1},   \
        {n, 1, 1, 0}, {n, 1, 1, 1}, {n, 2, 0, 0}, {n, 2, 0, 1}, {n, 2, 1, 0}, {n, 2, 1, 1}, \
        {n, 3, 0, 0}

constexpr PresetEntry k3D[] = {
    {"3D.Bars", 0, 0, 0},    {"3D.Cube", 0, 0, 0},    {"3D.CutCorner", 0, 0, 0},
    {"3D.Diamond", 0, 0, 0}, {"3D.Octagon", 0, 0, 0}, {"3D.Pyramid", 0, 0, 0},
    {"3D.Square", 0, 0, 0},  {"3D.RowArea", 0, 0, 0}, {"3D.RowLine", 0, 0, 0},
    {"3D.RowStep", 0, 0, 0}, {"3D.ColArea", 0, 0, 0}, {"3D.ColLine", 0, 0, 0},
    {"3D.ColStep", 0, 0, 0}, {"3D.Honeycomb", 0, 0, 0}, {"3D.Model", 0, 0, 0},
    {"3D.Surface", 0, 0, 0}, {"3D.Scatter", 0, 0, 0},
};
// Entries 0 to 11 follow 4 * sub type + 2 * bipolar + dual, so entry 5 is sub type 1, not bipolar,
// dual. Entry 12 is sub type 3 with both flags off.
constexpr PresetEntry kArea[] = {VQ_AXIS_FAMILY("Area")};
constexpr PresetEntry kBars[] = {VQ_AXIS_FAMILY("Bars")};
constexpr PresetEntry kLines[] = {VQ_AXIS_FAMILY("Lines")};
#undef VQ_AXIS_FAMILY
constexpr PresetEntry kPies[] = {
    {"Pie", 0, 0, 0},     {"Pie", 6, 0, 0},     {"MultPie", 0, 0, 0}, {"MultPie", 5, 0, 0},
    {"MultPie", 6, 0, 0}, {"MultPie", 7, 0, 0}, {"PieBar", 0, 0, 0},  {"PieBar", 6, 0, 0},
};
// The dual "Polar" row stands at entries 11 and 16. Both set the same chart, and the lookup
// reports 11.
constexpr PresetEntry kSpecial[] = {
    {"Histogram", 0, 0, 0},   {"SpecMapCell", 0, 0, 0}, {"Polar", 0, 0, 0},
    {"Scatter", 0, 0, 0},     {"Scatter", 0, 0, 1},     {"OHLClose", 0, 0, 0},
    {"OHLClose", 0, 0, 1},    {"ContourPlot", 2, 0, 0}, {"BoxPlot", 2, 0, 0},
    {"BoxPlotTC", 0, 0, 0},   {"BoxPlot", 2, 0, 1},     {"Polar", 0, 0, 1},
    {"Radar", 0, 0, 0},       {"Radar", 1, 0, 0},       {"Radar", 0, 0, 1},
    {"Radar", 1, 0, 1},       {"Polar", 0, 0, 1},       {"Bubble", 0, 0, 0},
    {"Bubble", 0, 0, 1},      {"Gantt", 2, 0, 0},       {"URadarArea", 0, 0, 0},
    {"VJapaneseStock", 0, 0, 0}, {"VStemLeaf", 0, 0, 0},
};
constexpr PresetEntry kTable[] = {{"Table", 0, 0, 0}};
constexpr PresetEntry kText[] = {
    {"Text", 0, 0, 0}, {"Text", 0, 0, 0}, {"Text", 0, 0, 0}, {"Text", 0, 0, 0}};

// Taking the array by reference lets the compiler supply N, so the count follows the table when
// rows are added.
template <size_t N>
constexpr PresetFamily Family(INT16 kind, const PresetEntry (&entries)[N]) {
    return {kind, entries, static_cast<INT16>(N)};
}

constexpr PresetFamily kFamilies[] = {
    Family(3, k3D),      Family(2, kArea),  Family(2, kBars),  Family(2, kLines),
    Family(2, kPies),    Family(2, kSpecial), Family(2, kTable), Family(2, kText),
};
constexpr INT16 kFamilyCount = static_cast<INT16>(sizeof kFamilies / sizeof kFamilies[0]);

// The per-group word that tells point-like charts from the others.
void SwitchGroupWord(Graph *graph, INT16 oldType, INT16 newType) {
    // Acts only when the type enters or leaves a class: becoming a line chart or leaving scatter
    // gives 0, becoming scatter gives 1. A change from one scatter type to another keeps the
    // groups' own values.
    INT16 value;
    if (Is2DLineGraph(newType) && !Is2DLineGraph(oldType))
        value = 0;
    else if (Is2DScatterGraph(newType) && !Is2DScatterGraph(oldType))
        value = 1;
    else if (Is2DScatterGraph(oldType) && !Is2DScatterGraph(newType))
        value = 0;
    else
        return;
    VarArray<INT16> &groups = graph->LObj.groupSettings;
    for (INT32 i = 0, n = VarCount(groups); i < n; ++i) groups.items[i] = value;
}

void StoreTypeInSeries(Graph *graph, INT16 type) {
    VarArray<SerDepLook> &looks = graph->DLObj.serDepLook;
    // Overwrites the type of each series, so a chart that mixed types becomes uniform.
    for (INT32 i = 0, n = VarCount(looks); i < n; ++i) looks.items[i].riserLook[0] = type;
}

}  // namespace

extern "C" {

INT16 SetGraphPresetType(Graph *graph, INT16 family, INT16 entry) {
    if (!graph || family < 0 || family >= kFamilyCount) return 0;
    const PresetFamily &f = kFamilies[family];
    if (entry < 0 || entry >= f.count) return 0;
    const PresetEntry &e = f.entries[entry];
    // This is the last test, and nothing has been written yet, so a refused preset leaves the look
    // as it was.
    if (e.dual && CheckDualYStatus(graph) != 0) return 0;
    GraphLook &look = graph->LObj;
    // Read before SetGraphType, because SwitchGroupWord needs the type the graph had before.
    const INT16 oldType = look.nTypeIndex;
    const INT16 newType = GetGraphTypeIndexFromName(e.name);
    look.nEngineClass = f.kind;
    SetGraphType(graph, newType, e.name);
    look.nSubType = e.subType;
    // The sub type of a preset is the riser layout the drawers read (the
    // report charts choose stacked bars as Bars with sub type 1).
    graph->opt2D.nRiserLayout = e.subType;
    look.bDualY = e.dual;
    look.bBipolar = e.bipolar;
    StoreTypeInSeries(graph, newType);
    look.nPresetSetting = 0;
    SwitchGroupWord(graph, oldType, newType);
    return 1;
}

INT16 GetGraphPresetType(Graph *graph, INT16 *family, INT16 *entry) {
    const GraphLook &look = graph->LObj;
    for (INT16 fi = 0; fi < kFamilyCount; ++fi) {
        const PresetFamily &f = kFamilies[fi];
        if (f.kind != look.nEngineClass) continue;
        // The first matching row wins, so the four equal "Text" rows are all reported as entry 0.
        for (INT16 ei = 0; ei < f.count; ++ei) {
            const PresetEntry &e = f.entries[ei];
            if (std::strcmp(e.name, look.szTypeName) == 0 && e.subType == look.nSubType &&
                e.dual == look.bDualY && e.bipolar == look.bBipolar) {
                *family = fi;
                *entry = ei;
                return 1;
            }
        }
    }
    // No row matched. A look with bPieBar set is still reported as family 4, entry 6, the plain
    // "PieBar" row of kPies, so that row must keep its place. Otherwise both numbers become -1 and
    // the result is 0.
    const bool pieBar = look.bPieBar != 0;
    *family = pieBar ? 4 : -1;
    *entry = pieBar ? 6 : -1;
    return pieBar ? 1 : 0;
}

}  // extern "C"
