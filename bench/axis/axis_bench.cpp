// Walking a nest of two groups of 100 leaves: 10,000 list members through
// GetNext with their keys built, beside a nested loop that builds the same
// tuples in a std::vector.
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "AxisNest.h"
#include "CategoryExpression.h"
#include "ListMember.h"
#include "NestingGroup.h"
#include "TreeMember.h"
#include "ZRCategory.h"

namespace {

constexpr int kLeaves = 100;

// Builds a flat group whose root i carries category id firstId + i, so calls with 1000 and 5000
// give ids 1000 to 1099 and 5000 to 5099, with none in common.
CNestingGroup *MakeGroup(CExpressionProxyPool &proxies, DWORD firstId) {
  auto *group = new CNestingGroup(0);
  for (int i = 0; i < kLeaves; ++i) {
    auto *category = new CZRCategory;
    category->GetExpression() = CZRCategoryExpression(proxies, firstId + DWORD(i));
    group->AppendRoot(NewTreeMember(category, 0));
  }
  return group;
}

void BM_NestWalkWithKeys(benchmark::State &state) {
  // Declared outside the inner block so that the nest, whose categories hold expressions made from
  // this pool, is destroyed before it.
  CExpressionProxyPool proxies;
  {
    CAxisNest nest;
    nest.m_bHeld = 1;
    nest.InsertGroup(nullptr, MakeGroup(proxies, 1000), FALSE);
    nest.InsertGroup(nullptr, MakeGroup(proxies, 5000), FALSE);
    for (auto _ : state) {
      int n = 0;
      for (CAxisMember *m = nest.FirstListMember(); m;) {
        benchmark::DoNotOptimize(m->GetKey());
        // The successor is taken before m is released, because m must not be used after its
        // Release.
        CAxisMember *next = m->GetNext();
        static_cast<CListMember *>(m)->Release();
        m = next;
        ++n;
      }
      if (n != kLeaves * kLeaves) state.SkipWithError("wrong member count");
      // Runs inside the timed loop, so its cost is part of the result.
      nest.Invalidate(TRUE);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kLeaves * kLeaves);
  }
}
BENCHMARK(BM_NestWalkWithKeys)->Unit(benchmark::kMillisecond);

void BM_NestedLoopTuples(benchmark::State &state) {
  CExpressionProxyPool proxies;
  CNestingGroup *inner = MakeGroup(proxies, 1000), *outer = MakeGroup(proxies, 5000);
  for (auto _ : state) {
    // Built anew in each iteration with no reserve, so the timing includes the vector's growth.
    std::vector<std::array<CTreeMember *, 2>> tuples;
    // The inner group varies fastest: the tuples start with ids (1000, 5000), then (1001, 5000).
    for (CTreeMember *o = outer->FirstLeaf(); o; o = o->NextLeaf())
      for (CTreeMember *i = inner->FirstLeaf(); i; i = i->NextLeaf()) tuples.push_back({i, o});
    benchmark::DoNotOptimize(tuples.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kLeaves * kLeaves);
  delete inner;
  delete outer;
}
BENCHMARK(BM_NestedLoopTuples)->Unit(benchmark::kMillisecond);

}  // namespace
