// zrconvert as a user meets it: help, usage errors, missing operands and a
// the sample reports converted both ways and back, and bad sources.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <cctype>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "ReportElements.h"
#include "progdir.h"
#include "save_destinations.h"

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

  // Runs the program with the arguments, standard input from stdinText; its
  // files may not grow past fileLimit bytes, and a run that does not end
  // within a minute is ended (status -1).
  Outcome Exec(const std::vector<std::string> &args, const std::string &stdinText = "",
               rlim_t fileLimit = RLIM_INFINITY) {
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
      // The signal a write past the limit raises keeps its default: the
      // program itself must turn it into a failed write.
      signal(SIGXFSZ, SIG_DFL);
      const rlimit limit{fileLimit, fileLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
      alarm(60);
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
  EXPECT_EQ(r.out.rfind("usage: zrconvert [--cube NAME] [--mode reporter|explorer]", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("Exit status: 0 converted"), std::string::npos) << r.out;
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
    EXPECT_EQ(r.status, 2) << what;
    EXPECT_EQ(r.out, "") << what;
    EXPECT_EQ(r.err.rfind("zrconvert: ", 0), 0u) << what;
    EXPECT_NE(r.err.find("Try 'zrconvert --help'"), std::string::npos) << what;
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

TEST_F(Zrconvert, AFailedLoadLeavesTheDestinationAsItWas) {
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
    EXPECT_EQ(r.err.rfind("zrconvert: " + m_source + ": Unable to Convert File. ZRX Load Error : The file " + m_source +
                              " is not a valid zrx report. The section VorquayReport could not be located.\n",
                          0),
              0u)
        << r.err;
    EXPECT_EQ(r.err.find("s3cret"), std::string::npos) << "the password is never shown";
    EXPECT_EQ(r.out.find("s3cret"), std::string::npos);
    EXPECT_EQ(Slurp(m_dest), "previous") << args[0];
  }
}

// One report of the conversion table: a sample beside the program, or a
// fixture of the tests' data, whose layout token the harness replaces.
struct ReportCase {
  const char *name;
  bool fixture;
  // An explorer report whose layout comes back as it was. The explorer
  // sample is not: it carries queries whose dimension indexes and level ids
  // the writer numbers afresh, which the layout comparison does not map.
  bool keepsLayout;
};

std::ostream &operator<<(std::ostream &out, const ReportCase &c) { return out << c.name; }

// A copy of the report with every element and attribute name that starts
// with a digit prefixed by "_": the format keeps such names, XML does not
// allow them, so xmllint reads the copy.
std::string LintableCopy(const std::string &path) {
  std::string text = Slurp(path);
  text = std::regex_replace(text, std::regex("<(/?)([0-9])"), "<$1_$2");
  text = std::regex_replace(text, std::regex("(\\s)([0-9][\\w.-]*=\")"), "$1_$2");
  std::string copy = path + ".lint";
  std::ofstream(copy, std::ios::binary) << text;
  return copy;
}

bool IsExplorer(const std::string &path) { return Slurp(path).find("NestGroup RefId") != std::string::npos; }

class ZrconvertReports : public Zrconvert, public testing::WithParamInterface<ReportCase> {
 protected:
  // The report as zrconvert reads it.
  std::string Source() {
    const ReportCase &c = GetParam();
    if (!c.fixture) return vqwin::ProgramDirectory() + "/data/reports/" + c.name + ".zrx";
    std::string text = Slurp(std::string(VQ_TEST_DATA_DIR) + "/reports/" + c.name + ".zrx");
    const std::string token = "@REPORT_LAYOUT@";
    for (size_t at = text.find(token); at != std::string::npos; at = text.find(token, at))
      text.replace(at, token.size(), kReportLayoutElement);
    std::string path = (m_dir / (std::string(c.name) + ".zrx")).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
};

// Runs the cube checker (sqlite3 over the cube file) with the arguments:
// its output, and whether it succeeded.
std::pair<std::string, bool> RunCubeChecker(const std::vector<std::string> &args) {
  std::string command = std::string(VQ_PYTHON) + " " + VQ_CHECK_CONVERSION + " " + vqwin::ProgramDirectory() +
                        "/data/cubes/sales.mdc " + kReportLayoutElement;
  for (const std::string &a : args) command += " '" + a + "'";
  FILE *pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return {"cannot run " + command, false};
  std::string out;
  char buffer[512];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  bool ok = pclose(pipe) == 0;
  if (!ok && out.empty()) out = "failed: " + command;
  return {out, ok};
}

// The cube-side checks of a written report: empty when it passes, else what
// is wrong.
std::string CheckAgainstCube(const std::vector<std::string> &args) {
  auto [out, ok] = RunCubeChecker(args);
  return ok ? "" : out;
}

// The cube's id of a category named in a dimension; empty when there is none.
std::string CubeId(const std::string &dimension, const std::string &name) {
  auto [out, ok] = RunCubeChecker({"id", dimension, name});
  if (!ok) return "";
  while (!out.empty() && !std::isdigit(static_cast<unsigned char>(out.back()))) out.pop_back();
  return out;
}

// Each report converted to the other mode and back, twice. Every output is
// well-formed XML and holds the cube's ids; a report switched to reporter
// lists the members the cube gives its explorer groups; one switched to
// explorer has one group per dimension and a lean category pool; and an
// output taken there and back again is written byte for byte the same.
TEST_P(ZrconvertReports, ConvertBothWaysAndSettle) {
  const ReportCase &c = GetParam();
  fs::create_directories(m_dir / "first");
  fs::create_directories(m_dir / "again");
  std::string files[5] = {Source()};
  const bool explorer = IsExplorer(files[0]);
  for (int i = 1; i < 5; ++i) {
    // The second round writes under the first round's names, so that even
    // the TITLE must come out the same.
    files[i] = (m_dir / (i < 3 ? "first" : "again") / (std::string(c.name) + std::to_string(i < 3 ? i : i - 2) + ".zrx")).string();
    Outcome r = Exec({files[i - 1], files[i]});
    ASSERT_EQ(r.status, 0) << "step " << i << ": " << r.err;
    std::string text = Slurp(files[i]);
    EXPECT_NE(text.find("<TITLE>" + fs::path(files[i]).filename().string() + "</TITLE>"), std::string::npos);
    EXPECT_EQ(std::system(("xmllint --noout '" + LintableCopy(files[i]) + "'").c_str()), 0) << files[i];
    EXPECT_EQ(CheckAgainstCube({"ids", files[i]}), "") << "step " << i;
    // A report without axes shows its mode nowhere.
    if (text.find("<NestGroup") != std::string::npos) {
      EXPECT_EQ(IsExplorer(files[i]), i % 2 == 0 ? explorer : !explorer) << "step " << i;
    }
    if (IsExplorer(files[i])) {
      EXPECT_EQ(CheckAgainstCube({"explorer", files[i]}), "") << "step " << i;
    }
  }
  if (explorer) {
    EXPECT_EQ(CheckAgainstCube({"members", files[0], files[1]}), "");
  }
  // An output taken there and back comes out byte for byte as it went in.
  EXPECT_EQ(Slurp(files[4]), Slurp(files[2]));
  // Switched and switched back, an explorer report keeps its layout element
  // (ids are numbered afresh on saving, so they are compared by name); a
  // reporter report's own member lists do not survive explorer mode.
  if (c.keepsLayout) {
    std::string diff = (m_dir / "layout.diff").string();
    std::string compare = std::string(VQ_PYTHON) + " " + VQ_COMPARE_SUBTREE + " --by-name " + files[0] + " " +
                          files[2] + " " + kReportLayoutElement + " > " + diff;
    EXPECT_EQ(std::system(compare.c_str()), 0) << Slurp(diff);
  }
  // Asking for the mode the report is in leaves the destination alone.
  std::ofstream(m_dest) << "previous";
  Outcome same = Exec({"--mode", explorer ? "explorer" : "reporter", files[4], m_dest});
  EXPECT_EQ(same.status, 0) << same.err;
  EXPECT_EQ(Slurp(m_dest), "previous");
}

INSTANTIATE_TEST_SUITE_P(Reports, ZrconvertReports,
                         testing::Values(ReportCase{"explorer", false, false}, ReportCase{"explorer-other", false, false},
                                         ReportCase{"reporter", false, false}, ReportCase{"deployment", false, false},
                                         ReportCase{"pageinfo", false, false}, ReportCase{"textframes", false, false},
                                         ReportCase{"formats", false, false}, ReportCase{"zero-suppression", false, false},
                                         ReportCase{"axes_reporter", true, false},
                                         ReportCase{"axes_roundtrip", true, false},
                                         ReportCase{"exceptions_grid", true, false},
                                         ReportCase{"focused_measure_group", true, false},
                                         ReportCase{"names", true, false},
                                         ReportCase{"explorer_layout", true, true}),
                         [](const testing::TestParamInfo<ReportCase> &info) {
                           std::string name = info.param.name;
                           for (char &ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

// Zero suppression picks rows and columns by their values; without it the
// explorer sample's groups, switched to reporter, list exactly the members
// the cube's relations give them.
TEST_F(Zrconvert, AnExplorerReportSwitchedToReporterListsTheCubesMembers) {
  std::string text = Slurp(vqwin::ProgramDirectory() + "/data/reports/explorer.zrx");
  const std::string suppression = " Suppression=\"zero\"";
  size_t at = text.find(suppression);
  ASSERT_NE(at, std::string::npos);
  std::ofstream(m_source, std::ios::binary) << text.erase(at, suppression.size());
  ASSERT_EQ(Exec({"--mode", "reporter", m_source, m_dest}).status, 0);
  EXPECT_EQ(CheckAgainstCube({"members", m_source, m_dest}), "");
}

// Saved display currencies survive both ways: a code saved in lower case
// comes back as the data server spells it, a measure left at the default
// currency writes nothing.
TEST_F(Zrconvert, DisplayCurrenciesSurviveBothWays) {
  std::string text = Slurp(vqwin::ProgramDirectory() + "/data/reports/reporter.zrx");
  // The sample's own Currency element gives way to the test's.
  std::smatch currency;
  ASSERT_TRUE(std::regex_search(text, currency, std::regex("<Currency>[\\s\\S]*?</Currency>")));
  const size_t at = currency.position(0), length = currency.length(0);
  // The sample's saved ids are not the cube's: the written one must be.
  auto savedId = [&](const char *name) {
    std::smatch m;
    std::regex pool(std::string("ZRDSID CatId=\"([0-9]+)\" DimIdx=\"[0-9]+\" Code=\"") + name + "\"");
    return std::regex_search(text, m, pool) ? m[1].str() : std::string();
  };
  const std::string savedRevenue = savedId("Revenue"), savedCost = savedId("Cost");
  const std::string revenue = CubeId("Measures", "Revenue");
  ASSERT_FALSE(savedRevenue.empty() || savedCost.empty() || revenue.empty());
  ASSERT_NE(savedRevenue, revenue);
  text.replace(at, length,
               "<Currency><CurrencyInfo Currency=\"eur\" RefId=\"" + savedRevenue + "\"/><CurrencyInfo Currency=\"USD\" RefId=\"" +
                   savedCost + "\"/></Currency>");
  std::ofstream(m_source, std::ios::binary) << text;
  std::string there = (m_dir / "there.zrx").string(), back = (m_dir / "back.zrx").string();
  ASSERT_EQ(Exec({m_source, there}).status, 0);
  ASSERT_EQ(Exec({there, back}).status, 0);
  for (const std::string &file : {there, back}) {
    std::string written = std::regex_replace(Slurp(file), std::regex(">\\s+<"), "><");
    EXPECT_NE(written.find("<Currency><CurrencyInfo Currency=\"EUR\" RefId=\"" + revenue + "\"/></Currency>"),
              std::string::npos)
        << written;
    EXPECT_EQ(CheckAgainstCube({"ids", file}), "");
  }
}

TEST_F(Zrconvert, BadSourcesExitSixWithTheirTexts) {
  const std::string good = Slurp(vqwin::ProgramDirectory() + "/data/reports/explorer.zrx");
  std::string garbage(2 << 20, 'x');
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = char((i * 2654435761u) >> 13);
  const std::string invalid = " is not a valid zrx report. Line ";
  struct Case {
    const char *name;
    std::string text;
    std::string expected;  // after "The file <path>"; empty: the open error
  } cases[] = {
      {"empty", "", invalid},
      {"truncated", good.substr(0, good.size() - 40), invalid},
      {"text", "plain words", invalid},
      {"garbage", garbage, invalid},
      {"nodoc", "<?xml version=\"1.0\"?><Other/>", " is not a valid zrx report. The section Document could not be located.\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string src = (m_dir / c.name).string();
    std::ofstream(src, std::ios::binary) << c.text;
    std::ofstream(m_dest) << "previous";
    Outcome r = Exec({"--mode", "reporter", src, m_dest});
    EXPECT_EQ(r.status, 6);
    EXPECT_EQ(r.err.rfind("zrconvert: " + src + ": Unable to Convert File. ZRX Load Error : The file " + src + c.expected, 0),
              0u)
        << r.err;
    EXPECT_EQ(Slurp(m_dest), "previous");
  }
  for (const std::string &src : {m_dir.string(), (m_dir / "missing.zrx").string()}) {
    Outcome r = Exec({"--mode", "reporter", src, m_dest});
    EXPECT_EQ(r.status, 6) << src;
    EXPECT_EQ(r.err.rfind("zrconvert: " + src + ": Unable to Convert File. ZRX Load Error : The file failed to open.\n", 0),
              0u)
        << r.err;
  }
  // A destination in a missing folder: the save error, naming it.
  const std::string explorer = vqwin::ProgramDirectory() + "/data/reports/explorer.zrx";
  const std::string missing = (m_dir / "no folder" / "out.zrx").string();
  Outcome r = Exec({"--mode", "reporter", explorer, missing});
  EXPECT_EQ(r.status, 6);
  EXPECT_EQ(r.err.rfind("zrconvert: " + explorer + ": Unable to Convert File. ZRX Save Error : The file creation/open failed. " +
                            missing + ": no such folder.\n",
                        0),
            0u)
      << r.err;
}

// A refusal names the line and column of the byte where the report stops
// being XML and what is wrong there; an end tag that closes nothing open
// names the element that is open and where it starts.
TEST_F(Zrconvert, ALoadRefusalNamesTheByteWhereTheReportStopsBeingXML) {
  const std::string good = Slurp(vqwin::ProgramDirectory() + "/data/reports/reporter.zrx");
  const std::string layout = kReportLayoutElement;
  auto where = [](const std::string &text, size_t offset) {
    const size_t lineStart = text.rfind('\n', offset - 1);
    return "line " + std::to_string(1 + std::count(text.begin(), text.begin() + long(offset), '\n')) + ", column " +
           std::to_string(offset - (lineStart == std::string::npos ? 0 : lineStart + 1) + 1);
  };
  struct Case {
    const char *name;
    std::string find, replace;
    size_t fault;  // in the replacement
    std::string reason;
  } cases[] = {
      {"an end tag one letter short", "</" + layout + ">", "</" + layout.substr(0, layout.size() - 1) + ">",
       layout.size() + 1, "an end tag </" + layout.substr(0, layout.size() - 1) +
                              "> that does not close the open element <" + layout + "> of "},
      {"a control character in the last end tag", "</Document>", "</Docu\x07ment>", 6,
       "a control character 0x07 in the name of an end tag"},
      {"a value without quotes", "Code=\"Revenue\"", "Code=Revenue", 5, "an attribute value without quotes"},
      {"a '>' in a value", "Code=\"Revenue\"", "Code=\"Rev>enue\"", 9, "a '>' in an attribute value"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const size_t at = c.find == "</Document>" ? good.rfind(c.find) : good.find(c.find);
    ASSERT_NE(at, std::string::npos);
    std::string text = good;
    text.replace(at, c.find.size(), c.replace);
    std::string reason = c.reason;
    if (reason.back() == ' ') reason += where(text, text.find("<" + layout + ">"));
    std::string place = where(text, at + c.fault);
    place[0] = 'L';
    const std::string src = (m_dir / "refused.zrx").string();
    std::ofstream(src, std::ios::binary) << text;
    std::ofstream(m_dest) << "previous";
    Outcome r = Exec({src, m_dest});
    EXPECT_EQ(r.status, 6);
    const std::string line = "zrconvert: " + src + ": Unable to Convert File. ZRX Load Error : The file " + src +
                             " is not a valid zrx report. " + place + ": " + reason + ".\n";
    EXPECT_EQ(r.err.substr(0, line.size()), line);
    EXPECT_EQ(Slurp(m_dest), "previous");
  }
}

// The run failed and its first line is the converter's save error for the
// source with the reason.
testing::AssertionResult FailsSaving(const Outcome &r, const std::string &source, const std::string &reason) {
  const std::string line = "zrconvert: " + source + ": Unable to Convert File. ZRX Save Error : " + reason + "\n";
  if (r.status == 6 && r.err.rfind(line, 0) == 0) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "exit " << r.status << ": " << r.err;
}

// Destinations that are no regular file are refused with the save error,
// naming the destination and what it is, and left alone: a link is not
// written through, a FIFO not waited on.
TEST_F(Zrconvert, ADestinationThatIsNoRegularFileIsRefusedWithTheSaveError) {
  const std::string explorer = vqwin::ProgramDirectory() + "/data/reports/explorer.zrx";
  const std::map<std::string, std::string> reasons = {
      {"link", "a symbolic link"}, {"dangling-link", "a symbolic link"}, {"fifo", "a FIFO"}, {"folder", "a folder"}};
  for (const vqtest::OddDestination &odd : vqtest::kOddDestinations) {
    SCOPED_TRACE(odd.kind);
    const std::string folder = (m_dir / "odd").string();
    const std::string dest = vqtest::MakeOddDestination(folder, odd);
    Outcome r = Exec({"--mode", "reporter", explorer, dest});
    EXPECT_TRUE(FailsSaving(r, explorer, "The file creation/open failed. " + dest + ": " + reasons.at(odd.kind) + "."));
    EXPECT_TRUE(vqtest::OddDestinationLeftAlone(folder, odd));
  }
}

// A save past the file size limit (its signal left at the default) gives the
// reason as a full disk does and keeps the old report; a
// destination named as long as the folder takes converts.
TEST_F(Zrconvert, AFullDiskGivesItsReasonAndALongNameConverts) {
  const std::string explorer = vqwin::ProgramDirectory() + "/data/reports/explorer.zrx";
  const fs::path folder = m_dir / "dest";
  fs::create_directories(folder);
  const std::string dest = (folder / "out.zrx").string();
  std::ofstream(dest) << "previous";
  Outcome r = Exec({"--mode", "reporter", explorer, dest}, "", 1000);
  EXPECT_TRUE(FailsSaving(r, explorer, "The file could not be written: " + dest + ": File too large."));
  EXPECT_EQ(Slurp(dest), "previous");
  EXPECT_EQ(vqtest::FolderEntries(folder.string()), 1) << "the new file is removed";

  const std::string longDest = (folder / vqtest::LongName(".zrx")).string();
  r = Exec({"--mode", "reporter", explorer, longDest});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(Slurp(longDest).find("<TITLE>" + vqtest::LongName(".zrx") + "</TITLE>"), std::string::npos);
  EXPECT_EQ(vqtest::FolderEntries(folder.string()), 2);
}

// A cube named by a text too long to send to the data server, in the
// report or by the caller: the refusal says why.
TEST_F(Zrconvert, ACubeNameTooLongToSendIsRefusedWithItsReason) {
  const std::string sample = Slurp(vqwin::ProgramDirectory() + "/data/reports/reporter.zrx");
  const std::string folder = "/" + std::string(80000, 'c') + "/";
  std::string named = sample;
  const std::string connection = "<ZRDSConnection Cube=\"sales\">";
  ASSERT_NE(named.find(connection), std::string::npos);
  named.replace(named.find(connection), connection.size(), "<ZRDSConnection Path=\"" + folder + "\" Cube=\"sales\">");
  const std::string reason = "Unable to Convert File. The cube connection text is too long for the data server.\n";
  const struct {
    const char *name;
    const std::string &text;
    std::string cube;
  } cases[] = {{"in the report", named, ""}, {"by the caller", sample, folder + "sales"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(m_source, std::ios::binary | std::ios::trunc) << c.text;
    std::vector<std::string> args = {m_source, m_dest};
    if (!c.cube.empty()) args.insert(args.begin(), {"--cube", c.cube});
    Outcome r = Exec(args);
    EXPECT_EQ(r.status, 6);
    EXPECT_EQ(r.err.rfind("zrconvert: " + m_source + ": " + reason, 0), 0u) << r.err.substr(0, 200);
    EXPECT_EQ(r.err.find("No error."), std::string::npos);
    EXPECT_FALSE(fs::exists(m_dest));
  }
}

TEST_F(Zrconvert, UnreadablePasswordFileIsRefusedBeforeAnyConversion) {
  Outcome r = Exec({"--user", "ann", "--password-file", (m_dir / "missing").string(), m_source, m_dest});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot read the password file"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("Unable to Convert File"), std::string::npos);
  EXPECT_FALSE(fs::exists(m_dest));
}

// The formats sample there and back: its cells' formats, the definitions
// and styles they use are the same after resolving every id (the checker
// resolves each file's ids through its own FormatList and DataPool).
TEST_F(Zrconvert, TheFormatsSampleKeepsItsFormatsThereAndBack) {
  std::string files[3] = {vqwin::ProgramDirectory() + "/data/reports/formats.zrx", (m_dir / "f1.zrx").string(),
                          (m_dir / "f2.zrx").string()};
  for (int i = 1; i < 3; ++i) ASSERT_EQ(Exec({files[i - 1], files[i]}).status, 0);
  std::string diff = (m_dir / "formats.diff").string();
  for (auto [a, b] : {std::pair{0, 1}, {0, 2}, {1, 2}}) {
    std::string compare = std::string(VQ_PYTHON) + " " + VQ_COMPARE_FORMATS + " " + files[a] + " " + files[b] + " > " + diff;
    EXPECT_EQ(std::system(compare.c_str()), 0) << a << " -> " << b << "\n" << Slurp(diff);
  }
  // Of the six formats read, the one nothing uses (read as the fifth, index
  // 4) is not written.
  std::string first = Slurp(files[1]);
  EXPECT_EQ(first.find("<Format Id=\"4\""), std::string::npos);
  int written = 0;
  for (size_t at = 0; (at = first.find("<Format Id=", at)) != std::string::npos; ++at) ++written;
  EXPECT_EQ(written, 5);
}

// Malformed FormatList contents are passed over: the report converts.
TEST_F(Zrconvert, MalformedFormatListsConvert) {
  std::string sample = Slurp(vqwin::ProgramDirectory() + "/data/reports/formats.zrx");
  size_t from = sample.find("<FormatList>") + 12, to = sample.find("</FormatList>");
  ASSERT_LT(from, to);
  const char *bodies[] = {
      R"(<Exception ApplyTo="2"><ExceptRange Style="Alert"/></Exception><Format Id="2"><ExceptUsed RefId="0"/></Format>)",
      R"(<Format Id="2"><ExceptUsed Name="X" RefId="0"/></Format><Exception Name="X"><ExceptRange Low="1"/></Exception>)",
      R"(<Format Id="2"><ExceptUsed Name="U" RefId="0"/></Format><Exception Name="U" RefIds="424242 5"/>)"
      R"(<Exception Name="V" RefId="T99"/>)",
      R"(<Format Id="2"><FontRef RefId="6" Specifier="0"/><FontRef RefId="1"/></Format>)",
      R"(<FormatAtom Id="0" Type="colour"/><FormatAtom Type="font"/><Style><FontRef RefId="0" Specifier="0"/></Style>)",
      R"(<Format Id="99999999999"/><Format Id="4294967295"/><Format/><FormatAtom Id="4294967295" Type="font"/>)",
  };
  for (const char *body : bodies) {
    std::string text = sample.substr(0, from) + body + sample.substr(to);
    std::ofstream(m_source) << text;
    Outcome r = Exec({m_source, m_dest});
    EXPECT_EQ(r.status, 0) << body << "\n" << r.err;
    EXPECT_EQ(std::system(("xmllint --noout " + m_dest + " 2>/dev/null").c_str()), 0) << body;
    // Members whose format was not read lose it; nothing else breaks.
    EXPECT_NE(Slurp(m_dest).find("<ReportSettings>"), std::string::npos) << body;
  }
}

// The zero-suppression sample, converted: the rows and columns hidden
// with code 4 are those whose every cell has no fact (Brazil sells nothing
// online) or sums to 0 (GL-300), as SQL over the cube file finds; and the
// ranking sample's governing rank member, not re-ranked automatically,
// writes the ranks SQL RANK() gives the rows the converted report shows,
// cut to its category count.
// Both written reports pass xmllint; the checker resolves each file's ids
// through its own DataPool.
TEST_F(Zrconvert, SuppressedLinesAndRanksAreThoseSqlPredicts) {
  const std::string dir = vqwin::ProgramDirectory() + "/data/";
  struct Case {
    const char *sample, *check;
  } cases[] = {{"zero-suppression", "zero"}, {"ranking", "rank"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.sample);
    const std::string source = dir + "reports/" + c.sample + ".zrx";
    const std::string dest = (m_dir / (std::string(c.sample) + ".zrx")).string();
    Outcome r = Exec({source, dest});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(std::system(("xmllint --noout " + dest + " 2>/dev/null").c_str()), 0);
    std::string out = (m_dir / "check.out").string();
    std::string check = std::string(VQ_PYTHON) + " " + VQ_CHECK_SUPPRESSION_RANKS + " " + c.check + " " + dir +
                        "cubes/sales.mdc " + dest + " " + source + " > " + out;
    EXPECT_EQ(std::system(check.c_str()), 0) << Slurp(out);
  }
  // The suppressed lines are written as hidden members, the ranks as the
  // rank member's cache.
  EXPECT_NE(Slurp(m_dir / "zero-suppression.zrx").find("Hidden=\"4\""), std::string::npos);
  EXPECT_NE(Slurp(m_dir / "ranking.zrx").find("<RankCache "), std::string::npos);
}

}  // namespace

// A reporter report with a custom set converts to explorer mode, where sets
// have no place (their saved query stays), and back.
TEST_F(Zrconvert, TheCustomSetFixtureConvertsBothWays) {
  std::string text = Slurp(std::string(VQ_TEST_DATA_DIR) + "/reports/custom_sets.zrx");
  const std::string token = "@REPORT_LAYOUT@";
  for (size_t at = text.find(token); at != std::string::npos; at = text.find(token, at))
    text.replace(at, token.size(), kReportLayoutElement);
  std::string files[3] = {(m_dir / "sets.zrx").string(), (m_dir / "sets1.zrx").string(),
                          (m_dir / "sets2.zrx").string()};
  std::ofstream(files[0], std::ios::binary) << text;
  for (int i = 1; i < 3; ++i) {
    Outcome r = Exec({files[i - 1], files[i]});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(std::system(("xmllint --noout " + files[i] + " 2>/dev/null").c_str()), 0) << files[i];
    std::string written = Slurp(files[i]);
    EXPECT_NE(written.find("<ParentageQuery Key=\"2\""), std::string::npos) << i;
    EXPECT_EQ(written.find("<Set "), std::string::npos) << i;
    EXPECT_EQ(written.find("QueryKey"), std::string::npos) << i;
  }
  EXPECT_NE(Slurp(files[1]).find("NestGroup RefId"), std::string::npos);
  EXPECT_EQ(Slurp(files[2]).find("NestGroup RefId"), std::string::npos);
}
