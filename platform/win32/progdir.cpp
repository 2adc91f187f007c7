/*
 * Finds the program directory from VQ_HOME or, failing that, from the link /proc/self/exe, and
 * joins paths.
 */
#include "progdir.h"

#include <cstdlib>
#include <unistd.h>

namespace vqwin {

std::string ExecutablePath() {
  char buf[4096];
  // readlink writes no terminator, so the string is built from the returned length.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n <= 0 ? std::string() : std::string(buf, static_cast<size_t>(n));
}

std::string ProgramDirectory() {
  if (const char *home = std::getenv("VQ_HOME"); home && *home) {
    std::string dir(home);
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
  }
  std::string exe = ExecutablePath();
  auto slash = exe.rfind('/');
  // "/opt/vq/app" gives "/opt/vq", "/app" gives "/", and an unreadable path gives ".".
  return slash == std::string::npos ? std::string(".") : (slash == 0 ? std::string("/") : exe.substr(0, slash));
}

std::string JoinPath(const std::string &dir, const std::string &rel) {
  if (dir.empty()) return rel;
  if (dir.back() == '/') return dir + rel;
  return dir + "/" + rel;
}

}  // namespace vqwin
