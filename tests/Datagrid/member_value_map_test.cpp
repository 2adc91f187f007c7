/*
 * Checks that the map finds values by the bytes of a key, not its address, and owns the keys it
 * stores. One map is filled, overwritten, copied and emptied in turn, so each step relies on the
 * entries left by the one before.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "MemberValueMap.h"

namespace {

std::unique_ptr<CZRRawBuffer> Key(std::vector<int> bytes) {
  auto s = std::make_unique<CZRRawBuffer>(1);
  // PutByte moves pos on, so the loop never does.
  int pos = 0;
  for (int b : bytes) s->PutByte(pos, b);
  return s;
}

}  // namespace

TEST(MemberValueMap, LooksUpByKeyContentAndKeepsItsOwnCopies) {
  CMemberValueMap map;
  auto a = Key({1, 1, 1, 0, 0, 0, 7, 0, 0, 0, 255});
  auto b = Key({3, 1, 1, 0, 0, 0, 7, 0, 0, 0, 255});
  map.SetAt(a.get(), 10);
  map.SetAt(b.get(), 20);
  // A null key adds no entry: the count below is 2 and its lookup fails.
  map.SetAt(nullptr, 30);
  auto sameAsA = Key({1, 1, 1, 0, 0, 0, 7, 0, 0, 0, 255});
  DWORD serialA = a->GetSerialId();
  a.reset();  // the map holds a copy
  DWORD value = 0;
  EXPECT_TRUE(map.Lookup(sameAsA.get(), value));
  EXPECT_EQ(value, 10u);
  EXPECT_TRUE(map.Lookup(b.get(), value));
  EXPECT_EQ(value, 20u);
  EXPECT_FALSE(map.Lookup(Key({1, 255}).get(), value));
  EXPECT_FALSE(map.Lookup(nullptr, value));

  // A second value for an equal key is the one answered.
  map.SetAt(sameAsA.get(), 11);
  EXPECT_EQ(map.GetCount(), 2u);
  EXPECT_TRUE(map.Lookup(sameAsA.get(), value));
  EXPECT_EQ(value, 11u);

  CMemberValueMap copy;
  // Put in first to show that Copy replaces old entries instead of merging.
  copy.SetAt(Key({5, 255}).get(), 1);
  copy.Copy(map);
  EXPECT_EQ(copy.GetCount(), 2u);
  EXPECT_FALSE(copy.Lookup(Key({5, 255}).get(), value));
  EXPECT_TRUE(copy.Lookup(sameAsA.get(), value));
  EXPECT_EQ(value, 11u);
  // Copies keep the serial id of the key they were made from.
  std::vector<DWORD> serials;
  copy.ForEach([&](const CZRRawBuffer &key, DWORD) { serials.push_back(key.GetSerialId()); });
  EXPECT_NE(std::find(serials.begin(), serials.end(), b->GetSerialId()), serials.end());
  // Setting an equal key again replaced the stored key too, not just its value: this serial
  // differs from serialA.
  EXPECT_NE(std::find(serials.begin(), serials.end(), sameAsA->GetSerialId()), serials.end());
  EXPECT_NE(serialA, sameAsA->GetSerialId());

  map.RemoveAll();
  EXPECT_EQ(map.GetCount(), 0u);
  EXPECT_FALSE(map.Lookup(b.get(), value));
}
