// The label sections over nests of sample-cube categories: the line list
// (finding lines, the floating row labels' gap, blank lines), the level
// geometry, floating placement, summary label texts, font measuring and the
// automatic fit of the header.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AxisMap.h"
#include "Datagrid/axis/report_axes_fixture.h"
#include "FormatPainter.h"
#include "LabelSection.h"
#include "MainDoc.h"
#include "MainView.h"
#include "PageFrames.h"
#include "MeasuringDC.h"
#include "SectionFrame.h"
#include "TreeMember.h"
#include "XAxis.h"

namespace {

using sections_test::MeasuringDC;

// A section frame over the report's view with the axes' display maps; the
// frame's drawing rectangle is (0, 0, 1000, 1000) on a device context that
// lays out by pages.
class Sections : public axes_test::Axes {
public:
  Sections() {
    frame.SetView(doc->GetMainView());
    frame.BindDocument();
    frame.AttachAxisMaps(new CAxisMapSet(doc.get()), TRUE);
    // The report's page or the frame's own rectangle, whichever the report
    // style lays pages out by.
    frame.SetRect(CRect(0, 0, 1000, 1000), 1);
    doc->GetMainView()->GetPageFrames()->SetPageRect(CRect(0, 0, 1000, 1000));
    dc.m_bPageLayout = 1;
    frame.MeasureFont(&dc);
  }
  // Bikes and Parts (level 1), each by Road and City (level 0).
  void Products(int axis) { Cross(axis, {"Bikes", "Parts"}, {"Road", "City"}); }
  // Both axes; the row header is 45 + 55 = 100 wide.
  void RowsAndColumns() {
    Products(1);
    Products(0);
    SetLevelExtent(0, 0, 45);
    SetLevelExtent(0, 1, 55);
  }
  std::unique_ptr<CXLabelSection> Make(int orientation) {
    auto section = std::make_unique<CXLabelSection>(orientation, &frame);
    section->SetAxisMaps(frame.GetAxisMaps());
    return section;
  }
  // The row labels the frame floats among the columns (the frame owns them).
  CXLabelSection *FloatingRows() {
    auto *rows = new CXLabelSection(0, &frame);
    rows->SetAxisMaps(frame.GetAxisMaps());
    frame.m_pRowLabels = rows;
    return rows;
  }
  // Levels below are the layouts' (0 innermost); the axes count theirs
  // from the outermost member.
  int AxesLevel(int axis, int index, int level) {
    return ToAxesLevel(&A(), axis, index, level, AXIS_LIST_DISPLAYED);
  }
  void SetLevelExtent(int axis, int level, int extent) {
    A().SetNestLevelValue(axis, 0, AxesLevel(axis, 0, level), extent, AXIS_LIST_DISPLAYED);
  }
  CTreeMember *MemberAt(int axis, int index, int level) {
    return static_cast<CTreeMember *>(
        A().GetMemberAtLevel(axis, index, AxesLevel(axis, index, level), AXIS_LIST_DISPLAYED));
  }
  std::string LabelAt(int axis, int index, int level) {
    const char *text = A().GetMemberLabel(axis, index, AxesLevel(axis, index, level), AXIS_LIST_DISPLAYED, 0);
    return text ? text : "";
  }
  CMainView::CExtentMap &ExtentMap(int axis) { return *doc->GetMainView()->GetCrosstabExtentMap(axis); }
  static std::vector<CXLabelLine> Lines(const CXLabelSection &section) {
    std::vector<CXLabelLine> out;
    CPtrList &lines = const_cast<CPtrList &>(section.GetLines());
    for (POSITION pos = lines.GetHeadPosition(); pos;) out.push_back(*static_cast<CXLabelLine *>(lines.GetNext(pos)));
    return out;
  }

