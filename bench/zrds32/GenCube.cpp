/*
 * Writes a SQLite cube file by copying the schema and fixed tables of a sample cube, then adding
 * generated categories and facts. A connection wrapper owns the prepared statements and turns
 * SQLite errors into exceptions, which end as the returned error text. The category steps hand out
 * consecutive ids and collect those of months, products, countries and channels. The facts combine
 * these four lists, so they come last.
 */
#include "GenCube.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "progdir.h"

namespace zrdsbench {
namespace {

class Db {
 public:
  explicit Db(const std::string &path) {
    // Starts from an empty file; tables left by an earlier run would make the copied CREATE
    // statements fail.
    std::remove(path.c_str());
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) Throw();
  }
  // Statements go first, because sqlite3_close refuses a connection that still has unfinalized
  // ones.
  ~Db() {
    for (sqlite3_stmt *s : stmts_) sqlite3_finalize(s);
    sqlite3_close(db_);
  }
  void Exec(const std::string &sql) {
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) Throw();
  }
  // The statement stays owned by this object, so callers may reset it but must not finalize it.
  sqlite3_stmt *Prepare(const char *sql) {
    sqlite3_stmt *s = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) != SQLITE_OK) Throw();
    stmts_.push_back(s);
    return s;
  }
  // Binds the values in order, runs the statement and resets it.
  template <class... V>
  void Run(sqlite3_stmt *s, V... values) {
    int i = 0;
    (Bind(s, ++i, values), ...);
    if (sqlite3_step(s) != SQLITE_DONE) Throw();
    sqlite3_reset(s);
  }

 private:
  static void Bind(sqlite3_stmt *s, int i, long long v) { sqlite3_bind_int64(s, i, v); }
  static void Bind(sqlite3_stmt *s, int i, int v) { sqlite3_bind_int64(s, i, v); }
  static void Bind(sqlite3_stmt *s, int i, double v) { sqlite3_bind_double(s, i, v); }
  static void Bind(sqlite3_stmt *s, int i, const std::string &v) {
    // SQLite copies the text, since the binding outlives the argument, which dies when Run
    // returns.
    sqlite3_bind_text(s, i, v.c_str(), -1, SQLITE_TRANSIENT);
  }
  [[noreturn]] void Throw() { throw std::runtime_error(sqlite3_errmsg(db_)); }
  sqlite3 *db_ = nullptr;
  std::vector<sqlite3_stmt *> stmts_;
};

const char *kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char *kLines[] = {"Bikes", "Parts", "Apparel"};
const char *kTypes[] = {"Road", "Mountain", "City", "Wheels", "Brakes", "Drivetrain", "Jerseys", "Helmets", "Gloves"};
const char *kRegions[] = {"Europe", "Americas", "Asia Pacific"};
const char *kChannels[] = {"Retail", "Online", "Wholesale"};
const char *kBrands[] = {"Norvik", "Tallis", "Ostra"};

