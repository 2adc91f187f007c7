/*
 * Turns numbers and currency amounts into text and reads number text back. A format kind is looked
 * up as a set of flags, which pick the numeric or the currency formatter; that one scales the
 * value, has the system lay out its digits with the current record's separators, and then inserts
 * a percent sign or scale suffix. Parsing runs the other way: sign marker and separators are
 * stripped, the rest is converted, and a plain number is formatted again and compared with the
 * input. The numeric formatter reads text with the system's settings but writes with the record's.
 */
#include "LocaleNumber.h"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "LocaleTable.h"
#include "MessageText.h"
#include "winlocale.h"

namespace {

// Indexed by kind: kind 9 holds 0x402, a grouped currency, and kind 11 holds 0x100, a percent sign
// after the number. Inserting an entry would shift the meaning of the kinds behind it.
const DWORD kKindFlags[kFormatKindCount] = {
    0x0,   0x1000, 0x0,   0x1,   0x1,   0x2,   0x3,   0x400, 0x401, 0x402, 0x403, 0x100,
    0x101, 0x101,  0x80,  0x81,  0x81,  0x200, 0x200, 0x200, 0x200, 0x200, 0x200, 0x8,
    0x9,   0xA,    0xB,   0x4,   0x5,   0x6,   0x7,   0x408, 0x409, 0x40A, 0x40B, 0x20,
    0x21,  0x22,   0x23,  0x10,  0x11,  0x12,  0x13,  0x420, 0x421, 0x422, 0x423};

constexpr int kMaxParseLength = 256;
// What a number in decimal notation is made of. The text-to-double
// conversion also reads hexadecimal and the spellings of infinity and NaN,
// which no locale writes and which must not pass as numbers.
constexpr const char kDecimalNotation[] = " \t\n\v\f\r+-.0123456789eE";
constexpr double kLargest = 1e15;
constexpr double kTiny = 1e-9;

// The system's format records take non-const texts that they only read.
LPSTR Writable(const CString &text) { return const_cast<LPSTR>(static_cast<const char *>(text)); }

// Nine is the ceiling because FixedText hands over nine decimals: 12 becomes 9, and -1 becomes 0.
int ClampDigits(int nDigits) { return nDigits >= 10 ? 9 : (nDigits < 0 ? 0 : nDigits); }

// 1-based position of a text inside another, 0 when absent or empty.
int Position(const char *pszText, const char *pszPart) {
  if (!pszText || !pszPart || !*pszPart) return 0;
  const char *at = std::strstr(pszText, pszPart);
  return at ? int(at - pszText) + 1 : 0;
}

// "%.9f" of the value, with the standard library's decimal point as '.'.
void FixedText(double dValue, char (&text)[64]) {
  std::snprintf(text, sizeof text, "%.9f", dValue);
  const char *point = std::localeconv()->decimal_point;
  if (point && *point && *point != '.')
    if (char *at = std::strstr(text, point)) {
      *at = '.';
      std::memmove(at + 1, at + std::strlen(point), std::strlen(at + std::strlen(point)) + 1);
    }
}

int LocaleInt(LCID lcid, LCTYPE type) {
  char text[16];
  return GetLocaleInfoA(lcid, type, text, sizeof text) ? std::atoi(text) : 0;
}

// The suffix of the scale flags (null when none) and whether it goes before.
const CString *ScaleSuffix(DWORD dwFlags, const CString &thousands, const CString &millions, BOOL &bBefore) {
  // Thousands win if both scales are set. bBefore is written only when a suffix is returned, so
  // callers may read it only then.
  if (dwFlags & (kFmtThousandsBefore | kFmtThousandsAfter)) {
    bBefore = (dwFlags & kFmtThousandsBefore) != 0;
    return &thousands;
  }
  if (dwFlags & (kFmtMillionsBefore | kFmtMillionsAfter)) {
    bBefore = (dwFlags & kFmtMillionsBefore) != 0;
    return &millions;
  }
  return nullptr;
}

// A number text for comparison: trailing zeros of the fraction (and a
// separator left alone) dropped, then leading zeros.
CString Canonical(const CString &text, const char *pszDecimal) {
  // "007.500" becomes "7.5", and "0.00" becomes an empty text: the fraction and its separator go,
  // then the leading zero. "0" and "0.00" thus compare equal.
  CString s(text);
  int sep = *pszDecimal ? s.Find(pszDecimal) : -1;
  if (sep >= 0) {
    int decLen = int(std::strlen(pszDecimal));
    int end = sep + decLen;
    while (end < s.GetLength() && s[end] >= '0' && s[end] <= '9') ++end;
    int cut = end;
    while (cut > sep + decLen && s[cut - 1] == '0') --cut;
    if (cut == sep + decLen) cut = sep;
    s = s.Left(cut) + s.Mid(end);
  }
  int lead = 0;
  while (lead < s.GetLength() && s[lead] == '0') ++lead;
  return s.Mid(lead);
}

// Digits right behind the first decimal separator of a text.
int FractionDigits(const char *pszText, const char *pszDecimal) {
  int at = Position(pszText, pszDecimal);
  if (!at) return 0;
  const char *p = pszText + at - 1 + std::strlen(pszDecimal);
  int n = 0;
  while (p[n] >= '0' && p[n] <= '9') ++n;
  return n;
}

// Removes a sign marker expected at the start or at the end of a text.
// Answers false when the marker's character appears out of place.
bool TakeMarker(CString &text, const char *pszMarker, bool atStart, DWORD &dwFlags) {
  int len = int(std::strlen(pszMarker));
  bool inPlace = text.GetLength() >= len &&
                 std::strncmp(static_cast<const char *>(text) + (atStart ? 0 : text.GetLength() - len), pszMarker, size_t(len)) == 0;
  if (inPlace) {
    text = atStart ? text.Mid(len) : text.Left(text.GetLength() - len);
    dwFlags |= kFmtNegative;
  }
  // "-5-" with a leading "-" has become "5-" by now, and the hyphen left over makes the answer
  // false. A text without a hyphen passes unchanged as non-negative.
  return text.Find('-') < 0;
}

}  // namespace

