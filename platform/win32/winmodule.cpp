#include "winmodule.h"

#include <cctype>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <string>
#include <vector>

#include "progdir.h"
#include "winpath.h"

namespace {

bool EndsWithDll(const std::string &name) {
  if (name.size() < 4) return false;
  std::string ext = name.substr(name.size() - 4);
  for (char &c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".dll";
}

// The file as written and, for a ".dll" name, our module names beside it.
void AddCandidates(const std::string &path, std::vector<std::string> &names) {
  names.push_back(path);
  if (!EndsWithDll(path)) return;
  auto slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::string base = path.substr(dir.size(), path.size() - dir.size() - 4);
  names.push_back(dir + "lib" + base + ".so");
  names.push_back(dir + base + ".so");
}

// The names a module file is tried under, in order: a bare name is looked
// for in the program directory first, as the original platform does.
std::vector<std::string> Candidates(const std::string &fileName) {
  std::string path = vqwin::NormalizePath(fileName);
  std::vector<std::string> names;
  if (path.find('/') == std::string::npos) AddCandidates(vqwin::JoinPath(vqwin::ProgramDirectory(), path), names);
  AddCandidates(path, names);
  return names;
}

// dlopen searches the library path for a bare name; "./" keeps a relative
// path relative, as on the original platform.
std::string LoaderName(const std::string &name) {
  return name.find('/') == std::string::npos ? name : (name[0] == '/' ? name : "./" + name);
}

thread_local DWORD t_lastError = 0;

constexpr DWORD kFileNotFound = 2;
constexpr DWORD kModuleNotFound = 126;
constexpr DWORD kProcNotFound = 127;

bool FileExists(const std::string &name) {
  struct stat st;
  return ::stat(name.c_str(), &st) == 0;
}

}  // namespace

DWORD GetLastError() { return t_lastError; }
void SetLastError(DWORD code) { t_lastError = code; }

HMODULE LoadLibraryA(LPCSTR fileName) {
  if (!fileName || !*fileName) {
    SetLastError(kFileNotFound);
    return nullptr;
  }
  bool anyFile = false;
  for (const std::string &name : Candidates(fileName)) {
    if (void *module = dlopen(LoaderName(name).c_str(), RTLD_NOW | RTLD_LOCAL)) return module;
    anyFile = anyFile || FileExists(name);
  }
  SetLastError(anyFile ? kModuleNotFound : kFileNotFound);
  return nullptr;
}

HMODULE GetModuleHandleA(LPCSTR moduleName) {
  if (!moduleName) return dlopen(nullptr, RTLD_NOW);
  for (const std::string &name : Candidates(moduleName))
    if (void *module = dlopen(LoaderName(name).c_str(), RTLD_NOW | RTLD_NOLOAD)) {
      dlclose(module);  // NOLOAD still counts a reference; the handle stays valid
      return module;
    }
  return nullptr;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
  FARPROC proc = module && procName && *procName ? reinterpret_cast<FARPROC>(dlsym(module, procName)) : nullptr;
  if (!proc) SetLastError(kProcNotFound);
  return proc;
}

BOOL FreeLibrary(HMODULE module) { return module && dlclose(module) == 0; }

std::string ModuleFileLookedFor(LPCSTR fileName) {
  if (!fileName || !*fileName) return {};
  const std::vector<std::string> names = Candidates(fileName);
  for (const std::string &name : names)
    if (FileExists(name)) return name;
  // None there: the name our build gives such a module.
  return names.size() > 1 ? names[1] : names[0];
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) {
  if (!fileName || size == 0) return 0;
  std::string path;
  if (!module) {
    path = vqwin::ExecutablePath();
    if (path.empty()) return 0;
  } else {
    struct link_map *map = nullptr;
    if (dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name) return 0;
    // The program's own entry has an empty name.
    if (!*map->l_name) return GetModuleFileNameA(nullptr, fileName, size);
    path = map->l_name;
  }
  size_t n = path.size() < size - 1 ? path.size() : size - 1;
  std::memcpy(fileName, path.data(), n);
  fileName[n] = '\0';
  return DWORD(n);
}
