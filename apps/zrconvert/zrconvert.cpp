// zrconvert: converts a saved report between reporter and explorer mode
// through the report converter library.
//
// The exit status is the converter's result: 0 converted (or already in the
// requested mode: then DEST is not written), 2 no source (or a usage error),
// 3 no destination, 6 failed, 7 a logon is needed; 1 when the password file
// cannot be read.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "ReportConverter.h"
#include "vqcli.h"

namespace {

// Turns the command line into one call of the report converter and hands its result back as the
// exit status. Parse checks what can be judged from the arguments alone, then main reads the
// password if a user was named and builds the buffers the converter takes. During the call
// PrefixedStderr stands in for the global standard error stream, passing text through
// WritePrefixed and ClosePrefixed to the real one. That swap must be undone before main reports
// anything itself, or its messages would get a second prefix.
const char kHelp[] =
    "usage: zrconvert [--cube NAME] [--mode reporter|explorer]\n"
    "                 [--user NAME --password-file FILE] SOURCE.zrx DEST.zrx\n"
    "\n"
    "Converts a saved report to the requested mode and writes it to DEST.\n"
    "Without --mode the report is switched to the other mode. A report already\n"
    "in the requested mode is left alone and DEST is not written; a failed\n"
    "conversion never leaves a half-written DEST.\n"
    "\n"
    "  -c, --cube NAME           the cube the report is bound to (default: the one\n"
    "                            the report names; a cube name or a path on the\n"
    "                            cube search path)\n"
    "  -m, --mode MODE           reporter or explorer\n"
    "  -u, --user NAME           the user to log on to the cube as\n"
    "  -p, --password-file FILE  the user's password, the first line of FILE\n"
    "                            (\"-\" reads it from standard input)\n"
    "  -h, --help                show this text\n"
    "      --version             show the version\n"
    "\n"
    "Example (the sample explorer report to reporter mode):\n"
    "  zrconvert --mode reporter DATA/reports/explorer.zrx /tmp/reporter.zrx\n"
    "  (DATA is data/ in the program directory, see VQ_HOME below)\n"
    "\n"
    "Exit status: 0 converted (or already in the mode), 1 the password file cannot\n"
    "be read, 2 usage error or no source, 3 no destination, 6 the conversion failed\n"
    "(the converter's message on standard error), 7 a logon is needed.\n"
    "\n"
    "Environment:\n"
    VQ_CLI_CUBE_ENV_HELP VQ_CLI_HOME_HELP;

// An empty cube or mode means the option was not given. The user and password file are optionals
// instead, so that an empty name on the command line still counts as given when the two are
// checked as a pair.
struct Options {
  std::string cube;
  std::string mode;
  std::optional<std::string> user;
  std::optional<std::string> passwordFile;
  std::vector<std::string> operands;
};

// 0 to go on, -1 after --help or --version, else the exit status.
int Parse(int argc, char **argv, Options &options) {
  static const struct option kLong[] = {{"cube", required_argument, nullptr, 'c'},
                                        {"mode", required_argument, nullptr, 'm'},
                                        {"user", required_argument, nullptr, 'u'},
                                        {"password-file", required_argument, nullptr, 'p'},
                                        VQ_CLI_STANDARD_OPTIONS,
                                        {nullptr, 0, nullptr, 0}};
  int c;
  while ((c = vq_cli_getopt(argc, argv, "c:m:u:p:h", kLong)) != -1) {
    switch (c) {
      case 'c': options.cube = optarg; break;
      case 'm': options.mode = optarg; break;
      case 'u': options.user = std::string(optarg); break;
      case 'p': options.passwordFile = std::string(optarg); break;
      default: {
        int status = vq_cli_common_option(c, argv, kHelp);
        // The shared handler's 0 means the run is complete, but 0 from Parse means go on, so it
        // becomes -1 here and main turns that back into exit status 0.
        return status == 0 ? -1 : status;
      }
    }
  }
  for (int i = optind; i < argc; ++i) options.operands.push_back(argv[i]);
  if (!options.mode.empty() && options.mode != "reporter" && options.mode != "explorer")
    return vq_cli_usage_error("unknown mode '%s' (reporter or explorer)", options.mode.c_str());
  // Only a surplus is refused here. Missing operands pass, because the converter answers them with
  // its own statuses 2 and 3.
  if (options.operands.size() > 2) return vq_cli_usage_error("unexpected argument '%s'", options.operands[2].c_str());
  if (options.user.has_value() != options.passwordFile.has_value())
    return vq_cli_usage_error("--user and --password-file go together");
  return 0;
}

// The first line of the file (or of standard input for "-"), without its
// line end. False when it cannot be read.
bool ReadPassword(const std::string &file, std::string &password) {
  // An empty input is not a failure: getline then sets the end and fail bits but not the bad bit,
  // so the password is empty and the result true.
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
  // getline removes only the newline, so a file with CRLF line ends would otherwise leave a
  // carriage return as the password's last character.
  if (!text.empty() && text.back() == '\r') text.pop_back();
  password = text;
  return true;
}

// The converter writes its messages to standard error itself. While it
// runs, standard error is a stream that writes each line with the program
// and the source file in front, so that the messages read as every other
// host's; empty lines are dropped.
struct PrefixedLines {
  FILE *target;
  std::string prefix;
  std::string pending;
};

// Text may arrive in pieces of any length, so it gathers in pending and only complete lines go
// out. Given "a\n\nb", it prints "a" with the prefix, drops the empty line and keeps "b" for the
// next call or the close. The full size is returned because stdio takes a smaller count as a
// failed write.
ssize_t WritePrefixed(void *cookie, const char *data, size_t size) {
  auto *lines = static_cast<PrefixedLines *>(cookie);
  lines->pending.append(data, size);
  size_t end;
  while ((end = lines->pending.find('\n')) != std::string::npos) {
    if (end > 0) std::fprintf(lines->target, "%s%.*s\n", lines->prefix.c_str(), int(end), lines->pending.data());
    lines->pending.erase(0, end + 1);
  }
  return ssize_t(size);
}

// Writes out a last line that came without a newline, which WritePrefixed would have held back.
int ClosePrefixed(void *cookie) {
  auto *lines = static_cast<PrefixedLines *>(cookie);
  if (!lines->pending.empty()) std::fprintf(lines->target, "%s%s\n", lines->prefix.c_str(), lines->pending.c_str());
  lines->pending.clear();
  return 0;
}

// Restores standard error however the conversion ends.
class PrefixedStderr {
public:
  // The real stream is stored as the target before the global is replaced; otherwise the prefixed
  // lines would be written back into this same stream. If the stream cannot be made, m_saved stays
  // null and messages go out without a prefix.
  explicit PrefixedStderr(const std::string &file) : m_lines{stderr, std::string(vq_cli_program()) + ": " + file + ": ", {}} {
    cookie_io_functions_t io{nullptr, WritePrefixed, nullptr, ClosePrefixed};
    if (FILE *stream = fopencookie(&m_lines, "w", io)) {
      setvbuf(stream, nullptr, _IOLBF, 0);
      m_saved = stderr;
      stderr = stream;
    }
  }
  // Standard error is put back first, then the close flushes what is still buffered through both
  // callbacks. They use m_lines, which is still alive while the destructor's body runs.
  ~PrefixedStderr() {
    if (!m_saved) return;
    FILE *stream = stderr;
    stderr = m_saved;
    std::fclose(stream);
  }
  // The open stream holds the address of m_lines, and a copy would also restore and close the same
  // stream a second time.
  PrefixedStderr(const PrefixedStderr &) = delete;
  PrefixedStderr &operator=(const PrefixedStderr &) = delete;

private:
  PrefixedLines m_lines;
  FILE *m_saved = nullptr;
};

}  // namespace

