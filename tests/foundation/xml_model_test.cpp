// The XML document model: the library's string, node building, lookup by
// name and dotted path, attributes and their typed forms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "xml_test_util.h"

using xmltest::AsStd;
using xmltest::TextOf;

// Checks the library's string class first, then an element tree that is built by hand through
// AddChild, SetAttribute, AddText and SetText instead of being parsed. Most element tests start at
// a document's root, add nodes below it and read them back by path, sibling, attribute or stored
// text. Each test makes its own strings and documents, so no state passes between tests and their
// order does not matter.
TEST(XMLString, CutsClampTheirArguments) {
  CXMLString s("abcdef");
  // Six characters, so the valid positions are 0 to 5. Mid(-3, 2) gives "ab": the start moves up
  // to 0 while the count stays 2. Mid(4, 10) stops at the end, and a start of 9 gives an empty
  // string.
  struct {
    CXMLString got;
    const char *want;
  } cases[] = {
      {s.Mid(2, 3), "cde"},  {s.Mid(2), "cdef"},   {s.Mid(4, 10), "ef"},  {s.Mid(-3, 2), "ab"},
      {s.Mid(9, 2), ""},     {s.Right(10), "abcdef"}, {s.Right(2), "ef"}, {s.Right(-1), ""},
      {s.Left(3), "abc"},    {s.Left(99), "abcdef"},
  };
  for (auto &c : cases)
    EXPECT_STREQ(c.got, c.want);
}

TEST(XMLString, AssignInsertAndGrow) {
  CXMLString s("abc");
  CXMLString empty;
  s = empty;
  EXPECT_EQ(s.GetLength(), 0);
  EXPECT_STREQ(s, "");

  // The steps build on each other: "bd", "bcd", "abcd" (a negative index means the front), "abcde"
  // (an index past the end appends), then "abxcde", because the count of 1 takes only the "x". A
  // null source changes nothing.
  s = "bd";
  s.Insert(1, "c");
  s.Insert(-5, "a");
  s.Insert(99, "e");
  s.Insert(2, "xyz", 1);
  s.Insert(0, nullptr);
  EXPECT_STREQ(s, "abxcde");
  // The source is "bx", read as it stood before the insert moves the tail or the buffer: "abx" +
  // "bx" + "cde".
  s.Insert(3, s.GetString() + 1, 2); // source inside the string itself
  EXPECT_STREQ(s, "abxbxcde");

  CXMLString grown;
  for (int i = 0; i < 1000; ++i)
    grown += 'x';
  EXPECT_EQ(grown.GetLength(), 1000);
  EXPECT_EQ(grown.GetCapacity() % 64, 0);
  EXPECT_GT(grown.GetCapacity(), 1000);
  // Capacity stays above the requested length, so a request of exactly 64 goes up to the next
  // multiple, 128, and 1000 characters need at least 1024.
  CXMLString exact;
  ASSERT_TRUE(exact.Grow(64));
  EXPECT_EQ(exact.GetCapacity(), 128);
}

TEST(XMLString, SearchTrimReplaceAndBuffer) {
  // A string that was never assigned must answer searches with -1 and character reads with 0.
  CXMLString none;
  EXPECT_EQ(none.Find('a'), -1);
  EXPECT_EQ(none.Find("a"), -1);
  EXPECT_EQ(none.FindOneOf("a"), -1);
  EXPECT_EQ(none.GetAt(0), 0);
  EXPECT_EQ(none.TakeFirst(), 0);

  CXMLString s(" \t\r\n hello \v\f");
  // The result is the length that remains, not the number of characters cut: five blanks go, and
  // "hello" with its three trailing blanks leaves 8.
  EXPECT_EQ(s.TrimLeft(), 8);
  s.TrimRight();
  EXPECT_STREQ(s, "hello");
  EXPECT_EQ(s.Find('l'), 2);
  EXPECT_EQ(s.Find("lo"), 3);
  EXPECT_EQ(s.FindOneOf("xo"), 4);
  EXPECT_EQ(s.GetAt(5), 0);
  EXPECT_EQ(s.TakeFirst(), 'h');
  EXPECT_STREQ(s, "ello");

  CXMLString r("a-a-a");
  EXPECT_EQ(r.Replace("a", "aa"), 3); // inserted text is not scanned again
  EXPECT_STREQ(r, "aa-aa-aa");

  CXMLString b;
  ASSERT_TRUE(b.Grow(10));
  // Copies five bytes, the literal's own terminator included, which is why the buffer is grown
  // first.
  memcpy(b.GetBuffer(), "xy\0z", 5);
  b.ReleaseBuffer(4);
  EXPECT_EQ(b.GetLength(), 4); // zero bytes are characters like any other
  b.GetBuffer();
  // A length of -1 measures up to the first zero byte, so the same bytes now count as 2.
  b.ReleaseBuffer(-1);
  EXPECT_EQ(b.GetLength(), 2);
}

