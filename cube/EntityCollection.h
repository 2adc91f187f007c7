// Sets of cube entities: counted collections of cube ids whose entities are
// resolved one index at a time, the proxies that hold them, the iterators
// that walk a proxy, and the factory that makes every collection.
#pragma once

#include "Collections.h"
#include "EntityInterface.h"

class CEntityStore;
class CIteratorInterface;

// The part of every collection that does not depend on the element type.
class CEntityCollectionBase {
public:
  explicit CEntityCollectionBase(CEntityLoader *pLoader) : m_pLoader(pLoader) {}
  CEntityCollectionBase(const CEntityCollectionBase &) = delete;
  CEntityCollectionBase &operator=(const CEntityCollectionBase &) = delete;
  // Releases every cached entity.
  virtual ~CEntityCollectionBase();

  virtual CDWordArray &GetIds() { return m_ids; }
  // Empties both arrays, then takes the ids with no entity resolved.
  virtual void SetIds(const DWORD *pIds, int count);
  virtual void SetIds(const CDWordArray &ids) { SetIds(ids.GetData(), ids.GetSize()); }
  // Resolves every unresolved index; the count.
  virtual int ResolveAll();
  // The entity of an index with one reference cached; null for an index out
  // of range or an id the loader cannot give.
  virtual CZRDSEntity *ResolveAt(int index);
  virtual void ReleaseAt(int index);

  // The cached entity, resolved when asked; null out of range.
  CZRDSEntity *GetAt(int index, BOOL bResolve);
  int GetCount() const { return m_ids.GetSize(); }
  DWORD GetIdAt(int index) const { return m_ids[index]; }
  CEntityLoader *GetLoader() const { return m_pLoader; }

  // Appends an id with its entity (a reference is added; null leaves the
  // index unresolved).
  void Append(DWORD id, CZRDSEntity *pEntity);
  // Removes an index, releasing its cached entity.
  void RemoveAt(int index);
  void RemoveAll();

  void AddRef() { ++m_nRefs; }
  // Deletes the collection when the count returns to 0; 1 then.
  int Release();
  int32_t GetRefCount() const { return m_nRefs; }

protected:
  // The loader's entity of an id for this element type.
  virtual CZRDSEntity *Fetch(DWORD id) = 0;

  CDWordArray m_ids;
  CTypedPtrArray<CPtrArray, CZRDSEntity *> m_entities;
  CEntityLoader *m_pLoader;
  int32_t m_nRefs = 0;
};

template <class T> class CCollectionTemplate : public CEntityCollectionBase {
public:
  using CEntityCollectionBase::CEntityCollectionBase;
  T *GetTypedAt(int index, BOOL bResolve) { return static_cast<T *>(GetAt(index, bResolve)); }
};

class CDimensionCollection : public CCollectionTemplate<CDimension> {
public:
  using CCollectionTemplate::CCollectionTemplate;

protected:
  CZRDSEntity *Fetch(DWORD id) override;
};

class CLevelCollection : public CCollectionTemplate<CLevel> {
public:
  using CCollectionTemplate::CCollectionTemplate;

protected:
  CZRDSEntity *Fetch(DWORD id) override;
};

class CMeasureCollection : public CCollectionTemplate<CMeasure> {
public:
  using CCollectionTemplate::CCollectionTemplate;

protected:
  CZRDSEntity *Fetch(DWORD id) override;
};

class CCategoryCollection : public CCollectionTemplate<CCategory> {
public:
  using CCollectionTemplate::CCollectionTemplate;

protected:
  CZRDSEntity *Fetch(DWORD id) override;
};

// A currency that cannot be loaded is dropped: its index is removed and the
// collection shrinks.
class CCurrencyCollection : public CCollectionTemplate<CCurrency> {
public:
  using CCollectionTemplate::CCollectionTemplate;
  CZRDSEntity *ResolveAt(int index) override;
  int ResolveAll() override;

protected:
  CZRDSEntity *Fetch(DWORD id) override;
};

// The datagrid's context categories, one per dimension, with the positions
// that later insertions shift.
class CCategoryContextCollection : public CCategoryCollection {
public:
  using CCategoryCollection::CCategoryCollection;
  // 0 when the index lies beyond the end; else inserts (or appends) the
  // category with a reference, shifts the stored positions at or after the
  // index and answers 1.
  BOOL InsertAt(int index, CCategory *pCategory);
  CArray<DWORD, DWORD> &GetPositions() { return m_positions; }

private:
  CArray<DWORD, DWORD> m_positions;
};

