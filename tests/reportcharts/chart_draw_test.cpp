// The drawing road of a report chart over the real engine: what a draw
// leaves behind in the engine and the chart, the picture handed to the
// device context, the scales read back, and the engine's pre-calculated
// curves following the column scroll position.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "ChartDataFeed.h"
#include "ChartEngine.h"
#include "ImageDC.h"
#include "Datagrid/axis/report_axes_fixture.h"
#include "MainDoc.h"
#include "VZ3dBar.h"
#include "VZBarLine.h"
#include "VZBase.h"
#include "VZPie.h"
#include "VZScatter.h"
#include "scratch.h"
#include "vDC.h"

namespace {

// The recorder installed for the scope's life.
struct Recording {
  Recording() { ChartEngine::SetRecorder(&recorder); }
  ~Recording() { ChartEngine::SetRecorder(nullptr); }
  size_t Count(const char *function, bool skipped = false) const {
    auto calls = recorder.CallsOf(function);
    return size_t(std::count_if(calls.begin(), calls.end(), [&](const auto &c) { return c.skipped == skipped; }));
  }
  ChartEngine::Recorder recorder;
};

// A chart class with its members in reach, made the way the factory makes
// charts (tile mode, set-up, orientation, depth).
template <class Base> class Open : public Base {
public:
  Open(CMainDoc *pDoc, int nRows, int nCols, int nTileMode = 0) : Base(pDoc, nRows, nCols) {
    this->SetTileMode(nTileMode);
    this->Initialize();
    this->SetVertical(1);
    this->SetShowDepth(1);
  }
  using Base::m_bFollowDocRow;
  using Base::m_bFormatY1Labels;
  using Base::m_bFormatY2Labels;
  using Base::m_bManualScale;
  using Base::m_bManualScale2;
  using Base::m_bMapIndexes;
  using Base::m_bMonochrome;
  using Base::m_bOption496;
  using Base::m_bPreCalc;
  using Base::m_bShowSummaryCol;
  using Base::m_bShowSummaryRow;
  using Base::m_dScaleMax;
  using Base::m_dScaleMax2;
  using Base::m_dScaleMin;
  using Base::m_dScaleMin2;
  using Base::m_nStoredRow;
  using Base::m_StatLines;
};

// The converter's device context, keeping what the chart hands it.
class KeepingDC : public CvDC {
public:
  BOOL TakeBitmap(const void *pData, DWORD nSize, int nWidth, int nHeight) override {
    const BYTE *p = static_cast<const BYTE *>(pData);
    bytes.assign(p, p + nSize);
    width = nWidth;
    height = nHeight;
    currentWhileTaking = CVZBase::GetCurrentOutputDC();
    ++handed;
    if (throwOnTake)
      throw std::runtime_error("device gone");
    return 1;
  }
  BOOL EndChartOutput(int a, int b, int c, int d) override {
    ended.push_back({a, b, c, d});
    return 0;
  }
  BOOL DrawChartText(const CRect &, int, const char *, const char *, int, COLORREF) override {
    ++texts;
    return 1;
  }
  std::vector<BYTE> bytes;
  int width = 0, height = 0, handed = 0, texts = 0;
  bool throwOnTake = false;
  CDC *currentWhileTaking = nullptr;
  std::vector<std::vector<int>> ended;
};

class PrintingDC : public CvDC {
public:
  BOOL IsPrinting() override { return 1; }
};

int32_t Le32(const std::vector<BYTE> &b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | b.at(at + i);
  return int32_t(v);
}

// What a draw may change and must give back.
struct Kept {
  INT16 attr[4] = {};
  INT16 line295 = 0, line301 = 0, port = 0;
  int members[7] = {};
  bool operator==(const Kept &o) const {
    return std::memcmp(attr, o.attr, sizeof attr) == 0 && line295 == o.line295 && line301 == o.line301 &&
           port == o.port && std::equal(members, members + 7, o.members);
  }
};

template <class T> Kept Snapshot(Open<T> &chart) {
  Kept k;
  const INT16 codes[4] = {124, 125, 126, 496};
  for (int i = 0; i < 4; ++i) ChartEngine::GetAttrSL(chart.GetGraph(), codes[i], k.attr[i]);
  ChartEngine::GetObjAttr(chart.GetGraph(), 295, -3, -3, 486, k.line295);
  ChartEngine::GetObjAttr(chart.GetGraph(), 301, -3, -3, 486, k.line301);
  void *port = nullptr;
  ChartEngine::GetPortInfo(chart.GetDrawEnvironment(), port, k.port);
  const int members[7] = {chart.m_bShowSummaryRow, chart.m_bShowSummaryCol, chart.m_bFollowDocRow,
                          chart.m_bOption496,      chart.m_bFormatY1Labels, chart.m_bFormatY2Labels,
                          chart.m_bMonochrome};
  std::copy(members, members + 7, k.members);
  return k;
}

TEST(Render, GivesBackTheEngineStateAndTheDrawOptionMembersWhateverTheOptions) {
  const unsigned options[] = {0, 0x47BF, 0xFFFF, 0x8000, 0x7FFF, 0x2000, 0x4000, 0x0601, 0x0080, 0x0114};
  for (unsigned option : options) {
    for (bool printing : {false, true}) {
      Open<CVZSimpleBar> chart(nullptr, 4, 6);
      // Start from values the options would not give, so that a restore to
      // defaults shows.
      ChartEngine::SetNumberSL(chart.GetGraph(), 124, 1);
      ChartEngine::SetNumberSL(chart.GetGraph(), 125, 1);
      ChartEngine::SetNumberSL(chart.GetGraph(), 496, 1);
      ChartEngine::SetObjAttr(chart.GetGraph(), 295, -3, -3, 486, INT16(1));
      chart.m_bShowSummaryCol = 0;
      chart.m_bFormatY1Labels = 0;
      chart.m_bMonochrome = 1;
      KeepingDC screen;
      PrintingDC print;
      CDC *dc = printing ? static_cast<CDC *>(&print) : &screen;
      chart.SetPortFromDC(dc);
      const Kept before = Snapshot(chart);
      CellPos pos{2, 1};
      EXPECT_EQ(chart.Render(dc, 0, 0, 120, 90, &pos, option), 1);
      const Kept after = Snapshot(chart);
      EXPECT_TRUE(after == before) << std::hex << "options 0x" << option << (printing ? " printing" : "");
      // The row put in place is kept, as the layout expects.
      EXPECT_EQ(chart.m_nStoredRow, option & 0x4000 ? 0 : 2) << std::hex << option;
      EXPECT_EQ(CVZBase::GetCurrentOutputDC(), nullptr);
    }
  }
}

TEST(Render, InTileModeTheSummaryFlagsComeBackAsTheShownValues) {
  // A multi-row chart in a tile shows no summary row nor column.
  Open<CVZClusteredBar> chart(nullptr, 4, 6, 1);
  chart.SetTile(0, 0, 3, 4);
  ASSERT_EQ(chart.m_bShowSummaryRow, 1);
  ASSERT_EQ(chart.m_bShowSummaryCol, 1);
  KeepingDC dc;
  chart.Render(&dc, 0, 0, 100, 80, nullptr, 0x47BF);
  EXPECT_EQ(chart.m_bShowSummaryRow, chart.IsSummaryRowShown());
  EXPECT_EQ(chart.m_bShowSummaryRow, 0);
  EXPECT_EQ(chart.m_bShowSummaryCol, 0);
}

TEST(Draw, AnEmptyRectangleExportsNothingAndReadsNoScaleBack) {
  const int rects[][4] = {{10, 10, 10, 90}, {10, 10, 90, 10}, {50, 0, 10, 90}};
  for (const auto &r : rects) {
    Open<CVZClusteredBar> chart(nullptr, 4, 6);
    KeepingDC dc;
    Recording rec;
    chart.Render(&dc, r[0], r[1], r[2], r[3], nullptr, 0x47BF);
    EXPECT_EQ(rec.Count("ExportBMPtoRamFile"), 0u);
    EXPECT_EQ(rec.Count("DrawBegin"), 0u);
    EXPECT_EQ(dc.handed, 0);
    for (const auto &call : rec.recorder.CallsOf("GetGraphAttrSL"))
      EXPECT_NE(call.code, 93) << "scale read back";
    EXPECT_EQ(chart.m_dScaleMax, 10000000.0);
  }
}

// The bounds the engine was asked to plot: the sample values over the
// counts it was given.
void SampleRange(const CVZBase &chart, double &lo, double &hi) {
  const GraphDataInfo &info = chart.GetDataInfo();
  lo = hi = CChartDataFeed::SampleValue(0, 0);
  for (int r = 0; r < info.nRows; ++r)
    for (int c = 0; c < info.nColumns; ++c) {
      lo = std::min(lo, CChartDataFeed::SampleValue(r, c));
      hi = std::max(hi, CChartDataFeed::SampleValue(r, c));
    }
}

// The scale record as the engine last answered it: manual flag, then the
// larger bound, then the smaller.
void RecordedScale(const Recording &rec, int code, double &larger, double &smaller) {
  auto calls = rec.recorder.CallsOf("GetGraphAttrSL");
  auto it = std::find_if(calls.rbegin(), calls.rend(), [&](const auto &c) { return c.code == code; });
  ASSERT_NE(it, calls.rend()) << code;
  ASSERT_GE(it->value.size(), 18u);
  std::memcpy(&larger, it->value.data() + 2, 8);
  std::memcpy(&smaller, it->value.data() + 10, 8);
}

TEST(Draw, AChartWithoutDocumentDrawsTheSampleAndReadsTheEnginesScaleBack) {
  Open<CVZClusteredBar> chart(nullptr, 5, 7);
  KeepingDC dc;
  Recording rec;
  EXPECT_EQ(chart.Render(&dc, 20, 30, 341, 270, nullptr, 0x47BF), 1);

  // One picture, a bare BMP (no file header) of the asked height and the
  // width rounded up to whole 8-pixel groups, freed after the hand-over.
  EXPECT_EQ(dc.handed, 1);
  EXPECT_EQ(dc.width, 321);
  EXPECT_EQ(dc.height, 240);
  ASSERT_GE(dc.bytes.size(), 40u);
  EXPECT_EQ(Le32(dc.bytes, 0), 40) << "an info header first";
  EXPECT_EQ(Le32(dc.bytes, 4), 328);
  EXPECT_EQ(std::abs(Le32(dc.bytes, 8)), 240);
  EXPECT_EQ(dc.currentWhileTaking, &dc);
  EXPECT_EQ(rec.Count("FreeRamFile"), 1u);
  ASSERT_EQ(dc.ended.size(), 1u);
  EXPECT_EQ(dc.ended[0], (std::vector<int>{20, 30, 341, 270}));
  auto exports = rec.recorder.CallsOf("ExportBMPtoRamFile");
  ASSERT_EQ(exports.size(), 1u);
  INT16 size[2];
  std::memcpy(size, exports[0].value.data(), sizeof size);
  EXPECT_EQ(size[0], 321);
  EXPECT_EQ(size[1], 240);

  // The face and folder are exactly the defaults.
  auto names = rec.recorder.CallsOf("GloSetDefaultFontName");
  auto paths = rec.recorder.CallsOf("GloSetDefaultFontPath");
  ASSERT_EQ(names.size(), 1u);
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_EQ(std::string(names[0].value.begin(), names[0].value.end()), "Arial.ttf");
  EXPECT_TRUE(paths[0].value.empty());

  // The scale is the one the engine computed, and it holds the sample.
  double larger = 0, smaller = 0, lo = 0, hi = 0;
  RecordedScale(rec, 93, larger, smaller);
  EXPECT_EQ(chart.m_dScaleMax, larger);
  EXPECT_EQ(chart.m_dScaleMin, smaller);
  SampleRange(chart, lo, hi);
  EXPECT_LE(chart.m_dScaleMin, lo);
  EXPECT_GE(chart.m_dScaleMax, hi);
  EXPECT_LT(chart.m_dScaleMax, 10000000.0);
}

// Draws the chart and checks that the scale record of the code is what the
// members hold afterwards.
template <class T> void ExpectScaleReadBack(Open<T> &chart, int code, bool secondary) {
  KeepingDC dc;
  Recording rec;
  chart.Render(&dc, 0, 0, 200, 150, nullptr, 0x47BF);
  double larger = 0, smaller = 0;
  RecordedScale(rec, code, larger, smaller);
  EXPECT_EQ(secondary ? chart.m_dScaleMax2 : chart.m_dScaleMax, larger) << code;
  EXPECT_EQ(secondary ? chart.m_dScaleMin2 : chart.m_dScaleMin, smaller) << code;
}

TEST(Draw, EachClassReadsItsOwnScaleRecordsBack) {
  Open<CVZCorrelation> correlation(nullptr, 2, 6);
  ExpectScaleReadBack(correlation, 93, false);
  ExpectScaleReadBack(correlation, 94, true);
  Open<CVZScatter> scatter(nullptr, 3, 6);
  ExpectScaleReadBack(scatter, 92, true);
  Open<CVZ3dBar> bar3d(nullptr, 3, 6);
  ExpectScaleReadBack(bar3d, 303, false);
}

TEST(Draw, TheRamFileIsFreedAndTheDrawingEndedOnEveryPath) {
  // A device that keeps the picture, one that fails while taking it, no
  // device at all, and an export that gets no RAM file.
  for (int path = 0; path < 4; ++path) {
    Open<CVZSimpleLine> chart(nullptr, 3, 5);
    KeepingDC dc;
    dc.throwOnTake = path == 1;
    Recording rec;
    if (path == 3)
      rec.recorder.FailAllocation(0);
    CDC *target = path == 2 ? nullptr : &dc;
    if (path == 1) {
      EXPECT_THROW(chart.Render(target, 0, 0, 90, 60, nullptr, 0x47BF), std::runtime_error);
    } else {
      EXPECT_EQ(chart.Render(target, 0, 0, 90, 60, nullptr, 0x47BF), 1);
    }
    const size_t exported = rec.Count("ExportBMPtoRamFile");
    EXPECT_EQ(exported, path == 3 ? 0u : 1u) << path;
    EXPECT_EQ(rec.Count("FreeRamFile"), exported) << path;
    EXPECT_EQ(rec.Count("DrawBegin"), 1u) << path;
    EXPECT_EQ(rec.Count("DrawEnd"), 1u) << "the drawing ends on every path too, " << path;
    EXPECT_EQ(dc.handed, path < 2 ? 1 : 0) << path;
    EXPECT_EQ(CVZBase::GetCurrentOutputDC(), nullptr) << path;
    if (path == 1) {
      // The draw options were taken back on the way out too.
      EXPECT_EQ(chart.m_bFollowDocRow, 1);
    }
  }
}

TEST(Render, TheTextHookOutsideADrawReachesNoDeviceContext) {
  Open<CVZPie> chart(nullptr, 3, 5);
  KeepingDC dc;
  chart.Render(&dc, 0, 0, 160, 120, nullptr, 0x47BF);
  const int during = dc.texts;
  Rect32 rect{0, 0, 50, 20};
  EXPECT_EQ(CChartDataFeed::ChartTextHook(&rect, 0, "text", "Arial", 10, 0), 1);
  EXPECT_EQ(dc.texts, during);
}

// The image device context, also keeping the chart texts as they stood
// before each pie-label adjustment.
class LabelsDC : public CImageDC {
public:
  using CImageDC::CImageDC;
  void AdjustPieLabels(const CRect &chartRect) override {
    before.push_back(GetChartTexts());
    adjusted.push_back(chartRect);
    CImageDC::AdjustPieLabels(chartRect);
  }
  std::vector<std::vector<ChartText>> before;
  std::vector<CRect> adjusted;
};

TEST(Draw, APieKeepsItsLabelsInsideTheChartAndTurnsTheLeftOnesTowardsIt) {
  const CRect rect(20, 10, 260, 190);
  const LONG width = rect.Width();
  Open<CVZPie> pie(nullptr, 3, 5);
  LabelsDC dc(vqtest::ScratchPath("pie_labels.bmp"));
  pie.Render(&dc, rect.left, rect.top, rect.right, rect.bottom, nullptr, 0x47BF);
  ASSERT_EQ(dc.adjusted, std::vector<CRect>{rect});
  const std::vector<CImageDC::ChartText> first = dc.GetChartTexts();
  const std::vector<CImageDC::ChartText> &placed = dc.before.at(0);
  ASSERT_EQ(first.size(), placed.size());
  bool leftHalf = false, rightHalf = false;
  for (size_t i = 0; i < first.size(); ++i) {
    SCOPED_TRACE(first[i].text);
    EXPECT_EQ(first[i].text, placed[i].text);
    EXPECT_EQ(first[i].rect.top, placed[i].rect.top + 4);
    EXPECT_EQ(first[i].rect.bottom, placed[i].rect.bottom + 4);
    EXPECT_GE(first[i].rect.left, 0);
    EXPECT_LE(first[i].rect.right, width);
    if (2 * first[i].rect.right < width) {
      leftHalf = true;
      EXPECT_EQ(first[i].nJustification, 2);
    } else {
      rightHalf = true;
      EXPECT_EQ(first[i].nJustification, placed[i].nJustification);
    }
  }
  EXPECT_TRUE(leftHalf && rightHalf) << "the sample pie has labels on both sides";

  // A second chart through the same device moves only its own lines.
  pie.Render(&dc, rect.left, rect.top, rect.right, rect.bottom, nullptr, 0x47BF);
  ASSERT_EQ(dc.adjusted.size(), 2u);
  ASSERT_EQ(dc.GetChartTexts().size(), 2 * first.size());
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(dc.GetChartTexts()[i].rect, first[i].rect);
    EXPECT_EQ(dc.GetChartTexts()[first.size() + i].rect, first[i].rect);
  }