  CSectionFrame frame;
  MeasuringDC dc;
};

// Lays out the column entries 0..3 of widths 30, 40, 50, 60 as a layout
// does: the floating gap before each, a line, and the blank lines of level
// 0 and 1 after it.
void LayColumns(Sections &s, CXLabelSection &columns) {
  int pos = 0;
  for (int i = 0; i < 4; ++i) {
    columns.AddFloatingGap(&s.dc, i, pos, 1);
    columns.GetAxis()->MoveTo(i, pos);
    const int extent = 30 + 10 * i;
    columns.AddLine(&s.dc, i, 0, extent, 1);
    pos += extent;
    pos += columns.DrawBlanks(&s.dc, pos, 0, extent, 0, 1, 1);
    // The outer groups end at 1 and 3.
    if (i % 2) pos += columns.DrawBlanks(&s.dc, pos, 0, extent, 1, 1, 1);
  }
}

TEST(LabelSection, FindLineSkipsPlaceholdersAndBlankLinesAtLevelZero) {
  Sections s;
  s.RowsAndColumns();
  s.SetLevelExtent(1, 0, 20);
  s.SetLevelExtent(1, 1, 30);
  // One blank line after City (entries 1 and 3), one after the Parts group.
  s.MemberAt(1, 1, 0)->AddDefaultBlank();
  s.MemberAt(1, 3, 1)->AddDefaultBlank();
  s.frame.m_nFloatingRowBoundary = 2;
  CXLabelSection *rows = s.FloatingRows();
  auto columns = s.Make(1);
  LayColumns(s, *columns);

  const int gap = rows->GetWidth(&s.dc, 0);
  ASSERT_EQ(gap, 100);
  const int blank = CZRBlank::kDefaultExtent;
  const std::vector<CXLabelLine> lines = Sections::Lines(*columns);
  ASSERT_EQ(lines.size(), 8u);
  // The gap stands before column 2, as wide as the floating row labels.
  const CXLabelLine &placeholder = lines[3];
  EXPECT_EQ(placeholder.bPlaceholder, 1);
  EXPECT_EQ(placeholder.bShown, 0);
  EXPECT_EQ(placeholder.nMember, -1);
  EXPECT_EQ(placeholder.nData, -1);
  EXPECT_EQ(placeholder.nExtent, gap);
  EXPECT_EQ(lines[4].nMember, 2);
  // Blank lines belong to their member but show no data.
  EXPECT_EQ(lines[2].nMember, 1);
  EXPECT_EQ(lines[2].nData, -1);
  EXPECT_EQ(lines[2].nBlank, 1);
  EXPECT_EQ(lines[2].nExtent, blank);
  EXPECT_EQ(lines[7].nLevel, 1);

  struct Case {
    int index, level;
    int member;  // -1: none found
    int offset;
  } cases[] = {
      {0, 0, 0, 30},
      {1, 0, 1, 30 + 40},
      {2, 0, 2, 30 + 40 + blank + gap + 50},
      {3, 0, 3, 30 + 40 + blank + gap + 50 + 60},
      // No entry: neither the placeholder nor a blank line answers.
      {-1, 0, -1, 30 + 40 + blank + gap + 50 + 60 + blank + blank},
      {4, 0, -1, 30 + 40 + blank + gap + 50 + 60 + blank + blank},
      // Above level 0 lines match on member and level: the level-1 blank.
      {3, 1, 3, 30 + 40 + blank + gap + 50 + 60 + blank + blank},
      {2, 1, -1, 30 + 40 + blank + gap + 50 + 60 + blank + blank},
  };
  for (const Case &c : cases) {
    int offset = 0;
    const CXLabelLine *line = columns->FindLine(c.index, c.level, &offset);
    if (c.member < 0) {
      EXPECT_EQ(line, nullptr) << c.index << "/" << c.level;
    } else {
      ASSERT_NE(line, nullptr) << c.index << "/" << c.level;
      EXPECT_EQ(line->nMember, c.member);
      EXPECT_EQ(line->bPlaceholder, 0);
      EXPECT_EQ(offset, c.offset) << c.index << "/" << c.level;
    }
  }
  EXPECT_EQ(columns->GetLastLaidOutIndex(), 3);
  // Along, the lines' sum (gap included); across, the column header.
  CRect extent;
  EXPECT_EQ(columns->GetContentExtent(&s.dc, &extent, 0), 1);
  EXPECT_EQ(extent, CRect(0, 0, 30 + 40 + 50 + 60 + 3 * blank + gap, 20 + 30));
}

TEST(LabelSection, FloatingGapOnlyInAColumnSectionAtTheBoundary) {
  Sections s;
  s.RowsAndColumns();
  s.FloatingRows();
  auto columns = s.Make(1);
  auto rows = s.Make(0);
  struct Case {
    int boundary;
    CXLabelSection *section;
    int index;
    BOOL gap;
  } cases[] = {
      {3, columns.get(), 3, 1}, {3, columns.get(), 2, 0}, {3, rows.get(), 3, 0},
      {-1, columns.get(), 0, 0}, {0, columns.get(), 0, 1},
  };
  for (const Case &c : cases) {
    s.frame.m_nFloatingRowBoundary = c.boundary;
    int pos = 7;
    const size_t before = Sections::Lines(*c.section).size();
    EXPECT_EQ(c.section->AddFloatingGap(&s.dc, c.index, pos, 0), c.gap) << c.boundary << "/" << c.index;
    EXPECT_EQ(pos, 7 + (c.gap ? 100 : 0));
    EXPECT_EQ(Sections::Lines(*c.section).size(), before);  // no record asked
  }
}

TEST(LabelSection, FloatingRowLabelsSitAfterThePartnersColumnsWithinItsWidth) {
  Sections s;
  s.RowsAndColumns();
  auto columns = s.Make(1);
  auto rows = s.Make(0);
  for (int i = 0; i < 4; ++i) s.ExtentMap(1).SetAt(i, 30 + 10 * i);
  columns->GetAxis()->SetExtentMap(&s.ExtentMap(1));
  rows->m_pFloatPartner = columns.get();
  struct Case {
    int boundary, first, partnerWidth;
    int offset, width;
  } cases[] = {
      {2, 0, 500, 30 + 40, 100},
      {2, 1, 500, 40, 100},
      // The boundary scrolled out of view: no room.
      {1, 2, 500, 0, 0},
      {3, 0, 150, 120, 30},
      {4, 0, 150, 150, 0},
      // Without a boundary the row labels stand in their own place.
      {-1, 2, 150, 0, 100},
  };
  for (const Case &c : cases) {
    s.frame.m_nFloatingRowBoundary = c.boundary;
    columns->SetFirst(c.first);
    columns->m_nFixedWidth = c.partnerWidth;
    EXPECT_EQ(rows->GetOffsetX(&s.dc), c.offset) << c.boundary << "/" << c.first;
    EXPECT_EQ(rows->GetWidth(&s.dc, 0), c.width) << c.boundary << "/" << c.first;
  }
  // An invisible section answers 0 unless forced.
  s.frame.m_nFloatingRowBoundary = -1;
  rows->m_bVisible = 0;
  EXPECT_EQ(rows->GetWidth(&s.dc, 0), 0);
  EXPECT_EQ(rows->GetWidth(&s.dc, 1), 100);
}

TEST(LabelSection, LevelOffsetsSizesAndRectangles) {
  Sections s;
  s.Products(1);
  s.Products(0);
  for (int axis : {0, 1}) {
    s.SetLevelExtent(axis, 0, 40);
    s.SetLevelExtent(axis, 1, 70);
  }
  auto rows = s.Make(0);
  auto columns = s.Make(1);
  // The outer level comes first; a level not below the depth, or an index
  // outside the axis, has none.
  struct Offset {
    int index, level, offset;
  } offsets[] = {{0, 1, 0}, {3, 1, 0}, {0, 0, 70}, {2, 0, 70}, {0, 2, -1}, {-1, 0, -1}, {4, 0, -1}, {0, -1, -1}};
  for (const Offset &o : offsets) EXPECT_EQ(columns->GetLevelOffset(o.index, o.level), o.offset) << o.index << "/" << o.level;

  // Spans reach inward from the label's level.
  struct Size {
    int level, span, across;
  } sizes[] = {{0, 1, 40}, {1, 1, 70}, {1, 2, 110}, {1, 5, 110}, {0, 2, 40}};
  for (const Size &z : sizes) {
    EXPECT_EQ(columns->GetLabelSize(&s.dc, 50, z.span, z.level), CSize(50, z.across)) << z.level << "/" << z.span;
    EXPECT_EQ(rows->GetLabelSize(&s.dc, 50, z.span, z.level), CSize(z.across, 50)) << z.level << "/" << z.span;
  }

  struct Rect {
    CXLabelSection *section;
    int level;
    CRect rect;
  } rects[] = {
      {columns.get(), 1, {10, 0, 60, 110}},
      {columns.get(), 0, {10, 70, 60, 110}},
      {columns.get(), -1, {10, 70, 60, 110}},
      {rows.get(), 1, {0, 10, 110, 60}},
      {rows.get(), 0, {70, 10, 110, 60}},
  };
  for (const Rect &r : rects) {
    CRect out;
    r.section->GetLevelRect(&s.dc, 1, r.level, 10, 50, &out, 0);
    EXPECT_EQ(out, r.rect) << r.section->m_nOrientation << "/" << r.level;
  }
}

TEST(LabelSection, BlankLinesStopAtTheFramesEdge) {
  Sections s;
  s.Products(0);
  CTreeMember *city = s.MemberAt(0, 1, 0);
  city->AddDefaultBlank();
  city->AddDefaultBlank()->SetExtent(0, 12);
  auto rows = s.Make(0);
  rows->GetAxis()->MoveTo(1, 0);
  EXPECT_EQ(rows->DrawBlanks(&s.dc, 0, 100, 20, 0, 1, 1), CZRBlank::kDefaultExtent + 12);
  const std::vector<CXLabelLine> lines = Sections::Lines(*rows);
  ASSERT_EQ(lines.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(lines[i].nMember, 1);
    EXPECT_EQ(lines[i].nData, -1);
    EXPECT_EQ(lines[i].nBlank, i + 1);
    EXPECT_EQ(lines[i].nLevel, 0);
    EXPECT_EQ(lines[i].bShown, 1);
  }
  EXPECT_EQ(lines[1].nExtent, 12);
  EXPECT_EQ(rows->GetLevelBlankExtent(1, 0), CZRBlank::kDefaultExtent + 12);
  EXPECT_EQ(rows->GetLevelBlankExtent(-1, 0), CZRBlank::kDefaultExtent + 12);
  EXPECT_EQ(rows->GetLevelBlankExtent(0, 0), 0);
  EXPECT_EQ(rows->GetLevelBlankExtent(4, 0), 0);
  // Below the frame's bottom nothing is drawn or recorded.
  EXPECT_EQ(rows->DrawBlanks(&s.dc, 0, 1001, 20, 0, 1, 1), 0);
  EXPECT_EQ(Sections::Lines(*rows).size(), 2u);
  // An entry outside the axis has no blank lines.
  rows->GetAxis()->MoveTo(9, 0);
  EXPECT_EQ(rows->DrawBlanks(&s.dc, 0, 100, 20, 0, 1, 1), 0);
}

TEST(LabelSection, SummaryLabelTexts) {
  Sections s;
  s.Products(1);
  s.Products(0);
  s.frame.m_strSummaryColumn = "All";
  s.frame.m_strSummaryRow = "Sum";
  struct Case {
    const char *name;
    int orientation, level;
    BOOL explorer, userColumn, userRow;
    const char *column, *row;
    const char *text;  // null: the member label
    BOOL bold;
  } cases[] = {
      {"user column text", 1, 0, 1, 1, 0, "All", "Sum", "All", 0},
      {"at any level", 1, 1, 1, 1, 0, "All", "Sum", "All", 0},
      {"empty user text", 1, 0, 1, 1, 0, "", "Sum", nullptr, 0},
      {"no user column", 1, 0, 1, 0, 1, "All", "Sum", nullptr, 0},
      {"user row text", 0, 0, 1, 0, 1, "All", "Sum", "Sum", 0},
      {"row above level 0", 0, 1, 1, 0, 1, "All", "Sum", nullptr, 0},
      {"row summary in bold", 0, 0, 1, 0, 0, "All", "Sum", nullptr, 1},
      {"reporter mode", 1, 0, 0, 1, 1, "All", "Sum", nullptr, 0},
  };
  for (const Case &c : cases) {
    s.doc->m_bExplorer = c.explorer;
    s.frame.m_bUserSummaryColumn = c.userColumn;
    s.frame.m_bUserSummaryRow = c.userRow;
    s.frame.m_strSummaryColumn = c.column;
    s.frame.m_strSummaryRow = c.row;
    auto section = s.Make(c.orientation);
    CFormatPainter painter(s.doc.get(), &s.dc, DWORD(section->GetAxis()->GetMemberFormatId(c.level)));
    CString text;
    CRect rect(5, 5, 50, 50);
    int align = 0;
    section->GetLabelText(painter, c.level, text, rect, align);
    const std::string expected = c.text ? c.text : s.LabelAt(c.orientation, 0, c.level);
    EXPECT_EQ(std::string(text), expected) << c.name;
    EXPECT_EQ(painter.m_bBold, c.bold) << c.name;
    EXPECT_EQ(rect, CRect(5, 5, 50, 50)) << c.name;
    if (c.orientation == 0 && c.explorer && c.userRow) {
      EXPECT_EQ(painter.m_pRowSummaryFont, &s.frame.m_rowFont) << c.name;
    }
  }
}

TEST(LabelSection, MeasuresLevelFontsOnTheViewsDeviceContext) {
  Sections s;
  s.Products(0);
  auto rows = s.Make(0);
  EXPECT_EQ(rows->MeasureLevelFont(0), -1);
  // The frames' own device context measures texts as nothing: the height
  // is the default font's (-13) absolute height.
  CvDC view;
  s.doc->GetMainView()->SetMeasuringDC(&view);
  EXPECT_EQ(rows->MeasureLevelFont(0), 13);
  EXPECT_EQ(rows->MeasureLevelFont(1), 13);
  // A row is then 13 + 10 high.
  EXPECT_EQ(rows->GetAxis()->DefaultExtent(0), 23);
  s.doc->GetMainView()->SetMeasuringDC(nullptr);
}

int LongestIndentedLabel(Sections &s) {
  int longest = 0;
  for (int i = 0; i < 4; ++i) {
    CString label;
    s.A().GetIndentedMemberLabel(label, 0, i, s.AxesLevel(0, i, 0), 0);
    longest = std::max(longest, MeasuringDC::Width(label.GetLength()));
  }
  return longest;
}

int LongestLabel(Sections &s, int axis) {
  int longest = 0;
  for (int i = 0; i < 4; ++i) longest = std::max(longest, MeasuringDC::Width(int(s.LabelAt(axis, i, 0).size())));
  return longest;
}

TEST(LabelSection, AutoFitOfARowHeaderRaisesItUpToTwiceItsExtent) {
  Sections s;
  s.Products(0);
  const int wanted = LongestIndentedLabel(s) + 16;
  ASSERT_GT(wanted, 40);
  struct Case {
    const char *name;
    int header, stored;  // stored -1: none
    int answer, after;   // after -1: none stored
  } cases[] = {
      {"fits", wanted, -1, wanted, -1},
      {"wider", wanted - 4, -1, wanted, wanted},
      {"capped", wanted / 2 - 2, -1, 2 * (wanted / 2 - 2), 2 * (wanted / 2 - 2)},
      {"smaller stored value replaced", wanted - 4, wanted - 10, wanted, wanted},
      {"larger stored value kept", wanted - 4, wanted + 50, wanted, wanted + 50},
  };
  for (const Case &c : cases) {
    s.ExtentMap(0).RemoveAll();
    if (c.stored >= 0) s.ExtentMap(0).SetAt(-1, c.stored);
    s.SetLevelExtent(0, 0, c.header);
    auto rows = s.Make(0);
    EXPECT_EQ(rows->AutoFitHeader(&s.dc), c.answer) << c.name;
    int stored = -1;
    s.ExtentMap(0).Lookup(-1, stored);
    EXPECT_EQ(stored, c.after) << c.name;
  }
}

TEST(LabelSection, AutoFitOfAColumnHeaderWrapsOnlyPastTheColumnWidth) {
  Sections s;
  s.Products(1);
  const int longest = LongestLabel(s, 1);
  const int height = 13;  // the default font
  struct Case {
    const char *name;
    int width, header;
    int answer;
  } cases[] = {
      {"exact width: no wrap", longest, 10, height},
      {"one unit short: two lines", longest - 1, 20, 2 * height + 8},
      {"capped at three times the header", longest - 1, 10, 30},
      {"a third of the width: four lines", (longest + 2) / 3, 40, (longest / ((longest + 2) / 3) + 1) * height + 8},
      {"header already high enough", longest - 1, 50, 50},
  };
  for (const Case &c : cases) {
    s.ExtentMap(1).RemoveAll();
    for (int i = 0; i < 4; ++i) s.ExtentMap(1).SetAt(i, c.width);
    s.SetLevelExtent(1, 0, c.header);
    auto columns = s.Make(1);
    EXPECT_EQ(columns->AutoFitHeader(&s.dc), c.answer) << c.name;
    int stored = -1;
    s.ExtentMap(1).Lookup(-1, stored);
    EXPECT_EQ(stored, c.answer > c.header ? c.answer : -1) << c.name;
  }
}

TEST(LabelSection, GroupLaidOutWhenItsStartIsReachedAndItsEndIsInView) {
  Sections s;
  s.Products(0);
  auto rows = s.Make(0);
  // Road and City of Bikes (entries 0, 1), then of Parts (2, 3).
  struct Case {
    int first, last;  // the entries laid out
    int index, level;
    BOOL laidOut;
  } cases[] = {
      {0, 1, 0, 1, 1}, {0, 1, 1, 1, 1}, {0, 1, 2, 1, 0}, {0, 1, 3, 1, 0}, {0, 1, 1, 0, 1}, {0, 1, 2, 0, 0},
      // Scrolled to Parts: the Bikes group ends before the first entry.
      {2, 3, 0, 1, 0}, {2, 3, 1, 1, 0}, {2, 3, 3, 1, 1}, {2, 3, 2, 0, 1},
  };
  for (const Case &c : cases) {
    rows->ClearLines();
    rows->SetFirst(c.first);
    for (int i = c.first; i <= c.last; ++i) {
      rows->GetAxis()->MoveTo(i, 0);
      rows->AddLine(&s.dc, i, 0, 20, 1);
    }
    EXPECT_EQ(rows->IsGroupLaidOut(c.index, c.level), c.laidOut) << c.first << ": " << c.index << "/" << c.level;
  }
  // Lines record the start and end levels of their entries.
  const std::vector<CXLabelLine> lines = Sections::Lines(*rows);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].nStartLevel, 1);
  EXPECT_EQ(lines[0].nEndLevel, 0);
  EXPECT_EQ(lines[1].nStartLevel, 0);
  EXPECT_EQ(lines[1].nEndLevel, 1);
  rows->ClearLines();
  EXPECT_EQ(rows->GetLastLaidOutIndex(), -1);
  EXPECT_EQ(rows->IsGroupLaidOut(0, 1), 0);
}

