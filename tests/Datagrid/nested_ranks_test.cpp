// Ranks over a nested axis, in both modes, re-ranked or kept, through a save
// and a load: each rank cell is checked against the values of the same
// report without its rank, never against what the ranking itself computed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AxisMember.h"
#include "DataManager.h"
#include "Datagrid/loaded_report.h"
#include "RankCache.h"
#include "RankInfo.h"
#include "ReportAxes.h"
#include "ReportAxis.h"
#include "scratch.h"

namespace {

const char kRevenue[] = "Revenue";
const char kRank[] = "Rank";

// A report on the sample cube: its data pool's entries after the
// connection, then the row and column axes' NestGroup elements.
std::string Document(const std::string &pool, const std::string &rows, const std::string &columns) {
  return R"(<?xml version="1.0" standalone="yes"?>
<Document><VorquayReport><ZRDSConnection Cube="sales"><DataPool>)" +
         pool + "</DataPool></ZRDSConnection>" +
         report_test::InLayout(R"(<ReportAxis Identifier="row">)" + rows + R"(</ReportAxis><ReportAxis Identifier="col">)" +
                               columns + "</ReportAxis><ReportSettings/>") +
         "</VorquayReport></Document>";
}

// A reporter report over Regions, Channels and a rank by Revenue.
std::string Report(const std::string &rows, const std::string &columns) {
  return Document(R"(<CatExp ExpId="T1"><Op Code="rank" RankId="1"><Ref RefId="1098"/></Op></CatExp>
<Dimension DimIdx="2" Code="Regions"/><Dimension DimIdx="3" Code="Channels"/><Dimension DimIdx="4" Code="Measures"/>
<ZRDSID CatId="1081" DimIdx="2" Code="France"/><ZRDSID CatId="1082" DimIdx="2" Code="Germany"/>
<ZRDSID CatId="1094" DimIdx="3" Code="Retail"/><ZRDSID CatId="1095" DimIdx="3" Code="Online"/>
<ZRDSID CatId="1098" DimIdx="4" Code="Revenue"/>)",
                  rows, columns);
}

std::string Group(const std::string &categories) { return "<NestGroup>" + categories + "</NestGroup>"; }
std::string Cat(int id) { return "<Category RefId=\"" + std::to_string(id) + "\"/>"; }
std::string RankCat(const std::string &settings) {
  return "<Category RefId=\"T1\"><RankInfo " + settings + "Label=\"Rank\"/></Category>";
}

const std::string kChannels = Group(Cat(1094) + Cat(1095));
const std::string kRegions = Group(Cat(1081) + Cat(1082));