  // Other charts leave their lines where the engine placed them.
  Open<CVZSimpleBar> bar(nullptr, 3, 5);
  LabelsDC barDC(vqtest::ScratchPath("bar_labels.bmp"));
  bar.Render(&barDC, rect.left, rect.top, rect.right, rect.bottom, nullptr, 0x47BF);
  EXPECT_TRUE(barDC.adjusted.empty());
  EXPECT_FALSE(barDC.GetChartTexts().empty());
}

// A document of three product rows and five product columns (the last the
// summary), and a single-row bar whose value reads are watched.
class WatchedBar : public Open<CVZSimpleBar> {
public:
  using Open<CVZSimpleBar>::Open;
  int GetValue(int nRow, int nCol, double *pValue, int nFlag) override {
    if (!m_bMapIndexes)
      largestUnmapped = std::max(largestUnmapped, nCol);
    return Open<CVZSimpleBar>::GetValue(nRow, nCol, pValue, nFlag);
  }
  int largestUnmapped = -1;
};

class ComputedLines : public ::testing::Test, public axes_test::Axes {
public:
  void SetUp() override {
    Nest(0, {"Road", "City", "Bikes"}, 2);
    Nest(1, {"Road", "City", "Wheels", "Parts", "Bikes"}, 4);
    doc->m_bExplorer = 1;
  }
};

