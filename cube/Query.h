// Saved category queries: report objects that name a set of categories by
// rule (the descendants or children of a category, the categories whose
// names match a text, an advanced subset of levels below a drill path)
// instead of by list. The document's query map keeps them by a one-byte key;
// custom sets execute them and read their results.
#pragma once

#include <memory>

#include "CString.h"
#include "EntityCollection.h"
#include "ObjectRoot.h"

class CMainDoc;
class CXMLElement;
class CZRDatagrid;
class CDGNamePool;
struct CNameMatch;

// What some kinds find besides their result: categories and the parent of
// each, position by position (a parentage query fills only the parents).
struct CQueryLevelResults {
  CCategoryCollectionProxy categories;
  CCategoryCollectionProxy parents;
};

class CQuery : public CObject {
public:
  explicit CQuery(CMainDoc *pDocument) : m_pDocument(pDocument) {}
  ~CQuery() override = default;
  CQuery(const CQuery &) = delete;
  CQuery &operator=(const CQuery &) = delete;

  virtual void Execute() {}
  virtual void WriteXml(CXMLElement *) {}
  virtual void ReadXml(CXMLElement *) {}
  virtual void SetDocument(CMainDoc *pDocument) { m_pDocument = pDocument; }
  virtual CMainDoc *GetDocument() const { return m_pDocument; }
  virtual void GetDefaultName(CString &) {}
  virtual BOOL CanExecute() { return 1; }
  virtual BOOL IsUsedByAdvancedSubset() { return 0; }
  virtual int32_t GetState() const { return m_nState; }
  virtual LONG GetResultCount() const { return m_nResultCount; }
  virtual void SetResultCount(LONG count) { m_nResultCount = count; }
  virtual CQueryLevelResults *GetLevelResults() { return m_pLevelResults.get(); }
  // The element name the kind is saved under.
  virtual const char *GetElementName() const = 0;

  CString m_strDisplayName;
  CString m_strAlias;
  BYTE m_key = 0;
  LONG m_nResultCount = -1;
  CMainDoc *m_pDocument;
  int32_t m_nState = 1;
  std::unique_ptr<CQueryLevelResults> m_pLevelResults;

protected:
  CZRDatagrid *Grid() const;
  CDGNamePool *NamePool() const;
  // Key as a decimal byte, the attribute's low byte read back.
  void WriteKey(CXMLElement *pElement) const;
  void ReadKey(CXMLElement *pElement);
  // A saved cube id mapped to the open cube; false (the id as read) when
  // the name pool does not know it.
  BOOL MapId(DWORD &id) const;
  // The category of an id, with details; none without a datagrid.
  void CategoryOf(DWORD id, CCategoryInterface &out) const;
};

class CCategoryQuery : public CQuery {
public:
  using CQuery::CQuery;
  CCategoryCollectionProxy m_result;

protected:
  // The result count from a run's status: the result's size, or 0 and an
  // empty result for a failed run.
  void TakeRunResult(LONG status);
};

// The options of a text search.
class CFind {
public:
  virtual ~CFind() = default;
  virtual void Find() {}
  // The options as a name match of that name kind.
  CNameMatch Match(LONG nameKind) const;

  CString m_strQuery;
  CString m_strSearch;
  int32_t m_nPatternMatch = 0;
  int32_t m_bMatchWhole = 0;
  int32_t m_bMatchCase = 0;
  int32_t m_bWildCards = 0;
  int32_t m_bShowOptions = 0;
  int32_t m_nLongNames = 0;
};

class CFindQuery : public CCategoryQuery, public CFind {
public:
  using CCategoryQuery::CCategoryQuery;
  void Execute() override;
  void WriteXml(CXMLElement *pParent) override;
  void ReadXml(CXMLElement *pElement) override;
  BOOL CanExecute() override;
  BOOL IsUsedByAdvancedSubset() override;
  void Find() override { Execute(); }
  const char *GetElementName() const override { return "FindQuery"; }

  // A dimension of the datagrid whose text of that kind is the text.
  BOOL FindDimension(const char *pszText, CDimensionInterface &out, LONG textKind) const;
  // The name kind the search compares: 2 labels, 1 short names, 4 others.
  LONG NameKind() const { return m_nLongNames == 0 ? 2 : m_nLongNames == 1 ? 1 : 4; }

  CCategoryProxy m_searchCategory;
  // A SearchCat or SearchDim the open cube does not know: written back as
  // read.
  CString m_strLostScope;
  CString m_strLostScopeValue;
};

class CParentageQuery : public CCategoryQuery {
public:
  using CCategoryQuery::CCategoryQuery;
  void Execute() override;
  void WriteXml(CXMLElement *pParent) override;
  void ReadXml(CXMLElement *pElement) override;
  BOOL CanExecute() override { return m_category.GetId() != 0; }
  const char *GetElementName() const override { return "ParentageQuery"; }

  CCategoryProxy m_category;
  int32_t m_bDescendants = 0;
  INT16 m_nRelation = 1;
  // The id as read when the name pool did not know it.
  DWORD m_dwUnmappedId = 0;
};

// "All dimensions": the search text of a find query that is not scoped.
CString AllDimensionsText();
// Unsigned 32-bit decimal; false for anything else.
BOOL ParseULong32(const char *pszText, DWORD &out);
// A category id attribute, the category registered with the name pool as
// written.
void WriteCategoryAttribute(CXMLElement *pElement, const char *pszName, CCategoryInterface &category,
                            CDGNamePool *pPool);
// A saved category id attribute mapped to the open cube (an unknown id as
// read), the category with details; false without a valid attribute.
BOOL ReadCategoryAttribute(CXMLElement *pElement, const char *pszName, CZRDatagrid *pGrid, CCategoryInterface &out);