TEST(LabelSection, OnlyASummaryEntrySpansItsLabel) {
  Sections s;
  s.Nest(0, {"Road", "City", "Bikes"}, 2);
  auto rows = s.Make(0);
  struct Case {
    int current, level;
    BOOL spanning;
  } cases[] = {{2, 0, 1}, {0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 0, 0}, {-1, 0, 0}};
  for (const Case &c : cases) {
    rows->GetAxis()->MoveTo(c.current, 0);
    EXPECT_EQ(rows->IsSpanningSummary(c.level), c.spanning) << c.current << "/" << c.level;
  }
}

TEST(LabelSection, DrawsLabelTextsInTheirLevelsCellsInsideTheFrame) {
  Sections s;
  s.Products(1);
  s.Nest(1, {"Road", "City", "Bikes"}, 2);
  s.SetLevelExtent(1, 0, 20);
  s.SetLevelExtent(1, 1, 30);
  s.frame.m_bUserSummaryColumn = 1;
  s.frame.m_strSummaryColumn = "All";
  auto columns = s.Make(1);
  columns->SetRect(0, 0, 500, 200);
  struct Case {
    const char *name;
    int current, x, y, level;
    std::string text;  // empty: nothing drawn
    CRect rect;
  } cases[] = {
      // The outer level's row shows the outer group's member.
      {"outer", 0, 0, 0, 1, s.LabelAt(1, 0, 1), {4, 4, 56, 28}},
      {"inner", 1, 60, 30, 0, s.LabelAt(1, 1, 0), {64, 34, 116, 48}},
      {"outside the frame", 0, 1001, 0, 1, "", {}},
      // Cut by the section's bottom, on a device context that lays out by
      // pages.
      {"clipped", 1, 60, 40, 0, "", {}},
      // The Bikes total of the second nest takes the user's summary text.
      {"summary", 6, 120, 0, 0, "All", {}},
  };
  for (const Case &c : cases) {
    s.dc.Forget();
    columns->GetAxis()->MoveTo(c.current, c.x);
    columns->DrawLabel(&s.dc, c.x, c.y, 60, c.level, 1, 1);
    if (c.text.empty()) {
      EXPECT_TRUE(s.dc.texts.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(s.dc.texts.size(), 1u) << c.name;
    EXPECT_EQ(s.dc.texts[0].text, c.text) << c.name;
    if (!c.rect.IsRectEmpty()) {
      EXPECT_EQ(s.dc.texts[0].rect, c.rect) << c.name;
    }
  }
}

}  // namespace
