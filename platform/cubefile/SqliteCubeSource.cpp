// The cube-file source: a read-only SQLite database. Every statement is
// prepared once and bound; nothing from a caller is ever spliced into SQL.
// The file itself is outside input, read with SQLite's defences for
// untrusted databases (see Database).
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstring>
#include <cstdio>
#include <map>
#include <set>

#include "CategoryIndex.h"
#include "CubeSource.h"
#include "CubeValues.h"
#include "Pbkdf2.h"

namespace zrds {
namespace {

const char kFormat[] = "vorquay-cube 1";
const char kRefused[] = "the cube file is refused: ";

// Texts of 32-bit objects: text bits of the status word, by kind.
const char kTextBitsSql[] =
    "(SELECT coalesce(sum(1 << (16 + kind)), 0) FROM texts"
    " WHERE object = %s AND (kind BETWEEN 0 AND 7 OR kind = 10))";

// The longest value a cube holds: a text of the longest length the client
// calls hand out (a 16-bit count) several times over. Also bounds a row.
constexpr int kMaxValueLength = 1 << 18;

// Work a statement may do, in SQLite virtual-machine steps, counted in
// periods of kProgressPeriod steps; the open and each walk up a hierarchy
// share one such budget over all their statements. The largest statements
// of the source (the level walks and the per-dimension counts) take some
// tens of millions of steps on a cube of a million categories, a walk up a
// chain as deep as a 16-bit count about as many; the bound allows that, is
// under a second of one core, and stops a file built to make a read endless.
constexpr int kProgressPeriod = 1000;
constexpr uint64_t kMaxStatementSteps = 100000000;
// The facts are read in one statement of a few steps a row, under a budget
// this many times the usual one; the memory bound below keeps a read within
// it.
constexpr uint64_t kFactReadBudgetFactor = 8;

// The memory the facts (and the relations beside them) of one cube may take.
constexpr uint64_t kMaxFactBytes = uint64_t{256} << 20;

// The limits of a connection to a cube file: room for the source's own
// statements and for a schema of a few short tables, nothing more.
constexpr struct {
  int id, value;
} kLimits[] = {
    {SQLITE_LIMIT_LENGTH, kMaxValueLength},
    {SQLITE_LIMIT_SQL_LENGTH, 100000},
    {SQLITE_LIMIT_COLUMN, 100},
    {SQLITE_LIMIT_EXPR_DEPTH, 100},
    {SQLITE_LIMIT_COMPOUND_SELECT, 4},
    {SQLITE_LIMIT_VDBE_OP, 20000},
    {SQLITE_LIMIT_FUNCTION_ARG, 8},
    {SQLITE_LIMIT_ATTACHED, 0},
    {SQLITE_LIMIT_LIKE_PATTERN_LENGTH, 100},
    {SQLITE_LIMIT_VARIABLE_NUMBER, 10},
    {SQLITE_LIMIT_TRIGGER_DEPTH, 1},
    {SQLITE_LIMIT_WORKER_THREADS, 0},
};

// A cube file opened read-only with the defences for untrusted databases:
// defensive mode, no trust in functions the schema names, no views or
// triggers, the limits above, page checks, no memory mapping, and a bound
// on the work of each statement.
class Database {
 public:
  explicit Database(const std::string &path) {
    // A source is used by one thread at a time (the data servers serialise
    // their calls), so the connection takes no locks of its own.
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
      std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      throw SourceError("the cube file cannot be opened: " + msg);
    }
    for (int option : {SQLITE_DBCONFIG_DEFENSIVE, SQLITE_DBCONFIG_TRUSTED_SCHEMA, SQLITE_DBCONFIG_ENABLE_VIEW,
                       SQLITE_DBCONFIG_ENABLE_TRIGGER, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION}) {
      int on = option == SQLITE_DBCONFIG_DEFENSIVE ? 1 : 0;
      sqlite3_db_config(db_, option, on, nullptr);
    }
    for (const auto &limit : kLimits) sqlite3_limit(db_, limit.id, limit.value);
    sqlite3_progress_handler(db_, kProgressPeriod, &Database::Progress, this);
    for (const char *pragma : {"PRAGMA cell_size_check = ON", "PRAGMA mmap_size = 0"}) {
      int rc = Exec(pragma);
      if (rc != SQLITE_OK) {
        std::string msg = Failure(rc, "the cube file cannot be opened: ");
        sqlite3_close(db_);
        throw SourceError(msg);
      }
    }
  }
  ~Database() { sqlite3_close(db_); }
  Database(const Database &) = delete;
  Database &operator=(const Database &) = delete;

  sqlite3 *Handle() const { return db_; }

  // Multiplies the budget of the statements run until it is set back to 1.
  void WidenBudget(uint64_t factor) { limit_ = kMaxStatementSteps / kProgressPeriod * factor; }

  // While a run of statements shares the budget (the open, a walk), each
  // statement goes on from what the ones before it used.
  void ShareBudget(bool on) {
    shared_ += on ? 1 : -1;
    if (!shared_) periods_ = 0;
  }

