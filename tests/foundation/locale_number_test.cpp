/*
 * Tests locale-aware number formatting, number parsing and the helpers that search and edit the
 * resulting text. Two sources of locale data feed the code under test: the current LocaleInfo
 * record, and the thread locale with its user settings. The fixture puts both into an English
 * state, and a test that needs another language swaps one or both before calling the formatter.
 * Expected texts are compared byte for byte in a single-byte code page, so a blank and a no-break
 * space count as different characters.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

#include "LocaleNumber.h"
#include "LocaleTable.h"
#include "locale_test_messages.h"
#include "platform/win32/scoped_env.h"
#include "winlocale.h"

namespace {

// The adjacent literals join into one record line. Byte \x80 is the euro sign in windows-1252, the
// code page named at the end of the record.
const char kGermanLine[] =
    "de \"Deutsch\" 0x0407 \",\" \".\" \"3\" \"EUR\" \"\x80\" \",\" \".\" \"3\" \"\" \"-\" 2 2 0 1 0 1 1 1 1 \"-\" 1 "
    "\"windows-1252\"";
// The literal is split after \xE7 because a hex escape takes in every hex digit that follows, and
// the "a" of "ais" is one. Expected texts further down are split after \xA0 for the same reason.
const char kFrenchLine[] =
    "fr \"Fran\xE7" "ais\" 0x040c \",\" \"\xA0\" \"3\" \"EUR\" \"\x80\" \",\" \"\xA0\" \"3\" \"\" \"-\" "
    "2 2 0 1 0 1 1 1 1 \"-\" 1 \"windows-1252\"";

// Every test runs with the built-in English record current, the thread
// locale English (United States), and the message texts of the table.
class LocaleNumber : public ::testing::Test {
protected:
  // The scope is built while m_builtin is still unconstructed, so it starts with nullptr. The
  // constructor body then parses the record, and SetUp makes it current; that order must stay.
  LocaleNumber() : m_scope(nullptr) { m_builtin.Parse(kBuiltinLocaleLine); }
  void SetUp() override { SetCurrentLocaleInfo(&m_builtin); }

  // Uses EXPECT because the ASSERT macros need a void function. After a failure the text is still
  // returned, so the caller's comparison reports the wrong text too.
  CString Value(double value, int kind, int digits) {
    CString out;
    EXPECT_EQ(m_formatter.FormatValue(value, kind, digits, out), 1);
    return out;
  }

  // Members are destroyed in reverse order: the formatter goes before the record, and the scope
  // after both. Moving a declaration changes that order.
  LocaleTestMessages m_messages;
  vqwin::ScopedLocaleState m_state;
  CCurrentLocaleScope m_scope;
  LocaleInfo m_builtin;
  CLocaleFormatter m_formatter;
};

// Scaling comes before rounding: 1234567 with kind 25 becomes 1234.567, then 1,234.6 at one digit,
// then gets its K. Negative results take parentheses in the scaled, percent and currency rows, but
// a leading minus in the scientific one.
TEST_F(LocaleNumber, WorkedValuesOfTheFormatKinds) {
  const struct {
    double value;
    int kind, digits;
    const char *want;
  } cases[] = {
      {1234567, 25, 1, "1,234.6K"},      // grouped thousands, suffix after
      {1234567, 23, 1, "1234.6K"},       // thousands without grouping
      {-1234567, 27, 0, "(K1235)"},      // suffix before: after the parenthesis
      {-2500000, 39, 1, "(M2.5)"},       // millions before
      {2500000, 35, 2, "2.50M"},         // millions after
      {1e16, 0, 2, "1.00E+016"},         // beyond 1e15: scientific
      {1e16, 17, 2, "1.00E+016"},
      {12345.678, 17, 3, "1.235E+004"},  // scientific kind
      {-0.000123, 20, 1, "-1.2E-004"},
      {5e-10, 1, 2, "5.00E-010"},        // tiny with kind 1
      {5e-10, 0, 2, "0.00"},             // tiny without it
      {0, 1, 2, "0.00"},                 // zero is never tiny
      {0.5, 14, 0, "%50"},               // percent in front
      {0.125, 11, 1, "12.5%"},           // percent behind
      {-0.25, 14, 0, "(%25)"},
      {2600, 32, 0, "$3K"},              // currency thousands, rounded by the system
      {2600000, 43, 1, "$2.6M"},
      {1234.5, 9, 2, "$1,234.50"},
      {-1234.5, 9, 2, "($1,234.50)"},
      {1234.5, 7, 2, "$1234.50"},
      {1e16, 7, 0, "1E+016"},            // currency beyond 1e15: general form
      {1234.5678, 5, 15, "1,234.567800000"},  // digits past 9 count as 9
      {0.4, 0, 0, "0"},
      {-0.001, 0, 2, "0.00"},            // rounds to zero: no sign
      {1234.5, 47, 1, "1234.5"},         // unknown kinds format plainly
      {1234.5, -1, 1, "1234.5"},
  };
  for (const auto &c : cases)
    EXPECT_STREQ(Value(c.value, c.kind, c.digits), c.want) << c.value << " kind " << c.kind;
}

TEST_F(LocaleNumber, RecordDecidesSeparatorsAndCurrencyLayout) {
  LocaleInfo french;
  french.Parse(kFrenchLine);
  // The thread locale stays English here, so the French separators expected below can only come
  // from the record. The fixture's formatter was built earlier and still has to pick the new
  // record up.
  CCurrentLocaleScope scope(&french);
  EXPECT_STREQ(Value(1234567.891, 5, 2), "1\xA0" "234\xA0" "567,89");
  EXPECT_STREQ(Value(2600.5, 9, 2), "2\xA0" "600,50 \x80");     // symbol follows with a blank
  EXPECT_STREQ(Value(-2600.5, 9, 2), "-\x80" "2\xA0" "600,50");  // the record's negative order 1
  // The scale letter stays with the digits, and the currency symbol goes outside it: 2600 becomes
  // 2,6, then 2,6K, then the blank and the symbol.
  EXPECT_STREQ(Value(2600, 32, 1), "2,6K \x80");
  CLocaleFormatter explicitSymbol;
  explicitSymbol.SetCurrencySymbol("CHF");
  CString out;
  explicitSymbol.FormatValue(10, 7, 0, out);
  EXPECT_STREQ(out, "10 CHF");
  // Positions count from 1, so the C at index 3 is reported as 4, and 0 is left to mean not found.
  EXPECT_EQ(explicitSymbol.GetCurrency()->FindCurrencySymbol(out), 4);
}

// The symbol lands inside the negative marks: "(12)" with a symbol in front becomes "(M12)", and
// "(1,234)" with one behind becomes "(1,234K)". Empty text yields the symbol alone.
TEST_F(LocaleNumber, InsertSymbolPlaces) {
  const struct {
    const char *text, *symbol;
    BOOL before, negative;
    const char *want;
  } cases[] = {
      {"(1,234)", "K", FALSE, TRUE, "(1,234K)"}, {"-12", "K", TRUE, TRUE, "-K12"},
      {"(12)", "M", TRUE, TRUE, "(M12)"},       {"12", "%", TRUE, FALSE, "%12"},
      {"12-", "K", FALSE, TRUE, "12K-"},        {"abc", "K", FALSE, FALSE, "aKbc"},
      {"", "K", FALSE, FALSE, "K"},             {"", "K", TRUE, TRUE, "K"},
  };
  for (const auto &c : cases) {
    // InsertSymbol edits its argument in place, so each row works on its own copy of the literal.
    CString text(c.text);
    CCommonString::InsertSymbol(text, c.symbol, c.before, c.negative);
    EXPECT_STREQ(text, c.want) << c.text;
  }
}

TEST_F(LocaleNumber, SamplePictures) {
  CString out;
  m_formatter.GetNumeric()->GetSample(out, kFmtGroup);
  EXPECT_STREQ(out, "#,##0");
  m_formatter.GetNumeric()->GetSample(out, 0);
  EXPECT_STREQ(out, "###0");
  m_formatter.GetNumeric()->GetSample(out, kFmtGroup | kFmtThousandsAfter);
  EXPECT_STREQ(out, "#,##0K");
  m_formatter.GetCurrency()->GetSample(out, kFmtGroup);
  EXPECT_STREQ(out, "$#,##0");
  // A grouping of four widens the sample so that one separator shows.
  LocaleInfo wide;
  wide.Parse("xx \"Wide\" 0x0409 \".\" \",\" \"4\"");
  CCurrentLocaleScope scope(&wide);
  // The grouping is set to four in both the record and the user setting. In "4;0" the trailing 0
  // makes the group repeat. The same formatter gave "#,##0" above, so the sample must follow the
  // change rather than keep its first answer.
  ASSERT_TRUE(SetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SGROUPING, "4;0"));
  m_formatter.GetNumeric()->GetSample(out, kFmtGroup);
  EXPECT_STREQ(out, "#,###0");
}

TEST_F(LocaleNumber, SeparatorQueries) {
  CNumericString *numeric = m_formatter.GetNumeric();
  CCurrencyString *currency = m_formatter.GetCurrency();
  // Positions again count from 1: in "1,234.5" the comma is character 2 and the point character 6.
  EXPECT_EQ(numeric->FindDecimalSeparator("1,234.5"), 6);
  EXPECT_EQ(numeric->FindThousandsSeparator("1,234.5"), 2);
  EXPECT_EQ(numeric->FindThousandsSeparator("1234"), 0);
  EXPECT_EQ(numeric->HasPlusSign("+5"), 1);
  EXPECT_EQ(numeric->HasPlusSign("5"), 0);
  EXPECT_EQ(numeric->FindPercent("12%"), 3);
  // Each class answers only for its own marks: the numeric one reports no currency symbol, while
  // the currency one reports no plus sign or percent and refuses to parse even a plain "5".
  EXPECT_EQ(numeric->FindCurrencySymbol("$5"), 0);
  EXPECT_EQ(currency->FindCurrencySymbol("12 $"), 4);
  EXPECT_EQ(currency->HasPlusSign("+5"), 0);
  EXPECT_EQ(currency->FindPercent("5%"), 0);
  double value = 7;
  EXPECT_EQ(currency->Parse("5", &value, FALSE), 0);
  // The caches follow their sources: the thread locale for numbers, the
  // current record for currencies.
  LocaleInfo german;
  german.Parse(kGermanLine);
  // Both sources are switched while the two string objects, already queried in English, stay the
  // same. Separators remembered from the earlier calls would fail the checks below.
  ASSERT_TRUE(SetThreadLocale(0x0407));
  CCurrentLocaleScope scope(&german);
  EXPECT_STREQ(numeric->GetDecimalSeparator(), ",");
  EXPECT_STREQ(numeric->GetThousandsSeparator(), ".");
  EXPECT_STREQ(currency->GetDecimalSeparator(), ",");
  EXPECT_STREQ(currency->GetThousandsSeparator(), ".");
  // A formatter given its own locale id keeps the English point although the thread locale is
  // German by now.
  CLocaleFormatter english(0x0409);
  EXPECT_STREQ(english.GetNumeric()->GetDecimalSeparator(), ".");
}

// Grouping is optional on input, as are digits before the point, and leading zeros are accepted.
// The three-digit exponents match what the scientific formats write, so such output can be read
// back.
TEST_F(LocaleNumber, ParseAcceptsNumbersOfTheLocale) {
  CNumericString *numeric = m_formatter.GetNumeric();
  const struct {
    const char *text;
    double want;
  } cases[] = {{"1,234.50", 1234.5}, {"1234.5", 1234.5}, {"-5", -5}, {"0.25", 0.25},
               {".5", 0.5},         {"007", 7},         {"1,000,000", 1e6}, {"1.50E+016", 1.5e16},
               {"-1.50E+016", -1.5e16}};
  for (const auto &c : cases) {
    double value = 0;
    EXPECT_EQ(numeric->Parse(c.text, &value, FALSE), 1) << c.text;
    EXPECT_DOUBLE_EQ(value, c.want) << c.text;
  }
}

TEST_F(LocaleNumber, ParseRefusesGarbage) {
  CNumericString *numeric = m_formatter.GetNumeric();
  // Must outlive the loop, since the table below holds only a pointer into it.
  const std::string tooLong(256, '1');
  // The conversion would read hexadecimal, infinity and NaN; no locale
  // writes numbers that way.
  const char *cases[] = {"12a",   "",     "abc",       "1.2.3", "1e999",    "5-",      "1,23",
                         "12.5%", "0x1A", "0x1p3",     "nan",   "NAN(12)",  "inf",     "-Infinity",
                         "-nan", " +INF", tooLong.c_str(), nullptr};
  for (const char *text : cases) {
    // A refused text must leave the caller's variable alone; 42 is a marker that no row could
    // produce.
    double value = 42;
    EXPECT_EQ(numeric->Parse(text, &value, FALSE), 0) << (text ? text : "(null)");
    EXPECT_EQ(value, 42) << (text ? text : "(null)");
  }
  double value;
  EXPECT_EQ(numeric->Parse(std::string(255, '1').c_str(), &value, FALSE), 0);  // no round trip for 255 digits
}

TEST_F(LocaleNumber, ParseSuggestsTheNumberItRead) {
  double value = 0;
  try {
    // The text is the "1,23" refused above. With TRUE as the last argument Parse throws a CString
    // instead of returning 0, and the message offers the digits with the misplaced comma dropped:
    // 123.
    m_formatter.GetNumeric()->Parse("1,23", &value, TRUE);
    FAIL() << "no suggestion raised";
  } catch (const CString &message) {
    EXPECT_STREQ(message,
                 "There are invalid formatting characters in the specified number. Do you mean 123 instead?");
  }
}

// Setting 0 means parentheses, 2 a minus and a blank in front, 3 a minus behind, 4 a blank and a
// minus behind. Parentheses must come as one matching pair, so "(5" and "((5))" are refused.
TEST_F(LocaleNumber, ParseFollowsTheNegativeNumberSetting) {
  CNumericString *numeric = m_formatter.GetNumeric();
  const struct {
    const char *setting, *text;
    BOOL ok;
    double want;
  } cases[] = {
      {"0", "(5)", 1, -5},    {"0", "(1,234.5)", 1, -1234.5}, {"0", "(5", 0, 0},   {"0", "5)", 0, 0},
      {"0", "((5))", 0, 0},   {"2", "- 5", 1, -5},           {"3", "5-", 1, -5},  {"4", "5 -", 1, -5},
      {"3", "-5", 1, -5},  // out of place: not a plain number, read as it stands
  };
  for (const auto &c : cases) {
    // The setting changes between rows while the numeric object stays the same, so Parse has to
    // notice the new value on each call.
    ASSERT_TRUE(SetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_INEGNUMBER, c.setting));
    double value = 0;
    EXPECT_EQ(numeric->Parse(c.text, &value, FALSE), c.ok) << c.setting << " " << c.text;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(value, c.want) << c.setting << " " << c.text;
    }
  }
}

TEST_F(LocaleNumber, ParseInAGermanLocale) {
  LocaleInfo german;
  german.Parse(kGermanLine);
  CCurrentLocaleScope scope(&german);
  ASSERT_TRUE(SetThreadLocale(0x0407));
  CLocaleFormatter formatter;
  double value = 0;
  EXPECT_EQ(formatter.GetNumeric()->Parse("1.234,5", &value, FALSE), 1);
  EXPECT_DOUBLE_EQ(value, 1234.5);
  // Comma and point swap roles in German, so text that is valid in English is refused here.
  EXPECT_EQ(formatter.GetNumeric()->Parse("1,234.5", &value, FALSE), 0);
  CString out;
  formatter.FormatValue(-1234.5, 5, 2, out);
  EXPECT_STREQ(out, "-1.234,50");
}

// Formats and parses across every installed record, every thread locale of
// the system table, every kind and awkward values: the sanitizers watch for
// reads past a buffer.
TEST_F(LocaleNumber, EveryLocaleKindAndValueStaysInBounds) {
  ScopedEnv home("VQ_HOME", nullptr);
  CLocaleTable table;
  table.Load();
  const char *codes[] = {"en", "en-gb", "fr", "de", "nl", "es", "sv", "it", "fi"};
  // Runs parallel to codes: entry i is the thread locale for record i, so both lists must keep the
  // same order and length.
  const LCID threads[] = {0x409, 0x809, 0x40C, 0x407, 0x413, 0xC0A, 0x41D, 0x410, 0x40B};
  // DBL_MAX needs 309 digits in plain notation, which strains fixed buffers. 999.995 sits at the
  // carry to 1000.00 for two digits, and 1e15 at the edge of the scientific form.
  const double values[] = {0, -0.0, 1e-12, -5e-10, 0.5, 999.995, -1234567.891, 1e15, -1e16, 1e300, DBL_MAX,
                           DBL_MIN, std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()};
  for (size_t i = 0; i < std::size(codes); ++i) {
    LocaleInfo *record = table.SelectLocale(codes[i]);
    ASSERT_NE(record, nullptr) << codes[i];
    CCurrentLocaleScope scope(record);
    ASSERT_TRUE(SetThreadLocale(threads[i]));
    CLocaleFormatter formatter;
    // The digit counts -1 and 12 lie outside the range 0 to 9 on purpose.
    for (int kind = 0; kind < kFormatKindCount; ++kind)
      for (int digits : {-1, 0, 2, 9, 12})
        for (double value : values) {
          CString out;
          formatter.FormatValue(value, kind, digits, out);
          EXPECT_FALSE(out.IsEmpty()) << codes[i] << " kind " << kind << " value " << value;
          double back;
          // The result is ignored because some outputs, such as those for infinity, need not
          // parse. back may therefore stay unset and must not be read.
          formatter.GetNumeric()->Parse(out, &back, FALSE);
        }
    // Lengths run from 0 to 294 and so pass the 256 characters refused earlier. The text cycles
    // through nine characters: digits, separators, signs, parentheses, a blank and the no-break
    // space.
    for (int len = 0; len < 300; len += 7) {
      std::string text;
      for (int k = 0; k < len; ++k) text += "1,.-( )9\xA0"[k % 9];
      double back;
      formatter.GetNumeric()->Parse(text.c_str(), &back, FALSE);
    }
  }
}

}  // namespace
