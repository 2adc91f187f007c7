// zrds_mkcube SCRIPT... CUBE: runs SQL scripts, in order, into a new cube
// file (the shared schema first, then a cube's own content). The file is
// written under a temporary name and renamed, so a failed build never leaves
// a half-made cube behind.
#include <sqlite3.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: zrds_mkcube SCRIPT.sql... CUBE.mdc\n");
    return 2;
  }
  std::stringstream script;
  for (int i = 1; i < argc - 1; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "zrds_mkcube: cannot read %s\n", argv[i]);
      return 1;
    }
    script << in.rdbuf() << '\n';
  }
  std::string target = argv[argc - 1];
  std::string temp = target + ".tmp";
  std::remove(temp.c_str());
  sqlite3 *db = nullptr;
  int rc = sqlite3_open_v2(temp.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  char *error = nullptr;
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, script.str().c_str(), nullptr, nullptr, &error);
  if (rc != SQLITE_OK) {
    std::fprintf(stderr, "zrds_mkcube: %s: %s\n", target.c_str(), error ? error : sqlite3_errmsg(db));
    sqlite3_free(error);
    sqlite3_close(db);
    std::remove(temp.c_str());
    return 1;
  }
  sqlite3_close(db);
  if (std::rename(temp.c_str(), target.c_str()) != 0) {
    std::fprintf(stderr, "zrds_mkcube: cannot write %s\n", target.c_str());
    std::remove(temp.c_str());
    return 1;
  }
  return 0;
}
