#include "VZPie.h"

void CVZPie::GetLimits(int &nRows, int &nCols) {
  nRows = m_nRows > 0 ? 1 : 0;
  nCols = HoldToCategories(0, m_nCols);
}

std::vector<ChartSettings::Row> CVZPie::OwnRows() {
  using namespace ChartSettings;
  return {Flag("ShowDepth", m_bShowDepth, true),         Number("PieDepthSize", m_nPieDepthSize, 40),
          Number("PieTiltAngle", m_nPieTiltAngle, 30),   Flag("Clockwise", m_bClockwise, false),
          Number("RotateAngle", m_nRotateAngle, 0),      Flag("ShowFeelers", m_bShowFeelers, false),
          Flag("ShowSliceLabel", m_bShowSliceLabel, true)};
}

int CVZPie::WriteXml(CXMLElement *pElement) {
  CVZBase::WriteXml(pElement);
  ChartSettings::Transfer(pElement, true, OwnRows());
  return 1;
}

void CVZPie::ReadXml(CXMLElement *pElement) {
  CVZBase::ReadXml(pElement);
  m_bShowSummaryCol = 0;
  ChartSettings::Transfer(pElement, false, OwnRows());
}
