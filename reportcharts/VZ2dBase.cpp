#include "VZ2dBase.h"

#include <algorithm>

#include "ChartSettings.h"

int CVZ2dBase::PlaceAxisTitle(CDC *, int, const CRect &, INT16 *pOut, BOOL) {
  if (pOut)
    std::fill(pOut, pOut + 4, INT16(0));
  return 0;
}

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
