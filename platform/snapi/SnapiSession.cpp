/*
 * Runs Express command texts against the cubes attached to a workspace and collects printed lines
 * and fetched blocks in a Response. Execute tokenizes the text, then one Interpreter runs the
 * statements in order until one fails; what earlier ones did stays. A statement is parsed and
 * evaluated together, with a cursor moving over its tokens and no syntax tree. Expressions yield
 * columns: one value, or a cell per value of a dimension's status. LIMIT changes the statuses that
 * later FETCH statements read, and since they live in the workspace, sessions that share it see
 * them too.
 */
#include "SnapiSession.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <stdexcept>

#include "CubePath.h"
#include "CubeSource.h"
#include "CubeUsers.h"
#include "ExpressCatalog.h"
#include "ExpressLexer.h"
#include "snapi.h"

namespace snapi {

// An attached cube with its view and its current selections. The status lists hold positions in
// this catalog's dimensions and objects, so they mean nothing without it and must be filled by
// ResetStatus once the catalog exists.
struct Database {
  std::string name;  // as attached
  std::string path;
  std::unique_ptr<zrds::CubeSource> cube;
  std::unique_ptr<Catalog> catalog;
  // The order of the positions counts: columns and fetched edges follow it.
  std::vector<std::vector<int>> status;  // per dimension
  std::vector<int> nameStatus;
};

namespace {

// A statement's failure: the text printed after "ERROR: ".
struct ExpressError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Being noreturn lets functions that return a value end with a call to it.
[[noreturn]] void Fail(const std::string &message) { throw ExpressError(message); }

// One value of any kind. number carries integers and decimals, and truth values as 1 or 0; a
// default Val is NA.
struct Val {
  enum Kind { kNA, kText, kInt, kDec, kBool } kind = kNA;
  std::string text;
  double number = 0;
};

Val Text(std::string s) { return {Val::kText, std::move(s), 0}; }
Val Int(double n) { return {Val::kInt, {}, n}; }
Val Bool(bool b) { return {Val::kBool, {}, b ? 1.0 : 0.0}; }

std::string AsText(const Val &v) {
  switch (v.kind) {
    case Val::kText: return v.text;
    case Val::kInt: return std::to_string(static_cast<long long>(v.number));
    case Val::kDec: {
      char buffer[64];
      // Fifteen significant digits hide the rounding noise of doubles: 0.1 + 0.2 prints as 0.3.
      std::snprintf(buffer, sizeof buffer, "%.15g", v.number);
      return buffer;
    }
    case Val::kBool: return v.number != 0 ? "YES" : "NO";
    default: return "NA";
  }
}

// Takes at most ten characters, the minus sign counted, so accepted values run from -999999999 to
// 2147483647. The result may be written even when the range test then fails, so callers use it on
// true alone.
bool ParseInteger(const std::string &text, double &out) {
  if (text.empty() || text.size() > 10) return false;
  size_t i = text[0] == '-' ? 1 : 0;
  if (i == text.size()) return false;
  for (size_t j = i; j < text.size(); ++j)
    if (text[j] < '0' || text[j] > '9') return false;
  out = std::strtod(text.c_str(), nullptr);
  return std::fabs(out) <= 2147483647.0;
}

// A column: one value, or one per value of a dimension's status.
constexpr int kScalar = -2;
// NAME is not among the catalog's dimensions; this marker sends the helpers below to the object
// names and nameStatus instead.
constexpr int kNameDim = -1;
// A scalar has exactly one cell and no database. Otherwise cells and positions have equal length,
// which may be zero, so cells[0] may be read without a check on scalars only.
struct Col {
  Database *db = nullptr;
  int dim = kScalar;
  std::vector<int> positions;  // the dimension values the cells stand for
  Val::Kind kind = Val::kText;
  std::vector<Val> cells{Val{}};
};

enum class Mode { kTo, kAdd, kKeep, kRemove };

int32_t SnapiType(Val::Kind k) {
  switch (k) {
    case Val::kInt: return SNAPI_TYPE_INTEGER;
    case Val::kDec: return SNAPI_TYPE_DOUBLE;
    case Val::kBool: return SNAPI_TYPE_BOOLEAN;
    default: return SNAPI_TYPE_TEXT;
  }
}

// The type comes from the column and not from the value, so an NA cell still reports its column's
// type.
CellValue Cell(const Val &v, Val::Kind kind) {
  CellValue c;
  c.type = SnapiType(kind);
  c.hasValue = v.kind != Val::kNA;
  if (c.hasValue) {
    c.number = v.number;
    c.text = AsText(v);
  }
  return c;
}

// A line break at the end adds no empty line: "A\nB\n" gives two lines, and an empty text gives
// none. Join is the way back for lists of names.
std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

std::string Join(const std::vector<std::string> &lines) {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
  return out;
}

// Both lists must be sorted ascending. Of two unequal heads the smaller cannot occur further on in
// the other list, so it is passed over: {1,4} and {2,4} step past 1, then 2, and meet at 4.
bool Intersects(const std::vector<DWORD> &a, const std::vector<DWORD> &b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (a[i] == b[j]) return true;
    if (a[i] < b[j]) ++i; else ++j;
  }
  return false;
}

std::vector<DWORD> Intersect(const std::vector<DWORD> &a, const std::vector<DWORD> &b) {
  std::vector<DWORD> out;
  std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
  return out;
}

// Needs sorted lists; an empty part counts as covered.
bool Covers(const std::vector<DWORD> &all, const std::vector<DWORD> &part) {
  return std::includes(all.begin(), all.end(), part.begin(), part.end());
}

}  // namespace

// A block without edges is a single cell; an edge without values makes it zero cells.
size_t DataBlock::CellCount() const {
  size_t n = 1;
  for (const auto &edge : edges) n *= edge.size();
  return n;
}

// The first edge moves fastest. With edges of 3 and 2 values, cursor 4 is position 4 % 3 = 1 on
// the first and (4 / 3) % 2 = 1 on the second.
size_t DataBlock::EdgePosition(size_t edge) const {
  size_t stride = 1;
  for (size_t i = 0; i < edge; ++i) stride *= edges[i].size();
  return edges[edge].empty() ? 0 : (cursor / stride) % edges[edge].size();
}

// Runs the statements of one command text on a session.
class Interpreter {
 public:
  Interpreter(Session &s, Response &r) : s_(s), r_(r) {}

  // Turns a thrown failure into a log line and an outcome, and returns false. The commands parse
  // their whole statement before they change the workspace or add a block, so a failed statement
  // leaves both as they were.
  bool Run(const Statement &statement) {
    t_ = &statement;
    pos_ = 0;
    try {
      Dispatch();
      return true;
    } catch (const ExpressError &e) {
      r_.outcome = SNAPI_OUTCOME_NONFATAL;
      r_.log += std::string("ERROR: ") + e.what() + "\n";
    } catch (const std::exception &e) {
      // A cube that cannot be read, or no memory: the statement fails.
      r_.outcome = SNAPI_OUTCOME_NONFATAL;
      r_.log += std::string("ERROR: ") + e.what() + "\n";
    }
    return false;
  }

