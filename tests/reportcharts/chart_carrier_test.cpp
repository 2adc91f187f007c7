// The chart carrier: which types the factory makes, the chart's part of a
// frame element kept and written back after the frame's own, the frames'
// queries answered from the kept settings, and tiles over the sample cube.
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>

#include "AxisMap.h"
#include "ChartCarrier.h"
#include "Datagrid/axis/report_axes_fixture.h"
#include "Frame.h"
#include "MainDoc.h"
#include "VZBase.h"
#include "XMLDocument.h"
#include "foundation/xml_test_util.h"

namespace {

using xmltest::ParseText;
using xmltest::WriteText;

std::unique_ptr<CVZBase> Make(int type, CMainDoc *doc = nullptr, int tileMode = 0) {
  return std::unique_ptr<CVZBase>(CreateChartCarrier(type, doc, 10, 6, 1, 1, tileMode));
}

TEST(CreateChartCarrier, GivesACarrierForTheNineChartTypesOnly) {
  for (int type : {-1, 0, int(CHART_LEGEND), int(CHART_NONE), 12})
    EXPECT_EQ(Make(type), nullptr) << type;
  struct Case {
    int type;
    BOOL singleRow, xy;
  } cases[] = {
      {CHART_PIE, 1, 0},          {CHART_3DBAR, 0, 0},       {CHART_SIMPLE_BAR, 1, 0},
      {CHART_CLUSTERED_BAR, 0, 0}, {CHART_STACKED_BAR, 0, 0}, {CHART_SIMPLE_LINE, 1, 0},
      {CHART_MULTI_LINE, 0, 0},   {CHART_CORRELATION, 1, 1}, {CHART_SCATTER, 1, 1},
  };
  for (const Case &c : cases) {
    auto chart = Make(c.type);
    ASSERT_NE(chart, nullptr) << c.type;
    EXPECT_EQ(chart->GetChartType(), c.type);
    EXPECT_EQ(chart->IsSingleRow(), c.singleRow) << c.type;
    EXPECT_EQ(chart->IsXYChart(), c.xy) << c.type;
  }
}

// A chart layout as a report holds it: each chart element carries what the
// view and the frame read first (compound flag, frame flags, rectangles,
// display pattern) and then the chart's own attributes and children. It is
// in the writer's own form, so a faithful round trip gives these bytes.
const char kLayout[] = R"(<?xml version="1.0" standalone="yes"?>
  <ChartLayout>
    <3DBar FrameCompoundChart="false" FrameVisible="false" FrameDrawBackground="false" ShowDataValues="true" Visible="false" GraphBackground="2" GraphPattern="7" PictName="a &amp; b">
      <Rect T="1" B="2" L="3" R="4"/>
      <Rect T="5" B="6" L="7" R="8"/>
      <Rect T="0" B="0" L="0" R="0"/>
      <DisplayPattern PatternIndex="3">
        <Color background="255"/>
      </DisplayPattern>
      <WashBeginColor B="128"/>
      <ForegroundColor R="255" G="255" B="255"/>
      <PrimaryAxis ShowPrimeAxis="1" ManualScale="1" ManualScaleMax="250.5">
        <Grid ShowGrid="false" Type="GridZ"/>
      </PrimaryAxis>
      <TitleInfo TruncLength="12">
        <AxisInfo Title="Units &lt;sold&gt;" Type="2">
          <Font Face="Arial" Height="-13"/>
        </AxisInfo>
      </TitleInfo>
    </3DBar>
    <Scatter FrameCompoundChart="true" HideRankCategories="false">
      <Rect T="10" B="20" L="30" R="40"/>
      <Rect T="0" B="0" L="0" R="0"/>
      <Rect T="0" B="0" L="0" R="0"/>
      <SecondaryAxis UsePrimeAxisSetting="false">
        <Grid RefId="GridY"/>
      </SecondaryAxis>
      <ScrollInfo UseBar="false" MaxPrinted="5" Position="3"/>
      <StatLineInfo Show="true" Type="2"/>
      <StatLineInfo Caption="Goal" Value="12.5" Type="5"/>
    </Scatter>
    <Pie FrameCompoundChart="false" FrameSelected="false" ShowSliceLabel="false" PieTiltAngle="45">
      <Rect T="0" B="0" L="0" R="0"/>
      <Rect T="0" B="0" L="0" R="0"/>
      <Rect T="0" B="0" L="0" R="0"/>
    </Pie>
  </ChartLayout>)";

