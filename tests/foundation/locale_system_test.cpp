// The Windows layer's locale data and its number and currency formatting,
// as the class library's formatters call them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "winlocale.h"

namespace {

// Answers "<fail>" for a refused call, so a setting that is legitimately empty can be told from a
// failure.
std::string Info(LCID lcid, LCTYPE type) {
  char text[128];
  return GetLocaleInfoA(lcid, type, text, sizeof text) ? text : "<fail>";
}

TEST(LocaleSystem, LocaleInformationOfTheProductLanguages) {
  // The rows hold single bytes of code page 1252: \x80 is the euro sign, \xA3 the pound sign and
  // \xA0 the no-break space.
  const struct {
    LCID lcid;
    const char *decimal, *thousand, *currency, *shortDate, *month1;
  } rows[] = {
      {0x409, ".", ",", "$", "M/d/yyyy", "January"},     {0x809, ".", ",", "\xA3", "dd/MM/yyyy", "January"},
      {0x40C, ",", "\xA0", "\x80", "dd/MM/yyyy", "janvier"}, {0x407, ",", ".", "\x80", "dd.MM.yyyy", "Januar"},
      {0x413, ",", ".", "\x80", "d-M-yyyy", "januari"},   {0xC0A, ",", ".", "\x80", "dd/MM/yyyy", "enero"},
      {0x40A, ",", ".", "\x80", "dd/MM/yyyy", "enero"},   {0x41D, ",", "\xA0", "kr", "yyyy-MM-dd", "januari"},
      {0x410, ",", ".", "\x80", "dd/MM/yyyy", "gennaio"}, {0x40B, ",", "\xA0", "\x80", "d.M.yyyy", "tammikuu"},
  };
  for (const auto &r : rows) {
    EXPECT_EQ(Info(r.lcid, LOCALE_SDECIMAL), r.decimal) << std::hex << r.lcid;
    EXPECT_EQ(Info(r.lcid, LOCALE_STHOUSAND), r.thousand) << std::hex << r.lcid;
    EXPECT_EQ(Info(r.lcid, LOCALE_SCURRENCY), r.currency) << std::hex << r.lcid;
    EXPECT_EQ(Info(r.lcid, LOCALE_SSHORTDATE), r.shortDate) << std::hex << r.lcid;
    EXPECT_EQ(Info(r.lcid, LOCALE_SMONTHNAME1), r.month1) << std::hex << r.lcid;
    EXPECT_EQ(Info(r.lcid, LOCALE_SGROUPING), "3;0") << std::hex << r.lcid;
  }
  EXPECT_EQ(Info(0x409, LOCALE_ILANGUAGE), "0409");
  EXPECT_EQ(Info(0x407, LOCALE_SCOUNTRY), "Deutschland");
  // The literal is split because "\xF1a" would be read as one longer hex escape. The December name
  // below is split for the same reason.
  EXPECT_EQ(Info(0x40A, LOCALE_SCOUNTRY), "Espa\xF1" "a");
  EXPECT_EQ(Info(0x809, LOCALE_SABBREVCTRYNAME), "GBR");
  EXPECT_EQ(Info(0x407, LOCALE_SENGCOUNTRY), "Germany");
  EXPECT_EQ(Info(0x407, LOCALE_IDEFAULTANSICODEPAGE), "1252");
  // The day and month names are consecutive codes, Monday first, so adding 6 gives Sunday and
  // adding 11 to the first month gives December.
  EXPECT_EQ(Info(0x407, LOCALE_SDAYNAME1 + 6), "Sonntag");
  EXPECT_EQ(Info(0x40C, LOCALE_SABBREVMONTHNAME1 + 11), "d\xE9" "c.");
  EXPECT_EQ(Info(0x0419, LOCALE_SDECIMAL), "<fail>");  // not a product language
  EXPECT_EQ(Info(0x409, 0x7777), "<fail>");
}

// A size of 0 asks for the needed length, which includes the terminating zero. A buffer that is
// too short gets 0 back and stays untouched, and one of just that length is enough.
TEST(LocaleSystem, BufferRule) {
  EXPECT_EQ(GetLocaleInfoA(0x409, LOCALE_SLANGUAGE, nullptr, 0), 24);  // "English (United States)" + 0
  char small[8];
  std::memset(small, 'x', sizeof small);
  EXPECT_EQ(GetLocaleInfoA(0x409, LOCALE_SLANGUAGE, small, sizeof small), 0);
  EXPECT_EQ(small[0], 'x');  // nothing written
  char exact[24];
  EXPECT_EQ(GetLocaleInfoA(0x409, LOCALE_SLANGUAGE, exact, sizeof exact), 24);
  EXPECT_STREQ(exact, "English (United States)");
  EXPECT_EQ(GetNumberFormatA(0x409, 0, "1234.5", nullptr, nullptr, 0), 9);  // "1,234.50"
  EXPECT_EQ(GetNumberFormatA(0x409, 0, "1234.5", nullptr, small, 8), 0);
  EXPECT_EQ(GetLocaleInfoA(0x409, LOCALE_SLANGUAGE, exact, -1), 0);
}

// Reading with LOCALE_USER_DEFAULT follows the thread locale in this layer, and so does
// GetUserDefaultLCID. The steps build on each other: the change of the separator has to come after
// 0x407 has become the user's locale.
TEST(LocaleSystem, ThreadLocaleAndUserChanges) {
  vqwin::ScopedLocaleState state;
  EXPECT_EQ(GetThreadLocale(), 0x409u);
  EXPECT_FALSE(SetThreadLocale(0x0419));
  EXPECT_EQ(GetThreadLocale(), 0x409u);
  ASSERT_TRUE(SetThreadLocale(0x407));
  EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL), ",");
  EXPECT_EQ(GetUserDefaultLCID(), 0x407u);
  EXPECT_TRUE(SetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, "'"));
  EXPECT_EQ(Info(0x407, LOCALE_SDECIMAL), "'");
  // The flag reads the locale's own value past the user's change, which stays in force.
  EXPECT_EQ(Info(0x407, LOCALE_SDECIMAL | LOCALE_NOUSEROVERRIDE), ",");
  EXPECT_FALSE(SetLocaleInfoA(0x409, LOCALE_SDECIMAL, "'"));          // not the user's locale
  EXPECT_FALSE(SetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SLANGUAGE, "x"));  // not changeable
  {
    // The inner scope undoes both the thread locale and the changed setting when it ends, so 0x407
    // is back and 0x40B has its leading zero again.
    vqwin::ScopedLocaleState inner;
    SetThreadLocale(0x40B);
    SetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_ILZERO, "0");
  }
  EXPECT_EQ(GetThreadLocale(), 0x407u);
  EXPECT_EQ(Info(0x40B, LOCALE_ILZERO), "1");
}

