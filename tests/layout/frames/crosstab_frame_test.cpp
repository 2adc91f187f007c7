// The cross-tab frame: its eight sections and their links, the row-label
// layout chosen by "Layout", the pinned summary row and column (explorer
// mode only), and the "Crosstab" element read and written: attributes in
// order, defaults left out, the two fonts, the border flag carried twice,
// well-formed for xmllint.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "DataSection.h"
#include "FinancialLayout.h"
#include "FrameFixture.h"
#include "XMLDocument.h"
#include "foundation/xml_test_util.h"

namespace {

using frames_test::FrameFixture;
using Attributes = std::vector<std::pair<std::string, std::string>>;

// The attributes come out in list order, so comparing the result with an expected vector checks
// their order as well as their names and values.
Attributes AttributesOf(const CXMLElement *pElement) {
  Attributes out;
  for (const CXMLAttribute *a = pElement->GetFirstAttribute(); a; a = a->GetNext())
    out.emplace_back(a->GetName(), a->GetValueText());
  return out;
}

// Takes direct children in document order and keeps repeated names, so two Font and three Rect
// children each show up in the result.
std::vector<std::string> ChildNames(const CXMLElement *pElement) {
  std::vector<std::string> out;
  for (const CXMLElement *p = pElement->GetFirstChild(); p; p = p->GetNextSibling())
    out.push_back(xmltest::AsStd(p->GetName()));
  return out;
}

// A report part with a ChartLayout element to read from and write into.
struct Xml {
  CXMLDocument doc;
  CXMLElement *layout = nullptr;
  // A constructor cannot use the ASSERT macros, which return from the function, so a body that
  // fails to parse is reported here and the test runs on.
  explicit Xml(const std::string &body = "") {
    EXPECT_TRUE(xmltest::ParseText(doc, "<?xml version=\"1.0\"?><ChartLayout>" + body + "</ChartLayout>"));
    // The pointer leads into doc, so it is good for as long as this object lives, and a copy of
    // the struct must not be made.
    layout = doc.FindElement("ChartLayout");
  }
  // Null when the body or the writer put no such element in, so callers assert on it before they
  // use it.
  CXMLElement *Crosstab() { return layout->FindChild("Crosstab"); }
  std::string Text() { return xmltest::WriteText(doc); }
};

// Reads the element into an attached frame.
void Read(FrameFixture<> &f, const std::string &element) {
  // The parsed document dies when this function returns, so whatever a test checks afterwards must
  // be held by the frame itself. The frame has to be attached first, because reading may replace
  // one of its sections. A failed assertion leaves this function but not the calling test.
  Xml in(element);
  ASSERT_NE(in.Crosstab(), nullptr);
  f.frame->ReadXml(in.Crosstab(), 0);
}

TEST(CrosstabFrame, IsASectionFrameOfEightLinkedSections) {
  FrameFixture<> f;
  EXPECT_EQ(f.Attach(), 0);
  CXFrame &x = *f.frame;
  EXPECT_EQ(x.GetKind(), 0x127u);
  EXPECT_TRUE(x.IsKind(FRAME_KIND_SECTION) && x.IsKind(FRAME_KIND_CROSSTAB));
  // A trailing 2 marks a summary part: R2 labels the summary row and C2 the summary column. D21 is
  // the data of the summary row under C, D12 the data of the summary column beside R, and D22 the
  // cell where the two summaries cross.
  CXSection *R = x.m_pRowLabels, *C = x.m_pColLabels, *D = x.m_pData, *R2 = x.m_pRowLabels2, *D21 = x.m_pData21,
            *C2 = x.m_pColLabels2, *D12 = x.m_pData12, *D22 = x.m_pData22;
  for (CXSection *p : {R, C, D, R2, D21, C2, D12, D22}) {
    // Stops the test at a section that was not made, since the checks below dereference all eight.
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_pAxisMaps, x.GetAxisMaps());
  }
  // As the table shows, a horizontal master is the section in the same column of the grid and a
  // vertical master the one in the same row. D12, for example, has C2 as its horizontal and D as
  // its vertical master.
  struct Links {
    CXSection *section, *left, *right, *above, *below, *horz, *vert, *partner;
    BOOL summaryPart;
  };
  // Neighbour links need not be mutual: C has R on its left, yet R has nothing on its right. D21,
  // D12 and D22 have no neighbours at all and hang on their two masters alone. The four sections
  // without masters are the ones that are not summary parts.
  const Links links[] = {
      {R, nullptr, nullptr, C, R2, nullptr, nullptr, C, 0},   {C, R, C2, nullptr, nullptr, nullptr, nullptr, R, 0},
      {D, R, C2, C, R2, nullptr, nullptr, nullptr, 0},        {R2, nullptr, nullptr, D, nullptr, R, nullptr, C, 1},
      {D21, nullptr, nullptr, nullptr, nullptr, D, R2, nullptr, 1}, {C2, D, nullptr, nullptr, nullptr, nullptr, C, R, 1},
      {D12, nullptr, nullptr, nullptr, nullptr, C2, D, nullptr, 1}, {D22, nullptr, nullptr, nullptr, nullptr, C2, R2, nullptr, 1},
  };
  for (size_t i = 0; i < std::size(links); ++i) {
    SCOPED_TRACE(i);
    const Links &l = links[i];
    EXPECT_EQ(l.section->m_pLeft, l.left);
    EXPECT_EQ(l.section->m_pRight, l.right);
    EXPECT_EQ(l.section->m_pAbove, l.above);
    EXPECT_EQ(l.section->m_pBelow, l.below);
    EXPECT_EQ(l.section->m_pHorzMaster, l.horz);
    EXPECT_EQ(l.section->m_pVertMaster, l.vert);
    EXPECT_EQ(l.section->m_pFloatPartner, l.partner);
    EXPECT_EQ(l.section->m_bSummaryPart, l.summaryPart);
  }
  // The data sections' row and column labels.
  const std::pair<CXSection *, std::pair<CXSection *, CXSection *>> grid[] = {
      {D, {R, C}}, {D21, {R2, C}}, {D12, {R, C2}}, {D22, {R2, C2}}};
  for (const auto &[data, labels] : grid) {
    EXPECT_EQ(static_cast<CXDataSection *>(data)->m_pRowLabels, labels.first);
    EXPECT_EQ(static_cast<CXDataSection *>(data)->m_pColumnLabels, labels.second);
  }
}

