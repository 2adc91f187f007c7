/*
 * Checks the Win32 profile calls on an ini file and the registry calls on a registry file. Read
 * and ReadList wrap the profile string call for single values and for name lists, and QueryText
 * does the same for registry values. The registry tests share a fixture that points the
 * environment at the test data, and two of them switch the registry file midway to show that later
 * lookups follow the variable.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "scoped_env.h"
#include "winprofile.h"

namespace {

const std::string kDir = std::string(VQ_TEST_DATA_DIR) + "/win32";
// Built from kDir, which must stay above it: globals in one file are initialized in the order they
// are written.
const std::string kIni = kDir + "/profile.ini";

// Returns the text up to the first zero and passes the call's own length out through count, so the
// two can be checked separately. The buffer is filled with 'Z' so that the terminator has to come
// from the call, and it has one byte more than the call is told of.
std::string Read(const char *section, const char *key, const char *def, DWORD size = 256, DWORD *count = nullptr) {
  std::vector<char> out(size + 1, 'Z');
  DWORD n = GetPrivateProfileStringA(section, key, def, out.data(), size, kIni.c_str());
  if (count) *count = n;
  return std::string(out.data());
}

// A null key asks for the key names of a section, and a null section for the section names. The
// names come back each ended by a zero, with an empty name closing the list. For PropertyFile,
// Negative and Digits the pointer steps to offsets 13, 22 and 29, where the empty name stops the
// loop.
std::vector<std::string> ReadList(const char *section, DWORD size = 512) {
  std::vector<char> out(size, 'Z');
  GetPrivateProfileStringA(section, nullptr, "", out.data(), size, kIni.c_str());
  std::vector<std::string> names;
  for (const char *p = out.data(); *p; p += names.back().size() + 1) names.emplace_back(p);
  return names;
}

TEST(Profile, ValuesByCaseInsensitiveNames) {
  struct Case {
    const char *section, *key, *def, *want;
  };
  // The default counts only when the key or section is absent: an empty value stays empty. A
  // default loses its surrounding blanks, and a null one reads as empty text.
  const Case cases[] = {
      {"Vorquay Server - Express", "Directives", "", "C:\\Vorquay\\directives.txt"},
      {"VORQUAY SERVER - EXPRESS", "snapidllpath", "", "C:\\Program Files\\Oracle"},  // quotes dropped
      {"Vorquay Server - Express", "TraceLevel", "", "3"},
      {"Vorquay Server - Express", "Empty", "dflt", ""},  // present but empty
      {"Vorquay Server - Express", "Missing", "  dflt  ", "dflt"},
      {"Vorquay Server - Express", "Missing", nullptr, ""},
      {"Vorquay DataServer", "PropertyFile", "", "OLAP Properties.ini"},
      {"No Such Section", "PropertyFile", "x", "x"},
  };
  for (const Case &c : cases) EXPECT_EQ(Read(c.section, c.key, c.def), c.want) << c.section << "/" << c.key;
}

TEST(Profile, ValuesAreCutToTheBuffer) {
  DWORD n = 0;
  // Five bytes leave room for four characters and the terminator; one byte leaves room for the
  // terminator alone. The count is of what was stored.
  EXPECT_EQ(Read("Vorquay DataServer", "PropertyFile", "", 5, &n), "OLAP");
  EXPECT_EQ(n, 4u);
  EXPECT_EQ(Read("Vorquay DataServer", "PropertyFile", "", 1, &n), "");
  EXPECT_EQ(n, 0u);
}

TEST(Profile, IntegersAndMissingFiles) {
  // The function returns an unsigned value, so a negative entry has to be cast back to INT.
  EXPECT_EQ(INT(GetPrivateProfileIntA("vorquay dataserver", "Negative", 5, kIni.c_str())), -12);
  EXPECT_EQ(GetPrivateProfileIntA("vorquay dataserver", "Digits", 5, kIni.c_str()), 42u);
  EXPECT_EQ(GetPrivateProfileIntA("vorquay dataserver", "Missing", 5, kIni.c_str()), 5u);
  char out[16];
  // An unreadable file is treated like a missing key: the default is copied and its length, 8,
  // returned.
  EXPECT_EQ(GetPrivateProfileStringA("a", "b", "fallback", out, sizeof out, "/nonexistent/x.ini"), 8u);
  EXPECT_STREQ(out, "fallback");
}

TEST(Profile, PathsWithBackslashes) {
  std::string windowsStyle = kIni;
  for (char &c : windowsStyle)
    if (c == '/') c = '\\';
  char out[64];
  GetPrivateProfileStringA("Vorquay DataServer", "PropertyFile", "", out, sizeof out, windowsStyle.c_str());
  EXPECT_STREQ(out, "OLAP Properties.ini");
}

TEST(Profile, SectionAndKeyLists) {
  // Sections are listed in file order with the spelling of the file, and a repeated section is
  // listed again.
  EXPECT_EQ(ReadList(nullptr), (std::vector<std::string>{"Vorquay Server - Express", "vorquay dataserver",
                                                         "Vorquay Server - Express"}));
  EXPECT_EQ(ReadList("Vorquay DataServer"), (std::vector<std::string>{"PropertyFile", "Negative", "Digits"}));
  // PropertyFile takes 13 of the 16 bytes with its zero. Negative would need 9 more, so it is left
  // out rather than cut.
  EXPECT_EQ(ReadList("Vorquay DataServer", 16), (std::vector<std::string>{"PropertyFile"}));  // whole names only
  EXPECT_TRUE(ReadList("Nothing").empty());
}

// ---- registry -------------------------------------------------------------------------

class Registry : public ::testing::Test {
protected:
  // With no registry file named here, lookups fall back to the program directory set by the next
  // member. Both are members so that they are in force before a test body runs.
  ScopedEnv registry_{"VQ_REGISTRY", nullptr};
  ScopedEnv home_{"VQ_HOME", kDir.c_str()};  // registry.ini in the program directory
};

// Gives empty text on failure too, so a caller who must tell a missing value from an empty one
// passes status.
std::string QueryText(HKEY key, const char *name, LONG *status = nullptr) {
  char data[261] = {};
  // One byte is held back from the zeroed buffer, so the text ends even if the stored data brings
  // no terminator.
  DWORD size = sizeof data - 1, type = 0;
  LONG rc = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE *>(data), &size);
  if (status) *status = rc;
  return rc == ERROR_SUCCESS ? std::string(data) : std::string();
}

TEST_F(Registry, ReadsTheAuthenticatorPath) {
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Halvorn\\qrl1\\Authenticator\\RKT-98b", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  EXPECT_EQ(QueryText(key, "path"), "C:\\Vorquay\\bin\\");
  DWORD size = 0, type = 0;
  // Without a data buffer the call reports just the type and the size needed: 15 characters and
  // the zero.
  EXPECT_EQ(RegQueryValueExA(key, "PATH", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 16u);  // with the terminating zero
  EXPECT_EQ(type, DWORD(REG_SZ));
  BYTE small[4];
  size = sizeof small;
  // Too small a buffer fails, but size is still raised from 4 to the 16 needed, so a caller can
  // allocate and try again.
  EXPECT_EQ(RegQueryValueExA(key, "path", nullptr, nullptr, small, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 16u);
  LONG rc = 0;
  QueryText(key, "missing", &rc);
  EXPECT_EQ(rc, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

TEST_F(Registry, EnumeratesSubkeysInFileOrderAndOpensRelativeKeys) {
  HKEY snapi = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "Oracle/OLAP/SNAPI", 0, KEY_READ, &snapi), ERROR_SUCCESS);
  std::vector<std::string> names;
  char name[32];
  for (DWORD i = 0;; ++i) {
    // len is the capacity going in and the name's length coming out, so it must be reset on each
    // pass or the next name would be measured against the last one's length.
    DWORD len = sizeof name;
    if (RegEnumKeyExA(snapi, i, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    EXPECT_EQ(len, std::string(name).size());
    names.emplace_back(name);
  }
  // The order is that of the file, not sorted: 6.10.1 comes before 6.10.
  EXPECT_EQ(names, (std::vector<std::string>{"6.2", "6.10.1", "6.10"}));
  const char *want[] = {"C:\\snapi62", "C:\\snapi6101", "C:\\snapi610"};
  for (size_t i = 0; i < names.size(); ++i) {
    HKEY version = nullptr, dll = nullptr;
    ASSERT_EQ(RegOpenKeyExA(snapi, names[i].c_str(), 0, KEY_READ, &version), ERROR_SUCCESS);
    ASSERT_EQ(RegOpenKeyExA(version, "Local\\DllPath", 0, KEY_READ, &dll), ERROR_SUCCESS);
    // A null name and an empty name both mean the key's default value.
    EXPECT_EQ(QueryText(dll, nullptr), want[i]);
    EXPECT_EQ(QueryText(dll, ""), want[i]);
    RegCloseKey(dll);
    RegCloseKey(version);
  }
  // Index 1 is 6.10.1, which needs seven bytes with its zero.
  DWORD len = 2;
  EXPECT_EQ(RegEnumKeyExA(snapi, 1, name, &len, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  RegCloseKey(snapi);
}

TEST_F(Registry, MissingKeysAndTheRegistryVariable) {
  // A non-null start shows that a failed open clears the handle.
  HKEY key = reinterpret_cast<HKEY>(1);
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Nobody", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(key, nullptr);
  // A key must match by whole path parts: qrl is only the beginning of the existing qrl1.
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Halvorn\\qrl", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  ScopedEnv other("VQ_REGISTRY", (kDir + "/profile.ini").c_str());  // a file without those keys
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Halvorn", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegCloseKey(nullptr), ERROR_INVALID_HANDLE);
}

TEST_F(Registry, TheUserProfileIsASectionOfTheRegistryFile) {
  char text[8] = {};
  EXPECT_EQ(GetProfileStringA("intl", "sDecimal", ".", text, sizeof text), 1u);
  EXPECT_STREQ(text, ",");
  EXPECT_EQ(GetProfileStringA("INTL", "sThousand", "'", text, sizeof text), 1u);
  EXPECT_STREQ(text, "'");
  EXPECT_EQ(GetProfileStringA("intl", "sCurrency", "Kr.long", text, 4), 3u);  // cut to the buffer
  EXPECT_STREQ(text, "Kr.");
  EXPECT_EQ(GetProfileIntA("intl", "iCurrency", 0), 3u);
  EXPECT_EQ(GetProfileIntA("intl", "iDigits", 2), 2u);
  ScopedEnv other("VQ_REGISTRY", (kDir + "/profile.ini").c_str());
  // The same entry gave 3 above; with the variable now naming another file, the default comes
  // back.
  EXPECT_EQ(GetProfileIntA("intl", "iCurrency", 0), 0u);
}

}  // namespace
