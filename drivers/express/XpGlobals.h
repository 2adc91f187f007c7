// Start-up of the driver's process-wide values: settings, trace log and
// the choice of the SNAPI folder.
#pragma once

#include "XpDriver.h"

namespace xp {

WORD zrdsxpLoadGlobals(XpDriver *driver);
void zrdsxpFreeGlobals();

// Compares two dotted version texts: <0, 0, >0.
int XpCompareVersions(const char *a, const char *b);

// The numeric authentication level of a setting text (logs unknown words).
DWORD XpParseAuthenticationLevel(const char *text);

}  // namespace xp
