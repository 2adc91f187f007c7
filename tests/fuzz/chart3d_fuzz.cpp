// libFuzzer target: a 3D chart built from bytes, dry-run and exported.
// Byte 0 picks the 3D type (17 of them) and, in its high bits, the
// riser-shape mode; bytes 1 and 2 the series and group counts (1 to 16);
// byte 3 switches (auto-fit, single wall colour, riser shade, the three
// walls, value labels, the keep-degenerate-faces flags); byte 4 the
// colour-by mode (0 to 9, 9 unknown) and the output mode; byte 5 the view
// preset, or above 16 a raw view record as a chart file can hold it (bytes
// 16 to 151: matrix, eye, cube, walls, pans - NaN and huge values
// included); bytes 6 to 11 the riser percentages; bytes 12 to 15 a glow and
// a transparency for the first riser; bits 6 and 7 of byte 15 a
// logarithmic value axis and risers from the floor, bits 6 and 7 of byte 14
// the stack count (1 to 4 data pages); the 3D text settings reuse bytes 6
// to 11 and bit 6 of byte 3. Inputs of even length have their risers built
// by the engine's builders for the cells' values; odd ones draw one object
// of every shape type per cell from the input's words, so the object drawer
// sees wild boxes. Every drawing must end with a status, never a crash,
// overrun or hang.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "chart_fuzz_input.h"
#include "drawenv.h"
#include "graph.h"
#include "vz_3d.h"

namespace {

using chartfuzz::Input;
using chartfuzz::Word;

const Input *gInput = nullptr;

INT32 Long(size_t at) {
  if (!gInput || at + 4 > gInput->size) return 1000;
  INT32 v;
  std::memcpy(&v, gInput->data + at, sizeof v);
  return v;
}

// Risers from the input: every shape type in turn, origin and extents from
// the values' bytes.
INT16 Risers(DrawEnvironment *env, Graph *graph, DataAccess *access) {
  INT16 status = 0;
  size_t at = 152;
  for (INT16 s = 0; s < AccSeriesCount(access) && status == 0; ++s)
    for (INT16 g = 0; g < AccGroupsCount(access) && status == 0; ++g) {
      const INT16 type = static_cast<INT16>((s * 7 + g) % 26);
      Object3D *o = Create3DObject(type, Long(at), Long(at + 4) % 4096, Long(at + 8), Long(at + 12) % 70000,
                                   Long(at + 16), Long(at + 20) % 70000, s, g, static_cast<INT16>(540 + (g % 9)));
      at += 6;
      if (!o) return 8;
      o->ColorIndex = static_cast<INT16>(Long(at) & 0xFF);
      status = Draw3DObject(env, graph, access, o, static_cast<REAL>(Long(at + 2)));
    }
  return status;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 16) return 0;
  Input in{data, size, static_cast<INT16>(1 + data[1] % 16), static_cast<INT16>(1 + data[2] % 16), 152, 40};
  gInput = &in;
  vz3d::DriverSeams seams = vz3d::ReplaceDriverSeams({});
  seams.risers = size % 2 ? Risers : Draw3DRisers;
  vz3d::ReplaceDriverSeams(seams);
  Graph *graph = AllocGraphPtr();
  if (!graph) return 0;
  const INT16 typeIndex = static_cast<INT16>(data[0] % 17);
  const char *type = vz3d::kTypeTable3D[typeIndex].name;
  GraphDataInfo info = chartfuzz::DataInfo(&in);
  info.nPages = static_cast<INT16>(1 + (data[14] >> 6));
  info.pfnString = chartfuzz::Name;
  info.pfnSummary = chartfuzz::Summary;
  SetGraphType(graph, typeIndex, type);
  SetGraphDataInfo(graph, &info);
  graph->LObj.nEngineClass = 3;
  View3DState &v = graph->view3D;
  const uint8_t flags = data[3];
  v.bAutoFit = flags & 1;
  v.bSingleWallColor = (flags >> 1) & 1;
  v.bRiserShade = (flags >> 2) & 1;
  v.walls[0] = (flags >> 3) & 1;
  v.walls[1] = (flags >> 4) & 1;
  v.walls[2] = (flags >> 5) & 1;
  graph->opt2D.nOptions = (flags >> 6) & 1;
  const INT16 keep = (flags >> 7) & 1;
  graph->attr.l2056[0] = graph->attr.l2056[1] = graph->attr.l2056[2] = keep;
  graph->attr.l2116 = static_cast<INT16>(data[4] >> 7);
  v.nRiserShapeMode = static_cast<INT16>(data[0] >> 6);
  if (VarResize(graph->LObj.riserShapes, in.series))
    for (INT16 k = 0; k < in.series; ++k) graph->LObj.riserShapes.items[k] = static_cast<INT16>(static_cast<int8_t>(data[6 + k % 6]));
  graph->ColorMode3D() = static_cast<INT16>(data[4] % 10);
  v.nOutputMode = static_cast<INT16>((data[4] >> 4) & 7);
  for (int i = 0; i < 3; ++i) v.riserPercent[i] = Word(data + 6 + 2 * i);
  INT16 preset = static_cast<INT16>(data[5] + 1);
  if (data[5] < 16 || size < 152) {
    SetGraphAttrSL(graph, nullptr, 336, &preset);
  } else {
    BYTE view[136];
    std::memcpy(view, data + 16, sizeof view);
    SetGraphAttrSL(graph, nullptr, 337, view);
    v.nProjFactor = Long(12);
  }
  RiserEffectRequest glow{};
  glow.nPercent = static_cast<INT16>(static_cast<int8_t>(data[12]));
  SetGlowRiser(graph, &glow);
  RiserEffectRequest trans{};
  trans.nPercent = Word(data + 13);
  SetTransRiser(graph, &trans);
  graph->DLObj.scales[1].nFormat = static_cast<INT16>(data[15] % 64);
  // The 3D text from the riser percentage bytes: fitting alone or shared,
  // shown or not, wild gaps and font sizes (0 and negative too), names of
  // up to 255 characters; the title rectangles from the raw view bytes.
  if (flags & 0x40) in.nameLength = 255;
  for (INT16 b = 0; b < 8; ++b) {
    INT16 *t = graph->LObj.text3D[b].settings;
    const uint8_t bits = data[6 + b % 6];
    t[kText3DAutoSize] = bits & 1;
    t[kText3DUniform] = (bits >> 1) & 1;
    t[kText3DShow] = (bits >> 2) & 1 ? 0 : 1;
    t[kText3DGap] = static_cast<INT16>(static_cast<int8_t>(bits) * 257);
    graph->attr.text3DFonts[b].nSize = static_cast<INT16>(Word(data + 10) >> (b % 4));
    graph->attr.text3DFonts[b].nSizeLimit = static_cast<INT16>(-(bits >> 3) * 100);
  }
  if (size >= 152)
    for (INT16 code = 285; code <= 289; ++code) SetBounds3D(graph, code, const_cast<uint8_t *>(data) + 16 + 8 * (code - 285));
  graph->DLObj.scales[1].bLog = (data[15] >> 6) & 1;
  graph->opt2D.bRiserBase = (data[15] >> 7) & 1;
  graph->nStackCount = info.nPages;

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
  gInput = nullptr;
  return 0;
}
