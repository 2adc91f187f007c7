// MDX cell queries: the statement built from the client's axis lists, run
// through the connection's command object, and the dataset read back into
// one result record per cell of the lists' cross product.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "zrds/ZrdsDriver.h"
#include "ZrdsplDatabase.h"
#include "oledb.h"
#include "wintypes.h"

// The most cells one query may have: the cell count is 16-bit.
constexpr size_t ZRDSPL_MAX_QUERY_CELLS = 0xFFFF;

// The cells of the cross product of the axis lists, counted no further than
// one past ZRDSPL_MAX_QUERY_CELLS.
size_t zrdsplQueryCellCount(const ZRDS_ID *const *axes);

class CZRDSPLVQuery {
 public:
  CZRDSPLVQuery(CZRDSPLDatabase *database, const ZRDS_ID *const *axes);
  ~CZRDSPLVQuery();
  CZRDSPLVQuery(const CZRDSPLVQuery &) = delete;
  CZRDSPLVQuery &operator=(const CZRDSPLVQuery &) = delete;

  // Each returns an HRESULT; called in this order.
  HRESULT m_PrintQueryContext();
  HRESULT m_GenerateQuery();
  HRESULT m_FetchCellValue(ZRDS_RESULT *results);

  std::string m_command = "\nSELECT \n";
  std::string m_where = "\nWHERE  \n(\n";
  WORD m_nCells = 1;
  SHORT m_nCrossJoinsOpened = 0;
  const ZRDS_ID *const *m_pAxes;
  SHORT m_nAxesWritten = 0;
  SHORT m_nSlicers = 0;
  SHORT m_nAxisNumber = 0;
  SHORT m_nCrossJoins = 0;
  LONG m_bNoIntersection = 0;
  CZRDSPLDatabase *m_pDatabase;
  vqole::ComPtr<vqole::IMDDataset> m_pIMDDataset;

 private:
  // The category's name in the statement; false (logged) for a category
  // that has none, such as a level.
  bool MdxName(const CZRDSPLObject &category, std::string *name) const;
  // Adds the category's list's dimension to the table of dimensions used;
  // a second list over one dimension means the members never intersect.
  void TestIntersection(const ZRDS_ID *list, const CZRDSPLObject &first, std::vector<DWORD> &used);
  // Closes the set of the list that goes to an axis.
  void CloseAxisSet(std::string &axis, bool &parenthesisOpen);
};

// The failing-call lines a dataset reader logs, by the routine that calls it.
struct ZRDSPL_CELL_READ_LINES {
  const char *module;
  int bindings, cellValue, queryAccessor, releaseAccessor;
};

// Reads the VALUE of every cell of the dataset, in ordinal order, converted
// with the settings, and hands it to `take`. `cells` is the count the caller
// can take: a dataset of another count fails (E_FAIL) before any cell is
// read. Returns S_OK or the failing HRESULT.
HRESULT zrdsplReadCellValues(vqole::IMDDataset *dataset, const ZRDSPL_CELL_SETTINGS &settings, size_t cells,
                             const ZRDSPL_CELL_READ_LINES &lines, int depth,
                             const std::function<void(size_t, const ZRDS_RESULT &)> &take);

// The number of cells of a dataset: the product of the coordinate counts of
// every axis but the slicer; the HRESULT of GetAxisInfo.
HRESULT zrdsplDatasetCellCount(vqole::IMDDataset *dataset, size_t *cells);

// Reads every cell of the query's dataset into consecutive results, `cells`
// of them; 3 without a driver behind the database.
HRESULT FetchCellValue(CZRDSPLDatabase *database, vqole::IMDDataset *dataset, ZRDS_RESULT *results, size_t cells);

// An empty cell as the settings read it.
void zrdsplEmptyCell(const ZRDSPL_CELL_SETTINGS &settings, ZRDS_RESULT *result);
