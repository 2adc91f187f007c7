#include "DriverSource.h"

#include <dlfcn.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <unordered_map>

#include "Client.h"
#include "zrds/ZrdsDriver.h"
#include "progdir.h"
#include "winprofile.h"
#include "zrds32.h"

namespace zrds {
namespace {

// The drivers a cube file may name and what the data server needs to know
// of each: how it takes the categories that fix the dimensions on no axis,
// how it tells a refused logon, the most cells one query may ask of it, and
// whether it names the heads of drill paths with a "^" in the first part of
// their names (as the Express driver names its pseudo-categories).
// The Express driver records every refused attach under one number; the
// server's reason, which its explanation carries, tells a refused password
// from a missing database.
struct DriverKind {
  const char *name;    // the cube file's name; the library is lib<name>.so
  const char *prefix;  // of its exports
  bool contextInAxes;  // fixed categories go as one-category lists, else through SetQueryContext
  WORD logonError;
  const char *logonReason;  // in the explanation of a refused logon; null: any
  size_t maxCells;
  bool drillHeadsByName;
};
constexpr DriverKind kDrivers[] = {
    {"zrdsbw32", "zrdspl", true, 146, nullptr, 0xFFFF, false},
    {"zrdsxp32", "zrdsxp", false, 927, "password", 32767, true},
};

constexpr char kSection[] = "Driver";
// Levels the data server makes up for a driver without level calls: apart
// from every id a driver hands out (those stay far below).
constexpr DWORD kMadeLevelBase = 0xF0000000;
// The first buffer an id list is asked into; a longer answer is asked again
// at its full count.
constexpr uint16_t kFirstListSize = 64;

void Wipe(std::string &secret) {
  volatile char *p = secret.data();
  for (size_t i = 0; i < secret.size(); ++i) p[i] = '\0';
  secret.clear();
}

// A text a driver wrote into `size` bytes, read no further than them.
std::string Bounded(const char *buffer, size_t size) { return std::string(buffer, strnlen(buffer, size)); }

#define VQ_DRIVER_CALL(ordinal, operation, result, params) result(*operation) params = nullptr;
struct DriverCalls {
  ZRDS_COMMON_ENTRY_POINTS(VQ_DRIVER_CALL)
  ZRDS_PL_ENTRY_POINTS(VQ_DRIVER_CALL)
};
#undef VQ_DRIVER_CALL

// A library loaded once per process and kept: a driver may leave threads or
// callbacks behind that an unload would pull from under them.
void *LoadDriverLibrary(const DriverKind &kind) {
  static std::mutex mutex;
  static std::map<std::string, void *> loaded;
  std::string path = vqwin::JoinPath(vqwin::ProgramDirectory(), std::string("lib") + kind.name + ".so");
  std::lock_guard<std::mutex> lock(mutex);
  if (auto it = loaded.find(path); it != loaded.end()) return it->second;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    throw CallError{ZRDS_E_CUBE_UNREADABLE, std::string("no driver ") + kind.name + " in the program directory"};
  void *lib = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib) throw CallError{ZRDS_E_CUBE_UNREADABLE, std::string("the driver ") + kind.name + " does not load"};
  loaded[path] = lib;
  return lib;
}

// One started driver, shared by the cubes a client opens through it. When
// the last of them is closed the client's part ends and then the driver.
class DriverInstance {
 public:
  DriverInstance(const DriverKind &kind, DWORD client) : kind(kind), client(client) {
    void *lib = LoadDriverLibrary(kind);
    auto find = [&](const char *operation) { return ::dlsym(lib, (std::string(kind.prefix) + operation).c_str()); };
    bool complete = true;
#define VQ_RESOLVE(ordinal, operation, result, params) \
  calls.operation = reinterpret_cast<decltype(calls.operation)>(find(#operation));
#define VQ_REQUIRE(ordinal, operation, result, params) complete = complete && calls.operation != nullptr;
    ZRDS_COMMON_ENTRY_POINTS(VQ_RESOLVE)
    ZRDS_PL_ENTRY_POINTS(VQ_RESOLVE)
    ZRDS_COMMON_ENTRY_POINTS(VQ_REQUIRE)
#undef VQ_RESOLVE
#undef VQ_REQUIRE
    if (!complete) throw CallError{ZRDS_E_CUBE_UNREADABLE, std::string(kind.name) + " is not a data-server driver"};
    handle = calls.Initial("zrds32");
    if (!handle) {
      // Without a driver block the explanation is the failed start's.
      char text[1024] = "";
      calls.Explain(nullptr, 0, text, sizeof text - 1);
      std::string why = Bounded(text, sizeof text);
      throw CallError{ZRDS_E_CUBE_UNREADABLE,
                      std::string("the driver ") + kind.name + " did not start" + (why.empty() ? "" : ": " + why)};
    }
  }
  ~DriverInstance() {
    calls.TerminateClient(handle, client);
    calls.Final(handle);
  }
  DriverInstance(const DriverInstance &) = delete;
  DriverInstance &operator=(const DriverInstance &) = delete;

  // The driver's current error as "<driver> error <n>: <text>"; reading it
  // clears it. Any text of `secret` is blotted out.
  std::string Explain(uint16_t connection, const std::string &secret = {}) {
    char text[1024] = "";
    WORD number = calls.GetError(handle, 0);
    calls.Explain(handle, connection, text, sizeof text - 1);
    text[sizeof text - 1] = '\0';
    std::string out = std::string(kind.name) + " error " + std::to_string(number) + ": " + Bounded(text, sizeof text);
    for (size_t at; !secret.empty() && (at = out.find(secret)) != std::string::npos;)
      out.replace(at, secret.size(), "*****");
    return out;
  }

  const DriverKind &kind;
  const DWORD client;
  DriverCalls calls;
  ZRDS_HDRV handle = nullptr;
};

// The started drivers by library and client.
std::shared_ptr<DriverInstance> AcquireDriver(const DriverKind &kind, DWORD client) {
  static std::mutex mutex;
  static std::map<std::pair<std::string, DWORD>, std::weak_ptr<DriverInstance>> started;
  std::lock_guard<std::mutex> lock(mutex);
  auto key = std::make_pair(std::string(kind.name), client);
  if (auto held = started[key].lock()) return held;
  auto made = std::make_shared<DriverInstance>(kind, client);
  started[key] = made;
  return made;
}

const DriverKind &KindNamed(const std::string &name) {
  for (const DriverKind &k : kDrivers)
    if (::strcasecmp(k.name, name.c_str()) == 0) return k;
  throw CallError{ZRDS_E_CUBE_UNREADABLE, "the driver cube file names no driver of this data server"};
}

struct Level {
  ZRDS_LEVEL record;
  std::string name;
  size_t depth;
};

class DriverCubeSource final : public CubeSource {
  class HeldRecords final : public ReadScope {
   public:
    explicit HeldRecords(DriverCubeSource &source) : source_(source) { ++source_.reads_; }
    ~HeldRecords() override {
      if (--source_.reads_ == 0) source_.held_.clear();
    }

   private:
    DriverCubeSource &source_;
  };

 public:
  DriverCubeSource(std::shared_ptr<DriverInstance> driver, uint16_t connection)
      : driver_(std::move(driver)), calls_(driver_->calls), connection_(connection) {}
  ~DriverCubeSource() override { calls_.Close(driver_->handle, connection_); }

  // Every row is a call into the driver and, behind it, its server's.
  size_t RowCost() const override { return 16; }
  // A record is one call, whatever the category's relatives.
  size_t CategoryRows(const ZRDS_CATEGORY &) const override { return 1; }

  void Load(const std::string &path) {
    ZRDS_INFO info{};
    if (calls_.GetInfo(driver_->handle, connection_, &info) != ZRDS_OK) Fail(ZRDS_E_CUBE_UNREADABLE);
    meta_.title = Bounded(info.databaseName, sizeof info.databaseName);
    meta_.flags = info.header.flags;
    meta_.categoryCount = info.header.categoryCount;
    meta_.measuresDimensionId = info.header.measuresDimensionId;
    meta_.options.saveAsAllowed = false;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) meta_.fileTime = static_cast<DWORD>(st.st_mtime);

    for (DWORD id : List([&](ZRDS_ID *ids, uint16_t max, uint16_t *n) {
           return calls_.GetDimensionList(driver_->handle, connection_, ids, max, n);
         })) {
      ZRDS_DIMENSION d{};
      if (calls_.GetDimension(driver_->handle, connection_, id, &d) != ZRDS_OK) Fail(ZRDS_E_CUBE_UNREADABLE);
      meta_.dimensions.push_back(d);
    }
    // The data server keeps the measures dimension last.
    std::stable_partition(meta_.dimensions.begin(), meta_.dimensions.end(),
                          [&](const ZRDS_DIMENSION &d) { return d.id != meta_.measuresDimensionId; });
    for (const ZRDS_DIMENSION &d : meta_.dimensions)
      if (d.id != meta_.measuresDimensionId) fixedDims_.push_back(d);

    for (DWORD id : List([&](ZRDS_ID *ids, uint16_t max, uint16_t *n) {
           return calls_.GetMeasureList(driver_->handle, connection_, ids, max, n);
         })) {
      ZRDS_MEASURE m{};
      if (calls_.GetMeasure(driver_->handle, connection_, id, &m) != ZRDS_OK) Fail(ZRDS_E_CUBE_UNREADABLE);
      meta_.measures.push_back(m);
    }

    if (calls_.GetLevelList && calls_.GetLevel) {
      for (DWORD id : List([&](ZRDS_ID *ids, uint16_t max, uint16_t *n) {
             return calls_.GetLevelList(driver_->handle, connection_, ids, max, n);
           })) {
        ZRDS_LEVEL l{};
        if (calls_.GetLevel(driver_->handle, connection_, id, &l) != ZRDS_OK) Fail(ZRDS_E_CUBE_UNREADABLE);
        meta_.levels.push_back(l);
      }
    } else {
      MakeLevels();
    }
  }

  const CubeMeta &Meta() const override { return meta_; }
  bool RequiresUser() override { return false; }  // the driver took the logon at its open
  std::optional<PasswordRecord> UserRecord(const std::string &) override { return std::nullopt; }

  // A request asks for a category's record where it walks and again where
  // it answers, and each ask is a call into the driver: within one read the
  // records the driver gave are kept and given again. Reading a category's
  // relatives may complete its counts in the driver, so it drops the
  // category's record.
  std::unique_ptr<ReadScope> BeginRead() override { return std::make_unique<HeldRecords>(*this); }

  bool Category(DWORD id, DWORD, ZRDS_CATEGORY &out) override {
    if (auto it = held_.find(id); it != held_.end()) {
      out = it->second;
      return true;
    }
    ZRDS_CATEGORY rec{};
    if (id == 0 || calls_.GetCategory(driver_->handle, connection_, id, &rec) != ZRDS_OK) return false;
    out = rec;
    out.levelId = DataServerLevel(rec.dimensionId, rec.levelId);
    if (reads_) held_.emplace(id, out);
    return true;
  }

  std::vector<DWORD> Children(DWORD id, bool rollup, DWORD hidden) override {
    held_.erase(id);
    return Visible(List([&](ZRDS_ID *ids, uint16_t max, uint16_t *n) {
      return calls_.GetChildren(driver_->handle, connection_, id, ids, max, rollup ? 1 : 0, n);
    }), hidden);
  }

  std::vector<DWORD> Parents(DWORD id, bool rollup, DWORD hidden) override {
    held_.erase(id);
    return Visible(List([&](ZRDS_ID *ids, uint16_t max, uint16_t *n) {
      return calls_.GetParents(driver_->handle, connection_, id, ids, max, rollup ? 1 : 0, n);
    }), hidden);
  }

  std::vector<DWORD> ChildLevels(DWORD id) override { return LevelsAround(id, true); }
  std::vector<DWORD> ParentLevels(DWORD id) override { return LevelsAround(id, false); }

  bool Exists(DWORD id) override {
    ZRDS_CATEGORY rec;
    return id == kCubeObject || Has(meta_.dimensions, id) || Has(meta_.measures, id) || Has(meta_.levels, id) ||
           Category(id, 0, rec);
  }

  std::optional<std::string> Text(DWORD id, WORD kind) override {
    bool label = kind == ZRDS_TEXT_NAME || kind == ZRDS_TEXT_SHORT_LABEL || kind == ZRDS_TEXT_LONG_LABEL;
    if (id == kCubeObject) return label ? std::optional(meta_.title) : std::nullopt;
    if (auto made = madeLevels_.find(id); made != madeLevels_.end())
      return label ? std::optional(made->second.name) : std::nullopt;
    uint16_t length = 0;
    if (calls_.GetTextLength(driver_->handle, connection_, id, kind, &length) != ZRDS_OK) return std::nullopt;
    // The drivers read a buffer length as counting the terminator or not;
    // told one more than the text, either fits in a buffer of two more, and
    // the text is read no further than the buffer.
    std::vector<char> buffer(size_t{length} + 2, '\0');
    uint16_t told = static_cast<uint16_t>(std::min<size_t>(size_t{length} + 1, 0xFFFF));
    if (calls_.GetText(driver_->handle, connection_, id, kind, buffer.data(), told) != ZRDS_OK) return std::nullopt;
    buffer.back() = '\0';
    // No longer than the length the driver gave for it.
    std::string text = Bounded(buffer.data(), size_t{length});
    // A driver answers a text the object lacks with the empty text.
    if (text.empty()) return std::nullopt;
    return text;
  }

  std::optional<DWORD> FindCategory(DWORD dimensionId, const std::string &name) override {
    for (const ZRDS_DIMENSION &d : meta_.dimensions) {
      if (dimensionId != 0 && d.id != dimensionId) continue;
      ZRDS_CATEGORY rec{};
      if (calls_.FindCategory(driver_->handle, connection_, d.id, name.c_str(), &rec) == ZRDS_OK &&
          rec.dimensionId == d.id && rec.id != 0)
        return rec.id;
    }
    return std::nullopt;
  }

  // By the driver's own call where it has one, else by the dimension's name.
  std::optional<DWORD> FindDimension(const std::string &name) override {
    if (calls_.FindDimension) {
      ZRDS_DIMENSION d{};
      if (calls_.FindDimension(driver_->handle, connection_, name.c_str(), &d) == ZRDS_OK && Has(meta_.dimensions, d.id))
        return d.id;
      return std::nullopt;
    }
    for (const ZRDS_DIMENSION &d : meta_.dimensions)
      if (Text(d.id, ZRDS_TEXT_NAME) == name) return d.id;
    return std::nullopt;
  }

  // A driver query fixes one category (or none) per dimension. Categories
  // of one dimension that nest narrow to the innermost; others, and a
  // rollup of several, are nothing a driver query can ask (a sum over them
  // could count facts twice): an error cell. The cells of a request go to
  // the driver as few queries with axis lists, one measure each (Batch).
  std::vector<TupleValue> Values(const std::vector<Tuple> &tuples, const std::map<DWORD, DWORD> &) override {
    // The distinct sets of fixed categories the tuples name, and the
    // measures asked at each.
    std::map<std::vector<DWORD>, size_t> pointOf;
    std::vector<std::vector<DWORD>> points;
    std::vector<std::optional<size_t>> tuplePoint;
    tuplePoint.reserve(tuples.size());
    std::map<DWORD, std::vector<size_t>> pointsOfMeasure;
    // The cells of a request repeat the same categories line after line:
    // each set's innermost is asked of the driver once.
    std::map<std::vector<DWORD>, std::optional<DWORD>> innermostOf;
    for (const Tuple &t : tuples) {
      std::vector<DWORD> fixed;
      bool answerable = t.members.size() <= fixedDims_.size() && t.rollups.size() <= fixedDims_.size();
      for (size_t d = 0; answerable && d < fixedDims_.size(); ++d) {
        std::vector<DWORD> ids = d < t.members.size() ? t.members[d] : std::vector<DWORD>{};
        if (d < t.rollups.size()) {
          answerable = t.rollups[d].size() <= 1;
          ids.insert(ids.end(), t.rollups[d].begin(), t.rollups[d].end());
        }
        std::optional<DWORD> innermost;
        if (ids.empty()) {
          innermost = fixedDims_[d].rootCategoryId;
        } else {
          auto known = innermostOf.find(ids);
          if (known == innermostOf.end()) known = innermostOf.emplace(ids, Innermost(ids)).first;
          innermost = known->second;
        }
        answerable = answerable && innermost.has_value();
        fixed.push_back(innermost.value_or(0));
      }
      if (!answerable) {
        tuplePoint.push_back(std::nullopt);
        continue;
      }
      auto [it, added] = pointOf.emplace(std::move(fixed), points.size());
      if (added) points.push_back(it->first);
      tuplePoint.push_back(it->second);
      for (DWORD m : t.measures) {
        std::vector<size_t> &asked = pointsOfMeasure[m];
        if (asked.empty() || asked.back() != it->second) asked.push_back(it->second);
      }
    }
    std::map<std::pair<size_t, DWORD>, ZRDS_RESULT> answers;
    for (auto &[measure, asked] : pointsOfMeasure) {
      std::sort(asked.begin(), asked.end());
      asked.erase(std::unique(asked.begin(), asked.end()), asked.end());
      Batch(points, asked, measure, answers);
    }
    std::vector<TupleValue> out;
    out.reserve(tuples.size());
    for (size_t i = 0; i < tuples.size(); ++i)
      out.push_back(tuplePoint[i] ? Sum(tuples[i].measures, *tuplePoint[i], answers) : ErrorCell());
    Flush();
    return out;
  }

  std::vector<TupleValue> AxisValues(const AxisRequest &request, const std::map<DWORD, DWORD> &) override {
    if (request.aggregate != Aggregate::kMeasureCode)
      throw CallError{ZRDS_E_NOT_SUPPORTED, "a driver aggregates by each measure's own rule only"};
    if (request.dimensions.size() > fixedDims_.size())
      throw CallError{ZRDS_E_ARGUMENT, "more dimensions than the cube has"};
    std::vector<std::vector<DWORD>> axes;
    std::vector<DWORD> fixed;
    bool unionFilter = false;
    for (size_t d = 0; d < fixedDims_.size(); ++d) {
      const AxisDimension none;
      const AxisDimension &dim = d < request.dimensions.size() ? request.dimensions[d] : none;
      if (dim.axis) {
        axes.push_back(dim.categories);
      } else if (dim.categories.size() > 1) {
        unionFilter = true;
      } else {
        fixed.push_back(dim.categories.empty() ? fixedDims_[d].rootCategoryId : dim.categories[0]);
      }
    }
    size_t cells = 1;
    for (const auto &a : axes) cells = a.empty() ? 0 : cells * std::min<size_t>(a.size(), SIZE_MAX / cells);
    if (cells == 0) return {};
    if (axes.empty()) axes.push_back({});  // the single cell: nothing to cut
    size_t rest = cells / std::max<size_t>(axes[0].size(), 1);
    if (rest > driver_->kind.maxCells || cells > (size_t{1} << 26))
      throw CallError{ZRDS_E_NOT_SUPPORTED, "more cells than the driver answers at once"};
    // A union of categories of one dimension is nothing a driver query can
    // ask; a sum over them could count facts twice.
    if (unionFilter) return std::vector<TupleValue>(cells, ErrorCell());

    std::vector<TupleValue> out;
    out.reserve(cells);
    const std::vector<DWORD> all = axes[0];
    size_t rows = all.empty() ? 1 : all.size();
    size_t step = std::max<size_t>(1, driver_->kind.maxCells / std::max<size_t>(rest, 1));
    for (size_t from = 0; from < rows; from += step) {
      if (!all.empty()) axes[0].assign(all.begin() + from, all.begin() + std::min(rows, from + step));
      std::vector<std::vector<DWORD>> lists;
      for (const auto &a : axes)
        if (!a.empty()) lists.push_back(a);
      for (const ZRDS_RESULT &r : Query(lists, fixed, request.measure)) out.push_back(FromResult(r));
    }
    Flush();
    return out;
  }

  bool OwnCellFormat(DWORD) override { return false; }

  DWORD DimensionOf(DWORD id) override {
    ZRDS_CATEGORY rec;
    return Category(id, 0, rec) ? rec.dimensionId : 0;
  }

 private:
  static constexpr DWORD kCubeObject = 1;

  template <class Rec>
  static bool Has(const std::vector<Rec> &records, DWORD id) {
    return std::any_of(records.begin(), records.end(), [id](const Rec &r) { return r.id == id; });
  }

  [[noreturn]] void Fail(WORD code) { throw CallError{code, driver_->Explain(connection_)}; }

  // Whether `id` is `ancestor` or lies under it along any drill path; the
  // walk enters no category twice.
  bool Under(DWORD id, DWORD ancestor) {
    std::set<DWORD> seen{id};
    std::vector<DWORD> pending{id};
    while (!pending.empty()) {
      DWORD current = pending.back();
      pending.pop_back();
      if (current == ancestor) return true;
      for (bool rollup : {true, false})
        for (DWORD parent : Parents(current, rollup, 0))
          if (seen.insert(parent).second) pending.push_back(parent);
    }
    return false;
  }

  // Of categories of one dimension, the one under every other; none when
  // they do not nest.
  std::optional<DWORD> Innermost(const std::vector<DWORD> &ids) {
    for (DWORD candidate : ids)
      if (std::all_of(ids.begin(), ids.end(), [&](DWORD other) { return Under(candidate, other); })) return candidate;
    return std::nullopt;
  }

  static TupleValue ErrorCell() { return {CellState::kError, 0.0, false}; }

  // An id list: the driver is asked into a buffer of a known size and only
  // what fits in it is taken, whatever count the driver answers. A list the
  // driver finds nothing for (status 2) is empty.
  template <class Call>
  std::vector<DWORD> List(Call &&call) {
    std::vector<ZRDS_ID> ids(size_t{kFirstListSize} + 1, 0);
    uint16_t count = 0;
    ZRDS_STATUS rc = call(ids.data(), kFirstListSize, &count);
    if (rc == ZRDS_OK && count > kFirstListSize) {
      uint16_t asked = count;
      ids.assign(size_t{asked} + 1, 0);
      count = 0;
      rc = call(ids.data(), asked, &count);
      count = std::min(count, asked);
    }
    if (rc == ZRDS_WARNING) return {};
    if (rc != ZRDS_OK) Fail(ZRDS_E_UNKNOWN_ID);
    size_t n = std::min<size_t>(count, ids.size() - 1);
    return std::vector<DWORD>(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(n));
  }

  std::vector<DWORD> Visible(std::vector<DWORD> ids, DWORD hidden) {
    if (hidden == 0) return ids;
    std::erase_if(ids, [&](DWORD id) {
      ZRDS_CATEGORY rec;
      return !Category(id, 0, rec) || (rec.status & hidden) != 0;
    });
    return ids;
  }

  // The level id the data server shows for a driver's level id. Where the
  // data server made the levels, a category that heads a dimension or a
  // drill path (those make no level) shows level 0, as roots do.
  DWORD DataServerLevel(DWORD dimension, DWORD driverLevel) const {
    if (driverLevel == 0 || madeLevels_.empty()) return driverLevel;
    auto it = levelOf_.find({dimension, driverLevel});
    return it == levelOf_.end() ? 0 : it->second;
  }

  // A driver without level calls: one level per level id the categories of
  // a dimension carry, found by walking every dimension from its root; it
  // is named by the first part of its categories' names (the driver's own
  // dimension holding them) and ordered by its depth below the root. Roots
  // and the heads of drill paths (a "^" in that first part) make no level.
  void MakeLevels() {
    for (const ZRDS_DIMENSION &dim : fixedDims_) {
      std::set<DWORD> seen{dim.rootCategoryId};
      std::deque<std::pair<DWORD, size_t>> next{{dim.rootCategoryId, 0}};
      while (!next.empty()) {
        auto [id, depth] = next.front();
        next.pop_front();
        ZRDS_CATEGORY rec{};
        if (calls_.GetCategory(driver_->handle, connection_, id, &rec) != ZRDS_OK) Fail(ZRDS_E_CUBE_UNREADABLE);
        std::string name = Text(id, ZRDS_TEXT_NAME).value_or("");
        name = name.substr(0, name.find(':'));
        bool head = id == dim.rootCategoryId || name.find('^') != std::string::npos;
        if (!head && rec.levelId != 0 && rec.dimensionId == dim.id && !levelOf_.count({dim.id, rec.levelId})) {
          DWORD made = kMadeLevelBase | (dim.id & 0xFFu) << 16 | (rec.levelId & 0xFFFFu);
          ZRDS_LEVEL l{made, dim.id, rec.status & ZRDS_STATUS_TIME};
          levelOf_[{dim.id, rec.levelId}] = made;
          madeLevels_[made] = {l, name, depth};
          meta_.levels.push_back(l);
        }
        for (bool rollup : {true, false})
          for (DWORD child : Children(id, rollup, 0))
            if (seen.insert(child).second) next.push_back({child, depth + 1});
      }
    }
  }

  // The levels below (above) a level or a category, nearest first.
  std::vector<DWORD> LevelsAround(DWORD id, bool below) {
    if (madeLevels_.empty()) {
      if (!calls_.GetChildLevels || !calls_.GetParentLevels) return {};
      auto call = below ? calls_.GetChildLevels : calls_.GetParentLevels;
      return List([&](ZRDS_ID *ids, uint16_t max, uint16_t *n) {
        return call(driver_->handle, connection_, &id, 1, ids, max, n);
      });
    }
    DWORD dimension = 0;
    size_t depth = 0;
    if (auto made = madeLevels_.find(id); made != madeLevels_.end()) {
      dimension = made->second.record.dimensionId;
      depth = made->second.depth;
    } else {
      ZRDS_CATEGORY rec;
      if (!Category(id, 0, rec)) return {};
      dimension = rec.dimensionId;
      auto own = madeLevels_.find(rec.levelId);
      bool root = std::any_of(fixedDims_.begin(), fixedDims_.end(), [&](const ZRDS_DIMENSION &d) {
        return d.rootCategoryId == id;
      });
      if (own == madeLevels_.end() && !root) return {};
      depth = own == madeLevels_.end() ? 0 : own->second.depth;
    }
    std::vector<const Level *> found;
    for (const auto &[made, level] : madeLevels_)
      if (level.record.dimensionId == dimension && (below ? level.depth > depth : level.depth < depth))
        found.push_back(&level);
    std::stable_sort(found.begin(), found.end(), [&](const Level *a, const Level *b) {
      return below ? a->depth < b->depth : a->depth > b->depth;
    });
    std::vector<DWORD> ids;
    for (const Level *l : found) ids.push_back(l->record.id);
    return ids;
  }

  // The cells of one driver query: `lists` on axes (first slowest), the
  // categories of `fixed` holding the other dimensions, one measure.
  std::vector<ZRDS_RESULT> Query(const std::vector<std::vector<DWORD>> &lists, const std::vector<DWORD> &fixed,
                                 DWORD measure) {
    std::vector<std::vector<ZRDS_ID>> axes;
    size_t cells = 1;
    for (const auto &l : lists) {
      axes.emplace_back(l.begin(), l.end());
      cells *= l.size();
    }
    std::vector<ZRDS_ID> context;
    for (DWORD id : fixed) {
      if (driver_->kind.contextInAxes) axes.push_back({id});
      else context.push_back(id);
    }
    axes.push_back({measure});
    std::vector<const ZRDS_ID *> pointers;
    for (auto &a : axes) {
      a.push_back(0);
      pointers.push_back(a.data());
    }
    pointers.push_back(nullptr);
    if (!driver_->kind.contextInAxes) {
      context.push_back(0);
      if (calls_.SetQueryContext(driver_->handle, connection_, context.data()) != ZRDS_OK)
        Fail(ZRDS_E_CUBE_UNREADABLE);
    }
    std::vector<ZRDS_RESULT> results(cells);
    ZRDS_STATUS rc = calls_.VQuery(driver_->handle, connection_, pointers.data(), results.data());
    if (rc != ZRDS_OK) {
      // A failed query answers error cells; its error is read to clear it.
      driver_->Explain(connection_);
      for (ZRDS_RESULT &r : results) r = ZRDS_RESULT{ZRDS_CELL_ERROR, {0}, ZRDS_VALUE_NONE, 0, {0}};
    }
    return results;
  }

  void Flush() { calls_.FlushQueries(driver_->handle, connection_); }

  static TupleValue FromResult(const ZRDS_RESULT &r) {
    switch (r.status) {
      case 0:
      case ZRDS_CELL_VALUE:
        if (r.valueType == ZRDS_VALUE_INT32) {
          double scale = 1.0;
          for (WORD i = 0; i < std::min<WORD>(r.scale, 30); ++i) scale *= 10.0;
          return {CellState::kValue, r.value.intValue / scale, r.scale == 0};
        }
        if (r.valueType == ZRDS_VALUE_DOUBLE) return {CellState::kValue, r.value.doubleValue, false};
        return {CellState::kNoFacts, 0.0, false};
      case ZRDS_CELL_NOT_AVAILABLE:
      case ZRDS_CELL_MISSING:
        return {CellState::kNoFacts, 0.0, false};
      case ZRDS_CELL_DIVIDE_BY_ZERO:
        return {CellState::kDivideByZero, 0.0, false};
      default:
        return ErrorCell();
    }
  }

  // The measures of a tuple add up, each answered on its own.
  static TupleValue Sum(const std::vector<DWORD> &measures, size_t point,
                        const std::map<std::pair<size_t, DWORD>, ZRDS_RESULT> &answers) {
    TupleValue total{CellState::kNoFacts, 0.0, true};
    for (DWORD m : measures) {
      TupleValue v = FromResult(answers.at({point, m}));
      if (v.state == CellState::kError || v.state == CellState::kDivideByZero) return v;
      if (v.state != CellState::kValue) continue;
      total.value += v.value;
      total.integral = total.integral && v.integral;
      total.state = CellState::kValue;
    }
    if (total.state != CellState::kValue) total.integral = false;
    return total;
  }

  // The level under which a category may go on an axis list beside others
  // of that level, 0 when it goes on none: a driver limits an axis by the
  // level (its own dimension) of the list's first category. The root is no
  // member of a level, nor is the head of a drill path where the driver
  // names those apart.
  DWORD AxisLevel(size_t dimension, DWORD id) {
    auto it = axisLevel_.find(id);
    if (it != axisLevel_.end()) return it->second;
    DWORD level = 0;
    ZRDS_CATEGORY rec{};
    if (id != fixedDims_[dimension].rootCategoryId &&
        calls_.GetCategory(driver_->handle, connection_, id, &rec) == ZRDS_OK) {
      level = rec.levelId;
      if (level != 0 && driver_->kind.drillHeadsByName) {
        std::string name = Text(id, ZRDS_TEXT_NAME).value_or("^");
        if (name.substr(0, name.find(':')).find('^') != std::string::npos) level = 0;
      }
    }
    return axisLevel_.emplace(id, level).first->second;
  }

  // Answers the cells of `measure` at the points `asked` (indexes into
  // `points`) into `answers`, as few driver queries as the driver answers
  // alike: a grid of the categories the points take in each dimension when
  // it is not much larger than the points, else the points split by the
  // dimension of the fewest categories (or by one whose categories cannot
  // share an axis list), each part again. A query the driver fails as a
  // whole is asked again cell by cell, so that a cell answers what it
  // answers on its own.
  void Batch(const std::vector<std::vector<DWORD>> &points, const std::vector<size_t> &asked, DWORD measure,
             std::map<std::pair<size_t, DWORD>, ZRDS_RESULT> &answers) {
    const size_t dims = fixedDims_.size();
    std::vector<std::vector<DWORD>> grid(dims);
    std::vector<std::map<DWORD, size_t>> at(dims);
    for (size_t p : asked)
      for (size_t d = 0; d < dims; ++d)
        if (at[d].emplace(points[p][d], grid[d].size()).second) grid[d].push_back(points[p][d]);
    size_t cells = 1;
    for (const auto &g : grid) cells = cells > SIZE_MAX / g.size() ? SIZE_MAX : cells * g.size();
    auto split = [&](size_t d) {
      std::map<DWORD, std::vector<size_t>> parts;
      for (size_t p : asked) parts[points[p][d]].push_back(p);
      for (const auto &[category, part] : parts) Batch(points, part, measure, answers);
    };
    size_t fewest = dims;
    for (size_t d = 0; d < dims; ++d) {
      if (grid[d].size() < 2) continue;
      // Categories of several levels: a part per level, and one per
      // category that lists under none.
      std::map<std::pair<DWORD, DWORD>, std::vector<size_t>> byLevel;
      for (size_t p : asked) {
        DWORD level = AxisLevel(d, points[p][d]);
        byLevel[{level, level ? 0 : points[p][d]}].push_back(p);
      }
      if (byLevel.size() > 1) {
        for (const auto &[level, part] : byLevel) Batch(points, part, measure, answers);
        return;
      }
      if (fewest == dims || grid[d].size() < grid[fewest].size()) fewest = d;
    }
    if (cells / 2 > asked.size()) return split(fewest);
    if (cells > driver_->kind.maxCells) {
      // Too many cells for one query: the longest list in pieces.
      size_t longest = 0;
      for (size_t d = 1; d < dims; ++d)
        if (grid[d].size() > grid[longest].size()) longest = d;
      size_t rest = cells / grid[longest].size();
      if (rest > driver_->kind.maxCells) return split(longest);
      size_t piece = driver_->kind.maxCells / rest;
      std::vector<std::vector<size_t>> parts((grid[longest].size() + piece - 1) / piece);
      for (size_t p : asked) parts[at[longest].at(points[p][longest]) / piece].push_back(p);
      for (const auto &part : parts) Batch(points, part, measure, answers);
      return;
    }
    std::vector<std::vector<DWORD>> lists, fixed;
    for (auto &g : grid) (g.size() > 1 ? lists : fixed).push_back(g);
    std::vector<DWORD> single;
    for (const auto &f : fixed) single.push_back(f[0]);
    std::vector<ZRDS_RESULT> results = Query(lists, single, measure);
    bool failed = cells > 1 && std::all_of(results.begin(), results.end(), [](const ZRDS_RESULT &r) {
      return r.status == ZRDS_CELL_ERROR;
    });
    for (size_t p : asked) {
      if (failed) {
        answers[{p, measure}] = Query({}, points[p], measure).at(0);
        continue;
      }
      // The point's cell in the grid: the first list slowest.
      size_t index = 0;
      for (size_t d = 0; d < dims; ++d)
        if (grid[d].size() > 1) index = index * grid[d].size() + at[d].at(points[p][d]);
      answers[{p, measure}] = results.at(index);
    }
  }

  std::shared_ptr<DriverInstance> driver_;
  DriverCalls &calls_;
  uint16_t connection_;
  CubeMeta meta_;
  std::vector<ZRDS_DIMENSION> fixedDims_;  // the dimensions other than the measures, in cube order
  std::map<std::pair<DWORD, DWORD>, DWORD> levelOf_;
  std::map<DWORD, Level> madeLevels_;
  std::map<DWORD, DWORD> axisLevel_;  // category -> the driver's level it lists on an axis under, 0: none
  size_t reads_ = 0;                          // reads begun and not ended
  std::unordered_map<DWORD, ZRDS_CATEGORY> held_;  // records given in them
};

}  // namespace

bool IsDriverCubeFile(const std::string &path) {
  size_t n = sizeof kDriverCubeExtension - 1;
  return path.size() > n && ::strcasecmp(path.c_str() + path.size() - n, kDriverCubeExtension) == 0;
}

DriverCubeFile ReadDriverCubeFile(const std::string &path) {
  char library[64] = "", openName[1024] = "";
  GetPrivateProfileStringA(kSection, "Library", "", library, sizeof library, path.c_str());
  GetPrivateProfileStringA(kSection, "OpenName", "", openName, sizeof openName, path.c_str());
  DriverCubeFile file{KindNamed(Bounded(library, sizeof library)).name, Bounded(openName, sizeof openName)};
  if (file.openName.empty()) throw CallError{ZRDS_E_CUBE_UNREADABLE, "the driver cube file names no open name"};
  return file;
}

std::unique_ptr<CubeSource> OpenDriverCube(const std::string &path, DWORD clientId, const std::string &user,
                                           std::string &password) {
  struct WipeOnExit {
    std::string &secret;
    ~WipeOnExit() { Wipe(secret); }
  } wipe{password};
  const DriverCubeFile file = ReadDriverCubeFile(path);
  std::shared_ptr<DriverInstance> driver = AcquireDriver(KindNamed(file.library), clientId);
  bool anonymous = user.empty() && password.empty();
  uint16_t connection = driver->calls.Open(driver->handle, nullptr, clientId, file.openName.c_str(),
                                           user.empty() ? nullptr : user.c_str(),
                                           password.empty() ? nullptr : password.c_str(), nullptr, nullptr, 0, 0, 0);
  if (connection == 0) {
    WORD number = driver->calls.GetError(driver->handle, 0);
    std::string reason = driver->Explain(0, password);
    Wipe(password);
    const char *logonReason = driver->kind.logonReason;
    bool logon = number == driver->kind.logonError &&
                 (!logonReason || reason.find(logonReason) != std::string::npos);
    WORD code = !logon ? WORD{ZRDS_E_CUBE_UNREADABLE} : anonymous ? WORD{ZRDS_E_USER_REQUIRED} : WORD{ZRDS_E_LOGON_FAILED};
    throw CallError{code, reason};
  }
  Wipe(password);
  auto source = std::make_unique<DriverCubeSource>(std::move(driver), connection);
  source->Load(path);
  return source;
}

}  // namespace zrds
