// Randomized property test of the locale number and currency text: every
// locale of the shipped table, every format kind, seeded random values.
// Each text is compared with a small reference written here (decimal
// rounding half away from zero on the "%.9f" text, grouping, negative and
// currency orders, symbol placement), checked for its bytes, its grouping
// and its length, and parsed back where the numeric formatter reads it.
// The system layer's number and currency formatting is driven the same way
// with random format records and value texts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "LocaleNumber.h"
#include "LocaleTable.h"
#include "locale_test_messages.h"
#include "winlocale.h"

namespace {

using u128 = unsigned __int128;

constexpr int kFormatBuffer = 348;  // the output buffer of FormatValue
const unsigned kSeeds[] = {1u, 0x5eedu, 20261214u};

// ---- the reference ------------------------------------------------------------------

std::string U128Text(u128 n) {
  std::string s;
  do {
    s.insert(s.begin(), char('0' + int(n % 10)));
    n /= 10;
  } while (n);
  return s;
}

// A zero or negative n gives 1. Powers up to 10^38 fit in 128 bits; beyond that the product would
// wrap silently.
u128 Pow10(int n) {
  u128 p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

// A value text "-ddd.ddd" rounded to `digits` fraction digits, half away
// from zero. False for a text that is no such number.
struct Rounded {
  bool negative = false;  // only when the rounded value is not zero
  u128 whole = 0;
  std::string fraction;
};

// Works in whole numbers so that ties are decided exactly on the decimal text. The digits are read
// as one integer, and the count of those behind the point tells how far to scale. For "0.995" and
// two digits, n is 995 with three fraction digits, p is 10, and 99 with remainder 5 goes up to
// 100, which splits into whole 1 and fraction "00".
bool RoundText(const std::string &value, int digits, Rounded &r) {
  size_t i = 0;
  bool minus = i < value.size() && value[i] == '-';
  if (minus) ++i;
  std::string all;
  int fracLen = 0, seen = 0;
  bool point = false;
  for (; i < value.size(); ++i) {
    char c = value[i];
    if (c == '.' && !point) point = true;
    else if (c >= '0' && c <= '9') {
      all += c;
      fracLen += point;
      ++seen;
    } else return false;
  }
  if (!seen) return false;
  // The integer must stay within 38 digits, or it wraps. The values in use are well inside: a
  // fixed text up to 1e15 has 16 whole and 9 fraction digits, a random value text at most 15 and
  // 12.
  u128 n = 0;
  for (char c : all) n = n * 10 + u128(c - '0');
  u128 q;
  if (fracLen > digits) {
    u128 p = Pow10(fracLen - digits);
    // The sign was set aside before, so rounding a half up here means away from zero for negative
    // values as well.
    q = n / p + ((n % p) * 2 >= p ? 1 : 0);
  } else {
    q = n * Pow10(digits - fracLen);
  }
  // A value that rounds to zero loses its sign: "-0.004" with two digits has q at 0 and comes out
  // as a plain 0.00.
  r.negative = minus && q != 0;
  r.whole = q / Pow10(digits);
  std::string f = U128Text(q % Pow10(digits));
  // The remainder has lost its leading zeros and gets them back here: 1.05 with two digits leaves
  // 5, which becomes "05". With no digits asked for, the fraction stays empty although f is "0".
  r.fraction = digits ? std::string(size_t(digits) - f.size(), '0') + f : std::string();
  return true;
}

// Group sizes from the right: g each, or 3 then 2 for 32.
std::string Grouped(const std::string &digits, unsigned grouping, const std::string &sep) {
  if (grouping == 0) return digits;
  std::vector<std::string> chunks;
  std::string rest = digits;
  size_t size = grouping == 32 ? 3 : grouping;
  // The strict comparison keeps a first group in front: "123" by threes stays whole instead of
  // becoming ",123". With 32, "123456789" loses 789 first, then 56 and 34 once the size has
  // dropped to 2, and gives 12,34,56,789.
  while (rest.size() > size) {
    chunks.insert(chunks.begin(), rest.substr(rest.size() - size));
    rest.erase(rest.size() - size);
    if (grouping == 32) size = 2;
  }
  std::string out = rest;
  for (const std::string &c : chunks) out += sep + c;
  return out;
}

struct Layout {
  int digits;
  unsigned leadingZero, grouping;
  std::string decimal, thousands;
  unsigned negativeOrder;
};

// The unsigned number of a rounded value.
std::string Magnitude(const Rounded &r, const Layout &l) {
  // A zero whole part disappears only if the leading zero is off and fraction digits follow, so
  // 0.5 can become ".5" but the result is never empty.
  std::string whole = r.whole ? U128Text(r.whole) : (l.leadingZero || l.digits == 0 ? "0" : "");
  std::string out = Grouped(whole, l.grouping, l.thousands);
  if (l.digits) out += l.decimal + r.fraction;
  return out;
}

// The default branch stands for order 4 and would take any larger value as well, so the caller has
// to reject orders above 4 itself, as Expected does.
std::string NegativeNumber(const std::string &n, unsigned order) {
  switch (order) {
  case 0: return "(" + n + ")";
  case 1: return "-" + n;
  case 2: return "- " + n;
  case 3: return n + "-";
  default: return n + " -";
  }
}

std::string PositiveCurrency(const std::string &n, const std::string &s, unsigned order) {
  switch (order) {
  case 0: return s + n;
  case 1: return n + s;
  case 2: return s + " " + n;
  default: return n + " " + s;
  }
}

std::string NegativeCurrency(const std::string &n, const std::string &s, unsigned order) {
  switch (order) {
  case 0: return "(" + s + n + ")";
  case 1: return "-" + s + n;
  case 2: return s + "-" + n;
  case 3: return s + n + "-";
  case 4: return "(" + n + s + ")";
  case 5: return "-" + n + s;
  case 6: return n + "-" + s;
  case 7: return n + s + "-";
  case 8: return "-" + n + " " + s;
  case 9: return "-" + s + " " + n;
  case 10: return n + " " + s + "-";
  case 11: return s + " " + n + "-";
  case 12: return s + " -" + n;
  case 13: return n + "- " + s;
  case 14: return "(" + s + " " + n + ")";
  default: return "(" + n + " " + s + ")";
  }
}

std::string Fixed9(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.9f", v);
  return text;
}

// Scale and suffix symbols: before the first digit of a negative value (at
// the start otherwise), or right behind the last digit.
std::string WithSymbol(std::string text, const std::string &symbol, bool before, bool negative) {
  // "(1.5)" with K in front becomes "(K1.5)", and with K behind "(1.5K)", so the symbol stays
  // inside the brackets.
  size_t at;
  if (before) {
    at = negative ? text.find_first_of("0123456789") : 0;
    if (at == std::string::npos) at = 0;
  } else {
    size_t last = text.find_last_of("0123456789");
    at = last != std::string::npos ? last + 1 : (text.empty() ? 0 : 1);
  }
  return text.insert(at, symbol);
}

// ---- the properties -----------------------------------------------------------------

// Every byte of the text belongs to one of the allowed pieces.
bool OnlyAllowed(const std::string &text, const std::vector<std::string> &pieces) {
  // The longest matching piece is taken at each position, so a separator of several bytes is
  // consumed in one go. Empty pieces are skipped, because a match of length zero would not move i
  // forward.
  for (size_t i = 0; i < text.size();) {
    size_t best = 0;
    for (const std::string &p : pieces)
      if (!p.empty() && p.size() > best && text.compare(i, p.size(), p) == 0) best = p.size();
    if (!best) return false;
    i += best;
  }
  return true;
}

// The digit run holding the integer part follows the group rule.
bool GroupingHolds(const std::string &text, unsigned grouping, const std::string &sep) {
  // Counts the digits between separators and stops at the first other byte, such as the decimal
  // separator. "1,234.50" by threes gives the groups 1 and 3. The rule covers equal groups, so
  // grouping 32 must not be passed in.
  size_t start = text.find_first_of("0123456789");
  if (start == std::string::npos) return true;
  std::vector<size_t> groups(1, 0);
  for (size_t i = start; i < text.size();) {
    if (text[i] >= '0' && text[i] <= '9') {
      ++groups.back();
      ++i;
    } else if (!sep.empty() && text.compare(i, sep.size(), sep) == 0 && i + sep.size() < text.size() &&
               text[i + sep.size()] >= '0' && text[i + sep.size()] <= '9') {
      // A separator counts only with a digit behind it, which keeps the blank before a trailing
      // currency symbol out of the groups when the separator is itself a blank.
      groups.push_back(0);
      i += sep.size();
    } else {
      break;
    }
  }
  if (grouping == 0) return groups.size() == 1;
  if (groups.front() < 1 || groups.front() > grouping) return false;
  for (size_t k = 1; k < groups.size(); ++k)
    if (groups[k] != grouping) return false;
  return true;
}

double RandomValue(std::mt19937_64 &rng) {
  std::uniform_int_distribution<int> pick(0, 8);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  double sign = rng() & 1 ? -1.0 : 1.0;
  switch (pick(rng)) {
  case 0: return 0.0;
  case 1: return sign * double(rng() % 1000);
  case 2: return unit(rng) * 1e6;
  case 3: return unit(rng) * 1e15;
  case 4: return sign * std::pow(10.0, double(int(rng() % 30) - 12)) * (1 + unit(rng) * 0.5);
  case 5: {  // on and near a rounding boundary of some digit count
    int d = int(rng() % 6);
    // With d at 2 and a draw of 12 this is 12.5 / 100, that is 0.125, a tie at two digits. The
    // shift by 1e-12 below is too small for the nine places of the reference, so 0.124999999999
    // also counts as 0.125 and rounds up.
    double tie = (double(rng() % 100000) + 0.5) / std::pow(10.0, d);
    return sign * (tie + double(int(rng() % 3) - 1) * 1e-12);
  }
  case 6: return sign * (double(rng() % 100) + 0.999999999);
  // This is below half of the ninth place, so an unscaled value shows as zero in fixed form and
  // has to drop its minus sign.
  case 7: return sign * 1e-10 * (1 + unit(rng) * 0.5);
  default: return sign * (1e15 + double(rng() % 3) * 0.25e15);
  }
}

std::vector<std::string> TableCodes(const std::string &path) {
  // The codes are read without CLocaleTable, so a line that the table fails to load shows up as a
  // missing record. A missing file gives an empty list, which the test has to check for.
  std::vector<std::string> codes;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    size_t end = line.find_first_of(" \t");
    if (end != 0 && !line.empty()) codes.push_back(line.substr(0, end));
  }
  return codes;
}

// The fixture starts with no current locale record, and m_state puts back the thread locale that
// the tests switch. Members are destroyed in reverse order, so the record scope ends first.
class LocaleProperty : public ::testing::Test {
protected:
  LocaleProperty() : m_tablePath(std::string(VQ_TEST_DATA_DIR) + "/../../data/locale.tab"), m_scope(nullptr) {}

