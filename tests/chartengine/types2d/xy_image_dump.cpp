// Exports three 640 x 480 charts as GIFs and writes beside them where their
// parts must lie in device pixels, predicted from the axis scales a dry run
// of the same graph lays out (not from what the drawers drew);
// check_xy_image.py decodes them with PIL and compares.
// scatter.gif: five markers of one series. bubble.gif: three bubbles whose
// sizes sit at the size axis's minimum, middle and maximum. userline.gif:
// bars with two user lines inside the value range and one beyond it.
#include <cstdio>
#include <string>
#include <vector>

#include "drawenv.h"
#include "graph.h"
#include "image_dump.h"

namespace {

using imagedump::kColours;
using imagedump::Paint;

struct Chart {
    const char *name;
    const char *type;
    INT16 items;                           // values of a point
    std::vector<std::vector<REAL>> points; // one series
};

const Chart kScatter = {"scatter", "Scatter", 2, {{1, 10}, {2, 40}, {3, 25}, {4, 5}, {5, 30}}};
// Sizes at the size axis's ends (10 and 30, set by hand) and between.
const Chart kBubble = {"bubble", "Bubble", 3, {{1, 30, 10}, {3, 10, 30}, {5, 30, 20}}};
constexpr INT16 kMinRadius = 300, kMaxRadius = 1500;
constexpr REAL kSizeMin = 10, kSizeMax = 30;
constexpr UINT16 kDividerColour[3] = {0x1010, 0x9696, 0x1818};

const Chart *gChart = nullptr;

INT16 PointValue(INT16 row, INT16 column, REAL *value, void *) {
    const INT16 n = static_cast<INT16>(gChart->points.size() * gChart->items);
    if (row != 0 || column < 0 || column >= n) return 0;
    *value = gChart->points[column / gChart->items][column % gChart->items];
    return 1;
}

constexpr INT16 kBarSeries = 2, kBarGroups = 4;
INT16 BarValue(INT16 row, INT16 column, REAL *value, void *) {
    if (row < 0 || column < 0 || row >= kBarSeries || column >= kBarGroups) return 0;
    *value = 20 + 15 * row + 10 * column;
    return 1;
}

// The virtual point of a value pair along two axes of the frame, as the
// axes' drawing-order ends place it.
REAL Along(const NumAxis &axis, REAL v, INT32 from, INT32 length) {
    return from + (v - axis.fDrawStart) / (axis.fDrawEnd - axis.fDrawStart) * length;
}

Rect32 Device(DrawEnvironment *env, INT32 x, INT32 y, INT32 halfHeight = 0) {
    Rect32 r{x, y + halfHeight, x, y - halfHeight};
    vdRect(env, &r);
    return r;
}

Graph *PlainGraph(const char *type, INT16 rows, INT16 columns, INT16 (*value)(INT16, INT16, REAL *, void *)) {
    Graph *graph = imagedump::NewHostGraph(type, rows, columns, value);
    if (!graph) return nullptr;
    graph->LObj.bColorBySeries = 1;
    graph->LObj.rcFrame = {-13000, 14000, 15000, -13000};
    if (!imagedump::WhiteBackground(graph) || !imagedump::PaintSeries(graph, kColours, rows)) {
        FreeGraphPtr(graph);
        return nullptr;
    }
    return graph;
}

Graph *PointGraph(const Chart &chart) {
    gChart = &chart;
    Graph *graph = PlainGraph(chart.type, 1, static_cast<INT16>(chart.points.size() * chart.items), PointValue);
    if (!graph) return nullptr;
    if (!VarResize(graph->LObj.seriesStyles, 1)) return nullptr;
    graph->LObj.seriesStyles.items[0] = 1;   // markers only
    if (chart.items == 3) {
        ScaleSettings &size = graph->DLObj.scales[3];
        size.nScaleMode = 1;
        size.fManualMin = kSizeMin;
        size.fManualMax = kSizeMax;
        graph->bubble.nMinRadius = kMinRadius;
        graph->bubble.nMaxRadius = kMaxRadius;
        // Round bubbles: the ellipse filling the marker's box.
        if (BindShapes(graph, 1) != 0) return nullptr;
        graph->LObj.riserShapes.items[0] = 23;
        // Dividing lines clear of the bubbles: one across at 40 percent of
        // the height, two down at the thirds of the width.
        BubbleLook &b = graph->bubble;
        b.bDividingLines = 1;
        b.nHorzDivisions = 2;
        b.nHorzPercent = 40;
        b.nVertDivisions = 3;
        if (!graph->objLines[2] && !(graph->objLines[2] = AllocLineInst())) return nullptr;
        Paint(graph->objLines[2]->color, kDividerColour[0], kDividerColour[1], kDividerColour[2], true);
    }
    return graph;
}

// Marker or bubble centres (and bubble diameters) from the axes.
void PredictPoints(FILE *f, DrawEnvironment *env, Graph *graph, const Chart &chart) {
    const NumAxis &x = graph->LObj.axes[kAxisXValue], &y = graph->LObj.axes[kAxisY1];
    const Box16 b = graph->LObj.rcFrame;
    for (size_t g = 0; g < chart.points.size(); ++g) {
        const std::vector<REAL> &p = chart.points[g];
        const INT32 vx = static_cast<INT32>(Along(x, p[0], b.left, b.right - b.left));
        const INT32 vy = static_cast<INT32>(Along(y, p[1], b.bottom, b.top - b.bottom));
        if (chart.items == 2) {
            const Rect32 c = Device(env, vx, vy);
            std::fprintf(f, "%s marker %zu %d %d\n", chart.name, g, c.left, c.top);
            continue;
        }
        // The radius grows linearly from the least at the size axis's
        // minimum to the greatest at its maximum; the bubble is round on
        // the device, so its vertical extent gives its diameter.
        const REAL q = (p[2] - kSizeMin) / (kSizeMax - kSizeMin);
        const INT32 r = kMinRadius + static_cast<INT32>(q * (kMaxRadius - kMinRadius));
        const Rect32 d = Device(env, vx, vy, r);
        std::fprintf(f, "%s bubble %zu %d %d %d\n", chart.name, g, d.left, (d.top + d.bottom) / 2,
                     d.bottom - d.top);
    }
    if (chart.items != 3) return;
    // The dividing lines: a row at the percentage of the frame's height, a
    // column at each third of its width (truncated), each across the frame.
    const INT32 height = b.top - b.bottom, width = b.right - b.left;
    const Rect32 low = Device(env, b.left, b.bottom), high = Device(env, b.right, b.top);
    const Rect32 row = Device(env, b.left, b.bottom + graph->bubble.nHorzPercent * height / 100);
    std::fprintf(f, "%s divider %d %d %d 1 %d %d %d\n", chart.name, kDividerColour[0] >> 8, kDividerColour[1] >> 8,
                 kDividerColour[2] >> 8, row.top, low.left, high.left);
    for (INT32 i = 1; i < 3; ++i) {
        const Rect32 column = Device(env, b.left + width * i / 3, b.bottom);
        std::fprintf(f, "%s divider %d %d %d 0 %d %d %d\n", chart.name, kDividerColour[0] >> 8,
                     kDividerColour[1] >> 8, kDividerColour[2] >> 8, column.left, high.top, low.top);
    }
}

constexpr REAL kUserValues[3] = {33, 61, 500};   // the last lies beyond the axis
constexpr UINT16 kUserColours[3][3] = {{0xFFFF, 0, 0xFFFF}, {0xFFFF, 0x8080, 0}, {0, 0xFFFF, 0xFFFF}};

Graph *UserLineGraph() {
    Graph *graph = PlainGraph("Bars", kBarSeries, kBarGroups, BarValue);
    if (!graph) return nullptr;
    graph->opt2D.nRiserLayout = 2;
    // A fixed value range, as an enabled user line would otherwise widen it.
    ScaleSettings &values = graph->DLObj.scales[1];
    values.nScaleMode = 1;
    values.fManualMin = 0;
    values.fManualMax = 100;
    for (INT16 i = 0; i < 3; ++i) {
        UserLine &u = graph->trend.userLines[i];
        u = {};
        u.bEnabled = 1;
        u.nAxis = 0;
        u.value = kUserValues[i];
        Paint(u.line.color, kUserColours[i][0], kUserColours[i][1], kUserColours[i][2], true);
    }
    return graph;
}

void PredictUserLines(FILE *f, DrawEnvironment *env, Graph *graph) {
    const NumAxis &y = graph->LObj.axes[kAxisY1];
    const Box16 b = graph->LObj.rcFrame;
    for (INT16 i = 0; i < 3; ++i) {
        const bool inside = kUserValues[i] >= y.fMin && kUserValues[i] <= y.fMax;
        const INT32 vy = static_cast<INT32>(Along(y, kUserValues[i], b.bottom, b.top - b.bottom));
        const Rect32 row = Device(env, b.left, inside ? vy : b.bottom);
        const Rect32 right = Device(env, b.right, b.bottom);
        std::fprintf(f, "userline line %d %d %d %d %d %d %d\n", i, kUserColours[i][0] >> 8,
                     kUserColours[i][1] >> 8, kUserColours[i][2] >> 8, inside ? row.top : -1, row.left, right.left);
    }
}

}  // namespace

int main(int argc, char **argv) {
    std::string dir;
    if (!imagedump::OutputDirectory(argc, argv, "xy_image_dump", &dir)) return 2;
    FILE *f = std::fopen((dir + "/expected.txt").c_str(), "w");
    if (!f) return 1;
    for (const char *name : {"scatter", "bubble", "userline"}) {
        const std::string which = name;
        const Chart *chart = which == "scatter" ? &kScatter : which == "bubble" ? &kBubble : nullptr;
        Graph *graph = chart ? PointGraph(*chart) : UserLineGraph();
        if (!graph) return 1;
        DrawEnvironment *env = imagedump::DryRun640(graph);
        if (!env) return 1;
        std::fprintf(f, "%s colour %d %d %d\n", name, kColours[0][0] >> 8, kColours[0][1] >> 8, kColours[0][2] >> 8);
        if (chart)
            PredictPoints(f, env, graph, *chart);
        else
            PredictUserLines(f, env, graph);
        FreeDrawEnvPtr(env);
        const INT16 status = ExportGIF(graph, (dir + "/" + name + ".gif").c_str(), 640, 480, 0, 0, nullptr, 1);
        FreeGraphPtr(graph);
        if (status != 0) return 1;
    }
    std::fclose(f);
    return 0;
}