 private:
  // Tokens ---------------------------------------------------------------
  bool AtEnd() const { return pos_ >= t_->size(); }
  const Token *Peek(size_t ahead = 0) const {
    return pos_ + ahead < t_->size() ? &(*t_)[pos_ + ahead] : nullptr;
  }
  // IsWord accepts word tokens alone, so a quoted 'limit' is never taken for the keyword.
  bool PeekWord(std::string_view w, size_t ahead = 0) const {
    const Token *t = Peek(ahead);
    return t != nullptr && IsWord(*t, w);
  }
  bool PeekPunct(char c, size_t ahead = 0) const {
    const Token *t = Peek(ahead);
    return t != nullptr && t->kind == Token::kPunct && t->text[0] == c;
  }
  // The reference points into the statement, not at the cursor, so it stays good while later
  // tokens are read.
  const Token &Next(const char *what) {
    if (AtEnd()) Fail(std::string("Expected ") + what + " at the end of the statement.");
    return (*t_)[pos_++];
  }
  std::string Word(const char *what) {
    const Token &t = Next(what);
    if (t.kind != Token::kWord) Fail(std::string("Expected ") + what + ", found '" + t.text + "'.");
    return t.text;
  }
  void Expect(char c) {
    const Token &t = Next(std::string(1, c).c_str());
    if (t.kind != Token::kPunct || t.text[0] != c) Fail(std::string("Expected ") + c + ", found '" + t.text + "'.");
  }
  void ExpectEnd() {
    if (!AtEnd()) Fail("Unexpected '" + Peek()->text + "' after the statement.");
  }
  // Commas between items are optional: at most one is passed over, and its absence is no error.
  void SkipComma() {
    if (PeekPunct(',')) ++pos_;
  }

  // Names ----------------------------------------------------------------
  Database &Current() {
    // The database attached last is the current one; NAME and OBJ refer to it.
    if (s_.workspace_->databases.empty()) Fail("No database is attached.");
    return *s_.workspace_->databases.back();
  }
  struct DimRef {
    Database *db = nullptr;
    int dim = kScalar;  // kNameDim for NAME
  };
  // NAME comes before any level of that name. Otherwise the database attached first wins when
  // several have the name. A miss returns a null db instead of failing, because an expression goes
  // on to try variables.
  DimRef FindDimension(const std::string &name) {
    if (Upper(name) == "NAME" && !s_.workspace_->databases.empty()) return {&Current(), kNameDim};
    for (auto &db : s_.workspace_->databases) {
      int d = db->catalog->FindDimension(name);
      if (d >= 0) return {db.get(), d};
    }
    return {};
  }
  DimRef Dimension(const std::string &name) {
    DimRef d = FindDimension(name);
    if (d.db == nullptr) Fail(name + " is not a dimension.");
    return d;
  }
  std::pair<Database *, int> Relation(const std::string &name) {
    for (auto &db : s_.workspace_->databases) {
      int r = db->catalog->FindRelation(name);
      if (r >= 0) return {db.get(), r};
    }
    Fail(name + " is not a relation.");
  }
  std::pair<Database *, int> Variable(const std::string &name) {
    for (auto &db : s_.workspace_->databases) {
      int v = db->catalog->FindVariable(name);
      if (v >= 0) return {db.get(), v};
    }
    Fail(name + " is not a variable or formula.");
  }
  // Must not be called for NAME, whose marker is negative and would index outside the vector; the
  // helpers below test for it first.
  static const XDimension &Dim(const DimRef &d) { return d.db->catalog->dimensions[static_cast<size_t>(d.dim)]; }
  static size_t Size(const DimRef &d) {
    return d.dim == kNameDim ? d.db->catalog->objectNames.size() : Dim(d).values.size();
  }
  static std::vector<int> &Status(const DimRef &d) {
    return d.dim == kNameDim ? d.db->nameStatus : d.db->status[static_cast<size_t>(d.dim)];
  }
  static const std::string &ValueText(const DimRef &d, int i) {
    return d.dim == kNameDim ? d.db->catalog->objectNames[static_cast<size_t>(i)]
                             : Dim(d).values[static_cast<size_t>(i)];
  }
  static std::string DimName(const DimRef &d) { return d.dim == kNameDim ? "NAME" : Dim(d).name; }
  // Object names match in any letter case, dimension values just as they are spelled.
  int ValueIndex(const DimRef &d, const std::string &value) {
    if (d.dim == kNameDim) {
      int o = d.db->catalog->FindObject(value);
      if (o >= 0) return o;
    } else {
      auto it = Dim(d).index.find(value);
      if (it != Dim(d).index.end()) return it->second;
    }
    Fail("'" + value + "' is not a value of " + DimName(d) + ".");
  }
  static std::vector<int> All(const DimRef &d) {
    std::vector<int> out(Size(d));
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<int>(i);
    return out;
  }

  // Statements -----------------------------------------------------------
  void Dispatch() {
    const Token &verb = Next("a command");
    if (verb.kind != Token::kWord) Fail("'" + verb.text + "' is not a recognized command.");
    const std::string v = Upper(verb.text);
    if (v == "DATABASE") return DatabaseCommand();
    // Checks that nothing follows, and no more: statements after EXIT in the same text still run.
    if (v == "EXIT") return ExpectEnd();
    if (v == "ALLSTAT") {
      ExpectEnd();
      for (auto &db : s_.workspace_->databases) ResetStatus(*db);
      return;
    }
    if (v == "OKNULLSTATUS") return Option();
    if (v == "LIMIT") return LimitCommand();
    if (v == "FETCH") return FetchCommand();
    if (v == "SHOW") return Show();
    Fail(verb.text + " is not a recognized command.");
  }

  void Show() {
    Col c = Expression();
    ExpectEnd();
    if (c.dim != kScalar) Fail("SHOW prints one value.");
    r_.log += AsText(c.cells[0]) + "\n";
  }

  void Option() {
    Expect('=');
    const std::string value = Upper(Word("YES or NO"));
    if (value != "YES" && value != "NO") Fail("OKNULLSTATUS is YES or NO, not " + value + ".");
    ExpectEnd();
    // Kept in the workspace, so it lasts beyond this command text and holds for sessions sharing
    // the workspace.
    s_.workspace_->okNullStatus = value == "YES";
  }

  // Selects every value in cube order. Sizing status from the catalog here is what allows the
  // other methods to index it by dimension.
  static void ResetStatus(Database &db) {
    db.status.assign(db.catalog->dimensions.size(), {});
    for (size_t d = 0; d < db.status.size(); ++d) db.status[d] = All({&db, static_cast<int>(d)});
    db.nameStatus = All({&db, kNameDim});
  }

