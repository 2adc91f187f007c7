// The legend beside single charts: its placement on a chart rectangle and
// in the view's remembered rectangles, the "LegendFrame" element read and
// written, the layout's scroll position and scroll bar, entry colours and
// the page starts of row and column legends.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "AxisList.h"
#include "BinTreeMember.h"
#include "FrameFixture.h"
#include "GraphFrame.h"
#include "LegendFrame.h"
#include "VZBase.h"
#include "ZRFont.h"
#include "winsystem.h"
#include "foundation/xml_test_util.h"
#include "layout/XmlText.h"

namespace {

using frames_test::FrameFixture;
using layout_test::XmlText;

// A legend over the bound report, attached to its view; a device that
// measures, neither laying out by pages nor printing unless a case asks.
struct Legends : FrameFixture<CLegendFrame> {
  Legends() {
    // Cases that want the caption bar set this back to 1 on the device they draw with.
    dc.m_bPageLayout = 0;
    View().SetLayoutMode(0, FALSE);
  }
  // n roots of one level on the axis.
  void Flat(int axis, int n) {
    axes_test::Names names;
    // Names alternate, so three entries are Road, City, Road; both have four letters.
    for (int i = 0; i < n; ++i) names.push_back(i % 2 ? "City" : "Road");
    Nest(axis, names);
  }
  // A row or column legend of n entries, attached.
  void Attach(BOOL row, int n) {
    // A row legend lists the members of axis 0, a column legend those of axis 1. The members are
    // put on the axis before the frame is attached.
    Flat(row ? 0 : 1, n);
    FrameFixture::Attach();
    frame->SetRowLegend(row);
  }
  using FrameFixture::Attach;
  // The width of the axis's longest qualified member label.
  int WidestLabel(int axis) {
    int widest = 0;
    // The displayed list is walked until HasMember refuses an index, so an axis without members
    // gives 0.
    for (int i = 0; A().HasMember(axis, i, AXIS_LIST_DISPLAYED); ++i) {
      CString label;
      A().GetMemberQualifiedLabel(label, axis, i, AXIS_LIST_DISPLAYED);
      // Uses the measuring device's own width rule, so the expected layouts follow the labels and
      // need no fixed pixel numbers.
      widest = std::max(widest, sections_test::MeasuringDC::Width(label.GetLength()));
    }
    return widest;
  }
  // The entry height the document's legend font gives.
  int EntryHeight() {
    CFontAtom font;
    doc->GetLegendFont(&font);
    // The sign is dropped because a font height may be negative. The 5 is the spacing between
    // entries; the swatch is a square of the remaining height, which is why the tests below use h
    // - 5.
    return std::abs(PointSizeToHeight(font.GetPointSize())) + 5;
  }
};

TEST(LegendFrame, ComputesItsRectangleInPercentOfTheArea) {
  // Position and size are percentages of the area's width and height, added to its left and top.
  // In the 333 x 77 area, 10% gives 33 and 7, and 33% gives 109 and 25 after truncation, so the
  // far corner is 33 + 109 = 142 and 7 + 25 = 32.
  struct Case {
    const char *name;
    CRect area;
    CPoint position;
    CSize size;
    // When set, the position and size stored in the legend are passed over for the pair 70, 2 and
    // 28, 50.
    BOOL bDefault;
    CRect expected;
  } cases[] = {
      {"default on a chart", CRect(0, 0, 1000, 800), CPoint(70, 2), CSize(28, 50), 0, CRect(700, 16, 980, 416)},
      {"offset area", CRect(100, 50, 600, 450), CPoint(70, 2), CSize(28, 50), 0, CRect(450, 58, 590, 258)},
      {"integer arithmetic truncates", CRect(0, 0, 333, 77), CPoint(10, 10), CSize(33, 33), 0,
       CRect(33, 7, 142, 32)},
      {"the default pair whatever is set", CRect(0, 0, 1000, 800), CPoint(5, 5), CSize(10, 10), 1,
       CRect(700, 16, 980, 416)},
      {"negative placement", CRect(0, 0, 200, 100), CPoint(-10, -20), CSize(50, 50), 0, CRect(-20, -20, 80, 30)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CLegendFrame legend;
    legend.SetPosition(c.position);
    legend.SetSize(c.size);
    CRect out;
    legend.ComputeLegendRect(c.area, &out, c.bDefault);
    EXPECT_EQ(out, c.expected);
  }
}

TEST(LegendFrame, PlacesItselfOnItsChartAndTheViewsRememberedPlacement) {
  // The second chart is 500 x 400 at (100, 100), so the default placement there is 100 + 350 = 450
  // and 100 + 8 = 108, with a size of 140 x 200.
  const CRect chart0(0, 0, 1000, 800), chart1(100, 100, 600, 500);
  const CRect none(0, 0, 0, 0);
  struct Case {
    const char *name;
    int mode;
    // The members of aux0 are not edges. CRect(10, 20, 5, 40) means x 10, width 20, y 5, height
    // 40, all in percent: on the first chart 100, 40 to 300, 360. aux1 is an ordinary rectangle
    // and is taken over unscaled.
    CRect aux0, aux1;  // aux0 holds (x, cx, y, cy)
    BOOL reset;
    // Index 0 is placed on the chart's rectangle for mode 0. The result for the chart's mode-1
    // rectangle goes to index 1, or to the view's layout mode when that is 2, and index 1 then
    // stays empty.
    CRect expected[3];
    // What the view remembers for mode 1 afterwards: placing keeps a stored rectangle, a reset
    // empties it, and a computed one is not written back here.
    CRect aux1After;
  } cases[] = {
      {"default placement", 0, none, none, 0,
       {CRect(700, 16, 980, 416), CRect(450, 108, 590, 308), none}, none},
      {"the remembered placement", 0, CRect(10, 20, 5, 40), none, 0,
       {CRect(100, 40, 300, 360), CRect(150, 120, 250, 280), none}, none},
      {"the remembered mode-1 rectangle", 0, none, CRect(1, 2, 3, 4), 0,
       {CRect(700, 16, 980, 416), CRect(1, 2, 3, 4), none}, CRect(1, 2, 3, 4)},
      {"reset forgets both", 0, CRect(10, 20, 5, 40), CRect(1, 2, 3, 4), 1,
       {CRect(700, 16, 980, 416), CRect(450, 108, 590, 308), none}, none},
      {"another layout mode stores mode 1's result there", 2, none, none, 0,
       {CRect(700, 16, 980, 416), none, CRect(450, 108, 590, 308)}, none},
  };
  // The view installs the page frame list's services; the frame area here
  // is the whole first chart, so that no placement is moved into it.
  GraphFrameServices services;
  services.pfnGetFrameArea = [](CMainView *) { return CRect(0, 0, 1000, 800); };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Legends t;
    // Has to come after the fixture, whose view installs services of its own and would replace
    // these.
    SetGraphFrameServices(services);
    // The fixture gives the frame a rectangle to start with; emptying each mode shows which ones
    // PlaceLegend really fills.
    for (int m = 0; m < CFrame::kLayoutModes; ++m) t.frame->SetRect(none, m);
    t.View().SetLayoutMode(c.mode, FALSE);
    t.View().SetAuxRect(0, 0, c.aux0);
    t.View().SetAuxRect(0, 1, c.aux1);
    CGraphFrame graph;
    graph.SetRect(chart0, 0);
    graph.SetRect(chart1, 1);
    t.frame->SetView(&t.View());
    t.frame->PlaceLegend(&graph, c.reset);
    for (int m = 0; m < CFrame::kLayoutModes; ++m) EXPECT_EQ(t.frame->GetRect(m), c.expected[m]) << "mode " << m;
    EXPECT_EQ(t.View().GetAuxRect(0, 1), c.aux1After);
  }
  Legends t;
  // Without a chart the call changes nothing, even with the reset flag set.
  t.frame->PlaceLegend(nullptr, 1);
  EXPECT_EQ(t.frame->GetRect(0), CRect(0, 0, Legends::kWidth, Legends::kHeight)) << "no chart: nothing placed";
  // The services are shared by the whole process, so the default ones are put back for the tests
  // that follow.
  SetGraphFrameServices(GraphFrameServices());
}

TEST(LegendFrame, ARememberedPlacementOutsideTheFrameAreaIsReset) {
  // In each case the remembered percentages give 100, 40 to 300, 360. A right edge of 300 passes
  // an area ending at 250, and a top of 40 lies above an area starting at 100; either one brings
  // back the default placement.
  struct Case {
    const char *name;
    CRect area;
    CRect expected;
  } cases[] = {
      {"inside: kept", CRect(0, 0, 1000, 800), CRect(100, 40, 300, 360)},
      {"beyond the right: reset", CRect(0, 0, 250, 800), CRect(700, 16, 980, 416)},
      {"above the top: reset", CRect(0, 100, 1000, 800), CRect(700, 16, 980, 416)},
  };
  // Static because the services take a plain function pointer, and a lambda converts to one only
  // if it captures nothing.
  static CRect s_area;
  GraphFrameServices services;
  services.pfnGetFrameArea = [](CMainView *) { return s_area; };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    s_area = c.area;
    Legends t;
    // After the view, which installs the page frame list's services.
    SetGraphFrameServices(services);
    t.View().SetAuxRect(0, 0, CRect(10, 20, 5, 40));
    CGraphFrame graph;
    graph.SetRect(CRect(0, 0, 1000, 800), 0);
    t.Attach();
    t.frame->PlaceLegend(&graph, 0);
    EXPECT_EQ(t.frame->GetRect(0), c.expected);
  }
  SetGraphFrameServices(GraphFrameServices());
}