DWORD FormatKindFlags(int nKind) { return nKind >= 0 && nKind < kFormatKindCount ? kKindFlags[nKind] : 0; }

// ---- CCommonString ------------------------------------------------------------------

CCommonString::CCommonString(LCID lcid)
    : m_lcid(lcid), m_strMillions(ResolveMessage(kMsgMillionsSuffix)),
      m_strThousands(ResolveMessage(kMsgThousandsSuffix)) {}

LCID CCommonString::SystemLocale() const { return m_lcid == LCID(-1) ? LOCALE_USER_DEFAULT : m_lcid; }

// The pointer returned belongs to the cache field, so it holds until a later call finds a
// different source and rewrites the field.
const char *CCommonString::Cache(CString &cache, const char *pszSource) {
  if (cache != (pszSource ? pszSource : "")) cache = pszSource;
  return cache;
}

int CCommonString::FindDecimalSeparator(const char *pszText) { return Position(pszText, GetDecimalSeparator()); }
int CCommonString::FindThousandsSeparator(const char *pszText) { return Position(pszText, GetThousandsSeparator()); }
int CCommonString::FindCurrencySymbol(const char *) { return 0; }
BOOL CCommonString::HasPlusSign(const char *) { return 0; }
int CCommonString::FindPercent(const char *) { return 0; }

void CCommonString::FormatGeneral(double dValue, int nDigits, CString &out) {
  char conversion[16], text[400];
  std::snprintf(conversion, sizeof conversion, "%%.%dg", nDigits + 1);
  vqwin::FormatDoubleMsvc(text, sizeof text, conversion, dValue);
  out = text;
}

void CCommonString::InsertSymbol(CString &text, const char *pszSymbol, BOOL bBefore, BOOL bNegative) {
  int len = text.GetLength();
  int at;
  if (bBefore) {
    at = 0;
    // A negative text starts with its sign or parenthesis, so the symbol goes before the first
    // digit: "(5)" becomes "(%5)".
    if (bNegative) {
      at = text.FindOneOf("0123456789");
      if (at < 0) at = 0;
    }
  } else {
    at = -1;
    // Searching back from the end keeps a closing parenthesis or trailing sign outside: "(5)"
    // becomes "(5%)".
    for (int i = len - 1; i >= 0 && at < 0; --i)
      if (text[i] >= '0' && text[i] <= '9') at = i + 1;
    if (at < 0) at = len > 0 ? 1 : 0;
  }
  text = text.Left(at) + pszSymbol + text.Mid(at);
}

// ---- CNumericString -----------------------------------------------------------------

BOOL CNumericString::HasPlusSign(const char *pszText) { return pszText && std::strchr(pszText, '+') ? 1 : 0; }

int CNumericString::FindPercent(const char *pszText) { return Position(pszText, "%"); }