  // A run of statements on a budget of its own, `factor` times the usual
  // one, leaving the budget of a scope around it as it was.
  struct Budget {
    uint64_t periods, limit;
    int shared;
  };
  Budget OwnBudget(uint64_t factor) {
    Budget before{periods_, limit_, shared_};
    periods_ = 0;
    shared_ = 1;
    WidenBudget(factor);
    return before;
  }
  void Restore(const Budget &b) {
    periods_ = b.periods;
    limit_ = b.limit;
    shared_ = b.shared;
  }

  // Runs a statement of no result; its SQLite result code.
  int Exec(const char *sql) {
    StartStatement();
    return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
  }
  void StartStatement() {
    if (!shared_) periods_ = 0;
  }

  // The explanation of a failed SQLite call, naming the defence that
  // stopped it.
  std::string Failure(int rc, const char *what) const {
    switch (rc & 0xFF) {
      case SQLITE_INTERRUPT:
        return std::string(kRefused) + "reading it takes more work than a cube needs";
      case SQLITE_TOOBIG:
        return std::string(kRefused) + "it holds a value longer than " + std::to_string(kMaxValueLength) + " bytes";
      default:
        return what + std::string(sqlite3_errmsg(db_));
    }
  }

 private:
  static int Progress(void *self) {
    auto *db = static_cast<Database *>(self);
    return ++db->periods_ > db->limit_;
  }

  sqlite3 *db_ = nullptr;
  uint64_t periods_ = 0;
  uint64_t limit_ = kMaxStatementSteps / kProgressPeriod;
  int shared_ = 0;
};

// One budget for the statements of a scope.
class SharedBudget {
 public:
  explicit SharedBudget(Database &db) : db_(db) { db_.ShareBudget(true); }
  ~SharedBudget() { db_.ShareBudget(false); }
  SharedBudget(const SharedBudget &) = delete;
  SharedBudget &operator=(const SharedBudget &) = delete;

 private:
  Database &db_;
};

class Statement {
 public:
  Statement(Database &db, const std::string &sql) : db_(db) {
    db.StartStatement();
    int rc = sqlite3_prepare_v2(db.Handle(), sql.c_str(), -1, &stmt_, nullptr);
    if (rc != SQLITE_OK) throw SourceError(db.Failure(rc, "the cube file is not readable: "));
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement &) = delete;
  Statement &operator=(const Statement &) = delete;

  Statement &Bind(int index, sqlite3_int64 value) {
    sqlite3_bind_int64(stmt_, index, value);
    return *this;
  }
  Statement &Bind(int index, const std::string &text) {
    sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
  }

  // Advances to the next row; false at the end (and resets for the next use).
  // The work budget runs from the first step of each run.
  bool Step() {
    if (!sqlite3_stmt_busy(stmt_)) db_.StartStatement();
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    if (rc != SQLITE_DONE) throw SourceError(db_.Failure(rc, "the cube file cannot be read: "));
    return false;
  }
  // Ends a walk before its last row.
  void Done() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }

  sqlite3_int64 Int(int col) const { return sqlite3_column_int64(stmt_, col); }
  bool IsInteger(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_INTEGER; }
  int Type(int col) const { return sqlite3_column_type(stmt_, col); }
  double Real(int col) const { return sqlite3_column_double(stmt_, col); }
  // Texts are 8-bit and taken byte for byte.
  std::string Text(int col) const {
    const void *p = sqlite3_column_blob(stmt_, col);
    int n = sqlite3_column_bytes(stmt_, col);
    return p ? std::string(static_cast<const char *>(p), static_cast<size_t>(n)) : std::string();
  }

 private:
  Database &db_;
  sqlite3_stmt *stmt_ = nullptr;
};

// The tables the source reads and the columns it reads of each, with their
// declared types. Other plain columns may follow; the cube format grows.
struct TableShape {
  const char *name;
  std::vector<std::pair<const char *, const char *>> columns;
};
const TableShape kTables[] = {
    {"cube_info", {{"key", "TEXT"}, {"value", "TEXT"}}},
    {"dimensions", {{"id", "INTEGER"}, {"seq", "INTEGER"}, {"status", "INTEGER"}, {"root", "INTEGER"}}},
    {"levels", {{"id", "INTEGER"}, {"dimension", "INTEGER"}, {"depth", "INTEGER"}, {"status", "INTEGER"}}},
    {"categories",
     {{"id", "INTEGER"}, {"dimension", "INTEGER"}, {"level", "INTEGER"}, {"status", "INTEGER"}, {"link", "INTEGER"}}},
    {"relations", {{"parent", "INTEGER"}, {"child", "INTEGER"}, {"rollup", "INTEGER"}, {"seq", "INTEGER"}}},
    {"texts", {{"object", "INTEGER"}, {"kind", "INTEGER"}, {"text", "TEXT"}}},
    {"measures",
     {{"id", "INTEGER"}, {"seq", "INTEGER"}, {"status", "INTEGER"}, {"decimals", "INTEGER"}, {"aggregation", "INTEGER"},
      {"formula", "TEXT"}}},
    {"currencies",
     {{"id", "INTEGER"}, {"code", "TEXT"}, {"rate", "REAL"}, {"is_default", "INTEGER"}, {"flags", "INTEGER"},
      {"value", "INTEGER"}, {"country", "TEXT"}}},
    {"users", {{"name", "TEXT"}, {"salt", "TEXT"}, {"iterations", "INTEGER"}, {"hash", "TEXT"}}},
    {"fact_columns", {{"object", "INTEGER"}, {"column_name", "TEXT"}, {"money", "INTEGER"}}},
    {"cell_formats", {{"category", "INTEGER"}}},
    // Its columns are the ones fact_columns names.
    {"facts", {}},
};

