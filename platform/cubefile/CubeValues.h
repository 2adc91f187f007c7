// The facts of a cube held in memory and the aggregation of tuples over
// them. The cube-file source fills a FactStore once from its tables; every
// value of the data servers is computed here.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "CubeSource.h"

namespace zrds {

// A calculated measure's formula in postfix: operands are measure ids or
// numbers; operators + - * / and unary minus.
struct FormulaStep {
  enum Kind : uint8_t { kMeasure, kNumber, kAdd, kSub, kMul, kDiv, kNeg } kind;
  DWORD measure = 0;
  double number = 0.0;
};

struct MeasureDef {
  DWORD id = 0;
  WORD aggregation = 0;
  int column = -1;      // stored measures: their values column in the store
  bool money = false;   // converted into the display currency
  bool integer = false; // its column holds whole numbers only
  std::vector<FormulaStep> formula;  // calculated measures
};

// Parses a formula over measure names (longest name first at each place):
// numbers, names, + - * /, unary minus and brackets. Empty text and a
// malformed formula give a SourceError naming the measure.
std::vector<FormulaStep> ParseFormula(const std::string &measureName, const std::string &text,
                                      const std::vector<std::pair<std::string, DWORD>> &names);

class FactStore {
 public:
  // The dimensions other than the measures dimension, in cube order.
  void SetDimensions(std::vector<DWORD> dimensions);
  size_t DimensionCount() const { return leafIndex_.size(); }
  // Appends a fact row: one leaf id per dimension, one value per stored
  // column.
  void AddRow(const DWORD *leaves, const double *values);
  void SetColumnCount(size_t columns) { columns_.assign(columns, {}); }
  size_t RowCount() const { return rows_; }
  void AddRelation(DWORD parent, DWORD child) { children_[parent].push_back(child); }
  void AddCategory(DWORD id, DWORD dimension) { dimensionOf_[id] = dimension; }
  DWORD DimensionOf(DWORD id) const {
    auto it = dimensionOf_.find(id);
    return it == dimensionOf_.end() ? 0 : it->second;
  }
  void AddMeasure(const MeasureDef &m) { measures_[m.id] = m; }
  void SetRate(DWORD currency, double rate) { rates_[currency] = rate; }
  void SetDefaultCurrency(DWORD currency) { defaultCurrency_ = currency; }
  // Refuses formulas that name a measure the cube does not have or that
  // refer to themselves through other measures.
  void CheckFormulas() const;

  std::vector<TupleValue> Values(const std::vector<Tuple> &tuples, const std::map<DWORD, DWORD> &displayCurrency) const;

  std::vector<TupleValue> AxisValues(const AxisRequest &request, const std::map<DWORD, DWORD> &displayCurrency) const;
  // The most cells an axis request may ask for with `columns` stored columns.
  static size_t MaxAxisCells(size_t columns);

  // Indexes the rows by leaf; after the last AddRow, before Values.
  void Finish();

  // Bytes a row of this shape takes in memory, its index included.
  static size_t RowBytes(size_t dimensions, size_t columns) { return dimensions * 8 + columns * 8; }

 private:
  struct Accumulator;
  struct Sums;
  std::vector<uint32_t> Leaves(size_t dimension, DWORD id) const;
  void ValuesOfChunk(const std::vector<Tuple> &tuples, size_t first, size_t count,
                     const std::map<DWORD, DWORD> &displayCurrency, std::vector<TupleValue> &out) const;
  double Rate(DWORD measure, const std::map<DWORD, DWORD> &displayCurrency) const;
  // `aggregation` 0: each stored measure by its own code.
  TupleValue MeasureValue(DWORD measure, const Accumulator &acc, double rate, int depth, WORD aggregation = 0) const;

  std::vector<DWORD> dimensions_;
  std::vector<std::unordered_map<DWORD, uint32_t>> leafIndex_;  // per dimension: leaf id -> dense index
  std::vector<std::vector<uint32_t>> rowLeaf_;                  // per dimension, per row
  // Per dimension, the rows of each leaf: rows of leaf l are
  // leafRows_[d][leafStart_[d][l] .. leafStart_[d][l + 1]).
  std::vector<std::vector<uint32_t>> leafStart_, leafRows_;
  std::vector<DWORD> lastLeaf_;
  std::vector<uint32_t> lastIndex_;
  std::vector<std::vector<double>> columns_;                    // per stored column, per row
  size_t rows_ = 0;
  std::unordered_map<DWORD, std::vector<DWORD>> children_;       // every relation
  std::unordered_map<DWORD, DWORD> dimensionOf_;                  // category -> dimension
  std::map<DWORD, MeasureDef> measures_;
  std::map<DWORD, double> rates_;
  DWORD defaultCurrency_ = 0;
};

}  // namespace zrds
