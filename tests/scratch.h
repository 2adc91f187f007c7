// Scratch file names for tests. CTest runs every test of a program as its
// own process and in parallel, so a fixed name in the temporary folder is
// shared by tests that run at the same moment: the process id keeps them apart.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace vqtest {

inline std::string ScratchPath(const std::string &name) {
    return ::testing::TempDir() + std::to_string(::getpid()) + "_" + name;
}

}  // namespace vqtest
