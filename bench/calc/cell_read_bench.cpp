// A 100 x 100 cross-tab (100 products by 100 countries, Revenue from the
// context) of a generated cube, read cell by cell through the data manager:
// the first read fetches window by window (capacity 300; on this grid a
// window is 24 rows by 11 columns), the second is answered by the value
// cache. Beside them, the raw zrdsXQuery calls of the same cell programs in
// the same requests: the
// ratio first read / raw is the cost of translating and caching. The data
// manager's numbers are compared with the raw ones before any timing.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "DGNamePool.h"
#include "DataManager.h"
#include "GenCube.h"
#include "MainDoc.h"
#include "XMLDocument.h"
#include "ZRDatagrid.h"
#include "ReportElements.h"
#include "ValueCache.h"
#include "ZRDimensionList.h"
#include "ZRServerAPI.h"

namespace {

constexpr int kSide = 100;

[[noreturn]] void Die(const std::string &what) {
  std::fprintf(stderr, "cell read bench: %s\n", what.c_str());
  std::abort();
}

std::vector<std::pair<DWORD, std::string>> Categories(const std::string &path, int level, int n) {
  sqlite3 *db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) Die("sqlite open");
  std::string sql = "SELECT c.id, t.text FROM categories c JOIN texts t ON t.object = c.id AND t.kind = 0"
                    " WHERE c.level = " + std::to_string(level) + " ORDER BY c.id LIMIT " + std::to_string(n);
  sqlite3_stmt *s = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) Die(sqlite3_errmsg(db));
  std::vector<std::pair<DWORD, std::string>> out;
  while (sqlite3_step(s) == SQLITE_ROW)
    out.emplace_back(DWORD(sqlite3_column_int64(s, 0)), reinterpret_cast<const char *>(sqlite3_column_text(s, 1)));
  sqlite3_finalize(s);
  sqlite3_close(db);
  if (int(out.size()) != n) Die("the cube has too few categories at level " + std::to_string(level));
  return out;
}

// The generated cube and a report over it, loaded and sized as a conversion
// loads it.
class Grid {
public:
  Grid() {
    std::string error;
    std::string path = zrdsbench::GenerateBenchCube("cellread", zrdsbench::CrossTabShape(), error);
    if (!error.empty()) Die(error);

    std::string pool = "<DataPool><Dimension DimIdx=\"1\" Code=\"Products\"/><Dimension DimIdx=\"2\" Code=\"Regions\"/>";
    std::string axes;
    auto axis = [&](const char *identifier, int dimIdx, const std::vector<std::pair<DWORD, std::string>> &members) {
      axes += std::string("<ReportAxis Identifier=\"") + identifier + "\"><NestGroup>";
      for (auto &[id, name] : members) {
        pool += "<ZRDSID CatId=\"" + std::to_string(id) + "\" DimIdx=\"" + std::to_string(dimIdx) + "\" Code=\"" +
                name + "\"/>";
        axes += "<Category RefId=\"" + std::to_string(id) + "\"/>";
      }
      axes += "</NestGroup></ReportAxis>";
    };
    axis("row", 1, Categories(path, 112, kSide));
    axis("col", 2, Categories(path, 121, kSide));
    std::string text = "<?xml version=\"1.0\"?><Document><VorquayReport><ZRDSConnection Cube=\"cellread\">" + pool +
                       "</DataPool></ZRDSConnection><" + kReportLayoutElement + ">" + axes + "</" +
                       kReportLayoutElement + "></VorquayReport></Document>";

    CZRServerAPI::StartClient();
    doc_ = std::make_unique<CMainDoc>();
    CXMLTextSource source(text.c_str());
    if (!xml_.Parse(source)) Die("the report does not parse");
    CXMLElement *report = xml_.FindElement("Document.VorquayReport");
    try {
      doc_->GetDatagrid()->GetNamePool()->ReadXml(report);
      doc_->GetDatagrid()->ReadReportSettings(report);
    } catch (const CString &text) {
      Die(static_cast<const char *>(text));
    }
    CZRDatagrid &grid = *doc_->GetDatagrid();
    if (grid.GetDisplayMemberCount(0) != kSide || grid.GetDisplayMemberCount(1) != kSide) Die("the axes are not 100 x 100");
    Data().SetGridSize(kSide, kSide, 1, 1);
    if (Data().GetFetchCapacity() != 300) Die("unexpected fetch capacity");
    BuildRawRequests();
  }
  ~Grid() { doc_.reset(); }

  CZRDataManager &Data() { return *doc_->GetDatagrid()->GetDataManager(); }

