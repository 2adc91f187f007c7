// The typed value of one cell: a status, then a scaled 32-bit integer or a
// double. Its first 14 bytes have the layout of the data server's
// ZRDS_RESULT.
#pragma once

#include <cstring>

#include "ZrdsRecords.h"
#include "wintypes.h"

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

class CZRValue {
public:
  CZRValue() { SetStatus(ZRV_MISSING); }

  BYTE GetStatus() const { return m_record.status; }
  // The status alone; the value fields are cleared.
  void SetStatus(BYTE status) {
    std::memset(&m_record, 0, sizeof m_record);
    m_record.status = status;
  }
  void SetLong(LONG value, BYTE status);
  void SetDouble(double value, BYTE status);
  // 0 unless the status is 1.
  double GetDouble() const;
  const ZRDS_RESULT &GetRecord() const { return m_record; }

private:
  ZRDS_RESULT m_record;
};
