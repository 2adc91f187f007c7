// Exports one bar with the depth look (angle 37, 70 percent) as a GIF and
// writes beside it the series colour and the device boxes of the bar's
// front, side and top faces from the detection nodes of a dry run;
// check_bar3d_image.py decodes the GIF with PIL and looks inside each face.
#include <cstdio>
#include <string>

#include "drawenv.h"
#include "graph.h"
#include "image_dump.h"

namespace {

INT16 Value(INT16 row, INT16 column, REAL *value, void *) {
    if (row != 0 || column != 0) return 0;
    *value = 60;
    return 1;
}

}  // namespace

int main(int argc, char **argv) {
    std::string dir;
    if (!imagedump::OutputDirectory(argc, argv, "bar3d_image_dump", &dir)) return 2;
    Graph *graph = imagedump::NewHostGraph("Bars", 1, 1, Value);
    if (!graph) return 1;
    graph->opt2D.bDepthLook = 1;
    graph->opt2D.nDepthAngle = 37;
    graph->opt2D.nDepthPercent = 70;
    graph->LObj.rcFrame = {-12000, 12000, 10000, -12000};
    if (!imagedump::WhiteBackground(graph)) return 1;
    if (!imagedump::PaintSeries(graph, imagedump::kColours, 1)) return 1;
    DrawEnvironment *env = imagedump::DryRun640(graph);
    if (!env) return 1;
    FILE *f = std::fopen((dir + "/expected.txt").c_str(), "w");
    if (!f) return 1;
    const UINT16 *c = imagedump::kColours[0];
    std::fprintf(f, "colour %d %d %d\n", c[0], c[1], c[2]);
    const struct {
        const char *name;
        INT16 id;
    } faces[] = {{"front", 286}, {"side", 396}, {"top", 397}};
    for (const auto &face : faces) {
        Rect32 r{};
        if (!imagedump::DeviceBounds(env, graph, face.id, 0, 0, &r)) return 1;
        std::fprintf(f, "%s %d %d %d %d\n", face.name, r.left, r.top, r.right, r.bottom);
    }
    std::fclose(f);
    const INT16 status = ExportGIF(graph, (dir + "/bar3d.gif").c_str(), 640, 480, 0, 0, nullptr, 1);
    FreeDrawEnvPtr(env);
    FreeGraphPtr(graph);
    return status == 0 ? 0 : 1;
}
