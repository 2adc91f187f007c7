// Private heaps, the process-wide current private heap, the bases of objects
// that live on a heap, and the size-class pool allocator of tree members.
//
// A datagrid allocates its model on a heap of its own and tears it down by
// destroying the heap, after switching individual frees off. The current
// heap is plain process-wide state (single-threaded); switch it with
// CCurrentHeapScope so that an exception cannot skip the restore.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>
#include <utility>

#include "Collections.h"
#include "MemoryException.h"
#include "winheap.h"
#include "wintypes.h"

class CPrivateHeap {
public:
  // A new heap of 4096 bytes initial size; individual frees on.
  CPrivateHeap();
  // Attaches to a heap handle, or creates a 4096-byte heap for null.
  explicit CPrivateHeap(HANDLE hHeap);
  // Does nothing: only Destroy gives the heap back, so several objects may
  // share one handle.
  ~CPrivateHeap() = default;
  CPrivateHeap(const CPrivateHeap &) = default;
  CPrivateHeap &operator=(const CPrivateHeap &) = default;

  // Destroys the current heap if any, then creates a new one.
  BOOL Create(size_t nInitialSize);
  // Memory from the heap (not zeroed); null when it has none to give.
  void *Alloc(size_t nBytes);
  // Null when the heap has no handle or cannot resize the block.
  void *Realloc(void *pBlock, size_t nBytes);
  // Frees into the heap only for a non-null block while individual frees
  // are on; otherwise the block stays until Destroy.
  void Free(void *pBlock);
  // Destroys the heap and everything on it; the handle becomes null.
  void Destroy();
  // Sets the free-blocks flag; returns the previous value.
  BOOL SetFreeBlocks(BOOL bFree);
  BOOL GetFreeBlocks() const { return m_bFreeBlocks; }
  HANDLE GetHandle() const { return m_hHeap; }

  // Makes the heap (or null: the global allocator) current; returns the
  // previous one.
  static CPrivateHeap *SetCurrent(CPrivateHeap *pHeap);
  static CPrivateHeap *GetCurrent();

private:
  HANDLE m_hHeap;
  BOOL m_bFreeBlocks;
};

// Makes a heap current for the lifetime of the scope and restores the
// previous current heap on every exit, exceptions included.
class CCurrentHeapScope {
public:
  explicit CCurrentHeapScope(CPrivateHeap *pHeap) : m_pPrevious(CPrivateHeap::SetCurrent(pHeap)) {}
  ~CCurrentHeapScope() { CPrivateHeap::SetCurrent(m_pPrevious); }
  CCurrentHeapScope(const CCurrentHeapScope &) = delete;
  CCurrentHeapScope &operator=(const CCurrentHeapScope &) = delete;
  CPrivateHeap *GetPrevious() const { return m_pPrevious; }

private:
  CPrivateHeap *m_pPrevious;
};

// Base of objects that live on the heap that was current when they were
// made. Destroying one makes that heap current (without switching back), so
// that its operator delete and the frees of blocks it owns go there.
class CPrivateHeapObject {
public:
  CPrivateHeapObject() : m_pHeap(CPrivateHeap::GetCurrent()) {}
  CPrivateHeapObject(const CPrivateHeapObject &) : m_pHeap(CPrivateHeap::GetCurrent()) {}
  CPrivateHeapObject &operator=(const CPrivateHeapObject &) { return *this; }
  ~CPrivateHeapObject() { CPrivateHeap::SetCurrent(m_pHeap); }

  // From the current heap, or the global allocator when there is none.
  // Raises CMemoryException rather than handing a null block to a
  // constructor.
  static void *operator new(size_t nBytes);
  static void operator delete(void *pBlock);
  // Reallocation on the current heap (global allocator when none); null when
  // the current heap has no handle or the block cannot grow.
  static void *Realloc(void *pBlock, size_t nBytes);

  CPrivateHeap *GetPrivateHeap() const { return m_pHeap; }

protected:
  CPrivateHeap *m_pHeap;
};

// operator delete of CPrivateHeapObject as a free function: back to the
// current heap when it has a handle and frees are on, to the global
// allocator when there is no current heap.
void PrivateHeapDelete(void *pBlock);
// Alloc on the given heap, or the global allocator for null; null when
// memory runs out.
void *AllocHeapMember(size_t nBytes, CPrivateHeap *pHeap);

