// One level's category walk - zrdsQueryEx asking the descendants of the
// products' root at a level (lines, types or products) - on a generated cube
// of 9,900 products, read directly and through each data-server driver, all
// in one run. A driver keeps what it has read, so each walk is timed on a
// cube opened afresh (the open and the close are not timed): the walk reads
// every category it needs from the driver and, behind it, its server; and
// again on a cube that has been walked. Beside them, on each road, a request
// of a few bytes asking for the whole hierarchy 300 times, timed to its
// refusal at the bound of the rows a request may read. Every answer is
// checked against the direct cube's (text by text) before anything is timed.
//
// What one cube's walks leave in the process (its heap, and the allocator's
// thresholds that the sizes it freed moved) changes what the next cube's
// walks pay, so the walks again are also timed each in a process of its own
// that opens that cube alone: a child of this one, which walks when told
// and answers what the walk took.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "BenchOpen.h"
#include "DriverHome.h"
#include "GenCube.h"
#include "progdir.h"
#include "zrds32.h"
#include "zrdsquery.h"

namespace {

namespace fs = std::filesystem;

constexpr int kProductsPerType = 1100;  // nine types: 9,900 products
constexpr DWORD kDirectLevels[] = {110, 111, 112};  // the sample cube's lines, types, products
constexpr const char *kLevelNames[] = {"lines", "types", "products"};

// The option that makes the program a lone walker (see WalkAlone).
constexpr char kAloneOption[] = "--walk-alone";

[[noreturn]] void Die(const std::string &why) {
  std::fprintf(stderr, "bench_category_walk: %s\n", why.c_str());
  std::exit(1);
}

DWORD StartClient() {
  DWORD started = zrdsInitialEx(0, nullptr);
  if (!started) Die("the data-server client does not start");
  return started;
}

// The generated cube and the driver cube files naming it, in a program
// directory of links to the build's drivers. A lone walker finds them
// through the environment it is started with.
DWORD Client() {
  static DWORD client = [] {
    const fs::path bin = vqwin::ProgramDirectory(), home = bin / "bench-walks", cubes = home / "cubes";
    fs::remove_all(home);
    fs::create_directories(cubes);
    zrdsbench::CubeShape shape;
    shape.years = 1;
    shape.productsPerType = kProductsPerType;
    shape.countriesPerRegion = 4;
    shape.factDensity = 1000;  // the walks read no facts; an open reads them all
    std::string error =
        zrdsbench::GenerateCube((bin / "data/cubes/sales.mdc").string(), (cubes / "walk.mdc").string(), shape);
    if (!error.empty()) Die(error);
    std::ofstream(cubes / "walk-odbo.zdc")
        << "[Driver]\nLibrary=zrdsbw32\nOpenName=OLE DB for OLAP;localhost;MSOLAP;CATALOG=walk;CUBE=Sales\n";
    std::ofstream(cubes / "walk-express.zdc")
        << "[Driver]\nLibrary=zrdsxp32\nOpenName=Express;Personal Express (local);walk\n";
    zrdsbench::UseDriverHome(bin, home, cubes);
    return StartClient();
  }();
  return client;
}

WORD OpenCube(const std::string &name, DWORD client = 0) {
  WORD cube = zrdsbench::OpenByName(client ? client : Client(), name.c_str());
  if (!cube) Die("the cube " + name + " does not open");
  return cube;
}

DWORD ProductsRoot(WORD cube) {
  DWORD dims[8];
  WORD n = 0;
  ZRDS_DIMENSION d{};
  if (zrdsGetDimensionList(cube, dims, 8, &n) || n < 2 || zrdsGetDimension(cube, dims[1], &d)) Die("no products");
  return d.rootCategoryId;
}

// The texts of `kind` of the descendants of `root` at `level` (an Express
// name "PRODUCT:<name>" as the cube's name), sorted; none for kind 3.
std::vector<std::string> Walk(WORD cube, DWORD root, DWORD level, WORD kind = 3) {
  const BYTE request[] = {ZRDS_Q_DESCENDANTS, BYTE(root),       BYTE(root >> 8),   BYTE(root >> 16), BYTE(root >> 24),
                          BYTE(level),        BYTE(level >> 8), BYTE(level >> 16), BYTE(level >> 24), ZRDS_Q_END};
  const DWORD texts[] = {ZRDS_QR_TEXT0, ZRDS_QR_TEXT1, ZRDS_QR_TEXT2, 0};
  void *result = nullptr;
  if (WORD rc = zrdsQueryEx(cube, 0, request, sizeof request, texts[kind], 0, &result))
    Die("the walk failed with " + std::to_string(rc));
  auto *block = static_cast<ZRDS_QUERY_RESULT *>(result);
  std::vector<std::string> out(block->count);
  for (DWORD i = 0; kind < 3 && i < block->count; ++i) {
    std::string text(block->texts[i].text, block->texts[i].length);
    out[i] = text.substr(text.find(':') + 1);
  }
  zrdsDestroyAllocatedObject(cube, ZRDS_OBJECT_QUERY_RESULT, block);
  std::sort(out.begin(), out.end());
  return out;
}

// The level of `cube` whose walk answers the direct cube's level `index`,
// checked text by text: the names (an Express driver's) or the long labels
// (the OLE DB for OLAP driver's) are the direct cube's.
DWORD LevelOf(const std::string &cube, size_t index) {
  static std::map<std::pair<std::string, size_t>, DWORD> found;
  if (auto it = found.find({cube, index}); it != found.end()) return it->second;
  if (cube == "walk") return found[{cube, index}] = kDirectLevels[index];
  WORD direct = OpenCube("walk");
  std::vector<std::string> wanted[3];
  for (WORD kind : {ZRDS_TEXT_NAME, ZRDS_TEXT_LONG_LABEL})
    wanted[kind] = Walk(direct, ProductsRoot(direct), kDirectLevels[index], kind);
  zrdsClose(direct);
  WORD driven = OpenCube(cube);
  DWORD root = ProductsRoot(driven), levels[16];
  WORD n = 0;
  if (zrdsGetChildLevels(driven, &root, 1, levels, 16, &n)) Die(cube + " lists no levels");
  DWORD level = 0;
  for (WORD i = 0; i < std::min<WORD>(n, 16) && !level; ++i)
    for (WORD kind : {ZRDS_TEXT_NAME, ZRDS_TEXT_LONG_LABEL})
      if (Walk(driven, root, levels[i], kind) == wanted[kind]) level = levels[i];
  zrdsClose(driven);
  if (!level) Die(cube + " answers no level as the direct cube's " + kLevelNames[index]);
  return found[{cube, index}] = level;
}

void BM_FirstWalk(benchmark::State &state, const std::string &cube) {
  const size_t index = size_t(state.range(0));
  const DWORD level = LevelOf(cube, index);
  size_t ids = 0;
  for (auto _ : state) {
    state.PauseTiming();
    WORD handle = OpenCube(cube);
    DWORD root = ProductsRoot(handle);
    state.ResumeTiming();
    ids = Walk(handle, root, level).size();
    state.PauseTiming();
    zrdsClose(handle);
    state.ResumeTiming();
  }
  state.SetLabel(kLevelNames[index]);
  state.counters["ids"] = double(ids);
}

// The same walk again on a cube that has been walked.
void BM_WalkAgain(benchmark::State &state, const std::string &cube) {
  const size_t index = size_t(state.range(0));
  const DWORD level = LevelOf(cube, index);
  WORD handle = OpenCube(cube);
  DWORD root = ProductsRoot(handle);
  size_t ids = Walk(handle, root, level).size();
  for (auto _ : state) ids = Walk(handle, root, level).size();
  zrdsClose(handle);
  state.SetLabel(kLevelNames[index]);
  state.counters["ids"] = double(ids);
}

// What one walk took in a lone walker: its time on the clock and on the
// process's CPU, the pages it touched for the first time, and its ids.
struct WalkCost {
  long long wallNs = 0, cpuNs = 0, faults = 0, ids = 0;
};

long long CpuNs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1000000000LL + t.tv_nsec;
}

