// The trace log, its settings and the call statistics of the OLE DB for OLAP
// driver, through the entry points.
#include <gtest/gtest.h>

#include <ctime>
#include <regex>
#include <set>

#include "DriverTestEnv.h"
#include "ZrdsplEntry.h"
#include "ZrdsplLog.h"
#include "ZrdsplSettings.h"
#include "zrds/ZrdsSecrets.h"

using driver_test::ReadFile;
using driver_test::ScratchDir;

namespace {

std::string Stamp(std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%.2d%.2d%.2d", local.tm_hour, local.tm_min, local.tm_sec);
  return buf;
}

// The log file made in `dir`: its name must carry the local time of a second
// between `from` and `to`.
std::string FindLog(const ScratchDir &dir, std::time_t from, std::time_t to) {
  auto names = dir.FilesStartingWith("bw_");
  EXPECT_EQ(names.size(), 1u);
  if (names.empty()) return {};
  std::set<std::string> allowed;
  for (std::time_t t = from; t <= to; ++t) allowed.insert("bw_" + Stamp(t) + ".log");
  EXPECT_TRUE(allowed.count(names[0])) << names[0];
  return ReadFile(dir.File(names[0]));
}

// The log without its header; checks the header on the way.
std::string Body(const std::string &log) {
  std::string rule(77, '-');
  std::regex header(rule + "\nOLE DB for OLAP driver for Vorquay version 27\\.1\\.275\\.16\n"
                           "Local time is [A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\\d \\d\\d:\\d\\d:\\d\\d \\d{4}\n" +
                     rule + "\n\n");
  std::smatch m;
  EXPECT_TRUE(std::regex_search(log, m, header, std::regex_constants::match_continuous)) << log;
  return m.empty() ? log : m.suffix().str();
}

// Row names of logtime.txt, after checking each row's layout.
std::set<std::string> StatisticsRows(const std::string &text) {
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "\tFunction Name            \t Call Frequency\t         Total Time");
  std::getline(in, line);
  EXPECT_EQ(line, "\t-------------            \t --------------\t         ----------");
  std::set<std::string> rows;
  std::regex row("\t(\\S+) *\t +(\\d+)\t +\\d+\\.\\d{4} sec");
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    std::smatch m;
    EXPECT_TRUE(std::regex_match(line, m, row)) << line;
    if (!m.empty()) rows.insert(m[1]);
  }
  return rows;
}

}  // namespace

TEST(TraceLog, LinesFollowTheCallDepthAndStatisticsListOnlyCalledRows) {
  ScratchDir dir;
  dir.WriteIni("[Vorquay Server - trace]\nLogfile=" + dir.File("bw.log") + "\nLogtiming=1\nLogLevel=\n");
  std::time_t before = std::time(nullptr);
  ZRDS_HDRV d = zrdsplInitial("trace");
  std::time_t after = std::time(nullptr);
  ASSERT_NE(d, nullptr);
  char buf[64];
  ZRDS_ID ids[] = {11, 0};
  ZRDS_RESULT results[1];
  EXPECT_EQ(zrdsplSetOptions(d, 0, 3), 0);
  EXPECT_EQ(zrdsplGetDBInfo(d, 0, "a", "b", "c", buf, 6, nullptr, 0), 0);
  EXPECT_EQ(zrdsplSetError(d, 0, 43), 0);
  EXPECT_EQ(zrdsplGetError(d, 0), 43);
  EXPECT_EQ(zrdsplExplain(d, 0, buf, sizeof buf), 0);
  EXPECT_EQ(zrdsplQuery(d, 1, ids, results), 3);  // nests a cell query one level deeper
  EXPECT_EQ(zrdsplFinal(d), 0);
  EXPECT_FALSE(zrdsplLogIsOpen());

  EXPECT_EQ(Body(FindLog(dir, before, after)),
            "\n==== zrdsplInitial\n"
            "\n==== zrdsplSetOptions OPTIONS 3\n\n"
            "\n\n==== zrdsplGetDBInfo\n"
            "\n==== zrdsplSetError\n"
            "\n\n==== zrdsplGetError\n"
            "\n==== zrdsplExplain\n"
            "\n==== zrdsplQuery c1\n"
            "\n\t==== zrdsplVQuery c1\n"
            "\n*E* Failure in zrdsplQuery."
            "\n==== zrdsplFinal\n");
  EXPECT_EQ(StatisticsRows(ReadFile(dir.File("logtime.txt"))),
            (std::set<std::string>{"ZRDSPLGetDbInfo", "ZRDSPLSetError", "ZRDSPLGetError", "ZRDSPLExplain",
                                   "ZRDSPLVquery"}));
}

