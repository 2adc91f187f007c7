// libFuzzer target for the charts' saved settings: an element is parsed and
// read by each of the nine chart classes into a fresh chart, which writes
// it back; the written element is read and written twice more. Whatever the
// element holds, nothing may crash, leak or overrun, and the third written
// element must equal the second: what one pass loses is lost for good.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "VZBase.h"
#include "XMLDocument.h"
#include "ZRServerAPI.h"

namespace {

// The frames name a chart's element after its type.
const char *const kElementNames[] = {"",        "Pie",        "3DBar",     "SimpleBar",   "Clustered",
                                     "Stacked", "SimpleLine", "MultiLine", "Correlation", "Scatter"};

// The element a fresh chart of the type writes after reading the text;
// false when the text does not parse.
bool Pass(int type, const std::string &text, std::string &written) {
  CXMLDocument doc;
  doc.SetFlags(XML_FLAG_NO_DECL | XML_FLAG_FOLD_TEXT);
  CXMLTextSource source(text.c_str());
  if (!doc.Parse(source) || !doc.GetRoot() || doc.GetRoot()->GetType() != XML_NODE_ELEMENT) return false;
  std::unique_ptr<CVZBase> chart(CreateChart(type, nullptr, 3, 4, 1, 1, 0));
  if (!chart) return false;
  chart->ReadXml(doc.GetRoot());
  CXMLElement out;
  out.SetType(XML_NODE_ELEMENT);
  out.SetName(kElementNames[type]);
  chart->WriteXml(&out);
  CXMLString text2;
  out.Write(text2, 0);
  written = text2.GetString();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // The charts keep to their members, as in a conversion.
  SetConversionInProgress(1);
  const std::string input(reinterpret_cast<const char *>(data), size);
  if (input.find('\0') != std::string::npos) return 0;
  for (int type = CHART_PIE; type <= CHART_SCATTER; ++type) {
    std::string first, second, third;
    if (!Pass(type, input, first)) return 0;
    if (!Pass(type, first, second) || !Pass(type, second, third) || second != third) std::abort();
  }
  return 0;
}