std::string Lower(std::string text) {
  for (char &c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// What a schema entry makes of its SQL, as SQLite reads it: the words after
// CREATE (and TEMP), skipping blanks and comments. SQLite goes by the SQL,
// not by the entry's type column, so both are looked at.
std::string CreatedKind(const std::string &sql) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < sql.size() && words.size() < 3) {
    unsigned char c = static_cast<unsigned char>(sql[i]);
    if (std::isspace(c)) {
      ++i;
    } else if (sql.compare(i, 2, "--") == 0) {
      i = sql.find('\n', i);
    } else if (sql.compare(i, 2, "/*") == 0) {
      size_t end = sql.find("*/", i + 2);
      i = end == std::string::npos ? end : end + 2;
    } else if (std::isalpha(c)) {
      size_t start = i;
      while (i < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[i])) || sql[i] == '_')) ++i;
      std::string word = Lower(sql.substr(start, i - start));
      if (word != "temp" && word != "temporary") words.push_back(word);
    } else {
      break;
    }
  }
  return words.size() >= 2 && words[0] == "create" ? words[1] : std::string();
}

// Refuses a file that is not made of plain tables and indexes, or whose
// tables the source reads are not the expected ones.
void CheckSchema(Database &db) {
  Statement entries(db, "SELECT type, name, sql FROM sqlite_schema");
  while (entries.Step()) {
    std::string type = Lower(entries.Text(0)), kind = CreatedKind(entries.Text(2));
    for (const auto &[refused, what] : {std::pair{"view", "a view"}, std::pair{"trigger", "a trigger"},
                                        std::pair{"virtual", "a virtual table"}}) {
      if (type == refused || kind == refused) {
        std::string name = entries.Text(1);
        entries.Done();
        throw SourceError(std::string(kRefused) + "it holds " + what + " ('" + name +
                          "'); a cube file holds tables and indexes only");
      }
    }
  }
  Statement tableType(db, "SELECT type FROM pragma_table_list WHERE schema = 'main' AND name = ?1 COLLATE NOCASE");
  Statement columns(db, "SELECT name, type, hidden FROM pragma_table_xinfo(?1)");
  for (const TableShape &table : kTables) {
    tableType.Bind(1, table.name);
    if (!tableType.Step()) throw SourceError(std::string(kRefused) + "it has no table '" + table.name + "'");
    std::string type = tableType.Text(0);
    tableType.Done();
    if (type != "table")
      throw SourceError(std::string(kRefused) + "'" + table.name + "' is a " + type + ", not a table");
    std::map<std::string, std::string> declared;
    columns.Bind(1, table.name);
    while (columns.Step()) {
      std::string name = Lower(columns.Text(0));
      if (columns.Int(2) != 0) {
        columns.Done();
        throw SourceError(std::string(kRefused) + "column '" + name + "' of table '" + table.name +
                          "' is computed, not stored");
      }
      declared[name] = columns.Text(1);
    }
    for (const auto &[name, want] : table.columns) {
      auto it = declared.find(name);
      if (it == declared.end())
        throw SourceError(std::string(kRefused) + "table '" + table.name + "' has no column '" + name + "'");
      if (Lower(it->second) != Lower(want))
        throw SourceError(std::string(kRefused) + "column '" + name + "' of table '" + table.name + "' is " +
                          (it->second.empty() ? "untyped" : "of type " + it->second) + ", not " + want);
    }
  }
}

std::string WithTextBits(const char *sqlFormat, const char *object) {
  char bits[256];
  std::snprintf(bits, sizeof bits, kTextBitsSql, object);
  std::string sql(sqlFormat);
  sql.replace(sql.find("%TEXTBITS%"), 10, bits);
  return sql;
}

DWORD Dword(sqlite3_int64 v) { return static_cast<DWORD>(v); }
WORD ClampWord(sqlite3_int64 v) { return static_cast<WORD>(std::clamp<sqlite3_int64>(v, 0, 0xFFFF)); }

void CopyText(char *dest, size_t size, const std::string &text) {
  size_t n = std::min(size - 1, text.size());
  std::memcpy(dest, text.data(), n);
  dest[n] = '\0';
}

// One relation walk (children or parents) with its class filter.
const char kChildrenSql[] =
    "SELECT r.child FROM relations r JOIN categories k ON k.id = r.child"
    " WHERE r.parent = ?1 AND r.rollup = ?2 AND (k.status & ?3) = 0 ORDER BY r.seq, r.child";
const char kParentsSql[] =
    "SELECT r.parent FROM relations r JOIN categories k ON k.id = r.parent"
    " WHERE r.child = ?1 AND r.rollup = ?2 AND (k.status & ?3) = 0 ORDER BY r.seq, r.parent";

// The drill paths: every relation except the non-rollup ones that leave a
// dimension root (those start alternate drill paths, not levels below it).
const char kDrillEdge[] = "(r.rollup = 1 OR p.level <> 0)";

