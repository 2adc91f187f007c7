// What binding the datagrid to a cube asks of the data server: one query
// brings the roots' names and relation flags, and the context list holds a
// root per dimension, the measures' last.
#include <gtest/gtest.h>

#include "EntityStore.h"
#include "ServerQuery.h"
#include "cube/ReportFixture.h"
#include "zrds32_test.h"

namespace report_test {
namespace {

TEST(DatagridBinding, RootsComeWithOneQueryAndTheContextListIsBuilt) {
  Report r;
  CZRDatagrid &grid = r.Grid();
  CZRServerAPI &session = *grid.GetSession();
  session.SetConnectString("sales");
  session.Open();
  // Clears the call counts after Open, so the single zrdsQueryEx expected below is the one
  // BindCube makes.
  zrdsTestReset();
  ASSERT_EQ(grid.BindCube(), 1);
  EXPECT_EQ(zrdsTestCallCount("zrdsQueryEx"), 1u);

  // Counts start again here, so calls made during binding don't mix with those the root getters
  // might cause.
  zrdsTestReset();
  CDimensionList &dimensions = *grid.GetDimensionList();
  // With an empty list the loop would check nothing and last would become -1.
  ASSERT_GT(dimensions.GetCount(), 0);
  for (int i = 0; i < dimensions.GetCount(); ++i) {
    CCategory *pRoot = static_cast<CDimension *>(dimensions.GetAt(i))->GetRootCategory();
    ASSERT_NE(pRoot, nullptr);
    EXPECT_NE(pRoot->GetText(0), nullptr);
    // The answers are dropped; these three calls matter only for the server requests they could
    // trigger, counted after the loop.
    pRoot->HasChildren();
    pRoot->HasNonRollupChildren();
    pRoot->HasParents();
  }
  // Zero for all four means the names and relation flags were already held locally.
  for (const char *call : {"zrdsGetText", "zrdsGetTextLength", "zrdsGetChildren", "zrdsGetParents"})
    EXPECT_EQ(zrdsTestCallCount(call), 0u) << call;

  CContextList &context = *grid.GetContextList();
  ASSERT_EQ(context.GetCount(), dimensions.GetCount());
  int last = dimensions.GetCount() - 1;
  EXPECT_EQ(context.GetCollection()->GetIdAt(last), RootId("Measures"));
  ASSERT_EQ(context.GetMeasurePositions().GetSize(), 1);
  // The stored position is a zero-based index into the context list: with 3 dimensions it would be
  // 2.
  EXPECT_EQ(context.GetMeasurePositions()[0], DWORD(last));
}

TEST(DatagridBinding, AFailedPrefetchStillBinds) {
  Report r;
  CZRDatagrid &grid = r.Grid();
  grid.GetSession()->SetConnectString("sales");
  grid.GetSession()->Open();
  // Armed after Open, just before BindCube, so the failure meets the binding's own query.
  zrdsTestFailNext("zrdsQueryEx", ZRDS_E_NOT_SUPPORTED);
  ASSERT_EQ(grid.BindCube(), 1);
  CCategory *pRoot = static_cast<CDimension *>(grid.GetDimensionList()->GetAt(0))->GetRootCategory();
  ASSERT_NE(pRoot, nullptr);
  EXPECT_NE(pRoot->GetText(0), nullptr) << "fetched on demand instead";
}

}  // namespace
}  // namespace report_test
