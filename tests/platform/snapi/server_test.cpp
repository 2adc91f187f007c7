// The Express server stand-in: its statements over the sample cube, the
// Express view of the cube, and values checked against an independent
// sqlite3 script over the same cube file.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "SnapiSession.h"
#include "progdir.h"
#include "scratch.h"
#include "snapi.h"
#include "winwindow.h"

// Every password hashing of the program: the program is linked with the
// library's key derivation wrapped, so that a test sees how often records
// are hashed.
namespace {
// Goes up by one for each call that reaches the wrapper below. A test sets it to 0 right before
// the attach it measures, so calls from earlier tests do not count. It is a plain int, so the
// count is exact only while the hashing runs on one thread.
int g_hashes = 0;
}  // namespace

// With the linker's wrap option, references to PKCS5_PBKDF2_HMAC go to the __wrap_ name, and the
// __real_ name leads to the library's own function. Both need C linkage, because the linker
// matches the plain symbol name and a mangled C++ name would not fit.
extern "C" int __real_PKCS5_PBKDF2_HMAC(const char *pass, int passlen, const unsigned char *salt, int saltlen,
                                        int iter, const EVP_MD *digest, int keylen, unsigned char *out);
extern "C" int __wrap_PKCS5_PBKDF2_HMAC(const char *pass, int passlen, const unsigned char *salt, int saltlen,
                                        int iter, const EVP_MD *digest, int keylen, unsigned char *out) {
  // Counted before the call is passed on, so a derivation that fails counts too. Arguments and
  // result go through unchanged, so the wrapper does not affect which passwords match.
  ++g_hashes;
  return __real_PKCS5_PBKDF2_HMAC(pass, passlen, salt, saltlen, iter, digest, keylen, out);
}

namespace snapi {
namespace {

std::string SampleCubes() { return vqwin::ProgramDirectory() + "/data/cubes"; }

// The script's answers, "key<TAB>value" by key ("a<TAB>b<TAB>c" keys join
// their first fields with a blank).
const std::map<std::string, std::string> &Oracle() {
  // The lambda runs when the static is first initialised, so the script runs once per process and
  // later calls get the same finished map.
  static const std::map<std::string, std::string> answers = [] {
    std::map<std::string, std::string> out;
    // popen hands this line to a shell, which splits it at blanks, so the interpreter, script and
    // cube paths must not contain any.
    const std::string command =
        std::string(VQ_PYTHON) + " " + SALES_ORACLE + " " + SampleCubes() + "/sales.mdc";
    FILE *pipe = popen(command.c_str(), "r");
    // An empty map makes the tests fail instead of passing unchecked: at() throws on a missing
    // key, and the lookup in the totals test asserts that it found one.
    if (pipe == nullptr) return out;
    // fgets reads at most 511 characters at a time, so an answer line has to fit in that, newline
    // included; a longer one would arrive as two entries.
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
      std::string s(line);
      if (!s.empty() && s.back() == '\n') s.pop_back();
      // The last tab is the one before the value, since a key can contain tabs of its own. A line
      // without a tab gives npos, and then both key and value are the whole line, because npos + 1
      // wraps to 0.
      size_t tab = s.rfind('\t');
      std::string key = s.substr(0, tab);
      for (char &c : key)
        if (c == '\t') c = ' ';
      out[key] = s.substr(tab + 1);
    }
    pclose(pipe);
    return out;
  }();
  return answers;
}

// Googletest builds a new fixture object for each test, so attached databases and limits do not
// carry over from one test to the next. Run returns the raw reply, Ok adds the check of its
// outcome, and Scalar and ByName reduce an Ok reply to plain texts that can be compared.
class Server : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before the session is made, so the path is in place whenever the session reads it. The
    // directories are separated by a colon, and the final 1 replaces a value that is already set.
    setenv("ZRDS_CUBE_PATH", (SampleCubes() + ":" + SNAPI_TEST_CUBES).c_str(), 1);
    session_ = std::make_unique<Session>("");
  }
  // The environment belongs to the whole process, so the path is taken out again for the tests
  // that follow.
  void TearDown() override { unsetenv("ZRDS_CUBE_PATH"); }

  Response Run(const std::string &commands) { return session_->Execute(commands); }
  // ASSERT macros cannot be used in a function that returns a value, so a failed outcome is
  // recorded and the response still comes back. Callers therefore check the number of blocks
  // before they index into them.
  Response Ok(const std::string &commands) {
    Response r = Run(commands);
    EXPECT_EQ(r.outcome, SNAPI_OUTCOME_OK) << commands << "\n" << r.log;
    return r;
  }
  // Kept out of SetUp because some tests attach the staff or guarded cube instead, and others try
  // the attach command itself.
  void Attach() { Ok("database attach sales first ro"); }
  // A block's cells as "edge value|edge value" -> cell text ("NA" without
  // a value), in the block's own order.
  static std::vector<std::pair<std::string, std::string>> Cells(const DataBlock &b, size_t field = 0) {
    std::vector<std::pair<std::string, std::string>> out;
    // Walking moves the cursor, from which EdgePosition works out the place on each edge. The copy
    // leaves the caller's block and its cursor as they were.
    DataBlock walk = b;
    for (walk.cursor = 0; walk.cursor < walk.CellCount(); ++walk.cursor) {
      std::string key;
      // Brazil on the first edge and Retail on the second give "Brazil|Retail". A block without
      // edges gives the empty key.
      for (size_t e = 0; e < walk.edges.size(); ++e) key += (e ? "|" : "") + walk.edges[e][walk.EdgePosition(e)];
      const CellValue &c = walk.fields[field].cells[walk.cursor];
      out.emplace_back(key, c.hasValue ? c.text : "NA");
    }
    return out;
  }
  // The one value of a scalar fetch.
  std::string Scalar(const std::string &commands) {
    Response r = Ok(commands);
    // One block, no edges and one field are needed before cells[0] can be read as the answer.
    // Anything else returns a marker text, so the caller's comparison fails and shows it.
    if (r.blocks.size() != 1 || !r.blocks[0].edges.empty() || r.blocks[0].fields.size() != 1) return "<no scalar>";
    const CellValue &c = r.blocks[0].fields[0].cells[0];
    return c.hasValue ? c.text : "NA";
  }
  // The field counts from 0 in the order of the fetch: in "fetch obj(data) obj(dimmax)
  // obj(period)", 1 is obj(dimmax). Each call runs the commands again, so they must be repeatable.
  // A reply that does not have exactly one block gives an empty map.
  std::map<std::string, std::string> ByName(const std::string &commands, size_t field) {
    Response r = Ok(commands);
    std::map<std::string, std::string> out;
    if (r.blocks.size() == 1)
      for (auto &[k, v] : Cells(r.blocks[0], field)) out[k] = v;
    return out;
  }

  std::unique_ptr<Session> session_;
};

