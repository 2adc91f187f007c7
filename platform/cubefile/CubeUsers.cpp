/*
 * Reads the user names straight from the cube file over a read-only connection of its own, then
 * tests a password against each user's record, which it gets from the already open source.
 * Failures are noted while the connection is open and thrown only after it is closed.
 */
#include "CubeUsers.h"

#include <sqlite3.h>

#include "CubeSource.h"
#include "Pbkdf2.h"

namespace zrds {

std::vector<std::string> CubeUserNames(const std::string &path) {
  sqlite3 *db = nullptr;
  std::vector<std::string> names;
  std::string failure;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    failure = "cannot open the cube file";
  } else {
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_stmt *s = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT name FROM users ORDER BY name LIMIT 1000", -1, &s, nullptr) != SQLITE_OK) {
      failure = "the cube has no readable user table";
    } else {
      int rc;
      while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        const unsigned char *t = sqlite3_column_text(s, 0);
        if (t != nullptr) names.emplace_back(reinterpret_cast<const char *>(t));
      }
      // A read that breaks off midway is a failure, so a partial list is never returned.
      if (rc != SQLITE_DONE) failure = "the user table cannot be read";
    }
    sqlite3_finalize(s);
  }
  // SQLite can hand out a connection even when opening fails, so the close runs on both paths.
  sqlite3_close(db);
  if (!failure.empty()) throw SourceError(failure);
  return names;
}

bool PasswordOfAnyUser(CubeSource &cube, const std::string &path, const std::string &password) {
  if (password.empty()) return false;
  bool match = false;
  for (const std::string &user : CubeUserNames(path)) {
    std::optional<PasswordRecord> record;
    try {
      record = cube.UserRecord(user);
    } catch (const UserRecordError &) {
      continue;
    }
    // The hash comes first in the expression; the other way round, a match would skip hashing the
    // later records.
    if (record) match = PasswordMatches(*record, password) || match;
  }
  return match;
}

}  // namespace zrds
