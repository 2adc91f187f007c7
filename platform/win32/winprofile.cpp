/*
 * Answers ini-file and registry queries from text files. Both kinds go through ReadIni, which
 * hands out a shared, read-only parse of a file. The Reg calls and the profile calls without a
 * file name read the file RegistryFile names, where a section is a key path and its entries are
 * that key's values. An open key holds just its path, so each query searches the sections again
 * and follows changes to the file. RegOpenKeyExA allocates that key and RegCloseKey frees it.
 */
#include "winprofile.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include "progdir.h"
#include "winpath.h"

// Allocated by RegOpenKeyExA and owned by the caller until RegCloseKey.
struct RegKey {
  std::string path;  // full key path, '\'-separated
};

namespace {

// Entries keep file order and duplicates; FindValue takes the first match.
struct IniSection {
  std::string name;
  std::vector<std::pair<std::string, std::string>> entries;
};
using IniFile = std::vector<IniSection>;

bool SameText(const std::string &a, const char *b) { return strcasecmp(a.c_str(), b) == 0; }

std::string Trim(const std::string &s) {
  // '\r' is included because files are read in binary mode, which leaves it at the end of CRLF
  // lines.
  const char *blanks = " \t\r\n";
  auto first = s.find_first_not_of(blanks);
  if (first == std::string::npos) return std::string();
  auto last = s.find_last_not_of(blanks);
  return s.substr(first, last - first + 1);
}

std::string Unquote(const std::string &s) {
  // The length test keeps a lone quote from matching itself as both ends.
  if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front()) return s.substr(1, s.size() - 2);
  return s;
}

IniFile ParseIni(std::istream &in) {
  IniFile ini;
  std::string line;
  while (std::getline(in, line)) {
    std::string text = Trim(line);
    if (text.empty() || text[0] == ';' || text[0] == '#') continue;
    if (text[0] == '[') {
      auto close = text.find(']');
      // Without a ']' the rest of the line becomes the name.
      ini.push_back({Trim(text.substr(1, close == std::string::npos ? std::string::npos : close - 1)), {}});
      continue;
    }
    auto eq = text.find('=');
    // Lines before the first section header, or without '=', are dropped.
    if (ini.empty() || eq == std::string::npos) continue;
    // Splits at the first '=', so "a = b=c" gives key a and value b=c. Trimming comes before
    // unquoting, so blanks inside quotes survive.
    ini.back().entries.emplace_back(Trim(text.substr(0, eq)), Unquote(Trim(text.substr(eq + 1))));
  }
  return ini;
}

// A file as last parsed, with what identified its contents then.
struct CachedIni {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  std::shared_ptr<const IniFile> ini;
};

bool SameFile(const CachedIni &c, const struct stat &st) {
  return c.device == st.st_dev && c.inode == st.st_ino && c.size == st.st_size &&
         c.modified.tv_sec == st.st_mtim.tv_sec && c.modified.tv_nsec == st.st_mtim.tv_nsec;
}

// The registry and the ini files are asked for one value at a time, dozens
// of times a run: each file is parsed once and again only when it changes.
std::shared_ptr<const IniFile> ReadIni(const std::string &fileName) {
  static std::mutex lock;
  static std::map<std::string, CachedIni> cache;
  const std::string path = vqwin::NormalizePath(fileName);
  struct stat st;
  // Missing and non-regular files bypass the cache; a failed open parses as an empty file, so
  // callers never get null.
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    std::ifstream in(path, std::ios::binary);
    return std::make_shared<const IniFile>(ParseIni(in));
  }
  std::lock_guard<std::mutex> guard(lock);
  // A first lookup creates an entry whose null ini forces the parse below.
  CachedIni &entry = cache[path];
  if (!entry.ini || !SameFile(entry, st)) {
    std::ifstream in(path, std::ios::binary);
    // Replacing the entry leaves callers' older shared pointers valid. The stamp was taken before
    // reading, so a later write shows up as a mismatch on the next call.
    entry = CachedIni{st.st_dev, st.st_ino, st.st_size, st.st_mtim, std::make_shared<const IniFile>(ParseIni(in))};
  }
  return entry.ini;
}

const IniSection *FindSection(const IniFile &ini, const char *name) {
  for (const IniSection &s : ini)
    if (SameText(s.name, name)) return &s;
  return nullptr;
}

