/*
 * Drives the array, list and map containers of Collections.h through their public calls and
 * compares contents, capacities and order with values worked out by hand or by a small model.
 * Array tests cover how capacity steps up, edits that shift elements or read from the array being
 * changed, and growth that fails. The map tests lean on one rule: a key goes to bucket hash modulo
 * table size, newest first, so a change to hashing, table size or chaining shows up as a different
 * key order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "Collections.h"

// Under AddressSanitizer a refused allocation must come back as null (as
// it does from the system), so that the growth failure paths can be tested.
#if defined(__SANITIZE_ADDRESS__)
extern "C" __attribute__((visibility("default"), used)) const char *__asan_default_options() { return "allocator_may_return_null=1"; }
#endif

namespace {

// Makes a distinct pointer value out of a small integer. The result is only stored and compared,
// not dereferenced, and P(0) is null.
void *P(intptr_t v) { return reinterpret_cast<void *>(v); }

// ---- arrays ------------------------------------------------------------------

TEST(ArrayGrowth, CapacitiesOfOneByOneAdds) {
  CPtrArray a;
  std::vector<int> capacities;
  const void *data = nullptr;
  for (int i = 0; i < 100; ++i) {
    int before = a.GetCapacity();
    EXPECT_EQ(a.Add(P(i + 1)), i);
    if (a.GetCapacity() != before) {
      capacities.push_back(a.GetCapacity());
      data = a.GetData();
    } else {
      // Between two steps Add has to use the spare slots, so the block seen at the last growth
      // must still be in place.
      EXPECT_EQ(a.GetData(), data) << "reallocated within a step at " << i;
    }
  }
  // The step is an eighth of the size but at least 4: capacity rises by 4 up to 41, then 41 / 8 =
  // 5 gives 46, 51 / 8 = 6 gives 57 and 91 / 8 = 11 gives 102.
  const std::vector<int> expected = {1, 5, 9, 13, 17, 21, 25, 29, 33, 37, 41, 46, 51, 57, 64, 72, 81, 91, 102};
  EXPECT_EQ(capacities, expected);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(a[i], P(i + 1));
}

TEST(ArrayGrowth, ExplicitAndLargeSteps) {
  CDWordArray a;
  a.SetSize(10, 3);
  EXPECT_EQ(a.GetCapacity(), 10);
  a[9] = 7;
  a.SetSize(11);
  // The step of 3 given to the earlier SetSize is remembered, so growing from 10 to 11 elements
  // reserves 10 + 3 = 13.
  EXPECT_EQ(a.GetCapacity(), 13);
  EXPECT_EQ(a[10], 0u);
  a.SetSize(13);
  EXPECT_EQ(a[12], 0u);
  EXPECT_EQ(a[9], 7u);

  CByteArray big;
  big.SetSize(8200);
  EXPECT_EQ(big.GetCapacity(), 8200);  // the first allocation is exact
  big.Add(1);
  EXPECT_EQ(big.GetCapacity(), 8200 + 1024);  // 8200 / 8 = 1025, clamped
  // One step would reach only 9224 + 1024 = 10248, which is too small, so the requested size
  // decides.
  big.SetSize(20000);
  EXPECT_EQ(big.GetCapacity(), 20000);  // a request beyond the step is exact
}

TEST(ArrayGrowth, ShrinkKeepsCapacityUntilFreed) {
  CWordArray a;
  a.SetSize(20);
  a.SetSize(5);
  EXPECT_EQ(a.GetCapacity(), 20);
  a.SetSize(8);
  EXPECT_EQ(a[7], 0);  // re-grown slots are zero again
  // FreeExtra cuts the 20 slots down to the 8 in use, while RemoveAll gives up the block itself
  // and leaves a null data pointer.
  a.FreeExtra();
  EXPECT_EQ(a.GetCapacity(), 8);
  a.RemoveAll();
  EXPECT_EQ(a.GetCapacity(), 0);
  EXPECT_EQ(a.GetData(), nullptr);
}

TEST(ArrayEdit, SetAtGrowInsertRemoveAppend) {
  CPtrArray a;
  // Writing index 5 of an empty array stretches it to six elements, and the five skipped ones must
  // read as null.
  a.SetAtGrow(5, P(9));
  ASSERT_EQ(a.GetSize(), 6);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(a[i], nullptr);
  EXPECT_EQ(a[5], P(9));

  CUIntArray u;
  for (UINT v : {1u, 2u, 3u}) u.Add(v);
  u.InsertAt(1, 8u, 2);  // 1 8 8 2 3
  u.InsertAt(7, 5u);     // beyond the end: size 8, gap zero
  u.RemoveAt(0, 2);      // 8 2 3 0 0 5
  const std::vector<UINT> want = {8, 2, 3, 0, 0, 5};
  ASSERT_EQ(u.GetSize(), int(want.size()));
  for (int i = 0; i < u.GetSize(); ++i) EXPECT_EQ(u[i], want[i]) << i;
  EXPECT_EQ(u.GetUpperBound(), 5);

  CUIntArray other;
  other.Add(40);
  other.Add(41);
  // Append returns the index of the first element it added, which is the old size.
  EXPECT_EQ(u.Append(other), 6);
  // The array now reads 40 41 8 2 3 0 0 5 40 41.
  u.InsertAt(0, &other);
  EXPECT_EQ(u.GetSize(), 10);
  EXPECT_EQ(u[0], 40u);
  EXPECT_EQ(u[1], 41u);
  EXPECT_EQ(u[9], 41u);
  // The source is the array being shifted, so its ten elements must be taken as they were before
  // the insertion. They fill slots 1 to 10, and the old u[1], 41, ends up at 11.
  u.InsertAt(1, &u);  // into itself
  EXPECT_EQ(u.GetSize(), 20);
  EXPECT_EQ(u[1], 40u);
  EXPECT_EQ(u[11], 41u);
}

TEST(ArrayEdit, StringElementsAreConstructedAndReleased) {
  CStringArray a;
  a.Add("one");
  a.Add(CString("two"));
  a.InsertAt(1, CString("mid"));
  a.RemoveAt(0);
  // The array holds "mid" and "two" here; growing it must construct real empty strings in slots 2
  // to 4.
  a.SetSize(5);
  EXPECT_TRUE(a[4].IsEmpty());
  EXPECT_STREQ(a[0], "mid");
  EXPECT_STREQ(a[1], "two");
  // Adding an element of the array itself across a reallocation.
  CStringArray b;
  b.Add("first");
  for (int i = 0; i < 40; ++i) b.Add(b[0]);
  EXPECT_STREQ(b[40], "first");
  // The value to insert is an element that the shift itself moves, so it has to be secured before
  // the gap of three is opened.
  b.InsertAt(0, b[40], 3);
  EXPECT_STREQ(b[2], "first");
}

TEST(ArrayEdit, ClassElementsMoveWithTheirContent) {
  CArray<CMapStringToPtr, CMapStringToPtr &> maps;
  maps.SetSize(2);
  // SetSize must run the element constructor: a map that was merely zero-filled would lack its
  // default bucket count of 17.
  EXPECT_EQ(maps[0].GetHashTableSize(), 17u);
  maps[1]["k"] = P(5);
  maps.SetSize(50);  // reallocates: elements are moved, not copied
  void *v = nullptr;
  EXPECT_TRUE(maps[1].Lookup("k", v));
  EXPECT_EQ(v, P(5));
  // The second map slides down to index 0 and must bring its entry along.
  maps.RemoveAt(0);
  EXPECT_TRUE(maps[0].Lookup("k", v));
}

TEST(ArrayEdit, TypedPointerArray) {
  int x = 1, y = 2;
  CTypedPtrArray<CPtrArray, int *> a;
  a.Add(&x);
  a.SetAtGrow(2, &y);
  EXPECT_EQ(a[0], &x);
  EXPECT_EQ(a.GetAt(1), nullptr);
  // The typed operator[] yields a reference to int *, so a slot can be assigned without a cast.
  a[1] = &y;
  EXPECT_EQ(*a.GetAt(1), 2);
}

struct Megabyte {
  char bytes[1 << 20];
};
// The size_t cast is needed because shifting a 32-bit int by 34 is undefined.
struct SixteenGigabytes {
  char bytes[size_t(1) << 34];
};

TEST(ArrayGrowth, FailedGrowthRaisesMemoryException) {
  CArray<double> a;
  EXPECT_THROW(a.SetSize(-1), CMemoryException);
  CArray<SixteenGigabytes> overflow;  // the byte count does not fit in 64 bits
  // (2^30 + 1) elements of 2^34 bytes make 2^64 + 2^34, which wraps to 2^34. Without an overflow
  // check this would pass for a request of just 16 GB.
  EXPECT_THROW(overflow.SetSize((1 << 30) + 1), CMemoryException);
#if defined(__SANITIZE_ADDRESS__)
  // A request the allocator refuses (only where it surely refuses: under
  // AddressSanitizer anything above 1 TB).
  CArray<Megabyte> huge;
  huge.SetSize(2);
  EXPECT_THROW(huge.SetSize(1 << 22), CMemoryException);  // 4 TB
  EXPECT_EQ(huge.GetSize(), 2);  // left as it was
  EXPECT_EQ(huge.GetCapacity(), 2);
#endif
}

// ---- lists ------------------------------------------------------------------------

TEST(List, NodesComeInAddressOrderAndBlocksAreFreedWhenEmpty) {
  CPtrList list;
  std::vector<POSITION> positions;
  for (int i = 0; i < 10; ++i) positions.push_back(list.AddTail(P(i)));
  // The first ten nodes share one block and are handed out from low to high addresses. The
  // eleventh is left out of the comparison because a separate block may lie anywhere.
  for (int i = 1; i < 10; ++i) EXPECT_GT(positions[i], positions[i - 1]);
  POSITION eleventh = list.AddTail(P(10));  // a second block
  EXPECT_EQ(list.GetCount(), 11);
  while (!list.IsEmpty()) list.RemoveHead();
  EXPECT_EQ(list.GetHeadPosition(), nullptr);
  EXPECT_EQ(list.GetTailPosition(), nullptr);
  (void)eleventh;
  // An emptied list must be able to allocate again from nothing.
  list.AddTail(P(1));
  EXPECT_EQ(list.GetHead(), P(1));
}

TEST(List, IterationRemovalAndFind) {
  CPtrList list;
  list.AddTail(P(2));
  list.AddHead(P(1));
  POSITION three = list.AddTail(P(3));
  list.AddTail(P(2));
  std::vector<void *> forward, backward;
  // GetNext returns the element at pos and then advances pos, which turns null after the tail and
  // ends the loop. GetPrev does the same towards the head.
  for (POSITION pos = list.GetHeadPosition(); pos;) forward.push_back(list.GetNext(pos));
  for (POSITION pos = list.GetTailPosition(); pos;) backward.push_back(list.GetPrev(pos));
  EXPECT_EQ(forward, (std::vector<void *>{P(1), P(2), P(3), P(2)}));
  EXPECT_EQ(backward, (std::vector<void *>{P(2), P(3), P(2), P(1)}));

  POSITION first2 = list.Find(P(2));
  POSITION second2 = list.Find(P(2), first2);  // the start node itself is skipped
  EXPECT_NE(first2, second2);
  EXPECT_EQ(list.Find(P(2), second2), nullptr);
  EXPECT_EQ(list.Find(P(9)), nullptr);

  // Taking out the 3 by position leaves 1 2 2. The tail and the head go next, so the one remaining
  // node is both ends at once.
  list.RemoveAt(three);
  EXPECT_EQ(list.RemoveTail(), P(2));
  EXPECT_EQ(list.RemoveHead(), P(1));
  EXPECT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.GetHeadPosition(), list.GetTailPosition());
}

TEST(List, StringAndTypedLists) {
  CStringList strings;
  strings.AddTail("b");
  strings.AddHead("a");
  EXPECT_NE(strings.Find("b"), nullptr);
  EXPECT_STREQ(strings.RemoveHead(), "a");
  EXPECT_STREQ(strings.GetHead(), "b");

  int x = 0;
  CTypedPtrList<CPtrList, int *> typed;
  POSITION pos = typed.AddTail(&x);
  EXPECT_EQ(typed.GetAt(pos), &x);
  EXPECT_EQ(typed.Find(&x), pos);
  EXPECT_EQ(typed.RemoveTail(), &x);
}

// ---- maps ----------------------------------------------------------------------------

TEST(MapHash, StringHashUsesSignedBytesIn32Bits) {
  struct Case {
    const char *key;
    UINT hash;
  };
  // Each step computes hash * 33 plus the byte as a signed number. "ab" gives 97 * 33 + 98 = 3299,
  // and \xE9 counts as -23, which is 4294967273 modulo 2^32.
  const Case cases[] = {
      {"", 0u},
      {"a", 97u},
      {"ab", 97u * 33u + 98u},
      {"\xE9", 4294967273u},
      {"\xE9\xE9", UINT(4294967273ull * 33u - 23u)},
      // Long enough to wrap 32 bits several times.
      {"Product Line Revenue", []() {
         // The expected value is built in 64 bits and masked after each character, so it does not
         // depend on 32-bit wraparound as the tested function may.
         uint64_t h = 0;
         for (const char *p = "Product Line Revenue"; *p; ++p) h = (h * 33 + uint64_t(int64_t(*p))) & 0xFFFFFFFFu;
         return UINT(h);
       }()},
  };
  for (const Case &c : cases) EXPECT_EQ(HashStringKey(c.key), c.hash) << c.key;
  // Integer keys lose their low four bits: 0x123 >> 4 = 0x12. The extra parentheses stop the macro
  // from splitting its arguments at the template commas.
  EXPECT_EQ((CMap<int, int, int, int>::HashKey(0x123)), 0x12u);
}

// The keys of a map in iteration order (string keys as std::string).
std::string Plain(const CString &key) { return std::string(static_cast<const char *>(key)); }
int Plain(int key) { return key; }

// Walks a map from start to end and returns its keys in a form that compares with plain literals.
// Key and value types are read off the map's CAssoc members, so one template serves every map
// tested here.
template <class Map> auto KeysInOrder(const Map &map) {
  using Assoc = typename Map::CAssoc;
  std::vector<decltype(Plain(std::declval<Assoc &>().key))> keys;
  // An empty map gives a null start position, so the loop is skipped and the result is empty.
  POSITION pos = map.GetStartPosition();
  while (pos) {
    decltype(std::declval<Assoc &>().key) key{};
    decltype(std::declval<Assoc &>().value) value{};
    map.GetNextAssoc(pos, key, value);
    keys.push_back(Plain(key));
  }
  return keys;
}

TEST(MapOrder, IntegerKeysIterateByBucket) {
  CMap<int, int, int, int> map;
  map[48] = 3;
  map[16] = 1;
  map[32] = 2;
  EXPECT_EQ(KeysInOrder(map), (std::vector<int>{16, 32, 48}));  // buckets 1, 2, 3
  int value = 0;
  EXPECT_TRUE(map.Lookup(32, value));
  EXPECT_EQ(value, 2);
}

TEST(MapOrder, StringKeysOfOneBucketComeNewestFirst) {
  CMapStringToPtr map;
  // "a" (97) and "r" (114) share bucket 12; "b" (98) is bucket 13; "\x01" bucket 1.
  map["a"] = P(1);
  map["b"] = P(2);
  map["r"] = P(3);
  map["\x01"] = P(4);
  EXPECT_EQ(KeysInOrder(map), (std::vector<std::string>{"\x01", "r", "a", "b"}));
  // 99 is no bucket of a 17-bucket table, so a 12 afterwards must have been written by GetAssocAt.
  UINT bucket = 99;
  EXPECT_NE(map.GetAssocAt("r", bucket), nullptr);
  EXPECT_EQ(bucket, 12u);
  EXPECT_EQ(map.GetAssocAt("R", bucket), nullptr);  // keys are case-sensitive
}

TEST(MapLifecycle, LastRemovalFreesTableAndBlocks) {
  CMapStringToPtr map;
  void *v = nullptr;
  EXPECT_FALSE(map.Lookup("x", v));
  // A lookup in a fresh map must not allocate the table.
  EXPECT_FALSE(map.HasHashTable());
  EXPECT_EQ(map.GetStartPosition(), nullptr);
  map.SetAt("x", P(1));
  map.SetAt("y", P(2));
  EXPECT_TRUE(map.HasHashTable());
  EXPECT_TRUE(map.RemoveKey("x"));
  EXPECT_FALSE(map.RemoveKey("x"));
  EXPECT_TRUE(map.HasHashTable());
  EXPECT_TRUE(map.RemoveKey("y"));
  EXPECT_FALSE(map.HasHashTable());
  // The bucket count outlives the table, which lets the next insertion rebuild it at the same
  // size.
  EXPECT_EQ(map.GetHashTableSize(), 17u);
  map["z"] = P(3);
  EXPECT_TRUE(map.HasHashTable());
  EXPECT_EQ(map.GetHashTableSize(), 17u);
  EXPECT_TRUE(map.Lookup("z", v));
  EXPECT_EQ(v, P(3));
}

TEST(MapLifecycle, InitHashTableChangesTheBucketCount) {
  CMap<int, int, int, int> map;
  // FALSE stores the new bucket count without allocating the table yet.
  map.InitHashTable(5, FALSE);
  EXPECT_FALSE(map.HasHashTable());
  map[16] = 1;  // allocated on first insertion, with the stored size
  EXPECT_EQ(map.GetHashTableSize(), 5u);
  map[32] = 2;
  map[96] = 3;  // 96 >> 4 = 6 -> bucket 1 of 5, with 16
  EXPECT_EQ(KeysInOrder(map), (std::vector<int>{96, 16, 32}));
}

TEST(MapLifecycle, ManyEntriesChainWithoutRehash) {
  CMap<UINT, UINT, UINT, UINT> map;
  // Key i * 16 hashes to i, so the 1000 entries spread evenly into chains of 58 or 59 over 17
  // buckets.
  for (UINT i = 0; i < 1000; ++i) map[i * 16] = i;
  EXPECT_EQ(map.GetCount(), 1000);
  EXPECT_EQ(map.GetHashTableSize(), 17u);
  UINT v = 0;
  EXPECT_TRUE(map.Lookup(999 * 16, v));
  EXPECT_EQ(v, 999u);
  for (UINT i = 0; i < 1000; i += 2) EXPECT_TRUE(map.RemoveKey(i * 16));
  EXPECT_EQ(map.GetCount(), 500);
  EXPECT_FALSE(map.Lookup(0, v));
}

// Large maps, inserted into, removed from and inserted into again, iterate
// exactly as the buckets say (bucket by bucket, newest first) and find every
// key they hold, whatever serves their lookups.
// A model key back as the map's argument.
const char *Arg(const std::string &key) { return key.c_str(); }
int Arg(int key) { return key; }

TEST(MapOrder, LargeMapsKeepTheBucketOrderThroughInsertsAndRemovals) {
  struct Step {
    int key;
    bool insert;
  };
  // Keys that share buckets and differ only below the bucket hash's shift.
  std::vector<Step> steps;
  // 5003 is prime and larger than n, so i * 7919 leaves a different remainder for each i and all
  // 3000 keys are distinct.
  const int n = 3000;
  for (int i = 0; i < n; ++i) steps.push_back({(i * 7919) % 5003 + (i % 3) * 100003, true});
  for (int i = 0; i < n; i += 3) steps.push_back({(i * 7919) % 5003 + (i % 3) * 100003, false});
  // Half of the keys just removed come back, and each must now stand at the front of its chain
  // rather than in its old place.
  for (int i = 0; i < n; i += 6) steps.push_back({(i * 7919) % 5003 + (i % 3) * 100003, true});
  // Of these 1500 odd i, 500 are multiples of 3 and already gone, so RemoveKey must also report
  // misses. 1500 keys remain at the end.
  for (int i = 1; i < n; i += 2) steps.push_back({(i * 7919) % 5003 + (i % 3) * 100003, false});

  // Applies the steps to the map and to a model made of one vector per bucket, then compares
  // order, count and lookups. bucketOf must repeat the map's own hash, or the model would predict
  // the wrong order.
  auto run = [&](auto &map, auto makeKey, auto bucketOf) {
    using Key = decltype(Plain(makeKey(0)));
    std::vector<std::vector<Key>> model(map.GetHashTableSize());  // each bucket newest first
    for (const Step &step : steps) {
      Key key = Plain(makeKey(step.key));
      auto &chain = model[bucketOf(makeKey(step.key)) % map.GetHashTableSize()];
      auto at = std::find(chain.begin(), chain.end(), key);
      if (step.insert) {
        // A key already present would keep its place in the chain; only a new one goes to the
        // front.
        if (at == chain.end()) chain.insert(chain.begin(), key);
        map[makeKey(step.key)] = step.key;
      } else {
        EXPECT_EQ(bool(map.RemoveKey(makeKey(step.key))), at != chain.end()) << step.key;
        if (at != chain.end()) chain.erase(at);
      }
    }
    std::vector<Key> order;
    for (const auto &chain : model) order.insert(order.end(), chain.begin(), chain.end());
    EXPECT_EQ(KeysInOrder(map), order);
    EXPECT_EQ(map.GetCount(), int(order.size()));
    for (const Step &step : steps) {
      Key key = Plain(makeKey(step.key));
      int value = -1;
      bool held = std::find(order.begin(), order.end(), key) != order.end();
      // A failed ASSERT here leaves only the lambda, not the whole test.
      ASSERT_EQ(bool(map.Lookup(makeKey(step.key), value)), held) << step.key;
      if (held) {
        EXPECT_EQ(value, step.key);
      }
    }
    // Emptied one by one, the map is as new.
    for (const Key &key : order) EXPECT_TRUE(map.RemoveKey(Arg(key)));
    EXPECT_EQ(map.GetCount(), 0);
    EXPECT_FALSE(map.HasHashTable());
  };
  {
    CMap<int, int, int, int> map;
    run(map, [](int k) { return k; }, [](int k) { return UINT(k) >> 4; });
  }
  {
    CStringMap<int, int> map;
    run(map, [](int k) { return CString(std::to_string(k).c_str()); },
        [](const CString &k) { return HashStringKey(k); });
  }
}

// A key whose copy can run out of memory, as a string key's does.
struct FragileKey {
  // One-shot switch: the next assignment throws and clears it, so a test must set it again before
  // each failure it wants.
  static inline bool failNextCopy = false;
  int32_t v = 0;
  FragileKey() = default;
  FragileKey(int32_t value) : v(value) {}
  FragileKey(const FragileKey &) = default;
  // Only assignment can fail; the copy constructor stays the default one, so passing keys around
  // does not use up the switch.
  FragileKey &operator=(const FragileKey &o) {
    if (std::exchange(failNextCopy, false)) ThrowMemoryException();
    v = o.v;
    return *this;
  }
  explicit operator UINT() const { return UINT(v); }
  bool operator==(const FragileKey &o) const { return v == o.v; }
};

TEST(MapLifecycle, KeyCopyOutOfMemoryLeavesTheMapConsistent) {
  CMap<FragileKey, FragileKey, int, int> map;
  map[FragileKey(16)] = 1;
  FragileKey::failNextCopy = true;
  // The exception leaves operator[] before the 2 is assigned. The half-made entry must be neither
  // counted nor found.
  EXPECT_THROW(map[FragileKey(32)] = 2, CMemoryException);
  EXPECT_EQ(map.GetCount(), 1);
  int v = 0;
  EXPECT_FALSE(map.Lookup(FragileKey(32), v));
  EXPECT_TRUE(map.RemoveKey(FragileKey(16)));
  EXPECT_EQ(map.GetCount(), 0);
  EXPECT_FALSE(map.HasHashTable());  // the last removal empties the map
  EXPECT_EQ(map.GetStartPosition(), nullptr);

  FragileKey::failNextCopy = true;  // failing on the first insertion
  EXPECT_THROW(map[FragileKey(48)], CMemoryException);
  EXPECT_EQ(map.GetCount(), 0);
  EXPECT_EQ(map.GetStartPosition(), nullptr);
  // The same key must go in normally after the failed first insertion.
  map[FragileKey(48)] = 3;
  EXPECT_TRUE(map.Lookup(FragileKey(48), v));
  EXPECT_EQ(v, 3);
}

TEST(MapTyped, PointerAndStringValueMaps) {
  int a = 1, b = 2;
  CTypedPtrMap<CMapPtrToPtr, int *, int *> ptrs;
  ptrs[&a] = &b;
  ptrs.SetAt(&b, &a);
  int *out = nullptr;
  EXPECT_TRUE(ptrs.Lookup(&a, out));
  EXPECT_EQ(out, &b);
  EXPECT_TRUE(ptrs.RemoveKey(&b));
  EXPECT_FALSE(ptrs.Lookup(&b, out));

  CTypedPtrMap<CMapStringToPtr, CString, int *> named;
  named.SetAt("a", &a);
  POSITION pos = named.GetStartPosition();
  CString key;
  named.GetNextAssoc(pos, key, out);
  EXPECT_STREQ(key, "a");
  EXPECT_EQ(out, &a);
  EXPECT_EQ(pos, nullptr);

  CMapStringToString texts;
  texts["k"] = "v";
  // operator[] returns a reference to the stored string, so += changes the value inside the map.
  texts["k"] += "w";
  CString value;
  EXPECT_TRUE(texts.Lookup("k", value));
  EXPECT_STREQ(value, "vw");

  CMap<unsigned char, unsigned char, int *, int *> bytes;
  bytes[0x41] = &a;
  UINT bucket = 0;
  EXPECT_NE(bytes.GetAssocAt(0x41, bucket), nullptr);
  // 0x41 >> 4 = 4, and 4 modulo 17 stays 4.
  EXPECT_EQ(bucket, (0x41u >> 4) % 17u);
}

}  // namespace
