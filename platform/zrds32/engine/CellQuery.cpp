// Cell programs and cell formats over the cube-file layer's value call (the
// semantics are in Queries.h).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "Queries.h"

namespace zrds {
namespace {

// Output opcodes of the byte code.
enum : BYTE {
  kEnd = 1, kAdd = 2, kSub = 3, kMul = 4, kDiv = 5, kPow = 6, kMin = 8, kMax = 9, kNeg = 11, kConst = 22,
  kTupleEnd = 27, kMember = 28, kCountBegin = 29, kCount = 31, kCountPush = 34, kSetMember = 37,
};

// The deepest value stack and count-frame nesting a program may build: a
// calculation nested as deep as a report holds, on each axis of a cell.
// Depth costs only the stack of the program being run.
constexpr size_t kMaxDepth = ZRDS_CELL_MAX_DEPTH;
// The most category ids zrdsGetCellFormatID reads before its 0.
constexpr size_t kMaxFormatIds = 4096;

DWORD ReadU32(const BYTE *p) {
  return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24;
}

// The context of a call: per dimension in cube order its id, checked.
struct Context {
  std::vector<DWORD> ids;
  size_t measureIndex = SIZE_MAX;  // the measures dimension's entry
};

Context ReadContext(CubeSource &source, const DWORD *contextIds) {
  if (!contextIds) throw CallError{ZRDS_E_ARGUMENT, "no context ids"};
  const CubeMeta &meta = source.Meta();
  Context c;
  for (size_t d = 0; d < meta.dimensions.size(); ++d) {
    DWORD id = contextIds[d];
    const ZRDS_DIMENSION &dim = meta.dimensions[d];
    if (id == 0)
      throw CallError{ZRDS_E_ARGUMENT, "the context ends after " + std::to_string(d) + " ids; the cube has " +
                                           std::to_string(meta.dimensions.size()) + " dimensions"};
    ZRDS_CATEGORY rec;
    bool ok = source.Category(id, 0, rec) && rec.dimensionId == dim.id;
    if (dim.status & ZRDS_STATUS_MEASURE) {
      c.measureIndex = d;
      // The measures root carries the measure bit, so clients holding the
      // dimension at its root send it; it stands for the default measure.
      if (id == dim.rootCategoryId && !meta.measures.empty()) id = meta.measures.front().id;
      ok = false;
      for (const ZRDS_MEASURE &m : meta.measures) ok = ok || m.id == id;
    }
    if (!ok)
      throw CallError{ZRDS_E_UNKNOWN_ID, "context entry " + std::to_string(d + 1) + " (" + std::to_string(id) +
                                             ") is not a " +
                                             ((dim.status & ZRDS_STATUS_MEASURE) ? "measure" : "category") +
                                             " of dimension " + std::to_string(dim.id)};
    c.ids.push_back(id);
  }
  if (contextIds[meta.dimensions.size()] != 0)
    throw CallError{ZRDS_E_ARGUMENT, "the context holds more ids than the cube's " +
                                         std::to_string(meta.dimensions.size()) + " dimensions"};
  return c;
}

// One step of a compiled program.
struct Step {
  BYTE op;
  size_t operand = 0;  // tuple index for kTupleEnd, constant index for kConst
};

struct Program {
  std::vector<Step> steps;
  bool error = false;  // an id named no category
  bool loneConstant = false;
};

// A value on the stack of a running program.
struct Cell {
  BYTE status = ZRDS_CELL_VALUE;
  double value = 0.0;
  BYTE flags = 0;
};

bool Missing(BYTE s) { return s == ZRDS_CELL_NOT_AVAILABLE || s == ZRDS_CELL_MISSING; }

// How bad a status is when two operands meet.
int Badness(BYTE s) {
  switch (s) {
    case ZRDS_CELL_NOT_AVAILABLE: case ZRDS_CELL_MISSING: return 1;
    case ZRDS_CELL_DIVIDE_BY_ZERO: return 2;
    case ZRDS_CELL_OVERFLOW: return 3;
    case ZRDS_CELL_WRONG_DOMAIN: return 4;
    case ZRDS_CELL_NOT_AUTHORIZED: return 5;
    default: return 6;  // error, and statuses a program has no business with
  }
}

Cell Finite(double v, BYTE flags) {
  if (!std::isfinite(v)) return {ZRDS_CELL_OVERFLOW, 0.0, flags};
  return {ZRDS_CELL_VALUE, v, flags};
}

Cell Combine(BYTE op, Cell a, Cell b) {
  BYTE flags = a.flags | b.flags;
  bool additive = op == kAdd || op == kSub;
  if (additive && Missing(a.status) && b.status == ZRDS_CELL_VALUE) a = {ZRDS_CELL_VALUE, 0.0, 0};
  if (additive && Missing(b.status) && a.status == ZRDS_CELL_VALUE) b = {ZRDS_CELL_VALUE, 0.0, 0};
  if (a.status != ZRDS_CELL_VALUE || b.status != ZRDS_CELL_VALUE) {
    BYTE worst = a.status == ZRDS_CELL_VALUE ? b.status
                 : b.status == ZRDS_CELL_VALUE ? a.status
                 : Badness(a.status) >= Badness(b.status) ? a.status : b.status;
    if (Missing(worst)) worst = ZRDS_CELL_NOT_AVAILABLE;
    if (Badness(worst) == 6) worst = ZRDS_CELL_ERROR;
    return {worst, 0.0, flags};
  }
  switch (op) {
    case kAdd: return Finite(a.value + b.value, flags);
    case kSub: return Finite(a.value - b.value, flags);
    case kMul: return Finite(a.value * b.value, flags);
    case kDiv:
      if (b.value == 0.0) return {ZRDS_CELL_DIVIDE_BY_ZERO, 0.0, flags};
      return Finite(a.value / b.value, flags);
    case kPow: return Finite(std::pow(a.value, b.value), flags);
    case kMin: return {ZRDS_CELL_VALUE, std::min(a.value, b.value), flags};
    default: return {ZRDS_CELL_VALUE, std::max(a.value, b.value), flags};
  }
}

// One more word into a running hash of the request's tables.
uint64_t Mix(uint64_t hash, uint64_t word) {
  return ((hash << 5 | hash >> 59) ^ word) * 0x9E3779B97F4A7C15ull;
}

// Indices into a list of the compiler's, found by a hash and an equality
// the caller gives. Open addressing: an entry costs no allocation of its
// own, so a request that names each tuple once pays only a probe a tuple.
class IndexTable {
 public:
  static constexpr uint32_t kNone = ~uint32_t(0);

