/*
 * Fills one process-wide settings record from the ini file and picks the SNAPI folder. Loading
 * stores the ini path first, because the later reads go through it, then opens the log so that the
 * rest can be traced, then reads the values and ends with the folder. The folder starts as the
 * PCXWIN setting, gives way to a path found in the registry, and that in turn to SnapiDLLPath. The
 * texts other than PCXWIN are heap copies; a copy that fails ends the load, and one call frees
 * them and clears the record.
 */
#include "XpGlobals.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <strings.h>

#include "XpError.h"
#include "XpLog.h"
#include "XpParse.h"
#include "XpStrings.h"
#include "winprofile.h"
#include "zrdsut.h"

namespace xp {
namespace {

constexpr int kShortText = 32;       // settings read "up to 31"
constexpr int kPathText = MAX_PATH + 1;

// Zero from the start, so the text pointers are null and the first Keep on a slot has nothing to
// free.
XpSettings gSettings{};

void FreeText(char *&text) {
  std::free(text);
  text = nullptr;
}

// Reads from the file named by gSettings.iniPath, so zrdsxpLoadGlobals has to store that path
// before the first call.
DWORD ReadText(const char *key, const char *defaultValue, char *out, DWORD size) {
  return GetPrivateProfileStringA(kSettingsSection, key, defaultValue, out, size, gSettings.iniPath);
}

// A setting text read as a number, or the fallback when it is empty.
DWORD ReadNumber(const char *key, DWORD fallback) {
  char text[kShortText];
  ReadText(key, "", text, sizeof text);
  return text[0] == '\0' ? fallback : static_cast<DWORD>(std::strtoul(text, nullptr, 10));
}

// Stores a copy of a text; false (error recorded) when it cannot be made.
bool Keep(XpDriver *driver, char *&slot, const char *text) {
  // The old text goes first because zrdsxpStrCat appends to what the slot holds. The new text must
  // therefore not point into the slot itself.
  FreeText(slot);
  return zrdsxpStrCat(driver, kRtLoadGlobals, &slot, text) == kXpDone;
}

// Whether the settings section has the key at all, set empty or not.
bool HasSetting(const char *key) {
  char keys[4096];
  // With a null key the call returns the names of the section's keys one after another, each ended
  // by a null byte, so a key with an empty value is found too.
  DWORD length = GetPrivateProfileStringA(kSettingsSection, nullptr, "", keys, sizeof keys, gSettings.iniPath);
  for (const char *k = keys; k < keys + length && *k != '\0'; k += std::strlen(k) + 1)
    if (strcasecmp(k, key) == 0) return true;
  return false;
}

// One pass over the SNAPI registry key: takes the subkey of the chosen
// version, or else every subkey not lower than the best seen so far, and
// reads "<kind>\DllPath" of each one taken into the folder. Whether it
// read one.
bool RegistryPass(const char *keyName, const char *kind, char *version, char *folder) {
  HKEY root = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, keyName, 0, KEY_READ, &root) != ERROR_SUCCESS) return false;
  bool read = false;
  // Fixed before the loop. With a version given, other subkeys are passed over. Without one,
  // subkeys 5.1, 6.2 and 6.0 in that order are taken, taken and skipped, so the folder read last
  // is that of 6.2.
  const bool chosen = version[0] != '\0';
  char best[kShortText] = "";
  for (DWORD index = 0;; ++index) {
    char name[kShortText];
    DWORD length = sizeof name;
    if (RegEnumKeyExA(root, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    if (!std::isdigit(static_cast<unsigned char>(name[0]))) continue;
    if (chosen ? XpCompareVersions(name, version) != 0 : XpCompareVersions(name, best) < 0) continue;
    if (!chosen) std::strcpy(best, name);
    char path[kShortText * 2 + 16];
    std::snprintf(path, sizeof path, "%s\\%s\\DllPath", name, kind);
    HKEY sub = nullptr;
    if (RegOpenKeyExA(root, path, 0, KEY_READ, &sub) != ERROR_SUCCESS) continue;
    char value[kPathText];
    DWORD size = MAX_PATH;
    DWORD type = 0;
    if (RegQueryValueExA(sub, "", nullptr, &type, reinterpret_cast<BYTE *>(value), &size) == ERROR_SUCCESS) {
      value[MAX_PATH] = '\0';
      std::strcpy(folder, value);
      read = true;
    }
    RegCloseKey(sub);
  }
  RegCloseKey(root);
  if (!chosen) std::strcpy(version, best);
  return read;
}

// The folder text is carried from step to step: it starts as PCXWIN and is overwritten by the
// Local and then the Remote registry path, so a pass that reads nothing leaves the earlier value
// in place.
bool ChooseSnapiFolder(XpDriver *driver) {
  const char *keyName = XpStringText(kStrSnapiRegistryKey);
  if (keyName == nullptr) return false;
  char folder[kPathText];
  std::strcpy(folder, gSettings.pcxwin);
  char version[kShortText] = "";
  if (gSettings.snapiVersion != nullptr) std::snprintf(version, sizeof version, "%s", gSettings.snapiVersion);

  bool fromRegistry = RegistryPass(keyName, "Local", version, folder);
  XpLog("*I* Using highest local SNAPI version in Registry %s\n", version);
  if (folder[0] != '\0') {
    if (!Keep(driver, gSettings.localDllPath, folder)) return false;
    XpLog("*I* Local SNAPI DLL path is %s\n", folder);
  }

  char remoteVersion[kShortText];
  // The remote pass starts from the version the local pass settled on and so looks for that same
  // version. It searches for the highest one only when the local pass ended with an empty version.
  std::strcpy(remoteVersion, version);
  fromRegistry = RegistryPass(keyName, "Remote", remoteVersion, folder) || fromRegistry;
  if (fromRegistry) gSettings.snapiFolderFrom = kFolderFromRegistry;
  XpLog("*I* Using highest remote SNAPI version in Registry %s\n", remoteVersion);
  XpLog("*I* Remote SNAPI DLL path is %s\n", folder);
  if (folder[0] == '\0') {
    XpLog("*I* No remote SNAPI DLL path in Registry - using local DLL path %s\n",
          gSettings.localDllPath != nullptr ? gSettings.localDllPath : "");
    if (gSettings.localDllPath != nullptr) std::strcpy(folder, gSettings.localDllPath);
  } else if (!Keep(driver, gSettings.remoteDllPath, folder)) {
    return false;
  }
  if (!Keep(driver, gSettings.snapiVersion, version)) return false;

  char configured[kPathText];
  // Read last so that a configured path overrides what the registry gave; the local and remote
  // paths stored above keep their registry values.
  ReadText("SnapiDLLPath", "", configured, sizeof configured);
  if (configured[0] != '\0') {
    XpLogLine("*I* Using SnapiDLLPath from halvorn.ini");
    std::strcpy(folder, configured);
    gSettings.snapiFolderFrom = kFolderFromSnapiDllPath;
  }
  return Keep(driver, gSettings.snapiFolder, folder);
}

}  // namespace

XpSettings &XpGlobals() { return gSettings; }

int XpPlatformCode() {
  // The host is an NT-family system as far as the driver is concerned:
  // neither Win32s nor the Windows 95 family exists here.
  static const int code = 3;
  return code;
}

// The level is the position in the table, so "Call" gives 2 in upper or lower case. A text that
// starts with a digit is used as that number without a look at the table.
DWORD XpParseAuthenticationLevel(const char *text) {
  if (std::isdigit(static_cast<unsigned char>(text[0]))) return static_cast<DWORD>(std::strtoul(text, nullptr, 10));
  static const char *const kLevels[] = {"None", "Connect", "Call", "Packet", "Packet_Integrity", "Packet_Privacy"};
  for (DWORD i = 0; i < sizeof kLevels / sizeof kLevels[0]; ++i)
    if (strcasecmp(text, kLevels[i]) == 0) return i;
  XpLog("*I* Unrecognized authentication level %s - substituting None\n", text);
  return 0;
}

WORD zrdsxpLoadGlobals(XpDriver *driver) {
  XpPlatformCode();
  if (!Keep(driver, gSettings.iniPath, zrdsGetIniFileName())) return kXpFailed;

  char text[kPathText];
  // The log is opened before the other settings are read, since XpLog writes nothing without a
  // file and the lines below would be lost.
  ReadText("Logfile", "", text, sizeof text);
  if (text[0] != '\0') {
    if (!Keep(driver, gSettings.logPath, text)) return kXpFailed;
    XpLogOpen(gSettings.logPath);
  }

  ReadText("PCXWIN", "c:\\pcxwin", gSettings.pcxwin, sizeof gSettings.pcxwin);
  // ReadText cannot tell its default from the same path written in the file, so the presence of
  // the key is checked separately.
  gSettings.snapiFolderFrom = HasSetting("PCXWIN") ? kFolderFromPcxwin : kFolderFromDefault;
  char level[kShortText];
  ReadText("AuthenticationLevel", "None", level, sizeof level);
  XpLog("*I* Authentication level: %s\n", level);
  gSettings.authenticationLevel = XpParseAuthenticationLevel(level);
  XpLog("*I* PCXWIN=%s\n", gSettings.pcxwin);

  gSettings.initialCacheSize = ReadNumber("InitialCacheSize", 1024);
  gSettings.cacheResizeIncrement = ReadNumber("CacheResizeIncrement", 2048);

  gSettings.localSync = GetPrivateProfileIntA(kSettingsSection, "LocalSnapiSync", 0, gSettings.iniPath) != 0;
  gSettings.remoteSync = GetPrivateProfileIntA(kSettingsSection, "RemoteSnapiSync", 0, gSettings.iniPath) != 0;
  XpLogLine(gSettings.localSync ? "*I* Local SNAPI calls forced to be synchronous"
                                : "*I* Local SNAPI calls allowed to be asynchronous");
  XpLogLine(gSettings.remoteSync ? "*I* Remote SNAPI calls forced to be synchronous"
                                 : "*I* Remote SNAPI calls allowed to be asynchronous");

  char version[kShortText];
  ReadText("SnapiDLLVersion", "", version, sizeof version);
  // Stored even when empty; ChooseSnapiFolder takes an empty version as no choice and replaces it
  // by the one it finds.
  if (!Keep(driver, gSettings.snapiVersion, version)) return kXpFailed;
  if (version[0] != '\0') XpLog("*I* Using SnapiDLLVersion %s from halvorn.ini\n", version);

  ReadText("Directives", "", text, sizeof text);
  if (text[0] != '\0' && !Keep(driver, gSettings.directives, text)) return kXpFailed;

  return ChooseSnapiFolder(driver) ? kXpDone : kXpFailed;
}

void zrdsxpFreeGlobals() {
  for (char **text : {&gSettings.iniPath, &gSettings.logPath, &gSettings.snapiVersion, &gSettings.localDllPath,
                      &gSettings.remoteDllPath, &gSettings.snapiFolder, &gSettings.directives})
    FreeText(*text);
  gSettings = XpSettings{};
}

}  // namespace xp
