/*
 * Keeps a cube id and a cached entity pointer side by side at each index, and asks the loader for
 * the entity when an index is first read. A proxy holds one counted collection, possibly shared
 * with other proxies, and passes any change of collection on to its attached iterators. An
 * iterator keeps only an index and an uncounted collection pointer, so it depends on the proxy for
 * both the count and a live collection. The factory returns collections with a reference count of
 * 0, and the first SetCollection takes the first reference.
 */
#include "EntityCollection.h"

#include <cstring>

#include "EntityStore.h"
#include "ServerQuery.h"
#include "ZRByteStream.h"

// ---- collections --------------------------------------------------------------------------

CEntityCollectionBase::~CEntityCollectionBase() { RemoveAll(); }

// Entities are released while the array still has its full size, because ReleaseAt checks the
// index against that size.
void CEntityCollectionBase::RemoveAll() {
  for (int i = 0; i < m_entities.GetSize(); ++i) ReleaseAt(i);
  m_entities.RemoveAll();
  m_ids.RemoveAll();
}

void CEntityCollectionBase::SetIds(const DWORD *pIds, int count) {
  // The ids may be this collection's own, which RemoveAll frees.
  CDWordArray copy;
  // A null pointer or a count of 0 or less leaves the copy empty, so the call just clears the
  // collection.
  if (count > 0 && pIds) {
    copy.SetSize(count);
    std::memcpy(copy.GetData(), pIds, size_t(count) * sizeof(DWORD));
  }
  RemoveAll();
  // Both arrays must have the same length, since GetCount reads only m_ids and the same index is
  // then used in m_entities.
  m_entities.SetSize(copy.GetSize());
  m_ids.Append(copy);
}

// The count returned includes indexes that stayed null; they are tried again on the next call or
// read.
int CEntityCollectionBase::ResolveAll() {
  for (int i = 0; i < GetCount(); ++i)
    if (!m_entities[i]) ResolveAt(i);
  return GetCount();
}

CZRDSEntity *CEntityCollectionBase::ResolveAt(int index) {
  if (index < 0 || index >= GetCount()) return nullptr;
  // When the loader gives nothing, the answer is null but an entity already cached at this index
  // stays there.
  CZRDSEntity *pEntity = Fetch(m_ids[index]);
  if (pEntity && pEntity != m_entities[index]) {
    // Each filled index owns one reference. The new entity is counted before the old one is
    // released, and nothing changes when the loader returns the entity already cached.
    pEntity->AddRef();
    if (m_entities[index]) m_entities[index]->Release();
    m_entities[index] = pEntity;
  }
  return pEntity;
}

void CEntityCollectionBase::ReleaseAt(int index) {
  if (index < 0 || index >= m_entities.GetSize()) return;
  CZRDSEntity *pEntity = m_entities[index];
  // The index is cleared before the release, so nothing that runs during it can find the old
  // pointer here. The id stays, and a later GetAt can resolve it again.
  m_entities[index] = nullptr;
  if (pEntity) pEntity->Release();
}

CZRDSEntity *CEntityCollectionBase::GetAt(int index, BOOL bResolve) {
  if (index < 0 || index >= GetCount()) return nullptr;
  CZRDSEntity *pEntity = m_entities[index];
  if (!pEntity && bResolve) pEntity = ResolveAt(index);
  return pEntity;
}

// Ids are not compared with those already held, so the same id can occupy several indexes.
void CEntityCollectionBase::Append(DWORD id, CZRDSEntity *pEntity) {
  m_ids.Add(id);
  m_entities.Add(pEntity);
  if (pEntity) pEntity->AddRef();
}

// Both arrays lose the same index, which keeps ids and entities paired; everything behind it moves
// down by one.
void CEntityCollectionBase::RemoveAt(int index) {
  if (index < 0 || index >= GetCount()) return;
  ReleaseAt(index);
  m_entities.RemoveAt(index);
  m_ids.RemoveAt(index);
}

// The count starts at 0, so a Release without an earlier AddRef also deletes the collection.
int CEntityCollectionBase::Release() {
  if (--m_nRefs > 0) return 0;
  delete this;
  return 1;
}

CZRDSEntity *CDimensionCollection::Fetch(DWORD id) { return m_pLoader->GetDimension(id, TRUE); }
CZRDSEntity *CLevelCollection::Fetch(DWORD id) { return m_pLoader->GetLevel(id, FALSE); }
CZRDSEntity *CMeasureCollection::Fetch(DWORD id) { return m_pLoader->GetMeasure(id, FALSE); }
CZRDSEntity *CCategoryCollection::Fetch(DWORD id) { return m_pLoader->GetCategory(id, FALSE); }
CZRDSEntity *CCurrencyCollection::Fetch(DWORD id) { return m_pLoader->GetCurrency(id, TRUE); }

