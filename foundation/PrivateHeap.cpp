/*
 * Provides three ways to allocate: private heaps, reference-counted members that remember their
 * heap, and a pool allocator with fixed slot sizes. CPrivateHeapObject uses whichever heap is
 * current at the moment of each call, whereas a Datagrid member is freed into the heap stored in
 * it. The pool allocator maps slot sizes to free lists and also keeps a linked list of unpooled
 * blocks, so its destructor can release everything at once. Tree members draw from the pool that
 * is set, or from a static one.
 */
#include "PrivateHeap.h"

#include <cstdlib>

namespace {

constexpr size_t kDefaultHeapSize = 4096;

CPrivateHeap *g_pCurrentHeap = nullptr;

}  // namespace

// ---- CPrivateHeap ----------------------------------------------------------------

CPrivateHeap::CPrivateHeap() : m_hHeap(HeapCreate(0, kDefaultHeapSize, 0)), m_bFreeBlocks(1) {}

// A handle passed in is treated like an own one: Destroy destroys it too.
CPrivateHeap::CPrivateHeap(HANDLE hHeap)
    : m_hHeap(hHeap ? hHeap : HeapCreate(0, kDefaultHeapSize, 0)), m_bFreeBlocks(1) {}

BOOL CPrivateHeap::Create(size_t nInitialSize) {
  // The blocks of the previous heap vanish here, so no pointer into it may be used afterwards.
  Destroy();
  m_hHeap = HeapCreate(0, nInitialSize, 0);
  return m_hHeap != nullptr;
}

void *CPrivateHeap::Alloc(size_t nBytes) { return m_hHeap ? HeapAlloc(m_hHeap, 0, nBytes) : nullptr; }

void *CPrivateHeap::Realloc(void *pBlock, size_t nBytes) {
  if (!m_hHeap) return nullptr;
  return pBlock ? HeapReAlloc(m_hHeap, 0, pBlock, nBytes) : HeapAlloc(m_hHeap, 0, nBytes);
}

void CPrivateHeap::Free(void *pBlock) {
  // While freeing is switched off, blocks stay allocated until the whole heap is destroyed.
  if (pBlock && m_bFreeBlocks && m_hHeap) HeapFree(m_hHeap, 0, pBlock);
}

void CPrivateHeap::Destroy() {
  if (m_hHeap) HeapDestroy(m_hHeap);
  m_hHeap = nullptr;
}

BOOL CPrivateHeap::SetFreeBlocks(BOOL bFree) {
  BOOL previous = m_bFreeBlocks;
  m_bFreeBlocks = bFree;
  return previous;
}

// Returns the previous heap so that the caller can put it back.
CPrivateHeap *CPrivateHeap::SetCurrent(CPrivateHeap *pHeap) {
  CPrivateHeap *previous = g_pCurrentHeap;
  g_pCurrentHeap = pHeap;
  return previous;
}

CPrivateHeap *CPrivateHeap::GetCurrent() { return g_pCurrentHeap; }

// ---- objects on the current heap ------------------------------------------------

void *CPrivateHeapObject::operator new(size_t nBytes) {
  CPrivateHeap *heap = CPrivateHeap::GetCurrent();
  if (!heap) return CheckedMalloc(nBytes);
  void *block = heap->Alloc(nBytes);
  if (!block) ThrowMemoryException();
  return block;
}

void CPrivateHeapObject::operator delete(void *pBlock) { PrivateHeapDelete(pBlock); }

void *CPrivateHeapObject::Realloc(void *pBlock, size_t nBytes) {
  CPrivateHeap *heap = CPrivateHeap::GetCurrent();
  // Failure gives null here, unlike operator new, and the old block then remains valid.
  return heap ? heap->Realloc(pBlock, nBytes) : std::realloc(pBlock, nBytes);
}

// The heap is chosen at the time of the delete, so the heap that was current at allocation must be
// current again; otherwise the block goes to the wrong allocator.
void PrivateHeapDelete(void *pBlock) {
  if (!pBlock) return;
  CPrivateHeap *heap = CPrivateHeap::GetCurrent();
  if (heap)
    heap->Free(pBlock);
  else
    std::free(pBlock);
}

