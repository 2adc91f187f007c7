// Reports on the sample cube with one calculation alone on the rows that
// names the others: a chain (T<k> = T<k - 1> + Road), references that
// double at every step (T<k> = T<k - 1> + T<k - 1>) and one wide sum of N
// references to T1. Each report is converted to explorer mode (load,
// refresh, switch, save to text) and saved as it was loaded, beside the
// load of the same report alone, and the category ids of its calculation
// are collected; all four grow linearly with the report.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "CategoryExpression.h"
#include "MainDoc.h"
#include "ReportElements.h"
#include "NestingGroup.h"
#include "ReportAxes.h"
#include "TreeMember.h"
#include "ZRDatagrid.h"
#include "ZRServerAPI.h"
#include "AxisNest.h"
#include "ReportAxis.h"

namespace {

enum Shape { kChain, kDoubling, kWideSum };

std::string Ref(const std::string &id) { return "<Ref RefId=\"" + id + "\"/>"; }
std::string T(int k) { return "T" + std::to_string(k); }

// The report's file, written once per shape and size.
std::string ReportFile(Shape shape, int n) {
  static const char *const kNames[] = {"chain", "doubling", "wide"};
  const std::string path = "/tmp/calculation_walk_bench_" + std::string(kNames[shape]) + "_" + std::to_string(n) + ".zrx";
  std::string pool = "<CatExp ExpId=\"T1\"><Op Code=\"+\">" + Ref("1039") + Ref("1041") + "</Op></CatExp>";
  const int last = shape == kWideSum ? 2 : n;
  for (int k = 2; k <= last; ++k) {
    std::string operands;
    if (shape == kWideSum)
      for (int i = 0; i < n; ++i) operands += Ref(T(1));
    else
      operands = Ref(T(k - 1)) + Ref(shape == kChain ? "1039" : T(k - 1));
    pool += "<CatExp ExpId=\"" + T(k) + "\"><Op Code=\"+\">" + operands + "</Op></CatExp>";
  }
  std::ofstream(path, std::ios::binary)
      << "<?xml version=\"1.0\" standalone=\"yes\"?><Document><VorquayReport><ZRDSConnection Cube=\"sales\"><DataPool>"
      << pool
      << "<Dimension DimIdx=\"0\" Code=\"Years\"/><Dimension DimIdx=\"1\" Code=\"Products\"/>"
         "<ZRDSID CatId=\"1039\" DimIdx=\"1\" Code=\"Road\"/><ZRDSID CatId=\"1041\" DimIdx=\"1\" Code=\"City\"/>"
         "<ZRDSID CatId=\"1001\" DimIdx=\"0\" Code=\"2024\"/></DataPool></ZRDSConnection><"
      << kReportLayoutElement << ">"
         "<ReportAxis Identifier=\"row\"><NestGroup><Category RefId=\""
      << T(last)
      << "\"/></NestGroup></ReportAxis><ReportAxis Identifier=\"col\"><NestGroup><Category RefId=\"1001\"/>"
         "</NestGroup></ReportAxis></"
      << kReportLayoutElement << "></VorquayReport></Document>";
  return path;
}

std::unique_ptr<CMainDoc> Load(const std::string &path, benchmark::State &state) {
  CZRServerAPI::StartClient();
  auto doc = std::make_unique<CMainDoc>();
  doc->GetSession().SetConnectString("sales");
  try {
    doc->LoadReport(path.c_str());
  } catch (const CString &error) {
    state.SkipWithError(static_cast<const char *>(error));
  }
  return doc;
}

void Sized(benchmark::State &state) {
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(1));
  state.SetComplexityN(state.range(1));
}

void BM_Load(benchmark::State &state) {
  const std::string path = ReportFile(Shape(state.range(0)), int(state.range(1)));
  for (auto _ : state) benchmark::DoNotOptimize(Load(path, state));
  Sized(state);
}

void BM_ConvertToExplorer(benchmark::State &state) {
  const std::string path = ReportFile(Shape(state.range(0)), int(state.range(1)));
  for (auto _ : state) {
    std::unique_ptr<CMainDoc> doc = Load(path, state);
    doc->Refresh(0);
    if (!doc->ToggleReportMode()) state.SkipWithError("the switch failed");
    CString text;
    if (!doc->SaveToString(text)) state.SkipWithError("the save failed");
  }
  Sized(state);
}

// The report saved to text as it was loaded: each CatExp is written in the
// form its load found to read back as it.
void BM_Save(benchmark::State &state) {
  const std::string path = ReportFile(Shape(state.range(0)), int(state.range(1)));
  std::unique_ptr<CMainDoc> doc = Load(path, state);
  for (auto _ : state) {
    CString text;
    if (!doc->SaveToString(text)) state.SkipWithError("the save failed");
    benchmark::DoNotOptimize(text.GetLength());
  }
  Sized(state);
}

// The ids of the calculation on the rows, collected as the switch does.
void BM_CollectCategoryIds(benchmark::State &state) {
  const std::string path = ReportFile(Shape(state.range(0)), int(state.range(1)));
  std::unique_ptr<CMainDoc> doc = Load(path, state);
  CReportAxes *axes = doc->GetDatagrid()->GetAxes();
  CAxisNest *rows = axes && axes->GetAxis(0) ? axes->GetAxis(0)->GetFirstNest() : nullptr;
  CTreeMember *member = rows && rows->m_pInnermost ? rows->m_pInnermost->m_pFirstRoot : nullptr;
  CZRByteStream *key = member ? member->GetOwnKey() : nullptr;
  if (!key) {
    state.SkipWithError("no calculation on the rows");
    return;
  }
  for (auto _ : state) {
    CDWordArray ids;
    if (CollectCategoryIds(key, ids)) state.SkipWithError("out of memory");
    benchmark::DoNotOptimize(ids.GetData());
  }
  Sized(state);
}

// Sizes four times apart: the chain and the sum by members and references,
// the doubling by steps (the expanded form would double with each).
void Sizes(benchmark::internal::Benchmark *b) {
  for (int n : {2000, 8000, 32000}) b->Args({kChain, n});
  for (int n : {250, 1000, 4000}) b->Args({kDoubling, n});
  for (int n : {12500, 50000, 200000}) b->Args({kWideSum, n});
  b->ArgNames({"shape", "n"})->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_Load)->Apply(Sizes);
BENCHMARK(BM_Save)->Apply(Sizes);
BENCHMARK(BM_ConvertToExplorer)->Apply(Sizes);
BENCHMARK(BM_CollectCategoryIds)->Apply(Sizes);

