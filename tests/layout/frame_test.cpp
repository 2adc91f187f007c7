// The measuring device context and the frame base: tab stops, the fixed
// answers, rectangles per layout mode, the base attributes with their
// swapped names, the display pattern and the text placed in a rectangle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Frame.h"
#include "MainView.h"
#include "PageFrames.h"
#include "PageLayout.h"
#include "XMLDocument.h"
#include "vDC.h"

namespace {

// Measures every character 10 wide and 20 high, and records output and
// lines, so placement shows.
class MeasuringDC : public CvDC {
public:
  // The width depends on the count alone, so "abcd" is 40 x 20 whatever its letters. The base
  // context measures 0 x 0, which would hide every placement error.
  CSize GetTextExtent(const char *, int nCount) override { return CSize(10 * nCount, 20); }
  // Takes exactly count characters, so a piece cut out of a longer string is recorded without what
  // follows it. The nonzero answer matters: the base answers 0, and TabbedTextOut then gives up
  // with -1.
  BOOL ExtTextOut(int x, int y, UINT options, const CRect *, const char *text, UINT count, const int *) override {
    outputs.push_back({x, y, options, std::string(text, count)});
    return succeed;
  }
  // Opens a line whose end is still 0,0; LineTo fills it in. LineTo writes to the last entry, so a
  // MoveTo must come first, and a second LineTo after one MoveTo would overwrite the end instead
  // of adding a line.
  CPoint MoveTo(int x, int y) override {
    lines.push_back({x, y, 0, 0});
    return CPoint(0, 0);
  }
  BOOL LineTo(int x, int y) override {
    lines.back().x2 = x;
    lines.back().y2 = y;
    return 1;
  }
  // Passes the flags on to the base as well, so the caller still gets the base's own answer.
  UINT SetTextAlign(UINT flags) override {
    aligns.push_back(flags);
    return CvDC::SetTextAlign(flags);
  }
  struct Output {
    int x, y;
    UINT options;
    std::string text;
  };
  struct Line {
    int x1, y1, x2, y2;
  };
  BOOL succeed = 1;
  std::vector<Output> outputs;
  std::vector<Line> lines;
  std::vector<UINT> aligns;
};

// Counts the notices SetRect sends, so a test can tell a stored rectangle from one that was also
// reported as changed.
class CountingFrame : public CFrame {
public:
  void OnRectChanged() override { ++changes; }
  int changes = 0;
};

TEST(vDC, TabStopsAndTabbedText) {
  // Stops lie 75 apart and the next one is strictly greater: a position already on a stop, such as
  // 75, moves on to 150.
  for (auto [from, stop] : std::vector<std::pair<int, int>>{{0, 75}, {74, 75}, {75, 150}, {149, 150}})
    EXPECT_EQ(CvDC::NextTabStop(from), stop) << from;
  CvDC dc;
  // Starts at 9 x 9 so that a call leaving the size untouched would show.
  CSize size(9, 9);
  struct Case {
    const char *text;
    int count, start;
    LONG end;
  };
  // Characters are 0 wide here, so only tabs move the position. A count of -1 measures up to the
  // terminator; a count of 1 stops "a\tb" before its tab. From 10, "a\t" ends at 75, and "\t\t"
  // from 0 goes over 75 to 150. Empty text answers 0, not its start of 30.
  for (Case k : {Case{"a", 1, 10, 10}, Case{"a\t", -1, 10, 75}, Case{"", -1, 30, 0}, Case{"a\tb", 1, 0, 0},
                 Case{"\t\t", -1, 0, 150}}) {
    SCOPED_TRACE(k.text);
    EXPECT_EQ(dc.GetTabbedTextExtent(&size, k.text, k.count, k.start), k.end);
    EXPECT_EQ(size, CSize(k.end, 0));
  }
  // Text output fails on this device context whenever there is text.
  EXPECT_EQ(dc.TabbedTextOut(30, 0, 0, nullptr, "", 0, 0, nullptr), 30);
  // The base ExtTextOut answers 0, and that failure comes back as -1 instead of an end position.
  EXPECT_EQ(dc.TabbedTextOut(30, 0, 0, nullptr, "a", 1, 0, nullptr), -1);
  EXPECT_EQ(dc.TabbedTextOut(30, 0, 0, nullptr, "\t", 1, 0, nullptr), 75) << "only a tab: nothing output";

  // With measuring text the pieces land on the tab stops.
  MeasuringDC m;
  // "ab" runs from 5 to 25, the tab leads to 75, "cd" runs to 95 and the last tab leads to 150.
  // Stops are counted from 0, not from the starting x; the closing tab moves the end without a
  // third output.
  EXPECT_EQ(m.TabbedTextOut(5, 7, 4, nullptr, "ab\tcd\t", 6, 0, nullptr), 150);
  ASSERT_EQ(m.outputs.size(), 2u);
  EXPECT_EQ(m.outputs[0].x, 5);
  EXPECT_EQ(m.outputs[1].x, 75);
  EXPECT_EQ(m.outputs[1].text, "cd");
  EXPECT_EQ(m.TabbedTextOut(0, 0, 0, nullptr, "ab\tcde", 6, 0, nullptr), 75 + 30);
  // From 70, "ab" ends at 90, already past the stop at 75, so "cde" starts at 150 and ends at 180.
  // The size carries that end position as its width, the start included.
  EXPECT_EQ(m.GetTabbedTextExtent(&size, "ab\tcde", -1, 70), 150 + 30);
  EXPECT_EQ(size, CSize(180, 20));
}

TEST(vDC, FixedAnswers) {
  CvDC dc;
  EXPECT_EQ(dc.IsOutputKind(), 0);
  EXPECT_EQ(dc.IsPageLayout(), 1);
  EXPECT_EQ(dc.IsLayoutQuery(), 1);
  EXPECT_EQ(dc.IsPrinting(), 0);
  EXPECT_EQ(dc.IsChartOutput(), 0);
  EXPECT_EQ(dc.EndChartOutput(1, 2, 3, 4), 0);
  const BYTE bits[4] = {1, 2, 3, 4};
  EXPECT_EQ(dc.TakeBitmap(bits, 4, 1, 1), 1);
  EXPECT_EQ(dc.GetTextExtent("abc", 3), CSize(0, 0));
  EXPECT_EQ(dc.MoveTo(4, 5), CPoint(0, 0));
  EXPECT_EQ(dc.LineTo(4, 5), 0);
  CRect r(0, 0, 5, 5);
  EXPECT_EQ(dc.Rectangle(&r), 0);
  EXPECT_EQ(dc.ExtTextOut(0, 0, 0, &r, "a", 1, nullptr), 0);
  EXPECT_EQ(dc.SetTextAlign(24), 0u);
  TEXTMETRICA metrics;
  // A nonzero value beforehand proves that GetTextMetrics writes the field rather than leaving it
  // alone.
  metrics.tmAscent = 7;
  EXPECT_EQ(dc.GetTextMetrics(&metrics), 1);
  EXPECT_EQ(metrics.tmAscent, 0);
  // Colours answer the previous value; saved states come back.
  dc.SetTextColor(0x123456);
  EXPECT_EQ(dc.SetTextColor(0x1), 0x123456u);
  // Colour 0x1 is current when the state is saved. After 0x2 is set and the state restored, the
  // next SetTextColor must answer 0x1 again.
  const int saved = dc.SaveDC();
  dc.SetTextColor(0x2);
  EXPECT_EQ(dc.RestoreDC(saved), 1);
  EXPECT_EQ(dc.SetTextColor(0x3), 0x1u);
}

// Modes 0, 1 and 2 each have a rectangle of their own, while mode 3 stands for whichever mode the
// view is in. Without a view mode 3 has nothing to resolve to and reads as a null rectangle.
TEST(Frame, RectanglesPerLayoutMode) {
  CountingFrame frame;
  EXPECT_TRUE(frame.GetRect(5).IsRectNull());
  frame.SetRect(CRect(1, 2, 3, 4), 1);
  EXPECT_TRUE(frame.GetRect(3).IsRectNull()) << "mode 3 without a view";
  EXPECT_EQ(frame.changes, 0) << "no view: no notice";

  CMainView view;  // layout mode 1
  EXPECT_EQ(frame.SetView(&view), 0);
  EXPECT_EQ(frame.GetRect(3), CRect(1, 2, 3, 4));
  struct Case {
    CRect rect;
    int mode;
    int changes;
  };
  // The counts add up over the rows. The same rectangle again gives no notice, a new bottom gives
  // the first, and mode 3 resolves to the current mode 1 and gives the second. Modes 0 and 2 are
  // stored silently because they are not current, and mode 4 gives no notice either.
  for (Case k : {Case{CRect(1, 2, 3, 4), 1, 0}, Case{CRect(1, 2, 3, 5), 1, 1}, Case{CRect(0, 0, 9, 9), 3, 2},
                 Case{CRect(0, 0, 8, 8), 0, 2}, Case{CRect(0, 0, 7, 7), 2, 2}, Case{CRect(0, 0, 7, 7), 4, 2}}) {
    frame.SetRect(k.rect, k.mode);
    EXPECT_EQ(frame.changes, k.changes) << k.mode;
  }
  // The rectangle set through mode 3 is found under mode 1, the view's mode at that time.
  EXPECT_EQ(frame.GetRect(1), CRect(0, 0, 9, 9));
  EXPECT_EQ(frame.GetRect(0), CRect(0, 0, 8, 8));
  EXPECT_EQ(frame.GetRect(2), CRect(0, 0, 7, 7));
  // Mode 2 never counts as a change, even when it is the current mode.
  view.SetLayoutMode(2, TRUE);
  // Mode 3 now resolves to mode 2, so the rectangle is stored there, yet the count stays at 2.
  frame.SetRect(CRect(1, 1, 1, 1), 3);
  EXPECT_EQ(frame.changes, 2);
  EXPECT_EQ(frame.GetRect(3), CRect(1, 1, 1, 1));
  // A change of a mode that is not current is not noticed.
  frame.SetRect(CRect(5, 5, 5, 5), 1);
  EXPECT_EQ(frame.changes, 2);
}

TEST(Frame, KindsPatternsAndDefaults) {
  CFrame frame;
  EXPECT_EQ(frame.IsKind(0xFFF), 1u);
  EXPECT_EQ(frame.IsVisible(), 1);
  EXPECT_EQ(frame.GetSelected(), 1);
  EXPECT_EQ(frame.GetBorder(), 1);
  EXPECT_EQ(frame.GetDrawBackground(), 1);
  EXPECT_EQ(frame.GetBackgroundColor(), 0xFFFFFFu);
  EXPECT_EQ(frame.GetForegroundColor(), 0u);
  EXPECT_EQ(frame.GetUseDefaultPattern(), 1);
  // One frame serves all rows, so their order matters: 18 is the highest index accepted, and the
  // refused 19 and -1 must leave that 18 in place.
  for (auto [index, ok, kept] : std::vector<std::tuple<int, BOOL, int>>{
           {18, 1, 18}, {19, 0, 18}, {-1, 0, 18}, {0, 1, 0}, {1, 1, 1}}) {
    EXPECT_EQ(frame.SetPatternIndex(index), ok) << index;
    EXPECT_EQ(frame.GetPatternIndex(), kept) << index;
  }
  EXPECT_EQ(frame.IsSummaryShown(0), 1);
  EXPECT_EQ(frame.GetSummaryBreakdown(), 1);
  EXPECT_EQ(frame.IsChartFrame(), 0);
}

// A parsed document with its element F at hand. The root points into doc, so it is usable only as
// long as this object lives.
struct Xml {
  CXMLDocument doc;
  CXMLElement *root;
  // An empty F for a frame to write into.
  Xml() {
    CXMLTextSource source("<?xml version=\"1.0\"?><F/>");
    doc.Parse(source);
    root = doc.FindElement("F");
  }
  explicit Xml(const char *text) {
    CXMLTextSource source(text);
    EXPECT_TRUE(doc.Parse(source));
    root = doc.FindElement("F");
  }
  std::string Text() {
    CXMLString out;
    doc.Write(out);
    return std::string(static_cast<const char *>(out));
  }
};

TEST(Frame, BaseAttributesCarryTheSwappedNames) {
  // Holds member pointers, so one loop can run the same write and read back for each flag.
  struct Case {
    void (CFrame::*set)(BOOL);
    BOOL (CFrame::*get)() const;
    const char *attribute;
  };
  // The border flag travels as "FrameVisible" and the visible flag as "FrameDrawborder". Writing
  // and reading cross the names the same way, so changing one side alone would exchange the two
  // flags in a round trip.
  for (Case k : {Case{&CFrame::SetSelected, &CFrame::GetSelected, "FrameSelected"},
                 Case{&CFrame::SetBorder, &CFrame::GetBorder, "FrameVisible"},
                 Case{&CFrame::SetVisible, &CFrame::IsVisible, "FrameDrawborder"},
                 Case{&CFrame::SetDrawBackground, &CFrame::GetDrawBackground, "FrameDrawBackground"}}) {
    CFrame frame;
    Xml all;
    frame.WriteXml(all.root);
    EXPECT_EQ(all.root->GetAttributeCount(), 0) << "true values are not written";
    (frame.*k.set)(0);
    Xml one;
    frame.WriteXml(one.root);
    EXPECT_EQ(one.root->GetAttributeCount(), 1);
    EXPECT_STREQ(one.root->GetAttribute(k.attribute, ""), "false");
    CFrame back;
    back.ReadXml(one.root, 0);
    // A sum of 3 shows that exactly one of the four flags was cleared; the next check shows that
    // it is the right one. The flags without an attribute keep their default of 1.
    EXPECT_EQ(back.GetSelected() + back.GetBorder() + back.IsVisible() + back.GetDrawBackground(), 3);
    EXPECT_EQ((back.*k.get)(), 0) << k.attribute;
  }
  // "FrameVisible" sets the border flag, "FrameDrawborder" the visible flag.
  struct Text {
    const char *value;
    BOOL flag;
  };
  // Only "TRUE", "true" and "1" count as true here; other text, even "yes" or an empty value,
  // clears the flag. An absent attribute is different: it leaves the flag as it was, as the
  // selected flag shows.
  for (Text t : {Text{"TRUE", 1}, Text{"1", 1}, Text{"true", 1}, Text{"yes", 0}, Text{"0", 0}, Text{"", 0}}) {
    std::string text = std::string("<?xml version=\"1.0\"?><F FrameVisible=\"") + t.value +
                       "\" FrameDrawborder=\"x\"/>";
    Xml xml(text.c_str());
    CFrame frame;
    frame.ReadXml(xml.root, 0);
    EXPECT_EQ(frame.GetBorder(), t.flag) << t.value;
    EXPECT_EQ(frame.IsVisible(), 0);
    EXPECT_EQ(frame.GetSelected(), 1);
  }
}

TEST(Frame, RectChildrenAndTiling) {
  CFrame frame;
  frame.SetRect(CRect(1, 2, 3, 4), 0);
  frame.SetRect(CRect(-5, 6, 7, 8), 1);
  Xml out;
  frame.WriteXml(out.root);
  // Three children are written although only two rectangles were set: a Rect carries no mode, so
  // its position among its siblings tells which one it belongs to.
  ASSERT_EQ(out.root->CountChildren("Rect"), 3);
  CXMLElement *second = out.root->FindChild("Rect")->FindNextSibling("Rect");
  std::vector<std::string> names;
  for (CXMLAttribute *a = second->GetFirstAttribute(); a; a = a->GetNext())
    names.push_back(std::string(a->GetName()) + "=" + a->GetValueText());
  // Pins the order of the attributes too: top, bottom, left, right, unlike the left, top, right,
  // bottom of CRect.
  EXPECT_EQ(names, (std::vector<std::string>{"T=6", "B=8", "L=-5", "R=7"}));

  // Partial rectangles keep what they lack; a fourth Rect is passed over.
  Xml in("<?xml version=\"1.0\"?><F><Rect T=\"10\" R=\"20\"/><Rect/><Rect L=\"-3\" B=\"9\"/>"
         "<Rect T=\"99\" B=\"99\" L=\"99\" R=\"99\"/></F>");
  CFrame read;
  // Gives mode 0 known values before reading. The first Rect has only T and R, so left and bottom
  // stay 1 and the result is (1, 10, 20, 1).
  read.SetRect(CRect(1, 1, 1, 1), 0);
  read.ReadXml(in.root, 0);
  EXPECT_EQ(read.GetRect(0), CRect(1, 10, 20, 1));
  EXPECT_EQ(read.GetRect(1), CRect(0, 0, 0, 0));
  EXPECT_EQ(read.GetRect(2), CRect(-3, 0, 0, 9));

  CMainView view;
  // With a tiling view the Rect children are neither read nor written, so the rectangles stay
  // null.
  view.m_bTiling = TRUE;
  CFrame tiled;
  tiled.SetView(&view);
  tiled.ReadXml(in.root, 0);
  EXPECT_TRUE(tiled.GetRect(0).IsRectNull());
  Xml none;
  tiled.WriteXml(none.root);
  EXPECT_EQ(none.root->CountChildren("Rect"), 0);
}

TEST(Frame, DisplayPattern) {
  CMainView tiling;
  tiling.m_bTiling = TRUE;  // no Rect children in the way
  struct Case {
    int index;
    COLORREF background, foreground;
    BOOL useDefault;
    const char *written;
  };
  // Only what differs from the defaults is written, colours in decimal (0x10 as "16"). Index 0
  // writes no element at all, so the colours and the default flag set beside it are dropped.
  for (Case k : {Case{0, 0x123, 0x456, 0, "<F/>"},
                 Case{3, 0xFFFFFF, 0, 1, "<F><DisplayPattern PatternIndex=\"3\"/></F>"},
                 Case{3, 0x10, 0, 1,
                      "<F><DisplayPattern PatternIndex=\"3\"><Color background=\"16\"/></DisplayPattern></F>"},
                 Case{18, 0xFFFFFF, 255, 0,
                      "<F><DisplayPattern PatternIndex=\"18\" UseDefaultSetting=\"0\"><Color foreground=\"255\"/>"
                      "</DisplayPattern></F>"}}) {
    CFrame frame;
    frame.SetView(&tiling);
    frame.SetPatternIndex(k.index);
    frame.SetBackgroundColor(k.background);
    frame.SetForegroundColor(k.foreground);
    frame.SetUseDefaultPattern(k.useDefault);
    Xml out;
    // Without indentation the output is one run of text, which the substring search below depends
    // on.
    out.doc.SetIndent(FALSE, 0, 0);
    frame.WriteXml(out.root);
    const std::string text = out.Text();
    EXPECT_NE(text.find(k.written), std::string::npos) << text;
    // Nothing was written for index 0, so a frame read back would have the default colours, not
    // those of the row.
    if (k.index == 0) continue;
    CFrame back;
    EXPECT_EQ(back.ReadXml(out.root, 0), 1);
    EXPECT_EQ(back.GetPatternIndex(), k.index);
    EXPECT_EQ(back.GetBackgroundColor(), k.background);
    EXPECT_EQ(back.GetForegroundColor(), k.foreground);
    EXPECT_EQ(back.GetUseDefaultPattern(), k.useDefault);
  }
  Xml none;
  CFrame frame;
  // Answers 0 when the element has no DisplayPattern child.
  EXPECT_EQ(frame.ReadDisplayPattern(none.root), 0);
  // An index a report gives is kept as read, even beyond the settable ones.
  Xml odd("<?xml version=\"1.0\"?><F><DisplayPattern PatternIndex=\"25\"/></F>");
  EXPECT_EQ(frame.ReadDisplayPattern(odd.root), 1);
  EXPECT_EQ(frame.GetPatternIndex(), 25);
}

// Records the pattern bitmaps the frame asks the application for.
std::vector<int> g_asked;
// Global, so the pointer handed to the frame stays valid after the callback returns.
CBitmap g_bitmap;
CBitmap *AskedBitmap(int index, BOOL) {
  g_asked.push_back(index);
  return &g_bitmap;
}

TEST(Frame, DrawingOrderAndPatternBitmaps) {
  const BYTE bits[16] = {};
  // A monochrome bitmap of 8 x 8: one plane, one bit per pixel and 2 bytes per row, which makes
  // the 16 bytes above.
  BITMAP header{0, 8, 8, 2, 1, 1, const_cast<BYTE *>(bits)};
  g_bitmap.CreateBitmapIndirect(&header);
  // Installed for the whole process, so it is cleared again at the end of the test; otherwise
  // later drawing would still reach AskedBitmap.
  SetFrameAppServices({nullptr, &AskedBitmap});
  g_asked.clear();
  for (int index : {0, 5, 19, 25, -2}) {
    CFrame frame;
    // The index comes in through XML because SetPatternIndex refuses 19, 25 and -2.
    Xml xml((std::string("<?xml version=\"1.0\"?><F><DisplayPattern PatternIndex=\"") + std::to_string(index) +
             "\" UseDefaultSetting=\"0\"/></F>")
                .c_str());
    frame.ReadXml(xml.root, 0);
    CvDC dc;
    // A recognisable colour, to show that drawing puts back the one it found.
    dc.SetBkColor(0x42);
    EXPECT_EQ(frame.DrawFrame(&dc, CRect(0, 0, 10, 10)), 1);
    EXPECT_EQ(dc.GetSavedCount(), 0) << "every saved state restored";
    EXPECT_EQ(dc.GetSettings().crBk, 0x42u) << "colours set back";
  }
  // Indexes without a bitmap draw pattern 1; below 1 draws solid white.
  EXPECT_EQ(g_asked, (std::vector<int>{5, 19, 1}));
  SetFrameAppServices({});
  EXPECT_EQ(CFrame().DrawFrame(nullptr, CRect(0, 0, 1, 1)), 0);
}

// Without a device context the rectangle of the view's current mode is used. With one, the report
// style decides between the page rectangle and the rectangle of mode 1.
TEST(Frame, DrawRectFollowsTheReportStyle) {
  CFrame frame;
  frame.SetRect(CRect(1, 1, 2, 2), 1);
  frame.SetRect(CRect(3, 3, 4, 4), 0);
  CvDC dc;
  EXPECT_EQ(frame.GetDrawRect(nullptr), CRect(0, 0, 0, 0)) << "mode 3 without a view";
  CMainView view;
  view.SetLayoutMode(0, FALSE);
  view.GetPageFrames()->SetPageRect(CRect(0, 0, 850, 1100));
  frame.SetView(&view);
  EXPECT_EQ(frame.GetDrawRect(nullptr), CRect(3, 3, 4, 4));
  EXPECT_EQ(frame.GetDrawRect(&dc), CRect(1, 1, 2, 2)) << "no report style: mode 1";
  CReportStyle style;
  // The view refers to this object rather than copying it: the values assigned to m_nPageLayout
  // afterwards change the answers.
  view.SetReportStyle(&style);
  style.m_nPageLayout = 1;
  EXPECT_EQ(frame.GetDrawRect(&dc), CRect(0, 0, 850, 1100));
  style.m_nPageLayout = 0;
  EXPECT_EQ(frame.GetDrawRect(&dc), CRect(1, 1, 2, 2));
}

// The rectangle goes in as the room available and comes back as the room the text takes. Flag 0x10
// centres and 0x20 aligns right; the reference point is then the middle, or 2 left of the right
// edge.
TEST(Frame, TextInRect) {
  struct Case {
    CRect rect;
    UINT flags;
    int underline;
    CRect placed;
    int referenceX;
    UINT align;
    size_t lines;
    UINT options;
  };
  // "abcd" measures 40 x 20.
  for (Case k : {Case{CRect(0, 0, 100, 50), 0x10, 0, CRect(30, 0, 70, 20), 50, 6, 0, 0},
                 Case{CRect(0, 0, 100, 50), 0x26, 1, CRect(60, 0, 100, 20), 98, 2, 1, 0x6},
                 Case{CRect(0, 0, 100, 50), 0x1020, 4, CRect(60, 0, 100, 20), 98, 2, 2, 0x1000},
                 Case{CRect(10, 0, 100, 50), 0x00, 5, CRect(10, 0, 50, 20), 10, 0, 3, 0},
                 Case{CRect(10, 0, 100, 50), 0x1010, 3, CRect(35, 0, 75, 20), 55, 6, 2, 0x1000},
                 // Too low and too narrow: placed at the left and clipped.
                 Case{CRect(0, 0, 30, 30), 0x20, 7, CRect(0, 0, 30, 20), 0, 0, 0, 0x1000},
                 // Too low but wide enough: keeps its alignment.
                 Case{CRect(0, 0, 100, 30), 0x20, 0, CRect(60, 0, 100, 20), 98, 2, 0, 0x1000},
                 // Centred wider than the rectangle: starts at its left.
                 Case{CRect(0, 0, 30, 50), 0x1010, 0, CRect(0, 0, 30, 20), 15, 6, 0, 0x1000}}) {
    SCOPED_TRACE(testing::Message() << k.flags << " " << k.rect.right);
    MeasuringDC dc;
    CFrame frame;
    // A copy, because the call overwrites the rectangle.
    CRect rect = k.rect;
    EXPECT_EQ(frame.DrawTextInRect(&dc, &rect, "abcd", k.flags, k.underline, nullptr), 1);
    EXPECT_EQ(rect, k.placed);
    ASSERT_EQ(dc.outputs.size(), 1u);
    EXPECT_EQ(dc.outputs[0].x, k.referenceX);
    EXPECT_EQ(dc.outputs[0].options, k.options);
    // The alignment is set twice in a call; the first setting is the one the text is drawn with.
    ASSERT_EQ(dc.aligns.size(), 2u);
    EXPECT_EQ(dc.aligns[0], k.align);
    EXPECT_EQ(dc.lines.size(), k.lines);
  }
  MeasuringDC dc;
  CRect rect(1, 2, 3, 4);
  // Empty text counts as success and leaves the rectangle alone, even with an underline style
  // given.
  EXPECT_EQ(CFrame().DrawTextInRect(&dc, &rect, "", 0, 1, nullptr), 1);
  EXPECT_EQ(rect, CRect(1, 2, 3, 4));
  EXPECT_TRUE(dc.outputs.empty());
  // Style 5 draws the top, the bottom and two units below it.
  CRect underlined(0, 0, 100, 50);
  CFrame().DrawTextInRect(&dc, &underlined, "ab", 0, 5, nullptr);
  ASSERT_EQ(dc.lines.size(), 3u);
  EXPECT_EQ(dc.lines[0].y1, 0);
  EXPECT_EQ(dc.lines[1].y1, 20);
  EXPECT_EQ(dc.lines[2].y1, 22);
  // The line ends at 20, the width of "ab", not at the rectangle's right edge of 100.
  EXPECT_EQ(dc.lines[2].x2, 20);
}

}  // namespace