  // The index stored under `hash` that `same` accepts, else kNone.
  template <class Same>
  uint32_t Find(uint64_t hash, Same &&same) const {
    if (slots_.empty()) return kNone;
    const uint32_t check = Check(hash);
    for (size_t i = Home(check);; i = (i + 1) & mask_) {
      const Slot &s = slots_[i];
      if (s.index == kNone) return kNone;
      if (s.check == check && same(s.index)) return s.index;
    }
  }

  void Add(uint64_t hash, uint32_t index) {
    if (2 * (count_ + 1) > slots_.size()) Grow(slots_.empty() ? 64 : 2 * slots_.size());
    Place({Check(hash), index});
    ++count_;
  }

  // Room for `entries` without growing.
  void Reserve(size_t entries) {
    size_t size = 64;
    while (size < 2 * entries) size *= 2;
    if (size > slots_.size()) Grow(size);
  }

 private:
  // The high half of the hash, which its last multiplication mixed best:
  // its top bits place an entry, all of it tells most entries apart.
  struct Slot {
    uint32_t check;
    uint32_t index;
  };
  static uint32_t Check(uint64_t hash) { return static_cast<uint32_t>(hash >> 32); }
  size_t Home(uint32_t check) const { return check >> shift_; }

  void Place(const Slot &slot) {
    size_t i = Home(slot.check);
    while (slots_[i].index != kNone) i = (i + 1) & mask_;
    slots_[i] = slot;
  }

