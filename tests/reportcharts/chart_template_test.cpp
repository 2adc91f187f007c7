// The chart template a chart loads at set-up: the one the build writes
// beside the programs gives its known 3-D view; a missing, truncated or
// foreign template leaves the engine's own look, compared as the engine
// saves the whole graph; a whole one with or without record terms loads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "TemplateView.h"
#include "MainApp.h"
#include "VZBase.h"
#include "ZRServerAPI.h"
#include "progdir.h"
#include "scratch.h"

namespace {

using Bytes = std::vector<BYTE>;

Bytes ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string &path, const Bytes &bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), bytes.size());
}

// The application's template path made from another program directory for
// the scope's life, then made again from the real one.
class ProgramDirectoryAt {
public:
  explicit ProgramDirectoryAt(const std::string &dir) {
    if (const char *home = std::getenv("VQ_HOME")) m_previous = home;
    setenv("VQ_HOME", dir.c_str(), 1);
    GetMainApp().InitConversion();
  }
  ~ProgramDirectoryAt() {
    if (m_previous.empty())
      unsetenv("VQ_HOME");
    else
      setenv("VQ_HOME", m_previous.c_str(), 1);
    GetMainApp().InitConversion();
  }
  ProgramDirectoryAt(const ProgramDirectoryAt &) = delete;
  ProgramDirectoryAt &operator=(const ProgramDirectoryAt &) = delete;

private:
  std::string m_previous;
};

// A chart whose set-up was skipped, as in a conversion: its graph is as the
// engine made it until LoadTemplate runs.
std::unique_ptr<CVZBase> UnsetChart() {
  SetConversionInProgress(1);
  std::unique_ptr<CVZBase> chart(CreateChart(CHART_SIMPLE_BAR, nullptr, 10, 10, 1, 1, 0));
  SetConversionInProgress(0);
  return chart;
}

// The whole look of a graph as the engine's writer saves it.
Bytes SavedLook(Graph *graph, const std::string &path) {
  if (Save_TIFFGraph(graph, chart_template::kFlags, 1, 1, path.c_str()) != 0) return {};
  Bytes bytes = ReadFile(path);
  std::remove(path.c_str());
  return bytes;
}

View3D ViewOf(Graph *graph) {
  View3D view{};
  GetGraphAttrSL(graph, nullptr, 337, &view);
  return view;
}

bool SameView(const View3D &a, const View3D &b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::string BuiltTemplate() { return vqwin::JoinPath(vqwin::ProgramDirectory(), chart_template::kFileName); }

}  // namespace

TEST(ChartTemplate, TheBuiltTemplateLiesWhereTheTemplatePathPointsAndGivesItsView) {
  GetMainApp().InitConversion();
  EXPECT_EQ(std::string(LPCSTR(GetChartTemplatePath())), BuiltTemplate());
  ASSERT_FALSE(ReadFile(BuiltTemplate()).empty());

  auto chart = UnsetChart();
  ASSERT_TRUE(chart && chart->GetGraph());
  const View3D custom = chart_template::CustomView();
  ASSERT_FALSE(SameView(ViewOf(chart->GetGraph()), custom)) << "a fresh graph already has the template's view";
  INT16 bySeries = -1;
  GetGraphAttrSL(chart->GetGraph(), nullptr, chart_template::kColourBySeries, &bySeries);
  ASSERT_EQ(bySeries, 0) << "a fresh graph already colours by series";
  EXPECT_EQ(chart->LoadTemplate(), 1);
  EXPECT_TRUE(SameView(ViewOf(chart->GetGraph()), custom));
  // Risers are coloured by series, as the charts' looks colour them.
  GetGraphAttrSL(chart->GetGraph(), nullptr, chart_template::kColourBySeries, &bySeries);
  EXPECT_EQ(bySeries, 1);
}

