/*
 * Opens and closes database connections: it parses an open name, finds or adds the server and
 * database rows, starts or reaches the server, opens a circuit and attaches the database.
 * zrdsxpOpenDBMS leads through OpenConnection and ConnectServer to OpenCircuit, and
 * zrdsxpCloseConnection goes back through DisconnectServer and CloseCircuit. Connections of one
 * client to one server share a circuit by use count, and a database is attached by its first
 * connection and detached by its last. The tables in the driver block move when they grow, so rows
 * are passed around by index. Commands run on driver->current, which therefore has to be set
 * before they are sent.
 */
#include "XpConnect.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "XpCommand.h"
#include "XpError.h"
#include "XpGlobals.h"
#include "XpLog.h"
#include "XpModel.h"
#include "XpParse.h"
#include "XpQuery.h"
#include "XpSnapi.h"
#include "XpStrings.h"
#include "XpWindow.h"
#include "winprofile.h"
#include "zrdsxp32.h"

namespace xp {
namespace {

enum : WORD {
  kRtFreeServerEntry = 122,
  kRtNewServerEntry = 123,
  kRtNewDatabaseEntry = 125,
  kRtStartLocalServer = 126,
  kRtStopLocalServer = 127,
  kRtStartRemote = 128,
  kRtOpenCircuit = 130,
  kRtCloseCircuit = 131,
  kRtConnectServer = 132,
  kRtNewConnection = 134,
  kRtOpenConnection = 138,
  kRtParseOpenName = 121,
};

// Together these make 30 looks 2000 ms apart, so starting or stopping a local server blocks the
// caller for up to about 60 seconds.
constexpr int kStartTries = 30;
constexpr DWORD kStartSleep = 2000;

// Filled by GetClientWindowHandle and shared by all connections. ConnectServer and a newly opened
// circuit need it to be set.
HWND gClientWindow = nullptr;
DWORD gOptions = 0;

ConnectEntry *FindConnection(XpDriver *driver, WORD number) {
  for (ConnectEntry *c = driver->firstConnection; c != nullptr; c = c->next)
    if (c->number == number) return c;
  return nullptr;
}

// Null comes back both for a null text and when memory runs out, so a caller that must tell them
// apart checks its source text too, as OpenConnection does.
char *Copy(const char *text) {
  if (text == nullptr) return nullptr;
  const size_t n = std::strlen(text) + 1;
  auto *copy = static_cast<char *>(std::malloc(n));
  if (copy != nullptr) std::memcpy(copy, text, n);
  return copy;
}

// Overwrites a secret before its memory is released.
void WipeFree(char *&text) {
  if (text != nullptr) {
    // The volatile pointer keeps the compiler from dropping writes to memory that is about to be
    // freed.
    volatile char *p = text;
    while (*p != '\0') *p++ = '\0';
  }
  std::free(text);
  text = nullptr;
}

// Appends a zeroed row to a table of the driver block.
template <typename T>
T *AppendRow(T *&rows, SHORT &count) {
  // The count is a SHORT, so a table ends at 32767 rows; one more would overflow it.
  if (count == 0x7FFF) return nullptr;
  // The table may move here, which makes row pointers taken earlier invalid. On failure the old
  // table and its count stay as they were.
  auto *grown = static_cast<T *>(std::realloc(rows, sizeof(T) * static_cast<size_t>(count + 1)));
  if (grown == nullptr) return nullptr;
  rows = grown;
  std::memset(&rows[count], 0, sizeof(T));
  return &rows[count++];
}

// The comparison respects case, and a string that cannot be found in the string table counts as
// not contained.
bool ContainsString(const char *name, UINT id) {
  const char *text = XpStringText(id);
  return text != nullptr && std::strstr(name, text) != nullptr;
}

// The local server's window under either of its titles.
HWND FindLocalWindow() {
  const char *cls = XpStringText(kStrPcxwinClass);
  HWND w = FindWindowA(cls, XpStringText(kStrPcxwinTitle));
  return w != nullptr ? w : FindWindowA(cls, XpStringText(kStrPersonalExpressTitle));
}

// AppendRow has already zeroed the row, so only the start values that differ from zero are set.
void ResetDatabase(DatabaseEntry *db) {
  db->header.marker = 1;
  db->header.markerSize = 32;
  db->lastDimensionId = 1;
  db->lastMeasureId = 255;
  db->lastCategoryId = 511;
}

// "EXP;host;dir\sales" gives "EXP", "host" and "dir/sales". A run of semicolons counts as one
// separator, so a field cannot be left empty in the middle: "EXP;;host" has two fields. Two are
// enough, which leaves the database name empty, and anything after the third is ignored.
WORD ParseDbOpenName(XpDriver *driver, const char *openName, std::string *dbms, std::string *server,
                     std::string *database) {
  std::string fields[3];
  int n = 0;
  for (const char *p = openName; *p != '\0' && n < 3;) {
    while (*p == ';') ++p;
    if (*p == '\0') break;
    const char *end = std::strchr(p, ';');
    if (end == nullptr) end = p + std::strlen(p);
    fields[n++].assign(p, static_cast<size_t>(end - p));
    p = end;
  }
  if (n < 2) return XpFail(driver, kMsgOpenName, kRtParseOpenName);
  *dbms = fields[0];
  *server = fields[1];
  *database = fields[2];
  for (char &c : *database)
    if (c == '\\') c = '/';
  return kXpDone;
}

WORD FindOrAddServer(XpDriver *driver, const char *binding, DWORD clientId, WORD *index) {
  for (SHORT i = 0; i < driver->serverCount; ++i) {
    ServerEntry &s = driver->servers[i];
    // A local server's row serves every client, while a remote one is reused only by the client
    // recorded as its starter.
    if (s.name != nullptr && strcasecmp(s.name, binding) == 0 && (s.local || s.starter == clientId)) {
      *index = static_cast<WORD>(i);
      return kXpDone;
    }
  }
  // Without this text ContainsString would answer false below and a local server would be entered
  // as a remote one.
  if (XpStringText(kStrLocal) == nullptr) return XpFail(driver, kMsgInternal, kRtNewServerEntry);
  const SHORT at = driver->serverCount;
  ServerEntry *s = AppendRow(driver->servers, driver->serverCount);
  if (s == nullptr || (s->name = Copy(binding)) == nullptr) {
    // Restoring the count takes the nameless row out again; its memory stays in the table for the
    // next append.
    if (s != nullptr) driver->serverCount = at;
    return XpFail(driver, kMsgNoMemory, kRtNewServerEntry);
  }
  // The local flag decides later whether the server is reached through its window or through a
  // binding.
  s->local = ContainsString(binding, kStrLocal) || ContainsString(binding, kStrPersonalExpress) ||
             ContainsString(binding, kStrPcExpress);
  *index = static_cast<WORD>(at);
  return kXpDone;
}

// A row is known by its server and its name, ignoring case. An empty name gets a row too; it
// stands for a connection without a database, for which attach and detach are skipped.
WORD FindOrAddDatabase(XpDriver *driver, const char *name, WORD server, WORD *index) {
  for (SHORT i = 0; i < driver->databaseCount; ++i) {
    DatabaseEntry &d = driver->databases[i];
    if (d.serverIndex == server && d.name != nullptr && strcasecmp(d.name, name) == 0) {
      *index = static_cast<WORD>(i);
      return kXpDone;
    }
  }
  const SHORT at = driver->databaseCount;
  DatabaseEntry *d = AppendRow(driver->databases, driver->databaseCount);
  if (d == nullptr || (d->name = Copy(name)) == nullptr) {
    if (d != nullptr) driver->databaseCount = at;
    return XpFail(driver, kMsgNoMemory, kRtNewDatabaseEntry);
  }
  ResetDatabase(d);
  d->serverIndex = server;
  *index = static_cast<WORD>(at);
  return kXpDone;
}

// Takes the entry out of the list without freeing it. The current connection is cleared if it was
// this one, so that driver->current never points to an entry about to be deleted.
void Unlink(XpDriver *driver, ConnectEntry *entry) {
  ConnectEntry *prev = nullptr;
  for (ConnectEntry *c = driver->firstConnection; c != nullptr; prev = c, c = c->next) {
    if (c != entry) continue;
    (prev != nullptr ? prev->next : driver->firstConnection) = c->next;
    if (driver->lastConnection == c) driver->lastConnection = prev;
    break;
  }
  if (driver->current == entry) driver->current = nullptr;
}

void DeleteConnectEntry(ConnectEntry *entry) {
  XpClearQueryState(entry);
  // The log has to be told first, because WipeFree overwrites the passwords and sets the pointers
  // to null. The entry must already be out of the driver's list, or never have been in it.
  XpLogRemoveSecret(entry->serverPassword);
  XpLogRemoveSecret(entry->databasePassword);
  std::free(entry->serverUser);
  WipeFree(entry->serverPassword);
  WipeFree(entry->databasePassword);
  std::free(entry);
}

// Runs a command on the current connection's circuit and drops its output.
WORD Run(XpDriver *driver, const std::string &command, const char *substitute) {
  char *output = nullptr;
  const WORD status = zrdsxpDoCommand(driver, XpCurrentServer(driver), command.c_str(), substitute, &output);
  // zrdsxpDoCommand leaves a null output after a failure, and freeing null does nothing.
  std::free(output);
  return status;
}

// A text that goes into a command: control characters are refused (917),
// anything but a plain word travels quoted.
bool CommandText(XpDriver *driver, const char *text, std::string *out, WORD routine) {
  if (XpHasControl(text)) {
    XpFail(driver, kMsgOpenName, routine);
    return false;
  }
  *out = XpWordOrQuoted(text);
  return true;
}

// Obtains the binding of a remote server in one of two ways, chosen by a prefix in its name.
// "SERVER|host" takes the text after the bar as the binding and only sets the identities;
// "DAEMON|host", or a name without a bar, has SnStartServer start the server and fill in the
// binding. An unknown prefix is logged and handled as DAEMON.
WORD StartRemoteDCEServer(XpDriver *driver, WORD serverIndex, ConnectEntry *c) {
  ServerEntry *server = XpServer(driver, serverIndex);
  const char *text = server->name;
  const auto &sn = XpSnapi();
  // With authentication the domain comes from a server user written as
  // DOMAIN\user; the binding's ":" is never read as one, as it may hold a
  // port ("host:42"). Without authentication there is no domain.
  std::string domainText, user = c->serverUser != nullptr ? c->serverUser : "";
  const char *domain = nullptr;
  if (XpGlobals().authenticationLevel > 0) {
    const size_t slash = user.find('\\');
    // "CORP\ann" is split into the domain "CORP" and the user "ann". With "\ann" the backslash is
    // at position 0, so the text stays whole and no domain is set.
    if (slash != std::string::npos && slash > 0) {
      domainText = user.substr(0, slash);
      user.erase(0, slash + 1);
      domain = domainText.c_str();
    } else {
      XpLogLine("\t\t*I* Empty domain name. Use a default identity settings");
    }
  }
  char name[128];
  // The name is copied because the bar is overwritten below, and the row's own name must stay
  // intact for later lookups.
  std::snprintf(name, sizeof name, "%s", text);
  char binding[128] = "";
  bool daemon = true;
  if (char *bar = std::strchr(name, '|')) {
    *bar = '\0';
    if (std::strcmp(name, "SERVER") == 0) {
      daemon = false;
      std::snprintf(binding, sizeof binding, "%s", bar + 1);
    } else if (std::strcmp(name, "DAEMON") != 0) {
      XpLog("\t\t*E* Invalid server type %s.  Must be SERVER or DAEMON.  Default to DAEMON.\n", name);
    }
    // The two ranges overlap, which memmove allows and memcpy does not; the extra byte carries the
    // terminator along.
    std::memmove(name, bar + 1, std::strlen(bar + 1) + 1);
  }
  int32_t r;
  if (daemon) {
    // The user goes in as it was given, including a domain part; the split form is used only for
    // the identities below and in the log.
    r = sn.SnStartServer(name, c->serverUser, c->serverPassword, binding, sizeof binding);
    if (r == 0) XpLog("\t\tServer started, user: \"%s\"\n", user.c_str());
    else XpLogLine("\t\t*E* SnStartServer failed");
  } else {
    r = 0;
    // Zero means success. The domain identity is set only when there is a domain, and the host
    // identity is tried only if that step did not fail.
    if (domain != nullptr && (r = sn.SnSetDomainIdentity(user.c_str(), domain, c->serverPassword)) != 0)
      XpLog("\t\t*E* fpSnSetDomainIdentity failed for domain:\"%s\"\n", domain);
    if (r == 0 && (r = sn.SnSetHostIdentity(user.c_str(), domain, c->serverPassword)) != 0)
      XpLog("\t\t*E* fpSnSetHostIdentity failed for domain:\"%s\"\n", domain != nullptr ? domain : "");
  }
  if (r != 0) {
    if (r == SNAPI_AUTHFAILED) XpLogLine("\t\t*E* SnStartServer authorization failed");
    driver->error.snResult = static_cast<DWORD>(r);
    zrdsxpStrCat(driver, kRtStartRemote, &driver->error.output, name);
    // The refused credentials are dropped from the entry at once. Setting the pointers to null
    // matters, since DeleteConnectEntry will free the same fields again.
    std::free(c->serverUser);
    c->serverUser = nullptr;
    XpLogRemoveSecret(c->serverPassword);
    WipeFree(c->serverPassword);
    return XpFail(driver, r == SNAPI_AUTHFAILED ? kMsgHostIdentity : kMsgRemoteStart, kRtStartRemote);
  }
  binding[sizeof binding - 1] = '\0';
  XpLog("\t\tServer binding \"%s\"\n", binding);
  server = XpServer(driver, serverIndex);
  // A binding that is not null marks the server as reached: ConnectServer skips this function from
  // then on, until CloseCircuit frees the binding with the last circuit.
  if ((server->binding = Copy(binding)) == nullptr) return XpFail(driver, kMsgNoMemory, kRtStartRemote);
  server->starter = c->clientId;
  return kXpDone;
}

// Launches the local server and waits for its window. The fixed name "Personal Express (local)"
// takes a directory from the PCXWIN setting, while other names take a whole command from the
// servers section, or "pcxwin.exe" if nothing is entered.
WORD StartLocalServer(XpDriver *driver, WORD serverIndex, ConnectEntry *c) {
  ServerEntry *server = XpServer(driver, serverIndex);
  if (XpStringText(kStrPcxwinClass) == nullptr) return XpFail(driver, kMsgInternal, kRtStartLocalServer);
  const char *ini = XpGlobals().iniPath;
  char setting[MAX_PATH + 1] = "";
  std::string command;
  const char *shown;
  UINT code;
  if (strcasecmp(server->name, "Personal Express (local)") == 0) {
    GetPrivateProfileStringA(kSettingsSection, "PCXWIN", "", setting, sizeof setting, ini);
    // A setting of "C:\xp" gives "C:\xp\pcxwin.exe NOL". An empty one adds no backslash, which
    // leaves the search for the program to Windows.
    command = std::string(setting) + (setting[0] != '\0' ? "\\" : "") + "pcxwin.exe NOL";
    code = WinExec(command.c_str(), SW_SHOWMINIMIZED);
    // WinExec answers 2 for a missing file and 3 for a missing path. Only then is the directory
    // from the globals tried, with the setting passed to the program as an argument.
    if (code == 2 || code == 3) {
      XpLog("\t\tStartLocalServer: couldn't WinExec(\"%s\")\n", setting);
      command = std::string(XpGlobals().pcxwin) + "\\pcxwin.exe " + setting + " NOL";
      code = WinExec(command.c_str(), SW_SHOWMINIMIZED);
    }
    shown = setting;
  } else {
    GetPrivateProfileStringA(kServersSection, server->name, "pcxwin.exe", setting, sizeof setting, ini);
    command = std::string(setting) + " NOL";
    code = WinExec(command.c_str(), SW_SHOWMINIMIZED);
    shown = setting;
  }
  // WinExec reports success with a value above 31; anything lower is an error code and goes into
  // the record.
  if (code < 32) {
    char detail[MAX_PATH + 64];
    std::snprintf(detail, sizeof detail, "WinExec \"%s\" error; return code = %d\n", shown, static_cast<int>(code));
    zrdsxpStrCat(driver, kRtStartLocalServer, &driver->error.detail, detail);
    XpLog("\t\t*E* StartLocalServer: couldn't WinExec(\"%s\")\n", shown);
    driver->error.snResult = code;
    // An instance of 0 means not running, so the next ConnectServer looks for the window or
    // launches the server again.
    server->instance = 0;
    return XpFail(driver, kMsgLocalServer, kRtStartLocalServer);
  }
  // A successful WinExec says only that the process was launched. The server counts as ready once
  // its window exists, so the circuit is opened after that.
  for (int i = 0; i < kStartTries; ++i) {
    Sleep(kStartSleep);
    if (HWND w = FindLocalWindow()) {
      server->window = w;
      server->instance = static_cast<LONG>(code);
      // The starter tells CloseCircuit that this driver launched the server and has to stop it
      // with the last circuit.
      server->starter = c->clientId;
      return kXpDone;
    }
  }
  return kXpFailed;
}

WORD StopLocalServer(XpDriver *driver, WORD handle) {
  if (XpStringText(kStrPcxwinClass) == nullptr) return XpFail(driver, kMsgInternal, kRtStopLocalServer);
  char *output = nullptr;
  // The command travels over the circuit itself, so this has to happen while the handle is still
  // open.
  if (zrdsxpDoCommand(driver, handle, "exit", nullptr, &output) != kXpDone) return kXpFailed;
  std::free(output);
  for (int i = 0; i < kStartTries; ++i) {
    Sleep(kStartSleep);
    // The server has gone once neither of its window titles can be found.
    if (FindLocalWindow() == nullptr) return kXpDone;
  }
  return kXpFailed;
}

WORD OpenCircuit(XpDriver *driver, WORD serverIndex, DWORD clientId, ConnectEntry *c) {
  if (c == nullptr) return XpFail(driver, kMsgBadParameter, kRtOpenCircuit);
  // A circuit belongs to one server row, so the entry must name the same row as the caller.
  if (c->serverIndex != serverIndex) return XpFail(driver, kMsgInternal, kRtOpenCircuit);
  ServerEntry *server = XpServer(driver, serverIndex);
  // A live circuit of the same client is shared instead of opening a second one. The test for a
  // positive use count passes over a circuit whose closing has already begun.
  for (XpCircuit *k = server->firstCircuit; k != nullptr; k = k->next)
    if (k->clientId == clientId && k->useCount > 0) {
      XpLogLine("\t\tOpenCircuit: open a shared circuit");
      ++k->useCount;
      c->circuit = k;
      return kXpDone;
    }
  if (gClientWindow == nullptr) return XpFail(driver, kMsgNoClientWindow, kRtOpenCircuit);
  // A local server is opened with a null binding; a remote one needs the binding that
  // StartRemoteDCEServer stored.
  const WORD handle = XpSnapi().SnOpen(server->local ? nullptr : server->binding, 0, gClientWindow,
                                       static_cast<int32_t>(XpGlobals().authenticationLevel));
  if (handle == 0) {
    XpLogLine("\t\tOpenCircuit: SnOpen(hServer) failed");
    return XpFail(driver, kMsgSnOpen, kRtOpenCircuit);
  }
  XpLogLine("\t\tOpenCircuit: SnOpen(hServer) completed");
  auto *k = static_cast<XpCircuit *>(std::calloc(1, sizeof(XpCircuit)));
  if (k == nullptr) {
    // No entry would hold the handle from here on, so it is closed before the failure is reported.
    XpSnapi().SnClose(handle);
    return XpFail(driver, kMsgNoMemory, kRtOpenCircuit);
  }
  *k = XpCircuit{serverIndex, handle, clientId, 1, nullptr};
  (server->lastCircuit != nullptr ? server->lastCircuit->next : server->firstCircuit) = k;
  server->lastCircuit = k;
  ++server->circuitCount;
  c->circuit = k;
  return kXpDone;
}

// Gives up one use of a circuit, and closes and frees it with the last one. The steps run in a
// fixed order: stop a server launched here, close the handle, drop the remote binding, then unlink
// and free the circuit.
WORD CloseCircuit(XpDriver *driver, XpCircuit *k) {
  if (k == nullptr) return XpFail(driver, kMsgBadParameter, kRtCloseCircuit);
  ServerEntry *server = XpServer(driver, k->serverIndex);
  if (server == nullptr || server->circuitCount == 0 || k->useCount == 0)
    return XpFail(driver, kMsgInternal, kRtCloseCircuit);
  if (k->useCount > 1) {
    XpLogLine("\t\tCloseCircuit: closing a connection to a shared circuit");
    --k->useCount;
    return kXpDone;
  }
  // Only a server that this driver launched is stopped, and only with its last circuit. One whose
  // window was merely found has no starter and keeps running.
  if (server->local && server->starter != 0 && server->circuitCount == 1) {
    if (StopLocalServer(driver, k->server) != kXpDone) return kXpFailed;
    server->starter = 0;
    server->instance = 0;
    server->window = nullptr;
  }
  // Zeroed before SnClose, so that if closing fails, the circuit is still listed but OpenCircuit
  // no longer shares it.
  k->useCount = 0;
  if (driver->taskStarted) {
    const int32_t r = XpSnapi().SnClose(k->server);
    if (r != 0) {
      if (driver->error.snResult == 0) driver->error.snResult = static_cast<DWORD>(r);
      return XpFail(driver, kMsgSnResult, kRtCloseCircuit);
    }
  }
  // Without a binding the next connection to this row goes through StartRemoteDCEServer again.
  if (!server->local && server->circuitCount == 1) {
    std::free(server->binding);
    server->binding = nullptr;
  }
  XpLogLine("\t\tCloseCircuit: SnClose(serverH) completed");
  k->server = 0;
  k->clientId = 0;
  XpCircuit *prev = nullptr;
  for (XpCircuit *p = server->firstCircuit; p != nullptr; prev = p, p = p->next) {
    // The pointer of the previous circuit, or the head of the list, is redirected before the
    // memory is freed. When the last circuit leaves, the tail moves back to the one before it, or
    // to null.
    if (p != k) continue;
    (prev != nullptr ? prev->next : server->firstCircuit) = k->next;
    if (server->lastCircuit == k) server->lastCircuit = prev;
    --server->circuitCount;
    std::free(k);
    return kXpDone;
  }
  return XpFail(driver, kMsgInternal, kRtCloseCircuit);
}

void DestroyTask(XpDriver *driver) {
  if (driver->taskStarted) XpSnapi().SnTaskDestroy();
  // With the flag cleared, the next ConnectServer runs SnTaskInit again, and CloseCircuit makes no
  // SnClose call in between.
  driver->taskStarted = FALSE;
  XpLogLine("\t\tSnTaskDestroy() completed");
}

// Brings up what a circuit needs, in order: the SNAPI task, the hidden window, a running server,
// and then the circuit itself. The connection counts rise only when all of it has worked.
WORD ConnectServer(XpDriver *driver, WORD serverIndex, ConnectEntry *c) {
  XpLogLine("\tConnectServer ...");
  if (c->serverIndex != serverIndex || gClientWindow == nullptr) return XpFail(driver, kMsgInternal, kRtConnectServer);
  const auto &sn = XpSnapi();
  if (!driver->taskStarted) {
    // SnTaskInit answers 0 on failure, unlike calls such as SnClose, where 0 is success.
    if (sn.SnTaskInit(XpStringText(kStrTaskName), gClientWindow, 0, 0, 0) == 0)
      return XpFail(driver, kMsgTaskInit, kRtConnectServer);
    driver->taskStarted = TRUE;
    XpLogLine("\t\tSnTaskInit() completed");
  }
  if (driver->hiddenWindow == nullptr) zrdsxpCreateFakeWindow(driver, nullptr);
  ServerEntry *server = XpServer(driver, serverIndex);
  bool started = false;
  WORD status = kXpDone;
  if (server->local && server->instance == 0) {
    // A server that is already running is adopted by its window before a new one is launched. Its
    // starter is not set, so closing will leave it running.
    if (HWND w = FindLocalWindow()) {
      server->window = w;
      server->instance = GetWindowLongA(w, GWL_HINSTANCE);
      if (server->instance == 0) server->instance = 1;  // a window without an instance still runs
    } else {
      status = StartLocalServer(driver, serverIndex, c);
      started = status == kXpDone;
    }
  } else if (!server->local && server->binding == nullptr) {
    if (!driver->taskStarted && sn.SnTaskInit(XpStringText(kStrTaskName), gClientWindow, 0, 0, 0) != 0)
      driver->taskStarted = TRUE;
    status = StartRemoteDCEServer(driver, serverIndex, c);
    if (status != kXpDone && XpGlobals().authenticationLevel > 0 && (driver->options & 3) == 0)
      zrdsxpSetXpError(driver, kMsgTaskInit, kRtConnectServer);
  }
  if (status == kXpDone) status = OpenCircuit(driver, serverIndex, c->clientId, c);
  server = XpServer(driver, serverIndex);
  if (status == kXpDone) {
    ++server->connectionCount;
    ++driver->serverConnections;
    XpLogLine("\t... ConnectServer succeeded");
    return kXpDone;
  }
  DestroyTask(driver);
  // Only a server launched by this very call is closed again. Clearing the fields lets the next
  // attempt start from nothing.
  if (started && server->window != nullptr) {
    PostMessageA(server->window, WM_CLOSE, 0, 0);
    server->window = nullptr;
    server->instance = 0;
    server->starter = 0;
  }
  return kXpFailed;
}

WORD DisconnectServer(XpDriver *driver, ConnectEntry *c) {
  XpLogLine("\tDisconnectServer ...");
  // An entry without a circuit was never counted, or has been disconnected already, so calling
  // this twice does not lower the counts twice.
  if (c->circuit == nullptr) return kXpDone;
  ServerEntry *server = XpServer(driver, c->serverIndex);
  if (server->connectionCount > 0) --server->connectionCount;
  if (driver->serverConnections > 0) --driver->serverConnections;
  const WORD status = CloseCircuit(driver, c->circuit);
  // Cleared even when CloseCircuit failed, since the circuit may have been freed and the entry
  // must not use it again.
  c->circuit = nullptr;
  XpLogLine("\t... server disconnected");
  return status;
}

// The windows of the calling thread; the last one enumerated is the
// client's window.
BOOL EnumProc(HWND window, LPARAM record) {
  return zrdsxpEnumTaskWndProc(window, reinterpret_cast<void *>(record));
}

// Builds a connection entry, links it, connects it to its server, attaches the database if nobody
// has yet, and loads the metadata once. Before linking, a failure just deletes the entry; after a
// failed ConnectServer it is unlinked first. *out is written only on success.
WORD OpenConnection(XpDriver *driver, HWND window, WORD serverIndex, WORD dbIndex, DWORD clientId,
                    const char *serverUser, const char *serverPassword, const char *databasePassword,
                    ConnectEntry **out) {
  XpLogLine("  Opening connection ...");
  if (window == nullptr || driver->hiddenWindow == nullptr) zrdsxpCreateFakeWindow(driver, nullptr);
  // The zeroed memory lets DeleteConnectEntry handle an entry that is only partly filled.
  auto *c = static_cast<ConnectEntry *>(std::calloc(1, sizeof(ConnectEntry)));
  if (c == nullptr) {
    XpLogLine("\tConnection failure");
    return XpFail(driver, kMsgNoMemory, kRtNewConnection);
  }
  c->serverIndex = serverIndex;
  c->databaseIndex = dbIndex;
  c->clientId = clientId;
  c->serverUser = Copy(serverUser);
  c->serverPassword = Copy(serverPassword);
  c->databasePassword = Copy(databasePassword);
  // The passwords of a connection entry never reach the log while it lives.
  XpLogAddSecret(c->serverPassword);
  XpLogAddSecret(c->databasePassword);
  // Copy also answers null for a null source, so memory has run out only where a text was given
  // and its copy is missing.
  if ((serverUser != nullptr && c->serverUser == nullptr) ||
      (serverPassword != nullptr && c->serverPassword == nullptr) ||
      (databasePassword != nullptr && c->databasePassword == nullptr)) {
    DeleteConnectEntry(c);
    XpLogLine("\tConnection failure");
    return XpFail(driver, kMsgNoMemory, kRtNewConnection);
  }
  // The remembered window may have been destroyed since the last connection, so it is tested and
  // searched for again if need be.
  if (gClientWindow == nullptr || !IsWindow(gClientWindow)) gClientWindow = GetClientWindowHandle();
  if (gClientWindow == nullptr) {
    DeleteConnectEntry(c);
    XpLogLine("\tConnection failure");
    return XpFail(driver, kMsgNoClientWindow, kRtNewConnection);
  }
  (driver->lastConnection != nullptr ? driver->lastConnection->next : driver->firstConnection) = c;
  driver->lastConnection = c;
  // The number is raised before use, so a counter at 0 hands out 1. Zero itself means no
  // connection in zrdsxpOpenDBMS and is refused by zrdsxpCloseConnection.
  c->number = ++driver->lastConnectionNumber;
  // Made current this early because the attach below finds its circuit through driver->current;
  // Unlink clears it again if connecting fails.
  driver->current = c;

  if (ConnectServer(driver, serverIndex, c) != kXpDone) {
    Unlink(driver, c);
    DeleteConnectEntry(c);
    XpLogLine("\tConnection failure");
    return kXpFailed;
  }
  DatabaseEntry *db = XpDatabase(driver, dbIndex);
  // Only the first connection to a database attaches it. Later ones find a count above 0 and rely
  // on that attach.
  if (c->circuit != nullptr && db->connectionCount == 0 && db->name[0] != '\0') {
    std::string name, password;
    if (!CommandText(driver, db->name, &name, kRtOpenConnection) ||
        !CommandText(driver, databasePassword != nullptr ? databasePassword : "", &password, kRtOpenConnection)) {
      DisconnectServer(driver, c);
      XpLogLine("\tConnection failure");
      return kXpFailed;
    }
    // Without a password nothing may follow "ro", so whatever the quoting made of an empty text is
    // thrown away.
    if (databasePassword == nullptr || databasePassword[0] == '\0') password.clear();
    // The password goes in as the substitute and not as part of the command, so the log shows
    // "database attach sales first ro ******" for a database named sales.
    const WORD attached = Run(driver, "database attach " + name + " first ro %s", password.c_str());
    std::fill(password.begin(), password.end(), '\0');
    if (attached != kXpDone) {
      // An attach that fails is a failure, whether or not the server said why.
      zrdsxpSetXpError(driver, kMsgAttach, kRtOpenConnection);
      XpLogLine("\t*E* Server failure");
      // The entry stays listed and current, but has no circuit and was not counted.
      // zrdsxpCloseConnection allows for this and then skips the detach and the count.
      DisconnectServer(driver, c);
      XpLogLine("\tConnection failure");
      return kXpFailed;
    }
    db = XpDatabase(driver, dbIndex);
    db->serverIndex = serverIndex;
  }
  // Counted before the metadata is loaded, because a failed load goes through
  // zrdsxpCloseConnection, which detaches the database when it finds a count of 1.
  ++db->connectionCount;
  driver->current = c;
  if (!db->loaded && zrdsxpLoadMetadata(driver) != kXpDone) {
    XpLogLine("\t*E* Metadata load failure");
    // Closing must not hide why the load failed.
    XpErrorRecord saved = driver->error;
    // With an empty record in place, whatever the closing reports is collected there and cleared,
    // and the saved record returns unchanged.
    driver->error = XpErrorRecord{};
    driver->error.routine = kRtClear;
    zrdsxpCloseConnection(driver, c->number);
    zrdsxpClearXpError(driver);
    driver->error = saved;
    XpLogLine("\tConnection failure");
    return kXpFailed;
  }
  XpLog("  ... connection c%d opened.\n", c->number);
  *out = c;
  return kXpDone;
}

}  // namespace

// Null stands for an index beyond the table or a null driver. The pointer holds only until the
// next row is appended, as the table may then move.
ServerEntry *XpServer(XpDriver *driver, WORD index) {
  return driver != nullptr && index < static_cast<WORD>(driver->serverCount) ? &driver->servers[index] : nullptr;
}

DatabaseEntry *XpDatabase(XpDriver *driver, WORD index) {
  return driver != nullptr && index < static_cast<WORD>(driver->databaseCount) ? &driver->databases[index]
                                                                               : nullptr;
}

DatabaseEntry *XpCurrentDatabase(XpDriver *driver) {
  if (driver == nullptr || driver->current == nullptr) return nullptr;
  return XpDatabase(driver, driver->current->databaseIndex);
}

HWND GetClientWindowHandle() {
  XpWindowSearch search{};
  EnumThreadWindows(GetCurrentThreadId(), EnumProc, reinterpret_cast<LPARAM>(&search));
  HWND window = search.window;
  // If the thread has no window of its own, the console is given a known title and looked up by
  // it. The result is remembered even when it is null, and OpenConnection then reports the missing
  // window.
  if (window == nullptr) {
    SetConsoleTitleA("zrdsxp");
    window = FindWindowA("tty", "zrdsxp");
  }
  gClientWindow = window;
  return window;
}

bool XpSelectQuietly(XpDriver *driver, DWORD connection) {
  if (driver == nullptr) return false;
  // Only the low 16 bits carry the connection number: 0x00020005 selects connection 5. An unknown
  // number leaves the current connection as it was and records no error.
  const WORD number = static_cast<WORD>(connection & 0xFFFF);
  if (driver->current != nullptr && driver->current->number == number) return true;
  ConnectEntry *c = FindConnection(driver, number);
  if (c == nullptr) return false;
  driver->current = c;
  return true;
}

WORD XpModelNotLoaded(XpDriver *driver, WORD routine) { return XpFail(driver, kMsgInternal, routine); }

// Does the same as XpSelectQuietly, but an unknown connection is also recorded as a bad parameter.
WORD zrdsxpSelectConnection(XpDriver *driver, DWORD connection) {
  if (driver == nullptr) return kXpFailed;
  if (XpSelectQuietly(driver, connection)) return kXpDone;
  return XpFail(driver, kMsgBadParameter, kRtSelectConnection);
}

// Turns an open name into a connection number. The name is parsed and checked in full before rows
// are added, so a bad one leaves the tables untouched. `connection` must not be null, as it is set
// to 0 before anything else.
WORD zrdsxpOpenDBMS(XpDriver *driver, HWND window, const char *openName, DWORD clientId, const char *serverUser,
                    const char *serverPassword, const char *databasePassword, WORD *connection) {
  *connection = 0;
  XpLogLine("\n===== OpenDBMS");
  if (driver == nullptr) return kXpFailed;
  if (openName == nullptr || clientId == 0) return XpFail(driver, kMsgBadParameter, kRtOpenDBMS);
  gOptions = driver->options;
  std::string dbms, serverName, database;
  if (ParseDbOpenName(driver, openName, &dbms, &serverName, &database) != kXpDone) return kXpFailed;
  // Names travel into commands: one with control characters is refused
  // before anything is made for it.
  if (XpHasControl(database.c_str()) || XpHasControl(serverName.c_str()))
    return XpFail(driver, kMsgOpenName, kRtOpenDBMS);
  char binding[128];
  // The server name doubles as the default, so a name that is not listed in the profile is its own
  // binding.
  GetPrivateProfileStringA(kServersSection, serverName.c_str(), serverName.c_str(), binding, sizeof binding,
                           XpGlobals().iniPath);
  XpLog("  Server:    %s\n", serverName.c_str());
  if (strcasecmp(binding, serverName.c_str()) != 0) XpLog("  Binding:   %s\n", binding);
  XpLog("  Database:  %s\n", database.c_str());
  const char *express = XpStringText(kStrDbmsName);
  if (express == nullptr) return XpFail(driver, kMsgInternal, kRtOpenDBMS);
  if (strcasecmp(dbms.c_str(), express) != 0) return XpFail(driver, kMsgOpenName, kRtOpenDBMS);
  WORD serverIndex = 0, dbIndex = 0;
  // Indexes are handed on rather than row pointers, because adding a row can move a table.
  if (FindOrAddServer(driver, binding, clientId, &serverIndex) != kXpDone) return kXpFailed;
  if (FindOrAddDatabase(driver, database.c_str(), serverIndex, &dbIndex) != kXpDone) return kXpFailed;
  ConnectEntry *c = nullptr;
  if (OpenConnection(driver, window, serverIndex, dbIndex, clientId, serverUser, serverPassword, databasePassword,
                     &c) != kXpDone)
    return kXpFailed;
  XpLog("  Database opened\n\n");
  *connection = c->number;
  return kXpDone;
}

WORD zrdsxpCloseDBMS(XpDriver *driver) {
  XpLogLine("\n===== CloseDBMS");
  if (driver == nullptr) return kXpFailed;
  if (driver->current == nullptr) return XpFail(driver, kMsgInternal, kRtCloseDBMS);
  return zrdsxpCloseConnection(driver, driver->current->number);
}

// Undoes OpenConnection: it detaches the database with its last connection, releases the circuit,
// unloads the metadata and deletes the entry. If a step fails, the entry stays in the list and the
// former current connection is restored.
WORD zrdsxpCloseConnection(XpDriver *driver, WORD number) {
  if (driver == nullptr) return kXpFailed;
  if (number == 0) return XpFail(driver, kMsgBadParameter, kRtCloseConnection);
  XpLog("  Closing connection #%d ...\n", number);
  ConnectEntry *c = FindConnection(driver, number);
  DatabaseEntry *db = c != nullptr ? XpDatabase(driver, c->databaseIndex) : nullptr;
  if (db == nullptr) {
    XpLogLine("\t\t*E* Failed to close connection");
    return XpFail(driver, kMsgInternal, kRtCloseConnection);
  }
  ConnectEntry *previous = driver->current;
  // The detach runs on the current connection's circuit, so the one being closed has to be current
  // for the time being.
  driver->current = c;
  WORD status = kXpDone;
  // Done while the count is still 1 and the circuit open; after DisconnectServer there would be
  // nothing left to send the command on.
  if (c->circuit != nullptr && db->connectionCount == 1 && db->name[0] != '\0') {
    std::string name;
    if (!CommandText(driver, db->name, &name, kRtCloseConnection) ||
        Run(driver, "database detach " + name, nullptr) != kXpDone)
      status = kXpFailed;
  }
  if (status == kXpDone) {
    // A connection whose attach failed never counted.
    if (c->circuit != nullptr && db->connectionCount > 0) --db->connectionCount;
    // Taken after the count has been lowered, so it is true when no connection uses the database
    // any more, and its metadata can go.
    const bool last = db->connectionCount == 0;
    const WORD serverIndex = c->serverIndex;
    status = DisconnectServer(driver, c);
    if (status == kXpDone && last && db->loaded) status = zrdsxpUnloadMetadata(driver);
    ServerEntry *server = XpServer(driver, serverIndex);
    // The window serves every circuit: it goes with the last one anywhere.
    bool anyCircuit = false;
    for (SHORT i = 0; i < driver->serverCount; ++i) anyCircuit |= driver->servers[i].circuitCount > 0;
    if (server != nullptr && !anyCircuit && driver->hiddenWindow != nullptr) zrdsxpDestroyFakeWindow(driver);
  }
  if (status != kXpDone) {
    // If the closing connection was already the current one, there is nothing to restore.
    if (previous != c) driver->current = previous;
    XpLogLine("\t\t*E* Failed to close connection");
    return kXpFailed;
  }
  Unlink(driver, c);
  // Closing another connection leaves the caller's choice in place. Closing the current one leaves
  // none selected, because Unlink has cleared it.
  if (previous != c && previous != nullptr) driver->current = previous;
  DeleteConnectEntry(c);
  XpLog("  ... connection c%d closed\n", number);
  return kXpDone;
}

// Frees the tables and what their rows own without sending anything to a server. Circuits are
// freed without SnClose, and a connection entry that still points to one would be left with a dead
// pointer, so connections have to be closed first.
void XpFreeServerAndDatabaseTables(XpDriver *driver) {
  for (SHORT i = 0; i < driver->serverCount; ++i) {
    ServerEntry &s = driver->servers[i];
    std::free(s.name);
    std::free(s.binding);
    for (XpCircuit *k = s.firstCircuit; k != nullptr;) {
      // The next pointer is read before the circuit holding it is freed.
      XpCircuit *next = k->next;
      std::free(k);
      k = next;
    }
    s = ServerEntry{};
  }
  for (SHORT i = 0; i < driver->databaseCount; ++i) {
    // The row is passed by index, so its contents have to be freed while the table and its count
    // are still in place.
    zrdsxpFreeDbEntry(driver, static_cast<WORD>(i));
    std::free(driver->databases[i].name);
    driver->databases[i].name = nullptr;
  }
  std::free(driver->servers);
  std::free(driver->databases);
  driver->servers = nullptr;
  driver->databases = nullptr;
  driver->serverCount = 0;
  driver->databaseCount = 0;
}

}  // namespace xp
