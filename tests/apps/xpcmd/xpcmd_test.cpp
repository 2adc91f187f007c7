// xpcmd as a user runs it: the server's output and data blocks on standard
// output, a failing command in the exit status.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "progdir.h"

namespace {

struct Result {
  int status;
  std::string out;
};

Result Xpcmd(const std::string &arguments) {
  const std::string command = vqwin::ProgramDirectory() + "/xpcmd " + arguments + " 2>&1";
  FILE *pipe = popen(command.c_str(), "r");
  Result r{-1, {}};
  if (pipe == nullptr) return r;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) r.out += buffer;
  const int status = pclose(pipe);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
  EXPECT_NE(r.out.find("ERROR: NOPE is not a dimension.\n"), std::string::npos) << r.out;
  r = Xpcmd("../sales");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("xpcmd: ../sales: cannot attach the database"), std::string::npos) << r.out;
  EXPECT_EQ(Xpcmd("").status, 2);
  EXPECT_EQ(Xpcmd("--help").status, 0);
}

}  // namespace
