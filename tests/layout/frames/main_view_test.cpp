// The view's ChartLayout over the bound sample report: the frames it makes
// from element names, the frames every report gets, the layer and title
// frames, the chart cache, and what it writes back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DataManager.h"
#include "Datagrid/axis/report_axes_fixture.h"
#include "Frame.h"
#include "LegendFrame.h"
#include "MainDoc.h"
#include "MainView.h"
#include "PageFrames.h"
#include "TextFrame.h"
#include "XMLDocument.h"
#include "ZRDatagrid.h"
#include "ZRDimensionList.h"
#include "layout/XmlText.h"

namespace {

using layout_test::XmlText;

class MainViewLayout : public ::testing::Test, public axes_test::Axes {
public:
  CMainView &View() { return *doc->GetMainView(); }
  CPageFrames &Frames() { return *View().GetPageFrames(); }
  // The kinds of the frame list in order, in hexadecimal.
  std::string Kinds() {
    std::string kinds;
    char text[16];
    for (CFrame *pFrame : ListedFrames(Frames().GetFrames())) {
      std::snprintf(text, sizeof text, "%s%03x", kinds.empty() ? "" : " ", unsigned(pFrame->GetKind()));
      kinds += text;
    }
    return kinds;
  }
  // Reads the report element's body (ChartLayout and its siblings).
  void Read(const std::string &body) {
    report = std::make_unique<XmlText>(body, "VorquayReport");
    View().ReadChartLayout(report->root);
  }
  // What the view writes into an empty report element.
  std::string Written() {
    XmlText out("", "VorquayReport");
    View().WriteChartLayout(out.root);
    return out.Text("VorquayReport");
  }
  std::unique_ptr<XmlText> report;
};

// The body read into one view and written, that text read into a second
// view and written again: both texts.
struct WrittenTwice {
  std::string once, twice;
};
WrittenTwice ReadWriteTwice(const std::string &body, CMainView &first, CMainView &second) {
  XmlText xml(body, "VorquayReport");
  first.ReadChartLayout(xml.root);
  XmlText once("", "VorquayReport");
  first.WriteChartLayout(once.root);
  second.ReadChartLayout(once.root);
  XmlText twice("", "VorquayReport");
  second.WriteChartLayout(twice.root);
  return {once.Text("VorquayReport"), twice.Text("VorquayReport")};
}

// Frames made from a ChartLayout: by exact element name, with the compound
// form only in explorer mode, a cross-tab when nothing else was made, and
// the legends the charts link to (kinds: 127 cross-tab, 047 single chart,
// 227 compound chart, 017 legend).
TEST_F(MainViewLayout, FramesFromElementNames) {
  const struct {
    const char *body;
    bool explorer;
    const char *kinds;
  } cases[] = {
      {"", false, "127"},
      {"<ChartLayout/>", false, "127"},
      {"<ChartLayout><crosstab/><Foo/><PIE/></ChartLayout>", false, "127"},
      {"<ChartLayout><Crosstab/><Crosstab/></ChartLayout>", false, "127 127"},
      {"<ChartLayout><3DBar FrameCompoundChart=\"true\"/></ChartLayout>", false, "047"},
      {"<ChartLayout><3DBar FrameCompoundChart=\"true\"/></ChartLayout>", true, "227"},
      {"<ChartLayout><3DBar FrameCompoundChart=\"1\"/></ChartLayout>", true, "227"},
      {"<ChartLayout><3DBar/></ChartLayout>", true, "047"},
      // A pie and a scatter share the primary legend linking makes; a
      // clustered bar gets a row legend.
      {"<ChartLayout><Pie/><Scatter/><Clustered/></ChartLayout>", false, "047 047 047 017 017"},
      // A stored legend serves the pie: none is made.
      {"<ChartLayout><Pie/><LegendFrame/></ChartLayout>", false, "047 017"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.body);
    doc->m_bExplorer = c.explorer ? 1 : 0;
    CMainView view(doc.get());
    XmlText xml(c.body, "VorquayReport");
    view.ReadChartLayout(xml.root);
    std::string kinds;
    for (CFrame *pFrame : ListedFrames(view.GetPageFrames()->GetFrames())) {
      char text[8];
      std::snprintf(text, sizeof text, "%03x", unsigned(pFrame->GetKind()));
      kinds += (kinds.empty() ? "" : " ") + std::string(text);
    }
    EXPECT_EQ(kinds, c.kinds);
  }
}

// "TileStyle": absent keeps the tiling flag and stores 3; 0 clears the flag
// and stores 3; another value sets the flag and is the style. The writer
// always writes it, 0 while not tiling. "AutoFitMode" is 1 when absent, so
// it is written whenever it is not 1 (a 0 left out would come back as 1).
TEST_F(MainViewLayout, TileStyleAndAutoFitMode) {
  const struct {
    const char *attributes;
    BOOL tilingBefore;
    BOOL tiling;
    int style;
    int autoFit;
    const char *written;
  } cases[] = {
      {"", FALSE, FALSE, 3, 1, "TileStyle=\"0\""},
      {"", TRUE, TRUE, 3, 1, "TileStyle=\"3\""},
      {" TileStyle=\"0\"", TRUE, FALSE, 3, 1, "TileStyle=\"0\""},
      {" TileStyle=\"5\" AutoFitMode=\"0\"", FALSE, TRUE, 5, 0, "TileStyle=\"5\" AutoFitMode=\"0\""},
      {" TileStyle=\"2\" AutoFitMode=\"3\"", FALSE, TRUE, 2, 3, "TileStyle=\"2\" AutoFitMode=\"3\""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.attributes);
    CMainView view(doc.get());
    view.m_bTiling = c.tilingBefore;
    XmlText xml(std::string("<ChartLayout") + c.attributes + "/>", "VorquayReport");
    view.ReadChartLayout(xml.root);
    EXPECT_EQ(view.IsTiling(), c.tiling);
    EXPECT_EQ(view.GetPageFrames()->GetTileStyle(), c.style);
    EXPECT_EQ(view.m_nAutoFitMode, c.autoFit);
    XmlText out("", "VorquayReport");
    view.WriteChartLayout(out.root);
    const std::string text = out.Text("VorquayReport");
    EXPECT_NE(text.find(std::string("<ChartLayout ") + c.written + "><Crosstab"), std::string::npos) << text;
  }
  // Without ChartLayout the auto-fit mode stays as it was.
  CMainView view(doc.get());
  XmlText none("", "VorquayReport");
  view.ReadChartLayout(none.root);
  EXPECT_EQ(view.m_nAutoFitMode, 0);
}

// A datagrid with layers gets one layer frame, after the report's frames,
// even when the report stores none.
TEST_F(MainViewLayout, LayersGiveOneLayerFrame) {
  Read("<ChartLayout><Crosstab/></ChartLayout>");
  EXPECT_EQ(Kinds(), "127");
  Nest(2, {"Bikes", "Parts"});
  CMainView view(doc.get());
  XmlText xml("<ChartLayout><Crosstab/><Pie/></ChartLayout>", "VorquayReport");
  view.ReadChartLayout(xml.root);
  int layers = 0;
  for (CFrame *pFrame : ListedFrames(view.GetPageFrames()->GetFrames())) layers += pFrame->IsKind(FRAME_KIND_LAYER) ? 1 : 0;
  EXPECT_EQ(layers, 1);
  EXPECT_NE(view.GetPageFrames()->FindLayerFrame(), nullptr);
  EXPECT_EQ(view.GetPageFrames()->FindLayerFrame()->GetView(), &view);
}

// The title frame is the first child with Type "title", whatever its name;
// it writes a TextFrame beside ChartLayout.
TEST_F(MainViewLayout, TitleFrameByTypeWhateverItsName) {
  Read("<ChartLayout/><TextFrame Type=\"header\"><Line Text=\"head\"/></TextFrame>"
       "<Banner Type=\"title\"><Line Text=\"Sales by region\"/></Banner>"
       "<TextFrame Type=\"title\"><Line Text=\"second\"/></TextFrame>");
  CFrame *pTitle = Frames().FindTitleFrame();
  ASSERT_NE(pTitle, nullptr);
  EXPECT_EQ(pTitle->GetView(), &View());
  const std::string text = Written();
  EXPECT_NE(text.find("Sales by region"), std::string::npos) << text;
  EXPECT_EQ(text.find("second"), std::string::npos) << text;
  EXPECT_EQ(text.find("head"), std::string::npos) << text;
  EXPECT_NE(text.find("</ChartLayout><TextFrame"), std::string::npos) << text;

  // Without a title element no title frame is made.
  CMainView view(doc.get());
  XmlText xml("<ChartLayout/><TextFrame Type=\"footer\"/>", "VorquayReport");
  view.ReadChartLayout(xml.root);
  EXPECT_EQ(view.GetPageFrames()->FindTitleFrame(), nullptr);
}

// "Rect" with the page rectangle goes beside ChartLayout in layout mode 1
// only; the reader takes it back.
TEST_F(MainViewLayout, PageRectBesideChartLayoutInModeOneOnly) {
  Read("<ChartLayout/><Rect T=\"10\" B=\"1100\" L=\"-5\" R=\"850\"/>");
  EXPECT_EQ(View().GetPageRect(), CRect(-5, 10, 850, 1100));
  for (int mode : {0, 1, 2}) {
    View().SetLayoutMode(mode, FALSE);
    const std::string text = Written();
    EXPECT_EQ(text.find("</ChartLayout><Rect T=\"10\" B=\"1100\" L=\"-5\" R=\"850\"/></VorquayReport>") !=
                  std::string::npos,
              mode == 1)
        << text;
    EXPECT_EQ(text.find("</ChartLayout><Rect") != std::string::npos, mode == 1) << text;
  }
}

// The display pattern both ways: index, then colours only where they are
// not the defaults (white background, black foreground); reset by a read.
TEST_F(MainViewLayout, DisplayPatternBothWays) {
  const struct {
    const char *element;
    CDisplayPattern pattern;
  } cases[] = {
      {"", {0, 0x000000, 0xFFFFFF}},
      {"<DisplayPattern PatternIndex=\"4\"/>", {4, 0x000000, 0xFFFFFF}},
      {"<DisplayPattern PatternIndex=\"7\"><Color background=\"255\"/></DisplayPattern>", {7, 0x000000, 0x0000FF}},
      {"<DisplayPattern PatternIndex=\"7\"><Color foreground=\"65280\"/></DisplayPattern>", {7, 0x00FF00, 0xFFFFFF}},
      {"<DisplayPattern PatternIndex=\"2\"><Color background=\"0\" foreground=\"16777215\"/></DisplayPattern>",
       {2, 0xFFFFFF, 0x000000}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.element);
    CMainView view(doc.get());
    view.m_displayPattern = CDisplayPattern{9, 1, 2};
    XmlText xml(std::string("<ChartLayout>") + c.element + "</ChartLayout>", "VorquayReport");
    view.ReadChartLayout(xml.root);
    UINT index = 99;
    COLORREF background = 1, foreground = 1;
    EXPECT_EQ(view.GetDisplayPattern(index, background, foreground), 1);
    EXPECT_EQ(index, UINT(c.pattern.nPatternIndex));
    EXPECT_EQ(background, c.pattern.crBackground);
    EXPECT_EQ(foreground, c.pattern.crForeground);
    XmlText out("", "VorquayReport");
    view.WriteChartLayout(out.root);
    const std::string text = out.Text("VorquayReport");
    if (*c.element)
      EXPECT_NE(text.find(std::string(c.element) + "</ChartLayout>"), std::string::npos) << text;
    else
      EXPECT_EQ(text.find("DisplayPattern"), std::string::npos) << text;
  }
}

// The report's colours go to the document; defaults write nothing back.
TEST_F(MainViewLayout, CustomColoursReadAndDefaultsWriteNothing) {
  Read("<ChartLayout/>");
  EXPECT_TRUE(View().HasCustomColors());
  std::string text = Written();
  EXPECT_EQ(text.find("CustomColor"), std::string::npos) << text;
  EXPECT_EQ(text.find("PatternIDs"), std::string::npos) << text;
  EXPECT_EQ(text.find("ColorsAsPatterns"), std::string::npos) << text;

  CMainView view(doc.get());
  XmlText xml("<ChartLayout ColorsAsPatterns=\"true\"><CustomColor Idx=\"3\" Value=\"255\"/>"
              "<PatternIDs Idx=\"15\" Value=\"2\"/></ChartLayout>",
              "VorquayReport");
  view.ReadChartLayout(xml.root);
  EXPECT_EQ(doc->GetCustomColors()[3], COLORREF(255));
  EXPECT_EQ(doc->GetPatternIds()[15], 2);
  EXPECT_EQ(doc->GetColorsAsPatterns(), 1);
  XmlText out("", "VorquayReport");
  view.WriteChartLayout(out.root);
  text = out.Text("VorquayReport");
  EXPECT_NE(text.find("<CustomColor Idx=\"3\" Value=\"255\"/><PatternIDs Idx=\"15\" Value=\"2\"/>"), std::string::npos)
      << text;
  EXPECT_NE(text.find("ColorsAsPatterns=\"true\""), std::string::npos) << text;
}

// An XY chart switches the data manager's chart cache on: the dimension
// line then has two measure slots; a report without one leaves it off.
TEST_F(MainViewLayout, AnXYChartTurnsTheChartCacheOn) {
  const struct {
    const char *body;
    BOOL on;
    int slots;
  } cases[] = {
      {"<ChartLayout><Pie/><Clustered/></ChartLayout>", FALSE, 1},
      {"<ChartLayout><Pie/><Scatter/></ChartLayout>", TRUE, 2},
      {"<ChartLayout><Correlation/></ChartLayout>", TRUE, 2},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.body);
    Grid().GetDataManager()->UseChartCache(FALSE);
    CMainView view(doc.get());
    XmlText xml(c.body, "VorquayReport");
    view.ReadChartLayout(xml.root);
    EXPECT_EQ(view.IsChartCacheOn(), c.on);
    EXPECT_EQ(Grid().GetDimensionLine()->GetVisibleMeasureSlots(), c.slots);
  }
}

