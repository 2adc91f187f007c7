// Cell queries on the sample cube through the entry points: the values of
// every level of every dimension against sums made here with sqlite3 over
// the cube file, the commands sent, and the refusals.
#include <sqlite3.h>

#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "XpError.h"
#include "XpQuery.h"
#include "xpopen.h"

namespace xp::testing {
namespace {

constexpr char kSales[] = "Express;Personal Express (local);sales";

// Facts of the cube file read with sqlite3 alone: a code "LEVEL:value"
// names the leaves below the category, and a cell sums a measure column
// over the facts whose leaves lie below every category of the cell.
class Oracle {
 public:
  // Loads the whole file into maps once, so Sum runs no SQL. The order matters: the level names
  // must be in levels_ before the category and column queries, because both build their keys from
  // levels_.
  explicit Oracle(const std::string &path) {
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    Rows("SELECT l.id, t.text FROM levels l JOIN texts t ON t.object = l.id AND t.kind = 0", [&](sqlite3_stmt *s) {
      levels_[Column(s, 0)] = Express(Text(s, 1));
    });
    // Joins the normalised level name and the untouched category name, giving keys such as
    // "MONTH:Jan 2024", the form the test cases use.
    Rows("SELECT c.id, c.level, t.text FROM categories c JOIN texts t ON t.object = c.id AND t.kind = 0",
         [&](sqlite3_stmt *s) { byCode_[levels_[Column(s, 1)] + ":" + Text(s, 2)] = Column(s, 0); });
    // The join is on the level's dimension, so all levels of one dimension get the same column.
    // YEAR, QUARTER and MONTH thus filter on the same fact key.
    Rows("SELECT l.id, f.column_name FROM levels l JOIN fact_columns f ON f.object = l.dimension", [&](sqlite3_stmt *s) {
      const std::string column = Text(s, 1);
      // This order must equal that of Fact::keys, since the index found here is later used to pick
      // the key.
      const char *const columns[] = {"month", "product", "country", "channel"};
      for (int i = 0; i < 4; ++i)
        if (column == columns[i]) columnOf_[levels_[Column(s, 0)]] = i;
    });
    Rows("SELECT parent, child FROM relations", [&](sqlite3_stmt *s) { children_[Column(s, 0)].push_back(Column(s, 1)); });
    // The select order fixes the meaning of both arrays in Fact: the first four columns are the
    // keys, the last three the measures 0 to 2 that Sum takes.
    Rows("SELECT month, product, country, channel, revenue, cost, quantity FROM facts", [&](sqlite3_stmt *s) {
      facts_.push_back({{Column(s, 0), Column(s, 1), Column(s, 2), Column(s, 3)},
                        {sqlite3_column_double(s, 4), sqlite3_column_double(s, 5), sqlite3_column_double(s, 6)}});
    });
  }
  ~Oracle() { sqlite3_close(db_); }

  // The sum of a measure (0 revenue, 1 cost, 2 quantity) over the cell's
  // categories; none when no fact lies below them.
  std::optional<double> Sum(int measure, const std::vector<std::string> &codes) {
    // One entry per code: the fact column to test and the leaf ids accepted there. An empty list
    // lets all facts in, which gives the grand total.
    std::vector<std::pair<int, std::set<int64_t>>> filters;
    for (const std::string &code : codes) {
      // The check comes before the [] below, which would insert a missing code with id 0 and hide
      // a mistyped name.
      EXPECT_TRUE(byCode_.count(code)) << code;
      const int64_t id = byCode_[code];
      filters.emplace_back(ColumnOf(code), Leaves(id));
    }
    std::optional<double> sum;
    for (const Fact &f : facts_) {
      bool in = true;
      for (const auto &[col, leaves] : filters) in = in && leaves.count(f.keys[col]) != 0;
      // The optional stays empty until a first fact is accepted, so facts that add up to 0 are
      // told apart from no facts at all.
      if (in) sum = sum.value_or(0) + f.values[measure];
    }
    return sum;
  }

