// The zero check: which rows and columns of a client's crosstab hold only
// empty (and, when asked, zero) cells. The requested tuples are put in a
// canonical dimension order, the provider is asked for the non-empty ones
// with one NON EMPTY statement, the cells of what came back are read when
// zeros count too, and every requested tuple that did not come back is
// marked.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "zrds/ZrdsDriver.h"
#include "ZrdsplDatabase.h"
#include "oledb.h"
#include "wintypes.h"

// A pair of tuple matrices, one per axis. A row of a matrix is a tuple in
// canonical order: one slot per dimension of the axis, in ascending order of
// dimension id, holding the tuple's category of that dimension or, when
// neither the tuple nor the context has one, the dimension id itself (the id
// of its root category). An axis without tuples has no rows.
struct ZRDSPL_TUPLE_MATRICES {
  DWORD rowCount = 0, rowWidth = 0, columnCount = 0, columnWidth = 0;
  std::vector<std::vector<DWORD>> rows, columns;
};

// The axes a zero check looks at.
constexpr DWORD ZRDSPL_ZC_ROWS = 1, ZRDSPL_ZC_COLUMNS = 2, ZRDSPL_ZC_BOTH = 3;

// The tuples of both axes (each a run of category ids ended by 0, `count`
// of them) in canonical order, completed from the context. 0 done, 2 a
// category lookup failed, 3 too many dimensions or out of memory; on
// failure the matrices are left empty.
WORD zrdsplBuildTupleMatrices(WORD connection, ZRDS_HDRV driver, const ZRDS_ID *context, DWORD rowCount,
                              const ZRDS_ID *rowTuples, DWORD columnCount, const ZRDS_ID *columnTuples,
                              ZRDSPL_TUPLE_MATRICES *matrices);

// Flags every requested tuple of the axes the type names that has no equal
// among the result's: 1 suppress, 0 keep. Flags are written only for the
// requested tuples. 0, or 3 for null arguments, another type, or widths that
// differ.
WORD zrdsplMarkSuppressed(DWORD type, const ZRDSPL_TUPLE_MATRICES *request, const ZRDSPL_TUPLE_MATRICES *result,
                          ZRDS_ZERO_RESULT *flags);

// Empties both matrices; 3 for a null argument.
WORD zrdsplFreeTupleMatrices(ZRDSPL_TUPLE_MATRICES *matrices);

class CZRDSPLDriver;

class CZRDSPLZeroCheck {
 public:
  CZRDSPLZeroCheck(WORD connection, ZRDS_HDRV handle, DWORD type);
  ~CZRDSPLZeroCheck();
  CZRDSPLZeroCheck(const CZRDSPLZeroCheck &) = delete;
  CZRDSPLZeroCheck &operator=(const CZRDSPLZeroCheck &) = delete;

  WORD GetStatus() const { return m_nRunStatus; }
  // The axes checked: those of the request that have tuples.
  void SetType(DWORD type) { m_nType = type; }
  // The suffix of the ini section the check's settings are read from.
  std::string GetIniSectionName() const;
  WORD BuildRequestMatrices(const ZRDS_ID *context, DWORD rowCount, const ZRDS_ID *rowTuples, DWORD columnCount,
                            const ZRDS_ID *columnTuples);
  // The statement of the requested tuples, NON EMPTY on each axis when
  // `empty` is set; 0 or 3.
  WORD BuildMDX(bool empty, std::string *statement);
  WORD ExecuteMDX(const std::string &statement);
  WORD GetResults();
  WORD SuppressRealZeroes();
  WORD MarkSuppressed(ZRDS_ZERO_RESULT *flags);

  ZRDSPL_TUPLE_MATRICES m_request, m_result;

 private:
  struct RootName {
    DWORD categoryId;
    DWORD dimensionId;
  };
  // The MDX name of a category of a requested tuple; false when the tuple
  // is left out of the set. Fails (m_nRunStatus 3) for a category that
  // names no member.
  bool TupleName(DWORD id, std::string *name, bool *failed);
  WORD Fail(const char *line);
  WORD GetAxisElem(int axis, vqole::IRowset *rowset, size_t capacity, std::vector<DWORD> &buffer, DWORD *count);
  bool FindCategoryByName(const std::string &name, DWORD *id) const;
  bool CompleteTuple(const std::vector<DWORD> &order, std::vector<DWORD> &buffer, size_t start, size_t capacity);
  HRESULT GetCrosstab(size_t cells, DWORD rows, DWORD columns, std::vector<std::vector<BYTE>> &zero);
  void ClearZeroTuples(DWORD rows, DWORD columns, const std::vector<std::vector<BYTE>> &zero);

  ZRDSPL_CELL_SETTINGS m_settings{};
  WORD m_nConnection;
  ZRDS_HDRV m_hDriver;
  CZRDSPLDriver *m_pDriver;
  CZRDSPLDatabase *m_pDatabase = nullptr;
  vqole::ComPtr<vqole::IMDDataset> m_pIMDDataset;
  const ZRDS_ID *m_pContext = nullptr;
  DWORD m_nType;
  WORD m_nRunStatus = 0;
  std::map<std::string, RootName> m_pRootNames;
};
