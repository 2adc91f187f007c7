// The document's saved queries by their one-byte key, with the value
// filters that advanced subsets use. Both travel in the QueryList inside the
// report's StandardReporting element.
#pragma once

#include <memory>

#include "Collections.h"
#include "ValueFilter.h"

class CQuery;
class CMainDoc;
class CXMLElement;

// The keys the reader loaded: one bit per key.
class CKeyTable : public CObject {
public:
  void Add(BYTE key) { m_bits[key / 32] |= DWORD(1) << (key % 32); }
  BOOL Has(BYTE key) const { return (m_bits[key / 32] >> (key % 32)) & 1; }

private:
  DWORD m_bits[8] = {};
};

class CQueryMap : public CMap<unsigned char, unsigned char, CQuery *, CQuery *> {
public:
  explicit CQueryMap(CMainDoc *pDocument);
  // The queries go with the map: nothing else holds them.
  ~CQueryMap();

  // The query replaced under the key is deleted.
  void SetQuery(BYTE key, CQuery *pQuery);
  CQuery *GetQuery(BYTE key) const;
  CValueFilterController *GetController() const { return m_pController.get(); }
  CKeyTable &GetKeyTable() { return m_keyTable; }

  // Nothing without a query (the value filters are then not written
  // either); else a QueryList of the queries in the reverse of the map's
  // iteration order, then the value filters.
  void WriteXml(CXMLElement *pStandardReporting);
  // The queries of the first QueryList (the first of two of one key is
  // kept) and its value filters, under a new controller. Without a
  // QueryList nothing changes.
  void ReadXml(CXMLElement *pStandardReporting);

private:
  CKeyTable m_keyTable;
  CMainDoc *m_pDocument;
  std::unique_ptr<CValueFilterController> m_pController;
};
