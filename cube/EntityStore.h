// The entity store, the only place where cube entities are made (one object
// per id and kind, released entities kept for reuse in a bounded list), and
// the entity loader, the entities' link to the cube through the data-server
// session.
#pragma once

#include "Collections.h"
#include "EntityCollection.h"

class CZRServerAPI;
class CZRDatagrid;
class CFilterFactory;
struct ZRDS_QUERY_RESULT;

class CEntityStore {
public:
  // Rows of the id maps and released lists; 0 and 6 stay empty.
  static constexpr int kRowCount = 8;
  // Released entries of a row that survive a creation.
  static constexpr int kKeptReleased = 256;

  // Entities are made on the heap (the datagrid's entity heap).
  CEntityStore(CPrivateHeap *pHeap, CEntityLoader *pLoader);
  CEntityStore(const CEntityStore &) = delete;
  CEntityStore &operator=(const CEntityStore &) = delete;
  // Frees the maps and lists; the entities go with the heap.
  ~CEntityStore() = default;

  // Get-or-create; with details the new entity is loaded first (null when
  // that fails). An existing entity is answered as it is.
  CDimension *GetDimension(DWORD id, BOOL bDetails);
  CCategory *GetCategory(DWORD id, BOOL bDetails);
  CAttribute *GetAttribute(DWORD id, BOOL bDetails);
  CLevel *GetLevel(DWORD id, BOOL bDetails);
  CMeasure *GetMeasure(DWORD id, BOOL bDetails);
  CCurrency *GetCurrency(DWORD id, BOOL bDetails);

  // Parks an entity whose count reached 0 as its row's most recently
  // released.
  void ReleaseEntity(CZRDSEntity *pEntity);

  // The entity of an id in a row's map, or null.
  CZRDSEntity *Lookup(int row, DWORD id) const;
  int GetReleasedCount(int row) const { return m_released[row].GetSize(); }
  CPrivateHeap *GetHeap() const { return m_pHeap; }
  static int RowOf(const CZRDSEntity *pEntity);

private:
  template <class T> T *GetOrCreate(int row, DWORD id, BOOL bDetails);
  void TrimReleased(int row);
  void DestroyEntity(CZRDSEntity *pEntity);

  CPrivateHeap *m_pHeap;
  CEntityLoader *m_pLoader;
  CMap<DWORD, DWORD, CZRDSEntity *, CZRDSEntity *> m_maps[kRowCount];
  // Most recently released last, so that a release appends.
  CTypedPtrArray<CPtrArray, CZRDSEntity *> m_released[kRowCount];
};

class CEntityLoader {
public:
  // Init's result when no dimension could be read.
  static constexpr LONG kNoDimensions = 16;

  CEntityLoader() = default;
  CEntityLoader(const CEntityLoader &) = delete;
  CEntityLoader &operator=(const CEntityLoader &) = delete;
  // Releases the currency collection.
  ~CEntityLoader();

  // Binds the collaborators, reads the dimensions (0, or 16 when none could
  // be read) and the currencies.
  LONG Init(CEntityStore *pStore, CEntityCollectionFactory *pFactory, CDimensionList *pDimensions,
            CZRServerAPI *pSession);

  // The datagrid whose model the loader serves; null for a loader of its own.
  void SetDatagrid(CZRDatagrid *pDatagrid) { m_pDatagrid = pDatagrid; }
  CZRDatagrid *GetDatagrid() const { return m_pDatagrid; }
  CEntityStore *GetStore() const { return m_pStore; }
  CEntityCollectionFactory *GetFactory() const { return m_pFactory; }
  CDimensionList *GetDimensionList() const { return m_pDimensions; }
  CZRServerAPI *GetSession() const { return m_pSession; }
  CCurrencyCollection *GetCurrencies() const { return m_pCurrencies; }
  LONG GetDefaultLabelKind() const { return m_nDefaultLabelKind; }

  // The store's entity; with the flag the details step runs (again).
  CDimension *GetDimension(DWORD id, BOOL bDetails);
  CLevel *GetLevel(DWORD id, BOOL bDetails);
  CMeasure *GetMeasure(DWORD id, BOOL bDetails);
  CAttribute *GetAttribute(DWORD id, BOOL bDetails);
  // Null when the details step fails.
  CCurrency *GetCurrency(DWORD id, BOOL bDetails);
  // Details only for a new entity.
  CCategory *GetCategory(DWORD id, BOOL bDetails);

  // The details step of the entity's dynamic type; 1 when loaded.
  BOOL LoadDetails(CZRDSEntity *pEntity);
  BOOL LoadDimensionDetails(CDimension *pDimension);
  BOOL LoadHierarchyDetails(CHierarchy *pHierarchy) { return pHierarchy->GetId() != 0; }
  BOOL LoadLevelDetails(CLevel *pLevel);
  BOOL LoadMeasureDetails(CMeasure *pMeasure);
  BOOL LoadCategoryDetails(CCategory *pCategory, const ZRDS_CATEGORY *pRecord = nullptr);
  BOOL LoadAttributeDetails(CAttribute *pAttribute) { return LoadCategoryDetails(pAttribute); }
  BOOL LoadCurrencyDetails(CCurrency *pCurrency);