 private:
  struct Fact {
    int64_t keys[4];
    double values[3];
  };
  static int64_t Column(sqlite3_stmt *s, int i) { return sqlite3_column_int64(s, i); }
  // Copies the text at once, because the pointer from SQLite is good only until the statement is
  // stepped or finalized.
  static std::string Text(sqlite3_stmt *s, int i) { return reinterpret_cast<const char *>(sqlite3_column_text(s, i)); }
  // Calls row once per result row, with the statement standing on that row. The function returns
  // void because ASSERT_EQ needs that; when prepare fails it returns before row is called, and the
  // maps stay unfilled.
  template <typename F>
  void Rows(const char *sql, F row) {
    sqlite3_stmt *s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db_, sql, -1, &s, nullptr), SQLITE_OK) << sql;
    while (sqlite3_step(s) == SQLITE_ROW) row(s);
    sqlite3_finalize(s);
  }
  // Turns a level name into its code form: letters and digits in upper case, with one underscore
  // for a run of other characters. "Asia Pacific" would become "ASIA_PACIFIC".
  static std::string Express(const std::string &name) {
    std::string out;
    bool gap = false;
    for (char c : name) {
      if (std::isalnum(static_cast<unsigned char>(c))) {
        // The underscore is written only when another letter or digit follows, so separators at
        // the end leave no trace, and the test on out drops those at the start.
        if (gap && !out.empty()) out += '_';
        out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        gap = false;
      } else {
        gap = true;
      }
    }
    return out;
  }
  // Cuts at the first colon, since a value may hold colons of its own, as in "EMPLOYEE:Cy:1^2".
  int ColumnOf(const std::string &code) { return columnOf_[code.substr(0, code.find(':'))]; }
  // Walks down the relations to the ids without children; an id that has none is its own leaf. The
  // set keeps a leaf once even when several parents lead to it, so a fact is not counted twice.
  // The relations must be free of cycles for this to end.
  std::set<int64_t> Leaves(int64_t id) {
    if (children_[id].empty()) return {id};
    std::set<int64_t> out;
    // The recursion may insert into children_ while this loop runs. That is allowed because
    // inserting into a std::map does not move its existing elements.
    for (int64_t c : children_[id]) out.merge(Leaves(c));
    return out;
  }
  sqlite3 *db_ = nullptr;
  std::map<int64_t, std::string> levels_;
  std::map<std::string, int64_t> byCode_;
  std::map<std::string, int> columnOf_;  // level -> facts column
  std::map<int64_t, std::vector<int64_t>> children_;
  std::vector<Fact> facts_;
};

// The value of a packed result, read without a misaligned reference.
int32_t IntOf(const ZRDS_RESULT &r) {
  int32_t v;
  std::memcpy(&v, r.value.bytes, sizeof v);
  return v;
}
// Meant for results with valueType 3, as IntOf is for valueType 1; the bytes themselves do not
// tell which one they hold.
double DoubleOf(const ZRDS_RESULT &r) {
  double v;
  std::memcpy(&v, r.value.bytes, sizeof v);
  return v;
}

