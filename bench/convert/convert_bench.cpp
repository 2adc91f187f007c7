// Converting a report whose row axis holds N members (every product of a
// generated cube under its types and lines, each run closed by its summary)
// and whose page holds a cross-tab, charts and legends, explorer to reporter
// and back, as zrconvert runs it: load, switch, save to a file; and a
// reporter list of 5,000 to 40,000 siblings to explorer mode. Beside it, as
// the anchor, libxml2 parsing and writing the same files. The explorer form
// is written from a template; its reporter form is what the converter makes
// of it once, before timing.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>

#include "GenCube.h"
#include "MainApp.h"
#include "ReportElements.h"
#include "ZRServerAPI.h"
#include "progdir.h"

namespace {

[[noreturn]] void Die(const std::string &what) {
  std::fprintf(stderr, "convert bench: %s\n", what.c_str());
  std::abort();
}

std::string ReadAll(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The page frames: a cross-tab, single charts of four legend classes (the
// scatter turns the chart cache on), a compound chart, a stored legend and
// extent lists of both dimensions.
std::string ChartFrame(const char *name, int top, const char *attributes = "") {
  std::string rects;
  for (int mode = 0; mode < 3; ++mode)
    rects += "        <Rect T=\"" + std::to_string(top + 10 * mode) + "\" B=\"" + std::to_string(top + 300) +
             "\" L=\"0\" R=\"400\"/>\n";
  return "      <" + std::string(name) + attributes + ">\n" + rects + "      </" + name + ">\n";
}

const std::string kChartLayout =
    "    <ChartLayout TileStyle=\"0\">\n"
    "      <CompoundExtentList ExtentDim=\"col\" square=\"false\">\n"
    "        <Info Key=\"0\" Value=\"340\"/>\n        <Info Key=\"-10\" Value=\"120\"/>\n"
    "      </CompoundExtentList>\n"
    "      <CompoundExtentList ExtentDim=\"row\">\n"
    "        <Info Key=\"0\" Value=\"300\"/>\n        <Info Key=\"1\" Value=\"280\"/>\n"
    "      </CompoundExtentList>\n" +
    ChartFrame("Crosstab", 0) + ChartFrame("Pie", 400, " ShowDataValues=\"true\"") + ChartFrame("Clustered", 700) +
    ChartFrame("MultiLine", 1000) + ChartFrame("Scatter", 1300) +
    ChartFrame("Stacked", 1600, " FrameCompoundChart=\"true\"") +
    "      <LegendFrame>\n        <Size Cx=\"65\" Cy=\"5\"/>\n        <Size Cx=\"30\" Cy=\"40\"/>\n"
    "      </LegendFrame>\n"
    "    </ChartLayout>\n";

// A report over a cube: its pool's category ids after the four
// dimensions, then its layout (axes and settings) and page.
std::string Report(const std::string &cube, const std::string &ids, const std::string &layout,
                   const std::string &page) {
  return "<?xml version=\"1.0\" standalone=\"yes\"?>\n"
         "<Document xmlns=\"http://www.vorquay.example/zrx\">\n"
         "  <HEAD xmlns=\"http://www.w3.org/TR/REC-html40\">\n    <TITLE>explorer.zrx</TITLE>\n  </HEAD>\n"
         "  <VorquayReport xmlns=\"http://www.vorquay.example/vorquay/report\" Version=\"1.0\" Author=\"ZRWIN\">\n"
         "    <ZRDSConnection Cube=\"" + cube + "\">\n      <DataPool>\n"
         "        <Dimension DimIdx=\"0\" Code=\"Products\"/>\n"
         "        <Dimension DimIdx=\"1\" Code=\"Regions\"/>\n"
         "        <Dimension DimIdx=\"2\" Code=\"Channels\"/>\n"
         "        <Dimension DimIdx=\"3\" Code=\"Measures\"/>\n" + ids +
         "      </DataPool>\n    </ZRDSConnection>\n"
         "    <" + std::string(kReportLayoutElement) + ">\n" + layout +
         "      <ReportSettings ViewMode=\"1\"/>\n"
         "    </" + kReportLayoutElement + ">\n" + page + "  </VorquayReport>\n</Document>\n";
}

// The explorer report over a cube: all products through three levels on the
// rows, two measures on the columns, regions on the layers.
std::string ExplorerReport(const std::string &cube) {
  return Report(cube,
                "        <ZRDSID CatId=\"5101\" DimIdx=\"0\" Code=\"All products\"/>\n"
                "        <ZRDSID CatId=\"5102\" DimIdx=\"1\" Code=\"All regions\"/>\n"
                "        <ZRDSID CatId=\"5108\" DimIdx=\"3\" Code=\"Measures\"/>\n"
                "        <ZRDSID CatId=\"5109\" DimIdx=\"3\" Code=\"Revenue\"/>\n"
                "        <ZRDSID CatId=\"5104\" DimIdx=\"3\" Code=\"Quantity\"/>\n",
                "      <ReportAxis Identifier=\"row\">\n        <NestGroup RefId=\"5101\">\n"
                "          <NestLevel/>\n          <NestLevel/>\n          <NestLevel/>\n"
                "        </NestGroup>\n      </ReportAxis>\n"
                "      <ReportAxis Identifier=\"col\">\n        <NestGroup RefId=\"5108\">\n          <NestLevel/>\n"
                "          <Category RefId=\"5109\"/>\n          <Category RefId=\"5104\"/>\n"
                "        </NestGroup>\n      </ReportAxis>\n"
                "      <ReportAxis Identifier=\"layer\">\n        <NestGroup RefId=\"5102\">\n          <NestLevel/>\n"
                "        </NestGroup>\n      </ReportAxis>\n",
                kChartLayout);
}

// The reporter list over a cube: every product of one type (the first,
// Road) on the rows, Revenue on the columns; written in explorer mode, its
// reporter form is made from it once, before timing.
std::string ListReport(const std::string &cube) {
  return Report(cube,
                "        <ZRDSID CatId=\"1125\" DimIdx=\"0\" Code=\"Road\"/>\n"
                "        <ZRDSID CatId=\"1097\" DimIdx=\"3\" Code=\"Measures\"/>\n"
                "        <ZRDSID CatId=\"1098\" DimIdx=\"3\" Code=\"Revenue\"/>\n",
                "      <ReportAxis Identifier=\"row\">\n        <NestGroup RefId=\"1125\">\n          <NestLevel/>\n"
                "        </NestGroup>\n      </ReportAxis>\n"
                "      <ReportAxis Identifier=\"col\">\n        <NestGroup RefId=\"1097\">\n          <NestLevel/>\n"
                "          <Category RefId=\"1098\"/>\n"
                "        </NestGroup>\n      </ReportAxis>\n",
                "");
}

int Convert(const std::string &source, const std::string &destination, const char *mode) {
  WORD connection = 0;
  return GetMainApp().ConvertDocument(const_cast<char *>(source.c_str()), const_cast<char *>(destination.c_str()),
                                      CString(), CString(mode), connection, nullptr);
}

// One size: its cube, its two report forms and the row count.
struct Case {
  std::string explorer, reporter, scratch;
  int rows = 0;
};

int CountRows(const std::string &reporterText) {
  size_t from = reporterText.find("<ReportAxis Identifier=\"row\"");
  size_t to = reporterText.find("</ReportAxis>", from);
  int n = 0;
  for (size_t at = from; (at = reporterText.find("<Category ", at)) != std::string::npos && at < to; ++at) ++n;
  return n;
}

// The report forms of one cube shape, generated once: `list` asks for the
// one-type list instead of the whole product tree.
const Case &CaseFor(int productsPerType, bool list = false) {
  static std::map<std::pair<int, bool>, Case> cases;
  auto found = cases.find({productsPerType, list});
  if (found != cases.end()) return found->second;

  const std::string dir = vqwin::ProgramDirectory() + "/bench-convert";
  std::filesystem::create_directories(dir);
  if (cases.empty()) {
    ::setenv("ZRDS_CUBE_PATH", dir.c_str(), 1);
    CZRServerAPI::StartClient();
    if (GetMainApp().InitConversion() != 1) Die("set-up");
  }
  const std::string name = (list ? "list" : "rows") + std::to_string(productsPerType);
  zrdsbench::CubeShape shape;
  shape.years = 1;
  shape.productsPerType = productsPerType;
  shape.countriesPerRegion = list ? 1 : 2;
  shape.factDensity = list ? 50 : 400;
  std::string error =
      zrdsbench::GenerateCube(vqwin::ProgramDirectory() + "/data/cubes/sales.mdc", dir + "/" + name + ".mdc", shape);
  if (!error.empty()) Die(error);

  Case c;
  c.explorer = dir + "/" + name + "-explorer.zrx";
  c.reporter = dir + "/" + name + "-reporter.zrx";
  c.scratch = dir + "/" + name + "-out.zrx";
  std::ofstream(c.explorer, std::ios::binary) << (list ? ListReport(name) : ExplorerReport(name));
  if (Convert(c.explorer, c.reporter, "reporter") != 1) Die("making the reporter form of " + name);
  c.rows = CountRows(ReadAll(c.reporter));
  // The products, their type and the measure: a list that lost its
  // products would time nothing.
  if (list && c.rows < productsPerType) Die("the list of " + name + " holds " + std::to_string(c.rows) + " rows");
  return cases.emplace(std::make_pair(productsPerType, list), c).first->second;
}

// About 1,000, 10,000 and 100,000 rows: nine types of this many products,
// with the types, lines and summaries.
constexpr int kSizes[] = {110, 1100, 11000};

void BM_ExplorerToReporter(benchmark::State &state) {
  const Case &c = CaseFor(int(state.range(0)));
  for (auto _ : state)
    if (Convert(c.explorer, c.scratch, "reporter") != 1) Die("explorer to reporter");
  state.counters["rows"] = c.rows;
  state.counters["bytes_out"] = double(std::filesystem::file_size(c.scratch));
}

void BM_ReporterToExplorer(benchmark::State &state) {
  const Case &c = CaseFor(int(state.range(0)));
  for (auto _ : state)
    if (Convert(c.reporter, c.scratch, "explorer") != 1) Die("reporter to explorer");
  state.counters["rows"] = c.rows;
  state.counters["bytes_in"] = double(std::filesystem::file_size(c.reporter));
}

// A reporter list of siblings (the products of one type) switched to
// explorer mode: the switch rebuilds the group from their parent, and must
// cost what the list's length does, not its square.
void BM_ReporterListToExplorer(benchmark::State &state) {
  const Case &c = CaseFor(int(state.range(0)), true);
  for (auto _ : state)
    if (Convert(c.reporter, c.scratch, "explorer") != 1) Die("reporter list to explorer");
  state.counters["rows"] = c.rows;
}

// libxml2 reading a form and writing it back to a file.
void Libxml2ReadWrite(benchmark::State &state, bool reporter) {
  const Case &c = CaseFor(int(state.range(0)));
  const std::string &source = reporter ? c.reporter : c.explorer;
  for (auto _ : state) {
    xmlDocPtr doc = xmlReadFile(source.c_str(), nullptr, 0);
    if (!doc) Die("libxml2 read");
    if (xmlSaveFile(c.scratch.c_str(), doc) < 0) Die("libxml2 write");
    xmlFreeDoc(doc);
  }
  state.counters["rows"] = c.rows;
}

void BM_Libxml2_ReporterForm(benchmark::State &state) { Libxml2ReadWrite(state, true); }
void BM_Libxml2_ExplorerForm(benchmark::State &state) { Libxml2ReadWrite(state, false); }

void Sizes(benchmark::internal::Benchmark *b) {
  for (int size : kSizes) b->Arg(size);
  b->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_ExplorerToReporter)->Apply(Sizes);
BENCHMARK(BM_ReporterToExplorer)->Apply(Sizes);
BENCHMARK(BM_ReporterListToExplorer)->Arg(5000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libxml2_ReporterForm)->Apply(Sizes);
BENCHMARK(BM_Libxml2_ExplorerForm)->Apply(Sizes);
