// The two charts of value pairs over the real engine: what their set-up,
// frame layout and drawing leave in the engine, read back from it, their
// data ranges (over made-up values and over the sample cube, whose values
// SQL gives), and the correlation chart's colour keys on the device
// context.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ChartEngine.h"
#include "ChartReport.h"
#include "DataScrollFrame.h"
#include "MainView.h"
#include "PageFrames.h"
#include "DataManager.h"
#include "DrawObjects.h"
#include "ImageDC.h"
#include "MainApp.h"
#include "MainDoc.h"
#include "VZScatter.h"
#include "ZRDatagrid.h"
#include "vDC.h"
#include "winmath.h"

namespace {

// Recording begins at construction and stops at the end of the scope, so engine calls made
// earlier, such as a chart's set-up, are not in the list. The destructor sets no recorder at all
// rather than the previous one: two of these must not overlap, or the end of one silences the
// other.
struct Recording {
  Recording() { ChartEngine::SetRecorder(&recorder); }
  ~Recording() { ChartEngine::SetRecorder(nullptr); }
  ChartEngine::Recorder recorder;
};

// Reads a little-endian 16-bit word out of recorded bytes. The position is a byte offset, not a
// word index, so a record's second word is at 2; for the bytes 1, 0, 0, 2 the word at 2 is 512. A
// record too short for the word throws from at() instead of reading past its end.
INT16 Word(const std::vector<BYTE> &bytes, size_t at) { return INT16(bytes.at(at) | bytes.at(at + 1) << 8); }

// A chart class with its members in reach, set up as the factory does.
template <class Base> class XY : public Base {
public:
  // The tile mode goes in before Initialize. Virtual calls made from here stop at this class:
  // overrides in Valued or Labelled are not reached yet, so what they supply must be brought in by
  // a later call from the test.
  XY(CMainDoc *pDoc, int nRows, int nCols, int nTileMode = 0) : Base(pDoc, nRows, nCols) {
    this->SetTileMode(nTileMode);
    this->Initialize();
    this->SetVertical(1);
    this->SetShowDepth(1);
  }
  using Base::m_bFormatY1Labels;
  using Base::m_bFormatY2Labels;
  using Base::m_bMonochrome;
  using Base::m_bShowDataValues;
  using Base::m_bShowMarker;
  using Base::m_dDataMax;
  using Base::m_dDataMin;
  using Base::m_Grid;
  using Base::m_nMarkerShape;
  using Base::m_nMarkerSize;
  using Base::m_nTileCols;
  using Base::m_nValueSource;
  using Base::m_Scroll;
  using Base::m_Titles;

  // Starts from -1 so that an attribute the engine leaves unanswered does not pass for a 0.
  INT16 Graph16(INT16 code) {
    INT16 value = -1;
    ChartEngine::GetAttrSL(this->GetGraph(), code, value);
    return value;
  }
  // As Graph16, but for one object of the graph. The tests pass -3 as series or group where they
  // do not single one out.
  INT16 Object16(INT16 object, INT16 series, INT16 group, INT16 code) {
    INT16 value = -1;
    ChartEngine::GetObjAttr(this->GetGraph(), object, series, group, code, value);
    return value;
  }
  // Reads a box as left, top, right, bottom in the engine's virtual units. These run from -16383
  // to 16383 with y growing upwards, so a box's top is the larger number.
  std::vector<INT16> Box(INT16 code) {
    INT16 box[4] = {-1, -1, -1, -1};
    ChartEngine::GetAttrSL(this->GetGraph(), code, box);
    return {box[0], box[1], box[2], box[3]};
  }
};

// The values a chart would read from the document, made up per value
// cache and report column; every read is kept.
template <class Base> class Valued : public XY<Base> {
public:
  using XY<Base>::XY;
  // Answers from the values map and returns 0, leaving the caller's number untouched, where the
  // map has no entry.
  int GetValue(int nRow, int nCol, double *pValue, int nFlag) override {
    // Noted before the lookup, so a read that finds no value is kept too.
    reads.push_back({nRow, nCol, nFlag});
    // A scatter has two engine columns for one report column, so engine columns 2 and 3 both
    // belong to report column 1. The correlation's columns are taken as they are.
    const int nColumn = this->GetChartType() == CHART_SCATTER ? nCol / 2 : nCol;
    // With the flag set, or for a correlation, the row names the cache. A scatter read without the
    // flag takes it from the column's parity: column 2 gives cache 1, the x value, and column 3
    // gives cache 0, the y value, both of report column 1.
    const int nCache = this->GetChartType() == CHART_SCATTER && !nFlag ? (nCol % 2 == 0 ? 1 : 0) : nRow;
    auto it = values.find({nCache, nColumn});
    if (it == values.end())
      return 0;
    *pValue = it->second;
    return 1;
  }
  // Keyed by value cache, then report column.
  std::map<std::pair<int, int>, double> values;
  // One {row, column, flag} entry for a read, with the engine's column as it was passed, not yet
  // halved.
  std::vector<std::vector<int>> reads;
};

TEST(XYCharts, SetUpPutsEachChartsTypeAxesAndLabelsIntoTheEngine) {
  XY<CVZScatter> scatter(nullptr, 3, 4);
  XY<CVZCorrelation> correlation(nullptr, 3, 4);
  INT16 type[2] = {};
  ChartEngine::GetAttrSL(scatter.GetGraph(), 484, type);
  EXPECT_EQ(type[0], 5);
  EXPECT_EQ(type[1], 3);
  ChartEngine::GetAttrSL(correlation.GetGraph(), 484, type);
  EXPECT_EQ(type[0], 2);
  EXPECT_EQ(type[1], 9);
  // Through the base pointer both charts share one check; the XY helpers are out of reach there,
  // so the engine is asked directly.
  for (CVZBase *chart : {static_cast<CVZBase *>(&scatter), static_cast<CVZBase *>(&correlation)}) {
    SCOPED_TRACE(chart->GetChartType());
    INT16 on = -1;
    ChartEngine::GetAttrSL(chart->GetGraph(), 126, on);
    EXPECT_EQ(on, 1);
  }
  EXPECT_EQ(scatter.m_nValueSource, 4);
  EXPECT_EQ(correlation.m_nValueSource, 4);
  // The scatter chart never scrolls and plots upright.
  EXPECT_EQ(scatter.m_Scroll[0].nUseBar, 0);
  EXPECT_EQ(scatter.m_Scroll[1].nUseBar, 0);
  EXPECT_EQ(scatter.Graph16(62), 1);
  EXPECT_EQ(scatter.Graph16(127), 1);
  EXPECT_EQ(scatter.Object16(305, -3, -3, 478), 0);
  // The correlation chart's second grid is dotted until it follows the
  // first.
  correlation.ApplyAttributes();
  EXPECT_EQ(correlation.m_Grid[1].nStyle, 4);
  EXPECT_EQ(correlation.m_bShowMarker, 1);
  EXPECT_EQ(correlation.Graph16(137), 1);
  EXPECT_EQ(correlation.Graph16(129), 1);
  EXPECT_EQ(correlation.Graph16(113), 0);

  // Each chart's scale records on its own codes.
  scatter.SetUsePrimeAxisSetting(0);
  // The setters take the minimum before the maximum, while the table below lists the maximum
  // first. With the prime axis setting off, both ranges stay apart: the scatter ends with -4 to 9
  // on one axis and 2 to 3.5 on the other.
  scatter.SetPrimaryScale(0, -4.0, 9.0);
  scatter.SetSecondaryScale(0, 2.0, 3.5);
  correlation.SetUsePrimeAxisSetting(0);
  correlation.SetPrimaryScale(0, -1.0, 7.0);
  correlation.SetSecondaryScale(0, 5.0, 6.0);
  // The first axis is on code 93 in both charts. The second is on 92 for the scatter and on 94 for
  // the correlation, so a mix-up of the two codes shows up here.
  struct {
    CVZBase *chart;
    INT16 code;
    double max, min;
  } scales[] = {{&scatter, 93, 9.0, -4.0},
                {&scatter, 92, 3.5, 2.0},
                {&correlation, 93, 7.0, -1.0},
                {&correlation, 94, 6.0, 5.0}};
  for (const auto &s : scales) {
    ChartEngine::ScaleRecord record{};
    ASSERT_EQ(ChartEngine::GetAttrSL(s.chart->GetGraph(), s.code, record), 1) << s.code;
    // EXPECT_EQ binds its arguments to references, which fields of a packed record would not
    // allow; plain locals work whatever the record's layout.
    const INT16 manual = record.nManual;
    const double max = record.dMax, min = record.dMin;
    EXPECT_EQ(manual, 1) << s.code;
    EXPECT_EQ(max, s.max) << s.code;
    EXPECT_EQ(min, s.min) << s.code;
  }
}

// The two grids get different styles, line counts and auto settings, so a grid written to the
// other axis's code cannot pass by chance.
TEST(XYCharts, GridsGoToTheSecondAxisOfEachChart) {
  XY<CVZScatter> scatter(nullptr, 3, 4);
  XY<CVZCorrelation> correlation(nullptr, 3, 4);
  for (auto *chart : {static_cast<CVZBase *>(&scatter), static_cast<CVZBase *>(&correlation)}) {
    chart->SetUsePrimeAxisSetting(0);
    chart->SetAutoGrid(0, 0);
    chart->SetGridStyle(0, 2);
    chart->SetGridLines(0, 7);
    chart->SetAutoGrid(1, 1);
    chart->SetGridStyle(1, 3);
    chart->SetGridLines(1, 9);
  }
  struct {
    CVZBase *chart;
    INT16 code;
    // Word 1 is the auto setting turned round, word 3 the style and word 5 the line count. Auto 0,
    // style 2 and 7 lines give 0, 1, 1, 2, 0, 7, 0; auto 1 gives 0 in word 1.
    INT16 words[7];
  } cases[] = {{&scatter, 40, {0, 1, 1, 2, 0, 7, 0}},
               {&scatter, 39, {0, 0, 1, 3, 0, 9, 0}},
               {&correlation, 40, {0, 1, 1, 2, 0, 7, 0}},
               {&correlation, 41, {0, 0, 1, 3, 0, 9, 0}}};
  for (const auto &c : cases) {
    INT16 words[7] = {};
    ChartEngine::GetAttrSL(c.chart->GetGraph(), c.code, words);
    EXPECT_TRUE(std::equal(words, words + 7, c.words)) << c.chart->GetChartType() << " attribute " << c.code;
  }
}

TEST(XYCharts, MarkersOfTheScatterAreAlwaysOnAndTheCorrelationMarksOnlyItsSecondSeries) {
  // A 0 asks for the default: shape 0 is drawn as 1 and size 0 as 750. The two are replaced
  // independently, so shape 0 with size 40 draws shape 1 at 40, and the chart's own members still
  // hold the 0 that was asked for.
  struct {
    int shape, size;
    INT16 drawnShape, drawnSize;
  } cases[] = {{0, 0, 1, 750}, {3, 120, 3, 120}, {0, 40, 1, 40}, {7, 0, 7, 750}};
  for (const auto &c : cases) {
    XY<CVZScatter> scatter(nullptr, 3, 4);
    scatter.SetMarkers(c.shape, c.size);
    EXPECT_EQ(scatter.m_nMarkerShape, c.shape);
    EXPECT_EQ(scatter.m_nMarkerSize, c.size);
    INT16 nSeries = 0, nGroups = 0;
    ChartEngine::GetSeriesGroupCount(scatter.GetGraph(), 1, nSeries, nGroups);
    // Without a series the loop below would check nothing and still pass.
    ASSERT_GT(nSeries, 0);
    for (INT16 i = 0; i < nSeries; ++i)
      EXPECT_EQ(scatter.Object16(259, i, -3, 60), c.drawnShape) << c.shape << " series " << i;
    EXPECT_EQ(scatter.Graph16(61), c.drawnSize) << c.size;
  }
  for (int shown : {1, 0}) {
    XY<CVZCorrelation> correlation(nullptr, 3, 4);
    // Set before SetMarkers, which decides by it whether the shape reaches the second series. The
    // size goes to the engine either way.
    correlation.m_bShowMarker = SHORT(shown);
    correlation.SetMarkers(0, 0);
    // The second call must replace what the first one left: shape 6 where markers are shown, 0
    // where they are not, and size 90 in both cases.
    correlation.SetMarkers(6, 90);
    EXPECT_EQ(correlation.Object16(259, 1, -3, 60), shown ? 6 : 0);
    EXPECT_EQ(correlation.Graph16(61), 90);
  }
}

TEST(XYCharts, TheCorrelationShowsDataValuesOfItsFirstSeriesOnly) {
  XY<CVZCorrelation> correlation(nullptr, 3, 4);
  // Started after the chart is built, since the list of records is compared whole and set-up calls
  // would add to it.
  Recording rec;
  correlation.SetShowDataValues(1);
  EXPECT_EQ(correlation.Graph16(113), 257);
  std::vector<std::pair<INT16, INT16>> records;
  for (const auto &call : rec.recorder.CallsOf("SetGraphAttrSL"))
    if (call.code == 246) records.push_back({Word(call.value, 0), Word(call.value, 2)});
  // The first word is the series and the second its switch: series 0 is turned on and series 1 is
  // turned off explicitly, not just left out.
  EXPECT_EQ(records, (std::vector<std::pair<INT16, INT16>>{{0, 1}, {1, 0}}));
  correlation.SetShowDataValues(0);
  EXPECT_EQ(correlation.Graph16(113), 0);
  // The scatter chart ignores the setting.
  XY<CVZScatter> scatter(nullptr, 3, 4);
  scatter.SetShowDataValues(1);
  EXPECT_EQ(scatter.m_bShowDataValues, 0);
  EXPECT_EQ(scatter.Graph16(113), 0);
}

TEST(XYCharts, OverlaysPairEveryScatterSeriesAndPutTheSecondCorrelationSeriesOnTheRightAxis) {
  XY<CVZScatter> scatter(nullptr, 3, 4);
  {
    // The inner block ends this recording before the correlation's begins; ending later, it would
    // switch the second one off.
    Recording rec;
    scatter.RefreshOverlays();
    std::vector<std::pair<INT16, INT16>> pairs;
    for (const auto &call : rec.recorder.CallsOf("SetGraphAttrSL"))
      if (call.code == 96) pairs.push_back({Word(call.value, 0), Word(call.value, 2)});
    INT16 nSeries = 0, nGroups = 0;
    ChartEngine::GetSeriesGroupCount(scatter.GetGraph(), 1, nSeries, nGroups);
    // The engine's own series count is the measure: one record a series, in series order, with 1
    // as its second word.
    ASSERT_EQ(pairs.size(), size_t(nSeries));
    for (INT16 i = 0; i < nSeries; ++i) EXPECT_EQ(pairs[i], std::make_pair(i, INT16(1)));
  }
  XY<CVZCorrelation> correlation(nullptr, 3, 4);
  Recording rec;
  correlation.RefreshOverlays();
  bool axisRecord = false, seriesFlag = false;
  // Reassigned at each matching call, so the last record with this code decides, as it does for
  // the flag below.
  for (const auto &call : rec.recorder.CallsOf("SetGraphAttrSL"))
    if (call.code == 140) axisRecord = Word(call.value, 0) == 1 && Word(call.value, 2) == 1;
  for (const auto &call : rec.recorder.CallsOf("SetObjectAttr"))
    if (call.code == 97) seriesFlag = call.object == 286 && call.series == 1 && Word(call.value, 0) == 1;
  EXPECT_TRUE(axisRecord);
  EXPECT_TRUE(seriesFlag);
}

// The y values are all negative and the x values have both signs, so a maximum raised to 0 can be
// told from one left alone.
TEST(XYCharts, DataRangesReadEachAxisOwnValuesAndOnlyTheCorrelationRaisesANegativeMaximum) {
  // Report columns 0..2; cache 0 the y (first) values, cache 1 the x values.
  const std::map<std::pair<int, int>, double> negative = {{{0, 0}, -5.0}, {{0, 1}, -2.5}, {{0, 2}, -9.0},
                                                          {{1, 0}, 4.0},  {{1, 1}, -1.0}, {{1, 2}, 2.0}};
  Valued<CVZScatter> scatter(nullptr, 2, 3);
  scatter.values = negative;
  scatter.reads.clear();
  scatter.ComputeDataRange();
  EXPECT_EQ(scatter.m_dDataMin[0], -9.0);
  EXPECT_EQ(scatter.m_dDataMax[0], -2.5);
  EXPECT_EQ(scatter.m_dDataMin[1], -1.0);
  EXPECT_EQ(scatter.m_dDataMax[1], 4.0);
  // Only the odd engine columns, the axis choosing the cache.
  for (const auto &read : scatter.reads) {
    // An odd engine column is the y half of a pair. With the flag set the row picks the cache
    // instead, so both axes are read through the same columns.
    EXPECT_EQ(read[1] % 2, 1) << read[1];
    EXPECT_EQ(read[2], 1);
  }
  Valued<CVZCorrelation> correlation(nullptr, 2, 3);
  correlation.values = negative;
  correlation.ComputeDataRange();
  EXPECT_EQ(correlation.m_dDataMin[0], -9.0);
  // The largest y value is -2.5, which the scatter keeps and the correlation lifts to 0. The
  // minimum stays at -9, and the x maximum of 4 is already above 0.
  EXPECT_EQ(correlation.m_dDataMax[0], 0.0);
  EXPECT_EQ(correlation.m_dDataMin[1], -1.0);
  EXPECT_EQ(correlation.m_dDataMax[1], 4.0);

  // No column: both axes 0 to 0.
  Valued<CVZCorrelation> empty(nullptr, 2, 0);
  // The values are there, but with no column to ask for them the range must come out as 0 to 0 and
  // not as the start values of a minimum and maximum search.
  empty.values = negative;
  empty.ComputeDataRange();
  Valued<CVZScatter> emptyScatter(nullptr, 2, 0);
  emptyScatter.values = negative;
  emptyScatter.ComputeDataRange();
  for (int axis = 0; axis < 2; ++axis) {
    EXPECT_EQ(empty.m_dDataMin[axis], 0.0);
    EXPECT_EQ(empty.m_dDataMax[axis], 0.0);
    EXPECT_EQ(emptyScatter.m_dDataMin[axis], 0.0);
    EXPECT_EQ(emptyScatter.m_dDataMax[axis], 0.0);
  }
}

TEST(XYCharts, TheScatterAsksForManyGridLinesOnlyAboveTwelveFixedOnes) {
  // The limit lies between 12 and 13 lines, and it counts for a fixed grid alone: 20 lines with
  // the auto grid on still give 0.
  struct {
    int autoGrid, lines;
    INT16 expected;
  } cases[] = {{0, 13, 1}, {0, 12, 0}, {1, 20, 0}, {0, 40, 1}};
  for (const auto &c : cases) {
    XY<CVZScatter> scatter(nullptr, 3, 4);
    scatter.SetUsePrimeAxisSetting(0);
    scatter.SetAutoGrid(1, c.autoGrid);
    scatter.SetGridLines(1, c.lines);
    CvDC dc;
    scatter.Draw(&dc, 0, 0, 300, 200);
    // Read after the draw, from the graph itself.
    EXPECT_EQ(scatter.Graph16(144), c.expected) << c.autoGrid << " " << c.lines;
  }
}

// A draw takes the right axis's label setting from its options. That must last for the draw alone,
// or the next one would start from the last caller's options.
TEST(XYCharts, TheCorrelationGivesItsSecondAxisDrawOptionsBackAfterADraw) {
  for (unsigned options : {0u, 0x28u, 0x8u, 0x20u}) {
    XY<CVZCorrelation> correlation(nullptr, 2, 4);
    // The chart's member and the engine's attribute both start at 1, so options without 0x20 have
    // something to change and to put back.
    correlation.m_bFormatY2Labels = 1;
    ChartEngine::SetNumberSL(correlation.GetGraph(), 126, 1);
    Recording rec;
    CvDC dc;
    correlation.Render(&dc, 0, 0, 300, 200, nullptr, options);
    // During the draw the options held.
    bool set126 = false;
    for (const auto &call : rec.recorder.CallsOf("SetGraphAttrSL"))
      if (call.code == 126 && !set126) {
        set126 = true;
        EXPECT_EQ(Word(call.value, 0), (options & 0x20) ? 1 : 0) << std::hex << options;
      }
    EXPECT_TRUE(set126);
    EXPECT_EQ(correlation.m_bFormatY2Labels, 1) << std::hex << options;
    EXPECT_EQ(correlation.Graph16(126), 1) << std::hex << options;
  }
  // The scatter chart leaves its options in place.
  XY<CVZScatter> scatter(nullptr, 2, 4);
  CvDC dc;
  scatter.Render(&dc, 0, 0, 300, 200, nullptr, 0x8);
  EXPECT_EQ(scatter.Graph16(129), 1);
}

TEST(XYCharts, TheScatterTellsEveryPointWhetherItHidesOnePointAReportColumn) {
  // In a tile three report columns; outside it four, two engine columns
  // each.
  struct {
    int tile;
    // The points count from 0 over the columns in view, so the nine-column chart tells three
    // points in its tile and the whole chart four.
    std::vector<INT16> points;
  } cases[] = {{1, {0, 1, 2}}, {0, {0, 1, 2, 3}}};
  for (const auto &c : cases) {
    XY<CVZScatter> scatter(nullptr, 4, c.tile ? 9 : 4, c.tile);
    if (c.tile) {
      scatter.SetTile(1, 2, 2, 3);
      // Without a document the tile's reload counts no column: three stand
      // in.
      scatter.m_nTileCols = 3;
    }
    Recording rec;
    scatter.ApplyHiddenCategories(1);
    std::vector<INT16> points;
    for (const auto &call : rec.recorder.CallsOf("SetGraphAttrSL"))
      if (call.code == 45) {
        // The first word is the point, the second whether it is hidden.
        points.push_back(Word(call.value, 0));
        EXPECT_EQ(Word(call.value, 2), 0) << "no ranked column without a document";
      }
    EXPECT_EQ(points, c.points) << (c.tile ? "tile" : "whole");
  }
}

TEST(XYCharts, CellLooksReachOnlyTheFocusRowsPointOrBar) {
  XY<CVZScatter> scatter(nullptr, 3, 4);
  XY<CVZCorrelation> correlation(nullptr, 3, 4);
  // The same row is used for both charts, so they have to agree on which one has the focus.
  const int focus = scatter.GetFocusRow();
  ASSERT_EQ(correlation.GetFocusRow(), focus);
  struct {
    CVZBase *chart;
    int row;
    // Report column 2 is series 2, group 0 in the scatter, where a column is a series of its own,
    // but series 0, group 2 in the correlation, where it is a group. Object 0 marks a row whose
    // look must not reach the engine.
    INT16 object, series, group;
  } cases[] = {{&scatter, focus, 259, 2, 0},
               {&correlation, focus, 286, 0, 2},
               {&scatter, focus + 1, 0, 0, 0},
               {&correlation, focus + 1, 0, 0, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.chart->GetChartType()) + " row " + std::to_string(c.row));
    Recording rec;
    const int result = c.chart->ApplyCellLook(c.row, 2, 1, ChartRGB(10, 20, 30), ChartRGB(40, 50, 60), nullptr);
    const auto colours = [&] {
      std::vector<ChartEngine::Call> out;
      for (const auto &call : rec.recorder.CallsOf("SetObjectAttr"))
        if (call.code == 461) out.push_back(call);
      return out;
    }();
    if (!c.object) {
      EXPECT_EQ(result, 0);
      EXPECT_TRUE(colours.empty());
      // There is no recorded colour to look at in this case, so the checks below would index an
      // empty list.
      continue;
    }
    ASSERT_EQ(colours.size(), 1u);
    EXPECT_EQ(colours[0].object, c.object);
    EXPECT_EQ(colours[0].series, c.series);
    EXPECT_EQ(colours[0].group, c.group);
    // The record opens with the red of the first colour passed, widened from 8 to 16 bits: 10
    // becomes 2560. The second colour would give 40 << 8.
    EXPECT_EQ(Word(colours[0].value, 0), 10 << 8);
  }
}