// Codes 1 and 2 both give the financial layout and differ in whether it skips summaries. An
// unknown code such as 7 ends up as the standard layout with code 0, just like a missing
// attribute.
TEST(CrosstabFrame, LayoutCodesChooseTheRowLabelLayout) {
  struct Case {
    const char *layout;  // null: no attribute
    bool financial;
    int code;
  };
  const Case cases[] = {{"1", true, 1}, {"2", true, 2}, {"7", false, 0}, {"0", false, 0}, {nullptr, false, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.layout ? c.layout : "none");
    FrameFixture<> f;
    f.Attach();
    // Start from the other kind, so every read replaces or keeps a layout.
    f.frame->SetLayoutCode(c.financial ? 0 : 2);
    Read(f, c.layout ? std::string("<Crosstab Layout=\"") + c.layout + "\"/>" : "<Crosstab/>");
    CXFrame &x = *f.frame;
    // Looked up after the read, because the read may have put a new object in place of the row
    // labels; a pointer taken earlier could be stale.
    auto *pFinancial = dynamic_cast<CXFinancialLayout *>(x.m_pRowLabels);
    EXPECT_EQ(pFinancial != nullptr, c.financial);
    EXPECT_EQ(x.GetLayoutCode(), c.code);
    EXPECT_EQ(x.IsStandardLayout(), !c.financial);
    if (pFinancial) {
      // Of the two financial codes, 1 skips the summaries and 2 keeps them.
      EXPECT_EQ(pFinancial->GetSkipSummaries(), c.code == 1);
    }
    // The new layout takes the old one's place in every link and has the maps.
    EXPECT_EQ(x.m_pRowLabels->m_pAxisMaps, x.GetAxisMaps());
    // The other sections hold plain pointers to the row labels, so after a replacement each one
    // has to be pointed at the new object. A link that was missed would still hold the old address
    // and differ from m_pRowLabels here.
    EXPECT_EQ(x.m_pColLabels->m_pLeft, x.m_pRowLabels);
    EXPECT_EQ(x.m_pRowLabels2->m_pHorzMaster, x.m_pRowLabels);
    EXPECT_EQ(static_cast<CXDataSection *>(x.m_pData)->m_pRowLabels, x.m_pRowLabels);
    EXPECT_EQ(static_cast<CXDataSection *>(x.m_pData12)->m_pRowLabels, x.m_pRowLabels);
    EXPECT_EQ(x.m_pRowLabels->m_pAbove, x.m_pColLabels);
  }
}

