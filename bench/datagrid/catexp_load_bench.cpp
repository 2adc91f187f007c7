// Loading N saved calculations that name each other (T<k> = T<k - 1> + a
// category, the first two categories): the name pool's expression table
// reading a DataPool, beside the XML parse of the same DataPool text, which
// a load does first and which grows linearly with it.
#include <benchmark/benchmark.h>

#include <string>

#include "CategoryExpression.h"
#include "DGNamePoolExpressions.h"
#include "XMLDocument.h"

namespace {

std::string ChainedPool(int count) {
  std::string pool = "<DataPool>";
  for (int k = 1; k <= count; ++k) {
    const std::string first = k > 1 ? "T" + std::to_string(k - 1) : "503";
    pool += "<CatExp ExpId=\"T" + std::to_string(k) + "\"><Op Code=\"+\"><Ref RefId=\"" + first +
            "\"/><Ref RefId=\"502\"/></Op></CatExp>";
  }
  return pool + "</DataPool>";
}

void Parse(CXMLDocument &doc, const std::string &text) {
  doc.SetFlags(XML_FLAG_NO_DECL);
  CXMLTextSource source(text.c_str());
  doc.Parse(source);
}

void BM_ReadChainedExpressions(benchmark::State &state) {
  const int count = int(state.range(0));
  const std::string text = ChainedPool(count);
  CXMLDocument doc;
  Parse(doc, text);
  CXMLElement *dataPool = doc.FindElement("DataPool");
  if (!dataPool) state.SkipWithError("the DataPool does not parse");
  for (auto _ : state) {
    CExpressionProxyPool pool;
    CDGExpressionTable table(&pool, nullptr, [](DWORD &) { return TRUE; }, [](DWORD) {});
    table.ReadExpressions(dataPool);
    if (table.GetExpression(("T" + std::to_string(count)).c_str())->GetStream()->GetLength() == 0)
      state.SkipWithError("the last expression is not read");
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * count);
  state.SetComplexityN(count);
}
BENCHMARK(BM_ReadChainedExpressions)->Arg(1000)->Arg(10000)->Arg(60000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_ParseChainedPool(benchmark::State &state) {
  const int count = int(state.range(0));
  const std::string text = ChainedPool(count);
  for (auto _ : state) {
    CXMLDocument doc;
    Parse(doc, text);
    benchmark::DoNotOptimize(doc.FindElement("DataPool"));
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * count);
  state.SetComplexityN(count);
}
BENCHMARK(BM_ParseChainedPool)->Arg(1000)->Arg(10000)->Arg(60000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