// UNION (not UNION ALL) drops the categories already walked, so the walk
// ends on a hierarchy that links in a circle.
std::string LevelWalkSql(bool down) {
  std::string from = down ? "r.parent" : "r.child";
  std::string to = down ? "r.child" : "r.parent";
  std::string edge = std::string(" JOIN categories p ON p.id = r.parent WHERE ") + kDrillEdge;
  return "WITH RECURSIVE walk(id) AS ("
         " SELECT " + to + " FROM relations r" + edge +
         " AND " + from + " IN (SELECT id FROM categories WHERE id = ?1 OR level = ?1)"
         " UNION SELECT " + to + " FROM relations r JOIN walk w ON " + from + " = w.id" + edge +
         ") SELECT DISTINCT l.id, l.depth FROM walk JOIN categories c ON c.id = walk.id"
         " JOIN levels l ON l.id = c.level ORDER BY l.depth " + (down ? "ASC" : "DESC") + ", l.id";
}

// A walk's calls: one read of the file and one budget for all of them.
class ReadTransaction final : public CubeSource::ReadScope {
 public:
  explicit ReadTransaction(Database &db) : db_(db), budget_(db) {}
  ~ReadTransaction() override { db_.Exec("COMMIT"); }

 private:
  Database &db_;
  SharedBudget budget_;
};

class SqliteCubeSource final : public CubeSource {
 public:
  explicit SqliteCubeSource(const std::string &path) : db_(path) {
    SharedBudget open(db_);
    CheckSchema(db_);
    Prepare();
    LoadMeta(path);
  }

  const CubeMeta &Meta() const override { return meta_; }

  std::unique_ptr<ReadScope> BeginRead() override {
    if (!sqlite3_get_autocommit(db_.Handle()) || db_.Exec("BEGIN") != SQLITE_OK) return nullptr;
    return std::make_unique<ReadTransaction>(db_);
  }

  bool RequiresUser() override {
    Statement s(db_, "SELECT count(*) FROM users");
    bool any = s.Step() && s.Int(0) > 0;
    s.Done();
    return any;
  }

  std::optional<PasswordRecord> UserRecord(const std::string &user) override {
    Statement s(db_, "SELECT salt, iterations, hash FROM users WHERE name = ?1");
    s.Bind(1, user);
    if (!s.Step()) return std::nullopt;
    std::string salt = s.Text(0), hash = s.Text(2);
    sqlite3_int64 rounds = s.Int(1);
    bool whole = s.IsInteger(1);
    s.Done();
    PasswordRecord record;
    std::optional<std::string> fault = whole ? ReadPasswordRecord(salt, rounds, hash, record)
                                             : "its hashing rounds are not a whole number";
    if (fault) throw UserRecordError(std::string(kRefused) + "user '" + user + "': " + *fault);
    return record;
  }

  bool Category(DWORD id, DWORD hidden, ZRDS_CATEGORY &out) override {
    if (index_) return index_->Category(id, hidden, out);
    Statement &s = *category_;
    s.Bind(1, id).Bind(2, hidden);
    if (!s.Step()) return false;
    out = {};
    out.id = id;
    out.dimensionId = Dword(s.Int(0));
    out.levelId = Dword(s.Int(1));
    out.status = Dword(s.Int(2)) | Dword(s.Int(8));
    out.linkedCategoryId = Dword(s.Int(3));
    out.childCount = ClampWord(s.Int(4));
    out.stepchildCount = ClampWord(s.Int(5));
    out.parentCount = ClampWord(s.Int(6));
    out.stepparentCount = ClampWord(s.Int(7));
    s.Done();
    return true;
  }

  std::vector<DWORD> Children(DWORD id, bool rollup, DWORD hidden) override {
    if (!index_) return Ids(*children_, id, rollup, hidden);
    std::vector<DWORD> ids;
    index_->Children(id, rollup, hidden, ids);
    return ids;
  }
  std::vector<DWORD> Parents(DWORD id, bool rollup, DWORD hidden) override {
    if (!index_) return Ids(*parents_, id, rollup, hidden);
    std::vector<DWORD> ids;
    index_->Parents(id, rollup, hidden, ids);
    return ids;
  }

  void HoldHierarchy() override {
    if (index_ || !canHold_.insert(kHierarchy).second) return;
    index_ = Held([&] { return LoadIndex(); });
  }
  void HoldTexts(WORD kind) override {
    if (!canHold_.insert(kind).second) return;
    if (auto held = Held([&] { return LoadTexts(kind); })) {
      heldBytes_ += held->Bytes();
      texts_.emplace(kind, std::move(held));
    }
  }
  std::vector<DWORD> ChildLevels(DWORD id) override { return Ids(*childLevels_, id); }
  std::vector<DWORD> ParentLevels(DWORD id) override { return Ids(*parentLevels_, id); }

  bool Exists(DWORD id) override {
    if (id == kCubeObject || known_.count(id)) return true;
    exists_->Bind(1, id);
    bool found = exists_->Step();
    if (found) exists_->Done();
    return found;
  }

