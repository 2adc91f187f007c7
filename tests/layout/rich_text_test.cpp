// The rich text of text frames: style texts both ways, the four read
// forms, entities and fields, what a control writes back, and lines laid
// out and drawn through a measuring device context.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Picture.h"
#include "RichText.h"
#include "XMLDocument.h"
#include "vDC.h"

namespace {

// The byte that encloses a field's name inside a run's text: <Var>PAGE #</Var> is held as this
// byte, PAGE # and this byte again.
const std::string M = "\x7F";

struct Parsed {
  CXMLDocument doc;
  // Owned by doc, so a Parsed has to outlive every use of its frame.
  CXMLElement *frame = nullptr;
  explicit Parsed(const std::string &body) {
    CXMLTextSource source(("<?xml version=\"1.0\"?><TextFrame>" + body + "</TextFrame>").c_str());
    EXPECT_TRUE(doc.Parse(source)) << body;
    frame = doc.FindElement("TextFrame");
  }
};

// The markup of a Text element as a report holds it (escaped).
std::string TextOf(const std::string &markup) {
  // Escaping turns the markup into the character content of the Text element, so the control must
  // parse it a second time. An entity in the markup is escaped as well: &#032; travels as
  // &amp;#032; and becomes a blank in the second parse.
  CXMLString escaped;
  XMLEscape(markup.data(), int(markup.size()), escaped);
  return "<Text>" + std::string(escaped.GetString()) + "</Text>";
}

// A run together with the style it refers to, flattened so that two texts compare equal even if
// their style tables are numbered differently.
struct RunView {
  std::string text;
  int points;
  std::string face;
  LONG weight;
  BYTE italic, underline, strikeout;
  COLORREF color;
  bool operator==(const RunView &) const = default;
};

// Lists the runs of each paragraph; a paragraph without runs gives an empty inner list, so
// paragraph counts still compare. Alignments are appended to aligns without clearing it, so pass
// an empty vector.
std::vector<std::vector<RunView>> Runs(const CRichText &text, std::vector<int> *aligns = nullptr) {
  std::vector<std::vector<RunView>> out;
  for (const auto &p : text.m_paragraphs) {
    if (aligns) aligns->push_back(p->m_nAlign);
    out.emplace_back();
    for (const auto &r : p->m_runs) {
      // A run holds an index into the text's shared styles. The checked access throws on a bad
      // index instead of reading outside the table.
      const CRichStyle &s = *text.m_styles.at(size_t(r->m_nStyle));
      out.back().push_back({std::string(static_cast<const char *>(r->m_strText), size_t(r->m_strText.GetLength())),
                            s.m_nPoints, s.m_logFont.lfFaceName, s.m_logFont.lfWeight, s.m_logFont.lfItalic,
                            s.m_logFont.lfUnderline, s.m_logFont.lfStrikeOut, r->m_color});
    }
  }
  return out;
}

// Each case starts from a new CSpanStyle, whose defaults are Arial, height 100, weight 700 and
// black. Heights are tenths of a point, so 12pt gives 120. Colours are stored with red in the low
// byte, so rgb(1, 2, 3) gives 0x030201.
TEST(SpanStyle, ParseTable) {
  struct Case {
    const char *style;
    LONG height;
    const char *face;
    LONG weight;
    BYTE italic, underline, strikeout;
    COLORREF color;
  };
  // Property names are case-sensitive, so "Font" counts as unknown, and so does the empty name
  // before a leading semicolon. A font without a face clears the face name instead of keeping
  // Arial, and an unfinished rgb( leaves the colour as it was. Strikeout is a second value after
  // italic, separated by a colon.
  for (Case k : {
           Case{nullptr, 100, "Arial", 700, 0, 0, 0, 0},
           Case{"font: 12pt Times New Roman; font-weight: normal; color: rgb(255,0,0)", 120, "Times New Roman", 400, 0,
                0, 0, 0x0000FF},
           Case{"font-style: italic: strikeout", 100, "Arial", 700, 1, 0, 1, 0},
           Case{"font-style: italic", 100, "Arial", 700, 1, 0, 0, 0},
           Case{"text-decoration: underline; font-weight: bold", 100, "Arial", 700, 0, 1, 0, 0},
           Case{"color: rgb(1, 2, 3)", 100, "Arial", 700, 0, 0, 0, 0x030201},
           // An unknown name ends the reading; what came before stays.
           Case{"font-weight: normal; bogus: 1; color: rgb(1,2,3)", 100, "Arial", 400, 0, 0, 0, 0},
           Case{"Font: 20pt Courier", 100, "Arial", 700, 0, 0, 0, 0},
           Case{"; color: rgb(1,2,3)", 100, "Arial", 700, 0, 0, 0, 0},
           Case{"font: 9pt", 90, "", 700, 0, 0, 0, 0},
           Case{"font: 8pt  Courier New  ;font-weight:normal", 80, "Courier New", 400, 0, 0, 0, 0},
           Case{"color: rgb(9,9", 100, "Arial", 700, 0, 0, 0, 0},
       }) {
    SCOPED_TRACE(k.style ? k.style : "(none)");
    CSpanStyle style;
    if (k.style) style.Parse(k.style);
    EXPECT_EQ(style.m_logFont.lfHeight, k.height);
    EXPECT_STREQ(style.m_logFont.lfFaceName, k.face);
    EXPECT_EQ(style.m_logFont.lfWeight, k.weight);
    EXPECT_EQ(style.m_logFont.lfItalic, k.italic);
    EXPECT_EQ(style.m_logFont.lfUnderline, k.underline);
    EXPECT_EQ(style.m_logFont.lfStrikeOut, k.strikeout);
    EXPECT_EQ(style.m_color, k.color);
  }
}

TEST(SpanStyle, FormatReadsBack) {
  CSpanStyle style;
  style.Parse("font: 14pt Book Antiqua; font-weight: normal; font-style: italic: strikeout; "
              "text-decoration: underline; color: rgb(10,20,30)");
  LOGFONTA points = style.m_logFont;
  // Format expects whole points while Parse stores tenths, so 140 has to become 14 first.
  points.lfHeight /= 10;
  const std::string text = static_cast<const char *>(CSpanStyle::Format(points, style.m_color));
  EXPECT_EQ(text, "font: 14pt Book Antiqua; font-weight: normal; font-style: italic: strikeout; "
                  "text-decoration: underline; color: rgb(10,20,30)");
  CSpanStyle back;
  back.Parse(text.c_str());
  // Compares every byte of the structure, including those after the face name's terminator, so
  // Parse has to leave these in the same state for the same style.
  EXPECT_EQ(std::memcmp(&back.m_logFont, &style.m_logFont, sizeof back.m_logFont), 0);
  EXPECT_EQ(back.m_color, style.m_color);
  LOGFONTA plain = CSpanStyle().m_logFont;
  // A negative height is written without its sign. The default weight of 700 and the absent italic
  // and underline add nothing to the text, but font and colour are written even when they are the
  // defaults.
  plain.lfHeight = -10;
  EXPECT_STREQ(CSpanStyle::Format(plain, 0), "font: 10pt Arial; color: rgb(0,0,0)");
}

// The same two paragraphs are read in three forms and must give identical runs; the fourth form,
// plain text, has no paragraphs or styles of its own.
TEST(RichText, ReadForms) {
  // The blanks before Total are character references, which survive the reading. The lower-case
  // "center" is deliberate: alignment names are case-sensitive, so that paragraph stays
  // left-aligned.
  const std::string spans = "<P Align=\"Right\"><Span Style=\"font: 12pt Times New Roman; font-weight: normal; "
                            "color: rgb(255,0,0)\">&#032;&#032;Total</Span><Span>x</Span></P><P Align=\"center\"/>";
  const std::vector<std::vector<RunView>> expected = {
      {{"  Total", 12, "Times New Roman", 400, 0, 0, 0, 0x0000FF}, {"x", 10, "Arial", 700, 0, 0, 0, 0}}, {}};
  const std::vector<int> expectedAligns = {RICH_ALIGN_RIGHT, RICH_ALIGN_LEFT};

  // 1. The markup as an encoded block on the element.
  {
    Parsed p("");
    CXMLElement *text = p.frame->AddChild("Text");
    // The block holds the markup itself, not an escaped form, so the bytes are parsed directly as
    // markup.
    text->SetBinaryAttribute(kEncodedBlockAttribute, int(spans.size()), spans.data());
    CZRTextCtrl control;
    control.ReadXml(p.frame);
    std::vector<int> aligns;
    EXPECT_EQ(Runs(*control.GetText(), &aligns), expected);
    EXPECT_EQ(aligns, expectedAligns);
  }
  // 2. P children of the frame itself; 3. markup as the Text's text.
  for (const std::string &body : {spans, TextOf(spans)}) {
    // The first body puts the P elements straight under the TextFrame; the second wraps the same
    // markup, escaped, in a Text element.
    Parsed p(body);
    CZRTextCtrl control;
    control.ReadXml(p.frame);
    std::vector<int> aligns;
    EXPECT_EQ(Runs(*control.GetText(), &aligns), expected) << body;
    EXPECT_EQ(aligns, expectedAligns);
  }
  // 4. Plain text: fields between <Var> and </Var>, default style.
  {
    Parsed p(TextOf("Sales for <Var>CURRENT LAYER</Var>"));
    CZRTextCtrl control;
    control.ReadXml(p.frame);
    EXPECT_EQ(Runs(*control.GetText()),
              (std::vector<std::vector<RunView>>{{{"Sales for " + M + "CURRENT LAYER" + M, 10, "Arial", 700, 0, 0, 0, 0}}}));
    // ExpandRun returns the run's text with the field's name and markers still in place.
    EXPECT_EQ(control.GetText()->ExpandRun(*control.GetText()->m_paragraphs[0]->m_runs[0], 1),
              control.GetText()->m_paragraphs[0]->m_runs[0]->m_strText)
        << "no report document: nothing is expanded";
  }
}

// Spans without a style of their own take the enclosing span's, and neighbouring pieces of equal
// style join into one run, fields included.
TEST(RichText, FieldsAndNestedSpans) {
  Parsed p(TextOf("<P><Span Style=\"font: 9pt Arial\"><Span>Page&#032;</Span><Var>PAGE #</Var><Span>&#009;of </Span>"
                  "<Var>" + M + "# PAGES" + M + "</Var><Other>skipped</Other></Span></P>"));
  CZRTextCtrl control;
  control.ReadXml(p.frame);
  auto runs = Runs(*control.GetText());
  ASSERT_EQ(runs.size(), 1u);
  ASSERT_EQ(runs[0].size(), 1u);
  // The plain blank after "of" is trimmed, while the one written as &#032; after "Page" stays. A
  // Var that already carries the marker bytes doesn't get a second pair, and the unknown element
  // adds nothing.
  EXPECT_EQ(runs[0][0].text, "Page " + M + "PAGE #" + M + "\tof" + M + "# PAGES" + M);
}

// The Text element itself is well-formed; it is the markup inside it that fails to parse. The
// control still has a text object, but without paragraphs, and the Picture beside it is read as
// usual.
TEST(RichText, UnparsableMarkupKeepsThePictures) {
  Parsed p(TextOf("<P><Span>broken</P>") + "<Picture T=\"1\" L=\"1\" R=\"2\" B=\"2\"/>");
  CZRTextCtrl control;
  control.ReadXml(p.frame);
  ASSERT_NE(control.GetText(), nullptr);
  EXPECT_TRUE(control.GetText()->m_paragraphs.empty());
  EXPECT_EQ(control.GetPictures().size(), 1u);
}

// Writes a control into a fresh TextFrame, as text, and reads it back.
std::string Written(const CZRTextCtrl &control) {
  CXMLDocument doc;
  CXMLTextSource source("<?xml version=\"1.0\"?><TextFrame/>");
  doc.Parse(source);
  // The caller supplies the TextFrame and the control only adds children to it, so the document
  // starts with an empty one.
  control.WriteXml(doc.FindElement("TextFrame"));
  CXMLString out;
  doc.Write(out);
  return out.GetString();
}

TEST(RichText, WhatWasReadIsWrittenBack) {
  // Covers what writing could lose: leading blanks, a trailing tab, escaped characters, fields
  // between spans, an empty paragraph, quotes, and a marker byte that has no partner.
  const std::string markup =
      "<P Align=\"Center\"><Span Style=\"font: 12pt Times New Roman; font-weight: normal; color: rgb(255,0,0)\">"
      "&#032;&#032;Sales &amp; margin &lt;net&gt;&#009;</Span><Span Style=\"font-style: italic: strikeout; "
      "text-decoration: underline\"><Span>Page&#032;</Span><Var>PAGE #</Var><Span>&#032;of&#032;</Span>"
      "<Var>DATE(dd/MM/yyyy)</Var></Span></P><P/><P Align=\"Right\"><Span>\"quoted\"</Span><Span>" + M +
      "odd</Span></P>";
  Parsed p(TextOf(markup) + "<Picture T=\"1\" L=\"2\" R=\"3\" B=\"4\"/>");
  CZRTextCtrl first;
  first.ReadXml(p.frame);
  std::vector<int> aligns;
  const auto runs = Runs(*first.GetText(), &aligns);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0][0].text, "  Sales & margin <net>\t");
  // A single marker byte encloses no field, so it is kept as an ordinary character.
  EXPECT_EQ(runs[2][1].text, M + "odd");

  const std::string text = Written(first);
  // Cuts out what lies between the TextFrame tags, since Parsed adds its own pair. The opening tag
  // is 11 characters long: 11 is added to reach the content and subtracted again from its length.
  Parsed again(text.substr(text.find("<TextFrame>") + 11, text.rfind("</TextFrame>") - text.find("<TextFrame>") - 11));
  CZRTextCtrl second;
  second.ReadXml(again.frame);
  std::vector<int> aligns2;
  EXPECT_EQ(Runs(*second.GetText(), &aligns2), runs) << text;
  EXPECT_EQ(aligns2, aligns);
  ASSERT_EQ(second.GetPictures().size(), 1u);
  EXPECT_EQ(second.GetPictures()[0]->GetRect(), CRect(2, 1, 3, 4));
  // And once more: the written form is settled.
  EXPECT_EQ(Written(second), text);

  // Nothing read, nothing written; pictures alone write only themselves.
  CZRTextCtrl empty;
  EXPECT_EQ(Written(empty).find("<Text>"), std::string::npos);
  Parsed onlyEmpty("<P/><P Align=\"Right\"/>");
  CZRTextCtrl noRuns;
  // The paragraphs exist but hold no runs, which counts as no text when writing.
  noRuns.ReadXml(onlyEmpty.frame);
  EXPECT_EQ(Written(noRuns).find("<Text>"), std::string::npos) << "without a run it would read back as plain text";
}

