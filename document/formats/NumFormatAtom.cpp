/*
 * Keeps one number format: carries it to and from XML, takes it from a short text spec, compares
 * it with other atoms and turns values into text through a locale formatter. The type is held as a
 * number but saved under its name, so WriteXml and ReadXml both go through NumberFormatTypeName
 * and must get the same names from it. WriteXml chooses its attributes by the owner index and the
 * measure id. GetDecimalPlaces stands apart from the atom and works only on the digits of a value.
 */
#include "NumFormatAtom.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "FormatContext.h"
#include "MainApp.h"
#include "MessageTables.h"

namespace {

constexpr int kSignificantDigits = 15;
constexpr int kMaxDecimals = 9;
// The first named type read from a file: type 1, "General".
constexpr int kFirstNamedType = 1;

// Splits a measure's format text at '~': the name, and the decimals after
// it (0 without '~').
void SplitMeasureFormat(const CString &text, CString &name, int &decimals) {
  // "#,##0~2" gives the name "#,##0" and 2 decimals.
  int tilde = text.Find('~');
  name = tilde < 0 ? text : text.Left(tilde);
  decimals = tilde < 0 ? 0 : std::atoi(text.Mid(tilde + 1));
}

}  // namespace

CString NumberFormatTypeName(int type) { return CResourceString(int(kNumberFormatNameBase) + type); }

CNumFormatAtom::CNumFormatAtom(int type, DWORD measureId, int decimals)
    : CFormatAtom(ATOM_NUMBER),
      m_nType(INT16(type)),
      m_dwMeasureId(measureId),
      m_nDecimals(INT16(decimals)),
      m_pFormatter(GetDefaultLocaleFormatter()) {}

CNumFormatAtom &CNumFormatAtom::operator=(const CNumFormatAtom &other) {
  CFormatAtom::operator=(other);
  if (this != &other) {
    m_nType = other.m_nType;
    m_dwMeasureId = other.m_dwMeasureId;
    m_nDecimals = other.m_nDecimals;
    // Only the pointer is copied, so both atoms then share one formatter.
    m_pFormatter = other.m_pFormatter;
    m_bBlankWhen = other.m_bBlankWhen;
  }
  return *this;
}

BOOL CNumFormatAtom::SetType(int type) {
  if (type < 0 || type >= kNumberFormatTypeCount) return 0;
  m_nType = INT16(type);
  return 1;
}

void CNumFormatAtom::FormatValue(double value, CString &out) const {
  CLocaleFormatter *formatter = m_pFormatter ? m_pFormatter : GetDefaultLocaleFormatter();
  formatter->FormatValue(value, m_nType, m_nDecimals, out);
}

void CNumFormatAtom::ParseSpec(const char *text) {
  if (!text) return;
  const char *comma = std::strchr(text, ',');
  // The difference is the number of characters before the comma: "12,2" has two and sets type 12
  // with 2 decimals, while "123,4" has three and is ignored.
  if (comma && comma - text > 2) return;
  int type = std::atoi(text);
  int decimals = comma ? std::atoi(comma + 1) : 0;
  // A type out of range changes nothing, the decimals included.
  if (SetType(type)) m_nDecimals = INT16(decimals);
}

void CNumFormatAtom::ReadXml(CXMLElement *element, CFormatListContext *context) {
  m_nDecimals = INT16(ReadUnsignedAttribute(element, "Decimals", 0));
  m_bBlankWhen = BYTE(ReadUnsignedAttribute(element, "BlankWhen", 0));
  CString identifier = element->GetAttribute("Identifier", NumberFormatTypeName(kFirstNamedType));
  // Type 0 remains when the identifier matches no name from type 1 up.
  m_nType = 0;
  for (int type = kFirstNamedType; type < kNumberFormatTypeCount; ++type)
    if (identifier == NumberFormatTypeName(type)) {
      m_nType = INT16(type);
      break;
    }
  m_dwMeasureId = 0;
  if (element->FindAttribute("RefId")) {
    // The id is kept only if the context can map it; without a context the atom ends up with
    // measure id 0.
    DWORD id = ReadUnsignedAttribute(element, "RefId", 0);
    if (context && context->MapRefId(id)) m_dwMeasureId = id;
  }
}

void CNumFormatAtom::WriteXml(CXMLElement *element, CFormatListContext *context) {
  element->SetAttribute("Type", "numberformat");
  CString typeName = NumberFormatTypeName(m_nType);
  // Writes the reference and the type name as a pair, and tells the context about the id so that
  // the two stay in step.
  auto writeReference = [&]() {
    if (context) context->AddCategoryId(m_dwMeasureId);
    element->SetAttribute("RefId", unsigned(m_dwMeasureId));
    element->SetAttribute("Identifier", typeName);
  };
  if (m_nOwnerIndex != 0) {
    if (m_nDecimals) element->SetAttribute("Decimals", int(m_nDecimals));
    writeReference();
  } else if (m_dwMeasureId != 0) {
    // The default format's entry for a measure: only what differs from the
    // measure's own format text is written.
    CString text, name;
    int decimals = 0;
    if (context) context->GetMeasureFormatText(m_dwMeasureId, text);
    SplitMeasureFormat(text, name, decimals);
    if (m_nDecimals != decimals) element->SetAttribute("Decimals", int(m_nDecimals));
    if (typeName != name) writeReference();
  } else if (typeName != NumberFormatTypeName(kFirstNamedType)) {
    writeReference();
    if (m_nDecimals) element->SetAttribute("Decimals", int(m_nDecimals));
  }
  if (m_bBlankWhen) element->SetAttribute("BlankWhen", int(m_bBlankWhen));
}

BOOL CNumFormatAtom::IsEqual(const CFormatAtom &other) const {
  // The kind must be checked first, since the cast below is valid only for a number atom.
  if (other.GetKind() != ATOM_NUMBER) return 0;
  const auto &o = static_cast<const CNumFormatAtom &>(other);
  return m_nType == o.m_nType && m_dwMeasureId == o.m_dwMeasureId && m_nDecimals == o.m_nDecimals &&
         m_pFormatter == o.m_pFormatter && m_bBlankWhen == o.m_bBlankWhen;
}

int GetDecimalPlaces(double value) {
  if (!std::isfinite(value)) return 0;
  char text[64];
  std::snprintf(text, sizeof text, "%.14e", std::fabs(value));
  // "d.dddddddddddddde±x": the 15 digits and the decimal exponent.
  char digits[kSignificantDigits];
  digits[0] = text[0];
  std::memcpy(digits + 1, text + 2, kSignificantDigits - 1);
  const char *e = std::strchr(text, 'e');
  // The exponent counts the digits before the decimal point. 1234.5 prints as
  // 1.23450000000000e+03, so the exponent is 4, the limit 11 and the trailing zeros 10, which
  // leaves 15 - 10 - 4 = 1 decimal.
  int exponent = value == 0.0 ? 0 : std::atoi(e + 1) + 1;
  // Zeros are counted only behind the decimal point: 1200 ends in 13 zeros, but the limit of 11
  // stops the count and gives 0 places instead of -2.
  int limit = kSignificantDigits - exponent;
  int zeros = 0;
  while (zeros < limit && zeros < kSignificantDigits && digits[kSignificantDigits - 1 - zeros] == '0') ++zeros;
  if (zeros == limit && exponent == 0) return 0;
  int places = kSignificantDigits - zeros - exponent;
  return places > kMaxDecimals ? kMaxDecimals : places;
}
