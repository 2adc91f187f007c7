// The section frame's part of a cross-tab: its display maps following the
// document's mode and the summary settings, the summary queries, the
// columns before a floating row boundary, the grid pen of output devices,
// page breaks (empty axes and pages too small for one entry included), the
// extent maps it installs and a failed section set-up.
#include <gtest/gtest.h>

#include <vector>

#include "FrameFixture.h"
#include "NestingGroup.h"
#include "NestingLevel.h"
#include "XAxis.h"

namespace {

using frames_test::FrameFixture;
using frames_test::Names;
using sections_test::MeasuringDC;

// A compound chart frame as far as the maps go: it answers as a chart frame.
class ChartLike : public CXFrame {
public:
  BOOL IsChartFrame() const override { return 1; }
};

template <class Frame> struct MapCase {
  bool explorer;
  BOOL showRow, showColumn;
  bool hiddenLevel;  // the rows' nesting level hides its summaries
  int rowsVisible, columnsVisible;
  BOOL rankHidden, levelSummariesHidden;
};

template <class Frame> void CheckMaps(const MapCase<Frame> &c, int line) {
  SCOPED_TRACE(line);
  FrameFixture<Frame> f;
  CNestingGroup *rows = f.Nest(0, {"Road", "City", "Bikes"}, 2);
  f.Nest(1, {"Road", "Wheels", "Parts"}, 2);
  rows->GetLevel(0)->m_bSummaryHidden = c.hiddenLevel ? 1 : 0;
  f.SetExplorer(c.explorer);
  f.Attach();
  f.frame->SetSummaryShown(0, c.showRow);
  f.frame->SetSummaryShown(1, c.showColumn);
  EXPECT_EQ(f.frame->RebuildSectionMaps(), 1);
  CAxisMap *pRows = f.frame->GetMap(0), *pColumns = f.frame->GetMap(1);
  EXPECT_EQ(pRows->GetVisibleCount(), c.rowsVisible);
  EXPECT_EQ(pColumns->GetVisibleCount(), c.columnsVisible);
  EXPECT_EQ(pRows->GetHideRankMembers(), c.rankHidden);
  EXPECT_EQ(pColumns->GetHideRankMembers(), c.rankHidden);
  EXPECT_EQ(pRows->GetHideLevelSummaries(), c.levelSummariesHidden);
}

TEST(SectionFrame, MapsFollowTheModeAndTheSummarySettings) {
  // Reporter mode shows every summary whatever the flags say; a chart
  // frame's maps hide rank members and keep no level flags (a level hiding
  // its summaries hides nothing there), a cross-tab's keep the nesting
  // levels' flags and show rank members.
  const std::vector<MapCase<CXFrame>> crosstab = {
      {false, 0, 0, false, 3, 3, 0, 0},
      {false, 0, 0, true, 3, 3, 0, 0},
      {true, 1, 1, false, 3, 3, 0, 0},
      {true, 0, 1, false, 2, 3, 0, 0},
      {true, 1, 0, false, 3, 2, 0, 0},
      {true, 1, 1, true, 2, 3, 0, 1},
  };
  for (size_t i = 0; i < crosstab.size(); ++i) CheckMaps(crosstab[i], int(i));
  const std::vector<MapCase<ChartLike>> chart = {
      {false, 0, 0, true, 3, 3, 0, 0},
      {true, 1, 1, true, 3, 3, 1, 0},
      {true, 0, 0, false, 2, 2, 1, 0},
  };
  for (size_t i = 0; i < chart.size(); ++i) CheckMaps(chart[i], int(100 + i));
}

TEST(SectionFrame, SummaryQueriesOfEveryAxis) {
  CSectionFrame frame;
  struct Case {
    int axis;
    BOOL show;
    int answer;
    BOOL row, column;
  };
  // Another axis changes nothing and answers axis - 1.
  const Case cases[] = {{0, 0, 0, 0, 1}, {1, 0, 0, 0, 0}, {0, 1, 1, 1, 0},
                        {2, 0, 1, 1, 0}, {2, 1, 1, 1, 0}, {5, 1, 4, 1, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.axis);
    EXPECT_EQ(frame.SetSummaryShown(c.axis, c.show, nullptr), c.answer);
    EXPECT_EQ(frame.IsSummaryShown(0), c.row);
    EXPECT_EQ(frame.IsSummaryShown(1), c.column);
  }
  EXPECT_EQ(frame.IsSummaryShown(2), 1);
  EXPECT_EQ(frame.IsSummaryShown(3), 0);
  EXPECT_EQ(frame.IsSummaryShown(-1), 0);
  frame.ShowSummary(1, 1);
  EXPECT_EQ(frame.IsSummaryShown(1), 1);
}

TEST(SectionFrame, ColumnsBeforeTheFloatingRowBoundary) {
  // The boundary counts outermost column groups: a flat axis counts every
  // column, a crossed one the columns of whole outer groups.
  struct Case {
    bool crossed;
    int boundary, answer;
  };
  const Case cases[] = {{false, -1, -1}, {false, 0, 0}, {false, 2, 2}, {false, 9, 4},
                        {true, -1, -1},  {true, 1, 2},  {true, 2, 4},  {true, 5, 4}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.crossed << " " << c.boundary);
    FrameFixture<> f;
    f.Nest(0, {"Road", "City"});
    if (c.crossed)
      f.Cross(1, {"Bikes", "Parts"}, {"Road", "City"});
    else
      f.Nest(1, {"Road", "City", "Wheels", "Parts"});
    f.Attach();
    f.Rebuild();
    f.frame->m_nFloatingRowBoundary = c.boundary;
    EXPECT_EQ(f.frame->GetFloatingColumnCount(), c.answer);
  }
}

