// The FormatList element: what a save writes (only what is used, the
// default format's changed atoms), how a read renumbers atoms and formats,
// and the malformed forms a read passes over.
#include <gtest/gtest.h>

#include <string>

#include "Exceptions.h"
#include "FormatList.h"
#include "FormatTestContext.h"
#include "XMLDocument.h"

namespace {

// Without the writer's line breaks and indentation.
std::string Flat(const std::string &s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\n' || s[i] == '\r') {
      while (i + 1 < s.size() && s[i + 1] == ' ') ++i;
      continue;
    }
    out += s[i];
  }
  return out;
}

class FormatListElement : public testing::Test {
 protected:
  FormatTestContext context;
  CFormatList list{&context};

  // Reads `inner` as the FormatList element of a settings element.
  void Read(CFormatList &into, const std::string &inner) {
    CXMLDocument xml;
    xml.SetFlags(XML_FLAG_NO_DECL | XML_FLAG_FOLD_TEXT);
    std::string text = "<ReportSettings><FormatList>" + inner + "</FormatList></ReportSettings>";
    CXMLTextSource source(text.c_str());
    ASSERT_TRUE(xml.Parse(source)) << text;
    into.ReadXml(xml.GetRoot());
  }
  // A save that uses the given formats (all of them by default).
  std::string Write(CFormatList &from, std::vector<DWORD> used = {}) {
    if (used.empty())
      for (int i = 0; i < from.GetFormatCount(); ++i) used.push_back(DWORD(i) | kFormatIdBit);
    CXMLDocument out;
    CXMLElement *settings = out.GetRoot()->AddChild("ReportSettings");
    from.SetSaving(1);
    for (DWORD id : used) from.MarkFormatToSave(id);
    from.CollectSaveSets();
    from.WriteXml(settings);
    from.SetSaving(0);
    CXMLString text;
    out.Write(text);
    return Flat(static_cast<const char *>(text));
  }
  CFormatAtomCollection *Format(CFormatList &in, int index) { return in.GetFormat(DWORD(index) | kFormatIdBit); }
};

TEST_F(FormatListElement, AnAllDefaultListWritesNothingAndADefaultFormatOnlyWhenChanged) {
  list.HasDefaultFormat();
  EXPECT_EQ(Write(list).find("<FormatList"), std::string::npos);
  CFormat *format = context.m_collections.NewFormat();
  format->SetAtom(list.NewAlignAtom(1, 1, 1, -1), 0);
  list.AddFormat(format);
  std::string written = Write(list);
  EXPECT_NE(written.find("<FormatList><Format Id=\"0\"><AlignRef RefId=\"1\" Specifier=\"0\"/></Format>"),
            std::string::npos)
      << written;
  EXPECT_EQ(written.find("<DefaultFormat"), std::string::npos) << written;

  FormatTestContext boldContext;
  CFormatList bold(&boldContext);
  Read(bold, R"(<DefaultFormat><Font Type="font" Weight="700"/><Pattern Type="pattern"/></DefaultFormat>)");
  EXPECT_EQ(bold.GetFontAtom(kNoAtom)->GetLogFontRef().lfWeight, 700);
  EXPECT_NE(Write(bold).find(R"(<FormatList><DefaultFormat><Font Type="font" Weight="700"/></DefaultFormat>)"),
            std::string::npos)
      << Write(bold);
}

