/*
 * Builds a local cube file as a pruned copy of a source cube, directed by a CREATE CUBE and an
 * INSERT INTO statement. WriteLocalCube first settles the password, the target place and the user
 * check; then Tokens cuts up both statements, the parsers turn them into plain structs, and
 * MakePlan checks those against the source model. The resulting Plan says what to keep, and Prune
 * carries it out in SQL on a scratch copy. The target is replaced only after that copy has been
 * pruned, compacted and opened again. Refusals are thrown as ProviderError.
 */
#include "LocalCube.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <variant>
#include <vector>

#include "CubePath.h"
#include "OlapModel.h"
#include "oledb.h"

namespace olapprov {

namespace {

using vqole::DB_E_ERRORSINCOMMAND;
using vqole::E_FAIL;
using vqole::E_INVALIDARG;

// Throws, so callers carry no error result and the code after a check may rely on it. Used for
// faults in the statements; trouble with files or the connection string is thrown with other
// codes.
[[noreturn]] void Refuse(const std::string &why) { throw ProviderError(DB_E_ERRORSINCOMMAND, why); }

// ---------------------------------------------------------------- tokens

struct Token {
  enum Kind { kEnd, kWord, kName, kText, kPunct } kind = kEnd;
  std::string text;  // a word in upper case; a name or text without its quotes
};

// Cuts the whole statement in the constructor and then serves the list from at_ on. The Is tests
// only look, while Word, Punct, Name, Text and AnyWord take the token or throw through Expected,
// so a call that returns has matched.
class Tokens {
 public:
  // Keeps the pointer what and no copy, so the text must outlive the object; the parsers pass
  // literals.
  Tokens(const std::string &text, const char *what) : what_(what) {
    size_t i = 0;
    while (i < text.size()) {
      // The ctype functions need a value in the range of unsigned char; a negative char, as in
      // UTF-8 text, would be undefined for them.
      unsigned char c = static_cast<unsigned char>(text[i]);
      if (std::isspace(c)) {
        ++i;
      } else if (c == '[' || c == '\'') {
        const char close = c == '[' ? ']' : '\'';
        Token t{c == '[' ? Token::kName : Token::kText, {}};
        // A doubled closing character stands for itself: 'it''s' gives it's, and [a]]b] gives a]b.
        // A single one ends the token, and running out of text before it is refused.
        for (++i;; ++i) {
          if (i >= text.size()) Refuse(std::string("the ") + what_ + " statement has an unclosed " + (c == '[' ? "[" : "'"));
          if (text[i] != close) {
            t.text += text[i];
          } else if (i + 1 < text.size() && text[i + 1] == close) {
            t.text += close;
            ++i;
          } else {
            break;
          }
        }
        ++i;
        list_.push_back(std::move(t));
      } else if (std::isalnum(c) || c == '_') {
        // Upper case lets keywords match however they are written; names and texts keep their
        // case.
        Token t{Token::kWord, {}};
        while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_'))
          t.text += static_cast<char>(std::toupper(static_cast<unsigned char>(text[i++])));
        list_.push_back(std::move(t));
      } else if (std::string("(),.=").find(static_cast<char>(c)) != std::string::npos) {
        list_.push_back({Token::kPunct, std::string(1, static_cast<char>(c))});
        ++i;
      } else {
        Refuse(std::string("the ") + what_ + " statement holds the character '" + static_cast<char>(c) +
               "' outside a name or text");
      }
    }
  }

  const Token &Peek() const {
    // One empty kEnd token stands for all reads past the end, so IsWord and IsPunct answer false
    // there without a test of AtEnd.
    static const Token end;
    return at_ < list_.size() ? list_[at_] : end;
  }
  bool IsWord(const char *w) const { return Peek().kind == Token::kWord && Peek().text == w; }
  bool IsPunct(char p) const { return Peek().kind == Token::kPunct && Peek().text[0] == p; }
  bool AtEnd() const { return at_ >= list_.size(); }
  void Word(const char *w) {
    if (!IsWord(w)) Expected(w);
    ++at_;
  }
  void Punct(char p) {
    if (!IsPunct(p)) Expected(std::string(1, p).c_str());
    ++at_;
  }
  std::string Name() {
    if (Peek().kind != Token::kName) Expected("a [name]");
    return list_[at_++].text;
  }
  std::string Text() {
    if (Peek().kind != Token::kText) Expected("a 'text'");
    return list_[at_++].text;
  }
  std::string AnyWord() {
    if (Peek().kind != Token::kWord) Expected("a word");
    return list_[at_++].text;
  }
  // "A B [name] (": the name.
  std::string Opening(const char *first, const char *second) {
    Word(first);
    Word(second);
    std::string name = Name();
    Punct('(');
    return name;
  }
  // Items separated by ',' until `stop` says the list ends.
  template <class Item, class Stop>
  void Separated(Item item, Stop stop) {
    // The item runs before the first test of stop, so an empty list is refused by whatever the
    // item expects. The token that ends the list is left for the caller: after "[a], [b])" the ')'
    // is still next.
    for (;;) {
      item();
      if (stop()) return;
      Punct(',');
    }
  }
  // A dotted name: [a].[b]...
  std::vector<std::string> Dotted() {
    // At least one name is required, and a dot with no name after it is refused by Name.
    std::vector<std::string> parts{Name()};
    while (IsPunct('.')) {
      ++at_;
      parts.push_back(Name());
    }
    return parts;
  }
  [[noreturn]] void Expected(const char *what) const {
    std::string found = AtEnd() ? std::string("the end") : "'" + Peek().text + "'";
    Refuse(std::string("the ") + what_ + " statement has " + found + " where " + what + " belongs");
  }

