// The measure format code of a provider-formatted sample value: decimals
// ("~k"), grouping ("#,##0"), currency ("$"), percent ("%") and exponent
// ("E+00"), or "General"/"general" when the sample mixes what the code
// cannot express.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ZrdsplDatabase.h"

namespace {

// The states start at 3 ("not seen"); 0, 1 and 2 are the marks below.
constexpr int kUnset = 3;

// The significant digits of a value as a 19-digit mantissa gives them, with
// the position of the decimal point; trailing zeros at or after that
// position are dropped.
void ValueDigits(double value, std::string &digits, int &point) {
  digits.clear();
  point = 0;
  if (value == 0 || !std::isfinite(value)) return;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.18e", std::fabs(value));
  const char *e = std::strchr(buf, 'e');
  for (const char *p = buf; p < e; ++p)
    if (std::isdigit(static_cast<unsigned char>(*p))) digits.push_back(*p);
  point = std::atoi(e + 1) + 1;
  while (!digits.empty() && digits.back() == '0' && static_cast<int>(digits.size()) - 1 >= point) digits.pop_back();
}

std::string Trim(const char *sample) {
  std::string s = sample ? sample : "";
  size_t b = 0;
  while (b < s.size() && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  size_t e = s.size();
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }
bool IsSeparator(char c) { return c == '.' || c == ','; }

struct FormatState {
  int decimals = kUnset, grouping = kUnset, currency = kUnset, percent = kUnset, exponent = kUnset;
  size_t ePos = 0;
  char eChar = 'E';
  size_t k = 0;  // decimals after the separator
  size_t q = 0;  // separator position
};

void ScanMarks(const std::string &s, FormatState &st) {
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '$') st.currency = 0;
    else if (c == '%') st.percent = i == 0 ? 0 : 1;
    else if (c == 'E' || c == 'e') st.exponent = 1, st.ePos = i, st.eChar = c;
    else if ((c == '+' || c == '-') && st.exponent == 1 && i != st.ePos + 1) st.exponent = kUnset;
  }
}

// Exponent form: the digits between the separator and the E are the decimals.
void ScanExponentDecimals(const std::string &s, size_t size, FormatState &st) {
  size_t count = 0;
  for (size_t i = st.ePos; i >= 1; --i) {
    if (IsDigit(s[i])) {
      ++count;
    } else if (IsSeparator(s[i])) {
      st.decimals = 2;
      st.k = count;
      break;
    }
  }
  st.q = size;
}

// Plain form: the sample's digits are matched against the value's until the
// last integer digit, after which the first separator starts the decimals.
void ScanPlainDecimals(const std::string &s, const std::string &d, int p, FormatState &st) {
  size_t matched = 0;
  st.q = s.size();
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (IsDigit(c)) {
      if (st.decimals != 2 && p - static_cast<int>(matched) == 1) st.decimals = 2;
      if (matched + 1 < d.size() && c == d[matched]) ++matched;
    } else if (st.decimals == 2 && IsSeparator(c)) {
      st.q = i;
      break;
    }
  }
  st.k = 0;
  for (size_t i = st.q + 1; i < s.size(); ++i)
    if (IsDigit(s[i])) ++st.k;
}

std::string BuildCode(const FormatState &st) {
  std::string c = "General";
  if (st.decimals == 2) c = "~" + std::to_string(st.k);
  if (st.exponent == 1) {
    if (st.percent == 0 || st.percent == 1) c = "general";
    else if (st.currency != 0) c = std::string(1, st.eChar) + "+00" + c;
    else c = "general";
  }
  if (st.percent == 1) c = (st.exponent != 1 && st.currency != 0) ? "%" + c : "general";
  c = (st.grouping == 2 && st.exponent == kUnset ? "#,##0" : "0") + c;
  if (st.currency == 0) c = (st.percent == kUnset && st.exponent != 1) ? "$" + c : "General";
  if (st.percent == 0) c = (st.exponent != 1 && st.currency != 0) ? "%" + c : "general";
  return c;
}

void CopyIfFits(const std::string &code, char *out, size_t size) {
  if (code.size() < size) std::memcpy(out, code.c_str(), code.size() + 1);
}

}  // namespace

WORD zrdsplDeriveMeasureFormat(const char *sample, double value, char *out, size_t size) {
  if (!out || size == 0) return 0;
  if (value == 0 && std::strlen(sample ? sample : "") < size) {
    // A zero value shows no decimals to learn from.
    CopyIfFits("General", out, size);
    return 0;
  }
  std::string s = Trim(sample);
  std::string digits;
  int point = 0;
  ValueDigits(value, digits, point);

  FormatState st;
  ScanMarks(s, st);
  if (st.exponent == 1) ScanExponentDecimals(s, size, st);
  else ScanPlainDecimals(s, digits, point, st);
  for (size_t i = 0; i < std::min(st.q, s.size()); ++i)
    if (s[i] == ',' || s[i] == '.' || s[i] == ' ') st.grouping = 2;
  CopyIfFits(BuildCode(st), out, size);
  return 0;
}
