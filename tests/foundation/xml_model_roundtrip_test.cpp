// Randomized model check of the XML library: random element trees (names,
// attributes with any non-zero byte, binary attributes, texts, comments,
// CDATA sections and markup declarations, nested to some depth) are built
// through the library's interface, written, parsed back and compared with a
// plain model tree; writing the parsed tree is a fixed point.
//
// Kept out of the generator because the text form loses them by design:
// more than one text in an element (only the last non-blank text survives
// the parse); texts with white space at either end (trimmed) or made only
// of white space (dropped); attributes without a name; comments that begin
// with ">" or "->" or hold "-->"; declarations whose text holds ">" (the tag
// ends at its first '>'); zero bytes (texts are zero-terminated).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "XMLDocument.h"
#include "xml_test_util.h"

namespace {

using xmltest::AsStd;

struct MAttr {
  std::string name;
  std::string value;  // tabs and line breaks included: the writer writes them as references
  bool binary = false;
  bool nameSpace = false;  // put at the head of the list by AddNamespace
};

struct MNode {
  int type = XML_NODE_ELEMENT;
  std::string name;
  std::vector<MAttr> attrs;
  std::string text;  // an element's own text, or a comment's, CDATA's ...
  size_t textAt = 0; // where the text child stands among the children
  std::vector<MNode> children;
};

bool IsSpace(char c) { return std::strchr(" \t\n\v\f\r", c) != nullptr && c != 0; }

class TreeGenerator {
public:
  explicit TreeGenerator(uint32_t seed) : m_rng(seed) {}

  // ascii: only what a strict XML reader accepts as well (one top element,
  // printable ASCII with tabs and line breaks, comments without '-', CDATA
  // without "]]>", no markup).
  std::vector<MNode> Forest(bool ascii) {
    m_ascii = ascii;
    std::vector<MNode> top;
    for (int n = ascii ? 1 : 1 + Pick(3); n > 0; --n) top.push_back(Element(0));
    return top;
  }

  // One chain of elements as deep as the parser accepts.
  std::vector<MNode> Chain(int depth) {
    m_ascii = false;
    MNode leaf = Element(kMaxDepth);
    for (int d = 1; d < depth; ++d) {
      MNode up;
      up.name = Name();
      up.children.push_back(std::move(leaf));
      leaf = std::move(up);
    }
    return {leaf};
  }

  int Pick(int n) { return int(m_rng() % uint32_t(n)); }

private:
  static constexpr int kMaxDepth = 5;

  char Byte() {
    // Tabs and line breaks too: the writer writes those a reader would change.
    if (m_ascii) return Pick(30) == 0 ? "\t\r\n"[Pick(3)] : char(0x20 + Pick(0x5F));
    // Markup characters and high bytes often, every non-zero byte sometimes.
    static const char kSpecial[] = "&<>\"'=/?!-[]; \x80\xA0\xE9\xFF\t\r\n\v\f\x01\x1F";
    switch (Pick(4)) {
    case 0: return kSpecial[Pick(int(sizeof kSpecial) - 1)];
    case 1: return char(1 + Pick(255));
    default: return char('a' + Pick(26));
    }
  }

