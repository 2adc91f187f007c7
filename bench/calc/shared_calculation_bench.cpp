// The cells of a report over the sample cube whose rows hold Road, City and
// one calculation that names other calculations, beside the load of the
// same report, at three sizes of the calculation's definition:
// - a doubling: T1 = Road + City, T_k = T_(k-1) + T_(k-1), T_n on the rows
//   (spelled out, 2^(n-1) times Road + City);
// - a chain: T_k = T_(k-1) + City, T_n on the rows;
// - a sum: T2 = T1 + T1 + ... n references.
// A cell's request spells each calculation out, so its cells should grow
// linearly with the spelled-out size (2^(n-1) terms for a doubling, n for
// the others: each distinct tuple valued once), the load with the
// definition. The values are checked against Road and City before any
// timing.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "DataManager.h"
#include "MainDoc.h"
#include "ReportElements.h"
#include "ZRDatagrid.h"
#include "ZRServerAPI.h"

namespace {

[[noreturn]] void Die(const std::string &what) {
  std::fprintf(stderr, "shared calculation bench: %s\n", what.c_str());
  std::abort();
}

enum Family { kDoubling, kChain, kSum };

std::string Ref(const std::string &id) { return "<Ref RefId=\"" + id + "\"/>"; }
std::string T(int k) { return "T" + std::to_string(k); }

// The report file of a family at size n, and the times Road + City (a, b:
// the calculation is a * Road + b * City).
struct Report {
  std::string path;
  double road = 0, city = 0;
};

Report Write(Family family, int n) {
  const std::string road = "1039", city = "1041";
  std::string pool = "<CatExp ExpId=\"T1\"><Op Code=\"+\">" + Ref(road) + Ref(city) + "</Op></CatExp>";
  std::string top;
  Report r;
  switch (family) {
    case kDoubling:
      for (int k = 2; k <= n; ++k)
        pool += "<CatExp ExpId=\"" + T(k) + "\"><Op Code=\"+\">" + Ref(T(k - 1)) + Ref(T(k - 1)) + "</Op></CatExp>";
      top = T(n);
      r.road = r.city = std::ldexp(1.0, n - 1);
      break;
    case kChain:
      for (int k = 2; k <= n; ++k)
        pool += "<CatExp ExpId=\"" + T(k) + "\"><Op Code=\"+\">" + Ref(T(k - 1)) + Ref(city) + "</Op></CatExp>";
      top = T(n);
      r.road = 1;
      r.city = n;
      break;
    case kSum:
      pool += "<CatExp ExpId=\"T2\"><Op Code=\"+\">";
      for (int i = 0; i < n; ++i) pool += Ref("T1");
      pool += "</Op></CatExp>";
      top = "T2";
      r.road = r.city = n;
      break;
  }
  const std::string text =
      "<?xml version=\"1.0\" standalone=\"yes\"?><Document><VorquayReport><ZRDSConnection Cube=\"sales\"><DataPool>" +
      pool +
      "<Dimension DimIdx=\"0\" Code=\"Years\"/><Dimension DimIdx=\"1\" Code=\"Products\"/>"
      "<Dimension DimIdx=\"2\" Code=\"Regions\"/><Dimension DimIdx=\"3\" Code=\"Channels\"/>"
      "<Dimension DimIdx=\"4\" Code=\"Measures\"/>"
      "<ZRDSID CatId=\"1039\" DimIdx=\"1\" Code=\"Road\"/><ZRDSID CatId=\"1041\" DimIdx=\"1\" Code=\"City\"/>"
      "<ZRDSID CatId=\"1001\" DimIdx=\"0\" Code=\"2024\"/><ZRDSID CatId=\"1002\" DimIdx=\"0\" Code=\"2025\"/>"
      "</DataPool></ZRDSConnection><" + std::string(kReportLayoutElement) +
      "><ReportAxis Identifier=\"row\"><NestGroup>"
      "<Category RefId=\"1039\"/><Category RefId=\"1041\"/><Category RefId=\"" +
      top +
      "\"/></NestGroup></ReportAxis><ReportAxis Identifier=\"col\"><NestGroup><Category RefId=\"1001\"/>"
      "<Category RefId=\"1002\"/></NestGroup></ReportAxis></" + kReportLayoutElement + "></VorquayReport></Document>";
  static const char *names[] = {"doubling", "chain", "sum"};
  r.path = (std::filesystem::temp_directory_path() /
            ("vq_shared_" + std::string(names[family]) + "_" + std::to_string(n) + ".zrx"))
               .string();
  std::ofstream(r.path, std::ios::binary) << text;
  return r;
}

std::unique_ptr<CMainDoc> Load(const std::string &path) {
  CZRServerAPI::StartClient();
  auto doc = std::make_unique<CMainDoc>();
  doc->GetSession().SetConnectString("sales");
  try {
    doc->LoadReport(path.c_str());
  } catch (const CString &text) {
    Die(static_cast<const char *>(text));
  }
  CZRDatagrid &grid = *doc->GetDatagrid();
  if (grid.GetDisplayMemberCount(0) != 3 || grid.GetDisplayMemberCount(1) != 2) Die("not 3 rows by 2 columns");
  grid.GetDataManager()->SetGridSize(3, 2, 1, 1);
  return doc;
}

// Every cell, read afresh; false when one holds no value.
bool ReadCells(CMainDoc &doc, double cells[3][2]) {
  CZRDataManager &data = *doc.GetDatagrid()->GetDataManager();
  data.ClearCaches();
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 2; ++column) {
      CZRValue v;
      data.GetCellValue(row, column, doc.GetCurrentPosition(2), &v, 0, 0, 0, 0);
      if (v.status != ZRV_VALUE) return false;
      cells[row][column] = v.GetDouble();
    }
  return true;
}

void BM_Load(benchmark::State &state, Family family) {
  const int n = int(state.range(0));
  const Report report = Write(family, n);
  for (auto _ : state) benchmark::DoNotOptimize(Load(report.path));
  state.SetComplexityN(n);
}

void BM_Cells(benchmark::State &state, Family family) {
  const int n = int(state.range(0));
  const Report report = Write(family, n);
  std::unique_ptr<CMainDoc> doc = Load(report.path);
  double cells[3][2];
  if (!ReadCells(*doc, cells)) Die("a cell holds no value");
  for (int column = 0; column < 2; ++column) {
    const double want = report.road * cells[0][column] + report.city * cells[1][column];
    if (std::fabs(cells[2][column] - want) > std::fabs(want) * 1e-9) Die("the calculation's cells are wrong");
  }
  for (auto _ : state) benchmark::DoNotOptimize(ReadCells(*doc, cells));
  state.SetComplexityN(family == kDoubling ? int64_t(1) << (n - 1) : n);
}

#define SIZES(a, b, c) ->Arg(a)->Arg(b)->Arg(c)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN)
BENCHMARK_CAPTURE(BM_Load, doubling, kDoubling) SIZES(12, 14, 16);
BENCHMARK_CAPTURE(BM_Cells, doubling, kDoubling) SIZES(12, 14, 16);
BENCHMARK_CAPTURE(BM_Load, chain, kChain) SIZES(1000, 4000, 16000);
BENCHMARK_CAPTURE(BM_Cells, chain, kChain) SIZES(1000, 4000, 16000);
BENCHMARK_CAPTURE(BM_Load, sum, kSum) SIZES(10000, 40000, 160000);
BENCHMARK_CAPTURE(BM_Cells, sum, kSum) SIZES(10000, 40000, 160000);

}  // namespace
