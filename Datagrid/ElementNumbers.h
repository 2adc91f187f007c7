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
// one, or one outside [low, high], raises "ZRX Load Error : <element>
// <attribute>". A value the model counts on from must leave it room.
inline int ReadLongAttribute(const CXMLElement *pElement, const char *pszElement, const char *pszName, int32_t &out,
                             int32_t low = INT32_MIN, int32_t high = INT32_MAX) {
  const char *pszText = pElement->GetAttribute(pszName, nullptr);
  if (!pszText) return 0;
  int32_t value = 0;
  if (!ParseLong32(pszText, value) || value < low || value > high)
    throw CString("ZRX Load Error : ") + pszElement + " " + pszName;
  out = value;
  return 1;
}
