#include "Client.h"

#include "zrds32_test.h"

#include <cstring>

namespace zrds {

ClientState &State() {
  static ClientState state;
  return state;
}

WORD Fail(ClientState &st, OpenCube *cube, WORD code, std::string detail) {
  st.lastError = {code, detail};
  if (cube) cube->error = {code, std::move(detail)};
  return code;
}

WORD TakeInjected(ClientState &st, const char *function) {
  ++st.hooks.calls[function];
  st.hooks.running = function;
  auto it = st.hooks.failNext.find(function);
  if (it == st.hooks.failNext.end()) return 0;
  WORD code = it->second;
  st.hooks.failNext.erase(it);
  return code;
}

std::optional<ScriptedAnswer> TakeScripted(ClientState &st) {
  if (!st.hooks.running) return std::nullopt;
  auto it = st.hooks.scripts.find(st.hooks.running);
  if (it == st.hooks.scripts.end() || it->second.empty()) return std::nullopt;
  std::deque<ScriptedAnswer> &queue = it->second;
  ScriptedAnswer answer = queue.front();
  if (--queue.front().repeat == 0) queue.pop_front();
  return answer;
}

bool ConnectionLost(ClientState &st) {
  TestHooks &h = st.hooks;
  if (h.loseArmed && !h.lost) {
    if (h.loseAfter == 0)
      h.lost = true;
    else
      --h.loseAfter;
  }
  return h.lost;
}

const char *ErrorText(WORD code) {
  switch (code) {
    case ZRDS_E_NONE: return "No error.";
    case ZRDS_E_NO_MEMORY: return "The data server ran out of memory.";
    case ZRDS_E_NOT_STARTED: return "The data-server client has not been started.";
    case ZRDS_E_NAME_NOT_FOUND: return "No object of the cube has that name.";
    case ZRDS_E_UNKNOWN_ID: return "The id names no object of the cube.";
    case ZRDS_E_ARGUMENT: return "An argument of the data-server call is not valid.";
    case ZRDS_E_NO_TEXT: return "The object has no text of that kind.";
    case ZRDS_E_NOT_IN_PATH: return "The category does not lie on a path to that category.";
    case ZRDS_E_UNKNOWN_OBJECT: return "The object was not allocated by the data server.";
    case ZRDS_E_NOT_SUPPORTED: return "The data server does not support this request.";
    case ZRDS_E_BAD_REQUEST: return "The cube open request is not well formed.";
    case ZRDS_E_BAD_BLOCK: return "The parameter block is not well formed.";
    case ZRDS_E_BAD_HANDLE: return "The cube handle does not name an open cube.";
    case ZRDS_E_CONNECTION_LOST: return "The connection to the data server was lost.";
    case ZRDS_E_USER_REQUIRED: return "A user name and password are needed to open this cube.";
    case ZRDS_E_LOGON_FAILED: return "The user name or password is not valid for this cube.";
    case ZRDS_E_CUBE_NOT_FOUND: return "The cube could not be found.";
    case ZRDS_E_PATH_REFUSED: return "The cube path lies outside the cube search path.";
    case ZRDS_E_CUBE_UNREADABLE: return "The cube file cannot be read.";
    default: return nullptr;
  }
}

namespace {

// The calls that take scripted answers and the output each writes from one.
enum class Output { Record, Ids, Text, Value };
struct Scriptable {
  const char *function;
  Output output;
  size_t recordSize;
};
constexpr Scriptable kScriptable[] = {
    {"zrdsGetCategory", Output::Record, sizeof(ZRDS_CATEGORY)},
    {"zrdsFindCategory", Output::Record, sizeof(ZRDS_CATEGORY)},
    {"zrdsGetLevel", Output::Record, sizeof(ZRDS_LEVEL)},
    {"zrdsGetDimension", Output::Record, sizeof(ZRDS_DIMENSION)},
    {"zrdsFindDimension", Output::Record, sizeof(ZRDS_DIMENSION)},
    {"zrdsGetMeasure", Output::Record, sizeof(ZRDS_MEASURE)},
    {"zrdsGetStatus", Output::Record, sizeof(ZRDS_CUBE_STATUS)},
    {"zrdsGetChildren", Output::Ids, 0},
    {"zrdsGetParents", Output::Ids, 0},
    {"zrdsGetAncestorsInPath", Output::Ids, 0},
    {"zrdsGetChildLevels", Output::Ids, 0},
    {"zrdsGetParentLevels", Output::Ids, 0},
    {"zrdsGetLevelList", Output::Ids, 0},
    {"zrdsGetDimensionList", Output::Ids, 0},
    {"zrdsGetMeasureList", Output::Ids, 0},
    {"zrdsGetTextLength", Output::Text, 0},
    {"zrdsGetText", Output::Text, 0},
    {"zrdsGetDefaultCurrency", Output::Value, 0},
};

const Scriptable *FindScriptable(const char *function) {
  for (const Scriptable &s : kScriptable)
    if (std::strcmp(s.function, function) == 0) return &s;
  return nullptr;
}

// True when the answer carries exactly the output the call writes; a failing
// answer carries none, as a failing call writes none.
bool Fits(const ZRDS_TEST_ANSWER &a, const Scriptable &call) {
  constexpr unsigned kRecord = 1, kIds = 2, kText = 4, kValue = 8;
  unsigned given = (a.record || a.recordLength ? kRecord : 0) | (a.ids || a.idCount ? kIds : 0) |
                   (a.text ? kText : 0) | (a.value ? kValue : 0);
  if (a.status) return given == 0;
  switch (call.output) {
    case Output::Record: return given == kRecord && a.record && a.recordLength == call.recordSize;
    case Output::Ids: return (given & ~kIds) == 0 && (a.ids || a.idCount == 0);
    case Output::Text: return given == kText;
    case Output::Value: return (given & ~kValue) == 0;
  }
  return false;
}

ScriptedAnswer Copy(const ZRDS_TEST_ANSWER &a) {
  ScriptedAnswer s;
  s.status = a.status;
  if (a.record) s.record.assign(static_cast<const BYTE *>(a.record), static_cast<const BYTE *>(a.record) + a.recordLength);
  if (a.ids) s.ids.assign(a.ids, a.ids + a.idCount);
  if (a.text) s.text = a.text;
  s.value = a.value;
  s.repeat = a.repeat ? a.repeat : 1;
  return s;
}

}  // namespace
}  // namespace zrds

