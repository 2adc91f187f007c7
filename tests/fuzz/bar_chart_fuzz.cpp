// libFuzzer target: a bar, line, area or pie chart built from bytes, drawn
// into a palette image and dry-run. Byte 0 picks the orientation (bit 0; a
// single or multiple pie), the riser layout (bits 1-2), bars, lines, areas
// or pies (bits 3-4; pies take the ring layouts and wild pie words, and
// are also drawn as a pie-bar chart), series of mixed
// riser kinds (bit 5) and mixed line styles (bit 6); byte 1 the series and byte 2 the group count (1 to 16 each), bytes
// 3 and 4 flags (drop shadow, dual axes, split, logarithmic axis, picture
// pile, colour by series) and wild axis words; the high half of byte 1 the
// data labels (value, name, stack totals, group labels), of byte 2 the
// legend (shown, its cell kind) and error bars, drawn over items 2 and 3;
// the rest are values, eight little-endian bytes each (NaN, infinities and
// huge values included). Names are runs of input bytes up to 255 long.
// Bit 7 of byte 0 gives the groups nested levels (a wild level count,
// spans and unterminated texts from the input), wild level tables, and
// byte 6 the category axis's stagger, wrap, lines, side, autofit, brackets
// and level fonts; the level-table axis is drawn on its own as well. Bit 7
// of byte 3 also lays the chart out by the default placement with the flags
// of bytes 6 and 7. In the pie family bit 5 of byte 0 draws a
// scatter or bubble chart instead (bit 6 bubbles, bit 0 the horizontal
// type), the points' values side by side in a series, the bubble radii and
// dividing lines taken from wild words. The last byte sets the series-line
// flags of every series (bits 0-5, shifted by the series), two user lines
// at input values (bit 6) and the no-detection switch (bit 7); the two
// bytes before it the curve point count, the high bit of the second of them
// the depth look at wild angle (bytes 5-6) and percentage (bytes 3-4). In
// the scatter family, bits 4-5 of the byte before the last draw a polar,
// radar or filled radar chart instead (stacked by the riser layout), with
// wild spoke masks, start angle, gap steps and grid words; failing those,
// bits 6-7 draw a Gantt chart (with its own wild depth look), high-low bars
// or candlesticks, their settings wild words. Bit 2 of byte 2's high half also draws the
// values as a special map through the host call, with a band count of byte
// 7 times 80. Every drawing must end with a
// status, never a crash, overrun or hang.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "chart_fuzz_input.h"
#include "drawenv.h"
#include "graph.h"

