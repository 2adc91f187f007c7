#include "winsave.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <random>
#include <string>

#include "winsave_testing.h"

namespace vqwin {

namespace {

long long g_failAfter = -1;
int g_failError = 0;

class FileDescriptor {
public:
  explicit FileDescriptor(int fd) : m_fd(fd) {}
  ~FileDescriptor() { Close(); }
  FileDescriptor(const FileDescriptor &) = delete;
  FileDescriptor &operator=(const FileDescriptor &) = delete;
  int Get() const { return m_fd; }
  // 0, or the errno value of the close.
  int Close() {
    if (m_fd < 0) return 0;
    const int result = ::close(m_fd);
    m_fd = -1;
    return result == 0 ? 0 : errno;
  }

private:
  int m_fd;
};

// 0, or the errno value of the failing write.
int WriteAll(int fd, const SavePiece &piece, long long &written) {
  const char *data = static_cast<const char *>(piece.pData);
  size_t done = 0;
  while (done < piece.nSize) {
    size_t chunk = piece.nSize - done;
    if (g_failAfter >= 0) {
      if (written >= g_failAfter) return g_failError;
      chunk = std::min<size_t>(chunk, static_cast<size_t>(g_failAfter - written));
    }
    const ssize_t n = ::write(fd, data + done, chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    done += static_cast<size_t>(n);
    written += n;
  }
  return 0;
}

// A name for the new file in the destination's folder: the destination's
// name, cut so that six more characters stay within the folder's limit,
// then '.' and six random characters.
std::string TemporaryName(const std::string &name, long nameMax) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::minstd_rand random{std::random_device{}()};
  constexpr size_t kSuffix = 7;
  const size_t keep = nameMax > long(kSuffix) ? std::min(name.size(), size_t(nameMax) - kSuffix) : 0;
  std::string temp = name.substr(0, keep) + '.';
  for (size_t i = 1; i < kSuffix; ++i) temp += kLetters[random() % (sizeof kLetters - 1)];
  return temp;
}

// The replaced file's owner and group where the process may give them (the
// group alone otherwise), and its permission bits; the group's rights only
// when the group is the replaced file's.
void TakeOverAccess(int fd, const struct stat &old) {
  if (::fchown(fd, old.st_uid, old.st_gid) != 0) (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
  mode_t mode = old.st_mode & 0777;
  struct stat made {};
  if (::fstat(fd, &made) != 0 || made.st_gid != old.st_gid) mode &= ~mode_t(070);
  (void)::fchmod(fd, mode);
}

}  // namespace

void SetSaveWriteFailure(long long afterBytes, int error) {
  g_failAfter = afterBytes;
  g_failError = error;
}

SaveResult SaveFileWhole(const char *path, std::initializer_list<SavePiece> pieces) {
  if (!path || !*path) return {SaveOutcome::kNotCreated, ENOENT};
  // Everything below works relative to the folder, so the temporary name
  // adds nothing to the path's length.
  const std::string whole(path);
  const size_t slash = whole.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : whole.substr(0, slash);
  const std::string name = slash == std::string::npos ? whole : whole.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return {SaveOutcome::kRefused, 0};
  FileDescriptor dir(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (dir.Get() < 0) return {SaveOutcome::kNotCreated, errno};

  // Only a regular file is replaced. The destination is looked at, never
  // opened (a FIFO would wait for a reader), and a link is not followed:
  // the file it names is not ours to replace or to copy an owner from.
  struct stat old {};
  bool replacing = false;
  if (::fstatat(dir.Get(), name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0) {
    if (!S_ISREG(old.st_mode)) return {SaveOutcome::kRefused, 0};
    replacing = true;
  } else if (errno != ENOENT) {
    return {SaveOutcome::kNotCreated, errno};
  }

  long nameMax = ::fpathconf(dir.Get(), _PC_NAME_MAX);
  if (nameMax <= 0) nameMax = NAME_MAX;
  std::string temp;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    temp = TemporaryName(name, nameMax);
    if (temp == name) continue;
    // A file to be given another's rights starts private.
    fd = ::openat(dir.Get(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  replacing ? 0600 : 0666);
    if (fd < 0 && (errno != EEXIST || attempt == 100)) return {SaveOutcome::kNotCreated, errno};
  }
  FileDescriptor file(fd);
  int error = 0;
  long long written = 0;
  for (const SavePiece &piece : pieces)
    if (!error) error = WriteAll(file.Get(), piece, written);
  if (!error && replacing) TakeOverAccess(file.Get(), old);
  if (!error && ::fsync(file.Get()) != 0) error = errno;
  const int closed = file.Close();
  if (!error) error = closed;
  if (!error && ::renameat(dir.Get(), temp.c_str(), dir.Get(), name.c_str()) != 0) error = errno;
  if (!error) return {SaveOutcome::kSaved, 0};
  ::unlinkat(dir.Get(), temp.c_str(), 0);
  return {SaveOutcome::kNotWritten, error};
}

SaveResult SaveFileWhole(const char *path, const void *pData, size_t nSize) {
  return SaveFileWhole(path, {SavePiece{pData, nSize}});
}

}  // namespace vqwin
