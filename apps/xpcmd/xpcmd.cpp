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
#include <vector>

#include "progdir.h"
#include "snapi.h"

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

// Runs one command text; false when the server answered with a failure.
bool Run(const Api &api, SnHandle server, const std::string &command, bool echo) {
  if (echo) std::printf("== %s\n", command.c_str());
  SnHandle r = api.SnServerExecute(server, command.c_str());
  if (r == 0) {
    std::fprintf(stderr, "xpcmd: the server did not run the command\n");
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
  std::fputs(log.data(), stdout);
  const int32_t blocks = api.SnResponseNumData(r);
  for (int32_t b = 1; b <= blocks; ++b) PrintBlock(api, api.SnResponseData(r, b), b);
  const bool ok = api.SnResponseOutcome(r) == SNAPI_OUTCOME_OK;
  api.SnFree(r);
  return ok;
}

void Usage(FILE *out) {
  std::fprintf(out,
               "usage: xpcmd DATABASE [COMMAND...]\n"
               "Attaches the database (a cube on the cube search path) to the local Express\n"
               "server and runs each COMMAND, or the lines of standard input without any.\n"
               "A password for the database is taken from XPCMD_PASSWORD.\n");
}

}  // namespace

int main(int argc, char **argv) {
  if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    Usage(stdout);
    return 0;
  }
  if (argc < 2) {
    Usage(stderr);
    return 2;
  }
  const std::string path = vqwin::ProgramDirectory() + "/libxwsnlr32.so";
  void *lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  Api api;
  if (lib == nullptr || !Bind(lib, api)) {
    std::fprintf(stderr, "xpcmd: cannot load %s\n", path.c_str());
    return 2;
  }
  if (api.SnTaskInit("xpcmd", nullptr, 0, 0, 0) == 0) {
    std::fprintf(stderr, "xpcmd: the SNAPI task does not start\n");
    return 2;
  }
  const SnHandle server = api.SnOpen(nullptr, 0, nullptr, 0);
  if (server == 0) {
    std::fprintf(stderr, "xpcmd: the local server does not open\n");
    return 2;
  }
  // The database name and password travel as quoted texts.
  auto quoted = [](const std::string &s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
  };
  std::string attach = "database attach " + quoted(argv[1]) + " first ro";
  if (const char *password = std::getenv("XPCMD_PASSWORD"); password != nullptr && *password != '\0')
    attach += " " + quoted(password);
  if (!Run(api, server, attach, false)) {
    std::fprintf(stderr, "xpcmd: cannot attach %s\n", argv[1]);
    return 1;
  }
  bool ok = true;
  if (argc > 2) {
    for (int i = 2; i < argc; ++i) ok = Run(api, server, argv[i], true) && ok;
  } else {
    char line[4096];
    while (std::fgets(line, sizeof line, stdin) != nullptr) {
      std::string command(line);
      while (!command.empty() && (command.back() == '\n' || command.back() == '\r')) command.pop_back();
      if (!command.empty()) ok = Run(api, server, command, true) && ok;
    }
  }
  api.SnClose(server);
  api.SnTaskDestroy();
  return ok ? 0 : 1;
}