std::string WriteScratch(const std::string &name, const std::string &text) {
  std::string path = vqtest::ScratchPath(name);
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// Every displayed cell by its labels (row, then column): its status and
// value, as the report shows it.
using Shown = std::map<std::pair<std::string, std::string>, std::pair<int, double>>;

Shown ShownCells(CMainDoc &doc) {
  CZRDatagrid &grid = *doc.GetDatagrid();
  CReportAxes &axes = *grid.GetAxes();
  const int rows = grid.GetDisplayMemberCount(0), columns = grid.GetDisplayMemberCount(1);
  std::vector<std::string> labels[2];
  for (int axis = 0; axis < 2; ++axis)
    for (int i = 0; i < (axis ? columns : rows); ++i) {
      CString label;
      axes.GetAxis(axis)->GetMemberLabelText(label, i, nullptr, AXIS_LIST_DISPLAYED);
      CAxisMember *pMember = axes.GetAxis(axis)->GetMember(i, AXIS_LIST_DISPLAYED);
      // A rank shows the label of its settings, after its outer members'.
      if (CRankInfo *pRank = pMember ? pMember->GetRankInfo() : nullptr)
        if (label.IsEmpty() || label[label.GetLength() - 1] == '.') label += pRank->label;
      labels[axis].emplace_back(static_cast<const char *>(label));
    }
  grid.GetDataManager()->SetGridSize(rows, columns, 1, 1);
  Shown shown;
  for (int row = 0; row < rows; ++row)
    for (int column = 0; column < columns; ++column) {
      CZRValue value;
      grid.GetDataManager()->GetCellValue(row, column, doc.GetCurrentPosition(2), &value, 0, 0, AXIS_LIST_DISPLAYED,
                                          0);
      shown[{labels[0][size_t(row)], labels[1][size_t(column)]}] = {value.GetStatus(), value.GetDouble()};
    }
  return shown;
}

// The load, refresh, switch and save of a conversion.
struct Loaded : report_test::LoadedFile {
  explicit Loaded(const std::string &path) : LoadedFile(path) {
    EXPECT_EQ(failure, "") << path;
    if (doc) doc->Refresh(0);
  }
  void Switch() {
    EXPECT_EQ(doc->ToggleReportMode(), 1);
  }
};

// `text` loaded, switched to explorer mode when asked, saved and loaded
// again: the cells the reloaded report shows, and its document.
struct ThroughSave {
  ThroughSave(const std::string &name, const std::string &text, bool explorer) {
    Loaded first(WriteScratch(name + ".zrx", text));
    if (explorer) first.Switch();
    saved = first.Save();
    reloaded = std::make_unique<Loaded>(WriteScratch(name + ".saved.zrx", saved));
    cells = ShownCells(*reloaded->doc);
  }
  std::string saved;
  std::unique_ptr<Loaded> reloaded;
  Shown cells;
};

// The label `label` with its rank part replaced by the ranked measure's.
std::string Ranked(const std::string &label) {
  std::string out = label;
  size_t at = out.rfind(kRank);
  if (at != std::string::npos) out.replace(at, sizeof kRank - 1, kRevenue);
  return out;
}

// Each rank cell of `ranked` against the operand's values in `plain` (the
// same report without the rank): within one rank (its label), a member
// takes one plus the number of members of greater value. A rank cell holds
// a rank, or one of the statuses a rank keeps for a total (21) or a blank
// (24, 25); the rank of the members the axes nest must never be missing.
// `rankOnRows`: the rank stands on the rows and ranks the columns. Kept
// ranks made in another mode (`pKept`: the members they ranked there) rank
// no member that mode did not show: those read error 7.
int CheckRanks(const Shown &ranked, const Shown &plain, bool rankOnRows, const std::string &name,
               const std::set<std::string> *pKept = nullptr) {
  // rank label -> (other member, rank, operand value)
  std::map<std::string, std::vector<std::pair<double, double>>> ranks;
  int checked = 0;
  for (const auto &[labels, cell] : ranked) {
    const std::string &rankLabel = rankOnRows ? labels.first : labels.second;
    if (rankLabel.find(kRank) == std::string::npos) continue;
    std::pair<std::string, std::string> operand = labels;
    (rankOnRows ? operand.first : operand.second) = Ranked(rankLabel);
    auto value = plain.find(operand);
    if (value == plain.end()) {
      ADD_FAILURE() << name << ": no operand value for " << labels.first << " / " << labels.second;
      continue;
    }
    const std::string &member = rankOnRows ? labels.second : labels.first;
    if (cell.first == 7 && pKept && !pKept->count(member)) continue;
    if (cell.first != ZRV_VALUE) {
      EXPECT_TRUE(cell.first == 21 || cell.first == 24 || cell.first == 25)
          << name << ": " << labels.first << " / " << labels.second << " reads error " << cell.first;
      continue;
    }
    EXPECT_EQ(value->second.first, ZRV_VALUE) << name;
    ranks[rankLabel].emplace_back(cell.second, value->second.second);
  }
  for (const auto &[rankLabel, members] : ranks) {
    for (const auto &[rank, value] : members) {
      int greater = 0;
      for (const auto &other : members) greater += other.second > value;
      EXPECT_EQ(rank, 1 + greater) << name << ": " << rankLabel << " of the member of value " << value;
      ++checked;
    }
  }
  return checked;
}

struct NestedCase {
  const char *name;
  std::string rows, columns;  // with the rank
  std::string plainRows, plainColumns;
  bool rankOnRows;
};

std::vector<NestedCase> NestedCases(const std::string &settings) {
  return {
      // Retail and Online by France and Germany on the rows.
      {"nested rows", kChannels + kRegions, Group(Cat(1098) + RankCat(settings)), kChannels + kRegions,
       Group(Cat(1098)), false},
      // The rank nested under the channels, ranking flat rows.
      {"nested columns", kRegions, kChannels + Group(Cat(1098) + RankCat(settings)), kRegions,
       kChannels + Group(Cat(1098)), false},
  };
}

}  // namespace