  std::string NameOrText(const char *what) {
    const Token &t = Next(what);
    if (t.kind == Token::kPunct) Fail(std::string("Expected ") + what + ", found '" + t.text + "'.");
    return t.text;
  }

  void DatabaseCommand() {
    const std::string action = Upper(Word("ATTACH or DETACH"));
    if (action == "DETACH") {
      const std::string name = NameOrText("a database name");
      ExpectEnd();
      auto &dbs = s_.workspace_->databases;
      auto it = std::find_if(dbs.begin(), dbs.end(), [&](const auto &db) { return db->name == name; });
      if (it == dbs.end()) Fail("Database " + name + " is not attached.");
      // Destroys the cube, its catalog and its statuses together. If it was the last in the list,
      // the one before it becomes the current database.
      dbs.erase(it);
      return;
    }
    if (action != "ATTACH") Fail(action + " is not a DATABASE action.");
    const std::string name = NameOrText("a database name");
    std::string password;
    bool readOnly = true;
    while (!AtEnd()) {
      const Token &t = Next("an attach option");
      // Accepted without effect on the order: the new database is appended in any case.
      if (t.kind == Token::kWord && (IsWord(t, "first") || IsWord(t, "last"))) continue;
      if (t.kind == Token::kWord && IsWord(t, "ro")) continue;
      if (t.kind == Token::kWord && IsWord(t, "rw")) {
        readOnly = false;
        continue;
      }
      if (t.kind == Token::kPunct) Fail("'" + t.text + "' is not an attach option.");
      // Any other word, or a quoted text, is the password and must be the last token. Quoting
      // allows a password that is spelled like an option.
      password = t.text;
      ExpectEnd();
    }
    if (!readOnly) Fail("Database " + name + " can be attached read-only only.");
    // Names must stay unique because DETACH and OBJLIST find a database by name.
    for (const auto &db : s_.workspace_->databases)
      if (db->name == name) Fail("Database " + name + " is attached already.");
    // Names climb no folder, even one that would lead back into the path.
    std::string slashed = "/" + name + "/";
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    if (slashed.find("/../") != std::string::npos)
      Fail("Database " + name + " is not on the database search path.");
    const zrds::CubeLocation where = zrds::LocateCube(name);
    if (where.error != 0) Fail("Database " + name + " is not on the database search path.");
    // Two names can lead to the same file, so the located path is compared as well.
    for (const auto &db : s_.workspace_->databases)
      if (db->path == where.path) Fail("Database " + name + " is attached already as " + db->name + ".");
    auto db = std::make_unique<Database>();
    db->name = name;
    db->path = where.path;
    db->cube = zrds::OpenCubeFile(where.path);
    // The password is checked before the catalog is built, so a refused cube's names never reach
    // the session.
    if (db->cube->RequiresUser() && !zrds::PasswordOfAnyUser(*db->cube, db->path, password))
      Fail("Database " + name + " needs the password of one of its users.");
    db->catalog = std::make_unique<Catalog>(*db->cube);
    ResetStatus(*db);
    // Added as the last step: when opening, the password or the catalog fails, the unfinished
    // entry is destroyed and the list is unchanged.
    s_.workspace_->databases.push_back(std::move(db));
  }

  // LIMIT ----------------------------------------------------------------
  Mode ParseMode() {
    const std::string m = Upper(Word("TO, ADD, KEEP or REMOVE"));
    if (m == "TO") return Mode::kTo;
    if (m == "ADD") return Mode::kAdd;
    if (m == "KEEP") return Mode::kKeep;
    if (m == "REMOVE") return Mode::kRemove;
    Fail(m + " is not a LIMIT keyword.");
  }

