/*
 * Owns a document's saved queries under their one-byte keys and carries them, with the value
 * filters, through the QueryList element. SetQuery deletes the query it displaces and the
 * destructor deletes those that remain, so a query handed to the map must not be deleted
 * elsewhere. ReadXml creates queries by element name and stores them through SetQuery.
 */
#include "QueryMap.h"

#include <cstring>
#include <new>
#include <vector>

#include "MainDoc.h"
#include "QualifyQuery.h"
#include "Query.h"
#include "XMLDocument.h"

CQueryMap::CQueryMap(CMainDoc *pDocument)
    : m_pDocument(pDocument), m_pController(std::make_unique<CValueFilterController>()) {}

CQueryMap::~CQueryMap() {
  POSITION position = GetStartPosition();
  while (position) {
    unsigned char key;
    CQuery *pQuery;
    GetNextAssoc(position, key, pQuery);
    delete pQuery;
  }
  RemoveAll();
}

void CQueryMap::SetQuery(BYTE key, CQuery *pQuery) {
  CQuery *pOld = nullptr;
  // Setting the same pointer again must not delete it, hence the comparison.
  if (Lookup(key, pOld) && pOld != pQuery) delete pOld;
  if (pQuery) pQuery->m_key = key;
  SetAt(key, pQuery);
}

CQuery *CQueryMap::GetQuery(BYTE key) const {
  CQuery *pQuery = nullptr;
  return Lookup(key, pQuery) ? pQuery : nullptr;
}

void CQueryMap::WriteXml(CXMLElement *pStandardReporting) {
  if (!pStandardReporting || GetCount() == 0) return;
  CXMLElement *pList = pStandardReporting->AddChild("QueryList");
  if (!pList) return;
  std::vector<CQuery *> reversed;
  POSITION position = GetStartPosition();
  while (position) {
    unsigned char key;
    CQuery *pQuery;
    GetNextAssoc(position, key, pQuery);
    if (!pQuery) continue;
    // The map's key overrides the query's own field, so the saved Key matches the entry.
    pQuery->m_key = key;
    reversed.insert(reversed.begin(), pQuery);
  }
  for (CQuery *pQuery : reversed) pQuery->WriteXml(pList);
  m_pController->WriteXml(pList);
}

namespace {

CQuery *NewQueryFor(const char *pszName, CMainDoc *pDocument) {
  if (std::strcmp(pszName, "ParentageQuery") == 0) return new (std::nothrow) CParentageQuery(pDocument);
  if (std::strcmp(pszName, "FindQuery") == 0) return new (std::nothrow) CFindQuery(pDocument);
  if (std::strcmp(pszName, "AdvancedSubset") == 0) return new (std::nothrow) CQualifyQuery(pDocument);
  return nullptr;
}

}  // namespace

void CQueryMap::ReadXml(CXMLElement *pStandardReporting) {
  CXMLElement *pList = pStandardReporting ? pStandardReporting->FindChild("QueryList") : nullptr;
  if (!pList) return;
  std::vector<std::unique_ptr<CQuery>> read;
  for (CXMLElement *p = pList->GetFirstChild(); p; p = p->GetNextSibling()) {
    std::unique_ptr<CQuery> pQuery(NewQueryFor(p->GetName(), m_pDocument));
    // Elements of other names are skipped here; the controller reads the same list afterwards.
    if (!pQuery) continue;
    pQuery->ReadXml(p);
    read.insert(read.begin(), std::move(pQuery));
  }
  // From the last in the document to the first: the first of one key wins.
  for (auto &pQuery : read) {
    BYTE key = pQuery->m_key;
    // If elements A and B both have key 3, B is stored first, then A replaces it and B is deleted.
    SetQuery(key, pQuery.release());
    m_keyTable.Add(key);
  }
  m_pController = std::make_unique<CValueFilterController>();
  m_pController->ReadXml(pList, m_pDocument);
}

CQueryMap *CMainDoc::GetQueryMap() {
  // Made on first use. The result is null when allocation fails, so callers have to check it.
  if (!m_pQueryMap) m_pQueryMap = new (std::nothrow) CQueryMap(this);
  return m_pQueryMap;
}

void CMainDoc::DeleteQueryMap() {
  delete m_pQueryMap;
  m_pQueryMap = nullptr;
}
