/*
 * Turns a filter element's value filter into byte code for a request. WriteFilterCode puts the ids
 * of the dimension, the measure and the selected categories first, then the ranking or comparison
 * that m_nType and m_nOperator choose; WriteValueResult puts the count as a constant for Types 0
 * and 1. Output goes through the stream's own cursor, so the order of the calls is the order of
 * the bytes.
 */
#include "ValueFilter.h"

#include <memory>

#include "ZRByteStream.h"
#include "ZRValue.h"

CValueFilter::CValueFilter() {
  // The unique_ptr frees the first collection if the second allocation throws, since the
  // destructor does not run for an object whose constructor failed.
  auto selected = std::make_unique<CCategoryCollectionProxy>();
  m_pContextRoots = new CCategoryCollectionProxy;
  m_pSelected = selected.release();
}

CValueFilter::~CValueFilter() {
  delete m_pSelected;
  delete m_pContextRoots;
}

void CValueFilter::WriteSelectedCategories(CZRByteStream &stream) {
  CEntityCollectionBase *pCollection = m_pSelected ? m_pSelected->GetBaseCollection() : nullptr;
  for (int i = 0; pCollection && i < pCollection->GetCount(); ++i) {
    stream.PutByte(stream.Cursor(), ZRBC_VALUE_TUPLE);
    stream.PutULong(stream.Cursor(), pCollection->GetIdAt(i));
  }
}

// ---- the value-filter part of every filter element -------------------------------------

namespace {

void PutIntConstant(CZRByteStream &stream, DWORD value) {
  CZRValue constant;
  constant.SetLong(INT32(value), ZRV_VALUE);
  stream.PutValueRecord(stream.Cursor(), constant.GetRecord());
}

void PutDoubleConstant(CZRByteStream &stream, double value) {
  CZRValue constant;
  constant.SetDouble(value, ZRV_VALUE);
  stream.PutValueRecord(stream.Cursor(), constant.GetRecord());
}

void PutBytes(CZRByteStream &stream, std::initializer_list<BYTE> bytes) {
  for (BYTE b : bytes) stream.PutByte(stream.Cursor(), b);
}

// The comparison codes of Type 2, Operators 2 to 6.
BYTE ComparisonCode(LONG op) {
  switch (op) {
    case 2: return 17;
    case 3: return 16;
    case 4: return 12;
    case 5: return 13;
    case 6: return 14;
    default: return 0;
  }
}

}  // namespace

CFilterElement::~CFilterElement() { delete m_pValueFilter; }

BOOL CFilterElement::WriteValueResult(CZRByteStream &stream) {
  CValueFilter *vf = m_pValueFilter;
  if (!vf || (vf->m_nType != 0 && vf->m_nType != 1)) return 1;
  stream.PutByte(stream.Cursor(), ZRBC_CONSTANT);
  PutIntConstant(stream, vf->m_dwCount);
  PutBytes(stream, {ZRBC_COUNT_RESULT, ZRBC_END});
  return 1;
}

BOOL CFilterElement::WriteFilterCode(CZRByteStream &stream) {
  CValueFilter *vf = m_pValueFilter;
  if (!vf) return 1;
  stream.PutByte(stream.Cursor(), ZRBC_VALUE_TUPLE);
  stream.PutULong(stream.Cursor(), vf->m_dimension.GetId());
  stream.PutByte(stream.Cursor(), ZRBC_VALUE_TUPLE);
  stream.PutULong(stream.Cursor(), vf->m_measure.GetId());
  vf->WriteSelectedCategories(stream);
  stream.PutByte(stream.Cursor(), ZRBC_VALUE_TUPLE_END);
  if (vf->m_nType == 0 || vf->m_nType == 1) {
    // Rows are Types and columns are Operators: Type 1 with Operator 0 gives ZRBC_TOP_PERCENT. Any
    // other operator still writes ZRBC_TOP and ZRBC_END, but the result is 0.
    static const BYTE codes[2][2] = {{ZRBC_TOP, ZRBC_BOTTOM}, {ZRBC_TOP_PERCENT, ZRBC_BOTTOM_PERCENT}};
    BOOL known = vf->m_nOperator == 0 || vf->m_nOperator == 1;
    PutBytes(stream, {known ? codes[vf->m_nType][vf->m_nOperator] : BYTE(ZRBC_TOP), ZRBC_END});
    return known;
  }
  if (vf->m_nType != 2) return 0;
  PutBytes(stream, {ZRBC_VALUE_COMPARE, ZRBC_CONSTANT});
  PutDoubleConstant(stream, vf->m_dValue);
  // Operator 7 needs two comparisons: m_dValue with code 16 and m_dBetweenValue with code 13, the
  // codes that Operators 3 and 5 use alone.
  if (vf->m_nOperator == 7) {
    PutBytes(stream, {16, ZRBC_MATCH_END, ZRBC_VALUE_COMPARE2, ZRBC_CONSTANT});
    PutDoubleConstant(stream, vf->m_dBetweenValue);
    PutBytes(stream, {13, ZRBC_MATCH_END});
    return 1;
  }
  BYTE comparison = ComparisonCode(vf->m_nOperator);
  // Zero marks an operator without a code; the bytes put before this return stay in the stream.
  if (!comparison) return 0;
  PutBytes(stream, {comparison, ZRBC_MATCH_END});
  return 1;
}
