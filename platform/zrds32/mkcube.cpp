// zrds_mkcube SCRIPT CUBE: runs an SQL script into a new cube file. The file
// is written under a temporary name and renamed, so a failed build never
// leaves a half-made cube behind.
#include <sqlite3.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: zrds_mkcube SCRIPT.sql CUBE.mdc\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "zrds_mkcube: cannot read %s\n", argv[1]);
    return 1;
  }
  std::stringstream script;
  script << in.rdbuf();
  std::string target = argv[2];
  std::string temp = target + ".tmp";
  std::remove(temp.c_str());
  sqlite3 *db = nullptr;
  int rc = sqlite3_open_v2(temp.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  char *error = nullptr;
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, script.str().c_str(), nullptr, nullptr, &error);
  if (rc != SQLITE_OK) {
    std::fprintf(stderr, "zrds_mkcube: %s: %s\n", argv[1], error ? error : sqlite3_errmsg(db));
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
