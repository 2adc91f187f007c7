/*
 * Fits a linear autoregressive model by Burg's method and predicts a series' own points one step
 * ahead. Fit stores the coefficients and sizes the history that PredictFrom uses, so a successful
 * Fit must come first. Predict runs the two twice, on the reversed series for the early points and
 * on the series itself for the rest.
 */
#include "ARForecaster.h"

#include <cmath>
#include <iterator>

bool DmARForecaster::Fit(const double *x, int n) {
  if (n < 2) return false;
  const int m = (n + 1) / 2;
  std::vector<double> f(x, x + (n - 1)), b(x + 1, x + n), w(size_t(m), 0.0);
  std::vector<double> c(size_t(m), 0.0);
  m_history.assign(size_t(m), 0.0);
  for (int k = 0; k < m; ++k) {
    const int t = n - 1 - k;
    double num = 0.0, den = 0.0;
    for (int j = 0; j < t; ++j) {
      num += f[j] * b[j];
      den += f[j] * f[j] + b[j] * b[j];
    }
    // A zero or NaN denominator (a series of zeros, a NaN in it) leaves the
    // coefficient 0.
    if (den != 0.0 && !std::isnan(den)) c[k] = 2.0 * num / den;
    for (int j = 0; j < k; ++j) c[j] = w[j] - c[k] * w[k - 1 - j];
    if (k == m - 1) break;
    for (int j = 0; j <= k; ++j) w[j] = c[j];
    // Ascending order allows the update in place: b[j + 1] and f[j + 1] still hold the previous
    // pass's values.
    for (int j = 0; j + 1 < t; ++j) {
      f[j] -= w[k] * b[j];
      b[j] = b[j + 1] - w[k] * f[j + 1];
    }
  }
  m_coefficients = std::move(c);
  return true;
}

void DmARForecaster::PredictFrom(const double *s, int n, int start, double *out, bool reversed) {
  const int m = GetOrder();
  for (int i = 0; i < m; ++i) m_history[i] = start - 1 - i >= 0 ? s[start - 1 - i] : 0.0;
  for (int i = start; i < n; ++i) {
    double p = 0.0;
    for (int j = 0; j < m; ++j) p += m_coefficients[j] * m_history[j];
    for (int j = m - 1; j > 0; --j) m_history[j] = m_history[j - 1];
    m_history[0] = s[i];
    out[reversed ? n - 1 - i : i] = p;
  }
}

void DmARForecaster::Predict(const double *x, double *out, int n) {
  if (n < 2) return;
  // With n = 5, h is 3: the reversed pass writes out[1] and out[0], the forward pass out[2] to
  // out[4].
  const int h = (n + 1) / 2;
  std::vector<double> r(std::reverse_iterator(x + n), std::reverse_iterator(x));
  if (Fit(r.data(), n)) PredictFrom(r.data(), n, h, out, true);
  if (Fit(x, n)) PredictFrom(x, n, n - h, out, false);
}