void *AllocHeapMember(size_t nBytes, CPrivateHeap *pHeap) {
  return pHeap ? pHeap->Alloc(nBytes) : std::malloc(nBytes ? nBytes : 1);
}

// ---- heap members -------------------------------------------------------------------

namespace Datagrid {

namespace {
void FreeIntoHeap(void *pBlock, CPrivateHeap *pHeap) {
  if (pHeap)
    pHeap->Free(pBlock);
  else
    std::free(pBlock);
}
}  // namespace

// A destroying delete runs before the destructor, which lets it read the owning heap and the start
// of the full object while both still exist. It must then call the destructor itself.
void CPrivateHeapMember::operator delete(CPrivateHeapMember *pMember, std::destroying_delete_t) {
  CPrivateHeap *heap = pMember->m_pOwningHeap;
  void *block = dynamic_cast<void *>(pMember);  // the most derived object's address
  pMember->~CPrivateHeapMember();
  FreeIntoHeap(block, heap);
}

int CReferencedPrivateHeapMember::Release() {
  // The result is 1 only for the call that drops the last reference, after which the object is
  // gone.
  if (--m_nRefs != 0) return 0;
  delete this;
  return 1;
}

void CPrivateHeapMemberFactory::FreeMemberBlock(void *pBlock) { FreeIntoHeap(pBlock, m_pHeap); }

}  // namespace Datagrid

// ---- pool allocator -------------------------------------------------------------------

// A slot block: a link to the next block, then 256 slots of (back pointer to
// the pool, payload of the slot size).
struct CPoolAllocator::SlotBlock {
  SlotBlock *pNext;
  void *pad;  // keeps the slots 16-byte aligned
};

namespace {

struct SlotHeader {
  CPool *pPool;
};

// With 8-byte pointers a slot size of 32 gives a stride of 40.
size_t SlotStride(UINT nSlotSize) { return sizeof(SlotHeader) + nSlotSize; }

}  // namespace

// Rounds up to a multiple of 8 that exceeds the request by 5 to 12 bytes: 20 to 27 bytes give 32,
// and 28 gives 40. Requests of 0 to 3 bytes wrap in the unsigned subtraction and still give 8,
// enough for a free-list link.
UINT CPoolAllocator::SlotSize(size_t nBytes) {
  UINT n = UINT(nBytes);
  return n - ((n - 4u) & 7u) + 12u;
}

CPool *CPoolAllocator::FindPool(UINT nSlotSize) const {
  CPool *pool = nullptr;
  return Lookup(nSlotSize, pool) ? pool : nullptr;
}

int CPoolAllocator::GetBlockCount() const {
  int count = 0;
  for (SlotBlock *b = m_pBlocks; b; b = b->pNext) ++count;
  return count;
}

CPool *CPoolAllocator::NewSlotBlock(CPool *pPool) {
  size_t stride = SlotStride(pPool->m_nSlotSize);
  auto *block = static_cast<SlotBlock *>(CheckedMalloc(sizeof(SlotBlock) + kSlotsPerBlock * stride));
  block->pNext = m_pBlocks;
  m_pBlocks = block;
  char *slots = reinterpret_cast<char *>(block + 1);
  // Chain the payloads in ascending address order onto the (empty) free list.
  void *next = pPool->m_pFreeList;
  // Walking from the last slot down leaves the lowest address at the head, so it is handed out
  // first.
  for (int i = kSlotsPerBlock - 1; i >= 0; --i) {
    char *slot = slots + size_t(i) * stride;
    // Written once per slot and kept while the slot is in use; Free finds the pool through it.
    reinterpret_cast<SlotHeader *>(slot)->pPool = pPool;
    void *payload = slot + sizeof(SlotHeader);
    *static_cast<void **>(payload) = next;
    next = payload;
  }
  pPool->m_pFreeList = next;
  return pPool;
}