  std::optional<std::string> Text(DWORD id, WORD kind) override {
    if (auto held = texts_.find(kind); held != texts_.end()) return held->second->Text(id);
    text_->Bind(1, id).Bind(2, kind);
    if (!text_->Step()) return std::nullopt;
    std::string t = text_->Text(0);
    text_->Done();
    return t;
  }

  std::optional<DWORD> FindCategory(DWORD dimensionId, const std::string &name) override {
    findCategory_->Bind(1, dimensionId).Bind(2, name);
    if (!findCategory_->Step()) return std::nullopt;
    DWORD id = Dword(findCategory_->Int(0));
    findCategory_->Done();
    return id;
  }

  std::optional<DWORD> FindDimension(const std::string &name) override {
    for (const ZRDS_DIMENSION &d : meta_.dimensions)
      if (Text(d.id, ZRDS_TEXT_NAME) == name) return d.id;
    return std::nullopt;
  }

  std::vector<TupleValue> Values(const std::vector<Tuple> &tuples,
                                 const std::map<DWORD, DWORD> &displayCurrency) override {
    if (!facts_) facts_ = LoadFacts();
    return facts_->Values(tuples, displayCurrency);
  }

  std::vector<TupleValue> AxisValues(const AxisRequest &request,
                                     const std::map<DWORD, DWORD> &displayCurrency) override {
    if (!facts_) facts_ = LoadFacts();
    return facts_->AxisValues(request, displayCurrency);
  }

  std::string MeasureFormula(DWORD measure) override {
    Statement s(db_, "SELECT formula FROM measures WHERE id = ?1 AND formula IS NOT NULL");
    s.Bind(1, measure);
    if (!s.Step()) return {};
    std::string text = s.Text(0);
    s.Done();
    return text;
  }

  bool OwnCellFormat(DWORD id) override {
    ownFormat_->Bind(1, id);
    bool found = ownFormat_->Step();
    if (found) ownFormat_->Done();
    return found;
  }

  DWORD DimensionOf(DWORD id) override {
    if (!facts_) facts_ = LoadFacts();
    return facts_->DimensionOf(id);
  }

 private:
  static constexpr DWORD kCubeObject = 1;

  void Prepare() {
    category_ = std::make_unique<Statement>(db_, WithTextBits(
        "SELECT c.dimension, c.level, c.status, c.link,"
        " (SELECT count(*) FROM relations r JOIN categories k ON k.id = r.child"
        "   WHERE r.parent = c.id AND r.rollup = 1 AND (k.status & ?2) = 0),"
        " (SELECT count(*) FROM relations r JOIN categories k ON k.id = r.child"
        "   WHERE r.parent = c.id AND r.rollup = 0 AND (k.status & ?2) = 0),"
        " (SELECT count(*) FROM relations r JOIN categories k ON k.id = r.parent"
        "   WHERE r.child = c.id AND r.rollup = 1 AND (k.status & ?2) = 0),"
        " (SELECT count(*) FROM relations r JOIN categories k ON k.id = r.parent"
        "   WHERE r.child = c.id AND r.rollup = 0 AND (k.status & ?2) = 0),"
        " %TEXTBITS% FROM categories c WHERE c.id = ?1", "c.id"));
    children_ = std::make_unique<Statement>(db_, kChildrenSql);
    parents_ = std::make_unique<Statement>(db_, kParentsSql);
    childLevels_ = std::make_unique<Statement>(db_, LevelWalkSql(true));
    parentLevels_ = std::make_unique<Statement>(db_, LevelWalkSql(false));
    exists_ = std::make_unique<Statement>(db_, "SELECT 1 FROM categories WHERE id = ?1");
    text_ = std::make_unique<Statement>(db_, "SELECT text FROM texts WHERE object = ?1 AND kind = ?2");
    ownFormat_ = std::make_unique<Statement>(db_, "SELECT 1 FROM cell_formats WHERE category = ?1");
    findCategory_ = std::make_unique<Statement>(db_,
        "SELECT c.id FROM texts t JOIN categories c ON c.id = t.object"
        " WHERE t.kind = 0 AND t.text = ?2 AND (?1 = 0 OR c.dimension = ?1) ORDER BY c.id LIMIT 1");
  }

  // What is held in memory is read once, on a budget of its own; a read
  // that fails or a file the index does not model leaves it unheld, and the
  // lookups read the file as before.
  static constexpr DWORD kHierarchy = 0x10000;  // beside the 16-bit text kinds
  static constexpr uint64_t kMaxHeldBytes = kMaxFactBytes;
  static constexpr uint64_t kTextBytes = 64;  // beside the text itself

  template <class Load>
  auto Held(Load load) -> decltype(load()) {
    Database::Budget before = db_.OwnBudget(kFactReadBudgetFactor);
    struct Restore {
      Database &db;
      Database::Budget before;
      ~Restore() { db.Restore(before); }
    } restore{db_, before};
    try {
      return load();
    } catch (const SourceError &) {
      return nullptr;
    }
  }

  // An id as the file holds it: only whole numbers of 32 bits ever match
  // one a caller asks about.
  static std::optional<DWORD> WholeId(const Statement &s, int col) {
    sqlite3_int64 v = s.Int(col);
    if (!s.IsInteger(col) || v < 0 || v > 0xFFFFFFFF) return std::nullopt;
    return Dword(v);
  }

