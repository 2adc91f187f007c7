// Local cube extraction: the statements the driver writes, the file the
// provider makes of them, the places it may write, the errors, and the lock
// within a process and across processes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "QueryFixture.h"
#include "ZrdsplExtract.h"

using namespace vqole;

namespace {

std::string Slurp(const std::string &path) { return driver_test::ReadFile(path); }

// The sample cube with a folder for local cubes first on the search path:
// the provider writes there and nowhere else.
class Extract : public driver_test::QueryFixture {
 protected:
  void SetUp() override {
    QueryFixture::SetUp();
    local_ = dir_.File("local");
    std::filesystem::create_directory(local_);
    setenv("ZRDS_CUBE_PATH", (local_ + ":" + SAMPLE_CUBES + ":" + TEST_CUBES).c_str(), 1);
  }
  // The root of a dimension.
  ZRDS_ID Root(WORD c, const char *dimension) {
    ZRDS_DIMENSION d{};
    EXPECT_EQ(zrdsplFindDimension(handle_, c, dimension, &d), ZRDS_OK) << dimension;
    return d.rootCategoryId;
  }
  // Regions at Canada, every other dimension at its root, and the measures
  // named; 0 ends the list.
  std::vector<ZRDS_ID> Canada(WORD c, std::vector<std::string> measures = {"[Measures].[Revenue]"},
                              bool channels = true) {
    std::vector<ZRDS_ID> ids{Root(c, "[Years]"), Root(c, "[Products]"), Id(c, "[Regions].[Canada]")};
    if (channels) ids.push_back(Root(c, "[Channels]"));
    for (const std::string &m : measures) ids.push_back(Id(c, m));
    ids.push_back(0);
    return ids;
  }
  ZRDS_STATUS Run(WORD c, const std::vector<ZRDS_ID> &ids, const std::string &path) {
    return zrdsplExtractSubcubeEx(handle_, c, ids.data(), path.c_str(), 0);
  }
  std::string Explain() {
    char text[2048] = {};
    zrdsplExplain(handle_, 0, text, sizeof text);
    return text;
  }

  std::string local_;
};

TEST_F(Extract, StatementsOfTheCanadaSubcube) {
  WORD c = OpenInfo();
  ZRDSPL_EXTRACT_STATEMENTS s;
  ASSERT_EQ(zrdsplBuildExtractStatements(Driver(), c, Model(c), Canada(c).data(), &s), 0) << Error();
  EXPECT_EQ(s.createCube, Slurp(std::string(TEST_DATA) + "/sap_bw/canada.create"));
  EXPECT_EQ(s.insertInto, Slurp(std::string(TEST_DATA) + "/sap_bw/canada.insert"));
  EXPECT_EQ(s.measures, 1);
}

TEST_F(Extract, WritesTheSubcubeAndOpensIt) {
  WORD c = OpenInfo();
  std::string path = local_ + "/canada.cub";
  ASSERT_EQ(Run(c, Canada(c, {"[Measures].[Revenue]", "[Measures].[Quantity]"}), path), ZRDS_OK) << Explain();
  ASSERT_TRUE(std::filesystem::exists(path));
  // The written cube opens by LOCATION and holds only Canada below its root.
  WORD local = Open("OLE DB for OLAP;localhost;MSOLAP;LOCATION=" + path + ";CUBE=Sales");
  ASSERT_NE(local, 0) << Explain();
  ZRDS_INFO info{};
  ASSERT_EQ(zrdsplGetInfo(handle_, local, &info), ZRDS_OK) << Explain();
  EXPECT_EQ(info.header.measureCount, 2);
  ZRDS_DIMENSION regions{};
  ASSERT_EQ(zrdsplFindDimension(handle_, local, "[Regions]", &regions), ZRDS_OK);
  ZRDS_ID kids[16] = {};
  uint16_t n = 0;
  ASSERT_EQ(zrdsplGetChildren(handle_, local, regions.rootCategoryId, kids, 16, 1, &n), ZRDS_OK);
  ASSERT_EQ(n, 1);
  char name[64] = {};
  ASSERT_EQ(zrdsplGetText(handle_, local, kids[0], 0, name, sizeof name), ZRDS_OK);
  EXPECT_STREQ(name, "6[Regions].[Canada]");  // the kind digit, then the unique name
  ZRDS_CATEGORY europe{};
  EXPECT_NE(zrdsplFindCategory(handle_, local, regions.id, "[Regions].[Europe]", &europe), ZRDS_OK);
  EXPECT_EQ(zrdsplClose(handle_, local), ZRDS_OK);
  // Each measure keeps the format of the source cube, in the cube file's own
  // notation (the driver's code would read "#,##0~2").
  for (const char *file : {path.c_str(), SAMPLE_CUBES "/sales.mdc"}) {
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file, &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt *st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "SELECT n.text, f.text FROM measures m JOIN texts n ON n.object = m.id AND n.kind = 0 "
                                 "JOIN texts f ON f.object = m.id AND f.kind = 5 WHERE n.text IN ('Revenue', 'Quantity') "
                                 "ORDER BY n.text",
                                 -1, &st, nullptr),
              SQLITE_OK);
    std::string formats;
    while (sqlite3_step(st) == SQLITE_ROW)
      formats += std::string(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))) + " " +
                 reinterpret_cast<const char *>(sqlite3_column_text(st, 1)) + ";";
    sqlite3_finalize(st);
    sqlite3_close(db);
    EXPECT_EQ(formats, "Quantity #,##0;Revenue #,##0.00;") << file;
  }
  // Nothing else is left in the folder: the file was written beside itself
  // and renamed.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(local_), {}), 1);
}