long long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// The lone walker: a process that opens `cube` and nothing else, walks
// `level` once, says "ready", then walks again for each line it reads and
// answers each with its cost, until its input ends.
int WalkAlone(const std::string &cube, DWORD level) {
  const DWORD client = StartClient();
  WORD handle = OpenCube(cube, client);
  DWORD root = ProductsRoot(handle);
  Walk(handle, root, level);
  std::printf("ready\n");
  std::fflush(stdout);
  char line[16];
  while (std::fgets(line, sizeof line, stdin)) {
    WalkCost cost;
    const long long faults = MinorFaults(), cpu = CpuNs();
    const auto start = std::chrono::steady_clock::now();
    cost.ids = static_cast<long long>(Walk(handle, root, level).size());
    cost.wallNs = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
    cost.cpuNs = CpuNs() - cpu;
    cost.faults = MinorFaults() - faults;
    std::printf("%lld %lld %lld %lld\n", cost.wallNs, cost.cpuNs, cost.faults, cost.ids);
    std::fflush(stdout);
  }
  zrdsClose(handle);
  zrdsFinal(client);
  return 0;
}

// A lone walker started from this program, driven through two pipes; it
// ends when its input is closed.
class LoneWalker {
 public:
  LoneWalker(const std::string &cube, DWORD level) {
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0) Die("no pipes for a lone walker");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) posix_spawn_file_actions_addclose(&actions, fd);
    const std::string self = fs::read_symlink("/proc/self/exe").string(), levelText = std::to_string(level);
    char *argv[] = {const_cast<char *>(self.c_str()), const_cast<char *>(kAloneOption),
                    const_cast<char *>(cube.c_str()), const_cast<char *>(levelText.c_str()), nullptr};
    if (posix_spawn(&pid_, self.c_str(), &actions, nullptr, argv, environ) != 0) Die("a lone walker does not start");
    posix_spawn_file_actions_destroy(&actions);
    close(toChild[0]);
    close(fromChild[1]);
    to_ = fdopen(toChild[1], "w");
    from_ = fdopen(fromChild[0], "r");
    char line[16];
    if (!std::fgets(line, sizeof line, from_) || std::strcmp(line, "ready\n") != 0)
      Die("the lone walker on " + cube + " did not start walking");
  }
  ~LoneWalker() {
    std::fclose(to_);
    std::fclose(from_);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  LoneWalker(const LoneWalker &) = delete;
  LoneWalker &operator=(const LoneWalker &) = delete;

  WalkCost Walk() {
    WalkCost cost;
    if (std::fputs("walk\n", to_) < 0 || std::fflush(to_) != 0 ||
        std::fscanf(from_, "%lld %lld %lld %lld", &cost.wallNs, &cost.cpuNs, &cost.faults, &cost.ids) != 4)
      Die("a lone walker stopped");
    return cost;
  }

 private:
  pid_t pid_ = 0;
  FILE *to_ = nullptr, *from_ = nullptr;
};