  void Grow(size_t size) {
    std::vector<Slot> previous = std::move(slots_);
    slots_.assign(size, Slot{0, kNone});
    mask_ = size - 1;
    shift_ = 32;
    for (size_t n = size; n > 1; n >>= 1) --shift_;
    for (const Slot &s : previous)
      if (s.index != kNone) Place(s);
  }

  std::vector<Slot> slots_;
  size_t mask_ = 0;
  unsigned shift_ = 32;
  size_t count_ = 0;
};

bool SameTuple(const Tuple &a, const Tuple &b) {
  return a.members == b.members && a.measures == b.measures && a.rollups == b.rollups;
}

// Reads the programs of a request, gathering their tuples.
class Compiler {
 public:
  Compiler(CubeSource &source, const Context &context, const BYTE *request, DWORD length)
      : source_(source), context_(context), p_(request), n_(length) {
    const CubeMeta &meta = source.Meta();
    for (size_t d = 0; d < meta.dimensions.size(); ++d) {
      dimensionIndex_[meta.dimensions[d].id] = d;
      slot_.push_back((meta.dimensions[d].status & ZRDS_STATUS_MEASURE) ? kNoSlot : slots_++);
      roots_.push_back(meta.dimensions[d].rootCategoryId);
    }
    contextOwnFormat_.assign(context_.ids.size(), kUnknown);
    for (const ZRDS_MEASURE &m : meta.measures) measures_[m.id] = m;
    // Room for a tuple every 16 bytes (a cell of three members) up to a
    // fetch window's worth: an ordinary request never grows its tables, and
    // a long one grows them only as it names tuples.
    const size_t expected = std::min<size_t>(n_ / 16, 4096);
    tupleTable_.Reserve(expected);
    runTable_.Reserve(expected);
  }

  std::vector<Program> Compile(DWORD requestCount) {
    std::vector<Program> programs;
    while (pos_ < n_) {
      at_ = pos_;
      if (programs.size() == requestCount) Malformed(programs.size(), "the request holds more than " +
                                                                           std::to_string(requestCount) + " programs");
      size_t start = pos_;
      programs.push_back(CompileOne(programs.size()));
      spans.push_back({start, pos_});
    }
    if (programs.size() != requestCount)
      Malformed(programs.size(), "the request ends after " + std::to_string(programs.size()) + " of " +
                                     std::to_string(requestCount) + " programs");
    return programs;
  }

  std::vector<Tuple> tuples;
  std::vector<BYTE> tupleFlags;
  std::vector<ZRDS_RESULT> constants;
  // Where each program lies in the request: its first byte and the byte
  // after its 1.
  std::vector<std::pair<size_t, size_t>> spans;
  // What the explanation of a malformed program calls one.
  const char *unit = "cell";
  // A program stacking deeper than the bound answers an error of its own
  // instead of failing the request: the programs of crossed cells, each
  // well formed, are this server's making.
  bool deepFailsCell = false;

 private:
  [[noreturn]] void Malformed(size_t cell, const std::string &what) const {
    throw CallError{ZRDS_E_BAD_CELL_REQUEST,
                    std::string(unit) + " " + std::to_string(cell + 1) + ", byte " + std::to_string(at_) + ": " + what};
  }

  void Need(size_t cell, size_t bytes, const char *what) {
    if (n_ - pos_ < bytes) Malformed(cell, std::string("the operand of ") + what + " is cut off by the request's end");
  }