TEST_F(Extract, PathRules) {
  struct Case {
    const char *given, *written;
  } const cases[] = {
      {"a/cube.cub", "a/cube.cub"}, {"a/cube.CuB", "a/cube.CuB"},       {"a/cube.txt", "a/cube.CUB"},
      {"a/cube", "a/cube"},         {"a.d/cube", "a.d/cube"},           {"a\\b.d\\cube.x", "a\\b.d\\cube.CUB"},
      {"cube.tar.gz", "cube.tar.CUB"},
  };
  for (const Case &k : cases) EXPECT_EQ(zrdsplLocalCubePath(k.given), k.written) << k.given;
  // End to end: ".txt" becomes ".CUB"; no extension stays none.
  WORD c = OpenInfo();
  ASSERT_EQ(Run(c, Canada(c), local_ + "/east.txt"), ZRDS_OK) << Explain();
  EXPECT_TRUE(std::filesystem::exists(local_ + "/east.CUB"));
  EXPECT_FALSE(std::filesystem::exists(local_ + "/east.txt"));
  ASSERT_EQ(Run(c, Canada(c), local_ + "/west"), ZRDS_OK) << Explain();
  EXPECT_TRUE(std::filesystem::exists(local_ + "/west"));
}

TEST_F(Extract, Refusals) {
  WORD c = OpenInfo();
  const std::string outside = dir_.File("outside.cub");
  const std::string folder =
      "written only into the provider's local cube folder, '" + std::filesystem::canonical(local_).string() + "'";
  struct Case {
    const char *what;
    std::vector<ZRDS_ID> ids;
    std::string path;
    WORD error;
    std::string text;  // a part of the explanation
  };
  const Case cases[] = {
      {"no measure", Canada(c, {}), local_ + "/x.cub", 138, "No measures"},
      {"calculated measure", Canada(c, {"[Measures].[Revenue]", "[Measures].[Margin]"}), local_ + "/x.cub", 1029,
       "\nExpression:\nRevenue - Cost"},
      {"dimension without category", Canada(c, {"[Measures].[Revenue]"}, false), local_ + "/x.cub", 43,
       "none of the dimension [Channels]"},
      {"empty path", Canada(c), "", 1027, ".CUB extension"},
      {"outside the folder", Canada(c), outside, 92, folder + ": '" + outside + "' is not in it"},
      {"climbing out", Canada(c), local_ + "/../x.cub", 92, folder},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(Run(c, k.ids, k.path), ZRDS_FAILED);
    EXPECT_EQ(Error(), k.error);
    EXPECT_NE(Explain().find(k.text), std::string::npos) << Explain();
  }
  EXPECT_FALSE(std::filesystem::exists(outside));
  EXPECT_FALSE(std::filesystem::exists(dir_.File("x.cub")));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(local_), {}), 0);
  EXPECT_NE(Log().find("*E* Failure in zrdsplExtractSubcubeEx"), std::string::npos);
}