// ---- frames -----------------------------------------------------------------------

TEST(XYFrames, TheCorrelationFrameStepsOutsideAndInTileMode) {
  struct {
    const char *name;
    int tile;
    const char *subtitle;
  } cases[] = {{"plain", 0, ""}, {"subtitle", 0, "Years"}, {"tile", 1, ""}, {"tile with subtitle", 1, "Years"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    XY<CVZCorrelation> chart(nullptr, 2, 4, c.tile);
    // Set after the chart is built and before the layout, because the text's presence alone makes
    // room for a subtitle.
    chart.m_Titles[1].text = c.subtitle;
    // A box no layout would produce. In tile mode it must still be there afterwards, which shows
    // that LayoutFrame did not write the row-title box at all.
    ChartEngine::SetAttrSL(chart.GetGraph(), 54, std::array<INT16, 4>{1, 2, 3, 4});
    CvDC dc;
    const CRect rect(0, 0, 400, 300);
    chart.LayoutFrame(&dc, rect);
    // Texts measure nothing here: the frame top is lowered by 1500 alone.
    const int top = c.tile ? 15383 - 1500 : 12383 - 1500;
    const bool subtitle = *c.subtitle != 0;
    const std::vector<INT16> frame = chart.Box(492);
    // The top is 10883, or 13883 in a tile, where no row title takes space above it. A subtitle
    // lifts the bottom from -11633 to -4883: 2500 for the subtitle's own box and 4250 between the
    // two.
    EXPECT_EQ(frame, (std::vector<INT16>{-11633, INT16(top), 11633, INT16(subtitle ? -11633 + 2500 + 4250 : -11633)}));
    if (subtitle) {
      EXPECT_EQ(chart.Box(493), (std::vector<INT16>{-11633, -11633 + 2500, 11633, -11633}));
      EXPECT_EQ(chart.Object16(4, -3, -3, 470), 1);
    }
    // The row-title box only outside tile mode.
    const std::vector<INT16> rowTitle = c.tile ? std::vector<INT16>{1, 2, 3, 4}
                                               : std::vector<INT16>{-16383, 15383, 16383, 12883};
    EXPECT_EQ(chart.Box(54), rowTitle);
    EXPECT_EQ(chart.Object16(299, -3, -3, 470), 0);
    EXPECT_EQ(chart.Object16(305, -3, -3, 470), 0);
    // The axis titles stand on the frame as placed for it.
    for (int which : {2, 3}) {
      INT16 placed[4] = {};
      // Asked again with the same context and rectangle, so the box stored by LayoutFrame can be
      // compared without repeating its arithmetic here.
      chart.PlaceAxisTitle(&dc, which, rect, placed, 0);
      EXPECT_EQ(chart.Box(which == 2 ? 55 : 56), (std::vector<INT16>{placed[0], placed[1], placed[2], placed[3]}));
    }
  }
}

// A device context whose texts are 7 pixels a character wide and 12 high.
class MeasuringDC : public CvDC {
public:
  CSize GetTextExtent(const CString &text) override { return CSize(7 * text.GetLength(), 12); }
  // A negative count means the text runs to its terminating zero.
  CSize GetTextExtent(const char *pszText, int nCount) override {
    return CSize(7 * (nCount < 0 ? int(std::strlen(pszText)) : nCount), 12);
  }
};

// Category labels of seven characters.
class Labelled : public XY<CVZCorrelation> {
public:
  using XY<CVZCorrelation>::XY;
  // Row -1 with a column from 0 up is a category label. Other requests, the series' labels among
  // them, go to the base class.
  int GetLabelText(int nRow, int nCol, CString &text) override {
    if (nRow != -1 || nCol < 0) return CVZCorrelation::GetLabelText(nRow, nCol, text);
    // The same seven characters for each category, 49 pixels in MeasuringDC, so the widest label
    // does not depend on the number of columns.
    text = "Q1 2024";
    return 1;
  }
};

TEST(XYFrames, InTileModeTheCorrelationFrameLeavesRoomForItsCategoryLabels) {
  // A 400-unit wide tile: margin 20 x 32766 / 400 = 1638; labels 49 wide
  // give c = 73, 5979 virtual units, shrunk by 2/3 while each group gets
  // no more than the margin.
  struct {
    const char *name;
    // With forty groups c goes 73, 48, 32, 21, cut to whole numbers at each step. 21 is 1720
    // virtual units, and 16383 - 1638 - 1720 = 13025. A group then has about 651 units, still
    // below the margin, but the shrinking ends there.
    int columns;
    // With no labels on the left, half of the 5979 units moves to the right: -16383 + 1638 + 2989
    // = -11756 on the left and 16383 - 1638 - 5979 - 2989 = 5777 on the right. The frame keeps its
    // width but is no longer centred.
    BOOL formatY1;
    // Four groups: 16383 - 1638 - 5979 = 8766 on both sides. A group has about 4383 units, more
    // than the margin, so the first try stands.
    INT16 left, right;
  } cases[] = {{"four groups fit at once", 4, 1, -8766, 8766},
               {"forty groups shrink to the last try", 40, 1, -13025, 13025},
               {"without left labels the room is split", 4, 0, -11756, 5777}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Labelled chart(nullptr, 2, c.columns, 1);
    // Without a document a tile counts only the columns it is given.
    chart.m_nTileCols = c.columns;
    // Loaded again here because the labels of this class could not be reached while the base
    // constructor ran.
    chart.LoadData(nullptr, 2, c.columns);
    chart.m_bFormatY1Labels = c.formatY1;
    MeasuringDC dc;
    chart.LayoutFrame(&dc, CRect(0, 0, 400, 300));
    const std::vector<INT16> frame = chart.Box(492);
    EXPECT_EQ(frame[0], c.left);
    EXPECT_EQ(frame[2], c.right);
  }
}

TEST(XYTitles, TheSecondTitleAndItsLabelsTakeTheSecondRecordsHeightOnlyWithAutoFont) {
  // Texts measure nothing here, so the fit stops at the built-in 10
  // points: 13 pixels at 96 dots per inch.
  const int pixels = MulDiv(10, 96, 72);
  for (int autoFont : {1, 0}) {
    XY<CVZScatter> scatter(nullptr, 2, 4);
    XY<CVZCorrelation> correlation(nullptr, 2, 4);
    struct {
      CVZBase *chart;
      // Points into the chart itself, so changing the record changes the title that is laid out
      // next.
      CVZBase::TitleInfo *record;
      INT16 labels;
    } cases[] = {{&scatter, &scatter.m_Titles[3], 290}, {&correlation, &correlation.m_Titles[3], 302}};
    for (const auto &c : cases) {
      SCOPED_TRACE(std::to_string(c.chart->GetChartType()) + (autoFont ? " auto" : " fixed"));
      c.record->nAutoFont = SHORT(autoFont);
      c.record->text = "Cost";
      const CRect rect(0, 0, 400, 300);
      // The destination goes in first, then the frame and the titles are laid out; the expected
      // height is scaled with the chart's draw environment as it stands after these steps.
      c.chart->SetDestRect(rect);
      CvDC dc;
      c.chart->LayoutFrame(&dc, rect);
      c.chart->LayoutTitles(&dc, rect);
      // The title and the labels share one negative height scaled from the 13 pixels. Without the
      // auto font both must read 0.
      const INT16 expected = autoFont ? INT16(-dvScaleHeight(c.chart->GetDrawEnvironment(), INT16(pixels))) : 0;
      // Neither expected value is -1 by default, so a failed read is not mistaken for the 0 of a
      // fixed font.
      INT16 title = -1, labels = -1;
      ChartEngine::GetObjAttr(c.chart->GetGraph(), 305, -3, -3, 498, title);
      ChartEngine::GetObjAttr(c.chart->GetGraph(), c.labels, -3, -3, 498, labels);
      EXPECT_EQ(title, expected);
      EXPECT_EQ(labels, expected);
    }
  }
}

// ---- colour keys --------------------------------------------------------------------

// The converter's device context, keeping every filled rectangle and the
// brush it was filled with.
class KeyDC : public CvDC {
public:
  // Copies the brush's description, since the brush may be gone by the time the test looks. A null
  // brush leaves the description zeroed, which has the style BS_SOLID and the colour black, so the
  // style alone does not prove that a brush was given.
  void FillRect(const CRect *pRect, CBrush *pBrush) override {
    LOGBRUSH brush{};
    if (pBrush) pBrush->GetLogBrush(&brush);
    fills.push_back({*pRect, brush});
  }
  struct Fill {
    CRect rect;
    LOGBRUSH brush;
  };
  std::vector<Fill> fills;
};

// Draw options: left (0x10) and right (0x20) value axes shown.
constexpr unsigned kBothAxes = 0x10 | 0x20;
constexpr unsigned kMonochrome = 0x2000;

TEST(CorrelationKeys, EachShownAxisGetsAKeyInItsSeriesColourBesideItsTitle) {
  XY<CVZCorrelation> chart(nullptr, 2, 4);
  KeyDC dc;
  // Kept as a pointer: the very same brush must be selected again after the draw, not one that
  // looks like it.
  CBrush *before = dc.GetSettings().pBrush;
  // Away from the origin on both sides, so a key placed without the rectangle's offset is noticed.
  const CRect rect(10, 20, 410, 320);
  chart.Render(&dc, rect.left, rect.top, rect.right, rect.bottom, nullptr, kBothAxes);
  ASSERT_EQ(dc.fills.size(), 2u);
  for (int axis = 0; axis < 2; ++axis) {
    const auto &fill = dc.fills[axis];
    EXPECT_EQ(fill.brush.lbStyle, UINT(BS_SOLID)) << axis;
    EXPECT_EQ(fill.brush.lbColor, chart.GetSeriesColor(axis)) << axis;
    // Inside the output rectangle, as high as the axis title's box.
    INT16 title[4] = {};
    ChartEngine::GetAttrSL(chart.GetGraph(), axis == 0 ? 55 : 56, title);
    // Turns a virtual height into a device row, flipping the direction: 16383 gives 20, 0 gives
    // 170 and -16383 gives 320 in this rectangle.
    auto y = [&](int v) { return rect.top + (16383 - v) * rect.Height() / 32766; };
    EXPECT_EQ(fill.rect.top, y(title[1])) << axis;
    EXPECT_EQ(fill.rect.bottom, y(title[3])) << axis;
    EXPECT_GE(fill.rect.left, rect.left) << axis;
    EXPECT_LE(fill.rect.right, rect.right) << axis;
  }
  // The left key stands left of the right one.
  EXPECT_LT(dc.fills[0].rect.right, dc.fills[1].rect.left);
  EXPECT_EQ(dc.GetSettings().pBrush, before) << "the previous brush is back";

  // A hidden axis has no key; without a device context nothing is drawn.
  KeyDC rightOnly;
  chart.Render(&rightOnly, rect.left, rect.top, rect.right, rect.bottom, nullptr, 0x20);
  ASSERT_EQ(rightOnly.fills.size(), 1u);
  // The one key left must carry the second series' colour, so hiding the left axis does not
  // renumber the keys.
  EXPECT_EQ(rightOnly.fills[0].brush.lbColor, chart.GetSeriesColor(1));
  // Has no check of its own: it passes by returning.
  chart.Draw(nullptr, rect.left, rect.top, rect.right, rect.bottom);
  // Nor beside a chart that is not drawn.
  KeyDC hidden;
  chart.SetVisible(0);
  chart.Render(&hidden, rect.left, rect.top, rect.right, rect.bottom, nullptr, kBothAxes);
  EXPECT_TRUE(hidden.fills.empty());
  // Shown again, so that the zero width of the next call is the one reason left for drawing no
  // key. The same context serves both calls and must stay empty through both.
  chart.SetVisible(1);
  chart.Render(&hidden, rect.left, rect.top, rect.left, rect.bottom, nullptr, kBothAxes);
  EXPECT_TRUE(hidden.fills.empty());
}

TEST(CorrelationKeys, AMonochromeKeyWithoutItsPatternBrushStaysUnfilled) {
  // Pattern numbers are the axis's: 0 never has a brush. Without a
  // document the application's brushes serve, where it has made them.
  XY<CVZCorrelation> chart(nullptr, 2, 4);
  KeyDC dc;
  CBrush *before = dc.GetSettings().pBrush;
  chart.Render(&dc, 0, 0, 400, 300, nullptr, kBothAxes | kMonochrome);
  CBrush *right = GetMainApp().GetPatternBrush(1);
  // The left key has no brush here, so the count is 1 or 0, depending on the application's brush
  // for the right axis.
  ASSERT_EQ(dc.fills.size(), right ? 1u : 0u);
  if (right) {
    LOGBRUSH expected{};
    right->GetLogBrush(&expected);
    EXPECT_EQ(dc.fills[0].brush.lbHatch, expected.lbHatch);
    // 200 is the middle of the 400 pixel wide output.
    EXPECT_GT(dc.fills[0].rect.left, 200) << "the right axis's key";
  }
  EXPECT_EQ(dc.GetSettings().pBrush, before);
}

// ---- over the sample cube -------------------------------------------------------------

class XYOverReport : public chart_test::LoadedReport {
protected:
  // Sizes the chart by the members the grid displays. The cache is switched on before the chart is
  // built, because its data ranges are already in place when the constructor returns.
  template <class Chart> std::unique_ptr<XY<Chart>> Open() {
    CZRDatagrid *grid = doc->GetDatagrid();
    // The second measure is read through the chart's own value cache.
    grid->GetDataManager()->UseChartCache(TRUE);
    return std::make_unique<XY<Chart>>(doc.get(), grid->GetDisplayMemberCount(0), grid->GetDisplayMemberCount(1));
  }
};

// Charts without a document are the samples, and their second axis stays automatic.
TEST_F(XYOverReport, TheSecondAxisFollowsThePrimaryOverBothRangesButNotOnTheSample) {
  auto scatter = Open<CVZScatter>();
  auto correlation = Open<CVZCorrelation>();
  XY<CVZScatter> sampleScatter(nullptr, 1, 10);
  XY<CVZCorrelation> sampleCorrelation(nullptr, 2, 10);
  struct {
    CVZBase *chart;
    INT16 code;
    bool follows;
  } cases[] = {{scatter.get(), 92, true},
               {correlation.get(), 94, true},
               {&sampleScatter, 92, false},
               {&sampleCorrelation, 94, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.chart->GetChartType()) + (c.follows ? " over the report" : " sample"));
    ChartEngine::ScaleRecord record{};
    ASSERT_EQ(ChartEngine::GetAttrSL(c.chart->GetGraph(), c.code, record), 1);
    const INT16 manual = record.nManual;
    const double max = record.dMax, min = record.dMin;
    EXPECT_EQ(manual, c.follows ? 1 : 0);
    // A sample's limits are not manual, so there is no common scale to compare.
    if (!c.follows) continue;
    // One scale that holds both axes' values.
    EXPECT_LE(min, std::min(c.chart->GetDataMin(0), c.chart->GetDataMin(1)));
    EXPECT_GE(max, std::max(c.chart->GetDataMax(0), c.chart->GetDataMax(1)));
    // A range of 0 to 0 on both axes would satisfy the two checks above without any data having
    // been read.
    EXPECT_GT(c.chart->GetDataMax(0), c.chart->GetDataMin(0));
  }
}