TEST(LegendFrame, RemembersItsPlacementInTheViewWhenDeleted) {
  struct Case {
    const char *name;
    BOOL row, mode1Remembered;
  } cases[] = {{"column legend", 0, 0}, {"row legend", 1, 0}, {"with the mode-1 rectangle", 1, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Legends t;
    t.Attach();
    t.frame->SetRowLegend(c.row);
    t.frame->SetPosition(CPoint(5, 6));
    t.frame->SetSize(CSize(7, 8));
    t.frame->SetRect(CRect(11, 12, 13, 14), 1);
    // The mode-1 rectangle is stored on deletion only when this flag is set; in the other cases
    // the view's slot stays empty although the frame has such a rectangle.
    t.frame->m_bMode1Remembered = c.mode1Remembered;
    // The destructor does the storing, so the frame has to go while the fixture's view is still
    // there to be asked.
    t.frame.reset();
    // Position (5, 6) and size (7, 8) are stored interleaved as x, width, y, height, the same
    // order that PlaceLegend reads back.
    EXPECT_EQ(t.View().GetAuxRect(c.row, 0), CRect(5, 7, 6, 8));
    // The first index is 0 for a column legend and 1 for a row legend; the slot of the other kind
    // must stay untouched.
    EXPECT_EQ(t.View().GetAuxRect(1 - c.row, 0), CRect(0, 0, 0, 0));
    EXPECT_EQ(t.View().GetAuxRect(c.row, 1), c.mode1Remembered ? CRect(11, 12, 13, 14) : CRect(0, 0, 0, 0));
  }
}

int ReadLegend(CLegendFrame &legend, const std::string &element, int type = 10) {
  // The text is parsed under a root node, so the legend's element is its first child. The tree
  // lives until the read has returned.
  XmlText xml(element);
  return legend.ReadXml(xml.root->GetFirstChild(), type);
}

TEST(LegendFrame, ReadsItsElement) {
  // The attributes come as top, bottom, left, right, while CRect takes left, top, right, bottom;
  // this one therefore reads as CRect(3, 1, 4, 2).
  const std::string rect1 = "<Rect T=\"1\" B=\"2\" L=\"3\" R=\"4\"/>";
  // The first Size gives the position and the element after it the size, whatever its name. A Rect
  // there has no Cx or Cy, so the size stays at 28, 50, and the same Rect is still read as the
  // first rectangle. Attributes missing from a rectangle count as 0: an element with only T=9
  // gives CRect(0, 9, 0, 0).
  struct Case {
    const char *name;
    std::string element;
    BOOL row, multi;
    CPoint position;
    CSize size;
    CRect rects[3];
  } cases[] = {
      {"full", "<LegendFrame RowLegend=\"true\" MultiLineLegend=\"1\"><Size Cx=\"60\" Cy=\"5\"/>"
               "<Size Cx=\"30\" Cy=\"40\"/>" + rect1 + "<Rect T=\"5\" B=\"6\" L=\"7\" R=\"8\"/><Rect/></LegendFrame>",
       1, 1, CPoint(60, 5), CSize(30, 40), {CRect(3, 1, 4, 2), CRect(7, 5, 8, 6), CRect(0, 0, 0, 0)}},
      {"flags in any case", "<LegendFrame RowLegend=\"TRUE\" MultiLineLegend=\"no\"/>", 1, 0, CPoint(70, 2),
       CSize(28, 50), {}},
      {"one Size: the size from the Rect after it", "<LegendFrame><Size Cx=\"60\" Cy=\"5\"/>" + rect1 + "</LegendFrame>",
       0, 0, CPoint(60, 5), CSize(28, 50), {CRect(3, 1, 4, 2)}},
      {"one Size: whatever element follows gives the size",
       "<LegendFrame><Size Cx=\"60\" Cy=\"5\"/><Other Cx=\"9\" Cy=\"11\"/>" + rect1 + "</LegendFrame>", 0, 0,
       CPoint(60, 5), CSize(9, 11), {CRect(3, 1, 4, 2)}},
      {"every element from the first Rect on, three at most",
       "<LegendFrame>" + rect1 + "<Other T=\"9\"/>" + rect1 + "<Rect T=\"50\" B=\"50\" L=\"50\" R=\"50\"/></LegendFrame>",
       0, 0, CPoint(70, 2), CSize(28, 50), {CRect(3, 1, 4, 2), CRect(0, 9, 0, 0), CRect(3, 1, 4, 2)}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CLegendFrame legend;
    EXPECT_EQ(ReadLegend(legend, c.element), 1);
    EXPECT_EQ(legend.IsRowLegend(), c.row);
    EXPECT_EQ(legend.IsMultiLineLegend(), c.multi);
    CPoint position;
    CSize size;
    legend.GetPosition(&position, 0);
    legend.GetSize(&size, 0);
    EXPECT_EQ(position, c.position);
    EXPECT_EQ(size, c.size);
    for (int m = 0; m < CFrame::kLayoutModes; ++m) EXPECT_EQ(legend.GetRect(m), c.rects[m]) << "mode " << m;
  }
}

TEST(LegendFrame, ReadsOnlyAsALegend) {
  CLegendFrame legend;
  // Type 3 is refused with 0 before anything is taken from the element, so both the flag and the
  // position keep their defaults.
  EXPECT_EQ(ReadLegend(legend, "<LegendFrame RowLegend=\"true\"><Size Cx=\"1\" Cy=\"1\"/></LegendFrame>", 3), 0);
  EXPECT_FALSE(legend.IsRowLegend());
  CPoint position;
  legend.GetPosition(&position, 0);
  EXPECT_EQ(position, CPoint(70, 2));
}

TEST(LegendFrame, WritesItsElementBackWhateverTheTilingFlag) {
  struct Case {
    // A null out means that the element must come back just as it was read.
    const char *name, *in, *out;
  } cases[] = {
      {"defaults",
       "<LegendFrame><Size Cx=\"70\" Cy=\"2\"/><Size Cx=\"28\" Cy=\"50\"/>"
       "<Rect T=\"0\" B=\"0\" L=\"0\" R=\"0\"/><Rect T=\"0\" B=\"0\" L=\"0\" R=\"0\"/>"
       "<Rect T=\"0\" B=\"0\" L=\"0\" R=\"0\"/></LegendFrame>",
       nullptr},
      {"flags and placement",
       "<LegendFrame RowLegend=\"true\" MultiLineLegend=\"true\"><Size Cx=\"-4\" Cy=\"7\"/><Size Cx=\"30\" Cy=\"45\"/>"
       "<Rect T=\"1\" B=\"2\" L=\"3\" R=\"4\"/><Rect T=\"5\" B=\"6\" L=\"7\" R=\"8\"/>"
       "<Rect T=\"9\" B=\"10\" L=\"11\" R=\"12\"/></LegendFrame>",
       nullptr},
      {"false flags are left out, frame attributes not written, extra Rect dropped",
       "<LegendFrame RowLegend=\"false\" MultiLineLegend=\"0\" FrameVisible=\"false\"><Size Cx=\"1\" Cy=\"2\"/>"
       "<Size Cx=\"3\" Cy=\"4\"/><Rect T=\"1\" B=\"2\" L=\"3\" R=\"4\"/><Rect T=\"1\" B=\"2\" L=\"3\" R=\"4\"/>"
       "<Rect T=\"1\" B=\"2\" L=\"3\" R=\"4\"/><Rect T=\"9\" B=\"9\" L=\"9\" R=\"9\"/></LegendFrame>",
       "<LegendFrame><Size Cx=\"1\" Cy=\"2\"/><Size Cx=\"3\" Cy=\"4\"/><Rect T=\"1\" B=\"2\" L=\"3\" R=\"4\"/>"
       "<Rect T=\"1\" B=\"2\" L=\"3\" R=\"4\"/><Rect T=\"1\" B=\"2\" L=\"3\" R=\"4\"/></LegendFrame>"},
  };
  for (BOOL tiling : {0, 1})
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.name) + (tiling ? " (tiling)" : ""));
      Legends t;
      t.View().m_bTiling = tiling;
      t.Attach();
      // Stops here if the read fails, since the legend would then write its defaults and the
      // comparison would say little.
      ASSERT_EQ(ReadLegend(*t.frame, c.in), 1);
      XmlText out;
      t.frame->WriteXml(out.root->AddChild("LegendFrame"));
      // The expected text is parsed too, so the two are compared as trees and not character by
      // character.
      XmlText expected(c.out ? c.out : c.in);
      xmltest::ExpectSameTree(expected.root, out.root, "R");
      // Filled by the xmllint check and shown only if that fails.
      std::string messages;
      EXPECT_EQ(xmltest::Xmllint(out.Text(), "legend_frame", &messages), 0) << messages;
    }
}