TEST_F(Server, CatalogShowsLevelsRelationsAndVariables) {
  Attach();
  // The limit narrows the catalog to the objects of one type, and the labeled fetch puts the
  // object name on the edge, which is what ByName uses as its key.
  const std::string dims = "limit name to obj(type) eq 'DIMENSION'; fetch obj(data) obj(dimmax) obj(period) labeled";
  auto data = ByName(dims, 0), dimmax = ByName(dims, 1), period = ByName(dims, 2);
  const std::vector<std::string> expected = {"YEAR", "QUARTER", "MONTH", "LINE", "TYPE", "PRODUCT",
                                             "BRAND_GROUP", "BRAND", "REGION", "COUNTRY", "CHANNEL"};
  // The size is compared before the names, because operator[] below adds a missing name as an
  // empty text and would change it.
  ASSERT_EQ(data.size(), expected.size());
  for (const auto &name : expected) {
    // A time level has the type DATE and its own name as its period, for example QUARTER for
    // QUARTER; the other levels are TEXT with no period.
    const bool time = name == "YEAR" || name == "QUARTER" || name == "MONTH";
    EXPECT_EQ(data[name], time ? "DATE" : "TEXT") << name;
    EXPECT_EQ(period[name], time ? name : "NA") << name;
    EXPECT_EQ(dimmax[name], Oracle().at("count " + name)) << name;
  }

  const std::string rels = "limit name to obj(type) eq 'RELATION'; fetch obj(data) obj(dims) labeled";
  auto parent = ByName(rels, 0), child = ByName(rels, 1);
  // Each pair is the parent level, then the child level. The name has them the other way round:
  // TYPE.LINE holds a LINE for each TYPE, so its data is LINE and its dimension is TYPE.
  const std::map<std::string, std::pair<std::string, std::string>> relations = {
      {"TYPE.LINE", {"LINE", "TYPE"}},          {"PRODUCT.TYPE", {"TYPE", "PRODUCT"}},
      {"BRAND.BRAND_GROUP", {"BRAND_GROUP", "BRAND"}}, {"PRODUCT.BRAND", {"BRAND", "PRODUCT"}},
      {"COUNTRY.REGION", {"REGION", "COUNTRY"}}};
  // YEAR, QUARTER and MONTH have no relation object, yet a limit from one to another still works,
  // as the next test shows with MONTH to QUARTER.
  EXPECT_EQ(parent.size(), relations.size()) << "no relation between time levels";
  for (const auto &[name, ends] : relations) {
    EXPECT_EQ(parent[name], ends.first) << name;
    EXPECT_EQ(child[name], ends.second) << name;
  }

  const std::string vars = "limit name to obj(type) eq 'VARIABLE' or obj(type) eq 'FORMULA'; "
                           "fetch obj(type) obj(data) obj(dims) obj(numdims) labeled";
  auto type = ByName(vars, 0), vdata = ByName(vars, 1), vdims = ByName(vars, 2), numdims = ByName(vars, 3);
  EXPECT_EQ(type["REVENUE"], "VARIABLE");
  EXPECT_EQ(vdata["REVENUE"], "DECIMAL");
  EXPECT_EQ(vdata["QUANTITY"], "INTEGER");
  EXPECT_EQ(type["MARGIN"], "FORMULA");
  EXPECT_EQ(type["MARGIN_PCT"], "FORMULA");
  // A measure is dimensioned by the lowest level of each hierarchy, and the names are joined with
  // newlines. These four are also the 4 that obj(numdims) gives.
  EXPECT_EQ(vdims["REVENUE"], "MONTH\nPRODUCT\nCOUNTRY\nCHANNEL");
  EXPECT_EQ(numdims["QUANTITY"], "4");
  EXPECT_EQ(vdata["HALVORN.VORQUAY"], "TEXT");
  // With no dimensions the variable is a single text, which is why Scalar can fetch it below.
  EXPECT_EQ(numdims["HALVORN.VORQUAY"], "0");

  EXPECT_EQ(Scalar("fetch inlist(objlist('sales') 'HALVORN.VORQUAY')"), "YES");
  const std::string directives = Scalar("fetch nafill(HALVORN.VORQUAY,'')");
  // One directive names the top level of each hierarchy in the dimension. PRODUCT rolls up through
  // TYPE to LINE and through BRAND to BRAND_GROUP, so PRODUCTS lists two.
  EXPECT_NE(directives.find("DIMENSION PRODUCTS LABEL \"Products\" LINE BRAND_GROUP\n"), std::string::npos)
      << directives;
  EXPECT_NE(directives.find("DIMENSION REGIONS LABEL \"Regions\" REGION\n"), std::string::npos);
  EXPECT_EQ(directives.find("DIMENSION YEARS"), std::string::npos) << "time levels carry no directive";
  EXPECT_NE(directives.find("MEASURE REVENUE LABEL \"Revenue\" DECIMALS 2 FORMAT \"#,##0.00\" TOTAL\n"),
            std::string::npos);
  EXPECT_NE(directives.find("MEASURE QUANTITY LABEL \"Quantity sold\" DECIMALS 0 FORMAT \"#,##0\" TOTAL\n"),
            std::string::npos);
  // The newline straight after the format is part of the check: unlike REVENUE and QUANTITY, the
  // percentage carries no TOTAL.
  EXPECT_NE(directives.find("MEASURE MARGIN_PCT LABEL \"Gross margin percentage\" DECIMALS 1 FORMAT \"0.0%\"\n"),
            std::string::npos);
}

