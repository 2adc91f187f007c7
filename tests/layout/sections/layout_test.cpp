// The standard and financial label layouts over nests of sample-cube
// categories: which lines a layout makes, where it draws the labels, and
// the walks over the whole axis (fit count, page breaks, zoom).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AxisMap.h"
#include "Blank.h"
#include "Datagrid/axis/report_axes_fixture.h"
#include "FinancialLayout.h"
#include "LayoutFixture.h"
#include "MainDoc.h"
#include "MainView.h"
#include "MeasuringDC.h"
#include "SectionFrame.h"
#include "StandardLayout.h"
#include "XAxis.h"
#include "ZRCategory.h"

namespace {

using axes_test::Names;

using sections_test::DrawnLabel;
using sections_test::Line;
using sections_test::Lines;
using sections_test::Recording;

using Standard = Recording<CXStandardLayout>;
using Financial = Recording<CXFinancialLayout>;

// Where the line of an entry (not one of its blank lines) starts along the
// axis; -1 when it has none.
int Offset(const std::vector<Line> &lines, int member) {
  int offset = 0;
  for (const Line &l : lines) {
    if (l.member == member && l.blank == 0) return offset;
    offset += l.extent;
  }
  return -1;
}

int Sum(const std::vector<Line> &lines) {
  int sum = 0;
  for (const Line &l : lines) sum += l.extent;
  return sum;
}

using Layouts = sections_test::LayoutFixture;

// ---- extents ----------------------------------------------------------------------------

TEST(XAxis, DefaultExtentsFollowTheFontHeight) {
  struct Case {
    const char *name;
    int rowHeight;  // the frame's default cell height; -1: measured from the report's default font
    bool viewDC;    // the view has a device context to measure member fonts on
    int column, row, rowLabelColumn, columnHeaderRow;
  };
  // Column 6 x h x 1.33 truncated, row h + 10, row-label column as a
  // column, header row (h + 8) x 2.
  const Case cases[] = {
      {"a font 10 high", 10, false, 79, 20, 79, 36},
      {"the report's default font (height -13)", -1, false, 103, 23, 103, 42},
      // Rows measure their members' font (the report's default) when they can.
      {"member fonts measured", 10, true, 79, 23, 79, 36},
      // Not measured yet: the fallbacks.
      {"no font", -100, false, 100, 20, 80, 30},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Layouts t;
    t.Flat(0, 2);
    t.Flat(1, 2);
    if (c.rowHeight == -1) {
      t.frame.MeasureFont(&t.dc);
    } else {
      t.frame.m_nDefaultRowHeight = c.rowHeight;
      t.frame.m_nDefaultColumnWidth = 6 * c.rowHeight;
    }
    if (c.viewDC) t.doc->GetMainView()->SetMeasuringDC(&t.dc);
    auto rows = t.Make<Standard>(0);
    auto columns = t.Make<Standard>(1);
    EXPECT_EQ(columns->GetAxis()->DefaultExtent(0), c.column);
    EXPECT_EQ(rows->GetAxis()->DefaultExtent(0), c.row);
    EXPECT_EQ(rows->GetAxis()->DefaultHeaderExtent(), c.rowLabelColumn);
    EXPECT_EQ(columns->GetAxis()->DefaultHeaderExtent(), c.columnHeaderRow);
    // Members without an extent of their own take the defaults.
    EXPECT_EQ(columns->GetAxis()->GetExtent(1, 0, 0), c.column);
    EXPECT_EQ(rows->GetAxis()->GetExtent(1, 0, 0), c.row);
    EXPECT_EQ(rows->GetAxis()->GetHeaderExtent(), c.rowLabelColumn);
  }
}

TEST(XAxis, EntryExtents) {
  Layouts t;
  t.Flat(0, 3);
  t.A().GetMember(0, 0, AXIS_LIST_DISPLAYED)->SetExtent(0, 40);
  auto rows = t.Make<Standard>(0);
  CXAxis &axis = *rows->GetAxis();
  struct Case {
    const char *name;
    int index;
    bool map;
    int extent;
  };
  const Case cases[] = {
      {"own extent", 0, false, 40},
      {"default", 1, false, 20},
      {"no member answers 18", 3, false, 18},
      {"negative index answers 18", -1, false, 18},
      {"the view's extent wins at level 0", 1, true, 55},
      {"an entry the map lacks keeps its own", 0, true, 40},
      // Key -1 of the map is the header, never an entry.
      {"no member with a map", -1, true, 18},
  };
  CExtentMap map;
  map.SetAt(1, 55);
  map.SetAt(CXAxis::kHeaderKey, 300);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    axis.SetExtentMap(c.map ? &map : nullptr);
    EXPECT_EQ(axis.GetExtent(c.index, 0, 0), c.extent);
  }
}