TEST(LegendFrame, LayoutReturnsToTheTopAndTakesNoScrollBarWhenEverythingFits) {
  // Entry width: swatch + the widest entry label + 15.
  struct Case {
    const char *name;
    int entries, rows;  // rows: how many entry heights the area holds
    // With 6 entries and room for 4, 2 stay hidden. Scroll position 2 is then the last useful one,
    // because 2 + 4 reaches the end, and so it is kept.
    int visible, hidden, first;
    // The scroll bar takes 16 of the width, but the area has only 10 to spare beyond an entry,
    // which leaves the entry 6 too wide.
    int overflow;  // with the area 10 wider than an entry
  } cases[] = {
      {"all fit", 3, 5, 3, 0, 0, 0},
      {"exactly fit", 4, 4, 4, 0, 0, 0},
      {"some hidden: the scroll bar takes its width", 6, 4, 4, 2, 2, 16 - 10},
  };
  for (BOOL row : {0, 1})
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.name) + (row ? " (row legend)" : ""));
      Legends t;
      t.Attach(row, c.entries);
      // Starts scrolled down, so that the cases in which everything fits show the return to 0.
      t.frame->m_nFirstEntry = 2;
      const int h = t.EntryHeight();
      const int entryWidth = (h - 5) + t.WidestLabel(row ? 0 : 1) + 15;
      // The area holds 5 units above the first entry and then whole entry heights, so that c.rows
      // entries fit exactly.
      t.frame->LayoutLegend(&t.dc, CRect(0, 0, entryWidth + 10, 5 + c.rows * h));
      EXPECT_EQ(t.frame->m_nEntryHeight, h);
      EXPECT_EQ(t.frame->m_nEntryCount, c.entries);
      EXPECT_EQ(t.frame->m_nVisibleEntries, c.visible);
      EXPECT_EQ(t.frame->m_nHiddenEntries, c.hidden);
      EXPECT_EQ(t.frame->m_nFirstEntry, c.first);
      EXPECT_EQ(t.frame->m_nOverflow, c.overflow);
      EXPECT_EQ(t.frame->m_nColumns, 1);
    }
}

