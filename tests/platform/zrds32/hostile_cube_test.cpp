// Cube files as a hostile author makes them: hierarchies deep enough to
// exhaust a recursive walk or linked in a circle, views and triggers in place
// of tables, values too long for any cube, reads built to never end, and
// password records that make a logon take the data server for seconds. Each
// is made on a copy of the sample cube.
#include <sqlite3.h>

#include "ZrdsFixture.h"

namespace zrdstest {
namespace {

// Runs SQL on a cube file as its author would, without any defence.
void Author(const std::string &file, const std::string &sql) {
  // A failed ASSERT returns from Author alone; the calling test goes on. The message is copied
  // before SQLite's buffer is freed, and the file is closed before the outcome is checked, so
  // failing SQL leaves no connection open.
  sqlite3 *db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char *error = nullptr;
  int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  std::string message = error ? error : "";
  sqlite3_free(error);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << message;
}

// n rows of ids from `first` on, for INSERT ... SELECT.
std::string Numbers(int n) {
  // Counts from 0 to n - 1: Numbers(3) adds rows while i < 2 and yields 0, 1, 2. A WITH clause
  // serves one statement, so each INSERT needs its own call.
  return "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(n - 1) + ") ";
}

class HostileCube : public ZrdsTest {
 protected:
  // The copy that OpenSales is to find. Tests change it through Author before they open it.
  std::string Cube() const { return search_.Dir() + "/sales.mdc"; }

  // One call with room for the longest answer: each walk of a deep chain
  // costs a query per category.
  std::vector<DWORD> Ancestors(WORD cube, DWORD id, DWORD pathId, WORD *error) {
    // 0xFFFF is the most a WORD count can report, so no path the call can answer runs out of room
    // here.
    std::vector<DWORD> ids(0xFFFF);
    WORD count = 0;
    *error = zrdsGetAncestorsInPath(cube, id, pathId, 0xFFFF, ids.data(), &count);
    // A failed call gives an empty list, so callers can compare the path and the error separately.
    ids.resize(*error ? 0 : count);
    return ids;
  }

