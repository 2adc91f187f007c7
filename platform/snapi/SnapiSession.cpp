#include "SnapiSession.h"

#include <cctype>

#include "snapi.h"

namespace snapi {
namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

bool SameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

void Fail(Response &response, std::string message) {
  response.outcome = SNAPI_OUTCOME_NONFATAL;
  response.log += "ERROR: " + message + "\n";
}

// SHOW 'text': prints a quoted text (a doubled quote stands for one).
bool Show(std::string_view args, Response &response) {
  args = Trim(args);
  if (args.size() < 2 || args.front() != '\'' || args.back() != '\'') {
    Fail(response, "SHOW expects a quoted text.");
    return false;
  }
  std::string text;
  for (size_t i = 1; i + 1 < args.size(); ++i) {
    text += args[i];
    if (args[i] == '\'' && i + 2 < args.size() && args[i + 1] == '\'') ++i;
  }
  response.log += text + "\n";
  return true;
}

struct Verb {
  const char *name;
  bool (*run)(std::string_view args, Response &response);
};

// The commands the interpreter knows. Database attach and detach, LIMIT
// and FETCH over the data server's cube files join this table with the
// connection and query handling.
constexpr Verb kVerbs[] = {
    {"show", Show},
};

}  // namespace

size_t DataBlock::CellCount() const {
  size_t n = 1;
  for (const auto &edge : edges) n *= edge.size();
  return n;
}

bool Session::RunCommand(std::string_view command, Response &response) {
  command = Trim(command);
  if (command.empty()) return true;
  size_t end = 0;
  while (end < command.size() && !std::isspace(static_cast<unsigned char>(command[end]))) ++end;
  std::string_view word = command.substr(0, end);
  for (const Verb &verb : kVerbs)
    if (SameWord(word, verb.name)) return verb.run(command.substr(end), response);
  Fail(response, std::string(word) + " is not a recognized command.");
  return false;
}

Response Session::Execute(std::string_view commands) {
  Response response;
  size_t start = 0;
  bool quoted = false;
  for (size_t i = 0; i <= commands.size(); ++i) {
    char c = i < commands.size() ? commands[i] : '\n';
    if (c == '\'') quoted = !quoted;
    if ((c == ';' && !quoted) || c == '\n' || c == '\r') {
      if (!RunCommand(commands.substr(start, i - start), response)) break;
      start = i + 1;
      quoted = false;
    }
  }
  return response;
}

}  // namespace snapi
