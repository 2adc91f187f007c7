// Run-time binding of the authentication library: CDynamicLibrary holds a
// loaded module, CTrellisAPI finds the library in its configured folder,
// resolves its entry points and runs its configuration check and start.
#pragma once

#include "CString.h"
#include "wintypes.h"

class CDynamicLibrary {
public:
  explicit CDynamicLibrary(BOOL freeOnDestroy) : m_freeOnDestroy(freeOnDestroy) {}
  CDynamicLibrary(const CDynamicLibrary &) = delete;
  CDynamicLibrary &operator=(const CDynamicLibrary &) = delete;
  ~CDynamicLibrary();

  // Frees a module loaded before; loads the named file, or takes the program
  // itself for an empty or null name. 1 when a module is held.
  BOOL Load(const char *fileName);
  FARPROC GetProc(const char *name);
  void Free();
  HMODULE GetModule() const { return m_module; }

private:
  BOOL m_freeOnDestroy;
  BOOL m_loaded = 0;
  HMODULE m_module = nullptr;
};

// Entry points of the authentication library, in the order of their table;
// the last is optional.
#define TRELLIS_ENTRY_POINTS(X)                                                      \
  X(TS_Init) X(TS_AuthenticateUser) X(TS_AuthenticateOSUser) X(TS_Terminate)         \
  X(TS_GetTicketCubePassword) X(TS_GetTicketDatabaseSignon) X(TS_ValidateTicket)     \
  X(TSA_FindUserInfo2) X(TSA_FindUserClassInfo) X(TS_GetDefaultNamespace)            \
  X(TS_CheckConfiguration) X(TSA_FindUserUserClassCount) X(TSA_FindUserUserClassList) \
  X(TS_CreateFromImage) X(TS_DetermineAccess) X(TS_FreeHandle)                       \
  X(TS_GetRuntimeConfigSize) X(TS_GetRuntimeConfig) X(TSA_SetTicketCookiesOnLogout)  \
  X(TS_ValidateTicket2) X(TS_FreeResult) X(TS_SetTicketDatabaseSignon)

#define TRELLIS_SLOT(name) SLOT_##name,
enum TrellisSlot { TRELLIS_ENTRY_POINTS(TRELLIS_SLOT) TS_SLOT_COUNT };
#undef TRELLIS_SLOT

// Results of the binding.
enum : LONG {
  TRELLIS_NOT_BOUND = 100,
  TRELLIS_NOT_CONFIGURED = 101
};

// Where the configuration of the authentication library lives: registry key
// (under HKEY_LOCAL_MACHINE) with the value "path" (the library's folder)
// and "TextKey" (the key of enciphered parameter-block strings).
extern const char kAuthenticatorKey[];
constexpr DWORD kDefaultTextKey = 1836205947u;

class CTrellisAPI {
public:
  CTrellisAPI();
  CTrellisAPI(const CTrellisAPI &) = delete;
  CTrellisAPI &operator=(const CTrellisAPI &) = delete;
  ~CTrellisAPI();

  // Loads the library from its configured folder and resolves its entry
  // points: 0, or -1 when it is not there or not complete. A configured
  // folder that cannot be read loads nothing.
  LONG Load();
  LONG ResolveEntryPoints();
  LONG CheckConfiguration();
  LONG Initialise();
  void Terminate();
  // Load, configuration check and, when the check passed, start; the
  // results are not reported: without the library the converter goes on.
  void Bind();

  BOOL IsBound() const { return m_state == 1; }
  BOOL IsConfigured() const { return m_configured; }
  BOOL IsInitialised() const { return m_initialised; }
  FARPROC GetEntryPoint(TrellisSlot slot) const { return m_entry[slot]; }

private:
  // Resolves one entry point; false when a required one is missing.
  bool Resolve(TrellisSlot slot);

  FARPROC m_entry[TS_SLOT_COUNT];
  CDynamicLibrary m_library{1};
  LONG m_state = 0;
  BOOL m_configured = 0;
  BOOL m_initialised = 0;
  DWORD m_clientHandle = 0;
};

// The process's binding, created and deleted by the application object.
extern CTrellisAPI *g_pTrellisAPI;

// The library file inside a folder: one separator between them.
CString TrellisLibraryPath(const CString &folder);

// The key with which enciphered parameter-block strings are deciphered:
// the "TextKey" setting (decimal, or hexadecimal after "0x"), 1836205947
// when it is not set or not a 32-bit number.
DWORD GetTextDecryptionKey();
