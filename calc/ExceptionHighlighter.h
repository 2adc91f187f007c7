// The arithmetic of automatic exception highlighting over a plain grid of
// doubles: which cells stand out high or low from what the rest of the grid
// leads one to expect. A cell's expected value comes from its row and column
// sums (independence), or from an autoregressive prediction along its row or
// column; a residual beyond the threshold times the residuals' standard
// deviation flags the cell. The operations are virtual so that the cross-tab
// model's tests can script flags.
//
// A grid with one effective cell has no deviation to measure: no cell of it
// is flagged. Along rows or columns the series passed to the forecaster is
// the values gathered from the lines with a nonzero sum, so lines whose
// values cancel leave nothing of an earlier line in it.
#pragma once

#include <cfenv>
#include <vector>

#include "ObjectRoot.h"
#include "wintypes.h"

class DmExceptionHighlighter : public CObject {
public:
  enum : int { FLAG_NONE = 0, FLAG_HIGH = 1, FLAG_LOW = 2 };
  enum : int { TYPE_INDEPENDENCE = 0, TYPE_ALONG_ROWS = 1, TYPE_ALONG_COLUMNS = 2 };

  // Allocates the grids and the sums, zeroed. When memory runs out the
  // debug trace is told and the exception passes on.
  DmExceptionHighlighter(int nRows, int nColumns, double dThreshold);
  ~DmExceptionHighlighter() override = default;
  DmExceptionHighlighter(const DmExceptionHighlighter &) = delete;
  DmExceptionHighlighter &operator=(const DmExceptionHighlighter &) = delete;

  // The caller stays within the grid; NaN marks a cell without a number.
  virtual void SetValue(int nRow, int nColumn, double dValue);
  // Residuals, the deviation and every flag, once per highlighter. Another
  // type computes no residual, so every flag is 0. True.
  virtual bool ComputeExceptions(int nType);

  BOOL IsHighException(int nRow, int nColumn) const { return Flag(nRow, nColumn) == FLAG_HIGH; }
  BOOL IsLowException(int nRow, int nColumn) const { return Flag(nRow, nColumn) == FLAG_LOW; }
  BOOL IsNoException(int nRow, int nColumn) const { return Flag(nRow, nColumn) == FLAG_NONE; }

  int GetRows() const { return m_nRows; }
  int GetColumns() const { return m_nColumns; }
  double GetThreshold() const { return m_dThreshold; }
  double GetValue(int nRow, int nColumn) const { return m_values[Index(nRow, nColumn)]; }
  double GetResidual(int nRow, int nColumn) const { return m_cells[Index(nRow, nColumn)].residual; }
  // The threshold deviation once computed.
  double GetDeviation() const { return m_dDeviation; }

protected:
  void SetFlag(int nRow, int nColumn, int nFlag) { m_cells[Index(nRow, nColumn)].flag = nFlag; }
  int Flag(int nRow, int nColumn) const { return m_cells[Index(nRow, nColumn)].flag; }
  size_t Index(int nRow, int nColumn) const { return size_t(nRow) * size_t(m_nColumns) + size_t(nColumn); }

private:
  struct Cell {
    double residual = 0.0;
    int32_t flag = FLAG_NONE;
  };

  void ComputeSums();
  void ComputeResidualsIndependence();
  // Each line (a row, or a column when not along rows) with a nonzero sum is
  // a series over the cross lines with a nonzero sum.
  void ComputeResidualsSeries(bool bAlongRows);
  // Stores a residual; a NaN one stays 0 and is not counted.
  void AddResidual(int nRow, int nColumn, double dResidual);
  void ComputeFlags();

  int32_t m_nRows;
  int32_t m_nColumns;
  double m_dThreshold;
  std::vector<double> m_values;
  std::vector<Cell> m_cells;
  std::vector<double> m_rowSums;
  std::vector<double> m_columnSums;
  double m_dTotal = 0.0;
  int32_t m_nEffectiveRows;
  int32_t m_nEffectiveColumns;
  // The sum of squared residuals while computing, then the threshold
  // deviation.
  double m_dDeviation = 0.0;
};

// Clears the floating-point status and keeps the control state (rounding
// and trapped exceptions), put back on leaving when it was changed.
class FloatControlGuard {
public:
  FloatControlGuard();
  ~FloatControlGuard();
  FloatControlGuard(const FloatControlGuard &) = delete;
  FloatControlGuard &operator=(const FloatControlGuard &) = delete;

private:
  int m_nRounding;
  int m_nTrapped;
};

// One quiet NaN for the cells that hold no number.
double GetQuietNaN();

// The highlighter the exception driver works with. Tests put a maker of
// their own in place (null restores the plain one) and get the previous
// maker back.
using ExceptionHighlighterMaker = DmExceptionHighlighter *(*)(int nRows, int nColumns, double dThreshold);
ExceptionHighlighterMaker SetExceptionHighlighterMaker(ExceptionHighlighterMaker pMaker);
DmExceptionHighlighter *NewExceptionHighlighter(int nRows, int nColumns, double dThreshold);
