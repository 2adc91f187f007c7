// The looks of the report charts: each setting as the engine receives it
// (watched by the call recorder over the real engine, read back through the
// engine's getters where the engine keeps the value), the series colours
// from the report's palette, the fonts, the statistic lines and their
// captions, and the state buffer around a draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ChartEngine.h"
#include "ChartReport.h"
#include "DeviceContext.h"
#include "DrawObjects.h"
#include "MainView.h"
#include "MessageTables.h"
#include "StateBuffer.h"
#include "VZBarLine.h"
#include "VZBase.h"
#include "ZRDatagrid.h"

namespace {

using Chart = std::unique_ptr<CVZBase>;
using Bytes = std::vector<BYTE>;

// The two arguments fixed at 1 are the same for each chart built here, so tests vary just the
// type, document, size and tile mode. With a null document the chart falls back to default colours
// and fonts. The returned unique_ptr owns the chart, so a Graph pointer taken from GetGraph() must
// not outlive it.
Chart MakeChart(int type, CMainDoc *doc = nullptr, int rows = 3, int cols = 4, int tileMode = 0) {
  return Chart(CreateChart(type, doc, rows, cols, 1, 1, tileMode));
}

// Attaches its recorder for the length of a scope. Declare it after the calls that should stay
// unrecorded. The destructor detaches it, so the engine isn't left with a pointer to a dead
// object; it sets null rather than an earlier recorder, so two Recordings must not overlap.
// Copying one would detach the recorder when the copy dies.
struct Recording {
  Recording() { ChartEngine::SetRecorder(&recorder); }
  ~Recording() { ChartEngine::SetRecorder(nullptr); }
  ChartEngine::Recorder recorder;
};

// Copies the object representation, so the static type decides the length: BytesOf(10.0) gives 8
// bytes, while BytesOf(10) would give the 4 of an int. T must be trivially copyable and without
// padding, or comparisons would read indeterminate bytes.
template <class T> Bytes BytesOf(const T &value) {
  const auto *p = reinterpret_cast<const BYTE *>(&value);
  return Bytes(p, p + sizeof value);
}

// The cast is what makes the value two bytes long; passing the int straight to BytesOf would yield
// a record of the wrong size that never compares equal.
Bytes Short(int v) { return BytesOf(INT16(v)); }

// What an engine colour holds, built from the components by hand.
Bytes EngineRgb(int r, int g, int b) {
  // Full intensity is 255 * 256 = 65280, which still fits 16 bits. The record is six bytes, in the
  // order red, green, blue.
  return BytesOf(std::array<UINT16, 3>{UINT16(r * 256), UINT16(g * 256), UINT16(b * 256)});
}

// Joins the parts with no padding between them. A 16-bit flag followed by two doubles therefore
// gives 2 + 8 + 8 = 18 bytes, where a plain struct of the same members would usually be longer.
Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes &p : parts)
    out.insert(out.end(), p.begin(), p.end());
  return out;
}

// One setter call as the engine should receive it.
struct Sent {
  // The name of the engine entry point. It takes part in the comparison, so a value sent through
  // SetGraphAttrSI doesn't match one expected through SetGraphAttrSL.
  std::string function;
  // Object, series and group hold kNo for chart-wide calls, which address no single object.
  int object;
  int series;
  int group;
  int code;
  // The raw bytes as passed, so a comparison covers the width of the value as well as its content.
  Bytes value;
};

// Marks a field that does not apply to the recorded call.
constexpr int kNo = ChartEngine::kNone;
// What the charts pass as series and group when a setting covers all of them, as opposed to a
// single index such as series 2.
constexpr int kAll = -3;

// The third argument names the entry point, for the settings that go through a variant other than
// SetGraphAttrSL.
Sent GraphSet(int code, Bytes value, const char *fn = "SetGraphAttrSL") {
  return {fn, kNo, kNo, kNo, code, std::move(value)};
}
Sent Object(int object, int series, int group, int code, Bytes value) {
  return {"SetObjectAttr", object, series, group, code, std::move(value)};
}

// The setter calls a step made (getters and counts left out).
std::vector<Sent> SettersOf(const ChartEngine::Recorder &r) {
  std::vector<Sent> out;
  // rfind with position 0 matches just at the start of the name, so it works as a prefix test.
  // Setters recorded without an attribute code are dropped too, because there is no code to
  // compare them by.
  for (const ChartEngine::Call &c : r.calls)
    if (c.function.rfind("Set", 0) == 0 && c.code != kNo)
      out.push_back({c.function, c.object, c.series, c.group, c.code, c.value});
  return out;
}

// Bytes are printed in decimal in memory order, so 180 as a 16-bit value reads "180 0" on a
// little-endian machine. All six fields go into the text, which lets the ApplyAttributes test
// compare two records by comparing their descriptions.
std::string Describe(const Sent &s) {
  std::string bytes;
  for (BYTE b : s.value)
    bytes += std::to_string(b) + " ";
  return s.function + " obj=" + std::to_string(s.object) + " ser=" + std::to_string(s.series) +
         " grp=" + std::to_string(s.group) + " code=" + std::to_string(s.code) + " [" + bytes + "]";
}

// The engine's own copy of a value it keeps; empty when it answers no value.
Bytes ReadBack(CVZBase &chart, const Sent &s) {
  // The expected value sets the buffer size, so the getter is asked for exactly as many bytes as
  // the setter should have sent.
  Bytes out(s.value.size());
  INT16 result = 0;
  // Object attributes need the object, series and group to be found again; chart-wide ones are
  // read by code alone, whichever SetGraphAttr variant sent them.
  if (s.function == "SetObjectAttr")
    result = ChartEngine::GetObjAttr(chart.GetGraph(), INT16(s.object), INT16(s.series), INT16(s.group), INT16(s.code),
                                     out.data(), out.size());
  else
    result = ChartEngine::GetAttrSL(chart.GetGraph(), INT16(s.code), out.data(), out.size());
  // An empty result cannot equal an expected value of one or more bytes, so a getter that doesn't
  // answer 1 fails the comparison instead of passing on the zeroed buffer.
  return result == 1 ? out : Bytes{};
}

// One row of the table: arrange prepares a new chart unseen, act is the recorded step, and the two
// lists say what the engine should get and what it should still hold afterwards.
struct LookCase {
  const char *name;
  int type;
  // Runs before the recorder is attached, so the calls it causes don't have to appear in the
  // expected list.
  std::function<void(CVZBase &)> arrange;
  std::function<void(CVZBase &)> act;
  // Exactly these setter calls, in order.
  std::vector<Sent> sent;
  // Indexes into `sent` of values the engine keeps and gives back.
  std::vector<int> keptBack;
};

// The arrange step for cases that start from the chart's initial settings.
void Nothing(CVZBase &) {}