namespace {

// Document > A(x) > B ; A > C ; A(second) > B > D
struct SampleTree {
  CXMLDocument doc;
  CXMLElement *top, *a1, *a2;
  SampleTree() {
    top = doc.GetRoot()->AddChild("Document");
    a1 = top->AddChild("A");
    // Two C nodes and a B without children: the counting test relies on the pair, and the path
    // test on D being only under the second A.
    a1->AddChild("C");
    a1->AddChild("C");
    a1->AddChild("B");
    a2 = top->AddChild("A");
    a2->AddChild("B")->AddChild("D");
  }
};

} // namespace

TEST(XMLElement, DottedPathsFollowTheFirstChildOfEachName) {
  SampleTree t;
  EXPECT_EQ(t.doc.FindElement("Document.A"), t.a1);
  EXPECT_EQ(t.doc.FindElement("Document.A.B"), t.a1->FindChild("B"));
  EXPECT_EQ(t.doc.FindElement("Document.A.B.D"), nullptr); // the later A is not tried
  EXPECT_EQ(t.doc.FindElement("A"), nullptr);
  EXPECT_EQ(t.doc.FindElement(nullptr), nullptr);
  EXPECT_EQ(t.top->FindChild("a"), nullptr); // case-sensitive
  // The search begins after the node itself, and FindAncestor likewise begins at the parent, so a1
  // is not its own ancestor "A".
  EXPECT_EQ(t.a1->FindNextSibling("A"), t.a2);
  EXPECT_EQ(t.a2->FindNextSibling("A"), nullptr);
  EXPECT_EQ(t.doc.FindElement("Document.A.B")->FindAncestor("Document"), t.top);
  EXPECT_EQ(t.a1->FindAncestor("A"), nullptr);

  // With this flag the first name of a path is matched against the root node itself instead of its
  // children. The OR keeps the flags already set.
  t.doc.SetFlags(t.doc.GetFlags() | XML_FLAG_NO_DECL);
  EXPECT_EQ(t.doc.FindElement("xml"), t.doc.GetRoot());
  EXPECT_EQ(t.doc.FindElement("xml.Document.A"), t.a1);
  EXPECT_EQ(t.doc.FindElement("Document"), nullptr);
}

TEST(XMLElement, CountChildren) {
  SampleTree t;
  // The names before the last follow the first match, and only the last is counted: "A.B" gives 1
  // although both A nodes hold a B. A parenthesis ends the name, so "A.C(3)" counts as "A.C",
  // while "A.(C)" leaves an empty name and gives 0.
  struct {
    const char *path;
    int want;
  } cases[] = {{"", 0},       {"A", 2},        {"A.C", 2},        {"A.C(3)", 2}, {"A.C)", 2},
               {"A.", 0},     {"A.(C)", 0},    {"Z.C", 0},        {"A.B.D", 0},  {"A.B", 1}};
  for (auto &c : cases)
    EXPECT_EQ(t.top->CountChildren(c.path), c.want) << c.path;
  EXPECT_EQ(t.top->GetChildCount(), 2);
}

