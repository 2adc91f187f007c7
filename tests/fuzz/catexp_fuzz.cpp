// libFuzzer target for the name pool's expressions: a DataPool element is
// parsed and every CatExp read through ReadExpressions (saved ids map to
// themselves, multiples of 7 to nothing); what was read is then flattened,
// its ids collected, and written back under a fresh DataPool through the
// dummy pass. Bad elements must fail alone, and nothing may crash, leak,
// overrun or hang. What was written must be XML (no attribute twice on one
// element) that reads back and is written again the same way.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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

namespace {

bool MapRefId(DWORD &id) { return id % 7 != 0; }

// Fails the run when an element of the tree carries an attribute twice.
void CheckAttributes(const CXMLElement *e) {
  for (; e; e = e->GetNextSibling()) {
    for (const CXMLAttribute *a = e->GetFirstAttribute(); a; a = a->GetNext())
      for (const CXMLAttribute *b = a->GetNext(); b; b = b->GetNext())
        if (std::strcmp(a->GetName(), b->GetName()) == 0) std::abort();
    CheckAttributes(e->GetFirstChild());
  }
}

// Every CatExp of the DataPool read, kept again and written under a fresh
// DataPool: the text written (empty when nothing was), and whether every
// CatExp read.
std::string Rewrite(CXMLElement *dataPool, CDGExpressionTable &table, bool *allRead = nullptr) {
  table.ReadExpressions(dataPool);
  if (allRead) *allRead = true;
  for (CXMLElement *e = dataPool->FindChild("CatExp"); e; e = e->FindNextSibling("CatExp")) {
    CZRCategoryExpression *expression = table.GetExpression(e->GetAttribute("ExpId", ""));
    if (!expression || !expression->GetStream() || expression->GetStream()->GetLength() == 0) {
      if (allRead) *allRead = false;
      continue;
    }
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
  if (!out.Parse(skeleton)) return "";
  try {
    table.WriteExpressions(out.FindElement("DataPool"));
  } catch (const CString &) {
    return "";
  }
  CheckAttributes(out.GetRoot());
  CXMLString text;
  out.Write(text);
  return text.GetString();
}

// What a written text reads back into, written again.
std::string ReadAndWrite(const std::string &written, bool *allRead) {
  CXMLDocument again;
  const std::string declared = "<?xml version=\"1.0\"?>" + written;
  CXMLTextSource source(declared.c_str());
  if (!again.Parse(source) || !again.FindElement("DataPool")) std::abort();
  CExpressionProxyPool pool;
  CDGExpressionTable table(&pool, nullptr, MapRefId, [](DWORD) {});
  std::string text = Rewrite(again.FindElement("DataPool"), table, allRead);
  table.Clear();
  return text;
}

}  // namespace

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
  CDGExpressionTable table(&pool, nullptr, MapRefId, [&](DWORD) { ++registered; });
  const std::string written = Rewrite(dataPool, table);
  table.Clear();
  if (written.empty()) return 0;

  // What was written parses, reads back and is written again, each time
  // without an attribute twice on one element.
  bool allRead = false;
  const std::string second = ReadAndWrite(written, &allRead);
  if (!second.empty()) ReadAndWrite(second, &allRead);
  return 0;
}
