// The three-dimensional bar chart: rows along the depth, columns along the
// categories.
#pragma once

#include "VZBase.h"

class CVZ3dBar : public CVZBase {
public:
  using CVZBase::CVZBase;

  int GetChartType() const override { return CHART_3DBAR; }
  BOOL UsesSeriesTitleFont() const override { return 1; }
  int QueryChartFlag() const override { return 1; }
};
