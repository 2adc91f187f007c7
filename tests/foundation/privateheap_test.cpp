#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>
#include <set>
#include <stdexcept>
#include <vector>

#include "CString.h"
#include "PrivateHeap.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define VQ_HAVE_LSAN 1
#endif

namespace {

// Blocks are named by address, so that one can be asked about after it was
// given back.
uintptr_t At(const void *block) { return reinterpret_cast<uintptr_t>(block); }

bool LiveOn(const CPrivateHeap &heap, uintptr_t block) {
  // Asking about a block already given back is the point here; the volatile
  // keeps the optimiser from treating the address as the freed pointer.
  volatile uintptr_t address = block;
  return HeapValidate(heap.GetHandle(), 0, reinterpret_cast<const void *>(address));
}

// ---- the heap object and the current heap ----------------------------------------

TEST(PrivateHeap, AllocReallocAndConditionalFree) {
  CPrivateHeap heap;
  ASSERT_NE(heap.GetHandle(), nullptr);
  EXPECT_EQ(heap.GetFreeBlocks(), 1);
  auto *p = static_cast<char *>(heap.Alloc(10));
  ASSERT_NE(p, nullptr);
  std::memcpy(p, "123456789", 10);
  p = static_cast<char *>(heap.Realloc(p, 5000));
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p, "123456789");
  EXPECT_EQ(HeapSize(heap.GetHandle(), 0, p), 5000u);
  const uintptr_t atp = At(p);

  EXPECT_EQ(heap.SetFreeBlocks(0), 1);
  heap.Free(p);
  EXPECT_TRUE(LiveOn(heap, atp));  // ignored while frees are off
  heap.SetFreeBlocks(1);
  heap.Free(p);
  EXPECT_FALSE(LiveOn(heap, atp));
  heap.Free(nullptr);
  heap.Destroy();
  EXPECT_EQ(heap.GetHandle(), nullptr);
  EXPECT_EQ(heap.Alloc(4), nullptr);
  EXPECT_EQ(heap.Realloc(nullptr, 4), nullptr);
}

TEST(PrivateHeap, SharedHandleAndRecreate) {
  CPrivateHeap first;
  CPrivateHeap second(first.GetHandle());
  EXPECT_EQ(second.GetHandle(), first.GetHandle());
  void *p = second.Alloc(8);
  const uintptr_t atp = At(p);
  EXPECT_TRUE(LiveOn(first, atp));
  CPrivateHeap attached(nullptr);  // a null handle creates a heap of its own
  EXPECT_NE(attached.GetHandle(), nullptr);
  EXPECT_NE(attached.GetHandle(), first.GetHandle());
  EXPECT_TRUE(attached.Create(1 << 16));
  EXPECT_NE(attached.Alloc(60000), nullptr);
  attached.Destroy();
  first.Destroy();
}

TEST(CurrentHeap, ScopeRestoresWhenAnExceptionPasses) {
  CPrivateHeap outer, inner;
  CCurrentHeapScope outerScope(&outer);
  try {
    CCurrentHeapScope innerScope(&inner);
    EXPECT_EQ(CPrivateHeap::GetCurrent(), &inner);
    throw std::runtime_error("fail inside the model");
  } catch (const std::runtime_error &) {
  }
  EXPECT_EQ(CPrivateHeap::GetCurrent(), &outer);
  {
    CCurrentHeapScope none(nullptr);
    EXPECT_EQ(CPrivateHeap::GetCurrent(), nullptr);
    EXPECT_EQ(none.GetPrevious(), &outer);
  }
  EXPECT_EQ(CPrivateHeap::GetCurrent(), &outer);
  inner.Destroy();
  outer.Destroy();
}

// ---- objects on the current heap ---------------------------------------------------

struct ModelObject : CPrivateHeapObject {
  CString name;
  explicit ModelObject(const char *n) : name(n) {}
};

TEST(PrivateHeapObject, LivesOnTheHeapCurrentAtConstruction) {
  CPrivateHeap heap;
  ModelObject *obj;
  {
    CCurrentHeapScope scope(&heap);
    obj = new ModelObject("on heap");
  }
  EXPECT_EQ(obj->GetPrivateHeap(), &heap);
  const uintptr_t atobj = At(obj);
  EXPECT_TRUE(LiveOn(heap, atobj));
  EXPECT_EQ(CPrivateHeap::GetCurrent(), nullptr);
  delete obj;  // switches to its heap first, so the block goes back there
  EXPECT_EQ(CPrivateHeap::GetCurrent(), &heap);
  EXPECT_FALSE(LiveOn(heap, atobj));
  CPrivateHeap::SetCurrent(nullptr);

  ModelObject *global = new ModelObject("global");
  EXPECT_EQ(global->GetPrivateHeap(), nullptr);
  delete global;
  heap.Destroy();
}