namespace {

using chartfuzz::Input;
using chartfuzz::Name;
using chartfuzz::Word;

INT16 Hook(REAL, char *text, INT16 size, INT16, INT16, INT16, INT16, void *context) {
  return Name(0, 0, text, size, context);
}

// A group's nested levels: count and spans from the input, texts of input
// bytes filling the whole entry (no terminator).
INT16 Nested(INT16 column, NestedCategoryInfo *info, void *context) {
  const auto *in = static_cast<const Input *>(context);
  if (column < 0 || in->size < 16) return 0;
  const uint8_t *p = in->data + 8 + (column % 4) * 2;
  for (INT16 k = 0; k < MD_MAX_LEVELS; ++k) {
    MDLevelEntry &e = info->entries[k];
    e.nSpan = static_cast<INT16>(static_cast<int8_t>(p[k % 2]));
    std::memset(e.szText, 'A' + (column + k) % 26, sizeof e.szText);
  }
  info->entries[0].nLevelCount = Word(p);
  return (p[0] & 0x0F) != 0x0F;   // now and then a group the host cannot describe
}

// A nested label: input bytes filling the whole buffer (no terminator).
INT16 NestedLabel(const INT16 *positions, INT16 level, char *text, INT16 size, void *context) {
  const auto *in = static_cast<const Input *>(context);
  if (size < 1 || (level & 7) == 7) return 0;
  std::memset(text, 'a' + (positions[0] + level) % 26, static_cast<size_t>(size));
  (void)in;
  return 1;
}

// Error bars over the plot the drawing laid out, at the values' items 2 and 3.
void ErrorBars(Graph *graph, DrawEnvironment *env, INT16 orientation) {
  DataAccess access{};
  if (AccBindPath(graph->LObj.nTypeIndex, &graph->LObj, &graph->DLObj, &access, &graph->data.storage) == 0) {
    AxisSpace space{};
    space.plotBox = graph->LObj.rcFrame;
    space.pValueAxis = &graph->LObj.axes[kAxisY1];
    space.pValueSettings = &graph->DLObj.scales[1];
    space.pCatAxis = &graph->LObj.axes[kAxisCategory];
    const Box16 &b = space.plotBox;
    space.nValueLength = static_cast<INT16>(orientation ? b.top - b.bottom : b.right - b.left);
    space.nCatLength = static_cast<INT16>(orientation ? b.right - b.left : b.top - b.bottom);
    SetOrdSpacing(graph, &space.ord, AccSeriesCount(&access), AccGroupsCount(&access), space.nCatLength,
                  orientation ? 0 : 1);
    BindSpaceToLoc(graph, &space);
    AxisSpace *spaces[2] = {&space, &space};
    access.bZItem = 1;
    DoErrorBars(graph, env, &access, orientation ? GetERRBPosVert : GetERRBPosHorz, spaces, orientation);
  }
  AccUnBindPath(&graph->LObj, &graph->DLObj, &access, &graph->data.storage);
}

// `draw` over the bound data, detection only.
template <typename Draw>
void Detected(Graph *graph, DrawEnvironment *env, Draw draw) {
  DataAccess access{};
  MEMHDL list = nullptr;
  DESetDrawProcs(env, 1);
  DESetDetList(env, &list);
  if (AccBindPath(graph->LObj.nTypeIndex, &graph->LObj, &graph->DLObj, &access, &graph->data.storage) == 0)
    draw(&access);
  AccUnBindPath(&graph->LObj, &graph->DLObj, &access, &graph->data.storage);
  DESetDetList(env, nullptr);
  FreeDetListHandle(&list);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 8) return 0;
  Input in{data, size, static_cast<INT16>(1 + data[1] % 16), static_cast<INT16>(1 + data[2] % 16), 8, data[4]};
  Graph *graph = AllocGraphPtr();
  if (!graph) return 0;
  static const char *const kTypes[6][2] = {{"Bars", "HBars"}, {"Lines", "HLines"}, {"Area", "HArea"},
                                           {"Pie", "MultPie"},  {"Scatter", "HScatter"}, {"Bubble", "HBubble"}};
  const bool xy = ((data[0] >> 3) & 3) == 3 && (data[0] & 0x20);
  const bool pie = ((data[0] >> 3) & 3) == 3 && !xy;
  static const char *const kRound[3] = {"Polar", "Radar", "URadarArea"};
  static const char *const kPriced[3] = {"Gantt", "OHLClose", "VJapaneseStock"};
  const int round = xy ? (data[size - 2] >> 4) & 3 : 0;
  const int priced = xy && !round ? data[size - 2] >> 6 : 0;
  const char *type = round    ? kRound[round - 1]
                     : priced ? kPriced[priced - 1]
                              : kTypes[xy ? 4 + ((data[0] >> 6) & 1) : (data[0] >> 3) & 3][data[0] & 1];
  GraphDataInfo info = chartfuzz::DataInfo(&in);
  info.pfnString = Name;
  info.pfnSummary = chartfuzz::Summary;
  info.pfnNumFormat = Hook;
  INT16 sizes[MD_MAX_LEVELS], firsts[MD_MAX_LEVELS], lasts[MD_MAX_LEVELS];
  for (INT16 k = 0; k < MD_MAX_LEVELS; ++k) {
    sizes[k] = static_cast<INT16>(static_cast<int8_t>(data[k % 8]) % 9);
    firsts[k] = static_cast<INT16>(data[(k + 3) % 8] % 5);
    lasts[k] = static_cast<INT16>(data[(k + 5) % 8] % 7);
  }
  if (data[0] & 0x80) {
    info.nNestedLevels = static_cast<INT16>(static_cast<int8_t>(data[7]));
    info.pfnNestedInfo = Nested;
    info.pfnNestedLabel = NestedLabel;
    info.pLevelSizes = sizes;
    if (data[6] & 1) info.pLevelPositions = firsts;
    if (data[6] & 2) info.pLevelCounts = lasts;
  }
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
  const uint8_t labels = data[1] >> 4, extras = data[2] >> 4;
  graph->opt2D.nOptions = static_cast<INT16>((labels & 1) | (labels & 2) | ((labels & 4) ? 0xC : 0) |
                                             ((labels & 8) ? 0x40 : 0));
  graph->DLObj.scales[1].nFormat = static_cast<INT16>(data[5] % 64);
  graph->LObj.fonts[kFontDataLabel].nSize = Word(data + 4);
  graph->attr.legend.flags = extras & 1;
  graph->attr.legend.nKind = static_cast<INT16>((extras >> 1) & 3);
  graph->attr.legend.bTitle = 1;
  graph->attr.legend.box = {static_cast<INT16>(Word(data + 4) % 16000), 16000, 16000, static_cast<INT16>(Word(data + 6) % 16000)};
  graph->LObj.fonts[kFontLegend].nSize = Word(data + 6);
  graph->opt2D.nErrorBarTick = static_cast<INT16>(data[7]);
  if (extras & 8) {
    graph->DLObj.nFormatVariant = 3;
    for (INT32 k = 0; k < VarCount(graph->LObj.serTextLooks); ++k) graph->LObj.serTextLooks.items[k].nSeriesItem3 = 1;
  }

