// zrconvert: converts a saved report between reporter and explorer mode
// through the report converter library.
//
// zrconvert [--cube NAME] [--mode reporter|explorer]
//           [--user NAME --password-file FILE] SOURCE.zrx DEST.zrx
//
// The exit status is the converter's result: 0 converted (or already in the
// requested mode: then DEST is not written), 2 no source, 3 no destination,
// 6 failed, 7 a logon is needed. Usage errors exit with 64 and touch nothing.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "ReportConverter.h"

namespace {

constexpr int kUsageError = 64;
constexpr int kInputError = 66;

const char kUsage[] =
    "Usage: zrconvert [--cube NAME] [--mode reporter|explorer]\n"
    "                 [--user NAME --password-file FILE] SOURCE.zrx DEST.zrx\n"
    "\n"
    "Converts a saved report to the requested mode and writes it to DEST.\n"
    "Without --mode the report is switched to the other mode. A report already\n"
    "in the requested mode is left alone and DEST is not written.\n"
    "\n"
    "  --cube NAME           the cube the report is bound to (a path or a\n"
    "                        remote connection string)\n"
    "  --mode MODE           reporter or explorer\n"
    "  --user NAME           the user to log on to the cube as\n"
    "  --password-file FILE  the user's password, the first line of FILE\n"
    "                        (\"-\" reads it from standard input)\n"
    "  --help                show this text\n"
    "\n"
    "Exit status: 0 converted, 2 no source, 3 no destination, 6 failed,\n"
    "7 a logon is needed, 64 usage error.\n";

struct Options {
  std::string cube;
  std::string mode;
  std::optional<std::string> user;
  std::optional<std::string> passwordFile;
  std::vector<std::string> operands;
  bool help = false;
};

int UsageError(const char *problem, const std::string &detail) {
  std::fprintf(stderr, "zrconvert: %s%s\n%s", problem, detail.c_str(), kUsage);
  return kUsageError;
}

// 0, or the exit status of a usage error.
int Parse(int argc, char **argv, Options &options) {
  bool optionsEnd = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (optionsEnd || arg.size() < 2 || arg[0] != '-') {
      options.operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnd = true;
      continue;
    }
    if (arg == "--help") {
      options.help = true;
      continue;
    }
    std::string *target = arg == "--cube"    ? &options.cube
                          : arg == "--mode" ? &options.mode
                                            : nullptr;
    std::optional<std::string> *optionalTarget = arg == "--user"            ? &options.user
                                                 : arg == "--password-file" ? &options.passwordFile
                                                                            : nullptr;
    if (!target && !optionalTarget) return UsageError("unknown option ", arg);
    if (i + 1 >= argc) return UsageError("missing value of ", arg);
    if (target)
      *target = argv[++i];
    else
      *optionalTarget = std::string(argv[++i]);
  }
  if (options.help) return 0;
  if (!options.mode.empty() && options.mode != "reporter" && options.mode != "explorer")
    return UsageError("unknown mode ", options.mode);
  if (options.operands.size() > 2) return UsageError("unexpected argument ", options.operands[2]);
  if (options.user.has_value() != options.passwordFile.has_value())
    return UsageError("--user and --password-file go together", "");
  return 0;
}

// The first line of the file (or of standard input for "-"), without its
// line end. False when it cannot be read.
bool ReadPassword(const std::string &file, std::string &password) {
  std::string text;
  if (file == "-") {
    std::getline(std::cin, text);
    if (std::cin.bad()) return false;
  } else {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::getline(in, text);
    if (in.bad()) return false;
  }
  if (!text.empty() && text.back() == '\r') text.pop_back();
  password = text;
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  Options options;
  if (int status = Parse(argc, argv, options)) return status;
  if (options.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }

  Credentials credentials;
  Credentials *logon = nullptr;
  if (options.user) {
    std::string password;
    if (!ReadPassword(*options.passwordFile, password)) {
      std::fprintf(stderr, "zrconvert: cannot read the password file %s\n", options.passwordFile->c_str());
      return kInputError;
    }
    credentials.SetSlot(CRED_LOGON_USER, options.user->c_str());
    credentials.SetSlot(CRED_LOGON_PASSWORD, password.c_str());
    std::fill(password.begin(), password.end(), '\0');
    logon = &credentials;
  }

  std::vector<std::string> &operands = options.operands;
  std::vector<char> source, destination;
  if (operands.size() > 0) source.assign(operands[0].c_str(), operands[0].c_str() + operands[0].size() + 1);
  if (operands.size() > 1)
    destination.assign(operands[1].c_str(), operands[1].c_str() + operands[1].size() + 1);

  CReportConverter converter;
  WORD connection = 0;
  try {
    ULONG result = converter.ConvertReport(source.empty() ? nullptr : source.data(),
                                           destination.empty() ? nullptr : destination.data(),
                                           CString(options.cube.c_str()), CString(options.mode.c_str()),
                                           connection, logon);
    if (result == 2) std::fprintf(stderr, "zrconvert: no source report given\n");
    if (result == 3) std::fprintf(stderr, "zrconvert: no destination file given\n");
    return int(result);
  } catch (const CString &text) {
    std::fprintf(stderr, "zrconvert: %s\n", (const char *)text);
    return 6;
  }
}
