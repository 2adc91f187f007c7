// Shared set-up of the session tests: a started client, the sample cube,
// copies of the guarded fixture cube with SQL changes, and a decoder of the
// open request that reads the documented stream layout byte by byte.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "MessageTables.h"
#include "ParamBlock.h"
#include "ZRServerAPI.h"
#include "zrds32_test.h"

namespace session_test {

constexpr char kGuardedUser[] = "analyst";
constexpr char kGuardedPassword[] = "open sesame";

// Sets an environment variable for the scope and restores it.
class ScopedEnv {
 public:
  ScopedEnv(const char *name, const std::string &value) : m_name(name) {
    if (const char *old = std::getenv(name)) m_old = old, m_hadOld = true;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (m_hadOld)
      setenv(m_name.c_str(), m_old.c_str(), 1);
    else
      unsetenv(m_name.c_str());
  }
  ScopedEnv(const ScopedEnv &) = delete;
  ScopedEnv &operator=(const ScopedEnv &) = delete;

 private:
  std::string m_name, m_old;
  bool m_hadOld = false;
};

// A directory of its own on the cube search path holding a copy of the
// guarded cube, changed by an SQL statement.
class GuardedCubeCopy {
 public:
  explicit GuardedCubeCopy(const std::string &sql = "") {
    m_dir = std::filesystem::temp_directory_path() /
            ("vq-session-" + std::to_string(getpid()) + "-" + std::to_string(++s_serial));
    std::filesystem::create_directories(m_dir);
    std::filesystem::copy_file(SESSION_GUARDED_CUBE, m_dir / "guarded.mdc");
    if (!sql.empty()) Exec(sql);
    m_env = std::make_unique<ScopedEnv>("ZRDS_CUBE_PATH", m_dir.string());
  }
  ~GuardedCubeCopy() {
    m_env.reset();
    std::error_code ignored;
    std::filesystem::remove_all(m_dir, ignored);
  }
  GuardedCubeCopy(const GuardedCubeCopy &) = delete;
  GuardedCubeCopy &operator=(const GuardedCubeCopy &) = delete;

 private:
  void Exec(const std::string &sql) {
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open((m_dir / "guarded.mdc").c_str(), &db), SQLITE_OK);
    char *error = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << message;
  }

  static inline int s_serial = 0;
  std::filesystem::path m_dir;
  std::unique_ptr<ScopedEnv> m_env;
};

// Every session test starts the client and begins with clean counters.
class SessionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { BuildMessageTables(); }
  void SetUp() override {
    zrdsTestReset();
    SetConversionInProgress(0);
    ASSERT_NO_THROW(CZRServerAPI::StartClient());
    zrdsTestReset();
  }
  void TearDown() override { zrdsTestReset(); }

  static DWORD Calls(const char *function) { return zrdsTestCallCount(function); }

  // Opens a cube by name; the failure of the open, or null.
  static std::unique_ptr<CMDCException> Open(CZRServerAPI &session, const char *name) {
    session.SetConnectString(name);
    try {
      session.Open();
    } catch (CMDCException *e) {
      return std::unique_ptr<CMDCException>(e);
    }
    return nullptr;
  }
};

// One item of an open request: "M<mark>", "S:<text>", or "P:" and one '*'
// per byte for a safe string (the client keeps those wiped).
using RequestItems = std::vector<std::string>;

// Decodes the last captured open request from the stream layout: "KS",
// kind, version, total length, then items (1 mark, 2 string, 3 safe string,
// 0 end), all numbers little-endian. Fails the test on any inconsistency and
// on a safe string whose bytes outlived the open.
inline RequestItems DecodeLastRequest() {
  const BYTE *bytes = nullptr;
  DWORD length = 0;
  zrdsTestLastRequest(&bytes, &length);
  RequestItems items;
  auto u16 = [&](DWORD at) { return DWORD(bytes[at]) | DWORD(bytes[at + 1]) << 8; };
  EXPECT_GE(length, 11u);
  if (length < 11) return items;
  EXPECT_EQ(bytes[0], 'K');
  EXPECT_EQ(bytes[1], 'S');
  EXPECT_EQ(u16(2), 7u) << "stream kind";
  EXPECT_EQ(u16(4), 1u) << "stream version";
  EXPECT_EQ(u16(6) | u16(8) << 16, length);
  DWORD at = 10;
  while (at < length) {
    BYTE kind = bytes[at++];
    if (kind == 0) break;
    if (kind == 1 && at + 2 <= length) {
      items.push_back("M" + std::to_string(u16(at)));
      at += 2;
    } else if ((kind == 2 || kind == 3) && at + 2 <= length && at + 2 + u16(at) <= length) {
      DWORD n = u16(at);
      std::string text(reinterpret_cast<const char *>(bytes + at + 2), n);
      if (kind == 3) {
        EXPECT_EQ(text, std::string(n, '\0')) << "safe string kept after the open";
        text.assign(n, '*');
      }
      items.push_back((kind == 2 ? "S:" : "P:") + text);
      at += 2 + n;
    } else {
      ADD_FAILURE() << "malformed item at " << at;
      break;
    }
  }
  EXPECT_EQ(at, length) << "the end item closes the stream";
  return items;
}

}  // namespace session_test