// A value keeps its tabs and line breaks: the writer writes them as
// references, so that they read back.
TEST(XMLElement, AttributesKeepOrderAndTheirLineBreaks) {
  CXMLDocument doc;
  CXMLElement *e = doc.GetRoot()->AddChild("E");
  EXPECT_TRUE(e->SetAttribute("v", "x\r\ny\tz\rw\nq"));
  EXPECT_STREQ(e->GetAttribute("v", nullptr), "x\r\ny\tz\rw\nq");
  // Setting a name again adds a second entry instead of replacing the first, so v, v and xmlns
  // make 3.
  EXPECT_TRUE(e->SetAttribute("v", "second"));
  EXPECT_TRUE(e->AddNamespace("urn:x"));
  EXPECT_EQ(e->GetAttributeCount(), 3);
  EXPECT_STREQ(e->GetFirstAttribute()->GetName(), "xmlns");
  EXPECT_STREQ(e->GetAttribute("v", nullptr), "x\r\ny\tz\rw\nq"); // the first of a name
  EXPECT_EQ(e->FindAttribute("V"), nullptr);
  const char *fallback = "dflt";
  EXPECT_EQ(e->GetAttribute("absent", fallback), fallback);
}

TEST(XMLElement, VersionOnATopLevelNodeNeedsARealValue) {
  struct {
    const char *value;
    BOOL parentless, child;
  } cases[] = {{"", FALSE, TRUE}, {"1", FALSE, TRUE}, {"-", TRUE, TRUE}, {"1.0", TRUE, TRUE}};
  for (auto &c : cases) {
    // No parent and no document: this is what brings the version rule into play, and also why the
    // test must delete the node itself. The child belongs to it and is not deleted separately.
    CXMLElement *top = CXMLElement::CreateNode(nullptr, XML_NODE_ELEMENT, nullptr);
    CXMLElement *child = top->AddChild("C");
    EXPECT_EQ(top->SetAttribute("version", c.value), c.parentless) << c.value;
    EXPECT_EQ(child->SetAttribute("version", c.value), c.child) << c.value;
    EXPECT_TRUE(top->SetAttribute("other", c.value));
    delete top;
  }
}

TEST(XMLElement, TypedAttributes) {
  CXMLDocument doc;
  CXMLElement *e = doc.GetRoot()->AddChild("E");
  // Written as a subtraction because 2147483648 does not fit an int, so its negation would have a
  // wider type and might not pick the int overload.
  e->SetAttribute("i", -2147483647 - 1);
  e->SetAttribute("u", 4294967295u);
  EXPECT_STREQ(e->GetAttribute("i", ""), "-2147483648");
  EXPECT_STREQ(e->GetAttribute("u", ""), "4294967295");

  const double doubles[] = {0.1, -1.5, 1e300, 5e-324, 123456789.125, 1.0 / 3.0, 0.0};
  for (double d : doubles) {
    CXMLElement *n = e->AddChild("D");
    n->SetAttribute("d", d);
    // Starts at a value that is not in the list, so a read that stores nothing fails even for 0.0.
    double back = 1;
    n->FindAttribute("d")->GetValue(back);
    EXPECT_EQ(back, d) << n->GetAttribute("d", "");
  }

  // Narrowing keeps the low bits: 70000 - 65536 = 4464 as a SHORT, and 4294967295 becomes -1 as an
  // int. Reading stops at the first character that is no digit, and text without a number gives 0.
  struct {
    const char *text;
    int asInt;
    SHORT asShort;
    ULONG asUlong;
  } cases[] = {{"70000", 70000, 4464, 70000},
               {"abc", 0, 0, 0},
               {"-1", -1, -1, 0xFFFFFFFFu},
               {"12xyz", 12, 12, 12},
               {"4294967295", -1, -1, 4294967295u}};
  for (auto &c : cases) {
    CXMLElement *n = e->AddChild("N");
    n->SetAttribute("n", c.text);
    const CXMLAttribute *a = n->FindAttribute("n");
    int i = 7;
    SHORT s = 7;
    ULONG u = 7;
    float f = 7;
    a->GetValue(i);
    a->GetValue(s);
    a->GetValue(u);
    a->GetValue(f);
    EXPECT_EQ(i, c.asInt) << c.text;
    EXPECT_EQ(s, c.asShort) << c.text;
    EXPECT_EQ(u, c.asUlong) << c.text;
    EXPECT_EQ(f, static_cast<float>(atof(c.text))) << c.text;
  }
}

