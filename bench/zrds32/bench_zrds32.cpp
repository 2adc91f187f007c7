// The data-server client over a large generated cube: open, open information,
// category records, children of a large category, lookups by name and the
// resolution of a report's saved names in one call.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchOpen.h"
#include "GenCube.h"
#include "zrds32.h"

namespace {

// Generates the cube file and starts the client the benchmarks share. GenerateBenchCube sets
// ZRDS_CUBE_PATH before the client is initialised. A failed generation aborts, so nothing is
// measured on a missing cube.
class LargeCube {
 public:
  LargeCube() {
    std::string error;
    dir_ = std::filesystem::path(zrdsbench::GenerateBenchCube("large", {}, error)).parent_path().string();
    if (!error.empty()) std::abort();
    client_ = zrdsInitialEx(0, nullptr);
  }
  const std::string &Dir() const { return dir_; }
  WORD Open() { return zrdsbench::OpenByName(client_, "large"); }

 private:
  std::string dir_;
  DWORD client_ = 0;
};

// Built on first use and kept until exit, so the file is generated once however many benchmarks
// run.
LargeCube &Cube() {
  static LargeCube cube;
  return cube;
}

// Opens the large cube and finds a category of it by name.
WORD OpenAt(const char *name, ZRDS_CATEGORY &rec) {
  WORD cube = Cube().Open();
  zrdsFindCategory(cube, 0, name, &rec);
  return cube;
}

void BM_OpenAndOpenInfo(benchmark::State &state) {
  Cube();  // generated once, outside the timing
  for (auto _ : state) {
    WORD cube = Cube().Open();
    ZRDS_INFO info;
    ZRDS_OPEN_RESULT r;
    zrdsGetOpenInfo(cube, 0, &info, &r);
    // The release takes the cube handle, so it comes before the close.
    zrdsDestroyAllocatedObject(cube, ZRDS_OBJECT_OPEN_RESULT, &r);
    zrdsClose(cube);
  }
}
BENCHMARK(BM_OpenAndOpenInfo);

void BM_GetCategory(benchmark::State &state) {
  WORD cube = Cube().Open();
  ZRDS_CATEGORY rec;
  DWORD id = 1200;
  for (auto _ : state) {
    benchmark::DoNotOptimize(zrdsGetCategory(cube, id, &rec));
    // Steps through 187 ids, 1200, 1207 and so on to 2502, then starts again, so consecutive calls
    // ask for different records.
    id = id >= 2500 ? 1200 : id + 7;
  }
  zrdsClose(cube);
}
BENCHMARK(BM_GetCategory);

void BM_ChildrenOfLargeCategory(benchmark::State &state) {
  ZRDS_CATEGORY road;
  WORD cube = OpenAt("Road", road);
  // Sized from the record's own child count, meant to be 200 for Road in the default shape, and
  // allocated outside the timed loop.
  std::vector<DWORD> ids(road.childCount);
  WORD count = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(zrdsGetChildren(cube, road.id, ids.data(), road.childCount, 1, &count));
  state.counters["children"] = count;
  zrdsClose(cube);
}
BENCHMARK(BM_ChildrenOfLargeCategory);

void BM_FindCategoryByName(benchmark::State &state) {
  WORD cube = Cube().Open();
  ZRDS_CATEGORY rec;
  // The default shape numbers the products of Road from 0 to 199, so this code is among them.
  for (auto _ : state) benchmark::DoNotOptimize(zrdsFindCategory(cube, 11, "Ro-00150", &rec));
  zrdsClose(cube);
}
BENCHMARK(BM_FindCategoryByName);

void BM_ChildLevelsOfRoot(benchmark::State &state) {
  ZRDS_CATEGORY root;
  WORD cube = OpenAt("All products", root);
  // Room for the five levels, 110 to 114, that the generator puts below the product root.
  DWORD levels[8];
  WORD count = 0;
  DWORD id = root.id;
  for (auto _ : state) benchmark::DoNotOptimize(zrdsGetChildLevels(cube, &id, 1, levels, 8, &count));
  zrdsClose(cube);
}
BENCHMARK(BM_ChildLevelsOfRoot);

// The first 1,000 product names of the large cube, read from the file.
std::vector<std::string> ProductNames(size_t count) {
  std::vector<std::string> names;
  sqlite3 *db = nullptr;
  std::string file = Cube().Dir() + "/large.mdc";
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) std::abort();
  sqlite3_stmt *s = nullptr;
  // The generator writes three text rows per category; kind 0 picks one per product.
  sqlite3_prepare_v2(db,
                     "SELECT t.text FROM texts t JOIN categories c ON c.id = t.object"
                     " WHERE t.kind = 0 AND c.dimension = 11 AND c.level = 112 ORDER BY c.id LIMIT ?1",
                     -1, &s, nullptr);
  sqlite3_bind_int64(s, 1, static_cast<sqlite3_int64>(count));
  while (sqlite3_step(s) == SQLITE_ROW) names.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)));
  sqlite3_finalize(s);
  sqlite3_close(db);
  // Nine types of 200 products give 1800, so a count of 1000 is met by the first five types, Road
  // to Brakes.
  if (names.size() != count) std::abort();
  return names;
}

