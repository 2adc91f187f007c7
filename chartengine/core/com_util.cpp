// Chart types: the sorted table of type names, the type fields of the look
// and the predicates that classify a type for the drawers and attributes.
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <strings.h>

#include "graph.h"
#include "vz_codes.h"

namespace {

// Maps chart type names to indexes and back, stores the type in the graph, and sorts types into
// families for other code. An entry's position in this table is its type index, and the lookup by
// name relies on strict byte order, in which capitals precede small letters, so "HScatter" comes
// before "Hinge". Adding or moving a name therefore shifts the indexes that the predicates further
// down list as plain numbers.
constexpr const char *kTypeNames[MAXGRAPHTYPENAMES] = {
    "3D.Bars", "3D.ColArea", "3D.ColLine", "3D.ColStep", "3D.Cube", "3D.CutCorner",
    "3D.Diamond", "3D.Honeycomb", "3D.Model", "3D.Octagon", "3D.Pyramid", "3D.RowArea",
    "3D.RowLine", "3D.RowStep", "3D.Scatter", "3D.Square", "3D.Surface", "Area",
    "Bars", "BoxPlot", "BoxPlotTC", "Bubble", "ContourPlot", "Gantt",
    "HArea", "HBars", "HBoxPlot", "HBoxPlotTC", "HBubble", "HContourPlot",
    "HHistogram", "HLines", "HScatter", "Hinge", "Histogram", "Lines",
    "MultPie", "OHLClose", "Pie", "PieBar", "Polar", "Radar",
    "Scatter", "SpecMapCell", "Table", "Text", "URadarArea", "VJapaneseStock",
    "VStemLeaf",
};

// The named type indexes must name the types they say.
struct NamedType {
    INT16 index;
    std::string_view name;
};
constexpr NamedType kNamedTypes[] = {
    {vzcodes::kTypeArea, "Area"}, {vzcodes::kTypeBars, "Bars"}, {vzcodes::kTypeBubble, "Bubble"},
    {vzcodes::kTypeGantt, "Gantt"}, {vzcodes::kTypeHArea, "HArea"}, {vzcodes::kTypeHBars, "HBars"},
    {vzcodes::kTypeHBubble, "HBubble"}, {vzcodes::kTypeHHistogram, "HHistogram"}, {vzcodes::kTypeHLines, "HLines"},
    {vzcodes::kTypeHScatter, "HScatter"}, {vzcodes::kTypeHistogram, "Histogram"}, {vzcodes::kTypeLines, "Lines"},
    {vzcodes::kTypeMultPie, "MultPie"}, {vzcodes::kTypeOHLClose, "OHLClose"}, {vzcodes::kTypePie, "Pie"},
    {vzcodes::kTypePieBar, "PieBar"}, {vzcodes::kTypePolar, "Polar"}, {vzcodes::kTypeRadar, "Radar"},
    {vzcodes::kTypeScatter, "Scatter"}, {vzcodes::kTypeTable, "Table"}, {vzcodes::kTypeText, "Text"},
    {vzcodes::kTypeURadarArea, "URadarArea"}, {vzcodes::kTypeJapaneseStock, "VJapaneseStock"}
};
constexpr bool TypesNamed() {
    for (const NamedType &t : kNamedTypes)
        if (t.name != kTypeNames[t.index]) return false;
    return true;
}
// Stops the build when a named index and the table disagree, for example after a name has been
// inserted. The bare numbers in the predicates below are not covered by this check.
static_assert(TypesNamed());

constexpr const char *kHorizontalTypes[] = {"HArea",    "HBars",      "HBoxPlot",   "HContourPlot",
                                            "HScatter", "HHistogram", "HBubble",    "HLines"};

constexpr INT16 kTextType = vzcodes::kTypeText;

INT16 OneOf(INT16 index, std::initializer_list<INT16> set) {
    for (INT16 v : set)
        if (v == index) return 1;
    return 0;
}

}  // namespace