// A provider registered as MSOLAP that runs a second extraction (of another
// driver instance) while the first holds the lock, or waits on a pipe.
struct Nested {
  static Nested *current;
  ZRDS_HDRV handle = nullptr;
  WORD connection = 0;
  std::vector<ZRDS_ID> ids;
  std::string path;
  ZRDS_STATUS status = 99;
  WORD error = 0;
  bool ran = false;
};
Nested *Nested::current = nullptr;

HRESULT NestingProvider(REFIID iid, void **object) {
  if (Nested *n = Nested::current; n && !n->ran) {
    n->ran = true;
    n->status = zrdsplExtractSubcubeEx(n->handle, n->connection, n->ids.data(), n->path.c_str(), 0);
    n->error = zrdsplGetError(n->handle, 0);
  }
  return driver_test::MakeProvider(iid, object);
}

TEST_F(Extract, SecondExtractionWhileHeldFailsAtOnce) {
  WORD c = OpenInfo();
  Nested nested;
  nested.handle = zrdsplInitial("oc");
  nested.connection = zrdsplOpen(nested.handle, nullptr, 0, driver_test::kSales, nullptr, nullptr, nullptr, nullptr,
                                  0, 0, 0);
  ASSERT_NE(nested.connection, 0);
  ZRDS_INFO info{};
  ASSERT_EQ(zrdsplGetInfo(nested.handle, nested.connection, &info), ZRDS_OK);
  // Ids belong to their connection: the nested instance finds its own.
  std::swap(handle_, nested.handle);
  nested.ids = Canada(nested.connection);
  std::swap(handle_, nested.handle);
  nested.path = local_ + "/second.cub";
  RegisterProvider({"MSOLAP", u"MSOLAP.2", "cubes", DBSOURCETYPE_DATASOURCE_MDP, NestingProvider});
  Nested::current = &nested;
  EXPECT_EQ(Run(c, Canada(c), local_ + "/first.cub"), ZRDS_OK) << Explain();
  Nested::current = nullptr;
  EXPECT_TRUE(nested.ran);
  EXPECT_EQ(nested.status, ZRDS_FAILED);
  EXPECT_EQ(nested.error, 1028);
  EXPECT_FALSE(std::filesystem::exists(nested.path));
  EXPECT_TRUE(std::filesystem::exists(local_ + "/first.cub"));
  // Released: the next extraction runs.
  EXPECT_EQ(Run(c, Canada(c), local_ + "/third.cub"), ZRDS_OK) << Explain();
  zrdsplClose(nested.handle, nested.connection);
  zrdsplFinal(nested.handle);
}

// Across processes: the provider of each process notes when it starts and
// ends writing, in one shared file; a child that holds the lock makes the
// parent wait, and a parent whose bound passes gets 1028.
std::string g_journal;
int g_gate = -1;  // read end of a pipe the provider waits on, when set

HRESULT JournalProvider(REFIID iid, void **object) {
  std::ofstream(g_journal, std::ios::app) << "begin " << getpid() << "\n";
  if (g_gate >= 0) {
    char byte = 0;
    while (read(g_gate, &byte, 1) < 0) {
    }
  }
  std::ofstream(g_journal, std::ios::app) << "end " << getpid() << "\n";
  return driver_test::MakeProvider(iid, object);
}

