// The bar and line charts.
#pragma once

#include "VZ2dBase.h"

// One bar per column for the focus row.
class CVZSimpleBar : public CVZ2dBase {
public:
  using CVZ2dBase::CVZ2dBase;

  int GetChartType() const override { return CHART_SIMPLE_BAR; }
  BOOL IsSingleRow() const override { return 1; }
  // One row (none without rows) outside tile mode; the category axis is
  // cut to the most categories when it does not scroll.
  void GetLimits(int &nRows, int &nCols) override;
  // Vertical, the depth and the bar spacing.

protected:
  std::vector<ChartSettings::Row> OwnRows() override;
};

class CVZSimpleLine : public CVZSimpleBar {
public:
  using CVZSimpleBar::CVZSimpleBar;

  int GetChartType() const override { return CHART_SIMPLE_LINE; }
  BOOL UsesSeriesTitleFont() const override { return 1; }
  // The markers, not the simple bar's attributes.

protected:
  std::vector<ChartSettings::Row> OwnRows() override;
};

class CVZClusteredBar : public CVZ2dBase {
public:
  using CVZ2dBase::CVZ2dBase;

  int GetChartType() const override { return CHART_CLUSTERED_BAR; }
  // The summary row, the depth and both spacings.

protected:
  std::vector<ChartSettings::Row> OwnRows() override;
};

class CVZStackedBar : public CVZ2dBase {
public:
  using CVZ2dBase::CVZ2dBase;

  int GetChartType() const override { return CHART_STACKED_BAR; }
  // The base's cuts; a percent-of-column-total chart leaves its shown
  // summary row out.
  void GetLimits(int &nRows, int &nCols) override;
  // The summary row and the depth.

protected:
  std::vector<ChartSettings::Row> OwnRows() override;
};

class CVZMultLine : public CVZ2dBase {
public:
  using CVZ2dBase::CVZ2dBase;

  int GetChartType() const override { return CHART_MULTI_LINE; }
  BOOL UsesSeriesTitleFont() const override { return 1; }
  // The summary row and the markers.

protected:
  std::vector<ChartSettings::Row> OwnRows() override;
};
