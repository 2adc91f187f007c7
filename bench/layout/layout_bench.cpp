// The walks of the standard row-label layout over a whole axis - fit count,
// page breaks and zoom - on axes of 1,000 and 10,000 entries (ten outer
// members each over a tenth of the entries): the cost follows the number
// of entries.
#include <benchmark/benchmark.h>

#include <memory>

#include "AxisMap.h"
#include "AxisNest.h"
#include "CategoryExpression.h"
#include "MainDoc.h"
#include "NestingGroup.h"
#include "ReportAxes.h"
#include "SectionFrame.h"
#include "StandardLayout.h"
#include "TreeMember.h"
#include "ZRCategory.h"
#include "ZRDatagrid.h"
#include "XAxis.h"
#include "vDC.h"

namespace {

// Builds one document with a two-level row axis, then times three layout calls over it. MakeGroup
// makes the categories of one level, Crosstab nests the inner level in the outer and wires
// document, frame, axis maps and layout together, and BM_LayoutWalk runs the calls. The set-up
// stays outside the timed loop.
constexpr int kOuter = 10;

CNestingGroup *MakeGroup(CZRDatagrid &grid, int leaves, DWORD firstId) {
  auto *group = new CNestingGroup(0);
  group->Bind(&grid);
  for (int i = 0; i < leaves; ++i) {
    auto *category = new CZRCategory;
    // Ids run on from firstId: with 10,000 entries the inner level takes 1000 to 1999 and the
    // outer 100000 to 100009, so the two don't meet.
    category->GetExpression() = CZRCategoryExpression(*grid.GetExpressionPool(), firstId + DWORD(i));
    group->AppendRoot(NewTreeMember(category, 0));
  }
  return group;
}

struct Crosstab {
  explicit Crosstab(int entries) : doc(std::make_unique<CMainDoc>()) {
    CZRDatagrid &grid = *doc->GetDatagrid();
    {
      CCurrentHeapScope scope(grid.GetHeap());
      CNestingGroup *inner = MakeGroup(grid, entries / kOuter, 1000);
      CAxisNest *nest = grid.GetAxes()->GetAxis(0)->CreateNestFor(inner);
      CNestingGroup *outer = MakeGroup(grid, kOuter, 100000);
      outer->m_pNest = nest;
      nest->InsertGroup(inner, outer, FALSE);
    }
    frame.SetView(doc->GetMainView());
    frame.BindDocument();
    maps = new CAxisMapSet(doc.get());
    frame.AttachAxisMaps(maps, TRUE);
    frame.m_nDefaultRowHeight = 13;
    frame.m_nDefaultColumnWidth = 78;
    maps->GetMap(0)->Rebuild();
    rows = std::make_unique<CXStandardLayout>(0, &frame);
    rows->SetAxisMaps(maps);
    rows->m_nFixedHeight = 1000;
    rows->m_nFixedWidth = 300;
  }
  // Declared first and so destroyed last, after the layout and the frame that was given its view.
  std::unique_ptr<CMainDoc> doc;
  CSectionFrame frame;
  CAxisMapSet *maps = nullptr;
  std::unique_ptr<CXStandardLayout> rows;
  CvDC dc;
};

void BM_LayoutWalk(benchmark::State &state) {
  const int entries = int(state.range(0));
  Crosstab crosstab(entries);
  // entries must be a multiple of kOuter: 1005 would build 10 * 100 = 1000 and differ.
  // SkipWithError then keeps the timed loop from running.
  if (crosstab.rows->GetAxis()->GetCount() != entries) state.SkipWithError("wrong entry count");
  const CRect page(0, 0, 300, 1000);
  int pages = 0;
  for (auto _ : state) {
    int fit = 0;
    // Each call starts where the last one's fit ended, so the loop ends only if the calls return
    // at least 1.
    for (int first = 0; first < entries; first += fit) fit = crosstab.rows->GetFitCount(first, FALSE, &crosstab.dc);
    CArray<int, int> breaks;
    pages = crosstab.rows->Paginate(&crosstab.dc, page, breaks, LAYOUT_REPEAT_HEADER, 40, 0);
    benchmark::DoNotOptimize(crosstab.rows->GetZoomPercent(page, 40, 0));
  }
  state.counters["pages"] = pages;
  state.SetItemsProcessed(int64_t(state.iterations()) * entries);
}
BENCHMARK(BM_LayoutWalk)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
