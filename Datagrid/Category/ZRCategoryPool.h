// The datagrid's categories by cube category id: nesting groups share a
// category through the pool, which owns every category entered.
#pragma once

#include "Collections.h"
#include "DGCache.h"
#include "ObjectRoot.h"
#include "ZRDatagrid.h"
#include "wintypes.h"

class CZRCategory;
class CZRCategoryPool;

// The key: the cube category id (little-endian) and the summary flag (1 for
// the summary twin of a category).
struct CCategoryKey {
  static constexpr int kSize = 5;
  BYTE bytes[kSize];
  static CCategoryKey Make(DWORD id, BYTE summary) {
    return {{BYTE(id), BYTE(id >> 8), BYTE(id >> 16), BYTE(id >> 24), summary}};
  }
};

// Destroys every category an emptying pool hands it.
class CCategoryPoolHandler : public CDGCacheNotifyHandler {
public:
  explicit CCategoryPoolHandler(CZRCategoryPool &pool) : m_pool(pool) {}
  void OnRemoveValue(DWORD value) override;

private:
  CZRCategoryPool &m_pool;
};

class CZRCategoryPool : public CObject {
public:
  CZRCategoryPool(CZRDatagrid *pDatagrid, const CZRDatagrid::CHeapHolder *pOwner);
  ~CZRCategoryPool() override;
  CZRCategoryPool(const CZRCategoryPool &) = delete;
  CZRCategoryPool &operator=(const CZRCategoryPool &) = delete;

  // Outside a report's load or save, a found category's hidden code of 0 or
  // more becomes 0; negative codes stay.
  CZRCategory *Lookup(const CCategoryKey &key);
  // 2 for a null category, else 0; a different category held under the key
  // is destroyed.
  int SetAt(const CCategoryKey &key, CZRCategory *pCategory);
  // Takes the entry out without destroying its category.
  BOOL Remove(const CCategoryKey &key);
  void RemoveAll();
  // A copy on the datagrid's heap.
  CZRCategory *Clone(const CZRCategory &category);
  DWORD GetCount() const { return m_cache.GetCount(); }

private:
  friend class CCategoryPoolHandler;
  // Destroys a category on the heap it was made on; the current heap stays.
  void Destroy(CZRCategory *pCategory);
  CZRCategory *SlotOf(DWORD value) const { return m_slots[int(value)]; }
  void FreeSlot(DWORD value);

  CDGCache m_cache;
  CZRDatagrid *m_pDatagrid;
  const CZRDatagrid::CHeapHolder *m_pOwner;
  // The cache keeps 32-bit values: a category's slot here.
  CTypedPtrArray<CPtrArray, CZRCategory *> m_slots;
  CDWordArray m_freeSlots;
};
