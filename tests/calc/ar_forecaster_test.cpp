// The autoregressive forecaster: the closed form of the shortest series, the
// degenerate series, and on random series the coefficients and predictions
// statsmodels' Burg estimate gives.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "ARForecaster.h"
#include "python_reference.h"

namespace {

constexpr double kUnset = -12345.0;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

std::vector<double> Predicted(const std::vector<double> &x) {
  std::vector<double> out(x.size(), kUnset);
  DmARForecaster ar;
  ar.Predict(x.data(), out.data(), int(x.size()));
  return out;
}

TEST(ARForecaster, TwoValuesGiveTheClosedForm) {
  const double x0 = 3.0, x1 = -4.5;
  const double c = 2 * x0 * x1 / (x0 * x0 + x1 * x1);
  DmARForecaster ar;
  const double x[] = {x0, x1};
  ASSERT_TRUE(ar.Fit(x, 2));
  ASSERT_EQ(ar.GetOrder(), 1);
  EXPECT_DOUBLE_EQ(ar.GetCoefficients()[0], c);
  std::vector<double> out = Predicted({x0, x1});
  EXPECT_DOUBLE_EQ(out[0], c * x1);
  EXPECT_DOUBLE_EQ(out[1], c * x0);
}

TEST(ARForecaster, ShortSeriesAreLeftAlone) {
  DmARForecaster ar;
  const double x[] = {5.0, 6.0};
  ASSERT_TRUE(ar.Fit(x, 2));
  for (int n : {0, 1}) {
    EXPECT_FALSE(ar.Fit(x, n)) << n;
    EXPECT_EQ(ar.GetOrder(), 1) << "a refused fit keeps the last one";
  }
  EXPECT_EQ(Predicted({7.0}), std::vector<double>{kUnset});
  EXPECT_EQ(Predicted({}), std::vector<double>{});
}

// A series of zeros, and one holding a NaN, leave every coefficient 0; a
// prediction is then 0, or NaN when a value it is made from is NaN. Every
// position is written, also the middle of an odd length.
TEST(ARForecaster, ZerosAndNaNGiveZeroCoefficients) {
  struct Case {
    std::vector<double> x;
    std::vector<bool> nanOut;
  };
  const Case cases[] = {
      {{0, 0, 0, 0, 0}, {false, false, false, false, false}},
      {{0, 0, 0, 0}, {false, false, false, false}},
      // n 4, h 2: out[0] from x[1..2], out[1] from x[2..3], out[2] from
      // x[0..1], out[3] from x[1..2].
      {{1, kNaN, 3, 4}, {true, false, true, true}},
      // n 5, h 3: out[0] from x[1..3], out[1] from x[2..4], out[2] from
      // x[0..1], out[3] from x[0..2], out[4] from x[1..3].
      {{1, 2, 3, kNaN, 5}, {true, true, false, false, true}},
  };
  for (const Case &c : cases) {
    DmARForecaster ar;
    ASSERT_TRUE(ar.Fit(c.x.data(), int(c.x.size())));
    EXPECT_EQ(ar.GetOrder(), int(c.x.size() + 1) / 2);
    for (double v : ar.GetCoefficients()) EXPECT_EQ(v, 0.0);
    std::vector<double> out = Predicted(c.x);
    for (size_t i = 0; i < out.size(); ++i) {
      if (c.nanOut[i])
        EXPECT_TRUE(std::isnan(out[i])) << i;
      else
        EXPECT_EQ(out[i], 0.0) << i;
    }
  }
}

void ExpectNear(const std::vector<double> &got, const std::vector<double> &want, double scale, const char *what,
                size_t series) {
  ASSERT_EQ(got.size(), want.size()) << what << " of series " << series;
  for (size_t i = 0; i < got.size(); ++i)
    EXPECT_NEAR(got[i], want[i], 1e-9 * scale) << what << " " << i << " of series " << series;
}

// statsmodels computes the same reflection coefficients (its denominators are
// updated recursively rather than summed again) and the same Levinson step;
// its predictions are made from its own coefficients by the documented
// alignment, so the comparison also checks where each prediction lands.
TEST(ARForecaster, AgreesWithStatsmodelsBurg) {
  std::mt19937_64 rng(62);
  std::normal_distribution<double> noise(0.0, 1.0);
  std::vector<std::vector<double>> series;
  for (int n = 2; n <= 13; ++n)
    for (int k = 0; k < 4; ++k) {
      std::vector<double> x(static_cast<size_t>(n), 0.0);
      // Some series trend or oscillate, so the coefficients are far from 0.
      for (int i = 0; i < n; ++i)
        x[i] = (k == 1 ? 0.8 * i : k == 2 ? 3.0 * std::sin(1.3 * i) : 0.0) + (k == 3 ? 100.0 : 1.0) * noise(rng);
      series.push_back(x);
    }
  std::string input;
  for (const auto &x : series) {
    for (double v : x) input += calc_test::Hex(v);
    input += "\n";
  }
  std::vector<std::string> lines;
  ASSERT_NO_FATAL_FAILURE(calc_test::RunReference("ar_reference.py", input, lines));
  ASSERT_EQ(lines.size(), 3 * series.size());
  for (size_t s = 0; s < series.size(); ++s) {
    const std::vector<double> &x = series[s];
    double scale = 0;
    for (double v : x) scale = std::max(scale, std::fabs(v));
    DmARForecaster ar;
    ASSERT_TRUE(ar.Fit(x.data(), int(x.size())));
    ExpectNear(ar.GetCoefficients(), calc_test::ParseHexLine(lines[3 * s]), 1.0, "forward coefficient", s);
    std::vector<double> r(x.rbegin(), x.rend());
    ASSERT_TRUE(ar.Fit(r.data(), int(r.size())));
    ExpectNear(ar.GetCoefficients(), calc_test::ParseHexLine(lines[3 * s + 1]), 1.0, "backward coefficient", s);
    ExpectNear(Predicted(x), calc_test::ParseHexLine(lines[3 * s + 2]), scale, "prediction", s);
  }
}

}  // namespace
