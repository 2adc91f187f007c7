// xpcmd: loads libxwsnlr32.so from the program directory, opens the local
// server, attaches a database and runs Express commands on it, printing what
// the server prints and the data blocks it answers with.
//
// A database password is read from the environment variable XPCMD_PASSWORD,
// never from the command line.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "progdir.h"
#include "snapi.h"
#include "vqcli.h"
#include "zrds/ZrdsSecrets.h"

namespace {

struct Api {
#define XPCMD_POINTER(ret, name, params) ret(*name) params = nullptr;
  SNAPI_ENTRY_POINTS(XPCMD_POINTER)
#undef XPCMD_POINTER
};

bool Bind(void *lib, Api &api) {
  bool ok = true;
#define XPCMD_BIND(ret, name, params)                                  \
  api.name = reinterpret_cast<ret(*) params>(dlsym(lib, #name));      \
  ok = ok && api.name != nullptr;
  SNAPI_ENTRY_POINTS(XPCMD_BIND)
#undef XPCMD_BIND
  return ok;
}

std::string Text(int32_t (*get)(SnHandle, int32_t, char *, int32_t), SnHandle h, int32_t n, int32_t size) {
  std::vector<char> buffer(static_cast<size_t>(size) + 1, '\0');
  if (get(h, n, buffer.data(), static_cast<int32_t>(buffer.size())) != SNAPI_OK) return "?";
  return buffer.data();
}

void PrintBlock(const Api &api, SnHandle block, int number) {
  const int32_t edges = api.SnDataNumEdges(block), fields = api.SnDataNumFields(block);
  std::printf("-- block %d:", number);
  int64_t cells = 1;
  for (int32_t e = 1; e <= edges; ++e) {
    const int32_t n = api.SnDataEdgeNumValues(block, e);
    std::printf(" %s(%d)", Text(api.SnDataEdgeName, block, e, 64).c_str(), n);
    cells *= n;
  }
  std::printf(" %d field%s\n", fields, fields == 1 ? "" : "s");
  for (int64_t c = 0; c < cells; ++c) {
    if (c > 0 && api.SnDataNext(block, 0) != SNAPI_OK) break;
    std::string line;
    for (int32_t e = 1; e <= edges; ++e) line += Text(api.SnDataEdgeValue, block, e, 256) + (e < edges ? " | " : "");
    if (edges > 0) line += " : ";
    for (int32_t f = 1; f <= fields; ++f) {
      if (!api.SnDataFieldHasValue(block, f)) {
        line += "NA";
      } else {
        std::string value = Text(api.SnDataFieldString, block, f, api.SnDataFieldLengthAny(block, f));
        for (char &ch : value)
          if (ch == '\n') ch = ';';
        line += value;
      }
      if (f < fields) line += "\t";
    }
    std::printf("%s\n", line.c_str());
  }
}

// The server's log of a failed command split in two: what the statements
// that ran printed, and the reason of the failure (from the last line that
// starts with "ERROR: ", without that mark).
std::string TakeReason(std::string &log) {
  constexpr std::string_view kMark = "ERROR: ";
  size_t at = std::string::npos;
  for (size_t line = 0; line < log.size(); line = log.find('\n', line) + 1) {
    if (log.compare(line, kMark.size(), kMark) == 0) at = line;
    if (log.find('\n', line) == std::string::npos) break;
  }
  std::string reason = at == std::string::npos ? log : log.substr(at + kMark.size());
  log.resize(at == std::string::npos ? 0 : at);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r')) reason.pop_back();
  return reason.empty() ? "the command failed" : reason;
}

// Runs one command text; false when the server answered with a failure,
// whose reason goes to *reason, the rest of the server's output to
// standard output.
bool Run(const Api &api, SnHandle server, const std::string &command, bool echo, std::string *reason) {
  // The echo masks a password the command gives (an ATTACH's).
  if (echo) std::printf("== %s\n", zrdsRedactSecrets(command).c_str());
  SnHandle r = api.SnServerExecute(server, command.c_str());
  if (r == 0) {
    *reason = "the server did not run the command";
    return false;
  }
  int32_t size = 256;
  std::vector<char> log;
  int32_t result;
  do {
    log.assign(static_cast<size_t>(size), '\0');
    result = api.SnResponseLog(r, log.data(), size);
    size += 256;
  } while (result == SNAPI_TOOSMALL && size < (1 << 24));
  std::string text(log.data());
  const bool ok = api.SnResponseOutcome(r) == SNAPI_OUTCOME_OK;
  if (!ok) *reason = TakeReason(text);
  std::fputs(text.c_str(), stdout);
  const int32_t blocks = api.SnResponseNumData(r);
  for (int32_t b = 1; b <= blocks; ++b) PrintBlock(api, api.SnResponseData(r, b), b);
  api.SnFree(r);
  // The reason follows what came before it, wherever the two streams go.
  std::fflush(stdout);
  return ok;
}

// Runs a command given or read; a failure's reason on standard error.
bool RunCommand(const Api &api, SnHandle server, const std::string &command) {
  std::string reason;
  if (Run(api, server, command, true, &reason)) return true;
  vq_cli_error(nullptr, "%s", reason.c_str());
  return false;
}

const char kHelp[] =
    "usage: xpcmd DATABASE [COMMAND...]\n"
    "\n"
    "Attaches DATABASE (a cube on the cube search path) read-only to the local\n"
    "Express server and runs each COMMAND, or each line of standard input when no\n"
    "COMMAND is given, printing what the server prints and the data blocks it\n"
    "answers with.\n"
    "\n"
    "  -h, --help       show this text\n"
    "      --version    show the version\n"
    "\n"
    "Example:\n"
    "  xpcmd sales 'FETCH TOTAL(REVENUE CHANNEL) USING <CHANNEL>'\n"
    "\n"
    "Exit status: 0 every command ran, 1 the database cannot be attached or a\n"
    "command failed, 2 usage error or the Express library cannot be loaded.\n"
    "\n"
    "Environment:\n"
    "  XPCMD_PASSWORD   the database password, if it has one\n"
    "  ZRDS_CUBE_PATH   the cube search path (default: data/cubes in the program\n"
    "                   directory)\n"
    "  ZRDS_MAX_HASH_ROUNDS  the most password-hash rounds a cube may ask for\n" VQ_CLI_HOME_HELP;

}  // namespace

int main(int argc, char **argv) {
  vq_cli_init("xpcmd");
  static const struct option kLong[] = {VQ_CLI_STANDARD_OPTIONS, {nullptr, 0, nullptr, 0}};
  int c;
  while ((c = vq_cli_getopt(argc, argv, "+h", kLong)) != -1) return vq_cli_common_option(c, argv, kHelp);
  if (optind >= argc) return vq_cli_usage_error("no database named");
  const char *database = argv[optind];
  // The SNAPI library sits in the program directory, or beside the other
  // libraries of an installed program.
  const std::string path = vqwin::ProgramDirectory() + "/libxwsnlr32.so";
  void *lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (lib == nullptr) lib = dlopen("libxwsnlr32.so", RTLD_NOW | RTLD_LOCAL);
  Api api;
  if (lib == nullptr || !Bind(lib, api)) {
    vq_cli_error(path.c_str(), "cannot load the Express library");
    return 2;
  }
  if (api.SnTaskInit("xpcmd", nullptr, 0, 0, 0) == 0) {
    vq_cli_error(nullptr, "the SNAPI task does not start");
    return 2;
  }
  const SnHandle server = api.SnOpen(nullptr, 0, nullptr, 0);
  if (server == 0) {
    vq_cli_error(nullptr, "the local server does not open");
    return 2;
  }
  // The database name and password travel as quoted texts.
  auto quoted = [](const std::string &s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
  };
  std::string attach = "database attach " + quoted(database) + " first ro";
  if (const char *password = std::getenv("XPCMD_PASSWORD"); password != nullptr && *password != '\0')
    attach += " " + quoted(password);
  std::string reason;
  if (!Run(api, server, attach, false, &reason))
    return vq_cli_error(database, "cannot attach the database: %s", reason.c_str());
  bool ok = true;
  if (optind + 1 < argc) {
    for (int i = optind + 1; i < argc; ++i) ok = RunCommand(api, server, argv[i]) && ok;
  } else {
    char line[4096];
    while (std::fgets(line, sizeof line, stdin) != nullptr) {
      std::string command(line);
      while (!command.empty() && (command.back() == '\n' || command.back() == '\r')) command.pop_back();
      if (!command.empty()) ok = RunCommand(api, server, command) && ok;
    }
  }
  api.SnClose(server);
  api.SnTaskDestroy();
  return ok ? 0 : 1;
}
