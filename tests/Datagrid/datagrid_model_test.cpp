// The datagrid over a document: its heap, its bound entity model, the
// category classes it asks for and the raw buffers it makes; the document's
// defaults around it.
#include <gtest/gtest.h>

#include "DataManager.h"
#include "EntityStore.h"
#include "ZRByteStream.h"
#include "cube/ReportFixture.h"
#include "zrds32_test.h"

namespace report_test {
namespace {

WORD ChildCount(CZRServerAPI &session, DWORD id) {
  WORD count = 0;
  EXPECT_EQ(zrdsGetChildren(session.GetHandle(), id, nullptr, 0, 1, &count), 0);
  return count;
}

TEST(Datagrid, LeavesItsHeapCurrentAndTheGlobalAllocatorAfterIt) {
  CPrivateHeap::SetCurrent(nullptr);
  {
    CMainDoc doc;
    CZRDatagrid *grid = doc.GetDatagrid();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(CPrivateHeap::GetCurrent(), grid->GetHeap());
    EXPECT_EQ(grid->GetHeapHolder().pHeap, grid->GetHeap());
    EXPECT_EQ(grid->GetHeapHolder().pDatagrid, grid);
    EXPECT_EQ(grid->GetEntityContext().pDatagrid, grid);
    EXPECT_EQ(grid->GetDocument(), &doc);
    EXPECT_EQ(grid->GetRefreshFlags(), 0u);
    EXPECT_EQ(grid->m_nLastRankId, -1);
    EXPECT_EQ(grid->m_nRowRankIndex, -1);
    EXPECT_EQ(grid->m_nColRankIndex, -1);

    // A raw buffer comes from the datagrid's heap, whatever heap is current.
    CPrivateHeap::SetCurrent(nullptr);
    CZRRawBuffer *buffer = grid->NewRawBuffer();
    EXPECT_EQ(buffer->GetHeap(), grid->GetHeap());
    EXPECT_EQ(buffer->GetLength(), 0);
    EXPECT_EQ(CPrivateHeap::GetCurrent(), nullptr) << "the previous heap is current again";
    delete buffer;
    CPrivateHeap::SetCurrent(grid->GetHeap());
  }
  EXPECT_EQ(CPrivateHeap::GetCurrent(), nullptr) << "never a destroyed heap";

  // With another heap current before, that one is current after.
  CPrivateHeap other;
  CPrivateHeap::SetCurrent(&other);
  {
    CMainDoc doc;
    CPrivateHeap::SetCurrent(&other);
  }
  EXPECT_EQ(CPrivateHeap::GetCurrent(), &other);
  CPrivateHeap::SetCurrent(nullptr);
  other.Destroy();
}

// A bound model with many entities comes apart with the heap; LSan checks
// that nothing outlives it.
TEST(Datagrid, BindsTheEntityModelAndComesApartWhole) {
  Report r;
  ASSERT_EQ(r.BindFailure(r.Parse(ReadFixture("names.zrx"))), "");
  CZRDatagrid &grid = r.Grid();
  CMeasureCollectionProxy measures;
  ASSERT_EQ(grid.GetMeasureCollection(measures), 1);
  EXPECT_EQ(DWORD(measures.GetCount()), SqliteValue("SELECT count(*) FROM measures"));
  EXPECT_EQ(grid.GetEntityContext().pSession, grid.GetSession());
  EXPECT_EQ(grid.GetEntityContext().pFactory, grid.GetCollectionFactory());
  ASSERT_NE(grid.GetCurrencies(), nullptr);
  EXPECT_EQ(DWORD(grid.GetCurrencies()->GetCount()), SqliteValue("SELECT count(*) FROM currencies"));
  grid.GetCurrencies()->ResolveAll();  // formatters made, freed by the teardown

  // The entities know their document.
  CCategory *road = grid.GetEntityStore()->GetCategory(CategoryId("Products", "Road"), TRUE);
  ASSERT_NE(road, nullptr);
  EXPECT_EQ(road->GetDocument(), r.doc.get());
  CEntityLoader lone;
  CCategory orphan(1, &lone);
  EXPECT_EQ(orphan.GetDocument(), nullptr);

  for (DWORD id = 1000; id < 1000 + SqliteValue("SELECT count(*) FROM categories"); ++id) {
    CCategory *category = grid.GetEntityStore()->GetCategory(id, TRUE);
    if (category) category->GetText(2);
  }
  // The data manager is attached to the bound model.
  CZRDataManager *data = grid.GetDataManager();
  EXPECT_EQ(data->GetDatagrid(), &grid);
  EXPECT_EQ(data->GetDimensionLine(), grid.GetDimensionLine());
  EXPECT_EQ(data->GetFetchCapacity(), 300);
}

TEST(Datagrid, ShowCalcCategoriesSetsTheClassesTheServerDelivers) {
  Report r;
  CZRServerAPI &session = *r.Grid().GetSession();
  EXPECT_EQ(r.Grid().SetShowCalcCategories(TRUE), 0) << "no cube open";
  session.SetConnectString("sales");
  session.Open();
  DWORD measuresRoot = RootId("Measures");
  WORD all = ChildCount(session, measuresRoot);
  WORD calculated = WORD(SqliteValue("SELECT count(*) FROM categories WHERE dimension = 14 AND status & 256"));
  ASSERT_GT(calculated, 0);
  EXPECT_EQ(r.Grid().SetShowCalcCategories(FALSE), 1);
  EXPECT_EQ(ChildCount(session, measuresRoot), all - calculated);
  EXPECT_EQ(r.Grid().SetShowCalcCategories(TRUE), 1);
  EXPECT_EQ(ChildCount(session, measuresRoot), all);
  zrdsTestFailNext("zrdsSetCategoryClass", ZRDS_E_NOT_SUPPORTED);
  EXPECT_EQ(r.Grid().SetShowCalcCategories(FALSE), 0);
  EXPECT_EQ(ChildCount(session, measuresRoot), all);
  zrdsTestReset();
}

TEST(MainDoc, NewDocumentDefaults) {
  CMainDoc doc;
  EXPECT_EQ(doc.m_bExplorer, 1);
  EXPECT_EQ(doc.GetValueMode(), 0);
  EXPECT_EQ(doc.GetAutoExceptSensitivity(), 5);
  EXPECT_EQ(doc.IsAutoExcept(), 0);
  EXPECT_EQ(doc.m_bShowCalcCategories, 1);
  EXPECT_EQ(doc.m_bLoadingOrSaving, 0);
  for (int axis = 0; axis < 3; ++axis) EXPECT_EQ(doc.GetCurrentPosition(axis), -1);
  EXPECT_NE(doc.GetMainView(), nullptr);
  EXPECT_EQ(doc.UpdateViewFrames(), 1);
  // The axes are empty: no position lies in a display list.
  doc.SetCurrentPosition(2, 0, 0, 1, 1);
  EXPECT_EQ(doc.GetCurrentPosition(2), -1);
  EXPECT_EQ(doc.GetDatagrid()->GetRefreshFlags(), 0u);
  EXPECT_EQ(doc.GetDatagrid()->GetDisplayMemberCount(2), 0);
  EXPECT_EQ(doc.GetDatagrid()->GetDisplayMemberCount(3), -1);
}

}  // namespace
}  // namespace report_test
