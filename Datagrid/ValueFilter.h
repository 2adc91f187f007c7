// A value filter restricts an advanced subset's categories by their values
// for one measure: the N highest or lowest (by count or share), or those
// that compare true with one or two constants, every other dimension at one
// selected category. The converter never evaluates one: it saves it, checks
// that it still fits the cube and writes its request codes.
#pragma once

#include "CString.h"
#include "EntityCollection.h"
#include "Collections.h"
#include "ObjectRoot.h"

class CMainDoc;
class CXMLElement;
class CZRDatagrid;

class CValueFilter : public CObject {
public:
  static constexpr double kNoValue = -2147483648.0;

  // A document's filter takes the next unique id of its query map's
  // controller; without a document the id is -1.
  explicit CValueFilter(CMainDoc *pDocument = nullptr);
  ~CValueFilter() override;
  CValueFilter(const CValueFilter &) = delete;
  CValueFilter &operator=(const CValueFilter &) = delete;

  // Byte 28 and the cube id of each selected category, in order.
  void WriteSelectedCategories(CZRByteStream &stream);

  // The ValueFilter element: attributes only where they differ from the
  // defaults (Count 10, Value -2147483648 are never written).
  void WriteXml(CXMLElement *pQueryList);
  // Reads the element, then builds the context roots from the dimension
  // line and normalises the selected categories to them.
  void ReadXml(CXMLElement *pElement);
  // The dimension category is no longer in the cube.
  BOOL IsDimensionLost();
  // The measure or a selected category is gone, or a dimension other than
  // the filtered one and the measures has no context root.
  BOOL IsInvalid();
  int IndexOfContextRoot(CCategoryInterface &category);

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

// The document's value filters, in reading order; owned.
class CValueFilterController : public CObject {
public:
  CValueFilterController() = default;
  ~CValueFilterController() override { RemoveAll(); }
  CValueFilterController(const CValueFilterController &) = delete;
  CValueFilterController &operator=(const CValueFilterController &) = delete;

  void RemoveAt(int index);
  void RemoveAll();
  CValueFilter *Find(LONG uniqueId) const;
  int GetCount() const { return m_filters.GetSize(); }
  CValueFilter *GetAt(int index) const { return static_cast<CValueFilter *>(m_filters[index]); }
  void Add(CValueFilter *pFilter) { m_filters.Add(pFilter); }
  // The next unique id.
  LONG NextId() { return ++m_nCounter; }
  void WriteXml(CXMLElement *pQueryList);
  // Every ValueFilter child; a filter whose dimension is lost is dropped.
  void ReadXml(CXMLElement *pQueryList, CMainDoc *pDocument);

private:
  CPtrArray m_filters;
  LONG m_nCounter = -1;
};
