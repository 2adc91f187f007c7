// Path text as the callers write it: both '\' and '/' separate folders.
#pragma once

#include <string>

namespace vqwin {

// The path with every '\' turned into '/'.
std::string NormalizePath(const std::string &path);

}  // namespace vqwin
