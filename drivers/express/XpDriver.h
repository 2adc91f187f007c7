// The Express driver block and the process-wide state beside it.
//
// Every internal function takes the driver block first and answers
// 0 done, 2 not found or 3 failed; a failure records a message number and
// the id of the routine that failed in the block's error record.
#pragma once

#include "zrds/ZrdsRecords.h"
#include "wintypes.h"

namespace xp {

using HWND = void *;

enum : WORD { kXpDone = 0, kXpNotFound = 2, kXpFailed = 3 };

// Object id ranges.
constexpr DWORD kDbmsObject = 0;
constexpr DWORD kNoObject = 1;
constexpr DWORD kFirstDimensionId = 2;
constexpr DWORD kFirstMeasureId = 256;
constexpr DWORD kLastMeasureId = 511;
constexpr DWORD kFirstCategoryId = 512;

struct XpErrorRecord {
  WORD routine;     // 200 when clear
  WORD message;     // 0 when clear
  char *detail;     // owned
  DWORD snResult;
  DWORD snOutcome;
  char *command;    // owned; a password shows as "******"
  char *output;     // owned
};

// One SNAPI circuit to a server, shared by the connections of one client id.
struct XpCircuit {
  WORD serverIndex;
  WORD server;  // SNAPI server handle, 0 once closed
  DWORD clientId;
  WORD useCount;
  XpCircuit *next;
};

struct ServerEntry;
struct DatabaseEntry;

// One client connection; the metadata and query state it carries join with
// the connection handling.
struct ConnectEntry {
  WORD number;
  WORD serverIndex;
  WORD databaseIndex;
  DWORD clientId;
  XpCircuit *circuit;
  char *serverUser;
  char *serverPassword;
  char *databasePassword;
  SHORT contextCounter;
  // Query state: the context's measure category and the measure's variable
  // index, the context ids (0-terminated), the USING text of the FETCH, the
  // connection of the running query and its cell count.
  DWORD queryMeasureCategory;
  WORD queryMeasure;
  DWORD *queryContext;
  char *queryUsing;
  WORD queryConnection;
  DWORD queryCellCount;
  ConnectEntry *next;
};

struct XpDriver {
  XpDriver *self;
  DWORD options;
  XpErrorRecord error;
  HWND hiddenWindow;
  WORD requestCounter;
  DatabaseEntry *databases;
  ServerEntry *servers;
  ConnectEntry *firstConnection;
  ConnectEntry *lastConnection;
  BOOL taskStarted;
  SHORT serverCount;
  SHORT databaseCount;
  SHORT serverConnections;
  WORD lastConnectionNumber;
  ConnectEntry *current;
};

// The settings read at start-up, with what start-up derived from them.
struct XpSettings {
  char *iniPath;
  char *logPath;
  char pcxwin[MAX_PATH + 1];
  DWORD authenticationLevel;
  DWORD initialCacheSize;
  DWORD cacheResizeIncrement;
  BOOL localSync;
  BOOL remoteSync;
  char *snapiVersion;     // the chosen SNAPI version
  char *localDllPath;
  char *remoteDllPath;
  char *snapiFolder;      // where the SNAPI library is loaded from
  char *directives;
  int snapiFolderFrom;    // the XpFolderFrom that gave snapiFolder
};

// What named the SNAPI folder, for the reason a start-up gives.
enum XpFolderFrom { kFolderFromDefault, kFolderFromPcxwin, kFolderFromRegistry, kFolderFromSnapiDllPath };

// The record zrdsxpEnumTaskWndProc fills while windows are enumerated.
struct XpWindowSearch {
  HWND window;
  DWORD count;
};

// The one block of the process, or null.
XpDriver *XpCurrentDriver();
XpSettings &XpGlobals();

// Platform code: 2 Win32s, 3 NT family, 4 Windows 95 family, 1 other.
int XpPlatformCode();

// Registry key of the SNAPI folder and the section names of the settings.
constexpr const char *kSettingsSection = "Vorquay Server - Express";
constexpr const char *kServersSection = "Vorquay Server - Express Servers";

}  // namespace xp
