/*
 * Logs a user on to Windows and lets the calling thread run as that user for as long as a
 * CZRDSPLImpersonate object lives. zrdsplWindowsLogon decides whether a logon is needed, checks
 * and splits the credentials, and creates the object. The constructor cannot return a result, so
 * it leaves a code in m_nStatus, which zrdsplWindowsLogon turns into the driver's error. The
 * destructor reverts the thread, so the object must be destroyed on the thread that created it.
 */
#include "ZrdsplImpersonate.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "ZrdsplDriver.h"
#include "ZrdsplSettings.h"
#include "ZrdsplStrings.h"
#include "winlogon.h"
#include "winmodule.h"

namespace {

constexpr char kModule[] = "zrdsplsi";
constexpr size_t kMaxUserText = 1023;

// Either of the two low option bits is enough: options of 2 ask for a logon, options of 4 do not.
// The driver must not be null.
bool LogonWanted(const CZRDSPLDriver *driver) { return (driver->m_nOptions & 0x3) != 0; }

}  // namespace

// Looks for the privilege by name in the list of the process. A list that cannot be read gives
// kFailed rather than kNoRight, so the two cases stay apart in m_nStatus.
WORD zrdsplCheckImpersonateRight() {
  std::vector<std::string> names;
  if (!GetProcessPrivilegeNames(&names)) {
    zrdsplLogFailedCall(kModule, 180,
                        "GetTokenInformation( hAccessToken, TokenPrivileges, InfoBuffer, sizeof(InfoBuffer), "
                        "&dwInfoBufferSize)");
    return CZRDSPLImpersonate::kFailed;
  }
  return std::find(names.begin(), names.end(), "SeTcbPrivilege") != names.end() ? 0 : CZRDSPLImpersonate::kNoRight;
}

CZRDSPLImpersonate::CZRDSPLImpersonate(CZRDSPLDriver *driver, const char *user, const char *domain,
                                       const char *password)
    : m_pDriver(driver) {
  // Leaves m_nStatus at kDone with no token, so an unwanted logon looks like a success and the
  // destructor has nothing to undo.
  if (!driver || !LogonWanted(driver)) return;
  int d = driver->Depth();
  const char *dom = domain ? domain : "";
  if (!user || !password) {
    m_nStatus = kFailed;
    return;
  }
  if (WORD right = zrdsplCheckImpersonateRight(); right != 0) {
    zrdsplLogLine(d, ZRDSPL_LOG_ALWAYS, "\t*E* The current user has no privelege to impersonate.");
    m_nStatus = right;
    return;
  }
  char account[129] = "";
  DWORD length = sizeof account;
  if (!GetUserNameA(account, &length)) zrdsplLogFailedCall(kModule, 77, "GetUserName(UserName , &ulLength)");
  // The process account is checked like any other (password and domain);
  // only the impersonation is left out, since the thread runs as it already.
  bool self = std::strcmp(account, user) == 0;
  if (self) {
    char sam[300] = "";
    DWORD samLength = sizeof sam;
    std::string own = GetUserNameSamA(sam, &samLength) ? sam : "";
    std::string ownDomain = own.find('\\') == std::string::npos ? "" : own.substr(0, own.find('\\'));
    if (ownDomain != dom) self = false;
  }
  HANDLE token = nullptr;
  BOOL ok = LogonUserA(user, *dom ? dom : nullptr, password, LOGON32_LOGON_INTERACTIVE, LOGON32_PROVIDER_DEFAULT,
                       &token);
  if (!ok) {
    zrdsplLogFailedCall(kModule, 108,
                        "LogonUser( (CHAR *) pUser , domain , (CHAR *) pPassword , LOGON32_LOGON_INTERACTIVE , "
                        "LOGON32_PROVIDER_DEFAULT , &hToken )");
  } else if (self) {
    // The logon has proved the credentials, and that is all this case needs. With the token null,
    // the destructor will not revert an impersonation that never began.
    CloseHandle(token);
    token = nullptr;
  } else if (!(ok = ImpersonateLoggedOnUser(token))) {
    zrdsplLogFailedCall(kModule, 110, "ImpersonateLoggedOnUser(hToken)");
  }
  if (ok) {
    // The object owns the token from here on, and a token that is not null is the destructor's
    // sign that there is an impersonation to end.
    m_hToken = token;
    zrdsplLogLine(d, ZRDSPL_LOG_ALWAYS, "\t*I* Impersonate as \"%s\" in domain \"%s\"\n", user, self ? "" : dom);
    return;
  }
  DWORD error = GetLastError();
  // A token exists here only when the logon worked but the impersonation did not. The object never
  // takes it over, so it is closed now.
  if (token) CloseHandle(token);
  zrdsplLogLine(d, ZRDSPL_LOG_ALWAYS, "\t*E* Impersonation is failed as \"%s\" in domain \"%s\"\n", user, dom);
  if (error == ERROR_PRIVILEGE_NOT_HELD || error == ERROR_LOGON_TYPE_NOT_GRANTED) m_nStatus = kNoRight;
  else if (error == ERROR_LOGON_FAILURE) m_nStatus = kWrongLogon;
  else m_nStatus = kFailed;
}