  // Checks one formatted value of one kind against the reference.
  void CheckKind(const LocaleInfo &rec, CLocaleFormatter &fmt, double value, int kind, int digits);
  void CheckParse(CNumericString &numeric, const LocaleInfo &rec, double scaled, int digits, DWORD flags);

  std::string m_tablePath;
  LocaleTestMessages m_messages;
  vqwin::ScopedLocaleState m_state;
  CCurrentLocaleScope m_scope;
};

// Repeats the formatter's work from the flags of the kind: scale the value, pick the exponent or
// the fixed form, build the expected text and compare. An ASSERT in here leaves this method alone,
// so a caller that wants to stop has to ask HasFailure.
void LocaleProperty::CheckKind(const LocaleInfo &rec, CLocaleFormatter &fmt, double value, int kind, int digits) {
  DWORD flags = FormatKindFlags(kind);
  CString out;
  ASSERT_EQ(fmt.FormatValue(value, kind, digits, out), 1);
  std::string text(out);
  std::string where = std::string(rec.GetCode()) + " kind " + std::to_string(kind) + " digits " +
                      std::to_string(digits) + " value " + Fixed9(value);
  EXPECT_LT(int(text.size()), kFormatBuffer) << where;

  // The formatter is expected to treat ten or more digits as nine, so a request for 10 or 11 is
  // compared at 9.
  int d = digits >= 10 ? 9 : digits;
  bool currency = flags & kFmtCurrency;
  bool percent = flags & (kFmtPercentBefore | kFmtPercentAfter);
  double scaled = value;
  if (currency) {
    if (flags & kFmtThousandsAfter) scaled *= 0.001;
    else if (flags & kFmtMillionsAfter) scaled *= 0.000001;
  } else if (percent) {
    scaled *= 100;
  } else if (flags & (kFmtThousandsBefore | kFmtThousandsAfter)) {
    scaled *= 0.001;
  } else if (flags & (kFmtMillionsBefore | kFmtMillionsAfter)) {
    scaled *= 0.000001;
  }
  double mag = std::fabs(scaled);
  // The limits are tested on the scaled value: 1.25e15 shown in thousands is 1.25e12 and keeps the
  // fixed form unless the kind is scientific. Exactly 1e15 is not over the limit yet. For a
  // currency, tiny values and the scientific flag make no difference.
  bool exponent = currency ? mag > 1e15
                           : (flags & kFmtScientific) || mag > 1e15 ||
                                 ((flags & kFmtTinyScientific) && mag < 1e-9 && scaled != 0);
  std::string dec(rec.GetDecimalSeparator()), thou(rec.GetThousandsSeparator());
  std::string symbol(rec.GetCurrencySymbol());
  unsigned grouping = (flags & kFmtGroup) ? rec.GetGrouping() : 0;
  EXPECT_TRUE(OnlyAllowed(text, {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", dec, thou, symbol, "-", "(", ")",
                                 " ", "%", "K", "M", "E", "+", "."}))
      << where << ": " << text;

  // The scale symbol and whether it goes in front.
  std::string decoration;
  bool before = false;
  if (percent) decoration = "%", before = flags & kFmtPercentBefore;
  else if (flags & (kFmtThousandsBefore | kFmtThousandsAfter))
    decoration = "K", before = !currency && (flags & kFmtThousandsBefore);
  else if (flags & (kFmtMillionsBefore | kFmtMillionsAfter))
    decoration = "M", before = !currency && (flags & kFmtMillionsBefore);
  // A currency was scaled for the flags behind only, so a percent sign or a symbol from the flags
  // in front must not appear in its text.
  if (currency && !(flags & (kFmtThousandsAfter | kFmtMillionsAfter))) decoration.clear();

  if (exponent) {
    // The exponent form: the number must read back within its digits.
    std::string bare = text;
    if (!decoration.empty()) bare.erase(bare.find(decoration), decoration.size());
    double back = std::strtod(bare.c_str(), nullptr);
    // With d digits behind the point the text may be off by half a unit of the last one. For
    // 1.25e15 and two digits that is 0.005e15, inside the 0.00625e15 allowed here. The last factor
    // covers the inexact arithmetic of the check.
    EXPECT_NEAR(back, scaled, mag * 0.5 * std::pow(10.0, -d) * 1.000001) << where << ": " << text;
    EXPECT_NE(bare.find('E'), std::string::npos) << where << ": " << text;
    return;
  }

  Rounded r;
  ASSERT_TRUE(RoundText(Fixed9(scaled), d, r)) << where;
  // Plain numbers keep a leading zero whatever the record says; the record's setting is used for
  // currencies.
  Layout layout{d, currency ? rec.GetLeadingZero() : 1u, grouping, dec, thou, rec.GetNegativeLayout()};
  std::string n = Magnitude(r, layout), want;
  if (currency) {
    // The two flags of the record become one of the four positive orders: in front gives 0, or 2
    // with a space, and behind gives 1, or 3 with a space.
    unsigned pos = rec.GetPosSymbolPrecedes() ? (rec.GetPosSepBySpace() ? 2 : 0) : (rec.GetPosSepBySpace() ? 3 : 1);
    want = r.negative ? NegativeCurrency(n, symbol, layout.negativeOrder) : PositiveCurrency(n, symbol, pos);
  } else {
    want = r.negative ? NegativeNumber(n, layout.negativeOrder) : n;
  }
  if (!decoration.empty()) want = WithSymbol(want, decoration, before, scaled < 0);
  EXPECT_EQ(text, want) << where;
  EXPECT_TRUE(GroupingHolds(text, grouping, thou)) << where << ": " << text;

  // The numeric formatter reads back its own plain and grouped texts.
  if (!currency && !percent && decoration.empty() && !(flags & kFmtScientific))
    CheckParse(*fmt.GetNumeric(), rec, scaled, d, flags & kFmtGroup);
}

void LocaleProperty::CheckParse(CNumericString &numeric, const LocaleInfo &rec, double scaled, int digits,
                                DWORD flags) {
  Rounded r;
  ASSERT_TRUE(RoundText(Fixed9(scaled), digits, r));
  // Beyond 15 significant digits the double cannot hold the text.
  if (U128Text(r.whole).size() + size_t(digits) > 15) return;
  Layout layout{digits, 1u, flags ? rec.GetGrouping() : 0u, std::string(rec.GetDecimalSeparator()),
                std::string(rec.GetThousandsSeparator()), 0};
  std::string magnitude = Magnitude(r, layout);
  char order[8] = "";
  GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_INEGNUMBER, order, sizeof order);
  std::string text = r.negative ? NegativeNumber(magnitude, unsigned(std::atoi(order))) : magnitude;
  std::string plain = (r.negative ? "-" : "") + U128Text(r.whole) + (digits ? "." + r.fraction : "");
  // A starting value that shows up in the comparison if Parse reports success without storing a
  // result.
  double parsed = 12345;
  EXPECT_EQ(numeric.Parse(text.c_str(), &parsed, FALSE), 1) << rec.GetCode() << ": " << text;
  EXPECT_EQ(parsed, std::strtod(plain.c_str(), nullptr)) << rec.GetCode() << ": " << text;
  // Rounded twice: to nine places by "%.9f", then to the shown digits.
  EXPECT_LE(std::fabs(parsed - scaled), 0.5 * std::pow(10.0, -digits) + 0.5e-9 + std::fabs(scaled) * 1e-15)
      << rec.GetCode() << ": " << text;
}