// The whole list of setters is compared, so a surplus call fails a case just as a missing one
// does. An empty list is how a refusal is checked: the setting must reach the engine with no call
// at all.
TEST(ChartLooks, EachSettingReachesTheEngineAsItsRecord) {
  // Limits are tried on both sides: depth angle 180 passes and 181 doesn't, rotation 359 passes
  // and 360 doesn't. Line style 7 goes out as 7 % 5 = 2, and as 0 when the last argument switches
  // it off.
  const std::vector<LookCase> cases = {
      {"a wash blends its two colours without fractions", CHART_CLUSTERED_BAR,
       [](CVZBase &c) {
         // The blue parts 128 and 255 add to 383, and integer halving gives 191, not 191.5. The
         // engine thus gets 191 * 256 = 48896 in attribute 464, while the background colour set
         // next goes to 461 unblended.
         c.SetWashColors(ChartRGB(0, 0, 128), ChartRGB(0, 0, 255));
         c.SetBackgroundColor(ChartRGB(10, 20, 30));
       },
       [](CVZBase &c) { c.SetGraphBackground(3); },
       {Object(2, kAll, kAll, 463, Short(0)), Object(2, kAll, kAll, 461, EngineRgb(10, 20, 30)),
        Object(2, kAll, kAll, 464, EngineRgb(0, 0, (128 + 255) / 2))},
       {0, 1, 2}},
      {"a pattern background with pattern 0 is plain", CHART_CLUSTERED_BAR,
       [](CVZBase &c) { c.SetGraphPattern(0); },
       [](CVZBase &c) { c.SetGraphBackground(2); },
       {Object(2, kAll, kAll, 463, Short(1))},
       {0}},
      {"pattern 2 takes the foreground as second colour", CHART_SIMPLE_BAR,
       [](CVZBase &c) {
         // The background is left alone here, so the white expected in attribute 461 also pins the
         // chart's initial background colour.
         c.SetForegroundColor(ChartRGB(255, 0, 0));
         c.SetGraphPattern(2);
       },
       [](CVZBase &c) { c.SetGraphBackground(2); },
       {Object(2, kAll, kAll, 463, Short(0)), Object(2, kAll, kAll, 461, EngineRgb(255, 255, 255)),
        Object(2, kAll, kAll, 464, EngineRgb(255, 0, 0))},
       {0, 1, 2}},
      {"any other pattern blends foreground and background", CHART_SIMPLE_BAR,
       [](CVZBase &c) {
         // Black against the initial white background halves to 255 / 2 = 127 in each component,
         // truncated as in the wash.
         c.SetForegroundColor(ChartRGB(0, 0, 0));
         c.SetGraphPattern(7);
       },
       [](CVZBase &c) { c.SetGraphBackground(2); },
       {Object(2, kAll, kAll, 463, Short(0)), Object(2, kAll, kAll, 461, EngineRgb(255, 255, 255)),
        Object(2, kAll, kAll, 464, EngineRgb(127, 127, 127))},
       {2}},
      {"a frame without background is white and unpatterned; pies use object 2", CHART_PIE,
       [](CVZBase &c) { c.SetFrameBackground(2); },
       [](CVZBase &c) { c.SetFrameBackground(0); },
       {Object(2, kAll, kAll, 463, Short(0)), Object(2, kAll, kAll, 461, EngineRgb(255, 255, 255)),
        Object(2, kAll, kAll, 464, EngineRgb(255, 255, 255)), Object(2, kAll, kAll, 466, Short(0))},
       {}},
      {"frame pattern 19 is refused", CHART_CLUSTERED_BAR, Nothing, [](CVZBase &c) { c.SetFramePattern(19); }, {}, {}},
      {"depth angle 181 is refused", CHART_CLUSTERED_BAR, Nothing,
       [](CVZBase &c) { c.SetDepthAngles(181, 10); }, {}, {}},
      {"depth angle 180 is taken; line charts never show depth", CHART_SIMPLE_LINE, Nothing,
       [](CVZBase &c) { c.SetDepthAngles(180, 12); },
       {GraphSet(21, Short(0)), GraphSet(18, Short(180)), GraphSet(20, Short(12))},
       {0, 1, 2}},
      {"rotation 360 is refused but the direction is kept", CHART_PIE, Nothing,
       [](CVZBase &c) { c.SetPieRotation(1, 360); }, {}, {}},
      {"rotation 359 sets direction and angle", CHART_PIE, Nothing, [](CVZBase &c) { c.SetPieRotation(1, 359); },
       {GraphSet(212, Short(1)), GraphSet(202, Short(359))},
       {0, 1}},
      {"a horizontal chart shows category labels plainly whatever the mode", CHART_CLUSTERED_BAR,
       [](CVZBase &c) { c.SetVertical(0); },
       [](CVZBase &c) { c.SetCatLabel(1, 20); },
       {GraphSet(51, Short(1)), GraphSet(50, Short(0)), Object(272, kAll, kAll, 478, Short(0))},
       {0, 1}},
      {"mode 1 on a vertical chart staggers", CHART_CLUSTERED_BAR, Nothing, [](CVZBase &c) { c.SetCatLabel(1, 20); },
       {GraphSet(51, Short(2)), GraphSet(50, Short(1)), Object(272, kAll, kAll, 478, Short(0))},
       {0, 1}},
      {"mode 3 on a vertical chart turns the labels", CHART_CLUSTERED_BAR, Nothing,
       [](CVZBase &c) { c.SetCatLabel(3, 20); },
       {GraphSet(51, Short(1)), GraphSet(50, Short(0)), Object(272, kAll, kAll, 478, Short(2))},
       {0, 1}},
      {"drawing from the zero line", CHART_CLUSTERED_BAR, Nothing, [](CVZBase &c) { c.SetDrawFromZeroLine(0); },
       {GraphSet(73, Short(0)), GraphSet(26, Short(1), "SetGraphAttrSI")},
       {0, 1}},
      {"a single-row chart spaces its bars like its groups", CHART_SIMPLE_BAR,
       [](CVZBase &c) { c.SetGroupSpacing(35); },
       [](CVZBase &c) { c.SetBarSpacing(60); },
       {GraphSet(11, Short(35))},
       {0}},
      {"a multi-row chart spaces its bars by their own setting", CHART_CLUSTERED_BAR,
       [](CVZBase &c) { c.SetGroupSpacing(35); },
       [](CVZBase &c) { c.SetBarSpacing(60); },
       {GraphSet(11, Short(60))},
       {0}},
      {"feelers need the slice labels", CHART_PIE, Nothing, [](CVZBase &c) { c.SetShowFeelers(1); },
       {GraphSet(203, Concat({Short(-11), Short(1)}))},
       {}},
      {"a line style is taken modulo 5", CHART_MULTI_LINE, Nothing,
       [](CVZBase &c) { c.SetSeriesLineStyle(259, 2, 7, 1); },
       {Object(259, 2, kAll, 488, Short(2))},
       {}},
      {"a line style switched off is 0", CHART_MULTI_LINE, Nothing,
       [](CVZBase &c) { c.SetSeriesLineStyle(259, 2, 7, 0); },
       {Object(259, 2, kAll, 488, Short(0))},
       {}},
      {"an empty chart gets a fixed scale, larger bound first", CHART_CLUSTERED_BAR, Nothing,
       [](CVZBase &c) { c.SetEmptyScale(); },
       {GraphSet(136, Short(-1)), GraphSet(137, Short(-1)), GraphSet(135, Short(-1)), GraphSet(321, Short(0)),
        GraphSet(323, Short(0)), GraphSet(93, Concat({Short(1), BytesOf(10.0), BytesOf(1.0)})),
        GraphSet(303, Concat({Short(1), BytesOf(10.0), BytesOf(1.0)}))},
       {5}},
      {"data values, with their place and black text on a chart with axes", CHART_CLUSTERED_BAR, Nothing,
       [](CVZBase &c) {
         // Both calls run inside the recorded step, so the four expected setters are the total of
         // the two.
         c.SetDataValuesLocation(2);
         c.SetShowDataValues(1);
       },
       {GraphSet(113, Short(1), "SetGraphAttrSI"), GraphSet(66, Short(2), "SetGraphAttrSI"),
        GraphSet(67, Short(2), "SetGraphAttrSI"), Object(260, kAll, kAll, 474, EngineRgb(0, 0, 0))},
       {0, 1, 2, 3}},
  };
  for (const LookCase &lc : cases) {
    SCOPED_TRACE(lc.name);
    // A new chart for each case keeps one case's settings from leaking into the next.
    Chart chart = MakeChart(lc.type);
    // A failed ASSERT returns from the whole test, so the later cases would not run; the EXPECT
    // checks further down let the loop go on.
    ASSERT_NE(chart, nullptr);
    lc.arrange(*chart);
    // Attached after arrange and before act. Moving it up would add arrange's calls to the list
    // and break the exact count.
    Recording rec;
    lc.act(*chart);
    // A copy, so the getter calls made by the read-back below, which are recorded as well, don't
    // affect what is compared.
    const std::vector<Sent> got = SettersOf(rec.recorder);
    // Must stop the test on a mismatch, because the loop below indexes lc.sent by positions in
    // got.
    ASSERT_EQ(got.size(), lc.sent.size()) << (got.empty() ? std::string("none") : Describe(got.front()));
    for (size_t i = 0; i < got.size(); ++i)
      EXPECT_TRUE(got[i].function == lc.sent[i].function && got[i].object == lc.sent[i].object &&
                  got[i].series == lc.sent[i].series && got[i].group == lc.sent[i].group &&
                  got[i].code == lc.sent[i].code && got[i].value == lc.sent[i].value)
          << "got " << Describe(got[i]) << "\nwant " << Describe(lc.sent[i]);
    // Cases leave out the indexes of values for which no read-back is claimed; those are checked
    // by the recorded call alone.
    for (int k : lc.keptBack)
      EXPECT_EQ(ReadBack(*chart, lc.sent[k]), lc.sent[k].value) << "read back " << Describe(lc.sent[k]);
  }
}

