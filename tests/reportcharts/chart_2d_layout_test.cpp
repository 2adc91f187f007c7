// The frame and title layout of the charts with axes, and the attributes
// their base sets up, read back from the real engine (its getters, or the
// call recorder where the engine folds a value away). Texts measure 0 x 0 on
// the converter's device context; a device context that measures every
// text at a chosen size shows what the layout does with real extents.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ChartEngine.h"
#include "ChartReport.h"
#include "DeviceContext.h"
#include "FormatAtoms.h"
#include "VZ2dBase.h"
#include "VZBarLine.h"
#include "VZBase.h"
#include "kx_vzsdk.h"

namespace {

using Chart = std::unique_ptr<CVZBase>;
using Box = std::array<INT16, 4>;

// Passed as series and group when an attribute belongs to the whole object rather than to one
// series or one group.
constexpr int kAll = -3;
constexpr int kWidth = 400;
constexpr int kHeight = 300;
// The span of the virtual space, as the tile layout divides it.
constexpr int S = 32766;

// The virtual space runs from -16383 to 16383 both ways, so in this rectangle one pixel is about
// 82 virtual units across (32766 / 400) and about 109 down (32766 / 300).
const CRect kRect(0, 0, kWidth, kHeight);

// Every text measures the same.
class MeasuringDC : public CDC {
public:
  MeasuringDC(int cx, int cy) : m_extent(cx, cy) {}
  CSize GetTextExtent(const CString &) override { return m_extent; }
  // Both overloads answer alike, so the result does not depend on which one the layout calls.
  CSize GetTextExtent(const char *, int) override { return m_extent; }

private:
  CSize m_extent;
};

// A device context that prints on its own handle (both handles 0).
class PrinterDC : public CDC {
public:
  BOOL IsPrinting() override { return 1; }
};

// Records engine calls for as long as it lives. The destructor unhooks the recorder before the
// member goes away, so the engine is not left with a dangling pointer. It clears the hook instead
// of restoring an earlier one, so keep one alive at a time.
struct Recording {
  Recording() { ChartEngine::SetRecorder(&recorder); }
  ~Recording() { ChartEngine::SetRecorder(nullptr); }
  ChartEngine::Recorder recorder;
};

// A chart in a tile of so many columns. Without a document a tile's counts
// are cut to the document's, so the tile is set on the chart directly.
template <class Base> class Tiled : public Base {
public:
  // The base is a template parameter, so its members are only found through this->. The row and
  // column counts are written after Initialize and are the last word on the tile's shape.
  explicit Tiled(int tileCols) : Base(nullptr, 3, 4) {
    this->SetTileMode(1);
    this->Initialize();
    this->m_nTileRows = 1;
    this->m_nTileCols = tileCols;
  }
};

// Builds a chart without a document. With tileCols 0 it comes from the factory; otherwise it is a
// one-row tile, a simple line if asked for and a clustered bar for every other type. A new tiled
// type therefore needs its own branch here.
Chart Make(int type, int tileCols = 0, int vertical = 1) {
  Chart chart;
  if (tileCols == 0)
    chart.reset(CreateChart(type, nullptr, 3, 4, vertical, 1, 0));
  else if (type == CHART_SIMPLE_LINE)
    chart = std::make_unique<Tiled<CVZSimpleLine>>(tileCols);
  else
    chart = std::make_unique<Tiled<CVZClusteredBar>>(tileCols);
  // The tiled classes take no orientation in their constructor, so it is set here for both kinds.
  chart->SetVertical(vertical);
  chart->SetDestRect(kRect);
  return chart;
}

// Reads four 16-bit edges in the order left, top, right, bottom. Virtual y grows upwards, so top
// is normally the larger number. A failed read is reported but still returns the box, zeros where
// nothing was written.
Box GraphBox(CVZBase &chart, int code) {
  Box box{0, 0, 0, 0};
  EXPECT_EQ(ChartEngine::GetAttrSL(chart.GetGraph(), INT16(code), box.data(), sizeof box), 1) << code;
  return box;
}

// The -999 start value makes an attribute the engine did not write stand out from a real 0 or 1.
INT16 GraphWord(CVZBase &chart, int code) {
  INT16 value = -999;
  EXPECT_EQ(ChartEngine::GetAttrSL(chart.GetGraph(), INT16(code), value), 1) << code;
  return value;
}

INT16 ObjectWord(CVZBase &chart, int object, int code, int series = kAll, int group = kAll) {
  INT16 value = -999;
  EXPECT_EQ(ChartEngine::GetObjAttr(chart.GetGraph(), INT16(object), INT16(series), INT16(group), INT16(code), value),
            1)
      << object << "/" << code;
  return value;
}

// The virtual height of a pixel count, asked of the engine itself.
int Virtual(CVZBase &chart, int pixels) { return dvScaleHeight(chart.GetDrawEnvironment(), INT16(pixels)); }
// Expected sizes go through the engine's own scaling, so they carry the same rounding as the
// layout's and can be compared exactly.
int VirtualWidth(CVZBase &chart, int pixels) { return dvScaleWidth(chart.GetDrawEnvironment(), INT16(pixels)); }

std::string Show(const Box &b) {
  return "(" + std::to_string(b[0]) + ", " + std::to_string(b[1]) + ", " + std::to_string(b[2]) + ", " +
         std::to_string(b[3]) + ")";
}

// Record 1 also carries the group font, which is why the font cases below see category labels and
// subtitle change together.
void SetSubtitle(CVZBase &chart, const char *text) { chart.GetTitleRecord(1)->text = text; }

// What a layout lays out from the chart's own state, in the drawing's order.
void Lay(CVZBase &chart, CDC &dc) {
  chart.LayoutFrame(&dc, kRect);
  chart.ApplyDrawFonts();
  chart.LayoutTitles(&dc, kRect);
}

// ---- the frame, the value-axis title box and the subtitle box ----------------------

struct FrameCase {
  const char *name;
  int type;
  int vertical;
  const char *subtitle;
  // 0 means an ordinary chart; any other number makes a tile with that many columns.
  int tileCols;
  Box frame;
  Box titleBox;
  // Checked only when the chart has a subtitle.
  Box subtitleBox;
};

TEST(Chart2dLayout, FramesAndBoxesFollowOrientationRowsSubtitleAndTiles) {
  // The tile mode's value-axis title box starts 10 device units in.
  const INT16 tileTitleLeft = INT16(S * 10 / kWidth - 16383);
  // A subtitle takes room below a vertical frame, raising its bottom from -11633 to -8633. On a
  // horizontal chart it lowers the top instead, from 13633 or 10633 to 9883. Tiles move the left
  // edge in by 2000 for two columns, 1000 for three and nothing for four. The tile title's left
  // edge is 32766 * 10 / 400 = 819, less 16383, so -15564.
  const FrameCase cases[] = {
      {"vertical single row with subtitle", CHART_SIMPLE_BAR, 1, "Sub", 0, {-11633, 10633, 13633, -8633},
       {-14633, 14633, -12633, 13433}, {-11633, -12883, 13633, -15383}},
      {"vertical single row without subtitle", CHART_SIMPLE_BAR, 1, "", 0, {-11633, 10633, 13633, -11633},
       {-14633, 14633, -12633, 13433}, {}},
      {"vertical multi-row with subtitle", CHART_CLUSTERED_BAR, 1, "Sub", 0, {-11633, 11433, 13633, -8633},
       {-14633, 14633, -12633, 13433}, {-11633, -12883, 13633, -15383}},
      {"vertical multi-row without subtitle", CHART_STACKED_BAR, 1, "", 0, {-11633, 11433, 13633, -11633},
       {-14633, 14633, -12633, 13433}, {}},
      {"horizontal multi-row with subtitle", CHART_CLUSTERED_BAR, 0, "Sub", 0, {-11633, 9883, 13633, -8433},
       {-11633, -13433, 13633, -14633}, {-14633, 14633, 13633, 12133}},
      {"horizontal multi-row without subtitle", CHART_CLUSTERED_BAR, 0, "", 0, {-11633, 13633, 13633, -8433},
       {-11633, -13433, 13633, -14633}, {}},
      {"horizontal single row without subtitle", CHART_SIMPLE_BAR, 0, "", 0, {-11633, 10633, 13633, -8433},
       {-11633, -13433, 13633, -14633}, {}},
      {"horizontal single row with subtitle", CHART_SIMPLE_BAR, 0, "Sub", 0, {-11633, 9883, 13633, -8433},
       {-11633, -13433, 13633, -14633}, {-14633, 14633, 13633, 12133}},
      {"tile of 2 columns", CHART_CLUSTERED_BAR, 1, "", 2, {-11633 + 2000, 11433, 13633, -11633},
       {tileTitleLeft, 14633, 16383, 13433}, {}},
      {"tile of 3 columns, with subtitle", CHART_CLUSTERED_BAR, 1, "Sub", 3, {-11633 + 1000, 11433, 13633, -8633},
       {tileTitleLeft, 14633, 16383, 13433}, {-11633 + 1000, -12883, 13633, -15383}},
      {"tile of 4 columns", CHART_CLUSTERED_BAR, 1, "", 4, {-11633, 11433, 13633, -11633},
       {tileTitleLeft, 14633, 16383, 13433}, {}},
  };
  for (const FrameCase &c : cases) {
    SCOPED_TRACE(c.name);
    Chart chart = Make(c.type, c.tileCols, c.vertical);
    SetSubtitle(*chart, c.subtitle);
    CDC dc;
    chart->LayoutFrame(&dc, kRect);
    EXPECT_EQ(GraphBox(*chart, 492), c.frame) << Show(GraphBox(*chart, 492));
    EXPECT_EQ(GraphBox(*chart, 55), c.titleBox) << Show(GraphBox(*chart, 55));
    // The value-axis title turns with the chart, and the subtitle below turns the opposite way: 0
    // and 1 when vertical, 1 and 0 when horizontal.
    EXPECT_EQ(ObjectWord(*chart, 299, 470), c.vertical ? 0 : 1);
    if (*c.subtitle) {
      EXPECT_EQ(GraphBox(*chart, 493), c.subtitleBox) << Show(GraphBox(*chart, 493));
      EXPECT_EQ(ObjectWord(*chart, 4, 470), c.vertical ? 1 : 0);
    }
    // Single-row charts have one more title box. It is the same for both orientations, with or
    // without a subtitle.
    if (chart->IsSingleRow()) {
      EXPECT_EQ(GraphBox(*chart, 54), (Box{-2000, 15383, 2000, 12883}));
    }
  }
}

TEST(Chart2dLayout, TileFrameMakesRoomForTheValueLabels) {
  // Every text 60 device units wide: c = 2 x 60 leaves a frame from
  // c x S / n - 16383 to 16383 - 20 x S / n, since its groups get more
  // than 20 device units each.
  Chart chart = Make(CHART_CLUSTERED_BAR, 2);
  // The width of 60 gives 120 * 32766 / 400 = 9829, so the left edge is -6554. The right edge is
  // 16383 - 1638 = 14745. Top and bottom stay as they are when texts measure nothing.
  MeasuringDC dc(60, 12);
  chart->LayoutFrame(&dc, kRect);
  EXPECT_EQ(GraphBox(*chart, 492), (Box{INT16(120 * S / kWidth - 16383), 11433, INT16(16383 - 20 * S / kWidth), -11633}));
}

// ---- the title and label heights -------------------------------------------------

struct TitleCase {
  const char *name;
  int type;
  // Runs on the finished chart before the layout, so the layout reads the changed records.
  std::function<void(CVZBase &)> arrange;
  // {object, attribute, expected: a pixel height p > 0 means -dvScaleHeight(p)
  // for 498 (+dvScaleHeight(p) for 482), 0 means 0}.
  std::vector<std::array<int, 3>> objects;
  // {graph attribute, expected}.
  std::vector<std::array<int, 2>> graph;
};

TEST(Chart2dLayout, TitleAndLabelHeightsComeFromTheRecordsFonts) {
  // Turns on the value-axis title, the subtitle and the data values, because the layout sets no
  // height for those that are empty or hidden.
  auto showAll = [](CVZBase &c) {
    c.GetTitleRecord(2)->text = "Revenue";
    SetSubtitle(c, "Years");
    c.SetShowDataValues(1);
  };
  // The returned function outlives this call, so it copies the record number rather than referring
  // to the parameter.
  auto autoOff = [&](int record) {
    return [=](CVZBase &c) {
      showAll(c);
      c.GetTitleRecord(record)->nAutoFont = 0;
    };
  };
  // A 10-point font is 13 pixels at 96 dots per inch; 12 points are 16.
  const TitleCase cases[] = {
      {"every record's font fitted at its point size", CHART_SIMPLE_BAR, showAll,
       {{272, 498, 13}, {296, 498, 13}, {299, 498, 13}, {260, 498, 13}, {4, 498, 13}, {4, 482, 13}},
       {{4, 1}, {7, 1}, {2, 1}, {496, 1}}},
      {"a 12-point value font", CHART_CLUSTERED_BAR,
       [&](CVZBase &c) {
         showAll(c);
         CVZBase::TitleInfo *title = c.GetTitleRecord(2);
         // The record stops using the default font and gets one of its own, which starts out as
         // the default so that only the height differs.
         title->nUseDefaultFont = 0;
         title->font.SetDefault();
         // This is a copy of the font's description. Changing lfHeight has no effect on the record
         // until SetLogFont writes it back.
         LOGFONTA lf = title->font.GetLogFontRef();
         lf.lfHeight = PointSizeToHeight(12);
         title->font.SetLogFont(lf, 0, 0);
       },
       {{296, 498, 16}, {299, 498, 16}, {272, 498, 13}},
       {}},
      {"value font without AutoFont: value labels and value-axis title 0", CHART_CLUSTERED_BAR, autoOff(2),
       {{296, 498, 0}, {299, 498, 0}, {272, 498, 13}},
       {{7, 0}, {4, 1}}},
      {"group font without AutoFont: category labels and subtitle 0", CHART_CLUSTERED_BAR, autoOff(1),
       {{272, 498, 0}, {4, 498, 0}, {296, 498, 13}},
       {{4, 0}}},
      {"data-value font without AutoFont", CHART_STACKED_BAR, autoOff(4), {{260, 498, 0}}, {{2, 0}}},
      {"row font without AutoFont", CHART_SIMPLE_BAR, autoOff(0), {{293, 498, 0}, {299, 498, 13}}, {}},
  };
  for (const TitleCase &c : cases) {
    SCOPED_TRACE(c.name);
    Chart chart = Make(c.type);
    c.arrange(*chart);
    // This context measures every text as 0 x 0, so fitting never shrinks a font and the height of
    // its point size comes out unchanged.
    CDC dc;
    Lay(*chart, dc);
    for (const auto &[object, code, pixels] : c.objects) {
      // Attribute 498 holds the height negated and 482 holds it positive, so the sign of the
      // expected value depends on the attribute.
      const int expected = pixels == 0 ? 0 : code == 498 ? -Virtual(*chart, pixels) : Virtual(*chart, pixels);
      EXPECT_EQ(ObjectWord(*chart, object, code), expected) << "object " << object << " attribute " << code;
    }
    for (const auto &[code, expected] : c.graph)
      EXPECT_EQ(GraphWord(*chart, code), expected) << "attribute " << code;
  }
}

TEST(Chart2dLayout, HiddenDataValuesAndEmptyTitlesKeepTheirHeights) {
  Chart chart = Make(CHART_CLUSTERED_BAR);
  chart->GetTitleRecord(2)->text = "";
  // Reading the heights back could not tell an untouched value from one written again, so the
  // calls themselves are checked. Recording starts after the chart is built, which keeps its
  // set-up calls out.
  Recording rec;
  CDC dc;
  Lay(*chart, dc);
  for (const ChartEngine::Call &call : rec.recorder.CallsOf("SetObjectAttr")) {
    const bool touched = call.code == 498 && (call.object == 260 || call.object == 299 || call.object == 4);
    EXPECT_FALSE(touched) << "object " << call.object;
  }
}

TEST(Chart2dLayout, TileWithoutAutoFontLetsTheEnginePlaceTheLabels) {
  Chart chart = Make(CHART_CLUSTERED_BAR, 2);
  chart->GetTitleRecord(1)->nAutoFont = 0;
  chart->GetTitleRecord(2)->nAutoFont = 0;
  Recording rec;
  CDC dc;
  Lay(*chart, dc);
  std::vector<std::string> drawing;
  std::vector<INT16> elements;
  // Keeps only the drawing brackets and the placement calls, in the order they were made; all
  // other engine calls are ignored.
  for (const ChartEngine::Call &call : rec.recorder.calls) {
    if (call.function == "DrawBegin" || call.function == "DrawEnd")
      drawing.push_back(call.function);
    if (call.function == "KX_PlaceDefaultElements") {
      drawing.push_back(call.function);
      INT16 flags = 0;
      // The copy below reads exactly two bytes, so the test must stop here if the recorded value
      // has another size.
      ASSERT_EQ(call.value.size(), sizeof flags);
      std::memcpy(&flags, call.value.data(), sizeof flags);
      elements.push_back(flags);
    }
  }
  const std::vector<std::string> once = {"DrawBegin", "KX_PlaceDefaultElements", "DrawEnd"};
  // The category and value labels are placed in two separate passes. Each placement has its own
  // begin and end, rather than both sharing one pair.
  std::vector<std::string> twice = once;
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_EQ(drawing, twice);
  EXPECT_EQ(elements, (std::vector<INT16>{2048, 512}));
  // Once the engine places the labels itself, the layout leaves their heights at 0.
  EXPECT_EQ(ObjectWord(*chart, 272, 498), 0);
  EXPECT_EQ(ObjectWord(*chart, 296, 498), 0);
}

// ---- the shared fitting and box routines ---------------------------------------------

// Measures a text as wide as half the selected font's height per character
// and as high as that height.
class FontScaledDC : public CDC {
public:
  // Measuring depends on the font selected last, so a new font must be selected before each
  // measurement. Heights are stored negative, hence the absolute value; selecting no font makes
  // every text measure 0 x 0.
  CFont *SelectObject(CFont *pFont) override {
    m_nHeight = pFont ? std::abs(pFont->GetLogFontRef().lfHeight) : 0;
    return CDC::SelectObject(pFont);
  }
  CSize GetTextExtent(const CString &text) override {
    // The ten-character test text at height 13 measures 10 * 13 / 2 = 65 wide and 13 high.
    return CSize(text.GetLength() * m_nHeight / 2, m_nHeight);
  }

private:
  int m_nHeight = 0;
};

TEST(Chart2dLayout, FitFontHeightShrinksTheFontUntilTheTextFits) {
  // In a box 50 wide the text shrinks from 65 at height 13 through 60 and 55 to 50 at height 10,
  // so a text exactly as wide as the box fits. A 1-point font is 96 / 72 = 1.33 pixels, cut to 1.
  struct Case {
    const char *name;
    int points;
    CRect box;
    int height;
  } cases[] = {
      {"fits at the point size", 10, CRect(0, 0, 1000, 100), -13},
      {"ten characters in 50 units need a 10-pixel font", 10, CRect(0, 0, 50, 100), -10},
      {"a box 8 high takes 8 pixels", 10, CRect(0, 0, 1000, 8), -8},
      {"an upside-down box counts its height", 10, CRect(0, 8, 1000, 0), -8},
      {"never below 1 pixel", 10, CRect(0, 0, 0, 0), -1},
      {"a 1-point font stays at 1 pixel", 1, CRect(0, 0, 1000, 100), -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CFontAtom font;
    font.SetDefault();
    LOGFONTA lf = font.GetLogFontRef();
    lf.lfHeight = PointSizeToHeight(c.points);
    font.SetLogFont(lf, 0, 0);
    FontScaledDC dc;
    int height = 0;
    // The call returns 1 even for the empty box, where nothing fits. The height found is handed
    // out and also written into the font, so the caller's font is changed.
    EXPECT_EQ(CVZBase::FitFontHeight(&dc, "ABCDEFGHIJ", font, c.box, height), 1);
    EXPECT_EQ(height, c.height);
    EXPECT_EQ(font.GetLogFontRef().lfHeight, c.height);
  }
  // On the converter's own device context every text fits at once.
  CFontAtom font;
  font.SetDefault();
  CDC dc;
  int height = 0;
  // Even a box of 1 x 1 leaves the font at its 10-point height, because a 0 x 0 text fits on the
  // first try.
  CVZBase::FitFontHeight(&dc, "ABCDEFGHIJ", font, CRect(0, 0, 1, 1), height);
  EXPECT_EQ(height, -13);
}

TEST(Chart2dLayout, AlignBoxMovesEachDirectionAsAsked) {
  // The rectangle is 100 wide and 60 high and the box 30 by 20. Horizontally 0 is left, 1 centred
  // and 2 right, so centring gives 10 + (100 - 30) / 2 = 45. Vertically 0 sits at the bottom edge
  // and 2 at the top. Other values, here 3 and -1, leave that direction's edges alone.
  struct Case {
    int h, v;
    CRect expected;
  } cases[] = {
      {0, 0, CRect(10, 60, 40, 80)},   {1, 1, CRect(45, 40, 75, 60)},  {2, 2, CRect(80, 20, 110, 40)},
      {3, 3, CRect(10, 20, 110, 80)},  {0, 2, CRect(10, 20, 40, 40)},  {2, -1, CRect(80, 20, 110, 80)},
  };
  for (const Case &c : cases) {
    // AlignBox overwrites the rectangle it is given, so each case needs a fresh one.
    CRect rect(10, 20, 110, 80);
    CVZBase::AlignBox(c.h, c.v, 30, 20, rect);
    using Edges = std::array<LONG, 4>;
    EXPECT_EQ((Edges{rect.left, rect.top, rect.right, rect.bottom}),
              (Edges{c.expected.left, c.expected.top, c.expected.right, c.expected.bottom}))
        << c.h << "/" << c.v;
  }
  // The edges keep their order through both conversions although top is larger than bottom;
  // sorting them would turn the area upside down.
  const INT16 shorts[4] = {-15633, 15633, 15633, -15633};
  const CRect area = CVZBase::ToRect(shorts);
  const CRect chartArea = CVZBase::GetChartAreaRect();
  using Edges = std::array<LONG, 4>;
  EXPECT_EQ((Edges{area.left, area.top, area.right, area.bottom}),
            (Edges{chartArea.left, chartArea.top, chartArea.right, chartArea.bottom}));
  INT16 back[4] = {};
  CVZBase::ToShortRect(area, back);
  EXPECT_EQ(0, std::memcmp(back, shorts, sizeof back));
}

// ---- the category-label stagger -------------------------------------------------------

TEST(Chart2dLayout, LabelsStaggerOnlyWhenThatFitsThemBetter) {
  struct Case {
    const char *name;
    int type;
    int vertical;
    int tileCols;
    int catLabel;
    // With overSlot this is only the excess over the slot, and the slot's width is added below.
    int cx, cy;  // every text's extent; -1: the converter's device context
    int stagger;
    // cx is added to the width of a category's slot under the frame.
    bool overSlot = false;
  } cases[] = {
      {"a fitting label", CHART_CLUSTERED_BAR, 1, 0, 0, -1, -1, 0},
      {"a small measured label", CHART_CLUSTERED_BAR, 1, 0, 0, 10, 10, 0},
      {"a label far wider than its slot", CHART_CLUSTERED_BAR, 1, 0, 0, 5000, 12, 1},
      {"a wide label with no height", CHART_CLUSTERED_BAR, 1, 0, 0, 5000, 0, 0},
      {"a label a little too wide and too high for two rows", CHART_CLUSTERED_BAR, 1, 0, 0, 20, 30, 0, true},
      {"a horizontal chart", CHART_CLUSTERED_BAR, 0, 0, 0, 5000, 12, 0},
      {"category labels in mode 1", CHART_SIMPLE_BAR, 1, 0, 1, 5000, 12, 0},
      {"a tile of 2 columns", CHART_CLUSTERED_BAR, 1, 2, 0, -1, -1, 1},
      {"a tile of 1 column", CHART_CLUSTERED_BAR, 1, 1, 0, -1, -1, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Chart chart = Make(c.type, c.tileCols, c.vertical);
    chart->SetCatLabelMode(c.catLabel);
    int cx = c.cx;
    if (c.overSlot) {
      // 0.975 of the frame's device width shared by the groups.
      chart->LayoutFrame(nullptr, kRect);
      // The engine converts the rectangle to pixels in place and works on 32-bit edges, so the
      // 16-bit box is widened first.
      Rect32 frame{};
      const Box box = GraphBox(*chart, 492);
      frame = Rect32{box[0], box[1], box[2], box[3]};
      vdRect(chart->GetDrawEnvironment(), &frame);
      INT16 series = 0, groups = 0;
      ChartEngine::GetSeriesGroupCount(chart->GetGraph(), 1, series, groups);
      // A frame 308 pixels wide shared by 4 groups would give 308 / 4 * 0.975 = 75, making the
      // label 95 wide. The maximum keeps a count of 0 groups from dividing by zero.
      cx += int(double(frame.right - frame.left) / std::max<int>(groups, 1) * 0.975);
    }
    std::unique_ptr<CDC> dc = c.cx < 0 ? std::make_unique<CDC>() : std::make_unique<MeasuringDC>(cx, c.cy);
    Lay(*chart, *dc);
    // The tile of 2 columns staggers although its texts measure 0 x 0, so there the column count
    // decides and not the label's size.
    EXPECT_EQ(GraphWord(*chart, 142), c.stagger);
  }
}

// ---- the axis-title box -----------------------------------------------------------------

TEST(Chart2dLayout, AxisTitleBoxSitsAboveTheFrameAndUnderTheTop) {
  struct Case {
    const char *name;
    // The title record to place: 2 goes to the left side of the chart and 3 to the right.
    int which;
    BOOL collapsed;
    INT16 frameTop;
    bool clamped;
  } cases[] = {
      {"value-axis title", 2, 0, 0, false},
      {"value-axis title collapsed", 2, 1, 0, false},
      {"second title", 3, 0, 1000, false},
      {"second title collapsed", 3, 1, 1000, false},
      {"a frame near the top", 2, 0, 15000, true},
      {"a frame whose 16-bit sum would wrap", 3, 0, 32000, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Chart chart = Make(CHART_SCATTER);
    chart->GetTitleRecord(2)->text = "Revenue";
    chart->GetTitleRecord(3)->text = "Cost";
    auto *chart2d = dynamic_cast<CVZ2dBase *>(chart.get());
    ASSERT_NE(chart2d, nullptr);
    const Box frame{-11633, c.frameTop, 13633, -11633};
    // The frame is written straight to the engine, because a layout pass would replace the top
    // edge this case needs.
    ASSERT_EQ(ChartEngine::SetAttrSL(chart->GetGraph(), 492, frame.data(), sizeof frame), 1);
    ASSERT_EQ(GraphBox(*chart, 492), frame);
    MeasuringDC dc(40, 20);
    Box out{};
    EXPECT_EQ(chart2d->PlaceAxisTitle(&dc, c.which, kRect, out.data(), c.collapsed), 1);
    // The width includes a margin of 8 pixels; the height is the text's alone.
    const int w = VirtualWidth(*chart, 40 + 8), h = Virtual(*chart, 20);
    // The box starts 1500 above the frame unless its top would leave the virtual space. At 20
    // pixels, about 2184 units, a frame top of 15000 would put it near 18684, so it is pushed down
    // to end at 16383. For 32000 the sum 33500 does not even fit in 16 bits.
    const int bottom = c.clamped ? 16383 - h : c.frameTop + 1500;
    EXPECT_EQ(out[1], bottom + h);
    EXPECT_EQ(out[3], bottom);
    int left = 0, right = 0;
    if (c.which == 2) {
      left = VirtualWidth(*chart, 20) - 16383;
      right = left + w;
      if (c.collapsed) {
        // The right edge must be worked out first, since it starts from the uncollapsed left edge
        // that the next line overwrites. The result is a strip about 5 to 15 pixels in from the
        // chart's left side.
        right = left - VirtualWidth(*chart, 5);
        left = right - VirtualWidth(*chart, 10);
      }
    } else {
      right = 16383 - VirtualWidth(*chart, 20);
      left = right - w;
      if (c.collapsed) {
        // The mirror image of the collapsed left title, about 5 to 15 pixels in from the right
        // side.
        right = 16383 - VirtualWidth(*chart, 5);
        left = right - VirtualWidth(*chart, 10);
      }
    }
    EXPECT_EQ(out[0], left);
    EXPECT_EQ(out[2], right);
  }
  // Measured on the converter's device context the title is its margin only.
  Chart chart = Make(CHART_SCATTER);
  chart->GetTitleRecord(2)->text = "Revenue";
  CDC dc;
  const CSize size = dynamic_cast<CVZ2dBase &>(*chart).MeasureAxisTitle(&dc, 2, kRect, 0);
  EXPECT_EQ(size.cx, VirtualWidth(*chart, 8));
  EXPECT_EQ(size.cy, 0);
}

// ---- the set-up attributes ------------------------------------------------------------

template <class T> std::vector<BYTE> BytesOf(const T &value) {
  // Copies the value's memory as it stands, which is the form the recorder keeps. The type must be
  // plain data without padding, or the comparison would include stray bytes.
  const auto *p = reinterpret_cast<const BYTE *>(&value);
  return std::vector<BYTE>(p, p + sizeof value);
}

std::vector<BYTE> EngineRgb(int r, int g, int b) {
  // The engine keeps 16 bits per channel, so 192 becomes 49152. Three such words make the 6 bytes
  // that the colour reads ask for.
  return BytesOf(std::array<UINT16, 3>{UINT16(r * 256), UINT16(g * 256), UINT16(b * 256)});
}

std::vector<BYTE> ObjectBytes(CVZBase &chart, int object, int code, size_t size) {
  std::vector<BYTE> out(size);
  EXPECT_EQ(ChartEngine::GetObjAttr(chart.GetGraph(), INT16(object), kAll, kAll, INT16(code), out.data(), size), 1);
  return out;
}

TEST(Chart2dLayout, ApplyAttributesSetsTheAxesLookAndTheLabelShares) {
  Chart chart = Make(CHART_CLUSTERED_BAR);
  Recording rec;
  ASSERT_EQ(chart->ApplyAttributes(), 1);
  EXPECT_EQ(ObjectWord(*chart, 299, 478), 0);
  EXPECT_EQ(ObjectWord(*chart, 293, 470), 1);
  EXPECT_EQ(ObjectBytes(*chart, 297, 487, 6), EngineRgb(192, 192, 192));
  std::array<BYTE, 10> look{};
  // Filled with a non-zero byte, so the zeros expected below can only have come from the engine.
  look.fill(0xEE);
  EXPECT_EQ(ChartEngine::GetAttrSL(chart->GetGraph(), 37, look), 1);
  EXPECT_EQ(look, (std::array<BYTE, 10>{}));
  EXPECT_EQ(GraphWord(*chart, 48), 0);
  EXPECT_EQ(GetRiserDetNodeLimit(chart->GetGraph()), 5000);
  std::vector<std::array<int, 2>> shares;
  for (const ChartEngine::Call &call : rec.recorder.CallsOf("SetGraphAttr")) {
    if (call.code != 29 && call.code != 30 && call.code != 34 && call.code != 35)
      continue;
    EXPECT_EQ(call.value, BytesOf(INT16(60)));
    EXPECT_EQ(call.series, kAll);
    EXPECT_EQ(call.group, kAll);
    shares.push_back({call.object, call.code});
  }
  // The list is in call order, so this also checks that each share is written exactly once and on
  // its own object.
  EXPECT_EQ(shares, (std::vector<std::array<int, 2>>{{260, 29}, {260, 30}, {296, 34}, {302, 35}}));
}

TEST(Chart2dLayout, AfterLoadAxesGridsAndDataValuesReachTheEngine) {
  struct Case {
    const char *name;
    int type;
    int barSpacing;  // attribute 11 after the load
  } cases[] = {{"single row takes the group spacing", CHART_SIMPLE_BAR, 33},
               {"several rows take the bar spacing", CHART_CLUSTERED_BAR, 44}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Chart chart = Make(c.type);
    // The two spacings differ so that attribute 11 shows which one it took. Attribute 10 gets the
    // group spacing in both cases.
    chart->SetGroupSpacing(33);
    chart->SetBarSpacing(44);
    chart->SetDataValuesLocation(3);
    chart->SetShowDataValues(1);
    chart->SetPrimaryScale(0, -5.0, 250.0);
    chart->SetShowPrimeAxis(2);
    chart->SetAutoGrid(0, 0);
    chart->SetGridStyle(0, 3);
    chart->SetGridLines(0, 7);
    // The setters above must come first, since this call is what the test relies on to bring their
    // values to the engine.
    chart->AfterLoad();
    EXPECT_EQ(GraphWord(*chart, 10), 33);
    EXPECT_EQ(GraphWord(*chart, 11), c.barSpacing);
    EXPECT_EQ(GraphWord(*chart, 113), 1);
    // The one location given above ends up in both attributes, 66 and 67.
    EXPECT_EQ(GraphWord(*chart, 66), 3);
    EXPECT_EQ(GraphWord(*chart, 67), 3);
    EXPECT_EQ(ObjectBytes(*chart, 260, 474, 6), EngineRgb(0, 0, 0));
    ChartEngine::ScaleRecord scale{};
    EXPECT_EQ(ChartEngine::GetAttrSL(chart->GetGraph(), ChartEngine::kAttrScale, scale), 1);
    const double dMax = scale.dMax, dMin = scale.dMin;
    EXPECT_EQ(scale.nManual, 1);
    EXPECT_EQ(dMax, 250.0);
    EXPECT_EQ(dMin, -5.0);
    EXPECT_EQ(GraphWord(*chart, 136), 2);
    EXPECT_EQ(GraphWord(*chart, 120), 1);
    std::array<INT16, 7> grid{};
    EXPECT_EQ(ChartEngine::GetAttrSL(chart->GetGraph(), 40, grid), 1);
    // The grid style 3 lands in the fourth word and the grid line setting 7 in the sixth.
    EXPECT_EQ(grid, (std::array<INT16, 7>{0, 1, 1, 3, 0, 7, 0}));
  }
}

TEST(Chart2dLayout, MarkersOrientationAndPrintingColours) {
  struct MarkerCase {
    const char *name;
    int type;
    int tileCols;
    int showMarker;
    int shape;  // object 259 attribute 60 of each series; -1: not set
    int size;   // attribute 61
  } cases[] = {{"a line chart's markers", CHART_MULTI_LINE, 0, 1, 5, 300},
               {"markers off", CHART_MULTI_LINE, 0, 0, 0, 300},
               {"half as large again in a tile", CHART_SIMPLE_LINE, 2, 1, 5, 450}};
  for (const MarkerCase &c : cases) {
    SCOPED_TRACE(c.name);
    Chart chart = Make(c.type, c.tileCols);
    chart->SetShowMarker(c.showMarker);
    chart->SetMarkers(5, 300);
    // The chart keeps the shape and size it was given even when markers are off or enlarged for a
    // tile; only the values sent to the engine differ, such as 300 * 3 / 2 = 450.
    int shape = 0, size = 0;
    chart->GetMarkers(shape, size);
    EXPECT_EQ(shape, 5);
    EXPECT_EQ(size, 300);
    INT16 series = 0, groups = 0;
    ChartEngine::GetSeriesGroupCount(chart->GetGraph(), 1, series, groups);
    // Without any series the loop below would check nothing and still pass.
    ASSERT_GT(series, 0);
    for (int i = 0; i < series; ++i)
      EXPECT_EQ(ObjectWord(*chart, 259, 60, i, kAll), c.shape) << i;
    EXPECT_EQ(GraphWord(*chart, 61), c.size);
  }
  {
    SCOPED_TRACE("a bar chart keeps its markers");
    Chart chart = Make(CHART_CLUSTERED_BAR);
    int before = 0, beforeSize = 0;
    chart->GetMarkers(before, beforeSize);
    // One more than the current values, so a bar chart that did accept them would be noticed
    // whatever its defaults are.
    chart->SetMarkers(before + 1, beforeSize + 1);
    int shape = 0, size = 0;
    chart->GetMarkers(shape, size);
    EXPECT_EQ(shape, before);
    EXPECT_EQ(size, beforeSize);
  }
  for (int vertical : {0, 1}) {
    SCOPED_TRACE(vertical ? "vertical" : "horizontal");
    // Built the other way round, so SetVertical has a real change to make.
    Chart chart = Make(CHART_CLUSTERED_BAR, 0, 1 - vertical);
    chart->SetVertical(vertical);
    EXPECT_EQ(ObjectWord(*chart, 272, 470), vertical ? 1 : 2);
    EXPECT_EQ(ObjectWord(*chart, 296, 470), vertical ? 2 : 1);
  }
  {
    Chart chart = Make(CHART_CLUSTERED_BAR);
    PrinterDC printer;
    // Printing darkens both grey objects from 192 to 96 for the export, and AfterExport has to be
    // called with the same kind of context to bring them back.
    chart->BeforeExport(&printer);
    EXPECT_EQ(ObjectBytes(*chart, 297, 487, 6), EngineRgb(96, 96, 96));
    EXPECT_EQ(ObjectBytes(*chart, 291, 487, 6), EngineRgb(96, 96, 96));
    chart->AfterExport(&printer);
    EXPECT_EQ(ObjectBytes(*chart, 297, 487, 6), EngineRgb(192, 192, 192));
    EXPECT_EQ(ObjectBytes(*chart, 291, 487, 6), EngineRgb(192, 192, 192));
    Recording rec;
    CDC screen;
    chart->BeforeExport(&screen);
    chart->AfterExport(&screen);
    // On a context that is not printing neither call may write an object attribute, not even one
    // with an unchanged value.
    EXPECT_TRUE(rec.recorder.CallsOf("SetObjectAttr").empty());
  }
}

// ---- over a loaded report --------------------------------------------------------------

class LayoutReport : public chart_test::LoadedReport {};

TEST_F(LayoutReport, SingleRowChartFitsTheFocusRowsNameAndLooksOnlyAtItsRow) {
  // The chart gets a plain pointer to the fixture's document. As a local it is destroyed before
  // TearDown releases that document.
  Chart chart(CreateChart(CHART_SIMPLE_BAR, doc.get(), 0, 0, 1, 1, 0));
  ASSERT_NE(chart, nullptr);
  chart->SetDestRect(kRect);
  CString name;
  chart->GetXTitleText(name);
  // An empty name would leave no row title to fit, and the height check below would say nothing.
  ASSERT_FALSE(name.IsEmpty());
  CDC dc;
  Lay(*chart, dc);
  EXPECT_EQ(ObjectWord(*chart, 293, 498), -Virtual(*chart, 13));
  chart->GetTitleRecord(0)->nAutoFont = 0;
  // The second layout of the same chart must reset the height to 0 and not keep the one fitted
  // before.
  Lay(*chart, dc);
  EXPECT_EQ(ObjectWord(*chart, 293, 498), 0);

  // Only the focus row's cells reach the engine, as its one series.
  const int focus = chart->GetFocusRow();
  // Another row is refused with 0. This call comes before recording starts, so the list below
  // holds only what the focus row causes.
  EXPECT_EQ(chart->ApplyCellLook(focus + 1, 0, 1, ChartRGB(1, 2, 3), ChartRGB(4, 5, 6), nullptr), 0);
  Recording rec;
  EXPECT_NE(chart->ApplyCellLook(focus, 1, 1, ChartRGB(1, 2, 3), ChartRGB(4, 5, 6), nullptr), 0);
  std::vector<std::array<int, 3>> targets;
  for (const ChartEngine::Call &call : rec.recorder.CallsOf("SetObjectAttr"))
    if (call.code == 461)
      targets.push_back({call.object, call.series, call.group});
  // The focus row becomes series 0 whatever its number in the report, while column 1 stays group
  // 1. Both objects must be written, in this order.
  EXPECT_EQ(targets, (std::vector<std::array<int, 3>>{{286, 0, 1}, {259, 0, 1}}));
}

}  // namespace
