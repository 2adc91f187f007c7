// The program directory the driver benchmarks run in: links to the build's
// drivers and what they load, the settings the Express driver starts with,
// and the environment that points the data server at it and its cubes.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace zrdsbench {

inline void UseDriverHome(const std::filesystem::path &bin, const std::filesystem::path &home,
                          const std::filesystem::path &cubes) {
  for (const char *lib : {"libzrdsbw32.so", "libzrdsxp32.so", "libolapprov.so", "libxwsnlr32.so"})
    std::filesystem::create_symlink(bin / lib, home / lib);
  std::ofstream(home / "vorquay.ini") << "[Vorquay Server - Express]\nPCXWIN=" << bin.string() << "\n";
  ::setenv("VQ_HOME", home.c_str(), 1);
  ::setenv("VQ_REGISTRY", (bin / "registry.ini").c_str(), 1);
  ::setenv("ZRDS_CUBE_PATH", cubes.c_str(), 1);
}

}  // namespace zrdsbench