TEST(XAxis, HeaderExtents) {
  Layouts t;
  t.Cross(0, {"Bikes", "Parts"}, {"Road", "City"});
  auto rows = t.Make<Standard>(0);
  CXAxis &axis = *rows->GetAxis();
  // Two label columns of the default width.
  EXPECT_EQ(axis.GetHeaderExtent(), 2 * 79);
  // The axes count levels from the outermost member.
  auto axesLevel = [&](int level) { return ToAxesLevel(&t.A(), 0, 0, level, AXIS_LIST_DISPLAYED); };
  // A header extent waiting in the section is stored on the nesting level
  // by the next level-0 query, once.
  t.A().SetNestLevelValue(0, 0, axesLevel(1), 30, AXIS_LIST_DISPLAYED);
  rows->m_nPendingRowExtent = 90;
  EXPECT_EQ(axis.GetLevelExtent(0, 0), 90);
  EXPECT_EQ(rows->m_nPendingRowExtent, -1);
  EXPECT_EQ(t.A().GetNestLevelValue(0, 0, axesLevel(0), AXIS_LIST_DISPLAYED), 90);
  EXPECT_EQ(axis.GetHeaderExtent(), 90 + 30);
  // The view's fitted header extent (key -1) stands for level 0.
  CExtentMap map;
  map.SetAt(CXAxis::kHeaderKey, 120);
  axis.SetExtentMap(&map);
  EXPECT_EQ(axis.GetLevelExtent(0, 0), 120);
  EXPECT_EQ(axis.GetLevelExtent(0, 1), 30);
  // Sums are held to 32 bits.
  t.A().SetNestLevelValue(0, 0, axesLevel(1), 2000000000, AXIS_LIST_DISPLAYED);
  map.SetAt(CXAxis::kHeaderKey, 2000000000);
  EXPECT_EQ(axis.GetHeaderExtent(), INT32_MAX);
}

// ---- the standard layout ------------------------------------------------------------------

TEST(StandardLayout, AFirstIndexGoesBackTo0WhenAllEntriesFit) {
  struct Case {
    const char *name;
    BOOL pageLayout;
    int height;
    int first;
  };
  // Four rows of 20.
  const Case cases[] = {
      {"all fit", 0, 80, 0},
      {"one does not fit", 0, 79, 2},
      {"a device context that lays out by pages keeps it", 1, 80, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Layouts t;
    t.Flat(0, 4);
    t.dc.m_bPageLayout = c.pageLayout;
    auto rows = t.Make<Standard>(0, c.height);
    rows->Layout(&t.dc, CRect(0, 0, 500, c.height), 2, 0);
    EXPECT_EQ(rows->GetFirst(), c.first);
    const std::vector<Line> lines = Lines(*rows);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front().member, c.first);
    EXPECT_EQ(lines.back().member, 3);
  }
}