using zrds::State;

extern "C" {

ZRDS_API void zrdsTestReset(void) {
  auto &st = State();
  std::lock_guard<std::mutex> lock(st.mutex);
  st.hooks = {};
}

ZRDS_API DWORD zrdsTestCallCount(const char *function) {
  auto &st = State();
  std::lock_guard<std::mutex> lock(st.mutex);
  auto it = function ? st.hooks.calls.find(function) : st.hooks.calls.end();
  return it == st.hooks.calls.end() ? 0 : it->second;
}

ZRDS_API void zrdsTestFailNext(const char *function, WORD error) {
  if (!function) return;
  auto &st = State();
  std::lock_guard<std::mutex> lock(st.mutex);
  if (error)
    st.hooks.failNext[function] = error;
  else
    st.hooks.failNext.erase(function);
}

ZRDS_API void zrdsTestLoseConnectionAfter(DWORD calls) {
  auto &st = State();
  std::lock_guard<std::mutex> lock(st.mutex);
  st.hooks.loseArmed = true;
  st.hooks.loseAfter = calls;
  st.hooks.lost = false;
}

ZRDS_API WORD zrdsTestScript(const char *function, const ZRDS_TEST_ANSWER *answer) {
  if (!function || !answer) return ZRDS_E_ARGUMENT;
  const zrds::Scriptable *call = zrds::FindScriptable(function);
  if (!call) return ZRDS_E_NOT_SUPPORTED;
  if (!zrds::Fits(*answer, *call)) return ZRDS_E_ARGUMENT;
  auto &st = State();
  std::lock_guard<std::mutex> lock(st.mutex);
  try {
    st.hooks.scripts[function].push_back(zrds::Copy(*answer));
  } catch (const std::bad_alloc &) {
    return ZRDS_E_NO_MEMORY;
  }
  return 0;
}

ZRDS_API void zrdsTestClearScripts(const char *function) {
  auto &st = State();
  std::lock_guard<std::mutex> lock(st.mutex);
  if (function)
    st.hooks.scripts.erase(function);
  else
    st.hooks.scripts.clear();
}

ZRDS_API void zrdsTestLastRequest(const BYTE **bytes, DWORD *length) {
  auto &st = State();
  std::lock_guard<std::mutex> lock(st.mutex);
  if (bytes) *bytes = st.hooks.lastRequest.empty() ? nullptr : st.hooks.lastRequest.data();
  if (length) *length = static_cast<DWORD>(st.hooks.lastRequest.size());
}

}  // extern "C"
