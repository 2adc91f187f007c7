// One-step predictions for every value of a short series from its
// neighbours, by an autoregressive model fitted with Burg's method (maximum
// entropy reflection coefficients) of order half the series length. The
// second half of the series is predicted forwards from the values before
// each point, the first half backwards from the values after it.
//
// Odd lengths n = 2h - 1: every prediction is stored at the value it
// predicts. The backward pass predicts x[h-2] down to x[0]; the forward pass
// starts one value earlier than for even lengths, so x[h-1] is predicted
// from the h - 1 values before it with the one missing lag taken as 0, and
// x[h] onwards get the same predictions as a full history gives them.
#pragma once

#include <vector>

#include "ObjectRoot.h"

class DmARForecaster : public CObject {
public:
  // Fits the coefficients to x[0..n-1]; false, with nothing changed, when
  // n < 2.
  bool Fit(const double *x, int n);
  // A prediction for every position 0..n-1 of out; out is left untouched
  // when n < 2.
  void Predict(const double *x, double *out, int n);

  int GetOrder() const { return int(m_coefficients.size()); }
  // c[0] weighs the most recent value.
  const std::vector<double> &GetCoefficients() const { return m_coefficients; }

private:
  // Predicts s[start..n-1], each from the order values before it (a lag
  // before s[0] counts 0), and stores the prediction of s[i] at out[i], or
  // at out[n-1-i] for a reversed series.
  void PredictFrom(const double *s, int n, int start, double *out, bool reversed);

  std::vector<double> m_coefficients;
  std::vector<double> m_history;
};
