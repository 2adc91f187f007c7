// Database directives: the line parser, the directive table it fills, the
// file and database-variable sources and exclusion matching.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "SnapiTest.h"
#include "XpCommand.h"
#include "XpDirectives.h"
#include "XpError.h"
#include "XpLog.h"
#include "XpSnapi.h"
#include "inprocess.h"
#include "scratch.h"

namespace xp {
namespace {

// Checks directive text at each level, from a single keyword through whole lines to a file or a
// database variable. Parsed lines become rows in lists_, which At reads as the entry type the
// caller names, so that type must belong to the list. Rejected lines add their text to the error
// record's detail, which is why tests clear the record between cases. DbDirectives puts an
// in-process server behind the same fixture; its tests attach the database, load, and then read
// the recorded commands to see what was fetched.
template <typename Row>
const Row &At(const XpTable &t, int i) {
  // The index is not checked, so callers assert the row count first, which ends the test before a
  // row that is not there is read.
  return reinterpret_cast<const Row *>(t.rows)[i];
}

class Directives : public ::testing::Test {
 protected:
  void TearDown() override {
    zrdsxpFreeDirectives(&lists_);
    zrdsxpClearXpError(&driver_);
  }
  // A std::string must not be built from a null pointer, so a record without detail reads as an
  // empty string.
  std::string Detail() const { return driver_.error.detail != nullptr ? driver_.error.detail : ""; }
  WORD Parse(const char *text, WORD line = 1) { return zrdsxpParseDirective(&driver_, &lists_, line, text); }
  std::string WriteFile(const std::string &name, const std::string &text) {
    const std::string path = vqtest::ScratchPath(name);
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is returned. Binary mode keeps the CR and LF bytes exactly as the test wrote them.
    std::ofstream(path, std::ios::binary) << text;
    paths_.push_back(path);
    return path;
  }
  // Runs after TearDown, for the derived fixture too, so each file written through WriteFile goes
  // whichever TearDown ran.
  ~Directives() override {
    for (auto &p : paths_) std::remove(p.c_str());
  }

