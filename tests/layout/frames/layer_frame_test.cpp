// The layer selector: its kind among the frames, the shown flag, the
// caption's decoration by style, the name's text record, its background
// when printed and the process-wide count of live layer frames.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Datagrid/axis/report_axes_fixture.h"
#include "LayerFrame.h"
#include "MainDoc.h"
#include "TextFrame.h"
#include "layout/sections/MeasuringDC.h"

namespace {

using sections_test::MeasuringDC;

// Also keeps the texts put out by position and the rectangles drawn; text
// output can be made to fail and the device to report an output kind.
class LayerDC : public MeasuringDC {
public:
  struct Placed {
    std::string text;
    CPoint at;
  };
  BOOL OutputText(CString text, int x, int y) override {
    // The text is kept before the result is chosen, so a failed output still leaves its attempt in
    // placed.
    placed.push_back({std::string(static_cast<const char *>(text)), CPoint(x, y)});
    return failText ? 0 : 1;
  }
  BOOL Rectangle(const CRect *pRect) override {
    if (pRect) rectangles.push_back(*pRect);
    return MeasuringDC::Rectangle(pRect);
  }
  BOOL IsOutputKind() override { return outputKind; }
  // The number of states saved and not restored.
  int SavedDepth() {
    // SaveDC answers the number of the state it saves, counted from 1. With two states pending the
    // probe gets 3, so the depth is 2; the restore after it takes the probe off again.
    const int depth = SaveDC() - 1;
    RestoreDC(-1);
    return depth;
  }
  bool failText = false;
  BOOL outputKind = 0;
  std::vector<Placed> placed;
  std::vector<CRect> rectangles;
};

TEST(LayerFrame, IsKindAmongTheTextFrames) {
  CTextFrame text;
  CTitleFrame title;
  CLayerFrame layer;
  // The same masks are put to three frame classes, so that the layer's own kind is shown to be
  // absent from text and title frames and theirs from the layer.
  struct Case {
    const char *name;
    CFrame *frame;
    DWORD mask;
    bool is;
  } cases[] = {
      {"layer", &layer, FRAME_KIND_LAYER, true},     {"layer", &layer, FRAME_KIND_DATA2, true},
      {"layer", &layer, FRAME_KIND_DATA, true},      {"layer", &layer, FRAME_KIND_ANY, true},
      {"layer", &layer, FRAME_KIND_TEXT, false},     {"layer", &layer, FRAME_KIND_TITLE, false},
      {"layer", &layer, FRAME_KIND_GRAPH, false},    {"layer", &layer, FRAME_KIND_SECTION, false},
      {"layer", &layer, FRAME_KIND_LEGEND, false},   {"layer", &layer, FRAME_KIND_CROSSTAB, false},
      {"layer", &layer, FRAME_KIND_COMPOUND, false}, {"text", &text, FRAME_KIND_LAYER, false},
      {"text", &text, FRAME_KIND_TEXT, true},        {"text", &text, FRAME_KIND_TITLE, false},
      {"title", &title, FRAME_KIND_LAYER, false},    {"title", &title, FRAME_KIND_TEXT, true},
      {"title", &title, FRAME_KIND_TITLE, true},
  };
  for (const Case &c : cases) EXPECT_EQ(c.frame->IsKind(c.mask) != 0, c.is) << c.name << " 0x" << std::hex << c.mask;
  // The table asks only about the masks it lists; the exact value also notices a bit gained or
  // lost outside them.
  EXPECT_EQ(layer.GetKind(), 0x087u);
}

TEST(LayerFrame, NotShownDrawsNothingAndAnswersZero) {
  CLayerFrame frame;
  LayerDC dc;
  frame.m_strCaption = "Layer";
  // A null device is accepted: the call draws nothing and only reports whether the frame is shown,
  // 1 here and 0 once m_bShown is cleared.
  EXPECT_EQ(frame.DrawFrame(nullptr, CRect(0, 0, 400, 80)), 1) << "no device: the shown flag";
  frame.m_bShown = 0;
  EXPECT_EQ(frame.DrawFrame(&dc, CRect(0, 0, 400, 80)), 0);
  EXPECT_EQ(frame.DrawFrame(nullptr, CRect(0, 0, 400, 80)), 0);
  EXPECT_TRUE(dc.placed.empty());
  EXPECT_TRUE(dc.segments.empty());
  EXPECT_TRUE(dc.fills.empty());
  EXPECT_TRUE(dc.rectangles.empty());
  EXPECT_EQ(dc.SavedDepth(), 0);
}

// A 400 x 80 frame with a 12-unit font: the caption "Layer" (30 x 12) ends
// 20 before the right edge, a seventh of the height down (11); its box has
// a margin of 10 left and right and an eighth of the height (10) above and
// below: (340, 1) to (390, 33).
struct Drawn {
  CLayerFrame frame;
  LayerDC dc;
  CFont font;
  // A COLORREF holds its bytes as 0x00BBGGRR, so this is red. The expected segments carry it,
  // which proves that the lines are drawn with the frame's border pen.
  static constexpr COLORREF kPen = 0x0000FF;
  explicit Drawn(int style) {
    LOGFONTA logFont{};
    // A negative lfHeight asks for the character height instead of the cell height, here 12 units.
    logFont.lfHeight = -12;
    frame.m_font.CreateFontIndirect(&logFont);
    frame.m_strCaption = "Layer";
    frame.m_nStyle = style;
    // Any pen already held is deleted first, so that CreatePen fills an empty pen object.
    frame.GetBorderPen().DeleteObject();
    frame.GetBorderPen().CreatePen(0, 1, kPen);
  }
  // The device keeps adding to its records, so a second Draw on the same object appends to placed
  // and segments.
  int Draw() { return frame.DrawFrame(&dc, CRect(0, 0, 400, 80)); }
};

TEST(LayerFrame, DecoratesTheCaptionByItsStyle) {
  const int left = 340, right = 390, top = 1, bottom = 33;
  // The styles are separate choices, not bits to combine: 3 gives a double line below, not the
  // line of 1 added to the nothing of 2, and 6 gives no line although 4 and 2 are set in it.
  struct Case {
    int style;
    std::vector<int> lines;  // y of each line, in drawing order
  } cases[] = {
      {0, {}}, {1, {top}}, {2, {}}, {3, {bottom, bottom + 4}}, {4, {top, bottom}}, {5, {top, bottom, bottom + 4}}, {6, {}},
  };
  for (const Case &c : cases) {
    // A new frame and device for each style, because segments left from the previous one would
    // spoil the comparison.
    Drawn d(c.style);
    EXPECT_EQ(d.Draw(), 1) << c.style;
    EXPECT_EQ(d.frame.m_captionRect, CRect(left, top, right, bottom));
    std::vector<MeasuringDC::Segment> expected;
    for (int y : c.lines) expected.push_back({CPoint(left, y), CPoint(right, y), Drawn::kPen});
    EXPECT_EQ(d.dc.segments, expected) << "style " << c.style;
    EXPECT_EQ(d.dc.SavedDepth(), 0);
  }
}

TEST(LayerFrame, DrawsTheCaptionThenTheNameWithTheProcessWideStyle) {
  Drawn d(4);
  EXPECT_EQ(d.Draw(), 1);
  ASSERT_EQ(d.dc.placed.size(), 2u);
  EXPECT_EQ(d.dc.placed[0].text, "Layer");
  // The x given to the device is the caption's right end, 400 - 20 = 380. The text covers 350 to
  // 380, and the margin of 10 on both sides makes the box 340 to 390.
  EXPECT_EQ(d.dc.placed[0].at, CPoint(380, 11));
  // An empty name is still put out, so placed holds two texts even without a document.
  EXPECT_EQ(d.dc.placed[1].text, "") << "no document, no layer";
  EXPECT_EQ(d.dc.placed[1].at, CPoint(20, 11));
  EXPECT_EQ(d.frame.m_nameInfo.m_position, CPoint(20, 11));
  // The frame's own style is 4, yet the name's record has 2, the value that GetTextStyle answers
  // while a layer frame lives.
  EXPECT_EQ(d.frame.m_nameInfo.m_nStyle, 2);
  EXPECT_EQ(d.frame.m_nameInfo.m_font.GetLogFontRef().lfHeight, -12);
  // The box starts 10 left of the text and shares the caption box's top and bottom. Its right side
  // does not follow the text, since an empty name would end it at 30 and not at 300.
  EXPECT_EQ(d.frame.m_nameRect, CRect(10, 1, 300, 33));
  // Without a view in a page mode, only a device of an output kind gets
  // the border.
  EXPECT_EQ(d.frame.GetBorder(), 0);
  d.dc.outputKind = 1;
  EXPECT_EQ(d.Draw(), 1);
  EXPECT_EQ(d.frame.GetBorder(), 1);
}

TEST(LayerFrame, NamesTheCurrentLayerOfItsViewsDocument) {
  axes_test::Axes report;
  report.Nest(2, {"Road", "City"});
  Drawn d(0);
  d.frame.SetView(report.doc->GetMainView());
  // Clears the earlier texts before drawing, so that index 1 is the name of this call. The
  // substitute text starts with neither member name and therefore fails both checks.
  const auto name = [&] {
    d.dc.placed.clear();
    EXPECT_EQ(d.Draw(), 1);
    return d.dc.placed.size() == 2 ? d.dc.placed[1].text : std::string("(not drawn)");
  };
  // rfind with position 0 compares only the start of the string, so whatever follows the member
  // name does not matter.
  EXPECT_EQ(name().rfind("Road", 0), 0u) << "no current layer: the first";
  // Selects member 1 of axis 2, counted from 0: the second of the two nested above.
  report.doc->SetCurrentPosition(2, 1, 0, 0, 0);
  EXPECT_EQ(name().rfind("City", 0), 0u);
}

TEST(LayerFrame, AFailedTextEndsTheDrawingWithTheDeviceRestored) {
  Drawn d(5);
  d.dc.failText = true;
  EXPECT_EQ(d.Draw(), 0);
  EXPECT_EQ(d.dc.placed.size(), 1u) << "the name is not tried after the caption failed";
  EXPECT_TRUE(d.dc.segments.empty()) << "no decoration of an undrawn caption";
  EXPECT_EQ(d.dc.SavedDepth(), 0);
}

TEST(LayerFrame, DecorationWithoutABoxFollowsTheTextsExtent) {
  CTextInfo info;
  CFont font;
  LOGFONTA logFont{};
  logFont.lfHeight = 10;
  font.CreateFontIndirect(&logFont);
  info.Set("Year", font, CPoint(50, 20), 5);
  info.m_pen.CreatePen(0, 1, 0x00FF00);
  MeasuringDC dc;
  info.DrawDecoration(&dc);
  // Four characters of 6 units reach from 50 to 74. Without a box the top line lies on the text's
  // own y, 20, the next one font height below at 30 and the last 4 further down at 34, with no
  // margins added.
  const std::vector<MeasuringDC::Segment> expected = {{CPoint(50, 20), CPoint(74, 20), 0x00FF00},
                                                      {CPoint(50, 30), CPoint(74, 30), 0x00FF00},
                                                      {CPoint(50, 34), CPoint(74, 34), 0x00FF00}};
  EXPECT_EQ(dc.segments, expected);
}

TEST(LayerFrame, BackgroundIsTheFramesBoxOncePrinted) {
  Drawn d(0);
  d.frame.SetDrawBackground(1);
  // Differs from the rectangle passed to DrawBackground, so the result tells which of the two was
  // used.
  d.frame.m_boxRect = CRect(5, 6, 7, 8);
  d.frame.DrawBackground(&d.dc, CRect(0, 0, 400, 80));
  EXPECT_TRUE(d.dc.rectangles.empty()) << "not printed: the base's background";
  EXPECT_EQ(d.dc.fills.size(), 1u);
  d.frame.m_nPrinting = 1;
  d.frame.DrawBackground(&d.dc, CRect(0, 0, 400, 80));
  // Still the one fill of the first call: when printed, the rectangle replaces the base's fill and
  // is not added to it.
  EXPECT_EQ(d.dc.fills.size(), 1u);
  ASSERT_EQ(d.dc.rectangles.size(), 1u);
  EXPECT_EQ(d.dc.rectangles[0], CRect(5, 6, 7, 8));
}

TEST(LayerFrame, CountsLiveFramesAndNeverBelowZero) {
  // The count belongs to the process, so frames alive elsewhere may already be in it; the checks
  // in the first block are relative to this value.
  const int before = CLayerFrame::GetLiveCount();
  {
    CLayerFrame first;
    EXPECT_EQ(CLayerFrame::GetLiveCount(), before + 1);
    EXPECT_EQ(CLayerFrame::GetTextStyle(), 2);
    auto second = std::make_unique<CLayerFrame>();
    EXPECT_EQ(CLayerFrame::GetLiveCount(), before + 2);
    second.reset();
    EXPECT_EQ(CLayerFrame::GetLiveCount(), before + 1);
  }
  EXPECT_EQ(CLayerFrame::GetLiveCount(), before);
  {
    // Released twice and then destroyed: the count stops at 0.
    CLayerFrame frame;
    // With this frame the count is before + 1, so the loop releases once more than that. With
    // before at 0 the count goes 1, 0, 0, and the destructor must then leave it at 0 too.
    for (int i = 0; i < before + 2; ++i) frame.ReleaseResources();
    EXPECT_EQ(CLayerFrame::GetLiveCount(), 0);
  }
  EXPECT_EQ(CLayerFrame::GetLiveCount(), 0);
}

}  // namespace
