/*
 * Turns a connection string into the canonical path of a cube file inside a search directory. The
 * cube part is cut out and its separators unified, then each existing search directory is tried in
 * order and the first hit wins. Each try checks the path as text before looking at the disk, and
 * checks the file's real path again afterwards, since a link can lead elsewhere.
 */
#include "CubePath.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "progdir.h"
#include "zrds32.h"

namespace zrds {
namespace {

// Tried after the bare name, so an exact file name wins over the same name with the extension.
const char kCubeExtension[] = ".mdc";
const char kRemotePrefix[] = "ZRDSREMOTE;";

// Separators at the ends or in a row give no empty parts: "a;;b;" gives "a" and "b".
std::vector<std::string> SplitNonEmpty(const std::string &text, const char *separators) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : text) {
    if (std::strchr(separators, c)) {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

// Collapses ".", ".." and repeated separators of an absolute path without
// touching the file system; ".." never climbs above the root.
std::string NormaliseLexically(const std::string &path) {
  std::vector<std::string> kept;
  // "/a/./b/../c" becomes "/a/c".
  for (const std::string &part : SplitNonEmpty(path, "/")) {
    if (part == ".") continue;
    if (part == "..") {
      if (!kept.empty()) kept.pop_back();
      continue;
    }
    kept.push_back(part);
  }
  std::string out;
  for (const std::string &part : kept) out += "/" + part;
  return out.empty() ? "/" : out;
}

// Gives nothing when a part of the path does not exist.
std::optional<std::string> RealPath(const std::string &path) {
  char buf[PATH_MAX];
  if (!::realpath(path.c_str(), buf)) return std::nullopt;
  return std::string(buf);
}

bool Within(const std::string &path, const std::string &dir) {
  if (dir == "/") return true;
  // The separator after the prefix is required, so "/cubes2/x" is not within "/cubes"; the
  // directory itself is not within itself either.
  return path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 && path[dir.size()] == '/';
}

bool IsRegularFile(const std::string &path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The entry of `dir` named `base` or `base` + extension, without regard to case.
std::optional<std::string> FindIgnoringCase(const std::string &dir, const std::string &base) {
  DIR *d = ::opendir(dir.c_str());
  if (!d) return std::nullopt;
  std::optional<std::string> found;
  std::string withExt = base + kCubeExtension;
  while (dirent *e = ::readdir(d)) {
    if (::strcasecmp(e->d_name, base.c_str()) == 0 || ::strcasecmp(e->d_name, withExt.c_str()) == 0) {
      std::string candidate = dir + "/" + e->d_name;
      // Another match, such as a directory of that name, does not end the search.
      if (IsRegularFile(candidate)) {
        found = candidate;
        break;
      }
    }
  }
  ::closedir(d);
  return found;
}

std::optional<std::string> FindFile(const std::string &path) {
  if (IsRegularFile(path)) return path;
  if (IsRegularFile(path + kCubeExtension)) return path + kCubeExtension;
  auto slash = path.rfind('/');
  // Only the last part is matched loosely. For "/sales" the directory must stay "/", not become
  // empty.
  return FindIgnoringCase(path.substr(0, slash == 0 ? 1 : slash), path.substr(slash + 1));
}

struct SearchDir {
  std::string given;      // lexically normalised
  std::string canonical;  // symbolic links resolved
};

std::vector<SearchDir> ExistingSearchDirs() {
  std::vector<SearchDir> dirs;
  for (const std::string &d : CubeSearchPath()) {
    std::string abs = d[0] == '/' ? d : vqwin::JoinPath(RealPath(".").value_or("/"), d);
    // An entry that does not resolve is dropped.
    if (auto canon = RealPath(abs)) dirs.push_back({NormaliseLexically(abs), *canon});
  }
  return dirs;
}

// Looks for an absolute path inside one search directory.
CubeLocation LocateIn(const std::string &path, const SearchDir &dir) {
  std::string norm = NormaliseLexically(path);
  // Either spelling of the directory is accepted, since an absolute path may be given through a
  // link or already resolved.
  if (!Within(norm, dir.given) && !Within(norm, dir.canonical)) return {ZRDS_E_PATH_REFUSED, {}};
  auto file = FindFile(norm);
  if (!file) return {ZRDS_E_CUBE_NOT_FOUND, {}};
  auto real = RealPath(*file);
  // The canonical directory alone counts here, because the file's path has its links resolved.
  if (!real || !Within(*real, dir.canonical)) return {ZRDS_E_PATH_REFUSED, {}};
  return {0, *real};
}

// Expects backslashes already turned into slashes, so that a share starts with "//".
bool HasDriveOrShare(const std::string &path) {
  bool drive = path.size() >= 2 && path[1] == ':' &&
               ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  return drive || path.compare(0, 2, "//") == 0;
}

std::string CubePartOf(const std::string &connection) {
  std::string upper;
  // The array's size includes the closing null, hence the minus one. The prefix is compared in
  // upper case: "zrdsremote;host;sales;x" gives "sales".
  for (char c : connection.substr(0, sizeof kRemotePrefix - 1))
    upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  if (upper != kRemotePrefix) return connection;
  auto parts = SplitNonEmpty(connection.substr(sizeof kRemotePrefix - 1), ";");
  // Without a cube part the name is empty, which the caller reports as not found.
  return parts.size() >= 2 ? parts[1] : std::string();
}

}  // namespace

std::vector<std::string> CubeSearchPath() {
  // A variable that is set but empty counts as not set.
  if (const char *env = std::getenv("ZRDS_CUBE_PATH"); env && *env) return SplitNonEmpty(env, ":;");
  return {vqwin::JoinPath(vqwin::ProgramDirectory(), "data/cubes")};
}

CubeLocation LocateCube(const std::string &connection) {
  std::string name = CubePartOf(connection);
  for (char &c : name)
    if (c == '\\') c = '/';
  // A null character would end the path early in the system calls, which would then see another
  // path than the one checked.
  if (name.empty() || name.find('\0') != std::string::npos) return {ZRDS_E_CUBE_NOT_FOUND, {}};
  if (HasDriveOrShare(name)) return {ZRDS_E_PATH_REFUSED, {}};
  // Refused unless some directory holds the path, found or not.
  std::vector<SearchDir> dirs = ExistingSearchDirs();
  WORD error = dirs.empty() ? ZRDS_E_CUBE_NOT_FOUND : ZRDS_E_PATH_REFUSED;
  for (const SearchDir &dir : dirs) {
    std::string path = name[0] == '/' ? name : dir.given + "/" + name;
    CubeLocation here = LocateIn(path, dir);
    if (here.error == 0) return here;
    // Not found outranks refused: one directory that could hold the path is enough for that
    // answer.
    if (here.error == ZRDS_E_CUBE_NOT_FOUND) error = here.error;
  }
  return {error, {}};
}

}  // namespace zrds
