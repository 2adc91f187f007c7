// The section base: moving rectangles inside bounds, sizes and offsets from
// neighbour and master chains (with the summary-part and floating-boundary
// rules), clipping, cell borders, the outline and cell text with its "#"
// overflow.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Datagrid/axis/report_axes_fixture.h"
#include "MainDoc.h"
#include "MeasuringDC.h"
#include "Section.h"
#include "SectionFrame.h"

namespace {

using sections_test::MeasuringDC;

TEST(MoveRectInside, MovesWithoutResizingInTheOrderDownUpRightLeft) {
  const CRect bounds(0, 0, 100, 50);
  struct Case {
    CRect rect;
    CRect expected;
    BOOL moved;
  } cases[] = {
      {{10, 10, 20, 20}, {10, 10, 20, 20}, 0},      // inside already
      {{10, -5, 20, 5}, {10, 0, 20, 10}, 1},        // above: down
      {{10, 45, 20, 60}, {10, 35, 20, 50}, 1},      // below: up
      {{-8, 10, 2, 20}, {0, 10, 10, 20}, 1},        // left of: right
      {{95, 10, 110, 20}, {85, 10, 100, 20}, 1},    // right of: left
      {{10, -10, 20, 70}, {10, -30, 20, 50}, 1},    // taller: ends on the bottom
      {{-20, 10, 130, 20}, {-50, 10, 100, 20}, 1},  // wider: ends on the right
      {{-5, -5, 5, 5}, {0, 0, 10, 10}, 1},          // corner: both ways
  };
  for (const Case &c : cases) {
    CRect rect = c.rect;
    EXPECT_EQ(MoveRectInside(rect, bounds), c.moved) << c.rect.left << "," << c.rect.top;
    EXPECT_EQ(rect, c.expected) << c.rect.left << "," << c.rect.top;
    EXPECT_EQ(rect.Width(), c.rect.Width());
    EXPECT_EQ(rect.Height(), c.rect.Height());
  }
}

// A section whose content extent the test chooses.
class Box : public CXSection {
public:
  explicit Box(CSectionFrame *pFrame, CRect rect = CRect(0, 0, 300, 200)) : CXSection(pFrame) { m_rect = rect; }
  BOOL GetContentExtent(CDC *, CRect *pOut, BOOL) override {
    *pOut = content;
    return 1;
  }
  CRect content{0, 0, 0, 0};
};

// A section frame on the sample report's view.
class Sections : public axes_test::Axes {
public:
  Sections() {
    frame.SetView(doc->GetMainView());
    frame.BindDocument();
  }
  void SetExplorer(BOOL on) { doc->m_bExplorer = on; }
  CSectionFrame frame;
  MeasuringDC dc;
};

struct Placement {
  const char *name;
  CXSection *section;
  int offsetX, width, offsetY, height;
};

void ExpectPlacements(CDC &dc, const std::vector<Placement> &rows) {
  for (const Placement &p : rows) {
    EXPECT_EQ(p.section->GetOffsetX(&dc), p.offsetX) << p.name;
    EXPECT_EQ(p.section->GetWidth(&dc, 0), p.width) << p.name;
    EXPECT_EQ(p.section->GetOffsetY(&dc), p.offsetY) << p.name;
    EXPECT_EQ(p.section->GetHeight(&dc, 0), p.height) << p.name;
  }
}

TEST(Section, SizesAndOffsetsFollowTheNeighbourAndMasterChains) {
  Sections s;
  // left | middle | right in one band, a header above the middle; all in
  // the same 300 x 200 rectangle.
  Box left(&s.frame), middle(&s.frame), right(&s.frame), header(&s.frame);
  left.m_nFixedWidth = 50;
  right.m_nFixedWidth = 70;
  header.m_nFixedHeight = 40;
  left.m_pRight = &middle;
  middle.m_pLeft = &left;
  middle.m_pRight = &right;
  right.m_pLeft = &middle;
  middle.m_pAbove = &header;
  header.m_pBelow = &middle;
  // Masters win over whatever neighbours a section has.
  Box horz(&s.frame), vert(&s.frame);
  horz.m_pHorzMaster = &middle;
  horz.m_pLeft = &right;
  vert.m_pVertMaster = &middle;
  vert.m_pAbove = &left;

  ExpectPlacements(s.dc, {{"left", &left, 0, 50, 0, 200},
                          {"middle", &middle, 50, 180, 40, 160},
                          {"right", &right, 230, 70, 0, 200},
                          {"header", &header, 0, 300, 0, 40},
                          {"horizontal master", &horz, 50, 180, 0, 200},
                          {"vertical master", &vert, 0, 300, 40, 160}});

  // A hidden neighbour takes no room; forced, a hidden section answers its
  // size.
  right.m_bVisible = 0;
  EXPECT_EQ(middle.GetWidth(&s.dc, 0), 250);
  EXPECT_EQ(right.GetWidth(&s.dc, 0), 0);
  EXPECT_EQ(right.GetWidth(&s.dc, 1), 70);
}

TEST(Section, AFloatingBoundaryPutsPlainSectionsAtOffsetZero) {
  Sections s;
  Box left(&s.frame), middle(&s.frame);
  left.m_nFixedWidth = 50;
  middle.m_pLeft = &left;
  left.m_pRight = &middle;
  EXPECT_EQ(middle.GetOffsetX(&s.dc), 50);
  s.frame.m_nFloatingRowBoundary = 3;
  EXPECT_EQ(middle.GetOffsetX(&s.dc), 0);
  EXPECT_EQ(middle.m_bPlainOffset, 1);
}

TEST(Section, SumsOfHugeNeighboursSaturateInsteadOfWrapping) {
  Sections s;
  Box first(&s.frame), second(&s.frame), third(&s.frame);
  first.m_nFixedWidth = second.m_nFixedWidth = 2000000000;
  first.m_nFixedHeight = second.m_nFixedHeight = 2000000000;
  third.m_pLeft = &second;
  second.m_pLeft = &first;
  third.m_pAbove = &second;
  second.m_pAbove = &first;
  EXPECT_EQ(third.GetOffsetX(&s.dc), INT32_MAX);
  EXPECT_EQ(third.GetOffsetY(&s.dc), INT32_MAX);
  // Its own size from a rectangle that the offset already passed.
  EXPECT_EQ(third.GetWidth(&s.dc, 0), 300 - INT32_MAX);
}

TEST(Section, TheSummaryPartIsEmptyInReporterModeAndFollowsContentInExplorerMode) {
  Sections s;
  Box left(&s.frame), summary(&s.frame);
  left.m_nFixedWidth = 50;
  left.content = CRect(0, 0, 120, 30);
  summary.m_pLeft = &left;
  summary.m_bSummaryPart = 1;

  s.SetExplorer(0);
  EXPECT_EQ(summary.GetWidth(&s.dc, 0), 0);
  EXPECT_EQ(summary.GetHeight(&s.dc, 0), 0);
  EXPECT_EQ(summary.GetWidth(&s.dc, 1), 0);

  s.SetExplorer(1);
  struct Case {
    const char *name;
    BOOL extentRight, border;
    CRect content;
    int offset;
    BOOL plain;
  } cases[] = {
      // Placed right after what the neighbour shows.
      {"content", 1, 0, {0, 0, 120, 30}, 120, 0},
      // A neighbour that did not fit is measured by its size.
      {"plain", 0, 0, {0, 0, 120, 30}, 50, 1},
      // Empty bordered row labels count with their width.
      {"empty labels", 1, 1, {0, 0, 0, 0}, 50, 0},
  };
  for (const Case &c : cases) {
    left.m_bExtentRight = c.extentRight;
    left.m_bBorder = c.border;
    left.content = c.content;
    EXPECT_EQ(summary.GetOffsetX(&s.dc), c.offset) << c.name;
    EXPECT_EQ(summary.m_bPlainOffset, c.plain) << c.name;
    EXPECT_EQ(summary.GetWidth(&s.dc, 0), 300 - c.offset) << c.name;
  }
}

TEST(Section, SectionsOfAFrameThatMadeOnlySomeStillMeasure) {
  Sections s;
  // The links a cross-tab frame makes, with its summary sections missing
  // (null in the frame).
  Box rows(&s.frame), columns(&s.frame), data(&s.frame), pinned(&s.frame);
  rows.m_nFixedWidth = 80;
  columns.m_nFixedHeight = 30;
  rows.m_pAbove = &columns;
  rows.m_pBelow = s.frame.m_pRowLabels2;
  columns.m_pLeft = &rows;
  columns.m_pRight = s.frame.m_pColLabels2;
  data.m_pLeft = &rows;
  data.m_pAbove = &columns;
  data.m_pBelow = s.frame.m_pRowLabels2;
  data.m_pRight = s.frame.m_pColLabels2;
  pinned.m_pHorzMaster = s.frame.m_pColLabels2;
  pinned.m_pVertMaster = &data;
  s.SetExplorer(1);
  ExpectPlacements(s.dc, {{"rows", &rows, 0, 80, 30, 170},
                          {"columns", &columns, 80, 220, 0, 30},
                          {"data", &data, 80, 220, 30, 170},
                          {"pinned", &pinned, 0, 300, 30, 170}});
}

TEST(Section, ACellIsClippedToTheSectionAndBorderedWithTheGridPen) {
  Sections s;
  Box box(&s.frame, CRect(5, 7, 105, 57));
  box.m_nFixedWidth = 100;
  box.m_nFixedHeight = 50;
  box.m_bBorder = 1;
  struct Case {
    CRect cell;
    int clipMode, level;
    BOOL answer;
    CRect clipped;
  } cases[] = {
      {{10, 10, 40, 30}, 1, 0, 1, {10, 10, 40, 30}},
      {{80, 10, 120, 30}, 1, 0, 0, {80, 10, 100, 30}},
      {{80, 10, 120, 30}, 0, 0, 0, {80, 10, 100, 30}},
      // An outer level's label may run past the section.
      {{80, 10, 120, 30}, 0, 1, 1, {80, 10, 100, 30}},
      {{80, 40, 120, 90}, 1, 2, 0, {80, 40, 100, 50}},
  };
  for (const Case &c : cases) {
    s.dc.Forget();
    CRect rect = c.cell;
    EXPECT_EQ(box.DrawCell(&s.dc, rect, 0, 0, 1, c.clipMode, nullptr, c.level, 0), c.answer) << c.cell.left;
    EXPECT_EQ(rect, c.clipped);
    // The closed border of the clipped cell, placed in the frame.
    const CRect r(rect.left + 5, rect.top + 7, rect.right + 5, rect.bottom + 7);
    const COLORREF grid = 0xAAAAAA;
    const std::vector<MeasuringDC::Segment> border = {{{r.left, r.top}, {r.right, r.top}, grid},
                                                      {{r.right, r.top}, {r.right, r.bottom}, grid},
                                                      {{r.right, r.bottom}, {r.left, r.bottom}, grid},
                                                      {{r.left, r.bottom}, {r.left, r.top}, grid}};
    EXPECT_EQ(s.dc.segments, border);
  }

  // A fill of a label cell reaches back to the section's edge, one unit
  // wider on the right and with its left border left alone.
  s.dc.Forget();
  CRect cell(10, 10, 40, 30);
  box.m_nOrientation = 0;
  box.DrawCell(&s.dc, cell, 1, 1, 0, 1, nullptr, 0, 0);
  ASSERT_EQ(s.dc.fills.size(), 1u);
  EXPECT_EQ(s.dc.fills[0], CRect(0 + 5 + 1, 10 + 7, 41 + 5, 30 + 7));
  EXPECT_TRUE(s.dc.segments.empty());
}

TEST(Section, TheOutlineRunsRoundTheContentClippedToTheSection) {
  Sections s;
  Box box(&s.frame, CRect(5, 7, 105, 57));
  box.m_nFixedWidth = 100;
  box.m_nFixedHeight = 50;
  for (const CRect &content : {CRect(0, 0, 80, 30), CRect(0, 0, 400, 300)}) {
    s.dc.Forget();
    box.content = content;
    box.DrawOutline(&s.dc);
    const int r = std::min<int>(content.right, 100) + 5, b = std::min<int>(content.bottom, 50) + 7;
    const std::vector<MeasuringDC::Segment> outline = {
        {{5, 7}, {r, 7}, 0}, {{r, 7}, {r, b}, 0}, {{r, b}, {5, b}, 0}, {{5, b}, {5, 7}, 0}};
    EXPECT_EQ(s.dc.segments, outline) << content.right;
  }
}

TEST(Section, ANumberOneUnitTooWideShowsAsHashSignsAndOneThatFitsIsDrawnAsIs) {
  Sections s;
  Box box(&s.frame);
  box.m_nFixedWidth = 200;
  box.m_nFixedHeight = 100;
  box.m_bBorder = 0;
  CFont font;
  s.dc.SelectFontHeight(font, -13);
  const std::string hashes(CXSection::kOverflowLength, '#');
  // "12345" measures 30 x 13; the text rectangle is the cell less 4 on each
  // side, 2 further down.
  struct Case {
    const char *name;
    int width, height;
    BOOL numeric, printing;
    std::string drawn;
    bool wrapFlag;
  } cases[] = {
      {"exact width", 38, 40, 1, 0, "12345", false},
      {"one unit too wide", 37, 40, 1, 0, hashes, true},
      {"text is never replaced", 20, 40, 0, 0, "12345", true},
      {"exact height", 38, 19, 1, 0, "12345", false},
      {"too short", 38, 18, 1, 0, "12345", true},
      {"too short, grown when printing", 38, 18, 1, 1, "12345", true},
      {"still too short when printing", 38, 15, 1, 1, hashes, true},
  };
  for (const Case &c : cases) {
    s.dc.Forget();
    s.dc.m_bPrinting = c.printing;
    CXCellText cell;
    cell.pDC = &s.dc;
    cell.text = "12345";
    cell.rect = CRect(10, 20, 10 + c.width, 20 + c.height);
    cell.nAlign = 2;
    cell.bNumeric = c.numeric;
    box.DrawCellText(cell);
    ASSERT_EQ(s.dc.texts.size(), 1u) << c.name;
    EXPECT_EQ(s.dc.texts[0].text, c.drawn) << c.name;
    EXPECT_EQ((s.dc.texts[0].nOptions & 4) != 0, c.wrapFlag) << c.name;
  }

  // The text rectangle is placed by the section's offsets.
  Box left(&s.frame);
  left.m_nFixedWidth = 50;
  box.m_pLeft = &left;
  s.dc.Forget();
  s.dc.m_bPrinting = 0;
  CXCellText cell;
  cell.pDC = &s.dc;
  cell.text = "1";
  cell.rect = CRect(10, 20, 110, 60);
  cell.bNumeric = 1;
  box.DrawCellText(cell);
  ASSERT_EQ(s.dc.texts.size(), 1u);
  EXPECT_EQ(s.dc.texts[0].rect, CRect(10 + 4 + 50, 20 + 4, 110 - 4 + 50, 60 - 4 + 2));
}

}  // namespace