// Malformed ChartLayouts convert: indexes outside the tables, a legend with
// one "Size" and more than three "Rect" children, attributes missing
// everywhere; the result reads back to the same text.
TEST_F(MainViewLayout, BadInputsReadAndWriteBack) {
  const char *bodies[] = {
      "<ChartLayout TileStyle=\"x\" AutoFitMode=\"\"><CustomColor Idx=\"16\" Value=\"1\"/><CustomColor Idx=\"-1\" "
      "Value=\"1\"/><PatternIDs Idx=\"99\" Value=\"4\"/><CustomColor/><PatternIDs Value=\"3\"/></ChartLayout>",
      "<ChartLayout><LegendFrame><Size/><Rect/><Rect/><Rect/><Rect/><Rect/></LegendFrame><Pie><Rect/></Pie>"
      "</ChartLayout>",
      "<ChartLayout><CompoundExtentList><Info/><Info Key=\"1\"/></CompoundExtentList><DisplayPattern><Color/>"
      "</DisplayPattern><Crosstab/><Scatter FrameCompoundChart=\"maybe\"/><LegendFrame/><LegendFrame/></ChartLayout>"
      "<Rect/><TextFrame Type=\"title\"/>",
      "<ChartLayout><crosstab Foo=\"1\"><Crosstab/></crosstab><pie/><Unknown/></ChartLayout>",
  };
  for (const char *body : bodies) {
    SCOPED_TRACE(body);
    for (int explorer : {0, 1}) {
      doc->m_bExplorer = explorer;
      CMainView first(doc.get()), second(doc.get());
      const WrittenTwice texts = ReadWriteTwice(body, first, second);
      EXPECT_FALSE(first.GetPageFrames()->GetFrames().IsEmpty());
      EXPECT_EQ(texts.twice, texts.once);
    }
  }
  for (int i = 0; i < kCustomColorCount; ++i) {
    EXPECT_EQ(doc->GetCustomColors()[i], CMainView::DefaultCustomColor(i)) << i;
    EXPECT_EQ(doc->GetPatternIds()[i], CMainView::DefaultPatternId(i)) << i;
  }
}

