// The chart frames: their kinds, the element named by the chart type, the
// chart's settings written back after the frame's own (checked with
// xmllint), what a conversion leaves unapplied, the chart's column pages
// and the compound chart's three sections.
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "ChartHdrLayout.h"
#include "ChartSection.h"
#include "FrameFixture.h"
#include "GraphFrame.h"
#include "LegendFrame.h"
#include "LegendLayout.h"
#include "PageLayout.h"
#include "TileSide.h"
#include "VZBarLine.h"
#include "XMLDocument.h"
#include "ZRServerAPI.h"
#include "layout/XmlText.h"
#include "foundation/xml_test_util.h"
#include "layout/charttiles/FakeChart.h"

namespace {

using frames_test::FrameFixture;

// A chart layout element holding the body.
struct Xml : layout_test::XmlText {
  explicit Xml(const std::string &body = "") : XmlText(body, "ChartLayout"), layout(root) {}
  CXMLElement *First() { return layout->GetFirstChild(); }
  std::string Text() { return xmltest::WriteText(doc); }
  CXMLElement *layout;
};

// A bar chart that counts the settings it was asked to re-apply once its
// own set-up has run.
class CountingChart : public CVZSimpleBar {
public:
  explicit CountingChart(CMainDoc *pDoc) : CVZSimpleBar(pDoc, 0, 0) {
    Initialize();
    afterLoads = 0;
  }
  void AfterLoad() override { ++afterLoads; }
  int afterLoads = 0;
};

struct ConversionRunning {
  ConversionRunning() { SetConversionInProgress(1); }
  ~ConversionRunning() { SetConversionInProgress(0); }
};

// xmllint refuses element names with a leading digit, which the format
// keeps for chart elements: they are checked with a "_" before them.
std::string WithLintableNames(const std::string &text) {
  return std::regex_replace(text, std::regex("<(/?)([0-9])"), "<$1_$2");
}

TEST(GraphFrames, KindsAndWhatTheyAnswerWithoutAChart) {
  CGraphFrame single;
  CmpGraphFrame compound;
  EXPECT_EQ(single.GetKind(), 0x047u);
  EXPECT_EQ(compound.GetKind(), 0x227u);
  EXPECT_TRUE(single.IsKind(FRAME_KIND_GRAPH) && !single.IsKind(FRAME_KIND_SECTION));
  EXPECT_TRUE(compound.IsKind(FRAME_KIND_COMPOUND) && compound.IsKind(FRAME_KIND_SECTION));
  EXPECT_TRUE(single.IsChartFrame() && compound.IsChartFrame());
  EXPECT_EQ(single.GetDrawBackground(), 0);
  EXPECT_EQ(compound.GetDrawBackground(), 1);
  EXPECT_EQ(compound.GetChart(), nullptr);
  // Without a chart a single chart's pattern and colours stay as they are.
  EXPECT_EQ(single.SetPatternIndex(4), 0);
  single.SetBackgroundColor(0x123456);
  single.SetForegroundColor(0x654321);
  EXPECT_EQ(single.GetPatternIndex(), 0);
  EXPECT_EQ(single.GetBackgroundColor(), 0xFFFFFFu);
  EXPECT_EQ(single.GetForegroundColor(), 0u);
  EXPECT_EQ(single.IsSummaryShown(0), 0);
  EXPECT_EQ(single.IsSingleRowChart(), 0);
  EXPECT_FALSE(single.IsPieShowingValues());
  // With one they are taken.
  single.SetChart(CreateChart(CHART_PIE, nullptr, 0, 0, 1, 1, 0));
  EXPECT_EQ(single.SetPatternIndex(4), 1);
  single.SetBackgroundColor(0x123456);
  EXPECT_EQ(single.GetPatternIndex(), 4);
  EXPECT_EQ(single.GetBackgroundColor(), 0x123456u);
  EXPECT_EQ(single.IsSingleRowChart(), 1);
  EXPECT_EQ(single.ReservedQuery1(), 1);
}

TEST(GraphFrames, TheElementIsNamedByTheChartType) {
  const std::vector<std::pair<int, std::string>> cases = {
      {1, "Pie"},        {2, "3DBar"},     {3, "SimpleBar"},   {4, "Clustered"}, {5, "Stacked"},
      {6, "SimpleLine"}, {7, "MultiLine"}, {8, "Correlation"}, {9, "Scatter"},   {0, "invalid_tag"},
      {10, "invalid_tag"}, {11, "invalid_tag"}, {-1, "invalid_tag"}};
  for (const auto &[type, name] : cases) {
    SCOPED_TRACE(type);
    EXPECT_EQ(GetChartElementName(type), name);
    for (const bool compound : {false, true}) {
      Xml out;
      if (compound) {
        CmpGraphFrame frame;
        frame.SetChart(new charttiles_test::FakeChart(type));
        frame.WriteXml(out.layout);
      } else {
        CGraphFrame frame;
        frame.SetChart(new charttiles_test::FakeChart(type));
        frame.WriteXml(out.layout);
      }
      ASSERT_NE(out.First(), nullptr);
      EXPECT_EQ(std::string(out.First()->GetName()), name);
    }
  }
}

// The view's and the frame's own attributes of a chart element, in order.
using Attributes = std::vector<std::pair<std::string, std::string>>;
Attributes OwnFlagsOf(const CXMLElement *pElement) {
  Attributes out;
  for (const CXMLAttribute *a = pElement->GetFirstAttribute(); a; a = a->GetNext()) {
    const std::string name = a->GetName();
    if (name == "FrameCompoundChart" || name == "SingleRowSummariesOnly") out.emplace_back(name, a->GetValueText());
  }
  return out;
}

// A single chart writes the compound flag in explorer mode only, a compound
// chart always; the summaries flag only when set.
TEST(GraphFrames, CompoundAndSummaryFlagsWritten) {
  struct Case {
    bool explorer, compound;
    BOOL singleRow;
    Attributes single, compound_;
  };
  const Case cases[] = {
      {false, false, 0, {}, {{"FrameCompoundChart", "false"}}},
      {false, true, 1, {{"SingleRowSummariesOnly", "true"}}, {{"FrameCompoundChart", "true"}}},
      {true, false, 0, {{"FrameCompoundChart", "false"}}, {{"FrameCompoundChart", "false"}}},
      {true, true, 1, {{"FrameCompoundChart", "true"}, {"SingleRowSummariesOnly", "true"}},
       {{"FrameCompoundChart", "true"}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.explorer << c.compound << c.singleRow);
    FrameFixture<CGraphFrame> f;
    f.SetExplorer(c.explorer);
    f.Attach();
    f.frame->SetChart(new charttiles_test::FakeChart(CHART_PIE));
    f.frame->SetCompound(c.compound);
    f.frame->m_bSingleRowSummariesOnly = c.singleRow;
    Xml single;
    f.frame->WriteXml(single.layout);
    EXPECT_EQ(OwnFlagsOf(single.First()), c.single);

    FrameFixture<CmpGraphFrame> g;
    g.SetExplorer(c.explorer);
    g.frame->SetChart(new charttiles_test::FakeChart(CHART_PIE));
    g.frame->SetView(&g.View());
    g.frame->SetCompound(c.compound);
    Xml compound;
    g.frame->WriteXml(compound.layout);
    EXPECT_EQ(OwnFlagsOf(compound.First()), c.compound_);
  }
}

// Chart elements in the writers' own form: the frame's part first (compound
// flag, summaries flag, frame flags, rectangles, display pattern), then the
// chart's settings. A chart read from an element without colours has white
// foregrounds, so its writer gives them; a pie never shows its summary
// column and says so.
const char kElements[] = R"(<?xml version="1.0"?>
  <ChartLayout>
    <SimpleBar FrameCompoundChart="false" SingleRowSummariesOnly="true" FrameVisible="false" ShowDataValues="true" PictName="a &amp; b" Vertical="false">
      <Rect T="-4" B="90" L="12" R="300"/>
      <Rect T="40" B="41" L="0" R="2"/>
      <Rect T="0" B="0" L="0" R="0"/>
      <DisplayPattern PatternIndex="11"/>
      <ForegroundColor R="255" G="255" B="255"/>
      <ForegroundFrameColor R="255" G="255" B="255"/>
      <PrimaryAxis ShowPrimeAxis="1" ManualScale="1" ManualScaleMax="250.5">
        <Grid ShowGrid="false" Type="GridX"/>
      </PrimaryAxis>
      <ScrollInfo UseBar="false" MaxPrinted="5"/>
    </SimpleBar>
    <Pie FrameCompoundChart="true" ShowSummaryCol="false" ShowSliceLabel="false">
      <Rect T="10" B="20" L="30" R="40"/>
      <Rect T="0" B="0" L="0" R="0"/>
      <Rect T="0" B="0" L="0" R="0"/>
    </Pie>
  </ChartLayout>)";

// Reads each element into a frame of its kind with the factory's chart and
// writes them back into a new layout.
std::string RoundTrip(FrameFixture<CGraphFrame> &f, const std::string &text) {
  CXMLDocument source;
  EXPECT_TRUE(xmltest::ParseText(source, text));
  Xml out;
  for (CXMLElement *e = source.FindElement("ChartLayout")->GetFirstChild(); e; e = e->GetNextSibling()) {
    const int type = CMainView::GetChartTypeCode(e->GetName());
    const bool compound = e->GetFlagAttribute("FrameCompoundChart", 0);
    std::unique_ptr<CFrame> frame;
    if (compound)
      frame = std::make_unique<CmpGraphFrame>();
    else
      frame = std::make_unique<CGraphFrame>();
    auto *chartFrame = static_cast<CDataScrollFrame *>(frame.get());
    chartFrame->SetChart(CreateChart(type, f.doc.get(), 0, 0, 1, 1, compound));
    chartFrame->SetCompound(compound);
    frame->SetView(&f.View());
    frame->ReadXml(e, type);
    frame->WriteXml(out.layout);
  }
  return out.Text();
}

TEST(GraphFrames, AnElementReadAndWrittenBackKeepsItsBytes) {
  FrameFixture<CGraphFrame> f;
  f.SetExplorer(true);
  const std::string written = RoundTrip(f, kElements);
  EXPECT_EQ(written, kElements);
  std::string complaints;
  EXPECT_EQ(xmltest::Xmllint(WithLintableNames(written), "graph_frames", &complaints), 0) << complaints;
  EXPECT_EQ(RoundTrip(f, written), written);
}

TEST(GraphFrames, ReadingTheSummariesFlag) {
  const std::vector<std::pair<std::string, BOOL>> cases = {
      {"", 0}, {" SingleRowSummariesOnly=\"true\"", 1}, {" SingleRowSummariesOnly=\"1\"", 1},
      {" SingleRowSummariesOnly=\"0\"", 0}, {" SingleRowSummariesOnly=\"false\"", 0}};
  for (const auto &[attribute, expected] : cases) {
    SCOPED_TRACE(attribute);
    Xml in("<Pie" + attribute + "/>");
    CGraphFrame frame;
    frame.m_bSingleRowSummariesOnly = 7;
    frame.ReadXml(in.First(), CHART_PIE);
    EXPECT_EQ(frame.GetSingleRowSummariesOnly(), expected);
  }
}

// Outside a conversion the frame shows the chart's own maps and the chart
// re-applies its settings; during one neither happens.
TEST(GraphFrames, AConversionLeavesTheChartsMapsAndSettingsUnapplied) {
  for (const bool converting : {false, true}) {
    SCOPED_TRACE(converting);
    FrameFixture<CGraphFrame> f;
    f.Attach();
    CAxisMapSet *own = f.frame->GetAxisMaps();
    ASSERT_NE(own, nullptr);
    auto *chart = new CountingChart(f.doc.get());
    f.frame->SetChart(chart);
    Xml in("<SimpleBar/>");
    {
      std::unique_ptr<ConversionRunning> running(converting ? new ConversionRunning : nullptr);
      f.frame->ReadXml(in.First(), CHART_SIMPLE_BAR);
    }
    EXPECT_EQ(chart->afterLoads, converting ? 0 : 1);
    EXPECT_EQ(f.frame->GetAxisMaps(), converting ? own : chart->GetAxisMaps());

    FrameFixture<CmpGraphFrame> g;
    auto *compoundChart = new CountingChart(g.doc.get());
    g.frame->SetChart(compoundChart);
    {
      std::unique_ptr<ConversionRunning> running(converting ? new ConversionRunning : nullptr);
      g.frame->ReadXml(in.First(), CHART_SIMPLE_BAR);
    }
    EXPECT_EQ(compoundChart->afterLoads, converting ? 0 : 1);
  }
}

TEST(GraphFrames, APieShowsValuesInItsLegendWithSliceLabelsAndNoDataValues) {
  struct Case {
    const char *element;
    bool expected;
  };
  const Case cases[] = {{"<Pie/>", true},
                        {"<Pie ShowDataValues=\"true\"/>", false},
                        {"<Pie ShowSliceLabel=\"false\"/>", false},
                        {"<SimpleBar/>", false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.element);
    Xml in(c.element);
    const int type = CMainView::GetChartTypeCode(in.First()->GetName());
    CGraphFrame frame;
    frame.SetChart(CreateChart(type, nullptr, 0, 0, 1, 1, 0));
    frame.ReadXml(in.First(), type);
    EXPECT_EQ(bool(frame.IsPieShowingValues()), c.expected);
  }
}

// Column starts of a chart's pages over n columns, the last a summary.
TEST(GraphFrames, ColumnPagesOfAChartWithAScrollBar) {
  struct Case {
    const char *what;
    int columns;
    const char *scroll;
    BOOL repeatSummary, hideSummaries;
    std::vector<int> starts;
  };
  const Case cases[] = {
      {"8 a page", 20, "<ScrollInfo MaxPrinted=\"8\"/>", 0, 0, {0, 8, 16}},
      {"no scroll bar", 20, "<ScrollInfo UseBar=\"false\" MaxPrinted=\"8\"/>", 0, 0, {0}},
      {"summary repeated: 7 a page of 19", 20, "<ScrollInfo MaxPrinted=\"8\"/>", 1, 0, {0, 7, 14}},
      {"summary repeated but hidden", 20, "<ScrollInfo MaxPrinted=\"8\"/>", 1, 1, {0, 8, 16}},
      {"a printed maximum of 0 still prints one a page", 3, "<ScrollInfo MaxPrinted=\"0\"/>", 0, 0, {0, 1, 2}},
      {"1 with the summary repeated", 3, "<ScrollInfo MaxPrinted=\"1\"/>", 1, 0, {0, 1}},
      {"only the repeated summary", 1, "<ScrollInfo MaxPrinted=\"8\"/>", 1, 0, {}},
      {"no columns", 0, "<ScrollInfo MaxPrinted=\"8\"/>", 0, 0, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    FrameFixture<CGraphFrame> f;
    if (c.columns) f.Nest(1, std::vector<std::string>(c.columns, "Road"), c.columns - 1);
    f.Attach();
    f.frame->SetChart(CreateChart(CHART_SIMPLE_BAR, f.doc.get(), 0, 0, 1, 1, 0));
    Xml in(std::string("<SimpleBar>") + c.scroll + "</SimpleBar>");
    f.frame->ReadXml(in.First(), CHART_SIMPLE_BAR);
    // The frame now shows the chart's maps.
    f.frame->GetMap(1)->SetHideSummaries(c.hideSummaries);
    CReportStyle style;
    style.m_bSummaryColAllPages = c.repeatSummary;
    CArray<int, int> starts;
    starts.Add(-1);  // what the caller had: kept, counted
    EXPECT_EQ(f.frame->GetPageBreaks(starts, &style), int(c.starts.size()) + 1);
    std::vector<int> got;
    for (int i = 1; i < starts.GetSize(); ++i) got.push_back(starts[i]);
    EXPECT_EQ(starts[0], -1);
    EXPECT_EQ(got, c.starts);
  }
}

TEST(GraphFrames, ACompoundChartMakesAndLinksItsThreeSections) {
  FrameFixture<CmpGraphFrame> f;
  f.Nest(0, {"Road", "City", "Bikes"}, 2);
  f.Nest(1, {"Road", "Wheels", "Parts"}, 2);
  f.SetExplorer(true);
  f.frame->SetChart(new charttiles_test::FakeChart(CHART_CLUSTERED_BAR));
  EXPECT_EQ(f.Attach(), 0);
  CmpGraphFrame &x = *f.frame;
  auto *R = dynamic_cast<CLegendLayout *>(x.m_pRowLabels);
  auto *C = dynamic_cast<CChartHdrLayout *>(x.m_pColLabels);
  CChartSection *S = x.GetChartSection();
  ASSERT_TRUE(R && C && S);
  EXPECT_EQ(static_cast<CXSection *>(S), x.m_pData);
  EXPECT_EQ(R->m_nOrientation, 0);
  EXPECT_EQ(C->m_nOrientation, 1);
  for (CXSection *p : {x.m_pRowLabels2, x.m_pData21, x.m_pColLabels2, x.m_pData12, x.m_pData22})
    EXPECT_EQ(p, nullptr);
  EXPECT_EQ(R->m_pAbove, C);
  EXPECT_EQ(R->m_pFloatPartner, C);
  EXPECT_EQ(R->m_pLeft, nullptr);
  EXPECT_EQ(C->m_pLeft, R);
  EXPECT_EQ(C->m_pFloatPartner, R);
  EXPECT_EQ(C->m_pAbove, nullptr);
  EXPECT_EQ(S->m_pLeft, R);
  EXPECT_EQ(S->m_pAbove, C);
  EXPECT_EQ(S->m_pLegend, R);
  EXPECT_EQ(S->m_pHeader, C);
  for (CXSection *p : {static_cast<CXSection *>(R), static_cast<CXSection *>(C), static_cast<CXSection *>(S)})
    EXPECT_EQ(p->m_pAxisMaps, x.GetAxisMaps());
  ASSERT_NE(x.GetHeaderTileSide(), nullptr);
  // One-level columns show their summary; rows always; no breakdown.
  EXPECT_EQ(x.m_bShowSummaryColumn, 1);
  EXPECT_EQ(x.m_bShowSummaryRow, 1);
  EXPECT_EQ(x.m_bShowSummaryBreakdown, 0);
  EXPECT_EQ(x.ReservedSectionQuery(), C->IsSquareTiles());
  EXPECT_EQ(x.IsSingleRowChart(), 0);

  // Columns whose first entry is nested two deep show no summary column.
  FrameFixture<CmpGraphFrame> crossed;
  crossed.Cross(1, {"Bikes", "Parts"}, {"Road", "City"});
  crossed.frame->SetChart(new charttiles_test::FakeChart(CHART_CLUSTERED_BAR));
  crossed.Attach();
  EXPECT_EQ(crossed.frame->m_bShowSummaryColumn, 0);
}

// Drawing shows the labels the flags ask for and puts their visibility back.
TEST(GraphFrames, ACompoundChartDrawsTheLabelsTheFlagsAskFor) {
  FrameFixture<CmpGraphFrame> f;
  f.Nest(0, {"Road", "City"});
  f.Nest(1, {"Road", "Wheels"});
  f.SetExplorer(true);
  auto *chart = new charttiles_test::FakeChart(CHART_CLUSTERED_BAR);
  f.frame->SetChart(chart);
  f.Attach();
  CmpGraphFrame &x = *f.frame;
  const CRect rect(0, 0, 1000, 500);
  x.DrawFrame(&f.dc, rect);
  EXPECT_FALSE(chart->Calls("SetTile").empty());
  // Without the label flags the labels are hidden for the drawing only.
  x.m_pRowLabels->m_bVisible = 1;
  x.m_pColLabels->m_bVisible = 0;
  x.m_pData->m_bVisible = 0;
  x.PlaceFloatingSummaries(&f.dc, rect, 0, 0, 0);
  EXPECT_EQ(x.m_pRowLabels->m_bVisible, 1);
  EXPECT_EQ(x.m_pColLabels->m_bVisible, 0);
  EXPECT_EQ(x.m_pData->m_bVisible, 1);
}

// The page frame list's answers, installed for one test.
class PageListServices {
public:
  PageListServices(CLegendFrame *pLegend, const CRect &area) {
    s_pLegend = pLegend;
    s_area = area;
    GraphFrameServices services;
    services.pfnFindLegendOfGraph = [](CMainView *, CGraphFrame *) { return s_pLegend; };
    services.pfnGetFrameArea = [](CMainView *) { return s_area; };
    SetGraphFrameServices(services);
  }
  ~PageListServices() { SetGraphFrameServices(GraphFrameServices()); }

private:
  static inline CLegendFrame *s_pLegend = nullptr;
  static inline CRect s_area;
};

// The legend is placed in percent of the chart's mode-0 rectangle, then
// shifted into the frame area: down, up, right, left.
TEST(GraphFrames, SettingTheChartsRectangleMovesItsLegendInsideTheFrameArea) {
  struct Case {
    const char *what;
    CRect chart, area;
    CPoint position;
    CSize size;
    CRect legend;
  };
  const Case cases[] = {
      {"inside", {100, 100, 300, 300}, {0, 0, 500, 500}, {90, 10}, {50, 20}, {280, 120, 380, 160}},
      {"past the right", {100, 100, 300, 300}, {0, 0, 350, 500}, {90, 10}, {50, 20}, {250, 120, 350, 160}},
      {"above the top", {100, 20, 300, 220}, {0, 0, 500, 500}, {0, -20}, {50, 50}, {100, 0, 200, 100}},
      {"taller than the area: the bottom wins", {100, 20, 300, 220}, {0, 0, 500, 50}, {0, -20}, {50, 50},
       {100, -50, 200, 50}},
      {"left of the area", {-100, 0, 100, 100}, {0, 0, 500, 500}, {0, 0}, {50, 50}, {0, 0, 100, 50}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    CGraphFrame graph;
    CLegendFrame legend(&graph);
    legend.SetPosition(c.position);
    legend.SetSize(c.size);
    const CRect before(1, 2, 3, 4);
    legend.SetRect(before, 0);
    legend.SetRect(before, 1);
    PageListServices services(&legend, c.area);
    graph.SetRect(c.chart, 0);
    EXPECT_EQ(legend.GetRect(0), c.legend);
    EXPECT_EQ(legend.GetRect(1), before);
    // Another mode's rectangle leaves the legend alone.
    legend.SetRect(before, 0);
    graph.SetRect(c.chart, 1);
    EXPECT_EQ(legend.GetRect(0), before);
    EXPECT_EQ(legend.GetRect(1), before);
  }
  // A chart that is not the legend's first leaves it alone.
  CGraphFrame first, second;
  CLegendFrame legend(&first);
  legend.AddGraphFrame(&second);
  legend.SetRect(CRect(1, 2, 3, 4), 0);
  PageListServices services(&legend, CRect(0, 0, 500, 500));
  second.SetRect(CRect(0, 0, 100, 100), 0);
  EXPECT_EQ(legend.GetRect(0), CRect(1, 2, 3, 4));
  first.SetRect(CRect(0, 0, 100, 100), 0);
  EXPECT_NE(legend.GetRect(0), CRect(1, 2, 3, 4));
}

// Drawing hands the chart the rectangle and the page pattern: the view's
// display pattern when the frame uses the default, else its own.
TEST(GraphFrames, DrawingRendersTheChartWithThePagePattern) {
  for (const BOOL useDefault : {1, 0}) {
    SCOPED_TRACE(useDefault);
    FrameFixture<CGraphFrame> f;
    f.Attach();
    f.View().m_displayPattern = CDisplayPattern{5, 0x0000FF, 0x00FF00};
    auto *chart = new charttiles_test::FakeChart(CHART_SIMPLE_BAR);
    f.frame->SetChart(chart);
    f.frame->SetPatternIndex(2);
    f.frame->SetUseDefaultPattern(useDefault);
    const CRect rect(10, 20, 310, 220);
    f.frame->Draw(&f.dc, &rect, 3, 4);
    EXPECT_EQ(f.frame->DrawFrame(&f.dc, rect), 1);
    const std::vector<charttiles_test::ChartCall> expected = {{"Render", 10, 20, 310, 220, 0},
                                                             {"Draw", 10, 20, 310, 220, 0}};
    EXPECT_EQ(chart->calls, expected);
    EXPECT_EQ(f.frame->GetPatternIndex(), useDefault ? 5 : 2);
    EXPECT_EQ(f.frame->GetForegroundColor(), useDefault ? 0x0000FFu : 0u);
    EXPECT_EQ(f.frame->GetBackgroundColor(), useDefault ? 0x00FF00u : 0xFFFFFFu);
  }
}

}  // namespace