// The thread goes back to its own account first, and then the token is closed.
CZRDSPLImpersonate::~CZRDSPLImpersonate() {
  if (!m_hToken) return;
  int d = m_pDriver ? m_pDriver->Depth() : 0;
  if (!RevertToSelf()) zrdsplLogLine(d, ZRDSPL_LOG_ALWAYS, "\t*E* Failure in RevertToSelf()\n");
  if (!CloseHandle(m_hToken)) zrdsplLogLine(d, ZRDSPL_LOG_ALWAYS, "\t*E* Failure in CloseHandle()\n");
}

bool zrdsplWindowsLogon(CZRDSPLDriver *driver, const char *dbmsName, const char *provider, const char *user,
                        const char *password, std::unique_ptr<CZRDSPLImpersonate> &logon) {
  // The provider name must match exactly, case included. Returning true without a logon object
  // lets the open go on under the current account.
  if (std::strcmp(provider, "MSOLAP") != 0 || !LogonWanted(driver)) return true;
  char disable[16] = "";
  zrdsplGetIniValue(dbmsName, zrdsplLoadString(ZRDSPL_STR_DISABLE_WINDOWS_LOGON), disable, sizeof disable);
  // A number other than 0 in this setting of the dbmsName section switches the logon off.
  if (zrdsplIniNumber(disable) != 0) return true;
  int d = driver->Depth();
  // Sets the error number with an empty text and returns false, so that each refusal is a single
  // return statement.
  auto refuse = [driver](WORD number) {
    driver->m_error.SetNumber(number);
    driver->m_error.SetText("");
    return false;
  };
  if (!user || !password) {
    zrdsplLogLine(d, ZRDSPL_LOG_ALWAYS, "%s\n", "\t*E* Required logon credentials are missing while connecting to MS SSOS");
    return refuse(ZRDSPL_MSG_LOGON_FAILED);
  }
  if (!*user || !*password) {
    zrdsplLogLine(d, ZRDSPL_LOG_ALWAYS, "%s\n", "\t*E* Required login credentials are missing while connecting to MS SSOS");
    return refuse(ZRDSPL_MSG_LOGON_FAILED);
  }
  if (std::strlen(user) > kMaxUserText) {
    zrdsplLogLine(d, ZRDSPL_LOG_ALWAYS, "\t*E* The user name is longer than %d characters\n", static_cast<int>(kMaxUserText));
    return refuse(ZRDSPL_MSG_LOGON_FAILED);
  }
  std::string name = user, domain;
  if (size_t slash = name.find('\\'); slash != std::string::npos) {
    domain = name.substr(0, slash);
    name = name.substr(slash + 1);
    name = name.substr(0, name.find('\\'));
  }
  try {
    // The caller's pointer is filled even when the logon fails; such an object holds no token, so
    // destroying it does nothing.
    logon = std::make_unique<CZRDSPLImpersonate>(driver, name.c_str(), domain.c_str(), password);
  } catch (...) {
    zrdsplLogLine(d, ZRDSPL_LOG_ALWAYS, "\t*E* Failed to impersonate using due to the exception in CZRDSPLImpersonate\n");
    driver->m_error.SetError(ZRDSPL_MSG_INTERNAL);
    return false;
  }
  switch (logon->m_nStatus) {
    case CZRDSPLImpersonate::kDone:
      return true;
    case CZRDSPLImpersonate::kWrongLogon:
      zrdsplLogLine(d, ZRDSPL_LOG_ALWAYS, "\t*E* Failed to impersonate using the given logon credentials \" %s\" \"%s\" \n",
                    name.c_str(), domain.c_str());
      return refuse(ZRDSPL_MSG_LOGON_FAILED);
    case CZRDSPLImpersonate::kNoRight:
      zrdsplLogLine(d, ZRDSPL_LOG_ALWAYS, "\t*E* The \"Log on locally\" privilige is not set.");
      driver->m_error.SetError(ZRDSPL_MSG_LOGON_RIGHT);
      driver->m_error.SetNumber(ZRDSPL_MSG_NO_RIGHT);
      return false;
    default:
      zrdsplLogLine(d, ZRDSPL_LOG_ALWAYS, "\t*E* Impersonation failure");
      driver->m_error.SetError(ZRDSPL_MSG_INTERNAL);
      return false;
  }
}
