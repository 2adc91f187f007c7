// The datagrid caches: bucket primes and hashes against independent Python
// code, find-or-add, removal, iteration and the stream-keyed cache.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "DGCache.h"
#include "ZRByteStream.h"

namespace {

std::string RunReference(const std::string &args) {
  std::string command = std::string(VQ_PYTHON) + " " + VQ_TEST_SOURCE_DIR + "/cache_reference.py " + args;
  FILE *pipe = popen(command.c_str(), "r");
  EXPECT_NE(pipe, nullptr);
  std::string out;
  char buffer[4096];
  while (pipe && std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  EXPECT_EQ(pipe ? pclose(pipe) : -1, 0) << command;
  return out;
}

std::vector<unsigned long long> Numbers(const std::string &text) {
  std::istringstream in(text);
  std::vector<unsigned long long> out;
  for (unsigned long long n; in >> n;) out.push_back(n);
  return out;
}

TEST(DGCache, PrimeTableMatchesSympy) {
  std::vector<unsigned long long> expect = Numbers(RunReference("primes"));
  ASSERT_EQ(expect.size(), size_t(CDGCache::kPrimeCount));
  const DWORD *table = CDGCache::GetPrimeTable();
  for (int i = 0; i < CDGCache::kPrimeCount; ++i) ASSERT_EQ(table[i], expect[size_t(i)]) << i;
}

TEST(DGCache, ElfHashOfFixedKeysMatchesPython) {
  // Keys whose top nibble folds back, bytes above 0x7F, and the 5- and
  // 8-byte keys the owners use.
  const std::vector<std::string> keys = {"00", "ff", "0102030405", "ffffffffffffffff", "7f80ff0001fe",
                                         "0123456789abcdeffedcba9876543210", "e8030000aa"};
  std::string args = "elf";
  for (const auto &k : keys) args += " " + k;
  std::vector<unsigned long long> expect = Numbers(RunReference(args));
  ASSERT_EQ(expect.size(), keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    std::vector<BYTE> bytes;
    for (size_t j = 0; j < keys[i].size(); j += 2) bytes.push_back(BYTE(std::stoul(keys[i].substr(j, 2), nullptr, 16)));
    CDGCache cache(WORD(bytes.size()), FALSE, 1024, 1024);
    EXPECT_EQ(cache.HashKey(bytes.data()), expect[i]) << keys[i];
    CDGCache::CEntry *entry = cache.SetAt(bytes.data(), 1);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->nHash, expect[i]) << "the entry keeps the full hash";
  }
}

TEST(DGCache, BucketCountAndLoadLimitFollowTheExpectedCount) {
  struct Case {
    DWORD expected;
    UINT buckets;
    DWORD limit;
  };
  const Case cases[] = {
      {1024, 2039, 1280},  // the owners' count
      {0, 1021, 0},
      {816, 1021, 1020},   // m = 1020 fits the first prime
      {817, 1021, 1021},   // m = 1021 is that prime itself
      {818, 2039, 1022},
      {800000, 999983, 750000},     // m = 1000000 is beyond the table: the last prime, limit m * 3 / 4
      {0xFFFFFFFFu, 999983, 4026531838u},  // m is taken without wrapping in 32 bits
  };
  for (const Case &c : cases) {
    CDGCache cache(4, FALSE, c.expected, 1024);
    EXPECT_EQ(cache.GetBucketCount(), c.buckets) << c.expected;
    EXPECT_EQ(cache.GetLoadLimit(), c.limit) << c.expected;
    EXPECT_TRUE(cache.HasBuckets());
  }
}

// Many keys (more than one block, long chains in few buckets) against a
// std::map model, in both key modes.
TEST(DGCache, FindOrAddLookupAndRemoveAgreeWithAModel) {
  for (BOOL byReference : {FALSE, TRUE}) {
    SCOPED_TRACE(byReference ? "keys by reference" : "copied keys");
    std::vector<std::array<BYTE, 5>> keys(3000);
    for (size_t i = 0; i < keys.size(); ++i) {
      DWORD v = DWORD(i * 2654435761u);
      keys[i] = {BYTE(i % 7), BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)};
    }
    CDGCache cache(5, byReference, 0, 1024);  // 1021 buckets for 3000 keys
    std::map<std::array<BYTE, 5>, DWORD> model;
    for (size_t i = 0; i < keys.size(); ++i) {
      std::array<BYTE, 5> probe = keys[i];  // an equal key at another address
      ASSERT_NE(cache.SetAt(byReference ? keys[i].data() : probe.data(), DWORD(i)), nullptr);
      model[keys[i]] = DWORD(i);
    }
    for (size_t i = 0; i < keys.size(); i += 3) {
      std::array<BYTE, 5> probe = keys[i];
      cache.SetAt(probe.data(), DWORD(i + 100000));  // an equal key keeps its entry
      model[keys[i]] = DWORD(i + 100000);
    }
    for (size_t i = 0; i < keys.size(); i += 5) {
      std::array<BYTE, 5> probe = keys[i];
      EXPECT_TRUE(cache.RemoveKey(probe.data()));
      EXPECT_FALSE(cache.RemoveKey(probe.data())) << "removed once";
      model.erase(keys[i]);
    }
    EXPECT_EQ(cache.GetCount(), model.size());
    for (size_t i = 0; i < keys.size(); ++i) {
      std::array<BYTE, 5> probe = keys[i];
      DWORD value = 0xDEAD;
      auto it = model.find(keys[i]);
      ASSERT_EQ(bool(cache.Lookup(probe.data(), value)), it != model.end()) << i;
      if (it != model.end()) {
        EXPECT_EQ(value, it->second);
      }
    }
    // LookupOrRemove answers the value and takes the entry out.
    std::array<BYTE, 5> probe = keys[1];
    DWORD value = 0;
    EXPECT_TRUE(cache.LookupOrRemove(probe.data(), value, FALSE));
    EXPECT_TRUE(cache.LookupOrRemove(probe.data(), value, TRUE));
    EXPECT_EQ(value, model[keys[1]]);
    EXPECT_FALSE(cache.Lookup(probe.data(), value));
    model.erase(keys[1]);

    // The iteration yields every entry once, and frees its iterator.
    std::map<std::array<BYTE, 5>, DWORD> seen;
    for (CDGCache::CIterator *it = cache.StartIteration(); it;) {
      const void *key = nullptr;
      DWORD v = 0;
      cache.GetNext(it, key, v);
      std::array<BYTE, 5> k;
      std::memcpy(k.data(), key, 5);
      EXPECT_TRUE(seen.emplace(k, v).second);
    }
    EXPECT_EQ(seen, model);

    // Freed entries are reused before a new block is taken.
    cache.RemoveAll();
    EXPECT_EQ(cache.GetCount(), 0u);
    EXPECT_EQ(cache.StartIteration(), nullptr);
    for (size_t i = 0; i < 10; ++i) cache.SetAt(keys[i].data(), 1);
    EXPECT_EQ(cache.GetCount(), 10u);
  }
}