TEST(LegendFrame, ABinMemberGetsAWhiteSwatch) {
  for (BOOL row : {0, 1}) {
    SCOPED_TRACE(row ? "row legend" : "column legend");
    Legends t;
    const int axis = row ? 0 : 1;
    t.Flat(axis, 20);
    // An 80/20 list whose entry 18 is an "other" member standing for the
    // categories it folds.
    CAxisList *base = t.Axis(axis).GetActualList();
    auto *list = new C8020ActualList(&t.Axis(axis), base);
    auto *other = new CBinTreeMember;
    // Puts the new member in the place of entry 18, whose own member is left out of the list built
    // below.
    other->TakePositionOf(static_cast<CTreeMember *>(base->GetAt(18)));
    for (int i = 0; i < 20; ++i) list->Append(i == 18 ? other : base->GetAt(i), i == 19, 1);
    // A null member closes the list and is not an entry: the count checked below is 20, not 21.
    list->Append(nullptr, -1, -1);
    t.Axis(axis).SetActualList(list);
    COLORREF colors[kCustomColorCount];
    // Each slot gets a colour of its own, 0x010203, 0x020406 and so on, so a wrong index shows up
    // as a wrong colour.
    for (int i = 0; i < kCustomColorCount; ++i) colors[i] = COLORREF(0x010203 * (i + 1));
    t.doc->SetCustomColors(colors);
    t.Attach();
    t.frame->SetRowLegend(row);
    t.frame->LayoutLegend(&t.dc, CRect(0, 0, 400, 2000));
    ASSERT_EQ(t.frame->m_nEntryCount, 20);
    // Colours repeat after kCustomColorCount entries. Entry 19 still uses its own index, so the
    // white entry before it does not shift the colours.
    for (int i : {0, 1, 17, 19}) EXPECT_EQ(t.frame->GetEntryColor(i), colors[i % kCustomColorCount]) << i;
    EXPECT_EQ(t.frame->GetEntryColor(18), COLORREF(0xFFFFFF));
  }
}