TEST_F(ComputedLines, AComputedLinePreCalculatesItsCurvesAndFollowsTheColumnScroll) {
  WatchedBar chart(doc.get(), 0, 0);
  chart.SetMaxVisible(0, 3);
  CvDC dc;
  ASSERT_EQ(chart.UpdateScrollState(&dc, 0, 1), 1);
  ASSERT_EQ(chart.IsScrollActive(0), 1);
  {
    Recording rec;
    chart.ScrollTo(0, 2);
    chart.LoadData(doc.get(), 3, 5);
    EXPECT_EQ(rec.Count("PreCalcCurves"), 0u) << "no line shown";
    EXPECT_EQ(rec.Count("SetScrollPosition"), 0u);
  }
  for (int line : {2, 3, 4, 7}) {
    for (auto &l : chart.m_StatLines) l.nShow = 0;
    chart.m_StatLines[line].nShow = 1;
    chart.ApplyStatLines(0);
    Recording rec;
    chart.largestUnmapped = -1;
    chart.LoadData(doc.get(), 3, 5);
    auto pre = rec.recorder.CallsOf("PreCalcCurves");
    ASSERT_EQ(pre.size(), 1u) << line;
    int rows = 0, cols = 0;
    chart.GetLimits(rows, cols);
    INT16 counts[2];
    std::memcpy(counts, pre[0].value.data(), sizeof counts);
    EXPECT_EQ(counts[0], rows);
    EXPECT_EQ(counts[1], cols) << "the full column count, not the shown one";
    EXPECT_EQ(chart.m_bPreCalc, 1);
    EXPECT_EQ(chart.m_bMapIndexes, 1);
    auto scroll = rec.recorder.CallsOf("SetScrollPosition");
    ASSERT_FALSE(scroll.empty());
    INT16 position = 0;
    std::memcpy(&position, scroll.back().value.data(), sizeof position);
    EXPECT_EQ(position, 2);
    rec.recorder.Clear();
    EXPECT_EQ(chart.ScrollTo(0, 1), 1);
    scroll = rec.recorder.CallsOf("SetScrollPosition");
    ASSERT_EQ(scroll.size(), 1u);
    std::memcpy(&position, scroll[0].value.data(), sizeof position);
    EXPECT_EQ(position, 1);
    chart.ScrollTo(0, 2);
  }
  // The engine's walk over the full data passed its indexes unmapped.
  EXPECT_EQ(chart.largestUnmapped, 4);

  for (auto &l : chart.m_StatLines) l.nShow = 0;
  chart.m_StatLines[0].nShow = 1;  // the minimum is the chart's own line
  Recording rec;
  chart.LoadData(doc.get(), 3, 5);
  EXPECT_EQ(rec.Count("StopPreCalc"), 1u);
  EXPECT_EQ(rec.Count("PreCalcCurves"), 0u);
  EXPECT_EQ(chart.m_bPreCalc, 0);
}

