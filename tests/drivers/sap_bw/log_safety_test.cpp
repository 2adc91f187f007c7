// What the drivers' log files may hold and where they may be written: no
// planted secret reaches the trace log, and the log and statistics files
// are private, never written through a planted link, FIFO or folder.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "DriverTestEnv.h"
#include "PlantedSecrets.h"
#include "zrds/ZrdsLogFile.h"
#include "ZrdsplEntry.h"
#include "ZrdsplLog.h"

using driver_test::ReadFile;
using driver_test::ScratchDir;

namespace {

namespace fs = std::filesystem;

// Uses lstat, so a link reports its own mode and not its target's. The result still carries the
// file type bits, which callers mask off. If lstat fails, the expectation fails and the mode is 0.
mode_t ModeOf(const std::string &path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode;
}

// Mode "w" empties an existing file but leaves its permissions as they were. A failed assertion
// leaves only this helper; the calling test goes on.
void Write(const std::string &path, const std::string &text) {
  FILE *f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs(text.c_str(), f);
  std::fclose(f);
}

// umask 0 for the scope: the 0600 must come from the code, not the umask.
class NoUmask {
 public:
  // The umask belongs to the whole process, so the destructor puts the old one back, also when an
  // ASSERT leaves the test early.
  NoUmask() : old_(::umask(0)) {}
  ~NoUmask() { ::umask(old_); }

 private:
  mode_t old_;
};

}  // namespace

TEST(LogSafety, PlantedSecretsNeverReachTheTraceLog) {
  ScratchDir dir;
  dir.WriteIni("[Vorquay Server - sec]\nLogfile=" + dir.File("bw.log") + "\nLogtiming=1\n");
  ZRDS_HDRV d = zrdsplInitial("sec");
  ASSERT_NE(d, nullptr);
  // Without an open log the search for the secret below would find nothing and prove nothing.
  ASSERT_TRUE(zrdsplLogIsOpen());
  const auto planted = driver_test::PlantedTexts();
  for (const auto &p : planted) {
    // Every way a text reaches the log.
    zrdsplLogLine(1, ZRDSPL_LOG_ALWAYS, "*I* Connect using PROVIDER_STRING %s\n", p.text.c_str());
    zrdsplLogTabs(1, ZRDSPL_LOG_ALWAYS, "%s\n", p.text.c_str());
    zrdsplLogText("%s\n", p.text.c_str());
    zrdsplStartClock();
    zrdsplLogTiming(1, "\t*T* IDBInitialize(%s)", 1, p.text.c_str());
    zrdsplLogHResult(vqole::E_FAIL, p.text.c_str());
  }
  // The path is asked for while the instance still lives; the file is read after zrdsplFinal.
  std::string path = zrdsplLogFilePath();
  EXPECT_EQ(zrdsplFinal(d), 0);
  std::string log = ReadFile(path);
  EXPECT_EQ(log.find(driver_test::kPlantedSecret), std::string::npos) << log;
  // The harmless part of each text must still be there, so dropping whole lines does not pass as
  // hiding the secret.
  for (const auto &p : planted) EXPECT_NE(log.find(p.clear), std::string::npos) << p.clear;
}

TEST(LogSafety, TraceLogAndStatisticsArePrivate) {
  NoUmask mask;
  ScratchDir dir;
  dir.WriteIni("[Vorquay Server - own]\nLogfile=" + dir.File("bw.log") + "\nLogtiming=1\n");
  ZRDS_HDRV d = zrdsplInitial("own");
  ASSERT_NE(d, nullptr);
  std::string path = zrdsplLogFilePath();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(zrdsplGetDLLList(d, 0, nullptr, 0), 0);
  EXPECT_EQ(zrdsplFinal(d), 0);
  // The mask drops the file type and keeps the setuid, setgid and sticky bits with the
  // permissions: 0100600 & 07777 is 0600.
  EXPECT_EQ(ModeOf(path) & 07777, 0600u);
  EXPECT_EQ(ModeOf(dir.File("logtime.txt")) & 07777, 0600u);
}

