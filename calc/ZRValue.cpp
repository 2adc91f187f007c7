#include "ZRValue.h"

#include <cmath>

void CZRValue::SetLong(LONG value, BYTE status) {
  SetStatus(status);
  m_record.valueType = ZRV_KIND_LONG;
  m_record.scale = 0;
  m_record.value.intValue = value;
}

void CZRValue::SetDouble(double value, BYTE status) {
  SetStatus(status);
  m_record.valueType = ZRV_KIND_DOUBLE;
  m_record.scale = 9;
  m_record.value.doubleValue = value;
}

double CZRValue::GetDouble() const {
  if (m_record.status != ZRV_VALUE) return 0;
  if (m_record.valueType == ZRV_KIND_DOUBLE) return m_record.value.doubleValue;
  return m_record.value.intValue / std::pow(10.0, m_record.scale);
}