TEST(LegendFrame, PaginatesRowLegendsIntoRowsAndColumnLegendsIntoColumns) {
  struct Case {
    const char *name;
    int entries, rows, width;  // rows: entry heights the page holds
    BOOL pageLayout;           // a caption bar takes the page's top
    // Indexes at which the pages begin. Ten entries at three a page start at 0, 3, 6 and 9, the
    // last page holding a single entry. With the caption bar, four entry heights leave room for
    // only three. If none fits, each page still takes one, so paging always moves on.
    std::vector<int> starts;
  } cases[] = {
      {"three a page", 10, 3, 60, 0, {0, 3, 6, 9}},
      {"one page", 4, 6, 60, 0, {0}},
      {"under a caption bar", 10, 4, 60, 1, {0, 3, 6, 9}},
      {"no entry fits: one a page", 3, 0, 60, 0, {0, 1, 2}},
      {"several columns, three entries a page", 10, 3, 200, 0, {0, 3}},
  };
  for (BOOL row : {0, 1})
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.name) + (row ? " (row legend)" : ""));
      Legends t;
      t.Attach(row, c.entries);
      t.dc.m_bPageLayout = c.pageLayout;
      const int h = t.EntryHeight();
      CArray<int, int> rowStarts, columnStarts;
      // A value that is no page start, put in first to show that GetPageBreaks appends to the
      // array and does not clear it.
      rowStarts.Add(-7);
      const int n = t.frame->GetPageBreaks(&t.dc, CRect(0, 0, c.width, 5 + c.rows * h + 8), rowStarts,
                                           columnStarts, 0, 0);
      EXPECT_EQ(n, int(c.starts.size()));
      // A row legend breaks into rows and a column legend into columns; the other array gets
      // nothing.
      CArray<int, int> &into = row ? rowStarts : columnStarts;
      std::vector<int> got;
      // For a row legend, index 0 is the value put in beforehand and is skipped.
      for (int i = row ? 1 : 0; i < into.GetSize(); ++i) got.push_back(into[i]);
      EXPECT_EQ(got, c.starts);
      EXPECT_EQ(rowStarts.GetSize(), row ? int(c.starts.size()) + 1 : 1) << "appended, the first kept";
      EXPECT_EQ(columnStarts.GetSize(), row ? 0 : int(c.starts.size()));
    }
}