// The sample report of the product, whose frames hold a scatter and a
// correlation chart among others.
class SampleReport : public chart_test::LoadedReport {
protected:
  // Takes the place of LoadedReport's own set-up without calling it, so the inherited path, doc
  // and handle have to be filled here.
  void SetUp() override {
    const std::string text = report_test::ReadFixture("../../../data/reports/sales-charts.zrx.in");
    ASSERT_FALSE(text.empty());
    // The process id keeps test programs running side by side from overwriting each other's
    // report.
    path = std::filesystem::temp_directory_path() / ("chart-" + std::to_string(::getpid()) + "-sales-charts.zrx");
    // The temporary stream closes at the end of this statement, so the whole text is on disk
    // before the report is loaded.
    std::ofstream(path, std::ios::binary) << text;
    WORD connection = 0;
    doc = LoadReportDocument(path.c_str(), CString(), connection);
    ASSERT_NE(doc, nullptr);
    handle = connection;
  }
  // Returns the first chart of the asked class, or null. The frame's kind is tested before the
  // static_cast, which is valid for graph frames alone; the dynamic_cast then sorts out the
  // chart's class. The chart stays with its frame, so the pointer is good while the document
  // lives.
  template <class Chart> Chart *FrameChart() {
    for (CFrame *pFrame : ListedFrames(doc->GetMainView()->GetPageFrames()->GetFrames()))
      if (pFrame->IsKind(FRAME_KIND_GRAPH))
        if (auto *pChart = dynamic_cast<Chart *>(static_cast<CDataScrollFrame *>(pFrame)->GetChart())) return pChart;
    return nullptr;
  }
};

