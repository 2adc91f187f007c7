/*
 * Checks that the program directory and ini path follow a changed VQ_HOME, and that message texts
 * respect the caller's buffer size.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "zrdsut.h"

TEST(Zrdsut, IniFileAndProgramDirectoryFollowTheProgramDirectory) {
  setenv("VQ_HOME", "/opt/vorquay/bin/", 1);
  EXPECT_STREQ(zrdsGetAppBinDirectoryName(), "/opt/vorquay/bin");
  EXPECT_STREQ(zrdsGetIniFileName(), "/opt/vorquay/bin/vorquay.ini");
  setenv("VQ_HOME", "/srv/other", 1);
  EXPECT_STREQ(zrdsGetIniFileName(), "/srv/other/vorquay.ini");
  unsetenv("VQ_HOME");
  EXPECT_NE(zrdsGetIniFileName(), nullptr);
}

TEST(Zrdsut, MessagesAreCutToTheBuffer) {
  char buf[255];
  zrdsGetMessage(32, buf, sizeof buf);
  char title[300];
  std::snprintf(title, sizeof title, buf, "Login");
  EXPECT_STREQ(title, "Login - Data Source Logon");
  // Six bytes leave room for five characters and the terminating zero.
  char small[6];
  zrdsGetMessage(33, small, sizeof small);
  EXPECT_STREQ(small, "%s - ");
  // Old text shows that number 999 empties the buffer.
  std::strcpy(buf, "old");
  zrdsGetMessage(999, buf, sizeof buf);
  EXPECT_STREQ(buf, "");
}