TEST(DGCache, RemoveEntryNeedsTheSameHashAndKey) {
  CDGCache cache(4, FALSE, 1024, 1024);
  const DWORD a = 7, b = 8;
  CDGCache::CEntry *entry = cache.SetAt(&a, 70);
  CDGCache::CEntry copy = *entry;
  CDGCache::CEntry other = copy;
  other.pKey = &b;
  EXPECT_FALSE(cache.RemoveEntry(&other));
  other = copy;
  other.nHash ^= 1;
  EXPECT_FALSE(cache.RemoveEntry(&other));
  EXPECT_TRUE(cache.RemoveEntry(&copy));
  EXPECT_EQ(cache.GetCount(), 0u);
}

TEST(DGCache, RemoveAllTellsTheHandlerEveryValueInBucketOrder) {
  struct Recorder : CDGCacheNotifyHandler {
    std::vector<DWORD> values;
    void OnRemoveValue(DWORD value) override { values.push_back(value); }
  } recorder;
  CDGCache cache(4, FALSE, 0, 1024);
  // Keys below 1021 hash to themselves; 5 and 1026 share bucket 5.
  for (DWORD k : {1026u, 3u, 5u, 900u}) cache.SetAt(&k, k * 10);
  cache.RemoveAll(recorder);
  // ELF hash of a little-endian key k < 16 is (k << 24); ask the cache itself.
  std::vector<std::pair<UINT, DWORD>> order;
  for (DWORD k : {1026u, 3u, 5u, 900u}) order.emplace_back(cache.HashKey(&k) % cache.GetBucketCount(), k * 10);
  std::stable_sort(order.begin(), order.end(), [](auto &x, auto &y) { return x.first < y.first; });
  std::vector<DWORD> expect;
  for (auto &[bucket, value] : order) expect.push_back(value);
  EXPECT_EQ(recorder.values, expect) << "bucket order, chain order (insertion) within a bucket";
  EXPECT_EQ(cache.GetCount(), 0u);
}