class DocumentDraw : public ComputedLines {};

TEST_F(DocumentDraw, SharesTheScrollSizesByTheDocumentsModeAndPlotsTheDocumentsRange) {
  for (int sharing : {0, 1}) {
    doc->SetScrollSharing(sharing);
    Open<CVZClusteredBar> chart(doc.get(), 0, 0);
    chart.SetMaxVisible(0, 3);
    chart.SetMaxPrinted(0, 4);
    KeepingDC dc;
    Recording rec;
    EXPECT_EQ(chart.Render(&dc, 0, 0, 300, 200, nullptr, 0x47BF), 1);
    const int shared = sharing == 0 ? 3 : 4;
    EXPECT_EQ(chart.GetMaxVisible(0), shared) << sharing;
    EXPECT_EQ(chart.GetMaxPrinted(0), shared) << sharing;
    // The engine was given the shown columns of the document's rows.
    EXPECT_EQ(chart.GetDataInfo().nRows, 3);
    EXPECT_EQ(chart.GetDataInfo().nColumns, shared);
    EXPECT_EQ(dc.handed, 1);
    EXPECT_EQ(rec.Count("FreeRamFile"), 1u);
    // The scale read back is the engine's and holds the document's values.
    double larger = 0, smaller = 0;
    RecordedScale(rec, 93, larger, smaller);
    EXPECT_EQ(chart.m_dScaleMax, larger);
    EXPECT_EQ(chart.m_dScaleMin, smaller);
    EXPECT_GE(chart.m_dScaleMax, chart.GetDataMax(0));
    EXPECT_LE(chart.m_dScaleMin, std::min(0.0, chart.GetDataMin(0)));
    EXPECT_GT(chart.GetDataMax(0), 0.0) << "the cube's values reached the chart";
  }
}