TEST_F(SampleReport, TheFramesXYChartsRangeOverRevenueAndCostOfTheFocusRow) {
  CVZScatter *scatter = FrameChart<CVZScatter>();
  CVZCorrelation *correlation = FrameChart<CVZCorrelation>();
  ASSERT_NE(scatter, nullptr);
  ASSERT_NE(correlation, nullptr);
  ASSERT_EQ(scatter->GetColCount(), 3);
  const int focus = scatter->GetFocusRow();
  // The row becomes an index into kRows below, so it is checked fatally first.
  ASSERT_GE(focus, 0);
  ASSERT_LT(focus, 4);
  ASSERT_EQ(correlation->GetFocusRow(), focus);
  const char *measures[2] = {"revenue", "cost"};
  for (int axis = 0; axis < 2; ++axis) {
    SCOPED_TRACE(measures[axis]);
    // Start values beyond the data, so the first cube value replaces both.
    double low = 1e300, high = -1e300;
    for (const char *year : kCols) {
      const double v = CubeValue(measures[axis], kRows[focus], year);
      low = std::min(low, v);
      high = std::max(high, v);
    }
    EXPECT_NEAR(scatter->GetDataMin(axis), low, 0.005);
    EXPECT_NEAR(scatter->GetDataMax(axis), high, 0.005);
    EXPECT_NEAR(correlation->GetDataMin(axis), low, 0.005);
    // The correlation does not let its maximum fall below 0, so the same floor is applied to the
    // cube's figure.
    EXPECT_NEAR(correlation->GetDataMax(axis), std::max(high, 0.0), 0.005);
  }
}