  if (pie) {
    // Pie words as a chart file can hold them: unchecked.
    PieLook &look = graph->LObj.pie;
    graph->opt2D.nRiserLayout = static_cast<INT16>(4 + (data[0] >> 1) % 4);
    look.nPieTilt = Word(data + 4);
    look.nPieColumns = static_cast<INT16>(static_cast<int8_t>(data[5]));
    look.nPieDepth10 = Word(data + 6);
    look.nPieRingHole = static_cast<INT16>(static_cast<int8_t>(data[7]));
    look.nPieRotation = Word(data + 5);
    look.bPieClockwise = flags & 1;
    look.bPieGroupTitles = (flags >> 1) & 1;
    look.bPieGroupTotals = (flags >> 2) & 1;
    look.bPieRound = (flags >> 4) & 1;
    look.pieTitleFit[0] = (flags >> 5) & 1;
    if (VarResize(graph->DLObj.serDepLook, in.series))
      for (INT16 k = 0; k < in.series; ++k) {
        SerDepLook &s = graph->DLObj.serDepLook.items[k];
        s.nSliceLabel = static_cast<INT16>(labels & 3);
        s.bSliceFeeler = labels >> 2 & 1;
        s.bSliceHidden = (k == 1 && (labels & 8)) ? 1 : 0;
        s.nSliceDetach = static_cast<INT16>(static_cast<int8_t>(data[4 + k % 4])) * 8;
        s.nFeelerLength = Word(data + 4 + k % 3) * 3;
        s.nLabelPull = static_cast<int8_t>(data[5]) * 4;
        s.nFeelerStart = static_cast<int8_t>(data[6]);
      }
  }
  if (data[0] & 0x80) {
    const uint8_t a = data[6];
    cat.bStagger = a & 1;
    cat.bWrap = (a >> 1) & 1;
    cat.nLines = static_cast<INT16>((a >> 2) & 3);
    cat.nAxisSide = static_cast<INT16>(((a >> 4) & 3) % 3);
    cat.bAutoFit = (a >> 7) & 1;
    graph->opt2D.nOptions = static_cast<INT16>(graph->opt2D.nOptions | ((a >> 4) & 0x6));
  }
  if (xy) {
    // Bubble words as a chart file can hold them: unchecked.
    BubbleLook &b = graph->bubble;
    b.nMinRadius = Word(data + 4);
    b.nMaxRadius = Word(data + 6);
    b.bDividingLines = 1;
    b.nHorzDivisions = static_cast<INT16>(static_cast<int8_t>(data[5]));
    b.nVertDivisions = static_cast<INT16>(static_cast<int8_t>(data[6]));
    b.nHorzPercent = static_cast<INT16>(static_cast<int8_t>(data[7]));
    b.nVertPercent = Word(data + 5);
    graph->DLObj.scales[0].bLog = (flags >> 4) & 1;
    graph->DLObj.scales[3].bLog = (flags >> 5) & 1;
    if (VarResize(graph->LObj.seriesStyles, in.series))
      for (INT16 k = 0; k < in.series; ++k) graph->LObj.seriesStyles.items[k] = static_cast<INT16>((data[5] >> k % 4) & 3);
  }
  if (round) {
    // Circle words as a chart file can hold them: unchecked.
    graph->polar.spokeMasks[0] = Word(data + 4);
    graph->polar.spokeMasks[1] = Word(data + 5);
    graph->polar.nInnerGapSteps = Word(data + 6);
    graph->file.l2081[11] = Word(data + size - 3);
    for (NumAxis *a : {&graph->LObj.axes[kAxisXValue], &y1, &cat}) {
      a->majorTick.bPresent = 1;
      a->minorTick = {static_cast<INT16>((flags >> 6) & 1), static_cast<INT16>(data[7] % 3), 0, 702, 0};
    }
    graph->DLObj.scales[0].bFixedMinor = 1;
    graph->DLObj.scales[0].nMinorCount = Word(data + 5);
  }
  const uint8_t lines = data[size - 1];
  if (VarResize(graph->DLObj.serDepLook, in.series))
    for (INT16 k = 0; k < in.series; ++k) {
      SerDepLook &l = graph->DLObj.serDepLook.items[k];
      const unsigned bits = (lines >> k % 3) & 0x3F;
      l.bSeriesLine = bits & 1;
      l.bConnected = bits >> 1 & 1;
      l.bConnectedBreak = bits >> 2 & 1;
      l.bStep = bits >> 3 & 1;
      l.bStepBreak = bits >> 4 & 1;
      l.bStepVertFirst = bits >> 5 & 1;
      l.bSecondAxis = static_cast<INT16>(k & flags >> 1 & 1);
    }
  graph->trend.nCurvePoints = Word(data + size - 3);
  if (lines & 0x40)
    for (INT16 i = 0; i < 2; ++i) {
      UserLine &u = graph->trend.userLines[i];
      u.bEnabled = 1;
      u.nAxis = static_cast<INT16>((data[size - 2] >> i) & 3);
      std::memcpy(&u.value, data + (i == 0 ? 0 : size - 8), sizeof u.value);
    }
  graph->bNoDataDetect = lines >> 7;
  graph->opt2D.bDepthLook = data[size - 2] >> 7;
  graph->opt2D.nDepthAngle = Word(data + 5);
  graph->opt2D.nDepthPercent = Word(data + 3);
  if (priced) {
    // Gantt, stock and depth words as a chart file can hold them: unchecked.
    graph->stock = {Word(data + 4), static_cast<INT16>(static_cast<int8_t>(data[5])), Word(data + 6),
                    static_cast<INT16>(flags & 1), static_cast<INT16>((flags >> 1) & 1),
                    static_cast<INT16>(static_cast<int8_t>(data[6]) % 6), static_cast<INT16>(static_cast<int8_t>(data[7]) % 6)};
    graph->gantt = {graph->stock.nLabelledItem, graph->stock.nFollowedItem};
    graph->opt2D.bDepthLook = (flags >> 2) & 1;
    graph->opt2D.nDepthAngle = Word(data + 4);
    graph->opt2D.nDepthPercent = Word(data + 5);
  }
  if (flags & 0x80) KX_PlaceDefaultElements(graph, Word(data + 6), static_cast<INT16>(data[5] % 4), 200, 150);