// Accepts a null section so it can wrap FindSection directly. The result points into the parsed
// file, so the caller must hold its shared pointer while using it.
const std::string *FindValue(const IniSection *section, const char *key) {
  if (!section) return nullptr;
  for (const auto &[k, v] : section->entries)
    if (SameText(k, key)) return &v;
  return nullptr;
}

// Copies text into out (size characters with the terminator), cut as needed.
DWORD CopyOut(const std::string &text, LPSTR out, DWORD size) {
  if (!out || size == 0) return 0;
  // The result excludes the terminator: "Arial" with size 4 writes "Ari" and returns 3.
  size_t n = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
  return DWORD(n);
}

// A list of zero-terminated names ended by a second zero, cut to fit.
DWORD CopyList(const std::vector<std::string> &names, LPSTR out, DWORD size) {
  if (!out || size < 2) {
    if (out && size) out[0] = '\0';
    return 0;
  }
  DWORD used = 0;
  for (const std::string &name : names) {
    // Reserves this name's terminator and the list's final zero; names are never split. "ab" and
    // "cd" need 7 bytes; with 6, just "ab" is written and 3 returned.
    if (used + name.size() + 2 > size) break;
    std::memcpy(out + used, name.c_str(), name.size() + 1);
    used += DWORD(name.size() + 1);
  }
  out[used] = '\0';
  // An empty list still needs both zeros; size is at least 2 here.
  if (used == 0) out[1] = '\0';
  return used;
}

const char *RootName(HKEY key) {
  switch (reinterpret_cast<uintptr_t>(key)) {
    case 0x80000000u: return "HKEY_CLASSES_ROOT";
    case 0x80000001u: return "HKEY_CURRENT_USER";
    case 0x80000002u: return "HKEY_LOCAL_MACHINE";
    case 0x80000003u: return "HKEY_USERS";
    default: return nullptr;
  }
}

// Roots are recognised by number before any dereference. Every other non-null handle is read as a
// RegKey, so it must still be open.
bool KeyPath(HKEY key, std::string &path) {
  if (!key) return false;
  if (const char *root = RootName(key)) {
    path = root;
    return true;
  }
  path = key->path;
  return true;
}

std::string RegistryFile() {
  // Read on each call, so a changed VQ_REGISTRY applies to the next query.
  if (const char *file = std::getenv("VQ_REGISTRY"); file && *file) return file;
  return vqwin::JoinPath(vqwin::ProgramDirectory(), "registry.ini");
}

// The key path with '/' read as '\', without repeated or trailing separators.
std::string CleanKeyPath(const std::string &path) {
  std::string out;
  for (char c : path) {
    if (c == '/') c = '\\';
    // The empty test drops leading separators too: "/A//B/" becomes "A\B".
    if (c == '\\' && (out.empty() || out.back() == '\\')) continue;
    out += c;
  }
  while (!out.empty() && out.back() == '\\') out.pop_back();
  return out;
}

// The section's name below the key ("" for the key itself), or false when
// the section does not lie at or below it.
bool RelativeName(const std::string &section, const std::string &key, std::string &rest) {
  std::string name = CleanKeyPath(section);
  if (name.size() < key.size() || strncasecmp(name.c_str(), key.c_str(), key.size()) != 0) return false;
  if (name.size() == key.size()) {
    rest.clear();
    return true;
  }
  // Requires a separator after the prefix; otherwise "Soft\Vq2" would count as lying below
  // "Soft\Vq".
  if (name[key.size()] != '\\') return false;
  rest = name.substr(key.size() + 1);
  return true;
}

}  // namespace

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR out, DWORD size,
                               LPCSTR fileName) {
  const auto file = ReadIni(fileName ? fileName : "");
  const IniFile &ini = *file;
  if (!section) {
    std::vector<std::string> names;
    for (const IniSection &s : ini) names.push_back(s.name);
    return CopyList(names, out, size);
  }
  const IniSection *found = FindSection(ini, section);
  if (!key) {
    std::vector<std::string> keys;
    // A missing section gives an empty list, not the default value.
    if (found)
      for (const auto &entry : found->entries) keys.push_back(entry.first);
    return CopyList(keys, out, size);
  }
  if (const std::string *value = FindValue(found, key)) return CopyOut(*value, out, size);
  // The default is trimmed like a stored value, but keeps its quotes.
  return CopyOut(Trim(defaultValue ? defaultValue : ""), out, size);
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName) {
  if (!section || !key) return UINT(defaultValue);
  const auto ini = ReadIni(fileName ? fileName : "");
  const std::string *value = FindValue(FindSection(*ini, section), key);
  if (!value) return UINT(defaultValue);
  // Reads leading decimal digits: "12pt" gives 12, and text without a number gives 0 rather than
  // the default. Negative values come back as their unsigned 32-bit form.
  return UINT(int32_t(std::strtol(value->c_str(), nullptr, 10)));
}

