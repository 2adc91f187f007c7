/*
 * Keeps the facts in columns and computes cell values from them, with formulas parsed into postfix
 * steps. Loading sets the dimensions, adds the rows and then calls Finish, which groups the rows
 * by leaf for the value calls. Values marks by bit masks which tuples a row belongs to, while
 * AxisValues works out cell positions from strides; both gather into Sums and pass each cell that
 * has rows to MeasureValue. CheckFormulas has to pass before that, because the evaluation recurses
 * through the measures and does not look for circles itself.
 */
#include "CubeValues.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <set>
#include <tuple>

namespace zrds {
namespace {

// Tuples share a pass over the facts in chunks of this many, so that the
// per-leaf tuple masks stay small whatever a request holds.
constexpr size_t kChunk = 512;
// Bounds the parser's recursion, which follows the nesting of the text.
constexpr int kMaxFormulaDepth = 64;

// A recursive descent parser that writes each operator after its operands: "A+B*2" becomes A, B,
// 2, multiply, add. The evaluation then needs only a stack and no precedence rules.
class FormulaParser {
 public:
  FormulaParser(const std::string &measure, const std::string &text,
                const std::vector<std::pair<std::string, DWORD>> &names)
      : measure_(measure), text_(text), names_(names) {
    // Longer names come first, so that with measures "Sales" and "Sales Tax" the text "Sales Tax"
    // is not read as "Sales" followed by a stray rest.
    std::sort(names_.begin(), names_.end(),
              [](const auto &a, const auto &b) { return a.first.size() > b.first.size(); });
  }

  std::vector<FormulaStep> Parse() {
    Sum(0);
    Blanks();
    // Sum stops at the first thing it cannot continue with, so text left over, as in "A B" or
    // "A)", is an error.
    if (pos_ != text_.size()) Fail("unexpected '" + text_.substr(pos_, 10) + "'");
    return out_;
  }

