// The data of a value filter that the request writer reads: which measure,
// which dimension, the selected context categories, and the Type, Operator,
// Count and values. Reading and writing it in a report, and its controller,
// are not part of the model yet.
#pragma once

#include "CString.h"
#include "EntityCollection.h"
#include "ObjectRoot.h"

class CMainDoc;

class CValueFilter : public CObject {
public:
  static constexpr double kNoValue = -2147483648.0;

  CValueFilter();
  ~CValueFilter() override;
  CValueFilter(const CValueFilter &) = delete;
  CValueFilter &operator=(const CValueFilter &) = delete;

  // Byte 28 and the cube id of each selected category, in order.
  void WriteSelectedCategories(CZRByteStream &stream);

  CString m_strName;
  CCategoryProxy m_dimension;
  CCategoryProxy m_measure;
  LONG m_nType = -1;
  LONG m_nOperator = -1;
  DWORD m_dwCount = 10;
  double m_dValue = kNoValue;
  double m_dBetweenValue = kNoValue;
  LONG m_nUniqueId = -1;
  CMainDoc *m_pDocument = nullptr;
  CCategoryCollectionProxy *m_pSelected;
  CCategoryCollectionProxy *m_pContextRoots;
};