// ---- proxies -----------------------------------------------------------------------

class CCollectionProxy {
public:
  CCollectionProxy() = default;
  CCollectionProxy(const CCollectionProxy &) = delete;
  CCollectionProxy &operator=(const CCollectionProxy &) = delete;
  // Detaches every attached iterator, last first.
  virtual ~CCollectionProxy();
  virtual int GetCount() const = 0;
  virtual BOOL HasCollection() const = 0;

  // Forgets an iterator (called by the iterator when it leaves).
  void RemoveIterator(CIteratorInterface *pIterator);

protected:
  void AddIterator(CIteratorInterface *pIterator);

  CTypedPtrArray<CPtrArray, CIteratorInterface *> m_iterators;
};

class CZRDSEntityCollectionProxy : public CCollectionProxy {
public:
  // Null for an index outside 0 .. count - 1, else the cached or resolved
  // entity.
  virtual CZRDSEntity *GetAt(int index) = 0;
  // The held collection, whatever its type.
  virtual CEntityCollectionBase *GetBaseCollection() const = 0;

  void AttachIterator(CIteratorInterface &iterator);
  // out holds GetAt (index); whether it was not null.
  BOOL GetAtInterface(int index, CZRDSEntityInterface &out);
  CZRDSEntity *GetLast() { return GetAt(GetCount() - 1); }

protected:
  // Lets every attached iterator take the proxy's current collection.
  void ReattachIterators();
};

template <class COLLECTION> class CTypedCollectionProxy : public CZRDSEntityCollectionProxy {
public:
  ~CTypedCollectionProxy() override { SetCollection(nullptr); }
  int GetCount() const override { return m_pCollection ? m_pCollection->GetCount() : 0; }
  BOOL HasCollection() const override { return m_pCollection != nullptr; }
  CZRDSEntity *GetAt(int index) override {
    if (!m_pCollection || index < 0 || index >= m_pCollection->GetCount()) return nullptr;
    return m_pCollection->GetAt(index, TRUE);
  }
  CEntityCollectionBase *GetBaseCollection() const override { return m_pCollection; }

  // Holds the new collection (counted); the old one is released. Attached
  // iterators follow, so none keeps walking a collection that may be gone.
  void SetCollection(COLLECTION *pCollection) {
    if (pCollection == m_pCollection) return;
    if (pCollection) pCollection->AddRef();
    COLLECTION *pOld = m_pCollection;
    m_pCollection = pCollection;
    ReattachIterators();
    if (pOld) pOld->Release();
  }
  COLLECTION *GetCollection() const { return m_pCollection; }

protected:
  COLLECTION *m_pCollection = nullptr;
};

class CLevelCollectionProxy : public CTypedCollectionProxy<CLevelCollection> {
public:
  // Appends the level; without a collection one is made for it (an invalid
  // level only with bForce). 1 when added.
  BOOL Add(const CZRDSEntityInterface &level, BOOL bForce);
};

class CMeasureCollectionProxy : public CTypedCollectionProxy<CMeasureCollection> {};
class CCurrencyCollectionProxy : public CTypedCollectionProxy<CCurrencyCollection> {};

class CDimensionList : public CTypedCollectionProxy<CDimensionCollection> {
public:
  // out holds the first dimension whose text of that kind equals the name
  // exactly, or none.
  void FindByText(const char *pszName, CDimensionInterface &out, LONG textKind);
};

class CCategoryCollectionProxy : public CTypedCollectionProxy<CCategoryCollection>, public CFilterElement {
public:
  CCategoryCollectionProxy() { m_dwKind = kFilterKindCategory; }

  // Each category's code followed by byte 112.
  BOOL WriteByteCode(CZRByteStream &stream) override;

