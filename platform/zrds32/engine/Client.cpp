#include "Client.h"

#include "zrds32_test.h"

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
  auto it = st.hooks.failNext.find(function);
  if (it == st.hooks.failNext.end()) return 0;
  WORD code = it->second;
  st.hooks.failNext.erase(it);
  return code;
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

ZRDS_API void zrdsTestLastRequest(const BYTE **bytes, DWORD *length) {
  auto &st = State();
  std::lock_guard<std::mutex> lock(st.mutex);
  if (bytes) *bytes = st.hooks.lastRequest.empty() ? nullptr : st.hooks.lastRequest.data();
  if (length) *length = static_cast<DWORD>(st.hooks.lastRequest.size());
}

}  // extern "C"
