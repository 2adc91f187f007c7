// Measure formats: the query that asks the provider for every measure's
// formatted value, and the format code learned from such a sample: decimals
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
#include <strings.h>
#include <vector>

#include "ZrdsplCells.h"
#include "ZrdsplDatabase.h"
#include "ZrdsplDriver.h"
#include "ZrdsplSchema.h"
#include "ZrdsplSettings.h"
#include "ZrdsplStrings.h"

namespace {

// The states start at 3 ("not seen"); 0, 1 and 2 are the marks below.
constexpr int kUnset = 3;

// The significant digits of a value as a 19-digit mantissa gives them, with
// the position of the decimal point; trailing zeros at or after that
// position are dropped.
void ValueDigits(double value, std::string &digits, int &point) {
  // For 1234.5 the text is "1.234500000000000000e+03", which gives point 4 and, with the zeros
  // dropped, the digits "12345". For 1000 the point is also 4 and the zeros before it stay, giving
  // "1000". Zero, infinities and NaN give no digits and point 0.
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

// A null sample is treated as an empty one. Trimming matters to ScanMarks, which tells a leading
// percent sign from a trailing one by its index.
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

// What the scans learn from one sample, read by BuildCode. The marks are not plain flags: currency
// 0 means a "$" was seen, percent 0 means a leading and 1 a trailing sign, exponent 1 means an
// exponent, and decimals or grouping 2 means found.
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
    // A sign right behind the E belongs to the exponent, as in "1.5E+03". A sign anywhere else
    // after it shows that the letter was part of a text: in "EUR 5-" the E at index 0 sets the
    // mark and the minus at index 5 takes it back.
    if (c == '$') st.currency = 0;
    else if (c == '%') st.percent = i == 0 ? 0 : 1;
    else if (c == 'E' || c == 'e') st.exponent = 1, st.ePos = i, st.eChar = c;
    else if ((c == '+' || c == '-') && st.exponent == 1 && i != st.ePos + 1) st.exponent = kUnset;
  }
}

