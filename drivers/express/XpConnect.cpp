#include "XpConnect.h"

#include <cstdlib>

#include "XpError.h"
#include "XpLog.h"

namespace xp {
namespace {

constexpr WORD kRtSelect = kRtSelectConnection;

ConnectEntry *FindConnection(XpDriver *driver, WORD number) {
  for (ConnectEntry *c = driver->firstConnection; c != nullptr; c = c->next)
    if (c->number == number) return c;
  return nullptr;
}

}  // namespace

bool XpSelectQuietly(XpDriver *driver, DWORD connection) {
  if (driver == nullptr) return false;
  const WORD number = static_cast<WORD>(connection & 0xFFFF);
  if (driver->current != nullptr && driver->current->number == number) return true;
  ConnectEntry *c = FindConnection(driver, number);
  if (c == nullptr) return false;
  driver->current = c;
  return true;
}

WORD zrdsxpSelectConnection(XpDriver *driver, DWORD connection) {
  if (driver == nullptr) return kXpFailed;
  if (XpSelectQuietly(driver, connection)) return kXpDone;
  zrdsxpSetXpError(driver, kMsgBadParameter, kRtSelect);
  return kXpFailed;
}

WORD XpModelNotLoaded(XpDriver *driver, WORD routine) {
  zrdsxpSetXpError(driver, kMsgInternal, routine);
  return kXpFailed;
}

WORD XpFindObjectTexts(XpDriver *driver, DWORD, WORD routine, XpObjectTexts *texts) {
  *texts = XpObjectTexts{};
  return XpModelNotLoaded(driver, routine);
}

WORD zrdsxpOpenDBMS(XpDriver *driver, HWND, const char *openName, DWORD clientId, const char *, const char *,
                    const char *, WORD *connection) {
  *connection = 0;
  XpLogLine("\n===== OpenDBMS");
  if (driver == nullptr) return kXpFailed;
  if (openName == nullptr || clientId == 0) {
    zrdsxpSetXpError(driver, kMsgBadParameter, kRtOpenDBMS);
    return kXpFailed;
  }
  // Server, database and connection entries come with the server handling.
  return XpModelNotLoaded(driver, kRtOpenDBMS);
}

WORD zrdsxpCloseDBMS(XpDriver *driver) {
  XpLogLine("\n===== CloseDBMS");
  if (driver == nullptr || driver->current == nullptr) return XpModelNotLoaded(driver, kRtCloseDBMS);
  return zrdsxpCloseConnection(driver, driver->current->number);
}

WORD zrdsxpCloseConnection(XpDriver *driver, WORD number) {
  if (driver == nullptr) return kXpFailed;
  if (number == 0) {
    zrdsxpSetXpError(driver, kMsgBadParameter, kRtCloseConnection);
    return kXpFailed;
  }
  XpLog("  Closing connection #%d ...\n", number);
  if (FindConnection(driver, number) == nullptr) {
    XpLogLine("\t\t*E* Failed to close connection");
    zrdsxpSetXpError(driver, kMsgInternal, kRtCloseConnection);
    return kXpFailed;
  }
  // Detaching the database and closing the circuit come with the server
  // handling; until then no connection is ever listed.
  XpLogLine("\t\t*E* Failed to close connection");
  return XpModelNotLoaded(driver, kRtCloseConnection);
}

void XpFreeServerAndDatabaseTables(XpDriver *driver) {
  std::free(driver->servers);
  std::free(driver->databases);
  driver->servers = nullptr;
  driver->databases = nullptr;
  driver->serverCount = 0;
  driver->databaseCount = 0;
}

}  // namespace xp
