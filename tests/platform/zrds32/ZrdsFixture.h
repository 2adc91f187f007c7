// Shared helpers of the zrds32 tests: a started client, open requests built
// as the report session builds them, and lookups by name in the sample cube.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "progdir.h"
#include "zrds32.h"
#include "zrds32_test.h"

namespace zrdstest {

struct Logon {
  uint16_t mark = 0;  // 21 or 31; 0 sends none
  std::string user, password;
};

inline KSTSTREAM BuildRequest(const std::string &connection, const Logon &logon = {}) {
  KSTSTREAM s = nullptr;
  kstCreateStream(&s, 7, 1);
  kstWriteMark(s, 10);
  kstWriteString(s, connection.c_str());
  if (logon.mark) {
    kstWriteMark(s, logon.mark);
    kstWriteString(s, logon.user.c_str());
    kstWriteSafeString(s, logon.password.c_str());
  }
  kstCloseStream(s);
  return s;
}

inline std::string Explain(WORD cube) {
  char buf[1024];
  EXPECT_EQ(zrdsExplain(cube, buf, sizeof buf), 0);
  return buf;
}

class ZrdsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zrdsTestReset();
    client_ = zrdsInitialEx(0, nullptr);
    ASSERT_NE(client_, 0u);
  }

  void TearDown() override {
    for (WORD h : opened_) zrdsClose(h);
    zrdsTestReset();
  }

  // Opens a cube; 0 and the error in `error` when the open fails.
  WORD Open(const std::string &connection, const Logon &logon = {}, WORD *error = nullptr,
            KSTSTREAM *reply = nullptr) {
    KSTSTREAM request = BuildRequest(connection, logon);
    KSTSTREAM answer = nullptr;
    WORD h = zrdsOpenEx2(client_, request, &answer);
    kstDestroyStream(request);
    if (reply)
      *reply = answer;
    else if (answer)
      kstDestroyStream(answer);
    if (error) *error = h ? 0 : zrdsGetError(0);
    if (h) opened_.push_back(h);
    return h;
  }

  WORD OpenSales() {
    WORD h = Open("sales");
    EXPECT_NE(h, 0) << Explain(0);
    return h;
  }

  DWORD Id(WORD cube, const std::string &name, DWORD dimension = 0) {
    ZRDS_CATEGORY rec{};
    EXPECT_EQ(zrdsFindCategory(cube, dimension, name.c_str(), &rec), 0) << name;
    return rec.id;
  }

  std::string Name(WORD cube, DWORD id, WORD kind = ZRDS_TEXT_NAME) {
    WORD length = 0;
    if (zrdsGetTextLength(cube, id, kind, &length) != 0) return "<none>";
    std::vector<char> buf(size_t{length} + 1);
    EXPECT_EQ(zrdsGetText(cube, id, kind, buf.data(), length), 0);
    return std::string(buf.data(), length);
  }

  std::vector<std::string> Names(WORD cube, const std::vector<DWORD> &ids) {
    std::vector<std::string> out;
    for (DWORD id : ids) out.push_back(Name(cube, id));
    return out;
  }

  DWORD client_ = 0;
  std::vector<WORD> opened_;
};

// A search directory of its own holding a copy of the sample cube, made the
// cube search path for the life of the object.
class TempSearchPath {
 public:
  TempSearchPath() {
    char tmpl[] = "/tmp/zrds_test_XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    root_ = dir_;
    std::filesystem::create_directories(dir_ + "/cubes/sub");
    dir_ += "/cubes";
    std::filesystem::copy_file(vqwin::ProgramDirectory() + "/data/cubes/sales.mdc", dir_ + "/sales.mdc");
    std::filesystem::copy_file(dir_ + "/sales.mdc", dir_ + "/sub/Regional.mdc");
    ::setenv("ZRDS_CUBE_PATH", dir_.c_str(), 1);
  }
  ~TempSearchPath() {
    ::unsetenv("ZRDS_CUBE_PATH");
    std::filesystem::remove_all(root_);
  }
  const std::string &Dir() const { return dir_; }
  const std::string &Root() const { return root_; }

 private:
  std::string root_, dir_;
};

}  // namespace zrdstest