int TypeOf(const char *name) {
  const std::string n = name;
  return n == "3DBar" ? CHART_3DBAR : n == "Scatter" ? CHART_SCATTER : n == "Pie" ? CHART_PIE : 0;
}

// Reads every chart element of a layout with a frame and a carrier, then
// writes them into a new layout as a chart frame does: its compound flag,
// the frame base, then the chart.
std::string RoundTrip(const CXMLDocument &source) {
  CXMLDocument out;
  CXMLElement *layout = out.GetRoot()->AddChild("ChartLayout");
  for (CXMLElement *e = source.FindElement("ChartLayout")->GetFirstChild(); e; e = e->GetNextSibling()) {
    CFrame frame;
    auto chart = Make(TypeOf(e->GetName()));
    EXPECT_NE(chart, nullptr) << e->GetName().GetString();
    if (!chart) continue;
    frame.ReadXml(e, chart->GetChartType());
    chart->ReadXml(e);
    CXMLElement *written = layout->AddChild(e->GetName());
    written->SetAttribute("FrameCompoundChart", e->GetAttribute("FrameCompoundChart", "false"));
    frame.WriteXml(written);
    EXPECT_EQ(chart->WriteXml(written), 1);
  }
  return WriteText(out);
}

// xmllint refuses element names with a leading digit, which the format
// keeps for its chart elements: they are checked with a "_" before them.
std::string WithLintableNames(const std::string &text) {
  return std::regex_replace(text, std::regex("<(/?)([0-9])"), "<$1_$2");
}

TEST(ChartCarrier, WritesTheChartsPartBackAfterTheFramesUnchangedAndInOrder) {
  CXMLDocument source;
  ASSERT_TRUE(ParseText(source, kLayout));
  const std::string original = WriteText(source);
  const std::string written = RoundTrip(source);
  EXPECT_EQ(written, kLayout);
  EXPECT_EQ(original, kLayout) << "the fixture is in the writer's own form";
  std::string complaints;
  EXPECT_EQ(xmltest::Xmllint(WithLintableNames(written), "carrier", &complaints), 0) << complaints;
  // Written once more from what it wrote, the layout stays the same.
  CXMLDocument again;
  ASSERT_TRUE(ParseText(again, written));
  EXPECT_EQ(RoundTrip(again), original);
}

TEST(ChartCarrier, KeepsNothingOfTheViewsAndTheFramesPart) {
  CXMLDocument source;
  ASSERT_TRUE(ParseText(source, "<?xml version=\"1.0\"?><Pie FrameCompoundChart=\"true\" SingleRowSummariesOnly=\"1\""
                                " FrameSelected=\"false\" FrameVisible=\"false\" FrameDrawborder=\"false\""
                                " FrameDrawBackground=\"false\"><Rect T=\"1\"/><DisplayPattern PatternIndex=\"2\"/>"
                                "</Pie>"));
  auto chart = Make(CHART_PIE);
  chart->ReadXml(source.FindElement("Pie"));
  CXMLElement element;
  EXPECT_EQ(chart->WriteXml(&element), 1);
  EXPECT_EQ(element.GetAttributeCount(), 0);
  EXPECT_EQ(element.GetChildCount(), 0);
  // A chart that never read an element has nothing to add either.
  EXPECT_EQ(Make(CHART_SCATTER)->WriteXml(&element), 1);
  EXPECT_EQ(element.GetAttributeCount() + element.GetChildCount(), 0);
}

