/*
 * Keeps categories under fixed-size keys: the cache maps a key to a slot number and the slot array
 * holds the pointer. FreeSlot empties a slot without moving the others, so the numbers in the
 * cache stay valid, and SetAt reuses freed slots first. The pool deletes the categories that SetAt
 * replaces or RemoveAll clears.
 */
#include "ZRCategoryPool.h"

#include "MainDoc.h"
#include "MemoryException.h"
#include "ZRCategory.h"

void CCategoryPoolHandler::OnRemoveValue(DWORD value) {
  // The pointer is fetched first because FreeSlot sets the slot to null.
  CZRCategory *category = m_pool.SlotOf(value);
  m_pool.FreeSlot(value);
  m_pool.Destroy(category);
}

CZRCategoryPool::CZRCategoryPool(CZRDatagrid *pDatagrid, const CZRDatagrid::CHeapHolder *pOwner)
    : m_cache(CCategoryKey::kSize, FALSE, 1024, 1024), m_pDatagrid(pDatagrid), m_pOwner(pOwner) {
  if (!m_cache.HasBuckets()) ThrowMemoryException();
}

CZRCategoryPool::~CZRCategoryPool() { RemoveAll(); }

void CZRCategoryPool::Destroy(CZRCategory *pCategory) {
  CCurrentHeapScope scope(CPrivateHeap::GetCurrent());
  delete pCategory;
}

void CZRCategoryPool::FreeSlot(DWORD value) {
  m_slots[int(value)] = nullptr;
  m_freeSlots.Add(value);
}

CZRCategory *CZRCategoryPool::Lookup(const CCategoryKey &key) {
  DWORD value = 0;
  if (!m_cache.Lookup(key.bytes, value)) return nullptr;
  CZRCategory *category = SlotOf(value);
  CMainDoc *doc = m_pDatagrid ? m_pDatagrid->GetDocument() : nullptr;
  // A lookup also changes the category: outside loading and saving a hidden code of 1 becomes 0,
  // while a negative one is kept.
  if (category && !(doc && doc->m_bLoadingOrSaving) && category->m_nHidden >= 0) category->m_nHidden = 0;
  return category;
}

int CZRCategoryPool::SetAt(const CCategoryKey &key, CZRCategory *pCategory) {
  if (!pCategory) return 2;
  DWORD value = 0;
  if (m_cache.Lookup(key.bytes, value)) {
    CZRCategory *held = SlotOf(value);
    // Setting the category already held must stop here, or it would be destroyed below and then
    // stored.
    if (held == pCategory) return 0;
    m_cache.RemoveKey(key.bytes);
    FreeSlot(value);
    Destroy(held);
  }
  DWORD slot;
  if (m_freeSlots.GetSize() > 0) {
    slot = m_freeSlots[m_freeSlots.GetSize() - 1];
    m_freeSlots.SetSize(m_freeSlots.GetSize() - 1);
    m_slots[int(slot)] = pCategory;
  } else {
    slot = DWORD(m_slots.Add(pCategory));
  }
  if (!m_cache.SetAt(key.bytes, slot)) {
    // The slot is given back before the throw; the new category is not deleted.
    FreeSlot(slot);
    ThrowMemoryException();
  }
  return 0;
}

BOOL CZRCategoryPool::Remove(const CCategoryKey &key) {
  DWORD value = 0;
  if (!m_cache.Lookup(key.bytes, value)) return FALSE;
  m_cache.RemoveKey(key.bytes);
  // The category is let go, not deleted, unlike in RemoveAll.
  FreeSlot(value);
  return TRUE;
}

void CZRCategoryPool::RemoveAll() {
  CCategoryPoolHandler handler(*this);
  m_cache.RemoveAll(handler);
  // The handler still reads the slots and adds to the free list while the cache empties, so both
  // are cleared afterwards.
  m_slots.RemoveAll();
  m_freeSlots.RemoveAll();
}

CZRCategory *CZRCategoryPool::Clone(const CZRCategory &category) {
  CCurrentHeapScope scope(m_pOwner ? m_pOwner->pHeap : CPrivateHeap::GetCurrent());
  return new CZRCategory(category);
}