  void StartTuple() {
    open_ = false;
    tupleError_ = false;
    run_.length = 0;
    // Emptied in place: the tuple's lists keep their memory for the next.
    current_.members.resize(slots_);
    for (auto &ids : current_.members) ids.clear();
    current_.rollups.resize(slots_);
    for (auto &ids : current_.rollups) ids.clear();
    current_.measures.clear();
    touched_.assign(context_.ids.size(), false);
    named_.clear();
    for (size_t d = 0; d < context_.ids.size(); ++d) {
      DWORD id = context_.ids[d];
      if (d == context_.measureIndex)
        current_.measures.push_back(id);
      else if (id != roots_[d])
        current_.members[slot_[d]].push_back(id);
    }
  }

  bool OwnFormat(DWORD id) {
    auto it = ownFormat_.find(id);
    if (it == ownFormat_.end()) it = ownFormat_.emplace(id, source_.OwnCellFormat(id)).first;
    return it->second;
  }
  // The context's entry d, asked once a request: every tuple that keeps it
  // asks again.
  bool ContextOwnFormat(size_t d) {
    if (contextOwnFormat_[d] == kUnknown) contextOwnFormat_[d] = OwnFormat(context_.ids[d]) ? kOwn : kNotOwn;
    return contextOwnFormat_[d] == kOwn;
  }

  // The flags of the finished tuple: what it names and what it keeps of
  // the context.
  BYTE TupleFlags() {
    bool own = false;
    for (DWORD id : named_) own = own || OwnFormat(id);
    for (size_t d = 0; d < context_.ids.size(); ++d)
      if (!touched_[d]) own = own || ContextOwnFormat(d);
    return own ? ZRDS_RESULT_OWN_FORMAT : 0;
  }

  // A member of the tuple being built (of its rollup for 37); false when
  // the id names no category.
  bool AddMember(DWORD id, bool rollup) {
    // Open even when the id names nothing: the next member is still of this
    // tuple, never the start of one whose run would carry this error.
    open_ = true;
    auto dim = dimensionIndex_.find(source_.DimensionOf(id));
    if (dim == dimensionIndex_.end()) return false;
    size_t d = dim->second;
    bool first = !touched_[d];
    touched_[d] = true;
    if (d == context_.measureIndex) {
      if (!measures_.count(id)) return false;
      if (first) current_.measures.clear();
      current_.measures.push_back(id);
    } else {
      size_t slot = slot_[d];
      if (first) current_.members[slot].clear();
      // A root narrows nothing.
      if (rollup) current_.rollups[slot].push_back(id);
      else if (id != roots_[d]) current_.members[slot].push_back(id);
    }
    named_.push_back(id);
    return true;
  }

  // The finished tuple's place among the request's tuples: a tuple the
  // request names again (a calculation that names another twice) is
  // valued once.
  size_t TupleIndex() {
    const BYTE flags = TupleFlags();
    uint64_t hash = flags;
    auto put = [&hash](const std::vector<DWORD> &ids) {
      hash = Mix(hash, ids.size());
      for (DWORD id : ids) hash = Mix(hash, id);
    };
    for (const auto &ids : current_.members) put(ids);
    put(current_.measures);
    for (const auto &ids : current_.rollups) put(ids);
    uint32_t found = tupleTable_.Find(
        hash, [&](uint32_t i) { return tupleFlags[i] == flags && SameTuple(tuples[i], current_); });
    if (found != IndexTable::kNone) return found;
    tupleTable_.Add(hash, static_cast<uint32_t>(tuples.size()));
    tuples.push_back(current_);
    tupleFlags.push_back(flags);
    return tuples.size() - 1;
  }

