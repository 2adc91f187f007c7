/*
 * Scores each cell of a numeric grid by its distance from an expected value and marks those that
 * stand out. The caller fills the grid, then runs ComputeExceptions once: sums first, then
 * residuals, whose squares pile up in m_dDeviation, and last the flags, which turn that total into
 * a limit. Each stage reads what the one before left in the members. The remaining functions
 * protect floating-point settings while a NaN is made and let callers swap the function that
 * creates highlighters.
 */
#include "ExceptionHighlighter.h"

#include <cmath>
#include <limits>
#include <new>

#include "ARForecaster.h"

namespace {

double NumberOrZero(double d) { return std::isnan(d) ? 0.0 : d; }

}  // namespace

// Negative sizes become 0, so the size_t casts below cannot wrap to huge counts. The effective
// counts copy m_nRows and m_nColumns, which works because the class declares those two first.
DmExceptionHighlighter::DmExceptionHighlighter(int nRows, int nColumns, double dThreshold)
    : m_nRows(nRows > 0 ? nRows : 0), m_nColumns(nColumns > 0 ? nColumns : 0), m_dThreshold(dThreshold),
      m_nEffectiveRows(m_nRows), m_nEffectiveColumns(m_nColumns) {
  try {
    m_values.assign(size_t(m_nRows) * size_t(m_nColumns), 0.0);
    m_cells.assign(size_t(m_nRows) * size_t(m_nColumns), Cell());
    m_rowSums.assign(size_t(m_nRows), 0.0);
    m_columnSums.assign(size_t(m_nColumns), 0.0);
  } catch (const std::bad_alloc &) {
    DebugTrace("DmExceptionHighlighter::Constructor: no more memory\n");
    throw;
  }
}

void DmExceptionHighlighter::SetValue(int nRow, int nColumn, double dValue) { m_values[Index(nRow, nColumn)] = dValue; }

// Adds into m_dTotal and counts the effective lines down without resetting either, so a second run
// would double the total. A row of 5 and -5 sums to 0 yet stays effective, because the all-zero
// test looks at cells.
void DmExceptionHighlighter::ComputeSums() {
  for (int r = 0; r < m_nRows; ++r) {
    m_rowSums[r] = 0.0;
    bool bAllZero = true;
    for (int c = 0; c < m_nColumns; ++c) {
      const double d = NumberOrZero(m_values[Index(r, c)]);
      m_rowSums[r] += d;
      m_dTotal += d;
      bAllZero = bAllZero && d == 0.0;
    }
    if (bAllZero) --m_nEffectiveRows;
  }
  for (int c = 0; c < m_nColumns; ++c) {
    m_columnSums[c] = 0.0;
    bool bAllZero = true;
    for (int r = 0; r < m_nRows; ++r) {
      const double d = NumberOrZero(m_values[Index(r, c)]);
      m_columnSums[c] += d;
      bAllZero = bAllZero && d == 0.0;
    }
    if (bAllZero) --m_nEffectiveColumns;
  }
}

void DmExceptionHighlighter::AddResidual(int nRow, int nColumn, double dResidual) {
  if (std::isnan(dResidual)) {
    m_cells[Index(nRow, nColumn)].residual = 0.0;
    return;
  }
  m_cells[Index(nRow, nColumn)].residual = dResidual;
  m_dDeviation += dResidual * dResidual;
}

void DmExceptionHighlighter::ComputeResidualsIndependence() {
  ComputeSums();
  if (m_nEffectiveRows == 0 || m_nEffectiveColumns == 0) {
    m_dDeviation = 0.0;
    return;
  }
  for (int r = 0; r < m_nRows; ++r)
    for (int c = 0; c < m_nColumns; ++c) {
      // For rows 10, 20 and 30, 40 the first cell expects 40 * 30 / 100 = 12, so its residual is
      // -2. The test for a zero total avoids dividing by it when values cancel.
      const double dExpected = m_dTotal != 0.0 ? m_columnSums[c] * m_rowSums[r] / m_dTotal : 0.0;
      AddResidual(r, c, m_values[Index(r, c)] - dExpected);
    }
}