// Even a read through GetAt can shrink this collection. With ids 7, 8, 9 and 8 not loadable,
// resolving index 1 returns null and leaves 7, 9, so a caller must read the count again before
// going on.
CZRDSEntity *CCurrencyCollection::ResolveAt(int index) {
  CZRDSEntity *pEntity = CEntityCollectionBase::ResolveAt(index);
  if (!pEntity && index >= 0 && index < GetCount()) RemoveAt(index);
  return pEntity;
}

int CCurrencyCollection::ResolveAll() {
  // Each pass either advances or removes an index, so the loop ends.
  for (int i = 0; i < GetCount();) {
    // A dropped index is taken by the next currency: test it again.
    if (!m_entities[i] && !ResolveAt(i)) continue;
    ++i;
  }
  return GetCount();
}

BOOL CCategoryContextCollection::InsertAt(int index, CCategory *pCategory) {
  if (!pCategory || index < 0 || index > m_entities.GetSize() || index > m_ids.GetSize()) return 0;
  pCategory->AddRef();
  if (index == GetCount()) {
    m_ids.Add(pCategory->GetId());
    m_entities.Add(pCategory);
  } else {
    m_ids.InsertAt(index, pCategory->GetId());
    m_entities.InsertAt(index, pCategory);
  }
  // Positions at or behind the new index follow their categories: inserting at 2 turns positions
  // 0, 2, 3 into 0, 3, 4.
  for (int i = 0; i < m_positions.GetSize(); ++i)
    if (m_positions[i] >= DWORD(index)) ++m_positions[i];
  return 1;
}

// ---- proxies ---------------------------------------------------------------------------

CCollectionProxy::~CCollectionProxy() {
  while (m_iterators.GetSize() > 0) {
    CIteratorInterface *pIterator = m_iterators[m_iterators.GetSize() - 1];
    // The iterator leaves the list before Detach, which calls RemoveIterator on this proxy and
    // then finds nothing to remove.
    m_iterators.RemoveAt(m_iterators.GetSize() - 1);
    pIterator->Detach();
  }
}

// An iterator is listed once however often it is attached, so a single RemoveIterator is enough.
void CCollectionProxy::AddIterator(CIteratorInterface *pIterator) {
  for (int i = 0; i < m_iterators.GetSize(); ++i)
    if (m_iterators[i] == pIterator) return;
  m_iterators.Add(pIterator);
}

void CCollectionProxy::RemoveIterator(CIteratorInterface *pIterator) {
  for (int i = 0; i < m_iterators.GetSize(); ++i) {
    if (m_iterators[i] == pIterator) {
      m_iterators.RemoveAt(i);
      return;
    }
  }
}

// The iterator's index is not reset here; call First before reading from it.
void CZRDSEntityCollectionProxy::AttachIterator(CIteratorInterface &iterator) {
  AddIterator(&iterator);
  iterator.Attach(this);
}

void CZRDSEntityCollectionProxy::ReattachIterators() {
  // Attaching to the same proxy only refreshes the collection pointer and leaves m_iterators
  // alone, so the list can be walked here. SetCollection calls this before it releases the old
  // collection.
  for (int i = 0; i < m_iterators.GetSize(); ++i) m_iterators[i]->Attach(this);
}

BOOL CZRDSEntityCollectionProxy::GetAtInterface(int index, CZRDSEntityInterface &out) {
  out.SetEntity(GetAt(index));
  return out.HasEntity();
}

namespace {

// Add of the level and category proxies: appended to the held collection,
// else a one-element collection of its own (an invalid entity only when
// forced).
template <class PROXY, class ENTITY, class MAKE>
BOOL AddToProxy(PROXY &proxy, const CZRDSEntityInterface &entity, BOOL bForce, MAKE make) {
  // A null entity or one of another type fails the cast, and nothing is added.
  ENTITY *pEntity = dynamic_cast<ENTITY *>(entity.GetEntity());
  if (!pEntity) return 0;
  // A held collection takes the entity whatever its validity or bForce, and every proxy sharing
  // that collection sees it.
  if (auto *pCollection = proxy.GetCollection()) {
    pCollection->Append(pEntity->GetId(), pEntity);
    return 1;
  }
  if (!pEntity->IsValid() && !bForce) return 0;
  CEntityLoader *pLoader = pEntity->GetLoader();
  if (!pLoader || !pLoader->GetFactory()) return 0;
  proxy.SetCollection(make(*pLoader->GetFactory(), pEntity));
  return 1;
}

}  // namespace

