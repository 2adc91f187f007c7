// Rebuilding an explorer-mode group of about 10,000 members (all products of
// a generated cube: lines, types and products, each run closed by its
// summary) from the cube through the entity model, beside one SQLite
// recursive query that fetches the same tree from the cube file.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "EntityStore.h"
#include "GenCube.h"
#include "MainDoc.h"
#include "NestingGroup.h"
#include "TreeMember.h"
#include "ZRDatagrid.h"
#include "ZRServerAPI.h"

namespace {

[[noreturn]] void Die(const std::string &what) {
  std::fprintf(stderr, "explorer rebuild bench: %s\n", what.c_str());
  std::abort();
}

// 9 types of 1,100 products: 9,900 products, 12 lines and types, 13 summaries.
constexpr int kProductsPerType = 1100;

// A failed generation ends the process in the constructor, so code that gets a cube can use its
// path without checking.
struct BigCube {
  BigCube() {
    zrdsbench::CubeShape shape;
    shape.years = 1;
    shape.productsPerType = kProductsPerType;
    shape.countriesPerRegion = 2;
    shape.factDensity = 400;
    std::string error;
    path = zrdsbench::GenerateBenchCube("explorer", shape, error);
    if (!error.empty()) Die(error);
  }
  std::string path;
};

// The static is built on the first call and then shared, so whichever benchmark runs first
// generates the cube, and it does so before its timed loop.
BigCube &Cube() {
  static BigCube cube;
  return cube;
}

// Follows the pre-order links from the first root, so nested members and summaries count too; a
// group without roots gives 0.
int CountMembers(CNestingGroup &group) {
  int n = 0;
  for (CTreeMember *p = group.m_pFirstRoot; p; p = p->NextInPreOrder()) ++n;
  return n;
}

void BM_RebuildExplorerGroup(benchmark::State &state) {
  Cube();
  CZRServerAPI::StartClient();
  auto doc = std::make_unique<CMainDoc>();
  CZRDatagrid &grid = *doc->GetDatagrid();
  grid.GetSession()->SetConnectString("explorer");
  grid.GetSession()->Open();
  if (!grid.BindCube()) Die("bind");
  CCategoryProxy root;
  CDimensionInterface products;
  grid.GetDimensionList()->FindByText("Products", products, 0);
  products.GetRootCategory(root);
  CNestingGroup *group;
  {
    // The group is created with the grid's heap current, and the delete at the end runs under the
    // same scope.
    CCurrentHeapScope scope(grid.GetHeap());
    group = new CNestingGroup(1);
  }
  group->Bind(&grid);
  group->AddInnerLevel();
  group->AddInnerLevel();
  int members = 0;
  for (auto _ : state) {
    // A nonzero result is a failure. The same group is rebuilt on each pass, and the counting walk
    // is part of the timed work.
    if (group->Rebuild(root, 1, 1, 0, 0, 0)) Die("rebuild");
    members = CountMembers(*group);
  }
  state.counters["members"] = members;
  state.SetItemsProcessed(int64_t(state.iterations()) * members);
  {
    CCurrentHeapScope scope(grid.GetHeap());
    delete group;
  }
}
BENCHMARK(BM_RebuildExplorerGroup)->Unit(benchmark::kMillisecond);

void BM_SqliteRecursiveTree(benchmark::State &state) {
  sqlite3 *db = nullptr;
  if (sqlite3_open_v2(Cube().path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) Die("sqlite open");
  // Each step appends the child's sequence number, padded to eight digits, to its parent's path.
  // Text order is then pre-order: a parent's path is a prefix of its children's, and 2 (00000002)
  // sorts before 10 (00000010). The depth test stops at depth 3, the products. The root's own row
  // is counted, but there are no summary rows.
  const char *sql =
      "WITH RECURSIVE tree(id, depth, path) AS ("
      " SELECT d.root, 0, '' FROM dimensions d JOIN texts t ON t.object = d.id AND t.kind = 0"
      " WHERE t.text = 'Products'"
      " UNION ALL SELECT r.child, tree.depth + 1, tree.path || printf('%08d', r.seq) FROM relations r"
      " JOIN tree ON r.parent = tree.id WHERE r.rollup = 1 AND tree.depth < 3)"
      " SELECT id, depth FROM tree ORDER BY path";
  int members = 0;
  for (auto _ : state) {
    sqlite3_stmt *st = nullptr;
    // Preparing inside the loop makes compiling the SQL part of each timed pass.
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) Die(sqlite3_errmsg(db));
    members = 0;
    while (sqlite3_step(st) == SQLITE_ROW) ++members;
    sqlite3_finalize(st);
  }
  state.counters["members"] = members;
  state.SetItemsProcessed(int64_t(state.iterations()) * members);
  sqlite3_close(db);
}
BENCHMARK(BM_SqliteRecursiveTree)->Unit(benchmark::kMillisecond);

}  // namespace