  DrawEnvironment *env = AllocDrawEnvPtr(nullptr, 0);
  if (env) {
    const Rect32 dest{0, 0, 199, 149};
    DESetDestRect(env, &dest);
    DryRunTheGraph(env, graph, 1, 1, 1);
    if (extras & 8 && !pie) ErrorBars(graph, env, static_cast<INT16>(GetGraphOrientation(graph)));
    // The pie as a pie-bar chart; the nested axis from the level tables,
    // both ways.
    if (pie) Detected(graph, env, [&](DataAccess *a) { PieBarDraw(env, graph, a, -16000, 16000, 16000, -16000); });
    // The values as a special map through the host call, with a band
    // count as a chart file can hold it (negative or in the thousands).
    if (extras & 4)
      Detected(graph, env, [&](DataAccess *a) {
        const INT16 bands = graph->LObj.nColorCount;
        graph->LObj.nColorCount = static_cast<INT16>(static_cast<int8_t>(data[7]) * 80);
        const Box16 f = graph->LObj.rcFrame;
        if (FindLimits(graph, a) == 0) SpecMap2D(env, graph, a, f.left, f.top, f.right, f.bottom);
        DestroyLimits(graph, a);
        graph->LObj.nColorCount = bands;
      });
    if (data[0] & 0x80)
      Detected(graph, env, [&](DataAccess *a) {
        for (INT16 orientation = 0; orientation < 2; ++orientation) {
          Box16 box = graph->LObj.rcFrame;
          DoMDOrdAxis(env, graph, a, &graph->LObj.axes[kAxisCategory], &box, 0, orientation, 0);
        }
      });
    FreeDrawEnvPtr(env);
  }
  void *block = nullptr;
  INT32 count = 0;
  if (ExportGIFtoMemory(graph, &block, &count, 200, 150, 0, 0, nullptr, 1) == 0) _FreePtr(block, "fuzz", __LINE__);
  FreeGraphPtr(graph);
  return 0;
}
