// Logging on to a data source through the product's logon dialog before the
// connection is made: the browse connection of the stream cube list.
#pragma once

#include "zrds/ZrdsDriver.h"
#include "wintypes.h"

class CZRDSPLConnect;
class CZRDSPLDriver;

// Up to three tries of dialog and connection; 0 with the connected
// connection stored, 3 with null stored.
WORD zrdsplLogonConnect(CZRDSPLDriver *driver, ZRDS_HWND window, const char *dbmsName, const char *openName,
                        CZRDSPLConnect **connection);
