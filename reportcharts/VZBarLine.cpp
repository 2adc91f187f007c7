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
