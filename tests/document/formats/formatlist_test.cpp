// The format list: the default format, lookups and their fallbacks,
// registration, measure formats, the built-in palettes and drops.
#include <gtest/gtest.h>

#include <string>

#include "FormatList.h"
#include "FormatTestContext.h"
#include "MainApp.h"

namespace {

// Each test starts with a fresh context and list. Atoms and palettes are shared state inside the
// list, so ids and counts in a test depend on the order of its calls. Tests that count palettes or
// atoms have the default format built first, because it takes palette index 0 and adds atoms of
// its own.
class FormatListTest : public testing::Test {
 protected:
  // Declared before the list, which is given its address: members are built in this order and
  // destroyed in reverse, so the context outlives the list.
  FormatTestContext context;
  CFormatList list{&context};

  // Expected sample text comes from the formatter itself, so the palette checks don't hard-code
  // how the locale writes one million.
  CString Sample(int type) {
    CString text;
    GetDefaultLocaleFormatter()->FormatValue(1000000.0, type, 0, text);
    return text;
  }
  // Owner -1 means no palette owns the atom, which lets equal requests share one. Only the weight
  // varies, so two calls with the same weight give the same id and add a reference each.
  DWORD PlainFont(int weight) {
    LOGFONTA lf{};
    lf.lfHeight = -13;
    lf.lfWeight = weight;
    return list.NewFontAtom(lf, 0, 0, -1);
  }
};

TEST_F(FormatListTest, DefaultFormatHoldsTheDefaultAtoms) {
  ASSERT_TRUE(list.HasDefaultFormat());
  CFormatPalette *def = list.GetDefaultFormat();
  ASSERT_EQ(list.GetPalette(0), def);
  EXPECT_STREQ(def->GetName(), "Default format");
  EXPECT_STREQ(def->GetSample(), "1000000");
  CPatternAtom *pattern = list.GetPatternAtom(def->GetEntryId(ENTRY_PATTERN2));
  EXPECT_EQ(pattern->GetStyle(), 0);
  EXPECT_EQ(pattern->GetBackground(), 0xFFFFFFu);
  // An owner index is the index of the owning palette, and the default format is palette 0.
  EXPECT_EQ(pattern->GetOwnerIndex(), 0);
  EXPECT_EQ(def->GetEntryId(ENTRY_PATTERN), def->GetEntryId(ENTRY_PATTERN2));
  CFontAtom *font = list.GetFontAtom(def->GetEntryId(ENTRY_FONT));
  EXPECT_EQ(font->GetLogFontRef().lfHeight, -13);
  EXPECT_EQ(font->GetLogFontRef().lfWeight, 400);
  EXPECT_STREQ(font->GetLogFontRef().lfFaceName, "Arial");
  // At 96 dots per inch a height of 13 pixels is 13 * 72 / 96 = 9.75 points, which rounds to 10.
  EXPECT_EQ(font->GetPointSize(), 10);
  CAlignAtom *align = list.GetAlignAtom(def->GetEntryId(ENTRY_ALIGN));
  EXPECT_EQ(align->GetRow(), 0);
  EXPECT_EQ(align->GetColumn(), 1);
  EXPECT_EQ(align->GetValue(), 2);
  CNumFormatAtom *number = list.GetMeasureNumberAtom(0);
  EXPECT_EQ(number->GetType(), 0);
  EXPECT_EQ(number->GetOwnerIndex(), 0);
  // The whole mask is compared, so an unexpected extra bit fails as well as a lacking one.
  EXPECT_EQ(def->GetPresence(), PRESENT_FONT | PRESENT_FONT2 | PRESENT_PATTERN | PRESENT_PATTERN2 |
                                    PRESENT_ALIGN | PRESENT_NUMBER);
}

TEST_F(FormatListTest, AlternateFontIsItalicOnlyInExplorerMode) {
  for (BOOL explorer : {1, 0}) {
    FormatTestContext ctx;
    // Set before the default format is created, since the alternate font is made along with it.
    // Each mode therefore needs its own context and list.
    ctx.m_explorer = explorer;
    CFormatList formats(&ctx);
    formats.CreateDefaultFormat();
    DWORD id = formats.GetAlternateFontId();
    ASSERT_NE(id, kNoAtom);
    // The alternate font keeps an atom apart from the default font in both modes, even where it
    // isn't italic.
    EXPECT_NE(id, formats.GetDefaultFormat()->GetEntryId(ENTRY_FONT));
    EXPECT_EQ(formats.GetFontAtom(id)->GetLogFontRef().lfItalic, explorer ? 1 : 0) << explorer;
  }
}

TEST_F(FormatListTest, NoModelNoDefaultFormat) {
  context.m_hasModel = 0;
  EXPECT_FALSE(list.HasDefaultFormat());
  EXPECT_EQ(list.GetDefaultFormat(), nullptr);
}

TEST_F(FormatListTest, UnknownIdentifiersFallBack) {
  list.HasDefaultFormat();
  CFormat *format = context.m_collections.NewFormat();
  DWORD formatId = list.AddFormat(format);
  // The format bit 0x80000000 combined with index 0, the first format added.
  EXPECT_EQ(formatId, 0x80000000u);
  EXPECT_EQ(list.GetFormat(formatId), format);
  // In turn: the empty id, the index just past the only format, an index far outside, and an id
  // without the format bit. Callers get the base format for these rather than null.
  for (DWORD id : {kNoFormat, 0x80000001u, 0x80000009u, 0x40000000u})
    EXPECT_EQ(list.GetFormat(id), list.GetBaseFormat()) << std::hex << id;

  PlainFont(700);
  // The default font, the alternate font and the bold one just added.
  ASSERT_EQ(list.GetAtomCount(ATOM_FONT), 3);
  CFontAtom *defaultFont = list.GetFontAtom(list.GetDefaultFormat()->GetEntryId(ENTRY_FONT));
  // With three fonts, index 5 is out of range, and 0x08000000 lacks the font bit. Both are
  // answered like the empty id.
  for (DWORD id : {kNoAtom, 0x40000005u, 0x08000000u}) EXPECT_EQ(list.GetFontAtom(id), defaultFont) << std::hex << id;
  EXPECT_EQ(list.GetAtom(kNoAtom), list.GetPatternAtom(kNoAtom)) << "-2 is tested as a pattern first";
  // An id with no kind bit gives null here, unlike the typed lookups, which fall back to a default
  // atom.
  EXPECT_EQ(list.GetAtom(0x00000001), nullptr);

  // Number atoms: an index out of range gives the generic format, an empty
  // identifier the current measure's.
  context.m_measureId = 7;
  DWORD seven = list.NewNumberAtom(6, 7, 2, 0, nullptr);
  // The key is the measure id. With measure 7 current, the empty id now leads to this entry and
  // its type 6, while measure 99 has no entry and gets the generic one under key 0.
  list.GetDefaultFormat()->SetAtom(seven, 7);
  ASSERT_EQ(list.GetAtomCount(ATOM_NUMBER), 2);
  EXPECT_EQ(list.GetNumberAtom(0x20000009)->GetType(), 0);
  EXPECT_EQ(list.GetNumberAtom(kNoAtom)->GetType(), 6);
  EXPECT_EQ(list.GetNumberAtom(seven)->GetDecimals(), 2);
  EXPECT_EQ(list.GetMeasureNumberAtom(99)->GetType(), 0) << "unknown measure: the generic entry";
}

TEST_F(FormatListTest, WithoutUsableNumberEntryAFreshAutomaticAtom) {
  list.HasDefaultFormat();
  // Removes the generic entry under key 0, the last fallback of the measure lookup, so the list
  // has to supply a new atom instead of returning null.
  list.GetDefaultFormat()->ClearAtom(ATOM_NUMBER, 0);
  CNumFormatAtom *atom = list.GetMeasureNumberAtom(0);
  ASSERT_NE(atom, nullptr);
  EXPECT_EQ(atom->GetType(), 0);
  EXPECT_EQ(atom->GetDecimals(), 0);
}

TEST_F(FormatListTest, EqualPlainAtomsShareOwnedOnesDoNot) {
  list.HasDefaultFormat();
  DWORD a = PlainFont(700);
  DWORD b = PlainFont(700);
  EXPECT_EQ(a, b);
  EXPECT_EQ(list.GetFontAtom(a)->GetRefCount(), 2);
  LOGFONTA lf = list.GetFontAtom(a)->GetLogFontRef();
  // The same font as before, yet a new atom. Palette updates overwrite owned atoms in place, so
  // sharing one with plain users would change their look too.
  DWORD owned = list.NewFontAtom(lf, 0, 0, 4);
  EXPECT_NE(owned, a);
  EXPECT_EQ(list.GetFontAtom(owned)->GetOwnerIndex(), 4);
  EXPECT_TRUE(list.GetFontAtom(owned)->IsOwned());
  DWORD p1 = list.NewPatternAtom(3, 1, 2, -1), p2 = list.NewPatternAtom(3, 1, 2, -1);
  EXPECT_EQ(p1, p2);
  EXPECT_NE(list.NewPatternAtom(3, 1, 3, -1), p1);
  EXPECT_EQ(list.NewAlignAtom(1, 1, 1, -1), list.NewAlignAtom(1, 1, 1, -1));
  // The failure value is kNoFormat, not kNoAtom, although an atom was to be registered.
  EXPECT_EQ(list.RegisterAtom(nullptr), kNoFormat);
  EXPECT_EQ(a & kIdKindMask, kFontAtomBit);
  EXPECT_EQ(p1 & kIdKindMask, kPatternAtomBit);
}

TEST_F(FormatListTest, MeasureFormatTextsGiveBuiltInTypes) {
  struct Case {
    const char *text;
    BOOL found;
    // The part before the tilde selects the type and the part after it gives the decimals:
    // "#,##0.00~2" is type 6 with 2 decimals. Counts of 12 and -3 come back as 0, as does a text
    // with no tilde. "Currency", "Automatic" and the empty text are not found.
    int type, decimals;
  } const cases[] = {
      {"#,##0.00~2", 1, 6, 2}, {"0.00E+00~2", 1, 17, 2}, {"0.000e+00~3", 1, 22, 3}, {"Currency~12", 0, 0, 0},
      {"0~12", 1, 2, 0},       {"General", 1, 1, 0},     {"$#,##0.00M", 1, 46, 0},  {"Automatic", 0, 0, 0},
      {"", 0, 0, 0},           {"0%~-3", 1, 11, 0},
  };
  for (const Case &c : cases) {
    // Reset for each case so that a result left by the previous one can't satisfy the checks.
    int type = 0, decimals = 0;
    EXPECT_EQ(list.ParseMeasureFormat(c.text, type, decimals), c.found) << c.text;
    if (c.found) {
      EXPECT_EQ(type, c.type) << c.text;
      EXPECT_EQ(decimals, c.decimals) << c.text;
    }
  }
}

TEST_F(FormatListTest, MeasuresGetTheirNumberFormatsAndTheBaseFormatFollows) {
  CLocaleFormatter euro;
  context.m_measures = {{7, "#,##0.00~2"}, {8, "Currency~2"}, {9, "0.0%~1"}};
  context.m_hasCurrencies = 1;
  // Only measure 9 has a formatter of its own; measure 7 must fall back to the default locale
  // formatter.
  context.m_formatters[9] = &euro;
  list.InitMeasureNumberFormats();
  CFormatPalette *def = list.GetDefaultFormat();
  EXPECT_EQ(list.GetMeasureNumberAtom(7)->GetType(), 6);
  EXPECT_EQ(list.GetMeasureNumberAtom(7)->GetDecimals(), 2);
  // "Currency~2" doesn't parse to a built-in type, so measure 8 gets no entry of its own.
  EXPECT_FALSE(def->HasNumberFormatFor(8));
  EXPECT_EQ(list.GetMeasureNumberAtom(9)->GetFormatter(), &euro);
  EXPECT_EQ(list.GetMeasureNumberAtom(7)->GetFormatter(), GetDefaultLocaleFormatter());
  EXPECT_EQ(list.GetMeasureNumberAtom(9)->GetOwnerIndex(), 0);
  CFormat *base = list.GetBaseFormat();
  EXPECT_TRUE(base->IsAdopted());
  // Compared by address: the adopted base format uses the default format's own atom map, not a
  // copy, so a change to one shows in the other.
  EXPECT_EQ(&base->GetAtoms(), &def->GetAtoms());
  EXPECT_EQ(base->GetPresence(), def->GetPresence());

  FormatTestContext none;
  none.m_hasMeasureCollection = false;
  CFormatList noMeasures(&none);
  noMeasures.InitMeasureNumberFormats();
  // Without a measure collection the base format is left on its own.
  EXPECT_FALSE(noMeasures.GetBaseFormat()->IsAdopted());
}

TEST_F(FormatListTest, BuiltInPalettesAreInstalledFromTheirDescriptions) {
  list.HasDefaultFormat();
  list.InstallBuiltInPalettes();
  ASSERT_EQ(list.GetPaletteCount(), 7);
  // The order matters: these positions are the palette indexes, which the table below and the
  // atoms' owner indexes rely on.
  const char *names[] = {"Default format", "Default style", "Hidden style", "Bad News", "Good News",
                         "Low Automatic Exceptions", "High Automatic Exceptions"};
  for (int i = 0; i < 7; ++i) EXPECT_STREQ(list.GetPalette(i)->GetName(), names[i]);

  // Colors are COLORREF values with red in the low byte, so 0x0000FF is red and 0x008000 is green.
  // The last two palettes carry no number format and show the literal sample.
  struct Expect {
    int index, weight, italic;
    COLORREF color;
    int style;
    COLORREF background;
    int numberType;  // -1: none
    CString sample;
  } const expected[] = {
      {1, 400, 0, 0x000000, 0, 0xFFFFFF, 1, Sample(1)},   {2, 400, 0, 0x000000, 0, 0xFFFFFF, 1, Sample(1)},
      {3, 700, 0, 0x0000FF, 1, 0xC0C0C0, 9, Sample(9)},   {4, 700, 1, 0x008000, 0, 0xFFFFFF, 9, Sample(9)},
      {5, 700, 0, 0x0000FF, 0, 0xFFFFFF, -1, "1000000"}, {6, 700, 0, 0x008000, 0, 0xFFFFFF, -1, "1000000"},
  };
  for (const Expect &e : expected) {
    CFormatPalette *p = list.GetPalette(e.index);
    CFontAtom *font = list.GetFontAtom(p->GetEntryId(ENTRY_FONT));
    EXPECT_EQ(p->GetEntryId(ENTRY_FONT2), p->GetEntryId(ENTRY_FONT));
    EXPECT_EQ(font->GetLogFontRef().lfWeight, e.weight) << e.index;
    EXPECT_EQ(font->GetLogFontRef().lfItalic, e.italic) << e.index;
    EXPECT_EQ(font->GetColor(), e.color) << e.index;
    EXPECT_EQ(font->GetPointSize(), 10);
    EXPECT_EQ(font->GetOwnerIndex(), e.index);
    CPatternAtom *pattern = list.GetPatternAtom(p->GetEntryId(ENTRY_PATTERN));
    EXPECT_EQ(pattern->GetStyle(), e.style) << e.index;
    EXPECT_EQ(pattern->GetBackground(), e.background) << e.index;
    EXPECT_EQ(pattern->GetOwnerIndex(), e.index);
    CAlignAtom *align = list.GetAlignAtom(p->GetEntryId(ENTRY_ALIGN));
    EXPECT_EQ(align->GetValue(), 2);
    EXPECT_EQ(align->GetOwnerIndex(), e.index);
    // Checks both directions: the bit must be set where a type is expected and clear where
    // numberType is -1.
    EXPECT_EQ((p->GetPresence() & PRESENT_NUMBER) != 0, e.numberType >= 0) << e.index;
    if (e.numberType >= 0) {
      CNumFormatAtom *number = list.GetNumberAtom(p->GetNumberFormat(0));
      EXPECT_EQ(number->GetType(), e.numberType) << e.index;
      EXPECT_EQ(number->GetOwnerIndex(), e.index);
    }
    EXPECT_STREQ(p->GetSample(), e.sample) << e.index;
  }
  // If type 9 happened to print the plain literal, the sample checks above couldn't tell a
  // formatted sample from an unformatted one.
  EXPECT_STRNE(Sample(9), "1000000") << "the sample is formatted, not the literal";
}

TEST_F(FormatListTest, InstallingAgainUpdatesInPlace) {
  list.HasDefaultFormat();
  // A report that already carries "Bad News", plain black and without a number format.
  FormatSpec own;
  own.font.SetDefault();
  // Only the font kinds are marked present, so the pattern and number format found after the
  // install must come from the built-in description.
  own.presence = PRESENT_FONT | PRESENT_FONT2;
  ASSERT_EQ(list.AddPalette("Bad News", own), 0);
  ASSERT_EQ(list.GetPaletteCount(), 2);
  // Taken before the install, to show afterwards that the palette still refers to the same atom.
  DWORD fontId = list.GetPalette(1)->GetEntryId(ENTRY_FONT);
  list.InstallBuiltInPalettes();
  ASSERT_EQ(list.GetPaletteCount(), 7) << "Bad News keeps its place, the five others are added";
  CFormatPalette *bad = list.GetPalette(1);
  EXPECT_STREQ(bad->GetName(), "Bad News");
  EXPECT_EQ(bad->GetEntryId(ENTRY_FONT), fontId) << "the font atom is overwritten in place";
  EXPECT_EQ(list.GetFontAtom(fontId)->GetColor(), 0x0000FFu);
  EXPECT_EQ(list.GetNumberAtom(bad->GetNumberFormat(0))->GetType(), 9);
  EXPECT_EQ(list.GetPatternAtom(bad->GetEntryId(ENTRY_PATTERN))->GetStyle(), 1);

  // A second install must change nothing: the pattern ids and the atom count stay the same.
  // Palette 0 is left out, so palette i is found at position i - 1.
  std::vector<DWORD> before;
  for (int i = 1; i < 7; ++i) before.push_back(list.GetPalette(i)->GetEntryId(ENTRY_PATTERN));
  int atoms = list.GetAtomCount(ATOM_PATTERN);
  list.InstallBuiltInPalettes();
  EXPECT_EQ(list.GetPaletteCount(), 7);
  EXPECT_EQ(list.GetAtomCount(ATOM_PATTERN), atoms);
  for (int i = 1; i < 7; ++i) EXPECT_EQ(list.GetPalette(i)->GetEntryId(ENTRY_PATTERN), before[size_t(i - 1)]);
}

TEST_F(FormatListTest, AutomaticExceptionPalettesKeepTheirNumberFormat) {
  list.HasDefaultFormat();
  FormatSpec withNumber;
  withNumber.number.SetType(12);
  withNumber.number.SetDecimals(3);
  withNumber.presence = PRESENT_NUMBER;
  withNumber.sample = "12.000%";
  ASSERT_EQ(list.AddPalette("High Automatic Exceptions", withNumber), 0);
  list.InstallBuiltInPalettes();
  CFormatPalette *high = list.FindPalette("High Automatic Exceptions");
  ASSERT_EQ(high, list.GetPalette(1));
  CNumFormatAtom *number = list.GetNumberAtom(high->GetNumberFormat(0));
  // The built-in description has no number format, so the palette's own type 12 with 3 decimals
  // survives. The sample doesn't: "12.000%" gives way to the built-in literal.
  EXPECT_EQ(number->GetType(), 12);
  EXPECT_EQ(number->GetDecimals(), 3);
  EXPECT_STREQ(high->GetSample(), "1000000");
  EXPECT_EQ(list.GetFontAtom(high->GetEntryId(ENTRY_FONT))->GetColor(), 0x008000u) << "the font is updated";

  FormatSpec again;
  again.number.SetType(9);
  again.presence = PRESENT_NUMBER;
  // Although this spec brings a number format of type 9, the palette already has one and keeps
  // type 12. The other kinds follow the spec's presence bits.
  list.UpdatePalette("High Automatic Exceptions", again, 1);
  EXPECT_EQ(list.GetNumberAtom(high->GetNumberFormat(0))->GetType(), 12);
  EXPECT_FALSE(high->GetPresence() & PRESENT_FONT) << "a kind the spec lacks is dropped";
}

TEST_F(FormatListTest, PaletteNamesAndAdds) {
  list.HasDefaultFormat();
  FormatSpec spec;
  // An empty name is refused with code 2 and adds nothing; a successful add returns 0.
  EXPECT_EQ(list.AddPalette("", spec), 2);
  EXPECT_EQ(list.GetPaletteCount(), 1);
  list.SetPalette("Default format", spec);
  EXPECT_EQ(list.GetPaletteCount(), 2) << "palette 0 is never matched";
  // The name search ignores case and, unlike SetPalette, does consider palette 0, so it finds the
  // default format ahead of its namesake at index 1.
  EXPECT_EQ(list.FindPalette("dEFAULT fORMAT"), list.GetPalette(0));
  EXPECT_EQ(list.FindPalette("nothing"), nullptr);
  EXPECT_STREQ(list.GetPalette(1)->GetSample(), "1000000");
}

TEST_F(FormatListTest, DropsEmptyOnlyOwnedSlotsTheyFree) {
  list.HasDefaultFormat();
  DWORD palette = list.NewFontAtom(LOGFONTA{}, 5, 0, 3);
  // This was the only reference, so the slot is emptied. The id then behaves like an unknown one.
  list.DropFontAtom(palette);
  EXPECT_EQ(list.GetFontAtom(palette), list.GetFontAtom(kNoAtom)) << "slot emptied: the default answers";
  DWORD def = list.GetDefaultFormat()->GetEntryId(ENTRY_FONT);
  list.DropFontAtom(def);
  EXPECT_EQ(list.GetFontAtom(def)->GetOwnerIndex(), 0) << "the default format's atoms stay";
  DWORD shared = PlainFont(900);
  // The second request raises the count to 2. The first drop below leaves 1, and only the second
  // frees the slot, after which the default font's weight of 400 answers.
  PlainFont(900);
  list.DropFontAtom(shared);
  EXPECT_EQ(list.GetFontAtom(shared)->GetLogFontRef().lfWeight, 900) << "still referenced";
  list.DropFontAtom(shared);
  EXPECT_EQ(list.GetFontAtom(shared)->GetLogFontRef().lfWeight, 400);
  // Neither id names an existing atom; dropping them has to pass without effect.
  list.DropPatternAtom(kNoAtom);
  list.DropNumberAtom(0x2000FFFF);
}

TEST_F(FormatListTest, SavingFlagEmptiesTheUseSetsWhenCleared) {
  list.SetSaving(1);
  EXPECT_TRUE(list.IsSaving());
  // The sets are keyed by id, and null values are enough here because only the counts are checked.
  list.GetFormatsToSave()[0x80000001] = nullptr;
  list.GetAtomsToSave()[0x40000001] = nullptr;
  list.GetPalettesToSave()[1] = nullptr;
  list.GetExceptionsToSave()[2] = nullptr;
  // Clearing the flag also clears what was marked, so the next save doesn't write items used only
  // by this one.
  list.SetSaving(0);
  EXPECT_FALSE(list.IsSaving());
  EXPECT_EQ(list.GetFormatsToSave().GetCount(), 0);
  EXPECT_EQ(list.GetAtomsToSave().GetCount(), 0);
  EXPECT_EQ(list.GetPalettesToSave().GetCount(), 0);
  EXPECT_EQ(list.GetExceptionsToSave().GetCount(), 0);
}

TEST_F(FormatListTest, MeasureAndMemberQueriesGoToTheModel) {
  EXPECT_EQ(list.GetMeasureId(), -1);
  context.m_measureId = 12;
  EXPECT_EQ(list.GetMeasureId(), 12);
  context.m_memberFormats[{0, 3}] = 0x80000002;
  EXPECT_EQ(list.GetMemberFormatId(0, 3, 0, 0), 0x80000002u);
  // A lookup without a stored format gives the empty id, which GetFormat then turns into the base
  // format.
  EXPECT_EQ(list.GetMemberFormatId(0, -1, 0, 0), kNoFormat);
  // With no context at all, the queries must still return their empty answers.
  CFormatList orphan(nullptr);
  EXPECT_EQ(orphan.GetMeasureId(), -1);
  EXPECT_EQ(orphan.GetFormat(0x80000000), nullptr) << "no factories: no base format either";
}

}  // namespace
