// A datagrid whose construction runs out of memory at each allocation in
// turn: every attempt throws, leaves the heap that was current before it
// current, and leaks nothing of what it had made (LSan checks at exit).
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "AtomCollection.h"
#include "CategoryExpression.h"
#include "FormatAtoms.h"
#include "FormatPalette.h"
#include "MainDoc.h"
#include "ZRDatagrid.h"

namespace {

// Armed, the global allocator of this test program fails once the countdown
// reaches 0.
long g_allocationsLeft = -1;

void *Allocate(std::size_t bytes) {
  if (g_allocationsLeft == 0) throw std::bad_alloc();
  if (g_allocationsLeft > 0) --g_allocationsLeft;
  if (void *p = std::malloc(bytes ? bytes : 1)) return p;
  throw std::bad_alloc();
}

void *AllocateNoThrow(std::size_t bytes) noexcept {
  try {
    return Allocate(bytes);
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}

}  // namespace

void *operator new(std::size_t bytes) { return Allocate(bytes); }
void *operator new(std::size_t bytes, const std::nothrow_t &) noexcept { return AllocateNoThrow(bytes); }
void *operator new[](std::size_t bytes, const std::nothrow_t &) noexcept { return AllocateNoThrow(bytes); }
void *operator new[](std::size_t bytes) { return Allocate(bytes); }
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }

namespace {

TEST(DatagridConstruction, EachFailingStepUndoesWhatWasMade) {
  CPrivateHeap before;
  CPrivateHeap::SetCurrent(&before);
  int failures = 0;
  for (long allowed = 0; allowed < 1000; ++allowed) {
    g_allocationsLeft = allowed;
    CZRDatagrid *grid = nullptr;
    try {
      grid = new CZRDatagrid(nullptr);
    } catch (const std::bad_alloc &) {
      g_allocationsLeft = -1;
      ++failures;
      EXPECT_EQ(CPrivateHeap::GetCurrent(), &before) << "after " << allowed << " allocations";
      continue;
    }
    g_allocationsLeft = -1;
    EXPECT_EQ(CPrivateHeap::GetCurrent(), grid->GetHeap());
    delete grid;
    break;
  }
  EXPECT_GT(failures, 5) << "construction allocates step by step";
  CPrivateHeap::SetCurrent(nullptr);
  before.Destroy();
}

// Expressions and member keys made on the model's heap go with the
// datagrid (LSan checks at exit).
TEST(DatagridConstruction, ExpressionPoolAndValueMapsLiveWithTheDatagrid) {
  auto *grid = new CZRDatagrid(nullptr);
  ASSERT_NE(grid->GetExpressionPool(), nullptr);
  CZRCategoryExpression held(*grid->GetExpressionPool(), DWORD(5));
  for (int axis = 0; axis < 3; ++axis) {
    grid->GetMemberValueMap(axis).SetAt(held.GetStream(), DWORD(axis));
    DWORD value = 99;
    EXPECT_TRUE(grid->GetMemberValueMap(axis).Lookup(held.GetStream(), value));
    EXPECT_EQ(value, DWORD(axis));
  }
  held.SetProxy(nullptr);
  delete grid;
  CPrivateHeap::SetCurrent(nullptr);
}

// The cell formats' atoms and formats are made on the model's heap (the
// entity heap object shares its heap) and go with the datagrid.
TEST(DatagridConstruction, FormatFactoriesMakeOnTheModelsHeap) {
  auto *grid = new CZRDatagrid(nullptr);
  ASSERT_NE(grid->GetAtomFactory(), nullptr);
  ASSERT_NE(grid->GetAtomCollectionFactory(), nullptr);
  for (Datagrid::CPrivateHeapMemberFactory *factory :
       {static_cast<Datagrid::CPrivateHeapMemberFactory *>(grid->GetAtomFactory()),
        static_cast<Datagrid::CPrivateHeapMemberFactory *>(grid->GetAtomCollectionFactory())}) {
    ASSERT_NE(factory->GetHeap(), nullptr);
    EXPECT_NE(factory->GetHeap(), grid->GetHeap()) << "an object of its own";
    EXPECT_EQ(factory->GetHeap()->GetHandle(), grid->GetHeap()->GetHandle());
  }
  CFontAtom *font = grid->GetAtomFactory()->NewFontAtom();
  CFormat *format = grid->GetAtomCollectionFactory()->NewFormat();
  ASSERT_NE(font, nullptr);
  ASSERT_NE(format, nullptr);
  EXPECT_EQ(font->GetOwningHeap(), grid->GetAtomFactory()->GetHeap());
  EXPECT_EQ(format->GetOwningHeap(), grid->GetAtomCollectionFactory()->GetHeap());
  EXPECT_EQ(font->Release(), 1);
  EXPECT_EQ(format->Release(), 1);
  delete grid;
  CPrivateHeap::SetCurrent(nullptr);
}

}  // namespace