  std::unique_ptr<CategoryIndex> LoadIndex() {
    uint64_t relations = static_cast<uint64_t>(Count("SELECT count(*) FROM relations"));
    uint64_t categories = static_cast<uint64_t>(Count("SELECT count(*) FROM categories"));
    uint64_t bytes = categories * CategoryIndex::kCategoryBytes + relations * CategoryIndex::kRelationBytes;
    if (heldBytes_ + bytes > kMaxHeldBytes) return nullptr;
    auto index = std::make_unique<CategoryIndex>();
    {
      Statement s(db_, "SELECT id, dimension, level, status, link FROM categories");
      while (s.Step()) {
        std::optional<DWORD> id = WholeId(s, 0);
        if (!id || !index->AddCategory(*id, Dword(s.Int(1)), Dword(s.Int(2)), Dword(s.Int(3)), Dword(s.Int(4)))) {
          s.Done();
          return nullptr;
        }
      }
    }
    {
      // The sum, not the union, of the bits: as the record's own read.
      Statement s(db_, "SELECT object, coalesce(sum(1 << (16 + kind)), 0) FROM texts"
                       " WHERE kind BETWEEN 0 AND 7 OR kind = 10 GROUP BY object");
      while (s.Step())
        if (std::optional<DWORD> id = WholeId(s, 0)) index->AddTextBits(*id, Dword(s.Int(1)));
    }
    {
      // One order serves both directions: a parent's children by sequence
      // then child, a child's parents by sequence then parent.
      Statement s(db_, "SELECT parent, child, rollup FROM relations ORDER BY seq, parent, child");
      while (s.Step()) {
        std::optional<DWORD> parent = WholeId(s, 0), child = WholeId(s, 1);
        sqlite3_int64 rollup = s.Int(2);
        if (parent && child && s.IsInteger(2) && (rollup == 0 || rollup == 1))
          index->AddRelation(*parent, *child, rollup == 1);
      }
    }
    index->Finish();
    heldBytes_ += bytes;
    return index;
  }

  std::unique_ptr<TextIndex> LoadTexts(WORD kind) {
    auto held = std::make_unique<TextIndex>();
    Statement s(db_, "SELECT object, text FROM texts WHERE kind = ?1");
    s.Bind(1, kind);
    uint64_t entries = 0;
    while (s.Step()) {
      std::optional<DWORD> object = WholeId(s, 0);
      if (!object) continue;
      if (!held->Add(*object, s.Text(1)) || heldBytes_ + held->Bytes() + ++entries * kTextBytes > kMaxHeldBytes) {
        s.Done();
        return nullptr;
      }
    }
    heldBytes_ += entries * kTextBytes;
    return held;
  }

  static std::vector<DWORD> Ids(Statement &s, DWORD id, bool rollup, DWORD hidden) {
    s.Bind(1, id).Bind(2, rollup ? 1 : 0).Bind(3, hidden);
    return Collect(s);
  }
  static std::vector<DWORD> Ids(Statement &s, DWORD id) {
    s.Bind(1, id);
    return Collect(s);
  }
  static std::vector<DWORD> Collect(Statement &s) {
    std::vector<DWORD> ids;
    while (s.Step()) ids.push_back(Dword(s.Int(0)));
    return ids;
  }

  std::map<std::string, std::string> ReadInfo() {
    std::map<std::string, std::string> info;
    Statement s(db_, "SELECT key, value FROM cube_info");
    while (s.Step()) info[s.Text(0)] = s.Text(1);
    if (info["format"] != kFormat) throw SourceError("the file is not a cube file of this data server");
    return info;
  }

  static DWORD InfoNumber(std::map<std::string, std::string> &info, const char *key, DWORD def) {
    auto it = info.find(key);
    return it == info.end() ? def : static_cast<DWORD>(std::strtoul(it->second.c_str(), nullptr, 10));
  }

  void LoadMeta(const std::string &path) {
    auto info = ReadInfo();
    meta_.flags = InfoNumber(info, "flags", 0);
    meta_.status = static_cast<WORD>(InfoNumber(info, "status", ZRDS_CUBE_READY));
    meta_.currentPeriodId = InfoNumber(info, "current_period", 0);
    meta_.options.saveAsAllowed = InfoNumber(info, "save_as_allowed", 1) != 0;
    meta_.options.drillThroughAllowed = InfoNumber(info, "drill_through_allowed", 0) != 0;
    meta_.options.drillThroughMachine = info["drill_through_machine"];
    meta_.options.authenticatorConfig = info["authenticator_config"];
    meta_.title = Text(kCubeObject, ZRDS_TEXT_LONG_LABEL).value_or(Text(kCubeObject, ZRDS_TEXT_NAME).value_or(""));
    meta_.description = Text(kCubeObject, ZRDS_TEXT_DESCRIPTION).value_or("");
    struct stat st;
    meta_.fileTime = ::stat(path.c_str(), &st) == 0 ? static_cast<DWORD>(st.st_mtime) : 0;
    LoadDimensions();
    LoadLevels();
    LoadMeasures();
    LoadCurrencies();
  }

