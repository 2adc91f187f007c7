// Parse and write of a generated 20 MB report-like document by the
// converter's XML library, side by side with libxml2, (when installed)
// pugixml, and the library's parser as it stood before its text was checked
// byte by byte (previous_parser/), on the same bytes. Parse cases copy the
// text in and free the tree inside the timed loop, as a report load does.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#ifdef VQ_HAVE_PUGIXML
#include <pugixml.hpp>
#endif

#include <cstdio>
#include <string>

#include "XMLDocument.h"
#include "previous_xml.h"

namespace {

// Measures parse and write speed in bytes per second on one shared text, which ReportText builds
// on first use and keeps. The parse cases count input bytes. The write cases parse once before
// timing, then serialise the same tree in each pass and count the bytes they produced, because the
// libraries may lay out their output differently.
constexpr size_t kTargetBytes = 20u << 20;

// Axes of nested categories with labels, a few entities, item children and
// now and then a packed picture, as a large saved report has them.
const std::string &ReportText() {
  static const std::string text = [] {
    std::string s = "<?xml version=\"1.0\" standalone=\"yes\"?>\n  <Document>\n"
                    "    <VorquayReport Version=\"1.0\" Author=\"ZRWIN\">\n"
                    "      <ReportBody>\n";
    // snprintf silently cuts a line that does not fit, which would leave broken markup, so a
    // longer format needs a larger buffer.
    char line[512];
    // The size is tested only between axes, so the last axis is whole and the text ends somewhat
    // above the target.
    for (unsigned axis = 0; s.size() < kTargetBytes; ++axis) {
      snprintf(line, sizeof line, "        <ReportAxis Axis=\"%u\">\n          <NestGroup RefId=\"T%u\">\n",
               axis % 3, axis);
      s += line;
      for (unsigned c = 0; c < 200; ++c) {
        // c stays below 200, so ids don't repeat across axes: axis 3 with c = 7 gives 3007, Key
        // 21049 and Value 375.875.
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
      // The characters run from 0x40 to 0x7F, above the quote, ampersand and less-than sign, so
      // the attribute needs no escaping. For axis 3, i = 5 gives 65 + 3 = 68, masked to 4, hence
      // 0x44.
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
  // The cast hands the buffer over as an rvalue, so it must not be read afterwards.
  source.Adopt(static_cast<CXMLString &&>(buffer));
  // Parse can succeed and still flag malformed data, so both are asked; either result is only
  // printed and the run goes on.
  if (!doc.Parse(source))
    fprintf(stderr, "parse failed: %s\n", doc.GetErrorMessage().GetString());
  else if (doc.HasMalformedData())
    fprintf(stderr, "the text was found malformed: %s\n", doc.GetMalformedReason().GetString());
}

void BM_Parse_Ours(benchmark::State &state) {
  for (auto _ : state) {
    CXMLDocument doc;
    ParseOurs(doc);
    benchmark::DoNotOptimize(doc.GetRoot());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * ReportText().size()));
}

void BM_Parse_Previous(benchmark::State &state) {
  const std::string &text = ReportText();
  for (auto _ : state)
    if (!previous_xml::ParseAndFree(text.data(), text.size()))
      fprintf(stderr, "the previous parser failed\n");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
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
    // Kept from the last pass; the rate below relies on each pass writing the same length, as the
    // tree does not change.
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
    // xmlDocDumpMemory allocates the output for the caller; without this release, memory would
    // grow by a whole document in each pass.
    xmlFree(mem);
  }
  xmlFreeDoc(doc);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * written));
}

#ifdef VQ_HAVE_PUGIXML
void BM_Parse_Pugixml(benchmark::State &state) {
  const std::string &text = ReportText();
  for (auto _ : state) {
    pugi::xml_document doc;
    pugi::xml_parse_result result = doc.load_buffer(text.data(), text.size());
    if (!result)
      fprintf(stderr, "pugixml parse failed: %s\n", result.description());
    benchmark::DoNotOptimize(doc.first_child());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// Indented by two blanks with line feeds, as the converter writes.
struct StringWriter : pugi::xml_writer {
  std::string text;
  // pugixml may hand its output over in several chunks, so each is appended; an assignment would
  // keep just the last.
  void write(const void *data, size_t size) override {
    text.append(static_cast<const char *>(data), size);
  }
};

void BM_Write_Pugixml(benchmark::State &state) {
  const std::string &text = ReportText();
  pugi::xml_document doc;
  doc.load_buffer(text.data(), text.size());
  size_t written = 0;
  for (auto _ : state) {
    StringWriter out;
    // Without format_no_declaration, save would add a declaration of its own, since the default
    // parse does not keep the one in the text.
    doc.save(out, "  ", pugi::format_indent | pugi::format_no_declaration);
    written = out.text.size();
    benchmark::DoNotOptimize(out.text.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * written));
}
#endif

} // namespace

BENCHMARK(BM_Parse_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parse_Previous)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parse_Libxml2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write_Libxml2)->Unit(benchmark::kMillisecond);
#ifdef VQ_HAVE_PUGIXML
BENCHMARK(BM_Parse_Pugixml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write_Pugixml)->Unit(benchmark::kMillisecond);
#endif
