// The highlighter computes no exception yet: whatever the grid holds, every
// cell ends without a flag, and a maker put in place is used until the plain
// one comes back.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "ExceptionHighlighter.h"

namespace {

int g_made = 0;
DmExceptionHighlighter *Counting(int rows, int columns, double threshold) {
  ++g_made;
  return new DmExceptionHighlighter(rows, columns, threshold);
}

TEST(ExceptionHighlighter, FlagsNothingAndKeepsWhatItWasGiven) {
  for (int type : {0, 1, 2, 7}) {
    DmExceptionHighlighter h(2, 3, 1.5);
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 3; ++c) h.SetValue(r, c, r == 1 && c == 2 ? 1e9 : r == 0 ? GetQuietNaN() : -4.0);
    EXPECT_TRUE(h.ComputeExceptions(type));
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 3; ++c) {
        EXPECT_TRUE(h.IsNoException(r, c)) << type;
        EXPECT_FALSE(h.IsHighException(r, c) || h.IsLowException(r, c)) << type;
      }
    EXPECT_EQ(h.GetValue(1, 2), 1e9);
    EXPECT_TRUE(std::isnan(h.GetValue(0, 1)));
    EXPECT_EQ(h.GetThreshold(), 1.5);
  }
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
