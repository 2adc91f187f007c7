// libFuzzer target: a line, bar, area, scatter or bubble chart built from
// bytes with every trend curve a series can ask for, drawn into a palette
// image, then precalculated, scrolled and drawn again. Byte 0 picks the
// type (bits 0-2), the riser layout (bits 3-4), a logarithmic value (bit 5)
// or x axis (bit 6) and transposed data (bit 7); byte 1 the series and
// byte 2 the group count (1 to 12 each); bytes 3 and 4 the curve flags and
// fit bits of every series, byte 5 the label flags and format; words 6, 8,
// 10 and 12 the curve-point count (below 2049), the moving-average period,
// the polynomial order and the scroll position (0, negative and 32767
// included). The rest are values, eight little-endian bytes each
// (NaN, infinities and huge values included). Every drawing must end with a
// status, never a crash, overrun or hang.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "chart_fuzz_input.h"
#include "drawenv.h"
#include "graph.h"

namespace {

constexpr size_t kHeader = 14;

using chartfuzz::Input;
using chartfuzz::Word;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < kHeader) return 0;
  Input in{data, size, static_cast<INT16>(1 + data[1] % 12), static_cast<INT16>(1 + data[2] % 12), kHeader, 0};
  static const char *const kTypes[8] = {"Lines", "HLines", "Bars", "Area", "Scatter", "HScatter", "Bubble", "Lines"};
  const char *type = kTypes[data[0] & 7];
  Graph *graph = AllocGraphPtr();
  if (!graph) return 0;
  GraphDataInfo info = chartfuzz::DataInfo(&in);
  SetGraphType(graph, GetGraphTypeIndexFromName(type), type);
  SetGraphDataInfo(graph, &info);
  graph->opt2D.nRiserLayout = static_cast<INT16>((data[0] >> 3) & 3);
  graph->DLObj.scales[1].bLog = (data[0] >> 5) & 1;
  graph->DLObj.scales[0].bLog = (data[0] >> 6) & 1;
  graph->DLObj.bTransposed = (data[0] >> 7) & 1;
  // Held below 2049 samples: each drawn line also records a detection
  // outline, which takes seconds for the longest lines; the unit tests draw
  // 32767 samples.
  graph->trend.nCurvePoints = static_cast<INT16>(Word(data + 6) % 2049);
  graph->trend.nMovAvgPeriod = Word(data + 8);
  graph->trend.bMovAvgMeanX = data[5] >> 7;
  if (VarResize(graph->DLObj.serDepLook, in.series)) {
    for (INT16 k = 0; k < in.series; ++k) {
      SerDepLook &l = graph->DLObj.serDepLook.items[k];
      const UINT16 bits = static_cast<UINT16>(data[3] | data[4] << 8) >> (k % 3);
      l.bMeanLine = bits & 1, l.bStdDevLine = bits >> 1, l.bLinearRegress = bits >> 2;
      l.bNaturalLogRegress = bits >> 3, l.bNPolyRegress = bits >> 4, l.bExpRegress = bits >> 5;
      l.bLogRegress = bits >> 6, l.bBSpline = bits >> 7, l.bMovAvg = bits >> 8, l.bSeriesLine = bits >> 9;
      l.fitFlags = static_cast<BYTE>(bits >> 10 | (data[4] & 0xC0));
      l.bShowR = data[5] & 1, l.bShowEquation = (data[5] >> 1) & 1;
      l.nLabelFormat = static_cast<INT16>((data[5] >> 2) & 0x1F);
      l.nPolyOrder = Word(data + 10);
      l.nRiserKind = static_cast<INT16>((data[5] >> 6) & k & 1);
    }
  }
  const Rect32 dest{0, 0, 199, 149};
  DrawEnvironment *env = AllocDrawEnvPtr(nullptr, 0);
  if (env) {
    DESetDestRect(env, &dest);
    DryRunTheGraph(env, graph, 1, 1, 1);
    if (PreCalcCurves(graph, in.series, in.groups) == 0) {
      SetScrollPosition(graph, Word(data + 12));
      DryRunTheGraph(env, graph, 1, 1, 1);
    }
    StopPreCalc(graph);
    FreeDrawEnvPtr(env);
  }
  void *block = nullptr;
  INT32 bytes = 0;
  if (ExportGIFtoMemory(graph, &block, &bytes, 200, 150, 0, 0, nullptr, 1) == 0 && block) _FreePtr(block, "fuzz", 0);
  FreeGraphPtr(graph);
  return 0;
}
