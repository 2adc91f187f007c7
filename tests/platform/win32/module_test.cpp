/*
 * Checks the Win32 module calls against a small test library and the running program. A Windows
 * style name goes in, the matching lib<name>.so is loaded, and the handle then serves export
 * lookup, file name queries and the final FreeLibrary. Failures are told apart by the last-error
 * code, which the tests reset beforehand so that an old value cannot pass for a new one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "progdir.h"
#include "scoped_env.h"
#include "winmodule.h"

namespace {

std::string Backslashed(std::string path) {
  for (char &c : path)
    if (c == '/') c = '\\';
  return path;
}

TEST(Module, LoadsADllNameWithBackslashesAndResolvesExports) {
  // Callers name the Windows file; our modules are lib<name>.so beside it.
  std::string name = Backslashed(std::string(VQ_TEST_MODULE_DIR) + "/vqtestmod.dll");
  HMODULE module = LoadLibraryA(name.c_str());
  ASSERT_NE(module, nullptr);
  auto answer = reinterpret_cast<int (*)()>(GetProcAddress(module, "vq_test_answer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  EXPECT_EQ(GetProcAddress(module, "TS_SetTicketDatabaseSignon"), nullptr);
  EXPECT_EQ(GetProcAddress(module, ""), nullptr);
  // Asking by the name used for loading must give the same handle, although the file on disk is
  // named differently.
  EXPECT_EQ(GetModuleHandleA(name.c_str()), module);

  char file[512];
  DWORD n = GetModuleFileNameA(module, file, sizeof file);
  // The returned length leaves out the terminator, so it can bound the string directly.
  EXPECT_EQ(std::string(file, n), std::string(VQ_TEST_MODULE_DIR) + "/libvqtestmod.so");
  EXPECT_TRUE(FreeLibrary(module));
}

TEST(Module, BareNamesAreFoundInTheProgramDirectory) {
  // The bare name carries no folder, so VQ_HOME has to supply it.
  ScopedEnv home("VQ_HOME", VQ_TEST_MODULE_DIR);
  HMODULE module = LoadLibraryA("vqtestmod.dll");
  ASSERT_NE(module, nullptr);
  EXPECT_NE(GetProcAddress(module, "vq_test_answer"), nullptr);
  EXPECT_TRUE(FreeLibrary(module));
}

TEST(Module, MissingFilesAndNames) {
  SetLastError(0);
  EXPECT_EQ(LoadLibraryA("C:\\nowhere\\TrellisAPI.dll"), nullptr);
  EXPECT_EQ(GetLastError(), 2u);
  EXPECT_EQ(LoadLibraryA(""), nullptr);
  EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
  EXPECT_EQ(GetProcAddress(nullptr, "x"), nullptr);
  EXPECT_EQ(GetModuleHandleA("C:\\nowhere\\x.dll"), nullptr);
  EXPECT_FALSE(FreeLibrary(nullptr));
}

TEST(Module, AFileThatIsNoModuleAndAMissingProcedureSetTheirCodes) {
  // The test program itself is a file, but not a loadable library.
  SetLastError(0);
  char self[512];
  DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
  ASSERT_GT(n, 0u);
  EXPECT_EQ(LoadLibraryA(self), nullptr);
  // The file exists, so the code is 126 and not the 2 that a missing file gives above.
  EXPECT_EQ(GetLastError(), 126u);

  std::string name = std::string(VQ_TEST_MODULE_DIR) + "/vqtestmod.dll";
  HMODULE module = LoadLibraryA(name.c_str());
  ASSERT_NE(module, nullptr);
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(module, "no_such_entry"), nullptr);
  // A missing export has its own code, 127, and leaves the module loaded, so it must still be
  // freed.
  EXPECT_EQ(GetLastError(), 127u);
  EXPECT_TRUE(FreeLibrary(module));
}

TEST(Module, TheProgramItself) {
  HMODULE self = GetModuleHandleA(nullptr);
  EXPECT_NE(self, nullptr);
  char file[4096];
  DWORD n = GetModuleFileNameA(nullptr, file, sizeof file);
  EXPECT_EQ(std::string(file, n), vqwin::ExecutablePath());
  char small[5];
  // Five bytes hold four characters and the terminator. The result counts the characters stored,
  // not the length the full path would need.
  EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof small), 4u);
  EXPECT_EQ(std::strlen(small), 4u);
  EXPECT_EQ(GetModuleFileNameA(nullptr, small, 0), 0u);
}

}  // namespace
