// A hand-written report over the sample cube, loaded through the road
// outside a conversion, and the cube's own answers read with SQL.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "CubeDb.h"
#include "MainDoc.h"
#include "ReportFixture.h"
#include "ReportLoad.h"
#include "ZRServerAPI.h"
#include "entity_testbed.h"

namespace chart_test {

// The report of tests/data/reportcharts/<name>, its token replaced, in a
// file of its own.
inline std::filesystem::path WriteReport(const std::string &name) {
  const std::string text = report_test::ReadFixture("../reportcharts/" + name + ".in");
  EXPECT_FALSE(text.empty()) << name;
  std::filesystem::path path = std::filesystem::temp_directory_path() /
                               ("chart-" + std::to_string(::getpid()) + "-" + name);
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// Rows Bikes, Parts, Apparel, All products; columns 2024, 2025, All years;
// Revenue and Cost in the first two measure slots.
class LoadedReport : public ::testing::Test {
 protected:
  static constexpr const char *kRows[4] = {"Bikes", "Parts", "Apparel", "All products"};
  static constexpr const char *kCols[3] = {"2024", "2025", "All years"};

  virtual const char *ReportName() const { return "lines-by-year.zrx"; }

  void SetUp() override {
    path = WriteReport(ReportName());
    WORD connection = 0;
    doc = LoadReportDocument(path.c_str(), CString(), connection);
    ASSERT_NE(doc, nullptr);
    handle = connection;
  }
  void TearDown() override {
    doc.reset();
    std::filesystem::remove(path);
  }

  // The cube's sum of a measure column ("revenue", "cost") over a product
  // and a year, and the smallest and largest of the report's cells.
  static double CubeValue(const std::string &column, const std::string &product, const std::string &year) {
    CubeDb db((entity_test::ProgramDir() / "data/cubes/sales.mdc").string());
    return db.Value("SELECT TOTAL(" + column + ") FROM facts WHERE " + CubeDb::Under("product", {db.Id(product)}) +
                    " AND " + CubeDb::Under("month", {db.Id(year)}));
  }

  // The cube's long label (text kind 2) of a category named so.
  static std::string LongLabel(const std::string &name) {
    sqlite3 *db = nullptr;
    const std::string file = (entity_test::ProgramDir() / "data/cubes/sales.mdc").string();
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT l.text FROM texts n JOIN texts l ON l.object = n.object AND l.kind = 2"
                       " WHERE n.kind = 0 AND n.text = ?",
                       -1, &s, nullptr);
    sqlite3_bind_text(s, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    std::string out = s && sqlite3_step(s) == SQLITE_ROW ? (const char *)sqlite3_column_text(s, 0) : "";
    sqlite3_finalize(s);
    sqlite3_close(db);
    return out;
  }

  std::filesystem::path path;
  std::unique_ptr<CMainDoc> doc;
  WORD handle = 0;
};

// The pixel at (x, y from the top) of an 8-bit bitmap as the engine
// exports it: its colour-table entry.
inline uint32_t ImagePixel(const std::vector<BYTE> &dib, int x, int y) {
  auto le32 = [&](size_t at) {
    return uint32_t(dib.at(at)) | uint32_t(dib.at(at + 1)) << 8 | uint32_t(dib.at(at + 2)) << 16 |
           uint32_t(dib.at(at + 3)) << 24;
  };
  const int width = int(le32(4)), height = int(le32(8));
  const uint32_t colors = le32(32) ? le32(32) : 256;
  const size_t pixels = le32(0) + 4 * size_t(colors);
  const BYTE index = dib.at(pixels + size_t(height - 1 - y) * size_t(width) + size_t(x));
  return le32(le32(0) + 4 * size_t(index)) & 0xFFFFFF;
}

}  // namespace chart_test
