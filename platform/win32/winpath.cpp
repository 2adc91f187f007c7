/*
 * Rewrites path separators in a copy; the caller's string stays unchanged.
 */
#include "winpath.h"

#include <algorithm>

namespace vqwin {

std::string NormalizePath(const std::string &path) {
  std::string out(path);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

}  // namespace vqwin
