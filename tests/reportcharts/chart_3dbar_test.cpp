// The three-dimensional bar chart on the real engine: its rows reversed
// into the depth, its views and riser sizes, the translucency of the risers
// whose members the report's map names (also while the engine draws), its
// wall and floor faces, its title sizes and its series colours.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "ChartEngine.h"
#include "ChartReport.h"
#include "DataScrollFrame.h"
#include "DeviceContext.h"
#include "DrawObjects.h"
#include "MainView.h"
#include "PageFrames.h"
#include "ReportAxis.h"
#include "VZ3dBar.h"
#include "ZRDatagrid.h"
#include "vDC.h"

namespace {

// The engine's calls watched for the scope's life.
struct Watch {
  // The engine holds one recorder pointer, so a second watch opened inside the first takes over,
  // and its end leaves the outer one recording nothing. Keep their lives apart.
  Watch() { ChartEngine::SetRecorder(&recorder); }
  ~Watch() { ChartEngine::SetRecorder(nullptr); }
  ChartEngine::Recorder recorder;
};

// A 3-D bar chart with its look members in reach, set up as the factory
// sets charts up.
class Bar : public CVZ3dBar {
public:
  Bar(CMainDoc *pDoc, int nRows, int nCols) : CVZ3dBar(pDoc, nRows, nCols) {
    SetTileMode(0);
    Initialize();
  }
  using CVZBase::m_nRiserX;
  using CVZBase::m_nRiserY;
  using CVZBase::m_nRiserZ;
  using CVZBase::m_View;
};

using View = CVZBase::ViewInfo;
using Color = CVZBase::EngineColor;

// Compares every byte of the struct, padding included, so both views should start from zeroed
// memory, as ViewOf makes sure for the ones it reads.
bool Same(const View &a, const View &b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool Same(const Color &a, const Color &b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }

// Reads attribute 337, the full set of view numbers, which changes both when a preset is chosen
// through 336 and when a view is written directly.
View ViewOf(Graph *pGraph) {
  View view{};
  ChartEngine::GetAttrSL(pGraph, 337, view);
  return view;
}

// The view a preset number gives on a graph of its own.
View PresetView(int nPreset) {
  // A separate graph keeps the chart under test undisturbed. Choosing the preset through 336 makes
  // the engine fill in the view, which is copied out before the graph is freed.
  Graph *pGraph = ChartEngine::AllocGraph();
  ChartEngine::SetNumberSL(pGraph, 336, nPreset);
  const View view = ViewOf(pGraph);
  ChartEngine::FreeGraph(pGraph);
  return view;
}

// A COLORREF keeps red in its lowest byte, while the engine takes 16 bits a channel with the byte
// in the upper half. A red of 200 therefore becomes 51200.
Color EngineColorOf(COLORREF c) {
  return Color{UINT16((c & 0xFF) << 8), UINT16(((c >> 8) & 0xFF) << 8), UINT16(((c >> 16) & 0xFF) << 8)};
}

// A translucency record as the engine received it, field by field.
struct Riser {
  int kind, series, group, level;
  Color color;
};
// Picks the translucency records out of all recorded graph attributes, in the order they were
// sent. The result holds copies, so it outlives the watch.
std::vector<Riser> RisersSet(const Watch &watch) {
  std::vector<Riser> out;
  for (const ChartEngine::Call &call : watch.recorder.CallsOf("SetGraphAttrSL")) {
    // The size test keeps the copy below within the recorded bytes: nine 16-bit words are exactly
    // 18 bytes.
    if (call.code != 341 || call.value.size() != 18)
      continue;
    // Words 0 to 3 are kind, series, group and level, and words 6 to 8 the colour. Words 4 and 5
    // are not checked by these tests.
    INT16 w[9];
    std::memcpy(w, call.value.data(), sizeof w);
    out.push_back({w[0], w[1], w[2], w[3], Color{UINT16(w[6]), UINT16(w[7]), UINT16(w[8])}});
  }
  return out;
}

// The report's 3-D bar chart: rows Bikes, Parts, Apparel, All products,
// columns 2024, 2025, All years; its map names Bikes and 2025.
class TranslucentBarChart : public chart_test::LoadedReport {
protected:
  const char *ReportName() const override { return "translucent-bars.zrx"; }
  void SetUp() override {
    LoadedReport::SetUp();
    // The first graph frame in the list wins. The cast to the 3-D bar class is unchecked, so the
    // chart type is asserted before anything of that class is used.
    for (CFrame *frame : ListedFrames(doc->GetMainView()->GetPageFrames()->GetFrames()))
      if (frame->IsKind(FRAME_KIND_GRAPH) && !chart)
        chart = static_cast<CVZ3dBar *>(static_cast<CDataScrollFrame *>(frame)->GetChart());
    // A fatal failure during set-up makes googletest skip the test body, so the tests can use the
    // chart and the 4 by 3 size without checking again.
    ASSERT_NE(chart, nullptr);
    ASSERT_EQ(chart->GetChartType(), CHART_3DBAR);
    chart->GetVisibleCounts(rows, cols);
    ASSERT_EQ(rows, 4);
    ASSERT_EQ(cols, 3);
  }
  // Every riser's look as ApplyRiser sets it, row by row.
  std::vector<Riser> ApplyToAll() {
    // The watch lasts for this call alone, so each result starts empty. A caller must not hold a
    // watch of its own across the call, since it would stop recording afterwards.
    Watch watch;
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c)
        EXPECT_EQ(chart->ApplyRiser(r, c), 1);
    return RisersSet(watch);
  }
  CVZ3dBar *chart = nullptr;
  int rows = 0, cols = 0;
};

// The cases run in order on one loaded chart. An ASSERT inside a case leaves just that lambda, so
// the later cases still run and rely on each case putting back what it changed.
TEST_F(TranslucentBarChart, EdgeCasesOfRowsViewsRisersTranslucencyAndFaces) {
  struct Case {
    const char *what;
    std::function<void()> check;
  };
  const std::vector<Case> cases = {
      {"with five rows series 0 shows row 4 and series 4 row 0",
       [&] {
         Bar bar(nullptr, 5, 3);
         for (int r = 0; r < 5; ++r)
           EXPECT_EQ(bar.ReverseRow(r), 4 - r) << r;
         // The report's series s is labelled with the row it shows.
         for (int s = 0; s < rows; ++s) {
           // The chart's own GetLabelText takes a series, while the call qualified with the base
           // class takes the row itself. With four rows, series 0 must give the label of row 3.
           CString shown, row;
           ASSERT_EQ(chart->GetLabelText(s, 0, shown), 1);
           ASSERT_EQ(chart->CVZBase::GetLabelText(rows - 1 - s, 0, row), 1);
           EXPECT_STREQ(shown, row) << s;
         }
         // Different labels at the two ends show that the rows are really turned round; with equal
         // labels the loop above would prove nothing.
         CString first, last;
         chart->GetLabelText(0, 0, first);
         chart->GetLabelText(rows - 1, 0, last);
         EXPECT_STRNE(first, last);
       }},
      {"an empty chart reverses row 0 to -1 and answers as outside the data",
       [&] {
         // The reversal is rows - 1 - row, so with no rows at all row 0 becomes -1 rather than a
         // valid index.
         Bar bar(nullptr, 0, 0);
         EXPECT_EQ(bar.ReverseRow(0), -1);
         // Starts at 0 so that the 1.0 expected below must have been written by the call.
         double value = 0;
         EXPECT_EQ(bar.GetValue(0, 0, &value, 0), 1);
         EXPECT_EQ(value, 1.0);
         CString text;
         EXPECT_EQ(bar.GetLabelText(0, 0, text), 1);
         EXPECT_STREQ(text, "Drop Rows Here");
         // A negative row with a column past the end gets the column text, while row 0 of an empty
         // chart gets the row text.
         EXPECT_EQ(bar.GetLabelText(-1, 4, text), 1);
         EXPECT_STREQ(text, "Drop Columns Here");
       }},
      {"riser sizes 250, -1, 60 are stored and set as 40, 40, 60",
       [&] {
         Bar bar(nullptr, 2, 2);
         // Both 250 and -1 come out as 40 and 60 is kept. The sizes are checked in the members and
         // again in the graph, because SetRiserSizes has to update both.
         bar.SetRiserSizes(250, -1, 60);
         EXPECT_EQ(bar.m_nRiserX, 40);
         EXPECT_EQ(bar.m_nRiserY, 40);
         EXPECT_EQ(bar.m_nRiserZ, 60);
         INT16 sizes[3] = {};
         ChartEngine::GetAttrSL(bar.GetGraph(), 294, sizes);
         EXPECT_EQ(sizes[0], 40);
         EXPECT_EQ(sizes[1], 40);
         EXPECT_EQ(sizes[2], 60);
       }},
      {"the custom view starts as the graph holds it and view 0 sets it back",
       [&] {
         Bar bar(nullptr, 2, 2);
         // The pans move preset 5 to a view of its own, and it is written straight to the graph,
         // so m_View can pick it up through ApplyAttributes alone.
         View custom = PresetView(5);
         custom.nXPan = 123;
         custom.nYPan = -45;
         ChartEngine::SetAttrSL(bar.GetGraph(), 337, custom);
         bar.ApplyAttributes();
         EXPECT_TRUE(Same(bar.m_View, custom));
         // Moves the graph to preset 9 behind the chart's back. The assertion that the view has
         // changed matters, since otherwise SetViewAngle(0) could pass by doing nothing.
         ChartEngine::SetNumberSL(bar.GetGraph(), 336, 9);
         ASSERT_FALSE(Same(ViewOf(bar.GetGraph()), custom));
         bar.SetViewAngle(0);
         EXPECT_EQ(bar.GetViewAngle(), 0);
         EXPECT_TRUE(Same(ViewOf(bar.GetGraph()), custom));
       }},
      {"view 7 applies preset 7, not the custom view",
       [&] {
         Bar bar(nullptr, 2, 2);
         // If preset 7 happened to equal the stored custom view, the last check could not tell
         // which of the two was applied.
         ASSERT_FALSE(Same(PresetView(7), bar.m_View));
         bar.SetViewAngle(7);
         EXPECT_EQ(bar.GetViewAngle(), 7);
         EXPECT_TRUE(Same(ViewOf(bar.GetGraph()), PresetView(7)));
       }},
      {"16 and negative views give preset 1",
       [&] {
         // The values sit just past the presets, below zero, at the lowest signed 16-bit number
         // and beyond the highest one. Each chart goes to view 9 first, so ending at 1 is a real
         // change.
         for (int angle : {16, -1, -15, -32768, 40000}) {
           Bar bar(nullptr, 2, 2);
           bar.SetViewAngle(9);
           bar.SetViewAngle(angle);
           EXPECT_EQ(bar.GetViewAngle(), 1) << angle;
           EXPECT_TRUE(Same(ViewOf(bar.GetGraph()), PresetView(1))) << angle;
         }
       }},
      {"view 0 without any custom view (no template) gives preset 1",
       [&] {
         Bar bar(nullptr, 2, 2);
         // An all-zero view stands for no custom view. Asking for view 0 then falls back to preset
         // 1, and GetViewAngle reports 1 instead of the 0 that was asked for.
         bar.m_View = View{};
         bar.SetViewAngle(0);
         EXPECT_EQ(bar.GetViewAngle(), 1);
         EXPECT_TRUE(Same(ViewOf(bar.GetGraph()), PresetView(1)));
       }},
      {"a riser is 30 per cent opaque when its row or column member is in the map, else 100",
       [&] {
         // The map has to be in force before the levels mean anything, so this is asserted first.
         ASSERT_EQ(chart->GetRiserLooks(), 1);
         const std::vector<Riser> set = ApplyToAll();
         ASSERT_EQ(set.size(), size_t(rows * cols));
         for (int r = 0; r < rows; ++r)
           for (int c = 0; c < cols; ++c) {
             // The records come row by row, so row 2, column 1 is record 2 * 3 + 1 = 7. It belongs
             // to series 1 and is translucent because of its column.
             const Riser &riser = set[size_t(r * cols + c)];
             // Bikes is row 0, 2025 column 1; row r stands at series 3 - r.
             EXPECT_EQ(riser.level, r == 0 || c == 1 ? 30 : 100) << r << "," << c;
             EXPECT_EQ(riser.series, rows - 1 - r);
             EXPECT_EQ(riser.group, c);
             EXPECT_EQ(riser.kind, 1);
             EXPECT_TRUE(Same(riser.color, Color{}));
           }
       }},
      {"the looks are cleared into the backup and restored from it",
       [&] {
         // The first call reports 1 because it had looks to clear, and every riser is then opaque.
         EXPECT_EQ(chart->ApplyRiserLooks(), 1);
         EXPECT_EQ(chart->GetRiserLooks(), 0);
         for (const Riser &riser : ApplyToAll())
           EXPECT_EQ(riser.level, 100);
         // Nothing left to clear.
         EXPECT_EQ(chart->ApplyRiserLooks(), 0);
         // The restore comes after the second, idle call on purpose: a call with nothing to clear
         // must not replace the backup with an empty map.
         chart->RestoreRiserLooks();
         EXPECT_EQ(chart->GetRiserLooks(), 1);
         int translucent = 0;
         for (const Riser &riser : ApplyToAll())
           translucent += riser.level == 30;
         // Bikes has three risers and 2025 has four, with one shared between them: 4 + 3 - 1 = 6.
         EXPECT_EQ(translucent, rows + cols - 1);
         // A map saved over it is what the risers follow.
         CMemberValueMap only;
         // The map is bound to the report's axes before it gets an entry. The one entry makes the
         // first column translucent, records 0, 3, 6 and 9, and its value 7 does not alter the
         // level of 30.
         only.Bind(doc->GetDatagrid()->GetAxes());
         only.SetAt(1, 0, AXIS_LIST_DISPLAYED, 7);
         chart->SaveRiserLooks(only);
         const std::vector<Riser> set = ApplyToAll();
         for (size_t i = 0; i < set.size(); ++i)
           EXPECT_EQ(set[i].level, int(i) % cols == 0 ? 30 : 100) << i;
         chart->RestoreRiserLooks();
       }},
      {"with the map off no riser is touched",
       [&] {
         chart->SetRiserMode(0);
         Watch watch;
         // Row 0, column 1 is both Bikes and 2025, so it would surely be translucent with the map
         // on. With it off the call returns 0 and sends no record.
         EXPECT_EQ(chart->ApplyRiser(0, 1), 0);
         EXPECT_TRUE(RisersSet(watch).empty());
         chart->SetRiserMode(1);
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    c.check();
  }
}

// The nine wall and floor faces: their own background, the frame's when
// they have none, or white.
TEST(Faces, FallBackToTheFrameOrWhiteAndTakeWashesAndPicturesAsFills) {
  // Five different colours, so a face's colour tells which source it was taken from.
  const COLORREF back = ChartRGB(10, 20, 30), fore = ChartRGB(200, 100, 50), frame = ChartRGB(1, 2, 3);
  // The blend is halfway between background and foreground: (10 + 200) / 2 = 105, (20 + 100) / 2 =
  // 60 and (30 + 50) / 2 = 40.
  const COLORREF white = ChartRGB(255, 255, 255), blend = ChartRGB(105, 60, 40);
  struct Case {
    // The two colours are what each face must hold as first and second fill colour. A frame
    // pattern of 0 means the test leaves the frame's pattern as it was.
    int kind, pattern, frameKind, framePattern;
    COLORREF first, second;
  };
  // Kind 0, and kind 2 with pattern 0, fall through to the frame: its colour for frame kind 1, or
  // for kind 2 with a pattern set, and white for frame kind 0 or a kind 2 without one. Patterns 1,
  // 2 and 5 of kind 2 pair the background with itself, the foreground and the blend.
  const Case cases[] = {
      {1, 6, 0, 0, back, back},     {0, 6, 0, 0, white, white},   {0, 6, 1, 0, frame, frame},
      {0, 6, 2, 0, white, white},   {0, 6, 2, 4, frame, frame},   {2, 0, 1, 0, frame, frame},
      {2, 0, 0, 0, white, white},   {2, 0, 2, 0, white, white},   {2, 1, 0, 0, back, back},
      {2, 2, 1, 0, back, fore},     {2, 5, 0, 0, back, blend},    {7, 3, 3, 0, frame, frame},
  };
  const INT16 faces[] = {521, 522, 523, 528, 529, 530, 537, 538, 539};
  for (const Case &c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind) + " pattern " + std::to_string(c.pattern) + " frame " +
                 std::to_string(c.frameKind) + "/" + std::to_string(c.framePattern));
    Bar bar(nullptr, 2, 2);
    bar.SetBackgroundColor(back);
    bar.SetForegroundColor(fore);
    bar.SetFrameBackgroundColor(frame);
    if (c.framePattern)
      bar.SetFramePattern(c.framePattern);
    bar.SetFrameBackground(c.frameKind);
    bar.SetGraphPattern(SHORT(c.pattern));
    // The graph's kind is set last because this call sends the fill to the faces, with the
    // colours, pattern and frame already in place.
    bar.SetGraphBackground(c.kind);
    for (INT16 face : faces) {
      Color first{}, second{};
      // Starts at -1, so the 0 expected below shows that the attribute was read and that even a
      // white face is filled.
      INT16 noFill = -1;
      ChartEngine::GetObjAttr(bar.GetGraph(), face, -3, -3, 461, first);
      ChartEngine::GetObjAttr(bar.GetGraph(), face, -3, -3, 464, second);
      ChartEngine::GetObjAttr(bar.GetGraph(), face, -3, -3, 463, noFill);
      EXPECT_TRUE(Same(first, EngineColorOf(c.first))) << face;
      EXPECT_TRUE(Same(second, EngineColorOf(c.second))) << face;
      EXPECT_EQ(noFill, 0) << face;
    }
  }

  // A wash and a picture reach every face as its fill record; the picture
  // is only named, cut to its field.
  const std::string name(300, 'p');
  // Both kinds get the same wash, scale and name, so the records should differ in their kind word
  // and in the picture name, which stays empty for the wash.
  for (int kind : {3, 4}) {
    SCOPED_TRACE(kind);
    Bar bar(nullptr, 2, 2);
    bar.SetWashColors(ChartRGB(0, 0, 128), ChartRGB(0, 0, 255));
    bar.SetWashDirection(2);
    bar.SetPictureScale(3);
    // The two leading blanks must be gone from the record, because the name expected there begins
    // with its first letter.
    bar.SetPictureName(CString(("  " + name).c_str()));
    Watch watch;
    bar.SetGraphBackground(kind);
    // The watch was opened after all the other setters, so these nine calls, one for each face,
    // come from SetGraphBackground.
    EXPECT_EQ(watch.recorder.CallsOf("SetObjectAttr").size(), 9u);
    for (INT16 face : faces) {
      // Filled with a value that is neither zero nor expected, so bytes the engine leaves
      // unwritten do not pass for zeros.
      BYTE fill[144];
      std::memset(fill, 0xAB, sizeof fill);
      ChartEngine::GetObjAttr(bar.GetGraph(), face, -3, -3, 467, fill, sizeof fill);
      // Joins two bytes with the low one first, which avoids reading a 16-bit number through a
      // pointer that may not be aligned.
      auto word = [&](size_t at) { return INT16(fill[at] | fill[at + 1] << 8); };
      EXPECT_EQ(word(0), kind) << face;
      EXPECT_EQ(word(2), 0);
      EXPECT_EQ(word(4), 0);
      // Each wash colour takes three words, the first at bytes 2 to 7 and the second at 8 to 13,
      // so blue is at 6 and 12. The casts to unsigned are needed because 128 << 8 is negative as
      // an INT16.
      EXPECT_EQ(UINT16(word(6)), 128u << 8);
      EXPECT_EQ(UINT16(word(12)), 255u << 8);
      EXPECT_EQ(word(14), 2);
      EXPECT_EQ(word(16), 3);
      // The name starts at byte 18 and is read up to its terminating zero. Of the 300 letters 125
      // are kept.
      const std::string picture(reinterpret_cast<const char *>(fill + 18));
      EXPECT_EQ(picture, kind == 4 ? name.substr(0, 125) : "") << face;
    }
  }
}

TEST(Faces, EdgesPrintDarkOnlyOnAPrinterDrawingOnItsOwnDevice) {
  class PrintingDC : public CvDC {
  public:
    // The device's answer here is the difference between the two runs that makes the edges dark.
    BOOL IsPrinting() override { return 1; }
  };
  const Color light = EngineColorOf(ChartRGB(192, 192, 192)), dark = EngineColorOf(ChartRGB(96, 96, 96));
  auto edge = [](Bar &bar, INT16 object) {
    Color c{};
    ChartEngine::GetObjAttr(bar.GetGraph(), object, -3, -3, 487, c);
    return c;
  };
  for (bool printing : {false, true}) {
    Bar bar(nullptr, 2, 2);
    PrintingDC printer;
    CvDC screen;
    CDC *pDC = printing ? static_cast<CDC *>(&printer) : &screen;
    // BeforeExport chooses the edge colour for the device, and AfterExport must bring back the
    // light one, so a printed chart does not stay dark on the screen.
    bar.BeforeExport(pDC);
    for (INT16 object : {524, 525, 526, 521})
      EXPECT_TRUE(Same(edge(bar, object), printing ? dark : light)) << object;
    bar.AfterExport(pDC);
    for (INT16 object : {524, 525, 526, 521})
      EXPECT_TRUE(Same(edge(bar, object), light)) << object;
  }
}

// The engine reads every value of the drawing through the chart, which sets
// the riser's translucency from inside that read.
TEST_F(TranslucentBarChart, DrawsThroughTheEngineSettingTranslucencyFromInsideTheValueReads) {
  class KeepingDC : public CvDC {
  public:
    // Copies the bytes, because the pointer need not stay valid once the call returns.
    BOOL TakeBitmap(const void *p, DWORD nSize, int nWidth, int nHeight) override {
      const BYTE *b = static_cast<const BYTE *>(p);
      bytes.assign(b, b + nSize);
      size = nSize;
      width = nWidth;
      height = nHeight;
      return 1;
    }
    std::vector<BYTE> bytes;
    DWORD size = 0;
    int width = 0, height = 0;
  } dc;
  // Opened before the drawing starts, so the value reads made during the export are recorded too.
  Watch watch;
  EXPECT_EQ(chart->Render(&dc, 0, 0, 400, 300, nullptr, 0), 1);
  EXPECT_GT(dc.size, 0u);
  EXPECT_EQ(dc.width, 400);
  EXPECT_EQ(dc.height, 300);
  // An 8-bit picture: header, the colours it uses, then the pixels. A
  // drawing stopped short leaves the page in its one background colour.
  ASSERT_GE(dc.bytes.size(), 40u);
  // Builds an n-byte number from its highest byte down, since the bitmap stores the lowest byte
  // first: the bytes 08 00 give 8.
  auto le = [&](size_t at, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | dc.bytes[at + size_t(i)];
    return v;
  };
  ASSERT_EQ(le(14, 2), 8u);
  // The pixels follow the header, whose size is its first field, and the colour table of four
  // bytes an entry. A 40-byte header with 16 colours puts them at byte 104.
  const size_t pixels = le(0, 4) + le(32, 4) * 4;
  ASSERT_LT(pixels, dc.bytes.size());
  std::set<BYTE> used(dc.bytes.begin() + long(pixels), dc.bytes.end());
  EXPECT_GT(used.size(), 1u);
  const std::vector<Riser> set = RisersSet(watch);
  // A level other than 30 counts as opaque. Both kinds must turn up, since the map names some of
  // the risers and not others.
  int translucent = 0, opaque = 0;
  for (const Riser &riser : set) {
    EXPECT_GE(riser.series, 0);
    EXPECT_LT(riser.series, rows);
    EXPECT_GE(riser.group, 0);
    EXPECT_LT(riser.group, cols);
    (riser.level == 30 ? translucent : opaque) += 1;
  }
  EXPECT_GT(translucent, 0);
  EXPECT_GT(opaque, 0);
  // The export itself read the values, and set the looks while it ran.
  size_t exportAt = 0, duringExport = 0;
  // exportAt holds the index plus one, so 0 can mean that the export has not been seen yet.
  // Translucency records count from the export call until its buffer is fetched.
  for (size_t i = 0; i < watch.recorder.calls.size(); ++i) {
    const ChartEngine::Call &call = watch.recorder.calls[i];
    if (call.function == "ExportBMPtoRamFile" && !exportAt)
      exportAt = i + 1;
    if (call.function == "GetRamFileBuffer")
      break;
    duringExport += exportAt && call.code == 341;
  }
  EXPECT_GT(exportAt, 0u);
  // At least one record for each of the twelve risers; the engine may read a value more than once,
  // so the count has no upper bound.
  EXPECT_GE(duringExport, size_t(rows * cols));
}

TEST_F(TranslucentBarChart, SeriesColoursAndPatternsFollowTheRowEachSeriesShows) {
  CPalette *pPalette = doc->GetPalette();
  ASSERT_NE(pPalette, nullptr);
  const int entries = pPalette->GetEntryCount();
  // The entry count is a divisor below, so an empty palette has to stop the test here.
  ASSERT_GT(entries, 0);
  Watch watch;
  chart->ApplySeriesColors();
  std::vector<ChartEngine::Call> colors;
  for (const ChartEngine::Call &call : watch.recorder.CallsOf("SetGraphAttrSL"))
    if (call.code == 450)
      colors.push_back(call);
  ASSERT_EQ(colors.size(), size_t(rows));
  for (int j = 0; j < rows; ++j) {
    INT16 w[4];
    std::memcpy(w, colors[size_t(j)].value.data(), sizeof w);
    PALETTEENTRY entry{};
    // Series 0 shows row 3 and takes that row's palette entry, not entry 0. The remainder wraps
    // round a short palette: with two entries, row 3 would take entry 1.
    pPalette->GetPaletteEntries(UINT((rows - 1 - j) % entries), 1, &entry);
    EXPECT_EQ(w[0], j);
    EXPECT_TRUE(Same(Color{UINT16(w[1]), UINT16(w[2]), UINT16(w[3])},
                     EngineColorOf(ChartRGB(entry.peRed, entry.peGreen, entry.peBlue))))
        << j;
  }
}

// The label fonts take their record's height; a title with text is fitted
// into its box and sized, one whose record fits no font gets 0.
TEST_F(TranslucentBarChart, TitlesAndLabelsTakeTheirRecordsHeights) {
  chart->GetTitleRecord(0)->text = "Product lines";
  chart->GetTitleRecord(0)->nAutoFont = 1;
  chart->GetTitleRecord(1)->text = "Years";
  chart->GetTitleRecord(1)->nAutoFont = 0;
  // Record 2 has no text but keeps its automatic font, so the value-axis labels must still get a
  // height from it.
  chart->GetTitleRecord(2)->text.Empty();
  chart->GetTitleRecord(2)->nAutoFont = 1;
  CvDC dc;
  // The heights are worked out while the chart is drawn, so the chart has to be rendered before
  // they are read.
  ASSERT_EQ(chart->Render(&dc, 0, 0, 640, 480, nullptr, 0), 1);
  auto word = [&](INT16 object, INT16 code) {
    INT16 v = -1;
    ChartEngine::GetObjAttr(chart->GetGraph(), object, -3, -3, code, v);
    return v;
  };
  // Series labels and the series title share record 0.
  const INT16 seriesLabels = word(553, 498);
  // A negative height asks for a character height, as in Windows fonts. Code 482 holds the same
  // size as a positive number.
  EXPECT_LT(seriesLabels, 0);
  EXPECT_EQ(word(556, 498), seriesLabels);
  EXPECT_EQ(word(556, 482), -seriesLabels);
  // Record 1 fits nothing: group labels and title at 0.
  EXPECT_EQ(word(513, 498), 0);
  EXPECT_EQ(word(516, 498), 0);
  // The value-axis labels follow record 2.
  EXPECT_LT(word(532, 498), 0);
  EXPECT_EQ(word(559, 498), word(532, 498));
}

}  // namespace
