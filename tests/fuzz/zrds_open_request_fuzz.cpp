// libFuzzer target for the data server's cube-open request and the search
// for the cube it names. The input is read twice: as a connection string
// handed straight to the cube search, and as the items of an open request
// (behind a stream header made right) whose connection string, once read,
// goes to the search. The search runs over a small tree built once: two
// search directories (one named absolutely, one relative to the current
// directory), cubes in and below them, and traps beside them (a file
// outside, a look-alike directory, symbolic links out and a link loop); it
// is removed when the run ends.
// Every cube found must be a regular file whose canonical path lies inside
// a search directory; a search that finds none must say why. It must never
// crash, leak, overrun or hang.
#include <limits.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CubePath.h"
#include "OpenRequest.h"
#include "kst32.h"
#include "zrds32.h"

namespace {

std::vector<std::string> g_searchDirs;  // canonical

std::string Canonical(const std::string &path) {
  char buf[PATH_MAX];
  return ::realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

std::string g_root;

void MakeTree() {
  char tmpl[] = "/tmp/zrds_open_fuzz_XXXXXX";
  if (!::mkdtemp(tmpl)) std::abort();
  const std::string root = g_root = tmpl;
  for (const char *dir : {"/cubes", "/cubes/Sub", "/cubes/dir.mdc", "/cubes2", "/cubes_evil"})
    std::filesystem::create_directory(root + dir);
  for (const char *file : {"/cubes/sales.mdc", "/cubes/Sub/Regional.MDC", "/cubes/plain", "/cubes2/x.mdc",
                           "/cubes_evil/sales.mdc", "/outside.mdc"})
    std::ofstream(root + file) << "cube";
  std::filesystem::create_symlink("../outside.mdc", root + "/cubes/link_out.mdc");
  std::filesystem::create_directory_symlink("..", root + "/cubes/dirlink");
  std::filesystem::create_symlink("Sub/Regional.MDC", root + "/cubes/inside.mdc");
  std::filesystem::create_symlink("loop.mdc", root + "/cubes/loop.mdc");
  // One directory named absolutely, one relative to the current directory.
  std::string relative = std::filesystem::relative(root + "/cubes2").string();
  ::setenv("ZRDS_CUBE_PATH", (root + "/cubes;" + relative).c_str(), 1);
  g_searchDirs = {Canonical(root + "/cubes"), Canonical(root + "/cubes2")};
  std::atexit([] { std::filesystem::remove_all(g_root); });
}

bool Inside(const std::string &path) {
  for (const std::string &dir : g_searchDirs)
    if (path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 && path[dir.size()] == '/') return true;
  return false;
}

void Locate(const std::string &connection) {
  zrds::CubeLocation where = zrds::LocateCube(connection);
  if (where.error == 0) {
    struct stat st;
    if (where.path != Canonical(where.path) || !Inside(where.path) || ::stat(where.path.c_str(), &st) != 0 ||
        !S_ISREG(st.st_mode)) {
      std::fprintf(stderr, "cube found outside the search path: \"%s\" -> \"%s\"\n", connection.c_str(),
                   where.path.c_str());
      std::abort();
    }
  } else if (where.error != ZRDS_E_CUBE_NOT_FOUND && where.error != ZRDS_E_PATH_REFUSED) {
    std::abort();
  } else if (!where.path.empty()) {
    std::abort();
  }
}

std::vector<uint8_t> AsRequest(const uint8_t *data, size_t size) {
  const uint32_t total = static_cast<uint32_t>(size + 10);
  std::vector<uint8_t> bytes = {'K', 'S', 7, 0, 1, 0, static_cast<uint8_t>(total), static_cast<uint8_t>(total >> 8),
                                static_cast<uint8_t>(total >> 16), static_cast<uint8_t>(total >> 24)};
  bytes.insert(bytes.end(), data, data + size);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  MakeTree();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Locate(std::string(reinterpret_cast<const char *>(data), size));

  std::vector<uint8_t> bytes = AsRequest(data, size);
  KSTSTREAM stream = nullptr;
  if (kstLoadStream(&stream, bytes.data(), static_cast<uint32_t>(bytes.size())) != KST_OK) return 0;
  zrds::OpenRequest request;
  WORD rc = zrds::ReadOpenRequest(stream, request);
  kstDestroyStream(stream);
  if (rc != 0 && rc != ZRDS_E_BAD_REQUEST) std::abort();
  if (rc == 0) Locate(request.connection);
  return 0;
}