TEST(ChartTemplate, OnlyAWholeChartFileChangesTheLook) {
  const Bytes good = ReadFile(BuiltTemplate());
  ASSERT_GT(good.size(), 600u);
  const std::string dir = vqtest::ScratchPath("template_dir");
  std::filesystem::create_directories(dir);
  const std::string path = vqwin::JoinPath(dir, chart_template::kFileName);
  const std::string look = vqtest::ScratchPath("look.tgf");

  auto cut = [&](size_t n) { return Bytes(good.begin(), good.begin() + std::min(n, good.size())); };
  auto text = [](const char *s) { return Bytes(s, s + std::strlen(s)); };
  Bytes oldKind = text("VZKGRAPH older chart file");
  Bytes tiff = {'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0};
  // The same look written without record terms is whole too.
  Bytes withoutTerms;
  {
    Graph *graph = AllocGraphPtr();
    View3D view = chart_template::CustomView();
    SetGraphAttrSL(graph, nullptr, 337, &view);
    if (Save_TIFFGraph(graph, chart_template::kFlags, 1, 0, look.c_str()) == 0) withoutTerms = ReadFile(look);
    FreeGraphPtr(graph);
    std::remove(look.c_str());
  }
  ASSERT_FALSE(withoutTerms.empty());
  // Whole to its end, but its last record (a colour record of 15 bytes
  // where the reader takes 16) is refused by the engine after it applied
  // the view.
  Bytes refusedRecord(good.begin(), good.end() - 4);
  const Bytes head = {'M', 'R', 'E', 'T', BYTE(9001 & 0xFF), BYTE(9001 >> 8), 15, 0};
  refusedRecord.insert(refusedRecord.end(), head.begin(), head.end());
  refusedRecord.insert(refusedRecord.end(), 15, 0);
  refusedRecord.insert(refusedRecord.end(), head.begin(), head.begin() + 4);
  const struct {
    const char *name;
    bool present;
    Bytes bytes;
    bool loads;
  } cases[] = {
      {"missing", false, {}, false},
      {"empty", true, {}, false},
      {"header only", true, cut(256), false},
      {"cut in its records", true, cut(good.size() / 2), false},
      {"last byte missing", true, cut(good.size() - 1), false},
      {"an older chart file", true, oldKind, false},
      {"a TIFF file", true, tiff, false},
      {"a record the engine refuses", true, refusedRecord, false},
      {"text", true, text("not a chart at all"), false},
      {"whole, without record terms", true, withoutTerms, true},
      {"whole, the built one", true, good, true},
  };
  ProgramDirectoryAt home(dir);
  ASSERT_EQ(std::string(LPCSTR(GetChartTemplatePath())), path);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(path);
    if (c.present) WriteFile(path, c.bytes);
    // The template is read once per set-up.
    GetMainApp().InitConversion();
    auto chart = UnsetChart();
    ASSERT_TRUE(chart && chart->GetGraph());
    const Bytes before = SavedLook(chart->GetGraph(), look);
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(chart->LoadTemplate(), 1);
    if (c.loads) {
      EXPECT_TRUE(SameView(ViewOf(chart->GetGraph()), chart_template::CustomView()));
    } else {
      EXPECT_EQ(SavedLook(chart->GetGraph(), look), before);
    }
  }
  std::filesystem::remove_all(dir);
}

TEST(ChartTemplate, IsReadOncePerSetUp) {
  const Bytes good = ReadFile(BuiltTemplate());
  ASSERT_FALSE(good.empty());
  const std::string dir = vqtest::ScratchPath("template_once");
  std::filesystem::create_directories(dir);
  const std::string path = vqwin::JoinPath(dir, chart_template::kFileName);
  WriteFile(path, good);
  {
    ProgramDirectoryAt home(dir);
    auto first = UnsetChart();
    ASSERT_TRUE(first && first->GetGraph());
    first->LoadTemplate();
    EXPECT_TRUE(SameView(ViewOf(first->GetGraph()), chart_template::CustomView()));
    // Gone from disk, the template still reaches every chart of the set-up.
    std::filesystem::remove(path);
    auto second = UnsetChart();
    second->LoadTemplate();
    EXPECT_TRUE(SameView(ViewOf(second->GetGraph()), chart_template::CustomView()));
    // A new set-up reads the disk again.
    GetMainApp().InitConversion();
    auto third = UnsetChart();
    third->LoadTemplate();
    EXPECT_FALSE(SameView(ViewOf(third->GetGraph()), chart_template::CustomView()));
  }
  std::filesystem::remove_all(dir);
}
