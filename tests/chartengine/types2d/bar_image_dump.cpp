// Exports a 640 x 480 side-by-side bar chart of 3 series by 4 groups with
// a legend as a GIF and writes beside it the settings the bars follow (the
// fixed value scale and the gap between groups) and, from the detection
// nodes of a dry run of the same graph, where the plot frame, the major grid
// lines and the legend's frame lie in device pixels; check_bar_image.py
// works out each bar's box from the frame, the scale and the values itself,
// decodes the GIF with PIL and compares.
#include <cstdio>
#include <string>

#include "drawenv.h"
#include "graph.h"
#include "image_dump.h"

namespace {

using imagedump::DeviceBounds;
using imagedump::Paint;

constexpr INT16 kSeries = imagedump::kDumpSeries, kGroups = 4;
using imagedump::kColours;
// The value scale and the gap between groups (percent of a group's slot);
// the bars touch within their group.
constexpr REAL kScaleMin = 0, kScaleMax = 60;
constexpr INT16 kGapPercent = 40;

// check_bar_image.py knows this formula too.
INT16 Value(INT16 row, INT16 column, REAL *value, void *) {
    if (row < 0 || column < 0 || row >= kSeries || column >= kGroups) return 0;
    *value = 10 + (37 * row + 13 * column) % 50;
    return 1;
}

}  // namespace

int main(int argc, char **argv) {
    std::string dir;
    if (!imagedump::OutputDirectory(argc, argv, "bar_image_dump", &dir)) return 2;
    Graph *graph = imagedump::NewHostGraph("Bars", kSeries, kGroups, Value);
    if (!graph) return 1;
    graph->opt2D.nRiserLayout = 2;
    graph->opt2D.nGap = kGapPercent;
    graph->opt2D.nOverlap = 0;
    ScaleSettings &scale = graph->DLObj.scales[1];
    scale.nScaleMode = 1;
    scale.fManualMin = kScaleMin;
    scale.fManualMax = kScaleMax;
    graph->LObj.bColorBySeries = 1;
    graph->LObj.rcFrame = {-13000, 14000, 8000, -13000};
    // The legend right of the plot, framed in magenta on white.
    graph->attr.legend.flags = 1;
    graph->attr.legend.box = {9500, 9000, 15800, 1000};
    graph->LObj.fonts[kFontLegend].nSize = 500;
    if (!imagedump::PlainArea(graph->objAreas[6], 0xFFFF, 0xFFFF, 0xFFFF)) return 1;
    graph->objLines[6] = AllocLineInst();
    if (!graph->objLines[6]) return 1;
    Paint(graph->objLines[6]->color, 0xFFFF, 0, 0xFFFF, true);
    if (!imagedump::WhiteBackground(graph)) return 1;
    if (!imagedump::PaintSeries(graph, kColours, kSeries)) return 1;
    Paint(static_cast<LineInst *>(graph->LObj.lineTable.items[0])->color, 0, 0, 0, true);
    Paint(static_cast<LineInst *>(graph->LObj.lineTable.items[1])->color, 0xC0C0, 0xC0C0, 0xC0C0, true);

    DrawEnvironment *env = imagedump::DryRun640(graph);
    if (!env) return 1;
    FILE *f = std::fopen((dir + "/expected.txt").c_str(), "w");
    if (!f) return 1;
    std::fprintf(f, "layout %d %d %g %g %d\n", kSeries, kGroups, kScaleMin, kScaleMax, kGapPercent);
    for (INT16 s = 0; s < kSeries; ++s)
        std::fprintf(f, "series %d %d %d %d\n", s, kColours[s][0] >> 8, kColours[s][1] >> 8, kColours[s][2] >> 8);
    Rect32 frame{};
    if (!DeviceBounds(env, graph, 2, -3, -3, &frame)) return 1;
    std::fprintf(f, "frame %d %d %d %d\n", frame.left, frame.top, frame.right, frame.bottom);
    Rect32 legend{};
    if (!DeviceBounds(env, graph, 6, -3, -3, &legend)) return 1;
    std::fprintf(f, "legend %d %d %d %d\n", legend.left, legend.top, legend.right, legend.bottom);
    for (INT16 s = 0; s < kSeries; ++s) {
        Rect32 r{};
        if (!DeviceBounds(env, graph, 8, s, -3, &r)) return 1;
        std::fprintf(f, "marker %d %d %d %d %d %d %d\n", kColours[s][0] >> 8, kColours[s][1] >> 8,
                     kColours[s][2] >> 8, r.left, r.top, r.right, r.bottom);
    }
    // The major grid lines between the ends (the frame's border has none).
    for (INT16 k = 1; k < 32; ++k) {
        Rect32 r{};
        if (!DeviceBounds(env, graph, 297, k, k, &r)) break;
        std::fprintf(f, "grid %d\n", (r.top + r.bottom) / 2);
    }
    std::fclose(f);
    const INT16 status = ExportGIF(graph, (dir + "/bars.gif").c_str(), 640, 480, 0, 0, nullptr, 1);
    FreeDrawEnvPtr(env);
    FreeGraphPtr(graph);
    return status == 0 ? 0 : 1;
}