TEST(ChartLooks, RefusedSettingsKeepTheirStoredValues) {
  Chart bar = MakeChart(CHART_CLUSTERED_BAR);
  // A valid 5, then 19 and 0: both later values must be turned down for the getter to answer 5
  // still.
  bar->SetFramePattern(5);
  bar->SetFramePattern(19);
  bar->SetFramePattern(0);
  EXPECT_EQ(bar->GetFramePattern(), 5);
  int angle = 0, size = 0;
  // The size has to survive too: with 181 out of range, the accompanying 9 must not be stored
  // although the angle alone is at fault.
  bar->SetDepthAngles(30, 8);
  bar->SetDepthAngles(181, 9);
  bar->GetDepthAngles(angle, size);
  EXPECT_EQ(angle, 30);
  EXPECT_EQ(size, 8);
  Chart pie = MakeChart(CHART_PIE);
  // Starts from direction 0 and angle 45, so the refused call shows both halves: the direction
  // changes to 1, the angle doesn't move.
  pie->SetPieRotation(0, 45);
  pie->SetPieRotation(1, 360);
  int clockwise = 0;
  pie->GetPieRotation(clockwise, angle);
  EXPECT_EQ(clockwise, 1) << "the direction is stored before the angle is checked";
  EXPECT_EQ(angle, 45);
  // Mode 1 is kept even where it draws as mode 0.
  bar->SetVertical(0);
  bar->SetCatLabel(1, 20);
  EXPECT_EQ(bar->GetCatLabel(), 1);
}

TEST(ApplyAttributes, ResetsTheSettingsAndTheEngineWords) {
  // The base alone: each chart class adds its own words around it.
  Chart chart(new CVZBase(nullptr, 3, 4));
  // The object is constructed directly instead of through CreateChart, so the test calls
  // Initialize itself before using the settings.
  chart->Initialize();
  // Each value set from here on differs from the one expected after the reset, for example a group
  // spacing of 70 against 20, so a setting that the reset skipped would show up.
  chart->SetGraphBackground(3);
  chart->SetFramePattern(9);
  chart->SetGroupSpacing(70);
  chart->SetUsePrimeAxisSetting(0);
  chart->SetAutoGrid(0, 0);
  chart->SetShowPrimeAxis(1);
  chart->SetCatLabel(2, 12);
  chart->SetMaxVisible(0, 3);
  chart->GetTitleRecord(2)->text = "Revenue";
  chart->GetTitleRecord(2)->nUseDefaultFont = 0;
  // Attached after the settings are changed, so the words compared at the end come from the reset
  // alone.
  Recording rec;
  // The base's own reset, without what a chart with axes adds to it.
  EXPECT_EQ(chart->CVZBase::ApplyAttributes(), 1);
  EXPECT_EQ(chart->GetGraphBackground(), 0);
  EXPECT_EQ(chart->GetFramePattern(), 0);
  EXPECT_EQ(chart->GetGroupSpacing(), 20);
  EXPECT_EQ(chart->GetUsePrimeAxisSetting(), 1);
  EXPECT_EQ(chart->GetAutoGrid(0), 1);
  EXPECT_EQ(chart->GetShowPrimeAxis(), 0);
  EXPECT_EQ(chart->GetCatLabel(), 0);
  EXPECT_EQ(chart->GetTruncLength(), 20);
  EXPECT_EQ(chart->GetMaxVisible(0), 8);
  EXPECT_EQ(chart->UsesScrollBar(0), 1);
  EXPECT_EQ(chart->UsesScrollBar(1), 0);
  // The starting values of -1 match none of the expected results, so an output that isn't filled
  // in fails its check.
  int automatic = -1;
  double low = -1, high = -1;
  chart->GetSecondaryScale(automatic, low, high);
  EXPECT_EQ(automatic, 1);
  EXPECT_EQ(low, 0.0);
  EXPECT_EQ(high, 10000000.0);
  // All records are checked although just record 2 was changed, which also catches a reset that
  // reaches a single title.
  for (int i = 0; i < CVZBase::kTitleRecords; ++i) {
    const CVZBase::TitleInfo *title = chart->GetTitleRecord(i);
    EXPECT_TRUE(title->text.IsEmpty());
    EXPECT_EQ(title->nUseDefaultFont, 1);
    EXPECT_EQ(title->nAutoFont, 1);
    // Without a document: the caption face at 10 points, regular.
    CString face;
    LoadMessageText(face, 8047);
    CFontAtom tenPoints;
    tenPoints.SetDefault();
    EXPECT_STREQ(title->font.GetLogFontRef().lfFaceName, (const char *)face);
    // Compared with a default CFontAtom rather than a written number, so the test follows whatever
    // height SetDefault gives for ten points.
    EXPECT_EQ(title->font.GetLogFontRef().lfHeight, tenPoints.GetLogFontRef().lfHeight);
    // 400 is FW_NORMAL, the regular weight.
    EXPECT_EQ(title->font.GetLogFontRef().lfWeight, 400);
  }
  std::vector<Sent> words;
  for (const Sent &s : SettersOf(rec.recorder))
    words.push_back(s);
  // The order of the codes is part of the expectation: the words must arrive as listed, each with
  // value 0 and through the SI variant.
  std::vector<Sent> want;
  for (int code : {497, 496, 495, 116, 328, 126, 16})
    want.push_back(GraphSet(code, Short(0), "SetGraphAttrSI"));
  ASSERT_EQ(words.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i)
    EXPECT_EQ(Describe(words[i]), Describe(want[i]));
}

