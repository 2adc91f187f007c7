// The cube entities: one object per dimension, level, measure, category,
// attribute and currency of the open cube that the report model refers to.
// An entity is made with its id only and fills itself through the entity
// loader the first time a detail or a text is asked for. Entities are
// counted; when the count returns to 0 the store parks them for reuse.
#pragma once

#include "CString.h"
#include "FilterElement.h"
#include "PrivateHeap.h"
#include "StringHolder.h"
#include "zrds/ZrdsRecords.h"
#include "wintypes.h"

class CEntityLoader;
class CMainDoc;
class CDimension;
class CLevel;
class CCategory;
class CCategoryCollection;
class CLocaleFormatter;
class CZRDSEntityInterface;
class CCategoryCollectionProxy;
class CLevelCollection;

// Entity kinds (GetEntityKind); 3 is the attribute row of the store and 6
// the hierarchy kind of the interface layer.
enum : LONG {
  ENTITY_NONE = 0,
  ENTITY_DIMENSION = 1,
  ENTITY_CATEGORY = 2,
  ENTITY_ATTRIBUTE_ROW = 3,
  ENTITY_LEVEL = 4,
  ENTITY_MEASURE = 5,
  ENTITY_HIERARCHY = 6,
  ENTITY_CURRENCY = 7,
};

// Text kinds beyond the record's names: -1 stands for the label kind of the
// owning dimension; 2 is the default label kind.
constexpr LONG kTextKindDimensionLabel = -1;
constexpr LONG kDefaultLabelKind = 2;

// Results of finding an entity again by its saved name.
enum : LONG {
  RESOLVE_OK = 0,
  RESOLVE_NOT_FOUND = 13,
  RESOLVE_SERVER_ERROR = 14,  // not found because the handle was bad (error 91)
  RESOLVE_NOTHING = 18,       // no dimension to search in, or nothing held
};

// Result of an operation that needs an entity and has none.
constexpr LONG ENTITY_RESULT_NO_ENTITY = 5;

constexpr DWORD kInvalidEntityId = 0xFFFFFFFFu;
constexpr DWORD kEntityRecordStatusMask = 0x3FFFFFFFu;
constexpr DWORD kEntityLoadedState = 0x40000000u;

class CZRDSEntity : public Datagrid::CReferencedPrivateHeapMember, public CFilterElement {
public:
  CZRDSEntity(DWORD id, CEntityLoader *pLoader);
  ~CZRDSEntity() override;
  CZRDSEntity(const CZRDSEntity &) = delete;
  CZRDSEntity &operator=(const CZRDSEntity &) = delete;

  // At 0 the entity goes to the store's released list (it is not deleted).
  int Release() override;
  virtual LONG GetEntityKind() const = 0;
  virtual LONG GetDepth() { return 0; }
  // The owning dimension, after loading the details.
  virtual CDimension *GetDimension();

  // Byte 105 and the id.
  BOOL WriteByteCode(CZRByteStream &stream) override;

  BOOL HasText(LONG kind);
  // The text of that kind, fetched once; null when there is none.
  const char *GetText(LONG kind);
  void SetText(const char *pszText, LONG kind);
  // Stores exactly nLength bytes of the text.
  void SetText(const char *pszText, int nLength, LONG kind);
  // The newest text: the name a not yet resolved entity carries.
  const char *GetFirstText() const;
  // The stored text of that kind without fetching; null when none.
  const char *FindText(LONG kind) const;
  WORD GetTextsCached() const { return m_wTextsCached; }

  BOOL IsCalculated();
  DWORD GetId() const { return m_dwId; }
  void SetId(DWORD id) { m_dwId = id; }
  DWORD GetStatus() const { return m_dwStatus; }
  DWORD GetLoadState() const { return m_dwStatus >> 30; }
  BOOL IsValid() const;
  CEntityLoader *GetLoader() const { return m_pLoader; }
  // The report document of the datagrid whose loader made the entity; null
  // outside a datagrid.
  CMainDoc *GetDocument() const;

  // Called by the loader's details steps.
  void MarkLoaded(DWORD dwRecordStatus) { m_dwStatus = (dwRecordStatus & kEntityRecordStatusMask) | kEntityLoadedState; }
  void SetOwningDimension(CDimension *pDimension) { m_pDimension = pDimension; }
  // Loads the details when the load state is 0; 1 when loaded.
  virtual BOOL EnsureLoaded();

protected:
  // The status bit after loading.
  BOOL HasStatusBit(int bit);
  // Kind -1 as the owning dimension's label kind.
  LONG MapLabelKind(LONG kind);

  struct CTextNode {
    CTextNode *pNext;
    LONG nKind;
    char *pszText;
  };

  void *AllocOnHeap(size_t nBytes) const;
  void FreeOnHeap(void *pBlock) const;

  CEntityLoader *m_pLoader;
  CTextNode *m_pTexts = nullptr;
  WORD m_wTextsCached = 0;
  DWORD m_dwId;
  DWORD m_dwStatus = 0;
  CDimension *m_pDimension = nullptr;
};