TEST_F(FormatListElement, ReadingTranslatesSavedIdsToTheNewOnes) {
  context.m_refIds = {{9, 1009}};
  // Atoms the list already holds move the new ones to other indexes.
  list.HasDefaultFormat();
  list.NewFontAtom(LOGFONTA{}, 0x123, 0, -1);
  Read(list, R"(
      <Format Id="3"><FontRef RefId="2" Specifier="0"/><NumFormatRef RefId="0" Specifier="9"/></Format>
      <Format Id="4"><FontRef RefId="5" Specifier="1"/><PatternRef RefId="6" Specifier="0"/></Format>
      <Format Id="6"><FontRef RefId="8" Specifier="0"/></Format>
      <Style Name="Mine"><FontRef RefId="7" Specifier="0"/><FontRef RefId="7" Specifier="1"/></Style>
      <FormatAtom Id="2" Type="font" FontName="Courier New"/>
      <FormatAtom Id="5" Type="font" FontName="Courier New"/>
      <FormatAtom Id="7" Type="font" FontName="Times New Roman" Weight="700"/>
      <FormatAtom Id="0" Type="numberformat" RefId="9" Identifier="0.00"/>)");
  ASSERT_EQ(list.GetFormatCount(), 3);
  // Format 3's font is the atom saved as font 2, wherever it is now.
  CFormatAtomCollection *three = Format(list, 0);
  EXPECT_STREQ(list.GetFontAtom(three->GetEntryId(ENTRY_FONT))->GetLogFontRef().lfFaceName, "Courier New");
  // Equal atoms collapse: both saved ids name one atom.
  CFormatAtomCollection *four = Format(list, 1);
  EXPECT_EQ(four->GetEntryId(ENTRY_FONT2), three->GetEntryId(ENTRY_FONT));
  // A reference to an atom the element does not hold is no atom.
  EXPECT_EQ(four->GetEntryId(ENTRY_PATTERN), kNoAtom);
  EXPECT_FALSE(four->GetPresence() & PRESENT_PATTERN);
  EXPECT_EQ(Format(list, 2)->GetEntryId(ENTRY_FONT), kNoAtom);
  // A number format's key becomes its atom's (mapped) measure.
  EXPECT_EQ(three->GetNumberFormat(1009), three->GetAtoms()[ENTRY_NUMBER].id);
  EXPECT_EQ(list.GetNumberAtom(three->GetNumberFormat(1009))->GetType(), 4);
  // A style's atoms belong to it.
  CFormatPalette *mine = list.FindPalette("Mine");
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(list.GetFontAtom(mine->GetEntryId(ENTRY_FONT))->GetOwnerIndex(), 1);
  EXPECT_NE(list.FindPalette("Bad News"), nullptr) << "the built-in palettes follow";
}

// The alternate font's saved index names the current alternate font only
// where the saved atom is that font; a font of its own saved there is an
// atom like any other, and equal to another saved one it is merged with it.
TEST_F(FormatListElement, AFontSavedAtTheAlternateFontsIndexIsKeptUnlessItIsTheAlternateFont) {
  ASSERT_TRUE(list.HasDefaultFormat());
  const DWORD alternate = list.GetAlternateFontId();
  const std::string at = std::to_string(alternate & ~kFontAtomBit);
  struct Case {
    const char *font;  // attributes of the atom saved at the alternate font's index
    bool followsAlternate;
  };
  const Case cases[] = {
      {R"(FontName="Times New Roman" Italic="true"><Color R="200"/>)", false},
      {">", true},
      {R"( Italic="true">)", true},
      {R"( Weight="700">)", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.font);
    FormatTestContext ctx;
    CFormatList formats(&ctx);
    ASSERT_TRUE(formats.HasDefaultFormat());
    ASSERT_EQ(formats.GetAlternateFontId(), alternate);
    Read(formats, R"(<Format Id="1"><FontRef RefId="0" Specifier="0"/></Format>)"
                  "<Format Id=\"2\"><FontRef RefId=\"" + at + R"(" Specifier="0"/></Format>)"
                  R"(<FormatAtom Id="0" Type="font" FontName="Times New Roman" Italic="true"><Color R="200"/></FormatAtom>)"
                  "<FormatAtom Id=\"" + at + "\" Type=\"font\" " + c.font + "</FormatAtom>");
    ASSERT_EQ(formats.GetFormatCount(), 2);
    const DWORD first = Format(formats, 0)->GetEntryId(ENTRY_FONT), second = Format(formats, 1)->GetEntryId(ENTRY_FONT);
    EXPECT_STREQ(formats.GetFontAtom(first)->GetLogFontRef().lfFaceName, "Times New Roman");
    if (c.followsAlternate) {
      EXPECT_EQ(second, alternate);
    } else {
      EXPECT_NE(second, alternate);
      ASSERT_NE(second, kNoAtom);
      EXPECT_EQ(formats.GetFontAtom(second)->IsEqual(*formats.GetFontAtom(first)), second == first);
    }
  }
}

