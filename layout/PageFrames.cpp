/*
 * Sorts charts into three legend classes by chart type and links each chart that shows a legend to
 * a legend of its class. LinkLegends walks the frame list, joins charts to the legends it finds
 * and falls back on CreateLegendFor, which searches again before it makes one; DetachGraphFrame
 * undoes a link and deletes an emptied legend. A legend made here sits in both m_legends and
 * m_frames, so creation and removal treat the two lists as a pair. The document is reached through
 * the owner view, so SetOwner must come before legends are made or the frame area is measured.
 */
#include "PageFrames.h"

#include <new>

#include "Frame.h"
#include "GraphFrame.h"
#include "LayerFrame.h"
#include "LegendFrame.h"
#include "MainDoc.h"
#include "MainView.h"
#include "VZBase.h"
#include "ZRDatagrid.h"

namespace {

// The type code of a single chart's chart; 0 for any other frame.
int SingleChartType(const CFrame *pFrame) {
  // The kind test has to pass before the cast below, since the list mixes graph frames with other
  // kinds.
  if (!pFrame || !pFrame->IsKind(FRAME_KIND_GRAPH)) return 0;
  const CVZBase *pChart = static_cast<const CGraphFrame *>(pFrame)->GetChart();
  return pChart ? pChart->GetChartType() : 0;
}

BOOL IsPrimaryClass(int nType) { return nType == CHART_PIE || nType == CHART_SCATTER; }

// The first entry of the list the test accepts, in list order.
template <class T, class Test> T FindFirst(const CTypedPtrList<CPtrList, T> &list, Test test) {
  // Walking needs a writable list, but nothing is changed here. Null entries are handed to the
  // test too, so the tests check for them.
  auto &walk = const_cast<CTypedPtrList<CPtrList, T> &>(list);
  for (POSITION pos = walk.GetHeadPosition(); pos;) {
    T p = walk.GetNext(pos);
    if (test(p)) return p;
  }
  return nullptr;
}

// An entry that is not in the list is no error, so a caller can clean up without knowing how far
// an insertion got.
template <class T> void RemoveFrom(CTypedPtrList<CPtrList, T> &list, T p) {
  if (POSITION pos = list.Find(p)) list.RemoveAt(pos);
}

// The view does not own a list yet.
CPageFrames *PageFramesOf(CMainView *) { return nullptr; }

}  // namespace

CPageFrames::CPageFrames() = default;

CPageFrames::~CPageFrames() {
  m_frames.RemoveAll();
  m_legends.RemoveAll();
}

CMainDoc *CPageFrames::GetDocument() const { return m_pOwner ? m_pOwner->GetDocument() : nullptr; }

void CPageFrames::AddFrame(CFrame *pFrame) { m_frames.AddTail(pFrame); }

void CPageFrames::AddLegend(CLegendFrame *pLegend) { m_legends.AddTail(pLegend); }

CFrame *CPageFrames::FindLayerFrame() const {
  return FindFirst(m_frames, [](CFrame *p) { return p && p->IsKind(FRAME_KIND_LAYER); });
}

CFrame *CPageFrames::FindTitleFrame() const {
  return FindFirst(m_frames, [](CFrame *p) { return p && p->IsKind(FRAME_KIND_TITLE); });
}

BOOL CPageFrames::IsPrimaryLegend(const CFrame *pFrame) {
  return pFrame && pFrame->IsKind(FRAME_KIND_LEGEND) && !static_cast<const CLegendFrame *>(pFrame)->IsRowLegend();
}

BOOL CPageFrames::GetLegendRowFlag(const CFrame *pFrame) {
  return pFrame && pFrame->IsKind(FRAME_KIND_LEGEND) ? static_cast<const CLegendFrame *>(pFrame)->IsRowLegend() : 0;
}

CLegendFrame *CPageFrames::FindPrimaryLegend() const {
  return FindFirst(m_legends, [](CLegendFrame *p) { return IsPrimaryLegend(p); });
}

