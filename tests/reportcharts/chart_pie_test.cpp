// The pie chart over the real engine: what its settings leave in the
// engine (read back), its values and labels over a report, the square pie
// and its title margins, and a pie drawn into an image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ChartDataFeed.h"
#include "ChartEngine.h"
#include "ChartReport.h"
#include "DataManager.h"
#include "MessageTables.h"
#include "ReportAxis.h"
#include "VZPie.h"
#include "XMLDocument.h"
#include "ZRDatagrid.h"
#include "ZRValue.h"

namespace {

// The recorder installed for the scope's life.
struct Recording {
  Recording() { ChartEngine::SetRecorder(&recorder); }
  ~Recording() { ChartEngine::SetRecorder(nullptr); }
  // The graph-wide sets of a code.
  std::vector<ChartEngine::Call> Sets(int code) const {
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

INT16 Word(Graph *graph, INT16 code) {
  INT16 value = -99;
  ChartEngine::GetAttrSL(graph, code, value);
  return value;
}

// A per-slice word of the pie look for slice 0.
INT16 SliceWord(Graph *graph, INT16 code) {
  INT16 value[2] = {0, -99};
  ChartEngine::GetAttrSL(graph, code, value);
  return value[1];
}

TEST(PieDepth, TiltAndDepthReachTheEngineAQuarterOfThemInATile) {
  struct Case {
    int tile, showDepth, tilt, depth;
  } cases[] = {{0, 1, 30, 40}, {1, 1, 30, 40}, {1, 1, 3, 43}, {0, 0, 30, 40}, {1, 0, 30, 40}, {0, 1, 89, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "tile " << c.tile << " depth on " << c.showDepth << " tilt " << c.tilt);
    Pie pie(nullptr, 3, 4, c.tile);
    pie.SetShowDepth(c.showDepth);
    pie.SetDepthAngles(c.tilt, c.depth);
    const int divisor = c.tile ? 4 : 1;
    EXPECT_EQ(Word(pie.GetGraph(), 192), c.showDepth ? c.depth / divisor : 0);
    EXPECT_EQ(Word(pie.GetGraph(), 210), c.showDepth ? c.tilt / divisor : 0);
    EXPECT_EQ(Word(pie.GetGraph(), 211), c.showDepth);
    // The chart keeps what it was given, whatever the engine got.
    int tilt = 0, depth = 0;
    pie.GetDepthAngles(tilt, depth);
    EXPECT_EQ(tilt, c.tilt);
    EXPECT_EQ(depth, c.depth);
  }
  // The saved look reaches the engine when the settings are pushed.
  Pie tile(nullptr, 3, 4, 1);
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
    int tile;
    BOOL labels, values;
    int content, valuesAfter;
  } cases[] = {{0, 1, 1, 1, 1}, {0, 1, 0, 2, 0}, {0, 0, 1, 0, 1}, {1, 1, 1, 2, 0}, {1, 0, 0, 0, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "tile " << c.tile << " labels " << c.labels << " values " << c.values);
    Pie pie(nullptr, 3, 4, c.tile);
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
    pie.m_bShowDataValues = SHORT(!on);
    Recording rec;
    pie.SetShowDataValues(on);
    EXPECT_TRUE(rec.recorder.calls.empty());
    EXPECT_EQ(pie.GetShowDataValues(), !on);
    EXPECT_EQ(SliceWord(pie.GetGraph(), 204), 0);
  }
  // With them on the values switch between value and name.
  Pie pie(nullptr, 3, 4);
  pie.SetShowDataValues(0);
  EXPECT_EQ(SliceWord(pie.GetGraph(), 204), 2);
  pie.SetShowDataValues(1);
  EXPECT_EQ(SliceWord(pie.GetGraph(), 204), 1);
  // Putting the flag only stores it.
  Recording rec;
  pie.PutSliceLabels(0);
  EXPECT_TRUE(rec.recorder.calls.empty());
  EXPECT_EQ(pie.GetSliceLabels(), 0);
  EXPECT_EQ(SliceWord(pie.GetGraph(), 204), 1);
}

TEST(PieSettings, SetUpGivesTheLookOfAPieInAndOutOfATile) {
  for (int tile : {0, 1}) {
    SCOPED_TRACE(tile);
    Pie pie(nullptr, 3, 4, tile);
    INT16 type[2] = {-1, -1};
    ChartEngine::GetAttrSL(pie.GetGraph(), 484, type);
    EXPECT_EQ(type[0], 4);
    EXPECT_EQ(type[1], 0);
    EXPECT_EQ(Word(pie.GetGraph(), 205), tile ? 0 : 1);
    EXPECT_EQ(pie.ApplyChartOptions(), tile ? 0 : 1);
    EXPECT_EQ(Word(pie.GetGraph(), 460), 1);
    EXPECT_EQ(Word(pie.GetGraph(), 191), 0);
    EXPECT_EQ(pie.GetShowDataValues(), tile ? 0 : 1);
    EXPECT_EQ(pie.GetSliceLabels(), 1);
    EXPECT_EQ(pie.UsesScrollBar(0), 0);
    EXPECT_EQ(pie.IsSummaryColumnShown(), 0);
    // The slices label with the host's format.
    EXPECT_EQ(Word(pie.GetGraph(), 196), 60);
  }
}

std::unique_ptr<CXMLDocument> Parse(const std::string &text) {
  auto doc = std::make_unique<CXMLDocument>();
  doc->SetFlags(XML_FLAG_NO_DECL | XML_FLAG_FOLD_TEXT);
  CXMLTextSource source(text.c_str());
  EXPECT_TRUE(doc->Parse(source) && doc->GetRoot()) << text;
  return doc;
}

TEST(PieSettings, ARotationOutsideTheCircleIsKeptButNeverReachesTheEngine) {
  Pie pie(nullptr, 3, 4);
  pie.SetPieRotation(0, 45);
  ASSERT_EQ(Word(pie.GetGraph(), 202), 45);
  auto doc = Parse("<Pie Clockwise=\"true\" RotateAngle=\"400\" ShowFeelers=\"true\"/>");
  pie.ReadXml(doc->GetRoot());
  Recording rec;
  pie.AfterLoad();
  EXPECT_TRUE(rec.Sets(202).empty());
  EXPECT_TRUE(rec.Sets(212).empty());
  // The rest of the look is still pushed.
  EXPECT_FALSE(rec.Sets(192).empty());
  EXPECT_EQ(SliceWord(pie.GetGraph(), 203), 1);
  EXPECT_EQ(Word(pie.GetGraph(), 202), 45);
  int clockwise = 0, angle = 0;
  pie.GetPieRotation(clockwise, angle);
  EXPECT_EQ(angle, 400);
  CXMLElement out;
  out.SetType(XML_NODE_ELEMENT);
  out.SetName("Pie");
  pie.WriteXml(&out);
  EXPECT_STREQ(out.GetAttribute("RotateAngle", ""), "400");
  EXPECT_STREQ(out.GetAttribute("Clockwise", ""), "true");
  // An element without the depth reads the set-up depth.
  Pie other(nullptr, 3, 4);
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
  std::unique_ptr<Pie> MakePie(int tile = 0) {
    return std::make_unique<Pie>(doc.get(), doc->GetDatagrid()->GetDisplayMemberCount(0),
                                 doc->GetDatagrid()->GetDisplayMemberCount(1), tile);
  }
};

TEST_F(PieReport, SlicesAreTheFocusRowsCellsAsMagnitudes) {
  auto pie = MakePie();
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
  ASSERT_EQ(doc->GetChartCellValue(focus, 1, 0, 4, &raw), 1);
  ASSERT_LT(raw, 0);
  ASSERT_EQ(pie->GetValue(0, 1, &slice, 0), 1);
  EXPECT_DOUBLE_EQ(slice, std::fabs(raw));
  REAL fed = 0;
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
  ASSERT_FALSE(displays.IsEmpty());
  ASSERT_FALSE(slices.IsEmpty());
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
  pie->CVZBase::GetLabelText(pie->GetFocusRow(), -1, focus);
  EXPECT_EQ(pie->GetLabelText(2, -1, asked), 1);
  EXPECT_FALSE(focus.IsEmpty());
  EXPECT_STREQ(asked, focus);
}

}  // namespace
