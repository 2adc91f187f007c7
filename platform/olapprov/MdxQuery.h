// A parsed MDX statement evaluated over a cube: its axes resolved to tuples
// of members, its cells computed through the cube layer's axis value call
// (one pass over the facts per measure the statement names, never one per
// cell).
#pragma once

#include <string>
#include <vector>

#include "CubeSource.h"
#include "Mdx.h"
#include "OlapModel.h"

namespace olapprov {

// The most cells one statement may ask for.
constexpr size_t kMaxCells = 1000000;

enum class CellProperty { kOrdinal, kValue, kFormattedValue, kFormatString };

struct Cell {
  BYTE status = ZRDS_CELL_NOT_AVAILABLE;  // 1 value, 2 empty, 3 division by zero, 4 overflow, 8 error
  double value = 0.0;
  bool integer = false;  // VALUE is a VT_I4
  int measure = -1;      // index into the model's measures
};

struct QueryAxis {
  std::vector<int> dimensions;           // of the model, in tuple order
  std::vector<std::vector<int>> tuples;  // member indexes
};

struct QueryResult {
  std::vector<QueryAxis> axes;  // AXIS(0) first
  QueryAxis slicer;             // every dimension on no axis, one tuple
  std::vector<CellProperty> properties;  // CELL_ORDINAL first
  std::vector<Cell> cells;               // by ordinal, AXIS(0) fastest
};

// Runs the statement; ProviderError (DB_E_ERRORSINCOMMAND) for a statement
// that cannot be answered, saying why.
QueryResult RunMdx(const MdxStatement &statement, const CubeModel &model, zrds::CubeSource &source,
                   int supportedAxes);

// The error text VALUE and FORMATTED_VALUE hold for a cell status other than
// a value or an empty cell.
const char *CellErrorText(BYTE status);
// A value in a measure's format text ("#,##0.00", "0.0%", "#,##0" ...):
// grouping, decimals, a percent sign, literal text around the number.
std::string FormatValue(double value, const std::string &format);

}  // namespace olapprov
