// The legend of a compound chart over nests of sample-cube categories: the
// indented lines of each row tile with their key boxes and gap lines, the
// legend width, and the walks in tile steps (fit count, zoom, page breaks).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "LegendLayout.h"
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

}  // namespace
