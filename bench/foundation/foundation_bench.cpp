// CString and CMap side by side with std::string and std::unordered_map.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "CString.h"
#include "Collections.h"

namespace {

// Times string copying, string appending and keyed insert-and-lookup through templates that take
// the string or map type, so both libraries run the same loops. Where their interfaces differ, the
// Reserve overloads and the MapOps specialisations bridge the gap, chosen by type at compile time.
// Source text and keys are made before timing starts, and copies, strings and lookup results go
// through DoNotOptimize so that the compiler keeps the work.
const char kText[] = "Product Line Revenue by Quarter";

// ---- strings ----------------------------------------------------------------------

template <class String> void BM_Copy(benchmark::State &state) {
  String source(kText);
  for (auto _ : state) {
    String copy(source);
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK_TEMPLATE(BM_Copy, CString);
BENCHMARK_TEMPLATE(BM_Copy, std::string);

// GetBuffer(n) makes room for n characters and ReleaseBuffer(0) sets the length back to zero, so
// the text is still empty when appending starts.
void Reserve(CString &s, int n) {
  s.GetBuffer(n);
  s.ReleaseBuffer(0);
}
void Reserve(std::string &s, int n) { s.reserve(size_t(n)); }

// Appending pieces of 8 characters until the text holds range(0) characters;
// range(1) = 1 reserves the room first (GetBuffer for CString).
template <class String> void BM_Append(benchmark::State &state) {
  const int total = int(state.range(0));
  for (auto _ : state) {
    String s;
    if (state.range(1)) Reserve(s, total);
    // Rounds up where total / 8 below rounds down, so totals must stay multiples of 8: 1024 gives
    // 128 appends and 128 items.
    for (int n = 0; n < total; n += 8) s += "abcdefgh";
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(state.iterations() * (total / 8));
}
BENCHMARK_TEMPLATE(BM_Append, CString)->Args({64, 0})->Args({1024, 0})->Args({1024, 1});
BENCHMARK_TEMPLATE(BM_Append, std::string)->Args({64, 0})->Args({1024, 0})->Args({1024, 1});

// ---- maps --------------------------------------------------------------------------

// Uniform access to both kinds of map: insert-or-find and lookup.
template <class Map> struct MapOps;

template <class K> struct MapOps<CMap<K, K, void *, void *>> {
  using Map = CMap<K, K, void *, void *>;
  static void Size(Map &map, int n) {
    // The | 1 makes the bucket count odd, 1000 becoming 1001; zero leaves the default table. It
    // has to come before the first insert.
    if (n) map.InitHashTable(UINT(n | 1));
  }
  static void Put(Map &map, K key) { map[key] = &map; }
  static bool Find(const Map &map, K key) {
    void *v = nullptr;
    return map.Lookup(key, v);
  }
};
template <> struct MapOps<CMapStringToPtr> {
  static void Size(CMapStringToPtr &map, int n) {
    if (n) map.InitHashTable(UINT(n | 1));
  }
  static void Put(CMapStringToPtr &map, const std::string &key) { map[key.c_str()] = &map; }
  static bool Find(const CMapStringToPtr &map, const std::string &key) {
    void *v = nullptr;
    return map.Lookup(key.c_str(), v);
  }
};
template <class K> struct MapOps<std::unordered_map<K, void *>> {
  using Map = std::unordered_map<K, void *>;
  // The registered standard-map runs all pass range(1) = 0, so n is 0 here and the table grows as
  // keys arrive.
  static void Size(Map &map, int n) { map.reserve(size_t(n)); }
  static void Put(Map &map, const K &key) { map[key] = &map; }
  static bool Find(const Map &map, const K &key) { return map.find(key) != map.end(); }
};

std::vector<UINT> IntKeys(int n) {
  std::vector<UINT> keys;
  for (int i = 0; i < n; ++i) keys.push_back(UINT(i * 16));
  return keys;
}
std::vector<std::string> StringKeys(int n) {
  std::vector<std::string> keys;
  // The product is an int: 999 * 7919 = 7911081 fits, but from i = 271182 on it would overflow.
  for (int i = 0; i < n; ++i) keys.push_back("Category " + std::to_string(i * 7919));
  return keys;
}
// The second argument is never read; its type alone picks the key list.
auto Keys(int n, UINT) { return IntKeys(n); }
auto Keys(int n, const std::string &) { return StringKeys(n); }

// Inserts range(0) keys, then looks each up; range(1) = 1 sizes the table
// for the count first (the program itself keeps 17 buckets).
template <class Map, class Key> void BM_InsertLookup(benchmark::State &state) {
  const int n = int(state.range(0));
  const auto keys = Keys(n, Key());
  for (auto _ : state) {
    // Built and destroyed inside the timed loop, so table growth and teardown count too.
    Map map;
    MapOps<Map>::Size(map, state.range(1) ? n : 0);
    for (const auto &k : keys) MapOps<Map>::Put(map, k);
    for (const auto &k : keys) benchmark::DoNotOptimize(MapOps<Map>::Find(map, k));
  }
  state.SetItemsProcessed(state.iterations() * n);
}
using IntCMap = CMap<UINT, UINT, void *, void *>;
using IntStdMap = std::unordered_map<UINT, void *>;
using StringStdMap = std::unordered_map<std::string, void *>;
BENCHMARK_TEMPLATE(BM_InsertLookup, IntCMap, UINT)->Args({100, 0})->Args({1000, 0})->Args({1000, 1});
BENCHMARK_TEMPLATE(BM_InsertLookup, IntStdMap, UINT)->Args({100, 0})->Args({1000, 0});
BENCHMARK_TEMPLATE(BM_InsertLookup, CMapStringToPtr, std::string)->Args({100, 0})->Args({1000, 0})->Args({1000, 1});
BENCHMARK_TEMPLATE(BM_InsertLookup, StringStdMap, std::string)->Args({100, 0})->Args({1000, 0});

}  // namespace