// Every character 10 wide; lines 20 high with the baseline 15 below the top;
// output succeeds and is recorded.
class LineDC : public CvDC {
public:
  CSize GetTextExtent(const char *, int n) override { return CSize(10 * n, 20); }
  // Zeroes the fields that are not set here, so layout can rely on no more than the height of 20
  // and the ascent of 15.
  BOOL GetTextMetrics(TEXTMETRICA *m) override {
    *m = TEXTMETRICA{};
    m->tmHeight = 20;
    m->tmAscent = 15;
    return 1;
  }
  // Returns the x where the text ends, which gives the position of the next run on the line, or -1
  // for failure. The rectangle and the tab stops are ignored, so a tab counts as one character
  // here.
  LONG TabbedTextOut(int x, int y, UINT options, const CRect *, const char *text, int n, int, const int *) override {
    // A failed output is not recorded, so outputs lists only what was drawn.
    if (fail) return -1;
    outputs.push_back({x, y, options, std::string(text, size_t(n))});
    return x + 10 * n;
  }
  UINT SetTextAlign(UINT flags) override {
    align = flags;
    return 0;
  }
  struct Out {
    int x, y;
    UINT options;
    std::string text;
    bool operator==(const Out &) const = default;
  };
  std::vector<Out> outputs;
  // Keeps the flags of the last call only, so a test sees the alignment in force at the end.
  UINT align = 0;
  bool fail = false;
};

