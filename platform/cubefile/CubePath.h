// Finding a cube file from the name or path an open names, confined to the
// cube search path.
#pragma once

#include <string>
#include <vector>

#include "wintypes.h"

namespace zrds {

// The directories of the cube search path: ZRDS_CUBE_PATH (entries separated
// by ':' or ';', relative ones from the current directory), else data/cubes
// in the program directory.
std::vector<std::string> CubeSearchPath();

struct CubeLocation {
  WORD error = 0;      // 0, ZRDS_E_CUBE_NOT_FOUND or ZRDS_E_PATH_REFUSED
  std::string path;    // the cube file, canonical, when error is 0
};

// A connection string names a cube by a name on the search path ("sales",
// "sales.mdc"), by a path relative to a search directory, by an absolute
// path inside one, or in the remote form "ZRDSRemote;server;cube[;...]",
// whose cube part is taken as the name. Both separators are accepted; the
// last part matches without regard to case when no exact match exists.
// Whatever resolves outside every search directory (also through "..",
// symbolic links or a drive letter) is refused.
CubeLocation LocateCube(const std::string &connection);

}  // namespace zrds
