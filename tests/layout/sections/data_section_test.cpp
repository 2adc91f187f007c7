// The data section over the sample report: three product rows by three
// year columns, the label sections' lines added directly. It draws every
// cell's text in the rectangle its lines give (hash signs where a number
// does not fit), draws grid lines between the lines, combines the lines'
// spans into cell rectangles, measures cells and fits the view's extent
// maps without ever lowering them; a data section whose frame made no label
// sections answers nothing and draws only its outline. On crossed rows, the
// pens of label cell edges and grid lines follow the groups.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AxisMap.h"
#include "DataSection.h"
#include "FinancialLayout.h"
#include "Datagrid/axis/report_axes_fixture.h"
#include "LabelSection.h"
#include "MainDoc.h"
#include "MainView.h"
#include "MeasuringDC.h"
#include "SectionFrame.h"
#include "StandardLayout.h"
#include "XAxis.h"

namespace {

using axes_test::Names;
using sections_test::MeasuringDC;

class Grid : public axes_test::Axes {
public:
  static constexpr int kRowExtent = 20;
  static constexpr int kWidth = 1000, kHeight = 500;

  // Rows of products, or of products within product lines when crossed.
  // The frame has its view before it makes its sections.
  explicit Grid(bool crossed = false, bool financial = false) {
    if (crossed)
      Cross(0, {"Bikes", "Parts"}, {"Road", "City"});
    else
      Line(0, {"Road", "City", "Bikes"}, 2);
    Line(1, {"2024", "2025", "Years"}, 2);
    frame.SetView(doc->GetMainView());
    frame.BindDocument();
    frame.AttachAxisMaps(new CAxisMapSet(doc.get()), 1);
    frame.m_pRowLabels = financial ? static_cast<CXSection *>(new CXFinancialLayout(0, &frame))
                                   : new CXStandardLayout(0, &frame);
    frame.m_pColLabels = new CXStandardLayout(1, &frame);
    frame.m_pData = new CXDataSection(&frame, &rows(), &columns());
    for (CXSection *pSection : {frame.m_pRowLabels, frame.m_pColLabels, frame.m_pData})
      pSection->SetAxisMaps(frame.GetAxisMaps());
    data().m_rect = CRect(0, 0, kWidth, kHeight);
    frame.MeasureFont(&dc);
  }
  CXLabelSection &rows() { return *static_cast<CXLabelSection *>(frame.m_pRowLabels); }
  CXLabelSection &columns() { return *static_cast<CXLabelSection *>(frame.m_pColLabels); }
  CXDataSection &data() { return *static_cast<CXDataSection *>(frame.m_pData); }

  // One group of roots on an axis, the years from their own dimension.
  void Line(int axis, const Names &names, int summary) {
    CNestingGroup *group = Group(0);
    for (size_t i = 0; i < names.size(); ++i) {
      const bool year = axis == 1;
      group->AppendRoot(NewTreeMember(Category(names[i], year ? "Years" : "Products"), int(i) == summary));
    }
    EXPECT_NE(Axis(axis).CreateNestFor(group), nullptr);
  }
  // Lines for the entries 0, 1, ... with these extents, as a layout adds
  // them.
  static void AddLines(CDC &dc, CXLabelSection &section, const std::vector<int> &extents) {
    int position = 0;
    for (int i = 0; i < int(extents.size()); ++i) {
      section.GetAxis()->MoveTo(i, position);
      section.AddLine(&dc, i, 0, extents[i], 1);
      position += extents[i];
    }
  }
  std::string CellText(int row, int column) {
    CString text;
    doc->GetCellText(text, row, column, 0, 0, nullptr, nullptr, 0);
    return static_cast<const char *>(text);
  }
  CMainView &View() { return *doc->GetMainView(); }
  int Stored(int axis, int key) {
    int value = -1;
    View().GetCrosstabExtentMap(axis)->Lookup(key, value);
    return value;
  }

