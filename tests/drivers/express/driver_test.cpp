// The driver block, its settings and the entry points' argument checks,
// through the static library with real SNAPI folders.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "XpDriver.h"
#include "XpError.h"
#include "XpGlobals.h"
#include "XpLog.h"
#include "../sap_bw/CallerBuffers.h"
#include "../sap_bw/PlantedSecrets.h"
#include "zrdsxp32.h"

namespace xp {
namespace {

namespace fs = std::filesystem;

// Covers the life of the driver block, its settings and the argument checks of its entry points,
// each test in a scratch folder of its own that serves as VQ_HOME. A test usually calls Configure
// to write the settings, then Start, then entry points with handle_, and reads back the log or the
// block. The process has a single driver block, so it must be ended before the next test. TearDown
// does that while handle_ is set; a test that calls zrdsxpFinal itself sets handle_ to null.
const std::string kSnapi = XP_SNAPI_DIR;

std::string ReadFile(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const fs::path &path, const std::string &text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

class Driver : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id and the test name keep the folders of tests running side by side apart.
    dir_ = fs::path(::testing::TempDir()) / ("xp_driver_" + std::to_string(getpid()) + "_" + info->name());
    fs::create_directories(dir_);
    setenv("VQ_HOME", dir_.c_str(), 1);
    setenv("VQ_REGISTRY", (dir_ / "registry.ini").c_str(), 1);
    // Empty, so no SNAPI version is registered unless a test writes one.
    WriteFile(dir_ / "registry.ini", "");
  }
  void TearDown() override {
    if (handle_ != nullptr) {
      ConnectEntry *c = Block()->firstConnection;
      // connection_ belongs to the fixture, not to the driver, so it is taken out of the list
      // first and zrdsxpFinal finds no connection to end.
      if (c == &connection_) Block()->firstConnection = Block()->lastConnection = Block()->current = nullptr;
      EXPECT_EQ(zrdsxpFinal(handle_), 0);
    }
    // The environment is shared by the whole process; a value left here would reach the next test.
    unsetenv("VQ_HOME");
    unsetenv("VQ_REGISTRY");
    unsetenv("PCXPATH");
    fs::remove_all(dir_);
  }

  // Settings of the driver section (lines "key=value") and of the servers.
  void Configure(const std::string &settings, const std::string &servers = "") {
    // The settings need no line end after the last one, since one is added here. Server lines
    // follow their own section header and bring their own line ends.
    WriteFile(dir_ / "vorquay.ini", "[Vorquay Server - Express]\nLogfile=" + (dir_ / "xp.log").string() + "\n" +
                                        settings + "\n[Vorquay Server - Express Servers]\n" + servers);
  }
  void Start() {
    handle_ = zrdsxpInitial("test");
    // A failed assertion ends this helper only, so the test body still continues, with handle_
    // null.
    ASSERT_NE(handle_, nullptr) << Log();
  }
  XpDriver *Block() { return static_cast<XpDriver *>(handle_); }
  std::string Log() { return ReadFile(dir_ / "xp.log"); }
  // A connection entry as the connection handling lists it.
  void ListConnection(WORD number) {
    connection_ = ConnectEntry{};
    connection_.number = number;
    connection_.clientId = 5;
    // First and last are the same entry in a list of one. The current connection is left alone, so
    // a test can see that selecting one sets it.
    Block()->firstConnection = Block()->lastConnection = &connection_;
  }

