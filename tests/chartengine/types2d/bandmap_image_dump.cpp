// A host that draws a special map itself: it binds the chart's data, finds
// its limits and calls SpecMap2D on a 640 x 480 image port, then writes the
// image as bandmap.gif with the engine's GIF writer. Beside it,
// expected.txt gives where each cell and key band must lie in device
// pixels and its colour, predicted from the frame, the legend rectangle and
// the bands the values were chosen for (not from what was drawn);
// check_bandmap_image.py decodes the image with PIL and compares. The
// demo shows the same image.
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "de_export.h"
#include "drawenv.h"
#include "graph.h"
#include "image_dump.h"

namespace {

using imagedump::Paint;

constexpr INT16 kBands = 4;
// Light to dark, one colour per quarter of the 0..100 scale.
constexpr UINT16 kBandColours[kBands][3] = {
    {0xFFFF, 0xEEEE, 0x9999}, {0xFFFF, 0xBBBB, 0x4444}, {0xDDDD, 0x6666, 0x1111}, {0x8888, 0x1111, 0x2222}};
constexpr INT16 kRows = 3, kColumns = 5;
const char *const kRowNames[kRows] = {"North", "Centre", "South"};
const char *const kColumnNames[kColumns] = {"Mon", "Tue", "Wed", "Thu", "Fri"};
constexpr REAL kNaN = std::numeric_limits<REAL>::quiet_NaN();
constexpr REAL kMissing = -1;   // the host has no value
// Each value well inside its band; 100, the scale's end, in the last.
constexpr REAL kValues[kRows][kColumns] = {
    {5, 30, 55, 80, 100}, {12, kMissing, 62, 95, 40}, {kNaN, 20, 45, 70, 99}};
constexpr Box16 kFrame = {-12000, 12000, 8000, -9000};
constexpr Box16 kLegend = {9000, 12000, 15000, -9000};

INT16 Value(INT16 row, INT16 column, REAL *value, void *) {
    if (row < 0 || column < 0 || row >= kRows || column >= kColumns || kValues[row][column] == kMissing) return 0;
    *value = kValues[row][column];
    return 1;
}

INT16 Name(INT16 column, INT16 row, char *text, INT16 size, void *) {
    const char *name = column < 0 && row >= 0 && row < kRows       ? kRowNames[row]
                       : row == -1 && column >= 0 && column < kColumns ? kColumnNames[column]
                                                                       : nullptr;
    if (!name || size < 1) return 0;
    std::snprintf(text, static_cast<size_t>(size), "%s", name);
    return 1;
}

// The band a value was chosen for, or -1 for a cell left empty.
INT16 BandOf(REAL v) {
    if (!(v >= 0 && v <= 100)) return -1;
    return v >= 100 ? kBands - 1 : static_cast<INT16>(v / 25);
}

Graph *MapGraph() {
    Graph *graph = AllocGraphPtr();
    if (!graph) return nullptr;
    GraphDataInfo info{};
    info.pfnValue = Value;
    info.pfnString = Name;
    info.nPages = 1;
    info.nRows = kRows;
    info.nColumns = kColumns;
    if (SetGraphType(graph, GetGraphTypeIndexFromName("SpecMapCell"), "SpecMapCell") != 0 ||
        SetGraphDataInfo(graph, &info) != 0 || !imagedump::WhiteBackground(graph) ||
        BindColors(graph, kBands) != 0 || BindBorders(graph, kBands) != 0) {
        FreeGraphPtr(graph);
        return nullptr;
    }
    graph->LObj.nColorCount = kBands;
    graph->LObj.bBorderMode = 0;
    for (INT16 b = 0; b < kBands; ++b) {
        AreaInst *a = graph->LObj.colors.items[b];
        Paint(a->color, kBandColours[b][0], kBandColours[b][1], kBandColours[b][2]);
        a->nHatch = 0;
        Paint(static_cast<LineInst *>(graph->LObj.borders.items[b])->color, kBandColours[b][0],
              kBandColours[b][1], kBandColours[b][2], true);
    }
    ScaleSettings &scale = graph->DLObj.scales[1];
    scale.nScaleMode = 1;
    scale.fManualMin = 0;
    scale.fManualMax = 100;
    graph->attr.legend.flags = 1;
    graph->attr.legend.box = kLegend;
    return graph;
}

// The host call on bound data with its limits found; its status.
INT16 DrawMap(DrawEnvironment *env, Graph *graph) {
    DataAccess access{};
    INT16 status = AccBindPath(graph->LObj.nTypeIndex, &graph->LObj, &graph->DLObj, &access, &graph->data.storage);
    if (status == 0) status = FindLimits(graph, &access);
    if (status == 0) status = DrawBackgroundLayer(env, graph);
    if (status == 0) status = SpecMap2D(env, graph, &access, kFrame.left, kFrame.top, kFrame.right, kFrame.bottom);
    DestroyLimits(graph, &access);
    AccUnBindPath(&graph->LObj, &graph->DLObj, &access, &graph->data.storage);
    return status;
}

void Predict(FILE *f, DrawEnvironment *env, const char *kind, INT32 index, REAL x, REAL y, INT16 band) {
    Rect32 r{static_cast<INT32>(x), static_cast<INT32>(y), static_cast<INT32>(x), static_cast<INT32>(y)};
    vdRect(env, &r);
    const UINT16 white[3] = {0xFFFF, 0xFFFF, 0xFFFF};
    const UINT16 *c = band < 0 ? white : kBandColours[band];
    std::fprintf(f, "bandmap %s %d %d %d %d %d %d\n", kind, index, r.left, r.top, c[0] >> 8, c[1] >> 8, c[2] >> 8);
}

// Cell centres: columns of equal width from the left, rows of equal height
// from the top. Key bands: the strip inset by 40 percent of the legend's
// width at the sides and 10 percent of its height, band 0 at the top.
void PredictAll(FILE *f, DrawEnvironment *env) {
    const REAL cw = (static_cast<REAL>(kFrame.right) - kFrame.left) / kColumns;
    const REAL ch = (static_cast<REAL>(kFrame.top) - kFrame.bottom) / kRows;
    for (INT16 s = 0; s < kRows; ++s)
        for (INT16 g = 0; g < kColumns; ++g)
            Predict(f, env, "cell", s * kColumns + g, kFrame.left + (g + 0.5) * cw, kFrame.top - (s + 0.5) * ch,
                    BandOf(kValues[s][g]));
    const REAL width = static_cast<REAL>(kLegend.right) - kLegend.left;
    const REAL height = static_cast<REAL>(kLegend.top) - kLegend.bottom;
    const REAL top = kLegend.top - 0.1 * height, step = 0.8 * height / kBands;
    for (INT16 b = 0; b < kBands; ++b)
        Predict(f, env, "key", b, kLegend.left + width / 2, top - (b + 0.5) * step, b);
}

bool WriteGIF(gdImagePtr image, const std::string &path) {
    std::vector<BYTE> bytes;
    {
        vzdevice::ByteSink sink(&bytes);
        if (!vzdevice::GIFWriteImage(sink, image, 1) || !sink.Flush()) return false;
    }
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && written;
}

}  // namespace