  // At the first member of a tuple: when its members and its 27 follow one
  // another with bytes spelled before, the tuple is that one and the
  // reading moves past it; otherwise the run is remembered if it is plain.
  bool SameTupleAgain(size_t cell, size_t &depth, Program &prog) {
    const size_t first = pos_ - 1;
    size_t end = first;
    uint64_t hash = 0;
    for (; n_ - end >= 5 && (p_[end] == kMember || p_[end] == kSetMember); end += 5)
      hash = Mix(hash, uint64_t{p_[end]} << 32 | ReadU32(p_ + end + 1));
    if (end >= n_ || p_[end] != kTupleEnd) return false;
    const size_t length = end + 1 - first;
    uint32_t found = runTable_.Find(hash, [&](uint32_t i) {
      return runs_[i].length == length && std::memcmp(p_ + runs_[i].start, p_ + first, length) == 0;
    });
    if (found == IndexTable::kNone) {
      run_ = {first, length, hash};
      return false;
    }
    pos_ = end + 1;
    Deeper(cell, depth, prog);
    prog.steps.push_back({kTupleEnd, runs_[found].tuple});
    if (runs_[found].error) prog.error = true;
    return true;
  }

  // One more value on the stack (frames false) or count frame.
  void Deeper(size_t cell, size_t &depth, Program &prog, bool frames = false) {
    if (++depth <= kMaxDepth) return;
    if (deepFailsCell) {
      prog.error = true;
      return;
    }
    Malformed(cell, std::string(frames ? "counts nest" : "the value stack grows") + " deeper than " +
                        std::to_string(kMaxDepth));
  }

  Program CompileOne(size_t cell) {
    Program prog;
    size_t depth = 0, frames = 0;
    size_t start = pos_;
    StartTuple();
    for (;;) {
      at_ = pos_;
      if (pos_ >= n_) Malformed(cell, "the program is not ended by 1");
      BYTE op = p_[pos_++];
      switch (op) {
        case kMember:
        case kSetMember: {
          // A tuple spelled with the same bytes as one before it is that
          // tuple: a calculation spelled out names its operands many times.
          if (!open_ && SameTupleAgain(cell, depth, prog)) break;
          Need(cell, 4, op == kMember ? "28" : "37");
          DWORD id = ReadU32(p_ + pos_);
          pos_ += 4;
          if (!AddMember(id, op == kSetMember)) prog.error = tupleError_ = true;
          break;
        }
        case kTupleEnd:
          Deeper(cell, depth, prog);
          prog.steps.push_back({op, TupleIndex()});
          if (run_.length) {
            runTable_.Add(run_.hash, static_cast<uint32_t>(runs_.size()));
            runs_.push_back({run_.start, run_.length, run_.hash, prog.steps.back().operand, tupleError_});
          }
          StartTuple();
          break;
        case kConst: {
          Need(cell, 14, "22");
          ZRDS_RESULT r;
          std::memcpy(&r, p_ + pos_, sizeof r);
          pos_ += 14;
          Deeper(cell, depth, prog);
          prog.steps.push_back({op, constants.size()});
          constants.push_back(r);
          break;
        }
        case kAdd: case kSub: case kMul: case kDiv: case kPow: case kMin: case kMax:
          if (depth < 2) Malformed(cell, "the operator finds fewer than two values");
          --depth;
          prog.steps.push_back({op});
          break;
        case kNeg:
          if (depth < 1) Malformed(cell, "the negation finds no value");
          prog.steps.push_back({op});
          break;
        case kCountBegin:
          Deeper(cell, frames, prog, true);
          prog.steps.push_back({op});
          break;
        case kCount:
          if (!frames) Malformed(cell, "31 counts outside a count opened by 29");
          prog.steps.push_back({op});
          break;
        case kCountPush:
          if (!frames) Malformed(cell, "34 closes no count opened by 29");
          --frames;
          Deeper(cell, depth, prog);
          prog.steps.push_back({op});
          break;
        case kEnd:
          if (open_) Malformed(cell, "a tuple is not ended by 27");
          if (frames) Malformed(cell, "a count opened by 29 is not closed by 34");
          if (depth != 1) Malformed(cell, "the program leaves " + std::to_string(depth) + " values, not one");
          prog.loneConstant = pos_ - start == 16 && prog.steps.size() == 1 && prog.steps[0].op == kConst;
          return prog;
        default: {
          char hex[8];
          std::snprintf(hex, sizeof hex, "0x%02X", op);
          Malformed(cell, std::string("unknown opcode ") + hex);
        }
      }
    }
  }

