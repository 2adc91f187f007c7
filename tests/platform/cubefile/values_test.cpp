// The value call of the cube-file layer against the tests' own SQL over the
// sample cube, and the refusals of cubes whose facts it cannot read.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>

#include "CubeDb.h"
#include "CubeSource.h"
#include "progdir.h"

namespace {

using zrds::CellState;
using zrds::Tuple;

std::string SampleCube() { return vqwin::ProgramDirectory() + "/data/cubes/sales.mdc"; }

class CubeValues : public ::testing::Test {
 protected:
  void SetUp() override { source_ = zrds::OpenCubeFile(SampleCube()); }

  // A tuple over (years, products, regions, channels).
  // `rollups` per dimension, as many as given.
  Tuple Make(std::vector<std::vector<std::string>> members, std::vector<std::string> measures,
             std::vector<std::vector<std::string>> rollups = {}) {
    Tuple t;
    for (auto &names : members) t.members.push_back(Ids(names));
    for (auto &m : measures) t.measures.push_back(db_.Id(m));
    for (auto &names : rollups) t.rollups.push_back(Ids(names));
    return t;
  }

  std::vector<DWORD> Ids(const std::vector<std::string> &names) {
    std::vector<DWORD> ids;
    for (auto &n : names) ids.push_back(db_.Id(n));
    return ids;
  }

  // The facts under every member and under any category of each rollup.
  std::string Where(const std::vector<std::vector<std::string>> &members,
                    const std::vector<std::vector<std::string>> &rollups = {}) {
    static const char *columns[] = {"month", "product", "country", "channel"};
    std::string where = "1";
    for (size_t d = 0; d < members.size(); ++d) where += " AND " + CubeDb::UnderAll(columns[d], Ids(members[d]));
    for (size_t d = 0; d < rollups.size(); ++d)
      if (!rollups[d].empty()) where += " AND " + CubeDb::Under(columns[d], Ids(rollups[d]));
    return where;
  }

  CubeDb db_{SampleCube()};
  std::unique_ptr<zrds::CubeSource> source_;
};

TEST_F(CubeValues, TuplesAnswerWhatTheFactsHoldInOnePass) {
  using M = std::vector<std::vector<std::string>>;
  const struct {
    M members;
    std::vector<std::string> measures;
    std::string sql;  // over the facts that the members select
    M rollups = {};
  } cases[] = {
      {{{}, {}, {}, {}}, {"Revenue"}, "sum(revenue)"},
      {{{"2024"}, {"Bikes"}, {"Europe"}, {"Retail"}}, {"Cost"}, "sum(cost)"},
      {{{"2025 Q3"}, {"RB-100"}, {"France"}, {}}, {"Quantity"}, "sum(quantity)"},
      {{{"Mar 2024"}, {"Road"}, {"Americas"}, {"Online"}}, {"Revenue"}, "sum(revenue)"},
      // Nested members narrow to the innermost, in any order.
      {{{"2024", "2024 Q2"}, {"Road", "Bikes"}, {}, {}}, {"Revenue"}, "sum(revenue)"},
      // The alternate drill path: a brand and a type overlap, neither holding the other.
      {{{}, {"Norvik", "Mountain"}, {"Europe"}, {}}, {"Quantity"}, "sum(quantity)"},
      // A rollup whose categories overlap counts each fact once; a member narrows it.
      {{{}, {}, {}, {}}, {"Revenue"}, "sum(revenue)", {{"2024", "2024 Q2", "May 2024"}, {"Bikes", "Road", "RB-100"}}},
      {{{}, {"Norvik"}, {}, {}}, {"Quantity"}, "sum(quantity)", {{}, {"Road", "Mountain", "Parts"}}},
      // Calculated measures and several measures adding up.
      {{{"2025"}, {"Apparel"}, {}, {"Wholesale"}}, {"Margin"}, "sum(revenue) - sum(cost)"},
      {{{}, {"City"}, {"Spain"}, {}}, {"Margin %"}, "(sum(revenue) - sum(cost)) / sum(revenue)"},
      {{{}, {}, {"Canada"}, {}}, {"Revenue", "Cost"}, "sum(revenue) + sum(cost)"},
  };
  std::vector<Tuple> tuples;
  for (const auto &c : cases) tuples.push_back(Make(c.members, c.measures, c.rollups));
  std::vector<zrds::TupleValue> got = source_->Values(tuples, {});
  ASSERT_EQ(got.size(), std::size(cases));
  for (size_t i = 0; i < got.size(); ++i) {
    double want = db_.Value("SELECT " + cases[i].sql + " FROM facts WHERE " + Where(cases[i].members, cases[i].rollups));
    EXPECT_EQ(got[i].state, CellState::kValue) << i;
    EXPECT_NEAR(got[i].value, want, std::fabs(want) * 1e-12) << i;
  }
  EXPECT_TRUE(got[2].integral);    // a sum of quantities
  EXPECT_FALSE(got[1].integral);   // money
  EXPECT_FALSE(got[9].integral);   // calculated
}

TEST_F(CubeValues, NoFactRowIsNotZero) {
  // Brazil sells nothing online; GL-300 sells, with zeros.
  std::vector<Tuple> tuples{Make({{}, {}, {"Brazil"}, {"Online"}}, {"Revenue"}),
                            Make({{}, {"GL-300"}, {}, {}}, {"Revenue"}),
                            Make({{}, {"GL-300"}, {}, {}}, {"Margin %"}),
                            Make({{}, {}, {"Brazil"}, {"Online"}}, {"Margin %"}),
                            // Members of one dimension that share no fact.
                            Make({{}, {}, {"France", "Japan"}, {}}, {"Revenue"})};
  auto got = source_->Values(tuples, {});
  EXPECT_EQ(got[0].state, CellState::kNoFacts);
  EXPECT_EQ(got[1].state, CellState::kValue);
  EXPECT_EQ(got[1].value, 0.0);
  EXPECT_EQ(got[2].state, CellState::kDivideByZero);
  EXPECT_EQ(got[3].state, CellState::kNoFacts);
  EXPECT_EQ(got[4].state, CellState::kNoFacts);
}

TEST_F(CubeValues, MoneyFollowsTheDisplayCurrencyOfTheTuplesMeasure) {
  const std::vector<std::vector<std::string>> where = {{"2024"}, {"Parts"}, {}, {}};
  std::vector<Tuple> tuples{Make(where, {"Revenue"}), Make(where, {"Quantity"}), Make(where, {"Margin"}),
                            Make(where, {"Margin %"})};
  std::map<DWORD, DWORD> currency{{db_.Id("Revenue"), db_.Id("EUR")}, {db_.Id("Margin"), db_.Id("JPY")},
                                  {db_.Id("Quantity"), db_.Id("JPY")}, {db_.Id("Margin %"), db_.Id("JPY")}};
  auto plain = source_->Values(tuples, {});
  auto shown = source_->Values(tuples, currency);
  EXPECT_NEAR(shown[0].value, plain[0].value * 0.92, plain[0].value * 1e-12);
  EXPECT_EQ(shown[1].value, plain[1].value);  // not money
  EXPECT_NEAR(shown[2].value, plain[2].value * 151.3, std::fabs(plain[2].value) * 1e-9);
  EXPECT_NEAR(shown[3].value, plain[3].value, 1e-12);  // a ratio of converted operands
}

TEST_F(CubeValues, CellFormatMarks) {
  EXPECT_TRUE(source_->OwnCellFormat(db_.Id("Margin %")));
  EXPECT_FALSE(source_->OwnCellFormat(db_.Id("Margin")));
  EXPECT_FALSE(source_->OwnCellFormat(12345678));
}

// A cube whose measures are all calculated has no stored column; its
// measures are still worked out where facts exist.
TEST(CubeValuesCalculatedOnly, ConstantsAnswerWithoutStoredColumns) {
  std::string path = std::filesystem::temp_directory_path() / ("vq-cubefile-" + std::to_string(::getpid()) + ".mdc");
  std::filesystem::copy_file(SampleCube(), path, std::filesystem::copy_options::overwrite_existing);
  DWORD kept = 0;
  {
    CubeDb db(path);
    kept = DWORD(db.Value("SELECT min(id) FROM measures WHERE formula IS NOT NULL AND formula <> ''"));
    db.Exec("DELETE FROM fact_columns WHERE object IN (SELECT id FROM measures WHERE id <> " + std::to_string(kept) +
            "); DELETE FROM measures WHERE id <> " + std::to_string(kept) + "; UPDATE measures SET formula = '2 * 3';");
  }
  auto source = zrds::OpenCubeFile(path);
  ASSERT_EQ(source->Meta().measures.size(), 1u);
  Tuple all{std::vector<std::vector<DWORD>>(4), {kept}, {}};
  auto got = source->Values({all}, {});
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].state, CellState::kValue);
  EXPECT_EQ(got[0].value, 6.0);
  std::filesystem::remove(path);
}

