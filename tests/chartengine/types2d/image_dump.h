// Helpers of the programs that export a chart and write where its parts
// must lie in device pixels.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <string>

#include "drawenv.h"
#include "graph.h"
#include "vz_core.h"

namespace imagedump {

// The three series colours every dump paints, so the image checks can find
// each series by its colour.
inline constexpr INT16 kDumpSeries = 3;
inline constexpr UINT16 kColours[kDumpSeries][3] = {
    {0x3366, 0x3366, 0xCCCC}, {0xDCDC, 0x3939, 0x1212}, {0x1010, 0x9696, 0x1818}};

// A plain colour: the default area's pattern word (a new area's is
// random), line style 0 (solid) for lines.
inline void Paint(ColorInst &c, UINT16 r, UINT16 g, UINT16 b, bool line = false) {
    c.nPattern = line ? 0 : vzcore::StaticDefaultArea().color.nPattern;
    c.red = r;
    c.green = g;
    c.blue = b;
}

// A new area of one plain colour (no hatching) in an object slot; false
// when it cannot be allocated.
inline bool PlainArea(AreaInst *&area, UINT16 r, UINT16 g, UINT16 b) {
    area = AllocAreaInst();
    if (!area) return false;
    Paint(area->color, r, g, b);
    area->nHatch = 0;
    return true;
}

// A white background behind the whole chart.
inline bool WhiteBackground(Graph *graph) { return PlainArea(graph->objAreas[1], 0xFFFF, 0xFFFF, 0xFFFF); }

// The dump's one argument, the folder it writes into; false (after the
// usage line) when it is not given alone.
inline bool OutputDirectory(int argc, char **argv, const char *program, std::string *dir) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", program);
        return false;
    }
    *dir = argv[1];
    return true;
}

// A 640 x 480 environment in which a dry run of the graph has laid it out
// and left its detection nodes, or null (nothing left allocated).
inline DrawEnvironment *DryRun640(Graph *graph) {
    DrawEnvironment *env = AllocDrawEnvPtr(nullptr, 0);
    if (!env) return nullptr;
    const Rect32 dest{0, 0, 639, 479};
    DESetDestRect(env, &dest);
    if (DryRunTheGraph(env, graph, 1, 1, 1) == 1) return env;
    FreeDrawEnvPtr(env);
    return nullptr;
}

// A new graph of the type over the host's values, or null.
inline Graph *NewHostGraph(const char *type, INT16 rows, INT16 columns,
                           INT16 (*value)(INT16, INT16, REAL *, void *)) {
    Graph *graph = AllocGraphPtr();
    GraphDataInfo info{};
    info.pfnValue = value;
    info.nPages = 1;
    info.nRows = rows;
    info.nColumns = columns;
    if (graph && SetGraphType(graph, GetGraphTypeIndexFromName(type), type) == 0 &&
        SetGraphDataInfo(graph, &info) == 0)
        return graph;
    if (graph) FreeGraphPtr(graph);
    return nullptr;
}

// Series colours without hatching, with borders of the same colour so that
// every pixel of a series' shape is its colour; false when the colours
// cannot be bound.
inline bool PaintSeries(Graph *graph, const UINT16 (*colours)[3], INT16 n) {
    if (BindColors(graph, n) != 0 || BindBorders(graph, 2 * n) != 0) return false;
    for (INT16 s = 0; s < n; ++s) {
        AreaInst *a = graph->LObj.colors.items[s];
        Paint(a->color, colours[s][0], colours[s][1], colours[s][2]);
        a->nHatch = 0;
        Paint(static_cast<LineInst *>(graph->LObj.borders.items[s])->color, colours[s][0], colours[s][1],
              colours[s][2], true);
    }
    return true;
}

// Device rectangle of a node, or false when there is none.
inline bool DeviceBounds(DrawEnvironment *env, Graph *graph, INT16 id, INT16 series, INT16 group, Rect32 *out) {
    DetNodeRef ref{};
    if (GetDetNode(graph, id, series, group, 0, &ref) != 1) return false;
    *out = LockDetNodeRef(&ref)->bounds;
    vdRect(env, out);
    return true;
}

// A dump's whole run: per chart name the graph `build` makes is laid out by
// a dry run, `facts` writes what it predicts into expected.txt, and the
// graph is exported as NAME.gif; the process status.
template <typename Build, typename Facts>
int DumpCharts(int argc, char **argv, const char *program, std::initializer_list<const char *> names, Build build,
               Facts facts) {
    std::string dir;
    if (!OutputDirectory(argc, argv, program, &dir)) return 2;
    FILE *f = std::fopen((dir + "/expected.txt").c_str(), "w");
    if (!f) return 1;
    int result = 0;
    for (const char *name : names) {
        Graph *graph = build(std::string(name));
        DrawEnvironment *env = graph ? DryRun640(graph) : nullptr;
        if (!env) {
            if (graph) FreeGraphPtr(graph);
            result = 1;
            break;
        }
        facts(f, env, graph, std::string(name));
        FreeDrawEnvPtr(env);
        const INT16 status = ExportGIF(graph, (dir + "/" + name + ".gif").c_str(), 640, 480, 0, 0, nullptr, 1);
        FreeGraphPtr(graph);
        if (status != 0) {
            result = 1;
            break;
        }
    }
    std::fclose(f);
    return result;
}

}  // namespace imagedump