// Also keeps the rectangles drawn; setting the background colour can be
// made to fail as a device without colours does.
class DrawingDC : public sections_test::MeasuringDC {
public:
  BOOL Rectangle(const CRect *pRect) override {
    if (pRect) rectangles.push_back(*pRect);
    return MeasuringDC::Rectangle(pRect);
  }
  COLORREF SetBkColor(COLORREF color) override {
    // The colour is set in either case and only the answer changes: 0x80000000 is what
    // CDC::SetBkColor returns on an error.
    const COLORREF old = MeasuringDC::SetBkColor(color);
    return failBackground ? COLORREF(0x80000000) : old;
  }
  bool failBackground = false;
  std::vector<CRect> rectangles;
};

TEST(LegendFrame, DrawsTheCaptionBarThenASwatchAndLabelPerEntry) {
  struct Case {
    const char *name;
    BOOL pageLayout;
    bool failBackground;
    bool captionText;
  } cases[] = {
      {"on screen: no caption bar", 0, false, false},
      {"laid out by pages: a caption bar", 1, false, true},
      {"no background colour: the bar without its text", 1, true, false},
  };
  const CRect rect(10, 20, 400, 300);
  // Built from the same system metrics as the bar, because the caption height differs between
  // desktops.
  const int caption = GetSystemMetrics(SM_CYCAPTION) - GetSystemMetrics(SM_CYBORDER) - 1;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Legends t;
    t.Attach(0, 3);
    DrawingDC dc;
    dc.m_bPageLayout = c.pageLayout;
    dc.failBackground = c.failBackground;
    const int values[2] = {0, 0};
    t.frame->DrawLegend(&dc, rect, values, 0);
    const CRect bar(rect.left, rect.top, rect.right, rect.top + caption);
    EXPECT_EQ(std::count(dc.fills.begin(), dc.fills.end(), bar), c.pageLayout ? 1 : 0);
    CString legendText;
    legendText.LoadString(14148);
    // An unloaded string would be empty, and counting empty texts would show nothing about the
    // caption.
    ASSERT_FALSE(legendText.IsEmpty());
    std::vector<std::string> texts;
    for (const auto &text : dc.texts) texts.push_back(text.text);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), std::string(legendText)), c.captionText ? 1 : 0);

    // Entries start 5 below the bar, inside the area shrunk by 1 when
    // laid out by pages.
    const int h = t.EntryHeight(), swatch = h - 5, inset = c.pageLayout ? 1 : 0;
    // On screen the first entry begins at 20 + 5 = 25. By pages it moves down by the caption
    // height and 1 more, and its left goes from 10 to 11.
    const int top = rect.top + (c.pageLayout ? caption : 0) + 5 + inset, left = rect.left + inset;
    std::vector<CRect> swatches, expected;
    // Only squares of the swatch size are kept, so other rectangles drawn for the legend do not
    // count.
    for (const CRect &r : dc.rectangles)
      if (r.Width() == swatch && r.Height() == swatch) swatches.push_back(r);
    // A swatch lies 5 in from the left and 2 below its entry's top: on screen the first one starts
    // at (15, 27), and each next one is one entry height lower.
    for (int i = 0; i < 3; ++i) expected.push_back(CRect(left + 5, top + i * h + 2, left + 5 + swatch, top + i * h + 2 + swatch));
    EXPECT_EQ(swatches, expected);
    std::vector<std::string> labels;
    for (int i = 0; i < 3; ++i) labels.push_back(std::string(t.frame->GetEntryLabel(i)));
    // The labels are the last three texts put out, whether or not a caption text came before them.
    std::vector<std::string> drawn(texts.end() - 3, texts.end());
    EXPECT_EQ(drawn, labels);
  }
}