// Cubes whose facts the layer cannot read are refused at the first value
// call, naming the reason.
TEST(CubeValuesRefused, BrokenFactMappings) {
  const struct {
    const char *name, *sql, *error;
  } cases[] = {
      {"dimension without column", "DELETE FROM fact_columns WHERE object = 12", "dimension 12 has no facts column"},
      {"column the facts lack", "UPDATE fact_columns SET column_name = 'x\"; DROP TABLE facts; --' WHERE object = 13",
       "is not a column of table 'facts'"},
      {"stored measure without column", "DELETE FROM fact_columns WHERE object IN (SELECT id FROM measures LIMIT 1)",
       "has no facts column"},
      {"formula in a circle",
       "UPDATE measures SET formula = 'Margin % * 2' WHERE id = (SELECT object FROM texts WHERE kind = 0 AND text = 'Margin')",
       "refers back to itself"},
      {"formula naming nothing", "UPDATE measures SET formula = 'Revenue - Profit' WHERE formula = 'Revenue - Cost'",
       "no measure is named at 'Profit'"},
      {"aggregation not computed", "UPDATE measures SET aggregation = 14 WHERE formula IS NULL",
       "which the data server does not compute"},
      {"text where a number belongs", "UPDATE facts SET revenue = 'lots' WHERE product = (SELECT min(product) FROM facts)",
       "not a number"},
      {"leaf that is no id", "UPDATE facts SET product = 1.5 WHERE product = (SELECT min(product) FROM facts)",
       "names no category of dimension 11"},
  };
  for (const auto &c : cases) {
    std::string path = std::filesystem::temp_directory_path() / ("vq-cubefile-" + std::to_string(::getpid()) + ".mdc");
    std::filesystem::copy_file(SampleCube(), path, std::filesystem::copy_options::overwrite_existing);
    {
      CubeDb db(path);
      db.Exec(c.sql);
    }
    auto source = zrds::OpenCubeFile(path);
    Tuple all{std::vector<std::vector<DWORD>>(4), {source->Meta().measures.front().id}, {}};
    try {
      source->Values({all}, {});
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const zrds::SourceError &e) {
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << c.name << ": " << e.what();
    }
    std::filesystem::remove(path);
  }
}

}  // namespace