 private:
  const char *what_;
  std::vector<Token> list_;
  size_t at_ = 0;
};

// ---------------------------------------------------------------- CREATE CUBE

struct LevelItem {
  std::string name;
  bool all = false;  // TYPE ALL: the All level, which the cube has anyway
};
// Levels written without a HIERARCHY go into one unnamed entry, which MakePlan takes as the
// dimension's first hierarchy.
struct HierarchyItem {
  std::string name;
  bool named = false;  // written with HIERARCHY
  std::vector<LevelItem> levels;
};
struct DimensionItem {
  std::string name;
  std::vector<HierarchyItem> hierarchies;
};
struct MeasureItem {
  // A measure without a FUNCTION clause is summed.
  std::string name, function = "SUM", format;
  // Tells a missing FORMAT from an empty one: only a written FORMAT replaces the text copied from
  // the source.
  bool hasFormat = false;
};
struct CreateCube {
  std::string cube;
  std::vector<DimensionItem> dimensions;
  std::vector<MeasureItem> measures;
};

// The items form one flat list: a HIERARCHY belongs to the last DIMENSION read, and a LEVEL to the
// last hierarchy of that dimension. Only the form is checked here; whether the names exist is left
// to MakePlan.
CreateCube ParseCreate(const std::string &text) {
  Tokens t(text, "CREATE CUBE");
  CreateCube c;
  c.cube = t.Opening("CREATE", "CUBE");
  t.Separated([&] {
    if (t.IsWord("DIMENSION")) {
      t.Word("DIMENSION");
      c.dimensions.push_back({t.Name(), {}});
      // The word after a dimension's TYPE is read and not kept.
      if (t.IsWord("TYPE")) {
        t.Word("TYPE");
        t.AnyWord();
      }
    } else if (t.IsWord("HIERARCHY")) {
      t.Word("HIERARCHY");
      if (c.dimensions.empty()) Refuse("the CREATE CUBE statement has a HIERARCHY before any DIMENSION");
      auto &h = c.dimensions.back().hierarchies;
      // Levels written straight under the dimension have opened an unnamed hierarchy. Refusing
      // here means that a dimension holds either one unnamed hierarchy or only named ones.
      if (!h.empty() && !h.back().named) Refuse("the CREATE CUBE statement has a HIERARCHY after levels of its dimension");
      h.push_back({t.Name(), true, {}});
    } else if (t.IsWord("LEVEL")) {
      t.Word("LEVEL");
      if (c.dimensions.empty()) Refuse("the CREATE CUBE statement has a LEVEL before any DIMENSION");
      auto &h = c.dimensions.back().hierarchies;
      // The first LEVEL without a HIERARCHY opens the unnamed entry, and later levels join it.
      if (h.empty()) h.push_back({});
      LevelItem level{t.Name(), false};
      if (t.IsWord("TYPE")) {
        t.Word("TYPE");
        level.all = t.AnyWord() == "ALL";
      }
      h.back().levels.push_back(level);
    } else if (t.IsWord("MEASURE")) {
      t.Word("MEASURE");
      MeasureItem m;
      m.name = t.Name();
      // Both clauses are optional and may come in either order; when one is repeated, the last
      // counts.
      for (;;) {
        if (t.IsWord("FUNCTION")) {
          t.Word("FUNCTION");
          m.function = t.AnyWord();
          // The one function name made of two words. It is accepted as syntax here and refused by
          // AggregationOf, whose message names the measure.
          if (m.function == "STANDARD") {
            t.Word("DEVIATION");
            m.function = "STANDARD DEVIATION";
          }
        } else if (t.IsWord("FORMAT")) {
          t.Word("FORMAT");
          m.format = t.Text();
          m.hasFormat = true;
        } else {
          break;
        }
      }
      c.measures.push_back(m);
    } else {
      t.Expected("DIMENSION, HIERARCHY, LEVEL or MEASURE");
    }
  }, [&] { return t.IsPunct(')'); });
  t.Punct(')');
  if (!t.AtEnd()) t.Expected("the end");
  return c;
}

// ---------------------------------------------------------------- INSERT INTO

struct Condition {
  std::string name, caption;
};
struct InsertInto {
  std::string cube, from;
  std::vector<std::vector<std::string>> columns, select;
  std::vector<Condition> conditions;
};

// Reads the columns, the select list and the conditions without relating them to one another;
// MakePlan compares them later.
InsertInto ParseInsert(const std::string &text) {
  Tokens t(text, "INSERT INTO");
  InsertInto s;
  s.cube = t.Opening("INSERT", "INTO");
  t.Separated([&] { s.columns.push_back(t.Dotted()); }, [&] { return t.IsPunct(')'); });
  t.Punct(')');
  // Words after OPTIONS are skipped up to SELECT. The loop also stops at the end of the text, and
  // Word then reports the missing SELECT.
  if (t.IsWord("OPTIONS")) {
    t.Word("OPTIONS");
    while (t.Peek().kind == Token::kWord && !t.IsWord("SELECT")) t.AnyWord();
  }
  t.Word("SELECT");
  t.Separated([&] { s.select.push_back(t.Dotted()); }, [&] { return t.IsWord("FROM"); });
  t.Word("FROM");
  s.from = t.Name();
  if (t.IsWord("WHERE")) {
    t.Word("WHERE");
    // Conditions are equalities of a [name] and a 'text', joined by AND.
    for (;;) {
      Condition c;
      c.name = t.Name();
      t.Punct('=');
      c.caption = t.Text();
      s.conditions.push_back(c);
      if (!t.IsWord("AND")) break;
      t.Word("AND");
    }
  }
  if (!t.AtEnd()) t.Expected("the end");
  return s;
}

// ---------------------------------------------------------------- the plan

// What the sub-cube keeps of a hierarchy.
struct KeptHierarchy {
  int hierarchy = -1;
  int firstLevel = 1;  // level number of the first level kept
  std::vector<int> heads;  // members at the first level kept
  std::string path;        // dimension name, with ".hierarchy" when named
};

// Handed from MakePlan to Prune. It is complete before the scratch file is made, so a refused
// statement writes nothing.
struct Plan {
  std::set<DWORD> categories;               // kept categories (measures included)
  std::vector<std::pair<DWORD, DWORD>> relinks;  // new (parent, child) roll-up pairs
  std::map<DWORD, int> levelShift;          // member category -> levels it moves up
  std::map<DWORD, std::pair<WORD, std::string>> measures;  // kept measure -> aggregation, format
  std::map<DWORD, bool> measureHasFormat;
};

// Gives the number that Prune stores with the measure. The parser lets any word through as a
// function, so unknown ones are refused here.
WORD AggregationOf(const std::string &function, const std::string &measure) {
  if (function == "SUM") return ZRDS_AGG_SUM;
  if (function == "COUNT") return ZRDS_AGG_COUNT;
  if (function == "MIN") return ZRDS_AGG_MIN;
  if (function == "MAX") return ZRDS_AGG_MAX;
  if (function == "AVG") return ZRDS_AGG_AVERAGE;
  Refuse("the measure [" + measure + "] asks for FUNCTION " + function + ", which cube files do not compute");
}

// Matches levels from number 1 on. A TYPE ALL item is handled by the caller and does not get here.
const Level *FindLevel(const Hierarchy &h, const std::string &name) {
  for (const Level &l : h.levels)
    if (l.number > 0 && SameName(l.name, name)) return &l;
  return nullptr;
}

// The hierarchy of a dimension that a HIERARCHY item names: "" the
// dimension's own, else the one headed by that name.
int FindHierarchyOf(const CubeModel &m, const Dimension &d, const std::string &name) {
  // The full name is read as the dimension name, one separator and the hierarchy's own name: in
  // the dimension Time, "Time.Fiscal" gives "Fiscal" and "Time" gives "".
  for (int h : d.hierarchies) {
    const std::string &full = m.hierarchies[h].name;
    std::string own = full.size() > d.name.size() ? full.substr(d.name.size() + 1) : std::string();
    if (SameName(own, name)) return h;
  }
  return -1;
}

// Collects the categories of a member and of everything below it. A stack of its own replaces
// recursion, so a deep tree costs no call depth, and seen keeps a member reached by two paths from
// being walked twice.
void Descend(const CubeModel &m, int member, std::set<DWORD> &out) {
  std::vector<int> stack{member};
  std::set<int> seen;
  while (!stack.empty()) {
    int x = stack.back();
    stack.pop_back();
    if (!seen.insert(x).second) continue;
    out.insert(m.members[x].category);
    for (int c : m.members[x].children) stack.push_back(c);
  }
}

// Works in stages: dimensions and levels, conditions, the members to keep, measures, and last the
// column lists. The first and the measure stage also fill columns in CREATE CUBE order, which is
// what the INSERT INTO list is compared with at the end.
Plan MakePlan(const CubeModel &m, const CreateCube &create, const InsertInto &insert) {
  if (!SameName(create.cube, m.cube) || !SameName(insert.cube, m.cube) || !SameName(insert.from, m.cube))
    Refuse("the statements name the cube [" + create.cube + "], [" + insert.cube + "] and [" + insert.from +
           "]; the source cube is [" + m.cube + "]");
  Plan plan;
  std::vector<KeptHierarchy> kept;
  std::vector<std::vector<std::string>> columns;
  std::set<int> listed;
  for (const DimensionItem &item : create.dimensions) {
    int di = -1;
    // The measures dimension is passed over, because measures come in through MEASURE items.
    for (size_t i = 0; i < m.dimensions.size(); ++i)
      if (static_cast<int>(i) != m.measuresDimension && SameName(m.dimensions[i].name, item.name)) di = static_cast<int>(i);
    if (di < 0) Refuse("the source cube has no dimension [" + item.name + "]");
    if (!listed.insert(di).second) Refuse("the dimension [" + item.name + "] is listed twice");
    const Dimension &d = m.dimensions[di];
    if (item.hierarchies.empty()) Refuse("the dimension [" + item.name + "] lists no level");
    for (const HierarchyItem &hi : item.hierarchies) {
      KeptHierarchy k;
      k.hierarchy = hi.named ? FindHierarchyOf(m, d, hi.name) : d.hierarchies.front();
      if (k.hierarchy < 0) Refuse("the dimension [" + d.name + "] has no hierarchy [" + hi.name + "]");
      // Compared by the hierarchy found and not by the name as written.
      for (const KeptHierarchy &other : kept)
        if (other.hierarchy == k.hierarchy) Refuse("the hierarchy [" + hi.name + "] is listed twice");
      const Hierarchy &h = m.hierarchies[k.hierarchy];
      k.path = d.name + (hi.named ? "." + hi.name : std::string());
      std::vector<int> numbers;
      for (size_t i = 0; i < hi.levels.size(); ++i) {
        const LevelItem &l = hi.levels[i];
        // An All level is accepted in first place and adds neither a number nor a column, so the
        // INSERT INTO list must not name it.
        if (l.all) {
          if (i != 0) Refuse("the All level of [" + k.path + "] is not its first");
          continue;
        }
        const Level *level = FindLevel(h, l.name);
        if (!level) Refuse("the hierarchy [" + k.path + "] has no level [" + l.name + "]");
        numbers.push_back(level->number);
        columns.push_back(hi.named ? std::vector<std::string>{d.name, hi.name, l.name}
                                   : std::vector<std::string>{d.name, l.name});
      }
      if (numbers.empty()) Refuse("the hierarchy [" + k.path + "] lists no level");
      // Numbers must rise by one from the first: 2, 3, 4 passes, while 2, 4 is refused because 4
      // stands where 3 is due.
      for (size_t i = 0; i < numbers.size(); ++i)
        if (numbers[i] != numbers.front() + static_cast<int>(i))
          Refuse("the levels of [" + k.path + "] are not one run in their order");
      // Together with the check above, this means that levels can be left out only at the top.
      if (numbers.back() != h.levels.back().number)
        Refuse("the levels of [" + k.path + "] stop above its lowest level: a local cube keeps the lowest level");
      k.firstLevel = numbers.front();
      kept.push_back(k);
    }
  }
  for (size_t i = 0; i < m.dimensions.size(); ++i)
    if (static_cast<int>(i) != m.measuresDimension && !listed.count(static_cast<int>(i)))
      Refuse("the dimension [" + m.dimensions[i].name + "] of the source cube is not in the local cube");

  // Conditions: each names the first level kept of a hierarchy.
  std::set<int> conditioned;
  for (const Condition &c : insert.conditions) {
    // Points into kept, which has stopped growing by now, so the pointer stays good.
    KeptHierarchy *target = nullptr;
    for (KeptHierarchy &k : kept) {
      const Hierarchy &h = m.hierarchies[k.hierarchy];
      // The expected name is the path, a colon and the level: "Time:Year", or "Time.Fiscal:Year"
      // for a hierarchy written by name.
      for (const Level &l : h.levels)
        if (l.number == k.firstLevel && SameName(c.name, k.path + ":" + l.name)) target = &k;
    }
    if (!target) Refuse("the condition on [" + c.name + "] names no first level of a hierarchy in the local cube");
    if (!conditioned.insert(target->hierarchy).second) Refuse("two conditions name [" + target->path + "]");
    // Captions must match exactly but need not be unique. When months are the first level kept,
    // the caption January selects the January of each year.
    for (int x : m.hierarchies[target->hierarchy].members)
      if (m.members[x].level == target->firstLevel && m.members[x].caption == c.caption) target->heads.push_back(x);
    if (target->heads.empty()) Refuse("no member of [" + c.name + "] has the caption '" + c.caption + "'");
  }

  for (KeptHierarchy &k : kept) {
    const Hierarchy &h = m.hierarchies[k.hierarchy];
    // Without a condition, all members of the first level kept become heads.
    if (!conditioned.count(k.hierarchy))
      for (int x : h.members)
        if (m.members[x].level == k.firstLevel) k.heads.push_back(x);
    // Negative when the hierarchy has no All member; then nothing is kept above the heads and no
    // relink is made.
    int all = h.allMember;
    if (all >= 0) plan.categories.insert(m.members[all].category);
    for (int head : k.heads) {
      std::set<DWORD> below;
      Descend(m, head, below);
      for (DWORD id : below) {
        plan.categories.insert(id);
        // A branch moves up by the number of levels dropped above it: with level 3 as the first
        // kept, the shift is 2.
        if (k.firstLevel > 1) plan.levelShift[id] = k.firstLevel - 1;
      }
      // The head's own parent is on a dropped level, so the head is tied to the All member
      // instead. A head already under the All member needs no new pair.
      if (all >= 0 && m.members[head].parent != all) plan.relinks.push_back({m.members[all].category, m.members[head].category});
    }
  }

  // Measures.
  for (const MeasureItem &item : create.measures) {
    const Measure *found = nullptr;
    for (const Measure &ms : m.measures)
      if (SameName(ms.name, item.name)) found = &ms;
    if (!found) Refuse("the source cube has no measure [" + item.name + "]");
    if (found->calculated) Refuse("the measure [" + item.name + "] is calculated: its values cannot be filled");
    if (plan.measures.count(found->id)) Refuse("the measure [" + item.name + "] is listed twice");
    plan.measures[found->id] = {AggregationOf(item.function, item.name), item.format};
    // Set for each kept measure, since Prune reads it with at(), which throws on a missing key.
    plan.measureHasFormat[found->id] = item.hasFormat;
    // A measure has a row in categories too, and Prune deletes the rows whose ids are not in this
    // set.
    plan.categories.insert(found->id);
    std::vector<std::string> unique;
    // A measure column is the measure's unique name: [Measures].[name].
    unique.push_back(m.dimensions[m.measuresDimension].name);
    unique.push_back(found->name);
    columns.push_back(unique);
  }
  if (plan.measures.empty()) Refuse("the local cube lists no measure");

  // The INSERT INTO columns and select list must be those the CREATE CUBE
  // statement describes, in its order.
  auto same = [](const std::vector<std::string> &a, const std::vector<std::string> &b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (!SameName(a[i], b[i])) return false;
    return true;
  };
  // The counts are compared first, because the loop below indexes insert.columns by positions in
  // columns.
  if (insert.columns.size() != columns.size())
    Refuse("the INSERT INTO statement fills " + std::to_string(insert.columns.size()) +
           " columns; the CREATE CUBE statement describes " + std::to_string(columns.size()));
  for (size_t i = 0; i < columns.size(); ++i)
    if (!same(insert.columns[i], columns[i]))
      Refuse("column " + std::to_string(i + 1) + " of the INSERT INTO statement is not the one the CREATE CUBE "
             "statement describes there");
  if (insert.select.size() != columns.size())
    Refuse("the INSERT INTO statement selects " + std::to_string(insert.select.size()) + " items for " +
           std::to_string(columns.size()) + " columns");
  for (const auto &item : insert.select)
    if (item.size() != 2 || !SameName(item[0], m.cube))
      Refuse("a selected item is not a [cube].[name] of the source cube");
  return plan;
}

// ---------------------------------------------------------------- the file

class Database {
 public:
  // Owns one SQLite connection. SQLite usually gives a handle even when opening fails, to carry
  // the message, and it must be closed here: the destructor does not run when the constructor
  // throws.
  Database(const std::string &path, int flags) {
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
      std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      db_ = nullptr;
      throw ProviderError(E_FAIL, "the cube file cannot be opened: " + why);
    }
    // Defensive mode refuses SQL that could corrupt the file, such as writes to the schema table.
    // Turning trusted schema off keeps views and triggers in the file from calling functions not
    // marked harmless. Both are set before the first statement runs.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  }
  ~Database() { sqlite3_close(db_); }
  Database(const Database &) = delete;
  Database &operator=(const Database &) = delete;

