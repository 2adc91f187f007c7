// Several governing ranks on one axis, each ranking the other axis by its
// own operand: every pass cuts for itself and the last pass's cut is what
// shows. Whatever the passes hid, showed or reordered, each value cell
// holds the cube's value for its own row and column, and each rank cell the
// rank its rank gave that row. The oracles come from the cube file: the
// values by SQL, the ranks as competition ranks over those values. Each
// report is read in its own mode, switched to the other, and its written
// file loaded again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AxisMember.h"
#include "DataManager.h"
#include "MainDoc.h"
#include "RankInfo.h"
#include "ReportAxes.h"
#include "ReportAxis.h"
#include "TreeMember.h"
#include "ZRCategory.h"
#include "ZRDatagrid.h"
#include "ZRServerAPI.h"
#include "ZRValue.h"
#include "calc/cube_cells.h"
#include "scratch.h"

namespace governing_ranks_test {
namespace {

using report_test::CategoryId;

// A column: a measure, or a rank of one.
struct Column {
  const char *measure;
  const char *rankLabel = nullptr;  // null: the measure itself
  int count = -1;                   // the rank's category count, -1 none
  bool bottom = false;
  bool lowestGetsOne = false;
  bool governing = true;
};

struct Layout {
  const char *name;
  bool explorer;
  // Reporter mode: the rows' regions. Explorer mode: the one region whose
  // children (and total) are the rows.
  std::vector<const char *> regions;
  std::vector<Column> columns;
};

std::string Id(const char *dimension, const std::string &name) { return std::to_string(CategoryId(dimension, name)); }

std::string ReportText(const Layout &layout) {
  std::string pool, columns;
  int rankId = 0;
  for (const Column &c : layout.columns) {
    if (!c.rankLabel) {
      columns += "<Category RefId=\"" + Id("Measures", c.measure) + "\"/>";
      continue;
    }
    const std::string t = "T" + std::to_string(++rankId);
    pool += "<CatExp ExpId=\"" + t + "\"><Op Code=\"rank\" RankId=\"" + std::to_string(rankId) + "\"><Ref RefId=\"" +
            Id("Measures", c.measure) + "\"/></Op></CatExp>";
    std::string info = std::string("<RankInfo Label=\"") + c.rankLabel + "\"";
    if (c.count != -1) info += " CatCount=\"" + std::to_string(c.count) + "\"";
    if (c.bottom) info += " BottomRank=\"true\"";
    if (c.lowestGetsOne) info += " Sequence=\"LowestGetsOne\"";
    if (c.governing) info += " IsGoverning=\"true\"";
    columns += "<Category RefId=\"" + t + "\">" + info + "/></Category>";
  }
  pool += "<Dimension DimIdx=\"2\" Code=\"Regions\"/><Dimension DimIdx=\"4\" Code=\"Measures\"/>";
  for (const char *region : layout.regions)
    pool += "<ZRDSID CatId=\"" + Id("Regions", region) + "\" DimIdx=\"2\" Code=\"" + region + "\"/>";
  pool += "<ZRDSID CatId=\"" + std::to_string(report_test::RootId("Measures")) +
          "\" DimIdx=\"4\" Code=\"Measures\"/>";
  for (const Column &c : layout.columns)
    if (!c.rankLabel)
      pool += "<ZRDSID CatId=\"" + Id("Measures", c.measure) + "\" DimIdx=\"4\" Code=\"" + c.measure + "\"/>";
  std::string rows;
  if (layout.explorer) {
    rows = "<NestGroup RefId=\"" + Id("Regions", layout.regions[0]) + "\"><NestLevel/></NestGroup>";
    columns = "<NestGroup RefId=\"" + std::to_string(report_test::RootId("Measures")) + "\"><NestLevel/>" + columns +
              "</NestGroup>";
  } else {
    rows = "<NestGroup>";
    for (const char *region : layout.regions) rows += "<Category RefId=\"" + Id("Regions", region) + "\"/>";
    rows += "</NestGroup>";
    columns = "<NestGroup>" + columns + "</NestGroup>";
  }
  return "<?xml version=\"1.0\" standalone=\"yes\"?><Document><VorquayReport><ZRDSConnection Cube=\"sales\"><DataPool>" +
         pool + "</DataPool></ZRDSConnection>" +
         report_test::InLayout("<ReportAxis Identifier=\"row\">" + rows +
                               "</ReportAxis><ReportAxis Identifier=\"col\">" + columns + "</ReportAxis>" +
                               (layout.explorer ? "<ReportSettings ViewMode=\"1\"/>" : "<ReportSettings/>")) +
         "</VorquayReport></Document>";
}

// A report file loaded and refreshed as a conversion does it.
struct Document {
  Document(const std::string &text, const std::string &name) : path(vqtest::ScratchPath(name)) {
    std::ofstream(path, std::ios::binary) << text;
    CZRServerAPI::StartClient();
    doc = std::make_unique<CMainDoc>();
    doc->GetSession().SetConnectString("sales");
    try {
      doc->LoadReport(path.c_str());
      doc->Refresh(0);
    } catch (const CString &raised) {
      failure = static_cast<const char *>(raised);
    }
  }
  ~Document() { std::remove(path.c_str()); }
  bool Switch() {
    testing::internal::CaptureStderr();
    doc->Refresh(0);
    const int toggled = doc->ToggleReportMode();
    testing::internal::GetCapturedStderr();
    return toggled == 1;
  }
  std::string Written() {
    CString text;
    EXPECT_EQ(doc->SaveToString(text), 1);
    return static_cast<const char *>(text);
  }
  std::string path, failure;
  std::unique_ptr<CMainDoc> doc;
};

struct Cell {
  DWORD row;            // the row's cube category
  bool rankable;        // the row takes ranks (not a total)
  const Column *column;
  int status;
  double value;
  bool operator==(const Cell &o) const {
    return row == o.row && column == o.column && status == o.status &&
           (status > ZRV_VALUE || std::fabs(value - o.value) <= std::fabs(value) * 1e-12);
  }
};

// The layout's column a member of the column axis stands for.
const Column *ColumnOf(const Layout &layout, CAxisMember *member) {
  CRankInfo *rank = member ? member->GetRankInfo() : nullptr;
  for (const Column &c : layout.columns)
    if (rank ? c.rankLabel && rank->label == c.rankLabel
             : !c.rankLabel && member && member->GetCategory() &&
                   member->GetCategory()->GetCubeCategory().GetId() == CategoryId("Measures", c.measure))
      return &c;
  return nullptr;
}

// Every displayed cell, read as zrbind --cells reads it, row by row.
std::vector<Cell> Cells(CMainDoc &doc, const Layout &layout) {
  CReportAxes &axes = *doc.GetDatagrid()->GetAxes();
  const int counts[2] = {std::max(doc.GetDatagrid()->GetDisplayMemberCount(0), 0),
                         std::max(doc.GetDatagrid()->GetDisplayMemberCount(1), 0)};
  doc.GetDatagrid()->GetDataManager()->SetGridSize(counts[0], counts[1], 1, 1);
  std::vector<Cell> cells;
  for (int at = 0; at < counts[0] * counts[1]; ++at) {
    const int row = at / counts[1], column = at % counts[1];
    CAxisMember *r = axes.GetMember(0, row, AXIS_LIST_DISPLAYED);
    Cell cell{axes.GetMemberCategoryId(0, row, 0, AXIS_LIST_DISPLAYED), r && r->IsSuppressible() != 0,
              ColumnOf(layout, axes.GetMember(1, column, AXIS_LIST_DISPLAYED)), 0, 0.0};
    CZRValue v;
    doc.GetDatagrid()->GetDataManager()->GetCellValue(row, column, doc.GetCurrentPosition(2), &v, 0, 0,
                                                      AXIS_LIST_DISPLAYED, 0);
    cell.status = int(v.GetStatus());
    cell.value = cell.status <= ZRV_VALUE ? v.GetDouble() : 0.0;
    cells.push_back(cell);
  }
  return cells;
}

// The cube's value of the measure at the region, by SQL (each asked once).
double CubeValue(DWORD region, const std::string &measure) {
  static std::map<std::pair<DWORD, std::string>, double> known;
  auto [at, added] = known.try_emplace({region, measure}, 0.0);
  if (added) at->second = cube_cells::Expected({region}, measure);
  return at->second;
}

// The rank a column gives a member of the given operand value among the
// values of every rankable member, or 0 when its cut leaves it out.
int ExpectedRank(const Column &c, double value, const std::vector<double> &values) {
  int better = 0, worse = 0;
  for (double v : values) {
    if (c.lowestGetsOne ? v < value : v > value) ++better;
    if (c.lowestGetsOne ? v > value : v < value) ++worse;
  }
  const int count = c.governing ? c.count : -1;
  if (count != -1 && (c.bottom ? worse : better) + 1 > count) return 0;
  return better + 1;
}

// The faults of a grid against the cube: value cells, rank cells and the
// rows the last governing rank's cut shows.
void ExpectTrueTo(const Layout &layout, CMainDoc &doc, const std::vector<Cell> &cells, const std::string &step) {
  SCOPED_TRACE(std::string(layout.name) + ", " + step);
  ASSERT_FALSE(cells.empty());
  // The members that take ranks: every row of the actual list but totals.
  CReportAxes &axes = *doc.GetDatagrid()->GetAxes();
  std::vector<DWORD> rankable;
  for (int i = 0; i < axes.GetMemberCount(0, AXIS_LIST_ACTUAL); ++i)
    if (CAxisMember *m = axes.GetMember(0, i, AXIS_LIST_ACTUAL); m && m->IsSuppressible())
      rankable.push_back(axes.GetMemberCategoryId(0, i, 0, AXIS_LIST_ACTUAL));
  auto operand = [](DWORD row, const Column &c) { return CubeValue(row, c.measure); };
  auto ranksOf = [&](const Column &c, DWORD row) {
    std::vector<double> values;
    for (DWORD id : rankable) values.push_back(operand(id, c));
    return ExpectedRank(c, operand(row, c), values);
  };
  // The last governing rank the refresh ranks with: the columns' order.
  const Column *last = nullptr;
  for (int i = 0; i < axes.GetMemberCount(1, AXIS_LIST_ACTUAL); ++i)
    if (const Column *c = ColumnOf(layout, axes.GetMember(1, i, AXIS_LIST_ACTUAL)); c && c->rankLabel && c->governing)
      last = c;
  std::vector<DWORD> shown;
  for (const Cell &cell : cells) {
    ASSERT_NE(cell.column, nullptr);
    const std::string where = "row " + std::to_string(cell.row) + ", " +
                              (cell.column->rankLabel ? cell.column->rankLabel : cell.column->measure);
    if (shown.empty() || shown.back() != cell.row) shown.push_back(cell.row);
    if (!cell.column->rankLabel) {
      const double expected = CubeValue(cell.row, cell.column->measure);
      EXPECT_EQ(cell.status, ZRV_VALUE) << where;
      EXPECT_NEAR(cell.value, expected, std::fabs(expected) * 1e-9) << where;
      continue;
    }
    const int rank = cell.rankable ? ranksOf(*cell.column, cell.row) : 0;
    if (rank == 0) {
      EXPECT_GT(cell.status, ZRV_VALUE) << where << " takes no rank, yet shows " << cell.value;
    } else {
      EXPECT_EQ(cell.status, ZRV_VALUE) << where;
      EXPECT_EQ(cell.value, rank) << where;
    }
  }
  if (!last) return;
  // The rows shown: the totals and those the last governing rank ranks.
  for (int i = 0; i < axes.GetMemberCount(0, AXIS_LIST_ACTUAL); ++i) {
    const DWORD id = axes.GetMemberCategoryId(0, i, 0, AXIS_LIST_ACTUAL);
    const bool isRankable = std::find(rankable.begin(), rankable.end(), id) != rankable.end();
    const bool expected = !isRankable || ranksOf(*last, id) != 0;
    EXPECT_EQ(std::find(shown.begin(), shown.end(), id) != shown.end(), expected)
        << "row " << id << " under the cut of " << last->rankLabel;
  }
}

const std::vector<Layout> &Layouts() {
  static const std::vector<Layout> kLayouts = {
      {"top 1 and top 3 by one measure",
       false,
       {"United States", "Brazil", "Canada"},
       {{"Quantity"}, {"Quantity", "Top1", 1}, {"Quantity", "Top3", 3}}},
      {"a bottom 4 and a top 2 by two measures",
       false,
       {"Spain", "Sweden", "Netherlands", "Germany"},
       {{"Revenue"}, {"Margin"}, {"Margin", "MarginRank", 4, true}, {"Revenue", "RevenueRank", 2}}},
      {"a top 2 and a bottom 3 over a group",
       true,
       {"Europe"},
       {{"Revenue"}, {"Revenue", "Top2", 2}, {"Quantity"}, {"Quantity", "Bottom3", 3, true}}},
      {"lowest gets one, a bottom 2 after a top 3, and a rank that does not govern",
       true,
       {"Europe"},
       {{"Quantity", "Top3", 3, false, true},
        {"Revenue"},
        {"Revenue", "All", -1, false, false, false},
        {"Quantity"},
        {"Revenue", "Bottom2", 2, true, true}}},
  };
  return kLayouts;
}

TEST(GoverningRanks, EachCellShowsItsOwnValueAndEachRankItsOwnMembersInBothModes) {
  for (const Layout &layout : Layouts()) {
    Document source(ReportText(layout), "governing_ranks_source.zrx");
    ASSERT_EQ(source.failure, "") << layout.name;
    ExpectTrueTo(layout, *source.doc, Cells(*source.doc, layout), layout.explorer ? "explorer" : "reporter");

    ASSERT_TRUE(source.Switch()) << layout.name;
    const std::string mode = layout.explorer ? "switched to reporter" : "switched to explorer";
    const std::vector<Cell> view = Cells(*source.doc, layout);
    ExpectTrueTo(layout, *source.doc, view, mode);

    Document file(source.Written(), "governing_ranks_switched.zrx");
    ASSERT_EQ(file.failure, "") << layout.name;
    EXPECT_EQ(Cells(*file.doc, layout), view) << layout.name << ": the file the switch writes";
  }
}

}  // namespace
}  // namespace governing_ranks_test