  XpDriver driver_{};
  XpDirectiveLists lists_{};
  std::vector<std::string> paths_;
};

TEST(DirectiveKeywords, ClassesInTheirOrder) {
  // Letter case does not matter, a leading # wins over the keyword behind it, and a leading digit
  // is enough for a number, as in 12x. A lone quote is an ordinary word, because a string needs
  // both its quotes.
  struct Case {
    const char *word;
    WORD token;
  } cases[] = {
      {"", kTokEmpty},          {"#EXCLUDE", kTokComment}, {"exclude", kTokExclude},  {"DrillPath", kTokDrillPath},
      {"stddev", kTokStddev},   {"ACROSS", kTokAcross},    {"\"a b\"", kTokString},   {"\"", kTokWord},
      {"12x", kTokNumber},      {"SALES", kTokWord},       {"\"1\"", kTokString},     {"Decimals", kTokDecimals},
  };
  for (const auto &c : cases) EXPECT_EQ(zrdsxpGetKeyword(c.word), c.token) << c.word;
}

TEST(DirectivePatterns, BlanksInsideBracketsOrEscapedStayInThePattern) {
  struct Case {
    const char *text;
    std::vector<std::string> patterns;
  } cases[] = {
      {"TEMP* X_[ 0-9]", {"TEMP*", "X_[ 0-9]"}},
      {"A\\ B C", {"A\\ B", "C"}},
      {"A  B", {"A", "", "B"}},  // a second blank starts the next pattern
      {"ONE", {"ONE"}},
  };
  for (const auto &c : cases) {
    // The tokenizer cuts the text in place, so it needs a writable copy.
    std::string copy = c.text;
    std::vector<std::string> got;
    for (char *p = copy.data(); p != nullptr;) {
      // Called before p is read: it ends the pattern at p and returns the start of the next one,
      // or null after the last. For "A  B" the second pattern is therefore the empty text between
      // the two blanks.
      char *next = zrdsxpGetPatternTok(p);
      got.emplace_back(p);
      p = next;
    }
    EXPECT_EQ(got, c.patterns) << c.text;
  }
}

TEST_F(Directives, LinesFillTheTables) {
  ASSERT_EQ(Parse("EXCLUDE temp* X_[ 0-9]"), 0) << Detail();
  ASSERT_EQ(Parse("DIMENSION products LABEL \"All products\" prodline product"), 0) << Detail();
  ASSERT_EQ(Parse("DIMENSION CAL TYPE whatever year LABEL \"first\" LABEL \"Calendar\""), 0) << Detail();
  ASSERT_EQ(Parse("DRILLPATH time\tyear.quarter quarter"), 0) << Detail();
  ASSERT_EQ(Parse("MEASURE sales LABEL \"Sales, net\" DECIMALS 2 FORMAT \"%s~%u\" average"), 0) << Detail();
  ASSERT_EQ(Parse("MEASURE units"), 0) << Detail();
  for (const char *ignored : {"EQUATE a WITH b", "ALLOCATE x", "# comment here", "#c\tx"})
    EXPECT_EQ(Parse(ignored), 0) << ignored;

  ASSERT_EQ(lists_.exclude.count, 1);
  // One line makes one row: its patterns are upper-cased, anchored at both ends and joined by a
  // comma.
  EXPECT_STREQ(At<ExcludeDirEntry>(lists_.exclude, 0).pattern, "^TEMP*$,^X_[ 0-9]$");

  ASSERT_EQ(lists_.dimension.count, 2);
  const auto &products = At<DimDirEntry>(lists_.dimension, 0);
  EXPECT_STREQ(products.name, "PRODUCTS");
  EXPECT_STREQ(products.label, "All products");
  EXPECT_EQ(products.type, 0);
  EXPECT_STREQ(products.xpDims, "PRODLINE\tPRODUCT");
  const auto &cal = At<DimDirEntry>(lists_.dimension, 1);
  // The word after TYPE is taken as its value, here giving 2, which leaves YEAR as the only name.
  // PRODUCTS has no TYPE and keeps 0.
  EXPECT_EQ(cal.type, 2);
  EXPECT_STREQ(cal.label, "Calendar") << "a later label replaces an earlier one";
  EXPECT_STREQ(cal.xpDims, "YEAR");

  ASSERT_EQ(lists_.drillPath.count, 1);
  EXPECT_STREQ(At<DrillDirEntry>(lists_.drillPath, 0).name, "TIME");
  // A tab in the line separates words as a blank does, and the stored path joins the names with
  // tabs either way.
  EXPECT_STREQ(At<DrillDirEntry>(lists_.drillPath, 0).path, "YEAR.QUARTER\tQUARTER");

  ASSERT_EQ(lists_.measure.count, 2);
  const auto &sales = At<MeasureDirEntry>(lists_.measure, 0);
  EXPECT_STREQ(sales.name, "SALES");
  EXPECT_STREQ(sales.label, "Sales, net");
  EXPECT_EQ(sales.decimals, 2);
  EXPECT_STREQ(sales.format, "%s~%u");
  // The rollup keyword is stored as a number: average gives 10 here, and TOTAL gives 1 in the file
  // test below.
  EXPECT_EQ(sales.rollup, 10);
  // The flags tell a given value from a default one. A label has no flag; its absence shows as a
  // null pointer, as for UNITS.
  EXPECT_EQ(sales.flags, kMeasDecimalsGiven | kMeasFormatGiven | kMeasRollupGiven);
  const auto &units = At<MeasureDirEntry>(lists_.measure, 1);
  EXPECT_EQ(units.flags, 0);
  EXPECT_EQ(units.label, nullptr);
  EXPECT_EQ(units.format, nullptr);

  zrdsxpFreeModelDirectives(&lists_);
  EXPECT_EQ(lists_.exclude.rows, nullptr);
  EXPECT_EQ(lists_.dimension.rows, nullptr);
  EXPECT_EQ(lists_.measure.count, 2) << "the MEASURE list outlives the model directives";
  EXPECT_EQ(driver_.error.message, 0);
}

TEST_F(Directives, BadLinesGiveTheirTexts) {
  // Each line must be refused with 3. Eight digits in DECIMALS get the same text as a word, so the
  // value is limited in size and not just in form.
  struct Case {
    const char *line;
    const char *detail;  // null: no detail line
  } cases[] = {
      {"FROB x", "\tline 7: Unrecognized directive \"FROB\" ignored\n"},
      {"EXCLUDE A[B", "\tline 7: pattern \"^A[B$\" ignored: "},
      {"DIMENSION ", "\tline 7: dimension name missing\n"},
      {"DIMENSION P LABEL All", "\tline 7: label must be a quoted string\n"},
      {"DIMENSION P LABEL \"open", "\tline 7: label must be a quoted string\n"},
      {"DIMENSION P TYPE", "\tline 7: type is missing\n"},
      {"DRILLPATH  ", "\tline 7: DrillPath directive: Vorquay dimension name missing\n"},
      {"DRILLPATH TIME", "\tline 7: DrillPath directive: relation/dimension names missing\n"},
      {"MEASURE ", "\tline 7: Measure directive: Express variable or formula name missing\n"},
      {"MEASURE S TOTAL AVERAGE", "\tline 7: only one rollup keyword allowed\n"},
      {"MEASURE S DECIMALS", "\tline 7: number of decimals is missing\n"},
      {"MEASURE S DECIMALS two", "\tline 7: number of decimals must be an integer\n"},
      {"MEASURE S DECIMALS 99999999", "\tline 7: number of decimals must be an integer\n"},
      {"MEASURE S FORMAT x", "\tline 7: format must be a quoted string\n"},
      {"MEASURE S OVER", "\tline 7: unrecognized keyword \"OVER\" on MEASURE directive\n"},
      {"EXCLUDE", nullptr},
      {"EQUATE", nullptr},
      {"", nullptr},
  };
  for (const auto &c : cases) {
    // Detail texts add up over calls, so each case needs an empty record.
    zrdsxpClearXpError(&driver_);
    EXPECT_EQ(Parse(c.line, 7), 3) << c.line;
    // Compared as a prefix, so the EXCLUDE case need not spell out what follows "ignored: ".
    if (c.detail != nullptr)
      EXPECT_EQ(Detail().rfind(c.detail, 0), 0u) << c.line << " gave " << Detail();
    else
      EXPECT_EQ(Detail(), "") << c.line;
  }
  // A refused line leaves no row, even where its name was valid and only a later word was wrong,
  // as in MEASURE S TOTAL AVERAGE.
  EXPECT_EQ(lists_.exclude.count + lists_.dimension.count + lists_.drillPath.count + lists_.measure.count, 0);
  // A bare keyword records 914 at once.
  zrdsxpClearXpError(&driver_);
  Parse("MEASURE");
  EXPECT_EQ(driver_.error.message, kMsgDirectiveParse);
}

TEST_F(Directives, ExclusionTakesTheFirstMatchingRow) {
  ASSERT_EQ(Parse("EXCLUDE temp* X_[ 0-9]"), 0);
  ASSERT_EQ(Parse("EXCLUDE %_OLD"), 0);
  // Both * and % stand for any run of characters, an empty one included, so TEMP matches; ATEMP
  // fails on the anchor. The bracket class takes exactly one character: X_7 matches, X_77 does
  // not. SALES_OLD is found only in the second row.
  struct Case {
    const char *name;
    BOOL excluded;
  } cases[] = {{"TEMP", TRUE},  {"TEMPLATES", TRUE}, {"ATEMP", FALSE}, {"X_ ", TRUE},
               {"X_7", TRUE},   {"X_77", FALSE},     {"SALES_OLD", TRUE}, {"SALES", FALSE}};
  for (const auto &c : cases) {
    // Neither TRUE nor FALSE, so a call that left it unwritten would fail the comparison.
    BOOL excluded = 2;
    ASSERT_EQ(zrdsxpMatchObjName(&driver_, &lists_, c.name, &excluded), 0) << c.name;
    EXPECT_EQ(excluded, c.excluded) << c.name;
  }
}

TEST_F(Directives, FileLinesAreNumberedAndEveryErrorIsKept) {
  const std::string path = WriteFile("dirs_bad.txt",
                                     "MEASURE A TOTAL\r\nFROB 1\nDRILLPATH T\n# fine\r\n");
  WORD lines = 0;
  EXPECT_EQ(zrdsxpLoadFileDirectives(&driver_, &lists_, path.c_str(), &lines), 3);
  // Comment lines count too, which keeps the numbers in the detail equal to the lines of the file.
  EXPECT_EQ(lines, 4);
  EXPECT_EQ(driver_.error.message, kMsgDirectiveParse);
  EXPECT_EQ(Detail(),
            "\tline 2: Unrecognized directive \"FROB\" ignored\n"
            "\tline 3: DrillPath directive: relation/dimension names missing\n");
  // The valid first line keeps its row although the load as a whole returns 3.
  ASSERT_EQ(lists_.measure.count, 1);
  EXPECT_EQ(At<MeasureDirEntry>(lists_.measure, 0).rollup, 1) << "the CR before the line end is dropped";

  zrdsxpFreeDirectives(&lists_);
  zrdsxpClearXpError(&driver_);
  // A line longer than the buffer comes in pieces, each numbered.
  const std::string longLine = "EXCLUDE " + std::string(300, 'Q');
  const std::string longPath = WriteFile("dirs_long.txt", longLine + "\n");
  lines = 0;
  zrdsxpLoadFileDirectives(&driver_, &lists_, longPath.c_str(), &lines);
  EXPECT_EQ(lines, 2);

  zrdsxpClearXpError(&driver_);
  // Preset to show that a file that cannot be opened sets the count to 0.
  lines = 9;
  const std::string missing = vqtest::ScratchPath("no_such_directives.txt");
  EXPECT_EQ(zrdsxpLoadFileDirectives(&driver_, &lists_, missing.c_str(), &lines), 3);
  EXPECT_EQ(driver_.error.message, kMsgDirectiveParse);
  EXPECT_NE(Detail().find(missing), std::string::npos);
  EXPECT_EQ(lines, 0);
}

// The database variable through the server stand-in linked in process: the
// sample cube carries its own HALVORN.VORQUAY text.
class DbDirectives : public Directives {
 protected:
  void SetUp() override {
    ASSERT_NE(StartInProcess(&table_, &circuit_, &connection_), 0);
    driver_.current = &connection_;
  }
  void TearDown() override {
    // The override hides the base version, so without this call the lists and the error record
    // would not be freed.
    Directives::TearDown();
    SnTaskDestroy();
    XpSnapiBindTable(nullptr);
  }
  void Attach(const char *command) {
    char *out = nullptr;
    ASSERT_EQ(zrdsxpDoCommand(&driver_, circuit_.server, command, nullptr, &out), 0);
    std::free(out);
  }
  XpSnapiTable table_{};
  XpCircuit circuit_{};
  ConnectEntry connection_{};
};

TEST_F(DbDirectives, AnEmptyFileLetsTheVariableBeRead) {
  Attach("database attach sales first ro");
  // An empty file gives no row, so the load goes on to fetch the variable from the attached
  // database.
  const std::string empty = WriteFile("dirs_empty.txt", "");
  ASSERT_EQ(zrdsxpLoadDirectives(&driver_, &lists_, empty.c_str(), "sales"), 0) << Detail();
  EXPECT_GT(lists_.measure.count, 0);
  EXPECT_GT(lists_.dimension.count, 0);
  const auto &commands = snapi::test::TestHooks().commands;
  EXPECT_NE(std::find(commands.begin(), commands.end(), "fetch nafill(HALVORN.VORQUAY,'')"), commands.end());

  // One valid line in the file: the variable is not read.
  zrdsxpFreeDirectives(&lists_);
  // Forgets the commands of the first load, so an empty list afterwards proves that the second one
  // sent nothing.
  snapi::test::ResetTestHooks();
  const std::string one = WriteFile("dirs_one.txt", "MEASURE X TOTAL\n");
  ASSERT_EQ(zrdsxpLoadDirectives(&driver_, &lists_, one.c_str(), "sales"), 0);
  EXPECT_EQ(lists_.measure.count, 1);
  EXPECT_TRUE(snapi::test::TestHooks().commands.empty());
}

TEST_F(DbDirectives, TheDatabaseNameTravelsAsOneLiteral) {
  Attach("database attach sales first ro");
  // The server reads the whole name as one database name, which is not attached.
  EXPECT_EQ(zrdsxpLoadDbDirectives(&driver_, &lists_, "it's;x"), 3);
  // A reference, so the last size check also sees commands sent after this point.
  const auto &commands = snapi::test::TestHooks().commands;
  ASSERT_EQ(commands.size(), 2u);
  // Entry 0 is the attach. The quote in the name is doubled, which keeps the semicolon inside the
  // literal instead of letting it end the argument.
  EXPECT_EQ(commands[1], "fetch inlist(objlist('it''s;x') 'HALVORN.VORQUAY')");
  ASSERT_NE(driver_.error.output, nullptr);
  EXPECT_NE(std::string(driver_.error.output).find("it's;x is not attached"), std::string::npos);
  EXPECT_EQ(lists_.measure.count, 0);
  zrdsxpClearXpError(&driver_);
  EXPECT_EQ(zrdsxpLoadDbDirectives(&driver_, &lists_, "a\nb"), 3);
  EXPECT_EQ(driver_.error.message, kMsgBadParameter);
  EXPECT_EQ(commands.size(), 2u) << "a name with a line break is never sent";
}

}  // namespace
}  // namespace xp
