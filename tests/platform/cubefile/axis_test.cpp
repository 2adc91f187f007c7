// The axis form of the value call: cells of the cross product of axes under
// filters, against the tests' own SQL and against the list-of-tuples form.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "CubeDb.h"
#include "CubeSource.h"
#include "progdir.h"

namespace {

using zrds::Aggregate;
using zrds::AxisRequest;
using zrds::CellState;

std::string SampleCube() { return vqwin::ProgramDirectory() + "/data/cubes/sales.mdc"; }

// Per dimension (years, products, regions, channels): '+' then names makes an
// axis, names alone a filter.
using Spec = std::vector<std::vector<std::string>>;
const char *const kColumns[] = {"month", "product", "country", "channel"};

class AxisValues : public ::testing::Test {
 protected:
  void SetUp() override { source_ = zrds::OpenCubeFile(SampleCube()); }

  AxisRequest Make(const Spec &spec, const std::string &measure, Aggregate aggregate = Aggregate::kMeasureCode) {
    AxisRequest r;
    r.measure = db_.Id(measure);
    r.aggregate = aggregate;
    for (const auto &names : spec) {
      r.dimensions.emplace_back();
      for (const auto &n : names) {
        if (n == "+")
          r.dimensions.back().axis = true;
        else
          r.dimensions.back().categories.push_back(db_.Id(n));
      }
    }
    return r;
  }

  // The cells the request names, first axis slowest, each as per-dimension
  // category lists (a filter's whole set, an axis's one category).
  static std::vector<std::vector<std::vector<DWORD>>> Cells(const AxisRequest &r) {
    std::vector<std::vector<std::vector<DWORD>>> cells{{}};
    for (const auto &d : r.dimensions) {
      std::vector<std::vector<std::vector<DWORD>>> next;
      for (const auto &cell : cells) {
        if (!d.axis) {
          next.push_back(cell);
          next.back().push_back(d.categories);
          continue;
        }
        for (DWORD id : d.categories) {
          next.push_back(cell);
          next.back().push_back({id});
        }
      }
      cells = std::move(next);
    }
    return cells;
  }

  std::string Where(const std::vector<std::vector<DWORD>> &cell) {
    std::string where = "1";
    for (size_t d = 0; d < cell.size(); ++d)
      if (!cell[d].empty()) where += " AND " + CubeDb::Under(kColumns[d], cell[d]);
    return where;
  }