extern "C" {

// The table is in byte order, so it is searched by halving.
INT16 GetGraphTypeIndexFromName(const char *name) {
    if (!name) return -1;
    // Signed indexes matter: high falls to -1 for a name that sorts before the first entry. Over
    // the 49 names, "Pie" is found by probing 24, 36, 42, 39, 37 and 38.
    INT16 low = 0, high = MAXGRAPHTYPENAMES - 1;
    while (low <= high) {
        const INT16 mid = static_cast<INT16>((low + high) / 2);
        // The comparison is case-sensitive, so "pie" is not found and gives -1.
        const int cmp = std::strcmp(name, kTypeNames[mid]);
        if (cmp == 0) return mid;
        if (cmp < 0)
            high = static_cast<INT16>(mid - 1);
        else
            low = static_cast<INT16>(mid + 1);
    }
    return -1;
}

const char *GetGraphTypeNameFromIndex(INT16 index) {
    if (index < 0 || index >= MAXGRAPHTYPENAMES) return "UnknownGraphType";
    return kTypeNames[index];
}

INT16 GetGraphType(Graph *graph, INT16 *index, char *name) {
    if (index) *index = graph->LObj.nTypeIndex;
    // The whole field is copied, so name must have room for all of szTypeName; either output may
    // be null.
    if (name) std::memcpy(name, graph->LObj.szTypeName, sizeof graph->LObj.szTypeName);
    return 0;
}

// Index and name are stored as given; they are not checked against each other.
INT16 SetGraphType(Graph *graph, INT16 index, const char *name) {
    graph->LObj.nTypeIndex = index;
    // Clearing the field and copying at most its size less one keeps it terminated. A longer name
    // is cut, and a null name leaves it empty.
    std::memset(graph->LObj.szTypeName, 0, sizeof graph->LObj.szTypeName);
    if (name) std::strncpy(graph->LObj.szTypeName, name, sizeof graph->LObj.szTypeName - 1);
    return 0;
}

INT16 GetGraphTypeIndex(Graph *graph) { return graph->LObj.nTypeIndex; }
// Points into the graph, so the text changes with the next SetGraphType.
const char *GetGraphTypeName(Graph *graph) { return graph->LObj.szTypeName; }
INT16 GetGraphSubType(Graph *graph) { return graph->LObj.nSubType; }
INT16 IsDualYAxes(Graph *graph) { return graph->LObj.bDualY; }
INT16 IsBipolar(Graph *graph) { return graph->LObj.bBipolar; }
INT16 GetDataFormatID(Graph *graph) { return graph->DLObj.nDataFormatID; }
INT16 GetGraphPage(Graph *graph) { return graph->nCurPage; }
INT16 *GetGraphWashBandTbl(Graph *graph) { return graph->washBand; }

INT16 GetScaleBoundaries(Graph *graph, INT32 *a, INT32 *b, INT32 *c, INT32 *d, INT32 *e,
                         INT32 *f) {
    INT32 *out[6] = {a, b, c, d, e, f};
    for (int i = 0; i < 6; ++i)
        if (out[i]) std::memcpy(out[i], graph->LObj.scaleBoundaries[i], 2 * sizeof(INT32));
    return 0;
}

INT16 GetGraphOrientation(Graph *graph) {
    // Decided by the stored name, ignoring case, and not by the index. Horizontal types give 0;
    // any other name, known or not, gives 1.
    for (const char *name : kHorizontalTypes)
        if (strcasecmp(graph->LObj.szTypeName, name) == 0) return 0;
    return 1;
}

INT16 IsGraphATextChart(Graph *graph) {
    // The type index counts here only together with engine class 2.
    return graph->LObj.nEngineClass == 2 && graph->LObj.nTypeIndex == kTextType;
}

INT16 IsObjectATextBox(INT16 objectId) {
    return (objectId >= 768 && objectId <= 779) || OneOf(objectId, {3, 4, 5});
}

INT16 GetGraphEngineClass(Graph *graph, INT16 insideChart, INT16 objectId) {
    // The order of the tests decides: a text box is 5 whatever the chart, and an object outside
    // the chart is 4 before the type is looked at. Inside a chart of engine class 2, type 38 gives
    // 2, type 45 gives 5 and type 18 gives 1.
    if (IsObjectATextBox(objectId)) return 5;
    if (!insideChart) return 4;
    if (graph->LObj.nEngineClass != 2) return 3;
    const INT16 type = graph->LObj.nTypeIndex;
    if (Is2DPie(type)) return 2;
    return type == kTextType ? 5 : 1;
}

// The numbers are positions in kTypeNames: 31 is HLines, 35 Lines and 41 Radar. The predicates
// below work the same way.
INT16 Is2DLineGraph(INT16 index) { return OneOf(index, {31, 35, 41}); }
// Polar, at 40, counts as a scatter type.
INT16 Is2DScatterGraph(INT16 index) { return OneOf(index, {32, 40, 42}); }
INT16 Is2DBubbleGraph(INT16 index) { return OneOf(index, {21, 28}); }
INT16 Is2DAreaGraph(INT16 index) { return OneOf(index, {17, 24, 46}); }
INT16 Is2DBarGraph(INT16 index) { return OneOf(index, {18, 25}); }
INT16 Is2DHistogram(INT16 index) { return OneOf(index, {30, 34}); }
// MultPie, Pie and PieBar; GetGraphEngineClass relies on this set.
INT16 Is2DPie(INT16 index) { return OneOf(index, {36, 38, 39}); }

INT16 GraphCanDoFake3D(Graph *graph) {
    // The upright and horizontal forms of area, bars, lines and histogram; Radar and URadarArea
    // are left out, although they count as line and area types above.
    return OneOf(graph->LObj.nTypeIndex, {17, 18, 24, 25, 30, 31, 34, 35});
}

INT16 GetRiserDetNodeLimit(Graph *graph) { return graph->nRiserDetNodeLimit; }

INT16 SetRiserDetNodeLimit(Graph *graph, INT16 limit) {
    graph->nRiserDetNodeLimit = limit;
    return limit;
}

}  // extern "C"
