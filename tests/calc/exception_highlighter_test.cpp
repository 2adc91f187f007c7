// Exception highlighting: independence residuals against scipy's expected
// frequencies, the series along rows and columns, the degenerate grids and
// the flag boundaries; and the maker the exception driver goes through.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ExceptionHighlighter.h"
#include "python_reference.h"

namespace {

using Grid = std::vector<std::vector<double>>;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

std::unique_ptr<DmExceptionHighlighter> Computed(const Grid &g, double threshold, int type) {
  auto h = std::make_unique<DmExceptionHighlighter>(int(g.size()), int(g[0].size()), threshold);
  for (size_t r = 0; r < g.size(); ++r)
    for (size_t c = 0; c < g[r].size(); ++c) h->SetValue(int(r), int(c), g[r][c]);
  EXPECT_TRUE(h->ComputeExceptions(type));
  return h;
}

int FlagOf(const DmExceptionHighlighter &h, int r, int c) {
  return h.IsHighException(r, c) ? 1 : h.IsLowException(r, c) ? 2 : 0;
}

Grid Transposed(const Grid &g) {
  Grid t(g[0].size(), std::vector<double>(g.size()));
  for (size_t r = 0; r < g.size(); ++r)
    for (size_t c = 0; c < g[r].size(); ++c) t[c][r] = g[r][c];
  return t;
}

TEST(ExceptionHighlighter, IndependenceResidualsMatchScipy) {
  std::mt19937_64 rng(131);
  std::uniform_real_distribution<double> value(0.5, 200.0);
  std::vector<Grid> grids;
  std::vector<double> thresholds;
  std::string input;
  for (int k = 0; k < 12; ++k) {
    const int rows = 2 + int(rng() % 6), columns = 3 + int(rng() % 5);
    Grid g(static_cast<size_t>(rows), std::vector<double>(static_cast<size_t>(columns)));
    for (auto &row : g)
      for (double &v : row) v = rng() % 9 == 0 ? kNaN : value(rng);
    // A standing-out cell, an empty row and a column holding no number.
    g[0][0] *= 6;
    if (k % 3 == 1) g[size_t(rows) - 1].assign(size_t(columns), 0.0);
    if (k % 3 == 2)
      for (auto &row : g) row[size_t(columns) - 1] = kNaN;
    const double threshold = 0.5 + 0.25 * (k % 5);
    grids.push_back(g);
    thresholds.push_back(threshold);
    input += std::to_string(rows) + " " + std::to_string(columns) + " " + calc_test::Hex(threshold) + "\n";
    for (auto &row : g) {
      for (double v : row) input += std::isnan(v) ? "nan " : calc_test::Hex(v);
      input += "\n";
    }
  }
  std::vector<std::string> lines;
  ASSERT_NO_FATAL_FAILURE(calc_test::RunReference("independence_reference.py", input, lines));
  ASSERT_EQ(lines.size(), 3 * grids.size());
  int flagged = 0;
  for (size_t k = 0; k < grids.size(); ++k) {
    auto h = Computed(grids[k], thresholds[k], 0);
    std::vector<double> residuals = calc_test::ParseHexLine(lines[3 * k]);
    std::vector<double> flags = calc_test::ParseHexLine(lines[3 * k + 2]);
    EXPECT_NEAR(h->GetDeviation(), std::strtod(lines[3 * k + 1].c_str(), nullptr), 1e-9) << k;
    const int columns = h->GetColumns();
    for (int r = 0; r < h->GetRows(); ++r)
      for (int c = 0; c < columns; ++c) {
        EXPECT_NEAR(h->GetResidual(r, c), residuals[size_t(r * columns + c)], 1e-9) << k << ": " << r << "," << c;
        // Rounding decides a residual within it of the deviation.
        if (std::fabs(std::fabs(h->GetResidual(r, c)) - h->GetDeviation()) > 1e-9) {
          EXPECT_EQ(FlagOf(*h, r, c), int(flags[size_t(r * columns + c)])) << k << ": " << r << "," << c;
        }
        flagged += FlagOf(*h, r, c) != 0;
      }
  }
  EXPECT_GT(flagged, 0) << "the grids exercise the flags";
}

// Grids whose residuals and flags follow by hand, under every model that
// applies.
TEST(ExceptionHighlighter, DegenerateGridsAndBoundaries) {
  struct Case {
    const char *what;
    Grid grid;
    double threshold;
    std::vector<int> types;
    Grid residuals;
    Grid flags;
  };
  const Case cases[] = {
      {"all zero", {{0, 0, 0}, {0, 0, 0}}, 1.0, {0, 1, 2, 9}, {{0, 0, 0}, {0, 0, 0}}, {{0, 0, 0}, {0, 0, 0}}},
      {"nothing but NaN", {{kNaN, kNaN}, {kNaN, kNaN}}, 1.0, {0, 1, 2}, {{0, 0}, {0, 0}}, {{0, 0}, {0, 0}}},
      // A zero grand total: every expected value is 0.
      {"cancelling total", {{4, -4}, {-1, 1}}, 1.0, {0}, {{4, -4}, {-1, 1}}, {{1, 2}, {0, 0}}},
      // One value a line: the prediction stays 0 and the residual is the
      // value. The deviation is sqrt((25 + 16 + 9) / 2) = 5 times the
      // threshold; a residual of exactly 5 or -5 is not beyond it.
      {"one value a line, at the deviation", {{5}, {-4}, {3}}, 1.0, {1}, {{5}, {-4}, {3}}, {{0}, {0}, {0}}},
      {"one value a line, minus the deviation", {{-5}, {4}, {3}}, 1.0, {1}, {{-5}, {4}, {3}}, {{0}, {0}, {0}}},
      {"one value a line, beyond", {{-5}, {4}, {3}}, 0.5, {1}, {{-5}, {4}, {3}}, {{2}, {1}, {1}}},
      {"an unknown model", {{1, 50}, {7, 3}}, 0.0, {5}, {{0, 0}, {0, 0}}, {{0, 0}, {0, 0}}},
  };
  for (const Case &k : cases)
    for (int type : k.types)
      for (bool transposed : {false, true}) {
        // Along columns sees the transposed grid as along rows does.
        const int t = transposed && type == 1 ? 2 : transposed && type == 2 ? 1 : type;
        auto h = Computed(transposed ? Transposed(k.grid) : k.grid, k.threshold, t);
        const Grid residuals = transposed ? Transposed(k.residuals) : k.residuals;
        const Grid flags = transposed ? Transposed(k.flags) : k.flags;
        for (int r = 0; r < h->GetRows(); ++r)
          for (int c = 0; c < h->GetColumns(); ++c) {
            EXPECT_EQ(h->GetResidual(r, c), residuals[r][c]) << k.what << " type " << t << ": " << r << "," << c;
            EXPECT_EQ(FlagOf(*h, r, c), int(flags[r][c])) << k.what << " type " << t << ": " << r << "," << c;
          }
      }
}

// One effective cell cannot stand out, whatever its residual: with a
// threshold of 0 any nonzero residual would otherwise be flagged.
TEST(ExceptionHighlighter, OneEffectiveCellIsNeverFlagged) {
  const Grid grids[] = {{{7}}, {{-3}}, {{0, 0, 0}, {0, 9, 0}}, {{0, kNaN}, {-2, 0}}};
  for (const Grid &g : grids)
    for (int type : {0, 1, 2}) {
      auto h = Computed(g, 0.0, type);
      EXPECT_TRUE(std::isfinite(h->GetDeviation())) << type;
      for (int r = 0; r < h->GetRows(); ++r)
        for (int c = 0; c < h->GetColumns(); ++c) EXPECT_TRUE(h->IsNoException(r, c)) << type << ": " << r << "," << c;
    }
}

// The last column's values cancel: it counts as an effective column but
// gives no value to the series, so each row is a series of two, predicted
// by the closed form c = 2ab / (a^2 + b^2): a by c b and b by c a.
TEST(ExceptionHighlighter, CancellingLinesLeaveTheSeries) {
  const Grid g = {{2, 1, 1}, {3, 5, -1}, {0, 0, 0}};
  auto closed = [](double a, double b) {
    const double c = 2 * a * b / (a * a + b * b);
    return std::vector<double>{a - c * b, b - c * a, 0.0};
  };
  const Grid residuals = {closed(2, 1), closed(3, 5), {0, 0, 0}};
  for (bool transposed : {false, true}) {
    auto h = Computed(transposed ? Transposed(g) : g, 1.0, transposed ? 2 : 1);
    const Grid want = transposed ? Transposed(residuals) : residuals;
    double squares = 0;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) {
        EXPECT_DOUBLE_EQ(h->GetResidual(r, c), want[r][c]) << transposed << ": " << r << "," << c;
        squares += want[r][c] * want[r][c];
      }
    // Two effective rows by three effective columns.
    EXPECT_DOUBLE_EQ(h->GetDeviation(), std::sqrt(squares / 5)) << transposed;
  }
}