CLegendFrame *CPageFrames::FindRowLegend(BOOL bMultiLine) const {
  return FindFirst(m_legends, [bMultiLine](CLegendFrame *p) {
    // GetLegendRowFlag gives 0 for null, so p is not read then. Comparing both sides with 0 first
    // lets flag values such as 1 and 2 count as equal.
    return GetLegendRowFlag(p) && (p->IsMultiLineLegend() != 0) == (bMultiLine != 0);
  });
}

BOOL CPageFrames::HasLegendableChart(const CFrame *pFrame) {
  switch (SingleChartType(pFrame)) {
  case CHART_PIE:
  case CHART_CLUSTERED_BAR:
  case CHART_STACKED_BAR:
  case CHART_MULTI_LINE:
  case CHART_SCATTER:
    return 1;
  default:
    return 0;
  }
}

BOOL CPageFrames::CreateLegendFor(CGraphFrame *pGraph) {
  CMainDoc *pDoc = GetDocument();
  // A document can only come from an owner view, so past this test m_pOwner is not null and can be
  // read below.
  if (!pGraph || !pDoc || !pDoc->GetDatagrid() || !pDoc->GetDatagrid()->GetAxes()) return 0;
  // A chart type without a legend needs no work, which counts as success.
  if (!HasLegendableChart(pGraph)) return 1;
  const int nType = SingleChartType(pGraph);
  // A pie looks for the primary legend, a multi-line chart for the row legend with the multi-line
  // flag, and a bar chart for the row legend without it.
  CLegendFrame *pLegend = IsPrimaryClass(nType) ? FindPrimaryLegend() : FindRowLegend(nType == CHART_MULTI_LINE);
  if (pLegend) {
    pLegend->AddGraphFrame(pGraph);
    return 1;
  }
  CLegendFrame *pNew = nullptr;
  try {
    pNew = new CLegendFrame(pGraph);
    pNew->SetView(m_pOwner);
    pNew->SetVisible(m_pOwner->m_bShowLegend);
    pNew->SetMultiLineLegend(nType == CHART_MULTI_LINE);
    pNew->SetRowLegend(!IsPrimaryClass(nType));
    pNew->SetColorsAsPatterns(pDoc->GetColorsAsPatterns());
    // Both lists take it or neither does.
    m_legends.AddTail(pNew);
    m_frames.AddTail(pNew);
  } catch (const std::bad_alloc &) {
    // Neither list keeps the half-made legend.
    if (pNew) {
      RemoveFrom(m_legends, pNew);
      RemoveFrom(m_frames, static_cast<CFrame *>(pNew));
    }
    delete pNew;
    return 0;
  }
  return 1;
}

void CPageFrames::LinkLegends(BOOL bKeepClasses) {
  CLegendFrame *pPrimary = FindPrimaryLegend();
  CLegendFrame *pMulti = FindRowLegend(1);
  CLegendFrame *pRow = FindRowLegend(0);
  // A row legend may stand in for the missing multi-line one when such a chart is present. After
  // the switch both pointers are looked up again, because pRow would otherwise still point to the
  // legend that changed class and bar charts would join it.
  if (!bKeepClasses &&
      FindFirst(m_frames, [](CFrame *p) { return HasLegendableChart(p) && SingleChartType(p) == CHART_MULTI_LINE; }) &&
      pRow && !pMulti) {
    pRow->SetMultiLineLegend(1);
    pMulti = FindRowLegend(1);
    pRow = FindRowLegend(0);
  }
  // CreateLegendFor may append to this list during the walk. GetNext has already moved pos on, and
  // a new legend reached later is skipped because it is not a graph frame.
  for (POSITION pos = m_frames.GetHeadPosition(); pos;) {
    CFrame *pFrame = m_frames.GetNext(pos);
    if (!HasLegendableChart(pFrame)) continue;
    CGraphFrame *pGraph = static_cast<CGraphFrame *>(pFrame);
    const int nType = SingleChartType(pFrame);
    if (IsPrimaryClass(nType)) {
      if (pPrimary) {
        pPrimary->AddGraphFrame(pGraph);
      } else {
        CreateLegendFor(pGraph);
        // Looking the legend up again lets the next pie or scatter join it directly; after a
        // failed creation it stays null and the next such chart tries again.
        pPrimary = FindPrimaryLegend();
      }
    } else if (nType == CHART_MULTI_LINE) {
      if (pMulti) {
        pMulti->AddGraphFrame(pGraph);
      } else {
        CreateLegendFor(pGraph);
        pMulti = FindRowLegend(1);
      }
    } else if (pRow) {
      pRow->AddGraphFrame(pGraph);
    } else {
      // pRow is not refreshed here. The next bar chart comes back to CreateLegendFor, which finds
      // the new legend itself.
      CreateLegendFor(pGraph);
    }
  }
}

