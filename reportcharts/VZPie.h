// The pie chart: the focus row's cells as slices.
#pragma once

#include "ChartSettings.h"
#include "VZBase.h"

class CVZPie : public CVZBase {
public:
  using CVZBase::CVZBase;

  int GetChartType() const override { return CHART_PIE; }
  BOOL IsSingleRow() const override { return 1; }
  BOOL UsesGroupTitleFont() const override { return 0; }
  BOOL GetSliceLabels() const override { return m_bShowSliceLabel; }
  // One row (none without rows); the slices cut to the most categories
  // when they do not scroll.
  void GetLimits(int &nRows, int &nCols) override;
  // The base's attributes and the pie's seven; the reader also takes the
  // summary column away.
  int WriteXml(CXMLElement *pElement) override;
  void ReadXml(CXMLElement *pElement) override;

private:
  std::vector<ChartSettings::Row> OwnRows();
};
