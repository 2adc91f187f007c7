#include "VZPie.h"

void CVZPie::GetLimits(int &nRows, int &nCols) {
  nRows = m_nRows > 0 ? 1 : 0;
  nCols = HoldToCategories(0, m_nCols);
}
