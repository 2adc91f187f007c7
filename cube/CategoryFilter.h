// Category filters: descriptions of a set of cube categories (a relation of
// a category, the members of a set that carry an attribute or whose name
// matches, combinations of sets) that write themselves as request byte code
// for the data server; and the factory that makes them and runs them.
// Filters live on the factory's heap and are counted.
#pragma once

#include "CString.h"
#include "EntityCollection.h"
#include "FilterElement.h"
#include "PrivateHeap.h"

class CZRServerAPI;
class CEntityLoader;
class CEntityCollectionFactory;
class CFilterFactory;

// Filter kinds (CFilterElement::GetKind).
enum : DWORD {
  FILTER_KIND_HIERARCHY = 1,
  FILTER_KIND_ATTRIBUTE = 2,
  FILTER_KIND_NAME = 3,
  FILTER_KIND_COMPOUND = 4,
  FILTER_KIND_REFINE = 5,
};

// Hierarchy relations.
enum : LONG {
  HMODE_SELF = 1,
  HMODE_CHILDREN = 2,
  HMODE_ALTERNATE_CHILDREN = 3,
  HMODE_PARENTS = 5,
  HMODE_ALTERNATE_PARENTS = 6,
  HMODE_DESCENDANTS = 8,
  HMODE_SUBTREE = 10,
  HMODE_ANCESTRY = 11,
  HMODE_PARENTS_AT_LEVEL = 14,
  HMODE_UNDER = 17,
};

// Request codes of the query result block (which arrays it carries).
enum : DWORD {
  QUERY_CODE_FILTER = 0x1B078008,
  QUERY_CODE_SUBSET = 0x1B078000,
  QUERY_CODE_MEMBERS = 0x1B078020,
  QUERY_CODE_PREFETCH = 0x1B010000,
  QUERY_CODE_SECOND_IDS = 0x20,
  QUERY_CODE_PLAIN = 0,
};

// Result of a query run that failed (the data server's error went through
// the session's error handling).
constexpr LONG kQueryFailed = 9;

class CCategoryFilter : public Datagrid::CReferencedPrivateHeapMember, public CFilterElement {
public:
  CCategoryFilter(CZRServerAPI *pSession, DWORD kind);
  ~CCategoryFilter() override = default;
  CCategoryFilter(const CCategoryFilter &) = delete;
  CCategoryFilter &operator=(const CCategoryFilter &) = delete;

  virtual BOOL IsValid() { return 1; }
  // The value result, the filter's own codes, the value filter's code; 0
  // (and nothing after the value result) when the filter has no usable code.
  BOOL WriteByteCode(CZRByteStream &stream) final;

protected:
  virtual BOOL WriteOwnCode(CZRByteStream &) { return 0; }
  CZRServerAPI *m_pSession;
};

class CHierarchyFilter : public CCategoryFilter {
public:
  CHierarchyFilter(CZRServerAPI *pSession, CZRDSEntity *pEntity, LONG mode, CZRDSEntity *pLevel,
                   CZRDSEntity *pToCategory, LONG depth1, LONG depth2);
  BOOL IsValid() override;

protected:
  BOOL WriteOwnCode(CZRByteStream &stream) override;

private:
  // The root category of the dimension that owns the level.
  DWORD RootOfLevel();

  CZRDSEntityInterface m_entity;
  CZRDSEntityInterface m_level;
  CZRDSEntityInterface m_toCategory;
  LONG m_nMode;
  LONG m_nDepth1;
  LONG m_nDepth2;
};

class CCompoundFilter : public CCategoryFilter {
public:
  // Owns both operands.
  CCompoundFilter(CZRServerAPI *pSession, CFilterElement *pLeft, CFilterElement *pRight, LONG op);
  ~CCompoundFilter() override;
  BOOL IsValid() override { return m_pLeft && m_pRight; }

protected:
  BOOL WriteOwnCode(CZRByteStream &stream) override;

private:
  static void DestroyOperand(CFilterElement *pOperand);

  CFilterElement *m_pLeft;
  CFilterElement *m_pRight;
  LONG m_nOperator;
};

class CRefineFilter : public CCategoryFilter {
public:
  CRefineFilter(CZRServerAPI *pSession, CFilterElement *pBase, LONG refineMode, CZRDSEntity *pCategory,
                DWORD kind = FILTER_KIND_REFINE);
  BOOL IsValid() override { return m_pBase != nullptr; }

protected:
  BOOL WriteOwnCode(CZRByteStream &stream) override;
  // The base's codes; 0 without a base or when the base wrote nothing usable.
  BOOL WriteBase(CZRByteStream &stream) { return m_pBase && m_pBase->WriteByteCode(stream); }