TEST(CrosstabFrame, AFreshFrameWritesItsIndentAutoIndentAndBothFonts) {
  FrameFixture<> f;
  f.Attach();
  Xml out;
  f.frame->WriteXml(out.layout);
  CXMLElement *pCrosstab = out.Crosstab();
  ASSERT_NE(pCrosstab, nullptr);
  // A fresh frame has automatic indenting off while a missing attribute reads as true, so the
  // false has to be written or it would be lost on the next read. The indent setting appears even
  // at its starting value of 2.
  const Attributes expected = {{"IndentSetting", "2"}, {"AutoIndent", "false"}, {"RowFont", "true"}, {"ColFont", "true"}};
  EXPECT_EQ(AttributesOf(pCrosstab), expected);
  EXPECT_EQ(ChildNames(pCrosstab), (std::vector<std::string>{"Font", "Font", "Rect", "Rect", "Rect"}));
  // FindChild gives the first Font, the row font. An untouched font writes its type and none of
  // its face or weight.
  EXPECT_EQ(AttributesOf(pCrosstab->FindChild("Font")), (Attributes{{"Type", "font"}}));
  std::string messages;
  EXPECT_EQ(xmltest::Xmllint(out.Text(), "fresh_crosstab", &messages), 0) << messages;
}

TEST(CrosstabFrame, AnElementReadIsWrittenBackAttributeForAttributeWithoutDefaults) {
  struct Case {
    const char *in, *out;  // out null: the same as in
  };
  // The sides are all different in the first two rectangles, so a swapped side or a swapped pair
  // of rectangles shows up in the comparison.
  const std::string rects = "<Rect T=\"1\" B=\"2\" L=\"3\" R=\"4\"/><Rect T=\"5\" B=\"6\" L=\"7\" R=\"8\"/>"
                            "<Rect T=\"0\" B=\"0\" L=\"0\" R=\"0\"/>";
  // The two fonts differ in which attribute they carry, so exchanging the row and column font
  // would be noticed.
  const std::string fonts = "<Font Type=\"font\" FontName=\"Courier New\"/><Font Type=\"font\" Weight=\"700\"/>";
  // The settings that have a default are given other values here, so none may be dropped on
  // writing. DrawBorder and FrameVisible agree because both carry the same flag.
  const std::string full =
      "<Crosstab FirstRow=\"3\" FirstCol=\"2\" FloatingRowBoundary=\"1\" IndentSetting=\"4\" Layout=\"2\" "
      "SummaryRow=\"All rows\" SummaryCol=\"All columns\" DrawBorder=\"false\" ShowSummaryRow=\"false\" "
      "ShowSummaryCol=\"false\" LabelGridSettings=\"false\" DataGridSettings=\"false\" "
      "RowDetailGridSettings=\"false\" ColDetailGridSettings=\"false\" AutoIndent=\"false\" "
      "UserSummaryRow=\"true\" UserSummaryCol=\"true\" ShowSets=\"true\" ShowSummaryBreakdown=\"false\" "
      "SetsPatternIndex=\"3\" RowFont=\"true\" ColFont=\"true\" FrameSelected=\"false\" FrameVisible=\"false\">" +
      fonts + rects + "<DisplayPattern PatternIndex=\"4\"/></Crosstab>";
  // Defaults spelled out are left out; a missing AutoIndent reads as true.
  const std::string defaults =
      "<Crosstab FloatingRowBoundary=\"-1\" IndentSetting=\"2\" Layout=\"0\" DrawBorder=\"true\" "
      "ShowSummaryRow=\"1\" AutoIndent=\"TRUE\" UserSummaryRow=\"false\" ShowSets=\"false\" "
      "ShowSummaryBreakdown=\"true\" SetsPatternIndex=\"7\">" + rects + "</Crosstab>";
  // Both fonts are written although the input had none, each with nothing but its type. The
  // input's "1" and "TRUE" count as true and therefore vanish as defaults.
  const std::string defaultsOut = "<Crosstab IndentSetting=\"2\" RowFont=\"true\" ColFont=\"true\">"
                                  "<Font Type=\"font\"/><Font Type=\"font\"/>" + rects + "</Crosstab>";
  // An indent setting of 0 is not written.
  const std::string noIndent = "<Crosstab IndentSetting=\"0\" Layout=\"1\" RowFont=\"true\" ColFont=\"true\">" +
                               fonts + rects + "</Crosstab>";
  const std::string noIndentOut =
      "<Crosstab Layout=\"1\" RowFont=\"true\" ColFont=\"true\">" + fonts + rects + "</Crosstab>";
  // The cases borrow the character data of the strings above, which must stay alive and unchanged
  // until the loop ends.
  const Case cases[] = {{full.c_str(), nullptr},
                        {defaults.c_str(), defaultsOut.c_str()},
                        {noIndent.c_str(), noIndentOut.c_str()}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.in);
    FrameFixture<> f;
    f.Attach();
    Read(f, c.in);
    // The expected text goes through the same parser, so trees are compared rather than bytes.
    Xml out, expected(c.out ? c.out : c.in);
    f.frame->WriteXml(out.layout);
    ASSERT_NE(out.Crosstab(), nullptr);
    xmltest::ExpectSameTree(expected.Crosstab(), out.Crosstab(), "Crosstab");
    std::string messages;
    EXPECT_EQ(xmltest::Xmllint(out.Text(), "crosstab_round_trip", &messages), 0) << messages;
  }
}