// A report of every kind of frame, read, written, read again and written
// again, gives the same frames and the same text.
TEST_F(MainViewLayout, ReadWriteReadGivesTheSameFrames) {
  const std::string body =
      "<ChartLayout TileStyle=\"0\" AutoFitMode=\"2\" ColorsAsPatterns=\"1\">"
      "<CompoundExtentList ExtentDim=\"col\" square=\"true\"><Info Key=\"0\" Value=\"120\"/></CompoundExtentList>"
      "<CompoundExtentList ExtentDim=\"row\"><Info Key=\"-10\" Value=\"90\"/></CompoundExtentList>"
      "<CustomColor Idx=\"0\" Value=\"65535\"/>"
      "<Crosstab><Rect T=\"0\" B=\"400\" L=\"0\" R=\"600\"/></Crosstab>"
      "<Pie ShowSliceLabel=\"true\"><Rect T=\"10\" B=\"200\" L=\"10\" R=\"300\"/></Pie>"
      "<MultiLine FrameCompoundChart=\"true\"/>"
      "<LegendFrame><Size Cx=\"20\" Cy=\"30\"/></LegendFrame>"
      "<DisplayPattern PatternIndex=\"3\"><Color foreground=\"128\"/></DisplayPattern>"
      "</ChartLayout>"
      "<Heading Type=\"title\"><Line Text=\"Title\"/></Heading><Rect T=\"1\" B=\"2\" L=\"3\" R=\"4\"/>";
  for (int explorer : {0, 1}) {
    SCOPED_TRACE(explorer);
    doc->m_bExplorer = explorer;
    CMainView first(doc.get()), second(doc.get());
    const WrittenTwice texts = ReadWriteTwice(body, first, second);
    EXPECT_EQ(texts.twice, texts.once);
    std::vector<DWORD> kinds[2];
    for (CFrame *pFrame : ListedFrames(first.GetPageFrames()->GetFrames())) kinds[0].push_back(pFrame->GetKind());
    for (CFrame *pFrame : ListedFrames(second.GetPageFrames()->GetFrames())) kinds[1].push_back(pFrame->GetKind());
    EXPECT_EQ(kinds[0], kinds[1]);
    // Cross-tab, pie, multiple line (compound in explorer mode), the stored
    // legend serving the pie, a made multi-line legend, the title.
    const std::vector<DWORD> expected = {0x127, 0x047, explorer ? 0x227u : 0x047u, 0x017};
    ASSERT_GE(kinds[0].size(), expected.size());
    EXPECT_EQ(std::vector<DWORD>(kinds[0].begin(), kinds[0].begin() + 4), expected);
    EXPECT_NE(first.GetPageFrames()->FindTitleFrame(), nullptr);
    const std::string &text = texts.once;
    EXPECT_NE(text.find("<Rect T=\"1\" B=\"2\" L=\"3\" R=\"4\"/>"), std::string::npos) << text;
    EXPECT_NE(text.find("AutoFitMode=\"2\""), std::string::npos) << text;
    // The legend is written in an element of its own.
    EXPECT_NE(text.find("<LegendFrame><Size Cx=\"20\" Cy=\"30\"/>"), std::string::npos) << text;
    EXPECT_NE(text.find("<Info Key=\"-10\" Value=\"90\"/>"), std::string::npos) << text;
  }
}

// Legends the report stored that no chart took are the view's to delete
// (the leak check of the sanitizer build sees one left behind).
TEST_F(MainViewLayout, LegendsWithoutChartsGoWithTheView) {
  CMainView view(doc.get());
  XmlText xml("<ChartLayout><LegendFrame/><3DBar/><LegendFrame/></ChartLayout>", "VorquayReport");
  view.ReadChartLayout(xml.root);
  EXPECT_EQ(view.GetPageFrames()->GetLegends().GetCount(), 2);
  for (CFrame *pFrame : ListedFrames(view.GetPageFrames()->GetFrames())) {
    if (pFrame->IsKind(FRAME_KIND_LEGEND)) {
      EXPECT_EQ(static_cast<CLegendFrame *>(pFrame)->GetGraphCount(), 0);
    }
  }
}

}  // namespace
