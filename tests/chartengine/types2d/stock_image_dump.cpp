// Exports a candlestick chart as a GIF and writes beside it where the
// inside of each candle body must lie in device pixels, predicted from the
// value axis a dry run lays out and the category slots (not from what the
// drawer drew); check_stock_image.py decodes it with PIL and compares.
// candles.gif: one series, a rising candle (open 20, close 60) and a
// falling one (open 70, close 30), bodies 2000 units wide.
#include <cstdio>
#include <string>

#include "drawenv.h"
#include "graph.h"
#include "image_dump.h"

namespace {

using imagedump::kColours;

constexpr INT16 kPeriods = 2, kItems = 4;
constexpr REAL kPrices[kPeriods][kItems] = {{80, 10, 20, 60}, {90, 15, 70, 30}};  // high, low, open, close
constexpr INT16 kBodyWidth = 2000;

INT16 Price(INT16 row, INT16 column, REAL *value, void *) {
    if (row != 0 || column < 0 || column >= kPeriods * kItems) return 0;
    *value = kPrices[column / kItems][column % kItems];
    return 1;
}

INT32 Along(const NumAxis &axis, REAL v, INT32 from, INT32 length) {
    return from + static_cast<INT32>((v - axis.fDrawStart) / (axis.fDrawEnd - axis.fDrawStart) * length);
}

Rect32 Device(DrawEnvironment *env, INT32 left, INT32 top, INT32 right, INT32 bottom) {
    Rect32 r{left, top, right, bottom};
    vdRect(env, &r);
    return r;
}

}  // namespace

int main(int argc, char **argv) {
    std::string dir;
    if (!imagedump::OutputDirectory(argc, argv, "stock_image_dump", &dir)) return 2;
    Graph *graph = imagedump::NewHostGraph("VJapaneseStock", 1, kPeriods * kItems, Price);
    if (!graph) return 1;
    graph->DLObj.nFormatVariant = 3;   // open and close present
    graph->LObj.rcFrame = {-13000, 14000, 15000, -13000};
    graph->stock.nBarWidth = kBodyWidth;
    if (!imagedump::WhiteBackground(graph) || !imagedump::PaintSeries(graph, kColours, 1)) return 1;
    DrawEnvironment *env = imagedump::DryRun640(graph);
    if (!env) return 1;
    FILE *f = std::fopen((dir + "/expected.txt").c_str(), "w");
    if (!f) return 1;
    std::fprintf(f, "candles colour %d %d %d\n", kColours[0][0] >> 8, kColours[0][1] >> 8, kColours[0][2] >> 8);
    std::fprintf(f, "candles background 255 255 255\n");
    const NumAxis &y = graph->LObj.axes[kAxisY1];
    const Box16 b = graph->LObj.rcFrame;
    OrdSpacing slots{};
    SetOrdSpacing(graph, &slots, 1, kPeriods, static_cast<INT16>(b.right - b.left), 0);
    for (INT16 g = 0; g < kPeriods; ++g) {
        INT16 x = 0;
        NumWhereOrd(&slots, 0, g, &x);
        const REAL open = kPrices[g][2], close = kPrices[g][3];
        const INT32 top = Along(y, open > close ? open : close, b.bottom, b.top - b.bottom);
        const INT32 bottom = Along(y, open > close ? close : open, b.bottom, b.top - b.bottom);
        const INT32 cx = b.left + x;
        const Rect32 d = Device(env, cx - kBodyWidth / 2, top, cx + kBodyWidth / 2, bottom);
        std::fprintf(f, "candles body %d %d %d %d %d\n", open < close ? 1 : 0, d.left, d.top, d.right, d.bottom);
    }
    std::fclose(f);
    FreeDrawEnvPtr(env);
    const INT16 status = ExportGIF(graph, (dir + "/candles.gif").c_str(), 640, 480, 0, 0, nullptr, 1);
    FreeGraphPtr(graph);
    return status == 0 ? 0 : 1;
}