  double ReadAll() {
    double sum = 0;
    CZRValue v;
    for (int row = 0; row < kSide; ++row)
      for (int column = 0; column < kSide; ++column) {
        Data().GetCellValue(row, column, -1, &v, 0, 0, 0, 0);
        sum += v.GetDouble();
      }
    return sum;
  }

  // The same cell programs in the same requests, straight to the client.
  double RawAll() {
    CZRDatagrid &grid = *doc_->GetDatagrid();
    int n = 0;
    const DWORD *context = grid.GetDimensionLine()->GetContextIds(n);
    WORD cube = grid.GetSession()->GetHandle();
    double sum = 0;
    for (size_t i = 0; i < requests_.size(); ++i) {
      const std::vector<BYTE> &r = requests_[i];
      if (zrdsXQuery(cube, context, r.data(), DWORD(r.size()), DWORD(counts_[i]), 0, results_.data(), 0, 0))
        Die("the raw request failed");
      for (int c = 0; c < counts_[i]; ++c) {
        CZRValue v;
        v.CopyResult(results_[c]);
        sum += v.GetDouble();
      }
    }
    return sum;
  }

  size_t RequestCount() const { return requests_.size(); }

private:
  // The raw road sends the cells the data manager's reads request, grouped
  // as its fetches group them: each missed cell plans a window (on a
  // scratch cache standing for what is cached by then) and its cells go out
  // in requests of at most the fetch capacity.
  void BuildRawRequests() {
    CValueCache scratch(doc_->GetDatagrid()->GetAxes(), nullptr);
    CZRByteStream cell(20);
    ZRDS_RESULT fetched{};
    fetched.status = ZRDS_CELL_VALUE;
    std::vector<BYTE> request;
    int count = 0;
    auto flush = [&] {
      if (!count) return;
      requests_.push_back(request);
      counts_.push_back(count);
      request.clear();
      count = 0;
    };
    for (int row = 0; row < kSide; ++row)
      for (int column = 0; column < kSide; ++column) {
        if (scratch.IsCached(row, column, 0)) continue;
        Data().GetFetchRegions().Clear();
        if (Data().PlanFetch(row, column, 0, &scratch, 0, 0)) Die("planning failed");
        CFetchRegions &regions = Data().GetFetchRegions();
        CFetchRegions::Iterator it;
        for (regions.Begin(it); !regions.IsEnd(it);) {
          int r = 0, c = 0;
          regions.Next(it, r, c);
          if (!scratch.IsCached(r, c, 0)) {
            cell.Reset();
            if (Data().GetTranslator().TranslateCell(r, c, -1, cell) != QG_CELL_TRANSLATED) Die("untranslated cell");
            request.insert(request.end(), cell.GetData(), cell.GetData() + cell.GetLength());
            ++count;
          }
          if (count >= Data().GetFetchCapacity()) flush();
        }
        flush();
        for (regions.Begin(it); !regions.IsEnd(it);) {
          int r = 0, c = 0;
          regions.Next(it, r, c);
          scratch.StoreResult(r, c, &fetched, 0);
        }
      }
    results_.resize(size_t(Data().GetFetchCapacity()));
  }

  std::unique_ptr<CMainDoc> doc_;
  CXMLDocument xml_;
  std::vector<std::vector<BYTE>> requests_;
  std::vector<int> counts_;
  std::vector<ZRDS_RESULT> results_;
};

Grid &TheGrid() {
  static Grid *grid = [] {
    auto *g = new Grid;
    g->Data().ClearCaches();
    double ours = g->ReadAll(), raw = g->RawAll();
    if (std::fabs(ours - raw) > 1e-9 * std::fabs(raw) || raw == 0) Die("the data manager and the raw requests differ");
    return g;
  }();
  return *grid;
}

void BM_DataManagerFirstRead(benchmark::State &state) {
  Grid &g = TheGrid();
  double sum = 0;
  for (auto _ : state) {
    state.PauseTiming();
    g.Data().ClearCaches();
    state.ResumeTiming();
    sum = g.ReadAll();
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
  state.counters["requests"] = double(g.RequestCount());
}
BENCHMARK(BM_DataManagerFirstRead)->Unit(benchmark::kMillisecond);

void BM_DataManagerCachedRead(benchmark::State &state) {
  Grid &g = TheGrid();
  g.Data().ClearCaches();
  g.ReadAll();
  double sum = 0;
  for (auto _ : state) sum = g.ReadAll();
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}
BENCHMARK(BM_DataManagerCachedRead)->Unit(benchmark::kMillisecond);

void BM_RawXQuery(benchmark::State &state) {
  Grid &g = TheGrid();
  double sum = 0;
  for (auto _ : state) sum = g.RawAll();
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
  state.counters["requests"] = double(g.RequestCount());
}
BENCHMARK(BM_RawXQuery)->Unit(benchmark::kMillisecond);

}  // namespace
