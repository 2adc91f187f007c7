// xpcmd as a user runs it: the server's output and data blocks on standard
// output, a failing command in the exit status.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "progdir.h"

namespace {

struct Result {
  int status;
  std::string out;  // standard output, and standard error when merged
  std::string err;  // standard error when kept apart
};

// xpcmd ARGUMENTS, its standard error merged into its output or kept apart.
Result Xpcmd(const std::string &arguments, bool apart = false) {
  // One file a process: the tests run side by side.
  const std::string errors = testing::TempDir() + "xpcmd_stderr_" + std::to_string(::getpid()) + ".txt";
  const std::string command =
      vqwin::ProgramDirectory() + "/xpcmd " + arguments + (apart ? " 2>" + errors : std::string(" 2>&1"));
  FILE *pipe = popen(command.c_str(), "r");
  Result r{-1, {}, {}};
  if (pipe == nullptr) return r;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) r.out += buffer;
  const int status = pclose(pipe);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (apart) {
    if (FILE *f = std::fopen(errors.c_str(), "r")) {
      while (std::fgets(buffer, sizeof buffer, f) != nullptr) r.err += buffer;
      std::fclose(f);
    }
    std::remove(errors.c_str());
  }
  return r;
}

TEST(Xpcmd, RunsCommandsAndPrintsBlocks) {
  Result r = Xpcmd("sales \"limit CHANNEL to 'Online' 'Retail'; limit COUNTRY to 'Brazil'\" "
                   "\"FETCH TOTAL(QUANTITY CHANNEL) USING <CHANNEL>\"");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("== FETCH TOTAL(QUANTITY CHANNEL) USING <CHANNEL>\n-- block 1: CHANNEL(2) 1 field\n"
                       "Online : NA\nRetail : "),
            std::string::npos)
      << r.out;
}

TEST(Xpcmd, FailuresShowInTheExitStatus) {
  Result r = Xpcmd("sales \"limit NOPE to all\"");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("xpcmd: NOPE is not a dimension.\n"), std::string::npos) << r.out;
  r = Xpcmd("../sales");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("xpcmd: ../sales: cannot attach the database"), std::string::npos) << r.out;
  EXPECT_EQ(Xpcmd("").status, 2);
  EXPECT_EQ(Xpcmd("--help").status, 0);
}

// As every host's: the reason of a failure on standard error, what the
// statements before it printed on standard output.
TEST(Xpcmd, FailureReasonsGoToStandardError) {
  struct Case {
    const char *arguments, *out, *err;
  } cases[] = {
      {"sales \"show 1; limit NOPE to all; show 2\" \"show 3\"",
       "== show 1; limit NOPE to all; show 2\n1\n== show 3\n3\n", "xpcmd: NOPE is not a dimension.\n"},
      {"sales \"show 'a\"", "== show 'a\n", "xpcmd: A quoted text is not closed.\n"},
      {"../sales", "",
       "xpcmd: ../sales: cannot attach the database: Database ../sales is not on the database search path.\n"},
  };
  for (const Case &c : cases) {
    Result r = Xpcmd(c.arguments, true);
    EXPECT_EQ(r.status, 1) << c.arguments;
    EXPECT_EQ(r.out, c.out) << c.arguments;
    EXPECT_EQ(r.err, c.err) << c.arguments;
  }
}

}  // namespace

// A command that gives a password (a database's, to ATTACH) is echoed with
// the password masked, whatever the server answers.
TEST(Xpcmd, TheEchoMasksAPassword) {
  for (const char *command : {"database attach 'sales' first ro 'hunter2'", "DATABASE ATTACH sales FIRST RO hunter2",
                              "database attach sales hunter2", "database attach 'sales' 'hunter2' first"}) {
    Result r = Xpcmd(std::string("sales \"") + command + "\"", true);
    EXPECT_NE(r.out.find("== "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("****"), std::string::npos) << r.out;
    EXPECT_EQ((r.out + r.err).find("hunter2"), std::string::npos) << r.out << r.err;
  }
}