  // The status a limit gives, from the dimension and the text after it.
  std::vector<int> Limit(const DimRef &d) {
    // The keyword is read first because FIRST and LAST count differently under KEEP.
    const Mode mode = ParseMode();
    std::vector<int> chosen = LimitValues(d, mode);
    const std::vector<int> &current = Status(d);
    std::vector<int> out;
    auto in = [](const std::vector<int> &v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); };
    // TO follows the chosen order, ADD appends what is new, and KEEP and REMOVE hold to the order
    // of the status. With status 0,1,2,3 and chosen 2,0, TO gives 2,0, ADD leaves 0,1,2,3, KEEP
    // gives 0,2 and REMOVE gives 1,3.
    switch (mode) {
      case Mode::kTo:
        for (int x : chosen)
          if (!in(out, x)) out.push_back(x);
        break;
      case Mode::kAdd:
        out = current;
        for (int x : chosen)
          if (!in(out, x)) out.push_back(x);
        break;
      case Mode::kKeep:
        for (int x : current)
          if (in(chosen, x)) out.push_back(x);
        break;
      case Mode::kRemove:
        for (int x : current)
          if (!in(chosen, x)) out.push_back(x);
        break;
    }
    return out;
  }

  // Picks the form of the selection by its first words, keywords before dimension names, and
  // returns positions that Limit then combines with the status.
  std::vector<int> LimitValues(const DimRef &d, Mode mode) {
    if (PeekWord("all")) {
      ++pos_;
      return All(d);
    }
    if (PeekWord("first") || PeekWord("last")) {
      const bool first = IsWord(Next("FIRST"), "first");
      double n = 0;
      if (!ParseInteger(Word("a count"), n) || n < 0) Fail("FIRST and LAST take a count.");
      // Under KEEP the count runs over the current status, otherwise over all values: KEEP LAST 2
      // on status 4,7,9 selects 7,9. A count above the size takes everything.
      std::vector<int> base = mode == Mode::kKeep ? Status(d) : All(d);
      const size_t k = std::min(base.size(), static_cast<size_t>(n));
      return first ? std::vector<int>(base.begin(), base.begin() + static_cast<long>(k))
                   : std::vector<int>(base.end() - static_cast<long>(k), base.end());
    }
    if (d.dim == kNameDim) {
      // The condition is tested for all objects and not just the current status, so TO and ADD can
      // bring back names that were limited away.
      std::vector<int> names = All(d);
      Col c = Expression(&names);
      if (c.kind != Val::kBool) Fail("A LIMIT of NAME takes a condition.");
      // A condition without a column holds for all names or for none.
      if (c.dim == kScalar) return c.cells[0].number != 0 ? All(d) : std::vector<int>{};
      std::vector<int> out;
      // NA counts as not met.
      for (size_t i = 0; i < c.cells.size(); ++i)
        if (c.cells[i].kind == Val::kBool && c.cells[i].number != 0) out.push_back(c.positions[i]);
      return out;
    }
    // Looks one word ahead, so that without USING the first word is still read as the name of a
    // dimension.
    if ((PeekWord("children") || PeekWord("parents")) && PeekWord("using", 1)) {
      const bool children = IsWord(Next("CHILDREN"), "children");
      ++pos_;
      auto [db, r] = Relation(Word("a relation"));
      const XRelation &rel = db->catalog->relations[static_cast<size_t>(r)];
      // The limited dimension must be the side being looked for, and the listed values belong to
      // the other side.
      const int target = children ? rel.child : rel.parent;
      const int source = children ? rel.parent : rel.child;
      if (db != d.db || d.dim != target)
        Fail(rel.name + " does not relate " + DimName(d) + (children ? " to its parents." : " to its children."));
      std::vector<int> from = ValueList({db, source}, true);
      std::vector<int> out;
      if (children) {
        // Scanning by child position gives the children in cube order. A child without a parent
        // holds -1, which no listed value equals.
        for (size_t c = 0; c < rel.parentOf.size(); ++c)
          if (std::find(from.begin(), from.end(), rel.parentOf[c]) != from.end()) out.push_back(static_cast<int>(c));
      } else {
        for (int c : from) {
          // Several children may share a parent, so each is taken once; sorting then replaces the
          // order of the listed children with cube order.
          int p = rel.parentOf[static_cast<size_t>(c)];
          if (p >= 0 && std::find(out.begin(), out.end(), p) == out.end()) out.push_back(p);
        }
        std::sort(out.begin(), out.end());
      }
      return out;
    }
    // The word LIMIT is left out because it starts a value list made by the limit() function.
    if (const Token *t = Peek(); t != nullptr && t->kind == Token::kWord && !IsWord(*t, "limit")) {
      DimRef other = Dimension(t->text);
      ++pos_;
      // Without values of its own, the other dimension stands for its current status. The closing
      // parenthesis matters when this runs inside limit().
      std::vector<int> from = AtEnd() || PeekPunct(')') ? Status(other) : ValueList(other, false);
      return Related(d, other, from);
    }
    return ValueList(d, false);
  }

  // Values of `d` whose leaves meet the leaves of the given values of `other`.
  std::vector<int> Related(const DimRef &d, const DimRef &other, const std::vector<int> &from) {
    // Leaf ids are compared within one hierarchy of one cube, so two levels of different cube
    // dimensions cannot be related.
    if (other.db != d.db || d.dim == kNameDim || other.dim == kNameDim || Dim(d).hierarchy != Dim(other).hierarchy)
      Fail(DimName(d) + " is not related to " + DimName(other) + ".");
    std::vector<DWORD> leaves;
    for (int f : from) {
      const auto &l = Dim(other).leaves[static_cast<size_t>(f)];
      leaves.insert(leaves.end(), l.begin(), l.end());
    }
    // Sorting is needed by Intersects; repeated leaves do no harm there. Shared leaves relate
    // levels in either direction: a value with leaves {1,2,3} selects one below it with {2} and
    // one above it with {1,2,3,4,5}.
    std::sort(leaves.begin(), leaves.end());
    std::vector<int> out;
    for (size_t i = 0; i < Dim(d).values.size(); ++i)
      if (Intersects(Dim(d).leaves[i], leaves)) out.push_back(static_cast<int>(i));
    return out;
  }

  // Quoted values and limit() lists, each a value of the dimension.
  std::vector<int> ValueList(const DimRef &d, bool needOne) {
    std::vector<int> out;
    while (!AtEnd() && !PeekPunct(')')) {
      // Since the comma is passed over before a value, one at the end of the list is caught by the
      // next check.
      SkipComma();
      if (AtEnd() || PeekPunct(')')) Fail("Expected a value of " + DimName(d) + " after ','.");
      const Token &t = *Peek();
      if (t.kind == Token::kQuoted) {
        ++pos_;
        out.push_back(ValueIndex(d, t.text));
      } else if (IsWord(t, "limit") && PeekPunct('(', 1)) {
        // A limit() gives its values as text, one per line, and each is looked up again in this
        // dimension, so it may come from another dimension with the same value names.
        for (const std::string &v : Lines(AsText(Expression().cells[0]))) out.push_back(ValueIndex(d, v));
      } else {
        Fail("'" + t.text + "' is not a quoted value of " + DimName(d) + ".");
      }
    }
    if (needOne && out.empty()) Fail("Expected values of " + DimName(d) + ".");
    return out;
  }

  void LimitCommand() {
    DimRef d = Dimension(Word("a dimension"));
    // The new status is built aside and stored after the end and emptiness checks, so a failed
    // LIMIT keeps the old one.
    std::vector<int> status = Limit(d);
    ExpectEnd();
    if (status.empty() && !s_.workspace_->okNullStatus) Fail("The status of " + DimName(d) + " would be empty.");
    Status(d) = std::move(status);
  }

  // Expressions ------------------------------------------------------------
  // `names`: the NAME values obj() stands for (all of them in a LIMIT of
  // NAME, the status of NAME otherwise).
  Col Expression(const std::vector<int> *names = nullptr) {
    // Expressions nest through value lists, so the caller's names are put back afterwards. Null
    // makes OBJ use the status of NAME.
    const std::vector<int> *saved = names_;
    names_ = names;
    Col c = Or();
    names_ = saved;
    return c;
  }

  // Gives a single value the shape of a column by repeating it, and keeps its own kind. Two
  // scalars, or an operand that is a column already, come back unchanged.
  Col Broadcast(Col a, const Col &b) {
    if (a.dim == kScalar && b.dim != kScalar) {
      Col out = b;
      out.kind = a.kind;
      out.cells.assign(b.cells.size(), a.cells[0]);
      return out;
    }
    return a;
  }

  template <typename F>
  Col Binary(Col a, Col b, Val::Kind kind, F f) {
    // The positions must agree too, so that cell i on both sides stands for the same dimension
    // value.
    if (a.dim != kScalar && b.dim != kScalar && (a.db != b.db || a.dim != b.dim || a.positions != b.positions))
      Fail("Values of two dimensions cannot be combined.");
    // After these two calls both sides have the same number of cells, whichever of them was the
    // scalar.
    a = Broadcast(a, b);
    b = Broadcast(b, a);
    Col out = a;
    out.kind = kind;
    for (size_t i = 0; i < a.cells.size(); ++i) out.cells[i] = f(a.cells[i], b.cells[i]);
    return out;
  }

  // Every nested expression passes through here; the limit keeps a hostile
  // statement from exhausting the stack.
  Col Or() {
    if (depth_ >= kMaxNesting) Fail("The expression nests more than " + std::to_string(kMaxNesting) + " levels deep.");
    ++depth_;
    // A destructor lowers the count, so it is right again even when parsing leaves by an
    // exception.
    struct Leave {
      int &depth;
      ~Leave() { --depth; }
    } leave{depth_};
    Col a = And();
    while (PeekWord("or")) {
      ++pos_;
      // Both sides are evaluated in any case, as the cursor has to pass the second one. NA on
      // either side gives NA, even for NA OR YES; AND treats NA the same way.
      a = Binary(a, And(), Val::kBool, [](const Val &x, const Val &y) {
        if (x.kind == Val::kNA || y.kind == Val::kNA) return Val{};
        return Bool(x.number != 0 || y.number != 0);
      });
    }
    return a;
  }
  Col And() {
    Col a = Compare();
    while (PeekWord("and")) {
      ++pos_;
      a = Binary(a, Compare(), Val::kBool, [](const Val &x, const Val &y) {
        if (x.kind == Val::kNA || y.kind == Val::kNA) return Val{};
        return Bool(x.number != 0 && y.number != 0);
      });
    }
    return a;
  }
  Col Compare() {
    Col a = Primary();
    // Takes one comparison at most: a second EQ in a row needs parentheses.
    if (PeekWord("eq") || PeekWord("ne")) {
      const bool eq = IsWord(Next("EQ"), "eq");
      a = Binary(a, Primary(), Val::kBool, [eq](const Val &x, const Val &y) {
        if (x.kind == Val::kNA || y.kind == Val::kNA) return Val{};
        // If either side is text, both are compared as text in their exact spelling, so 5 EQ '5'
        // holds. Otherwise the numbers are compared, and YES equals 1.
        bool same = x.kind == Val::kText || y.kind == Val::kText ? AsText(x) == AsText(y) : x.number == y.number;
        return Bool(same == eq);
      });
    }
    return a;
  }

  // The kind is passed apart from the value, because an NA value has none to give its column.
  static Col Scalar(Val v, Val::Kind kind) {
    Col c;
    c.kind = kind;
    c.cells = {std::move(v)};
    return c;
  }

  Col Scalar1(const char *function) {
    Col c = Or();
    if (c.dim != kScalar) Fail(std::string(function) + " takes a single value here.");
    return c;
  }

  // Tries a word as a literal, then as a function, then as a dimension and last as a variable; the
  // first match wins.
  Col Primary() {
    const Token &t = Next("a value");
    if (t.kind == Token::kQuoted) return Scalar(Text(t.text), Val::kText);
    if (t.kind == Token::kPunct) {
      if (t.text[0] != '(') Fail("'" + t.text + "' is out of place.");
      // Calls Or and not Expression, which would clear names_: OBJ inside parentheses must still
      // see the names of an enclosing LIMIT of NAME.
      Col c = Or();
      Expect(')');
      return c;
    }
    const std::string w = Upper(t.text);
    double n = 0;
    // Numbers come before names, so a dimension whose name is all digits cannot be reached in an
    // expression.
    if (ParseInteger(t.text, n)) return Scalar(Int(n), Val::kInt);
    if (w == "YES" || w == "TRUE" || w == "NO" || w == "FALSE") return Scalar(Bool(w == "YES" || w == "TRUE"), Val::kBool);
    if (w == "NA") return Scalar(Val{}, Val::kText);
    if (PeekPunct('(')) {
      if (w == "OBJ") return Obj();
      if (w == "NAFILL") return Nafill();
      if (w == "NUMLINES") return Numlines();
      if (w == "CONVERT") return Convert();
      if (w == "ISVALUE") return IsValue();
      if (w == "INLIST") return InList();
      if (w == "OBJLIST") return ObjList();
      if (w == "LIMIT") return LimitFunction();
      Fail(t.text + " is not a recognized function.");
    }
    DimRef d = FindDimension(t.text);
    if (d.db != nullptr) {
      Col c;
      c.db = d.db;
      c.dim = d.dim;
      // The positions are copied, so the column keeps the status as it was when the word was read.
      c.positions = Status(d);
      c.cells.clear();
      for (int p : c.positions) c.cells.push_back(Text(ValueText(d, p)));
      return c;
    }
    auto [db, v] = Variable(t.text);
    const XVariable &var = db->catalog->variables[static_cast<size_t>(v)];
    // Numeric variables have no single value to give here; AggregateFetch handles them.
    if (!var.text) Fail(var.name + " is dimensioned; fetch it with TOTAL, AVERAGE, COUNT, SMALLEST or LARGEST.");
    return Scalar(Text(var.textValue), Val::kText);
  }

  Col Obj() {
    Expect('(');
    const std::string prop = Upper(Word("an object property"));
    // No object carries properties: the property's name is read and checked only.
    if (prop == "HASPROPERTY" || prop == "PROPERTY") (void)Scalar1("OBJ");
    Expect(')');
    Database &db = Current();
    const Catalog &cat = *db.catalog;
    Col c;
    c.db = &db;
    c.dim = kNameDim;
    // Inside a LIMIT of NAME the column covers the names under test, elsewhere the current status
    // of NAME.
    c.positions = names_ != nullptr ? *names_ : db.nameStatus;
    c.cells.clear();
    static const std::set<std::string> kProps = {"TYPE", "DATA", "DIMMAX", "LD", "PERIOD", "WIDTH",
                                                 "DIMS", "NUMDIMS", "HASPROPERTY", "PROPERTY"};
    if (kProps.count(prop) == 0) Fail(prop + " is not an object property.");
    // The property alone decides the column's kind, so that it has a type even where all its cells
    // are NA.
    c.kind = prop == "DIMMAX" || prop == "WIDTH" || prop == "NUMDIMS" ? Val::kInt
             : prop == "HASPROPERTY"                                  ? Val::kBool
                                                                      : Val::kText;
    for (int p : c.positions) {
      const XObject &o = cat.objects[static_cast<size_t>(p)];
      // Stays NA when the property does not apply to the object, such as PERIOD of a TEXT
      // dimension.
      Val v;
      if (prop == "HASPROPERTY") {
        v = Bool(false);
      } else if (o.kind == ObjectKind::kDimension) {
        const XDimension &x = cat.dimensions[static_cast<size_t>(o.index)];
        if (prop == "TYPE") v = Text("DIMENSION");
        if (prop == "DATA") v = Text(x.date ? "DATE" : "TEXT");
        if (prop == "DIMMAX") v = Int(static_cast<double>(x.values.size()));
        if (prop == "LD") v = Text(x.description);
        if (prop == "PERIOD" && x.date) v = Text(x.period);
        if (prop == "WIDTH") v = Int(static_cast<double>(x.Width()));
        if (prop == "NUMDIMS") v = Int(0);
      } else if (o.kind == ObjectKind::kRelation) {
        const XRelation &r = cat.relations[static_cast<size_t>(o.index)];
        if (prop == "TYPE") v = Text("RELATION");
        // For a relation, DATA names the level it maps onto and DIMS the child level it is
        // dimensioned by.
        if (prop == "DATA") v = Text(cat.dimensions[static_cast<size_t>(r.parent)].name);
        if (prop == "DIMS") v = Text(cat.dimensions[static_cast<size_t>(r.child)].name);
        if (prop == "NUMDIMS") v = Int(1);
      } else {
        const XVariable &x = cat.variables[static_cast<size_t>(o.index)];
        if (prop == "TYPE") v = Text(x.formula ? "FORMULA" : "VARIABLE");
        if (prop == "DATA") v = Text(x.text ? "TEXT" : x.integer ? "INTEGER" : "DECIMAL");
        if (prop == "LD") v = Text(x.description);
        if (prop == "WIDTH" && !x.text) v = Int(x.integer ? 4 : 8);
        std::vector<std::string> dims;
        // Hierarchies that have no level hold -1 and are left out of both DIMS and NUMDIMS.
        for (int d : x.dims)
          if (d >= 0) dims.push_back(cat.dimensions[static_cast<size_t>(d)].name);
        // One name per line, the form that INLIST and NUMLINES read.
        if (prop == "DIMS" && !dims.empty()) v = Text(Join(dims));
        if (prop == "NUMDIMS") v = Int(static_cast<double>(dims.size()));
      }
      c.cells.push_back(v);
    }
    return c;
  }

  Col Nafill() {
    Expect('(');
    Col a = Or();
    SkipComma();
    Col fill = Scalar1("NAFILL");
    Expect(')');
    Val f = fill.cells[0];
    double n = 0;
    // A text fill that reads as an integer is turned into one, so that '0' put into an integer
    // column matches the column's type.
    if (a.kind == Val::kInt && f.kind == Val::kText && ParseInteger(f.text, n)) f = Int(n);
    for (Val &v : a.cells)
      if (v.kind == Val::kNA) v = f;
    return a;
  }

  Col Numlines() {
    Expect('(');
    Col a = Or();
    Expect(')');
    // NA stays NA, while an empty text counts zero lines.
    for (Val &v : a.cells)
      if (v.kind != Val::kNA) v = Int(static_cast<double>(Lines(AsText(v)).size()));
    a.kind = Val::kInt;
    return a;
  }

  Col Convert() {
    Expect('(');
    Col a = Or();
    SkipComma();
    const std::string type = Upper(Word("TEXT or INTEGER"));
    Expect(')');
    if (type != "TEXT" && type != "INTEGER") Fail("CONVERT makes TEXT or INTEGER, not " + type + ".");
    for (Val &v : a.cells) {
      if (v.kind == Val::kNA) continue;
      if (type == "TEXT") {
        v = Text(AsText(v));
      } else {
        double n = 0;
        // Text that is not a plain integer, such as '12a', becomes NA instead of failing. A truth
        // value becomes 1 or 0.
        if (v.kind == Val::kText) v = ParseInteger(v.text, n) ? Int(n) : Val{};
        else v = Int(std::trunc(v.number));
      }
    }
    a.kind = type == "TEXT" ? Val::kText : Val::kInt;
    return a;
  }

  Col IsValue() {
    Expect('(');
    DimRef d = Dimension(Word("a dimension"));
    SkipComma();
    Col v = Scalar1("ISVALUE");
    Expect(')');
    const std::string value = AsText(v.cells[0]);
    // Looks among all values, whatever the current status is. NAME ignores letter case, other
    // dimensions do not.
    bool found = d.dim == kNameDim ? d.db->catalog->FindObject(value) >= 0 : Dim(d).index.count(value) != 0;
    return Scalar(Bool(found), Val::kBool);
  }

  Col InList() {
    Expect('(');
    Col list = Scalar1("INLIST");
    SkipComma();
    Col items = Scalar1("INLIST");
    Expect(')');
    if (list.cells[0].kind == Val::kNA || items.cells[0].kind == Val::kNA) return Scalar(Val{}, Val::kBool);
    // Answers whether each line of the second text is also a line of the first, ignoring letter
    // case; a second text without lines therefore gives YES.
    std::set<std::string> have;
    for (const auto &l : Lines(AsText(list.cells[0]))) have.insert(Upper(l));
    bool all = true;
    for (const auto &l : Lines(AsText(items.cells[0]))) all = all && have.count(Upper(l)) != 0;
    return Scalar(Bool(all), Val::kBool);
  }

  Col ObjList() {
    Expect('(');
    const std::string name = AsText(Scalar1("OBJLIST").cells[0]);
    Expect(')');
    for (const auto &db : s_.workspace_->databases)
      if (db->name == name) return Scalar(Text(Join(db->catalog->objectNames)), Val::kText);
    Fail("Database " + name + " is not attached.");
  }

  // Works out a status as the LIMIT command does but returns it as text, one value per line, and
  // leaves the dimension's status alone. An empty result is allowed here whatever OKNULLSTATUS
  // says.
  Col LimitFunction() {
    Expect('(');
    DimRef d = Dimension(Word("a dimension"));
    const std::vector<int> *saved = names_;
    names_ = nullptr;
    std::vector<int> values = Limit(d);
    names_ = saved;
    Expect(')');
    std::vector<std::string> lines;
    for (int v : values) lines.push_back(ValueText(d, v));
    return Scalar(Text(Join(lines)), Val::kText);
  }

  // FETCH ------------------------------------------------------------------
  void FetchCommand() {
    static const std::map<std::string, zrds::Aggregate> kOps = {
        {"TOTAL", zrds::Aggregate::kSum},       {"AVERAGE", zrds::Aggregate::kAverage},
        {"COUNT", zrds::Aggregate::kCount},     {"SMALLEST", zrds::Aggregate::kMinimum},
        {"LARGEST", zrds::Aggregate::kMaximum}};
    // The aggregate form is recognized by a rollup word with a parenthesis directly after it;
    // anything else is read as a list of expressions.
    if (const Token *t = Peek(); t != nullptr && t->kind == Token::kWord && PeekPunct('(', 1) &&
                                 kOps.count(Upper(t->text)) != 0) {
      ++pos_;
      return AggregateFetch(kOps.at(Upper(t->text)));
    }
    std::vector<Col> items;
    // Each round either consumes a token or fails, so the loop ends.
    while (!AtEnd() && !PeekWord("labeled")) {
      items.push_back(Expression());
      SkipComma();
    }
    if (PeekWord("labeled")) ++pos_;
    ExpectEnd();
    if (items.empty()) Fail("FETCH needs something to fetch.");
    DataBlock block;
    const Col *shape = nullptr;
    for (const Col &c : items) {
      if (c.dim == kScalar) continue;
      // All columns share a single edge, so they must agree in dimension and in positions. Scalars
      // fit any shape.
      if (shape != nullptr && (shape->db != c.db || shape->dim != c.dim || shape->positions != c.positions))
        Fail("A FETCH takes values of one dimension at a time.");
      shape = &c;
    }
    // With scalars alone the block gets no edge, which makes it one cell.
    if (shape != nullptr) {
      const DimRef d{shape->db, shape->dim};
      block.edgeNames.push_back(DimName(d));
      std::vector<std::string> values;
      for (int p : shape->positions) values.push_back(ValueText(d, p));
      block.edges.push_back(std::move(values));
    }
    for (Col &c : items) {
      // Repeats single values along the edge, so that each field has as many cells as the block.
      if (shape != nullptr) c = Broadcast(c, *shape);
      DataField f;
      f.type = SnapiType(c.kind);
      for (const Val &v : c.cells) f.cells.push_back(Cell(v, c.kind));
      block.fields.push_back(std::move(f));
    }
    r_.blocks.push_back(std::move(block));
  }

  // Reads names without looking them up; an empty list is allowed, and the closing character is
  // consumed.
  std::vector<std::string> DimensionList(char close) {
    std::vector<std::string> out;
    while (!AtEnd() && !PeekPunct(close)) {
      SkipComma();
      out.push_back(Word("a dimension"));
    }
    Expect(close);
    return out;
  }

  void AggregateFetch(zrds::Aggregate op) {
    Expect('(');
    auto [db, v] = Variable(Word("a variable"));
    const XVariable &var = db->catalog->variables[static_cast<size_t>(v)];
    if (var.text) Fail(var.name + " is not a numeric variable.");
    std::vector<std::string> by = DimensionList(')');
    // The USING list sets the order of the edges and the first list is used just for comparison.
    // Without USING they are the same.
    std::vector<std::string> using_ = by;
    if (PeekWord("using")) {
      ++pos_;
      Expect('<');
      using_ = DimensionList('>');
    }
    ExpectEnd();
    const Catalog &cat = *db->catalog;
    std::vector<int> edges;
    for (const std::string &name : using_) {
      DimRef d = Dimension(name);
      if (d.db != db || d.dim == kNameDim) Fail(name + " does not dimension " + var.name + ".");
      // Compute keeps one edge per hierarchy, so a second level of the same hierarchy would
      // displace the first.
      for (int e : edges)
        if (cat.dimensions[static_cast<size_t>(e)].hierarchy == Dim(d).hierarchy)
          Fail(name + " and " + cat.dimensions[static_cast<size_t>(e)].name + " are levels of one hierarchy.");
      edges.push_back(d.dim);
    }
    std::set<std::string> a, b;
    for (const auto &n : by) a.insert(Upper(n));
    for (const auto &n : using_) b.insert(Upper(n));
    // Compared as sets of upper-case names, so order and letter case may differ between the lists.
    if (a != b) Fail("The USING list names other dimensions than " + var.name + "'s.");

    // The leaves each hierarchy keeps: those below the status of every one of
    // its dimensions.
    std::vector<std::vector<DWORD>> kept(cat.hierarchies.size());
    // Starts from all leaves and narrows by each level's status in turn, on an edge or not. With
    // leaves {1,2,3,4}, years covering {1,2} and months covering {2,3}, leaf 2 is kept.
    for (size_t h = 0; h < kept.size(); ++h) kept[h] = cat.hierarchies[h].allLeaves;
    for (size_t d = 0; d < cat.dimensions.size(); ++d) {
      std::vector<DWORD> under;
      for (int p : db->status[d]) {
        const auto &l = cat.dimensions[d].leaves[static_cast<size_t>(p)];
        under.insert(under.end(), l.begin(), l.end());
      }
      // Leaves were appended value by value, and Intersect needs them sorted. Repeats in this list
      // cannot enter the result, because the kept leaves are unique.
      std::sort(under.begin(), under.end());
      auto &k = kept[cat.dimensions[d].hierarchy];
      k = Intersect(k, under);
    }

    DataBlock block;
    std::vector<std::vector<int>> edgeValues;
    bool whole = true;  // every edge value's leaves are all kept
    for (int e : edges) {
      const XDimension &x = cat.dimensions[static_cast<size_t>(e)];
      std::vector<int> values;
      std::vector<std::string> texts;
      for (int p : db->status[static_cast<size_t>(e)])
        if (Intersects(x.leaves[static_cast<size_t>(p)], kept[x.hierarchy])) {
          values.push_back(p);
          texts.push_back(x.values[static_cast<size_t>(p)]);
          whole = whole && Covers(kept[x.hierarchy], x.leaves[static_cast<size_t>(p)]);
        }
      block.edgeNames.push_back(x.name);
      block.edges.push_back(std::move(texts));
      edgeValues.push_back(std::move(values));
    }
    DataField field;
    field.name = var.name;
    // An average is a double even for an integer variable, and a count is an integer even for a
    // decimal one.
    field.type = var.integer && op != zrds::Aggregate::kAverage ? SNAPI_TYPE_INTEGER : SNAPI_TYPE_DOUBLE;
    if (op == zrds::Aggregate::kCount) field.type = SNAPI_TYPE_INTEGER;
    const size_t cells = block.CellCount();
    // Each cell starts without a value but with its type; Compute fills in those for which it
    // finds data. The count is right only once the edges above are complete.
    field.cells.assign(cells, CellValue{false, field.type, 0, {}});
    bool empty = false;
    // A hierarchy that had leaves and kept none leaves nothing to fetch, so the cube is not asked.
    // One that never had leaves does not count as emptied.
    for (size_t h = 0; h < kept.size(); ++h) empty = empty || (kept[h].empty() && !cat.hierarchies[h].allLeaves.empty());
    if (cells > 0 && !empty) {
      // Partly kept values are put together from leaf values, which does not work for a calculated
      // result. whole is cleared by an edge alone, so the first edge name exists here.
      if (!whole && var.formula) Fail(var.name + " is a formula: it is fetched over whole values of " + block.edgeNames[0] + " only.");
      Compute(*db, var, op, edges, edgeValues, kept, whole, field);
    }
    block.fields.push_back(std::move(field));
    r_.blocks.push_back(std::move(block));
  }

  // One cell position of the output (first edge fastest) from the position
  // on each edge.
  static size_t OutIndex(const std::vector<size_t> &pos, const std::vector<std::vector<int>> &edgeValues) {
    // The counterpart of EdgePosition: with edges of 3 and 2 values, positions 1 and 1 give 1 + 1
    // * 3 = 4.
    size_t index = 0, stride = 1;
    for (size_t e = 0; e < pos.size(); ++e) {
      index += pos[e] * stride;
      stride *= edgeValues[e].size();
    }
    return index;
  }

  // Fetches values from the cube and folds them into the field's cells. If whole, the edge values
  // themselves go on the axes and each result lands in one cell; otherwise their kept leaves go
  // there and are combined here. Hierarchies without an edge pass their kept leaves off the axes.
  void Compute(Database &db, const XVariable &var, zrds::Aggregate op, const std::vector<int> &edges,
               const std::vector<std::vector<int>> &edgeValues, const std::vector<std::vector<DWORD>> &kept,
               bool whole, DataField &field) {
    const Catalog &cat = *db.catalog;
    // Per hierarchy: the edge on it (or -1), and the axis categories with
    // the edge positions each belongs to.
    const size_t hs = cat.hierarchies.size();
    std::vector<int> edgeOf(hs, -1);
    for (size_t e = 0; e < edges.size(); ++e) edgeOf[cat.dimensions[static_cast<size_t>(edges[e])].hierarchy] = static_cast<int>(e);
    zrds::AxisRequest request;
    request.measure = var.measure;
    request.aggregate = op;
    std::vector<std::vector<std::vector<size_t>>> groups(hs);  // hierarchy -> axis category -> edge positions
    std::vector<size_t> axisHierarchies;
    for (size_t h = 0; h < hs; ++h) {
      zrds::AxisDimension ad;
      const int e = edgeOf[h];
      if (e < 0) {
        ad.categories = kept[h];
      } else {
        ad.axis = true;
        const XDimension &x = cat.dimensions[static_cast<size_t>(edges[static_cast<size_t>(e)])];
        if (whole) {
          // One category per edge position, so each group has a single member.
          for (size_t i = 0; i < edgeValues[static_cast<size_t>(e)].size(); ++i) {
            ad.categories.push_back(x.ids[static_cast<size_t>(edgeValues[static_cast<size_t>(e)][i])]);
            groups[h].push_back({i});
          }
        } else {
          // Leaves on the axis, each counted towards the edge values above it.
          std::map<DWORD, std::vector<size_t>> owners;
          for (size_t i = 0; i < edgeValues[static_cast<size_t>(e)].size(); ++i)
            for (DWORD leaf : Intersect(x.leaves[static_cast<size_t>(edgeValues[static_cast<size_t>(e)][i])], kept[h]))
              owners[leaf].push_back(i);
          for (auto &[leaf, who] : owners) {
            ad.categories.push_back(leaf);
            groups[h].push_back(who);
          }
        }
        // Axes follow the cube's hierarchy order, which can differ from the order of the edges;
        // edgeOf translates between the two.
        axisHierarchies.push_back(h);
      }
      request.dimensions.push_back(std::move(ad));
    }
    std::vector<zrds::TupleValue> values, counts;
    // Averages of parts cannot be averaged again, so sums and counts are fetched apart. Sums 10
    // and 60 with counts 1 and 3 give 70 / 4 = 17.5, where the averages 10 and 20 would give 15.
    if (whole || op != zrds::Aggregate::kAverage) {
      values = db.cube->AxisValues(request, {});
    } else {
      request.aggregate = zrds::Aggregate::kSum;
      values = db.cube->AxisValues(request, {});
      request.aggregate = zrds::Aggregate::kCount;
      counts = db.cube->AxisValues(request, {});
    }
    std::vector<double> acc(field.cells.size(), 0), n(field.cells.size(), 0);
    std::vector<bool> has(field.cells.size(), false);
    // Walk the source cells: axes in cube order, the first slowest.
    std::vector<size_t> pos(axisHierarchies.size(), 0);
    for (size_t i = 0; i < values.size(); ++i) {
      size_t rest = i;
      // The last axis moves fastest, so positions are split off from the end. With axes of 2 and 3
      // categories, cell 4 gives 4 % 3 = 1 on the second and then 1 % 2 = 1 on the first.
      for (size_t a = axisHierarchies.size(); a-- > 0;) {
        const size_t len = request.dimensions[axisHierarchies[a]].categories.size();
        pos[a] = rest % len;
        rest /= len;
      }
      const zrds::TupleValue &tv = values[i];
      // A source cell without a value adds nothing; an output cell fed by such cells alone stays
      // without a value.
      if (tv.state != zrds::CellState::kValue) continue;
      // Every output cell this source cell counts towards.
      std::vector<std::vector<size_t>> outPos{{}};
      outPos[0].assign(edges.size(), 0);
      for (size_t a = 0; a < axisHierarchies.size(); ++a) {
        const size_t e = static_cast<size_t>(edgeOf[axisHierarchies[a]]);
        // Grows the target positions axis by axis into all combinations: owners {0,2} on one edge
        // and {1} on the other give (0,1) and (2,1).
        std::vector<std::vector<size_t>> next;
        for (const auto &p : outPos)
          for (size_t owner : groups[axisHierarchies[a]][pos[a]]) {
            auto q = p;
            q[e] = owner;
            next.push_back(std::move(q));
          }
        outPos = std::move(next);
      }
      for (const auto &p : outPos) {
        const size_t o = OutIndex(p, edgeValues);
        double x = tv.value;
        // The first value is stored as it is, since comparing with the initial 0 would spoil a
        // minimum or a maximum.
        if (!has[o]) {
          acc[o] = x;
        } else if (op == zrds::Aggregate::kMinimum) {
          acc[o] = std::min(acc[o], x);
        } else if (op == zrds::Aggregate::kMaximum) {
          acc[o] = std::max(acc[o], x);
        } else {
          // Serves totals, counts and the sums that an average is made of.
          acc[o] += x;
        }
        // Both results come from the same request apart from the aggregate, so index i means the
        // same source cell in each.
        if (!counts.empty() && counts[i].state == zrds::CellState::kValue) n[o] += counts[i].value;
        has[o] = true;
      }
    }
    for (size_t o = 0; o < field.cells.size(); ++o) {
      if (!has[o]) continue;
      double x = acc[o];
      if (!counts.empty()) {
        // Without a count there is no average: the cell stays empty instead of dividing by zero.
        if (n[o] == 0) continue;
        x /= n[o];
      }
      CellValue &c = field.cells[o];
      c.hasValue = true;
      // The text is made from the rounded number, so the two agree in integer fields.
      c.number = field.type == SNAPI_TYPE_INTEGER ? std::round(x) : x;
      c.text = AsText(field.type == SNAPI_TYPE_INTEGER ? Int(c.number) : Val{Val::kDec, {}, x});
    }
  }

  Session &s_;
  Response &r_;
  // Borrowed from the caller for the length of one Run.
  const Statement *t_ = nullptr;
  size_t pos_ = 0;
  static constexpr int kMaxNesting = 64;
  int depth_ = 0;
  const std::vector<int> *names_ = nullptr;
};

// Defined here because destroying the attached databases needs the complete Database type.
Workspace::~Workspace() = default;

Session::Session(std::string binding) : binding_(std::move(binding)), workspace_(std::make_shared<Workspace>()) {}
// Shares the other session's workspace instead of copying it: attached databases, statuses and
// OKNULLSTATUS are common to both from then on.
Session::Session(std::string binding, const Session &other)
    : binding_(std::move(binding)), workspace_(other.workspace_) {}
Session::~Session() = default;

Response Session::Execute(std::string_view commands) {
  Response response;
  LexResult lexed = Tokenize(commands);
  // Nothing has run at this point, so a quoting mistake anywhere in the text leaves the workspace
  // untouched.
  if (!lexed.error.empty()) {
    response.outcome = SNAPI_OUTCOME_NONFATAL;
    response.log = "ERROR: " + lexed.error + "\n";
    return response;
  }
  Interpreter interpreter(*this, response);
  // Stopping at the first failure is also needed by the Interpreter: a statement that throws may
  // leave names_ pointing at a list that is gone, so the same object must not run another one.
  for (const Statement &s : lexed.statements)
    if (!interpreter.Run(s)) break;
  return response;
}

}  // namespace snapi