TEST(StandardLayout, AnOuterLabelIsDrawnOnceOverItsGroupAndItsBlankLines) {
  Layouts t;
  // Two groups of three entries at level 1; the member at level 0 of the
  // second entry has a blank line of 25 after it.
  t.Cross(0, {"Bikes", "Parts"}, {"Road", "City", "Wheels"});
  t.AddBlank(0, 1);
  auto rows = t.Make<Standard>(0);
  rows->Layout(&t.dc, CRect(0, 0, 500, Layouts::kBig), 0, 0);
  const std::vector<Line> lines = Lines(*rows);
  // Six entry lines of 20 and the blank lines, in order.
  int blanks = 0;
  for (const Line &l : lines) {
    if (l.blank) {
      EXPECT_EQ(l.extent, 25);
      EXPECT_EQ(l.data, -1);
      ++blanks;
    } else {
      EXPECT_EQ(l.extent, 20);
      EXPECT_EQ(l.data, l.member);
    }
  }
  ASSERT_GT(blanks, 0);
  ASSERT_EQ(int(lines.size()), 6 + blanks);
  for (int i = 1; i < 6; ++i) EXPECT_GT(Offset(lines, i), Offset(lines, i - 1));
  // Level 1 is the first label column (79 wide), level 0 the second. Each
  // level-1 label is drawn once, when its group's last entry is laid out,
  // from the group's first line to the end of its last line and blank lines.
  const int second = Offset(lines, 3);
  EXPECT_GT(second, 3 * 20);
  EXPECT_EQ(rows->LabelsAt(1), (std::vector<DrawnLabel>{{0, 0, second, 1, 1}, {0, second, Sum(lines) - second, 1, 1}}));
  std::vector<DrawnLabel> inner;
  for (int i = 0; i < 6; ++i) inner.push_back({79, Offset(lines, i), 20, 0, 1});
  EXPECT_EQ(rows->LabelsAt(0), inner);
  // The walk ends on the last entry, past its blank lines.
  EXPECT_EQ(rows->GetAxis()->GetCurrent(), 5);
}

// Positions past 65,535 (a tall section) keep their value: the second
// group's label starts where its first entry does.
TEST(StandardLayout, AnOuterLabelFarDownStartsWhereItsGroupStarts) {
  Layouts t;
  t.Cross(0, {"Bikes", "Parts"}, {"Road", "City", "Wheels"});
  auto rows = t.Make<Standard>(0);
  t.Extents(*rows, {30000, 30000, 30000, 20, 20, 20});
  rows->Layout(&t.dc, CRect(0, 0, 500, Layouts::kBig), 0, 0);
  EXPECT_EQ(rows->LabelsAt(1), (std::vector<DrawnLabel>{{0, 0, 90000, 1, 1}, {0, 90000, 60, 1, 1}}));
}

TEST(StandardLayout, LabelRectanglesSpanTheirGroup) {
  // Rows 20 high, columns 79 wide, blank lines 25; label columns 79 wide,
  // header rows 36 high.
  for (int orientation : {0, 1}) {
    SCOPED_TRACE(testing::Message() << "orientation " << orientation);
    Layouts t;
    t.Cross(orientation, {"Bikes", "Parts"}, {"Road", "City", "Wheels"});
    t.AddBlank(orientation, 1);
    auto layout = t.Make<Standard>(orientation);
    layout->Layout(&t.dc, CRect(0, 0, Layouts::kBig, Layouts::kBig), 0, 0);
    const std::vector<Line> lines = Lines(*layout);
    const int extent = orientation == 1 ? 79 : 20, header = orientation == 1 ? 36 : 79;
    const int second = Offset(lines, 3);
    struct Case {
      int index, level;
      int start, size;
    };
    const Case cases[] = {
        {2, 1, 0, second},                      // the first group, from its last entry
        {5, 1, second, Sum(lines) - second},    // the second group
        {1, 0, Offset(lines, 1), extent},       // one entry, without the blank line after it
        {1, -1, Offset(lines, 1), extent},      // level -1 counts as 0
    };
    for (const Case &c : cases) {
      SCOPED_TRACE(testing::Message() << "index " << c.index << " level " << c.level);
      const int across = c.level == 1 ? 0 : header;
      const CRect expected = orientation == 1 ? CRect(c.start, across, c.start + c.size, across + header)
                                              : CRect(across, c.start, across + header, c.start + c.size);
      CRect rect;
      EXPECT_TRUE(layout->GetCellRect(&t.dc, c.index, c.level, &rect, FALSE));
      EXPECT_EQ(rect, expected);
    }
    // An outer label belongs to the group's last entry: the others give an
    // empty rectangle.
    for (int index : {0, 1}) {
      CRect rect(1, 1, 2, 2);
      EXPECT_FALSE(layout->GetCellRect(&t.dc, index, 1, &rect, FALSE));
      EXPECT_EQ(rect, CRect(0, 0, 0, 0));
    }
  }
}