  // Fetches and stores the text; the stored text, or null when the data
  // server gives none.
  const char *LoadText(CZRDSEntity *pEntity, LONG kind);

  // Relation counts (a count call without buffer); 0 on failure, which
  // pFailed reports when given.
  BOOL HasChildren(CCategory *pCategory, BYTE rollup, BOOL *pFailed = nullptr);
  BOOL HasParents(CCategory *pCategory, BYTE rollup, BOOL *pFailed = nullptr);
  // Rollup ancestors up to the root.
  LONG GetDepth(CCategory *pCategory);

  CLevel *FindLevelByName(CDimension *pDimension, const char *pszName, LONG textKind);

  // ---- relations through server queries ---------------------------------------
  // The datagrid's filter factory; a loader of its own makes one on the
  // store's heap the first time it is asked.
  void SetFilterFactory(CFilterFactory *pFactory) { m_pFilterFactory = pFactory; }
  CFilterFactory *GetFilterFactory();
  // Rollup parents' rollup children (all parents' with the flag), without
  // 0, 0xFFFFFFFF or repeats; null for a dimension's root or on failure.
  CCategoryCollection *GetSiblings(CCategory *pCategory);
  CCategoryCollection *GetAllSiblings(CCategory *pCategory);
  CCategoryCollection *GetAncestorsInPath(CCategory *pCategory, CCategory *pOther);
  // Descendants between two depths (depth1 0: all), never the category.
  CCategoryCollection *GetDescendants(CCategory *pCategory, LONG depth1, LONG depth2);
  // Descendants at the level, each with its ancestor at the other's level.
  LONG GetDescendantsBetween(CCategory *pCategory, CCategoryCollectionProxy &result,
                             CCategoryCollectionProxy &ancestors, CLevel *pLevel, CCategory *pOther);
  CLevelCollection *GetChildLevels(CCategory *pCategory);
  CLevelCollection *GetParentLevels(CCategory *pCategory);
  // 1 when the category is the other or lies under it (with the flag: only
  // strictly under it).
  BOOL IsRelated(CCategory *pCategory, CCategory *pOther, BOOL bFlag);

  // ---- query results ----------------------------------------------------------
  // Turns a query result block into a collection in the result proxy (the
  // second ids into the second proxy with bit 0x20), records, relation flags
  // and texts on the entities, and gives the block back. 0, or 9 for a block
  // that does not hold what the code asks for (nothing stored).
  LONG FillFromQueryResult(ZRDS_QUERY_RESULT *pBlock, CCategoryCollectionProxy &result,
                           CCategoryCollectionProxy &second, DWORD code);
  // As FillFromQueryResult, except that a block without categories empties
  // the result proxy.
  LONG TakeQueryResult(ZRDS_QUERY_RESULT *pBlock, CCategoryCollectionProxy &result,
                       CCategoryCollectionProxy &second, DWORD code);
  // Whether the block carries every array the code asks for and its texts
  // end within the records the code asks for.
  static BOOL IsWellFormed(const ZRDS_QUERY_RESULT &block, DWORD code);
  // Gives a query result block back to the data server.
  void FreeQueryResult(ZRDS_QUERY_RESULT *pBlock);
  static LONG MapTextKind(WORD kind) { return (kind <= 7 || kind == 10) ? LONG(kind) : -2; }
  // A dimension's levels and a level's members: the loader keeps neither.
  CCategoryCollection *GetLevelCategories(CZRDSEntity *) { return nullptr; }
  CDimension *GetMeasuresDimension();
  CDimension *FindDimensionById(DWORD id);
  CCategory *FindCategory(CDimension *pDimension, const char *pszKey);
  // A new collection of every measure of the cube, or null.
  CMeasureCollection *GetMeasures();

  LONG ResolveDimension(CDimension *pDimension, CZRDSEntityInterface &out);
  LONG ResolveCategory(CCategory *pCategory, CZRDSEntityInterface &out);
  LONG ResolveLevel(CLevel *pLevel, CZRDSEntityInterface &out);

  void ReleaseEntity(CZRDSEntity *pEntity);

private:
  // The kind's details step on the entity when asked (even when loaded).
  template <class T> T *WithDetails(T *pEntity, BOOL bDetails);
  BOOL ReadDimensions();
  // The rollup children of the parents, without 0, 0xFFFFFFFF or repeats.
  CCategoryCollection *SiblingsUnder(const CDWordArray &parents);
  void ReadCurrencies();
  // 13, or 14 when the data server's last error was a bad handle.
  LONG NotFoundResult();
  // Finds an entity of a dimension by name and loads it by its step.
  template <class T, class LOAD> LONG ResolveByName(T *pEntity, CDimension *pDimension, LOAD load, CZRDSEntityInterface &out);

  CEntityStore *m_pStore = nullptr;
  CEntityCollectionFactory *m_pFactory = nullptr;
  CDimensionList *m_pDimensions = nullptr;
  CCurrencyCollection *m_pCurrencies = nullptr;
  CZRServerAPI *m_pSession = nullptr;
  LONG m_nDefaultLabelKind = kDefaultLabelKind;
  CZRDatagrid *m_pDatagrid = nullptr;
  CFilterFactory *m_pFilterFactory = nullptr;
  CFilterFactory *m_pOwnFilterFactory = nullptr;
};