// A device context whose output-kind query is the test's.
class OutputDC : public MeasuringDC {
public:
  BOOL IsOutputKind() override { return m_bOutput; }
  BOOL m_bOutput = 0;
};

// Remembers the grid pen in force while the sections are placed.
class PenProbe : public CXFrame {
public:
  void PlaceFloatingSummaries(CDC *pDC, const CRect &rect, int nFirstRow, int nFirstCol, DWORD nFlags) override {
    m_gridPen.GetLogPen(&pen);
    ++placed;
    CXFrame::PlaceFloatingSummaries(pDC, rect, nFirstRow, nFirstCol, nFlags);
  }
  LOGPEN pen{};
  int placed = 0;
};

bool HasSegmentOf(const MeasuringDC &dc, COLORREF color) {
  for (const MeasuringDC::Segment &s : dc.segments)
    if (s.crPen == color) return true;
  return false;
}

TEST(SectionFrame, OutputDevicesDrawingIntoTheirOwnContextDrawTheGridGrey) {
  struct Case {
    BOOL output;
    DWORD attribHandle;  // the output handle is 0
    COLORREF grid;
  };
  const Case cases[] = {{1, 0, 0x606060}, {1, 7, 0xAAAAAA}, {0, 0, 0xAAAAAA}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.output << " " << c.attribHandle);
    FrameFixture<PenProbe> f;
    f.Nest(0, {"Road", "City", "Bikes"});
    f.Nest(1, {"Road", "Wheels"});
    f.Attach();
    f.frame->RebuildSectionMaps();
    OutputDC dc;
    dc.m_bOutput = c.output;
    dc.SetAttribDC(c.attribHandle);
    const int saved = dc.GetSavedCount();
    EXPECT_EQ(f.frame->DrawFrame(&dc, CRect(0, 0, FrameFixture<>::kWidth, FrameFixture<>::kHeight)), 1);
    EXPECT_EQ(f.frame->placed, 1);
    EXPECT_EQ(f.frame->pen.lopnColor, c.grid);
    EXPECT_EQ(f.frame->pen.lopnStyle, 6u);
    EXPECT_EQ(f.frame->pen.lopnWidthX, 0);
    // The lines between labels are drawn in the pen in force; the frame's
    // own pen comes back afterwards, and the device context's states too.
    EXPECT_TRUE(HasSegmentOf(dc, c.grid));
    EXPECT_FALSE(HasSegmentOf(dc, c.grid == 0x606060 ? 0xAAAAAA : 0x606060));
    LOGPEN after{};
    f.frame->GetGridPen()->GetLogPen(&after);
    EXPECT_EQ(after.lopnColor, 0xAAAAAAu);
    EXPECT_EQ(dc.GetSavedCount(), saved);
  }
}

