// The suppression filter over the cell programs (the meanings are in
// Queries.h). Everything the client hands in is checked before the first
// cell is computed, so a malformed request allocates nothing.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Queries.h"
#include "ServerBlock.h"

namespace zrds {
namespace {

// Each length and count limit is tested before the data it covers is walked or multiplied.
constexpr DWORD kMaxStream = 1u << 20;
constexpr DWORD kMaxEntries = 1u << 20;
constexpr unsigned long long kMaxFilterCells = 1ull << 20;
// The most comparisons waiting for their bit at once.
constexpr size_t kMaxPending = 64;

// Options tags the blocks may carry that change nothing here.
enum : BYTE { kFirstOption = 5, kLastOption = 8 };

[[noreturn]] void Bad(const std::string &what) { throw CallError{ZRDS_E_BAD_REQUEST, what}; }

std::string At(const char *part, size_t byte, const std::string &what) {
  return std::string(part) + ", byte " + std::to_string(byte) + ": " + what;
}

// One test of a line value against a constant. The value stands on the left, so a LESS comparison
// with operand 5 holds for 4 and fails for 5.
struct Comparison {
  BYTE op;
  double operand;
};

// NaN compares false with everything, so it lies in no range.
bool Holds(const Comparison &c, double v) {
  switch (c.op) {
    case ZRDS_FILTER_LESS: return v < c.operand;
    case ZRDS_FILTER_LESS_EQUAL: return v <= c.operand;
    case ZRDS_FILTER_GREATER: return v > c.operand;
    case ZRDS_FILTER_GREATER_EQUAL: return v >= c.operand;
    // Only the equality code gets here, because ReadConditionStream refuses every comparison byte
    // outside the five it knows.
    default: return v == c.operand;
  }
}

// An empty list holds for every value, but a bit defined by the stream always has at least one
// comparison.
bool HoldsAll(const std::vector<Comparison> &tests, double v) {
  for (const Comparison &c : tests)
    if (!Holds(c, v)) return false;
  return true;
}

struct Threshold {
  bool descending = true;
  bool absolute = false;
  DWORD percent = 0;
};

// What the condition stream and the global block define together, indexed by bit number. Slot 0 of
// both arrays stays unused. A filled threshold slot changes the meaning of the clause with the
// same number: it then tests line totals in ApplyThreshold, and LineMask passes over it.
struct Conditions {
  DWORD defined = 1;  // bit 0, the zero condition, is always there
  std::vector<Comparison> clauses[32];
  std::optional<Threshold> thresholds[32];
};

void ReadConditionStream(const BYTE *p, DWORD n, Conditions &cond) {
  const char *part = "condition stream";
  if (!p) throw CallError{ZRDS_E_ARGUMENT, "no condition stream"};
  if (n > kMaxStream) Bad("the condition stream is longer than " + std::to_string(kMaxStream) + " bytes");
  // A stack of clauses, each a list of comparisons that must all hold. For A, B, 18, 39 3 the two
  // comparisons are pushed as separate entries, 18 merges them into one list, and 39 moves that
  // list to bit 3 and leaves the stack empty.
  std::vector<std::vector<Comparison>> pending;
  for (size_t i = 0;;) {
    // Only the closing 1 leaves the loop normally, so an empty stream fails here too, at byte 0.
    if (i >= n) Bad(At(part, i, "the stream is not ended by 1"));
    size_t start = i;
    BYTE op = p[i++];
    switch (op) {
      case ZRDS_FILTER_LINE_VALUE: {
        // Sixteen bytes must follow the code: the constant's opcode, its 14-byte record and the
        // comparison. Since i never exceeds n, the subtraction cannot wrap, as an addition to i
        // might.
        if (n - i < 16) Bad(At(part, start, "the comparison is cut off by the stream's end"));
        if (p[i] != ZRDS_FILTER_CONSTANT) Bad(At(part, i, "132 is not followed by 22"));
        ZRDS_RESULT record;
        // The record can start at any byte offset, so it is copied out rather than read through a
        // cast pointer.
        std::memcpy(&record, p + i + 1, sizeof record);
        double operand = 0.0;
        if (!ResultNumber(record, operand)) Bad(At(part, i + 1, "the constant holds no number"));
        BYTE cmp = p[i + 15];
        if (cmp != ZRDS_FILTER_LESS && cmp != ZRDS_FILTER_LESS_EQUAL && cmp != ZRDS_FILTER_GREATER && cmp != ZRDS_FILTER_GREATER_EQUAL && cmp != ZRDS_FILTER_EQUAL)
          Bad(At(part, i + 15, "unknown comparison " + std::to_string(cmp)));
        if (pending.size() == kMaxPending)
          Bad(At(part, start, "more than " + std::to_string(kMaxPending) + " comparisons wait for their bit"));
        pending.push_back({{cmp, operand}});
        i += 16;
        break;
      }
      case ZRDS_FILTER_AND: {
        if (pending.size() < 2) Bad(At(part, start, "18 finds fewer than two comparisons"));
        // The later list is moved out before pop_back destroys it; the earlier one is then on top
        // and takes its comparisons.
        std::vector<Comparison> second = std::move(pending.back());
        pending.pop_back();
        pending.back().insert(pending.back().end(), second.begin(), second.end());
        break;
      }
      case ZRDS_FILTER_SET_BIT: {
        if (i >= n) Bad(At(part, start, "39 has no bit"));
        BYTE bit = p[i++];
        if (bit < 1 || bit > 31) Bad(At(part, i - 1, "bit " + std::to_string(bit) + " is not 1 to 31"));
        // Exactly one entry may wait, so comparisons not joined by 18 are refused here instead of
        // being lost when the stack is cleared.
        if (pending.size() != 1)
          Bad(At(part, start, "39 takes one clause, finds " + std::to_string(pending.size())));
        if (cond.defined & (DWORD{1} << bit)) Bad(At(part, i - 1, "bit " + std::to_string(bit) + " is given twice"));
        cond.defined |= DWORD{1} << bit;
        cond.clauses[bit] = std::move(pending.back());
        pending.clear();
        break;
      }
      case ZRDS_FILTER_END:
        if (!pending.empty()) Bad(At(part, start, "a clause is not given a bit by 39"));
        // The index already stands behind the closing code, so anything but n means trailing
        // bytes.
        if (i != n) Bad(At(part, i, "bytes follow the closing 1"));
        return;
      default: {
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X", op);
        Bad(At(part, start, std::string("unknown code ") + hex));
      }
    }
  }
}

// Reads a parameter block's items with `item`; every failure of the block
// becomes the bad-request error naming the block.
template <class F>
void ReadBlock(const BYTE *block, const char *name, F &&item) {
  try {
    BlockReader r(block, ZRDS_FILTER_BLOCK_TYPE, ZRDS_FILTER_BLOCK_VERSION);
    while (!r.AtEnd()) {
      DWORD at = r.Position();
      item(r, r.Tag(), at);
    }
  } catch (const CallError &e) {
    // Only block errors, from the reader or from BadItem, are renamed; any other CallError passes
    // through with its own code.
    if (e.code != ZRDS_E_BAD_BLOCK) throw;
    Bad(std::string(name) + ": " + e.detail);
  }
}

// For use inside ReadBlock, whose handler turns this code into the bad-request error and puts the
// block's name in front.
[[noreturn]] void BadItem(DWORD at, const std::string &what) {
  throw CallError{ZRDS_E_BAD_BLOCK, what + " at byte " + std::to_string(at)};
}

void Expect(BlockReader &r, BYTE tag) {
  DWORD at = r.Position();
  if (r.Tag() != tag) BadItem(at, "tag " + std::to_string(tag) + " expected");
}

// The caller has already read the tag that opens the definition; the rest must come in exactly
// this order up to the end tag. The condition stream must have been read before, because the bit
// has to name one of its clauses.
Threshold ReadThreshold(BlockReader &r, Conditions &cond) {
  Threshold t;
  Expect(r, ZRDS_FILTER_TAG_THRESHOLD_ORDER);
  t.descending = r.Bool();
  Expect(r, ZRDS_FILTER_TAG_THRESHOLD_ABSOLUTE);
  t.absolute = r.Bool();
  Expect(r, ZRDS_FILTER_TAG_THRESHOLD_BIT);
  DWORD at = r.Position();
  DWORD bit = r.Unsigned();
  // The range is tested first because shifting a 32-bit value by 32 or more is undefined.
  if (bit < 1 || bit > 31 || !(cond.defined & (DWORD{1} << bit)))
    BadItem(at, "threshold bit " + std::to_string(bit) + " names no clause of the condition stream");
  if (cond.thresholds[bit]) BadItem(at, "threshold bit " + std::to_string(bit) + " is defined twice");
  at = r.Position();
  if (DWORD kind = r.Unsigned(); kind != ZRDS_FILTER_SHARE_OF_SUM) BadItem(at, "threshold kind " + std::to_string(kind) + " unknown");
  Expect(r, ZRDS_FILTER_TAG_THRESHOLD_RULE);
  at = r.Position();
  if (DWORD rule = r.Unsigned(); rule != ZRDS_FILTER_FIRST_REACH_PERCENT)
    BadItem(at, "threshold rule " + std::to_string(rule) + " unknown");
  at = r.Position();
  t.percent = r.Unsigned();
  if (t.percent < 1 || t.percent > 100) BadItem(at, "percent " + std::to_string(t.percent) + " is not 1 to 100");
  Expect(r, ZRDS_FILTER_TAG_THRESHOLD_END);
  cond.thresholds[bit] = t;
  return t;
}

// The block is optional, and without it every clause stays a range test.
void ReadGlobals(const BYTE *block, Conditions &cond) {
  if (!block) return;
  ReadBlock(block, "global block", [&](BlockReader &r, BYTE tag, DWORD at) {
    // The weight and the option values are read only to check their kind and move the reader past
    // them.
    if (tag == ZRDS_FILTER_TAG_LAYER_WEIGHT)
      r.Unsigned();
    else if (tag >= kFirstOption && tag <= kLastOption)
      r.Bool();
    else if (tag == ZRDS_FILTER_TAG_THRESHOLD)
      ReadThreshold(r, cond);
    else
      BadItem(at, "tag " + std::to_string(tag) + " has no meaning in the global block");
  });
}

// An axis request, checked; `wantsValues` from its block.
struct Axis {
  const char *name;  // "row", "column"
  const ZRDS_FILTER_REQUEST *request;
  std::vector<bool> wantsValues;
};

// Checks one request and fills its wantsValues. The conditions must be complete by now, as the
// request's bits are compared with the defined ones. Null pointers give the argument error only
// where a nonzero count or length says that something should be there.
void CheckAxis(Axis &axis, const Conditions &cond) {
  const ZRDS_FILTER_REQUEST *req = axis.request;
  std::string name = axis.name;
  if (!req) throw CallError{ZRDS_E_ARGUMENT, "no " + name + " request"};
  if (req->entryCount > kMaxEntries)
    Bad(name + " request: " + std::to_string(req->entryCount) + " entries, more than " + std::to_string(kMaxEntries));
  if (req->entryCount && !req->entries) throw CallError{ZRDS_E_ARGUMENT, "no " + name + " entries"};
  if (req->streamLength > kMaxStream)
    Bad(name + " request: the stream is longer than " + std::to_string(kMaxStream) + " bytes");
  if (req->streamLength && !req->stream) throw CallError{ZRDS_E_ARGUMENT, "no " + name + " stream"};
  // Names the lowest undefined bit. With request bits 13 and defined bits 5, 8 is left over and
  // the loop stops at bit 3; a nonzero remainder guarantees that it stops.
  if (DWORD unknown = req->conditionBits & ~cond.defined) {
    int bit = 0;
    while (!(unknown & (DWORD{1} << bit))) ++bit;
    Bad(name + " request: condition bit " + std::to_string(bit) + " names no condition");
  }
  // Ids must run 1, 2, 3 and so on, which is why an id from a block can be turned into an index by
  // subtracting 1.
  for (DWORD i = 0; i < req->entryCount; ++i)
    if (req->entries[i].id != i + 1)
      Bad(name + " entry " + std::to_string(i + 1) + ": id " + std::to_string(req->entries[i].id) +
          " is not its index + 1");
  // Sized before the early return, because RunFilterQuery looks up every line here even when the
  // axis has no block.
  axis.wantsValues.assign(req->entryCount, false);
  if (!req->parameters) return;
  std::string block = name + " block";
  ReadBlock(req->parameters, block.c_str(), [&](BlockReader &r, BYTE tag, DWORD at) {
    if (tag != ZRDS_FILTER_TAG_VALUES && tag != ZRDS_FILTER_TAG_RANKED_BY && tag != ZRDS_FILTER_TAG_WEIGHT)
      BadItem(at, "tag " + std::to_string(tag) + " has no meaning in an axis block");
    DWORD idAt = r.Position();
    DWORD id = r.Unsigned();
    // Id 0 would wrap to a huge index in the line below, so both ends are checked first.
    if (id < 1 || id > req->entryCount) BadItem(idAt, "id " + std::to_string(id) + " names no entry");
    if (tag == ZRDS_FILTER_TAG_VALUES) axis.wantsValues[id - 1] = true;
    if (tag == ZRDS_FILTER_TAG_WEIGHT) r.Unsigned();
  });
}

// The cells of one line: cell(i) for i below count.
template <class Cell>
DWORD LineMask(DWORD bits, DWORD entryMask, size_t count, const Conditions &cond, Cell &&cell) {
  // Without this, a line with no cells would pass every test below, since no cell could fail one.
  if (count == 0) return 0;
  DWORD mask = 0;
  if (bits & 1) {
    bool zero = true;
    for (size_t i = 0; zero && i < count; ++i) {
      const ZRDS_RESULT &r = cell(i);
      double v = 0.0;
      bool empty = r.status == ZRDS_CELL_NOT_AVAILABLE || r.status == ZRDS_CELL_MISSING;
      // A cell with any other status that holds no number, such as a failed calculation, is not
      // zero and keeps the line from getting bit 0.
      zero = empty || (ResultNumber(r, v) && v == 0.0);
    }
    if (zero) mask |= 1;
  }
  for (int n = 1; n < 32; ++n) {
    DWORD bit = DWORD{1} << n;
    if (!(bits & entryMask & bit) || cond.thresholds[n]) continue;
    bool inside = true;
    for (size_t i = 0; inside && i < count; ++i) {
      double v = 0.0;
      // Cells without a number are passed over. For a clause of >= 10 and <= 20, the cells 12,
      // empty, 20 give the bit and 12, 25 do not; a line with no numbers at all gets it.
      if (ResultNumber(cell(i), v)) inside = HoldsAll(cond.clauses[n], v);
    }
    if (inside) mask |= bit;
  }
  return mask;
}

// Adds the cells that hold a number, so a line of empty cells totals 0.
template <class Cell>
double LineTotal(size_t count, Cell &&cell) {
  double total = 0.0;
  for (size_t i = 0; i < count; ++i) {
    double v = 0.0;
    if (ResultNumber(cell(i), v)) total += v;
  }
  return total;
}

// Sets bit n on the lines among `lines` that are outside the share.
void ApplyThreshold(int n, const Threshold &t, const std::vector<Comparison> &tests, const std::vector<size_t> &lines,
                    const std::vector<double> &totals, std::vector<ZRDS_FILTER_LINE> &out) {
  std::vector<size_t> ranked;
  double sum = 0.0;
  for (size_t line : lines) {
    // The absolute value is taken of the whole total, not of each cell: cells -5 and 3 count as 2.
    double total = t.absolute ? std::abs(totals[line]) : totals[line];
    // A total failing the clause gets the bit at once and adds nothing to the sum. NaN fails every
    // comparison, so it never reaches the sort, whose ordering it would break.
    if (HoldsAll(tests, total)) {
      ranked.push_back(line);
      sum += total;
    } else {
      out[line].mask |= DWORD{1} << n;
    }
  }
  auto value = [&](size_t line) { return t.absolute ? std::abs(totals[line]) : totals[line]; };
  // Lines with equal totals keep their entry order, so which of them falls inside the share does
  // not vary.
  std::stable_sort(ranked.begin(), ranked.end(), [&](size_t a, size_t b) {
    return t.descending ? value(a) > value(b) : value(a) < value(b);
  });
  // With passing totals 50, 30 and 20, descending, and 70 percent, the target is 70. The running
  // sum goes 50, then 80, so the second line reaches it and stays unmarked, and the third gets the
  // bit.
  double target = sum * t.percent / 100.0, running = 0.0;
  bool reached = false;
  for (size_t line : ranked) {
    if (reached) {
      out[line].mask |= DWORD{1} << n;
      continue;
    }
    running += value(line);
    reached = running >= target;
  }
}

}  // namespace

// The steps depend on each other: the global block's thresholds refer to clauses of the stream,
// and the axis checks need the finished set of defined bits. CheckAxis also rejects null requests,
// so `rows` and `columns` may be dereferenced only after it.
WORD RunFilterQuery(OpenCube &cube, DWORD conditionLength, const BYTE *conditions, const BYTE *globals,
                    const DWORD *contextIds, DWORD layerLength, const BYTE *layers, const ZRDS_FILTER_REQUEST *rows,
                    const ZRDS_FILTER_REQUEST *columns, ZRDS_FILTER_RESULT **result) {
  // The result pointer is cleared before any other check can throw, so a failed call leaves null
  // there.
  if (!result) throw CallError{ZRDS_E_ARGUMENT, "no place for the result"};
  *result = nullptr;
  if (layerLength && !layers) throw CallError{ZRDS_E_ARGUMENT, "no layer program"};
  if (layerLength > kMaxStream) Bad("the layer program is longer than " + std::to_string(kMaxStream) + " bytes");
  Conditions cond;
  ReadConditionStream(conditions, conditionLength, cond);
  ReadGlobals(globals, cond);
  Axis axes[2] = {{"row", rows, {}}, {"column", columns, {}}};
  for (Axis &axis : axes) CheckAxis(axis, cond);
  const size_t rowCount = rows->entryCount, columnCount = columns->entryCount;
  // Widened before multiplying: two counts of 2^20 give 2^40, which would overflow a 32-bit
  // size_t.
  if (static_cast<unsigned long long>(rowCount) * columnCount > kMaxFilterCells)
    Bad(std::to_string(rowCount) + " row entries times " + std::to_string(columnCount) +
        " column entries exceed the " + std::to_string(kMaxFilterCells) + " cells of one request");

  std::vector<ZRDS_RESULT> cells =
      RunCrossCells(cube, contextIds, layers, layerLength, {rows->stream, rows->streamLength, rows->entryCount},
                    {columns->stream, columns->streamLength, columns->entryCount});

  auto block = std::make_unique<FilterResultBlock>();
  // The space for all returned values is counted first and allocated once, because the lines keep
  // pointers into it and growth would move it. With 3 rows and 4 columns, one row and two columns
  // wanting values need 4 + 2 * 3 = 10 records.
  size_t valueCount = 0;
  for (bool wanted : axes[0].wantsValues) valueCount += wanted ? columnCount : 0;
  for (bool wanted : axes[1].wantsValues) valueCount += wanted ? rowCount : 0;
  block->values.resize(valueCount);
  ZRDS_RESULT *next = block->values.data();
  for (int a = 0; a < 2; ++a) {
    const ZRDS_FILTER_REQUEST &req = *axes[a].request;
    const size_t others = a == 0 ? columnCount : rowCount;
    auto cellOf = [&, a](size_t line) {
      return [&, a, line](size_t other) -> const ZRDS_RESULT & {
        return a == 0 ? cells[line * columnCount + other] : cells[other * columnCount + line];
      };
    };
    std::vector<ZRDS_FILTER_LINE> &lines = a == 0 ? block->rows : block->columns;
    lines.resize(req.entryCount);
    bool shares = false;
    // Line totals are needed only when this axis asks for a threshold bit.
    for (int n = 1; n < 32; ++n) shares = shares || (cond.thresholds[n] && (req.conditionBits & (DWORD{1} << n)));
    std::vector<size_t> ranked;
    std::vector<double> totals(req.entryCount, 0.0);
    for (size_t line = 0; line < req.entryCount; ++line) {
      auto cell = cellOf(line);
      lines[line].mask = LineMask(req.conditionBits, req.entries[line].mask, others, cond, cell);
      if (axes[a].wantsValues[line]) {
        lines[line].values = next;
        for (size_t i = 0; i < others; ++i) *next++ = cell(i);
      }
      // Bit 0 of the entry's mask decides whether it is ranked; the threshold's own bit in that
      // mask is not consulted.
      if (shares && (req.entries[line].mask & 1)) {
        ranked.push_back(line);
        totals[line] = LineTotal(others, cell);
      }
    }
    // Runs after the loop because a share needs the totals of all ranked lines, and because
    // LineMask's result is assigned to the mask while this adds bits to it.
    for (int n = 1; n < 32; ++n)
      if (cond.thresholds[n] && (req.conditionBits & (DWORD{1} << n)))
        ApplyThreshold(n, *cond.thresholds[n], cond.clauses[n], ranked, totals, lines);
  }
  // The head points into vectors owned by the block. Moving the unique_ptr into the map leaves the
  // block where it is, so these pointers stay valid, but the vectors must not be resized from here
  // on.
  block->head = {static_cast<DWORD>(rowCount), block->rows.data(), static_cast<DWORD>(columnCount),
                 block->columns.data()};
  ZRDS_FILTER_RESULT *head = &block->head;
  cube.filterResults.emplace(head, std::move(block));
  *result = head;
  return 0;
}

}  // namespace zrds
