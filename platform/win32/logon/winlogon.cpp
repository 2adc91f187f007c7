/*
 * Answers Windows account calls from registry values, which are read afresh on each call. A
 * successful LogonUserA puts a Token in g_tokens and hands out its address as the handle.
 * ImpersonateLoggedOnUser copies that token's identity into the thread-local t_identity, where
 * ThreadIdentity reads it and RevertToSelf clears it. CloseHandle deletes the token but leaves an
 * impersonation already begun in place.
 */
#include "winlogon.h"

#include <cstring>
#include <mutex>
#include <set>
#include <sstream>

#include "Pbkdf2.h"
#include "winmodule.h"
#include "winprofile.h"

namespace {

constexpr char kLogonKey[] = "Software\\Vorquay\\Windows Logon";

std::string RegistryText(const std::string &key, const char *name) {
  HKEY k = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return {};
  std::string out;
  DWORD size = 0;
  // The first query asks only for the size, the second fetches the value. A missing key, a missing
  // value and an empty one all come back as "", so callers cannot tell them apart.
  if (RegQueryValueExA(k, name, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS && size > 0) {
    std::vector<char> buf(size);
    if (RegQueryValueExA(k, name, nullptr, nullptr, reinterpret_cast<BYTE *>(buf.data()), &size) == ERROR_SUCCESS)
      out.assign(buf.data());
  }
  RegCloseKey(k);
  return out;
}

struct Token {
  std::string identity;  // "DOMAIN\user" or "user"
};

// Live tokens: a handle that names none is refused.
std::mutex g_tokensLock;
std::set<Token *> g_tokens;

thread_local std::string t_identity;

BOOL Copy(const std::string &text, char *buffer, DWORD *size) {
  if (!size) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  DWORD need = static_cast<DWORD>(text.size() + 1);
  // Sizes count the terminator, so "bob" needs 4. With a null or short buffer only *size is
  // written, and a caller can ask for the length first and then call again.
  if (!buffer || *size < need) {
    *size = need;
    return SetLastError(ERROR_INSUFFICIENT_BUFFER), FALSE;
  }
  std::memcpy(buffer, text.c_str(), need);
  *size = need;
  return TRUE;
}

}  // namespace

BOOL GetUserNameSamA(char *buffer, DWORD *size) {
  return Copy(RegistryText(kLogonKey, "ProcessAccount"), buffer, size);
}

BOOL GetUserNameA(char *buffer, DWORD *size) {
  std::string sam = RegistryText(kLogonKey, "ProcessAccount");
  size_t slash = sam.find('\\');
  return Copy(slash == std::string::npos ? sam : sam.substr(slash + 1), buffer, size);
}

BOOL LogonUserA(const char *user, const char *domain, const char *password, DWORD logonType, DWORD, HANDLE *token) {
  if (!user || !*user || !password || !token || logonType != LOGON32_LOGON_INTERACTIVE)
    return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  *token = nullptr;
  std::string identity = (domain && *domain) ? std::string(domain) + "\\" + user : std::string(user);
  if (identity.find_first_of("[]") != std::string::npos) return SetLastError(ERROR_LOGON_FAILURE), FALSE;
  std::string key = std::string(kLogonKey) + "\\Accounts\\" + identity;
  zrds::PasswordRecord record;
  std::string rounds = RegistryText(key, "Rounds");
  // An account counts as known only with a readable salt and hash, a hash that is not empty, and a
  // round count. Anything less ends in the same error as a wrong password.
  bool known = zrds::HexToBytes(RegistryText(key, "Salt"), record.salt) &&
               zrds::HexToBytes(RegistryText(key, "Hash"), record.hash) && !record.hash.empty() && !rounds.empty();
  if (known) record.rounds = static_cast<uint32_t>(std::strtoul(rounds.c_str(), nullptr, 10));
  bool matches = false;
  if (known) {
    std::string clear = password;
    matches = zrds::PasswordMatches(record, clear);
    // Writing through a volatile pointer keeps the compiler from dropping the wipe of a string
    // that is about to be destroyed.
    volatile char *p = clear.data();
    for (size_t i = 0; i < clear.size(); ++i) p[i] = 0;
  }
  if (!matches) return SetLastError(ERROR_LOGON_FAILURE), FALSE;
  auto *t = new Token{identity};
  std::lock_guard<std::mutex> lock(g_tokensLock);
  g_tokens.insert(t);
  *token = t;
  return TRUE;
}

BOOL ImpersonateLoggedOnUser(HANDLE token) {
  std::lock_guard<std::mutex> lock(g_tokensLock);
  auto *t = static_cast<Token *>(token);
  // The pointer is looked up in the set before it is dereferenced, so a closed handle is refused
  // without reading its memory. The lock stays held so that CloseHandle cannot delete the token
  // during the copy.
  if (!g_tokens.count(t)) return SetLastError(ERROR_INVALID_HANDLE), FALSE;
  t_identity = t->identity;
  return TRUE;
}

BOOL RevertToSelf() {
  t_identity.clear();
  return TRUE;
}

BOOL CloseHandle(HANDLE handle) {
  std::lock_guard<std::mutex> lock(g_tokensLock);
  auto *t = static_cast<Token *>(handle);
  if (!g_tokens.erase(t)) return SetLastError(ERROR_INVALID_HANDLE), FALSE;
  delete t;
  return TRUE;
}

BOOL GetProcessPrivilegeNames(std::vector<std::string> *names) {
  if (!names) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  names->clear();
  std::istringstream in(RegistryText(kLogonKey, "Privileges"));
  for (std::string name; in >> name;) names->push_back(name);
  return TRUE;
}

namespace vqwin {
std::string ThreadIdentity() { return t_identity; }
}  // namespace vqwin