// The name block a report's name pool sends: one dimension, its names.
std::vector<BYTE> NameBlock(const std::vector<std::string> &names) {
  // The first four bytes only hold the place of the length, which is known at the end.
  std::vector<BYTE> b = {0, 0, 0, 0, 200, 3, 210, 1, 1, 204, 8};
  for (char ch : std::string("Products")) b.push_back(static_cast<BYTE>(ch));
  for (const std::string &n : names) {
    // The size goes into a single byte, so a name can have at most 255 characters; the product
    // codes have 8.
    b.insert(b.end(), {2, 210, 0, 204, static_cast<BYTE>(n.size())});
    b.insert(b.end(), n.begin(), n.end());
  }
  b.push_back(201);
  DWORD length = static_cast<DWORD>(b.size());
  // Writes the length, these four bytes included, highest byte first. A thousand names of 8
  // characters give 19 + 13,000 + 1 = 13,020 bytes, stored as 0, 0, 50, 220.
  for (int i = 0; i < 4; ++i) b[i] = static_cast<BYTE>(length >> (24 - 8 * i));
  return b;
}

// Must not exceed the 1800 generated products and must fit a WORD, which the braces in
// WORD{kNames} enforce at compile time.
constexpr size_t kNames = 1000;

void BM_ResolveThousandNames(benchmark::State &state) {
  std::vector<std::string> names = ProductNames(kNames);
  std::vector<BYTE> block = NameBlock(names);
  WORD cube = Cube().Open();
  ZRDS_DIMENSION dimension;
  std::vector<ZRDS_CATEGORY> records(kNames);
  for (auto _ : state)
    if (zrdsResolveNames(cube, block.data(), 1, &dimension, WORD{kNames}, records.data()) != 0) std::abort();
  state.counters["names"] = kNames;
  zrdsClose(cube);
}
BENCHMARK(BM_ResolveThousandNames)->Unit(benchmark::kMicrosecond);

// The same lookups as one SQLite query on the cube file: the names as a
// JSON array, joined with the texts of the dimension's categories.
void BM_SqliteThousandLookups(benchmark::State &state) {
  std::vector<std::string> names = ProductNames(kNames);
  std::string json = "[";
  // Quoting without escaping works because product codes hold only letters, digits and a dash.
  // While json is just the opening bracket its size is 1, so the first name gets no comma.
  for (const std::string &n : names) json += (json.size() > 1 ? ",\"" : "\"") + n + "\"";
  json += "]";
  sqlite3 *db = nullptr;
  std::string file = Cube().Dir() + "/large.mdc";
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) std::abort();
  sqlite3_stmt *s = nullptr;
  if (sqlite3_prepare_v2(db,
                         "SELECT c.id FROM json_each(?1) j JOIN texts t ON t.kind = 0 AND t.text = j.value"
                         " JOIN categories c ON c.id = t.object AND c.dimension = 11 ORDER BY j.key",
                         -1, &s, nullptr) != SQLITE_OK)
    std::abort();
  size_t found = 0;
  for (auto _ : state) {
    // SQLite need not copy the text, because json outlives the statement.
    sqlite3_bind_text(s, 1, json.c_str(), -1, SQLITE_STATIC);
    found = 0;
    while (sqlite3_step(s) == SQLITE_ROW) ++found;
    // A statement must be reset before the next pass can bind to it again.
    sqlite3_reset(s);
  }
  // Holds the count of the last pass, which must find one category per name.
  if (found != kNames) std::abort();
  state.counters["names"] = static_cast<double>(found);
  sqlite3_finalize(s);
  sqlite3_close(db);
}
BENCHMARK(BM_SqliteThousandLookups)->Unit(benchmark::kMicrosecond);

}  // namespace