// Fixture for queries on the sales cube. Open must come first, because Id, Ids and Run use the
// connection in c_; codes are then turned into category ids, and Run passes these on as
// zero-terminated lists.
class Query : public OpenFixture {
 protected:
  void Open() {
    Start();
    // The qualified name is needed: the Open without parameters declared here hides the one of the
    // base class.
    c_ = OpenFixture::Open(kSales);
    ASSERT_NE(c_, 0) << Explain() << Log();
  }
  // The dimension a code's level belongs to in the report model.
  static uint32_t DimensionOf(const std::string &code) {
    // Without a colon, find gives npos and the whole code is taken as the level.
    const std::string level = code.substr(0, code.find(':'));
    if (level == "YEAR" || level == "QUARTER" || level == "MONTH") return 2;
    if (level == "REGION" || level == "COUNTRY") return 4;
    if (level == "CHANNEL") return 5;
    // A bare code such as "REVENUE" is a measure. What is left with a colon (PRODUCT, BRAND, TYPE,
    // LINE) falls through to dimension 3.
    if (code.find(':') == std::string::npos) return 6;
    return 3;
  }
  // Uses EXPECT rather than ASSERT because a function that returns a value cannot hold an ASSERT;
  // the calling test goes on after a failed lookup.
  uint32_t Id(const std::string &code) {
    ZRDS_CATEGORY c{};
    EXPECT_EQ(zrdsxpFindCategory(handle_, c_, DimensionOf(code), code.c_str(), &c), 0) << code << " " << Explain();
    return c.id;
  }
  std::vector<uint32_t> Ids(const std::vector<std::string> &codes) {
    std::vector<uint32_t> ids;
    for (const auto &code : codes) ids.push_back(Id(code));
    // The 0 ends the list for the driver, so an empty list of codes becomes a list holding just
    // the 0.
    ids.push_back(0);
    return ids;
  }
  // Runs a query: the context, then the axes; the status of VQuery.
  uint16_t Run(const std::vector<std::string> &context, const std::vector<std::vector<std::string>> &axes,
               std::vector<ZRDS_RESULT> *results) {
    std::vector<uint32_t> ctx = Ids(context);
    EXPECT_EQ(zrdsxpSetQueryContext(handle_, c_, ctx.data()), 0) << Explain();
    std::vector<std::vector<uint32_t>> lists;
    // Starts at 1 so that a query without axes still has one cell; two months by three products
    // make 6.
    size_t cells = 1;
    for (const auto &a : axes) {
      lists.push_back(Ids(a));
      cells *= a.size();
    }
    // Holds addresses into lists, which must therefore stay alive and unchanged until the query
    // returns. With no axes the array holds only its closing null, which is not the same as
    // passing no array.
    std::vector<const uint32_t *> pointers;
    for (const auto &l : lists) pointers.push_back(l.data());
    pointers.push_back(nullptr);
    // Sized to exactly the cells of the query and zeroed, so nothing from an earlier run can pass
    // for a new result.
    results->assign(cells, ZRDS_RESULT{});
    return zrdsxpVQuery(handle_, c_, pointers.data(), results->data());
  }
  uint16_t c_ = 0;
};

