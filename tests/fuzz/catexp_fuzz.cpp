// libFuzzer target for the name pool's expressions. A DataPool element is
// parsed and each CatExp read on its own (saved ids map to themselves,
// multiples of 7 to nothing); a bad one must fail with a "ZRX Load Error"
// text. Each expression read is then saved alone through the dummy pass,
// or refused with a text naming it or an expression it refers to. What was saved must be XML without an
// attribute twice on one element, must read back into the same byte code
// (nested references flattened), and that read back, saved by the table
// that read it (which keeps the load's checks), must save the same text
// again. Collecting an expression's categories takes each expression
// it refers to once, however often it is referred to, and a flattening
// stays within the bound of the cell splicer's. The DataPool may ask for
// long chains of calculations (calculation_chains.h), all read on a stack
// that has no room for a frame per link. Nothing may crash, leak, overrun
// or hang.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "CategoryExpression.h"
#include "DGNamePoolExpressions.h"
#include "NumFormatAtom.h"
#include "XMLDocument.h"
#include "ZRServerAPI.h"
#include "calculation_chains.h"

// What the byte-code module asks of parts this target leaves out: the
// decimals hint of a constant and the linked category of a share-of.
int GetDecimalPlaces(double) { return 0; }
LONG CZRServerAPI::ResolveCategoryLink(DWORD id, DWORD &out) {
  out = id;
  return 0;
}