// Rounding comes before the sign and the grouping: "999.995" becomes 1000.00 and so gets a
// separator, while "-0.004" becomes 0.00 and loses its minus. Grouping 32 means three digits and
// then twos, as in 12,34,56,789.
TEST(LocaleSystem, NumberLayouts) {
  char dec[] = ".", thou[] = ",";
  const struct {
    const char *value;
    UINT digits, leadingZero, grouping, negativeOrder;
    const char *want;
  } cases[] = {
      {"1234567.891", 2, 1, 3, 1, "1,234,567.89"}, {"1234567.891", 0, 1, 0, 1, "1234568"},
      {"-0.5", 1, 0, 3, 0, "(.5)"},               {"-0.5", 1, 1, 3, 1, "-0.5"},
      {"-2", 0, 1, 3, 2, "- 2"},                  {"-2", 0, 1, 3, 3, "2-"},
      {"-2", 0, 1, 3, 4, "2 -"},                  {"999.995", 2, 1, 3, 1, "1,000.00"},
      {"-0.004", 2, 1, 3, 1, "0.00"},             {"123456789", 0, 1, 32, 1, "12,34,56,789"},
      {"123456789", 0, 1, 4, 1, "1,2345,6789"},   {".25", 2, 1, 0, 1, "0.25"},
      {"5", 3, 1, 0, 1, "5.000"},                 {"0.0000000005", 9, 1, 0, 1, "0.000000001"},
  };
  for (const auto &c : cases) {
    NUMBERFMTA format{c.digits, c.leadingZero, c.grouping, dec, thou, c.negativeOrder};
    char out[64];
    ASSERT_GT(GetNumberFormatA(0x409, 0, c.value, &format, out, sizeof out), 0) << c.value;
    EXPECT_STREQ(out, c.want) << c.value << " order " << c.negativeOrder;
  }
  NUMBERFMTA bad{2, 1, 3, dec, thou, 5};
  char out[64];
  EXPECT_EQ(GetNumberFormatA(0x409, 0, "1", &bad, out, sizeof out), 0);  // no negative order 5 for numbers
  NUMBERFMTA ok{2, 1, 3, dec, thou, 1};
  for (const char *garbage : {"", "-", ".", "1e5", "1,5", " 1", "1.2.3", "+1", "nan"})
    EXPECT_EQ(GetNumberFormatA(0x409, 0, garbage, &ok, out, sizeof out), 0) << garbage;
  // Flags and a format record exclude each other, so this call is refused even with a good record.
  EXPECT_EQ(GetNumberFormatA(0x409, LOCALE_NOUSEROVERRIDE, "1", &ok, out, sizeof out), 0);  // flags with a format
  ASSERT_GT(GetNumberFormatA(0x40C, 0, "-1234.5", nullptr, out, sizeof out), 0);
  // The literal is split since the digits 234 would extend the hex escape.
  EXPECT_STREQ(out, "-1\xA0" "234,50");
}