  fs::path dir_;
  void *handle_ = nullptr;
  ConnectEntry connection_{};
};

TEST_F(Driver, OneBlockPerProcessUntilFinal) {
  Configure("SnapiDLLPath=" + kSnapi + "/servers");
  Start();
  EXPECT_EQ(Block()->self, Block());
  EXPECT_EQ(zrdsxpSetError(handle_, 0, 930), 0);
  EXPECT_EQ(zrdsxpGetError(handle_, 0), 930);
  EXPECT_EQ(zrdsxpSetOptions(handle_, 0, 3), 0);
  // A second start returns the existing block. It clears the recorded error, which the clearing
  // routine's number shows, but keeps the options set before.
  EXPECT_EQ(zrdsxpInitial("other"), handle_);
  EXPECT_EQ(zrdsxpGetError(handle_, 0), 0);
  EXPECT_EQ(Block()->error.routine, kRtClear);
  EXPECT_EQ(Block()->options, 3u);
  ASSERT_EQ(zrdsxpFinal(handle_), 0);
  EXPECT_EQ(XpCurrentDriver(), nullptr);
  EXPECT_NE(Log().find("\nEnd: "), std::string::npos);
  // The old handle is no driver any more.
  EXPECT_EQ(zrdsxpSetOptions(handle_, 0, 1), 3);
  handle_ = nullptr;
  Start();
  // The options were 3 in the block that was ended, so 0 shows that the new block starts afresh.
  EXPECT_EQ(Block()->options, 0u);
}

TEST_F(Driver, RegistryGivesTheHighestLocalVersion) {
  // Parts of a version compare as numbers, so 6.10.1 is above 6.10 and both are above 6.2, which
  // would win as plain text. The highest stands in the middle, so file order does not decide, and
  // Tools is passed over as no version. Only the 6.10.1 folder points at the SNAPI library used by
  // the other tests.
  WriteFile(dir_ / "registry.ini",
            "[HKEY_CLASSES_ROOT\\Oracle\\OLAP\\SNAPI\\6.2\\Local\\DllPath]\n@=" + (dir_ / "v6.2").string() +
                "\n[HKEY_CLASSES_ROOT\\Oracle\\OLAP\\SNAPI\\6.10.1\\Local\\DllPath]\n@=" + kSnapi + "/servers" +
                "\n[HKEY_CLASSES_ROOT\\Oracle\\OLAP\\SNAPI\\6.10\\Local\\DllPath]\n@=" + (dir_ / "v6.10").string() +
                "\n[HKEY_CLASSES_ROOT\\Oracle\\OLAP\\SNAPI\\Tools\\Local\\DllPath]\n@=/nowhere\n");
  Configure("");
  Start();
  EXPECT_STREQ(XpGlobals().snapiVersion, "6.10.1");
  EXPECT_EQ(std::string(XpGlobals().localDllPath), kSnapi + "/servers");
  const std::string log = Log();
  EXPECT_NE(log.find("*I* Using highest local SNAPI version in Registry 6.10.1\n"), std::string::npos) << log;
  EXPECT_NE(log.find("*I* Local SNAPI DLL path is " + kSnapi + "/servers\n"), std::string::npos) << log;
  EXPECT_NE(log.find("*I* Using highest remote SNAPI version in Registry 6.10.1\n"), std::string::npos) << log;
}

TEST_F(Driver, ConfiguredVersionPicksItsSubkey) {
  // The lower version has the usable folder here, so the start succeeds only if the setting
  // overrules the search for the highest.
  WriteFile(dir_ / "registry.ini",
            "[HKEY_CLASSES_ROOT\\Oracle\\OLAP\\SNAPI\\6.2\\Local\\DllPath]\n@=" + kSnapi + "/servers" +
                "\n[HKEY_CLASSES_ROOT\\Oracle\\OLAP\\SNAPI\\6.10\\Local\\DllPath]\n@=" + (dir_ / "v6.10").string() +
                "\n");
  Configure("SnapiDLLVersion=6.2");
  Start();
  EXPECT_EQ(std::string(XpGlobals().snapiFolder), kSnapi + "/servers");
  EXPECT_NE(Log().find("*I* Using SnapiDLLVersion 6.2 from halvorn.ini\n"), std::string::npos);
}

TEST_F(Driver, SettingsAndTheirLogLines) {
  Configure("SnapiDLLPath=" + kSnapi + "/servers\nAuthenticationLevel=High\nLocalSnapiSync=1\n"
            "InitialCacheSize=64\nPCXWIN=/opt/pcx");
  Start();
  // High is not a known level, so 0 is used. The log shows both the value as written and its
  // replacement.
  EXPECT_EQ(XpGlobals().authenticationLevel, 0u);
  EXPECT_EQ(XpGlobals().initialCacheSize, 64u);
  // Not configured above, so this is the default; the same holds for remoteSync being off.
  EXPECT_EQ(XpGlobals().cacheResizeIncrement, 2048u);
  EXPECT_TRUE(XpGlobals().localSync);
  EXPECT_FALSE(XpGlobals().remoteSync);
  const std::string log = Log();
  for (const char *line : {"*I* Authentication level: High\n",
                           "*I* Unrecognized authentication level High - substituting None\n",
                           "*I* PCXWIN=/opt/pcx\n", "*I* Local SNAPI calls forced to be synchronous\n",
                           "*I* Remote SNAPI calls allowed to be asynchronous\n", "*I* 32 bit SNAPI DLL\n"})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

TEST_F(Driver, AFailedStartNamesTheSettingBehindTheSnapiFolder) {
  // Explained without a driver block, as a host asks after Initial gave none.
  auto explain = [] {
    char text[1024];
    EXPECT_EQ(zrdsxpExplain(nullptr, 0, text, sizeof text), 0);
    return std::string(text);
  };
  const std::string ini = (dir_ / "vorquay.ini").string(), nowhere = (dir_ / "nowhere").string();
  const std::string section = " in section [Vorquay Server - Express] of " + ini;
  // Each case gives the settings, the registry text and the parts that the explanation must
  // contain. The third has a usable library in its PCXWIN folder, yet SnapiDLLPath is taken and
  // its failure reported: there is no falling back to the other folder.
  const struct {
    const char *what;
    std::string settings, registry;
    std::vector<std::string> named;
  } cases[] = {
      {"nothing set", "", "",
       {"the SNAPI library c:/pcxwin/libxwsnlr32.so is not found: no PCXWIN or SnapiDLLPath setting" + section}},
      {"a Personal Express folder without the library", "PCXWIN=" + nowhere, "",
       {"the SNAPI library " + nowhere + "/libxwsnlr32.so is not found in the folder PCXWIN names: set SnapiDLLPath" +
        section}},
      {"a SNAPI folder without the library", "PCXWIN=" + kSnapi + "/servers\nSnapiDLLPath=" + nowhere, "",
       {"the SNAPI library " + nowhere + "/libxwsnlr32.so is not found: the folder SnapiDLLPath names" + section}},
      {"a registered folder without the library", "",
       "[HKEY_CLASSES_ROOT\\Oracle\\OLAP\\SNAPI\\6.2\\Local\\DllPath]\n@=" + nowhere + "\n",
       {"is not found in the folder the registry names", "set SnapiDLLPath" + section}},
      {"a file that is no library", "SnapiDLLPath=" + kSnapi + "/unloadable", "",
       {"the SNAPI library " + kSnapi + "/unloadable/xwsnlr32.dll does not load: the folder SnapiDLLPath names"}},
      {"a library lacking an entry point", "SnapiDLLPath=" + kSnapi + "/no-next", "",
       {"the SNAPI library " + kSnapi + "/no-next/libxwsnlr32.so lacks SNAPI entry points: the folder SnapiDLLPath names"}},
  };
  for (const auto &c : cases) {
    WriteFile(dir_ / "registry.ini", c.registry);
    Configure(c.settings);
    // The cases share one process, so each failed start also has to leave the next one able to
    // run.
    ASSERT_EQ(zrdsxpInitial("test"), nullptr) << c.what;
    const std::string text = explain();
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(text.rfind("Express API - initialization failure: ", 0), 0u) << c.what << ": " << text;
    for (const std::string &part : c.named) EXPECT_NE(text.find(part), std::string::npos) << c.what << ": " << text;
  }
  // A start that succeeds leaves no reason behind.
  WriteFile(dir_ / "registry.ini", "");
  Configure("SnapiDLLPath=" + kSnapi + "/servers");
  Start();
  ASSERT_EQ(zrdsxpFinal(handle_), 0);
  handle_ = nullptr;
  // No colon and no reason follow: the text of the last failed case was dropped by the start that
  // succeeded.
  EXPECT_EQ(explain(), "Express API - initialization failure");
}

// Level names are accepted in either letter case, and a number is taken as it stands.
TEST(DriverSettings, AuthenticationLevelsAndVersions) {
  EXPECT_EQ(XpParseAuthenticationLevel("packet_integrity"), 4u);
  EXPECT_EQ(XpParseAuthenticationLevel("PACKET_PRIVACY"), 5u);
  EXPECT_EQ(XpParseAuthenticationLevel("Connect"), 1u);
  EXPECT_EQ(XpParseAuthenticationLevel("7"), 7u);
  EXPECT_EQ(XpParseAuthenticationLevel("High"), 0u);
  struct VersionCase {
    const char *a, *b;
    int order;
  };
  // A missing part ranks lower, so 6.10.1 is above 6.10 and an empty version is below 6. The last
  // pair differs only in the eleventh part and compares equal, so that part is not looked at.
  const VersionCase cases[] = {{"6.10", "6.2", 1},   {"6.10.1", "6.10", 1}, {"6.2", "6.2", 0},
                               {"", "6", -1},        {"7", "6.99.99", 1},    {"1.2.3.4.5.6.7.8.9.10.11", "1.2.3.4.5.6.7.8.9.10.12", 0}};
  for (const VersionCase &c : cases) {
    int r = XpCompareVersions(c.a, c.b);
    // Reduced to its sign, because only the direction of the result is promised, not its size.
    EXPECT_EQ((r > 0) - (r < 0), c.order) << c.a << " vs " << c.b;
  }
}

TEST_F(Driver, ServerListJoinsLocalSettingsAndSnapi) {
  Configure("SnapiDLLPath=" + kSnapi + "/servers", "sales=olap1:2001\nhr=olap2\n");
  Start();
  char buffer[256];
  EXPECT_EQ(zrdsxpGetServerList(handle_, 0, 0, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "Personal Express (local)\tsales\thr\tolaphost:2000\tfinance|east");
  EXPECT_EQ(zrdsxpGetServerList(handle_, 0, 0, buffer, 25), 0);
  EXPECT_STREQ(buffer, "Personal Express (local)");
  // The local entry takes 24 characters, and a tab with "sales" brings it to 30. Adding a tab and
  // "hr" makes 33, which with the NUL needs 34 bytes.
  EXPECT_EQ(zrdsxpGetServerList(handle_, 0, 0, buffer, 33), 0);  // "\thr" would need one byte more
  EXPECT_STREQ(buffer, "Personal Express (local)\tsales");
  EXPECT_EQ(zrdsxpGetServerList(handle_, 0, 0, nullptr, 10), 3);
  EXPECT_EQ(zrdsxpGetError(handle_, 0), 912);
}

TEST_F(Driver, ServerListKeepsWhatItHasWhenSnapiFails) {
  // No server file beside this library: SnGetServers answers SNAPI_FAILURE.
  Configure("SnapiDLLPath=" + kSnapi + "/plain", "sales=olap1:2001\nhr=olap2\n");
  Start();
  char buffer[256];
  // The failed SNAPI query costs only its own entries. The call still returns 0, and the log is
  // where the failure shows.
  EXPECT_EQ(zrdsxpGetServerList(handle_, 0, 0, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "Personal Express (local)\tsales\thr");
  EXPECT_NE(Log().find("\t*I* unable to obtain remote server bindings (result = SNAPI_FAILURE)\n"),
            std::string::npos);
}

TEST_F(Driver, DatabaseListOfLocalServers) {
  Configure("SnapiDLLPath=" + kSnapi + "/servers\nPCXWIN=" + dir_.string());
  Start();
  for (const char *folder : {"one", "two"}) {
    fs::create_directories(dir_ / folder);
    // Only SALES.db may be listed: EXPRESS.db is left out in either letter case, and notes.txt is
    // no database file.
    for (const char *file : {"SALES.db", "EXPRESS.db", "express.DB", "notes.txt"}) WriteFile(dir_ / folder / file, "");
  }
  const std::string one = (dir_ / "one").string(), two = (dir_ / "two").string();
  setenv("PCXPATH", (one + ";" + two).c_str(), 1);
  char buffer[1024];
  EXPECT_EQ(zrdsxpGetDBMSList(handle_, nullptr, "c", "Personal Express (local)", buffer, sizeof buffer), 0);
  EXPECT_EQ(std::string(buffer), one + "\\SALES.db\t" + two + "\\SALES.db");
  // The second folder's list does not fit: the list ends before it.
  EXPECT_EQ(zrdsxpGetDBMSList(handle_, nullptr, "c", nullptr, buffer, static_cast<WORD>(one.size() + 12)), 0);
  EXPECT_EQ(std::string(buffer), one + "\\SALES.db");
  // pcxwin.ini in the PCXWIN folder comes before the environment.
  WriteFile(dir_ / "pcxwin.ini", "[Environment]\nPCXPATH=" + two + "\n");
  EXPECT_EQ(zrdsxpGetDBMSList(handle_, nullptr, "c", "pcExpress", buffer, sizeof buffer), 0);
  EXPECT_EQ(std::string(buffer), two + "\\SALES.db");
  // A remote server has no folders to search here, so the list is empty while the call still
  // succeeds.
  EXPECT_EQ(zrdsxpGetDBMSList(handle_, nullptr, "c", "olaphost:2000", buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "");
}

TEST_F(Driver, EntryPointsCheckArgumentsAndSelectConnections) {
  Configure("SnapiDLLPath=" + kSnapi + "/servers");
  Start();
  char text[32];
  // No connection 4: selection fails with 912 under its routine.
  EXPECT_EQ(zrdsxpGetText(handle_, 4, 0, 0, text, 20), 3);
  EXPECT_EQ(Block()->error.message, 912);
  // The record names the selection that failed, not the GetText call that asked for it.
  EXPECT_EQ(Block()->error.routine, kRtSelectConnection);

  ListConnection(4);
  EXPECT_EQ(zrdsxpGetText(handle_, 4, 0, 0, text, 20), 0);
  EXPECT_STREQ(text, "Oracle Express");
  EXPECT_EQ(Block()->current, &connection_);
  // The length counts characters without the NUL, so 5 gives five letters and six bytes are
  // written.
  EXPECT_EQ(zrdsxpGetText(handle_, 4, 0, 3, text, 5), 0);
  EXPECT_STREQ(text, "Oracl");
  for (WORD type : {0, 1, 2, 4, 5}) {
    WORD length = 0;
    EXPECT_EQ(zrdsxpGetTextLength(handle_, 4, 0, type, &length), 0);
    EXPECT_EQ(length, 14);
  }
  // Planted so that the next failure can be seen to return 3 without replacing the recorded error.
  zrdsxpSetError(handle_, 0, 930);
  EXPECT_EQ(zrdsxpGetText(handle_, 4, 1, 0, text, 20), 3);
  EXPECT_EQ(zrdsxpGetError(handle_, 0), 930);

  ZRDS_MEASURE measure{};
  // Both ids are refused even though a connection is selected, and the log line checked below
  // carries the id.
  for (DWORD id : {255u, 512u}) {
    EXPECT_EQ(zrdsxpGetMeasure(handle_, 4, id, &measure), 3);
    EXPECT_EQ(zrdsxpGetError(handle_, 0), 912);
  }
  EXPECT_EQ(zrdsxpGetDimension(handle_, 4, 2, nullptr), 3);
  EXPECT_EQ(zrdsxpGetError(handle_, 0), 912);
  uint16_t count = 0;
  EXPECT_EQ(zrdsxpGetChildren(handle_, 4, 100, nullptr, 0, 1, &count), 3);
  EXPECT_EQ(Block()->error.routine, kRtGetChildren);
  const std::string log = Log();
  EXPECT_NE(log.find("===== GetMeasure #255\n\t*E* GetMeasure failure\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\t\t*E* GetText failure\n"), std::string::npos) << log;
}

TEST_F(Driver, ExplainKeepsTheRecordWhenTheConnectionIsGone) {
  Configure("SnapiDLLPath=" + kSnapi + "/servers");
  Start();
  zrdsxpSetError(handle_, 0, 918);
  char text[128];
  // Connection 9 does not exist. Had the attempt to select it been recorded, the 918 text would be
  // lost. Explaining also clears the record, hence the 0 afterwards.
  EXPECT_EQ(zrdsxpExplain(handle_, 9, text, sizeof text), 0);
  EXPECT_STREQ(text, "Express API - buffer too small error");
  EXPECT_EQ(zrdsxpGetError(handle_, 0), 0);
}

TEST_F(Driver, ListsAndNamesWithoutAConnection) {
  Configure("SnapiDLLPath=" + kSnapi + "/servers");
  Start();
  char name[16];
  char second[4] = "x";
  // Five characters and the NUL just fit into 6 bytes.
  EXPECT_EQ(zrdsxpGetDBInfo(handle_, 0, "A", "B", "C", name, 6, second, 0), 0);
  EXPECT_STREQ(name, "A;B;C");
  EXPECT_STREQ(second, "");
  std::strcpy(name, "keep");
  // Clears the record, so the 0 read after the next call shows that a short buffer fails without
  // recording an error.
  zrdsxpSetError(handle_, 0, 0);
  // One byte too few: the name is refused whole and the old content stays.
  EXPECT_EQ(zrdsxpGetDBInfo(handle_, 0, "A", "B", "C", name, 5, nullptr, 0), 3);
  EXPECT_STREQ(name, "keep");
  EXPECT_EQ(zrdsxpGetError(handle_, 0), 0);
  // A missing name is an argument error and, unlike the short buffer, is recorded.
  EXPECT_EQ(zrdsxpGetDBInfo(handle_, 0, nullptr, "B", "C", name, 16, nullptr, 0), 3);
  EXPECT_EQ(zrdsxpGetError(handle_, 0), 912);
  EXPECT_EQ(zrdsxpGetDLLList(nullptr, 0, name, sizeof name), 0);
  EXPECT_STREQ(name, "");
  EXPECT_EQ(zrdsxpTerminateClient(handle_, 5), 0);
  XpWindowSearch search{};
  // TRUE asks the enumeration for the next window. Each call overwrites the window and adds one to
  // the count, so two calls leave the second window and 2. Without a record the callback returns
  // FALSE, which stops the enumeration.
  EXPECT_EQ(zrdsxpEnumTaskWndProc(reinterpret_cast<void *>(0x10), &search), TRUE);
  EXPECT_EQ(zrdsxpEnumTaskWndProc(reinterpret_cast<void *>(0x20), &search), TRUE);
  EXPECT_EQ(search.window, reinterpret_cast<void *>(0x20));
  EXPECT_EQ(search.count, 2u);
  EXPECT_EQ(zrdsxpEnumTaskWndProc(nullptr, nullptr), FALSE);
}

// Every entry point that takes a buffer and a length: never a byte past the
// length, and a zero length leaves the buffer untouched.
TEST_F(Driver, ShortAndEmptyBuffersAreNeverOverrun) {
  Configure("SnapiDLLPath=" + kSnapi + "/servers", "sales=olap1:2001\n");
  Start();
  ListConnection(4);
  setenv("PCXPATH", dir_.c_str(), 1);
  WriteFile(dir_ / "SALES.db", "");
  using Call = driver_test::BufferCall;
  const Call servers = [&](char *b, uint16_t n) { return zrdsxpGetServerList(handle_, 0, 0, b, n); };
  const Call noDriverServers = [&](char *b, uint16_t n) { return zrdsxpGetServerList(nullptr, 0, 0, b, n); };
  const Call databases = [&](char *b, uint16_t n) {
    return zrdsxpGetDBMSList(handle_, nullptr, "c", "Personal Express (local)", b, n);
  };
  const Call dbInfo = [&](char *b, uint16_t n) {
    return zrdsxpGetDBInfo(handle_, 0, "A", "B", "C", b, n, nullptr, 0);
  };
  const Call explain = [&](char *b, uint16_t n) {
    // Explaining clears the record, so the error has to be set again before each call.
    zrdsxpSetError(handle_, 0, 918);
    return zrdsxpExplain(handle_, 0, b, n);
  };
  const Call noDriverExplain = [&](char *b, uint16_t n) { return zrdsxpExplain(nullptr, 0, b, n); };
  const Call dlls = [&](char *b, uint16_t n) { return zrdsxpGetDLLList(handle_, 0, b, n); };
  const Call text = [&](char *b, uint16_t n) { return zrdsxpGetText(handle_, 4, 0, 0, b, n); };
  // In each row the first number is the length passed, the second the bytes the call may write and
  // the third the expected status; a null text means the buffer stays as it was. The list rows
  // turn on 25 bytes, the size of the local entry with its NUL: 24 gives an empty text, while 30
  // still gives just that entry.
  driver_test::RunBufferCases({
      {"GetServerList", servers, 0, 0, 0, nullptr},
      {"GetServerList", servers, 1, 1, 0, ""},
      {"GetServerList", servers, 24, 24, 0, ""},
      {"GetServerList", servers, 25, 25, 0, "Personal Express (local)"},
      {"GetServerList", servers, 30, 30, 0, "Personal Express (local)"},
      {"GetServerList without a driver", noDriverServers, 0, 0, 3, nullptr},
      {"GetDBMSList", databases, 0, 0, 0, nullptr},
      {"GetDBMSList", databases, 1, 1, 0, ""},
      {"GetDBInfo", dbInfo, 0, 0, 3, nullptr},
      {"GetDBInfo", dbInfo, 5, 5, 3, nullptr},
      {"Explain", explain, 0, 0, 0, nullptr},
      {"Explain", explain, 1, 1, 0, ""},
      {"Explain", explain, 8, 8, 0, "Express"},
      {"Explain without a driver", noDriverExplain, 0, 0, 0, nullptr},
      {"Explain without a driver", noDriverExplain, 1, 1, 0, ""},
      {"GetDLLList", dlls, 0, 0, 0, nullptr},
      // The text length counts characters, the NUL comes on top.
      {"GetText", text, 0, 1, 0, ""},
      {"GetText", text, 3, 4, 0, "Ora"},
  });
}

TEST_F(Driver, PlantedSecretsNeverReachTheLog) {
  Configure("SnapiDLLPath=" + kSnapi + "/servers");
  Start();
  const auto planted = driver_test::PlantedTexts();
  // Each text goes in both as a formatted argument and as a raw line, so neither way into the log
  // is left out.
  for (const auto &p : planted) {
    XpLog("\t\t*I* command: %s\n", p.text.c_str());
    XpLogLine(p.text.c_str());
  }
  // A password handed to an open stays out even where nothing marks it.
  XpLogAddSecret("plainword");
  XpLog("\t\tServer started, user: \"%s\" %s\n", "bob", "plainword");
  XpLogRemoveSecret("plainword");
  const std::string log = Log();
  EXPECT_EQ(log.find(driver_test::kPlantedSecret), std::string::npos) << log;
  EXPECT_EQ(log.find("plainword"), std::string::npos) << log;
  // The harmless part must survive, so dropping the whole line would not pass.
  for (const auto &p : planted) EXPECT_NE(log.find(p.clear), std::string::npos) << p.clear;
}

TEST_F(Driver, LogIsPrivateAndNeverWrittenThroughAPlantedName) {
  // With no mask in force, the 0600 found below must come from the way the log is created. The
  // mask belongs to the process and is put back after the checks.
  const mode_t old = umask(0);
  Configure("SnapiDLLPath=" + kSnapi + "/servers");
  Start();
  struct stat st {};
  // lstat looks at the name itself, so a link in its place would not pass for the file it points
  // to.
  ASSERT_EQ(lstat((dir_ / "xp.log").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  // The statistics reopen the log for appending: still the same private file.
  EXPECT_EQ(zrdsxpFinal(handle_), 0);
  handle_ = nullptr;
  ASSERT_EQ(lstat((dir_ / "xp.log").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_NE(Log().find("\nStatistics:\n"), std::string::npos);
  umask(old);

  // plant puts something other than a plain file under the log's name. type is what must still be
  // there afterwards, so the driver may neither replace nor remove it. Opening a FIFO to write
  // normally waits for a reader, so a careless open would hang the start.
  struct Case {
    const char *what;
    std::function<void(const fs::path &)> plant;
    fs::file_type type;
  } cases[] = {
      {"a link", [&](const fs::path &n) { fs::create_symlink(dir_ / "victim", n); }, fs::file_type::symlink},
      {"a FIFO", [](const fs::path &n) { mkfifo(n.c_str(), 0600); }, fs::file_type::fifo},
      {"a folder", [](const fs::path &n) { fs::create_directory(n); }, fs::file_type::directory},
  };
  for (const Case &c : cases) {
    // Removes whichever kind the previous case left; for a link this takes the link and not its
    // target.
    fs::remove_all(dir_ / "xp.log");
    WriteFile(dir_ / "victim", "keep me");
    c.plant(dir_ / "xp.log");
    Start();  // neither blocks nor fails: the driver runs without a log
    EXPECT_FALSE(XpLogIsOpen()) << c.what;
    EXPECT_EQ(zrdsxpFinal(handle_), 0) << c.what;
    handle_ = nullptr;
    // Decides the link case, where a log opened through the link would have changed this file.
    EXPECT_EQ(ReadFile(dir_ / "victim"), "keep me") << c.what;
    // symlink_status does not follow the link, so the planted object itself is examined.
    EXPECT_EQ(fs::symlink_status(dir_ / "xp.log").type(), c.type) << c.what;
  }
}

}  // namespace
}  // namespace xp
