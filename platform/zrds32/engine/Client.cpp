/*
 * Holds the client's one shared state and its error records: Fail files a failure's code and
 * detail, and ErrorText gives the fixed sentence for a code.
 */
#include "Client.h"

#include "zrds/ZrdsSecrets.h"

namespace zrds {

// Built once on first use, even when threads race; its fields lack that protection, so ClientCall
// and CubeCall lock the mutex before touching them.
ClientState &State() {
  static ClientState state;
  return state;
}

ErrorRecord &LastError() {
  thread_local ErrorRecord last;
  return last;
}

std::string ConnectionText(const std::string &connection) { return zrdsRedactSecrets(connection); }

// The thread's record is written even when a cube is given; for unknown handle 7 the cube is null,
// so "cube handle 7" lands there alone.
WORD Fail(OpenCube *cube, WORD code, std::string detail) {
  // Copies the detail, since the next line moves it away.
  LastError() = {code, detail};
  if (cube) cube->error = {code, std::move(detail)};
  return code;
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
    case ZRDS_E_BAD_CELL_REQUEST: return "The cell request is not well formed.";
    case ZRDS_E_BAD_HANDLE: return "The cube handle does not name an open cube.";
    case ZRDS_E_CONNECTION_LOST: return "The connection to the data server was lost.";
    case ZRDS_E_USER_REQUIRED: return "A user name and password are needed to open this cube.";
    case ZRDS_E_LOGON_FAILED: return "The user name or password is not valid for this cube.";
    case ZRDS_E_CUBE_NOT_FOUND: return "The cube could not be found.";
    case ZRDS_E_PATH_REFUSED: return "The cube path lies outside the cube search path.";
    case ZRDS_E_CUBE_UNREADABLE: return "The cube file cannot be read.";
    // Null marks a code without a sentence, so test the result before making a string of it.
    default: return nullptr;
  }
}

}  // namespace zrds
