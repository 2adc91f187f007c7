// A registry file of the test's own, made current for the test's lifetime.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

// Writes a registry.ini under a new temporary directory and points VQ_REGISTRY at it; the
// destructor puts the variable back and deletes the directory, so instances that overlap must end
// in reverse order.
class TestRegistry {
 public:
  // lines: "name=value" lines of the authentication library's key.
  explicit TestRegistry(const std::string &lines) {
    m_dir = std::filesystem::temp_directory_path() /
            ("vq-cube-" + std::to_string(getpid()) + "-" + std::to_string(++s_serial));
    std::filesystem::create_directories(m_dir);
    std::ofstream(m_dir / "registry.ini")
        << "[HKEY_LOCAL_MACHINE\\Software\\Halvorn\\qrl1\\Authenticator\\RKT-98b]\n"
        << lines;
    // The old value is copied because setenv may invalidate getenv's pointer; the flag tells a
    // variable set to empty from an unset one.
    if (const char *old = std::getenv("VQ_REGISTRY")) m_old = old, m_hadOld = true;
    setenv("VQ_REGISTRY", (m_dir / "registry.ini").c_str(), 1);
  }
  ~TestRegistry() {
    if (m_hadOld)
      setenv("VQ_REGISTRY", m_old.c_str(), 1);
    else
      unsetenv("VQ_REGISTRY");
    std::error_code ignored;
    std::filesystem::remove_all(m_dir, ignored);
  }
  const std::filesystem::path &Dir() const { return m_dir; }

 private:
  static inline int s_serial = 0;
  std::filesystem::path m_dir;
  std::string m_old;
  bool m_hadOld = false;
};