  CSectionFrame frame;
  MeasuringDC dc;
};

TEST(DataSection, DrawsEachCellsTextInTheRectangleOfItsLines) {
  Grid g;
  const std::vector<int> widths = {90, 40, 60};
  Grid::AddLines(g.dc, g.rows(), {Grid::kRowExtent, Grid::kRowExtent, Grid::kRowExtent});
  Grid::AddLines(g.dc, g.columns(), widths);
  g.data().Draw(&g.dc, g.data().m_rect);

  std::vector<MeasuringDC::Text> expected;
  for (int r = 0, y = 0; r < 3; ++r, y += Grid::kRowExtent)
    for (int c = 0, x = 0; c < 3; x += widths[c], ++c) {
      std::string text = g.CellText(r, c);
      if (text.empty()) continue;
      // The text rectangle is the cell less 4 on each side, 2 further down.
      const CRect rect(x + 4, y + 4, x + widths[c] - 4, y + Grid::kRowExtent - 2);
      if (MeasuringDC::Width(int(text.size())) > rect.Width()) text.assign(CXSection::kOverflowLength, '#');
      expected.push_back({text, 0, rect});
    }
  ASSERT_EQ(g.dc.texts.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(g.dc.texts[i].text, expected[i].text) << i;
    EXPECT_EQ(g.dc.texts[i].rect, expected[i].rect) << i;
  }
  // The sample's numbers overflow the narrow middle column only.
  int overflowing = 0;
  for (const MeasuringDC::Text &t : g.dc.texts) overflowing += t.text[0] == '#';
  EXPECT_EQ(overflowing, 3);
}

TEST(DataSection, ABlankLineShowsSpanCellsAndHighlightedLinesLeaveNoStateBehind) {
  Grid g;
  Grid::AddLines(g.dc, g.rows(), {20, 20, 20});
  Grid::AddLines(g.dc, g.columns(), {90, 90, 90});
  // The second row line becomes the first entry's blank line; the first
  // is highlighted.
  CPtrList &lines = const_cast<CPtrList &>(g.rows().GetLines());
  POSITION pos = lines.GetHeadPosition();
  auto *first = static_cast<CXLabelLine *>(lines.GetNext(pos));
  auto *blank = static_cast<CXLabelLine *>(lines.GetNext(pos));
  blank->nMember = 0;
  blank->nData = -1;
  blank->nBlank = 1;
  first->bHighlight = 1;
  const int saved = g.dc.GetSavedCount();
  g.data().Draw(&g.dc, g.data().m_rect);
  EXPECT_EQ(g.dc.GetSavedCount(), saved);
  EXPECT_NE(g.data().m_pCombinedFormat, nullptr);
  std::vector<int> tops;
  for (const MeasuringDC::Text &t : g.dc.texts) tops.push_back(t.rect.top);
  // Texts on the first and third row lines only (those the sample has).
  for (int top : tops) EXPECT_TRUE(top == 4 || top == 44) << top;
  EXPECT_FALSE(tops.empty());
}

TEST(DataSection, DrawsGridLinesBetweenTheLinesWithinTheContent) {
  Grid g;
  Grid::AddLines(g.dc, g.rows(), {20, 30, 25});
  Grid::AddLines(g.dc, g.columns(), {90, 120, 60});
  g.data().Draw(&g.dc, g.data().m_rect);
  const COLORREF grid = 0xAAAAAA;
  std::vector<MeasuringDC::Segment> lines;
  for (const MeasuringDC::Segment &s : g.dc.segments)
    if (s.crPen == grid) lines.push_back(s);
  const std::vector<MeasuringDC::Segment> expected = {{{0, 20}, {270, 20}, grid},
                                                      {{0, 50}, {270, 50}, grid},
                                                      {{90, 0}, {90, 75}, grid},
                                                      {{210, 0}, {210, 75}, grid}};
  EXPECT_EQ(lines, expected);

  // Without data grid lines only the outline is drawn.
  g.dc.Forget();
  g.frame.m_bDataGrid = 0;
  g.data().Draw(&g.dc, g.data().m_rect);
  for (const MeasuringDC::Segment &s : g.dc.segments) EXPECT_NE(s.crPen, grid);
}

TEST(DataSection, GridLinesDoNotCrossRowLabelsPlacedAmongTheColumns) {
  Grid g;
  // The row labels float before the second column.
  g.frame.m_nFloatingRowBoundary = 1;
  g.rows().m_pFloatPartner = &g.columns();
  g.columns().m_rect = CRect(0, 0, Grid::kWidth, 50);
  const int left = g.rows().GetOffsetX(&g.dc), right = left + g.rows().GetWidth(&g.dc, 0);
  ASSERT_GT(left, 0);
  ASSERT_GT(right, left);
  // The columns as a layout places them: the first as wide as the labels'
  // offset, the gap, two more.
  int position = 0;
  for (int i = 0; i < 3; ++i) {
    g.columns().AddFloatingGap(&g.dc, i, position, 1);
    const int extent = i == 0 ? left : 100;
    g.columns().GetAxis()->MoveTo(i, position);
    g.columns().AddLine(&g.dc, i, 0, extent, 1);
    position += extent;
  }
  ASSERT_EQ(position, right + 200);
  Grid::AddLines(g.dc, g.rows(), {20, 20});
  g.data().Draw(&g.dc, g.data().m_rect);
  const COLORREF grid = 0xAAAAAA;
  std::vector<MeasuringDC::Segment> lines;
  for (const MeasuringDC::Segment &s : g.dc.segments)
    if (s.crPen == grid) lines.push_back(s);
  // No line at the gap's edges; the row line in two pieces around it.
  const std::vector<MeasuringDC::Segment> expected = {
      {{0, 20}, {left, 20}, grid}, {{right, 20}, {position, 20}, grid}, {{right + 100, 0}, {right + 100, 40}, grid}};
  EXPECT_EQ(lines, expected);
}

TEST(DataSection, RowLinesInsideAGroupTakeTheDetailPen) {
  // (Bikes, Road), (Bikes, City), (Parts, Road), (Parts, City): a new outer
  // group starts at the third row.
  const COLORREF grid = 0xAAAAAA, detail = 0xC0C0C0;
  for (BOOL detailGrid : {1, 0}) {
    Grid g(true);
    g.frame.m_bRowDetailGrid = detailGrid;
    Grid::AddLines(g.dc, g.rows(), {20, 20, 20, 20});
    Grid::AddLines(g.dc, g.columns(), {100});
    g.data().Draw(&g.dc, g.data().m_rect);
    std::vector<MeasuringDC::Segment> lines;
    for (const MeasuringDC::Segment &s : g.dc.segments)
      if (s.crPen == grid || s.crPen == detail) lines.push_back(s);
    std::vector<MeasuringDC::Segment> expected = {{{0, 40}, {100, 40}, grid}};
    if (detailGrid) expected = {{{0, 20}, {100, 20}, detail}, {{0, 40}, {100, 40}, grid}, {{0, 60}, {100, 60}, detail}};
    EXPECT_EQ(lines, expected) << detailGrid;
  }
}

TEST(DataSection, FinancialRowLinesAreRuledByLevelOrBySummaryHeading) {
  const COLORREF grid = 0xAAAAAA;
  // Four row lines 20 high: levels 1, 0, 1, 0; the last a summary heading.
  struct Case {
    const char *name;
    BOOL skip, showSummaryRow, detailGrid;
    std::vector<int> ys;
  } cases[] = {
      {"skipped summaries: a level line not above its predecessor's level", 1, 1, 1, {40}},
      {"summaries hidden: that line and the kept heading", 0, 0, 1, {40, 60}},
      {"summaries kept and shown: the heading line", 0, 1, 1, {60}},
      {"no detail grid, skipped summaries", 1, 1, 0, {}},
      {"no detail grid, kept summaries", 0, 0, 0, {60}},
  };
  for (const Case &c : cases) {
    Grid g(false, true);
    ASSERT_FALSE(g.frame.IsStandardLayout());
    static_cast<CXFinancialLayout &>(g.rows()).SetSkipSummaries(c.skip);
    EXPECT_EQ(g.frame.GetFinancialMode(), c.skip) << c.name;
    g.frame.m_bShowSummaryRow = c.showSummaryRow;
    g.frame.m_bRowDetailGrid = c.detailGrid;
    Grid::AddLines(g.dc, g.rows(), {20, 20, 20, 20});
    Grid::AddLines(g.dc, g.columns(), {100});
    const int levels[] = {1, 0, 1, 0};
    int i = 0;
    CPtrList &lines = const_cast<CPtrList &>(g.rows().GetLines());
    for (POSITION pos = lines.GetHeadPosition(); pos; ++i) {
      auto *line = static_cast<CXLabelLine *>(lines.GetNext(pos));
      line->nLevel = int16_t(levels[i]);
      line->nSpanLevel = int16_t(i == 3 ? 0 : -1);
    }
    g.data().Draw(&g.dc, g.data().m_rect);
    std::vector<int> ys;
    for (const MeasuringDC::Segment &s : g.dc.segments)
      if (s.crPen == grid && s.from.y == s.to.y) ys.push_back(s.from.y);
    EXPECT_EQ(ys, c.ys) << c.name;
  }
}

TEST(SectionPens, ALabelCellOfANestedEntryTakesItsGroupsStartAndEndPens) {
  // (Bikes, Road), (Bikes, City), (Parts, Road), (Parts, City): the top edge
  // of a group's first entry and the bottom edge of its last take the grid
  // pen, the edges inside a group the detail pen (none when it is off).
  const COLORREF grid = 0xAAAAAA, detail = 0xC0C0C0, none = 0;
  struct Case {
    int entry;
    BOOL detailGrid;
    COLORREF top, bottom;
  } cases[] = {{0, 1, grid, detail}, {1, 1, detail, grid}, {2, 1, grid, detail},
               {3, 1, detail, grid}, {0, 0, grid, none},   {1, 0, none, grid}};
  for (const Case &c : cases) {
    Grid g(true);
    g.frame.m_bRowDetailGrid = c.detailGrid;
    CXSection &rows = g.rows();
    rows.m_nFixedWidth = rows.m_nFixedHeight = 200;
    g.rows().GetAxis()->MoveTo(c.entry, 0);
    CRect cell(0, 20, 100, 40);
    rows.DrawCell(&g.dc, cell, 0, 0, 1, 1, g.rows().GetAxis(), 0, 0);
    std::vector<MeasuringDC::Segment> expected;
    if (c.top != none) expected.push_back({{0, 20}, {100, 20}, c.top});
    if (c.bottom != none) expected.push_back({{0, 40}, {100, 40}, c.bottom});
    EXPECT_EQ(g.dc.segments, expected) << c.entry << " " << c.detailGrid;
  }
}

TEST(DataSection, CombinesTheRowsVerticalAndTheColumnsHorizontalSpan) {
  Grid g;
  Grid::AddLines(g.dc, g.rows(), {20, 30, 25});
  Grid::AddLines(g.dc, g.columns(), {90, 120, 60});
  CRect content;
  g.data().GetContentExtent(&g.dc, &content, 0);
  EXPECT_EQ(content, CRect(0, 0, 270, 75));
  struct Case {
    int row, column;
    CRect rect;
  } cases[] = {{0, 0, {0, 0, 90, 20}}, {1, 2, {210, 20, 270, 50}}, {2, 1, {90, 50, 210, 75}}};
  for (const Case &c : cases) {
    CRect rect;
    EXPECT_TRUE(g.data().GetCellRect(&g.dc, c.row, c.column, &rect, 0));
    EXPECT_EQ(rect, c.rect) << c.row << "," << c.column;
  }
  // Clipped to a section smaller than the content.
  g.data().m_nFixedWidth = 100;
  CRect clipped;
  g.data().GetCellRect(&g.dc, 1, 1, &clipped, 1);
  EXPECT_EQ(clipped, CRect(90, 20, 100, 50));
}

TEST(DataSection, MeasuresACellWithRoomForOneMoreCharacter) {
  Grid g;
  // The cell font is the report's default font, 13 high; a cell without a
  // format of its own is measured with the default format's font.
  for (int c = 0; c < 3; ++c) {
    const std::string text = g.CellText(0, c);
    EXPECT_EQ(g.data().MeasureCell(&g.dc, 0, c), CSize(MeasuringDC::Width(int(text.size()) + 1) + 8, 13 + 8)) << c;
  }
  // An empty text still measures the "_".
  EXPECT_EQ(g.data().MeasureCell(&g.dc, 7, 0), CSize(8 + MeasuringDC::Width(1), 8 + 13));
}

TEST(DataSection, TheAutomaticFitRaisesExtentsButNeverLowersThem) {
  Grid g;
  const int width0 = g.data().MeasureCell(&g.dc, 0, 0).cx;
  ASSERT_GT(width0, 10);
  CMainView::CExtentMap &columns = *g.View().GetCrosstabExtentMap(1);
  CMainView::CExtentMap &rows = *g.View().GetCrosstabExtentMap(0);
  g.A().GetMember(1, 2, 0)->SetExtent(1, 200);
  columns.SetAt(0, 500);
  columns.SetAt(1, 10);
  rows.SetAt(0, 400);
  EXPECT_EQ(g.data().AutoFitRowCells(&g.dc, 0), 13 + 8);
  EXPECT_EQ(g.Stored(1, 0), 500);
  EXPECT_EQ(g.Stored(1, 1), g.data().MeasureCell(&g.dc, 0, 1).cx);
  // Narrower than the member's own extent: nothing stored.
  EXPECT_EQ(g.Stored(1, 2), -1);
  g.data().AutoFitCells(&g.dc, 0);
  EXPECT_EQ(g.Stored(0, 0), 400);
  EXPECT_EQ(g.Stored(1, 0), 500);
}

TEST(DataSection, WithoutLabelSectionsAnswersNothingAndDrawsOnlyItsOutline) {
  Grid g;
  CXDataSection lone(&g.frame, nullptr, nullptr);
  lone.SetAxisMaps(g.frame.GetAxisMaps());
  CRect rect(1, 2, 3, 4);
  EXPECT_FALSE(lone.GetCellRect(&g.dc, 0, 0, &rect, 1));
  lone.GetContentExtent(&g.dc, &rect, 0);
  EXPECT_TRUE(rect.IsRectNull());
  lone.Draw(&g.dc, CRect(0, 0, 100, 100));
  EXPECT_TRUE(g.dc.texts.empty());
  EXPECT_EQ(g.dc.segments.size(), 4u);
  EXPECT_EQ(lone.AutoFitRowCells(&g.dc, 0), 0);
}

}  // namespace
