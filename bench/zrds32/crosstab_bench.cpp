// A 100 x 100-cell cross-tab of a generated cube (100 products by 50
// countries, each country showing Revenue and the calculated Margin %), read
// as the data manager reads it: requests of at most 300 cells (3 rows of
// 100), one cell program per cell. Beside it, one SQLite GROUP BY statement
// over the same file giving the same 10,000 numbers. The two answers are
// compared before any timing.
//
// With ZRDS_BENCH_PREVIOUS naming another build's libzrds32.so (an earlier
// commit's, say), that library is loaded beside the linked one and the same
// grid is timed through it too (BM_CrossTabWarmPrevious), once both gave the
// same 10,000 answers: the two builds side by side in one run.
//
// Zero suppression of 100 x 100 lines (the products by the countries' Revenue
// and Cost) in one zrdsFilterQuery, beside one SQLite GROUP BY giving the
// same line totals; both find the same zero lines before any timing.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "BenchOpen.h"
#include "GenCube.h"
#include "zrds32.h"

namespace {

constexpr int kRows = 100, kCountries = 50, kColumns = 2 * kCountries, kRowsPerRequest = 3;

[[noreturn]] void Die(const std::string &what) {
  std::fprintf(stderr, "crosstab bench: %s\n", what.c_str());
  std::abort();
}

// The calls the grid makes of a client library, and its client handle.
struct CellClient {
  decltype(&zrdsOpenEx2) open = zrdsOpenEx2;
  decltype(&zrdsXQuery) xquery = zrdsXQuery;
  decltype(&zrdsClose) close = zrdsClose;
  DWORD handle = 0;
};

// The library ZRDS_BENCH_PREVIOUS names, loaded with its own symbols first so
// that none of its calls reaches the linked library; null when none is named.
const CellClient *PreviousLibrary() {
  static const CellClient *previous = []() -> const CellClient * {
    const char *path = std::getenv("ZRDS_BENCH_PREVIOUS");
    if (!path || !*path) return nullptr;
    void *lib = dlopen(path, RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
    if (!lib) Die(std::string("ZRDS_BENCH_PREVIOUS: ") + dlerror());
    auto find = [&](auto &call, const char *name) {
      void *symbol = dlsym(lib, name);
      if (!symbol) Die(std::string("ZRDS_BENCH_PREVIOUS: no ") + name + " in " + path);
      call = reinterpret_cast<std::remove_reference_t<decltype(call)>>(symbol);
    };
    auto *client = new CellClient;
    decltype(&zrdsInitialEx) initial = nullptr;
    find(initial, "zrdsInitialEx");
    find(client->open, "zrdsOpenEx2");
    find(client->xquery, "zrdsXQuery");
    find(client->close, "zrdsClose");
    client->handle = initial(0, nullptr);
    if (!client->handle) Die("ZRDS_BENCH_PREVIOUS: the client does not start");
    return client;
  }();
  return previous;
}

class CrossTab {
 public:
  CrossTab() {
    std::string error;
    path_ = zrdsbench::GenerateBenchCube("crosstab", zrdsbench::CrossTabShape(), error);
    if (!error.empty()) Die(error);
    linked_.handle = zrdsInitialEx(0, nullptr);
    ReadIds();
    BuildRequests();
    BuildFilter();
  }

  // The zero masks of the 100 rows, then the 100 columns.
  void Suppress(WORD cube, std::vector<bool> &zero) const {
    const BYTE end = 1;  // the zero condition needs no clause
    ZRDS_FILTER_RESULT *result = nullptr;
    if (zrdsFilterQuery(cube, 1, &end, nullptr, context_.data(), 0, nullptr, &filterRows_, &filterColumns_, &result))
      Die("the filter request failed");
    zero.clear();
    for (DWORD i = 0; i < result->rowCount; ++i) zero.push_back(result->rows[i].mask & 1);
    for (DWORD i = 0; i < result->columnCount; ++i) zero.push_back(result->columns[i].mask & 1);
    zrdsDestroyAllocatedObject(cube, ZRDS_OBJECT_FILTER_RESULT, result);
  }

  // The same lines' totals of absolute cell values from one GROUP BY; a
  // line is zero when its total is.
  sqlite3_stmt *PrepareTotals(sqlite3 *db) const {
    std::string products, countries;
    for (DWORD p : products_) products += (products.empty() ? "" : ",") + std::to_string(p);
    for (DWORD c : countries_) countries += (countries.empty() ? "" : ",") + std::to_string(c);
    std::string sql = "SELECT product, country, abs(sum(revenue)), abs(sum(cost)) FROM facts WHERE product IN (" +
                      products + ") AND country IN (" + countries + ") GROUP BY product, country";
    sqlite3_stmt *s = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) Die(sqlite3_errmsg(db));
    return s;
  }
  void SqlZeroLines(sqlite3_stmt *s, std::vector<bool> &zero) const {
    std::vector<double> totals(size_t{kRows} + kColumns, 0.0);
    while (sqlite3_step(s) == SQLITE_ROW) {
      size_t row = rowOf_.at(static_cast<DWORD>(sqlite3_column_int64(s, 0)));
      size_t col = 2 * countryOf_.at(static_cast<DWORD>(sqlite3_column_int64(s, 1)));
      double revenue = sqlite3_column_double(s, 2), cost = sqlite3_column_double(s, 3);
      totals[row] += revenue + cost;
      totals[kRows + col] += revenue;
      totals[kRows + col + 1] += cost;
    }
    sqlite3_reset(s);
    zero.clear();
    for (double t : totals) zero.push_back(t == 0.0);
  }

  void CheckFilter() const {
    std::vector<bool> ours, theirs;
    BothRoads(&CrossTab::Suppress, &CrossTab::PrepareTotals, &CrossTab::SqlZeroLines, ours, theirs);
    if (ours != theirs) Die("the filter's zero lines differ from the GROUP BY's");
  }

  // Our answer on a freshly opened cube, and the statement's.
  template <class Out>
  void BothRoads(void (CrossTab::*run)(WORD, Out &) const, sqlite3_stmt *(CrossTab::*prepare)(sqlite3 *) const,
                 void (CrossTab::*sql)(sqlite3_stmt *, Out &) const, Out &ours, Out &theirs) const {
    WORD cube = Open();
    (this->*run)(cube, ours);
    zrdsClose(cube);
    sqlite3 *db = OpenDb();
    sqlite3_stmt *s = (this->*prepare)(db);
    (this->*sql)(s, theirs);
    sqlite3_finalize(s);
    sqlite3_close(db);
  }

  WORD Open(const CellClient *client = nullptr) const {
    const CellClient &c = client ? *client : linked_;
    WORD cube = zrdsbench::OpenByName(c.handle, "crosstab", c.open);
    if (!cube) Die("the generated cube does not open");
    return cube;
  }

  // One request of the data manager: rows [first, first + 3).
  void Request(WORD cube, size_t index, std::vector<double> &values, const CellClient *client = nullptr) const {
    const std::vector<BYTE> &r = requests_[index];
    DWORD cells = static_cast<DWORD>(counts_[index]);
    std::vector<ZRDS_RESULT> results(cells);
    if ((client ? *client : linked_).xquery(cube, context_.data(), r.data(), static_cast<DWORD>(r.size()), cells, 0,
                                            results.data(), 0, 0))
      Die("the cell request failed");
    for (const ZRDS_RESULT &res : results)
      values.push_back(res.status != 1 ? NAN
                       : res.valueType == ZRDS_VALUE_INT32 ? res.value.intValue
                                                            : res.value.doubleValue);
  }
  void Grid(WORD cube, std::vector<double> &values) const { GridThrough(cube, values, nullptr); }
  void GridThrough(WORD cube, std::vector<double> &values, const CellClient *client) const {
    values.clear();
    for (size_t i = 0; i < requests_.size(); ++i) Request(cube, i, values, client);
  }
  size_t RequestCount() const { return requests_.size(); }

  // The same numbers from one GROUP BY statement, row by row.
  sqlite3_stmt *Prepare(sqlite3 *db) const {
    std::string products, countries;
    for (DWORD p : products_) products += (products.empty() ? "" : ",") + std::to_string(p);
    for (DWORD c : countries_) countries += (countries.empty() ? "" : ",") + std::to_string(c);
    std::string sql = "SELECT product, country, sum(revenue), (sum(revenue) - sum(cost)) / sum(revenue)"
                      " FROM facts WHERE product IN (" + products + ") AND country IN (" + countries +
                      ") GROUP BY product, country";
    sqlite3_stmt *s = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) Die(sqlite3_errmsg(db));
    return s;
  }
  void SqlGrid(sqlite3_stmt *s, std::vector<double> &values) const {
    values.assign(size_t{kRows} * kColumns, NAN);
    while (sqlite3_step(s) == SQLITE_ROW) {
      size_t row = rowOf_.at(static_cast<DWORD>(sqlite3_column_int64(s, 0)));
      size_t col = 2 * countryOf_.at(static_cast<DWORD>(sqlite3_column_int64(s, 1)));
      values[row * kColumns + col] = sqlite3_column_double(s, 2);
      values[row * kColumns + col + 1] = sqlite3_column_double(s, 3);
    }
    sqlite3_reset(s);
  }
  sqlite3 *OpenDb() const {
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) Die("sqlite open");
    return db;
  }

  // Both roads give the same 10,000 numbers, or the bench stops.
  void Check() const {
    std::vector<double> ours, theirs;
    BothRoads(&CrossTab::Grid, &CrossTab::Prepare, &CrossTab::SqlGrid, ours, theirs);
    if (ours.size() != theirs.size()) Die("the answers differ in size");
    size_t values = 0;
    for (size_t i = 0; i < ours.size(); ++i) {
      bool same = std::isnan(ours[i]) ? std::isnan(theirs[i])
                                      : std::fabs(ours[i] - theirs[i]) <= 1e-9 * std::fabs(theirs[i]);
      if (!same) Die("cell " + std::to_string(i) + ": " + std::to_string(ours[i]) + " against " + std::to_string(theirs[i]));
      values += !std::isnan(ours[i]);
    }
    if (values < ours.size() / 2) Die("too few cells hold values");
  }

  // The library of ZRDS_BENCH_PREVIOUS gives the very numbers ours gives.
  void CheckPrevious(const CellClient &previous) const {
    std::vector<double> ours, theirs;
    WORD cube = Open();
    Grid(cube, ours);
    zrdsClose(cube);
    cube = Open(&previous);
    GridThrough(cube, theirs, &previous);
    previous.close(cube);
    if (ours.size() != theirs.size()) Die("the previous library's answers differ in size");
    for (size_t i = 0; i < ours.size(); ++i)
      if (std::isnan(ours[i]) ? !std::isnan(theirs[i]) : ours[i] != theirs[i])
        Die("cell " + std::to_string(i) + ": " + std::to_string(ours[i]) + " against the previous library's " +
            std::to_string(theirs[i]));
  }

 private:
  void ReadIds() {
    sqlite3 *db = OpenDb();
    auto ids = [&](const char *sql, size_t n) {
      std::vector<DWORD> out;
      sqlite3_stmt *s = nullptr;
      sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
      while (out.size() < n && sqlite3_step(s) == SQLITE_ROW) out.push_back(static_cast<DWORD>(sqlite3_column_int64(s, 0)));
      sqlite3_finalize(s);
      return out;
    };
    products_ = ids("SELECT id FROM categories WHERE level = 112 ORDER BY id", kRows);
    countries_ = ids("SELECT id FROM categories WHERE level = 121 ORDER BY id", kCountries);
    for (const char *root : {"All years", "All products", "All regions", "All channels", "Revenue"})
      context_.push_back(ids(("SELECT object FROM texts WHERE kind = 0 AND text = '" + std::string(root) + "'").c_str(), 1)
                             .at(0));
    context_.push_back(0);
    measures_ = {context_[4], ids("SELECT object FROM texts WHERE kind = 0 AND text = 'Margin %'", 1).at(0)};
    cost_ = ids("SELECT object FROM texts WHERE kind = 0 AND text = 'Cost'", 1).at(0);
    sqlite3_close(db);
    if (products_.size() != kRows || countries_.size() != kCountries) Die("the generated cube is too small");
    for (size_t i = 0; i < products_.size(); ++i) rowOf_[products_[i]] = i;
    for (size_t i = 0; i < countries_.size(); ++i) countryOf_[countries_[i]] = i;
  }

  // What the translator writes for a cell: its row, column and measure
  // members (28 each), 27, 1.
  void BuildRequests() {
    for (int first = 0; first < kRows; first += kRowsPerRequest) {
      std::vector<BYTE> r;
      int cells = 0;
      for (int row = first; row < std::min(kRows, first + kRowsPerRequest); ++row)
        for (int col = 0; col < kColumns; ++col, ++cells) {
          for (DWORD id : {products_[size_t(row)], countries_[size_t(col / 2)], measures_[size_t(col % 2)]}) {
            r.push_back(28);
            for (int b = 0; b < 4; ++b) r.push_back(BYTE(id >> (8 * b)));
          }
          r.insert(r.end(), {27, 1});
        }
      requests_.push_back(r);
      counts_.push_back(cells);
    }
  }

  // What the client sends: one program per line, rows `28 product 27 1`,
  // columns `28 country 28 measure 27 1`, every line tested for zeros.
  void BuildFilter() {
    auto add = [](std::vector<BYTE> &stream, std::initializer_list<DWORD> ids) {
      for (DWORD id : ids) {
        stream.push_back(28);
        for (int b = 0; b < 4; ++b) stream.push_back(BYTE(id >> (8 * b)));
      }
      stream.insert(stream.end(), {27, 1});
    };
    for (DWORD p : products_) add(rowStream_, {p});
    for (int col = 0; col < kColumns; ++col) add(columnStream_, {countries_[size_t(col / 2)], col % 2 ? cost_ : context_[4]});
    for (DWORD i = 1; i <= DWORD{kRows}; ++i) rowEntries_.push_back({i, 0});
    for (DWORD i = 1; i <= DWORD{kColumns}; ++i) columnEntries_.push_back({i, 0});
    filterRows_ = {kRows, 1, DWORD(rowStream_.size()), rowEntries_.data(), rowStream_.data(), nullptr};
    filterColumns_ = {kColumns, 1, DWORD(columnStream_.size()), columnEntries_.data(), columnStream_.data(), nullptr};
  }

  std::string path_;
  CellClient linked_;
  DWORD cost_ = 0;
  std::vector<BYTE> rowStream_, columnStream_;
  std::vector<ZRDS_FILTER_ENTRY> rowEntries_, columnEntries_;
  ZRDS_FILTER_REQUEST filterRows_{}, filterColumns_{};
  std::vector<DWORD> products_, countries_, context_, measures_;
  std::map<DWORD, size_t> rowOf_, countryOf_;
  std::vector<std::vector<BYTE>> requests_;
  std::vector<int> counts_;
};