BOOL CLevelCollectionProxy::Add(const CZRDSEntityInterface &level, BOOL bForce) {
  return AddToProxy<CLevelCollectionProxy, CLevel>(
      *this, level, bForce, [](CEntityCollectionFactory &f, CLevel *p) { return f.MakeLevelCollection(p); });
}

BOOL CCategoryCollectionProxy::Add(const CZRDSEntityInterface &category, BOOL bForce) {
  return AddToProxy<CCategoryCollectionProxy, CCategory>(
      *this, category, bForce, [](CEntityCollectionFactory &f, CCategory *p) { return f.MakeCategoryCollection(p); });
}

void CDimensionList::FindByText(const char *pszName, CDimensionInterface &out, LONG textKind) {
  // Cleared first, so a null name or a failed search leaves no dimension in the result.
  out.SetEntity(nullptr);
  if (!pszName) return;
  CDimensionIterator it;
  AttachIterator(it);
  for (it.First(); !it.IsDone(); it.Next()) {
    const char *pszText = it.GetText(textKind);
    if (pszText && std::strcmp(pszText, pszName) == 0) {
      out.Assign(it);
      return;
    }
  }
}

BOOL CCategoryCollectionProxy::WriteByteCode(CZRByteStream &stream) {
  // A category's code is its id after byte 105; writing it from the id keeps
  // unresolved indexes unresolved.
  for (int i = 0; i < GetCount(); ++i) {
    // Ids 7 and 9 give 105, 7, 112, 105, 9, 112: the separator also follows the last category. An
    // empty proxy writes nothing and still answers 1.
    stream.PutByte(stream.Cursor(), ZRBC_ENTITY);
    stream.PutULong(stream.Cursor(), m_pCollection->GetIdAt(i));
    stream.PutByte(stream.Cursor(), ZRBC_LIST_SEPARATOR);
  }
  return 1;
}

// Answers 0 only for an invalid category while a collection is held; an id that is not found still
// counts as success.
BOOL CCategoryCollectionProxy::Remove(const CCategoryInterface &category) {
  if (!m_pCollection) return 1;
  if (!category.IsValid()) return 0;
  DWORD id = category.GetId();
  for (int i = 0; i < m_pCollection->GetCount(); ++i) {
    if (m_pCollection->GetIdAt(i) == id) {
      m_pCollection->RemoveAt(i);
      break;
    }
  }
  return 1;
}

BOOL CCategoryCollectionProxy::RemoveAll() {
  // The collection is emptied in place and stays held, so proxies sharing it become empty too.
  if (m_pCollection) m_pCollection->RemoveAll();
  return 1;
}

void CCategoryCollectionProxy::CopyFrom(CCategoryCollectionProxy &other) {
  // A shared collection already holds the other's categories; emptying it
  // first would lose them on both sides.
  if (!other.GetCollection() || other.GetCollection() == m_pCollection) return;
  RemoveAll();
  CCategoryIterator it;
  other.AttachIterator(it);
  // Copies entity by entity into this proxy's own collection, which Add creates if there is none.
  // An index that cannot be resolved has no entity and is skipped.
  for (it.First(); !it.IsDone(); it.Next()) Add(it, FALSE);
}

// ---- iterators --------------------------------------------------------------------------

void CIteratorInterface::Attach(CZRDSEntityCollectionProxy *pProxy) {
  // A proxy of another kind yields null here; the iterator can then still step through its
  // indexes, but the current entity is null at each.
  m_pCollection = pProxy ? CollectionOf(pProxy) : nullptr;
  // Only a different proxy is left. Removing the iterator from the same one would change the list
  // while ReattachIterators walks it.
  if (m_pProxy && m_pProxy != pProxy) m_pProxy->RemoveIterator(this);
  m_pProxy = pProxy;
}

void CIteratorInterface::Detach() {
  if (m_pProxy) m_pProxy->RemoveIterator(this);
  m_pProxy = nullptr;
  m_pCollection = nullptr;
  m_nIndex = -1;
}

void CIteratorInterface::First() {
  if (m_pProxy && m_pProxy->HasCollection() && Count() > 0) {
    m_nIndex = 0;
    UpdateCurrent();
  } else {
    m_nIndex = -1;
  }
}

void CIteratorInterface::Last() {
  if (Count() <= 0) return;
  m_nIndex = Count() - 1;
  UpdateCurrent();
}

void CIteratorInterface::Next() {
  if (Count() <= 0) return;
  if (m_nIndex == -1) return First();
  // The value -1 lies between the last index and the first: with three entries, repeated calls
  // give 0, 1, 2, -1, 0. A loop must therefore test IsDone after each step.
  m_nIndex = (m_nIndex >= Count() - 1) ? -1 : m_nIndex + 1;
  UpdateCurrent();
}