TEST_F(Server, CountsAndRelatedValuesAgreeWithTheScript) {
  Attach();
  for (const char *level : {"YEAR", "QUARTER", "MONTH", "TYPE", "PRODUCT", "BRAND", "COUNTRY", "CHANNEL"})
    EXPECT_EQ(Scalar(std::string("fetch nafill(numlines(limit(") + level + " to all)) '0')"),
              Oracle().at(std::string("count ") + level))
        << level;
  // A limit that names another level follows the relation in either direction: down from TYPE
  // 'Road' to its 3 products, or up from PRODUCT 'RB-100' to its type. Several values converted to
  // text come back joined with newlines.
  struct Case {
    const char *command;
    const char *answer;
  } cases[] = {
      {"fetch nafill(numlines(limit(PRODUCT to TYPE 'Road')),'0')", "3"},
      {"fetch nafill(numlines(limit(PRODUCT to BRAND 'Norvik')),'0')", "9"},
      {"fetch nafill(numlines(limit(MONTH to QUARTER '2024 Q2')),'0')", "3"},
      {"fetch convert(limit(TYPE to PRODUCT 'RB-100') text)", "Road"},
      {"fetch convert(limit(QUARTER to MONTH 'May 2025') text)", "2025 Q2"},
      {"fetch convert(limit(COUNTRY to children using COUNTRY.REGION 'Asia Pacific') text)", "Japan\nAustralia"},
      {"fetch convert(limit(REGION to parents using COUNTRY.REGION 'Brazil' 'Japan') text)", "Americas\nAsia Pacific"},
      {"fetch convert(isvalue(BRAND 'Norvik') integer)", "1"},
      {"fetch convert(isvalue(BRAND 'Nobody') integer)", "0"},
      {"fetch nafill(numlines(limit(name to obj(type) eq 'DIMENSION' and obj(hasproperty 'IDCODE'))) '0')", "0"},
      {"fetch nafill(numlines(limit(name to obj(type) eq 'DIMENSION')) '0')", "11"},
  };
  for (const Case &c : cases) EXPECT_EQ(Scalar(c.command), c.answer) << c.command;

  // Limits change the status the values are then fetched over.
  Response r = Ok("limit COUNTRY to REGION 'Europe'; limit COUNTRY add 'Japan'; fetch convert(COUNTRY text)");
  ASSERT_EQ(r.blocks.size(), 1u);
  // The first limit sets the five countries of Europe and the second adds one to that status
  // instead of replacing it, so six are fetched.
  EXPECT_EQ(r.blocks[0].edges[0],
            (std::vector<std::string>{"France", "Germany", "Netherlands", "Spain", "Sweden", "Japan"}));
  r = Ok("limit MONTH to first 2; limit QUARTER to MONTH; fetch QUARTER");
  // Without a value, the limit goes by the current status of MONTH. Both months lie in the same
  // quarter, which appears once.
  EXPECT_EQ(r.blocks[0].edges[0], (std::vector<std::string>{"2024 Q1"}));
  r = Ok("limit PRODUCT to children using PRODUCT.TYPE limit(TYPE to parents using PRODUCT.TYPE 'CB-200'); "
         "fetch PRODUCT");
  // The inner limit goes up from CB-200 to its type and the outer one comes down to that type's
  // products, so the result holds the siblings and CB-200 itself.
  EXPECT_EQ(r.blocks[0].edges[0], (std::vector<std::string>{"CB-100", "CB-200", "CB-300"}));
}

