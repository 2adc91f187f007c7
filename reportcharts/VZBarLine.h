// The bar and line charts.
#pragma once

#include "VZ2dBase.h"

// One bar per column for the focus row.
class CVZSimpleBar : public CVZ2dBase {
public:
  using CVZ2dBase::CVZ2dBase;

  int GetChartType() const override { return CHART_SIMPLE_BAR; }
  BOOL IsSingleRow() const override { return 1; }
  int ApplyAttributes() override;
  // One row (none without rows) outside tile mode; the category axis is
  // cut to the most categories when it does not scroll.
  void GetLimits(int &nRows, int &nCols) override;
  // One series, coloured like the focus row (like the first row in a tile).
  void ApplySeriesColors() override;
  // Flag 0 reads the focus row; a set flag reads the row only when it is
  // shown, else 0.
  int GetValue(int nRow, int nCol, double *pValue, int nFlag) override;
  int GetOutsideLabelId(BOOL bColumn) const override { return bColumn ? 8092 : 8091; }

protected:
  // Vertical, the depth and the bar spacing.
  std::vector<ChartSettings::Row> OwnRows() override;
  // Attribute 449 on and the one series' colour.
  void ApplyFocusSeriesColor(int nColorIndex);
};

class CVZSimpleLine : public CVZSimpleBar {
public:
  using CVZSimpleBar::CVZSimpleBar;

  int GetChartType() const override { return CHART_SIMPLE_LINE; }
  BOOL UsesSeriesTitleFont() const override { return 1; }
  int ApplyAttributes() override;
  void ApplySeriesColors() override;
  // The focus row's line: its width from the row's font, its colour.
  int ApplySeriesTitleFont(CFontAtom *pFont) override;
  void ApplyAxes() override;
  // The values sit at a fixed place, in black.
  void ApplyShowDataValues() override;
  // The two-dimensional title layout, but the data values keep the size
  // the engine gives them.
  void LayoutTitles(CDC *pDC, const CRect &rect) override;
  int GetOutsideLabelId(BOOL bColumn) const override { return bColumn ? 8094 : 8093; }

protected:
  // The markers, not the simple bar's attributes.
  std::vector<ChartSettings::Row> OwnRows() override;
};

class CVZClusteredBar : public CVZ2dBase {
public:
  using CVZ2dBase::CVZ2dBase;

  int GetChartType() const override { return CHART_CLUSTERED_BAR; }
  int ApplyAttributes() override;
  // The focus row's extremes and the two custom lines.
  void GetStatLineValue(int nLine, int &bHas, double &dValue) override;
  int GetOutsideLabelId(BOOL bColumn) const override { return bColumn ? 8080 : 8079; }

protected:
  // The summary row, the depth and both spacings.
  std::vector<ChartSettings::Row> OwnRows() override;
};

class CVZStackedBar : public CVZ2dBase {
public:
  using CVZ2dBase::CVZ2dBase;

  int GetChartType() const override { return CHART_STACKED_BAR; }
  // Stacks carry no data values.
  void SetShowDataValues(BOOL) override {}
  int ApplyAttributes() override;
  // The base's cuts, the cell cut only when neither axis scrolls; a
  // percent-of-column-total chart leaves its shown summary row out.
  void GetLimits(int &nRows, int &nCols) override;
  // The axis holds the tallest stack above and the deepest below zero.
  void ComputeDataRange() override;
  int GetOutsideLabelId(BOOL bColumn) const override { return bColumn ? 8096 : 8095; }

protected:
  // The summary row and the depth.
  std::vector<ChartSettings::Row> OwnRows() override;

private:
  // Sums of a finished tile group into the tallest and deepest so far.
  static void FoldStackSums(double &dPos, double &dNeg, double &dPosMax, double &dNegMin);
  // In tile mode each group of the row axis stacks on its own.
  BOOL EndsTileGroup(int nRow);
};

class CVZMultLine : public CVZ2dBase {
public:
  using CVZ2dBase::CVZ2dBase;

  int GetChartType() const override { return CHART_MULTI_LINE; }
  BOOL UsesSeriesTitleFont() const override { return 1; }
  // Lines carry no data values.
  void SetShowDataValues(BOOL) override {}
  int ApplyAttributes() override;
  // Each row's line: its width from the row's font, its colour.
  int ApplySeriesTitleFont(CFontAtom *pFont) override;
  void ApplyAxes() override;
  // The focus row's extremes and the two custom lines.
  void GetStatLineValue(int nLine, int &bHas, double &dValue) override;
  int GetOutsideLabelId(BOOL bColumn) const override { return bColumn ? 8086 : 8085; }

protected:
  // The summary row and the markers.
  std::vector<ChartSettings::Row> OwnRows() override;
};