struct Answers {
  BOOL showDataValues, sliceLabels, visible, summaryColumn, summaryRow, scrollBar;
  int maxPrinted;
};

Answers Ask(const CVZBase &chart) {
  return {chart.GetShowDataValues(), chart.GetSliceLabels(),        chart.IsVisible(),
          chart.IsSummaryColumnShown(), chart.IsSummaryRowShown(), chart.UsesScrollBar(0),
          chart.GetMaxPrinted(0)};
}

void ExpectAnswers(const Answers &got, const Answers &want, const std::string &where) {
  EXPECT_EQ(got.showDataValues, want.showDataValues) << where;
  EXPECT_EQ(got.sliceLabels, want.sliceLabels) << where;
  EXPECT_EQ(got.visible, want.visible) << where;
  EXPECT_EQ(got.summaryColumn, want.summaryColumn) << where;
  EXPECT_EQ(got.summaryRow, want.summaryRow) << where;
  EXPECT_EQ(got.scrollBar, want.scrollBar) << where;
  EXPECT_EQ(got.maxPrinted, want.maxPrinted) << where;
}

TEST(ChartCarrier, AnswersTheFramesQueriesFromTheKeptSettings) {
  struct Case {
    int type;
    const char *element;
    Answers want;
  } cases[] = {
      // Construction values.
      {CHART_SIMPLE_BAR, nullptr, {0, 0, 1, 1, 1, 1, 8}},
      {CHART_PIE, nullptr, {0, 1, 1, 0, 1, 1, 8}},
      {CHART_SIMPLE_BAR, "<SimpleBar/>", {0, 0, 1, 1, 1, 1, 8}},
      {CHART_PIE, "<Pie/>", {0, 1, 1, 0, 1, 1, 8}},
      // Booleans are "true" or "1" in any case; anything else is false.
      {CHART_STACKED_BAR, "<Stacked ShowDataValues=\"TRUE\" Visible=\"0\" ShowSummaryCol=\"yes\"/>",
       {1, 0, 0, 0, 1, 1, 8}},
      {CHART_PIE, "<Pie ShowDataValues=\"1\" ShowSliceLabel=\"on\" ShowSummaryCol=\"true\"/>", {1, 0, 1, 0, 1, 1, 8}},
      // The column scrolling of two-dimensional charts; a pie and the 3-D
      // bar keep theirs at construction.
      {CHART_MULTI_LINE, "<MultiLine><ScrollInfo Position=\"3\"/></MultiLine>", {0, 0, 1, 1, 1, 1, 8}},
      {CHART_MULTI_LINE, "<MultiLine><ScrollInfo UseBar=\"false\" MaxPrinted=\"5\"/></MultiLine>",
       {0, 0, 1, 1, 1, 0, 5}},
      {CHART_PIE, "<Pie><ScrollInfo UseBar=\"false\" MaxPrinted=\"5\"/></Pie>", {0, 1, 1, 0, 1, 1, 8}},
      {CHART_3DBAR, "<3DBar><ScrollInfo MaxPrinted=\"5\"/></3DBar>", {0, 0, 1, 1, 1, 1, 8}},
  };
  for (const Case &c : cases) {
    auto chart = Make(c.type);
    std::string where = c.element ? c.element : "no element";
    if (c.element) {
      CXMLDocument doc;
      ASSERT_TRUE(ParseText(doc, std::string("<?xml version=\"1.0\"?>") + c.element));
      CXMLElement *element = doc.GetRoot()->GetFirstChild();
      ASSERT_NE(element, nullptr) << where;
      chart->ReadXml(element);
    }
    ExpectAnswers(Ask(*chart), c.want, where);
    // Axes other than the columns: rows never scroll, others answer 0.
    EXPECT_EQ(chart->UsesScrollBar(1), 0) << where;
    EXPECT_EQ(chart->GetMaxPrinted(1), 8) << where;
    for (int axis : {-1, 2}) {
      EXPECT_EQ(chart->UsesScrollBar(axis), 0) << where;
      EXPECT_EQ(chart->GetMaxPrinted(axis), 0) << where;
    }
  }
}

