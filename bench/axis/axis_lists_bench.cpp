// Resolving every position of an axis of 10,000 members through its actual
// list and through its visible list (every second member hidden), cold (the
// lists forget what they resolved first) and warm, beside indexing a
// std::vector of the same members.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "AxisList.h"
#include "AxisNest.h"
#include "NestingGroup.h"
#include "ReportAxis.h"
#include "TreeMember.h"
#include "ZRCategory.h"

namespace {

constexpr int kMembers = 10000;

// Holds the axis and, in members, plain pointers to its members by actual position. The pointers
// are collected before any member is hidden, and the visible list is shown only after the hiding.
struct Fixture {
  std::unique_ptr<CReportAxis> axis = std::make_unique<CReportAxis>(nullptr, 0);
  std::vector<CAxisMember *> members;
  Fixture() {
    auto *group = new CNestingGroup(0);
    for (int i = 0; i < kMembers; ++i) group->AppendRoot(NewTreeMember(new CZRCategory, 0));
    axis->CreateNestFor(group);
    // Stops at the first position for which GetMember returns null.
    for (int i = 0; CAxisMember *m = axis->GetMember(i, AXIS_LIST_ACTUAL); ++i) members.push_back(m);
    // Hides the odd positions 1, 3, ... 9999, which leaves 5,000 visible members.
    for (int i = 1; i < kMembers; i += 2) members[size_t(i)]->SetHidden(1, 0, 0);
    axis->ShowVisibleList();
  }
};

// The fixture is built on the first call and then shared by all benchmarks here. Callers fetch it
// before their timed loop, so building it is not measured.
Fixture &Axis() {
  static Fixture fixture;
  return fixture;
}

void Walk(benchmark::State &state, int list, bool cold) {
  Fixture &f = Axis();
  CAxisList *pList = f.axis->GetList(list);
  const int expected = list == AXIS_LIST_ACTUAL ? kMembers : kMembers / 2;
  for (auto _ : state) {
    // Timed along with the walk, so a cold result includes the cost of forgetting.
    if (cold) pList->Invalidate(0, 0);
    int n = 0;
    for (; n < expected; ++n) benchmark::DoNotOptimize(pList->GetAt(n));
    // The loop above always ends with n equal to expected, so the check asks the list for its own
    // count.
    if (pList->GetCount() != expected) state.SkipWithError("wrong member count");
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * expected);
}

void BM_ActualListCold(benchmark::State &state) { Walk(state, AXIS_LIST_ACTUAL, true); }
void BM_ActualListWarm(benchmark::State &state) { Walk(state, AXIS_LIST_ACTUAL, false); }
void BM_VisibleListCold(benchmark::State &state) { Walk(state, AXIS_LIST_VISIBLE, true); }
void BM_VisibleListWarm(benchmark::State &state) { Walk(state, AXIS_LIST_VISIBLE, false); }

void BM_VectorIndex(benchmark::State &state) {
  const std::vector<CAxisMember *> &members = Axis().members;
  for (auto _ : state)
    for (size_t i = 0; i < members.size(); ++i) benchmark::DoNotOptimize(members[i]);
  // Counts 10,000 items per pass against 5,000 for the visible list, so compare those two by item
  // rate, not by time per iteration.
  state.SetItemsProcessed(int64_t(state.iterations()) * kMembers);
}

BENCHMARK(BM_ActualListCold)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ActualListWarm)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VisibleListCold)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VisibleListWarm)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VectorIndex)->Unit(benchmark::kMicrosecond);

}  // namespace
