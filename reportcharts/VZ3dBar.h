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
  // The base's attributes, the background group, PrimaryAxis with three
  // grids, TitleInfo, the summary row, the view (always), the risers, the
  // custom view (always) and the translucency map when in use.
  int WriteXml(CXMLElement *pElement) override;
  void ReadXml(CXMLElement *pElement) override;
  int FrameHook(int nTile) override;

  // The report row an engine series shows, and back: the first row is the
  // farthest from the viewer. -1 for row 0 of an empty chart.
  int ReverseRow(int nRow);
  // A preset view 1..15, or 0 for the custom view; any other number, and 0
  // while there is no custom view, is taken as preset 1.
  void SetViewAngle(int nAngle);
  int GetViewAngle() const { return m_nViewAngle; }
  // Each size outside 0..200 is taken as 40.
  void SetRiserSizes(int nX, int nY, int nZ);
  void SetRiserShape(int nShape);

  // The translucency map: a riser whose row or column member has an entry
  // is drawn at 30 per cent, the others opaque.
  void SetRiserMode(int bOn) override { m_bTransMap = bOn; }
  int ApplyRiser(int nRow, int nCol) override;
  int ApplyRiserLooks() override;
  int SaveRiserLooks(const CMemberValueMap &looks) override;
  int RestoreRiserLooks() override;
  int GetRiserLooks() override { return m_MemberLooks[0].GetCount() != 0; }

  int ApplyAttributes() override;
  void AfterLoad() override;
  // The label and title fonts sized to the chart; the engine places them.
  void LayoutTitles(CDC *pDC, const CRect &rect) override;
  void ApplySeriesColors() override;
  COLORREF GetSeriesColor(int nRow) override;
  void ApplySeriesPatterns() override;
  int ApplyCellLook(int nRow, int nCol, int nStyle, COLORREF crFore, COLORREF crBack, CFontAtom *pFont) override;
  int ApplySeriesTitleFont(CFontAtom *pFont) override;
  int ApplyGroupTitleFont(CFontAtom *pFont) override;
  int ApplyLabelFonts(CFontAtom *pSeriesFont, CFontAtom *pGroupFont) override;
  int ApplyAxisTitleFont(int bSecond, CFontAtom *pFont) override;
  // The nine wall and floor faces.
  void ApplyGraphBackground() override;
  void ApplyFrameBackground() override;
  void ApplyGrids() override;
  void ApplyAxes() override;
  // A 3-D bar chart has no data-value labels.
  void ApplyShowDataValues() override {}
  void BeforeExport(CDC *pDC) override;
  void AfterExport(CDC *pDC) override;
  void ApplyHiddenCategories(BOOL bHide) override;
  // Sets the riser's translucency first, so that every value the engine
  // reads while it draws also sets the look of its riser.
  int GetValue(int nRow, int nCol, double *pValue, int nFlag) override;
  int GetLabelText(int nRow, int nCol, CString &text) override;
  int GetOutsideLabelId(BOOL bColumn) const override { return bColumn ? 8078 : 8077; }

private:
  void TransferLook(CXMLElement *pElement, bool bWrite);
  void TransferView(CXMLElement *pElement, bool bWrite);
  void WriteTransMap(CXMLElement *pElement);
  void ReadTransMap(CXMLElement *pElement);
  // The member at a visible index has an entry in the translucency map.
  BOOL HasMemberLook(int nAxis, int nVisible);
  // ApplyRiser for every visible row and column.
  void ApplyRiserToAll();
  // A title's text fitted into its box around its old centre.
  void FitTitle(CDC *pDC, int nRecord, int nObject, INT16 nRectCode, const CString &text, const CRect &area);
  // The face edges' colour.
  void SetEdgeColor(COLORREF color);
};
