/*
 * Checks MulDiv, which multiplies, divides and rounds to the nearest integer, over a table of
 * ordinary and extreme values and then over its failures.
 */
#include "winmath.h"

#include <gtest/gtest.h>

#include <climits>

TEST(MulDiv, RoundsHalvesAwayFromZeroWithAWideIntermediate) {
  struct Case {
    int number, numerator, denominator, expected;
  } const cases[] = {
      {10, 96, 72, 13},            // 13.33
      {-10, 96, 72, -13},
      {9, 96, 72, 12},             // 12 exactly
      {3, 1, 2, 2},                // 1.5 up
      {-3, 1, 2, -2},              // -1.5 away from zero
      {3, 1, -2, -2},
      {-3, -1, 2, 2},
      {5, 1, 4, 1},                // 1.25 down
      {7, 1, 4, 2},                // 1.75 up
      {-13, 72, 96, -10},          // -9.75
      {65536, 65536, 65536, 65536},  // the product needs 33 bits
      {INT_MAX, INT_MAX, INT_MAX, INT_MAX},
      {INT_MIN, 1, 1, INT_MIN},
      {0, 5, 3, 0},
  };
  // The operands are printed because every row fails at the same line.
  for (const Case &c : cases)
    EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.expected)
        << c.number << " * " << c.numerator << " / " << c.denominator;
}

// A true quotient can also be -1, so the result alone does not prove failure. INT_MIN times -1 is
// 2147483648, one more than an int holds.
TEST(MulDiv, ZeroDivisorOrOverflowGivesMinusOne) {
  EXPECT_EQ(MulDiv(10, 96, 0), -1);
  EXPECT_EQ(MulDiv(0, 0, 0), -1);
  EXPECT_EQ(MulDiv(INT_MAX, 2, 1), -1);
  EXPECT_EQ(MulDiv(INT_MIN, -1, 1), -1);
}