TEST(EngineColor, ComponentsTimes256AndBack) {
  // Besides the two extremes, the colours have unequal components, so swapped channels are
  // noticed. ChartRGB(255, 1, 128) becomes 65280, 256 and 32768.
  for (COLORREF color : {ChartRGB(255, 255, 255), ChartRGB(0, 0, 0), ChartRGB(255, 1, 128), ChartRGB(7, 255, 0)}) {
    const CVZBase::EngineColor e = CVZBase::ToEngineColor(color);
    // A COLORREF holds red in its low byte, then green, then blue, hence the shifts by 0, 8 and
    // 16.
    EXPECT_EQ(e.red, (color & 0xFF) * 256u);
    EXPECT_EQ(e.green, ((color >> 8) & 0xFF) * 256u);
    EXPECT_EQ(e.blue, ((color >> 16) & 0xFF) * 256u);
    EXPECT_EQ(CVZBase::FromEngineColor(e), color);
  }
  // Through the engine: a white area colour comes back white.
  Chart chart = MakeChart(CHART_CLUSTERED_BAR);
  chart->SetBackgroundColor(ChartRGB(255, 255, 255));
  chart->SetGraphBackground(3);
  CVZBase::EngineColor back{};
  ASSERT_EQ(ChartEngine::GetObjAttr(chart->GetGraph(), 2, kAll, kAll, 461, back), 1);
  // White comes back as 255 * 256 and not as 65535; the conversion multiplies and doesn't stretch
  // to the full 16-bit range.
  EXPECT_EQ(back.red, 65280);
  EXPECT_EQ(CVZBase::FromEngineColor(back), ChartRGB(255, 255, 255));
}

// The series colour records attribute 450 received, by series.
std::vector<std::pair<int, COLORREF>> SeriesColours(const ChartEngine::Recorder &r) {
  std::vector<std::pair<int, COLORREF>> out;
  for (const ChartEngine::Call &c : r.CallsOf("SetGraphAttrSL"))
    if (c.code == 450) {
      // The record is a 16-bit series number followed at offset 2 by the six bytes of the colour.
      // memcpy is used because the byte vector promises no alignment for the wider types.
      INT16 series = 0;
      CVZBase::EngineColor color{};
      std::memcpy(&series, c.value.data(), 2);
      std::memcpy(&color, c.value.data() + 2, 6);
      out.emplace_back(series, CVZBase::FromEngineColor(color));
    }
  return out;
}

// Two ways to the same colours: asking for one series by index, and the records sent when the
// whole chart is coloured.
TEST(SeriesColors, WithoutADocumentTheDefaultColoursCycle) {
  Chart chart = MakeChart(CHART_CLUSTERED_BAR, nullptr, 3, 4);
  // In C++ the remainder keeps the sign of the left operand, so -1 % 16 is -1; adding 16 and
  // reducing again gives 15. Index 21 wraps to 5 and 16 to 0.
  for (int i : {0, 5, 16, 21, -1})
    EXPECT_EQ(chart->GetSeriesColor(i), CMainView::DefaultCustomColor(((i % 16) + 16) % 16)) << i;
  Recording rec;
  chart->ApplySeriesColors();
  auto colours = SeriesColours(rec.recorder);
  // Three rows give three series, and the loop below also requires them to be sent in ascending
  // order.
  ASSERT_EQ(colours.size(), 3u);
  for (int j = 0; j < 3; ++j)
    EXPECT_EQ(colours[j], std::make_pair(j, CMainView::DefaultCustomColor(j)));
}

TEST(SeriesColors, TheThreeDBarCountsFromTheEndAndMonochromeIsBlack) {
  Chart bar3d = MakeChart(CHART_3DBAR, nullptr, 4, 3);
  Recording rec;
  bar3d->ApplySeriesColors();
  INT16 series = 0, groups = 0;
  // The expected number of records is taken from the engine's own series count instead of being
  // written as a constant.
  ChartEngine::GetSeriesGroupCount(bar3d->GetGraph(), 1, series, groups);
  auto colours = SeriesColours(rec.recorder);
  ASSERT_EQ(int(colours.size()), series);
  // With a single series the first and last colours would be the same, and the reversed order
  // could not be seen.
  ASSERT_GE(series, 2);
  // Engine series s shows the last row but s, and takes that row's colour.
  EXPECT_EQ(colours[0], std::make_pair(0, CMainView::DefaultCustomColor(series - 1)));
  // With four series, for example, series 0 gets default colour 3 and series 3 gets default colour
  // 0.
  EXPECT_EQ(colours.back(), std::make_pair(series - 1, CMainView::DefaultCustomColor(0)));
  // GetSeriesColor already applies the reversal, so callers pass the engine's series index and
  // must not reverse it themselves.
  EXPECT_EQ(colours[0].second, bar3d->GetSeriesColor(0));

  Chart pie = MakeChart(CHART_PIE, nullptr, 3, 4);
  pie->SetMonochrome(1);
  // The recorder stays attached from the 3D bar part and has also seen the pie being created, so
  // its calls are dropped before the step under test.
  rec.recorder.Clear();
  pie->ApplySeriesColors();
  for (auto &[s, colour] : SeriesColours(rec.recorder))
    EXPECT_EQ(colour, 0u) << s;
  // Pies colour their slices too.
  auto slices = rec.recorder.CallsOf("SetObjectAttr");
  // Makes sure the loop over the slices has something to check; an empty list would pass it
  // unnoticed.
  ASSERT_FALSE(slices.empty());
  for (const auto &c : slices) {
    EXPECT_EQ(c.object, 341);
    EXPECT_EQ(c.code, 461);
    EXPECT_EQ(c.value, EngineRgb(0, 0, 0));
  }
}

