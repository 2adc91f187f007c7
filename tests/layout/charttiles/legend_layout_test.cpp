// The legend of a compound chart over nests of sample-cube categories: the
// indented lines of each row tile with their key boxes and gap lines, the
// legend width, and the walks in tile steps (fit count, zoom, page breaks).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "LegendLayout.h"
#include "MainApp.h"
#include "StandardLayout.h"
#include "TileSide.h"
#include "layout/sections/LayoutFixture.h"

namespace {

using sections_test::Line;
using sections_test::Lines;
using sections_test::Recording;

// A device context that also keeps the rectangles drawn, with the brush
// selected for each.
class KeyDC : public sections_test::MeasuringDC {
public:
  struct Box {
    CRect rect;
    CBrush *pBrush;
    COLORREF crFill;
  };
  BOOL Rectangle(const CRect *pRect) override {
    LOGBRUSH brush{};
    GetOwnObjects().brush.GetLogBrush(&brush);
    boxes.push_back({*pRect, GetSettings().pBrush, brush.lbColor});
    return MeasuringDC::Rectangle(pRect);
  }
  std::vector<Box> boxes;
};

class Legend : public Recording<CLegendLayout> {
public:
  using Recording<CLegendLayout>::Recording;
  using CLegendLayout::DrawDimensionLabel;
};

// The legend of a compound chart frame over the bound report: rows 20
// high (a font 10 high), the legend section 500 wide.
class Legends : public sections_test::LayoutFixture {
public:
  std::unique_ptr<Legend> MakeLegend(int height = kBig) { return Make<Legend>(0, height); }
  CExtentMap &RowMap() { return *doc->GetMainView()->GetRowChartExtentMap(); }
  // Road and City under Bikes, then Road and City under Parts.
  void TwoTiles() { Cross(0, {"Bikes", "Parts"}, {"Road", "City"}); }
  // Three levels: Bikes over Road over City and Wheels.
  void ThreeLevels() {
    CNestingGroup *inner = Roots({"City", "Wheels"});
    CAxisNest *nest = Axis(0).CreateNestFor(inner);
    CNestingGroup *middle = Roots({"Road"}), *outer = Roots({"Bikes"});
    middle->m_pNest = outer->m_pNest = nest;
    nest->InsertGroup(inner, middle, FALSE);
    nest->InsertGroup(middle, outer, FALSE);
  }
};

// The application's set-up made before the document, so that the
// document has its pattern and colour brushes.
struct AppSetUp {
  AppSetUp() { EXPECT_EQ(GetMainApp().InitConversion(), 1); }
};
class BrushLegends : AppSetUp, public Legends {};

// ---- geometry ---------------------------------------------------------------------------

TEST(LegendLayout, LevelsAreIndented15EachFromTheOutermost) {
  Legends t;
  t.ThreeLevels();
  ASSERT_EQ(t.A().GetMemberDepth(0, 0, AXIS_LIST_DISPLAYED), 3);
  auto legend = t.MakeLegend();
  t.RowMap().SetAt(CLegendLayout::kHeaderKey, 200);
  struct Case {
    int level, indent;
  };
  const Case cases[] = {{2, 0}, {1, 15}, {0, 30}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.level);
    EXPECT_EQ(legend->GetLevelOffset(0, c.level), c.indent);
    // A label runs from its indent to the end of the legend.
    EXPECT_EQ(legend->GetLabelSize(&t.dc, 20, 1, c.level), CSize(200 - c.indent, 20));
  }
}

TEST(LegendLayout, TheWidthStoredUnderKeyMinus10OverridesTheComputedOne) {
  Legends t;
  t.TwoTiles();
  auto legend = t.MakeLegend();
  // One total header: the axis's header extent, the default 79 here.
  const int computed = legend->GetAxis()->GetHeaderExtent();
  EXPECT_EQ(computed, 79);
  EXPECT_EQ(legend->GetHeaderExtent(), computed);
  EXPECT_EQ(legend->GetWidth(&t.dc, TRUE), computed);
  t.RowMap().SetAt(CLegendLayout::kHeaderKey, 250);
  EXPECT_EQ(legend->GetHeaderExtent(), 250);
  EXPECT_EQ(legend->GetWidth(&t.dc, TRUE), 250);
  // The row chart map's key -1 is not the legend's.
  t.RowMap().RemoveKey(CLegendLayout::kHeaderKey);
  t.RowMap().SetAt(-1, 400);
  EXPECT_EQ(legend->GetHeaderExtent(), computed);
}

