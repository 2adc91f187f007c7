/*
 * Loads the SNAPI client library, resolves its entry points by name into one table and words the
 * reason when start-up cannot. zrdsxpLoadLibrary builds the path from the configured folder and
 * hands it to zrdsxpLoadSnapiDLL, which loads, binds and, on failure, calls zrdsxpFreeSnapiDLL to
 * undo both. The module handle, the table and the last fault sit in one static record that these
 * functions share without a lock. Callers reach the entry points through XpSnapi, after a load or
 * XpSnapiBindTable has filled them.
 */
#include "XpSnapi.h"

#include <cstdio>
#include <cstring>

#include "XpLog.h"
#include "winmodule.h"

namespace xp {
namespace {

constexpr char kLibraryName[] = "\\xwsnlr32.dll";
// The library path is built in 264 bytes, which leaves 250 for the folder.
constexpr size_t kPathSize = 264;
// 250 folder characters, 13 for the backslash and file name and 1 for the terminator make exactly
// 264, so a longer library name needs both sizes looked at again.
constexpr size_t kMaxFolder = 250;

struct SnapiLibrary {
  HMODULE module = nullptr;
  bool bound = false;  // a table handed in by an in-process caller
  XpSnapiTable table{};
  const char *fault = nullptr;  // why the last load failed
};

// Why the last start-up found no SNAPI library; it outlives the driver
// block, which a failed start frees.
char gStartFailure[1024];

// The setting that named the folder, or the one to set, and where it lives.
void NoteStartFailure(const char *path, const char *fault) {
  const XpSettings &settings = XpGlobals();
  const char *ini = settings.iniPath != nullptr ? settings.iniPath : "";
  // Indexed by snapiFolderFrom, so the order must follow the kFolderFrom values. The default case
  // has its own branch and does not read this table.
  static const char *const kNamedBy[] = {
      nullptr,
      "the folder PCXWIN names",
      "the folder the registry names under HKEY_CLASSES_ROOT\\Oracle\\OLAP\\SNAPI",
      "the folder SnapiDLLPath names",
  };
  const int from = settings.snapiFolderFrom;
  if (from == kFolderFromDefault)
    std::snprintf(gStartFailure, sizeof gStartFailure,
                  "the SNAPI library %s %s: no PCXWIN or SnapiDLLPath setting in section [%s] of %s names its folder",
                  path, fault, kSettingsSection, ini);
  else if (from == kFolderFromSnapiDllPath)
    std::snprintf(gStartFailure, sizeof gStartFailure, "the SNAPI library %s %s: %s in section [%s] of %s", path,
                  fault, kNamedBy[from], kSettingsSection, ini);
  else
    std::snprintf(gStartFailure, sizeof gStartFailure,
                  "the SNAPI library %s %s in %s: set SnapiDLLPath in section [%s] of %s to its folder", path, fault,
                  kNamedBy[from], kSettingsSection, ini);
}

SnapiLibrary &Library() {
  static SnapiLibrary lib;
  return lib;
}

struct EntryName {
  const char *name;
  size_t offset;
};

// Expanded from the same macro list as XpSnapiTable, so a new entry point gets its field, name and
// offset together.
constexpr EntryName kEntryNames[] = {
#define XP_SNAPI_ENTRY(ret, name, params) {#name, offsetof(XpSnapiTable, name)},
    SNAPI_ENTRY_POINTS(XP_SNAPI_ENTRY)
#undef XP_SNAPI_ENTRY
};

bool BindAll(HMODULE module, XpSnapiTable &table) {
  for (const EntryName &e : kEntryNames) {
    FARPROC proc = GetProcAddress(module, e.name);
    // Stops at the first missing name with the earlier fields already filled; the caller's
    // clean-up empties them again.
    if (proc == nullptr) return false;
    // Each field has its own function type, so the pointer's bytes are copied to its offset
    // instead of being assigned.
    std::memcpy(reinterpret_cast<char *>(&table) + e.offset, &proc, sizeof proc);
  }
  return true;
}

}  // namespace

const XpSnapiTable &XpSnapi() { return Library().table; }

bool XpSnapiLoaded() { return Library().module != nullptr || Library().bound; }

void XpSnapiBindTable(const XpSnapiTable *table) {
  SnapiLibrary &lib = Library();
  lib.table = table != nullptr ? *table : XpSnapiTable{};
  lib.bound = table != nullptr;
}

WORD zrdsxpLoadSnapiDLL(const char *path) {
  SnapiLibrary &lib = Library();
  lib.module = LoadLibraryA(path);
  if (lib.module == nullptr) {
    // Read before XpLog runs, because later system calls may overwrite the thread's last error.
    // Code 2 is the system's "file not found".
    const DWORD error = GetLastError();
    XpLog("*E* LoadLibrary error %d loading %s\n", static_cast<int>(error), path);
    lib.fault = error == 2 ? "is not found" : "does not load";
  } else {
    // Set ahead of the binding; zrdsxpLoadLibrary reads it only when the load has failed.
    lib.fault = "lacks SNAPI entry points";
  }
  if (lib.module == nullptr || !BindAll(lib.module, lib.table)) {
    XpLog("*E* Failure while loading SNAPI service provider %s\n", path);
    zrdsxpFreeSnapiDLL();
    return kXpFailed;
  }
  XpLog("*I* Loading SNAPI service provider %s\n", path);
  return kXpDone;
}

WORD zrdsxpFreeSnapiDLL() {
  SnapiLibrary &lib = Library();
  WORD status = kXpDone;
  if (lib.module != nullptr && !FreeLibrary(lib.module)) {
    XpLog("*E* FreeLibrary() failed, return status = %d\n", 0);
    status = kXpFailed;
  }
  // Cleared even when FreeLibrary refuses, so the table never keeps pointers into a released
  // module. The fault text stays, because zrdsxpLoadLibrary reads it after this clean-up.
  lib.module = nullptr;
  lib.bound = false;
  lib.table = XpSnapiTable{};
  return status;
}

WORD zrdsxpLoadLibrary(XpDriver *) {
  XpLogLine("*I* 32 bit SNAPI DLL");
  const char *folder = XpGlobals().snapiFolder != nullptr ? XpGlobals().snapiFolder : "";
  if (std::strlen(folder) > kMaxFolder) {
    // The library path would not fit: refuse rather than load a cut path.
    XpLog("*E* Failure while loading SNAPI service provider %s%s\n", folder, kLibraryName);
    NoteStartFailure(kLibraryName + 1, "is not looked for in a folder named by more than 250 characters");
    return kXpFailed;
  }
  char path[kPathSize];
  std::snprintf(path, sizeof path, "%s%s", folder, kLibraryName);
  WORD status = zrdsxpLoadSnapiDLL(path);
  if (status != kXpDone) NoteStartFailure(ModuleFileLookedFor(path).c_str(), Library().fault);
  return status;
}

void XpClearStartFailure() { gStartFailure[0] = '\0'; }

const char *XpStartFailure() { return gStartFailure; }

}  // namespace xp
