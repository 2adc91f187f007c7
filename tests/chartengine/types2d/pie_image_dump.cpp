// Exports a flat round pie of three series 1, 1, 2 as a 640 x 480 GIF and
// writes beside it each slice's colour and the pie's device box from a dry
// run of the same graph; check_pie_image.py counts the colours with PIL.
#include <algorithm>
#include <cstdio>
#include <string>

#include "drawenv.h"
#include "graph.h"
#include "image_dump.h"

namespace {

using imagedump::DeviceBounds;
using imagedump::Paint;

constexpr INT16 kSeries = imagedump::kDumpSeries;
using imagedump::kColours;
const REAL kValues[kSeries] = {1, 1, 2};

// Serves one column with a row per series. Returning 0 for any other cell leaves *value untouched.
INT16 Value(INT16 row, INT16 column, REAL *value, void *) {
    if (row < 0 || column != 0 || row >= kSeries) return 0;
    *value = kValues[row];
    return 1;
}

}  // namespace

int main(int argc, char **argv) {
    std::string dir;
    if (!imagedump::OutputDirectory(argc, argv, "pie_image_dump", &dir)) return 2;
    Graph *graph = imagedump::NewHostGraph("Pie", kSeries, 1, Value);
    if (!graph) return 1;
    graph->opt2D.nRiserLayout = 0;
    graph->LObj.bColorBySeries = 1;
    // A square frame, 24000 units a side, with top above bottom because y grows upwards here.
    graph->LObj.rcFrame = {-12000, 12000, 12000, -12000};
    PieLook &pie = graph->LObj.pie;
    pie.nPieDepth10 = 0;
    pie.nPieTilt = 0;
    pie.bPieRound = 1;
    pie.bPieGroupTitles = 0;
    // A shadow would add pixels that belong to no slice.
    graph->opt2D.bDropShadow = 0;
    if (!imagedump::WhiteBackground(graph)) return 1;
    if (!imagedump::PaintSeries(graph, kColours, kSeries)) return 1;

    // Runs after every setting above, so the bounds read from env describe the same pie that is
    // exported below.
    DrawEnvironment *env = imagedump::DryRun640(graph);
    if (!env) return 1;
    FILE *f = std::fopen((dir + "/expected.txt").c_str(), "w");
    if (!f) return 1;
    // Starts inside out, so the first slice's bounds replace all four sides.
    Rect32 box{32767, 32767, -32768, -32768};
    for (INT16 s = 0; s < kSeries; ++s) {
        Rect32 r{};
        if (!DeviceBounds(env, graph, 341, s, 0, &r)) return 1;
        // Each slice's sides are ordered first, since top may be the larger number.
        box = {std::min(box.left, std::min(r.left, r.right)), std::min(box.top, std::min(r.top, r.bottom)),
               std::max(box.right, std::max(r.left, r.right)), std::max(box.bottom, std::max(r.top, r.bottom))};
        // The shift keeps the high byte of a 16-bit channel: 0xA0A0 becomes 160. Values 1, 1, 2
        // mean a quarter, a quarter and a half of the pie.
        std::fprintf(f, "slice %d %d %d %g\n", kColours[s][0] >> 8, kColours[s][1] >> 8, kColours[s][2] >> 8,
                     kValues[s]);
    }
    std::fprintf(f, "box %d %d %d %d\n", box.left, box.top, box.right, box.bottom);
    std::fclose(f);
    // The size must match the dry run's, or the box would not fit the image.
    const INT16 status = ExportGIF(graph, (dir + "/pie.gif").c_str(), 640, 480, 0, 0, nullptr, 1);
    FreeDrawEnvPtr(env);
    FreeGraphPtr(graph);
    return status == 0 ? 0 : 1;
}