TEST(StandardLayout, APinnedSummaryIsLaidOutBySectionsOfItsOwn) {
  struct Case {
    const char *name;
    BOOL pinned, summaryPart;
    std::vector<Line> lines;
  };
  // Road, City and their summary Bikes; the summary section is 30 high.
  const Case cases[] = {
      {"not pinned", 0, 0, {{0, 0, 20, 0, -1, 0}, {1, 1, 20, 0, -1, 0}, {2, 2, 20, 0, -1, 0}}},
      {"pinned: the others", 1, 0, {{0, 0, 20, 0, -1, 0}, {1, 1, 20, 0, -1, 0}}},
      {"pinned: the summary section takes its whole height", 1, 1, {{2, 2, 30, 0, -1, 0}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Layouts t;
    t.doc->m_bExplorer = 1;
    t.Nest(0, {"Road", "City", "Bikes"}, 2);
    t.frame.m_bFloatingSummaryRow = c.pinned;
    auto rows = t.Make<Standard>(0, c.summaryPart ? 30 : Layouts::kBig);
    rows->m_bSummaryPart = c.summaryPart;
    rows->Layout(&t.dc, CRect(0, 0, 500, c.summaryPart ? 30 : Layouts::kBig), 0, 0);
    EXPECT_EQ(Lines(*rows), c.lines);
    if (!c.summaryPart) {
      EXPECT_EQ(rows->GetFitCount(0, 0, &t.dc), int(c.lines.size()));
    }
  }
}

TEST(StandardLayout, FitCount) {
  struct Case {
    int first;
    BOOL backwards;
    int fit;
  };
  // Four rows of 50 in 120.
  const Case cases[] = {{0, 0, 2}, {3, 1, 2}, {3, 0, 1}, {-1, 0, 2}, {1, 0, 2}};
  Layouts t;
  t.Flat(0, 4);
  auto rows = t.Make<Standard>(0, 120);
  t.Extents(*rows, {50, 50, 50, 50});
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "from " << c.first << (c.backwards ? " back" : " on"));
    EXPECT_EQ(rows->GetFitCount(c.first, c.backwards, &t.dc), c.fit);
  }
  // An entry taller than the section still counts.
  t.Extents(*rows, {500, 50, 50, 50});
  EXPECT_EQ(rows->GetFitCount(0, 0, &t.dc), 1);
}

