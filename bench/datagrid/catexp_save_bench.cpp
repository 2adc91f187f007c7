// Saving one category expression as its CatExp element (the name pool's
// dummy pass and the write into DataPool, each form checked by reading it
// back): a sum of N references and an intersection of N categories, beside
// the floor of the same work, N Ref elements added to an element and
// written as text. Streams live on a private heap, as a datagrid's do.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "CategoryExpression.h"
#include "DGNamePoolExpressions.h"
#include "ExprByteCode.h"
#include "PrivateHeap.h"
#include "XMLDocument.h"

namespace {

constexpr DWORD kFirstId = 1000;

// A datagrid's heap, current while a benchmark runs.
struct GridHeap {
  GridHeap() : scope(&heap) {}
  ~GridHeap() { heap.Destroy(); }
  CPrivateHeap heap;
  CCurrentHeapScope scope;
};

void PutU32(CZRByteStream &s, int &pos, DWORD v) { s.PutULong(pos, v); }

// Saves the stream alone under a fresh DataPool; the text's length.
size_t Save(CZRRawBuffer &stream) {
  CDGExpressionTable table(nullptr, nullptr, [](DWORD &) { return TRUE; }, [](DWORD) {});
  table.AddExpression(stream);
  CXMLDocument doc;
  CXMLElement *dataPool = doc.GetRoot()->AddChild("DataPool");
  table.WriteExpressions(dataPool);
  CXMLString text;
  doc.Write(text);
  return size_t(text.GetLength());
}

// A + B + C ...: each operand a nested reference to a one-category
// expression.
void BM_SaveSumOfReferences(benchmark::State &state) {
  const int n = int(state.range(0));
  GridHeap heap;
  CExpressionProxyPool pool;
  std::vector<std::unique_ptr<CZRCategoryExpression>> operands;
  for (int i = 0; i < n; ++i) operands.push_back(std::make_unique<CZRCategoryExpression>(pool, kFirstId + DWORD(i)));
  CZRRawBuffer sum(1);
  sum.EnsureSize(6 * n + 2);
  int pos = 0;
  sum.PutByte(pos, BC_CLASS_ADDITIVE);
  for (int i = 0; i < n; ++i) {
    sum.PutByte(pos, BC_NESTED);
    PutU32(sum, pos, operands[size_t(i)]->GetProxy()->GetHandle());
    if (i > 0) sum.PutByte(pos, BC_ADD);
  }
  sum.PutByte(pos, BC_END);
  for (auto _ : state) benchmark::DoNotOptimize(Save(sum));
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(BM_SaveSumOfReferences)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// One id list of n categories.
void BM_SaveIntersection(benchmark::State &state) {
  const int n = int(state.range(0));
  GridHeap heap;
  CZRRawBuffer list(1);
  list.EnsureSize(4 * n + 7);
  int pos = 0;
  list.PutByte(pos, BC_CLASS_LIST);
  list.PutByte(pos, BC_IDLIST);
  PutU32(list, pos, DWORD(n));
  for (int i = 0; i < n; ++i) PutU32(list, pos, kFirstId + DWORD(i));
  list.PutByte(pos, BC_END);
  for (auto _ : state) benchmark::DoNotOptimize(Save(list));
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(BM_SaveIntersection)->Arg(1000)->Arg(10000)->Arg(40000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The floor: one Op of n Ref elements added and written as text.
void BM_WriteRefElements(benchmark::State &state) {
  const int n = int(state.range(0));
  for (auto _ : state) {
    CXMLDocument doc;
    CXMLElement *op = doc.GetRoot()->AddChild("DataPool")->AddChild("CatExp")->AddChild("Op");
    op->SetAttribute("Code", "+");
    for (int i = 0; i < n; ++i) op->AddChild("Ref")->SetAttribute("RefId", unsigned(kFirstId + DWORD(i)));
    CXMLString text;
    doc.Write(text);
    benchmark::DoNotOptimize(text.GetLength());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(BM_WriteRefElements)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