  void Exec(const std::string &sql) {
    char *error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      // Copied before the free, because the message is SQLite's own allocation.
      std::string why = error ? error : "failed";
      sqlite3_free(error);
      throw ProviderError(E_FAIL, "the local cube cannot be written: " + why);
    }
  }
  // Runs a statement with integer and text parameters, once.
  void Run(const std::string &sql, const std::vector<std::variant<int64_t, std::string>> &params) {
    sqlite3_stmt *s = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
      throw ProviderError(E_FAIL, std::string("the local cube cannot be written: ") + sqlite3_errmsg(db_));
    for (size_t i = 0; i < params.size(); ++i) {
      // SQLite counts parameters from 1, so params[0] goes to the first question mark.
      int at = static_cast<int>(i + 1);
      if (auto *n = std::get_if<int64_t>(&params[i])) sqlite3_bind_int64(s, at, *n);
      else {
        const std::string &t = std::get<std::string>(params[i]);
        sqlite3_bind_text(s, at, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
      }
    }
    int rc;
    // Rows are passed over; only the code that ends the loop counts.
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    }
    // Finalized before the check, so the throw leaves no statement open on the connection.
    sqlite3_finalize(s);
    if (rc != SQLITE_DONE) throw ProviderError(E_FAIL, std::string("the local cube cannot be written: ") + sqlite3_errmsg(db_));
  }
  // The rows of a query of text columns.
  std::vector<std::vector<std::string>> Rows(const std::string &sql) {
    sqlite3_stmt *s = nullptr;
    // Gathered in full before returning, so a caller may change the table while going through the
    // rows, as Prune does with measures.
    std::vector<std::vector<std::string>> out;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
      throw ProviderError(E_FAIL, std::string("the local cube cannot be written: ") + sqlite3_errmsg(db_));
    while (sqlite3_step(s) == SQLITE_ROW) {
      std::vector<std::string> row;
      for (int c = 0; c < sqlite3_column_count(s); ++c) {
        const unsigned char *t = sqlite3_column_text(s, c);
        // A NULL column becomes an empty string.
        row.push_back(t ? reinterpret_cast<const char *>(t) : "");
      }
      out.push_back(std::move(row));
    }
    sqlite3_finalize(s);
    return out;
  }

