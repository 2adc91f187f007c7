/*
 * Opens a connection to a data source by binding two logon libraries at run time, asking for a
 * user and password in their dialog and trying the connection with the answer, up to three times.
 * LibraryFolder decides where the libraries are looked for, Libraries keeps the bound functions
 * for the whole process, and zrdsplLogonConnect runs the tries. Each run first starts the logon
 * library to get a handle, which the later library calls take and a scope guard terminates on
 * return. Credentials carries the typed values from the dialog to the connection and is wiped
 * before and after each try.
 */
#include "ZrdsplLogon.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "DeskGateAPI.h"
#include "TrellisAPI.h"
#include "zrds/ZrdsSecrets.h"
#include "ZrdsplConnect.h"
#include "ZrdsplDriver.h"
#include "ZrdsplLog.h"
#include "ZrdsplSettings.h"
#include "ZrdsplStrings.h"
#include "progdir.h"
#include "winmodule.h"
#include "winpath.h"
#include "winprofile.h"
#include "zrdsut.h"

namespace {

constexpr char kAuthenticatorKey[] = "Software\\Halvorn\\qrl1\\Authenticator\\RKT-98b";
constexpr DWORD kInitVersion = 0x00010000, kInitBufferSizes = 0x10000100, kInitFlags = 0x20000001;
constexpr size_t kField = 256;

using InitFn = int32_t (*)(uint32_t, uint32_t, uint32_t *, uint32_t);
using TerminateFn = int32_t (*)(uint32_t);
using NamespaceFn = int32_t (*)(uint32_t, const void *, void *);
using LogonFn = int32_t (*)(uint32_t, const char *, const char *, int32_t, char *, char *);

// The folder the authentication libraries are configured in, as the
// converter finds it: the "path" value of their registry key, relative to
// the program directory unless absolute; the program directory without one.
std::string LibraryFolder() {
  std::string folder;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kAuthenticatorKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    BYTE data[MAX_PATH] = {};
    DWORD size = sizeof data, type = 0;
    // A path longer than the buffer makes this query fail with a code other than "not found". The
    // function then answers with an empty string and Libraries binds nothing, instead of falling
    // back to the program directory.
    LONG rc = RegQueryValueExA(key, "path", nullptr, &type, data, &size);
    RegCloseKey(key);
    // Registry text need not end in a null, so the length is bounded by the buffer.
    if (rc == ERROR_SUCCESS) folder.assign(reinterpret_cast<const char *>(data), strnlen(reinterpret_cast<const char *>(data), sizeof data));
    else if (rc != ERROR_FILE_NOT_FOUND) return std::string();
  }
  if (folder.empty()) return vqwin::ProgramDirectory();
  if (folder[0] == '/' || folder[0] == '\\') return vqwin::NormalizePath(folder);
  return vqwin::JoinPath(vqwin::ProgramDirectory(), vqwin::NormalizePath(folder));
}

// The two libraries, bound once for the process at first use.
struct LogonLibraries {
  InitFn init = nullptr;
  TerminateFn terminate = nullptr;
  NamespaceFn defaultNamespace = nullptr;
  LogonFn logon = nullptr;
  // The namespace function is left out because the logon can do without it: the caller then passes
  // "<default>".
  bool Complete() const { return init && terminate && logon; }
};

FARPROC Bind(HMODULE module, const char *name) { return module ? GetProcAddress(module, name) : nullptr; }

// The lambda runs at the first call only, and its result is kept even when the binding failed, so
// a later call does not try again. The modules are not freed here, which keeps the function
// pointers valid.
const LogonLibraries &Libraries() {
  static const LogonLibraries bound = [] {
    LogonLibraries l;
    std::string folder = LibraryFolder();
    if (folder.empty()) return l;
    HMODULE trellis = LoadLibraryA(vqwin::JoinPath(folder, "TrellisAPI.dll").c_str());
    HMODULE deskgate = LoadLibraryA(vqwin::JoinPath(folder, "DeskGateAPI.dll").c_str());
    l.init = reinterpret_cast<InitFn>(Bind(trellis, "TS_Init"));
    l.terminate = reinterpret_cast<TerminateFn>(Bind(trellis, "TS_Terminate"));
    l.defaultNamespace = reinterpret_cast<NamespaceFn>(Bind(trellis, "TS_GetDefaultNamespace"));
    l.logon = reinterpret_cast<LogonFn>(Bind(deskgate, "TSA_CommonLogonDatabase"));
    return l;
  }();
  return bound;
}

