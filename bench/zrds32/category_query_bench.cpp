// Category queries (zrdsQueryEx) on a large generated cube: the children of a
// type, the products under the root, a name match over a whole dimension,
// and the ten products of most revenue (a value filter). Beside each, one SQLite statement (a recursive one where the
// hierarchy is walked) over the same file giving the same ids; the answers
// are compared before any timing.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "BenchOpen.h"
#include "GenCube.h"
#include "zrds32.h"
#include "zrdsquery.h"

namespace {

[[noreturn]] void Die(const std::string &what) {
  std::fprintf(stderr, "category query bench: %s\n", what.c_str());
  std::abort();
}

constexpr DWORD kProductLevel = 112;
constexpr char kPattern[] = "ro-0015";

class QueryCube {
 public:
  // The file must be generated before either side opens it, the cube by name and then SQLite
  // read-only on the same path. Each id is saved at once because the next search reuses rec.
  QueryCube() {
    std::string error;
    path_ = zrdsbench::GenerateBenchCube("queries", {}, error);
    if (!error.empty()) Die(error);
    cube_ = zrdsbench::OpenByName(zrdsInitialEx(0, nullptr), "queries");
    if (!cube_) Die("the cube does not open");
    if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) Die("sqlite open");
    ZRDS_CATEGORY rec;
    if (zrdsFindCategory(cube_, 11, "Road", &rec) != 0) Die("no Road");
    road_ = rec.id;
    if (zrdsFindCategory(cube_, 11, "All products", &rec) != 0) Die("no root");
    root_ = rec.id;
    if (zrdsFindCategory(cube_, 14, "Revenue", &rec) != 0) Die("no Revenue");
    revenue_ = rec.id;
  }
  DWORD Revenue() const { return revenue_; }
  WORD Handle() const { return cube_; }
  sqlite3 *Db() const { return db_; }
  DWORD Road() const { return road_; }
  DWORD Root() const { return root_; }

 private:
  std::string path_;
  WORD cube_ = 0;
  sqlite3 *db_ = nullptr;
  DWORD road_ = 0, root_ = 0, revenue_ = 0;
};

// Built on the first call, which CheckSameAnswer makes, so generating and opening the cube stay
// outside the timed loops.
QueryCube &Cube() {
  static QueryCube cube;
  return cube;
}

struct Request {
  std::vector<BYTE> bytes;
  Request &b(BYTE x) {
    bytes.push_back(x);
    return *this;
  }
  // Appends x low byte first whatever the host's byte order: 112 becomes 112, 0, 0, 0 and 300
  // becomes 44, 1, 0, 0.
  Request &u(DWORD x) {
    for (int i = 0; i < 4; ++i) bytes.push_back(BYTE(x >> (8 * i)));
    return *this;
  }
};

Request Children() { return Request().b(ZRDS_Q_CHILDREN).u(Cube().Road()).b(ZRDS_Q_END); }
Request ProductsUnderRoot() {
  return Request().b(ZRDS_Q_DESCENDANTS).u(Cube().Root()).u(kProductLevel).b(ZRDS_Q_END);
}
Request NameMatch() {
  Request r;
  r.b(ZRDS_Q_UNDER).u(Cube().Root()).u(0).b(ZRDS_Q_MATCH).u(0).b(0).b(0).b(ZRDS_Q_MATCH_TEXT);
  for (const char *p = kPattern; *p; ++p) r.b(BYTE(*p));
  return r.b(0).b(ZRDS_Q_MATCH_FLAGS).b(0).b(ZRDS_Q_MATCH_END).b(ZRDS_Q_END);
}

// `22 10 128 1`, the products, then the value clause keeping the 10 highest.
Request TopProducts() {
  Request r;
  // The u(10) here and LIMIT 10 in kTopSql must change together, or CheckSameAnswer stops the run.
  r.b(ZRDS_Q_VALUE_CONSTANT).b(1).b(0).b(1).b(0).b(0).b(0).u(10).u(0).b(ZRDS_Q_COUNT).b(1);
  r.b(ZRDS_Q_DESCENDANTS).u(Cube().Root()).u(kProductLevel);
  r.b(ZRDS_Q_VALUE_TUPLE).u(Cube().Root()).b(ZRDS_Q_VALUE_TUPLE).u(Cube().Revenue()).b(ZRDS_Q_VALUE_TUPLE_END);
  return r.b(ZRDS_Q_TOP).b(1).b(ZRDS_Q_END);
}

// Ordered by seq because the children are compared in order, without sorting.
const char kChildrenSql[] = "SELECT child FROM relations WHERE parent = ?1 AND rollup = 1 ORDER BY seq";
// UNION ALL keeps duplicates, so a category reached along two rollup paths comes out twice. The
// level is tested after the walk, which therefore passes through categories of other levels.
const char kUnderSql[] =
    "WITH RECURSIVE d(id) AS (SELECT child FROM relations WHERE parent = ?1 AND rollup = 1"
    " UNION ALL SELECT r.child FROM relations r JOIN d ON r.parent = d.id AND r.rollup = 1)"
    " SELECT d.id FROM d JOIN categories c ON c.id = d.id WHERE c.level = ?2";
