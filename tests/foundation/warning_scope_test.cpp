#include <gtest/gtest.h>

#include <string>

#include "MessageText.h"

namespace {

// The lines "Warning: <text>" of `n` warnings numbered from 1.
std::string Lines(int n) {
  std::string lines;
  for (int i = 1; i <= n; ++i) lines += "Warning: w" + std::to_string(i) + "\n";
  return lines;
}

void Warn(int n) {
  for (int i = 1; i <= n; ++i) ReportWarning(("w" + std::to_string(i)).c_str());
}

}  // namespace

// Within a scope the first warnings are printed and one line at its end
// tells how many more there were; a scope inside another counts with it,
// and the next scope starts afresh.
TEST(WarningScope, PrintsTheFirstWarningsAndCountsTheRest) {
  const std::string summary990 = "Warning: warnings not shown: 990 more.\n";
  struct Case {
    const char *name;
    int warnings;
    bool nested;
    std::string printed;
  } cases[] = {
      {"none", 0, false, ""},
      {"as many as are shown", kWarningsShown, false, Lines(kWarningsShown)},
      {"one more", kWarningsShown + 1, false, Lines(kWarningsShown) + "Warning: warnings not shown: 1 more.\n"},
      {"a thousand", 1000, false, Lines(kWarningsShown) + summary990},
      {"a thousand, inside an inner scope", 1000, true, Lines(kWarningsShown) + summary990},
  };
  for (const Case &c : cases) {
    testing::internal::CaptureStderr();
    {
      CWarningScope outer;
      if (c.nested) {
        CWarningScope inner;
        Warn(c.warnings / 2);
        ReportWarning("after the inner scope's half");
      }
      Warn(c.nested ? c.warnings / 2 - 1 : c.warnings);
    }
    std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed, c.printed) << c.name;
  }
  // Outside a scope every warning is printed.
  testing::internal::CaptureStderr();
  Warn(kWarningsShown + 2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), Lines(kWarningsShown + 2));
}