TEST_F(LocaleProperty, EveryLocaleEveryKindRandomValues) {
  std::vector<std::string> codes = TableCodes(m_tablePath);
  // Without this check a missing or nearly empty table would let the loops below run over nothing
  // and pass.
  ASSERT_GE(codes.size(), 2u) << m_tablePath;
  CLocaleTable table;
  ASSERT_TRUE(table.ReadFile(m_tablePath.c_str()));
  for (unsigned seed : kSeeds) {
    std::mt19937_64 rng(seed);
    for (const std::string &code : codes) {
      LocaleInfo *rec = table.SelectLocale(code.c_str());
      ASSERT_NE(rec, nullptr) << code;
      CCurrentLocaleScope current(rec);
      ASSERT_TRUE(SetThreadLocale(rec->GetLocaleId())) << code;
      CLocaleFormatter fmt;
      for (int i = 0; i < 15; ++i) {
        double value = RandomValue(rng);
        for (int kind = 0; kind < kFormatKindCount; ++kind) {
          CheckKind(*rec, fmt, value, kind, int(rng() % 12));
          if (HasFailure()) return;
        }
      }
    }
  }
}

// Deterministic corners that the random values reach only by chance.
TEST_F(LocaleProperty, RoundingCornersOfTheBuiltinLocale) {
  LocaleInfo rec;
  rec.Parse(kBuiltinLocaleLine);
  CCurrentLocaleScope current(&rec);
  CLocaleFormatter fmt;
  // 0.995 is stored slightly below its decimal value, but the nine-place text reads 0.995000000
  // and so rounds to 1.00. 999.5 with no digits becomes 1000 and so can gain a group.
  const double values[] = {0.5, -0.5, 0.125, -0.125, 0.995, 999.5, 999999.5, -999999.995, 1e15, -1e15,
                           9.9999999995e14, 1e-9, -1e-9, 9.99e-10, 0.0, -0.0, 2.5e-10};
  for (double v : values)
    for (int kind = 0; kind < kFormatKindCount; ++kind)
      for (int digits : {0, 1, 2, 9, 10})
        CheckKind(rec, fmt, v, kind, digits);
  // Values no locale writes still give a short text, never a failure.
  const double extremes[] = {HUGE_VAL, -HUGE_VAL, std::nan(""), 1.7976931348623157e308, -4.9e-324};
  for (double v : extremes)
    for (int kind = 0; kind < kFormatKindCount; ++kind) {
      CString out;
      EXPECT_EQ(fmt.FormatValue(v, kind, 9, out), 1);
      EXPECT_LT(out.GetLength(), kFormatBuffer) << v << " kind " << kind;
    }
}

