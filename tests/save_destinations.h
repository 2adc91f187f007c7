// Destinations a file save must handle with care, for the tests of every
// saver: those that are no regular file (links, a FIFO, a folder), a name at
// the folder's limit, and a child process to save in, whose files may not
// grow past a limit (as on a full disk) and which is ended should the save
// wait (as an open of a FIFO does), so that a regression fails, not hangs.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace vqtest {

// The exit status of `body` run in a child process, or -1 when the child
// did not end by itself within `seconds`.
inline int InChild(const std::function<int()> &body, unsigned seconds = 30, rlim_t fileLimit = RLIM_INFINITY) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{fileLimit, fileLimit};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::alarm(seconds);
    ::_exit(body() & 0xFF);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string FileText(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void PutText(const std::string &path, const std::string &text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The number of entries in a folder.
inline int FolderEntries(const std::string &folder) {
  int entries = 0;
  for (const auto &entry : std::filesystem::directory_iterator(folder)) entries += (void(entry), 1);
  return entries;
}

// A destination that is no regular file; a link names the file "target"
// beside it, the dangling one a file that is not there.
struct OddDestination {
  const char *kind;
  mode_t type;  // as lstat gives it
};

inline const OddDestination kOddDestinations[] = {
    {"link", S_IFLNK}, {"dangling-link", S_IFLNK}, {"fifo", S_IFIFO}, {"folder", S_IFDIR}};

inline constexpr char kTargetText[] = "the target's own text";

// Makes a fresh `folder` holding the file "target" and `odd` under its kind;
// answers the destination's path.
inline std::string MakeOddDestination(const std::string &folder, const OddDestination &odd) {
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string target = folder + "/target", path = folder + "/" + odd.kind;
  PutText(target, kTargetText);
  ::chmod(target.c_str(), 0640);
  const std::string kind = odd.kind;
  bool made = false;
  if (kind == "link") made = ::symlink("target", path.c_str()) == 0;
  if (kind == "dangling-link") made = ::symlink("missing", path.c_str()) == 0;
  if (kind == "fifo") made = ::mkfifo(path.c_str(), 0644) == 0;
  if (kind == "folder") made = ::mkdir(path.c_str(), 0755) == 0;
  EXPECT_TRUE(made) << path;
  return path;
}

// After a refused save: the destination as it was made, the target
// untouched, and nothing else in the folder.
inline ::testing::AssertionResult OddDestinationLeftAlone(const std::string &folder, const OddDestination &odd) {
  const std::string target = folder + "/target", path = folder + "/" + odd.kind;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || (st.st_mode & S_IFMT) != odd.type)
    return ::testing::AssertionFailure() << path << " is no longer a " << odd.kind;
  if (::stat(target.c_str(), &st) != 0 || (st.st_mode & 07777) != 0640 || FileText(target) != kTargetText)
    return ::testing::AssertionFailure() << "the target changed";
  const int entries = FolderEntries(folder);
  if (entries != 2) return ::testing::AssertionFailure() << entries << " files in " << folder << ", 2 made";
  return ::testing::AssertionSuccess();
}

// A file name of `length` bytes ending in `extension` (NAME_MAX: the
// longest a folder takes).
inline std::string LongName(const std::string &extension, size_t length = NAME_MAX) {
  return std::string(length - extension.size(), 'n') + extension;
}

}  // namespace vqtest
