// Exports two 640 x 480 charts as GIFs and writes beside them, from the
// detection nodes of dry runs of the same graphs, where their parts lie in
// device pixels; check_line_image.py decodes them with PIL and compares.
// mixed.gif: a line chart whose series 0 is an area, 1 bars (but at the
// middle group) and 2 a line running across the bars. gap.gif: one line missing its middle group.
#include <cstdio>
#include <string>

#include "drawenv.h"
#include "graph.h"
#include "image_dump.h"

namespace {

using imagedump::DeviceBounds;
using imagedump::Paint;

constexpr INT16 kSeries = imagedump::kDumpSeries, kGroups = 5;
using imagedump::kColours;
// Tells Value which chart it serves. It can be a single global because each graph is exported and
// freed before the next one is made.
bool gGap = false;

// Returns 1 with a value, or 0 for a cell that has none. Indices outside the table are refused
// before it is read.
INT16 Value(INT16 row, INT16 column, REAL *value, void *) {
    if (row < 0 || column < 0 || row >= kSeries || column >= kGroups) return 0;
    if (gGap) {
        // The gap chart has one row with the values 20, 30, none, 50 and 60.
        if (row != 0 || column == 2) return 0;
        *value = 20 + 10 * column;
        return 1;
    }
    // The three ranges are kept apart: the area ends near 35, the line runs near 60 and the bars
    // reach 90 or more. So the line crosses the bars, and each part has places where only its own
    // colour shows.
    static const REAL kValues[kSeries][kGroups] = {
        {30, 35, 30, 35, 30}, {90, 95, 90, 95, 90}, {60, 62, 64, 62, 60}};
    if (row == 1 && column == 2) return 0;   // no bar there: the area shows
    *value = kValues[row][column];
    return 1;
}

// Returns null when a step fails, and main then stops with status 1.
Graph *MakeGraph(bool gap) {
    // Set before the data is attached, since Value reads it on each call.
    gGap = gap;
    Graph *graph = AllocGraphPtr();
    GraphDataInfo info{};
    info.pfnValue = Value;
    info.nPages = 1;
    info.nRows = gap ? 1 : kSeries;
    info.nColumns = kGroups;
    if (!graph || SetGraphType(graph, GetGraphTypeIndexFromName("Lines"), "Lines") != 0 ||
        SetGraphDataInfo(graph, &info) != 0)
        return nullptr;
    graph->LObj.bColorBySeries = 1;
    graph->LObj.rcFrame = {-13000, 14000, 15000, -13000};
    if (!imagedump::WhiteBackground(graph)) return nullptr;
    if (BindColors(graph, kSeries) != 0 || BindBorders(graph, 2 * kSeries) != 0) return nullptr;
    for (INT16 s = 0; s < kSeries; ++s) {
        AreaInst *a = graph->LObj.colors.items[s];
        Paint(a->color, kColours[s][0], kColours[s][1], kColours[s][2]);
        a->nHatch = 0;
        // Each series owns two borders, s and s + kSeries; with three series, series 1 has borders
        // 1 and 4. Both are painted, so whichever one is drawn has the series' colour.
        for (INT16 b : {s, static_cast<INT16>(s + kSeries)})
            Paint(static_cast<LineInst *>(graph->LObj.borders.items[b])->color, kColours[s][0], kColours[s][1],
                  kColours[s][2], true);
        // A series may have an area look of its own beside the shared colours. The count and the
        // pointer are checked first because neither is certain to be there.
        if (s < VarCount(graph->seriesAreas) && graph->seriesAreas.items[s].p) {
            AreaInst *own = graph->seriesAreas.items[s];
            Paint(own->color, kColours[s][0], kColours[s][1], kColours[s][2]);
            own->nHatch = 0;
        }
    }
    if (!gap) {
        if (!VarResize(graph->DLObj.serDepLook, kSeries)) return nullptr;
        // On a line chart kind 2 turns a series into an area and kind 1 into bars. Series 2 is not
        // set and stays a line.
        graph->DLObj.serDepLook.items[0].nRiserKind = 2;
        graph->DLObj.serDepLook.items[1].nRiserKind = 1;
    }
    return graph;
}

}  // namespace

// Returns 2 when no output directory can be worked out from the arguments, 1 when a file, chart or
// export fails, and 0 when both charts are written.
int main(int argc, char **argv) {
    std::string dir;
    if (!imagedump::OutputDirectory(argc, argv, "line_image_dump", &dir)) return 2;
    FILE *f = std::fopen((dir + "/expected.txt").c_str(), "w");
    if (!f) return 1;
    for (bool gap : {false, true}) {
        Graph *graph = MakeGraph(gap);
        if (!graph) return 1;
        DrawEnvironment *env = imagedump::DryRun640(graph);
        if (!env) return 1;
        const char *name = gap ? "gap" : "mixed";
        // Colour parts have 16 bits and the shift keeps the upper 8, so 65535 is written as 255,
        // the scale of a decoded pixel.
        for (INT16 s = 0; s < (gap ? 1 : kSeries); ++s)
            std::fprintf(f, "%s colour %d %d %d %d\n", name, s, kColours[s][0] >> 8, kColours[s][1] >> 8,
                         kColours[s][2] >> 8);
        for (INT16 g = 0; g < kGroups; ++g) {
            Rect32 r{};
            // A point that was not drawn has no node, so its line is left out of the file: marker
            // 2 for the gap chart and bar 2 for the mixed one.
            if (DeviceBounds(env, graph, 259, gap ? 0 : 2, g, &r))
                std::fprintf(f, "%s marker %d %d %d\n", name, g, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
            if (!gap && DeviceBounds(env, graph, 286, 1, g, &r))
                std::fprintf(f, "%s bar %d %d %d %d %d\n", name, g, r.left, r.top, r.right, r.bottom);
        }
        Rect32 r{};
        // An area is one shape for its whole series, so its node is found under group -3.
        if (!gap && DeviceBounds(env, graph, 256, 0, -3, &r))
            std::fprintf(f, "%s area %d %d %d %d\n", name, r.left, r.top, r.right, r.bottom);
        if (DeviceBounds(env, graph, 2, -3, -3, &r))
            std::fprintf(f, "%s frame %d %d %d %d\n", name, r.left, r.top, r.right, r.bottom);
        // The environment served only the dry run. The export below takes the graph alone.
        FreeDrawEnvPtr(env);
        const INT16 status = ExportGIF(graph, (dir + "/" + name + ".gif").c_str(), 640, 480, 0, 0, nullptr, 1);
        // Freed before the status is looked at, so a failed export releases the graph too.
        FreeGraphPtr(graph);
        if (status != 0) return 1;
    }
    std::fclose(f);
    return 0;
}
