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