// Runs each case through the driver, then walks the results in step with a vector of axis
// positions and asks the oracle for the same cell. Status, value type and value must all agree.
TEST_F(Query, CrossProductsAtEveryLevelAgreeWithTheCubeFile) {
  Open();
  Oracle oracle(XP_SALES_CUBE);
  struct Case {
    std::vector<std::string> context;
    std::vector<std::vector<std::string>> axes;
    int measure;  // 0 revenue, 1 cost, 2 quantity
  };
  // The measure is placed in the context, on the last axis or on the first, with other categories
  // fixed or left open. The last case has no axes and asks for the single grand total.
  const Case cases[] = {
      {{"REVENUE"}, {{"MONTH:Jan 2024", "MONTH:Feb 2025"}, {"PRODUCT:RB-100", "PRODUCT:WH-200", "PRODUCT:MB-300"}}, 0},
      {{}, {{"QUARTER:2024 Q3", "QUARTER:2025 Q1"}, {"TYPE:Road", "TYPE:Wheels"}, {"COST"}}, 1},
      {{"QUANTITY"}, {{"YEAR:2024", "YEAR:2025"}, {"LINE:Bikes", "LINE:Parts", "LINE:Apparel"}}, 2},
      {{"REVENUE", "YEAR:2025"}, {{"BRAND:Norvik", "BRAND:Tallis", "BRAND:Ostra"}, {"COUNTRY:France", "COUNTRY:Japan"}}, 0},
      {{"COST", "CHANNEL:Online"}, {{"REGION:Europe", "REGION:Americas", "REGION:Asia Pacific"}}, 1},
      {{"QUANTITY", "TYPE:Helmets"}, {{"CHANNEL:Retail", "CHANNEL:Online", "CHANNEL:Wholesale"}, {"QUARTER:2025 Q4"}}, 2},
      {{"REVENUE", "MONTH:Mar 2025", "PRODUCT:CB-200"}, {{"COUNTRY:Sweden", "COUNTRY:Brazil"}, {"CHANNEL:Online", "CHANNEL:Retail"}}, 0},
      {{}, {{"QUANTITY"}, {"MONTH:Jan 2024"}, {"PRODUCT:RB-100"}, {"COUNTRY:Brazil", "COUNTRY:Canada"}, {"CHANNEL:Online"}}, 2},
      {{"REVENUE"}, {}, 0},
  };
  for (const Case &q : cases) {
    std::vector<ZRDS_RESULT> results;
    ASSERT_EQ(Run(q.context, q.axes, &results), 0) << Explain() << Log();
    // Only the context's categories are kept. The measure has no colon and reaches the oracle as a
    // number instead.
    std::vector<std::string> fixed;
    for (const auto &code : q.context)
      if (code.find(':') != std::string::npos) fixed.push_back(code);
    // Cross-product order: the first axis slowest.
    std::vector<size_t> at(q.axes.size(), 0);
    for (size_t cell = 0; cell < results.size(); ++cell) {
      std::vector<std::string> codes = fixed;
      for (size_t a = 0; a < q.axes.size(); ++a)
        if (q.axes[a][at[a]].find(':') != std::string::npos) codes.push_back(q.axes[a][at[a]]);
      const std::optional<double> want = oracle.Sum(q.measure, codes);
      const ZRDS_RESULT &r = results[cell];
      std::string where;
      for (const auto &code : codes) where += code + " ";
      // A cell without facts must come back as status 2 with valueType 0, not as a zero value.
      if (!want) {
        EXPECT_EQ(r.status, 2) << where;
        EXPECT_EQ(r.valueType, 0) << where;
      } else if (q.measure == 2) {
        EXPECT_EQ(r.status, 1) << where;
        ASSERT_EQ(r.valueType, 1) << where;
        EXPECT_EQ(IntOf(r), static_cast<int32_t>(*want)) << where;
      } else {
        EXPECT_EQ(r.status, 1) << where;
        ASSERT_EQ(r.valueType, 3) << where;
        // Compared with a tolerance, because doubles added in another order can differ in their
        // last digits.
        EXPECT_NEAR(DoubleOf(r), *want, 0.005) << where;
      }
      EXPECT_EQ(r.scale, 0);
      // Counts up like an odometer, the last axis fastest. With axes of 2 and 3 entries, position
      // (0,2) wraps to 0 in the last place and carries to (1,0).
      for (size_t a = q.axes.size(); a-- > 0;) {
        if (++at[a] < q.axes[a].size()) break;
        at[a] = 0;
      }
    }
  }
  EXPECT_EQ(zrdsxpFlushQueries(handle_, c_), 0);
  EXPECT_EQ(Block()->current->queryContext, nullptr);
}

TEST_F(Query, TheWorkedExampleSendsItsCommandsByteForByte) {
  Open();
  std::vector<ZRDS_RESULT> results;
  // Run looks up the ids before it queries, and lookups may send commands too. The checks below
  // therefore read from the end of the list.
  Commands().clear();
  ASSERT_EQ(Run({"COST"}, {{"MONTH:Mar 2025", "MONTH:Apr 2025"}, {"PRODUCT:MB-200"}}, &results), 0) << Explain();
  ASSERT_GE(Commands().size(), 2u);
  // Both limits travel in one command, split by a newline and two tabs. The two months stay apart
  // in the FETCH, while PRODUCT, limited to one value, is not named there.
  EXPECT_EQ(Commands()[Commands().size() - 2], "allstat; limit MONTH to 'Mar 2025' 'Apr 2025'\n\t\tlimit PRODUCT to 'MB-200'");
  EXPECT_EQ(Commands().back(), "FETCH TOTAL(COST MONTH ) USING <MONTH > ");
  EXPECT_EQ(results[0].status, 1);

  // Roll-up types choose the operator; an unknown one totals.
  XpVarNodeEntry *cost = XpVar(XpCurrentDatabase(Block()), Block()->current->queryMeasure);
  // queryMeasure belongs to the query just run, so this lookup works only after a Run.
  ASSERT_NE(cost, nullptr);
  for (const auto &[type, op] : std::vector<std::pair<WORD, std::string>>{{10, "AVERAGE"}, {3, "TOTAL"}}) {
    cost->rollup = type;
    ASSERT_EQ(Run({"COST"}, {{"MONTH:Mar 2025", "MONTH:Apr 2025"}, {"PRODUCT:MB-200"}}, &results), 0) << Explain();
    EXPECT_EQ(Commands().back(), "FETCH " + op + "(COST MONTH ) USING <MONTH > ");
  }
  char op[9];
  // "LARGEST" has 7 letters, so 8 is the smallest size that fits; the next call tries 7, just
  // below the boundary.
  EXPECT_EQ(zrdsxpRollupTypeToXpOpStr(Block(), 197, 5, 8, op), 0);
  EXPECT_STREQ(op, "LARGEST");
  EXPECT_EQ(zrdsxpRollupTypeToXpOpStr(Block(), 197, 5, 7, op), 3) << "LARGEST and its NUL need 8 bytes";
  EXPECT_EQ(Error(), 918);
}

