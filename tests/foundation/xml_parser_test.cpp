// The XML parser: the tree it builds, its tolerance where the system's own
// files need it, and every error it records, with its position.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "xml_test_util.h"

using xmltest::ParseText;
using xmltest::TextOf;

namespace {

const std::string kDecl = "<?xml version='1.0'?>";

CXMLElement *Top(CXMLDocument &doc) { return doc.GetRoot()->GetFirstChild(); }

} // namespace

TEST(XMLParser, BuildsTheTreeBelowTheDeclaration) {
  CXMLDocument doc;
  ASSERT_TRUE(ParseText(doc, kDecl + "<A><B x='1'/></A>"));
  CXMLElement *root = doc.GetRoot();
  EXPECT_EQ(root->GetType(), XML_NODE_DECLARATION);
  EXPECT_STREQ(root->GetName(), "xml");
  EXPECT_EQ(root->GetAttributeCount(), 1);
  EXPECT_STREQ(root->GetAttribute("version", ""), "1.0");
  ASSERT_EQ(root->GetChildCount(), 1);
  CXMLElement *a = Top(doc);
  EXPECT_STREQ(a->GetName(), "A");
  EXPECT_TRUE(a->IsComplete());
  CXMLElement *b = a->FindChild("B");
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(b->IsSelfClosed());
  EXPECT_STREQ(b->GetAttribute("x", ""), "1");
  EXPECT_EQ(doc.FindElement("A.B"), b);
  EXPECT_FALSE(doc.HasError());

  // A second parse replaces the first tree.
  ASSERT_TRUE(ParseText(doc, kDecl + "<C/>"));
  EXPECT_STREQ(Top(doc)->GetName(), "C");
  EXPECT_EQ(doc.GetRoot()->GetChildCount(), 1);
}

TEST(XMLParser, TextFoldingKeepsTheLastNonBlankText) {
  const std::string text = kDecl + "<A>one<B/>two\n  </A>";
  CXMLDocument folded;
  ASSERT_TRUE(ParseText(folded, text));
  CXMLElement *a = Top(folded);
  EXPECT_EQ(TextOf(a), "two");
  ASSERT_EQ(a->GetChildCount(), 1);
  EXPECT_STREQ(a->GetFirstChild()->GetName(), "B");

  CXMLDocument kept;
  kept.SetFlags(0);
  ASSERT_TRUE(ParseText(kept, text));
  a = Top(kept);
  ASSERT_EQ(a->GetChildCount(), 3);
  EXPECT_EQ(a->GetFirstChild()->GetType(), XML_NODE_TEXT);
  EXPECT_STREQ(a->GetFirstChild()->GetStoredText(), "one");
  EXPECT_STREQ(a->GetLastChild()->GetStoredText(), "two"); // trimmed at the '<'
  EXPECT_EQ(TextOf(a), "onetwo");

  CXMLDocument blank;
  ASSERT_TRUE(ParseText(blank, kDecl + "<A>\n \t\r\n<B/> </A>"));
  EXPECT_TRUE(Top(blank)->GetStoredText().IsEmpty());
}

TEST(XMLParser, MarkupNodes) {
  CXMLDocument doc;
  ASSERT_TRUE(ParseText(doc, kDecl + "<!DOCTYPE report><A><!-- note --><![CDATA[a]]>]]>b]]><![CDATA[]]></A>"));
  CXMLElement *doctype = doc.GetRoot()->GetFirstChild();
  EXPECT_EQ(doctype->GetType(), XML_NODE_MARKUP);
  EXPECT_STREQ(doctype->GetName(), "DOCTYPE");
  EXPECT_STREQ(doctype->GetStoredText(), "report");
  CXMLElement *a = doctype->GetNextSibling();
  ASSERT_EQ(a->GetChildCount(), 3);
  CXMLElement *comment = a->GetFirstChild();
  EXPECT_EQ(comment->GetType(), XML_NODE_COMMENT);
  EXPECT_TRUE(comment->GetName().IsEmpty());
  EXPECT_STREQ(comment->GetStoredText(), " note ");
  CXMLElement *cdata = comment->GetNextSibling();
  EXPECT_EQ(cdata->GetType(), XML_NODE_CDATA);
  EXPECT_STREQ(cdata->GetName(), "[CDATA[");
  EXPECT_STREQ(cdata->GetStoredText(), "a]]>b");
  EXPECT_STREQ(a->GetLastChild()->GetStoredText(), "");
}

TEST(XMLParser, AttributeForms) {
  CXMLDocument doc;
  ASSERT_TRUE(ParseText(doc, kDecl +
                                 "<A a=\"it's\" b='say \"hi\"' c = 'x&amp;lt;y' d='&lt;&gt;&quot;&amp;&apos;'\n"
                                 "   e='tab\there'></A >"));
  CXMLElement *a = Top(doc);
  EXPECT_TRUE(a->IsComplete());
  EXPECT_STREQ(a->GetAttribute("a", ""), "it's");
  EXPECT_STREQ(a->GetAttribute("b", ""), "say \"hi\"");
  // An escaped entity text stays what it was: decoding is one pass.
  EXPECT_STREQ(a->GetAttribute("c", ""), "x&lt;y");
  EXPECT_STREQ(a->GetAttribute("d", ""), "<>\"&'");
  EXPECT_STREQ(a->GetAttribute("e", ""), "tab here");
}

