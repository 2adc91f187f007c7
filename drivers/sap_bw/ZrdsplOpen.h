// The work of zrdsplOpen and zrdsplClose, run inside their entry frames.
#pragma once

#include "zrds/ZrdsDriver.h"
#include "wintypes.h"

class CZRDSPLDriver;

// The new connection number, or 0 with the error set.
WORD zrdsplOpenConnection(CZRDSPLDriver *driver, ZRDS_HWND window, const char *openName, const char *user,
                          const char *password);
// 0, or 3 with message 92 when the connection is not open.
ZRDS_STATUS zrdsplCloseConnection(CZRDSPLDriver *driver, WORD connection);
