#include "TrellisBinding.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "progdir.h"
#include "winmodule.h"
#include "winpath.h"
#include "winprofile.h"

CTrellisAPI *g_pTrellisAPI = nullptr;
const char kAuthenticatorKey[] = "Software\\Halvorn\\qrl1\\Authenticator\\RKT-98b";

namespace {

const char kLibraryFile[] = "TrellisAPI.dll";

#define TRELLIS_NAME(name) #name,
const char *const kEntryNames[TS_SLOT_COUNT] = {TRELLIS_ENTRY_POINTS(TRELLIS_NAME)};
#undef TRELLIS_NAME

// Start and end first, then the two logons, then the rest in table order.
const TrellisSlot kResolvedFirst[] = {SLOT_TS_Init, SLOT_TS_Terminate, SLOT_TS_AuthenticateUser,
                                      SLOT_TS_AuthenticateOSUser};
constexpr int kFirstInTableOrder = SLOT_TS_Terminate + 1;

using InitFn = int32_t (*)(uint32_t version, uint32_t bufferSizes, uint32_t *clientHandle,
                           uint32_t flags);
using TerminateFn = int32_t (*)(uint32_t clientHandle);
using CheckFn = int32_t (*)(uint32_t flags);

// Arguments of TS_Init: two 16-bit halves each, low half first.
constexpr DWORD kInitVersion = 0x00010000;
constexpr DWORD kInitBufferSizes = 0x10000100;
constexpr DWORD kInitFlags = 0x20000001;

enum class SettingState { Missing, Read, Unreadable };

// A text value of the authentication library's registry key (at most
// MAX_PATH bytes). A value that is there but cannot be read (too long) is
// told apart from a missing one: it must not count as "not configured".
SettingState ReadAuthenticatorValue(const char *name, CString &out) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kAuthenticatorKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
    return SettingState::Missing;
  BYTE data[MAX_PATH] = {};
  DWORD size = sizeof data;
  DWORD type = 0;
  LONG rc = RegQueryValueExA(key, name, nullptr, &type, data, &size);
  RegCloseKey(key);
  if (rc == ERROR_FILE_NOT_FOUND) return SettingState::Missing;
  if (rc != ERROR_SUCCESS) return SettingState::Unreadable;
  out = CString(reinterpret_cast<const char *>(data));
  return SettingState::Read;
}

bool EndsWithSeparator(const CString &text) {
  int n = text.GetLength();
  return n > 0 && (text[n - 1] == '\\' || text[n - 1] == '/');
}

bool IsAbsolute(const CString &folder) {
  return !folder.IsEmpty() && (folder[0] == '/' || folder[0] == '\\');
}

// The configured folder of the library; a relative one lies under the
// program directory. Without the setting the program directory holds it; a
// setting that cannot be read names no folder (empty).
CString LibraryFolder() {
  CString folder;
  SettingState state = ReadAuthenticatorValue("path", folder);
  if (state == SettingState::Unreadable) return CString();
  if (state == SettingState::Missing || folder.IsEmpty())
    return CString(vqwin::ProgramDirectory().c_str());
  if (IsAbsolute(folder)) return folder;
  std::string joined = vqwin::JoinPath(vqwin::ProgramDirectory(),
                                       vqwin::NormalizePath(static_cast<const char *>(folder)));
  return CString(joined.c_str());
}

}  // namespace

// ---- CDynamicLibrary ------------------------------------------------------------

CDynamicLibrary::~CDynamicLibrary() {
  if (m_freeOnDestroy) Free();
}

BOOL CDynamicLibrary::Load(const char *fileName) {
  Free();
  if (fileName && *fileName) {
    m_module = LoadLibraryA(fileName);
    m_loaded = m_module != nullptr;
    if (!m_module) std::printf("LoadLibrary( \"%s\" ) failed.\n", fileName);
  } else {
    m_module = GetModuleHandleA(nullptr);
  }
  return m_module != nullptr;
}

FARPROC CDynamicLibrary::GetProc(const char *name) {
  if (!name || !*name || !m_module) return nullptr;
  FARPROC proc = GetProcAddress(m_module, name);
  if (!proc) std::printf("GetProcAddress( \"%s\" ) failed.\n", name);
  return proc;
}