TEST(XMLParser, ToleratedForms) {
  // The tag ends at the first '>', even inside a quoted value.
  CXMLDocument early;
  ASSERT_TRUE(ParseText(early, kDecl + "<A x='1>2'>"));
  CXMLElement *a = Top(early);
  EXPECT_STREQ(a->GetAttribute("x", ""), "1");
  EXPECT_EQ(TextOf(a), "2'>");
  EXPECT_TRUE(a->IsComplete()); // left open at the end of the data

  // An end tag with blanks before its '>' ends its element like any other.
  CXMLDocument spaced;
  ASSERT_TRUE(ParseText(spaced, kDecl + "<A><B></B\n ><C/></A >\n<D/>"));
  EXPECT_EQ(spaced.FindElement("A")->GetChildCount(), 2);
  EXPECT_NE(spaced.FindElement("A.C"), nullptr);
  EXPECT_NE(spaced.FindElement("D"), nullptr);

  // Attributes on an end tag are read and dropped; a one-character version
  // is refused only on a node without parent, which an end tag is not.
  CXMLDocument endAttributes;
  ASSERT_TRUE(ParseText(endAttributes, kDecl + "<A><B></B version='1'><C/></A>"))
      << endAttributes.GetErrorMessage().GetString();
  EXPECT_EQ(endAttributes.FindElement("A")->GetChildCount(), 2);
  EXPECT_EQ(endAttributes.FindElement("A.B")->GetAttributeCount(), 0);

  // An upper-case declaration is found when the document allows it.
  CXMLDocument anyCase;
  anyCase.SetFlags(XML_FLAG_FOLD_TEXT | XML_FLAG_DECL_ANY_CASE);
  ASSERT_TRUE(ParseText(anyCase, "<?XML version='1.0'?><A/>"));
  EXPECT_STREQ(anyCase.GetRoot()->GetName(), "XML");

  // Without a declaration the first node stands at the top level.
  CXMLDocument bare;
  bare.SetFlags(XML_FLAG_FOLD_TEXT | XML_FLAG_NO_DECL);
  ASSERT_TRUE(ParseText(bare, "<P Align='Right'>text</P>"));
  EXPECT_EQ(bare.FindElement("P"), bare.GetRoot());
  EXPECT_EQ(TextOf(bare.FindElement("P")), "text");
}

// The parse keeps what follows the declaration's first element as it
// always did, yet says when that was more than blanks, comments and
// processing instructions, so that a reader of one whole document can
// refuse it.
TEST(XMLParser, SaysWhenDataFollowsTheFirstElement) {
  struct Case {
    const char *name;
    std::string after;
    bool parses, flagged;
  } cases[] = {
      {"nothing", "", true, false},
      {"blanks and line ends", " \n\t\r\n ", true, false},
      {"a comment", "\n<!-- saved -->\n", true, false},
      {"a processing instruction", "<?note x='1'?>", true, false},
      {"text", "junk", true, true},
      {"text after blanks", "\n  junk\n", true, true},
      {"a second document", "<Document/>", true, true},
      {"the declaration's end tag", "</xml>", true, true},
      {"the declaration's end tag and more", "</xml>junk", true, true},
      {"binary bytes", "\x01\x02\xff\xfe", true, true},
      {"a CDATA section", "<![CDATA[x]]>", true, true},
      {"a markup declaration", "<!DOCTYPE x>", true, true},
      {"a stray end tag (an error already)", "</Other>", false, false},
  };
  for (const Case &c : cases) {
    for (DWORD flags : {DWORD{XML_FLAG_FOLD_TEXT}, DWORD{0}}) {
      CXMLDocument doc;
      doc.SetFlags(flags);
      EXPECT_EQ(bool(ParseText(doc, kDecl + "\n<Document><A/></Document>" + c.after)), c.parses) << c.name;
      if (!c.parses) continue;
      EXPECT_EQ(doc.HasMalformedData(), c.flagged) << c.name << " flags " << flags;
      EXPECT_NE(doc.FindElement("Document.A"), nullptr) << c.name;
    }
  }
  // Before the first element nothing counts, and a new parse starts afresh.
  CXMLDocument doc;
  ASSERT_TRUE(ParseText(doc, kDecl + "<!-- a -->\n<A/>junk"));
  EXPECT_TRUE(doc.HasMalformedData());
  ASSERT_TRUE(ParseText(doc, kDecl + "<!-- a -->\n<A/>\n"));
  EXPECT_FALSE(doc.HasMalformedData());
}

