#include "VZScatter.h"

#include <algorithm>
#include <cstdint>

void CVZScatter::GetLimits(int &nRows, int &nCols) {
  // Counted wide: twice a huge column count does not fit an int.
  const int64_t nPoints = m_nCols;
  nRows = m_bTileMode ? m_nRows : m_nRows > 0 ? 1 : 0;
  nCols = int(std::clamp<int64_t>(2 * nPoints, INT32_MIN, INT32_MAX));
  if (m_bTileMode || m_Scroll[0].nUseBar)
    return;
  const int64_t nLimit = std::min(10 * kMaxChartCategories, 5000);
  if (nPoints > nLimit)
    nCols = kMaxChartCategories - kMaxChartCategories % 2;
}

int CVZScatter::LocalToDocument(int &nRow, int &nCol) {
  if (!m_bTileMode)
    return 0;
  if (nRow >= 0)
    nRow += m_nTileRow;
  if (nCol >= 0)
    nCol += 2 * m_nTileCol;
  return 1;
}

int CVZScatter::GetValue(int nRow, int nCol, double *pValue, int nFlag) {
  double dummy = 0.0;
  if (!pValue) pValue = &dummy;
  const int nFocus = GetFocusRow(), nColumn = nCol < 0 ? -1 : nCol / 2;
  if (nFocus < 0 || nFocus >= m_nRows || nColumn < 0 || nColumn >= m_nCols) {
    *pValue = 1.0;
    return 1;
  }
  return ReadDocumentValue(nFocus, nColumn, nFlag ? nRow : nCol % 2 == 0 ? 1 : 0, pValue);
}

void CVZCorrelation::GetLimits(int &nRows, int &nCols) {
  nCols = m_nCols;
  nRows = m_bTileMode ? m_nRows : m_nRows > 0 ? 2 : 0;
  if (!m_bTileMode)
    nCols = HoldToCategories(0, nCols);
}

int CVZCorrelation::LocalToDocument(int &, int &nCol) {
  if (!m_bTileMode)
    return 0;
  if (nCol >= 0)
    nCol += m_nTileCol;
  return 1;
}

int CVZCorrelation::GetValue(int nRow, int nCol, double *pValue, int) {
  double dummy = 0.0;
  if (!pValue) pValue = &dummy;
  const int nFocus = GetFocusRow();
  if (nFocus < 0 || nFocus >= m_nRows || nCol < 0 || nCol >= m_nCols) {
    *pValue = 0.0;
    return 1;
  }
  return ReadDocumentValue(nFocus, nCol, nRow, pValue);
}

std::vector<ChartSettings::Row> CVZScatter::OwnRows() {
  return ChartSettings::MarkerRows(m_bShowMarker, m_nMarkerSize, m_nMarkerShape);
}

std::vector<ChartSettings::Row> CVZCorrelation::OwnRows() {
  using namespace ChartSettings;
  return Join({MarkerRows(m_bShowMarker, m_nMarkerSize, m_nMarkerShape),
               DepthRows(m_bShowDepth, m_nDepthSize, m_nDepthAngle),
               {Number("BarSpacing", m_nBarSpacing, 20, Absent::Keep)}});
}
