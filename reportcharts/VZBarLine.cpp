#include "VZBarLine.h"

#include "MainDoc.h"

namespace {

// The document's value mode that shows each value as a percent of its
// column's total.
constexpr int kPercentOfColumn = 2;

}  // namespace

void CVZSimpleBar::GetLimits(int &nRows, int &nCols) {
  nCols = m_nCols;
  if (m_bTileMode) {
    nRows = m_nRows;
    return;
  }
  nRows = m_nRows > 0 ? 1 : 0;
  nCols = HoldToCategories(0, nCols);
}

void CVZStackedBar::GetLimits(int &nRows, int &nCols) {
  CVZ2dBase::GetLimits(nRows, nCols);
  if (m_bTileMode)
    return;
  // No summary row to leave out of no rows.
  if (nRows > 0 && m_pDoc && m_pDoc->GetValueMode() == kPercentOfColumn && IsSummaryRowShown() && CheckRowLimit())
    --nRows;
}

using namespace ChartSettings;

std::vector<Row> CVZSimpleBar::OwnRows() {
  return Join({{Flag("Vertical", m_bVertical, true)}, DepthRows(m_bShowDepth, m_nDepthSize, m_nDepthAngle),
               {Number("BarSpacing", m_nBarSpacing, 20, Absent::Keep)}});
}

std::vector<Row> CVZSimpleLine::OwnRows() { return MarkerRows(m_bShowMarker, m_nMarkerSize, m_nMarkerShape); }

std::vector<Row> CVZClusteredBar::OwnRows() {
  return Join({{Flag("ShowSummaryRow", m_bShowSummaryRow, true)},
               DepthRows(m_bShowDepth, m_nDepthSize, m_nDepthAngle),
               {Number("BarSpacing", m_nBarSpacing, 20, Absent::Keep),
                Number("GroupSpacing", m_nGroupSpacing, 20, Absent::Keep)}});
}

std::vector<Row> CVZStackedBar::OwnRows() {
  return Join({{Flag("ShowSummaryRow", m_bShowSummaryRow, true)},
               DepthRows(m_bShowDepth, m_nDepthSize, m_nDepthAngle)});
}

std::vector<Row> CVZMultLine::OwnRows() {
  return Join({{Flag("ShowSummaryRow", m_bShowSummaryRow, true)},
               MarkerRows(m_bShowMarker, m_nMarkerSize, m_nMarkerShape)});
}