// What no well-formed document holds, anywhere in the text, is said as
// data after the first element is; the tree is read as before.
TEST(XMLParser, SaysWhenTheTextHoldsWhatNoWellFormedDocumentHolds) {
  const std::string bom = "\xEF\xBB\xBF";
  const std::string root = "<Document><A/></Document>";
  struct Case {
    const char *name;
    std::string text;
    bool flagged;
  } cases[] = {
      {"a byte-order mark", bom + kDecl + root, false},
      {"a second byte-order mark", bom + bom + kDecl + root, true},
      {"blanks before the declaration", " \n" + kDecl + root, true},
      {"junk before the declaration", "junk" + kDecl + root, true},
      {"an element before the declaration", "<B/>" + kDecl + root, true},
      {"a comment before the declaration", "<!-- c -->" + kDecl + root, true},
      {"blanks, comments, instructions and a DOCTYPE before the root",
       kDecl + "\n<!DOCTYPE d>\n<!-- c -->\n<?note x='1'?>\n" + root, false},
      {"text before the root", kDecl + "junk" + root, true},
      {"CDATA before the root", kDecl + "<![CDATA[x]]>" + root, true},
      {"a byte-order mark before the root", kDecl + bom + root, true},
      {"an xml declaration before the root", kDecl + "<?xml version='1.0'?>" + root, true},
      {"an xml declaration after the root", kDecl + root + "\n<?xml version='1.0'?>", true},
      {"an XML declaration after the root", kDecl + root + "<?XML version='1.0'?>", true},
      {"an xml declaration inside the root", kDecl + "<Document><?xml version='1.0'?><A/></Document>", true},
      {"an instruction named like a declaration", kDecl + root + "<?xml-stylesheet href='a'?>", false},
      {"-- in a comment in the root", kDecl + "<Document><!-- a -- b --><A/></Document>", true},
      {"-- in a comment before the root", kDecl + "<!-- a -- b -->" + root, true},
      {"-- in a comment after the root", kDecl + root + "<!--a--b-->", true},
      {"a comment ending in -", kDecl + root + "<!-- a --->", true},
      {"single dashes in a comment", kDecl + "<!-- a - b -c- -->" + root, false},
      {"an empty comment", kDecl + "<!---->" + root, false},
  };
  for (const Case &c : cases) {
    for (DWORD flags : {DWORD{XML_FLAG_FOLD_TEXT}, DWORD{0}}) {
      CXMLDocument doc;
      doc.SetFlags(flags);
      ASSERT_TRUE(ParseText(doc, c.text)) << c.name << ": " << doc.GetErrorMessage().GetString();
      EXPECT_EQ(doc.HasMalformedData(), c.flagged) << c.name << " flags " << flags;
      EXPECT_NE(doc.FindElement("Document.A"), nullptr) << c.name;
    }
  }
}

