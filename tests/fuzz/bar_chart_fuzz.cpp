// libFuzzer target: a bar, line or area chart built from bytes, drawn into
// a palette image and dry-run. Byte 0 picks the orientation (bit 0), the
// riser layout (bits 1-2), bars, lines or areas (bits 3-4), series of mixed
// riser kinds (bit 5) and mixed line styles (bit 6); byte 1 the series and byte 2 the group count (1 to 16 each), bytes
// 3 and 4 flags (drop shadow, dual axes, split, logarithmic axis, picture
// pile, colour by series) and wild axis words; the rest are values, eight
// little-endian bytes each (NaN, infinities and huge values included).
// Every drawing must end with a status, never a crash, overrun or hang.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "drawenv.h"
#include "graph.h"

namespace {

struct Input {
  const uint8_t *data;
  size_t size;
  INT16 series, groups;
};

INT16 Value(INT16 row, INT16 column, REAL *value, void *context) {
  const auto *in = static_cast<const Input *>(context);
  if (row < 0 || column < 0 || row >= in->series || column >= in->groups) return 0;
  const size_t at = 8 + 8 * (static_cast<size_t>(row) * in->groups + column);
  if (at + 8 > in->size) return 0;
  std::memcpy(value, in->data + at, sizeof *value);
  return 1;
}

INT16 Word(const uint8_t *p) { return static_cast<INT16>(p[0] | p[1] << 8); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 8) return 0;
  Input in{data, size, static_cast<INT16>(1 + data[1] % 16), static_cast<INT16>(1 + data[2] % 16)};
  Graph *graph = AllocGraphPtr();
  if (!graph) return 0;
  static const char *const kTypes[3][2] = {{"Bars", "HBars"}, {"Lines", "HLines"}, {"Area", "HArea"}};
  const char *type = kTypes[((data[0] >> 3) & 3) % 3][data[0] & 1];
  GraphDataInfo info{};
  info.pfnValue = Value;
  info.pContext = &in;
  info.nPages = 1;
  info.nRows = in.series;
  info.nColumns = in.groups;
  SetGraphType(graph, GetGraphTypeIndexFromName(type), type);
  SetGraphDataInfo(graph, &info);
  if ((data[0] & 0x20) && VarResize(graph->DLObj.serDepLook, in.series))
    for (INT16 k = 0; k < in.series; ++k) graph->DLObj.serDepLook.items[k].nRiserKind = static_cast<INT16>(k % 3);
  if ((data[0] & 0x40) && VarResize(graph->LObj.seriesStyles, in.series))
    for (INT16 k = 0; k < in.series; ++k) graph->LObj.seriesStyles.items[k] = static_cast<INT16>(k % 4);
  const uint8_t flags = data[3];
  graph->opt2D.nRiserLayout = static_cast<INT16>((data[0] >> 1) % 4);
  graph->opt2D.bDropShadow = flags & 1;
  graph->LObj.bDualY = (flags >> 1) & 1;
  graph->LObj.bSplit = (flags >> 2) & 1;
  graph->DLObj.scales[1].bLog = (flags >> 3) & 1;
  graph->opt2D.nPicturePile = (flags >> 4) & 1;
  graph->LObj.bColorBySeries = (flags >> 5) & 1;
  NumAxis &y1 = graph->LObj.axes[kAxisY1];
  NumAxis &cat = graph->LObj.axes[kAxisCategory];
  y1.nAxisLine = Word(data + 4);
  y1.majorTick.nKind = static_cast<INT16>(data[6] % 7);
  y1.majorTick.nLine = static_cast<INT16>(static_cast<int8_t>(data[7]));
  cat.nLabelMode = static_cast<INT16>(data[4] % 5);
  cat.nMinorCount = static_cast<INT16>(data[5]);
  cat.minorTick.bPresent = (flags >> 6) & 1;
  graph->DLObj.scales[1].bFixedMinor = (flags >> 7) & 1;
  graph->DLObj.scales[1].nMinorCount = Word(data + 6);

  DrawEnvironment *env = AllocDrawEnvPtr(nullptr, 0);
  if (env) {
    const Rect32 dest{0, 0, 199, 149};
    DESetDestRect(env, &dest);
    DryRunTheGraph(env, graph, 1, 1, 1);
    FreeDrawEnvPtr(env);
  }
  void *block = nullptr;
  INT32 count = 0;
  if (ExportGIFtoMemory(graph, &block, &count, 200, 150, 0, 0, nullptr, 1) == 0) _FreePtr(block, "fuzz", __LINE__);
  FreeGraphPtr(graph);
  return 0;
}
