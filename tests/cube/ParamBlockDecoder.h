// Runs the independent Python decoder (paramblock_decode.py) over the bytes
// of a block; `options` go before the file name (--filter global|axis).
#pragma once

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "wintypes.h"

inline std::vector<std::string> DecodeWithPython(const BYTE *data, DWORD length, const std::string &options = {}) {
  auto file = std::filesystem::temp_directory_path() /
              ("vq-paramblock-" + std::to_string(getpid()) + ".bin");
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char *>(data), length);
  std::string command =
      std::string(VQ_PYTHON) + " " + PARAMBLOCK_DECODER + " " + options + " " + file.string() + " 2>&1";
  std::vector<std::string> lines;
  if (FILE *pipe = popen(command.c_str(), "r")) {
    char line[1 << 18];
    while (std::fgets(line, sizeof line, pipe)) {
      std::string text(line);
      if (!text.empty() && text.back() == '\n') text.pop_back();
      lines.push_back(text);
    }
    pclose(pipe);
  }
  std::filesystem::remove(file);
  return lines;
}
