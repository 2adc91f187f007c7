// zrconvert as a user meets it: help, usage errors, missing operands and a
// real report while the converter cannot load reports yet.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "progdir.h"

namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

struct Outcome {
  int status;
  std::string out, err;
};

class Zrconvert : public testing::Test {
 protected:
  void SetUp() override {
    m_dir = fs::temp_directory_path() / ("vq-zrconvert-" + std::to_string(getpid()));
    fs::create_directories(m_dir);
    m_source = (m_dir / "in.zrx").string();
    m_dest = (m_dir / "out.zrx").string();
    std::ofstream(m_source) << "<?xml version=\"1.0\"?><Document/>";
  }
  void TearDown() override { fs::remove_all(m_dir); }

  // Runs the program with the arguments, standard input from stdinText.
  Outcome Exec(const std::vector<std::string> &args, const std::string &stdinText = "") {
    fs::path in = m_dir / "stdin", out = m_dir / "stdout", err = m_dir / "stderr";
    std::ofstream(in) << stdinText;
    pid_t pid = fork();
    if (pid == 0) {
      std::vector<char *> argv;
      std::string program = vqwin::ProgramDirectory() + "/zrconvert";
      argv.push_back(program.data());
      std::vector<std::string> copy = args;
      for (std::string &a : copy) argv.push_back(a.data());
      argv.push_back(nullptr);
      if (!freopen(in.c_str(), "r", stdin) || !freopen(out.c_str(), "w", stdout) ||
          !freopen(err.c_str(), "w", stderr))
        _exit(127);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(out), Slurp(err)};
  }

  fs::path m_dir;
  std::string m_source, m_dest;
};

TEST_F(Zrconvert, HelpGoesToStandardOutput) {
  Outcome r = Exec({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("Usage: zrconvert [--cube NAME] [--mode reporter|explorer]", 0), 0u) << r.out;
  EXPECT_EQ(r.err, "");
}

TEST_F(Zrconvert, UsageErrorsTouchNothing) {
  std::ofstream(m_dir / "pw") << "secret\n";
  const std::string pw = (m_dir / "pw").string();
  const std::vector<std::vector<std::string>> cases = {
      {"--bogus", m_source, m_dest},
      {"--mode", "sideways", m_source, m_dest},
      {"--mode", "Reporter", m_source, m_dest},
      {m_source, m_dest, "extra"},
      {m_source, m_dest, "--cube"},
      {"--user", "ann", m_source, m_dest},
      {"--password-file", pw, m_source, m_dest},
      {"--password", "secret", m_source, m_dest},
  };
  for (const auto &args : cases) {
    Outcome r = Exec(args);
    std::string what = args[0] + " " + args[1];
    EXPECT_EQ(r.status, 64) << what;
    EXPECT_EQ(r.out, "") << what;
    EXPECT_NE(r.err.find("Usage: zrconvert"), std::string::npos) << what;
    EXPECT_EQ(r.err.find("secret"), std::string::npos) << what;
    EXPECT_FALSE(fs::exists(m_dest)) << what;
  }
}

TEST_F(Zrconvert, MissingOperandsAnswerTheConvertersCodes) {
  Outcome none = Exec({});
  EXPECT_EQ(none.status, 2);
  EXPECT_NE(none.err.find("no source"), std::string::npos) << none.err;
  Outcome one = Exec({m_source});
  EXPECT_EQ(one.status, 3);
  EXPECT_NE(one.err.find("no destination"), std::string::npos) << one.err;
}

TEST_F(Zrconvert, ReportsCannotBeLoadedYetAndTheDestinationStaysAsItWas) {
  std::ofstream(m_dest) << "previous";
  std::ofstream(m_dir / "pw") << "s3cret pass\r\n";
  const std::vector<std::vector<std::string>> cases = {
      {"--cube", "sales", m_source, m_dest},
      {"--mode", "explorer", m_source, m_dest},
      {"--user", "ann", "--password-file", (m_dir / "pw").string(), m_source, m_dest},
      {"--user", "ann", "--password-file", "-", m_source, m_dest},
  };
  for (const auto &args : cases) {
    Outcome r = Exec(args, "s3cret pass\n");
    EXPECT_EQ(r.status, 6) << args[0];
    EXPECT_EQ(r.err.rfind("Unable to Convert File. Report documents are not available yet", 0), 0u) << r.err;
    EXPECT_EQ(r.err.find("s3cret"), std::string::npos) << "the password is never shown";
    EXPECT_EQ(r.out.find("s3cret"), std::string::npos);
    EXPECT_EQ(Slurp(m_dest), "previous") << args[0];
  }
}

TEST_F(Zrconvert, UnreadablePasswordFileIsRefusedBeforeAnyConversion) {
  Outcome r = Exec({"--user", "ann", "--password-file", (m_dir / "missing").string(), m_source, m_dest});
  EXPECT_EQ(r.status, 66);
  EXPECT_NE(r.err.find("cannot read the password file"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("Unable to Convert File"), std::string::npos);
  EXPECT_FALSE(fs::exists(m_dest));
}

}  // namespace