namespace Datagrid {

// Polymorphic base of objects made on a given heap by a factory. Deleting
// one frees it into its owning heap (not while that heap's frees are off),
// or to the global allocator when it has none.
class CPrivateHeapMember {
public:
  CPrivateHeapMember() : m_pOwningHeap(nullptr) {}
  virtual ~CPrivateHeapMember() = default;

  // Plain new: global allocator, no owning heap.
  static void *operator new(size_t nBytes) { return CheckedMalloc(nBytes); }
  static void *operator new(size_t, void *pWhere) noexcept { return pWhere; }
  static void operator delete(CPrivateHeapMember *pMember, std::destroying_delete_t);
  static void operator delete(void *, void *) noexcept {}
  // Only for a constructor that throws after plain new.
  static void operator delete(void *pBlock) noexcept { std::free(pBlock); }

  CPrivateHeap *GetOwningHeap() const { return m_pOwningHeap; }
  void SetOwningHeap(CPrivateHeap *pHeap) { m_pOwningHeap = pHeap; }

protected:
  CPrivateHeap *m_pOwningHeap;
};

class CReferencedPrivateHeapMember : public CPrivateHeapMember {
public:
  void AddRef() { ++m_nRefs; }
  // Deletes the object when the count falls from 1 to 0 and answers 1;
  // answers 0 otherwise.
  virtual int Release();
  int32_t GetRefCount() const { return m_nRefs; }

protected:
  int32_t m_nRefs = 0;
};

// Base of factories that hold one private heap and make heap members on it.
class CPrivateHeapMemberFactory {
public:
  explicit CPrivateHeapMemberFactory(CPrivateHeap *pHeap = nullptr) : m_pHeap(pHeap) {}
  virtual ~CPrivateHeapMemberFactory() = default;
  CPrivateHeap *GetHeap() const { return m_pHeap; }

  // A T made on the factory's heap (global allocator when none) and owned
  // by it; null when memory runs out.
  template <class T, class... Args> T *MakeMember(Args &&...args) {
    void *block = AllocHeapMember(sizeof(T), m_pHeap);
    if (!block) return nullptr;
    T *member;
    try {
      member = ::new (block) T(std::forward<Args>(args)...);
    } catch (...) {
      FreeMemberBlock(block);
      throw;
    }
    member->SetOwningHeap(m_pHeap);
    return member;
  }

protected:
  void FreeMemberBlock(void *pBlock);
  CPrivateHeap *m_pHeap;
};

}  // namespace Datagrid

// ---- pools ---------------------------------------------------------------------

// One size class: the free slots (their payloads), newest first.
struct CPool {
  void *m_pFreeList;
  UINT m_nSlotSize;
};

// Pooled blocks come from slots of 256-slot blocks, one size class per slot
// size; unpooled blocks are single allocations kept on a list. Everything is
// given back when the allocator is destroyed.
class CPoolAllocator : public CMap<UINT, UINT, CPool *, CPool *> {
public:
  static constexpr int kSlotsPerBlock = 256;

  CPoolAllocator() : CMap(10) {}
  CPoolAllocator(const CPoolAllocator &) = delete;
  CPoolAllocator &operator=(const CPoolAllocator &) = delete;
  ~CPoolAllocator();

  // Null when memory runs out.
  void *Alloc(size_t nBytes, BOOL bPooled);
  void Free(void *pBlock, BOOL bPooled);

  // The size class of a pooled request: 16 + 8 * floor((n - 4) / 8), 8 for
  // requests below 4 bytes.
  static UINT SlotSize(size_t nBytes);
  // The pool of a size class, null when none was made yet.
  CPool *FindPool(UINT nSlotSize) const;
  // Slot blocks taken so far.
  int GetBlockCount() const;

private:
  struct SlotBlock;
  struct alignas(16) UnpooledHeader {
    UnpooledHeader *pNewer;
    UnpooledHeader *pOlder;
    uint32_t nSize;
  };

  void *AllocPooled(size_t nBytes);
  CPool *NewSlotBlock(CPool *pPool);

  SlotBlock *m_pBlocks = nullptr;
  UnpooledHeader *m_pNewestUnpooled = nullptr;
};

// Base of tree members: allocated from the process's tree-member pool.
class CPoolMember {
public:
  // Raises CMemoryException when the pool has no memory to give.
  static void *operator new(size_t nBytes);
  static void operator delete(void *pBlock);

  static void SetTreeMemberPool(CPoolAllocator *pAllocator);
  static CPoolAllocator *GetTreeMemberPool();
};

// The allocator with static lifetime that serves as the tree-member pool.
CPoolAllocator &StaticTreeMemberPool();