  TempSearchPath search_;
};

constexpr DWORD kYears = 1000;  // root of the sample cube's first dimension
// The SQL below spells this id out as 200000, and the parent of a link as 199999 + i; a change
// here has to be made there as well.
constexpr DWORD kChainTop = 200000;
// Long enough to strain a walk that recurses per category, yet below the 65535 ids that a path may
// hold.
constexpr int kChainLength = 50000;

TEST_F(HostileCube, DeepHierarchiesAnswerTheirAncestors) {
  // A rollup chain below the root of the years: each category the only
  // child of the one before.
  Author(Cube(), Numbers(kChainLength) +
                     "INSERT INTO categories (id, dimension, level) SELECT 200000 + i, 10, 100 FROM n;" +
                     Numbers(kChainLength) +
                     "INSERT INTO relations SELECT CASE i WHEN 0 THEN 1000 ELSE 199999 + i END, 200000 + i, 1, 9"
                     " FROM n;");
  WORD cube = OpenSales();
  // The chain runs from 200000 to 249999. From its bottom, path 0 leads through all 50000
  // categories to the years root, 50001 ids in all. A path to the chain's top has 50000 ids, and
  // one to the direct parent has 2.
  const DWORD bottom = kChainTop + kChainLength - 1;
  struct Case {
    DWORD pathId;
    size_t length;
    DWORD last;
  } cases[] = {
      {0, kChainLength + 1, kYears},
      {kChainTop, kChainLength, kChainTop},
      {bottom - 1, 2, bottom - 1},
  };
  for (const Case &c : cases) {
    WORD error = 0xFFFF;
    std::vector<DWORD> path = Ancestors(cube, bottom, c.pathId, &error);
    ASSERT_EQ(error, 0) << c.pathId << ": " << Explain(cube);
    ASSERT_EQ(path.size(), c.length) << c.pathId;
    EXPECT_EQ(path.front(), bottom);
    EXPECT_EQ(path[1], bottom - 1);
    EXPECT_EQ(path.back(), c.last) << c.pathId;
  }
  // An ancestor the climb does not meet must end in an error after the whole chain is walked, with
  // no ids handed out.
  WORD error = 0;
  EXPECT_TRUE(Ancestors(cube, bottom, Id(cube, "Bikes"), &error).empty());
  EXPECT_EQ(error, ZRDS_E_NOT_IN_PATH);

  DWORD levels[16];
  WORD count = 0;
  const DWORD top[] = {kChainTop};
  // The chain's categories share one level, so few levels can come back however many categories
  // lie below. What matters here is that the calls succeed at this depth.
  EXPECT_EQ(zrdsGetChildLevels(cube, top, 1, levels, 16, &count), 0) << Explain(cube);
  EXPECT_EQ(zrdsGetParentLevels(cube, top, 1, levels, 16, &count), 0) << Explain(cube);
}

TEST_F(HostileCube, PathsLongerThanACountHoldsAreRefused) {
  // 65536 categories joined by 65535 links: a path from the bottom holds one id more than a WORD
  // can count.
  constexpr int kLength = 0x10000;
  Author(Cube(), Numbers(kLength) +
                     "INSERT INTO categories (id, dimension, level) SELECT 200000 + i, 10, 100 FROM n;" + Numbers(kLength) +
                     "INSERT INTO relations SELECT 200000 + i, 200001 + i, 1, 1 FROM n WHERE i < " +
                     std::to_string(kLength - 1) + ";");
  WORD cube = OpenSales();
  // This chain does not hang below the years root, yet asking for that root must also report the
  // length and not ZRDS_E_NOT_IN_PATH, since the walk passes the limit before it can rule the root
  // out.
  for (DWORD pathId : {DWORD{0}, DWORD{kYears}}) {
    WORD error = 0;
    EXPECT_TRUE(Ancestors(cube, kChainTop + kLength - 1, pathId, &error).empty());
    EXPECT_EQ(error, ZRDS_E_NOT_SUPPORTED) << pathId;
    EXPECT_NE(Explain(cube).find("deeper than 65535"), std::string::npos) << Explain(cube);
  }
}

TEST_F(HostileCube, HierarchiesInACircleEnd) {
  // 300000 -> 300001 -> 300002 -> 300000 by rollup links, and 300002 also
  // below the years root by a non-rollup link; 300003 hangs below the circle.
  Author(Cube(),
         "INSERT INTO categories (id, dimension, level) VALUES"
         " (300000, 10, 100), (300001, 10, 101), (300002, 10, 102), (300003, 10, 102);"
         "INSERT INTO relations VALUES (300001, 300000, 1, 1), (300002, 300001, 1, 1), (300000, 300002, 1, 1),"
         " (1000, 300002, 0, 1), (300000, 300003, 1, 1);");
  WORD cube = OpenSales();
  // A path stops before it would repeat a category: from 300000 it climbs to 300001 and 300002,
  // whose rollup parent is 300000 again. With path 0 the non-rollup link to the years root is left
  // aside; naming that root as the path makes the walk take it.
  struct Case {
    DWORD id, pathId;
    WORD error;
    std::vector<DWORD> path;
  } cases[] = {
      {300000, 0, 0, {300000, 300001, 300002}},
      {300003, 0, 0, {300003, 300000, 300001, 300002}},
      {300003, 300002, 0, {300003, 300000, 300001, 300002}},
      {300003, kYears, 0, {300003, 300000, 300001, 300002, kYears}},
      {300001, Id(cube, "Bikes"), ZRDS_E_NOT_IN_PATH, {}},
  };
  for (const Case &c : cases) {
    WORD error = 0xFFFF;
    EXPECT_EQ(Ancestors(cube, c.id, c.pathId, &error), c.path) << c.id << " to " << c.pathId;
    EXPECT_EQ(error, c.error) << c.id << " to " << c.pathId;
  }
  DWORD levels[16];
  WORD count = 0;
  // Both start categories lie on the circle, so the walks down and up each come back to where they
  // began and must still end.
  const DWORD circle[] = {300000, 300001};
  EXPECT_EQ(zrdsGetChildLevels(cube, circle, 2, levels, 16, &count), 0) << Explain(cube);
  EXPECT_EQ(zrdsGetParentLevels(cube, circle, 2, levels, 16, &count), 0) << Explain(cube);
}

// A cube file the data server refuses at the open: the SQL that makes it
// from the sample cube, and what the explanation names.
struct Refusal {
  const char *what;
  std::string sql;
  // Part of the explanation, not its whole text. It tells the cases apart, as they share one error
  // code.
  const char *reason;
};

TEST_F(HostileCube, UntrustworthyFilesAreRefusedAtTheOpen) {
  const Refusal cases[] = {
      {"an endless view in place of a table",
       "DROP TABLE texts; CREATE VIEW texts AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n)"
       " SELECT i AS object, 0 AS kind, 'x' AS text FROM n;",
       "holds a view ('texts')"},
      {"a view beside the tables", "CREATE VIEW extra AS SELECT 1;", "holds a view ('extra')"},
      {"a view the schema calls a table",
       "DROP TABLE texts; CREATE VIEW texts AS SELECT 1 AS object, 0 AS kind, 'x' AS text;"
       "PRAGMA writable_schema = ON; UPDATE sqlite_schema SET type = 'table' WHERE name = 'texts';",
       "malformed database schema (texts)"},
      {"a trigger", "CREATE TRIGGER noisy AFTER INSERT ON facts BEGIN SELECT 1; END;", "holds a trigger ('noisy')"},
      {"a virtual table", "DROP TABLE relations; CREATE VIRTUAL TABLE relations USING fts5(parent, child, rollup, seq);",
       "holds a virtual table ('relations')"},
      {"a huge value read at the open", "UPDATE texts SET text = zeroblob(3000000) WHERE object = 1 AND kind = 2;",
       "holds a value longer than 262144 bytes"},
      {"a read that never ends in practice",
       Numbers(3000) + "INSERT INTO dimensions SELECT 100000 + i, 100 + i, 0, 1000 FROM n;" + Numbers(30000) +
           "INSERT INTO categories (id, dimension, level) SELECT 400000 + i, 10, 100 FROM n;",
       "takes more work than a cube needs"},
      {"a missing table", "DROP TABLE users;", "has no table 'users'"},
      {"a missing column", "ALTER TABLE categories DROP COLUMN link;", "table 'categories' has no column 'link'"},
      {"a column of another type",
       "ALTER TABLE levels RENAME TO old; CREATE TABLE levels (id INTEGER PRIMARY KEY, dimension INTEGER,"
       " depth TEXT, status INTEGER); INSERT INTO levels SELECT * FROM old; DROP TABLE old;",
       "column 'depth' of table 'levels' is of type TEXT, not INTEGER"},
      {"an untyped column",
       "ALTER TABLE users RENAME TO old; CREATE TABLE users (name TEXT, salt, iterations INTEGER, hash TEXT);"
       "DROP TABLE old;",
       "column 'salt' of table 'users' is untyped, not TEXT"},
      {"a computed column",
       "ALTER TABLE categories ADD COLUMN twice INTEGER GENERATED ALWAYS AS (id * 2) VIRTUAL;",
       "column 'twice' of table 'categories' is computed"},
      {"no measures", "DELETE FROM measures;", "it has no measures"},
  };
  // Each case spoils a fresh copy of its own, so no damage carries over. The copy in search_ stays
  // untouched for the open after the loop.
  for (const Refusal &c : cases) {
    TempSearchPath own;
    std::string file = own.Dir() + "/sales.mdc";
    Author(file, c.sql);
    // Starts at 0, the value for success, so the check fails if the call leaves it unset.
    WORD error = 0;
    EXPECT_EQ(Open("sales", {}, &error), 0) << c.what;
    EXPECT_EQ(error, ZRDS_E_CUBE_UNREADABLE) << c.what;
    // A refused open yields no cube handle, so its explanation is asked for under handle 0.
    std::string explained = Explain(0);
    EXPECT_NE(explained.find("The cube file cannot be read."), std::string::npos) << c.what << ": " << explained;
    EXPECT_NE(explained.find(c.reason), std::string::npos) << c.what << ": " << explained;
    char title[256], description[256];
    // The header is read by cube name without an open, and this way in must refuse the same files.
    EXPECT_EQ(zrdsGetHeader("sales", title, description), ZRDS_E_CUBE_UNREADABLE) << c.what;
  }
  // The library is free again for the next caller.
  EXPECT_NE(OpenSales(), 0);
}

TEST_F(HostileCube, HugeValuesReadLaterFailTheirCall) {
  // A million bytes are well over the limit of 262144, yet the open succeeds because this text is
  // read only when asked for. Compare the huge value in the test above, which stops the open.
  Author(Cube(), "UPDATE texts SET text = zeroblob(1000000) WHERE object = 1001 AND kind = 0;");
  WORD cube = OpenSales();
  WORD length = 0;
  EXPECT_EQ(zrdsGetTextLength(cube, 1001, ZRDS_TEXT_NAME, &length), ZRDS_E_CUBE_UNREADABLE);
  EXPECT_NE(Explain(cube).find("longer than"), std::string::npos) << Explain(cube);
  // A category other than the spoiled one, to show that the failure stays with the call that met
  // it.
  ZRDS_CATEGORY record{};
  EXPECT_EQ(zrdsGetCategory(cube, 1002, &record), 0) << "the cube stays usable: " << Explain(cube);
}

// "s3cret!" hashed with kSalt in 1000 rounds (computed independently).
const std::string kSalt = "a1b2c3d4e5f60718293a4b5c6d7e8f90";
const std::string kHash = "a589156b0b10a8bddc2118c869568d6bee20acc64be2b69227869e47e81994f7";

std::string UserRow(const std::string &name, const std::string &rounds, const std::string &hash = kHash,
                    const std::string &salt = kSalt) {
  // The rounds go in without quotes so that a case can pass either a number or a quoted text such
  // as 'many'. The other parts are quoted but not escaped, so they must hold no apostrophe.
  return "('" + name + "', '" + salt + "', " + rounds + ", '" + hash + "')";
}

TEST_F(HostileCube, PasswordRecordsOutOfRangeAreRefused) {
  // Beside the good row, each row breaks one rule. 999 and 1000001 miss the accepted range by one.
  // 4294968296 is 2^32 + 1000, which cut to 32 bits would be 1000 and pass with the right hash.
  // 2048 hex digits make 1024 bytes and four make 2, on either side of 16 to 64.
  Author(Cube(), "INSERT INTO users VALUES " + UserRow("analyst", "1000") + ", " + UserRow("costly", "10000000") +
                     ", " + UserRow("above", "1000001") + ", " + UserRow("cheap", "999") + ", " +
                     UserRow("zero", "0") + ", " + UserRow("negative", "-5") + ", " +
                     UserRow("wrapping", "4294968296") + ", " + UserRow("text", "'many'") + ", " +
                     UserRow("longhash", "1000", std::string(2 * 1024, 'a')) + ", " +
                     UserRow("shorthash", "1000", "abcd") + ", " + UserRow("nosalt", "1000", kHash, "") + ", " +
                     UserRow("badhex", "1000", std::string(64, 'x')) + ";");
  struct Case {
    const char *user;
    WORD error;
    const char *reason;
  } cases[] = {
      {"analyst", 0, ""},
      {"costly", ZRDS_E_CUBE_UNREADABLE, "asks for 10000000 hashing rounds; 1000 to 1000000 are accepted"},
      {"above", ZRDS_E_CUBE_UNREADABLE, "asks for 1000001 hashing rounds"},
      {"cheap", ZRDS_E_CUBE_UNREADABLE, "asks for 999 hashing rounds"},
      {"zero", ZRDS_E_CUBE_UNREADABLE, "asks for 0 hashing rounds"},
      {"negative", ZRDS_E_CUBE_UNREADABLE, "asks for -5 hashing rounds"},
      {"wrapping", ZRDS_E_CUBE_UNREADABLE, "asks for 4294968296 hashing rounds"},
      {"text", ZRDS_E_CUBE_UNREADABLE, "hashing rounds are not a whole number"},
      {"longhash", ZRDS_E_CUBE_UNREADABLE, "password hash is not 16 to 64 bytes"},
      {"shorthash", ZRDS_E_CUBE_UNREADABLE, "password hash is not 16 to 64 bytes"},
      {"nosalt", ZRDS_E_CUBE_UNREADABLE, "password salt is not 1 to 1024 bytes"},
      {"badhex", ZRDS_E_CUBE_UNREADABLE, "password hash is not 16 to 64 bytes"},
      {"nobody", ZRDS_E_LOGON_FAILED, ""},
  };
  // An unknown user must end as an ordinary failed logon, while a bad record is blamed on the cube
  // file and the explanation names the user it belongs to.
  for (const Case &c : cases) {
    WORD error = 0xFFFF;
    WORD cube = Open("sales", {21, c.user, "s3cret!"}, &error);
    EXPECT_EQ(error, c.error) << c.user << ": " << Explain(0);
    EXPECT_EQ(cube != 0, c.error == 0) << c.user;
    if (*c.reason) {
      std::string explained = Explain(0);
      EXPECT_NE(explained.find(std::string("user '") + c.user + "': "), std::string::npos) << explained;
      EXPECT_NE(explained.find(c.reason), std::string::npos) << c.user << ": " << explained;
    }
  }
}

TEST_F(HostileCube, TheRoundLimitIsASetting) {
  // The hash belongs to 1000 rounds, so the 5000-round user cannot log on under any setting. The
  // error tells how far the logon came: ZRDS_E_CUBE_UNREADABLE means refused for its rounds,
  // ZRDS_E_LOGON_FAILED means the rounds were accepted and the hash did not match.
  Author(Cube(), "INSERT INTO users VALUES " + UserRow("analyst", "1000") + ", " + UserRow("costly", "5000") + ";");
  struct Case {
    const char *setting;
    const char *user;
    WORD error;
  } cases[] = {
      {"2000", "analyst", 0},
      {"2000", "costly", ZRDS_E_CUBE_UNREADABLE},
      {"5000", "costly", ZRDS_E_LOGON_FAILED},  // accepted, and the wrong hash for 5000 rounds
      {"500", "costly", ZRDS_E_LOGON_FAILED},   // under the minimum: the default holds
      {"lots", "costly", ZRDS_E_LOGON_FAILED},
      {"-1", "costly", ZRDS_E_LOGON_FAILED},
      {"99999999999999999999", "costly", ZRDS_E_LOGON_FAILED},
  };
  // The setting changes within one process, so it has to be read again at each logon. The loop
  // uses EXPECT, which does not leave the test early, so the variable is removed at the end even
  // when a case fails.
  for (const Case &c : cases) {
    ::setenv("ZRDS_MAX_HASH_ROUNDS", c.setting, 1);
    WORD error = 0xFFFF;
    Open("sales", {21, c.user, "s3cret!"}, &error);
    EXPECT_EQ(error, c.error) << c.setting << " " << c.user << ": " << Explain(0);
  }
  ::unsetenv("ZRDS_MAX_HASH_ROUNDS");
}

}  // namespace
}  // namespace zrdstest