TEST(SectionFrame, DrawingWithoutAViewPlacesNoSections) {
  PenProbe frame;
  MeasuringDC dc;
  frame.DrawFrame(&dc, CRect(0, 0, 100, 100));
  EXPECT_EQ(frame.placed, 0);
}

TEST(SectionFrame, PageBreaksPlaceAtLeastOneEntryAPage) {
  struct Case {
    int rows, columns;
    CRect page;
    std::vector<int> rowStarts, columnStarts;
    int answer;
  };
  const Case cases[] = {
      // No entries: no pages, and no division or endless walk.
      {0, 0, CRect(0, 0, 1000, 1000), {}, {9}, 0},
      {0, 0, CRect(0, 0, 0, 0), {}, {9}, 0},
      // A page too small for anything still takes one entry.
      {3, 2, CRect(0, 0, 0, 0), {0, 1, 2}, {9, 0, 1}, 6},
      {3, 0, CRect(0, 0, 0, 0), {0, 1, 2}, {9}, 3},
      {3, 2, CRect(0, 0, 5000, 5000), {0}, {9, 0}, 1},
  };
  const Names names = {"Road", "City", "Wheels"};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << "x" << c.columns << " " << c.page.Width());
    FrameFixture<> f;
    f.SetExplorer(false);
    if (c.rows) f.Nest(0, Names(names.begin(), names.begin() + c.rows));
    if (c.columns) f.Nest(1, Names(names.begin(), names.begin() + c.columns));
    f.Attach();
    f.frame->RebuildSectionMaps();
    CArray<int, int> rowStarts, columnStarts;
    rowStarts.Add(7);
    columnStarts.Add(9);
    EXPECT_EQ(f.frame->GetPageBreaks(&f.dc, c.page, rowStarts, columnStarts, 0, 0), c.answer);
    EXPECT_EQ(std::vector<int>(rowStarts.GetData(), rowStarts.GetData() + rowStarts.GetSize()), c.rowStarts);
    EXPECT_EQ(std::vector<int>(columnStarts.GetData(), columnStarts.GetData() + columnStarts.GetSize()),
              c.columnStarts);
  }
}

TEST(SectionFrame, TheViewsSizeMapsReachTheLabelLayoutsOnlyWhenTheyHoldEntries) {
  for (const bool rowSizes : {false, true})
    for (const bool columnSizes : {false, true}) {
      SCOPED_TRACE(testing::Message() << rowSizes << columnSizes);
      FrameFixture<> f;
      f.Attach();
      if (rowSizes) f.View().GetCrosstabExtentMap(0)->SetAt(0, 40);
      if (columnSizes) f.View().GetCrosstabExtentMap(1)->SetAt(0, 80);
      f.frame->InstallExtentMaps();
      CXFrame &x = *f.frame;
      for (CXSection *rows : {x.m_pRowLabels, x.m_pRowLabels2})
        EXPECT_EQ(f.Labels(rows).GetAxis()->GetExtentMap(), rowSizes ? f.View().GetCrosstabExtentMap(0) : nullptr);
      for (CXSection *columns : {x.m_pColLabels, x.m_pColLabels2})
        EXPECT_EQ(f.Labels(columns).GetAxis()->GetExtentMap(),
                  columnSizes ? f.View().GetCrosstabExtentMap(1) : nullptr);
    }
}

// A section frame whose sections cannot be made.
class NoSections : public CSectionFrame {
public:
  BOOL CreateSections() override {
    ++tries;
    return 0;
  }
  int tries = 0;
};

TEST(SectionFrame, AFailedSectionSetUpIsNotTriedAgain) {
  FrameFixture<NoSections> f;
  EXPECT_EQ(f.Attach(), -1);
  EXPECT_EQ(f.frame->m_bSectionsMade, 1);
  EXPECT_EQ(f.frame->PrepareSections(), 0);
  EXPECT_EQ(f.frame->tries, 1);
  EXPECT_EQ(f.frame->m_pRowLabels, nullptr);
  // The frame made its own maps when attached.
  ASSERT_NE(f.frame->GetAxisMaps(), nullptr);
  EXPECT_EQ(f.frame->GetMap(0), f.frame->GetAxisMaps()->GetMap(0));
  EXPECT_EQ(f.frame->GetMap(3), nullptr);
}

}  // namespace