TEST(CurvePreCalc, AScatterStartsItsCurvesAtTheFirstColumnAndABarWithoutLinesNeverCalculates) {
  Open<CVZScatter> scatter(nullptr, 3, 20);
  scatter.m_StatLines[7].nShow = 1;
  scatter.ScrollTo(0, 4);
  {
    Recording rec;
    scatter.LoadData(nullptr, 3, 20);
    EXPECT_EQ(rec.Count("PreCalcCurves"), 1u);
    auto scroll = rec.recorder.CallsOf("SetScrollPosition");
    ASSERT_EQ(scroll.size(), 1u);
    INT16 position = -1;
    std::memcpy(&position, scroll[0].value.data(), sizeof position);
    EXPECT_EQ(position, 0);
  }
  // The stacked bar and the pie draw no computed lines.
  Open<CVZStackedBar> stacked(nullptr, 3, 20);
  Open<CVZPie> pie(nullptr, 3, 20);
  stacked.m_StatLines[2].nShow = 1;
  pie.m_StatLines[2].nShow = 1;
  Recording rec;
  stacked.LoadData(nullptr, 3, 20);
  pie.LoadData(nullptr, 3, 20);
  EXPECT_EQ(rec.Count("PreCalcCurves"), 0u);
}

}  // namespace
