// The legend of a compound chart over nests of sample-cube categories: the
// indented lines of each row tile with their key boxes and gap lines, the
// legend width, and the walks in tile steps (fit count, zoom, page breaks).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "AxisList.h"
#include "BinTreeMember.h"
#include "LegendLayout.h"
#include "MainApp.h"
#include "StandardLayout.h"
#include "TileSide.h"
#include "FakeChart.h"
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
// The row axes the legends are laid out over.
enum Shape {
  kTwoTiles,               // Road and City under Bikes, then under Parts
  kTwoTilesWithSummaries,  // the same, a summary (Bikes) closing each group
  kOneLevel,               // Road, City, Road
  kOneLevelWithSummary,    // Road, City and their summary Bikes
  kOneTallTile,            // six entries of one level
};

class Legends : public sections_test::LayoutFixture {
public:
  void Build(Shape shape) {
    switch (shape) {
      case kTwoTiles: TwoTiles(); break;
      case kTwoTilesWithSummaries: TwoTilesWithSummaries(); break;
      case kOneLevel: Flat(0, 3); break;
      case kOneLevelWithSummary: Nest(0, {"Road", "City", "Bikes"}, 2); break;
      case kOneTallTile: Flat(0, 6); break;
    }
  }
  std::unique_ptr<Legend> MakeLegend(int height = kBig) { return Make<Legend>(0, height); }
  CExtentMap &RowMap() { return *doc->GetMainView()->GetRowChartExtentMap(); }
  // Road and City under Bikes, then Road and City under Parts.
  void TwoTiles() { Cross(0, {"Bikes", "Parts"}, {"Road", "City"}); }
  // As TwoTiles, with a summary (Bikes) closing each inner group.
  void TwoTilesWithSummaries() {
    CNestingGroup *in = Roots({"Road", "City", "Bikes"}, 2);
    CAxisNest *nest = Axis(0).CreateNestFor(in);
    CNestingGroup *out = Roots({"Bikes", "Parts"});
    out->m_pNest = nest;
    nest->InsertGroup(in, out, FALSE);
  }
  // A legend of one level of measures.
  void Measures() {
    CNestingGroup *group = Group(0);
    for (const char *name : {"Revenue", "Cost"}) group->AppendRoot(NewTreeMember(Category(name, "Measures"), 0));
    EXPECT_NE(Axis(0).CreateNestFor(group), nullptr);
  }
  // Lays out the legend over the whole axis; its lines.
  std::vector<sections_test::Line> LayOut(Legend &legend, int first = 0, int height = kBig) {
    legend.Layout(&dc, CRect(0, 0, 500, height), first, 0);
    return Lines(legend);
  }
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
    BOOL colorsAsPatterns, printing, bin;
  };
  const Case cases[] = {
      {"the palette's entry", 0, 0, 0},
      {"a bin member's is white", 0, 0, 1},
      {"the document's colour brush", 1, 0, 0},
      {"the document's printing brush", 1, 1, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    BrushLegends t;
    t.Flat(0, 20);
    if (c.bin) {
      // An 80/20 list whose entry 18 is an "other" member standing for
      // the categories it folds.
      CAxisList *base = t.Axis(0).GetActualList();
      auto *list = new C8020ActualList(&t.Axis(0), base);
      auto *other = new CBinTreeMember;
      other->TakePositionOf(static_cast<CTreeMember *>(base->GetAt(18)));
      for (int i = 0; i < 20; ++i) list->Append(i == 18 ? other : base->GetAt(i), i == 19, 1);
      list->Append(nullptr, -1, -1);
      t.Axis(0).SetActualList(list);
    }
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
      EXPECT_EQ(dc.boxes[0].crFill, c.bin ? COLORREF(0xFFFFFF) : colors[18 % kCustomColorCount]);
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

// ---- lines ------------------------------------------------------------------------------

TEST(LegendLayout, EachTileIsPaddedToTheHeightOfItsCharts) {
  struct Case {
    const char *name;
    Shape shape;
    int storedTile1;  // the row chart map's height of the second tile; 0 none
    std::vector<Line> lines;
  };
  // Rows are 20 high; a tile without a stored height is 300.
  const Case cases[] = {
      {"two tiles: a heading, two entries and a gap of 300 - 60",
       kTwoTiles,
       0,
       {{0, -1, 20, 1, -1, 0}, {0, 0, 20, 0, -1, 0}, {1, 1, 20, 0, -1, 0}, {1, 1, 240, 0, 0, 0},
        {2, -1, 20, 1, -1, 0}, {2, 2, 20, 0, -1, 0}, {3, 3, 20, 0, -1, 0}, {3, 3, 240, 0, 0, 0}}},
      {"a stored tile height stays with its tile",
       kTwoTiles,
       400,
       {{0, -1, 20, 1, -1, 0}, {0, 0, 20, 0, -1, 0}, {1, 1, 20, 0, -1, 0}, {1, 1, 240, 0, 0, 0},
        {2, -1, 20, 1, -1, 0}, {2, 2, 20, 0, -1, 0}, {3, 3, 20, 0, -1, 0}, {3, 3, 340, 0, 0, 0}}},
      // The summary's own line takes the rest of the tile; no gap line
      // follows it.
      {"a group summary closes its tile",
       kTwoTilesWithSummaries,
       0,
       {{0, -1, 20, 1, -1, 0}, {0, 0, 20, 0, -1, 0}, {1, 1, 20, 0, -1, 0}, {2, 2, 240, 0, 0, 0},
        {3, -1, 20, 1, -1, 0}, {3, 3, 20, 0, -1, 0}, {4, 4, 20, 0, -1, 0}, {5, 5, 240, 0, 0, 0}}},
      // One level: a line above the tile for its label, the keys below it.
      {"one level", kOneLevel, 0,
       {{-1, -1, 20, 0, -1, 0}, {0, 0, 20, 0, -1, 0}, {1, 1, 20, 0, -1, 0}, {2, 2, 20, 0, -1, 0},
        {2, 2, 220, 0, 0, 0}}},
      // Two entries of 20 and their summary: the summary heads the legend
      // and pads the tile by 300 - 40.
      {"one level with a summary", kOneLevelWithSummary, 0,
       {{2, 2, 20, 0, -1, 0}, {0, 0, 20, 0, -1, 0}, {1, 1, 20, 0, -1, 0}, {2, 2, 260, 0, 0, 0}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Legends t;
    t.Build(c.shape);
    if (c.storedTile1) t.RowMap().SetAt(1, c.storedTile1);
    auto legend = t.MakeLegend();
    EXPECT_EQ(t.LayOut(*legend), c.lines);
  }
}

TEST(LegendLayout, TheSummariesAfterTheLastLineThatFitsStayInTheLegend) {
  struct Case {
    const char *name;
    bool oneLevel;
    std::vector<int> members;  // of the lines, in order
  };
  // Four entries, then a summary at level 0; the legend ends after three
  // lines.
  const Case cases[] = {
      {"one level: the summary's line follows", true, {0, 1, 2, 4}},
      {"more levels: none", false, {0, 0, 1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Legends t;
    if (c.oneLevel) {
      t.Nest(0, {"Road", "City", "Road", "City", "Bikes"}, 4);
    } else {
      t.TwoTilesWithSummaries();
    }
    auto legend = t.MakeLegend(50);
    std::vector<int> members;
    for (const Line &l : t.LayOut(*legend, 0, 50)) members.push_back(l.member);
    EXPECT_EQ(members, c.members);
  }
}

TEST(LegendLayout, AFirstTileTallerThanThePageKeepsItsGapFromInside) {
  // Six entries in one tile of 300, the first 40 with the tile's heading
  // line; the page shows it from entry 1: the gap keeps the room of entry
  // 0 that is not on the lines, 300 - 140 + 40.
  Legends t;
  t.Build(kOneTallTile);
  t.dc.m_bPageLayout = 1;
  auto legend = t.MakeLegend(150);
  const std::vector<Line> lines = t.LayOut(*legend, 1, 150);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), (Line{5, 5, 200, 0, 0, 0}));
  EXPECT_EQ(legend->GetFirst(), 1);
}

TEST(LegendLayout, LabelsAndKeysOfTwoTiles) {
  Legends t;
  t.TwoTiles();
  COLORREF colors[kCustomColorCount];
  for (int i = 0; i < kCustomColorCount; ++i) colors[i] = COLORREF(0x100000 * i + 7);
  t.doc->SetCustomColors(colors);
  t.doc->UpdatePalette();
  auto legend = t.MakeLegend();
  KeyDC dc;
  legend->Layout(&dc, CRect(0, 0, 500, Legends::kBig), 0, 0);
  // Each label 13 after its key box, at its level's indent; the second
  // tile starts at 300.
  const std::vector<sections_test::DrawnLabel> labels = {
      {13, 0, 20, 1, 1}, {28, 20, 20, 0, 1}, {28, 40, 20, 0, 1},
      {13, 300, 20, 1, 1}, {28, 320, 20, 0, 1}, {28, 340, 20, 0, 1}};
  EXPECT_EQ(legend->labels, labels);
  // The keys of each tile count from 0 as its chart's series do.
  std::vector<COLORREF> fills;
  for (const KeyDC::Box &box : dc.boxes) fills.push_back(box.crFill);
  EXPECT_EQ(fills, (std::vector<COLORREF>{colors[0], colors[0], colors[1], colors[0], colors[0], colors[1]}));
  EXPECT_EQ(dc.boxes[1].rect, CRect(11, 26, 19, 34));
}

TEST(LegendLayout, NoKeyBoxesForChartsOfOneRowOr3DBars) {
  struct Case {
    const char *name;
    int type;
    BOOL singleRow;
    size_t boxes;
  };
  const Case cases[] = {
      {"a bar chart", CHART_SIMPLE_BAR, 0, 6},
      {"a chart of one row", CHART_SIMPLE_BAR, 1, 0},
      {"a 3-D bar chart", CHART_3DBAR, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Legends t;
    t.TwoTiles();
    charttiles_test::FakeChart chart(c.type, c.singleRow);
    t.frame.SetChart(&chart);
    auto legend = t.MakeLegend();
    KeyDC dc;
    legend->Layout(&dc, CRect(0, 0, 500, Legends::kBig), 0, 0);
    EXPECT_EQ(dc.boxes.size(), c.boxes);
    // Without a key the label keeps its place.
    EXPECT_EQ(legend->labels.at(1).x, c.boxes ? 28 : 15);
    t.frame.SetChart(nullptr);
  }
}

TEST(LegendLayout, AMeasureLegendShowsTheDimensionLineAboveItsKeys) {
  Legends t;
  t.Measures();
  auto legend = t.MakeLegend();
  const CString dimension = GetDimensionLineLabel(t.doc.get());
  ASSERT_FALSE(dimension.IsEmpty());
  const std::vector<Line> lines = t.LayOut(*legend);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), (Line{-1, -1, 20, 0, -1, 0}));
  // Drawn at the legend's origin, once, and only while that line is drawn.
  int shown = 0;
  for (const auto &text : t.dc.texts) shown += text.text == static_cast<const char *>(dimension);
  EXPECT_EQ(shown, 1);
  CString special;
  EXPECT_FALSE(legend->GetSpecialLabel(special));
}

TEST(LegendLayout, AFirstIndexGoesBackTo0WhenAllTilesFit) {
  // Two tiles of 300, laid out from entry 2; the first index kept.
  auto firstAfterLayout = [](BOOL pageLayout, int height) {
    Legends t;
    t.TwoTiles();
    t.dc.m_bPageLayout = pageLayout;
    auto legend = t.MakeLegend(height);
    const std::vector<Line> lines = t.LayOut(*legend, 2, height);
    EXPECT_EQ(lines.front().member, legend->GetFirst());
    return legend->GetFirst();
  };
  EXPECT_EQ(firstAfterLayout(0, 601), 0) << "all fit";
  EXPECT_EQ(firstAfterLayout(0, 600), 2) << "they do not";
  EXPECT_EQ(firstAfterLayout(1, 1000), 2) << "pages keep their first row";
}

TEST(LegendLayout, ByPagesATileStartedOnAnEarlierPageMustEndOnThisOne) {
  struct Case {
    const char *name;
    BOOL pageLayout;
    int current, bottom;
    BOOL place;
  };
  // The section starts at entry 0: the second tile (entries 2 and 3) runs
  // from 300 to 600.
  const Case cases[] = {
      {"a tile that ends below the page", 1, 2, 599, 0},
      {"a tile that ends on it", 1, 2, 600, 1},
      {"the tile the section starts with", 1, 0, 10, 1},
      {"no tile", 1, 4, 100000, 0},
      {"not by pages", 0, 2, 10, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Legends t;
    t.TwoTiles();
    t.dc.m_bPageLayout = c.pageLayout;
    auto legend = t.MakeLegend();
    legend->GetAxis()->MoveTo(c.current, 0);
    EXPECT_EQ(legend->CanPlace(&t.dc, CRect(0, 0, 500, c.bottom)), c.place);
  }
}

TEST(LegendLayout, CellRectanglesSpanTheLegend) {
  Legends t;
  t.TwoTiles();
  auto legend = t.MakeLegend();
  t.RowMap().SetAt(CLegendLayout::kHeaderKey, 200);
  t.LayOut(*legend);
  CRect rect;
  // The data line of entry 2 follows the first tile and the heading.
  EXPECT_TRUE(legend->GetCellRect(&t.dc, 2, 0, &rect, FALSE));
  EXPECT_EQ(rect, CRect(0, 320, 200, 340));
  EXPECT_TRUE(legend->GetCellRect(&t.dc, 2, 1, &rect, FALSE));
  EXPECT_EQ(rect, CRect(0, 300, 200, 320));
  EXPECT_FALSE(legend->GetCellRect(&t.dc, 9, 0, &rect, FALSE));
  EXPECT_EQ(rect, CRect(0, 0, 0, 0));
}

// ---- walks over the whole axis ------------------------------------------------------------

TEST(LegendLayout, WithoutEntries) {
  Legends t;
  auto legend = t.MakeLegend();
  EXPECT_TRUE(t.LayOut(*legend).empty());
  EXPECT_EQ(legend->GetFitCount(0, FALSE, &t.dc), 1);
  EXPECT_EQ(legend->GetFitCount(0, TRUE, &t.dc), 1);
  EXPECT_EQ(legend->GetZoomPercent(CRect(0, 0, 10, 300), 0, 0), 100);
  CArray<int, int> breaks;
  EXPECT_EQ(legend->Paginate(&t.dc, CRect(0, 0, 10, 100), breaks, 0, 0, 0), 0);
  EXPECT_EQ(breaks.GetSize(), 0);
}

TEST(LegendLayout, FitCountsGoInTileSteps) {
  struct Case {
    const char *name;
    int height;
    BOOL backwards;
    int storedTile0;
    int fit;
  };
  // Forwards the entry closing a tile takes the rest of it: entries 0 and
  // 1 take 40 and 260, entries 2 and 3 as much again. Backwards only the
  // last tile's entries are counted, its first (40) once more.
  const Case cases[] = {
      {"everything", 1000, 0, 0, 4},
      {"the second tile's heading but not its entry", 320, 0, 0, 2},
      {"not the whole first tile", 299, 0, 0, 1},
      {"a stored tile height", 399, 0, 400, 1},
      {"the last tile", 1000, 1, 0, 2},
      {"its last entry", 80, 1, 0, 1},
      {"nothing fits: still one", 50, 1, 0, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Legends t;
    t.TwoTiles();
    if (c.storedTile0) t.RowMap().SetAt(0, c.storedTile0);
    auto legend = t.MakeLegend(c.height);
    EXPECT_EQ(legend->GetFitCount(c.backwards ? 3 : 0, c.backwards, &t.dc), c.fit);
  }
}

TEST(LegendLayout, ZoomFitsEveryTile) {
  Legends t;
  t.TwoTiles();
  auto legend = t.MakeLegend();
  EXPECT_EQ(legend->GetZoomPercent(CRect(0, 0, 10, 300), 0, 0), 50);
  EXPECT_EQ(legend->GetZoomPercent(CRect(0, 0, 10, 300), 150, 0), 40);
  t.RowMap().SetAt(1, 900);
  EXPECT_EQ(legend->GetZoomPercent(CRect(0, 0, 10, 300), 0, 0), 25);
}

TEST(LegendLayout, PageBreaks) {
  struct Case {
    const char *name;
    Shape shape;
    int height;
    DWORD options;
    int trailer;
    std::vector<int> breaks;
  };
  // One tile of six entries: the first takes 40 (with the tile's heading
  // line), the others 20; the page's room starts without the first entry
  // once more. Two tiles of 300 with entries of 40 and 20.
  const Case cases[] = {
      {"a tile taller than the page", kOneTallTile, 100, 0, 0, {0, 2}},
      {"a smaller page", kOneTallTile, 60, 0, 0, {0, 1, 4}},
      {"a page smaller than any entry holds one", kOneTallTile, 10, 0, 0, {0, 1, 2, 3, 4, 5}},
      {"a page of no height holds one", kOneTallTile, 0, 0, 0, {0, 1, 2, 3, 4, 5}},
      {"a repeated trailer", kOneTallTile, 100, LAYOUT_ROW_TRAILER, 30, {0, 1, 5}},
      {"a trailer on the first page only", kOneTallTile, 100, 0, 30, {0, 1}},
      {"each tile split", kTwoTiles, 100, 0, 0, {0, 2}},
      {"tiles packed on a page", kTwoTiles, 600, 0, 0, {0}},
      {"a tile per page", kTwoTiles, 599, 0, 0, {0, 2}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Legends t;
    t.Build(c.shape);
    auto legend = t.MakeLegend();
    CArray<int, int> breaks;
    const int pages = legend->Paginate(&t.dc, CRect(0, 0, 10, c.height), breaks, c.options, 0, c.trailer);
    std::vector<int> got;
    for (int i = 0; i < breaks.GetSize(); ++i) got.push_back(breaks[i]);
    EXPECT_EQ(got, c.breaks);
    EXPECT_EQ(pages, int(c.breaks.size()));
  }
}

}  // namespace
