#include "ReportFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

long long g_failAfter = -1;

bool WriteAll(int fd, const char *data, size_t size) {
  size_t done = 0;
  while (done < size) {
    size_t chunk = size - done;
    if (g_failAfter >= 0) {
      if (static_cast<long long>(done) >= g_failAfter) return false;
      if (static_cast<long long>(done + chunk) > g_failAfter) chunk = static_cast<size_t>(g_failAfter) - done;
    }
    ssize_t n = ::write(fd, data + done, chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

void SetReplaceFileFailureAfter(long long bytes) { g_failAfter = bytes; }

bool ReadRegularFile(const char *path, std::string &out) {
  if (!path) return false;
  int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0;
  if (ok) {
    out.assign(static_cast<size_t>(st.st_size), '\0');
    size_t done = 0;
    while (ok && done < out.size()) {
      ssize_t n = ::read(fd, out.data() + done, out.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) ok = false;
      else done += static_cast<size_t>(n);
    }
    // A file that grew meanwhile reads differently from the size found.
    char extra;
    if (ok && ::read(fd, &extra, 1) != 0) ok = false;
  }
  ::close(fd);
  if (!ok) out.clear();
  return ok;
}

bool ReplaceFile(const char *path, const std::string &text) {
  if (!path || !*path) return false;
  std::string temp = std::string(path) + ".XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  // A new report gets the permissions an ordinary created file would get.
  mode_t mask = ::umask(0);
  ::umask(mask);
  bool ok = ::fchmod(fd, 0666 & ~mask) == 0;
  ok = ok && WriteAll(fd, text.data(), text.size());
  ok = ok && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temp.c_str(), path) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}