TEST(DGCache, OneEntryIteratesOnceAndAbandonedIteratorsAreTheCallers) {
  CDGCache cache(4, FALSE, 1024, 1024);
  const DWORD k = 42;
  cache.SetAt(&k, 4242);
  CDGCache::CIterator *it = cache.StartIteration();
  ASSERT_NE(it, nullptr);
  const void *key = nullptr;
  DWORD value = 0;
  cache.GetNext(it, key, value);
  EXPECT_EQ(it, nullptr);
  EXPECT_EQ(*static_cast<const DWORD *>(key), 42u);
  EXPECT_EQ(value, 4242u);

  const DWORD k2 = 43;
  cache.SetAt(&k2, 1);
  it = cache.StartIteration();
  cache.GetNext(it, key, value);
  ASSERT_NE(it, nullptr);
  CDGCache::FreeIterator(it);  // left early (LSan would see a leak otherwise)
}

TEST(DGExpCache, StreamsWithTheSameBytesAreOneKey) {
  auto stream = [](std::initializer_list<int> bytes) {
    auto *s = new CZRRawBuffer(1);
    int &pos = s->Cursor();
    for (int b : bytes) s->PutByte(pos, b);
    return std::unique_ptr<CZRRawBuffer>(s);
  };
  auto a = stream({1, 1, 0xE8, 3, 0, 0, 255});
  auto same = stream({1, 1, 0xE8, 3, 0, 0, 255});
  auto prefix = stream({1, 1, 0xE8, 3, 0, 0});
  auto other = stream({1, 1, 0xE9, 3, 0, 0, 255});
  same->EnsureSize(64);  // spare bytes beyond the length do not count

  CDGExpCache cache(1024, 1024);
  EXPECT_EQ(cache.GetBucketCount(), 2039u);
  EXPECT_EQ(cache.GetKeySize(), 0);
  EXPECT_FALSE(cache.CopiesKeys());
  ASSERT_NE(cache.SetAt(a.get(), 1), nullptr);
  cache.SetAt(same.get(), 2);
  cache.SetAt(prefix.get(), 3);
  EXPECT_EQ(cache.GetCount(), 2u);
  DWORD value = 0;
  EXPECT_TRUE(cache.Lookup(a.get(), value));
  EXPECT_EQ(value, 2u) << "the second value of an equal key";
  EXPECT_FALSE(cache.Lookup(other.get(), value));
  EXPECT_EQ(cache.HashKey(a.get()), a->Hash());

  // The cache keeps the first stream as the key.
  CDGCache::CIterator *it = cache.StartIteration();
  std::vector<const void *> keys;
  while (it) {
    const void *key = nullptr;
    cache.GetNext(it, key, value);
    keys.push_back(key);
  }
  EXPECT_NE(std::find(keys.begin(), keys.end(), a.get()), keys.end());
  EXPECT_EQ(std::find(keys.begin(), keys.end(), same.get()), keys.end());
}

}  // namespace