TEST(SeriesPatterns, MonochromeBarsAskForPatternsWhileLinesClearTheirs) {
  // The flag tells whether the chart type sends pattern 0 to the engine; the object is the one its
  // series are drawn with.
  struct Case {
    int type;
    int object;
    bool cleared;
  } cases[] = {{CHART_CLUSTERED_BAR, 286, false}, {CHART_MULTI_LINE, 259, true}, {CHART_SIMPLE_LINE, 259, true}};
  for (const Case &c : cases) {
    Chart chart = MakeChart(c.type, nullptr, 3, 4);
    chart->SetMonochrome(1);
    Recording rec;
    chart->ApplySeriesPatterns();
    auto sets = rec.recorder.CallsOf("SetObjectAttr");
    INT16 series = 0, groups = 0;
    ChartEngine::GetSeriesGroupCount(chart->GetGraph(), 1, series, groups);
    // A pattern other than 0 only asks for a brush: the engine gets nothing.
    EXPECT_EQ(int(sets.size()), c.cleared ? int(series) : 0) << c.type;
    // One call per series, in ascending order, each putting 0 into attribute 466. For the bar
    // chart the list should be empty and the loop has nothing to do.
    for (size_t i = 0; i < sets.size(); ++i) {
      EXPECT_EQ(sets[i].object, c.object);
      EXPECT_EQ(sets[i].series, int(i));
      EXPECT_EQ(sets[i].code, 466);
      EXPECT_EQ(sets[i].value, Short(0));
    }
  }
}

// The report of four product rows and three year columns.
class LookReport : public chart_test::LoadedReport {};

TEST_F(LookReport, SeriesCycleThroughTheDocumentsPaletteAndAnEmptyOneFallsBack) {
  // The palette stays with the document. The test refills it in place, so charts built on this
  // document see the new entries.
  CPalette *palette = doc->GetPalette();
  ASSERT_NE(palette, nullptr);
  // Five entries: series 7 takes entry 2.
  struct {
    // The struct stands in for a LOGPALETTE, which declares an array of one entry. Version, count
    // and entries must keep this order and these widths, because the cast below hands the memory
    // over as it is.
    WORD version = 0x300;
    WORD count = 5;
    PALETTEENTRY entries[5];
  } five;
  // Entries differ in each component; entry 2, for instance, is (20, 22, 198), so a wrong index or
  // a swapped channel gives a visibly different colour.
  for (int i = 0; i < 5; ++i)
    five.entries[i] = PALETTEENTRY{BYTE(10 * i), BYTE(20 + i), BYTE(200 - i), 0};
  ASSERT_TRUE(palette->CreatePalette(reinterpret_cast<const LOGPALETTE *>(&five)));
  // No rows or columns are needed, because only the colour lookup is asked and it works by series
  // index.
  Chart chart = MakeChart(CHART_CLUSTERED_BAR, doc.get(), 0, 0);
  const PALETTEENTRY &e2 = five.entries[7 % 5];
  EXPECT_EQ(chart->GetSeriesColor(7), ChartRGB(e2.peRed, e2.peGreen, e2.peBlue));
  EXPECT_EQ(chart->GetSeriesColor(0), ChartRGB(0, 20, 200));

  // A palette of no entries: the default colours, no division by zero.
  five.count = 0;
  // The wrapper has to let go of its first GDI palette before it can take a new one.
  palette->DeleteObject();
  palette->CreatePalette(reinterpret_cast<const LOGPALETTE *>(&five));
  // With no entries the index is taken as it is among the default colours: 7 stays 7 and isn't
  // reduced by the former five entries.
  EXPECT_EQ(chart->GetSeriesColor(7), CMainView::DefaultCustomColor(7));
}

// A clustered bar chart that keeps the cell looks handed to it.
class CellLookProbe : public CVZClusteredBar {
public:
  using CVZClusteredBar::CVZClusteredBar;
  struct Look {
    int row, col, style;
    COLORREF fore, back;
    // A copy of the face name instead of the font pointer, so the record does not depend on how
    // long the font object lives after the call.
    std::string face;
  };
  // Replaces the base handling without calling it, so the look is noted here and goes no further.
  // A null font is recorded as an empty face, and returning 1 reports success to the caller.
  int ApplyCellLook(int row, int col, int style, COLORREF fore, COLORREF back, CFontAtom *font) override {
    looks.push_back({row, col, style, fore, back, font ? font->GetLogFontRef().lfFaceName : ""});
    return 1;
  }
  std::vector<Look> looks;
};

TEST_F(LookReport, CellLooksReachEveryShownCellWithTheDocumentsPatternAndFont) {
  // The sizes come from the data grid's display counts for its two dimensions, so the chart covers
  // what the report shows.
  CellLookProbe chart(doc.get(), doc->GetDatagrid()->GetDisplayMemberCount(0),
                      doc->GetDatagrid()->GetDisplayMemberCount(1));
  chart.Initialize();
  chart.ApplyCellLooks();
  INT16 series = 0, groups = 0;
  ChartEngine::GetSeriesGroupCount(chart.GetGraph(), 1, series, groups);
  // Both counts must be positive, or the size check below would hold trivially with 0 == 0.
  ASSERT_GT(series, 0);
  ASSERT_GT(groups, 0);
  // One look per pair of series and group: four series by three groups would make 12.
  ASSERT_EQ(int(chart.looks.size()), int(series) * int(groups));
  for (const CellLookProbe::Look &look : chart.looks) {
    ASSERT_GE(look.row, 0);
    ASSERT_LT(look.row, series);
    ASSERT_GE(look.col, 0);
    ASSERT_LT(look.col, groups);
    // Copies, because MapToDocument rewrites its arguments in place from chart positions to
    // document positions, while look keeps the chart's own.
    int row = look.row, col = look.col;
    ASSERT_EQ(chart.MapToDocument(row, col, 1), 1);
    COLORREF fore = 0, back = 0;
    int style = 0;
    // The expected values are asked from the document at the mapped position. Using the chart
    // position directly would compare against the wrong cell wherever the two differ.
    doc->GetExceptionPattern(row, col, &fore, &back, &style);
    EXPECT_EQ(look.style, style);
    EXPECT_EQ(look.fore, fore);
    EXPECT_EQ(look.back, back);
    CFontAtom font;
    // A cell without a font of its own gives an empty face, the same form in which the probe
    // records a null font.
    const std::string face = doc->GetCellFont(row, col, &font) ? font.GetLogFontRef().lfFaceName : "";
    EXPECT_EQ(look.face, face);
  }
  // Without rows or columns there is nothing to hand over.
  CellLookProbe empty(doc.get(), 0, 0);
  empty.ApplyCellLooks();
  EXPECT_TRUE(empty.looks.empty());
}

