// The XML writer: the exact text form, and round trips through the parser
// that an independent checker (xmllint) accepts.
#include <gtest/gtest.h>

#include <string>

#include "xml_test_util.h"

using xmltest::ParseText;
using xmltest::TextOf;
using xmltest::WriteText;

TEST(XMLWriter, TextFormOfAFreshDocument) {
  CXMLDocument doc;
  CXMLElement *top = doc.GetRoot()->AddChild("Document");
  top->SetAttribute("a", "q\"&'<>");
  top->AddChild("Empty");
  top->AddChild("T")->SetText("text", FALSE);
  // An attribute with an empty name puts its value straight after the element's name, as in
  // <Kid="v"/>.
  top->AddChild("Kid")->SetAttribute("", "v");
  top->AddChild("Outer")->AddChild("Inner")->SetAttribute("n", 3);
  // An element with a text stays on one line, while child elements each get their own, two blanks
  // deeper. The top element already starts two blanks in, the apostrophe stays as it is in a
  // value, and no line feed ends the document.
  EXPECT_EQ(WriteText(doc),
            "<?xml version=\"1.0\" standalone=\"yes\"?>\n"
            "  <Document a=\"q&quot;&amp;'&lt;&gt;\">\n"
            "    <Empty/>\n"
            "    <T>text</T>\n"
            "    <Kid=\"v\"/>\n"
            "    <Outer>\n"
            "      <Inner n=\"3\"/>\n"
            "    </Outer>\n"
            "  </Document>");

  // With indentation off, the same tree loses its line breaks and leading blanks and nothing else.
  doc.SetIndent(FALSE, 0, 2);
  EXPECT_EQ(WriteText(doc), "<?xml version=\"1.0\" standalone=\"yes\"?><Document a=\"q&quot;&amp;'&lt;&gt;\">"
                            "<Empty/><T>text</T><Kid=\"v\"/><Outer><Inner n=\"3\"/></Outer></Document>");
}

TEST(XMLWriter, OtherNodeTypes) {
  CXMLDocument doc;
  CXMLElement *root = doc.GetRoot();
  CXMLElement::CreateNode(root, XML_NODE_MARKUP, nullptr)->SetName("DOCTYPE");
  root->GetLastChild()->SetText("Document", FALSE);
  CXMLElement *top = root->AddChild("Document");
  CXMLElement::CreateNode(top, XML_NODE_COMMENT, nullptr)->SetText(" c ", FALSE);
  // Each "]]>" in the text is written twice, so a]]>b]]> becomes a]]>]]>b]]>]]> before the "]]>"
  // that closes the section.
  CXMLElement::CreateNode(top, XML_NODE_CDATA, nullptr)->SetText("a]]>b]]>", FALSE);
  // A node of this type leaves no trace in the output, its text included.
  CXMLElement::CreateNode(top, XML_NODE_NONE, nullptr)->SetText("never", FALSE);
  EXPECT_EQ(WriteText(doc), "<?xml version=\"1.0\" standalone=\"yes\"?><!DOCTYPE Document>\n"
                            "  <Document><!-- c --><![CDATA[a]]>]]>b]]>]]>]]>\n"
                            "  </Document>");
  // The doubled section reads back as the text it was made from.
  CXMLDocument back;
  ASSERT_TRUE(ParseText(back, WriteText(doc)));
  // The first child is the comment, so the section is the one after it.
  EXPECT_STREQ(back.FindElement("Document")->GetFirstChild()->GetNextSibling()->GetStoredText(), "a]]>b]]>");

  // Made outside any document, so its type and name are set by hand before it gets a child.
  CXMLElement loose;
  loose.SetType(XML_NODE_ELEMENT);
  loose.SetName("L");
  loose.AddChild("M");
  CXMLString out;
  loose.Write(out, 1);
  EXPECT_STREQ(out, "<L><M/></L>"); // no document, no indentation
}

