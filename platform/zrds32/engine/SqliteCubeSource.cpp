// The cube-file source: a read-only SQLite database. Every statement is
// prepared once and bound; nothing from a caller is ever spliced into SQL.
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <map>
#include <set>

#include "CubeSource.h"
#include "Pbkdf2.h"

namespace zrds {
namespace {

// ReadInfo compares this with the "format" entry of cube_info and refuses the file on any
// difference.
const char kFormat[] = "vorquay-cube 1";

// Texts of 32-bit objects: text bits of the status word, by kind.
const char kTextBitsSql[] =
    "(SELECT coalesce(sum(1 << (16 + kind)), 0) FROM texts"
    " WHERE object = %s AND (kind BETWEEN 0 AND 7 OR kind = 10))";

// Owns one prepared statement, which is also a single cursor: bind, step through the rows, then
// start again. Step resets it at the end or on an error; a caller that stops on a row must call
// Done, or the statement stays active and keeps its read lock on the file.
class Statement {
 public:
  Statement(sqlite3 *db, const std::string &sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr) != SQLITE_OK)
      throw SourceError(std::string("the cube file is not readable: ") + sqlite3_errmsg(db));
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement &) = delete;
  Statement &operator=(const Statement &) = delete;

  Statement &Bind(int index, sqlite3_int64 value) {
    sqlite3_bind_int64(stmt_, index, value);
    return *this;
  }
  Statement &Bind(int index, const std::string &text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the string may be gone before the first
    // Step.
    sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
  }

  // Advances to the next row; false at the end (and resets for the next use).
  bool Step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    // The reset comes before the throw, so a kept statement can be bound again after a failed
    // read.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    if (rc != SQLITE_DONE) throw SourceError(std::string("the cube file cannot be read: ") + sqlite3_errmsg(db_));
    return false;
  }
  // Ends a walk before its last row.
  void Done() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }

  sqlite3_int64 Int(int col) const { return sqlite3_column_int64(stmt_, col); }
  double Real(int col) const { return sqlite3_column_double(stmt_, col); }
  // Texts are 8-bit and taken byte for byte.
  std::string Text(int col) const {
    // The pointer lasts only until the next step or reset, hence the copy. SQL NULL and an empty
    // value both come back as an empty string.
    const void *p = sqlite3_column_blob(stmt_, col);
    int n = sqlite3_column_bytes(stmt_, col);
    return p ? std::string(static_cast<const char *>(p), static_cast<size_t>(n)) : std::string();
  }

 private:
  sqlite3 *db_;
  sqlite3_stmt *stmt_ = nullptr;
};

// Puts the text-bits subquery in place of the 10-character marker, tied to the outer query's id
// column. An object with texts of kinds 0 and 2 gets (1 << 16) + (1 << 18) = 0x50000. The sum
// equals a bitwise OR only while an object has at most one text of each kind.
std::string WithTextBits(const char *sqlFormat, const char *object) {
  char bits[256];
  std::snprintf(bits, sizeof bits, kTextBitsSql, object);
  std::string sql(sqlFormat);
  sql.replace(sql.find("%TEXTBITS%"), 10, bits);
  return sql;
}

DWORD Dword(sqlite3_int64 v) { return static_cast<DWORD>(v); }
// Limits instead of cutting off high bits: 70000 becomes 65535, where a plain cast would give
// 4464, and a negative value becomes 0.
WORD ClampWord(sqlite3_int64 v) { return static_cast<WORD>(std::clamp<sqlite3_int64>(v, 0, 0xFFFF)); }

// Cuts the text to size - 1 bytes and always terminates it. The size must be at least 1, or the
// subtraction wraps.
void CopyText(char *dest, size_t size, const std::string &text) {
  size_t n = std::min(size - 1, text.size());
  std::memcpy(dest, text.data(), n);
  dest[n] = '\0';
}

// One relation walk (children or parents) with its class filter.
const char kChildrenSql[] =
    "SELECT r.child FROM relations r JOIN categories k ON k.id = r.child"
    " WHERE r.parent = ?1 AND r.rollup = ?2 AND (k.status & ?3) = 0 ORDER BY r.seq, r.child";
// Takes the same three parameters as the children's walk, so Ids can bind either. The mask ?3 is
// tested against the stored status column, without the text bits; a mask of 0 filters nothing.
const char kParentsSql[] =
    "SELECT r.parent FROM relations r JOIN categories k ON k.id = r.parent"
    " WHERE r.child = ?1 AND r.rollup = ?2 AND (k.status & ?3) = 0 ORDER BY r.seq, r.parent";

