// Format atoms: descriptions, ZRX attributes, equality and the underline.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FormatAtoms.h"
#include "MainApp.h"
#include "FormatTestContext.h"
#include "NumFormatAtom.h"
#include "XMLDocument.h"

namespace {

// An element to write into or read from, parsed from a text when given.
class Element {
 public:
  // Gives an element from either source. A parsed root is left to m_doc, while a node created here
  // is handed to m_owned as well, so that it is deleted with this object.
  explicit Element(const char *xml = nullptr) {
    if (xml) {
      CXMLTextSource source(xml);
      m_doc.SetFlags(XML_FLAG_NO_DECL | XML_FLAG_FOLD_TEXT);
      EXPECT_TRUE(m_doc.Parse(source)) << xml;
      m_el = m_doc.GetRoot();
    } else {
      m_el = CXMLElement::CreateNode(nullptr, XML_NODE_ELEMENT, &m_doc);
      m_el->SetName("FormatAtom");
      m_owned.reset(m_el);
    }
  }
  CXMLElement *operator->() { return m_el; }
  CXMLElement *get() { return m_el; }
  // The attributes and children as "name=value ..." with children in [].
  std::string Describe() const { return Describe(m_el); }

 private:
  static std::string Describe(const CXMLElement *e) {
    std::string out;
    // The separating space is put before an attribute only when text precedes it; a child brings
    // its own space. Type=font with a child Color of G=128 gives "Type=font [Color G=128]".
    for (CXMLAttribute *a = e->GetFirstAttribute(); a; a = a->GetNext())
      out += std::string(out.empty() ? "" : " ") + a->GetName() + "=" + a->GetValueText();
    for (CXMLElement *c = e->GetFirstChild(); c; c = c->GetNextSibling())
      out += std::string(" [") + c->GetName().GetString() + " " + Describe(c) + "]";
    return out;
  }
  CXMLDocument m_doc;
  CXMLElement *m_el;
  // Declared after m_doc, so it is destroyed first and the node goes while its document still
  // exists.
  std::unique_ptr<CXMLElement> m_owned;
};

TEST(PatternAtom, DescriptionsFillFieldsUntilOneIsRefused) {
  struct Case {
    const char *spec;
    int style;
    // A COLORREF keeps red in the low byte, so the components 1, 2, 3 give 0x030201 and 255, 0, 0
    // gives 0x0000FF.
    COLORREF fg, bg;
  } const cases[] = {
      {"1, 0, 0, 0, 192, 192, 192", 1, 0x000000, 0xC0C0C0},
      {"2, 255, 0, 0, 0, 0, 255", 2, 0x0000FF, 0xFF0000},
      {"20, 1, 1, 1, 1, 1, 1", 7, 0x123456, 0x654321},   // style out of range: nothing
      {"3, 1, 2, 300, 0, 0, 0", 3, 0x123456, 0x654321},   // a bad component keeps the colour
      {"4, 1, 2, 3", 4, 0x030201, 0x654321},              // stops after the foreground
      {"5", 5, 0x123456, 0x654321},
      {"6, 1, 2, 3, 4, 5, 6, 7", 6, 0x030201, 0x060504},  // the last field is the rest
  };
  for (const Case &c : cases) {
    // The starting values differ from what the descriptions set, so a field that was not taken
    // shows up as 7, 0x123456 or 0x654321.
    CPatternAtom atom(7, 0x123456, 0x654321);
    atom.ParseSpec(c.spec);
    EXPECT_EQ(atom.GetStyle(), c.style) << c.spec;
    EXPECT_EQ(atom.GetForeground(), c.fg) << c.spec;
    EXPECT_EQ(atom.GetBackground(), c.bg) << c.spec;
  }
  CPatternAtom longField(7, 0, 0);
  // As a number the first field is just 1, a style accepted above. That the style stays 7
  // therefore comes from the length of the field, not from its value.
  longField.ParseSpec((std::string(254, '0') + "1, 2, 3, 4, 5, 6, 7").c_str());
  EXPECT_EQ(longField.GetStyle(), 7) << "a field of 254 characters ends the reading";
}

TEST(AlignAtom, DescriptionsSetCodesOneByOne) {
  struct Case {
    const char *spec;
    // A refused code also ends the reading. In "1, 4, 0" the row 1 is taken, the column 4 is
    // refused and the 0 behind it is not used, so the value stays 3.
    int row, column, value;
  } const cases[] = {
      {"0, 1", 0, 1, 3}, {"3, 2, 1", 3, 2, 1}, {"1, 4, 0", 1, 2, 3}, {"-1, 0, 0", 1, 2, 3},
  };
  for (const Case &c : cases) {
    CAlignAtom atom(1, 2, 3);
    atom.ParseSpec(c.spec);
    EXPECT_EQ(atom.GetRow(), c.row) << c.spec;
    EXPECT_EQ(atom.GetColumn(), c.column) << c.spec;
    EXPECT_EQ(atom.GetValue(), c.value) << c.spec;
  }
}

TEST(FontAtom, DescriptionsClearTheFontFirst) {
  CFontAtom red;
  // The fields are face name, weight, italic, point size, underline and strikeout, character set,
  // three more, pitch and family, line options, then red, green and blue.
  red.ParseSpec("Arial, 700, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0");
  EXPECT_STREQ(red.GetLogFontRef().lfFaceName, "Arial");
  EXPECT_EQ(red.GetLogFontRef().lfWeight, 700);
  // The description gives points, the record holds pixels, negative for a character height. At 96
  // pixels per inch 10 points are 10 * 96 / 72 = 13.3, cut to 13; 36 points below give exactly 48.
  EXPECT_EQ(red.GetLogFontRef().lfHeight, -13);
  EXPECT_EQ(red.GetPointSize(), 10);
  EXPECT_EQ(red.GetColor(), 0x0000FFu);

  CFontAtom italic;
  italic.ParseSpec("Times New Roman, 400, 1, 36, 1, 1, 2, 3, 4, 5, 6, 9, 0, 128, 0");
  const LOGFONTA &lf = italic.GetLogFontRef();
  EXPECT_EQ(lf.lfItalic, 1);
  EXPECT_EQ(lf.lfHeight, -48);
  EXPECT_EQ(lf.lfUnderline, 1);
  EXPECT_EQ(lf.lfStrikeOut, 1);
  EXPECT_EQ(lf.lfCharSet, 2);
  EXPECT_EQ(lf.lfPitchAndFamily, 6);
  EXPECT_EQ(italic.GetLineOptions(), 0) << "line options above 6 become 0";
  EXPECT_EQ(italic.GetColor(), 0x008000u);

  CFontAtom tooLong;
  // The default gives the record some content first. Only then does an all-zero record show that
  // ParseSpec cleared it before refusing the name of 31 characters, and that the 700 and 10 behind
  // it were not read.
  tooLong.SetDefault();
  tooLong.ParseSpec((std::string(31, 'F') + ", 700, 0, 10").c_str());
  LOGFONTA cleared{};
  EXPECT_EQ(std::memcmp(&tooLong.GetLogFontRef(), &cleared, sizeof cleared), 0);
}

TEST(FontAtom, ReadsAndWritesOnlyWhatDiffersFromTheDefault) {
  CFontAtom font;
  font.SetDefault();
  Element written;
  font.WriteXml(written.get(), nullptr);
  EXPECT_EQ(written.Describe(), "Type=font");

  struct Case {
    const char *xml;
    // Written again after reading, so each text shows what the atom kept. The long name is cut to
    // 31 characters, 26 capitals and "abcde", which leaves room for the terminator in the 32 bytes
    // of lfFaceName. Zero colour components are left out.
    std::string rewritten;
  } const cases[] = {
      {"<Font Weight=\"100\"/>", "Type=font Weight=700"},
      {"<Font Italic=\"TRUE\" StrikeOut=\"1\" LineOptions=\"2\"/>",
       "Type=font Italic=true StrikeOut=true LineOptions=2"},
      {"<Font FontName=\"Courier New\" Height=\"-16\" Width=\"7\"><Color G=\"128\"/></Font>",
       "Type=font FontName=Courier New Height=-16 Width=7 [Color G=128]"},
      {"<Font FontName=\"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghij\"/>",
       "Type=font FontName=ABCDEFGHIJKLMNOPQRSTUVWXYZabcde"},
  };
  for (const Case &c : cases) {
    Element in(c.xml);
    // Not set to the default beforehand: attributes missing in the text must still come out as
    // defaults, or they would appear in the rewritten text.
    CFontAtom atom;
    atom.ReadXml(in.get(), nullptr);
    Element out;
    atom.WriteXml(out.get(), nullptr);
    EXPECT_EQ(out.Describe(), c.rewritten) << c.xml;
  }
  // Line options 2 also set lfUnderline when read, although the rewritten text above names only
  // LineOptions.
  Element underlined("<Font LineOptions=\"2\"/>");
  font.ReadXml(underlined.get(), nullptr);
  EXPECT_EQ(font.GetLogFontRef().lfUnderline, 1);
  Element height("<Font Height=\"-48\"/>");
  font.ReadXml(height.get(), nullptr);
  EXPECT_EQ(font.GetPointSize(), 36);
}

TEST(PatternAndAlignAtoms, WriteOnlyNonDefaultsAndReadThemBack) {
  struct Case {
    int style;
    COLORREF fg, bg;
    // White is the default background, so a black one needs its Color element even though all its
    // components are zero and left out. Reading must then take a missing component as 0, not as
    // the default's 255.
    std::string written;
  } const cases[] = {
      {0, 0x000000, 0xFFFFFF, "Type=pattern"},
      {1, 0x000000, 0xC0C0C0, "Type=pattern Style=1 [Color Identifier=background R=192 G=192 B=192]"},
      {3, 0x0000FF, 0x000000, "Type=pattern Style=3 [Color Identifier=background] [Color Identifier=foreground R=255]"},
  };
  for (const Case &c : cases) {
    CPatternAtom atom(c.style, c.fg, c.bg);
    Element out;
    atom.WriteXml(out.get(), nullptr);
    EXPECT_EQ(out.Describe(), c.written);
    CPatternAtom back;
    back.ReadXml(out.get(), nullptr);
    EXPECT_TRUE(back.IsEqual(atom)) << c.written;
  }
  Element noIdentifier("<FormatAtom><Color R=\"9\"/></FormatAtom>");
  CPatternAtom atom;
  atom.ReadXml(noIdentifier.get(), nullptr);
  EXPECT_EQ(atom.GetForeground(), 9u) << "a colour without Identifier is the foreground";
  EXPECT_EQ(atom.GetBackground(), 0xFFFFFFu);

  // Column 1 is the default and is not written, while value 0 is not the default and is.
  CAlignAtom align(3, 1, 0);
  Element out;
  align.WriteXml(out.get(), nullptr);
  EXPECT_EQ(out.Describe(), "Type=alignment Value=0 Row=3");
  // Starts with column 0, so it equals the written atom only if reading sets the missing column to
  // its default of 1.
  CAlignAtom back(0, 0, 0);
  back.ReadXml(out.get(), nullptr);
  EXPECT_TRUE(back.IsEqual(align));
}

TEST(FontAtom, EqualityComparesTheWholeRecord) {
  CFontAtom a, b;
  a.SetDefault();
  b.SetDefault();
  EXPECT_TRUE(a.IsEqual(b));
  LOGFONTA lf = b.GetLogFontRef();
  lf.lfFaceName[30] = 'x';  // past the terminator: still part of the 60 bytes
  b.SetLogFont(lf, b.GetColor(), b.GetLineOptions());
  EXPECT_FALSE(a.IsEqual(b));
  // A copy takes the values but not the owner: it starts with index -1, the mark of an atom
  // without one.
  CFontAtom copy(a);
  EXPECT_TRUE(copy.IsEqual(a));
  EXPECT_EQ(copy.GetOwnerIndex(), -1);
  EXPECT_FALSE(copy.IsOwned());
  EXPECT_FALSE(a.IsEqual(CPatternAtom()));
}

// Records the width of the pen each line is drawn with.
class RecordingDC : public CDC {
 public:
  BOOL LineTo(int x, int y) override {
    LOGPEN pen{};
    // Read during the call, because DrawUnderline selects the previous pen again before it
    // returns.
    GetOwnObjects().pen.GetLogPen(&pen);
    widths.push_back(pen.lopnWidthX);
    ends.push_back({x, y});
    return 1;
  }
  std::vector<LONG> widths;
  std::vector<CPoint> ends;
};

TEST(FontAtom, UnderlineWidthFollowsThePointSize) {
  struct Case {
    int points;
    // The sizes stand on both sides of the steps at 20, 32, 44 and 56 points. At 32 the width goes
    // from 2 straight to 4.
    LONG width;
  } const cases[] = {{10, 1}, {19, 1}, {20, 2}, {31, 2}, {32, 4}, {36, 4}, {43, 4}, {44, 5}, {55, 5}, {56, 6}, {80, 8}};
  for (const Case &c : cases) {
    CFontAtom font;
    LOGFONTA lf{};
    lf.lfHeight = PointSizeToHeight(c.points);
    font.SetLogFont(lf, 0, 0);
    RecordingDC dc;
    // Width 9 is not among the expected widths, so the old pen cannot be mistaken for the
    // underline's.
    CPen before(0, 9, 0);
    dc.SelectObject(&before);
    font.DrawUnderline(&dc, 1, 2, 30, 2, 0xFF);
    ASSERT_EQ(dc.widths.size(), 1u);
    EXPECT_EQ(dc.widths[0], c.width) << c.points << " points";
    LOGPEN after{};
    dc.GetOwnObjects().pen.GetLogPen(&after);
    EXPECT_EQ(after.lopnWidthX, 9) << "the previous pen is selected again";
  }
}

TEST(AtomFactory, AtomsCarryOneReferenceAndTheirValues) {
  CAtomFactory factory;
  CPatternAtom *p = factory.NewPatternAtom(2, 3, 4);
  CAlignAtom *a = factory.NewAlignAtom(1, 2, 3);
  CFontAtom *f = factory.NewFontAtom();
  // A local that outlives n, which is released at the end of the test. Without a formatter the
  // atom uses the default one.
  CLocaleFormatter own;
  CNumFormatAtom *n = factory.NewNumberAtom(6, 12, 2, &own);
  CNumFormatAtom *d = factory.NewNumberAtom(6, 12, 2, nullptr);
  EXPECT_EQ(p->GetRefCount(), 1);
  EXPECT_EQ(p->GetStyle(), 2);
  EXPECT_EQ(a->GetValue(), 3);
  EXPECT_EQ(f->GetPointSize(), 0);
  EXPECT_EQ(n->GetFormatter(), &own);
  EXPECT_EQ(d->GetFormatter(), GetDefaultLocaleFormatter());
  for (Datagrid::CReferencedPrivateHeapMember *m : std::initializer_list<Datagrid::CReferencedPrivateHeapMember *>{
           p, a, f, n, d})
    EXPECT_EQ(m->Release(), 1);
}

}  // namespace