// Every FETCH of the table against the script's answers for the same groups.
TEST_F(Server, FetchTotalsAgreeWithTheScript) {
  Attach();
  struct Case {
    const char *limits;
    const char *fetch;
    const char *key;  // the script's key before the edge values
  } cases[] = {
      {"", "FETCH TOTAL(REVENUE QUARTER) USING <QUARTER>", "REVENUE by QUARTER"},
      {"limit YEAR to '2025'", "FETCH TOTAL(REVENUE LINE) USING <LINE>", "REVENUE 2025 by LINE"},
      {"", "FETCH TOTAL(QUANTITY COUNTRY CHANNEL) USING <COUNTRY CHANNEL>", "QUANTITY by COUNTRY CHANNEL"},
      {"limit MONTH to 'Jan 2024' 'Feb 2024'", "FETCH TOTAL(REVENUE BRAND) USING <BRAND>", "REVENUE early by BRAND"},
      // QUARTER totals only the months of MONTH's status.
      {"limit MONTH to 'Jan 2024' 'Feb 2024' 'Apr 2024'", "FETCH TOTAL(REVENUE QUARTER) USING <QUARTER>",
       "REVENUE some months by QUARTER"},
      {"", "FETCH COUNT(QUANTITY CHANNEL) USING <CHANNEL>", "QUANTITY COUNT by CHANNEL"},
      {"", "FETCH SMALLEST(QUANTITY CHANNEL) USING <CHANNEL>", "QUANTITY SMALLEST by CHANNEL"},
      {"", "FETCH LARGEST(QUANTITY CHANNEL) USING <CHANNEL>", "QUANTITY LARGEST by CHANNEL"},
      {"", "FETCH AVERAGE(QUANTITY CHANNEL) USING <CHANNEL>", "QUANTITY AVERAGE by CHANNEL"},
      {"", "FETCH TOTAL(REVENUE)", "REVENUE TOTAL"},
      // A formula of the totals, not a total of the formula.
      {"", "FETCH TOTAL(MARGIN_PCT LINE) USING <LINE>", "MARGIN_PCT by LINE"},
  };
  for (const Case &c : cases) {
    // The allstat comes first so that a case does not inherit the limits of the one before;
    // otherwise the YEAR limit of the second row would also cut the third row's totals.
    Response r = Ok(std::string("allstat; ") + c.limits + "\n" + c.fetch);
    ASSERT_EQ(r.blocks.size(), 1u) << c.fetch;
    auto cells = Cells(r.blocks[0]);
    // With no cells the loop below would compare nothing and the case would pass.
    ASSERT_FALSE(cells.empty()) << c.fetch;
    size_t checked = 0;
    for (const auto &[edges, value] : cells) {
      std::string key = std::string(c.key) + (edges.empty() ? "" : " ");
      // Rebuilds the key in the form Oracle() stores: "QUANTITY by COUNTRY CHANNEL" and the edges
      // "Brazil|Retail" become "QUANTITY by COUNTRY CHANNEL Brazil Retail". A total without edges
      // uses the key as it stands, with no trailing blank.
      for (char ch : edges) key += ch == '|' ? ' ' : ch;
      auto want = Oracle().find(key);
      ASSERT_NE(want, Oracle().end()) << key;
      if (want->second == "NA") {
        EXPECT_EQ(value, "NA") << key;
      } else {
        // Asserted, because std::stod throws on "NA" and would end the test without naming the
        // key.
        ASSERT_NE(value, "NA") << key;
        const double a = std::stod(value), b = std::stod(want->second);
        // The tolerance is relative for large values and absolute below 1: a total of 250000 may
        // differ by 0.25, a ratio of 0.35 by 0.000001.
        EXPECT_NEAR(a, b, 1e-6 * std::max(1.0, std::fabs(b))) << key;
      }
      ++checked;
    }
    // The quarters that hold no month of the status are left out.
    EXPECT_GT(checked, 0u) << c.fetch;
  }
}

