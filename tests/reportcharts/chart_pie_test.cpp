// The pie chart over the real engine: what its settings leave in the
// engine (read back), its values and labels over a report, the square pie
// and its title margins, and a pie drawn into an image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ChartDataFeed.h"
#include "ChartEngine.h"
#include "ChartReport.h"
#include "DataManager.h"
#include "ImageDC.h"
#include "MessageTables.h"
#include "ReportAxis.h"
#include "VZPie.h"
#include "XMLDocument.h"
#include "ZRDatagrid.h"
#include "ZRValue.h"
#include "winmath.h"
#include "vDC.h"

namespace {

// The recorder installed for the scope's life.
struct Recording {
  // The engine is given a pointer to this object's own recorder, and the destructor puts back null
  // rather than an earlier recorder. Recordings must therefore not nest: closing an inner one
  // would also end the outer one.
  Recording() { ChartEngine::SetRecorder(&recorder); }
  ~Recording() { ChartEngine::SetRecorder(nullptr); }
  // The graph-wide sets of a code.
  std::vector<ChartEngine::Call> Sets(int code) const {
    // Reads pass through the same recorder, so the function name has to contain "Set" for a call
    // to count. Calls aimed at a single chart object are left out as well.
    std::vector<ChartEngine::Call> out;
    for (const auto &c : recorder.calls)
      if (c.code == code && c.object == ChartEngine::kNone && c.function.find("Set") != std::string::npos)
        out.push_back(c);
    return out;
  }
  ChartEngine::Recorder recorder;
};

// A pie with its members in reach, made the way the factory makes charts.
class Pie : public CVZPie {
public:
  // The document may be null, as in the tests that need only settings or layout. The tile mode
  // goes in before Initialize and the depth setting after it, so each test starts from the same
  // sequence.
  Pie(CMainDoc *doc, int rows, int cols, int tile = 0) : CVZPie(doc, rows, cols) {
    SetTileMode(tile);
    Initialize();
    SetVertical(1);
    SetShowDepth(1);
  }
  using CVZBase::m_bShowDataValues;
  using CVZBase::m_bShowSliceLabel;
  using CVZBase::m_nTileCols;
  using CVZBase::m_Titles;
};

// The value starts at -99, so an attribute the engine doesn't fill shows up as a failed comparison
// instead of a plausible zero.
INT16 Word(Graph *graph, INT16 code) {
  INT16 value = -99;
  ChartEngine::GetAttrSL(graph, code, value);
  return value;
}

// A per-slice word of the pie look for slice 0.
INT16 SliceWord(Graph *graph, INT16 code) {
  // The first word carries the slice index in and the second brings the answer out. It stays at
  // -99 if the engine writes nothing.
  INT16 value[2] = {0, -99};
  ChartEngine::GetAttrSL(graph, code, value);
  return value[1];
}

TEST(PieDepth, TiltAndDepthReachTheEngineAQuarterOfThemInATile) {
  // Whole-number division truncates: in a tile a tilt of 3 becomes 0 and a depth of 43 becomes 10.
  // Outside a tile the same settings go through undivided, even 89 with no depth.
  struct Case {
    int tile, showDepth, tilt, depth;
  } cases[] = {{0, 1, 30, 40}, {1, 1, 30, 40}, {1, 1, 3, 43}, {0, 0, 30, 40}, {1, 0, 30, 40}, {0, 1, 89, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "tile " << c.tile << " depth on " << c.showDepth << " tilt " << c.tilt);
    Pie pie(nullptr, 3, 4, c.tile);
    pie.SetShowDepth(c.showDepth);
    pie.SetDepthAngles(c.tilt, c.depth);
    const int divisor = c.tile ? 4 : 1;
    // Switching depth off must send zeros for both words, not leave the last ones standing.
    // Attribute 211 carries the switch itself.
    EXPECT_EQ(Word(pie.GetGraph(), 192), c.showDepth ? c.depth / divisor : 0);
    EXPECT_EQ(Word(pie.GetGraph(), 210), c.showDepth ? c.tilt / divisor : 0);
    EXPECT_EQ(Word(pie.GetGraph(), 211), c.showDepth);
    // The chart keeps what it was given, whatever the engine got.
    int tilt = 0, depth = 0;
    // The getter must give the undivided numbers even for a tile with depth off. If it returned
    // the engine's share, each later push would divide it by four again.
    pie.GetDepthAngles(tilt, depth);
    EXPECT_EQ(tilt, c.tilt);
    EXPECT_EQ(depth, c.depth);
  }
  // The saved look reaches the engine when the settings are pushed.
  Pie tile(nullptr, 3, 4, 1);
  // Starting from zeros makes the later numbers telling: switching depth off and on has to rebuild
  // the engine's words from the kept angles, 40 / 4 = 10 and 30 / 4 = 7.
  tile.SetDepthAngles(0, 0);
  tile.AfterLoad();
  EXPECT_EQ(Word(tile.GetGraph(), 192), 0);
  tile.SetDepthAngles(30, 40);
  tile.SetShowDepth(0);
  tile.SetShowDepth(1);
  EXPECT_EQ(Word(tile.GetGraph(), 192), 10);
  EXPECT_EQ(Word(tile.GetGraph(), 210), 7);
}

TEST(PieSliceLabels, ContentFollowsBothFlagsAndDataValuesWaitForTheLabels) {
  // Attribute 204: 0 no label, 1 the value, 2 the name.
  struct Case {
    // The fourth row is the odd one: a tile asked for labels and values shows names (2) and loses
    // its value flag. In the third row the labels are off, so nothing is shown, yet the value flag
    // survives.
    int tile;
    BOOL labels, values;
    int content, valuesAfter;
  } cases[] = {{0, 1, 1, 1, 1}, {0, 1, 0, 2, 0}, {0, 0, 1, 0, 1}, {1, 1, 1, 2, 0}, {1, 0, 0, 0, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "tile " << c.tile << " labels " << c.labels << " values " << c.values);
    Pie pie(nullptr, 3, 4, c.tile);
    // The member is written directly, because SetShowDataValues has rules of its own and talks to
    // the engine. SetSliceLabels then has to work from this flag alone.
    pie.m_bShowDataValues = SHORT(c.values);
    pie.SetSliceLabels(c.labels);
    EXPECT_EQ(SliceWord(pie.GetGraph(), 204), c.content);
    EXPECT_EQ(pie.GetShowDataValues(), c.valuesAfter);
    EXPECT_EQ(pie.GetSliceLabels(), c.labels);
  }
  // With the labels off, asking for the values changes nothing at all.
  for (BOOL on : {0, 1}) {
    Pie pie(nullptr, 3, 4);
    pie.SetSliceLabels(0);
    // The flag starts as the opposite of what is asked for, so a setter that stored the new value
    // would be caught in both rounds.
    pie.m_bShowDataValues = SHORT(!on);
    Recording rec;
    pie.SetShowDataValues(on);
    // The recorder is checked before SliceWord goes to the engine with a call of its own.
    EXPECT_TRUE(rec.recorder.calls.empty());
    EXPECT_EQ(pie.GetShowDataValues(), !on);
    EXPECT_EQ(SliceWord(pie.GetGraph(), 204), 0);
  }
  // With them on the values switch between value and name.
  Pie pie(nullptr, 3, 4);
  // This pie is not a tile and has its labels on from set-up, so the setter takes effect at once
  // and the slices fall back to their names.
  pie.SetShowDataValues(0);
  EXPECT_EQ(SliceWord(pie.GetGraph(), 204), 2);
  pie.SetShowDataValues(1);
  EXPECT_EQ(SliceWord(pie.GetGraph(), 204), 1);
  // Putting the flag only stores it.
  Recording rec;
  // After this the chart and the engine disagree on purpose: the getter says 0 while attribute 204
  // still holds 1. A caller that wants the change seen has to push the settings afterwards.
  pie.PutSliceLabels(0);
  EXPECT_TRUE(rec.recorder.calls.empty());
  EXPECT_EQ(pie.GetSliceLabels(), 0);
  EXPECT_EQ(SliceWord(pie.GetGraph(), 204), 1);
}

TEST(PieSettings, SetUpGivesTheLookOfAPieInAndOutOfATile) {
  for (int tile : {0, 1}) {
    SCOPED_TRACE(tile);
    Pie pie(nullptr, 3, 4, tile);
    // Both words start at -1, so the engine has to fill each of them for the checks below to pass.
    INT16 type[2] = {-1, -1};
    ChartEngine::GetAttrSL(pie.GetGraph(), 484, type);
    EXPECT_EQ(type[0], 4);
    EXPECT_EQ(type[1], 0);
    EXPECT_EQ(Word(pie.GetGraph(), 205), tile ? 0 : 1);
    EXPECT_EQ(pie.ApplyChartOptions(), tile ? 0 : 1);
    EXPECT_EQ(Word(pie.GetGraph(), 460), 1);
    EXPECT_EQ(Word(pie.GetGraph(), 191), 0);
    // In a tile the values start switched off while the labels stay on, which by the rules of
    // attribute 204 means that its slices carry names.
    EXPECT_EQ(pie.GetShowDataValues(), tile ? 0 : 1);
    EXPECT_EQ(pie.GetSliceLabels(), 1);
    EXPECT_EQ(pie.UsesScrollBar(0), 0);
    EXPECT_EQ(pie.IsSummaryColumnShown(), 0);
    // The slices label with the host's format.
    EXPECT_EQ(Word(pie.GetGraph(), 196), 60);
  }
}

// The check is an EXPECT because gtest's ASSERT macros work only in functions that return void.
// Callers keep the returned document while they use its root element.
std::unique_ptr<CXMLDocument> Parse(const std::string &text) {
  auto doc = std::make_unique<CXMLDocument>();
  doc->SetFlags(XML_FLAG_NO_DECL | XML_FLAG_FOLD_TEXT);
  CXMLTextSource source(text.c_str());
  EXPECT_TRUE(doc->Parse(source) && doc->GetRoot()) << text;
  return doc;
}

TEST(PieSettings, ARotationOutsideTheCircleIsKeptButNeverReachesTheEngine) {
  Pie pie(nullptr, 3, 4);
  // A valid angle goes in first, so that the engine holds a known 45. Finding 45 again after the
  // load shows that 400 was neither sent nor cut down to fit.
  pie.SetPieRotation(0, 45);
  ASSERT_EQ(Word(pie.GetGraph(), 202), 45);
  auto doc = Parse("<Pie Clockwise=\"true\" RotateAngle=\"400\" ShowFeelers=\"true\"/>");
  pie.ReadXml(doc->GetRoot());
  Recording rec;
  pie.AfterLoad();
  // The bad angle holds back attribute 212 as well as 202, although the element also changes
  // Clockwise. ShowFeelers, read from the same element, still arrives as attribute 203.
  EXPECT_TRUE(rec.Sets(202).empty());
  EXPECT_TRUE(rec.Sets(212).empty());
  // The rest of the look is still pushed.
  EXPECT_FALSE(rec.Sets(192).empty());
  EXPECT_EQ(SliceWord(pie.GetGraph(), 203), 1);
  EXPECT_EQ(Word(pie.GetGraph(), 202), 45);
  int clockwise = 0, angle = 0;
  pie.GetPieRotation(clockwise, angle);
  // The angle is kept as read and written out again as 400, so loading and saving a report does
  // not alter its setting.
  EXPECT_EQ(angle, 400);
  CXMLElement out;
  out.SetType(XML_NODE_ELEMENT);
  out.SetName("Pie");
  pie.WriteXml(&out);
  EXPECT_STREQ(out.GetAttribute("RotateAngle", ""), "400");
  EXPECT_STREQ(out.GetAttribute("Clockwise", ""), "true");
  // An element without the depth reads the set-up depth.
  Pie other(nullptr, 3, 4);
  // These differ from the set-up values, so the 40 and 30 expected below can come only from
  // reading the bare element.
  other.SetDepthAngles(20, 70);
  auto bare = Parse("<Pie/>");
  other.ReadXml(bare->GetRoot());
  int tilt = 0, depth = 0;
  other.GetDepthAngles(tilt, depth);
  EXPECT_EQ(depth, 40);
  EXPECT_EQ(tilt, 30);
}

class PieReport : public chart_test::LoadedReport {
protected:
  // The counts of displayed members on axes 0 and 1 become the pie's rows and columns. The pie
  // gets a plain pointer to the fixture's document, which has to stay loaded while the pie is
  // used.
  std::unique_ptr<Pie> MakePie(int tile = 0) {
    return std::make_unique<Pie>(doc.get(), doc->GetDatagrid()->GetDisplayMemberCount(0),
                                 doc->GetDatagrid()->GetDisplayMemberCount(1), tile);
  }
};

TEST_F(PieReport, SlicesAreTheFocusRowsCellsAsMagnitudes) {
  auto pie = MakePie();
  // The bounds are asserted because the focus row is used to index kRows below.
  const int focus = pie->GetFocusRow();
  ASSERT_GE(focus, 0);
  ASSERT_LT(focus, 4);
  // Whatever row the engine names, the slices come from the focus row.
  for (int col = 0; col < 3; ++col) {
    double value = 0;
    ASSERT_EQ(pie->GetValue(2, col, &value, 1), 1);
    EXPECT_DOUBLE_EQ(value, CubeValue("revenue", kRows[focus], kCols[col]));
  }
  // A negative cell gives a slice of its size, through the engine's value
  // callback too; its label is still formatted.
  CZRValue negative;
  negative.SetDouble(-12.0, ZRV_VALUE);
  doc->GetDatagrid()->GetDataManager()->StoreCellValue(focus, 1, &negative, 0, AXIS_LIST_DISPLAYED);
  double raw = 0, slice = 0;
  // The document still returns the negative number, so it is the pie that drops the sign and not
  // the store.
  ASSERT_EQ(doc->GetChartCellValue(focus, 1, 0, 4, &raw), 1);
  ASSERT_LT(raw, 0);
  ASSERT_EQ(pie->GetValue(0, 1, &slice, 0), 1);
  EXPECT_DOUBLE_EQ(slice, std::fabs(raw));
  REAL fed = 0;
  // The callback finds its chart through the context pointer in the pie's data info. It must give
  // the same magnitude as GetValue, or the drawn slice and the reported value would differ.
  ASSERT_EQ(CChartDataFeed::ChartValueProc(0, 1, &fed, pie->GetDataInfo().pContext), 1);
  EXPECT_DOUBLE_EQ(fed, std::fabs(raw));
  CString label;
  EXPECT_EQ(pie->GetValueLabel(0, 1, slice, nullptr, label), 1);
  EXPECT_FALSE(label.IsEmpty());
}

TEST_F(PieReport, LabelsOutsideTheDataNameWhereToDropAndRowsAreTheFocusRow) {
  auto pie = MakePie();
  CString displays, slices;
  LoadMessageText(displays, 8087);
  LoadMessageText(slices, 8088);
  // Without these checks a missing message would compare equal to an empty label and the cases
  // would pass for nothing.
  ASSERT_FALSE(displays.IsEmpty());
  ASSERT_FALSE(slices.IsEmpty());
  // With four rows and three columns, 4 and 3 are the first indexes past the end, while -5 and -4
  // lie one beyond the negated counts. A row out of range gives the first message, a column out of
  // range the second.
  struct Case {
    int row, col;
    const CString *expected;
  } cases[] = {{4, 0, &displays}, {-5, 0, &displays}, {-1, 3, &slices}, {-1, -4, &slices}};
  for (const Case &c : cases) {
    CString text;
    EXPECT_EQ(pie->GetLabelText(c.row, c.col, text), 1);
    EXPECT_STREQ(text, *c.expected) << c.row << ", " << c.col;
  }
  // Any row inside the data is named as the focus row.
  CString focus, asked;
  // The qualified call goes past the pie's own GetLabelText to the base class, which gives the
  // focus row's plain name to compare with.
  pie->CVZBase::GetLabelText(pie->GetFocusRow(), -1, focus);
  EXPECT_EQ(pie->GetLabelText(2, -1, asked), 1);
  EXPECT_FALSE(focus.IsEmpty());
  EXPECT_STREQ(asked, focus);
}

// The recorded value is raw bytes, so it is copied rather than cast. The copy stops at the shorter
// size: a record of the wrong length fails the check but is never read past its end, and the
// missing fields stay zero.
Rect32 RectOf(const ChartEngine::Call &call) {
  Rect32 r{};
  EXPECT_EQ(call.value.size(), sizeof r);
  std::memcpy(&r, call.value.data(), std::min(call.value.size(), sizeof r));
  return r;
}

// A margin as the engine takes it: percent of the full virtual extent,
// rounded half away from zero.
int Percent(int distance) { return int(std::lround(distance * 100.0 / 32766)); }

TEST(PieLayout, ThePieBoxIsSquaredOnTheDeviceAndTheMarginsRoundToWholePercents) {
  // Wide, tall, square and odd sizes make either side the shorter one and leave odd pixels over
  // when the box is squared.
  struct Shape {
    int width, height;
  } shapes[] = {{640, 480}, {800, 200}, {200, 800}, {301, 300}, {300, 300}, {97, 1000}};
  for (int tile : {0, 1}) {
    for (const Shape &shape : shapes) {
      SCOPED_TRACE(testing::Message() << "tile " << tile << " " << shape.width << " x " << shape.height);
      Pie pie(nullptr, 3, 4, tile);
      CvDC dc;
      const CRect rect(0, 0, shape.width, shape.height);
      pie.SetDestRect(rect);
      // Recording starts after SetDestRect, so the list holds only the conversions of the layout
      // itself.
      Recording rec;
      pie.LayoutFrame(&dc, rect);
      const auto toDevice = rec.recorder.CallsOf("vdRect");
      const auto toVirtual = rec.recorder.CallsOf("dvRect");
      // The layout converts its box to the device once and the square back once. A further
      // conversion would leave it unclear which rectangle the checks below look at.
      ASSERT_EQ(toDevice.size(), 1u);
      ASSERT_EQ(toVirtual.size(), 1u);
      // The box before squaring, in virtual units.
      const Rect32 box = RectOf(toDevice[0]);
      // The virtual extent runs from -16383 to 16383 with y growing upwards, so top is greater
      // than bottom. The sides lie 8750 in from the edges; a tile's top and bottom lie 10250 in, a
      // whole chart's 11750 and 4750.
      const Rect32 expected = tile ? Rect32{-7633, 6133, 7633, -6133} : Rect32{-7633, 4633, 7633, -11633};
      EXPECT_EQ(box.left, expected.left);
      EXPECT_EQ(box.top, expected.top);
      EXPECT_EQ(box.right, expected.right);
      EXPECT_EQ(box.bottom, expected.bottom);
      // Squared on the device, inside the box and about its centre.
      Rect32 device = box;
      ChartEngine::VirtualToDeviceRect(pie.GetDrawEnvironment(), device);
      const Rect32 square = RectOf(toVirtual[0]);
      const int width = square.right - square.left, height = std::abs(square.bottom - square.top);
      EXPECT_EQ(width, height);
      EXPECT_EQ(width, std::min(device.right - device.left, std::abs(device.bottom - device.top)));
      // The sum of two opposite edges is twice the centre, so a difference of 1 is half a pixel.
      // Cutting 11 pixels to 8, for example, leaves 3 to share out as 1 and 2.
      EXPECT_LE(std::abs((square.left + square.right) - (device.left + device.right)), 1);
      EXPECT_LE(std::abs((square.top + square.bottom) - (device.top + device.bottom)), 1);
      // The margins of the squared box; the title's top and bottom come
      // from the room above the pie.
      Rect32 back = square;
      // The margins are worked out from the square after its trip through whole pixels, not from
      // the original box, so the test has to make the same trip to get the same percents.
      ChartEngine::DeviceToVirtualRect(pie.GetDrawEnvironment(), back);
      INT16 margins[4] = {}, title[4] = {};
      ChartEngine::GetAttrSL(pie.GetGraph(), 200, margins);
      ChartEngine::GetAttrSL(pie.GetGraph(), 199, title);
      const int left = Percent(back.left + 16383), right = Percent(16383 - back.right);
      EXPECT_EQ(margins[0], left);
      EXPECT_EQ(margins[1], Percent(16383 - back.top));
      EXPECT_EQ(margins[2], right);
      EXPECT_EQ(margins[3], Percent(back.bottom + 16383));
      EXPECT_EQ(title[0], left);
      // A whole chart gets 15 percent at the top and 77 at the bottom, leaving 8 for the title. In
      // a tile both edges fall on 6133, the top of the box, so 31 and 69 add up to 100 and the
      // title has no height.
      EXPECT_EQ(title[1], tile ? Percent(10250) : Percent(5000));
      EXPECT_EQ(title[2], right);
      EXPECT_EQ(title[3], tile ? Percent(16383 + 6133) : Percent(16383 + 8883));
      EXPECT_EQ(SliceWord(pie.GetGraph(), 194), tile ? 0 : 5);
      EXPECT_EQ(SliceWord(pie.GetGraph(), 193), 90);
      EXPECT_EQ(SliceWord(pie.GetGraph(), 195), tile ? 25 : 45);
      // The frame spans the full virtual extent whatever the shape, since only the margins place
      // the pie inside it.
      INT16 frame[4] = {};
      ChartEngine::GetAttrSL(pie.GetGraph(), 492, frame);
      EXPECT_EQ(frame[0], -16383);
      EXPECT_EQ(frame[1], 16383);
      EXPECT_EQ(frame[2], 16383);
      EXPECT_EQ(frame[3], -16383);
    }
  }
}

TEST(PieDraw, AnEmptyPieShowsNoSliceLabelsAndADocumentlessOneNotesNoColumn) {
  for (int rows : {0, 3}) {
    SCOPED_TRACE(rows);
    Pie pie(nullptr, rows, rows ? 4 : 0);
    CvDC dc;
    // The labels are on before drawing, so the 0 expected for the empty pie has to come from Draw.
    // The pie with rows keeps its labels although it has no document.
    ASSERT_EQ(SliceWord(pie.GetGraph(), 204), 1);
    pie.Draw(&dc, 0, 0, 200, 150);
    EXPECT_EQ(SliceWord(pie.GetGraph(), 204), rows ? 1 : 0);
    // The column is asked of the class and not of a chart, so it does not belong to one particular
    // pie.
    EXPECT_EQ(CVZPie::GetDrawnColumn(), 0);
  }
}

// A text object's height in virtual units as attribute 498 holds it.
int TextHeight(Pie &pie, INT16 object) {
  INT16 height = -1;
  ChartEngine::GetObjAttr(pie.GetGraph(), object, -3, -3, 498, height);
  return height;
}

int VirtualPixelsOf(Pie &pie, CFontAtom &font) {
  // Points become pixels at 96 to the inch, so 18 points give 24. The result is then scaled by the
  // pie's draw environment and is comparable only with heights set for the same rectangle.
  return ChartEngine::ScaleHeightToEngine(pie.GetDrawEnvironment(), INT16(MulDiv(font.GetPointSize(), 96, 72)));
}

TEST_F(PieReport, SliceLabelsTakeTheDataValueFontAndTheTitleTheDocumentsFont) {
  auto pie = MakePie();
  CvDC dc;
  const CRect rect(0, 0, 480, 360);
  pie->SetDestRect(rect);
  CFontAtom documentFont;
  ASSERT_TRUE(doc->GetDefaultFont(&documentFont));
  for (SHORT autoFont : {1, 0}) {
    SCOPED_TRACE(autoFont);
    pie->m_Titles[4].nAutoFont = autoFont;
    pie->m_Titles[4].nUseDefaultFont = 0;
    LOGFONTA large = pie->m_Titles[4].font.GetLogFontRef();
    // A negative lfHeight asks for a character height rather than a cell height, here -24 for 18
    // points.
    large.lfHeight = -MulDiv(18, 96, 72);
    pie->m_Titles[4].font.SetLogFont(large, 0, 0);
    pie->LayoutTitles(&dc, rect);
    // With nAutoFont set, the slice labels take the height of this title entry's font, negative as
    // in a LOGFONT. Without it the engine is left with 0. The chart title follows the document's
    // font in both rounds.
    EXPECT_EQ(TextHeight(*pie, 338), autoFont ? -VirtualPixelsOf(*pie, pie->m_Titles[4].font) : 0);
    // Texts measure nothing here, so the title keeps the document font's
    // full height.
    EXPECT_EQ(TextHeight(*pie, 339), -VirtualPixelsOf(*pie, documentFont));
    // This rules out that the comparison above held only because both heights were zero.
    EXPECT_LT(TextHeight(*pie, 339), 0);
  }
}

TEST_F(PieReport, ACellLookReachesItsSliceAndLabelOnlyOnTheFocusRow) {
  auto pie = MakePie();
  const int focus = pie->GetFocusRow();
  CFontAtom font;
  ASSERT_TRUE(doc->GetDefaultFont(&font));
  {
    // The inner block ends this recording before the next one is installed, so the second list
    // starts empty.
    Recording rec;
    EXPECT_EQ(pie->ApplyCellLook(focus + 1, 1, 2, ChartRGB(1, 2, 3), ChartRGB(4, 5, 6), &font), 0);
    EXPECT_TRUE(rec.recorder.calls.empty());
  }
  Recording rec;
  EXPECT_EQ(pie->ApplyCellLook(focus, 2, 2, ChartRGB(1, 2, 3), ChartRGB(4, 5, 6), &font), 1);
  // The set folds repeated calls together, so the checks ask which attributes were reached and not
  // how often or in what order.
  std::set<std::vector<int>> reached;
  for (const auto &call : rec.recorder.calls)
    if (call.object != ChartEngine::kNone)
      reached.insert({call.object, call.series, call.group, call.code});
  // The pattern's colours on the column's slice, the font on its label.
  EXPECT_TRUE(reached.count({341, 2, -3, 461}));
  EXPECT_TRUE(reached.count({341, 2, -3, 464}));
  EXPECT_TRUE(reached.count({338, 2, 0, 44}));
  EXPECT_TRUE(reached.count({338, 2, 0, 476}));
  // Every call aimed at an object has to stay on series 2 and on the slice or its label. A look
  // that spread to neighbouring slices would fail here.
  for (const auto &r : reached) {
    EXPECT_TRUE(r[0] == 341 || r[0] == 338) << r[0];
    EXPECT_EQ(r[1], 2);
  }
}

TEST_F(PieReport, OnlyTheSlicesHideAndATileTakesItsOwnColumns) {
  for (int tile : {0, 1}) {
    SCOPED_TRACE(tile);
    auto pie = MakePie(tile);
    int rows = 0, cols = 0;
    if (tile) {
      // A tile counts its own columns, while a whole chart takes the visible columns of the grid.
      pie->SetTile(1, 1, 1, 2);
      cols = pie->GetTileCols();
    } else {
      pie->GetVisibleCounts(rows, cols);
    }
    ASSERT_GT(cols, 0);
    Recording rec;
    pie->ApplyHiddenCategories(0);
    std::vector<int> slices;
    for (const auto &call : rec.recorder.calls) {
      if (call.code == ChartEngine::kNone || call.object != ChartEngine::kNone)
        continue;
      ASSERT_EQ(call.code, 45);
      // The first word of the record is the slice index, the second is expected to be 0.
      INT16 record[2] = {};
      std::memcpy(record, call.value.data(), sizeof record);
      // Nothing in this report is ranked.
      EXPECT_EQ(record[1], 0);
      slices.push_back(record[0]);
    }
    // The indexes run from 0 in order, once each, so three columns give 0, 1, 2. A repeated or
    // skipped slice breaks the comparison.
    std::vector<int> want(size_t(cols), 0);
    for (int i = 0; i < cols; ++i)
      want[size_t(i)] = i;
    EXPECT_EQ(slices, want);
  }
}

TEST_F(PieReport, DrawingNotesTheDocumentsColumn) {
  auto pie = MakePie();
  CvDC dc;
  // Both columns differ from the 0 that a pie without a document notes, and the second round shows
  // that each Draw notes the column afresh.
  for (int col : {2, 1}) {
    doc->SetCurrentPosition(1, col, 0, 0, 0);
    pie->Draw(&dc, 0, 0, 200, 150);
    EXPECT_EQ(CVZPie::GetDrawnColumn(), col);
  }
}

TEST_F(PieReport, RenderDrawsThePieIntoAnImage) {
  // The process id in the name keeps test runs going on at the same time from writing over each
  // other's image.
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("pie-" + std::to_string(::getpid()) + ".bmp");
  auto pie = MakePie();
  CImageDC dc(file.string());
  ASSERT_EQ(pie->Render(&dc, 0, 0, 320, 240, nullptr, 0x47BF), 1);
  ASSERT_TRUE(dc.IsWritten());
  EXPECT_EQ(dc.GetImageWidth(), 320);
  EXPECT_EQ(dc.GetImageHeight(), 240);
  std::ifstream in(file, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // GetBytes holds the image without the file header, so the file has to be longer by exactly that
  // header.
  ASSERT_EQ(bytes.size(), dc.GetBytes().size() + CImageDC::kFileHeaderSize);
  EXPECT_EQ(std::string(bytes.data(), 2), "BM");
  // The pie stands in the middle of the lower part of the chart: around
  // its centre lie a slice per column, none of the corner's colour.
  const std::vector<BYTE> &dib = dc.GetBytes();
  const uint32_t background = chart_test::ImagePixel(dib, 2, 2);
  // The box of a whole chart is centred on y = (4633 - 11633) / 2 = -3500, which is 16383 + 3500
  // below the top edge. Of 240 pixels that makes row 145.
  const int cx = 160, cy = 240 * (16383 + 3500) / 32766;
  std::set<uint32_t> ring;
  for (int step = 0; step < 36; ++step) {
    // Samples are taken every ten degrees on an ellipse 25 by 15 pixels about the centre, flat
    // like the tilted pie itself.
    const double angle = step * 10 * M_PI / 180;
    ring.insert(chart_test::ImagePixel(dib, cx + int(25 * std::cos(angle)), cy + int(15 * std::sin(angle))));
  }
  EXPECT_EQ(ring.count(background), 0u);
  // Exactly three colours are allowed, so an outline, label or shading that crossed the ring would
  // fail the test as surely as a missing slice.
  EXPECT_EQ(ring.size(), 3u);
  // KEEP_PIE names a path to copy the picture to for looking at by eye. The copy has to come
  // before the file is removed.
  if (const char *keep = getenv("KEEP_PIE"))
    std::filesystem::copy_file(file, keep, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::remove(file);
}

}  // namespace
