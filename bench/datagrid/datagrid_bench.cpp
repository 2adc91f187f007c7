// The crosstab model's lookups over 100,000 keys, side by side with
// std::unordered_map over the same keys: the category pool by its 5-byte
// key, the member value map by the content of 11-byte key streams.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "CategoryExpression.h"
#include "ExprByteCode.h"
#include "MemberValueMap.h"
#include "ZRCategory.h"
#include "ZRCategoryPool.h"

namespace {

// Both the number of keys stored and the lookups in one pass. It must share no factor with 7919,
// so that i * 7919 % kKeys yields each value below it exactly once, and the product must fit an
// int: the largest here is 99,999 * 7919 = 791,892,081.
constexpr int kKeys = 100000;
constexpr DWORD kFirstId = 1000;

// ---- category pool ------------------------------------------------------------------

void BM_CategoryPoolLookup(benchmark::State &state) {
  CZRCategoryPool pool(nullptr, nullptr);
  for (int i = 0; i < kKeys; ++i) pool.SetAt(CCategoryKey::Make(kFirstId + DWORD(i), 0), new CZRCategory);
  std::vector<CCategoryKey> keys;
  // Looks the ids up in a scattered order, not the ascending one they were stored in: i = 1 gives
  // offset 7919, i = 12 gives 95,028, and i = 13 wraps from 102,947 to 2947. Every key is present,
  // so only hits are timed.
  for (int i = 0; i < kKeys; ++i) keys.push_back(CCategoryKey::Make(kFirstId + DWORD(i * 7919 % kKeys), 0));
  for (auto _ : state)
    for (const CCategoryKey &key : keys) benchmark::DoNotOptimize(pool.Lookup(key));
  // One iteration is a whole pass, so the reported time covers kKeys lookups and the item rate
  // counts single ones.
  state.SetItemsProcessed(int64_t(state.iterations()) * kKeys);
}
BENCHMARK(BM_CategoryPoolLookup)->Unit(benchmark::kMillisecond);

// The same keys as one 64-bit number each.
void BM_UnorderedMapCategoryLookup(benchmark::State &state) {
  // Owns the categories, since the map holds plain pointers to them.
  std::vector<std::unique_ptr<CZRCategory>> owned;
  std::unordered_map<uint64_t, CZRCategory *> map;
  // The id fills the low 32 bits and the summary byte the bits above, so distinct pairs never
  // collide. The byte is widened before the shift because an int cannot be shifted by 32.
  auto key = [](DWORD id, BYTE summary) { return uint64_t(id) | uint64_t(summary) << 32; };
  for (int i = 0; i < kKeys; ++i) {
    owned.push_back(std::make_unique<CZRCategory>());
    map.emplace(key(kFirstId + DWORD(i), 0), owned.back().get());
  }
  std::vector<uint64_t> keys;
  for (int i = 0; i < kKeys; ++i) keys.push_back(key(kFirstId + DWORD(i * 7919 % kKeys), 0));
  for (auto _ : state)
    for (uint64_t k : keys) {
      auto it = map.find(k);
      benchmark::DoNotOptimize(it == map.end() ? nullptr : it->second);
    }
  state.SetItemsProcessed(int64_t(state.iterations()) * kKeys);
}
BENCHMARK(BM_UnorderedMapCategoryLookup)->Unit(benchmark::kMillisecond);

// ---- member value map ---------------------------------------------------------------

std::vector<std::unique_ptr<CZRRawBuffer>> SingleCategoryKeys() {
  std::vector<std::unique_ptr<CZRRawBuffer>> keys;
  for (int i = 0; i < kKeys; ++i) {
    // Class byte, list code, count of 1, id and end code: 1 + 1 + 4 + 4 + 1 = 11 bytes. Only the
    // id differs between keys.
    auto s = std::make_unique<CZRRawBuffer>(11);
    int pos = 0;
    s->PutByte(pos, BC_CLASS_LIST);
    s->PutByte(pos, BC_IDLIST);
    s->PutULong(pos, 1);
    s->PutULong(pos, kFirstId + DWORD(i * 7919 % kKeys));
    s->PutByte(pos, BC_END);
    keys.push_back(std::move(s));
  }
  return keys;
}

// Fills the map and probes it with the same stream objects in the same order; the ids within them
// are what is scattered. The keys are declared before the map, so they outlive it.
void BM_MemberValueMapLookup(benchmark::State &state) {
  auto keys = SingleCategoryKeys();
  CMemberValueMap map;
  for (int i = 0; i < kKeys; ++i) map.SetAt(keys[size_t(i)].get(), DWORD(i));
  for (auto _ : state)
    for (const auto &key : keys) {
      DWORD value = 0;
      benchmark::DoNotOptimize(map.Lookup(key.get(), value));
    }
  state.SetItemsProcessed(int64_t(state.iterations()) * kKeys);
}
BENCHMARK(BM_MemberValueMapLookup)->Unit(benchmark::kMillisecond);

// The same key bytes as std::string keys.
void BM_UnorderedMapStreamLookup(benchmark::State &state) {
  auto keys = SingleCategoryKeys();
  // Passes the length explicitly because the streams contain zero bytes, such as those in the
  // count of 1, where a C string would end.
  auto bytes = [](const CZRRawBuffer &s) {
    return std::string(reinterpret_cast<const char *>(s.GetData()), size_t(s.GetLength()));
  };
  std::unordered_map<std::string, DWORD> map;
  for (int i = 0; i < kKeys; ++i) map.emplace(bytes(*keys[size_t(i)]), DWORD(i));
  for (auto _ : state)
    for (const auto &key : keys) {
      // The lookup takes the stream's bytes, as the value map does.
      auto it = map.find(bytes(*key));
      benchmark::DoNotOptimize(it == map.end() ? 0 : it->second);
    }
  state.SetItemsProcessed(int64_t(state.iterations()) * kKeys);
}
BENCHMARK(BM_UnorderedMapStreamLookup)->Unit(benchmark::kMillisecond);

}  // namespace
