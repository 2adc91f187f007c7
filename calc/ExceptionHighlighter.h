// The arithmetic of automatic exception highlighting over a plain grid of
// doubles: which cells stand out high or low from what the rest of the grid
// leads one to expect. The statistics are not computed here yet: every cell
// ends without an exception. The operations are virtual so that the
// cross-tab model's tests can script flags.
#pragma once

#include <vector>

#include "ObjectRoot.h"
#include "wintypes.h"

class DmExceptionHighlighter : public CObject {
public:
  enum : int { FLAG_NONE = 0, FLAG_HIGH = 1, FLAG_LOW = 2 };

  // Allocates the value and flag grids, zeroed. When memory runs out the
  // debug trace is told and the exception passes on.
  DmExceptionHighlighter(int nRows, int nColumns, double dThreshold);
  ~DmExceptionHighlighter() override = default;
  DmExceptionHighlighter(const DmExceptionHighlighter &) = delete;
  DmExceptionHighlighter &operator=(const DmExceptionHighlighter &) = delete;

  // The caller stays within the grid; NaN marks a cell without a number.
  virtual void SetValue(int nRow, int nColumn, double dValue);
  // Type 0 the grid as a whole, 1 series along each row, 2 along each
  // column. Nothing is computed yet: every flag stays 0. True.
  virtual bool ComputeExceptions(int nType);

  BOOL IsHighException(int nRow, int nColumn) const { return Flag(nRow, nColumn) == FLAG_HIGH; }
  BOOL IsLowException(int nRow, int nColumn) const { return Flag(nRow, nColumn) == FLAG_LOW; }
  BOOL IsNoException(int nRow, int nColumn) const { return Flag(nRow, nColumn) == FLAG_NONE; }

  int GetRows() const { return m_nRows; }
  int GetColumns() const { return m_nColumns; }
  double GetThreshold() const { return m_dThreshold; }
  double GetValue(int nRow, int nColumn) const { return m_values[Index(nRow, nColumn)]; }

protected:
  void SetFlag(int nRow, int nColumn, int nFlag) { m_flags[Index(nRow, nColumn)] = nFlag; }
  int Flag(int nRow, int nColumn) const { return m_flags[Index(nRow, nColumn)]; }
  size_t Index(int nRow, int nColumn) const { return size_t(nRow) * size_t(m_nColumns) + size_t(nColumn); }

private:
  int32_t m_nRows;
  int32_t m_nColumns;
  double m_dThreshold;
  std::vector<double> m_values;
  std::vector<int32_t> m_flags;
};

// One quiet NaN for the cells that hold no number.
double GetQuietNaN();

// The highlighter the exception driver works with. Tests put a maker of
// their own in place (null restores the plain one) and get the previous
// maker back.
using ExceptionHighlighterMaker = DmExceptionHighlighter *(*)(int nRows, int nColumns, double dThreshold);
ExceptionHighlighterMaker SetExceptionHighlighterMaker(ExceptionHighlighterMaker pMaker);
DmExceptionHighlighter *NewExceptionHighlighter(int nRows, int nColumns, double dThreshold);