// The same walk again in a process that has opened that cube alone; the
// time is the walker's own, its CPU time and new pages per walk beside it.
void BM_WalkAgainAlone(benchmark::State &state, const std::string &cube) {
  const size_t index = size_t(state.range(0));
  const DWORD level = LevelOf(cube, index);
  LoneWalker walker(cube, level);
  WalkCost total;
  for (auto _ : state) {
    const WalkCost cost = walker.Walk();
    state.SetIterationTime(double(cost.wallNs) / 1e9);
    total.cpuNs += cost.cpuNs;
    total.faults += cost.faults;
    total.ids = cost.ids;
  }
  state.SetLabel(kLevelNames[index]);
  state.counters["ids"] = double(total.ids);
  state.counters["cpu_ms"] = benchmark::Counter(double(total.cpuNs) / 1e6, benchmark::Counter::kAvgIterations);
  state.counters["faults"] = benchmark::Counter(double(total.faults), benchmark::Counter::kAvgIterations);
}

// A request of a few bytes asking for the whole hierarchy again and again
// (the subtree of the products' root, 300 times over): refused at the
// bound of the rows a request may read, timed from a fresh open to the
// refusal.
void BM_RefusedAtTheBound(benchmark::State &state, const std::string &cube) {
  std::vector<BYTE> request;
  for (auto _ : state) {
    state.PauseTiming();
    WORD handle = OpenCube(cube);
    DWORD root = ProductsRoot(handle);
    request.clear();
    for (int i = 0; i < 300; ++i) {
      request.insert(request.end(), {ZRDS_Q_SUBTREE, BYTE(root), BYTE(root >> 8), BYTE(root >> 16), BYTE(root >> 24),
                                     0, 0, 0, 0});
      if (i) request.push_back(ZRDS_Q_UNION);
    }
    request.push_back(ZRDS_Q_END);
    state.ResumeTiming();
    void *result = nullptr;
    WORD rc = zrdsQueryEx(handle, 0, request.data(), DWORD(request.size()), 0, 0, &result);
    state.PauseTiming();
    if (rc != ZRDS_E_NOT_SUPPORTED) Die(cube + ": the request was not refused at the bound (" + std::to_string(rc) + ")");
    zrdsClose(handle);
    state.ResumeTiming();
  }
}

// A fresh open per walk: a few walks each.
BENCHMARK_CAPTURE(BM_FirstWalk, direct, std::string("walk"))->DenseRange(0, 2)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FirstWalk, odbo, std::string("walk-odbo"))->DenseRange(0, 2)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FirstWalk, express, std::string("walk-express"))->DenseRange(0, 2)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RefusedAtTheBound, direct, std::string("walk"))->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RefusedAtTheBound, odbo, std::string("walk-odbo"))->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RefusedAtTheBound, express, std::string("walk-express"))->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WalkAgain, direct, std::string("walk"))->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WalkAgain, odbo, std::string("walk-odbo"))->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WalkAgain, express, std::string("walk-express"))->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WalkAgainAlone, direct, std::string("walk"))->DenseRange(0, 2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WalkAgainAlone, odbo, std::string("walk-odbo"))->DenseRange(0, 2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WalkAgainAlone, express, std::string("walk-express"))->DenseRange(0, 2)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

// Google Benchmark's own main, unless started as a lone walker.
int main(int argc, char **argv) {
  if (argc == 4 && std::strcmp(argv[1], kAloneOption) == 0)
    return WalkAlone(argv[2], DWORD(std::strtoul(argv[3], nullptr, 10)));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
