#pragma once

#include <string>

namespace vqwin {

// The program directory: VQ_HOME when set, otherwise the directory of the
// running executable. Always ends without a separator.
std::string ProgramDirectory();

// Full path of the running executable ("" when it cannot be read).
std::string ExecutablePath();

// Joins a directory and a relative path with a single '/'.
std::string JoinPath(const std::string &dir, const std::string &rel);

}  // namespace vqwin
