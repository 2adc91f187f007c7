// The typed value of one cross-tab cell: a number (a scaled 32-bit integer
// or a double) or a status such as division by zero or missing. The head is
// the data server's result record itself, so a result is taken over with a
// plain copy and a byte-code constant is these 14 bytes; the tail belongs to
// the value cache and the format list and never leaves the process.
#pragma once

#include "CString.h"
#include "zrds/ZrdsRecords.h"
#include "wintypes.h"

class CFormat;

// Statuses and kinds of a cell value.
enum : BYTE {
  ZRV_VALUE = 1,
  ZRV_NOT_AVAILABLE = 2,
  ZRV_DIVIDE_BY_ZERO = 3,
  ZRV_OVERFLOW = 4,
  ZRV_NOT_AUTHORIZED = 5,
  ZRV_WRONG_DOMAIN = 6,
  ZRV_MISSING = 7,
  ZRV_ERROR = 8,
  ZRV_SKIPPED_MEASURE = 11,
};
enum : WORD { ZRV_KIND_LONG = 1, ZRV_KIND_DOUBLE = 3 };

struct CZRValue : ZRDS_RESULT {
  CZRValue *m_pPrevious = nullptr;  // recency or free list of a value cache
  CZRValue *m_pNext = nullptr;
  CFormat *m_pFormat = nullptr;     // attached by the format list, not owned
  void *m_pIndexNode = nullptr;     // the value cache's index entry for it

  CZRValue();

  void SetLong(INT32 value, BYTE status);
  void SetDouble(double value, BYTE status);
  BYTE GetStatus() const { return status; }
  // The status alone: the rest of the head is cleared, the tail untouched.
  void SetStatus(BYTE s);
  const ZRDS_RESULT &GetRecord() const { return *this; }
  // Kind 1, scale 0; status and tail untouched.
  void SetLongValue(INT32 value);
  // The 14-byte head.
  void CopyResult(const ZRDS_RESULT &other);
  // The head and the format; the list links stay.
  void CopyValue(const CZRValue &other);

  // 0.0 unless the status is 1.
  double GetDouble() const;
  BOOL IsNumeric() const;
  // The statuses the rank translation stores (20 to 25).
  BOOL IsReservedStatus() const;
  // Statuses 0 and 1: the number as "%.20g"; others: the status's text.
  void FormatToString(CString &out) const;
};

static_assert(sizeof(ZRDS_RESULT) == 14);