class Builder {
 public:
  Builder(Db &db, const CubeShape &shape) : db_(db), shape_(shape) {
    category_ = db.Prepare("INSERT INTO categories (id, dimension, level, status) VALUES (?1, ?2, ?3, ?4)");
    text_ = db.Prepare("INSERT INTO texts VALUES (?1, ?2, ?3)");
    relation_ = db.Prepare("INSERT INTO relations VALUES (?1, ?2, ?3, ?4)");
    fact_ = db.Prepare("INSERT INTO facts VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    root_ = db.Prepare("UPDATE dimensions SET root = ?1 WHERE id = ?2");
    // New categories follow the measure categories taken from the sample.
    sqlite3_stmt *top = db.Prepare("SELECT coalesce(max(id), 999) + 1 FROM categories");
    if (sqlite3_step(top) == SQLITE_ROW) next_ = sqlite3_column_int(top, 0);
    // Only one row was stepped, so the reset ends a read that would otherwise stay open during the
    // inserts.
    sqlite3_reset(top);
  }

  void Build() {
    BuildYears();
    BuildProducts();
    BuildRegions();
    BuildChannels();
    BuildFacts();
    // The last month added is the newest, December 2024 for five years; back() needs a shape of at
    // least one year.
    db_.Run(db_.Prepare("UPDATE cube_info SET value = ?1 WHERE key = 'current_period'"),
            std::to_string(months_.back()));
  }

 private:
  // Inserts a category with its texts and, unless parent is 0, its relation to that parent. Road
  // gets the texts Road, Road and Road (label) for kinds 0, 1 and 2.
  int Add(int dimension, int level, const std::string &name, int parent, int rollup = 1, int status = 0) {
    int id = next_++;
    db_.Run(category_, id, dimension, level, status);
    for (int kind : {0, 1, 2}) db_.Run(text_, id, kind, kind == 2 ? name + " (label)" : name);
    if (parent) db_.Run(relation_, parent, id, rollup, id);
    return id;
  }
  // Only dimension 10 gets status 1, as its years, quarters and months do. The dimension's row
  // must be there already, because an UPDATE that matches nothing succeeds silently.
  int Root(int dimension, const std::string &name) {
    int id = Add(dimension, 0, name, 0, 1, dimension == 10 ? 1 : 0);
    db_.Run(root_, id, dimension);
    return id;
  }

  void BuildYears() {
    int root = Root(10, "All years");
    for (int y = 0; y < shape_.years; ++y) {
      std::string year = std::to_string(2020 + y);
      int yid = Add(10, 100, year, root, 1, 1);
      for (int q = 0; q < 4; ++q) {
        int qid = Add(10, 101, year + " Q" + std::to_string(q + 1), yid, 1, 1);
        // Quarter index 2 covers m = 6 to 8, Jul to Sep. Ids are collected in time order, which
        // Build relies on for the current period.
        for (int m = 3 * q; m < 3 * q + 3; ++m) months_.push_back(Add(10, 102, std::string(kMonths[m]) + " " + year, qid, 1, 1));
      }
    }
  }

  void BuildProducts() {
    int root = Root(11, "All products");
    int brands = 0, brandIds[3] = {};
    std::vector<int> lines;
    for (const char *line : kLines) lines.push_back(Add(11, 110, line, root));
    for (int t = 0; t < 9; ++t) {
      int tid = Add(11, 111, kTypes[t], lines[t / 3]);
      for (int p = 0; p < shape_.productsPerType; ++p) {
        char code[32];
        // Road with p = 150 becomes Ro-00150; the first two letters differ for all nine types, so
        // codes stay unique.
        std::snprintf(code, sizeof code, "%c%c-%05d", kTypes[t][0], kTypes[t][1], p);
        products_.push_back(Add(11, 112, code, tid));
      }
    }
    brands = Add(11, 113, "Brands", root, 0);
    for (int b = 0; b < 3; ++b) brandIds[b] = Add(11, 114, kBrands[b], brands);
    // Gives products that already hang under a type a second parent, so only a relation is added,
    // with rollup 0 instead of 1. Products 0, 1 and 2 go to Norvik, Tallis and Ostra, and so on in
    // turn.
    for (size_t i = 0; i < products_.size(); ++i)
      db_.Run(relation_, brandIds[i % 3], products_[i], 0, products_[i]);
  }

  void BuildRegions() {
    int root = Root(12, "All regions");
    for (const char *region : kRegions) {
      int rid = Add(12, 120, region, root);
      for (int c = 0; c < shape_.countriesPerRegion; ++c)
        countries_.push_back(Add(12, 121, std::string(region) + " country " + std::to_string(c), rid));
    }
  }

  void BuildChannels() {
    int root = Root(13, "All channels");
    for (const char *channel : kChannels) channels_.push_back(Add(13, 130, channel, root));
  }

  // Cells are numbered in loop order and hashed, so the same shape and ids give the same facts.
  // The default shape has 60 x 1800 x 60 x 3 = 19,440,000 cells and keeps about 972,000.
  void BuildFacts() {
    unsigned long long cell = 0;
    for (int m : months_)
      for (int p : products_)
        for (int c : countries_)
          for (int ch : channels_) {
            ++cell;
            unsigned long long h = cell * 0x9E3779B97F4A7C15ULL;
            // Only a remainder of 0 is kept; a density of 1 keeps every cell, and 0 would divide
            // by zero.
            if ((h >> 33) % static_cast<unsigned>(shape_.factDensity)) continue;
            int quantity = 1 + static_cast<int>((h >> 17) % 40);
            // The price per piece follows from the product id: a remainder of 10 gives 20 + 115 =
            // 135, so a quantity of 2 makes 270.
            double revenue = quantity * (20.0 + static_cast<double>(p % 97) * 11.5);
            db_.Run(fact_, m, p, c, ch, revenue, revenue * 0.6, quantity);
          }
  }

  Db &db_;
  const CubeShape &shape_;
  sqlite3_stmt *category_, *text_, *relation_, *fact_, *root_;
  int next_ = 1000;
  std::vector<int> months_, products_, countries_, channels_;
};

}  // namespace

