// What the charts read of a document loaded outside a conversion: cells of
// the value caches against SQL over the cube, member and line labels, and
// values formatted as their cells format them.
#include <gtest/gtest.h>

#include "ChartReport.h"
#include "DataScrollFrame.h"
#include "MainView.h"
#include "PageFrames.h"
#include "VZBarLine.h"
#include "VZScatter.h"
#include "ZRDatagrid.h"
#include "NumFormatAtom.h"
#include "ReportAxes.h"
#include "ZRDimensionList.h"

namespace {

using chart_test::LoadedReport;

TEST_F(LoadedReport, LoadsOutsideAConversionWithTheFlagAsBefore) {
  EXPECT_FALSE(IsConversionInProgress());
  ASSERT_NE(doc->GetDatagrid(), nullptr);
  EXPECT_EQ(doc->GetDatagrid()->GetDisplayMemberCount(0), 4);
  EXPECT_EQ(doc->GetDatagrid()->GetDisplayMemberCount(1), 3);
  // A load during a conversion leaves the flag set.
  SetConversionInProgress(1);
  WORD connection = handle;
  auto again = LoadReportDocument(path.c_str(), CString(), connection);
  EXPECT_TRUE(IsConversionInProgress());
  SetConversionInProgress(0);
  EXPECT_EQ(again->GetDatagrid()->GetDisplayMemberCount(0), 4);
}

// The same report with a clustered and a scatter chart frame.
class LoadedCharts : public LoadedReport {
protected:
  const char *ReportName() const override { return "charts-by-year.zrx"; }
  static std::vector<CVZBase *> Charts(CMainDoc &document) {
    std::vector<CVZBase *> charts;
    for (CFrame *pFrame : ListedFrames(document.GetMainView()->GetPageFrames()->GetFrames())) {
      if (pFrame->IsKind(FRAME_KIND_GRAPH))
        if (CVZBase *pChart = static_cast<CDataScrollFrame *>(pFrame)->GetChart()) charts.push_back(pChart);
    }
    return charts;
  }
};

// Outside a conversion each chart frame holds a report chart that has run
// its set-up and loaded the report's four rows; the scatter chart turned
// the chart cache on. (While converting, the frames carry their charts.)
TEST_F(LoadedCharts, ChartFramesGetReportChartsThatLoadTheirData) {
  std::vector<CVZBase *> charts = Charts(*doc);
  ASSERT_EQ(charts.size(), 2u);
  EXPECT_NE(dynamic_cast<CVZClusteredBar *>(charts[0]), nullptr);
  EXPECT_NE(dynamic_cast<CVZScatter *>(charts[1]), nullptr);
  for (CVZBase *pChart : charts) {
    EXPECT_TRUE(pChart->IsInitialized()) << pChart->GetChartType();
    EXPECT_EQ(pChart->GetRowCount(), 4) << pChart->GetChartType();
  }
  EXPECT_TRUE(doc->GetMainView()->IsChartCacheOn());
}

TEST_F(LoadedReport, AMissingReportRaisesTheLoadErrorAndKeepsTheFlag) {
  WORD connection = handle;
  EXPECT_ANY_THROW(LoadReportDocument("/nonexistent/report.zrx", CString(), connection));
  EXPECT_FALSE(IsConversionInProgress());
}

TEST_F(LoadedReport, ChartCellsAreTheCubesRevenueAndCostByMeasureSlot) {
  const char *columns[2] = {"revenue", "cost"};
  for (int slot = 0; slot < 2; ++slot)
    for (int row = 0; row < 4; ++row)
      for (int col = 0; col < 3; ++col) {
        double value = -1;
        EXPECT_EQ(doc->GetChartCellValue(row, col, slot, 0, &value), 1);
        EXPECT_NEAR(value, CubeValue(columns[slot], kRows[row], kCols[col]), 0.005)
            << columns[slot] << " " << kRows[row] << " " << kCols[col];
      }
}

TEST_F(LoadedReport, MemberAndLineLabels) {
  // The dimensions show their long labels.
  CString label;
  for (int row = 0; row < 4; ++row) {
    EXPECT_EQ(doc->GetMemberLabel(0, row, label, 0, 0), 1);
    EXPECT_EQ(std::string(label), LongLabel(kRows[row]));
    // The lines have no ancestors on the axis to qualify them.
    doc->GetMemberLabel(0, row, label, 0, 1);
    EXPECT_EQ(std::string(label), LongLabel(kRows[row]));
  }
  for (int col = 0; col < 3; ++col) {
    doc->GetMemberLabel(1, col, label, 0, 0);
    EXPECT_EQ(std::string(label), LongLabel(kCols[col]));
  }

  CZRDimensionList *line = doc->GetDatagrid()->GetDimensionLine();
  CString expected;
  line->GetMeasureLabel(expected);
  doc->GetLineLabel(0, label);
  EXPECT_STREQ(label, expected);
  EXPECT_FALSE(label.IsEmpty());
  doc->GetLineLabel(1, label);
  CZRDimensionObject *next = line->GetObject(line->GetMeasurePosition() + 1);
  EXPECT_STREQ(label, next ? (const char *)next->GetLabel() : "");
  doc->GetLineLabel(2, label);
  EXPECT_TRUE(label.IsEmpty());
}

TEST_F(LoadedReport, LineEntryKeysAndFormats) {
  CZRDimensionList *line = doc->GetDatagrid()->GetDimensionLine();
  EXPECT_EQ(doc->GetLineEntryKey(line->GetObjectCount()), -1);
  const LONG measure = doc->GetLineEntryKey(0);
  EXPECT_EQ(DWORD(measure), CubeDb((entity_test::ProgramDir() / "data/cubes/sales.mdc").string()).Id("Revenue"));

  CString text;
  EXPECT_EQ(doc->FormatWithAtom(1234.0, nullptr, text), 0);
  CNumFormatAtom general(1, 0, 0);
  EXPECT_EQ(doc->FormatWithAtom(1234.0, &general, text), 1);
  CString direct;
  general.FormatValue(1234.0, direct);
  EXPECT_STREQ(text, direct);
  EXPECT_EQ(doc->FormatCellValue(0, 0, 1234.5, &general, text, 0), 1);
  general.FormatValue(1234.5, direct);
  EXPECT_STREQ(text, direct);
  // Without an atom the cell's own format answers, for a cell and an axis.
  EXPECT_EQ(doc->FormatCellValue(0, 0, 1234.5, nullptr, text, 0), 1);
  EXPECT_FALSE(text.IsEmpty());
  EXPECT_EQ(doc->FormatCellValue(-1, -1, 1234.5, nullptr, text, 0), 1);
  EXPECT_FALSE(text.IsEmpty());
}

}  // namespace