const char *CNumericString::GetDecimalSeparator() {
  char text[16] = "";
  GetLocaleInfoA(SystemLocale(), LOCALE_SDECIMAL, text, sizeof text);
  return Cache(m_strDecimalCache, text);
}

const char *CNumericString::GetThousandsSeparator() {
  char text[16] = "";
  GetLocaleInfoA(SystemLocale(), LOCALE_STHOUSAND, text, sizeof text);
  return Cache(m_strThousandsCache, text);
}

BOOL CNumericString::Format(double dValue, DWORD dwFlags, int nDigits, CString &out, BOOL bScale) {
  nDigits = ClampDigits(nDigits);
  // At most one scale applies, percent before thousands before millions: 0.125 as a percentage
  // becomes 12.5. The limits below are tested on the scaled value.
  if (bScale) {
    if (dwFlags & (kFmtPercentBefore | kFmtPercentAfter)) dValue *= 100;
    else if (dwFlags & (kFmtThousandsBefore | kFmtThousandsAfter)) dValue *= 0.001;
    else if (dwFlags & (kFmtMillionsBefore | kFmtMillionsAfter)) dValue *= 0.000001;
  }
  double magnitude = std::fabs(dValue);
  if ((magnitude < kTiny && dValue != 0 && (dwFlags & kFmtTinyScientific)) || (dwFlags & kFmtScientific) ||
      magnitude > kLargest) {
    char conversion[16], text[400];
    std::snprintf(conversion, sizeof conversion, "%%5.%ue", unsigned(nDigits));
    vqwin::FormatDoubleMsvc(text, sizeof text, conversion, dValue);
    out = text;
    // This has to come before the suffix is inserted, so that the exponent letter changes case but
    // the suffix keeps its own.
    out.MakeUpper();
  } else {
    const LocaleInfo &record = CurrentOrBuiltinLocaleInfo();
    // The format record only points at these texts, so the copies must live until the system call
    // returns.
    CString decimal(record.GetDecimalSeparator()), thousands(record.GetThousandsSeparator());
    NUMBERFMTA format = {UINT(nDigits), UINT(LocaleInt(LOCALE_USER_DEFAULT, LOCALE_ILZERO)),
                         (dwFlags & kFmtGroup) ? UINT(record.GetGrouping()) : 0u,
                         Writable(decimal), Writable(thousands), record.GetNegativeLayout()};
    char value[64], text[400];
    // The system call takes its input as digits with an optional leading minus and '.' as the
    // decimal point, whatever separators it is to write.
    FixedText(dValue, value);
    if (GetNumberFormatA(LOCALE_USER_DEFAULT, 0, value, &format, text, sizeof text)) out = text;
    else FormatGeneral(dValue, nDigits, out);
  }
  // The symbol is inserted even when bScale is off; GetSample depends on that to show it without
  // altering the digits.
  BOOL negative = dValue < 0;
  BOOL before;
  if (dwFlags & (kFmtPercentBefore | kFmtPercentAfter))
    InsertSymbol(out, "%", (dwFlags & kFmtPercentBefore) != 0, negative);
  else if (const CString *suffix = ScaleSuffix(dwFlags, m_strThousands, m_strMillions, before))
    InsertSymbol(out, *suffix, before, negative);
  return 1;
}

void CNumericString::GetSample(CString &out, DWORD dwFlags) {
  // Nines become '#' and the final zero stays, so 9990 gives "#,##0" with groups of three. Larger
  // groups need more digits to reach a separator: for size 4 the loop adds 90000, making 99990.
  double value = 9990;
  if (dwFlags & kFmtGroup) {
    char grouping[16] = "";
    GetLocaleInfoA(SystemLocale(), LOCALE_SGROUPING, grouping, sizeof grouping);
    int size = grouping[0] >= '0' && grouping[0] <= '9' ? grouping[0] - '0' : 0;
    double term = 90000;
    for (int i = 3; i < size; ++i, term *= 10) value += term;
  }
  // With scaling on, a percent format would turn 9990 into 999000 and spoil the picture.
  Format(value, dwFlags, 0, out, FALSE);
  for (int i = 0; i < out.GetLength(); ++i)
    if (out[i] == '9') out.SetAt(i, '#');
}

