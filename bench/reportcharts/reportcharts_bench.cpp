// The chart layer's cost over the engine's: a clustered chart of the three
// product lines and their total over the twelve months of 2025, read from
// the sample cube through a report, drawn through the report chart's Render
// at 640 x 480 (its values cached by a first draw), beside the engine alone
// exporting the same chart type, size and values from its data sheet. The
// target is a ratio of at most 1.3 between the two.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "DataScrollFrame.h"
#include "MainDoc.h"
#include "MainView.h"
#include "PageFrames.h"
#include "ReportLoad.h"
#include "VZBase.h"
#include "kx_vzsdk.h"
#include "vDC.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
// Both summaries, both value axes formatted, the tile begins and ends here,
// subtitle and axis lines shown, following the document's row: the options
// zrchart draws with.
constexpr unsigned kDrawOptions = 0x47BF;

[[noreturn]] void Die(const char *what) {
  std::fprintf(stderr, "bench_reportcharts: %s\n", what);
  std::exit(1);
}

// The report of the twelve months, loaded once from the sample cube; its
// one chart frame's chart.
class MonthsReport {
public:
  static MonthsReport &Get() {
    static MonthsReport report;
    return report;
  }
  CVZBase &Chart() { return *m_pChart; }

private:
  MonthsReport() {
    WORD connection = 0;
    try {
      m_pDoc = LoadReportDocument(VQ_MONTHS_REPORT, CString(), connection);
    } catch (...) {
      Die("the report of the months does not load from the sample cube");
    }
    for (CFrame *pFrame : ListedFrames(m_pDoc->GetMainView()->GetPageFrames()->GetFrames()))
      if (pFrame->IsChartFrame() && !m_pChart) m_pChart = static_cast<CDataScrollFrame *>(pFrame)->GetChart();
    if (!m_pChart) Die("the report holds no chart");
  }

  std::unique_ptr<CMainDoc> m_pDoc;
  CVZBase *m_pChart = nullptr;
};

int Render(CVZBase &chart, CvDC &dc) {
  CellPos pos;
  return chart.Render(&dc, 0, 0, kWidth, kHeight, &pos, kDrawOptions);
}

void ReportChartRender(benchmark::State &state) {
  CVZBase &chart = MonthsReport::Get().Chart();
  CvDC dc;
  // The first draw reads the cells; the rest are served by the cache.
  Render(chart, dc);
  for (auto _ : state) benchmark::DoNotOptimize(Render(chart, dc));
  state.counters["series"] = chart.GetDataInfo().nRows;
  state.counters["groups"] = chart.GetDataInfo().nColumns;
}
BENCHMARK(ReportChartRender)->Unit(benchmark::kMillisecond);

// Copies the chart's titles, labels and values from the source graph's data
// sheet (filled by the report chart's draw) into the target's, which then
// draws from its sheet alone.
void CopyDataSheet(Graph *pSource, Graph *pTarget, INT16 nSeries, INT16 nGroups) {
  GraphDataInfo info{};
  info.nPages = 1;
  info.nRows = nSeries;
  info.nColumns = nGroups;
  if (SetGraphDataInfo(pTarget, &info) != 0 || !InitSendData(pTarget)) Die("the engine's chart takes no data sheet");
  char text[VDM_TEXT_BYTES];
  for (INT16 s = 0; s < nSeries; ++s) {
    if (GetGraphSeriesLabel(pSource, s, text)) SetGraphSeriesLabel(pTarget, s, text);
    for (INT16 g = 0; g < nGroups; ++g) {
      REAL value = 0.0;
      if (GetGraphRowColData(pSource, s, g, &value)) SetGraphRowColData(pTarget, s, g, value);
    }
  }
  for (INT16 g = 0; g < nGroups; ++g)
    if (GetGraphGroupsLabel(pSource, g, text)) SetGraphGroupsLabel(pTarget, g, text);
}

// The engine alone: the graph exported at the same size, again and again.
void ExportAgain(benchmark::State &state, Graph *pGraph, const GraphDataInfo &shown) {
  for (auto _ : state) {
    RamFile *pFile = nullptr;
    INT32 nSize = 0;
    benchmark::DoNotOptimize(ExportBMPtoRamFile(pGraph, &pFile, &nSize, kWidth, kHeight, 0));
    if (pFile) FreeRamFile(pFile);
  }
  state.counters["series"] = shown.nRows;
  state.counters["groups"] = shown.nColumns;
  FreeGraphPtr(pGraph);
}

// The same chart type and values in a new graph that holds nothing else.
void EngineAloneExport(benchmark::State &state) {
  CVZBase &chart = MonthsReport::Get().Chart();
  CvDC dc;
  Render(chart, dc);
  Graph *pSource = chart.GetGraph();
  Graph *pGraph = AllocGraphPtr();
  if (!pGraph || SetGraphType(pGraph, GetGraphTypeIndex(pSource), GetGraphTypeName(pSource)) != 0)
    Die("the engine's chart cannot be made");
  const GraphDataInfo &shown = chart.GetDataInfo();
  CopyDataSheet(pSource, pGraph, INT16(shown.nRows), INT16(shown.nColumns));
  ExportAgain(state, pGraph, shown);
}
BENCHMARK(EngineAloneExport)->Unit(benchmark::kMillisecond);

// Copies the chart's graph when its bitmap is handed over: the looks the
// draw applied are still in place then (the draw puts the chart's state
// back afterwards).
class CCopyingDC : public CvDC {
public:
  explicit CCopyingDC(CVZBase &chart) : m_chart(chart) {}
  BOOL TakeBitmap(const void *, DWORD, int, int) override {
    if (!m_pCopy) m_pCopy = Clone_TIFFGraph(m_chart.GetGraph());
    return 1;
  }
  Graph *m_pCopy = nullptr;

private:
  CVZBase &m_chart;
};

// The same values in a copy of the report chart's graph as the draw gave
// it to the engine, the template's and the report's looks included: what
// remains between this and the Render is the chart layer's own work.
void EngineAloneSameLooks(benchmark::State &state) {
  CVZBase &chart = MonthsReport::Get().Chart();
  CCopyingDC dc(chart);
  Render(chart, dc);
  if (!dc.m_pCopy) Die("the report chart's graph cannot be copied");
  const GraphDataInfo &shown = chart.GetDataInfo();
  CopyDataSheet(chart.GetGraph(), dc.m_pCopy, INT16(shown.nRows), INT16(shown.nColumns));
  ExportAgain(state, dc.m_pCopy, shown);
}
BENCHMARK(EngineAloneSameLooks)->Unit(benchmark::kMillisecond);

}  // namespace
