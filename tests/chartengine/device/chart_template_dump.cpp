// Writes a chart template (a chart file saved without its data sheet) that
// a host lays over its own data: a line chart whose first series is drawn
// as an area and whose second as bars, on a white background, with its own
// series colours. chartexport --template shows it; the chart-file checks
// read it. With --rich DIRECTORY it writes instead the saved files that
// seed the chart-file fuzzer: a chart with a two-page data sheet and one
// annotation of every type, with and without record terms, and as a
// template.
#include <cstdio>
#include <initializer_list>

#include <string>

#include "chart_fixture.h"
#include "graph.h"
#include "image_dump.h"

namespace {

constexpr INT16 kSeries = 4;
const UINT16 kColours[kSeries][3] = {
    {0x2E2E, 0x8B8B, 0x5757}, {0xE0E0, 0x7A7A, 0x1F1F}, {0x3A3A, 0x4E4E, 0xB0B0}, {0x9999, 0x2222, 0x6666}};

Graph *MakeTemplate() {
    Graph *graph = AllocGraphPtr();
    if (!graph || SetGraphType(graph, GetGraphTypeIndexFromName("Lines"), "Lines") != 0) return graph;
    graph->LObj.bColorBySeries = 1;
    graph->objAreas[1] = AllocAreaInst();
    if (!graph->objAreas[1] || BindColors(graph, kSeries) != 0 || BindBorders(graph, 2 * kSeries) != 0 ||
        !VarResize(graph->DLObj.serDepLook, kSeries))
        return graph;
    imagedump::Paint(graph->objAreas[1]->color, 0xFFFF, 0xFFFF, 0xFFFF);
    graph->objAreas[1]->nHatch = 0;
    for (INT16 s = 0; s < kSeries; ++s) {
        AreaInst *a = graph->LObj.colors.items[s];
        imagedump::Paint(a->color, kColours[s][0], kColours[s][1], kColours[s][2]);
        a->nHatch = 0;
        for (INT16 b : {s, static_cast<INT16>(s + kSeries)})
            imagedump::Paint(static_cast<LineInst *>(graph->LObj.borders.items[b])->color, kColours[s][0],
                             kColours[s][1], kColours[s][2], true);
    }
    graph->DLObj.serDepLook.items[0].nRiserKind = 2;   // an area
    graph->DLObj.serDepLook.items[1].nRiserKind = 1;   // bars
    return graph;
}

int SaveRich(const std::string &dir) {
    Graph *graph = MakeTemplate();
    if (!graph || !chartfixture::AddSheetAndLevels(graph)) {
        FreeGraphPtr(graph);
        return 1;
    }
    chartfixture::AddAnnotations(graph);
    PostInitLook(graph);
    const struct {
        const char *name;
        INT32 flags;
        INT16 term;
    } files[] = {{"rich.tgf", 255, 0}, {"rich_terms.tgf", 255, 1}, {"rich_template.tgf", 223, 1}};
    INT16 status = 0;
    for (const auto &f : files)
        if (status == 0) status = Save_TIFFGraph(graph, f.flags, 1, f.term, (dir + "/" + f.name).c_str());
    FreeGraphPtr(graph);
    if (status != 0) std::fprintf(stderr, "chart_template_dump: %s: not saved (status %d)\n", dir.c_str(), status);
    return status != 0;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc == 3 && std::string(argv[1]) == "--rich") return SaveRich(argv[2]);
    if (argc != 2) {
        std::fprintf(stderr, "usage: chart_template_dump OUTPUT.tgf | --rich DIRECTORY\n");
        return 2;
    }
    Graph *graph = MakeTemplate();
    if (!graph || VarCount(graph->DLObj.serDepLook) != kSeries) {
        std::fprintf(stderr, "chart_template_dump: the template could not be made\n");
        FreeGraphPtr(graph);
        return 1;
    }
    const INT16 status = Save_TIFFGraph(graph, 223, 1, 1, argv[1]);
    FreeGraphPtr(graph);
    if (status != 0) {
        std::fprintf(stderr, "chart_template_dump: %s: not saved (status %d)\n", argv[1], status);
        return 1;
    }
    return 0;
}