TEST_F(XYOverReport, ANarrowScatterMovesItsXTitleLeftTwiceAsFarOnTheLeftEdge) {
  auto scatter = Open<CVZScatter>();
  XY<CVZScatter> orphan(nullptr, 2, 3);
  struct {
    XY<CVZScatter> *chart;
    int width;
    // 20 units for each pixel the width falls short of 350: 349 gives 20, 300 gives 1000, 100
    // gives 5000. The chart without a document does not shift at any width.
    int shift;
  } cases[] = {{scatter.get(), 400, 0}, {scatter.get(), 350, 0}, {scatter.get(), 349, 20},
               {scatter.get(), 300, 1000}, {scatter.get(), 100, 5000}, {&orphan, 100, 0}};
  for (const auto &c : cases) {
    CvDC dc;
    c.chart->LayoutFrame(&dc, CRect(0, 0, c.width, 200));
    // At width 300 the left edge goes from 10883 to 8883 and the right one from 13383 to 12383, so
    // the title's box also grows wider by the shift. Top and bottom stay put.
    EXPECT_EQ(c.chart->Box(56),
              (std::vector<INT16>{INT16(10883 - 2 * c.shift), -13433, INT16(13383 - c.shift), -14633}))
        << c.width << (c.chart == &orphan ? " without document" : "");
    // The frame and the other titles are the same for all widths.
    EXPECT_EQ(c.chart->Box(492), (std::vector<INT16>{-11633, 10633, 13633, -8433}));
    EXPECT_EQ(c.chart->Box(55), (std::vector<INT16>{-14633, 14633, 16383, 13433}));
    EXPECT_EQ(c.chart->Box(54), (std::vector<INT16>{-16383, 15383, 16383, 12883}));
    EXPECT_EQ(c.chart->Object16(305, -3, -3, 470), 2);
    EXPECT_EQ(c.chart->Object16(299, -3, -3, 470), 0);
    EXPECT_EQ(c.chart->Object16(293, -3, -3, 470), 1);
  }
}