int main(int argc, char **argv) {
    std::string dir;
    if (!imagedump::OutputDirectory(argc, argv, "bandmap_image_dump", &dir)) return 2;
    InitInternationalStrings();  // the number formats of the key's labels
    Graph *graph = MapGraph();
    gdImagePtr image = gdImageCreate(640, 480);
    DrawEnvironment *env = AllocDrawEnvPtr(nullptr, 0);
    bool ok = graph && image && env;
    if (ok) {
        const Rect32 dest{0, 0, 639, 479};
        DESetDestRect(env, &dest);
        DESetPortInfo(env, image, kPortKindExport);
        DESetDrawProcs(env, kProcsRasterExport);
        DrawBegin(env);
        const INT16 status = DrawMap(env, graph);
        DrawEnd(env);
        if (status != 0) std::fprintf(stderr, "bandmap_image_dump: SpecMap2D answered %d\n", status);
        ok = status == 0 && WriteGIF(image, dir + "/bandmap.gif");
    }
    FILE *f = ok ? std::fopen((dir + "/expected.txt").c_str(), "w") : nullptr;
    if (f) {
        PredictAll(f, env);
        ok = std::fclose(f) == 0;
    }
    if (env) FreeDrawEnvPtr(env);
    if (image) gdImageDestroy(image);
    if (graph) FreeGraphPtr(graph);
    return ok && f ? 0 : 1;
}