TEST(LogSafety, StatisticsAreNotWrittenThroughALink) {
  ScratchDir dir;
  Write(dir.File("victim"), "keep me");
  // Planted before zrdsplInitial, so the link is already there whenever the driver first opens the
  // name.
  fs::create_symlink(dir.File("victim"), dir.File("logtime.txt"));
  dir.WriteIni("[Vorquay Server - lnk]\nLogfile=" + dir.File("bw.log") + "\nLogtiming=1\n");
  ZRDS_HDRV d = zrdsplInitial("lnk");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(zrdsplGetDLLList(d, 0, nullptr, 0), 0);
  EXPECT_EQ(zrdsplFinal(d), 0);
  EXPECT_EQ(ReadFile(dir.File("victim")), "keep me");
  // The link must be neither followed nor replaced by a regular file.
  EXPECT_TRUE(fs::is_symlink(dir.File("logtime.txt")));
}

// The opening rule itself, for every kind of thing that can sit at the name.
TEST(LogSafety, OnlyRegularFilesAreOpened) {
  NoUmask mask;
  ScratchDir dir;
  const std::string victim = dir.File("victim");
  struct Case {
    const char *what;
    ZrdsLogMode mode;
    std::function<void(const std::string &)> plant;  // puts something at the name
    bool opens;
    const char *after;  // what the name then holds as text (regular files only)
  } cases[] = {
      {"nothing", ZrdsLogMode::Truncate, [](const std::string &) {}, true, "new"},
      {"a file", ZrdsLogMode::Truncate, [](const std::string &n) { Write(n, "old"); ::chmod(n.c_str(), 0644); }, true,
       "new"},
      {"a file to append to", ZrdsLogMode::Append,
       [](const std::string &n) { Write(n, "old"); ::chmod(n.c_str(), 0644); }, true, "oldnew"},
      {"a link to a file", ZrdsLogMode::Truncate,
       [&](const std::string &n) { fs::create_symlink(victim, n); }, false, nullptr},
      {"a link to a file, appending", ZrdsLogMode::Append,
       [&](const std::string &n) { fs::create_symlink(victim, n); }, false, nullptr},
      {"a dangling link", ZrdsLogMode::Truncate,
       [&](const std::string &n) { fs::create_symlink(dir.File("nowhere"), n); }, false, nullptr},
      {"a FIFO", ZrdsLogMode::Truncate, [](const std::string &n) { ::mkfifo(n.c_str(), 0600); }, false, nullptr},
      {"a folder", ZrdsLogMode::Truncate, [](const std::string &n) { fs::create_directory(n); }, false, nullptr},
  };
  int i = 0;
  for (const Case &c : cases) {
    // Fresh content and mode for each round, so damage done in one case is not reported again by
    // the next.
    Write(victim, "keep me");
    ::chmod(victim.c_str(), 0644);
    const std::string name = dir.File("log" + std::to_string(i++));
    c.plant(name);
    const fs::file_type before = fs::symlink_status(name).type();
    // A plain blocking open for writing would hang on the FIFO case, which has no reader.
    FILE *f = zrdsOpenLogFile(name, c.mode);
    EXPECT_EQ(f != nullptr, c.opens) << c.what;
    if (f) {
      std::fputs("new", f);
      std::fclose(f);
      EXPECT_EQ(ReadFile(name), c.after) << c.what;
      // The planted files start at 0644, so 0600 here shows that opening an existing file tightens
      // its mode too.
      EXPECT_EQ(ModeOf(name) & 07777, 0600u) << c.what;
    } else {
      EXPECT_EQ(fs::symlink_status(name).type(), before) << c.what;
    }
    // Checked after refusals as well: an open could empty the target or change its mode first and
    // return null afterwards.
    EXPECT_EQ(ReadFile(victim), "keep me") << c.what;
    EXPECT_EQ(ModeOf(victim) & 07777, 0644u) << c.what;
    // Opening a dangling link with creation allowed would make its target.
    EXPECT_FALSE(fs::exists(dir.File("nowhere"))) << c.what;
  }
}

TEST(LogSafety, AFifoWithAReaderIsNotWrittenTo) {
  ScratchDir dir;
  const std::string name = dir.File("fifo.log");
  ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
  // O_NONBLOCK lets the read end open without a writer. With a reader present even a non-blocking
  // open for writing succeeds, so the refusals below cannot come from a missing reader.
  int reader = ::open(name.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(zrdsOpenLogFile(name, ZrdsLogMode::Truncate), nullptr);
  EXPECT_EQ(zrdsOpenLogFile(name, ZrdsLogMode::Append), nullptr);
  ::close(reader);
  EXPECT_EQ(fs::symlink_status(name).type(), fs::file_type::fifo);
}