TEST(PrivateHeapObject, DeleteWhileFreesAreOffLeavesTheBlockToDestroy) {
  CPrivateHeap heap;
  CCurrentHeapScope scope(&heap);
  ModelObject *obj = new ModelObject("kept");
  const uintptr_t atobj = At(obj);
  heap.SetFreeBlocks(0);
  delete obj;
  EXPECT_TRUE(LiveOn(heap, atobj));
  heap.Destroy();  // reclaims it
}

TEST(PrivateHeapObject, FailedAllocationRaisesInsteadOfConstructingOnNull) {
  CPrivateHeap heap;
  heap.Destroy();
  CCurrentHeapScope scope(&heap);  // a current heap without a handle
  EXPECT_THROW(new ModelObject("x"), CMemoryException);
  EXPECT_EQ(CPrivateHeapObject::Realloc(nullptr, 16), nullptr);
  EXPECT_EQ(AllocHeapMember(16, &heap), nullptr);
}

TEST(PrivateHeapObject, ReallocFollowsTheCurrentHeap) {
  void *g = CPrivateHeapObject::Realloc(nullptr, 8);  // no current heap: global allocator
  ASSERT_NE(g, nullptr);
  g = CPrivateHeapObject::Realloc(g, 64);
  PrivateHeapDelete(g);
  CPrivateHeap heap;
  {
    CCurrentHeapScope scope(&heap);
    void *h = CPrivateHeapObject::Realloc(nullptr, 8);
    h = CPrivateHeapObject::Realloc(h, 100);
    EXPECT_EQ(HeapSize(heap.GetHandle(), 0, h), 100u);
    const uintptr_t ath = At(h);
    PrivateHeapDelete(h);
    EXPECT_FALSE(LiveOn(heap, ath));
  }
  heap.Destroy();
}

// ---- heap members -------------------------------------------------------------------

int g_destroyed = 0;

struct Atom : Datagrid::CReferencedPrivateHeapMember {
  CString text;
  explicit Atom(const char *t) : text(t) {}
  ~Atom() override { ++g_destroyed; }
};

TEST(HeapMember, ReleaseDeletesAtZeroIntoTheOwningHeap) {
  CPrivateHeap heap;
  Datagrid::CPrivateHeapMemberFactory factory(&heap);
  Atom *a = factory.MakeMember<Atom>("a");
  ASSERT_NE(a, nullptr);
  const uintptr_t ata = At(a);
  EXPECT_EQ(a->GetOwningHeap(), &heap);
  EXPECT_EQ(a->GetRefCount(), 0);
  a->AddRef();
  a->AddRef();
  g_destroyed = 0;
  EXPECT_EQ(a->Release(), 0);
  EXPECT_EQ(a->GetRefCount(), 1);
  EXPECT_TRUE(LiveOn(heap, ata));
  EXPECT_EQ(a->Release(), 1);
  EXPECT_EQ(g_destroyed, 1);
  EXPECT_FALSE(LiveOn(heap, ata));

  Atom *kept = factory.MakeMember<Atom>("b");
  const uintptr_t atkept = At(kept);
  heap.SetFreeBlocks(0);
  delete kept;  // destroyed, but the block stays for Destroy
  EXPECT_EQ(g_destroyed, 2);
  EXPECT_TRUE(LiveOn(heap, atkept));
  heap.Destroy();

  Datagrid::CPrivateHeapMemberFactory global(nullptr);
  Atom *g = global.MakeMember<Atom>("g");
  EXPECT_EQ(g->GetOwningHeap(), nullptr);
  g->AddRef();
  EXPECT_EQ(g->Release(), 1);
  Atom *plain = new Atom("plain");
  delete plain;
}

// ---- pools --------------------------------------------------------------------------

TEST(PoolAllocator, SlotSizeClasses) {
  struct Case {
    size_t request;
    UINT slot;
  };
  const Case cases[] = {{0, 8}, {3, 8}, {4, 16}, {5, 16}, {11, 16}, {12, 24}, {19, 24}, {20, 32}, {27, 32}, {28, 40}};
  for (const Case &c : cases) EXPECT_EQ(CPoolAllocator::SlotSize(c.request), c.slot) << c.request;

  CPoolAllocator pool;
  void *a = pool.Alloc(11, TRUE);
  void *b = pool.Alloc(5, TRUE);
  EXPECT_NE(pool.FindPool(16), nullptr);
  EXPECT_EQ(pool.GetCount(), 1);  // one pool serves both
  EXPECT_EQ(pool.GetBlockCount(), 1);
  pool.Alloc(12, TRUE);
  EXPECT_EQ(pool.GetCount(), 2);
  std::memset(a, 0xEE, 11);  // the whole request fits the slot
  std::memset(b, 0xEE, 5);
}

