// The server and database lists a client reads before it opens anything.
#pragma once

#include "XpDriver.h"

namespace xp {

WORD zrdsxpServerList(XpDriver *driver, char *buffer, WORD length);
WORD zrdsxpDatabaseList(XpDriver *driver, const char *server, char *buffer, WORD length);

// The files "<folder>\*.<ext>" whose names (without the extension) are none
// of the names to skip, as "<folder>\<name>.<ext>" TAB-separated, in name
// order, into a text the caller frees.
WORD zrdsxpListFilesByExt(XpDriver *driver, const char *folder, const char *ext, const char *const *skip,
                          char **list);

}  // namespace xp
