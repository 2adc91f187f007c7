// Wildcard name matches (zrdsQueryEx code 121) over the products of a
// generated cube one of whose products has a name of 200,000 characters:
// an ordinary search beside two hostile ones, each a single piece of
// 100,001 characters that the long name nearly holds, one plain and one of
// `?`. Every request is timed to its answer or to its refusal at the bound
// of the work a request may do, all on the same directly read cube in one
// run.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchOpen.h"
#include "GenCube.h"
#include "zrds32.h"
#include "zrdsquery.h"

namespace {

[[noreturn]] void Die(const std::string &what) {
  std::fprintf(stderr, "wildcard bench: %s\n", what.c_str());
  std::abort();
}

constexpr DWORD kProductLevel = 112;
constexpr size_t kLongName = 200000;
constexpr size_t kPiece = 100000;

class WildcardCube {
 public:
  WildcardCube() {
    zrdsbench::CubeShape shape;
    shape.years = 1;
    shape.factDensity = 1000;
    std::string error;
    const std::string path = zrdsbench::GenerateBenchCube("wildcards", shape, error);
    if (!error.empty()) Die(error);
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) Die("sqlite open");
    // One more product below the root, its name all `a`.
    const std::string sql =
        "INSERT INTO categories (id, dimension, level) SELECT max(id) + 1, 11, " + std::to_string(kProductLevel) +
        " FROM categories;"
        "INSERT INTO relations SELECT d.root, (SELECT max(id) FROM categories), 1, 999999 FROM dimensions d"
        " WHERE d.id = 11;"
        "INSERT INTO texts SELECT max(id), 0, printf('%." + std::to_string(kLongName) + "c', 'a') FROM categories;";
    char *message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) Die(message ? message : "insert");
    sqlite3_close(db);
    cube_ = zrdsbench::OpenByName(zrdsInitialEx(0, nullptr), "wildcards");
    if (!cube_) Die("the cube does not open");
    ZRDS_CATEGORY rec;
    if (zrdsFindCategory(cube_, 11, "All products", &rec) != 0) Die("no root");
    root_ = rec.id;
  }
  WORD Handle() const { return cube_; }
  DWORD Root() const { return root_; }

 private:
  WORD cube_ = 0;
  DWORD root_ = 0;
};

WildcardCube &Cube() {
  static WildcardCube cube;
  return cube;
}

// The products, then those whose names hold `search` (wildcards on, case
// folded).
std::vector<BYTE> MatchRequest(const std::string &search) {
  std::vector<BYTE> r{ZRDS_Q_DESCENDANTS};
  auto u = [&](DWORD x) {
    for (int i = 0; i < 4; ++i) r.push_back(BYTE(x >> (8 * i)));
  };
  u(Cube().Root());
  u(kProductLevel);
  r.push_back(ZRDS_Q_MATCH);
  u(0);
  r.insert(r.end(), {0, 0, ZRDS_Q_MATCH_TEXT});
  r.insert(r.end(), search.begin(), search.end());
  r.insert(r.end(), {0, ZRDS_Q_MATCH_FLAGS, 0, ZRDS_Q_MATCH_END, ZRDS_Q_END});
  return r;
}

struct Search {
  const char *what;
  std::string text;
};
const Search &SearchAt(int64_t index) {
  static const Search searches[] = {
      {"ordinary: ro-00?5", "ro-00?5"},
      {"plain piece of 100,001", std::string(kPiece, 'a') + "b"},
      {"piece of 100,000 ? and b", std::string(kPiece, '?') + "b"},
  };
  return searches[index];
}

void BM_WildcardMatch(benchmark::State &state) {
  const Search &s = SearchAt(state.range(0));
  const std::vector<BYTE> request = MatchRequest(s.text);
  WORD rc = 0;
  size_t ids = 0;
  for (auto _ : state) {
    void *result = nullptr;
    rc = zrdsQueryEx(Cube().Handle(), 0, request.data(), DWORD(request.size()), 0, 0, &result);
    if (result) {
      auto *block = static_cast<ZRDS_QUERY_RESULT *>(result);
      ids = block->count;
      zrdsDestroyAllocatedObject(Cube().Handle(), ZRDS_OBJECT_QUERY_RESULT, block);
    }
  }
  state.SetLabel(std::string(s.what) + (rc ? ": refused" : ": answered"));
  state.counters["ids"] = double(ids);
  state.counters["rc"] = double(rc);
}
// The hostile searches take seconds each where the match is quadratic.
BENCHMARK(BM_WildcardMatch)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WildcardMatch)->DenseRange(1, 2)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
