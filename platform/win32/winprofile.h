// Ini files read by path, and the registry read from an ini-format file.
//
// Ini files: "[section]" lines and "key=value" lines; ';' and '#' start a
// comment line; section and key names compare without regard to letter case;
// blanks around names and values and one pair of enclosing quotes are
// dropped; the first occurrence of a section or key wins.
//
// The registry: the file named by VQ_REGISTRY, else registry.ini in the
// program directory. Each section names a key by its full path with '\'
// ("[HKEY_LOCAL_MACHINE\Software\Halvorn]"); its lines are the key's text
// values, "@" being the default (unnamed) value. Keys that only have
// subkeys need no section of their own.
#pragma once

#include <cstdint>

#include "wintypes.h"

// Copies the value (or defaultValue, "" when null) into out, cut to size - 1
// characters; returns the characters copied. With a null section, out
// receives every section name, with a null key every key of the section,
// each zero-terminated and the list ended by a second zero.
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR out, DWORD size,
                               LPCSTR fileName);
// The value read as a decimal integer (leading digits; a '-' sign allowed),
// defaultValue when the key is missing.
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName);

// The user's profile (win.ini): its sections are sections of the registry
// file under their own names ("[intl]" holds the international settings).
// Same rules as the private-profile calls above.
DWORD GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR out, DWORD size);
UINT GetProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue);

struct RegKey;
using HKEY = RegKey *;
using PHKEY = HKEY *;

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(uintptr_t(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(uintptr_t(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(uintptr_t(0x80000002u)))
#define HKEY_USERS (reinterpret_cast<HKEY>(uintptr_t(0x80000003u)))

#ifndef ERROR_SUCCESS
#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_MORE_DATA 234L
#define ERROR_NO_MORE_ITEMS 259L
#endif
#define REG_SZ 1
#define KEY_READ 0x20019

// Opens a key below an open key or a root key.
LONG RegOpenKeyExA(HKEY parent, LPCSTR subKey, DWORD options, DWORD samDesired, PHKEY result);
// A text value (null or "" name: the default value). With data null only
// the size is reported; a buffer that is too small gives ERROR_MORE_DATA.
// The size counts the terminating zero.
LONG RegQueryValueExA(HKEY key, LPCSTR valueName, DWORD *reserved, DWORD *type, BYTE *data, DWORD *cbData);
// The name of the index-th direct subkey, in the order of the file.
LONG RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, DWORD *cchName, DWORD *reserved, LPSTR className,
                   DWORD *cchClass, void *lastWriteTime);
LONG RegCloseKey(HKEY key);