TEST_F(XYOverReport, AMonochromeKeyTakesTheDocumentsPatternBrush) {
  auto chart = Open<CVZCorrelation>();
  KeyDC dc;
  chart->Render(&dc, 0, 0, 400, 300, nullptr, kBothAxes | kMonochrome);
  // The right axis's brush is required below, while a left key is expected only if the document
  // has a brush for pattern 0.
  ASSERT_EQ(dc.fills.size(), size_t(doc->GetPatternBrush(0) ? 2 : 1));
  LOGBRUSH expected{};
  ASSERT_NE(doc->GetPatternBrush(1), nullptr);
  doc->GetPatternBrush(1)->GetLogBrush(&expected);
  // The keys are filled left to right, so the last fill is the right axis's whether there are one
  // or two.
  EXPECT_EQ(dc.fills.back().brush.lbStyle, expected.lbStyle);
  EXPECT_EQ(dc.fills.back().brush.lbHatch, expected.lbHatch);
}

}  // namespace

namespace {

// The bounding box and pixel count of each colour in an exported image.
struct Blob {
  // An empty blob has its left beyond its right, so the first pixel sets all four edges. Right and
  // bottom are inclusive.
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1, pixels = 0;
};

// Scans the whole image, background included. Pixels of one colour form a single box even when
// they do not touch.
std::map<uint32_t, Blob> Blobs(const CImageDC &dc) {
  std::map<uint32_t, Blob> blobs;
  for (int y = 0; y < dc.GetImageHeight(); ++y)
    for (int x = 0; x < dc.GetImageWidth(); ++x) {
      // A colour met for the first time gets an empty blob here.
      Blob &b = blobs[chart_test::ImagePixel(dc.GetBytes(), x, y)];
      b.left = std::min(b.left, x), b.right = std::max(b.right, x);
      b.top = std::min(b.top, y), b.bottom = std::max(b.bottom, y);
      ++b.pixels;
    }
  return blobs;
}

}  // namespace

