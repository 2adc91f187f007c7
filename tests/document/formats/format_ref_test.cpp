// Format references: formats derived from a base, atoms made with the right
// owner, the Format attribute and the one number format of a grid; and cell
// formats: merged row and column formats, their cache and release, and the
// data server's number format.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Exceptions.h"
#include "FormatList.h"
#include "FormatRef.h"
#include "FormatTestContext.h"
#include "ZRValue.h"

namespace {

// A grid of row and column members with formats, a current row and the
// data server's format per cell.
class GridContext : public FormatTestContext {
 public:
  // Axis 0 holds the rows and axis 1 the columns; other axes have no members.
  int GetDisplayMemberCount(int axis) override { return axis == 0 ? m_rows : axis == 1 ? m_columns : 0; }
  int GetCurrentPosition(int axis) override { return axis == 0 ? m_currentRow : -1; }
  // Counts the question even when there is no answer, so a test can tell a server that was not
  // asked from one that had nothing for the cell.
  BOOL GetServerCellFormat(int row, int column, DWORD &id) override {
    ++m_serverAsks;
    auto it = m_serverFormats.find({row, column});
    if (it == m_serverFormats.end()) return 0;
    id = it->second;
    return 1;
  }
  int m_rows = 0, m_columns = 0, m_currentRow = -1, m_serverAsks = 0;
  std::map<std::pair<int, int>, DWORD> m_serverFormats;
};

class FormatRefTest : public testing::Test {
 protected:
  // Called for its effect on the list; the result is not needed. The list is complete by then, as
  // members are built before this body runs.
  FormatRefTest() { list.HasDefaultFormat(); }
  GridContext context;
  // Declared after context, whose address it gets, so it is also destroyed before it.
  CFormatList list{&context};