// Writing through a volatile pointer keeps the compiler from dropping stores to a buffer that is
// not read again.
void Wipe(char *buffer, size_t size) {
  volatile char *p = buffer;
  for (size_t i = 0; i < size; ++i) p[i] = 0;
}

// The user and password live only here and are wiped on every way out.
struct Credentials {
  char user[kField] = {};
  char password[kField] = {};
  void Clear() {
    Wipe(user, sizeof user);
    Wipe(password, sizeof password);
  }
  ~Credentials() { Clear(); }
};

}  // namespace

WORD zrdsplLogonConnect(CZRDSPLDriver *driver, ZRDS_HWND window, const char *dbmsName, const char *openName,
                        CZRDSPLConnect **connection) {
  CZRDSPLDepth depth(driver);
  char prompt[32] = {};
  zrdsplGetIniValue(dbmsName ? dbmsName : "", "PromptOn", prompt, sizeof prompt);
  const bool dialogOff = std::strcmp(prompt, "1") == 0;
  if (!openName || !connection) {
    driver->m_error.SetError(ZRDSPL_MSG_INTERNAL);
    return 3;
  }
  *connection = nullptr;
  const LogonLibraries &lib = Libraries();
  uint32_t handle = 0;
  // A library that is missing fails as its start would.
  if (!lib.Complete() || lib.init(kInitVersion, kInitBufferSizes, &handle, kInitFlags) != 0) {
    driver->m_error.SetNumber(ZRDSPL_STR_HALVORN_MISSING);
    driver->m_error.SetText("OLE DB for OLAP - The logon libraries TrellisAPI and DeskGateAPI cannot be loaded from '" +
                            LibraryFolder() + "' or did not start");
    return 3;
  }
  // Declared before the buffers and the credentials, so it is destroyed after them: on each return
  // below the handle is terminated once the credentials are wiped.
  struct Terminate {
    const LogonLibraries &lib;
    uint32_t handle;
    ~Terminate() { lib.terminate(handle); }
  } terminate{lib, handle};
  std::unique_ptr<char[]> format(new (std::nothrow) char[256]), title(new (std::nothrow) char[256]);
  if (!format || !title) {
    driver->m_error.SetError(ZRDSPL_MSG_OUT_OF_MEMORY);
    return 3;
  }
  Credentials secret;
  for (int attempt = 0; attempt < 3; ++attempt) {
    secret.Clear();
    if (!dialogOff) {
      zrdsGetMessage(attempt == 0 ? 32 : 33, format.get(), 255);
      char space[256] = {};
      const char *nameSpace = "<default>";
      if (lib.defaultNamespace && lib.defaultNamespace(handle, nullptr, space) == 0 && space[0]) nameSpace = space;
      // The message is ours and holds one %s; anything else is shown as it stands.
      const char *mark = std::strstr(format.get(), "%s");
      std::string text = format.get();
      // The mark is replaced as text and the message is not used as a printf format, so a stray
      // percent sign cannot ask for an argument that is not there. "Logon: %s" becomes "Logon:
      // Login" on the first try and "Logon: Error" on later ones.
      if (mark && !std::strchr(mark + 2, '%')) text.replace(mark - format.get(), 2, attempt == 0 ? "Login" : "Error");
      std::strncpy(title.get(), text.c_str(), 255);
      title[255] = '\0';
      if (lib.logon(handle, nameSpace, title.get(), 1, secret.user, secret.password) != 0) {
        // Given up on the first try, nothing else says why (the number of
        // missing credentials); on a later one the provider's refusal of the
        // try before does.
        if (attempt == 0) {
          driver->m_error.SetError(ZRDSPL_MSG_LOGON_FAILED);
          driver->m_error.SetText("OLE DB for OLAP - The logon was cancelled: no connection was made");
        }
        return 3;
      }
    }
    std::unique_ptr<CZRDSPLConnect> made;
    try {
      made = std::make_unique<CZRDSPLConnect>(driver, window, openName, secret.user, secret.password);
    } catch (const std::bad_alloc &) {
      driver->m_error.SetError(ZRDSPL_MSG_OUT_OF_MEMORY);
      return 3;
    }
    secret.Clear();
    if (made->m_nStatus == 0) {
      *connection = made.release();
      return 0;
    }
    // The reason is taken while the refused connection still exists; it is destroyed at the end of
    // this pass.
    zrdsplTakeErrorInfo(driver);
  }
  return 3;
}