const CrossTab &Tab() {
  static const CrossTab tab = [] {
    CrossTab t;
    t.Check();
    t.CheckFilter();
    return t;
  }();
  return tab;
}

// Our road on an open cube whose facts are loaded.
template <class Out>
void OursWarm(benchmark::State &state, void (CrossTab::*run)(WORD, Out &) const, Out &out) {
  const CrossTab &tab = Tab();
  WORD cube = tab.Open();
  (tab.*run)(cube, out);
  for (auto _ : state) (tab.*run)(cube, out);
  zrdsClose(cube);
}

// One prepared statement, run again and again.
template <class Out>
void SqliteWarm(benchmark::State &state, sqlite3_stmt *(CrossTab::*prepare)(sqlite3 *) const,
                void (CrossTab::*run)(sqlite3_stmt *, Out &) const) {
  const CrossTab &tab = Tab();
  sqlite3 *db = tab.OpenDb();
  sqlite3_stmt *s = (tab.*prepare)(db);
  Out out;
  for (auto _ : state) (tab.*run)(s, out);
  sqlite3_finalize(s);
  sqlite3_close(db);
}

// The whole grid, 34 requests.
void BM_CrossTabWarm(benchmark::State &state) {
  std::vector<double> values;
  OursWarm(state, &CrossTab::Grid, values);
  state.counters["requests"] = double(Tab().RequestCount());
  state.counters["cells"] = double(values.size());
}
BENCHMARK(BM_CrossTabWarm)->Unit(benchmark::kMillisecond);