TEST_F(FormatListElement, MalformedElementsArePassedOver) {
  struct Case {
    const char *inner;
    int formats, palettes, definitions;
  };
  const int builtIn = 7;  // the default format and six built-in palettes
  const Case cases[] = {
      {R"(<Format><FontRef RefId="0" Specifier="0"/></Format>)", 0, builtIn, 0},
      {R"(<Format Id="4294967295"/><Format Id="99999999999"/><Format Id="-1"/><Format Id="1e3"/>)", 0, builtIn, 0},
      {R"(<Format Id="2147483646"/>)", 1, builtIn, 0},
      {R"(<Style Shared="true"/><Style Name="Kept"/>)", 0, builtIn + 1, 0},
      {R"(<Exception ApplyTo="1"/><Exception Name="Kept"><ExceptRange Low="1"/></Exception>)", 0, builtIn, 1},
      {R"(<FormatAtom Type="font"/><FormatAtom Id="3" Type="Font"/><FormatAtom Id="134217728" Type="pattern"/>
          <Format Id="0"><FontRef RefId="3" Specifier="0"/><PatternRef RefId="134217728" Specifier="0"/></Format>)",
       1, builtIn, 0},
      {R"(<Format Id="0"><ExceptUsed RefId="0"/><ExceptUsed Name="E" RefId="0"/><FontRef RefId="2"/></Format>)", 1,
       builtIn, 0},
  };
  for (const Case &c : cases) {
    FormatTestContext ctx;
    CFormatList formats(&ctx);
    Read(formats, c.inner);
    EXPECT_EQ(formats.GetFormatCount(), c.formats) << c.inner;
    EXPECT_EQ(formats.GetPaletteCount(), c.palettes) << c.inner;
    EXPECT_EQ(formats.GetExceptionCount(), c.definitions) << c.inner;
    for (int i = 0; i < formats.GetFormatCount(); ++i) {
      CFormatAtomCollection *format = Format(formats, i);
      EXPECT_EQ(format->GetEntryId(ENTRY_FONT), kNoAtom) << c.inner;
      EXPECT_EQ(format->GetEntryId(ENTRY_PATTERN), kNoAtom) << c.inner;
    }
    if (c.definitions) {
      EXPECT_EQ(formats.GetException(0)->GetRangeCount(), 0) << "a range without a style";
    }
  }
}

TEST_F(FormatListElement, OnlyWhatTheSavedFormatsUseIsWrittenAndARereadWritesTheSame) {
  const std::string saved = R"(
      <Format Id="1"><FontRef RefId="4" Specifier="0"/><ExceptUsed Name="Rule" RefId="0"/></Format>
      <Format Id="8"><PatternRef RefId="2" Specifier="0"/><ExceptUsed Name="Other" RefId="0"/></Format>
      <Style Name="Loud"><FontRef RefId="9" Specifier="0"/><FontRef RefId="9" Specifier="1"/></Style>
      <Style Name="Quiet"><AlignRef RefId="3" Specifier="0"/></Style>
      <Exception Name="Rule" RefId="12"><ExceptRange Style="Loud" Low="-5" High="5"/><ExceptRange Style="Hidden style"/></Exception>
      <Exception Name="Other"><ExceptRange Style="Quiet"/></Exception>
      <FormatAtom Id="4" Type="font" Italic="true"/>
      <FormatAtom Id="9" Type="font" Weight="700"><Color R="255"/></FormatAtom>
      <FormatAtom Id="2" Type="pattern" Style="3"/>
      <FormatAtom Id="3" Type="alignment" Row="2"/>)";
  Read(list, saved);
  ASSERT_EQ(list.GetFormatCount(), 2);
  std::string first = Write(list, {kFormatIdBit});
  for (const char *part : {"<Format Id=\"0\">", "<Exception Name=\"Rule\" RefId=\"12\">", "<Style Name=\"Loud\">",
                           "Italic=\"true\"", "Weight=\"700\""})
    EXPECT_NE(first.find(part), std::string::npos) << part << "\n" << first;
  for (const char *part : {"<Format Id=\"1\"", "Other", "Quiet", "Style=\"3\"", "Row=\"2\""})
    EXPECT_EQ(first.find(part), std::string::npos) << part << "\n" << first;

  // Written lists settle: read into a new list and written again, the
  // text stays (ids are only the writing list's indexes, so the first
  // reread may number the atoms afresh).
  auto reread = [&](const std::string &written, CFormatList &into) {
    size_t from = written.find("<FormatList>") + 12, to = written.find("</FormatList>");
    Read(into, written.substr(from, to - from));
    return Write(into);
  };
  FormatTestContext c1, c2;
  CFormatList l1(&c1), l2(&c2);
  std::string second = reread(first, l1);
  EXPECT_EQ(reread(second, l2), second);
  for (const char *part : {"<Format Id=\"0\">", "<Exception Name=\"Rule\" RefId=\"12\">", "<Style Name=\"Loud\">",
                           "Italic=\"true\"", "Weight=\"700\""})
    EXPECT_NE(second.find(part), std::string::npos) << part << "\n" << second;
  ASSERT_NE(l2.FindException("Rule"), nullptr);
  EXPECT_EQ(l2.FindException("rule"), nullptr);
  EXPECT_EQ(l2.GetException(0)->GetHideMode(), 2) << "driven, with a hiding range";
}

}  // namespace
