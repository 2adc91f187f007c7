// The pie chart: the focus row's cells as slices.
#pragma once

#include "VZBase.h"

class CVZPie : public CVZBase {
public:
  using CVZBase::CVZBase;

  int GetChartType() const override { return CHART_PIE; }
  BOOL IsSingleRow() const override { return 1; }
  BOOL UsesGroupTitleFont() const override { return 0; }
  // One row (none without rows); the slices cut to the most categories
  // when they do not scroll.
  void GetLimits(int &nRows, int &nCols) override;
};