// The drill paths: every relation except the non-rollup ones that leave a
// dimension root (those start alternate drill paths, not levels below it).
const char kDrillEdge[] = "(r.rollup = 1 OR p.level <> 0)";

// Builds the query for the levels reachable below or above ?1, which may be a category id or a
// level id; a level starts from all its categories. In both directions p is the parent end of the
// relation, so the drill rule is the same either way. UNION drops categories already reached,
// which ends the recursion even if relations form a loop. Levels come shallowest first going down
// and deepest first going up.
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

// Loads the cube's metadata once, when opened, and answers category, relation and text questions
// from the file on each call. The kept statements are shared by all calls on the object, so each
// method must leave its statement reset before it returns.
class SqliteCubeSource final : public CubeSource {
 public:
  explicit SqliteCubeSource(const std::string &path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      // SQLite can hand back a connection even when opening fails. Its message is copied before
      // the close that frees it.
      std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      throw SourceError("the cube file cannot be opened: " + msg);
    }
    try {
      // Prepare must come first because LoadMeta reads the cube's texts through text_. The
      // destructor does not run when a constructor throws, so the handler releases whatever was
      // set up.
      Prepare();
      LoadMeta(path);
    } catch (...) {
      Release();
      throw;
    }
  }
  ~SqliteCubeSource() override { Release(); }

  const CubeMeta &Meta() const override { return meta_; }

  bool RequiresUser() override {
    Statement s(db_, "SELECT count(*) FROM users");
    bool any = s.Step() && s.Int(0) > 0;
    s.Done();
    return any;
  }

  // Derives a key from the password with the stored salt and iteration count, at the stored hash's
  // length, and compares the two. An unknown name, bad hex or an empty hash answers false.
  bool CheckUser(const std::string &user, const std::string &password) override {
    Statement s(db_, "SELECT salt, iterations, hash FROM users WHERE name = ?1");
    s.Bind(1, user);
    if (!s.Step()) return false;
    std::vector<uint8_t> salt, hash;
    bool ok = HexToBytes(s.Text(0), salt) && HexToBytes(s.Text(2), hash) && !hash.empty();
    sqlite3_int64 iterations = s.Int(1);
    s.Done();
    // The upper bound limits the work one check can demand and keeps the count within uint32_t.
    if (!ok || iterations < 1 || iterations > 10000000) return false;
    return EqualConstantTime(Pbkdf2Sha256(password, salt, static_cast<uint32_t>(iterations), hash.size()), hash);
  }

  // The hidden mask affects only the four relation counts; a category whose own status matches it
  // is still found. When there is no such id, out is left untouched.
  bool Category(DWORD id, DWORD hidden, ZRDS_CATEGORY &out) override {
    Statement &s = *category_;
    s.Bind(1, id).Bind(2, hidden);
    if (!s.Step()) return false;
    out = {};
    out.id = id;
    out.dimensionId = Dword(s.Int(0));
    out.levelId = Dword(s.Int(1));
    // Column 8 holds the text bits, so a stored status of 4 with a text of kind 0 gives 0x10004.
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
    return Ids(*children_, id, rollup, hidden);
  }
  std::vector<DWORD> Parents(DWORD id, bool rollup, DWORD hidden) override {
    return Ids(*parents_, id, rollup, hidden);
  }
  std::vector<DWORD> ChildLevels(DWORD id) override { return Ids(*childLevels_, id); }
  std::vector<DWORD> ParentLevels(DWORD id) override { return Ids(*parentLevels_, id); }

  // Looks at the ids collected while loading before asking the file. LoadMeasures adds none to
  // that set, so a measure's id is found here only through the set or a categories row.
  bool Exists(DWORD id) override {
    if (id == kCubeObject || known_.count(id)) return true;
    exists_->Bind(1, id);
    bool found = exists_->Step();
    if (found) exists_->Done();
    return found;
  }

  // No row gives nullopt, while a row with an empty text gives an empty string; LoadMeta's
  // fallbacks depend on the difference.
  std::optional<std::string> Text(DWORD id, WORD kind) override {
    text_->Bind(1, id).Bind(2, kind);
    if (!text_->Step()) return std::nullopt;
    std::string t = text_->Text(0);
    text_->Done();
    return t;
  }

  // Dimension 0 searches the whole cube. When several categories share the name, the lowest id
  // wins.
  std::optional<DWORD> FindCategory(DWORD dimensionId, const std::string &name) override {
    findCategory_->Bind(1, dimensionId).Bind(2, name);
    if (!findCategory_->Step()) return std::nullopt;
    // The id is read before Done, because the reset discards the row.
    DWORD id = Dword(findCategory_->Int(0));
    findCategory_->Done();
    return id;
  }

  // Runs one text query per dimension, in metadata order, until the first match. A dimension with
  // no name row yields nullopt, which equals no string, not even an empty one.
  std::optional<DWORD> FindDimension(const std::string &name) override {
    for (const ZRDS_DIMENSION &d : meta_.dimensions)
      if (Text(d.id, ZRDS_TEXT_NAME) == name) return d.id;
    return std::nullopt;
  }

 private:
  static constexpr DWORD kCubeObject = 1;

  // Statements go before the connection, since sqlite3_close refuses to close while any remain.
  // Pointers not yet set are harmless, so this also serves a constructor that failed halfway.
  void Release() {
    category_.reset();
    children_.reset();
    parents_.reset();
    childLevels_.reset();
    parentLevels_.reset();
    exists_.reset();
    text_.reset();
    findCategory_.reset();
    sqlite3_close(db_);
    db_ = nullptr;
  }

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
    findCategory_ = std::make_unique<Statement>(db_,
        "SELECT c.id FROM texts t JOIN categories c ON c.id = t.object"
        " WHERE t.kind = 0 AND t.text = ?2 AND (?1 = 0 OR c.dimension = ?1) ORDER BY c.id LIMIT 1");
  }

  static std::vector<DWORD> Ids(Statement &s, DWORD id, bool rollup, DWORD hidden) {
    s.Bind(1, id).Bind(2, rollup ? 1 : 0).Bind(3, hidden);
    return Collect(s);
  }
  static std::vector<DWORD> Ids(Statement &s, DWORD id) {
    s.Bind(1, id);
    return Collect(s);
  }
  // Walks to the last row, where Step resets the statement itself, so no Done is needed.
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

  // The default applies only to a missing key. Text that does not start with a number counts as 0,
  // so "yes" reads as 0 and turns an option off.
  static DWORD InfoNumber(std::map<std::string, std::string> &info, const char *key, DWORD def) {
    auto it = info.find(key);
    return it == info.end() ? def : static_cast<DWORD>(std::strtoul(it->second.c_str(), nullptr, 10));
  }

  void LoadMeta(const std::string &path) {
    auto info = ReadInfo();
    meta_.flags = InfoNumber(info, "flags", 0);
    meta_.status = static_cast<WORD>(InfoNumber(info, "status", ZRDS_CUBE_READY));
    meta_.options.saveAsAllowed = InfoNumber(info, "save_as_allowed", 1) != 0;
    meta_.options.drillThroughAllowed = InfoNumber(info, "drill_through_allowed", 0) != 0;
    meta_.options.drillThroughMachine = info["drill_through_machine"];
    meta_.options.authenticatorConfig = info["authenticator_config"];
    // An existing long label wins even when it is empty; the name is used only if there is no such
    // row.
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
      // If several dimensions carry the measure bit, the last in order is kept.
      if (d.status & ZRDS_STATUS_MEASURE) meta_.measuresDimensionId = d.id;
      known_.insert(d.id);
    }
  }

  // The join leaves out a level whose dimension has no row, and lists the rest in dimension order.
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
      // The measure bit is set on every record, whatever the file stores.
      m.status = Dword(s.Int(1)) | Dword(s.Int(4)) | ZRDS_STATUS_MEASURE;
      m.decimals = static_cast<SHORT>(std::clamp<sqlite3_int64>(s.Int(2), -32768, 32767));
      m.aggregation = ClampWord(s.Int(3));
      meta_.measures.push_back(m);
    }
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
      // The first marked currency with a non-zero id becomes the default; later marks are ignored.
      if (s.Int(2) && !meta_.defaultCurrency) meta_.defaultCurrency = c.id;
      meta_.currencies.push_back(c);
      known_.insert(c.id);
    }
  }

  sqlite3 *db_ = nullptr;
  CubeMeta meta_;
  std::set<DWORD> known_;  // ids of the objects that are not categories
  std::unique_ptr<Statement> category_, children_, parents_, childLevels_, parentLevels_, exists_, text_,
      findCategory_;
};

}  // namespace

std::unique_ptr<CubeSource> OpenCubeFile(const std::string &path) {
  return std::make_unique<SqliteCubeSource>(path);
}

}  // namespace zrds