TEST(XMLElement, AddTextEscapesTwiceAndGetTextDecodesBack) {
  CXMLDocument doc;
  CXMLElement *e = doc.GetRoot()->AddChild("E");
  // "a<b" becomes "a&lt;b" and then "a&amp;lt;b", so a reader has to decode twice to get the text
  // back.
  CXMLElement *t = e->AddText("a<b");
  EXPECT_EQ(t->GetType(), XML_NODE_TEXT);
  EXPECT_STREQ(t->GetStoredText(), "a&amp;lt;b");
  EXPECT_EQ(TextOf(e), "a<b");

  CXMLElement *plain = doc.GetRoot()->AddChild("P");
  plain->AddText("it's plain");
  EXPECT_STREQ(plain->GetFirstChild()->GetStoredText(), "it's plain");
  EXPECT_STREQ(plain->AddText("'")->GetStoredText(), "'"); // apostrophes are never escaped

  CXMLElement *s = doc.GetRoot()->AddChild("S");
  // SetText escapes once when the flag is TRUE and stores the text as given when it is FALSE,
  // unlike AddText.
  s->SetText("\"x\" & <y>", TRUE);
  EXPECT_STREQ(s->GetStoredText(), "&quot;x&quot; &amp; &lt;y&gt;");
  s->SetText("&amp;", FALSE);
  EXPECT_STREQ(s->GetStoredText(), "&amp;");
}

TEST(XMLElement, RemoveChildMendsTheListEnds) {
  CXMLDocument doc;
  CXMLElement *e = doc.GetRoot()->AddChild("E");
  CXMLElement *a = e->AddChild("a");
  e->AddChild("b");
  CXMLElement *c = e->AddChild("c");
  // Removing the last child must move the list's end back to b, or the next AddChild would link d
  // behind a removed node.
  e->RemoveChild(c);
  EXPECT_STREQ(e->GetLastChild()->GetName(), "b");
  e->AddChild("d");
  e->RemoveChild(a);
  EXPECT_STREQ(e->GetFirstChild()->GetName(), "b");
  EXPECT_STREQ(e->GetLastChild()->GetName(), "d");
  EXPECT_EQ(e->GetChildCount(), 2);
  CXMLElement stranger;
  e->RemoveChild(&stranger); // not a child: nothing happens
  EXPECT_EQ(e->GetChildCount(), 2);
  e->DeleteChildren();
  EXPECT_FALSE(e->HasChildren());
  EXPECT_EQ(e->AddChild(""), nullptr);
  // A value outside the known node types falls back to XML_NODE_NONE.
  e->SetType(7);
  EXPECT_EQ(e->GetType(), XML_NODE_NONE);
}

TEST(XMLElement, CopyFromIsDeepAndIndependent) {
  SampleTree t;
  t.a1->SetAttribute("k", "v");
  t.a1->AddText("x&y");
  CXMLElement *copy = t.top->AddChild("Copy");
  ASSERT_TRUE(copy->CopyFrom(*t.a1));
  xmltest::ExpectSameTree(copy, t.a1, "");
  EXPECT_EQ(copy->GetFirstChild()->GetDocument(), &t.doc);
  // The copy holds C, C, B and the text node, 4 in all, and must keep them when the source loses
  // its children.
  t.a1->DeleteChildren();
  EXPECT_EQ(copy->GetChildCount(), 4);

  // Copying an element's own descendant into it.
  ASSERT_TRUE(t.a2->CopyFrom(*t.a2->FindChild("B")));
  // The target becomes the source instead of gaining it as a child: it takes the name B, and D now
  // hangs directly below it.
  EXPECT_STREQ(t.a2->GetName(), "B");
  EXPECT_NE(t.a2->FindChild("D"), nullptr);

  // Clear empties the name along with children and attributes, but the node object itself stays
  // usable.
  copy->Clear();
  EXPECT_EQ(copy->GetChildCount(), 0);
  EXPECT_EQ(copy->GetAttributeCount(), 0);
  EXPECT_TRUE(copy->GetName().IsEmpty());
}