TEST_F(Server, FetchBlocksVaryTheFirstEdgeFastestAndLeaveEmptyCellsWithoutValue) {
  ASSERT_NE(SnTaskInit("t", nullptr, 0, 0, 0), 0);
  // This test works through the C functions on a server handle of its own, not on session_, so it
  // has to attach the database itself. The search path from SetUp still applies.
  SnHandle server = SnOpen(nullptr, 0, nullptr, 0);
  SnHandle attach = SnServerExecute(server, "database attach sales first ro");
  ASSERT_EQ(SnResponseOutcome(attach), SNAPI_OUTCOME_OK);
  SnHandle r = SnServerExecute(server,
                               "limit COUNTRY to 'Brazil' 'Japan'; limit CHANNEL to 'Retail' 'Online'\n"
                               "FETCH TOTAL(QUANTITY COUNTRY CHANNEL) USING <COUNTRY CHANNEL>");
  ASSERT_EQ(SnResponseOutcome(r), SNAPI_OUTCOME_OK);
  ASSERT_EQ(SnResponseNumData(r), 1);
  SnHandle b = SnResponseData(r, 1);
  ASSERT_EQ(SnDataNumEdges(b), 2);
  // With two values on each edge, cell i holds country i % 2 and channel i / 2: cell 1 is Japan
  // with Retail, cell 2 is Brazil with Online.
  const std::vector<std::pair<std::string, std::string>> order = {
      {"Brazil", "Retail"}, {"Japan", "Retail"}, {"Brazil", "Online"}, {"Japan", "Online"}};
  for (size_t i = 0; i < order.size(); ++i) {
    // A new block already stands on its first cell, so the cursor moves only before the later
    // ones.
    if (i > 0) {
      ASSERT_EQ(SnDataNext(b, 0), SNAPI_OK);
    }
    char country[32], channel[32];
    // Edges and fields count from 1 in these calls, while the vectors of DataBlock count from 0.
    ASSERT_EQ(SnDataEdgeValue(b, 1, country, sizeof country), SNAPI_OK);
    ASSERT_EQ(SnDataEdgeValue(b, 2, channel, sizeof channel), SNAPI_OK);
    EXPECT_EQ(std::make_pair(std::string(country), std::string(channel)), order[i]);
    // Checked for the empty cell as well: the type belongs to the field and does not depend on
    // there being a value.
    EXPECT_EQ(SnDataFieldTypeCurrent(b, 1), SNAPI_TYPE_INTEGER);
    // Nothing was sold for this pair, but its cell keeps its place in the block. Were it dropped,
    // the cells after it would no longer match the order above.
    const bool empty = order[i] == std::make_pair(std::string("Brazil"), std::string("Online"));
    EXPECT_EQ(SnDataFieldHasValue(b, 1) != 0, !empty) << country << " x " << channel;
    if (!empty) {
      EXPECT_EQ(SnDataFieldLong(b, 1),
                std::stod(Oracle().at("QUANTITY by COUNTRY CHANNEL " + order[i].first + " " + order[i].second)));
    }
  }
  // Moving on from the fourth cell reports the end instead of starting over.
  EXPECT_EQ(SnDataNext(b, 0), SNAPI_ENDOFCELLS);
  EXPECT_EQ(SnFree(r), SNAPI_OK);
  EXPECT_EQ(SnFree(attach), SNAPI_OK);
  EXPECT_EQ(SnClose(server), SNAPI_OK);
  SnTaskDestroy();
}

