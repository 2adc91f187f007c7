// The cell painter over the sample report's format list: which font it
// selects (own entries, entries of a format named by id, the summary fonts),
// the pattern brush and colours, alignment, the presence tests, and the
// device context put back as it was; and the frame's default cell size
// measured from the report's default font.
#include <gtest/gtest.h>

#include <initializer_list>

#include "Datagrid/axis/report_axes_fixture.h"
#include "Exceptions.h"
#include "FormatList.h"
#include "FormatPainter.h"
#include "MainApp.h"
#include "MainDoc.h"
#include "MeasuringDC.h"
#include "SectionFrame.h"

namespace {

using sections_test::MeasuringDC;

// Joins the sample report's format list with a device context whose selected objects and settings
// can be read back. The tests use plain TEST and build their own instance, so atoms, formats and
// selections do not carry over from one test to the next.
class Painting : public axes_test::Axes {
public:
  CFormatList &List() { return *doc->GetFormatList(); }
  DWORD Font(int height, COLORREF color = 0) {
    LOGFONTA logFont{};
    logFont.lfHeight = height;
    logFont.lfWeight = 400;
    return List().NewFontAtom(logFont, color, 0, -1);
  }
  static void Entries(CAtomArray &out, std::initializer_list<Atom> atoms) {
    for (const Atom &a : atoms) out.Add(a);
  }
  // A format holding exactly these atoms (the list keeps it).
  CFormat *Format(std::initializer_list<Atom> atoms) {
    // The entries go in through the second argument; the first collection is left empty, so
    // nothing else can supply a font or pattern.
    CAtomArray entries;
    Entries(entries, atoms);
    return List().MakeTemporaryFormat(CAtomArray(), &entries);
  }
  // The same, stored in the list: its identifier.
  DWORD FormatId(std::initializer_list<Atom> atoms) {
    CAtomArray entries;
    Entries(entries, atoms);
    // Unlike Format, this yields an identifier, which is what SetFormatId needs to reach the
    // format through the list.
    CFormat *format = List().GetContext()->GetCollectionFactory()->NewFormat();
    format->CopyAtoms(entries);
    return List().AddFormat(format);
  }
  // Reads the font selected in the device context rather than any painter member, so a check fails
  // if the painter picks a font but never selects it.
  int SelectedHeight() const { return int(dc.GetOwnObjects().font.GetLogFontRef().lfHeight); }
  MeasuringDC dc;
};

TEST(FormatPainter, TheFrameMeasuresItsDefaultCellFromTheReportsDefaultFont) {
  Painting p;
  CSectionFrame frame;
  frame.SetView(p.doc->GetMainView());
  ASSERT_TRUE(frame.BindDocument());
  CFont font;
  // A height unlike the default font's -13, so the last check can tell that measuring selected the
  // old font again.
  p.dc.SelectFontHeight(font, -21);
  frame.MeasureFont(&p.dc);
  // The default font is 10 points: -13 at 96 pixels an inch.
  EXPECT_EQ(frame.GetDefaultRowHeight(), 13);
  // The default width is six times the row height: 6 * 13 = 78.
  EXPECT_EQ(frame.GetDefaultColumnWidth(), 6 * 13);
  EXPECT_EQ(p.SelectedHeight(), -21);
}

TEST(FormatPainter, PutsTheDeviceContextBackAsItFoundIt) {
  Painting p;
  CFont font;
  // Pen, text colour, background colour and mode each get a value the painter does not use here,
  // so a setting left unrestored shows up below.
  CPen pen(0, 1, 0x445566);
  p.dc.SelectFontHeight(font, -20);
  p.dc.SelectObject(&pen);
  p.dc.SetTextColor(0x123456);
  p.dc.SetBkColor(0x654321);
  p.dc.SetBkMode(2);
  CFormat *format = p.Format({{p.Font(-16, 0x0000FF), 0},
                              {p.List().NewPatternAtom(5, 0x00FF00, 0xFF0000, -1), 0}});
  {
    // The inner block matters: the painter restores the device context when it is destroyed, so
    // the restored values can only be checked after the closing brace.
    CFormatPainter painter(p.doc.get(), &p.dc, format);
    // Must be set before ApplyFont, which then turns the atom's weight of 400 into 700.
    painter.m_bBold = 1;
    painter.ApplyFont();
    EXPECT_EQ(p.SelectedHeight(), -16);
    EXPECT_EQ(p.dc.GetOwnObjects().font.GetLogFontRef().lfWeight, 700);
    EXPECT_EQ(p.dc.GetSettings().nBkMode, 1);
    EXPECT_EQ(p.dc.GetSettings().crText, 0x0000FFu);
    LOGPEN selected{};
    ASSERT_TRUE(p.dc.GetOwnObjects().pen.GetLogPen(&selected));
    // ApplyFont also selects a pen in the font's colour, so lines drawn with the cell match its
    // text.
    EXPECT_EQ(selected.lopnColor, 0x0000FFu);
    painter.ApplyPattern();
    // The pattern's foreground replaces the text colour the font had just set, 0x0000FF becoming
    // 0x00FF00, so the order of the two calls decides the final colour.
    EXPECT_EQ(p.dc.GetSettings().crText, 0x00FF00u);
    EXPECT_EQ(p.dc.GetSettings().crBk, 0xFF0000u);
  }
  EXPECT_EQ(p.SelectedHeight(), -20);
  EXPECT_EQ(p.dc.GetSettings().crText, 0x123456u);
  EXPECT_EQ(p.dc.GetSettings().crBk, 0x654321u);
  EXPECT_EQ(p.dc.GetSettings().nBkMode, 2);
  LOGPEN restored{};
  ASSERT_TRUE(p.dc.GetOwnObjects().pen.GetLogPen(&restored));
  EXPECT_EQ(restored.lopnColor, 0x445566u);
}

TEST(FormatPainter, ChoosesTheFontOfTheEntryOrOfTheSummary) {
  Painting p;
  // Both routes get the same atoms, so a different height can only come from the route: SetFormat
  // reads entry 0 (-15), SetFormatId reads entry 1 (-16).
  const std::initializer_list<Atom> atoms = {{p.Font(-15), 0}, {p.Font(-16), 1}};
  CFormat *format = p.Format(atoms);
  const DWORD id = p.FormatId(atoms);
  CFontAtom rowFont, columnFont;
  LOGFONTA logFont{};
  logFont.lfHeight = -30;
  rowFont.SetLogFont(logFont, 0, 0);
  logFont.lfHeight = -40;
  columnFont.SetLogFont(logFont, 0, 0);
  // A summary flag outranks the format's entries, and a null summary font means the default font,
  // -13. With both flags set the row wins outright: its null font gives -13 even though a column
  // font of -40 is at hand.
  struct Case {
    const char *name;
    bool byId;
    BOOL rowSummary, columnSummary;
    CFontAtom *rowFont, *columnFont;
    int height;
  } cases[] = {
      {"own entries", false, 0, 0, nullptr, nullptr, -15},
      {"named by id: second entry", true, 0, 0, nullptr, nullptr, -16},
      {"row summary: default font", false, 1, 0, nullptr, nullptr, -13},
      {"row summary font", false, 1, 0, &rowFont, &columnFont, -30},
      {"column summary: default font", true, 0, 1, &rowFont, nullptr, -13},
      {"column summary font", false, 0, 1, nullptr, &columnFont, -40},
      {"row before column", false, 1, 1, nullptr, &columnFont, -13},
  };
  for (const Case &c : cases) {
    // Starts with no format, so the setter on the next line alone decides what is painted. The
    // cast picks the constructor that takes a collection.
    CFormatPainter painter(p.doc.get(), &p.dc, static_cast<CFormatAtomCollection *>(nullptr));
    ASSERT_TRUE(c.byId ? painter.SetFormatId(id) : painter.SetFormat(format)) << c.name;
    painter.m_bRowSummary = c.rowSummary;
    painter.m_bColumnSummary = c.columnSummary;
    painter.m_pRowSummaryFont = c.rowFont;
    painter.m_pColumnSummaryFont = c.columnFont;
    painter.ApplyFont();
    EXPECT_EQ(p.SelectedHeight(), c.height) << c.name;
  }
}

TEST(FormatPainter, SelectsAPatternBrushOnlyForPatternsOneToNineteen) {
  Painting p;
  ASSERT_EQ(GetMainApp().InitConversion(), 1);
  struct Case {
    int style, override;
    BOOL answer;
  } cases[] = {{-1, 0, 0}, {0, 0, 0}, {20, 0, 0}, {1, 0, 1}, {19, 0, 1}, {0, 7, 1}, {0, 25, 0}};
  for (const Case &c : cases) {
    // Reset for each case, so a refused pattern can be seen to leave the text colour untouched.
    p.dc.SetTextColor(0x111111);
    CFormat *format = p.Format({{p.List().NewPatternAtom(c.style, 0x00FF00, 0xFF0000, -1), 0}});
    CFormatPainter painter(p.doc.get(), &p.dc, format);
    painter.m_nPatternOverride = c.override;
    EXPECT_EQ(painter.ApplyPattern(), c.answer) << c.style << " " << c.override;
    const int index = c.override ? c.override : c.style;
    if (c.answer) {
      // Compares pointers: the painter selects the application's own brush, not a copy of it.
      EXPECT_EQ(p.dc.GetSettings().pBrush, GetMainApp().GetPatternBrush(index)) << index;
    }
    // Only the format's own pattern sets the colours.
    EXPECT_EQ(p.dc.GetSettings().crText, c.answer && !c.override ? 0x00FF00u : 0x111111u) << index;
  }
}

TEST(FormatPainter, ReadsAlignmentAndTellsWhetherTheFormatHasFontsOfItsOwn) {
  Painting p;
  // The first three arguments come back as GetAlignment(0), (1) and (2): here 2, 0 and 1.
  const DWORD align = p.List().NewAlignAtom(2, 0, 1, -1);
  CFormat *cellFont = p.Format({{p.Font(-15), 0}, {align, 0}});
  CFormat *labelFont = p.Format({{p.Font(-16), 1}});
  CFormatPainter painter(p.doc.get(), &p.dc, cellFont);
  EXPECT_EQ(painter.GetAlignment(0), 2);
  EXPECT_EQ(painter.GetAlignment(1), 0);
  EXPECT_EQ(painter.GetAlignment(2), 1);
  EXPECT_TRUE(painter.HasCellFontPresence());
  EXPECT_FALSE(painter.HasLabelPresence());
  // Replacing the format on a live painter must refresh the presence answers too: entry 0 counts
  // as the cell font, entry 1 as the label font.
  painter.SetFormat(labelFont);
  EXPECT_FALSE(painter.HasCellFontPresence());
  EXPECT_TRUE(painter.HasLabelPresence());
  // A format that adopts another table has no font of its own.
  CAtomArray shared;
  shared.Append(labelFont->GetAtoms());
  CFormat *adopted = p.Format({});
  // Both presence flags are passed and the table does hold a font, yet both answers stay false,
  // because the atoms are adopted rather than the format's own.
  adopted->Adopt(shared, PRESENT_FONT | PRESENT_FONT2);
  painter.SetFormat(adopted);
  EXPECT_FALSE(painter.HasCellFontPresence());
  EXPECT_FALSE(painter.HasLabelPresence());
}

TEST(FormatPainter, ALabelMatchedByAnExceptionDrivenFromTheOtherAxisTakesItsPalette) {
  Painting p;
  p.Nest(0, {"Road", "City"});
  CNestingGroup *years = p.Group(0);
  for (const char *year : {"2024", "2025"}) years->AppendRoot(NewTreeMember(p.Category(year, "Years"), 0));
  // The exception is driven from axis 0, so axis 1 needs entries of its own before a label on the
  // other axis can be matched.
  ASSERT_NE(p.Axis(1).CreateNestFor(years), nullptr);
  CFormatList &list = p.List();
  FormatSpec spec;
  LOGFONTA logFont{};
  logFont.lfHeight = -50;
  spec.font.SetLogFont(logFont, 0x0000FF, 0);
  spec.presence = PRESENT_FONT | PRESENT_FONT2;
  ASSERT_EQ(list.AddPalette("Loud", spec), 0);
  // Driven by the first row: every value matches.
  auto *definition = new CZRException(p.doc.get());
  definition->SetName("Everything");
  definition->SetDrivingLine(p.A().GetMemberKey(0, 0, 0));
  auto *range = new CZRExceptRange;
  // The range finds its palette by name, so this must equal the name given to AddPalette above.
  range->m_strStyle = "Loud";
  range->m_dLow = -1e300;
  range->m_dHigh = 1e300;
  definition->AddRange(range);
  list.AddException(definition);
  CFormat *format = p.Format({{p.Font(-15), 0}});
  // Being in the list is not enough: the format must name the definition for the current measure.
  // The plain format below omits this and keeps its -15.
  format->AddExceptUsed("Everything", DWORD(list.GetMeasureId()));
  CFormat *plain = p.Format({{p.Font(-15), 0}});

  // Only a level 0 label on the axis that does not drive the exception takes the palette's -50. An
  // outer level, the driving axis or index -1 falls back to the format's own -15.
  struct Case {
    const char *name;
    CFormat *format;
    int axis, index, level;
    int height;
  } cases[] = {
      {"column label", format, 1, 1, 0, -50},
      {"outer level", format, 1, 1, 1, -15},
      {"the driving axis itself", format, 0, 1, 0, -15},
      {"format without the definition", plain, 1, 1, 0, -15},
      {"no such entry", format, 1, -1, 0, -15},
  };
  for (const Case &c : cases) {
    CFormatPainter painter(p.doc.get(), &p.dc, c.format);
    // Has to come before ApplyFont, which selects whatever font the exception has put in place.
    painter.ApplyException(c.axis, c.index, c.level);
    painter.ApplyFont();
    EXPECT_EQ(p.SelectedHeight(), c.height) << c.name;
  }
}

TEST(FormatPainter, WithoutAFormatLeavesTheDeviceContextAlone) {
  Painting p;
  CFont font;
  p.dc.SelectFontHeight(font, -20);
  for (CMainDoc *pDoc : {p.doc.get(), static_cast<CMainDoc *>(nullptr)}) {
    // The identifier is one this test never added, and the second pass has no document either, so
    // construction, both apply calls and the alignment query must all cope with having nothing to
    // look up.
    CFormatPainter painter(pDoc, &p.dc, DWORD(0x80001234u));
    painter.SetFormat(nullptr);
    painter.ApplyFont();
    EXPECT_FALSE(painter.ApplyPattern());
    EXPECT_EQ(p.SelectedHeight(), -20);
    EXPECT_EQ(painter.GetAlignment(2), 0);
  }
}

}  // namespace