TEST(ExceptionHighlighter, QuietNaNLeavesTheFloatingPointStateAsItWas) {
  std::feclearexcept(FE_ALL_EXCEPT);
  const int rounding = std::fegetround();
  EXPECT_TRUE(std::isnan(GetQuietNaN()));
  EXPECT_TRUE(std::isnan(GetQuietNaN()));
  EXPECT_EQ(std::fegetround(), rounding);
  EXPECT_EQ(std::fetestexcept(FE_INVALID), 0);
}

// The guard starts from a clear status and puts a changed rounding mode
// back, also when the scope is left by an exception.
TEST(ExceptionHighlighter, FloatControlGuardRestoresTheRounding) {
  const int rounding = std::fegetround();
  std::feraiseexcept(FE_INEXACT);
  try {
    FloatControlGuard guard;
    EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);
    std::fesetround(rounding == FE_UPWARD ? FE_DOWNWARD : FE_UPWARD);
    throw 1;
  } catch (int) {
  }
  EXPECT_EQ(std::fegetround(), rounding);
}

int g_made = 0;
DmExceptionHighlighter *Counting(int rows, int columns, double threshold) {
  ++g_made;
  return new DmExceptionHighlighter(rows, columns, threshold);
}

TEST(ExceptionHighlighter, TheMakerInPlaceMakesThem) {
  ExceptionHighlighterMaker previous = SetExceptionHighlighterMaker(Counting);
  std::unique_ptr<DmExceptionHighlighter> h(NewExceptionHighlighter(3, 4, 0.5));
  EXPECT_EQ(g_made, 1);
  EXPECT_EQ(h->GetRows(), 3);
  EXPECT_EQ(h->GetColumns(), 4);
  EXPECT_EQ(SetExceptionHighlighterMaker(previous), &Counting);
  std::unique_ptr<DmExceptionHighlighter> plain(NewExceptionHighlighter(1, 1, 0.5));
  EXPECT_EQ(g_made, 1) << "the plain maker is back";
}

}  // namespace