BOOL CPageFrames::FindLegendOfGraph(CGraphFrame *pGraph, CLegendFrame **ppLegend) const {
  if (!ppLegend || *ppLegend || !pGraph) return 0;
  *ppLegend = FindFirst(m_legends, [pGraph](CLegendFrame *p) { return p->m_graphs.Find(pGraph) != nullptr; });
  return 1;
}

BOOL CPageFrames::DetachGraphFrame(CGraphFrame *pGraph) {
  CLegendFrame *pLegend = nullptr;
  // pLegend must start as null, because FindLegendOfGraph refuses an out pointer that already
  // holds a legend.
  if (!pGraph || !FindLegendOfGraph(pGraph, &pLegend)) return 0;
  if (!pLegend) return 1;
  pLegend->RemoveGraphFrame(pGraph);
  if (pLegend->GetGraphCount() == 0) {
    // Both lists must let go of the legend before it is deleted, or a later walk would read freed
    // memory.
    RemoveFrom(m_legends, pLegend);
    RemoveFrom(m_frames, static_cast<CFrame *>(pLegend));
    delete pLegend;
  } else {
    pLegend->PlaceLegend(pLegend->GetMasterChart(), 1);
  }
  return 1;
}

void CPageFrames::GetFrameArea(CRect *pOut) const {
  if (!pOut) return;
  *pOut = CRect(0, 0, 0, 0);
  CMainDoc *pDoc = GetDocument();
  if (!pDoc) return;
  int width = 0, height = 0;
  pDoc->GetPageExtent(width, height);
  *pOut = CRect(0, 0, width, height);
  // Header and footer set the edges by position, while title and layer bar then push the top down
  // by their height. With a page of 800 by 1000, header bottom 50, title height 30, layer height
  // 20 and footer top 950, the area is (0, 100, 800, 950). A hidden title or layer bar takes no
  // room.
  if (CFrame *pHeader = pDoc->GetHeaderFrame()) pOut->top = pHeader->GetRect(1).bottom;
  if (CFrame *pFooter = pDoc->GetFooterFrame()) pOut->bottom = pFooter->GetRect(1).top;
  if (CFrame *pTitle = FindTitleFrame(); pTitle && pTitle->IsVisible())
    pOut->top += pTitle->GetRect(CFrame::kCurrentMode).Height();
  if (CFrame *pLayer = FindLayerFrame(); pLayer && static_cast<CLayerFrame *>(pLayer)->m_bShown)
    pOut->top += pLayer->GetRect(CFrame::kCurrentMode).Height();
}

void CPageFrames::InstallGraphFrameServices() {
  GraphFrameServices services;
  services.pfnFindLegendOfGraph = [](CMainView *pView, CGraphFrame *pGraph) -> CLegendFrame * {
    CLegendFrame *pLegend = nullptr;
    if (CPageFrames *pFrames = PageFramesOf(pView)) pFrames->FindLegendOfGraph(pGraph, &pLegend);
    return pLegend;
  };
  services.pfnDetachGraphFrame = [](CMainView *pView, CGraphFrame *pGraph) {
    if (CPageFrames *pFrames = PageFramesOf(pView)) pFrames->DetachGraphFrame(pGraph);
  };
  services.pfnGetFrameArea = [](CMainView *pView) {
    CRect area(0, 0, 0, 0);
    if (CPageFrames *pFrames = PageFramesOf(pView)) pFrames->GetFrameArea(&area);
    return area;
  };
  SetGraphFrameServices(services);
}
