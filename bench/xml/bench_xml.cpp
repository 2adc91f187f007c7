// Parse and write of a generated 20 MB report-like document by the
// converter's XML library, side by side with libxml2 on the same bytes.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdio>
#include <string>

#include "XMLDocument.h"

namespace {

constexpr size_t kTargetBytes = 20u << 20;

// Axes of nested categories with labels, a few entities, item children and
// now and then a packed picture, as a large saved report has them.
const std::string &ReportText() {
  static const std::string text = [] {
    std::string s = "<?xml version=\"1.0\" standalone=\"yes\"?>\n  <Document>\n"
                    "    <VorquayReport Version=\"1.0\" Author=\"ZRWIN\">\n"
                    "      <ReportBody>\n";
    char line[512];
    for (unsigned axis = 0; s.size() < kTargetBytes; ++axis) {
      snprintf(line, sizeof line, "        <ReportAxis Axis=\"%u\">\n          <NestGroup RefId=\"T%u\">\n",
               axis % 3, axis);
      s += line;
      for (unsigned c = 0; c < 200; ++c) {
        unsigned id = axis * 1000 + c;
        snprintf(line, sizeof line,
                 "            <Category Id=\"%u\" Label=\"Region %u &amp; &quot;Area&quot;\" Level=\"%u\" "
                 "Format=\"#,##0.00\" Hidden=\"false\">\n"
                 "              <Item Key=\"%u\" Value=\"%.3f\"/>\n"
                 "              <Text>Total &amp;amp; share of %u</Text>\n"
                 "            </Category>\n",
                 id, id, c % 5, id * 7, id * 0.125, id);
        s += line;
      }
      s += "            <ImageSpec Bits=\"1m:@:@:@@m";
      for (int i = 0; i < 60; ++i)
        s += static_cast<char>(0x40 + ((i * 13 + axis) & 63));
      s += "@\"/>\n          </NestGroup>\n        </ReportAxis>\n";
    }
    s += "      </ReportBody>\n    </VorquayReport>\n  </Document>";
    return s;
  }();
  return text;
}

void ParseOurs(CXMLDocument &doc) {
  const std::string &text = ReportText();
  CXMLString buffer;
  buffer.Append(text.data(), static_cast<int>(text.size()));
  CXMLTextSource source;
  source.Adopt(static_cast<CXMLString &&>(buffer));
  if (!doc.Parse(source))
    fprintf(stderr, "parse failed: %s\n", doc.GetErrorMessage().GetString());
}

void BM_Parse_Ours(benchmark::State &state) {
  for (auto _ : state) {
    CXMLDocument doc;
    ParseOurs(doc);
    benchmark::DoNotOptimize(doc.GetRoot());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * ReportText().size()));
}

void BM_Parse_Libxml2(benchmark::State &state) {
  const std::string &text = ReportText();
  for (auto _ : state) {
    xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, 0);
    benchmark::DoNotOptimize(doc);
    xmlFreeDoc(doc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_Write_Ours(benchmark::State &state) {
  CXMLDocument doc;
  ParseOurs(doc);
  size_t written = 0;
  for (auto _ : state) {
    CXMLString out;
    doc.Write(out);
    written = static_cast<size_t>(out.GetLength());
    benchmark::DoNotOptimize(out.GetString());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * written));
}

void BM_Write_Libxml2(benchmark::State &state) {
  const std::string &text = ReportText();
  xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, 0);
  size_t written = 0;
  for (auto _ : state) {
    xmlChar *mem = nullptr;
    int size = 0;
    xmlDocDumpMemory(doc, &mem, &size);
    written = static_cast<size_t>(size);
    benchmark::DoNotOptimize(mem);
    xmlFree(mem);
  }
  xmlFreeDoc(doc);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * written));
}

} // namespace

BENCHMARK(BM_Parse_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parse_Libxml2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write_Libxml2)->Unit(benchmark::kMillisecond);