BOOL CNumericString::Normalize(CString &text, DWORD &dwFlags, CString *pUnsigned) {
  bool valid = true;
  switch (LocaleInt(SystemLocale(), LOCALE_INEGNUMBER)) {
  case 0: {
    int open = text.Find('('), close = text.Find(')');
    if (open < 0 && close < 0) break;
    // The parentheses must enclose the whole text, with a single opening one: "(12)" becomes "12",
    // while "(1)2" is not valid.
    if (open == 0 && close == text.GetLength() - 1 && text.ReverseFind('(') == 0) {
      text = text.Mid(1, text.GetLength() - 2);
      dwFlags |= kFmtNegative;
    } else {
      valid = false;
    }
    break;
  }
  case 1: valid = TakeMarker(text, "-", true, dwFlags); break;
  case 2: valid = TakeMarker(text, "- ", true, dwFlags); break;
  case 3: valid = TakeMarker(text, "-", false, dwFlags); break;
  case 4: valid = TakeMarker(text, " -", false, dwFlags); break;
  default: break;
  }
  // Taken before the separators go, because Parse needs them to count the fraction digits and to
  // check the grouping.
  if (pUnsigned) *pUnsigned = text;
  CString thousands(GetThousandsSeparator()), decimal(GetDecimalSeparator());
  // Thousands separators have to go before the decimal one is replaced. With '.' for thousands and
  // ',' for decimals, "1.234,5" becomes "1234,5" and then "1234.5"; the other way round the new
  // '.' would be removed too. An empty separator is kept out, as removing it would never shorten
  // the text.
  for (int at; !thousands.IsEmpty() && (at = text.Find(thousands)) >= 0;) {
    text = text.Left(at) + text.Mid(at + thousands.GetLength());
    dwFlags |= kFmtGroup;
  }
  int at = decimal.IsEmpty() ? -1 : text.Find(decimal);
  if (at >= 0 && decimal != ".") text = text.Left(at) + "." + text.Mid(at + decimal.GetLength());
  int points = 0;
  for (int i = 0; i < text.GetLength(); ++i) {
    char c = text[i];
    if (c == '.') ++points;
    else if (c < '0' || c > '9') valid = false;
  }
  // An empty text or a lone '.' passes here; Parse rejects both because the conversion then reads
  // nothing.
  return valid && points <= 1;
}

BOOL CNumericString::Parse(const char *pszText, double *pValue, BOOL bSuggest) {
  if (!pszText || !pValue || int(std::strlen(pszText)) >= kMaxParseLength) return 0;
  CString text(pszText), unsignedText;
  DWORD flags = 0;
  BOOL valid = Normalize(text, flags, &unsignedText);
  char *end = nullptr;
  // strtod sets errno on a range error but does not clear it on success.
  errno = 0;
  double value = std::strtod(text, &end);
  if (end == static_cast<const char *>(text) || *end || errno == ERANGE) return 0;
  if (std::strspn(text, kDecimalNotation) != size_t(text.GetLength())) return 0;
  // The sign was taken off as a marker: it belongs to the number whichever
  // way the rest of the text turns out.
  if (flags & kFmtNegative) value = -value;
  // Not plain, yet read in full by the conversion, such as "+5" or "1e3". Such a text is accepted
  // as it is, since Format would not write it that way and the comparison below would fail.
  if (!valid) {
    *pValue = value;
    return 1;
  }
  // Round trip: the number must read back as the text it came from. The
  // comparison leaves the sign out, since it was checked above against
  // the system's negative setting while the formatter writes the record's.
  const char *decimal = GetDecimalSeparator();
  // With US separators "1,234.50" gives 1234.5 and two digits, is written again as "1,234.50", and
  // both reduce to "1,234.5". "12,34" gives 1234, which comes back as "1,234" and does not match.
  // A tenth decimal other than zero fails as well, as Format stops at nine.
  int digits = FractionDigits(unsignedText, decimal);
  CString again;
  Format(std::fabs(value), flags & kFmtGroup, digits, again, FALSE);
  if (Canonical(unsignedText, decimal) != Canonical(again, CurrentOrBuiltinLocaleInfo().GetDecimalSeparator())) {
    if (!bSuggest) return 0;
    CString plain, message(ResolveMessage(kMsgInvalidNumberChars));
    Format(value, 0, digits, plain, FALSE);
    int at = message.Find("%XXX%");
    if (at >= 0) message = message.Left(at) + plain + message.Mid(at + 5);
    // The message leaves as a CString by value and *pValue stays unset, so a caller passing
    // bSuggest has to catch it.
    throw message;
  }
  *pValue = value;
  return 1;
}

// ---- CCurrencyString -----------------------------------------------------------------