void CIteratorInterface::Prev() {
  if (Count() <= 0) return;
  if (m_nIndex == -1) return Last();
  // Stepping back from 0 gives -1, which ends the walk; the next call starts again from the last
  // index.
  m_nIndex = m_nIndex - 1;
  UpdateCurrent();
}

void CIteratorInterface::MoveTo(int index) {
  m_nIndex = (index >= 0 && index < Count()) ? index : -1;
  UpdateCurrent();
}

// With ids 7, 8, 9 at index 1 and 8 not loadable, the count falls from 3 to 2 and the loop tries 9
// at index 1. If 9 fails too, the count is 1, index 1 is past the end, and the walk is done.
void CCurrencyIterator::UpdateCurrent() {
  for (;;) {
    if (m_nIndex >= Count()) m_nIndex = -1;
    if (m_nIndex == -1 || !m_pCollection) break;
    int before = m_pCollection->GetCount();
    if (CZRDSEntity *pCurrency = m_pCollection->GetAt(m_nIndex, TRUE)) {
      SetEntity(pCurrency);
      return;
    }
    // Only a dropped currency is worth another look at the same index.
    if (m_pCollection->GetCount() >= before) m_nIndex = -1;
  }
  SetEntity(nullptr);
}

// ---- factory -------------------------------------------------------------------------------

namespace {

template <class COLLECTION> COLLECTION *MakeWithIds(CEntityLoader *pLoader, const DWORD *pIds, int count) {
  COLLECTION *pCollection = new COLLECTION(pLoader);
  pCollection->SetIds(pIds, count);
  return pCollection;
}

// The entity must not be null; its index starts out resolved, with a reference of its own.
template <class COLLECTION> COLLECTION *MakeWithEntity(CEntityLoader *pLoader, CZRDSEntity *pEntity) {
  COLLECTION *pCollection = new COLLECTION(pLoader);
  pCollection->Append(pEntity->GetId(), pEntity);
  return pCollection;
}

}  // namespace

CDimensionCollection *CEntityCollectionFactory::MakeDimensionCollection(const CDWordArray &ids) {
  CDimensionCollection *pCollection = MakeWithIds<CDimensionCollection>(m_pLoader, ids.GetData(), ids.GetSize());
  // A dimension that cannot be loaded keeps its id with a null entity, so the count still equals
  // the number of ids given.
  pCollection->ResolveAll();
  return pCollection;
}

CLevelCollection *CEntityCollectionFactory::MakeLevelCollection(const CDWordArray &ids) {
  return MakeWithIds<CLevelCollection>(m_pLoader, ids.GetData(), ids.GetSize());
}

CLevelCollection *CEntityCollectionFactory::MakeLevelCollection(CLevel *pLevel) {
  return MakeWithEntity<CLevelCollection>(m_pLoader, pLevel);
}

CMeasureCollection *CEntityCollectionFactory::MakeMeasureCollection(const CDWordArray &ids) {
  return MakeWithIds<CMeasureCollection>(m_pLoader, ids.GetData(), ids.GetSize());
}

CCategoryCollection *CEntityCollectionFactory::MakeCategoryCollection(const CDWordArray &ids) {
  return MakeCategoryCollection(ids.GetData(), ids.GetSize());
}

CCategoryCollection *CEntityCollectionFactory::MakeCategoryCollection(const DWORD *pIds, int count) {
  return MakeWithIds<CCategoryCollection>(m_pLoader, pIds, count);
}

CCategoryCollection *CEntityCollectionFactory::MakeCategoryCollection(CCategory *pCategory) {
  return MakeWithEntity<CCategoryCollection>(m_pLoader, pCategory);
}

// Nothing is loaded yet, so the count can still fall when the currencies are first read.
CCurrencyCollection *CEntityCollectionFactory::MakeCurrencyCollection(const CDWordArray &ids) {
  return MakeWithIds<CCurrencyCollection>(m_pLoader, ids.GetData(), ids.GetSize());
}

LONG CCategoryCollectionProxy::PrefetchCategories(DWORD code) {
  // Resolving the first category supplies the loader for the whole query; if it cannot be
  // resolved, nothing is prefetched.
  CZRDSEntity *pFirst = GetCount() > 0 ? GetAt(0) : nullptr;
  if (!pFirst || !pFirst->GetLoader()) return 0;
  CServerQuery query(code, pFirst->GetLoader(), this);
  return query.Prefetch(TRUE);
}
