// Test hooks of zrds32: call counters, error injection, scripted answers and
// the bytes of the last request. Only the test variant (libzrds32_testing.so)
// defines them; the library that ships has none, and this header is on the
// include path of the test variant's users alone.
#pragma once

#include "zrds32.h"

extern "C" {

// Clears counters, injected failures, the lost-connection countdown, the
// scripted answers and the captured request.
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

// An answer for a call to give instead of the cube's: its status and what it
// writes. The call writes the output by its own rules (count-only lists,
// capacities, text lengths), as it would the cube's answer. A call takes
//   - `record`, exactly the record's size: zrdsGetCategory, zrdsFindCategory,
//     zrdsGetLevel, zrdsGetDimension, zrdsFindDimension, zrdsGetMeasure,
//     zrdsGetStatus;
//   - `ids` (`idCount` of them): zrdsGetChildren, zrdsGetParents,
//     zrdsGetAncestorsInPath, zrdsGetChildLevels, zrdsGetParentLevels and the
//     three list calls;
//   - `text`, NUL-ended: zrdsGetTextLength (its length) and zrdsGetText;
//   - `value`: zrdsGetDefaultCurrency (the currency id).
// A non-zero status is the call's failure (zrdsGetError and zrdsExplain
// report it); such an answer carries no output.
struct ZRDS_TEST_ANSWER {
  WORD status;
  const void *record;
  DWORD recordLength;
  const DWORD *ids;
  DWORD idCount;
  const char *text;
  DWORD value;
  DWORD repeat;  // the number of calls it answers; 0 counts as 1
};

// Queues an answer (copied) for the named call. Each call of that function
// takes the first queued answer, in the order they were queued, and consults
// the cube once none is left. A call refused before it gets to its answer
// (injected failure, lost connection, unknown handle, missing argument)
// leaves the queue as it is. Answers 0, ZRDS_E_NOT_SUPPORTED for a
// call that takes no scripted answers, or ZRDS_E_ARGUMENT when the answer
// does not carry the output the call writes.
ZRDS_API WORD zrdsTestScript(const char *function, const ZRDS_TEST_ANSWER *answer);

// Drops the answers queued for the named call; null drops all.
ZRDS_API void zrdsTestClearScripts(const char *function);

// The bytes of the last open request as sent, except that every safe string's
// bytes are zero (the client keeps no secret past the open); valid until the
// next request, zrdsFinal or a reset, a length of 0 when there is none.
ZRDS_API void zrdsTestLastRequest(const BYTE **bytes, DWORD *length);

// The bytes of the last name-resolution block received (as far as its
// length word reaches), valid until the next one or a reset; a length of 0
// when there was none.
ZRDS_API void zrdsTestLastNameBlock(const BYTE **bytes, DWORD *length);

// The bytes of the last category-query request received (zrdsQueryEx), valid
// until the next one or a reset; a length of 0 when there was none.
ZRDS_API void zrdsTestLastQuery(const BYTE **bytes, DWORD *length);

// The category rows the last category query read from the cube (each read
// of a text or a list of relatives counts its rows, at least one; a
// category's record one and each of its relations; each member put into a
// set one; through a driver each row counts as several): the measure of the
// query's work, whatever the machine's speed.
ZRDS_API DWORD zrdsTestLastQueryReads(void);

// Lowers the bound of rows one category query may read (past it the query
// fails with ZRDS_E_NOT_SUPPORTED) until a reset; 0 restores the shipped
// bound, and a bound above the shipped one leaves it.
ZRDS_API void zrdsTestLimitQueryReads(DWORD rows);

}  // extern "C"