TEST_F(Extract, ProcessesSerialiseOnTheLock) {
  g_journal = dir_.File("journal");
  // The lock file lives in the temporary folder, one per user: a private
  // folder keeps the other tests' extractions, run alongside, off it.
  const char *tmp = std::getenv("TMPDIR");
  const std::string savedTmp = tmp ? tmp : "";
  const bool hadTmp = tmp != nullptr;
  setenv("TMPDIR", dir_.File("").c_str(), 1);
  struct RestoreTmp {
    const std::string &value;
    bool had;
    ~RestoreTmp() { had ? setenv("TMPDIR", value.c_str(), 1) : unsetenv("TMPDIR"); }
  } restoreTmp{savedTmp, hadTmp};
  WORD c = OpenInfo(driver_test::kSales, "[Vorquay Server - OLE DB for OLAP]\nExtractLockWait=1\n");
  std::vector<ZRDS_ID> ids = Canada(c);
  RegisterProvider({"MSOLAP", u"MSOLAP.2", "cubes", DBSOURCETYPE_DATASOURCE_MDP, JournalProvider});
  int gate[2];
  ASSERT_EQ(pipe(gate), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child extracts; its provider waits until the parent opens the gate.
    close(gate[1]);
    g_gate = gate[0];
    ZRDS_STATUS s = zrdsplExtractSubcubeEx(handle_, c, ids.data(), (local_ + "/child.cub").c_str(), 0);
    _exit(s == ZRDS_OK ? 0 : 1);
  }
  close(gate[0]);
  // Once the child's provider runs, the child holds the lock. A loaded
  // machine may take long to get the child there: wait up to a minute.
  const std::string me = std::to_string(getpid()), them = std::to_string(child);
  for (int i = 0; i < 12000 && Slurp(g_journal).find("begin " + them) == std::string::npos; ++i) usleep(5000);
  ASSERT_NE(Slurp(g_journal).find("begin " + them), std::string::npos);
  // Held beyond the parent's bound of one second: 1028, and nothing written.
  EXPECT_EQ(Run(c, ids, local_ + "/parent.cub"), ZRDS_FAILED);
  EXPECT_EQ(Error(), 1028);
  // With a longer bound the parent waits for the child, then runs.
  dir_.WriteIni("[Vorquay Server - oc]\nLogfile=" + dir_.File("bw.log") +
                "\n[Vorquay Server - OLE DB for OLAP]\nExtractLockWait=60\n");
  std::thread opener([&] {
    usleep(200000);
    EXPECT_EQ(write(gate[1], "g", 1), 1);
  });
  EXPECT_EQ(Run(c, ids, local_ + "/parent.cub"), ZRDS_OK) << Explain();
  opener.join();
  close(gate[1]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(Slurp(g_journal), "begin " + them + "\nend " + them + "\nbegin " + me + "\nend " + me + "\n");
  EXPECT_TRUE(std::filesystem::exists(local_ + "/child.cub"));
  EXPECT_TRUE(std::filesystem::exists(local_ + "/parent.cub"));
  EXPECT_TRUE(std::filesystem::exists(dir_.File("ZRDSPL Mutex." + std::to_string(getuid()))));
}

// Names holding quotes, brackets and ';' travel through the statements and
// the connection string; the file holds the chosen member's facts only.
TEST_F(Extract, EscapedNames) {
  WORD c = OpenInfo("OLE DB for OLAP;localhost;MSOLAP;CATALOG=escaped;CUBE=Odd");
  struct Case {
    const char *member;
    DWORD category;  // its id in the cube file
    int quantity;    // the sum of its facts
  } const cases[] = {{"[Odd]]Dim].[Bob's ]]Bar; Grill]", 1001, 7}, {"[Odd]]Dim].[Say \"hi\"]", 1002, 5}};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.member);
    std::vector<ZRDS_ID> ids{Id(c, k.member), Id(c, "[Measures].[Count]"), 0};
    ZRDSPL_EXTRACT_STATEMENTS s;
    ASSERT_EQ(zrdsplBuildExtractStatements(Driver(), c, Model(c), ids.data(), &s), 0);
    EXPECT_NE(s.createCube.find("DIMENSION [Odd]]Dim]"), std::string::npos) << s.createCube;
    std::string path = local_ + "/odd" + std::to_string(k.category) + ".cub";
    ASSERT_EQ(Run(c, ids, path), ZRDS_OK) << Explain();
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    auto one = [&](const char *sql) {
      sqlite3_stmt *st = nullptr;
      int64_t v = -1;
      if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        v = sqlite3_column_int64(st, 0);
      sqlite3_finalize(st);
      return v;
    };
    EXPECT_EQ(one("SELECT sum(quantity) FROM facts"), k.quantity);
    EXPECT_EQ(one("SELECT count(*) FROM categories WHERE dimension = 10"), 2);  // the root and the member
    EXPECT_EQ(one(("SELECT count(*) FROM categories WHERE id = " + std::to_string(k.category)).c_str()), 1);
    sqlite3_close(db);
  }
}

}  // namespace
