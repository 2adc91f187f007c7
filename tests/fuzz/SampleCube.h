// The sample cube the data-server fuzz targets run against: built beside the
// program as data/cubes/sales.mdc, opened once per process.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "Client.h"

inline zrds::OpenCube &SampleCube() {
  static zrds::OpenCube *cube = [] {
    char exe[4096];
    ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) std::abort();
    std::string dir(exe, static_cast<size_t>(n));
    dir.resize(dir.rfind('/'));
    auto *c = new zrds::OpenCube;
    c->source = zrds::OpenCubeFile(dir + "/data/cubes/sales.mdc");
    return c;
  }();
  return *cube;
}