 private:
  sqlite3 *db_ = nullptr;
};

// A facts column as an SQL identifier: only a column the facts table has.
std::string FactColumn(Database &db, const std::string &name) {
  // An identifier cannot be bound as a parameter, so the name goes into the SQL text. SQLite may
  // read a quoted name that fits no column as a text value, and a DELETE in Prune would then
  // compare that text instead of a column; hence the lookup.
  for (const auto &row : db.Rows("SELECT name FROM pragma_table_info('facts')"))
    if (row[0] == name) return "\"" + name + "\"";
  throw ProviderError(E_FAIL, "the source cube maps to a facts column it does not have");
}

// Runs inside the caller's transaction. The order counts: categories are cut first, and relations,
// levels, facts, links and texts are then pruned by what is left in that table.
void Prune(Database &db, const Plan &plan) {
  // Holds the ids for the DELETE below. A temp table belongs to this connection and not to the
  // cube file.
  db.Exec("CREATE TEMP TABLE kept (id INTEGER PRIMARY KEY)");
  for (DWORD id : plan.categories) db.Run("INSERT INTO temp.kept VALUES (?)", {int64_t{id}});
  // The roots of the dimensions stay: the file names each one.
  db.Exec("INSERT OR IGNORE INTO temp.kept SELECT root FROM dimensions");
  db.Exec("DELETE FROM categories WHERE id NOT IN (SELECT id FROM temp.kept)");
  db.Exec("DELETE FROM relations WHERE parent NOT IN (SELECT id FROM categories) OR child NOT IN (SELECT id FROM categories)");
  // Ties the heads to the All member as MakePlan decided. The child's id also serves as seq, so
  // the new children are numbered in id order.
  for (const auto &[parent, child] : plan.relinks)
    db.Run("INSERT OR REPLACE INTO relations (parent, child, rollup, seq) VALUES (?, ?, 1, ?)",
           {int64_t{parent}, int64_t{child}, int64_t{child}});
  // Levels above the first kept one are gone: the kept ones move up.
  std::map<std::string, int> shifts;
  // Goes from members to their levels and keeps one shift for each level. Updating once per member
  // would lower the depth of a month level 12 times for 12 months.
  for (const auto &[id, shift] : plan.levelShift)
    for (const auto &row : db.Rows("SELECT level FROM categories WHERE id = " + std::to_string(id)))
      shifts[row[0]] = shift;
  // The levels to drop follow from the categories that are left, so the plan need not list them.
  db.Exec("DELETE FROM levels WHERE id NOT IN (SELECT level FROM categories)");
  // With a shift of 2, a level at depth 4 comes to depth 2.
  for (const auto &[level, shift] : shifts)
    db.Run("UPDATE levels SET depth = depth - ? WHERE id = ?", {int64_t{shift}, int64_t{std::atoll(level.c_str())}});
  // Measures: those left out go with their values.
  for (const auto &row : db.Rows("SELECT id FROM measures")) {
    DWORD id = static_cast<DWORD>(std::strtoul(row[0].c_str(), nullptr, 10));
    auto keep = plan.measures.find(id);
    if (keep != plan.measures.end()) {
      // The function from CREATE CUBE, or SUM when none was written, replaces the one copied from
      // the source.
      db.Run("UPDATE measures SET aggregation = ? WHERE id = ?", {int64_t{keep->second.first}, int64_t{id}});
      if (plan.measureHasFormat.at(id))
        db.Run("INSERT OR REPLACE INTO texts (object, kind, text) VALUES (?, 5, ?)", {int64_t{id}, keep->second.second});
      continue;
    }
    // The column stays in the facts table and its values become 0. This has to come before the
    // fact_columns rows go, because they tell which column belongs to the measure.
    for (const auto &col : db.Rows("SELECT column_name FROM fact_columns WHERE object = " + std::to_string(id)))
      db.Exec("UPDATE facts SET " + FactColumn(db, col[0]) + " = 0");
    db.Run("DELETE FROM fact_columns WHERE object = ?", {int64_t{id}});
    db.Run("DELETE FROM measures WHERE id = ?", {int64_t{id}});
  }
  // Facts of categories outside the sub-cube.
  for (const auto &col : db.Rows("SELECT column_name FROM fact_columns WHERE object IN (SELECT id FROM dimensions)"))
    db.Exec("DELETE FROM facts WHERE " + FactColumn(db, col[0]) + " NOT IN (SELECT id FROM categories)");
  db.Exec("DELETE FROM cell_formats WHERE category NOT IN (SELECT id FROM categories)");
  // A link to a deleted category would point at nothing, so it is set to 0, the value this query
  // itself leaves alone.
  db.Exec("UPDATE categories SET link = 0 WHERE link <> 0 AND link NOT IN (SELECT id FROM categories)");
  // Several kinds of objects share this table, so a text stays when its object is in one of the
  // tables listed. Those have been pruned by now, so the texts of dropped members and levels go
  // too.
  db.Exec("DELETE FROM texts WHERE object <> 1 AND object NOT IN (SELECT id FROM dimensions UNION SELECT id FROM levels "
          "UNION SELECT id FROM categories UNION SELECT id FROM currencies)");
  db.Exec("DROP TABLE temp.kept");
}

// Resolves links, "." and ".." so that two paths can be compared as text. A path that cannot be
// resolved gives an empty string.
std::string Canonical(const std::string &path) {
  std::error_code ec;
  auto c = std::filesystem::canonical(path, ec);
  return ec ? std::string() : c.string();
}

// The file to write, when it lies directly in the allowed folder.
std::string PlaceOf(const LocalCubeRequest &r) {
  std::string folder = r.folder;
  if (folder.empty()) {
    std::vector<std::string> search = zrds::CubeSearchPath();
    if (!search.empty()) folder = search.front();
  }
  std::string allowed = Canonical(folder);
  std::filesystem::path file(r.location);
  std::string name = file.filename().string();
  // A bare file name counts from the working directory. The parent is resolved and not the file,
  // which need not exist yet.
  std::string parent = Canonical(file.has_parent_path() ? file.parent_path().string() : ".");
  // Tested before the comparison below, where two unresolved paths would be equal as empty
  // strings.
  if (allowed.empty())
    throw ProviderError(E_INVALIDARG, "local cube files are written only into the provider's local cube folder, '" +
                                          folder + "' (its localcubes setting, else the first folder of the cube "
                                          "search path), which is not a folder");
  if (parent != allowed || name.empty() || name == "." || name == "..")
    throw ProviderError(E_INVALIDARG, "local cube files are written only into the provider's local cube folder, '" +
                                          allowed + "': '" + r.location + "' is not in it");
  std::error_code ec;
  // A name that does not exist yet is no link and passes.
  if (std::filesystem::is_symlink(std::filesystem::path(allowed) / name, ec))
    throw ProviderError(E_INVALIDARG, "the local cube file '" + r.location + "' is a symbolic link");
  return (std::filesystem::path(allowed) / name).string();
}

void WipeText(std::string &s) {
  // Volatile writes, because plain stores to a string cleared right after may be dropped; clear by
  // itself does not overwrite the bytes.
  volatile char *p = s.data();
  for (size_t i = 0; i < s.size(); ++i) p[i] = 0;
  s.clear();
}

}  // namespace