TEST(TraceLog, LogLevelSelectsClassesButErrorsAlwaysShow) {
  struct Case {
    const char *level;
    bool startup, lists;
  } cases[] = {{"", true, true}, {"0", false, false}, {"1", true, false}, {"512", false, true}};
  for (const Case &c : cases) {
    ScratchDir dir;
    dir.WriteIni("[Vorquay Server - lvl]\nLogfile=" + dir.File("bw.log") + "\nLogLevel=" + c.level + "\n");
    ZRDS_HDRV d = zrdsplInitial("lvl");
    ASSERT_NE(d, nullptr);
    zrdsplSetError(d, 0, 83);
    zrdsplExtractSubcubeEx(d, 0, nullptr, nullptr, 0);
    zrdsplFinal(d);
    auto names = dir.FilesStartingWith("bw_");
    ASSERT_EQ(names.size(), 1u) << c.level;
    std::string log = ReadFile(dir.File(names[0]));
    EXPECT_EQ(log.find("==== zrdsplInitial") != std::string::npos, c.startup) << c.level;
    EXPECT_EQ(log.find("==== zrdsplSetError") != std::string::npos, c.lists) << c.level;
    EXPECT_NE(log.find("*E* Failure in zrdsplExtractSubcubeEx"), std::string::npos) << c.level;
    EXPECT_TRUE(dir.FilesStartingWith("logtime").empty()) << "no statistics without Logtiming";
  }
}

TEST(TraceLog, StaysOpenWhileAnyInstanceLives) {
  ScratchDir dir;
  dir.WriteIni("[Vorquay Server - two]\nLogfile=" + dir.File("bw.log") + "\n");
  ZRDS_HDRV a = zrdsplInitial("two");
  ZRDS_HDRV b = zrdsplInitial("two");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(zrdsplFinal(a), 0);
  EXPECT_TRUE(zrdsplLogIsOpen());
  zrdsplSetError(b, 0, 43);
  std::string path = zrdsplLogFilePath();
  EXPECT_EQ(zrdsplFinal(b), 0);
  EXPECT_FALSE(zrdsplLogIsOpen());
  std::string log = ReadFile(path);
  EXPECT_LT(log.find("==== zrdsplFinal"), log.find("==== zrdsplSetError"));
}

TEST(TraceLog, NoLogfileMeansNoLog) {
  ScratchDir dir;
  dir.WriteIni("[Vorquay Server - none]\nLogtiming=1\n");
  ZRDS_HDRV d = zrdsplInitial("none");
  ASSERT_NE(d, nullptr);
  EXPECT_FALSE(zrdsplLogIsOpen());
  EXPECT_EQ(zrdsplGetDLLList(d, 0, nullptr, 0), 0);
  EXPECT_EQ(zrdsplFinal(d), 0);
  // The statistics still go to a known folder: the program directory.
  EXPECT_NE(ReadFile(dir.File("logtime.txt")).find("ZRDSPLGetDllList"), std::string::npos);
}

TEST(TraceLog, TimedFileNameKeepsTheExtensionLast) {
  struct Case {
    const char *logfile, *prefix, *extension;
  } cases[] = {{"drv.log", "drv_", ".log"}, {"drv", "drv_", ""}, {"x.y/drv", "drv_", ""}, {"x.y\\drv.txt", "drv_", ".txt"}};
  for (const Case &c : cases) {
    ScratchDir dir;
    std::filesystem::create_directories(dir.File("x.y"));
    dir.WriteIni(std::string("[Vorquay Server - ext]\nLogfile=") + dir.File(c.logfile) + "\n");
    ZRDS_HDRV d = zrdsplInitial("ext");
    std::string path = zrdsplLogFilePath();
    zrdsplFinal(d);
    std::string name = std::filesystem::path(path).filename().string();
    EXPECT_TRUE(std::filesystem::exists(path)) << path;
    EXPECT_TRUE(std::regex_match(name, std::regex(std::string(c.prefix) + "\\d{6}" + c.extension))) << name;
  }
}

