/*
 * Fills, copies and reads a cell value whose head is the server's result record and whose tail
 * holds the cache links and format. Most setters clear the head before writing it, so no bytes of
 * an earlier value remain, and the readers look at status first and the value type second.
 */
#include "ZRValue.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "MessageTables.h"
#include "ObjectRoot.h"

namespace {

// Message ids of the status texts.
int StatusMessage(BYTE status) {
  switch (status) {
    case ZRV_DIVIDE_BY_ZERO: return 14150;
    case ZRV_OVERFLOW: return 14151;
    case ZRV_NOT_AUTHORIZED: return 14152;
    case ZRV_WRONG_DOMAIN: return 14153;
    case ZRV_MISSING: return 14154;
    case ZRV_ERROR: return 14155;
    case ZRV_SKIPPED_MEASURE: return 14156;
    default: return 14157;
  }
}

// The parameter is the base record, so sizeof covers the head and not the links behind it.
void ClearHead(ZRDS_RESULT &r) { std::memset(static_cast<void *>(&r), 0, sizeof r); }

}  // namespace

CZRValue::CZRValue() {
  ClearHead(*this);
  status = ZRDS_CELL_MISSING;
}

void CZRValue::SetStatus(BYTE s) {
  ClearHead(*this);
  status = s;
}

void CZRValue::SetLong(INT32 v, BYTE s) {
  ClearHead(*this);
  status = s;
  valueType = ZRDS_VALUE_INT32;
  value.intValue = v;
  // Unlike SetStatus this also cuts the links, so it must not be used on a record that sits in a
  // cache list.
  m_pPrevious = m_pNext = nullptr;
  m_pFormat = nullptr;
  m_pIndexNode = nullptr;
}

void CZRValue::SetDouble(double v, BYTE s) {
  ClearHead(*this);
  status = s;
  valueType = ZRDS_VALUE_DOUBLE;
  scale = 9;
  value.doubleValue = v;
  m_pPrevious = m_pNext = nullptr;
  m_pFormat = nullptr;
  m_pIndexNode = nullptr;
}

void CZRValue::SetLongValue(INT32 v) {
  valueType = ZRDS_VALUE_INT32;
  scale = 0;
  std::memset(value.bytes, 0, sizeof value.bytes);
  value.intValue = v;
}

void CZRValue::CopyResult(const ZRDS_RESULT &other) {
  std::memcpy(static_cast<ZRDS_RESULT *>(this), &other, sizeof(ZRDS_RESULT));
}

void CZRValue::CopyValue(const CZRValue &other) {
  CopyResult(other);
  m_pFormat = other.m_pFormat;
}

double CZRValue::GetDouble() const {
  if (status != ZRDS_CELL_VALUE) return 0.0;
  if (valueType == ZRDS_VALUE_INT32) {
    double d = value.intValue;
    // An integer 12345 with scale 2 reads as 123.45; doubles ignore the scale.
    return scale ? d / std::pow(10.0, scale) : d;
  }
  return valueType == ZRDS_VALUE_DOUBLE ? value.doubleValue : 0.0;
}

BOOL CZRValue::IsNumeric() const {
  return status <= ZRDS_CELL_VALUE && (valueType == ZRDS_VALUE_INT32 || valueType == ZRDS_VALUE_DOUBLE);
}

BOOL CZRValue::IsReservedStatus() const { return status >= 20 && status <= 25; }

void CZRValue::FormatToString(CString &out) const {
  if (status <= ZRDS_CELL_VALUE) {
    char text[64];
    // Status 0 prints as 0, because GetDouble returns 0.0 for it.
    std::snprintf(text, sizeof text, "%.20g", GetDouble());
    out = text;
    return;
  }
  // Not available and unknown statuses share one text; the trace is written just for the unknown
  // ones.
  if (StatusMessage(status) == 14157 && status != ZRDS_CELL_NOT_AVAILABLE)
    DebugTrace("Default result.status in CZRValue::FormatToString\n");
  LoadMessageText(out, StatusMessage(status));
}