// ---- the system layer ----------------------------------------------------------------

// A random value text, now and then one that is no number.
std::string RandomValueText(std::mt19937_64 &rng, bool &valid) {
  static const char *const kBad[] = {"", "-", ".", "-.", "1e5", "--1", "1.2.3", "+1", " 1", "1 ", "0x10", "inf"};
  if (rng() % 12 == 0) {
    valid = false;
    return kBad[rng() % (sizeof kBad / sizeof *kBad)];
  }
  std::string s = rng() % 3 == 0 ? "-" : "";
  int whole = int(rng() % 16), frac = int(rng() % 13);
  for (int i = 0; i < whole; ++i) s += char('0' + rng() % 10);
  if (frac || rng() % 2) {
    s += '.';
    // About a third of the digits are forced to 9 or 0, which makes long carries and exact ties
    // more frequent than uniform digits would.
    for (int i = 0; i < frac; ++i) s += char('0' + (rng() % 3 ? rng() % 10 : (rng() % 2 ? 9 : 0)));
  }
  valid = whole + frac > 0;
  return s;
}

// Calls a formatting function the three ways of the buffer rule and
// answers the text (or "" with ok false when it refuses).
template <typename Call>
std::string ThroughBuffer(Call call, bool &ok, const std::string &where) {
  int needed = call(nullptr, 0);
  ok = needed > 0;
  if (!ok) return std::string();
  std::vector<char> buffer(size_t(needed) + 8, '#');
  // This relies on a text of at least one character. If needed were 1, the size passed would be 0,
  // which asks for the length instead.
  EXPECT_EQ(call(buffer.data(), needed - 1), 0) << where;
  EXPECT_EQ(buffer[0], '#') << where << ": written into a short buffer";
  EXPECT_EQ(call(buffer.data(), needed), needed) << where;
  EXPECT_EQ(buffer[size_t(needed)], '#') << where << ": written past the buffer";
  EXPECT_EQ(std::strlen(buffer.data()), size_t(needed - 1)) << where;
  return std::string(buffer.data());
}

