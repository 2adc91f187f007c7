// The chart layer's cost over the engine's: a clustered chart of the three
// product lines and their total over the twelve months of 2025, read from
// the sample cube through a report, drawn through the report chart's Render
// at 640 x 480 (its values cached by a first draw), beside the engine alone
// exporting the same chart (type, size and values, from its data sheet).
// The target is a ratio of at most 1.3 between the two.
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

// The engine alone: while the report chart's draw hands its bitmap over,
// the chart's graph, exactly as the draw gave it to the engine (type,
// looks, frame, scale and size; the values in its data sheet, which each
// export refreshes from the chart's cache), is exported again and again by
// the engine with no chart-layer work around it.
class CExportingDC : public CvDC {
public:
  CExportingDC(Graph *pGraph, benchmark::State &state) : m_pGraph(pGraph), m_pState(&state) {}
  BOOL TakeBitmap(const void *, DWORD, int nWidth, int nHeight) override {
    if (!m_pState) return 1;
    for (auto _ : *m_pState) {
      RamFile *pFile = nullptr;
      INT32 nSize = 0;
      benchmark::DoNotOptimize(ExportBMPtoRamFile(m_pGraph, &pFile, &nSize, INT16(nWidth), INT16(nHeight), 0));
      if (pFile) FreeRamFile(pFile);
    }
    m_pState = nullptr;
    return 1;
  }
  bool Exported() const { return !m_pState; }

private:
  Graph *m_pGraph;
  benchmark::State *m_pState;
};

void EngineAloneExport(benchmark::State &state) {
  CVZBase &chart = MonthsReport::Get().Chart();
  CvDC first;
  Render(chart, first);
  CExportingDC dc(chart.GetGraph(), state);
  Render(chart, dc);
  if (!dc.Exported()) Die("the report chart gave the engine nothing to export");
  state.counters["series"] = chart.GetDataInfo().nRows;
  state.counters["groups"] = chart.GetDataInfo().nColumns;
}
BENCHMARK(EngineAloneExport)->Unit(benchmark::kMillisecond);

}  // namespace