// Character references are read as XML reads them, in attribute values and
// texts, one pass with the entities: what they give is not read again. A
// reference to no XML character, a malformed one, an entity XML does not
// have and a bare '&' stay as their text and mark the document.
TEST(XMLParser, ReadsCharacterReferences) {
  struct Case {
    const char *in, *out;
    bool flagged;
  } cases[] = {
      {"Caf&#233;", "Caf\xC3\xA9", false},
      {"&#x41;&#65;&#x6a;&#x6A;", "AAjj", false},
      {"&#x7F;&#x80;&#x7FF;&#x800;", "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80", false},
      {"&#x20AC;&#xD7FF;&#xE000;&#xFFFD;", "\xE2\x82\xAC\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBD", false},
      {"&#x10000;&#1114111;", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", false},
      {"&#0000065;&#x000041;", "AA", false},
      {"&#38;lt; &#60;&amp;#65;", "&lt; <&#65;", false},
      {"&#65 &#; &#x; &#X41; &#1a; &#x4G;", "&#65 &#; &#x; &#X41; &#1a; &#x4G;", true},
      {"&#-65;", "&#-65;", true},
      {"&foo;&Amp;", "&foo;&Amp;", true},
      {"a & b", "a & b", true},
      {"&amp", "&amp", true},
      {"a&#0;b", "a&#0;b", true},
      {"&#x1;&#8;&#xB;&#xC;&#14;&#x1F;", "&#x1;&#8;&#xB;&#xC;&#14;&#x1F;", true},
      {"&#xD800;&#xDFFF;", "&#xD800;&#xDFFF;", true},
      {"&#xFFFE;&#xFFFF;", "&#xFFFE;&#xFFFF;", true},
      {"&#x110000;", "&#x110000;", true},
      {"&#99999999999999999999999;&#x10FFFF0000000000000041;", "&#99999999999999999999999;&#x10FFFF0000000000000041;",
       true},
      {"&#x20;&#0;&#65;", " &#0;A", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.in);
    CXMLDocument doc;
    ASSERT_TRUE(ParseText(doc, kDecl + "<A v='" + c.in + "'><B>" + c.in + "</B></A>"));
    EXPECT_EQ(doc.HasMalformedData(), c.flagged);
    EXPECT_EQ(std::string(doc.FindElement("A")->GetAttribute("v", "")), c.out);
    EXPECT_EQ(xmltest::AsStd(doc.FindElement("A.B")->GetStoredText()), c.out);

    // A text kept as a node is decoded when it is read.
    CXMLDocument kept;
    kept.SetFlags(0);
    ASSERT_TRUE(ParseText(kept, kDecl + "<A><B>" + c.in + "</B></A>"));
    EXPECT_EQ(kept.HasMalformedData(), c.flagged);
    CXMLString once;
    const CXMLString &stored = kept.FindElement("A.B")->GetFirstChild()->GetStoredText();
    XMLDecode(stored.GetString(), stored.GetLength(), once);
    EXPECT_EQ(xmltest::AsStd(once), c.out);
  }

  // Written back, a read character is written as itself and reads back the
  // same; a kept reference text is escaped as any text is.
  CXMLDocument doc;
  ASSERT_TRUE(ParseText(doc, kDecl + "<A v='Caf&#233; &#x41;&#0;'>Caf&#233; &#x41;&#0;</A>"));
  const std::string written = xmltest::WriteText(doc);
  EXPECT_NE(written.find("v=\"Caf\xC3\xA9 A&amp;#0;\">Caf\xC3\xA9 A&amp;#0;</A>"), std::string::npos) << written;
  CXMLDocument again;
  ASSERT_TRUE(ParseText(again, written));
  EXPECT_FALSE(again.HasMalformedData());
  EXPECT_STREQ(again.FindElement("A")->GetAttribute("v", ""), "Caf\xC3\xA9 A&#0;");
  EXPECT_EQ(TextOf(again.FindElement("A")), "Caf\xC3\xA9 A&#0;");
  EXPECT_EQ(xmltest::WriteText(again), written);
}

// XML has five entities and the reader reads them all, in values and
// texts; the apostrophe is written back as itself.
TEST(XMLParser, ReadsTheFiveEntitiesOfXML) {
  CXMLDocument doc;
  ASSERT_TRUE(ParseText(doc, kDecl + "<A Name='Tom&apos;s &amp;&lt;&gt;&quot;'>Tom&apos;s &quot;&amp;&lt;&gt;</A>"));
  EXPECT_FALSE(doc.HasMalformedData());
  const CXMLElement *a = doc.FindElement("A");
  EXPECT_STREQ(a->GetAttribute("Name", ""), "Tom's &<>\"");
  EXPECT_EQ(TextOf(a), "Tom's \"&<>");
  const std::string written = xmltest::WriteText(doc);
  EXPECT_NE(written.find("<A Name=\"Tom's &amp;&lt;&gt;&quot;\">Tom's &quot;&amp;&lt;&gt;</A>"), std::string::npos)
      << written;
  // A decoded apostrophe is not read again: "&amp;apos;" is the text "&apos;".
  CXMLDocument literal;
  ASSERT_TRUE(ParseText(literal, kDecl + "<A v='&amp;apos;'/>"));
  EXPECT_STREQ(literal.FindElement("A")->GetAttribute("v", ""), "&apos;");
}

// A text is read as its bytes, whatever its encoding: a report saved in a
// code page holds bytes from 0x80 up that are no UTF-8, and they are kept
// as they stand, in names too. A control character other than tab, line
// feed and carriage return is in no encoding's XML: it marks the document,
// wherever it stands, and is kept.
TEST(XMLParser, ReadsBytesAsTheyAreAndSaysWhereAControlCharacterStands) {
  struct Case {
    const char *name;
    std::string bytes;
    bool flagged;
  } cases[] = {
      {"ASCII", "Tom", false},
      {"DEL and C1 controls", "\x7F\xC2\x80\xC2\x9F", false},
      {"UTF-8 of two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x90\x80\x80", false},
      {"a code page's e acute", "Caf\xE9", false},
      {"a code page's letters and signs", "\x80\x8A\x9F\xA0\xC0\xD7\xF7\xFE\xFF", false},
      {"what is no UTF-8 sequence", "\xC0\xAF\xED\xA0\x80\xF4\x90\x80\x80\xEF\xBF\xBE\xC3 x", false},
      {"SOH", "a\x01b", true},
      {"ESC", "\x1B[1m", true},
      {"unit separator", "\x1F", true},
      {"vertical tab", "\x0B", true},
      {"form feed", "\x0C", true},
      {"NUL", std::string("a\0b", 3), true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    bool inName = true; // a name holds no blank, DEL or ASCII sign
    for (char b : c.bytes)
      inName = inName && (static_cast<unsigned char>(b) >= 0x80 || std::isalnum(static_cast<unsigned char>(b)));
    std::vector<std::string> places = {
        kDecl + "<A v='" + c.bytes + "'/>",
        kDecl + "<A>" + c.bytes + "</A>",
        kDecl + "<A><!--" + c.bytes + "--></A>",
        kDecl + "<A><![CDATA[" + c.bytes + "]]></A>",
        kDecl + "<A/><!--" + c.bytes + "-->",
    };
    if (inName)
      places.push_back(kDecl + "<A" + c.bytes + " B" + c.bytes + "='1'/>");
    for (const std::string &text : places) {
      for (DWORD flags : {DWORD{XML_FLAG_FOLD_TEXT}, DWORD{0}}) {
        CXMLDocument doc;
        doc.SetFlags(flags);
        ASSERT_TRUE(ParseText(doc, text)) << text;
        EXPECT_EQ(doc.HasMalformedData(), c.flagged) << text << ": " << doc.GetMalformedReason().GetString();
        if (!c.flagged) {
          EXPECT_NE(xmltest::WriteText(doc).find(c.bytes), std::string::npos) << text;
        }
      }
    }
  }
  // The bytes stand as they were read, and are written back as they stand.
  CXMLDocument doc;
  ASSERT_TRUE(ParseText(doc, kDecl + "<A\xE9 v='Bikes t\xE9tal \xFF'>\xC0\xAF\x80</A\xE9>"));
  EXPECT_FALSE(doc.HasMalformedData());
  EXPECT_STREQ(doc.FindElement("A\xE9")->GetAttribute("v", ""), "Bikes t\xE9tal \xFF");
  EXPECT_EQ(TextOf(doc.FindElement("A\xE9")), "\xC0\xAF\x80");
  EXPECT_EQ(xmltest::WriteText(doc), "<?xml version=\"1.0\"?>\n  <A\xE9 v=\"Bikes t\xE9tal \xFF\">\xC0\xAF\x80</A\xE9>");

  // The first control character in the text is named where it stands.
  CXMLDocument control;
  ASSERT_TRUE(ParseText(control, kDecl + "\n<A>\n  <B v='x\x01'/>\x02\n</A>"));
  EXPECT_TRUE(control.HasMalformedData());
  EXPECT_STREQ(control.GetMalformedReason(), "a control character 0x01");
  EXPECT_EQ(control.GetMalformedPosition().line, 3u);
  EXPECT_EQ(control.GetMalformedPosition().column, 10u);
  EXPECT_EQ(control.GetMalformedPosition().offset, kDecl.size() + 14);
  ASSERT_TRUE(ParseText(control, kDecl + "<A/>"));
  EXPECT_FALSE(control.HasMalformedData());
  EXPECT_TRUE(control.GetMalformedReason().IsEmpty());
}

// Only the declaration holds what follows it. A processing instruction
// inside an element holds nothing, in either form and also when the data
// ends early, and the "?>" it is written with reads back the same.
TEST(XMLParser, AProcessingInstructionInsideAnElementHoldsNothing) {
  for (const char *body : {"<A><?pi x='1'?><B/></A>", "<A><?pi x='1'/><B/></A>", "<A><?pi x='1'?><B/>"}) {
    SCOPED_TRACE(body);
    CXMLDocument doc;
    ASSERT_TRUE(ParseText(doc, kDecl + body)) << doc.GetErrorMessage().GetString();
    std::string written;
    for (int pass = 0; pass < 2; ++pass) {
      CXMLElement *a = doc.FindElement("A");
      ASSERT_NE(a, nullptr);
      ASSERT_EQ(a->GetChildCount(), 2);
      CXMLElement *pi = a->GetFirstChild();
      EXPECT_EQ(pi->GetType(), XML_NODE_DECLARATION);
      EXPECT_STREQ(pi->GetName(), "pi");
      EXPECT_STREQ(pi->GetAttribute("x", ""), "1");
      EXPECT_EQ(pi->GetChildCount(), 0);
      EXPECT_STREQ(pi->GetNextSibling()->GetName(), "B");
      written = xmltest::WriteText(doc);
      ASSERT_TRUE(ParseText(doc, written)) << written << "\n" << doc.GetErrorMessage().GetString();
    }
    EXPECT_EQ(xmltest::WriteText(doc), written);
  }
}

TEST(XMLParser, PositionsCountLinesAndColumns) {
  CXMLDocument doc;
  ASSERT_TRUE(ParseText(doc, kDecl + "\n<A>\n\r\t<B/>\n</A>"));
  CXMLElement *b = doc.FindElement("A.B");
  CXMLPosition start = b->GetStartPosition(), end;
  b->GetPosition(end);
  EXPECT_EQ(start.offset, 28u);
  EXPECT_EQ(start.line, 3u);
  EXPECT_EQ(start.column, 3u); // the carriage return counts as a column
  EXPECT_EQ(end.offset, 32u);
  EXPECT_EQ(end.column, 7u);
}

namespace {

struct ErrorCase {
  const char *file;
  DWORD flags;
  const char *message;
  const char *name;
  CXMLPosition start, current;
};

} // namespace

TEST(XMLParser, ErrorsOfMalformedFiles) {
  const ErrorCase cases[] = {
      {"no_decl.xml", XML_FLAG_FOLD_TEXT, "Can't find beginning-of-XML tag (<?xml).", "", {}, {}},
      {"no_decl.xml", XML_FLAG_FOLD_TEXT | XML_FLAG_DECL_ANY_CASE,
       "Can't find beginning-of-XML tag (<?xml) regardless of case.", "", {}, {}},
      {"no_decl_end.xml", XML_FLAG_FOLD_TEXT,
       "Can't find the end of the end of the beginning-of-XML tag (?>).", "", {}, {}},
      {"empty.xml", XML_FLAG_NO_DECL,
       "There are no more bytes to parse. We ran out of bytes before we ran out of XML.", "", {}, {}},
      {"overlapping.xml", XML_FLAG_FOLD_TEXT, "Overlapping tags detected.", "B", {60, 5, 4}, {67, 12, 4}},
      {"no_terminator.xml", XML_FLAG_FOLD_TEXT,
       "Could not find terminator. Premature end of data encountered.", "", {43, 5, 4}, {51, 13, 4}},
      {"bad_tag.xml", XML_FLAG_FOLD_TEXT, "Internal error: Could not parse tag.", "Row", {35, 3, 3},
       {46, 14, 3}},
      {"bad_declaration.xml", XML_FLAG_FOLD_TEXT, "Internal error: Could not parse tag.", "xml", {0, 1, 1},
       {19, 20, 1}},
  };
  for (const ErrorCase &c : cases) {
    SCOPED_TRACE(c.file);
    CXMLDocument doc;
    doc.SetFlags(c.flags);
    EXPECT_FALSE(ParseText(doc, xmltest::ReadFile(xmltest::DataPath(std::string("bad/") + c.file))));
    ASSERT_TRUE(doc.HasError());
    EXPECT_STREQ(doc.GetErrorMessage(), c.message);
    EXPECT_STREQ(doc.GetErrorName(), c.name);
    EXPECT_EQ(doc.GetErrorStart().offset, c.start.offset);
    EXPECT_EQ(doc.GetErrorStart().column, c.start.column);
    EXPECT_EQ(doc.GetErrorStart().line, c.start.line);
    EXPECT_EQ(doc.GetErrorPosition().offset, c.current.offset);
    EXPECT_EQ(doc.GetErrorPosition().column, c.current.column);
    EXPECT_EQ(doc.GetErrorPosition().line, c.current.line);
  }
}

// Where a parse stops on its input it notes the byte at which the text
// stops being XML and what is wrong there, beside its error: an input fault
// is named as one, never as an internal error, and an end tag that closes
// nothing open names both tags.
TEST(XMLParser, ARefusalNamesTheByteWhereTheTextStopsBeingXML) {
  const std::string doc = kDecl + "\n<Document>\n  <Spec>\n";
  struct Case {
    const char *name;
    std::string text;
    bool parses; // the parser reads on as it always did, the fault noted
    DWORD line, column;
    const char *reason;
  } cases[] = {
      {"an end tag one letter short", doc + "  </Spe>\n", false, 4, 8,
       "an end tag </Spe> that does not close the open element <Spec> of line 3, column 3"},
      {"an end tag one letter long", doc + "  </Specs>\n", false, 4, 9,
       "an end tag </Specs> that does not close the open element <Spec> of line 3, column 3"},
      {"an end tag of another element", doc + "  </Document>\n", false, 4, 5,
       "an end tag </Document> that does not close the open element <Spec> of line 3, column 3"},
      {"a control character in an end tag", doc + "  </Spec>\n</Docu\x07ment>", false, 5, 7,
       "a control character 0x07 in the name of an end tag"},
      {"a value without quotes", doc + "    <ZRDSID Code=Revenue/>\n", false, 4, 18, "an attribute value without quotes"},
      {"a value without quotes from a file", xmltest::ReadFile(xmltest::DataPath("bad/bad_tag.xml")), false, 3, 11,
       "an attribute value without quotes"},
      {"an attribute without a value", doc + "    <A x=/>\n", false, 4, 10, "an attribute without a value"},
      {"a '>' in a value", doc + "    <A x=\"1>2\"/>\n", true, 4, 12, "a '>' in an attribute value"},
      {"a value without its closing quote", doc + "    <A x=\"1/>\n  </Spec>\n</Document>", true, 4, 10,
       "an attribute value without its closing quote"},
      {"a version the declaration cannot hold", xmltest::ReadFile(xmltest::DataPath("bad/bad_declaration.xml")), false,
       1, 16, "a version that names no XML version"},
      {"'<!' alone", doc + "    <!x>\n", false, 4, 5, "a '<!' that starts no comment, CDATA section or declaration"},
      {"a comment closed at once", doc + "    <!-->\n", false, 4, 5, "a comment that does not end with \"-->\""},
      {"'<![' that starts no CDATA", doc + "    <![CDAT x>\n", false, 4, 5, "a '<![' that starts no CDATA section"},
      {"a CDATA section the file ends inside", doc + "    <![CDATA[a]]>]]>b\n", false, 4, 5,
       "a CDATA section the file ends inside"},
      {"an earlier fault wins", doc + "    <A x='a&b'/>\n  </Spe>\n", false, 4, 12,
       "a '&' that starts no entity or character reference"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CXMLDocument parsed;
    EXPECT_EQ(ParseText(parsed, c.text) != FALSE, c.parses) << parsed.GetErrorMessage().GetString();
    ASSERT_TRUE(parsed.HasMalformedData());
    EXPECT_STREQ(parsed.GetMalformedReason(), c.reason);
    EXPECT_EQ(parsed.GetMalformedPosition().line, c.line);
    EXPECT_EQ(parsed.GetMalformedPosition().column, c.column);
  }
}

TEST(XMLParser, FirstErrorWinsAndTheTreeSoFarStays) {
  CXMLDocument doc;
  EXPECT_FALSE(ParseText(doc, xmltest::ReadFile(xmltest::DataPath("bad/overlapping.xml"))));
  // Each failing node is removed by its parent; the declaration stays.
  ASSERT_NE(doc.GetRoot(), nullptr);
  EXPECT_STREQ(doc.GetRoot()->GetAttribute("standalone", ""), "yes");
  EXPECT_EQ(doc.FindElement("Document"), nullptr);
  doc.SetError("later", {}, {}, "later");
  EXPECT_STREQ(doc.GetErrorMessage(), "Overlapping tags detected.");
  doc.ClearError();
  EXPECT_FALSE(doc.HasError());

  CXMLElement untyped;
  CXMLTextSource src("<A/>");
  CXMLDocument owner;
  CXMLElement *node = CXMLElement::CreateNode(owner.GetRoot(), XML_NODE_NONE, nullptr);
  EXPECT_FALSE(node->Parse(CXMLPosition{}, src));
  EXPECT_STREQ(owner.GetErrorMessage(), "Type of element is unknown. Could not parse element data.");
  EXPECT_FALSE(untyped.Parse(CXMLPosition{}, src)); // no document: nothing recorded, no crash

  // A start beyond the text reads nothing.
  CXMLDocument far;
  CXMLElement *text = CXMLElement::CreateNode(far.GetRoot(), XML_NODE_TEXT, nullptr);
  CXMLPosition beyond;
  beyond.offset = 100;
  EXPECT_FALSE(text->Parse(beyond, src));
  EXPECT_STREQ(far.GetErrorMessage(),
               "There are no more bytes to parse. We ran out of bytes before we ran out of XML.");
  CXMLString out;
  EXPECT_FALSE(src.ReadCount(beyond, 1, out));
  EXPECT_FALSE(src.ReadUntilChar(beyond, '>', out));
}

TEST(XMLParser, NestingIsBounded) {
  auto nested = [](int levels) {
    std::string text = kDecl;
    for (int i = 0; i < levels; ++i)
      text += "<e>";
    for (int i = 0; i < levels; ++i)
      text += "</e>";
    return text;
  };
  CXMLDocument deepest;
  EXPECT_TRUE(ParseText(deepest, nested(kXMLMaxDepth)));
  CXMLDocument tooDeep;
  EXPECT_FALSE(ParseText(tooDeep, nested(kXMLMaxDepth + 1)));
  EXPECT_STREQ(tooDeep.GetErrorMessage(),
               "Elements are nested too deeply (more than 512 levels below the declaration).");
  EXPECT_STREQ(tooDeep.GetErrorName(), "e");
  EXPECT_EQ(tooDeep.GetErrorStart().offset, kDecl.size() + 3 * kXMLMaxDepth);

  // Unclosed tags nest as deeply; a million of them must fail the same way.
  std::string flood = kDecl;
  for (int i = 0; i < 1000000; ++i)
    flood += "<e>";
  CXMLDocument flooded;
  EXPECT_FALSE(ParseText(flooded, flood));
  EXPECT_TRUE(flooded.HasError());
}

TEST(XMLParser, ReadsAZrxReport) {
  CXMLDocument doc;
  ASSERT_TRUE(ParseText(doc, xmltest::ReadFile(xmltest::DataPath("report.zrx"))))
      << doc.GetErrorMessage().GetString();
  CXMLElement *body = doc.FindElement("Document.VorquayReport.ReportBody");
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->CountChildren("ReportAxis"), 2);
  EXPECT_STREQ(doc.FindElement("Document.VorquayReport.ReportBody.ReportAxis.NestGroup")
                   ->GetAttribute("RefId", ""),
               "T4");
  EXPECT_EQ(TextOf(doc.FindElement("Document.HEAD.TITLE")), "Sales & Margin.zrx");
  EXPECT_STREQ(doc.FindElement("Document.VorquayReport.ZRDSConnection.DataPool.CatExp")
                   ->GetAttribute("Expr", ""),
               "[Region] <> \"East\" & 'x'");
  EXPECT_STREQ(doc.FindElement("Document.VorquayReport.ZRDSConnection")->GetAttribute("Path", ""),
               "C:\\Cubes\\");
  // The rich text of a text frame comes back as markup, its own text escaped.
  EXPECT_EQ(TextOf(doc.FindElement("Document.VorquayReport.TextFrame.Text")),
            "<P><Span Style=\"Arial\">Page &lt;1&gt;</Span></P>");
  CXMLString bytes;
  doc.FindElement("Document.VorquayReport.TextFrame.Picture.ImageSpec")
      ->FindAttribute("Bits")
      ->GetBinaryValue(bytes);
  EXPECT_EQ(xmltest::AsStd(bytes), std::string(3, '\0'));
  EXPECT_EQ(doc.FindElement("Document.VorquayReport.Notes")->GetFirstChild()->GetType(), XML_NODE_CDATA);
}

// A parsed tree's nodes, names, texts and attributes share one block of
// memory with the document; editing them, removing them and copying them
// out must neither free that memory nor keep pointing into it.
TEST(XMLParser, AParsedTreeIsEditedCopiedAndWrittenLikeABuiltOne) {
  auto copyDoc = std::make_unique<CXMLDocument>();
  {
    CXMLDocument doc;
    ASSERT_TRUE(ParseText(doc, kDecl + "<A k='v'><B x='1' y='a&amp;b'>text</B><C>c</C><D z='2'/></A>"));
    CXMLElement *a = Top(doc);
    CXMLElement *b = a->FindChild("B");
    b->SetName("Bee");                          // a parsed name replaced
    b->SetText("new & text", TRUE);             // a parsed text replaced
    a->FindChild("C")->SetText("longer than the parsed text", FALSE);
    b->FindAttribute("x")->Set("x", "11");      // a parsed attribute's block replaced
    b->SetAttribute("w", "3");                  // a heap attribute beside parsed ones
    b->AddChild("E")->SetAttribute("q", "4");   // a heap node below a parsed one
    a->RemoveChild(a->FindChild("D"));          // a parsed node removed
    a->AddNamespace("urn:x");
    ASSERT_TRUE(copyDoc->GetRoot()->AddChild("Copy")->CopyFrom(*a));
    const std::string expected =
        "<?xml version=\"1.0\"?>\n  <A xmlns=\"urn:x\" k=\"v\">\n    <Bee x=\"11\" y=\"a&amp;b\" "
        "w=\"3\">new &amp; text\n      <E q=\"4\"/>\n    </Bee>\n    <C>longer than the parsed "
        "text</C>\n  </A>";
    EXPECT_EQ(xmltest::WriteText(doc), expected);

    // A second parse into the same document starts from fresh memory.
    ASSERT_TRUE(ParseText(doc, kDecl + "<F g='h'>i</F>"));
    EXPECT_EQ(xmltest::WriteText(doc), "<?xml version=\"1.0\"?>\n  <F g=\"h\">i</F>");
  }
  // The copy outlives the parsed document it came from.
  CXMLElement *copy = copyDoc->FindElement("A"); // the copy took the name A
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy->FindChild("Bee")->GetAttribute("y", ""), "a&b");
  EXPECT_EQ(TextOf(copy->FindChild("C")), "longer than the parsed text");
}

TEST(XMLTextSource, Reads) {
  CXMLTextSource src("ab\ncd>ef>");
  CXMLPosition found;
  EXPECT_TRUE(src.FindString(CXMLPosition{}, "cd", found));
  EXPECT_EQ(found.offset, 3u);
  EXPECT_EQ(found.line, 2u);
  EXPECT_EQ(found.column, 1u);
  // A match that ends with the text does not count.
  EXPECT_FALSE(src.FindString(CXMLPosition{}, "f>", found));
  EXPECT_EQ(found.offset, 0u);
  EXPECT_TRUE(src.FindStringNoCase(CXMLPosition{}, "CD>E", found));

  CXMLString out;
  CXMLPosition pos;
  pos.offset = 5; // at the first '>': it is taken, the next one ends the read
  EXPECT_TRUE(src.ReadUntilString(pos, ">", out));
  EXPECT_STREQ(out, ">ef>");
  EXPECT_EQ(pos.offset, 9u);
  EXPECT_FALSE(src.ReadUntilString(pos, ">", out));

  CXMLPosition start;
  EXPECT_TRUE(src.ReadUntilChar(start, '\n', out));
  EXPECT_STREQ(out, "ab\n");
  EXPECT_EQ(start.line, 2u);
  EXPECT_FALSE(src.ReadUntilChar(start, 'z', out));
  EXPECT_STREQ(out, "cd>ef>");

  CXMLPosition counted;
  EXPECT_TRUE(src.ReadCount(counted, 8, out));
  EXPECT_STREQ(out, "ab\ncd>ef");
  EXPECT_FALSE(src.ReadCount(counted, 1, out)); // would reach the end
  EXPECT_EQ(src.GetChar(99), 0);
  EXPECT_EQ(src.GetLength(), 9);
}