// Each report column of the focus row is a series of one point, drawn as
// a marker of its series' colour, of the size asked for (750 for none) and
// square on the device. In the sample cube the first two columns' points
// nearly coincide, the second drawn over the first; the third lies above
// and right of them.
TEST_F(XYOverReport, RenderDrawsAMarkerForEveryPointOfTheFocusRow) {
  struct {
    // Size 0 must come out as 750; the other two sizes are drawn as asked.
    int shape, size, drawn;
  } cases[] = {{0, 0, 750}, {1, 600, 600}, {4, 1200, 1200}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.size);
    auto scatter = Open<CVZScatter>();
    scatter->SetMarkers(c.shape, c.size);
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("scatter-" + std::to_string(::getpid()) + ".bmp");
    CImageDC dc(file.string());
    ASSERT_EQ(scatter->Render(&dc, 0, 0, 400, 300, nullptr, kBothAxes), 1);
    // The pixels are read from the context's memory, so the file is not needed for the checks.
    std::filesystem::remove(file);
    const std::map<uint32_t, Blob> blobs = Blobs(dc);
    // A colour reference holds red in its low byte, the image's table entry in its high one.
    auto rgb = [](COLORREF cr) { return (cr & 0xFF) << 16 | (cr & 0xFF00) | (cr >> 16 & 0xFF); };
    // Series 1 stands for the lower pair, since its marker covers most or all of series 0's. The
    // lambda swaps red and blue: the reference 0x332211 is looked up as 0x112233.
    const auto low = blobs.find(rgb(scatter->GetSeriesColor(1))), high = blobs.find(rgb(scatter->GetSeriesColor(2)));
    ASSERT_NE(low, blobs.end());
    ASSERT_NE(high, blobs.end());
    // The size is a share of the 300 pixel height: 750 gives about 6.9 pixels, 600 about 5.5 and
    // 1200 about 11. The width is held to the same figure, as a marker scaled by the 400 pixel
    // width would be a third wider.
    const double side = 300.0 * c.drawn / 32766;
    for (const Blob &b : {low->second, high->second}) {
      // The edges are inclusive, hence the 1; two pixels are allowed for rounding and the marker's
      // outline.
      EXPECT_NEAR(b.right - b.left + 1, side, 2.0);
      EXPECT_NEAR(b.bottom - b.top + 1, side, 2.0);
    }
    EXPECT_GT(high->second.left, low->second.right);
    // Image rows count downwards, so the higher point has the smaller row numbers.
    EXPECT_LT(high->second.bottom, low->second.top);
  }
}
