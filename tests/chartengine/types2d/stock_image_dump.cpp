// Exports a candlestick chart as a GIF and writes beside it where the
// inside of each candle body must lie in device pixels, predicted from the
// value axis a dry run lays out and the category slots (not from what the
// drawer drew); check_stock_image.py decodes it with PIL and compares.
// candles.gif: one series, a rising candle (open 20, close 60) and a
// falling one (open 70, close 30), bodies 2000 units wide. ohlc.gif: the
// same prices as high-low bars, where the middle of each open and close
// tick must lie.
#include <algorithm>
#include <cstdio>
#include <string>

#include "drawenv.h"
#include "graph.h"
#include "image_dump.h"

namespace {

using imagedump::kColours;

constexpr INT16 kPeriods = 2, kItems = 4;
constexpr REAL kPrices[kPeriods][kItems] = {{80, 10, 20, 60}, {90, 15, 70, 30}};  // high, low, open, close
constexpr INT16 kBodyWidth = 2000, kTickLength = 1600, kTickThickness = 400;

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

// A graph of the prices, open and close present, in the series colour on
// white; null when it cannot be made.
Graph *PriceGraph(const char *type) {
    Graph *graph = imagedump::NewHostGraph(type, 1, kPeriods * kItems, Price);
    if (!graph) return nullptr;
    graph->DLObj.nFormatVariant = 3;
    graph->LObj.rcFrame = {-13000, 14000, 15000, -13000};
    graph->stock.nBarWidth = kBodyWidth;
    graph->stock.nTickLength = kTickLength;
    graph->stock.nTickThickness = kTickThickness;
    if (imagedump::WhiteBackground(graph) && imagedump::PaintSeries(graph, kColours, 1)) return graph;
    FreeGraphPtr(graph);
    return nullptr;
}

int main(int argc, char **argv) {
    std::string dir;
    if (!imagedump::OutputDirectory(argc, argv, "stock_image_dump", &dir)) return 2;
    FILE *f = std::fopen((dir + "/expected.txt").c_str(), "w");
    if (!f) return 1;
    for (const char *name : {"candles", "ohlc"}) {
        const bool candles = name[0] == 'c';
        Graph *graph = PriceGraph(candles ? "VJapaneseStock" : "OHLClose");
        if (!graph) return 1;
        DrawEnvironment *env = imagedump::DryRun640(graph);
        if (!env) return 1;
        std::fprintf(f, "%s colour %d %d %d\n", name, kColours[0][0] >> 8, kColours[0][1] >> 8, kColours[0][2] >> 8);
        std::fprintf(f, "%s background 255 255 255\n", name);
        const NumAxis &y = graph->LObj.axes[kAxisY1];
        const Box16 b = graph->LObj.rcFrame;
        OrdSpacing slots{};
        SetOrdSpacing(graph, &slots, 1, kPeriods, static_cast<INT16>(b.right - b.left), 0);
        for (INT16 g = 0; g < kPeriods; ++g) {
            INT16 x = 0;
            NumWhereOrd(&slots, 0, g, &x);
            const INT32 cx = b.left + x;
            const REAL open = kPrices[g][2], close = kPrices[g][3];
            const INT32 yOpen = Along(y, open, b.bottom, b.top - b.bottom);
            const INT32 yClose = Along(y, close, b.bottom, b.top - b.bottom);
            if (candles) {
                const Rect32 d = Device(env, cx - kBodyWidth / 2, std::max(yOpen, yClose), cx + kBodyWidth / 2,
                                        std::min(yOpen, yClose));
                std::fprintf(f, "candles body %d %d %d %d %d\n", open < close ? 1 : 0, d.left, d.top, d.right,
                             d.bottom);
                continue;
            }
            // The ticks reach their length out from the bar's two sides.
            const INT32 reach = kBodyWidth / 2 + kTickLength / 2;
            const Rect32 o = Device(env, cx - reach, yOpen, cx - reach, yOpen);
            const Rect32 c = Device(env, cx + reach, yClose, cx + reach, yClose);
            std::fprintf(f, "ohlc tick %d %d\nohlc tick %d %d\n", o.left, o.top, c.left, c.top);
        }
        FreeDrawEnvPtr(env);
        const INT16 status = ExportGIF(graph, (dir + "/" + name + ".gif").c_str(), 640, 480, 0, 0, nullptr, 1);
        FreeGraphPtr(graph);
        if (status != 0) return 1;
    }
    std::fclose(f);
    return 0;
}