TEST_F(LookReport, HiddenCategoryRecordsForEveryShownRowAndColumn) {
  struct Case {
    int type;
    int tile;
    BOOL hide;
  } cases[] = {{CHART_CLUSTERED_BAR, 0, 0}, {CHART_CLUSTERED_BAR, 0, 1}, {CHART_SIMPLE_BAR, 0, 1},
               {CHART_CLUSTERED_BAR, 1, 0}};
  for (const Case &c : cases) {
    Chart chart = MakeChart(c.type, doc.get(), doc->GetDatagrid()->GetDisplayMemberCount(0),
                            doc->GetDatagrid()->GetDisplayMemberCount(1), c.tile);
    int rows = 0, cols = 0;
    // A tiled chart answers with the size of its current tile, which must be set first; an untiled
    // one answers with its visible counts.
    if (c.tile) {
      chart->SetTile(0, 0, 2, 2);
      rows = chart->GetTileRows();
      cols = chart->GetTileCols();
    } else {
      chart->GetVisibleCounts(rows, cols);
    }
    // Attached after SetTile, so that calls made while the tile is chosen don't mix with the
    // records.
    Recording rec;
    chart->ApplyHiddenCategories(c.hide);
    std::vector<int> rowIndexes, colIndexes;
    for (const auto &call : rec.recorder.CallsOf("SetGraphAttrSL")) {
      // The first four bytes are two 16-bit numbers: the row or column index, then a flag.
      // Attribute 45 carries rows, and the other code seen here carries columns.
      INT16 record[2] = {};
      std::memcpy(record, call.value.data(), 4);
      // Nothing in this report is ranked.
      EXPECT_EQ(record[1], 0);
      (call.code == 45 ? rowIndexes : colIndexes).push_back(record[0]);
    }
    // The hide argument plays no part in the expectation: with no ranking the records are the same
    // for 0 and 1. A single-row chart sends none for its rows, but still one for each column.
    std::vector<int> wantRows, wantCols;
    for (int i = 0; i < rows && !chart->IsSingleRow(); ++i)
      wantRows.push_back(i);
    for (int j = 0; j < cols; ++j)
      wantCols.push_back(j);
    EXPECT_EQ(rowIndexes, wantRows) << c.type << " tile " << c.tile;
    EXPECT_EQ(colIndexes, wantCols) << c.type << " tile " << c.tile;
  }
}

// A font with the given weight and looks.
CFontAtom FontOf(const char *face, LONG height, LONG weight, BYTE italic, BYTE underline, BYTE strike, COLORREF color) {
  // Zeroing the structure first also supplies the terminator for the face name, since strncpy
  // below copies at most one byte less than the field holds.
  LOGFONTA lf{};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfItalic = italic;
  lf.lfUnderline = underline;
  lf.lfStrikeOut = strike;
  // Character set and pitch get distinct non-zero values, so the face record can be checked for
  // each of them at its own byte.
  lf.lfCharSet = 2;
  lf.lfPitchAndFamily = 0x22;
  std::strncpy(lf.lfFaceName, face, sizeof lf.lfFaceName - 1);
  CFontAtom font;
  font.SetLogFont(lf, color, 0);
  return font;
}

TEST(ApplyFontToObject, SendsColourFaceStyleBitsAndScaledHeight) {
  // Weight counts as bold from 700 on: 700 and 900 set bit 1, 699 does not. Strike-out is 8, and
  // italic with underline supply the remaining 2 and 4, so the first case adds up to 1 + 2 + 4 =
  // 7.
  struct Case {
    LONG weight;
    BYTE italic, underline, strike;
    int bits;
  } cases[] = {{700, 1, 1, 0, 7}, {699, 0, 0, 0, 0}, {400, 0, 0, 1, 8}, {900, 0, 0, 0, 1}};
  for (const Case &c : cases) {
    Chart chart = MakeChart(CHART_CLUSTERED_BAR);
    chart->SetDestRect(CRect(0, 0, 400, 300));
    CFontAtom font = FontOf("Courier", -16, c.weight, c.italic, c.underline, c.strike, ChartRGB(255, 0, 10));
    Recording rec;
    EXPECT_EQ(chart->ApplyFontToObject(299, kAll, kAll, &font, 1), 1);
    auto sets = rec.recorder.CallsOf("SetObjectAttr");
    // Exactly colour, face, style and size, in this order, since the checks below go by position.
    ASSERT_EQ(sets.size(), 4u) << "no item switch for all series and groups";
    EXPECT_EQ(sets[0].code, 474);
    EXPECT_EQ(sets[0].value, EngineRgb(255, 0, 10));
    EXPECT_EQ(sets[1].code, 476);
    // The face record has 32 bytes for the name, then the pitch and family at byte 32 and the
    // character set at byte 33.
    ASSERT_EQ(sets[1].value.size(), 36u);
    EXPECT_STREQ(reinterpret_cast<const char *>(sets[1].value.data()), "Courier");
    EXPECT_EQ(sets[1].value[32], 0x22);
    EXPECT_EQ(sets[1].value[33], 2);
    EXPECT_EQ(sets[2].code, 483);
    EXPECT_EQ(sets[2].value, Short(c.bits)) << c.weight;
    EXPECT_EQ(sets[3].code, 482);
    // The font's height of -16 is sent by magnitude: 16, scaled through the chart's own draw
    // environment.
    EXPECT_EQ(sets[3].value, Short(dvScaleHeight(chart->GetDrawEnvironment(), 16)));
  }
}

TEST(ApplyFontToObject, ItemSwitchAndAPieTileLeavesTwoUnits) {
  CFontAtom font = FontOf("Arial", 12, 400, 0, 0, 0, 0);
  Chart chart = MakeChart(CHART_CLUSTERED_BAR);
  Recording rec;
  // For a single series and group with the last argument 0, the call sends just the switch,
  // attribute 44 set to 0; no colour, face, style or size follows.
  EXPECT_EQ(chart->ApplyFontToObject(272, 1, 2, &font, 0), 1);
  auto sets = rec.recorder.CallsOf("SetObjectAttr");
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0].code, 44);
  EXPECT_EQ(sets[0].value, Short(0));

  // Two units are taken off but at least 1 remains: 12 becomes 10, 2 would become 0 and is raised
  // to 1, and 1 would become -1 and is raised to 1 as well.
  for (LONG height : {12, 2, 1}) {
    Chart pie = MakeChart(CHART_PIE, nullptr, 3, 4, 1);
    pie->SetDestRect(CRect(0, 0, 400, 300));
    CFontAtom small = FontOf("Arial", height, 400, 0, 0, 0, 0);
    // The pie was created with the recorder still attached, so its creation calls are cleared
    // before the font is applied.
    rec.recorder.Clear();
    pie->ApplyFontToObject(341, kAll, kAll, &small, 1);
    auto heights = rec.recorder.CallsOf("SetObjectAttr");
    ASSERT_EQ(heights.size(), 4u);
    EXPECT_EQ(heights[3].value, Short(dvScaleHeight(pie->GetDrawEnvironment(), INT16(std::max<LONG>(height - 2, 1)))))
        << height;
  }
}

