// The cube-open request: a kst32 stream of user marks, each followed by its
// strings, and the option block that answers an open.
#pragma once

#include <string>
#include <vector>

#include "CubeSource.h"
#include "kst32.h"

namespace zrds {

struct OpenRequest {
  OpenRequest() = default;
  OpenRequest(const OpenRequest &) = delete;
  OpenRequest &operator=(const OpenRequest &) = delete;
  ~OpenRequest();  // wipes the password, as kst32 wipes its safe strings

  std::string connection;  // mark 10
  std::string user;        // mark 21 (database logon), else mark 31
  std::string password;    // the safe string after that user
  bool hasUser = false;
};

// Reads a closed request stream (kind 7). Returns 0 or ZRDS_E_BAD_REQUEST.
WORD ReadOpenRequest(KSTSTREAM stream, OpenRequest &out);

// The option block of an open cube: a parameter block of type 2, version 1
// with the four settings in their fixed order (big-endian, tagged items).
std::vector<BYTE> BuildOptionBlock(const CubeOptions &options);

// Checks a start-up block: type 6, a version from 1 on, no settings (none
// are read). Its buffer comes without a size, so the block's own length
// field is checked first and no byte behind it is read unless it names
// exactly that 9-byte block: a block claiming more than it holds is refused
// without being read past.
bool IsValidStartBlock(const BYTE *block);

}  // namespace zrds