class CDimension : public CZRDSEntity {
public:
  using CZRDSEntity::CZRDSEntity;
  LONG GetEntityKind() const override { return ENTITY_DIMENSION; }

  // The root category with its details, or null.
  CCategory *GetRootCategory();
  BOOL IsMeasureDimension() { return HasStatusBit(1); }
  BOOL HasStatusFlag0() { return HasStatusBit(0); }
  void SetLabelKind(LONG kind) { m_nLabelKind = kind; }
  LONG GetLabelKind() const { return m_nLabelKind; }
  // out holds the dimension itself, or the one found by its saved name.
  LONG Resolve(CZRDSEntityInterface &out);
  CCategory *FindCategory(const char *pszKey);
  CLevel *FindLevelByName(const char *pszName, LONG textKind);

  DWORD GetRootCategoryId() const { return m_dwRootCategoryId; }
  void SetRootCategoryId(DWORD id) { m_dwRootCategoryId = id; }

private:
  DWORD m_dwRootCategoryId = 0;
  LONG m_nLabelKind = kDefaultLabelKind;
};

// A type only: no hierarchy object is ever made.
class CHierarchy : public CZRDSEntity {
public:
  using CZRDSEntity::CZRDSEntity;
  LONG GetEntityKind() const override { return ENTITY_HIERARCHY; }
  CCategory *GetRootCategory() { return nullptr; }
};

class CLevel : public CZRDSEntity {
public:
  using CZRDSEntity::CZRDSEntity;
  LONG GetEntityKind() const override { return ENTITY_LEVEL; }

  // The loader keeps no hierarchies and no level members: both answer none.
  CHierarchy *GetHierarchy();
  CCategoryCollection *GetCategories();
  BOOL HasStatusFlag12() { return HasStatusBit(12); }
  // 0 for id 0, else whether a name text exists.
  BOOL HasName();
  LONG Resolve(CZRDSEntityInterface &out);
};

class CMeasure : public CZRDSEntity {
public:
  using CZRDSEntity::CZRDSEntity;
  LONG GetEntityKind() const override { return ENTITY_MEASURE; }
  // The measures dimension.
  CDimension *GetDimension() override;

  // The measure as a member of the measures dimension (no details).
  CCategory *GetCategory();
  BOOL HasMeasureFlag();
  BOOL IsStatusFlag12Clear();

  void Fill(const ZRDS_MEASURE &record);
  SHORT GetDecimals() const { return m_nDecimals; }

private:
  WORD m_wReserved1 = 0;
  SHORT m_nDecimals = 0;
  WORD m_wAggregation = 0;
  WORD m_wReserved2 = 0;
  DWORD m_dwReserved3 = 0;
  DWORD m_bStatusFlag12Clear = 0;
};

class CCategory : public CZRDSEntity {
public:
  // Relation known/present bits and id-list cached bits.
  enum : BYTE {
    REL_CHILDREN_KNOWN = 0x01, REL_PARENTS_KNOWN = 0x02,
    REL_NR_CHILDREN_KNOWN = 0x04, REL_NR_PARENTS_KNOWN = 0x08,
    REL_CHILDREN = 0x10, REL_PARENTS = 0x20, REL_NR_CHILDREN = 0x40, REL_NR_PARENTS = 0x80,
  };
  static constexpr WORD kDepthUnknown = 0xFFFF;

  CCategory(DWORD id, CEntityLoader *pLoader);
  ~CCategory() override;
  LONG GetEntityKind() const override { return ENTITY_CATEGORY; }
  // The category step of the loader.
  BOOL EnsureLoaded() override;
  // Rollup ancestors, counted once.
  LONG GetDepth() override;

  // The level (no details), or null.
  CLevel *GetLevel();
  BOOL IsMeasure() { return HasStatusBit(1); }
  BOOL HasStatusFlag6() { return HasStatusBit(6); }
  BOOL HasStatusFlag10() { return HasStatusBit(10); }
  LONG Resolve(CZRDSEntityInterface &out);
  BOOL HasNoLevel();

  BOOL HasChildren() { return AskRelation(REL_CHILDREN_KNOWN, 1, TRUE); }
  BOOL HasNonRollupChildren() { return AskRelation(REL_NR_CHILDREN_KNOWN, 0, TRUE); }
  BOOL HasParents() { return AskRelation(REL_PARENTS_KNOWN, 1, FALSE); }
  BOOL HasNonRollupParents() { return AskRelation(REL_NR_PARENTS_KNOWN, 0, FALSE); }
  void NoteChildren(BYTE b) { NoteRelation(REL_CHILDREN_KNOWN, b); }
  void NoteNonRollupChildren(BYTE b) { NoteRelation(REL_NR_CHILDREN_KNOWN, b); }
  void NoteParents(BYTE b) { NoteRelation(REL_PARENTS_KNOWN, b); }
  void NoteNonRollupParents(BYTE b) { NoteRelation(REL_NR_PARENTS_KNOWN, b); }
  BYTE GetRelationFlags() const { return m_bRelationFlags; }

