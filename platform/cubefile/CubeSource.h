// The cube-source interface: what the data servers need of a cube, whatever
// holds it. Sources answer in the records of the driver interface.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Pbkdf2.h"
#include "zrds/ZrdsRecords.h"

namespace zrds {

// A source that cannot read its cube (file gone, not a cube, broken data).
class SourceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A user's stored password record that the cube may not hold (malformed, or
// a hashing cost out of the accepted range): a fault of that user's record
// only, which refuses that user and no other.
class UserRecordError : public SourceError {
 public:
  using SourceError::SourceError;
};

struct CubeOptions {
  bool saveAsAllowed = true;
  bool drillThroughAllowed = false;
  std::string drillThroughMachine;
  std::string authenticatorConfig;
};

// What an open cube knows at once: the small, fixed parts of the cube.
struct CubeMeta {
  std::string title;
  std::string description;
  DWORD flags = 0;         // header flags of the open record
  WORD status = ZRDS_CUBE_READY;
  DWORD fileTime = 0;
  DWORD defaultCurrency = 0;
  DWORD measuresDimensionId = 0;
  DWORD categoryCount = 0;
  DWORD currentPeriodId = 0;  // a category id or 0; not checked against the cube
  CubeOptions options;
  std::vector<ZRDS_DIMENSION> dimensions;  // cube order, the measures dimension last
  std::vector<ZRDS_LEVEL> levels;          // by dimension, then id
  std::vector<ZRDS_MEASURE> measures;      // cube order
  std::vector<ZRDS_CURRENCY> currencies;
};

// One cell of the value call: which facts it covers and which measures.
struct Tuple {
  // Per dimension other than the measures dimension, in cube order: the
  // categories a fact's leaf must lie under, every one of them (a tuple
  // names a cell, so nested categories narrow to the innermost and
  // disjoint ones hold no fact); empty: every fact.
  std::vector<std::vector<DWORD>> members;
  // Measures (stored or calculated) whose values add up.
  std::vector<DWORD> measures;
  // Per dimension (missing entries empty): a rollup, the facts under any of
  // its categories, each fact once; it narrows as a member does.
  std::vector<std::vector<DWORD>> rollups;
};

// kError: a cell the source cannot answer soundly (a driver's failed or
// refused query); cube files never give it.
enum class CellState : uint8_t { kValue, kNoFacts, kDivideByZero, kError };

struct TupleValue {
  CellState state = CellState::kNoFacts;
  double value = 0.0;
  // Every measure of the tuple holds whole numbers that stay whole (a count
  // or a sum of integers, never money or an average).
  bool integral = false;
};

// How the facts of a cell of an axis request combine: by the measure's own
// aggregation code, or by an operator the caller names, which then applies to
// every stored measure the value is computed from.
enum class Aggregate : uint8_t { kMeasureCode, kSum, kCount, kMinimum, kMaximum, kAverage };

// One dimension of an axis request. An axis gives a cell position to each of
// its categories (the facts under that category); a filter keeps the facts
// under any of its categories, each fact once, and every fact when empty.
struct AxisDimension {
  bool axis = false;
  std::vector<DWORD> categories;
};

struct AxisRequest {
  DWORD measure = 0;
  Aggregate aggregate = Aggregate::kMeasureCode;
  // Per dimension other than the measures dimension, in cube order.
  std::vector<AxisDimension> dimensions;
};

class CubeSource {
 public:
  virtual ~CubeSource() = default;

  // Keeps the calls made while it lives on one consistent read of the cube
  // (a walk over many categories), which also spares each call opening a
  // read of its own.
  class ReadScope {
   public:
    virtual ~ReadScope() = default;
  };
  virtual std::unique_ptr<ReadScope> BeginRead() { return nullptr; }

  virtual const CubeMeta &Meta() const = 0;

  // Cubes that name users accept an open only with a user and its password.
  virtual bool RequiresUser() = 0;
  // The stored password record of a user, none for an unknown user. A record
  // that is malformed or asks for a hashing cost out of the accepted range
  // is a fault of the cube: UserRecordError.
  virtual std::optional<PasswordRecord> UserRecord(const std::string &user) = 0;