// The result tells whether the source catalog requires a user, not whether the write succeeded:
// failures are thrown. The request is taken by reference because its sourceDsn is wiped.
bool WriteLocalCube(LocalCubeRequest &r) {
  // The source first, so that its password is wiped whatever follows.
  std::vector<std::pair<std::string, std::string>> dsn;
  std::string why;
  // The outcome is only noted here and thrown further down, once the connection string and its
  // values have been wiped.
  bool parsed = vqole::ParseConnectionString(r.sourceDsn, &dsn, &why);
  WipeText(r.sourceDsn);
  std::string server, catalog, user, password;
  for (auto &[key, value] : dsn) {
    if (key == "DATA SOURCE") server = value;
    else if (key == "INITIAL CATALOG") catalog = value;
    else if (key == "USER ID") user = value;
    else if (key == "PASSWORD") password = value;
    WipeText(value);
  }
  // Wipes the password on each way out below, by return or by throw. After the earlier wipe on the
  // normal path it finds an empty string.
  struct WipeOnExit {
    std::string &secret;
    ~WipeOnExit() { WipeText(secret); }
  } wipe{password};
  if (!parsed) throw ProviderError(E_INVALIDARG, "SOURCE_DSN: " + why);
  if (r.location.empty()) throw ProviderError(E_INVALIDARG, "a local cube needs its LOCATION");
  if (!IsThisMachine(server))
    throw ProviderError(E_FAIL, "the source server '" + server + "' is not this machine: the provider reads local cube files");
  if (catalog.empty() || catalog.find_first_of("/\\") != std::string::npos)
    throw ProviderError(E_INVALIDARG, "SOURCE_DSN names its cube by INITIAL CATALOG, the base name of a cube file");
  std::string target = PlaceOf(r);
  OpenCube source = OpenCatalog(catalog);
  const bool guarded = source.source->RequiresUser();
  if (guarded && !AcceptsUser(*source.source, user, password))
    throw ProviderError(vqole::DB_SEC_E_AUTH_FAILED, "the catalog '" + catalog +
                                                         "' accepts only its users: the user name or password is not accepted");
  // The user check was its last use, so it does not stay in memory during the copying.
  WipeText(password);
  // Comes after the user check, because refusals from MakePlan can quote names from the source
  // cube.
  Plan plan = MakePlan(*source.model, ParseCreate(r.createCube), ParseInsert(r.insertInto));

  // The scratch file lies beside the target, so the rename at the end stays within one file system
  // and replaces the target in one step.
  std::string pattern = target + ".XXXXXX";
  // Fills in the X characters in place and creates the file empty, so pattern is the real name
  // from here on.
  int fd = mkstemp(pattern.data());
  if (fd < 0) throw ProviderError(E_FAIL, "the local cube file '" + r.location + "' cannot be made");
  // Only the file is needed, since SQLite opens it by name. VACUUM INTO accepts an existing file
  // as long as it is empty.
  close(fd);
  // Removes the scratch file on each way out until keep is set.
  struct Scratch {
    std::string path;
    bool keep = false;
    ~Scratch() {
      if (!keep) unlink(path.c_str());
    }
  } scratch{pattern};
  {
    // SQLite makes the copy itself, which gives one consistent state of the source and needs only
    // read access. The block closes the source before the copy is changed.
    Database from(source.path, SQLITE_OPEN_READONLY);
    from.Run("VACUUM INTO ?", {scratch.path});
  }
  {
    Database to(scratch.path, SQLITE_OPEN_READWRITE);
    // Overwrites deleted content with zeros, so it has to be on before Prune deletes anything.
    to.Exec("PRAGMA secure_delete = ON");
    // If Prune throws, closing the connection rolls the transaction back, and Scratch then removes
    // the file.
    to.Exec("BEGIN");
    Prune(to, plan);
    to.Exec("COMMIT");
    // SQLite refuses VACUUM inside a transaction, so it follows COMMIT. It rebuilds the file
    // without the pages that the deletions freed.
    to.Exec("VACUUM");
  }
  // What was written must be a cube the provider reads.
  try {
    auto check = zrds::OpenCubeFile(scratch.path);
    CubeModel model(*check, "check");
  } catch (const zrds::SourceError &e) {
    throw ProviderError(E_FAIL, std::string("the local cube written is not readable: ") + e.what());
  }
  if (std::rename(scratch.path.c_str(), target.c_str()) != 0)
    throw ProviderError(E_FAIL, "the local cube file '" + r.location + "' cannot be replaced");
  // The scratch name is gone after the rename, so there is nothing left for the destructor to
  // remove.
  scratch.keep = true;
  return guarded;
}

}  // namespace olapprov
