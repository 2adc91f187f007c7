// Exports two 640 x 480 line charts with trend lines as GIFs and writes
// beside them what check_trend_image.py compares with numpy:
// trends.gif: a series with its mean, standard-deviation and linear trends,
// a second with its quadratic-polynomial trend, and their labels; expected.txt gives the
// device centres of its markers, the values and the linear trend's colour.
// fits.txt: the fit results read through attribute 42 after linear and
// quadratic fits of a table of points. scrolled.gif: a window of a longer
// series, scrolled, with the whole data's precalculated lines.
#include <cstdio>
#include <string>

#include "c2d_fit.h"
#include "drawenv.h"
#include "graph.h"
#include "image_dump.h"

namespace {

constexpr INT16 kGroups = 8, kFull = 40, kWindow = 8, kScroll = 12;
// Pairs above and below a rising line: the data line runs away from the
// trend between the members of a pair.
const REAL kOffsets[kGroups] = {6, 6, -6, -6, 6, 6, -6, -6};
REAL Trend(INT16 g) { return 3.0 * (g + 1) + 20 + kOffsets[g]; }
constexpr BYTE kRegress[3] = {0xFF, 0x80, 0x00};

INT16 gFirst = 0;  // the first group the host shows
bool gScrolled = false;

INT16 Value(INT16 row, INT16 column, REAL *value, void *) {
    if (row < 0 || column < 0) return 0;
    if (!gScrolled) {
        // Series 1 bends: its quadratic trend is drawn apart from series 0's.
        if (column >= kGroups || row > 1) return 0;
        *value = row == 0 ? Trend(column) : 60 - 0.9 * (column - 3.5) * (column - 3.5) + (column % 2) * 3;
        return 1;
    }
    if (row != 0) return 0;
    const INT16 g = static_cast<INT16>(gFirst + column);
    if (g >= kFull) return 0;
    *value = 40 + 0.8 * g + 12 * ((g * 7) % 5 - 2) / 2.0;
    return 1;
}

void Look(TrendLineLook &look, INT16 r, INT16 g, INT16 b) { look = {40, 0, r, g, b}; }

Graph *MakeGraph(INT16 rows, INT16 columns) {
    Graph *graph = imagedump::NewHostGraph("Lines", rows, columns, Value);
    if (!graph) return nullptr;
    graph->LObj.rcFrame = {-13000, 12000, 15000, -13000};
    graph->LObj.bColorBySeries = 1;
    if (!imagedump::WhiteBackground(graph) || !imagedump::PaintSeries(graph, imagedump::kColours, rows))
        return nullptr;
    if (!VarResize(graph->DLObj.serDepLook, rows) || BindSerDepLook(&graph->LObj, rows) != 0) return nullptr;
    for (INT16 s = 0; s < rows; ++s) {
        SerTextLook &t = graph->LObj.serTextLooks.items[s];
        imagedump::Paint(t.pLine->color, 0x8080, 0x0000, 0x8080, true);
        t.pLine->nWidth = 40;
        t.pFont->nSize = 900;
    }
    SerDepLook &l = graph->DLObj.serDepLook.items[0];
    l.bMeanLine = l.bStdDevLine = l.bLinearRegress = 1;
    l.bShowEquation = l.bShowR = 1;
    Look(l.meanLineLook, 0x2020, 0x2020, 0x2020);
    Look(l.stdDevLineLook, 0x9090, 0x9090, 0x9090);
    l.regressLineLook = {60, 0, kRegress[0], kRegress[1], kRegress[2]};
    std::snprintf(graph->LObj.axes[kAxisY1].szShortName, 6, "Sales");
    std::snprintf(graph->LObj.axes[kAxisCategory].szShortName, 6, "Q");
    return graph;
}

// The points of the fit check, at x values no category axis would give.
const REAL kFitX[] = {0.5, 1.25, 2.0, 3.5, 4.0, 6.75, 8.0};
const REAL kFitY[] = {3.1, 4.0, 4.4, 7.9, 8.2, 14.0, 17.5};
INT16 FitPoint(DataAccess *, AxisSpace *, INT16, INT16 group, REAL *x, REAL *y) {
    if (group < 0 || group >= 7) return 0;
    *x = kFitX[group];
    *y = kFitY[group];
    return 1;
}

bool WriteFits(Graph *graph, const std::string &dir) {
    FILE *f = std::fopen((dir + "/fits.txt").c_str(), "w");
    if (!f) return false;
    for (int i = 0; i < 7; ++i) std::fprintf(f, "point %.17g %.17g\n", kFitX[i], kFitY[i]);
    // Seven groups of the host through a binding of the graph's own data.
    DataBinding copy = graph->data;
    copy.info.nColumns = 7;
    DataAccess access;
    bool ok = AccBindPath(graph->LObj.nTypeIndex, &graph->LObj, &graph->DLObj, &access, &copy.storage) == 0;
    using Calc = INT16 (*)(Graph *, DrawEnvironment *, DataAccess *, INT16, INT16, VzValueProc, AxisSpace *, INT16);
    for (Calc calc : {CalcLinRLine, CalcQuadraticLine}) {
        if (!ok || calc(graph, nullptr, &access, 0, 0, FitPoint, nullptr, 1) != 0) {
            ok = false;
            break;
        }
        FitResult fit{};
        GetBarAttr(graph, 0, 0, 0, 42, &fit);
        std::fprintf(f, "fit %d", fit.nCount);
        for (INT16 i = 0; i < fit.nCount; ++i) std::fprintf(f, " %.17g", fit.pValues[i]);
        std::fprintf(f, "\n");
    }
    AccUnBindPath(&graph->LObj, &graph->DLObj, &access, &copy.storage);
    std::fclose(f);
    return ok;
}

bool Trends(const std::string &dir) {
    gScrolled = false;
    Graph *graph = MakeGraph(2, kGroups);
    if (!graph) return false;
    SerDepLook &l = graph->DLObj.serDepLook.items[1];
    l.bNPolyRegress = l.bShowEquation = l.bShowR = 1;
    l.nPolyOrder = 2;
    DrawEnvironment *env = imagedump::DryRun640(graph);
    FILE *f = std::fopen((dir + "/expected.txt").c_str(), "w");
    bool ok = env && f;
    for (INT16 g = 0; ok && g < kGroups; ++g) {
        Rect32 r{};
        if (imagedump::DeviceBounds(env, graph, 259, 0, g, &r))
            std::fprintf(f, "marker %d %d %d %.17g\n", g, (r.left + r.right) / 2, (r.top + r.bottom) / 2, Trend(g));
    }
    if (ok) std::fprintf(f, "colour %d %d %d\n", kRegress[0], kRegress[1], kRegress[2]);
    if (f) std::fclose(f);
    FreeDrawEnvPtr(env);
    ok = ok && ExportGIF(graph, (dir + "/trends.gif").c_str(), 640, 480, 0, 0, nullptr, 1) == 0 &&
         WriteFits(graph, dir);
    FreeGraphPtr(graph);
    return ok;
}

bool Scrolled(const std::string &dir) {
    gScrolled = true;
    gFirst = 0;
    Graph *graph = MakeGraph(1, kFull);
    if (!graph) return false;
    bool ok = PreCalcCurves(graph, 1, kFull) == 0;
    // The host now shows eight groups from the twelfth on.
    gFirst = kScroll;
    graph->data.info.nColumns = kWindow;
    SetScrollPosition(graph, kScroll);
    ok = ok && ExportGIF(graph, (dir + "/scrolled.gif").c_str(), 640, 480, 0, 0, nullptr, 1) == 0;
    FreeGraphPtr(graph);
    return ok;
}

}  // namespace

int main(int argc, char **argv) {
    std::string dir;
    if (!imagedump::OutputDirectory(argc, argv, "trend_image_dump", &dir)) return 2;
    InitInternationalStrings();  // the number formats of the labels
    return Trends(dir) && Scrolled(dir) ? 0 : 1;
}