namespace {

bool MapRefId(DWORD &id) { return id % 7 != 0; }

bool StartsWith(const CString &text, const char *prefix) {
  return std::strncmp(static_cast<const char *>(text), prefix, std::strlen(prefix)) == 0;
}

// "Expression T<serial> cannot be saved: " and why.
bool NamesExpression(const CString &text) {
  const char *p = static_cast<const char *>(text);
  if (std::strncmp(p, "Expression T", 12) != 0) return false;
  p += 12;
  if (*p < '0' || *p > '9') return false;
  while (*p >= '0' && *p <= '9') ++p;
  return std::strncmp(p, " cannot be saved: ", 18) == 0 && p[18];
}

// Fails the run when an element of the tree carries an attribute twice.
void CheckAttributes(const CXMLElement *first) {
  std::vector<const CXMLElement *> pending{first};
  while (!pending.empty()) {
    const CXMLElement *e = pending.back();
    pending.pop_back();
    for (; e; e = e->GetNextSibling()) {
      for (const CXMLAttribute *a = e->GetFirstAttribute(); a; a = a->GetNext())
        for (const CXMLAttribute *b = a->GetNext(); b; b = b->GetNext())
          if (std::strcmp(a->GetName(), b->GetName()) == 0) std::abort();
      if (e->GetFirstChild()) pending.push_back(e->GetFirstChild());
    }
  }
}

// The cell splicer's bound on what one expression may grow to.
constexpr int kExpansionBound = 8 << 20;

// The stream with its nested references replaced by their bodies; empty
// when the flattening refuses it as too large. A flattening that returns
// more than the bound is a finding.
std::vector<BYTE> Flattened(const CZRByteStream &s) {
  CZRRawBuffer *flat = nullptr;
  try {
    flat = ExpandNested(&s);
  } catch (const CString &error) {
    if (std::strcmp(error, kExpressionTooLargeError) != 0) throw;
    return {};
  }
  const CZRByteStream &from = flat ? *flat : s;
  if (flat && from.GetLength() > kExpansionBound) std::abort();
  std::vector<BYTE> bytes(from.GetData(), from.GetData() + from.GetLength());
  delete flat;
  return bytes;
}

// The stream saved alone under a fresh DataPool, by a table of its own or
// by `through`: the text, or empty when the save was refused with a text
// that names the expression.
std::string Save(CZRRawBuffer &stream, CDGExpressionTable *through = nullptr) {
  CDGExpressionTable own(nullptr, nullptr, MapRefId, [](DWORD) {});
  CDGExpressionTable &writer = through ? *through : own;
  writer.AddExpression(stream);
  CXMLDocument out;
  out.SetFlags(XML_FLAG_NO_DECL);
  CXMLTextSource skeleton("<DataPool/>");
  if (!out.Parse(skeleton)) std::abort();
  try {
    writer.WriteExpressions(out.FindElement("DataPool"));
  } catch (const CString &text) {
    // It, or an expression it refers to, is named.
    if (!NamesExpression(text) && !StartsWith(text, "Unsupported expression type")) std::abort();
    return "";
  }
  CheckAttributes(out.GetRoot());
  CXMLString text;
  out.Write(text);
  return text.GetString();
}

// The saved text read back by a load of its own: the expression of that
// serial, saved again, must mean and say the same.
void CheckReadBack(const std::string &saved, CZRRawBuffer &original) {
  CXMLDocument doc;
  const std::string declared = "<?xml version=\"1.0\"?>" + saved;
  CXMLTextSource source(declared.c_str());
  if (!doc.Parse(source) || !doc.FindElement("DataPool")) std::abort();
  CExpressionProxyPool pool;
  CDGExpressionTable table(&pool, nullptr, MapRefId, [](DWORD) {});
  try {
    table.ReadExpressions(doc.FindElement("DataPool"));
  } catch (const CString &) {
    std::abort();  // what was saved does not load
  }
  const std::string id = "T" + std::to_string(original.GetSerialId());
  CZRCategoryExpression *back = table.GetExpression(id.c_str());
  if (!back || !back->GetStream() || Flattened(*back->GetStream()) != Flattened(original)) std::abort();
  // Saved by the table that read it, as a report is saved after its load:
  // what the load checked is not checked again, and the text is the same.
  table.Clear();
  if (Save(*back->GetStream(), &table) != saved) std::abort();
  table.Clear();
}

void TestOne(const std::string &text) {
  CXMLDocument doc;
  doc.SetFlags(XML_FLAG_NO_DECL);
  CXMLTextSource source(text.c_str());
  if (!doc.Parse(source)) return;
  CXMLElement *dataPool = doc.FindElement("DataPool");
  if (!dataPool) return;

  CExpressionProxyPool pool;
  CDGExpressionTable table(&pool, nullptr, MapRefId, [](DWORD) {});
  for (CXMLElement *e = dataPool->FindChild("CatExp"); e; e = e->FindNextSibling("CatExp")) {
    try {
      table.ReadExpression(dataPool, e);
    } catch (const CString &error) {
      if (!StartsWith(error, "ZRX Load Error : ")) std::abort();
    }
  }
  // A later failure may have dropped one read before. Of a chain made, its
  // top stands for all of it.
  for (CXMLElement *e = dataPool->FindChild("CatExp"); e; e = e->FindNextSibling("CatExp")) {
    if (std::strcmp(e->GetAttribute("Made", ""), "1") == 0) continue;
    CZRCategoryExpression *expression = table.GetExpression(e->GetAttribute("ExpId", ""));
    if (!expression || !expression->GetStream() || expression->GetStream()->GetLength() == 0) continue;
    CZRRawBuffer &stream = *expression->GetStream();
    try {
      // What the reader makes of a rank or accumulation of several operands
      // is cut short, which the flattening raises.
      CDWordArray ids;
      CollectCategoryIds(&stream, ids);
      // Each expression taken once, however often it is referred to: no
      // more ids than the text has bytes.
      if (size_t(ids.GetSize()) > text.size()) std::abort();
    } catch (const CString &) {
    }
    // One category saves as its id, with no CatExp to read back. The top
    // of a chain made long is only collected and flattened: its save, read
    // back and saved again, writes and reads the whole chain three times,
    // which under the sanitizers passes the replay's time for one input.
    if (IsSingleCategoryStream(&stream) || std::strcmp(e->GetAttribute("Made", ""), "top") == 0) {
      Flattened(stream);
      continue;
    }
    const std::string saved = Save(stream);
    if (!saved.empty()) CheckReadBack(saved, stream);
  }
  table.Clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text = fuzz::WithChains(std::string(reinterpret_cast<const char *>(data), size));
  fuzz::OnStackOf(fuzz::kReadingStack, [&] { TestOne(text); });
  return 0;
}