void *CPoolAllocator::AllocPooled(size_t nBytes) {
  UINT slotSize = SlotSize(nBytes);
  CPool *pool = FindPool(slotSize);
  if (!pool) {
    // No constructor runs on this raw memory, so both fields are set by hand.
    pool = static_cast<CPool *>(CheckedMalloc(sizeof(CPool)));
    pool->m_pFreeList = nullptr;
    pool->m_nSlotSize = slotSize;
    try {
      SetAt(slotSize, pool);
    } catch (const CMemoryException &) {
      // The map does not hold the pool yet, so nothing else would free it.
      std::free(pool);
      throw;
    }
  }
  // If this throws, the empty pool stays in the map and a later request tries again.
  if (!pool->m_pFreeList) NewSlotBlock(pool);
  void *payload = pool->m_pFreeList;
  // A free payload holds the link to the next free one in its first bytes; the caller may
  // overwrite it from now on.
  pool->m_pFreeList = *static_cast<void **>(payload);
  return payload;
}

void *CPoolAllocator::Alloc(size_t nBytes, BOOL bPooled) {
  // Sizes are 32-bit quantities; anything near the limit cannot be served.
  if (nBytes > 0x7FFFFF00u) return nullptr;
  try {
    if (bPooled) return AllocPooled(nBytes);
    auto *header = static_cast<UnpooledHeader *>(CheckedMalloc(sizeof(UnpooledHeader) + nBytes + 1));
    header->pNewer = nullptr;
    // New blocks go to the front of a doubly linked list, so Free can unlink one without
    // searching.
    header->pOlder = m_pNewestUnpooled;
    header->nSize = uint32_t(nBytes);
    if (m_pNewestUnpooled) m_pNewestUnpooled->pNewer = header;
    m_pNewestUnpooled = header;
    return header + 1;
  } catch (const CMemoryException &) {
    return nullptr;
  }
}

// bPooled must match the value given to Alloc, because it decides which header is expected in
// front of the block.
void CPoolAllocator::Free(void *pBlock, BOOL bPooled) {
  if (!pBlock) return;
  if (bPooled) {
    CPool *pool = (static_cast<SlotHeader *>(pBlock) - 1)->pPool;
    *static_cast<void **>(pBlock) = pool->m_pFreeList;
    pool->m_pFreeList = pBlock;
    return;
  }
  UnpooledHeader *header = static_cast<UnpooledHeader *>(pBlock) - 1;
  // A block without a newer neighbour is the head of the list, so the head moves to the next older
  // one.
  if (header->pNewer) header->pNewer->pOlder = header->pOlder; else m_pNewestUnpooled = header->pOlder;
  if (header->pOlder) header->pOlder->pNewer = header->pNewer;
  std::free(header);
}

// Frees raw memory only: objects still living in it are not destructed, and pointers to them
// become invalid.
CPoolAllocator::~CPoolAllocator() {
  for (SlotBlock *b = m_pBlocks; b;) {
    SlotBlock *next = b->pNext;
    std::free(b);
    b = next;
  }
  m_pBlocks = nullptr;
  POSITION pos = GetStartPosition();
  while (pos) {
    UINT size = 0;
    CPool *pool = nullptr;
    GetNextAssoc(pos, size, pool);
    // The map stores only pointers, so the pool records are freed before it is emptied.
    std::free(pool);
  }
  RemoveAll();
  for (UnpooledHeader *h = m_pNewestUnpooled; h;) {
    UnpooledHeader *older = h->pOlder;
    std::free(h);
    h = older;
  }
  m_pNewestUnpooled = nullptr;
}

// ---- tree members ---------------------------------------------------------------------

namespace {
CPoolAllocator *g_pTreeMemberPool = nullptr;
}

CPoolAllocator &StaticTreeMemberPool() {
  static CPoolAllocator pool;
  return pool;
}

void CPoolMember::SetTreeMemberPool(CPoolAllocator *pAllocator) { g_pTreeMemberPool = pAllocator; }

CPoolAllocator *CPoolMember::GetTreeMemberPool() {
  return g_pTreeMemberPool ? g_pTreeMemberPool : &StaticTreeMemberPool();
}

void *CPoolMember::operator new(size_t nBytes) {
  void *block = GetTreeMemberPool()->Alloc(nBytes, TRUE);
  if (!block) ThrowMemoryException();
  return block;
}

void CPoolMember::operator delete(void *pBlock) {
  // Pooled freeing follows the slot's own back pointer, so the block returns to its original pool
  // even if another allocator has been set since. That original allocator must still exist.
  if (pBlock) GetTreeMemberPool()->Free(pBlock, TRUE);
}
