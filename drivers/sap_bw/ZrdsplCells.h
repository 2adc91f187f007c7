// Running an MDX statement and reading the cells of its dataset: the
// statement's execution, the cell bindings, and a cell's value taken out of
// the row and converted into a result record.
#pragma once

#include <string>
#include <vector>

#include "zrds/ZrdsRecords.h"
#include "ZrdsplDatabase.h"
#include "ZrdsplSchema.h"
#include "oledb.h"
#include "wintypes.h"

// One slot of a cell row per column: length at +0, status at +4, the VARIANT
// at +10.
constexpr size_t ZRDSPL_CELL_SLOT = 32;
constexpr size_t ZRDSPL_CELL_STATUS_AT = 4;
constexpr size_t ZRDSPL_CELL_VALUE_AT = 10;
static_assert(ZRDSPL_CELL_VALUE_AT + sizeof(vqole::VARIANT) <= ZRDSPL_CELL_SLOT);
// The most columns of a cell row that are bound.
constexpr size_t ZRDSPL_MAX_CELL_COLUMNS = 100;

// Sets the statement in the MDX dialect and executes it for a dataset.
// Returns the failing or final HRESULT; *dataset is null on failure.
HRESULT zrdsplExecCommand(vqole::ICommandText *command, const std::string &statement, vqole::IMDDataset **dataset);

// Binds every column of the dataset's cells as a VARIANT, one slot each, and
// creates the accessor. On failure nothing is left bound.
HRESULT GetColumnBindingsDataset(vqole::IMDDataset *dataset, ZRDSPL_BOUND_COLUMNS &bound);

// Copies the VARIANT of the column whose slot starts at `column` into
// *value (a copy of its own) by the column's status: 0 taken (the value
// stays empty for a null or empty cell), 1 unsuitable.
WORD zrdsplGetCellValue(const BYTE *column, const vqole::DBBINDING *bindings, size_t index, vqole::VARIANT *value);

// Frees what the VARIANT of a slot holds and clears it.
void zrdsplClearCellSlot(BYTE *column);

// Converts values[index] into a result record; 3 when the values or the
// result are missing, else 0 (the outcome is in the record's status).
WORD zrdsplConvertCellValue(const ZRDSPL_CELL_SETTINGS *settings, vqole::VARIANT *values, size_t index,
                            ZRDS_RESULT *result);
