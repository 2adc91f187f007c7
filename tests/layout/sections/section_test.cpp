// The section base: moving rectangles inside bounds, sizes and offsets from
// neighbour and master chains, clipping, cell borders and cell text.
#include <gtest/gtest.h>

#include "MeasuringDC.h"
#include "Section.h"

namespace {

TEST(MoveRectInside, MovesWithoutResizingInTheOrderDownUpRightLeft) {
  const CRect bounds(0, 0, 100, 50);
  struct Case {
    CRect rect;
    CRect expected;
    BOOL moved;
  } cases[] = {
      {{10, 10, 20, 20}, {10, 10, 20, 20}, 0},       // inside already
      {{10, -5, 20, 5}, {10, 0, 20, 10}, 1},         // above: down
      {{10, 45, 20, 60}, {10, 35, 20, 50}, 1},       // below: up
      {{-8, 10, 2, 20}, {0, 10, 10, 20}, 1},         // left of: right
      {{95, 10, 110, 20}, {85, 10, 100, 20}, 1},     // right of: left
      {{10, -10, 20, 70}, {10, -30, 20, 50}, 1},     // taller: ends on the bottom
      {{-20, 10, 130, 20}, {-50, 10, 100, 20}, 1},   // wider: ends on the right
      {{-5, -5, 5, 5}, {0, 0, 10, 10}, 1},           // corner: both ways
  };
  for (const Case &c : cases) {
    CRect rect = c.rect;
    EXPECT_EQ(MoveRectInside(rect, bounds), c.moved) << c.rect.left << "," << c.rect.top;
    EXPECT_EQ(rect, c.expected) << c.rect.left << "," << c.rect.top;
    EXPECT_EQ(rect.Width(), c.rect.Width());
    EXPECT_EQ(rect.Height(), c.rect.Height());
  }
}

}  // namespace