TEST(LegendLayout, KeyBoxGeometry) {
  Legends t;
  t.TwoTiles();
  auto legend = t.MakeLegend();
  t.RowMap().SetAt(CLegendLayout::kHeaderKey, 200);
  struct Case {
    const char *name;
    int x, y, along;
    BOOL header;
    CRect box;
  };
  // The label's rectangle from its left (back by 10 unless at 0), as wide
  // as the line is high, shrunk by 6; the header's room adds 13.
  const Case cases[] = {
      {"at the legend's edge", 0, 40, 20, 0, CRect(6, 46, 14, 54)},
      {"indented", 30, 40, 20, 0, CRect(26, 46, 34, 54)},
      {"a taller line", 15, 0, 32, 0, CRect(11, 6, 31, 26)},
      {"with the header's room", 30, 40, 20, 1, CRect(26, 46, 47, 54)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CRect box;
    legend->GetKeyRect(&t.dc, c.x, c.y, c.along, c.header, &box);
    EXPECT_EQ(box, c.box);
  }
  // The header's automatic fit measures the box with its room.
  CRect fit;
  legend->GetKeyRect(&t.dc, 20, &fit);
  EXPECT_EQ(fit.Width(), 20 - 12 + 13);
}

TEST(LegendLayout, KeyIndexCountsTheEntryLinesSinceTheLastSpanningOne) {
  struct Case {
    const char *name;
    int summary;  // the root carrying the group's summary flag; -1 none
    int current;
    int key;
  };
  // Lines of entries 0 and 1, a level-1 heading and the dimension line
  // (neither counts), a spanning line of entry 2, then entries 3 and 4.
  const Case cases[] = {
      {"the first entry", -1, 0, 0},
      {"after two entries and two lines that do not count", -1, 2, 2},
      {"after the spanning line", -1, 3, 0},
      {"one after it", -1, 4, 1},
      {"a group with a summary keeps 0", 3, 4, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Legends t;
    t.Nest(0, {"Road", "City", "Road", "City", "Road"}, c.summary);
    auto legend = t.MakeLegend();
    for (int i = 0; i < 5; ++i) {
      legend->GetAxis()->MoveTo(i, 0);
      CXLabelLine *line = legend->AddLine(&t.dc, i, 0, 20, TRUE);
      if (i == 1) {
        legend->AddLine(&t.dc, i, 0, 20, TRUE)->nLevel = 1;
        legend->AddLine(&t.dc, -1, 0, 20, TRUE);
      }
      if (i == 2) line->nSpanLevel = 0;
    }
    legend->GetAxis()->MoveTo(c.current, 0);
    EXPECT_EQ(legend->GetKeyIndex(), c.key);
  }
}

TEST(LegendLayout, KeyBoxFill) {
  struct Case {
    const char *name;
    BOOL colorsAsPatterns, printing;
  };
  const Case cases[] = {
      {"the palette's entry", 0, 0},
      {"the document's colour brush", 1, 0},
      {"the document's printing brush", 1, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    BrushLegends t;
    t.Flat(0, 20);
    COLORREF colors[kCustomColorCount];
    for (int i = 0; i < kCustomColorCount; ++i) colors[i] = COLORREF(0x010203 * (i + 1));
    t.doc->SetCustomColors(colors);
    t.doc->UpdatePalette();
    t.doc->SetColorsAsPatterns(c.colorsAsPatterns);
    auto legend = t.MakeLegend();
    KeyDC dc;
    dc.m_bPrinting = c.printing;
    // Key 18 takes colour 18 modulo 16.
    for (int i = 0; i <= 18; ++i) {
      legend->GetAxis()->MoveTo(i, 0);
      legend->AddLine(&dc, i, 0, 20, TRUE);
    }
    legend->SetRect(5, 7, 505, 1000);
    EXPECT_TRUE(legend->DrawKey(&dc, 30, 100, 20));
    ASSERT_EQ(dc.boxes.size(), 1u);
    // Placed in the frame by the section's rectangle.
    EXPECT_EQ(dc.boxes[0].rect, CRect(26 + 5, 106 + 7, 34 + 5, 114 + 7));
    if (!c.colorsAsPatterns) {
      EXPECT_EQ(dc.boxes[0].crFill, colors[18 % kCustomColorCount]);
      // The key's own brush does not stay selected once it is gone.
      EXPECT_NE(dc.GetSettings().pBrush, dc.boxes[0].pBrush);
    } else {
      CBrush *screen = t.doc->GetColorBrush(2);
      ASSERT_NE(screen, nullptr);
      if (c.printing) {
        // The application has no printing pattern for every colour: then
        // the stock brush, never the screen one.
        CBrush *print = t.doc->GetPrintColorBrush(2);
        EXPECT_EQ(dc.boxes[0].pBrush, print ? print : GetStockBrush());
        EXPECT_NE(dc.boxes[0].pBrush, screen);
      } else {
        EXPECT_EQ(dc.boxes[0].pBrush, screen);
      }
    }
  }
}

}  // namespace