std::string Info(LCID lcid, LCTYPE type) {
  char text[64] = "";
  GetLocaleInfoA(lcid, type, text, sizeof text);
  return text;
}

// "3;0" is groups of three, "3;2;0" three then twos.
unsigned GroupingOf(const std::string &text) { return text.rfind("3;2", 0) == 0 ? 32u : unsigned(std::atoi(text.c_str())); }

// One call of the system layer: a random format record, or (own) the
// locale's own conventions.
struct SystemCase {
  LCID lcid;
  bool knownLocale, own;
  std::string value;
  bool validValue;
  Layout l;
  std::string symbol;
  unsigned positive;
  std::string where;

  // The random records go one step past each of these limits: 10 digits, a leading zero of 2, a
  // grouping of 10. That way refusals are tested along with accepted layouts.
  bool LayoutOk() const {
    return l.digits <= 9 && l.leadingZero <= 1 && (l.grouping <= 9 || l.grouping == 32);
  }
  // The expected text, or "" when the call must refuse.
  std::string Expected(bool currency) const {
    bool orderOk = currency ? l.negativeOrder <= 15 && positive <= 3 : l.negativeOrder <= 4;
    Rounded r;
    // An empty string can stand for a refusal because an accepted value has at least one digit in
    // its text.
    if (!knownLocale || !validValue || !LayoutOk() || !orderOk || !RoundText(value, l.digits, r)) return "";
    std::string n = Magnitude(r, l);
    if (!currency) return r.negative ? NegativeNumber(n, l.negativeOrder) : n;
    return r.negative ? NegativeCurrency(n, symbol, l.negativeOrder) : PositiveCurrency(n, symbol, positive);
  }
};