// The same grid through the library of ZRDS_BENCH_PREVIOUS, on a cube it
// opened; registered only when one is named.
void BM_CrossTabWarmPrevious(benchmark::State &state) {
  const CrossTab &tab = Tab();
  const CellClient &previous = *PreviousLibrary();
  static const bool same = (tab.CheckPrevious(previous), true);
  (void)same;
  WORD cube = tab.Open(&previous);
  std::vector<double> values;
  tab.GridThrough(cube, values, &previous);
  for (auto _ : state) tab.GridThrough(cube, values, &previous);
  previous.close(cube);
  state.counters["cells"] = double(values.size());
}
[[maybe_unused]] const bool kPreviousRegistered =
    PreviousLibrary() &&
    benchmark::RegisterBenchmark("BM_CrossTabWarmPrevious", BM_CrossTabWarmPrevious)->Unit(benchmark::kMillisecond);

void BM_SqliteGroupByWarm(benchmark::State &state) {
  SqliteWarm<std::vector<double>>(state, &CrossTab::Prepare, &CrossTab::SqlGrid);
}
BENCHMARK(BM_SqliteGroupByWarm)->Unit(benchmark::kMillisecond);

// A freshly opened cube and its first request: the facts are read then.
void BM_CrossTabFirstRequest(benchmark::State &state) {
  const CrossTab &tab = Tab();
  std::vector<double> values;
  for (auto _ : state) {
    WORD cube = tab.Open();
    tab.Request(cube, 0, values);
    zrdsClose(cube);
    values.clear();
  }
}
BENCHMARK(BM_CrossTabFirstRequest)->Unit(benchmark::kMillisecond);

// A fresh connection: prepare and run the statement once.
void BM_SqliteGroupByFirst(benchmark::State &state) {
  const CrossTab &tab = Tab();
  std::vector<double> values;
  for (auto _ : state) {
    sqlite3 *db = tab.OpenDb();
    sqlite3_stmt *s = tab.Prepare(db);
    tab.SqlGrid(s, values);
    sqlite3_finalize(s);
    sqlite3_close(db);
  }
}
BENCHMARK(BM_SqliteGroupByFirst)->Unit(benchmark::kMillisecond);

// Zero suppression of every line in one request.
void BM_ZeroSuppressionFilterWarm(benchmark::State &state) {
  std::vector<bool> zero;
  OursWarm(state, &CrossTab::Suppress, zero);
  state.counters["lines"] = double(zero.size());
}
BENCHMARK(BM_ZeroSuppressionFilterWarm)->Unit(benchmark::kMillisecond);

void BM_SqliteLineTotalsWarm(benchmark::State &state) {
  SqliteWarm<std::vector<bool>>(state, &CrossTab::PrepareTotals, &CrossTab::SqlZeroLines);
}
BENCHMARK(BM_SqliteLineTotalsWarm)->Unit(benchmark::kMillisecond);

}  // namespace
