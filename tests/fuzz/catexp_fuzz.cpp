// libFuzzer target for the name pool's expressions: a DataPool element is
// parsed and every CatExp read through ReadExpressions (saved ids map to
// themselves, multiples of 7 to nothing); what was read is then flattened,
// its ids collected, and written back under a fresh DataPool through the
// dummy pass. Bad elements must fail alone, and nothing may crash, leak,
// overrun or hang.
#include <cstddef>
#include <cstdint>
#include <string>

#include "CategoryExpression.h"
#include "DGNamePoolExpressions.h"
#include "NumFormatAtom.h"
#include "XMLDocument.h"
#include "ZRServerAPI.h"

// What the byte-code module asks of parts this target leaves out: the
// decimals hint of a constant and the linked category of a share-of.
int GetDecimalPlaces(double) { return 0; }
LONG CZRServerAPI::ResolveCategoryLink(DWORD id, DWORD &out) {
  out = id;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);
  CXMLDocument doc;
  doc.SetFlags(XML_FLAG_NO_DECL);
  CXMLTextSource source(text.c_str());
  if (!doc.Parse(source)) return 0;
  CXMLElement *dataPool = doc.FindElement("DataPool");
  if (!dataPool) return 0;

  CExpressionProxyPool pool;
  DWORD registered = 0;
  CDGExpressionTable table(
      &pool, nullptr, [](DWORD &id) { return id % 7 != 0; }, [&](DWORD) { ++registered; });
  table.ReadExpressions(dataPool);

  for (CXMLElement *e = dataPool->FindChild("CatExp"); e; e = e->FindNextSibling("CatExp")) {
    CZRCategoryExpression *expression = table.GetExpression(e->GetAttribute("ExpId", ""));
    if (!expression || !expression->GetStream()) continue;
    try {
      CZRRawBuffer *flat = ExpandNested(expression->GetStream());
      delete flat;
      CDWordArray ids;
      CollectCategoryIds(expression->GetStream(), ids);
      table.AddExpression(*expression->GetStream());
    } catch (const CString &) {
    }
  }
  CXMLDocument out;
  CXMLTextSource skeleton("<DataPool/>");
  out.SetFlags(XML_FLAG_NO_DECL);
  if (out.Parse(skeleton)) {
    try {
      table.WriteExpressions(out.FindElement("DataPool"));
    } catch (const CString &) {
    }
  }
  table.Clear();
  return 0;
}