// The command texts the driver builds, with the sample's names: each runs,
// answers the blocks the driver expects, and the first cell it reads.
TEST_F(Server, EveryDriverCommandRuns) {
  // The rows depend on their order. They share one session, the first one attaches the database,
  // and a limit stays in force for the rows after it: the row limiting MONTH and PRODUCT sets the
  // status that the next row totals. Detach and exit therefore come last.
  struct Case {
    const char *command;
    size_t blocks;
    const char *first;  // first cell of the first field, "" when no block
  } cases[] = {
      {"database attach sales first ro ", 0, ""},
      {"oknullstatus = yes", 0, ""},
      {"fetch nafill(numlines(limit(name to obj(type) eq 'DIMENSION' and obj(hasproperty 'IDCODE'))) '0')", 1, "0"},
      {"limit name to obj(type) eq 'DIMENSION' and obj(hasproperty 'IDCODE'); fetch obj(data) obj(dimmax) obj(ld) "
       "obj(period) obj(width) obj(property 'ISXVMETA') obj(property 'IDCODE') labeled", 1, "<none>"},
      {"limit name to obj(type) eq 'DIMENSION'; fetch obj(data) obj(dimmax) obj(ld) obj(period) obj(width) labeled", 1,
       "DATE"},
      {"limit name to obj(type) eq 'RELATION'; fetch obj(data) obj(dims) labeled", 1, "LINE"},
      {"limit name to obj(type) eq 'VARIABLE' or obj(type) eq 'FORMULA'; fetch obj(data) obj(dims) obj(numdims) "
       "obj(width) obj(ld) labeled", 1, "DECIMAL"},
      {"fetch inlist(objlist('sales') 'HALVORN.VORQUAY')", 1, "YES"},
      {"fetch nafill(numlines(limit(TYPE to LINE 'Bikes')),'0')", 1, "3"},
      {"fetch nafill(numlines(limit(COUNTRY to children using COUNTRY.REGION 'Europe')),'0')", 1, "5"},
      {"fetch nafill(numlines(limit(LINE to first 1)),'0')", 1, "1"},
      {"fetch nafill(numlines(limit(LINE to all)),'0')", 1, "3"},
      {"limit LINE to first 1; fetch convert(LINE text)", 1, "Bikes"},
      {"limit LINE to all; fetch convert(LINE text)", 1, "Bikes"},
      {"limit TYPE to LINE 'Parts'; fetch convert(TYPE text)", 1, "Wheels"},
      {"limit COUNTRY to children using COUNTRY.REGION 'Americas'; fetch convert(COUNTRY text)", 1, "Canada"},
      {"limit REGION to parents using COUNTRY.REGION 'Japan'; fetch convert(REGION text)", 1, "Asia Pacific"},
      {"fetch convert(limit(BRAND to PRODUCT 'MB-200') text)", 1, "Tallis"},
      {"fetch convert(isvalue(TYPE 'Road') integer)", 1, "1"},
      {"limit COUNTRY to children using COUNTRY.REGION limit(REGION to parents using COUNTRY.REGION 'Spain');"
       "fetch convert(COUNTRY text)", 1, "France"},
      {"allstat; limit MONTH to 'Jan 2024' 'Feb 2024'\n\t\tlimit PRODUCT to 'RB-100'\n\t\tlimit PRODUCT add 'RB-200'",
       0, ""},
      {"FETCH TOTAL(REVENUE PRODUCT MONTH ) USING <PRODUCT MONTH > ", 1, "<value>"},
      {"allstat; limit TYPE to 'Road'\n\t\tlimit PRODUCT to TYPE", 0, ""},
      {"FETCH AVERAGE(QUANTITY)", 1, "<value>"},
      {"allstat\nFETCH TOTAL(MARGIN_PCT LINE) USING <LINE> ", 1, "<value>"},
      {"database detach sales", 0, ""},
      {"exit", 0, ""},
  };
  for (const Case &c : cases) {
    Response r = Ok(c.command);
    ASSERT_EQ(r.blocks.size(), c.blocks) << c.command;
    if (c.blocks == 0) continue;
    const auto &cells = r.blocks[0].fields[0].cells;
    const std::string first = cells.empty() ? "<none>" : cells[0].hasValue ? cells[0].text : "NA";
    // These rows only require that a number comes back; the totals themselves are compared with
    // the script in another test.
    if (std::string(c.first) == "<value>")
      EXPECT_TRUE(!cells.empty() && cells[0].hasValue) << c.command;
    else
      EXPECT_EQ(first, c.first) << c.command;
  }
}

TEST_F(Server, BadInputFailsNamingItAndChangesNothing) {
  Attach();
  // Two months serve as the mark to check against: if a failing command did change the status, the
  // count taken after each case would no longer be 2.
  Ok("limit MONTH to 'Jan 2024' 'Feb 2024'");
  // Some rows put a good value before the bad one, which must not leave the limit half applied. A
  // doubled quote stands for a quote inside the text, so in the row with the detach command the
  // rest is one long value and nothing is detached. 65 brackets are one past the bound of 64, and
  // 100000 must stop at that same bound.
  struct Case {
    std::string command;
    const char *message;
  } cases[] = {
      {"limit MONTH to 'Mar 2024", "ERROR: A quoted text is not closed.\n"},
      {"frobnicate MONTH", "ERROR: frobnicate is not a recognized command.\n"},
      {"x; limit MONTH to all", "ERROR: x is not a recognized command.\n"},
      {"limit MONTH to 'Mar 2024''; database detach sales'", "ERROR: 'Mar 2024'; database detach sales' is not a value of MONTH.\n"},
      {"limit MONTH to \"Mar 2024\"", "ERROR: Texts are quoted with ', not \".\n"},
      {"limit NOPE to all", "ERROR: NOPE is not a dimension.\n"},
      {"limit MONTH to 'Mar 2024' 'Smarch'", "ERROR: 'Smarch' is not a value of MONTH.\n"},
      {"limit MONTH to COUNTRY 'France'", "ERROR: MONTH is not related to COUNTRY.\n"},
      {"limit MONTH to 'Mar 2024' junk", "ERROR: 'junk' is not a quoted value of MONTH.\n"},
      {"limit MONTH to 'Mar 2024',", "ERROR: Expected a value of MONTH after ','.\n"},
      {"fetch " + std::string(65, '(') + "1" + std::string(65, ')'), "ERROR: The expression nests more than 64 levels deep.\n"},
      {"fetch " + std::string(100000, '('), "ERROR: The expression nests more than 64 levels deep.\n"},
      {"fetch numlines(limit(MONTH to 'Mar 2024',))", "ERROR: Expected a value of MONTH after ','.\n"},
      {"fetch TOTAL(NOPE)", "ERROR: NOPE is not a variable or formula.\n"},
      {"fetch TOTAL(REVENUE MONTH QUARTER)", "ERROR: QUARTER and MONTH are levels of one hierarchy.\n"},
      {"fetch REVENUE", "ERROR: REVENUE is dimensioned; fetch it with TOTAL, AVERAGE, COUNT, SMALLEST or LARGEST.\n"},
      {"database attach ../cubes/sales", "ERROR: Database ../cubes/sales is not on the database search path.\n"},
      {"database attach /etc/passwd", "ERROR: Database /etc/passwd is not on the database search path.\n"},
      {"database attach sales", "ERROR: Database sales is attached already.\n"},
      {"database detach other", "ERROR: Database other is not attached.\n"},
      {"oknullstatus = maybe", "ERROR: OKNULLSTATUS is YES or NO, not MAYBE.\n"},
  };
  for (const Case &c : cases) {
    Response r = Run(c.command);
    EXPECT_EQ(r.outcome, SNAPI_OUTCOME_NONFATAL) << c.command;
    EXPECT_EQ(r.log, c.message) << c.command;
    EXPECT_TRUE(r.blocks.empty());
    // "keep all" starts from the current status, whereas "to all" would count every month whatever
    // the failed command had done.
    EXPECT_EQ(Scalar("fetch numlines(limit(MONTH keep all))"), "2") << c.command;
  }
  // A list stops at its first failure; what ran before it stays done.
  Response r = Run("limit CHANNEL to 'Retail'; limit CHANNEL to 'Nope'; limit COUNTRY to 'Spain'");
  EXPECT_EQ(r.outcome, SNAPI_OUTCOME_NONFATAL);
  // The first limit holds, so one channel is left. The second fails and the third does not run, so
  // COUNTRY still has its 10 values.
  EXPECT_EQ(Scalar("fetch numlines(limit(CHANNEL keep all))"), "1");
  EXPECT_EQ(Scalar("fetch numlines(limit(COUNTRY keep all))"), "10");
}