TEST(TraceLog, TimingLineCarriesTheElapsedSeconds) {
  ScratchDir dir;
  dir.WriteIni("[Vorquay Server - tim]\nLogfile=" + dir.File("bw.log") + "\nLogtiming=1\n");
  ZRDS_HDRV d = zrdsplInitial("tim");
  zrdsplStartClock();
  zrdsplLogTiming(1, "\t*T* c%d IDBSchemaRowset()", 1, 7);
  std::string path = zrdsplLogFilePath();
  zrdsplFinal(d);
  EXPECT_TRUE(std::regex_search(ReadFile(path), std::regex("\n\t\t\\*T\\* c7 IDBSchemaRowset\\(\\) \\[\\d+\\.\\d{6} sec\\]\n")));
}

TEST(TraceLog, SecretsAreMaskedInLoggedNames) {
  struct Case {
    const char *in, *out;
  } cases[] = {
      {"Data Source=srv;Password=top secret;User ID=me", "Data Source=srv;Password=****;User ID=me"},
      {"PROVIDER_STRING=UID=a;PWD=xyz", "PROVIDER_STRING=UID=a;PWD=****"},
      {"PROVIDER_STRING=PWD=xyz;CUBE=S", "PROVIDER_STRING=PWD=****;CUBE=S"},
      {"Passwd = a=b;DB User Password=c", "Passwd =****;DB User Password=****"},
      {"", ""},
      {"CUBE=Sales", "CUBE=Sales"},
      // A quoted value may hold the separator: none of it may show.
      {"Password=\"a;b\";User ID=me", "Password=****;User ID=me"},
      {"PROVIDER_STRING=Pwd='x;y;z';CUBE=S", "PROVIDER_STRING=Pwd=****;CUBE=S"},
      {"User=O'Brien;Password=x", "User=O'Brien;Password=****"},
      // Braced values, "}}" standing for "}", and quotes doubled inside.
      {"PWD={a;b};CUBE=S", "PWD=****;CUBE=S"},
      {"PWD={a}};b};CUBE=S", "PWD=****;CUBE=S"},
      {"Password='it''s;x';CUBE=S", "Password=****;CUBE=S"},
      {"PWD= \"never closed;CUBE=S", "PWD=****"},
      {"PWD=;CUBE=S", "PWD=****;CUBE=S"},
      // A quoted value of another keyword can hide a nested one.
      {"Extended Properties=\"DB User Password={x;y}\";CUBE=S", "Extended Properties=\"DB User Password=****;CUBE=S"},
      // Passwords inside commands.
      {"CREATE USER bob PASSWORD 'se''cr;et' ROLE x", "CREATE USER bob PASSWORD **** ROLE x"},
      {"ALTER USER bob IDENTIFIED BY s3cret;", "ALTER USER bob IDENTIFIED BY ****;"},
      {"ALTER LOGIN bob WITH PASSWORD = 'x;y'", "ALTER LOGIN bob WITH PASSWORD =****"},
      {"database attach SALES first ro s3cret", "database attach SALES first ro ****"},
      {"database attach SALES first ro ******", "database attach SALES first ro ******"},
      {"CUBE=Sales;Promotion=rollout", "CUBE=Sales;Promotion=rollout"},
  };
  for (const Case &c : cases) EXPECT_EQ(zrdsRedactSecrets(c.in), c.out) << c.in;
}

TEST(Settings, ReadFromTheDriversSectionOfTheProductIni) {
  ScratchDir dir;
  dir.WriteIni("; product settings\n[vorquay server - OLE DB for OLAP]\n  MeasureFormat = 0 \nPromptOn=1\n"
               "[Vorquay Server - other]\nPromptOn=7\n");
  char value[32];
  EXPECT_EQ(zrdsplGetIniValue("OLE DB for OLAP", "Prompt", value, sizeof value), 0);
  EXPECT_STREQ(value, "");
  EXPECT_EQ(zrdsplGetIniValue("OLE DB for OLAP", "PromptOn", value, sizeof value), 0);
  EXPECT_STREQ(value, "1");
  EXPECT_EQ(zrdsplGetIniValue("other", "PROMPTON", value, sizeof value), 0);
  EXPECT_STREQ(value, "7");
  char small[2];
  EXPECT_EQ(zrdsplGetIniValue("OLE DB for OLAP", "MeasureFormat", small, sizeof small), 0);
  EXPECT_STREQ(small, "0");
  EXPECT_EQ(zrdsplGetIniValue("missing", "PromptOn", value, sizeof value), 0);
  EXPECT_STREQ(value, "");
}
