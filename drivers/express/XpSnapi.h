// The SNAPI client library as the driver binds it: loaded by path from the
// chosen folder, every entry point resolved by name.
#pragma once

#include "XpDriver.h"
#include "snapi.h"

namespace xp {

struct XpSnapiTable {
#define XP_SNAPI_POINTER(ret, name, params) ret(*name) params;
  SNAPI_ENTRY_POINTS(XP_SNAPI_POINTER)
#undef XP_SNAPI_POINTER
};

// The bound entry points; all null while no library is loaded.
const XpSnapiTable &XpSnapi();
bool XpSnapiLoaded();

// Loads the library from the chosen SNAPI folder. A failure leaves its
// reason, naming the setting behind the folder, for XpStartFailure.
WORD zrdsxpLoadLibrary(XpDriver *driver);
// Why the latest start-up found no SNAPI library; empty when it did, or
// when it failed for another reason.
const char *XpStartFailure();
void XpClearStartFailure();
// Loads the library at a path and binds every entry point; on any failure
// the library is freed again.
WORD zrdsxpLoadSnapiDLL(const char *path);
WORD zrdsxpFreeSnapiDLL();
// Binds entry points that live in the calling program (in-process tests of
// the server stand-in); null unbinds. Not part of the library's exports.
void XpSnapiBindTable(const XpSnapiTable *table);

}  // namespace xp
