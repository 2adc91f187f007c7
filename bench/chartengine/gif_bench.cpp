// Our GIF writer (LZW and run-length codes) against libgd's own writer on
// the same finished 640 x 480 palette images, one whole draw-and-export of
// a 640 x 480 chart, and 100 of them into files.
#include <benchmark/benchmark.h>
#include <gd.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "de_export.h"
#include "gif_files.h"
#include "graph.h"
#include "kx_vzsdk.h"
#include "vz_core.h"

namespace {

// A chart-like image: a few colours in large flat areas with lines.
gdImagePtr ChartImage() {
    gdImagePtr im = gdImageCreate(640, 480);
    const int white = gdImageColorAllocate(im, 255, 255, 255);
    const int black = gdImageColorAllocate(im, 0, 0, 0);
    const int bars[3] = {gdImageColorAllocate(im, 200, 40, 40), gdImageColorAllocate(im, 40, 160, 40),
                         gdImageColorAllocate(im, 40, 40, 200)};
    gdImageFilledRectangle(im, 0, 0, 639, 479, white);
    gdImageRectangle(im, 60, 40, 600, 420, black);
    for (int y = 80; y < 420; y += 40) gdImageLine(im, 60, y, 600, y, black);
    for (int g = 0; g < 4; ++g)
        for (int s = 0; s < 3; ++s) {
            const int x = 90 + g * 130 + s * 35;
            gdImageFilledRectangle(im, x, 420 - 60 * (s + g + 1) / 2 - 40, x + 30, 419, bars[s]);
        }
    return im;
}

// Many colours in fine detail: the LZW table fills and resets often.
gdImagePtr BusyImage() {
    gdImagePtr im = gdImageCreate(640, 480);
    for (int i = 0; i < 256; ++i) gdImageColorAllocate(im, i, (i * 7) & 0xFF, (i * 13) & 0xFF);
    unsigned state = 12345;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            state = state * 1103515245u + 12345u;
            gdImageSetPixel(im, x, y, static_cast<int>((state >> 16) & 0xFF));
        }
    return im;
}

void Ours(benchmark::State &state, gdImagePtr (*make)(), INT16 lzw) {
    gdImagePtr im = make();
    std::vector<BYTE> out;
    for (auto _ : state) {
        out.clear();
        vzdevice::ByteSink sink(&out);
        benchmark::DoNotOptimize(vzdevice::GIFWriteImage(sink, im, lzw));
        sink.Flush();
    }
    state.counters["bytes"] = static_cast<double>(out.size());
    gdImageDestroy(im);
}

void Libgd(benchmark::State &state, gdImagePtr (*make)()) {
    gdImagePtr im = make();
    int size = 0;
    for (auto _ : state) {
        void *gif = gdImageGifPtr(im, &size);
        benchmark::DoNotOptimize(gif);
        gdFree(gif);
    }
    state.counters["bytes"] = size;
    gdImageDestroy(im);
}

BENCHMARK_CAPTURE(Ours, chart_lzw, ChartImage, 1);
BENCHMARK_CAPTURE(Ours, chart_runlength, ChartImage, 0);
BENCHMARK_CAPTURE(Libgd, chart, ChartImage);
BENCHMARK_CAPTURE(Ours, busy_lzw, BusyImage, 1);
BENCHMARK_CAPTURE(Ours, busy_runlength, BusyImage, 0);
BENCHMARK_CAPTURE(Libgd, busy, BusyImage);

INT16 Value(INT16 row, INT16 column, REAL *value, void *) {
    *value = row * 10.0 + column + 1.0;
    return 1;
}

// One chart drawn and exported as a GIF into memory.
void DrawAndExport(benchmark::State &state) {
    Graph *graph = AllocGraphPtr();
    GraphDataInfo info{};
    info.pfnValue = Value;
    info.nPages = 1;
    info.nRows = 3;
    info.nColumns = 4;
    SetGraphType(graph, GetGraphTypeIndexFromName("Bars"), "Bars");
    SetGraphDataInfo(graph, &info);
    for (auto _ : state) {
        void *block = nullptr;
        INT32 count = 0;
        benchmark::DoNotOptimize(ExportGIFtoMemory(graph, &block, &count, 640, 480, 0, 0, nullptr, 1));
        _FreePtr(block, "bench", __LINE__);
    }
    FreeGraphPtr(graph);
}
BENCHMARK(DrawAndExport);

// The monthly revenue chart: 12 groups Jan .. Dec, 4 series, series s in
// group g = 10 + ((37 s + 13 g) mod 50), bars side by side, white
// background, grey grid, black lines; per iteration the whole drawing,
// encoding and GIF file write.
const char *const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

INT16 MonthValue(INT16 row, INT16 column, REAL *value, void *) {
    if (row < 0 || row >= 4 || column < 0 || column >= 12) return 0;
    *value = 10 + (37 * row + 13 * column) % 50;
    return 1;
}

