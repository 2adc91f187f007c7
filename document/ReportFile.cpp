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
  // Only a regular file is replaced: a FIFO, a device or a folder stays as
  // it is. A replaced report keeps its permissions and, where the process
  // may give them, its owner and group; a new one gets what an ordinary
  // created file would get.
  struct stat existing {};
  const bool replacing = ::stat(path, &existing) == 0;
  if (replacing && !S_ISREG(existing.st_mode)) return false;
  std::string temp = std::string(path) + ".XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  mode_t mode;
  if (replacing) {
    mode = existing.st_mode & 0777;
    if (::fchown(fd, existing.st_uid, existing.st_gid) != 0) (void)::fchown(fd, static_cast<uid_t>(-1), existing.st_gid);
    // The group's rights were given to the destination's group, not ours.
    struct stat made {};
    if (::fstat(fd, &made) != 0 || made.st_gid != existing.st_gid) mode &= ~mode_t(070);
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  bool ok = ::fchmod(fd, mode) == 0;
  ok = ok && WriteAll(fd, text.data(), text.size());
  ok = ok && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temp.c_str(), path) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}
