// Cells of a report over the sample cube and what the cube file holds for
// them, computed with the test's own SQL.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "DataManager.h"
#include "MainDoc.h"
#include "ReportAxes.h"
#include "ZRValue.h"
#include "Datagrid/loaded_report.h"

namespace cube_cells {

using report_test::CategoryId;
using report_test::RootId;
using report_test::SqliteValue;

// One double from the cube file; `rows` gets the number of fact rows.
inline double SqlDouble(const std::string &sql) {
  std::string path = (entity_test::ProgramDir() / "data/cubes/sales.mdc").string();
  sqlite3 *db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt *s = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr), SQLITE_OK) << sql;
  double v = s && sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_double(s, 0) : NAN;
  sqlite3_finalize(s);
  sqlite3_close(db);
  return v;
}

// The measure's value over the facts below every one of the given
// categories (a dimension without one counts whole). NAN when no fact row
// lies there.
inline double Expected(const std::vector<DWORD> &categories, const std::string &measure) {
  static const std::map<DWORD, std::string> columns = {{10, "month"}, {11, "product"}, {12, "country"}, {13, "channel"}};
  std::string with = "WITH RECURSIVE ";
  std::string where = " WHERE 1";
  for (auto &[dimension, column] : columns) {
    std::vector<DWORD> seeds;
    for (DWORD id : categories)
      if (SqliteValue("SELECT dimension FROM categories WHERE id = " + std::to_string(id)) == dimension &&
          std::find(seeds.begin(), seeds.end(), id) == seeds.end())
        seeds.push_back(id);
    if (seeds.empty())
      seeds.push_back(
          RootId(dimension == 10 ? "Years" : dimension == 11 ? "Products" : dimension == 12 ? "Regions" : "Channels"));
    for (DWORD seed : seeds) {
      std::string name = "d" + std::to_string(seed);
      with += name + "(id) AS (SELECT " + std::to_string(seed) + " UNION SELECT r.child FROM relations r JOIN " + name +
              " ON r.parent = " + name + ".id AND r.rollup = 1), ";
      where += " AND " + column + " IN " + name;
    }
  }
  with.resize(with.size() - 2);
  std::map<std::string, std::string> formulas = {
      {"Revenue", "sum(revenue)"}, {"Cost", "sum(cost)"}, {"Quantity", "sum(quantity)"},
      {"Margin", "sum(revenue) - sum(cost)"}, {"Margin %", "(sum(revenue) - sum(cost)) / sum(revenue)"}};
  if (SqlDouble(with + " SELECT count(*) FROM facts" + where) == 0) return NAN;
  return SqlDouble(with + " SELECT " + formulas.at(measure) + " FROM facts" + where);
}

inline std::string MeasureName(DWORD id) {
  for (const char *name : {"Revenue", "Cost", "Quantity", "Margin", "Margin %"})
    if (CategoryId("Measures", name) == id) return name;
  return "";
}

struct Loaded : report_test::LoadedReport {
  using LoadedReport::LoadedReport;
  CReportAxes &Axes() { return *Grid().GetAxes(); }
  CZRDataManager &Data() { return *Grid().GetDataManager(); }
  // The categories of every level of an entry.
  std::vector<DWORD> Categories(int axis, int index, int list = 0) {
    std::vector<DWORD> ids;
    for (int level = 0; level < Axes().GetMemberDepth(axis, index, list); ++level)
      ids.push_back(Axes().GetMemberCategoryId(axis, index, level, list));
    return ids;
  }
  // What the cube holds for a cell: measures come from the axes or from
  // the context measure of the slot.
  double Expect(int row, int column, int layer, const std::string &contextMeasure, int list = 0) {
    std::vector<DWORD> ids;
    std::string measure = contextMeasure;
    for (auto [axis, index] : {std::pair{0, row}, {1, column}, {2, layer}}) {
      if (index < 0) continue;
      for (DWORD id : Categories(axis, index, axis == 2 ? 0 : list)) {
        std::string name = MeasureName(id);
        if (name.empty())
          ids.push_back(id);
        else
          measure = name;
      }
    }
    return Expected(ids, measure);
  }
  void Size() {
    Data().SetGridSize(Grid().GetDisplayMemberCount(0), Grid().GetDisplayMemberCount(1), 1, 1);
  }
  CZRValue Read(int row, int column, int *result = nullptr, int slot = 0, int list = 0) {
    CZRValue v;
    int r = Data().GetCellValue(row, column, doc->GetCurrentPosition(2), &v, slot, 0, list, 0);
    if (result) *result = r;
    return v;
  }
};

inline void ExpectCell(const CZRValue &v, double expected, const std::string &where) {
  if (std::isnan(expected)) {
    EXPECT_EQ(int(v.status), ZRDS_CELL_NOT_AVAILABLE) << where;
    return;
  }
  ASSERT_EQ(int(v.status), ZRDS_CELL_VALUE) << where;
  EXPECT_NEAR(v.GetDouble(), expected, std::fabs(expected) * 1e-9 + 1e-9) << where;
}

}  // namespace cube_cells