// The index in each array is the order itself. The negative loop varies the sixth field with the
// positive order at 0, and the second loop varies the seventh with the negative order at 0.
TEST(LocaleSystem, CurrencyLayouts) {
  char dec[] = ".", thou[] = ",", sym[] = "$";
  const char *negative[16] = {"($1.5)", "-$1.5", "$-1.5", "$1.5-", "(1.5$)", "-1.5$", "1.5-$", "1.5$-",
                              "-1.5 $", "-$ 1.5", "1.5 $-", "$ 1.5-", "$ -1.5", "1.5- $", "($ 1.5)", "(1.5 $)"};
  for (UINT order = 0; order < 16; ++order) {
    CURRENCYFMTA format{1, 1, 3, dec, thou, order, 0, sym};
    char out[64];
    ASSERT_GT(GetCurrencyFormatA(0x409, 0, "-1.5", &format, out, sizeof out), 0) << order;
    EXPECT_STREQ(out, negative[order]) << order;
  }
  const char *positive[4] = {"$1.5", "1.5$", "$ 1.5", "1.5 $"};
  for (UINT order = 0; order < 4; ++order) {
    CURRENCYFMTA format{1, 1, 3, dec, thou, 0, order, sym};
    char out[64];
    ASSERT_GT(GetCurrencyFormatA(0x409, 0, "1.5", &format, out, sizeof out), 0) << order;
    EXPECT_STREQ(out, positive[order]) << order;
  }
  char out[64];
  ASSERT_GT(GetCurrencyFormatA(0x407, 0, "-1234.5", nullptr, out, sizeof out), 0);
  EXPECT_STREQ(out, "-1.234,50 \x80");
  ASSERT_GT(GetCurrencyFormatA(0x809, 0, "-1234.5", nullptr, out, sizeof out), 0);
  EXPECT_STREQ(out, "-\xA3" "1,234.50");
  CURRENCYFMTA bad{1, 1, 3, dec, thou, 16, 0, sym};
  EXPECT_EQ(GetCurrencyFormatA(0x409, 0, "1", &bad, out, sizeof out), 0);
}

// Exponents get at least three digits, "1e+016" where standard C gives "1e+16". The width counts
// the longer form: " 5.0e+000" is padded by one blank to reach 9. Formats without an exponent,
// like "%.2f", are unchanged.
TEST(LocaleSystem, ExponentsHaveThreeDigits) {
  const struct {
    const char *conversion;
    double value;
    const char *want;
  } cases[] = {{"%5.2e", 1e16, "1.00e+016"}, {"%5.0e", 1e16, "1e+016"},   {"%.3E", -2.5e-7, "-2.500E-007"},
               {"%5.1e", 1e300, "1.0e+300"}, {"%.2g", 1e20, "1e+020"},    {"%.2f", 1.5, "1.50"},
               {"%5.0e", 0.0, "0e+000"},     {"%9.1e", 5.0, " 5.0e+000"}};
  for (const auto &c : cases) {
    char out[64];
    EXPECT_EQ(vqwin::FormatDoubleMsvc(out, sizeof out, c.conversion, c.value), int(std::strlen(c.want)));
    EXPECT_STREQ(out, c.want) << c.conversion;
  }
  char tiny[4];
  // A short buffer gets the text cut to fit and closed with a zero, and the result is the 3
  // characters stored, where snprintf would answer the full length of 9.
  EXPECT_EQ(vqwin::FormatDoubleMsvc(tiny, sizeof tiny, "%5.2e", 1e16), 3);
  EXPECT_STREQ(tiny, "1.0");
}

}  // namespace