 private:
  [[noreturn]] void Fail(const std::string &what) const {
    throw SourceError("the cube file is refused: the formula of measure '" + measure_ + "' (" + text_ +
                      "): " + what);
  }
  void Blanks() {
    while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
  }
  // Blanks are skipped even when the character does not match, so a caller can test several
  // characters in turn.
  bool Take(char c) {
    Blanks();
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  // Sums over products, products over unary terms; both left-associative.
  void Sum(int depth) { Binary(depth, true); }
  // One body serves both levels of precedence: a sum's operands are products, a product's are
  // unary terms. Writing the operator inside the loop makes it left-associative, so "8-3-2" gives
  // 8, 3, subtract, 2, subtract, which is 3.
  void Binary(int depth, bool sum) {
    auto operand = [&] { sum ? Binary(depth, false) : Unary(depth); };
    operand();
    for (;;) {
      FormulaStep::Kind kind;
      if (Take(sum ? '+' : '*'))
        kind = sum ? FormulaStep::kAdd : FormulaStep::kMul;
      else if (Take(sum ? '-' : '/'))
        kind = sum ? FormulaStep::kSub : FormulaStep::kDiv;
      else
        return;
      operand();
      out_.push_back({kind});
    }
  }
  void Unary(int depth) {
    // The depth grows with brackets and minus signs only; a long chain such as "A+A+A" is handled
    // by the loop and stays at one depth.
    if (depth > kMaxFormulaDepth) Fail("nested too deeply");
    if (Take('-')) {
      // The minus takes just the next unary term, so "-A*B" is (-A)*B.
      Unary(depth + 1);
      out_.push_back({FormulaStep::kNeg});
      return;
    }
    if (Take('(')) {
      Sum(depth + 1);
      if (!Take(')')) Fail("a bracket is not closed");
      return;
    }
    Blanks();
    if (pos_ < text_.size() && (std::isdigit(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '.')) {
      const char *start = text_.c_str() + pos_;
      char *end = nullptr;
      double v = std::strtod(start, &end);
      // A lone "." moves the end nowhere, and a number too large for a double comes back infinite;
      // both are refused.
      if (end == start || !std::isfinite(v)) Fail("a number is not well formed");
      pos_ += static_cast<size_t>(end - start);
      out_.push_back({FormulaStep::kNumber, 0, v});
      return;
    }
    for (const auto &[name, id] : names_) {
      if (!name.empty() && text_.compare(pos_, name.size(), name) == 0) {
        pos_ += name.size();
        out_.push_back({FormulaStep::kMeasure, id});
        return;
      }
    }
    Fail(pos_ < text_.size() ? "no measure is named at '" + text_.substr(pos_, 20) + "'" : "it ends early");
  }

  std::string measure_, text_;
  std::vector<std::pair<std::string, DWORD>> names_;
  size_t pos_ = 0;
  std::vector<FormulaStep> out_;
};

bool KnownAggregation(WORD code) {
  return code == ZRDS_AGG_SUM || code == ZRDS_AGG_COUNT || code == ZRDS_AGG_MIN || code == ZRDS_AGG_MAX ||
         code == ZRDS_AGG_AVERAGE;
}

}  // namespace

std::vector<FormulaStep> ParseFormula(const std::string &measureName, const std::string &text,
                                      const std::vector<std::pair<std::string, DWORD>> &names) {
  return FormulaParser(measureName, text, names).Parse();
}

// What one tuple gathered in the pass: rows matched and, per stored column,
// sum, minimum and maximum.
struct FactStore::Accumulator {
  uint64_t rows = 0;
  // These point into the arrays of a Sums, indexed by stored column, and hold only while that Sums
  // lives and keeps its size.
  const double *sum = nullptr, *min = nullptr, *max = nullptr;
};

// The accumulators of many cells, every stored column each.
struct FactStore::Sums {
  Sums(size_t cells, size_t columnCount)
      : columns(columnCount), rows(cells, 0), sum(cells * columns, 0.0), min(cells * columns, HUGE_VAL),
        max(cells * columns, -HUGE_VAL) {}
  void Add(size_t cell, const std::vector<std::vector<double>> &values, size_t row) {
    ++rows[cell];
    for (size_t c = 0; c < columns; ++c) {
      double v = values[c][row];
      // A cell's columns lie side by side: with 3 columns, column 1 of cell 2 is at 2 * 3 + 1 = 7.
      size_t k = cell * columns + c;
      sum[k] += v;
      min[k] = std::min(min[k], v);
      max[k] = std::max(max[k], v);
    }
  }
  // By pointer, not element: a cube of calculated measures alone has no
  // stored column to refer to.
  Accumulator At(size_t cell) const {
    return {rows[cell], sum.data() + cell * columns, min.data() + cell * columns, max.data() + cell * columns};
  }
  // What one cell takes in memory.
  static size_t CellBytes(size_t columns) { return 8 + columns * 24; }

