// Test hooks of zrds32: call counters, error injection and the bytes of the
// last request. For tests only; the converter never includes this header.
#pragma once

#include "zrds32.h"

extern "C" {

// Clears counters, injected failures, the lost-connection countdown and the
// captured request.
ZRDS_API void zrdsTestReset(void);

// Number of calls of the client function of that name (e.g. "zrdsGetText")
// since the last reset.
ZRDS_API DWORD zrdsTestCallCount(const char *function);

// The next call of that function fails with `error` (recorded as any other
// failure: zrdsGetError and zrdsExplain report it). Pass 0 to withdraw it.
ZRDS_API void zrdsTestFailNext(const char *function, WORD error);

// After `calls` further calls that take a cube handle, the connection is lost:
// every later such call fails with ZRDS_E_CONNECTION_LOST until a reset.
// zrdsClose, zrdsGetError, zrdsExplain and zrdsDestroyAllocatedObject still
// work.
ZRDS_API void zrdsTestLoseConnectionAfter(DWORD calls);

// The bytes of the last open request, valid until the next request or reset;
// a length of 0 when there was none.
ZRDS_API void zrdsTestLastRequest(const BYTE **bytes, DWORD *length);

}  // extern "C"
