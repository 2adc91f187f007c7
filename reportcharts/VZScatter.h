// The two charts that plot two values of the focus row's cells against
// each other.
#pragma once

#include "VZ2dBase.h"

// One point per report column: two engine columns each.
class CVZScatter : public CVZ2dBase {
public:
  using CVZ2dBase::CVZ2dBase;

  int GetChartType() const override { return CHART_SCATTER; }
  BOOL IsSingleRow() const override { return 1; }
  BOOL IsXYChart() const override { return 1; }
  BOOL UsesGroupTitleFont() const override { return 0; }
  int QueryChartFlag() const override { return 1; }
  void GetLimits(int &nRows, int &nCols) override;
  int LocalToDocument(int &nRow, int &nCol) override;
  // Engine column 2k is report column k's x value (the second value
  // cache), 2k + 1 its y value (the first); with nFlag the row chooses.
  int GetValue(int nRow, int nCol, double *pValue, int nFlag) override;

protected:
  // The markers.
  std::vector<ChartSettings::Row> OwnRows() override;
};

// The two values as two series over the columns.
class CVZCorrelation : public CVZ2dBase {
public:
  using CVZ2dBase::CVZ2dBase;

  int GetChartType() const override { return CHART_CORRELATION; }
  BOOL IsSingleRow() const override { return 1; }
  BOOL IsXYChart() const override { return 1; }
  void GetLimits(int &nRows, int &nCols) override;
  int LocalToDocument(int &nRow, int &nCol) override;
  // Series 0 reads the first value cache, series 1 the second.
  int GetValue(int nRow, int nCol, double *pValue, int nFlag) override;

protected:
  // The markers, the depth and the bar spacing.
  std::vector<ChartSettings::Row> OwnRows() override;
};