  CFilterElement *m_pBase;
  LONG m_nRefineMode;
  CCategoryProxy m_category;
};

class CAttributeFilter : public CRefineFilter {
public:
  CAttributeFilter(CZRServerAPI *pSession, CFilterElement *pBase, CZRDSEntity *pAttribute, LONG attributeMode);
  BOOL IsValid() override { return m_pBase && m_attribute.HasEntity(); }

protected:
  BOOL WriteOwnCode(CZRByteStream &stream) override;

private:
  CZRDSEntityInterface m_attribute;
  LONG m_nAttributeMode;
};

// The options of a name match as the find query keeps them.
struct CNameMatch {
  CString text;
  LONG nameKind = 0;
  LONG patternMatch = 0;
  LONG matchWhole = 0;
  LONG wildCards = 1;
  LONG matchCase = 0;
  // The flags byte after code 124.
  BYTE Flags() const;
};

class CNameFilter : public CRefineFilter {
public:
  CNameFilter(CZRServerAPI *pSession, CFilterElement *pBase, const CNameMatch &match);
  BOOL IsValid() override { return m_pBase && !m_match.text.IsEmpty(); }

protected:
  BOOL WriteOwnCode(CZRByteStream &stream) override;
  // 121 ... 141 after the base's codes.
  void WriteMatch(CZRByteStream &stream);

  CNameMatch m_match;
};

class CFindFilter : public CNameFilter {
public:
  // A dimension or category scope gets its mode-17 base now; no scope, a
  // chain over every dimension when it first writes.
  CFindFilter(CZRServerAPI *pSession, CFilterFactory *pFactory, const CNameMatch &match, CZRDSEntity *pScope);
  ~CFindFilter() override;

protected:
  BOOL WriteOwnCode(CZRByteStream &stream) override;

private:
  CZRDSEntityInterface m_scope;
  CFilterFactory *m_pFactory;
  CCategoryFilter *m_pOwnBase = nullptr;
};

class CFilterFactory {
public:
  CFilterFactory(CPrivateHeap *pHeap, CEntityLoader *pLoader, CEntityCollectionFactory *pCollections,
                 CZRServerAPI *pSession);
  CFilterFactory(const CFilterFactory &) = delete;
  CFilterFactory &operator=(const CFilterFactory &) = delete;

  CHierarchyFilter *CreateHierarchyFilter(CZRDSEntity *pEntity, LONG mode, CZRDSEntity *pLevel);
  CHierarchyFilter *CreateHierarchyFilterOfLevel(CZRDSEntity *pEntity, LONG mode);
  CHierarchyFilter *CreateHierarchyFilterWithBounds(CZRDSEntity *pEntity, LONG mode, CZRDSEntity *pToCategory,
                                                    CZRDSEntity *pLevel);
  CHierarchyFilter *CreateHierarchyFilterWithDepths(CZRDSEntity *pEntity, LONG mode, LONG depth1, LONG depth2);
  CAttributeFilter *CreateAttributeFilter(CFilterElement *pBase, CZRDSEntity *pAttribute, LONG attributeMode);
  CNameFilter *CreateNameFilter(CFilterElement *pBase, const CNameMatch &match);
  CCompoundFilter *CreateCompoundFilter(CFilterElement *pLeft, CFilterElement *pRight, LONG op);
  CRefineFilter *CreateRefineFilter(CFilterElement *pBase, LONG refineMode, CZRDSEntity *pCategory);
  CFindFilter *CreateFindFilter(const CNameMatch &match, CZRDSEntity *pScope);

  // The bare query call: 0, or 9 when the data server answers a failure.
  LONG RunQuery(void **ppBlock, DWORD code, const CZRByteStream &stream);
  // Runs the filter's request in a private heap of its own and puts the
  // categories found into the proxy (none: the proxy becomes empty); 0 or 9.
  LONG RunFilter(CFilterElement *pFilter, CCategoryCollectionProxy &result);

  CPrivateHeap *GetHeap() const { return m_pHeap; }
  CEntityLoader *GetLoader() const { return m_pLoader; }
  CZRServerAPI *GetSession() const { return m_pSession; }

private:
  template <class T, class... Args> T *Make(Args &&...args);

  CPrivateHeap *m_pHeap;
  CEntityLoader *m_pLoader;
  [[maybe_unused]] CEntityCollectionFactory *m_pCollections;
  CZRServerAPI *m_pSession;
};
