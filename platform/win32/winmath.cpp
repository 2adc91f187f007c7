/*
 * Works on 64-bit magnitudes and puts the sign back last, so adding half the divisor rounds halves
 * outward: -5 * 1 / 2 gives -((5 + 1) / 2) = -3.
 */
#include "winmath.h"

#include <cstdint>

int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  int64_t product = int64_t(number) * numerator;
  bool negative = (product < 0) != (denominator < 0);
  uint64_t p = product < 0 ? uint64_t(-product) : uint64_t(product);
  uint64_t d = denominator < 0 ? uint64_t(-int64_t(denominator)) : uint64_t(denominator);
  uint64_t q = (p + d / 2) / d;
  if (q > uint64_t(INT32_MAX) + (negative ? 1 : 0)) return -1;
  return negative ? int(-int64_t(q)) : int(q);
}
