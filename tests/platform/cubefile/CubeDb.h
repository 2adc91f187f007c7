// The tests' own reading of a cube file: plain SQL over its tables, for the
// answers the value call must give.
#pragma once

#include <sqlite3.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "wintypes.h"

class CubeDb {
 public:
  explicit CubeDb(const std::string &path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
      throw std::runtime_error("cannot open " + path);
  }
  ~CubeDb() { sqlite3_close(db_); }
  CubeDb(const CubeDb &) = delete;
  CubeDb &operator=(const CubeDb &) = delete;

  void Exec(const std::string &sql) {
    char *error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      std::string what = error ? error : "?";
      sqlite3_free(error);
      throw std::runtime_error(what + " in " + sql);
    }
  }

  // The first column of each row.
  std::vector<double> Column(const std::string &sql) {
    sqlite3_stmt *s = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
      throw std::runtime_error(std::string(sqlite3_errmsg(db_)) + " in " + sql);
    std::vector<double> out;
    while (sqlite3_step(s) == SQLITE_ROW)
      out.push_back(sqlite3_column_type(s, 0) == SQLITE_NULL ? -1e300 : sqlite3_column_double(s, 0));
    sqlite3_finalize(s);
    return out;
  }
  double Value(const std::string &sql) {
    std::vector<double> v = Column(sql);
    if (v.empty()) throw std::runtime_error("no row from " + sql);
    return v.front();
  }

  DWORD Id(const std::string &name) {
    return static_cast<DWORD>(Value("SELECT object FROM texts WHERE kind = 0 AND text = '" + name + "'"));
  }

  // The facts under every one of the ids.
  static std::string UnderAll(const std::string &column, const std::vector<DWORD> &ids) {
    std::string all = "1";
    for (DWORD id : ids) all += " AND " + Under(column, {id});
    return all;
  }

  // The facts of the given categories: each entry "column IN (ids and their
  // descendants along every relation)".
  static std::string Under(const std::string &column, const std::vector<DWORD> &ids) {
    std::string list;
    for (DWORD id : ids) list += (list.empty() ? "" : ", ") + std::to_string(id);
    return column + " IN (WITH RECURSIVE d(id) AS (SELECT id FROM categories WHERE id IN (" + list +
           ") UNION SELECT r.child FROM relations r JOIN d ON r.parent = d.id) SELECT id FROM d)";
  }

 private:
  sqlite3 *db_ = nullptr;
};