TEST(CrosstabFrame, SetsPatternIndexIsSevenWhenAbsent) {
  FrameFixture<> f;
  f.Attach();
  // Set to another value first, so that the 7 below must come from the read and not be left over
  // from construction.
  f.frame->m_nSetsPatternIndex = 2;
  Read(f, "<Crosstab/>");
  EXPECT_EQ(f.frame->GetSetsPatternIndex(), 7);
  EXPECT_EQ(f.frame->m_bShowSets, 0);
  EXPECT_EQ(f.frame->GetSummaryBreakdown(), 1);
}

TEST(CrosstabFrame, EachFontSetToTrueTakesTheNextFontChild) {
  struct Case {
    const char *element;
    const char *rowFace, *columnFace;
  };
  // The row font is served first, then the column font, each taking the next unread Font child.
  // With ColFont alone the first child goes to the columns; with both flags and a single child the
  // rows get it and the columns stay at Arial.
  const Case cases[] = {
      {"<Crosstab ColFont=\"true\"><Font FontName=\"Courier New\"/></Crosstab>", "Arial", "Courier New"},
      {"<Crosstab RowFont=\"1\" ColFont=\"true\"><Font FontName=\"Courier New\"/><Font FontName=\"Times New "
       "Roman\"/></Crosstab>",
       "Courier New", "Times New Roman"},
      {"<Crosstab RowFont=\"true\" ColFont=\"true\"><Font FontName=\"Courier New\"/></Crosstab>", "Courier New",
       "Arial"},
      // Fonts set to true without a child to read keep the default.
      {"<Crosstab RowFont=\"true\"/>", "Arial", "Arial"},
      {"<Crosstab RowFont=\"true\" ColFont=\"true\"/>", "Arial", "Arial"},
      // A child without its flag is not read.
      {"<Crosstab><Font FontName=\"Courier New\"/></Crosstab>", "Arial", "Arial"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.element);
    FrameFixture<> f;
    f.Attach();
    Read(f, c.element);
    EXPECT_STREQ(f.frame->m_rowFont.GetLogFontRef().lfFaceName, c.rowFace);
    EXPECT_STREQ(f.frame->m_columnFont.GetLogFontRef().lfFaceName, c.columnFace);
  }
}

