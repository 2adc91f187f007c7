// libFuzzer target for the XML library: any bytes are parsed under the
// option flags the last byte selects (a line feed,
// as at the end of the seed files, selects text folding only), then the tree is walked, written,
// parsed again, copied and its binary attributes decoded. It must never
// crash, leak, overrun or hang.
#include <cstddef>
#include <cstdint>

#include "XMLDocument.h"

namespace {

void Walk(const CXMLElement *node, int budget) {
  for (; node && budget > 0; node = node->GetNextSibling(), --budget) {
    CXMLString text;
    node->GetText(text);
    for (const CXMLAttribute *a = node->GetFirstAttribute(); a; a = a->GetNext()) {
      CXMLString bytes;
      a->GetBinaryValue(bytes);
      double d;
      SHORT s;
      a->GetValue(d);
      a->GetValue(s);
    }
    node->CountChildren("a.b(c)");
    node->FindChild("a.b");
    Walk(node->GetFirstChild(), budget);
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0)
    return 0;
  CXMLDocument doc;
  doc.SetFlags(data[size - 1] & (XML_FLAG_DECL_ANY_CASE | XML_FLAG_FOLD_TEXT | XML_FLAG_NO_DECL));
  CXMLString input;
  input.Append(reinterpret_cast<const char *>(data), static_cast<int>(size));
  CXMLTextSource source;
  source.Adopt(static_cast<CXMLString &&>(input));
  doc.Parse(source);
  Walk(doc.GetRoot(), 10000);

  CXMLString written;
  doc.Write(written);
  CXMLDocument again;
  again.SetFlags(doc.GetFlags());
  CXMLTextSource second;
  second.Adopt(static_cast<CXMLString &&>(written));
  again.Parse(second);

  if (CXMLElement *root = again.GetRoot()) {
    CXMLElement *copy = root->AddChild("copy");
    if (copy && root->GetFirstChild())
      copy->CopyFrom(*root->GetFirstChild());
  }
  CXMLString rewritten;
  again.Write(rewritten);
  return 0;
}