  // Relation kinds of the id lists.
  enum : LONG { KIND_CHILDREN = 2, KIND_ALTERNATE_CHILDREN = 3, KIND_PARENTS = 5, KIND_ALTERNATE_PARENTS = 6 };
  // Relation results: 0, 9 when the server query fails, 5 for an unknown
  // kind (and for a measure asked of a category outside the measures
  // dimension), 7 when no measure is found.
  static constexpr LONG kUnknownKind = 5;
  static constexpr LONG kNoMeasure = 7;
  // The kind's ids, fetched once and cached.
  LONG GetRelatedIds(LONG kind, CCategoryCollectionProxy &proxy);
  // Kind 2: children of both flags, rollup first; kind 5: parents. Not
  // deduplicated.
  LONG GetAllRelatedIds(LONG kind, CCategoryCollectionProxy &proxy);
  // The categories of a hierarchy filter mode, other as its level.
  LONG GetRelatedByFilter(LONG mode, CCategoryCollectionProxy &proxy, CZRDSEntity *pOther);
  // The path to the root, nearest ancestor first; a new collection.
  CCategoryCollection *GetAncestors();
  LONG GetFirstMeasureId(DWORD &out);
  // The member query: the category and its descendants `levels` steps deep
  // along the rollup flag, records, texts and relations, in one call. 0, or
  // 6 when the data server fails (or the answer is malformed).
  LONG LoadMembers(CCategoryCollectionProxy &proxy, BYTE levels, BYTE rollup);
  CCategoryCollection *GetSiblings();
  CCategoryCollection *GetAllSiblings();
  CCategoryCollection *GetAncestorsInPath(CCategory *pOther);
  CCategoryCollection *GetDescendants(LONG depth1, LONG depth2);
  LONG GetDescendantsBetween(CCategoryCollectionProxy &result, CCategoryCollectionProxy &ancestors, CLevel *pLevel,
                             CCategory *pOther);
  CLevelCollection *GetChildLevels();
  CLevelCollection *GetParentLevels();
  BOOL IsRelated(CCategory *pOther, BOOL bFlag);

  BYTE GetListsCached() const { return m_bListsCached; }
  // A cached id list: count, then the ids; null when empty or not cached.
  const DWORD *GetIdList(LONG kind) const;

  // Copies the record's fields (the loader's category step).
  void Fill(const ZRDS_CATEGORY &record);
  DWORD GetLevelId() const { return m_dwLevelId; }
  DWORD GetLinkedCategoryId() const { return m_dwLinkedId; }

private:
  // The present bit of a relation, asking the data server the first time.
  BOOL AskRelation(BYTE knownBit, BYTE rollup, BOOL children);
  void NoteRelation(BYTE knownBit, BYTE present);
  // Stores a list (count and ids on the owning heap; null for none) as
  // cached for the kind.
  void CacheIdList(LONG kind, const DWORD *pIds, int count);

  DWORD m_dwLevelId = 0;
  DWORD m_dwLinkedId = 0;
  BYTE m_bRelationFlags = 0;
  WORD m_wDepth = kDepthUnknown;
  BYTE m_bListsCached = 0;
  // Children and parents of both rollup flags: a count and the ids, on the
  // owning heap; filled by the relation queries.
  DWORD *m_pIdLists[4] = {};
};

class CAttribute : public CCategory {
public:
  using CCategory::CCategory;
};

class CCurrency : public CZRDSEntity {
public:
  CCurrency(DWORD id, CEntityLoader *pLoader);
  ~CCurrency() override;
  LONG GetEntityKind() const override { return ENTITY_CURRENCY; }
  CDimension *GetDimension() override { return nullptr; }

  virtual LCID GetLocaleId() const { return m_lcid; }
  virtual CLocaleFormatter *GetFormatter() const { return m_pFormatter; }
  virtual CString GetCode() const { return CString(m_code.GetText()); }
  virtual CString GetSymbol() const { return CString(m_symbol.GetText()); }
  virtual CString GetCountryName() const { return CString(m_country.GetText()); }
  virtual CString GetLabel() const { return CString(m_label.GetText()); }
  virtual LONG GetRecordValue() const { return m_nRecordValue; }
  virtual DWORD GetDefaultFlag() const { return m_bDefault; }

  // Set by the loader's currency step.
  void SetTexts(const char *pszCode, const char *pszSymbol, const char *pszCountry);
  void SetLocale(LCID lcid, CLocaleFormatter *pFormatter, BOOL bOwnsFormatter);
  void SetRecordValue(LONG value) { m_nRecordValue = value; }
  void SetDefaultFlag(DWORD flag) { m_bDefault = flag; }
  // Frees a formatter of the currency's own (the datagrid does this before
  // its heap goes); the shared default formatter stays.
  void FreeFormatter();

private:
  CStringHolder m_code;
  CStringHolder m_symbol;
  CStringHolder m_country;
  CStringHolder m_label;
  DWORD m_bDefault = 0;
  LCID m_lcid = 0;
  CLocaleFormatter *m_pFormatter = nullptr;
  BOOL m_bOwnsFormatter = FALSE;
  LONG m_nRecordValue = -1;
};
