// A 100 x 100-cell cross-tab of a generated cube (100 products by 50
// countries, each country showing Revenue and the calculated Margin %), read
// as the data manager reads it: requests of at most 300 cells (3 rows of
// 100), one cell program per cell. Beside it, one SQLite GROUP BY statement
// over the same file giving the same 10,000 numbers. The two answers are
// compared before any timing.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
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

class CrossTab {
 public:
  CrossTab() {
    std::string error;
    path_ = zrdsbench::GenerateBenchCube("crosstab", zrdsbench::CrossTabShape(), error);
    if (!error.empty()) Die(error);
    client_ = zrdsInitialEx(0, nullptr);
    ReadIds();
    BuildRequests();
  }

  WORD Open() const {
    WORD cube = zrdsbench::OpenByName(client_, "crosstab");
    if (!cube) Die("the generated cube does not open");
    return cube;
  }

  // One request of the data manager: rows [first, first + 3).
  void Request(WORD cube, size_t index, std::vector<double> &values) const {
    const std::vector<BYTE> &r = requests_[index];
    DWORD cells = static_cast<DWORD>(counts_[index]);
    std::vector<ZRDS_RESULT> results(cells);
    if (zrdsXQuery(cube, context_.data(), r.data(), static_cast<DWORD>(r.size()), cells, 0, results.data(), 0, 0))
      Die("the cell request failed");
    for (const ZRDS_RESULT &res : results)
      values.push_back(res.status != 1 ? NAN
                       : res.valueType == ZRDS_VALUE_INT32 ? res.value.intValue
                                                            : res.value.doubleValue);
  }
  void Grid(WORD cube, std::vector<double> &values) const {
    values.clear();
    for (size_t i = 0; i < requests_.size(); ++i) Request(cube, i, values);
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
    WORD cube = Open();
    std::vector<double> ours, theirs;
    Grid(cube, ours);
    zrdsClose(cube);
    sqlite3 *db = OpenDb();
    sqlite3_stmt *s = Prepare(db);
    SqlGrid(s, theirs);
    sqlite3_finalize(s);
    sqlite3_close(db);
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

  std::string path_;
  DWORD client_ = 0;
  std::vector<DWORD> products_, countries_, context_, measures_;
  std::map<DWORD, size_t> rowOf_, countryOf_;
  std::vector<std::vector<BYTE>> requests_;
  std::vector<int> counts_;
};

const CrossTab &Tab() {
  static const CrossTab tab = [] {
    CrossTab t;
    t.Check();
    return t;
  }();
  return tab;
}

// The whole grid, 34 requests, on an open cube whose facts are loaded.
void BM_CrossTabWarm(benchmark::State &state) {
  const CrossTab &tab = Tab();
  WORD cube = tab.Open();
  std::vector<double> values;
  tab.Grid(cube, values);
  for (auto _ : state) tab.Grid(cube, values);
  state.counters["requests"] = double(tab.RequestCount());
  state.counters["cells"] = double(values.size());
  zrdsClose(cube);
}
BENCHMARK(BM_CrossTabWarm)->Unit(benchmark::kMillisecond);

void BM_SqliteGroupByWarm(benchmark::State &state) {
  const CrossTab &tab = Tab();
  sqlite3 *db = tab.OpenDb();
  sqlite3_stmt *s = tab.Prepare(db);
  std::vector<double> values;
  for (auto _ : state) tab.SqlGrid(s, values);
  sqlite3_finalize(s);
  sqlite3_close(db);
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

}  // namespace
