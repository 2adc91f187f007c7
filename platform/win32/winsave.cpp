#include "winsave.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "winsave_testing.h"

namespace vqwin {

namespace {

long long g_failAfter = -1;
int g_failError = 0;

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
void TakeOverAccess(int fd, mode_t oldMode, uid_t oldUid, gid_t oldGid) {
  if (::fchown(fd, oldUid, oldGid) != 0) (void)::fchown(fd, static_cast<uid_t>(-1), oldGid);
  mode_t mode = oldMode & 0777;
  struct stat made {};
  if (::fstat(fd, &made) != 0 || made.st_gid != oldGid) mode &= ~mode_t(070);
  (void)::fchmod(fd, mode);
}

}  // namespace

void SetSaveWriteFailure(long long afterBytes, int error) {
  g_failAfter = afterBytes;
  g_failError = error;
}

WholeFileSave::WholeFileSave(const char *path, SaveKind kind) : m_kind(kind) {
  if (!path || !*path) {
    m_result = {SaveOutcome::kNotCreated, ENOENT};
    return;
  }
  // Everything below works relative to the folder, so the temporary name
  // adds nothing to the path's length.
  const std::string whole(path);
  const size_t slash = whole.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : whole.substr(0, slash);
  m_name = slash == std::string::npos ? whole : whole.substr(slash + 1);
  if (m_name.empty() || m_name == "." || m_name == "..") {
    m_result = {SaveOutcome::kRefused, 0, S_IFDIR};
    return;
  }
  m_dir = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (m_dir < 0) {
    m_result = {SaveOutcome::kNotCreated, errno};
    return;
  }

  // Only a regular file is replaced. The destination is looked at, never
  // opened (a FIFO would wait for a reader), and a link is not followed:
  // the file it names is not ours to replace or to copy an owner from.
  struct stat old {};
  if (::fstatat(m_dir, m_name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0) {
    if (!S_ISREG(old.st_mode)) {
      m_result = {SaveOutcome::kRefused, 0, unsigned(old.st_mode & S_IFMT)};
      return;
    }
    m_replacing = true;
    m_oldMode = old.st_mode;
    m_oldUid = old.st_uid;
    m_oldGid = old.st_gid;
  } else if (errno != ENOENT) {
    m_result = {SaveOutcome::kNotCreated, errno};
    return;
  }

  long nameMax = ::fpathconf(m_dir, _PC_NAME_MAX);
  if (nameMax <= 0) nameMax = NAME_MAX;
  for (int attempt = 0; m_fd < 0; ++attempt) {
    m_temp = TemporaryName(m_name, nameMax);
    if (m_temp == m_name) continue;
    // A file to be given another's rights starts private.
    m_fd = ::openat(m_dir, m_temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    m_replacing ? 0600 : 0666);
    if (m_fd < 0 && (errno != EEXIST || attempt == 100)) {
      m_result = {SaveOutcome::kNotCreated, errno};
      return;
    }
  }
  m_result = {SaveOutcome::kSaved, 0};
}

WholeFileSave::~WholeFileSave() {
  if (m_fd >= 0) Fail({SaveOutcome::kNotWritten, 0});
  if (m_dir >= 0) ::close(m_dir);
}

SaveResult WholeFileSave::Fail(SaveResult result) {
  if (m_fd >= 0) {
    ::close(m_fd);
    m_fd = -1;
  }
  ::unlinkat(m_dir, m_temp.c_str(), 0);
  m_result = result;
  return result;
}

SaveResult WholeFileSave::Finish(int writeError) {
  if (m_fd < 0) return m_result;
  if (writeError) return Fail({SaveOutcome::kNotWritten, writeError});
  if (m_replacing) TakeOverAccess(m_fd, m_oldMode, m_oldUid, m_oldGid);
  if (m_kind == SaveKind::kDocument && ::fsync(m_fd) != 0) return Fail({SaveOutcome::kNotWritten, errno});
  const int closed = ::close(m_fd);
  m_fd = -1;
  if (closed != 0) return Fail({SaveOutcome::kNotWritten, errno});
  if (::renameat(m_dir, m_temp.c_str(), m_dir, m_name.c_str()) != 0) return Fail({SaveOutcome::kNotWritten, errno});
  m_result = {SaveOutcome::kSaved, 0};
  return m_result;
}

SaveResult SaveFileWhole(const char *path, std::initializer_list<SavePiece> pieces, SaveKind kind) {
  WholeFileSave save(path, kind);
  if (save.Descriptor() < 0) return save.Finish();
  int error = 0;
  long long written = 0;
  for (const SavePiece &piece : pieces)
    if (!error) error = WriteAll(save.Descriptor(), piece, written);
  return save.Finish(error);
}

SaveResult SaveFileWhole(const char *path, const void *pData, size_t nSize, SaveKind kind) {
  return SaveFileWhole(path, {SavePiece{pData, nSize}}, kind);
}

std::string SaveFailureReason(const SaveResult &result) {
  if (result.outcome == SaveOutcome::kRefused) {
    switch (result.found) {
      case S_IFLNK: return "a symbolic link";
      case S_IFIFO: return "a FIFO";
      case S_IFDIR: return "a folder";
      case S_IFSOCK: return "a socket";
      default: return "a device";
    }
  }
  if (result.outcome == SaveOutcome::kNotCreated && (result.error == ENOENT || result.error == ENOTDIR))
    return "no such folder";
  return std::strerror(result.error);
}

}  // namespace vqwin

namespace {

int SaveForC(const char *path, const void *data, size_t size, vqwin::SaveKind kind, char *reason,
             size_t reasonSize) {
  const vqwin::SaveResult result = vqwin::SaveFileWhole(path, data, size, kind);
  if (result.Saved()) return 0;
  if (reason && reasonSize) std::snprintf(reason, reasonSize, "%s", vqwin::SaveFailureReason(result).c_str());
  return -1;
}

}  // namespace

extern "C" int VqSaveExportFile(const char *path, const void *data, size_t size, char *reason, size_t reasonSize) {
  return SaveForC(path, data, size, vqwin::SaveKind::kExport, reason, reasonSize);
}

extern "C" int VqSaveDocumentFile(const char *path, const void *data, size_t size, char *reason, size_t reasonSize) {
  return SaveForC(path, data, size, vqwin::SaveKind::kDocument, reason, reasonSize);
}
