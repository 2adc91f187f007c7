// Start-up of the driver's process-wide values: settings, trace log and
// the choice of the SNAPI folder.
#pragma once

#include "XpDriver.h"
#include "XpParse.h"

namespace xp {

WORD zrdsxpLoadGlobals(XpDriver *driver);
void zrdsxpFreeGlobals();

// The numeric authentication level of a setting text (logs unknown words).
DWORD XpParseAuthenticationLevel(const char *text);

}  // namespace xp