  // Categories whose status has any bit of `hidden` are left out of lists and
  // counts (the category classes that are not delivered).
  virtual bool Category(DWORD id, DWORD hidden, ZRDS_CATEGORY &out) = 0;
  virtual std::vector<DWORD> Children(DWORD id, bool rollup, DWORD hidden) = 0;
  virtual std::vector<DWORD> Parents(DWORD id, bool rollup, DWORD hidden) = 0;

  // A walk over many categories may ask the source to hold the hierarchy,
  // or the texts of a kind, in memory first; the calls above answer the same
  // either way. A cube the source cannot hold stays read from where it is.
  virtual void HoldHierarchy() {}
  virtual void HoldTexts(WORD kind) { (void)kind; }
  // What one row read through the calls above costs, in rows of a source
  // held in memory: the bound of a walk's work counts in those.
  virtual size_t RowCost() const { return 1; }
  // The rows read to fill a category's record: a source that counts the
  // relations for it reads each of them.
  virtual size_t CategoryRows(const ZRDS_CATEGORY &rec) const {
    return size_t{1} + rec.childCount + rec.stepchildCount + rec.parentCount + rec.stepparentCount;
  }

  // Levels below / above the categories of a level or category id.
  virtual std::vector<DWORD> ChildLevels(DWORD id) = 0;
  virtual std::vector<DWORD> ParentLevels(DWORD id) = 0;

  // Whether the id names any object of the cube (1 is the cube itself).
  virtual bool Exists(DWORD id) = 0;
  virtual std::optional<std::string> Text(DWORD id, WORD kind) = 0;

  // By text kind 0, exactly; dimension 0 searches every dimension.
  virtual std::optional<DWORD> FindCategory(DWORD dimensionId, const std::string &name) = 0;
  virtual std::optional<DWORD> FindDimension(const std::string &name) = 0;

  // The values of the tuples, in order, from one pass over the facts. Money
  // measures are converted into the display currency set for the tuple's
  // measure (measure id -> currency id; the default currency when none), the
  // operands of a calculated measure with it. A tuple no fact row matches is
  // kNoFacts; a calculation dividing by zero is kDivideByZero.
  virtual std::vector<TupleValue> Values(const std::vector<Tuple> &tuples,
                                         const std::map<DWORD, DWORD> &displayCurrency) = 0;
  // The cells of the cross product of the request's axes (first axis slowest,
  // a single cell when there is none), from one pass over the facts, each
  // with the states and currency rules of Values. A request of more cells
  // than the layer answers at once is refused (SourceError) before anything
  // is allocated.
  virtual std::vector<TupleValue> AxisValues(const AxisRequest &request,
                                             const std::map<DWORD, DWORD> &displayCurrency) = 0;
  // The formula text of a calculated measure as the cube holds it; empty
  // for a stored measure and for sources that keep no formulas.
  virtual std::string MeasureFormula(DWORD /*measure*/) { return {}; }
  // Whether the category is marked as carrying a cell format of its own.
  virtual bool OwnCellFormat(DWORD id) = 0;
  // The dimension of a category, 0 when the id names none; held in memory
  // beside the facts.
  virtual DWORD DimensionOf(DWORD id) = 0;
};

// A cube file: an SQLite database (see data/cubes/schema.sql for its tables).
// The file is outside input: it is read with SQLite's defences for untrusted
// databases and refused (SourceError naming the reason) when a table the
// source reads is not a plain table of the expected columns, when it holds a
// view or a trigger, a value longer than a cube needs, or a read of it asks
// for unbounded work. The facts are read into memory on the first value
// call; a cube whose facts take more than a fixed bound of memory, whose fact
// mapping is incomplete or whose formulas do not parse is refused then.
std::unique_ptr<CubeSource> OpenCubeFile(const std::string &path);

}  // namespace zrds
