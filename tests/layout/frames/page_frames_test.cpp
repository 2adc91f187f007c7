// The view's page frame list: the legend each single chart is linked to
// (one per class, made when a class has none, turned into the multi-line
// legend when classes need not be kept), a chart leaving its legend, the
// legend found for a chart, and the page area left for frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "GraphFrame.h"
#include "LayerFrame.h"
#include "LegendFrame.h"
#include "MainDoc.h"
#include "MainView.h"
#include "PageFrames.h"
#include "TextFrame.h"
#include "VZBase.h"
#include "Datagrid/axis/report_axes_fixture.h"

namespace {

// A page frame list owned by the bound report's view, and the single
// charts put on it, each of its own type and rectangle.
struct PageList : axes_test::Axes {
  PageList() { list.SetOwner(doc->GetMainView()); }
  ~PageList() {
    // The charts leave their legends as the view's frames would; a legend
    // read from the report that lost its charts has gone with them.
    for (auto &graph : graphs) list.DetachGraphFrame(graph.get());
    for (CLegendFrame *pLegend : read)
      if (list.GetLegends().Find(pLegend)) delete pLegend;
  }

  CMainView &View() { return *doc->GetMainView(); }
  CGraphFrame *Chart(int nType) {
    auto graph = std::make_unique<CGraphFrame>();
    graph->SetChart(CreateChart(nType, doc.get(), 0, 0, 1, 1, 0));
    const int n = int(graphs.size());
    for (int mode = 0; mode < CFrame::kLayoutModes; ++mode)
      graph->SetRect(CRect(100 * n, 10 * n, 100 * n + 400, 10 * n + 300), mode);
    list.AddFrame(graph.get());
    graphs.push_back(std::move(graph));
    return graphs.back().get();
  }
  // A chart-less legend as the report reader leaves it.
  CLegendFrame *ReadLegend(BOOL bRow, BOOL bMultiLine) {
    CLegendFrame *pLegend = new CLegendFrame;
    pLegend->SetRowLegend(bRow);
    pLegend->SetMultiLineLegend(bMultiLine);
    pLegend->SetView(&View());
    list.AddLegend(pLegend);
    list.AddFrame(pLegend);
    read.push_back(pLegend);
    return pLegend;
  }
  std::vector<CLegendFrame *> Legends() { return ListedFrames(list.GetLegends()); }
  std::vector<CFrame *> Frames() { return ListedFrames(list.GetFrames()); }
  CLegendFrame *LegendOf(CGraphFrame *pGraph) {
    CLegendFrame *pLegend = nullptr;
    EXPECT_EQ(list.FindLegendOfGraph(pGraph, &pLegend), 1);
    return pLegend;
  }
  // 'P' primary, 'R' row, 'M' multi-line, '-' none: the class of the
  // legend serving each chart.
  std::string Classes() {
    std::string out;
    for (auto &graph : graphs) {
      CLegendFrame *p = LegendOf(graph.get());
      out += !p ? '-' : !p->IsRowLegend() ? 'P' : p->IsMultiLineLegend() ? 'M' : 'R';
    }
    return out;
  }