TEST_F(Query, LongAxesContinueTheirLimitOnFurtherLines) {
  Open();
  std::vector<std::string> months;
  for (int year : {2024, 2025})
    for (const char *m : {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"})
      months.push_back(std::string("MONTH:") + m + " " + std::to_string(year));
  std::vector<uint32_t> axis;
  // 300 entries over 24 months are twelve full rounds and twelve more, so the first twelve months
  // occur 13 times and the others 12 times.
  for (int i = 0; i < 300; ++i) axis.push_back(Id(months[static_cast<size_t>(i) % months.size()]));
  axis.push_back(0);
  // The measure is an axis with a single entry, so the query still has 300 cells.
  const uint32_t measure[] = {Id("REVENUE"), 0};
  const uint32_t *axes[] = {axis.data(), measure, nullptr};
  std::vector<ZRDS_RESULT> results(300);
  Commands().clear();
  // The server keeps each month once, so the block does not answer 300
  // cells: the query fails rather than shift values into other cells.
  EXPECT_EQ(zrdsxpVQuery(handle_, c_, axes, results.data()), 3);
  // Here the failure shows only after commands were sent; the queries refused for their shape or
  // size give 912 instead.
  EXPECT_EQ(Error(), 911);
  ASSERT_FALSE(Commands().empty());
  // The ids were looked up before the list was cleared, so the first command is the query's own
  // limit.
  const std::string limits = Commands()[0];
  size_t lines = 0, start = 0;
  // Goes through the lines, including a last one without a newline. For that one end becomes the
  // size, start moves one past it, and both conditions fail.
  for (size_t end; (end = limits.find('\n', start)) != std::string::npos || start < limits.size(); start = end + 1) {
    if (end == std::string::npos) end = limits.size();
    const std::string line = limits.substr(start, end - start);
    EXPECT_LE(line.size(), 497u) << line;
    if (lines++ > 0) {
      // "add" extends the months already selected; a second "to" would replace them. rfind with
      // position 0 tests only the start of the line.
      EXPECT_EQ(line.rfind("\t\tlimit MONTH add '", 0), 0u) << line;
    }
  }
  // An entry such as 'Jan 2024' takes 11 bytes with its space, so 300 need about 3300. The 24
  // distinct months would fit on one line, so this count shows that repeats are sent as well.
  EXPECT_GT(lines, 3u);
  for (const ZRDS_RESULT &r : results) EXPECT_EQ(r.status, 0) << "nothing written";
}

TEST_F(Query, RefusedAndAllMissingQueries) {
  Open();
  std::vector<ZRDS_RESULT> results(4);
  const uint32_t month[] = {Id("MONTH:Jan 2024"), Id("MONTH:Feb 2024"), 0};
  const uint32_t *axes[] = {month, nullptr};
  // Results without axes, and neither.
  EXPECT_EQ(zrdsxpVQuery(handle_, c_, nullptr, results.data()), 3);
  EXPECT_EQ(Error(), 912);
  // Clears the 912 so that the next check can tell that a call with neither argument fails without
  // setting an error.
  zrdsxpSetError(handle_, 0, 0);
  EXPECT_EQ(zrdsxpVQuery(handle_, c_, nullptr, nullptr), 3);
  EXPECT_EQ(Error(), 0);
  // No measure anywhere.
  ASSERT_EQ(zrdsxpSetQueryContext(handle_, c_, nullptr), 0);
  EXPECT_EQ(zrdsxpVQuery(handle_, c_, axes, results.data()), 3);
  EXPECT_EQ(Error(), 912);
  EXPECT_NE(Log().find("no measure in the context or the axes"), std::string::npos);
  // More cells than the 16-bit counts hold: refused before anything is sent.
  std::vector<uint32_t> wide(200, month[0]);
  // Used for both axes below, the list asks for 200 x 200 = 40,000 cells, while results has room
  // for 4. The refusal must come before anything is written.
  wide.push_back(0);
  const uint32_t *big[] = {wide.data(), wide.data(), nullptr};
  const uint32_t ctx[] = {Id("REVENUE"), 0};
  // A valid measure is set, which leaves the size as the only ground for refusal.
  ASSERT_EQ(zrdsxpSetQueryContext(handle_, c_, ctx), 0);
  Commands().clear();
  EXPECT_EQ(zrdsxpVQuery(handle_, c_, big, results.data()), 3);
  EXPECT_EQ(Error(), 912);
  EXPECT_TRUE(Commands().empty());

  // A measure that cannot be shown at a category: every cell missing. The
  // measure loses its product dimension for the test.
  XpVarNodeEntry *revenue = XpVar(XpCurrentDatabase(Block()), 1);
  ASSERT_NE(revenue, nullptr);
  // Makes sure variable 1 is the expected one before its edge list is changed.
  ASSERT_STREQ(revenue->name, "REVENUE");
  // link points at the slot that holds the current edge, be it firstEdge or the next of the edge
  // before. Taking an edge out is then one assignment, with no special case for the first.
  XpEdge **link = &revenue->firstEdge;
  while (*link != nullptr && std::string(XpNode(XpCurrentDatabase(Block()), (*link)->adjacent)->name) != "PRODUCT")
    link = &(*link)->next;
  XpEdge *product = *link;
  // A null here means the walk found no PRODUCT edge; the test must stop before the next line
  // reads through it.
  ASSERT_NE(product, nullptr);
  *link = product->next;
  const uint32_t ctx2[] = {Id("REVENUE"), Id("PRODUCT:RB-100"), 0};
  ASSERT_EQ(zrdsxpSetQueryContext(handle_, c_, ctx2), 0);
  // Fills the results with 9, a value not expected from the query, so that fields left alone can
  // be told from fields written.
  for (ZRDS_RESULT &r : results) r = ZRDS_RESULT{9, 0, 9, 9, {}};
  EXPECT_EQ(zrdsxpVQuery(handle_, c_, axes, results.data()), 0);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(results[i].status, 2);
    EXPECT_EQ(results[i].valueType, 9) << "only the status is written";
  }
  EXPECT_EQ(results[2].status, 9) << "nothing beyond the query's cells";
  EXPECT_NE(Log().find("DoLimits: *W* Detail unavailable for Measure REVENUE and category PRODUCT:RB-100"),
            std::string::npos);
  // The edge goes back where it was for the model's release.
  product->next = *link;
  *link = product;
}

// Names with quotes, ":", "^", "]" and ";", in a dimension that holds its
// own hierarchy: found, navigated and queried like any other.
TEST_F(Query, HostileNamesInAReflexiveDimension) {
  // Opens another cube than Query::Open does, so it calls Start and the base Open itself. Id is of
  // no use here, since DimensionOf knows only the levels of the sales cube; the lambda find takes
  // the dimension number instead.
  Start();
  c_ = OpenFixture::Open("Express;Personal Express (local);xp_odd");
  ASSERT_NE(c_, 0) << Explain() << Log();
  Oracle oracle((dir_ / "cubes" / "xp_odd.mdc").string());
  auto find = [&](uint32_t dimension, const std::string &code) {
    ZRDS_CATEGORY c{};
    EXPECT_EQ(zrdsxpFindCategory(handle_, c_, dimension, code.c_str(), &c), 0) << code << " " << Explain();
    return c.id;
  };
  // Serves both directions with the same buffer of 8 ids, and gives the names in the order
  // returned, so the comparisons below check the order too.
  auto children = [&](uint32_t id, bool parents = false) {
    uint32_t ids[8] = {};
    uint16_t count = 0;
    EXPECT_EQ(parents ? zrdsxpGetParents(handle_, c_, id, ids, 8, 1, &count)
                      : zrdsxpGetChildren(handle_, c_, id, ids, 8, 1, &count), 0) << Explain();
    std::vector<std::string> names;
    for (uint16_t i = 0; i < count; ++i) names.push_back(Text(c_, ids[i]));
    return names;
  };
  using Names = std::vector<std::string>;
  // A lookup before any navigation makes the value's siblings only.
  const uint32_t di = find(2, "EMPLOYEE:Di ]x; y");
  // The inner limit goes up to the parent, Ben's, and the outer one down to its children. The
  // bracket, semicolon and space stay unchanged inside the quotes.
  EXPECT_EQ(CountCommands("limit EMPLOYEE to children using EMPLOYEE.PARENT limit(EMPLOYEE to parents using "
                          "EMPLOYEE.PARENT 'Di ]x; y')"), 1u);
  EXPECT_EQ(children(di, true), Names{"EMPLOYEE:Ben's"});
  ZRDS_DIMENSION org{};
  ASSERT_EQ(zrdsxpGetDimension(handle_, c_, 2, &org), 0);
  // The top value alone below the root, its parent the root.
  const Names top = children(org.rootCategoryId);
  ASSERT_EQ(top, Names{"EMPLOYEE:Ada"});
  const uint32_t ada = find(2, "EMPLOYEE:Ada");
  EXPECT_EQ(children(ada, true), Names{"ORG"});
  EXPECT_EQ(children(ada), (Names{"EMPLOYEE:Ben's", "EMPLOYEE:Cy:1^2"}));
  EXPECT_EQ(children(find(2, "EMPLOYEE:Ben's")), Names{"EMPLOYEE:Di ]x; y"});
  // The text asked for with 1 is another one than the code: here the special characters have
  // become spaces.
  EXPECT_EQ(Text(c_, find(2, "EMPLOYEE:Cy:1^2"), 1), "Cy 1 2");

  const std::vector<std::string> employees = {"EMPLOYEE:Ada", "EMPLOYEE:Ben's", "EMPLOYEE:Cy:1^2", "EMPLOYEE:Di ]x; y"};
  const std::vector<std::string> kinds = {"KIND:A'1", "KIND:B"};
  std::vector<uint32_t> e, k;
  for (const auto &code : employees) e.push_back(find(2, code));
  for (const auto &code : kinds) k.push_back(find(3, code));
  e.push_back(0);
  k.push_back(0);
  const uint32_t ctx[] = {find(4, "COUNT"), 0};
  ASSERT_EQ(zrdsxpSetQueryContext(handle_, c_, ctx), 0);
  const uint32_t *axes[] = {e.data(), k.data(), nullptr};
  // Four employees by two kinds.
  std::vector<ZRDS_RESULT> results(8);
  ASSERT_EQ(zrdsxpVQuery(handle_, c_, axes, results.data()), 0) << Explain() << Log();
  for (size_t i = 0; i < results.size(); ++i) {
    // The first axis is the slowest, so cell 5 is employee 2, "EMPLOYEE:Cy:1^2", with kind 1,
    // "KIND:B".
    const std::optional<double> want = oracle.Sum(2, {employees[i / 2], kinds[i % 2]});
    EXPECT_EQ(results[i].status, want ? 1 : 2) << employees[i / 2] << " " << kinds[i % 2];
    if (want) {
      EXPECT_EQ(IntOf(results[i]), static_cast<int32_t>(*want)) << employees[i / 2] << " " << kinds[i % 2];
    }
  }
}

}  // namespace
}  // namespace xp::testing
