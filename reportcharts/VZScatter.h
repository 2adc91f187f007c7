// The two charts that plot two values of the focus row's cells against
// each other.
#pragma once

#include "VZ2dBase.h"

// One point per report column: two engine columns each.
class CVZScatter : public CVZ2dBase {
public:
  using CVZ2dBase::CVZ2dBase;

  void Draw(CDC *pDC, int nLeft, int nTop, int nRight, int nBottom) override;
  int DrawInRect(CDC *pDC, int nLeft, int nTop, int nRight, int nBottom, CellPos *pPos, unsigned nOptions) override;
  int GetChartType() const override { return CHART_SCATTER; }
  BOOL IsSingleRow() const override { return 1; }
  BOOL IsXYChart() const override { return 1; }
  BOOL UsesGroupTitleFont() const override { return 0; }
  // Data values are never shown on points.
  void SetShowDataValues(BOOL) override {}
  // Markers are always on: shape 0 draws shape 1, size 0 size 750.
  void SetMarkers(int nShape, int nSize) override;
  int ApplyAttributes() override;
  void RefreshOverlays() override;
  void GetLimits(int &nRows, int &nCols) override;
  int QueryChartFlag() const override { return 1; }
  void LayoutTitles(CDC *pDC, const CRect &rect) override;
  void LayoutFrame(CDC *pDC, const CRect &rect) override;
  // Only the focus row's cells: report column k is point k.
  int ApplyCellLook(int nRow, int nCol, int nStyle, COLORREF crFore, COLORREF crBack, CFontAtom *pFont) override;
  // The second axis labels its x values.
  int ApplyAxisTitleFont(int bSecond, CFontAtom *pFont) override;
  void ApplyGrids() override;
  void ApplyAxes() override;
  // Axis 0 the y values (first value cache), axis 1 the x values; a
  // negative maximum stays.
  void ComputeDataRange() override;
  void ApplyHiddenCategories(BOOL bHide) override;
  int LocalToDocument(int &nRow, int &nCol) override;
  // Engine column 2k is report column k's x value (the second value
  // cache), 2k + 1 its y value (the first); with nFlag the row chooses.
  int GetValue(int nRow, int nCol, double *pValue, int nFlag) override;
  int GetOutsideLabelId(BOOL bColumn) const override { return bColumn ? 8090 : 8089; }

protected:
  // The markers.
  std::vector<ChartSettings::Row> OwnRows() override;
};

// The two values as two series over the columns.
class CVZCorrelation : public CVZ2dBase {
public:
  using CVZ2dBase::CVZ2dBase;

  // The base's drawing, then a colour key in front of each shown
  // value-axis title.
  void Draw(CDC *pDC, int nLeft, int nTop, int nRight, int nBottom) override;
  // Gives back the second value axis's draw options after the draw.
  int DrawInRect(CDC *pDC, int nLeft, int nTop, int nRight, int nBottom, CellPos *pPos, unsigned nOptions) override;
  int GetChartType() const override { return CHART_CORRELATION; }
  BOOL IsSingleRow() const override { return 1; }
  BOOL IsXYChart() const override { return 1; }
  // The marker of series 1 only, while markers are shown.
  void SetMarkers(int nShape, int nSize) override;
  int ApplyAttributes() override;
  void RefreshOverlays() override;
  void GetLimits(int &nRows, int &nCols) override;
  void LayoutTitles(CDC *pDC, const CRect &rect) override;
  void LayoutFrame(CDC *pDC, const CRect &rect) override;
  // Only the focus row's cells: report column k is group k.
  int ApplyCellLook(int nRow, int nCol, int nStyle, COLORREF crFore, COLORREF crBack, CFontAtom *pFont) override;
  void ApplyGrids() override;
  void ApplyAxes() override;
  // Axis 0 series 0 (first value cache), axis 1 series 1; a negative
  // maximum is raised to 0.
  void ComputeDataRange() override;
  void ApplyShowDataValues() override;
  int LocalToDocument(int &nRow, int &nCol) override;
  // Series 0 reads the first value cache, series 1 the second.
  int GetValue(int nRow, int nCol, double *pValue, int nFlag) override;
  int GetOutsideLabelId(BOOL bColumn) const override { return bColumn ? 8082 : 8081; }

protected:
  // The markers, the depth and the bar spacing.
  std::vector<ChartSettings::Row> OwnRows() override;

private:
  // The key of the left (0) or right (1) value axis inside the output
  // rectangle; a key without a brush stays unfilled.
  void DrawColorKey(CDC *pDC, int nAxis, const CRect &rect);
  // In tile mode: the frame's left and right edges that leave room for
  // the category labels.
  void FitTileEdges(CDC *pDC, const CRect &rect, int &nLeft, int &nRight);
  // The device width of the widest category label in title record 1's
  // font.
  int WidestCategoryLabel(CDC *pDC);
};