TEST(ApplyDrawFonts, WithoutADocumentTheTitlesUseTheCaptionFaceAtTenPoints) {
  Chart chart = MakeChart(CHART_SCATTER);
  chart->SetDestRect(CRect(0, 0, 400, 300));
  Recording rec;
  chart->ApplyDrawFonts();
  CString face;
  LoadMessageText(face, 8047);
  CFontAtom tenPoints;
  tenPoints.SetDefault();
  std::vector<int> objects;
  // Each attribute is checked by its code, wherever it occurs in the sequence. The object is noted
  // at the colour record alone, so one font application adds one entry to the list.
  for (const auto &c : rec.recorder.CallsOf("SetObjectAttr")) {
    if (c.code == 476) {
      EXPECT_STREQ(reinterpret_cast<const char *>(c.value.data()), (const char *)face) << c.object;
    } else if (c.code == 483) {
      EXPECT_EQ(c.value, Short(0)) << "regular";
    } else if (c.code == 482) {
      // A font height may be negative, so its magnitude is what gets scaled.
      EXPECT_EQ(c.value, Short(dvScaleHeight(chart->GetDrawEnvironment(),
                                             INT16(std::abs(tenPoints.GetLogFontRef().lfHeight)))));
    } else if (c.code == 474) {
      objects.push_back(c.object);
    }
  }
  // An XY chart sets both value-axis titles and their labels (the
  // scatter's second axis labels its x values), then the row title takes
  // the default font.
  EXPECT_EQ(objects, (std::vector<int>{299, 296, 305, 290, 293}));
}

TEST(StatLines, ValuesAndTheEngineRecords) {
  Chart chart = MakeChart(CHART_CLUSTERED_BAR);
  // Read, changed and written back, so the line keeps its other settings.
  CVZBase::StatLineInfo custom = chart->GetStatLine(5);
  custom.dValue = 42.5;
  chart->SetStatLine(5, custom);
  struct Case {
    int line;
    int has;
    double value;
  } cases[] = {{0, 1, 300.0}, {1, 1, 600.0}, {5, 1, 42.5}, {6, 1, 0.0}, {2, -7, -1.0}, {7, -7, -1.0}};
  for (const Case &c : cases) {
    int has = -7;
    double value = -1.0;
    chart->GetStatLineValue(c.line, has, value);
    EXPECT_EQ(has, c.has) << c.line;
    EXPECT_EQ(value, c.value) << c.line;
  }

  CVZBase::StatLineInfo line = chart->GetStatLine(1);
  line.nShow = 1;
  line.nStyle = 2;
  line.nColor = int(ChartRGB(255, 0, 0));
  chart->SetStatLine(1, line);
  Recording rec;
  chart->ApplyStatLines(0);
  auto sets = rec.recorder.CallsOf("SetGraphAttr");
  const int objects[8] = {400, 401, 269, 288, 266, 398, 399, 264};
  const int items[8] = {247, 247, 109, 111, 106, 247, 247, 104};
  // Eight show flags, plus style, colour, value and attribute 249 for the one shown line.
  ASSERT_EQ(sets.size(), 8u + 4u);
  size_t k = 0;
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(sets[k].object, objects[i]);
    EXPECT_EQ(sets[k].series, 0);
    EXPECT_EQ(sets[k].group, kAll);
    EXPECT_EQ(sets[k].code, items[i]);
    EXPECT_EQ(sets[k].value, Short(i == 1));
    ++k;
    if (i == 1) {
      EXPECT_EQ(sets[k++].value, Short(2));
      EXPECT_EQ(sets[k++].value, EngineRgb(255, 0, 0));
      EXPECT_EQ(sets[k].code, 248);
      EXPECT_EQ(sets[k++].value, BytesOf(600.0));
      EXPECT_EQ(sets[k].code, 249);
      EXPECT_EQ(sets[k++].value, Short(0));
    }
  }
}

// A device context that keeps what a caption drawing does.
class CaptionDC : public CDC {
public:
  // The current position isn't advanced, so each line is recorded from the last MoveTo; a chain of
  // LineTo calls would all start at the same point.
  BOOL LineTo(int x, int y) override {
    lines.push_back({from, CPoint(x, y)});
    return 1;
  }
  CPoint MoveTo(int x, int y) override {
    from = CPoint(x, y);
    return CPoint(0, 0);
  }
  // Rectangle and colour are copied at the moment of drawing, because the caller changes both
  // between captions.
  int DrawText(const char *text, int, CRect *rect, UINT) override {
    texts.push_back({text, *rect, textColour});
    return 1;
  }
  // Hands back the former colour, as a real device context does, so the caller can restore it.
  COLORREF SetTextColor(COLORREF c) override {
    COLORREF old = textColour;
    textColour = c;
    return old;
  }
  // Tracks the font without selecting it into GDI. The using-declaration below keeps the other
  // SelectObject overloads reachable, which this override would otherwise hide.
  CFont *SelectObject(CFont *f) override {
    CFont *old = font;
    font = f;
    return old;
  }
  using CDC::SelectObject;
  struct Text {
    std::string text;
    CRect rect;
    COLORREF colour;
  };
  CPoint from;
  std::vector<std::pair<CPoint, CPoint>> lines;
  std::vector<Text> texts;
  // An unusual starting colour, so a caller that forgets to restore it, or restores black, is
  // caught.
  COLORREF textColour = 0x123456;
  CFont *font = nullptr;
};

TEST(StatLines, CaptionsBesideTheDestinationTwentyUnitsApart) {
  Chart chart = MakeChart(CHART_CLUSTERED_BAR);
  const COLORREF colours[2] = {ChartRGB(0, 128, 0), ChartRGB(0, 0, 255)};
  const int shown[2] = {2, 6};
  for (int i = 0; i < 2; ++i) {
    CVZBase::StatLineInfo line = chart->GetStatLine(shown[i]);
    line.nShow = 1;
    line.nColor = int(colours[i]);
    chart->SetStatLine(shown[i], line);
  }
  CaptionDC dc;
  const int oldMode = dc.SetBkMode(2);
  const CRect dest(100, 50, 500, 350);
  chart->DrawStatLineCaptions(&dc, dest);
  ASSERT_EQ(dc.texts.size(), 2u);
  ASSERT_EQ(dc.lines.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    // For this rectangle the strokes start at (120, 70) and (120, 90) and run 47 units to x = 167.
    const CPoint start(dest.left + 20, dest.top + 20 + 20 * i);
    EXPECT_EQ(dc.lines[i].first, start);
    EXPECT_EQ(dc.lines[i].second, CPoint(start.x + 47, start.y));
    CString caption;
    // The message goes by the line's index, 8099 and 8103 here, whereas the position on the
    // drawing goes by the order shown.
    LoadMessageText(caption, 8097 + shown[i]);
    EXPECT_EQ(dc.texts[i].text, std::string(caption));
    // The text starts 10 units after the stroke and 7 above it. The first rectangle is (177, 63,
    // 500, 343), and the second is the same moved down by 20, so it keeps its height and reaches
    // past the destination's bottom at 350.
    EXPECT_EQ(dc.texts[i].rect, CRect(start.x + 57, start.y - 7, dest.right, dest.bottom + 20 * i - 7));
    EXPECT_EQ(dc.texts[i].colour, colours[i]);
  }
  // What was selected and set comes back.
  EXPECT_EQ(dc.textColour, 0x123456u);
  EXPECT_EQ(dc.font, nullptr);
  EXPECT_EQ(dc.SetBkMode(2), oldMode);
}