// Ranks that re-rank and ranks that are kept, over nested rows and under
// nested columns, in reporter and in explorer mode, through a save and a
// load: every member of the other axis takes the rank its value gives it.
TEST(NestedRanks, RankEveryMemberOfANestedAxisInBothModesThroughASave) {
  for (const std::string settings : {"", "AutoReRank=\"false\" "})
    for (const NestedCase &c : NestedCases(settings)) {
      // The members the report ranks in the mode it was made in.
      std::set<std::string> inReporter;
      for (bool explorer : {false, true}) {
        const std::string name = std::string(c.name) + (explorer ? ", explorer" : ", reporter") +
                                 (settings.empty() ? ", re-ranked" : ", kept");
        ThroughSave ranked("nested_ranks", Report(c.rows, c.columns), explorer);
        ThroughSave plain("nested_ranks_plain", Report(c.plainRows, c.plainColumns), explorer);
        if (!explorer)
          for (const auto &[labels, cell] : ranked.cells) inReporter.insert(c.rankOnRows ? labels.second : labels.first);
        const bool kept = !settings.empty();
        const int checked =
            CheckRanks(ranked.cells, plain.cells, c.rankOnRows, name, kept && explorer ? &inReporter : nullptr);
        // Two channels by two regions at least, one rank each.
        EXPECT_GE(checked, 4) << name;
      }
    }
}

// Kept ranks over nested rows are saved with the rank and read back by the
// keys of the combinations: the loaded report finds each row's rank in the
// cache it read, before any ranking pass.
TEST(NestedRanks, KeptRanksOfCombinationsSaveAndReadBack) {
  const NestedCase c = NestedCases("AutoReRank=\"false\" ")[0];
  for (bool explorer : {false, true}) {
    ThroughSave ranked("nested_kept", Report(c.rows, c.columns), explorer);
    ASSERT_NE(ranked.saved.find("RankCache"), std::string::npos) << explorer;
    report_test::LoadedFile loaded(WriteScratch("nested_kept.read.zrx", ranked.saved));
    ASSERT_EQ(loaded.failure, "");
    CReportAxes &axes = *loaded.doc->GetDatagrid()->GetAxes();
    CAxisMember *pRank = nullptr;
    for (int i = 0; i < axes.GetMemberCount(1, AXIS_LIST_ACTUAL) && !pRank; ++i)
      if (axes.IsRankMember(1, i, AXIS_LIST_ACTUAL, nullptr)) pRank = axes.GetMember(1, i, AXIS_LIST_ACTUAL);
    ASSERT_NE(pRank, nullptr);
    ASSERT_NE(pRank->GetRankCache(), nullptr) << explorer;
    // Every row the reloaded and refreshed report ranks has the rank the
    // read cache holds for it.
    int found = 0;
    for (int i = 0; i < axes.GetMemberCount(0, AXIS_LIST_ACTUAL); ++i) {
      CAxisMember *pRow = axes.GetMember(0, i, AXIS_LIST_ACTUAL);
      CString label;
      axes.GetAxis(0)->GetMemberLabelText(label, i, nullptr, AXIS_LIST_ACTUAL);
      auto shown = ranked.cells.find({static_cast<const char *>(label), kRank});
      if (shown == ranked.cells.end() || shown->second.first != ZRV_VALUE) continue;
      DWORD rank = 0;
      EXPECT_TRUE(pRank->GetRankCache()->GetRanks().LookupMember(pRow, rank)) << label;
      EXPECT_EQ(double(rank), shown->second.second) << label;
      ++found;
    }
    EXPECT_EQ(found, 4) << explorer;
  }
}