// A level whose categories have parents in the same level relates onto
// itself; children, parents and siblings go through that relation.
TEST_F(Server, LevelOntoItselfHasAReflexiveRelation) {
  Ok("database attach staff first ro");
  auto rel = ByName("limit name to obj(type) eq 'RELATION'; fetch obj(data) obj(dims) labeled", 0);
  // The parent level given by obj(data) is EMPLOYEE itself, the same level that the relation is
  // dimensioned by.
  EXPECT_EQ(rel, (std::map<std::string, std::string>{{"EMPLOYEE.PARENT", "EMPLOYEE"}}));
  // Siblings are found by going up to the parent and down again, so they include the value itself.
  // A value with no children gives an empty list, counted as 0.
  struct Case {
    const char *command;
    const char *answer;
  } cases[] = {
      {"fetch convert(limit(EMPLOYEE to children using EMPLOYEE.PARENT 'Ada') text)", "Ben\nCy"},
      {"fetch convert(limit(EMPLOYEE to parents using EMPLOYEE.PARENT 'Di') text)", "Ben"},
      {"fetch convert(limit(EMPLOYEE to children using EMPLOYEE.PARENT "
       "limit(EMPLOYEE to parents using EMPLOYEE.PARENT 'Cy')) text)", "Ben\nCy"},
      {"fetch convert(limit(EMPLOYEE to first 1) text)", "Ada"},
      {"fetch nafill(numlines(limit(EMPLOYEE to children using EMPLOYEE.PARENT 'Cy')),'0')", "0"},
  };
  for (const Case &c : cases) EXPECT_EQ(Scalar(c.command), c.answer) << c.command;
  Response r = Ok("FETCH TOTAL(HOURS EMPLOYEE) USING <EMPLOYEE>");
  ASSERT_EQ(r.blocks.size(), 1u);
  // Totals include everyone below in the tree: Ada's 12 is Ben's 5 plus Cy's 7, and Ben's 5 is
  // Di's 5, which is not added to Ada a second time.
  EXPECT_EQ(Cells(r.blocks[0]),
            (std::vector<std::pair<std::string, std::string>>{{"Ada", "12"}, {"Ben", "5"}, {"Cy", "7"}, {"Di", "5"}}));
  EXPECT_NE(Scalar("fetch HALVORN.VORQUAY").find("DIMENSION STAFF LABEL \"Staff\" EMPLOYEE\n"), std::string::npos);
}

TEST_F(Server, CubeWithUsersAttachesOnlyWithAUsersPassword) {
  // No password, a wrong one, and one that differs only in the case of its last letter. All three
  // get the same message.
  for (const char *attempt : {"database attach guarded first ro", "database attach guarded first ro sesame",
                              "database attach guarded first ro 'open sesamE'"}) {
    Response r = Run(attempt);
    EXPECT_EQ(r.outcome, SNAPI_OUTCOME_NONFATAL) << attempt;
    EXPECT_EQ(r.log, "ERROR: Database guarded needs the password of one of its users.\n");
  }
  Response r = Ok("database attach guarded first ro 'open sesame'; limit name to obj(type) eq 'DIMENSION'; "
                  "fetch obj(dimmax) labeled");
  // The command contained the password, and the log must not repeat it.
  EXPECT_EQ(r.log.find("sesame"), std::string::npos);
  ASSERT_EQ(r.blocks.size(), 1u);
  EXPECT_EQ(Cells(r.blocks[0]), (std::vector<std::pair<std::string, std::string>>{{"COUNTRY", "2"}}));
  Ok("database detach guarded");
  // Detaching also takes the cube's dimensions away, so the name is unknown again.
  EXPECT_EQ(Run("limit COUNTRY to all").log, "ERROR: COUNTRY is not a dimension.\n");
}

