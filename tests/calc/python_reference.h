// Runs a reference script of this folder over a file of input it writes,
// for the checks against statsmodels and scipy.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace calc_test {

// The lines the script printed; a failed run fails the calling test.
inline void RunReference(const char *script, const std::string &input, std::vector<std::string> &lines) {
  char path[] = "/tmp/calc_reference_XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  std::ofstream(path) << input;
  std::string command = std::string(VQ_STATS_PYTHON) + " " + VQ_CALC_SCRIPTS + "/" + script + " " + path;
  FILE *pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string line;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe)) {
    line += buffer;
    if (!line.empty() && line.back() == '\n') lines.push_back(std::move(line)), line.clear();
  }
  const int status = pclose(pipe);
  std::remove(path);
  ASSERT_EQ(status, 0) << command;
}

inline std::string Hex(double d) {
  char text[40];
  std::snprintf(text, sizeof text, "%a ", d);
  return text;
}

inline std::vector<double> ParseHexLine(const std::string &line) {
  std::istringstream words(line);
  std::vector<double> values;
  std::string w;
  while (words >> w) values.push_back(std::strtod(w.c_str(), nullptr));
  return values;
}

}  // namespace calc_test
