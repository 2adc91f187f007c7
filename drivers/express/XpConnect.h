// Connection selection and the connection, server and database bookkeeping
// the entry points reach through.
#pragma once

#include "XpDriver.h"

namespace xp {

// Makes the connection with this number current: 911 without a driver,
// 912 for a number that names no connection (routine 144).
WORD zrdsxpSelectConnection(XpDriver *driver, DWORD connection);
// The same without recording anything (for explanations).
bool XpSelectQuietly(XpDriver *driver, DWORD connection);

WORD zrdsxpOpenDBMS(XpDriver *driver, HWND window, const char *openName, DWORD clientId, const char *serverUser,
                    const char *serverPassword, const char *databasePassword, WORD *connection);
WORD zrdsxpCloseDBMS(XpDriver *driver);
WORD zrdsxpCloseConnection(XpDriver *driver, WORD number);
// The client window of the process: the last window of the calling thread,
// else the console window named "zrdsxp".
HWND GetClientWindowHandle();

// Frees every server and database entry with their tables.
void XpFreeServerAndDatabaseTables(XpDriver *driver);

// The metadata an entry point reads belongs to the connection's database
// model; with no model loaded for it the request is an internal error.
WORD XpModelNotLoaded(XpDriver *driver, WORD routine);

// Texts of an object (dimension, measure or category) by id.
struct XpObjectTexts {
  const char *name;
  const char *label;
  const char *description;
  const char *format;
};
WORD XpFindObjectTexts(XpDriver *driver, DWORD object, WORD routine, XpObjectTexts *texts);

}  // namespace xp
