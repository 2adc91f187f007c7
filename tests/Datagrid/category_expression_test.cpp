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