SystemCase RandomSystemCase(std::mt19937_64 &rng, bool currency) {
  static const LCID kLcids[] = {0x0409, 0x0809, 0x040C, 0x0407, 0x0413, 0x0C0A, 0x040A, 0x041D, 0x0410, 0x040B, 0x0999};
  static const char *const kSeps[] = {".", ",", "\xA0", "'", " ", "", "::"};
  static const char *const kSymbols[] = {"$", "\x80", "kr", "", "CHF"};
  static const unsigned kGroupings[] = {0, 1, 2, 3, 4, 9, 32, 10};
  SystemCase c;
  c.lcid = kLcids[rng() % (sizeof kLcids / sizeof *kLcids)];
  c.knownLocale = c.lcid != 0x0999;
  c.value = RandomValueText(rng, c.validValue);
  c.own = rng() % 4 == 0;
  c.where = (currency ? "currency " : "number ") + std::to_string(c.lcid) + (c.own ? " own" : "") + " value '" +
            c.value + "'";
  // In this branch the call gets no format record, so the expected layout is put together from the
  // locale's own settings. For the unknown locale these mean nothing, and knownLocale makes
  // Expected answer a refusal.
  if (c.own) {
    c.l = {std::atoi(Info(c.lcid, currency ? LOCALE_ICURRDIGITS : LOCALE_IDIGITS).c_str()),
           unsigned(std::atoi(Info(c.lcid, LOCALE_ILZERO).c_str())),
           GroupingOf(Info(c.lcid, currency ? LOCALE_SMONGROUPING : LOCALE_SGROUPING)),
           Info(c.lcid, currency ? LOCALE_SMONDECIMALSEP : LOCALE_SDECIMAL),
           Info(c.lcid, currency ? LOCALE_SMONTHOUSANDSEP : LOCALE_STHOUSAND),
           unsigned(std::atoi(Info(c.lcid, currency ? LOCALE_INEGCURR : LOCALE_INEGNUMBER).c_str()))};
    c.symbol = Info(c.lcid, LOCALE_SCURRENCY);
    c.positive = unsigned(std::atoi(Info(c.lcid, LOCALE_ICURRENCY).c_str()));
    return c;
  }
  // Braces fix the order of evaluation from left to right, so a seed gives the same record with
  // any conforming compiler.
  c.l = {int(rng() % 11), unsigned(rng() % 3), kGroupings[rng() % 8], kSeps[rng() % 7], kSeps[rng() % 7],
         unsigned(rng() % 17)};
  c.symbol = kSymbols[rng() % 5];
  c.positive = unsigned(rng() % 5);
  return c;
}