  // Has to stay declared before the arrays, because members are initialised in this order and the
  // constructor sizes the arrays from it.
  size_t columns;
  std::vector<uint64_t> rows;
  std::vector<double> sum, min, max;
};

// Belongs before the first row: it empties the leaf lists but leaves the value columns and the row
// count as they are.
void FactStore::SetDimensions(std::vector<DWORD> dimensions) {
  dimensions_ = std::move(dimensions);
  leafIndex_.assign(dimensions_.size(), {});
  rowLeaf_.assign(dimensions_.size(), {});
}

// Expects one leaf per dimension in the order of SetDimensions, and one value per stored column.
void FactStore::AddRow(const DWORD *leaves, const double *values) {
  if (lastLeaf_.size() != leafIndex_.size()) {
    lastLeaf_.assign(leafIndex_.size(), 0);
    // The marker for no leaf yet is kept in the index, since an id cannot be told from a real one
    // by its value.
    lastIndex_.assign(leafIndex_.size(), UINT32_MAX);
  }
  for (size_t d = 0; d < leafIndex_.size(); ++d) {
    // Facts come in key order, so a dimension's leaf often repeats.
    if (lastIndex_[d] == UINT32_MAX || lastLeaf_[d] != leaves[d]) {
      auto &index = leafIndex_[d];
      auto it = index.find(leaves[d]);
      // The size is read before the insertion, so the leaves of a dimension are numbered 0, 1, 2
      // in order of first appearance. The arrays by leaf rely on these numbers having no gaps.
      if (it == index.end()) it = index.emplace(leaves[d], static_cast<uint32_t>(index.size())).first;
      lastLeaf_[d] = leaves[d];
      lastIndex_[d] = it->second;
    }
    rowLeaf_[d].push_back(lastIndex_[d]);
  }
  for (size_t c = 0; c < columns_.size(); ++c) columns_[c].push_back(values[c]);
  ++rows_;
}

// A counting sort per dimension. Rows on leaves 1, 0, 1 give the starts 0, 1, 3 and the row list
// 1, 0, 2: leaf 0 owns the first entry, leaf 1 the other two. It has to run after the last row, as
// the value calls use these lists.
void FactStore::Finish() {
  leafStart_.assign(leafIndex_.size(), {});
  leafRows_.assign(leafIndex_.size(), {});
  for (size_t d = 0; d < leafIndex_.size(); ++d) {
    std::vector<uint32_t> &start = leafStart_[d];
    // One entry more than there are leaves, so the end of the last leaf can be read like the
    // others.
    start.assign(leafIndex_[d].size() + 1, 0);
    for (uint32_t leaf : rowLeaf_[d]) ++start[leaf + 1];
    for (size_t l = 1; l < start.size(); ++l) start[l] += start[l - 1];
    // A copy serves as the write positions, because the starts themselves must survive.
    std::vector<uint32_t> next(start.begin(), start.end() - 1);
    leafRows_[d].resize(rows_);
    // Rows are taken in ascending order, so each leaf's list is ascending too; AxisValues relies
    // on that when it skips its sort for a single leaf.
    for (size_t r = 0; r < rows_; ++r) leafRows_[d][next[rowLeaf_[d][r]]++] = static_cast<uint32_t>(r);
  }
}

// Establishes what MeasureValue takes for granted: each measure has a column or a formula, each
// measure a formula names exists, and no chain of formulas returns to its start.
void FactStore::CheckFormulas() const {
  for (const auto &[id, m] : measures_) {
    if (m.column < 0 && m.formula.empty())
      throw SourceError("the cube file is refused: measure " + std::to_string(id) +
                        " has neither a facts column nor a formula");
    if (m.column >= 0 && !KnownAggregation(m.aggregation))
      throw SourceError("the cube file is refused: measure " + std::to_string(id) + " has aggregation code " +
                        std::to_string(m.aggregation) + ", which the data server does not compute");
    // Depth first over the measures the formula names: a path back to a
    // measure on it is a circle.
    std::vector<std::pair<DWORD, size_t>> stack{{id, 0}};
    // Holds just the measures on the current path, not all those visited. With A = B + C, where B
    // and C both use D, D is met twice and is no circle.
    std::set<DWORD> onPath{id};
    while (!stack.empty()) {
      // These refer into the stack, so they must not be used after the push or the pop below.
      auto &[current, next] = stack.back();
      const MeasureDef &def = measures_.at(current);
      while (next < def.formula.size() && def.formula[next].kind != FormulaStep::kMeasure) ++next;
      if (next == def.formula.size()) {
        onPath.erase(current);
        stack.pop_back();
        continue;
      }
      // The position moves on before the descent, so that the walk resumes behind this step when
      // it comes back.
      DWORD used = def.formula[next++].measure;
      if (!measures_.count(used))
        throw SourceError("the cube file is refused: measure " + std::to_string(current) + " uses measure " +
                          std::to_string(used) + ", which the cube does not have");
      if (!onPath.insert(used).second)
        throw SourceError("the cube file is refused: the formula of measure " + std::to_string(id) +
                          " refers back to itself");
      stack.push_back({used, 0});
    }
  }
}

// The dense indexes of the leaves under `id` (any relation, each once).
std::vector<uint32_t> FactStore::Leaves(size_t dimension, DWORD id) const {
  std::vector<uint32_t> leaves;
  // Takes each category once, so one reached by two relations adds its leaves once, and a circle
  // in the relations still ends.
  std::set<DWORD> seen{id};
  std::vector<DWORD> pending{id};
  const auto &index = leafIndex_[dimension];
  while (!pending.empty()) {
    DWORD current = pending.back();
    pending.pop_back();
    // A category with children can have facts of its own, so this test does not replace the walk
    // into the children.
    if (auto it = index.find(current); it != index.end()) leaves.push_back(it->second);
    if (auto kids = children_.find(current); kids != children_.end())
      for (DWORD child : kids->second)
        if (seen.insert(child).second) pending.push_back(child);
  }
  // The order follows the walk; a caller that needs ascending indexes sorts them.
  return leaves;
}

double FactStore::Rate(DWORD measure, const std::map<DWORD, DWORD> &displayCurrency) const {
  auto chosen = displayCurrency.find(measure);
  DWORD currency = chosen == displayCurrency.end() ? defaultCurrency_ : chosen->second;
  auto rate = rates_.find(currency);
  // A currency without a rate leaves the amounts as they are stored.
  return rate == rates_.end() ? 1.0 : rate->second;
}

// Needs a cell with at least one row, since an average divides by the row count. An aggregation of
// 0 means each stored measure's own code; another value is handed down to all operands. The rate
// is also handed down, so operands convert with the currency of the measure asked for.
TupleValue FactStore::MeasureValue(DWORD measure, const Accumulator &acc, double rate, int depth,
                                   WORD aggregation) const {
  const MeasureDef &m = measures_.at(measure);
  TupleValue v;
  v.state = CellState::kValue;
  if (m.column >= 0) {
    size_t c = static_cast<size_t>(m.column);
    const WORD code = aggregation ? aggregation : m.aggregation;
    switch (code) {
      case ZRDS_AGG_COUNT: v.value = static_cast<double>(acc.rows); break;
      case ZRDS_AGG_MIN: v.value = acc.min[c]; break;
      case ZRDS_AGG_MAX: v.value = acc.max[c]; break;
      case ZRDS_AGG_AVERAGE: v.value = acc.sum[c] / static_cast<double>(acc.rows); break;
      default: v.value = acc.sum[c]; break;
    }
    // A count is a number of rows even for a money measure, so it is not converted.
    if (m.money && code != ZRDS_AGG_COUNT) v.value *= rate;
    // Conversion and averaging can both produce fractions, so neither result counts as whole.
    v.integral = code == ZRDS_AGG_COUNT || (m.integer && !m.money && code != ZRDS_AGG_AVERAGE);
    return v;
  }
  // CheckFormulas rules out circles, so depth stays below the measure count.
  std::vector<TupleValue> stack;
  // Runs the postfix steps on a stack. For "A-B/2" with A = 10 and B = 4 it holds 10, 4, 2, then
  // 10, 2 after the division, and ends with 8.
  for (const FormulaStep &step : m.formula) {
    if (step.kind == FormulaStep::kMeasure) {
      stack.push_back(MeasureValue(step.measure, acc, rate, depth + 1, aggregation));
      continue;
    }
    if (step.kind == FormulaStep::kNumber) {
      stack.push_back({CellState::kValue, step.number, false});
      continue;
    }
    if (step.kind == FormulaStep::kNeg) {
      // Only the value changes, so a failed operand stays failed.
      stack.back().value = -stack.back().value;
      continue;
    }
    // The right operand lies on top; the order matters for subtraction and division.
    TupleValue b = stack.back();
    stack.pop_back();
    TupleValue &a = stack.back();
    if (a.state != CellState::kValue || b.state != CellState::kValue) {
      // Division by zero is the only failed state an operand can have here, so it passes through
      // to the result.
      a.state = CellState::kDivideByZero;
      continue;
    }
    switch (step.kind) {
      case FormulaStep::kAdd: a.value += b.value; break;
      case FormulaStep::kSub: a.value -= b.value; break;
      case FormulaStep::kMul: a.value *= b.value; break;
      default:
        if (b.value == 0.0)
          a.state = CellState::kDivideByZero;
        else
          a.value /= b.value;
        break;
    }
  }
  v = stack.back();
  v.integral = false;
  return v;
}

std::vector<TupleValue> FactStore::Values(const std::vector<Tuple> &tuples,
                                          const std::map<DWORD, DWORD> &displayCurrency) const {
  // All tuples are checked before the first pass, so the code below can index dimensions and look
  // up measures without further tests. The rollups may be fewer than the dimensions, the members
  // may not.
  for (const Tuple &t : tuples) {
    if (t.members.size() != dimensions_.size() || t.rollups.size() > dimensions_.size())
      throw SourceError("a tuple names " + std::to_string(std::max(t.members.size(), t.rollups.size())) +
                        " dimensions, the cube has " + std::to_string(dimensions_.size()));
    for (DWORD m : t.measures)
      if (!measures_.count(m)) throw SourceError("no measure " + std::to_string(m) + " in the cube");
  }
  std::vector<TupleValue> out(tuples.size());
  for (size_t first = 0; first < tuples.size(); first += kChunk)
    ValuesOfChunk(tuples, first, std::min(kChunk, tuples.size() - first), displayCurrency, out);
  return out;
}

void FactStore::ValuesOfChunk(const std::vector<Tuple> &tuples, size_t first, size_t count,
                              const std::map<DWORD, DWORD> &displayCurrency, std::vector<TupleValue> &out) const {
  // One bit per tuple, rounded up: 65 tuples take 2 words, a full chunk of 512 takes 8.
  const size_t words = (count + 63) / 64;
  const size_t dims = dimensions_.size();
  // Per dimension: for each leaf the tuples that take it, and the tuples
  // that take every leaf.
  std::vector<std::vector<uint64_t>> byLeaf(dims);
  std::vector<std::vector<uint64_t>> every(dims, std::vector<uint64_t>(words, 0));
  // Dimensions that at least one tuple restricts; the others are left out of the test on each row.
  std::vector<size_t> filtered;
  // Each category's leaves are found once per chunk, sorted, and each
  // dimension's narrowing of one (rollup, members) pair is worked out once:
  // the cells of a request repeat the same pairs line after line.
  std::map<std::pair<size_t, DWORD>, std::vector<uint32_t>> leavesOf;
  // The returned reference stays good while more entries are added, as a std::map does not move
  // its elements.
  auto leavesUnder = [&](size_t d, DWORD id) -> const std::vector<uint32_t> & {
    auto key = std::make_pair(d, id);
    auto it = leavesOf.find(key);
    if (it == leavesOf.end()) {
      std::vector<uint32_t> leaves = Leaves(d, id);
      std::sort(leaves.begin(), leaves.end());
      it = leavesOf.emplace(key, std::move(leaves)).first;
    }
    return it->second;
  };
  std::map<std::tuple<size_t, std::vector<DWORD>, std::vector<DWORD>>, std::vector<uint32_t>> narrowed;
  // The leaves under the rollup (any of it) and under every member.
  auto narrow = [&](size_t d, const std::vector<DWORD> &rollup,
                    const std::vector<DWORD> &members) -> const std::vector<uint32_t> & {
    // A single category needs no merging, so its sorted leaves are used directly and not stored a
    // second time.
    if (members.size() + rollup.size() == 1) return leavesUnder(d, rollup.empty() ? members[0] : rollup[0]);
    auto key = std::make_tuple(d, rollup, members);
    if (auto it = narrowed.find(key); it != narrowed.end()) return it->second;
    std::vector<uint32_t> kept;
    // Tells "nothing restricts yet" from "nothing is left". Without it, the first member of a
    // tuple with no rollup would be intersected with an empty list.
    bool started = !rollup.empty();
    for (DWORD id : rollup) kept.insert(kept.end(), leavesUnder(d, id).begin(), leavesUnder(d, id).end());
    std::sort(kept.begin(), kept.end());
    // Categories of a rollup can share leaves, and the intersection below expects sorted lists.
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
    for (DWORD id : members) {
      const std::vector<uint32_t> &under = leavesUnder(d, id);
      if (!started) {
        kept = under;
        started = true;
        continue;
      }
      std::vector<uint32_t> both;
      std::set_intersection(kept.begin(), kept.end(), under.begin(), under.end(), std::back_inserter(both));
      // With 1, 2, 3 kept and a member over 2, 3, 5, the leaves 2 and 3 remain.
      kept = std::move(both);
    }
    return narrowed.emplace(std::move(key), std::move(kept)).first->second;
  };
  const std::vector<DWORD> none;
  for (size_t t = 0; t < count; ++t) {
    const Tuple &tuple = tuples[first + t];
    // Tuple 70 of a chunk is bit 6 of word 1.
    uint64_t bit = uint64_t{1} << (t % 64);
    for (size_t d = 0; d < dims; ++d) {
      const std::vector<DWORD> &rollup = d < tuple.rollups.size() ? tuple.rollups[d] : none;
      if (tuple.members[d].empty() && rollup.empty()) {
        every[d][t / 64] |= bit;
        continue;
      }
      if (byLeaf[d].empty()) {
        // Space is taken only once a tuple restricts the dimension: a block of words for each
        // leaf, a bit for each tuple.
        byLeaf[d].assign(leafIndex_[d].size() * words, 0);
        filtered.push_back(d);
      }
      for (uint32_t leaf : narrow(d, rollup, tuple.members[d])) byLeaf[d][leaf * words + t / 64] |= bit;
    }
  }

  Sums sums(count, columns_.size());
  std::vector<uint64_t> mask(words);
  // Cuts off the bits beyond the last tuple: 70 tuples leave 6 in the last word, a mask of 63. A
  // full word is its own case, as shifting by 64 is undefined.
  const uint64_t lastWord = count % 64 ? (uint64_t{1} << (count % 64)) - 1 : ~uint64_t{0};

  // The pass runs over the rows of one dimension's selected leaves when every
  // tuple filters that dimension (the fewest such rows), else over all rows.
  size_t drive = SIZE_MAX, driveRows = rows_;
  for (size_t d : filtered) {
    bool everyTupleFilters = true;
    // One tuple that takes every leaf rules the dimension out, because the selected leaves would
    // miss some of its rows.
    for (uint64_t w : every[d]) everyTupleFilters = everyTupleFilters && !w;
    if (!everyTupleFilters) continue;
    size_t n = 0;
    for (size_t l = 0; l + 1 < leafStart_[d].size(); ++l) {
      uint64_t any = 0;
      for (size_t w = 0; w < words; ++w) any |= byLeaf[d][l * words + w];
      if (any) n += leafStart_[d][l + 1] - leafStart_[d][l];
    }
    // The dimension must beat the full pass, or the best one so far, by at least one row.
    if (n < driveRows) drive = d, driveRows = n;
  }
  std::vector<uint32_t> driveList;
  if (drive != SIZE_MAX) {
    driveList.reserve(driveRows);
    for (size_t l = 0; l + 1 < leafStart_[drive].size(); ++l) {
      uint64_t any = 0;
      for (size_t w = 0; w < words; ++w) any |= byLeaf[drive][l * words + w];
      // A row has one leaf in each dimension, so no row enters the list twice.
      if (any)
        driveList.insert(driveList.end(), leafRows_[drive].begin() + leafStart_[drive][l],
                         leafRows_[drive].begin() + leafStart_[drive][l + 1]);
    }
  }
  const size_t visits = drive == SIZE_MAX ? rows_ : driveList.size();
  for (size_t i = 0; i < visits; ++i) {
    const size_t r = drive == SIZE_MAX ? i : driveList[i];
    std::fill(mask.begin(), mask.end(), ~uint64_t{0});
    mask[words - 1] = lastWord;
    bool any = true;
    for (size_t d : filtered) {
      const uint64_t *bits = &byLeaf[d][size_t{rowLeaf_[d][r]} * words];
      const uint64_t *all = every[d].data();
      uint64_t left = 0;
      // A tuple stays in the mask if it takes this leaf or every leaf. The row is given up as soon
      // as no tuple is left.
      for (size_t w = 0; w < words; ++w) left |= (mask[w] &= bits[w] | all[w]);
      if (!left) {
        any = false;
        break;
      }
    }
    if (!any) continue;
    for (size_t w = 0; w < words; ++w) {
      // Clearing the lowest set bit each time visits just the matching tuples: a mask of binary
      // 1010 gives tuples 1 and 3.
      for (uint64_t m = mask[w]; m; m &= m - 1) {
        sums.Add(w * 64 + static_cast<size_t>(__builtin_ctzll(m)), columns_, r);
      }
    }
  }

  for (size_t t = 0; t < count; ++t) {
    TupleValue &v = out[first + t];
    // Leaves the result at its default state, and keeps MeasureValue from seeing a cell without
    // rows.
    if (!sums.rows[t]) continue;  // kNoFacts
    Accumulator acc = sums.At(t);
    const Tuple &tuple = tuples[first + t];
    v.state = CellState::kValue;
    // A tuple that names no measure but matches rows gives the value 0, not marked as whole.
    v.integral = !tuple.measures.empty();
    for (DWORD m : tuple.measures) {
      TupleValue part = MeasureValue(m, acc, Rate(m, displayCurrency), 0);
      // A failed part marks the whole tuple, and a later good part does not clear it.
      if (part.state != CellState::kValue) v.state = part.state;
      v.value += part.value;
      v.integral = v.integral && part.integral;
    }
  }
}

size_t FactStore::MaxAxisCells(size_t columns) {
  // Bounds the accumulators of one request well below the facts' own bound.
  constexpr size_t kMaxBytes = size_t{64} << 20;
  // With 2 stored columns a cell takes 8 + 2 * 24 = 56 bytes, which allows 1198372 cells.
  return kMaxBytes / Sums::CellBytes(columns);
}

std::vector<TupleValue> FactStore::AxisValues(const AxisRequest &request,
                                              const std::map<DWORD, DWORD> &displayCurrency) const {
  const size_t dims = dimensions_.size();
  if (request.dimensions.size() != dims)
    throw SourceError("an axis request names " + std::to_string(request.dimensions.size()) +
                      " dimensions, the cube has " + std::to_string(dims));
  if (!measures_.count(request.measure))
    throw SourceError("no measure " + std::to_string(request.measure) + " in the cube");
  // Indexed by the Aggregate value, so the order has to follow that enum; the 0 in front selects
  // the measure's own code.
  static const WORD kCodes[] = {0, ZRDS_AGG_SUM, ZRDS_AGG_COUNT, ZRDS_AGG_MIN, ZRDS_AGG_MAX, ZRDS_AGG_AVERAGE};
  const auto op = static_cast<size_t>(request.aggregate);
  if (op >= std::size(kCodes)) throw SourceError("an axis request names an unknown aggregation");
  const WORD aggregation = kCodes[op];

  // Cells and the stride of each axis, the last axis fastest; the count is
  // checked before anything of its size exists.
  const size_t maxCells = MaxAxisCells(columns_.size());
  size_t cells = 1;
  std::vector<size_t> stride(dims, 0);
  // Going from the last axis to the first, each stride is the product of the sizes behind it. Axes
  // of 2, 3 and 4 categories get strides 12, 4 and 1, and 24 cells in all.
  for (size_t d = dims; d-- > 0;) {
    const AxisDimension &ad = request.dimensions[d];
    if (!ad.axis) continue;
    stride[d] = cells;
    // Dividing the limit instead of multiplying the count keeps the test itself from overflowing.
    // An axis without categories skips it and makes the count 0.
    if (!ad.categories.empty() && cells > maxCells / ad.categories.size())
      throw SourceError("an axis request asks for more than " + std::to_string(maxCells) +
                        " cells, the most the cube layer answers at once");
    cells *= ad.categories.size();
  }

  // Per dimension and leaf: the offsets the leaf adds to a cell position
  // (axes), or whether a fact on it is kept (filters).
  std::vector<std::vector<std::vector<size_t>>> offsets(dims);
  std::vector<std::vector<char>> keep(dims);
  std::vector<size_t> axes, filters;
  for (size_t d = 0; d < dims; ++d) {
    const AxisDimension &ad = request.dimensions[d];
    const size_t leaves = leafIndex_[d].size();
    if (ad.axis) {
      offsets[d].resize(leaves);
      // A leaf under categories 0 and 2 of an axis with stride 4 gets the offsets 0 and 8. A leaf
      // that gets none lies off the axis.
      for (size_t p = 0; p < ad.categories.size(); ++p)
        for (uint32_t leaf : Leaves(d, ad.categories[p])) offsets[d][leaf].push_back(p * stride[d]);
      axes.push_back(d);
    } else if (!ad.categories.empty()) {
      // A flag rather than a list, so a leaf under two of the filter's categories still counts its
      // facts once.
      keep[d].assign(leaves, 0);
      for (DWORD id : ad.categories)
        for (uint32_t leaf : Leaves(d, id)) keep[d][leaf] = 1;
      filters.push_back(d);
    }
  }

  // The pass visits the rows of the leaves selected in the dimension that
  // selects the fewest rows, in row order, so that every cell adds its facts
  // in the order of a pass over all rows; all rows when none narrows them.
  auto selected = [&](size_t d, size_t leaf) {
    return request.dimensions[d].axis ? !offsets[d][leaf].empty() : keep[d][leaf] != 0;
  };
  size_t drive = SIZE_MAX, driveRows = rows_;
  for (const std::vector<size_t> *narrowing : {&axes, &filters}) {
    for (size_t d : *narrowing) {
      size_t n = 0;
      for (size_t l = 0; l + 1 < leafStart_[d].size(); ++l)
        if (selected(d, l)) n += leafStart_[d][l + 1] - leafStart_[d][l];
      // Axes narrow the pass as well as filters do, since a row off any axis reaches no cell.
      if (n < driveRows) drive = d, driveRows = n;
    }
  }
  std::vector<uint32_t> driveList;
  // With no cells there is nothing to gather, so the list is not built.
  if (drive != SIZE_MAX && cells) {
    driveList.reserve(driveRows);
    size_t runs = 0;
    for (size_t l = 0; l + 1 < leafStart_[drive].size(); ++l) {
      if (!selected(drive, l)) continue;
      driveList.insert(driveList.end(), leafRows_[drive].begin() + leafStart_[drive][l],
                       leafRows_[drive].begin() + leafStart_[drive][l + 1]);
      ++runs;
    }
    // Each leaf's rows are in row order already.
    if (runs > 1) std::sort(driveList.begin(), driveList.end());
  }
  // A request without axes has one cell and still makes the pass; one with an empty axis has none
  // and reads no row.
  const size_t visits = !cells ? 0 : drive == SIZE_MAX ? rows_ : driveList.size();

  Sums sums(cells, columns_.size());
  std::vector<size_t> at(axes.size());
  for (size_t i = 0; i < visits; ++i) {
    const size_t r = drive == SIZE_MAX ? i : driveList[i];
    bool kept = true;
    for (size_t d : filters) kept = kept && keep[d][rowLeaf_[d][r]];
    if (!kept) continue;
    // Every combination of the row's positions on the axes (a leaf under
    // two categories of an axis counts in both).
    bool placed = true;
    for (size_t d : axes) placed = placed && !offsets[d][rowLeaf_[d][r]].empty();
    if (!placed) continue;
    // Works like a counter with one digit per axis, each running over the offsets of the row's
    // leaf there.
    std::fill(at.begin(), at.end(), 0);
    for (;;) {
      size_t cell = 0;
      for (size_t a = 0; a < axes.size(); ++a) cell += offsets[axes[a]][rowLeaf_[axes[a]][r]][at[a]];
      sums.Add(cell, columns_, r);
      // The last digit turns fastest and carries to the left. The row is done when the first digit
      // wraps, or at once when there are no axes; 2 positions on one axis and 3 on another put the
      // row into 6 cells.
      size_t a = axes.size();
      while (a > 0 && ++at[a - 1] == offsets[axes[a - 1]][rowLeaf_[axes[a - 1]][r]].size()) at[--a] = 0;
      if (a == 0) break;
    }
  }

  // Cells start as kNoFacts, and those no row reached stay so.
  std::vector<TupleValue> out(cells);
  const double rate = Rate(request.measure, displayCurrency);
  for (size_t c = 0; c < cells; ++c)
    if (sums.rows[c]) out[c] = MeasureValue(request.measure, sums.At(c), rate, 0, aggregation);
  return out;
}

}  // namespace zrds
