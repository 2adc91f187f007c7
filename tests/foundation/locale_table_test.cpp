/*
 * Checks how the text table of locales is read, split into tokens, searched and made current.
 * Fixture files are loaded into a fresh CLocaleTable, a record is selected by its code and its
 * fields are compared. A file that cannot be read still leaves one built-in record, and a failed
 * selection keeps the earlier one. Other tests drive the tokenizer and single records directly,
 * feed random bytes through the reader, or load the table by way of the VQ_HOME directory. The
 * current record is shared state, so it is changed through scopes that restore it, even when an
 * exception unwinds them.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>

#include "LocaleTable.h"
#include "platform/win32/scoped_env.h"
#include "progdir.h"

namespace {

std::string Fixture(const char *name) { return std::string(VQ_TEST_DATA_DIR) + "/locale/" + name; }

TEST(LocaleTable, MissingFileGivesTheBuiltinEnglishLine) {
  CLocaleTable table;
  // FALSE reports that the file was not read, yet the table is usable: it holds the built-in
  // record, which the rest of this test checks field by field.
  EXPECT_EQ(table.ReadFile(Fixture("no_such_file.tab").c_str()), FALSE);
  EXPECT_EQ(table.GetCount(), 1);
  LocaleInfo *en = table.SelectLocale("en");
  ASSERT_NE(en, nullptr);
  EXPECT_EQ(en->GetLocaleId(), 0x409u);
  EXPECT_STREQ(en->GetDecimalSeparator(), ".");
  EXPECT_STREQ(en->GetThousandsSeparator(), ",");
  EXPECT_STREQ(en->GetCurrencySymbol(), "$");
  EXPECT_STREQ(en->GetIntlCurrencySymbol(), "USD");
  EXPECT_EQ(en->GetGrouping(), 3);
  EXPECT_EQ(en->GetMonGrouping(), 3);
  EXPECT_EQ(en->GetLeadingZero(), 1);
  EXPECT_STREQ(en->GetName(), "English (United States)");
  EXPECT_STREQ(en->GetPositiveSign(), "");
  EXPECT_STREQ(en->GetNegativeSign(), "-");
  EXPECT_STREQ(en->GetCharset(), "iso-8859-1");
  EXPECT_STREQ(en->GetFurtherText(), "-");
  const BYTE numbers[] = {en->GetIntlFracDigits(),   en->GetFracDigits(),     en->GetPosSymbolPrecedes(),
                          en->GetPosSepBySpace(),    en->GetNegSymbolPrecedes(), en->GetNegSepBySpace(),
                          en->GetPosSignPosition(),  en->GetNegativeLayout(), en->GetNinthNumber()};
  const BYTE want[] = {2, 2, 1, 0, 1, 0, 3, 0, 3};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(numbers[i], want[i]) << "number " << i + 14;
}

// The count of 1 shows that the second line was dropped and not stored beside the first. The
// record's own code reads "fr", though the search used "FR".
TEST(LocaleTable, FirstLineOfACodeWinsWhateverItsCase) {
  CLocaleTable table;
  ASSERT_TRUE(table.ReadFile(Fixture("fr_twice.tab").c_str()));
  EXPECT_EQ(table.GetCount(), 1);
  LocaleInfo *fr = table.SelectLocale("FR");
  ASSERT_NE(fr, nullptr);
  EXPECT_STREQ(fr->GetCode(), "fr");
  EXPECT_EQ(fr->GetLocaleId(), 0x40Cu);
  EXPECT_STREQ(fr->GetName(), "Fran\xE7" "ais");
  EXPECT_STREQ(fr->GetCurrencySymbol(), "\x80");
}

// A failed search answers null but does not clear the selection, so a caller has to look at the
// result and not at GetSelected to notice an unknown code.
TEST(LocaleTable, SelectionIgnoresCaseAndKeepsThePreviousOnUnknownCodes) {
  CLocaleTable table;
  table.ReadFile(Fixture("no_such_file.tab").c_str());
  EXPECT_EQ(table.GetSelected(), nullptr);
  LocaleInfo *en = table.SelectLocale("EN");
  ASSERT_NE(en, nullptr);
  EXPECT_EQ(table.SelectLocale("xx"), nullptr);
  EXPECT_EQ(table.SelectLocale(nullptr), nullptr);
  EXPECT_EQ(table.GetSelected(), en);
}

TEST(LocaleTable, CrLfLineEndsAndTabsSeparateTokens) {
  CLocaleTable table;
  ASSERT_TRUE(table.ReadFile(Fixture("crlf.tab").c_str()));
  LocaleInfo *de = table.SelectLocale("de");
  ASSERT_NE(de, nullptr);
  EXPECT_STREQ(de->GetName(), "Deutsch");
  EXPECT_EQ(de->GetLocaleId(), 0x407u);
  EXPECT_STREQ(de->GetCharset(), "windows-1252");  // no carriage return kept
  // A line of one token: the code, every other field empty or zero.
  LocaleInfo *nl = table.SelectLocale("nl");
  ASSERT_NE(nl, nullptr);
  EXPECT_EQ(nl->GetLocaleId(), 0u);
  EXPECT_STREQ(nl->GetDecimalSeparator(), "");
  EXPECT_EQ(nl->GetGrouping(), 0);
  EXPECT_EQ(nl->GetLeadingZero(), 0);
}

TEST(LocaleTable, QuotedEmptyTokenAndUnclosedQuote) {
  CLocaleTable table;
  ASSERT_TRUE(table.ReadFile(Fixture("quoted_empty.tab").c_str()));
  LocaleInfo *xx = table.SelectLocale("xx");
  ASSERT_NE(xx, nullptr);
  EXPECT_STREQ(xx->GetName(), "");
  EXPECT_EQ(xx->GetLocaleId(), 0x409u);
  // An empty quoted token still fills its field. If it were skipped, the comma would slide into
  // the decimal separator.
  EXPECT_STREQ(xx->GetDecimalSeparator(), "");
  EXPECT_STREQ(xx->GetThousandsSeparator(), ",");
  EXPECT_EQ(xx->GetGrouping(), 3);
  // An unclosed quote runs to the end of the line.
  LocaleInfo *yy = table.SelectLocale("yy");
  ASSERT_NE(yy, nullptr);
  // The quote swallows the locale id as well, so that field finds no token and stays 0.
  EXPECT_STREQ(yy->GetName(), "Open quote 0x0409");
  EXPECT_EQ(yy->GetLocaleId(), 0u);
}

TEST(LocaleTable, OverLongLineStaysOneRecord) {
  CLocaleTable table;
  ASSERT_TRUE(table.ReadFile(Fixture("long_line.tab").c_str()));
  EXPECT_EQ(table.GetCount(), 2);
  LocaleInfo *zz = table.SelectLocale("zz");
  ASSERT_NE(zz, nullptr);
  EXPECT_EQ(zz->GetName().GetLength(), 300);
  EXPECT_STREQ(zz->GetCharset(), "windows-1252");
  // The tail of the long line did not turn into records of its own.
  EXPECT_EQ(table.SelectLocale("de"), nullptr);
  ASSERT_NE(table.SelectLocale("it"), nullptr);
  EXPECT_STREQ(table.SelectLocale("it")->GetName(), "Italiano");
}

// Random bytes, unclosed quotes, NULs and lines far past any real length:
// every record stays within its line (the sanitizers watch the reads).
TEST(LocaleTable, GarbageFilesNeverOverrun) {
  char path[] = "/tmp/vq_localetabXXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  std::mt19937 random(7);
  const char bytes[] = "\"\t \r\n0x9aZ\0\x80\xFF";
  // The length is given explicitly because the bytes contain a zero in the middle; subtracting 1
  // drops the terminator alone.
  const std::string alphabet(bytes, sizeof bytes - 1);
  for (int round = 0; round < 40; ++round) {
    std::string content;
    // The length grows with the square of the round, from 0 to 39 * 39 * 7 = 10647 bytes.
    size_t length = size_t(round) * round * 7;
    for (size_t i = 0; i < length; ++i) content += alphabet[random() % alphabet.size()];
    if (round % 5 == 0) content += std::string(5000 + round, 'q');  // no line end at all
    {
      // The stream lives in its own block, so the content is flushed and closed before ReadFile
      // opens the same path.
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out << content;
    }
    CLocaleTable table;
    EXPECT_TRUE(table.ReadFile(path));
    table.SelectLocale("q");
  }
  std::remove(path);
}

// Two quoted tokens may touch without a blank, hence the empty third one. A line feed is no
// separator here and stays in "three\n". The end of the text also answers "", again and again, so
// the text alone cannot tell it from an empty quoted token.
TEST(LocaleTable, TokenizerRules) {
  CLocaleTokenizer tokens(" \tone \"two words\"\"\" three\n");
  EXPECT_STREQ(tokens.NextLocaleToken(), "one");
  EXPECT_STREQ(tokens.NextLocaleToken(), "two words");
  EXPECT_STREQ(tokens.NextLocaleToken(), "");
  EXPECT_STREQ(tokens.NextLocaleToken(), "three\n");
  EXPECT_STREQ(tokens.NextLocaleToken(), "");
  EXPECT_STREQ(tokens.NextLocaleToken(), "");
}

// Case is ignored both when storing and when looking up. An unknown key gives an empty name, not
// null.
TEST(LocaleTable, NamesAreKeptUnderLowerCasedKeys) {
  LocaleInfo info;
  info.Parse(kBuiltinLocaleLine);
  info.SetName("Anglais", "FR");
  EXPECT_STREQ(info.GetName("fr"), "Anglais");
  EXPECT_STREQ(info.GetName("Fr"), "Anglais");
  EXPECT_STREQ(info.GetName("de"), "");
}

TEST(LocaleTable, InstalledTableHoldsTheProductLanguages) {
  ScopedEnv home("VQ_HOME", nullptr);
  CLocaleTable table;
  // Load answers 0 even when nothing but the built-in line is available, as the next test shows,
  // so the rows below are the real check.
  EXPECT_EQ(table.Load(), 0);
  const struct {
    const char *code;
    LCID lcid;
    const char *decimal, *currency;
  } rows[] = {{"en", 0x409, ".", "$"},        {"en-gb", 0x809, ".", "\xA3"}, {"fr", 0x40C, ",", "\x80"},
              {"de", 0x407, ",", "\x80"},     {"nl", 0x413, ",", "\x80"},    {"es", 0xC0A, ",", "\x80"},
              {"sv", 0x41D, ",", "kr"},       {"it", 0x410, ",", "\x80"},    {"fi", 0x40B, ",", "\x80"}};
  for (const auto &row : rows) {
    LocaleInfo *info = table.SelectLocale(row.code);
    ASSERT_NE(info, nullptr) << row.code;
    EXPECT_EQ(info->GetLocaleId(), row.lcid) << row.code;
    EXPECT_STREQ(info->GetDecimalSeparator(), row.decimal) << row.code;
    EXPECT_STREQ(info->GetCurrencySymbol(), row.currency) << row.code;
    EXPECT_EQ(info->GetGrouping(), 3) << row.code;
    EXPECT_LE(info->GetNegativeLayout(), 4) << row.code;  // valid for numbers and currencies alike
  }
}

TEST(LocaleTable, LoadReadsFromTheProgramDataDirectory) {
  ScopedEnv home("VQ_HOME", "/nonexistent-vq-home");
  EXPECT_STREQ(CLocaleTable::GetTablePath(), "/nonexistent-vq-home/data/locale.tab");
  CLocaleTable table;
  EXPECT_EQ(table.Load(), 0);
  EXPECT_EQ(table.GetCount(), 1);  // the built-in line
}

TEST(LocaleTable, CurrentRecordScopeRestoresOnException) {
  LocaleInfo a, b;
  a.Parse(kBuiltinLocaleLine);
  b.Parse("de \"Deutsch\" 0x0407 \",\" \".\"");
  LocaleInfo *before = GetCurrentLocaleInfo();
  {
    CCurrentLocaleScope outer(&a);
    EXPECT_EQ(GetCurrentLocaleInfo(), &a);
    try {
      CCurrentLocaleScope inner(&b);
      EXPECT_STREQ(CurrentOrBuiltinLocaleInfo().GetDecimalSeparator(), ",");
      throw 1;
    } catch (int) {
    }
    EXPECT_EQ(GetCurrentLocaleInfo(), &a);
  }
  EXPECT_EQ(GetCurrentLocaleInfo(), before);
  // With no current record the built-in one answers, here recognised by its "$".
  CCurrentLocaleScope none(nullptr);
  EXPECT_STREQ(CurrentOrBuiltinLocaleInfo().GetCurrencySymbol(), "$");
}

}  // namespace