  CubeDb db_{SampleCube()};
  std::unique_ptr<zrds::CubeSource> source_;
};

TEST_F(AxisValues, CellsAnswerTheFactsTheirAxesAndFiltersSelect) {
  const struct {
    Spec spec;
    std::string measure;
    Aggregate aggregate;
    std::string sql;  // over the facts of one cell; NULL when none
  } cases[] = {
      // No axis: one cell, the root of every dimension.
      {{{}, {}, {}, {}}, "Revenue", Aggregate::kMeasureCode, "sum(revenue)"},
      {{{"+", "2024", "2025"}, {}, {"+", "Europe", "Americas", "Brazil"}, {}}, "Revenue", Aggregate::kMeasureCode,
       "sum(revenue)"},
      // Filters of overlapping categories count each fact once; an axis
      // whose categories overlap counts the fact in each.
      {{{"2024", "2024 Q2"}, {"+", "Bikes", "Road", "RB-100"}, {}, {"Retail", "Online"}}, "Quantity",
       Aggregate::kMeasureCode, "sum(quantity)"},
      {{{}, {"+", "Norvik", "Parts"}, {"Japan"}, {"+", "Online", "Retail", "Wholesale"}}, "Cost",
       Aggregate::kMeasureCode, "sum(cost)"},
      // Operators the caller names.
      {{{"+", "2024 Q1", "2025 Q4"}, {"Bikes"}, {}, {}}, "Revenue", Aggregate::kCount, "count(*)"},
      {{{}, {"+", "Bikes", "Apparel"}, {"+", "France", "Canada"}, {}}, "Revenue", Aggregate::kMinimum,
       "min(revenue)"},
      {{{}, {"+", "Bikes", "Apparel"}, {}, {"+", "Online", "Retail"}}, "Quantity", Aggregate::kMaximum,
       "max(quantity)"},
      {{{"+", "2024", "2025"}, {}, {"Europe"}, {}}, "Cost", Aggregate::kAverage, "avg(cost)"},
      {{{}, {}, {"+", "Europe", "Americas"}, {}}, "Revenue", Aggregate::kSum, "sum(revenue)"},
      // Calculated measures follow their formulas over each cell's totals,
      // the named operator applying to their operands.
      {{{"+", "2024", "2025"}, {"+", "City", "Apparel"}, {}, {}}, "Margin", Aggregate::kMeasureCode,
       "sum(revenue) - sum(cost)"},
      {{{}, {"+", "Bikes", "Parts"}, {"Spain"}, {}}, "Margin %", Aggregate::kMeasureCode,
       "(sum(revenue) - sum(cost)) / sum(revenue)"},
      {{{}, {"+", "Bikes", "Parts"}, {}, {}}, "Margin", Aggregate::kMaximum, "max(revenue) - max(cost)"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto &c = cases[i];
    AxisRequest request = Make(c.spec, c.measure, c.aggregate);
    std::vector<zrds::TupleValue> got = source_->AxisValues(request, {});
    auto cells = Cells(request);
    ASSERT_EQ(got.size(), cells.size()) << i;
    for (size_t k = 0; k < cells.size(); ++k) {
      double want = db_.Value("SELECT " + c.sql + " FROM facts WHERE " + Where(cells[k]));
      if (want == -1e300) {
        EXPECT_EQ(got[k].state, CellState::kNoFacts) << i << "/" << k;
        continue;
      }
      EXPECT_EQ(got[k].state, CellState::kValue) << i << "/" << k;
      EXPECT_NEAR(got[k].value, want, std::fabs(want) * 1e-12) << i << "/" << k;
    }
  }
}

TEST_F(AxisValues, AgreeWithTheListOfTuples) {
  const struct {
    Spec spec;
    std::string measure;
  } cases[] = {
      {{{"+", "2024", "2025 Q3", "Mar 2024"}, {"+", "Bikes", "GL-300"}, {"+", "Brazil", "France"}, {"+", "Online"}},
       "Revenue"},
      {{{"2025"}, {"+", "Road", "City", "Apparel"}, {"Europe", "Japan"}, {"+", "Retail", "Online", "Wholesale"}},
       "Margin %"},
      {{{}, {}, {"+", "Canada", "Brazil"}, {}}, "Quantity"},
  };
  for (const auto &c : cases) {
    AxisRequest request = Make(c.spec, c.measure);
    std::vector<zrds::Tuple> tuples;
    // A filter is a rollup of the tuple.
    for (auto &cell : Cells(request))
      tuples.push_back({std::vector<std::vector<DWORD>>(cell.size()), {request.measure}, cell});
    std::map<DWORD, DWORD> currency{{request.measure, db_.Id("JPY")}};
    auto axis = source_->AxisValues(request, currency);
    auto list = source_->Values(tuples, currency);
    ASSERT_EQ(axis.size(), list.size()) << c.measure;
    for (size_t k = 0; k < axis.size(); ++k) {
      EXPECT_EQ(axis[k].state, list[k].state) << c.measure << " " << k;
      EXPECT_DOUBLE_EQ(axis[k].value, list[k].value) << c.measure << " " << k;
      EXPECT_EQ(axis[k].integral, list[k].integral) << c.measure << " " << k;
    }
  }
}

// A request that narrows the rows it visits (to those of the leaves one of
// its dimensions selects) answers exactly, to the last bit, what a pass over
// every row answers: each cell adds its facts in the same order. The pass
// over every row is the same request with each narrowing dimension made an
// axis that also holds its root.
TEST_F(AxisValues, NarrowedPassesAddAsAPassOverEveryRow) {
  const struct {
    Spec spec;
    std::string measure;
  } cases[] = {
      {{{}, {"+", "RB-100", "GL-300"}, {}, {}}, "Revenue"},
      {{{}, {}, {"Europe"}, {"+", "Online", "Retail"}}, "Cost"},
      {{{"2024 Q2"}, {"+", "Bikes", "Norvik"}, {"+", "Japan", "Americas"}, {}}, "Margin %"},
      {{{"+", "2025"}, {"Parts"}, {"+", "Brazil", "France", "Spain"}, {"Wholesale"}}, "Quantity"},
  };
  const char *const roots[] = {"All years", "All products", "All regions", "All channels"};
  for (const auto &c : cases) {
    AxisRequest narrowed = Make(c.spec, c.measure), whole = narrowed;
    std::vector<size_t> kept;  // per axis of `whole`: how many of its places `narrowed` has
    for (size_t d = 0; d < whole.dimensions.size(); ++d) {
      zrds::AxisDimension &ad = whole.dimensions[d];
      if (ad.categories.empty()) continue;
      kept.push_back(ad.axis ? ad.categories.size() : 1);
      if (!ad.axis) ad.categories = {ad.categories.size() == 1 ? ad.categories[0] : DWORD{0}};
      ad.axis = true;
      ad.categories.push_back(db_.Id(roots[d]));
    }
    // A filter of several categories cannot be one place of an axis.
    bool filters = false;
    for (const auto &ad : whole.dimensions)
      for (DWORD id : ad.categories) filters = filters || id == 0;
    ASSERT_FALSE(filters) << c.measure << ": a filter of one category only";
    auto a = source_->AxisValues(narrowed, {}), b = source_->AxisValues(whole, {});
    size_t k = 0;
    for (size_t i = 0; i < b.size(); ++i) {
      // Whether cell i of `whole` is a cell of `narrowed`: every axis at one
      // of the narrowed places (the last axis fastest).
      bool inside = true;
      size_t rest = i;
      for (size_t x = kept.size(); x-- > 0;) {
        inside = inside && rest % (kept[x] + 1) < kept[x];
        rest /= kept[x] + 1;
      }
      if (!inside) continue;
      ASSERT_LT(k, a.size());
      EXPECT_EQ(a[k].state, b[i].state) << c.measure << " " << k;
      EXPECT_EQ(a[k].value, b[i].value) << c.measure << " " << k;
      ++k;
    }
    EXPECT_EQ(k, a.size()) << c.measure;
  }
}

TEST_F(AxisValues, NoFactRowIsNotZeroAndTheFirstAxisIsSlowest) {
  // Brazil sells nothing online; GL-300 sells, with zeros.
  auto got = source_->AxisValues(
      Make({{}, {"+", "GL-300", "Bikes"}, {"+", "Brazil", "France"}, {"+", "Online", "Retail"}}, "Revenue"), {});
  ASSERT_EQ(got.size(), 8u);
  EXPECT_EQ(got[0].state, CellState::kNoFacts);  // GL-300, Brazil, Online
  EXPECT_EQ(got[4].state, CellState::kNoFacts);  // Bikes, Brazil, Online
  EXPECT_EQ(got[5].state, CellState::kValue);    // Bikes, Brazil, Retail
  auto zero = source_->AxisValues(Make({{}, {"+", "GL-300"}, {}, {}}, "Revenue"), {});
  EXPECT_EQ(zero[0].state, CellState::kValue);
  EXPECT_EQ(zero[0].value, 0.0);
  auto ratio = source_->AxisValues(Make({{}, {"+", "GL-300"}, {}, {}}, "Margin %"), {});
  EXPECT_EQ(ratio[0].state, CellState::kDivideByZero);
  // An empty axis has no cells.
  EXPECT_TRUE(source_->AxisValues(Make({{"+"}, {}, {}, {}}, "Revenue"), {}).empty());
}

TEST_F(AxisValues, RequestsTheLayerCannotAnswerAreRefused) {
  AxisRequest tooBig = Make({{}, {}, {}, {}}, "Revenue");
  for (auto &d : tooBig.dimensions) {
    d.axis = true;
    d.categories.assign(100, source_->Meta().dimensions.front().id);
  }
  AxisRequest shortOne = Make({{}, {}, {}}, "Revenue");
  AxisRequest noMeasure = Make({{}, {}, {}, {}}, "Revenue");
  noMeasure.measure = 987654;
  const struct {
    AxisRequest request;
    const char *error;
  } cases[] = {{tooBig, "cells, the most"}, {shortOne, "names 3 dimensions"}, {noMeasure, "no measure 987654"}};
  for (const auto &c : cases) {
    try {
      source_->AxisValues(c.request, {});
      ADD_FAILURE() << c.error << ": accepted";
    } catch (const zrds::SourceError &e) {
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
    }
  }
}

}  // namespace
