// Windows logon and impersonation, as the OLAP driver's Windows logon calls
// them. Accounts live in the registry stand-in:
//   [HKEY_LOCAL_MACHINE\Software\Vorquay\Windows Logon]
//   ProcessAccount=DOMAIN\user   (the account the process runs under)
//   Privileges=SeTcbPrivilege ... (the process token's privileges)
//   [HKEY_LOCAL_MACHINE\Software\Vorquay\Windows Logon\Accounts\DOMAIN\user]
//   Salt=hex  Rounds=n  Hash=hex  (PBKDF2-HMAC-SHA-256 of the password)
// An account without a domain is the key "Accounts\user". Impersonation is
// an identity of the calling thread only; the process's user id never
// changes.
#pragma once

#include <string>
#include <vector>

#include "wintypes.h"

constexpr DWORD LOGON32_LOGON_INTERACTIVE = 2;
constexpr DWORD LOGON32_PROVIDER_DEFAULT = 0;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_PRIVILEGE_NOT_HELD = 1314;
constexpr DWORD ERROR_LOGON_FAILURE = 1326;
constexpr DWORD ERROR_LOGON_TYPE_NOT_GRANTED = 1385;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;

// The user name of the process account (without its domain); *size is the
// buffer's size in, the name's length with its terminator out.
BOOL GetUserNameA(char *buffer, DWORD *size);
// "DOMAIN\user" of the process account ("user" when it has no domain).
BOOL GetUserNameSamA(char *buffer, DWORD *size);
// Checks the password of the account; a token of the account on success,
// else FALSE with ERROR_LOGON_FAILURE (unknown account or wrong password).
BOOL LogonUserA(const char *user, const char *domain, const char *password, DWORD logonType, DWORD provider,
                HANDLE *token);
// The calling thread takes the token's identity until RevertToSelf.
BOOL ImpersonateLoggedOnUser(HANDLE token);
BOOL RevertToSelf();
BOOL CloseHandle(HANDLE handle);

// The names of the process token's privileges; FALSE when they cannot be
// read.
BOOL GetProcessPrivilegeNames(std::vector<std::string> *names);

namespace vqwin {
// "DOMAIN\user" the calling thread impersonates, empty when none.
std::string ThreadIdentity();
}  // namespace vqwin
