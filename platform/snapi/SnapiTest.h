// Test hooks of the SNAPI stand-in, for tests that link the static library
// in process: the commands the servers ran, call counts, the buffer lengths
// asked of SnResponseLog, and failure injection. None of it is exported by
// libxwsnlr32.so.
#pragma once

#include <stdint.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace snapi::test {

struct Hooks {
  std::vector<std::string> commands;        // every SnServerExecute text
  std::map<std::string, int> calls;         // per entry point
  std::vector<int32_t> logLengths;          // lengths passed to SnResponseLog
  int32_t failNextFree = 0;                 // nonzero: the next SnFree answers it and frees nothing
  bool failNextExecute = false;             // the next SnServerExecute answers 0
  int32_t forceOutcome = -1;                // >= 0: every response has this outcome
  std::optional<std::vector<std::string>> servers;  // set: the reachable bindings, in place of the file
  std::vector<std::string> opened;          // the binding of every SnOpen that succeeded ("" local)
  std::vector<std::string> hostDomains;     // the domain of every SnSetHostIdentity ("" none)
  // Called once while the next SnServerExecute runs, as a server's
  // messages would be dispatched during a call: it may post or dispatch
  // window messages (requests that arrive while another runs).
  std::function<void()> duringNextExecute;
};

Hooks &TestHooks();
void ResetTestHooks();
// Handles the library holds (servers, responses, data blocks).
size_t LiveHandles();
// Server sessions (circuits) open now.
size_t OpenCircuits();

}  // namespace snapi::test
