// What every writable element of a category query implements: it writes
// itself as request byte code for the data server. Cube entities, category
// collection proxies and category filters embed it. The element may carry a
// value filter, whose part of the request the two shared bodies write.
#pragma once

#include "wintypes.h"

class CZRByteStream;
class CValueFilter;

// Request byte-code operators written by the converter.
enum : BYTE {
  ZRBC_END = 1,
  ZRBC_CONSTANT = 22,
  ZRBC_VALUE_TUPLE_END = 27,
  ZRBC_VALUE_TUPLE = 28,
  ZRBC_NORMALISE = 110,
  ZRBC_INTERSECT = 111,
  ZRBC_LIST_SEPARATOR = 112,  // after each category of a collection; union
  ZRBC_DIFFERENCE = 113,
  ZRBC_CHILDREN = 100,
  ZRBC_DESCENDANTS = 101,
  ZRBC_SUBTREE = 102,
  ZRBC_PARENTS = 103,
  ZRBC_ENTITY = 105,          // followed by a 32-bit cube id
  ZRBC_EXPAND = 114,
  ZRBC_AT_LEVEL = 115,
  ZRBC_REFINE3 = 117,
  ZRBC_MATCH = 121,
  ZRBC_MATCH_TEXT = 122,
  ZRBC_MATCH_FLAGS = 124,
  ZRBC_COUNT_RESULT = 128,
  ZRBC_VALUE_COMPARE = 131,
  ZRBC_VALUE_COMPARE2 = 132,
  ZRBC_MATCH_END = 141,
  ZRBC_TOP = 143,
  ZRBC_BOTTOM = 144,
  ZRBC_TOP_PERCENT = 147,
  ZRBC_BOTTOM_PERCENT = 148,
  ZRBC_ALTERNATE_CHILDREN = 150,
  ZRBC_UNDER = 151,
  ZRBC_ALTERNATE_PARENTS = 152,
  ZRBC_BETWEEN = 154,
  ZRBC_MEMBERS = 155,
  ZRBC_ANCESTRY = 156,
  ZRBC_DOWN_TO = 157,
};

// Kind word of the elements that stand for categories.
constexpr DWORD kFilterKindCategory = 6;

class CFilterElement {
public:
  virtual DWORD GetKind() const { return m_dwKind; }
  // Writes the element at the stream's cursor; nonzero when it wrote a
  // usable request.
  virtual BOOL WriteByteCode(CZRByteStream &stream) = 0;
  // The count part of a value filter of Type 0 or 1; always 1.
  virtual BOOL WriteValueResult(CZRByteStream &stream);
  // The tuple and the comparison of the value filter; 0 for a Type and
  // Operator pair that has no code (after the bytes listed for it).
  virtual BOOL WriteFilterCode(CZRByteStream &stream);
  // The previously held filter is not deleted.
  virtual void SetValueFilter(CValueFilter *pFilter) { m_pValueFilter = pFilter; }
  virtual CValueFilter *GetValueFilter() const { return m_pValueFilter; }

protected:
  CFilterElement() = default;
  // A copy carries no value filter: only one element owns it.
  CFilterElement(const CFilterElement &other) : m_dwKind(other.m_dwKind) {}
  CFilterElement &operator=(const CFilterElement &other) {
    m_dwKind = other.m_dwKind;
    return *this;
  }
  // Not virtual: the embedding classes destroy their element. Deletes the
  // held value filter.
  ~CFilterElement();

  DWORD m_dwKind = 0;
  CValueFilter *m_pValueFilter = nullptr;
};