  // Now and then a piece that looks like an entity: a text must come back
  // as it was, not decoded once too often.
  std::string Bytes(int maxLength) {
    static const char *const kEntities[] = {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;", "&#38;", "&amp;lt;", "&"};
    std::string s;
    for (int n = Pick(maxLength + 1); n > 0; --n) {
      if (Pick(12) == 0) s += kEntities[Pick(8)];
      else s += Byte();
    }
    return s;
  }

  std::string Name() {
    static const char kFirst[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_";
    static const char kRest[] = "ABCXYZabcxyz0123456789_.-:";
    // A strict reader takes ':' as a namespace prefix.
    const int rest = int(sizeof kRest) - (m_ascii ? 3 : 1);
    std::string s(1, kFirst[Pick(int(sizeof kFirst) - 1)]);
    for (int n = Pick(7); n > 0; --n) s += kRest[Pick(rest)];
    if (!m_ascii && Pick(6) == 0) s += char(0x80 + Pick(0x80));
    return s;
  }

  // A text that survives the parse whole: no white space at either end.
  std::string Text() {
    std::string s = Bytes(24);
    while (!s.empty() && IsSpace(s.front())) s.erase(0, 1);
    while (!s.empty() && IsSpace(s.back())) s.pop_back();
    return s.empty() ? std::string(1, 'x') : s;
  }

  MAttr Attribute(const std::vector<MAttr> &before) {
    MAttr a;
    // A repeated name now and then: duplicates are kept in order.
    a.name = (!m_ascii && !before.empty() && Pick(8) == 0) ? before[size_t(Pick(int(before.size())))].name : Name();
    // A strict reader refuses a repeated name.
    auto taken = [&] {
      return std::any_of(before.begin(), before.end(), [&](const MAttr &b) { return b.name == a.name; });
    };
    while (m_ascii && taken()) a.name = Name();
    if (!m_ascii && Pick(25) == 0) {
      // Only a top-level node refuses a one-character version; elements keep it.
      a.name = "version";
      a.value = std::string(1, Byte());
      return a;
    }
    if (Pick(5) == 0) {
      a.binary = true;
      static const int kLengths[] = {0, 1, 2, 3, 44, 45, 46, 90, 91};
      int n = Pick(3) == 0 ? kLengths[Pick(9)] : Pick(120);
      // Runs of one byte make runs of one character in the packed text.
      const bool run = Pick(4) == 0;
      const char same = char(Pick(2) ? 0 : Pick(256));
      for (int i = 0; i < n; ++i) a.value += run ? same : char(Pick(4) == 0 ? 0 : Pick(256));
    } else {
      a.value = Bytes(20);
    }
    return a;
  }

  MNode Leaf() {
    MNode n;
    switch (m_ascii ? Pick(2) : Pick(3)) {
    case 0: {
      n.type = XML_NODE_COMMENT;
      std::string t = m_ascii ? std::string(Pick(2) ? "note " : "") + Name() : Bytes(16);
      static const char *const kDashes[] = {"-", "--", "->-", "<!--"};
      if (!m_ascii && Pick(3) == 0) t += kDashes[Pick(4)];
      if (m_ascii) t.erase(std::remove(t.begin(), t.end(), '-'), t.end());
      while (!t.empty() && (t[0] == '>' || t.compare(0, 2, "->") == 0)) t.erase(0, 1);
      for (size_t p; (p = t.find("-->")) != std::string::npos;) t.erase(p, 3);
      n.text = t;
      break;
    }
    case 1: {
      n.type = XML_NODE_CDATA;
      n.name = "[CDATA[";  // the name the parser gives every section
      n.text = Bytes(16);
      if (!m_ascii && Pick(3) == 0) n.text += Pick(2) ? "]]>" : "]]";
      if (m_ascii)
        for (size_t p; (p = n.text.find("]]>")) != std::string::npos;) n.text.erase(p, 3);
      break;
    }
    default: {
      n.type = XML_NODE_MARKUP;
      n.name = "DOC" + Name();
      n.text = Bytes(12);
      n.text.erase(std::remove(n.text.begin(), n.text.end(), '>'), n.text.end());
      break;
    }
    }
    return n;
  }

  MNode Element(int depth) {
    MNode n;
    n.name = Name();
    for (int i = Pick(4) == 0 ? 0 : Pick(5); i > 0; --i) {
      MAttr a = Attribute(n.attrs);
      n.attrs.push_back(a);
    }
    if (!m_ascii && Pick(10) == 0) n.attrs.insert(n.attrs.begin(), MAttr{"xmlns", Bytes(12), false, true});
    int children = depth >= kMaxDepth ? 0 : Pick(depth < 2 ? 5 : 3);
    for (int i = 0; i < children; ++i) n.children.push_back(Pick(5) == 0 ? Leaf() : Element(depth + 1));
    if (Pick(2) == 0) {
      n.text = Text();
      n.textAt = Pick(3) == 0 ? size_t(Pick(int(n.children.size()) + 1)) : 0;
    }
    return n;
  }

  std::mt19937 m_rng;
  bool m_ascii = false;
};

// ---------------------------------------------------------------- build

void BuildChildren(CXMLElement *parent, const MNode &m);

void Build(CXMLElement *parent, const MNode &m) {
  if (m.type != XML_NODE_ELEMENT) {
    CXMLElement *node = CXMLElement::CreateNode(parent, m.type, nullptr);
    ASSERT_NE(node, nullptr);
    node->SetName(m.name.c_str());
    node->SetText(m.text.c_str(), FALSE);
    return;
  }
  CXMLElement *e = parent->AddChild(m.name.c_str());
  ASSERT_NE(e, nullptr);
  for (const MAttr &a : m.attrs) {
    if (a.nameSpace) continue;
    BOOL added = a.binary ? e->SetBinaryAttribute(a.name.c_str(), int(a.value.size()), a.value.data())
                          : e->SetAttribute(a.name.c_str(), a.value.c_str());
    ASSERT_TRUE(added) << a.name;
  }
  if (!m.attrs.empty() && m.attrs.front().nameSpace) {
    ASSERT_TRUE(e->AddNamespace(m.attrs.front().value.c_str()));
  }
  BuildChildren(e, m);
}

void BuildChildren(CXMLElement *e, const MNode &m) {
  for (size_t i = 0; i <= m.children.size(); ++i) {
    if (!m.text.empty() && i == m.textAt) {
      ASSERT_NE(e->AddText(m.text.c_str()), nullptr);
    }
    if (i < m.children.size()) Build(e, m.children[i]);
  }
}

// The first write equals the parsed tree's write when every text stands
// first in an element that also has other children; a text-only element
// built with AddText holds a text child, which puts its end tag on a line
// of its own until the parse folds the text in.
bool WritesAsParsed(const std::vector<MNode> &nodes) {
  for (const MNode &n : nodes) {
    if (!n.text.empty() && n.type == XML_NODE_ELEMENT && (n.textAt != 0 || n.children.empty())) return false;
    if (!WritesAsParsed(n.children)) return false;
  }
  return true;
}

// ---------------------------------------------------------------- compare

std::string OwnText(const CXMLElement *e) {
  CXMLElement scratch;
  scratch.SetText(e->GetStoredText(), FALSE);
  CXMLString out;
  scratch.GetText(out);
  return AsStd(out);
}

void ExpectMatches(const CXMLElement *first, const std::vector<MNode> &model, const std::string &where) {
  const CXMLElement *node = first;
  for (size_t i = 0; i < model.size(); ++i, node = node->GetNextSibling()) {
    const MNode &m = model[i];
    std::string here = where + "/" + std::to_string(i) + ":" + m.name;
    ASSERT_NE(node, nullptr) << here << " missing";
    ASSERT_EQ(node->GetType(), m.type) << here;
    EXPECT_EQ(AsStd(node->GetName()), m.name) << here;
    if (m.type != XML_NODE_ELEMENT) {
      EXPECT_EQ(AsStd(node->GetStoredText()), m.text) << here;
      EXPECT_FALSE(node->HasChildren()) << here;
      continue;
    }
    EXPECT_EQ(OwnText(node), m.text) << here;
    const CXMLAttribute *a = node->GetFirstAttribute();
    for (const MAttr &ma : m.attrs) {
      ASSERT_NE(a, nullptr) << here << " lost attribute " << ma.name;
      EXPECT_STREQ(a->GetName(), ma.name.c_str()) << here;
      CXMLString value;
      if (ma.binary) a->GetBinaryValue(value);
      else a->GetValue(value);
      EXPECT_EQ(AsStd(value), ma.value) << here << "@" << ma.name;
      a = a->GetNext();
    }
    EXPECT_EQ(a, nullptr) << here << " has attributes beyond the model's";
    ExpectMatches(node->GetFirstChild(), m.children, here);
  }
  EXPECT_EQ(node, nullptr) << where << " has nodes beyond the model's";
}

// Parses text, compares the tree with the model and returns its write.
std::string ParseCompareWrite(const std::string &text, const std::vector<MNode> &model, const std::string &where) {
  CXMLDocument doc;
  EXPECT_TRUE(xmltest::ParseText(doc, text))
      << where << ": " << AsStd(doc.GetErrorMessage()) << " at node " << AsStd(doc.GetErrorName());
  EXPECT_TRUE(doc.GetRoot() && doc.GetRoot()->GetNextSibling() == nullptr) << where;
  if (doc.GetRoot()) ExpectMatches(doc.GetRoot()->GetFirstChild(), model, where);
  return xmltest::WriteText(doc);
}

void RoundTrip(const std::vector<MNode> &built, const std::string &where, bool xmllint) {
  CXMLDocument doc;
  for (const MNode &m : built) Build(doc.GetRoot(), m);
  if (::testing::Test::HasFatalFailure()) return;
  const std::string first = xmltest::WriteText(doc);
  const std::string second = ParseCompareWrite(first, built, where + " first write");
  const std::string third = ParseCompareWrite(second, built, where + " second write");
  EXPECT_EQ(third, second) << where << ": writing a parsed tree is not a fixed point";
  if (WritesAsParsed(built)) {
    EXPECT_EQ(second, first) << where;
  }
  if (!xmllint) return;
  std::string messages;
  EXPECT_EQ(xmltest::Xmllint(first, "model_first", &messages), 0) << where << "\n" << messages << first;
  EXPECT_EQ(xmltest::Xmllint(second, "model_second", &messages), 0) << where << "\n" << messages << second;
}

TEST(XMLModel, RandomTreesSurviveWriteAndParse) {
  const bool haveXmllint = xmltest::HaveProgram("xmllint");
  for (uint32_t seed : {3u, 11u, 2026u, 77777u, 0xBADC0DEu}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    TreeGenerator gen(seed);
    for (int tree = 0; tree < 60 && !::testing::Test::HasFailure(); ++tree) {
      bool ascii = tree % 20 == 0;
      RoundTrip(gen.Forest(ascii), "tree " + std::to_string(tree), ascii && haveXmllint);
    }
  }
  // The deepest nesting the parser accepts, 512 levels below the declaration.
  TreeGenerator gen(5);
  RoundTrip(gen.Chain(kXMLMaxDepth), "deepest chain", false);
}

}  // namespace