INT16 MonthLabel(INT16 column, INT16 row, char *text, INT16 size, void *) {
    if (row == -1 && column >= 0 && column < 12) return static_cast<INT16>(std::snprintf(text, size, "%s", kMonths[column]) > 0);
    if (column < 0 && row >= 0 && row < 4) return static_cast<INT16>(std::snprintf(text, size, "S%d", row + 1) > 0);
    return 0;
}

INT16 MonthTitle(INT16 index, char *text, INT16 size, void *) {
    return index == 0 ? static_cast<INT16>(std::snprintf(text, size, "Revenue by month") > 0) : 0;
}

void Colour(ColorInst &c, UINT32 rgb, bool line) {
    c.nPattern = line ? 0 : vzcore::StaticDefaultArea().color.nPattern;
    c.red = static_cast<UINT16>(((rgb >> 16) & 0xFF) * 257);
    c.green = static_cast<UINT16>(((rgb >> 8) & 0xFF) * 257);
    c.blue = static_cast<UINT16>((rgb & 0xFF) * 257);
}

Graph *RevenueGraph(GraphDataInfo &info) {
    Graph *graph = AllocGraphPtr();
    info = GraphDataInfo{};
    info.pfnValue = MonthValue;
    info.pfnString = MonthLabel;
    info.pfnSummary = MonthTitle;
    info.nPages = 1;
    info.nRows = 4;
    info.nColumns = 12;
    SetGraphType(graph, GetGraphTypeIndexFromName("Bars"), "Bars");
    SetGraphDataInfo(graph, &info);
    graph->opt2D.nRiserLayout = 2;
    graph->LObj.bColorBySeries = 1;
    graph->LObj.showTitle = 1;
    graph->objAreas[1] = AllocAreaInst();
    Colour(graph->objAreas[1]->color, 0xFFFFFF, false);
    const UINT32 series[4] = {0x3366CC, 0xDC3912, 0xFF9900, 0x109618};
    BindColors(graph, 4);
    BindBorders(graph, 8);
    for (int s = 0; s < 4; ++s) {
        Colour(static_cast<AreaInst *>(graph->LObj.colors.items[s])->color, series[s], false);
        Colour(static_cast<LineInst *>(graph->LObj.borders.items[s])->color, 0x000000, true);
    }
    Colour(static_cast<LineInst *>(graph->LObj.lineTable.items[0])->color, 0x000000, true);
    Colour(static_cast<LineInst *>(graph->LObj.lineTable.items[1])->color, 0xC0C0C0, true);
    return graph;
}

void RevenueByMonth(benchmark::State &state) {
    GraphDataInfo info;
    Graph *graph = RevenueGraph(info);
    char path[] = "/tmp/vq_bench_bars_XXXXXX";
    const int fd = mkstemp(path);
    if (fd >= 0) close(fd);
    for (auto _ : state) benchmark::DoNotOptimize(ExportGIF(graph, path, 640, 480, 0, 0, nullptr, 1));
    std::remove(path);
    FreeGraphPtr(graph);
}
BENCHMARK(RevenueByMonth);

// The monthly revenue chart written to 100 GIF files by `write` (false
// when a file is not written); wall time, since a file's cost is partly
// the disk's.
template <typename Write>
void RevenueToHundredFiles(benchmark::State &state, const char *stem, Write write) {
    GraphDataInfo info;
    Graph *graph = RevenueGraph(info);
    GifFiles files(stem);
    if (!files.Made()) state.SkipWithError("no folder for the files");
    for (auto _ : state)
        for (const std::string &path : files.Paths())
            if (!write(graph, path.c_str())) state.SkipWithError("not written");
    FreeGraphPtr(graph);
}

// Exported through the C interface, as a host writing a report's images
// does. Beside GdchartRevenue100Files.
void Revenue100Files(benchmark::State &state) {
    RevenueToHundredFiles(state, "vq_bench_ours", [](Graph *graph, const char *path) {
        return ExportGIF(graph, path, 640, 480, 0, 0, nullptr, 1) == 0;
    });
}
BENCHMARK(Revenue100Files)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same bytes drawn into memory and written by a plain fopen and fwrite:
// what the whole-file save costs above it.
void Revenue100FilesPlainWrite(benchmark::State &state) {
    RevenueToHundredFiles(state, "vq_bench_plain", [](Graph *graph, const char *path) {
        void *block = nullptr;
        INT32 count = 0;
        if (ExportGIFtoMemory(graph, &block, &count, 640, 480, 0, 0, nullptr, 1) != 0) return false;
        FILE *out = std::fopen(path, "wb");
        bool written = out && std::fwrite(block, 1, static_cast<size_t>(count), out) == static_cast<size_t>(count);
        if (out && std::fclose(out) != 0) written = false;
        _FreePtr(block, "bench", __LINE__);
        return written;
    });
}
BENCHMARK(Revenue100FilesPlainWrite)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
