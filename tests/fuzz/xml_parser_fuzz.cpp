// libFuzzer target for the XML library: any bytes are parsed under the
// option flags the last byte selects (a line feed,
// as at the end of the seed files, selects text folding only), then the tree is walked, written,
// parsed again, copied and its binary attributes decoded. It must never
// crash, leak, overrun or hang. Text the library wrote must parse into a
// document it writes the same way (the first writing may still differ from
// the input's: folded text, an unclosed element closed), and a text that held
// nothing malformed (HasMalformedData) is written as one that holds nothing
// malformed either: read characters are written back as what they are.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "XMLDocument.h"
#include "xml_names.h"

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

// Whether the round trip is checked for the tree: off for a declaration
// without attributes ("<?xml?>" reads back as one named "xml?") and for
// names that are no XML names (the writer writes them as they are).
bool Checkable(const CXMLElement *node, int depth) {
  for (; node; node = node->GetNextSibling()) {
    if (depth > 200) return false;
    const int type = node->GetType();
    if (type == XML_NODE_DECLARATION && !node->GetFirstAttribute()) return false;
    if ((type == XML_NODE_DECLARATION || type == XML_NODE_ELEMENT) && !fuzz::PlainName(node->GetName())) return false;
    for (const CXMLAttribute *a = node->GetFirstAttribute(); a; a = a->GetNext())
      if (!fuzz::PlainName(a->GetName())) return false;
    if (!Checkable(node->GetFirstChild(), depth + 1)) return false;
  }
  return true;
}

bool HasElement(const CXMLElement *node) {
  for (; node; node = node->GetNextSibling())
    if (node->GetType() == XML_NODE_ELEMENT) return true;
  return false;
}

bool Same(const CXMLString &a, const CXMLString &b) {
  return a.GetLength() == b.GetLength() && std::memcmp(a.GetString(), b.GetString(), a.GetLength()) == 0;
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
  const BOOL parsed = doc.Parse(source);
  Walk(doc.GetRoot(), 10000);

  CXMLString written;
  doc.Write(written);
  CXMLDocument again;
  again.SetFlags(doc.GetFlags());
  CXMLTextSource second;
  second.Adopt(static_cast<CXMLString &&>(written));
  const BOOL reparsed = again.Parse(second);
  // Off for a document without an element: a declaration alone does not parse.
  // Off for input holding a NUL, which no XML text holds: the reader keeps
  // it where it stands, in names, instructions and texts, and what is
  // written from those is not promised to read back the same.
  const CXMLElement *declaration = again.GetRoot();
  const bool text = std::memchr(data, 0, size) == nullptr;
  if (text && parsed && reparsed && declaration && Checkable(declaration, 0) &&
      HasElement(declaration->GetFirstChild())) {
    CXMLString echoed;
    again.Write(echoed);
    CXMLDocument third;
    third.SetFlags(doc.GetFlags());
    CXMLTextSource source3;
    source3.Adopt(CXMLString(echoed));
    CXMLString echoedAgain;
    if (!third.Parse(source3)) std::abort();
    third.Write(echoedAgain);
    if (!Same(echoed, echoedAgain)) std::abort();
    if (!doc.HasMalformedData() && again.HasMalformedData()) std::abort();
  }

  if (CXMLElement *root = again.GetRoot()) {
    CXMLElement *copy = root->AddChild("copy");
    if (copy && root->GetFirstChild())
      copy->CopyFrom(*root->GetFirstChild());
  }
  CXMLString rewritten;
  again.Write(rewritten);
  return 0;
}