// Exponent form: the digits between the separator and the E are the decimals.
void ScanExponentDecimals(const std::string &s, size_t size, FormatState &st) {
  size_t count = 0;
  // Walks back from the E, so "1.25E+03" counts 5 and 2, meets the point and gives k = 2. The loop
  // ends at index 1, which also keeps the unsigned index from wrapping. Without a separator the
  // decimals stay unset.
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
  // Example: "1,234.50" for 1234.5 has digits "12345" and p = 4. The comma comes too early to
  // count; at the 4, three digits are matched and 4 - 3 is 1, so the next separator, the point at
  // index 6 minus one, is q = 5. Two digits follow it, so k = 2.
  size_t matched = 0;
  st.q = s.size();
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (IsDigit(c)) {
      if (st.decimals != 2 && p - static_cast<int>(matched) == 1) st.decimals = 2;
      // A shown digit that differs from the value's, after rounding for instance, leaves the match
      // where it was. The last digit of the value is not consumed either, so d[matched] stays
      // inside the string.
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

// The order of the steps gives the nesting: decimals first, then the exponent or a trailing
// percent sign, then "0" or "#,##0" in front, and last a leading "$" or "%". "$1,234.50" for
// 1234.5 becomes "$#,##0~2", and "40.0%" for 0.4 becomes "0%~1".
std::string BuildCode(const FormatState &st) {
  std::string c = "General";
  if (st.decimals == 2) c = "~" + std::to_string(st.k);
  if (st.exponent == 1) {
    if (st.percent == 0 || st.percent == 1) c = "general";
    else if (st.currency != 0) c = std::string(1, st.eChar) + "+00" + c;
    else c = "general";
  }
  if (st.percent == 1) c = (st.exponent != 1 && st.currency != 0) ? "%" + c : "general";
  // Grouping counts only without an exponent; separators found in an exponent sample have no
  // effect here.
  c = (st.grouping == 2 && st.exponent == kUnset ? "#,##0" : "0") + c;
  if (st.currency == 0) c = (st.percent == kUnset && st.exponent != 1) ? "$" + c : "General";
  if (st.percent == 0) c = (st.exponent != 1 && st.currency != 0) ? "%" + c : "general";
  return c;
}

// Compares with < to leave room for the terminator. A code that does not fit leaves the buffer as
// it was, so the caller must have set it beforehand.
void CopyIfFits(const std::string &code, char *out, size_t size) {
  if (code.size() < size) std::memcpy(out, code.c_str(), code.size() + 1);
}

}  // namespace

WORD zrdsplDeriveMeasureFormat(const char *sample, double value, char *out, size_t size) {
  // The result is 0 in every case; a caller sees success or failure only in the buffer.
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
  if (st.exponent == 1) {
    ScanExponentDecimals(s, size, st);
  } else {
    ScanPlainDecimals(s, digits, point, st);
    // Providers show a fraction as its hundredfold ("40.0%" for 0.4); the
    // digits then line up only with the value times 100.
    if (st.decimals != 2 && st.percent != kUnset) {
      ValueDigits(value * 100, digits, point);
      ScanPlainDecimals(s, digits, point, st);
    }
  }
  // Looks only in front of the decimal separator, so "1.234,50" is grouped by its point while the
  // comma counts as the decimal separator. Without decimals q is the length of the sample and the
  // whole of it is searched.
  for (size_t i = 0; i < std::min(st.q, s.size()); ++i)
    if (s[i] == ',' || s[i] == '.' || s[i] == ' ') st.grouping = 2;
  CopyIfFits(BuildCode(st), out, size);
  return 0;
}

// ---------------------------------------------------------------- the query

namespace {

constexpr char kModule[] = "zrdsplmi";
constexpr DWORD kStatusFormatRead = 0x200000;
// An accepted GetCellData result besides success.
constexpr HRESULT kCellDataAccepted = static_cast<HRESULT>(0x800A07FAu);

// Any other variant type, or a null string, reads as empty text. The length is taken from the BSTR
// itself instead of being searched for.
std::string VariantText(const vqole::VARIANT &v) {
  if (v.vt != vqole::VT_BSTR || !v.bstrVal) return {};
  return zrdsplWideToAnsi(v.bstrVal, static_cast<int>(vqole::SysStringLen(v.bstrVal)));
}

}  // namespace

std::string CZRDSPLDatabase::m_MeasureFormatQuery() const {
  // Takes the smaller of the counter and the map's size, so the iterator cannot run past the end.
  // The names follow the map's order, on which m_GetMeasureFormat relies to match cells to
  // measures.
  size_t n = std::min<size_t>(m_nMeasures, m_pMapMeasureId.size());
  std::string mdx = "SELECT \n{\n";
  size_t i = 0;
  for (auto it = m_pMapMeasureId.begin(); i < n; ++it, ++i) {
    mdx += "\t";
    // The unique name goes in as the provider gave it, while the cube name below is bracketed
    // here.
    mdx += it->second->MEASURE_UNIQUE_NAME;
    if (i + 1 != n) mdx += ",\n";
  }
  mdx += "\n}\nON AXIS(0)\nFROM ";
  zrdsplAppendBracketed(mdx, m_strCube.c_str());
  mdx += "\nCELL PROPERTIES VALUE, FORMATTED_VALUE, FORMAT_STRING";
  return mdx;
}

// Runs one query with all measures on one axis and learns each measure's format from its cell.
// LoadMeasures calls it once the measures are in the model and treats the 3 it returns on failure
// as a warning.
WORD CZRDSPLDatabase::m_GetMeasureFormat() {
  using namespace vqole;
  CZRDSPLDepth depth(m_pDriver);
  CZRDSPLCallTimer timer(m_pDriver, ZRDSPL_ROW_GET_MEASURE_FORMAT);
  int d = m_pDriver ? m_pDriver->Depth() : 0;
  zrdsplLogLine(d, ZRDSPL_LOG_SCHEMA, ">>> GetMeasureFormat\n");
  // The whole value is read: "05" asks for formats as "1" does.
  char setting[32] = {};
  zrdsplGetIniValue(m_strDbmsName.c_str(), zrdsplLoadString(ZRDSPL_STR_MEASURE_FORMAT), setting, sizeof setting);
  // An absent or empty setting still reads the formats; only a value that is there and reads as 0
  // turns the query off. The measures then keep "General" and the call counts as a success.
  if (setting[0] != '\0' && zrdsplIniNumber(setting) == 0) return 0;
  if (m_nMeasures == 0 || m_pMapMeasureId.empty()) return 0;

  ComPtr<IMDDataset> dataset;
  ZRDSPL_BOUND_COLUMNS b;
  std::vector<BYTE> row;
  HRESULT hr = S_OK;
  try {
    std::string mdx = m_MeasureFormatQuery();
    zrdsplLogLine(d, ZRDSPL_LOG_SCHEMA, "%s",
                  "\n---------------------- MDX begin -------------------------------------------");
    zrdsplLogLine(d, ZRDSPL_LOG_SCHEMA, "%s", "FORMAT_STRING QUERY:\n");
    zrdsplLogLine(d, ZRDSPL_LOG_SCHEMA, "%s", mdx.c_str());
    zrdsplLogLine(d, ZRDSPL_LOG_SCHEMA, "%s",
                  "\n-----------------------MDX end ---------------------------------------------");
    zrdsplStartClock();
    hr = zrdsplExecCommand(m_pICommandText, mdx, dataset.Put());
    if (FAILED(hr)) zrdsplLogFailedCall(kModule, 1552, "zrdsplExecCommand( m_pICommandText , &command , &pIMDDataset)");

    if (SUCCEEDED(hr)) {
      hr = GetColumnBindingsDataset(dataset.Get(), b);
      if (FAILED(hr))
        zrdsplLogFailedCall(kModule, 1572,
                            "GetColumnBindingsDataset( pIMDDataset, &pColInfo, &pwszBuff, &cCol, rgBind, &cBind, "
                            "&hAccessor, &cbRowSize)");
    }
    if (SUCCEEDED(hr)) {
      try {
        row.resize(b.rowSize + 1);
      } catch (const std::bad_alloc &) {
        zrdsplLogLine(d, ZRDSPL_LOG_ALWAYS, "\t*E* Memory allocation failure in m_GetMeasureFormat\n");
        hr = E_OUTOFMEMORY;
      }
    }
    if (SUCCEEDED(hr)) {
      ZRDSPL_CELL_SETTINGS settings = CellSettings();
      std::vector<VARIANT> values(b.bound);
      auto measure = m_pMapMeasureId.begin();
      DBORDINAL cells = 0;
      bool ended = false;
      for (DBORDINAL c = 0; c < m_nMeasures && measure != m_pMapMeasureId.end() && !ended; ++c) {
        // The row buffer is used for every cell, so it is cleared to keep values of the previous
        // cell out of this one.
        std::fill(row.begin(), row.end(), BYTE{0});
        // With a single axis the cell's ordinal is the measure's position in the query, so cell c
        // is read alone, as a range from c to c.
        HRESULT got = dataset->GetCellData(b.accessor, c, c, row.data());
        if (FAILED(got) && got != kCellDataAccepted) {
          hr = got;
          break;
        }
        for (VARIANT &v : values) VariantInit(&v);
        ZRDS_RESULT result{};
        std::string formatted, formatString;
        bool haveValue = false, haveFormatted = false, haveFormatString = false;
        for (DBCOUNTITEM i = 0; i < b.bound && !ended; ++i) {
          BYTE *slot = row.data() + b.bindings[i].obLength;
          if (zrdsplGetCellValue(slot, b.bindings.data(), i, &values[i]) != 0) {
            zrdsplLogFailedCall(kModule, 1627, "zrdsplGetCellValue(pColumn, rgBind, iBind, &vdata[iBind])");
            hr = E_FAIL;
            ended = true;
          }
          // Runs after a failed read as well, before the loop is left.
          zrdsplClearCellSlot(slot);
          if (ended) break;
          // Columns are told apart by name, in any letter case, so their order in the result does
          // not matter.
          std::string name = b.info[i].pwszName ? zrdsplWideToAnsi(b.info[i].pwszName, -1) : std::string();
          if (strcasecmp(name.c_str(), "VALUE") == 0) {
            if (zrdsplConvertCellValue(&settings, values.data(), i, &result) != 0) {
              hr = E_FAIL;
              ended = true;
            }
            haveValue = true;
          } else if (strcasecmp(name.c_str(), "FORMATTED_VALUE") == 0) {
            formatted = VariantText(values[i]);
            haveFormatted = true;
          } else if (strcasecmp(name.c_str(), "FORMAT_STRING") == 0) {
            formatString = VariantText(values[i]);
            haveFormatString = true;
          }
        }
        // All variants were initialised before the columns were read, so those that a break left
        // unfilled can be cleared too. The texts needed below are already copied.
        for (VARIANT &v : values) VariantClear(&v);
        if (ended) break;
        ++cells;
        if (!(haveValue && haveFormatted && haveFormatString)) continue;
        CZRDSPLMeasure &m = *measure->second;
        ++measure;
        double value = 0;
        // Ending the pass at an empty cell leaves hr successful, so the measures from this one on
        // keep the format they had.
        if (result.valueType == ZRDS_VALUE_INT32) value = result.value.intValue;
        else if (result.valueType == ZRDS_VALUE_DOUBLE) value = result.value.doubleValue;
        else break;  // an empty cell read as missing ends the pass
        char code[64] = {};
        zrdsplDeriveMeasureFormat(formatted.c_str(), value, code, sizeof code);
        m.m_strFormat = code;
        m.m_strFormatString = formatString;
        m.m_rec.status |= kStatusFormatRead;
        zrdsplLogLine(d, ZRDSPL_LOG_SCHEMA, "\tMeasure Format for %s:\n", m.MEASURE_UNIQUE_NAME.c_str());
        zrdsplLogLine(d, ZRDSPL_LOG_SCHEMA, "\t\tODBO [%s]", m.m_strFormatString.c_str());
        zrdsplLogLine(d, ZRDSPL_LOG_SCHEMA, "\t\tVORQUAY [%s]\n", m.m_strFormat.c_str());
      }
      if (SUCCEEDED(hr)) {
        zrdsplLogLine(d, ZRDSPL_LOG_SCHEMA, "\t(%d cells retrieved)\n\n", static_cast<int>(cells));
        zrdsplLogTiming(d, "\t*T* c%d IMDDataset()", 1, LogConnection());
      }
      // The accessor is released after a failed cell loop too. Its own failure becomes the result
      // only if the cells succeeded, so the first error is the one reported.
      ComPtr<IAccessor> acc;
      HRESULT released = dataset->QueryInterface(IID_IAccessor, acc.PutVoid());
      if (FAILED(released)) {
        zrdsplLogFailedCall(kModule, 1729, "pIMDDataset->QueryInterface( IID_IAccessor, (void **) &pIAccessor )");
      } else if (FAILED(released = acc->ReleaseAccessor(b.accessor, nullptr))) {
        zrdsplLogFailedCall(kModule, 1730, "pIAccessor->ReleaseAccessor( hAccessor, NULL )");
      }
      if (SUCCEEDED(hr) && FAILED(released)) hr = released;
    }
  } catch (...) {
    zrdsplLogLine(d, ZRDSPL_LOG_ALWAYS, "\t*E* Failure in m_GetMeasureFormat\n");
    hr = E_FAIL;
  }
  dataset.Reset();
  if (FAILED(hr)) {
    zrdsplLogHResult(hr, "\n\t*E* GetMeasureFormat\n");
    return 3;
  }
  return 0;
}
