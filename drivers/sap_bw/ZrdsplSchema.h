// The schema-rowset reader's plain functions: the row layout every column is
// bound with, and the bracketing of names in MDX text.
#pragma once

#include <string>
#include <vector>

#include "oledb.h"
#include "wintypes.h"

// Rows fetched per GetNextRows.
constexpr vqole::DBROWCOUNT NUMROWS_CHUNK = 64;
// A maximum count that means no limit.
constexpr WORD ZRDSPL_MAX_CHILD_RETRIEVE = 0xFFFE;

// What binding every column of a rowset or dataset hands out: the column
// information and its names buffer (freed with the record), the bindings of
// the columns the accessor covers, the accessor and the row size.
struct ZRDSPL_BOUND_COLUMNS {
  ZRDSPL_BOUND_COLUMNS() = default;
  ~ZRDSPL_BOUND_COLUMNS() {
    vqole::CoTaskMemFree(info);
    vqole::CoTaskMemFree(names);
  }
  ZRDSPL_BOUND_COLUMNS(const ZRDSPL_BOUND_COLUMNS &) = delete;
  ZRDSPL_BOUND_COLUMNS &operator=(const ZRDSPL_BOUND_COLUMNS &) = delete;

  vqole::DBCOLUMNINFO *info = nullptr;
  vqole::OLECHAR *names = nullptr;
  vqole::DBORDINAL columns = 0;
  std::vector<vqole::DBBINDING> bindings;
  vqole::DBCOUNTITEM bound = 0;
  vqole::HACCESSOR accessor = 0;
  vqole::DBLENGTH rowSize = 0;
};

// Room given to a column's text: by its type, the provider's size capped, or
// the most when the size is unknown.
vqole::DBLENGTH zrdsplColumnMaxLength(vqole::DBTYPE type, vqole::DBLENGTH columnSize);

// Binds every column as text, one block after the other: length at +0,
// status at +4, text from +10, the next block at the next multiple of 8.
// Returns the row size.
vqole::DBLENGTH zrdsplLayoutColumns(const vqole::DBCOLUMNINFO *columns, vqole::DBORDINAL count,
                                    std::vector<vqole::DBBINDING> &bindings);

// Appends "[", the name with every "]" doubled, and "]".
void zrdsplAppendBracketed(std::string &mdx, const char *name);
