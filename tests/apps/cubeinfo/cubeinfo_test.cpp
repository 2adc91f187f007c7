// cubeinfo's cell options as a user meets them: a request over the sample
// cube, and every kind of wrong input answered on standard error with exit 1.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "CubeDb.h"
#include "progdir.h"

namespace {

struct Outcome {
  int status;
  std::string out, err;
};

std::string Slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Runs cubeinfo with the arguments (single-quoted for the shell).
Outcome Cubeinfo(const std::vector<std::string> &args) {
  std::string dir = std::filesystem::temp_directory_path() / ("vq-cubeinfo-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::string command = "'" + vqwin::ProgramDirectory() + "/cubeinfo'";
  for (const std::string &a : args) command += " '" + a + "'";
  command += " >'" + dir + "/out' 2>'" + dir + "/err'";
  int status = std::system(command.c_str());
  Outcome r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(dir + "/out"), Slurp(dir + "/err")};
  std::filesystem::remove_all(dir);
  return r;
}

std::string Hex(DWORD v) {
  char text[16];
  std::snprintf(text, sizeof text, "%02x%02x%02x%02x", v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF, v >> 24);
  return text;
}

TEST(CubeinfoCells, RunsACellRequestOverTheSampleCube) {
  CubeDb db(vqwin::ProgramDirectory() + "/data/cubes/sales.mdc");
  DWORD france = db.Id("France"), quantity = db.Id("Quantity");
  // The whole cube's revenue, then France's quantity, as a user types them.
  Outcome r = Cubeinfo({"--xquery", "1b 01  1c " + Hex(france) + " 1c " + Hex(quantity) + " 1b 01"});
  ASSERT_EQ(r.status, 0) << r.err;
  char want[256];
  std::snprintf(want, sizeof want,
                "cell 1: status 1, flags 0x00, kind 3, scale 0, value %.17g\n"
                "cell 2: status 1, flags 0x00, kind 1, scale 0, value %.17g\n",
                db.Value("SELECT sum(revenue) FROM facts"),
                db.Value("SELECT sum(quantity) FROM facts WHERE country = " + std::to_string(france)));
  EXPECT_EQ(r.out, want);
  EXPECT_EQ(r.err, "");

  std::string context = std::to_string(db.Id("2024")) + "," + std::to_string(db.Id("All products")) + "," +
                        std::to_string(db.Id("All regions")) + "," + std::to_string(db.Id("All channels")) + "," +
                        std::to_string(db.Id("Margin %"));
  r = Cubeinfo({"--context", context, "--cell-format", std::to_string(france), "--xquery", "1b01"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("flags 0x04"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("cell format: category " + std::to_string(db.Id("Margin %")) + " \"Margin %\""),
            std::string::npos)
      << r.out;
}

TEST(CubeinfoCells, WrongInputIsExplained) {
  // Usage errors give 2, what the data server refuses 1; each message
  // names the program, and the cube where one is open.
  const struct {
    std::vector<std::string> args;
    int status;
    const char *error;
  } cases[] = {
      {{"--xquery", "1b0"}, 2, "cubeinfo: --xquery: '1b0' is not an even number of hexadecimal digits"},
      {{"--xquery", "1b 0g"}, 2, "is not an even number of hexadecimal digits"},
      {{"--xquery"}, 2, "cubeinfo: option '--xquery' needs a value"},
      {{"--context", "1000,,3", "--xquery", "1b01"}, 2, "--context: '1000,,3' is not a list of category ids"},
      {{"--cell-format", "12a"}, 2, "--cell-format: '12a' is not a list of category ids"},
      {{"--context", "1,2,3,4,5", "--xquery", "1b01"}, 1, "context entry 1 (1) is not a category of dimension 10"},
      {{"--xquery", "1c 7f969800 1b 1b 01"}, 1, "cell 1, byte 7: the program leaves 2 values, not one"},
      {{"--xquery", "1b 01 ff"}, 1, "cell 2, byte 2: unknown opcode 0xFF"},
      {{"--xquery", "1c 01"}, 1, "the operand of 28 is cut off"},
      {{"--bogus"}, 2, "cubeinfo: unknown option '--bogus'"},
      {{"no-such-cube", "--xquery", "1b01"}, 1, "cubeinfo: no-such-cube: open failed"},
  };
  for (const auto &c : cases) {
    Outcome r = Cubeinfo(c.args);
    EXPECT_EQ(r.status, c.status) << c.args[0];
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "") << c.args[0];
  }
  Outcome help = Cubeinfo({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: cubeinfo [--context ID,ID,...] [--xquery HEX]", 0), 0u);
}

// The sample cubes answered through the drivers open with what the build
// puts beside the programs, and with nothing written by hand.
TEST(CubeinfoDrivers, SampleDriverCubesOpenWithTheBuildsSettings) {
  for (const char *cube : {"sales-express", "sales-odbo"}) {
    Outcome r = Cubeinfo({cube});
    EXPECT_EQ(r.status, 0) << cube << ": " << r.err;
    EXPECT_NE(r.out.find("Dimensions:"), std::string::npos) << cube << ": " << r.out;
    EXPECT_EQ(r.err, "") << cube;
  }
}

}  // namespace