std::string GenerateCube(const std::string &sample, const std::string &target, const CubeShape &shape) {
  try {
    Db db(target);
    sqlite3_stmt *attach = db.Prepare("ATTACH DATABASE ?1 AS sample");
    db.Run(attach, sample);
    std::vector<std::string> ddl;
    {
      // Indexes SQLite makes by itself have no SQL text; they come back with their tables. The
      // statements are collected first, so this read is over before the schema changes.
      sqlite3_stmt *s = db.Prepare("SELECT sql FROM sample.sqlite_master WHERE sql IS NOT NULL ORDER BY rowid");
      while (sqlite3_step(s) == SQLITE_ROW) ddl.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)));
      sqlite3_reset(s);
    }
    // One transaction spares a commit per inserted row, which would be far slower.
    db.Exec("BEGIN");
    for (const std::string &sql : ddl) db.Exec(sql);
    for (const char *table : {"cube_info", "dimensions", "levels", "measures", "currencies", "fact_columns",
                              "cell_formats"})
      db.Exec(std::string("INSERT INTO main.") + table + " SELECT * FROM sample." + table);
    // Texts of the cube, the dimensions, levels and currencies (ids below
    // 1000), and the measures, which keep their sample ids.
    db.Exec("INSERT INTO main.texts SELECT * FROM sample.texts WHERE object < 1000"
            " OR object IN (SELECT id FROM sample.measures)");
    db.Exec("INSERT INTO main.categories SELECT * FROM sample.categories WHERE dimension = 14");
    db.Exec("INSERT INTO main.relations SELECT r.* FROM sample.relations r"
            " JOIN sample.categories c ON c.id = r.child WHERE c.dimension = 14");
    db.Exec("INSERT INTO main.texts SELECT t.* FROM sample.texts t JOIN sample.categories c ON c.id = t.object"
            " WHERE c.dimension = 14 AND t.object NOT IN (SELECT id FROM sample.measures)");
    // Comes after the copies, since the constructor reads the highest category id and prepares its
    // statements against the new tables.
    Builder(db, shape).Build();
    db.Exec("COMMIT");
    db.Exec("DETACH DATABASE sample");
    return {};
  } catch (const std::exception &e) {
    // Unwinding has already destroyed db, so the file is closed when it is removed.
    std::remove(target.c_str());
    return e.what();
  }
}

// The path is returned and ZRDS_CUBE_PATH is set even when generation failed, so callers must look
// at error.
std::string GenerateBenchCube(const std::string &name, const CubeShape &shape, std::string &error) {
  const std::string bin = vqwin::ProgramDirectory();
  const std::string dir = bin + "/bench-cubes";
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/" + name + ".mdc";
  error = GenerateCube(bin + "/data/cubes/sales.mdc", path, shape);
  ::setenv("ZRDS_CUBE_PATH", dir.c_str(), 1);
  return path;
}

}  // namespace zrdsbench