// Texts and values that the escaping must carry unchanged through a save
// and a reload, however many entity-like sequences they hold.
TEST(XMLWriter, TextAndValuesSurviveSaveAndReload) {
  // Several entries already look escaped. If "&lt;" were written as it stands, it would come back
  // as "<" and fail the comparison below.
  const char *texts[] = {"a<b", "&lt;", "&amp;lt;", "&quot;\"'", "x & y > z", "plain", "]]>", "&#032;a"};
  CXMLDocument doc;
  CXMLElement *top = doc.GetRoot()->AddChild("Document");
  for (const char *t : texts) {
    CXMLElement *e = top->AddChild("E");
    e->SetAttribute("v", t);
    e->AddText(t);
  }
  std::string first = WriteText(doc);
  CXMLDocument back;
  ASSERT_TRUE(ParseText(back, first));
  // The dotted path leads to the first E under Document. The elements were added in the order of
  // the table, so stepping through the siblings keeps each one beside its text.
  CXMLElement *e = back.FindElement("Document.E");
  for (const char *t : texts) {
    // Stops the test before a null element is used, should fewer come back than were added.
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->GetAttribute("v", ""), t);
    EXPECT_EQ(TextOf(e), t);
    e = e->FindNextSibling("E");
  }
  // Read back, the texts are folded into their elements; from then on the
  // written form stays the same.
  std::string second = WriteText(back);
  // The first output is not compared with the second, since folding may change the form. The
  // second has to equal the third.
  CXMLDocument third;
  ASSERT_TRUE(ParseText(third, second));
  EXPECT_EQ(WriteText(third), second);
  EXPECT_EQ(TextOf(third.FindElement("Document.E")), "a<b");
}

// A reader turns a carriage return into a line feed, and a tab or line
// break in a value into a blank: those the tree holds are written as
// character references, and read back as they went in, by this reader and
// by xmllint. A tab or line break written as itself in a value still reads
// as a blank.
TEST(XMLWriter, TabsAndLineBreaksReadBackAsTheyWentIn) {
  const std::string decl = "<?xml version=\"1.0\" standalone=\"yes\"?>";
  CXMLDocument parsed;
  // v holds its tabs and line breaks as references, w holds them raw. In w the pair \r\n counts as
  // one line break, so x\ty\r\nz\rq\n reads as "x y z q " with a single blank between y and z.
  ASSERT_TRUE(ParseText(parsed, decl + "<A v='a&#9;b&#10;c&#13;d&#13;&#10;e' w='x\ty\r\nz\rq\n'>p&#13;q\r\nr&#9;s</A>"));
  CXMLDocument built;
  CXMLElement *top = built.GetRoot()->AddChild("A");
  // The same values as in the parsed document, set directly, so the writer is tested on characters
  // that never went through the parser.
  top->SetAttribute("v", "a\tb\nc\rd\r\ne");
  top->SetAttribute("w", "x y z q ");
  top->AddChild("T")->AddText("p\rq\r\nr\ts");
  top->AddChild("U")->SetText("p\rq", TRUE);

  const std::string value = "a\tb\nc\rd\r\ne";
  const CXMLElement *a = parsed.FindElement("A");
  EXPECT_STREQ(a->GetAttribute("v", ""), value.c_str());
  EXPECT_STREQ(a->GetAttribute("w", ""), "x y z q ");
  EXPECT_EQ(TextOf(a), "p\rq\r\nr\ts");
  const std::string written = WriteText(parsed);
  // In a value all three characters become references. In a text only the carriage return does:
  // \r\n is written as &#13; followed by a real line feed, and the tab stays a tab.
  EXPECT_EQ(written, decl + "\n  <A v=\"a&#9;b&#10;c&#13;d&#13;&#10;e\" w=\"x y z q \">p&#13;q&#13;\nr\ts</A>");
  const std::string made = WriteText(built);
  EXPECT_NE(made.find("<A v=\"a&#9;b&#10;c&#13;d&#13;&#10;e\" w=\"x y z q \">"), std::string::npos) << made;
  // The two ways of setting a text differ in form. AddText's carriage return appears as &amp;#13;
  // with a line feed after the text, SetText's as a plain &#13;. Both read back as \r in the
  // checks of A.T and A.U below.
  EXPECT_NE(made.find("<T>p&amp;#13;q&amp;#13;\nr\ts\n"), std::string::npos) << made;
  EXPECT_NE(made.find("<U>p&#13;q</U>"), std::string::npos) << made;

  for (const std::string *text : {&written, &made}) {
    SCOPED_TRACE(*text);
    CXMLDocument back;
    ASSERT_TRUE(ParseText(back, *text));
    EXPECT_STREQ(back.FindElement("A")->GetAttribute("v", ""), value.c_str());
    CXMLDocument again;
    ASSERT_TRUE(ParseText(again, WriteText(back)));
    // Compares two rewrites, not the starting text, whose form may change at the first reload.
    EXPECT_EQ(WriteText(again), WriteText(back));
  }
  CXMLDocument back;
  ASSERT_TRUE(ParseText(back, made));
  EXPECT_EQ(TextOf(back.FindElement("A.T")), "p\rq\r\nr\ts");
  EXPECT_EQ(TextOf(back.FindElement("A.U")), "p\rq");

  // Placed after the parser's own checks, so those run even where the program is not installed.
  if (!xmltest::HaveProgram("xmllint"))
    GTEST_SKIP() << "xmllint is not installed";
  EXPECT_EQ(xmltest::XmllintXPath(written, "string(/A/@v)"), value);
  EXPECT_EQ(xmltest::XmllintXPath(written, "string(/A)"), "p\rq\r\nr\ts");
}