TEST(LegendFrame, APieLegendWithValuesHeadsItsValueColumnWithTheMeasure) {
  struct Case {
    const char *name;
    BOOL dataValues;  // drawn on the pie itself: the legend shows no values
    bool measure;
  } cases[] = {
      {"slice labels: values in the legend", 0, true},
      {"data values on the pie: no values in the legend", 1, false},
  };
  const CRect rect(10, 20, 400, 300);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A pie shows its summary row: its row legend has a title entry.
    Legends t;
    t.Attach(1, 3);
    CGraphFrame pie;
    pie.SetChart(CreateChart(CHART_PIE, nullptr, 0, 0, 1, 1, 0));
    // The one input that differs between the cases: with values shown on the pie, HasValues
    // answers no and the measure heading is not drawn.
    pie.GetChart()->SetShowDataValues(c.dataValues);
    t.frame->AddGraphFrame(&pie);
    ASSERT_TRUE(t.frame->HasTitle());
    ASSERT_EQ(bool(t.frame->HasValues()), c.measure);
    CString measure;
    t.doc->GetLineLabel(0, measure);
    ASSERT_FALSE(measure.IsEmpty());

    DrawingDC dc;
    dc.m_bPageLayout = 0;
    const int values[2] = {0, 0};
    t.frame->DrawLegend(&dc, rect, values, 0);
    // The title row: the title after the swatch's room, then the measure
    // where the values start: swatch + the widest label + 35 from the left.
    const int h = t.EntryHeight(), swatch = h - 5;
    // The title stands where an entry's label would: 5 before the swatch, the swatch itself and 5
    // after it, thus swatch + 10 from the left.
    std::vector<std::pair<std::string, int>> titleRow, expected{{std::string(t.frame->GetTitleText()),
                                                                 rect.left + swatch + 10}};
    if (c.measure) expected.push_back({std::string(measure), rect.left + swatch + t.WidestLabel(0) + 35});
    // Without a caption bar the title row begins 5 below the top of the area, and texts at that
    // height are exactly its texts; the entries lie lower and drop out.
    for (const auto &text : dc.texts)
      if (text.rect.top == rect.top + 5) titleRow.push_back({text.text, int(text.rect.left)});
    EXPECT_EQ(titleRow, expected);
  }
}

}  // namespace
