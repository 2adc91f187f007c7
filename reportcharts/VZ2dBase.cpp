#include "VZ2dBase.h"

#include <algorithm>

#include "ChartSettings.h"

int CVZ2dBase::FrameHook(int) { return 0; }
void CVZ2dBase::SetMarkers(int nShape, int nSize) { CVZBase::SetMarkers(nShape, nSize); }
int CVZ2dBase::ApplyAttributes() { return CVZBase::ApplyAttributes(); }
void CVZ2dBase::AfterLoad() { CVZBase::AfterLoad(); }
void CVZ2dBase::LayoutTitles(CDC *, const CRect &) {}
void CVZ2dBase::LayoutFrame(CDC *, const CRect &) {}
int CVZ2dBase::ApplyCellLook(int, int, int, COLORREF, COLORREF, CFontAtom *) { return 0; }
int CVZ2dBase::ApplyGroupTitleFont(CFontAtom *) { return 0; }
int CVZ2dBase::ApplyLabelFonts(CFontAtom *, CFontAtom *) { return 0; }
int CVZ2dBase::ApplyDataValueFont(CFontAtom *) { return 0; }
void CVZ2dBase::ApplyGrids() {}
void CVZ2dBase::ApplyAxes() {}
void CVZ2dBase::ApplyShowDataValues() { CVZBase::ApplyShowDataValues(); }
void CVZ2dBase::BeforeExport(CDC *) {}
void CVZ2dBase::AfterExport(CDC *) {}
void CVZ2dBase::OnOrientationChanged() {}
int CVZ2dBase::SizeDataValueFont(CDC *) { return 0; }
CSize CVZ2dBase::MeasureAxisTitle(CDC *, int, const CRect &, BOOL) { return CSize(0, 0); }

int CVZ2dBase::PlaceAxisTitle(CDC *, int, const CRect &, INT16 *pOut, BOOL) {
  if (pOut)
    std::fill(pOut, pOut + 4, INT16(0));
  return 0;
}

int CVZ2dBase::CategoryLabelObject() const { return m_bNestedLabels ? 364 : 272; }
void CVZ2dBase::SizeCategoryLabels(CDC *) {}
void CVZ2dBase::DecideLabelStagger(CDC *, int) {}
void CVZ2dBase::SetValueLabelSize(CDC *) {}
void CVZ2dBase::SetXLabelSize(CDC *, int) {}
void CVZ2dBase::FitValueAxisTitle(CDC *) {}
void CVZ2dBase::FitRowTitle(CDC *) {}
void CVZ2dBase::FitSubtitle(CDC *) {}
void CVZ2dBase::SizeLabelFont(CDC *, int, int, int, int) {}
void CVZ2dBase::FitTileFrame(CDC *, const CRect &, INT16 *, INT16 *) {}

int CVZ2dBase::WriteXml(CXMLElement *pElement) {
  CVZBase::WriteXml(pElement);
  WriteBackground(pElement);
  WriteTitleInfo(pElement);
  WritePrimaryAxis(pElement);
  if (GetChartType() != CHART_SCATTER) {
    ChartSettings::Transfer(pElement, true, {ChartSettings::Flag("ShowTies", m_bShowTies, true)});
    WriteScrollInfo(pElement);
  }
  if (GetChartType() != CHART_STACKED_BAR)
    WriteStatLines(pElement);
  if (IsXYChart())
    WriteSecondaryAxis(pElement);
  ChartSettings::Transfer(pElement, true, OwnRows());
  return 1;
}

void CVZ2dBase::ReadXml(CXMLElement *pElement) {
  CVZBase::ReadXml(pElement);
  ReadBackground(pElement);
  ReadTitleInfo(pElement);
  ReadPrimaryAxis(pElement);
  ChartSettings::Transfer(pElement, false, {ChartSettings::Flag("ShowTies", m_bShowTies, true)});
  ReadScrollInfo(pElement);
  ReadStatLines(pElement);
  if (IsXYChart())
    ReadSecondaryAxis(pElement);
  ChartSettings::Transfer(pElement, false, OwnRows());
}
