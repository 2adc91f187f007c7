// Fixed-width Windows types. The system was defined on a 32-bit platform
// where long is 32 bits; every such value stays 32 bits here.
#pragma once

#include <cstddef>
#include <cstdint>

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using LONG = int32_t;
using ULONG = uint32_t;
using BOOL = int32_t;
using INT = int32_t;
using UINT = uint32_t;
using SHORT = int16_t;
using USHORT = uint16_t;
using INT16 = int16_t;
using UINT16 = uint16_t;
using INT32 = int32_t;
using UINT32 = uint32_t;
using LONGLONG = int64_t;
using ULONGLONG = uint64_t;
using CHAR = char;
using UCHAR = unsigned char;
using LPSTR = char *;
using LPCSTR = const char *;
using LPVOID = void *;
using LPCVOID = const void *;
using HANDLE = void *;
using HMODULE = void *;
using HINSTANCE = void *;
using FARPROC = void (*)();
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using COLORREF = uint32_t;
using HRESULT = int32_t;
using LCID = uint32_t;

#ifndef TRUE
// BOOL is a plain integer, so a value such as 2 counts as true yet differs from TRUE; test against
// FALSE instead.
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#ifndef MAX_PATH
// Counts the terminating zero, leaving 259 characters for the path itself.
#define MAX_PATH 260
#endif

// Stops the build if an alias is turned back into plain long, which takes 8 bytes on 64-bit Linux.
static_assert(sizeof(LONG) == 4 && sizeof(ULONG) == 4 && sizeof(DWORD) == 4);
// BOOL must not become C++ bool, usually one byte, or structures holding it would change layout.
static_assert(sizeof(WORD) == 2 && sizeof(BOOL) == 4);
