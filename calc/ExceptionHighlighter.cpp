#include "ExceptionHighlighter.h"

#include <limits>
#include <new>

DmExceptionHighlighter::DmExceptionHighlighter(int nRows, int nColumns, double dThreshold)
    : m_nRows(nRows > 0 ? nRows : 0), m_nColumns(nColumns > 0 ? nColumns : 0), m_dThreshold(dThreshold) {
  try {
    m_values.assign(size_t(m_nRows) * size_t(m_nColumns), 0.0);
    m_flags.assign(size_t(m_nRows) * size_t(m_nColumns), FLAG_NONE);
  } catch (const std::bad_alloc &) {
    DebugTrace("DmExceptionHighlighter::Constructor: no more memory\n");
    throw;
  }
}

void DmExceptionHighlighter::SetValue(int nRow, int nColumn, double dValue) { m_values[Index(nRow, nColumn)] = dValue; }

bool DmExceptionHighlighter::ComputeExceptions(int) { return true; }

double GetQuietNaN() {
  static const double kNaN = std::numeric_limits<double>::quiet_NaN();
  return kNaN;
}

static DmExceptionHighlighter *NewPlainHighlighter(int nRows, int nColumns, double dThreshold) {
  return new DmExceptionHighlighter(nRows, nColumns, dThreshold);
}

static ExceptionHighlighterMaker g_pMaker = NewPlainHighlighter;

ExceptionHighlighterMaker SetExceptionHighlighterMaker(ExceptionHighlighterMaker pMaker) {
  ExceptionHighlighterMaker pPrevious = g_pMaker;
  g_pMaker = pMaker ? pMaker : NewPlainHighlighter;
  return pPrevious;
}

DmExceptionHighlighter *NewExceptionHighlighter(int nRows, int nColumns, double dThreshold) {
  return g_pMaker(nRows, nColumns, dThreshold);
}
