// The monthly revenue chart drawn by gdchart 0.11 through its public
// header, beside RevenueByMonth and Revenue100Files in gif_bench.cpp: the
// same chart, size, colours and bar layout, and per iteration the whole
// drawing, encoding and GIF file write (of one file, or of 100).
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "gif_files.h"

// The headers define the library's option variables (the pie's and the
// TrueType ones too, as the Debian build expects them) in the one program
// that includes them; they must keep their C names and stay visible to it.
#pragma GCC visibility push(default)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-variable"
#pragma GCC diagnostic ignored "-Wwrite-strings"
#define HAVE_LIBFREETYPE 1
extern "C" {
#include <gdc.h>
#include <gdchart.h>
#include <gdcpie.h>
}
#pragma GCC diagnostic pop
#pragma GCC visibility pop

namespace {

constexpr int kSets = 4;
constexpr int kPoints = 12;

// The chart's settings in gdchart's option variables; the arrays must
// outlive the drawing.
struct GdchartRevenue {
    char months[kPoints][4] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char title[17] = "Revenue by month";
    char *labels[kPoints];
    float data[kSets * kPoints];
    unsigned long colours[kSets] = {0x3366CC, 0xDC3912, 0xFF9900, 0x109618};

    GdchartRevenue() {
        for (int g = 0; g < kPoints; ++g) labels[g] = months[g];
        for (int s = 0; s < kSets; ++s)
            for (int g = 0; g < kPoints; ++g) data[s * kPoints + g] = static_cast<float>(10 + (37 * s + 13 * g) % 50);
        GDC_image_type = GDC_GIF;
        GDC_title = title;
        GDC_BGColor = 0xFFFFFF;
        GDC_GridColor = 0xC0C0C0;
        GDC_LineColor = 0x000000;
        GDC_SetColor = colours;
        GDC_stack_type = GDC_STACK_BESIDE;
    }
    ~GdchartRevenue() {
        GDC_SetColor = nullptr;
        GDC_title = nullptr;
    }
    // False when the file cannot be written.
    bool Write(const char *path) {
        FILE *out = std::fopen(path, "wb");
        if (!out) return false;
        benchmark::DoNotOptimize(GDC_out_graph(640, 480, out, GDC_BAR, kPoints, labels, kSets, data, nullptr));
        std::fclose(out);
        return true;
    }
};

void GdchartRevenueByMonth(benchmark::State &state) {
    GdchartRevenue chart;
    char path[] = "/tmp/vq_bench_gdchart_XXXXXX";
    const int fd = mkstemp(path);
    if (fd >= 0) close(fd);
    for (auto _ : state) {
        if (!chart.Write(path)) {
            state.SkipWithError("cannot write the GIF file");
            break;
        }
    }
    struct stat info {};
    if (stat(path, &info) == 0) state.counters["bytes"] = static_cast<double>(info.st_size);
    std::remove(path);
}
BENCHMARK(GdchartRevenueByMonth);

// gdchart writing the same 100 files as Revenue100Files.
void GdchartRevenue100Files(benchmark::State &state) {
    GdchartRevenue chart;
    GifFiles files("vq_bench_gdchart");
    if (!files.Made()) state.SkipWithError("no folder for the files");
    for (auto _ : state)
        for (const std::string &path : files.Paths())
            if (!chart.Write(path.c_str())) state.SkipWithError("cannot write the GIF file");
}
BENCHMARK(GdchartRevenue100Files)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