TEST(Scales, TheSecondaryAxisFollowsThePrimary) {
  Chart chart = MakeChart(CHART_CLUSTERED_BAR);
  // With following switched off, the secondary axis must answer its own stored scale.
  chart->SetUsePrimeAxisSetting(0);
  chart->SetSecondaryScale(0, 3.0, 30.0);
  int automatic = -1;
  double low = 0, high = 0;
  chart->GetSecondaryScale(automatic, low, high);
  EXPECT_EQ(automatic, 0);
  EXPECT_EQ(low, 3.0);
  EXPECT_EQ(high, 30.0);

  // Following with the X grid set by hand: the primary's bounds.
  chart->SetAutoGrid(0, 0);
  chart->SetGridLines(0, 7);
  chart->SetGridStyle(0, 3);
  // From here the getters for axis 1 answer what was set for axis 0: grid by hand, 7 lines, style
  // 3.
  chart->SetUsePrimeAxisSetting(1);
  EXPECT_EQ(chart->GetAutoGrid(1), 0);
  EXPECT_EQ(chart->GetGridLines(1), 7);
  EXPECT_EQ(chart->GetGridStyle(1), 3);
  // Set after following was switched on, so bounds copied once at the switch would not pass the
  // next checks.
  chart->SetPrimaryScale(0, 5.0, 50.0);
  chart->GetSecondaryScale(automatic, low, high);
  EXPECT_EQ(automatic, 0);
  EXPECT_EQ(low, 5.0);
  EXPECT_EQ(high, 50.0);
  chart->SetShowPrimeAxis(1);
  EXPECT_EQ(chart->GetShowSecondAxis(), 1);
  chart->SetShowSecondAxis(0);
  EXPECT_EQ(chart->GetShowSecondAxis(), 1) << "a following axis shows what the primary shows";

  // Following with the X grid automatic: the wider of the two computed scales.
  chart->SetAutoGrid(0, 1);
  chart->SetPrimaryScale(1, 0.0, 0.0);
  int step = 0;
  double lo0 = 0, hi0 = 0, lo1 = 0, hi1 = 0;
  chart->GetAxisScale(0, step, lo0, hi0);
  // The following axis takes its number of grid lines from the step computed for axis 0, not from
  // its own.
  EXPECT_EQ(chart->GetGridLines(1), step);
  chart->GetAxisScale(1, step, lo1, hi1);
  chart->GetSecondaryScale(automatic, low, high);
  // Low and high are chosen separately and may come from different axes: scales of 0 to 50 and 10
  // to 80 would combine to 0 to 80.
  EXPECT_EQ(low, std::min(lo0, lo1));
  EXPECT_EQ(high, std::max(hi0, hi1));
}

TEST(Scales, ThePrimaryScaleIsReadBackFromTheEngine) {
  for (int type : {CHART_CLUSTERED_BAR, CHART_3DBAR}) {
    Chart chart = MakeChart(type);
    // The engine gets the larger bound first, 10 then 1, so the getter has to put the two back in
    // order to answer low 1 and high 10.
    chart->SetEmptyScale();
    int automatic = -1;
    double low = 0, high = 0;
    chart->GetPrimaryScale(automatic, low, high);
    EXPECT_EQ(automatic, 0) << type;
    EXPECT_EQ(low, 1.0) << type;
    EXPECT_EQ(high, 10.0) << type;
  }
}

TEST(StateBuffer, PopRestoresWhatPushSavedAndRefusesWhenEmpty) {
  Chart chart = MakeChart(CHART_SIMPLE_BAR);
  CStateBuffer buffer;
  // A null chart is refused by both calls, and a valid chart is refused by Pop while nothing has
  // been pushed.
  EXPECT_EQ(buffer.Push(nullptr), 0);
  EXPECT_EQ(buffer.Pop(nullptr), 0);
  EXPECT_EQ(buffer.Pop(chart.get()), 0);

  Graph *graph = chart->GetGraph();
  // Set explicitly to 1 instead of relying on the chart's defaults, so the later change to 0 is a
  // real change to undo.
  const INT16 before124 = 1, before486 = 1;
  ChartEngine::SetNumberSL(graph, 124, before124);
  ChartEngine::SetObjAttr(graph, 295, kAll, kAll, 486, before486);
  chart->SetMonochrome(0);
  chart->SetFollowDocRow(1, 0);
  ChartEngine::SetPortInfo(chart->GetDrawEnvironment(), nullptr, 2);
  ASSERT_EQ(buffer.Push(chart.get()), 1);
  // The refused push must not add an entry, or the depth would be 2 and the final Pop would
  // succeed.
  EXPECT_EQ(buffer.Push(nullptr), 0);
  EXPECT_EQ(buffer.GetDepth(), 1);

  // What a draw's options change.
  ChartEngine::SetNumberSL(graph, 124, 0);
  ChartEngine::SetObjAttr(graph, 295, kAll, kAll, 486, INT16(0));
  chart->SetMonochrome(1);
  // Leaves the document's row and fixes row 7; undoing this must bring back the following mode and
  // with it row 0.
  chart->SetFollowDocRow(0, 7);
  ChartEngine::SetPortInfo(chart->GetDrawEnvironment(), nullptr, 5);

  ASSERT_EQ(buffer.Pop(chart.get()), 1);
  INT16 value = -1;
  ChartEngine::GetAttrSL(graph, 124, value);
  EXPECT_EQ(value, before124);
  ChartEngine::GetObjAttr(graph, 295, kAll, kAll, 486, value);
  EXPECT_EQ(value, before486);
  EXPECT_EQ(chart->GetMonochrome(), 0);
  EXPECT_EQ(chart->GetFocusRow(), 0) << "following the document again (none here)";
  void *port = nullptr;
  INT16 kind = 0;
  ChartEngine::GetPortInfo(chart->GetDrawEnvironment(), port, kind);
  EXPECT_EQ(kind, 2);
  // One push allows one pop; the entry is gone once it has been restored.
  EXPECT_EQ(buffer.Pop(chart.get()), 0);
}

TEST(StateBuffer, NestedPushesUnwindInOrder) {
  Chart chart = MakeChart(CHART_CLUSTERED_BAR);
  CStateBuffer buffer;
  Graph *graph = chart->GetGraph();
  // Each round sets both codes to v and pushes after the second, 496, so a saved state never holds
  // a mixture. The buffer ends with the state of zeros below the state of ones.
  for (int v : {0, 1})
    for (int code : {125, 496}) {
      ChartEngine::SetNumberSL(graph, INT16(code), v);
      if (code == 496)
        buffer.Push(chart.get());
    }
  // Moves 125 away from the top entry, so the first Pop has something to restore and can't pass by
  // leaving the graph as it is.
  ChartEngine::SetNumberSL(graph, 125, 0);
  // The last state pushed comes back first: both codes read 1 after the first Pop and 0 after the
  // second.
  for (int expected : {1, 0}) {
    ASSERT_EQ(buffer.Pop(chart.get()), 1);
    for (int code : {125, 496}) {
      INT16 value = -1;
      ChartEngine::GetAttrSL(graph, INT16(code), value);
      EXPECT_EQ(value, expected) << code;
    }
  }
}

}  // namespace
