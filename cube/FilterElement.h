// What every writable element of a category query implements: it writes
// itself as request byte code for the data server. Cube entities and
// category collection proxies embed it as their second base.
#pragma once

#include "wintypes.h"

class CZRByteStream;

// Request byte-code operators written by the entity model.
enum : BYTE {
  ZRBC_ENTITY = 105,          // followed by a 32-bit cube id
  ZRBC_LIST_SEPARATOR = 112,  // after each category of a collection
};

// Kind word of the elements that stand for categories.
constexpr DWORD kFilterKindCategory = 6;

class CFilterElement {
public:
  virtual DWORD GetKind() const { return m_dwKind; }
  // Writes the element at the stream's cursor; nonzero when it wrote a
  // usable request.
  virtual BOOL WriteByteCode(CZRByteStream &stream) = 0;

protected:
  CFilterElement() = default;
  CFilterElement(const CFilterElement &) = default;
  CFilterElement &operator=(const CFilterElement &) = default;
  // Not virtual: the embedding classes destroy their element.
  ~CFilterElement() = default;

  DWORD m_dwKind = 0;
};
