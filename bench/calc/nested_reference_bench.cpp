// The translation of one cell whose row member is a sum of n nested
// references (each naming a one-category expression) against a plain
// column: every reference is spliced, so the time per reference should not
// grow with n.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "ExprByteCode.h"
#include "PrivateHeap.h"
#include "QGTranslator.h"
#include "ZRByteStream.h"
#include "ZRHandleRegistry.h"

namespace {

std::unique_ptr<CZRRawBuffer> Stream(const std::vector<BYTE> &bytes) {
  auto s = std::make_unique<CZRRawBuffer>(int(bytes.size()));
  int pos = 0;
  for (BYTE b : bytes) s->PutByte(pos, b);
  s->SetPosition(0);
  return s;
}

void PutId(std::vector<BYTE> &bytes, DWORD id) {
  for (int i = 0; i < 4; ++i) bytes.push_back(BYTE(id >> (8 * i)));
}

std::vector<BYTE> OneCategory(DWORD id) {
  std::vector<BYTE> bytes{BC_CLASS_LIST, BC_IDLIST};
  PutId(bytes, 1);
  PutId(bytes, id);
  bytes.push_back(BC_END);
  return bytes;
}

void BM_SumOfReferences(benchmark::State &state) {
  const int n = int(state.range(0));
  auto named = Stream(OneCategory(1001));
  DWORD handle = CZRHandleRegistry::Register(named.get());
  std::vector<BYTE> sum{BC_CLASS_ADDITIVE};
  for (int i = 0; i < n; ++i) {
    sum.push_back(BC_NESTED);
    PutId(sum, handle);
    if (i > 0) sum.push_back(BC_ADD);
  }
  sum.push_back(BC_END);
  auto row = Stream(sum), column = Stream(OneCategory(2001));
  CZRByteStream *streams[3] = {row.get(), column.get(), nullptr};
  CQGTranslator translator(5, 3, nullptr);
  CZRByteStream out(1 << 16);
  for (auto _ : state) {
    out.Reset();
    if (translator.TranslateStreams(streams, out, nullptr, nullptr) != QG_DONE) state.SkipWithError("not translated");
    translator.ClearBuffers();
    benchmark::DoNotOptimize(out.GetData());
  }
  state.SetComplexityN(n);
  CZRHandleRegistry::Unregister(handle);
}
BENCHMARK(BM_SumOfReferences)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