TEST(XMLWriter, AnEmptyTagGivenContentIsWrittenWithIt) {
  CXMLDocument doc;
  ASSERT_TRUE(ParseText(doc, "<?xml version='1.0'?><A/>"));
  CXMLElement *a = doc.FindElement("A");
  ASSERT_TRUE(a->IsSelfClosed());
  // The child comes after the parse marked the element as self-closed, and the writer has to go by
  // the content instead of that mark.
  a->AddChild("B");
  CXMLElement *copy = doc.GetRoot()->AddChild("C");
  // The copy takes over the name as well as the child: the element added as C is written as a
  // second A.
  copy->CopyFrom(*a);
  // The declaration read is kept, now in double quotes, and gains no standalone attribute as a
  // fresh document's would.
  EXPECT_EQ(WriteText(doc), "<?xml version=\"1.0\"?>\n  <A>\n    <B/>\n  </A>\n  <A>\n    <B/>\n  </A>");
}

TEST(XMLWriter, ReportsRoundTripAndXmllintAcceptsThem) {
  bool lint = xmltest::HaveProgram("xmllint");
  for (const char *name : {"report.zrx", "chart_layout.zrx"}) {
    SCOPED_TRACE(name);
    CXMLDocument doc;
    ASSERT_TRUE(ParseText(doc, xmltest::ReadFile(xmltest::DataPath(name))));
    std::string first = WriteText(doc);
    CXMLDocument again;
    ASSERT_TRUE(ParseText(again, first)) << again.GetErrorMessage().GetString();
    const CXMLElement *a = doc.GetRoot(), *b = again.GetRoot();
    // ExpectSameTree covers one node and what lies below it, so the top level is walked here, and
    // the check after the loop catches a differing number of nodes.
    for (; a && b; a = a->GetNextSibling(), b = b->GetNextSibling())
      xmltest::ExpectSameTree(a, b, "");
    EXPECT_EQ(a == nullptr, b == nullptr);
    // Beyond an equal tree, the second output must match the first byte for byte.
    EXPECT_EQ(WriteText(again), first);
    if (lint) {
      std::string complaints;
      EXPECT_EQ(xmltest::Xmllint(first, name, &complaints), 0) << complaints;
    }
  }
  // Reported only after the loop, so the round trips of both files are checked without the program
  // too.
  if (!lint)
    GTEST_SKIP() << "xmllint is not installed";
}

TEST(XMLWriter, BuiltReportPassesXmllint) {
  if (!xmltest::HaveProgram("xmllint"))
    GTEST_SKIP() << "xmllint is not installed";
  CXMLDocument doc;
  CXMLElement *top = doc.GetRoot()->AddChild("Document");
  top->AddNamespace("http://www.vorquay.example/zrx");
  CXMLElement *head = top->AddChild("HEAD");
  head->AddChild("TITLE")->AddText("Q1 <draft> & \"final\".zrx");
  CXMLElement *picture = top->AddChild("Picture");
  unsigned char bytes[300];
  // The cast keeps the low eight bits: i = 37 gives 259, stored as 3. As 7 is odd, the first 256
  // entries hold every byte value once, zero included.
  for (int i = 0; i < 300; ++i)
    bytes[i] = static_cast<unsigned char>(i * 7);
  picture->AddChild("ImageSpec")->SetBinaryAttribute("Bits", 300, bytes);
  picture->SetAttribute("Scale", 0.1);
  CXMLElement::CreateNode(top, XML_NODE_COMMENT, nullptr)->SetText(" done ", FALSE);
  std::string complaints;
  // Only acceptance by xmllint is tested here: neither the bytes nor the title are read back.
  EXPECT_EQ(xmltest::Xmllint(WriteText(doc), "built", &complaints), 0) << complaints;
}
