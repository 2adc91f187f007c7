// The Windows logon of MSOLAP opens: accounts of the logon stand-in, the
// right to act as part of the system, the process account, and the window
// in which the calling thread impersonates the account.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "OpenFixture.h"
#include "Pbkdf2.h"
#include "ZrdsplImpersonate.h"

using driver_test::IdentityAtCreate;
using driver_test::kSales;
using driver_test::OpenClose;

namespace {

std::string Hex(const std::vector<uint8_t> &bytes) {
  std::string out;
  char two[3];
  for (uint8_t b : bytes) {
    std::snprintf(two, sizeof two, "%02x", b);
    out += two;
  }
  return out;
}

std::string Account(const std::string &name, const std::string &password) {
  const std::vector<uint8_t> salt = {0x5a, 0x1e, 0x7c, 0x0f, static_cast<uint8_t>(name.size())};
  return "[HKEY_LOCAL_MACHINE\\Software\\Vorquay\\Windows Logon\\Accounts\\" + name + "]\nSalt=" + Hex(salt) +
         "\nRounds=1000\nHash=" + Hex(zrds::Pbkdf2Sha256(password, salt, 1000, 32)) + "\n";
}

class WindowsLogon : public OpenClose {
 protected:
  void SetUp() override {
    OpenClose::SetUp();
    WriteRegistry("SeChangeNotifyPrivilege SeTcbPrivilege");
    zrdsplSetOptions(handle_, 0, 1);
    IdentityAtCreate() = "none yet";
  }
  void WriteRegistry(const std::string &privileges) {
    std::ofstream(dir_.File("registry.ini"))
        << "[HKEY_LOCAL_MACHINE\\Software\\Vorquay\\Windows Logon]\nProcessAccount=DOM\\svc\nPrivileges=" << privileges
        << "\n"
        << Account("DOM\\bob", "bob-pw") << Account("bob", "plain-pw") << Account("DOM\\svc", "svc-pw");
  }
  std::string Explain() {
    char text[256] = "?";
    zrdsplExplain(handle_, 0, text, sizeof text);
    return text;
  }
};

TEST_F(WindowsLogon, Accounts) {
  struct Case {
    const char *user, *password;
    bool opens;
    const char *seen;  // identity the provider saw when made ("none yet": not made)
  };
  const Case cases[] = {
      {"DOM\\bob", "bob-pw", true, "DOM\\bob"},
      {"bob", "plain-pw", true, "bob"},
      {"DOM\\bob\\extra", "bob-pw", true, "DOM\\bob"},  // the name ends at a further backslash
      {"DOM\\bob", "plain-pw", false, "none yet"},
      {"OTHER\\bob", "bob-pw", false, "none yet"},
      {"DOM\\svc", "svc-pw", true, ""},  // the process account: checked, not impersonated
      {"DOM\\svc", "wrong", false, "none yet"},
      {"svc", "svc-pw", false, "none yet"},  // the process account is in DOM
      {nullptr, "bob-pw", false, "none yet"},
      {"DOM\\bob", "", false, "none yet"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.user ? c.user : "(null)");
    IdentityAtCreate() = "none yet";
    WORD n = Open(kSales, c.user, c.password);
    EXPECT_EQ(n != 0, c.opens);
    if (!c.opens) {
      EXPECT_EQ(Error(), 146);
    }
    EXPECT_EQ(IdentityAtCreate(), c.seen);
    EXPECT_EQ(vqwin::ThreadIdentity(), "");  // the impersonation ends with the open
    if (n) {
      EXPECT_EQ(zrdsplClose(handle_, n), 0);
    }
  }
}

TEST_F(WindowsLogon, LongUserTextIsRefusedNotCut) {
  std::string user = "DOM\\bob" + std::string(1020, 'x');
  EXPECT_EQ(Open(kSales, user.c_str(), "bob-pw"), 0);
  EXPECT_EQ(Error(), 146);
}

TEST_F(WindowsLogon, WithoutTheRightNoLogonIsTried) {
  WriteRegistry("SeChangeNotifyPrivilege");
  EXPECT_EQ(Open(kSales, "DOM\\bob", "bob-pw"), 0);
  EXPECT_EQ(Error(), 128);
  EXPECT_EQ(Explain(), "");
  EXPECT_EQ(IdentityAtCreate(), "none yet");
  EXPECT_NE(Log().find("\t*E* The \"Log on locally\" privilige is not set."), std::string::npos);
}

TEST_F(WindowsLogon, OnlyExactlyMsolapWithTheOptionAndNotDisabled) {
  // Each of these opens without credentials, so no logon was tried.
  EXPECT_NE(Open("OLE DB for OLAP;localhost;msolap;CATALOG=sales;CUBE=Sales"), 0);
  EXPECT_NE(Open("OLE DB for OLAP;localhost;MDRMSAP;CATALOG=sales;CUBE=Sales"), 0);
  dir_.WriteIni("[Vorquay Server - OLE DB for OLAP]\nDisableWindowsLogon=1\n");
  EXPECT_NE(Open(kSales), 0);
  dir_.WriteIni("");
  EXPECT_EQ(Open(kSales), 0);
  EXPECT_EQ(Error(), 146);
  zrdsplSetOptions(handle_, 0, 0);
  EXPECT_NE(Open(kSales), 0);
  zrdsplSetOptions(handle_, 0, 2);
  EXPECT_EQ(Open(kSales), 0);
}

}  // namespace