TEST(StandardLayout, PageBreaks) {
  struct Case {
    const char *name;
    std::vector<int> extents;
    int page, header;
    DWORD options;
    std::vector<int> breaks;
  };
  const Case cases[] = {
      {"two a page", {50, 50, 50, 50}, 120, 0, 0, {0, 2}},
      {"taller than the page: one a page", {200, 200, 200}, 100, 0, 0, {0, 1, 2}},
      {"a single tall entry", {500}, 100, 0, 0, {0}},
      {"header on the first page", {50, 50, 50, 50}, 120, 30, 0, {0, 1, 3}},
      {"header repeated", {50, 50, 50, 50}, 120, 30, LAYOUT_REPEAT_HEADER, {0, 1, 2, 3}},
      {"sums past 32 bits", {2000000000, 2000000000}, 1000, 0, 0, {0, 1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Layouts t;
    t.Flat(0, int(c.extents.size()));
    auto rows = t.Make<Standard>(0);
    t.Extents(*rows, c.extents);
    CArray<int, int> breaks;
    EXPECT_EQ(rows->Paginate(&t.dc, CRect(0, 0, 500, c.page), breaks, c.options, c.header, 0),
              int(c.breaks.size()));
    std::vector<int> got;
    for (int i = 0; i < breaks.GetSize(); ++i) got.push_back(breaks[i]);
    EXPECT_EQ(got, c.breaks);
  }
  // No entries: no pages, the array untouched.
  Layouts t;
  auto rows = t.Make<Standard>(0);
  CArray<int, int> breaks;
  breaks.Add(7);
  EXPECT_EQ(rows->Paginate(&t.dc, CRect(0, 0, 500, 100), breaks, 0, 0, 0), 0);
  EXPECT_EQ(breaks.GetSize(), 1);
}

TEST(StandardLayout, ZoomPercent) {
  struct Case {
    const char *name;
    int orientation;
    std::vector<int> extents;
    CRect rect;
    int extra, extra2;
    int zoom;
  };
  const Case cases[] = {
      {"four of 50 in 100", 0, {50, 50, 50, 50}, CRect(0, 0, 10, 100), 0, 0, 50},
      {"four columns of 50 in 100", 1, {50, 50, 50, 50}, CRect(0, 0, 100, 10), 0, 0, 50},
      // The trailer stands for the last entry.
      {"header and trailer", 0, {50, 50, 50, 50}, CRect(0, 0, 10, 100), 100, 50, 33},
      {"no entries", 0, {}, CRect(0, 0, 10, 100), 0, 0, 100},
      {"held to 16 bits", 0, {1, 1}, CRect(0, 0, 10, 100000), 0, 0, 32767},
      {"sums past 32 bits", 0, {2000000000, 2000000000}, CRect(0, 0, 10, 1000), 0, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Layouts t;
    if (!c.extents.empty()) t.Flat(c.orientation, int(c.extents.size()));
    auto layout = t.Make<Standard>(c.orientation);
    t.Extents(*layout, c.extents);
    EXPECT_EQ(layout->GetZoomPercent(c.rect, c.extra, c.extra2), c.zoom);
  }
}

// ---- the financial layout -----------------------------------------------------------------

TEST(FinancialLayout, EveryLevelOnALineOfItsOwnIndented15ALevel) {
  Layouts t;
  t.Cross(0, {"Bikes", "Parts"}, {"Road", "City", "Wheels"});
  auto rows = t.Make<Financial>(0);
  rows->Layout(&t.dc, CRect(0, 0, 500, Layouts::kBig), 0, 0);
  // A heading line (no data) for each outer member, then its entries.
  EXPECT_EQ(Lines(*rows), (std::vector<Line>{{0, -1, 20, 1, -1, 0},
                                             {0, 0, 20, 0, -1, 0},
                                             {1, 1, 20, 0, -1, 0},
                                             {2, 2, 20, 0, -1, 0},
                                             {3, -1, 20, 1, -1, 0},
                                             {3, 3, 20, 0, -1, 0},
                                             {4, 4, 20, 0, -1, 0},
                                             {5, 5, 20, 0, -1, 0}}));
  ASSERT_EQ(rows->labels.size(), 8u);
  EXPECT_EQ(rows->labels[0], (DrawnLabel{0, 0, 20, 1, 1}));
  EXPECT_EQ(rows->labels[1], (DrawnLabel{15, 20, 20, 0, 1}));
  // Labels run from their indent to the end of the one header extent.
  const int header = rows->GetHeaderExtent();
  EXPECT_EQ(header, 79);
  rows->GetAxis()->MoveTo(0, 0);
  EXPECT_EQ(rows->GetLabelSize(&t.dc, 20, 1, 0), CSize(header - 15, 20));
  EXPECT_EQ(rows->GetLabelSize(&t.dc, 20, 1, 1), CSize(header, 20));
  EXPECT_EQ(rows->GetLevelOffset(0, 1), 0);
  EXPECT_EQ(rows->GetLevelOffset(0, 0), 15);
  CRect rect;
  EXPECT_TRUE(rows->GetCellRect(&t.dc, 3, 1, &rect, FALSE));
  EXPECT_EQ(rect, CRect(0, 80, header, 100));
}

TEST(FinancialLayout, ALevel2LabelIsIndented15TimesTheDepthLess3) {
  Layouts t;
  // Three levels: Bikes over Road over City and Wheels.
  CNestingGroup *inner = t.Roots({"City", "Wheels"});
  CAxisNest *nest = t.Axis(0).CreateNestFor(inner);
  CNestingGroup *middle = t.Roots({"Road"}), *outer = t.Roots({"Bikes"});
  middle->m_pNest = outer->m_pNest = nest;
  nest->InsertGroup(inner, middle, FALSE);
  nest->InsertGroup(middle, outer, FALSE);
  ASSERT_EQ(t.A().GetMemberDepth(0, 0, AXIS_LIST_DISPLAYED), 3);
  auto rows = t.Make<Financial>(0);
  rows->Layout(&t.dc, CRect(0, 0, 500, Layouts::kBig), 0, 0);
  // Headings for levels 2 and 1, then the entries, each label at its indent.
  std::vector<std::pair<int, int>> indents;
  for (const DrawnLabel &l : rows->labels) indents.push_back({l.level, l.x});
  EXPECT_EQ(indents, (std::vector<std::pair<int, int>>{{2, 0}, {1, 15}, {0, 30}, {0, 30}}));
}

TEST(FinancialLayout, Mode1SkipsSummaryEntries) {
  struct Case {
    const char *name;
    BOOL skip;
    int entries;
    std::vector<Line> lines;
  };
  // Road, City and their summary Bikes, one level.
  const Case cases[] = {
      {"mode 2 keeps them", 0, 3, {{0, 0, 20, 0, -1, 0}, {1, 1, 20, 0, -1, 0}, {2, 2, 20, 0, 0, 0}}},
      {"mode 1 skips them", 1, 3, {{0, 0, 20, 0, -1, 0}, {1, 1, 20, 0, -1, 0}}},
      {"a lone summary is shown", 1, 1, {{0, 0, 20, 0, 0, 0}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Layouts t;
    t.doc->m_bExplorer = 1;
    if (c.entries == 3)
      t.Nest(0, {"Road", "City", "Bikes"}, 2);
    else
      t.Nest(0, {"Bikes"}, 0);
    auto rows = t.Make<Financial>(0);
    rows->SetSkipSummaries(c.skip);
    rows->Layout(&t.dc, CRect(0, 0, 500, Layouts::kBig), 0, 0);
    EXPECT_EQ(Lines(*rows), c.lines);
    EXPECT_EQ(rows->GetSkipSummaries(), c.skip);
    // Skipped summaries take no room in the walks either.
    const int room = 20 * int(c.lines.size());
    EXPECT_EQ(rows->GetZoomPercent(CRect(0, 0, 10, room), 0, 0), 100);
  }
}

TEST(FinancialLayout, PageBreaksPlaceOneEntryAPageWhenTheFirstIsTallerThanThePage) {
  Layouts t;
  t.Flat(0, 3);
  auto rows = t.Make<Financial>(0, 100);
  t.Extents(*rows, {300, 300, 300});
  CArray<int, int> breaks;
  EXPECT_EQ(rows->Paginate(&t.dc, CRect(0, 0, 500, 100), breaks, 0, 0, 0), 3);
  ASSERT_EQ(breaks.GetSize(), 3);
  EXPECT_EQ(breaks[1], 1);
  EXPECT_EQ(breaks[2], 2);
  EXPECT_EQ(rows->GetFitCount(0, 0, &t.dc), 1);
}

}  // namespace