int main(int argc, char **argv) {
  vq_cli_init("zrconvert");
  Options options;
  if (int status = Parse(argc, argv, options)) return status < 0 ? 0 : status;

  Credentials credentials;
  Credentials *logon = nullptr;
  if (options.user) {
    std::string password;
    if (!ReadPassword(*options.passwordFile, password))
      return vq_cli_error(options.passwordFile->c_str(), "cannot read the password file");
    credentials.SetSlot(CRED_LOGON_USER, options.user->c_str());
    credentials.SetSlot(CRED_LOGON_PASSWORD, password.c_str());
    std::fill(password.begin(), password.end(), '\0');
    logon = &credentials;
  }

  std::vector<std::string> &operands = options.operands;
  std::vector<char> source, destination;
  // The extra 1 copies the terminating zero into a writable buffer. An operand given as an empty
  // string thus yields one byte, and only an absent one leaves the vector empty and reaches the
  // converter as null.
  if (operands.size() > 0) source.assign(operands[0].c_str(), operands[0].c_str() + operands[0].size() + 1);
  if (operands.size() > 1)
    destination.assign(operands[1].c_str(), operands[1].c_str() + operands[1].size() + 1);

  CReportConverter converter;
  WORD connection = 0;
  ULONG result = 6;
  try {
    // Lives inside the try block so that unwinding restores standard error before the handler
    // below prints its own message.
    PrefixedStderr prefixed(operands.empty() ? std::string("-") : operands[0]);
    result = converter.ConvertReport(source.empty() ? nullptr : source.data(),
                                     destination.empty() ? nullptr : destination.data(),
                                     CString(options.cube.c_str()), CString(options.mode.c_str()), connection, logon);
  } catch (const CString &text) {
    vq_cli_error(operands.empty() ? nullptr : operands[0].c_str(), "%s", static_cast<const char *>(text));
    return 6;
  }
  if (result == 2) vq_cli_usage_error("no source report given");
  if (result == 3) vq_cli_usage_error("no destination file given");
  return int(result);
}