// The y values are baselines: the top at 5 plus the ascent of 15 gives 20, and each line adds 20.
// The width of 100 holds 10 characters, so "hello world again" breaks after each blank. Five
// right-aligned characters start at 110 - 50 = 60, with the second run at 90; four centred ones
// start at 10 + (100 - 40) / 2 = 40.
TEST(RichText, LinesAlignmentAndBreaks) {
  struct Case {
    std::string markup;
    std::vector<LineDC::Out> outputs;
  };
  // A rectangle 100 wide from x 10, y 5.
  for (const Case &k : std::vector<Case>{
           {"<P><Span>hello world again</Span></P>",
            {{10, 20, 0x1004, "hello "}, {10, 40, 0x1004, "world "}, {10, 60, 0x1004, "again"}}},
           {"<P Align=\"Right\"><Span>abc</Span><Span>de</Span></P>", {{60, 20, 0x1004, "abc"}, {90, 20, 0x1004, "de"}}},
           {"<P Align=\"Center\"><Span>abcd</Span></P><P><Span>x</Span></P>",
            {{40, 20, 0x1004, "abcd"}, {10, 40, 0x1004, "x"}}},
           // A tab in an aligned paragraph starts its lines at 0.
           {"<P Align=\"Center\"><Span>a&#009;b</Span></P>", {{0, 20, 0x1004, "a\tb"}}},
           {"<P><Span>abcdefghijklmn</Span></P>", {{10, 20, 0x1004, "abcdefghij"}, {10, 40, 0x1004, "klmn"}}},
       }) {
    SCOPED_TRACE(k.markup);
    Parsed p(TextOf(k.markup));
    CZRTextCtrl control;
    control.ReadXml(p.frame);
    LineDC dc;
    EXPECT_EQ(control.Draw(&dc, CRect(10, 5, 110, 200), 0xFFFFFF, CRect(0, 0, 0, 0), -1), 1);
    EXPECT_EQ(dc.outputs, k.outputs);
    // 24 is TA_BASELINE, which is why the recorded y values are baselines and not the tops of the
    // lines.
    EXPECT_EQ(dc.align, 24u);
    // The saves and restores of the device context have to balance, or its state would leak into
    // whatever is drawn next.
    EXPECT_EQ(dc.GetSavedCount(), 0);
  }
  // A failed output ends the drawing.
  Parsed p(TextOf("<P><Span>a</Span></P><P><Span>b</Span></P>"));
  CZRTextCtrl control;
  control.ReadXml(p.frame);
  LineDC failing;
  failing.fail = true;
  // Calls the text's own Draw, not the control's, and expects the failure to come back as -1.
  EXPECT_EQ(control.GetText()->Draw(&failing, CRect(0, 0, 100, 100), -1), -1);
  // On the measuring device context every output fails.
  CvDC dc;
  // The base class stands for plain measuring: its text output reports failure, so the same path
  // is taken without the fail flag.
  EXPECT_EQ(control.GetText()->Draw(&dc, CRect(0, 0, 100, 100), -1), -1);
}

}  // namespace
