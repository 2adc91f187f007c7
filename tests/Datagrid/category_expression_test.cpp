#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "CString.h"
#include "CategoryExpression.h"
#include "ExprByteCode.h"
#include "ZRHandleRegistry.h"

namespace {

// A stream of the given bytes.
CZRRawBuffer *Stream(const std::vector<int> &bytes) {
  auto *s = new CZRRawBuffer(1);
  int pos = 0;
  for (int b : bytes) s->PutByte(pos, b);
  return s;
}

std::vector<int> Bytes(const CZRByteStream &s) {
  return std::vector<int>(s.GetData(), s.GetData() + s.GetLength());
}

// Little-endian bytes of a 32-bit value.
std::vector<int> U32(DWORD v) { return {int(v & 255), int(v >> 8 & 255), int(v >> 16 & 255), int(v >> 24)}; }

std::vector<int> Cat(std::initializer_list<std::vector<int>> parts) {
  std::vector<int> out;
  for (const auto &p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

std::vector<int> OneId(DWORD id) { return Cat({{1}, U32(1), U32(id)}); }
std::vector<int> Ref(const CZRCategoryExpression &e) { return Cat({{29}, U32(e.GetProxy()->GetHandle())}); }

}  // namespace

TEST(CategoryExpression, SingleCategoryAndQueryStreams) {
  CExpressionProxyPool pool;
  CZRCategoryExpression single(pool, DWORD(42));
  EXPECT_EQ(Bytes(*single.GetStream()), Cat({{1}, OneId(42), {255}}));
  EXPECT_TRUE(IsSingleCategoryStream(single.GetStream()));
  EXPECT_FALSE(IsCalculatedStream(single.GetStream()));

  CDWordArray ids;
  ids.Add(7);
  ids.Add(9);
  CZRCategoryExpression query(pool, ids);
  EXPECT_EQ(Bytes(*query.GetStream()), Cat({{1, 28}, U32(2), U32(7), U32(9), {255}}));
  EXPECT_TRUE(IsCalculatedStream(query.GetStream()));
  EXPECT_FALSE(IsSingleCategoryStream(query.GetStream()));
}

TEST(CategoryExpression, StreamTests) {
  struct Case {
    const char *name;
    std::vector<int> bytes;
    bool single, calculated;
  } cases[] = {
      {"one id, longer, no share", Cat({{1}, OneId(5), {27, 255}}), true, false},
      {"one id then share-of", Cat({{1}, OneId(5), {25, 255}}), false, false},
      {"two ids", Cat({{1, 1}, U32(2), U32(5), U32(6), {255}}), false, false},
      {"additive", Cat({{3}, OneId(5), OneId(6), {3, 255}}), false, true},
      {"multiplicative", {4, 255}, false, true},
      {"position class", {6, 255}, false, true},
      {"intersection item", Cat({{1, 26}, U32(0), {1, 255}}), false, true},
      {"minmax", {5, 255}, false, false},
      {"too short", {3}, false, false},
  };
  for (const auto &c : cases) {
    std::unique_ptr<CZRRawBuffer> s(Stream(c.bytes));
    EXPECT_EQ(bool(IsSingleCategoryStream(s.get())), c.single) << c.name;
    EXPECT_EQ(bool(IsCalculatedStream(s.get())), c.calculated) << c.name;
  }
}

TEST(CategoryExpression, ProxiesAreSharedAndRecycled) {
  CExpressionProxyPool pool;
  CZRCategoryExpressionProxy *first;
  {
    CZRCategoryExpression a(pool, DWORD(1));
    CZRCategoryExpression b(a);
    first = a.GetProxy();
    EXPECT_EQ(b.GetProxy(), first);
    EXPECT_EQ(first->GetRefCount(), 2);
    CZRCategoryExpression c;
    c = b;
    EXPECT_EQ(first->GetRefCount(), 3);
    EXPECT_EQ(pool.FindByHandle(first->GetHandle()), first);
  }
  EXPECT_FALSE(first->IsInUse());
  EXPECT_EQ(first->GetStream(), nullptr);
  // The freed proxy heads the free list again.
  CZRCategoryExpression again(pool, DWORD(2));
  EXPECT_EQ(again.GetProxy(), first);
}

TEST(CategoryExpression, BlocksOf256) {
  CExpressionProxyPool pool;
  std::vector<std::unique_ptr<CZRCategoryExpression>> held;
  for (int i = 0; i < 257; ++i) held.push_back(std::make_unique<CZRCategoryExpression>(pool, DWORD(i)));
  EXPECT_EQ(pool.GetBlockCount(), 2);
  EXPECT_EQ(held[1]->GetProxy(), held[0]->GetProxy() + 1);
}

TEST(CategoryExpression, ReleaseFollowsNestedReferences) {
  CExpressionProxyPool pool;
  int live = CZRHandleRegistry::GetLiveCount();
  {
    CZRCategoryExpression a(pool, DWORD(1)), b(pool, DWORD(2));
    a.GetProxy()->AddRef();  // the sum's references
    b.GetProxy()->AddRef();
    CZRCategoryExpression sum(pool, Stream(Cat({{3}, Ref(a), Ref(b), {3, 255}})));
    EXPECT_EQ(a.GetProxy()->GetRefCount(), 2);
    CZRCategoryExpressionProxy *pa = a.GetProxy();
    sum.SetProxy(nullptr);
    EXPECT_EQ(pa->GetRefCount(), 1);
  }
  EXPECT_EQ(CZRHandleRegistry::GetLiveCount(), live);
}

// Expressions each naming the one before it, given up from the first to
// the last: the last one's release frees the whole chain, which is as long
// as a report makes it.
TEST(CategoryExpression, ReleasingALongChainFreesItWhole) {
  constexpr int kLinks = 100000;
  CExpressionProxyPool pool;
  const int live = CZRHandleRegistry::GetLiveCount();
  std::vector<std::unique_ptr<CZRCategoryExpression>> chain;
  chain.push_back(std::make_unique<CZRCategoryExpression>(pool, DWORD(1)));
  for (int i = 1; i < kLinks; ++i) {
    const CZRCategoryExpression &before = *chain.back();
    before.GetProxy()->AddRef();  // the reference the next stream holds
    chain.push_back(std::make_unique<CZRCategoryExpression>(pool, Stream(Cat({{3}, Ref(before), {2}, {0, 0, 0, 0, 0, 0, 0, 0}, {3, 255}}))));
  }
  CZRCategoryExpressionProxy *first = chain.front()->GetProxy();
  for (auto &expression : chain) expression.reset();
  EXPECT_EQ(CZRHandleRegistry::GetLiveCount(), live);
  EXPECT_FALSE(first->IsInUse());
  EXPECT_EQ(first->GetRefCount(), 0);
}

TEST(CategoryExpression, ExpandNestedFlattensAndRecountsBrackets) {
  CExpressionProxyPool pool;
  CZRCategoryExpression a(pool, DWORD(1)), b(pool, DWORD(2));
  CZRCategoryExpression sum(pool, Stream(Cat({{3}, Ref(a), Ref(b), {3, 255}})));
  // (A + B) inside a bracket of a percent of base, nested twice.
  CZRCategoryExpression pct(pool, Stream(Cat({{6, 20, 16}, U32(6), {3}, Ref(sum), {17, 255}})));
  std::unique_ptr<CZRRawBuffer> flat(ExpandNested(pct.GetStream()));
  ASSERT_TRUE(flat);
  std::vector<int> body = Cat({OneId(1), OneId(2), {3}});
  EXPECT_EQ(Bytes(*flat), Cat({{6, 20, 16}, U32(DWORD(1 + body.size())), {3}, body, {17, 255}}));
  EXPECT_EQ(ExpandNested(a.GetStream()), nullptr);

  CDWordArray ids;
  EXPECT_EQ(CollectCategoryIds(pct.GetStream(), ids), 0);
  ASSERT_EQ(ids.GetSize(), 2);
  EXPECT_EQ(ids[0], 1u);
  EXPECT_EQ(ids[1], 2u);
}

TEST(CategoryExpression, ExpandStopsOnACycleAndOnUnknownReferences) {
  CExpressionProxyPool pool;
  CZRCategoryExpression t1(pool, Stream({3, 255}));
  CZRCategoryExpression t2(pool, Stream(Cat({{3}, Ref(t1), {255}})));
  t1.GetProxy()->GetStream()->Reset();
  int pos = 0;
  for (int b : Cat({{3}, Ref(t2), {255}})) t1.GetStream()->PutByte(pos, b);
  EXPECT_THROW(delete ExpandNested(t1.GetStream()), CString);

  std::unique_ptr<CZRRawBuffer> stale(Stream(Cat({{3, 29}, U32(0x7fffffff), {255}})));
  EXPECT_THROW(delete ExpandNested(stale.get()), CString);
}

namespace {

// T1 = Road + City, then `links` expressions each naming the one before it:
// twice (T_k = T_(k-1) + T_(k-1)) or beside Road (T_k = T_(k-1) + Road).
struct ChainOfReferences {
  static constexpr DWORD kRoad = 1039, kCity = 1041;
  ChainOfReferences(int links, bool doubling) {
    exprs.push_back(std::make_unique<CZRCategoryExpression>(pool, Stream(Cat({{3}, OneId(kRoad), OneId(kCity), {3, 255}}))));
    for (int k = 1; k < links; ++k) {
      const CZRCategoryExpression &before = *exprs.back();
      std::vector<int> second = doubling ? Ref(before) : OneId(kRoad);
      exprs.push_back(std::make_unique<CZRCategoryExpression>(pool, Stream(Cat({{3}, Ref(before), second, {3, 255}}))));
    }
  }
  CZRRawBuffer *Last() const { return exprs.back()->GetStream(); }
  CExpressionProxyPool pool;
  std::vector<std::unique_ptr<CZRCategoryExpression>> exprs;
};

std::vector<DWORD> Ids(const CDWordArray &ids) { return std::vector<DWORD>(ids.GetData(), ids.GetData() + ids.GetSize()); }

}  // namespace

// Collecting ids walks each expression a reference names once, where it is
// first named, with a stack of its own: a chain as long as a report makes
// it, and references that double at every step, cost one visit per
// expression.
TEST(CategoryExpression, CollectingIdsVisitsEachNamedExpressionOnce) {
  using C = ChainOfReferences;
  struct Case {
    const char *name;
    int links;
    bool doubling;
    std::vector<DWORD> ids;  // empty: Road, City, then Road once per link after the first
  } cases[] = {
      {"doubling three times", 3, true, {C::kRoad, C::kCity}},
      {"doubling 64 times", 64, true, {C::kRoad, C::kCity}},
      {"a chain beside Road", 4, false, {C::kRoad, C::kCity, C::kRoad, C::kRoad, C::kRoad}},
      {"a chain of 100,000 beside Road", 100000, false, {}},
  };
  for (const Case &c : cases) {
    ChainOfReferences chain(c.links, c.doubling);
    std::vector<DWORD> expected = c.ids;
    if (expected.empty()) {
      expected = {C::kRoad, C::kCity};
      expected.resize(size_t(c.links) + 1, C::kRoad);
    }
    CDWordArray ids;
    ASSERT_EQ(CollectCategoryIds(chain.Last(), ids), 0) << c.name;
    EXPECT_EQ(Ids(ids), expected) << c.name;
  }
  // An expression named twice in one stream gives its ids where it is first named.
  CExpressionProxyPool pool;
  CZRCategoryExpression a(pool, DWORD(5)), b(pool, DWORD(6));
  CZRCategoryExpression twice(pool, Stream(Cat({{3}, Ref(a), Ref(b), {3}, Ref(a), {3}, OneId(5), {3, 255}})));
  CDWordArray ids;
  ASSERT_EQ(CollectCategoryIds(twice.GetStream(), ids), 0);
  EXPECT_EQ(Ids(ids), (std::vector<DWORD>{5, 6, 5}));
}

// A cycle and a reference that names nothing fail the collection as they
// fail an expansion.
TEST(CategoryExpression, CollectingIdsStopsOnACycleAndOnUnknownReferences) {
  CExpressionProxyPool pool;
  CZRCategoryExpression t1(pool, Stream({3, 255}));
  CZRCategoryExpression t2(pool, Stream(Cat({{3}, Ref(t1), OneId(7), {3, 255}})));
  t1.GetStream()->Reset();
  int pos = 0;
  for (int b : Cat({{3}, Ref(t2), OneId(8), {3, 255}})) t1.GetStream()->PutByte(pos, b);
  CDWordArray ids;
  try {
    CollectCategoryIds(t2.GetStream(), ids);
    ADD_FAILURE() << "a cycle was collected";
  } catch (const CString &error) {
    EXPECT_STREQ(static_cast<const char *>(error), kExpressionCycleError);
  }
  std::unique_ptr<CZRRawBuffer> stale(Stream(Cat({{3, 29}, U32(0x7fffffff), {255}})));
  EXPECT_THROW(CollectCategoryIds(stale.get(), ids), CString);
}

// An expansion follows a chain of any length with a stack of its own, and
// stops with an error where it would splice in more streams or bytes than
// the cell translator does: references that double at every step no longer
// grow without end.
TEST(CategoryExpression, ExpansionIsBounded) {
  struct Case {
    const char *name;
    int links;
    bool doubling, fits;
  } cases[] = {
      {"doubling 11 times: 2,046 streams", 11, true, true},
      {"doubling 13 times: 8,190 streams", 13, true, false},
      {"doubling 40 times", 40, true, false},
      {"a chain of 4,000", 4000, false, true},
      {"a chain of 10,000", 10000, false, false},
  };
  for (const Case &c : cases) {
    ChainOfReferences chain(c.links, c.doubling);
    try {
      std::unique_ptr<CZRRawBuffer> flat(ExpandNested(chain.Last()));
      ASSERT_TRUE(flat) << c.name;
      EXPECT_TRUE(c.fits) << c.name;
      // Flat: no reference is left, and every id list of the expression is there.
      CDWordArray ids, flatIds;
      EXPECT_EQ(CollectCategoryIds(flat.get(), flatIds), 0) << c.name;
      EXPECT_EQ(Bytes(*flat).back(), 255) << c.name;
      for (int at = 1, size = 0; at + 1 < flat->GetLength(); at += 1 + size) {
        size = GetItemOperandSize(flat->GetData(), at, flat->GetLength());
        ASSERT_GE(size, 0) << c.name;
        ASSERT_NE(flat->GetData()[at], 29) << c.name;
      }
      const int idLists = c.doubling ? 2 << (c.links - 1) : c.links + 1;
      EXPECT_EQ(flatIds.GetSize(), idLists) << c.name;
    } catch (const CString &error) {
      EXPECT_FALSE(c.fits) << c.name << ": " << static_cast<const char *>(error);
      EXPECT_STREQ(static_cast<const char *>(error), kExpressionTooLargeError) << c.name;
    }
  }
}