TEST(PoolAllocator, BlockBoundaryAndFreeListReuse) {
  CPoolAllocator pool;
  std::vector<char *> slots;
  for (int i = 0; i < 256; ++i) slots.push_back(static_cast<char *>(pool.Alloc(20, TRUE)));
  EXPECT_EQ(pool.GetBlockCount(), 1);
  for (int i = 1; i < 256; ++i) EXPECT_GT(slots[i], slots[i - 1]);  // handed out in address order
  for (char *s : slots) std::memset(s, 0x5A, 20);
  char *second = static_cast<char *>(pool.Alloc(20, TRUE));  // the 257th
  EXPECT_EQ(pool.GetBlockCount(), 2);
  EXPECT_EQ(std::set<char *>(slots.begin(), slots.end()).count(second), 0u);

  pool.Free(slots[100], TRUE);
  pool.Free(slots[7], TRUE);
  EXPECT_EQ(pool.Alloc(24, TRUE), slots[7]);  // last freed, first reused
  EXPECT_EQ(pool.Alloc(21, TRUE), slots[100]);
  char *next = static_cast<char *>(pool.Alloc(20, TRUE));
  EXPECT_GT(next, second);  // then the rest of the second block
  EXPECT_EQ(pool.GetBlockCount(), 2);
}

TEST(PoolAllocator, UnpooledBlocksAreListedAndFreed) {
  CPoolAllocator pool;
  void *a = pool.Alloc(100, FALSE);
  void *b = pool.Alloc(5000, FALSE);
  void *c = pool.Alloc(0, FALSE);
  ASSERT_TRUE(a && b && c);
  std::memset(b, 1, 5000);
  pool.Free(b, FALSE);  // middle of the list
  pool.Free(c, FALSE);  // newest
  void *d = pool.Alloc(7, FALSE);
  pool.Free(a, FALSE);  // oldest
  (void)d;              // left for the destructor
  EXPECT_EQ(pool.GetBlockCount(), 0);
  EXPECT_EQ(pool.Alloc(size_t(1) << 40, FALSE), nullptr);
  EXPECT_EQ(pool.Alloc(size_t(1) << 40, TRUE), nullptr);
}

struct TreeMember : CPoolMember {
  int32_t key = 7;
  void *next = nullptr;
};

TEST(PoolMember, AllocatedFromTheInstalledTreeMemberPool) {
  CPoolAllocator pool;
  CPoolAllocator *previous = CPoolMember::GetTreeMemberPool();
  EXPECT_EQ(previous, &StaticTreeMemberPool());
  CPoolMember::SetTreeMemberPool(&pool);
  TreeMember *m = new TreeMember;
  EXPECT_EQ(m->key, 7);
  EXPECT_NE(pool.FindPool(CPoolAllocator::SlotSize(sizeof(TreeMember))), nullptr);
  delete m;
  TreeMember *again = new TreeMember;
  EXPECT_EQ(again, m);  // the freed slot is reused
  delete again;
  CPoolMember::SetTreeMemberPool(nullptr);
  EXPECT_EQ(CPoolMember::GetTreeMemberPool(), &StaticTreeMemberPool());
}

// ---- teardown without individual frees ----------------------------------------------

#ifdef VQ_HAVE_LSAN

// The datagrid's teardown: its heap current, frees off, the model deleted
// (its destructors release what they own elsewhere), then the heap destroyed.
void BuildAndTearDownModel(bool destroy) {
  CPrivateHeap *heap = new CPrivateHeap;
  CCurrentHeapScope scope(heap);
  std::vector<ModelObject *> model;
  for (int i = 0; i < 5000; ++i) model.push_back(new ModelObject(i % 2 ? "odd member name" : "even"));
  void *raw = heap->Alloc(100000);  // a large block too
  (void)raw;
  heap->SetFreeBlocks(0);
  for (ModelObject *obj : model) delete obj;
  if (destroy) heap->Destroy();
  delete heap;
}

// Overwrites stack slots that may still hold pointers to the lost heap.
__attribute__((noinline)) void ScrubStack() {
  volatile char scrub[16384];
  for (size_t i = 0; i < sizeof scrub; ++i) scrub[i] = 0;
}

TEST(PrivateHeapTeardown, DestroyWithFreesOffLeaksNothing) {
  BuildAndTearDownModel(true);
  EXPECT_EQ(CPrivateHeap::GetCurrent(), nullptr);
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
}

TEST(PrivateHeapTeardownDeathTest, LeakCheckSeesAHeapThatWasNotDestroyed) {
  // The control: the same teardown without Destroy is reported as a leak,
  // so the check above is able to fail.
  EXPECT_EXIT(
      {
        BuildAndTearDownModel(false);
        ScrubStack();
        _exit(__lsan_do_recoverable_leak_check() != 0 ? 3 : 0);  // no second check at exit
      },
      ::testing::ExitedWithCode(3), "");
}

#endif

}  // namespace