// A governing top-2 by Quantity over Europe by Bikes nested on the columns
// of an explorer report, switched to reporter mode: the switch shows the two
// combinations of greatest Quantity, and the report it writes shows them too.
TEST(NestedRanks, ANestedCutShowsInTheSwitchAsInItsWrittenReport) {
  auto report = [](const std::string &rows) {
    return Document(R"(<CatExp ExpId="T1"><Op Code="rank" RankId="1"><Ref RefId="1100"/></Op></CatExp>
<Dimension DimIdx="1" Code="Products"/><Dimension DimIdx="2" Code="Regions"/><Dimension DimIdx="4" Code="Measures"/>
<ZRDSID CatId="1036" DimIdx="1" Code="Bikes"/><ZRDSID CatId="1080" DimIdx="2" Code="Europe"/>
<ZRDSID CatId="1097" DimIdx="4" Code="Measures"/><ZRDSID CatId="1100" DimIdx="4" Code="Quantity"/>)",
                    R"(<NestGroup RefId="1097"><NestLevel/>)" + rows + "</NestGroup>",
                    R"(<NestGroup RefId="1080"><NestLevel/></NestGroup><NestGroup RefId="1036"><NestLevel/></NestGroup>)");
  };
  const std::string cut =
      report(R"(<Category RefId="1100"/><Category RefId="T1"><RankInfo CatCount="2" IsGoverning="true" Label="Rank"/></Category>)");
  Loaded switched(WriteScratch("nested_cut.zrx", cut));
  ASSERT_EQ(switched.doc->m_bExplorer, 1);
  switched.Switch();
  const Shown view = ShownCells(*switched.doc);
  Loaded written(WriteScratch("nested_cut.reporter.zrx", switched.Save()));
  EXPECT_EQ(ShownCells(*written.doc), view);

  // The two greatest Quantity values of the same layout without the rank.
  Loaded plain(WriteScratch("nested_cut.plain.zrx", report(R"(<Category RefId="1100"/>)")));
  plain.Switch();
  std::vector<std::pair<double, std::string>> quantities;
  for (const auto &[labels, cell] : ShownCells(*plain.doc)) quantities.emplace_back(cell.second, labels.second);
  std::sort(quantities.rbegin(), quantities.rend());
  ASSERT_GE(quantities.size(), size_t(3));
  ASSERT_GT(quantities[1].first, quantities[2].first);
  std::map<std::pair<std::string, std::string>, std::pair<int, double>> expected;
  for (int k = 0; k < 2; ++k) {
    const std::string &column = quantities[size_t(k)].second;
    expected[{"Quantity sold", column}] = {ZRV_VALUE, quantities[size_t(k)].first};
    expected[{kRank, column}] = {ZRV_VALUE, double(k + 1)};
  }
  EXPECT_EQ(view, expected);
}

// Kept ranks nested under outer members live on the combinations, which a
// switch of mode builds anew: each switch, there and back, shows the numbers
// the kept ranks had for every member it still shows, or names the rank in
// a warning when it ranks afresh.
TEST(NestedRanks, KeptNestedRanksSurviveEachSwitchOrAreNamed) {
  for (const NestedCase &c : NestedCases("AutoReRank=\"false\" ")) {
    Loaded report(WriteScratch("nested_kept_switch.zrx", Report(c.rows, c.columns)));
    ASSERT_TRUE(report.doc) << c.name;
    Shown before = ShownCells(*report.doc);
    for (const char *direction : {"to explorer", "back to reporter"}) {
      testing::internal::CaptureStderr();
      report.Switch();
      const std::string warnings = testing::internal::GetCapturedStderr();
      const Shown after = ShownCells(*report.doc);
      const bool named = warnings.find("drops the kept ranks of Rank") != std::string::npos;
      int compared = 0;
      for (const auto &[labels, cell] : after) {
        const std::string &rankLabel = c.rankOnRows ? labels.first : labels.second;
        if (rankLabel.find(kRank) == std::string::npos) continue;
        auto was = before.find(labels);
        if (was == before.end() || was->second.first != ZRV_VALUE) continue;
        ++compared;
        if (named) continue;
        EXPECT_EQ(cell.first, ZRV_VALUE) << c.name << ", " << direction << ": " << labels.first << " / "
                                         << labels.second << "\n" << warnings;
        EXPECT_EQ(cell.second, was->second.second) << c.name << ", " << direction << ": " << labels.first
                                                   << " / " << labels.second << "\n" << warnings;
      }
      EXPECT_GE(compared, 4) << c.name << ", " << direction;
      before = after;
    }
  }
}
