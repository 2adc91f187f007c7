// The test run's fuzz target: the harness's input function over the empty
// input and every file of the folders (or files) given, as libFuzzer runs a
// corpus before it starts mutating, with the build's own sanitizers. It takes
// libFuzzer's options for the limits: -max_len=N cuts longer inputs to N
// bytes as libFuzzer cuts them, -timeout=S fails an input that took more than
// S seconds, -rss_limit_mb=M a run that grew beyond M MB; other options are
// libFuzzer's alone and are ignored.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int *argc, char ***argv);

namespace {

namespace fs = std::filesystem;

bool Option(const char *arg, const char *name, long *value) {
  size_t length = std::strlen(name);
  if (std::strncmp(arg, name, length) != 0 || arg[length] != '=')
    return false;
  *value = std::strtol(arg + length + 1, nullptr, 10);
  return true;
}

long PeakRssMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

// Runs one input from a buffer of exactly its size, so that a read past its
// end is caught; false when it broke a limit.
bool Run(const std::vector<uint8_t> &bytes, const std::string &name, long timeout, long rssLimitMb) {
  std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size()]);
  std::copy(bytes.begin(), bytes.end(), copy.get());
  auto start = std::chrono::steady_clock::now();
  LLVMFuzzerTestOneInput(copy.get(), bytes.size());
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (timeout > 0 && seconds > static_cast<double>(timeout)) {
    std::fprintf(stderr, "fuzz replay: %s took %.1f s, more than -timeout=%ld\n", name.c_str(), seconds, timeout);
    return false;
  }
  if (rssLimitMb > 0 && PeakRssMb() > rssLimitMb) {
    std::fprintf(stderr, "fuzz replay: %s grew the process to %ld MB, more than -rss_limit_mb=%ld\n",
                 name.c_str(), PeakRssMb(), rssLimitMb);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  long maxLen = 0, timeout = 0, rssLimitMb = 0;
  std::vector<fs::path> files;
  for (int i = 1; i < argc; ++i) {
    const char *arg = argv[i];
    if (Option(arg, "-max_len", &maxLen) || Option(arg, "-timeout", &timeout) ||
        Option(arg, "-rss_limit_mb", &rssLimitMb))
      continue;
    if (arg[0] == '-')
      continue;
    std::error_code error;
    fs::path path(arg);
    if (fs::is_directory(path, error)) {
      for (const auto &entry : fs::recursive_directory_iterator(path))
        if (entry.is_regular_file())
          files.push_back(entry.path());
    } else if (fs::is_regular_file(path, error)) {
      files.push_back(path);
    } else {
      std::fprintf(stderr, "fuzz replay: %s is neither a folder nor a file\n", arg);
      return 1;
    }
  }
  std::sort(files.begin(), files.end());

  if (LLVMFuzzerInitialize)
    LLVMFuzzerInitialize(&argc, &argv);
  if (!Run({}, "the empty input", timeout, rssLimitMb))
    return 1;
  for (const fs::path &file : files) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "fuzz replay: cannot read %s\n", file.c_str());
      return 1;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (maxLen > 0 && bytes.size() > static_cast<size_t>(maxLen))
      bytes.resize(static_cast<size_t>(maxLen));
    if (!Run(bytes, file.string(), timeout, rssLimitMb))
      return 1;
  }
  std::printf("fuzz replay: %zu inputs and the empty one ran\n", files.size());
  return 0;
}