void CCurrencyString::SetCurrencySymbol(const char *pszSymbol) {
  m_strSymbol = pszSymbol;
  // A flag, not an emptiness test, marks the override, so an empty symbol can replace the record's
  // as well.
  m_bExplicitSymbol = TRUE;
}

const char *CCurrencyString::GetCurrencySymbol() const {
  return m_bExplicitSymbol ? static_cast<const char *>(m_strSymbol)
                          : static_cast<const char *>(CurrentOrBuiltinLocaleInfo().GetCurrencySymbol());
}

int CCurrencyString::FindCurrencySymbol(const char *pszText) { return Position(pszText, GetCurrencySymbol()); }

const char *CCurrencyString::GetDecimalSeparator() {
  return Cache(m_strDecimalCache, CurrentOrBuiltinLocaleInfo().GetMonDecimalSeparator());
}

const char *CCurrencyString::GetThousandsSeparator() {
  return Cache(m_strThousandsCache, CurrentOrBuiltinLocaleInfo().GetThousandsSeparator());
}

// Currency text is not read back: the answer is 0 and *pValue is left untouched.
BOOL CCurrencyString::Parse(const char *, double *, BOOL) { return 0; }

BOOL CCurrencyString::Format(double dValue, DWORD dwFlags, int nDigits, CString &out, BOOL bScale) {
  nDigits = ClampDigits(nDigits);
  if (bScale) {
    if (dwFlags & kFmtThousandsAfter) dValue *= 0.001;
    else if (dwFlags & kFmtMillionsAfter) dValue *= 0.000001;
  }
  if (std::fabs(dValue) > kLargest) {
    FormatGeneral(dValue, nDigits, out);
    out.MakeUpper();
  } else {
    const LocaleInfo &record = CurrentOrBuiltinLocaleInfo();
    CString decimal(record.GetDecimalSeparator()), thousands(record.GetThousandsSeparator());
    CString symbol(GetCurrencySymbol());
    BOOL precedes = record.GetPosSymbolPrecedes() != 0, blank = record.GetPosSepBySpace() != 0;
    // The number before the symbol is the positive layout: 0 writes "$1", 1 writes "1$", 2 writes
    // "$ 1" and 3 writes "1 $".
    CURRENCYFMTA format = {UINT(nDigits), record.GetLeadingZero(),
                           (dwFlags & kFmtGroup) ? UINT(record.GetGrouping()) : 0u,
                           Writable(decimal), Writable(thousands), record.GetNegativeLayout(),
                           precedes ? (blank ? 2u : 0u) : (blank ? 3u : 1u), Writable(symbol)};
    char value[64], text[400];
    FixedText(dValue, value);
    if (GetCurrencyFormatA(LOCALE_USER_DEFAULT, 0, value, &format, text, sizeof text)) out = text;
    else FormatGeneral(dValue, nDigits, out);
  }
  // The suffix lands behind the last digit and so precedes a trailing symbol: with a suffix K, "5
  // $" becomes "5K $".
  if (dwFlags & kFmtThousandsAfter) InsertSymbol(out, m_strThousands, FALSE, dValue < 0);
  else if (dwFlags & kFmtMillionsAfter) InsertSymbol(out, m_strMillions, FALSE, dValue < 0);
  return 1;
}

void CCurrencyString::GetSample(CString &out, DWORD dwFlags) {
  Format(9990, dwFlags, 0, out, FALSE);
  for (int i = 0; i < out.GetLength(); ++i)
    if (out[i] == '9') out.SetAt(i, '#');
}

// ---- CLocaleFormatter ----------------------------------------------------------------

CLocaleFormatter::CLocaleFormatter() : CLocaleFormatter(LCID(-1)) {}

CLocaleFormatter::CLocaleFormatter(LCID lcid) : m_pNumeric(new CNumericString(lcid)), m_pCurrency(nullptr) {
  try {
    m_pCurrency = new CCurrencyString(lcid);
  } catch (...) {
    // The destructor does not run when a constructor throws, so the first formatter must be
    // released here.
    delete m_pNumeric;
    throw;
  }
}

CLocaleFormatter::~CLocaleFormatter() {
  delete m_pNumeric;
  delete m_pCurrency;
}

BOOL CLocaleFormatter::FormatValue(double dValue, int nKind, int nDigits, CString &out) {
  DWORD flags = FormatKindFlags(nKind);
  CCommonString *formatter = (flags & kFmtCurrency) ? static_cast<CCommonString *>(m_pCurrency) : m_pNumeric;
  return formatter->Format(dValue, flags, nDigits, out, TRUE);
}
