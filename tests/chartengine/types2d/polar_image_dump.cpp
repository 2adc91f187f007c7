// Exports radar and polar charts as 640 x 480 GIFs and writes beside them
// the device circle, the start angle and the axis scales a dry run of the
// same graph lays out; check_polar_image.py predicts from these where the
// points must lie and decodes the images with PIL.
// radar.gif: one series at the radial maximum in every group (a line only).
// polar.gif: markers of one series at four angles over a logarithmic radius.
// filled.gif and stacked.gif: a filled and a stacked radar of three series
// (colours one a line, by series).
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "drawenv.h"
#include "graph.h"
#include "image_dump.h"

namespace {

using imagedump::kColours;

constexpr INT16 kGroups = 7, kStartDegrees = 30;
constexpr REAL kFull = 100;
const std::vector<std::pair<REAL, REAL>> kPolarPoints = {{20, 2}, {110, 30}, {200, 300}, {290, 800}};

INT16 FullValue(INT16 row, INT16 column, REAL *value, void *) {
    if (row != 0 || column < 0 || column >= kGroups) return 0;
    *value = kFull;
    return 1;
}

INT16 PolarValue(INT16 row, INT16 column, REAL *value, void *) {
    const INT16 n = static_cast<INT16>(2 * kPolarPoints.size());
    if (row != 0 || column < 0 || column >= n) return 0;
    *value = column % 2 ? kPolarPoints[column / 2].second : kPolarPoints[column / 2].first;
    return 1;
}

INT16 BandValue(INT16 row, INT16 column, REAL *value, void *) {
    if (row < 0 || row >= imagedump::kDumpSeries || column < 0 || column >= kGroups) return 0;
    *value = 10 + 6 * row + 4 * ((column * (row + 2)) % 5);
    return 1;
}

Graph *RoundGraph(const char *type, INT16 rows, INT16 columns, INT16 (*value)(INT16, INT16, REAL *, void *)) {
    Graph *graph = imagedump::NewHostGraph(type, rows, columns, value);
    if (!graph) return nullptr;
    graph->LObj.bColorBySeries = 1;
    graph->LObj.rcFrame = {-12000, 12000, 12000, -12000};
    graph->file.l2081[11] = kStartDegrees;
    graph->polar.spokeMasks[0] = 4;   // the radial scale up from the centre
    // Grey grid lines, black labels large enough to read.
    const VarArray<HandlePtr<LineInst>> &lines = graph->LObj.lineTable;
    for (INT32 i = 0; i < VarCount(lines); ++i)
        if (lines.items[i]) imagedump::Paint(static_cast<LineInst *>(lines.items[i])->color, 0xA0A0, 0xA0A0, 0xA0A0, true);
    UINT16 black[3] = {0, 0, 0};
    INT16 size = 450;
    bool labelled = true;
    for (INT16 id : {272, 290, 296})
        labelled = labelled && SetObjectAttr(graph, id, -3, -3, 474, black) == 1 &&
                   SetObjectAttr(graph, id, -3, -3, 482, &size) == 1;
    if (!labelled || !imagedump::WhiteBackground(graph) || !imagedump::PaintSeries(graph, kColours, rows) ||
        !VarResize(graph->LObj.seriesStyles, rows)) {
        FreeGraphPtr(graph);
        return nullptr;
    }
    return graph;
}

void Manual(ScaleSettings &s, REAL low, REAL high, bool log) {
    s.nScaleMode = 1;
    s.fManualMin = low;
    s.fManualMax = high;
    s.bLog = log ? 1 : 0;
}

Graph *Build(const std::string &name) {
    if (name == "radar") {
        Graph *graph = RoundGraph("Radar", 1, kGroups, FullValue);
        if (!graph) return nullptr;
        graph->LObj.seriesStyles.items[0] = 2;   // line only
        Manual(graph->DLObj.scales[1], 0, kFull, false);
        return graph;
    }
    if (name == "polar") {
        Graph *graph = RoundGraph("Polar", 1, static_cast<INT16>(2 * kPolarPoints.size()), PolarValue);
        if (!graph) return nullptr;
        graph->LObj.seriesStyles.items[0] = 1;   // markers (and the line)
        Manual(graph->DLObj.scales[0], 0, 360, false);
        Manual(graph->DLObj.scales[1], 1, 1000, true);
        // Round markers, so their centres are plain to find.
        if (BindShapes(graph, 1) != 0) {
            FreeGraphPtr(graph);
            return nullptr;
        }
        graph->LObj.riserShapes.items[0] = 23;
        // A black outline parts each marker from the solid series line.
        imagedump::Paint(static_cast<LineInst *>(graph->LObj.borders.items[0])->color, 0, 0, 0, true);
        return graph;
    }
    Graph *graph = RoundGraph(name == "filled" ? "URadarArea" : "Radar", imagedump::kDumpSeries, kGroups, BandValue);
    if (graph && name == "stacked") graph->opt2D.nRiserLayout = 1;
    return graph;
}

// Scale ends as millionths, the facts being integers.
INT32 Millionths(REAL v) { return static_cast<INT32>(std::lround(v * 1e6)); }

void Facts(FILE *f, DrawEnvironment *env, Graph *graph, const std::string &name) {
    Rect32 circle;
    const Box16 box = PerfectCircle(env, &graph->LObj.rcFrame);
    xBoxToRect(&circle, &box);
    vdRect(env, &circle);
    const char *n = name.c_str();
    for (const auto &c : kColours) std::fprintf(f, "%s colour %d %d %d\n", n, c[0] >> 8, c[1] >> 8, c[2] >> 8);
    std::fprintf(f, "%s circle %d %d %d %d\n", n, circle.left, circle.top, circle.right, circle.bottom);
    std::fprintf(f, "%s start %d\n", n, kStartDegrees);
    if (name == "radar") {
        const NumAxis &y = graph->LObj.axes[kAxisY1];
        std::fprintf(f, "%s groups %d\n", n, kGroups);
        std::fprintf(f, "%s radial %d %d %d\n", n, Millionths(y.fDrawStart), Millionths(y.fDrawEnd),
                     Millionths(kFull));
    } else if (name == "polar") {
        const NumAxis &a = graph->LObj.axes[kAxisXValue], &y = graph->LObj.axes[kAxisY1];
        std::fprintf(f, "%s angular %d %d\n", n, Millionths(a.fDrawStart), Millionths(a.fDrawEnd));
        std::fprintf(f, "%s radial %d %d\n", n, Millionths(y.fDrawStart), Millionths(y.fDrawEnd));
        for (const auto &p : kPolarPoints)
            std::fprintf(f, "%s point %d %d\n", n, Millionths(p.first), Millionths(p.second));
    }
}

}  // namespace

int main(int argc, char **argv) {
    return imagedump::DumpCharts(argc, argv, "polar_image_dump", {"radar", "polar", "filled", "stacked"}, Build, Facts);
}