// Both attributes set one flag and FrameVisible is applied last, so it wins when they disagree:
// DrawBorder false with FrameVisible true gives a border. When FrameVisible is absent, the value
// from DrawBorder stands. Writing gives both attributes for a hidden border and neither for a
// shown one.
TEST(CrosstabFrame, TheBaseBorderFlagIsReadAfterDrawBorder) {
  struct Case {
    const char *attributes;
    BOOL border;
    Attributes written;
  };
  const Case cases[] = {
      {"", 1, {}},
      {"DrawBorder=\"false\"", 0, {{"DrawBorder", "false"}, {"FrameVisible", "false"}}},
      {"FrameVisible=\"false\"", 0, {{"DrawBorder", "false"}, {"FrameVisible", "false"}}},
      {"DrawBorder=\"false\" FrameVisible=\"true\"", 1, {}},
      {"DrawBorder=\"true\" FrameVisible=\"0\"", 0, {{"DrawBorder", "false"}, {"FrameVisible", "false"}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.attributes);
    FrameFixture<> f;
    f.Attach();
    Read(f, std::string("<Crosstab ") + c.attributes + "/>");
    EXPECT_EQ(f.frame->GetBorder(), c.border);
    Xml out;
    f.frame->WriteXml(out.layout);
    // The element also carries indent and font attributes, so the two border attributes are picked
    // out, still in written order.
    Attributes border;
    for (const auto &a : AttributesOf(out.Crosstab()))
      if (a.first == "DrawBorder" || a.first == "FrameVisible") border.push_back(a);
    EXPECT_EQ(border, c.written);
  }
}

// Rows and columns each ending in their summary.
class Summaries : public FrameFixture<> {
public:
  // The last argument is the index of the summary entry, here the third and last on either axis.
  Summaries() {
    Nest(0, {"Road", "City", "Bikes"}, 2);
    Nest(1, {"Road", "Wheels", "Parts"}, 2);
  }
  // Counts the lines a label section has laid out, which is how a test sees where a summary went.
  int Lines(CXSection *pSection) { return Labels(pSection).GetLines().GetCount(); }
};

TEST(CrosstabFrame, SummariesArePinnedInExplorerModeOnly) {
  for (const bool explorer : {false, true}) {
    SCOPED_TRACE(explorer);
    Summaries f;
    f.SetExplorer(explorer);
    f.Attach();
    f.frame->RebuildSectionMaps();
    CXFrame &x = *f.frame;
    EXPECT_EQ(x.CanFloatSummaryRow(), explorer);
    EXPECT_EQ(x.CanFloatSummaryColumn(), explorer);
    // An argument that is neither the row axis 0 nor the column axis 1 gets 1 in both modes.
    EXPECT_EQ(x.CanFloatSummary(2), 1);
    // The floating state, the visibility and the label lines are checked after a drawing, since
    // that is when the summaries are placed.
    x.DrawFrame(&f.dc, CRect(0, 0, FrameFixture<>::kWidth, FrameFixture<>::kHeight));
    EXPECT_EQ(x.GetFloatingSummaryRow(), explorer);
    EXPECT_EQ(x.GetFloatingSummaryColumn(), explorer);
    for (CXSection *p : {x.m_pRowLabels2, x.m_pData21, x.m_pColLabels2, x.m_pData12, x.m_pData22})
      EXPECT_EQ(p->m_bVisible, explorer);
    // The pinned summaries leave the label layouts and get their own lines.
    EXPECT_EQ(f.Lines(x.m_pRowLabels), explorer ? 2 : 3);
    EXPECT_EQ(f.Lines(x.m_pColLabels), explorer ? 2 : 3);
    // Each axis has three entries, so the two label sections share them as 2 and 1 when the
    // summary is pinned, and as 3 and 0 when it is not.
    EXPECT_EQ(f.Lines(x.m_pRowLabels2), explorer ? 1 : 0);
    EXPECT_EQ(f.Lines(x.m_pColLabels2), explorer ? 1 : 0);
  }
}

TEST(CrosstabFrame, SummariesStayInTheGridWhereTheyCannotBePinned) {
  struct Case {
    const char *what;
    BOOL showRow;
    int layout;
    BOOL row, column;
  };
  // Neither the hidden summary row nor the financial layout affects the columns, whose summary can
  // be pinned in all three cases. The first case answers 1 without a call to SetExplorer, so the
  // fixture's document starts out in explorer mode.
  const Case cases[] = {{"shown, standard", 1, 0, 1, 1},
                        {"summary row not shown", 0, 0, 0, 1},
                        {"financial rows", 1, 1, 0, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Summaries f;
    f.Attach();
    f.frame->SetLayoutCode(c.layout);
    f.frame->SetSummaryShown(0, c.showRow);
    // The maps are rebuilt after the layout and the shown flag have been set, so that the answers
    // below reflect both.
    f.frame->RebuildSectionMaps();
    EXPECT_EQ(f.frame->CanFloatSummaryRow(), c.row);
    EXPECT_EQ(f.frame->CanFloatSummaryColumn(), c.column);
  }
  // Rows whose first entry is nested two deep have no trailing summary to pin.
  FrameFixture<> crossed;
  crossed.Cross(0, {"Bikes", "Parts"}, {"Road", "City"});
  crossed.Attach();
  crossed.frame->RebuildSectionMaps();
  EXPECT_EQ(crossed.frame->CanFloatSummaryRow(), 0);
}

// Unlike a single chart, which writes the flag as false in explorer mode, the cross-tab leaves it
// out unless it is true.
TEST(CrosstabFrame, TheCompoundFlagIsWrittenInExplorerModeOnly) {
  for (const bool explorer : {false, true})
    for (const BOOL compound : {0, 1}) {
      SCOPED_TRACE(testing::Message() << explorer << compound);
      FrameFixture<> f;
      f.SetExplorer(explorer);
      f.Attach();
      f.frame->SetCompound(compound);
      Xml out;
      f.frame->WriteXml(out.layout);
      const Attributes attributes = AttributesOf(out.Crosstab());
      const bool written = explorer && compound;
      // When written, the flag has to be the very first attribute. The lookup by name below also
      // rules out that it turns up further back when it should be absent.
      EXPECT_EQ(!attributes.empty() && attributes.front() == std::make_pair(std::string("FrameCompoundChart"),
                                                                              std::string("true")),
                written);
      EXPECT_EQ(out.Crosstab()->FindAttribute("FrameCompoundChart") != nullptr, written);
    }
}

// The layouts are made from the requested entries, while each section's own first entry is back at
// 0 afterwards. Drawing must therefore not move the position the sections had before.
TEST(CrosstabFrame, DrawingFromAnEntryKeepsTheFirstLinesOfTheLayouts) {
  FrameFixture<> f;
  f.SetExplorer(false);
  f.Nest(0, {"Road", "City", "Wheels", "Parts"});
  f.Nest(1, {"Road", "City", "Wheels"});
  f.Attach();
  f.frame->RebuildSectionMaps();
  CXFrame &x = *f.frame;
  f.Labels(x.m_pRowLabels).SetFirst(0);
  f.Labels(x.m_pColLabels).SetFirst(0);
  // The page's first row is 2 and its first column 1.
  const CRect page(0, 0, FrameFixture<>::kWidth, FrameFixture<>::kHeight);
  x.Draw(&f.dc, &page, 2, 1);
  // Gives the member index of the first line laid out, or -1 for an empty layout, which matches
  // neither expected value and so fails the check instead of reading a missing head.
  auto firstMember = [&](CXSection *p) {
    auto &lines = const_cast<CPtrList &>(f.Labels(p).GetLines());
    return lines.IsEmpty() ? -1 : static_cast<CXLabelLine *>(lines.GetHead())->nMember;
  };
  EXPECT_EQ(firstMember(x.m_pRowLabels), 2);
  EXPECT_EQ(firstMember(x.m_pColLabels), 1);
  EXPECT_EQ(f.Labels(x.m_pRowLabels).GetFirst(), 0);
  EXPECT_EQ(f.Labels(x.m_pColLabels).GetFirst(), 0);
}

}  // namespace