void DmExceptionHighlighter::ComputeResidualsSeries(bool bAlongRows) {
  ComputeSums();
  const std::vector<double> &lineSums = bAlongRows ? m_rowSums : m_columnSums;
  const std::vector<double> &crossSums = bAlongRows ? m_columnSums : m_rowSums;
  const int nEffective = bAlongRows ? m_nEffectiveColumns : m_nEffectiveRows;
  std::vector<double> series, predictions;
  try {
    series.assign(size_t(nEffective), 0.0);
    predictions.assign(size_t(nEffective), 0.0);
  } catch (const std::bad_alloc &) {
    DebugTrace(bAlongRows ? "DmExceptionHighlighter::ComputeExceptions: no more memory\n"
                          : "DmExceptionHighlighter::ComputeExceptions: No more memory \n");
    throw;
  }
  auto value = [&](int nLine, int nCross) {
    return bAlongRows ? m_values[Index(nLine, nCross)] : m_values[Index(nCross, nLine)];
  };
  for (size_t nLine = 0; nLine < lineSums.size(); ++nLine) {
    if (lineSums[nLine] == 0.0) continue;
    // A nonzero cross sum needs a nonzero value in that cross line, so no
    // more than the effective count is gathered.
    int nGathered = 0;
    for (size_t nCross = 0; nCross < crossSums.size(); ++nCross)
      if (crossSums[nCross] != 0.0) series[nGathered++] = value(int(nLine), int(nCross));
    DmARForecaster forecaster;
    forecaster.Predict(series.data(), predictions.data(), nGathered);
    int k = 0;
    for (size_t nCross = 0; nCross < crossSums.size(); ++nCross) {
      if (crossSums[nCross] == 0.0) continue;
      const double dResidual = series[k] - predictions[k];
      ++k;
      if (bAlongRows)
        AddResidual(int(nLine), int(nCross), dResidual);
      else
        AddResidual(int(nCross), int(nLine), dResidual);
    }
  }
}

void DmExceptionHighlighter::ComputeFlags() {
  const int32_t nCells = m_nEffectiveRows * m_nEffectiveColumns;
  // One effective cell cannot stand out from the rest: no deviation.
  if (nCells == 1) {
    m_dDeviation = 0.0;
    for (Cell &cell : m_cells) cell.flag = FLAG_NONE;
    return;
  }
  // A sample standard deviation, hence the division by one less than the count. Four residuals of
  // 2 or -2 give sqrt(16 / 3), about 2.31; a threshold of 0.5 lowers the limit to 1.15, so all
  // four are flagged.
  m_dDeviation = std::sqrt(m_dDeviation / double(nCells - 1)) * m_dThreshold;
  for (Cell &cell : m_cells)
    cell.flag = cell.residual > m_dDeviation ? FLAG_HIGH : cell.residual < -m_dDeviation ? FLAG_LOW : FLAG_NONE;
}

bool DmExceptionHighlighter::ComputeExceptions(int nType) {
  switch (nType) {
    case TYPE_INDEPENDENCE:
      ComputeResidualsIndependence();
      break;
    case TYPE_ALONG_ROWS:
    case TYPE_ALONG_COLUMNS:
      ComputeResidualsSeries(nType == TYPE_ALONG_ROWS);
      break;
    default:
      break;
  }
  ComputeFlags();
  return true;
}

FloatControlGuard::FloatControlGuard() : m_nRounding(std::fegetround()), m_nTrapped(fegetexcept()) {
  std::feclearexcept(FE_ALL_EXCEPT);
}

FloatControlGuard::~FloatControlGuard() {
  if (std::fegetround() != m_nRounding) std::fesetround(m_nRounding);
  const int nTrapped = fegetexcept();
  if (nTrapped != m_nTrapped) {
    // Traps added since construction come off and traps removed since then go back on; those in
    // both sets are not touched.
    fedisableexcept(nTrapped & ~m_nTrapped);
    feenableexcept(m_nTrapped & ~nTrapped);
  }
}

double GetQuietNaN() {
  static double s_dNaN = 0.0;
  if (!std::isnan(s_dNaN)) {
    FloatControlGuard guard;
    fedisableexcept(FE_ALL_EXCEPT);
    s_dNaN = std::numeric_limits<double>::quiet_NaN();
    // Cleared while trapping is still off: the guard's destructor may turn traps on again, and on
    // x87 a pending exception flag would then fire.
    std::feclearexcept(FE_ALL_EXCEPT);
  }
  return s_dNaN;
}

static DmExceptionHighlighter *NewPlainHighlighter(int nRows, int nColumns, double dThreshold) {
  return new DmExceptionHighlighter(nRows, nColumns, dThreshold);
}

static ExceptionHighlighterMaker g_pMaker = NewPlainHighlighter;

ExceptionHighlighterMaker SetExceptionHighlighterMaker(ExceptionHighlighterMaker pMaker) {
  ExceptionHighlighterMaker pPrevious = g_pMaker;
  // Null falls back to the plain maker, so g_pMaker can be called without a test.
  g_pMaker = pMaker ? pMaker : NewPlainHighlighter;
  return pPrevious;
}

DmExceptionHighlighter *NewExceptionHighlighter(int nRows, int nColumns, double dThreshold) {
  return g_pMaker(nRows, nColumns, dThreshold);
}