DWORD GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR out, DWORD size) {
  return GetPrivateProfileStringA(section, key, defaultValue, out, size, RegistryFile().c_str());
}

UINT GetProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue) {
  return GetPrivateProfileIntA(section, key, defaultValue, RegistryFile().c_str());
}

LONG RegOpenKeyExA(HKEY parent, LPCSTR subKey, DWORD, DWORD, PHKEY result) {
  std::string path;
  if (!result || !KeyPath(parent, path)) return ERROR_INVALID_HANDLE;
  *result = nullptr;
  // Cleaning after joining lets subKey use '/' or begin with a separator.
  if (subKey && *subKey) path = CleanKeyPath(path + "\\" + subKey);
  std::string rest;
  const auto registry = ReadIni(RegistryFile());
  // A key exists when some section lies at or below it, so a section "HKEY_USERS\A\B" also lets
  // "HKEY_USERS\A" open.
  for (const IniSection &s : *registry)
    if (RelativeName(s.name, path, rest)) {
      *result = new RegKey{path};
      return ERROR_SUCCESS;
    }
  return ERROR_FILE_NOT_FOUND;
}

LONG RegQueryValueExA(HKEY key, LPCSTR valueName, DWORD *, DWORD *type, BYTE *data, DWORD *cbData) {
  std::string path;
  if (!KeyPath(key, path)) return ERROR_INVALID_HANDLE;
  // A null or empty name asks for the key's unnamed value, stored under "@".
  const char *name = valueName && *valueName ? valueName : "@";
  const std::string *value = nullptr;
  const auto registry = ReadIni(RegistryFile());
  std::string rest;
  // Keeps looking through repeated sections of the same key until one holds the value, whereas
  // FindSection stops at the first.
  for (const IniSection &s : *registry)
    if (!value && RelativeName(s.name, path, rest) && rest.empty()) value = FindValue(&s, name);
  if (!value) return ERROR_FILE_NOT_FOUND;
  if (type) *type = REG_SZ;
  DWORD needed = DWORD(value->size() + 1);
  if (!cbData) return data ? ERROR_INVALID_HANDLE : ERROR_SUCCESS;
  // The needed size, terminator included, is stored before the room check, so a caller given
  // ERROR_MORE_DATA knows what to allocate: "Yes" needs 4.
  DWORD room = *cbData;
  *cbData = needed;
  if (!data) return ERROR_SUCCESS;
  if (room < needed) return ERROR_MORE_DATA;
  std::memcpy(data, value->c_str(), needed);
  return ERROR_SUCCESS;
}

LONG RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, DWORD *cchName, DWORD *, LPSTR, DWORD *, void *) {
  std::string path;
  if (!KeyPath(key, path) || !name || !cchName) return ERROR_INVALID_HANDLE;
  std::vector<std::string> children;
  std::string rest;
  const auto registry = ReadIni(RegistryFile());
  // Rebuilds the distinct child names in file order on each call, so an index keeps its meaning
  // just while the file is unchanged.
  for (const IniSection &s : *registry) {
    if (!RelativeName(s.name, path, rest) || rest.empty()) continue;
    // Takes the first path part below the key: "Vq" and "Vq\Fonts" both yield "Vq", listed once.
    std::string child = rest.substr(0, rest.find('\\'));
    bool known = false;
    for (const std::string &c : children) known = known || SameText(c, child.c_str());
    if (!known) children.push_back(child);
  }
  if (index >= children.size()) return ERROR_NO_MORE_ITEMS;
  const std::string &child = children[index];
  // On entry the count includes the terminator, on success it does not: "Vq" needs 3 and reports
  // 2.
  if (*cchName <= child.size()) return ERROR_MORE_DATA;
  std::memcpy(name, child.c_str(), child.size() + 1);
  *cchName = DWORD(child.size());
  return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
  if (!key) return ERROR_INVALID_HANDLE;
  // Roots are fixed numbers, not allocations, so closing one does nothing and succeeds.
  if (!RootName(key)) delete key;
  return ERROR_SUCCESS;
}
