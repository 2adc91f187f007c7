// libFuzzer target for the ini-file and registry reader of the Windows
// layer. The input is written as the file that both read: the ini file by
// path and the registry file (VQ_REGISTRY). Every section and key the file
// lists is read back through buffers of several sizes, and every registry
// key it names is opened, its subkeys enumerated and its default value
// queried. Results must stay inside the buffers, NUL-ended, with lengths
// that agree with what was written. It must never crash, leak, overrun or
// hang.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "winprofile.h"

namespace {

std::string g_file;

void Check(bool ok, const char *what) {
  if (!ok) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
  }
}

const DWORD kSizes[] = {1, 2, 7, 300};

// A zero-separated list ended by a second zero, within `size`.
std::vector<std::string> List(LPCSTR section, DWORD size) {
  std::vector<char> out(size, 'x');
  DWORD n = GetPrivateProfileStringA(section, nullptr, "", out.data(), size, g_file.c_str());
  std::vector<std::string> names;
  if (size < 2) return names;
  Check(n < size, "list overruns its buffer");
  Check(out[n] == '\0' && (n > 0 ? out[n - 1] : out[1]) == '\0', "list not ended by a second zero");
  for (DWORD at = 0; at < n; at += DWORD(std::strlen(out.data() + at)) + 1) names.emplace_back(out.data() + at);
  return names;
}

void Value(LPCSTR section, LPCSTR key) {
  for (DWORD size : kSizes) {
    std::vector<char> out(size, 'x');
    DWORD n = GetPrivateProfileStringA(section, key, " fallback ", out.data(), size, g_file.c_str());
    Check(n < size && out[n] == '\0', "value overruns its buffer");
  }
  GetPrivateProfileIntA(section, key, -7, g_file.c_str());
}

void Key(HKEY parent, const std::string &path, int depth) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(parent, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  DWORD type = 0, size = 0;
  if (RegQueryValueExA(key, nullptr, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
    Check(size >= 1 && type == REG_SZ, "value size without its zero");
    std::vector<BYTE> data(size);
    DWORD room = size;
    Check(RegQueryValueExA(key, "", nullptr, nullptr, data.data(), &room) == ERROR_SUCCESS && room == size &&
              data[size - 1] == 0,
          "value not as sized");
    if (size > 1) {
      room = size - 1;
      Check(RegQueryValueExA(key, nullptr, nullptr, nullptr, data.data(), &room) == ERROR_MORE_DATA,
            "short buffer not refused");
    }
  }
  for (DWORD i = 0; i < 64; ++i) {
    char name[64];
    DWORD length = sizeof name;
    LONG rc = RegEnumKeyExA(key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc != ERROR_SUCCESS) continue;
    Check(length < sizeof name && name[length] == '\0', "subkey name overruns");
    if (depth < 2) Key(key, name, depth + 1);
  }
  RegCloseKey(key);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  char tmpl[] = "/tmp/win32_profile_fuzz_XXXXXX";
  int fd = ::mkstemp(tmpl);
  if (fd < 0) std::abort();
  ::close(fd);
  g_file = tmpl;
  ::setenv("VQ_REGISTRY", tmpl, 1);
  std::atexit([] { ::unlink(g_file.c_str()); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FILE *f = std::fopen(g_file.c_str(), "wb");
  if (!f) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);

  size_t sections = 0;
  for (const std::string &section : List(nullptr, 300)) {
    if (++sections > 4) break;
    for (DWORD size : kSizes) List(section.c_str(), size);
    size_t keys = 0;
    for (const std::string &key : List(section.c_str(), 300))
      if (++keys <= 4) Value(section.c_str(), key.c_str());
    Value(section.c_str(), "missing key");
  }
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) Key(root, "", 0);
  return 0;
}
