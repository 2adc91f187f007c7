// Scratch folders with a product ini file for the driver tests: the program
// directory (VQ_HOME) points at the folder, so the driver reads its ini there.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace driver_test {

class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zrdsbw.XXXXXX").string();
    path_ = mkdtemp(pattern.data());
    setenv("VQ_HOME", path_.c_str(), 1);
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir &) = delete;
  ScratchDir &operator=(const ScratchDir &) = delete;

  const std::string &Path() const { return path_; }
  std::string File(const std::string &name) const { return path_ + "/" + name; }

  // Writes vorquay.ini with the given body.
  void WriteIni(const std::string &body) const { std::ofstream(File("vorquay.ini")) << body; }

  // Names of the files in the folder that start with `prefix`.
  std::vector<std::string> FilesStartingWith(const std::string &prefix) const {
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(path_)) {
      std::string n = e.path().filename().string();
      if (n.rfind(prefix, 0) == 0) names.push_back(n);
    }
    return names;
  }

 private:
  std::string path_;
};

inline std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace driver_test