  CubeSource &source_;
  const Context &context_;
  const BYTE *p_;
  size_t n_;
  size_t pos_ = 0, at_ = 0;
  std::map<DWORD, size_t> dimensionIndex_;  // dimension id -> cube position
  static constexpr size_t kNoSlot = ~size_t(0);
  std::vector<size_t> slot_;  // cube position -> tuple member slot
  size_t slots_ = 0;
  std::vector<DWORD> roots_;
  std::map<DWORD, ZRDS_MEASURE> measures_;
  std::unordered_map<DWORD, bool> ownFormat_;
  enum : BYTE { kUnknown, kOwn, kNotOwn };
  std::vector<BYTE> contextOwnFormat_;
  IndexTable tupleTable_;  // into tuples
  Tuple current_;
  std::vector<bool> touched_;
  std::vector<DWORD> named_;
  bool open_ = false;
  // Whether a member of the tuple being read names no category.
  bool tupleError_ = false;
  // A plain run of members and its 27 in the request, with the tuple read
  // from it and whether one of its ids named no category.
  struct Run {
    size_t start = 0, length = 0;  // length 0: none
    uint64_t hash = 0;
    size_t tuple = 0;
    bool error = false;
  };
  // The tuple being read, from its first member, when it is a plain run.
  Run run_;
  std::vector<Run> runs_;
  IndexTable runTable_;  // into runs_
};

Cell ConstantCell(const ZRDS_RESULT &r) {
  double v = 0.0;
  if (!ResultNumber(r, v)) return {r.status, 0.0, 0};
  return Finite(v, 0);
}

Cell TupleCell(const TupleValue &v, BYTE flags) {
  switch (v.state) {
    case CellState::kNoFacts: return {ZRDS_CELL_NOT_AVAILABLE, 0.0, flags};
    case CellState::kDivideByZero: return {ZRDS_CELL_DIVIDE_BY_ZERO, 0.0, flags};
    case CellState::kError: return {ZRDS_CELL_ERROR, 0.0, flags};
    default: return Finite(v.value, flags);
  }
}

ZRDS_RESULT Evaluate(const Program &prog, const Compiler &c, const std::vector<TupleValue> &values) {
  ZRDS_RESULT out{};
  out.valueType = ZRDS_VALUE_DOUBLE;
  if (prog.error) {
    out.status = ZRDS_CELL_ERROR;
    return out;
  }
  if (prog.loneConstant) return c.constants[prog.steps[0].operand];
  std::vector<Cell> stack;
  std::vector<size_t> frames;
  for (const Step &s : prog.steps) {
    switch (s.op) {
      case kTupleEnd: stack.push_back(TupleCell(values[s.operand], c.tupleFlags[s.operand])); break;
      case kConst: stack.push_back(ConstantCell(c.constants[s.operand])); break;
      case kNeg:
        if (stack.back().status == ZRDS_CELL_VALUE) stack.back().value = -stack.back().value;
        break;
      case kCountBegin: frames.push_back(0); break;
      case kCount: ++frames.back(); break;
      case kCountPush:
        stack.push_back({ZRDS_CELL_VALUE, static_cast<double>(frames.back()), 0});
        frames.pop_back();
        break;
      default: {
        Cell b = stack.back();
        stack.pop_back();
        stack.back() = Combine(s.op, stack.back(), b);
      }
    }
  }
  const Cell &r = stack.back();
  out.status = r.status;
  out.flags = r.flags;
  if (r.status != ZRDS_CELL_VALUE) return out;
  bool single = prog.steps.size() == 1 && prog.steps[0].op == kTupleEnd;
  if (single && values[prog.steps[0].operand].integral && r.value == std::floor(r.value) &&
      r.value >= std::numeric_limits<INT32>::min() && r.value <= std::numeric_limits<INT32>::max()) {
    out.valueType = ZRDS_VALUE_INT32;
    out.value.intValue = static_cast<INT32>(r.value);
    return out;
  }
  out.value.doubleValue = r.value;
  return out;
}

size_t OperandSize(BYTE op) { return op == kMember || op == kSetMember ? 4 : op == kConst ? 14 : 0; }
bool NamesId(BYTE op) { return op == kMember || op == kSetMember; }

// One well-formed program of a stream: its bytes without the closing 1.
struct Piece {
  const BYTE *bytes;
  size_t length;
};

// Checks `count` programs of a stream, each on its own, and splits them.
std::vector<Piece> SplitPrograms(CubeSource &source, const Context &context, const char *unit, const BYTE *stream,
                                 DWORD length, DWORD count, std::vector<Program> *programs = nullptr) {
  Compiler compiler(source, context, stream, length);
  compiler.unit = unit;
  std::vector<Program> compiled;
  try {
    compiled = compiler.Compile(count);
  } catch (const CallError &e) {
    throw CallError{ZRDS_E_BAD_REQUEST, e.detail};
  }
  std::vector<Piece> pieces;
  for (auto [first, end] : compiler.spans) pieces.push_back({stream + first, end - first - 1});
  if (programs) *programs = std::move(compiled);
  return pieces;
}

// Appends a program's operations, handing each to `step` with its bytes.
template <class F>
void ForEachOperation(const Piece &piece, F &&step) {
  for (size_t i = 0; i < piece.length;) {
    size_t n = 1 + OperandSize(piece.bytes[i]);
    step(piece.bytes + i, n);
    i += n;
  }
}

}  // namespace

bool ResultNumber(const ZRDS_RESULT &r, double &number) {
  if (r.status > ZRDS_CELL_VALUE) return false;
  number = 0.0;
  if (r.valueType == ZRDS_VALUE_INT32)
    number = r.value.intValue / std::pow(10.0, r.scale);
  else if (r.valueType == ZRDS_VALUE_DOUBLE)
    number = r.value.doubleValue;
  return true;
}

std::vector<ZRDS_RESULT> RunCrossCells(OpenCube &cube, const DWORD *contextIds, const BYTE *layer,
                                       DWORD layerLength, const CrossAxis &rows, const CrossAxis &columns) {
  CubeSource &source = *cube.source;
  auto read = source.BeginRead();
  Context context = ReadContext(source, contextIds);
  std::vector<BYTE> layerIds;
  if (layerLength) {
    std::vector<Program> programs;
    std::vector<Piece> piece = SplitPrograms(source, context, "layer program", layer, layerLength, 1, &programs);
    if (programs[0].steps.size() != 1 || programs[0].steps[0].op != kTupleEnd || piece[0].bytes[piece[0].length - 1] != kTupleEnd)
      throw CallError{ZRDS_E_BAD_REQUEST, "the layer program is not one tuple of ids"};
    layerIds.assign(piece[0].bytes, piece[0].bytes + piece[0].length - 1);
  }
  std::vector<Piece> rowPrograms = SplitPrograms(source, context, "row entry", rows.stream, rows.length, rows.count);
  std::vector<Piece> columnPrograms =
      SplitPrograms(source, context, "column entry", columns.stream, columns.length, columns.count);

  // Row-major: r's program, each of its tuples standing for c's program
  // whose tuples also name the layer's ids and that tuple's of r.
  std::vector<BYTE> cells;
  size_t tuples = 0;
  std::vector<BYTE> rowIds;
  // Checked at every tuple: one row tuple crossed with a long column
  // program alone may grow the programs past any bound.
  auto bounded = [&] {
    if (cells.size() > kMaxCrossBytes || tuples > kMaxCrossTuples)
      throw CallError{ZRDS_E_BAD_REQUEST, "the cells of the request name more than " +
                                              std::to_string(kMaxCrossTuples) + " tuples or take more than " +
                                              std::to_string(kMaxCrossBytes) + " bytes"};
  };
  for (const Piece &r : rowPrograms) {
    for (const Piece &c : columnPrograms) {
      rowIds.clear();
      ForEachOperation(r, [&](const BYTE *op, size_t n) {
        if (NamesId(*op)) {
          rowIds.insert(rowIds.end(), op, op + n);
        } else if (*op != kTupleEnd) {
          cells.insert(cells.end(), op, op + n);
        } else {
          ForEachOperation(c, [&](const BYTE *cop, size_t cn) {
            if (*cop == kTupleEnd) {
              cells.insert(cells.end(), layerIds.begin(), layerIds.end());
              cells.insert(cells.end(), rowIds.begin(), rowIds.end());
              ++tuples;
              bounded();
            }
            cells.insert(cells.end(), cop, cop + cn);
          });
          rowIds.clear();
          bounded();
        }
      });
      cells.push_back(kEnd);
      bounded();
    }
  }
  Compiler compiler(source, context, cells.data(), cells.size());
  compiler.deepFailsCell = true;
  std::vector<Program> programs;
  try {
    programs = compiler.Compile(static_cast<DWORD>(rowPrograms.size() * columnPrograms.size()));
  } catch (const CallError &e) {
    size_t cell = compiler.spans.size();
    throw CallError{ZRDS_E_BAD_REQUEST, "the cell of row entry " + std::to_string(cell / columnPrograms.size() + 1) +
                                            " and column entry " + std::to_string(cell % columnPrograms.size() + 1) +
                                            ": " + e.detail.substr(e.detail.find(": ") + 2)};
  }
  std::vector<TupleValue> values = source.Values(compiler.tuples, cube.displayCurrency);
  std::vector<ZRDS_RESULT> answers;
  answers.reserve(programs.size());
  for (const Program &prog : programs) answers.push_back(Evaluate(prog, compiler, values));
  return answers;
}

WORD RunCellQuery(OpenCube &cube, const DWORD *contextIds, const BYTE *request, DWORD length, DWORD requestCount,
                  ZRDS_RESULT *results) {
  if (!request && length) throw CallError{ZRDS_E_ARGUMENT, "no request"};
  if (!results && requestCount) throw CallError{ZRDS_E_ARGUMENT, "no result records"};
  CubeSource &source = *cube.source;
  auto read = source.BeginRead();
  Context context = ReadContext(source, contextIds);
  Compiler compiler(source, context, request, length);
  std::vector<Program> programs = compiler.Compile(requestCount);
  std::vector<TupleValue> values = source.Values(compiler.tuples, cube.displayCurrency);
  std::vector<ZRDS_RESULT> answers;
  answers.reserve(programs.size());
  for (const Program &prog : programs) answers.push_back(Evaluate(prog, compiler, values));
  if (!answers.empty()) std::memcpy(results, answers.data(), answers.size() * sizeof(ZRDS_RESULT));
  return 0;
}

WORD FindCellFormat(OpenCube &cube, const DWORD *contextIds, const DWORD *categoryIds, DWORD *formatId) {
  if (!categoryIds || !formatId) throw CallError{ZRDS_E_ARGUMENT, "no category ids or no output"};
  CubeSource &source = *cube.source;
  auto read = source.BeginRead();
  Context context = ReadContext(source, contextIds);
  std::vector<DWORD> ids;
  for (size_t i = 0; categoryIds[i]; ++i) {
    if (i == kMaxFormatIds)
      throw CallError{ZRDS_E_ARGUMENT, "more than " + std::to_string(kMaxFormatIds) + " category ids before the 0"};
    ids.push_back(categoryIds[i]);
  }
  ids.insert(ids.end(), context.ids.begin(), context.ids.end());
  DWORD found = 0;
  for (DWORD id : ids) {
    if (source.OwnCellFormat(id)) {
      found = id;
      break;
    }
  }
  *formatId = found;
  return 0;
}

}  // namespace zrds
