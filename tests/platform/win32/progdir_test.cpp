/*
 * Checks how the program directory is found and how paths are joined.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "progdir.h"

namespace {

TEST(ProgramDirectory, HomeOverridesExecutableDirectory) {
  // Taken before VQ_HOME is set, to compare with the answer once it is unset again.
  std::string exeDir = vqwin::ProgramDirectory();
  ASSERT_FALSE(exeDir.empty());
  ::setenv("VQ_HOME", "/opt/vq///", 1);
  // Trailing slashes are dropped.
  EXPECT_EQ(vqwin::ProgramDirectory(), "/opt/vq");
  ::unsetenv("VQ_HOME");
  EXPECT_EQ(vqwin::ProgramDirectory(), exeDir);
}

TEST(ProgramDirectory, JoinPathUsesOneSeparator) {
  EXPECT_EQ(vqwin::JoinPath("/a", "b"), "/a/b");
  EXPECT_EQ(vqwin::JoinPath("/a/", "b"), "/a/b");
  EXPECT_EQ(vqwin::JoinPath("", "b"), "b");
}

}  // namespace
