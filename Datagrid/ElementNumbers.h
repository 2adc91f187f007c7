// Numbers of report elements are 32-bit: the one reader of them, so that a
// value out of range or with trailing text is refused alike everywhere.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "CString.h"
#include "XMLDocument.h"

// The text as a signed 32-bit decimal; false for anything else.
inline bool ParseLong32(const char *pszText, int32_t &out) {
  if (!pszText) return false;
  char *pEnd = nullptr;
  long long value = std::strtoll(pszText, &pEnd, 10);
  if (pEnd == pszText || *pEnd || value < INT32_MIN || value > INT32_MAX) return false;
  out = int32_t(value);
  return true;
}

// The attribute when present (1), untouched when absent (0); a malformed
// one raises "ZRX Load Error : <element> <attribute>".
inline int ReadLongAttribute(const CXMLElement *pElement, const char *pszElement, const char *pszName, int32_t &out) {
  const char *pszText = pElement->GetAttribute(pszName, nullptr);
  if (!pszText) return 0;
  if (!ParseLong32(pszText, out)) throw CString("ZRX Load Error : ") + pszElement + " " + pszName;
  return 1;
}