// LIKE ignores ASCII case by default in SQLite, so ro-0015 also finds RO-0015. No level is tested:
// a match at any depth below the root counts.
const char kMatchSql[] =
    "WITH RECURSIVE d(id) AS (SELECT child FROM relations WHERE parent = ?1 AND rollup = 1"
    " UNION ALL SELECT r.child FROM relations r JOIN d ON r.parent = d.id AND r.rollup = 1)"
    " SELECT d.id FROM d JOIN texts t ON t.object = d.id AND t.kind = 0 WHERE t.text LIKE ?2";

// The test ?1 = ?1 holds for any bound id; it only gives this statement the first parameter that
// Prepare binds.
const char kTopSql[] =
    "SELECT product FROM facts WHERE ?1 = ?1 GROUP BY product ORDER BY SUM(revenue) DESC LIMIT 10";

std::vector<DWORD> RunQuery(const Request &r) {
  void *result = nullptr;
  if (zrdsQueryEx(Cube().Handle(), 0, r.bytes.data(), DWORD(r.bytes.size()), 0, 0, &result) != 0)
    Die("zrdsQueryEx failed");
  auto *block = static_cast<ZRDS_QUERY_RESULT *>(result);
  // The ids are copied out first, since the block may not be read after its release.
  std::vector<DWORD> ids(block->ids, block->ids + block->count);
  zrdsDestroyAllocatedObject(Cube().Handle(), ZRDS_OBJECT_QUERY_RESULT, block);
  return ids;
}

// The statement with the root (or Road) and the second operand bound.
std::vector<DWORD> RunSql(sqlite3_stmt *s) {
  std::vector<DWORD> ids;
  while (sqlite3_step(s) == SQLITE_ROW) ids.push_back(DWORD(sqlite3_column_int64(s, 0)));
  // A reset keeps the bindings, so the same prepared statement can run again in each iteration.
  sqlite3_reset(s);
  return ids;
}

sqlite3_stmt *Prepare(const char *sql, DWORD first) {
  sqlite3_stmt *s = nullptr;
  if (sqlite3_prepare_v2(Cube().Db(), sql, -1, &s, nullptr) != SQLITE_OK) Die(sqlite3_errmsg(Cube().Db()));
  sqlite3_bind_int64(s, 1, first);
  // Compares addresses, not text: sql must be the very array kUnderSql or kMatchSql, as in kPairs,
  // or the second parameter stays unbound.
  if (sql == kUnderSql) sqlite3_bind_int64(s, 2, kProductLevel);
  // SQLITE_TRANSIENT makes SQLite copy the text, here %ro-0015%, because the temporary string is
  // gone once this statement ends.
  if (sql == kMatchSql) sqlite3_bind_text(s, 2, (std::string("%") + kPattern + "%").c_str(), -1, SQLITE_TRANSIENT);
  return s;
}

struct Pair {
  const char *what;
  Request (*request)();
  const char *sql;
  DWORD (QueryCube::*first)() const;
};
// The benchmarks pick an entry by position, so a fifth one also needs both DenseRange(0, 3) calls
// widened.
const Pair kPairs[] = {
    {"children", Children, kChildrenSql, &QueryCube::Road},
    {"products under the root", ProductsUnderRoot, kUnderSql, &QueryCube::Root},
    {"name match", NameMatch, kMatchSql, &QueryCube::Root},
    {"top 10 products by revenue", TopProducts, kTopSql, &QueryCube::Root},
};

// Both sides give the same ids (the walks' orders differ: compared as sets
// except for children).
void CheckSameAnswer(const Pair &p) {
  static bool checked[std::size(kPairs)] = {};
  // The position comes from the address, so p must refer to an element of kPairs itself, not to a
  // copy.
  size_t index = size_t(&p - kPairs);
  if (checked[index]) return;
  std::vector<DWORD> server = RunQuery(p.request());
  sqlite3_stmt *s = Prepare(p.sql, (Cube().*p.first)());
  std::vector<DWORD> sql = RunSql(s);
  sqlite3_finalize(s);
  // Sorting keeps duplicates, so an id given twice by one side only still counts as a difference.
  if (p.request != Children) {
    std::sort(server.begin(), server.end());
    std::sort(sql.begin(), sql.end());
  }
  // Two empty answers agree but are refused too, as they would compare nothing.
  if (server != sql || server.empty()) Die(std::string(p.what) + ": the two answers differ");
  checked[index] = true;
}

void BM_QueryEx(benchmark::State &state) {
  const Pair &p = kPairs[state.range(0)];
  CheckSameAnswer(p);
  Request r = p.request();
  size_t n = 0;
  for (auto _ : state) n = RunQuery(r).size();
  state.SetLabel(p.what);
  state.counters["ids"] = double(n);
}
BENCHMARK(BM_QueryEx)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

void BM_SqliteRecursive(benchmark::State &state) {
  const Pair &p = kPairs[state.range(0)];
  CheckSameAnswer(p);
  // Prepared once outside the loop, so parsing and planning the SQL are not timed.
  sqlite3_stmt *s = Prepare(p.sql, (Cube().*p.first)());
  size_t n = 0;
  for (auto _ : state) n = RunSql(s).size();
  sqlite3_finalize(s);
  state.SetLabel(p.what);
  state.counters["ids"] = double(n);
}
BENCHMARK(BM_SqliteRecursive)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

}  // namespace