  BOOL Add(const CZRDSEntityInterface &category, BOOL bForce);
  // Removes the first index with the category's id.
  BOOL Remove(const CCategoryInterface &category);
  BOOL RemoveAll();
  // Shares the other's collection.
  void Assign(const CCategoryCollectionProxy &other) { SetCollection(other.GetCollection()); }
  void CopyFrom(CCategoryCollectionProxy &other);
  // Records, texts and relation flags of every held category in one query
  // (the request code says which): 0 for an empty proxy, else 0 or 9.
  LONG PrefetchCategories(DWORD code);
};

// ---- iterators -----------------------------------------------------------------------

class CIteratorInterface {
public:
  CIteratorInterface() = default;
  CIteratorInterface(const CIteratorInterface &) = delete;
  CIteratorInterface &operator=(const CIteratorInterface &) = delete;

  virtual void UpdateCurrent() = 0;
  // Takes the proxy's collection when the proxy is of the iterator's kind,
  // leaves a previous proxy and records the new one.
  virtual void Attach(CZRDSEntityCollectionProxy *pProxy);
  virtual void Detach();

  void First();
  void Last();
  void Next();
  void Prev();
  BOOL IsDone() const { return m_nIndex == -1; }
  void MoveTo(int index);
  int GetIndex() const { return m_nIndex; }
  CZRDSEntityCollectionProxy *GetProxy() const { return m_pProxy; }

protected:
  ~CIteratorInterface() = default;
  int Count() const { return m_pProxy ? m_pProxy->GetCount() : 0; }
  // The typed collection of a proxy of this iterator's kind, else null.
  virtual CEntityCollectionBase *CollectionOf(CZRDSEntityCollectionProxy *pProxy) const = 0;

  CZRDSEntityCollectionProxy *m_pProxy = nullptr;
  int32_t m_nIndex = -1;
  CEntityCollectionBase *m_pCollection = nullptr;
};

template <class INTERFACE, class PROXY> class CEntityIterator : public INTERFACE, public CIteratorInterface {
public:
  CEntityIterator() = default;
  ~CEntityIterator() override {
    this->SetEntity(nullptr);
    Detach();
  }
  void UpdateCurrent() override {
    if (m_nIndex >= Count()) m_nIndex = -1;
    this->SetEntity(m_nIndex == -1 || !m_pCollection ? nullptr : m_pCollection->GetAt(m_nIndex, TRUE));
  }

protected:
  CEntityCollectionBase *CollectionOf(CZRDSEntityCollectionProxy *pProxy) const override {
    PROXY *pTyped = dynamic_cast<PROXY *>(pProxy);
    return pTyped ? pTyped->GetCollection() : nullptr;
  }
};

class CDimensionIterator : public CEntityIterator<CDimensionInterface, CDimensionList> {};
class CLevelIterator : public CEntityIterator<CLevelInterface, CLevelCollectionProxy> {};
class CMeasureIterator : public CEntityIterator<CMeasureInterface, CMeasureCollectionProxy> {};
class CCategoryIterator : public CEntityIterator<CCategoryInterface, CCategoryCollectionProxy> {};
class CCurrencyIterator : public CEntityIterator<CCurrencyInterface, CCurrencyCollectionProxy> {
public:
  // A currency that cannot be loaded leaves the collection; the next one
  // moves into its index.
  void UpdateCurrent() override;
};

// ---- factory -----------------------------------------------------------------------

class CEntityCollectionFactory {
public:
  CEntityCollectionFactory(CEntityStore *pStore, CEntityLoader *pLoader) : m_pStore(pStore), m_pLoader(pLoader) {}

  // Every dimension is resolved with its details at once.
  CDimensionCollection *MakeDimensionCollection(const CDWordArray &ids);
  CLevelCollection *MakeLevelCollection(const CDWordArray &ids);
  CLevelCollection *MakeLevelCollection(CLevel *pLevel);
  CMeasureCollection *MakeMeasureCollection(const CDWordArray &ids);
  CCategoryCollection *MakeCategoryCollection(const CDWordArray &ids);
  CCategoryCollection *MakeCategoryCollection(const DWORD *pIds, int count);
  CCategoryCollection *MakeCategoryCollection(CCategory *pCategory);
  CCurrencyCollection *MakeCurrencyCollection(const CDWordArray &ids);

  CEntityStore *GetStore() const { return m_pStore; }
  CEntityLoader *GetLoader() const { return m_pLoader; }

private:
  CEntityStore *m_pStore;
  CEntityLoader *m_pLoader;
};
