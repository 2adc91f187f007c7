// The cube-open request: a kst32 stream of marks and strings that names the
// cube and carries the caller's logon texts.
#pragma once

#include "kst32.h"
#include "wintypes.h"

// Slots of the caller's logon record.
constexpr int kLogonSlotCount = 11;

// Writes the request into a freshly created stream and closes it. logon
// holds the eleven logon texts (null entries, or a null logon, read as
// empty). Returns 0, or the first kst32 error.
int16_t WriteOpenRequest(KSTSTREAM stream, const char *connectString,
                         const char *const *logon);