  CPageFrames list;
  std::vector<std::unique_ptr<CGraphFrame>> graphs;
  std::vector<CLegendFrame *> read;
};

TEST(PageFrames, StartsEmptyWithTileStyleThree) {
  CPageFrames list;
  EXPECT_EQ(list.GetTileStyle(), 3);
  EXPECT_EQ(list.GetPageRect(), CRect(0, 0, 0, 0));
  EXPECT_EQ(list.GetDocument(), nullptr);
  EXPECT_TRUE(list.GetFrames().IsEmpty() && list.GetLegends().IsEmpty());
  EXPECT_EQ(list.FindLayerFrame(), nullptr);
  EXPECT_EQ(list.FindTitleFrame(), nullptr);
  // Without an owner there is no document to make a legend for.
  CGraphFrame graph;
  graph.SetChart(CreateChart(CHART_PIE, nullptr, 0, 0, 1, 1, 0));
  EXPECT_EQ(list.CreateLegendFor(&graph), 0);
  EXPECT_TRUE(list.GetLegends().IsEmpty());
}

TEST(PageFrames, LegendClassesOfFramesAndCharts) {
  CLegendFrame primary, row, multi;
  row.SetRowLegend(1);
  multi.SetRowLegend(1);
  multi.SetMultiLineLegend(1);
  CGraphFrame graph;
  struct Case {
    const CFrame *frame;
    BOOL primary, rowFlag;
  } cases[] = {{&primary, 1, 0}, {&row, 0, 1}, {&multi, 0, 1}, {&graph, 0, 0}, {nullptr, 0, 0}};
  for (const Case &c : cases) {
    EXPECT_EQ(CPageFrames::IsPrimaryLegend(c.frame), c.primary);
    EXPECT_EQ(CPageFrames::GetLegendRowFlag(c.frame), c.rowFlag);
  }
  // Only single charts of types 1, 4, 5, 7 and 9 show a legend.
  EXPECT_FALSE(CPageFrames::HasLegendableChart(&graph));
  for (int type = CHART_PIE; type <= CHART_SCATTER; ++type) {
    CGraphFrame chart;
    chart.SetChart(CreateChart(type, nullptr, 0, 0, 1, 1, 0));
    const bool legendable = type == 1 || type == 4 || type == 5 || type == 7 || type == 9;
    EXPECT_EQ(CPageFrames::HasLegendableChart(&chart) != 0, legendable) << type;
  }
}

// Each row: the chart types on the page in order, then the class of the
// legend each one is linked to and the classes of the legends made, in
// the order they were made.
TEST(PageFrames, LinkingMakesOneLegendPerClass) {
  struct Case {
    std::vector<int> types;
    std::string classes, made;
  } cases[] = {
      {{CHART_PIE, CHART_PIE, CHART_SCATTER}, "PPP", "P"},
      {{CHART_CLUSTERED_BAR, CHART_STACKED_BAR, CHART_MULTI_LINE}, "RRM", "RM"},
      {{CHART_3DBAR, CHART_SIMPLE_BAR, CHART_SIMPLE_LINE, CHART_CORRELATION}, "----", ""},
      {{CHART_MULTI_LINE, CHART_SCATTER, CHART_3DBAR, CHART_STACKED_BAR, CHART_PIE, CHART_MULTI_LINE}, "MP-RPM", "MPR"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.classes);
    PageList page;
    for (int type : c.types) page.Chart(type);
    page.list.LinkLegends(1);
    EXPECT_EQ(page.Classes(), c.classes);
    std::string made;
    for (CLegendFrame *p : page.Legends()) made += !p->IsRowLegend() ? 'P' : p->IsMultiLineLegend() ? 'M' : 'R';
    EXPECT_EQ(made, c.made);
    // Each new legend follows the charts on the frame list, in the view,
    // shown as the view shows legends.
    const std::vector<CFrame *> frames = page.Frames();
    ASSERT_EQ(frames.size(), c.types.size() + c.made.size());
    for (size_t i = 0; i < c.made.size(); ++i) {
      CLegendFrame *pLegend = page.Legends()[i];
      EXPECT_EQ(frames[c.types.size() + i], pLegend);
      EXPECT_EQ(pLegend->GetView(), &page.View());
      EXPECT_EQ(pLegend->IsVisible(), page.View().m_bShowLegend);
    }
    // Linking again links nothing twice and makes nothing new.
    page.list.LinkLegends(1);
    EXPECT_EQ(page.Legends().size(), c.made.size());
    const std::string linked = page.Classes();
    for (CLegendFrame *p : page.Legends())
      EXPECT_EQ(p->GetGraphCount(),
                int(std::count(linked.begin(), linked.end(), !p->IsRowLegend() ? 'P' : p->IsMultiLineLegend() ? 'M' : 'R')));
  }
}

TEST(PageFrames, NewLegendTakesTheDocumentsColoursAsPatterns) {
  PageList page;
  page.doc->SetColorsAsPatterns(1);
  CGraphFrame *pPie = page.Chart(CHART_PIE);
  EXPECT_EQ(page.list.CreateLegendFor(pPie), 1);
  ASSERT_EQ(page.Legends().size(), 1u);
  EXPECT_EQ(page.Legends()[0]->m_bColorsAsPatterns, 1);
  EXPECT_EQ(page.Legends()[0]->GetMasterChart(), pPie);
  // A chart already served is not added twice.
  EXPECT_EQ(page.list.CreateLegendFor(pPie), 1);
  EXPECT_EQ(page.Legends()[0]->GetGraphCount(), 1);
  // A chart without a legend class is answered 1 and given none.
  EXPECT_EQ(page.list.CreateLegendFor(page.Chart(CHART_3DBAR)), 1);
  EXPECT_EQ(page.Legends().size(), 1u);
  EXPECT_EQ(page.list.CreateLegendFor(nullptr), 0);
}

// A report read with one row legend and a multiple-line chart: linking
// without keeping classes turns that legend into the multi-line legend.
TEST(PageFrames, LinkingWithoutKeepingClassesReusesTheRowLegend) {
  struct Case {
    BOOL keepClasses;
    std::vector<int> types;
    std::string classes;
    size_t legends;
  } cases[] = {
      {0, {CHART_MULTI_LINE}, "M", 1},
      {1, {CHART_MULTI_LINE}, "M", 2},
      // The bars then need a row legend of their own.
      {0, {CHART_STACKED_BAR, CHART_MULTI_LINE}, "RM", 2},
      // Without a multiple-line chart the row legend stays one.
      {0, {CHART_CLUSTERED_BAR}, "R", 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.classes + (c.keepClasses ? " kept" : ""));
    PageList page;
    CLegendFrame *pRead = page.ReadLegend(1, 0);
    for (int type : c.types) page.Chart(type);
    page.list.LinkLegends(c.keepClasses);
    EXPECT_EQ(page.Classes(), c.classes);
    EXPECT_EQ(page.Legends().size(), c.legends);
    EXPECT_EQ(pRead->IsMultiLineLegend(), c.keepClasses ? 0 : c.classes.find('M') != std::string::npos);
    EXPECT_EQ(page.LegendOf(page.graphs.back().get()) == pRead, c.legends == 1 || !c.keepClasses);
  }
}

TEST(PageFrames, ALegendGoesWithItsLastChart) {
  PageList page;
  CGraphFrame *pFirst = page.Chart(CHART_PIE);
  CGraphFrame *pSecond = page.Chart(CHART_SCATTER);
  page.list.LinkLegends(1);
  ASSERT_EQ(page.Legends().size(), 1u);
  CLegendFrame *pLegend = page.Legends()[0];
  pLegend->SetPosition(CPoint(10, 20));

  // One of two leaves: the legend stays, placed afresh beside the other.
  page.View().SetLayoutMode(0, FALSE);
  EXPECT_EQ(page.list.DetachGraphFrame(pFirst), 1);
  EXPECT_EQ(page.LegendOf(pFirst), nullptr);
  EXPECT_EQ(pLegend->GetMasterChart(), pSecond);
  CRect expected;
  pLegend->ComputeLegendRect(pSecond->GetRect(0), &expected, TRUE);
  EXPECT_EQ(pLegend->GetRect(0), expected);
  EXPECT_EQ(page.Frames().size(), 3u);

  // A chart without a legend leaves nothing.
  EXPECT_EQ(page.list.DetachGraphFrame(pFirst), 1);
  EXPECT_EQ(page.list.DetachGraphFrame(nullptr), 0);

  // The last leaves: the legend is off both lists (and deleted: the
  // sanitizer sees it freed once).
  EXPECT_EQ(page.list.DetachGraphFrame(pSecond), 1);
  EXPECT_TRUE(page.Legends().empty());
  EXPECT_EQ(page.Frames(), (std::vector<CFrame *>{pFirst, pSecond}));
  // The view remembers where it was.
  EXPECT_EQ(page.View().GetAuxRect(0, 0), CRect(CLegendFrame::kDefaultX, CLegendFrame::kDefaultCx,
                                           CLegendFrame::kDefaultY, CLegendFrame::kDefaultCy));
}

TEST(PageFrames, FindLegendOfGraphAnswers) {
  PageList page;
  CGraphFrame *pPie = page.Chart(CHART_PIE);
  CGraphFrame *pLine = page.Chart(CHART_SIMPLE_LINE);
  page.list.LinkLegends(1);
  CLegendFrame *pLegend = page.Legends().at(0);
  CLegendFrame *pOther = page.ReadLegend(1, 0);
  struct Case {
    CGraphFrame *graph;
    bool nullOut;
    CLegendFrame *held;
    BOOL answer;
    CLegendFrame *found;
  } cases[] = {
      {pPie, false, nullptr, 1, pLegend},
      {pLine, false, nullptr, 1, nullptr},
      {nullptr, false, nullptr, 0, nullptr},
      {pPie, true, nullptr, 0, nullptr},
      // An out pointer already holding a legend is left as it is.
      {pPie, false, pOther, 0, pOther},
  };
  for (const Case &c : cases) {
    CLegendFrame *pOut = c.held;
    EXPECT_EQ(page.list.FindLegendOfGraph(c.graph, c.nullOut ? nullptr : &pOut), c.answer);
    EXPECT_EQ(pOut, c.found);
  }
}

// The page extent less the header and footer, then less a visible title
// and a shown layer bar.
TEST(PageFrames, FrameAreaLeavesRoomForHeaderTitleAndLayerBar) {
  PageList page;
  int width = 0, height = 0;
  page.doc->GetPageExtent(width, height);
  page.doc->GetHeaderFrame()->SetRect(CRect(0, 0, width, 40), 1);
  page.doc->GetFooterFrame()->SetRect(CRect(0, height - 60, width, height), 1);
  page.View().SetLayoutMode(2, FALSE);
  CTitleFrame title;
  CLayerFrame layer;
  title.SetRect(CRect(0, 0, 10, 25), 2);
  title.SetRect(CRect(0, 0, 10, 99), 1);
  layer.SetRect(CRect(0, 0, 10, 15), 2);
  title.SetView(&page.View());
  layer.SetView(&page.View());

  CRect area;
  page.list.GetFrameArea(&area);
  EXPECT_EQ(area, CRect(0, 40, width, height - 60));

  page.list.AddFrame(nullptr);
  page.list.AddFrame(&title);
  page.list.AddFrame(&layer);
  EXPECT_EQ(page.list.FindTitleFrame(), &title);
  EXPECT_EQ(page.list.FindLayerFrame(), &layer);
  struct Case {
    BOOL titleVisible, layerShown;
    int top;
  } cases[] = {{1, 1, 40 + 25 + 15}, {0, 1, 40 + 15}, {1, 0, 40 + 25}, {0, 0, 40}};
  for (const Case &c : cases) {
    title.SetVisible(c.titleVisible);
    layer.m_bShown = c.layerShown;
    page.list.GetFrameArea(&area);
    EXPECT_EQ(area, CRect(0, c.top, width, height - 60)) << c.titleVisible << c.layerShown;
  }
}

// The view installs the graph frames' services: a chart of the view finds
// its legend and the frame area through the view's own list, and leaves it
// when deleted.
TEST(PageFrames, AChartReachesItsViewsListThroughTheServices) {
  PageList page;
  CPageFrames &frames = *page.View().GetPageFrames();
  auto *pPie = new CGraphFrame;
  pPie->SetChart(CreateChart(CHART_PIE, page.doc.get(), 0, 0, 1, 1, 0));
  pPie->SetView(&page.View());
  frames.AddFrame(pPie);
  frames.LinkLegends(1);
  ASSERT_EQ(frames.GetLegends().GetCount(), 1);
  CLegendFrame *pLegend = frames.GetLegends().GetHead();

  const GraphFrameServices &services = GetGraphFrameServices();
  EXPECT_EQ(services.pfnFindLegendOfGraph(&page.View(), pPie), pLegend);
  EXPECT_EQ(services.pfnFindLegendOfGraph(nullptr, pPie), nullptr);
  page.doc->GetHeaderFrame()->SetRect(CRect(0, 0, 10, 30), 1);
  CRect area;
  frames.GetFrameArea(&area);
  EXPECT_EQ(services.pfnGetFrameArea(&page.View()), area);
  EXPECT_EQ(area.top, 30);

  // Deleted, the chart takes its legend along, off both of the view's lists.
  frames.GetFrames().RemoveAt(frames.GetFrames().Find(pPie));
  delete pPie;
  EXPECT_TRUE(frames.GetLegends().IsEmpty());
  EXPECT_TRUE(frames.GetFrames().IsEmpty());
}

}  // namespace