  CNumFormatAtom *Number(DWORD formatId, DWORD measure) {
    CFormatRef ref(&list, formatId);
    // The cast relies on the kind asked for: with ATOM_NUMBER the atom is a number format.
    return static_cast<CNumFormatAtom *>(ref.GetAtom(ATOM_NUMBER, measure));
  }
  // A new format whose font is a plain font of the given weight.
  DWORD FormatWithFont(int weight, DWORD key = 0) {
    CFormatRef ref(&list, kNoFormat);
    // NewFormat also makes ref refer to the new format, so GetFormat below returns that one.
    DWORD id = ref.NewFormat();
    LOGFONTA lf{};
    lf.lfWeight = weight;
    ref.GetFormat()->SetAtom(list.NewFontAtom(lf, 0, 0, -1), key);
    return id;
  }
  int FontWeight(CFormatAtomCollection *format, int entry = ENTRY_FONT) {
    // Looks the font up by its id, so tests can tell by the weight alone which format a font came
    // from.
    return list.GetFontAtom(format->GetEntryId(entry))->GetLogFontRef().lfWeight;
  }
  // A member format of a measure-name number format of that type.
  DWORD MeasureNameFormat(const char *name) { return CFormatRef(&list, kNoFormat).NewNumberFormat(name); }
};

TEST_F(FormatRefTest, WriteFormatAttributeWritesTheIndexAndMarksTheSavedFormat) {
  CFormatRef ref(&list, kNoFormat);
  DWORD stored = ref.NewFormat();
  // The high bit marks a format id and the rest is the index in the list, so the first format made
  // here is 0x80000000.
  ASSERT_EQ(stored, 0x80000000u);
  CXMLDocument xml;
  CXMLElement *element = xml.GetRoot()->AddChild("Category");
  CFormatRef::WriteFormatAttribute(element, 0x80000004);
  EXPECT_STREQ(element->GetAttribute("Format", ""), "4");
  EXPECT_EQ(list.GetFormatsToSave().GetCount(), 0) << "nothing is saved now";

  // WriteFormatAttribute is static and gets no list. From here until SetSaving(0) this list is the
  // one GetSavingList returns, and the one in which used formats are noted.
  list.SetSaving(1);
  CFormatRef::WriteFormatAttribute(element, stored);
  CFormatRef::WriteFormatAttribute(element, 0x80000004);  // no such format: written, not saved
  void *format = nullptr;
  EXPECT_TRUE(list.GetFormatsToSave().Lookup(stored, format));
  EXPECT_EQ(format, list.GetFormat(stored));
  EXPECT_EQ(list.GetFormatsToSave().GetCount(), 1);
  // Ending the save also empties the collected formats, so nothing is carried over into the next
  // one.
  list.SetSaving(0);
  EXPECT_EQ(list.GetFormatsToSave().GetCount(), 0);
  EXPECT_EQ(CFormatList::GetSavingList(), nullptr);
}

TEST_F(FormatRefTest, NumberFormatsNamedByMeasureFormatTexts) {
  context.m_measureId = 7;
  const int formats = list.GetFormatCount();
  DWORD id = MeasureNameFormat("0.00%~2");
  ASSERT_NE(id, kNoFormat);
  EXPECT_EQ(list.GetFormatCount(), formats + 1);
  CFormatAtomCollection *format = list.GetFormat(id);
  EXPECT_EQ(format->GetAtoms()[ENTRY_NUMBER].key, 0u) << "for any measure";
  CNumFormatAtom *atom = Number(id, 7);
  EXPECT_EQ(atom->GetType(), 13);
  EXPECT_EQ(atom->GetDecimals(), 2);
  // Owner -2 marks an atom made from a format name, against -1 for a plain one. The grid and
  // server lookups tested below treat the two differently.
  EXPECT_EQ(atom->GetOwnerIndex(), -2);
  EXPECT_TRUE(atom->IsOwned());

  EXPECT_EQ(MeasureNameFormat("Currency~2"), kNoFormat);
  EXPECT_EQ(list.GetFormatCount(), formats + 1) << "no format made for an unknown name";

  // A base that already has a number format for the current measure is kept.
  CFormatRef ref(&list, kNoFormat);
  DWORD base = ref.NewFormat();
  // The arguments are type, measure, decimals and formatter, so this is type 4 for measure 7, the
  // current one.
  ref.AddNumberAtom(4, 7, 0, nullptr);
  EXPECT_EQ(CFormatRef(&list, kNoFormat).NewNumberFormat("0.00%~2", base), base);
  // One for another measure is not: a copy gets the named format too.
  context.m_measureId = 8;
  DWORD derived = CFormatRef(&list, kNoFormat).NewNumberFormat("#,##0~1", base);
  ASSERT_NE(derived, base);
  EXPECT_EQ(Number(derived, 7)->GetType(), 4) << "the base's entry was copied";
  // The copy now has two number entries, type 4 under measure 7 and the new type 5 under measure
  // 8, and each lookup finds its own.
  EXPECT_EQ(Number(derived, 8)->GetType(), 5);
}

TEST_F(FormatRefTest, DerivedFormatsCopyTheirBase) {
  DWORD bold = FormatWithFont(700);
  context.m_measureId = 3;
  // The default of measure 3 has two decimals, which the percent format below takes over.
  context.m_measures = {{3, "#,##0.00~2"}};
  list.InitMeasureNumberFormats();

  DWORD alternate = CFormatRef(&list, kNoFormat).NewAlternateFontFormat(bold);
  CFormatAtomCollection *format = list.GetFormat(alternate);
  EXPECT_EQ(format->GetEntryId(ENTRY_FONT), list.GetAlternateFontId());
  // Both font slots get the alternate font, so the base's weight of 700 is visible in neither.
  EXPECT_EQ(format->GetEntryId(ENTRY_FONT2), list.GetAlternateFontId());
  EXPECT_EQ(FontWeight(list.GetFormat(bold)), 700) << "the base is unchanged";

  DWORD percent = CFormatRef(&list, kNoFormat).NewPercentFormat(bold);
  EXPECT_EQ(FontWeight(list.GetFormat(percent)), 700);
  EXPECT_EQ(Number(percent, 3)->GetType(), 12);
  EXPECT_EQ(Number(percent, 3)->GetDecimals(), 2);
  EXPECT_EQ(Number(percent, 3)->GetOwnerIndex(), -1) << "a plain atom";

  DWORD measure = CFormatRef(&list, kNoFormat).NewMeasureFormat(kNoFormat, 3);
  EXPECT_EQ(Number(measure, 3)->GetType(), 6) << "the type of the measure's default";
  // The three decimals come from the argument; the default of the measure has two. Only the type
  // is taken from the default.
  EXPECT_EQ(Number(measure, 3)->GetDecimals(), 3);
  EXPECT_TRUE(list.GetFormat(measure)->HasNumberFormatFor(3));
  // The entry is made for measure 3 alone, not for any measure.
  EXPECT_FALSE(list.GetFormat(measure)->HasNumberFormatFor(0));
}

TEST_F(FormatRefTest, AtomsTakeTheOwnerOfTheirFormat) {
  FormatSpec spec;
  ASSERT_EQ(list.AddPalette("Mine", spec), 0);
  list.InitMeasureNumberFormats();  // the base format adopts the default format's table
  const DWORD plain = CFormatRef(&list, kNoFormat).NewFormat();
  struct Case {
    const char *what;
    CFormatRef ref;
    int owner;
  } cases[] = {{"plain format", CFormatRef(&list, plain), -1},
               {"palette by name, any case", CFormatRef(&list, "MINE"), list.GetPaletteCount() - 1},
               {"default format", CFormatRef(&list, "Default format"), 0},
               {"missing palette: the base format", CFormatRef(&list, "No such style"), 0}};
  // A name that is not found falls back to the base format. As that one shares the table of the
  // default format, a font added through it belongs to palette 0 as well.
  EXPECT_EQ(cases[3].ref.GetFormat(), list.GetBaseFormat());
  for (Case &c : cases) {
    // Key 1 means the second font slot. AddFontAtom makes the atom, gives it the owner of the
    // format and puts it into the slot in one step.
    DWORD id = c.ref.AddFontAtom(1);
    ASSERT_NE(id, kNoFormat) << c.what;
    CFontAtom *font = list.GetFontAtom(id);
    EXPECT_EQ(font->GetOwnerIndex(), c.owner) << c.what;
    EXPECT_EQ(c.ref.GetFormat()->GetEntryId(ENTRY_FONT2), id) << c.what;
    EXPECT_TRUE(c.ref.HasAtom(ATOM_FONT, 1)) << c.what;
    EXPECT_STREQ(font->GetLogFontRef().lfFaceName, "Arial") << "a copy of the default font";
  }
  // A state font: a new font in the slot, italic exactly for state 1.
  CFormatRef ref(&list, plain);
  // The loop above gave this format a second font only, so its first slot is still empty and the
  // state font has to be made.
  EXPECT_FALSE(ref.HasAtom(ATOM_FONT, 0));
  CFontAtom *italic = ref.GetFontForState(1, 0);
  ASSERT_NE(italic, nullptr);
  EXPECT_EQ(italic->GetLogFontRef().lfItalic, 1);
  EXPECT_TRUE(ref.HasAtom(ATOM_FONT, 0));
  EXPECT_EQ(list.GetFontAtom(ref.GetFormat()->GetEntryId(ENTRY_FONT)), italic);
  // A fresh format, because the first slot of the other one already holds the italic font.
  CFormatRef other(&list, CFormatRef(&list, kNoFormat).NewFormat());
  EXPECT_EQ(other.GetFontForState(2, 0)->GetLogFontRef().lfItalic, 0);
}

TEST_F(FormatRefTest, AtomsByKindAndSlot) {
  CFormatRef ref(&list, kNoFormat);
  ref.NewFormat();
  DWORD pattern2 = list.NewPatternAtom(3, 0x0000FF, 0xFFFFFF, -1);
  ref.GetFormat()->SetAtom(pattern2, 1);
  // Stored under measure 5 only, so the table below expects nothing for measure 0.
  ref.AddNumberAtom(9, 5, 0, nullptr);
  DWORD align = list.NewAlignAtom(1, 2, 3, -1);
  ref.GetFormat()->SetAtom(align, 0);
  EXPECT_EQ(ref.GetAtom(ATOM_PATTERN, 1), list.GetPatternAtom(pattern2));
  // GetAtom gives the default atom for an empty slot and null only for an unknown kind. Whether a
  // slot is filled can therefore be learned only from HasAtom.
  EXPECT_EQ(ref.GetAtom(ATOM_PATTERN, 0), list.GetPatternAtom(kNoAtom)) << "an empty slot gives the default";
  EXPECT_EQ(static_cast<CNumFormatAtom *>(ref.GetAtom(ATOM_NUMBER, 5))->GetType(), 9);
  EXPECT_EQ(ref.GetAtom(ATOM_ALIGN, 0), list.GetAlignAtom(align));
  EXPECT_EQ(ref.GetAtom(7, 0), nullptr);
  struct Case {
    int kind;
    DWORD key;
    BOOL present;
  } cases[] = {{ATOM_PATTERN, 1, 1}, {ATOM_PATTERN, 0, 0}, {ATOM_FONT, 0, 0}, {ATOM_FONT, 1, 0},
               {ATOM_NUMBER, 5, 1},  {ATOM_NUMBER, 0, 0},  {ATOM_ALIGN, 0, 1}, {9, 0, 0}};
  for (const Case &c : cases) EXPECT_EQ(ref.HasAtom(c.kind, c.key), c.present) << c.kind << "/" << c.key;
}

TEST_F(FormatRefTest, GridNumberFormat) {
  // Member formats by type name; "" for a member without a measure-name
  // format.
  struct Case {
    const char *what;
    std::vector<const char *> rows, columns;
    BOOL useCurrentRow;
    int currentRow;
    // The last member looked at answers, provided all of them have a format of one family. With
    // "#,##0.00" and "$#,##0" on the rows that is row 1; a percent format beside a plain number
    // gives none. With several rows, one row without a format passes the question to the columns.
    int axis, member;  // whose atom answers; -1: none
  } cases[] = {
      {"rows of two families", {"#,##0.00", "0.0%"}, {"", ""}, 0, -1, -1, 0},
      {"rows of one family", {"#,##0.00", "$#,##0"}, {"", ""}, 0, -1, 0, 1},
      {"a row without one: the columns answer", {"#,##0.00", ""}, {"0", "0.0"}, 0, -1, 1, 1},
      {"the row family holds for the columns", {"#,##0.00", ""}, {"0%", "0.0%"}, 0, -1, -1, 0},
      {"a single row", {"0.0%"}, {"", "0"}, 0, -1, 0, 0},
      {"a single column", {"", "0"}, {"0.0%"}, 0, -1, 1, 0},
      {"the current row", {"0", "0.0%", ""}, {"", ""}, 1, 1, 0, 1},
      {"no current row: the first", {"0", "0.0%", ""}, {"", ""}, 1, -1, 0, 0},
      {"the current row has none", {"0", "0.0%", ""}, {"", ""}, 1, 2, -1, 0},
      {"no columns", {"0"}, {}, 0, -1, -1, 0},
  };
  for (const Case &c : cases) {
    // The map is keyed by axis and position, so entries of a longer case would otherwise remain
    // for a shorter one.
    context.m_memberFormats.clear();
    context.m_rows = int(c.rows.size());
    context.m_columns = int(c.columns.size());
    context.m_currentRow = c.currentRow;
    for (int axis = 0; axis < 2; ++axis) {
      const auto &names = axis == 0 ? c.rows : c.columns;
      for (int i = 0; i < int(names.size()); ++i)
        if (*names[i]) context.m_memberFormats[{axis, i}] = MeasureNameFormat(names[i]);
    }
    // These formats are kept for any measure, so measure 0 finds them. Comparing pointers shows
    // that the very atom of that member is returned, not an equal one.
    CNumFormatAtom *expected = c.axis < 0 ? nullptr : Number(context.m_memberFormats.at({c.axis, c.member}), 0);
    EXPECT_EQ(CFormatRef(&list, kNoFormat).GetGridNumberFormat(c.useCurrentRow), expected) << c.what;
  }
  // A plain number format (not made from a measure's format name) does not count.
  context.m_memberFormats.clear();
  context.m_rows = context.m_columns = 1;
  CFormatRef ref(&list, kNoFormat);
  context.m_memberFormats[{0, 0}] = ref.NewFormat();
  // This atom has owner -1 instead of -2, and that is why a grid with a single row and column
  // still has no number format.
  ref.AddNumberAtom(6, 0, 2, nullptr);
  EXPECT_EQ(ref.GetGridNumberFormat(0), nullptr);
}

TEST_F(FormatRefTest, TemporaryFormatsCopyTheTableAndGoTogether) {
  DWORD bold = FormatWithFont(700);
  CAtomArray entries;
  DWORD pattern = list.NewPatternAtom(2, 0, 0xFFFFFF, -1);
  entries.Add(Atom{pattern, 0});
  // An empty atom in the additional entries is skipped, so it neither clears a slot nor sets a
  // presence bit.
  entries.Add(Atom{kNoAtom, 0});
  // The first table is copied, then the entries are laid over it: font from the base, pattern from
  // the entries. The list keeps the result, so the pointer is valid only until
  // ReleaseTemporaryFormats.
  CFormat *temporary = CFormatRef(&list, kNoFormat).MakeTemporaryFormat(list.GetFormat(bold)->GetAtoms(), &entries);
  ASSERT_NE(temporary, nullptr);
  EXPECT_EQ(FontWeight(temporary), 700);
  EXPECT_EQ(temporary->GetEntryId(ENTRY_PATTERN), pattern);
  EXPECT_EQ(temporary->GetPresence(), PRESENT_FONT | PRESENT_PATTERN);
  EXPECT_EQ(list.GetTemporaryFormatCount(), 1);
  list.ReleaseTemporaryFormats();
  EXPECT_EQ(list.GetTemporaryFormatCount(), 0);
}

// ---- cell formats ---------------------------------------------------------------------

TEST_F(FormatRefTest, CellFormatsOfRowAndColumnMembers) {
  // The order matters: the format made second gets the higher id, and the merge takes the higher
  // id as the later one.
  const DWORD older = FormatWithFont(300), newer = FormatWithFont(700);
  // The older format has an alignment, the newer none.
  list.GetFormat(older)->SetAtom(list.NewAlignAtom(3, 3, 3, -1), 0);
  struct Case {
    const char *what;
    DWORD row, column;
    int weight;     // of the cell format's font
    BOOL merged;    // a temporary format, else the member's own
  } cases[] = {{"neither: the base format", kNoFormat, kNoFormat, 400, 0},
               {"the row's alone", newer, kNoFormat, 700, 0},
               {"the column's alone", kNoFormat, older, 300, 0},
               {"the same on both", older, older, 300, 0},
               {"the later made wins, on the row", newer, older, 700, 1},
               {"the later made wins, on the column", older, newer, 700, 1}};
  for (const Case &c : cases) {
    // Position 0 on axis 0 is the row and on axis 1 the column, so both formats meet in cell 0, 0.
    context.m_memberFormats = {{{0, 0}, c.row}, {{1, 0}, c.column}};
    // Starts the count at 0 for each case, and no case gets a merged format cached by an earlier
    // one.
    list.ReleaseTemporaryFormats();
    CFormat *format = list.GetCellFormat(0, 0, nullptr, 0);
    ASSERT_NE(format, nullptr) << c.what;
    EXPECT_EQ(FontWeight(format), c.weight) << c.what;
    EXPECT_EQ(list.GetTemporaryFormatCount(), c.merged ? 1 : 0) << c.what;
    if (c.row == kNoFormat && c.column == kNoFormat) {
      EXPECT_EQ(format, list.GetBaseFormat());
    } else if (!c.merged) {
      // One format alone, or the same on both sides, needs no merging: the cell gets the member's
      // own format. Changing it would change the format for the member as a whole.
      EXPECT_EQ(format, list.GetFormat(c.row != kNoFormat ? c.row : c.column)) << c.what;
    } else {
      EXPECT_EQ(list.GetAlignAtom(format->GetEntryId(ENTRY_ALIGN))->GetRow(), 3) << "taken from the older";
    }
  }
  // A negative row or column is no cell and gives null, not the base format.
  EXPECT_EQ(list.GetCellFormat(-1, 0, nullptr, 0), nullptr);
  EXPECT_EQ(list.GetCellFormat(0, -1, nullptr, 0), nullptr);
}

TEST_F(FormatRefTest, MergedFormatsAreCachedUntilReleased) {
  const DWORD a = FormatWithFont(300), b = FormatWithFont(700);
  // The cells 0, 0 and 0, 1 both pair a on the row with b on the column, while 1, 2 has b on the
  // row and a on the column.
  context.m_memberFormats = {{{0, 0}, a}, {{1, 0}, b}, {{1, 1}, b}, {{0, 1}, b}, {{1, 2}, a}};
  CFormat *first = list.GetCellFormat(0, 0, nullptr, 0);
  EXPECT_EQ(list.GetCellFormat(0, 1, nullptr, 0), first) << "same pair of formats";
  // The contents would be the same, since b is the later one in either order, but the key keeps
  // row and column apart.
  EXPECT_NE(list.GetCellFormat(1, 2, nullptr, 0), first) << "the pair reversed is another key";
  EXPECT_EQ(list.GetTemporaryFormatCount(), 2);
  list.ReleaseTemporaryFormats();
  EXPECT_EQ(list.GetTemporaryFormatCount(), 0);
  CFormat *again = list.GetCellFormat(0, 0, nullptr, 0);
  // Checked by content instead of by pointer, because first is gone and the new format may lie at
  // the same address.
  EXPECT_EQ(FontWeight(again), 700);
  EXPECT_EQ(list.GetTemporaryFormatCount(), 1) << "made anew after the release";
}

TEST_F(FormatRefTest, TheServerNumberFormatReplacesDefaultAndMeasureNameFormats) {
  context.m_measureId = 4;
  context.m_measures = {{4, "#,##0~0"}};
  // The default for measure 4 is made from "#,##0", which is type 5. That is what a case shows
  // when the server's format is not used.
  list.InitMeasureNumberFormats();
  CFormatRef server(&list, kNoFormat);
  const DWORD serverId = server.NewFormat();
  server.AddNumberAtom(10, 4, 2, nullptr);
  CFormatRef plain(&list, kNoFormat);
  const DWORD plainId = plain.NewFormat();
  // A plain format for any measure. It answers for measure 4 too, and it keeps the server from
  // being asked.
  plain.AddNumberAtom(3, 0, 1, nullptr);
  const DWORD measureName = MeasureNameFormat("0.00~2");
  context.m_serverFormats = {{{0, 0}, serverId}};
  struct Case {
    const char *what;
    DWORD row;
    BYTE flags;
    int type;  // of the cell's number format for measure 4
    // Compared with the number of questions, so it also shows that the flag and the kind of format
    // are checked before the server is asked.
    BOOL asked;
  } cases[] = {{"the default format's", kNoFormat, 0x04, 10, 1},
               {"a measure-name format", measureName, 0x04, 10, 1},
               {"a plain number format stays", plainId, 0x04, 3, 0},
               {"no server flag", kNoFormat, 0x00, 5, 0},
               {"another flag", kNoFormat, 0x02, 5, 0}};
  for (const Case &c : cases) {
    context.m_memberFormats = {{{0, 0}, c.row}};
    context.m_serverAsks = 0;
    CZRValue value;
    value.SetDouble(12.5, ZRV_VALUE);
    // Set after SetDouble, so the flags of the case are the ones the list sees. Only 0x04 leads to
    // a question to the server.
    value.flags = c.flags;
    CFormat *format = list.GetCellFormat(0, 0, &value, 0);
    EXPECT_EQ(list.GetNumberAtom(format->GetNumberFormat(4))->GetType(), c.type) << c.what;
    EXPECT_EQ(context.m_serverAsks, c.asked) << c.what;
  }
  // No server format for the cell: the format stays.
  context.m_memberFormats = {{{0, 1}, kNoFormat}};
  CZRValue value;
  value.SetDouble(1, ZRV_VALUE);
  value.flags = 0x04;
  // The server is asked but knows nothing of cell 0, 1, so the base format itself comes back, not
  // a copy.
  EXPECT_EQ(list.GetCellFormat(0, 1, &value, 0), list.GetBaseFormat());
}

TEST_F(FormatRefTest, MergeAtomsCopiesThePresentAtoms) {
  context.m_measureId = 6;
  FormatSpec spec;
  spec.font.SetDefault();
  spec.font.SetItalic(1);
  // The palette holds its number format under key 0, for any measure; the merge below moves it to
  // the current measure 6.
  spec.number = CNumFormatAtom(9, 0, 0);
  // Names the parts of the spec that count. Alignment and pattern are left out, so the merge must
  // not touch those of the target.
  spec.presence = PRESENT_FONT | PRESENT_FONT2 | PRESENT_NUMBER;
  ASSERT_EQ(list.AddPalette("Style", spec), 0);
  CFormatPalette *palette = list.FindPalette("Style");
  const DWORD base = FormatWithFont(300);
  list.GetFormat(base)->SetAtom(list.NewAlignAtom(2, 2, 2, -1), 0);
  CFormat *target = list.GetFormat(base);
  const int formats = list.GetFormatCount();
  // With 0 as the last argument the target itself is changed and no new id is returned.
  EXPECT_EQ(list.MergeAtoms(target, palette, 0), kNoAtom);
  EXPECT_EQ(list.GetFormatCount(), formats);
  EXPECT_EQ(target->GetEntryId(ENTRY_FONT), palette->GetEntryId(ENTRY_FONT));
  EXPECT_EQ(target->GetEntryId(ENTRY_FONT2), palette->GetEntryId(ENTRY_FONT2));
  EXPECT_EQ(target->GetNumberFormat(6), palette->GetNumberFormat(0)) << "set for the current measure";
  EXPECT_TRUE(target->HasNumberFormatFor(6));
  EXPECT_EQ(list.GetAlignAtom(target->GetEntryId(ENTRY_ALIGN))->GetRow(), 2) << "absent in the palette: kept";
  const DWORD copy = list.MergeAtoms(target, palette, 1);
  // With 1 the target is copied first and the copy is added at the end of the list. Its index is
  // therefore the earlier count, and its id that count with the high bit set.
  ASSERT_EQ(copy, 0x80000000u | DWORD(formats));
  EXPECT_EQ(list.GetFormat(copy)->GetEntryId(ENTRY_FONT), palette->GetEntryId(ENTRY_FONT));
  EXPECT_NE(list.GetFormat(copy), target);
}

// ---- exception styles -------------------------------------------------------------------

class ExceptionStyleTest : public FormatRefTest {
 protected:
  static constexpr DWORD kMeasure = 5;
  // Every style and format here has a font weight of its own, so the weight of a cell's font tells
  // where it came from: 900, 800 and 100 are styles, 300 to 700 member formats.
  ExceptionStyleTest() {
    context.m_measureId = LONG(kMeasure);
    AddStyle("Red", 900);
    AddStyle("Green", 800);
    AddStyle("Hidden style", 100);  // never applied: the name hides, it does not style
    // The last range overlaps the one of "Newer" between 50 and 70, so a value of 60 matches both
    // definitions and shows which is tested first. The ranges in between lead to the hiding style
    // and to a palette that does not exist.
    Define("Older", {{0, 10, "Red"}, {11, 20, "Hidden style"}, {21, 30, "No such style"}, {40, 70, "Red"}});
    Define("Newer", {{50, 100, "GREEN"}});
    older = FormatWithFont(300);
    newer = FormatWithFont(700);
    list.GetFormat(older)->AddExceptUsed("Older", kMeasure);
    list.GetFormat(newer)->AddExceptUsed("Newer", kMeasure);
    otherMeasure = FormatWithFont(600);
    // The same definition, but referenced for another measure than the current one, so it must not
    // take effect.
    list.GetFormat(otherMeasure)->AddExceptUsed("Older", kMeasure + 1);
    // Made last and therefore the latest of the four formats: paired with older, its own reference
    // is tested first.
    undefined = FormatWithFont(500);
    list.GetFormat(undefined)->AddExceptUsed("Not defined", kMeasure);
  }
  void AddStyle(const char *name, int weight) {
    FormatSpec spec;
    spec.font.SetDefault();
    LOGFONTA lf = spec.font.GetLogFontRef();
    lf.lfWeight = weight;
    spec.font.SetLogFont(lf, 0, 0);
    spec.presence = PRESENT_FONT | PRESENT_FONT2;
    // ASSERT_EQ returns from the function on failure and so needs one that returns void; it could
    // not stand in the constructor.
    ASSERT_EQ(list.AddPalette(name, spec), 0);
  }
  struct Range {
    double low, high;
    const char *style;
  };
  void Define(const char *name, std::vector<Range> ranges) {
    // The definition and its ranges are handed on by pointer, the ranges to the definition and the
    // definition to the list, and are not deleted here.
    auto *definition = new CZRException(nullptr);
    definition->SetName(name);
    for (const Range &r : ranges) {
      auto *range = new CZRExceptRange;
      range->m_dLow = r.low;
      range->m_dHigh = r.high;
      range->m_strStyle = r.style;
      definition->AddRange(range);
    }
    list.AddException(definition);
  }
  DWORD older = 0, newer = 0, otherMeasure = 0, undefined = 0;
};

TEST_F(ExceptionStyleTest, AValueInARangeTakesItsStyle) {
  struct Case {
    const char *what;
    // With two formats the references of the later one are tested first. In the last case that is
    // the undefined name, and it ends the search: "Older" would match 5, but the weight stays at
    // 500.
    DWORD row, column;
    // The two paths differ at status 0. With a format on one side only, just ZRV_VALUE is tested
    // against the ranges; with both sides a status of 0 is taken as a number too. Error states are
    // tested in neither.
    BYTE status;  // 0: no value
    double x;
    // Where no style applies, this is the weight of the plain result: that of the single member,
    // or that of the later format when two are merged. The hiding style's own 100 must not appear.
    int weight;           // of the cell format's font
    const char *applied;  // the exception reference of a styled format, "" unstyled
  } cases[] = {
      {"one side: a styled range", older, kNoFormat, ZRV_VALUE, 5, 900, "Older"},
      {"one side: the column's", kNoFormat, older, ZRV_VALUE, 45, 900, "Older"},
      {"one side: the hiding style", older, kNoFormat, ZRV_VALUE, 15, 300, ""},
      {"one side: a missing palette", older, kNoFormat, ZRV_VALUE, 25, 300, ""},
      {"one side: outside every range", older, kNoFormat, ZRV_VALUE, 35, 300, ""},
      {"one side: bounds are inclusive", older, kNoFormat, ZRV_VALUE, 10, 900, "Older"},
      {"one side: not available", older, kNoFormat, ZRV_NOT_AVAILABLE, 5, 300, ""},
      {"one side: only status 1", older, kNoFormat, 0, 5, 300, ""},
      {"one side: another measure's definition", otherMeasure, kNoFormat, ZRV_VALUE, 5, 600, ""},
      {"one side: an undefined name", undefined, kNoFormat, ZRV_VALUE, 5, 500, ""},
      {"both: only the older matches", older, newer, ZRV_VALUE, 5, 900, "Older"},
      {"both: the newer wins", older, newer, ZRV_VALUE, 60, 800, "Newer"},
      {"both: the newer wins on the row too", newer, older, ZRV_VALUE, 60, 800, "Newer"},
      {"both: palette names ignore case", newer, kNoFormat, ZRV_VALUE, 99, 800, "Newer"},
      {"both: the hiding style", older, newer, ZRV_VALUE, 15, 700, ""},
      {"both: a missing palette ends the walk", older, newer, ZRV_VALUE, 25, 700, ""},
      {"both: nothing matches", older, newer, ZRV_VALUE, 200, 700, ""},
      {"both: not available", older, newer, ZRV_NOT_AVAILABLE, 5, 700, ""},
      {"both: a reserved status", older, newer, 23, 5, 700, ""},
      {"both: division by zero is no 0", older, newer, ZRV_DIVIDE_BY_ZERO, 0, 700, ""},
      {"both: status 0 is a number", older, newer, 0, 5, 900, "Older"},
      {"both: an undefined name stops", undefined, older, ZRV_VALUE, 5, 500, ""},
  };
  for (const Case &c : cases) {
    // Drops the styled copies and merged formats of the case before, so each format is made for
    // the value of its own case.
    list.ReleaseTemporaryFormats();
    context.m_memberFormats = {{{0, 0}, c.row}, {{1, 0}, c.column}};
    CZRValue value;
    value.SetDouble(c.x, ZRV_VALUE);
    // Replaces the ZRV_VALUE that SetDouble was given but leaves the number in place. The division
    // by zero with 0 would otherwise fall into the range from 0 to 10.
    value.status = c.status;
    CFormat *format = list.GetCellFormat(0, 0, &value, 0);
    ASSERT_NE(format, nullptr) << c.what;
    EXPECT_EQ(FontWeight(format), c.weight) << c.what;
    if (*c.applied) {
      ASSERT_NE(format->FindExceptUsed(kMeasure), nullptr) << c.what;
      EXPECT_STREQ(format->FindExceptUsed(kMeasure)->m_strName, c.applied) << c.what;
      EXPECT_NE(format, list.GetFormat(c.row)) << c.what << ": a styled copy, the member's format stays";
      EXPECT_NE(format, list.GetFormat(c.column)) << c.what;
    }
  }
  // Without a value no range is tested.
  list.ReleaseTemporaryFormats();
  context.m_memberFormats = {{{0, 0}, older}, {{1, 0}, newer}};
  // The formats are still merged, and the font of the later one shows; only the styling needs a
  // value.
  EXPECT_EQ(FontWeight(list.GetCellFormat(0, 0, nullptr, 0)), 700);
  context.m_memberFormats = {{{0, 0}, older}};
  // With one format and no value there is nothing to merge or to style, so the member's own format
  // is returned without a copy.
  EXPECT_EQ(list.GetCellFormat(0, 0, nullptr, 0), list.GetFormat(older));
}

TEST_F(ExceptionStyleTest, TheMergedFormatNamesTheDefinitionsItWasTestedWith) {
  context.m_memberFormats = {{{0, 0}, older}, {{1, 0}, newer}};
  CZRValue value;
  // Outside every range of both definitions, so neither ends the search. "Newer" is tested first,
  // then "Older", and the name of the latter remains in the merged format.
  value.SetDouble(200, ZRV_VALUE);
  CFormat *merged = list.GetCellFormat(0, 0, &value, 0);
  ASSERT_NE(merged->FindExceptUsed(kMeasure), nullptr);
  EXPECT_STREQ(merged->FindExceptUsed(kMeasure)->m_strName, "Older") << "the last one tested";
  CFormatRef ref(&list, kNoFormat);
  // A reference without a format has no exception and returns null instead of failing.
  EXPECT_FALSE(ref.HasException());
  EXPECT_EQ(ref.GetException(), nullptr);
  ref.SetFormat(newer);
  EXPECT_TRUE(ref.HasException());
  ASSERT_NE(ref.GetException(), nullptr);
  // The format stores only a name for the current measure; GetException looks up the definition of
  // that name in the list.
  EXPECT_STREQ(ref.GetException()->GetName(), "Newer");
}

}  // namespace