void CDynamicLibrary::Free() {
  if (m_loaded) FreeLibrary(m_module);
  m_loaded = 0;
  m_module = nullptr;
}

// ---- CTrellisAPI ----------------------------------------------------------------

CString TrellisLibraryPath(const CString &folder) {
  CString path = folder;
  if (!EndsWithSeparator(path)) path += '\\';
  path += kLibraryFile;
  return path;
}

CTrellisAPI::CTrellisAPI() {
  for (FARPROC &entry : m_entry) entry = nullptr;
}

CTrellisAPI::~CTrellisAPI() { Terminate(); }

// Only the configured folder is searched: a library that is not there is
// not taken from anywhere else.
LONG CTrellisAPI::Load() {
  if (m_state == 1) Terminate();
  CString folder = LibraryFolder();
  if (folder.IsEmpty()) {
    m_library.Free();
    return -1;
  }
  if (!m_library.Load(TrellisLibraryPath(folder))) return -1;
  return ResolveEntryPoints();
}

bool CTrellisAPI::Resolve(TrellisSlot slot) {
  m_entry[slot] = m_library.GetProc(kEntryNames[slot]);
  return m_entry[slot] != nullptr || slot == SLOT_TS_SetTicketDatabaseSignon;
}

LONG CTrellisAPI::ResolveEntryPoints() {
  bool complete = true;
  for (TrellisSlot slot : kResolvedFirst) complete = complete && Resolve(slot);
  for (int slot = kFirstInTableOrder; complete && slot < TS_SLOT_COUNT; ++slot)
    complete = Resolve(static_cast<TrellisSlot>(slot));
  if (!complete) {
    Terminate();
    return -1;
  }
  m_state = 1;
  return 0;
}

LONG CTrellisAPI::CheckConfiguration() {
  if (m_state == 0) Load();
  if (m_state != 1) return TRELLIS_NOT_BOUND;
  auto check = reinterpret_cast<CheckFn>(m_entry[SLOT_TS_CheckConfiguration]);
  if (check(0) != 0) return TRELLIS_NOT_CONFIGURED;
  m_configured = 1;
  return 0;
}

LONG CTrellisAPI::Initialise() {
  if (m_configured != 1) return TRELLIS_NOT_CONFIGURED;
  // A binding ended by Terminate has no entry points left to call.
  if (m_state != 1) return TRELLIS_NOT_BOUND;
  m_initialised = 0;
  auto init = reinterpret_cast<InitFn>(m_entry[SLOT_TS_Init]);
  uint32_t handle = 0;
  LONG rc = init(kInitVersion, kInitBufferSizes, &handle, kInitFlags);
  m_clientHandle = handle;
  if (rc == 0) m_initialised = 1;
  return rc;
}

void CTrellisAPI::Terminate() {
  m_state = 0;
  auto terminate = reinterpret_cast<TerminateFn>(m_entry[SLOT_TS_Terminate]);
  if (m_clientHandle != 0 && terminate) terminate(m_clientHandle);
  m_clientHandle = 0;
  for (FARPROC &entry : m_entry) entry = nullptr;
}

void CTrellisAPI::Bind() {
  Load();
  if (CheckConfiguration() == 0) Initialise();
}

// ---- settings -------------------------------------------------------------------

// Decimal, or hexadecimal after "0x"; a leading zero does not make the
// number octal. Signs, blanks and anything else keep the default.
DWORD GetTextDecryptionKey() {
  CString text;
  if (ReadAuthenticatorValue("TextKey", text) != SettingState::Read) return kDefaultTextKey;
  const char *digits = text;
  int base = 10;
  if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    digits += 2;
    base = 16;
  }
  if (!std::isxdigit(static_cast<unsigned char>(digits[0]))) return kDefaultTextKey;
  char *end = nullptr;
  unsigned long long value = std::strtoull(digits, &end, base);
  if (end == digits || *end != '\0' || value > 0xFFFFFFFFull) return kDefaultTextKey;
  return static_cast<DWORD>(value);
}