TEST_F(LocaleProperty, SystemNumberAndCurrencyFormattingAgainstTheReference) {
  for (unsigned seed : kSeeds) {
    std::mt19937_64 rng(seed);
    for (int op = 0; op < 3000; ++op) {
      bool currency = op % 2;
      SystemCase c = RandomSystemCase(rng, currency);
      const Layout &l = c.l;
      NUMBERFMTA nf = {UINT(l.digits), l.leadingZero, l.grouping, const_cast<LPSTR>(l.decimal.c_str()),
                       const_cast<LPSTR>(l.thousands.c_str()), l.negativeOrder};
      CURRENCYFMTA cf = {UINT(l.digits), l.leadingZero, l.grouping, const_cast<LPSTR>(l.decimal.c_str()),
                         const_cast<LPSTR>(l.thousands.c_str()), l.negativeOrder, c.positive,
                         const_cast<LPSTR>(c.symbol.c_str())};
      bool ok;
      std::string text = ThroughBuffer(
          [&](LPSTR out, int size) {
            return currency ? GetCurrencyFormatA(c.lcid, 0, c.value.c_str(), c.own ? nullptr : &cf, out, size)
                            : GetNumberFormatA(c.lcid, 0, c.value.c_str(), c.own ? nullptr : &nf, out, size);
          },
          ok, c.where);
      std::string want = c.Expected(currency);
      ASSERT_EQ(ok, !want.empty()) << c.where << " seed " << seed << " op " << op;
      EXPECT_EQ(text, want) << c.where;
      // The digit run is unambiguous only with a separator of its own.
      bool plainSeparator = l.thousands == "," || l.thousands == "'" || l.thousands == "\xA0";
      Rounded r;
      // The whole part must not be zero, because with ".25" the first digit run would be the
      // fraction. An empty decimal separator would join the fraction to the whole part, and
      // grouping 32 has unequal groups.
      if (ok && plainSeparator && !l.decimal.empty() && l.thousands != l.decimal && l.grouping <= 9 &&
          RoundText(c.value, l.digits, r) && r.whole) {
        EXPECT_TRUE(GroupingHolds(text, l.grouping, l.thousands)) << c.where << ": " << text;
      }
      if (HasFailure()) return;
    }
  }
}

}  // namespace