  void LoadDimensions() {
    Statement s(db_, WithTextBits(
        "SELECT d.id, d.status, d.root, (SELECT count(*) FROM categories c WHERE c.dimension = d.id),"
        " %TEXTBITS% FROM dimensions d ORDER BY d.seq, d.id", "d.id"));
    while (s.Step()) {
      ZRDS_DIMENSION d{Dword(s.Int(0)), Dword(s.Int(1)) | Dword(s.Int(4)), Dword(s.Int(2)), Dword(s.Int(3))};
      meta_.dimensions.push_back(d);
      meta_.categoryCount += d.categoryCount;
      if (d.status & ZRDS_STATUS_MEASURE) meta_.measuresDimensionId = d.id;
      known_.insert(d.id);
    }
  }

  void LoadLevels() {
    Statement s(db_, WithTextBits(
        "SELECT l.id, l.dimension, l.status, %TEXTBITS% FROM levels l"
        " JOIN dimensions d ON d.id = l.dimension ORDER BY d.seq, l.id", "l.id"));
    while (s.Step()) {
      meta_.levels.push_back({Dword(s.Int(0)), Dword(s.Int(1)), Dword(s.Int(2)) | Dword(s.Int(3))});
      known_.insert(meta_.levels.back().id);
    }
  }

  void LoadMeasures() {
    Statement s(db_, WithTextBits(
        "SELECT m.id, m.status, m.decimals, m.aggregation, %TEXTBITS% FROM measures m ORDER BY m.seq, m.id",
        "m.id"));
    while (s.Step()) {
      ZRDS_MEASURE m{};
      m.id = Dword(s.Int(0));
      m.status = Dword(s.Int(1)) | Dword(s.Int(4)) | ZRDS_STATUS_MEASURE;
      m.decimals = static_cast<SHORT>(std::clamp<sqlite3_int64>(s.Int(2), -32768, 32767));
      m.aggregation = ClampWord(s.Int(3));
      meta_.measures.push_back(m);
    }
    // Every value the server gives is a measure's: a cube without one has
    // nothing to answer.
    if (meta_.measures.empty()) throw SourceError(std::string(kRefused) + "it has no measures");
  }

  void LoadCurrencies() {
    Statement s(db_, "SELECT id, code, is_default, flags, value, country FROM currencies ORDER BY id");
    while (s.Step()) {
      ZRDS_CURRENCY c{};
      CopyText(c.code, sizeof c.code, s.Text(1));
      c.id = Dword(s.Int(0));
      c.flags = ClampWord(s.Int(3));
      c.value = ClampWord(s.Int(4));
      CopyText(c.country, sizeof c.country, s.Text(5));
      if (s.Int(2) && !meta_.defaultCurrency) meta_.defaultCurrency = c.id;
      meta_.currencies.push_back(c);
      known_.insert(c.id);
    }
  }

  // The facts column of each dimension and stored measure, checked against
  // the facts table; names go into SQL only as quoted identifiers of
  // columns the table has.
  struct FactColumn {
    std::string name;
    bool money = false;
  };
  std::map<DWORD, FactColumn> FactMapping() {
    std::map<std::string, std::string> columns;  // lower-case -> as declared
    {
      Statement s(db_, "SELECT name FROM pragma_table_xinfo('facts')");
      while (s.Step()) columns[Lower(s.Text(0))] = s.Text(0);
    }
    std::map<DWORD, FactColumn> mapping;
    Statement s(db_, "SELECT object, column_name, money FROM fact_columns");
    while (s.Step()) {
      DWORD object = Dword(s.Int(0));
      auto it = columns.find(Lower(s.Text(1)));
      if (it == columns.end()) {
        std::string name = s.Text(1);
        s.Done();
        throw SourceError(std::string(kRefused) + "the facts column '" + name + "' of object " +
                          std::to_string(object) + " is not a column of table 'facts'");
      }
      if (!mapping.emplace(object, FactColumn{it->second, s.Int(2) != 0}).second) {
        s.Done();
        throw SourceError(std::string(kRefused) + "object " + std::to_string(object) + " has two facts columns");
      }
    }
    return mapping;
  }

  static std::string Quoted(const std::string &identifier) {
    std::string q = "\"";
    for (char c : identifier) q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
  }

  sqlite3_int64 Count(const char *sql) {
    Statement s(db_, sql);
    sqlite3_int64 n = s.Step() ? s.Int(0) : 0;
    s.Done();
    return n;
  }