// A user row the data server would refuse (a hashing cost past the bound
// of ZRDS_MAX_HASH_ROUNDS, a record that does not read) refuses that user
// only: the others' passwords still attach the database, and the refused
// user's record is never hashed.
TEST_F(Server, AUserRecordOutOfRangeRefusesThatUserOnly) {
  const std::string dir = vqtest::ScratchPath("snapi_users");
  // Each row is the value list of an SQL INSERT: user, salt, rounds and hash. The hash always has
  // 64 hex digits, so the row is refused for the one thing that its description names.
  struct Case {
    const char *what;
    std::string row;
  } cases[] = {
      {"ten million rounds", "('costly', '5a1e7c0ffee15eed', 10000000, '" + std::string(64, 'a') + "')"},
      {"a cost below the minimum", "('cheap', '5a1e7c0ffee15eed', 10, '" + std::string(64, 'a') + "')"},
      {"a salt that is no hex", "('garbled', 'salty', 1000, '" + std::string(64, 'a') + "')"},
      {"rounds that are no whole number", "('fraction', '5a1e7c0ffee15eed', 1000.5, '" + std::string(64, 'a') + "')"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a fresh copy. Without this, copy_file would throw on the existing
    // file, and the row of the case before would still be in it.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(std::string(SNAPI_TEST_CUBES) + "/guarded.mdc", dir + "/guarded.mdc");
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open((dir + "/guarded.mdc").c_str(), &db), SQLITE_OK);
    // Expected and not asserted, so that the database is closed below even when the insert fails.
    EXPECT_EQ(sqlite3_exec(db, ("INSERT INTO users VALUES " + c.row).c_str(), nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
    // Replaces the path from SetUp, so that "guarded" can only be found as the changed copy.
    setenv("ZRDS_CUBE_PATH", dir.c_str(), 1);
    // Each attempt hashes the record of the cube's one good user only.
    g_hashes = 0;
    Ok("database attach guarded first ro 'open sesame'");
    EXPECT_EQ(g_hashes, 1);
    Ok("database detach guarded");
    g_hashes = 0;
    Response r = Run("database attach guarded first ro 'a guess'");
    EXPECT_EQ(r.log, "ERROR: Database guarded needs the password of one of its users.\n");
    // A wrong password matches no record, so the search cannot end early at the good user. If the
    // refused record were hashed as well, the count would be 2.
    EXPECT_EQ(g_hashes, 1);
  }
  std::filesystem::remove_all(dir);
}

// Starting pcxwin.exe brings up the local server's window; "exit" on a
// local circuit or WM_CLOSE takes it down again.
TEST(LocalServer, StartsAsAProgramAndStopsOnExitOrClose) {
  // The window is looked up by class and title across the process, so one left open by an earlier
  // test would make the checks below meaningless.
  ASSERT_EQ(FindWindowA("pcxwin", "Personal Express"), nullptr);
  // WinExec reports success with a value above 31, hence the 32.
  EXPECT_GE(WinExec("c:\\pcxwin\\PCXWIN.EXE NOL", SW_SHOWMINNOACTIVE), 32u);
  HWND window = FindWindowA("pcxwin", "Personal Express");
  ASSERT_NE(window, nullptr);
  EXPECT_GE(WinExec("pcxwin.exe NOL", SW_SHOWMINNOACTIVE), 32u);
  EXPECT_EQ(FindWindowA("pcxwin", "Personal Express"), window) << "a second start finds it running";

  ASSERT_NE(SnTaskInit("t", nullptr, 0, 0, 0), 0);
  SnHandle local = SnOpen(nullptr, 0, nullptr, 0);
  ASSERT_NE(local, 0);
  // Any command other than exit has to leave the window standing.
  SnHandle r = SnServerExecute(local, "show 1");
  SnFree(r);
  EXPECT_TRUE(IsWindow(window));
  // Upper case and the blanks around the word do not keep it from being taken as exit.
  r = SnServerExecute(local, " EXIT ");
  SnFree(r);
  EXPECT_FALSE(IsWindow(window));
  SnClose(local);

  EXPECT_GE(WinExec("pcxwin.exe", 0), 32u);
  window = FindWindowA("pcxwin", "Personal Express");
  ASSERT_NE(window, nullptr);
  // Posting only queues the message. The window closes when GetMessageA has taken it out and
  // DispatchMessageA has passed it to the window, so all three calls are needed before the last
  // check.
  ASSERT_TRUE(PostMessageA(window, WM_CLOSE, 0, 0));
  MSG m;
  ASSERT_EQ(GetMessageA(&m, nullptr, 0, 0), 1);
  DispatchMessageA(&m);
  EXPECT_EQ(FindWindowA("pcxwin", nullptr), nullptr);
  SnTaskDestroy();
}

}  // namespace
}  // namespace snapi
