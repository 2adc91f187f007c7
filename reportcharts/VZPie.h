// The pie chart: the focus row's cells as slices.
#pragma once

#include "ChartSettings.h"
#include "VZBase.h"

class CVZPie : public CVZBase {
public:
  using CVZBase::CVZBase;

  // Group titles outside tile mode only; the value set.
  int ApplyChartOptions() override;
  // The base's attributes and the pie's seven; the reader also takes the
  // summary column away.
  int WriteXml(CXMLElement *pElement) override;
  void ReadXml(CXMLElement *pElement) override;
  // An empty chart shows no slice labels.
  void Draw(CDC *pDC, int nLeft, int nTop, int nRight, int nBottom) override;
  int LoadData(CMainDoc *pDoc, int nRows, int nCols) override;
  int GetChartType() const override { return CHART_PIE; }
  BOOL IsSingleRow() const override { return 1; }
  BOOL UsesGroupTitleFont() const override { return 0; }
  void SetShowDepth(int bOn) override;
  // The pie's tilt and depth (a quarter of each reaches the engine in a
  // tile); the direction and rotation are not touched.
  void SetDepthAngles(int nTilt, int nDepth) override;
  void GetDepthAngles(int &nTilt, int &nDepth) const override;
  // The value part of the slice labels; ignored while they are off.
  void SetShowDataValues(BOOL bOn) override;
  void SetSliceLabels(BOOL bOn) override;
  BOOL GetSliceLabels() const override { return m_bShowSliceLabel; }
  // Stores the flag only.
  void PutSliceLabels(BOOL bOn) override { m_bShowSliceLabel = SHORT(bOn ? 1 : 0); }
  int ApplyAttributes() override;
  void AfterLoad() override;
  void RefreshOverlays() override;
  // One row (none without rows); the slices cut to the most categories
  // when they do not scroll.
  void GetLimits(int &nRows, int &nCols) override;
  void LayoutTitles(CDC *pDC, const CRect &rect) override;
  // The pie as a square in the chart area, its title above it.
  void LayoutFrame(CDC *pDC, const CRect &rect) override;
  // A cell of the focus row: its pattern on the slice, its font on the
  // slice's label.
  int ApplyCellLook(int nRow, int nCol, int nStyle, COLORREF crFore, COLORREF crBack, CFontAtom *pFont) override;
  // The first font titles the pie.
  int ApplyLabelFonts(CFontAtom *pFirst, CFontAtom *pSecond) override;
  int ApplyDataValueFont(CFontAtom *pFont) override;
  // The pie area keeps the engine's look.
  void ApplyGraphBackground() override {}
  // Only the slices hide; a tile always hides its ranked ones.
  void ApplyHiddenCategories(BOOL bHide) override;
  // The focus row's cell; a slice is as large as the value is far from 0.
  int GetValue(int nRow, int nCol, double *pValue, int nFlag) override;
  // Any row asked for inside the rows is the focus row.
  int GetLabelText(int nRow, int nCol, CString &text) override;
  int GetOutsideLabelId(BOOL bColumn) const override { return bColumn ? 8088 : 8087; }
  // Only for a cell that has a value.
  int GetValueLabel(int nRow, int nCol, double dValue, CNumFormatAtom *pAtom, CString &text) override;

  // The column the document was on when a pie was last drawn (0 without
  // document): the device context's slice labels are placed against it.
  static int GetDrawnColumn();

private:
  std::vector<ChartSettings::Row> OwnRows();
  // Attribute 204 over every slice: 0 none, 1 value, 2 name.
  void SetSliceLabelContent(int nContent);
};