  std::unique_ptr<FactStore> LoadFacts() {
    auto store = std::make_unique<FactStore>();
    std::map<DWORD, FactColumn> mapping = FactMapping();
    std::vector<DWORD> dims;
    std::string select;
    auto addColumn = [&](DWORD object, const char *what) {
      auto it = mapping.find(object);
      if (it == mapping.end())
        throw SourceError(std::string(kRefused) + what + " " + std::to_string(object) + " has no facts column");
      select += (select.empty() ? "" : ", ") + Quoted(it->second.name);
      return it->second;
    };
    for (const ZRDS_DIMENSION &d : meta_.dimensions) {
      if (d.status & ZRDS_STATUS_MEASURE) continue;
      dims.push_back(d.id);
      addColumn(d.id, "dimension");
    }
    store->SetDimensions(dims);

    // Measures: a formula makes a measure calculated; the others are stored.
    std::vector<std::pair<std::string, DWORD>> names;
    std::map<DWORD, std::string> formulas;
    {
      Statement s(db_, "SELECT id, formula FROM measures WHERE formula IS NOT NULL AND formula <> ''");
      while (s.Step()) formulas[Dword(s.Int(0))] = s.Text(1);
    }
    for (const ZRDS_MEASURE &m : meta_.measures) names.emplace_back(Text(m.id, ZRDS_TEXT_NAME).value_or(""), m.id);
    std::vector<MeasureDef> defs;
    size_t columns = 0;
    for (const ZRDS_MEASURE &m : meta_.measures) {
      MeasureDef def;
      def.id = m.id;
      def.aggregation = m.aggregation;
      if (auto f = formulas.find(m.id); f != formulas.end()) {
        def.formula = ParseFormula(Text(m.id, ZRDS_TEXT_NAME).value_or(std::to_string(m.id)), f->second, names);
      } else {
        def.money = addColumn(m.id, "measure").money;
        def.column = static_cast<int>(columns++);
      }
      defs.push_back(std::move(def));
    }
    store->SetColumnCount(columns);

    // The facts are counted as they are read: a count of its own would be
    // a second pass over the largest table.
    uint64_t relations = static_cast<uint64_t>(Count("SELECT count(*) FROM relations"));
    uint64_t categories = static_cast<uint64_t>(Count("SELECT count(*) FROM categories"));
    const uint64_t rowBytes = FactStore::RowBytes(dims.size(), columns);
    auto tooLarge = [&](uint64_t rows) {
      return rows * rowBytes + (relations + categories) * 16 > kMaxFactBytes;
    };
    auto refuse = [&](const std::string &rows) {
      throw SourceError(std::string(kRefused) + "its " + rows + " fact rows, " + std::to_string(relations) +
                        " relations and " + std::to_string(categories) + " categories take more than the " +
                        std::to_string(kMaxFactBytes >> 20) + " MiB the data server keeps for a cube's facts");
    };
    if (tooLarge(0)) refuse("0");

    struct Widened {
      Database &db;
      ~Widened() { db.WidenBudget(1); }
    } widened{db_};
    db_.WidenBudget(kFactReadBudgetFactor);
    std::vector<bool> integer(columns, true);
    {
      Statement s(db_, "SELECT " + select + " FROM facts");
      std::vector<DWORD> leaves(dims.size());
      std::vector<double> values(columns);
      for (uint64_t n = 0; s.Step(); ++n) {
        if (tooLarge(n + 1)) {
          s.Done();
          refuse("more than " + std::to_string(n));
        }
        for (size_t d = 0; d < dims.size(); ++d) {
          sqlite3_int64 v = s.Int(static_cast<int>(d));
          if (!s.IsInteger(static_cast<int>(d)) || v < 0 || v > 0xFFFFFFFF) {
            s.Done();
            throw SourceError(std::string(kRefused) + "a fact row names no category of dimension " +
                              std::to_string(dims[d]));
          }
          leaves[d] = Dword(v);
        }
        for (size_t c = 0; c < columns; ++c) {
          int col = static_cast<int>(dims.size() + c);
          int type = s.Type(col);
          if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) {
            s.Done();
            throw SourceError(std::string(kRefused) + "a fact row holds a measure value that is not a number");
          }
          values[c] = s.Real(col);
          if (type != SQLITE_INTEGER || std::fabs(values[c]) > 2147483647.0) integer[c] = false;
        }
        store->AddRow(leaves.data(), values.data());
      }
    }
    {
      Statement s(db_, "SELECT parent, child FROM relations");
      while (s.Step()) store->AddRelation(Dword(s.Int(0)), Dword(s.Int(1)));
    }
    {
      Statement s(db_, "SELECT id, dimension FROM categories");
      while (s.Step()) store->AddCategory(Dword(s.Int(0)), Dword(s.Int(1)));
    }
    {
      Statement s(db_, "SELECT id, rate FROM currencies");
      while (s.Step()) store->SetRate(Dword(s.Int(0)), s.Real(1));
    }
    store->SetDefaultCurrency(meta_.defaultCurrency);
    for (MeasureDef &def : defs) {
      def.integer = def.column >= 0 && integer[static_cast<size_t>(def.column)];
      store->AddMeasure(def);
    }
    store->CheckFormulas();
    store->Finish();
    return store;
  }

  Database db_;
  CubeMeta meta_;
  std::unique_ptr<FactStore> facts_;
  std::unique_ptr<CategoryIndex> index_;
  std::map<WORD, std::unique_ptr<TextIndex>> texts_;
  std::set<DWORD> canHold_;  // kHierarchy and text kinds, each tried once
  uint64_t heldBytes_ = 0;
  std::set<DWORD> known_;  // ids of the objects that are not categories
  std::unique_ptr<Statement> category_, children_, parents_, childLevels_, parentLevels_, exists_, text_,
      findCategory_, ownFormat_;
};

}  // namespace

std::unique_ptr<CubeSource> OpenCubeFile(const std::string &path) {
  return std::make_unique<SqliteCubeSource>(path);
}

}  // namespace zrds
