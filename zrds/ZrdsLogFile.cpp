#include "ZrdsLogFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FILE *zrdsOpenLogFile(const std::string &path, ZrdsLogMode mode) {
  if (path.empty()) return nullptr;
  // O_NONBLOCK: opening a FIFO for writing must not wait for a reader.
  int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  if (mode == ZrdsLogMode::Append) flags |= O_APPEND;
  int fd = ::open(path.c_str(), flags, S_IRUSR | S_IWUSR);
  if (fd < 0) return nullptr;
  struct stat st {};
  // Only after the name proved to be a regular file may it be emptied.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      (mode == ZrdsLogMode::Truncate && ::ftruncate(fd, 0) != 0)) {
    ::close(fd);
    return nullptr;
  }
  if (st.st_uid == ::geteuid() && (st.st_mode & 07777) != (S_IRUSR | S_IWUSR)) ::fchmod(fd, S_IRUSR | S_IWUSR);
  int status = ::fcntl(fd, F_GETFL);
  if (status != -1) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  FILE *file = ::fdopen(fd, mode == ZrdsLogMode::Append ? "a" : "w");
  if (file == nullptr) ::close(fd);
  return file;
}
