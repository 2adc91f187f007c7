// The rows and columns a report's axes show, noted before a change of the
// axes (a switch of mode) and held against those they show after it: each
// calculation, custom set and category that went is named in a warning, so
// that none is lost without a word, whatever layout lost it.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "CategoryExpression.h"
#include "wintypes.h"

class CStandardReporting;
class CTreeMember;
class CZRDatagrid;

class CCalculationCensus {
public:
  // The why of each warning, by what went.
  struct Reasons {
    const char *pszCalculation;
    const char *pszSet;
    // A set's calculation no saved expression holds.
    const char *pszSetCalculation;
    // A set whose key names no saved query: only its place stands.
    const char *pszUnqueriedSet;
    const char *pszCategory;
  };

  // Notes every calculated member of the grid's axes, every member a custom
  // set of `pSets` placed, every place a set whose query is missing holds
  // and every category shown. Each expression is held, so that it can still
  // be named once its member is gone.
  CCalculationCensus(CZRDatagrid &grid, CStandardReporting *pSets);
  ~CCalculationCensus();
  CCalculationCensus(const CCalculationCensus &) = delete;
  CCalculationCensus &operator=(const CCalculationCensus &) = delete;

  int GetCount() const { return int(m_noted.size()); }
  // One warning "<what> drops <name>: <why>" for each noted calculation the
  // axes no longer show, in the order of their ids; then one "<what> drops
  // the set <labels>: <why>" for each set with members no longer shown,
  // naming those (a set's calculations no saved expression holds apart,
  // with their own why); then one for each category an axis no longer
  // shows; then "<what> leaves the <axis> empty: <why>" for each axis that
  // held members and holds none. The number of them.
  int WarnOfDropped(const char *pszWhat, const Reasons &why);

  // Whether the member's calculation has no saved form: a set's operation
  // over its members that the set's own element alone saves (a rank, an
  // intersection), so that no report without the set can hold it.
  static BOOL HoldsUnsavableCalculation(CTreeMember *pMember);

  // "T3 (France + Canada)": the saved id of the expression and, after it,
  // its top operation over the names of its operands (an operation inside
  // it shows as "(...)"), cut short past a few operands; the id alone when
  // the expression has no saved form.
  static std::string Describe(CZRDatagrid &grid, CZRRawBuffer &stream);

private:
  // A member a custom set placed, or a category an axis shows.
  struct Row {
    int axis;
    DWORD id;  // the serial id of a calculation's stream, else the cube id
    BOOL bCalculation;
    BYTE setEntry;  // one more than the set's query key; 0 outside a set
    std::string label;  // a set's row's; a category's is the cube's
    BOOL bUnsavable;    // a set's calculation no saved expression holds
    BOOL bPlaceholder;  // the place of a set whose query is missing
  };

  CZRDatagrid &m_grid;
  // Each calculation's expression, by the serial id of its stream.
  std::map<DWORD, CZRCategoryExpression *> m_noted;
  // In axis order, each once.
  std::vector<Row> m_rows;
  // The members each axis held.
  int m_nMembers[3] = {0, 0, 0};
};
