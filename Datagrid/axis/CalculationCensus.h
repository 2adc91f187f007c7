// The calculated members a report's axes show, noted before a change of the
// axes (a switch of mode) and held against those they show after it: each
// calculation that went is named in a warning, so that none is lost without
// a word, whatever layout lost it.
#pragma once

#include <map>
#include <string>

#include "CategoryExpression.h"
#include "wintypes.h"

class CZRDatagrid;

class CCalculationCensus {
public:
  // Notes every calculated member of the grid's axes. Each expression is
  // held, so that it can still be named once its member is gone.
  explicit CCalculationCensus(CZRDatagrid &grid);
  ~CCalculationCensus();
  CCalculationCensus(const CCalculationCensus &) = delete;
  CCalculationCensus &operator=(const CCalculationCensus &) = delete;

  int GetCount() const { return int(m_noted.size()); }
  // One warning "<what> drops <name>: <why>" for each noted calculation the
  // axes no longer show, in the order of their ids; the number of them.
  int WarnOfDropped(const char *pszWhat, const char *pszWhy);

  // "T3 (France + Canada)": the saved id of the expression and, after it,
  // its top operation over the names of its operands (an operation inside
  // it shows as "(...)"), cut short past a few operands; the id alone when
  // the expression has no saved form.
  static std::string Describe(CZRDatagrid &grid, CZRRawBuffer &stream);

private:
  CZRDatagrid &m_grid;
  // Each calculation's expression, by the serial id of its stream.
  std::map<DWORD, CZRCategoryExpression *> m_noted;
};
