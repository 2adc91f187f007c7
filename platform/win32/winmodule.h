// Module loading over the dynamic loader. File names may use '\' or '/';
// a name ending in ".dll" that cannot be loaded as written is also tried as
// "lib<name>.so" and "<name>.so" in the same folder, which is how our own
// stand-ins for the original libraries are built.
#pragma once

#include <string>

#include "wintypes.h"

// The calling thread's last error code, as the module calls leave it:
// 2 no such file, 126 a file that cannot be loaded, 127 no such procedure.
DWORD GetLastError();
void SetLastError(DWORD code);

// Loads a module (resolving its symbols now); null when it cannot be loaded.
HMODULE LoadLibraryA(LPCSTR fileName);
// Null name: the program itself. A named module is looked up among the
// loaded ones without loading it.
HMODULE GetModuleHandleA(LPCSTR moduleName);
// The address of an exported function, null when the module has none.
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
BOOL FreeLibrary(HMODULE module);
// The file LoadLibraryA looks for under a module name, for a message: the
// first it tries that is there, else the one the build makes
// ("lib<name>.so" for "<name>.dll").
std::string ModuleFileLookedFor(LPCSTR fileName);
// The full path of the module's file (null module: the running program),
// cut to size - 1 characters; returns the characters written, 0 on failure.
DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);
