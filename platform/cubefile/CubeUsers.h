// The users a cube file names, for servers that check a password against
// every user of the cube rather than against one named user.
#pragma once

#include <string>
#include <vector>

namespace zrds {

// The user names of the cube file, in name order; empty when it names none.
// A file that cannot be read gives SourceError.
std::vector<std::string> CubeUserNames(const std::string &path);

}  // namespace zrds
