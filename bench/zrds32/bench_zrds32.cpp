// The data-server client over a large generated cube: open, open information,
// category records, children of a large category and lookups by name.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchOpen.h"
#include "GenCube.h"
#include "progdir.h"
#include "zrds32.h"

namespace {

class LargeCube {
 public:
  LargeCube() {
    std::string bin = vqwin::ProgramDirectory();
    dir_ = bin + "/bench-cubes";
    std::filesystem::create_directories(dir_);
    std::string error = zrdsbench::GenerateCube(bin + "/data/cubes/sales.mdc", dir_ + "/large.mdc", {});
    if (!error.empty()) std::abort();
    ::setenv("ZRDS_CUBE_PATH", dir_.c_str(), 1);
    client_ = zrdsInitialEx(0, nullptr);
  }
  WORD Open() { return zrdsbench::OpenByName(client_, "large"); }

 private:
  std::string dir_;
  DWORD client_ = 0;
};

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
    id = id >= 2500 ? 1200 : id + 7;
  }
  zrdsClose(cube);
}
BENCHMARK(BM_GetCategory);

void BM_ChildrenOfLargeCategory(benchmark::State &state) {
  ZRDS_CATEGORY road;
  WORD cube = OpenAt("Road", road);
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
  for (auto _ : state) benchmark::DoNotOptimize(zrdsFindCategory(cube, 11, "Ro-00150", &rec));
  zrdsClose(cube);
}
BENCHMARK(BM_FindCategoryByName);

void BM_ChildLevelsOfRoot(benchmark::State &state) {
  ZRDS_CATEGORY root;
  WORD cube = OpenAt("All products", root);
  DWORD levels[8];
  WORD count = 0;
  DWORD id = root.id;
  for (auto _ : state) benchmark::DoNotOptimize(zrdsGetChildLevels(cube, &id, 1, levels, 8, &count));
  zrdsClose(cube);
}
BENCHMARK(BM_ChildLevelsOfRoot);

}  // namespace
