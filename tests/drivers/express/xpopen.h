// A started driver whose SNAPI calls reach the server stand-in linked in
// process, with a program directory of its own (settings, trace log) and a
// cube search path holding copies of the test cubes, for tests that open
// databases through the entry points.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "SnapiTest.h"
#include "XpDriver.h"
#include "XpModel.h"
#include "XpSnapi.h"
#include "inprocess.h"
#include "winwindow.h"
#include "zrdsxp32.h"

namespace xp::testing {

namespace fs = std::filesystem;

inline std::string ReadText(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteText(const fs::path &path, const std::string &text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// The local server program as the tests start it: its window, as the
// server stand-in makes it.
inline LRESULT LocalProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }
inline UINT StartTestLocalServer(LPCSTR, UINT) {
  if (FindWindowA("pcxwin", "Personal Express") != nullptr) return 33;
  WNDCLASSA wc{};
  wc.lpfnWndProc = LocalProc;
  wc.lpszClassName = "pcxwin";
  RegisterClassA(&wc);
  return CreateWindowA("pcxwin", "Personal Express", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr) != nullptr
             ? 33
             : 8;
}

inline HWND LocalWindow() { return FindWindowA("pcxwin", "Personal Express"); }

class OpenFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::path(::testing::TempDir()) /
           ("xp_open_" + std::to_string(getpid()) + "_" + info->test_suite_name() + "_" + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "cubes");
    for (const char *cube : {"days", "staff", "guarded", "xp_odd"})
      fs::copy_file(fs::path(XP_TEST_CUBES) / (std::string(cube) + ".mdc"), dir_ / "cubes" / (std::string(cube) + ".mdc"));
    fs::copy_file(XP_SALES_CUBE, dir_ / "cubes" / "sales.mdc");
    setenv("VQ_HOME", dir_.c_str(), 1);
    setenv("VQ_REGISTRY", (dir_ / "registry.ini").c_str(), 1);
    setenv("ZRDS_CUBE_PATH", (dir_ / "cubes").c_str(), 1);
    WriteText(dir_ / "registry.ini", "");
    WinSetSleepMilliseconds(0);
    if (HWND w = LocalWindow()) DestroyWindow(w);
  }
  void TearDown() override {
    if (handle_ != nullptr) zrdsxpFinal(handle_);
    XpSnapiBindTable(nullptr);
    if (HWND w = LocalWindow()) DestroyWindow(w);
    WinRegisterProgram("pcxwin.exe", nullptr);
    WinSetSleepMilliseconds(-1);
    for (const char *v : {"VQ_HOME", "VQ_REGISTRY", "ZRDS_CUBE_PATH"}) unsetenv(v);
    fs::remove_all(dir_);
  }

  // Settings (lines "key=value") and server bindings, then the driver,
  // bound to the in-process server with clean hooks.
  void Start(const std::string &settings = "", const std::string &servers = "") {
    WriteText(dir_ / "vorquay.ini", "[Vorquay Server - Express]\nLogfile=" + (dir_ / "xp.log").string() +
                                        "\nSnapiDLLPath=" + std::string(XP_SNAPI_DIR) + "/plain\n" + settings +
                                        "\n[Vorquay Server - Express Servers]\n" + servers);
    handle_ = zrdsxpInitial("test");
    ASSERT_NE(handle_, nullptr) << Log();
    // The loaded library registered its own local program; the tests use
    // the in-process one, which they can also take away.
    WinRegisterProgram("pcxwin.exe", StartTestLocalServer);
    snapi::test::ResetTestHooks();
    table_ = InProcess();
    XpSnapiBindTable(&table_);
  }
  uint16_t Open(const std::string &name, uint32_t client = 7, const char *databasePassword = nullptr,
                const char *user = nullptr, const char *password = nullptr) {
    return zrdsxpOpen(handle_, nullptr, client, name.c_str(), nullptr, databasePassword, user, password, 0, 0, 0);
  }
  uint16_t Error() { return zrdsxpGetError(handle_, 0); }
  std::string Explain() {
    char text[1024] = "";
    zrdsxpExplain(handle_, 0, text, sizeof text);
    return text;
  }
  XpDriver *Block() { return static_cast<XpDriver *>(handle_); }
  std::string Log() { return ReadText(dir_ / "xp.log"); }
  std::vector<std::string> &Commands() { return snapi::test::TestHooks().commands; }
  size_t CountCommands(const std::string &prefix) {
    size_t n = 0;
    for (const auto &c : Commands()) n += c.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }
  std::string Text(uint16_t connection, uint32_t object, uint16_t type = 0) {
    char text[300] = "";
    if (zrdsxpGetText(handle_, connection, object, type, text, sizeof text - 1) != 0) return "<failed>";
    return text;
  }

  fs::path dir_;
  void *handle_ = nullptr;
  XpSnapiTable table_{};
};

}  // namespace xp::testing
