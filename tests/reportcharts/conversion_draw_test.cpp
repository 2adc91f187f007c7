// A conversion reads and writes its charts' settings and draws nothing:
// the chart sample converted in-process both ways with the engine's calls
// watched.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "ChartEngine.h"
#include "MainApp.h"
#include "ReportConverter.h"
#include "entity_testbed.h"

namespace {

namespace fs = std::filesystem;

struct Recording {
  Recording() { ChartEngine::SetRecorder(&recorder); }
  ~Recording() { ChartEngine::SetRecorder(nullptr); }
  ChartEngine::Recorder recorder;
};

// Calls that put a chart on a device, write an image or read the chart
// template: none of them belongs to a conversion.
bool Draws(const std::string &function) {
  return function.find("Export") != std::string::npos || function == "DrawBegin" ||
         function == "Load_TIFFGraph";
}

TEST(ConversionWithCharts, MakesTheChartsAndDrawsNothing) {
  const fs::path dir = fs::temp_directory_path() / ("vq-chart-conv-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::string source = (entity_test::ProgramDir() / "data/reports/sales-charts.zrx").string();
  ASSERT_TRUE(fs::exists(source));
  Recording rec;
  for (const char *step : {"explorer.zrx", "reporter.zrx"}) {
    SCOPED_TRACE(step);
    std::string dest = (dir / step).string();
    CReportConverter converter;
    WORD connection = 0;
    EXPECT_EQ(converter.ConvertReport(source.data(), dest.data(), CString(), CString(), connection, nullptr), 0u);
    EXPECT_TRUE(fs::exists(dest));
    EXPECT_EQ(IsConversionInProgress(), 0);
    source = dest;
  }
  // The nine charts of the sample were made each time.
  EXPECT_GE(rec.recorder.CallsOf("AllocGraphPtr").size(), 18u);
  for (const ChartEngine::Call &call : rec.recorder.calls)
    EXPECT_FALSE(Draws(call.function)) << call.function;
  fs::remove_all(dir);
}

}  // namespace