TEST(ChartCarrier, DrawsNothingAndAnswersTheTileCallsWithoutADocument) {
  for (int type : {CHART_PIE, CHART_CLUSTERED_BAR}) {
    auto chart = Make(type, nullptr, 1);
    EXPECT_EQ(chart->BeginTile(nullptr, 0, 0, 100, 100), 1);
    EXPECT_EQ(chart->SetTile(5, 2, 3, 4), 1);
    EXPECT_EQ(chart->GetTileRow(), 5);
    EXPECT_EQ(chart->GetTileCol(), 2);
    EXPECT_EQ(chart->GetTileRows(), 3) << "no row map to shorten the tile by";
    EXPECT_EQ(chart->GetTileCols(), 4);
    EXPECT_EQ(chart->GetFocusRow(), 7) << "the tile's last row";
    // In tile mode neither summary is shown (a single-row chart's row is).
    EXPECT_EQ(chart->IsSummaryColumnShown(), 0);
    EXPECT_EQ(chart->IsSummaryRowShown(), chart->IsSingleRow());
    EXPECT_EQ(chart->CheckColumnLimit(), 1);
    EXPECT_EQ(chart->FrameHook(7), 0);
    EXPECT_EQ(chart->GetAxisMaps(), nullptr);
    CellPos pos;
    chart->Draw(nullptr, 0, 0, 100, 100);
    EXPECT_EQ(chart->Render(nullptr, 0, 0, 100, 100, &pos, CVZBase::kRenderTileBegins), 0);
  }
  EXPECT_EQ(Make(CHART_SIMPLE_LINE)->GetFocusRow(), 0) << "no document, no tile";
}

// Tiles over a document whose rows hold products.
class Tiles : public axes_test::Axes {};

TEST(ChartCarrier, ShortensAMultiRowTileWithoutAGroupSummary) {
  struct Case {
    bool summary;
    int type;
    int rows;
  } cases[] = {
      {false, CHART_CLUSTERED_BAR, 2},
      {true, CHART_CLUSTERED_BAR, 3},
      {false, CHART_SIMPLE_BAR, 3},
  };
  for (const Case &c : cases) {
    Tiles t;
    t.Nest(0, {"Road", "City", "Bikes"}, c.summary ? 2 : -1);
    auto chart = Make(c.type, t.doc.get(), 1);
    EXPECT_EQ(chart->SetTile(1, 0, 3, 4), 1);
    EXPECT_EQ(chart->GetTileRow(), 1);
    EXPECT_EQ(chart->GetTileRows(), c.rows) << c.type << (c.summary ? " with" : " without") << " summary";
    // The rows open with no measure: a single-row chart shows the tile's last.
    EXPECT_EQ(chart->GetFocusRow(), 1 + c.rows - 1);
    ASSERT_NE(chart->GetAxisMaps(), nullptr);
    EXPECT_EQ(chart->GetAxisMaps()->GetDocument(), t.doc.get());
  }
}

TEST(ChartCarrier, FollowsTheDocumentsRowAndModeOutsideTiles) {
  Tiles t;
  t.Nest(0, {"Road", "City", "Bikes"}, 2);
  auto chart = Make(CHART_SIMPLE_BAR, t.doc.get());
  EXPECT_EQ(chart->GetFocusRow(), 0) << "no current row";
  t.doc->SetCurrentPosition(0, 2, 0, 0, 0);
  EXPECT_EQ(chart->GetFocusRow(), 2);
  t.doc->m_bExplorer = 1;
  EXPECT_EQ(chart->CheckColumnLimit(), 1);
  t.doc->m_bExplorer = 0;
  EXPECT_EQ(chart->CheckColumnLimit(), 0);
}

}  // namespace
