/*
 * Builds the TAB-separated lists of servers and of databases that a client can choose from. The
 * server list puts the local entry first, then the keys of the servers section, then the names
 * SNAPI reports; the database list walks the PCXPATH folders and gathers their "db" files through
 * the file lister. Both fill the caller's buffer, and running out of room there ends the list
 * early but still counts as success. The file lister instead returns a text of its own, which the
 * database list frees.
 */
#include "XpLists.h"

#include <dirent.h>
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "XpError.h"
#include "XpLog.h"
#include "XpParse.h"
#include "XpSnapi.h"
#include "XpStrings.h"
#include "winpath.h"
#include "winprofile.h"

namespace xp {
namespace {

constexpr int kListBlock = 1024;
constexpr size_t kMaxListPath = 263;
constexpr char kLocalServerEntry[] = "Personal Express (local)";

// Adds every line of a text; false once the list is full.
bool AddLines(XpTabList &list, const char *text) {
  // Empty lines are dropped, which also handles "\r\n": the "\r" ends the line and the "\n" then
  // finds it empty. Thus "a\r\n\r\nb" adds "a" and "b".
  std::string line;
  for (const char *p = text;; ++p) {
    if (*p == '\n' || *p == '\r' || *p == '\0') {
      if (!line.empty() && !list.Add(line.c_str())) return false;
      line.clear();
      if (*p == '\0') return true;
    } else {
      line += *p;
    }
  }
}

// No server name means the local one; otherwise one of the three texts has to occur somewhere in
// the name. When *ok comes back false a text could not be read, and the result says nothing about
// the server.
bool IsLocalServer(const char *server, bool *ok) {
  *ok = true;
  if (server == nullptr) return true;
  for (UINT id : {kStrLocal, kStrPersonalExpress, kStrPcExpress}) {
    const char *name = XpStringText(id);
    if (name == nullptr) {
      *ok = false;
      return false;
    }
    if (std::strstr(server, name) != nullptr) return true;
  }
  return false;
}

// The last dot counts, and case does not: "sales.old.DB" with "db" gives the stem "sales.old". A
// name without a dot is turned down.
bool HasExtension(const std::string &file, const char *ext, std::string *stem) {
  size_t dot = file.rfind('.');
  if (dot == std::string::npos || strcasecmp(file.c_str() + dot + 1, ext) != 0) return false;
  *stem = file.substr(0, dot);
  return true;
}

bool Skipped(const std::string &stem, const char *const *skip) {
  for (; skip != nullptr && *skip != nullptr; ++skip)
    if (strcasecmp(stem.c_str(), *skip) == 0) return true;
  return false;
}

constexpr const char *kSkippedDatabases[] = {"EXPRESS", "HELP", "EDDIE", "INTL3270", "DBREPORT", "XPDB",
                                             "XPDBACOD", "XPDDCODE", "XPDDDATA", "XPPRSNL", nullptr};

}  // namespace

WORD zrdsxpServerList(XpDriver *driver, char *buffer, WORD length) {
  if (buffer == nullptr) {
    zrdsxpSetXpError(driver, kMsgBadParameter, kRtGetServerList);
    return kXpFailed;
  }
  XpTabList list(buffer, length);
  if (!list.Add(kLocalServerEntry)) return kXpDone;

  char keys[kListBlock];
  GetPrivateProfileStringA(kServersSection, nullptr, "", keys, sizeof keys, XpGlobals().iniPath);
  // Two closing null bytes make the walk below end inside the array even when the names filled it.
  keys[sizeof keys - 1] = keys[sizeof keys - 2] = '\0';
  for (const char *k = keys; k < keys + sizeof keys && *k != '\0'; k += std::strlen(k) + 1)
    if (!list.Add(k)) return kXpDone;

  char bindings[kListBlock] = "";
  // A library that is not loaded is treated like SNAPI_FAILURE, which is just logged, so the local
  // and configured entries still reach the caller.
  int32_t answer = XpSnapiLoaded() ? XpSnapi().SnGetServers("", bindings, kListBlock, 0) : SNAPI_FAILURE;
  switch (answer) {
    case SNAPI_OK:
    case SNAPI_NOTFOUND:
      bindings[kListBlock - 1] = '\0';
      AddLines(list, bindings);
      return kXpDone;
    case SNAPI_INVALID:
      XpLogLine("\t*I* unable to obtain remote server bindings (result = SNAPI_INVALID) ");
      return kXpDone;
    case SNAPI_FAILURE:
      XpLogLine("\t*I* unable to obtain remote server bindings (result = SNAPI_FAILURE)");
      return kXpDone;
    case SNAPI_TOOSMALL:
      zrdsxpSetXpError(driver, kMsgBufferTooSmall, kRtGetServerList);
      return kXpFailed;
    default:
      zrdsxpSetXpError(driver, kMsgSnapiError, kRtGetServerList);
      return kXpFailed;
  }
}

WORD zrdsxpListFilesByExt(XpDriver *driver, const char *folder, const char *ext, const char *const *skip,
                          char **list) {
  if (driver == nullptr) return kXpFailed;
  if (list == nullptr || folder == nullptr || ext == nullptr) {
    zrdsxpSetXpError(driver, kMsgBadParameter, kRtListFilesByExt);
    return kXpFailed;
  }
  *list = nullptr;
  // A folder whose search pattern would not fit is not searched.
  if (std::strlen(folder) + std::strlen(ext) + 3 > kMaxListPath) return kXpDone;
  std::vector<std::string> stems;
  // A folder that cannot be opened yields no files, not an error, and *list then stays null with
  // kXpDone.
  if (DIR *dir = opendir(vqwin::NormalizePath(folder).c_str())) {
    while (dirent *e = readdir(dir)) {
      std::string stem;
      if (HasExtension(e->d_name, ext, &stem) && !Skipped(stem, skip)) stems.push_back(stem);
    }
    closedir(dir);
  }
  // In name order, as the directory search of the original platform gives.
  std::vector<const char *> names;
  // These pointers lead into the strings of stems, so stems must not change from here on.
  for (const std::string &stem : stems) names.push_back(stem.c_str());
  std::qsort(names.data(), names.size(), sizeof(const char *), [](const void *a, const void *b) {
    return std::strcmp(*static_cast<const char *const *>(a), *static_cast<const char *const *>(b));
  });
  for (const char *stem : names) {
    std::string entry = std::string(folder) + "\\" + stem + "." + ext;
    if (entry.size() > kMaxListPath) continue;  // a path that would not fit is left out
    const char *sep = *list != nullptr ? "\t" : "";
    // On failure the partial list is freed and nulled, so the caller has nothing to release.
    if (zrdsxpStrCat(driver, kRtListFilesByExt, list, sep) != kXpDone ||
        zrdsxpStrCat(driver, kRtListFilesByExt, list, entry.c_str()) != kXpDone) {
      std::free(*list);
      *list = nullptr;
      return kXpFailed;
    }
  }
  return kXpDone;
}

WORD zrdsxpDatabaseList(XpDriver *driver, const char *server, char *buffer, WORD length) {
  if (buffer == nullptr) {
    zrdsxpSetXpError(driver, kMsgBadParameter, kRtGetDBMSList);
    return kXpFailed;
  }
  // Emptied early so that a server that is not local, which succeeds with no databases, leaves an
  // empty text.
  if (length > 0) buffer[0] = '\0';
  bool ok;
  bool local = IsLocalServer(server, &ok);
  if (!ok) {
    zrdsxpSetXpError(driver, kMsgInternal, kRtGetDBMSList);
    return kXpFailed;
  }
  if (!local) return kXpDone;

  char ini[2 * MAX_PATH];
  std::snprintf(ini, sizeof ini, "%s\\%s", XpGlobals().pcxwin, "pcxwin.ini");
  char pcxpath[MAX_PATH + 1];
  GetPrivateProfileStringA("Environment", "PCXPATH", "", pcxpath, sizeof pcxpath, ini);
  // The environment variable is used when pcxwin.ini has no PCXPATH or an empty one.
  if (pcxpath[0] == '\0') {
    const char *env = std::getenv("PCXPATH");
    std::snprintf(pcxpath, sizeof pcxpath, "%s", env != nullptr ? env : "");
  }

  XpTabList list(buffer, length);
  for (const std::string &folder : XpSplitFolders(pcxpath)) {
    char *files = nullptr;
    if (zrdsxpListFilesByExt(driver, folder.c_str(), "db", kSkippedDatabases, &files) != kXpDone)
      return kXpFailed;
    // One folder's files are added as a single piece. If the list is full the loop stops and later
    // folders are left out.
    bool added = files == nullptr || list.Add(files);
    std::free(files);
    if (!added) break;
  }
  return kXpDone;
}

}  // namespace xp
